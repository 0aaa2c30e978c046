// The game set-up screen: mode, skill, teams, rules, options, team
// management, statistics, network game, controllers and the start of an
// exhibition or shootout match.
#include "frontend/gamesetup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "arena/hltdialog.h"
#include "cmn/memory.h"
#include "frontend/coach.h"
#include "frontend/frontend_testseam.h"
#include "frontend/logos.h"
#include "frontend/masks.h"
#include "frontend/ctrlselect.h"
#include "frontend/loadlist.h"
#include "frontend/loadpopup.h"
#include "frontend/options.h"
#include "frontend/plystat.h"
#include "frontend/rules.h"
#include "frontend/screens.h"
#include "frontend/teamselect.h"
#include "frontend/teamstat.h"
#include "frontend/userstat.h"
#include "graphics/blends.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "league/createplayer.h"
#include "league/customteam_screen.h"
#include "league/editlines_screen.h"
#include "league/newseason_dialog.h"
#include "league/trade_screen.h"
#include "net/connectscreen.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gamemain.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"
#include "shell/strings.h"
#include "shell/userlog.h"

namespace {

// More than the 14 or 13 objects the screen uses. The allocation and the free after a failed build
// must both pass this same number, while the menu gets gs.count.
constexpr int32_t kObjectSlots = 20;
constexpr int32_t kSmallLogoRow = 109;
constexpr int32_t kTeamCount = 48;
constexpr float kLargeScale = 0.85f;
constexpr int32_t kFadeLevel = 254;
// Device icons of the front-end button bank: keyboard, mouse, joysticks.
constexpr int32_t kIconKeyboard = 88;  // "KEYB"
constexpr int32_t kIconMouse = 89;     // "MOUS"
constexpr int32_t kIconPads = 90;      // "PADS"
constexpr int32_t kIconStep = 42;
constexpr int32_t kHomeIconX = 404, kHomeIconY = 364;
constexpr int32_t kRoadIconX = 359, kRoadIconY = 168;
constexpr int32_t kHomeSmallRight = 471, kHomeSmallY = 293;
// Centres of the large logos: home, road.
constexpr int32_t kLargeCentreX[2] = {558, 266};
constexpr int32_t kLargeCentreY[2] = {346, 154};
constexpr int32_t kHelpExhibition = 98, kHelpShootout = 99;

// Home is 0 and road 1 in the gs arrays, the centre tables and the users and devices rows of
// ExhibSettings, so these values are indexes and must not be renumbered.
enum Side : int32_t { kHome = 0, kRoad = 1 };
// A small logo goes from none to loading, then to ready or failed. Drawing needs ready; the other
// states leave the place blank.
enum SmallState : uint8_t { kSmallNone = 0, kSmallLoading = 1, kSmallReady = 2, kSmallFailed = 10 };

// Text ids of the string table, in table order.
constexpr std::array<int32_t, 30> kTexts = {
    1,   2,   157, 904, 908, 2,   39,  40,  41,  43, 3,   44,  116, 4,   5,
    6,   7,   186, 9,   10,  11,  105, 109, 106, 107, 110, 306, 12,  111, 666};
// Positions in kTexts and in gs.strings, not text ids: kTeams is 17, and entry 17 holds id 186.
// The names ending in First start a run that loadstrings copies out, such as the eight modes at 5
// to 12, so inserting a text shifts every later position here.
enum : int32_t { kSubtitle = 0, kTitleExh = 1, kTitleShoot = 2, kModeTitle = 3, kSkillTitle = 4, kModeFirst = 5,
                 kSkillFirst = 13, kTeams = 17, kRules = 18, kOptions = 19, kTMTitle = 20, kTMFirst = 21,
                 kStatsTitle = 27, kStatsFirst = 28 };
// The statistics ladder's last two rows and the labels not in the table.
constexpr int32_t kTextMasks = 173, kTextUserStats = 114, kTextNetwork = 13, kTextSwap = 632;

// Everything the open screen holds. GSOpen fills it, the widget callbacks change it, and
// freescreen gives back the large windows, the small logo files and the pending loads. It outlives
// a visit to the screen, so GSOpen must set again whatever an earlier visit left changed.
struct SetupState {
  GUIObject* objects = nullptr;
  int32_t count = 0;
  std::array<const char*, 30> strings{};
  std::array<const char*, 8> modes{};
  std::array<const char*, 3> skills{};
  std::array<const char*, 6> management{};
  std::array<const char*, 4> statistics{};
  int32_t team[2] = {0, 1};
  WIND* large[2] = {};
  int32_t largex[2] = {}, largey[2] = {};
  uint8_t* smallfile[2] = {};
  uint8_t smallstate[2] = {};
  // Load requests still under way, by side; a negative value means there is nothing to cancel.
  int32_t request[2] = {-1, -1};
  // Which side each of the two load callbacks fills (the swap exchanges
  // the sides while loads may still be on their way).
  int32_t loadside[2] = {kHome, kRoad};
  // True from the start, so GSPaint draws nothing before the first GSOpen.
  bool closed = true;
  // Set when the third statistics row is chosen: GSClose then leaves the backdrop kind alone, and
  // clears the flag for the next visit.
  bool keepbackdrop = false;
};
SetupState gs;

// The enter tasks the callbacks queue. They are looked up at the moment of the press, so a table
// set by GSSetTargets takes effect on a screen already open.
GSTargetTable targets = GSDefaultTargets();

bool validteam(int32_t team) { return team >= 0 && team < kTeamCount; }

// Does not touch a load still under way; freescreen cancels that first, or a file could arrive
// after this and stay allocated.
void freesmall(int32_t side) {
  if (gs.smallfile[side] != nullptr) freeblock(gs.smallfile[side]);
  gs.smallfile[side] = nullptr;
  gs.smallstate[side] = kSmallNone;
}

// The result points into the loaded file's block, so it is good until freesmall frees that block.
// A file without shapes gives null like a missing one.
const uint8_t* smallshape(int32_t side) {
  if (gs.smallstate[side] != kSmallReady || gs.smallfile[side] == nullptr) return nullptr;
  if (numshapes(gs.smallfile[side]) < 1) return nullptr;
  return getshape(gs.smallfile[side], 0);
}

// The road small logo's position comes from the layout, which is only
// selected while the screen is built: it is kept here.
int32_t roadsmallx = 335, roadsmally = 103;

void drawsmall(int32_t side) {
  const uint8_t* shape = smallshape(side);
  if (shape == nullptr) return;
  // The home logo is aligned by its right edge: a shape 100 wide starts at x 371. The road logo is
  // aligned by its left edge.
  const int32_t x = side == kHome ? kHomeSmallRight - shapewidth(shape) : roadsmallx;
  const int32_t y = side == kHome ? kHomeSmallY : roadsmally;
  putshapefade(shape, x, y, kFadeLevel);
}

// Ends a load and takes over its data block. load is the number of the callback, not a side: if
// the teams were swapped while load 0 was under way, loadside[0] is now road and the file fills
// the road side.
void smallarrived(int32_t load, int32_t status, void* data) {
  const int32_t side = gs.loadside[load];
  // Cleared on failure too, so that freescreen does not cancel a request that has already ended.
  gs.request[side] = -1;
  auto* file = static_cast<uint8_t*>(data);
  // A load that ends after the screen was left is dropped, never drawn.
  if (gs.closed || status != 1 || file == nullptr) {
    if (file != nullptr) freeblock(file);
    if (!gs.closed) gs.smallstate[side] = kSmallFailed;
    return;
  }
  // From here the block belongs to gs and freesmall frees it.
  gs.smallfile[side] = file;
  gs.smallstate[side] = kSmallReady;
  if (side == kHome)
    GUIPostEvent(GUI_EVK_REDRAW, 100, 299, 500, 180);
  else
    GUIPostEvent(GUI_EVK_REDRAW, roadsmallx, roadsmally, 300, 180);
  drawsmall(side);
}
void smallarrived0(int32_t status, void* data) { smallarrived(0, status, data); }
void smallarrived1(int32_t status, void* data) { smallarrived(1, status, data); }

void startsmall(int32_t side) {
  char name[16];
  // Two digits with a leading zero: team 7 loads lg07.fsh.
  std::snprintf(name, sizeof name, "lg%02d.fsh", static_cast<int>(gs.team[side]));
  // Callback and side agree again here. A swap during an earlier visit may have left the two
  // crossed, and the callback chosen below goes by the side.
  gs.loadside[side] = side;
  // The small logos are stored in the archive as they are, not packed.
  const int32_t request =
      RFAsyncLoadByName(kSmallLogoRow, name, 0, nullptr, memdefaultflags, side == kHome ? smallarrived0 : smallarrived1);
  gs.request[side] = request;
  gs.smallstate[side] = request < 0 ? kSmallFailed : kSmallLoading;
}

// Turns a fixed centre into the top left corner: a home logo 200 by 100 goes to 458, 296. A
// missing image counts as size 0. It must run again after a swap, as the two images may differ in
// size.
void placelarge(int32_t side) {
  const WIND* w = gs.large[side];
  const int32_t width = w != nullptr && w->pixelbase != nullptr ? shapewidth(w->pixelbase) : 0;
  const int32_t height = w != nullptr && w->pixelbase != nullptr ? shapeheight(w->pixelbase) : 0;
  gs.largex[side] = kLargeCentreX[side] - width / 2;
  gs.largey[side] = kLargeCentreY[side] - height / 2;
}

// The bank slot of a device's icon.
int32_t deviceicon(uint8_t device) {
  // Device 0 is the keyboard and 1 the mouse; every higher number shares the pad icon.
  // deviceicontag must make the same choice, since it names the icon drawn here.
  if (device == 0) return kIconKeyboard;
  if (device == 1) return kIconMouse;
  return kIconPads;
}

const char* deviceicontag(uint8_t device) {
  if (device == 0) return "KEYB";
  if (device == 1) return "MOUS";
  return "PADS";
}

// The icons GSPaint draws, home right to left, then road left to right.
template <typename Fn>
void foreachicon(Fn&& fn) {
  // Counts the icons placed, not the slots passed, so an empty slot leaves no gap: home users in
  // slots 0 and 3 get x 404 and 362. The road row counts afresh and grows the other way, 359 and
  // then 401.
  int32_t n = 0;
  for (int32_t i = 0; i < 6; ++i) {
    if (ExhibSettings.users[kHome][i] == 0) continue;
    fn(ExhibSettings.devices[kHome][i], kHomeIconX - kIconStep * n, kHomeIconY);
    ++n;
  }
  int32_t m = 0;
  for (int32_t i = 0; i < 6; ++i) {
    if (ExhibSettings.users[kRoad][i] == 0) continue;
    fn(ExhibSettings.devices[kRoad][i], kRoadIconX + kIconStep * m, kRoadIconY);
    ++m;
  }
}

// ---- queued tasks -------------------------------------------------------------

// Queues the screen's exit and then the enter task (with its argument).
void leaveto(FETask exit, int32_t exitarg, FETask enter, int32_t enterarg) {
  // Both steps are queued because the callers are callbacks of widgets that the exit task tears
  // down. The exit goes in first, so that the old screen's teardown does not hit the new screen's
  // menu and paint hook.
  if (exit != nullptr) AddProcessCallback(exit, exitarg);
  AddProcessCallback(enter, enterarg);
}

// The argument is the id of the text to show. As with the other tasks here, the removal names the
// same argument the task was queued with.
int32_t notreadymessage(int32_t arg) {
  RemoveProcessCallback(notreadymessage, arg);
  MenuDialog(STRGet(0, arg), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

int32_t nothingtoload(int32_t arg) {
  RemoveProcessCallback(nothingtoload, arg);
  MenuDialog(STRGet(0, GS_TEXT_NOTHING_TO_LOAD), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

int32_t starttask(int32_t arg) {
  RemoveProcessCallback(starttask, arg);
  // A newcomer who never visited the controller screen plays with the
  // keyboard rather than watching two computer teams.
  GSDefaultController(&ExhibSettings);
  // GSClose writes ExhibSettings back, so the default controller has to be in place before it; the
  // match is then started with the screen already gone.
  GSClose(0);
  FEStartGame(0);
  return 0;
}

// ---- callbacks -----------------------------------------------------------------------

int32_t skillchosen(GUIObject* object, int32_t event) {
  // An arrow step reports 12, a release 13, a choice in the pop-up 17:
  // each time the ladder already holds the new choice.
  if (event != GUI_EV_PRESS && event != GUI_EV_RELEASE && event != GUI_EV_CHOSEN) return 0;
  // The skill sits in bits 25 to 27 of the rules word. Choice 2 becomes 0x04000000, after the old
  // value is cleared with the mask 0x0E000000; the other rule bits stay as they are.
  const auto choice = static_cast<uint32_t>(LadderCurrent(object)) & 7u;
  ExhibSettings.rules = (ExhibSettings.rules & ~(7u << 25)) | (choice << 25);
  return 0;
}

int32_t teamspressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) leaveto(GSClose, 0, targets.TSOpen, 1);
  return 0;
}

int32_t rulespressed(GUIObject*, int32_t event) {
  // The rules open over this screen, so no exit is queued. The options work the same way, whereas
  // the team screen replaces this one.
  if (event == GUI_EV_PRESS) AddProcessCallback(targets.RUOpen, 0);
  return 0;
}

int32_t optionspressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) AddProcessCallback(targets.OPTOpen, 0);
  return 0;
}

int32_t managementchosen(GUIObject* object, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  const int32_t row = LadderCurrent(object);
  // Keeps a ladder without a valid choice from indexing outside the six targets.
  if (row < 0 || row >= 6) return 0;
  leaveto(GSClose, 0, targets.teamManagement[row], 0);
  return 0;
}

int32_t statisticschosen(GUIObject* object, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  const int32_t row = LadderCurrent(object);
  if (row < 0 || row >= 4) return 0;
  // Must be set before the exit task runs, since GSClose reads it to decide about the backdrop.
  if (row == 2) gs.keepbackdrop = true;
  // FEScreenExit is GSClose while this screen is up, as GSOpen sets it.
  leaveto(FEScreenExit, 0, targets.statistics[row], 0);
  return 0;
}

int32_t networkpressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) leaveto(FEScreenExit, 0, targets.connect, 4);
  return 0;
}

