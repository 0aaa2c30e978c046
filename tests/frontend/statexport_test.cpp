// The statistics export file: the lowest free number, the caption line and
// rows as the table shows them, CR LF line ends, the outcomes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_paths.h"
#include "fe_fixture.h"
#include "frontend/statexport.h"
#include "gui/guiobj.h"
#include "gui/stattable.h"
#include "shell/strings.h"

namespace {

namespace fs = std::filesystem;

// Cells of one table row. The heights contain a double quote, the character the export also puts
// around captions, so the byte comparison covers such cells too.
struct Row {
  const char* name;
  int32_t goals;
  const char* height;
};
const Row kRows[3] = {{"A. Berg", 5, "6'0\""}, {"B. Aho", 7, "5'11\""}, {"C. Dahl", 2, "6'3\""}};

// The callbacks ignore their first argument and use the row number as a direct index into kRows,
// so the row numbers must stay within 0 to 2.
void showname(void*, int32_t row, char* out) { std::snprintf(out, 32, "%s", kRows[row].name); }
void showgoals(void*, int32_t row, char* out) { std::snprintf(out, 12, "%d", kRows[row].goals); }
void showheight(void*, int32_t row, char* out) { std::snprintf(out, 12, "%s", kRows[row].height); }
int32_t byname(void*, int32_t a, int32_t b) { return std::strcmp(kRows[a].name, kRows[b].name); }
// Reversed subtraction puts more goals first: for rows 1 and 0 it gives 5 - 7 = -2, so Aho comes
// before Berg and the order is 1, 0, 2.
int32_t bygoals(void*, int32_t a, int32_t b) { return kRows[b].goals - kRows[a].goals; }

// Binary mode keeps CR LF intact on platforms that translate line ends. A file that cannot be
// opened reads as an empty string.
std::string readfile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StatExportTest : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // checked here before going on.
    if (HasFatalFailure()) return;
    ASSERT_EQ(STRLoadTable(0, STRFrontFile(0)), 0);
    base_ = (tmp_.path() / "game").string() + "/";
    fs::create_directories(base_);
    table_ = GUIAllocObjects("export table", 1);
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when the table may not have been allocated.
    if (table_ != nullptr) GUIFreeObjects(table_, 1);
    FrontEndVisitTest::TearDown();
  }
  // Order matters: the table is created first, then its columns get their compare functions, and
  // the sort by goals comes last. order_ is refilled with 0, 1, 2 even when rows is 0.
  void build(int32_t rows) {
    for (int16_t i = 0; i < 3; ++i) order_[i] = i;
    StatTableCreate(table_, 10, 100, rows, 2, rows, 2, 120, 50, 20, 1, order_, nullptr);
    StatTableSetColumn0(table_, "Player", nullptr, showname, byname);
    InitStatColumn(table_, 1, "G", nullptr, 1, showgoals, bygoals);
    InitStatColumn(table_, 2, "Height", nullptr, 1, showheight, nullptr);
    SortStatItem(table_, 1);
  }
  fs::path dir() const { return fs::path(base_) / STRGet(0, 951); }
  fs::path file(int32_t n) const {
    char name[32];
    std::snprintf(name, sizeof name, "PLAYER%02d.TXT", n);
    return dir() / name;
  }
  // The content has no line end, so comparing with "kept" shows whether an export replaced the
  // file.
  void touch(int32_t n) {
    fs::create_directories(dir());
    std::ofstream(file(n)) << "kept";
  }

  std::string base_;
  GUIObject* table_ = nullptr;
  int16_t order_[3] = {};
};

