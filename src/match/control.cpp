#include "match/control.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "arena/arena.h"
#include "arena/replay.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "match/devices.h"
#include "match/keypoll.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "match/userstats.h"

namespace {

uint16_t readnothing(int, const CtrlUser&) { return 0; }
void pollnothing() {}
int nojoysticks() { return 0; }
int nokey(int) { return 0; }

// Users and pop-up counts: under CTLLock().
std::array<CtrlUser, kCtrlMaxUsers> users{};
int usercount = 0;
int popups[2] = {0, 0};
// Pop-up keys read directly: their state at the last sample (bit per key).
uint32_t popupkeys = 0;

// A small ring guarded by its own lock: pushed from both threads.
template <int N>
struct LockedRing {
  std::mutex lock;
  std::array<uint16_t, N> slots{};
  int head = 0;  // next to pop
  int tail = 0;  // next to push
  // A push to a full ring (N - 1 held) is dropped.
  void push(uint16_t v) {
    std::lock_guard guard(lock);
    const int next = (tail + 1) % N;
    if (next == head) return;
    slots[static_cast<size_t>(tail)] = v;
    tail = next;
  }
  bool pop(uint16_t& v) {
    std::lock_guard guard(lock);
    if (head == tail) return false;
    v = slots[static_cast<size_t>(head)];
    head = (head + 1) % N;
    return true;
  }
  // Pops the head only when `match` accepts it; the rest stays queued.
  template <typename Match>
  bool popif(uint16_t& v, Match match) {
    std::lock_guard guard(lock);
    if (head == tail || !match(slots[static_cast<size_t>(head)])) return false;
    v = slots[static_cast<size_t>(head)];
    head = (head + 1) % N;
    return true;
  }
  void clear() {
    std::lock_guard guard(lock);
    head = tail = 0;
  }
  int size() {
    std::lock_guard guard(lock);
    return (tail + N - head) % N;
  }
};

// 64 events each: one entry is kept free to tell full from empty, as the
// queues always have been, so 63 can wait.
LockedRing<kCtrlEventQueue> eventqueues[2];
LockedRing<kCtrlMenuRing> menuring;

std::atomic<CtrlCameraKey> camerakey{nullptr};

// The published game state, one bit per flag, the network role above.
std::atomic<uint32_t> published{0};

constexpr uint32_t kPubLive = 1u << 0;
constexpr uint32_t kPubPuck = 1u << 1;
constexpr uint32_t kPubLines = 1u << 2;
constexpr uint32_t kPubShootout = 1u << 3;
constexpr uint32_t kPubPlayback = 1u << 4;
constexpr uint32_t kPubPause = 1u << 5;
constexpr uint32_t kPubReplayMenu = 1u << 6;
constexpr uint32_t kPubHasReplay = 1u << 7;
constexpr uint32_t kPubShootoutScreen = 1u << 8;

void recountpopups() {
  popups[0] = popups[1] = 0;
  for (int i = 0; i < usercount; ++i)
    if (users[static_cast<size_t>(i)].mode != kModePlay) ++popups[users[static_cast<size_t>(i)].side & 1];
}

// Menu commands of a navigation-mode user: the changes of his word.
void postnavigation(uint16_t word, uint16_t previous) {
  const bool select = (word & (kCtrlButton4 | kCtrlButton5)) != 0;
  const bool wasselect = (previous & (kCtrlButton4 | kCtrlButton5)) != 0;
  if (select && !wasselect) CTRLPostCommand(12);
  if (!select && wasselect) CTRLPostCommand(13);
  struct Dir {
    uint16_t bit;
    int press, held, release;
  };
  static constexpr Dir dirs[4] = {
      {kCtrlUp, 0, 4, 8}, {kCtrlDown, 2, 6, 10}, {kCtrlRight, 1, 5, 9}, {kCtrlLeft, 3, 7, 11}};
  for (const Dir& d : dirs) {
    const bool now = (word & d.bit) != 0;
    const bool before = (previous & d.bit) != 0;
    if (now && !before) CTRLPostCommand(select ? d.held : d.press);
    if (!now && before) CTRLPostCommand(d.release);
  }
}

// Menu commands of a button-mode user: presses, and 25 when all is let go.
void postbuttons(uint16_t word, uint16_t previous) {
  const uint16_t pressed = static_cast<uint16_t>(word & ~previous);
  if (pressed & kCtrlUp) CTRLPostCommand(20);
  if (pressed & kCtrlDown) CTRLPostCommand(22);
  if (pressed & kCtrlRight) CTRLPostCommand(21);
  if (pressed & kCtrlLeft) CTRLPostCommand(23);
  if (pressed & kCtrlButton4) CTRLPostCommand(26);
  if (pressed & kCtrlButton5) CTRLPostCommand(24);
  if ((word & kCtrlInputMask) == 0 && (previous & kCtrlInputMask) != 0) CTRLPostCommand(25);
}

// The keys of postpopupkeys that a home keyboard user in menu mode 1 has
// in his own map (bits as there: 1 Enter, 2 up, 4 down, 8 right, 16 left).
// His word already posts them, so reading them straight as well would
// post every press twice (an arrow moving a pop-up's focus two rows).
uint32_t mappedpopupkeys() {
  uint32_t mapped = 0;
  for (int i = 0; i < usercount; ++i) {
    const CtrlUser& u = users[static_cast<size_t>(i)];
    if (u.side != 0 || u.device != kDevKeyboard || u.mode != kModeMenuNav) continue;
    const auto has = [&u](int slot, int scan) { return u.keymap[static_cast<size_t>(slot)] == scan; };
    if (has(4, kScanEnter) || has(5, kScanEnter)) mapped |= 1;
    if (has(0, kScanUp)) mapped |= 2;
    if (has(1, kScanDown)) mapped |= 4;
    if (has(3, kScanRight)) mapped |= 8;
    if (has(2, kScanLeft)) mapped |= 16;
  }
  return mapped;
}

// Enter and the arrows, read straight from the keyboard while a home
// pop-up is open (those a home keyboard user's map holds come through his
// word instead).
void postpopupkeys(bool awaypopup) {
  const uint32_t mapped = mappedpopupkeys();
  const auto held = [mapped](uint32_t bit, int scan) { return !(mapped & bit) && ctrldevices.keydown(scan) != 0; };
  const bool enter = held(1, kScanEnter);
  const bool up = held(2, kScanUp);
  const bool down = !up && held(4, kScanDown);
  const bool left = held(16, kScanLeft);
  const bool right = !left && held(8, kScanRight);
  const uint32_t now = (enter ? 1u : 0u) | (up ? 2u : 0u) | (down ? 4u : 0u) | (right ? 8u : 0u) |
                       (left ? 16u : 0u);
  const uint32_t before = popupkeys;
  popupkeys = now;
  if ((now & 1) && !(before & 1)) CTRLPostCommand(12);
  if (!(now & 1) && (before & 1)) CTRLPostCommand(13);
  if (awaypopup) return;
  struct Key {
    uint32_t bit;
    int press, held, release;
  };
  static constexpr Key keys[4] = {{2, 0, 4, 8}, {4, 2, 6, 10}, {8, 1, 5, 9}, {16, 3, 7, 11}};
  for (const Key& k : keys) {
    if ((now & k.bit) && !(before & k.bit)) CTRLPostCommand(enter ? k.held : k.press);
    if (!(now & k.bit) && (before & k.bit)) CTRLPostCommand(k.release);
  }
}

bool canopenpopup(const CtrlGameState& s, int side) {
  return s.playlive && popups[side] == 0 && !s.replaymenu && !s.playback && !s.pauseactive &&
         !s.puckflag;
}

// The commands the control layer acts on before the tick; returns the code
// that stays in the record (0 when removed).
int handlecommand(int side, int code, bool localusers, const CtrlGameState& s) {
  if (code == 0) return 0;
  if (!localusers) return code == kCmdGoaliePull ? 0 : code;
  if (code == kCmdPause) {
    if (s.shootoutscreen || s.replaymenu) {
      CTRLPostCommand(18);
    } else if (!s.playback) {
      if (!s.pauseactive) {
        if (s.netrole == 0) UGIAddProcess(PAUSEOpen, 0);
        else if (s.netrole == 3 || s.netrole == 4) UGIAddProcess(PAUSENetRequestTask, 0);
      } else if (popups[0] > 0) {
        CTRLPostCommand(18);
      } else if (popups[1] > 0) {
        CTRLPostCommand(26);
      }
    }
    return 0;
  }
  if (code == kCmdReplay) {
    if (s.netrole == 0 && popups[0] + popups[1] == 0 && s.hasreplay) {
      CTRLClearCommands();
      UGIAddProcess(RPMOpen, 0);
    }
    return 0;
  }
  if (code == kCmdLinePopup || (code >= kCmdLinePopupUnit0 && code <= kCmdLinePopupUnit0 + 3)) {
    if (s.linechanges && !s.shootout) {
      if (canopenpopup(s, side)) {
        ++popups[side];
        UGIAddProcess(LCHGLineChangePopup, side);
      } else if (popups[side] > 0) {
        const int unitcode = code - kCmdLinePopupUnit0;
        if (side == 0) CTRLPostCommand(code == kCmdLinePopup ? 18 : 27 + unitcode);
        else CTRLPostCommand(code == kCmdLinePopup ? 26 : 35 + unitcode);
      }
    }
    return 0;
  }
  if (code == kCmdCoachPopup || (code >= kCmdCoachPopup0 && code <= kCmdCoachPopup0 + 3)) {
    if (!s.shootout) {
      const int variant = code - kCmdCoachPopup0;
      if (canopenpopup(s, side)) {
        UGIAddProcess(LCHGCoachPopup, side);
      } else if (side == 0) {
        if (popups[0] > 0) CTRLPostCommand(code == kCmdCoachPopup ? 18 : 31 + variant);
      } else if (code == kCmdCoachPopup) {
        if (popups[1] > 0) CTRLPostCommand(26);
      } else {
        CTRLPostCommand(39 + variant);
      }
    }
    return 0;
  }
  return code;
}

}  // namespace

