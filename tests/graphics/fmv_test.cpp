// The movie frame decoder: expansion of hand-assembled bit streams, the
// dequantisation table, blocks and macroblocks, and the colour conversion
// into 15- and 16-bit windows in each scaling mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/fmv.h"
#include "graphics/fmvcodes.h"
#include "graphics/windows.h"
#include "graphics_fixture.h"

namespace {

// ---- hand-assembled streams ----------------------------------------------------------

// Bits written as '0'/'1' (spaces ignored) into 16-bit little-endian words,
// the last padded with zeros.
std::vector<uint8_t> stream(std::string_view bits) {
  std::vector<uint8_t> out;
  uint32_t word = 0;
  int32_t used = 0;
  auto push = [&](uint32_t bit) {
    word = word << 1 | bit;
    if (++used == 16) {
      out.push_back(static_cast<uint8_t>(word));
      out.push_back(static_cast<uint8_t>(word >> 8));
      word = 0;
      used = 0;
    }
  };
  for (char c : bits)
    if (c == '0' || c == '1') push(c == '1' ? 1 : 0);
  while (used != 0) push(0);
  return out;
}

std::vector<uint16_t> expand(std::string_view bits, int32_t capacity = 64) {
  const std::vector<uint8_t> s = stream(bits);
  std::vector<uint16_t> words(static_cast<size_t>(capacity), 0xAAAA);
  const int32_t n = fmvdecodevlc(s.data(), static_cast<int32_t>(s.size()), words.data(), capacity);
  if (n < 0) return {};
  words.resize(static_cast<size_t>(n));
  return words;
}

constexpr std::string_view kEnd = "0111111111";  // DC 511: end of frame
constexpr std::string_view kEob = "10";

struct ExpandCase {
  const char* name;
  std::string bits;
  std::vector<uint16_t> words;
};

class Expand : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expand, GivesTheExactWordList) { EXPECT_EQ(expand(GetParam().bits), GetParam().words); }

const ExpandCase kExpandCases[] = {
    {"EndOfFrameFirst", std::string(kEnd), {0xFE00}},
    {"DcOnly", "0000001000" "10" + std::string(kEnd), {0x0008, 0xFE00, 0xFE00}},
    {"NegativeDc", "1111111000" "10" + std::string(kEnd), {0x03F8, 0xFE00, 0xFE00}},
    {"LowestDc", "1000000000" "10" + std::string(kEnd), {0x0200, 0xFE00, 0xFE00}},
    {"ShortCodesWithEitherSign",
     "0000000000" "110" "111" "0110" "01001" "10" + std::string(kEnd),
     {0x0000, 0x0001, 0x03FF, 0x0401, 0x03FE, 0xFE00, 0xFE00}},
    {"Escape", "0000000001" "000001" "0000110000000101" "10" + std::string(kEnd), {0x0001, 0x0C05, 0xFE00, 0xFE00}},
    {"EscapeNegativeLevel", "0000000000" "000001" "0000011111111111" "10" + std::string(kEnd),
     {0x0000, 0x07FF, 0xFE00, 0xFE00}},
    {"EscapedEndOfBlockEndsTheBlock", "0000000000" "000001" "1111111000000000" + std::string(kEnd),
     {0x0000, 0xFE00, 0xFE00}},
    {"LongCodesOfTheSecondTable", "0000000000" "00000000000111111" "0000000000110000" "10" + std::string(kEnd),
     {0x0000, 0x6FFF, 0x0020, 0xFE00, 0xFE00}},
    {"SeveralBlocks", "0000010000" "001010" "10" "1111110000" "0001110" "10" + std::string(kEnd),
     {0x0010, 0x0003, 0xFE00, 0x03F0, 0x1401, 0xFE00, 0xFE00}},
};

INSTANTIATE_TEST_SUITE_P(Streams, Expand, ::testing::ValuesIn(kExpandCases),
                         [](const ::testing::TestParamInfo<ExpandCase>& i) { return std::string(i.param.name); });

