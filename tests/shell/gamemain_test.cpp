// The game's main function run in-process, with the services that would
// open a window, measure the processor or play a match replaced by recorders.
#include "shell/gamemain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "arena/arena_testseam.h"
#include "arena/framedraw.h"
#include "cmn/cpu.h"
#include "cmn/memory.h"
#include "cmn/monomem.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "fixtures/case_name.h"
#include "frontend/frontend.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "sound/audio.h"
#include "temp_dir.h"

namespace {

// The front end as main sees it: each visit ends with the next scripted
// exit flag (quit once the script is used up).
std::vector<int32_t> frontendscript;
// Zeroed by scriptfrontend together with loading a script, so it counts visits since the current
// script was set.
int32_t frontendvisits = 0;

// Replaces what is left of the previous script instead of adding to it. SetUp calls it with an
// empty list, so a test that sets no script gets a quit on the first visit.
void scriptfrontend(std::initializer_list<int32_t> flags) {
  frontendscript.assign(flags.begin(), flags.end());
  frontendvisits = 0;
}

// Hands the flag over twice, as main may read it: through the global FEExitFlag and as a return
// value that is 1 for FE_PLAY and 0 otherwise. Each flag is erased once used, so {1, 1, 2} gives
// two matches and then a quit on the third visit. The visit is counted before the script is looked
// at, so an empty script still counts.
int32_t scriptedfrontend() {
  ++frontendvisits;
  if (frontendscript.empty()) {
    FEExitFlag = FE_QUIT;
  } else {
    FEExitFlag = frontendscript.front();
    frontendscript.erase(frontendscript.begin());
  }
  return FEExitFlag == FE_PLAY ? 1 : 0;
}

namespace fs = std::filesystem;

// What the replaced services were asked, in order.
std::vector<std::string> g_trace;
// Kept at 64 bits because one free space case is larger than 32 bits can hold.
uint64_t g_freekb = 1000000;
int32_t g_display = 1;
int32_t g_sndcaps = 0;
db::GameInfo g_block{};
// While false, the gameblock service answers nullptr, so whatever an earlier test left in g_block
// stays out of reach. SetUp resets this flag and not the block itself.
bool g_have_block = false;
int32_t g_minutes = 9;
int32_t g_badrow = 0;  // the data file check's answer

void trace(const std::string& s) { g_trace.push_back(s); }

// Starts from the default services and overwrites the ones below, so a service not named here
// keeps its default behaviour. The lambdas capture nothing; what they need from a test reaches
// them through the g_ globals, and what they record goes to g_trace. Tests compare those strings
// exactly, so a changed wording here must be changed in the expected lists too.
MainServices test_services() {
  MainServices s = MAINDefaultServices();
  // A fixed clock makes the random seeds predictable: 7 seconds, and minutes chosen by the test.
  // It leaves no trace entry, and neither do displayup, gameblock and countusers, so these calls
  // do not appear in the expected lists.
  s.readlocaltime = [](int32_t* sec, int32_t* min) {
    *sec = 7;
    *min = g_minutes;
  };
  s.singleinstance = [](const char* title) {
    trace(std::string("singleinstance ") + title);
    return 0;
  };
  s.SYSFreeDiskKB = [](char drive) {
    trace(std::string("freediskkb ") + drive);
    return g_freekb;
  };
  s.initengine = [] { trace("initengine"); };
  s.displayup = [] { return g_display; };
  s.setmode = [](int32_t w, int32_t h, int32_t d) {
    trace("setmode " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(d));
    return 1;
  };
  s.setdisplayconfig = [](uint8_t c) { trace("displayconfig " + std::to_string(c)); };
  s.clearctrlescquit = [] { trace("clearctrlescquit"); };
  s.sndcaps = [](int32_t device) {
    trace("sndcaps " + std::to_string(device));
    return g_sndcaps;
  };
  // With 0 the run goes on to the intro; another number is the row whose file name main adds to
  // the installation message.
  s.checkfiles = [](int32_t language) {
    trace("checkfiles " + std::to_string(language));
    return g_badrow;
  };
  s.JOYSetup = [] { trace("joysetup"); };
  s.RFAsyncInit = [](int32_t n) {
    trace("rfasyncinit " + std::to_string(n));
    return n;
  };
  s.RFAsyncShutdown = [] { trace("rfasyncshutdown"); };
  // The hook function itself is ignored and only the first argument is recorded, so no key
  // handling is exercised through this service.
  s.installkeyhook = [](int32_t alt, int32_t (*)(int32_t, int32_t, int32_t)) {
    trace("keyhook on " + std::to_string(alt));
  };
  s.removekeyhook = [] { trace("keyhook off"); };
  s.INTPlayIntro = [] { trace("intro"); };
  s.INTCleanup = [] { trace("introcleanup"); };
  s.FEMain = [] {
    trace("femain");
    return scriptedfrontend();
  };
  // Clears the real flag besides recording the call, because the scripted front end writes to that
  // same global on each visit.
  s.clearfeexitflag = [] {
    trace("clearfeexitflag");
    FEExitFlag = 0;
  };
  s.preparegame = [](int32_t h, int32_t a) { trace("prepare " + std::to_string(h) + " " + std::to_string(a)); };
  s.GLNullHook = [] { trace("framehook"); };
  s.playgame = [](int32_t m) {
    trace("play " + std::to_string(m));
    return 0;
  };
  // Hands out the address of the shared block, not a copy, so a test has to fill g_block before
  // the run reaches the match.
  s.gameblock = []() -> db::GameInfo* { return g_have_block ? &g_block : nullptr; };
  // The match's controller layer would have counted the block's local users.
  s.countusers = [](const db::GameInfo& g, int32_t users[2]) {
    // A slot counts when it has a user and its owner is this machine. For the block made by
    // won_final, home slot 0 has user 1 and owner 1 with localMachine 1, which gives {1, 0}; with
    // the owner changed to 2 the same slot gives {0, 0}.
    for (int side = 0; side < 2; ++side) {
      users[side] = 0;
      for (int slot = 0; slot < 6; ++slot) {
        if (g.game.users[side][slot] != 0 && static_cast<uint32_t>(g.game.owner[side][slot]) == g.game.localMachine) {
          ++users[side];
        }
      }
    }
  };
  s.AUDInit = [] { trace("audinit"); };
  s.AUDShutdown = [] { trace("audshutdown"); };
  s.MOVPlay = [](int32_t row, int32_t a, int32_t b, int32_t c, int32_t d) {
    trace("movplay " + std::to_string(row) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
          std::to_string(c) + " " + std::to_string(d));
  };
  s.DB_freeLeague = [] { trace("freeleague"); };
  s.DB_shutdown = [] { trace("dbshutdown"); };
  s.closemainwindow = [] { trace("closedisplay"); };
  return s;
}

// Compares whole entries, so "intro" is not satisfied by "introcleanup", and an entry with
// arguments must be asked for with its arguments.
bool traced(const std::string& s) {
  for (const std::string& t : g_trace) {
    if (t == s) return true;
  }
  return false;
}

// A home side that has just won the final with a local user.
void won_final(db::GameInfo& g) {
  // Cleared first because the block may be the global one, still holding another test's changes.
  g = db::GameInfo{};
  g.game.source = 0;
  g.game.localMachine = 1;
  g.game.users[0][0] = 1;
  g.game.owner[0][0] = 1;
  // The deciding game is marked by the value 2 in the bits from 14 up, here 0x8000. The lower 14
  // bits are left at 0; a Trophy case sets them to show they make no difference.
  g.game.side[0].strategy = 2u << 14;
  g.stats.teams[0].goalsfor = 3;
  g.stats.teams[0].goalsagainst = 1;
}

// Gives each test its own temporary directory, settings file, recorder services and captured
// message boxes, so that run() can call the real GameMain. A test first shapes the world with
// install_database, set_dword and the g_ globals, then calls run(), then checks the exit code,
// g_trace, boxes_ and the stored settings. SetUp leaves the database out, so a test that forgets
// install_database ends at the installation check with code 1.
class GameMainTest : public ::testing::Test {
 protected:
  // The recorder globals outlive the fixture, so they are put back here before each test rather
  // than trusted to be at their starting values.
  void SetUp() override {
    g_trace.clear();
    g_freekb = 1000000;
    g_display = 1;
    g_sndcaps = 0;
    g_have_block = false;
    g_minutes = 9;
    g_badrow = 0;
    MAINReset();
    scriptfrontend({});
    game_ = tmp_.path() / "game";
    fs::create_directories(game_ / "DB");
    store_.path = (tmp_.path() / "settings.reg").string();
    REGSetStore(&store_);
    // A whole, current set of settings pointing at the game directory.
    Settings s{};
    CFGSetDefaults(s);
    // The directory is stored with its closing slash; the DB folder created above lies directly
    // under it.
    std::snprintf(s.game_directory, sizeof s.game_directory, "%s/", game_.c_str());
    std::snprintf(s.cd_directory, sizeof s.cd_directory, "%s/", tmp_.path().c_str());
    // CFGSave is given no store, so REGSetStore has to come first for the settings to land in this
    // test's file.
    ASSERT_NE(CFGSave(s), 0);
    plat::files_reset();
    MainServices services = test_services();
    MAINSetServices(&services);
    // From here message boxes are written into boxes_ as title, newline, text, newline, which is
    // the form the tests compare against.
    plat::message_box_capture(&boxes_);
  }
  // The capture and the settings store point at members of this fixture, so both are detached
  // before those members are destroyed; otherwise the next user of either would follow a dangling
  // pointer.
  void TearDown() override {
    plat::message_box_capture(nullptr);
    MAINReset();
    REGSetStore(nullptr);
    plat::files_reset();
    restorememman();
  }

