// The player body the animation generator poses: the skeleton read from
// content/anims/skeleton.txt and a small rig that turns a handful of pose
// values (pelvis, torso angles, wrist and ankle targets, the stick) into the
// 26 skeleton points the banks store.
//
// Body coordinates: rink units, y up, the player facing +z, his right along
// +x, the origin on the ice under his pelvis at rest. Angles of a pose are in
// degrees; a positive turn or twist turns +z toward +x, as the game's 16-bit
// headings do.
//
// The rig takes its segment lengths from the rest points, so the rest pose
// in skeleton.txt is the one source of the body's measurements. Arms and legs
// reach their targets by two-bone inverse kinematics; a target out of reach
// is pulled in along the same line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec3 a, Vec3 b);
double length(Vec3 a);
Vec3 normalised(Vec3 a);
Vec3 cross(Vec3 a, Vec3 b);
// Turns v about the y axis by deg degrees (+z toward +x).
Vec3 yawed(Vec3 v, double deg);

// ---- the skeleton -------------------------------------------------------------

struct SkelPointDef {
  std::string name;
  Vec3 rest;
  std::string partner;  // mirror partner's name (itself on the centre line)
};

struct SkelBoneDef {
  std::string name;
  int32_t kind = 2;                 // 2..5: direction bones
  std::array<std::string, 6> refs;  // points A..F
};

struct SkeletonDef {
  std::vector<SkelPointDef> points;
  std::vector<SkelBoneDef> bones;
  int32_t index(const std::string& name) const;  // -1 when absent
};

// Parses skeleton.txt: "point NAME X Y Z PARTNER" and
// "bone NAME KIND A B C D E F" lines, '#' comments. False with a reason on
// a malformed line, a duplicate or unknown name, or a partner that does not
// name its point back.
bool parse_skeleton(const std::string& text, SkeletonDef& out, std::string& error);

// The ".4db" image: every point a root point (pose values = 3 x points, no
// rotation bones), the direction bones with their rest matrices, and the
// mirror table from the partners.
std::vector<uint8_t> skeleton_image(const SkeletonDef& skeleton);

// ---- poses ----------------------------------------------------------------------

// A pose as the scripts give it. Every value is concrete (inheritance and
// grips are resolved by the script reader), so poses interpolate value by
// value.
struct PoseParams {
  Vec3 pelvis;
  double lean = 0;       // torso pitched forward about the pelvis
  double side = 0;       // torso rolled toward +x
  double twist = 0;      // torso turned about y
  double headyaw = 0;    // head turned relative to the torso
  double headpitch = 0;  // head nodded forward
  Vec3 lwrist, rwrist;   // wrist targets
  Vec3 lfoot, rfoot;     // ankle targets
  double lfootyaw = 0, rfootyaw = 0;
  Vec3 butt, heel;       // the stick's two ends
};

PoseParams lerp(const PoseParams& a, const PoseParams& b, double t);
// The same pose for the other side: x negated, left and right swapped,
// angles about y and z negated.
PoseParams mirrored(const PoseParams& p);

// Segment lengths and rest offsets taken from the rest points.
class Rig {
 public:
  // False with a reason when a point the rig needs is missing.
  bool init(const SkeletonDef& skeleton, std::string& error);
  // The rest pose's values (wrists and ankles where the rest points hold
  // them, the stick where it rests).
  PoseParams rest() const { return rest_; }
  // Wrist targets on the stick: the top hand near the butt, the lower hand a
  // quarter of the way down the shaft.
  void grip(PoseParams& p) const;
  // The skeleton's points for a pose, in skeleton order.
  std::vector<Vec3> points(const PoseParams& p) const;
  int32_t count() const { return static_cast<int32_t>(restpoints_.size()); }
  int32_t index(const std::string& name) const { return skeleton_->index(name); }
  const std::vector<Vec3>& restpoints() const { return restpoints_; }

 private:
  const SkeletonDef* skeleton_ = nullptr;
  std::vector<Vec3> restpoints_;
  PoseParams rest_;
  // Point indices the rig writes.
  int32_t origin_, pelvis_, back_, neck_, head_, nose_, lshldr_, rshldr_, lelbow_, relbow_, lwrist_, rwrist_,
      lhand_, rhand_, lhip_, rhip_, lknee_, rknee_, lankle_, rankle_, ltoe_, rtoe_, butt_, heel_, tip_, puck_;
  double upperarm_ = 0, forearm_ = 0, hand_ = 0, thigh_ = 0, shin_ = 0;
};

}  // namespace mkdata
