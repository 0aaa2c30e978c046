/*
 * One key code is read per poll and goes in turn to the demo check, the key ring, the handler
 * table and the hidden-word matcher; after that the menu mouse and a pending camera request get
 * their turn. A key is not used up by a stage, so one press can fill the ring, run a handler and
 * extend a word. All state is file-level and meant for the main thread, except the camera request,
 * which is atomic. Handlers and hot keys have to be installed after a reset or clear, since both
 * empty the table.
 */
#include "match/keypoll.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>

#include "arena/arenaparts.h"
#include "arena/present.h"
#include "cmn/keyboard.h"
#include "cmn/mouse.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "match/calltrace.h"
#include "match/contact.h"
#include "match/control.h"
#include "match/devices.h"
#include "match/hotkeys.h"
#include "match/objects.h"
#include "match/penalties.h"
#include "match/playgame.h"
#include "match/rules.h"
#include "match/tickinput.h"
#include "shell/gameinfo.h"

namespace {

struct HandlerEntry {
  CtrlKeyHandler handler = nullptr;
  // Once set, CTRLSetKeyHandler leaves the entry alone; only clearing the whole table lifts it.
  bool fixed = false;  // installed not replaceable
};
std::array<HandlerEntry, kCtrlKeyHandlers> handlers{};
// Gates the handler call alone: while false, keys still reach the ring and the word matcher.
bool dispatch = true;

// The key ring: main thread only (the poll pushes, the menus pop).
std::array<int32_t, kCtrlKeyRing> keyring{};
// Head is the next slot to read and tail the next to write. Equal means empty, so one slot stays
// unused and the ring holds 15 keys.
int keyhead = 0, keytail = 0;

std::atomic<bool> camerarequest{false};
bool mousecentred = false;
int32_t mouselastbuttons = 0;

// Hidden words: the letters typed so far that begin at least one word.
char typed[16] = {};
int typedlength = 0;

int32_t renderscale = 0;
bool crowdflashes = false;
bool resurfacer = false;
int32_t demoexits = 0;

void pushkey(int32_t key) {
  const int next = (keytail + 1) % kCtrlKeyRing;
  if (next == keyhead) return;  // full: dropped
  keyring[static_cast<size_t>(keytail)] = key;
  keytail = next;
}

// A null pggame counts as a local match.
bool networkmatch() { return pggame && pggame->game.netRole != 0; }

bool anywordbegins(const char* letters, int n) {
  for (const char* w : ctrlhiddenwords)
    if (static_cast<int>(std::strlen(w)) >= n && std::strncmp(w, letters, static_cast<size_t>(n)) == 0) return true;
  return false;
}

// The typed letters have no terminating zero, so the comparison goes by length and needs the whole
// word.
int wordequal(const char* letters, int n) {
  for (int i = 0; i < kHiddenWords; ++i)
    if (std::string_view(ctrlhiddenwords[static_cast<size_t>(i)]) == std::string_view(letters, static_cast<size_t>(n)))
      return i;
  return -1;
}

// The mouse driving the menus: buttons edges post select, a pointer pushed
// past a margin posts a direction and is moved back.
void mousemenus() {
  // The first call only centres the pointer, so a position left from before the menus cannot post
  // a direction.
  if (!mousecentred) {
    setmousepos(320, 240);
    mousecentred = true;
    return;
  }
  int32_t buttons = 0, x = 0, y = 0;
  getmouse(&buttons, &x, &y);
  buttons &= 3;
  // Both buttons count as one: pressing the second while the first is held posts nothing.
  if (buttons && !mouselastbuttons) CTRLPostCommand(12);
  if (!buttons && mouselastbuttons) CTRLPostCommand(13);
  mouselastbuttons = buttons;
  // With a button down a move posts one command; otherwise a press and its release go out
  // together, so no direction stays held.
  auto post = [&](int held, int press, int release) {
    if (buttons) {
      CTRLPostCommand(held);
    } else {
      CTRLPostCommand(press);
      CTRLPostCommand(release);
    }
  };
  // The margins lie 50 from the centre. At x = 400 a direction is posted and the pointer goes back
  // to 300, inside 270-370; at 500 it lands on 400 and posts again next poll. As x is tested
  // first, a diagonal move posts its horizontal part first.
  if (x > 370) {
    post(5, 1, 9);
    x -= 100;
  } else if (x < 270) {
    post(7, 3, 11);
    x += 100;
  } else if (y > 290) {
    post(6, 2, 10);
    y -= 100;
  } else if (y < 190) {
    post(4, 0, 8);
    y += 100;
  } else {
    // Inside the margins the pointer is left where it is, so small moves add up over several
    // polls.
    return;
  }
  setmousepos(x, y);
}

// The hidden words' actions.
void wordsmaller() { CTRLAddRenderScale(-50); }
void wordlarger() { CTRLAddRenderScale(50); }
bool endsswitched() { return (matchstate.playflags & kPlayEndsSwitched) != 0; }
void wordpuckhome() { KEYPlacePuck(endsswitched() ? -1 : 1); }
void wordpuckaway() { KEYPlacePuck(endsswitched() ? 1 : -1); }
void wordpenalty() {
  const int carrier = gameobjects[kPuck].carrier;
  if (carrier < 0 || carrier > 11) return;
  // The fouler comes from the side without the puck: carrier 3 gives side 1, carrier 8 gives side
  // 0.
  GameObject* fouler = KEYFirstSkater(carrier < 6 ? 1 : 0);
  if (!fouler) return;
  // The remainder is 0-12, so the second argument runs from 14 to 26.
  RULCallPenalty(fouler, 14 + static_cast<int>(random32() % 13u), 20);
}
void wordinjury() { RULForceInjury(true); }
void wordresurfacer() {
  resurfacer = !resurfacer;
  if (resurfacer) ARENAResurfacerStart();
  else ARENAResurfacerFree();
}
void wordfireworks() { ARENAFireworksStart(); }
void wordflashes() {
  crowdflashes = !crowdflashes;
  ARENASetFlashRate(crowdflashes ? 0x8000 : 0);
}
void wordlights() {
  ARENASetLights(1);
  ARENASetLightLevel(0.5f);
}
void wordhardhits() { COLSetHardHits(colhardhits ? 0 : 1); }
void wordcapture() { KEYScreenCapture(); }

// The fixed hot keys: a team command for a side, pushed as user 7.
struct HotKey {
  int32_t key;
  int side;
  int command;
};
constexpr std::array<HotKey, 19> kHotKeys = {{
    {kKeyEscape, 0, kCmdPause},
    {KeyF(1), 1, 9}, {KeyF(2), 1, 10}, {KeyF(3), 1, 11}, {KeyF(4), 1, 12},
    {KeyF(5), 0, 9}, {KeyF(6), 0, 10}, {KeyF(7), 0, 11}, {KeyF(8), 0, 12},
    {KeyF(9), 1, kCmdGoaliePull}, {KeyF(10), 0, kCmdGoaliePull},
    {'1', 1, 15}, {'2', 1, 16}, {'3', 1, 17}, {'4', 1, 18},
    {'5', 0, 15}, {'6', 0, 16}, {'7', 0, 17}, {'8', 0, 18},
}};
// One handler serves the whole table, so it looks the key up again to find its side and command.
void hotkey(int32_t key) {
  for (const HotKey& h : kHotKeys)
    if (h.key == key) CTRLPushEvent(h.side, 7, h.command);
}

int32_t keypolltask(int32_t, int32_t) {
  CTRLPollKeys();
  return 0;
}

}  // namespace

