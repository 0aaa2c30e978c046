#include "shell/gamemain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "arena/framedraw.h"
#include "arena/intro.h"
#include "cmn/abort.h"
#include "cmn/cpu.h"
#include "cmn/engine.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/monomem.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "frontend/fefiles.h"
#include "frontend/frontend.h"
#include "graphics/backend.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "match/lineup.h"
#include "platform/files.h"
#include "platform/inputscript.h"
#include "platform/msgbox.h"
#include "platform/walltime.h"
#include "shell/config.h"
#include "shell/dbugdraw.h"
#include "shell/dbfile.h"
#include "shell/rfasync.h"
#include "shell/gameinfo.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"
#include "match/control.h"
#include "match/gameloop.h"
#include "match/playgame.h"
#include "match/joysticks.h"
#include "match/matchhash.h"
#include "shell/resfile.h"
#include "shell/survey.h"
#include "sound/audio.h"

int32_t MAINHomeOverride = -1;
int32_t MAINAwayOverride = -1;
int32_t MAINSceneOption = 0;
int32_t PBPLoadOption = 0;
int32_t nosoundflag = 0;
void* MAINGameFont = nullptr;

const char kMainNoSpaceText[] =
    "There is not enough space on your hard drive to run\n"
    "the game.  Please free some space and try again.\n"
    "\n"
    "Sie haben nicht genug freien Speicher auf Ihrer Festplatte um das Spiel\n"
    "zu spielen. Bitte verschaffen Sie sich mehr Platz, und versuchen Sie es erneut.\n"
    "\n"
    "Det finns inte tillräckligt med plats på din hårddisk\n"
    "för att kunna köra spelet. Frigör plats och försök igen.\n"
    "\n"
    "Kovalevyasemallasi ei ole tarpeeksi tilaa voidaksesi\n"
    "pelata peliä. Vapauta vähän tilaa ja yritä uudelleen.\n";

const char* MAINNotInstalledText(int32_t language) {
  static constexpr const char* kTexts[4] = {
      "The game is not properly installed on the \nhard drive.  Please reinstall and try again.\n",
      "ZEBOR har inte installerats ordentligt. \nInstallera om och försök igen.\n",
      "ZEBOR wurde nicht ordnungsgemäß auf Ihrem \nPC installiert. Bitte installieren Sie das Spiel \n"
      "erneut und versuchen es dann noch einmal.\n",
      "ZEBOR ei ole asennettu kunnolla levylle. \nAsenna uudelleen ja yritä sitten.\n",
  };
  if (language < 0 || language > 3) language = 0;
  return kTexts[language];
}

namespace {

// A row's file as a reader finds it in the installation: "GUI\\FRONT.ENG",
// or "REQUIRED\\VREQ.VIV (MENUIO.FSH)" for an archive entry ('$' replaced by
// the language letter). Empty for row 0 and rows out of range.
std::string rowlabel(int32_t row) {
  const int32_t dir = RFRowDirectory(row);
  if (dir < 0) return {};
  char name[sizeof kRFFiles[0].name];
  std::memcpy(name, kRFFiles[static_cast<size_t>(row)].name, sizeof name);
  name[sizeof name - 1] = 0;
  RFLangName(name);
  std::string label(kRFDirNames[static_cast<size_t>(dir)]);
  label += '\\';
  if (const int32_t big = RFRowArchive(row); big != 0) {
    label += kRFBigs[static_cast<size_t>(big)].name;
    label += " (";
    label += name;
    label += ')';
  } else {
    label += name;
  }
  return label;
}

}  // namespace

std::string MAINBadFileText(int32_t language, int32_t row) {
  return std::string(MAINNotInstalledText(language)) + "\n" + rowlabel(row) + "\n";
}

// ---------------------------------------------------------------- services

