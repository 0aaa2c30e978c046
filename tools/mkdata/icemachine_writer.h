// The ice-resurfacing machine's share of "ARENA.VIV": two machines,
// "frostel" and "frostel2" (.ori and .fsh: parts "stuff" and "shadow", the
// roller material "TR00" and its pictures "TR01".."TR03"), and the track
// "frotrack" whose part "frospath" lists the path's segments as two-point
// faces: in through the gate at the -z end on segments 0 and 1, then a
// closed lap of a rounded rectangle driven so that the heading only grows
// (up the -x side, across the +z end, down the +x side, back across the -z
// end), the end of its last segment being the start of segment 2. One more
// segment closes the list: the machine never drives the last one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/archive_writer.h"
#include "mkdata/ori_writer.h"
#include "mkdata/shape_writer.h"

namespace mkdata {

inline constexpr int32_t kTrackHalfX = 1500;
inline constexpr int32_t kTrackHalfZ = 3700;
inline constexpr int32_t kTrackCorner = 700;
inline constexpr int32_t kTrackArcSteps = 4;
inline constexpr std::array<int32_t, 2> kTrackGate = {0, -5400};
inline constexpr std::array<int32_t, 2> kTrackInside = {0, -4400};

// The path's segments as (start x, start z, end x, end z).
std::vector<std::array<int32_t, 4>> icemachine_path();
OriModel icemachine_track();
OriModel icemachine_model(int32_t variant);
std::vector<MkShape> icemachine_shapes(int32_t variant);
bool icemachine_archive_entries(std::vector<ArchiveEntry>* out, std::string* error);

}  // namespace mkdata
