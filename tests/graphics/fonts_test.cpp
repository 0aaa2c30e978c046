// Fonts and text: font checks, the glyph writers, strings, measuring and
// the formatter.
#include "graphics/fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/fontsource.h"
#include "graphics/primitives.h"
#include "graphics_fixture.h"

namespace {

using gfxtest::GraphicsTest;
using gfxtest::windowpixel;

// A small 4-bit font: '!' a 3 x 2 glyph of several levels, 'B' a full block.
constexpr char kFour[] = R"(bits 4
spacing 5 1
glyph 32 advance 3
...
glyph '!' advance 4
f8.
4ca
glyph 'B' advance 4
fff
fff
)";

// Tests select fonts held in local vectors, and setfont keeps the pointer it is given, so the text
// state is cleared on both sides of a test: no state or dangling font pointer passes into the next
// one.
class Fonts : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    cleartextstate();
  }
  void TearDown() override {
    cleartextstate();
    GraphicsTest::TearDown();
  }
  // The whole window row by row, so that comparing two of these lists also catches stray pixels
  // outside the text.
  static std::vector<uint32_t> pixels() {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      for (int32_t x = 0; x < currentwindow.width; ++x) out.push_back(windowpixel(x, y));
    return out;
  }
  // The returned vector owns the font's bytes; a test must keep it alive for as long as the font
  // is selected.
  static std::vector<uint8_t> font(const char* source) {
    std::string error;
    std::vector<uint8_t> f = fontfromsource(source, &error);
    EXPECT_FALSE(f.empty()) << error;
    return f;
  }
};

TEST_F(Fonts, BuiltInFontHasItsGlyphsAndMetrics) {
  const uint8_t* f = builtinfont();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(setfont(f), 1);
  // Codes 32 to 142 make 142 - 32 + 1 = 111 glyphs, and 111 cells of 8 pixels side by side make
  // the 888-pixel sheet.
  EXPECT_EQ(textstate.glyphcount, 111);
  EXPECT_EQ(textstate.sheetwidth, 888);
  EXPECT_EQ(textstate.sheetheight, 8);
  EXPECT_EQ(textstate.bits, 1);
  EXPECT_EQ(textstate.direct, 1);
  EXPECT_EQ(fontheight(), 10);
  EXPECT_EQ(textstate.antialias, 1);
  for (uint32_t c = 32; c <= 142; ++c) {
    const uint8_t* g = fontglyph(c);
    ASSERT_NE(g, nullptr) << c;
    EXPECT_EQ(g[2], 8);
    EXPECT_EQ(g[3], 8);
    // Bytes 4 and 5 of a glyph entry hold its sheet x, low byte first: 'A' (65) lies at 8 x 33 =
    // 264, stored as 0x08, 0x01.
    EXPECT_EQ(g[4] | g[5] << 8, static_cast<int>(8 * (c - 32)));
    EXPECT_EQ(static_cast<int8_t>(g[8]), 8);
  }
  EXPECT_EQ(fontglyph(143), nullptr);
  EXPECT_EQ(textstate.glyphdraw, glyph1bit);
}

TEST_F(Fonts, NewlineStartsTheNextLineAtTheStartingX) {
  ASSERT_EQ(setfont(builtinfont()), 1);
  select(40, 30, 8);
  settextcolour(7, 0);
  printat("A\nB", 3, 2);
  const std::vector<uint32_t> both = pixels();
  EXPECT_EQ(textstate.cursorx, 3 + 8);
  EXPECT_EQ(textstate.cursory, 2 + 10);
  // The same two letters drawn separately on a fresh window: the second line must start at x 3
  // again and 10 rows, one font height, further down.
  select(40, 30, 8);
  printat("A", 3, 2);
  printat("B", 3, 12);
  EXPECT_EQ(pixels(), both);
  // Without this count, two empty windows would also compare equal.
  EXPECT_NE(std::count(both.begin(), both.end(), 7u), 0);
}

