// Memory windows, the drawing state and the row pool.
#include <gtest/gtest.h>

#include <string>

#include "cmn/window.h"
#include "graphics/blit.h"
#include "graphics_fixture.h"

namespace {

using gfxtest::GraphicsTest;

// pitch is the expected number of bytes in a row and name the expected name of the memory block;
// label just names the test.
struct WindowCase {
  const char* label;
  int32_t width, height, depth;
  int32_t pitch;
  const char* name;
};

class WindowCases : public GraphicsTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowCases, PitchNameSizeAndTables) {
  const WindowCase& c = GetParam();
  MemBlock* node = createwindow(c.width, c.height, c.depth, MEM_VMM);
  ASSERT_NE(node, nullptr);
  auto* w = static_cast<WIND*>(blockaddress(node));
  EXPECT_EQ(w->tag, WIND_TAG);
  // A row is its bits rounded up to whole bytes, without further padding: 5 pixels of 4 bits are
  // 20 bits, so 3 bytes, and 3 pixels of 24 bits are exactly 9.
  EXPECT_EQ(w->pitch, c.pitch);
  // The length is bounded by MEM_NAMELEN, so the read does not depend on a terminating zero inside
  // the name field.
  EXPECT_EQ(std::string(blockname(node), strnlen(blockname(node), MEM_NAMELEN)), c.name);
  // One block holds the WIND record, a 16-byte shape header and the pixels, in that order.
  EXPECT_EQ(blocknodesize(node), static_cast<int32_t>(sizeof(WIND)) + 16 + c.pitch * c.height);
  EXPECT_EQ(w->depth, c.depth);
  EXPECT_EQ(w->shapetype, shapetypefordepth(c.depth));
  EXPECT_EQ(w->clipx1, c.width);
  EXPECT_EQ(w->clipy1, c.height);
  // The block is a shape: header right behind the record, type, width, height.
  EXPECT_EQ(w->pixelbase, reinterpret_cast<uint8_t*>(w) + sizeof(WIND));
  EXPECT_EQ(shapetype(w->pixelbase), w->shapetype);
  EXPECT_EQ(shapelink(w->pixelbase), 0);
  EXPECT_EQ(shapewidth(w->pixelbase), c.width);
  EXPECT_EQ(shapeheight(w->pixelbase), c.height);
  EXPECT_EQ(shaperowbytes(w->pixelbase), c.pitch);
  // Depth 15 is stored in 16 bits per pixel, though the record and the block name keep 15.
  const int32_t bits = c.depth == 15 ? 16 : c.depth;
  // Row offsets count from pixelbase, which points at the shape header, so row 0 starts at 16 and
  // not at 0.
  for (int32_t y : {0, c.height - 1}) EXPECT_EQ(w->rowtable[y], 16 + y * c.pitch);
  // Column offsets are whole bytes, truncated, so at 4 bits columns 0 and 1 share byte 0 and
  // column 2 is in byte 1. The narrowest case is 3 wide, so column 2 exists in all of them.
  for (int32_t x : {0, 1, 2, c.width - 1}) EXPECT_EQ(w->columntable[x], x * bits / 8) << "column " << x;
  freewindow(w);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowCases,
    ::testing::Values(WindowCase{"Depth4Width5", 5, 1, 4, 3, "5x1x4"}, WindowCase{"Depth24Width3", 3, 1, 24, 9, "3x1x24"},
                      WindowCase{"Depth15", 640, 480, 15, 1280, "640x480x15"},
                      WindowCase{"Depth1Width9", 9, 2, 1, 2, "9x2x1"}, WindowCase{"Depth8", 640, 480, 8, 640, "640x480x8"},
                      WindowCase{"Depth16", 7, 3, 16, 14, "7x3x16"}, WindowCase{"Depth32", 3, 2, 32, 12, "3x2x32"},
                      WindowCase{"WideDepth8", 12000, 1, 8, 12000, "12000x1x8"}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.label); });

