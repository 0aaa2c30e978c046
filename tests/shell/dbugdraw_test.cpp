// The profiler's drawing through the graphics engine.
#include "shell/dbugdraw.h"

#include <gtest/gtest.h>

#include "cmn/memory.h"
#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"

namespace {

// Checks the drawing functions handed out by DBGraphicsDrawOps against the real graphics engine by
// reading pixels back. The fixture starts the memory manager before the windows and the row pool,
// and takes it down last.
class DBDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(200, 16 << 20, 0), 0);
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
    cleartextstate();
  }
  void TearDown() override {
    cleartextstate();
    resetwindows();
    restorememman();
  }
};

TEST_F(DBDraw, DrawsColoursAndBoxedTextIntoTheWindow) {
  // At 32 bits a pixel reads back as the very colour value passed in, with no palette in between.
  WIND* w = createwindowsimple(40, 12, 32, MEM_VMM);
  ASSERT_NE(w, nullptr);
  WIND* other = createwindowsimple(40, 12, 32, MEM_VMM);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(setwindow(w), 1);
  clearwindow(0);
  const DBDrawOps ops = DBGraphicsDrawOps();
  ops.fillrect(0, 0, 2, 2, 0x123456);
  EXPECT_EQ(getpixel(1, 1), 0x123456u);
  ops.drawline(0, 5, 3, 5, 0xABCDEF);
  EXPECT_EQ(getpixel(3, 5), 0xABCDEFu);
  ops.putpixel(7, 7, 0x010203);
  EXPECT_EQ(getpixel(7, 7), 0x010203u);
  ops.selectfont();
  EXPECT_EQ(getfont(), builtinfont());
  ops.printfatbox(other, 0, 0, "I");  // into the other window; the current one stays
  EXPECT_EQ(selectedwindow(), w);
  EXPECT_EQ(getpixel(20, 2), 0u);
  ASSERT_EQ(setwindow(other), 1);
  // Counting white pixels in the top left corner proves that text arrived without tying the test
  // to the exact shape of the letter.
  int32_t lit = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) lit += getpixel(x, y) == 0xFFFFFFu;
  EXPECT_GT(lit, 4);
}

}  // namespace
