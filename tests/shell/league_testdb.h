// The generated league databases, written into a test directory.
#pragma once

#include <string>

#include "mkdata/league_writer.h"
#include "mkdata/writers.h"
#include "shell/dbfixture.h"

namespace dbtest {

// Built once per test run, written for every test that asks into the DB
// folder of a game directory (ending in '/').
inline bool writeGeneratedLeague(const std::string& gameDir) {
  static mkdata::LeagueImages images;
  static const bool built = mkdata::buildLeagueImages(mkdata::mk_content_dir().string(), &images, nullptr);
  if (!built) return false;
  writeFile(gameDir + "DB/ZEBOR000.DBF", images.staticFile);
  writeFile(gameDir + "DB/ZEBOR001.DBF", images.exhibitionFile);
  return true;
}
inline bool writeGeneratedLeague(const DBDir& dir) { return writeGeneratedLeague(dir.gameDir()); }

}  // namespace dbtest
