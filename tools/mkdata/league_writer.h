// The league databases of the data set: the static file "ZEBOR000.DBF"
// (teams, players, ratings, player records) and the exhibition file
// "ZEBOR001.DBF" (team records, last season's statistics, careers, the
// exhibition settings and the master schedule), built from the readable
// sources in content/league/ and a fixed seed, so the output is identical on
// every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct MkContext;

struct LeagueImages {
  std::vector<uint8_t> staticFile;      // ZEBOR000.DBF
  std::vector<uint8_t> exhibitionFile;  // ZEBOR001.DBF
};

// Builds both files in memory from content/league/ under contentDir.
bool buildLeagueImages(const std::string& contentDir, LeagueImages* out, std::string* error);

// Writes gameDir/DB/ZEBOR000.DBF and gameDir/DB/ZEBOR001.DBF, and the CD's
// copies cdDir/DB/ZEBOR000.DBF and cdDir/DB/ZEBOR001.DBF (the original
// rosters that a user can go back to). Directories are created as needed.
bool writeLeagueDatabases(const std::string& contentDir, const std::string& gameDir,
                          const std::string& cdDir, std::string* error);

// The writer in the form of the data set's writer table: the two files from
// the sources in mk_content_dir(), into game/DB and their copies into cd/DB.
// False after printing why.
bool write_league(const MkContext& ctx);

}  // namespace mkdata
