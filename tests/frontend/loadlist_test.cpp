// The load list: saved-game names parsed strictly, the rows built from
// leagues and saved games (a league's game in progress shown after its
// name, damaged saved games left out), the title table of saved games
// 100..198, and deletes (the league in use refused, a league's game in
// progress removed only after the league file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/replay.h"
#include "fixtures/temp_dir.h"
#include "frontend/loadlist.h"
#include "frontend/screens.h"
#include "gui/gui_fixture.h"
#include "platform/files.h"
#include "shell/resfile.h"
#include "shell/strings.h"

namespace {

// ---- names ------------------------------------------------------------------------------

struct NameCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* label;
  const char* name;
  // The expected number, or -1 for a name that must be refused.
  int32_t number;
};

class FLName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FLName, Parsed) { EXPECT_EQ(FLParseSavedName(GetParam().name), GetParam().number); }

// The sign and space cases matter because the usual number parsers accept both: "-12" and " 12"
// are three characters long, yet must not count as three digits.
INSTANTIATE_TEST_SUITE_P(
    Table, FLName,
    ::testing::Values(NameCase{"Seven", "ZEBOR007.GAM", 7}, NameCase{"LowerCase", "zebor100.gam", 100},
                      NameCase{"Highest", "ZEBOR999.GAM", 999}, NameCase{"TwoDigits", "ZEBOR12.GAM", -1},
                      NameCase{"FourDigits", "ZEBOR1234.GAM", -1}, NameCase{"Letter", "ZEBORa12.GAM", -1},
                      NameCase{"Sign", "ZEBOR-12.GAM", -1}, NameCase{"Space", "ZEBOR 12.GAM", -1},
                      NameCase{"LongSuffix", "ZEBOR007.GAMX", -1}, NameCase{"Highlight", "ZEBOR007.HLT", -1},
                      NameCase{"OtherPrefix", "XEBOR007.GAM", -1}, NameCase{"Empty", "", -1},
                      NameCase{"Null", nullptr, -1}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// ---- building the rows ---------------------------------------------------------------------

FLSavedFile saved(int32_t number, bool good, const char* title, std::time_t time = 0) {
  // The struct starts zeroed and the copy stops one byte short of the field, so the title is
  // terminated however long it is.
  FLSavedFile f{};
  f.number = number;
  f.good = good;
  std::strncpy(f.title, title, sizeof f.title - 1);
  f.time = time;
  return f;
}

struct Fixture {
  std::vector<FLLeagueFile> leagues;
  std::vector<FLSavedFile> files;
  Fixture() {
    // Leagues 2 and 7; saved games 7 (league 7's game in progress), 100,
    // 101 (damaged), 102, in directory order 100, 7, 101, 102.
    leagues = {{2, "Alpha League", 86400 * 400}, {7, "Seven", 86400 * 800}};
    files = {saved(100, true, "A title longer than twelve", 86400 * 1000), saved(7, true, "in progress"),
             saved(101, false, "damaged"), saved(102, true, "Third", 86400 * 1200)};
  }
};

// The expected dates are converted with the same local time zone the list uses, so the test holds
// on a machine in any zone.
std::tm localday(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

TEST(FLBuild, LeaguesFirstThenGoodStandaloneSavedGames) {
  Fixture fx;
  // Left uninitialised on purpose of the checks below: the zeros expected at 1 and 100 hold only
  // if the build clears the whole array. The count starts at -5 for a like reason.
  uint8_t numbers[kFLNumbers];
  int32_t standalone = -5;
  FLTitleTable table;
  const std::vector<FLEntry> rows = FLBuildEntries(fx.leagues, fx.files, numbers, &standalone, &table);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_STREQ(rows[0].name, "Alpha League");
  // The unary plus makes a promoted copy of the field, so the macro binds no reference to a struct
  // member and prints a small type as a number.
  EXPECT_EQ(+rows[0].kind, FL_KIND_LEAGUE);
  EXPECT_EQ(+rows[0].league, 2);
  // The progress text is appended to the league's name, and the result is cut to the row's size
  // less the terminator.
  EXPECT_EQ(std::string(rows[1].name), ("Seven" + std::string(STRGet(0, FL_TEXT_IN_PROGRESS))).substr(0, kFLNameSize - 1));
  EXPECT_EQ(+rows[1].league, 7);
  EXPECT_STREQ(rows[2].name, "A title longer than twelve");
  EXPECT_EQ(+rows[2].kind, FL_KIND_SAVED);
  EXPECT_EQ(+rows[2].number, 100);
  EXPECT_STREQ(rows[3].name, "Third");
  EXPECT_EQ(+rows[3].number, 102);
  // Only 100 and 102 count. Saved game 7 belongs to league 7 and has no row of its own, and 101 is
  // damaged.
  EXPECT_EQ(standalone, 2);
  EXPECT_EQ(numbers[2], FL_NUMBER_LEAGUE);
  // The mark for a game in progress replaces the plain league mark. FLDeleteEntry is given this
  // array and removes the saved game along with such a league.
  EXPECT_EQ(numbers[7], FL_NUMBER_IN_PROGRESS);
  EXPECT_EQ(numbers[1], 0);
  EXPECT_EQ(numbers[100], 0);
  // Titles of 100..198: twelve characters.
  EXPECT_STREQ(table.titles[0], "A title long");
  EXPECT_STREQ(table.titles[1], "");
  EXPECT_STREQ(table.titles[2], "Third");
  // Dates in local time: the league's file time, the saved game's header time.
  const std::tm league = localday(86400 * 400);
  EXPECT_EQ(+rows[0].year, league.tm_year + 1900);
  EXPECT_EQ(+rows[0].month, league.tm_mon + 1);
  EXPECT_EQ(+rows[0].day, league.tm_mday);
  const std::tm game = localday(86400 * 1200);
  EXPECT_EQ(+rows[3].year, game.tm_year + 1900);
  EXPECT_EQ(+rows[3].month, game.tm_mon + 1);
  EXPECT_EQ(+rows[3].day, game.tm_mday);
}

TEST(FLBuild, OddNumbersAndNamesStayInside) {
  // Leagues 1 and 150 get no row, which leaves league 3. Its 200-character name checks that a long
  // name is cut and terminated.
  std::vector<FLLeagueFile> leagues = {{1, "Exhibition", 0}, {150, "Out of range", 0},
                                       {3, std::string(200, 'L'), 0}};
  FLSavedFile unterminated = saved(500, true, "");
  // Overwrites the terminator too, so the title has no end within its field. The row must hold one
  // character less than the field.
  std::memset(unterminated.title, 'T', sizeof unterminated.title);
  std::vector<FLSavedFile> files = {unterminated, saved(199, true, "No title slot"), saved(3, false, "bad")};
  uint8_t numbers[kFLNumbers];
  int32_t standalone = 0;
  FLTitleTable table;
  const std::vector<FLEntry> rows = FLBuildEntries(leagues, files, numbers, &standalone, &table);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::string(rows[0].name), std::string(kFLNameSize - 1, 'L'));
  EXPECT_EQ(+rows[0].league, 3);
  EXPECT_EQ(numbers[3], FL_NUMBER_LEAGUE);  // the damaged saved game is no game in progress
  EXPECT_EQ(std::string(rows[1].name), std::string(kFLHeaderTitleSize - 1, 'T'));
  EXPECT_EQ(+rows[1].number, 500);
  EXPECT_EQ(+rows[2].number, 199);
  EXPECT_EQ(standalone, 2);
  // The slots cover 100 to 198. Game 199 is the first number past the last slot and 500 is far
  // beyond, so both are listed but neither may write a title.
  for (const auto& title : table.titles) EXPECT_STREQ(title, "");
}

// ---- deleting ------------------------------------------------------------------------------

std::vector<std::string> removals;
bool leaguefails = false;
// Records the call instead of touching files. Both removers append to one list, so a test sees the
// order of the calls as well as their numbers.
int32_t removeleague(int32_t n) {
  removals.push_back("league " + std::to_string(n));
  return leaguefails ? -1 : 0;
}
int32_t removesaved(int32_t n) {
  removals.push_back("saved " + std::to_string(n));
  return 0;
}

class FLDelete : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log and the failure switch are globals and outlive a test, so each test starts by
    // clearing them.
    removals.clear();
    leaguefails = false;
    // Both null pointers are allowed: the count and the title table are optional results. The rows
    // are league 2, league 7, saved game 100 and saved game 102.
    rows_ = FLBuildEntries(fx_.leagues, fx_.files, numbers_, nullptr, nullptr);
  }
  Fixture fx_;
  uint8_t numbers_[kFLNumbers] = {};
  std::vector<FLEntry> rows_;
  const FLDeleteOps ops_{removeleague, removesaved};
};