  // The default mode gives the owner write permission, which the installation check requires; 0444
  // produces the read-only case. The four bytes are only filler, and another test passes with a
  // single byte.
  void install_database(mode_t mode = 0644) {
    fs::path db = game_ / "DB" / "ZEBOR001.DBF";
    shelltest::write_bytes(db, {1, 2, 3, 4});
    ::chmod(db.c_str(), mode);
  }
  // Saves at once, because the tests read values back from the file. A failed ASSERT in this
  // helper leaves the helper only; the calling test carries on.
  void set_dword(const char* name, uint32_t value) {
    ASSERT_TRUE(plat::settings_set_dword(store_, kCfgKey, name, value));
    ASSERT_TRUE(plat::settings_save(store_));
  }
  // Loads the file into a fresh store, so it sees what was really written to disk and not what
  // store_ or gSettings hold in memory. The starting value 0xDEADBEEF is one no test expects,
  // which makes a value that was not read stand out.
  uint32_t stored_dword(const char* name) {
    plat::SettingsStore again;
    plat::settings_load(again, store_.path);
    uint32_t v = 0xDEADBEEF;
    plat::settings_get_dword(again, kCfgKey, name, v);
    return v;
  }
  // A command line with the program name and no options. The name is a local array because argv
  // needs writable characters, and the list ends with a null pointer as for a real main.
  int32_t run() {
    char arg0[] = "zebor";
    char* argv[] = {arg0, nullptr};
    return GameMain(1, argv);
  }