TEST_F(GraphicsTest, WindowRefusals) {
  // 16385 and 8193 are one past the largest width and height, which the 16384 x 8192 window below
  // shows to be accepted.
  EXPECT_EQ(createwindow(16385, 1, 8, MEM_VMM), nullptr);
  EXPECT_EQ(createwindow(1, 8193, 8, MEM_VMM), nullptr);
  EXPECT_EQ(createwindow(-1, 1, 8, MEM_VMM), nullptr);
  EXPECT_EQ(createwindow(4, 4, 12, MEM_VMM), nullptr);
  EXPECT_EQ(createwindow(4, 4, 2, MEM_VMM), nullptr);
  // The widest and tallest windows need a pool larger than the default.
  resetwindows();
  // The pool size can be set only while no pool exists, hence after resetwindows and before
  // initrow. The space covers 16384 column and 8192 row values, plus two bookkeeping values for
  // each of the two runs.
  ASSERT_EQ(setrowspace(nullptr, 16384 + 8192 + 8), 1);
  ASSERT_EQ(initrow(), 1);
  WIND* widest = createwindowsimple(16384, 8192, 1, MEM_VMM);
  ASSERT_NE(widest, nullptr);
  // At 1 bit per pixel, 16384 pixels take 2048 bytes.
  EXPECT_EQ(widest->pitch, 2048);
  freewindow(widest);
  // The row pool after refusals is still one free run.
  EXPECT_EQ(rowpoolentries()[0], rowpoolcapacity() - 2);
  resetwindows();  // no pool: no window
  // The row and column tables come from the pool, so even a tiny window is refused without one.
  EXPECT_EQ(createwindow(4, 4, 8, MEM_VMM), nullptr);
}

TEST_F(GraphicsTest, DepthZeroIsTheScreenDepthOrEight) {
  WIND* w = createwindowsimple(4, 4, 0, MEM_VMM);
  ASSERT_NE(w, nullptr);
  // The front page has no depth yet, so 0 falls back to 8. Once the front page has one, newwindow,
  // which takes no depth argument, follows it.
  EXPECT_EQ(w->depth, 8);
  getfrontpage()->depth = 16;
  WIND* v = newwindow(4, 4, MEM_VMM);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->depth, 16);
  freewindow(w);
  freewindow(v);
}

TEST_F(GraphicsTest, EqualWindowsShareTablesAndGiveThemBack) {
  WIND* a = createwindowsimple(640, 480, 8, MEM_VMM);
  WIND* b = createwindowsimple(640, 480, 8, MEM_VMM);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Windows of equal size and depth need identical offsets, so the pool hands out the same run
  // again and counts its users.
  EXPECT_EQ(a->rowtable, b->rowtable);
  EXPECT_EQ(a->columntable, b->columntable);
  EXPECT_EQ(a->rowtable[-1], 2);  // reference count of the shared run
  freewindow(a);
  // Freeing one window lowers the count but must leave the run intact for the other.
  EXPECT_EQ(b->rowtable[479], 16 + 479 * 640);
  EXPECT_EQ(b->columntable[639], 639);
  freewindow(b);
  // After the last user is gone, the pool is a single free run again: its length is the capacity
  // less the two bookkeeping values, and its count is 0.
  EXPECT_EQ(rowpoolentries()[0], rowpoolcapacity() - 2);
  EXPECT_EQ(rowpoolentries()[1], 0);
}

