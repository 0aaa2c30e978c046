// The zone manager on memory windows: the back window is drawn, the front
// page record is a second memory window so the copies can be read back.
#include "graphics/zones.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "graphics/primitives.h"
#include "graphics_fixture.h"

namespace {

using gfxtest::GraphicsTest;

// Drives the zone manager over two 64 by 48 memory windows. Zones are added to the current frame;
// a flip merges them with the previous frame's, copies the merged rectangles from back to front
// and erases through a callback. The callback notes its clip rectangle, and pixels read from the
// front window show what was copied. A zone's far corner is inclusive, while the clip rectangle
// ends one past it. Tests that want only their own zones call zonenew after zoneinit, which starts
// with one zone over everything.
struct EraseCall {
  int32_t x0, y0, x1, y1;
  bool operator==(const EraseCall&) const = default;
};
std::vector<EraseCall> erasecalls;

// The area to erase arrives as the current clip, and clearwindow keeps to it; the kept pixel at
// (30, 30) in a later test depends on this.
void recorderase() {
  erasecalls.push_back({currentwindow.clipx0, currentwindow.clipy0, currentwindow.clipx1, currentwindow.clipy1});
  clearwindow(0);
}

constexpr int32_t W = 64, H = 48;

class Zones : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    erasecalls.clear();
    back = createwindowsimple(W, H, 8, MEM_VMM);
    front = createwindowsimple(W, H, 8, MEM_VMM);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    *getfrontpage() = *front;
    clear(front, 0);
    ASSERT_EQ(setwindow(back), 1);
  }
  void TearDown() override {
    zoneexit();
    releasewindow();
    *getfrontpage() = WIND{};  // a copy: its tables belong to the front window
    GraphicsTest::TearDown();
  }
  static void clear(WIND* w, uint8_t v) { std::memset(w->pixelbase + 16, v, static_cast<size_t>(w->pitch) * H); }
  static uint8_t at(const WIND* w, int32_t x, int32_t y) { return w->pixelbase[16 + y * w->pitch + x]; }
  // The back window: pixel (x, y) = 1 + (x + 3y) % 250.
  void paintback() {
    // x + 3y peaks at 63 + 141 = 204, so the values run from 1 to 205. A zero on the front
    // therefore means the pixel was not copied.
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) back->pixelbase[16 + y * back->pitch + x] = static_cast<uint8_t>(1 + (x + 3 * y) % 250);
  }
  // The pixels of the front window that hold the back window's pixel.
  std::set<std::pair<int32_t, int32_t>> copied() const {
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        if (at(front, x, y) != 0) {
          EXPECT_EQ(at(front, x, y), 1 + (x + 3 * y) % 250) << x << "," << y;
          out.emplace(x, y);
        }
    return out;
  }
  // Zones may reach outside the window, so each is cut to it first; the set holds a pixel shared
  // by several zones once.
  static std::set<std::pair<int32_t, int32_t>> pixelsof(const std::vector<Zone>& zones) {
    std::set<std::pair<int32_t, int32_t>> out;
    for (const Zone& z : zones)
      for (int32_t y = std::max(z.y0, 0); y <= std::min(z.y1, H - 1); ++y)
        for (int32_t x = std::max(z.x0, 0); x <= std::min(z.x1, W - 1); ++x) out.emplace(x, y);
    return out;
  }
  static std::vector<Zone> merged() { return {zonemerged(), zonemerged() + zonemergedcount()}; }
  WIND* back = nullptr;
  WIND* front = nullptr;
};

