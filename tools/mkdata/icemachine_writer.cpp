// The resurfacing machines and their track.
#include "mkdata/icemachine_writer.h"

#include <cmath>
#include <numbers>

namespace mkdata {

namespace {

constexpr uint8_t kType8 = 0x7B;
constexpr uint8_t kPaletteRGB8 = 0x24;
constexpr int32_t kRoller = 16;  // roller picture size

// Body, cab and trim colours of the two machines.
constexpr uint32_t kBody[2] = {0xFFE8E8E8, 0xFF2050A0};
constexpr uint32_t kCab[2] = {0xFF3070C0, 0xFFE0E0E0};

void setuvs(OriModel& m, const MeshRange& r) {
  for (int32_t f = r.firstface; f < r.firstface + r.facecount; ++f) {
    OriModelFace& face = m.faces[static_cast<size_t>(f)];
    face.uvs = {0, 1, 2, 3};
    face.flags = 0x80 | 0x1000;
    face.drawtype = 12;
  }
}

void flat(OriModel& m, const MeshRange& r) {
  for (int32_t f = r.firstface; f < r.firstface + r.facecount; ++f) m.faces[static_cast<size_t>(f)].drawtype = 10;
}

void faces(const MeshRange& r, std::vector<int32_t>* out) {
  for (int32_t f = r.firstface; f < r.firstface + r.facecount; ++f) out->push_back(f);
}

}  // namespace

std::vector<std::array<int32_t, 4>> icemachine_path() {
  std::vector<std::array<int32_t, 2>> lap;
  const int32_t cx = kTrackHalfX - kTrackCorner, cz = kTrackHalfZ - kTrackCorner;
  // Corner centres and the angle (x = cos, z = sin) each arc starts at,
  // going round with the heading growing: up the -x side first.
  const std::array<std::array<int32_t, 3>, 4> corners = {{{-cx, cz, 180}, {cx, cz, 90}, {cx, -cz, 0}, {-cx, -cz, -90}}};
  for (const auto& [x, z, start] : corners) {
    for (int32_t s = 0; s <= kTrackArcSteps; ++s) {
      const double a = (start - 90.0 * s / kTrackArcSteps) * std::numbers::pi / 180.0;
      lap.push_back({x + static_cast<int32_t>(std::lround(kTrackCorner * std::cos(a))),
                     z + static_cast<int32_t>(std::lround(kTrackCorner * std::sin(a)))});
    }
  }
  // lap[0] is where the -x straight ends; the lap starts where it begins,
  // the end of the last arc.
  const std::array<int32_t, 2> start = lap.back();
  std::vector<std::array<int32_t, 4>> path;
  path.push_back({kTrackGate[0], kTrackGate[1], kTrackInside[0], kTrackInside[1]});
  path.push_back({kTrackInside[0], kTrackInside[1], start[0], start[1]});
  std::array<int32_t, 2> at = start;
  for (const auto& p : lap) {
    if (p == at) continue;
    path.push_back({at[0], at[1], p[0], p[1]});
    at = p;
  }
  path.push_back(path[2]);  // never driven
  return path;
}

OriModel icemachine_track() {
  OriModel m;
  m.materials.push_back({"path", "", 0xFF000000, false, {}});
  OriModelPart part{"frospath", {}, false, 0, 0};
  for (const auto& s : icemachine_path()) {
    const auto a = static_cast<int32_t>(m.points.size());
    m.points.push_back({s[0], 0, s[1]});
    m.points.push_back({s[2], 0, s[3]});
    OriModelFace f;
    f.vertices = {a, a + 1};
    part.indices.push_back(static_cast<int32_t>(m.faces.size()));
    m.faces.push_back(f);
  }
  m.parts.push_back(part);
  return m;
}

OriModel icemachine_model(int32_t variant) {
  OriModel m;
  m.texturefile = variant == 0 ? "frostel.fsh" : "frostel2.fsh";
  m.materials.push_back({"body", "", kBody[variant & 1], false, {}});
  m.materials.push_back({"cab", "", kCab[variant & 1], false, {}});
  m.materials.push_back({"TR00", "TR00", 0xFFFFFFFF, true, {}});
  m.materials.push_back({"shadow", "", 0xFF505860, false, {}});
  m.uvs = {{0, 0}, {kRoller - 1, 0}, {kRoller - 1, kRoller - 1}, {0, kRoller - 1}};
  // Facing +z: the body, the cab over its front, the roller behind.
  const MeshRange body = addbox(m, {0, 60, 0}, {70, 50, 130}, 0);
  const MeshRange cab = addbox(m, {0, 140, 50}, {55, 30, 50}, 1);
  const MeshRange roller = addbox(m, {0, 18, -150}, {72, 16, 20}, 2);
  const MeshRange shadow = addgrid(m, {-85, 1, -175}, 1, 1, 170, 3);
  flat(m, body);
  flat(m, cab);
  setuvs(m, roller);
  // The shadow: one quad on the ice, longer than the machine.
  for (int32_t i = 0; i < shadow.pointcount; ++i) {
    auto& p = m.points[static_cast<size_t>(shadow.firstpoint + i)];
    if (p[2] != -175) p[2] = 185;
  }
  flat(m, shadow);
  OriModelPart stuff{"stuff", {}, false, 0, 0};
  faces(body, &stuff.indices);
  faces(cab, &stuff.indices);
  faces(roller, &stuff.indices);
  OriModelPart shade{"shadow", {}, false, 0, 0};
  faces(shadow, &shade.indices);
  m.parts = {stuff, shade};
  return m;
}

std::vector<MkShape> icemachine_shapes(int32_t variant) {
  std::vector<MkShape> shapes;
  MkShape pal;
  pal.tag = "!pal";
  pal.type = kPaletteRGB8;
  pal.width = 4;
  pal.height = 1;
  pal.centrex = 4;
  const uint32_t colours[4] = {0x303030, 0xB0B0B0, variant == 0 ? 0x3070C0u : 0xE0E0E0u, 0xF0F0F0};
  for (uint32_t c : colours) {
    pal.rows.push_back(static_cast<uint8_t>(c >> 16));
    pal.rows.push_back(static_cast<uint8_t>(c >> 8));
    pal.rows.push_back(static_cast<uint8_t>(c));
  }
  shapes.push_back(pal);
  // The roller: dark and light bands across it, each picture a third of a
  // band further on, so that three in turn look like it rolls.
  for (int32_t k = 0; k < 4; ++k) {
    MkShape s;
    s.tag = "TR0" + std::to_string(k);
    s.type = kType8;
    s.width = s.height = kRoller;
    s.posx = k * kRoller;
    const int32_t phase = k == 0 ? 0 : k - 1;
    s.rows = mk_shape_rows(kType8, kRoller, kRoller, [phase](int32_t, int32_t y) -> uint32_t {
      return ((y + 2 * phase) / 3) % 2 == 0 ? 0u : 1u;
    });
    shapes.push_back(s);
  }
  return shapes;
}

bool icemachine_archive_entries(std::vector<ArchiveEntry>* out, std::string*) {
  out->push_back({"frostel.ori", ori_image(icemachine_model(0))});
  out->push_back({"frostel.fsh", mk_shape_file(icemachine_shapes(0))});
  out->push_back({"frostel2.ori", ori_image(icemachine_model(1))});
  out->push_back({"frostel2.fsh", mk_shape_file(icemachine_shapes(1))});
  out->push_back({"frotrack.ori", ori_image(icemachine_track())});
  return true;
}

}  // namespace mkdata