TEST_F(FLDelete, LeagueWithGameInProgressRemovesBothInOrder) {
  ASSERT_EQ(FLDeleteEntry(rows_, 1, numbers_, ops_), 0);
  EXPECT_EQ(removals, (std::vector<std::string>{"league 7", "saved 7"}));
  ASSERT_EQ(rows_.size(), 3u);
  EXPECT_EQ(+rows_[1].number, 100);  // later rows moved up
}

TEST_F(FLDelete, LeagueWithoutGameInProgressAndSavedGames) {
  ASSERT_EQ(FLDeleteEntry(rows_, 0, numbers_, ops_), 0);
  // League 2 has no game in progress, so its removal makes one call only. The array of marks is
  // what tells the two kinds of league apart.
  ASSERT_EQ(FLDeleteEntry(rows_, 2, numbers_, ops_), 0);  // "Third" is now row 2
  EXPECT_EQ(removals, (std::vector<std::string>{"league 2", "saved 102"}));
  ASSERT_EQ(rows_.size(), 2u);
}

// The league goes first so that a failure leaves everything in place: its saved game is not even
// tried, and the row stays in the list.
TEST_F(FLDelete, FailedLeagueRemovalKeepsItsGameAndRow) {
  leaguefails = true;
  EXPECT_EQ(FLDeleteEntry(rows_, 1, numbers_, ops_), -1);
  EXPECT_EQ(removals, (std::vector<std::string>{"league 7"}));
  EXPECT_EQ(rows_.size(), 4u);
}

