// The replay menu: a strip of buttons along the bottom of the screen over
// the match in playback (transport, camera mode, camera target, the free
// camera's aim, zoom and orbit, saving a highlight, exit), the period clock
// box, the highlight name entry, and the camera key that cycles the camera
// modes (also while the menu is closed).
//
// The menu runs as in-game processes and panels (gui/ugi.h). The strip is
// one panel ("replay ovlay") whose children are the buttons ("replay
// menu"); the clock box is a panel of its own shown as an overlay.
#include "arena/replaymenu.h"
#include "arena/replaymenu_testseam.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arena/arena.h"
#include "arena/arenaparts.h"
#include "arena/camindicator.h"
#include "arena/cameras.h"
#include "arena/icemachine.h"
#include "arena/replay.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/palblend.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "gui/textentry.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "match/control.h"
#include "match/gameflow.h"
#include "match/gameloop.h"
#include "match/hotkeys.h"
#include "match/keypoll.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "shell/rfload.h"
#include "shell/strings.h"
#include "sound/audiolayer.h"
#include "sound/streamer.h"

namespace {

constexpr int32_t kStripHeight = 64;   // the strip's height without its background shape
constexpr int32_t kTextButtonHeight = 19;
constexpr int32_t kIconY = 33;
constexpr int32_t kIconWidth = 36;
constexpr int32_t kIconHeight = 24;
constexpr int32_t kNameMax = 14;
constexpr int32_t kClockW = 64, kClockH = 32;
// Largest distance from the centre along x at which RPMPlayerOnIce still accepts a player.
constexpr int32_t kOffIceX = 2520;
constexpr int32_t kShapeRow = 278;  // "REPLAY.FSH"

// Texts of the game's string file.
constexpr int32_t kTextCamera = 577;
constexpr int32_t kTextModeFirst = 422;  // 422-429: modes 2-9
constexpr int32_t kTextPuck = 435;
constexpr int32_t kTextSave = 437;
constexpr int32_t kTextExit = 438;
constexpr int32_t kTextNetMinus = 574;
constexpr int32_t kTextNetPlus = 575;
constexpr int32_t kTextUserPoint = 576;
constexpr int32_t kTextReferee = 578;
constexpr int32_t kTextNotSaved = 597;

// Target ids in the order the target button steps through them. menu.targetindex is a place in
// this table, not an id: place 3 holds id 22.
constexpr std::array<int32_t, 16> kTargets = {0, 1, 2, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};

struct IconButton {
  int16_t x;
  const char* tag;
  void (*action)();
};
// The order must be that of the button ids from RPM_RW1 on, because transportbutton uses
// identifier minus RPM_RW1 as the index here. The tag is both the fallback text and the start of
// the shape names.
constexpr std::array<IconButton, 8> kTransport = {{
    {7, "RW1", RPToStart},
    {49, "REW", RPBackSecond},
    {89, "PBK", RPBackTick},
    {132, "PFW", RPTogglePause},
    {174, "SLO", RPSlow},
    {197, "PLA", RPPlay},
    {238, "FFW", RPFast},
    {281, "FF1", RPToEnd},
}};
struct FreeCamButton {
  int16_t x;
  const char* tag;
};
// Entry i becomes button RPM_TAR + i, and freecambutton turns that back into control i.
constexpr std::array<FreeCamButton, 3> kFreeCamButtons = {{{362, "TAR"}, {412, "ZUM"}, {446, "ORB"}}};

// Per control: step (acceleration) and limit of the velocities.
constexpr int32_t kStep[3] = {1, 2, 2};
// A held direction reaches its limit after 8 steps for the first control (8 / 1), 15 for the
// second (30 / 2) and 35 for the third (70 / 2).
constexpr int32_t kLimit[3] = {8, 30, 70};

struct Menu {
  bool open = false;
  GUIObject* strip = nullptr;    // "replay ovlay"
  GUIObject* buttons = nullptr;  // "replay menu", its children
  GUIObject* clock = nullptr;    // the clock box panel
  // Owned by the menu and given back by freeshapes. The strip's items are built from these shapes,
  // so the strip goes first.
  uint8_t* shapes = nullptr;     // the menu's shape file, remapped
  MainMenu* menu = nullptr;
  // Decides whether RPMOpen halts the game and takes over the input, and so whether RPMClose has
  // that to undo.
  bool pauseup = false;  // the pause menu was up at the opening
  int32_t musicvolume = 0;
  bool musicfaded = false;
  int32_t mode = 2;
  int32_t targetindex = 0;
  int32_t target = 0;
  std::string cameralabel;
  std::string targetlabel;
  // -1 matches no real time, so the first draw goes through even without force.
  int32_t clockminutes = -1, clockseconds = -1;
  // The clock panel's text item points into this string, so it must outlive the panel.
  std::string clocktext;
  bool entry = false;
  std::string name;
  // The typed name with the "<" mark behind it; menu.name stays without the mark, as it is what
  // gets saved.
  std::string shownname;
  std::string message;
  int32_t messageid = 0;
  RPMFreeCam cam;
  bool camstarted = false;
  int32_t camtick = 0;
};
Menu menu;

const char* str(int32_t n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// Null for an id out of range and while no buttons are built.
GUIObject* button(int32_t id) {
  if (menu.buttons == nullptr || id < 0 || id >= RPM_BUTTONS) return nullptr;
  return &menu.buttons[id];
}

void redraw(GUIObject* o) {
  if (o != nullptr && menu.strip != nullptr) UGIDrawTree(o);
}

// ---- labels ----------------------------------------------------------------------------

void buildcameralabel() {
  char text[128];
  std::snprintf(text, sizeof text, "%s %s", str(kTextCamera), str(kTextModeFirst + menu.mode - 2));
  menu.cameralabel = text;
  // During name entry the camera button shows the typed name, so only the label is renewed here;
  // closenameentry puts it on the button.
  if (!menu.entry) UGPTextButtonSetText(button(RPM_CAMERA), menu.cameralabel.c_str());
}

std::string targetname(int32_t target) {
  switch (target) {
    case 0: return str(kTextPuck);
    case 1: return str(kTextNetMinus);
    case 2: return str(kTextNetPlus);
    case CAMT_USER: return str(kTextUserPoint);
    case CAMT_LAST: return str(kTextReferee);
    default: break;
  }
  if (target >= CAMT_MODEL0 && target < CAMT_LAST) {
    const PlayerModel* m = PMModel(target - CAMT_MODEL0);
    // The length is bounded by the field, so a name that fills it without a closing zero is still
    // read correctly.
    if (m != nullptr) return std::string(m->name, strnlen(m->name, sizeof m->name));
  }
  return "";
}

// Changes only the menu's side, the id and the label. Pointing the camera and redrawing the button
// are left to the caller.
void settarget(int32_t target) {
  menu.target = target;
  menu.targetlabel = targetname(target);
  UGPTextButtonSetText(button(RPM_TARGET), menu.targetlabel.c_str());
}

// ---- camera ----------------------------------------------------------------------------

void selectmode(int32_t mode, int32_t target) {
  CAMSelect(0, mode);
  CAMSetParam(PARM_TARGET_ID, target);
  CAMTransition(2, 0);
}

// 2 to 8 step up by one; 9 and values outside the range go to 2.
int32_t nextmode(int32_t mode) { return mode >= 9 || mode < 2 ? 2 : mode + 1; }

bool fightrunning() { return (gameobjects[kPuck].flags2 & 0x01) != 0; }

// ---- free camera -------------------------------------------------------------------------

void zerocam() {
  // Clears the movement only. c.running stays set, so the free camera remains selected until
  // RPMFreeCamStop.
  RPMFreeCam& c = menu.cam;
  c.engaged = -1;
  c.held = 0;
  // With both bounds at 0 the next step can give no velocity but 0.
  for (int i = 0; i < 2; ++i) c.velocity[i] = c.acceleration[i] = c.lower[i] = c.upper[i] = 0;
}

// Direction n (0 up, 1 right, 2 down, 3 left): its axis and sign.
int32_t axisof(int32_t n) { return (n & 1) ? 0 : 1; }
int32_t signof(int32_t n) { return n <= 1 ? 1 : -1; }

// Needs an engaged control, since c.engaged indexes the step and limit tables; RPMFreeCamDirection
// checks that first.
void setdirection(int32_t n, bool brake) {
  RPMFreeCam& c = menu.cam;
  const int32_t control = c.engaged;
  const int32_t ax = axisof(n), s = signof(n);
  c.acceleration[ax] = s * kStep[control];
  // Held: the velocity runs up to the limit that way; braking: the bounds
  // lie on the other side of 0, so a velocity the other way stops at 0.
  const bool positive = (s > 0) != brake;
  // Right with the first control: held gives acceleration 1 and bounds 0 to 8. Braking gives the
  // same acceleration with bounds -8 to 0, so a velocity of -5 climbs to 0 in five steps and stays
  // there.
  c.lower[ax] = positive ? 0 : -kLimit[control];
  c.upper[ax] = positive ? kLimit[control] : 0;
}

// Turns only the acceleration round. The bounds set while the direction was held stay, so the
// velocity runs back and is stopped at 0 by the clamp. From full speed, aim takes 8 steps sideways
// (8 / 1) but 2 up or down (8 / 4), zoom 8 (30 / 4, rounded up) and orbit 12 (70 / 6, rounded up).
void releasedirection(int32_t n) {
  RPMFreeCam& c = menu.cam;
  const int32_t ax = axisof(n), s = signof(n);
  int32_t& a = c.acceleration[ax];
  switch (c.engaged) {
    case RPM_AIM: a = ax == 0 ? -a : a * -4; break;
    case RPM_ZOOM: a = ax == 0 ? 0 : -4 * s; break;
    case RPM_ORBIT: a = -6 * s; break;
    default: break;
  }
}

// ---- the clock -----------------------------------------------------------------------------

int32_t clockbuild() {
  GUIObject* o = GUIAllocObjects("replay clock", 1);
  if (o == nullptr) return 1;
  // The box ends at x 624, 16 pixels from the right edge of the 640 wide screen.
  int32_t r = UGPCreatePanel(o, 624 - kClockW, 16, kClockW, kClockH, 3);
  r |= UGPBox(&o->items[0], 0, kClockW, kClockH, UGP_PANELFILL, -1, 0);
  r |= UGPBox(&o->items[1], 0, kClockW, kClockH, UGP_WHITE, 1, 0);
  r |= UGPText(&o->items[2], 0, "", 1, UGP_WHITE, GP_JUST_CENTRE, 0, 0);
  // Half the box width, as the text is centred on this point.
  o->items[2].x = 32;
  o->items[2].y = 6;
  // Kept even when a piece failed, so that closing still finds the panel to free.
  menu.clock = o;
  return r;
}

// ---- name entry ----------------------------------------------------------------------------

void shownameentry() {
  menu.shownname = menu.name + "<";
  UGPTextButtonSetText(button(RPM_CAMERA), menu.shownname.c_str());
  redraw(button(RPM_CAMERA));
}

// Runs when name entry opens and again when it closes, so that keys pressed for one side are not
// read by the other: the Enter that ends a name must not also press a button.
void drain() {
  CTRLClearKeys();
  CTRLClearCommands();
}

void closenameentry() {
  UGIRemoveProcessFn(RPMNameEntry);
  menu.entry = false;
  CTRLEnableKeyHandlers();
  // The typed name was shown on the camera button, so its own label goes back, including a mode
  // change made meanwhile.
  UGPTextButtonSetText(button(RPM_CAMERA), menu.cameralabel.c_str());
  if (menu.menu != nullptr) UGISetHomeMenu(menu.menu, button(RPM_SAVE));
  drain();
  if (menu.strip != nullptr) UGIRedrawHomeMenu();
}

// ---- button handlers -------------------------------------------------------------------------

int32_t closeon(int32_t code) {
  if (code == GUI_EV_CANCEL) {
    // Closing is queued and not called directly, because RPMClose frees the very buttons whose
    // handler is running here.
    UGIAddProcess(RPMClose, 0);
    return 1;
  }
  return 0;
}

int32_t camerabutton(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS) {
    RPMRefreshView(-1);
    return 1;
  }
  return closeon(code);
}

int32_t targetbutton(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS) {
    RPMNextTarget();
    redraw(button(RPM_TARGET));
    return 1;
  }
  return closeon(code);
}

