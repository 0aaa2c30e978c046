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
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mkdata {

struct DataDir {
  std::string_view name;  // "." is the part's root itself
  bool on_hard_disk;      // true: under game/, false: under cd/
};

// The game's 16 data directories, by directory index.
inline constexpr std::array<DataDir, 16> kDataDirs = {{
    {".", true},
    {"DB", true},
    {"USER", true},
    {"GAMEDATA", false},
    {"VIDEO", false},
    {"GUI", false},
    {"UGI", false},
    {"FESPEECH", false},
    {"RINKSPCH", false},
    {"FEAUDIO", false},
    {"FEFLUFF", false},
    {"PBP", false},
    {"COLOUR", false},
    {"PHOTOS", false},
    {"REQUIRED", true},
    {"DITTIES", false},
}};

inline constexpr std::string_view kGamePart = "game";
inline constexpr std::string_view kCdPart = "cd";

// The install type the installer records: directories on the CD unless their
// per-directory flag says hard disk.
inline constexpr uint32_t kInstallType = 1;

}  // namespace mkdata