// Position ties a word to its action in the tables below, so reorder them together. No word may
// begin another: the shorter would fire first and clear the letters.
const std::array<const char*, kHiddenWords> ctrlhiddenwords = {
    "QORBEL", "TWAPLUG", "FRIZMOKE", "BLUSTRIN", "GROMDEX", "PLOVEK",
    "KRUDE",  "MUZZLAP", "TORVO",    "WIMBL",    "DRONU",   "QUIX"};
const std::array<CtrlWordAction, kHiddenWords> ctrlwordactiondefaults = {
    wordsmaller, wordlarger, wordpuckhome, wordpuckaway, wordpenalty, wordinjury,
    wordresurfacer, wordfireworks, wordflashes, wordlights, wordhardhits, wordcapture};
std::array<CtrlWordAction, kHiddenWords> ctrlwordactions = ctrlwordactiondefaults;

int CTRLKeyIndex(int32_t key) {
  key &= 0xFFFF;
  // F1 is 0x3B00, giving 128 + 59 = 187. Scan byte 143 gives 271, the last entry; 144 gives 272
  // and so -1.
  const int index = key < 256 ? key : 128 + ((key >> 8) & 0xFF);
  return index < kCtrlKeyHandlers ? index : -1;
}

CtrlKeyHandler CTRLSetKeyHandler(int32_t key, CtrlKeyHandler handler, int replaceable) {
  const int i = CTRLKeyIndex(key);
  if (i < 0) return nullptr;
  HandlerEntry& e = handlers[static_cast<size_t>(i)];
  const CtrlKeyHandler previous = e.handler;
  // The caller gets the handler that stays in force, not a sign that its own was refused.
  if (e.fixed) return previous;
  e.handler = handler;
  e.fixed = replaceable == 0;
  return previous;
}

