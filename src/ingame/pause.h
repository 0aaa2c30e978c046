// The pause menu: its state words, the requests queued while paused, the
// saved-game name table, the period-end pause and the menu's own pieces
// (header panel, colour stripe). The match reaches it through
// ingame/ingame.h; the sub-menus and the statistics screens use this header.
//
//   pausemenu.cpp   opening, items, resume/quit/restart, period-end pause,
//                   request queue, header and stripe
//   pausesave.cpp   saved-game name table, name entry, PAUSESaveGame
//   pausenet.cpp    network forms: pause and resume asked of the host,
//                   requests sent one a frame, the waiting box
//
// Everything runs on the main thread as in-game processes, except
// PAUSEIsActive, which the control sampler also reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/ugi.h"

struct TickInput;
struct WIND;

// The five state words; a fresh program holds 0, 0, 1, 0, 0.
struct PauseState {
  int32_t restoreskip = 0;       // the next closing must not restore the game-flow snapshot
  int32_t pauseactive = 0;       // a pause is in force
  int32_t notinpausescreen = 1;  // 0 while the pause menu itself is up
  int32_t linklost = 0;          // 0, 1 detected, 2 handled
  int16_t periodend = 0;         // the pause was opened by the end of a period
};
extern PauseState pausestate;

// Requests made while paused, sent as team commands on resume.
struct PauseRequestQueue {
  uint8_t goalie = 0;             // bit 0 home, bit 1 away: command 13
  uint8_t request[2][8] = {};     // slots 0-5: a team command code, 0 none
  uint8_t strategyresend = 0;     // line changes were switched off
};
extern PauseRequestQueue pauserequests;

inline constexpr int kPauseNames = 100;        // numbers 100-199
inline constexpr int kPauseNameLength = 12;
inline constexpr int kPauseNamesCompared = 99;
// The saved games of the user directory by number - 100.
struct SavedGameNameTable {
  int32_t count = -1;    // negative until scanned
  int32_t current = -1;  // index of the current save, -1 none
  char names[kPauseNames][kPauseNameLength + 1] = {};
};
extern SavedGameNameTable savedgamenames;

// Text numbers of string slot 0 the pause menu shows.
namespace pausetext {
inline constexpr int kSave = 512, kStats = 369, kRules = 370, kDetails = 371, kEditLines = 367, kCoach = 372,
                     kGoalie = 328, kReplay = 366, kResume = 374, kRestart = 42, kQuitLeague = 551, kQuit = 375,
                     kTitle = 365, kTitleLinkLost = 593, kLive = 594;
}

// The items in table order; an item's place in the menu is its order among
// the present ones.
enum PauseItem : int32_t {
  kPauseSave,
  kPauseStats,
  kPauseRules,
  kPauseDetails,
  kPauseEditLines,
  kPauseCoach,
  kPauseGoalie,
  kPauseReplay,
  kPauseResume,
  kPauseRestart,
  kPauseQuit,
  kPauseItemCount
};

// What the item table depends on, read from the match when the menu opens.
struct PauseSituation {
  bool periodend = false;
  int femode = 0;          // 2 shootout, 3-7 league modes
  bool network = false;    // network role 3 or 4
  bool started = true;     // not period 0 with the full period length on the clock
  bool over = false;       // stoppage kind 2
  bool linklost = false;
  bool trophy = false;     // play flag bit 7
};
struct PauseLayout {
  std::vector<int32_t> items;  // PauseItem values present, in order
  int32_t height = 0;          // H = 108 + 28 x items
  int32_t focus = 0;           // index into items: resume or restart, else quit
  int32_t quittext = 0;        // 551 or 375
  bool rulesreachable = true;  // unlinked in the shootout mode
};
PauseSituation PAUSEReadSituation();
PauseLayout PAUSEPlanItems(const PauseSituation& s);

// The open menu's item buttons (tests and the golden images).
GUIObject* PAUSEItemObject(int32_t item);
bool PAUSEMenuUp();

