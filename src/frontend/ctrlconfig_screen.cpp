// The controller configuration screens: the keyboard screen (the four
// directions and the four actions) and the pad screen (eight pad buttons).
// Both edit a copy of the user's profile record (ctrlconfig.cpp's session)
// and write it back only on accept; both go back to the controller select
// screen, whose layer they were pushed over.
#include <cstdio>
#include <cstring>

#include "cmn/keyboard.h"
#include "cmn/timer.h"
#include "frontend/ctrlconfig.h"
#include "frontend/ctrlselect.h"
#include "frontend/frontend.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/statictext.h"
#include "match/joysticks.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

namespace {

// Runs one configuration screen at a time, with its whole state in sc. CCOpenKeys or CCOpenPad
// resets sc, opens a session for the target user and builds the objects; CCClose takes them down.
// Pressing a row opens a message box and starts a repeating capture task, which puts the key or
// button into the session's map and rebuilds the row texts. Handlers that change the map or leave
// call stopcapture first, so that neither the task nor its box outlives the step. CCAccept writes
// the record through CCSaveAndLeave, while CCCancel leaves without writing.
enum : int32_t {
  OBJ_TITLE = 0,
  OBJ_ROW = 1,     // + row, 8 rows
  OBJ_LABEL = 9,   // + action row, 4 labels
  OBJ_LADDER = 13,
  OBJ_DEFAULTS = 14,
  OBJ_CANCEL = 15,
  OBJ_HELP = 16,
  OBJ_ACCEPT = 17,
  kObjects = 18,
  kRows = 8,
};

constexpr int32_t kRowText = 32;  // key names are short; room for the longest
constexpr int32_t kLabelText = 50;
constexpr int32_t kLabelDx = 110, kLabelDy = 6;
constexpr int32_t kHelpKeys = 'f', kHelpPad = 'g';
constexpr int32_t kTextCaptureKey = 893, kTextCapturePad = 894;
constexpr int32_t kTextEmpty = 209;
constexpr int32_t kScanEscape = 1;

// The slot and layout item of each row.
struct Row {
  int32_t slot;
  int32_t item;
};
// Row order is not slot order: rows 0 to 3 edit slots 4 to 7, and rows 4 to 7 edit slots 0 to 3.
// Pressing key row 5, for example, captures for slot 1, drawn at layout item 14.
constexpr Row kKeyRows[kRows] = {{4, 8}, {5, 9}, {6, 10}, {7, 11}, {0, 12}, {1, 14}, {2, 13}, {3, 15}};
constexpr Row kPadRows[kRows] = {{4, 8}, {5, 9}, {6, 10}, {7, 11}, {9, 12}, {10, 13}, {11, 14}, {13, 16}};
// Texts beside the pad's further rows (the action rows carry the label set).
constexpr int32_t kPadRowLabel[kRows] = {0, 0, 0, 0, 509, 510, 512, 511};

constexpr int32_t kLabelSets[3][4] = {{500, 501, 502, 503}, {1037, 505, 502, 1038}, {65, 505, 1041, 1042}};
constexpr int32_t kLabelSetNames[3] = {497, 181, 196};

struct Screen {
  bool open = false;
  int32_t kind = CC_KIND_KEYS;
  int32_t joystick = -1;
  CCSession session;
  GUIObject* objects = nullptr;
  char rows[kRows][kRowText] = {};
  char labels[4][kLabelText] = {};
  const char* setnames[3] = {};
  int32_t labelset = 0;
  int32_t chosen = -1;      // the row being captured or last captured
  bool capturing = false;   // a capture task runs
  bool boxopen = false;     // its message box is the top dialog level
  CCHighlight highlight;
  int32_t highlighted = -1;  // the row the pressed-button highlight shows
};
Screen sc;

uint32_t defaultpadword(int32_t joystick) {
  JOYSetup(0);
  JOYPoll();
  const JoyState* js = JOYState(joystick);
  return js != nullptr ? js->state : 0;
}

// Takes bits 2 to 5 of the pad's flags as a number from 0 to 15: flags 0x10 give 4. A pad without
// a state gives 0.
int32_t defaultpadbuttons(int32_t joystick) {
  JOYSetup(0);
  const JoyState* js = JOYState(joystick);
  return js != nullptr ? (js->flags >> 2) & 0x0F : 0;
}

// The user record the next configuration screen opens.
uint32_t targetrecord = 0;
// Kept outside Screen, like targetrecord, because opensscreen resets sc and would otherwise lose
// what was set before the opening.
CCServices services{CCKeyName, defaultpadword, defaultpadbuttons};

const Row* rows() { return sc.kind == CC_KIND_PAD ? kPadRows : kKeyRows; }
uint16_t* map() { return sc.session.map(); }
GUIObject* rowobject(int32_t row) { return sc.objects != nullptr ? &sc.objects[OBJ_ROW + row] : nullptr; }

// The row's text from its slot: the key's name, the pad button's number,
// or text 209 for an empty slot.
void rowtext(int32_t row) {
  char* out = sc.rows[row];
  const uint16_t value = map()[rows()[row].slot];
  if (sc.kind == CC_KIND_PAD) {
    const int32_t button = CCPadButton(value);
    if (button != 0) {
      std::snprintf(out, kRowText, "%d", static_cast<int>(button));
      return;
    }
  } else if (value != 0) {
    const char* name = services.keyName(value);
    if (name != nullptr && name[0] != '\0') {
      std::snprintf(out, kRowText, "%s", name);
      return;
    }
  }
  // Reached for an empty slot, for a pad value without a button number, and for a key whose name
  // is null or empty.
  std::snprintf(out, kRowText, "%s", STRGet(0, kTextEmpty));
}

void showrow(int32_t row) {
  rowtext(row);
  if (GUIObject* o = rowobject(row)) {
    ButtonSetText(o, sc.rows[row]);
    GUIRedrawObject(o);
  }
}

void showrows() {
  for (int32_t row = 0; row < kRows; ++row) showrow(row);
}

// Row -1 is accepted and does nothing, so callers can pass sc.chosen before any row was pressed.
void sethighlight(int32_t row, bool on) {
  GUIObject* o = row >= 0 ? rowobject(row) : nullptr;
  if (o == nullptr) return;
  if (on) {
    o->flags |= GUI_DRAWFOCUSED;
  } else {
    o->flags &= static_cast<uint8_t>(~GUI_DRAWFOCUSED);
  }
  GUIRedrawObject(o);
}

void uselabels(int32_t set) {
  sc.labelset = set;
  for (int32_t i = 0; i < 4; ++i) std::snprintf(sc.labels[i], kLabelText, "%s", STRGet(0, kLabelSets[set][i]));
}

// Pops one dialog level, so it may act only while the capture box is on top; boxopen guards that
// and is cleared first, which makes a second call do nothing.
void closebox() {
  if (!sc.boxopen) return;
  sc.boxopen = false;
  GUIPopDialog(0);
}

// Removes both capture tasks by function, whatever slot they were started with, so callers need to
// know neither the slot nor the kind.
void stopcapture() {
  GUIRemoveProcessFn(CCCaptureKey);
  GUIRemoveProcessFn(CCCapturePad);
  closebox();
  sc.capturing = false;
}

// A one-shot task: it takes itself off the list before showing the message, otherwise the box
// would be opened again on each run.
int32_t refusedtask(int32_t arg) {
  RemoveProcessCallback(refusedtask, arg);
  MenuDialog(STRGet(0, CC_TEXT_NO_NAME), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

// Leaves for the controller select screen, which pops this screen's layer.
void leave() {
  stopcapture();
  // Closing and reopening are queued, not called, so the button handler that led here returns
  // before its own objects are taken down.
  AddProcessCallback(CCClose, 0);
  AddProcessCallback(CSOpen, 0);
}

void saveanswer(void*, int32_t answer) {
  if (answer == 1) CCSaveAndLeave();
}

uint32_t padword() { return services.padWord(sc.joystick); }

bool buildscreen(FEScreenBuild* out) {
  sc.objects = GUIAllocObjects("CC screen1", 20);
  if (sc.objects == nullptr) return false;
  GUIObject* o = sc.objects;
  const bool pad = sc.kind == CC_KIND_PAD;
  BackdropSetKind(pad ? 3 : 2);
  uselabels(0);
  for (int32_t i = 0; i < 3; ++i) sc.setnames[i] = STRGet(0, kLabelSetNames[i]);
  int32_t failed = TitleCreate(&o[OBJ_TITLE], STRGet(0, 155 + FEMode()), STRGet(0, pad ? 517 : 518), 16, 12);
  for (int32_t row = 0; row < kRows; ++row) {
    // The text must be in the buffer before the button is created from it. The identifier set
    // below is how CCRowPressed learns which row was pressed.
    rowtext(row);
    const Row& r = rows()[row];
    failed |= ButtonCreate(&o[OBJ_ROW + row], FEBTN_BUTTON, sc.rows[row], LAYItemX(r.item), LAYItemY(r.item), 0,
                           CCRowPressed);
    o[OBJ_ROW + row].identifier = row;
  }
  for (int32_t i = 0; i < 4; ++i) {
    const Row& r = rows()[i];
    failed |= TextCreate(&o[OBJ_LABEL + i], sc.labels[i], LAYItemX(r.item) + kLabelDx, LAYItemY(r.item) + kLabelDy,
                         200, 20);
  }
  failed |= LadderCreate(&o[OBJ_LADDER], sc.setnames, STRGet(0, 914), 3, LAYItemX(7), LAYItemY(7), 1, 3, 1, 1,
                         CCLabelSet);
  const int32_t defaults = pad ? 23 : 22;
  failed |= WideButtonCreate(&o[OBJ_DEFAULTS], STRGet(0, pad ? 520 : 521), LAYItemX(defaults), LAYItemY(defaults), 1,
                             CCDefaults);
  failed |= IconButtonIX(&o[OBJ_CANCEL], CCCancel);
  failed |= HelpButtonCreateId(&o[OBJ_HELP], nullptr, pad ? kHelpPad : kHelpKeys);
  failed |= IconButtonCK(&o[OBJ_ACCEPT], CCAccept);
  if (failed != 0) {
    // The count must match the allocation of 20, not the 18 objects in use.
    GUIFreeObjects(sc.objects, 20);
    sc.objects = nullptr;
    return false;
  }
  out->objects = o;
  out->count = kObjects;
  out->focus = &o[OBJ_CANCEL];
  out->paint = nullptr;
  return true;
}

// The pad screen's extra row texts hang off the further rows' buttons.
void addpadlabels() {
  if (sc.kind != CC_KIND_PAD) return;
  for (int32_t row = 4; row < kRows; ++row) {
    GUIObject* o = rowobject(row);
    TextConnect(o, STRGet(0, kPadRowLabel[row]), kLabelDx, kLabelDy);
  }
}

int32_t opensscreen(FETask enter, int32_t device) {
  sc = Screen{};
  // The device decides the kind, not which of the two open tasks was used. Joystick numbers count
  // from 0, so CS_DEV_JOY1 becomes 0; a device outside the pad range gets -1.
  const bool pad = device >= CS_DEV_JOY1 && device <= CS_DEV_JOY4;
  sc.kind = pad ? CC_KIND_PAD : CC_KIND_KEYS;
  sc.joystick = pad ? device - CS_DEV_JOY1 : -1;
  const int32_t buttons = pad ? services.padButtons(sc.joystick) : 0;
  if (CCOpenSession(&sc.session, targetrecord, device, buttons) != 0) {
    // Nothing to edit: straight back to the controller screen.
    RemoveProcessCallback(enter, device);
    AddProcessCallback(CSOpen, 0);
    return 0;
  }
  if (FEScreenEnter(enter, device, pad ? "config1.lay" : "config2.lay", buildscreen, nullptr, nullptr) != 0) {
    AddProcessCallback(CSOpen, 0);
    return 0;
  }
  addpadlabels();
  sc.open = true;
  AddProcessCallback(CCPadHighlight, 0);
  return 0;
}

}  // namespace

CCServices CCDefaultServices() { return CCServices{CCKeyName, defaultpadword, defaultpadbuttons}; }
void CCSetServices(const CCServices* s) { services = s != nullptr ? *s : CCDefaultServices(); }
void CCSetTargetUser(uint32_t record) { targetrecord = record; }

int32_t CCOpenKeys(int32_t device) { return opensscreen(CCOpenKeys, device); }
int32_t CCOpenPad(int32_t device) { return opensscreen(CCOpenPad, device); }

int32_t CCClose(int32_t arg) {
  // The tasks stop before the objects go, since they reach the rows through sc.objects. Once that
  // is null, rowobject gives null and row updates skip the drawing.
  stopcapture();
  GUIRemoveProcessFn(CCPadHighlight);
  FEScreenLeave(CCClose, arg, nullptr);
  sc.objects = nullptr;
  sc.open = false;
  ScreenCleanup();
  BackdropSetKind(1);
  return 0;
}

int32_t CCRowPressed(GUIObject* object, int32_t event) {
  if (event != GUI_EV_PRESS || object == nullptr || !sc.open) return 0;
  // A row may be pressed while another capture still runs. Its task and box go first, or two
  // captures would run at once and closebox would know of only one box.
  stopcapture();
  sethighlight(sc.chosen, false);
  if (sc.highlighted >= 0) {
    sethighlight(sc.highlighted, false);
    sc.highlighted = -1;
  }
  sc.chosen = object->identifier;
  sethighlight(sc.chosen, true);
  const int32_t slot = rows()[sc.chosen].slot;
  sc.capturing = true;
  const bool pad = sc.kind == CC_KIND_PAD;
  // Capturing goes on without the box when the dialog cannot open; boxopen then stays false and
  // stopcapture pops nothing.
  if (MenuDialog(STRGet(0, pad ? kTextCapturePad : kTextCaptureKey), 0, 0, 0, nullptr, nullptr) == 0) sc.boxopen = true;
  if (pad) {
    AddProcessCallback(CCCapturePad, slot);
  } else {
    // Drops key codes typed earlier, such as the one that pressed this row, which readkeycode
    // could otherwise hand to the capture.
    flushkeys();
    AddProcessCallback(CCCaptureKey, slot);
  }
  return 0;
}

int32_t CCCaptureKey(int32_t slot) {
  if (keydown(kScanEscape) != 0) {
    stopcapture();
    return 0;
  }
  bool held[kCCScanCodes] = {};
  // The table must not have more entries than kCCScanCodes, as its own size drives the loop that
  // fills held.
  for (size_t k = 0; k < keystatetable.size(); ++k) held[k] = keystatetable[k].load() != 0;
  const int32_t code = readkeycode();
  const int32_t key = CCPickKey(held, code != 0 ? keyindex(code) : 0);
  if (key == 0) return 0;
  stopcapture();
  const int32_t refused = CCAssignKey(map(), slot, key, services.keyName);
  showrows();
  if (refused != 0) AddProcessCallback(refusedtask, 0);
  return 0;
}

int32_t CCCapturePad(int32_t slot) {
  if (keydown(kScanEscape) != 0) {
    stopcapture();
    return 0;
  }
  const int32_t button = CCPadPressed(padword());
  if (button == 0) return 0;
  stopcapture();
  CCAssignPad(map(), slot, button);
  showrows();
  return 0;
}

int32_t CCPadHighlight(int32_t) {
  // On the key screen the task stays scheduled but idle. During a capture the pad's presses belong
  // to CCCapturePad.
  if (sc.kind != CC_KIND_PAD || sc.capturing) return 0;
  const int32_t before = sc.highlight.row;
  const int32_t now = CCPadHighlightStep(sc.highlight, map(), padword(), static_cast<uint32_t>(timerticks.load()));
  if (now == before) return 0;
  // The chosen row keeps its light. With row 2 chosen and the highlight going from 2 to 5 and then
  // to -1, row 2 stays lit while row 5 lights up and goes dark again.
  if (before >= 0 && before != sc.chosen) sethighlight(before, false);
  if (now >= 0) sethighlight(now, true);
  sc.highlighted = now;
  return 0;
}

int32_t CCLabelSet(GUIObject* object, int32_t event) {
  if (object == nullptr || event != GUI_EV_CHOSEN) return 0;
  const int32_t set = LadderCurrent(object);
  if (set == sc.labelset || set < 0 || set > 2) return 0;
  uselabels(set);
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 320, 480);
  return 0;
}

int32_t CCDefaults(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || !sc.open) return 0;
  stopcapture();
  if (sc.kind == CC_KIND_PAD) {
    CCDefaultPad(map(), sc.session.buttons);
  } else {
    CCDefaultKeys(map());
  }
  showrows();
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  return 0;
}

