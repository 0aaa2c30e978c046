// The next-game screen: what the league rules of nextgame.cpp decide,
// drawn and asked. Entering stores the game just played (LPEnter); the
// screen then shows the user team's next game and offers to play it,
// simulate it, or open the other league screens.
#include "league/nextgame_screen.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "frontend/awards.h"
#include "frontend/calendar.h"
#include "frontend/ctrlselect.h"
#include "frontend/dates.h"
#include "frontend/frontend_testseam.h"
#include "frontend/gamesetup.h"
#include "frontend/logos.h"
#include "frontend/masks.h"
#include "frontend/options.h"
#include "frontend/playofftree.h"
#include "frontend/plystat.h"
#include "frontend/rules.h"
#include "frontend/screens.h"
#include "frontend/teamstat.h"
#include "frontend/userstat.h"
#include "frontend/weeksummary.h"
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
#include "league/hub.h"
#include "league/hubrules.h"
#include "league/leaguerecords.h"
#include "league/nextgame.h"
#include "league/season.h"
#include "net/connectscreen.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/gameinfo.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

// The same count goes to GUIAllocObjects in build() and to GUIFreeObjects on the failure path of
// LPOpen, so the two stay in step through this constant. Each LP_OBJ_ index used on the block has
// to stay below it.
constexpr int32_t kObjectSlots = 33;
constexpr int32_t kPictureRow = 109;
constexpr float kLogoScale = 0.72f;
constexpr int32_t kFadeLevel = 254;

// Texts.
constexpr int32_t kTextModeBase = 155, kTextSubtitle = 1, kTextModeTitle = 904, kTextSkillTitle = 905,
                  kTextUserTeamTitle = 1007, kTextPlayoffsButton = 612, kTextCalendar = 63, kTextWeek = 62,
                  kTextRules = 9, kTextOptions = 10, kTextTMTitle = 11, kTextStatsTitle = 12, kTextHub = 64,
                  kTextConnect = 1045, kTextAwards = 779, kTextPlay = 13, kTextSimulate = 59,
                  kTextOpponent = 710, kTextCaption = 711, kTextSimulating = 717,
                  kTextLeagueOver = 1048, kTextPlayoffs = 489, kTextAskPlay = 1022;
// build() copies these one for one into lp.modes, which also has eight places, and the mode ladder
// is created with a literal 8. A text added here needs all three changed together.
constexpr std::array<int32_t, 8> kModeTexts = {2, 39, 40, 41, 43, 3, 44, 116};
constexpr std::array<int32_t, 3> kSkillTexts = {4, 5, 6};
// The order is that of the statistics targets: the ladder row chosen indexes both, so row 2 shows
// text 173 and opens statistics[2].
constexpr std::array<int32_t, 4> kStatsTexts = {111, 666, 173, 114};
// Help texts by league type: season, playoffs, the others.
constexpr int32_t kHelpSeason = 301, kHelpPlayoffs = 302, kHelpOther = 303;
// Connection screen flags: the league client's own screen, a league game
// head to head.
constexpr int32_t kConnectClient = 17, kConnectLeagueGame = 36;
// Controller icons: the home team's from 438 rightwards, the away team's
// from 338 leftwards.
constexpr int32_t kIconHomeX = 438, kIconAwayX = 338, kIconY = 304, kIconStep = 42;
// deviceIcon() maps device 0 to the keyboard, 1 to the mouse, and any other number to the pads.
constexpr int32_t kIconKeyboard = 88, kIconMouse = 89, kIconPads = 90;
// The game's place below the buttons: the caption and the date over the
// logos (the home team's on the right, as its controllers), the last
// result and the opponent line under them.
constexpr int32_t kCaptionY = 282, kLogoTop = 300, kDateY = 240, kResultY = 418, kOpponentY = 398;
// Indexed by side, 0 for home, the same order as lp.logo and lp.logoTeam. LPPaint subtracts half
// the logo's width, so a home logo 100 wide starts at 580 - 50 = 530.
constexpr int32_t kLogoCentreX[2] = {580, 130};  // home, away

// A picture goes from none to loading when the request is accepted, then to ready or failed when
// pictureArrived runs. A request that is refused goes straight to failed. LPPaint draws the
// picture only in the ready state.
enum PictureState : uint8_t { kPictureNone = 0, kPictureLoading = 1, kPictureReady = 2, kPictureFailed = 10 };

// The whole state of the one next-game screen. It outlives a close, so LPOpen sets the fields that
// must start fresh, while the texts and lists are filled again by showNextGame, leagueLine and
// build.
struct Screen {
  GUIObject* objects = nullptr;
  bool open = false;
  // The timer value taken once the objects are built; the play guard counts from here.
  int32_t builtAt = 0;
  bool guardOver = false;
  // What the item-19 button does at present. setAction() changes it together with the button's
  // text, and actionPressed() acts on this value rather than on the text.
  LPAction action = LPAction::Simulate;
  std::array<const char*, 8> modes{};
  std::array<const char*, 3> skills{};
  std::array<const char*, 3> management{};
  std::array<const char*, 4> statistics{};
  std::array<const char*, kLeagueSlots> userTeams{};
  // Parallel to userTeams: the ladder row is the index and the value is the league slot. Only the
  // first userTeamCount entries are valid.
  std::array<uint8_t, kLeagueSlots> userSlots{};
  int32_t userTeamCount = 0;
  // Kept after build() because the team ladder lists only the offered screens, so
  // managementChosen() needs it to turn a row back into an entry of the target table.
  LCOffer offer{};
  WIND* logo[2] = {};
  int32_t logoTeam[2] = {-1, -1};
  uint8_t* picture = nullptr;
  uint8_t pictureState = kPictureNone;
  // The number of the load under way, or -1 when there is none. freePicture() cancels only when it
  // is 0 or more.
  int32_t pictureRequest = -1;
  char lastResult[96] = "";
  char date[64] = "";
  char opponent[96] = "";
  char leagueLine[96] = "";
  // The backdrop kind LPClose sets on the way out; 255 leaves the backdrop as it is.
  uint8_t returnBackdrop = 255;
  // The text number of the last message raised, kept only so that LPCurrentView can report it.
  int32_t lastMessage = 0;
};
Screen lp;