TEST_F(Fonts, MeasuringCountsAdvances) {
  ASSERT_EQ(setfont(builtinfont()), 1);
  EXPECT_EQ(textwidth("AB", 1), 8);
  // The second argument is an upper limit on the characters measured; a limit past the terminator
  // measures the whole string, 2 x 8 = 16.
  EXPECT_EQ(textwidth("AB", 5), 16);
  EXPECT_EQ(textwidth256("A B"), 24);
  // Starting from 9 shows that the call writes all four results, even for an empty string.
  int32_t x = 9, y = 9, w = 9, h = 9;
  textextent256("", &x, &y, &w, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  textextent256("AB", &x, &y, &w, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  textextent256("A\nB", &x, &y, &w, &h);
  // The first line counts its full height of 10, the last only its glyphs' 8 rows.
  EXPECT_EQ(h, 18);
}

TEST_F(Fonts, OneBitWriterWritesTheForegroundAtEveryDepthAndClips) {
  ASSERT_EQ(setfont(builtinfont()), 1);
  for (int32_t depth : {8, 15, 16, 24, 32}) {
    select(16, 10, depth);
    // The expected value has to fit the depth: 0x1234 leaves bit 15 clear and so also suits 15
    // bits, while 24-bit pixels carry no top byte.
    const uint32_t fg = depth == 8 ? 5 : depth == 24 ? 0x123456 : depth == 32 ? 0xFF123456 : 0x1234;
    settextcolour(fg, 0);
    // The right clip edge is exclusive. The second bar stands at x 8 + 3 = 11, the last column
    // that a clip at 12 lets through; the clip at 11 further down removes it.
    setcliprect(0, 0, 12, 10);
    printat("||", 0, 0);  // '|' is the column x = 3 of its cell, rows 0..6
    resetcliprect();
    for (int32_t y = 0; y < 7; ++y) {
      EXPECT_EQ(windowpixel(3, y), fg) << depth;
      EXPECT_EQ(windowpixel(11, y), fg) << depth;
      EXPECT_EQ(windowpixel(2, y), 0u) << depth;
    }
    EXPECT_EQ(windowpixel(3, 7), 0u);
  }
  select(16, 10, 8);
  settextcolour(5, 0);
  setcliprect(0, 0, 11, 10);  // the second bar lies outside
  printat("||", 0, 0);
  resetcliprect();
  EXPECT_EQ(windowpixel(11, 0), 0u);
}

TEST_F(Fonts, BadFontsAreRefusedAndTheCurrentFontStays) {
  const std::vector<uint8_t> good = font(kFour);
  ASSERT_EQ(fontvalid(good.data(), static_cast<int32_t>(good.size())), 1);
  ASSERT_EQ(setfont(builtinfont()), 1);
  // Each bad font in a block of exactly its size, as a loader holds it.
  auto refused = [&](std::vector<uint8_t> bad, const char* why) {
    // fontvalid is told the length, but setfont gets a bare pointer, so each damaged font has to
    // be refused along both ways.
    EXPECT_EQ(fontvalid(bad.data(), static_cast<int32_t>(bad.size())), 0) << why;
    auto* block = static_cast<uint8_t*>(allocblock("badfont", static_cast<int32_t>(bad.size()), MEM_VMM));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, bad.data(), bad.size());
    EXPECT_EQ(setfont(block), 0) << why;
    // A refused setfont must leave the earlier selection alone, not clear it.
    EXPECT_EQ(getfont(), builtinfont()) << why;
    freeblock(block);
  };
  // Each case starts from a new copy of the good font, so a refusal can come only from the one
  // thing changed. The offsets follow the file layout: a 32-byte header, then glyph entries of 11
  // bytes, the space first and '!' second.
  std::vector<uint8_t> f = good;
  f[0] = 'X';
  refused(f, "magic");
  f = good;
  f.resize(f.size() - 1);  // the header's size no longer fits
  refused(f, "truncated");
  f = good;
  f[20] = 0xF0;  // glyph table offset past the end
  refused(f, "table offset");
  f = good;
  f[10] = 0xFF;  // more glyphs than the file holds
  refused(f, "glyph count");
  f = good;
  f[28] = static_cast<uint8_t>(f.size() - 4);  // sheet header past the end
  refused(f, "sheet offset");
  f = good;
  f[32 + 11 + 4] = 7;  // '!' at sheet x 7: 3 wide, past the 9-wide sheet
  refused(f, "glyph rectangle");
  f = good;
  f[32 + 11] = 0x10;  // '!' before the space: not sorted
  refused(f, "order");
  f = good;
  // Byte 28 is the low byte of the sheet offset; it is enough to find the sheet here because this
  // font is so small.
  f[f[28]] = SHAPE_8;  // not a 1- or 4-bit sheet
  refused(f, "sheet type");
  EXPECT_EQ(fontvalid(nullptr, 100), 0);
  // Twenty bytes end inside the 32-byte header, so the check has to fail before it relies on the
  // later header fields.
  EXPECT_EQ(fontvalid(good.data(), 20), 0);
}

TEST_F(Fonts, FontsInMemoryBlocksAreCheckedAgainstTheBlock) {
  const std::vector<uint8_t> good = font(kFour);
  // The block is shorter than the header claims.
  auto* block = static_cast<uint8_t*>(allocblock("shortfont", static_cast<int32_t>(good.size()) - 8, MEM_VMM));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, good.data(), good.size() - 8);
  EXPECT_EQ(setfont(block), 0);
  freeblock(block);
}

