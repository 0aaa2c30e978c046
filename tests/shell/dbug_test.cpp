// The profiler on a counter and a tick count the test moves by hand.
#include "shell/dbug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/monomem.h"

namespace {

// Drives the profiler with a hand-moved clock and recorded drawing, so that its results can be
// checked as exact arithmetic. Tests advance g_counter and g_ticks between calls. The functions in
// kRecorder store what is drawn in g_rects and g_texts and answer key waits from g_keys. Messages
// and the dynamic report are read back from the debug screen through screen_text. The fixture
// resets all of this before each test; gDBStatic holds the frame profiler's state and gDBDynamic
// that of the region tree.
uint64_t g_counter = 0;
int32_t g_ticks = 0;
// Counter units a timer tick lasts while the start-up waits.
constexpr uint64_t kPerTick = 1000;

uint64_t counter() { return g_counter; }
int32_t ticks() { return g_ticks; }
// Moves both clocks at once instead of waiting: a wait of 12 ticks adds 12000 counter units.
int32_t waitticks(int32_t n) {
  g_ticks += n;
  g_counter += kPerTick * static_cast<uint64_t>(n);
  return n;
}

struct Rect {
  int32_t x, y, w, h;
  uint32_t colour;
};
std::vector<Rect> g_rects;
std::vector<std::string> g_texts;
std::vector<int32_t> g_keys;
int32_t g_memdisplays = 0;

// The lambdas capture nothing and so record into globals. Operations not named here keep the
// defaults of DBDrawOps.
const DBDrawOps kRecorder = {
    .fillrect = [](int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) { g_rects.push_back({x, y, w, h, c}); },
    .printfatbox = [](void*, int32_t, int32_t, const char* text) { g_texts.emplace_back(text); },
    .waitkey = []() -> int32_t {
      // An exhausted queue answers Escape, so a viewer loop ends even if a test supplies too few
      // keys.
      if (g_keys.empty()) return 27;
      const int32_t k = g_keys.front();
      g_keys.erase(g_keys.begin());
      return k;
    },
    .memsizedisplay = [] { ++g_memdisplays; },
};

// The debug screen's characters, row after row (a text that wraps at the
// end of a row is found whole).
std::string screen_text() {
  auto cells = monosnapshot();
  std::string out;
  // A cell takes two bytes with the character first, hence the step of 2. Zero cells become blanks
  // so that texts can be searched for with ordinary spaces.
  for (size_t i = 0; i < cells.size(); i += 2) out += cells[i] ? static_cast<char>(cells[i]) : ' ';
  return out;
}

// Clears the debug screen and puts the cursor at its top.
void fresh_screen() { monowrite("\x0c"); }

class Profiler : public ::testing::Test {
 protected:
  // The clocks start at values other than zero, so a result computed from an absolute reading
  // instead of a difference would stand out. The two debug settings outlive the test and are saved
  // here for TearDown to restore.
  void SetUp() override {
    g_counter = 5000;
    g_ticks = 100;
    g_rects.clear();
    g_texts.clear();
    g_keys.clear();
    g_memdisplays = 0;
    DBReset();
    const DBClock clock = {.readtsc = counter, .getticks = ticks, .waittickstasks = waitticks};
    DBSetClock(&clock);
    DBSetDrawOps(&kRecorder);
    monoreset();
    saved_level_ = debuglevel.load();
    saved_mirror_ = monomirror.load();
    debuglevel = 2;
    monomirror = 0;
  }
  void TearDown() override {
    DBReset();
    debuglevel = saved_level_;
    monomirror = saved_mirror_;
  }
  // Starts the profiler; the start-up's own reads cost nothing here, so the
  // overhead is 0.
  void start() {
    DBProfilerStart();
    // A fatal assertion in a helper returns from the helper only; the calling test would still go
    // on.
    ASSERT_EQ(gDBStatic.overhead, 0u);
  }
  int32_t saved_level_ = 0;
  int32_t saved_mirror_ = 0;
};

TEST_F(Profiler, StartMeasuresTheFrequencyOverTwelveTicks) {
  start();
  // Twelve ticks of 1000 units give 12000, and the factor 10 makes that 120000 a second, which
  // means 120 ticks a second.
  EXPECT_EQ(gDBStatic.frequency, static_cast<int64_t>(12 * kPerTick * 10));
  EXPECT_NE(screen_text().find("CPU frequency is 120000 hz"), std::string::npos) << screen_text();
}

TEST_F(Profiler, RegionSharesOfAFrame) {
  start();
  BREnter(2);
  g_counter += 300;
  BREnter(5);  // leaves 2
  g_counter += 600;
  BRExit(5);
  // The frame is 300 + 600 + 100 = 1000 units long. The last 100 belong to no region, so the
  // shares add up to 27 and not to the full 30.
  g_counter += 100;  // outside every region
  g_ticks += 8;      // two game ticks
  DBProfilerFrame();
  const DBFrame& f = DBRingFrame(0);
  EXPECT_EQ(f.length, 1000u);
  EXPECT_FLOAT_EQ(f.share[2], 9.0f);   // 300 x 30 / 1000
  EXPECT_FLOAT_EQ(f.share[5], 18.0f);  // 600 x 30 / 1000
  EXPECT_FLOAT_EQ(f.share[3], 0.0f);
  EXPECT_EQ(f.rate, 6000);  // 12000 / 2
  EXPECT_EQ(f.fps, 120);    // 120000 / 1000
  EXPECT_EQ(gDBStatic.filled, 1);
  EXPECT_EQ(gDBStatic.current, -1);
}

TEST_F(Profiler, FrameWithoutAGameTickHasRate31) {
  start();
  // g_ticks stays still, so there is no tick count to divide by, and the fixed value 31 is stored
  // as the rate.
  g_counter += 50;
  DBProfilerFrame();
  EXPECT_EQ(DBRingFrame(0).rate, 31);
}

TEST_F(Profiler, FrameLeavesTheCurrentRegion) {
  start();
  BREnter(7);
  g_counter += 500;
  // There is no BRExit: ending the frame closes region 7 and credits it with all 500 of the 500
  // units, a full share of 30.
  DBProfilerFrame();
  EXPECT_FLOAT_EQ(DBRingFrame(0).share[7], 30.0f);
  EXPECT_EQ(gDBStatic.current, -1);
}

TEST_F(Profiler, OverheadIsTakenOffEachMeasurement) {
  start();
  // Set by hand after the start, which measured 0. Region 3 then counts 140 - 40 = 100, while
  // region 4's 10 units must stop at zero and not wrap below it.
  gDBStatic.overhead = 40;
  BREnter(3);
  g_counter += 140;
  BRExit(3);
  BREnter(4);
  g_counter += 10;  // less than the overhead: counts nothing
  BRExit(4);
  // Fills the frame up to 140 + 10 + 850 = 1000 units, so the overhead shortens the regions but
  // not the frame.
  g_counter += 850;
  DBProfilerFrame();
  EXPECT_FLOAT_EQ(DBRingFrame(0).share[3], 3.0f);  // 100 x 30 / 1000
  EXPECT_FLOAT_EQ(DBRingFrame(0).share[4], 0.0f);
}

TEST_F(Profiler, InvalidRegionsAreRefused) {
  start();
  // 1 and 16 lie just outside the accepted range, and the far values would index well outside the
  // table if they got through.
  for (int32_t region : {-1, 0, 1, 16, 1000, -1000000}) {
    // Cleared on each pass so that a message from an earlier region cannot satisfy the search.
    fresh_screen();
    BREnter(region);
    EXPECT_EQ(gDBStatic.current, -1) << region;
    EXPECT_NE(screen_text().find("BREnter: invalid region " + std::to_string(region)), std::string::npos)
        << screen_text();
  }
  // Nothing was counted anywhere for them.
  g_counter += 1000;
  DBProfilerFrame();
  for (float share : DBRingFrame(0).share) EXPECT_FLOAT_EQ(share, 0.0f);
}

TEST_F(Profiler, ExitOfAnotherRegionIsReported) {
  start();
  BREnter(4);
  fresh_screen();
  BRExit(6);
  EXPECT_NE(screen_text().find("BRExit: exit region 6 while in region 4"), std::string::npos) << screen_text();
  // A mismatched exit is only reported; region 4 stays current and goes on being measured.
  EXPECT_EQ(gDBStatic.current, 4);
  fresh_screen();
  BRExit(99);
  EXPECT_NE(screen_text().find("BRExit: exit region 99 while in region 4"), std::string::npos);
}

TEST_F(Profiler, RingKeepsTheLastSixtyFrames) {
  start();
  // The lengths run from 100 to 174. One of the 60 slots belongs to the frame in progress, so 59
  // finished frames remain, and index 58 holds 174 - 58 = 116.
  for (int i = 0; i < 75; ++i) {
    g_counter += static_cast<uint64_t>(100 + i);
    DBProfilerFrame();
  }
  EXPECT_EQ(gDBStatic.filled, 60);
  EXPECT_EQ(DBRingFrame(0).length, 174u);   // the newest
  EXPECT_EQ(DBRingFrame(58).length, 116u);  // the oldest kept
  EXPECT_EQ(DBRingFrame(59).length, 0u);    // the slot of the frame being measured
}

TEST_F(Profiler, NamesAndScale) {
  DBProfilerName(3, "physics and a very long name");
  EXPECT_STREQ(gDBStatic.names[3].data(), "physics and a v");  // 15 characters
  // Names outside the table must be dropped without a write; there is nothing to compare
  // afterwards.
  DBProfilerName(16, "past the table");
  DBProfilerName(-1, "before the table");
  // The scale is held between 0 and 1, so 5 becomes 1 and -3 becomes 0.
  DBProfilerScale(5);
  EXPECT_EQ(gDBStatic.scale, 1);
  DBProfilerScale(-3);
  EXPECT_EQ(gDBStatic.scale, 0);
}

TEST_F(Profiler, GraphStacksTheRegionsOnAGreyBackdrop) {
  start();
  BREnter(2);
  g_counter += 500;  // share 15
  BREnter(3);
  g_counter += 500;  // share 15
  DBProfilerFrame();
  DBProfilerScale(1);
  // Drops whatever was drawn earlier, so that the first rectangle is the graph's backdrop.
  g_rects.clear();
  DBProfilerGraph(10, 20);
  ASSERT_FALSE(g_rects.empty());
  const Rect& backdrop = g_rects.front();
  EXPECT_EQ(backdrop.x, 10);
  EXPECT_EQ(backdrop.y, 20);
  EXPECT_EQ(backdrop.w, 120);  // 60 frames, two pixels each
  EXPECT_EQ(backdrop.h, 60);
  // The newest frame is the rightmost column: two bars, bottom up.
  std::vector<Rect> newest;
  for (const Rect& r : g_rects) {
    // Column 59 starts at x = 10 + 118 = 128. The backdrop starts at 10 and is not picked up.
    if (r.x == 10 + 59 * 2) newest.push_back(r);
  }
  ASSERT_EQ(newest.size(), 2u);
  // At scale 1 a share of 15 is 30 pixels high. Region 2 covers y 50 to 79 at the bottom and
  // region 3 sits on it from y 20, filling the 60 pixels.
  EXPECT_EQ(newest[0].y, 20 + 60 - 30);
  EXPECT_EQ(newest[0].h, 30);
  EXPECT_EQ(newest[0].colour, gDBStatic.colours[2]);
  EXPECT_EQ(newest[1].y, 20);
  EXPECT_EQ(newest[1].h, 30);
  EXPECT_EQ(newest[1].colour, gDBStatic.colours[3]);
}

TEST_F(Profiler, ViewerShowsZeroSharesOfUnmeasuredFramesAndSteps) {
  start();
  BREnter(2);
  g_counter += 1000;
  DBProfilerFrame();
  // '[' steps to an older frame, ']' to a newer one, and 'm' calls the memory display. 'm' and the
  // unknown 'x' still bring up a page, which makes six pages for six keys.
  g_keys = {'[', '[', ']', 'm', 'x', 27};
  DBShowProfile();
  // One page per key until Escape.
  std::vector<std::string> titles;
  for (const std::string& t : g_texts) {
    if (t.rfind("Frame:", 0) == 0) titles.push_back(t);
  }
  ASSERT_EQ(titles.size(), 6u);
  // The title agrees with the frame's 120000 / 1000 = 120 frames a second, not with the 31 stored
  // as the rate of a frame without a game tick.
  EXPECT_EQ(titles[0], "Frame: 0  Rate: 120.00");
  EXPECT_EQ(titles[1], "Frame: 1  Rate:  0.00");
  EXPECT_EQ(titles[2], "Frame: 2  Rate:  0.00");
  EXPECT_EQ(titles[3], "Frame: 1  Rate:  0.00");
  EXPECT_EQ(g_memdisplays, 1);
  auto shown = [](const char* format, const char* name, double value) {
    char line[64];
    std::snprintf(line, sizeof line, format, name, value);
    return std::find(g_texts.begin(), g_texts.end(), line) != g_texts.end();
  };
  EXPECT_TRUE(shown("02: %-16s %5.2f", "region 2", 30.0));
  EXPECT_TRUE(shown("02: %-16s %5.2f", "region 2", 0.0));
  // What no region used goes to the unaccounted line: 0 for the measured frame, and the whole 30
  // for the frames never measured.
  EXPECT_TRUE(shown("??: %-16s %5.2f", "unaccounted", 0.0));
  EXPECT_TRUE(shown("??: %-16s %5.2f", "unaccounted", 30.0));
}

TEST_F(Profiler, ViewerGoesNoFurtherBackThan58Frames) {
  start();
  g_keys.assign(70, '[');
  g_keys.push_back(27);
  DBShowProfile();
  // The title is followed by eighteen more texts on its page, so the last page's title is the
  // nineteenth from the end. Index 59 is out of reach because it is the frame being measured.
  EXPECT_EQ(g_texts[g_texts.size() - 19], "Frame: 58  Rate:  0.00");
}

// A graphics engine that draws only boxes: the drawing it leaves out stays
// that of the stand-in, whose key wait answers Escape after one page.
TEST_F(Profiler, ViewerWithPartialDrawingShowsOnePage) {
  DBDrawOps boxes;
  boxes.fillrect = kRecorder.fillrect;
  // The new set must replace the recorder completely; if the two were merged, the recorder's text
  // and key functions would still be called.
  DBSetDrawOps(&boxes);
  g_keys = {'[', '['};
  DBShowProfile();
  ASSERT_EQ(g_rects.size(), 1u);
  EXPECT_EQ(g_rects[0].w, 200);
  EXPECT_TRUE(g_texts.empty());
  EXPECT_EQ(g_keys.size(), 2u) << "the recorder's keys were not read";
}

// ---------------------------------------------------------------- dynamic profiler

TEST_F(Profiler, DynamicTreeReport) {
  // With 1 the report is read from the debug screen; the frame rate test passes 0 and finds its
  // text in g_texts.
  DBProfilerOutput(nullptr, 1);
  // Defining a region also starts it, which is why the two children are stopped before any time
  // passes.
  DBDefineRegion(0, -1, "frame");
  DBDefineRegion(1, 0, "draw");
  DBDefineRegion(2, 0, "tick");
  DBRegionSwitch(1, -1);  // draw is not measured until switched to
  DBRegionSwitch(2, -1);
  // "frame" keeps measuring while its children run.
  DBRegionSwitch(-1, 1);
  g_counter += 250;
  // The first argument is stopped and the second started, with -1 for neither. Draw gets 250 and
  // tick 750 of the 1000 units frame runs for.
  DBRegionSwitch(1, 2);
  g_counter += 750;
  DBRegionSwitch(2, -1);
  DBRegionSwitch(0, -1);
  fresh_screen();
  DBProfilerReport();
  const std::string text = screen_text();
  EXPECT_NE(text.find("Dynamic Profiler  FR: 0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("frame:100.00% abs:100.00%"), std::string::npos) << text;
  EXPECT_NE(text.find("     draw:25.00% abs:25.00%"), std::string::npos) << text;
  EXPECT_NE(text.find("     tick:75.00% abs:75.00%"), std::string::npos) << text;
  EXPECT_EQ(gDBDynamic.regions[1].depth, 1);
  // The parent links only its first child; further children are reached through the sibling links.
  EXPECT_EQ(gDBDynamic.regions[0].child, 1);
  EXPECT_EQ(gDBDynamic.regions[1].sibling, 2);
}

TEST_F(Profiler, ReportCountsOnlyWhatHappenedSinceTheLastOne) {
  DBProfilerOutput(nullptr, 1);
  DBDefineRegion(0, -1, "all");
  DBDefineRegion(1, 0, "part");
  g_counter += 100;
  DBProfilerReport();
  // Part ran for 100 units before the first report and for none after it. A report over the whole
  // run would show 50% here.
  DBRegionSwitch(1, -1);
  g_counter += 100;  // only "all" runs now
  fresh_screen();
  DBProfilerReport();
  EXPECT_NE(screen_text().find("part: 0.00% abs: 0.00%"), std::string::npos) << screen_text();
}

TEST_F(Profiler, InvalidDynamicRegionsAreRefused) {
  // The cases are a region past the table, one before it, a parent past the table and a parent not
  // yet defined.
  for (auto [region, parent] : {std::pair{24, -1}, {-1, -1}, {3, 24}, {3, 5}}) {
    fresh_screen();
    DBDefineRegion(region, parent, "bad");
    EXPECT_NE(screen_text().find("DBDefineRegion: invalid region"), std::string::npos) << region << " " << parent;
  }
  for (const DBRegion& r : gDBDynamic.regions) EXPECT_EQ(r.defined, 0);
  // A region cannot become its own ancestor.
  DBDefineRegion(0, -1, "a");
  DBDefineRegion(1, 0, "b");
  fresh_screen();
  // Accepting this would make 0 and 1 each other's parent, and a walk up the tree would never
  // reach a root.
  DBDefineRegion(0, 1, "a");
  EXPECT_NE(screen_text().find("DBDefineRegion: invalid region"), std::string::npos);
  EXPECT_EQ(gDBDynamic.regions[0].parent, -1);
}

TEST_F(Profiler, FrameRateEveryTwentyFrames) {
  DBProfilerOutput(nullptr, 0);
  // The first call only sets the start, so the 20 calls in the loop span 20 * 6 = 120 ticks, one
  // second. The rate is kept in tenths: 200 for 20.0.
  DBFrameRate();  // marks the start
  for (int i = 0; i < 20; ++i) {
    g_ticks += 6;  // 20 frames in 120 ticks: 20 a second
    DBFrameRate();
  }
  EXPECT_EQ(gDBDynamic.framerate, 200);
  ASSERT_FALSE(g_texts.empty());
  EXPECT_EQ(g_texts.back(), "FR: 20.0   ");
}

}  // namespace