int32_t CCAccept(GUIObject*, int32_t event) {
  if (event != GUI_EV_CHOSEN || !sc.open) return 0;
  stopcapture();
  // A nonzero result is the text number of a question to show. Nothing is saved until saveanswer
  // gets 1; any other answer leaves the screen open with its edits.
  const int32_t missing = CCAcceptCheck(sc.kind, map());
  if (missing != 0) {
    FESFXPlay(2);
    MenuDialog(STRGet(0, missing), 180, 240, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, saveanswer);
    return 0;
  }
  CCSaveAndLeave();
  return 0;
}

void CCSaveAndLeave() {
  if (!sc.open) return;
  CCWriteRecord(sc.session);
  leave();
}

int32_t CCCancel(GUIObject*, int32_t event) {
  if (event != GUI_EV_CHOSEN || !sc.open) return 0;
  leave();
  return 0;
}

CCView CCCurrentView() {
  CCView v;
  v.open = sc.open;
  v.kind = sc.kind;
  v.capturing = sc.capturing;
  v.chosen = sc.chosen;
  v.objects = sc.objects;
  // The map is copied only from an open screen; the row texts are copied either way.
  if (sc.open) std::memcpy(v.map, sc.session.map(), sizeof v.map);
  for (int32_t row = 0; row < kRows; ++row) std::memcpy(v.rows[row], sc.rows[row], sizeof v.rows[row]);
  return v;
}
