// The generated arena archive ("ARENA.VIV": the board model's floor with the
// rink's lines, the ice models and the ice banks of every arena) put into a
// game directory, which becomes the file layer's game directory: for tests
// that set up a scene or a match with the rink.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "mkdata/archive_writer.h"
#include "mkdata/arena_models_writer.h"
#include "mkdata/arena_writer.h"
#include "shell/config.h"
#include "shell/resfile.h"

namespace arenatest {

// The archive's bytes, made once per test program (the same every run).
inline const std::vector<uint8_t>& arenaimage() {
  static const std::vector<uint8_t> image = [] {
    std::vector<mkdata::ArchiveEntry> entries;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!mkdata::rink_archive_entries(&entries, &error) || !mkdata::arena_models_archive_entries(&entries, &error) ||
        !mkdata::build_archive(mkdata::ArchiveForm::form1, entries, bytes, &error)) {
      ADD_FAILURE() << "the arena archive: " << error;
      bytes.clear();
    }
    return bytes;
  }();
  return image;
}

// The whole archive the data set carries: the entries above and the
// scoreboard, the fireworks and the ice-resurfacing machine.
inline const std::vector<uint8_t>& fullarenaimage() {
  static const std::vector<uint8_t> image = [] {
    std::vector<mkdata::ArchiveEntry> entries;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!mkdata::arena_archive_entries(&entries, &error) ||
        !mkdata::build_archive(mkdata::ArchiveForm::form1, entries, bytes, &error)) {
      ADD_FAILURE() << "the whole arena archive: " << error;
      bytes.clear();
    }
    return bytes;
  }();
  return image;
}

// Writes home/GAMEDATA/ARENA.VIV (the rink's and arena models' entries, or
// the whole archive) and makes home the game directory.
inline void installarena(const std::filesystem::path& home, bool whole = false) {
  const std::vector<uint8_t>& image = whole ? fullarenaimage() : arenaimage();
  ASSERT_FALSE(image.empty());
  testutil::write_bytes(home / "GAMEDATA" / "ARENA.VIV", image);
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", home.string().c_str());
  gSettings.install_type = 0;
  ASSERT_TRUE(RFSetupRoots());
}

}  // namespace arenatest
