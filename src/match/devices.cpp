/*
 * Gives local controller slots their devices and samples those devices into controller words.
 * Set-up copies the slots out of the game block, resolves device conflicts, writes the result
 * back, then makes a user per accepted slot and records its index in the slot map. That index also
 * picks the user's ReaderState, so set-up clears both arrays before adding users. Sampling enters
 * through CTRLReadDevice, which picks a reader by device; the keyboard and pad readers share the
 * double-tap and command-key helpers, while the mouse reader keeps no state per user.
 */
#include "match/devices.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "cmn/keyboard.h"
#include "cmn/mouse.h"
#include "cmn/timer.h"
#include "match/joysticks.h"
#include "match/keypoll.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "match/userstats.h"
#include "shell/gameinfo.h"
#include "shell/userlog.h"

namespace {

// What a reader remembers of a user between samples.
struct ReaderState {
  uint8_t lastdirs = 0;                  // direction bits of the last sample
  uint8_t tapped = 0;                    // directions pressed as a double tap
  std::array<int32_t, 4> released{};     // timer tick of each direction's release
  // Without this bit the initial zero in released would pass for a release at tick 0, and a first
  // press at tick 5 would count as a double tap.
  uint8_t releasedonce = 0;              // bit per direction: released at least once
  std::array<uint8_t, 5> latch{};        // command keys 8-12
  uint8_t cameralatch = 0;
};
std::array<ReaderState, kCtrlMaxUsers> readers{};
// Filled at start-up because 0 is a valid user index and could not mean an empty slot.
std::array<uint8_t, 12> slotmap = [] {
  std::array<uint8_t, 12> m{};
  m.fill(kSlotEmpty);
  return m;
}();
std::atomic<bool> mousemenus{false};

// Command keys (key map slots 8-12) and the team commands they push.
constexpr std::array<int, 5> kCommandOf = {kCmdGoaliePull, kCmdLinePopup, kCmdCoachPopup, kCmdPause,
                                           kCmdReplay};

// Owner is a signed 16-bit field, so it is compared unsigned with the low half of the machine
// number: owner -1 matches a localMachine ending in FFFF.
bool localslot(const CtrlSlotTable& t, int side, int slot) {
  return t.users[side][slot] != 0 &&
         static_cast<uint16_t>(t.owner[side][slot]) == (t.localMachine & 0xFFFF);
}

void dropslot(CtrlSlotTable& t, int side, int slot) {
  t.users[side][slot] = 0;
  t.devices[side][slot] = 0;
  t.owner[side][slot] = 0;
}

// Opposite directions cancel, then the double tap: a direction pressed again
// within `window` timer ticks of its release sets bit 9 for the rest of
// that press.
uint16_t directions(ReaderState& rs, uint16_t dirs, int32_t window) {
  // Cancelling comes before the edge test, so pressing the opposite direction counts as a release
  // of the one held and starts its double-tap time.
  if ((dirs & (kCtrlUp | kCtrlDown)) == (kCtrlUp | kCtrlDown)) dirs &= ~(kCtrlUp | kCtrlDown);
  if ((dirs & (kCtrlLeft | kCtrlRight)) == (kCtrlLeft | kCtrlRight)) dirs &= ~(kCtrlLeft | kCtrlRight);
  const int32_t now = timerticks.load();
  for (int d = 0; d < 4; ++d) {
    const uint8_t bit = static_cast<uint8_t>(1u << d);
    const bool down = (dirs & bit) != 0, was = (rs.lastdirs & bit) != 0;
    if (down && !was) {
      // With a window of 10, a release at tick 100 and a press at tick 110 is a double tap; a
      // press at tick 111 is not.
      if ((rs.releasedonce & bit) && now - rs.released[static_cast<size_t>(d)] <= window) rs.tapped |= bit;
    } else if (!down && was) {
      rs.released[static_cast<size_t>(d)] = now;
      rs.releasedonce |= bit;
      rs.tapped = static_cast<uint8_t>(rs.tapped & ~bit);
    }
  }
  rs.lastdirs = static_cast<uint8_t>(dirs);
  // One bit serves all four directions: it stays set while at least one tapped direction is still
  // held.
  return static_cast<uint16_t>(dirs | (rs.tapped ? kCtrlDoubleTap : 0));
}

// A command key pushes its command once when it goes down; it can push
// again only after it has been up for kCommandLatch samples.
void commandkey(ReaderState& rs, int index, bool down, int user, int side) {
  uint8_t& l = rs.latch[static_cast<size_t>(index)];
  if (down) {
    if (l == 0) CTRLPushEvent(side, user, kCommandOf[static_cast<size_t>(index)]);
    // Reloaded on every sample while the key is down, so holding it never pushes twice and the
    // countdown starts at the release.
    l = kCommandLatch;
  } else if (l > 0) {
    --l;
  }
}

// Buttons of a mouse or pad user: masks of key map slots 5, 4, 6, 7 and 14
// against the device's button bits give word bits 4 to 8 (the keyboard's
// slot order, so that a user's buttons mean the same on every device).
uint16_t maskedbuttons(const CtrlUser& u, uint32_t bits) {
  static constexpr std::array<int, 5> slots = {5, 4, 6, 7, 14};
  uint16_t w = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    const uint16_t m = u.keymap[static_cast<size_t>(slots[i])];
    // Both 0 and 0xFFFF mean an unbound slot; without the test 0xFFFF would match whichever button
    // is down.
    if (m != 0xFFFF && m != 0 && (bits & m)) w = static_cast<uint16_t>(w | (kCtrlButton4 << i));
  }
  return w;
}

