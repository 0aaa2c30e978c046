// Palette blends and fades: blend rounding, the stored-level rule, the
// software fade stepping on the timer ticks and ending exactly on its
// targets, and the 3-D fade quad through the recording back end.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cmn/timer.h"
#include "graphics/palblend.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics_fixture.h"
#include "recording_backend.h"

namespace {

using gfxtest::callsof;
using gfxtest::recorder;

// Each test sets the clock by hand: PAFadeTo starts a fade, advance() moves timerticks, and
// PAFadeUpdate applies the ticks that have passed. Nothing waits for real time, so the expected
// colours are exact.
class PaletteFade : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // timerticks is shared by the whole program, so its value is kept here and put back in
    // TearDown.
    savedticks_ = timerticks.load();
    timerticks.store(1000);
    PAInit();
    // PAInit leaves the level below normal, as the first hardware test shows by the quad it draws.
    // The fade tests need to start from exactly 0x10000.
    palettemanager.level = 0x10000;
  }
  void TearDown() override {
    // The recorder is removed here because PaletteFadeHW installs it in SetUp but has no TearDown
    // of its own.
    gfxtest::removerecorder();
    PAInit();
    timerticks.store(savedticks_);
    GraphicsTest::TearDown();
  }
  static void advance(int32_t ticks) { timerticks.fetch_add(ticks); }
  // A range over entries first..last whose colours are the triples given,
  // handed to the palette.
  static int32_t range(const char* name, int32_t first, int32_t last, const std::vector<uint8_t>& rgb) {
    // The returned index doubles as a bit number in the fade masks, as in 1u << r. Only a pointer
    // to the colours is passed on, so rgb must hold three bytes for each entry from first to last.
    const int32_t r = PADefineRange(name, first, last);
    PASetRangeColours(r, rgb.data());
    PAUploadRange(r);
    return r;
  }
  static std::array<uint8_t, 3> entry(int32_t i) {
    std::array<uint8_t, 3> c{};
    getpalettergb(i, 1, c.data());
    return c;
  }

 private:
  int32_t savedticks_ = 0;
};