  shelltest::TempDir tmp_;
  fs::path game_;
  plat::SettingsStore store_;
  std::string boxes_;
};

// ---------------------------------------------------------------- free space

struct SpaceCase {
  uint64_t kb;
  bool runs;
};

// One text serves both as the readable parameter in failure output and, through case_name, as the
// test's name, so two cases must not share a label.
std::string label(const SpaceCase& c) { return std::to_string(c.kb) + (c.runs ? " KB runs" : " KB stops"); }
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << label(c); }

// The parameter comes in through WithParamInterface because GameMainTest already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class FreeSpace : public GameMainTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(FreeSpace, ThresholdDecidesWhetherTheGameStarts) {
  install_database();
  g_freekb = GetParam().kb;
  const int32_t code = run();
  if (GetParam().runs) {
    EXPECT_EQ(code, MAIN_EXIT_OK);
    EXPECT_TRUE(boxes_.empty()) << boxes_;
    EXPECT_TRUE(traced("femain"));
  } else {
    EXPECT_EQ(code, 1);
    EXPECT_EQ(boxes_, std::string("ZEBOR\n") + kMainNoSpaceText + "\n");
    // Nothing after the check ran: no engine, no settings written.
    EXPECT_FALSE(traced("initengine"));
  }
}

// The limit is 30720 KB, that is 30 * 1024: it runs, and 30719 stops. Zero runs although 1 stops,
// so zero is not treated as a small amount. The last case is 2^32 + 5, which would shrink to 5 and
// stop if the value were cut to 32 bits on the way.
INSTANTIATE_TEST_SUITE_P(Cases, FreeSpace,
                         ::testing::Values(SpaceCase{0, true}, SpaceCase{30720, true}, SpaceCase{30719, false},
                                           SpaceCase{1, false}, SpaceCase{5242880, true},
                                           SpaceCase{(uint64_t{1} << 32) + 5, true}),
                         [](const ::testing::TestParamInfo<SpaceCase>& i) { return testutil::case_name(label(i.param)); });

// This text holds the four languages in one string, unlike the installation message, which is
// picked by language.
TEST_F(GameMainTest, FreeSpaceMessageSpeaksAllFourLanguages) {
  const std::string text = kMainNoSpaceText;
  EXPECT_NE(text.find("There is not enough space on your hard drive to run\n"), std::string::npos);
  EXPECT_NE(text.find("Sie haben nicht genug freien Speicher"), std::string::npos);
  EXPECT_NE(text.find("Det finns inte tillräckligt med plats"), std::string::npos);
  EXPECT_NE(text.find("Kovalevyasemallasi ei ole tarpeeksi tilaa"), std::string::npos);
}

TEST_F(GameMainTest, SeedsComeFromTheClockAndTheFreeSpace) {
  g_freekb = 20000;  // too little: main stops right after seeding
  g_minutes = 13;
  // Works out the expected numbers first, since both generators are global and main will seed the
  // same ones. The seed is (20000 + 100) * 13 = 261300 for the game's generator and 7 * 13 = 91
  // for the C library's.
  seedrandom((20000u + 100u) * 13u);
  const uint32_t expected = random32();
  std::srand(7 * 13);
  const int expected_c = std::rand();
  // Moves both generators away from the expected state. Without this, the values drawn below could
  // not show that main did the seeding.
  seedrandom(1);
  std::srand(1);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(random32(), expected);
  EXPECT_EQ(std::rand(), expected_c);
}