TEST_F(Fonts, FourBitGlyphOverVideoAndMemoryWindowsGivesTheSameColours) {
  const std::vector<uint8_t> f = font(kFour);
  ASSERT_EQ(setfont(f.data()), 1);
  EXPECT_EQ(textstate.glyphdraw, glyphaa);
  select(12, 6, 16);
  fillrect(0, 0, 12, 6, 0x39E7);
  settextcolour(0xFFFF, 0);
  printat("!B", 1, 1);
  const std::vector<uint32_t> memory = pixels();
  select(12, 6, 16);
  fillrect(0, 0, 12, 6, 0x39E7);
  currentwindow.videoflag = 255;  // drawn as over a video window: the clipped path
  printat("!B", 1, 1);
  currentwindow.videoflag = 0;
  EXPECT_EQ(pixels(), memory);
  // Level 15 of white is opaque; level 8 a half blend; level 0 leaves the pixel.
  EXPECT_EQ(windowpixel(1, 1), 0xFFFFu);
  // The glyph's top row "f8." puts levels 15, 8 and 0 at x 1, 2 and 3. The blended middle pixel is
  // only required to differ from both the background and the text colour.
  EXPECT_EQ(windowpixel(3, 1), 0x39E7u);
  EXPECT_NE(windowpixel(2, 1), 0x39E7u);
  EXPECT_NE(windowpixel(2, 1), 0xFFFFu);
}