// Screens are opened through this table, not by direct calls, so that LPSetTargets can exchange
// them. The callbacks read it at the moment of the press, so a change takes effect at once.
LPTargetTable targets = LPDefaultTargets();

db::LeagueHeader* header() { return LHLoaded(); }

// Gives an empty string, not null, when there is no league, no team cache, a slot out of range or
// a team number of 48 or more, so the result can go straight into a text.
const char* teamName(int slot) {
  const db::LeagueHeader* h = header();
  if (!h || slot < 0 || slot >= kLeagueSlots || !g_dbCaches.rawTeams) return "";
  const uint8_t team = h->slotTeam[slot];
  return team < 48 ? g_dbCaches.rawTeams[team].textName : "";
}

// Turns a league slot into a team number for logos and pictures, or -1 when there is none; callers
// test for a negative value before loading anything.
int32_t slotTeam(int slot) {
  const db::LeagueHeader* h = header();
  if (!h) return -1;
  // The all-star teams are teams 26 and 27 themselves.
  if (slot == db::kAllStarHomeSlot || slot == kLPAllStarAwaySlot) return slot;
  // This range test comes after the all-star slots, which are not looked up in slotTeam at all.
  if (slot < 0 || slot >= kLeagueSlots) return -1;
  return h->slotTeam[slot] < 48 ? h->slotTeam[slot] : -1;
}

// A team of the current game is played by a person on another machine.
bool remoteHuman(const db::LeagueHeader& h, int slot) {
  if (slot < 0 || slot >= kLeagueSlots) return false;
  const db::LeagueTeamEntry& e = h.team[slot];
  if (!LTHuman(e)) return false;
  // The checked-out flag reads in opposite ways. Where the league is held, a checked-out team is
  // away on another machine; on a machine with a checked-out copy, the teams that are not checked
  // out are the ones played elsewhere. localHuman() is the mirror of this.
  return LHHeldHere(h) ? LTCheckedOut(e) : !LTCheckedOut(e);
}
bool remoteGame(const db::LeagueHeader& h) {
  // The all-star slots have no league team entry to ask, so that game counts as local.
  if (LPIsAllStar(h.currentGame)) return false;
  return remoteHuman(h, h.currentGame.home) || remoteHuman(h, h.currentGame.away);
}
// A human team played on this machine: what the user-team ladder lists.
bool localHuman(const db::LeagueHeader& h, int slot) {
  // The slot is used as an index unchecked, so the caller must keep it inside the league;
  // listUserTeams() does so by limiting its loop.
  const db::LeagueTeamEntry& e = h.team[slot];
  return LTHuman(e) && (LHHeldHere(h) ? !LTCheckedOut(e) : LTCheckedOut(e));
}
bool checkedOutHere(const db::LeagueHeader& h) {
  // The range test comes first, so a user slot outside the league answers false without touching
  // the team array.
  return h.userSlot < kLeagueSlots && h.team[h.userSlot].gameState == 1;
}

void redrawAll() { GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480); }

