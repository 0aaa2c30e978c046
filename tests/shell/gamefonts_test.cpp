// The game's fonts: loading into slots, colour caches, drawing with
// alignment and shadow, measuring.
#include "shell/gamefonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "graphics/fonts.h"
#include "graphics/fontsource.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"

namespace {

// Font 0 is 1-bit, the others 4-bit; font n's glyphs are n + 3 wide so the
// fonts measure differently, and font 2 asks for blend ramps (flags bit 1).
std::vector<uint8_t> testfont(int32_t n) {
  const int32_t w = n + 3;
  std::string src = n == 0 ? "bits 1\n" : "bits 4\n";
  // The two spacing numbers add up to the line height the tests expect from fontheight: font 0 has
  // 6 + 2 = 8, font 3 has 9 + 2 = 11 and font 4 has 10 + 2 = 12.
  src += "spacing " + std::to_string(6 + n) + " 2\n";
  for (int32_t c = 32; c < 127; ++c) {
    src += "glyph " + std::to_string(c) + "\n";
    for (int32_t r = 0; r < 4 + n; ++r) src += std::string(static_cast<size_t>(w), n == 0 ? '#' : 'f') + "\n";
    src += "\n";
  }
  std::string error;
  std::vector<uint8_t> f = fontfromsource(src, &error);
  EXPECT_FALSE(f.empty()) << error;
  // The flag is patched into the finished font block, because the source text built above has no
  // line that sets it.
  if (n == 2) f[12] |= 2;
  return f;
}

// Finds the font number by searching kFontRows for the requested row, then copies a freshly built
// font into a managed block that is handed to the caller. A row that belongs to no font gives
// null, and so does a failed allocation, where the copy is skipped.
void* testloader(int32_t row) {
  for (int32_t n = 0; n < FONT_COUNT; ++n) {
    if (kFontRows[n] != row) continue;
    const std::vector<uint8_t> f = testfont(n);
    auto* block = static_cast<uint8_t*>(allocblock("testfont", static_cast<int32_t>(f.size()), MEM_VMM));
    if (block != nullptr) std::memcpy(block, f.data(), f.size());
    return block;
  }
  return nullptr;
}

// Sets up the whole drawing stack for each test: memory manager, palette, row pool, one current
// window and the font module fed by testloader. The order matters, since the window is allocated
// by the memory manager and FONTInit already needs the loader.
class GameFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
    window_ = createwindowsimple(64, 32, 16, MEM_VMM);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(setwindow(window_), 1);
    clearwindow(0);
    cleartextstate();
    FONTSetLoader(testloader);
    // Read before FONTInit, so that the font loaded during start-up is part of the difference the
    // tests check.
    loads_ = FONTLoadCount();
    ASSERT_EQ(FONTInit(), 0);
  }
  // Takes things down in reverse: the fonts go while the memory manager that holds their blocks
  // still runs, and the manager itself goes last. FONTShutdown also runs here after tests that
  // have already shut the module down.
  void TearDown() override {
    FONTShutdown();
    FONTSetLoader(nullptr);
    cleartextstate();
    resetwindows();
    resetpalette();
    restorememman();
  }
  WIND* window_ = nullptr;
  int32_t loads_ = 0;
};

TEST_F(GameFonts, SelectingLoadedFontsLoadsNoFileAgain) {
  for (int32_t n = 0; n < FONT_COUNT; ++n) EXPECT_EQ(FONTSelect(n), 0);
  // Five fonts give five loads, the one made at start-up included, so selecting that font in the
  // loop must not load it a second time.
  EXPECT_EQ(FONTLoadCount() - loads_, 5);
  EXPECT_EQ(FONTSelect(0), 0);
  EXPECT_EQ(FONTLoadCount() - loads_, 5);
  int32_t current = -1;
  EXPECT_EQ(FONTGetCurrent(&current), 0);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(fontheight(), 8);
  // Valid numbers are 0 to 4; one past the end and a negative number are both refused with 1.
  EXPECT_EQ(FONTSelect(5), 1);
  EXPECT_EQ(FONTSelect(-1), 1);
}

