// The game's main function: the start-up checks, the start of the engine
// and the game's services in a fixed order, the loop that alternates the
// front end and the match, and the shut-down that saves the settings.
//
// Start-up order: random seeds; single-instance check; CPU type, debug
// level 0, default allocation flags 0x300; option defaults; free space of
// drive C (below 30720 KB and above 0 ends with a message and code 1);
// memory manager; settings (CFGLoad) brought into range; installation check
// (the exhibition database must exist and be writable, else a message in
// the settings' language and code 1); timer and engine; sound probe; the
// display must be up; install locations; the data files the front end and
// the match need (a missing or damaged one ends with a message naming it
// and code 4); CPU clock; joysticks; the
// asynchronous load table; the intro under the keyboard hook. Then the main
// loop and the shut-down.
//
// Everything main calls that lives in another subsystem goes through one
// table of operations (MainServices) so that tests can replace one service
// (the free-space query, the front end's answers) and so that services still
// being built elsewhere are reached through one clearly marked place.
//
// Where the shell (shell/) keeps what, by name prefix (header and .cpp of the
// same name unless noted):
//   MAIN*        gamemain.h (also GameMain, nosoundflag, PBPLoadOption)
//   CFG*, REG*   config.h: the settings record; REG* the settings store
//   RF*          resfile.h the resource-file table; rfload.h RFLoad*ById;
//                rfasync.h RFAsync*, RFLoadPhoto; rffile.h file* host wrappers
//   STR*         strings.h;  UL*  userlog.h;  MEM*  memalloc.h
//   SYS*         survey.h (also GetTimeMS)
//   DB_*         the league database, by topic: dbfile.h files, chunks and
//                records; dbdate.h dates; leaguecache.h the caches, created
//                players and the post-game update; leaguestats.h statistics;
//                gameinfo.h the game block; attributes.h ratings. Records in
//                dbrecords.h (namespace db), file access in dbio.h (dbio::)
//   DB*, BR*     dbug.h: the profiler (no underscore after DB)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace db {
struct GameInfo;
}

// ---------------------------------------------------------------- values

// Team overrides handed to the match preparation; -1 none.
extern int32_t MAINHomeOverride;
extern int32_t MAINAwayOverride;
// Option read by the 3-D scene set-up (0).
extern int32_t MAINSceneOption;
// Option read by the commentary bank loader (0; non-zero selects an extra
// loading step).
extern int32_t PBPLoadOption;
// 1 when the sound probe found no device; the sound start-up reads it.
extern int32_t nosoundflag;
// The game font (resource row 157), loaded on the first match, kept for the
// program's life; null until then or when it could not be loaded.
extern void* MAINGameFont;

inline constexpr const char* kMainTitle = "ZEBOR";
inline constexpr uint8_t kMainDisplayConfig = 0x45;
inline constexpr uint32_t kMainDefaultAllocFlags = 0x300;
inline constexpr uint32_t kMainMinFreeKB = 30720;
inline constexpr int32_t kMainMemNodes = 700;
inline constexpr int32_t kMainMemLimit = 2560000;
inline constexpr int32_t kMainTimerHz = 120;
inline constexpr int32_t kMainAsyncSlots = 12;
inline constexpr int32_t kMainFontRow = 157;
inline constexpr int32_t kMainTrophyRow = 353;
// The exhibition database's file number.
inline constexpr int32_t kMainExhibitionFile = 1;

// Exit codes.
inline constexpr int32_t MAIN_EXIT_OK = 0;             // normal end; another copy was running
inline constexpr int32_t MAIN_EXIT_NO_SPACE = 1;       // not enough free disk space
inline constexpr int32_t MAIN_EXIT_NOT_INSTALLED = 1;  // installation check failed
inline constexpr int32_t MAIN_EXIT_NO_DISPLAY = 2;     // the display did not come up
inline constexpr int32_t MAIN_EXIT_BAD_FILE = 4;       // a data file needed at start is missing or damaged

// The free-space message (one text in four languages).
extern const char kMainNoSpaceText[];
// The installation message for a "Language" setting (0..3; anything else
// gives English).
const char* MAINNotInstalledText(int32_t language);
// The message for a data file that is missing or damaged: the installation
// message of the language, then the row's file as the installation holds it
// ("GUI\\FRONT.ENG", "REQUIRED\\VREQ.VIV (MENUIO.FSH)" for an archive entry).
std::string MAINBadFileText(int32_t language, int32_t row);

// ---------------------------------------------------------------- services

