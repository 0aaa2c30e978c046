// The intro's pictures: "INTRO.FSH" (row 151) with the title picture "IN01"
// and the maker's picture "IN02" shown above the two legal notices, and
// "BG63.FSH" (row 150) with the three panels of an arena scene, each 213
// pixels wide and 480 high, drawn side by side at x = 0, 213 and 426.
// All 16-bit (5-6-5) shapes.
#pragma once

#include <vector>

#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int32_t kIntroTitleWidth = 246;  // "IN01", drawn at (197, 30)
inline constexpr int32_t kIntroMakerWidth = 198;  // "IN02", drawn at (221, 30)
inline constexpr int32_t kIntroPictureHeight = 300;
inline constexpr int32_t kIntroPanelWidth = 213;
inline constexpr int32_t kIntroPanelHeight = 480;

std::vector<MkShape> mk_intro_pictures();
std::vector<MkShape> mk_intro_panels();
bool write_intro(const MkContext& ctx);

}  // namespace mkdata
