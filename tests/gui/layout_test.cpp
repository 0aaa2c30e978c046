// Compiled screen layouts: selection by name, lookups, the shipped tables
// and the compiler that makes them from content/layouts.
#include "test_paths.h"
#include "gui/layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "gui/layout_tables.h"
#include "mkdata/layout_source.h"

namespace {

// Selects compiled screen layouts by name and compares their item rectangles with fixed values,
// with general rules for screens and pop-ups, and with the text sources they are compiled from.
// The lookups take just an item number and answer for the layout selected last, so a test selects
// first and the fixture releases the selection afterwards. The compiler tests need no selection:
// they parse source text, check the errors for refused input and look into the generated code.
struct Rect {
  int32_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};
// Gives failure messages a readable form, such as "10,86 170x25", in place of raw bytes.
void PrintTo(const Rect& r, std::ostream* os) { *os << r.x << "," << r.y << " " << r.w << "x" << r.h; }

// Reads the layout selected at the time of the call, so a LAYSelect between two calls changes the
// answer for the same number.
Rect item(int32_t i) { return Rect{LAYItemX(i), LAYItemY(i), LAYItemW(i), LAYItemH(i)}; }

// The position in the table below is the index LAYCurrent must give. Items count from 1, so this
// number is also the last used item, and item 0 stays empty.
struct Layout {
  const char* name;
  int32_t items;
};
// The layouts in their fixed order with the items each uses.
constexpr Layout kLayouts[LAY_COUNT] = {
    {"CL_SCR.LAY", 13},   {"CL_SCR2.LAY", 11},  {"CL_SCR3.LAY", 6},   {"CONFIG1.LAY", 24},  {"CONFIG2.LAY", 27},
    {"CONTCFIG.LAY", 36}, {"CP_SCR.LAY", 18},   {"CS_SCR.LAY", 33},   {"EL_SCR.LAY", 22},   {"ETS_SCR.LAY", 28},
    {"EX_MULTI.LAY", 37}, {"FL_POP.LAY", 28},   {"GS_SCR.LAY", 29},   {"LC_SCR.LAY", 15},   {"LC_SCR2.LAY", 6},
    {"LCTS_SCR.LAY", 62}, {"LP_SCR.LAY", 38},   {"NP_SCR.LAY", 50},   {"OLY2_POP.LAY", 8},  {"OLYM_POP.LAY", 8},
    {"OPT_SCR.LAY", 29},  {"PGS_SCR.LAY", 20},  {"PLYSTAT.LAY", 15},  {"POFFTREE.LAY", 73}, {"RULE_SCR.LAY", 29},
    {"TRAD_SCR.LAY", 17}, {"ULCE_SCR.LAY", 9},  {"WEEK_SCR.LAY", 14}, {"TEAMSTAT.LAY", 14}, {"LANCREAT.LAY", 14},
    {"LANJOIN.LAY", 12},  {"PROFILE1.LAY", 6},  {"PROFILE2.LAY", 6},  {"PROFILE3.LAY", 3},  {"USERSTAT.LAY", 10},
    {"AWARDS.LAY", 18},   {"TORNTREE.LAY", 37}};

// Compares exactly, in upper case, as the table spells the names. A layout left out of this list
// is held to the rules for full screens.
bool popup(const std::string& name) {
  for (const char* p : {"FL_POP.LAY", "OLYM_POP.LAY", "OLY2_POP.LAY", "LC_SCR2.LAY", "CL_SCR.LAY", "CL_SCR2.LAY",
                        "CL_SCR3.LAY", "ULCE_SCR.LAY", "PROFILE1.LAY", "PROFILE2.LAY", "PROFILE3.LAY", "OPT_SCR.LAY",
                        "RULE_SCR.LAY"}) {
    if (name == p) return true;
  }
  return false;
}

class LayoutTest : public ::testing::Test {
 protected:
  // The selection is global and would otherwise still be there for the next test.
  void TearDown() override { LAYRelease(); }
};

TEST_F(LayoutTest, NamesSelectInAnyCase) {
  for (const char* name : {"GS_SCR.LAY", "gs_scr.lay", "Gs_Scr.Lay", "gS_sCR.lAY"}) {
    LAYSelect(name);
    // Counting from 0, this is the thirteenth name in the table; 36 below is the last of the 37.
    EXPECT_EQ(LAYCurrent(), 12) << name;
  }
  LAYSelect("TornTree.lay");
  EXPECT_EQ(LAYCurrent(), 36);
}

TEST_F(LayoutTest, UnknownNameAfterAKnownOneLeavesNone) {
  LAYSelect("gs_scr.lay");
  ASSERT_EQ(LAYCurrent(), 12);
  for (const char* name : {"GS_SCR", "GS_SCR.LAY ", "XX_SCR.LAY", "", "GS_SCR.LAYGS_SCR.LAY"}) {
    // A known layout is selected again before each bad name, so -1 shows that the bad name cleared
    // it and not that it was still clear from the round before.
    LAYSelect("gs_scr.lay");
    LAYSelect(name);
    EXPECT_EQ(LAYCurrent(), -1) << '"' << name << '"';
    EXPECT_EQ(item(4), (Rect{0, 0, 0, 0})) << '"' << name << '"';
  }
  LAYSelect("gs_scr.lay");
  LAYSelect(nullptr);
  EXPECT_EQ(LAYCurrent(), -1);
  // A name longer than 99 characters is cut before the comparison, and
  // nothing is written past the copy.
  LAYSelect(std::string(500, 'A').c_str());
  EXPECT_EQ(LAYCurrent(), -1);
}

TEST_F(LayoutTest, LookupsOutsideTheTablesGiveZero) {
  EXPECT_EQ(item(4), (Rect{0, 0, 0, 0})) << "no layout selected";
  LAYSelect("GS_SCR.LAY");
  // The tables hold 100 entries per layout one after another, so without a range check -1 and 100
  // would read a neighbouring layout, and 3700 would lie past the end of all 37. The lowest
  // int32_t is written as a subtraction because 2147483648 does not fit an int.
  for (int32_t i : {-1, 100, 3700, -2147483647 - 1}) EXPECT_EQ(item(i), (Rect{0, 0, 0, 0})) << i;
  EXPECT_EQ(item(0), (Rect{0, 0, 0, 0}));
  // This layout uses items 1 to 29, so 30 is its first unused one and 99 the last that can be
  // asked for.
  EXPECT_EQ(item(30), (Rect{0, 0, 0, 0})) << "past the last used item";
  EXPECT_EQ(item(99), (Rect{0, 0, 0, 0}));
  LAYRelease();
  EXPECT_EQ(LAYCurrent(), -1);
  EXPECT_EQ(item(4), (Rect{0, 0, 0, 0}));
}

// A few rectangles written out by hand, which do not depend on the sources or on the compiler.
struct RowCase {
  const char* layout;
  int32_t item;
  Rect rect;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.layout << " " << c.item; }

class TellingRows : public LayoutTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(TellingRows, HoldExactly) {
  LAYSelect(GetParam().layout);
  EXPECT_EQ(item(GetParam().item), GetParam().rect);
}

// The row at 568,438 ends exactly at 640 and 480, the far corner of the screen. The item number is
// part of the test name because several rows share a layout and parameterised names must differ.
INSTANTIATE_TEST_SUITE_P(Gui, TellingRows,
                         ::testing::Values(RowCase{"GS_SCR.LAY", 4, {484, 278, 147, 136}},
                                           RowCase{"GS_SCR.LAY", 6, {10, 86, 170, 25}},
                                           RowCase{"GS_SCR.LAY", 16, {568, 438, 72, 42}},
                                           RowCase{"FL_POP.LAY", 1, {70, 113, 500, 225}},
                                           RowCase{"FL_POP.LAY", 2, {96, 139, 88, 15}},
                                           RowCase{"OPT_SCR.LAY", 1, {174, 72, 334, 358}},
                                           RowCase{"PROFILE3.LAY", 2, {84, 110, 460, 260}}),
                         [](const ::testing::TestParamInfo<RowCase>& i) {
                           return testutil::case_name(std::string(i.param.layout) + " " +
                                                      std::to_string(i.param.item));
                         });

// Every layout in its place uses exactly its items, each a non-empty
// rectangle on the screen; full screens have the main panel, the title band
// and the bottom band as items 1 to 3, pop-ups their frame first with the
// other items inside it.
TEST_F(LayoutTest, EveryLayoutFollowsTheConventions) {
  int32_t total = 0;
  for (int32_t l = 0; l < LAY_COUNT; ++l) {
    const std::string name = kLayouts[l].name;
    EXPECT_STREQ(kLayoutNames[l], name.c_str());
    LAYSelect(name.c_str());
    ASSERT_EQ(LAYCurrent(), l) << name;
    EXPECT_EQ(item(0), (Rect{0, 0, 0, 0})) << name;
    // Runs past the used items to the end of the layout, so a stray entry behind the last used one
    // is found too.
    for (int32_t i = 1; i < LAY_ITEMS; ++i) {
      const Rect r = item(i);
      if (i > kLayouts[l].items) {
        EXPECT_EQ(r, (Rect{0, 0, 0, 0})) << name << " item " << i;
        continue;
      }
      ++total;
      // Right and bottom edges may equal 640 and 480, since x + w is the first column after the
      // rectangle.
      EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= 640 && r.y + r.h <= 480)
          << name << " item " << i;
    }
    if (popup(name)) {
      const Rect frame = item(1);
      for (int32_t i = 2; i <= kLayouts[l].items; ++i) {
        const Rect r = item(i);
        // The rules pop-up's last three rows (controls 10-12, labels 24-26)
        // start below the frame: they are rows of a scroll list and are
        // shown only when scrolled up into it.
        const bool scrolledrow = name == "RULE_SCR.LAY" && ((i >= 10 && i <= 12) || (i >= 24 && i <= 26));
        // Such a row is held to the frame's left and right edges alone; the check against the
        // screen above still applied to it.
        if (scrolledrow) {
          EXPECT_TRUE(r.x >= frame.x && r.x + r.w <= frame.x + frame.w) << name << " item " << i;
          continue;
        }
        EXPECT_TRUE(r.x >= frame.x && r.y >= frame.y && r.x + r.w <= frame.x + frame.w &&
                    r.y + r.h <= frame.y + frame.h)
            << name << " item " << i << " leaves the frame";
      }
    } else {
      const Rect panel = item(1);
      // The panel may be off by one in each value. At 68 + 369 = 437 it reaches one row into the
      // bottom band, which starts at 436; the two bands are compared exactly.
      EXPECT_TRUE(std::abs(panel.x) <= 1 && std::abs(panel.y - 68) <= 1 && std::abs(panel.w - 640) <= 1 &&
                  std::abs(panel.h - 369) <= 1)
          << name;
      EXPECT_EQ(item(2), (Rect{0, 0, 640, 68})) << name;
      EXPECT_EQ(item(3), (Rect{0, 436, 640, 44})) << name;
    }
  }
  // The sum of the item counts in the table, starting 13 + 11 + 6. It catches a count changed
  // there by mistake.
  EXPECT_EQ(total, 825);
}

