// Player bodies of boxes bound to the skeleton's bones.
#include "mkdata/player_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "match/playgame.h"
#include "mkdata/font_writer.h"
#include "mkdata/shape_writer.h"
#include "mkdata/wordmark.h"

namespace mkdata {

namespace {

enum Material : int32_t {
  kJersey, kTrim, kPants, kSkin, kHelmet, kSkate, kPads, kBack, kGlove, kFront, kShaft, kTape, kMask, kVisorGlass, kMaterials
};

// One piece of a body: the part it forms, the bone it follows, the two
// points it spans (A to B, stretched by `extend` units past each end), its
// half width across and half depth, and its material. `at` places a piece
// that hugs a joint (a cuff) on its bone: 0 spans A to B, otherwise the
// piece is centred `at` hundredths of the way from A to B.
struct Piece {
  const char* part;
  const char* bone;
  const char* a;
  const char* b;
  int32_t across, deep, extend;
  int32_t material;
  int32_t at = 0;
  int32_t forward = 0;  // the piece moved this far along the frame's depth
};

// Skater pieces; the goalie swaps in broader pads and a bigger torso.
constexpr Piece kSkater[] = {
    {"torso", "torso", "pelvis", "back", 30, 18, 10, kJersey}, {"neck", "neck", "back", "neck", 7, 7, 2, kSkin},
    {"head", "head", "neck", "head", 10, 11, 10, kHelmet},    {"luarm", "luarm", "lshldr", "lelbow", 8, 8, 4, kJersey},
    {"llarm", "llarm", "lelbow", "lwrist", 7, 7, 2, kJersey}, {"lhand", "lhand", "lwrist", "lhand", 6, 6, 3, kSkin},
    {"ruarm", "ruarm", "rshldr", "relbow", 8, 8, 4, kJersey}, {"rlarm", "rlarm", "relbow", "rwrist", 7, 7, 2, kJersey},
    {"rhand", "rhand", "rwrist", "rhand", 6, 6, 3, kSkin},    {"luleg", "luleg", "lhip", "lknee", 11, 11, 6, kPants},
    {"llleg", "llleg", "lknee", "lankle", 8, 8, 2, kTrim},    {"lfoot", "lfoot", "lankle", "ltoe", 6, 8, 4, kSkate},
    {"ruleg", "ruleg", "rhip", "rknee", 11, 11, 6, kPants},   {"rlleg", "rlleg", "rknee", "rankle", 8, 8, 2, kTrim},
    {"rfoot", "rfoot", "rankle", "rtoe", 6, 8, 4, kSkate},
};
constexpr Piece kGoalie[] = {
    {"torso", "torso", "pelvis", "back", 36, 22, 12, kJersey}, {"neck", "neck", "back", "neck", 8, 8, 2, kSkin},
    {"head", "head", "neck", "head", 12, 12, 12, kMask},       {"luarm", "luarm", "lshldr", "lelbow", 10, 10, 4, kJersey},
    {"llarm", "llarm", "lelbow", "lwrist", 9, 9, 2, kJersey},  {"lhand", "lhand", "lwrist", "lhand", 6, 6, 3, kSkin},
    {"ruarm", "ruarm", "rshldr", "relbow", 10, 10, 4, kJersey}, {"rlarm", "rlarm", "relbow", "rwrist", 9, 9, 2, kJersey},
    {"rhand", "rhand", "rwrist", "rhand", 6, 6, 3, kSkin},     {"luleg", "luleg", "lhip", "lknee", 13, 13, 6, kPants},
    {"llleg", "llleg", "lknee", "lankle", 14, 13, 6, kPads},   {"lfoot", "lfoot", "lankle", "ltoe", 7, 9, 4, kSkate},
    {"ruleg", "ruleg", "rhip", "rknee", 13, 13, 6, kPants},    {"rlleg", "rlleg", "rknee", "rankle", 14, 13, 6, kPads},
    {"rfoot", "rfoot", "rankle", "rtoe", 7, 9, 4, kSkate},
};
// The torso bodies: the jersey and the neck alone.
constexpr Piece kTorso[] = {
    {"torso", "torso", "pelvis", "back", 30, 18, 10, kJersey},
    {"neck", "neck", "back", "neck", 7, 7, 2, kSkin},
};
// Hands of the overlays: a skater's gloves with their cuffs, bare fists
// with the sleeves' cuffs, and a goalie's catcher (the wide round mitt)
// and blocker (the flat board); a right-handed goalie catches with his
// left hand.
constexpr Piece kGloves[] = {
    {"lhand", "lhand", "lwrist", "lhand", 8, 8, 5, kGlove},  {"rhand", "rhand", "rwrist", "rhand", 8, 8, 5, kGlove},
    {"lcuff", "llarm", "lelbow", "lwrist", 9, 9, 5, kGlove, 85}, {"rcuff", "rlarm", "relbow", "rwrist", 9, 9, 5, kGlove, 85},
};
constexpr Piece kFists[] = {
    {"lhand", "lhand", "lwrist", "lhand", 6, 6, 3, kSkin},    {"rhand", "rhand", "rwrist", "rhand", 6, 6, 3, kSkin},
    {"lcuff", "llarm", "lelbow", "lwrist", 8, 8, 3, kTrim, 88}, {"rcuff", "rlarm", "relbow", "rwrist", 8, 8, 3, kTrim, 88},
};
constexpr Piece kCatcherLeft[] = {
    {"lhand", "lhand", "lwrist", "lhand", 18, 16, 10, kPads}, {"rhand", "rhand", "rwrist", "rhand", 20, 4, 14, kGlove},
    {"lcuff", "llarm", "lelbow", "lwrist", 11, 11, 6, kPads, 85}, {"rcuff", "rlarm", "relbow", "rwrist", 11, 11, 6, kGlove, 85},
};
constexpr Piece kCatcherRight[] = {
    {"lhand", "lhand", "lwrist", "lhand", 20, 4, 14, kGlove}, {"rhand", "rhand", "rwrist", "rhand", 18, 16, 10, kPads},
    {"lcuff", "llarm", "lelbow", "lwrist", 11, 11, 6, kGlove, 85}, {"rcuff", "rlarm", "relbow", "rwrist", 11, 11, 6, kPads, 85},
};

// What each named body is made of and how finely: 0 the far version (open
// boxes, about 60 faces for a whole player), 1 the middle (four-sided
// capsules, about 150), 2 the near (six-sided rounded capsules, about 350).
struct BodyRecipe {
  const char* name;
  const Piece* pieces;
  int32_t count;
  int32_t level;
};
template <size_t N>
constexpr BodyRecipe recipe(const char* name, const Piece (&pieces)[N], int32_t level) {
  return BodyRecipe{name, pieces, static_cast<int32_t>(N), level};
}
// The visor: a thin tinted plate across the front of a skater's head.
constexpr Piece kVisor[] = {
    {"vizor", "head", "neck", "head", 12, 2, 5, kVisorGlass, 60, 12},
};
constexpr BodyRecipe kRecipes[kPlayerBodyCount] = {
    recipe("TORSO0", kTorso, 0),          recipe("TORSO1", kTorso, 1),          recipe("TORSO2", kTorso, 2),
    recipe("REFEREE", kSkater, 1),        recipe("PLAYER0", kSkater, 0),        recipe("PLAYER1", kSkater, 1),
    recipe("PLAYER2", kSkater, 2),        recipe("GOALIE0", kGoalie, 0),        recipe("GOALIE1", kGoalie, 1),
    recipe("GOALIE2", kGoalie, 2),        recipe("GLGLOV0", kCatcherRight, 1),  recipe("GRGLOV0", kCatcherLeft, 1),
    recipe("GLGLOV1", kCatcherRight, 2),  recipe("GRGLOV1", kCatcherLeft, 2),   recipe("PGLOV0", kGloves, 1),
    recipe("PGLOV1", kGloves, 2),         recipe("FISTS", kFists, 1),
};

// Sticks: the shaft along the stick bone from butt to heel, the taped
// blade from heel to tip (both follow the stick bone); a goalie's has a
// taller blade and the wide paddle above the heel.
constexpr Piece kStick[] = {
    {"shaft", "stick", "stikbutt", "stikheel", 3, 2, 2, kShaft},
    {"blade", "stick", "stikheel", "stiktip", 5, 1, 3, kTape},
};
constexpr Piece kGoalieStick[] = {
    {"shaft", "stick", "stikbutt", "stikheel", 3, 2, 2, kShaft},
    {"paddle", "stick", "stikheel", "stikbutt", 6, 2, 22, kShaft, 18},
    {"blade", "stick", "stikheel", "stiktip", 8, 1, 3, kTape},
};
constexpr BodyRecipe kStickRecipes[kPlayerStickCount] = {
    recipe("stick0", kStick, 0),        recipe("stick1", kStick, 1),        recipe("stick2", kStick, 2),
    recipe("lstick2", kStick, 2),       recipe("gstick0", kGoalieStick, 0), recipe("gstick1", kGoalieStick, 1),
    recipe("gstick2", kGoalieStick, 2),
};

// Perceived brightness of 0xRRGGBB.
int32_t brightness(uint32_t c) {
  return static_cast<int32_t>(((c >> 16) & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + (c & 0xFF) * 11);
}

// Channel by channel half way between two colours.
uint32_t mix(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int32_t s = 0; s < 24; s += 8) out |= ((((a >> s) & 0xFF) + ((b >> s) & 0xFF)) / 2) << s;
  return out;
}

// Least brightness (of 25500) between a team's home and away jersey.
constexpr int32_t kUniformContrast = 5000;

int32_t rounded(double v) { return static_cast<int32_t>(std::lround(v)); }

// The frame a piece lies in: its centre, its axis along the bone, across
// it (horizontal where possible) and its depth; (across, axis, deep) is
// right-handed like the mesh kit's (x, y, z), so a shape made by the kit
// and moved onto the frame keeps its outward winding.
struct PieceFrame {
  Vec3 centre, axis, across, deep;
  double halflen = 0;
};
PieceFrame pieceframe(Vec3 a, Vec3 b, const Piece& p) {
  PieceFrame f;
  Vec3 axis = b - a;
  const double len = length(axis);
  f.axis = len > 0 ? axis * (1.0 / len) : Vec3{0, 1, 0};
  Vec3 across = cross(f.axis, Vec3{0, 0, 1});
  if (length(across) < 1e-3) across = cross(f.axis, Vec3{1, 0, 0});
  f.across = normalised(across);
  f.deep = cross(f.across, f.axis);
  if (p.at > 0) {
    f.centre = a + (b - a) * (p.at / 100.0);
    f.halflen = p.extend;
  } else {
    f.centre = (a + b) * 0.5;
    f.halflen = len * 0.5 + p.extend;
  }
  f.centre = f.centre + f.deep * static_cast<double>(p.forward);
  return f;
}

// Kit points from first on, made about the origin with x and z in
// thousandths of the half width and depth, moved onto the frame.
void placepoints(OriModel& m, int32_t first, const PieceFrame& f, const Piece& p) {
  for (size_t i = static_cast<size_t>(first); i < m.points.size(); ++i) {
    const auto& k = m.points[i];
    const Vec3 q = f.centre + f.across * (k[0] * p.across / 1000.0) + f.axis * static_cast<double>(k[1]) +
                   f.deep * (k[2] * p.deep / 1000.0);
    m.points[i] = {rounded(q.x), rounded(q.y), rounded(q.z)};
  }
}

// Adds a box along a to b (extended at both ends) and returns its points'
// first index: corners 0-3 its -deep side, bit 2 along the axis.
int32_t orientedbox(OriModel& m, const PieceFrame& f, const Piece& p) {
  const int32_t h = rounded(f.halflen);
  const MeshRange r = addbox(m, {0, 0, 0}, {1000, h, 1000}, p.material);
  placepoints(m, r.firstpoint, f, p);
  return r.firstpoint;
}

// A rounded capsule along the piece: `segments` sides, its profile from
// tip to tip in thousandths of the half width and of the half length.
int32_t capsule(OriModel& m, const PieceFrame& f, const Piece& p, int32_t segments,
                const std::vector<std::array<int32_t, 2>>& shape) {
  std::vector<std::array<int32_t, 2>> profile;
  for (const auto& [r, y] : shape) profile.push_back({r, rounded(y * f.halflen / 1000.0)});
  const MeshRange r = addlathe(m, {0, 0, 0}, profile, segments, p.material);
  placepoints(m, r.firstpoint, f, p);
  return r.firstpoint;
}

// The torso box's back face (its corners 0-3, the -z side) shows the
// jersey picture "TORB" whole: textured
// drawing spreads a picture over a quad's corners from its top left,
// clockwise as seen from outside, so the corners start at the top (along
// the bone) corner followed by the other.
void jerseyface(OriModelFace& f, int32_t firstpoint, int32_t material) {
  const auto top = [firstpoint](int32_t point) { return ((point - firstpoint) & 2) != 0; };
  const size_t n = f.vertices.size();
  for (size_t k = 0; k < n; ++k) {
    if (top(f.vertices[k]) && top(f.vertices[(k + 1) % n])) {
      std::rotate(f.vertices.begin(), f.vertices.begin() + static_cast<std::ptrdiff_t>(k), f.vertices.end());
      break;
    }
  }
  f.material = material;
  f.drawtype = 12;
}

// Hands, feet and cuffs are small: a plain box at the middle level, a
// four-sided capsule at the near one.
bool smallpiece(const Piece& p) {
  const std::string part = p.part;
  return part == "lhand" || part == "rhand" || part == "lfoot" || part == "rfoot" || part == "lcuff" || part == "rcuff";
}

// Adds one piece at the level and returns the first point; its faces run
// from the face count before the call to the end.
int32_t addpiece(OriModel& m, const PieceFrame& f, const Piece& p, int32_t level) {
  const std::string part = p.part;
  if (part == "torso") {
    const int32_t firstface = static_cast<int32_t>(m.faces.size());
    const int32_t first = orientedbox(m, f, p);
    jerseyface(m.faces[static_cast<size_t>(firstface)], first, kBack);
    // The front is its own material ("TORF") in the jersey colour.
    m.faces[static_cast<size_t>(firstface) + 1].material = kFront;
    return first;
  }
  if (p.material == kMask) {
    // A goalie's head is a helmet box whose front (the +deep side, where
    // the body faces) shows the side's mask picture "MASK" whole.
    const int32_t firstface = static_cast<int32_t>(m.faces.size());
    const int32_t first = orientedbox(m, f, p);
    for (int32_t k = firstface; k < static_cast<int32_t>(m.faces.size()); ++k)
      m.faces[static_cast<size_t>(k)].material = kHelmet;
    jerseyface(m.faces[static_cast<size_t>(firstface) + 1], first, kMask);
    return first;
  }
  if (level == 0) {
    const size_t firstface = m.faces.size();
    const int32_t first = orientedbox(m, f, p);
    // Far away the ends of the limbs hide in the joints: only the head keeps
    // its top and bottom.
    if (part != "head") m.faces.erase(m.faces.begin() + static_cast<std::ptrdiff_t>(firstface) + 2,
                                      m.faces.begin() + static_cast<std::ptrdiff_t>(firstface) + 4);
    return first;
  }
  if (level == 1 || smallpiece(p)) {
    if (level == 1 && smallpiece(p)) return orientedbox(m, f, p);
    return capsule(m, f, p, 4, {{0, -1000}, {1000, -1000}, {1000, 1000}, {0, 1000}});
  }
  return capsule(m, f, p, 6, {{0, -1000}, {800, -1000}, {1000, -500}, {1000, 500}, {800, 1000}, {0, 1000}});
}

// A body or stick of the recipe's pieces at its level, each piece bound to
// its bone and forming the part of its name.
bool buildpieces(const SkeletonDef& skeleton, const BodyRecipe& recipe, OriModel* out, std::string* error) {
  OriModel m;
  m.materials.resize(kMaterials);
  m.materials[kJersey] = {"jersey", "", 0xFF1B4F8C, false, {}};
  m.materials[kBack] = {"TORB", "", 0xFF1B4F8C, false, {}};
  m.materials[kFront] = {"TORF", "", 0xFF1B4F8C, false, {}};
  m.materials[kTrim] = {"trim", "", 0xFFF2F2F2, false, {}};
  m.materials[kPants] = {"pants", "", 0xFF202020, false, {}};
  m.materials[kSkin] = {"skin", "", 0xFFD8A880, false, {}};
  m.materials[kHelmet] = {"helmet", "", 0xFF1B4F8C, false, {}};
  m.materials[kSkate] = {"skate", "", 0xFF101010, false, {}};
  m.materials[kPads] = {"pads", "", 0xFFF0F0F0, false, {}};
  m.materials[kGlove] = {"glove", "", 0xFF1B4F8C, false, {}};
  m.materials[kShaft] = {"shaft", "", 0xFFC89A5A, false, {}};
  m.materials[kTape] = {"tape", "", 0xFF181818, false, {}};
  m.materials[kMask] = {"MASK", "", 0xFFF0F0F0, false, {}};
  m.materials[kVisorGlass] = {"vizor", "", 0xFF8C9CAC, false, {}};
  for (int32_t k = 0; k < recipe.count; ++k) {
    const Piece& p = recipe.pieces[k];
    const int32_t a = skeleton.index(p.a), b = skeleton.index(p.b);
    bool bone = false;
    for (const SkelBoneDef& d : skeleton.bones) bone = bone || d.name == p.bone;
    if (a < 0 || b < 0 || !bone) {
      if (error) *error = std::string("player body: the skeleton lacks ") + p.bone;
      return false;
    }
    const int32_t firstface = static_cast<int32_t>(m.faces.size());
    const PieceFrame frame =
        pieceframe(skeleton.points[static_cast<size_t>(a)].rest, skeleton.points[static_cast<size_t>(b)].rest, p);
    const int32_t first = addpiece(m, frame, p, recipe.level);
    const int32_t count = static_cast<int32_t>(m.points.size()) - first;
    // Both counts: binding converts the smoothing count of points, the
    // plain pass moves the plain count.
    m.bindings.push_back({p.bone, count, count, first});
    OriModelPart part{p.part, {}, false, 0, 0};
    for (int32_t f = firstface; f < static_cast<int32_t>(m.faces.size()); ++f) part.indices.push_back(f);
    m.parts.push_back(part);
  }
  for (OriModelFace& f : m.faces)
    if (f.material != kBack && f.material != kMask) f.drawtype = 10;
  *out = std::move(m);
  return true;
}

}  // namespace

bool player_body(const SkeletonDef& skeleton, int32_t index, OriModel* out, std::string* error) {
  if (index < 0 || index >= kPlayerBodyCount) {
    if (error) *error = "player body: no body " + std::to_string(index);
    return false;
  }
  return buildpieces(skeleton, kRecipes[static_cast<size_t>(index)], out, error);
}

bool player_visor(const SkeletonDef& skeleton, OriModel* out, std::string* error) {
  // Always the plain box: the plate is too thin for a rounded shape.
  return buildpieces(skeleton, recipe("vizor", kVisor, 0), out, error);
}

bool player_cup(const SkeletonDef& skeleton, OriModel* out, std::string* error) {
  // Along the stick bone from butt to heel, centred just below the butt,
  // between the hands: the bowl (wide rim, narrowing to the stem) toward the butt, the
  // stem, then the base toward the heel, each part a lathe of its own
  // material.
  const int32_t butt = skeleton.index("stikbutt"), heel = skeleton.index("stikheel");
  bool bone = false;
  for (const SkelBoneDef& d : skeleton.bones) bone = bone || d.name == "stick";
  if (butt < 0 || heel < 0 || !bone) {
    if (error) *error = "player cup: the skeleton lacks the stick";
    return false;
  }
  // Material 0 the silver, 1 the base.
  OriModel m;
  m.materials = {{"CUPS", "CUPS", 0xFFC8CCD0, true, {}}, {"CUPB", "CUPB", 0xFF3A2414, true, {}}};
  const Piece cup{"cup", "stick", "stikbutt", "stikheel", 16, 16, 24, 0, 4};
  const PieceFrame f = pieceframe(skeleton.points[static_cast<size_t>(butt)].rest,
                                  skeleton.points[static_cast<size_t>(heel)].rest, cup);
  const int32_t first = static_cast<int32_t>(m.points.size());
  // Bowl and stem in silver, from the lid (toward the butt) down.
  capsule(m, f, cup, 8, {{0, -1000}, {1000, -1000}, {950, -700}, {700, -350}, {250, -100}, {220, 300}});
  Piece base = cup;
  base.material = 1;
  capsule(m, f, base, 8, {{220, 300}, {650, 420}, {800, 600}, {800, 1000}, {0, 1000}});
  const int32_t count = static_cast<int32_t>(m.points.size()) - first;
  m.bindings.push_back({"stick", count, count, first});
  OriModelPart part{"cup", {}, false, 0, 0};
  for (int32_t i = 0; i < static_cast<int32_t>(m.faces.size()); ++i) part.indices.push_back(i);
  m.parts.push_back(part);
  for (OriModelFace& face : m.faces) face.drawtype = 12;
  *out = std::move(m);
  return true;
}

std::vector<uint8_t> player_cup_file() {
  // Entries: 1-7 a ramp of silver greys, 8-11 the base's browns.
  std::vector<uint32_t> colours = {0x000000, 0x5A5E64, 0x767A80, 0x92969C, 0xAEB2B8, 0xC8CCD0, 0xE2E4E8, 0xFAFAFC,
                                   0x2A180C, 0x3A2414, 0x4C3220, 0x6A4A30};
  std::vector<MkShape> shapes;
  shapes.push_back(mk_palette_shape(colours));
  // Silver: a bright band across the middle fading to grey at the edges,
  // with a thin highlight; rows are the lathe's length.
  MkCanvas silver(kCupPictureW, kCupPictureH, 3);
  for (int32_t x = 0; x < kCupPictureW; ++x) {
    const int32_t from = std::abs(2 * x - kCupPictureW + 1) / 2;  // 0 at the middle
    const auto shade = static_cast<uint8_t>(std::clamp(6 - from / 3, 1, 7));
    silver.fill(x, 0, 1, kCupPictureH, shade);
  }
  silver.fill(kCupPictureW / 2 - 4, 0, 2, kCupPictureH, 7);
  shapes.push_back(mk_canvas_shape("CUPS", silver));
  // Base: wood grain in rows with a silver band.
  MkCanvas base(kCupPictureW, kCupPictureH, 9);
  for (int32_t y = 0; y < kCupPictureH; y += 4) base.fill(0, y, kCupPictureW, 1, y % 8 == 0 ? 8 : 10);
  base.fill(0, kCupPictureH / 2 - 2, kCupPictureW, 4, 5);
  shapes.push_back(mk_canvas_shape("CUPB", base));
  return mk_shape_file(shapes);
}

bool player_stick(const SkeletonDef& skeleton, int32_t index, OriModel* out, std::string* error) {
  if (index < 0 || index >= kPlayerStickCount) {
    if (error) *error = "player stick: no stick " + std::to_string(index);
    return false;
  }
  return buildpieces(skeleton, kStickRecipes[static_cast<size_t>(index)], out, error);
}

std::vector<UniformDesign> player_uniform_designs(const std::vector<TeamSource>& teams) {
  auto design = [](uint32_t base, uint32_t trim, int32_t kind) {
    UniformDesign d;
    d.base = base;
    d.trim = trim;
    d.stripe = mix(base, trim);
    d.number = trim;
    d.design = kind;
    return d;
  };
  std::vector<UniformDesign> out(kUniformCount, design(kTeamDefaultColours[0], kTeamDefaultColours[1], 0));
  out[0] = design(0x101010, 0xF0F0F0, 3);
  out[0].stripe = 0xF0F0F0;
  for (int32_t t = 0; t < kUniformTeams && t < static_cast<int32_t>(teams.size()); ++t) {
    const UniformRow row = pguniformtable[static_cast<size_t>(t)];
    uint32_t dark = teams[static_cast<size_t>(t)].colours[0], light = teams[static_cast<size_t>(t)].colours[1];
    if (brightness(dark) > brightness(light)) std::swap(dark, light);
    // Two colours of about the same brightness would make home and away
    // hard to tell apart: the away jersey is then white.
    if (brightness(light) - brightness(dark) < kUniformContrast) light = 0xF2F2F2;
    for (int32_t k = 0; k < row.count; ++k) {
      const int32_t u = row.first - 164 + k;
      if (u <= 0 || u >= kUniformCount) continue;
      // Home and away plain or with a yoke by team, third and fourth striped.
      const int32_t kind = k >= 2 ? 1 : (t % 2 == 0 ? 0 : 2);
      out[static_cast<size_t>(u)] = (k & 1) ? design(light, dark, kind) : design(dark, light, kind);
    }
  }
  return out;
}

std::vector<uint8_t> player_uniform_table(const std::vector<TeamSource>& teams) {
  const std::vector<UniformDesign> designs = player_uniform_designs(teams);
  std::vector<uint8_t> out = {'U', 'N', 'I', 'C'};
  auto put = [&out](uint32_t v) {
    for (int32_t b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  put(kUniformCount);
  for (const UniformDesign& d : designs) {
    put(d.base);
    put(d.trim);
  }
  return out;
}

namespace {

// A small picture of one colour with bands of another across rows.
MkShape bandedtexture(const char* tag, uint8_t fill, uint8_t band, int32_t band0, int32_t band1) {
  MkCanvas c(16, 16, fill);
  c.fill(0, band0, 16, band1 - band0, band);
  return mk_canvas_shape(tag, c);
}

// A digit drawn in the number colour with a one-pixel outline round it on
// a clear ground.
MkShape digitshape(const MkGlyphs& glyphs, const char* prefix, int32_t digit, int32_t w, int32_t h, int32_t scale) {
  const FontStyle style{scale, true, false};
  MkCanvas ink(w, h, kUniClear);
  mk_draw_word_centred(ink, glyphs, std::string(1, static_cast<char>('0' + digit)), w / 2, h / 2, style, kUniNumber);
  MkCanvas c(w, h, kUniClear);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (ink.at(x, y) == kUniNumber) {
        c.set(x, y, kUniNumber);
        continue;
      }
      bool near = false;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t px = x + dx, py = y + dy;
          near = near || (px >= 0 && py >= 0 && px < w && py < h && ink.at(px, py) == kUniNumber);
        }
      if (near) c.set(x, y, kUniOutline);
    }
  return mk_canvas_shape(std::string(prefix) + static_cast<char>('0' + digit), c);
}

// The jersey's back (back = 1) or front in the design; the back keeps the
// rows of the name (14-21) and the number (26-48) in the base colour.
MkShape torsoshape(const UniformDesign& d, int32_t back) {
  MkCanvas c(kUniTorsoW, kUniTorsoH, kUniBase);
  if (d.design == 3) {
    for (int32_t x = 0; x < kUniTorsoW; x += 16) c.fill(x, 0, 8, kUniTorsoH, kUniStripe);
    c.fill(0, 0, kUniTorsoW, 4, kUniBlack);
    return mk_canvas_shape(back ? "TORB" : "TORF", c);
  }
  c.fill(0, 0, kUniTorsoW, 4, kUniTrim);  // collar
  if (d.design == 2) c.fill(0, 4, kUniTorsoW, 7, kUniTrim);  // yoke over the shoulders
  if (d.design == 1) {
    c.fill(0, 50, kUniTorsoW, 3, kUniStripe);
    c.fill(0, 55, kUniTorsoW, 3, kUniTrim);
  }
  c.fill(0, kUniTorsoH - 4, kUniTorsoW, 4, kUniTrim);  // hem
  if (!back) c.fill(kUniTorsoW / 2 - 10, 22, 20, 20, kUniTrim);  // crest on the chest
  return mk_canvas_shape(back ? "TORB" : "TORF", c);
}

}  // namespace

bool player_uniform_archive(const UniformDesign& d, std::vector<ArchiveEntry>* out, std::string* error) {
  const MkGlyphs glyphs = mk_master_glyphs(error);
  if (glyphs.empty()) return false;
  const uint32_t outline = brightness(d.number) > brightness(0x808080) ? 0x101010 : 0xF0F0F0;
  std::vector<uint32_t> colours(kUniColours);
  colours[kUniClear] = 0x000000;
  colours[kUniBase] = d.base;
  colours[kUniTrim] = d.trim;
  colours[kUniStripe] = d.stripe;
  colours[kUniNumber] = d.number;
  colours[kUniOutline] = outline;
  colours[kUniPants] = 0x202020;
  colours[kUniSkin] = 0xD8A880;
  colours[kUniWhite] = 0xF0F0F0;
  colours[kUniBlack] = 0x101010;
  std::vector<MkShape> shapes;
  shapes.push_back(mk_palette_shape(colours));
  shapes.push_back(torsoshape(d, 1));
  shapes.push_back(torsoshape(d, 0));
  for (int32_t n = 0; n < 10; ++n) shapes.push_back(digitshape(glyphs, "NUM", n, kUniDigitW, kUniDigitH, 3));
  for (int32_t n = 0; n < 10; ++n) shapes.push_back(digitshape(glyphs, "ARM", n, kUniArmW, kUniArmH, 1));
  shapes.push_back(bandedtexture("HELM", kUniBase, kUniTrim, 12, 14));
  shapes.push_back(bandedtexture("SLEV", kUniBase, kUniTrim, 9, 13));
  shapes.push_back(bandedtexture("PANT", kUniPants, kUniTrim, 12, 14));
  shapes.push_back(bandedtexture("SOCK", kUniBase, kUniTrim, 5, 9));
  shapes.push_back(bandedtexture("GLOV", kUniBase, kUniTrim, 0, 3));
  shapes.push_back(bandedtexture("SKAT", kUniBlack, kUniWhite, 14, 16));
  shapes.push_back(bandedtexture("PADS", kUniWhite, kUniBase, 6, 10));
  out->push_back({"uniform.fsh", mk_shape_file(shapes)});
  std::vector<uint8_t> font = make_font(FontStyle{1, true, false}, error);
  if (font.empty()) return false;
  out->push_back({"a2z.ffn", std::move(font)});
  return true;
}

bool write_uniform_archives(const std::filesystem::path& gamedata, const std::vector<TeamSource>& teams,
                            std::string* error) {
  const std::vector<UniformDesign> designs = player_uniform_designs(teams);
  for (int32_t u = 0; u < kUniformCount; ++u) {
    std::vector<ArchiveEntry> entries;
    if (!player_uniform_archive(designs[static_cast<size_t>(u)], &entries, error)) return false;
    char name[16];
    std::snprintf(name, sizeof name, "UNI%04d.VIV", static_cast<int>(u));
    if (!write_archive((gamedata / name).string(), ArchiveForm::form2, entries, error)) return false;
  }
  return true;
}

std::vector<uint8_t> player_marks_file() {
  // An arrowhead 15 pixels wide and 8 long; its tip the shape's centre.
  // Shape q points down (0), right (1), up (2) or left (3).
  constexpr int32_t kLength = 8, kHalf = 7;
  std::vector<MkShape> shapes;
  for (int32_t q = 0; q < 4; ++q) {
    MkShape s;
    char tag[5];
    std::snprintf(tag, sizeof tag, "%04d", static_cast<int>(q));
    s.tag = tag;
    s.type = 0x7B;
    const bool across = q == 1 || q == 3;
    s.width = across ? kLength : 2 * kHalf + 1;
    s.height = across ? 2 * kHalf + 1 : kLength;
    // Distance along the arrow from its tip, and sideways from its axis.
    s.rows = mk_shape_rows(s.type, s.width, s.height, [q](int32_t x, int32_t y) -> uint32_t {
      const int32_t along = q == 0 ? kLength - 1 - y : q == 1 ? kLength - 1 - x : q == 2 ? y : x;
      const int32_t side = q == 0 || q == 2 ? x - kHalf : y - kHalf;
      return std::abs(side) <= along ? 1u : 0u;
    });
    s.centrex = static_cast<int16_t>(q == 1 ? kLength - 1 : q == 3 ? 0 : kHalf);
    s.centrey = static_cast<int16_t>(q == 0 ? kLength - 1 : q == 2 ? 0 : kHalf);
    shapes.push_back(s);
  }
  return mk_shape_file(shapes);
}

bool player_archive_entries(const SkeletonDef& skeleton, const std::vector<TeamSource>& teams,
                            std::vector<ArchiveEntry>* out, std::string* error) {
  for (int32_t g = 0; g < kPlayerBodyCount; ++g) {
    OriModel m;
    if (!player_body(skeleton, g, &m, error)) return false;
    out->push_back({std::string(kPlayerBodyNames[g]) + ".ori", ori_image(m)});
  }
  for (int32_t k = 0; k < kPlayerStickCount; ++k) {
    OriModel m;
    if (!player_stick(skeleton, k, &m, error)) return false;
    out->push_back({std::string(kPlayerStickNames[k]) + ".ori", ori_image(m)});
  }
  OriModel visor;
  if (!player_visor(skeleton, &visor, error)) return false;
  out->push_back({"vizor.ori", ori_image(visor)});
  OriModel cup;
  if (!player_cup(skeleton, &cup, error)) return false;
  out->push_back({"cup.ori", ori_image(cup)});
  out->push_back({"cup.fsh", player_cup_file()});
  out->push_back({"marks.fsh", player_marks_file()});
  out->push_back({"unicolr.dat", player_uniform_table(teams)});
  return true;
}

}  // namespace mkdata
