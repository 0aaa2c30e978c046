// The screen title draw item with the generated letter sets, and its
// gradient recolour and hole cutting on small shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "graphics/graphics_fixture.h"
#include "graphics/primitives.h"
#include "gui/drawitem.h"
#include "gui/gui_fixture.h"

namespace {

using guitest::backpixel;
using guitest::FrontEndTest;

// Checks screen titles down to single pixels: the letter sets are loaded, GPTitle builds title and
// caption surfaces from them, and the small readers here fetch 16-bit and 32-bit pixels back for
// comparison. The front-end tests go from the sets to the cut-out surface, the graded caption and
// the scrolling texture, and those that build a draw item free it at the end. The last two tests
// use hand-made shapes of a few pixels and start and stop the memory manager themselves, because
// they do not run on the front-end fixture.
uint32_t pixel16(const uint8_t* shape, int32_t x, int32_t y) {
  return gfxtest::rd16(shapepixels(shape) + static_cast<int64_t>(y) * shaperowbytes(shape) + 2 * x);
}
// The row offset is widened to 64 bits before the multiplication. x and y are not checked, so a
// caller must stay inside the shape.
uint32_t pixel32(const uint8_t* shape, int32_t x, int32_t y) {
  return gfxtest::rd32(shapepixels(shape) + static_cast<int64_t>(y) * shaperowbytes(shape) + 4 * x);
}

// Counts only the current layer's tasks, so two counts compare only while the same layer stays
// current.
int32_t tasks() { return GUIGetLayer(GUICurrentLayer())->tasks.count; }

// The game's loader reads every set; letters are cut-out faces in a rim.
TEST_F(FrontEndTest, TitleSetsLoadWithEveryLetter) {
  ASSERT_NE(GUITitleLetters(), nullptr);
  ASSERT_NE(GUITitleCaption(), nullptr);
  ASSERT_NE(GUITitleTexture(), nullptr);
  EXPECT_EQ(shapetype(GUITitleTexture()), SHAPE_16);
  for (char c = 'A'; c <= 'Z'; ++c) {
    // A shape's name is its letter twice and a set number, so 'A' is looked up as "AA33" and
    // "AA26"; the fifth byte ends the string.
    const char big[5] = {c, c, '3', '3', '\0'}, small[5] = {c, c, '2', '6', '\0'};
    const uint8_t* letter = findshape(GUITitleLetters(), big);
    ASSERT_NE(letter, nullptr) << big;
    ASSERT_NE(findshape(GUITitleCaption(), small), nullptr) << small;
    int32_t holes = 0, rim = 0;
    for (int32_t y = 0; y < shapeheight(letter); ++y) {
      for (int32_t x = 0; x < shapewidth(letter); ++x) {
        const uint32_t v = pixel32(letter, x, y);
        // A face pixel is exactly 0x000000FF. Its top byte is 0, so it can never be counted as rim
        // as well.
        holes += v == 255;
        rim += (v >> 24) == 0xFF;
      }
    }
    EXPECT_GT(holes, 0) << big;
    EXPECT_GT(rim, holes / 2) << big;
  }
}

// Letters sit 8 pixels closer than their widths; a character without a
// letter advances by a space. Every face pixel is cut out (0), and no other
// pixel of the surface is 0.
TEST_F(FrontEndTest, TitleSurfaceHasItsLettersCutOut) {
  GUIDrawItem* item = GPAllocList("test title", 1);
  ASSERT_EQ(GPTitle(item, 0, "", "AB 1C"), 0);
  EXPECT_EQ(item->titlex, 16);
  EXPECT_EQ(item->titley, 12);
  EXPECT_EQ(item->flags, GP_NODRAWNFLAG);
  EXPECT_EQ(item->captionsurface, nullptr);
  ASSERT_NE(item->titlesurface, nullptr);
  uint8_t* letters[3] = {findshape(GUITitleLetters(), "AA33"), findshape(GUITitleLetters(), "BB33"),
                         findshape(GUITitleLetters(), "CC33")};
  // The space and the '1' have no letter, hence two space advances before the C. With letters 40
  // wide the starts would be 0, 32 and 64 plus two spaces.
  const int32_t xs[3] = {0, shapewidth(letters[0]) - 8,
                         shapewidth(letters[0]) - 8 + shapewidth(letters[1]) - 8 + 2 * GP_TITLE_SPACE};
  // The last letter counts with its full width; the 8 pixels come off only between letters.
  EXPECT_EQ(item->titlesurface->width, xs[2] + shapewidth(letters[2]));
  const uint8_t* surface = item->titlesurface->pixelbase;
  const int32_t h = shapeheight(surface);
  std::vector<bool> hole(static_cast<size_t>(shapewidth(surface) * h), false);
  for (int32_t i = 0; i < 3; ++i) {
    // Letters stand on the surface's bottom edge, so a shorter one starts further down.
    const int32_t top = h - shapeheight(letters[i]);
    for (int32_t y = 0; y < shapeheight(letters[i]); ++y)
      for (int32_t x = 0; x < shapewidth(letters[i]); ++x)
        if (pixel32(letters[i], x, y) == 255) hole[static_cast<size_t>((top + y) * shapewidth(surface) + xs[i] + x)] = true;
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < shapewidth(surface); ++x) {
      // Comparing the two truths catches both a face pixel left uncut and a zero pixel outside
      // every face.
      EXPECT_EQ(pixel16(surface, x, y) == 0, hole[static_cast<size_t>(y * shapewidth(surface) + x)]) << x << "," << y;
    }
  }
  GPFreeList(item, 1);
}