TEST_F(GameMainTest, EngineValuesAreSetBeforeAnythingRuns) {
  g_freekb = 5;  // stop after the early values
  // Values main must overwrite, set on purpose to something other than what is expected
  // afterwards.
  debuglevel = 2;
  memdefaultflags = 0;
  MAINHomeOverride = 3;
  PBPLoadOption = 1;
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(debuglevel.load(), 0);
  EXPECT_EQ(memdefaultflags, 0x300u);
  EXPECT_EQ(MAINHomeOverride, -1);
  EXPECT_EQ(MAINAwayOverride, -1);
  EXPECT_EQ(PBPLoadOption, 0);
  EXPECT_EQ(MAINSceneOption, 0);
  ASSERT_GE(g_trace.size(), 3u);
  EXPECT_EQ(g_trace[0], "singleinstance ZEBOR");
  EXPECT_EQ(g_trace[1], "displayconfig 69");  // 0x45
  EXPECT_EQ(g_trace[2], "freediskkb C");
}

// ---------------------------------------------------------------- settings

struct RangeCase {
  const char* name;
  uint32_t stored;
  // A pointer to member lets one test body check a different field of gSettings for each row.
  int32_t Settings::*field;
  int32_t in_memory;
};

std::string label(const RangeCase& c) { return std::string(c.name) + " " + std::to_string(c.stored); }
void PrintTo(const RangeCase& c, std::ostream* os) { *os << label(c) << " reads " << c.in_memory; }

class RangeRules : public GameMainTest, public ::testing::WithParamInterface<RangeCase> {};

// The stored value is compared as well because the correction must not reach the file on this
// path. With "Window Size" stored as 12, gSettings holds 10 while the file still says 12; the file
// changes only when a run gets as far as the shut-down save.
TEST_P(RangeRules, BroughtIntoRangeInMemoryOnly) {
  const RangeCase& c = GetParam();
  set_dword(c.name, c.stored);
  // No database: main stops at the installation check, before any save.
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(gSettings.*c.field, c.in_memory) << c.name;
  EXPECT_EQ(stored_dword(c.name), c.stored) << c.name;
}

// Not every setting is corrected the same way. Window Size goes to the nearer end of 4 to 10, and
// 0xFFFFFFFF gives 4, as a signed -1 would. An out-of-range Language falls back to 0 instead of 3,
// and Camera 2 also becomes 0. GFX Mode 9 and Sound Volume 500 pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeRules,
    ::testing::Values(RangeCase{"Window Size", 2, &Settings::window_size, 4},
                      RangeCase{"Window Size", 12, &Settings::window_size, 10},
                      RangeCase{"Window Size", 7, &Settings::window_size, 7},
                      RangeCase{"Window Size", 0xFFFFFFFFu, &Settings::window_size, 4},
                      RangeCase{"Language", 4, &Settings::language, 0},
                      RangeCase{"Language", 0xFFFFFFFFu, &Settings::language, 0},
                      RangeCase{"Language", 3, &Settings::language, 3},
                      RangeCase{"Crowd GFX", 3, &Settings::crowd_gfx, 1},
                      RangeCase{"Camera", 2, &Settings::camera, 0},
                      RangeCase{"Benches", 0xFF, &Settings::benches, 1},
                      RangeCase{"Interlacing", 7, &Settings::interlacing, 3},
                      RangeCase{"Player Detail", 2, &Settings::player_detail, 0},
                      RangeCase{"3D Accelerator", 3, &Settings::accelerator_3d, 1},
                      RangeCase{"GFX Mode", 9, &Settings::gfx_mode, 9},
                      RangeCase{"Sound Volume", 500, &Settings::sound_volume, 500}),
    [](const ::testing::TestParamInfo<RangeCase>& i) { return testutil::case_name(label(i.param)); });

// Unlike a range correction, the version reset is written to the file even though the run ends at
// the installation check.
TEST_F(GameMainTest, WrongVersionResetsTheSettingsBeforeTheChecks) {
  set_dword("Version", 2);
  set_dword("Window Size", 9);
  ASSERT_EQ(run(), 1);  // the reset game directory has no database
  EXPECT_EQ(gSettings.version, kCfgVersion);
  EXPECT_EQ(stored_dword("Version"), static_cast<uint32_t>(kCfgVersion));
}

// ---------------------------------------------------------------- installation check

class InstallCheck : public GameMainTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(InstallCheck, ReadOnlyDatabaseFailsInTheConfiguredLanguage) {
  const int32_t language = GetParam();
  // The case -1 is stored as 0xFFFFFFFF, and 4 is one past the last language; both must end up
  // showing text 0.
  set_dword("Language", static_cast<uint32_t>(language));
  install_database(0444);
  EXPECT_EQ(run(), MAIN_EXIT_NOT_INSTALLED);
  const int32_t shown = (language >= 0 && language <= 3) ? language : 0;
  EXPECT_EQ(boxes_, std::string("ZEBOR\n") + MAINNotInstalledText(shown) + "\n");
  EXPECT_FALSE(traced("initengine"));
}

