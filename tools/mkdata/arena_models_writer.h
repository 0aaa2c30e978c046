// The arena's models in "ARENA.VIV": the board model "BRDS_00" (the rink's
// floor lines of arena_writer.h plus the boards, the glass, the door rows,
// the benches, the penalty boxes, the exits and every named point the arena
// reads), the goal nets "lonet" and "hinet", and per arena number the board
// textures "BRDS_%02d.FSH" (palette, the board swatch, the lamps).
//
// The boards stand 168 high round the rink outline; the glass reaches 408
// along the sides and 672 behind the ends (|z| >= 3840), and there is none
// along the benches (x < 0, |z| < 1440): the same heights the puck physics
// uses for the boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/archive_writer.h"
#include "mkdata/ori_writer.h"
#include "mkdata/shape_writer.h"

namespace mkdata {

inline constexpr int32_t kBoardHeight = 168;
inline constexpr int32_t kSideGlassTop = 408;
inline constexpr int32_t kEndGlassTop = 672;
inline constexpr int32_t kBenchStretchZ = 1440;  // no glass on -x where |z| < this
inline constexpr int32_t kBoxStretchZ = 480;     // the penalty boxes on +x where |z| < this
inline constexpr int32_t kBehindBoards = 480;    // depth of the benches and boxes
inline constexpr int32_t kArenaSections = 34;    // records 0-27 sections, 28-33 door rows
inline constexpr int32_t kCornerSegments = 6;
// The arena's game clock "TIME": its size and the column of its colon.
inline constexpr int32_t kArenaClockWidth = 36;
inline constexpr int32_t kArenaClockHeight = 13;
inline constexpr int32_t kArenaClockColonX = 14;
// The light sets "lite_%02d.fsh": one per arena 0-28, 28 also the dimmed
// set; each holds the spot "LITE" of this size.
inline constexpr int32_t kArenaDimmedLights = 28;
inline constexpr int32_t kArenaLightSize = 32;

// Board advertisements: kBoardAds advertisements, each three materials in a
// row (far, middle, near; "adNfar", "adNmid", "adNnear", tags "BAnF",
// "BAnM", "BAnN") whose pictures per arena lie in "BRDS_%02d.FSH" at the
// sizes below (8 : 1, as the faces). The far material of each carries the
// advertising bit in its texture word; the faces name the far material.
inline constexpr int32_t kBoardAds = 4;
inline constexpr uint32_t kAdvertisingBit = 1u << 22;
inline constexpr int32_t kAdNearWidth = 128, kAdNearHeight = 16;
inline constexpr int32_t kAdMiddleWidth = 64, kAdMiddleHeight = 8;
inline constexpr int32_t kAdFarWidth = 32, kAdFarHeight = 4;
// The board model: the rink's floor lines with the boards round them.
OriModel arena_board_model();
// Its file image, the advertising bit set on each advertisement's far
// material.
std::vector<uint8_t> arena_board_image();
// The board advertisement k of an arena (0 to kBoardAds - 1): a sponsor of
// content/arena/sponsors.txt, counted round the list past the two under
// the ice.
std::string arena_board_sponsor(const std::vector<std::string>& sponsors, int32_t arena, int32_t k);
// A goal net, the mouth toward local -z; high detail has thicker posts.
OriModel arena_net_model(bool high);
// The board textures of an arena: "!pal", "SWCH", "GLOF", "GLON", "PLOF",
// "PLON", "TIME" and the advertisements' pictures (far, middle, near of
// each) with the names given (none: no pictures).
std::vector<MkShape> arena_board_shapes(int32_t arena, const std::vector<std::string>& ads = {});
// Light set n: the spot "LITE".
std::vector<MkShape> arena_light_shapes(int32_t set);
// The clock's hot spots: 0 the minutes (seconds 12 pixels right), 1 the period.
std::vector<std::pair<int32_t, int32_t>> arena_clock_spots();
// The crowd: three tiers of stands on one slope behind the boards ("lowercrd",
// "uppercrd", "highcrd"), textured with seated people ("CRWD"); the corner
// pieces carry the nine flashing materials (the lower tier's corners
// "trca".."blcb", the upper tiers' "uprc") and form the part "flashy"; the
// lower tier's straight stretches form "spotty". The same model serves as
// "crowd" and "crowdx".
inline constexpr int32_t kCrowdTiers = 3;
inline constexpr int32_t kCrowdFront = 500;      // the stands begin this far behind the boards
inline constexpr int32_t kCrowdTierDepth = 800;  // each tier's depth behind the one before
inline constexpr int32_t kCrowdBaseY = 150;      // height of the front edge
inline constexpr int32_t kCrowdSegment = 640;    // length of a stretch of seats
inline constexpr int32_t kCrowdPictureWidth = 64, kCrowdPictureHeight = 32;
// Height of the slope kCrowdFront + d behind the boards: rising 4 in 5.
int32_t arena_crowd_height(int32_t behind);
OriModel arena_crowd_model();
// The crowd's pictures: "!pal", "CRWD" (two rows of seated people), the
// flashes "fla0" (bright, first frame) and "fla1" (fading, second).
std::vector<MkShape> arena_crowd_shapes();
// The roof of every arena (one geometry): a dark ceiling ("roof") at
// kRoofHeight, steel rafters across the rink ("rafters", their undersides
// at kRaftersBottom, so a camera higher than that is above them), and the
// hanging pieces ("bnnr"): a banner over each end showing the arena's name
// ("BNNR") and the two team flags over the side stands, materials "FCAN"
// (over -x) and "FUSA" (over +x).
inline constexpr int32_t kRoofHeight = 6400;
inline constexpr int32_t kRaftersBottom = 5760;
OriModel arena_roof_model(int32_t arena);
// The roof's pictures: "!pal", "BNNR" (the name, upper case), "FCAN" and
// "FUSA" (striped stand-in flags until a team's flag is bound).
std::vector<MkShape> arena_roof_shapes(const std::string& name);
// The puck's pictures "puck_%02d.fsh" (the same for every arena): "!pal"
// and 18 views "0000" to "0017" of a black rubber disc, kPuckPicture pixels
// square, see-through (255) round it, the disc's axis toward the picture's
// top. Views 0-8 show its underside, 9-17 its top face; view k is seen
// from arena_puck_elevation(k) degrees off the disc's plane (90: straight
// along the axis). The disc is kPuckDiameter x kPuckThickness pixels, so
// that drawn at 0.45 x the projection scale it is a puck of 12 x 4 units.
inline constexpr int32_t kPuckViews = 18;
inline constexpr int32_t kPuckPicture = 32;
inline constexpr double kPuckDiameter = 12.0 / 0.45;
inline constexpr double kPuckThickness = 4.0 / 0.45;
int32_t arena_puck_elevation(int32_t view);
std::vector<MkShape> arena_puck_shapes();
// Every entry of the arena's models (the nets and the board textures of
// arenas 0-28; "BRDS_00.ori" itself is written with the rink's entries).
bool arena_models_archive_entries(std::vector<ArchiveEntry>* out, std::string* error);

}  // namespace mkdata
