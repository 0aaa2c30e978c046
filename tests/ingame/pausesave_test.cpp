// Saving from the pause menu into the user directory: a new name takes the
// lowest number that no file holds and the file reloads through the
// saved-game loader; a write that fails leaves the name table and every
// file as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arena/replay.h"
#include "fixtures/temp_dir.h"
#include "ingame/pause.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class PauseSaveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    keptsettings = gSettings;
    CFGSetDefaults(gSettings);
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", (tmp.path() / "game").c_str());
    std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "%s/", (tmp.path() / "cd").c_str());
    gSettings.install_type = 1;
    for (DirEntry& d : gRFDirs) d.on_hard_disk = RFAlwaysOnHardDisk(d.index) ? 1 : 0;
    plat::files_reset();
    RFSetupRoots();
    char dir[260] = "";
    ASSERT_EQ(RFBuildDirPath(dir, 2, 0), 0);
    std::string host;
    ASSERT_TRUE(plat::translate_path(dir, host));
    user = host;
    fs::create_directories(user);

    block = std::make_unique<db::GameInfo>();
    PGBuildPlainGame(*block, 2, 3, 0, 4242);
    pggame = block.get();
    RPInit();
    RPRegisterGameState();
    RPAllocRing(80000);
    PAUSESaveResetState();
  }
  void TearDown() override {
    plat::files_fail_writes_after(-1);
    RPFree();
    pggame = nullptr;
    PAUSESaveResetState();
    gSettings = keptsettings;
    plat::files_reset();
  }
  fs::path file(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "ZEBOR%03d.GAM", number);
    return user / name;
  }
  // Every file of the user directory with its bytes.
  std::map<std::string, std::vector<uint8_t>> contents() const {
    std::map<std::string, std::vector<uint8_t>> m;
    for (const auto& e : fs::directory_iterator(user)) m[e.path().filename().string()] = readall(e.path());
    return m;
  }

  testutil::TempDir tmp;
  fs::path user;
  std::unique_ptr<db::GameInfo> block;
  Settings keptsettings{};
};

// Numbers 100 and 102 are held by files that are no saved games (not in
// the table, but never written over): the new name goes to 101.
TEST_F(PauseSaveFiles, ANewNameTakesTheLowestFreeNumberAndReloads) {
  std::ofstream(file(100)) << "not a saved game";
  std::ofstream(file(102)) << "nor this";
  std::strcpy(block->game.leagueName, "kept name");
  const int16_t keptsource = block->game.source;
  int match = -1;
  ASSERT_EQ(PAUSENameEnter("Derby", &match), 0);
  ASSERT_TRUE(fs::exists(file(101)));
  EXPECT_EQ(readall(file(100)), std::vector<uint8_t>({'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e', 'd', ' ',
                                                      'g', 'a', 'm', 'e'}));
  EXPECT_EQ(savedgamenames.count, 1);
  EXPECT_EQ(savedgamenames.current, 1);
  EXPECT_STREQ(savedgamenames.names[1], "Derby");
  // The live block keeps its own name and kind; the file holds the save's.
  EXPECT_STREQ(block->game.leagueName, "kept name");
  EXPECT_EQ(block->game.source, keptsource);
  EXPECT_EQ(block->game.savedGame, 101u);

  char dir[260] = "";
  ASSERT_EQ(RFBuildDirPath(dir, 2, 0), 0);
  const std::string path = std::string(dir) + "ZEBOR101.GAM";
  ASSERT_EQ(RPLoadFile(path.c_str(), 1, nullptr), 1);
  EXPECT_STREQ(block->game.leagueName, "Derby");
  EXPECT_EQ(block->game.source, 1);
  EXPECT_EQ(block->game.leagueIdentity, kSavedGameSignature);
  EXPECT_EQ(block->game.version, db::kGameVersion);
  EXPECT_EQ(block->game.savedGame, 101u);

  // A second run finds it by its name, ignoring case.
  PAUSESaveResetState();
  PAUSEScanSavedGames();
  EXPECT_EQ(PAUSEFindName("DERBY"), 1);
}

TEST_F(PauseSaveFiles, AFailedWriteLeavesTableAndFilesAsTheyWere) {
  int match = -1;
  ASSERT_EQ(PAUSENameEnter("Rivals", &match), 0);
  ASSERT_TRUE(fs::exists(file(100)));
  const SavedGameNameTable table = savedgamenames;
  const auto before = contents();

  plat::files_fail_writes_after(0);
  EXPECT_EQ(PAUSESaveGame("Other", 0, 0), 1);  // a new number
  EXPECT_EQ(PAUSESaveGame("Rivals", 0, 1), 1);  // over the current save
  plat::files_fail_writes_after(-1);

  EXPECT_EQ(contents(), before);
  EXPECT_EQ(savedgamenames.count, table.count);
  EXPECT_EQ(savedgamenames.current, table.current);
  EXPECT_EQ(std::memcmp(savedgamenames.names, table.names, sizeof table.names), 0);
}

}  // namespace