int32_t exitbutton(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS) {
    UGIAddProcess(RPMClose, 0);
    return 1;
  }
  return closeon(code);
}

int32_t savebutton(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS) {
    // Both tests guard saving while a file is played. A refused press still answers 1, like an
    // accepted one.
    if ((o->flags & GUI_SELECTABLE) != 0 && KEYFilePlayback() == 0) RPMOpenNameEntry();
    return 1;
  }
  return closeon(code);
}

int32_t transportbutton(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS) {
    // The identifiers are given out in buildstrip; the range test below keeps a foreign one from
    // indexing past the table.
    const int32_t n = o->identifier - RPM_RW1;
    if (n >= 0 && n < static_cast<int32_t>(kTransport.size())) kTransport[static_cast<size_t>(n)].action();
    return 0;
  }
  return closeon(code);
}

int32_t freecambutton(GUIObject* o, int32_t code) {
  const int32_t control = o->identifier - RPM_TAR;
  if (code == GUI_EV_PRESS) {
    RPMFreeCamEngage(control);
    redraw(o);
    return 1;
  }
  if (code == GUI_EV_RELEASE) {
    RPMFreeCamRelease(control);
    redraw(o);
    return 1;
  }
  // RPMFreeCamDirection answers 0 for codes 0 to 3 while no control is engaged, which leaves them
  // to move the focus.
  if (code >= 0 && code <= 11) return RPMFreeCamDirection(code);
  return closeon(code);
}

