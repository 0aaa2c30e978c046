// Shared set-up of the shell tests: a game directory and a CD directory in a
// scratch directory, the settings pointing at them, the platform file layer
// accepting them; and a data set written once by zebor-mkdata.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "shell/config.h"
#include "shell/resfile.h"
#include "fixtures/shared_data.h"
#include "temp_dir.h"

namespace shelltest {

// Points the settings at game and cd (install type and per-directory flags
// as given) and configures the file layer's roots.
inline void point_settings_at(const std::filesystem::path& game, const std::filesystem::path& cd,
                              int32_t install_type, int32_t language = 0) {
  CFGSetDefaults(gSettings);
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", game.c_str());
  std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "%s/", cd.c_str());
  gSettings.install_type = install_type;
  gSettings.language = language;
  for (DirEntry& d : gRFDirs) d.on_hard_disk = RFAlwaysOnHardDisk(d.index) ? 1 : 0;
  plat::files_reset();
  RFSetupRoots();
}

class GameDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = tmp_.path() / "game";
    cd_ = tmp_.path() / "cd";
    std::filesystem::create_directories(game_);
    std::filesystem::create_directories(cd_);
    point_settings_at(game_, cd_, 1);
  }
  void TearDown() override {
    plat::files_reset();
    CFGSetDefaults(gSettings);
  }

  TempDir tmp_;
  std::filesystem::path game_, cd_;
};

// The data set of zebor-mkdata, written once per build tree and shared by
// the test processes; the tests only read it.
inline const std::filesystem::path& mkdata_output() { return testutil::full_data_set(); }

}  // namespace shelltest