TEST_F(Fonts, FourBitGlyphsAtEightBitsGoThroughTheLevelTables) {
  // With a grey palette whose entry i has brightness i, a blended brightness is also the palette
  // index expected in the window.
  for (int32_t i = 0; i < 256; ++i) {
    currentpalette[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x010101u;
    paletteinuse[i] = 1;
  }
  const std::vector<uint8_t> f = font(kFour);
  select(8, 4, 8);
  ASSERT_EQ(setfont(f.data()), 1);
  settextcolour(255, 0);
  // Level n of white over black: n / 15 of 255; over 100: + 100 x (255 - a) / 255.
  fillrect(0, 0, 8, 4, 100);
  printat("!", 0, 0);
  const uint32_t a8 = 255 * 8 / 15;
  EXPECT_EQ(windowpixel(0, 0), 255u);
  // Level 8 has alpha 2040 / 15 = 136; over index 100 that gives 136 + 100 x 119 / 255 = 136 + 46
  // = 182, with both divisions cut.
  EXPECT_EQ(windowpixel(1, 0), 255 * 8 / 15 + 100 * (255 - a8) / 255);
  EXPECT_EQ(windowpixel(2, 0), 100u);
  // The buffer starts with 16 level colours of 4 bytes, which is the 64; then come tables of 256
  // bytes, one per level, indexed by the background pixel. Level 15 is opaque, so background 37
  // still gives 255.
  uint8_t* table = glyphbuffer() + 64 + 256 * 15;
  EXPECT_EQ(table[37], 255);
}

TEST_F(Fonts, RampWriterUsesTheRampWithoutBlending) {
  const std::vector<uint8_t> f = font(kFour);
  ASSERT_EQ(setfont(f.data()), 1);
  setantialias(0);
  EXPECT_EQ(textstate.glyphdraw, glyphramp);
  select(8, 4, 32);
  settextcolour(0xFFFFFFFF, 0xFF000000);
  // ramp[n]: channels (0 x (15 - n) + 255 n) >> 4, alpha n << 4.
  EXPECT_EQ(textstate.ramp[15], 0xF0EFEFEFu);
  // 255 x 8 >> 4 = 127 = 0x7F. The shift divides by 16, not 15, which is why level 15 stops at
  // 0xEF and does not reach full white.
  EXPECT_EQ(textstate.ramp[8], 0x807F7F7Fu);
  printat("!", 0, 0);
  EXPECT_EQ(windowpixel(0, 0), textstate.ramp[15]);
  EXPECT_EQ(windowpixel(1, 0), textstate.ramp[8]);
  EXPECT_EQ(windowpixel(2, 0), 0u);
  EXPECT_EQ(windowpixel(0, 1), textstate.ramp[4]);
  setantialias(1);
  EXPECT_EQ(textstate.glyphdraw, glyphaa);
}

TEST_F(Fonts, CustomRampsBecomeTheLevelColours) {
  const std::vector<uint8_t> f = font(kFour);
  ASSERT_EQ(setfont(f.data()), 1);
  select(4, 4, 32);
  // Channels are scaled along with alpha. Levels 1 to 4 fade the second colour out in quarters:
  // level 2 has alpha 0xBF and 0x40 x 3 / 4 = 0x30. Level 5 is a fifth of the first colour, which
  // is whole at level 9.
  makeblendramp(0xFF102030, 0xFF405060);
  const auto* level = reinterpret_cast<const uint32_t*>(glyphbuffer());
  EXPECT_EQ(level[0], 0u);
  EXPECT_EQ(level[1], 0xFF405060u);
  EXPECT_EQ(level[2], 0xBF303C48u);
  EXPECT_EQ(level[3], 0x7F202830u);
  EXPECT_EQ(level[4], 0x3F101418u);
  EXPECT_EQ(level[5], 0x33030609u);
  EXPECT_EQ(level[9], 0xFF102030u);
  EXPECT_EQ(level[10], 0xFF192939u);  // a fifth of the way: + 48 / 5 = 9 a channel
  EXPECT_EQ(level[14], 0xFF102030u);
  EXPECT_EQ(level[15], 0xFF102030u);
  // This rewrites the same buffer, so the pointer taken above sees the new ramp. Levels up to 8
  // fade in the second colour, level 4 being half of it, and level 15 is the first colour.
  makeshadowramp(0xFFFFFFFF, 0xFF808080);
  EXPECT_EQ(level[0], 0u);
  EXPECT_EQ(level[4], 0x7F404040u);
  EXPECT_EQ(level[8], 0xFF808080u);
  EXPECT_EQ(level[15], 0xFFFFFFFFu);
  EXPECT_EQ(textstate.customramp, 1);
}

TEST_F(Fonts, SavedStateComesBackWhole) {
  ASSERT_EQ(setfont(builtinfont()), 1);
  select(4, 4, 8);
  settextcolour(3, 1);
  setcursor(5, 6);
  TextState saved;
  savetextstate(&saved);
  // The replacement is a 4-bit font, which needs a different glyph writer, so restoring must bring
  // back the writer as well as the font, colours and cursor.
  const std::vector<uint8_t> f = font(kFour);
  ASSERT_EQ(setfont(f.data()), 1);
  settextcolour(9, 2);
  setcursor(0, 0);
  restoretextstate(&saved);
  EXPECT_EQ(getfont(), builtinfont());
  EXPECT_EQ(textstate.foreground, 3u);
  EXPECT_EQ(textstate.background, 1u);
  EXPECT_EQ(textstate.cursorx, 5);
  EXPECT_EQ(textstate.cursory, 6);
  EXPECT_EQ(textstate.glyphdraw, glyph1bit);
}

TEST_F(Fonts, BoxedTextFillsItsBoxWithTheBackground) {
  ASSERT_EQ(setfont(builtinfont()), 1);
  select(30, 12, 8);
  settextcolour(7, 2);
  printatbox("AB", 4, 2);
  EXPECT_EQ(windowpixel(4, 2), 2u);  // the top-left corner of 'A' is clear
  // Two 8 x 8 cells from (4, 2) cover x 4 to 19 and y 2 to 9; this is the last pixel inside, and
  // the next two checks lie just outside.
  EXPECT_EQ(windowpixel(19, 9), 2u);
  EXPECT_EQ(windowpixel(20, 9), 0u);
  EXPECT_EQ(windowpixel(3, 2), 0u);
  printfat(4, 2, "%d", 7);
  printfatbox(4, 2, "%s", "x");
}

TEST_F(Fonts, WideFontsFetchDoubleByteCharacters) {
  const std::vector<uint8_t> f = font("glyph 0x8260 advance 5\n#.\n");
  ASSERT_EQ(setfont(f.data()), 1);
  // A font with a glyph code above 255 switches the fetch routine, so that plain single-byte text
  // is widened to codes the font can hold.
  EXPECT_EQ(textstate.fetch, getcharjis);
  EXPECT_EQ(textwidth256("AA"), 10);  // 'A' becomes the full-width 0x8260
}

// ---- characters ------------------------------------------------------------------------

TEST(Chars, JisFetchTakesLeadBytesAndWidensSingleBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t code;
    int32_t used;
  };
  const Case cases[] = {
      {{0x41, 0}, 0x8260, 1},       {{0x88, 0x9F, 0}, 0x889F, 2}, {{' ', 0}, 0x8140, 1},
      {{'!', 0}, 0x8149, 1},        {{'"', 0}, 0x8167, 1},        {{'\'', 0}, 0x8166, 1},
      {{'-', 0}, 0x817C, 1},        {{'^', 0}, 0x81AA, 1},        {{'`', 0}, 0x8165, 1},
      {{'~', 0}, 0x8160, 1},        {{127, 0}, 0x81A6, 1},        {{'0', 0}, 0x824F, 1},
      {{'z', 0}, 0x829A, 1},        {{10, 0}, 10, 1},             {{0}, 0, 0},
      {{0x88, 0}, 0, 1},  // a lead byte before the terminator ends the string
  };
  for (const Case& c : cases) {
    const uint8_t* p = c.bytes.data();
    EXPECT_EQ(getcharjis(&p), c.code);
    EXPECT_EQ(p - c.bytes.data(), c.used);
    // The fetch may stop on the terminator but must not step over it, even after a lone lead byte.
    EXPECT_LT(p - c.bytes.data(), static_cast<ptrdiff_t>(c.bytes.size()));
  }
  const uint8_t bytes[] = {0xE4, 0};
  const uint8_t* p = bytes;
  EXPECT_EQ(getchar8(&p), 0xE4u);
  // Reading at the terminator gives 0 and leaves the pointer there, so repeated calls cannot run
  // off the string.
  EXPECT_EQ(getchar8(&p), 0u);
  EXPECT_EQ(p, bytes + 1);
}

