// The files a headless match set-up loads, as the data set's writers make
// them, written into a game directory's GAMEDATA folder without an installed
// game: the animation banks (ANIMS.VIV) and the player skeleton
// (PLYRCOMN.VIV), and what drawn frames show when asked for. The match
// runner and the match benchmarks generate their data through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace mkdata {

// What is written besides the banks and the skeleton (bits of parts).
inline constexpr uint32_t kMatchDataArena = 1;   // ARENA.VIV whole: rink, arena models, scoreboard, fireworks, machine
inline constexpr uint32_t kMatchDataBodies = 2;  // the player bodies and uniform colours in PLYRCOMN.VIV

// Writes the files into gamedata (made when missing); false with the reason
// in why. bankbytes, when given, receives the animation banks' size in bytes.
bool write_match_data(const std::filesystem::path& gamedata, uint32_t parts, std::string& why,
                      size_t* bankbytes = nullptr);

}  // namespace mkdata
