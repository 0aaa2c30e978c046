// The rink's share of "ARENA.VIV": the ice objects ("ice" for the software
// path, "icex" for a back end), the face-off circle and crease models of the
// back end, the floor of the board model "BRDS_00" (lines, face-off points,
// the rink outline), and per arena number 0-28 the ice banks
// "ice_%02d.fsh" / "icex_%02d.fsh": the ice palette, scratch textures at
// three sizes, the home club's centre logo cut 1, 2 x 2 and 4 x 4, and two
// under-ice advertisements of invented sponsors (content/arena/).
//
// Geometry is the match's: 48 units to the foot, x across, z along, the ice
// at y = 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/archive_writer.h"
#include "mkdata/ori_writer.h"
#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int32_t kRinkHalfWidthX = 2040;
inline constexpr int32_t kRinkHalfLengthZ = 4800;
inline constexpr int32_t kRinkCornerRadius = 960;
inline constexpr int32_t kRinkCornerX = 1080;
inline constexpr int32_t kRinkCornerZ = 3840;
inline constexpr int32_t kRinkBlueLineZ = 1412;
inline constexpr int32_t kRinkGoalLineZ = 4272;
inline constexpr int32_t kRinkSpotX = 1056;
inline constexpr int32_t kRinkEndSpotZ = 3312;
inline constexpr int32_t kRinkNeutralSpotZ = 1152;
inline constexpr int32_t kRinkOutlinePoints = 32;
inline constexpr int32_t kRinkArenas = 29;
// Colour entries of the ice banks: 0-7 the ice and its scratches (the rink
// maps them into the "ice" palette range), 8-39 the logo and the ads.
inline constexpr int32_t kRinkIceColours = 8;
inline constexpr int32_t kRinkBankColours = 40;

// The club and sponsor texts of the arenas.
struct RinkArenaArt {
  std::string clubcode;              // up to 3 characters
  std::array<std::string, 2> ads;    // sponsor names, up to 10 characters
};

OriModel rink_ice_model();
OriModel rink_lines_model();
OriModel rink_circle_model();
OriModel rink_crease_model();
std::vector<MkShape> rink_ice_shapes(const RinkArenaArt& art);
// The arena's club code and sponsors from the content sources; false with a
// reason when they cannot be read.
bool rink_arena_art(int32_t arena, RinkArenaArt* out, std::string* error);
// The sponsors of content/arena/sponsors.txt in order; empty with a reason
// when they cannot be read.
std::vector<std::string> rink_sponsors(std::string* error);
// Every rink entry of the archive.
bool rink_archive_entries(std::vector<ArchiveEntry>* out, std::string* error);

// Every entry of "ARENA.VIV": the rink, the arena's models, the scoreboard,
// the fireworks and the ice-resurfacing machine.
bool arena_archive_entries(std::vector<ArchiveEntry>* out, std::string* error);
// Writes "ARENA.VIV" (its resource row) with those entries.
bool write_arena(const MkContext& ctx);

}  // namespace mkdata
