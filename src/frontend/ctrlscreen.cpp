// The controller select screen, local variant: two columns of six slots
// (road on the left, home on the right), each a label button (the user)
// and a device button (the device's picture), the manual-goalie spinners,
// and the back, help and start corner buttons. The slot rules are
// ctrlselect.cpp's.
#include <cstdio>

#include "frontend/ctrldialogs.h"
#include "frontend/ctrlselect.h"
#include "frontend/frontend.h"
#include "frontend/screens.h"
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
#include "gui/pointer.h"
#include "gui/statictext.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

enum : int32_t {
  OBJ_TITLE = 0,
  OBJ_LABEL = 1,    // + slot
  OBJ_DEVICE = 13,  // + slot
  OBJ_HOME_GOALIE = 25,
  OBJ_ROAD_GOALIE = 26,
  OBJ_CAPTION = 27,
  OBJ_BACK = 28,
  OBJ_HELP = 29,
  OBJ_START = 30,
  kObjects = 31,
};

constexpr int32_t kLabelWidth = 180;
constexpr int32_t kLabelHeight = 32;
constexpr int32_t kShapeKeyboard = 115;
constexpr int32_t kShapeMouse = 116;
constexpr int32_t kShapeJoystick = 117;
constexpr int32_t kShapeRemote = 118;
constexpr int32_t kShapeEmpty = 119;
constexpr uint32_t kLabelBox = 0x800000AA;

CSState state;
GUIObject* objects = nullptr;
int32_t returnindex = 0;
bool screenopen = false;
bool returning = false;  // the next CSOpen comes back from a configuration screen
const char* goaliechoices[2] = {"", ""};

db::ConstructedGame& game() { return FEGameBlock().game; }

int32_t slotx(int32_t slot) { return CSSide(slot) == 0 ? LAYItemX(31 + CSSideIndex(slot)) : LAYItemX(21 + CSSideIndex(slot)); }
int32_t sloty(int32_t slot) { return CSSide(slot) == 0 ? LAYItemY(31 + CSSideIndex(slot)) : LAYItemY(21 + CSSideIndex(slot)); }

int32_t deviceshape(int32_t slot) {
  if (CSSlotEmpty(state, slot)) return kShapeEmpty;
  if (CSSlotRemote(state, slot)) return kShapeRemote;
  const uint8_t device = game().devices[CSSide(slot)][CSSideIndex(slot)];
  if (device == CS_DEV_KEYBOARD) return kShapeKeyboard;
  if (device == CS_DEV_MOUSE) return kShapeMouse;
  return kShapeJoystick;
}

void redraw(const GUIObject& o) {
  GUIPostEvent(GUI_EVK_REDRAW, o.bounds.x0, o.bounds.y0, o.bounds.x1 - o.bounds.x0 + 1, o.bounds.y1 - o.bounds.y0 + 1);
}

// The slot's device picture and label after a change.
void refreshslot(int32_t slot) {
  if (objects == nullptr) return;
  GUIObject& device = objects[OBJ_DEVICE + slot];
  uint8_t* shape = FEBtnShape(deviceshape(slot));
  for (int32_t i = 0; i < device.itemcount; ++i) {
    if (device.items[i].type == GP_SHAPE && shape != nullptr) device.items[i].shape = shape;
  }
  ButtonSetText(&objects[OBJ_LABEL + slot], state.labels[slot]);
  redraw(device);
  redraw(objects[OBJ_LABEL + slot]);
}

void refreshgoalies() {
  if (objects == nullptr) return;
  const uint32_t bits[2] = {CS_RULE_HOME_GOALIE, CS_RULE_ROAD_GOALIE};
  for (int32_t side = 0; side < 2; ++side) {
    GUIObject& spinner = objects[side == 0 ? OBJ_HOME_GOALIE : OBJ_ROAD_GOALIE];
    SpinnerSetIndex(&spinner, (game().rules & bits[side]) != 0 ? 1 : 0);
    if (state.goalieSelectable[side]) {
      spinner.flags |= GUI_SELECTABLE;
    } else {
      spinner.flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
    }
    redraw(spinner);
  }
}