// ---- the compiler ------------------------------------------------------------------

// The tables the game is built with are the sources, compiled.
TEST(LayoutCompiler, TablesAreTheCompiledSources) {
  std::vector<mkdata::LayoutSource> sources;
  std::string error;
  // Reads the source tree at the path set when the test was built, so the layouts folder must
  // still be there at run time.
  ASSERT_TRUE(mkdata::read_layout_sources(std::filesystem::path(ZEBOR_SOURCE_DIR) / "content" / "layouts", sources,
                                          &error))
      << error;
  // Asserted before the loop, which indexes the sources by layout number.
  ASSERT_EQ(sources.size(), static_cast<size_t>(LAY_COUNT));
  for (int32_t l = 0; l < LAY_COUNT; ++l) {
    const mkdata::LayoutSource& s = sources[static_cast<size_t>(l)];
    EXPECT_EQ(s.name, kLayoutNames[l]);
    EXPECT_EQ(s.used, kLayouts[l].items) << s.name;
    for (int32_t i = 0; i < LAY_ITEMS; ++i) {
      const mkdata::LayoutRect& r = s.items[static_cast<size_t>(i)];
      // One flat table per coordinate: item 4 of layout 12 is at 12 * 100 + 4 = 1204.
      const int32_t at = l * LAY_ITEMS + i;
      EXPECT_EQ((Rect{r.x, r.y, r.w, r.h}), (Rect{kLayoutX[at], kLayoutY[at], kLayoutW[at], kLayoutH[at]}))
          << s.name << " item " << i;
    }
  }
}

