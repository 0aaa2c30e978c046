#include "mkdata/ori_writer.h"

#include <cstring>

namespace mkdata {

namespace {

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void word(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  put32(out, out.size() - 4, v);
}
void name(std::vector<uint8_t>& out, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
uint32_t here(const std::vector<uint8_t>& out) { return static_cast<uint32_t>(out.size()); }

}  // namespace

std::vector<uint8_t> ori_image(const OriModel& m) {
  std::vector<uint8_t> out(128, 0);
  out[0] = static_cast<uint8_t>(m.kind);
  // The index table first: faces, morphs and parts address it by entry.
  std::vector<int32_t> index;
  auto append = [&index](const std::vector<int32_t>& list) {
    const auto e = static_cast<int32_t>(index.size());
    index.insert(index.end(), list.begin(), list.end());
    return e;
  };
  std::vector<std::array<int32_t, 2>> facelists;
  for (const OriModelFace& f : m.faces) {
    std::vector<int32_t> v = f.vertices;
    if (f.next >= 0) v.push_back(f.next);
    const int32_t ve = append(v);
    const int32_t ue = f.uvs.empty() ? 0 : append(f.uvs);
    facelists.push_back({ve, ue});
  }
  std::vector<int32_t> morphlists, partlists;
  for (const OriModelMorph& mo : m.morphs) morphlists.push_back(append(mo.points));
  for (const OriModelPart& p : m.parts) partlists.push_back(p.range ? p.first : append(p.indices));

  int32_t deltas = 0;
  for (const OriModelMorph& mo : m.morphs) deltas += static_cast<int32_t>(mo.points.size());
  const auto base = static_cast<int32_t>(m.points.size());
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
      t |= 1u << 21 | static_cast<uint32_t>(bindings.size()) | static_cast<uint32_t>(mat.bindings.size()) << 10;
      bindings.insert(bindings.end(), mat.bindings.begin(), mat.bindings.end());
    }
    word(out, t);
    word(out, mat.colour);
    word(out, 0);
  }
  put32(out, 100, here(out));
  for (const auto& [face, tag] : bindings) {
    word(out, static_cast<uint32_t>(face));
    name(out, tag, 4);
  }

  put32(out, 56, static_cast<uint32_t>(m.morphs.size()));
  put32(out, 60, here(out));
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
    word(out, static_cast<uint32_t>(12 * b.firstpoint));
    word(out, 0);
    word(out, 0);
  }

  put32(out, 112, here(out));
  for (size_t level = 0; level < 4; ++level) {
    out[108 + level] = static_cast<uint8_t>(m.smoothing[level].size());
    for (const auto& pair : m.smoothing[level]) {
      word(out, static_cast<uint32_t>(12 * pair[0]));
      word(out, static_cast<uint32_t>(12 * pair[1]));
    }
  }
  if (!m.texturefile.empty()) {
    put32(out, 12, here(out));
    name(out, m.texturefile, m.texturefile.size() + 1);
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

OriModel ori_textured_cube(int32_t half) {
  OriModel m;
  m.texturefile = "cube.fsh";
  for (int32_t i = 0; i < 8; ++i) {
    m.points.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
  }
  m.uvs = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
  static constexpr int32_t kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : kQuads) {
    OriModelFace f;
    f.vertices = {q[0], q[1], q[2], q[3]};
    f.uvs = {0, 1, 2, 3};
    f.flags = 0x80 | 0x1000;
    m.faces.push_back(f);
  }
  m.materials.push_back({"cube", "CUBE", 0xFFFFFF, true, {}});
  return m;
}

}  // namespace mkdata
