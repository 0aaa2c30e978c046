// Display-manager overlays with a back end: texture pages, the conversion
// table, page counts, removal with textures swapped, spilled pages through
// the staging texture, and the drawing states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "dm_fixture.h"
#include "graphics/hwprims.h"
#include "graphics/palette.h"
#include "graphics/texpage.h"

namespace {

using gfxtest::callsof;
using gfxtest::recorder;

// Runs the display manager on a recording back end, which keeps the calls, the texture contents
// and the drawn image for the tests to inspect. A test calls start itself, since the number of
// textures differs.
class OverlaysHW : public gfxtest::DisplayManagerTest {
 protected:
  // A back end that can give `textures` 64 x 64 textures.
  void start(int32_t textures = 1000) {
    gfxtest::installrecorder();
    resethwprims();
    // The budget is counted in bytes and must be set before the pages are allocated, as it decides
    // how many textures the allocation gets.
    recorder().texturebudget = textures * DM_PAGEBYTES;
    TXPReset(active3d);
    ASSERT_EQ(DMInit(1, 1, 0, MEM_VMM), 1);
    DMAllocTexturePages();
  }
  void TearDown() override {
    // Detaches the texture pages from the back end before the base class takes down the rest.
    TXPReset(nullptr);
    DisplayManagerTest::TearDown();
  }
  static uint16_t texel(HWTexture t, int32_t x, int32_t y) {
    const auto* r = static_cast<const gfxtest::RecordedTexture*>(t);
    uint16_t v = 0;
    // Rows are 64 texels of 2 bytes, so texel (1, 2) lies at byte 2 * (2 * 64 + 1) = 258. In the
    // 4:4:4:4 form the top four bits are alpha, and 0xF there is opaque.
    std::memcpy(&v, r->pixels.data() + 2 * (y * 64 + x), 2);
    return v;
  }
  // The recorded image's pixel.
  static uint32_t pixel(int32_t x, int32_t y) { return recorder().image[static_cast<size_t>(y) * 640 + x]; }
  // Grey level g as a palette entry and its 4:4:4:4 form.
  static void grey(int32_t entry, uint8_t g) {
    const uint8_t rgb[3] = {g, g, g};
    setpalette(entry, 1, rgb);
  }
};

// The budget would allow 1000 textures, so it is the manager's own limit that stops at 81. One of
// them is kept for staging, which leaves 80 for overlay pages.
TEST_F(OverlaysHW, EightyOneTexturesAtMostTheLastForStaging) {
  start();
  EXPECT_EQ(overlaystate.texturecount, DM_MAXTEXTURES);
  EXPECT_EQ(DMOverlayTextures(), 80);
  EXPECT_EQ(texturepagestate.memory, DM_MAXTEXTURES * 8192);
  const auto allocs = callsof("hwalloctexture");
  ASSERT_EQ(allocs.size(), 81u);
  EXPECT_EQ(allocs[0]->args, (std::vector<int64_t>{64, 64, HWFMT_4444, 0, 0}));
}

// One pixel more than a page in each direction makes 2 by 2 pages, numbered row by row. The last
// page holds a single pixel of the bitmap and the rest of it is padding.
TEST_F(OverlaysHW, A65By65OverlayNeedsFourPagesPaddedTransparent) {
  start();
  grey(9, 0xA0);
  uint8_t* b = solid(65, 65, 9);
  ASSERT_EQ(DMAddOverlay(10, 20, b, 0), 1);
  const DMOverlay& o = overlaystate.overlays[0];
  EXPECT_EQ(o.pagecount, 4);
  EXPECT_EQ(o.pagesacross, 2);
  EXPECT_EQ(o.pagesdown, 2);
  EXPECT_EQ(overlaystate.pagesused, 4);
  EXPECT_EQ(texel(overlaystate.textures[0], 63, 63), 0xFAAA);
  EXPECT_EQ(texel(overlaystate.textures[1], 0, 0), 0xFAAA);
  EXPECT_EQ(texel(overlaystate.textures[1], 1, 0), 0);  // padding beyond the bitmap
  EXPECT_EQ(texel(overlaystate.textures[3], 0, 0), 0xFAAA);
  EXPECT_EQ(texel(overlaystate.textures[3], 0, 1), 0);
  recorder().calls.clear();
  DMDrawOverlaysHW();
  const auto quads = callsof("hwdrawquad");
  ASSERT_EQ(quads.size(), 4u);
  // Page 3 is the second across and the second down: 10 + 64 = 74 and 20 + 64 = 84. The quad keeps
  // the full page width, up to 138, and relies on the clear padding to hide what the bitmap does
  // not cover.
  EXPECT_EQ(quads[3]->vertices[0].x, 74.0f);
  EXPECT_EQ(quads[3]->vertices[0].y, 84.0f);
  EXPECT_EQ(quads[3]->vertices[2].x, 138.0f);
  EXPECT_EQ(pixel(74, 84), 0xFFAAAAAAu);
  EXPECT_EQ(pixel(75, 84), 0u);
}

// One bitmap row with the five interesting entries is added under each set of flags, and the
// texels of its page are compared with the table.
TEST_F(OverlaysHW, ConversionTableNudgesNearBlackAndKnowsShadowClearAndOverlayColours) {
  start();
  grey(0, 0x0F);   // no top bit set in any channel: nudged opaque
  grey(1, 0x10);
  const uint8_t red[3] = {255, 0, 0};
  // The first overlay colour is entry 248, kept in slot 0. The top byte of 0x8000 becomes its
  // alpha, which gives 0x80FF0000 and, as a texel, 0x8F00.
  DMSetOverlayColour(248, 0x8000, red);
  EXPECT_EQ(overlaystate.colours[0], 0x80FF0000u);
  struct Case {
    uint32_t flags;
    // Expected texels for entries 0, 1, 248, 254 and 255. The value for 248 counts only in the
    // translucent row.
    uint16_t e0, e1, e248, e254, e255;
  };
  const Case cases[] = {
      {0, 0xF001, 0xF111, 0, 0, 0},
      {OVF_SHADOW, 0xF001, 0xF111, 0, 0x8444, 0},
      {OVF_TRANSLUCENT, 0xF001, 0xF111, 0x8F00, 0x8444, 0},
  };
  // Both entries are made black, so a texel of 0x8F00 or 0x8444 can only come from their special
  // meaning and not from the palette.
  grey(248, 0);
  grey(254, 0);
  for (const Case& c : cases) {
    uint8_t* b = bitmap({{0, 1, 248, 254, 255}});
    ASSERT_EQ(DMAddOverlay(0, 0, b, c.flags), 1);
    // Overlays pile up over the rounds, so the page is looked up through the newest one.
    const HWTexture t = overlaystate.textures[overlaystate.overlays[overlaystate.count - 1].firstpage];
    EXPECT_EQ(texel(t, 0, 0), c.e0) << c.flags;
    EXPECT_EQ(texel(t, 1, 0), c.e1) << c.flags;
    if (c.flags & OVF_TRANSLUCENT) {
      EXPECT_EQ(texel(t, 2, 0), c.e248);
    }
    EXPECT_EQ(texel(t, 3, 0), c.flags ? c.e254 : 0xF001) << c.flags;  // 254 is black otherwise
    EXPECT_EQ(texel(t, 4, 0), c.e255) << c.flags;
  }
}

// Pages are kept without gaps. At first a has page 0, b pages 1 and 2, and c pages 3 and 4; once b
// is gone, c has to move down to pages 1 and 2.
TEST_F(OverlaysHW, RemovingTheMiddleOfThreeKeepsTheThirdsPagesAndPixels) {
  start();
  grey(1, 0x10);
  grey(2, 0x20);
  grey(3, 0x30);
  uint8_t* a = solid(64, 64, 1);    // 1 page
  uint8_t* b = solid(128, 64, 2);   // 2 pages
  uint8_t* c = solid(70, 64, 3);    // 2 pages
  ASSERT_EQ(DMAddOverlay(0, 0, a, 0), 1);
  ASSERT_EQ(DMAddOverlay(0, 100, b, 0), 1);
  ASSERT_EQ(DMAddOverlay(300, 200, c, 0), 1);
  // Remembered so that the test can tell moved textures from ones that were converted and filled
  // again.
  const HWTexture thirdtextures[2] = {overlaystate.textures[3], overlaystate.textures[4]};
  DMRemoveOverlay(b);
  EXPECT_EQ(overlaystate.count, 2);
  EXPECT_EQ(overlaystate.pagesused, 3);
  EXPECT_EQ(overlaystate.overlays[1].bitmap, c);
  EXPECT_EQ(overlaystate.overlays[1].firstpage, 1);
  EXPECT_EQ(overlaystate.textures[1], thirdtextures[0]);  // swapped, not uploaded again
  EXPECT_EQ(overlaystate.textures[2], thirdtextures[1]);
  EXPECT_EQ(texel(overlaystate.textures[2], 5, 5), 0xF333);
  // c is 70 wide, so its second page has 70 - 64 = 6 columns. Column 5 is the last with colour and
  // column 6 is padding.
  EXPECT_EQ(texel(overlaystate.textures[2], 6, 5), 0);
  recorder().calls.clear();
  DMDrawOverlaysHW();
  EXPECT_EQ(callsof("hwdrawquad").size(), 3u);
  EXPECT_EQ(pixel(300 + 69, 210), 0xFF333333u);
  EXPECT_EQ(pixel(300 + 70, 210), 0u);
  // This spot lay inside the removed overlay and must stay empty.
  EXPECT_EQ(pixel(5, 110), 0u);
}

// With two overlay textures, pages 0 and 1 of the four are resident, and pages 2 and 3 are kept in
// memory buffers until they are drawn.
TEST_F(OverlaysHW, SpilledPagesAreDrawnThroughTheStagingTexture) {
  start(3);  // two overlay textures and the staging one
  ASSERT_EQ(overlaystate.texturecount, 3);
  grey(1, 0x10);
  grey(2, 0x20);
  uint8_t* b = solid(128, 128, 1);
  // The lower half gets another colour, so that the spilled pages cannot be mistaken for the
  // resident ones.
  for (int32_t y = 64; y < 128; ++y) std::memset(shapepixels(b) + y * 128, 2, 128);
  ASSERT_EQ(DMAddOverlay(0, 0, b, 0), 1);
  ASSERT_NE(overlaystate.spilled[2], nullptr);
  ASSERT_NE(overlaystate.spilled[3], nullptr);
  EXPECT_NE(findblock(overlaystate.spilled[2]), nullptr);
  recorder().calls.clear();
  DMDrawOverlaysHW();
  const HWTexture staging = overlaystate.textures[2];
  const auto downloads = callsof("hwdownloadtexture");
  // One download for each spilled page, both into the last texture. It holds one page at a time,
  // so a page has to be drawn before the next is loaded.
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[0]->args[0], static_cast<int64_t>(reinterpret_cast<uintptr_t>(staging)));
  EXPECT_EQ(pixel(10, 10), 0xFF111111u);
  EXPECT_EQ(pixel(70, 10), 0xFF111111u);
  EXPECT_EQ(pixel(10, 70), 0xFF222222u);
  EXPECT_EQ(pixel(127, 127), 0xFF222222u);
  // Removing the overlay frees its spilled pages.
  DMRemoveOverlay(b);
  EXPECT_EQ(overlaystate.spilled[2], nullptr);
  EXPECT_EQ(overlaystate.spilled[3], nullptr);
}