TEST_F(GameFonts, EachFontKeepsItsOwnGlyphWriter) {
  ASSERT_EQ(FONTSelect(1), 0);
  // The glyph writer lives in the shared textstate, so each selection has to install the one that
  // suits the font's depth, also when the font is already loaded.
  EXPECT_EQ(textstate.glyphdraw, glyphaa);
  ASSERT_EQ(FONTSelect(0), 0);
  EXPECT_EQ(textstate.glyphdraw, glyph1bit);
  ASSERT_EQ(FONTSelect(1), 0);
  EXPECT_EQ(textstate.glyphdraw, glyphaa);
  // Drawn alike: the 1-bit font's pixels are its foreground exactly.
  ASSERT_EQ(FONTSelect(0), 0);
  ASSERT_EQ(FONTSetColours(0xFFF80000, 0), 0);
  ASSERT_EQ(FONTDrawString(0, 0, 0, "A"), 0);
  uint32_t p = 0;
  // The window has 16 bits per pixel, so two bytes are copied. Red 0xF8 keeps its top five bits,
  // 31, and lands at bit 11: 31 << 11 = 0xF800, with green and blue 0.
  std::memcpy(&p, window_->pixelbase + window_->rowtable[0] + window_->columntable[0], 2);
  EXPECT_EQ(p & 0xFFFF, 0xF800u);
}

TEST_F(GameFonts, TheSameForegroundBuildsOnce) {
  const int32_t before = FONTBuildCount();
  ASSERT_EQ(FONTSetColours(0xFF123456, 0), 0);
  // Only the second argument differs from the call before. The tables are cached by foreground, so
  // nothing is built, yet the reported state must follow the newer call.
  ASSERT_EQ(FONTSetColours(0xFF123456, 0xFF000000), 0);
  EXPECT_EQ(FONTBuildCount() - before, 1);
  uint32_t key = 0, state = 0;
  ASSERT_EQ(FONTGetColours(&key, &state), 0);
  EXPECT_EQ(key, 0xFF123456u);
  EXPECT_EQ(state, FONT_BACKGROUND);
  ASSERT_EQ(FONTSetColours(0, 0), 0);  // 0 means 5
  ASSERT_EQ(FONTGetColours(&key, &state), 0);
  EXPECT_EQ(key, 5u);
}

TEST_F(GameFonts, EleventhForegroundDropsTheFirst) {
  ASSERT_EQ(FONTSelect(1), 0);
  // The loop number goes into the red byte, giving eleven distinct keys from 0xFF010000 to
  // 0xFF0B0000. With the default foreground that makes twelve for ten places, so two are dropped.
  for (uint32_t i = 1; i <= 11; ++i) ASSERT_EQ(FONTSetColours(0xFF000000u | i << 16, 0), 0);
  const int32_t before = FONTBuildCount();
  ASSERT_EQ(FONTSetColours(0xFF000000u | 11u << 16, 0), 0);  // still cached
  EXPECT_EQ(FONTBuildCount(), before);
  // The default foreground came first and was dropped by the tenth colour;
  // colour 1 went with the eleventh.
  ASSERT_EQ(FONTSetColours(0xFF010000, 0), 0);
  EXPECT_EQ(FONTBuildCount(), before + 1);
}