// ---- shapes ------------------------------------------------------------------------------------

void loadshapes() {
  menu.shapes = static_cast<uint8_t*>(RFLoadById0(kShapeRow, memdefaultflags));
  // A render range below 0 is replaced by 0.
  if (menu.shapes != nullptr) PARemapBankOwnPal(scene.renderrange >= 0 ? scene.renderrange : 0, menu.shapes, 0);
}

// Called after freestrip in RPMClose and RPMHideStrip, because the strip's items still refer to
// these shapes. Clearing the pointer makes a second call harmless.
void freeshapes() {
  if (menu.shapes != nullptr) freeblock(menu.shapes);
  menu.shapes = nullptr;
}

uint8_t* shape(const std::string& tag) { return menu.shapes != nullptr ? findshape(menu.shapes, tag.c_str()) : nullptr; }

// The icon's three shapes in place of its state texts: the tag followed by
// 1, 2 and 3, or by 0, 1 and 2 for the two tags that end in a digit. The
// text stays when a shape is missing.
void iconshapes(GUIObject* o, const std::string& base) {
  // REW looks for REW1, REW2 and REW3; RW1 looks for RW10, RW11 and RW12. The tag must not be
  // empty.
  const bool digit = base.back() >= '0' && base.back() <= '9';
  uint8_t* s[3] = {};
  for (int32_t i = 0; i < 3; ++i) {
    // All three are found before an item is touched, so a button never mixes shapes and texts.
    s[i] = shape(base + std::to_string(digit ? i : i + 1));
    if (s[i] == nullptr) return;
  }
  for (int32_t i = 0; i < 3; ++i) {
    // Items 1 to 3 are the state texts; item 0 is left alone.
    GUIDrawItem& item = o->items[i + 1];
    // The mask is carried across the UGPShape call so that the shape shows in the same button
    // states as the text it replaces.
    const uint8_t mask = item.statemask;
    UGPShape(&item, 0, s[i], 0, 0);
    item.statemask = mask;
  }
}

