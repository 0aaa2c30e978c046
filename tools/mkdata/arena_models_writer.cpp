#include "mkdata/arena_models_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "mkdata/arena_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/scoreboard_writer.h"
#include "mkdata/wordmark.h"
#include "mkdata/writers.h"

namespace mkdata {

namespace {

constexpr uint8_t kType8 = 0x7B;
constexpr uint8_t kPaletteRGB8 = 0x24;
constexpr uint8_t kClutARGB = 0x2A;
constexpr int32_t kFlat = 10;  // draw type of flat faces

using P3 = std::array<int32_t, 3>;

int32_t point(OriModel& m, const P3& p) {
  m.points.push_back(p);
  return static_cast<int32_t>(m.points.size()) - 1;
}

int32_t material(OriModel& m, const std::string& name, uint32_t colour) {
  for (size_t i = 0; i < m.materials.size(); ++i)
    if (m.materials[i].name == name) return static_cast<int32_t>(i);
  m.materials.push_back({name, "", colour, false, {}});
  return static_cast<int32_t>(m.materials.size()) - 1;
}

// Appends a face over the given corners, seen from the side the vector
// `toward` points to: the file keeps the winding whose right-hand normal
// points away from the viewer. Returns the face index.
int32_t face(OriModel& m, const std::vector<P3>& corners, const std::array<double, 3>& toward, int32_t mat) {
  double n[3] = {0, 0, 0};
  for (size_t i = 0; i < corners.size(); ++i) {
    const P3& a = corners[i];
    const P3& b = corners[(i + 1) % corners.size()];
    n[0] += static_cast<double>(a[1] - b[1]) * static_cast<double>(a[2] + b[2]);
    n[1] += static_cast<double>(a[2] - b[2]) * static_cast<double>(a[0] + b[0]);
    n[2] += static_cast<double>(a[0] - b[0]) * static_cast<double>(a[1] + b[1]);
  }
  std::vector<int32_t> v;
  for (const P3& c : corners) v.push_back(point(m, c));
  if (n[0] * toward[0] + n[1] * toward[1] + n[2] * toward[2] > 0) std::reverse(v.begin(), v.end());
  OriModelFace f;
  f.vertices = std::move(v);
  f.material = mat;
  f.drawtype = kFlat;
  m.faces.push_back(f);
  return static_cast<int32_t>(m.faces.size()) - 1;
}

// A vertical wall from (x0, z0) to (x1, z1) between heights y0 and y1, its
// first two corners the top edge.
std::vector<P3> wall(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t y0, int32_t y1) {
  return {{x0, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z0}};
}

// The side of a wall the rink sees: toward the line x = 0, z = 0 nearest.
std::array<double, 3> inward(int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  const double mx = (x0 + x1) / 2.0, mz = (z0 + z1) / 2.0;
  const double dx = x1 - x0, dz = z1 - z0;
  std::array<double, 3> n = {-dz, 0, dx};
  if (n[0] * -mx + n[2] * -mz < 0) n = {dz, 0, -dx};
  return n;
}

// Glass top where the boards stand at (x, z): the physics' boundary.
int32_t glasstop(int32_t x, int32_t z) {
  if (std::abs(z) >= kRinkCornerZ) return kEndGlassTop;
  if (x < 0 && std::abs(z) < kBenchStretchZ) return kBoardHeight;
  return kSideGlassTop;
}

struct Builder {
  OriModel m;
  std::vector<OriModelPart> sides{static_cast<size_t>(kArenaSections)};
  std::vector<OriModelPart> bsides{static_cast<size_t>(kArenaSections)};
  int32_t board = 0, glass = 0, glassbk = 0, top = 0, brdback = 0, red = 0, blue = 0;

  // One stretch of boards of section s: its board face, the top edge, and
  // glass up to `glasstop` when that is above the boards. The twin in
  // "bside" is the same stretch seen from behind.
  // With `capped` false the stretch has no cap of its own: a straight run
  // of stretches shares one (a record keeps at most 8 top edges).
  void stretch(int32_t s, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t gtop,
               std::vector<int32_t>* movable = nullptr, bool capped = true) {
    const auto in = inward(x0, z0, x1, z1);
    const std::array<double, 3> out = {-in[0], -in[1], -in[2]};
    auto& side = sides[static_cast<size_t>(s)].indices;
    auto& bside = bsides[static_cast<size_t>(s)].indices;
    const size_t firstpoint = m.points.size();
    side.push_back(face(m, wall(x0, z0, x1, z1, 0, kBoardHeight), in, board));
    bside.push_back(face(m, wall(x0, z0, x1, z1, 0, kBoardHeight), out, brdback));
    if (capped) cap(s, x0, z0, x1, z1);
    if (gtop > kBoardHeight) {
      side.push_back(face(m, wall(x0, z0, x1, z1, kBoardHeight, gtop), in, glass));
      bside.push_back(face(m, wall(x0, z0, x1, z1, kBoardHeight, gtop), out, glassbk));
    }
    if (movable)
      for (size_t p = firstpoint; p < m.points.size(); ++p) movable->push_back(static_cast<int32_t>(p));
  }

  // The cap of the boards from (x0, z0) to (x1, z1): the inner top edge
  // first, the outer edge 12 behind it.
  void cap(int32_t s, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    const auto in = inward(x0, z0, x1, z1);
    const double len = std::hypot(in[0], in[2]);
    const auto ox = static_cast<int32_t>(std::lround(-in[0] / len * 12)),
               oz = static_cast<int32_t>(std::lround(-in[2] / len * 12));
    sides[static_cast<size_t>(s)].indices.push_back(
        face(m, {{x0, kBoardHeight, z0}, {x1, kBoardHeight, z1}, {x1 + ox, kBoardHeight, z1 + oz},
                 {x0 + ox, kBoardHeight, z0 + oz}},
             {0, 1, 0}, top));
  }

  // A line painted on a side board at z (the red or blue line), 12 wide.
  void paintedline(int32_t s, int32_t x, int32_t z, int32_t mat) {
    const auto in = inward(x, z - 12, x, z + 12);
    const std::array<double, 3> near = {in[0] > 0 ? 1.0 : -1.0, 0, 0};
    sides[static_cast<size_t>(s)].indices.push_back(
        face(m, {{x + static_cast<int32_t>(near[0]), kBoardHeight, z - 12}, {x + static_cast<int32_t>(near[0]), kBoardHeight, z + 12},
                 {x + static_cast<int32_t>(near[0]), 0, z + 12}, {x + static_cast<int32_t>(near[0]), 0, z - 12}},
             near, mat));
  }

  // A door leaf of section s hinged at (hx, hz), reaching (cx, cz) when
  // closed and (ox, oz) when open. It is built closed (so that its faces
  // look at the rink), then the file keeps it open: the morph "door%02d"
  // at weight 1 closes it.
  void door(int32_t n, int32_t s, int32_t hx, int32_t hz, int32_t cx, int32_t cz, int32_t ox, int32_t oz,
            int32_t gtop) {
    std::vector<int32_t> pts;
    stretch(s, hx, hz, cx, cz, gtop, &pts);
    const double len = std::hypot(cx - hx, cz - hz);
    const double uc[2] = {(cx - hx) / len, (cz - hz) / len}, uo[2] = {(ox - hx) / len, (oz - hz) / len};
    OriModelMorph morph;
    morph.name = doorname(n);
    for (int32_t p : pts) {
      P3& at = m.points[static_cast<size_t>(p)];
      const double dx = at[0] - hx, dz = at[2] - hz;
      const double a = dx * uc[0] + dz * uc[1], b = -dx * uc[1] + dz * uc[0];
      const P3 open = {static_cast<int32_t>(std::lround(hx + a * uo[0] - b * uo[1])), at[1],
                       static_cast<int32_t>(std::lround(hz + a * uo[1] + b * uo[0]))};
      morph.points.push_back(p);
      morph.deltas.push_back({at[0] - open[0], 0, at[2] - open[2]});
      at = open;
    }
    m.morphs.push_back(morph);
    if (n < 6) named(doorname(n), {(hx + cx) / 2, 0, (hz + cz) / 2});
  }