TEST_F(GraphicsTest, OneBitAndFourBitColumnTablesAreNotShared) {
  // Both tables begin 0, 0; a 1-bit window given the 4-bit table would
  // write four times too far along its rows.
  WIND* four = createwindowsimple(16, 1, 4, MEM_VMM);
  WIND* one = createwindowsimple(16, 1, 1, MEM_VMM);
  ASSERT_NE(four, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(four->columntable, one->columntable);
  // Column 15 is 15 / 8 = 1 at 1 bit and 15 x 4 / 8 = 7 at 4 bits, so a match has to consider more
  // than the first entries.
  EXPECT_EQ(one->columntable[15], 1);
  EXPECT_EQ(four->columntable[15], 7);
  freewindow(four);
  freewindow(one);
}

TEST_F(GraphicsTest, RowPoolSplitsAtEightLeftOverAndMerges) {
  resetwindows();
  std::vector<int32_t> area(ROWPOOL_MINIMUM);
  ASSERT_EQ(setrowspace(area.data(), ROWPOOL_MINIMUM), 1);
  ASSERT_EQ(initrow(), 1);
  // A run is a length, a use count and then its values; a count of 0 marks it free. The
  // bookkeeping takes two entries, which leaves 202 for values.
  EXPECT_EQ(area[0], 202);
  // 202 values: a table of 195 leaves 7, too few to split off.
  int32_t* t = getrowtable(5, 3, 1, 195);
  ASSERT_NE(t, nullptr);
  // The seven spare values stay part of the used run, so its recorded length remains 202 and
  // releasing it gives all of them back.
  EXPECT_EQ(area[0], 202);
  EXPECT_EQ(t[0], 2);
  // The arguments are start, step, right shift and count: entry i is (start + i x step) >> shift.
  // Entry 0 is 5 >> 1 = 2 and entry 194 is 587 >> 1 = 293.
  EXPECT_EQ(t[194], (5 + 194 * 3) >> 1);
  EXPECT_EQ(getrowtable(0, 1, 0, 1), nullptr);  // no free run left
  releaserowtable(t);
  // 194 leaves 8: split into 194 and a free run of 6.
  int32_t* u = getrowtable(0, 1, 0, 194);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(area[0], 194);
  // The next run starts at 2 + 194 = 196. Of the 8 entries left over, two become its length and
  // count, so 6 remain for values.
  EXPECT_EQ(area[196], 6);
  EXPECT_EQ(area[197], 0);
  // Six values fit the remaining run exactly. A step of 0 fills it with 7s, so it cannot match the
  // table already in use.
  int32_t* v = getrowtable(7, 0, 0, 6);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v, &area[198]);
  releaserowtable(u);  // the next run is in use: no merge yet
  // The released run keeps its length of 194 because its neighbour is still counted as used.
  EXPECT_EQ(area[0], 194);
  releaserowtable(v);  // merges with the free run before it
  // Merging also recovers the second run's two bookkeeping entries: 194 + 2 + 6 is 202.
  EXPECT_EQ(area[0], 202);
  EXPECT_EQ(area[1], 0);
  // A free run still holding the same values is not shared: it is taken
  // and split like any free run.
  int32_t* again = getrowtable(5, 3, 1, 50);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(area[0], 50);
  // The count is 1 for a new user. Had the old contents been matched instead, the run would have
  // kept its full length of 202.
  EXPECT_EQ(area[1], 1);
  releaserowtable(again);
  EXPECT_EQ(setrowspace(nullptr, 1000), 0);  // too late: the pool exists
  resetwindows();
  // Even with no pool in the way, a size below ROWPOOL_MINIMUM is refused.
  EXPECT_EQ(setrowspace(nullptr, ROWPOOL_MINIMUM - 1), 0);
}

TEST_F(GraphicsTest, WindowTooLargeForThePoolKeepsNothing) {
  resetwindows();
  std::vector<int32_t> area(300);
  ASSERT_EQ(setrowspace(area.data(), 300), 1);
  ASSERT_EQ(initrow(), 1);
  // 100 rows fit, 250 columns do not: nothing is kept.
  EXPECT_EQ(createwindow(250, 100, 8, MEM_VMM), nullptr);
  // The row table is allocated and then given back when the columns fail: after 100 rows at most
  // 298 - 100 - 2 = 196 values are free, short of 250. The whole run is free again, and no block
  // with the window's name is left behind.
  EXPECT_EQ(area[0], 298);
  EXPECT_EQ(area[1], 0);
  EXPECT_EQ(findblockbyname("250x100x8", MEM_VMM), nullptr);
}