int32_t showMessage(int32_t text) {
  // A process callback stays registered until it is removed, so it takes itself out, with the same
  // argument it was added with, before the box opens. Otherwise the message would come up again.
  RemoveProcessCallback(showMessage, text);
  MenuDialog(STRGet(0, text), 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}
// Queues the box instead of opening it here, so it can be called in the middle of a callback or
// while the screen is being opened.
void message(int32_t text) {
  lp.lastMessage = text;
  AddProcessCallback(showMessage, text);
}

// A message filled with a team's name (708, 709): shown at once, the text
// is copied by the box.
void nameMessage(int32_t text, const char* name) {
  char line[256];
  STRFormat(line, sizeof line, STRGet(0, text), {name});
  lp.lastMessage = text;
  MenuDialog(line, 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
}

// The refusal of LPPlayRefusal shown; true when the game may go on.
bool allowed() {
  const int32_t refusal = LPPlayRefusal();
  if (refusal == 0) return true;
  const db::LeagueHeader* h = header();
  if (refusal == kLPTextNotReady && h) {
    // The opponent is whichever side is not the user team: with home 4, away 9 and user slot 4 it
    // is slot 9.
    const int opponent = h->currentGame.home == h->userSlot ? h->currentGame.away : h->currentGame.home;
    nameMessage(refusal, teamName(opponent));
  } else if (refusal == kLPTextNoGames && h) {
    nameMessage(refusal, teamName(h->userSlot));
  } else {
    // Text 789 has no team name to fill in, so it takes the plain queued path. So does any refusal
    // met without a league loaded.
    message(refusal);
  }
  return false;
}

// Saves the league; a failure is shown and the caller stays.
bool saveLeague() {
  if (DB_saveLeague() == DB_OK) return true;
  message(kLPTextWriteFailed);
  return false;
}

// Leaving is always two queued tasks, the close first and then the next screen's opener. The
// backdrop has to be stored before them because LPClose reads it when it runs.
void leaveTo(FETask enter, int32_t arg, uint8_t backdrop) {
  lp.returnBackdrop = backdrop;
  AddProcessCallback(LPClose, 0);
  AddProcessCallback(enter, arg);
}

// ---- the team picture and the logos -------------------------------------------

void freePicture() {
  if (lp.pictureRequest >= 0) {
    // The number is taken out of lp before the cancel, so the screen no longer counts the request
    // as its own while RFAsyncCancel runs.
    const int32_t r = lp.pictureRequest;
    lp.pictureRequest = -1;
    RFAsyncCancel(r);
  }
  if (lp.picture) freeblock(lp.picture);
  lp.picture = nullptr;
  lp.pictureState = kPictureNone;
}

void pictureArrived(int32_t status, void* data) {
  // The request is finished whatever its outcome, so its number is forgotten first; a later
  // freePicture() must not cancel it.
  lp.pictureRequest = -1;
  auto* file = static_cast<uint8_t*>(data);
  // A picture that arrives after the screen was left is dropped.
  if (!lp.open || status != 1 || !file) {
    // The loaded block belongs to this callback from here on. It is either freed now or handed to
    // lp.picture, which freePicture() frees.
    if (file) freeblock(file);
    if (lp.open) lp.pictureState = kPictureFailed;
    return;
  }
  lp.picture = file;
  lp.pictureState = kPictureReady;
  GUIPostEvent(GUI_EVK_REDRAW, 0, 68, 640, 369);
}

void startPicture() {
  // Drops the old picture or load first, since the user team may have just been changed by
  // userTeamChosen().
  freePicture();
  const db::LeagueHeader* h = header();
  const int32_t team = h ? slotTeam(h->userSlot) : -1;
  if (team < 0) return;
  char name[16];
  // Two digits with a leading zero: team 7 loads "lg07.fsh".
  std::snprintf(name, sizeof name, "lg%02d.fsh", static_cast<int>(team));
  lp.pictureRequest = RFAsyncLoadByName(kPictureRow, name, 0, nullptr, memdefaultflags, pictureArrived);
  lp.pictureState = lp.pictureRequest < 0 ? kPictureFailed : kPictureLoading;
}

void freeLogos() {
  for (int side = 0; side < 2; ++side) {
    if (lp.logo[side]) freewindow(lp.logo[side]);
    lp.logo[side] = nullptr;
    lp.logoTeam[side] = -1;
  }
}

// The logos, texts and backdrop of the prepared next game.
void showNextGame() {
  // Clears both sides up front, so a side skipped below for want of a team is left with no logo
  // and team -1.
  freeLogos();
  const db::LeagueHeader* h = header();
  lp.date[0] = lp.opponent[0] = '\0';
  if (!h) return;
  LPLastResultText(lp.lastResult, sizeof lp.lastResult);
  if (LPNextGameState == kLPNoGame) {
    std::snprintf(lp.date, sizeof lp.date, " ");
    std::snprintf(lp.opponent, sizeof lp.opponent, " ");
    BackdropClearLogos();
    return;
  }
  const db::SchedGame& g = h->currentGame;
  const int32_t teams[2] = {slotTeam(g.home), slotTeam(g.away)};
  for (int side = 0; side < 2; ++side) {
    if (teams[side] < 0) continue;
    lp.logo[side] = LOGOImage(teams[side], kLogoScale);
    lp.logoTeam[side] = teams[side];
  }
  DATEFormatDay(lp.date, sizeof lp.date, g.day);
  if (LPNextGameState == kLPOpponentNotReady) {
    const int opponent = g.home == h->userSlot ? g.away : g.home;
    STRFormat(lp.opponent, sizeof lp.opponent, STRGet(0, kTextOpponent), {teamName(opponent)});
  } else {
    std::snprintf(lp.opponent, sizeof lp.opponent, " ");
  }
  // The backdrop takes the away team first and the home team second, the reverse of the order in
  // teams[], and is set only when both teams are known.
  if (teams[0] >= 0 && teams[1] >= 0) BackdropSetLogos(teams[1], teams[0]);
}

// ---- the item-19 button -------------------------------------------------------------

LPAction chooseAction() {
  const db::LeagueHeader* h = header();
  if (!h) return LPAction::Simulate;
  const int type = LHType(*h);
  // A finished season or playoff league comes before the other cases: there is nothing left to
  // play or simulate, so the button leads to the awards. Other league types go on to the tests
  // below.
  if (LCLeagueOver(*h) && (type == kLeagueSeason || type == kLeaguePlayoffsOnly)) return LPAction::Awards;
  // A game against a person on another machine has to be played, so the button offers that in
  // place of simulating.
  if (remoteGame(*h)) return LPAction::Play;
  return LPAction::Simulate;
}

void setAction() {
  lp.action = chooseAction();
  // LPOpen prepares the game before the objects exist, so the first call only stores the action.
  // LPOpen calls this again after build() to put the text on the button.
  if (!lp.objects) return;
  const int32_t text = lp.action == LPAction::Awards ? kTextAwards
                       : lp.action == LPAction::Play ? kTextPlay
                                                     : kTextSimulate;
  ButtonSetText(&lp.objects[LP_OBJ_ACTION], STRGet(0, text));
}

// The league's part of a new next game: controllers made consistent and
// the action button chosen again.
void prepare() {
  // This has to run first: it sets the league's current game and LPNextGameState, which the logos,
  // the texts and the choice of action all read.
  LPPrepareNextGame();
  CSResolveLeagueDevices();
  showNextGame();
  setAction();
}

// ---- playing and simulating -------------------------------------------------------

void simulate() {
  const db::LeagueHeader* h = header();
  if (!h || h->userSlot == kNoSlot) return;
  // The refusal is tested before the popup goes up, so a game that may not be simulated shows only
  // its message.
  if (!allowed()) return;
  StaticPopup(STRGet(0, kTextSimulating));
  const int result = LPSimulate();
  // Only a failed write gets a message here. The screen is prepared and redrawn after any result,
  // so it shows the game that is now current.
  if (result == 2) message(kLPTextWriteFailed);
  prepare();
  redrawAll();
}

// The game begins: the league's part, then 'then' with the screen left.
// The league is saved before the screen is left: a save that fails keeps
// the screen up and the game not pending.
void beginGame(FETask then, int32_t arg, uint8_t backdrop) {
  db::LeagueHeader* h = header();
  if (!h) return;
  if (remoteGame(*h)) {
    // A remote game goes to the connection screen whatever the caller passed in 'then'. The block
    // is cleared and filled from the current game first, and the screen stays if that or the save
    // fails. LPBeginGame is not called on this path.
    db::GameInfo& block = FEGameBlock();
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    if (!DB_constructGameFor(&block, h->currentGame) || !saveLeague()) return;
    leaveTo(targets.connect, kConnectLeagueGame, 255);
    return;
  }
  if (LPBeginGame() != 0) return;
  if (!saveLeague()) {
    // LPBeginGame has already set the flag; left standing, it would make the next entry of the
    // screen try to store a result for a game that was not played.
    LPGamePending = 0;
    return;
  }
  leaveTo(then, arg, backdrop);
}

// Asks the clock as well as the flag, so a press is judged correctly even before guardTask has had
// its turn. With a guard of 180 ticks, a screen built at tick 1000 answers from tick 1180 on.
bool guardOver() { return lp.guardOver || timerticks.load() - lp.builtAt >= kLPPlayGuardTicks; }

// The guard task: the play buttons and the hub button become selectable
// 180 ticks after the screen was built.
int32_t guardTask(int32_t arg) {
  // The task ends itself when the screen has gone, since there are no objects left whose flags it
  // could set.
  if (!lp.open || !lp.objects) {
    RemoveProcessCallback(guardTask, arg);
    return 0;
  }
  if (timerticks.load() - lp.builtAt < kLPPlayGuardTicks) return 0;
  RemoveProcessCallback(guardTask, arg);
  lp.guardOver = true;
  for (int32_t i : {LP_OBJ_HUB, LP_OBJ_PLAY, LP_OBJ_CONTROLLERS}) lp.objects[i].flags |= GUI_SELECTABLE;
  return 0;
}

// ---- callbacks ----------------------------------------------------------------------

int32_t skillChosen(GUIObject* o, int32_t event) {
  if (event != GUI_EV_PRESS && event != GUI_EV_RELEASE && event != GUI_EV_CHOSEN) return 0;
  db::LeagueHeader* h = header();
  if (!h) return 0;
  const auto choice = static_cast<uint32_t>(LadderCurrent(o)) & 7u;
  // The skill sits in bits 25 to 27 of the rules word. The old three bits are cleared and the new
  // ones put in, leaving the other rules alone: choice 2 gives 0x04000000 in that field. This
  // changes the loaded league only; the next save writes it.
  h->rules = (h->rules & ~(7u << 25)) | (choice << 25);
  return 0;
}

// Frees both sides of the current game. LPUnpairTeam ignores slots outside the league, so no test
// is needed here.
void unpairCurrent(const db::LeagueHeader& h) {
  LPUnpairTeam(h.currentGame.home);
  LPUnpairTeam(h.currentGame.away);
}

int32_t userTeamChosen(GUIObject* o, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  db::LeagueHeader* h = header();
  const int32_t row = LadderCurrent(o);
  if (!h || row < 0 || row >= lp.userTeamCount) return 0;
  const uint8_t slot = lp.userSlots[static_cast<size_t>(row)];
  // Must come before the user slot changes and the season moves on, because it works on the
  // current game, which is still the old user team's. It is done only where the league is held.
  if (LHHeldHere(*h)) unpairCurrent(*h);
  h->userSlot = slot;
  startPicture();
  // Only the machine holding the league may move the season on; a checked-out copy just changes
  // the user slot and prepares the screen again.
  if (LHHeldHere(*h)) {
    SNNextGame(slot, 1);
    SNProcessResults();
    SNSimPlayoffCPU();
    // The header is fetched again after the season has been processed, and the next-game step is
    // repeated for the slot if the playoffs are now under way.
    h = header();
    if (h && LHPlayoffsStarted(*h)) SNNextGame(slot, 1);
  }
  prepare();
  redrawAll();
  return 0;
}

int32_t treePressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  const db::LeagueHeader* h = header();
  if (!h) return 0;
  // The same test picks the button's text in build(). Before the playoffs it opens the calendar;
  // after that, season and playoff leagues get the playoff tree and the other types the tournament
  // tree.
  if (!LHPlayoffsStarted(*h)) {
    leaveTo(targets.calendar, 0, 1);
  } else if (LHType(*h) == kLeagueSeason || LHType(*h) == kLeaguePlayoffsOnly) {
    leaveTo(targets.playoffTree, 0, 6);
  } else {
    leaveTo(targets.tournamentTree, 0, 7);
  }
  return 0;
}

int32_t weekPressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) leaveTo(targets.weekSummary, 0, 1);
  return 0;
}
int32_t rulesPressed(GUIObject*, int32_t event) {
  // Rules and options are opened without leaveTo(), so this screen is not closed and the league is
  // not saved on the way.
  if (event == GUI_EV_PRESS) AddProcessCallback(targets.rules, 0);
  return 0;
}
int32_t optionsPressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) AddProcessCallback(targets.options, 0);
  return 0;
}