INSTANTIATE_TEST_SUITE_P(Languages, InstallCheck, ::testing::Values(0, 1, 2, 3, 4, -1),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                           // Test names may not contain a minus sign, so it is spelled out.
                           return i.param < 0 ? "LanguageMinus" + std::to_string(-i.param)
                                              : "Language" + std::to_string(i.param);
                         });

// Compared whole, line breaks included. The other tests build their expected boxes from
// MAINNotInstalledText itself, so they would not notice a changed text.
TEST_F(GameMainTest, InstallationMessagesAreTheFourTexts) {
  EXPECT_STREQ(MAINNotInstalledText(0),
               "The game is not properly installed on the \nhard drive.  Please reinstall and try again.\n");
  EXPECT_STREQ(MAINNotInstalledText(1), "ZEBOR har inte installerats ordentligt. \nInstallera om och försök igen.\n");
  EXPECT_STREQ(MAINNotInstalledText(2),
               "ZEBOR wurde nicht ordnungsgemäß auf Ihrem \nPC installiert. Bitte installieren Sie das Spiel \n"
               "erneut und versuchen es dann noch einmal.\n");
  EXPECT_STREQ(MAINNotInstalledText(3), "ZEBOR ei ole asennettu kunnolla levylle. \nAsenna uudelleen ja yritä sitten.\n");
}

TEST_F(GameMainTest, MissingDatabaseOrADirectoryInItsPlaceFails) {
  EXPECT_EQ(run(), 1);
  EXPECT_NE(boxes_.find("not properly installed"), std::string::npos);
  // Emptied so that the second search cannot be satisfied by the first run's message.
  boxes_.clear();
  fs::create_directories(game_ / "DB" / "ZEBOR001.DBF");
  EXPECT_EQ(run(), 1);
  EXPECT_NE(boxes_.find("not properly installed"), std::string::npos);
}

TEST_F(GameMainTest, WritableDatabasePassesEvenInOtherLetterCase) {
  // Removes the upper-case folder made by SetUp, leaving just the lower-case path. On a
  // case-sensitive file system the run passes only if the lookup ignores letter case.
  fs::remove_all(game_ / "DB");
  shelltest::write_bytes(game_ / "db" / "zebor001.dbf", {1});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_;
}

// ---------------------------------------------------------------- start-up and loop

TEST_F(GameMainTest, QuitAtOnceStillShutsDownAndSavesTheSettings) {
  install_database();
  set_dword("Window Size", 12);
  EXPECT_EQ(run(), MAIN_EXIT_OK);
  // The full list pins the order as well as the presence of each call: the files are checked
  // before the intro, the key hook is on during the intro and off before the front end, and the
  // window is closed last. A service call added to start-up or shut-down has to be added here.
  const std::vector<std::string> expected = {
      "singleinstance ZEBOR", "displayconfig 69", "freediskkb C", "initengine", "sndcaps -1",
      "clearctrlescquit",     "checkfiles 0",     "joysetup",         "rfasyncinit 12", "keyhook on 1", "intro",
      "keyhook off",          "femain",           "freeleague",   "dbshutdown",  "rfasyncshutdown",
      "introcleanup",         "closedisplay"};
  EXPECT_EQ(g_trace, expected);
  // The clamped value was written back by the shut-down.
  EXPECT_EQ(stored_dword("Window Size"), 10u);
  EXPECT_EQ(frontendvisits, 1);
}

TEST_F(GameMainTest, MatchesAlternateWithTheFrontEnd) {
  install_database();
  // Two matches and a quit. Each match must pass through the same eight steps, including the
  // return to 640 by 480 at 16 bits before the front end is visited again.
  scriptfrontend({1, 1, 2});
  EXPECT_EQ(run(), MAIN_EXIT_OK);
  const std::vector<std::string> match = {"femain",    "clearfeexitflag", "keyhook on 1",     "prepare -1 -1",
                                          "framehook", "play 0",          "setmode 640 480 16", "keyhook off"};
  // Find the loop in the trace: two matches, then the quitting call.
  auto it = std::find(g_trace.begin(), g_trace.end(), "femain");
  ASSERT_NE(it, g_trace.end());
  std::vector<std::string> loop(it, g_trace.end());
  std::vector<std::string> expected = match;
  expected.insert(expected.end(), match.begin(), match.end());
  expected.insert(expected.end(), {"femain", "freeleague", "dbshutdown", "rfasyncshutdown", "introcleanup", "closedisplay"});
  EXPECT_EQ(loop, expected);
  EXPECT_EQ(frontendvisits, 3);
}