TEST(FmvExpand, EveryCodeWithEitherSignExpandsToItsWord) {
  for (const FmvCode& c : fmvcodes) {
    for (int sign = 0; sign < 2; ++sign) {
      SCOPED_TRACE(std::string(c.bits) + (sign ? " -" : " +"));
      const std::string bits = "0000000000" + std::string(c.bits) + (sign ? "1" : "0") + "10" + std::string(kEnd);
      const int32_t level = sign ? -c.level : c.level;
      const uint16_t word = static_cast<uint16_t>(c.run << 10 | (level & 0x3FF));
      EXPECT_EQ(expand(bits), (std::vector<uint16_t>{0, word, 0xFE00, 0xFE00}));
    }
  }
}

TEST(FmvExpand, CodeListIsPrefixFreeAndLeavesOnlyTwelveZerosUnused) {
  std::vector<std::string_view> all;
  for (const FmvCode& c : fmvcodes) all.push_back(c.bits);
  all.push_back(FMV_EOBCODE);
  all.push_back(FMV_ESCAPECODE);
  double kraft = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    kraft += std::ldexp(1.0, -static_cast<int>(all[i].size()));
    for (size_t j = 0; j < all.size(); ++j)
      if (i != j) {
        EXPECT_FALSE(all[j].starts_with(all[i])) << all[i] << " begins " << all[j];
      }
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0 - std::ldexp(1.0, -12));
}

TEST(FmvExpand, CorruptStreamsEndTheFrameWithoutOverrun) {
  // Twelve zeros are no code.
  EXPECT_TRUE(expand("0000000000" "000000000000 1" + std::string(kEnd)).empty());
  // The stream ends inside a block, or before the end of the frame.
  EXPECT_TRUE(expand("0000000000" "110").empty());
  EXPECT_TRUE(expand("0000000000" "10").empty());
  EXPECT_TRUE(expand("0000000000" "000001" "0000").empty()) << "escape field cut short";
  // A word list too short: nothing written past its end.
  const std::vector<uint8_t> s = stream("0000001000" "110" "110" "10" + std::string(kEnd));
  std::vector<uint16_t> words(5, 0xAAAA);
  EXPECT_EQ(fmvdecodevlc(s.data(), static_cast<int32_t>(s.size()), words.data(), 4), FMV_CORRUPT);
  EXPECT_EQ(words[4], 0xAAAA);
  EXPECT_EQ(fmvdecodevlc(s.data(), static_cast<int32_t>(s.size()), words.data(), 5), 5);
  // The chunk length bounds the stream: the same bytes cut short fail.
  EXPECT_EQ(fmvdecodevlc(s.data(), 2, words.data(), 5), FMV_CORRUPT);
  EXPECT_EQ(fmvdecodevlc(s.data(), 0, words.data(), 5), FMV_CORRUPT);
}

TEST(FmvExpand, AnOddLastByteIsNeverRead) {
  std::vector<uint8_t> s = stream(kEnd);
  s.push_back(0xFF);
  std::vector<uint16_t> words(2);
  EXPECT_EQ(fmvdecodevlc(s.data(), static_cast<int32_t>(s.size()), words.data(), 2), 1);
  EXPECT_EQ(fmvdecodevlc(s.data(), 1, words.data(), 2), FMV_CORRUPT) << "half a word is no word";
}

// ---- dequantisation -------------------------------------------------------------------

TEST(FmvQuant, FactorsAtTwoScales) {
  struct Case {
    int32_t q;
    size_t p;
    int32_t factor;
  };
  // (q x M[p] x A[p] + 8) / 16: A[1] = 5906, A[7] = 29692, A[9] = 4258,
  // A[63] = 107619; M[1] = 16, M[7] = 34, M[9] = 16, M[63] = 83.
  const Case cases[] = {{1, 0, 8192},    {1, 1, 5906},    {1, 7, 63096},     {1, 9, 4258},  {1, 63, 558274},
                        {8, 0, 8192},    {8, 1, 47248},   {8, 7, 504764},    {8, 9, 34064}, {8, 63, 4466189}};
  for (const Case& c : cases) {
    SCOPED_TRACE("q " + std::to_string(c.q) + " p " + std::to_string(c.p));
    fmvsetquant(c.q);
    EXPECT_EQ(fmvquanttable()[c.p], c.factor);
  }
}