int32_t managementChosen(GUIObject* o, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  const int entry = LCOfferEntry(lp.offer, LadderCurrent(o));
  if (entry < 0) return 0;
  FETask task = targets.teamManagement[entry];
  // The marker task is compared before leaveTo(), because it only shows a box: going through
  // leaveTo() would close this screen with no other to follow.
  if (task == LPNotBuilt) {
    AddProcessCallback(LPNotBuilt, 0);
    return 0;
  }
  leaveTo(task, 0, 1);
  return 0;
}

int32_t statisticsChosen(GUIObject* o, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  const int32_t row = LadderCurrent(o);
  if (row < 0 || row >= 4) return 0;
  FETask task = targets.statistics[row];
  if (task == LPNotBuilt) {
    AddProcessCallback(LPNotBuilt, 0);
    return 0;
  }
  // Row 2 passes 255, which keeps the present backdrop; the other rows ask for kind 1.
  leaveTo(task, 0, row == 2 ? 255 : 1);
  return 0;
}

int32_t hubPressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || !guardOver()) return 0;
  const db::LeagueHeader* h = header();
  if (!h) return 0;
  if (LHHeldHere(*h)) {
    // Going back to the hub gives up the pairing made for this game, so both teams are free again
    // there. A checked-out copy has no hub and goes to the connection screen with the client
    // flags.
    unpairCurrent(*h);
    leaveTo(targets.hub, 0, 1);
  } else {
    leaveTo(targets.connect, kConnectClient, 255);
  }
  return 0;
}