// An icon button's width: its normal shape's (the icons differ: SLO sits
// only 23 pixels left of PLA), or the fallback without the shape.
int32_t iconwidth(const std::string& base, int32_t fallback) {
  // With the fallback of 36 pixels SLO, at 174, would reach 210 and cover the first 13 pixels of
  // PLA, at 197.
  const bool digit = base.back() >= '0' && base.back() <= '9';
  const uint8_t* s = shape(base + (digit ? "0" : "1"));
  return s != nullptr ? std::clamp<int32_t>(shapewidth(s), 1, 640) : fallback;
}

// ---- building the strip ------------------------------------------------------------------------

void link(GUIObject* a, GUIObject* b, int32_t direction) {
  // Sets both ways at once: the opposite direction is two further round the four, so right (1)
  // gives left (3) and down (2) gives up (0).
  a->neighbours[direction] = b;
  b->neighbours[(direction + 2) % 4] = a;
}

int32_t buildstrip() {
  GUIObject* objects = GUIAllocObjects("replay menu", RPM_BUTTONS);
  if (objects == nullptr) return 1;
  // Stored at once, so that freestrip can free the buttons if a later step fails before there is a
  // strip.
  menu.buttons = objects;
  // Gathers the results: one failure does not stop the building, but a nonzero total keeps
  // showstrip from making the menu.
  int32_t r = 0;
  r |= UGPCreateTextButton(&objects[RPM_CAMERA], "", 30, 8, 260, kTextButtonHeight, camerabutton);
  r |= UGPCreateTextButton(&objects[RPM_TARGET], str(kTextPuck), 346, 8, 164, kTextButtonHeight, targetbutton);
  r |= UGPCreateTextButton(&objects[RPM_EXIT], str(kTextExit), 550, 8, 76, kTextButtonHeight, exitbutton);
  r |= UGPCreateTextButton(&objects[RPM_SAVE], str(kTextSave), 550, 38, 76, kTextButtonHeight, savebutton);
  for (size_t i = 0; i < kTransport.size(); ++i)
    r |= UGPCreateTextButton(&objects[RPM_RW1 + static_cast<int32_t>(i)], kTransport[i].tag, kTransport[i].x, kIconY,
                             iconwidth(kTransport[i].tag, kIconWidth), kIconHeight, transportbutton);
  for (size_t i = 0; i < kFreeCamButtons.size(); ++i)
    r |= UGPCreateTextButton(&objects[RPM_TAR + static_cast<int32_t>(i)], kFreeCamButtons[i].tag, kFreeCamButtons[i].x,
                             kIconY, iconwidth(kFreeCamButtons[i].tag, kIconWidth - 4), kIconHeight, freecambutton);
  // The handlers find their table entry or control from these numbers, so they must equal the
  // place in the array.
  for (int32_t i = 0; i < RPM_BUTTONS; ++i) objects[i].identifier = i;
  // Comes after the buttons are made, as it replaces text items that must already exist.
  for (size_t i = 0; i < kTransport.size(); ++i) iconshapes(&objects[RPM_RW1 + static_cast<int32_t>(i)], kTransport[i].tag);
  for (size_t i = 0; i < kFreeCamButtons.size(); ++i)
    iconshapes(&objects[RPM_TAR + static_cast<int32_t>(i)], kFreeCamButtons[i].tag);
  // A watched highlight file cannot be saved again.
  if (KEYFilePlayback() != 0) objects[RPM_SAVE].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);

  // Rows: the text buttons on top, the icons below, the save button beside.
  link(&objects[RPM_CAMERA], &objects[RPM_TARGET], GUI_EV_RIGHT);
  link(&objects[RPM_TARGET], &objects[RPM_EXIT], GUI_EV_RIGHT);
  // Relies on the ids running without a gap from RPM_RW1 through the free camera buttons to
  // RPM_ORB.
  for (int32_t i = RPM_RW1; i < RPM_ORB; ++i) link(&objects[i], &objects[i + 1], GUI_EV_RIGHT);
  link(&objects[RPM_ORB], &objects[RPM_SAVE], GUI_EV_RIGHT);
  link(&objects[RPM_CAMERA], &objects[RPM_RW1], GUI_EV_DOWN);
  // Of the icons, only RW1 and TAR are given a way up to the text buttons here.
  objects[RPM_TARGET].neighbours[GUI_EV_DOWN] = &objects[RPM_TAR];
  objects[RPM_TAR].neighbours[GUI_EV_UP] = &objects[RPM_TARGET];
  link(&objects[RPM_EXIT], &objects[RPM_SAVE], GUI_EV_DOWN);

  GUIObject* strip = GUIAllocObjects("replay ovlay", 1);
  if (strip == nullptr) return 1;
  menu.strip = strip;
  // The strip's background shape gives its height.
  uint8_t* background = shape("RPLA");
  const int32_t h = background != nullptr ? std::clamp<int32_t>(shapeheight(background), 1, 480) : kStripHeight;
  // Placed from the bottom up: a height of 64 puts the top at 416.
  r |= UGPCreatePanel(strip, 0, 480 - h, 640, h, 1);
  if (background != nullptr) r |= UGPShape(&strip->items[0], 0, background, 0, 0);
  else r |= UGPPanelBg(&strip->items[0], 0, 640, h, 0, 0);
  // From here the buttons hang on the strip, and freestrip hands back the strip alone.
  strip->children = objects;
  strip->childcount = RPM_BUTTONS;
  for (int32_t i = 0; i < RPM_BUTTONS; ++i) objects[i].parent = strip;
  return r;
}