  static std::string doorname(int32_t n) {
    char name[8];
    std::snprintf(name, sizeof name, "door%02d", n);
    return name;
  }

  void named(const std::string& name, const P3& p) { m.namedpoints.push_back({name, point(m, p)}); }

  OriModelPart& part(const std::string& name) {
    m.parts.push_back({name, {}, false, 0, 0});
    return m.parts.back();
  }

  // A free-standing wall as a part of its own.
  void partwall(const std::string& name, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t h,
                const std::array<double, 3>& toward) {
    const int32_t f = face(m, wall(x0, z0, x1, z1, 0, h), toward, board);
    part(name).indices.push_back(f);
  }
};

constexpr int32_t kX = kRinkHalfWidthX, kZ = kRinkHalfLengthZ;

// Board 0's glass columns: four on each side of the bench stretch, 800
// apart. Board 2's: ten on each side of the penalty boxes.
std::vector<int32_t> columnsz(int32_t board) {
  std::vector<int32_t> z;
  if (board == 0) {
    for (int32_t k = 0; k < 4; ++k) z.push_back(-kRinkCornerZ + 800 * k);
    for (int32_t k = 0; k < 4; ++k) z.push_back(kBenchStretchZ + 800 * k);
  } else {
    const int32_t span = kRinkCornerZ - kBoxStretchZ;
    for (int32_t k = 0; k < 10; ++k) z.push_back(-kRinkCornerZ + (span * k + 4) / 9);
    for (int32_t k = 0; k < 10; ++k) z.push_back(kBoxStretchZ + (span * k + 4) / 9);
  }
  return z;
}

}  // namespace

OriModel arena_board_model() {
  Builder b;
  b.m = rink_lines_model();
  OriModel& m = b.m;
  b.board = material(m, "flatboards", 0xFFF2F2EE);
  b.glass = material(m, "glass", 0xFFB4C8D2);
  b.glassbk = material(m, "glassbk", 0xFFB4C8D2);
  material(m, "glassline", 0xFF8C9AA0);
  b.top = material(m, "topboards", 0xFFD0D4D8);
  b.brdback = material(m, "BRDBACK", 0xFF505860);
  material(m, "BBCK", 0xFF505860);
  b.red = material(m, "BRLN", 0xFFC81E28);
  b.blue = material(m, "BBLN", 0xFF1E3CC8);
  const int32_t fatred = material(m, "fat_red_lines", 0xFFC81E28);
  const int32_t fatblue = material(m, "fat_blue_lines", 0xFF1E3CC8);

  // Boards and glass in panes from one glass column to the next, so that
  // each pane lies by its columns.
  auto run = [&b](int32_t s, int32_t x, const std::vector<int32_t>& zs, int32_t gtop) {
    for (size_t k = 0; k + 1 < zs.size(); ++k) b.stretch(s, x, zs[k], x, zs[k + 1], gtop, nullptr, false);
    b.cap(s, x, zs.front(), x, zs.back());
  };
  auto runx = [&b](int32_t s, int32_t z, const std::vector<int32_t>& xs, int32_t gtop) {
    for (size_t k = 0; k + 1 < xs.size(); ++k) b.stretch(s, xs[k], z, xs[k + 1], z, gtop, nullptr, false);
    b.cap(s, xs.front(), z, xs.back(), z);
  };
  const std::vector<int32_t> col0 = columnsz(0), col2 = columnsz(2);
  // Record 0, the -x side board: glass beyond the bench stretch, the bench
  // doors (rows 2-5, records 30-33) in its gaps.
  run(0, -kX, {col0.begin(), col0.begin() + 4}, kSideGlassTop);
  b.stretch(0, -kX, -1344, -kX, -192, kBoardHeight);
  b.stretch(0, -kX, -96, -kX, 96, kBoardHeight);
  b.stretch(0, -kX, 192, -kX, 1344, kBoardHeight);
  run(0, -kX, {col0.begin() + 4, col0.end()}, kSideGlassTop);
  // Record 2, the +x side board: the box doors (rows 0 and 1, records 28
  // and 29) by the divider at z = 0.
  run(2, kX, {col2.begin(), col2.begin() + 10}, kSideGlassTop);
  b.stretch(2, kX, -kBoxStretchZ, kX, -120, kSideGlassTop);
  b.stretch(2, kX, -24, kX, 24, kSideGlassTop);
  b.stretch(2, kX, 120, kX, kBoxStretchZ, kSideGlassTop);
  run(2, kX, {col2.begin() + 10, col2.end()}, kSideGlassTop);
  for (int32_t s : {0, 2}) {
    const int32_t x = s == 0 ? -kX : kX;
    b.paintedline(s, x, 0, fatred);
    b.paintedline(s, x, -kRinkBlueLineZ, fatblue);
    b.paintedline(s, x, kRinkBlueLineZ, fatblue);
  }
  // Records 1 and 3, the ends; the resurfacer gate (doors 6 and 7) in the
  // -z end.
  runx(1, -kZ, {-kRinkCornerX, -540, -480}, kEndGlassTop);
  runx(1, -kZ, {0, 540, kRinkCornerX}, kEndGlassTop);
  b.door(6, 1, -480, -kZ, -240, -kZ, -480, -kZ - 240, kEndGlassTop);
  b.door(7, 1, 0, -kZ, -240, -kZ, 0, -kZ - 240, kEndGlassTop);
  runx(3, kZ, {-kRinkCornerX, -540, 0, 540, kRinkCornerX}, kEndGlassTop);
  // Records 4-27: the four corners, six stretches each.
  const int32_t cx[4] = {kRinkCornerX, kRinkCornerX, -kRinkCornerX, -kRinkCornerX};
  const int32_t cz[4] = {kRinkCornerZ, -kRinkCornerZ, -kRinkCornerZ, kRinkCornerZ};
  for (int32_t c = 0; c < 4; ++c) {
    for (int32_t i = 0; i < kCornerSegments; ++i) {
      auto at = [&](int32_t k, int32_t* x, int32_t* z) {
        const double a = (c + static_cast<double>(k) / kCornerSegments) * std::numbers::pi / 2;
        *x = static_cast<int32_t>(std::lround(cx[c] + kRinkCornerRadius * std::sin(a)));
        *z = static_cast<int32_t>(std::lround(cz[c] + kRinkCornerRadius * std::cos(a)));
      };
      int32_t x0, z0, x1, z1;
      at(i, &x0, &z0);
      at(i + 1, &x1, &z1);
      b.stretch(4 + c * kCornerSegments + i, x0, z0, x1, z1, kEndGlassTop);
    }
  }
  // Advertisements, 1 in front of their board so that they are drawn over
  // it: two on each side board, one on each end; corners top-left,
  // top-right, bottom-right, bottom-left as seen from the rink.
  std::array<int32_t, kBoardAds> admat{};
  for (int32_t k = 0; k < kBoardAds; ++k) {
    admat[static_cast<size_t>(k)] = static_cast<int32_t>(m.materials.size());
    const char* which[3] = {"far", "mid", "near"};
    const char tagend[3] = {'F', 'M', 'N'};
    for (int32_t r = 0; r < 3; ++r) {
      const std::string tag = {'B', 'A', static_cast<char>('0' + k), tagend[r]};
      m.materials.push_back({"ad" + std::to_string(k) + which[r], tag, 0xFFF2F2EE, true, {}});
    }
  }
  const int32_t aduv = static_cast<int32_t>(m.uvs.size());
  m.uvs.push_back({0, 0});
  m.uvs.push_back({kAdFarWidth - 1, 0});
  m.uvs.push_back({kAdFarWidth - 1, kAdFarHeight - 1});
  m.uvs.push_back({0, kAdFarHeight - 1});
  auto advert = [&](int32_t s, int32_t ad, const std::vector<P3>& corners) {
    const int32_t f = face(m, corners, inward(corners[0][0], corners[0][2], corners[1][0], corners[1][2]),
                           admat[static_cast<size_t>(ad)]);
    OriModelFace& made = m.faces[static_cast<size_t>(f)];
    made.uvs.clear();
    for (int32_t v : made.vertices) {
      int32_t k = 0;
      for (size_t i = 0; i < corners.size(); ++i)
        if (corners[i] == m.points[static_cast<size_t>(v)]) k = static_cast<int32_t>(i);
      made.uvs.push_back(aduv + k);
    }
    made.flags = 0x80 | 0x1000;
    made.drawtype = 12;
    b.sides[static_cast<size_t>(s)].indices.push_back(f);
  };
  // Side boards: 1152 x 144 between the corners and the blue lines.
  constexpr int32_t kAdLow = 12, kAdHigh = 156, kAdNear = 2248, kAdFar = 3400;
  for (int32_t sz : {-1, 1}) {
    const int32_t za = sz * kAdNear, zb = sz * kAdFar;
    const int32_t zlo = std::min(za, zb), zhi = std::max(za, zb);
    // -x: seen from the rink +z is on the left; +x: -z is.
    advert(0, sz < 0 ? 0 : 1,
           {{-kX + 1, kAdHigh, zhi}, {-kX + 1, kAdHigh, zlo}, {-kX + 1, kAdLow, zlo}, {-kX + 1, kAdLow, zhi}});
    advert(2, sz < 0 ? 2 : 3,
           {{kX - 1, kAdHigh, zlo}, {kX - 1, kAdHigh, zhi}, {kX - 1, kAdLow, zhi}, {kX - 1, kAdLow, zlo}});
  }
  // Ends: 576 x 72 beside the goal.
  advert(1, 1, {{240, 120, -kZ + 1}, {816, 120, -kZ + 1}, {816, 48, -kZ + 1}, {240, 48, -kZ + 1}});
  advert(3, 2, {{816, 120, kZ - 1}, {240, 120, kZ - 1}, {240, 48, kZ - 1}, {816, 48, kZ - 1}});
  // Door rows: 0 and 1 the penalty-box doors (hinged at the divider), 2-5
  // the bench doors.
  b.door(0, 28, kX, -24, kX, -120, kX + 96, -24, kSideGlassTop);
  b.door(1, 29, kX, 24, kX, 120, kX + 96, 24, kSideGlassTop);
  b.door(2, 30, -kX, -1440, -kX, -1344, -kX - 96, -1440, kBoardHeight);
  b.door(3, 31, -kX, -96, -kX, -192, -kX - 96, -96, kBoardHeight);
  b.door(4, 32, -kX, 96, -kX, 192, -kX - 96, 96, kBoardHeight);
  b.door(5, 33, -kX, 1440, -kX, 1344, -kX - 96, 1440, kBoardHeight);
  for (int32_t s = 0; s < kArenaSections; ++s) {
    b.sides[static_cast<size_t>(s)].name = "side" + std::to_string(s);
    b.bsides[static_cast<size_t>(s)].name = "bside" + std::to_string(s);
    // The back faces are listed last first: the loader pairs them with the
    // glass of "side" by position, not by order.
    std::reverse(b.bsides[static_cast<size_t>(s)].indices.begin(), b.bsides[static_cast<size_t>(s)].indices.end());
    m.parts.push_back(b.sides[static_cast<size_t>(s)]);
    m.parts.push_back(b.bsides[static_cast<size_t>(s)]);
  }
  (void)b.red;
  (void)b.blue;

  // Benches on -x, home (0) toward -z; penalty boxes on +x, home toward -z.
  const int32_t back = kBehindBoards;
  b.partwall("benchz0", -kX - back, -kBenchStretchZ, -kX, -kBenchStretchZ, kSideGlassTop, {0, 0, 1});
  b.partwall("benchz1", -kX - back, kBenchStretchZ, -kX, kBenchStretchZ, kSideGlassTop, {0, 0, -1});
  b.partwall("benchdiv", -kX - back, 0, -kX, 0, kSideGlassTop, {0, 0, 1});
  b.partwall("benchbck", -kX - back, -kBenchStretchZ, -kX - back, kBenchStretchZ, kSideGlassTop, {1, 0, 0});
  b.partwall("penboxz0", kX, -kBoxStretchZ, kX + back, -kBoxStretchZ, kSideGlassTop, {0, 0, 1});
  b.partwall("penboxz1", kX, kBoxStretchZ, kX + back, kBoxStretchZ, kSideGlassTop, {0, 0, -1});
  b.partwall("penboxt0", kX, -24, kX + back, -24, kSideGlassTop, {0, 0, -1});
  b.partwall("penboxt1", kX, 24, kX + back, 24, kSideGlassTop, {0, 0, 1});
  b.partwall("penback", kX + back, -kBoxStretchZ, kX + back, kBoxStretchZ, kSideGlassTop, {-1, 0, 0});
  b.partwall("p_exit0", -kX - back, -720, -kX - back - 240, -720, 240, {0, 0, 1});
  b.partwall("p_exit1", -kX - back, 720, -kX - back - 240, 720, 240, {0, 0, -1});
  b.partwall("z_exit", -240, -kZ - 240, 240, -kZ - 240, 240, {0, 0, 1});
  b.named("benchx", {-kX - back, 0, 0});
  b.named("benchdiv", {-kX - back, 0, 0});
  b.named("benchz0", {-kX - back, 0, -kBenchStretchZ});
  b.named("benchz1", {-kX - back, 0, kBenchStretchZ});
  b.named("penboxt0", {kX + back, 0, -24});
  b.named("penboxt1", {kX + back, 0, 24});
  b.named("penboxz0", {kX + back, 0, -kBoxStretchZ});
  b.named("penboxz1", {kX + back, 0, kBoxStretchZ});
  // Seven bench seats a side, seat 0 nearest the end; three box seats a
  // side, seat 2 nearest the door.
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t sign = side == 0 ? -1 : 1;
    for (int32_t k = 0; k < 7; ++k)
      b.named("pbench" + std::to_string(side) + std::to_string(k), {-kX - 240, 0, sign * (1296 - 192 * k)});
    for (int32_t k = 0; k < 3; ++k)
      b.named("penbox" + std::to_string(side) + std::to_string(k), {kX + 240, 0, sign * (408 - 96 * k)});
  }
  // The board planes, the lamps, the goals, the glass test values.
  b.named("minx", {-kX, 0, 0});
  b.named("maxx", {kX, 0, 0});
  b.named("minz", {0, 0, -kZ});
  b.named("maxz", {0, 0, kZ});
  b.named("rlite0", {0, 900, -kZ - 120});
  b.named("glite0", {360, 900, -kZ - 120});
  b.named("rlite1", {0, 900, kZ + 120});
  b.named("glite1", {-360, 900, kZ + 120});
  b.named("goal0", {0, 0, kRinkGoalLineZ});
  b.named("goal1", {0, 0, -kRinkGoalLineZ});
  b.named("b00", {-kX, kBoardHeight, 0});
  // Glass columns at the top of the glass: gt0nn on board 0, gt1nn on the
  // -z end, gt2nn on board 2, gt3nn on the +z end.
  for (int32_t board = 0; board < 4; ++board) {
    char name[8];
    if (board == 0 || board == 2) {
      const std::vector<int32_t> zs = columnsz(board);
      for (size_t k = 0; k < zs.size(); ++k) {
        std::snprintf(name, sizeof name, "gt%d%02d", board, static_cast<int>(k));
        const int32_t x = board == 0 ? -kX : kX;
        b.named(name, {x, glasstop(x, zs[k]) == kEndGlassTop ? kSideGlassTop : glasstop(x, zs[k]), zs[k]});
      }
    } else {
      for (int32_t k = 0; k < 5; ++k) {
        std::snprintf(name, sizeof name, "gt%d%02d", board, k);
        b.named(name, {-kRinkCornerX + 540 * k, kEndGlassTop, board == 1 ? -kZ : kZ});
      }
    }
  }
  return m;
}