TEST(FmvQuant, PlacementIsTheTransposedZigzag) {
  const std::vector<uint8_t> first(fmvzigzag.begin(), fmvzigzag.begin() + 16);
  EXPECT_EQ(first, (std::vector<uint8_t>{0, 8, 1, 2, 9, 16, 24, 17, 10, 3, 4, 11, 18, 25, 32, 40}));
  EXPECT_EQ(fmvzigzag[61], 62);
  EXPECT_EQ(fmvzigzag[62], 55);
  EXPECT_EQ(fmvzigzag[63], 63);
  std::vector<bool> seen(64, false);
  for (uint8_t p : fmvzigzag) seen[p] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 64);
}

// ---- blocks and macroblocks ---------------------------------------------------------------

TEST(FmvBlock, SevenBitClamp) {
  const std::pair<int32_t, uint8_t> cases[] = {{127, 127}, {64, 127}, {63, 127}, {1, 65},  {0, 64},
                                               {-1, 63},   {-64, 0},  {-65, 0},  {-128, 0}, {0x1FF, 63}};
  for (const auto& [byte, clamped] : cases) EXPECT_EQ(fmvclamp7(byte), clamped) << byte;
}

// Six DC-only blocks with the given DCs, then the frame's end.
std::vector<uint16_t> dcblocks(const std::array<int32_t, 6>& dc) {
  std::vector<uint16_t> w;
  for (int32_t d : dc) {
    w.push_back(static_cast<uint16_t>(d & 0x3FF));
    w.push_back(FMV_ENDOFBLOCK);
  }
  w.push_back(FMV_ENDOFBLOCK);
  return w;
}

TEST(FmvBlock, DcOfEightFillsTheMacroblockWithSamplesOfOne) {
  fmvsetquant(4);
  std::vector<uint16_t> words = dcblocks({8, 8, 8, 8, 8, 8});
  std::vector<uint32_t> frame(8 * 16, 0);
  EXPECT_EQ(fmvdecodemacroblock(words, frame, 16), 12);
  for (uint32_t w : frame) EXPECT_EQ(w, 0x41414141u);
}

TEST(FmvBlock, MacroblockPacksChromaAndTheFourLumaBlocks) {
  fmvsetquant(4);
  const std::vector<uint16_t> words = dcblocks({8, 16, 24, 32, 40, -8});
  // Two macroblocks wide: rows are 16 words apart; the second stays as it was.
  std::vector<uint32_t> frame(16 * 16, 0xDEADBEEF);
  ASSERT_EQ(fmvdecodemacroblock(words, frame, 32), 12);
  auto at = [&](int32_t row, int32_t k) { return frame[static_cast<size_t>(row * 16 + k)]; };
  EXPECT_EQ(at(0, 0), 0x43434241u);   // Cr 65, Cb 66, Y 67 twice (top left)
  EXPECT_EQ(at(7, 3), 0x43434241u);
  EXPECT_EQ(at(0, 4), 0x44444241u);   // top right
  EXPECT_EQ(at(8, 0), 0x45454241u);   // bottom left
  EXPECT_EQ(at(15, 7), 0x3F3F4241u);  // bottom right: -1 + 64
  EXPECT_EQ(at(0, 8), 0xDEADBEEFu);
  EXPECT_EQ(at(15, 15), 0xDEADBEEFu);
}

// The orthonormal inverse transform of one coefficient F at (i, j) at pixel
// (x, y), in sample units.
double reference(double f, int32_t i, int32_t j, int32_t x, int32_t y) {
  const double ci = i == 0 ? std::sqrt(0.5) : 1.0, cj = j == 0 ? std::sqrt(0.5) : 1.0;
  return ci * cj / 4.0 * f * std::cos((2 * x + 1) * i * M_PI / 16.0) * std::cos((2 * y + 1) * j * M_PI / 16.0);
}

struct OneCoefficient {
  int32_t k;      // position in the block's order
  int32_t level;
};

class FmvOneCoefficient : public ::testing::TestWithParam<OneCoefficient> {};