TEST_F(StatExportTest, WritesTheTableAsShownByteForByte) {
  build(3);
  const StatExportResult r = StatExportWrite(table_, STAT_EXPORT_PLAYERS, base_.c_str());
  ASSERT_EQ(r.outcome, STAT_EXPORT_WRITTEN);
  EXPECT_EQ(r.number, 1);
  EXPECT_STREQ(r.name, "STATS\\PLAYER01.TXT");
  EXPECT_STREQ(r.message, "Statistics saved as PLAYER01.TXT");
  const std::string golden = readfile(fs::path(ZEBOR_SOURCE_DIR) / "tests/frontend/golden/export_small.txt");
  // A missing golden file would read as empty and could match an empty export, so this stops the
  // test first.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(readfile(file(1)), golden);
  // No temporary file is left beside it.
  int32_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

// With 1, 2 and 4 taken the gap at 3 is used, not 5, the number after the highest.
TEST_F(StatExportTest, TakesTheLowestFreeNumber) {
  build(3);
  touch(1), touch(2), touch(4);
  const StatExportResult r = StatExportWrite(table_, STAT_EXPORT_PLAYERS, base_.c_str());
  ASSERT_EQ(r.outcome, STAT_EXPORT_WRITTEN);
  EXPECT_EQ(r.number, 3);
  EXPECT_EQ(readfile(file(4)), "kept");  // never overwritten
  // Nine characters: Player, its two quotes and the tab.
  EXPECT_EQ(readfile(file(3)).substr(0, 9), "\"Player\"\t");
}

TEST_F(StatExportTest, EmptyTableGivesTheCaptionLineAlone) {
  build(0);
  const StatExportResult r = StatExportWrite(table_, STAT_EXPORT_PLAYERS, base_.c_str());
  ASSERT_EQ(r.outcome, STAT_EXPORT_WRITTEN);
  // A tab follows each caption, the last one included, before the CR LF.
  EXPECT_EQ(readfile(file(1)), "\"Player\"\t\"G\"\t\"Height\"\t\r\n");
}

// Numbers are counted separately for each kind: with 99 player files present, a team export into
// the same directory still succeeds.
TEST_F(StatExportTest, AllNumbersTakenWritesNothing) {
  build(3);
  for (int32_t n = 1; n <= 99; ++n) touch(n);
  for (int32_t kind : {STAT_EXPORT_PLAYERS, STAT_EXPORT_TEAMS}) {
    const StatExportResult r = StatExportWrite(table_, kind, base_.c_str());
    EXPECT_EQ(r.outcome, kind == STAT_EXPORT_PLAYERS ? STAT_EXPORT_FULL : STAT_EXPORT_WRITTEN);
    if (kind == STAT_EXPORT_PLAYERS) {
      EXPECT_STREQ(r.message, STRGet(0, 955));
    }
  }
  int32_t files = 0;
  for (const auto& e : fs::directory_iterator(dir())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 100);  // 99 player files and the one team file
  EXPECT_EQ(readfile(file(50)), "kept");
}

TEST_F(StatExportTest, UncreatableDirectoryIsReported) {
  build(3);
  // SetUp has created the parent directory, so this plain file can occupy the export directory's
  // name.
  std::ofstream(dir()) << "a file where the directory should be";
  const StatExportResult r = StatExportWrite(table_, STAT_EXPORT_USERS, base_.c_str());
  EXPECT_EQ(r.outcome, STAT_EXPORT_CANNOT_CREATE);
  EXPECT_STREQ(r.message, STRGet(0, 960));
}

// Result 0 accepts a pattern and 1 refuses it. The long pattern would give 6 + 17 + 2 + 4 = 29
// characters with STATS and 07 filled in.
TEST(StatExportName, OnlyTheExpectedConversions) {
  struct Case {
    const char* pattern;
    int32_t result;
    const char* name;
  } const cases[] = {
      {"%s\\PLAYER%02d.TXT", 0, "STATS\\PLAYER07.TXT"},
      {"%s/T%d.TXT", 0, "STATS/T7.TXT"},
      {"%s\\100%%%d", 0, "STATS\\100%7"},
      {"%d%s", 1, ""},              // number before the directory
      {"%s%s%d", 1, ""},            // a second text
      {"%s\\%n%d", 1, ""},          // any other conversion
      {"%s\\%d%d", 1, ""},          // a second number
      {"%s\\NAME", 1, ""},          // no number
      {"%s\\A_VERY_LONG_NAME_%02d.TXT", 1, ""},  // longer than 27 characters
  };
  for (const Case& c : cases) {
    // The cases share the same expectations, so the trace tells which pattern failed.
    SCOPED_TRACE(c.pattern);
    char out[STAT_EXPORT_NAMECHARS] = {};
    EXPECT_EQ(StatExportFormatName(out, c.pattern, "STATS", 7), c.result);
    // For a refused pattern the return value alone is checked, not the buffer.
    if (c.result == 0) {
      EXPECT_STREQ(out, c.name);
    }
  }
}

}  // namespace