TEST_F(FrontEndTest, CaptionMovesTheTitleAndIsGraded) {
  GUIDrawItem* item = GPAllocList("test title", 1);
  ASSERT_EQ(GPTitle(item, 0, "ab", "C"), 0);
  EXPECT_EQ(item->titlex, 20);
  EXPECT_EQ(item->titley, 26);
  ASSERT_NE(item->captionsurface, nullptr);
  const uint8_t* caption = item->captionsurface->pixelbase;
  // Caption letters are found from lower-case text too, and their widths add up without the 8
  // pixel overlap of the title.
  EXPECT_EQ(shapewidth(caption), shapewidth(findshape(GUITitleCaption(), "AA26")) +
                                     shapewidth(findshape(GUITitleCaption(), "BB26")));
  EXPECT_EQ(shapeposx(caption), 16);
  EXPECT_EQ(shapeposy(caption), 8);
  // The letters run from pale yellow at the left towards blue at the right.
  uint32_t leftred = 0, leftblue = 0, rightred = 0, rightblue = 0;
  // Taking the strongest value in each four-column strip keeps empty pixels between the strokes
  // from hiding the letter's colour. Red is the top five bits and blue the low five, so 31 is full
  // strength.
  for (int32_t y = 0; y < shapeheight(caption); ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      leftred = std::max(leftred, pixel16(caption, x, y) >> 11);
      leftblue = std::max(leftblue, pixel16(caption, x, y) & 0x1F);
    }
    for (int32_t x = shapewidth(caption) - 4; x < shapewidth(caption); ++x) {
      rightred = std::max(rightred, pixel16(caption, x, y) >> 11);
      rightblue = std::max(rightblue, pixel16(caption, x, y) & 0x1F);
    }
  }
  EXPECT_EQ(leftred, 31u);
  EXPECT_GT(leftred, leftblue);
  EXPECT_GT(rightblue, leftblue);
  EXPECT_LT(rightred, leftred);
  GUIRect r;
  GPBounds(300, 300, item, 1, 15, &r);
  EXPECT_EQ(r.x0, 16) << "the caption's own place, not the draw offset";
  EXPECT_EQ(r.y0, 8);
  GPFreeList(item, 1);
}