TEST_P(FmvOneCoefficient, MatchesTheDoublePrecisionTransformWithinOneStep) {
  const OneCoefficient c = GetParam();
  const int32_t q = 2;
  fmvsetquant(q);
  const int32_t p = fmvzigzag[static_cast<size_t>(c.k)];
  const int32_t i = p / 8, j = p % 8;
  // Cr, Cb DC 0; the top-left luma block holds DC 0 and the coefficient.
  std::vector<uint16_t> words = {0, FMV_ENDOFBLOCK, 0, FMV_ENDOFBLOCK, 0,
                                 static_cast<uint16_t>((c.k - 1) << 10 | (c.level & 0x3FF)), FMV_ENDOFBLOCK};
  for (int n = 0; n < 3; ++n) words.insert(words.end(), {0, FMV_ENDOFBLOCK});
  std::vector<uint32_t> frame(8 * 16, 0);
  ASSERT_EQ(fmvdecodemacroblock(words, frame, 16), 13);
  // The coefficient the decoder holds, back in sample units.
  const double ai = i == 0 ? 1.0 : std::sqrt(2.0) * std::cos(i * M_PI / 16.0);
  const double aj = j == 0 ? 1.0 : std::sqrt(2.0) * std::cos(j * M_PI / 16.0);
  const double f = static_cast<double>(c.level) * fmvquanttable()[static_cast<size_t>(p)] * ai * aj / 8192.0;
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const uint32_t w = frame[static_cast<size_t>(y * 8 + x / 2)];
      const int32_t got = static_cast<int32_t>((x % 2 == 0) ? w >> 24 : (w >> 16) & 0xFF) - 64;
      EXPECT_NEAR(got, std::floor(reference(f, i, j, x, y)), 1.0) << "x " << x << " y " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, FmvOneCoefficient,
                         ::testing::Values(OneCoefficient{1, 20}, OneCoefficient{2, -20}, OneCoefficient{4, 15},
                                           OneCoefficient{9, -12}, OneCoefficient{27, 9}, OneCoefficient{40, -7},
                                           OneCoefficient{63, 5}),
                         [](const ::testing::TestParamInfo<OneCoefficient>& i) {
                           return "K" + std::to_string(i.param.k) + (i.param.level < 0 ? "Negative" : "Positive");
                         });

TEST(FmvBlock, CorruptListsAndShortFramesWriteNothing) {
  fmvsetquant(4);
  std::vector<uint32_t> frame(8 * 16, 0x12345678);
  // A run past the 64th coefficient (escape run 63 after the DC).
  std::vector<uint16_t> words = dcblocks({0, 0, 0, 0, 0, 0});
  words.insert(words.begin() + 1, static_cast<uint16_t>(63 << 10 | 1));
  EXPECT_EQ(fmvdecodemacroblock(words, frame, 16), FMV_CORRUPT);
  // The list ends inside the macroblock.
  words = dcblocks({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(fmvdecodemacroblock(std::span(words).first(9), frame, 16), FMV_CORRUPT);
  // The list is at the frame's end.
  EXPECT_EQ(fmvdecodemacroblock(std::span(words).last(1), frame, 16), FMV_CORRUPT);
  // The frame span cannot hold 16 rows.
  EXPECT_EQ(fmvdecodemacroblock(words, std::span(frame).first(8 * 15 + 7), 16), FMV_CORRUPT);
  for (uint32_t w : frame) EXPECT_EQ(w, 0x12345678u);
  // The last run that fits: run 62 after the DC lands on coefficient 63.
  words.insert(words.begin() + 1, static_cast<uint16_t>(62 << 10 | 1));
  EXPECT_EQ(fmvdecodemacroblock(words, frame, 16), 13);
}

TEST(FmvBlock, FrameStopsAtAnEarlyEndAndRefusesBadSizes) {
  fmvsetquant(4);
  std::vector<uint16_t> words = dcblocks({8, 8, 8, 8, 8, 8});
  std::vector<uint32_t> frame(16 * 16, 0);
  EXPECT_EQ(fmvdecodeframe(words, frame, 32, 16), 0) << "one macroblock of two, then the end";
  EXPECT_EQ(frame[0], 0x41414141u);
  EXPECT_EQ(frame[8], 0u);
  EXPECT_EQ(fmvdecodeframe(words, frame, 24, 16), FMV_CORRUPT);
  EXPECT_EQ(fmvdecodeframe(words, std::span(frame).first(100), 32, 16), FMV_CORRUPT);
  words.pop_back();
  words.pop_back();
  EXPECT_EQ(fmvdecodeframe(words, frame, 16, 16), FMV_CORRUPT) << "the list ends inside";
}

// ---- colour conversion ------------------------------------------------------------------

class FmvBlit : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    fmvreset();
  }
  // A window of the size and depth, every pixel `fill`, selected.
  WIND* select(int32_t width, int32_t height, int32_t depth, uint16_t fill = 0x1234) {
    WIND* w = createwindowsimple(width, height, depth, MEM_VMM);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(setwindow(w), 1);
    if (depth == 15 || depth == 16)
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) std::memcpy(pixel(x, y), &fill, 2);
    return w;
  }
  static uint8_t* pixel(int32_t x, int32_t y) {
    return currentwindow.pixelbase + currentwindow.rowtable[y] + currentwindow.columntable[x];
  }
  static uint16_t at(int32_t x, int32_t y) { return static_cast<uint16_t>(gfxtest::windowpixel(x, y)); }
  static std::vector<uint16_t> row(int32_t y, int32_t x0, int32_t count) {
    std::vector<uint16_t> out;
    for (int32_t x = x0; x < x0 + count; ++x) out.push_back(at(x, y));
    return out;
  }
};