TEST(LayoutCompiler, ParsesItemsInAnyOrderWithComments) {
  mkdata::LayoutSource l;
  std::string error;
  ASSERT_TRUE(mkdata::parse_layout_source("# a comment\r\n\n  3 1 2 3 4\n1 0 0 640 480\n", l, &error)) << error;
  // The highest item number and not how many were given: items 3 and 1 make it 3, and the skipped
  // item 2 stays a zero rectangle.
  EXPECT_EQ(l.used, 3);
  EXPECT_EQ(l.items[1], (mkdata::LayoutRect{0, 0, 640, 480}));
  EXPECT_EQ(l.items[2], (mkdata::LayoutRect{}));
  EXPECT_EQ(l.items[3], (mkdata::LayoutRect{1, 2, 3, 4}));
  EXPECT_EQ(l.items[0], (mkdata::LayoutRect{}));
}

// The error is compared as a whole, so rewording a message in the compiler means changing it here
// as well.
struct BadSource {
  std::string name;
  std::string text;
  std::string error;
};
void PrintTo(const BadSource& c, std::ostream* os) { *os << c.name; }

class LayoutCompilerRefuses : public ::testing::TestWithParam<BadSource> {};

// A refused source names the line and leaves the output untouched.
TEST_P(LayoutCompilerRefuses, BadLines) {
  mkdata::LayoutSource l;
  // A value no case would produce; finding it again shows that the refused parse did not write to
  // its output.
  l.used = 77;
  std::string error;
  EXPECT_FALSE(mkdata::parse_layout_source(GetParam().text, l, &error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(l.used, 77);
}

INSTANTIATE_TEST_SUITE_P(
    Gui, LayoutCompilerRefuses,
    ::testing::Values(BadSource{"four numbers", "1 2 3 4\n", "line 1: expected \"item x y w h\""},
                      BadSource{"six numbers", "1 0 0 1 1 1\n", "line 1: expected \"item x y w h\""},
                      BadSource{"a word", "1 0 0 1 x\n", "line 1: expected \"item x y w h\""},
                      BadSource{"glued", "1 0 0 1 1x\n", "line 1: expected \"item x y w h\""},
                      BadSource{"item 0", "# c\n0 0 0 1 1\n", "line 2: item outside 1 to 99"},
                      BadSource{"item 100", "100 0 0 1 1\n", "line 1: item outside 1 to 99"},
                      BadSource{"twice", "5 0 0 1 1\n5 0 0 1 1\n", "line 2: item 5 given twice"},
                      BadSource{"empty", "1 0 0 0 1\n", "line 1: the rectangle is empty or leaves the 640 x 480 screen"},
                      BadSource{"off the right", "1 600 0 41 1\n",
                                "line 1: the rectangle is empty or leaves the 640 x 480 screen"},
                      BadSource{"above", "1 0 -1 10 10\n", "line 1: the rectangle is empty or leaves the 640 x 480 screen"},
                      BadSource{"huge", "1 0 0 99999999999999999999 1\n", "line 1: expected \"item x y w h\""},
                      BadSource{"nothing", "# only a comment\n", "no items"}),
    [](const ::testing::TestParamInfo<BadSource>& i) { return testutil::case_name(i.param.name); });

TEST(LayoutCompiler, OrderNamesAreChecked) {
  std::vector<std::string> names{"KEPT.LAY"};
  std::string error;
  // In turn: lower case, a blank, too long a name, another ending, a second dot, a name given
  // twice and no name at all.
  for (const char* bad : {"gs_scr.lay\n", "GS SCR.LAY\n", "TOOLONGNAME.LAY\n", "GS_SCR.TXT\n", "A.B.LAY\n",
                          "GS.LAY\nGS.LAY\n", "# none\n"}) {
    EXPECT_FALSE(mkdata::parse_layout_order(bad, names, &error)) << bad;
    EXPECT_EQ(names, (std::vector<std::string>{"KEPT.LAY"}));
  }
  // A good order replaces the old list and is not appended to it: KEPT.LAY is gone afterwards.
  ASSERT_TRUE(mkdata::parse_layout_order("# order\nB.LAY\nA_1.LAY\n", names, &error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{"B.LAY", "A_1.LAY"}));
}

TEST(LayoutCompiler, EmitsEveryNameAndTable) {
  mkdata::LayoutSource l;
  l.name = "X.LAY";
  // Four different numbers, so a table filled from the wrong coordinate would show.
  l.items[1] = mkdata::LayoutRect{11, 22, 33, 44};
  l.used = 1;
  const std::string code = mkdata::emit_layout_tables({l});
  EXPECT_NE(code.find("\"X.LAY\","), std::string::npos);
  // Item 0 comes first as 0, then item 1 with its value, then the unused item 2 as 0 again.
  EXPECT_NE(code.find("kLayoutX[] = {\n    // X.LAY\n    0, 11, 0,"), std::string::npos);
  EXPECT_NE(code.find("kLayoutH[] = {\n    // X.LAY\n    0, 44, 0,"), std::string::npos);
}

}  // namespace
