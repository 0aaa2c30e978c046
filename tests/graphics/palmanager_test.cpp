// The palette manager: range builds (merge order, entry 127, the darkest
// colour at entry 0), bank remaps, registration after a build, the kept
// entries and the remap table left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "graphics/shapes.h"
#include "mkdata/shape_writer.h"
#include "object_fixture.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

class PaletteManager : public gfxtest::ObjectFilesTest {
 protected:
  void SetUp() override {
    ObjectFilesTest::SetUp();
    PAInit();
  }
  void TearDown() override {
    PAInit();
    for (uint8_t* b : banks) freeblock(b);
    ObjectFilesTest::TearDown();
  }
  // A bank: a palette shape (type 0x24, count at byte 8, first at byte 10)
  // and one 8-bit shape with the given pixels.
  uint8_t* bank(const std::vector<Rgb>& palette, const std::vector<uint8_t>& pixels, int32_t first = 0) {
    std::vector<mkdata::MkShape> shapes(2);
    shapes[0].tag = "!pal";
    shapes[0].type = CLUT_RGB8;
    shapes[0].width = static_cast<int32_t>(palette.size());
    shapes[0].height = 1;
    shapes[0].centrex = static_cast<int16_t>(palette.size());
    shapes[0].centrey = static_cast<int16_t>(first);
    for (const Rgb& c : palette) shapes[0].rows.insert(shapes[0].rows.end(), c.begin(), c.end());
    shapes[1].tag = "pix1";
    shapes[1].width = static_cast<int32_t>(pixels.size());
    shapes[1].height = 1;
    shapes[1].rows = mkdata::mk_shape_rows(SHAPE_8, shapes[1].width, 1,
                                           [&](int32_t x, int32_t) { return pixels[static_cast<size_t>(x)]; });
    const std::vector<uint8_t> image = mkdata::mk_shape_file(shapes);
    auto* b = static_cast<uint8_t*>(allocblock("bank", static_cast<int32_t>(image.size()), MEM_VMM));
    std::memcpy(b, image.data(), image.size());
    EXPECT_EQ(shapefilevalid(b, static_cast<int32_t>(image.size())), 1);
    banks.push_back(b);
    return b;
  }
  static std::vector<uint8_t> pixels(uint8_t* b) {
    uint8_t* s = getshape(b, 1);
    return {shapepixels(s), shapepixels(s) + shapewidth(s)};
  }
  std::vector<uint8_t*> banks;
};

uint32_t word(const Rgb& c) { return static_cast<uint32_t>(c[0]) << 16 | c[1] << 8 | c[2]; }

TEST_F(PaletteManager, TwoNearPairsMergeFirstOfEqualsFirst) {
  // A-B lie 16 apart, C-D 4 apart. C (the first of the equal pair C, D) goes
  // into D first; then A (first of A, B at 16) goes into B.
  const Rgb a{0, 0, 0}, b{0, 0, 4}, c{200, 200, 200}, d{200, 200, 202};
  uint8_t* bk = bank({a, b, c, d}, {0, 1, 2, 3, 3, 0});
  const int32_t r = PADefineRange("pair", 10, 11);
  PASelectRange(r);
  PAAddBank(bk);
  ASSERT_NE(paletteranges[r].histograms, nullptr);
  EXPECT_EQ(paletteranges[r].needsbuild, 1);
  PABuildRanges();
  EXPECT_EQ(paletteranges[r].colours[10], word(b));
  EXPECT_EQ(paletteranges[r].colours[11], word(d));
  EXPECT_EQ(paletteranges[r].flags & PAR_BUILT, PAR_BUILT);
  EXPECT_EQ(paletteranges[r].histograms, nullptr);
  EXPECT_EQ(pixels(bk), (std::vector<uint8_t>{10, 10, 11, 11, 11, 10}));
}

TEST_F(PaletteManager, ThreeHundredColoursIntoTheRenderRange) {
  const int32_t render = PADefineRange("render", 0, 231);
  PADefineRange("ice", 232, 239);
  std::vector<uint8_t> first, second;
  for (int32_t i = 0; i < 150; ++i) {
    for (std::vector<uint8_t>* v : {&first, &second}) {
      const int32_t k = v == &first ? i : 150 + i;
      v->insert(v->end(), {static_cast<uint8_t>(40 + k % 20 * 10), static_cast<uint8_t>(30 + k / 20 * 12),
                           static_cast<uint8_t>(100 + (k * 7) % 50)});
    }
  }
  PAAddFixedColours("one", render, 150, first.data(), 0);
  PAAddFixedColours("two", render, 150, second.data(), 0);
  PABuildRange(render);
  const PaletteRange& r = paletteranges[render];
  EXPECT_EQ(r.colours[0], 0u);     // entry 0 is black
  EXPECT_EQ(r.colours[127], 0u);   // never assigned
  std::set<uint32_t> assigned;
  for (int32_t e = 1; e < 232; ++e) {
    if (e != 127) assigned.insert(r.colours[e]);
  }
  EXPECT_EQ(assigned.size(), 230u);  // 231 assigned with entry 0, all distinct
  EXPECT_EQ(assigned.count(0), 0u);
  // The final in-use flags: everything but 127 and 240-251.
  for (int32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(paletteinuse[i], (i == 127 || (i >= 240 && i <= 251)) ? 0 : 1) << i;
  }
}

