// The front end: the menu world the game's main function enters before and
// between matches. One FEMain call is one visit: FEInit, the first screen
// (FEStartup), the screens, FEShutdown. A screen ends the visit by setting
// FEExitFlag (FEExitToGame after FEStartGame has built the game block and
// started the pre-game announcer, FEExitToQuit from the exit dialog).
//
// Where each prefix lives (files of src/frontend/):
//   FEMain, FEInit, FEStartup, FEShutdown, FEExitTo*, FEMode, FESetMonoLevel,
//   FESetFadeObject, FEFadeObjectTask, ExhibSettings   feshell.cpp
//   FEStartGame, FEIntro*, FESetIntroDone, FEStartGameArgs   fegame.cpp
//   FEPlayMusic, FEMusic*, FEAudioShutdown   femusic.cpp
//   FEScreenEnter, FEScreenLeave (the screen task protocol)   fescreen.cpp
//   FEExitDialog, FEExitWord*, FEExitDialogClosed, FENetUnlock   exitdialog.cpp
//   LOGO*, TeamColourTable, FETeamColour   logos.cpp (logos.h)
//   FEPhotoShape  checked player photos: photos.cpp (photos.h)
//   MU*    the match-up and loading picture: matchup.cpp (matchup.h)
//   DATE*  dates.cpp
//   FL*    the load list and the saved-game title table: loadlist.cpp
//          (loadlist.h); the load and delete pop-up, FELeagueLoaded and
//          FLStartSavedGame: loadpopup.cpp (loadpopup.h)
//   CS*    controller select: the slot rules ctrlselect.cpp, users,
//          profiles and the network choices packet ctrldialogs.cpp, the
//          local screen ctrlscreen.cpp, the user, name and mouse dialogs
//          and CSConfigTask ctrldialogs_screen.cpp (ctrlselect.h,
//          ctrldialogs.h)
//   CC*    controller configuration: the model ctrlconfig.cpp, the
//          keyboard and pad screens ctrlconfig_screen.cpp (ctrlconfig.h)
//   GS*    the game set-up screen: gamesetup.cpp (gamesetup.h; its enter
//          tasks are declared in screens.h)
//   OPT*, DET*   the options and details pop-ups: options.cpp (options.h)
//   RU*    the rules pop-up: rules.cpp (rules.h)
//   TS*    the team comparison screen: teamselect.cpp (teamselect.h)
//   LPOpenNextGame   the league next-game screen: league/nextgame_screen.cpp
//   CRED*  the credits show: credits.cpp, credits_steps.cpp (credits.h)
//   PT*    the playoff and tournament trees: the bracket rules
//          playofftree.cpp, the screens playofftree_screen.cpp
//          (playofftree.h)
//   COACH* the coach strategy screen: coach.h (rules coach.cpp, the
//          screen coach_screen.cpp)
//   MASK*  the goalie mask showcase: masks.h / masks.cpp
//   ST*    the statistics screens' shared column mechanism: statcols.h
//   PS*, StatsScreenTable   player statistics: plystat.h (plystat*.cpp)
//   TM*    team statistics and the standings rules: teamstat.h
//   US*    user statistics: userstat.h
//   StatTableExport   the statistics export file: statexport.h
//   CAL*   the season calendar's grid, games and results: calendar.h
//          (calendar.cpp; the screen calendar_screen.cpp)
//   WK*    the week summary's weeks, trades, injuries, scorers: weeksummary.h
//          (weeksummary.cpp; the screen weeksummary_screen.cpp)
//   AW*, AwardTable   award winners, history, shown values: awards.h
//          (awards.cpp, awards_history.cpp; the screen awards_screen.cpp)
//   FEServices   the services of other subsystems the front end calls:
//          feservices.h / feservices.cpp
//
// Everything runs on the main thread. The announcer's end hook
// (FEIntroSpeechEnd) is called from the sound service, a system task, so it
// may run inside any wait that runs servicesystemtasks.
#pragma once

#include <cstdint>