void freestrip() {
  // Three stages of building need three ways down: the strip is the home menu, the strip exists
  // but is not the home menu, or only the buttons exist. The null test is needed because with no
  // home menu and no menu of ours the two pointers would compare equal, and the strip would be
  // taken for an open menu.
  if (menu.strip != nullptr && UGIGetHomeMenu() != nullptr && menu.menu == UGIGetHomeMenu()) {
    UGICloseHomeMenu();
  } else if (menu.strip != nullptr) {
    UGIFreeObjects(menu.strip, 1);
  } else if (menu.buttons != nullptr) {
    UGIFreeObjects(menu.buttons, RPM_BUTTONS);
  }
  menu.menu = nullptr;
  menu.strip = nullptr;
  menu.buttons = nullptr;
}

// The strip as the home menu (the exit button in focus) and the clock box,
// over the shapes already loaded.
void showstrip() {
  // When building fails, whatever was made stays in the menu state for freestrip. The clock box
  // does not depend on the strip.
  if (buildstrip() == 0) {
    menu.menu = UGICreateMenu(menu.strip, 1);
    if (menu.menu != nullptr) UGISetHomeMenu(menu.menu, button(RPM_EXIT));
  }
  // Forced, since the new panel has an empty text whatever time was drawn last.
  if (clockbuild() == 0) RPMDrawClock(1);
}

}  // namespace

// ---- opening and closing -----------------------------------------------------------------------

bool RPMIsOpen() { return menu.open; }

int RPMOpen(intptr_t argument) {
  // Takes itself off the process list first, so that opening happens once even when it was queued.
  UGIRemoveProcess(RPMOpen, argument);
  if (menu.open) return 0;
  // Must stay behind the test for an open menu: clearing the state of an open one would lose its
  // panels and shapes unfreed.
  menu = Menu{};
  menu.open = true;
  const int32_t state = gfvars.state;
  // Read before the volume is set to 0 below, so that RPMClose can put it back.
  menu.musicvolume = AUDStreamGetVolume();
  if ((state >= 12 && state <= 14) || state == 29) {
    AUDStreamSetVolume(0, 1);
    menu.musicfaded = true;
  }
  menu.pauseup = PAUSEIsActive();
  // With the pause menu up, none of these steps is taken; RPMClose goes by the same flag, so both
  // blocks have to change together.
  if (!menu.pauseup) {
    if (CTLIsStopped() == 0) ctlops.halt();
    CTRLSetSideActive(2, kModeMenuNav);
    CTRLClearCommands();
    UGIAddInput(UGIMenuInput);
    GFSaveState();
  }
  PAFadeTo(0xFF, 0x10000, 1);
  ICEMFree();
  ARENANetsShow();
  RPEnterPlayback();
  loadshapes();
  showstrip();
  UGIAddProcess(RPMClockProcess, 0);
  // Comes after showstrip, since the label goes on a button, and before the refresh, which passes
  // the target to the camera.
  settarget(0);
  menu.mode = std::clamp(playsettings.camera, 2, 9);
  // Setting 5 becomes 4 and the refresh makes it 5 again; setting 2 becomes 1, which nextmode
  // treats as out of range and turns into 2.
  menu.mode = menu.mode == 9 ? 8 : menu.mode - 1;  // RPMRefreshView(-1) steps it back on
  RPMRefreshView(-1);
  if (menu.menu != nullptr) UGIRedrawHomeMenu();
  UGIAddProcess(RPMFreeCamProcess, 0);
  return 0;
}

