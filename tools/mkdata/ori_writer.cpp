/*
 * Turns a plain model description into one block of bytes, and builds simple meshes to fill such a
 * description. The image starts with a 128-byte header; each table is appended behind it while its
 * count and byte offset are written back into the header. Index lists are gathered first, since
 * faces, morphs and parts refer to entries of one shared table. On the mesh side each shape notes
 * the current list sizes, appends its points, passes its faces through one routine that settles
 * their winding, and returns the ranges it added. Point indices count from the start of the model,
 * so several shapes can share one.
 */
#include "mkdata/ori_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace mkdata {

namespace {

// Stores the low byte first whatever the machine's byte order. The four bytes must already exist,
// as those of the header do.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void word(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  put32(out, out.size() - 4, v);
}
// Writes exactly n bytes: longer strings are cut and shorter ones are filled with zeros. A string
// of n or more characters therefore gets no terminator.
void name(std::vector<uint8_t>& out, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
uint32_t here(const std::vector<uint8_t>& out) { return static_cast<uint32_t>(out.size()); }

}  // namespace

std::vector<uint8_t> ori_image(const OriModel& m) {
  // Header fields not set below keep the value 0, such as the texture file's offset when the model
  // names none.
  std::vector<uint8_t> out(128, 0);
  out[0] = static_cast<uint8_t>(m.kind);
  // The index table first: faces, morphs and parts address it by entry.
  std::vector<int32_t> index;
  // Returns the entry where the list begins, counted in table entries and not bytes. Equal lists
  // are stored again, not shared.
  auto append = [&index](const std::vector<int32_t>& list) {
    const auto e = static_cast<int32_t>(index.size());
    index.insert(index.end(), list.begin(), list.end());
    return e;
  };
  std::vector<std::array<int32_t, 2>> facelists;
  for (const OriModelFace& f : m.faces) {
    std::vector<int32_t> v = f.vertices;
    // The next face sits directly behind the vertices but is not part of the vertex count. Four
    // vertices and a next face take five entries, with the count still 4 and flag 0x800 marking
    // the extra one.
    if (f.next >= 0) v.push_back(f.next);
    const int32_t ve = append(v);
    // A face without texture coordinates gets entry 0, which is also a real entry of the table, so
    // the value alone does not tell the two cases apart.
    const int32_t ue = f.uvs.empty() ? 0 : append(f.uvs);
    facelists.push_back({ve, ue});
  }
  std::vector<int32_t> morphlists, partlists;
  for (const OriModelMorph& mo : m.morphs) morphlists.push_back(append(mo.points));
  // A range part stores its first number itself instead of a table entry; the flag word written
  // with the part tells them apart.
  for (const OriModelPart& p : m.parts) partlists.push_back(p.range ? p.first : append(p.indices));

  int32_t deltas = 0;
  for (const OriModelMorph& mo : m.morphs) deltas += static_cast<int32_t>(mo.points.size());
  const auto base = static_cast<int32_t>(m.points.size());
  // Morph deltas are stored as extra points behind the real ones. With 8 points and one morph of
  // 3, the total is 11, the real count is 8 and the deltas are points 8 to 10. Each morph needs
  // exactly one delta per point, or the numbering shifts.
  put32(out, 20, static_cast<uint32_t>(base + deltas));
  put32(out, 24, static_cast<uint32_t>(base));
  put32(out, 28, here(out));
  for (const auto& p : m.points)
    for (int32_t c : p) word(out, static_cast<uint32_t>(c));
  for (const OriModelMorph& mo : m.morphs)
    for (const auto& d : mo.deltas)
      for (int32_t c : d) word(out, static_cast<uint32_t>(c));

  put32(out, 36, here(out));
  for (const auto& uv : m.uvs) {
    word(out, static_cast<uint32_t>(uv[0]));
    word(out, static_cast<uint32_t>(uv[1]));
  }
  put32(out, 104, here(out));
  for (int32_t v : index) word(out, static_cast<uint32_t>(v));

  put32(out, 40, static_cast<uint32_t>(m.faces.size()));
  put32(out, 44, here(out));
  for (size_t i = 0; i < m.faces.size(); ++i) {
    const OriModelFace& f = m.faces[i];
    // Bits 3 to 15 come from the caller, the low three hold the vertex count, so a face can have
    // at most 7 vertices. Material and draw type fill the two upper bytes. Four vertices, flags
    // 0x1080 and material 2 give 0x21084.
    uint32_t flags = (f.flags & 0xFFF8u & ~0xFF0000u) | static_cast<uint32_t>(f.vertices.size() & 7);
    if (f.next >= 0) flags |= 0x800;
    flags |= static_cast<uint32_t>(f.material & 0xFF) << 16 | static_cast<uint32_t>(f.drawtype & 0xFF) << 24;
    word(out, flags);
    word(out, static_cast<uint32_t>(facelists[i][0]));
    word(out, static_cast<uint32_t>(facelists[i][1]));
  }

  // Texture bindings of all materials in one table, in material order.
  std::vector<std::pair<int32_t, std::string>> bindings;
  put32(out, 48, static_cast<uint32_t>(m.materials.size()));
  put32(out, 52, here(out));
  for (const OriModelMaterial& mat : m.materials) {
    name(out, mat.name, 8);
    name(out, mat.tag, 4);
    uint32_t t = mat.textured ? 1u << 20 : 0;
    if (!mat.bindings.empty()) {
      // The first binding takes bits 0 to 9 and the count bits 10 to 19, so each must stay below
      // 1024. Three bindings after five earlier ones give 0x200C05 for an untextured material.
      t |= 1u << 21 | static_cast<uint32_t>(bindings.size()) | static_cast<uint32_t>(mat.bindings.size()) << 10;
      bindings.insert(bindings.end(), mat.bindings.begin(), mat.bindings.end());
    }
    word(out, t);
    word(out, mat.colour);
    word(out, 0);
  }
  // The bindings can be written only now, because the loop over the materials collects them.
  put32(out, 100, here(out));
  for (const auto& [face, tag] : bindings) {
    word(out, static_cast<uint32_t>(face));
    name(out, tag, 4);
  }

  put32(out, 56, static_cast<uint32_t>(m.morphs.size()));
  put32(out, 60, here(out));
  // Runs through the morphs in the order their deltas were written. With 8 points and morphs of 3
  // and 2 points, the first starts at 8 and the second at 11.
  int32_t delta = base;
  for (size_t i = 0; i < m.morphs.size(); ++i) {
    name(out, m.morphs[i].name, 8);
    word(out, static_cast<uint32_t>(m.morphs[i].points.size()));
    word(out, static_cast<uint32_t>(morphlists[i]));
    word(out, static_cast<uint32_t>(delta));
    delta += static_cast<int32_t>(m.morphs[i].points.size());
  }

  put32(out, 64, static_cast<uint32_t>(m.parts.size()));
  put32(out, 68, here(out));
  for (size_t i = 0; i < m.parts.size(); ++i) {
    const OriModelPart& p = m.parts[i];
    name(out, p.name, 8);
    word(out, static_cast<uint32_t>(partlists[i]));
    word(out, static_cast<uint32_t>(p.range ? p.count : static_cast<int32_t>(p.indices.size())));
    word(out, p.range ? 4u : 0u);
  }

  // Writes one list of names and values; the header holds its count at countat and its offset in
  // the next word.
  auto nameds = [&out](size_t countat, const std::vector<std::pair<std::string, int32_t>>& list) {
    put32(out, countat, static_cast<uint32_t>(list.size()));
    put32(out, countat + 4, here(out));
    for (const auto& [n, v] : list) {
      name(out, n, 8);
      word(out, static_cast<uint32_t>(v));
    }
  };
  nameds(72, m.namedpoints);
  nameds(80, m.namedvalues);

  // Bindings and smoothing pairs address points by byte offset; the pivot
  // and matrix offsets are filled when the object is bound to a skeleton.
  put32(out, 88, static_cast<uint32_t>(m.bindings.size()));
  put32(out, 92, here(out));
  for (const OriModelBinding& b : m.bindings) {
    name(out, b.bone, 8);
    word(out, static_cast<uint32_t>(b.plain));
    word(out, static_cast<uint32_t>(b.smooth));
    // A point is three words, or 12 bytes, so first point 5 becomes 60.
    word(out, static_cast<uint32_t>(12 * b.firstpoint));
    word(out, 0);
    word(out, 0);
  }

  put32(out, 112, here(out));
  for (size_t level = 0; level < 4; ++level) {
    // The four levels follow each other behind a single offset, so a level is found by adding up
    // the counts before it. Each count is one byte, which limits a level to 255 pairs.
    out[108 + level] = static_cast<uint8_t>(m.smoothing[level].size());
    for (const auto& pair : m.smoothing[level]) {
      word(out, static_cast<uint32_t>(12 * pair[0]));
      word(out, static_cast<uint32_t>(12 * pair[1]));
    }
  }
  if (!m.texturefile.empty()) {
    put32(out, 12, here(out));
    // Asking for one character more than the name has adds the terminating zero. "cube.fsh" takes
    // 9 bytes and is then padded to 12.
    name(out, m.texturefile, m.texturefile.size() + 1);
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

// ---- the mesh kit -------------------------------------------------------------------

namespace {

using DVec = std::array<double, 3>;
// Working in doubles keeps the products of large integer coordinates from overflowing.
DVec asd(const IVec3& p) { return {double(p[0]), double(p[1]), double(p[2])}; }
DVec dsub(DVec a, DVec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double ddot(DVec a, DVec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Appends a face whose winding turns (p1 - p0) x (p2 - p1) toward `outward`.
void addface(OriModel& m, std::vector<int32_t> v, int32_t material, DVec outward) {
  DVec normal{0, 0, 0};
  // Newell's normal: robust for quads that are not quite flat.
  for (size_t i = 0; i < v.size(); ++i) {
    const DVec a = asd(m.points[static_cast<size_t>(v[i])]);
    const DVec b = asd(m.points[static_cast<size_t>(v[(i + 1) % v.size()])]);
    normal = {normal[0] + (a[1] - b[1]) * (a[2] + b[2]), normal[1] + (a[2] - b[2]) * (a[0] + b[0]),
              normal[2] + (a[0] - b[0]) * (a[1] + b[1])};
  }
  // Newell's normal follows the right-hand rule of the loop; the file's
  // winding is the opposite sense.
  if (ddot(normal, outward) > 0) std::reverse(v.begin(), v.end());
  OriModelFace f;
  f.vertices = std::move(v);
  f.material = material;
  m.faces.push_back(f);
}

// The mean of the vertices; the list must not be empty, as its size is the divisor.
DVec centroid(const OriModel& m, const std::vector<int32_t>& v) {
  DVec c{0, 0, 0};
  for (int32_t i : v) {
    const DVec p = asd(m.points[static_cast<size_t>(i)]);
    c = {c[0] + p[0], c[1] + p[1], c[2] + p[2]};
  }
  const double n = static_cast<double>(v.size());
  return {c[0] / n, c[1] / n, c[2] / n};
}

// Records where a shape starts, with counts of 0. It must run before the first point is added, and
// finish derives the counts from the growth since then.
MeshRange begin(const OriModel& m) {
  return {static_cast<int32_t>(m.points.size()), 0, static_cast<int32_t>(m.faces.size()), 0};
}
MeshRange finish(const OriModel& m, MeshRange r) {
  r.pointcount = static_cast<int32_t>(m.points.size()) - r.firstpoint;
  r.facecount = static_cast<int32_t>(m.faces.size()) - r.firstface;
  return r;
}

}  // namespace

MeshRange addbox(OriModel& m, IVec3 c, IVec3 h, int32_t material) {
  MeshRange r = begin(m);
  for (int32_t i = 0; i < 8; ++i) {
    m.points.push_back({c[0] + ((i & 1) ? h[0] : -h[0]), c[1] + ((i & 2) ? h[1] : -h[1]),
                        c[2] + ((i & 4) ? h[2] : -h[2])});
  }
  // Each row walks around one side of the box. Corners 1, 3, 7 and 5 all have bit 0 set, so they
  // form the +x side, and its centroid minus the centre points along +x.
  static constexpr int32_t kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : kQuads) {
    std::vector<int32_t> v;
    for (int32_t k : q) v.push_back(r.firstpoint + k);
    addface(m, v, material, dsub(centroid(m, v), asd(c)));
  }
  return finish(m, r);
}

MeshRange addlathe(OriModel& m, IVec3 c, const std::vector<std::array<int32_t, 2>>& profile, int32_t segments,
                   int32_t material) {
  MeshRange r = begin(m);
  if (segments < 3) segments = 3;
  std::vector<std::vector<int32_t>> rings;
  for (const auto& [radius, height] : profile) {
    std::vector<int32_t> ring;
    if (radius == 0) {
      // The single axis point is repeated for every segment, so the joining loop can index all
      // rings alike.
      ring.assign(static_cast<size_t>(segments), static_cast<int32_t>(m.points.size()));
      m.points.push_back({c[0], c[1] + height, c[2]});
    } else {
      for (int32_t i = 0; i < segments; ++i) {
        const double a = 2 * std::numbers::pi * i / segments;
        ring.push_back(static_cast<int32_t>(m.points.size()));
        m.points.push_back({c[0] + static_cast<int32_t>(std::lround(radius * std::cos(a))), c[1] + height,
                            c[2] + static_cast<int32_t>(std::lround(radius * std::sin(a)))});
      }
    }
    rings.push_back(ring);
  }
  for (size_t j = 0; j + 1 < rings.size(); ++j) {
    const double y0 = profile[j][1], y1 = profile[j + 1][1];
    const double r0 = profile[j][0], r1 = profile[j + 1][0];
    for (int32_t i = 0; i < segments; ++i) {
      const auto k = static_cast<size_t>(i), n = static_cast<size_t>((i + 1) % segments);
      std::vector<int32_t> v = {rings[j][k], rings[j + 1][k], rings[j + 1][n], rings[j][n]};
      // Points on the axis collapse the quad to a triangle.
      v.erase(std::unique(v.begin(), v.end()), v.end());
      if (v.size() > 1 && v.front() == v.back()) v.pop_back();
      if (v.size() < 3) continue;
      // The profile runs bottom to top with the solid to its inside: the
      // outward direction is the profile's tangent turned away from the axis.
      const DVec mid = centroid(m, v);
      DVec radial = dsub(mid, asd(c));
      radial[1] = 0;
      const double len = std::sqrt(ddot(radial, radial));
      if (len > 0) radial = {radial[0] / len, 0, radial[2] / len};
      // For a cylinder the bottom step has no height and a growing radius, giving a downward
      // direction; the wall points along the radius and the top step upward. A profile listed from
      // top to bottom would turn the faces inward.
      const DVec outward = {radial[0] * (y1 - y0), -(r1 - r0), radial[2] * (y1 - y0)};
      addface(m, v, material, outward);
    }
  }
  return finish(m, r);
}

MeshRange addcylinder(OriModel& m, IVec3 base, int32_t radius, int32_t height, int32_t segments, int32_t material) {
  // The two points of radius 0 close the ends. Eight segments make 18 points and 24 faces: 8 quads
  // for the wall and 8 triangles for each end.
  return addlathe(m, base, {{0, 0}, {radius, 0}, {radius, height}, {0, height}}, segments, material);
}

MeshRange addgrid(OriModel& m, IVec3 o, int32_t nx, int32_t nz, int32_t cell, int32_t material) {
  MeshRange r = begin(m);
  for (int32_t z = 0; z <= nz; ++z) {
    for (int32_t x = 0; x <= nx; ++x) m.points.push_back({o[0] + x * cell, o[1], o[2] + z * cell});
  }
  // Points lie row by row with x running fastest, nx + 1 to a row. A grid of 2 x 3 cells has 12
  // points and 6 faces.
  auto at = [&](int32_t x, int32_t z) { return r.firstpoint + z * (nx + 1) + x; };
  for (int32_t z = 0; z < nz; ++z) {
    for (int32_t x = 0; x < nx; ++x) {
      addface(m, {at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z + 1)}, material, {0, 1, 0});
    }
  }
  return finish(m, r);
}

MeshRange addextrusion(OriModel& m, const std::vector<std::array<int32_t, 2>>& polygon, int32_t z0, int32_t z1,
                       int32_t material) {
  MeshRange r = begin(m);
  const auto n = static_cast<int32_t>(polygon.size());
  // Fewer than three corners add nothing, and the range returned has counts of 0.
  if (n < 3) return r;
  for (int32_t z : {z0, z1}) {
    for (const auto& [x, y] : polygon) m.points.push_back({x, y, z});
  }
  // Keeps both caps facing outward when z1 lies below z0.
  const double dz = z1 >= z0 ? 1.0 : -1.0;
  // Each cap is a fan of n - 2 triangles from corner 0, which covers the polygon correctly only if
  // it is convex.
  for (int32_t i = 1; i + 1 < n; ++i) {
    addface(m, {r.firstpoint, r.firstpoint + i, r.firstpoint + i + 1}, material, {0, 0, -dz});
    addface(m, {r.firstpoint + n, r.firstpoint + n + i, r.firstpoint + n + i + 1}, material, {0, 0, dz});
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + 1) % n;
    // The edge turned a quarter clockwise points out of a counter-clockwise polygon: an edge (4,
    // 0) along the bottom gives (0, -4). A clockwise polygon would have its sides facing inward.
    const double ex = polygon[static_cast<size_t>(j)][0] - polygon[static_cast<size_t>(i)][0];
    const double ey = polygon[static_cast<size_t>(j)][1] - polygon[static_cast<size_t>(i)][1];
    addface(m, {r.firstpoint + i, r.firstpoint + j, r.firstpoint + n + j, r.firstpoint + n + i}, material,
            {ey, -ex, 0});
  }
  return finish(m, r);
}

OriModel ori_textured_cube(int32_t half) {
  OriModel m;
  m.texturefile = "cube.fsh";
  m.materials.push_back({"cube", "CUBE", 0xFFFFFF, true, {}});
  addbox(m, {0, 0, 0}, {half, half, half}, 0);
  m.uvs = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
  for (OriModelFace& f : m.faces) {
    // All six faces share the same four coordinates, matched to the vertices by position after
    // addface has settled their order.
    f.uvs = {0, 1, 2, 3};
    f.flags = 0x80 | 0x1000;
  }
  return m;
}

}  // namespace mkdata
