// The knock-out trees' pictures: "POFFLOGO.FSH" (row 115, an entry of its
// archive) with a small badge "PL00".."PL47" per team for the bracket boxes
// and the medals "MD00" (gold), "MD01" (silver), "MD02" (bronze); and the
// archive "BIGBNR.VIV" (row 276) of team pictures "pc00.FSH".."pc47.FSH",
// an 84 x 182 skater in the team's two colours for the podium. All 16-bit
// (5-6-5) shapes, black (0) transparent. Invented and deterministic.
#pragma once

#include <vector>

#include "mkdata/league_sources.h"
#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int32_t kTreeLogoRow = 115;
inline constexpr int32_t kTeamPictureRow = 276;
inline constexpr int32_t kTreeTeams = 48;
inline constexpr int32_t kTreeLogoWidth = 22, kTreeLogoHeight = 21;
inline constexpr int32_t kTeamPictureWidth = 84, kTeamPictureHeight = 182;

// The badges of every team, then the three medals.
std::vector<MkShape> mk_tree_logos(const LeagueSources& league);
// Team n's podium picture (one shape "pc%02d").
MkShape mk_team_picture(const LeagueSources& league, int32_t n);

bool write_tree_logos(const MkContext& ctx);

}  // namespace mkdata