std::vector<uint8_t> arena_board_image() {
  const OriModel m = arena_board_model();
  std::vector<uint8_t> image = ori_image(m);
  // The material table's address (offset 52), 24 bytes an entry, the
  // texture word at 12.
  auto word = [&image](size_t at) {
    return uint32_t{image[at]} | uint32_t{image[at + 1]} << 8 | uint32_t{image[at + 2]} << 16 |
           uint32_t{image[at + 3]} << 24;
  };
  const size_t table = word(52);
  for (size_t i = 0; i < m.materials.size(); ++i) {
    const std::string& name = m.materials[i].name;
    if (name.size() < 5 || name.rfind("ad", 0) != 0 || name.substr(name.size() - 3) != "far") continue;
    const size_t at = table + 24 * i + 12;
    const uint32_t t = word(at) | kAdvertisingBit;
    for (int32_t b = 0; b < 4; ++b) image[at + static_cast<size_t>(b)] = static_cast<uint8_t>(t >> (8 * b));
  }
  return image;
}

std::string arena_board_sponsor(const std::vector<std::string>& sponsors, int32_t arena, int32_t k) {
  if (sponsors.empty()) return "ZEBOR";
  return sponsors[static_cast<size_t>(2 * arena + 2 + k) % sponsors.size()];
}