bool masked(uint16_t mask, uint32_t bits) { return mask != 0xFFFF && mask != 0 && (bits & mask) != 0; }

uint16_t readdevice(int user, const CtrlUser& u) { return CTRLReadDevice(user, u); }
void polljoysticks() { JOYPoll(); }
int joysticksinuse() { return JOYCount() > 0 ? 1 : 0; }
int keyheld(int scan) { return keydown(scan); }

}  // namespace

CtrlSlotTable CTRLSlotTableOf(const db::ConstructedGame& g) {
  CtrlSlotTable t{};
  std::memcpy(t.users, g.users, sizeof t.users);
  std::memcpy(t.devices, g.devices, sizeof t.devices);
  std::memcpy(t.owner, g.owner, sizeof t.owner);
  t.localMachine = g.localMachine;
  return t;
}

// localMachine is not written back, as it serves here just to tell local slots from remote ones.
void CTRLSlotTableTo(const CtrlSlotTable& t, db::ConstructedGame& g) {
  std::memcpy(g.users, t.users, sizeof t.users);
  std::memcpy(g.devices, t.devices, sizeof t.devices);
  std::memcpy(g.owner, t.owner, sizeof t.owner);
}

// Two passes: the first thins the slots for a shootout and brings device numbers into 0-5, which
// the second relies on to index its arrays. With no pads present and three local slots all asking
// for device 2, the first gets the keyboard, the second the mouse and the third is dropped.
void CTRLAssignDevices(CtrlSlotTable& t, bool shootout, uint32_t padspresent) {
  bool taken[6] = {false, false, false, false, false, false};
  for (int pad = 0; pad < 4; ++pad) taken[pad + kDevPadFirst] = !(padspresent & (1u << pad));
  bool first = true;
  for (int side = 0; side < 2; ++side)
    for (int slot = 0; slot < 6; ++slot) {
      if (!localslot(t, side, slot)) continue;
      if (shootout && !first) {
        dropslot(t, side, slot);
        continue;
      }
      first = false;
      if (t.devices[side][slot] > kDevPadLast) t.devices[side][slot] = kDevKeyboard;
    }
  bool claimed[6] = {false, false, false, false, false, false};
  for (int side = 0; side < 2; ++side)
    for (int slot = 0; slot < 6; ++slot) {
      if (!localslot(t, side, slot)) continue;
      const int d = t.devices[side][slot];
      // An earlier slot's fallback counts as a claim too, so a later slot that asked for the
      // keyboard itself can be moved to the mouse.
      if (!taken[d] && !claimed[d]) {
        claimed[d] = true;
        continue;
      }
      if (!claimed[kDevKeyboard]) {
        t.devices[side][slot] = kDevKeyboard;
        claimed[kDevKeyboard] = true;
      } else if (!claimed[kDevMouse]) {
        t.devices[side][slot] = kDevMouse;
        claimed[kDevMouse] = true;
      } else {
        dropslot(t, side, slot);
      }
    }
}