TEST_F(OverlaysHW, ASpilledPageMovingIntoAFreedTextureIsDownloadedThereAndItsBufferFreed) {
  start(3);  // two overlay textures and the staging one
  grey(1, 0x10);
  grey(2, 0x20);
  uint8_t* a = solid(64, 64, 1);   // page 0
  uint8_t* b = solid(128, 64, 2);  // page 1 resident, page 2 spilled
  ASSERT_EQ(DMAddOverlay(0, 0, a, 0), 1);
  ASSERT_EQ(DMAddOverlay(0, 100, b, 0), 1);
  ASSERT_NE(overlaystate.spilled[2], nullptr);
  // Frees texture 0. The resident page of b moves from 1 to 0, and its spilled page from 2 to 1,
  // where there is now a texture for it.
  DMRemoveOverlay(a);
  EXPECT_EQ(overlaystate.pagesused, 2);
  EXPECT_EQ(overlaystate.overlays[0].firstpage, 0);
  EXPECT_EQ(overlaystate.spilled[2], nullptr);
  EXPECT_EQ(overlaystate.spilled[1], nullptr);
  // Both texels are b's colour, so neither texture still shows the removed overlay.
  EXPECT_EQ(texel(overlaystate.textures[0], 0, 0), 0xF222);
  EXPECT_EQ(texel(overlaystate.textures[1], 0, 0), 0xF222);
  recorder().calls.clear();
  DMDrawOverlaysHW();
  EXPECT_TRUE(callsof("hwdownloadtexture").empty());  // both pages resident now
  EXPECT_EQ(pixel(70, 110), 0xFF222222u);
}