OriModel arena_net_model(bool high) {
  OriModel m;
  const int32_t post = material(m, "post", 0xFFD21E1E);
  const int32_t mesh = material(m, "mesh", 0xFFF0F0F0);
  const int32_t w = 144, h = 192, d = 96, t = high ? 6 : 3;
  auto bar = [&](const std::string& name, const std::vector<std::vector<P3>>& quads,
                 const std::vector<std::array<double, 3>>& toward, int32_t mat) {
    OriModelPart p{name, {}, false, 0, 0};
    for (size_t i = 0; i < quads.size(); ++i) p.indices.push_back(face(m, quads[i], toward[i], mat));
    m.parts.push_back(p);
  };
  // Posts: a front and a side face each (high detail also the back).
  for (int32_t s : {-1, 1}) {
    const int32_t x = s * w;
    std::vector<std::vector<P3>> q = {{{x - t, h, -t}, {x + t, h, -t}, {x + t, 0, -t}, {x - t, 0, -t}},
                                      {{x + s * t, h, -t}, {x + s * t, h, t}, {x + s * t, 0, t}, {x + s * t, 0, -t}}};
    std::vector<std::array<double, 3>> to = {{0, 0, -1}, {static_cast<double>(s), 0, 0}};
    if (high) {
      q.push_back({{x - t, h, t}, {x + t, h, t}, {x + t, 0, t}, {x - t, 0, t}});
      to.push_back({0, 0, 1});
    }
    bar(s < 0 ? "LPOST" : "RPOST", q, to, post);
  }
  bar("XPOST", {{{-w, h + t, -t}, {w, h + t, -t}, {w, h - t, -t}, {-w, h - t, -t}}}, {{0, 0, -1}}, post);
  bar("CNTRPOST", {{{-w, 2 * t, d}, {w, 2 * t, d}, {w, 0, d}, {-w, 0, d}}}, {{0, 0, -1}}, post);
  bar("MESH",
      {{{-w, h, 0}, {-w, h, d}, {-w, 0, d}, {-w, 0, 0}},
       {{w, h, 0}, {w, h, d}, {w, 0, d}, {w, 0, 0}},
       {{-w, h, d}, {w, h, d}, {w, 0, d}, {-w, 0, d}}},
      {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}}, mesh);
  bar("TOP", {{{-w, h, 0}, {w, h, 0}, {w, h, d}, {-w, h, d}}}, {{0, -1, 0}}, mesh);
  m.namedpoints.push_back({"LPOST", point(m, {-w, 0, 0})});
  m.namedpoints.push_back({"RPOST", point(m, {w, 0, 0})});
  return m;
}

std::vector<std::pair<int32_t, int32_t>> arena_clock_spots() { return {{3, 3}, {29, 3}}; }

