// Every stored file the game keeps survives a real kill -9 while it is
// written: for each write path a child process is killed at seeded points
// of the write, and a fresh start finds the old content or the new.
//
// ZEBOR_CRASH_TRIALS sets the kills per path (scripts/crash.sh runs
// thousands), ZEBOR_CRASH_SEED the seed and ZEBOR_CRASH_MODE=delay kills
// after a random time instead of at a counted point.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "reliability/crash_harness.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/dbfixture.h"
#include "shell/leaguecache.h"
#include "shell/leaguefixture.h"
#include "shell/leaguestats.h"
#include "shell/resfile.h"
#include "shell/shell_fixture.h"
#include "shell/userlog.h"

namespace {

namespace fs = std::filesystem;

// Two of these go to the first and last change point, which leaves 22 random ones in the default
// mode.
constexpr int kDefaultTrials = 24;

// ---------------------------------------------------------------------------
// League databases.

int32_t g_mode = 0;
// The database module is given the addresses of these two, so they must outlive startDatabase;
// TearDown unbinds them.
int32_t g_league = 0;

// Points the database module at dir/game and dir/cd and starts it with the
// given league current (0: the exhibition file).
bool startDatabase(const fs::path& dir, int league) {
  // Closes what an earlier start left open, since parent and child call this repeatedly with
  // different directories. The directories and settings must be in place before DB_init.
  DB_shutdown();
  plat::files_reset();
  DB_setDirectories((dir / "game").string() + "/", (dir / "cd").string() + "/");
  g_mode = league ? 3 : 0;
  g_league = league;
  DB_bindSettings(&g_mode, &g_league);
  if (DB_init() != DB_OK) return false;
  return league == 0 || DB_setCurrentFile(nullptr, league) == DB_OK;
}

// The league files of the league tests, with one league made: number 2.
constexpr int kLeague = 2;

// It returns void because the ASSERT macros need that. A failed assertion leaves this function but
// not its caller, which goes on with incomplete files.
void prepareLeague(const fs::path& dir) {
  fs::create_directories(dir / "game" / "DB");
  fs::create_directories(dir / "cd" / "DB");
  dbtest::writeFile((dir / "game" / "DB" / "ZEBOR000.DBF").string(), leaguetest::staticFile());
  dbtest::writeFile((dir / "game" / "DB" / "ZEBOR001.DBF").string(), leaguetest::exhibitionFile());
  ASSERT_TRUE(startDatabase(dir, 0));
  int n = 0;
  db::LeagueHeader h = leaguetest::leagueHeader();
  ASSERT_EQ(DB_createLeague("Crash League", &n, &h), DB_OK);
  ASSERT_EQ(n, kLeague);
  // Three game records already stored, so that one can be written over.
  ASSERT_EQ(DB_setCurrentFile(nullptr, n), DB_OK);
  // Records 0 to 2 get the days 10, 11 and 12. gameRecord relies on this count: index 1 is then
  // written over, while index 40 lies past the end.
  for (uint32_t i = 0; i < 3; ++i) {
    db::SGD g{};
    g.present = 1;
    g.day = static_cast<uint16_t>(10 + i);
    ASSERT_EQ(DB_writeGameRecord(0, &g, i), DB_OK);
  }
  // Closes the database before the harness copies the directory for its trials.
  DB_shutdown();
}

// The chunks of a file as one string, each chunk named by type and count.
std::optional<std::string> chunksOf(std::initializer_list<uint32_t> types) {
  std::string out;
  for (uint32_t type : types) {
    uint32_t size = 0;
    uint32_t count = 0;
    void* chunk = DB_readChunk(type, &size, &count);
    // The type and count keep the boundaries visible, so that bytes moving from one chunk to the
    // next cannot compare as equal.
    out += "[" + std::to_string(type) + ":" + std::to_string(count) + "]";
    // Chunks hold binary data, so the size is passed along; a zero byte would end a plain string
    // append. A missing chunk is marked as absent, which keeps it apart from an empty one.
    if (chunk) out.append(static_cast<const char*>(chunk), size);
    else out += "absent";
    DB_freeBlock(&chunk);
  }
  return out;
}

// A fresh start on the league: every chunk of the league file.
std::optional<std::string> observeLeague(const fs::path& dir, int league) {
  if (!startDatabase(dir, 0)) return std::nullopt;
  // The list of leagues is part of the content, for example "2=Crash League;", so a league that
  // shows up half made is noticed even if its file does not open.
  std::string names;
  const char* name = nullptr;
  int n = 0;
  if (DB_findLeague(&name, &n) == DB_OK) {
    do names += std::to_string(n) + "=" + name + ";";
    while (DB_nextLeague(&name, &n) == DB_OK);
  }
  std::optional<std::string> out = names;
  // A league that cannot be made current gives the names alone and not an empty result. newLeague
  // needs this: league 3 does not exist in its old state, and run() would take an empty result as
  // files that do not load.
  if (league && DB_setCurrentFile(nullptr, league) == DB_OK) {
    out = names + *chunksOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  }
  DB_shutdown();
  return out;
}

// The setup changes the statistics in the child's memory, and the counted write then stores them.
// The parent's copy is untouched by this, so its observe reads what reached the disk.
crash::WritePath statisticsSave() {
  crash::WritePath p;
  p.name = "statistics";
  p.prepare = prepareLeague;
  p.setup = [](const fs::path& dir) {
    if (!startDatabase(dir, kLeague) || DB_loadLeague() != DB_OK || DB_LoadLeagueStats() != DB_OK)
      return false;
    // A day's games changed every player's and team's records.
    for (uint32_t pl = 0; pl < static_cast<uint32_t>(db::kPlayerNumbers); ++pl) {
      auto* c = reinterpret_cast<uint8_t*>(DB_careerStats(pl));
      auto* s = reinterpret_cast<uint8_t*>(DB_seasonStats(pl));
      if (!c || !s) return false;
      // The values differ from player to player, so that mixed up or partly written records show.
      // Player 9 gets 10, 27 and 9 % 7 + 1 = 3; the first two wrap at 256.
      c[2] = static_cast<uint8_t>(pl + 1);
      c[300] = static_cast<uint8_t>(pl * 3);
      s[6] = static_cast<uint8_t>(pl % 7 + 1);
    }
    for (uint32_t t = 0; t < 4; ++t) reinterpret_cast<uint8_t*>(DB_teamStats(t))[0] = 5;
    return true;
  };
  p.write = [] { return DB_SaveLeagueStats() == DB_OK; };
  p.observe = [](const fs::path& dir) { return observeLeague(dir, kLeague); };
  return p;
}

crash::WritePath createdPlayer() {
  crash::WritePath p;
  p.name = "created_player";
  p.prepare = prepareLeague;
  p.setup = [](const fs::path& dir) { return startDatabase(dir, 0); };
  // A write must store the same bytes in every trial, because each result is compared with the one
  // new state found at the start. Fixed values are used here for that reason; a time or a random
  // number would look like torn content.
  p.write = [] {
    db::RawPlayer raw{};
    raw.word1 = 3;
    std::strcpy(raw.firstName, "Kilian");
    std::strcpy(raw.lastName, "Nineteen");
    db::AIRec ai{{0x12345678u, 0x9ABCDEF0u, 7}};
    db::PlayerRecord rec{};
    std::memset(&rec, 0x5A, sizeof rec);
    return DB_addCreatedPlayer(&raw, &ai, &rec, '0', 19) == DB_OK;
  };
  // Reads chunks 4 to 9 with no league current, the same state in which the player was added.
  p.observe = [](const fs::path& dir) -> std::optional<std::string> {
    if (!startDatabase(dir, 0)) return std::nullopt;
    std::optional<std::string> out = chunksOf({4, 5, 6, 7, 8, 9});
    DB_shutdown();
    return out;
  };
  return p;
}

// Covers two cases of one call: index 1 replaces a stored record, while index 40 lies beyond the
// three from prepareLeague and makes the table grow.
crash::WritePath gameRecord(bool grow) {
  crash::WritePath p;
  p.name = grow ? "game_record_grow" : "game_record_in_place";
  p.prepare = prepareLeague;
  p.setup = [](const fs::path& dir) { return startDatabase(dir, kLeague); };
  p.write = [grow] {
    db::SGD g{};
    std::memset(&g, 0x3C, sizeof g);
    return DB_writeGameRecord(0, &g, grow ? 40 : 1) == DB_OK;
  };
  p.observe = [](const fs::path& dir) { return observeLeague(dir, kLeague); };
  return p;
}

crash::WritePath appendedChunk() {
  crash::WritePath p;
  p.name = "append";
  p.prepare = [](const fs::path& dir) {
    prepareLeague(dir);
    // prepareLeague has shut the database down, so it is started again to add file 3, which has a
    // name but no league header yet. That header is what the counted write appends.
    ASSERT_TRUE(startDatabase(dir, 0));
    int n = 0;
    ASSERT_EQ(DB_createFile("Half made", &n), DB_OK);
    ASSERT_EQ(n, 3);
    DB_shutdown();
  };
  p.setup = [](const fs::path& dir) { return startDatabase(dir, 0); };
  p.write = [] {
    db::LeagueHeader h = leaguetest::leagueHeader();
    // A seed set here marks the header as the one from this write.
    h.seed = 4242;
    return DB_appendChunk(3, db::kChunkLeagueHeader, &h, 1, sizeof h, sizeof h) == DB_OK;
  };
  p.observe = [](const fs::path& dir) { return observeLeague(dir, 3); };
  return p;
}

crash::WritePath newLeague() {
  crash::WritePath p;
  p.name = "new_league";
  p.prepare = prepareLeague;
  p.setup = [](const fs::path& dir) { return startDatabase(dir, 0); };
  p.write = [] {
    int n = 0;
    db::LeagueHeader h = leaguetest::leagueHeader();
    // The number is part of success: observe looks at league 3, so a league stored under another
    // number would go unseen.
    return DB_createLeague("Second", &n, &h) == DB_OK && n == 3;
  };
  p.observe = [](const fs::path& dir) { return observeLeague(dir, 3); };
  return p;
}

crash::WritePath exhibitionSettings() {
  crash::WritePath p;
  p.name = "exhibition_settings";
  p.prepare = prepareLeague;
  p.setup = [](const fs::path& dir) { return startDatabase(dir, 0); };
  p.write = [] {
    db::ExhibSettings e{};
    std::memset(&e, 0x21, sizeof e);
    return DB_writeExhibSettings(e) == DB_OK;
  };
  p.observe = [](const fs::path& dir) -> std::optional<std::string> {
    if (!startDatabase(dir, 0)) return std::nullopt;
    db::ExhibSettings e{};
    // Stays empty when the settings cannot be read, which run() reports as files that no longer
    // load. Otherwise the raw bytes of the structure are the content.
    std::optional<std::string> out;
    if (DB_readExhibSettings(&e) == DB_OK) out = std::string(reinterpret_cast<const char*>(&e), sizeof e);
    DB_shutdown();
    return out;
  };
  return p;
}

// ---------------------------------------------------------------------------
// The user log and the settings store.

bool pointAtGame(const fs::path& dir) {
  plat::files_reset();
  shelltest::point_settings_at(dir / "game", dir / "cd", 1);
  // Returns true without a condition so that the function fits the signature of a setup and can be
  // used as one directly.
  return true;
}

crash::WritePath userLogEntry() {
  crash::WritePath p;
  p.name = "user_log";
  p.prepare = [](const fs::path& dir) {
    fs::create_directories(dir / "game" / "USER");
    fs::create_directories(dir / "cd");
    pointAtGame(dir);
    // Opening creates the log in the empty USER directory, so the old state is a log without the
    // new entry.
    ASSERT_EQ(ULOpen(nullptr), UL_OPENED);
    plat::files_reset();
  };
  p.setup = pointAtGame;
  p.write = [] {
    UserLogRecord r{};
    std::strcpy(r.name, "HALFWAY");
    // A pattern over the whole profile, so that a partly written record differs from a whole one;
    // the values wrap at 256, and index 52 gives 260 - 256 = 4.
    for (size_t i = 0; i < sizeof r.profile; ++i) r.profile[i] = static_cast<uint8_t>(i * 5);
    return ULAddEntry(&r) == 0;
  };
  p.observe = [](const fs::path& dir) -> std::optional<std::string> {
    pointAtGame(dir);
    UserLogHeader h{};
    std::optional<std::string> out;
    if (ULOpen(&h) == UL_OPENED) {
      // Both counters from the header go in front of the records, so a header that does not match
      // its records changes the content too.
      out = std::to_string(h.count) + "/" + std::to_string(h.live) + ":";
      for (uint32_t i = 0; i < h.count; ++i) {
        UserLogRecord r{};
        // One record that cannot be read or has a bad checksum makes the whole log count as not
        // loading. This return skips the reset below, but pointAtGame resets again at the next
        // start.
        if (!ULReadEntry(i, &r) || (r.flags & UL_BADSUM)) return std::nullopt;
        out->append(reinterpret_cast<const char*>(&r), sizeof r);
      }
    }
    plat::files_reset();
    return out;
  };
  return p;
}

const char* const kKey = "SOFTWARE\\Korvane\\ZEBOR";

crash::WritePath settingsSave() {
  crash::WritePath p;
  p.name = "settings";
  p.prepare = [](const fs::path& dir) {
    plat::SettingsStore s;
    s.path = (dir / "settings.reg").string();
    // Forty values, so that the save has some length. The write changes value i from i to 1000 +
    // i, and a file holding 3 for one and 1004 for the next is neither state.
    for (int i = 0; i < 40; ++i)
      ASSERT_TRUE(plat::settings_set_dword(s, kKey, "Value " + std::to_string(i), static_cast<uint32_t>(i)));
    ASSERT_TRUE(plat::settings_set_string(s, kKey, "Game Directory", "C:\\ZEBOR\\"));
    ASSERT_TRUE(plat::settings_save(s));
  };
  // Static because setup and write are separate lambdas that share it, and it must outlive this
  // function. They run in the child, so the parent's store stays empty and each new child starts
  // from that.
  static plat::SettingsStore store;
  p.setup = [](const fs::path& dir) {
    return plat::settings_load(store, (dir / "settings.reg").string()) == plat::SettingsLoad::loaded;
  };
  p.write = [] {
    // These calls change the store in memory; the file is written by the save below.
    for (int i = 0; i < 40; ++i) plat::settings_set_dword(store, kKey, "Value " + std::to_string(i), 1000u + i);
    plat::settings_set_string(store, kKey, "Game Directory", "D:\\GAMES\\ZEBOR\\");
    return plat::settings_save(store);
  };
  p.observe = [](const fs::path& dir) -> std::optional<std::string> {
    plat::SettingsStore s;
    if (plat::settings_load(s, (dir / "settings.reg").string()) != plat::SettingsLoad::loaded)
      return std::nullopt;
    // Compares the formatted text of the loaded store rather than the bytes of the file.
    return plat::settings_format(s);
  };
  return p;
}

// ---------------------------------------------------------------------------

struct PathCase {
  const char* name;
  // A plain function pointer; the lambdas in kPaths convert to it because they capture nothing.
  crash::WritePath (*make)();
};

// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class CrashHarness : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override { ASSERT_GT(initmemman(64, 524288, 0), 0); }
  // The database is shut down first and the memory manager, started in SetUp, goes last. Between
  // them the settings pointers and the file layer are reset, so the next path starts without state
  // from this one.
  void TearDown() override {
    DB_shutdown();
    DB_bindSettings(nullptr, nullptr);
    plat::files_reset();
    CFGSetDefaults(gSettings);
    restorememman();
  }
};

