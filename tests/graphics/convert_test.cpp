// Colour tables, row converters and whole-shape conversion.
#include <gtest/gtest.h>

#include <string>

#include "graphics/convert.h"
#include "graphics_fixture.h"

namespace {

using gfxtest::GraphicsTest;
using gfxtest::makeshape;
using gfxtest::rd16;
using gfxtest::rd32;
using gfxtest::setlink;

// Blocks of region 3 (where every test block lives).
int32_t blockcount() {
  const MemRegion* r = memregion(3);
  int32_t n = 0;
  // The head and tail are list ends, not blocks, and are left out. Tests compare two counts to
  // find blocks left behind.
  for (MemBlock* b = r->head->next; b != nullptr && b != r->tail; b = b->next) ++n;
  return n;
}

std::string nameof(const void* data) {
  // A name that fills all MEM_NAMELEN bytes need not end in a zero, so the length is bounded. An
  // address in no block gives an empty name.
  const MemBlock* b = findblockanywhere(data);
  return b ? std::string(blockname(b), strnlen(blockname(b), MEM_NAMELEN)) : "";
}

// A shape with a palette attachment of the given type and entry bytes,
// placed on a 4-byte boundary behind the rows.
uint8_t* withpalette(uint8_t type, int32_t width, int32_t height, const std::vector<uint8_t>& rows, uint8_t clut,
                     int32_t count, const std::vector<uint8_t>& entries) {
  // Despite its name, this is the size of all rows together.
  const int32_t rowbytes = shaperowbytesof(type, width) * height;
  // Rounds up to a multiple of 4. A 4 x 1 shape of 8 bits ends at 16 + 4 = 20 and stays there; a 9
  // x 3 one ends at 43, and its palette starts at 44.
  const int32_t at = (SHAPE_HEADER + rowbytes + 3) / 4 * 4;
  // Room for the padding up to the boundary, the palette's own header and its entries.
  std::vector<uint8_t> extra(static_cast<size_t>(at - SHAPE_HEADER - rowbytes + SHAPE_HEADER) + entries.size(), 0);
  uint8_t* s = makeshape(type, width, height, rows, extra);
  s[at] = clut;
  // The entry count is stored low byte first: 256 becomes 0x00, 0x01.
  s[at + 4] = static_cast<uint8_t>(count);
  s[at + 5] = static_cast<uint8_t>(count >> 8);
  s[at + 6] = 1;
  std::memcpy(s + at + SHAPE_HEADER, entries.data(), entries.size());
  // The link is the palette's offset from the start of the shape. Without it the palette's bytes
  // are present but not attached.
  setlink(s, 0, at);
  return s;
}

// Turns 32-bit entries into bytes, low byte first, the order in which shapes store them.
std::vector<uint8_t> words(const std::vector<uint32_t>& w) {
  std::vector<uint8_t> b;
  for (uint32_t v : w)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

TEST_F(GraphicsTest, ClutOfAShapeWithoutPaletteIsTheCurrentPaletteItself) {
  uint8_t* s = makeshape(SHAPE_8, 2, 2);
  uint32_t buffer[256];
  // The pointer itself is compared: without an own palette nothing is copied, so callers must use
  // the returned pointer and not their buffer.
  EXPECT_EQ(getclutptr(s, buffer), currentpalette);
  uint16_t b16[256];
  const uint16_t* c16 = getclut16ptr(s, b16);
  // At 16 bits 0 stands for transparent, so opaque black moves to the nearest value, 1.
  EXPECT_EQ(c16[0], 1);       // opaque black keyed to 1
  EXPECT_EQ(c16[15], 0xFFFF & ((31 << 11) | (63 << 5) | 31));  // 252 in every channel
  uint32_t b16a[256];
  // Entry 9 in 5-6-5 bits: 84 / 8 = 10, 84 / 4 = 21 and 252 / 8 = 31 make 0x52BF; the alpha fills
  // the top byte.
  EXPECT_EQ(getclut16aptr(s, b16a)[9], 0xFF0052BFu);  // (84, 84, 252) with alpha
  freeblock(s);
}

TEST_F(GraphicsTest, SixBitPaletteWidensAndEntry255IsTransparent) {
  std::vector<uint8_t> entries(768, 0);
  entries[0] = entries[1] = entries[2] = 63;
  // Byte 3 is entry 1's red. Widening repeats the top bits at the bottom, 32 * 4 + 32 / 16 = 130 =
  // 0x82, so that 63 reaches the full 255.
  entries[3] = 32;
  entries[765] = entries[766] = entries[767] = 63;
  uint8_t* s = withpalette(SHAPE_8, 4, 1, {}, CLUT_RGB6, 256, entries);
  uint32_t buffer[256];
  const uint32_t* c = getclutptr(s, buffer);
  EXPECT_EQ(c, buffer);
  EXPECT_EQ(c[0], 0xFFFFFFFFu);
  EXPECT_EQ(c[1], 0xFF820000u);
  EXPECT_EQ(c[255], 0x00FFFFFFu);  // alpha 0 whatever its colour
  uint16_t b16[256];
  EXPECT_EQ(getclut16ptr(s, b16)[255], 0);  // keyed: alpha 0 is transparent
  EXPECT_EQ(getclut16ptr(s, b16)[0], 0xFFFF);
  freeblock(s);
}

TEST_F(GraphicsTest, StoredPalettesAreReturnedInPlace) {
  std::vector<uint32_t> argb(256, 0xFF123456);
  uint8_t* s = withpalette(SHAPE_8, 4, 1, {}, CLUT_ARGB, 256, words(argb));
  uint32_t buffer[256];
  // A palette already in the wanted format is handed out from inside the shape, 16 bytes past its
  // start, so the pointer is good only while the shape exists.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(getclutptr(s, buffer)), getshapeclut(s) + 16);
  freeblock(s);

  std::vector<uint8_t> e565(512, 0);
  // Entry 1 becomes 0xFFFF; entry 0 stays 0 to test the colour key.
  e565[2] = 0xFF;
  e565[3] = 0xFF;
  s = withpalette(SHAPE_8, 4, 1, {}, CLUT_565, 256, e565);
  uint16_t b16[256];
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(getclut16ptr(s, b16)), getshapeclut(s) + 16);
  uint32_t b16a[256];
  const uint32_t* a = getclut16aptr(s, b16a);
  EXPECT_EQ(a[0], 0u);  // colour 0 gets alpha 0
  EXPECT_EQ(a[1], 0xFF00FFFFu);
  // Widening 5-6-5 bits only shifts: 31 * 8 = 0xF8 and 63 * 4 = 0xFC. Full white thus doesn't
  // reach 255, unlike the 6-bit palette.
  EXPECT_EQ(getclutptr(s, buffer)[1], 0xFFF8FCF8u);
  freeblock(s);

  std::vector<uint32_t> a565(256, 0x80001234);
  s = withpalette(SHAPE_8, 4, 1, {}, CLUT_565A, 256, words(a565));
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(getclut16aptr(s, b16a)), getshapeclut(s) + 16);
  EXPECT_EQ(getclut16ptr(s, b16)[3], 0x1234);  // the low 16 bits
  // 0x1234 splits into red 2, green 17 and blue 20, which become 16, 68 and 160: 0x1044A0 below
  // the alpha of 0x80.
  EXPECT_EQ(getclutptr(s, buffer)[3], 0x801044A0u);  // 16 -> 32 with the entry's own alpha
  freeblock(s);
}