// The corner button reports its press (17) only once its animation is
// over; the exit dialog opens on a press (12).
int32_t exitpressed(GUIObject* object, int32_t event) {
  if (event == GUI_EV_CHOSEN) FEExitDialog(object, GUI_EV_PRESS);
  return 0;
}

int32_t startpressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_CHOSEN) AddProcessCallback(starttask, 0);
  return 0;
}

int32_t controllerspressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_CHOSEN) leaveto(GSClose, 0, targets.CSOpen, 0);
  return 0;
}

// Exchanges the sides without loading anything again. Everything kept by side has to move
// together: images, files, states, requests, teams and the stored settings. Users and devices are
// left out, so each player stays on the same side and gets the other team.
int32_t swappressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  std::swap(gs.large[kHome], gs.large[kRoad]);
  // The images have changed places but their corners have not, so both are worked out again from
  // the new sizes.
  placelarge(kHome);
  placelarge(kRoad);
  std::swap(gs.smallfile[kHome], gs.smallfile[kRoad]);
  std::swap(gs.smallstate[kHome], gs.smallstate[kRoad]);
  std::swap(gs.request[kHome], gs.request[kRoad]);
  // A running load keeps the callback it was started with, so the callback's target side is turned
  // instead. A second swap turns it back.
  for (int32_t& side : gs.loadside) side = side == kHome ? kRoad : kHome;
  std::swap(gs.team[kHome], gs.team[kRoad]);
  GUIPostEvent(GUI_EVK_REDRAW, 80, 45, 560, 390);
  // Keeps the settings in step with gs.team; they reach the file when GSClose writes them.
  std::swap(ExhibSettings.homeTeam, ExhibSettings.awayTeam);
  return 0;
}

