// The readable sources of the league databases, in content/league/:
//
// teams.txt  one raw team a line, "number | code | name | name in match
//            texts | arena | arena location", for every team number 0..47;
//            '#' starts a comment line. Codes hold up to 3 characters,
//            names 29, match-text names 19, arenas 35, locations 19.
// names.txt  word lists under section lines "[first]", "[last-start]",
//            "[last-end]", "[town-start]", "[town-end]" and "[region]", from
//            which the generator draws players' names and home towns; every
//            list must have a word.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mkdata {

struct TeamSource {
  int id = -1;
  std::string code, name, textName, arena, location;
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