uint32_t yuv(uint32_t cr, uint32_t cb, uint32_t yright, uint32_t yleft) {
  return cr | cb << 8 | yright << 16 | yleft << 24;
}

struct ColourCase {
  const char* name;
  uint32_t word;
  uint16_t left16, right16, left15, right15;
};

class FmvColour : public FmvBlit, public ::testing::WithParamInterface<ColourCase> {};

// A pair of pixel pairs (the least a blit draws), both the same word.
TEST_P(FmvColour, LeftPixelRoundedRightTruncated) {
  const ColourCase& c = GetParam();
  const std::vector<uint32_t> frame = {c.word, c.word};
  select(8, 2, 16);
  ASSERT_EQ(fmvblitframe(0, 0, frame, 4, 1, FMV_NORMAL), 0);
  EXPECT_EQ(row(0, 0, 4), (std::vector<uint16_t>{c.left16, c.right16, c.left16, c.right16}));
  select(8, 2, 15);
  ASSERT_EQ(fmvblitframe(0, 0, frame, 4, 1, FMV_NORMAL), 0);
  EXPECT_EQ(row(0, 0, 4), (std::vector<uint16_t>{c.left15, c.right15, c.left15, c.right15}));
}

// Channels by hand: accumulator n = base + Y + chroma parts; level L =
// 2 (n - centre) + 129 clamped; rounded (L + 4) / 8 (green 16-bit (L + 2) / 4)
// on the left, truncated on the right.
const ColourCase kColourCases[] = {
    {"Black", yuv(64, 64, 0, 0), 0x0000, 0x0000, 0x0000, 0x0000},
    {"White", yuv(64, 64, 127, 127), 0xFFFF, 0xFFFF, 0x7FFF, 0x7FFF},
    {"Grey", yuv(64, 64, 64, 64), 0x8410, 0x8410, 0x4210, 0x4210},
    {"GreyOneUp", yuv(64, 64, 65, 65), 0x8C31, 0x8410, 0x4611, 0x4210},
    {"FullRed", yuv(127, 64, 64, 64), 0xF950, 0xF930, 0x7CB0, 0x7C90},
    {"NoBlue", yuv(64, 0, 64, 64), 0x8560, 0x8560, 0x42C0, 0x42A0},
};

INSTANTIATE_TEST_SUITE_P(Colours, FmvColour, ::testing::ValuesIn(kColourCases),
                         [](const ::testing::TestParamInfo<ColourCase>& i) { return std::string(i.param.name); });

TEST_F(FmvBlit, RefusesOtherModesAndDepths) {
  const std::vector<uint32_t> frame(8, yuv(64, 64, 64, 64));
  select(16, 4, 16);
  EXPECT_EQ(fmvblitframe(0, 0, frame, 8, 2, 4), -1);
  EXPECT_EQ(fmvblitframe(0, 0, frame, 8, 2, -1), -1);
  EXPECT_EQ(fmvblitframe(0, 0, frame, 8, 3, FMV_NORMAL), -3) << "frame smaller than its size";
  for (int32_t depth : {8, 24, 32}) {
    select(16, 4, depth);
    EXPECT_EQ(fmvblitframe(0, 0, frame, 8, 2, FMV_NORMAL), -2) << depth;
  }
  select(16, 4, 16);
  EXPECT_EQ(fmvblitframe(0, 0, frame, 8, 2, 4), -1);
  EXPECT_EQ(row(0, 0, 4), (std::vector<uint16_t>(4, 0x1234))) << "nothing drawn";
}