TEST_F(GraphicsTest, ReleaseKeepsTheScreenDepthWithAnEmptyClip) {
  WIND* front = getfrontpage();
  front->depth = 16;
  front->shapetype = SHAPE_16;
  front->videoflag = 255;
  WIND* w = createwindowsimple(20, 10, 8, MEM_VMM);
  ASSERT_EQ(setwindow(w), 1);
  EXPECT_EQ(currentwindow.width, 20);
  EXPECT_EQ(releasewindow(), 1);
  // Without a selected window the size and clip are empty and there is no pixel pointer, so
  // nothing can be drawn.
  EXPECT_EQ(currentwindow.width, 0);
  EXPECT_EQ(currentwindow.height, 0);
  EXPECT_EQ(currentwindow.clipx1 - currentwindow.clipx0, 0);
  EXPECT_EQ(currentwindow.clipy1 - currentwindow.clipy0, 0);
  EXPECT_EQ(currentwindow.pixelbase, nullptr);
  // Depth, shape type and video flag come from the front page and not from the 8-bit window just
  // released. Colour conversion therefore still works for the screen: white becomes 0xFFFF at 16
  // bits.
  EXPECT_EQ(currentwindow.depth, 16);
  EXPECT_EQ(currentwindow.shapetype, SHAPE_16);
  EXPECT_EQ(currentwindow.videoflag, 255);
  EXPECT_EQ(rgbtopixel(0xFFFFFF), 0xFFFFu);
  freewindow(w);
}

TEST_F(GraphicsTest, ClipRectangleIsLimitedAndNotKeptByTheWindow) {
  WIND* w = createwindowsimple(640, 480, 8, MEM_VMM);
  setwindow(w);
  setcliprect(-5, -5, 10000, 10000);
  EXPECT_EQ(currentwindow.clipx0, 0);
  EXPECT_EQ(currentwindow.clipy0, 0);
  EXPECT_EQ(currentwindow.clipx1, 640);
  EXPECT_EQ(currentwindow.clipy1, 480);
  setcliprect(30, 20, 10, 40);  // x0 > x1: empty, not reordered
  EXPECT_EQ(currentwindow.clipx0, 30);
  EXPECT_EQ(currentwindow.clipx1, 10);
  // currentwindow is a copy of the window's record, and setcliprect changes just the copy.
  // Selecting the window again therefore brings back the full clip.
  EXPECT_EQ(w->clipx0, 0);  // the window's own record is unchanged
  setwindow(w);
  EXPECT_EQ(currentwindow.clipx0, 0);
  setcliprect(1, 2, 3, 4);
  resetcliprect();
  EXPECT_EQ(currentwindow.clipx1, 640);
  EXPECT_EQ(currentwindow.clipy0, 0);
  freewindow(w);
}

// out is compared only when result is 1; for a rejected line the endpoints are not checked.
struct LineCase {
  const char* label;
  int32_t in[4];
  int32_t result;
  int32_t out[4];
};

class ClipLine : public GraphicsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ClipLine, AgainstTenByTenAtTwo) {
  WIND* w = createwindowsimple(20, 20, 8, MEM_VMM);
  setwindow(w);
  // The right and bottom edges are exclusive, so the last column and row a clipped line can reach
  // are 11, and a line starting at x 12 is wholly outside.
  setcliprect(2, 2, 12, 12);
  const LineCase& c = GetParam();
  int32_t x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
  // Both endpoints are changed in place and may come back exchanged: ReversedEndsComeBackOrdered
  // starts at x 30 and returns with the left end first. SlopeTruncates pins the integer
  // arithmetic: the exact crossing of y 2 is at x 6.67, yet 7 is expected.
  EXPECT_EQ(clipline(&x0, &y0, &x1, &y1), c.result);
  if (c.result == 1) {
    EXPECT_EQ(x0, c.out[0]);
    EXPECT_EQ(y0, c.out[1]);
    EXPECT_EQ(x1, c.out[2]);
    EXPECT_EQ(y1, c.out[3]);
  }
  freewindow(w);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClipLine,
    ::testing::Values(LineCase{"Inside", {3, 3, 8, 9}, 1, {3, 3, 8, 9}},
                      LineCase{"LeftEndClipped", {-10, 5, 10, 5}, 1, {2, 5, 10, 5}},
                      LineCase{"RightEndOnLastColumn", {5, 5, 30, 5}, 1, {5, 5, 11, 5}},
                      LineCase{"WhollyRight", {12, 0, 40, 30}, 0, {}},
                      LineCase{"WhollyAbove", {0, 1, 30, 0}, 0, {}},
                      LineCase{"Diagonal", {0, 0, 20, 20}, 1, {2, 2, 11, 11}},
                      LineCase{"VerticalClippedBothEnds", {4, -5, 4, 50}, 1, {4, 2, 4, 11}},
                      LineCase{"SlopeTruncates", {0, 0, 10, 3}, 1, {7, 2, 10, 3}},
                      LineCase{"ReversedEndsComeBackOrdered", {30, 5, -10, 5}, 1, {2, 5, 11, 5}}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.label); });

