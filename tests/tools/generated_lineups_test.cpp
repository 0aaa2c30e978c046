// Every generated team that dresses players carries a valid line-up, one
// the automatic line-up leaves exactly as it is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/temp_dir.h"
#include "match/lineup.h"
#include "mkdata/league_writer.h"
#include "mkdata/writers.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

namespace {

TEST(GeneratedLeague, DressedTeamsHaveValidLineupsThatAutoKeeps) {
  testutil::TempDir tmp;
  const std::string game = (tmp.path() / "game").string() + "/";
  const std::string cd = (tmp.path() / "cd").string() + "/";
  std::string error;
  ASSERT_TRUE(mkdata::writeLeagueDatabases(mkdata::mk_content_dir().string(), game, cd, &error)) << error;
  DB_setDirectories(game, cd);
  ASSERT_EQ(DB_init(), DB_OK);
  ASSERT_EQ(DB_loadOriginalLeague(), DB_OK);
  ASSERT_NE(g_dbCaches.teams, nullptr);
  int checked = 0;
  for (int t = 0; t < 48; ++t) {
    db::TeamRecord team = g_dbCaches.teams[t];
    if (LINEUPCountSkaters(&team) == 0) continue;
    ++checked;
    EXPECT_EQ(LINEUPValidate(&team), 1) << "team " << t;
    const db::TeamRecord before = team;
    LINEUPAuto(&team);
    EXPECT_EQ(std::memcmp(&before, &team, sizeof team), 0) << "team " << t;
  }
  EXPECT_GT(checked, 0);
  // The exhibition rules change lines for both sides (value 2 of bits 9-10).
  db::ExhibSettings exhib{};
  ASSERT_EQ(DB_readExhibSettings(&exhib), DB_OK);
  EXPECT_EQ((exhib.rules >> 9) & 3u, 2u);
  DB_shutdown();
}

}  // namespace