#include "shell/dbrecords.h"

struct GUIObject;
namespace db {
struct GameInfo;
struct ConstructedGame;
}

// ---- the exit flag and the mode ---------------------------------------------------

// 0 stay in the front end, 1 leave and play a match, 2 quit.
extern int32_t FEExitFlag;
inline constexpr int32_t FE_STAY = 0;
inline constexpr int32_t FE_PLAY = 1;
inline constexpr int32_t FE_QUIT = 2;

// Front-end modes ("Current Mode"): 0 exhibition, 1 attract demo, 2
// shootout, 3..7 the league types (season, playoffs, tournament with medal
// round, group league, tournament without medal round).
int32_t FEMode();
// The title text of a mode's statistics screens: 155 + mode for modes 2-6,
// the tournament's 160 for mode 7 too, the exhibition's 155 for any other.
int32_t FEModeTitleText(int32_t mode);
inline constexpr int32_t FEMODE_EXHIBITION = 0;
inline constexpr int32_t FEMODE_ATTRACT = 1;
inline constexpr int32_t FEMODE_SHOOTOUT = 2;
inline constexpr int32_t FEMODE_SEASON = 3;
inline constexpr int32_t FEMODE_PLAYOFFS = 4;
inline constexpr int32_t FEMODE_GROUPLEAGUE = 6;

// ---- the visit ---------------------------------------------------------------------

// Runs the front end until its exit flag is set: 1 when the flag is 1 (play
// a match; the game block is built and the announcer speaks), 0 otherwise.
int32_t FEMain();
// Start-up of the front end: the database, the audio (unless the no-sound
// flag is set), the front-end strings of "Language" in slot 0, the GUI,
// font 4, the backdrop and the logos. Clears FEScreenExit.
void FEInit();
// The first task (argument ignored; removes itself): settings, the
// exhibition settings of chunk 11, the first screen by FEMode. A "Current
// League" that no longer exists is set to 0 and the exhibition set-up opens.
int32_t FEStartup(int32_t arg);
// Tear-down: one more dispatch (queued exit tasks run), the music watch
// removed, the match-up data (flag 1), everything the front end allocated
// freed, the fade-out of the audio (flag 2), the match-up picture (flag 1).
void FEShutdown();
void FEExitToGame();
void FEExitToQuit();
// Nonzero once a window close has queued the front end's end (the quit
// task runs at the next dispatch). Loops of their own that run no
// dispatch, such as the credits show, end on it.
extern int32_t FECloseQueued;

// ---- screen bookkeeping ---------------------------------------------------------

using FETask = int32_t (*)(int32_t arg);
// The exit task of the current main screen (null: none).
extern FETask FEScreenExit;
// The enter task of the main screen sub-screens return to.
extern FETask FEReturnScreen;
// The variant of the game set-up screen open: 0 exhibition, 6 shootout,
// 255 none.
extern uint8_t FESetupKind;

// The screen task protocol every screen uses.
//   Enter: FEScreenEnter removes the enter task, selects the layout and
//   lets the screen build its widgets through build (which returns the
//   object array, its count and the focus); it then installs the paint
//   hook, creates the menu with the focus, forgets the layout and posts a
//   full redraw. A main screen passes its exit task (FEScreenExit) and,
//   where it is a return point, its enter task (FEReturnScreen).
//   Exit: FEScreenLeave tears the screen down (GUILeaveScreen), clears the
//   paint hook, runs the screen's write-back and removes the exit task.
struct FEScreenBuild {
  GUIObject* objects = nullptr;
  int32_t count = 0;
  GUIObject* focus = nullptr;
  void (*paint)() = nullptr;
};
// 0 when the screen is up; 1 when build failed (nothing is left behind and
// the enter task is removed all the same).
int32_t FEScreenEnter(FETask enter, int32_t arg, const char* layout, bool (*build)(FEScreenBuild* out),
                      FETask exitTask, FETask returnTo);
void FEScreenLeave(FETask exitTask, int32_t arg, void (*writeback)());