// ---- building ----------------------------------------------------------------------

void loadstrings() {
  for (size_t i = 0; i < kTexts.size(); ++i) gs.strings[i] = STRGet(0, kTexts[i]);
  for (int32_t i = 0; i < 8; ++i) gs.modes[i] = gs.strings[kModeFirst + i];
  for (int32_t i = 0; i < 3; ++i) gs.skills[i] = gs.strings[kSkillFirst + i];
  for (int32_t i = 0; i < 6; ++i) gs.management[i] = gs.strings[kTMFirst + i];
  gs.statistics = {gs.strings[kStatsFirst], gs.strings[kStatsFirst + 1], STRGet(0, kTextMasks),
                   STRGet(0, kTextUserStats)};
}

bool buildobjects(bool exhibition) {
  // The exhibition has one object more, the network button. GSCornerIndex tells the two variants
  // apart by the number 14.
  gs.count = exhibition ? 14 : 13;
  gs.objects = GUIAllocObjects("exh menu", kObjectSlots);
  if (gs.objects == nullptr) return false;
  GUIObject* o = gs.objects;
  // Results are gathered with OR and tested once at the end, so one failure does not stop the
  // later widgets from being tried. GSOpen then frees the whole array.
  int32_t failed = TitleCreate(&o[GS_OBJ_TITLE], gs.strings[kSubtitle],
                               gs.strings[exhibition ? kTitleExh : kTitleShoot], 0x8000, 0);
  failed |= LadderCreate(&o[GS_OBJ_MODE], gs.modes.data(), gs.strings[kModeTitle], 8, LAYItemX(6), LAYItemY(6), 5,
                         8, 1, 0, GSModeSelectCB);
  LadderSetCurrent(&o[GS_OBJ_MODE], 0);
  failed |= LadderCreate(&o[GS_OBJ_SKILL], gs.skills.data(), gs.strings[kSkillTitle], 3, LAYItemX(7), LAYItemY(7),
                         2, 3, 1, 1, skillchosen);
  // The three bits can hold up to 7 but the ladder has three rows, so a stored 5 shows as row 2.
  // The stored value itself stays until a skill is chosen.
  LadderSetCurrent(&o[GS_OBJ_SKILL], std::min(static_cast<int32_t>((ExhibSettings.rules >> 25) & 7u), 2));
  failed |= ButtonCreate(&o[GS_OBJ_TEAMS], FEBTN_BUTTON, gs.strings[kTeams], LAYItemX(8), LAYItemY(8), 2, teamspressed);
  failed |= ButtonCreate(&o[GS_OBJ_RULES], FEBTN_BUTTON, gs.strings[kRules], LAYItemX(9), LAYItemY(9), 2, rulespressed);
  // The shootout shows the button but does not let it be selected. It keeps its slot, so the fixed
  // object numbers hold for both variants.
  if (!exhibition) o[GS_OBJ_RULES].flags = static_cast<uint8_t>(o[GS_OBJ_RULES].flags & ~GUI_SELECTABLE);
  failed |= ButtonCreate(&o[GS_OBJ_OPTIONS], FEBTN_BUTTON, gs.strings[kOptions], LAYItemX(10), LAYItemY(10), 2,
                         optionspressed);
  // The shootout drops the sixth row, whose default target is COACHOpen.
  failed |= LadderCreate(&o[GS_OBJ_TEAMMGMT], gs.management.data(), gs.strings[kTMTitle], exhibition ? 6 : 5,
                         LAYItemX(11), LAYItemY(11), 5, exhibition ? 6 : 5, 1, 0, managementchosen);
  failed |= LadderCreate(&o[GS_OBJ_STATS], gs.statistics.data(), gs.strings[kStatsTitle], 4, LAYItemX(12),
                         LAYItemY(12), 5, 4, 1, 0, statisticschosen);
  // From here the numbers depend on the variant: without the network button each later object
  // moves down by one. The order of creation below must match what GSCornerIndex counts.
  int32_t next = GS_OBJ_NETWORK;
  if (exhibition) {
    failed |= ButtonCreate(&o[next++], FEBTN_BUTTON, STRGet(0, kTextNetwork), LAYItemX(13), LAYItemY(13), 2,
                           networkpressed);
  }
  failed |= IconButtonIX(&o[next++], exitpressed);
  failed |= HelpButtonCreateId(&o[next++], nullptr, exhibition ? kHelpExhibition : kHelpShootout);
  failed |= IconButtonFC(&o[next++], startpressed);
  failed |= IconButtonJO(&o[next++], controllerspressed);
  failed |= SwapButtonCreate(&o[next++], LAYItemX(17), LAYItemY(17), STRGet(0, kTextSwap), swappressed);
  return failed == 0;
}