TEST_F(GameFonts, CachedTablesComeBackWithTheirColours) {
  ASSERT_EQ(FONTSelect(1), 0);
  ASSERT_EQ(FONTSetColours(0xFFFF0000, 0), 0);
  // A copy is needed because the next foreground overwrites the shared glyph buffer; the later
  // comparisons are against these bytes.
  std::vector<uint8_t> red(glyphbuffer(), glyphbuffer() + GLYPH_BUFFER);
  const uint32_t redfg = textstate.foreground;
  ASSERT_EQ(FONTSetColours(0xFF0000FF, 0), 0);
  ASSERT_EQ(FONTSetColours(0xFFFF0000, 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(glyphbuffer(), glyphbuffer() + GLYPH_BUFFER), red);
  EXPECT_EQ(textstate.foreground, redfg);
  // And after another font was current.
  ASSERT_EQ(FONTSelect(3), 0);
  ASSERT_EQ(FONTSelect(1), 0);
  EXPECT_EQ(std::vector<uint8_t>(glyphbuffer(), glyphbuffer() + GLYPH_BUFFER), red);
}

TEST_F(GameFonts, BlendRampFontsGetTheirRamp) {
  ASSERT_EQ(FONTSelect(2), 0);
  EXPECT_EQ(textstate.customramp, 1);
  const auto* level = reinterpret_cast<const uint32_t*>(glyphbuffer());
  EXPECT_EQ(level[9], FONT_DEFAULT_FOREGROUND);
  ASSERT_EQ(FONTSelect(1), 0);
  // A font without the flag must switch the ramp off again, or it would be drawn with the state
  // left by font 2.
  EXPECT_EQ(textstate.customramp, 0);
}

TEST_F(GameFonts, CentredShadowedAndLeftAlignedText) {
  ASSERT_EQ(FONTSelect(0), 0);  // 4 wide glyphs, advance 4, line height 8
  ASSERT_EQ(FONTSetColours(0xFFFFFFFF, 0), 0);
  // "AB" measures 8 by 8, and centring on (32, 16) takes half of that off each coordinate, so the
  // box starts at (28, 12).
  ASSERT_EQ(FONTDrawString(0x15, 32, 16, "AB"), 0);
  int32_t l = 0, t = 0, w = 0, h = 0;
  ASSERT_EQ(FONTGetLastBox(&l, &t, &w, &h), 0);
  EXPECT_EQ(l, 32 - 4);
  EXPECT_EQ(t, 16 - 4);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  auto pixel = [&](int32_t x, int32_t y) { return getpixel(x, y); };
  EXPECT_EQ(pixel(28, 12), 0xFFFFu);  // the text
  EXPECT_EQ(pixel(36, 16), 0x0000u);  // the shadow, right of the text: black
  EXPECT_EQ(pixel(37, 16), 0x0000u);
  uint32_t key = 0;
  ASSERT_EQ(FONTGetColours(&key, nullptr), 0);
  EXPECT_EQ(key, 0xFFFFFFFFu);  // the colours came back
  ASSERT_EQ(FONTDrawString(3, 10, 20, "A"), 0);
  ASSERT_EQ(FONTGetLastBox(&l, &t, &w, &h), 0);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, 20);
  // Right and bottom alignment make the point the far corner of the box: 10 - 4 = 6 and 20 - 8 =
  // 12.
  ASSERT_EQ(FONTDrawString(FONT_RIGHT | FONT_BOTTOM, 10, 20, "A"), 0);
  ASSERT_EQ(FONTGetLastBox(&l, &t, &w, &h), 0);
  EXPECT_EQ(l, 6);
  EXPECT_EQ(t, 12);
}