CtrlKeyHandler CTRLKeyHandlerOf(int32_t key) {
  const int i = CTRLKeyIndex(key);
  return i < 0 ? nullptr : handlers[static_cast<size_t>(i)].handler;
}

void CTRLClearKeyHandlers() {
  handlers.fill(HandlerEntry{});
  dispatch = true;
}
void CTRLDisableKeyHandlers() { dispatch = false; }
void CTRLEnableKeyHandlers() { dispatch = true; }

// Zero can mean empty because the poll never pushes a zero key.
int32_t CTRLGetKey() {
  if (keyhead == keytail) return 0;
  const int32_t k = keyring[static_cast<size_t>(keyhead)];
  keyhead = (keyhead + 1) % kCtrlKeyRing;
  return k;
}

void CTRLClearKeys() { keyhead = keytail = 0; }

void CTRLRequestCameraKey() { camerarequest.store(true); }

void CTRLFeedWord(int32_t key) {
  const int c = key & 0xFF;
  // A function key or an empty low byte abandons the word in progress.
  if ((key & 0xFF00) || c == 0) {
    typedlength = 0;
    return;
  }
  const char letter = static_cast<char>(std::toupper(c));
  if (typedlength < static_cast<int>(sizeof typed)) typed[typedlength++] = letter;
  // After T, W, a second T makes TWT, which begins no word, so the letters become just T.
  if (!anywordbegins(typed, typedlength)) {
    // Restart with this key.
    typed[0] = letter;
    typedlength = anywordbegins(typed, 1) ? 1 : 0;
  }
  const int word = wordequal(typed, typedlength);
  if (word >= 0) {
    // Cleared before the action runs, so the next key starts a new word.
    typedlength = 0;
    ctrlwordactions[static_cast<size_t>(word)]();
  }
}

void CTRLPollKeys() {
  const int32_t key = readkey();
  if (PGGameMode() == kModeDemo) {
    if (key == kKeyEscape) {
      matchstate.endstate = 2;
      ++demoexits;
    }
    // In the demo nothing below runs; a camera request stays set until a poll outside it.
    return;
  }
  if (key != 0) {
    // Pushed before dispatch, so a handler that clears the ring also drops its own key.
    pushkey(key);
    if (dispatch) {
      const int i = CTRLKeyIndex(key);
      if (i >= 0 && handlers[static_cast<size_t>(i)].handler) handlers[static_cast<size_t>(i)].handler(key);
    }
    if (!networkmatch()) CTRLFeedWord(key);
  }
  if (CTRLMouseMenus()) mousemenus();
  // Reading and clearing in one step keeps a request made while the camera key runs for the next
  // poll. Several requests before a poll give one run.
  if (camerarequest.exchange(false)) {
    if (CtrlCameraKey op = CTRLCameraKey()) op(0);
  }
}

void CTRLAddKeyPoll() { addsystemtask(keypolltask, 6, 6); }
void CTRLRemoveKeyPoll() { delsystemtask(keypolltask); }

void CTRLInstallHotKeys() {
  for (const HotKey& h : kHotKeys) CTRLSetKeyHandler(h.key, hotkey, 0);
}

int32_t CTRLRenderScale() { return renderscale; }
void CTRLAddRenderScale(int32_t delta) {
  renderscale += delta;
  CallTrace("RenderScale", renderscale);
}
bool CTRLCrowdFlashes() { return crowdflashes; }
int32_t CTRLDemoExits() { return demoexits; }

// The demo exit count is kept, and word actions that were swapped in are replaced by the defaults.
void CTRLResetKeyPoll() {
  CTRLClearKeyHandlers();
  CTRLClearKeys();
  camerarequest.store(false);
  mousecentred = false;
  mouselastbuttons = 0;
  typedlength = 0;
  renderscale = 0;
  crowdflashes = false;
  resurfacer = false;
  ctrlwordactions = ctrlwordactiondefaults;
}
