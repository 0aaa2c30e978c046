// The animation sources: key poses (content/anims/poses.txt) and one script
// per bank (content/anims/<bank>.txt), read into entry descriptions that
// anim_writer turns into frames.
//
// poses.txt holds blocks
//     pose NAME [: PARENT]      a pose, starting from PARENT or the rest pose
//     pose NAME = mirror OTHER  OTHER for the other side
// with value lines under a pose line:
//     pelvis X Y Z | lean D | side D | twist D | head YAW PITCH
//     lwrist X Y Z | rwrist X Y Z | lfoot X Y Z | rfoot X Y Z | feetyaw L R
//     stick BUTTX BUTTY BUTTZ HEELX HEELY HEELZ
//     grip | nogrip            wrists on the stick (inherited) or free
//
// A bank script has one line per entry or range of entries (a line ending
// in '\' goes on), '#' comments:
//     FIRST[-LAST] NAME token ...
// tokens:
//     frames=N period=N loop       frame count, clock units per frame, looping
//     pose=P  keys=F:P,F:P,...     key poses by frame ("end": the last frame);
//                                  pose=rest alone gives the skeleton's rest
//                                  points exactly
//     speed=S | speed=A..B | speed=F:S,F:S,...   step per frame (rink units)
//     turn=DEG[@F1-F2]             total turn spread over the frames
//     dir=DEG | dir=F:D,F:D,...    step direction relative to the heading
//     ev=F:BITS,...                event bits (decimal or 0x hex)
//     stride | crossover | backstride   procedural skating cycles on the
//                                  stride keys of the animation's id
//     breathe=AMP                  a slow bob of a standing pose
//     layer=BASE                   frames hold offsets from pose BASE
//     reach=JOINT:X:Y:Z@F          the joint meets the point at frame F, in
//                                  the coordinates of the animation's start
//                                  (root motion included); X:Y:Z may be
//                                  "opponent", the neck of a fighter in
//                                  stance 160 ahead
//     set=lwrist:X:Y:Z             every key pose holds this wrist there (after
//                                  any mirroring; lwrist or rwrist)
//     like=N                       start from entry N of the same bank
//     mirror                       the other side: poses mirrored, turns and
//                                  directions negated
//     alt                          in a range, every second entry mirrored
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mkdata/anim_rig.h"

namespace mkdata {

struct PoseLibrary {
  std::map<std::string, PoseParams> poses;
};

// Reads poses.txt; every pose is resolved against the rest pose of rig.
bool parse_poses(const std::string& text, const Rig& rig, PoseLibrary& out, std::string& error);

enum class Cycle : uint8_t { none, stride, crossover, backstride };

struct ReachSpec {
  std::string joint;
  Vec3 point;
  bool opponent = false;
  int32_t frame = 0;
};

// One entry as its script line describes it (frame numbers resolved).
struct EntrySpec {
  int32_t index = -1;
  std::string name;
  int32_t frames = 1;
  int32_t period = 333;
  bool loop = false;
  std::vector<std::pair<int32_t, std::string>> keys;  // frame, pose
  std::vector<std::pair<int32_t, double>> speed;      // piecewise linear
  double turn = 0;
  int32_t turnfrom = 0, turnto = -1;                  // -1: the last frame
  std::vector<std::pair<int32_t, double>> dir;        // piecewise linear
  std::map<int32_t, uint16_t> events;
  Cycle cycle = Cycle::none;
  double breathe = 0;
  std::string layer;
  std::vector<ReachSpec> reaches;
  std::vector<std::pair<std::string, Vec3>> sets;
  bool mirror = false;
};

// Reads a bank script; entries come out in index order. False with a
// reason on a malformed line or an entry defined twice.
bool parse_bank_script(const std::string& text, std::vector<EntrySpec>& out, std::string& error);

}  // namespace mkdata