const CtrlDeviceOps ctrlnodevices = {readnothing, pollnothing, nojoysticks, nokey};
// The game reads the real devices; tests plug in the null driver or their
// own (the match-wide reset of the tests puts the null driver back).
CtrlDeviceOps ctrldevices = ctrlrealdevices;

void CTRLInit() {
  CTLInit();
  {
    std::lock_guard guard(CTLLock());
    usercount = 0;
    users.fill(CtrlUser{});
    popups[0] = popups[1] = 0;
    popupkeys = 0;
  }
  for (auto& q : eventqueues) q.clear();
  menuring.clear();
  CTLAddSampler(CTRLReadControllers);

  CTRLResetKeyPoll();
  CTRLInitDevices();
  CTRLInstallHotKeys();
  CTRLAddKeyPoll();
}

void CTRLResetState() {
  {
    std::lock_guard guard(CTLLock());
    usercount = 0;
    users.fill(CtrlUser{});
    popups[0] = popups[1] = 0;
    popupkeys = 0;
  }
  for (auto& q : eventqueues) q.clear();
  menuring.clear();
  camerakey.store(nullptr);
  CTRLRemoveKeyPoll();
  CTRLResetKeyPoll();
  CTRLResetDevices();
  published.store(0, std::memory_order_release);
}