namespace {

void readlocaltime(int32_t* seconds, int32_t* minutes) {
  std::time_t now = static_cast<std::time_t>(plat::wall_time());
  std::tm tm{};
  localtime_r(&now, &tm);
  *seconds = tm.tm_sec;
  *minutes = tm.tm_min;
}

void countusers(const db::GameInfo&, int32_t users[2]) {
  int home = 0, away = 0;
  CTRLCountUsers(&home, &away);
  users[0] = home;
  users[1] = away;
}

// The settings the match reads go to it before the match; the ones it
// changes come back after it.
void settings_to_match() {
  playsettings.currentmode = gSettings.current_mode;
  playsettings.currentleague = gSettings.current_league;
  playsettings.rush = gSettings.rush;
  playsettings.accelerator = gSettings.accelerator_3d;
  playsettings.interlacing = gSettings.interlacing;
  playsettings.camera = gSettings.camera;
  playsettings.windowsize = gSettings.window_size;
  playsettings.reversecam = gSettings.reverse_cam;
  playsettings.playerdetail = gSettings.player_detail;
}
void settings_from_match() {
  gSettings.current_mode = playsettings.currentmode;
  gSettings.current_league = playsettings.currentleague;
  gSettings.accelerator_3d = playsettings.accelerator;
  gSettings.interlacing = playsettings.interlacing;
  gSettings.reverse_cam = playsettings.reversecam;
}
void preparegame(int32_t, int32_t) {
  // The match takes no team overrides: the game block names the teams.
  settings_to_match();
  PGPrepareGame();
}
int32_t playgame(int32_t) {
  const int32_t r = PGPlayGame();
  settings_from_match();
  return r;
}
db::GameInfo* gameblock() { return pggame; }

void clearfeexitflag() { FEExitFlag = 0; }
int32_t displayup() { return displaystate.load() != 0 ? 1 : 0; }
void setdisplayconfig(uint8_t config) { displayconfig.store(config); }
void clearctrlescquit() { ctrlescquit.store(0); }
void raisemainwindow() {
  if (plat::WindowHandle w = getmainwindow(); w != 0) plat::window_raise(w);
}

// ---- STAND-INS: services of other subsystems still being built ------------
// Each is replaced by the real function of the same name once it has landed
// (delete the stand-in; the table below then names the real one); none of
// them decides anything the real service would.

// Joysticks of the match's control layer, enumerated once per run.
void JOYSetup() { ::JOYSetup(0); }
// ---- end of stand-ins ------------------------------------------------------

// Every field is named: the build fails (missing initialiser) when a field
// is added to MainServices without a default here.
constexpr MainServices kDefaultServices = {
    .readlocaltime = readlocaltime,
    .singleinstance = singleinstance,
    .SYSFreeDiskKB = SYSFreeDiskKB,
    .initengine = initengine,
    .displayup = displayup,
    .setmode = setmode,
    .setdisplayconfig = setdisplayconfig,
    .clearctrlescquit = clearctrlescquit,
    .sndcaps = sndcaps,
    .checkfiles = FECheckFiles,
    .JOYSetup = JOYSetup,
    .RFAsyncInit = RFAsyncInit,
    .RFAsyncShutdown = RFAsyncShutdown,
    .installkeyhook = installkeyhook,
    .removekeyhook = removekeyhook,
    .INTPlayIntro = INTPlayIntro,
    .INTCleanup = INTCleanup,
    .FEMain = FEMain,
    .clearfeexitflag = clearfeexitflag,
    .preparegame = preparegame,
    .GLNullHook = GLNullHook,
    .playgame = playgame,
    .gameblock = gameblock,
    .countusers = countusers,
    .setfont = setfontservice,
    .AUDInit = AUDInit,
    .AUDShutdown = AUDShutdown,
    .MOVPlay = [](int32_t row, int32_t blocking, int32_t mode, int32_t x, int32_t y) {
      MOVPlay(row, blocking, mode, x, y);
    },
    .DB_freeLeague = DB_freeLeague,
    .DB_shutdown = DB_shutdown,
    .raisemainwindow = raisemainwindow,
    .closemainwindow = closemainwindow,
    .PGRequestEnd = PGRequestEnd,
};

MainServices g_services = kDefaultServices;

// ---- closing the window between the front end's visits --------------------
// The close arrives on the window thread; the main thread acts on it from
// its system tasks: the match stops at its next frame and runs its own
// tear-down, and the main loop then leaves for the shut-down instead of
// visiting the front end again. The window stays until the shut-down
// closes it.

std::atomic<int32_t> quitrequested{0};
MsgHandler closebefore = nullptr;  // the engine's close handler

int32_t onclose(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t*);

int32_t closetask(int32_t, int32_t) {
  delsystemtask(closetask);
  // The front end took the close over meanwhile (it was starting when the
  // close came): it gets the close, and leaves through its exit path.
  lockwindowmutex();
  const bool ours = getmsghandler(plat::wm::close) == onclose;
  unlockwindowmutex();
  if (!ours) {
    postwindowmsg(plat::wm::close, 0, 0, 0);
    return 0;
  }
  g_services.PGRequestEnd();
  return 0;
}

int32_t onclose(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t*) {
  quitrequested.store(1);
  addsystemtask(closetask, 1, 0);
  return 1;
}

void takeclose() {
  quitrequested.store(0);
  closebefore = getmsghandler(plat::wm::close);
  setmsghandler(plat::wm::close, onclose);
}

void giveclose() {
  setmsghandler(plat::wm::close, closebefore);
  delsystemtask(closetask);
}

}  // namespace

