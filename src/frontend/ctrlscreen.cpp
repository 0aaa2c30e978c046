// The controller select screen: two columns of six slots (road on the
// left, home on the right), each a label button (the user) and a device
// button (the device's picture), the manual-goalie spinners, and the back,
// help and start corner buttons. The slot rules are ctrlselect.cpp's.
//
// Network variant (a game of the multiplayer lobby, the game block's
// network role set): the slots come from the lobby's game description,
// another machine's slots show its name, a chat box, the slot lights, and
// in league modes the ready button of the joint simulation. Every change of
// this machine's slots is sent to the game server as a choices packet; the
// start button sends the ready packet for each side this machine plays,
// and the lobby closes the screen when the server starts the match.
#include <cstdio>
#include <cstring>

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
#include "gui/chatbox.h"
#include "gui/statictext.h"
#include "league/nextgame.h"
#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/shapes.h"
#include "net/channel.h"
#include "net/comm.h"
#include "net/connectscreen.h"
#include "net/lobby.h"
#include "net/netserver.h"
#include "net/pool.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"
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
  OBJ_CHAT = 31,
  OBJ_READY = 32,
  OBJ_LIGHTS = 33,
  kObjects = 34,
};

constexpr int32_t kLabelWidth = 180;
constexpr int32_t kLabelHeight = 32;
constexpr int32_t kShapeKeyboard = 115;
constexpr int32_t kShapeMouse = 116;
constexpr int32_t kShapeJoystick = 117;
constexpr int32_t kShapeRemote = 118;
constexpr int32_t kShapeEmpty = 119;
constexpr uint32_t kLabelBox = 0x800000AA;

// Network variant: the light object, the ready button and its waits.
constexpr int32_t kLightX = 280;
constexpr int32_t kLightY = 86;
constexpr int32_t kLightSize = 24;
constexpr int32_t kLightStep = 34;
constexpr int32_t kLightHomeX = 50;
constexpr int32_t kLightBottom = 296;
constexpr int32_t kBlinkOn = 27;   // ticks of phase 1
constexpr int32_t kBlinkOff = 91;  // ticks of phase 0
constexpr int32_t kReadyX = 280;
constexpr int32_t kReadyY = 442;
constexpr int32_t kReadyWaitIPX = 120;
constexpr int32_t kReadyWaitSerial = 600;
constexpr int32_t kReadyWaitOther = 960;
constexpr int32_t kSimulateWait = 600;
constexpr int32_t kStepDoneWait = 200;
// Without the light bank the lights are boxes in the colours of the
// pictures "LT01".."LT04": off, dim, lit, bright.
constexpr uint32_t kLightColours[5] = {0x00000000, 0xFF303030, 0xFF206020, 0xFF30C030, 0xFFF0F060};

CSState state;
GUIObject* objects = nullptr;
int32_t returnindex = 0;
bool screenopen = false;
bool returning = false;  // the next CSOpen comes back from a configuration screen
const char* goaliechoices[2] = {"", ""};

// The network flags and the light state.
struct NetScreen {
  bool stepdone = false;   // the network step is over: the screen leaves
  bool proposal = false;   // a simulate proposal of this machine is pending
  int32_t readyvalue = 0;  // sent with the ready packet
  int32_t readypending = 0;  // ready packets still to send (one per side)
  int32_t blinkphase = 0;
  int32_t nextblink = 0;
  int32_t readydue = 0;    // the ready button's waiting task
  int32_t simulatedue = 0; // the simulate wait (0: none)
  bool simulatebox = false;
  bool promptopen = false;
};
NetScreen net;

// The light bank (row 149), loaded in the background while the network
// screen is open; the lights are drawn once it has arrived, as boxes when it
// cannot be had.
struct LightBank {
  CSLightSource source = CSLightSource::Loading;
  int32_t request = -1;      // the asynchronous load, -1 when none runs
  uint8_t* bank = nullptr;   // owned
  uint8_t* shapes[4] = {};   // "LT01".."LT04" in the bank
  int32_t shown[kCSSlots] = {};  // the picture each slot shows (0 none)
};
LightBank lights;
// Where a network game's screen goes when it leaves.
FETask connectexit = nullptr;
FETask nextgameexit = nullptr;

db::ConstructedGame& game() { return FEGameBlock().game; }

