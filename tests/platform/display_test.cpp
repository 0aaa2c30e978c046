/*
 * Exercises the modes, surfaces, blits, flips and vertical blank of the display layer against a
 * device that the test can script. Mode lists, capabilities and drivers are set through the
 * headless calls, and failures through display_faults, where passing a default DisplayFaults
 * clears what was set before. The tests handle surfaces by id, write them under a lock, and read
 * back either the surface or the frame that was presented. All this state is shared by the
 * process, so the fixture resets it before and after each test.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace plat;

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    display_reset();
    ASSERT_TRUE(display_open(false));
  }
  void TearDown() override { display_reset(); }

  // A 4 x 3 off-screen 8-bit surface whose pixel (x, y) is 10 * y + x.
  static SurfaceId numbered(int32_t w = 4, int32_t h = 3) {
    // The value is unique to its place, so a moved pixel can be recognised, as long as the width
    // stays at 10 or less and 10 * y + x below 256. At the default size the largest value is 23,
    // which leaves 255 free as a marker.
    SurfaceDesc d;
    d.width = w;
    d.height = h;
    d.bpp = 8;
    const SurfaceId id = surface_create(d);
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(surface_lock(id, mem, pitch), dd::ok);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) mem[y * pitch + x] = static_cast<uint8_t>(10 * y + x);
    surface_unlock(id);
    return id;
  }
  // Reads an 8-bit surface back row by row, taking width bytes and skipping the rest of the pitch,
  // so results compare whatever the padding. It takes the lock itself, so the surface must be
  // neither locked nor lost.
  static std::vector<uint8_t> pixels(SurfaceId id) {
    SurfaceInfo info;
    EXPECT_TRUE(surface_info(id, info));
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(surface_lock(id, mem, pitch), dd::ok);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < info.height; ++y) out.insert(out.end(), mem + y * pitch, mem + y * pitch + info.width);
    surface_unlock(id);
    return out;
  }
};

TEST_F(Display, DefaultModeListHasThreeSizesAtFiveDepths) {
  const auto modes = display_modes();
  ASSERT_EQ(modes.size(), 15u);
  // Depths vary fastest: entry 1 is the second depth, and entry 14 = 3 * 5 - 1 is the last size at
  // the last depth. A depth of 15 is stored in 16 bits a pixel, which is why depth and bpp are
  // separate fields.
  EXPECT_EQ(modes[0].width, 640);
  EXPECT_EQ(modes[0].depth, 8);
  EXPECT_EQ(modes[1].depth, 15);
  EXPECT_EQ(modes[1].bpp, 16);
  EXPECT_EQ(modes[14].width, 1024);
  EXPECT_EQ(modes[14].bpp, 32);
}

TEST_F(Display, ModeSetsFollowTheListAndTheInjectedFaults) {
  DisplayFaults f;
  f.failmodes.push_back(DisplayModeDesc{800, 600, 16});
  // A count, used up by the first mode set: that call answers noexclusivemode and the same call
  // after it succeeds.
  f.noexclusive = 1;
  display_faults(f);
  EXPECT_EQ(display_set_mode(640, 480, 16, 0), dd::noexclusivemode);
  EXPECT_EQ(display_set_mode(640, 480, 16, 0), dd::ok);
  EXPECT_EQ(display_current_mode().width, 640);
  EXPECT_EQ(display_set_mode(800, 600, 16, 0), dd::failed);
  EXPECT_EQ(display_set_mode(320, 200, 16, 0), dd::failed);  // not offered
  EXPECT_EQ(display_mode_log().size(), 4u);
}

TEST_F(Display, UnlockingThePrimaryPresentsIt) {
  ASSERT_EQ(display_set_mode(640, 480, 16, 0), dd::ok);
  SurfaceDesc d;
  d.primary = true;
  const SurfaceId p = surface_create(d);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(surface_create(d), 0u) << "one primary only";
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(surface_lock(p, mem, pitch), dd::ok);
  EXPECT_EQ(surface_lock(p, mem, pitch), dd::failed) << "locked already";
  mem[2 * pitch + 6] = 0x1F;  // pixel (3, 2): pure blue
  surface_unlock(p);
  const PresentedFrame f = display_presented();
  EXPECT_EQ(f.count, 1u);
  EXPECT_EQ(f.width, 640);
  const auto rgb = display_presented_rgb();
  EXPECT_EQ(rgb[2 * 640 + 3], 0x0000FFu);
  EXPECT_EQ(rgb[0], 0u);
}

TEST_F(Display, FlipPresentsTheBackBuffer) {
  ASSERT_EQ(display_set_mode(640, 480, 8, 0), dd::ok);
  SurfaceDesc d;
  d.primary = true;
  d.backbuffers = 1;
  const SurfaceId p = surface_create(d);
  const SurfaceId b = surface_back_buffer(p);
  ASSERT_NE(b, 0u);
  ASSERT_TRUE(surface_fill(b, 0, 0, 640, 480, 7));
  const uint8_t entry[4] = {0x12, 0x34, 0x56, 0};
  // The pixels hold index 7, not a colour, so an entry set after the fill still decides what the
  // flip shows. Its first three bytes are red, green and blue.
  display_set_palette(7, 1, entry);
  ASSERT_TRUE(surface_flip(p));
  EXPECT_EQ(display_presented_rgb()[1000], 0x123456u);
  // The ids stay and the contents change places: b now gives the memory that was in front, which
  // nothing has filled.
  EXPECT_EQ(pixels(b)[0], 0) << "the old front is the new back";
}

TEST_F(Display, FlippingPrimaryRefusedWhenHardwareCannotFlip) {
  DisplayCaps caps;
  caps.canflip = false;
  headless_display_caps(caps);
  SurfaceDesc d;
  d.primary = true;
  d.backbuffers = 1;
  EXPECT_EQ(surface_create(d), 0u);
  d.backbuffers = 0;
  EXPECT_NE(surface_create(d), 0u);
}

TEST_F(Display, BlitRotatesMirrorsStretchesAndKeys) {
  struct Case {
    const char* name;
    // The values 1, 2 and 3 are quarter turns clockwise, and 90 and 270 degrees swap the target's
    // width and height. In rotate90 the first target row is 20 10 0, the left source column read
    // from the bottom up.
    uint32_t flags;
    int32_t dw, dh;
    std::vector<uint8_t> want;  // target rows, 255 untouched
  };
  // Source 4 x 3: rows 00 01 02 03 / 10 11 12 13 / 20 21 22 23.
  const Case cases[] = {
      {"plain", 0, 4, 3, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}},
      {"mirror_lr", blit_mirror_lr, 4, 3, {3, 2, 1, 0, 13, 12, 11, 10, 23, 22, 21, 20}},
      {"mirror_ud", blit_mirror_ud, 4, 3, {20, 21, 22, 23, 10, 11, 12, 13, 0, 1, 2, 3}},
      {"rotate180", 2, 4, 3, {23, 22, 21, 20, 13, 12, 11, 10, 3, 2, 1, 0}},
      {"rotate90", 1, 3, 4, {20, 10, 0, 21, 11, 1, 22, 12, 2, 23, 13, 3}},
      {"rotate270", 3, 3, 4, {3, 13, 23, 2, 12, 22, 1, 11, 21, 0, 10, 20}},
      {"halved", 0, 2, 1, {0, 2}},
      {"keyed", blit_key, 4, 3, {255, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurfaceId src = numbered();
    // The key is set in each case but acts under blit_key alone: plain copies pixel (0, 0), whose
    // value is 0, while keyed leaves the target's 255 there.
    surface_set_colour_key(src, 0);
    SurfaceDesc d;
    d.width = c.dw;
    d.height = c.dh;
    d.bpp = 8;
    const SurfaceId dst = surface_create(d);
    ASSERT_TRUE(surface_fill(dst, 0, 0, c.dw, c.dh, 255));
    // The target size also sets the scale: halved takes 4 x 3 down to 2 x 1, keeps columns 0 and 2
    // of row 0 and blends nothing.
    ASSERT_TRUE(surface_blit(src, 0, 0, 4, 3, dst, 0, 0, c.dw, c.dh, c.flags));
    EXPECT_EQ(pixels(dst), c.want);
    surface_release(src);
    surface_release(dst);
  }
}

TEST_F(Display, BlitOutsideASurfaceChangesNothing) {
  const SurfaceId src = numbered();
  const SurfaceId dst = numbered();
  // From x = 1 a width of 4 ends at 5, past the edge at 4. The call is refused whole instead of
  // being clipped.
  EXPECT_FALSE(surface_blit(src, 1, 0, 4, 3, dst, 0, 0, 4, 3, 0));
  EXPECT_FALSE(surface_blit(src, 0, 0, 4, 3, dst, 0, -1, 4, 3, 0));
  EXPECT_FALSE(surface_fill(dst, 2, 2, 3, 1, 9));
  EXPECT_EQ(pixels(dst), pixels(src));
}

TEST_F(Display, LostSurfacesRefuseLocksUntilRestored) {
  const SurfaceId s = numbered();
  display_lose_surfaces();
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  EXPECT_EQ(surface_lock(s, mem, pitch), dd::surfacelost);
  DisplayFaults f;
  f.failrestore = true;
  display_faults(f);
  EXPECT_EQ(surface_restore(s), dd::surfacelost);
  display_faults(DisplayFaults{});
  EXPECT_EQ(surface_restore(s), dd::ok);
  EXPECT_EQ(surface_lock(s, mem, pitch), dd::ok);
  // Pixel (1, 1) held 11 before the loss, so whoever restores a surface has to draw its contents
  // again.
  EXPECT_EQ(mem[pitch + 1], 0) << "restored memory is cleared";
  surface_unlock(s);
  f = DisplayFaults{};
  f.faillocks = true;
  display_faults(f);
  EXPECT_EQ(surface_lock(s, mem, pitch), dd::failed);
}

TEST_F(Display, ModeXPrimaryAndShortVideoMemoryAreInjected) {
  DisplayFaults f;
  f.modexprimary = true;
  f.novideomemory = true;
  display_faults(f);
  ASSERT_EQ(display_set_mode(640, 480, 8, 0), dd::ok);
  SurfaceDesc d;
  d.primary = true;
  const SurfaceId p = surface_create(d);
  SurfaceInfo info;
  ASSERT_TRUE(surface_info(p, info));
  EXPECT_TRUE(info.modex);
  SurfaceDesc off;
  off.width = 640;
  off.height = 480;
  off.videomemory = true;
  EXPECT_EQ(surface_create(off), 0u);
  off.videomemory = false;
  off.systemmemory = true;
  EXPECT_NE(surface_create(off), 0u);
}

TEST_F(Display, RefreshRateIsTheModesOrUnknown) {
  EXPECT_EQ(display_refresh_rate(), 60) << "the desktop's rate while windowed";
  DisplayModeDesc m;
  m.width = 640;
  m.height = 480;
  m.bpp = 16;
  // 0 stands for a rate the mode does not tell, which is reported as -1.
  m.refresh = 0;
  headless_display_modes(std::span<const DisplayModeDesc>(&m, 1));
  ASSERT_EQ(display_set_mode(640, 480, 16, 0), dd::ok);
  EXPECT_EQ(display_refresh_rate(), -1);
  m.refresh = 75;
  headless_display_modes(std::span<const DisplayModeDesc>(&m, 1));
  ASSERT_EQ(display_set_mode(640, 480, 16, 0), dd::ok);
  EXPECT_EQ(display_refresh_rate(), 75);
  display_close();
  EXPECT_EQ(display_refresh_rate(), -1);
}

TEST_F(Display, VerticalBlankComesAndGoesAndWaitsPlaceTheBeam) {
  ASSERT_EQ(display_set_mode(640, 480, 16, 0), dd::ok);
  // 480 rows and a blank of 24: each status query moves the beam by 24
  // rows, so the 21st query of a frame finds it in the blank.
  std::vector<int> blank;
  for (int i = 0; i < 43; ++i)
    if (display_in_vblank()) blank.push_back(i);
  // A frame is (480 + 24) / 24 = 21 queries long, so the next hit after 20 is 41. Asking moves the
  // beam, which makes the number of queries part of the result.
  EXPECT_EQ(blank, (std::vector<int>{20, 41}));
  ASSERT_EQ(display_wait_vblank(false), dd::ok);
  EXPECT_TRUE(display_in_vblank());
  ASSERT_EQ(display_wait_vblank(true), dd::ok);
  EXPECT_FALSE(display_in_vblank());
  display_close();
  EXPECT_EQ(display_wait_vblank(false), dd::failed);
}

TEST_F(Display, FlipAndBlitStatusAnswerBusyAsOftenAsInjected) {
  SurfaceDesc d;
  d.primary = true;
  d.backbuffers = 1;
  const SurfaceId p = surface_create(d);
  ASSERT_NE(p, 0u);
  EXPECT_TRUE(surface_flip_done(p));
  DisplayFaults f;
  // Each count is used up by its own kind of query: two busy answers for flips, one for blits,
  // neither drawing on the other.
  f.busyflips = 2;
  f.busyblits = 1;
  display_faults(f);
  EXPECT_FALSE(surface_flip_done(p));
  EXPECT_FALSE(surface_flip_done(p));
  EXPECT_TRUE(surface_flip_done(p));
  EXPECT_FALSE(surface_blit_done(p));
  EXPECT_TRUE(surface_blit_done(p));
  EXPECT_TRUE(surface_flip_done(0)) << "no surface has nothing in progress";
}

TEST_F(Display, LockTestAnswersAsALockWouldWithoutLocking) {
  const SurfaceId s = numbered();
  EXPECT_EQ(surface_lock_test(s), dd::ok);
  EXPECT_FALSE(surface_locked(s));
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(surface_lock(s, mem, pitch), dd::ok);
  EXPECT_EQ(surface_lock_test(s), dd::failed);
  surface_unlock(s);
  display_lose_surfaces();
  EXPECT_EQ(surface_lock_test(s), dd::surfacelost);
  EXPECT_EQ(surface_lock_test(9999), dd::invalidparams);
}

TEST_F(Display, AttachedSurfacesAreTheBackBufferOnly) {
  SurfaceDesc d;
  d.primary = true;
  d.backbuffers = 1;
  const SurfaceId p = surface_create(d);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(surface_attached(p, 0), surface_back_buffer(p));
  EXPECT_NE(surface_attached(p, 0), 0u);
  EXPECT_EQ(surface_attached(p, 1), 0u);
  EXPECT_EQ(surface_attached(p, 2), 0u);
  EXPECT_EQ(surface_attached(numbered(), 0), 0u);
}

TEST_F(Display, PageLocksNestAndAnUnmatchedUnlockIsRefused) {
  const SurfaceId s = numbered();
  EXPECT_EQ(surface_page_unlock(s), dd::notpagelocked);
  EXPECT_EQ(surface_page_lock(s), dd::ok);
  EXPECT_EQ(surface_page_lock(s), dd::ok);
  // The lock is a count: two locks need two unlocks, and one more is refused and leaves it at 0
  // instead of going below.
  EXPECT_EQ(surface_page_locks(s), 2);
  EXPECT_EQ(surface_page_unlock(s), dd::ok);
  EXPECT_EQ(surface_page_locks(s), 1);
  EXPECT_EQ(surface_page_unlock(s), dd::ok);
  EXPECT_EQ(surface_page_unlock(s), dd::notpagelocked);
  EXPECT_EQ(surface_page_locks(s), 0);
  EXPECT_EQ(surface_page_lock(0), dd::invalidparams);
}

TEST_F(Display, DriverListIsThePrimaryUnlessSet) {
  std::vector<DisplayDriver> list = display_drivers();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 0u);
  EXPECT_EQ(list[0].name, "display");
  const DisplayDriver two[2] = {{0, "First", "one"}, {7, "Second", "two"}};
  headless_display_drivers(two);
  list = display_drivers();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].id, 7u);
  EXPECT_EQ(list[1].description, "Second");
  display_reset();
  EXPECT_EQ(display_drivers().size(), 1u);
}

}  // namespace