// ---- the exhibition settings -------------------------------------------------

// The front end's copy of chunk 11 of the exhibition file (46 bytes).
extern db::ExhibSettings ExhibSettings;
// Writes ExhibSettings back to chunk 11; 0 or the database's error.
int32_t FEWriteExhibSettings();

// ---- the game and the pre-game intro ------------------------------------------

// The game block the front end builds and hands to the match (the match's
// pggame points at it once FEStartGame has run). It survives the visit.
db::GameInfo& FEGameBlock();

// A screen's start (argument ignored): builds the game block (local games),
// starts the pre-game announcer and sets the exit flag to 1.
int32_t FEStartGame(int32_t arg);
// The announcer's arguments FEStartGame chooses for a game block: first
// team T, game of the series G, situation S, road R, home H.
struct FEIntroArgs {
  int32_t team, game, situation, road, home;
};
FEIntroArgs FEStartGameArgs(const db::ConstructedGame& game, int32_t mode, const db::LeagueHeader* league);
// The announcer's situation code alone (first rule that applies).
int32_t FEIntroSituation(const db::ConstructedGame& game, int32_t mode, const db::LeagueHeader* league);

// The pre-game intro counter: 0 while the announcer speaks, nonzero once it
// is done (or there is none). The match set-up and the loading bar wait on
// it. Read directly; FESetIntroDone sets it.
extern int FEIntroDone;
void FESetIntroDone(int32_t value);
// The announcer's end hook: the match-up picture's final form (or its
// cancellation), the front-end audio closed, the counter incremented.
// Returns the counter before the increment.
int32_t FEIntroSpeechEnd();

// ---- music ------------------------------------------------------------------------

inline constexpr int32_t FE_MUSIC_FIRST_ROW = 76;
// Queues two different front-end tracks (rows 76..78): with first = 1 the
// first is played at once and the watch task is registered.
void FEPlayMusic(int32_t first);
// The watch task (every 60 s): refills the queue when at most one file is
// queued and the position is below 60000.
int32_t FEMusicWatch(int32_t arg, int32_t late);
// Fades the stream out over one second, then plays the track (a file row).
void FEMusicSwitch(int32_t track);
int32_t FEMusicSwitchTask(int32_t due);
// Optionally fades the stream to silence (55 ticks), then closes the
// front-end audio.
void FEAudioShutdown(int32_t fade);

// ---- odds and ends ------------------------------------------------------------------

void FESetMonoLevel(int32_t level);
GUIObject* FESetFadeObject(GUIObject* object);
int32_t FEFadeObjectTask(int32_t arg, int32_t late);

// ---- the exit dialog --------------------------------------------------------------

// Opens the exit dialog on event 12 (pressed); also called directly.
int32_t FEExitDialog(GUIObject* object, int32_t event);
// The hidden-word watcher (one key a frame while the dialog is open).
int32_t FEExitWordTask(int32_t arg);
// The dialog's close callback: pops the pointer limit, stops the watcher.
void FEExitDialogClosed(void* userdata, int32_t result);
// Nonzero once "DIVAZUDIDOVED" was typed; never cleared. The connection
// screen offers TCP/IP for every game kind whatever its value.
extern int32_t FENetUnlock;
// The watcher's matching step, for one typed character (already any case):
// returns the word completed by it (0..2), else -1. index and position are
// the word in progress (-1 none) and its next letter.
int32_t FEExitWordStep(int32_t* index, int32_t* position, int32_t key);

// ---- load and save lists (loadlist.h) ----------------------------------------------

void FLScanSavedGames();

// ---- the match-up picture (full interface in matchup.h) ----------------

void MUFreeScreen();
void MUShowProgress(int32_t percent);

// Back to the state of a program that has not run the front end: exit flag
// 0, no intro done, the saved games not scanned, no network unlock, no
// match-up picture. The match-wide reset for tests calls it.
void FEResetState();
// The modules' own resets, called by FEResetState.
void FEMusicResetState();
void FEExitDialogResetState();