int32_t actionPressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  switch (lp.action) {
    case LPAction::Awards:
      leaveTo(targets.awards, 0, 255);
      break;
    case LPAction::Play:
      // Only playing waits for the guard here. Awards and simulating answer from the start, and
      // the button itself stays selectable.
      if (guardOver()) LPPlay();
      break;
    case LPAction::Simulate:
      simulate();
      break;
  }
  return 0;
}

int32_t exitPressed(GUIObject* o, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  // The exit dialog opens only after the league is saved. It is given GUI_EV_PRESS because this
  // icon button reports GUI_EV_CHOSEN instead.
  if (saveLeague()) FEExitDialog(o, GUI_EV_PRESS);
  return 0;
}

int32_t playPressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_CHOSEN && guardOver()) LPPlayOrAsk();
  return 0;
}

int32_t controllersPressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_CHOSEN || !guardOver()) return 0;
  CFGSave(gSettings);
  const db::LeagueHeader* h = header();
  if (!h || h->userSlot == kNoSlot || !allowed()) return 0;
  // A remote game skips controller selection and goes through beginGame(), which leads to the
  // connection screen; the start target given here is not used in that case.
  if (remoteGame(*h)) {
    beginGame(targets.start, 0, 255);
    return 0;
  }
  // Controller selection sets the pending flag and the game index itself.
  if (saveLeague()) leaveTo(targets.controllers, 2, 1);
  return 0;
}

void askAnswered(void*, int32_t answer) {
  // Any answer other than 1 leaves the screen as it was. LPPlay makes its own checks again, since
  // the box was open in the meantime.
  if (answer == 1) LPPlay();
}

// ---- building -----------------------------------------------------------------------

void listUserTeams(const db::LeagueHeader& h) {
  lp.userTeamCount = 0;
  // The team count comes from the league header, so it is limited to the size of the slot arrays
  // filled below.
  const int teams = h.teams < kLeagueSlots ? h.teams : kLeagueSlots;
  for (int slot = 0; slot < teams; ++slot) {
    if (!localHuman(h, slot)) continue;
    // The list is packed: if slots 0, 3 and 7 are played here, they become rows 0, 1 and 2, and
    // userSlots leads back to the slot.
    lp.userSlots[static_cast<size_t>(lp.userTeamCount)] = static_cast<uint8_t>(slot);
    lp.userTeams[static_cast<size_t>(lp.userTeamCount)] = teamName(slot);
    ++lp.userTeamCount;
  }
}

// Rows of the user-team ladder: 4 for one to three teams, else as many as
// there are, at most 8.
int32_t userTeamRows(int32_t count) {
  if (count <= 0) return 0;
  if (count <= 3) return 4;
  // Two teams give 4 rows, five give 5 and twelve give 8, the rest being reached by scrolling.
  return count < 8 ? count : 8;
}

int32_t helpRow(int type) {
  if (type == kLeagueSeason) return kHelpSeason;
  if (type == kLeaguePlayoffsOnly) return kHelpPlayoffs;
  return kHelpOther;
}