const char* text(int32_t id) {
  const char* s = STRGet(0, id);
  return s != nullptr ? s : "";
}

bool isnetwork() { return game().netRole != 0; }
bool leaguemode(int32_t mode) { return mode >= FEMODE_SEASON && mode <= 7; }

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

void setselectable(GUIObject& o, bool on) {
  if (on) {
    o.flags |= GUI_SELECTABLE;
  } else {
    o.flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
  }
}

void refreshgoalies() {
  if (objects == nullptr) return;
  const uint32_t bits[2] = {CS_RULE_HOME_GOALIE, CS_RULE_ROAD_GOALIE};
  for (int32_t side = 0; side < 2; ++side) {
    GUIObject& spinner = objects[side == 0 ? OBJ_HOME_GOALIE : OBJ_ROAD_GOALIE];
    SpinnerSetIndex(&spinner, (game().rules & bits[side]) != 0 ? 1 : 0);
    setselectable(spinner, state.goalieSelectable[side]);
    redraw(spinner);
  }
}

void showmessage(int32_t id) {
  if (id != 0) MenuDialog(STRGet(0, id), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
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

// Leaving a network game's screen: the network roles go, then the
// connection screen of a head-to-head game or the league's next-game
// screen.
void leavenetwork() {
  ExhibSettings.netRole = 0;
  game().netRole = 0;
  if (!leaguemode(FEMode())) {
    AddProcessCallback(connectexit != nullptr ? connectexit : ConnectEnter, CONNECT_HEADTOHEAD);
  } else {
    game().source = 3;
    AddProcessCallback(nextgameexit != nullptr ? nextgameexit : LPOpenNextGame, 0);
  }
}

int32_t backchosen(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  NGSSetLeaveCallback(nullptr);
  AddProcessCallback(CSClose, 0);
  CSStoreChoices();
  if (state.network) {
    leavenetwork();
  } else {
    AddProcessCallback(returntask(), 0);
  }
  return 0;
}

int32_t startchosen(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  if (state.network) {
    // Ready for each side this machine plays; the server starts the match
    // once every machine holding a slot is ready.
    net.proposal = false;
    net.readypending = 0;
    for (int32_t side = 0; side < 2; ++side) {
      if (CSPlaysSide(state, game(), side)) {
        net.readyvalue = 1;
        ++net.readypending;
      }
    }
    CSNetSendTask(0);
    return 0;
  }
  CSStoreChoices();
  AddProcessCallback(CSClose, 1);
  return 0;
}

// The ready button of a network league game: proposes the joint
// simulation of the next game once the lobby counts a start delay.
int32_t readypressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  if (net.proposal || FEMultiReadyCount() == 0) return 0;
  if (ZEBCommSendUrgent(CS_PKT_PROPOSE, 0, nullptr, 0) == COMM_OK) net.proposal = true;
  return 0;
}

void sendchoices(const db::ConstructedGame& g) {
  const CSChoicesPacket p = CSBuildChoices(g);
  // A busy channel takes it on a later frame.
  if (ZEBCommSendUrgent(CS_PKT_CHOICES, 0, &p, sizeof p) != COMM_OK) state.sendPending = true;
}

void fillslots(bool network) {
  state = CSState{};
  state.mode = FEMode();
  state.network = network;
  if (network) state.send = sendchoices;
  for (int32_t& position : state.listIndex) position = CS_EMPTY;
  // A missing user log is created with its default profile, so that a
  // first visit has a user to put into a slot.
  UserLogHeader log{};
  ULOpen(&log);
  CSReadUserList(state, game());
  const db::LeagueHeader* header = g_dbCaches.header;
  const bool league = state.mode > FEMODE_SHOOTOUT;
  const bool allstar = league && header != nullptr && header->currentGame.home == db::kAllStarHomeSlot;
  if (network) {
    CSFillFromNetwork(state, game());
    CSCopyMachineNames(state, netplayernames.name);
  } else if (league && header != nullptr && !allstar) {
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

// The slot lights: one item a slot (road at the object's x, home 50 to the
// right, 34 apart), showing the picture of the blink phase and the slot's
// light value; nothing is shown until the light bank has arrived.
bool buildlights() {
  GUIObject& o = objects[OBJ_LIGHTS];
  o.x = kLightX;
  o.y = kLightY;
  o.flags = GUI_VISIBLE;
  o.state = GUI_STATE_NORMAL;
  o.items = GPAllocList("CS lights", kCSSlots);
  if (o.items == nullptr) return false;
  o.itemcount = kCSSlots;
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    if (GPInit(&o.items[slot], GP_EMPTY, 0, GP_NODRAWNFLAG) != 0) return false;
  }
  return true;
}

// Makes a slot's item show picture n (1..4; 0 none).
void setlight(GUIDrawItem& item, int32_t slot, int32_t n) {
  lights.shown[slot] = lights.source == CSLightSource::Loading ? 0 : n;
  if (lights.source == CSLightSource::Bank && n > 0) {
    GPShape(&item, GP_NODRAWNFLAG, lights.shapes[n - 1], 0, 0);
  } else if (lights.source == CSLightSource::Boxes) {
    GPBox(&item, GP_NODRAWNFLAG, kLightSize, kLightSize, kLightColours[n], -1, 0);
  } else {
    GPInit(&item, GP_EMPTY, 0, GP_NODRAWNFLAG);
  }
  // An unlit slot is never drawn: the background shows through.
  if (lights.shown[slot] == 0) item.statemask = 0;
  item.x = static_cast<int16_t>(CSSide(slot) == 0 ? kLightHomeX : 0);
  item.y = static_cast<int16_t>(kLightStep * CSSideIndex(slot));
}

void refreshlights() {
  if (objects == nullptr || !state.network || objects[OBJ_LIGHTS].items == nullptr) return;
  GUIObject& o = objects[OBJ_LIGHTS];
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    const uint8_t v = game().slotState[CSSide(slot)][CSSideIndex(slot)];
    setlight(o.items[slot], slot, CSLightShape(net.blinkphase, v));
  }
  o.flags |= GUI_OVERLAP;
  redraw(o);
}

void freelightbank() {
  if (lights.request >= 0) {
    const int32_t request = lights.request;
    lights.request = -1;
    RFAsyncCancel(request);
  }
  if (lights.bank != nullptr) freeblock(lights.bank);
  lights = LightBank{};
}

// The bank's four pictures, or false when the bank is damaged or lacks one.
bool takelightbank(uint8_t* bank) {
  if (shapefilevalid(bank, blocksize(bank)) == 0) return false;
  for (int32_t k = 0; k < 4; ++k) {
    const char tag[5] = {'L', 'T', '0', static_cast<char>('1' + k), '\0'};
    lights.shapes[k] = locateshape(bank, tag);
    if (lights.shapes[k] == nullptr) return false;
  }
  lights.bank = bank;
  return true;
}

// The light bank's load has ended: the lights appear, from the bank or,
// when it failed or is damaged, as boxes. A load ending after the screen
// has gone is dropped.
void lightbankarrived(int32_t status, void* data) {
  auto* bank = static_cast<uint8_t*>(data);
  lights.request = -1;
  if (!screenopen || !state.network || objects == nullptr) {
    if (bank != nullptr) freeblock(bank);
    return;
  }
  if (status == 1 && bank != nullptr && takelightbank(bank)) {
    lights.source = CSLightSource::Bank;
  } else {
    if (bank != nullptr) freeblock(bank);
    for (uint8_t*& shape : lights.shapes) shape = nullptr;
    lights.source = CSLightSource::Boxes;
  }
  // The lights' rectangle: both columns of six, drawn over what they meet.
  const int32_t width = lights.source == CSLightSource::Bank ? shapewidth(lights.shapes[0]) : kLightSize;
  GUIObject& o = objects[OBJ_LIGHTS];
  o.bounds = GUIRect{static_cast<int16_t>(kLightX), static_cast<int16_t>(kLightY),
                     static_cast<int16_t>(kLightX + width + kLightHomeX), static_cast<int16_t>(kLightBottom)};
  o.flags |= GUI_OVERLAP;
  refreshlights();
}

void startlightbank() {
  freelightbank();
  const int32_t request = RFAsyncLoadById(kCSLightBankRow, nullptr, memdefaultflags, lightbankarrived);
  // A load may end before the call returns.
  if (lights.source != CSLightSource::Loading) return;
  if (request < 0) {
    lightbankarrived(-1, nullptr);
  } else {
    lights.request = request;
  }
}

bool buildnetwork() {
  // The chat box takes item 37's place, 20 pixels narrower (its scroll
  // bar stands beside it).
  bool ok = ChatBoxCreate(&objects[OBJ_CHAT], LAYItemX(37), LAYItemY(37), LAYItemW(37) - 20, LAYItemH(37)) == 0;
  if (ok && leaguemode(state.mode)) {
    ok = WideButtonCreate(&objects[OBJ_READY], text(59), kReadyX, kReadyY, 0, readypressed) == 0;
    if (ok) setselectable(objects[OBJ_READY], false);
  }
  return ok && buildlights();
}

bool build(FEScreenBuild* out) {
  objects = GUIAllocObjects("CS screen1", kObjects);
  if (objects == nullptr) return false;
  const bool network = isnetwork();
  fillslots(network);
  bool ok = TitleCreate(&objects[OBJ_TITLE], STRGet(0, 155 + state.mode), STRGet(0, 14), 16, 12) == 0;
  for (int32_t slot = 0; slot < kCSSlots && ok; ++slot) ok = buildslot(slot);
  goaliechoices[0] = STRGet(0, 145);
  goaliechoices[1] = STRGet(0, 146);
  ok = ok && SpinnerCreate(&objects[OBJ_HOME_GOALIE], goaliechoices, 2, 462, LAYItemY(12), 0, goaliechosen) == 0;
  ok = ok && SpinnerCreate(&objects[OBJ_ROAD_GOALIE], goaliechoices, 2, 57, LAYItemY(13), 0, goaliechosen) == 0;
  ok = ok && TextCreate(&objects[OBJ_CAPTION], STRGet(0, 119), 220, LAYItemY(15), 200, 20) == 0;
  if (ok && objects[OBJ_CAPTION].items != nullptr) objects[OBJ_CAPTION].items[0].justify = GP_JUST_CENTRE;
  if (network) {
    ok = ok && IconButtonIX(&objects[OBJ_BACK], backchosen) == 0;
    ok = ok && HelpButtonCreateId(&objects[OBJ_HELP], nullptr, 92) == 0;
  } else {
    ok = ok && IconButtonOT(&objects[OBJ_BACK], backchosen) == 0;
    ok = ok && HelpButtonCreateId(&objects[OBJ_HELP], nullptr, 91) == 0;
  }
  ok = ok && IconButtonFC(&objects[OBJ_START], startchosen) == 0;
  ok = ok && (!network || buildnetwork());
  if (!ok) {
    if (network) ChatBoxDetach();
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

// ---- network tasks ---------------------------------------------------------------------

int32_t readywaittask(int32_t arg);

// Queues the ready button's waiting task, due after the transport's wait.
void armreadywait(int32_t ticks) {
  net.readydue = getticks() + ticks;
  RemoveProcessCallback(readywaittask, 0);
  AddProcessCallback(readywaittask, 0);
}

int32_t readywait() {
  const int32_t protocol = ZEBCommProtocol();
  if (protocol == COMM_IPX) return kReadyWaitIPX;
  if (protocol == COMM_CABLE || protocol == COMM_MODEM) return kReadyWaitSerial;
  return kReadyWaitOther;
}

void playerleft() {
  if (objects != nullptr && leaguemode(state.mode)) setselectable(objects[OBJ_READY], false);
  NGSSetLeaveCallback(nullptr);
  armreadywait(kReadyWaitIPX);
  FEMultiResetReadyCount();
}

int32_t readywaittask(int32_t arg) {
  if (!screenopen || objects == nullptr) {
    RemoveProcessCallback(readywaittask, arg);
    return 0;
  }
  if (tickdiff(getticks(), net.readydue) < 0) return 0;
  if (ZEBCommProtocol() == COMM_IPX && FEMultiReadyCount() == 0) return 0;
  RemoveProcessCallback(readywaittask, arg);
  setselectable(objects[OBJ_READY], true);
  redraw(objects[OBJ_READY]);
  if (ZEBCommProtocol() == COMM_IPX) NGSSetLeaveCallback(playerleft);
  return 0;
}

// Leaves the screen once the network step is over.
bool leaveifdone() {
  if (!net.stepdone) return false;
  net.stepdone = false;
  AddProcessCallback(CSClose, 0);
  leavenetwork();
  return true;
}

// Each frame: the step-done check, then the blink of the lights.
int32_t lighttask(int32_t arg) {
  if (leaveifdone()) {
    RemoveProcessCallback(lighttask, arg);
    return 0;
  }
  const int32_t now = getticks();
  if (tickdiff(now, net.nextblink) >= 0) {
    net.blinkphase = now & 1;
    net.nextblink = now + (net.blinkphase == 1 ? kBlinkOn : kBlinkOff);
    refreshlights();
  }
  return 0;
}

void stopnettasks() {
  RemoveProcessCallback(CSNetSendTask, 0);
  RemoveProcessCallback(lighttask, 0);
  RemoveProcessCallback(readywaittask, 0);
  RemoveProcessCallback(CSStartWaitTask, 0);
}

void closesimulatebox() {
  if (!net.simulatebox) return;
  net.simulatebox = false;
  if (GUIGetMenuDepth() > 1) GUIPopDialog(0);
}

// Starts the simulate wait: 600 ticks with a progress box on the host
// (machine 13), none elsewhere.
void startsimulatewait() {
  net.simulatedue = 0;
  if (game().localMachine == static_cast<uint32_t>(NGS_HOSTPLAYER)) {
    if (MenuDialog(text(716), 0, 0, MENUDIALOG_PROGRESS, nullptr, nullptr) == 0) net.simulatebox = true;
    net.simulatedue = getticks() + kSimulateWait;
  }
  RemoveProcessCallback(CSStartWaitTask, 0);
  AddProcessCallback(CSStartWaitTask, 0);
}

void startanswer(void*, int32_t answer) {
  if (answer == 0) {
    net.proposal = false;
    ZEBCommSendUrgent(CS_PKT_REFUSE, 0, nullptr, 0);
    return;
  }
  // Agreed: the agreement goes out whatever it takes, then both simulate.
  for (int32_t tries = 0; tries < 6000; ++tries) {
    if (ZEBCommSendUrgent(CS_PKT_PROPOSE, 0, nullptr, 0) != COMM_BUSY) break;
    servicesystemtasks(0);
  }
  startsimulatewait();
}

void promptclosed(void*, int32_t) { net.proposal = false; }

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
  NGSSetLeaveCallback(nullptr);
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
  const bool network = isnetwork();
  if (network && net.stepdone) {
    // The network step ended before the screen came up: leave at once.
    RemoveProcessCallback(CSOpen, r);
    net.stepdone = false;
    AddProcessCallback(CSClose, 0);
    leavenetwork();
    return 0;
  }
  returnindex = r;
  net = NetScreen{};
  if (FEScreenEnter(CSOpen, r, network ? "ex_multi.lay" : "contcfig.lay", build, CSClose, nullptr) != 0) return 0;
  refreshgoalies();
  screenopen = true;
  if (network) {
    refreshlights();
    startlightbank();
    AddProcessCallback(CSNetSendTask, 0);
    AddProcessCallback(lighttask, 0);
    if (leaguemode(state.mode)) armreadywait(readywait());
    // The first choices reach the server at once.
    state.sendPending = true;
  }
  return 0;
}

int32_t CSClose(int32_t kind) {
  NGSSetLeaveCallback(nullptr);
  const bool network = state.network;
  if (network) {
    ChatBoxDetach();
    RemoveProcessCallback(ChatBoxTask, 0);
    stopnettasks();
    closesimulatebox();
  }
  screenopen = false;
  freelightbank();
  FEScreenLeave(CSClose, kind, nullptr);
  objects = nullptr;
  ScreenCleanup();
  if (!network) {
    FEWriteExhibSettings();
  } else if (kind == 0) {
    ZEBCommPurge();
    NGSStop();
    NQSetCloseCallback(nullptr);
  }
  net.stepdone = false;
  if (kind == 1 || kind == 2) {
    // A league game: the next entry of the next-game screen stores its
    // result, so the game and its index are fixed and marked pending.
    if (FEMode() > FEMODE_SHOOTOUT && g_dbCaches.header != nullptr) {
      LPBeginGame();
      DB_saveLeague();
    }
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

// ---- network synchronisation ------------------------------------------------------------

int32_t CSNetSendTask(int32_t) {
  if (!state.network) return 0;
  // The choices go before a ready packet, in the order they were made: a
  // refused packet stays pending and is offered again next frame.
  if (state.sendPending) {
    state.sendPending = false;
    net.readyvalue = net.readypending > 0 ? 1 : 0;
    CSSendChoices();
    if (state.sendPending) return 0;
  }
  while (net.readypending > 0) {
    if (CSSendReady() != COMM_OK) return 0;
    --net.readypending;
  }
  return 0;
}

void CSSendChoices() {
  if (!state.network) return;
  sendchoices(game());
}

int32_t CSSendReady() {
  uint8_t body[kCSReadySize];
  CSBuildReady(body);
  putmle(body, static_cast<uint32_t>(net.readyvalue), 4);
  return ZEBCommSendUrgent(CS_PKT_READY, 0, body, sizeof body);
}

void CSRefreshSlots() {
  db::ConstructedGame& g = game();
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    const int16_t user = g.users[CSSide(slot)][CSSideIndex(slot)];
    const int16_t owner = g.owner[CSSide(slot)][CSSideIndex(slot)];
    if (user <= 0) {
      state.listIndex[slot] = CS_EMPTY;
    } else if (static_cast<uint32_t>(static_cast<uint16_t>(owner)) != g.localMachine) {
      state.listIndex[slot] = ~static_cast<int32_t>(owner);
    } else if (screenopen) {
      const int32_t position = CSFindUser(state, user);
      state.listIndex[slot] = position >= 0 ? position : CSStoredUserPosition(state, user);
    } else {
      state.listIndex[slot] = 1;
    }
  }
  if (!screenopen) return;
  CSAssignJoysticks(state, g);
  CSBuildLabels(state);
  for (int32_t k = 0; k < kCSSlots; ++k) refreshslot(k);
  CSAdjustGoalies(state, g);
  refreshgoalies();
  refreshlights();
  GUIPostEvent(GUI_EVK_REDRAW, 10, 76, 620, 364);
}

void CSRedrawSlots() {
  if (!screenopen) return;
  CSCopyMachineNames(state, netplayernames.name);
  CSBuildLabels(state);
  for (int32_t k = 0; k < kCSSlots; ++k) refreshslot(k);
  GUIPostEvent(GUI_EVK_REDRAW, 10, 76, 620, 364);
}

void CSQueueNetTask() {
  RemoveProcessCallback(CSStartProposeTask, 0);
  AddProcessCallback(CSStartProposeTask, 0);
}

int32_t CSStartProposeTask(int32_t arg) {
  RemoveProcessCallback(CSStartProposeTask, arg);
  if (net.proposal) {
    startsimulatewait();
  } else {
    MenuDialog(text(970), 0, 0, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, startanswer);
  }
  return 0;
}

int32_t CSStartWaitTask(int32_t arg) {
  const int32_t now = getticks();
  if (net.simulatedue != 0 && tickdiff(now, net.simulatedue) <= 0) {
    int32_t left = tickdiff(net.simulatedue, now);
    if (left < 10) left = 10;
    if (net.simulatebox) MenuDialogSetProgress((kSimulateWait - left) * 100 / kSimulateWait);
    return 0;
  }
  closesimulatebox();
  RemoveProcessCallback(CSStartWaitTask, arg);
  LPSimNextGame();
  net.stepdone = true;
  return 0;
}

int32_t CSNetPromptTask(int32_t arg) {
  RemoveProcessCallback(CSNetPromptTask, arg);
  net.proposal = false;
  MenuDialog(text(969), 0, 0, MENUDIALOG_ACCEPT, nullptr, promptclosed);
  return 0;
}

void CSNetStepDone() {
  if (screenopen) {
    StaticPopup(text(944));
    waittickstasks(kStepDoneWait);
  }
  // The open screen leaves on its next frame; a step ending before the
  // screen opened is met by CSOpen.
  net.stepdone = true;
  net.proposal = false;
}

void CSSetNetworkExits(FETask connect, FETask nextgame) {
  connectexit = connect;
  nextgameexit = nextgame;
}

int32_t CSNetStepDoneFlag() { return net.stepdone ? 1 : 0; }
int32_t CSProposalPending() { return net.proposal ? 1 : 0; }
int32_t CSLightPhase() { return net.blinkphase; }
CSLightSource CSLightsFrom() { return lights.source; }
int32_t CSLightShown(int32_t slot) { return slot >= 0 && slot < kCSSlots ? lights.shown[slot] : 0; }
