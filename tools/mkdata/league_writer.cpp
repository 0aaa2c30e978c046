// The league writer's entry points: sources read (league_sources), the
// league generated (league_generator), its files laid out (league_images)
// and written.
#include "mkdata/league_writer.h"

#include <cstdio>
#include <filesystem>

#include "mkdata/league_generator.h"
#include "mkdata/league_images.h"
#include "mkdata/league_sources.h"
#include "mkdata/writers.h"
#include "platform/files.h"

namespace mkdata {

namespace {

// Replaces path atomically, so that a league file is never seen half written
// (tests and installers write into a game directory the game may read).
bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (!plat::replace_file(path.string(), bytes)) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

bool buildLeagueImages(const std::string& contentDir, LeagueImages* out, std::string* error) {
  std::string err;
  if (!error) error = &err;
  LeagueSources sources;
  if (!readLeagueSources(contentDir, &sources, error)) return false;
  const League league = generateLeague(sources);
  if (league.schedule.size() != static_cast<size_t>(db::kSeasonSchedule)) {
    *error = "master schedule has the wrong size";
    return false;
  }
  out->staticFile = staticFileImage(league, sources.teams);
  out->exhibitionFile = exhibitionFileImage(league);
  return true;
}

bool writeLeagueDatabases(const std::string& contentDir, const std::string& gameDir, const std::string& cdDir,
                          std::string* error) {
  std::string err;
  if (!error) error = &err;
  LeagueImages images;
  if (!buildLeagueImages(contentDir, &images, error)) return false;
  for (const std::string& base : {gameDir, cdDir}) {
    const std::filesystem::path db = std::filesystem::path(base) / "DB";
    if (!writeBytes(db / "ZEBOR000.DBF", images.staticFile, error) ||
        !writeBytes(db / "ZEBOR001.DBF", images.exhibitionFile, error))
      return false;
  }
  return true;
}

bool write_league(const MkContext& ctx) {
  std::string error;
  if (!writeLeagueDatabases(mk_content_dir().string(), ctx.game.string(), ctx.cd.string(), &error)) {
    std::fprintf(stderr, "zebor-mkdata: league: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