std::vector<MkShape> arena_board_shapes(int32_t arena, const std::vector<std::string>& ads) {
  // 0 the boards, 1 lamp casing, 2 lamp off, 3 goal lamp on, 4 penalty
  // lamp on; the boards tinted a little per arena; 5-9 the advertisements'
  // grounds and letters, colours the arena's range already holds.
  const uint32_t boards = 0xF2F2EE - static_cast<uint32_t>(arena % 5) * 0x040404;
  const std::vector<uint32_t> colours = {boards,   0x202428, 0x5A5A5A, 0xFF2810, 0xF0B020,
                                         0x1030C0, 0xFFFFFF, 0xC01010, 0x101010, 0xFFE040};
  std::vector<uint32_t> own(256, 0xFF000000u);
  for (size_t i = 0; i < colours.size(); ++i) own[i] = 0xFF000000u | colours[i];
  own[255] = 0;
  std::vector<MkShape> shapes;
  MkShape pal;
  pal.tag = "!pal";
  pal.type = kPaletteRGB8;
  pal.width = static_cast<int32_t>(colours.size());
  pal.height = 1;
  pal.centrex = static_cast<int16_t>(colours.size());
  for (uint32_t c : colours) {
    pal.rows.push_back(static_cast<uint8_t>(c >> 16));
    pal.rows.push_back(static_cast<uint8_t>(c >> 8));
    pal.rows.push_back(static_cast<uint8_t>(c));
  }
  shapes.push_back(pal);
  auto picture = [&](const std::string& tag, int32_t w, int32_t h, int32_t posx, auto pixel) {
    MkShape s;
    s.tag = tag;
    s.type = kType8;
    s.width = w;
    s.height = h;
    s.posx = posx;
    s.centrex = static_cast<int16_t>(w / 2);
    s.centrey = static_cast<int16_t>(h);
    s.rows = mk_shape_rows(kType8, w, h, pixel);
    s.palette.type = kClutARGB;
    s.palette.colours = own;
    shapes.push_back(s);
  };
  picture("SWCH", 4, 4, 0, [](int32_t, int32_t) { return 0u; });
  // A lamp: a casing round a light of 10 x 8.
  auto lamp = [](uint32_t light) {
    return [light](int32_t x, int32_t y) -> uint32_t { return x == 0 || x == 11 || y == 0 || y == 9 ? 1u : light; };
  };
  picture("GLOF", 12, 10, 4, lamp(2));
  picture("GLON", 12, 10, 16, lamp(3));
  picture("PLOF", 12, 10, 28, lamp(2));
  picture("PLON", 12, 10, 40, lamp(4));
  // The arena's game clock "TIME": minutes and seconds at hot spot 0 (the
  // seconds 12 pixels right of the minutes, a colon between), the period at
  // hot spot 1, on the lamp casing's colour in a frame of the boards'.
  picture("TIME", kArenaClockWidth, kArenaClockHeight, 52, [](int32_t x, int32_t y) -> uint32_t {
    if (x == 0 || y == 0 || x == kArenaClockWidth - 1 || y == kArenaClockHeight - 1) return 0u;
    if (x == kArenaClockColonX && (y == 5 || y == 7)) return 4u;
    return 1u;
  });
  shapes.back().centrex = 0;
  shapes.back().centrey = 0;
  shapes.back().hotspots = arena_clock_spots();
  // The advertisements: the sponsor's name in letters 2 pixels a dot on the
  // near picture, 1 on the middle one; the far picture the middle one
  // halved (a pixel is ink when any of its four is).
  static const MkGlyphs glyphs = mk_master_glyphs(nullptr);
  constexpr uint8_t kGround[4] = {5, 7, 6, 8}, kInk[4] = {6, 6, 5, 9};
  // On the page each advertisement takes a row of 16 below the lamps:
  // near, middle, far side by side.
  for (size_t k = 0; k < ads.size() && k < static_cast<size_t>(kBoardAds); ++k) {
    const uint8_t ground = kGround[k], ink = kInk[k];
    MkCanvas nearc(kAdNearWidth, kAdNearHeight, ground), mid(kAdMiddleWidth, kAdMiddleHeight, ground);
    FontStyle big;
    big.scale = 2;
    mk_draw_word_centred(nearc, glyphs, ads[k], kAdNearWidth / 2, kAdNearHeight / 2, big, ink);
    mk_draw_word_centred(mid, glyphs, ads[k], kAdMiddleWidth / 2, kAdMiddleHeight / 2, FontStyle{}, ink);
    auto far = [&mid, ground, ink](int32_t x, int32_t y) -> uint32_t {
      for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx)
          if (mid.at(2 * x + dx, 2 * y + dy) == ink) return ink;
      return ground;
    };
    const std::string tag = {'B', 'A', static_cast<char>('0' + k)};
    const int32_t row = 16 + 16 * static_cast<int32_t>(k);
    picture(tag + "F", kAdFarWidth, kAdFarHeight, kAdNearWidth + kAdMiddleWidth, far);
    shapes.back().posy = row;
    picture(tag + "M", kAdMiddleWidth, kAdMiddleHeight, kAdNearWidth,
            [&mid](int32_t x, int32_t y) -> uint32_t { return mid.at(x, y); });
    shapes.back().posy = row;
    picture(tag + "N", kAdNearWidth, kAdNearHeight, 0, [&nearc](int32_t x, int32_t y) -> uint32_t { return nearc.at(x, y); });
    shapes.back().posy = row;
  }
  return shapes;
}

std::vector<MkShape> arena_light_shapes(int32_t set) {
  // A round spot of light, bright in the middle and fading to nothing at
  // its rim: 16 levels of the set's light colour (warm white; the dimmed
  // set 28 a darker blue-white), 255 see-through beyond the rim.
  const bool dimmed = set == kArenaDimmedLights;
  const uint32_t light = dimmed ? 0x8090B0 : 0xFFF4DC;
  std::vector<uint32_t> own(256, 0xFF000000u);
  for (uint32_t k = 0; k < 16; ++k) {
    uint32_t c = 0;
    for (int32_t shift : {16, 8, 0}) c |= (((light >> shift) & 0xFFu) * (k + 1) / 16) << shift;
    own[k] = 0xFF000000u | c;
  }
  own[255] = 0;
  MkShape s;
  s.tag = "LITE";
  s.type = kType8;
  s.width = kArenaLightSize;
  s.height = kArenaLightSize;
  s.centrex = static_cast<int16_t>(kArenaLightSize / 2);
  s.centrey = static_cast<int16_t>(kArenaLightSize / 2);
  s.rows = mk_shape_rows(kType8, kArenaLightSize, kArenaLightSize, [](int32_t x, int32_t y) -> uint32_t {
    const double r = kArenaLightSize / 2.0, dx = x + 0.5 - r, dy = y + 0.5 - r;
    const double d = std::sqrt(dx * dx + dy * dy) / r;
    if (d >= 1.0) return 255u;
    return static_cast<uint32_t>(std::lround(15.0 * (1.0 - d * d)));
  });
  s.palette.type = kClutARGB;
  s.palette.colours = own;
  return {s};
}

int32_t arena_crowd_height(int32_t behind) { return kCrowdBaseY + (behind - kCrowdFront) * 4 / 5; }

namespace {

// A textured face over the whole crowd picture (corners top-left,
// top-right, bottom-right, bottom-left; a triangle takes the first three).
void crowdface(OriModel& m, const std::vector<P3>& corners, int32_t mat, std::vector<int32_t>* part) {
  // Seen from the rink side and from above.
  const double cx = (corners[0][0] + corners[1][0]) / 2.0, cz = (corners[0][2] + corners[1][2]) / 2.0;
  const int32_t f = face(m, corners, {-cx, 4000.0, -cz}, mat);
  OriModelFace& made = m.faces[static_cast<size_t>(f)];
  // face() may have reversed the loop: texture corners follow the points.
  made.uvs.clear();
  for (int32_t v : made.vertices) {
    const P3& p = m.points[static_cast<size_t>(v)];
    int32_t k = 0;
    for (size_t i = 0; i < corners.size(); ++i)
      if (corners[i] == p) k = static_cast<int32_t>(i);
    made.uvs.push_back(k);
  }
  made.flags = 0x80 | 0x1000;
  made.drawtype = 12;
  part->push_back(f);
}

}  // namespace

