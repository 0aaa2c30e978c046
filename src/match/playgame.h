// Playing one match: preparing it from the game block, building the match
// world, running the frame loop until the match ends and tearing it all down
// again in a fixed order; the end of a period, the next period, the uniform
// choice, the playoff test and the attract demo's camera.
#pragma once

#include <array>
#include <cstdint>

#include "shell/gameinfo.h"

// The game block being played (set by the caller before PGPrepareGame).
extern db::GameInfo* pggame;

// Game modes ("Current Mode").
inline constexpr int kModeExhibition = 0;
inline constexpr int kModeDemo = 1;
inline constexpr int kModeShootout = 2;
inline constexpr int kModeSeason = 3;
inline constexpr int kModePlayoffs = 4;
inline constexpr int kModeTournament = 5;
inline constexpr int kModeGroupLeague = 6;
inline constexpr int kModeTournamentPair = 7;

// Load requests (game block offset 54).
inline constexpr int kLoadNone = 0;
inline constexpr int kLoadSavedGame = 1;
inline constexpr int kLoadHighlight = 2;

// The settings the match reads and writes back. The shell's settings
// record fills them before a match and takes the changes afterwards.
struct PlaySettings {
  int32_t currentmode = kModeExhibition;  // "Current Mode"
  int32_t currentleague = 0;              // "Current League"
  int32_t rush = 0;                       // "Rush": wait for the front end's intro
  int32_t accelerator = 0;                // "3D Accelerator"
  int32_t interlacing = 0;                // "Interlacing" 0, 1, 2
  int32_t camera = 0;                     // "Camera"
  int32_t windowsize = 10;                // "Window Size", tenths of the screen
  int32_t reversecam = 0;                 // "Reverse Cam"
  int32_t detail = 0;                     // the detail options, one bit each
  int32_t playerdetail = 0;               // "Player Detail"
};
extern PlaySettings playsettings;

// Services of the shell that the preparation and tear-down use, each field
// named after the function it holds (the default table, playgamedefaultops,
// sets each from the function of the same name; no entry is ever null).
// The database's own functions are held directly; the others are the
// match's view of a shell service, stand-ins (playgame_standin.cpp) until
// the shell provides them: no user record can be read (the user log is not
// read yet), no league caches are freed, no league is loaded, the settings
// are not written.
struct PlayGameOps {
  // Fills the statistics part of the constructed game (null on failure).
  db::GameInfo* (*DB_loadConstructedGame)(db::GameInfo* block);
  // Reads user n's record from the user log (and frees the copy); nonzero
  // when it could be read.
  int (*PGReadUser)(int user);
  // Frees the league caches; shuts the database down.
  void (*PGFreeLeague)();
  void (*DB_shutdown)();
  // The loaded league's header flags (bit 0x10 playoffs under way); -1
  // when no league is loaded.
  int (*PGLeagueFlags)();
  // Writes the settings.
  void (*PGSaveSettings)();
};
extern PlayGameOps playgameops;
extern const PlayGameOps playgamedefaultops;

int PGReadUser(int user);
void PGFreeLeague();
int PGLeagueFlags();
void PGSaveSettings();

// Headless runs (tests, the match runner) do not wait for the front end's
// intro report. Otherwise the wait ends after this many timer ticks.
extern bool pgheadless;
inline constexpr int32_t kPGIntroWaitLimit = 1200;  // 10 s

int PGGameMode();

// Back to the state before any match: no highlight playing, no load file,
// the demo camera at its start (the match-wide reset calls it). What the
// match is handed (the game block, the settings, the headless switch, the
// shell's services, a requested end) is left as it is.
void PGResetState();
// What the match is handed back to a fresh program's: no game block,
// default settings, not headless, the default shell services, no end
// requested.
void PGResetSettings();

// Seeds the match, sets up the human controller slots and closes the
// league database.
void PGPrepareGame();
// Runs one whole match; returns 1.
int PGPlayGame();
// Ends the match from outside its frame loop (the program is quitting):
// a match being played stops at its next frame and runs its whole
// tear-down; one that has not reached its frame loop yet (the loading
// screen, the wait for the front end's intro) stops before its first
// frame. The request lasts until a match has ended on it. Main thread only.
void PGRequestEnd();
// True while an end is requested and no match has ended on it yet.
bool PGEndRequested();

// End of a period (the clock at 0:00 with play live, or an overtime ended
// by a goal).
void PGPeriodOver();
// The next period, at the end of an intermission.
void PGNextPeriod();
// The side (0, 1) when a win decides the cup for it, else -1.
int PGCupDecider(int side);
// The playoff test.
bool PGIsPlayoffGame();
// Seconds of a period: 120 in the attract demo, 300 in a regular-season
// overtime, else by the rules word (300, 600, 1200).
int PGPeriodLength();

// Uniform table: per team 0-47 the first uniform number plus 164 and the
// number of uniforms.
struct UniformRow {
  int16_t first;
  int16_t count;
};
inline constexpr int kUniformTeams = 48;
extern const std::array<UniformRow, kUniformTeams> pguniformtable;
// The uniform a side wears (draws GMRandom for teams of three or more
// uniforms). A team number outside the table gets uniform 1 + side, no draw.
int PGChooseUniform(int side, int team);

// The attract demo's camera process (an in-game process).
inline constexpr std::array<int32_t, 5> kDemoCameraCycle = {0x6000, 0x6300, 0x6500, 0x6100, 0x6200};
int PGDemoCameraProcess(intptr_t argument);
void PGResetDemoCamera();

// The file played with a load request ("ZEBOR%03d.GAM" or ".HLT"), empty
// without one.
const char* PGLoadFileName();
// True while a highlight plays.
bool PGHighlightPlaying();