// Also serves a build that failed halfway, so each pointer and request is tested before it is
// released and cleared afterwards. A second call finds nothing to do.
void freescreen() {
  for (WIND*& w : gs.large) {
    if (w != nullptr) freewindow(w);
    w = nullptr;
  }
  for (int32_t side : {kHome, kRoad}) {
    if (gs.request[side] >= 0) {
      const int32_t request = gs.request[side];
      gs.request[side] = -1;
      RFAsyncCancel(request);
    }
    // Comes after the cancel, so that a file already delivered for this side is freed as well.
    freesmall(side);
  }
  gs.strings.fill(nullptr);
}

// A failed save of the league data must not pass unnoticed: the choice is
// dropped and a message says why.
bool saveleague() {
  // Without a loaded league there is nothing to save, and the choice may go ahead.
  if (DB_loadedLeagueFile() < 0) return true;
  if (DB_saveLeague() == DB_OK) return true;
  AddProcessCallback(notreadymessage, GS_TEXT_SAVE_FAILED);
  return false;
}

// Shared by both variants. The mode must be set before GSOpen, which reads it through FEMode to
// decide which widgets to build. self becomes the screen that sub-screens return to.
int32_t openvariant(FETask self, int32_t arg, uint8_t kind, int32_t mode, int32_t screen) {
  RemoveProcessCallback(self, arg);
  FEReturnScreen = self;
  FESetupKind = kind;
  gSettings.current_mode = mode;
  FEOpenedScreens().push_back(screen);
  GSOpen();
  return 0;
}

}  // namespace