TEST_F(GraphicsTest, FifteenBitPalettesBecomeSixteenBitColours) {
  // 0x23 has red in the low bits; both read as 15-bit colours, then keyed.
  uint8_t* s = withpalette(SHAPE_8, 4, 1, {}, CLUT_BGR15, 2, {0x1F, 0x00, 0x00, 0x00});
  uint32_t buffer[256];
  uint16_t b16[256];
  EXPECT_EQ(getclutptr(s, buffer)[0], 0xFFF80000u);
  EXPECT_EQ(getclutptr(s, buffer)[1], 0u);  // colour key
  EXPECT_EQ(getclut16ptr(s, b16)[0], 0xF800);
  EXPECT_EQ(getclut16ptr(s, b16)[1], 0);
  // The palette holds two entries, but an index may go up to 255, so the rest of the result has to
  // be cleared rather than left as it was in the buffer.
  EXPECT_EQ(getclutptr(s, buffer)[2], 0u);  // beyond the stored entries
  freeblock(s);
  // A 0x2D palette is not found by getshapeclut: the current palette is used.
  s = withpalette(SHAPE_8, 4, 1, {}, CLUT_555, 1, {0xFF, 0x7F});
  EXPECT_EQ(getclutptr(s, buffer), currentpalette);
  freeblock(s);
}