// The window closed during a won final: the close handler in place while
// the match runs asks the match to end (from the main thread's system
// tasks), no trophy movie plays, the front end is not visited again, and
// the shut-down still runs and writes the settings.
TEST_F(GameMainTest, ClosingTheWindowInAMatchQuitsThroughTheShutDown) {
  install_database();
  set_dword("Window Size", 12);
  // Sets up a trophy that would be due, and the script below offers another match. The missing
  // movie entries and the single visit therefore come from the closed window and not from a lack
  // of anything to do.
  won_final(g_block);
  g_have_block = true;
  scriptfrontend({1, 1, 2});
  MainServices s = test_services();
  s.playgame = [](int32_t) {
    trace("play");
    // What the window thread does with the close button's message.
    const MsgHandler close = getmsghandler(plat::wm::close);
    int32_t result = 0;
    if (close != nullptr) close(&displayrecord, 0, plat::wm::close, 0, 0, &result);
    trace(MAINQuitRequested() == 1 ? "quit requested" : "no quit");
    // The handler only notes the request; this call is what passes it on. The expected order,
    // "quit requested" before "end match", holds main to that split.
    servicesystemtasks(0);
    return 0;
  };
  s.PGRequestEnd = [] { trace("end match"); };
  MAINSetServices(&s);
  // Remembered before the run so the last check can tell that the same handler was put back.
  const MsgHandler before = getmsghandler(plat::wm::close);
  EXPECT_EQ(run(), MAIN_EXIT_OK);
  auto it = std::find(g_trace.begin(), g_trace.end(), "femain");
  ASSERT_NE(it, g_trace.end());
  const std::vector<std::string> loop(it, g_trace.end());
  const std::vector<std::string> expected = {
      "femain",        "clearfeexitflag", "keyhook on 1",       "prepare -1 -1",   "framehook",
      "play",          "quit requested",  "end match",          "setmode 640 480 16", "keyhook off",
      "freeleague",    "dbshutdown",      "rfasyncshutdown",    "introcleanup",    "closedisplay"};
  EXPECT_EQ(loop, expected);
  EXPECT_EQ(frontendvisits, 1);
  EXPECT_EQ(stored_dword("Window Size"), 10u);
  // The engine's close handling is back for what follows the shut-down.
  EXPECT_EQ(getmsghandler(plat::wm::close), before);
}

// The match the game plays is drawn in its window; the switch goes off
// again afterwards, so nothing else in the run draws frames unasked.
TEST_F(GameMainTest, TheGamesMatchIsDrawn) {
  // Static so that the lambda can write to it without a capture. The value -1 would remain if
  // playgame were not called at all.
  static int32_t drawing = -1;
  MainServices s = test_services();
  s.playgame = [](int32_t) {
    drawing = scndrawframes;
    return 0;
  };
  MAINSetServices(&s);
  scndrawframes = 0;
  EXPECT_EQ(MAINPlayMatch(), 0);
  EXPECT_EQ(drawing, 1);
  EXPECT_EQ(scndrawframes, 0);
}

TEST_F(GameMainTest, TrophyMoviePlaysAfterAWonFinal) {
  install_database();
  won_final(g_block);
  g_have_block = true;
  scriptfrontend({1, 2});
  EXPECT_EQ(run(), 0);
  // Gives the entry's position in the trace, or the trace's size when it is absent. The ASSERT_LT
  // below must therefore come before the position is used as an index.
  auto at = [](const char* s) { return std::find(g_trace.begin(), g_trace.end(), s) - g_trace.begin(); };
  const auto movie = at("movplay 353 1 3 -1 -1");
  ASSERT_LT(static_cast<size_t>(movie), g_trace.size());
  // The neighbours are checked by position because the sound has to be started just before the
  // movie and shut down straight after it, with nothing between.
  EXPECT_EQ(g_trace[static_cast<size_t>(movie) - 1], "audinit");
  EXPECT_EQ(g_trace[static_cast<size_t>(movie) + 1], "audshutdown");
  EXPECT_LT(at("setmode 640 480 16"), movie);
  EXPECT_EQ(g_trace[static_cast<size_t>(movie) + 2], "keyhook off");
}

TEST_F(GameMainTest, NoTrophyWithoutALocalUser) {
  install_database();
  won_final(g_block);
  // The slot still has a user, but its owner 2 no longer equals localMachine 1, so the local count
  // for the winning side is 0.
  g_block.game.owner[0][0] = 2;  // the winner plays on another machine
  g_have_block = true;
  scriptfrontend({1, 2});
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(traced("movplay 353 1 3 -1 -1"));
  EXPECT_FALSE(traced("audinit"));
}

TEST_F(GameMainTest, SoundProbeDecidesTheNoSoundFlag) {
  install_database();
  g_sndcaps = 0;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(nosoundflag, 1);
  // Put back by hand, so the second run shows that a nonzero answer from the probe leaves the flag
  // at 0.
  nosoundflag = 0;
  g_sndcaps = 0x13;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(nosoundflag, 0);
}

