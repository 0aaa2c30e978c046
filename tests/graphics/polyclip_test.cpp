// Polygon clipping: near plane, window edges (integer, with depth, float).
#include "graphics/polyclip.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster_fixture.h"

namespace {

using gfxtest::RasterTest;
using Pts = std::vector<int32_t>;

// Checks the polygon clippers against points worked out by hand. Apart from the indexed variant,
// the near-plane clippers rewrite the caller's arrays in place, so those arrays have room for more
// points than the input. The window-edge clippers take the address of a vertex pointer and move it
// to their result, so one edge's output feeds the next. Both kinds return the new vertex count, or
// 0 when nothing is left or the polygon is refused. The integer edge tests rely on the fixture's
// clip rectangle, x 10 to 50 and y 10 to 40.
class Clip : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    select(64, 64, 8);
    setcliprect(10, 10, 50, 40);
    setviewfov(0.7f, 320, 200);
  }
  // Copies n vertices of stride values each; the depth tests pass 3 because their points are x, y,
  // z.
  static Pts taken(const int32_t* p, int32_t n, int32_t stride = 2) { return Pts(p, p + stride * n); }
};

// ---- near plane ---------------------------------------------------------------

TEST_F(Clip, NearClassifyCountsAVertexOnThePlaneAsBehind) {
  // Only z, the third value of each vertex, is compared with the plane. A z of exactly 50 must not
  // count as in front, or the behind and mixed cases would change class.
  const float front[] = {0, 0, 60, 1, 0, 70, 0, 1, 51};
  const float behind[] = {0, 0, 50, 1, 0, 10, 0, 1, -5};
  const float mixed[] = {0, 0, 50, 1, 0, 70, 0, 1, 80};
  EXPECT_EQ(nearclassify(3, front, 50.0f), 2);
  EXPECT_EQ(nearclassify(3, behind, 50.0f), 1);
  EXPECT_EQ(nearclassify(3, mixed, 50.0f), 0);
}

TEST_F(Clip, NearIntersectReturnsTheFractionAndThePointOnThePlane) {
  const float a[] = {0, 10, 100};
  const float b[] = {40, -10, 0};
  float out[3];
  // The fraction runs from a to b: (100 - 50) / (100 - 0) = 0.5, so x = 0 + 0.5 x 40 and y = 10 -
  // 0.5 x 20.
  EXPECT_FLOAT_EQ(nearintersect(a, b, out, 50.0f), 0.5f);
  EXPECT_FLOAT_EQ(out[0], 20.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 50.0f);
}

TEST_F(Clip, TriangleWithOneVertexOnThePlaneGetsFourPointsTwoAtThatVertex) {
  float view[3 * NEARCLIP_MAX] = {0, 0, 100, 10, 0, 50, 0, 10, 100};
  int32_t screen[2 * NEARCLIP_MAX] = {};
  projectpoints(3, view, screen);
  // The middle vertex counts as behind, so it is dropped and both of its edges produce a crossing,
  // each landing on the vertex itself. Callers must therefore accept repeated points.
  ASSERT_EQ(clipnearpoly(3, view, screen, 50.0f), 4);
  const std::vector<float> want = {0, 0, 100, 10, 0, 50, 10, 0, 50, 0, 10, 100};
  EXPECT_EQ(std::vector<float>(view, view + 12), want);
  int32_t onplane[2];
  projectpoint(view + 3, onplane);
  EXPECT_EQ(screen[2], onplane[0]);
  EXPECT_EQ(screen[3], onplane[1]);
  EXPECT_EQ(screen[4], onplane[0]);
  EXPECT_EQ(screen[5], onplane[1]);
}

