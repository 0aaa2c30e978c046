// The league writer's library entry points on their own: where the files go
// and how failures are reported. What the files hold is checked by loading
// them through the game's database reader (tests/shell/league_content_test).
#include "mkdata/league_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/temp_dir.h"
#include "mkdata/writers.h"

namespace fs = std::filesystem;

namespace {

using testutil::TempDir;

class LeagueFiles : public ::testing::Test {
 protected:
  TempDir tmp;
  fs::path game = tmp.path() / "game";
  fs::path cd = tmp.path() / "cd";
  std::string error;
};

// Both files land in game/DB and cd/DB whole, and nothing else is left
// beside them (no temporary file of the atomic replace).
TEST_F(LeagueFiles, WritesBothPartsWhole) {
  mkdata::LeagueImages images;
  ASSERT_TRUE(mkdata::buildLeagueImages(mkdata::mk_content_dir().string(), &images, &error)) << error;
  ASSERT_TRUE(mkdata::writeLeagueDatabases(mkdata::mk_content_dir().string(), game.string(), cd.string(), &error))
      << error;
  for (const fs::path& part : {game, cd}) {
    EXPECT_EQ(testutil::read_bytes(part / "DB" / "ZEBOR000.DBF"), images.staticFile);
    EXPECT_EQ(testutil::read_bytes(part / "DB" / "ZEBOR001.DBF"), images.exhibitionFile);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(part / "DB")) {
      (void)e;
      ++entries;
    }
    EXPECT_EQ(entries, 2) << part;
  }
}

// A league file that cannot be replaced is reported by name, and what was
// in its place stays as it was.
TEST_F(LeagueFiles, UnwritableTargetIsReported) {
  fs::create_directories(game / "DB" / "ZEBOR000.DBF");
  EXPECT_FALSE(
      mkdata::writeLeagueDatabases(mkdata::mk_content_dir().string(), game.string(), cd.string(), &error));
  EXPECT_NE(error.find("ZEBOR000.DBF"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(game / "DB" / "ZEBOR000.DBF"));
}

// Without the sources nothing is written and the missing file is named.
TEST_F(LeagueFiles, MissingSourcesWriteNothing) {
  const fs::path empty = tmp.path() / "content";
  fs::create_directories(empty);
  EXPECT_FALSE(mkdata::writeLeagueDatabases(empty.string(), game.string(), cd.string(), &error));
  EXPECT_NE(error.find((empty / "league" / "teams.txt").string()), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(game));
  EXPECT_FALSE(fs::exists(cd));
}

}  // namespace
