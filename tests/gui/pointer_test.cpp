// The mouse pointer: its shape file, the limit stack applied to the scripted
// mouse, and drawing over the back page without leaving pixels behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/primitives.h"
#include "gui_fixture.h"
#include "platform/display.h"

namespace {

using guitest::backpixel;

// Checks the mouse pointer through the limits it puts on the mouse, the state it reports and the
// pixels it leaves. Limits go in as x, y, width and height, and applied() reads them back as
// inclusive corners. The drawing tests fill the back page with a pattern, copy the area where the
// pointer stands, draw, and compare the area again. Drawing is done between setbackpage and
// releasewindow, and pixels are read after the release. The last fixture covers a pointer whose
// shape file cannot be found.
PointerLimit applied() {
  PointerLimit l;
  getmouselimits(&l.x0, &l.y0, &l.x1, &l.y1);
  return l;
}

std::string pointerdrawing() {
  std::ifstream f(mkdata::mk_content_dir() / "gui" / "pointer.txt");
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

using PointerTest = guitest::FrontEndTest;

TEST_F(PointerTest, StartsWithTheScreenLimitsAndTheGeneratedShape) {
  ASSERT_EQ(PTRActive(), 1);
  EXPECT_EQ(PTRLimitStack().top, 0);
  // The corners are inclusive, so this is a rectangle 637 wide and 477 high starting at 0.
  EXPECT_EQ(applied(), (PointerLimit{0, 0, 636, 476}));
  mkdata::MkShape shape;
  ASSERT_TRUE(mkdata::mk_pointer_shape(pointerdrawing(), shape, nullptr));
  int32_t w = 0, h = 0;
  PTRGetSize(&w, &h);
  EXPECT_EQ(w, shape.width);
  EXPECT_EQ(h, shape.height);
  int32_t buttons = -1, x = -1, y = -1;
  PTRGetState(&buttons, &x, &y);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 240);
}

TEST_F(PointerTest, TwentyOnePushesThenAPopLeaveEntryEighteen) {
  // Pushes 1 to 19 fill entries 1 to 19; pushes 20 and 21 both overwrite entry 19. Its right edge
  // is 21 + 10 - 1 = 30.
  for (int32_t i = 1; i <= 21; ++i) PTRPushLimits(i, i, 10, 10);
  EXPECT_EQ(PTRLimitStack().top, 19);
  EXPECT_EQ(applied(), (PointerLimit{21, 21, 30, 30})) << "the 21st replaced entry 19";
  PTRPopLimits();
  EXPECT_EQ(PTRLimitStack().top, 18);
  EXPECT_EQ(applied(), (PointerLimit{18, 18, 27, 27}));
}

TEST_F(PointerTest, PopAtTheBottomKeepsTheScreenRectangle) {
  // Setting limits replaces the current entry and pushes nothing, so the one pop below already
  // meets the bottom of the stack.
  PTRSetLimits(0, 0, 100, 100);
  PTRSetLimits(0, 0, 637, 477);
  PTRPopLimits();
  EXPECT_EQ(PTRLimitStack().top, 0);
  EXPECT_EQ(applied(), (PointerLimit{0, 0, 636, 476}));
}

TEST_F(PointerTest, PushedLimitsConfineTheScriptedPointer) {
  PTRPushLimits(100, 50, 200, 100);
  // 100 + 200 - 1 = 299 and 50 + 100 - 1 = 149.
  EXPECT_EQ(applied(), (PointerLimit{100, 50, 299, 149}));
  int32_t x = 0, y = 0;
  getmouse(nullptr, &x, &y);
  // The starting point (160, 240) is already inside the new x range; only its y has to change.
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 149) << "the position is clamped at once";
  struct Case {
    int32_t x, y, cx, cy;
  };
  // One point beyond the top left corner, one beyond the bottom right, and one inside that must
  // pass unchanged.
  for (const Case& c : {Case{10, 10, 100, 50}, Case{500, 400, 299, 149}, Case{200, 100, 200, 100}}) {
    ASSERT_TRUE(plat::headless_mouse(c.x, c.y, 0));
    // The injected mouse event has to be processed before the position is read.
    ASSERT_TRUE(windowidle(guitest::kIdleLimitMs));
    PTRReadPosition();
    PTRGetState(nullptr, &x, &y);
    EXPECT_EQ(x, c.cx) << c.x;
    EXPECT_EQ(y, c.cy) << c.y;
  }
  PTRPopLimits();
  EXPECT_EQ(applied(), (PointerLimit{0, 0, 636, 476}));
}

// The back page filled with a pattern that differs from pixel to pixel.
void fillpattern() {
  setbackpage();
  for (int32_t y = 0; y < 480; ++y) {
    // The | 0x21 keeps every value from being 0, so a black pointer pixel stands out anywhere. At
    // (160, 240) the sum is 4240, 0x1090, which gives 0x10B1.
    for (int32_t x = 0; x < 640; x += 8) fillrect(x, y, 8, 1, static_cast<uint32_t>((x * 7 + y * 13) & 0xFFFF) | 0x21);
  }
  releasewindow();
}

std::vector<uint32_t> backarea(int32_t x0, int32_t y0, int32_t w, int32_t h) {
  std::vector<uint32_t> out;
  for (int32_t y = y0; y < y0 + h; ++y) {
    for (int32_t x = x0; x < x0 + w; ++x) out.push_back(guitest::backpixel(x, y));
  }
  return out;
}