void CTRLShutdown() {
  CTLInit();
  {
    std::lock_guard guard(CTLLock());
    usercount = 0;
    users.fill(CtrlUser{});
    popups[0] = popups[1] = 0;
  }
  for (auto& q : eventqueues) q.clear();
  menuring.clear();
  CTRLRemoveKeyPoll();
  CTRLResetKeyPoll();
}

int CTRLAddUser(int side, int slot, int device) {
  if (side < 0 || side > 1 || slot < 0 || slot > 5) return -1;
  std::lock_guard guard(CTLLock());
  if (usercount >= kCtrlMaxUsers) return -1;
  CtrlUser& u = users[static_cast<size_t>(usercount)];
  u = CtrlUser{};
  u.side = static_cast<uint8_t>(side);
  u.slot = static_cast<uint8_t>(slot);
  u.device = static_cast<uint8_t>(device);
  u.mode = kModePlay;
  u.keymap.fill(0xFFFF);
  return usercount++;
}

void CTRLSetUserKeys(int user, const uint16_t* keys) {
  std::lock_guard guard(CTLLock());
  if (user < 0 || user >= usercount || !keys) return;
  for (int i = 0; i < kCtrlKeySlots; ++i) users[static_cast<size_t>(user)].keymap[static_cast<size_t>(i)] = keys[i];
}