// ---- the target table -----------------------------------------------------------------

GSTargetTable GSDefaultTargets() {
  GSTargetTable t{};
  t.TSOpen = TSOpen;
  t.RUOpen = RUOpen;
  t.OPTOpen = OPTOpen;
  t.CSOpen = CSOpen;
  // Gives every row a valid task first, so a row left without an assignment below would show the
  // not-ready message instead of calling null.
  for (FETask& f : t.teamManagement) f = GSNotBuilt;
  t.teamManagement[0] = TPOpen;
  t.teamManagement[1] = FAOpen;
  t.teamManagement[2] = CPOpen;
  t.teamManagement[3] = ELOpen;
  t.teamManagement[4] = CTOpen;
  t.teamManagement[5] = COACHOpen;
  t.statistics[0] = TMOpen;
  t.statistics[1] = PSOpen;
  t.statistics[2] = MASKOpen;
  t.statistics[3] = USOpen;
  t.newSeason = SEASNewSeasonDialog;
  t.newPlayoffs = SEASNewPlayoffsDialog;
  t.newGroupLeague = SEASNewGroupLeagueDialog;
  t.connect = ConnectEnter;
  t.loadPopup = FLOpen;
  t.highlights = HLTScreenEnter;
  t.anythingToLoad = FLAnythingToLoad;
  return t;
}

