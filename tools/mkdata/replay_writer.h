// The replay menu's shape file "REPLAY.FSH" (resource row 278): the strip's
// background "RPLA" and the eleven icon buttons in their three states
// (normal, focused, pressed): "RW10"-"RW12", "REW1"-"REW3", "PBK1"-"PBK3",
// "PFW1"-"PFW3", "SLO1"-"SLO3", "PLA1"-"PLA3", "FFW1"-"FFW3", "FF10"-"FF12",
// "TAR1"-"TAR3", "ZUM1"-"ZUM3", "ORB1"-"ORB3", and its "!pal" palette. All
// drawn here: transport symbols, a target ring, a zoom mark and an orbit
// arrow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int32_t kReplayShapeRow = 278;  // "REPLAY.FSH"
inline constexpr int32_t kReplayStripWidth = 640, kReplayStripHeight = 64;
inline constexpr int32_t kReplayIconWidth = 36, kReplayIconHeight = 24;
// The menu places SLO 23 pixels left of PLA and ZUM 34 left of ORB, so
// those two icons are narrower than the others (the buttons take the
// icons' widths).
inline constexpr int32_t kReplaySlowIconWidth = 22, kReplayZoomIconWidth = 32;

// The icon tags in the strip's order and the three tags of each.
inline constexpr const char* kReplayIconBases[] = {"RW1", "REW", "PBK", "PFW", "SLO", "PLA",
                                                   "FFW", "FF1", "TAR", "ZUM", "ORB"};
std::string mk_replay_icon_tag(const std::string& base, int32_t state);  // state 1-3
int32_t mk_replay_icon_width(const std::string& base);

// The palette shape, "RPLA" and the 33 icons.
std::vector<MkShape> mk_replay_shapes();
bool write_replay(const MkContext& ctx);

}  // namespace mkdata