uint32_t CTRLPadsPresent() {
  uint32_t bits = 0;
  for (int j = 0; j < JOYCount(); ++j)
    if (const JoyState* s = JOYState(j); s && (s->flags & kJoyUsable)) bits |= 1u << j;
  return bits;
}

void CTRLInitDevices() {
  {
    std::lock_guard guard(CTLLock());
    readers.fill(ReaderState{});
    slotmap.fill(kSlotEmpty);
  }
  mousemenus.store(false);
  // Slots without an accepted local user stay -1, and the recorder is loaded even when there is no
  // match.
  int32_t recordusers[kSrecSlots];
  for (int32_t& u : recordusers) u = -1;
  if (!pggame) {
    SRECLoadUsers(recordusers);
    return;
  }
  db::ConstructedGame& g = pggame->game;
  CtrlSlotTable t = CTRLSlotTableOf(g);
  // One snapshot serves both the conflict pass and the check below, so a pad plugged in or pulled
  // out in between cannot make them disagree.
  const uint32_t pads = CTRLPadsPresent();
  CTRLAssignDevices(t, PGGameMode() == kModeShootout, pads);
  CTRLSlotTableTo(t, g);

  bool keyboard = false, mouse = false;
  for (int side = 0; side < 2; ++side)
    for (int slot = 0; slot < 6; ++slot) {
      const size_t index = static_cast<size_t>(side * 6 + slot);
      if (t.users[side][slot] == 0) continue;
      if (!localslot(t, side, slot)) {
        slotmap[index] = kSlotRemote;
        continue;
      }
      const int device = t.devices[side][slot];
      if (device > kDevPadLast) continue;
      if (device == kDevKeyboard && keyboard) continue;
      if (device == kDevMouse && mouse) continue;
      if (device >= kDevPadFirst && !(pads & (1u << (device - kDevPadFirst)))) continue;
      // The user's record; a number the log lacks reads as user 1, and a
      // log that cannot be read at all leaves the default maps.
      UserLogRecord record{};
      const uint32_t number = static_cast<uint16_t>(t.users[side][slot]);
      const uint16_t* keys = kULDefaultKeys;
      const uint16_t* buttons = kULDefaultButtons;
      const uint16_t* buttons2 = kULDefaultButtons2;
      // User 1's record is read only if the first read fails. The key pointers lead into record,
      // which lasts for this pass of the loop, so they must be used before it ends.
      if (ULReadEntry(number, &record) || ULReadEntry(1, &record)) {
        keys = record.keys;
        buttons = record.buttons;
        buttons2 = record.buttons2;
      }
      const int user = CTRLAddUser(side, slot, device);
      // The slot stays empty in the map, and since the flags below are set after this test, a
      // failed add does not use up the keyboard or mouse.
      if (user < 0) continue;
      if (device == kDevKeyboard) keyboard = true;
      if (device == kDevMouse) mouse = true;
      CTRLSetUserKeys(user, device == kDevKeyboard ? keys : device == kDevMouse ? buttons : buttons2);
      slotmap[index] = static_cast<uint8_t>(user);
      recordusers[index] = t.users[side][slot];
    }
  SRECLoadUsers(recordusers);
}

uint8_t CTRLSlotMap(int slot) { return slot >= 0 && slot < 12 ? slotmap[static_cast<size_t>(slot)] : kSlotEmpty; }