TEST_F(PaletteFade, BlendRoundsHalfUpAndReachesThePaletteOnlyAtStoredLevelNormal) {
  const int32_t r = range("ice", 10, 12, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::vector<uint8_t> from = {0, 10, 20, 20, 20, 20, 100, 100, 100};
  const std::vector<uint8_t> to = {255, 20, 10, 20, 20, 20, 200, 0, 100};
  PABlendRange(r, from.data(), to.data(), 0x8000);
  // 127.5 -> 128, 15 -> 15, 15 -> 15; 150, 50, 100.
  EXPECT_EQ(paletteranges[r].colours[10], 0x800F0Fu);
  EXPECT_EQ(paletteranges[r].colours[12], 0x963264u);
  EXPECT_EQ(entry(10), (std::array<uint8_t, 3>{128, 15, 15}));
  // At a quarter of the way, 255 x 0.25 = 63.75 rounds to 64, which is the 0x40 in the first
  // channel.
  PABlendRange(r, from.data(), to.data(), 0x4000);
  // 12.5 -> 13 and 17.5 -> 18: the half rounds up in both directions.
  EXPECT_EQ(paletteranges[r].colours[10], 0x400D12u);

  // While a fade holds the stored level elsewhere the palette is left alone.
  PAFadeTo(1u << r, 0x8000, 4);
  EXPECT_EQ(fadestate.storedlevel, 0x8000);
  const auto before = entry(11);
  // Triple 2 at full weight is (200, 0, 100), or 0xC80064. Entry 11 receives it although its own
  // triple is number 1, because the fill uses one blend for the whole range.
  PAFillRangeBlend(r, 2, from.data(), to.data(), 0x10000);
  EXPECT_EQ(paletteranges[r].colours[11], 0xC80064u);
  EXPECT_EQ(entry(11), before);
}

TEST_F(PaletteFade, StoredLevelOfAWhiteningFadeIsItsExcessOverNormal) {
  const int32_t r = range("ice", 0, 0, {50, 50, 50});
  struct Case {
    int32_t level, stored;
  };
  for (const Case c : {Case{0x8000, 0x8000}, Case{0x10000, 0x10000}, Case{0x18000, 0x8000}, Case{0x20000, 0x10000}}) {
    PAFadeTo(1u << r, c.level, 2);
    EXPECT_EQ(fadestate.storedlevel, c.stored) << std::hex << c.level;
  }
  // A mask naming no range only sets the stored level; the level still steps.
  palettemanager.level = 0x10000;
  // The step is (0x4000 - 0x10000) / 4 = -0x3000 and the first one is taken inside the call, which
  // gives 0xD000.
  PAFadeTo(1u << 9, 0x4000, 4);
  EXPECT_EQ(fadestate.storedlevel, 0x4000);
  EXPECT_EQ(palettemanager.level, 0xD000);
}

TEST_F(PaletteFade, SoftwareFadeToHalfStepsWithTheTicksAndEndsExactlyOnTheHalvedColours) {
  const int32_t r = range("render", 4, 6, {255, 1, 3, 200, 100, 0, 7, 8, 9});
  const int32_t other = range("marks", 7, 7, {90, 90, 90});
  PAFadeTo(1u << r, 0x8000, 4);
  EXPECT_EQ(palettemanager.level, 0xE000);  // the first step at once
  EXPECT_EQ(entry(4), (std::array<uint8_t, 3>{255, 1, 3}));  // nothing before the first update

  struct Step {
    int32_t ticks;
    std::array<uint8_t, 3> e4, e5;
    int32_t level;
  };
  // Channel 255: step (128 x 256 - 65280) / 4 = -8128 per tick.
  const Step steps[] = {
      {1, {223, 1, 2}, {175, 87, 0}, 0xC000},
      {0, {223, 1, 2}, {175, 87, 0}, 0xC000},
      {2, {159, 1, 2}, {125, 62, 0}, 0x8000},
      {1, {128, 1, 2}, {100, 50, 0}, 0x8000},  // the end: the targets exactly
  };
  for (const Step& s : steps) {
    advance(s.ticks);
    PAFadeUpdate();
    EXPECT_EQ(entry(4), s.e4) << s.ticks;
    EXPECT_EQ(entry(5), s.e5) << s.ticks;
    EXPECT_EQ(palettemanager.level, s.level);
  }
  EXPECT_EQ(fadestate.active, 0);
  // 7, 8 and 9 halve to 3.5, 4 and 4.5, and the halves round up.
  EXPECT_EQ(entry(6), (std::array<uint8_t, 3>{4, 4, 5}));
  EXPECT_EQ(entry(7), (std::array<uint8_t, 3>{90, 90, 90}));  // not in the mask
  (void)other;
  // Once the fade has ended, later ticks must not push the colours past their targets.
  advance(5);
  PAFadeUpdate();
  EXPECT_EQ(entry(4), (std::array<uint8_t, 3>{128, 1, 2}));
}

TEST_F(PaletteFade, FadeOverrunningItsTicksLandsOnTheTargetsAtOnce) {
  const int32_t r = range("render", 0, 1, {255, 255, 255, 10, 20, 30});
  PAFadeTo(1u << r, 0x20000, 3);
  // 50 ticks against a fade of 3 would carry the channels far beyond 255 if the steps were simply
  // multiplied out.
  advance(50);
  PAFadeUpdate();
  EXPECT_EQ(entry(0), (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(entry(1), (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(palettemanager.level, 0x20000);
}

TEST_F(PaletteFade, EntriesBetweenMaskedRangesKeepTheirColours) {
  const int32_t a = range("a", 0, 0, {200, 200, 200});
  range("b", 1, 1, {100, 100, 100});
  const int32_t c = range("c", 2, 2, {50, 50, 50});
  // The mask holds the bits of a and c only, so the entry of b, which lies between them, has to
  // survive the fade to black.
  PAFadeTo(1u << a | 1u << c, 0, 1);
  advance(1);
  PAFadeUpdate();
  EXPECT_EQ(entry(0), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(entry(1), (std::array<uint8_t, 3>{100, 100, 100}));
  EXPECT_EQ(entry(2), (std::array<uint8_t, 3>{0, 0, 0}));
}

class PaletteFadeHW : public PaletteFade {
 protected:
  void SetUp() override {
    PaletteFade::SetUp();
    gfxtest::installrecorder();
  }
  static uint32_t quadcolour() {
    const auto quads = callsof("hwdrawquad");
    // One quad is expected among all recorded calls, so a test that draws a second one must clear
    // the recorder first. An empty list returns 0 instead of being indexed.
    EXPECT_EQ(quads.size(), 1u);
    return quads.empty() ? 0 : quads[0]->vertices[0].colour;
  }
};

TEST_F(PaletteFadeHW, LevelAfterInitDrawsABlackQuadOfAlpha63WithTextureAndDepthOff) {
  // This undoes the normal level that SetUp stored, because the test is about the level PAInit
  // itself leaves.
  PAInit();
  PAFadeUpdate();
  const auto quads = callsof("hwdrawquad");
  ASSERT_EQ(quads.size(), 1u);
  const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(quads[0]->vertices[i].colour, 0x3F000000u);
    EXPECT_EQ(quads[0]->vertices[i].x, corners[i][0]);
    EXPECT_EQ(quads[0]->vertices[i].y, corners[i][1]);
    EXPECT_FLOAT_EQ(quads[0]->vertices[i].oow, 1.0f);
    EXPECT_FLOAT_EQ(quads[0]->vertices[i].depth, 1.0f / 64000.0f);
  }
  std::vector<std::vector<int64_t>> states;
  for (const auto* c : callsof("hwsetstate")) states.push_back(c->args);
  EXPECT_EQ(states, (std::vector<std::vector<int64_t>>{{HWSTATE_TEXTURE, 0}, {HWSTATE_DEPTH, 0}, {HWSTATE_DEPTH, 1}}));
  const auto names = gfxtest::slotnames();
  EXPECT_EQ(names.back(), "hwsetstate");  // depth on again after the quad
}

TEST_F(PaletteFadeHW, FadeToWhiteEndsOnAWhiteQuadOfAlpha255AndLeavesThePalette) {
  const int32_t r = range("render", 0, 0, {10, 20, 30});
  PAFadeTo(1u << r, 0x18000, 4);
  EXPECT_EQ(entry(0), (std::array<uint8_t, 3>{10, 20, 30}));
  advance(1);
  PAFadeUpdate();
  // 0x10000 + 0x2000 after the first step, one more tick: 0x14000.
  EXPECT_EQ(palettemanager.level, 0x14000);
  // The level is 0x4000 above normal, a quarter of the way to white: 255 / 4 = 63.75 is cut to 63,
  // or 0x3F.
  EXPECT_EQ(quadcolour(), 0x3FFFFFFFu);
  // Without this the quad of the first fade would still be counted and quadcolour() would find
  // two.
  recorder().calls.clear();
  PAFadeTo(1u << r, 0x20000, 2);
  advance(2);
  PAFadeUpdate();
  EXPECT_EQ(quadcolour(), 0xFFFFFFFFu);
}

TEST_F(PaletteFadeHW, NormalLevelDrawsNoQuadAndSetsTheTargetColoursAtOnce) {
  const int32_t r = range("render", 0, 0, {10, 20, 30});
  const uint8_t grey[3] = {1, 1, 1};
  // The palette entry is made to differ from the range's colours, so the check after PAFadeTo
  // proves that the call itself wrote them, before any tick or update.
  setpalette(0, 1, grey);
  palettemanager.level = 0x8000;
  PAFadeTo(1u << r, 0x10000, 1);
  EXPECT_EQ(entry(0), (std::array<uint8_t, 3>{10, 20, 30}));
  advance(1);
  PAFadeUpdate();
  EXPECT_TRUE(callsof("hwdrawquad").empty());
  // Half-way up from black: the quad's alpha follows the level.
  palettemanager.level = 0x8000;
  // Target and current level are equal, so the level stays at 0x8000 and the quad's alpha is 255 /
  // 2 cut to 127, or 0x7F.
  PAFadeTo(0, 0x8000, 1);
  PAFadeUpdate();
  EXPECT_EQ(quadcolour(), 0x7F000000u);
}

}  // namespace
