// The front end's pictures: the 49 team logos of the logo cache (rows
// 21..69, packed shape files in "FELOGOS.VIV", each shape carrying a
// 256-colour palette whose entry 255 is the transparent black), the small
// team shapes "lg%02d.fsh" of "TEAMNAME.VIV" (row 109) and the city
// pictures "CT%02d.FSH" of "CITYSHOT.VIV" (row 273: three 213-pixel strips
// each, 640 x 480 together). Drawn from the team colours and codes of
// content/league/teams.txt; deterministic.
#pragma once

#include <cstdint>
#include <vector>

#include "mkdata/league_sources.h"
#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

// Logo n's shapes (one 8-bit shape with its palette); teams beyond the
// league's get the league's own emblem.
std::vector<MkShape> mk_frontend_logo(const LeagueSources& league, int32_t n, std::string* error);
// The city picture of an arena: shapes 0, 1, 2 of 213, 213 and 214 columns.
std::vector<MkShape> mk_city_picture(int32_t arena);

bool write_frontend(const MkContext& ctx);

}  // namespace mkdata