TEST(PaletteConverters, Vectors) {
  const uint8_t six[6] = {63, 32, 0, 1, 62, 31};
  uint8_t eight[6];
  pal6to8(2, six, eight);
  // Each value is v * 4 + v / 16: 1 gives 4, 62 gives 248 + 3 = 251 and 31 gives 124 + 1 = 125.
  const uint8_t want8[6] = {255, 130, 0, 4, 251, 125};
  EXPECT_TRUE(std::equal(want8, want8 + 6, eight));
  uint8_t back[6];
  pal8to6(2, eight, back);
  // Dropping the two low bits undoes the widening exactly, so a palette survives the round trip.
  EXPECT_TRUE(std::equal(six, six + 6, back));
  std::vector<uint8_t> tri(768, 63);
  std::vector<uint32_t> w(256);
  pal6toargb(256, tri.data(), w.data());
  EXPECT_EQ(w[0], 0xFFFFFFFFu);
  // Entry 255 keeps its colour and loses its alpha; the opaque variant further down treats it like
  // the others.
  EXPECT_EQ(w[255], 0x00FFFFFFu);
  std::fill(tri.begin(), tri.end(), 0x80);
  palrgbtoargb(256, tri.data(), w.data());
  EXPECT_EQ(w[254], 0xFF808080u);
  EXPECT_EQ(w[255], 0x00808080u);
  palrgbtoargbopaque(256, tri.data(), w.data());
  EXPECT_EQ(w[255], 0xFF808080u);
  const uint32_t src[2] = {0xFF8040FF, 0x00010203};
  uint8_t out[6];
  palargbto6(2, src, out);
  // The alpha is dropped and each channel divided by 4, so 1, 2 and 3 all become 0.
  const uint8_t want6[6] = {32, 16, 63, 0, 0, 0};
  EXPECT_TRUE(std::equal(want6, want6 + 6, out));
  palargbtorgb(2, src, out);
  const uint8_t wantrgb[6] = {0x80, 0x40, 0xFF, 1, 2, 3};
  EXPECT_TRUE(std::equal(wantrgb, wantrgb + 6, out));
}

TEST(RowConverters, KeyedAndPlainThirtyTwoBitVectors) {
  // The keyed form gives 0 for alpha below 0x40 and turns black of higher alpha into 1, so 0 means
  // transparent and nothing else. The pair 0x3FFFFFFF and 0x40000000 tests both sides of that
  // limit.
  EXPECT_EQ(argbto16(0xFF000000, true), 1);
  EXPECT_EQ(argbto16(0x3FFFFFFF, true), 0);
  EXPECT_EQ(argbto16(0x40000000, true), 1);
  EXPECT_EQ(argbto16(0xFF000000, false), 0);
  EXPECT_EQ(argbto16(0x3FFFFFFF, false), 0xFFFF);  // plain ignores alpha
  // Red 8 / 8 = 1, green 4 / 4 = 1 and blue 248 / 8 = 31: 0x0800 + 0x0020 + 0x001F.
  EXPECT_EQ(argbto16(0xFF0804F8, false), 0x083F);
  // At 15 bits no substitute for black is needed, because bit 15 marks the pixel as opaque.
  EXPECT_EQ(argbto15(0xFF000000, true), 0x8000);
  EXPECT_EQ(argbto15(0x3FFFFFFF, true), 0);
  EXPECT_EQ(argbto15(0, false), 0);
  // The plain form doesn't look at the alpha: blue 8 has alpha 0 here and still gets bit 15.
  EXPECT_EQ(argbto15(0x00000008, false), 0x8001);
  // The keyed table differs from the plain one only for 32-bit sources.
  for (int32_t i = 0; i < 8; ++i) {
    for (int32_t j = 0; j < 8; ++j) {
      // Index 5 is the 32-bit source. Its way to 4 or 8 bits starts with a step to 16 bits, so
      // those targets depend on keying too. Targets 4, 5 and 6 share one converter in both tables.
      if (i == 5 && (j == 0 || j == 1 || j == 2 || j == 3 || j == 7)) {
        EXPECT_NE(convrowconverter(i, j, true), convrowconverter(i, j, false)) << i << "," << j;
      } else {
        EXPECT_EQ(convrowconverter(i, j, true), convrowconverter(i, j, false)) << i << "," << j;
      }
      // Pairs that need several steps also have an entry, namely the converter of their first
      // step.
      EXPECT_NE(convrowconverter(i, j, false), nullptr) << i << "," << j;
    }
  }
}