uint16_t CTRLReadKeyboard(int user, const CtrlUser& u) {
  if (user < 0 || user >= kCtrlMaxUsers) return 0;
  ReaderState& rs = readers[static_cast<size_t>(user)];
  // Key map slot for each word bit, from bit 0 up: bits 2 and 3 take slots 3 and 2, bits 4 and 5
  // take slots 5 and 4, and bit 8 takes slot 14.
  static constexpr std::array<int, 9> order = {0, 1, 3, 2, 5, 4, 6, 7, 14};
  auto down = [&](int keyslot) {
    const uint16_t k = u.keymap[static_cast<size_t>(keyslot)];
    return k != 0xFFFF && k != 0 && ctrldevices.keydown(k) != 0;
  };
  uint16_t w = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (down(order[i])) w = static_cast<uint16_t>(w | (1u << i));
  // The raw direction bits are replaced by the cancelled ones plus the double-tap bit; the button
  // bits pass through unchanged.
  w = static_cast<uint16_t>((w & ~kCtrlDirMask) | directions(rs, w & kCtrlDirMask, kDoubleTapKeyboard));
  for (int c = 0; c < 5; ++c) commandkey(rs, c, down(8 + c), user, u.side & 1);
  return w;
}

uint16_t CTRLReadMouse(int, const CtrlUser& u) {
  // Outside play the mouse yields no sample and raises the menu flag, which this reader never
  // lowers again.
  if (u.mode != kModePlay) {
    mousemenus.store(true);
    return 0;
  }
  int32_t buttons = 0, x = 0, y = 0;
  getmouse(&buttons, &x, &y);
  constexpr int32_t w = 640, h = 480, cx = w / 2, cy = h / 2;
  uint16_t word = 0;
  // The pointer's place on a 640 by 480 screen acts as a stick with a dead zone: left below 160,
  // right above 480, up below 120, down above 360. Opposite directions cannot occur together, so
  // no cancelling is needed.
  if (x < cx - w / 4) word |= kCtrlLeft;
  else if (x > cx + w / 4) word |= kCtrlRight;
  if (y < cy - h / 4) word |= kCtrlUp;
  else if (y > cy + h / 4) word |= kCtrlDown;
  return static_cast<uint16_t>(word | maskedbuttons(u, static_cast<uint32_t>(buttons)));
}

uint16_t CTRLReadPad(int user, const CtrlUser& u) {
  if (user < 0 || user >= kCtrlMaxUsers) return 0;
  const JoyState* js = JOYState(u.device - kDevPadFirst);
  // A pad without a state reads as all released, so held directions end and the latches run down
  // as usual.
  const uint16_t state = js ? js->state : 0;
  ReaderState& rs = readers[static_cast<size_t>(user)];
  // The low bits of the pad's state already lie in word order, so directions need no key map.
  uint16_t w = directions(rs, state & kCtrlDirMask, kDoubleTapPad);
  w = static_cast<uint16_t>(w | maskedbuttons(u, state));
  const bool camera = masked(u.keymap[13], state);
  if (camera) {
    // Latched like a command key: one request per press, and another only after four samples up.
    if (rs.cameralatch == 0) CTRLRequestCameraKey();
    rs.cameralatch = kCommandLatch;
  } else if (rs.cameralatch > 0) {
    --rs.cameralatch;
  }
  for (int c = 0; c < 5; ++c)
    commandkey(rs, c, masked(u.keymap[static_cast<size_t>(8 + c)], state), user, u.side & 1);
  return w;
}

uint16_t CTRLReadDevice(int user, const CtrlUser& u) {
  if (u.device == kDevKeyboard) return CTRLReadKeyboard(user, u);
  if (u.device == kDevMouse) return CTRLReadMouse(user, u);
  if (u.device >= kDevPadFirst && u.device <= kDevPadLast) return CTRLReadPad(user, u);
  return 0;
}

// Filled by position, so the order must follow the members of CtrlDeviceOps.
const CtrlDeviceOps ctrlrealdevices = {readdevice, polljoysticks, joysticksinuse, keyheld};

bool CTRLMouseMenus() { return mousemenus.load(); }
void CTRLSetMouseMenus(bool on) { mousemenus.store(on); }

// Leaves the game block's slots and the control users alone; the lock keeps a sample from running
// while the reader state is cleared.
void CTRLResetDevices() {
  std::lock_guard guard(CTLLock());
  readers.fill(ReaderState{});
  slotmap.fill(kSlotEmpty);
  mousemenus.store(false);
}
