// 2-D drawing on either path: the same calls through the software
// primitives into a window and through the recording back end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/backend.h"
#include "graphics/draw2d.h"
#include "graphics/hwclip.h"
#include "graphics/hwprims.h"
#include "graphics/texpage.h"
#include "graphics/vantage.h"
#include "graphics/view.h"
#include "raster_fixture.h"
#include "recording_backend.h"

namespace {

using gfxtest::callsof;
using gfxtest::PixelSet;
using gfxtest::recorder;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Tests run with no back end until they call hardware(), so one test can make the same call on
// both paths. Software results are read as the pixels changed in the window, back-end results as
// the calls the recorder logged.
class Draw2D : public gfxtest::RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    resethwprims();
    resethwclip();
  }
  // The texture pages are dropped while the recorder is still installed, then the recorder goes,
  // and the base class is torn down last, after the state built on top of it.
  void TearDown() override {
    TXPReset(nullptr);
    gfxtest::removerecorder();
    resethwprims();
    resethwclip();
    RasterTest::TearDown();
  }
  // Switches the running test to the back-end path. The recorder goes in first, so that TXPReset
  // is given active3d as it stands with the recorder in place. A failed ASSERT here leaves only
  // this helper; the calling test carries on.
  void hardware() {
    gfxtest::installrecorder();
    resethwprims();
    TXPReset(active3d);
    ASSERT_GE(TXPCreatePage("page", 0), 0);  // uscale = vscale = 1 / 256
  }
  // An 8-bit shape of w x h pixels of value 7 at page position (10, 20).
  static uint8_t* shape(int32_t w, int32_t h) {
    uint8_t* s = gfxtest::makeshape(SHAPE_8, w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), 7));
    // Texture coordinates on the back end start from this page position: texel (0, 0) of the shape
    // is expected at u = 10.5 / 256, v = 20.5 / 256.
    setshapeposition(s, 10, 20);
    return s;
  }
  // Counts the logged calls of every draw slot by the prefix "hwdraw" (rfind from position 0
  // matches only at the start), so a result of 0 rules out quads, lines and triangle lists alike.
  static size_t drawcalls() {
    size_t n = 0;
    for (const std::string& s : gfxtest::slotnames()) n += s.rfind("hwdraw", 0) == 0;
    return n;
  }
};