TEST(RowConverters, IndicesOfTypesAndDepths) {
  const std::pair<uint8_t, int32_t> types[] = {{SHAPE_4, 0},  {SHAPE_4W, 0},  {SHAPE_8, 1},    {SHAPE_8W, 1},
                                               {SHAPE_15, 2}, {SHAPE_16, 3},  {SHAPE_24, 4},   {SHAPE_24W, 4},
                                               {SHAPE_32, 5}, {SHAPE_16A, 6}, {SHAPE_15BGR, 7}, {SHAPE_1, -1},
                                               {SHAPE_1W, -1}, {CLUT_ARGB, -1}, {SHAPE_8 | SHAPE_PACKED, -1}};
  // The W types share the index of their plain type. The 1-bit types, a palette type and a packed
  // shape have none and give -1.
  for (auto [type, index] : types) EXPECT_EQ(convindex(type), index) << std::hex << int(type);
  const std::pair<int32_t, int32_t> depths[] = {{8, 1}, {15, 2}, {16, 3}, {24, 4}, {32, 5}, {4, 0}, {1, 0}, {12, 0}};
  // An unknown depth such as 12 gives 0, the same as depth 4, so this result alone can't tell a
  // caller that the depth is valid.
  for (auto [depth, index] : depths) EXPECT_EQ(convindexfordepth(depth), index) << depth;
}

TEST(RowConverters, SinglePixelSteps) {
  struct Step {
    uint8_t from, to;
    std::vector<uint8_t> in, out;
  };
  // Bytes are low byte first. Exchanging 0x801F gives 0xFC00: the low five bits move to the top
  // and bit 15 stays. The 32-bit pixel 0x78563412 keeps its top nibbles as 0x7531, and going back
  // doubles each nibble: 0x77553311.
  const Step steps[] = {
      {SHAPE_15, SHAPE_16, {0xFF, 0x7F}, {0xDF, 0xFF}},                 // red and green up one bit
      {SHAPE_16, SHAPE_15, {0xFF, 0xFF}, {0xFF, 0x7F}},                 // green's low bit dropped
      {SHAPE_15, SHAPE_15BGR, {0x1F, 0x80}, {0x00, 0xFC}},              // exchange, bit 15 kept
      {SHAPE_16, SHAPE_24, {0x1F, 0xF8}, {0xF8, 0x00, 0xF8}},           // blue, green, red
      {SHAPE_16, SHAPE_32, {0x00, 0x00}, {0, 0, 0, 0}},                 // 0 stays 0
      {SHAPE_16, SHAPE_32, {0x20, 0x00}, {0x00, 0x04, 0x00, 0xFF}},
      {SHAPE_15, SHAPE_32, {0x00, 0x80}, {0, 0, 0, 0xFF}},              // black with bit 15 is opaque
      {SHAPE_24, SHAPE_32, {1, 2, 3}, {1, 2, 3, 0xFF}},
      {SHAPE_32, SHAPE_24, {1, 2, 3, 4}, {1, 2, 3}},
      {SHAPE_32, SHAPE_16A, {0x12, 0x34, 0x56, 0x78}, {0x31, 0x75}},    // top nibbles a r g b
      {SHAPE_16A, SHAPE_32, {0x31, 0x75}, {0x11, 0x33, 0x55, 0x77}},
  };
  for (const Step& s : steps) {
    const RowConverter conv = convrowconverter(convindex(s.from), convindex(s.to), false);
    // The converter must write the type the step expects: for a pair of several steps it would
    // produce an intermediate format, whose pixels may not fit the output buffer.
    ASSERT_EQ(convnexttype(convindex(s.from), convindex(s.to)), s.to);
    // The 0xEE fill exposes any output byte the converter leaves unwritten.
    std::vector<uint8_t> out(s.out.size(), 0xEE);
    conv(s.in.data(), out.data(), 1);
    EXPECT_EQ(out, s.out) << std::hex << int(s.from) << "->" << int(s.to);
  }
  const RowConverter split = convrowconverter(0, 1, false);
  const uint8_t packed[2] = {0x21, 0x43};
  uint8_t pixels[4];
  // The count is in pixels, not bytes: four pixels come from two bytes, low nibble first.
  split(packed, pixels, 4);
  EXPECT_EQ(pixels[0], 1);
  EXPECT_EQ(pixels[1], 2);
  EXPECT_EQ(pixels[3], 4);
  const RowConverter pack = convrowconverter(1, 0, false);
  uint8_t again[2] = {0, 0};
  pack(pixels, again, 3);
  EXPECT_EQ(again[0], 0x21);
  EXPECT_EQ(again[1], 0x03);  // odd count: the last pixel alone in the low nibble
}