// What main calls in other subsystems, each field named after the function
// it holds. Every field has a default: the real service, or a marked
// stand-in (in gamemain.cpp) while that service is being built. The table is
// always complete; tests replace single fields.
struct MainServices {
  // Local time for the seeds: seconds and minutes.
  void (*readlocaltime)(int32_t* seconds, int32_t* minutes);
  // Takes the single-instance lock of the title. 0 when this is the only
  // copy; non-zero when another copy runs (that copy has been raised).
  int32_t (*singleinstance)(const char* title);
  // Free space of a drive in KB (0 when the query cannot tell).
  uint64_t (*SYSFreeDiskKB)(char drive);
  // Engine start-up (threads, display, palette, timer, CPU clock, keyboard,
  // mouse, fonts), over the engine services of the display.
  void (*initengine)();
  // 1 when the display came up.
  int32_t (*displayup)();
  // Sets the display mode (0 for the defaults).
  int32_t (*setmode)(int32_t width, int32_t height, int32_t depth);
  // Writes the display configuration byte.
  void (*setdisplayconfig)(uint8_t config);
  // Clears the Ctrl+Esc quit switch of the key reader.
  void (*clearctrlescquit)();
  // Sound device probe: capability bits, 0 when no device answers.
  int32_t (*sndcaps)(int32_t device);
  // The data files the front end and the match need: the first row that is
  // missing or damaged, 0 when all are sound (FECheckFiles).
  int32_t (*checkfiles)(int32_t language);
  // The joysticks of the match hot keys.
  void (*JOYSetup)();
  // The asynchronous load table: its slot count, 0 when it cannot start.
  int32_t (*RFAsyncInit)(int32_t slots);
  void (*RFAsyncShutdown)();
  // The keyboard hook (alternative mode; callback as cmn/window.h's
  // KeyHookCallback, or null).
  void (*installkeyhook)(int32_t altmode, int32_t (*callback)(int32_t modifier, int32_t key, int32_t pressed));
  void (*removekeyhook)();
  void (*INTPlayIntro)();
  void (*INTCleanup)();
  // The front end: 1 play a match, 0 quit.
  int32_t (*FEMain)();
  void (*clearfeexitflag)();
  // One match: preparation with the team overrides, the frame loop's hook,
  // the match itself.
  void (*preparegame)(int32_t home, int32_t away);
  void (*GLNullHook)();
  int32_t (*playgame)(int32_t mode);
  // The game block of the match just played (null when none).
  db::GameInfo* (*gameblock)();
  // Local human users of each side of the game block.
  void (*countusers)(const db::GameInfo& game, int32_t users[2]);
  void (*setfont)(const void* font);
  void (*AUDInit)();
  void (*AUDShutdown)();
  void (*MOVPlay)(int32_t row, int32_t a, int32_t b, int32_t c, int32_t d);
  void (*DB_freeLeague)();
  void (*DB_shutdown)();
  // Brings the main window to the front.
  void (*raisemainwindow)();
  // Ends the window thread before the program leaves, so that nothing of
  // the window layer runs while the program's statics are torn down.
  void (*closemainwindow)();
  // Ends the match being played, or the next one before its first frame
  // (the window was closed).
  void (*PGRequestEnd)();
};

// The services in use (the defaults until replaced).
const MainServices& MAINServices();
// Replaces the services; null restores the defaults.
void MAINSetServices(const MainServices* services);
// The defaults.
MainServices MAINDefaultServices();
// Tests: the values above at their load values (no game font: tests free the
// memory it lives in) and the default services.
void MAINReset();

// ---------------------------------------------------------------- operations

// Closing the window between two visits of the front end (the match, its
// loading screen, the trophy movie) quits the program the way the exit
// dialog does: the match ends and runs its tear-down, no front end is
// visited again, and the shut-down frees the league, the database and the
// load table and writes the settings; the program ends with code 0. The
// front end handles a close while it runs itself. 1 once such a close has
// come, until the next GameMain.
int32_t MAINQuitRequested();

// The whole program: returns the process exit code.
int32_t GameMain(int argc, char** argv);

// Sets the option defaults of the values above; the arguments are ignored.
// Returns argc.
int32_t MAINDefaults(int argc, char** argv);
// One match: the game font on first use, then the preparation and the match.
// Returns 0.
int32_t MAINPlayMatch();
// The CPU clock in Hz: cpuspeed (cmn/cpu.h), which the engine start-up
// measured. Main does not measure again: a measurement costs start-up time.
int64_t MAINReadCPUClock();
// 1 when the trophy movie is due after the match just played.
int32_t MAINTrophyDue();
// The trophy test over a game block with the local users of each side.
int32_t MAINTrophyDueFor(const db::GameInfo& game, const int32_t users[2]);
// The accelerator outcome recorded in the settings (then saved).
void MAINSet3DOff();
// Records the device that started ("3D Accelerator" 1 Glide, 2 PowerVR);
// without an argument, device 1.
void MAINSet3DOn(int32_t device);
void MAINSet3DOn();
void MAINSaveSettings();
void MAINBringToFront();
// Empty handlers bound to Ctrl+P and Ctrl+X so that the key reader swallows
// those keys.
void MAINKey16Handler();
void MAINKey24Handler();

// The free-space rule: true when the game may run with this many KB free
// (0, a query that cannot tell, passes).
constexpr bool MAINEnoughSpace(uint64_t kb) { return kb == 0 || kb >= kMainMinFreeKB; }
// The installation check on the current settings: the exhibition database
// exists under the game directory and its owner may write it.
bool MAINInstalled();