// The first draw shows the texture inside the letters at once and starts
// the task, which moves it every 3 ticks; freeing removes the task.
TEST_F(FrontEndTest, TitleTextureScrollsInsideTheLetters) {
  GUIDrawItem* item = GPAllocList("test title", 1);
  ASSERT_EQ(GPTitle(item, 0, "", "O"), 0);
  const uint8_t* surface = item->titlesurface->pixelbase;
  int32_t hx = -1, hy = -1;
  // Both loops stop as soon as hx is set, which leaves the first hole in row order.
  for (int32_t y = 0; y < shapeheight(surface) && hx < 0; ++y)
    for (int32_t x = 0; x < shapewidth(surface) && hx < 0; ++x)
      if (pixel16(surface, x, y) == 0) hx = x, hy = y;
  ASSERT_GE(hx, 0);
  // The page is cleared first, so a pixel that is not 0 after the draw must come from the draw.
  setbackpage();
  clearwindow(0);
  releasewindow();
  const int32_t before = tasks();
  setbackpage();
  GPDrawList(0, 0, item, 1, 2);
  releasewindow();
  EXPECT_EQ(tasks(), before + 1);
  // The hole was found in surface coordinates; without a caption the title sits at (16, 12).
  const uint32_t first = backpixel(16 + hx, 12 + hy);
  EXPECT_NE(first, 0u) << "texture in the hole";
  std::vector<uint32_t> seen{first};
  for (int32_t i = 0; i < 12; ++i) {
    driver_.run(1);
    driver_.advance(3);
    seen.push_back(backpixel(16 + hx, 12 + hy));
  }
  // Neighbouring texture pixels may share a colour, so one change in the twelve steps is enough.
  EXPECT_GT(std::set<uint32_t>(seen.begin(), seen.end()).size(), 1u) << "the texture moves";
  GPFreeList(item, 1);
  EXPECT_EQ(tasks(), before);
}

TEST(TitleShapes, GradientRecolourKeepsRelativeBrightness) {
  ASSERT_GT(initmemman(700, 8 << 20, 0), 0);
  // Two columns; the top row at full weight, the bottom at about half.
  uint8_t* s = gfxtest::makeshape(SHAPE_16, 2, 2, {0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x84, 0x00, 0x00});
  GPGradientRecolour(s, 0xFFFFFFFF, 0xFF000000);
  EXPECT_EQ(pixel16(s, 0, 0), 0xFFFFu);
  // The blend divides by the width: column 1 of 2 is half way, so white's 31, 63, 31 becomes 15,
  // 31, 15.
  EXPECT_EQ(pixel16(s, 1, 0), 0x7BEFu) << "half way to black";
  // The source 0x8410 holds 16, 32, 16, and weighting white by it gives 15, 32, 15.
  EXPECT_EQ(pixel16(s, 0, 1), 0x7C0Fu) << "half weight";
  EXPECT_EQ(pixel16(s, 1, 1), 0x0000u) << "zero stays zero";
  uint8_t* s8 = gfxtest::makeshape(SHAPE_8, 2, 1, {7, 9});
  GPGradientRecolour(s8, 0xFFFFFFFF, 0xFF000000);
  // An 8-bit shape passes through unchanged.
  EXPECT_EQ(shapepixels(s8)[0], 7);
  EXPECT_EQ(shapepixels(s8)[1], 9);
  restorememman();
}

TEST(TitleShapes, CutHolesStaysInsideTheSurface) {
  ASSERT_GT(initmemman(700, 8 << 20, 0), 0);
  uint8_t* surface = gfxtest::makeshape(SHAPE_16, 4, 3, std::vector<uint8_t>(24, 0x01));
  uint8_t* letter = gfxtest::makeshape(SHAPE_8, 2, 2, {255, 0, 0, 255});
  // The letter's 255 pixels lie on its diagonal, so this cuts (1, 0) and (2, 1), while its 0
  // pixels leave the surface alone.
  GPCutHoles(surface, letter, 1, 0);
  GPCutHoles(surface, letter, 3, 2);   // partly outside: only (3, 2) is inside
  GPCutHoles(surface, letter, -1, -1);  // only the letter's (1, 1) lands inside, at (0, 0)
  constexpr uint32_t k = 0x0101;  // untouched
  const uint32_t expected[3][4] = {{0, 0, k, k}, {k, k, 0, k}, {k, k, k, 0}};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel16(surface, x, y), expected[y][x]) << x << "," << y;
  restorememman();
}

}  // namespace