// ---- whole shapes: every source index to every target -----------------------------

// Colours every format holds exactly: channels 0 or 136.
uint32_t testcolour(int32_t k) {
  // Bits 2, 1 and 0 of k switch red, green and blue, so 5 gives 0x880088. The value 136 survives
  // all the roundings: 136 = 17 * 8 = 34 * 4 = 8 * 17, for 5, 6 and 4 bits.
  return (k & 4 ? 0x880000u : 0) | (k & 2 ? 0x008800u : 0) | (k & 1 ? 0x000088u : 0);
}

// Packs a colour into one pixel of the type, opaque where the format has alpha or bit 15. It is
// written apart from the converters under test, so an error there can't cancel itself out.
uint32_t encode(uint8_t type, uint32_t c) {
  const uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (type) {
    case SHAPE_15: return 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case SHAPE_15BGR: return 0x8000u | (b >> 3) << 10 | (g >> 3) << 5 | (r >> 3);
    case SHAPE_16: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case SHAPE_24:
    case SHAPE_24W: return c;
    case SHAPE_32: return 0xFF000000u | c;
    case SHAPE_16A: return 0xF000u | (r / 17) << 8 | (g / 17) << 4 | (b / 17);
    default: return 0;
  }
}

// The reverse of encode for the direct-colour targets, without alpha. It only scales by 8, 4 or
// 17, which is exact for the test colours but not for every widening rule.
uint32_t decode(uint8_t type, const uint8_t* row, int32_t x) {
  switch (type) {
    case SHAPE_15: {
      const uint32_t v = rd16(row + 2 * x);
      return ((v >> 10) & 31) * 8 << 16 | ((v >> 5) & 31) * 8 << 8 | (v & 31) * 8;
    }
    case SHAPE_15BGR: {
      const uint32_t v = rd16(row + 2 * x);
      return (v & 31) * 8 << 16 | ((v >> 5) & 31) * 8 << 8 | ((v >> 10) & 31) * 8;
    }
    case SHAPE_16: {
      const uint32_t v = rd16(row + 2 * x);
      return ((v >> 11) & 31) * 8 << 16 | ((v >> 5) & 63) * 4 << 8 | (v & 31) * 8;
    }
    case SHAPE_24: return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    case SHAPE_32: return rd32(row + 4 * x) & 0xFFFFFF;
    case SHAPE_16A: {
      const uint32_t v = rd16(row + 2 * x);
      return ((v >> 8) & 15) * 17 << 16 | ((v >> 4) & 15) * 17 << 8 | (v & 15) * 17;
    }
    default: return 0;
  }
}

struct ConvCase {
  uint8_t source;
  uint8_t target;
};

std::string typename_(uint8_t t) {
  char b[8];
  // Two hex digits make a test name of letters and digits, as gtest requires.
  std::snprintf(b, sizeof b, "%02X", t);
  return b;
}