TEST_F(Draw2D, FivePointPolygonIsAFanOfTrianglesAtDepthFiveInTheColourGiven) {
  hardware();
  const int32_t points[10] = {100, 100, 200, 100, 250, 180, 150, 250, 60, 180};
  HW2DPolygon(0x80112233u, 5, points, 0, 0);
  const auto lists = callsof("hwdrawtrianglelist");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->args[0], 3);
  // n points give n - 2 triangles that share point 0, here 5 points and 3 triangles.
  EXPECT_EQ(lists[0]->indices, (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
  for (const HWVertex& v : lists[0]->vertices) {
    EXPECT_EQ(v.colour, 0x80112233u);
    // Depth 5 gives 1 / 5 for oow, while the depth value is linear, divided by 64000.
    EXPECT_FLOAT_EQ(v.oow, 0.2f);
    EXPECT_FLOAT_EQ(v.depth, 5.0f / 64000.0f);
  }
  // Recorded vertices are laid out one per index, not one per point: position 5 belongs to index
  // 3.
  EXPECT_EQ(lists[0]->vertices[5].x, 150.0f);  // the second triangle's third vertex: point 3
  EXPECT_EQ(lists[0]->vertices[5].y, 250.0f);
  // Untextured: texture state 0 went out before it.
  EXPECT_FALSE(callsof("hwsetstate").empty());
}

TEST_F(Draw2D, ScreenBoundsRejectOnTheBackEndOnlyWhileSoftwareClips) {
  struct Case {
    int32_t x;
    bool hw;
  };
  // The accepted x range is -1000 to 1640, both ends included: a margin of 1000 on each side of a
  // 640-pixel screen. Each end is tried on the limit and one pixel past it.
  for (const Case c : {Case{-1001, false}, Case{-1000, true}, Case{640 + 1000, true}, Case{640 + 1001, false}}) {
    // Only the first point moves; the other two stay inside the 64 x 64 window, so the software
    // path has something to draw in each case.
    const int32_t points[6] = {c.x, 10, 20, 10, 20, 30};
    gfxtest::removerecorder();
    select(64, 64, 8);
    HW2DPolygon(9, 3, points, 0, 0);
    EXPECT_FALSE(changed().empty()) << c.x;  // software draws the part on the window
    hardware();
    HW2DPolygon(9, 3, points, 0, 0);
    // The last case expects no draw call after two cases that drew, so this relies on a newly
    // installed recorder starting with an empty log.
    EXPECT_EQ(drawcalls() != 0, c.hw) << c.x;
  }
}

TEST_F(Draw2D, PolygonsBeyondTheFixedBuffersDrawNothingOnEitherPath) {
  // The limit itself must still draw; one point more, or far more, must draw nothing at all rather
  // than a cut-off polygon.
  for (const int32_t n : {HW2D_MAXPOINTS, HW2D_MAXPOINTS + 1, 1000}) {
    // A regular polygon of n points around (32, 32).
    std::vector<int32_t> points;
    for (int32_t i = 0; i < n; ++i) {
      const double a = 2 * 3.14159265358979 * i / n;
      // Radius 20 around 32 keeps the points within 12 to 52, inside the window, so an empty
      // result can't come from clipping. With 1000 points, neighbours round to the same pixel.
      points.push_back(32 + static_cast<int32_t>(std::lround(20 * std::cos(a))));
      points.push_back(32 + static_cast<int32_t>(std::lround(20 * std::sin(a))));
    }
    gfxtest::removerecorder();
    select(64, 64, 8);
    HW2DPolygon(9, n, points.data(), 0, 0);
    EXPECT_EQ(!changed().empty(), n <= HW2D_MAXPOINTS) << n;
    hardware();
    HW2DPolygon(0xFF000000u, n, points.data(), 0, 0);
    EXPECT_EQ(drawcalls() != 0, n <= HW2D_MAXPOINTS) << n;
  }
}

TEST_F(Draw2D, SoftwareSpriteIsScaledByTheAspectRatioAndRounded) {
  uint8_t* s = shape(4, 4);
  struct Case {
    float aspect;
    PixelSet drawn;
  };
  // At (10.4, 20.6), 8 x 5 pixels: (10, 21), 8 wide and 5 or 10 tall.
  for (const Case& c : {Case{1.0f, rect(10, 21, 18, 26)}, Case{2.0f, rect(10, 21, 18, 31)}}) {
    select(64, 64, 8);
    setaspect(c.aspect);
    HW2DSprite(s, 10.4f, 20.6f, 8.0f, 5.0f, 100.0f);
    EXPECT_EQ(changed(), c.drawn) << c.aspect;
  }
}

TEST_F(Draw2D, FloatsThatAreNotNumbersDrawNothingOnEitherPath) {
  uint8_t* s = shape(4, 4);
  const float inf = std::numeric_limits<float>::infinity();
  // Each row is x, y, width, height, depth, with one bad value among the first four.
  const float sprites[][5] = {{NaN, 0, 8, 8, 100}, {0, NaN, 8, 8, 100}, {0, 0, NaN, 8, 100},
                              {0, 0, 8, NaN, 100}, {inf, 0, 8, 8, 100}, {0, 0, 8, -inf, 100}};
  for (const auto& a : sprites) {
    select(64, 64, 8);
    HW2DSprite(s, a[0], a[1], a[2], a[3], a[4]);
    EXPECT_TRUE(changed().empty());
  }
  hardware();
  for (const auto& a : sprites) HW2DSprite(s, a[0], a[1], a[2], a[3], a[4]);
  // A bad depth is tried only on the back end, where it would go into 1 / depth; zero is refused
  // just like NaN.
  HW2DSprite(s, 0, 0, 8, 8, NaN);
  HW2DSprite(s, 0, 0, 8, 8, 0.0f);
  // One bad coordinate, the y of the third point, is enough to refuse the whole shadow.
  const float shadow[8] = {0, 0, 10, 0, 10, NaN, 0, 10};
  EXPECT_EQ(HW2DShadow(s, shadow, 100), 0);
  const float ok[8] = {0, 0, 10, 0, 10, 10, 0, 10};
  EXPECT_EQ(HW2DShadow(s, ok, NaN), 0);
  // One count at the end covers all the sprite and shadow calls made since hardware().
  EXPECT_EQ(drawcalls(), 0u);
}

TEST_F(Draw2D, BackEndSpriteIsATexturedQuadOfThePageCorners) {
  hardware();
  uint8_t* s = shape(4, 8);
  HW2DSprite(s, 10.0f, 20.0f, 30.0f, 40.0f, 3200.0f);
  const auto quads = callsof("hwdrawquad");
  ASSERT_EQ(quads.size(), 1u);
  // Corners run clockwise from the top left: 10 + 30 = 40 and 20 + 40 = 60.
  const float xy[4][2] = {{10, 20}, {40, 20}, {40, 60}, {10, 60}};
  // Page position (10, 20), corners (0, 0) .. (3, 7), texel centres.
  const float uv[4][2] = {{10.5f, 20.5f}, {13.5f, 20.5f}, {13.5f, 27.5f}, {10.5f, 27.5f}};
  for (int32_t i = 0; i < 4; ++i) {
    const HWVertex& v = quads[0]->vertices[static_cast<size_t>(i)];
    EXPECT_EQ(v.x, xy[i][0]);
    EXPECT_EQ(v.y, xy[i][1]);
    EXPECT_FLOAT_EQ(v.u, uv[i][0] / 256.0f);
    EXPECT_FLOAT_EQ(v.v, uv[i][1] / 256.0f);
    EXPECT_FLOAT_EQ(v.oow, 1.0f / 3200.0f);
    // 3200 / 64000 = 0.05.
    EXPECT_FLOAT_EQ(v.depth, 0.05f);
    EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    EXPECT_EQ(v.colour2, 0u);
  }
  // The software path's aspect does not reach the back end.
  setaspect(2.0f);
  // Clears the first sprite's quad, so that index 0 below is the new one. With the aspect applied
  // its bottom would be at 20 + 2 * 40 = 100 instead of 60.
  recorder().calls.clear();
  HW2DSprite(s, 10.0f, 20.0f, 30.0f, 40.0f, 3200.0f);
  EXPECT_EQ(callsof("hwdrawquad")[0]->vertices[2].y, 60.0f);
}

TEST_F(Draw2D, ShadowIsBackEndOnlyWithItsDepthRule) {
  uint8_t* s = shape(4, 4);
  const float points[8] = {5, 5, 50, 8, 48, 40, 3, 38};
  select(64, 64, 8);
  EXPECT_EQ(HW2DShadow(s, points, 100), 0);
  EXPECT_TRUE(changed().empty());
  hardware();
  EXPECT_EQ(HW2DShadow(s, points, 660), 1);
  const auto quads = callsof("hwdrawquad");
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0]->vertices[1].x, 50.0f);
  EXPECT_EQ(quads[0]->vertices[1].y, 8.0f);
  // Unlike a sprite, the shadow has oow 1 and not 1 / 660, and its depth is 640 / 64000, 20 less
  // than the value passed in.
  EXPECT_FLOAT_EQ(quads[0]->vertices[0].oow, 1.0f);
  EXPECT_FLOAT_EQ(quads[0]->vertices[0].depth, 0.01f);
  EXPECT_FLOAT_EQ(quads[0]->vertices[2].u, 13.5f / 256.0f);
  // One point at y = 1481, one past the margin of 1000 below a 480-line screen, rejects the whole
  // shadow; the quad count stays at 1.
  const float outside[8] = {5, 5, 50, 8, 48, 480 + 1001, 3, 38};
  EXPECT_EQ(HW2DShadow(s, outside, 660), 0);
  EXPECT_EQ(callsof("hwdrawquad").size(), 1u);
}