bool same(const Zone& a, const Zone& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

TEST_F(Zones, InitMakesTheNamedBlockAndAWholeWindowZone) {
  ASSERT_EQ(zoneinit(recorderase, 12), 1);
  const MemBlock* node = findblock(const_cast<Zone*>(zonecurrent()));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(std::string(blockname(node), strnlen(blockname(node), MEM_NAMELEN)), "KVZone 12");
  EXPECT_EQ(zonecurrentcount(), 1);
  EXPECT_TRUE(same(zonecurrent()[0], Zone{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}));
  EXPECT_EQ(zonefullerase(), 2);
  // The first flip copies the whole window.
  paintback();
  // This flip erases the back window too, so finding all 64 * 48 = 3072 painted pixels on the
  // front shows that the copy precedes the erase.
  zoneflip();
  EXPECT_EQ(copied().size(), static_cast<size_t>(W * H));
}

TEST_F(Zones, TwoOverlappingZonesSplitIntoThreeRectangles) {
  ASSERT_EQ(zoneinit(recorderase, 8), 1);
  zonenew();
  zoneadd(0, 0, 10, 10);
  zoneadd(5, 5, 10, 10);
  zoneflip();
  const std::vector<Zone> m = merged();
  ASSERT_EQ(m.size(), 3u);
  // The first zone stays whole and the second loses the shared 5..9 square: 100 + 50 + 25 pixels,
  // equal to 100 + 100 - 25.
  EXPECT_TRUE(same(m[0], Zone{0, 0, 9, 9}));
  EXPECT_TRUE(same(m[1], Zone{5, 10, 14, 14}));
  EXPECT_TRUE(same(m[2], Zone{10, 5, 14, 9}));
}

TEST_F(Zones, ANestedZoneAddsNothing) {
  ASSERT_EQ(zoneinit(recorderase, 8), 1);
  zonenew();
  zoneadd(0, 0, 10, 10);
  zoneadd(2, 2, 3, 3);
  zoneflip();
  EXPECT_EQ(zonemergedcount(), 1);
}

TEST_F(Zones, AnEmptyFrameCopiesOnlyThePreviousZones) {
  ASSERT_EQ(zoneinit(recorderase, 8), 1);
  zonenew();
  zoneadd(4, 4, 5, 5);
  zoneflip();
  paintback();
  clear(front, 0);
  erasecalls.clear();
  zoneflip();  // nothing drawn this frame
  EXPECT_EQ(zonemergedcount(), 1);
  EXPECT_EQ(copied(), pixelsof({{4, 4, 8, 8}}));
  // Erasing follows the zones added this frame, not the merged list, so the callback stays silent
  // although one old zone is copied.
  EXPECT_TRUE(erasecalls.empty());
}

TEST_F(Zones, TheFirstTwoFlipsEraseEverythingThenOnlyTheZones) {
  ASSERT_EQ(zoneinit(recorderase, 8), 1);
  setcliprect(1, 2, 60, 40);
  const EraseCall whole{1, 2, 60, 40};
  zoneflip();
  zoneadd(3, 3, 4, 4);
  zoneflip();
  EXPECT_EQ(erasecalls, (std::vector<EraseCall>{whole, whole}));
  zoneadd(3, 3, 4, 4);
  zoneadd(20, 10, 2, 5);
  paintback();
  zoneflip();
  // The zone at 20,10 sized 2 by 5 covers columns 20..21 and rows 10..14, hence a clip ending at
  // 22,15.
  EXPECT_EQ(erasecalls, (std::vector<EraseCall>{whole, whole, {3, 3, 7, 7}, {20, 10, 22, 15}}));
  EXPECT_EQ(at(back, 3, 3), 0) << "erased";
  EXPECT_NE(at(back, 30, 30), 0) << "kept";
  EXPECT_EQ(currentwindow.clipx0, 1) << "the drawing state comes back";
  EXPECT_EQ(selectedwindow(), back);
}

TEST_F(Zones, ManyOverlappingZonesCopyEachPixelOnce) {
  ASSERT_EQ(zoneinit(recorderase, 256), 1);
  zonenew();
  paintback();
  std::vector<Zone> added;
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    // The fixed seed and well-defined unsigned wrap-around give the same 30 zones on each run.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) % n);
  };
  for (int32_t i = 0; i < 30; ++i) {
    // The far corners reach at most 49 + 14 - 1 = 62 and 35 + 12 - 1 = 46, so no zone crosses the
    // window edge.
    const int32_t x = next(50), y = next(36), w = 1 + next(14), h = 1 + next(12);
    zoneadd(x, y, w, h);
    added.push_back({x, y, x + w - 1, y + h - 1});
  }
  zoneflip();
  const std::vector<Zone> m = merged();
  for (size_t i = 0; i < m.size(); ++i)
    for (size_t j = i + 1; j < m.size(); ++j) {
      const bool apart = std::max(m[i].x0, m[j].x0) >= std::min(m[i].x1, m[j].x1) ||
                         std::max(m[i].y0, m[j].y0) >= std::min(m[i].y1, m[j].y1);
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  EXPECT_EQ(pixelsof(m), pixelsof(added));
  EXPECT_EQ(copied(), pixelsof(added));
}

TEST_F(Zones, MoreZonesThanRoomWidenTheLastZoneAndNeverOverrun) {
  ASSERT_EQ(zoneinit(recorderase, 4), 1);
  zonenew();
  paintback();
  std::vector<Zone> added;
  for (int32_t i = 0; i < 12; ++i) {
    const int32_t x = (i * 5) % 60, y = (i * 7) % 44;
    zoneadd(x, y, 3, 3);
    added.push_back({x, y, x + 2, y + 2});
    EXPECT_LE(zonecurrentcount(), 4);
  }
  zoneflip();
  EXPECT_LE(zonemergedcount(), 4);
  const std::set<std::pair<int32_t, int32_t>> got = copied();
  // Only coverage is required: a widened zone also takes in pixels between the zones it absorbed,
  // so more may be copied than was added.
  for (const auto& p : pixelsof(added)) EXPECT_TRUE(got.count(p)) << p.first << "," << p.second;
  EXPECT_EQ(zonepreviouscount(), 4);
  EXPECT_EQ(zonecurrentcount(), 0);
}

}  // namespace