class ConvertEvery : public GraphicsTest, public ::testing::WithParamInterface<ConvCase> {};

TEST_P(ConvertEvery, KeepsEveryColour) {
  const auto [source, target] = GetParam();
  // The current palette holds the test colours at 0..7 (lowest matching
  // entries); the shape's own palette holds them rotated by 3, so expanding
  // through the wrong palette shows.
  for (int32_t k = 0; k < 8; ++k) currentpalette[k] = 0xFF000000u | testcolour(k);
  const bool indexed = shapebits(source) <= 8;
  // An odd width makes 4-bit rows end in half a byte (9 pixels take 5 bytes), so wrong row lengths
  // show from the second row on.
  constexpr int32_t w = 9, h = 3;
  // Each row starts three colours further on, so rows mixed up or shifted don't match.
  auto index = [](int32_t x, int32_t y) { return (x + 3 * y) % 8; };
  std::vector<uint8_t> rows(static_cast<size_t>(shaperowbytesof(source, w)) * h, 0);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = rows.data() + static_cast<size_t>(y) * shaperowbytesof(source, w);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t k = index(x, y);
      if (shapebits(source) == 4) {
        // Even columns take the low nibble, odd columns the high one.
        row[x / 2] |= static_cast<uint8_t>(k << (4 * (x & 1)));
      } else if (shapebits(source) == 8) {
        row[x] = static_cast<uint8_t>(k);
      } else {
        const uint32_t v = encode(source, testcolour(k));
        // Uses the stored size, not the colour depth: a 15-bit pixel takes two bytes.
        for (int32_t i = 0; i < shapestoredbits(source) / 8; ++i) row[x * shapestoredbits(source) / 8 + i] = static_cast<uint8_t>(v >> (8 * i));
      }
    }
  }
  std::vector<uint32_t> own(16);
  // Index 6 means colour 6 in the current palette but (6 + 3) % 8 = 1 in the shape's own.
  for (int32_t k = 0; k < 16; ++k) own[k] = 0xFF000000u | testcolour((k + 3) % 8);
  uint8_t* s = indexed ? withpalette(source, w, h, rows, CLUT_ARGB, 16, words(own)) : makeshape(source, w, h, rows);
  // Negative values test that the sign survives the copying of centre and position.
  setshapecentre(s, 4, -2);
  setshapeposition(s, -5, 6);
  s[15] |= 0xF0;  // a flag nibble, not carried
  const int32_t before = blockcount();
  uint8_t* out = convshp(s, target, 0, 0);
  // The types are compared, not their indices: SHAPE_4W to SHAPE_4 shares index 0 and still has to
  // give a new block.
  if (source == target) {
    EXPECT_EQ(out, nullptr);  // nothing to do: no block
    freeblock(s);
    return;
  }
  ASSERT_NE(out, nullptr);
  // The source is not freed by the conversion, so the count rises by exactly one however many
  // steps were taken.
  EXPECT_EQ(blockcount(), before + 1);  // only the last step's block is left
  EXPECT_EQ(shapetype(out), target);
  EXPECT_EQ(shapelink(out), 0);
  EXPECT_EQ(shapewidth(out), w);
  EXPECT_EQ(shapeheight(out), h);
  EXPECT_EQ(shapecentrex(out), 4);
  EXPECT_EQ(shapecentrey(out), -2);
  EXPECT_EQ(shapeposx(out), -5);
  EXPECT_EQ(shapeposy(out), 6);
  EXPECT_EQ(shapeposition(out) & 0xF000F000u, 0u);
  const int32_t rowbytes = (w * shapestoredbits(target) + 7) / 8;
  // A 16-byte header, the rows without padding and the four-byte end mark: 9 x 3 at 4 bits takes
  // 16 + 15 + 4 = 35 bytes.
  EXPECT_EQ(blocksize(out), rowbytes * h + 20);
  EXPECT_EQ(std::memcmp(out + 16 + rowbytes * h, "CSHP", 4), 0);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = shapepixels(out) + static_cast<size_t>(y) * rowbytes;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t k = index(x, y);
      // An indexed source is seen through its own palette, hence the rotation by 3.
      const uint32_t want = indexed ? testcolour((k + 3) % 8) : testcolour(k);
      if (shapebits(target) <= 8) {
        const int32_t got = shapebits(target) == 4 ? ((x & 1) ? row[x / 2] >> 4 : row[x / 2] & 15) : row[x];
        if (indexed) {
          EXPECT_EQ(got, k) << "(" << x << "," << y << ")";  // indices pass unchanged
        } else {
          // Direct colours are matched against the current palette. The colour is compared rather
          // than the index, so it doesn't matter which of several equal entries was chosen.
          EXPECT_EQ(currentpalette[got] & 0xFFFFFF, want) << "(" << x << "," << y << ")";
        }
      } else {
        EXPECT_EQ(decode(target, row, x), want) << "(" << x << "," << y << ")";
      }
    }
  }
  freeblock(out);
  freeblock(s);
}