TEST_P(CrashHarness, AKillLeavesTheOldContentOrTheNew) {
  const crash::WritePath path = GetParam().make();
  const int trials = crash::trialsFromEnvironment(kDefaultTrials);
  const crash::Report r =
      crash::run(path, trials, crash::seedFromEnvironment(89), crash::modeFromEnvironment());
  for (const std::string& problem : r.problems) ADD_FAILURE() << problem;
  // Also catches the early return of run(), which leaves the count at 0.
  EXPECT_EQ(r.trials, trials);
  // Exact counts hold just for counted kill points: each lies between 1 and the points of a whole
  // write, so every child reaches its own. With random delays a child may finish first, and old or
  // new content may not turn up at all.
  if (crash::modeFromEnvironment() == crash::Mode::kill_hook) {
    EXPECT_EQ(r.killed, trials);
    // A kill at the first point finds the old content, at the last the new.
    EXPECT_GT(r.sawOld, 0);
    EXPECT_GT(r.sawNew, 0);
  }
  std::printf("%s: %d change points, %d trials, %d killed, %d finished, old %d, new %d\n", path.name.c_str(),
              r.points, r.trials, r.killed, r.finished, r.sawOld, r.sawNew);
}

// A new stored file is covered by adding a line here. The names become part of the test names, so
// they must be unique and made of letters, digits and underscores.
const PathCase kPaths[] = {
    {"statistics", statisticsSave},
    {"created_player", createdPlayer},
    {"game_record_in_place", [] { return gameRecord(false); }},
    {"game_record_grow", [] { return gameRecord(true); }},
    {"append", appendedChunk},
    {"new_league", newLeague},
    {"exhibition_settings", exhibitionSettings},
    {"user_log", userLogEntry},
    {"settings", settingsSave},
};

INSTANTIATE_TEST_SUITE_P(WritePaths, CrashHarness, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