TEST_F(Clip, AllBehindGivesNothingAndAllInFrontComesBackUnchanged) {
  float behind[3 * NEARCLIP_MAX] = {0, 0, 50, 10, 0, 20, 0, 10, 49};
  // These are marker values, not projections of the vertices. Finding them intact afterwards shows
  // that a polygon wholly in front is returned without being projected again.
  int32_t screen[2 * NEARCLIP_MAX] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(clipnearpoly(3, behind, screen, 50.0f), 0);
  float front[3 * NEARCLIP_MAX] = {0, 0, 51, 10, 0, 60, 0, 10, 70};
  EXPECT_EQ(clipnearpoly(3, front, screen, 50.0f), 3);
  EXPECT_EQ(Pts(screen, screen + 6), (Pts{1, 2, 3, 4, 5, 6}));
  EXPECT_FLOAT_EQ(front[2], 51.0f);
}

TEST_F(Clip, NearClipInterpolatesTextureCoordinatesFromThePointInFront) {
  float view[3 * NEARCLIP_MAX] = {0, 0, 100, 0, 0, 0, 10, 0, 0};
  int32_t screen[2 * NEARCLIP_MAX] = {};
  int32_t uv[2 * NEARCLIP_MAX] = {0, 0, 100000, 7, -3, 196608};
  ASSERT_EQ(clipnearpolyuv(3, view, screen, uv, 50.0f), 3);
  // a, then a..b at t = 0.5, then a..c at t = 0.5 (truncated toward zero).
  EXPECT_EQ(Pts(uv, uv + 6), (Pts{0, 0, 50000, 3, -1, 98304}));
  // The second output point is the a..b crossing and the third is a..c, at x = 0.5 x 10 = 5.
  EXPECT_FLOAT_EQ(view[5], 50.0f);
  EXPECT_FLOAT_EQ(view[6], 5.0f);
}

TEST_F(Clip, NearClipGathersListedVerticesAndRefusesBadIndices) {
  const float view[] = {0, 0, 100, 99, 99, 99, 10, 0, 50, 0, 10, 100};
  int32_t screen[8];
  projectpoints(4, view, screen);
  int32_t out[2 * NEARCLIP_MAX];
  // Vertex 1 is left out of the list. The three chosen have z 100, 50 and 100, so the one on the
  // plane again turns three points into four.
  const int32_t list[] = {0, 2, 3};
  EXPECT_EQ(clipnearpolytex(3, list, view, screen, 4, 50.0f, out), 4);
  EXPECT_EQ(out[0], screen[0]);
  // Index 4 is one past the last of the four vertices, and a single bad index rejects the whole
  // polygon.
  const int32_t bad[] = {0, 4, 3};
  EXPECT_EQ(clipnearpolytex(3, bad, view, screen, 4, 50.0f, out), 0);
}

TEST_F(Clip, NearClipRefusesPolygonsItsBuffersCannotHold) {
  // Every z is 100, so nothing needs clipping and the vertex count alone decides. The limit keeps
  // one slot spare, since cutting a convex polygon with a plane can add one vertex.
  std::vector<float> view(3 * NEARCLIP_MAX, 100.0f);
  std::vector<int32_t> screen(2 * NEARCLIP_MAX);
  EXPECT_EQ(clipnearpoly(NEARCLIP_MAX, view.data(), screen.data(), 50.0f), 0);
  EXPECT_EQ(clipnearpoly(NEARCLIP_MAX - 1, view.data(), screen.data(), 50.0f), NEARCLIP_MAX - 1);
}

TEST_F(Clip, NearClipOfAZigzagThatWouldOverflowGivesNothing) {
  // 62 vertices alternating in front and behind: every edge crosses, so the
  // output would need 31 + 62 points, more than the buffer holds.
  std::vector<float> view(3 * NEARCLIP_MAX);
  std::vector<int32_t> screen(2 * NEARCLIP_MAX);
  for (int32_t i = 0; i < 62; ++i) {
    view[3 * i] = static_cast<float>(i);
    view[3 * i + 2] = (i & 1) ? 10.0f : 100.0f;
  }
  EXPECT_EQ(clipnearpoly(62, view.data(), screen.data(), 50.0f), 0);
}

// ---- window edges, integer -------------------------------------------------

