// The league's two database files laid out as the game stores them: the
// static file "ZEBOR000.DBF" (raw teams and players with their names, the
// rating records and player records) and the exhibition file
// "ZEBOR001.DBF" (created-player slots, team records and the free-agent
// pools, season and career statistics, team statistics, the exhibition
// settings and the master schedule).
#pragma once

#include <cstdint>
#include <vector>

#include "mkdata/league_generator.h"
#include "mkdata/league_sources.h"

namespace mkdata {

// The static file: team texts from the sources, players from the league.
std::vector<uint8_t> staticFileImage(const League& league, const std::vector<TeamSource>& teams);

// The exhibition file.
std::vector<uint8_t> exhibitionFileImage(const League& league);

}  // namespace mkdata
