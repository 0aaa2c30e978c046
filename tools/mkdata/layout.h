// Where each data directory of the game lives in the generated data set and
// in an installed game.
//
// The data set has two parts, as an installer lays them out:
//   game/  the hard-disk part: directories the game always reads from the game
//          directory (".", "DB", "USER", "REQUIRED"); the game writes league
//          databases, the user log and replays here.
//   cd/    the read-only rest, as it would be on the CD-ROM.
// Each directory exists in exactly one part, the one the game resolves it to
// with install type 1 (directories on the CD unless flagged on the hard disk).
// The directories themselves are the game's own table (shell/resfile.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "shell/resfile.h"

namespace mkdata {

struct DataDir {
  std::string_view name;  // "." is the part's root itself
  bool on_hard_disk;      // true: under game/, false: under cd/
};

constexpr std::array<DataDir, kRFDirCount> make_data_dirs() {
  std::array<DataDir, kRFDirCount> dirs{};
  for (int32_t i = 0; i < kRFDirCount; ++i) {
    dirs[static_cast<size_t>(i)] = DataDir{kRFDirNames[static_cast<size_t>(i)], RFAlwaysOnHardDisk(i)};
  }
  return dirs;
}

// The game's 16 data directories, by directory index.
inline constexpr std::array<DataDir, kRFDirCount> kDataDirs = make_data_dirs();

inline constexpr std::string_view kGamePart = "game";
inline constexpr std::string_view kCdPart = "cd";

// The install type the installer records: directories on the CD unless their
// per-directory flag says hard disk.
inline constexpr uint32_t kInstallType = 1;

}  // namespace mkdata
