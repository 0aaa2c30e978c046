// The award trophies: "AWARDS.FSH" (row 152, an entry of its archive) with
// sixteen 16-bit (5-6-5) shapes tagged "tr01".."tr16", one per award: cups,
// bowls and plaques in gold, silver and bronze tones, each standing on a
// dark base. Black (0) is transparent.
#pragma once

#include <vector>

#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int32_t kTrophyRow = 152;
inline constexpr int32_t kTrophyCount = 16;

std::vector<MkShape> mk_trophies();
bool write_trophies(const MkContext& ctx);

}  // namespace mkdata
