// Player bodies for "PLYRCOMN.VIV": a skater and a goalie built of boxes,
// each box following one bone of the player skeleton (content/anims/
// skeleton.txt). A box runs along its bone from the bone's first point to
// its second in the rest pose, so that posing the skeleton carries it with
// the limb. Materials: "TORB" the jersey (the team's first colour), "trim"
// the sleeves and socks (second colour), "pants", "skin", "helmet",
// "skate" and "pads" (goalie); every face of a body is in its one part
// "body".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/anim_rig.h"
#include "mkdata/archive_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/ori_writer.h"

namespace mkdata {

// The body's file names in the archive: "skater.ori" and "goalie.ori".
inline constexpr const char* kPlayerBodyNames[2] = {"skater", "goalie"};

// A body bound to the skeleton's bones by name; false with a reason when a
// bone the body needs is missing from the skeleton.
bool player_body(const SkeletonDef& skeleton, int32_t goalie, OriModel* out, std::string* error);
// The uniforms' colours, "unicolr.dat": "UNIC", the count (107), then per
// uniform number its body and trim colours (0xRRGGBB, little-endian).
// Uniform 0 is the referee's black and white; a team's uniforms follow the
// league's uniform table: the first (home) its darker colour with the
// lighter as trim, the second (away) the other way round, a third and
// fourth the home and away pair again. Numbers no team uses are grey and
// white.
inline constexpr int32_t kUniformCount = 107;
std::vector<uint8_t> player_uniform_table(const std::vector<TeamSource>& teams);
// Both bodies and the uniform table as archive entries.
bool player_archive_entries(const SkeletonDef& skeleton, const std::vector<TeamSource>& teams,
                            std::vector<ArchiveEntry>* out, std::string* error);

}  // namespace mkdata
