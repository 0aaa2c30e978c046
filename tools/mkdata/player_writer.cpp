// Player bodies of boxes bound to the skeleton's bones.
#include "mkdata/player_writer.h"

#include <array>
#include <cmath>
#include <utility>

#include "match/playgame.h"

namespace mkdata {

namespace {

enum Material : int32_t { kJersey, kTrim, kPants, kSkin, kHelmet, kSkate, kPads, kMaterials };

// One box of a body: the bone it follows, the two points it spans (A to B,
// stretched by `extend` units past each end) and its half width across and
// half depth.
struct Piece {
  const char* bone;
  const char* a;
  const char* b;
  int32_t across, deep, extend;
  int32_t material;
};

// Skater pieces; the goalie swaps in broader pads and a bigger torso.
constexpr Piece kSkater[] = {
    {"torso", "pelvis", "back", 30, 18, 10, kJersey},  {"head", "neck", "head", 10, 11, 10, kHelmet},
    {"luarm", "lshldr", "lelbow", 8, 8, 4, kJersey},  {"llarm", "lelbow", "lwrist", 7, 7, 2, kTrim},
    {"lhand", "lwrist", "lhand", 6, 6, 3, kSkin},      {"ruarm", "rshldr", "relbow", 8, 8, 4, kJersey},
    {"rlarm", "relbow", "rwrist", 7, 7, 2, kTrim},     {"rhand", "rwrist", "rhand", 6, 6, 3, kSkin},
    {"luleg", "lhip", "lknee", 11, 11, 6, kPants},    {"llleg", "lknee", "lankle", 8, 8, 2, kTrim},
    {"lfoot", "lankle", "ltoe", 6, 8, 4, kSkate},      {"ruleg", "rhip", "rknee", 11, 11, 6, kPants},
    {"rlleg", "rknee", "rankle", 8, 8, 2, kTrim},      {"rfoot", "rankle", "rtoe", 6, 8, 4, kSkate},
};
constexpr Piece kGoalie[] = {
    {"torso", "pelvis", "back", 36, 22, 12, kJersey},  {"head", "neck", "head", 12, 12, 12, kHelmet},
    {"luarm", "lshldr", "lelbow", 10, 10, 4, kJersey}, {"llarm", "lelbow", "lwrist", 9, 9, 2, kTrim},
    {"lhand", "lwrist", "lhand", 12, 12, 6, kPads},    {"ruarm", "rshldr", "relbow", 10, 10, 4, kJersey},
    {"rlarm", "relbow", "rwrist", 9, 9, 2, kTrim},     {"rhand", "rwrist", "rhand", 14, 4, 8, kPads},
    {"luleg", "lhip", "lknee", 13, 13, 6, kPants},    {"llleg", "lknee", "lankle", 13, 13, 6, kPads},
    {"lfoot", "lankle", "ltoe", 7, 9, 4, kSkate},      {"ruleg", "rhip", "rknee", 13, 13, 6, kPants},
    {"rlleg", "rknee", "rankle", 13, 13, 6, kPads},    {"rfoot", "rankle", "rtoe", 7, 9, 4, kSkate},
};

// Perceived brightness of 0xRRGGBB.
int32_t brightness(uint32_t c) {
  return static_cast<int32_t>(((c >> 16) & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + (c & 0xFF) * 11);
}

int32_t rounded(double v) { return static_cast<int32_t>(std::lround(v)); }

// Adds a box from a to b (extended at both ends) and returns its points'
// first index. The box is made axis-aligned by the mesh kit, whose faces
// are wound outward, then its corners are moved onto the frame (across,
// along, deep), which keeps the kit's right-handed corner order and so the
// winding.
int32_t orientedbox(OriModel& m, Vec3 a, Vec3 b, const Piece& p) {
  Vec3 axis = b - a;
  const double len = length(axis);
  axis = len > 0 ? axis * (1.0 / len) : Vec3{0, 1, 0};
  // Across: perpendicular to the bone, horizontal where possible.
  Vec3 across = cross(axis, Vec3{0, 0, 1});
  if (length(across) < 1e-3) across = cross(axis, Vec3{1, 0, 0});
  across = normalised(across);
  const Vec3 deep = cross(across, axis);
  const Vec3 centre = (a + b) * 0.5;
  const double halflen = len * 0.5 + p.extend;
  const MeshRange r = addbox(m, {0, 0, 0}, {1, 1, 1}, p.material);
  for (int32_t i = 0; i < 8; ++i) {
    const double sx = (i & 1) ? p.across : -p.across;
    const double sy = (i & 2) ? halflen : -halflen;
    const double sz = (i & 4) ? p.deep : -p.deep;
    const Vec3 q = centre + across * sx + axis * sy + deep * sz;
    m.points[static_cast<size_t>(r.firstpoint + i)] = {rounded(q.x), rounded(q.y), rounded(q.z)};
  }
  return r.firstpoint;
}

}  // namespace

bool player_body(const SkeletonDef& skeleton, int32_t goalie, OriModel* out, std::string* error) {
  OriModel m;
  m.materials.resize(kMaterials);
  m.materials[kJersey] = {"TORB", "", 0xFF1B4F8C, false, {}};
  m.materials[kTrim] = {"trim", "", 0xFFF2F2F2, false, {}};
  m.materials[kPants] = {"pants", "", 0xFF202020, false, {}};
  m.materials[kSkin] = {"skin", "", 0xFFD8A880, false, {}};
  m.materials[kHelmet] = {"helmet", "", 0xFF1B4F8C, false, {}};
  m.materials[kSkate] = {"skate", "", 0xFF101010, false, {}};
  m.materials[kPads] = {"pads", "", 0xFFF0F0F0, false, {}};
  const auto& pieces = goalie ? kGoalie : kSkater;
  for (const Piece& p : pieces) {
    const int32_t a = skeleton.index(p.a), b = skeleton.index(p.b);
    bool bone = false;
    for (const SkelBoneDef& d : skeleton.bones) bone = bone || d.name == p.bone;
    if (a < 0 || b < 0 || !bone) {
      if (error) *error = std::string("player body: the skeleton lacks ") + p.bone;
      return false;
    }
    const int32_t first = orientedbox(m, skeleton.points[static_cast<size_t>(a)].rest,
                                      skeleton.points[static_cast<size_t>(b)].rest, p);
    // Both counts: binding converts the smoothing count of points, the
    // plain pass moves the plain count.
    m.bindings.push_back({p.bone, 8, 8, first});
  }
  for (OriModelFace& f : m.faces) f.drawtype = 10;
  OriModelPart body{"body", {}, false, 0, 0};
  for (int32_t f = 0; f < static_cast<int32_t>(m.faces.size()); ++f) body.indices.push_back(f);
  m.parts.push_back(body);
  *out = std::move(m);
  return true;
}

std::vector<uint8_t> player_uniform_table(const std::vector<TeamSource>& teams) {
  std::vector<std::array<uint32_t, 2>> table(kUniformCount, {kTeamDefaultColours[0], kTeamDefaultColours[1]});
  table[0] = {0x101010, 0xF0F0F0};
  for (int32_t t = 0; t < kUniformTeams && t < static_cast<int32_t>(teams.size()); ++t) {
    const UniformRow row = pguniformtable[static_cast<size_t>(t)];
    uint32_t dark = teams[static_cast<size_t>(t)].colours[0], light = teams[static_cast<size_t>(t)].colours[1];
    if (brightness(dark) > brightness(light)) std::swap(dark, light);
    for (int32_t k = 0; k < row.count; ++k) {
      const int32_t u = row.first - 164 + k;
      if (u <= 0 || u >= kUniformCount) continue;
      table[static_cast<size_t>(u)] = (k & 1) ? std::array<uint32_t, 2>{light, dark} : std::array<uint32_t, 2>{dark, light};
    }
  }
  std::vector<uint8_t> out = {'U', 'N', 'I', 'C'};
  auto put = [&out](uint32_t v) {
    for (int32_t b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  put(kUniformCount);
  for (const auto& [body, trim] : table) {
    put(body);
    put(trim);
  }
  return out;
}

bool player_archive_entries(const SkeletonDef& skeleton, const std::vector<TeamSource>& teams,
                            std::vector<ArchiveEntry>* out, std::string* error) {
  for (int32_t g = 0; g < 2; ++g) {
    OriModel m;
    if (!player_body(skeleton, g, &m, error)) return false;
    out->push_back({std::string(kPlayerBodyNames[g]) + ".ori", ori_image(m)});
  }
  out->push_back({"unicolr.dat", player_uniform_table(teams)});
  return true;
}

}  // namespace mkdata