// 11 sources by 8 targets give 88 pairs, 8 of them with equal types, which test the "nothing to
// do" result. The W types appear as sources only.
std::vector<ConvCase> everypair() {
  std::vector<ConvCase> v;
  const uint8_t sources[] = {SHAPE_4, SHAPE_8, SHAPE_15, SHAPE_16, SHAPE_24, SHAPE_32, SHAPE_16A, SHAPE_15BGR, SHAPE_4W, SHAPE_8W, SHAPE_24W};
  const uint8_t targets[] = {SHAPE_4, SHAPE_8, SHAPE_15, SHAPE_16, SHAPE_24, SHAPE_32, SHAPE_16A, SHAPE_15BGR};
  for (uint8_t s : sources)
    for (uint8_t t : targets) v.push_back({s, t});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Pairs, ConvertEvery, ::testing::ValuesIn(everypair()),
                         [](const ::testing::TestParamInfo<ConvCase>& i) {
                           return "From" + typename_(i.param.source) + "To" + typename_(i.param.target);
                         });

TEST_F(GraphicsTest, ConversionPathsAndTheirBlocks) {
  struct Path {
    uint8_t from, to;
    // Each step names its block after itself, so the name of the result tells which step came
    // last.
    const char* last;
    std::vector<const char*> gone;
  };
  const Path paths[] = {
      {SHAPE_8, SHAPE_32, "8to32", {}},
      {SHAPE_4, SHAPE_32, "8to32", {"4to8"}},
      {SHAPE_32, SHAPE_4, "8to4", {"32to16", "16to8"}},
      {SHAPE_15BGR, SHAPE_8, "16to8", {"15to15", "15to16"}},
  };
  for (const Path& p : paths) {
    uint8_t* s = makeshape(p.from, 6, 2);
    uint8_t* out = convshptype(s, p.to);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(nameof(out), p.last);
    // Blocks of the steps between must be freed on the way. For 32 to 4 bits those are 32to16 and
    // 16to8, before 8to4 makes the result.
    for (const char* name : p.gone) EXPECT_EQ(findblockbyname(name, MEM_VMM), nullptr) << name;
    freeblock(out);
    freeblock(s);
  }
  uint8_t* s = makeshape(SHAPE_8, 6, 2);
  uint8_t* out = convshpdepth(s, 32);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(blocksize(out), 6 * 2 * 4 + 20);
  freeblock(out);
  freeblock(s);
}

TEST_F(GraphicsTest, ImpossibleConversionsGiveNone) {
  // Counted before the three shapes are made, so the count at the end must be three higher: the
  // shapes themselves and nothing from a failed conversion.
  const int32_t before = blockcount();
  uint8_t* one = makeshape(SHAPE_1, 8, 1);
  EXPECT_EQ(convshptype(one, SHAPE_8), nullptr);
  uint8_t* eight = makeshape(SHAPE_8, 8, 1);
  EXPECT_EQ(convshptype(eight, SHAPE_1), nullptr);
  // Depth 12 has index 0 in convindexfordepth, but the conversion refuses it instead of making a
  // 4-bit shape.
  EXPECT_EQ(convshpdepth(eight, 12), nullptr);
  EXPECT_EQ(convertshapetype(eight, SHAPE_1, 1), nullptr);
  eight[0] |= SHAPE_PACKED;
  EXPECT_EQ(convshptype(eight, SHAPE_32), nullptr);
  EXPECT_EQ(convertshapetype(eight, SHAPE_32, 1), nullptr);
  // Too large to allocate: the first step fails and nothing is left.
  uint8_t* huge = makeshape(SHAPE_8, 0, 0);
  huge[4] = huge[6] = 0xFF;
  huge[5] = huge[7] = 0x7F;
  EXPECT_EQ(convshptype(huge, SHAPE_32), nullptr);
  EXPECT_EQ(blockcount(), before + 3);
  for (uint8_t* s : {one, eight, huge}) freeblock(s);
}