// A 4-pair, 2-row frame with distinct luma per pixel.
std::vector<uint32_t> smallframe() {
  return {yuv(64, 64, 66, 64), yuv(70, 60, 70, 68), yuv(64, 64, 74, 72), yuv(58, 66, 78, 76),
          yuv(64, 64, 90, 80), yuv(66, 62, 94, 92), yuv(64, 64, 98, 96), yuv(60, 70, 102, 100)};
}

// What mode 0 draws for a row of words (checked by hand above).
std::vector<uint16_t> normalrow(const std::vector<uint32_t>& words, int32_t depth) {
  WIND* w = createwindowsimple(static_cast<int32_t>(2 * words.size()), 1, depth, MEM_VMM);
  WIND* keep = selectedwindow();
  setwindow(w);
  EXPECT_EQ(fmvblitframe(0, 0, words, static_cast<int32_t>(2 * words.size()), 1, FMV_NORMAL), 0);
  std::vector<uint16_t> out;
  for (int32_t x = 0; x < static_cast<int32_t>(2 * words.size()); ++x)
    out.push_back(static_cast<uint16_t>(gfxtest::windowpixel(x, 0)));
  setwindow(keep);
  freewindow(w);
  return out;
}

uint32_t average(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= ((((a >> s) & 0xFF) + ((b >> s) & 0xFF)) / 2) << s;
  return out;
}

// What mode 1 draws for one word: each pixel twice, rounded then truncated
// (mode 0 of a pair whose two lumas are equal gives exactly that).
std::vector<uint16_t> doubled(uint32_t word) {
  const uint32_t chroma = word & 0xFFFF, l = word >> 24, r = (word >> 16) & 0xFF;
  return normalrow({chroma | l << 16 | l << 24, chroma | r << 16 | r << 24}, 16);
}

TEST_F(FmvBlit, ModeOneDoublesPixelsAndLeavesOddRows) {
  const std::vector<uint32_t> f = smallframe();
  select(20, 6, 16);
  ASSERT_EQ(fmvblitframe(2, 1, f, 8, 2, FMV_DOUBLELINES), 0);
  EXPECT_EQ(row(1, 2, 4), doubled(f[0]));
  EXPECT_EQ(row(1, 6, 4), doubled(f[1]));
  EXPECT_EQ(row(3, 14, 4), doubled(f[7]));
  EXPECT_EQ(row(2, 2, 16), (std::vector<uint16_t>(16, 0x1234))) << "odd rows untouched";
  EXPECT_EQ(row(4, 2, 16), (std::vector<uint16_t>(16, 0x1234)));
  EXPECT_EQ(at(18, 1), 0x1234) << "16 pixels wide";
  EXPECT_EQ(at(1, 1), 0x1234);
}

TEST_F(FmvBlit, ModeTwoAveragesTheRowsBetween) {
  const std::vector<uint32_t> f = smallframe();
  select(16, 4, 16);
  ASSERT_EQ(fmvblitframe(0, 0, f, 8, 2, FMV_DOUBLEROWS), 0);
  // The in-between row is what mode 1 draws for the averaged source row.
  std::vector<uint32_t> mid(8);
  for (size_t k = 0; k < 4; ++k) {
    mid[k] = average(f[k], f[k + 4]);
    mid[k + 4] = f[k + 4];  // the last row has none below: repeated
  }
  const std::vector<uint16_t> between = row(1, 0, 16);
  const std::vector<uint16_t> last = row(3, 0, 16);
  select(16, 4, 16);
  ASSERT_EQ(fmvblitframe(0, 0, mid, 8, 2, FMV_DOUBLELINES), 0);
  EXPECT_EQ(between, row(0, 0, 16));
  EXPECT_EQ(last, row(2, 0, 16));
}