TEST_F(PaletteManager, UnderTargetRangeGetsItsColoursAndDarkestSwapsWithEntryZero) {
  const Rgb grey{100, 100, 100}, dark{10, 10, 10}, mid{50, 50, 50};
  uint8_t* bk = bank({grey, dark, mid}, {2, 1, 0});
  const int32_t r = PADefineRange("small", 0, 3);
  PASelectRange(r);
  PAAddBank(bk);
  PABuildRange(r);
  const PaletteRange& range = paletteranges[r];
  // Assigned grey, dark, mid to 0, 1, 2; the darkest (1) took grey's place
  // and entry 0 became black.
  EXPECT_EQ(range.colours[0], 0u);
  EXPECT_EQ(range.colours[1], word(grey));
  EXPECT_EQ(range.colours[2], word(mid));
  EXPECT_EQ(range.colours[3], 0u);
  EXPECT_EQ(range.flags & PAR_BUILT, PAR_BUILT);
  // The bank now uses the range's entries: mid at 2, dark nearest black at
  // 0, grey at 1.
  EXPECT_EQ(pixels(bk), (std::vector<uint8_t>{2, 0, 1}));
}

TEST_F(PaletteManager, BankAddedAfterTheBuildIsRemappedAtOnce) {
  const Rgb red{250, 0, 0}, blue{0, 0, 250};
  const int32_t r = PADefineRange("two", 20, 21);
  PASelectRange(r);
  PAAddBank(bank({red, blue}, {0, 1}));
  PABuildRange(r);
  ASSERT_EQ(paletteranges[r].colours[20], word(red));
  // Near-red and near-blue in swapped places of a second bank.
  uint8_t* late = bank({{0, 10, 240}, {240, 10, 0}}, {0, 1, 1, 0});
  PAAddBank(late);
  EXPECT_EQ(paletteranges[r].histograms, nullptr);
  EXPECT_EQ(pixels(late), (std::vector<uint8_t>{21, 20, 20, 21}));
  uint8_t* single = bank({{0, 0, 0}, {0, 0, 255}}, {1});  // a one-pixel shape
  PAAddBank(single);
  EXPECT_EQ(pixels(single), std::vector<uint8_t>{21});
  // Clearing the range forgets it and the registration flags.
  PASetFlags(PAF_KEEP248);
  PAClearRange();
  EXPECT_EQ(palettemanager.current, -1);
  EXPECT_EQ(palettemanager.flags, 0u);
  EXPECT_EQ(std::string(paletteranges[r].name, 3), "two");
}

// A bank its owner frees before the build leaves the range: the build
// neither reads it nor counts its colours; the other banks stay.
TEST_F(PaletteManager, AForgottenBankIsNeitherCountedNorRemapped) {
  const Rgb red{250, 0, 0}, blue{0, 0, 250}, green{0, 250, 0};
  const int32_t r = PADefineRange("one", 30, 30);
  PASelectRange(r);
  uint8_t* kept = bank({red}, {0, 0});
  uint8_t* gone = bank({blue, green}, {0, 1, 1, 1, 0});
  PAAddBank(gone);
  PAAddBank(kept);
  PAAddBank(gone);  // held twice: both go
  PAForgetBank(gone);
  PAForgetBank(nullptr);
  ASSERT_NE(paletteranges[r].histograms, nullptr);
  EXPECT_EQ(paletteranges[r].histograms->bank, kept);
  EXPECT_EQ(paletteranges[r].histograms->next, nullptr);
  PABuildRange(r);
  EXPECT_EQ(paletteranges[r].colours[30], word(red));
  EXPECT_EQ(pixels(kept), (std::vector<uint8_t>{30, 30}));
  EXPECT_EQ(pixels(gone), (std::vector<uint8_t>{0, 1, 1, 1, 0}));
}

TEST_F(PaletteManager, KeptEntriesAreNotRemapped) {
  // An inverse map that sends everything to entry 5.
  for (int32_t i = 0; i < 256; ++i) paletteinuse[i] = i == 5 ? 1 : 0;
  buildinversetablecurrent();
  std::vector<Rgb> palette(256, Rgb{1, 2, 3});
  std::vector<uint8_t> values;
  for (int32_t v : {0, 100, 247, 248, 250, 253, 254, 255}) values.push_back(static_cast<uint8_t>(v));
  struct Case {
    uint32_t flags;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {PAF_KEEP248, {5, 5, 5, 248, 250, 253, 254, 255}},
      {PAF_KEEP254, {5, 5, 5, 5, 5, 5, 254, 255}},
      {0, {5, 5, 5, 5, 5, 5, 5, 255}},
  };
  for (const Case& c : cases) {
    uint8_t* bk = bank(palette, values);
    std::vector<uint8_t> rgb;
    for (const Rgb& p : palette) rgb.insert(rgb.end(), p.begin(), p.end());
    PARemapShape(getshape(bk, 1), rgb.data(), c.flags);
    EXPECT_EQ(pixels(bk), c.want) << "flags " << c.flags;
  }
}