int PAUSEOpenForm(intptr_t form);
void PAUSEFreeze();
void PAUSEResume(int quit);
void PAUSECancel();
int PAUSEKeyLimiter(TickInput* record);
int PAUSECloseTask(intptr_t quit);
int PAUSEEnableInputTask(intptr_t argument);
int PAUSERestoreTask(intptr_t argument);
int PAUSEResumePopupsTask(intptr_t argument);
int PAUSERestartTask(intptr_t argument);

void PAUSEQueueGoaliePull(int side);
void PAUSEQueueRequest(int side, int slot, int code);
void PAUSEClearRequests();
void PAUSESetStrategyResend();
void PAUSELinkConfirmLines();

// Outcome of a quit in the file-kind word: 0 finished, 1 league game saved,
// 3 abandoned. league: FE mode 3-7 and not a highlight; saved: the league
// save's result (asked only when it matters).
int PAUSEQuitOutcome(bool network, bool started, bool league, bool periodendorover, int (*save)());

// Header panel of 22 items and the stripe item.
int32_t PAUSEHeaderCreate(GUIObject* object, int32_t title, int32_t x, int32_t y, int32_t width, int32_t height);
// The status line's text and the fade-out it asks for (-1 none, 0 without
// the stream, 1 with it).
std::string PAUSEStatusText(bool periodendorover, int femode, int period, int secondsleft, int periodlength,
                            int* fadeout);
int32_t PAUSEMakeStripeItem(GUIDrawItem* item, int32_t width, int32_t height, uint8_t* stripe);
int32_t PAUSEDrawStripe(int32_t x, int32_t y, GUIDrawItem* item);
// Runs of equal pixels of a row: (start, length, value) triples.
struct PauseRun {
  int32_t start, length;
  uint8_t value;
};
std::vector<PauseRun> PAUSEStripeRuns(const uint8_t* row, int32_t width);
// PAUSESetShapeFiles (ingame/ingame.h) gives the shapes below.
// A shape of the common file, or of a side's (0 home, 1 away) logo file;
// null when the file is not loaded, the side is not 0 or 1, or the tag is
// missing.
uint8_t* PAUSECommonShape(const char* tag);
uint8_t* PAUSETeamShape(int side, const char* tag);
// True when nobody will answer a menu: no local user, or a headless run
// whose input script is spent (tests decide with PAUSESetAttendedForTests).
bool PAUSENobodyAtControls();
// The "LOGO" shape of a side's logo file; null when the file is not loaded.
uint8_t* PAUSETeamLogo(int side);

// ---- saving (pausesave.cpp) ----
// Fills the table from the user directory's saved games 100-199 once.
void PAUSEScanSavedGames();
int PAUSESaveGame(const char* name, int slot, int overwrite);
// The name table index matching name (case ignored) among the first 99, -1.
int PAUSEFindName(const char* name);
// The name entry: applies one key (8, 0x5300, 0x4B00 erase; others
// appended) to the buffer; true when it changed.
bool PAUSENameKey(std::string* name, int32_t key);
// What Enter on a name does: 0 saved (or tried) under a new number, 1 the
// overwrite question (index in *match), 2 the table-full question, 3 the
// entry closes (empty name).
int PAUSENameEnter(const std::string& name, int* match);
int PAUSESaveNameTask(intptr_t argument);
void PAUSESaveNameClose();
void PAUSEStartNameEntry();
// The name panel's buffer (without the cursor).
const std::string& PAUSEEnteredName();
void PAUSESaveResetState();

// ---- network play (pausenet.cpp) ----
// What the network forms ask of the network client (net/netclient.h): 0
// when the request was taken, nonzero while it must be asked again next
// frame. Tests put recorders in place of a real peer.
struct PauseNetOps {
  int (*requestpause)(int kind);
  int (*requestresume)(int kind);
  int (*sendcommand)(uint32_t word);  // home command << 4, away << 10
};
extern PauseNetOps pausenetops;
// The waiting box as shown (tests and the golden images); the surface is
// null while none is shown or where no display manager runs.
bool PAUSEWaitBoxShown();
const WIND* PAUSEWaitBoxSurface();
// Forgets the waiting box and puts the network client's operations back.
void PAUSENetResetState();

// Back to a fresh program's pause state (INGAMEResetState calls it).
void PAUSEResetState();
