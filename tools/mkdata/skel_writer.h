// Skeleton files (".4db") described as plain lists: named points with their
// rest positions (the first `rootpoints` posed by the root transform), bones
// (rotation bones carrying a run of child points, direction bones built
// from four to six reference points) and the mirror table. skel_image lays
// them out as loadskeleton reads them; the rest matrices of direction bones
// are computed from the rest points the way posing builds them, rotation
// bones get the identity.
//
// The animation banks' player skeleton has its own writer (anim_rig.h);
// this one serves models with rotation bones and the test objects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/ori_writer.h"

namespace mkdata {

struct SkelModelBone {
  std::string name;
  int32_t kind = 1;              // 0, 1 rotation; 2..5 direction bones
  int32_t pivot = 0;             // point index
  int32_t firstchild = 0;        // point index of a rotation bone's first child
  int32_t children = 0;
  std::array<int32_t, 6> refs{};  // direction references A..F, point indices
};

struct SkelModel {
  std::vector<std::string> points;
  std::vector<std::array<float, 3>> rest;
  int32_t rootpoints = 0;
  std::vector<SkelModelBone> bones;
  std::vector<int32_t> mirror;  // per pose triple; empty: every triple its own partner
};

std::vector<uint8_t> skel_image(const SkelModel& model);

// A two-bone arm along +x: root point "shoulder" at the origin, "elbow" at
// (100, 0, 0) carried by the rotation bone "upper", "wrist" at (200, 0, 0)
// carried by "lower" (pivot the elbow).
SkelModel skel_two_bone_arm();
// Its skin: a box around each segment (8 points each, the upper arm's first),
// each bound to its bone, with the elbow ends of the two boxes as level-0
// smoothing pairs (the upper box's elbow end blends toward the lower's).
OriModel ori_two_bone_arm();

}  // namespace mkdata
