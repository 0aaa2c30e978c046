/*
 * Lays a skeleton description out as one byte image: a 52-byte header, then point names, rest
 * positions, bone names, bone records, mirror table and rest matrices. skel_image appends the
 * tables in that order and, just before each one, writes the current image size into the header as
 * that table's offset. The matrices of direction bones come from restframe, which works on the
 * rest points their refs name. The two arm functions build a matching skeleton and skin, tied
 * together by the bone names "upper" and "lower".
 */
#include "mkdata/skel_writer.h"

#include <cmath>
#include <cstring>

namespace mkdata {

namespace {

// Overwrites four bytes in place, low byte first. The image must already reach at + 4, which word
// ensures by growing it beforehand.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void word(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  put32(out, out.size() - 4, v);
}
void real(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  word(out, v);
}
void name8(std::vector<uint8_t>& out, const std::string& s) {
  // A name fills exactly eight bytes: shorter ones are padded with zeros, longer ones are cut, and
  // one of eight characters has no terminator.
  for (size_t i = 0; i < 8; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
uint32_t here(const std::vector<uint8_t>& out) { return static_cast<uint32_t>(out.size()); }

using V = std::array<double, 3>;
V sub(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V cross(V a, V b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
V unit(V a) {
  const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  // A zero vector stays zero, so parallel references in restframe give zero rows rather than a
  // division by zero.
  return l > 0 ? V{a[0] / l, a[1] / l, a[2] / l} : V{0, 0, 0};
}

// The rest frame of a direction bone, built as posing builds it.
std::array<float, 9> restframe(const SkelModel& m, const SkelModelBone& b) {
  auto at = [&](int k) {
    const auto& p = m.rest[static_cast<size_t>(b.refs[static_cast<size_t>(k)])];
    return V{p[0], p[1], p[2]};
  };
  const V a = sub(at(1), at(0));
  V row0, v;
  if (b.kind == 4) {
    row0 = unit(cross(sub(at(5), at(4)), a));
    v = a;
  } else {
    row0 = unit(a);
    v = b.kind == 5 ? cross(sub(at(3), at(2)), sub(at(5), at(4))) : sub(at(3), at(2));
  }
  // row1 is perpendicular to row0 and v, and row2 completes the frame. With row0 = (1, 0, 0) and v
  // along +y, row1 is (0, 0, 1) and row2 is (0, -1, 0).
  const V row1 = unit(cross(row0, v));
  const V row2 = cross(row0, row1);
  std::array<float, 9> r{};
  for (int c = 0; c < 3; ++c) {
    r[static_cast<size_t>(c)] = static_cast<float>(row0[static_cast<size_t>(c)]);
    r[static_cast<size_t>(3 + c)] = static_cast<float>(row1[static_cast<size_t>(c)]);
    r[static_cast<size_t>(6 + c)] = static_cast<float>(row2[static_cast<size_t>(c)]);
  }
  return r;
}

}  // namespace

std::vector<uint8_t> skel_image(const SkelModel& m) {
  const auto n = static_cast<uint32_t>(m.points.size());
  int32_t rotation = 0;
  // Kind 1 bones add one pose triple each. The two-bone arm has 1 root point and 2 such bones, so
  // 3 triples and 9 at byte 8.
  for (const SkelModelBone& b : m.bones) rotation += b.kind == 1;
  const int32_t triples = m.rootpoints + rotation;
  std::vector<uint8_t> out(52, 0);
  put32(out, 4, n);
  put32(out, 8, static_cast<uint32_t>(3 * triples));
  put32(out, 12, static_cast<uint32_t>(m.rootpoints));
  put32(out, 16, static_cast<uint32_t>(m.bones.size()));
  put32(out, 20, here(out));
  for (const std::string& p : m.points) name8(out, p);
  put32(out, 24, here(out));
  for (const auto& p : m.rest)
    for (float c : p) real(out, c);
  put32(out, 28, here(out));
  for (const SkelModelBone& b : m.bones) name8(out, b.name);
  put32(out, 32, here(out));
  for (const SkelModelBone& b : m.bones) {
    // Point references are stored as byte offsets into the rest table, 12 bytes a point: the
    // elbow, point 1, becomes 12.
    word(out, static_cast<uint32_t>(12 * b.pivot));
    word(out, static_cast<uint32_t>(12 * b.firstchild));
    word(out, 0);
    word(out, 0);
    word(out, 0);
    out.push_back(static_cast<uint8_t>(b.kind));
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(b.children));
    out.push_back(0);
    for (int32_t r : b.refs) word(out, static_cast<uint32_t>(12 * r));
  }
  put32(out, 36, here(out));
  for (int32_t t = 0; t < triples; ++t) {
    // Mirror entries stay plain triple indices, not byte offsets. A table that is not empty needs
    // at least `triples` entries.
    word(out, static_cast<uint32_t>(m.mirror.empty() ? t : m.mirror[static_cast<size_t>(t)]));
  }
  put32(out, 40, here(out));
  static constexpr std::array<float, 9> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (const SkelModelBone& b : m.bones) {
    for (float f : b.kind >= 2 ? restframe(m, b) : kIdentity) real(out, f);
  }
  return out;
}

SkelModel skel_two_bone_arm() {
  SkelModel m;
  m.points = {"shoulder", "elbow", "wrist"};
  m.rest = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}};
  m.rootpoints = 1;
  m.bones = {{"upper", 1, 0, 1, 1, {}}, {"lower", 1, 1, 2, 1, {}}};
  return m;
}

OriModel ori_two_bone_arm() {
  OriModel m;
  m.materials.push_back({"arm", "", 0xC08060, false, {}});
  const MeshRange upper = addbox(m, {50, 0, 0}, {50, 10, 10}, 0);
  const MeshRange lower = addbox(m, {150, 0, 0}, {50, 8, 8}, 0);
  m.bindings = {{"upper", upper.pointcount, upper.pointcount, upper.firstpoint},
                {"lower", lower.pointcount, lower.pointcount, lower.firstpoint}};
  // Box corners with odd index lie at +x: the upper box's elbow end is its
  // corners 1, 3, 5, 7; the lower box's elbow end its corners 0, 2, 4, 6.
  for (int32_t k = 0; k < 4; ++k) {
    m.smoothing[0].push_back({upper.firstpoint + 2 * k + 1, lower.firstpoint + 2 * k});
  }
  m.parts.push_back({"upper", {}, true, upper.firstface, upper.facecount});
  m.parts.push_back({"lower", {}, true, lower.firstface, lower.facecount});
  m.namedpoints.push_back({"hand", lower.firstpoint + 7});
  return m;
}

}  // namespace mkdata