int32_t MAINQuitRequested() { return quitrequested.load(); }

MainServices MAINDefaultServices() { return kDefaultServices; }

const MainServices& MAINServices() { return g_services; }

void MAINSetServices(const MainServices* services) {
  g_services = services != nullptr ? *services : kDefaultServices;
}

void MAINReset() {
  MAINHomeOverride = -1;
  MAINAwayOverride = -1;
  MAINSceneOption = 0;
  PBPLoadOption = 0;
  nosoundflag = 0;
  MAINGameFont = nullptr;
  g_services = kDefaultServices;
}

// ---------------------------------------------------------------- small operations

int32_t MAINDefaults(int argc, char**) {
  MAINHomeOverride = -1;
  MAINAwayOverride = -1;
  MAINSceneOption = 0;
  PBPLoadOption = 0;
  g_services.setdisplayconfig(kMainDisplayConfig);
  return argc;
}

int64_t MAINReadCPUClock() { return cpuspeed; }

void MAINSaveSettings() { CFGSave(gSettings); }

void MAINSet3DOff() {
  gSettings.detect_3d = 1;
  gSettings.accelerator_3d = 0;
  MAINSaveSettings();
}

void MAINSet3DOn(int32_t device) {
  gSettings.install_3d = 1;
  gSettings.detect_3d = 0;
  gSettings.accelerator_3d = device;
  MAINSaveSettings();
}

void MAINSet3DOn() { MAINSet3DOn(1); }

void MAINBringToFront() { g_services.raisemainwindow(); }

void MAINKey16Handler() {}
void MAINKey24Handler() {}

namespace {

// Loads the game font once; it stays for the program's life. A font that
// cannot be read leaves the engine's current font in use.
void load_game_font() {
  if (MAINGameFont != nullptr) return;
  std::vector<uint8_t> bytes;
  if (!RFReadRow(kMainFontRow, bytes) || bytes.empty() ||
      bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    monoprint("MAINPlayMatch: game font (row %d) not loaded\n", static_cast<int>(kMainFontRow));
    return;
  }
  char name[kRFPathSize];
  const char* tag = RFResolve(name, kMainFontRow) >= 0 ? kRFFiles[kMainFontRow].name : "FONT.FFN";
  void* block = allocblock(tag, static_cast<int32_t>(bytes.size()), kMainDefaultAllocFlags);
  if (block == nullptr) return;
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(block));
  MAINGameFont = block;
}

// A scripted run names each match's final records by their hashes on the
// error stream, so that two runs (one drawing its frames, one not) can be
// compared without the pictures.
void reportmatch() {
  static int32_t played = 0;
  ++played;
  if (!plat::script_scheduled()) return;
  std::fprintf(stderr, "zebor: texts missing, match %d: %u\n", static_cast<int>(played),
               static_cast<unsigned>(STRPlaceholderAnswers()));
  const db::GameInfo* game = g_services.gameblock();
  if (game == nullptr) return;
  const MatchRecordHashes h = MatchFinalHashes(game->stats);
  std::fprintf(stderr, "zebor: match %d records %016llx %016llx %016llx\n", static_cast<int>(played),
               static_cast<unsigned long long>(h.stored), static_cast<unsigned long long>(h.stats),
               static_cast<unsigned long long>(h.eventlog));
}