TEST_F(Clip, FractionIsExactAndLerpRoundsHalfUp) {
  // The arguments are edge, start and end, and the result is (start - edge) / (start - end) in
  // 65536ths: here 20 / 30.
  EXPECT_EQ(clipfraction(10, 30, 0), 43690);  // 2/3, truncated
  EXPECT_EQ(clipfraction(10, 12, 8), 32768);
  EXPECT_EQ(clipfraction(10, 10, 0), 0);
  EXPECT_EQ(cliplerp(20, 21, 32768), 21);  // 20.5 up
  EXPECT_EQ(cliplerp(21, 20, 32768), 21);  // 20.5 up from the other side too
  EXPECT_EQ(cliplerp(7, 7, 40000), 7);
}

TEST_F(Clip, DiamondCrossingEveryEdgeMatchesHandComputedPoints) {
  // The left edge cuts (30, 50) to (0, 25) two thirds of the way along, at y = 50 - 16.7, rounded
  // to 33. Later edges work on rounded points: the top cuts (50, 17) to (30, 0) at 7/17, giving x
  // = 41.8, rounded to 42.
  const int32_t diamond[] = {30, 0, 60, 25, 30, 50, 0, 25};
  const int32_t* p = diamond;
  int32_t n = clippolyleft(4, &p);
  EXPECT_EQ(taken(p, n), (Pts{30, 0, 60, 25, 30, 50, 10, 33, 10, 17}));
  n = clippolyright(n, &p);
  EXPECT_EQ(taken(p, n), (Pts{30, 0, 50, 17, 50, 33, 30, 50, 10, 33, 10, 17}));
  n = clippolytop(n, &p);
  EXPECT_EQ(taken(p, n), (Pts{42, 10, 50, 17, 50, 33, 30, 50, 10, 33, 10, 17, 18, 10}));
  n = clippolybottom(n, &p);
  EXPECT_EQ(taken(p, n), (Pts{42, 10, 50, 17, 50, 33, 42, 40, 18, 40, 10, 33, 10, 17, 18, 10}));
}

TEST_F(Clip, EdgeOnTheLeftClipEdgeIsKeptWithoutDuplicates) {
  // Vertices at x = 10 count as inside, so the edges leaving them need no crossing point.
  const int32_t square[] = {10, 15, 30, 15, 30, 30, 10, 30};
  const int32_t* p = square;
  EXPECT_EQ(clippolyleft(4, &p), 4);
  EXPECT_EQ(taken(p, 4), (Pts{10, 15, 30, 15, 30, 30, 10, 30}));
  // A vertex on the edge with both neighbours outside is not repeated.
  const int32_t spike[] = {10, 20, 0, 10, 0, 30};
  p = spike;
  // The result may have fewer than three vertices; the clipper does not discard such remains.
  EXPECT_EQ(clippolyleft(3, &p), 1);
  EXPECT_EQ(taken(p, 1), (Pts{10, 20}));
}

TEST_F(Clip, TexturedClipInterpolatesCoordinatesAndCopiesEqualOnes) {
  const int32_t tri[] = {0, 20, 30, 20, 30, 35};
  const int32_t uv[] = {5, 0, 5, 300000, 5, 65536};
  const int32_t* p = tri;
  const int32_t* u = uv;
  ASSERT_EQ(clippolytexleft(3, &p, &u), 4);
  EXPECT_EQ(taken(p, 4), (Pts{10, 20, 30, 20, 30, 35, 10, 25}));
  // From (30, 20) to (0, 20) at t = 43690: v = 300000 - 300000 * 43690 / 65536.
  EXPECT_EQ(u[0], 5);
  // An exact 2/3 would give 100000; the extra 3 comes from the truncated fraction.
  EXPECT_EQ(u[1], 100003);
  EXPECT_EQ(u[6], 5);
  EXPECT_EQ(u[7], 21846);
}