// ---- the formatter -------------------------------------------------------------------------

template <typename... A>
std::string fmt(const char* format, A... args) {
  char buffer[256];
  textformat(buffer, sizeof buffer, format, args...);
  return buffer;
}

TEST(TextFormat, EveryConversion) {
  // %f takes a 16.16 fixed-point integer, not a double: 0x18000 / 65536 = 1.5. Without a
  // precision, trailing zeros are dropped.
  EXPECT_EQ(fmt("%f", 0x18000), "1.5");
  EXPECT_EQ(fmt("%f", 0x10000), "1");
  EXPECT_EQ(fmt("%.2f", 0x18000), "1.50");
  EXPECT_EQ(fmt("%.9f", 0x14000), "1.25000");  // at most 5 digits
  EXPECT_EQ(fmt("%f", -0x28000), "-2.5");
  EXPECT_EQ(fmt("%f", 0x5), "0.00007");  // 5 / 65536, cut at 5 digits
  EXPECT_EQ(fmt("%s", static_cast<const char*>(nullptr)), "null");
  // %c unpacks up to four characters from one integer, highest byte first, skipping empty high
  // bytes; a precision keeps that many of the low bytes.
  EXPECT_EQ(fmt("%c", 0x41424344), "ABCD");
  EXPECT_EQ(fmt("%c", 0x4142), "AB");
  EXPECT_EQ(fmt("%.2c", 0x41424344), "CD");
  EXPECT_EQ(fmt("%b", 5), "101");
  EXPECT_EQ(fmt("%d|%i|%D", -42, 7, 0), "-42|7|0");
  EXPECT_EQ(fmt("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042");
  EXPECT_EQ(fmt("%+d % d", 3, 3), "+3  3");
  EXPECT_EQ(fmt("%u %U", 4294967295u, 1u), "4294967295 1");
  EXPECT_EQ(fmt("%o %#o", 8, 8), "10 010");
  EXPECT_EQ(fmt("%x %X %#x %#X", 255, 255, 255, 255), "ff FF 0xff 0XFF");
  EXPECT_EQ(fmt("%.3d", 7), "007");
  EXPECT_EQ(fmt("%*d|%-*d", 4, 7, 3, 1), "   7|1  ");
  EXPECT_EQ(fmt("%.3s|%6s", "abcdef", "ab"), "abc|    ab");
  EXPECT_EQ(fmt("%ld %hd", 1, 2), "1 2");
  // An unknown conversion letter is written as itself, and a lone percent sign at the end of the
  // format, as in the last case, writes nothing.
  EXPECT_EQ(fmt("100%% %q"), "100% q");
  EXPECT_EQ(fmt("%p", reinterpret_cast<void*>(0x1f)), "1f");
  EXPECT_EQ(fmt("%d%", 1), "1");
}

TEST(TextFormat, OutputIsCutToItsSize) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // The size includes the terminator, so 4 leaves room for three characters; the result points at
  // the terminator, where more text could be appended.
  char* end = textformat(buffer, 4, "%s", "abcdef");
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(end, buffer + 3);
  char one[1] = {'x'};
  EXPECT_EQ(textformat(one, 1, "%d", 12345), one);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(textformat(one, 0, "%d", 1), one);
  char big[256];
  const std::string wide(300, 'w');
  // Both the string and the padded number are longer than the buffer, so the limit has to hold
  // across conversions: 255 characters and the terminator.
  textformat(big, sizeof big, "%s%600d", wide.c_str(), 1);
  EXPECT_EQ(std::string(big).size(), 255u);
}

}  // namespace