OriModel arena_crowd_model() {
  OriModel m;
  m.texturefile = "crowd00.fsh";
  const int32_t seats = static_cast<int32_t>(m.materials.size());
  m.materials.push_back({"crowd", "CRWD", 0xFF606070, true, {}});
  const char* corners[9] = {"trca", "trcb", "tlca", "tlcb", "brca", "brcb", "blca", "blcb", "uprc"};
  for (const char* c : corners) m.materials.push_back({c, "CRWD", 0xFF606070, true, {}});
  m.uvs = {{0, 0}, {kCrowdPictureWidth - 1, 0}, {kCrowdPictureWidth - 1, kCrowdPictureHeight - 1},
           {0, kCrowdPictureHeight - 1}};
  const char* tiernames[kCrowdTiers] = {"lowercrd", "uppercrd", "highcrd"};
  OriModelPart flashy{"flashy", {}, false, 0, 0};
  OriModelPart spotty{"spotty", {}, false, 0, 0};
  std::vector<OriModelPart> tiers;
  for (int32_t t = 0; t < kCrowdTiers; ++t) {
    OriModelPart tier{tiernames[t], {}, false, 0, 0};
    const int32_t a = kCrowdFront + t * kCrowdTierDepth, b = a + kCrowdTierDepth;
    const int32_t ya = arena_crowd_height(a), yb = arena_crowd_height(b);
    const int32_t xa = 2040 + a, xb = 2040 + b, za = 4800 + a, zb = 4800 + b;
    // The straight stretches: sides along z, ends along x, in segments;
    // each corner (top, bottom) as two triangles (right, left; a, b).
    auto stretch = [&](bool side, int32_t sign) {
      const int32_t half = side ? za : xa;
      const int32_t n = (2 * half + kCrowdSegment - 1) / kCrowdSegment;
      for (int32_t k = 0; k < n; ++k) {
        const int32_t u0 = -half + 2 * half * k / n, u1 = -half + 2 * half * (k + 1) / n;
        std::vector<P3> q;
        if (side) q = {{sign * xb, yb, u0}, {sign * xb, yb, u1}, {sign * xa, ya, u1}, {sign * xa, ya, u0}};
        else q = {{u0, yb, sign * zb}, {u1, yb, sign * zb}, {u1, ya, sign * za}, {u0, ya, sign * za}};
        crowdface(m, q, seats, &tier.indices);
        if (t == 0) spotty.indices.push_back(tier.indices.back());
      }
    };
    stretch(true, 1);
    stretch(true, -1);
    stretch(false, 1);
    stretch(false, -1);
    // Corners: t/b = +z/-z, r/l = +x/-x.
    int32_t c = 0;
    for (int32_t sz : {1, -1}) {
      for (int32_t sx : {1, -1}) {
        const int32_t ma = t == 0 ? seats + 1 + 2 * c : seats + 9, mb = t == 0 ? seats + 2 + 2 * c : seats + 9;
        crowdface(m, {{sx * xb, yb, sz * za}, {sx * xb, yb, sz * zb}, {sx * xa, ya, sz * za}}, ma, &tier.indices);
        flashy.indices.push_back(tier.indices.back());
        crowdface(m, {{sx * xb, yb, sz * zb}, {sx * xa, yb, sz * zb}, {sx * xa, ya, sz * za}}, mb, &tier.indices);
        flashy.indices.push_back(tier.indices.back());
        ++c;
      }
    }
    tiers.push_back(tier);
  }
  m.parts = tiers;
  m.parts.push_back(flashy);
  m.parts.push_back(spotty);
  return m;
}

namespace {

// Every picture after the file's palette (shape 0) carries the palette's
// colours as its own, entry 255 see-through: on a back end's texture page
// it is drawn through them, never through the palette of the moment.
void givecolours(std::vector<MkShape>* shapes, const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> own(256, 0xFF000000u);
  for (size_t i = 0; i < colours.size(); ++i) own[i] = 0xFF000000u | colours[i];
  own[255] = 0;
  for (size_t i = 1; i < shapes->size(); ++i) {
    (*shapes)[i].palette.type = kClutARGB;
    (*shapes)[i].palette.colours = own;
  }
}

}  // namespace

std::vector<MkShape> arena_crowd_shapes() {
  // 0 seats, 1 faces, 2 hair, 3-8 shirts, 9 flash white, 10 flash yellow:
  // colours the arena's own range already holds, so that the crowd takes
  // no palette entries from the ice, the lines and the shadows.
  const std::vector<uint32_t> colours = {0x303040, 0x98A0A8, 0x202020, 0xC01010, 0x1030C0,
                                         0xFFE040, 0xD02020, 0xFFFFFF, 0x2040E0, 0xFFFFFF, 0xFFE040};
  std::vector<MkShape> shapes;
  MkShape pal;
  pal.tag = "!pal";
  pal.type = kPaletteRGB8;
  pal.width = static_cast<int32_t>(colours.size());
  pal.height = 1;
  pal.centrex = static_cast<int16_t>(colours.size());
  for (uint32_t c : colours) {
    pal.rows.push_back(static_cast<uint8_t>(c >> 16));
    pal.rows.push_back(static_cast<uint8_t>(c >> 8));
    pal.rows.push_back(static_cast<uint8_t>(c));
  }
  shapes.push_back(pal);
  // Two rows of people, eight pixels apart: a head with hair over a shirt
  // whose colour changes from seat to seat.
  MkShape crowd;
  crowd.tag = "CRWD";
  crowd.type = kType8;
  crowd.width = kCrowdPictureWidth;
  crowd.height = kCrowdPictureHeight;
  crowd.rows = mk_shape_rows(kType8, kCrowdPictureWidth, kCrowdPictureHeight, [](int32_t x, int32_t y) -> uint32_t {
    const int32_t row = y / 16, yy = y % 16;
    const int32_t seat = (x + 4 * row) / 8, xx = (x + 4 * row) % 8;
    const uint32_t shirt = 3 + static_cast<uint32_t>((seat * 5 + row * 3) % 6);
    if (yy >= 2 && yy <= 3 && xx >= 3 && xx <= 5) return 2u;
    if (yy >= 4 && yy <= 6 && xx >= 3 && xx <= 5) return 1u;
    if (yy >= 7 && yy <= 13 && xx >= 1 && xx <= 7) return shirt;
    return 0u;
  });
  shapes.push_back(crowd);
  auto flash = [&](const char* tag, int32_t size, int32_t posx, uint32_t centre, uint32_t ray) {
    MkShape f;
    f.tag = tag;
    f.type = kType8;
    f.width = f.height = size;
    f.posx = posx;
    f.centrex = f.centrey = static_cast<int16_t>(size / 2);
    const int32_t c = size / 2;
    f.rows = mk_shape_rows(kType8, size, size, [=](int32_t x, int32_t y) -> uint32_t {
      const int32_t dx = std::abs(x - c), dy = std::abs(y - c);
      if (dx <= 1 && dy <= 1) return centre;
      if (dx == 0 || dy == 0 || dx == dy) return ray;
      return 255u;
    });
    shapes.push_back(f);
  };
  flash("fla0", 9, kCrowdPictureWidth, 9u, 9u);
  flash("fla1", 7, kCrowdPictureWidth + 9, 10u, 10u);
  // Entry 255, round the flashes, is see-through.
  givecolours(&shapes, colours);
  return shapes;
}