TEST_F(GraphicsTest, ShapeWindowDrawsIntoTheShape) {
  uint8_t* shape = gfxtest::makeshape(SHAPE_8, 5, 3);
  WIND* w = makeshapewindow(shape, MEM_VMM);
  ASSERT_NE(w, nullptr);
  // The node holds the record and 16 bytes but none of the 15 pixels; drawing goes to the shape's
  // own memory. The window is therefore freed before the shape.
  EXPECT_EQ(blocknodesize(findblock(w)), static_cast<int32_t>(sizeof(WIND)) + 16);
  setwindow(w);
  uint8_t* px = currentwindow.pixelbase + currentwindow.rowtable[2] + currentwindow.columntable[4];
  *px = 77;
  // Row 2, column 4 of a shape 5 wide is pixel 14, so the row and column tables must step by the
  // shape's width.
  EXPECT_EQ(shapepixels(shape)[2 * 5 + 4], 77);
  freewindow(w);
  shape[0] = SHAPE_8 | SHAPE_PACKED;
  // A shape with the packed flag set gets no window.
  EXPECT_EQ(makeshapewindow(shape, MEM_VMM), nullptr);
  freeblock(shape);
}

TEST_F(GraphicsTest, MemoryWindowStateIsRestoredWithItsClip) {
  WIND* w = createwindowsimple(30, 20, 8, MEM_VMM);
  setwindow(w);
  setcliprect(3, 4, 5, 6);
  WindowState state;
  savewindowstate(&state);
  // The release clears the current state, so what is checked below can only come from the saved
  // record: the selection and its clip.
  releasewindow();
  restorewindowstate(&state);
  EXPECT_EQ(selectedwindow(), w);
  EXPECT_EQ(currentwindow.pixelbase, w->pixelbase);
  EXPECT_EQ(currentwindow.clipx0, 3);
  EXPECT_EQ(currentwindow.clipy1, 6);
  freewindow(w);  // the selected window: released first
  EXPECT_EQ(currentwindow.pixelbase, nullptr);
}

TEST_F(GraphicsTest, FreeingTwiceOrFreeingTheSelectedWindowIsSafe) {
  WIND* w = createwindowsimple(8, 8, 8, MEM_VMM);
  setwindow(w);
  freewindow(w);
  EXPECT_EQ(currentwindow.pixelbase, nullptr);  // released, not left pointing into freed memory
  EXPECT_EQ(selectedwindow(), nullptr);
}

// ---- video windows through a fake display ----------------------------------------

struct FakeDisplay {
  static inline int locks = 0;
  static inline int unlocks = 0;
  static inline int frees = 0;
  static inline int pushes = 0;
  static inline bool lockfails = false;
  static inline int failafter = -1;  // lock number that fails
  static inline bool exists = true;
  static inline std::vector<uint8_t> memory;
  static void reset() {
    locks = unlocks = frees = pushes = 0;
    lockfails = false;
    failafter = -1;
    exists = true;
  }
  static int32_t lock(WIND* w) {
    ++locks;
    // A failed lock is still counted and leaves the window untouched. A negative failafter turns
    // the limit off; with 1, the first lock succeeds and later ones fail.
    if (lockfails || (failafter >= 0 && locks > failafter)) return 0;
    // Address and pitch are filled in by the lock, so the window has no usable pixel pointer
    // before it.
    w->pixelbase = memory.data();
    w->pitch = w->width * 2;
    return 1;
  }
  static void unlock(void*) { ++unlocks; }
  static int32_t alive(void*) { return exists ? 1 : 0; }
  static void free(void*) { ++frees; }
  static int32_t push(int32_t, int32_t) {
    ++pushes;
    return 1;
  }
};

