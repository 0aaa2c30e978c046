// The readable sources of the league databases, in content/league/:
//
// teams.txt  one raw team a line, "number | code | name | name in match
//            texts | arena | arena location | first colour | second
//            colour", for every team number 0..47; '#' starts a comment
//            line. Codes hold up to 3 characters, names 29, match-text
//            names 19, arenas 35, locations 19. Colours are six hex digits
//            RRGGBB (the team's logos and uniforms); a team without them
//            takes grey and white.
// names.txt  word lists under section lines "[first]", "[last-start]",
//            "[last-end]", "[town-start]", "[town-end]" and "[region]", from
//            which the generator draws players' names and home towns; every
//            list must have a word.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mkdata {

inline constexpr uint32_t kTeamDefaultColours[2] = {0x808080, 0xFFFFFF};

struct TeamSource {
  int id = -1;
  std::string code, name, textName, arena, location;
  uint32_t colours[2] = {kTeamDefaultColours[0], kTeamDefaultColours[1]};  // 0xRRGGBB: first, second
  bool coloured = false;  // both colours given in the source
};

struct NameSource {
  std::vector<std::string> first, lastStart, lastEnd, townStart, townEnd, region;
};

struct LeagueSources {
  std::vector<TeamSource> teams;  // by team number, all 48
  NameSource names;
};

// Reads teams.txt and names.txt under contentDir/league. False with a
// reason naming the file (and the line, for a bad team line) otherwise.
bool readLeagueSources(const std::filesystem::path& contentDir, LeagueSources* out, std::string* error);

}  // namespace mkdata