const GSTargetTable& GSTargets() { return targets; }
// Copies the table, so the caller's need not live on; null brings the defaults back.
void GSSetTargets(const GSTargetTable* table) { targets = table != nullptr ? *table : GSDefaultTargets(); }

int32_t GSNotBuilt(int32_t arg) {
  RemoveProcessCallback(GSNotBuilt, arg);
  // 255 means GSClose has already run, so a screen must come back before the message is shown over
  // it. When the set-up screen is still open, the message alone is queued.
  if (FESetupKind == 255) AddProcessCallback(FEReturnScreen != nullptr ? FEReturnScreen : GSOpenExhibition, 0);
  AddProcessCallback(notreadymessage, GS_TEXT_NOT_READY);
  return 0;
}

// ---- the screen ------------------------------------------------------------------------

int32_t GSOpenExhibition(int32_t arg) {
  return openvariant(GSOpenExhibition, arg, 0, FEMODE_EXHIBITION, FESCREEN_EXHIBITION);
}

int32_t GSOpenShootout(int32_t arg) { return openvariant(GSOpenShootout, arg, 6, FEMODE_SHOOTOUT, FESCREEN_SHOOTOUT); }

// The pair is taken whole or not at all: home 12 with road 60 gives 0 and 1, not 12 and 1.
void GSValidTeams(const db::ExhibSettings& settings, int32_t* home, int32_t* road) {
  if (validteam(settings.homeTeam) && validteam(settings.awayTeam)) {
    *home = settings.homeTeam;
    *road = settings.awayTeam;
  } else {
    *home = 0;
    *road = 1;
  }
}