namespace {

TEST_F(Fonts, EngineServicesSelectTheBuiltInFontAndClearTheState) {
  EngineServices s;
  textengineservices(s);
  ASSERT_EQ(s.builtinfont, builtinfont());
  select(8, 8, 8);
  // Calls through the service table act on the same global text state as direct calls, which is
  // why the checks read textstate and getfont.
  s.setfont(s.builtinfont);
  EXPECT_EQ(getfont(), builtinfont());
  s.settextcolour(4, 1);
  EXPECT_EQ(textstate.foreground, 4u);
  s.freeglyphrender();
  EXPECT_EQ(textstate.glyphdraw, nullptr);
  s.cleartextstate();
  EXPECT_EQ(getfont(), nullptr);
}

}  // namespace

#include "cmn/memdspi.h"

namespace {

TEST_F(Fonts, MemoryDisplayDeviceDrawsCellsAndRestoresTheTextState) {
  const std::vector<uint8_t> f = font(kFour);
  ASSERT_EQ(setfont(f.data()), 1);
  select(80, 40, 32);
  const MemDisplayDevice& d = textmemdevice;
  // Sizes 0 and 1 are in character cells, 2 and 3 in pixels. The cells are the built-in font's 8 x
  // 10, giving 80 / 8 = 10 and 40 / 10 = 4, although the 4-bit font is still selected here.
  EXPECT_EQ(d.size(0), 10);
  EXPECT_EQ(d.size(1), 4);
  EXPECT_EQ(d.size(2), 80);
  EXPECT_EQ(d.size(3), 40);
  d.begin();
  EXPECT_EQ(getfont(), builtinfont());
  d.setcolours(15, 1);
  // Column 1, row 1, two cells wide and one high, in colour 4: pixels x 8 to 23 and y 10 to 19.
  d.fill(1, 1, 2, 1, 4);
  EXPECT_EQ(windowpixel(8, 10), 0xAA0000u);
  EXPECT_EQ(windowpixel(23, 19), 0xAA0000u);
  EXPECT_EQ(windowpixel(24, 10), 0u);
  d.text(0, 2, "|");  // the bar's column 3, over its box of background 1
  EXPECT_EQ(windowpixel(3, 20), 0xFFFFFFu);
  EXPECT_EQ(windowpixel(0, 20), 0x0000AAu);
  d.end();
  // begin replaced the caller's font with the built-in one, so end has to put the earlier
  // selection back.
  EXPECT_EQ(getfont(), f.data());
}

}  // namespace
