// "AICONS.VIV": the on-ice indicator "cross", a flat cross lying just above
// the ice, well within the indicator's 200-point save area.
#pragma once

#include "mkdata/ori_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int32_t kCrossArm = 60;    // half the length of a bar
inline constexpr int32_t kCrossHalfWidth = 10;
inline constexpr int32_t kCrossHalfHeight = 2;

OriModel aicons_cross_model();
bool write_aicons(const MkContext& ctx);

}  // namespace mkdata