int RPMClose(intptr_t argument) {
  UGIRemoveProcess(RPMClose, argument);
  // Closing may be queued more than once; later calls end here.
  if (!menu.open) return 0;
  if (menu.clock != nullptr) UGIFreeObjects(menu.clock, 1);
  menu.clock = nullptr;
  // An unfinished name is dropped, but the key handlers that RPMOpenNameEntry turned off must come
  // back on.
  if (menu.entry) {
    CTRLEnableKeyHandlers();
    menu.entry = false;
  }
  // The panels go before the shapes they are drawn from.
  freestrip();
  freeshapes();
  UGIRemoveProcessFn(RPMClockProcess);
  UGIRemoveProcessFn(RPMFreeCamProcess);
  UGIRemoveProcessFn(RPMNameEntry);
  // If playback is already over, neither call is made and the clock is not reset.
  if (RPInPlayback()) {
    RPLeavePlayback();
    GLResetClock();
  }
  // Puts back the view saved when the free camera began, so it must run before the game camera is
  // selected, or it would undo that choice.
  RPMFreeCamStop();
  zerocam();
  // Uses the player's setting, not the mode last chosen in the menu, which is not kept.
  selectmode(std::clamp(playsettings.camera, 2, 9), 0);
  if (!menu.pauseup) {
    // After a file the state saved at opening is not restored; the end state is set in its place.
    if (KEYFilePlayback() != 0) matchstate.endstate = 2;
    else GFRestoreState();
    UGIRemoveInput(UGIMenuInput);
    CTRLClearCommands();
    CTRLSetSideActive(2, kModePlay);
    ctlops.start();
  }
  if (menu.musicfaded) AUDStreamSetVolume(menu.musicvolume, 1);
  menu.open = false;
  return 0;
}

void RPMRefreshView(int32_t mode) {
  if (!menu.open) return;
  // Only -1 (the next mode) and the game cameras 2-9 are menu modes; any
  // other value (the developer keys pass 10 and 11) changes nothing.
  if (mode == -1) menu.mode = nextmode(menu.mode);
  else if (mode >= 2 && mode <= 9) menu.mode = mode;
  else return;
  // Stopping brings back the camera saved at engaging, so it has to come before the new mode is
  // selected.
  RPMFreeCamStop();
  selectmode(menu.mode, menu.target);
  buildcameralabel();
  redraw(button(RPM_CAMERA));
}

void RPCameraKey(int32_t) {
  // Holds for the open menu as well: the key does nothing while this bit is set.
  if (fightrunning()) return;
  if (menu.open) {
    RPMRefreshView(-1);
    return;
  }
  // With the menu closed the setting itself changes, so the choice lasts.
  playsettings.camera = nextmode(playsettings.camera);
  selectmode(playsettings.camera, 0);
}

// Shows the strip alone: menu.open stays false and no process, playback or camera change is
// started. The menu takes over the shapes block, and RPMHideStrip frees it.
void RPMShowStrip(uint8_t* shapes, int32_t mode) {
  menu = Menu{};
  menu.shapes = shapes;
  if (menu.shapes != nullptr) PARemapBankOwnPal(scene.renderrange >= 0 ? scene.renderrange : 0, menu.shapes, 0);
  showstrip();
  settarget(0);
  menu.mode = std::clamp(mode, 2, 9);
  buildcameralabel();
  if (menu.menu != nullptr) UGIRedrawHomeMenu();
}

// Frees the panels first and the shapes after them; only then may the state be cleared, as it
// holds the pointers to both.
void RPMHideStrip() {
  if (menu.clock != nullptr) UGIFreeObjects(menu.clock, 1);
  menu.clock = nullptr;
  freestrip();
  freeshapes();
  menu = Menu{};
}

void RPMResetState() {
  menu = Menu{};
  CAMIndicatorHide();
}

// ---- camera mode and target --------------------------------------------------------------------

int32_t RPMCameraMode() { return menu.mode; }
const char* RPMCameraLabel() { return menu.cameralabel.c_str(); }
int32_t RPMTarget() { return menu.target; }
const char* RPMTargetLabel() { return menu.targetlabel.c_str(); }

bool RPMPlayerOnIce(int32_t object) {
  if (object < 0 || object > 11) return false;
  const GameObject& o = gameobjects[object];
  // The mask keeps the index within 0 to 7.
  const int32_t objective = o.objcodes[o.objindex & 7];
  // The penalty-box and bench objectives (19 to 23).
  if (objective >= 19 && objective <= 23) return false;
  if ((o.flags1 & 0x04) != 0) return false;
  // The limit itself still counts as on the ice.
  return std::abs(o.x) <= static_cast<float>(kOffIceX);
}