TEST_F(PointerTest, TwoDrawsWithoutARestoreSaveTheBackgroundOnce) {
  fillpattern();
  int32_t w = 0, h = 0;
  PTRGetSize(&w, &h);
  const std::vector<uint32_t> before = backarea(160, 240, w, h);
  setbackpage();
  PTRDraw();
  releasewindow();
  EXPECT_EQ(backpixel(160, 240), 0u) << "the outline's black tip";
  EXPECT_EQ(PTRDrawn(), 1);
  setbackpage();
  // If this second draw saved the background again, it would save the pointer's own pixels, and
  // the restore would put those back.
  PTRDraw();
  PTRRestore();
  releasewindow();
  EXPECT_EQ(PTRDrawn(), 0);
  EXPECT_EQ(backarea(160, 240, w, h), before);
}

TEST_F(PointerTest, WithoutSaveUnderThePointerStays) {
  fillpattern();
  PTRSetNoSaveUnder(1);
  setbackpage();
  PTRDraw();
  // Nothing was saved, so the restore only clears the drawn mark and the black tip remains.
  PTRRestore();
  releasewindow();
  EXPECT_EQ(PTRDrawn(), 0);
  EXPECT_EQ(backpixel(160, 240), 0u);
}

TEST_F(PointerTest, AfterAFrameTheBackPageHoldsNoPointerButTheScreenShowsIt) {
  fillpattern();
  int32_t w = 0, h = 0;
  PTRGetSize(&w, &h);
  const std::vector<uint32_t> before = backarea(160, 240, w, h);
  driver_.run(1);
  EXPECT_EQ(backarea(160, 240, w, h), before);
  const plat::PresentedFrame f = plat::display_presented();
  const std::vector<uint32_t> rgb = plat::display_presented_rgb();
  ASSERT_EQ(f.width, 640);
  EXPECT_EQ(rgb[static_cast<size_t>(240 * 640 + 160)], 0u) << "the black tip on the screen";
  // Only the top four bits of each channel are compared, so small losses in colour conversion do
  // not matter.
  EXPECT_EQ(rgb[static_cast<size_t>(243 * 640 + 161)] & 0xF0F0F0, 0xF0F8F8u & 0xF0F0F0) << "the white body";
}

TEST_F(PointerTest, MovedPointerIsDrawnWhereTheMouseIs) {
  fillpattern();
  // Scheduled for the current tick, so the single frame that follows picks it up.
  driver_.mouse(timerticks.load(), 400, 300);
  driver_.run(1);
  const std::vector<uint32_t> rgb = plat::display_presented_rgb();
  EXPECT_EQ(rgb[static_cast<size_t>(300 * 640 + 400)], 0u);
  EXPECT_NE(backpixel(400, 300), 0u);
}

TEST(PointerDrawing, MalformedDrawingsAreRefused) {
  mkdata::MkShape s;
  std::string why;
  EXPECT_FALSE(mkdata::mk_pointer_shape("no separator\n#\n", s, &why));
  EXPECT_FALSE(mkdata::mk_pointer_shape("---\n#x#\n", s, &why));
  EXPECT_NE(why.find('x'), std::string::npos);
  EXPECT_FALSE(mkdata::mk_pointer_shape("---\n   \n", s, &why));
  ASSERT_TRUE(mkdata::mk_pointer_shape("---\n#.\n-\n", s, &why));
  EXPECT_EQ(s.width, 2);
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(s.type, 0x7D);
  // Sixteen bytes are 2 x 2 pixels of four bytes. The second row has one character only, so its
  // missing pixel is filled with zeros.
  const std::vector<uint8_t> expect = {0, 0, 0, 0xFF, 0xFC, 0xF8, 0xF4, 0xFF, 0, 0, 0, 0x40, 0, 0, 0, 0};
  EXPECT_EQ(s.rows, expect);
}

class PointerMissing : public guitest::FrontEndTest {
 protected:
  void SetUp() override {
    // Must be set before the base SetUp runs, so that the test can call PTRInit itself once the
    // directories have changed.
    startgui_ = false;
    FrontEndTest::SetUp();
    std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "%s/",
                  (guitest::guidata() / "nowhere").c_str());
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/",
                  (guitest::guidata() / "nowhere").c_str());
    // The file state is reset and the roots are set up again, so that lookups use the two
    // directories just written.
    plat::files_reset();
    RFSetupRoots();
  }
};

TEST_F(PointerMissing, WithoutItsFileThePointerIsInactive) {
  EXPECT_EQ(PTRInit(), 1);
  EXPECT_EQ(PTRActive(), 0);
  EXPECT_EQ(applied(), (PointerLimit{0, 0, 636, 476})) << "the limits are set up all the same";
  // With the pointer inactive a push has no effect on the mouse limits.
  PTRPushLimits(100, 50, 200, 100);
  EXPECT_EQ(applied(), (PointerLimit{0, 0, 636, 476}));
  // The odd starting values show that PTRGetState writes nothing when inactive; zeros could be
  // mistaken for a result.
  int32_t b = -7, x = -7, y = -7;
  PTRGetState(&b, &x, &y);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, -7);
  setbackpage();
  PTRDraw();
  releasewindow();
  EXPECT_EQ(PTRDrawn(), 0);
}

}  // namespace