TEST_F(GameFonts, MeasuringAndBestFit) {
  int32_t w = 0, h = 0;
  EXPECT_EQ(FONTStringWidth(&w, &h, "abc"), 0);  // 0 when ready
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(FONTMeasuref(&w, &h, "%d", 1234), 0);
  EXPECT_EQ(w, 16);
  // Measuring in a font that is not loaded fails instead of loading it, which is why the loop
  // below selects every font first.
  EXPECT_EQ(FONTStringWidthIn(3, &w, &h, "abc"), 1);  // not loaded
  for (int32_t n = 0; n < FONT_COUNT; ++n) ASSERT_EQ(FONTSelect(n), 0);
  EXPECT_EQ(FONTStringWidthIn(3, &w, &h, "abc"), 0);
  EXPECT_EQ(w, 3 * 7);
  EXPECT_EQ(h, 11);
  int32_t best = -1;
  // Widths 12, 15, 18, 21, 24 for "abc"; line heights 8..12.
  EXPECT_EQ(FONTBestFit(&best, 20, 100, "abc"), 0);
  EXPECT_EQ(best, 2);
  // The height limit is exclusive: font 2's line height of 10 is not accepted for a limit of 10,
  // so font 1 with 9 wins.
  EXPECT_EQ(FONTBestFit(&best, 100, 10, "abc"), 0);
  EXPECT_EQ(best, 1);
  // Even font 0 needs 12 pixels for this text, so no font fits and the call returns 1.
  EXPECT_EQ(FONTBestFit(&best, 10, 100, "abc"), 1);
  int32_t current = -1;
  FONTGetCurrent(&current);
  EXPECT_EQ(current, 4);  // measuring leaves the current font
  EXPECT_EQ(fontheight(), 12);
}

TEST_F(GameFonts, FullSlotsDropTheOldestAndCachesMoveWithTheirFonts) {
  ASSERT_EQ(FONTSetSlotCount(2), 0);
  int32_t slots = 0;
  FONTGetSlotCount(&slots);
  EXPECT_EQ(slots, 2);
  ASSERT_EQ(FONTSelect(1), 0);
  ASSERT_EQ(FONTSelect(3), 0);
  ASSERT_EQ(FONTSetColours(0xFF00FF00, 0), 0);
  ASSERT_EQ(FONTSelect(4), 0);  // drops font 1; font 3 moves to slot 0
  const int32_t loads = FONTLoadCount();
  ASSERT_EQ(FONTSelect(3), 0);
  EXPECT_EQ(FONTLoadCount(), loads);
  const int32_t builds = FONTBuildCount();
  ASSERT_EQ(FONTSetColours(0xFF00FF00, 0), 0);  // its cache came along
  EXPECT_EQ(FONTBuildCount(), builds);
  // Slots age by loading, not by use: font 3 was selected a moment ago but was loaded before font
  // 4, so it is the one to go. The slots then hold fonts 4 and 1, which is why unloading 3 fails
  // below.
  ASSERT_EQ(FONTSelect(1), 0);  // reloaded, dropping font 3 this time
  EXPECT_EQ(FONTLoadCount(), loads + 1);
  EXPECT_EQ(FONTUnload(3), 1);
  ASSERT_EQ(FONTUnload(4), 0);  // font 1 moves down
  ASSERT_EQ(FONTSelect(1), 0);
  EXPECT_EQ(FONTLoadCount(), loads + 1);
  ASSERT_EQ(FONTSetCacheSize(3), 0);
  int32_t size = 0;
  FONTGetCacheSize(&size);
  EXPECT_EQ(size, 3);
}

TEST_F(GameFonts, NothingWorksUntilStartedAndInitRunsAgain) {
  ASSERT_EQ(FONTShutdown(), 0);
  int32_t w = 0, h = 0;
  EXPECT_EQ(FONTSelect(0), 1);
  EXPECT_EQ(FONTStringWidth(&w, &h, "a"), 1);
  EXPECT_EQ(FONTDrawString(0, 0, 0, "a"), 1);
  EXPECT_EQ(FONTSetColours(1, 0), 1);
  EXPECT_EQ(FONTGetLastBox(&w, &h, &w, &h), 1);
  EXPECT_EQ(FONTInit(), 0);
  EXPECT_EQ(FONTInit(), 0);  // again: the GUI's start-up calls it too
  EXPECT_EQ(FONTSelect(1), 0);
  // A missing font file fails the start.
  FONTShutdown();
  // With this loader no font can be loaded, so FONTInit must fail and leave the module refusing
  // calls as if it had never been started.
  FONTSetLoader([](int32_t) -> void* { return nullptr; });
  EXPECT_EQ(FONTInit(), 1);
  EXPECT_EQ(FONTSelect(0), 1);
}

}  // namespace