void showmessage(int32_t text) {
  if (text != 0) MenuDialog(STRGet(0, text), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
}

int32_t devicepressed(GUIObject* object, int32_t code) {
  if (code != GUI_EV_PRESS && code != GUI_EV_BUTTON2) return 0;
  const int32_t slot = object->identifier;
  const int32_t message = CSDeviceEvent(state, game(), slot, code);
  CSBuildLabels(state);
  for (int32_t k = 0; k < kCSSlots; ++k) refreshslot(k);
  refreshgoalies();
  showmessage(message);
  return 0;
}

int32_t labelpressed(GUIObject* object, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  const int32_t slot = object->identifier;
  if (CSSlotEmpty(state, slot)) {
    showmessage(CS_TEXT_EMPTY_NO_DIALOG);
  } else if (CSSlotRemote(state, slot)) {
    showmessage(CS_TEXT_OTHER_MACHINE);
  } else {
    CSSetCurrentSlot(slot);
    AddProcessCallback(CSUserDialog, 0);
  }
  return 0;
}

int32_t goaliechosen(GUIObject* object, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  CSGoalieChosen(state, game(), object == &objects[OBJ_HOME_GOALIE] ? 0 : 1, SpinnerCurrent(object));
  return 0;
}

FETask returntask() {
  switch (returnindex) {
    case 1:
      return GSOpenShootout;
    case 2:
      game().source = 3;
      return LPOpenNextGame;
    default:
      return FEReturnScreen != nullptr ? FEReturnScreen : GSOpenExhibition;
  }
}

int32_t backchosen(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  AddProcessCallback(CSClose, 0);
  CSStoreChoices();
  AddProcessCallback(returntask(), 0);
  return 0;
}

int32_t startchosen(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  CSStoreChoices();
  AddProcessCallback(CSClose, 1);
  return 0;
}

void fillslots() {
  state = CSState{};
  state.mode = FEMode();
  for (int32_t& position : state.listIndex) position = CS_EMPTY;
  // A missing user log is created with its default profile, so that a
  // first visit has a user to put into a slot.
  UserLogHeader log{};
  ULOpen(&log);
  CSReadUserList(state, game());
  const db::LeagueHeader* header = g_dbCaches.header;
  const bool league = state.mode > FEMODE_SHOOTOUT;
  const bool allstar = league && header != nullptr && header->currentGame.home == db::kAllStarHomeSlot;
  if (league && header != nullptr && !allstar) {
    CSFillFromLeague(state, game(), *header);
  } else {
    CSFillFromSettings(state, game(), ExhibSettings, allstar);
  }
  JoystickInfo joysticks[kSYSJoysticks] = {};
  SYSListJoysticks(joysticks);
  CSSetJoysticks(state, joysticks);
  CSAssignJoysticks(state, game());
  CSBuildLabels(state);
  CSAdjustGoalies(state, game());
}

bool buildslot(int32_t slot) {
  const bool home = CSSide(slot) == 0;
  const int32_t x = slotx(slot);
  const int32_t y = sloty(slot);
  GUIObject& label = objects[OBJ_LABEL + slot];
  int32_t failed = FrameTextButtonCreate(&label, state.labels[slot], FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED,
                                         FEBTN_TEXT_PRESSED, kLabelBox, x + (home ? 0 : 109), y, kLabelWidth,
                                         kLabelHeight, labelpressed);
  label.identifier = slot;
  uint8_t* shape = FEBtnShape(deviceshape(slot));
  GUIObject& device = objects[OBJ_DEVICE + slot];
  failed |= ShapeButtonCreate(&device, shape, shape, shape, x + (home ? 182 : 57), y + 2, 0, devicepressed);
  device.identifier = slot;
  return failed == 0;
}

bool build(FEScreenBuild* out) {
  objects = GUIAllocObjects("CS screen1", kObjects);
  if (objects == nullptr) return false;
  fillslots();
  bool ok = TitleCreate(&objects[OBJ_TITLE], STRGet(0, 155 + state.mode), STRGet(0, 14), 16, 12) == 0;
  for (int32_t slot = 0; slot < kCSSlots && ok; ++slot) ok = buildslot(slot);
  goaliechoices[0] = STRGet(0, 145);
  goaliechoices[1] = STRGet(0, 146);
  ok = ok && SpinnerCreate(&objects[OBJ_HOME_GOALIE], goaliechoices, 2, 462, LAYItemY(12), 0, goaliechosen) == 0;
  ok = ok && SpinnerCreate(&objects[OBJ_ROAD_GOALIE], goaliechoices, 2, 57, LAYItemY(13), 0, goaliechosen) == 0;
  ok = ok && TextCreate(&objects[OBJ_CAPTION], STRGet(0, 119), 220, LAYItemY(15), 200, 20) == 0;
  if (ok && objects[OBJ_CAPTION].items != nullptr) objects[OBJ_CAPTION].items[0].justify = GP_JUST_CENTRE;
  ok = ok && IconButtonOT(&objects[OBJ_BACK], backchosen) == 0;
  ok = ok && HelpButtonCreateId(&objects[OBJ_HELP], nullptr, 91) == 0;
  ok = ok && IconButtonFC(&objects[OBJ_START], startchosen) == 0;
  if (!ok) {
    GUIFreeObjects(objects, kObjects);
    objects = nullptr;
    return false;
  }
  out->objects = objects;
  out->count = kObjects;
  out->focus = &objects[OBJ_HELP];
  out->paint = CSPaint;
  return true;
}

}  // namespace

