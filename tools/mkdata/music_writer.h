// The data set's music: the organ's tunes and the front-end music, read
// from the score files of content/music/ and rendered by the organ
// synthesizer.
//
//   DITTIES.VIV (row 145): an archive whose first entry, "DITTIES.TXT",
//     lists the tunes; every other entry is one tune, a complete stereo
//     stream file (IMA ADPCM, 22050 Hz, 15 blocks a second) closed by the
//     8-byte chunk of size 0 that stops a reader streaming it by offset.
//   DITTIES.IDX (row 282): 141 signed 32-bit offsets, by entry number, of
//     the tunes inside DITTIES.VIV; -1 for entries 86, 87 and 136. Every
//     offset is at least 500 (the organ reads 1..499 as a file row).
//   MENU1.ASF .. MENU4.ASF (rows 75-78, looping), LEGAL.ASF, KVLOGO.ASF,
//     AWARDS.ASF, CREDITS.ASF (rows 79-82).
//
// The entries: 0-2 and 115 chants of team 5; 3-80 stoppage tunes (75-78 the
// resurfacing waltzes), all different; 81-85 goal horns; 88-109 anthems
// and national tunes; 110-135 the chants of teams 0-25; 137 the cup chant;
// 138 win; 139 lose; 140 the rare resurfacing tune. The small data set
// renders one tune of each kind and lets the entries of a kind share it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/music_score.h"
#include "mkdata/organ_synth.h"

namespace mkdata {

struct MkContext;

inline constexpr int32_t kDittyCount = 141;
inline constexpr int32_t kDittyMinOffset = 500;

enum class DittyKind : uint8_t { none, chant, regular, resurfacing, horn, anthem, cup, win, lose, rare };

// One piece of a tune: rendered and appended to the pieces before it.
struct TunePart {
  Tune tune;
  RenderOptions options;
};
struct PlannedTune {
  std::string name;  // how the listing names it
  DittyKind kind = DittyKind::none;
  std::vector<TunePart> parts;
};

struct DittyPlan {
  std::vector<PlannedTune> tunes;
  std::array<int32_t, kDittyCount> entry{};  // the tune of each entry; -1 none
};

// The kind of tune an entry holds.
DittyKind ditty_kind(int32_t entry);

// Plans the tunes from the organ's score; false with a reason when a tune
// it needs is missing.
bool plan_ditties(const std::vector<Tune>& score, bool small, DittyPlan& plan, std::string* error);

// A planned tune's samples (interleaved stereo) and their frame count
// without rendering.
std::vector<int16_t> render_planned(const PlannedTune& t);
int64_t planned_frames(const PlannedTune& t);

// The ditty archive and its index from a plan.
struct DittyFiles {
  std::vector<uint8_t> archive;
  std::vector<int32_t> index;  // kDittyCount offsets
};
bool build_ditties(const DittyPlan& plan, DittyFiles& out, std::string* error);

bool write_music(const MkContext& ctx);

}  // namespace mkdata