TEST_F(GameMainTest, NoDisplayEndsWithAFailureCode) {
  install_database();
  g_display = 0;
  EXPECT_EQ(run(), MAIN_EXIT_NO_DISPLAY);
  EXPECT_NE(MAIN_EXIT_NO_DISPLAY, 0);
  EXPECT_FALSE(traced("femain"));
  // Places the stop between the engine start and the next recorded start-up step.
  EXPECT_FALSE(traced("clearctrlescquit"));
}

// A missing or damaged data file ends the program before the intro with the
// installation message of the language and the file's name, and a failure
// code; the window is closed and the settings are not written.
TEST_F(GameMainTest, ABadDataFileEndsWithItsNameAndAFailureCode) {
  struct Case {
    int32_t language, row;
    const char* file;
  };
  for (const Case& c : {Case{0, 7, "GUI\\FRONT.ENG"}, Case{2, 13, "UGI\\GAMETEXT.GER"},
                        Case{1, 6, "REQUIRED\\VREQ.VIV (MENUIO.FSH)"}, Case{3, 21, "REQUIRED\\FELOGOS.VIV (LOGO00.QFS)"}}) {
    SCOPED_TRACE(c.file);
    // The four cases share one SetUp, so the trace and the boxes of the previous round are cleared
    // here.
    g_trace.clear();
    boxes_.clear();
    install_database();
    set_dword("Language", static_cast<uint32_t>(c.language));
    // An out-of-range value works as a marker: a save would have written 10, so finding 12
    // afterwards shows that no save took place.
    set_dword("Window Size", 12);
    g_badrow = c.row;
    EXPECT_EQ(run(), MAIN_EXIT_BAD_FILE);
    EXPECT_NE(MAIN_EXIT_BAD_FILE, 0);
    EXPECT_EQ(boxes_, std::string("ZEBOR\n") + MAINNotInstalledText(c.language) + "\n" + c.file + "\n\n");
    EXPECT_TRUE(traced("checkfiles " + std::to_string(c.language)));
    EXPECT_TRUE(traced("closedisplay"));
    EXPECT_FALSE(traced("intro"));
    EXPECT_FALSE(traced("femain"));
    EXPECT_EQ(stored_dword("Window Size"), 12u) << "the settings were written";
  }
}

TEST_F(GameMainTest, AnotherCopyEndsQuietly) {
  install_database();
  MainServices s = MAINServices();
  // This replacement records nothing, so the empty trace below shows that no recorded service was
  // called, not even the display configuration that normally follows.
  s.singleinstance = [](const char*) { return 1; };
  MAINSetServices(&s);
  EXPECT_EQ(run(), MAIN_EXIT_OK);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(g_trace.empty());
}

TEST_F(GameMainTest, CpuClockComesFromTheEngineStartNotASecondMeasurement) {
  install_database();
  // The engine start-up measures the clock; main only reads the value.
  MainServices s = MAINServices();
  s.initengine = [] {
    trace("initengine");
    cpuspeed = 400000000;
  };
  MAINSetServices(&s);
  // Any second measurement would wait on this tick source.
  static int32_t waits = 0;
  waits = 0;
  const CpuTickSource counting = {
      [] { return int32_t{120}; },
      [] {
        static uint32_t ticks = 0;
        return ticks++;
      },
      [](int32_t) { ++waits; },
  };
  cpusetticksource(&counting);
  const int32_t code = run();
  // Removed before the assertions, because a failing ASSERT returns at once and would leave the
  // engine pointing at a local object that no longer exists.
  cpusetticksource(nullptr);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(MAINReadCPUClock(), 400000000);
  EXPECT_EQ(waits, 0) << "main measured the clock again";
}

// ---------------------------------------------------------------- small operations

struct TrophyCase {
  const char* what;
  // Receives the users array as a pointer, so a case can alter the local counts as well as the
  // block.
  void (*change)(db::GameInfo&, int32_t users[2]);
  int32_t due;
};

void PrintTo(const TrophyCase& c, std::ostream* os) { *os << c.what; }

class Trophy : public ::testing::TestWithParam<TrophyCase> {};

// Each case starts from the same home win, 3 to 1 with one local user, and applies its own change.
// A result of 0 can then be put down to that change alone.
TEST_P(Trophy, OnlyAWonFinalWithALocalUser) {
  db::GameInfo g;
  won_final(g);
  int32_t users[2] = {1, 0};
  GetParam().change(g, users);
  EXPECT_EQ(MAINTrophyDueFor(g, users), GetParam().due) << GetParam().what;
}