// Creates the objects from the loaded league and the selected layout. On false some objects may
// already exist; the caller frees the block and undoes the rest, so nothing is cleaned up here.
bool build() {
  db::LeagueHeader* h = header();
  if (!h) return false;
  lp.objects = GUIAllocObjects("test menu", kObjectSlots);
  if (!lp.objects) return false;
  GUIObject* o = lp.objects;
  const int type = LHType(*h);
  for (size_t i = 0; i < kModeTexts.size(); ++i) lp.modes[i] = STRGet(0, kModeTexts[i]);
  for (size_t i = 0; i < kSkillTexts.size(); ++i) lp.skills[i] = STRGet(0, kSkillTexts[i]);
  for (size_t i = 0; i < kStatsTexts.size(); ++i) lp.statistics[i] = STRGet(0, kStatsTexts[i]);
  lp.offer = LCNextGameOffer();
  for (int i = 0; i < lp.offer.count; ++i)
    lp.management[static_cast<size_t>(i)] = STRGet(0, kLCTeamScreenTexts[lp.offer.entry[static_cast<size_t>(i)]]);
  listUserTeams(*h);

  // The title text is the league type added to 155. From here on the results are gathered with OR
  // and tested once at the end, so one failed object fails the whole screen.
  int32_t failed = TitleCreate(&o[LP_OBJ_TITLE], STRGet(0, kTextSubtitle), STRGet(0, kTextModeBase + type), 0x8000, 0);
  failed |= LadderCreate(&o[LP_OBJ_MODE], lp.modes.data(), STRGet(0, kTextModeTitle), 8, LAYItemX(7), LAYItemY(7), 5,
                         8, 1, 0, GSModeSelectCB);
  LadderSetCurrent(&o[LP_OBJ_MODE], 1);
  failed |= LadderCreate(&o[LP_OBJ_SKILL], lp.skills.data(), STRGet(0, kTextSkillTitle), 3, LAYItemX(8), LAYItemY(8),
                         2, 3, 1, 1, skillChosen);
  const auto skill = static_cast<int32_t>((h->rules >> 25) & 7u);
  // Three bits can hold up to 7 but the ladder has three entries, so a stored value above 2 is
  // shown as the last one. The rules word itself is not changed.
  LadderSetCurrent(&o[LP_OBJ_SKILL], skill < 3 ? skill : 2);
  // With no team played on this machine the ladder is not created at all, and its place in the
  // object block stays as it was allocated.
  if (lp.userTeamCount > 0) {
    failed |= LadderCreate(&o[LP_OBJ_USERTEAM], lp.userTeams.data(), STRGet(0, kTextUserTeamTitle), lp.userTeamCount,
                           LAYItemX(9), LAYItemY(9), 5, userTeamRows(lp.userTeamCount), 1, 0, userTeamChosen);
    for (int32_t i = 0; i < lp.userTeamCount; ++i)
      if (lp.userSlots[static_cast<size_t>(i)] == h->userSlot) LadderSetCurrent(&o[LP_OBJ_USERTEAM], i);
  }
  failed |= ButtonCreate(&o[LP_OBJ_TREE], FEBTN_BUTTON,
                         STRGet(0, LHPlayoffsStarted(*h) ? kTextPlayoffsButton : kTextCalendar), LAYItemX(10),
                         LAYItemY(10), 2, treePressed);
  failed |= ButtonCreate(&o[LP_OBJ_WEEK], FEBTN_BUTTON, STRGet(0, kTextWeek), LAYItemX(11), LAYItemY(11), 2,
                         weekPressed);
  failed |= ButtonCreate(&o[LP_OBJ_RULES], FEBTN_BUTTON, STRGet(0, kTextRules), LAYItemX(12), LAYItemY(12), 2,
                         rulesPressed);
  failed |= ButtonCreate(&o[LP_OBJ_OPTIONS], FEBTN_BUTTON, STRGet(0, kTextOptions), LAYItemX(13), LAYItemY(13), 2,
                         optionsPressed);
  failed |= LadderCreate(&o[LP_OBJ_TEAMMGMT], lp.management.data(), STRGet(0, kTextTMTitle), lp.offer.count,
                         LAYItemX(14), LAYItemY(14), 5, lp.offer.count, 1, 0, managementChosen);
  failed |= LadderCreate(&o[LP_OBJ_STATS], lp.statistics.data(), STRGet(0, kTextStatsTitle), 4, LAYItemX(15),
                         LAYItemY(15), 5, 4, 1, 0, statisticsChosen);
  // The text follows the same test as hubPressed(), so the button names the place it will lead to.
  failed |= ButtonCreate(&o[LP_OBJ_HUB], FEBTN_BUTTON, STRGet(0, LHHeldHere(*h) ? kTextHub : kTextConnect),
                         LAYItemX(17), LAYItemY(17), 2, hubPressed);
  // The text is provisional; LPOpen calls setAction() after the build to put in the one that fits
  // the league.
  failed |= ButtonCreate(&o[LP_OBJ_ACTION], FEBTN_BUTTON, STRGet(0, kTextSimulate), LAYItemX(19), LAYItemY(19), 2,
                         actionPressed);
  failed |= IconButtonIX(&o[LP_OBJ_EXIT], exitPressed);
  failed |= HelpButtonCreateId(&o[LP_OBJ_HELP], nullptr, helpRow(type));
  failed |= IconButtonFC(&o[LP_OBJ_PLAY], playPressed);
  failed |= IconButtonJO(&o[LP_OBJ_CONTROLLERS], controllersPressed);
  if (failed != 0) return false;
  // The play buttons and the hub button wait out the guard.
  for (int32_t i : {LP_OBJ_HUB, LP_OBJ_PLAY, LP_OBJ_CONTROLLERS})
    o[i].flags = static_cast<uint8_t>(o[i].flags & ~GUI_SELECTABLE);
  return true;
}

void leagueLine() {
  int number = 0;
  const char* name = DB_currentLeagueName(&number);
  const db::LeagueHeader* h = header();
  if (h && LHPlayoffsStarted(*h))
    std::snprintf(lp.leagueLine, sizeof lp.leagueLine, "%s (%s)", name ? name : "", STRGet(0, kTextPlayoffs));
  else
    std::snprintf(lp.leagueLine, sizeof lp.leagueLine, "%s", name ? name : "");
}

void freeScreen() {
  freeLogos();
  freePicture();
}

// A text centred at cx in a front-end font, white.
void printCentred(const char* text, int32_t cx, int32_t y, int32_t font) {
  if (!text || !*text) return;
  int32_t previous = 0;
  // If the current font cannot be read, font 0 is the one selected again afterwards.
  if (FONTGetCurrent(&previous) != 0) previous = 0;
  FONTSelect(font);
  FONTSetColours(0xFFFFFFFF, 0);
  FONTDrawString(FONT_CENTRE, cx, y, text);
  FONTSelect(previous);
}