TEST_F(GraphicsTest, DirectConverterIsPreparedWithTheShapesPalette) {
  // Pixel 0 is index 1 (red, alpha 0x80) and pixel 1 is index 0 (opaque blue).
  uint8_t* s = withpalette(SHAPE_8, 2, 1, {1, 0}, CLUT_ARGB, 2, words({0xFF0000FF, 0x80FF0000}));
  EXPECT_EQ(convertshapetype(s, SHAPE_32, 0) == nullptr, false);
  uint8_t* four = makeshape(SHAPE_4, 2, 1);
  // A direct converter handles one row in a single step, while 4 to 32 bits passes through 8.
  EXPECT_EQ(convertshapetype(four, SHAPE_32, 0), nullptr);  // two steps: no direct converter
  RowConverter to16 = convertshapetype(s, SHAPE_16, 1);
  ASSERT_NE(to16, nullptr);
  uint8_t out[4];
  to16(shapepixels(s), out, 2);
  // Alpha 0x80 is above the limit of 64, so the keyed converter keeps the red.
  EXPECT_EQ(rd16(out), 0xF800);  // index 1: red, alpha 0x80
  EXPECT_EQ(rd16(out + 2), 0x001F);
  // Keyed and plain differ for an entry of low alpha.
  getshapeclut(s)[16 + 7] = 0x20;  // entry 1's alpha below 64
  // The converter is asked for again after each change, as the call is what prepares it with the
  // palette and the keying.
  to16 = convertshapetype(s, SHAPE_16, 1);
  to16(shapepixels(s), out, 1);
  EXPECT_EQ(rd16(out), 0);
  to16 = convertshapetype(s, SHAPE_16, 0);
  to16(shapepixels(s), out, 1);
  // Same pixel and same palette, but the plain converter ignores the alpha of 0x20 and gives red
  // again.
  EXPECT_EQ(rd16(out), 0xF800);
  freeblock(s);
  freeblock(four);
}

TEST_F(GraphicsTest, RemapTakesTheCurrentPaletteThroughTheRemapTable) {
  uint8_t* s = makeshape(SHAPE_4, 2, 1, {0x10});  // pixels 0, 1
  shaperemaptable[0] = 12;                        // (252, 84, 84)
  shaperemaptable[1] = 9;                         // (84, 84, 252)
  // With both flags set, each index goes through the remap table before the palette: pixel 0
  // becomes 12 and takes the colour of entry 12.
  uint8_t* out = convshp(s, SHAPE_32, 1, 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(rd32(shapepixels(out)), 0xFFFC5454u);
  EXPECT_EQ(rd32(shapepixels(out) + 4), 0xFF5454FCu);
  freeblock(out);
  freeblock(s);
}

TEST_F(GraphicsTest, SixteenToEightWithoutAnInverseMapFindsTheNearestColour) {
  uint8_t* s = makeshape(SHAPE_16, 2, 1, {0x00, 0xA8, 0x1F, 0x00});  // (168, 0, 0) and (0, 0, 248)
  // With an inverse table present the result could differ from a direct search, so the test stops
  // here if one is left over.
  ASSERT_EQ(inversetable, nullptr);
  uint8_t* out = convshptype(s, SHAPE_8);
  ASSERT_NE(out, nullptr);
  // 0xA800 has red 21, which widens to 21 * 8 = 168 = 0xA8. The same widened colour goes to
  // closestcolour, so both searches start from equal values.
  EXPECT_EQ(shapepixels(out)[0], closestcolour(0xA80000));
  EXPECT_EQ(shapepixels(out)[1], closestcolour(0x0000F8));
  freeblock(out);
  freeblock(s);
}

}  // namespace