// The named blocks of the memory manager, sorted.
std::vector<std::string> namedblocks() {
  std::vector<std::string> names;
  for (int32_t r = 0; r < MEM_REGIONS; ++r) {
    const MemRegion* region = memregion(r);
    if (region == nullptr || region->tail == nullptr) continue;
    for (const MemBlock* b = region->head->next; b != nullptr && b != region->tail; b = b->next)
      if (b->name[0] != 0) names.emplace_back(b->name, strnlen(b->name, MEM_NAMELEN));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One visit of the front end. A scripted run reports each visit on the
// error stream with the named blocks it left behind, so that a run can
// show that the front end gives back what it took.
int32_t visitfrontend(const MainServices& s) {
  static int32_t visits = 0;
  ++visits;
  const bool report = plat::script_scheduled();
  const std::vector<std::string> before = report ? namedblocks() : std::vector<std::string>{};
  STRResetPlaceholderAnswers();
  const int32_t answer = s.FEMain();
  if (!report) return answer;
  std::fprintf(stderr, "zebor: texts missing, front end visit %d: %u\n", static_cast<int>(visits),
               static_cast<unsigned>(STRPlaceholderAnswers()));
  const std::vector<std::string> after = namedblocks();
  std::vector<std::string> left;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
  std::string names;
  for (const std::string& n : left) names += " " + n;
  std::fprintf(stderr, "zebor: front end visit %d answered %d, blocks left:%s\n", static_cast<int>(visits),
               static_cast<int>(answer), left.empty() ? " none" : names.c_str());
  return answer;
}

}  // namespace

int32_t MAINPlayMatch() {
  load_game_font();
  if (MAINGameFont != nullptr) g_services.setfont(MAINGameFont);
  g_services.preparegame(MAINHomeOverride, MAINAwayOverride);
  g_services.GLNullHook();
  // The game's own matches are drawn and presented in its window (tools
  // and tests draw a match only when they ask for frames).
  scndrawframes = 1;
  STRResetPlaceholderAnswers();
  g_services.playgame(0);
  scndrawframes = 0;
  reportmatch();
  return 0;
}

int32_t MAINTrophyDueFor(const db::GameInfo& game, const int32_t users[2]) {
  if (game.game.source != 0) return 0;
  for (int side = 0; side < 2; ++side) {
    const uint32_t series = (game.game.side[side].strategy >> 14) & 0xF;
    const TeamGameStats& stats = game.stats.teams[side];
    if (series == 2 && stats.goalsfor > stats.goalsagainst && users[side] > 0) return 1;
  }
  return 0;
}

int32_t MAINTrophyDue() {
  const db::GameInfo* game = g_services.gameblock();
  if (game == nullptr) return 0;
  int32_t users[2] = {0, 0};
  g_services.countusers(*game, users);
  return MAINTrophyDueFor(*game, users);
}

bool MAINInstalled() {
  const size_t len = strnlen(gSettings.game_directory, sizeof gSettings.game_directory);
  const bool sep = len > 0 && (gSettings.game_directory[len - 1] == '\\' || gSettings.game_directory[len - 1] == '/');
  char path[kCfgDirectorySize + 32];
  std::snprintf(path, sizeof path, "%.*s%sDB\\ZEBOR%03d.DBF", static_cast<int>(len), gSettings.game_directory,
                sep || len == 0 ? "" : "\\", static_cast<int>(kMainExhibitionFile));
  std::string host;
  if (!plat::translate_path(path, host)) return false;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The owner-write bit of the file's mode, as the installer leaves it;
  // and this process must really be able to write it.
  return (st.st_mode & S_IWUSR) != 0 && ::access(host.c_str(), W_OK) == 0;
}

// ---------------------------------------------------------------- main

int32_t GameMain(int argc, char** argv) {
  const MainServices& s = g_services;

  int32_t seconds = 0, minutes = 0;
  s.readlocaltime(&seconds, &minutes);
  std::srand(static_cast<unsigned>(seconds * minutes));

  // Another copy keeps the screen; this one ends quietly.
  if (s.singleinstance(kMainTitle) != 0) return MAIN_EXIT_OK;

  getcputype();
  // The 3-D back ends the "3D Accelerator" setting can select at a match start.
  installbackends();
  debuglevel = 0;
  memdefaultflags = kMainDefaultAllocFlags;
  MAINDefaults(argc, argv);

  const uint64_t freekb = s.SYSFreeDiskKB('C');
  // The generator's seed is 32 bits: the low 32 bits of the product.
  seedrandom(static_cast<uint32_t>((freekb + 100u) * static_cast<uint64_t>(minutes)));
  if (!MAINEnoughSpace(freekb)) {
    plat::message_box(kMainTitle, kMainNoSpaceText);
    return MAIN_EXIT_NO_SPACE;
  }

  if (initmemdefault(kMainMemNodes, kMainMemLimit) == 0) {
    abortfile = "gamemain";
    abortline = __LINE__;
    abortmsg("main - cannot start the memory manager.\n");
    return abortexitcode;
  }

  CFGLoad(gSettings);
  CFGClamp(gSettings);
  RFSetupRoots();

  if (!MAINInstalled()) {
    plat::message_box(kMainTitle, MAINNotInstalledText(gSettings.language));
    return MAIN_EXIT_NOT_INSTALLED;
  }
  // Before any league is loaded: post-game updates rebuild changed line-ups.
  LINEUPInstallLeagueOps();
  DB_setDirectories(gSettings.game_directory, gSettings.cd_directory);
  DB_bindSettings(&gSettings.current_mode, &gSettings.current_league);

  inittimer(kMainTimerHz);
  setappkeyhandlers(MAINKey16Handler, MAINKey24Handler);
  // The engine start-up reaches the display and the text state through its
  // services.
  EngineServices engine = displayengineservices();
  textengineservices(engine);
  setengineservices(engine);
  s.initengine();
  DBInstallGraphicsDraw();
  if (s.sndcaps(-1) == 0) nosoundflag = 1;

  // Without a display there is nothing to play on: say so and fail.
  if (s.displayup() == 0) {
    std::fputs("zebor: the display could not be opened.\n", stderr);
    s.closemainwindow();
    return MAIN_EXIT_NO_DISPLAY;
  }

  s.clearctrlescquit();
  RFReadInstallDirs();
  // Each loader makes do without its file; the player would see placeholder
  // texts or a black screen. Stop here instead, naming the file.
  if (const int32_t row = s.checkfiles(gSettings.language); row != 0) {
    plat::message_box(kMainTitle, MAINBadFileText(gSettings.language, row));
    s.closemainwindow();
    return MAIN_EXIT_BAD_FILE;
  }
  MAINReadCPUClock();
  s.JOYSetup();
  s.RFAsyncInit(kMainAsyncSlots);

  s.installkeyhook(1, nullptr);
  s.INTPlayIntro();
  s.removekeyhook();

  takeclose();
  while (quitrequested.load() == 0 && visitfrontend(s) == 1) {
    s.clearfeexitflag();
    s.installkeyhook(1, nullptr);
    MAINPlayMatch();
    s.setmode(640, 480, 16);
    if (quitrequested.load() == 0 && MAINTrophyDue() == 1) {
      s.AUDInit();
      s.MOVPlay(kMainTrophyRow, 1, 3, -1, -1);
      s.AUDShutdown();
    }
    s.removekeyhook();
  }
  giveclose();

  s.DB_freeLeague();
  s.DB_shutdown();
  s.RFAsyncShutdown();
  s.INTCleanup();
  if (CFGSave(gSettings) == 0) std::fputs("zebor: the settings could not be saved.\n", stderr);
  s.closemainwindow();
  return MAIN_EXIT_OK;
}