int32_t deviceIcon(uint8_t device) {
  if (device == 0) return kIconKeyboard;
  if (device == 1) return kIconMouse;
  return kIconPads;
}
const char* deviceTag(uint8_t device) {
  if (device == 0) return "KEYB";
  if (device == 1) return "MOUS";
  return "PADS";
}

// The controller icons of the used slots: the home team's rightwards from
// 438, the away team's leftwards from 338. The all-star game's slots are
// the exhibition settings' two sides.
template <typename Fn>
void forEachIcon(Fn&& fn) {
  const db::LeagueHeader* h = header();
  // With no game left the current game is not a next game, so no icons are given out, and
  // LPPlayOrAsk() then finds nobody at the controls.
  if (!h || LPNextGameState == kLPNoGame) return;
  const db::SchedGame& g = h->currentGame;
  const bool allStar = LPIsAllStar(g);
  for (int side = 0; side < 2; ++side) {
    const int slot = side == 0 ? g.home : g.away;
    const int16_t* users = nullptr;
    const uint8_t* devices = nullptr;
    if (allStar) {
      users = ExhibSettings.users[side];
      devices = ExhibSettings.devices[side];
    } else if (slot >= 0 && slot < kLeagueSlots) {
      users = h->team[slot].users;
      devices = h->team[slot].devices;
    } else {
      continue;
    }
    // Counts used places only, so the icons close up. Users in places 1 and 4 of the home team
    // stand at 438 and 480, those of the away team at 338 and 296.
    int n = 0;
    for (int i = 0; i < 6; ++i) {
      if (users[i] == 0) continue;
      fn(devices[i], side == 0 ? kIconHomeX + kIconStep * n : kIconAwayX - kIconStep * n);
      ++n;
    }
  }
}

const char* centreMessage() {
  const db::LeagueHeader* h = header();
  if (!h) return "";
  // The end of the league takes precedence over the message that the game is not here. Any text
  // returned replaces the game's logos, texts and icons in LPPaint.
  if (LCLeagueOver(*h)) return STRGet(0, kTextLeagueOver);
  if (!LHHeldHere(*h) && !checkedOutHere(*h)) return STRGet(0, kLPTextNotHere);
  return "";
}

}  // namespace

// ---- the target table -----------------------------------------------------------------

LPTargetTable LPDefaultTargets() {
  LPTargetTable t{};
  t.calendar = CALOpen;
  t.playoffTree = PTOpenPlayoffs;
  t.tournamentTree = PTOpenTournament;
  t.weekSummary = WKOpen;
  t.rules = RUOpen;
  t.options = OPTOpen;
  LCDefaultTeamScreens(t.teamManagement);
  t.statistics[0] = TMOpen;
  t.statistics[1] = PSOpen;
  t.statistics[2] = MASKOpen;
  t.statistics[3] = USOpen;
  t.hub = LCOpen;
  t.connect = ConnectEnter;
  t.awards = AWOpen;
  t.controllers = CSOpen;
  t.start = FEStartGame;
  t.exhibition = GSOpenExhibition;
  return t;
}

const LPTargetTable& LPTargets() { return targets; }
void LPSetTargets(const LPTargetTable* table) { targets = table ? *table : LPDefaultTargets(); }