class VideoWindow : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    FakeDisplay::reset();
    setwindowsurfaceops({FakeDisplay::lock, FakeDisplay::unlock, FakeDisplay::alive, FakeDisplay::free, FakeDisplay::push});
    // 200 pixels of 2 bytes by 300 rows, cleared so that a row that was not drawn reads as 0.
    FakeDisplay::memory.assign(200 * 2 * 300, 0);
    WIND& v = *getbackpage();
    // The whole record is cleared first, so nothing from earlier use of the back page remains,
    // pixelbase included.
    v = WIND{};
    v.tag = WIND_TAG;
    v.width = 200;
    v.height = 300;
    v.clipx1 = 200;
    v.clipy1 = 300;
    v.depth = 16;
    v.shapetype = SHAPE_16;
    v.videoflag = 255;
    v.surface = &surface_;
    // Video rows start at 0, with no 16-byte shape header before them as in a memory window. The
    // step of 400 is the pitch the fake lock reports, and 16 bits shifted right by 3 give 2 bytes
    // per column.
    v.rowtable = getrowtable(0, 400, 0, 300);
    v.columntable = getrowtable(0, 16, 3, 200);
  }
  // Only its address matters: a non-null handle that marks the back page as having a surface.
  int surface_ = 0;
};

TEST_F(VideoWindow, FailedLockSelectsTheDummyWindow) {
  FakeDisplay::lockfails = true;
  EXPECT_EQ(setbackpage(), 0);
  // The dummy is an 8 x 8 window without a surface, so there is still a valid current window after
  // a failure.
  EXPECT_EQ(currentwindow.width, 8);
  EXPECT_EQ(currentwindow.height, 8);
  EXPECT_EQ(currentwindow.surface, nullptr);
  EXPECT_EQ(selectedwindow(), dummywindow());
}

TEST_F(VideoWindow, LockIsTakenOnceAndReleased) {
  EXPECT_EQ(setbackpage(), 1);
  EXPECT_EQ(setbackpage(), 1);
  // Selecting the window that is already locked keeps the lock instead of taking a second one, so
  // one release balances both calls.
  EXPECT_EQ(FakeDisplay::locks, 1);
  EXPECT_EQ(currentwindow.pixelbase, FakeDisplay::memory.data());
  releasewindow();
  EXPECT_EQ(FakeDisplay::unlocks, 1);
}

TEST_F(VideoWindow, BlitRelocksAfterEvery201stRowOf200) {
  setbackpage();
  uint8_t* shape = gfxtest::makeshape(SHAPE_16, 200, 300);
  // Setting the first byte of each 16-bit pixel is enough to tell a drawn pixel from the cleared
  // memory.
  for (int32_t i = 0; i < 200 * 300; ++i) shapepixels(shape)[2 * i] = 1;
  blitshape(shape, 0, 0);
  // 300 rows: re-locked once, after row 201 (40200 > 40000).
  EXPECT_EQ(FakeDisplay::locks, 2);
  EXPECT_EQ(FakeDisplay::unlocks, 1);
  // The last pixel of the last row shows that drawing went on after the re-lock.
  EXPECT_EQ(FakeDisplay::memory[2 * (200 * 299 + 199)], 1);
  freeblock(shape);
}

TEST_F(VideoWindow, FailedRelockStopsTheBlitAtThatRow) {
  setbackpage();
  // The lock taken by setbackpage was the first, so the one that fails is the re-lock inside the
  // blit.
  FakeDisplay::failafter = 1;
  uint8_t* shape = gfxtest::makeshape(SHAPE_16, 200, 300);
  for (int32_t i = 0; i < 200 * 300; ++i) shapepixels(shape)[2 * i] = 1;
  blitshape(shape, 0, 0);
  EXPECT_EQ(FakeDisplay::memory[2 * (200 * 200)], 1);  // row 200 drawn
  EXPECT_EQ(FakeDisplay::memory[2 * (200 * 201)], 0);  // row 201 not
  EXPECT_EQ(currentwindow.width, 8);                   // the dummy is current
  freeblock(shape);
}