TEST_F(OverlaysHW, PagesBeyondEightyPushOutTheOldestAndTooLargeOverlaysAreRefused) {
  start();
  uint8_t* big = solid(640, 448, 1);  // 10 x 7 = 70 pages
  uint8_t* more = solid(640, 64, 1);  // 10 pages
  uint8_t* last = solid(64, 64, 1);
  ASSERT_EQ(DMAddOverlay(0, 0, big, 0), 1);
  ASSERT_EQ(DMAddOverlay(0, 0, more, 0), 1);
  EXPECT_EQ(overlaystate.pagesused, 80);
  // One page more than the 80 available. The oldest overlay goes with all its 70 pages, which
  // leaves 10 + 1 = 11.
  ASSERT_EQ(DMAddOverlay(0, 0, last, 0), 1);
  EXPECT_EQ(overlaystate.count, 2);
  EXPECT_EQ(overlaystate.overlays[0].bitmap, more);
  EXPECT_EQ(overlaystate.pagesused, 11);
  // 600 rows need 10 pages down, as 9 cover only 576. More than 80 pages can never fit, so the
  // overlay is refused without pushing out the two that are there.
  EXPECT_EQ(DMAddOverlay(0, 0, solid(640, 600, 1), 0), 0);  // 100 pages
  EXPECT_EQ(overlaystate.count, 2);
}