TEST_F(Clip, WindowClipRefusesPolygonsItsBuffersCannotHold) {
  // All points are (20, 20), inside the window, so only the count can cause the refusal.
  std::vector<int32_t> many(2 * (CLIPTEX_MAX + 1), 20);
  const int32_t* p = many.data();
  const int32_t* u = many.data();
  EXPECT_EQ(clippolytexleft(CLIPTEX_MAX + 1, &p, &u), 0);
  // A comb whose teeth cross the left edge: every edge adds a point, so 40
  // vertices give 20 + 40 and 60 would need 30 + 60.
  std::vector<int32_t> comb;
  for (int32_t i = 0; i < 40; ++i) {
    comb.push_back((i & 1) ? 0 : 20);
    comb.push_back(10 + i);
  }
  p = comb.data();
  EXPECT_EQ(clippolyleft(40, &p), 60);
  std::vector<int32_t> bigcomb;
  for (int32_t i = 0; i < 60; ++i) {
    bigcomb.push_back((i & 1) ? 0 : 20);
    bigcomb.push_back(10 + i);
  }
  p = bigcomb.data();
  EXPECT_EQ(clippolyleft(60, &p), 0);
}

// ---- window edges with depth ----------------------------------------------------

TEST_F(Clip, DepthClipGivesThePerspectiveCorrectDepthAndCoordinates) {
  // Interpolating straight along the edge would give z = 167 and u = 20 x 65536 instead, so this
  // test tells the two methods apart.
  const int32_t pts[] = {30, 20, 100, 0, 20, 200, 30, 30, 100};
  const int32_t uv[] = {0, 7, 30 * 65536, 7, 0, 7};
  const int32_t* p = pts;
  const int32_t* u = uv;
  ASSERT_EQ(clippolyzleft(3, &p, &u), 4);
  // t = 2/3 along x; 1/z = (1/3) / 100 + (2/3) / 200 gives z = 150, and u
  // = 150 x (2/3) x (30 x 65536 / 200) = 15 x 65536.
  EXPECT_EQ(taken(p, 2, 3), (Pts{30, 20, 100, 10, 20, 150}));
  EXPECT_EQ(u[2], 15 * 65536);
  EXPECT_EQ(u[3], 7);
}

// ---- float edges ------------------------------------------------------------------

TEST_F(Clip, FloatClipDropsAnEdgeWhoseTruncatedWidthIsZero) {
  const float view[] = {0, 0, 1, 1, 0, 1, 1, 1, 1};
  const float proj[] = {10.5f, 0, 1, 10.2f, 5, 1, 12, 9, 1};
  const int32_t uv[] = {0, 0, 0, 0, 0, 0};
  FloatPoly poly{view, proj, uv};
  // 10.5 -> 10.2 crosses 10.3 but its width truncates to 0: no point there.
  EXPECT_EQ(clipfloatleft(3, &poly, 10.3f), 3);
  EXPECT_FLOAT_EQ(poly.projected[0], 10.5f);
  EXPECT_FLOAT_EQ(poly.projected[3], 10.3f);  // from 12 towards 10.2
}

TEST_F(Clip, FloatClipInterpolatesViewPointsAndTruncatesCoordinates) {
  const float view[] = {0, 0, 100, 40, 0, 200, 0, 40, 100};
  const float proj[] = {0, 0, 100, 40, 0, 200, 0, 40, 100};
  const int32_t uv[] = {0, 0, 99, 0, 0, 99};
  FloatPoly poly{view, proj, uv};
  ASSERT_EQ(clipfloatright(3, &poly, 30.0f), 4);
  // From (0, 0) towards (40, 0): t = 0.75.
  EXPECT_FLOAT_EQ(poly.projected[3], 30.0f);
  EXPECT_FLOAT_EQ(poly.view[3], 30.0f);
  // Depth is interpolated linearly here, 100 + 0.75 x 100, unlike the integer depth clipper, which
  // works on 1/z.
  EXPECT_FLOAT_EQ(poly.view[5], 175.0f);
  // 0.75 x 99 = 74.25, cut to 74.
  EXPECT_EQ(poly.uvs[2], 74);
}

}  // namespace