void RPMNextTarget() {
  // At most one full round of the 16 entries. The place in the table moves on past skipped players
  // too, so the next press continues behind the target found.
  for (size_t tries = 0; tries < kTargets.size(); ++tries) {
    menu.targetindex = (menu.targetindex + 1) % static_cast<int32_t>(kTargets.size());
    const int32_t t = kTargets[static_cast<size_t>(menu.targetindex)];
    if (t >= CAMT_MODEL0 && t < CAMT_LAST && !RPMPlayerOnIce(t - CAMT_MODEL0)) continue;
    CAMSetSingleTarget(0, t);
    settarget(t);
    return;
  }
}

GUIObject* RPMButton(int32_t id) { return button(id); }

// ---- free camera -------------------------------------------------------------------------------

const RPMFreeCam& RPMFreeCamState() { return menu.cam; }

void RPMFreeCamEngage(int32_t control) {
  if (control < RPM_AIM || control > RPM_ORBIT) return;
  RPMFreeCam& c = menu.cam;
  // Set here as well, so that the button looks pressed even when this is not called from its
  // handler.
  if (GUIObject* b = button(RPM_TAR + control)) b->state = GUI_STATE_PRESSED;
  if (!c.running) {
    // Taken once, before mode 17 is selected. A second engaging while the free camera runs must
    // not save again, or RPMFreeCamStop would return to the free camera itself.
    CAMBackup(0);
    CAMSelect(0, 17);
    CAMSetSingleTarget(0, menu.target);
    CAMSetParam(PARM_TARGET_ID, menu.target);
    CAMTransition(2, 0);
    c.running = true;
  }
  if (control == RPM_AIM) {
    if (c.held == 0) CAMIndicatorShow();
  } else {
    // Stays at 4 while zoom or orbit is held; RPMFreeCamRelease sets it back to 0.
    CAMSetParam(PARM_UPDATE_MODE, 4);
  }
  c.engaged = control;
}

void RPMFreeCamRelease(int32_t control) {
  if (control < RPM_AIM || control > RPM_ORBIT) return;
  if (GUIObject* b = button(RPM_TAR + control)) b->state = GUI_STATE_NORMAL;
  // Movement stops at once, without the run-down that letting go of a direction gives. The camera
  // stays where it was steered.
  zerocam();
  if (control == RPM_AIM) {
    // The indicator stays when the aim was left on the user point.
    if (CAMUserTargetId() != CAMT_USER) CAMIndicatorHide();
  } else {
    CAMSetParam(PARM_UPDATE_MODE, 0);
  }
}

// Codes come in three groups of four, each in the order up, right, down, left: 0 to 3 pressed, 4
// to 7 held, 8 to 11 let go. Code 5 is right held and sets bit 1 of c.held; code 9 clears it.
int32_t RPMFreeCamDirection(int32_t code) {
  RPMFreeCam& c = menu.cam;
  if (c.engaged < 0) return 0;  // codes 0-3 move the focus; the others do nothing
  if (code >= 0 && code <= 3) {
    // A press first brakes movement the other way; the held code that follows opens the bounds in
    // the new direction.
    setdirection(code, true);
    return 1;
  }
  if (code >= 4 && code <= 7) {
    setdirection(code - 4, false);
    c.held = static_cast<uint8_t>(c.held | (1u << (code - 4)));
    return 1;
  }
  if (code >= 8 && code <= 11) {
    const int32_t n = code - 8;
    // A release without its held code is ignored. Turning the acceleration round then would act on
    // a movement that this direction did not start.
    if ((c.held & (1u << n)) != 0) {
      releasedirection(n);
      c.held = static_cast<uint8_t>(c.held & ~(1u << n));
    }
    return 1;
  }
  return 0;
}

void RPMFreeCamStep() {
  RPMFreeCam& c = menu.cam;
  // The clamp is what ends braking and run-down: letting go of up at aim velocity 8 gives 4, then
  // 0, and it stays 0 although the acceleration is still -4.
  for (int i = 0; i < 2; ++i)
    c.velocity[i] = std::clamp(c.velocity[i] + c.acceleration[i], c.lower[i], c.upper[i]);
  if (!c.running) return;
  const int32_t a = c.velocity[0], b = c.velocity[1];
  switch (c.engaged) {
    case RPM_AIM:
      if (a != 0 || b != 0) {
        CAMInteractive(6, a, b);
        const int32_t now = CAMUserTargetId();
        // Aiming can bring another target under the camera, and the label follows it. The user
        // point and negative ids leave the label alone. menu.targetindex is not moved, so the
        // target button goes on from its own last place.
        if (now != menu.target && now != CAMT_USER && now >= 0) {
          settarget(now);
          redraw(button(RPM_TARGET));
        }
      }
      break;
    case RPM_ZOOM:
      // Only up and down zoom; sideways velocity has no use here.
      if (b != 0) CAMInteractive(7, b, 0);
      break;
    case RPM_ORBIT:
      if (a != 0 || b != 0) CAMInteractive(1, a, b);
      break;
    default: break;
  }
}

