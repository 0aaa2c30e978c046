// The animation data of the data set: the 16 banks of "ANIMS.VIV" and the
// player skeleton "player.4db" of "PLYRCOMN.VIV", generated from
// content/anims/.
//
// Per entry the writer interpolates the script's key poses (smoothly, and
// around the loop for cycles), lays the procedural skating cycles over them
// on the stride keys of the animation's id (ai/animtables.h, the table the
// game's stride phase reads), poses the rig, lays out the root motion and
// the event bits, and quantises each channel with the game's own rule
// (quantiserange, half a unit). The same sources give the same bytes on
// every run.
#pragma once

#include "mkdata/archive_writer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mkdata/anim_content.h"
#include "mkdata/league_sources.h"
#include "mkdata/writers.h"

namespace mkdata {

// One entry's frames before encoding.
struct BuiltEntry {
  EntrySpec spec;
  int32_t animid = 0;
  std::vector<int16_t> step, turn, dir;   // per frame; turn and dir in 1/1024 turn
  std::vector<uint16_t> events;
  std::vector<float> values;              // frames x channels, frame after frame
  int32_t channels = 0;
};

struct AnimSet {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> banks;  // "skate.4da", ... in category order
  std::vector<uint8_t> skeleton;                                    // player.4db
  std::vector<ArchiveEntry> bodies;                                 // the player bodies bound to it
  std::vector<TeamSource> teams;                                    // the league's teams (uniform colours)
};

// Builds every bank and the skeleton from the content directory (its
// "anims" folder). False with a reason.
bool make_anim_set(const std::filesystem::path& content, AnimSet& out, std::string& error);

// Encodes built entries into a bank image (entries in order).
std::vector<uint8_t> encode_bank(const std::vector<BuiltEntry>& entries);

// The writer of the data set: ANIMS.VIV and PLYRCOMN.VIV in GAMEDATA.
bool write_anims(const MkContext& ctx);

}  // namespace mkdata