void GSOpen() {
  const bool exhibition = FEMode() == FEMODE_EXHIBITION;
  gs.keepbackdrop = false;
  // Must come before the logo loads start, because smallarrived drops whatever arrives while the
  // screen counts as closed.
  gs.closed = false;
  DB_setCurrentFile(nullptr, 0);
  DB_loadLeague();
  GSValidTeams(ExhibSettings, &gs.team[kHome], &gs.team[kRoad]);
  // Writes the checked pair back, so that a replaced team is also what the match and the settings
  // file get.
  ExhibSettings.homeTeam = static_cast<uint8_t>(gs.team[kHome]);
  ExhibSettings.awayTeam = static_cast<uint8_t>(gs.team[kRoad]);
  BackdropFrameMode(5);
  BackdropSetLogos(gs.team[kRoad], gs.team[kHome]);
  BackdropSetKind(0);
  FEScreenExit = GSClose;
  LAYSelect("gs_scr.lay");
  roadsmallx = LAYItemX(21);
  roadsmally = LAYItemY(21);
  loadstrings();
  // Undoes the partial build: the objects are freed here because no menu has taken them yet, and
  // closed goes back to true so that nothing is painted.
  if (!buildobjects(exhibition)) {
    if (gs.objects != nullptr) GUIFreeObjects(gs.objects, kObjectSlots);
    gs.objects = nullptr;
    freescreen();
    gs.closed = true;
    LAYRelease();
    return;
  }
  for (int32_t side : {kHome, kRoad}) {
    gs.large[side] = LOGOImage(gs.team[side], kLargeScale);
    placelarge(side);
  }
  // The small logos load in the background and appear when they arrive; the large ones above are
  // fetched before the menu exists.
  startsmall(kHome);
  startsmall(kRoad);
  GUISetPostRedrawHook(GSPaint);
  MainMenu* menu = GUICreateMenu(gs.objects, gs.count);
  if (menu != nullptr) GUISetFocus(menu, &gs.objects[GS_OBJ_MODE]);
  // The layout may go only now, after the widgets and the road logo's position have been read from
  // it.
  LAYRelease();
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
}

// Runs after a redraw and puts the logos and device icons on top. Images that are missing or still
// loading are passed over.
void GSPaint() {
  if (gs.closed) return;
  for (int32_t side : {kHome, kRoad}) {
    const WIND* w = gs.large[side];
    if (w != nullptr && w->pixelbase != nullptr) putshapefade(w->pixelbase, gs.largex[side], gs.largey[side], kFadeLevel);
  }
  foreachicon([](uint8_t device, int32_t x, int32_t y) {
    if (const uint8_t* icon = FEBtnShape(deviceicon(device))) putshapefade(icon, x, y, kFadeLevel);
  });
  drawsmall(kHome);
  drawsmall(kRoad);
}

int32_t GSModeSelectCB(GUIObject* object, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  // Saved before anything is queued, so a failed save leaves the player on this screen with the
  // league still loaded.
  if (!saveleague()) return 0;
  switch (LadderCurrent(object)) {
    case 0:
      // Choosing the variant already open does nothing. Otherwise the exit gets argument 1, which
      // GSClose hands on when it removes itself.
      if (FESetupKind != 0) leaveto(FEScreenExit, 1, GSOpenExhibition, 0);
      break;
    case 1:
      // The new-league dialogs open over this screen, so no exit is queued for them.
      AddProcessCallback(targets.newSeason, 0);
      break;
    case 2:
      AddProcessCallback(targets.newPlayoffs, 0);
      break;
    case 3:
      AddProcessCallback(targets.newGroupLeague, 0);
      break;
    case 4:
      leaveto(FEScreenExit, 1, targets.connect, 1);
      break;
    case 5:
      if (FESetupKind != 6) leaveto(FEScreenExit, 1, GSOpenShootout, 0);
      break;
    case 6:
      if (targets.anythingToLoad() != 0)
        AddProcessCallback(targets.loadPopup, 0);
      else
        AddProcessCallback(nothingtoload, 0);
      break;
    case 7:
      AddProcessCallback(targets.highlights, 0);
      break;
    default:
      break;
  }
  return 0;
}