TEST_F(Draw2D, TexturedFanCarriesTheShapePointsAndDepthsAndIsBackEndOnly) {
  uint8_t* s = shape(16, 16);
  const int32_t screen[8] = {100, 100, 200, 100, 200, 200, 100, 200};
  // Shape points are 16.16 fixed point, so 15 << 16 is texel 15, the last of the 16.
  const int32_t shapepts[8] = {0, 0, 15 << 16, 0, 15 << 16, 15 << 16, 0, 15 << 16};
  // Three floats per point; the depth is the third, 400 for the first two points and 720 for the
  // others.
  const float depths[12] = {0, 0, 400, 0, 0, 400, 0, 0, 720, 0, 0, 720};
  select(64, 64, 8);
  HW2DTexturedFan(s, 4, screen, shapepts, depths);
  EXPECT_TRUE(changed().empty());
  hardware();
  HW2DTexturedFan(s, 4, screen, shapepts, depths);
  const auto lists = callsof("hwdrawtrianglelist");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->indices, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  const HWVertex& v2 = lists[0]->vertices[2];
  EXPECT_EQ(v2.colour, 0x40FFFFFFu);
  // oow uses the full 720, but the depth value is taken 80 nearer: (720 - 80) / 64000 = 0.01, and
  // for the first point (400 - 80) / 64000.
  EXPECT_FLOAT_EQ(v2.oow, 1.0f / 720.0f);
  EXPECT_FLOAT_EQ(v2.depth, 0.01f);
  // Page position plus texel plus half a texel: 10 + 15 + 0.5 = 25.5 and 20 + 15 + 0.5 = 35.5.
  EXPECT_FLOAT_EQ(v2.u, 25.5f / 256.0f);
  EXPECT_FLOAT_EQ(v2.v, 35.5f / 256.0f);
  EXPECT_FLOAT_EQ(lists[0]->vertices[0].depth, 320.0f / 64000.0f);
}