namespace {

constexpr int32_t kBannerWidth = 128, kBannerHeight = 16;
// The roof's flag pictures have the size of a side's flag ("FLAG" of
// "iflag_%2d.fsh"), which takes their place on the roof.
constexpr int32_t kFlagWidth = kBoardPictureWidth, kFlagHeight = kBoardPictureHeight;

// A textured quad over a whole picture of the roof's texture file (corners
// top-left, top-right, bottom-right, bottom-left), seen from `toward`.
void roofpicture(OriModel& m, const std::vector<P3>& corners, const std::array<double, 3>& toward, int32_t mat,
                 int32_t firstuv, std::vector<int32_t>* part) {
  const int32_t f = face(m, corners, toward, mat);
  OriModelFace& made = m.faces[static_cast<size_t>(f)];
  made.uvs.clear();
  for (int32_t v : made.vertices) {
    const P3& p = m.points[static_cast<size_t>(v)];
    int32_t k = 0;
    for (size_t i = 0; i < corners.size(); ++i)
      if (corners[i] == p) k = static_cast<int32_t>(i);
    made.uvs.push_back(firstuv + k);
  }
  made.flags = 0x80 | 0x1000;
  made.drawtype = 12;
  part->push_back(f);
}

}  // namespace

OriModel arena_roof_model(int32_t arena) {
  OriModel m;
  char file[24];
  std::snprintf(file, sizeof file, "roof_%02d.fsh", arena);
  m.texturefile = file;
  const int32_t ceiling = material(m, "ceiling", 0xFF202020);
  const int32_t steel = material(m, "rafter", 0xFF98A0A8);
  m.materials.push_back({"BNNR", "BNNR", 0xFFFFFFFF, true, {}});
  m.materials.push_back({"FCAN", "FCAN", 0xFFFFFFFF, true, {}});
  m.materials.push_back({"FUSA", "FUSA", 0xFFFFFFFF, true, {}});
  const int32_t banner = 2 + 0, fcan = 2 + 1, fusa = 2 + 2;
  m.uvs = {{0, 0}, {kBannerWidth - 1, 0}, {kBannerWidth - 1, kBannerHeight - 1}, {0, kBannerHeight - 1},
           {0, 0}, {kFlagWidth - 1, 0}, {kFlagWidth - 1, kFlagHeight - 1}, {0, kFlagHeight - 1}};
  // The ceiling: one face over everything, seen from below.
  const int32_t cx = 2040 + 4000, cz = 4800 + 4000;
  OriModelPart roof{"roof", {}, false, 0, 0};
  roof.indices.push_back(face(m, {{-cx, kRoofHeight, -cz}, {cx, kRoofHeight, -cz}, {cx, kRoofHeight, cz},
                                  {-cx, kRoofHeight, cz}},
                              {0, -1, 0}, ceiling));
  for (int32_t f : roof.indices) m.faces[static_cast<size_t>(f)].drawtype = kFlat;
  // Rafters across the rink every 1600 units, 120 deep.
  OriModelPart rafters{"rafters", {}, false, 0, 0};
  for (int32_t z = -6400; z <= 6400; z += 1600) {
    const MeshRange r = addbox(m, {0, kRaftersBottom + 60, z}, {cx - 200, 60, 40}, steel);
    for (int32_t f = r.firstface; f < r.firstface + r.facecount; ++f) {
      m.faces[static_cast<size_t>(f)].drawtype = kFlat;
      rafters.indices.push_back(f);
    }
  }
  // The hanging pieces: a banner facing the rink over each end, a flag
  // over each side's stands.
  OriModelPart bnnr{"bnnr", {}, false, 0, 0};
  const int32_t bw = 1200, bt = 2600, bb = 2450;
  for (int32_t sz : {1, -1}) {
    const int32_t z = sz * 5100, left = -sz * bw;
    roofpicture(m, {{left, bt, z}, {-left, bt, z}, {-left, bb, z}, {left, bb, z}}, {0, 0, static_cast<double>(-sz)},
                banner, 0, &bnnr.indices);
  }
  const int32_t fw = 320, ft = 2500, fb = 2300;
  for (int32_t sx : {-1, 1}) {
    const int32_t x = sx * 3000, left = sx * fw;
    roofpicture(m, {{x, ft, left}, {x, ft, -left}, {x, fb, -left}, {x, fb, left}}, {static_cast<double>(-sx), 0, 0},
                sx < 0 ? fcan : fusa, 4, &bnnr.indices);
  }
  m.parts = {roof, rafters, bnnr};
  return m;
}

std::vector<MkShape> arena_roof_shapes(const std::string& name) {
  // Colours the arena's range already holds: 0 banner ground, 1 lettering,
  // 2 white, 3 red, 4 blue.
  const std::vector<uint32_t> colours = {0x1030C0, 0xFFE040, 0xFFFFFF, 0xC01010, 0x2040E0};
  std::vector<MkShape> shapes;
  shapes.push_back(mk_palette_shape(colours));
  MkCanvas banner(kBannerWidth, kBannerHeight, 0);
  static const MkGlyphs glyphs = mk_master_glyphs(nullptr);
  mk_draw_word_centred(banner, glyphs, name, kBannerWidth / 2, kBannerHeight / 2, FontStyle{}, 1);
  for (int32_t x = 0; x < kBannerWidth; ++x) banner.set(x, 0, 1), banner.set(x, kBannerHeight - 1, 1);
  shapes.push_back(mk_canvas_shape("BNNR", banner));
  // Stand-in flags: red and white, blue and white, in three bands.
  for (int32_t k = 0; k < 2; ++k) {
    MkCanvas flag(kFlagWidth, kFlagHeight, 2);
    for (int32_t y = 0; y < kFlagHeight; ++y)
      for (int32_t x = 0; x < kFlagWidth; ++x)
        if ((k == 0 ? x : y) * 3 / (k == 0 ? kFlagWidth : kFlagHeight) != 1) flag.set(x, y, k == 0 ? 3 : 4);
    shapes.push_back(mk_canvas_shape(k == 0 ? "FCAN" : "FUSA", flag));
  }
  givecolours(&shapes, colours);
  // One row on the 256-wide page "roof": the banner, then the two flags.
  shapes[1].posx = 0;
  shapes[2].posx = kBannerWidth;
  shapes[3].posx = kBannerWidth + kFlagWidth;
  return shapes;
}

int32_t arena_puck_elevation(int32_t view) {
  // Nine tilts 20 degrees apart: 0-4 from near the edge round to the axis,
  // 5-8 back towards the edge; the same for the top face's 9-17.
  const int32_t j = ((view % 9) + 9) % 9;
  return j <= 4 ? 10 + 20 * j : 10 + 20 * (8 - j);
}