// Leaves the screen and stores what was changed on it. The loads and images go first, and closed
// is set before the menu is torn down, so that a repaint during the teardown finds nothing to
// draw.
int32_t GSClose(int32_t arg) {
  CFGSave(gSettings);
  freescreen();
  gs.closed = true;
  GUILeaveScreen();
  GUISetPostRedrawHook(nullptr);
  gs.objects = nullptr;
  FEWriteExhibSettings();
  RemoveProcessCallback(GSClose, arg);
  ScreenCleanup();
  if (!gs.keepbackdrop) BackdropSetKind(1);
  BackdropFrameMode(5);
  gs.keepbackdrop = false;
  // Tells GSNotBuilt that no set-up screen is up, and lets the next mode choice open either
  // variant.
  FESetupKind = 255;
  return 0;
}

// A snapshot of the screen for inspection. The object and shape pointers still belong to the
// screen and end with it.
GSView GSCurrentView() {
  GSView v;
  v.open = !gs.closed;
  v.objectcount = gs.count;
  v.objects = gs.objects;
  v.home = gs.team[kHome];
  v.road = gs.team[kRoad];
  for (int32_t side : {kHome, kRoad}) {
    v.largex[side] = gs.largex[side];
    v.largey[side] = gs.largey[side];
    const WIND* w = gs.large[side];
    if (w != nullptr && w->pixelbase != nullptr) {
      v.largew[side] = shapewidth(w->pixelbase);
      v.largeh[side] = shapeheight(w->pixelbase);
    }
    v.smallstate[side] = gs.smallstate[side];
    v.smallshape[side] = smallshape(side);
  }
  foreachicon([&v](uint8_t device, int32_t x, int32_t y) {
    // Six slots a side give at most 12 icons, the size the view is filled to.
    if (v.iconcount >= 12) return;
    v.iconx[v.iconcount] = x;
    v.icony[v.iconcount] = y;
    v.icontag[v.iconcount] = deviceicontag(device);
    ++v.iconcount;
  });
  v.keepbackdrop = gs.keepbackdrop;
  return v;
}

// Counts from the exit button: 0 exit, 1 help, 2 start, 3 controllers, 4 swap. In a shootout the
// exit button takes the number the network button has in an exhibition.
int32_t GSCornerIndex(int32_t which) {
  const int32_t first = gs.count == 14 ? GS_OBJ_NETWORK + 1 : GS_OBJ_NETWORK;
  return first + which;
}

// Returns 1 when it assigned a controller, 0 when some slot on either side already had a user. A
// player placed on the road side alone is therefore left there.
int32_t GSDefaultController(db::ExhibSettings* settings) {
  for (const auto& side : settings->users)
    for (int16_t user : side)
      if (user != 0) return 0;
  int32_t count = 0;
  UserLogListEntry* entries = ULListEntries(&count);
  int16_t user = 1;
  // The first listed user is taken if the number is above zero and fits the 16-bit slot; with an
  // empty list or a number outside that range, user 1 plays.
  if (entries != nullptr && count > 0 && entries[0].number > 0 && entries[0].number <= 0x7FFF)
    user = static_cast<int16_t>(entries[0].number);
  if (entries != nullptr) freeblock(entries);
  // The first home slot gets the user, with device 0, the keyboard.
  settings->users[0][0] = user;
  settings->devices[0][0] = 0;
  return 1;
}

void GSResetState() {
  // Forgets the screen without freeing: the memory it held may already be
  // gone with the memory manager the tests start again.
  gs = SetupState{};
  RUResetState();
  OPTResetState();
  TSResetState();
  // The same values as at program start; GSOpen replaces them from the layout.
  roadsmallx = 335;
  roadsmally = 103;
  targets = GSDefaultTargets();
}
