// The coach strategy screen's pictures: the team logos "lg00".."lg28" of
// "ICELOGOS.FSH" (row 112) and the rink diagrams of "DIAGRAMS.FSH" (row
// 113), one per strategy code. Invented and deterministic.
#pragma once

#include <vector>

#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

std::vector<MkShape> mk_coach_logos();
std::vector<MkShape> mk_coach_diagrams();

bool write_coach(const MkContext& ctx);

}  // namespace mkdata