namespace {

// Shades of black rubber from the deepest shadow to the sheen.
constexpr int32_t kPuckShades = 12;

std::vector<uint32_t> puckcolours() {
  std::vector<uint32_t> colours;
  for (int32_t i = 0; i < kPuckShades; ++i) {
    const auto g = static_cast<uint32_t>(14 + i * 118 / (kPuckShades - 1));
    colours.push_back((g << 16) | (g << 8) | std::min<uint32_t>(255, g + 6));
  }
  return colours;
}

struct V3 {
  double x, y, z;
};
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 unit(const V3& v) {
  const double l = std::sqrt(dot(v, v));
  return {v.x / l, v.y / l, v.z / l};
}

// The brightness (0-1) of the disc where the ray through (x, y), seen from
// +z, first meets it; negative where it misses. The disc's axis is a.
double puckray(double x, double y, const V3& a, const V3& light) {
  const double radius = kPuckDiameter / 2.0, half = kPuckThickness / 2.0;
  constexpr double kFar = 1e9;
  // The points of the ray P(t) = (x, y, t) between the two faces...
  const double h0 = x * a.x + y * a.y;
  double slablo = -kFar, slabhi = kFar;
  if (std::fabs(a.z) > 1e-9) {
    const double t1 = (-half - h0) / a.z, t2 = (half - h0) / a.z;
    slablo = std::min(t1, t2);
    slabhi = std::max(t1, t2);
  } else if (std::fabs(h0) > half) {
    return -1.0;
  }
  // ... and within the radius of the axis.
  const double qa = 1.0 - a.z * a.z, qb = -2.0 * h0 * a.z, qc = x * x + y * y - h0 * h0 - radius * radius;
  double cyllo = -kFar, cylhi = kFar;
  if (qa > 1e-12) {
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) return -1.0;
    cyllo = (-qb - std::sqrt(disc)) / (2.0 * qa);
    cylhi = (-qb + std::sqrt(disc)) / (2.0 * qa);
  } else if (qc > 0.0) {
    return -1.0;
  }
  const double lo = std::max(slablo, cyllo), hi = std::min(slabhi, cylhi);
  if (lo > hi) return -1.0;
  const V3 p{x, y, hi};
  const double h = dot(p, a);
  V3 normal;
  double relief = 0.0;
  if (slabhi <= cylhi) {
    // A face: the top one with a raised rim, the underside plain.
    normal = h > 0 ? a : V3{-a.x, -a.y, -a.z};
    const V3 r{p.x - h * a.x, p.y - h * a.y, p.z - h * a.z};
    if (h > 0 && std::sqrt(dot(r, r)) > radius - 1.6) relief = 0.12;
  } else {
    // The edge, knurled: fine grooves across it.
    normal = unit({p.x - h * a.x, p.y - h * a.y, p.z - h * a.z});
    // The angle round the axis, from two directions across it (the axis
    // has no x part, so x is one of them).
    const V3 across{0.0, a.z, -a.y};
    const double around = std::atan2(dot(normal, across), normal.x) + std::numbers::pi;
    relief = std::fmod(around * 18.0 / std::numbers::pi, 2.0) < 1.0 ? -0.06 : 0.0;
  }
  const double diffuse = std::max(0.0, dot(normal, light));
  // The sheen: light mirrored about the normal toward the viewer (+z).
  const double mirrored = 2.0 * dot(normal, light) * normal.z - light.z;
  const double sheen = mirrored > 0.0 ? 0.3 * std::pow(mirrored, 10.0) : 0.0;
  return std::clamp(0.06 + 0.34 * diffuse + sheen + relief, 0.0, 1.0);
}

MkShape puckview(int32_t view) {
  const double e = arena_puck_elevation(view) * std::numbers::pi / 180.0;
  // The axis toward the picture's top, tipped toward the viewer for the
  // top face and away from him for the underside.
  const double toward = view >= 9 ? 1.0 : -1.0;
  const V3 axis{0.0, std::cos(e), toward * std::sin(e)};
  // Lit from above the ice and a little from the left and the front.
  const V3 light = unit({-0.35 + 0.8 * axis.x, 0.8 * axis.y, 0.45 + 0.8 * axis.z});
  constexpr int32_t kSamples = 3;
  const double centre = kPuckPicture / 2.0;
  MkShape s;
  char tag[8];
  std::snprintf(tag, sizeof tag, "%04d", view);
  s.tag = tag;
  s.type = kType8;
  s.width = s.height = kPuckPicture;
  s.centrex = s.centrey = static_cast<int16_t>(kPuckPicture / 2);
  // Three rows of eight on the page "puck".
  s.posx = (view % 8) * kPuckPicture;
  s.posy = (view / 8) * kPuckPicture;
  s.rows = mk_shape_rows(kType8, kPuckPicture, kPuckPicture, [&](int32_t px, int32_t py) -> uint32_t {
    double sum = 0.0;
    int32_t hits = 0;
    for (int32_t sy = 0; sy < kSamples; ++sy) {
      for (int32_t sx = 0; sx < kSamples; ++sx) {
        const double x = px + (sx + 0.5) / kSamples - centre, y = centre - (py + (sy + 0.5) / kSamples);
        const double b = puckray(x, y, axis, light);
        if (b < 0.0) continue;
        sum += b;
        ++hits;
      }
    }
    // A pixel two-thirds covered is the disc's; the rest see-through.
    if (3 * hits < 2 * kSamples * kSamples) return 255u;
    return static_cast<uint32_t>(std::lround(sum / hits * (kPuckShades - 1)));
  });
  return s;
}

}  // namespace

std::vector<MkShape> arena_puck_shapes() {
  const std::vector<uint32_t> colours = puckcolours();
  std::vector<MkShape> shapes;
  shapes.push_back(mk_palette_shape(colours));
  for (int32_t view = 0; view < kPuckViews; ++view) shapes.push_back(puckview(view));
  givecolours(&shapes, colours);
  return shapes;
}

bool arena_models_archive_entries(std::vector<ArchiveEntry>* out, std::string*) {
  // The roof banners name the arena of the league's club of that number.
  LeagueSources league;
  std::string ignored;
  readLeagueSources(mk_content_dir(), &league, &ignored);
  for (int32_t arena = 0; arena < kRinkArenas; ++arena) {
    std::string name = "ZEBOR ARENA";
    for (const TeamSource& t : league.teams)
      if (t.id == arena && !t.arena.empty()) name = t.arena;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    char file[32];
    std::snprintf(file, sizeof file, "roof_%02d.ori", arena);
    out->push_back({file, ori_image(arena_roof_model(arena))});
    std::snprintf(file, sizeof file, "roof_%02d.fsh", arena);
    out->push_back({file, mk_shape_file(arena_roof_shapes(name))});
  }
  const std::vector<uint8_t> crowd = ori_image(arena_crowd_model());
  const std::vector<uint8_t> crowdshapes = mk_shape_file(arena_crowd_shapes());
  out->push_back({"crowd.ori", crowd});
  out->push_back({"crowdx.ori", crowd});
  out->push_back({"crowd00.fsh", crowdshapes});
  out->push_back({"crowdx00.fsh", crowdshapes});
  out->push_back({"lonet.ori", ori_image(arena_net_model(false))});
  out->push_back({"hinet.ori", ori_image(arena_net_model(true))});
  const std::vector<std::string> sponsors = rink_sponsors(nullptr);
  for (int32_t arena = 0; arena < kRinkArenas; ++arena) {
    char name[32];
    std::snprintf(name, sizeof name, "BRDS_%02d.FSH", arena);
    std::vector<std::string> ads;
    for (int32_t k = 0; k < kBoardAds; ++k) ads.push_back(arena_board_sponsor(sponsors, arena, k));
    out->push_back({name, mk_shape_file(arena_board_shapes(arena, ads))});
  }
  for (int32_t set = 0; set <= kArenaDimmedLights; ++set) {
    char name[32];
    std::snprintf(name, sizeof name, "lite_%02d.fsh", set);
    out->push_back({name, mk_shape_file(arena_light_shapes(set))});
  }
  // One puck for every arena.
  const std::vector<uint8_t> puck = mk_shape_file(arena_puck_shapes());
  for (int32_t arena = 0; arena < kRinkArenas; ++arena) {
    char name[32];
    std::snprintf(name, sizeof name, "puck_%02d.fsh", arena);
    out->push_back({name, puck});
  }
  return true;
}

}  // namespace mkdata