// The rule covered here: source is 0, the side's strategy shifted down by 14 is 2, that side
// scored more than it let in, and it has a local user. For (2u << 14) | 0x3FFF the shift still
// gives 2, so the trophy stays due.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trophy,
    ::testing::Values(
        TrophyCase{"won", [](db::GameInfo&, int32_t*) {}, 1},
        TrophyCase{"tied", [](db::GameInfo& g, int32_t*) { g.stats.teams[0].goalsagainst = 3; }, 0},
        TrophyCase{"lost", [](db::GameInfo& g, int32_t*) { g.stats.teams[0].goalsagainst = 5; }, 0},
        TrophyCase{"no local user", [](db::GameInfo&, int32_t* u) { u[0] = 0; }, 0},
        TrophyCase{"resumed", [](db::GameInfo& g, int32_t*) { g.game.source = 1; }, 0},
        TrophyCase{"highlight", [](db::GameInfo& g, int32_t*) { g.game.source = 2; }, 0},
        TrophyCase{"network", [](db::GameInfo& g, int32_t*) { g.game.source = 3; }, 0},
        TrophyCase{"not a deciding game", [](db::GameInfo& g, int32_t*) { g.game.side[0].strategy = 1u << 14; }, 0},
        TrophyCase{"strategy bits do not matter",
                   [](db::GameInfo& g, int32_t*) { g.game.side[0].strategy = (2u << 14) | 0x3FFF; }, 1},
        TrophyCase{"away side wins it",
                   [](db::GameInfo& g, int32_t* u) {
                     // Home keeps its 3 to 1 score, so its marker must be cleared for the result
                     // to depend on the away side alone.
                     g.game.side[0].strategy = 0;
                     g.game.side[1].strategy = 2u << 14;
                     g.stats.teams[1].goalsfor = 4;
                     g.stats.teams[1].goalsagainst = 2;
                     u[0] = 0;
                     u[1] = 2;
                   },
                   1}),
    [](const ::testing::TestParamInfo<TrophyCase>& i) { return testutil::case_name(i.param.what); });

TEST(GameMainSmall, MatchWithoutAGameBlockIsSafe) {
  // With no game block the match code has nothing to prepare or play.
  MAINReset();
  EXPECT_EQ(MAINPlayMatch(), 0);
  EXPECT_EQ(MAINTrophyDue(), 0);
}

// Checks the rule directly at its edges, without a run, so a failure here separates a wrong rule
// from wrong use of it in main.
TEST(GameMainSmall, FreeSpaceRule) {
  EXPECT_TRUE(MAINEnoughSpace(0));
  EXPECT_FALSE(MAINEnoughSpace(1));
  EXPECT_FALSE(MAINEnoughSpace(30719));
  EXPECT_TRUE(MAINEnoughSpace(30720));
}

// Works on gSettings directly and never calls GameMain. SetUp saves nothing, so the settings file
// exists only once the function under test has written it, and stored() checks that it could be
// loaded.
class Settings3D : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.path = (tmp_.path() / "settings.reg").string();
    REGSetStore(&store_);
    CFGSetDefaults(gSettings);
  }
  void TearDown() override { REGSetStore(nullptr); }
  uint32_t stored(const char* name) {
    plat::SettingsStore again;
    EXPECT_EQ(plat::settings_load(again, store_.path), plat::SettingsLoad::loaded);
    uint32_t v = 0xDEADBEEF;
    plat::settings_get_dword(again, kCfgKey, name, v);
    return v;
  }
  shelltest::TempDir tmp_;
  plat::SettingsStore store_;
};

TEST_F(Settings3D, FailedAcceleratorIsRecordedAndSaved) {
  // Accelerator and detect start at the opposite of what is expected, so both must change; install
  // starts at 1 and has to survive.
  gSettings.accelerator_3d = 1;
  gSettings.detect_3d = 0;
  gSettings.install_3d = 1;
  MAINSet3DOff();
  EXPECT_EQ(stored("3D Detect"), 1u);
  EXPECT_EQ(stored("3D Accelerator"), 0u);
  EXPECT_EQ(stored("3D Install"), 1u);
}

TEST_F(Settings3D, WorkingAcceleratorIsRecordedAndSaved) {
  // All three start at the opposite of the expected result, so each one must be written by the
  // call.
  gSettings.accelerator_3d = 0;
  gSettings.detect_3d = 1;
  gSettings.install_3d = 0;
  MAINSet3DOn();
  EXPECT_EQ(stored("3D Install"), 1u);
  EXPECT_EQ(stored("3D Detect"), 0u);
  EXPECT_EQ(stored("3D Accelerator"), 1u);
}

TEST_F(Settings3D, TheDeviceThatStartedIsRecorded) {
  gSettings.accelerator_3d = 0;
  // The argument is stored as given, while the call without one in the test above stores 1. The
  // second call shows that a later device replaces the earlier one.
  MAINSet3DOn(2);
  EXPECT_EQ(stored("3D Accelerator"), 2u);
  EXPECT_EQ(stored("3D Install"), 1u);
  MAINSet3DOn(1);
  EXPECT_EQ(stored("3D Accelerator"), 1u);
}

}  // namespace