TEST_F(Draw2D, LineAndRectangleTakeTheNearestPaletteEntryOrTheOpaqueColour) {
  select(64, 64, 8);
  const int32_t a[2] = {2, 3}, b[2] = {40, 3};
  HW2DLine(a, b, 0xFF0000);
  const uint32_t red = rgbtopixel(0xFF0000);
  // Both end points of the line are drawn: x runs from 2 to 40, and rect excludes its right edge,
  // 41.
  EXPECT_EQ(changed(), rect(2, 3, 41, 4));
  EXPECT_EQ(gfxtest::windowpixel(20, 3), red);
  HW2DRect(5, 10, 4, 3, 0x0000FF);
  // The rectangle covers x 5 to 8 and y 10 to 12; (8, 12) is its last pixel and (9, 12) the first
  // one beyond it.
  EXPECT_EQ(gfxtest::windowpixel(8, 12), rgbtopixel(0x0000FF));
  EXPECT_EQ(gfxtest::windowpixel(9, 12), 0u);

  hardware();
  HW2DLine(a, b, 0x123456);
  const auto lines = callsof("hwdrawline");
  ASSERT_EQ(lines.size(), 1u);
  // The back end gets the RGB value itself with alpha 0xFF, not a palette entry.
  EXPECT_EQ(lines[0]->vertices[0].colour, 0xFF123456u);
  EXPECT_EQ(lines[0]->vertices[1].x, 40.0f);
  HW2DRect(5, 10, 4, 3, 0x0000FF);
  const auto lists = callsof("hwdrawtrianglelist");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->args[0], 2);
  // Here the far corner is the exclusive edge, 5 + 4 = 9 and 10 + 3 = 13, where the software path
  // stops at pixel (8, 12).
  EXPECT_EQ(lists[0]->vertices[2].x, 9.0f);
  EXPECT_EQ(lists[0]->vertices[2].y, 13.0f);
  EXPECT_EQ(lists[0]->vertices[0].colour, 0xFF0000FFu);
}

}  // namespace