int CTRLUserCount() {
  std::lock_guard guard(CTLLock());
  return usercount;
}

CtrlUser CTRLUser(int user) {
  std::lock_guard guard(CTLLock());
  if (user < 0 || user >= usercount) return CtrlUser{};
  return users[static_cast<size_t>(user)];
}

void CTRLSetSideActive(int side, int mode) {
  {
    std::lock_guard guard(CTLLock());
    for (int i = 0; i < usercount; ++i) {
      CtrlUser& u = users[static_cast<size_t>(i)];
      if (side >= 2 || u.side == side) u.mode = static_cast<uint8_t>(mode);
    }
    recountpopups();
  }
  CTRLClearCommands();
  CTRLClearKeys();
}

void CTRLCountUsers(int* home, int* away) {
  std::lock_guard guard(CTLLock());
  int n[2] = {0, 0};
  for (int i = 0; i < usercount; ++i) ++n[users[static_cast<size_t>(i)].side & 1];
  if (home) *home = n[0];
  if (away) *away = n[1];
}

int CTRLPopups(int side) {
  std::lock_guard guard(CTLLock());
  return popups[side & 1];
}

void CTRLPushEvent(int side, int user, int command) {
  if (side < 0 || side > 1) return;
  const uint16_t event = static_cast<uint16_t>((user & 7) | ((command & 0x3F) << (side ? 10 : 4)));
  eventqueues[side].push(event);
}

uint16_t CTRLPopEvent(int* homeuser, int* awayuser) {
  uint16_t word = 0;
  uint16_t e;
  int users2[2] = {7, 7};
  for (int side = 0; side < 2; ++side) {
    if (!eventqueues[side].pop(e)) continue;
    users2[side] = e & 7;
    word = static_cast<uint16_t>(word | (e & (side ? 0xFC00 : 0x03F0)));
  }
  if (homeuser) *homeuser = users2[0];
  if (awayuser) *awayuser = users2[1];
  return word;
}

bool CTRLPopPauseEvent(int side) {
  if (side < 0 || side > 1) return false;
  const int shift = side ? 10 : 4;
  uint16_t e = 0;
  return eventqueues[side].popif(e, [shift](uint16_t head) { return ((head >> shift) & 0x3F) == kCmdPause; });
}

int CTRLQueuedEvents(int side) { return eventqueues[side & 1].size(); }

void CTRLPostCommand(int code) { menuring.push(static_cast<uint16_t>(code)); }

int CTRLGetCommand(int* code) {
  uint16_t v;
  if (!menuring.pop(v)) return 0;
  if (code) *code = v;
  return 1;
}

void CTRLClearCommands() { menuring.clear(); }

void CTRLSetCameraKey(CtrlCameraKey operation) { camerakey.store(operation); }
CtrlCameraKey CTRLCameraKey() { return camerakey.load(); }

void CTRLPublishState(const CtrlGameState& s) {
  uint32_t v = (s.playlive ? kPubLive : 0u) | (s.puckflag ? kPubPuck : 0u) |
               (s.linechanges ? kPubLines : 0u) | (s.shootout ? kPubShootout : 0u) |
               (s.playback ? kPubPlayback : 0u) | (s.pauseactive ? kPubPause : 0u) |
               (s.replaymenu ? kPubReplayMenu : 0u) | (s.hasreplay ? kPubHasReplay : 0u) |
               (s.shootoutscreen ? kPubShootoutScreen : 0u) | (static_cast<uint32_t>(s.netrole) << 16u);
  published.store(v, std::memory_order_release);
}

