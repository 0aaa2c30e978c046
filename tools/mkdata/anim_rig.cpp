/*
 * Reads a skeleton description, packs it into a binary image, and turns pose values into skeleton
 * points. parse_skeleton fills a SkeletonDef, which skeleton_image serialises and Rig::init
 * measures for segment lengths and the rest pose. Rig::points then rebuilds the body from the
 * pelvis outward: torso, head and hips first, then arms and legs through the two-bone solver bend,
 * then the stick. Rig::init must succeed before Rig::points is used, because it stores the point
 * indices that method works with. lerp and mirrored work on pose values alone and need no rig.
 */
#include "mkdata/anim_rig.h"

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace mkdata {

namespace {

constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180.0; }

// Rotations of the rig. Lean pitches +y toward +z, side rolls +y toward +x,
// yaw turns +z toward +x.
Vec3 pitched(Vec3 v, double deg) {
  // At 90 degrees (0, 1, 0) becomes (0, 0, 1), so a positive lean tips the upper body forward.
  const double c = std::cos(rad(deg)), s = std::sin(rad(deg));
  return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
Vec3 rolled(Vec3 v, double deg) {
  // At 90 degrees (0, 1, 0) becomes (1, 0, 0), so a positive side value tips the body toward +x.
  const double c = std::cos(rad(deg)), s = std::sin(rad(deg));
  return {v.x * c + v.y * s, -v.x * s + v.y * c, v.z};
}

// The torso's rotation: roll, then pitch, then yaw.
Vec3 torso(Vec3 v, const PoseParams& p) { return yawed(pitched(rolled(v, p.side), p.lean), p.twist); }

// The middle joint of a two-bone chain from root to target with lengths a
// and b, bending toward pole. The target is pulled in when out of reach.
Vec3 bend(Vec3 root, Vec3& target, double a, double b, Vec3 pole) {
  Vec3 d = target - root;
  double len = length(d);
  // The 0.01 margins keep the chain just short of fully straight or fully folded, and keep len, a
  // divisor below, at 0.01 or more.
  const double reach = a + b - 0.01;
  const double least = std::fabs(a - b) + 0.01;
  // A target on the root gives no direction, so the chain then hangs straight down.
  Vec3 u = len > 1e-9 ? d * (1.0 / len) : Vec3{0, -1, 0};
  if (len > reach) len = reach;
  if (len < least) len = least;
  // The caller's target is overwritten with the point the chain really reaches. Rig::points puts
  // the wrist or ankle there, so the bones keep their lengths.
  target = root + u * len;
  // Law of cosines: along is how far down the line from root to target the middle joint sits,
  // across how far off it. With a = b = 5 and len = 8, along is 64 / 16 = 4 and across is sqrt(25
  // - 16) = 3. The max absorbs rounding that would put a negative number under the root.
  const double along = (a * a - b * b + len * len) / (2 * len);
  const double across = std::sqrt(std::max(0.0, a * a - along * along));
  Vec3 p = pole - root;
  // Only the part of the pole direction perpendicular to the limb counts. If the pole lies on the
  // limb's own line nothing is left, and a vector perpendicular to the limb and the x axis stands
  // in.
  Vec3 v = p - u * dot(p, u);
  if (length(v) < 1e-9) v = cross(u, Vec3{1, 0, 0});
  v = normalised(v);
  return root + u * along + v * across;
}

void putle(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes that already exist, where putle appends; skeleton_image fills in its
// header with it as the values become known.
void setle(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void putfloat(std::vector<uint8_t>& out, double d) {
  const float f = static_cast<float>(d);
  uint32_t v;
  std::memcpy(&v, &f, 4);
  putle(out, v);
}
void putname(std::vector<uint8_t>& out, const std::string& name) {
  char buf[8] = {};
  // Names take eight bytes, padded with zeros; a name of exactly 8 characters has no terminating
  // zero.
  std::memcpy(buf, name.data(), std::min<size_t>(8, name.size()));
  out.insert(out.end(), buf, buf + 8);
}

}  // namespace

double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 normalised(Vec3 a) {
  const double l = length(a);
  return l > 1e-12 ? a * (1.0 / l) : Vec3{0, 0, 0};
}
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 yawed(Vec3 v, double deg) {
  const double c = std::cos(rad(deg)), s = std::sin(rad(deg));
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

int32_t SkeletonDef::index(const std::string& name) const {
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

bool parse_skeleton(const std::string& text, SkeletonDef& out, std::string& error) {
  out = SkeletonDef{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Failures found after the loop carry the number of the last line read, not that of the
  // offending one.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind)) continue;
    if (kind == "point") {
      SkelPointDef p;
      if (!(words >> p.name >> p.rest.x >> p.rest.y >> p.rest.z >> p.partner)) return fail("point NAME X Y Z PARTNER");
      if (p.name.size() > 8) return fail("point name longer than 8 characters: " + p.name);
      if (out.index(p.name) >= 0) return fail("point named twice: " + p.name);
      out.points.push_back(p);
    } else if (kind == "bone") {
      SkelBoneDef b;
      if (!(words >> b.name >> b.kind)) return fail("bone NAME KIND A B C D E F");
      for (std::string& r : b.refs) {
        if (!(words >> r)) return fail("bone NAME KIND A B C D E F");
      }
      if (b.name.size() > 8) return fail("bone name longer than 8 characters: " + b.name);
      if (b.kind < 2 || b.kind > 5) return fail("only direction bones (kinds 2 to 5) are generated");
      out.bones.push_back(b);
    } else {
      return fail("unknown line '" + kind + "'");
    }
    std::string extra;
    if (words >> extra) return fail("unexpected '" + extra + "'");
  }
  if (out.points.empty()) return fail("no points");
  // Partners and bone references are checked once all lines are read, so a line may name a point
  // that comes later. The mutual check makes mirroring its own inverse: if lwrist names rwrist,
  // rwrist has to name lwrist.
  for (const SkelPointDef& p : out.points) {
    const int32_t q = out.index(p.partner);
    if (q < 0) return fail("unknown mirror partner " + p.partner + " of " + p.name);
    if (out.points[static_cast<size_t>(q)].partner != p.name) return fail("partners of " + p.name + " disagree");
  }
  for (const SkelBoneDef& b : out.bones) {
    for (const std::string& r : b.refs) {
      if (out.index(r) < 0) return fail("bone " + b.name + " names unknown point " + r);
    }
  }
  return true;
}

// The image is a 52-byte header followed by sections. A section's offset is the size of out when
// it starts, so its setle call has to come before its first append. The skeleton must have passed
// parse_skeleton, since an unknown name's index of -1 would be written as a huge offset.
std::vector<uint8_t> skeleton_image(const SkeletonDef& s) {
  const uint32_t n = static_cast<uint32_t>(s.points.size());
  const uint32_t nb = static_cast<uint32_t>(s.bones.size());
  std::vector<uint8_t> out(52, 0);
  setle(out, 4, n);
  setle(out, 8, 3 * n);
  setle(out, 12, n);
  setle(out, 16, nb);
  setle(out, 20, static_cast<uint32_t>(out.size()));
  for (const SkelPointDef& p : s.points) putname(out, p.name);
  setle(out, 24, static_cast<uint32_t>(out.size()));
  for (const SkelPointDef& p : s.points) {
    putfloat(out, p.rest.x);
    putfloat(out, p.rest.y);
    putfloat(out, p.rest.z);
  }
  setle(out, 28, static_cast<uint32_t>(out.size()));
  for (const SkelBoneDef& b : s.bones) putname(out, b.name);
  setle(out, 32, static_cast<uint32_t>(out.size()));
  for (const SkelBoneDef& b : s.bones) {
    // References are byte offsets into a run of x, y, z floats, 12 bytes a point, so point 2 is at
    // 24.
    const uint32_t pivot = 12u * static_cast<uint32_t>(s.index(b.refs[0]));
    putle(out, pivot);  // pivot: the bone's first reference
    putle(out, pivot);  // no child points
    putle(out, 0);
    putle(out, 0);
    putle(out, 0);
    out.push_back(static_cast<uint8_t>(b.kind));
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    for (const std::string& r : b.refs) putle(out, 12u * static_cast<uint32_t>(s.index(r)));
  }
  setle(out, 36, static_cast<uint32_t>(out.size()));
  for (const SkelPointDef& p : s.points) putle(out, static_cast<uint32_t>(s.index(p.partner)));
  setle(out, 40, static_cast<uint32_t>(out.size()));
  // Rest matrices of the direction bones: row 0 along A->B, row 1 across
  // the plane of row 0 and C->D, row 2 completing the frame.
  for (const SkelBoneDef& b : s.bones) {
    auto at = [&](int k) { return s.points[static_cast<size_t>(s.index(b.refs[static_cast<size_t>(k)]))].rest; };
    // C->D must not be parallel to A->B, or the cross product vanishes and rows 1 and 2 come out
    // zero. r0 and r1 are perpendicular unit vectors, so r2 needs no normalising.
    const Vec3 r0 = normalised(at(1) - at(0));
    const Vec3 r1 = normalised(cross(r0, at(3) - at(2)));
    const Vec3 r2 = cross(r0, r1);
    for (const Vec3& r : {r0, r1, r2}) {
      putfloat(out, r.x);
      putfloat(out, r.y);
      putfloat(out, r.z);
    }
  }
  return out;
}

PoseParams lerp(const PoseParams& a, const PoseParams& b, double t) {
  auto l = [t](double x, double y) { return x + (y - x) * t; };
  auto v = [&](Vec3 x, Vec3 y) { return Vec3{l(x.x, y.x), l(x.y, y.y), l(x.z, y.z)}; };
  // Fields are set one by one, so a field added to PoseParams must be added here too or it falls
  // back to its default. Angles blend as plain numbers without wrapping: halfway from 350 to 10 is
  // 180, not 0.
  PoseParams p;
  p.pelvis = v(a.pelvis, b.pelvis);
  p.lean = l(a.lean, b.lean);
  p.side = l(a.side, b.side);
  p.twist = l(a.twist, b.twist);
  p.headyaw = l(a.headyaw, b.headyaw);
  p.headpitch = l(a.headpitch, b.headpitch);
  p.lwrist = v(a.lwrist, b.lwrist);
  p.rwrist = v(a.rwrist, b.rwrist);
  p.lfoot = v(a.lfoot, b.lfoot);
  p.rfoot = v(a.rfoot, b.rfoot);
  p.lfootyaw = l(a.lfootyaw, b.lfootyaw);
  p.rfootyaw = l(a.rfootyaw, b.rfootyaw);
  p.butt = v(a.butt, b.butt);
  p.heel = v(a.heel, b.heel);
  return p;
}

PoseParams mirrored(const PoseParams& p) {
  auto m = [](Vec3 v) { return Vec3{-v.x, v.y, v.z}; };
  // The copy carries lean and headpitch over unchanged, because they turn about the x axis. Wrists
  // and feet swap sides, while butt and heel keep their roles: a left hand near the butt becomes a
  // right hand near it.
  PoseParams q = p;
  q.pelvis = m(p.pelvis);
  q.side = -p.side;
  q.twist = -p.twist;
  q.headyaw = -p.headyaw;
  q.lwrist = m(p.rwrist);
  q.rwrist = m(p.lwrist);
  q.lfoot = m(p.rfoot);
  q.rfoot = m(p.lfoot);
  q.lfootyaw = -p.rfootyaw;
  q.rfootyaw = -p.lfootyaw;
  q.butt = m(p.butt);
  q.heel = m(p.heel);
  return q;
}

bool Rig::init(const SkeletonDef& skeleton, std::string& error) {
  // Only the address is kept, so the skeleton must outlive the rig for index() to work.
  skeleton_ = &skeleton;
  restpoints_.clear();
  for (const SkelPointDef& p : skeleton.points) restpoints_.push_back(p.rest);
  struct Need {
    const char* name;
    int32_t* index;
  };
  const Need needs[] = {{"origin", &origin_}, {"pelvis", &pelvis_},     {"back", &back_},       {"neck", &neck_},
                        {"head", &head_},     {"nose", &nose_},         {"lshldr", &lshldr_},   {"rshldr", &rshldr_},
                        {"lelbow", &lelbow_}, {"relbow", &relbow_},     {"lwrist", &lwrist_},   {"rwrist", &rwrist_},
                        {"lhand", &lhand_},   {"rhand", &rhand_},       {"lhip", &lhip_},       {"rhip", &rhip_},
                        {"lknee", &lknee_},   {"rknee", &rknee_},       {"lankle", &lankle_},   {"rankle", &rankle_},
                        {"ltoe", &ltoe_},     {"rtoe", &rtoe_},         {"stikbutt", &butt_},   {"stikheel", &heel_},
                        {"stiktip", &tip_},   {"puck", &puck_}};
  // The loop stops at the first absent name and leaves the later indices unset, so the rig must
  // not pose anything after a failure.
  for (const Need& n : needs) {
    *n.index = skeleton.index(n.name);
    if (*n.index < 0) {
      error = std::string("the skeleton has no point ") + n.name;
      return false;
    }
  }
  auto at = [&](int32_t i) { return restpoints_[static_cast<size_t>(i)]; };
  // Lengths are measured on the left side and used for both, so the rest points have to be
  // symmetrical for the right limbs to fit.
  upperarm_ = length(at(lelbow_) - at(lshldr_));
  forearm_ = length(at(lwrist_) - at(lelbow_));
  hand_ = length(at(lhand_) - at(lwrist_));
  thigh_ = length(at(lknee_) - at(lhip_));
  shin_ = length(at(lankle_) - at(lknee_));
  rest_ = PoseParams{};
  rest_.pelvis = at(pelvis_);
  rest_.lwrist = at(lwrist_);
  rest_.rwrist = at(rwrist_);
  rest_.lfoot = at(lankle_);
  rest_.rfoot = at(rankle_);
  rest_.butt = at(butt_);
  rest_.heel = at(heel_);
  return true;
}

void Rig::grip(PoseParams& p) const {
  // On a shaft 100 long the left wrist sits 5 from the butt and the right wrist 27.
  const Vec3 shaft = p.heel - p.butt;
  p.lwrist = p.butt + shaft * 0.05;
  p.rwrist = p.butt + shaft * 0.27;
}

std::vector<Vec3> Rig::points(const PoseParams& p) const {
  // Starting from the rest points gives a value to points the rig does not write. The order below
  // matters: the head reads the posed neck, the arms the posed shoulders, the legs the posed hips.
  std::vector<Vec3> out = restpoints_;
  auto rest = [&](int32_t i) { return restpoints_[static_cast<size_t>(i)]; };
  auto set = [&](int32_t i, Vec3 v) { out[static_cast<size_t>(i)] = v; };
  const Vec3 pelvis0 = rest(pelvis_);

  set(origin_, rest(origin_));
  set(pelvis_, p.pelvis);
  for (int32_t i : {back_, neck_, lshldr_, rshldr_}) set(i, p.pelvis + torso(rest(i) - pelvis0, p));
  // The head turns and nods about the neck.
  const Vec3 neck = out[static_cast<size_t>(neck_)];
  for (int32_t i : {head_, nose_}) {
    // The head turns in its own frame first and is then carried by the torso, so at headyaw 0 it
    // looks where the chest points.
    const Vec3 local = yawed(pitched(rest(i) - rest(neck_), p.headpitch), p.headyaw);
    set(i, neck + torso(local, p));
  }
  // Hips follow a third of the torso's twist.
  PoseParams hips{};
  // Lean and side stay 0, so bending the torso does not tilt the hips; a twist of 30 turns them by
  // 10.
  hips.twist = p.twist / 3.0;
  for (int32_t i : {lhip_, rhip_}) set(i, p.pelvis + torso(rest(i) - pelvis0, hips));

  // Arms: elbows bend outward and back.
  struct Limb {
    int32_t root, mid, end, tip;
    Vec3 target;
    Vec3 pole;
  };
  const Limb arms[] = {
      {lshldr_, lelbow_, lwrist_, lhand_, p.lwrist, torso(Vec3{-1.0, -0.4, -0.7}, p)},
      {rshldr_, relbow_, rwrist_, rhand_, p.rwrist, torso(Vec3{1.0, -0.4, -0.7}, p)},
  };
  for (const Limb& a : arms) {
    const Vec3 root = out[static_cast<size_t>(a.root)];
    Vec3 target = a.target;
    // bend wants a point as its pole, so the direction is scaled and added to the shoulder. It may
    // also move target, so the wrist is set from that local copy afterwards.
    const Vec3 elbow = bend(root, target, upperarm_, forearm_, root + a.pole * 100.0);
    set(a.mid, elbow);
    set(a.end, target);
    set(a.tip, target + normalised(target - elbow) * hand_);
  }
  // Legs: knees bend forward and a little outward.
  const Limb legs[] = {
      {lhip_, lknee_, lankle_, ltoe_, p.lfoot, yawed(Vec3{-0.25, 0.0, 1.0}, p.lfootyaw)},
      {rhip_, rknee_, rankle_, rtoe_, p.rfoot, yawed(Vec3{0.25, 0.0, 1.0}, p.rfootyaw)},
  };
  const double yaws[] = {p.lfootyaw, p.rfootyaw};
  for (int side = 0; side < 2; ++side) {
    const Limb& l = legs[side];
    const Vec3 root = out[static_cast<size_t>(l.root)];
    // The toe keeps its rest offset from the ankle, turned by the foot's yaw only, so the foot
    // does not tilt with the shin.
    Vec3 target = l.target;
    set(l.mid, bend(root, target, thigh_, shin_, root + l.pole * 100.0));
    set(l.end, target);
    set(l.tip, target + yawed(rest(l.tip) - rest(l.end), yaws[side]));
  }
  // The stick: the blade and the puck turn with the shaft's heading.
  set(butt_, p.butt);
  set(heel_, p.heel);
  const Vec3 shaft = p.heel - p.butt;
  const Vec3 shaft0 = rest(heel_) - rest(butt_);
  double yaw = 0.0;
  // A nearly upright shaft has no usable heading, so the blade keeps its rest direction. Otherwise
  // yaw is the change of heading since rest: a shaft that rests toward +z and now points to +x
  // gives 90 - 0 = 90.
  if (std::hypot(shaft.x, shaft.z) > 1.0) {
    yaw = (std::atan2(shaft.x, shaft.z) - std::atan2(shaft0.x, shaft0.z)) * 180.0 / kPi;
  }
  set(tip_, p.heel + yawed(rest(tip_) - rest(heel_), yaw));
  set(puck_, p.heel + yawed(rest(puck_) - rest(heel_), yaw));
  return out;
}

}  // namespace mkdata