CSState& CSScreenState() { return state; }
void CSSetReturning() { returning = true; }

void CSRefreshScreen() {
  CSBuildLabels(state);
  for (int32_t k = 0; k < kCSSlots; ++k) refreshslot(k);
  refreshgoalies();
}
int32_t CSIsOpen() { return screenopen ? 1 : 0; }

int32_t CSOpen(int32_t r) {
  if (returning) {
    // Back from a configuration screen: its layer goes, the screen below
    // it was never taken down.
    RemoveProcessCallback(CSOpen, r);
    returning = false;
    GUIPopLayer();
    PTRPopLimits();
    GUISetPostRedrawHook(CSPaint);
    // The user dialog the configuration was opened from confines the
    // pointer again.
    if (CSUserDialogOpen()) PTRPushLimits(180, 94, 280, 292);
    if (GUIObject* focus = GUIGetFocus(); focus != nullptr && focus->state == GUI_STATE_PRESSED)
      focus->state = GUI_STATE_FOCUSED;
    GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
    return 0;
  }
  returnindex = r;
  if (FEScreenEnter(CSOpen, r, "contcfig.lay", build, CSClose, nullptr) != 0) return 0;
  refreshgoalies();
  screenopen = true;
  return 0;
}

int32_t CSClose(int32_t kind) {
  screenopen = false;
  FEScreenLeave(CSClose, kind, nullptr);
  objects = nullptr;
  ScreenCleanup();
  FEWriteExhibSettings();
  if (kind == 1) {
    if (FEMode() > FEMODE_SHOOTOUT && g_dbCaches.header != nullptr) DB_saveLeague();
    AddProcessCallback(FEStartGame, 0);
  }
  return 0;
}

void CSStoreChoices() {
  const int32_t changed = CSStoreChoicesTo(state, game(), &ExhibSettings, g_dbCaches.header);
  if (changed == 1) FEWriteExhibSettings();
  if (changed == 2) DB_writeChunk(db::kChunkLeagueHeader, g_dbCaches.header, sizeof(db::LeagueHeader), 1);
}

void CSPaint() {}

void CSResolveLeagueDevices() {
  if (FEMode() <= FEMODE_SHOOTOUT || g_dbCaches.header == nullptr) return;
  JoystickInfo joysticks[kSYSJoysticks] = {};
  SYSListJoysticks(joysticks);
  bool present[kSYSJoysticks];
  for (int32_t j = 0; j < kSYSJoysticks; ++j) present[j] = joysticks[j].index >= 0;
  CSResolveDevicesIn(*g_dbCaches.header, present);
}
