#include "cmn/monomem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Mono : public ::testing::Test {
 protected:
  void SetUp() override {
    monoreset();
    debuglevel = 2;
    monomirror = 0;
  }
  void TearDown() override {
    monoreset();
    debuglevel = 2;
    monomirror = 1;
  }
  static uint8_t ch(int col, int row) { return monosnapshot()[static_cast<size_t>(row * 160 + col * 2)]; }
  static uint8_t attr(int col, int row) { return monosnapshot()[static_cast<size_t>(row * 160 + col * 2 + 1)]; }
  static std::string row_text(int row) {
    const auto s = monosnapshot();
    std::string t;
    for (int c = 0; c < 80; ++c) {
      const uint8_t v = s[static_cast<size_t>(row * 160 + c * 2)];
      t.push_back(v ? static_cast<char>(v) : ' ');
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
};

TEST_F(Mono, StartsAtRowTwelveWithAttributeSeven) {
  EXPECT_EQ(monocursor(), 1920);
  monowrite("Hi");
  EXPECT_EQ(ch(0, 12), 'H');
  EXPECT_EQ(attr(1, 12), 7);
  EXPECT_EQ(monocursor(), 1924);
}

TEST_F(Mono, NothingReachesTheScreenBelowLevelTwo) {
  for (int level : {0, 1}) {
    monoreset();
    monomirror = 1;
    debuglevel = 2;
    monoprintfat(0, 0, "keep");
    debuglevel = level;
    const auto before = monosnapshot();
    const int32_t cursor = monocursor();
    ::testing::internal::CaptureStderr();
    monoprint("x %d", 1);
    monoprintfat(5, 5, "y");
    monowrite("z\n");
    monoclear();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(monosnapshot(), before) << level;
    EXPECT_EQ(monocursor(), cursor) << level;
    EXPECT_EQ(err, "") << level;
  }
}

TEST_F(Mono, MirrorsToStandardErrorAtLevelTwo) {
  monomirror = 1;
  ::testing::internal::CaptureStderr();
  monoprint("value %d\n", 42);
  monowrite("\x0e\x70" "inverse\t.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "value 42\ninverse\t.");
  EXPECT_EQ(row_text(12), "value 42");
  EXPECT_EQ(row_text(13), "inverse .");
  EXPECT_EQ(attr(0, 13), 0x70);
}

TEST_F(Mono, ControlCharacters) {
  struct Case {
    int32_t start;  // cursor before (byte offset)
    const char* text;
    int32_t cursor;  // after
  };
  const Case cases[] = {
      {0, "\b", 0},              // back at the first cell: stays
      {10, "\b\b", 6},           // back two cells
      {1920, "\t", 1920 + 16},   // to column 8
      {1920 + 14, "\t", 1920 + 16},
      {1920 + 16, "\t", 1920 + 32},
      {1920 + 2 * 79, "\t", 1920 + 160},  // past column 79 onto the next row
      {1920 + 6, "\n", 2080},    // start of the next row
      {500, "\v", 0},            // top of the scrolling area
      {500, "\x01\x02\x1b\x7f", 502},  // other control codes do nothing; 127 is printed
  };
  for (const Case& c : cases) {
    monoreset();
    monoprintfat(c.start / 2 % 80, c.start / 160, "%s", "");
    ASSERT_EQ(monocursor(), c.start);
    monowrite(c.text);
    EXPECT_EQ(monocursor(), c.cursor) << c.start;
  }
  monoreset();
  monosettab(1);  // tab widths below 2 leave the cursor
  monowrite("\t");
  EXPECT_EQ(monocursor(), 1920);
  monosettab(0);  // ignored: the width stays 1
  monosettab(4);
  monowrite("ab\t");
  EXPECT_EQ(monocursor(), 1920 + 8);
}

TEST_F(Mono, EightyOneCharactersContinueOnTheNextRow) {
  monoprintfat(0, 3, "%s", (std::string(80, 'a') + "b").c_str());
  EXPECT_EQ(row_text(3), std::string(80, 'a'));
  EXPECT_EQ(row_text(4), "b");
  EXPECT_EQ(monocursor(), 4 * 160 + 2);
}

TEST_F(Mono, ScrollsBelowTheTopRowOnly) {
  for (int r = 0; r < 25; ++r) monoprintfat(0, r, "row%d", r);
  monosettop(5);
  monoprintfat(0, 24, "\n");  // line feed on the last row scrolls
  EXPECT_EQ(row_text(4), "row4");  // above the scrolling area: kept
  EXPECT_EQ(row_text(5), "row6");  // row 5 scrolled away
  EXPECT_EQ(row_text(23), "row24");
  EXPECT_EQ(row_text(24), "");
  EXPECT_EQ(monocursor(), 24 * 160);
  // A character past the last cell scrolls first.
  monoprintfat(79, 24, "xy");
  EXPECT_EQ(row_text(23), std::string(79, ' ') + "x");
  EXPECT_EQ(row_text(24), "y");
  // Form feed clears and goes to the top of the scrolling area.
  monowrite("\f!");
  EXPECT_EQ(row_text(4), "");
  EXPECT_EQ(row_text(5), "!");
  monosettop(25);  // out of range: ignored
  monowrite("\v");
  EXPECT_EQ(monocursor(), 5 * 160);
}

TEST_F(Mono, PrintfatOutsideTheScreenWritesAtTheCursor) {
  monoprintfat(80, 0, "a");
  monoprintfat(0, 25, "b");
  monoprintfat(-1, 3, "c");
  EXPECT_EQ(row_text(12), "abc");
}

TEST_F(Mono, FormattedTextIsCutAt256Characters) {
  monoprintfat(0, 0, "%s", std::string(300, 'q').c_str());
  EXPECT_EQ(monocursor(), 512);
}

TEST_F(Mono, PagesAndAttributes) {
  monosetattr(0x0F);
  monowrite("A");
  EXPECT_EQ(attr(0, 12), 0x0F);
  monosetpage(1);
  EXPECT_EQ(ch(0, 12), 0);  // the other page is blank
  monowrite("B");
  monosetpage(0);
  EXPECT_EQ(ch(0, 12), 'A');
  EXPECT_EQ(ch(1, 12), 0);
  monosetpage(7);  // no such page: ignored
  EXPECT_EQ(ch(0, 12), 'A');
  monoclear();
  EXPECT_EQ(ch(0, 12), 0);
}

TEST_F(Mono, LongTabsNeverWritePastTheScreen) {
  monosettab(1000000000);
  monoprintfat(10, 24, "\tz");
  // The tab stop lies past the last cell: the next character scrolls.
  EXPECT_EQ(row_text(24), "z");
  EXPECT_EQ(row_text(23), "");
  EXPECT_EQ(monocursor(), 24 * 160 + 2);
}

}  // namespace