// A changed bitmap does not reach the screen by itself, because its pages are converted copies.
// DMUpdateOverlay converts them again and keeps the texture handles.
TEST_F(OverlaysHW, UpdateConvertsThePagesAgainIntoTheSameTextures) {
  start();
  grey(1, 0x10);
  grey(2, 0x20);
  uint8_t* b = solid(8, 8, 1);
  ASSERT_EQ(DMAddOverlay(0, 0, b, 0), 1);
  const HWTexture t = overlaystate.textures[0];
  EXPECT_EQ(texel(t, 3, 3), 0xF111);
  // Pixel (3, 3) of an 8 wide bitmap, at index 27. Its neighbour keeps the old colour and is
  // checked as well.
  shapepixels(b)[3 * 8 + 3] = 2;
  DMUpdateOverlay(b);
  EXPECT_EQ(overlaystate.textures[0], t);
  EXPECT_EQ(texel(t, 3, 3), 0xF222);
  EXPECT_EQ(texel(t, 2, 3), 0xF111);
}

TEST_F(OverlaysHW, DrawingTurnsDepthAndFilteringOffAroundTheQuads) {
  start();
  ASSERT_EQ(DMAddOverlay(0, 0, solid(8, 8, 1), 0), 1);
  recorder().calls.clear();
  DMDrawOverlaysHW();
  std::vector<std::vector<int64_t>> states;
  for (const auto* c : callsof("hwsetstate")) {
    // Texture changes depend on the number of pages, so they are left out. The rest must match in
    // order: depth and filter go to 0 first and back to 1 at the end.
    if (c->args[0] != HWSTATE_TEXTURE) states.push_back(c->args);
  }
  EXPECT_EQ(states, (std::vector<std::vector<int64_t>>{{HWSTATE_CULL, 1},
                                                       {HWSTATE_DEPTH, 0},
                                                       {HWSTATE_FILTER, 0},
                                                       {HWSTATE_DEPTH, 1},
                                                       {HWSTATE_FILTER, 1}}));
}

}  // namespace