TEST_F(PaletteManager, RemapTableIsPutBack) {
  for (int32_t i = 0; i < 256; ++i) shaperemaptable[i] = static_cast<uint8_t>(255 - i);
  uint8_t before[256];
  std::memcpy(before, shaperemaptable, 256);
  const int32_t r = PADefineRange("r", 0, 7);
  PASelectRange(r);
  PAAddBank(bank({{1, 2, 3}, {200, 0, 0}, {0, 200, 0}}, {0, 1, 2}));
  PABuildRange(r);
  PAAddBank(bank({{1, 2, 3}}, {0}));
  PAMapBankToRange(r, bank({{1, 2, 3}}, {0}), 0);
  PASetMask(1);
  PARemapBankToMask(bank({{1, 2, 3}}, {0}));
  EXPECT_EQ(std::memcmp(before, shaperemaptable, 256), 0);
}

TEST_F(PaletteManager, MapBankToRangeMovesOnlyItsValues) {
  const int32_t r = PADefineRange("marks", 240, 243);
  uint8_t* bk = bank({}, {0, 9, 10, 13, 14, 255});
  PAMapBankToRange(r, bk, 10);
  EXPECT_EQ(pixels(bk), (std::vector<uint8_t>{0, 9, 240, 243, 14, 255}));
}

TEST_F(PaletteManager, FullColourListGivesNewCountsToTheNearest) {
  // 2600 distinct colours cannot all be listed; the build still ends with
  // the range's colours and every fixed colour counted somewhere.
  const int32_t r = PADefineRange("many", 0, 199);
  for (int32_t h = 0; h < 13; ++h) {
    std::vector<uint8_t> rgb;
    for (int32_t i = 0; i < 200; ++i) {
      const int32_t k = h * 200 + i;
      rgb.insert(rgb.end(), {static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8), 77});
    }
    PAAddFixedColours("fix", r, 200, rgb.data(), 0);
  }
  PABuildRange(r);
  EXPECT_EQ(paletteranges[r].flags & PAR_BUILT, PAR_BUILT);
  EXPECT_EQ(paletteranges[r].colours[0], 0u);
  EXPECT_NE(paletteranges[r].colours[199], 0u);
}

TEST_F(PaletteManager, ShapefilePaletteStaysInsideTheBank) {
  // The palette shape says 40 colours from entry 250: only 6 fit.
  std::vector<Rgb> colours(40, Rgb{9, 8, 7});
  uint8_t* bk = bank(colours, {0}, 250);
  uint8_t out[768];
  std::memset(out, 0xEE, sizeof out);
  PAGetShapefilePal(bk, out);
  EXPECT_EQ(out[3 * 249], 0);
  EXPECT_EQ(out[3 * 250], 9);
  EXPECT_EQ(out[3 * 255 + 2], 7);
  uint8_t none[768];
  PAGetShapefilePal(nullptr, none);
  EXPECT_EQ(none[0], 0);
}

TEST_F(PaletteManager, UploadMaskMatchesOnlyItsRanges) {
  const int32_t a = PADefineRange("a", 0, 3);
  const int32_t b = PADefineRange("b", 4, 7);
  const uint8_t ca[12] = {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t cb[12] = {250, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PASetRangeColours(a, ca);
  PASetRangeColours(b, cb);
  EXPECT_EQ(paletteranges[a].needsbuild, 0);
  uint8_t gathered[768];
  PAGatherMask(1u << b, gathered);
  EXPECT_EQ(gathered[0], 0);
  EXPECT_EQ(gathered[12], 250);
  PAUploadMask(1u << b);
  EXPECT_EQ(paletteinuse[0], 0);
  EXPECT_EQ(paletteinuse[4], 1);
  EXPECT_EQ(inversetable[inversecell(255, 0, 0)], 4);
  PAUploadMask(1u << a | 1u << b);
  EXPECT_EQ(inversetable[inversecell(255, 0, 0)], 0);
}

TEST_F(PaletteManager, ShowPaletteDrawsSixteenBySixteenSquaresOnTheFrontPage) {
  resetwindows();
  ASSERT_EQ(initrow(), 1);
  WIND* w = createwindowsimple(260, 260, 8, MEM_VMM);
  ASSERT_NE(w, nullptr);
  *getfrontpage() = *w;
  PAShowPalette();
  auto pixel = [&](int32_t x, int32_t y) { return w->pixelbase[w->rowtable[y] + w->columntable[x]]; };
  EXPECT_EQ(pixel(0, 0), 0);
  EXPECT_EQ(pixel(3 * 16 + 15, 2 * 16), 35);
  EXPECT_EQ(pixel(255, 255), 255);
  EXPECT_EQ(pixel(256, 10), 0);  // nothing beyond the squares
  *getfrontpage() = WIND{};
  freewindow(w);
  resetwindows();
}

}  // namespace