TEST_F(FmvBlit, ModeThreeWidensPairsAndAveragesRows) {
  const std::vector<uint32_t> f = smallframe();
  select(16, 4, 16, 0x1234);
  ASSERT_EQ(fmvblitframe(0, 0, f, 8, 2, FMV_DOUBLESMOOTH), 0);
  // Row 0 widened by hand: {chroma, L, (L + R) / 2}, {chroma averaged with
  // the next pair's, R, (R + L') / 2}; the last pair has no successor.
  auto widen = [](const std::vector<uint32_t>& r) {
    std::vector<uint32_t> out;
    for (size_t k = 0; k + 1 < r.size(); ++k) {
      const uint32_t l = r[k] >> 24, rr = (r[k] >> 16) & 0xFF, l2 = r[k + 1] >> 24;
      out.push_back((r[k] & 0xFFFF) | l << 24 | ((l + rr) / 2) << 16);
      out.push_back((average(r[k], r[k + 1]) & 0xFFFF) | rr << 24 | ((rr + l2) / 2) << 16);
    }
    return out;
  };
  const std::vector<uint32_t> top(f.begin(), f.begin() + 4), bottom(f.begin() + 4, f.end());
  std::vector<uint32_t> mid(4);
  for (size_t k = 0; k < 4; ++k) mid[k] = average(top[k], bottom[k]);
  EXPECT_EQ(row(0, 0, 12), normalrow(widen(top), 16));
  EXPECT_EQ(row(1, 0, 12), normalrow(widen(mid), 16));
  EXPECT_EQ(row(2, 0, 12), normalrow(widen(bottom), 16));
  EXPECT_EQ(row(0, 12, 4), (std::vector<uint16_t>(4, 0x1234))) << "the last pair is dropped";
}

TEST_F(FmvBlit, ClipsWholePairsAndRowsAndAlignsX) {
  const std::vector<uint32_t> f = smallframe();
  select(16, 4, 16);
  setcliprect(3, 1, 13, 4);
  // Mode 0 at (-2, 0): the first pair that starts inside the clip is pair
  // 3 (at x 4), and one pair is too little to draw.
  ASSERT_EQ(fmvblitframe(-2, 0, f, 8, 2, FMV_NORMAL), 0);
  EXPECT_EQ(row(1, 0, 16), (std::vector<uint16_t>(16, 0x1234)));
  // At (0, 0): pairs 2 and 3 at x 4..7 from source row 1 (row 0 is above
  // the clip).
  ASSERT_EQ(fmvblitframe(0, 0, f, 8, 2, FMV_NORMAL), 0);
  const std::vector<uint16_t> expect = normalrow({f[6], f[7]}, 16);
  EXPECT_EQ(row(1, 4, 4), expect);
  EXPECT_EQ(at(3, 1), 0x1234);
  EXPECT_EQ(at(8, 1), 0x1234);
  EXPECT_EQ(row(0, 0, 16), (std::vector<uint16_t>(16, 0x1234)));
  // An odd x moves one pixel left onto the pair boundary.
  select(16, 4, 16);
  ASSERT_EQ(fmvblitframe(3, 0, f, 8, 1, FMV_NORMAL), 0);
  EXPECT_EQ(row(0, 2, 8), normalrow({f[0], f[1], f[2], f[3]}, 16));
  EXPECT_EQ(at(10, 0), 0x1234);
}

TEST_F(FmvBlit, Mode1Of320x240FillsEvenRowsOfTheDoubledArea) {
  const std::vector<uint32_t> frame(160 * 240, yuv(64, 64, 127, 127));
  select(640, 480, 16, 0x1234);
  ASSERT_EQ(fmvblitframe(0, 0, frame, 320, 240, FMV_DOUBLELINES), 0);
  int32_t even = 0, odd = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) (y % 2 == 0 ? even : odd) += at(x, y) == 0xFFFF ? 1 : 0;
  EXPECT_EQ(even, 640 * 240);
  EXPECT_EQ(odd, 0);
}

TEST_F(FmvBlit, TablesFollowTheWindowDepth) {
  const std::vector<uint32_t> frame(2, yuv(64, 64, 65, 65));
  select(4, 1, 16);
  ASSERT_EQ(fmvblitframe(0, 0, frame, 4, 1, FMV_NORMAL), 0);
  EXPECT_EQ(at(0, 0), 0x8C31);
  select(4, 1, 15);
  ASSERT_EQ(fmvblitframe(0, 0, frame, 4, 1, FMV_NORMAL), 0);
  EXPECT_EQ(at(0, 0), 0x4611);
  select(4, 1, 16);
  ASSERT_EQ(fmvblitframe(0, 0, frame, 4, 1, FMV_NORMAL), 0);
  EXPECT_EQ(at(0, 0), 0x8C31);
}

}  // namespace