// Serves both as a task that shows the box and as the marker that managementChosen() and
// statisticsChosen() look for in the target table.
int32_t LPNotBuilt(int32_t arg) {
  RemoveProcessCallback(LPNotBuilt, arg);
  lp.lastMessage = GS_TEXT_NOT_READY;
  MenuDialog(STRGet(0, GS_TEXT_NOT_READY), 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

// ---- the screen ------------------------------------------------------------------------

int32_t LPOpenNextGame(int32_t arg) {
  // Records the screen in the list of opened ones and then opens it; LPOpen called directly leaves
  // that list alone. FEReturnScreen points here, so coming back records it again.
  FEOpenedScreens().push_back(FESCREEN_NEXTGAME);
  return LPOpen(arg);
}

int32_t LPOpen(int32_t arg) {
  // The task may have been queued under either name, so both are removed; removing only one could
  // leave the other to open the screen again.
  RemoveProcessCallback(LPOpenNextGame, arg);
  RemoveProcessCallback(LPOpen, arg);
  int32_t stored = 0;
  LPStored what = LPStored::Nothing;
  // The league's part runs before anything is drawn. It stores a finished game and decides whether
  // there is a screen to show; 'stored' keeps its message until the menu exists.
  const LPEntry entry = LPEnter(FEGameBlock(), &what, &stored);
  lp.returnBackdrop = 255;
  lp.lastMessage = 0;
  switch (entry) {
    case LPEntry::NoLeague:
      AddProcessCallback(targets.exhibition, 0);
      return 0;
    case LPEntry::Exhibition:
      gSettings.current_mode = FEMODE_EXHIBITION;
      CFGSave(gSettings);
      AddProcessCallback(targets.exhibition, 0);
      return 0;
    case LPEntry::Resume:
      // The saved game is in the live block: the front end leaves to play it.
      FEExitToGame();
      return 0;
    case LPEntry::Show:
      break;
  }
  // Must be set before the picture is requested, as pictureArrived() throws away a picture that
  // comes while the screen is not open.
  lp.open = true;
  lp.guardOver = false;
  BackdropFrameMode(5);
  BackdropSetKind(0);
  startPicture();
  prepare();
  leagueLine();
  FEScreenExit = LPClose;
  FEReturnScreen = LPOpenNextGame;
  FESetupKind = 255;
  LAYSelect("lp_scr.lay");
  // On failure the steps above are undone one by one. LPClose is not used, since no menu, paint
  // hook or guard task has been set up yet.
  if (!build()) {
    if (lp.objects) GUIFreeObjects(lp.objects, kObjectSlots);
    lp.objects = nullptr;
    freeScreen();
    lp.open = false;
    LAYRelease();
    FEScreenExit = nullptr;
    return 0;
  }
  setAction();
  // The guard starts after the build, so the time spent loading does not use it up.
  lp.builtAt = timerticks.load();
  AddProcessCallback(guardTask, 0);
  GUISetPostRedrawHook(LPPaint);
  MainMenu* menu = GUICreateMenu(lp.objects, LP_OBJECTS);
  if (menu) GUISetFocus(menu, &lp.objects[LP_OBJ_SKILL]);
  LAYRelease();
  if (stored != 0) message(stored);
  redrawAll();
  return 0;
}

int32_t LPClose(int32_t arg) {
  BackdropClearLogos();
  freeScreen();
  // From here on a late picture is dropped and LPPaint draws nothing, even if either is still
  // called.
  lp.open = false;
  GUILeaveScreen();
  GUISetPostRedrawHook(nullptr);
  lp.objects = nullptr;
  RemoveProcessCallback(LPClose, arg);
  RemoveProcessCallback(guardTask, 0);
  ScreenCleanup();
  if (lp.returnBackdrop != 255) {
    BackdropSetKind(lp.returnBackdrop);
    BackdropFrameMode(5);
  }
  // Cleared only if it is still this screen's, so an exit routine set by another screen survives.
  if (FEScreenExit == LPClose) FEScreenExit = nullptr;
  CFGSave(gSettings);
  // The close goes through even if the save fails; the message is queued and comes up after the
  // screen has gone.
  if (LHLoaded() && DB_saveLeague() != DB_OK) AddProcessCallback(showMessage, kLPTextWriteFailed);
  return 0;
}

void LPPaint() {
  if (!lp.open) return;
  if (lp.pictureState == kPictureReady && lp.picture && numshapes(lp.picture) > 0)
    putshapefade(getshape(lp.picture, 0), 300, 80, kFadeLevel);
  const char* centre = centreMessage();
  if (*centre) {
    printCentred(centre, 400, 200, 4);
    // Where the game is not here, the last result still appears under the message; when the league
    // is over, the message stands alone.
    if (!LCLeagueOver(*header())) printCentred(lp.lastResult, 320, kResultY, 0);
    return;
  }
  printCentred(lp.leagueLine, 320, 75, 4);
  for (int side = 0; side < 2; ++side) {
    const WIND* w = lp.logo[side];
    // A side without a team or without a loaded image is passed over, and the other side is still
    // drawn.
    if (!w || !w->pixelbase) continue;
    putshapefade(w->pixelbase, kLogoCentreX[side] - shapewidth(w->pixelbase) / 2, kLogoTop, kFadeLevel);
  }
  if (LPNextGameState != kLPNoGame) printCentred(STRGet(0, kTextCaption), 320, kCaptionY, 4);
  printCentred(lp.date, 320, kDateY, 4);
  printCentred(lp.lastResult, 320, kResultY, 0);
  printCentred(lp.opponent, 320, kOpponentY, 0);
  forEachIcon([](uint8_t device, int32_t x) {
    if (const uint8_t* icon = FEBtnShape(deviceIcon(device))) putshapefade(icon, x, kIconY, kFadeLevel);
  });
}

void LPPlay() {
  CFGSave(gSettings);
  const db::LeagueHeader* h = header();
  if (!h || h->userSlot == kNoSlot) return;
  if (!allowed()) return;
  beginGame(targets.start, 0, 255);
}

void LPPlayOrAsk() {
  const db::LeagueHeader* h = header();
  if (!h) return;
  // A remote opponent counts as somebody playing, so the question is asked only when the game is
  // local and no controller is set for either team.
  bool someone = remoteGame(*h);
  forEachIcon([&someone](uint8_t, int32_t) { someone = true; });
  if (someone) {
    LPPlay();
    return;
  }
  lp.lastMessage = kTextAskPlay;
  MenuDialog(STRGet(0, kTextAskPlay), 320, 240, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, askAnswered);
}

LPView LPCurrentView() {
  LPView v;
  v.open = lp.open;
  v.objects = lp.objects;
  v.action = lp.action;
  v.userTeamCount = lp.userTeamCount;
  v.userTeamRows = userTeamRows(lp.userTeamCount);
  for (int32_t i = 0; i < lp.userTeamCount; ++i) v.userTeamSlots[i] = lp.userSlots[static_cast<size_t>(i)];
  v.lastResult = lp.lastResult;
  v.date = lp.date;
  v.opponentLine = lp.opponent;
  v.leagueLine = lp.leagueLine;
  // Asked only while the screen is open, so a closed screen reports no message even if the league
  // has one.
  v.centreMessage = lp.open ? centreMessage() : "";
  v.logoTeam[0] = lp.logoTeam[0];
  v.logoTeam[1] = lp.logoTeam[1];
  forEachIcon([&v](uint8_t device, int32_t x) {
    // Two sides of six places give at most twelve icons, and this keeps the view's arrays within
    // that number.
    if (v.iconCount >= 12) return;
    v.iconX[v.iconCount] = x;
    v.iconTag[v.iconCount] = deviceTag(device);
    ++v.iconCount;
  });
  // Reports the flag that guardTask() sets, not the clock test of guardOver(), so it turns true
  // only once the buttons are selectable.
  v.guardOver = lp.guardOver;
  v.lastMessage = lp.lastMessage;
  return v;
}

void LPResetScreen() {
  // The pointers are overwritten and nothing is freed or cancelled, so the screen has to be closed
  // before this is called.
  lp = Screen{};
  targets = LPDefaultTargets();
}