void RPMFreeCamStop() {
  RPMFreeCam& c = menu.cam;
  // Without a running free camera there is no saved view to restore.
  if (!c.running) return;
  CAMIndicatorHide();
  CAMRestoreBlend(0);
  CAMRestoreCut(0);
  zerocam();
  c.running = false;
}

int RPMFreeCamProcess(intptr_t) {
  // Every 4 timer ticks (the first call starts the count).
  const int32_t now = timerticks.load();
  // After a step at tick 100, tick 103 waits and tick 104 steps. A timer that went back, say to
  // 50, also steps, where the bare test for less than 4 would wait until it caught up.
  if (menu.camstarted && now - menu.camtick < 4 && now - menu.camtick >= 0) return 1;
  menu.camstarted = true;
  menu.camtick = now;
  RPMFreeCamStep();
  AUDSFXReap();
  return 1;
}

// ---- clock box -----------------------------------------------------------------------------------

int32_t RPMDrawClock(int32_t force) {
  // A negative time shows as 0:00; 125 seconds show as 2:05.
  const int32_t left = std::max<int32_t>(matchstate.secondsleft, 0);
  const int32_t m = left / 60, s = left % 60;
  if (!force && m == menu.clockminutes && s == menu.clockseconds) return 0;
  menu.clockminutes = m;
  menu.clockseconds = s;
  char text[24];
  std::snprintf(text, sizeof text, "%d:%02d", m, s);
  menu.clocktext = text;
  if (menu.clock != nullptr) {
    // Set again after each change, since assigning to the string may move its characters.
    menu.clock->items[2].text = menu.clocktext.c_str();
    UGIDrawTree(menu.clock);
  }
  return 1;
}

const char* RPMClockText() { return menu.clocktext.c_str(); }

int RPMClockProcess(intptr_t) {
  RPMDrawClock(0);
  return 1;
}

// ---- highlight name entry ------------------------------------------------------------------------

int32_t RPMNameKey(std::string* name, int32_t key, int32_t maximum) {
  // All three codes take off the last character, as there is no cursor to move within the name. An
  // empty name is left unchanged and answers 0.
  if (key == 8 || key == 0x4B00 || key == 0x5300) {
    if (name->empty()) return 0;
    name->pop_back();
    return 1;
  }
  if (key < 32 || key > 255 || key == '%' || key == '\\') return 0;
  // A full name refuses the key and answers 0, so the caller does not redraw: with a maximum of 14
  // the fifteenth character is lost.
  if (static_cast<int32_t>(name->size()) >= maximum) return 0;
  name->push_back(static_cast<char>(key));
  return 1;
}

void RPMOpenNameEntry() {
  if (!menu.open || menu.entry || KEYFilePlayback() != 0) return;
  menu.entry = true;
  menu.name.clear();
  menu.message.clear();
  menu.messageid = 0;
  // Clears the press that opened the entry, so that it does not become part of the name.
  drain();
  // Typed letters would otherwise set off the keys' normal actions.
  CTRLDisableKeyHandlers();
  UGIAddProcess(RPMNameEntry, 0);
  shownameentry();
}

bool RPMNameEntryOpen() { return menu.entry; }
const std::string& RPMEnteredName() { return menu.name; }
const char* RPMMessage() { return menu.message.c_str(); }
int32_t RPMMessageId() { return menu.messageid; }

int32_t RPMSaveHighlightAs(const char* name) {
  // A negative number means that nothing was saved; other answers go back to the caller unchanged.
  const int32_t n = RPSaveHighlight(name);
  if (n < 0) {
    // All hundred numbers are taken or the write failed: say so.
    menu.messageid = kTextNotSaved;
    menu.message = str(kTextNotSaved);
    // Shown on the target button because closenameentry is about to write over the camera button.
    // The text stays there until a target is set again.
    UGPTextButtonSetText(button(RPM_TARGET), menu.message.c_str());
    redraw(button(RPM_TARGET));
  }
  return n;
}

int RPMNameEntry(intptr_t) {
  if (!menu.entry) return 0;
  // Takes every waiting key in one call, so fast typing does not lag behind the process.
  for (int32_t key = CTRLGetKey(); key != 0; key = CTRLGetKey()) {
    if (key == 13) {
      // Enter on an empty name closes without saving.
      if (!menu.name.empty()) RPMSaveHighlightAs(menu.name.c_str());
      // Also throws away keys still waiting behind Enter, hence the return straight after.
      closenameentry();
      return 0;
    }
    if (key == 27) {
      closenameentry();
      return 0;
    }
    // Control codes such as backspace pass by the filter and reach RPMNameKey as they are; a
    // filter answer of 0 drops the key.
    const int32_t c = key >= 32 && key <= 255 ? TextEntryFilterName(key) : key;
    if (c != 0 && RPMNameKey(&menu.name, c, kNameMax)) shownameentry();
  }
  return 1;
}