TEST_F(FLDelete, IndexOutsideTheListAndTheLastRow) {
  EXPECT_EQ(FLDeleteEntry(rows_, -1, numbers_, ops_), -1);
  // Four rows have indexes 0 to 3, so 4 is the first one past the end. Neither bad index may reach
  // the removers.
  EXPECT_EQ(FLDeleteEntry(rows_, 4, numbers_, ops_), -1);
  EXPECT_TRUE(removals.empty());
  while (!rows_.empty()) ASSERT_EQ(FLDeleteEntry(rows_, 0, numbers_, ops_), 0);
  EXPECT_EQ(FLDeleteEntry(rows_, 0, numbers_, ops_), -1);
}

TEST_F(FLDelete, TheLeagueInUseIsRefused) {
  // The second argument is the mode and the third the current league. Modes 3 and 7 both refuse
  // league 7, and a result of 0 means that the delete may go on.
  EXPECT_EQ(FLDeleteRefusal(rows_[1], 3, 7), FL_TEXT_CURRENT_LEAGUE);
  EXPECT_EQ(FLDeleteRefusal(rows_[1], 7, 7), FL_TEXT_CURRENT_LEAGUE);
  EXPECT_EQ(FLDeleteRefusal(rows_[1], 3, 2), 0);
  EXPECT_EQ(FLDeleteRefusal(rows_[1], 0, 7), 0);  // exhibition mode: no league in use
  FLEntry game = rows_[2];
  // A saved game is not refused even when its league field holds the current league's number: the
  // kind of the row decides, not that field alone.
  game.league = 7;
  EXPECT_EQ(FLDeleteRefusal(game, 3, 7), 0);
}

// ---- the user directory --------------------------------------------------------------------

class FLDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings must point at the temporary directory before the path is built, or the files
    // would land elsewhere.
    guitest::pointsettingsat(tmp_.path());
    char dir[260] = "";
    ASSERT_EQ(RFBuildDirPath(dir, 2, 0), 0);
    std::string host;
    ASSERT_TRUE(plat::translate_path(dir, host));
    std::filesystem::create_directories(host);
    dir_ = host;
    // The title table is shared by the whole program and is filled only once, so a scan from an
    // earlier test would hide this test's files.
    FLTitles() = FLTitleTable{};
  }
  void TearDown() override { FLTitles() = FLTitleTable{}; }

  // The stream closes on return, so the bytes are in the file before the next call scans the
  // directory.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The defaults give a good header. A test spoils one by passing another signature or version, so
  // each damaged file has a single defect.
  static std::vector<uint8_t> header(const char* title, uint32_t signature = kSavedGameSignature,
                                     uint16_t version = kFLSavedVersion) {
    std::vector<uint8_t> h(64, 0);
    for (int i = 0; i < 4; ++i) h[static_cast<size_t>(i)] = static_cast<uint8_t>(signature >> (8 * i));
    h[4] = static_cast<uint8_t>(version);
    h[5] = static_cast<uint8_t>(version >> 8);
    std::strncpy(reinterpret_cast<char*>(h.data() + kFLHeaderTitle), title, kFLHeaderTitleSize - 1);
    return h;
  }

  testutil::TempDir tmp_;
  std::filesystem::path dir_;
};

TEST_F(FLDirectory, HostileFilesAreSkippedAndTitlesFilledOnce) {
  EXPECT_EQ(FLAnythingToLoad(), 0);
  write("ZEBOR007.GAM", header("league seven"));
  write("ZEBOR100.GAM", header("Hundred and more"));
  write("ZEBOR101.GAM", {0x45, 0x4D});  // short
  write("ZEBOR102.GAM", header("Third"));
  write("ZEBOR103.GAM", header("Wrong sign", 0x12345678));
  write("ZEBOR104.GAM", header("Old", kSavedGameSignature, 200));
  write("ZEBORabc.GAM", header("Not a number"));
  write("ZEBOR105.HLT", header("Highlight"));
  EXPECT_EQ(FLAnythingToLoad(), 1);

  std::vector<FLSavedFile> files = FLListSavedFiles();
  std::vector<std::pair<int32_t, bool>> seen;
  for (const FLSavedFile& f : files) seen.emplace_back(f.number, f.good);
  // The order in which a directory lists its files is not fixed, so the pairs are sorted before
  // they are compared.
  std::sort(seen.begin(), seen.end());
  // A damaged file with a proper name is still reported, marked as not good. ZEBORabc.GAM and
  // ZEBOR105.HLT fail the name test and do not appear at all.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, bool>>{
                      {7, true}, {100, true}, {101, false}, {102, true}, {103, false}, {104, false}}));

  FLScanSavedGames();
  // Games 100 and 102 count. Game 7 is good but lies below the table's range, and 101, 103 and 104
  // are damaged.
  EXPECT_EQ(FLTitles().count, 2);
  EXPECT_STREQ(FLTitles().titles[0], "Hundred and ");
  EXPECT_STREQ(FLTitles().titles[2], "Third");
  EXPECT_STREQ(FLTitles().titles[3], "");
  // Once only.
  write("ZEBOR110.GAM", header("Later"));
  FLScanSavedGames();
  EXPECT_EQ(FLTitles().count, 2);
  // Game 110 would have gone to slot 10, so an empty slot shows that the second scan read nothing.
  EXPECT_STREQ(FLTitles().titles[10], "");
}

TEST_F(FLDirectory, ResetLoadedRescansAnEmptyTable) {
  FLScanSavedGames();
  // A scan that found nothing leaves 0, which differs from the -1 of a table not yet scanned.
  EXPECT_EQ(FLTitles().count, 0);
  FLTitles().current = 4;
  FLResetLoaded();
  // The reset turns the empty result back into -1. Without that the next scan would take the table
  // as done and miss a game saved since.
  EXPECT_EQ(FLTitles().count, -1);
  EXPECT_EQ(FLTitles().current, -1);
  write("ZEBOR120.GAM", header("Found"));
  FLScanSavedGames();
  EXPECT_EQ(FLTitles().count, 1);
  EXPECT_STREQ(FLTitles().titles[20], "Found");
  FLResetLoaded();
  EXPECT_EQ(FLTitles().count, 1);  // a scanned table that holds games stays
}

}  // namespace