CtrlGameState CTRLPublishedState() {
  const uint32_t v = published.load(std::memory_order_acquire);
  CtrlGameState s;
  s.playlive = v & kPubLive;
  s.puckflag = v & kPubPuck;
  s.linechanges = v & kPubLines;
  s.shootout = v & kPubShootout;
  s.playback = v & kPubPlayback;
  s.pauseactive = v & kPubPause;
  s.replaymenu = v & kPubReplayMenu;
  s.hasreplay = v & kPubHasReplay;
  s.shootoutscreen = v & kPubShootoutScreen;
  s.netrole = static_cast<uint8_t>(v >> 16);
  return s;
}

void CTRLPublishMatchState() {
  CtrlGameState s;
  s.playlive = matchparts.GFIsPlayLive() != 0;
  s.puckflag = (gameobjects[kPuck].flags2 & 1) != 0;
  s.linechanges = RulesLineChanges(rulesoptions) != 0;
  s.shootout = PGGameMode() == kModeShootout;
  s.playback = RPInPlayback();
  s.pauseactive = PAUSEIsActive();
  s.replaymenu = RPMIsOpen();
  s.hasreplay = RPHasReplay();
  s.shootoutscreen = SOGetState() != 0;
  s.netrole = pggame ? pggame->game.netRole : 0;
  CTRLPublishState(s);
}

void CTRLReadControllers(TickInput* record) {
  std::lock_guard guard(CTLLock());
  std::memset(record, 0, sizeof *record);
  if (ctrldevices.joysticks()) ctrldevices.joypoll();
  const CtrlGameState state = CTRLPublishedState();

  int count[2] = {0, 0};
  std::array<uint16_t, kCtrlMaxUsers> words{};
  const int octant = CTLCameraOctant(CAMGetHeading());
  for (int i = 0; i < usercount; ++i) {
    const CtrlUser& u = users[static_cast<size_t>(i)];
    ++count[u.side & 1];
    uint16_t sample = static_cast<uint16_t>(ctrldevices.read(i, u) & kCtrlInputMask);
    if (u.mode == kModePlay && !state.puckflag) {
      const uint16_t turned = CTLTurnNibble(octant, sample & kCtrlDirMask);
      sample = static_cast<uint16_t>((sample & ~kCtrlDirMask) | turned);
    }
    words[static_cast<size_t>(i)] = static_cast<uint16_t>(sample | kCtrlSampled | kCtrlActive |
                                                          ((u.side & 1) << kCtrlSideShift) |
                                                          ((u.slot & 7) << kCtrlSlotShift));
  }

  if (popups[0] > 0) postpopupkeys(popups[1] > 0);

  for (int i = 0; i < usercount; ++i) {
    CtrlUser& u = users[static_cast<size_t>(i)];
    uint16_t word = words[static_cast<size_t>(i)];
    if (u.mode != kModePlay) {
      const uint16_t input = static_cast<uint16_t>(word & kCtrlInputMask);
      if (u.mode == kModeMenuNav) postnavigation(input, u.prevword);
      else postbuttons(input, u.prevword);
      u.prevword = input;
      word = static_cast<uint16_t>(word & ~kCtrlActive);
    }
    record->ctrl[(u.side & 1) * 6 + (u.slot % 6)] = word;
  }
  record->word0 = static_cast<uint16_t>((count[0] + count[1]) & kTickCountMask);

  // Team events are taken only into a sample that will be published: one
  // popped into a sample taken while the timer is halted would be lost.
  if (CTLIsLive()) {
    int issuer[2];
    const uint16_t events = CTRLPopEvent(&issuer[0], &issuer[1]);
    const int home = handlecommand(0, TickHomeCommand(events), count[0] > 0, state);
    const int away = handlecommand(1, TickAwayCommand(events), count[1] > 0, state);
    record->word0 = static_cast<uint16_t>(record->word0 | TickCommands(home, away));
  } else if (state.pauseactive || state.replaymenu || state.shootoutscreen) {
    // The timer is halted under a menu: only a pause command at the head of
    // a side's queue is taken (it closes the menu through the cancel
    // command); everything else waits for the game to run again.
    for (int side = 0; side < 2; ++side)
      if (CTRLPopPauseEvent(side)) handlecommand(side, kCmdPause, count[side] > 0, state);
  }
  record->word1 = CTLElapsedTicks();
}