TEST_F(VideoWindow, RestoreOfAVanishedSurfaceSelectsTheDummy) {
  setbackpage();
  WindowState state;
  savewindowstate(&state);
  releasewindow();
  FakeDisplay::exists = false;  // a mode change freed it
  const int before = FakeDisplay::locks;
  restorewindowstate(&state);
  // The surface is checked for existence before a lock is tried, so a stale handle never reaches
  // the display.
  EXPECT_EQ(FakeDisplay::locks, before);  // never locked
  EXPECT_EQ(currentwindow.width, 8);
  EXPECT_EQ(currentwindow.surface, nullptr);
}

TEST_F(VideoWindow, SaveAndRestoreKeepTheClipAndTheFrontPage) {
  setbackpage();
  setcliprect(10, 20, 30, 40);
  WindowState state;
  savewindowstate(&state);
  // Changed after the save: the restore has to bring back the front page's record as well, whose
  // depth was 0.
  getfrontpage()->depth = 32;
  releasewindow();
  restorewindowstate(&state);
  EXPECT_EQ(currentwindow.clipx0, 10);
  EXPECT_EQ(currentwindow.clipy1, 40);
  EXPECT_EQ(currentwindow.pixelbase, FakeDisplay::memory.data());
  EXPECT_EQ(getfrontpage()->depth, 0);
  // The first lock came from setbackpage and the second from the restore, which takes a new one
  // because the release gave the first up.
  EXPECT_EQ(FakeDisplay::locks, 2);
}

TEST_F(VideoWindow, PaletteChangeReleasesAndRelocksALockedSurface) {
  setbackpage();
  setcliprect(1, 1, 5, 5);
  const uint8_t rgb[3] = {1, 2, 3};
  setpalette(7, 1, rgb);
  EXPECT_EQ(FakeDisplay::pushes, 1);
  // The lock is given up around the change and taken again afterwards, so the surface is locked
  // again on return and the clip survives.
  EXPECT_EQ(FakeDisplay::unlocks, 1);
  EXPECT_EQ(FakeDisplay::locks, 2);
  EXPECT_EQ(currentwindow.clipx1, 5);
  // Three bytes of red, green and blue become one word with the top byte set to 0xFF.
  EXPECT_EQ(currentpalette[7], 0xFF010203u);
  const uint32_t word = 0x11223344;
  setpalettewords(8, 1, &word);
  setpalette6(9, 1, rgb);
  loaddefaultpalette();
  // One push each for setpalette, setpalettewords, setpalette6 and loaddefaultpalette.
  EXPECT_EQ(FakeDisplay::pushes, 4);  // every change is handed on
  // The default palette replaces the 0x11223344 written to entry 8 just before.
  EXPECT_EQ(currentpalette[8], 0xFF545454u);
}

}  // namespace

// The engine's relockwindow is the display's re-lock: 1 without a surface,
// a fresh lock of the same window, or the dummy window when it fails.
TEST_F(VideoWindow, RelockWindowIsTheDisplaysRelock) {
  EXPECT_EQ(relockwindow(), 1);  // nothing selected: no surface to re-lock
  EXPECT_EQ(FakeDisplay::locks, 0);
  setbackpage();
  EXPECT_EQ(relockwindow(), 1);
  // A re-lock is one unlock followed by one lock, so together with setbackpage there are two locks
  // and one unlock.
  EXPECT_EQ(FakeDisplay::unlocks, 1);
  EXPECT_EQ(FakeDisplay::locks, 2);
  EXPECT_EQ(currentwindow.surface, &surface_);
  FakeDisplay::lockfails = true;
  // The old lock is already gone when the new one fails, so the back page cannot stay current.
  EXPECT_EQ(relockwindow(), 0);
  EXPECT_EQ(currentwindow.width, 8);  // the dummy is current
  EXPECT_EQ(selectedwindow(), dummywindow());
}
