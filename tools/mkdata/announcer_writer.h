// The announcer's speech archives: ".viv" archives of ".PAT" entries, each a
// "PT" patch holding one clip in the speech codec, played once from its own
// bytes.
//
// Rink archives "RSPCHE.VIV" (English; Swedish and Finnish games use it too)
// and "RSPCHG.VIV" (German), each with its index and size tables
// "RSPCH?.IDX" and "RSPCH?.SIZ": one 32-bit little-endian offset of a clip
// in the archive file and its size per clip number, 0 and 0 for a clip the
// archive does not hold. Every rink clip lasts at least two seconds: the
// words in the arena's colour (a band-limited voice with a short slap
// echo), then at least a second of reverberation and quiet, since the
// announcer starts the next clip when this one has a second left.
//
// Intro archives "FESPCHE.VIV", "FESPCHS.VIV", "FESPCHG.VIV" and
// "FESPCHF.VIV": the front end's introduction, clips found by name.
//
// Sources: content/speech/announcer-<language>.txt and intro-<language>.txt
// (templates per clip kind), pronounce.txt (name parts espeak-ng says
// badly), the league's teams and players (content/league). The small data
// set speaks every fixed clip, phrase and number, but names only the
// players of teams 0 and 1 and introduces only those two teams. Written
// only when the context asks for speech (zebor-mkdata --speech).
//
// The writer also leaves "speech-clips.txt" in OUTDIR (outside the game's
// directories): every clip as ARCHIVE|CLIP|TEXT, for tests and tools.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mkdata/bank_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

// A "PT" patch of one zone holding the sample inline: what the announcer
// adds to its speech bank as it is read.
std::vector<uint8_t> mk_clip_patch(const BankSample& sample);

// One clip of a rink archive: its number in the tables and its patch.
struct RinkClip {
  int32_t number;
  std::vector<uint8_t> patch;
};

struct RinkArchive {
  std::vector<uint8_t> archive;
  std::vector<uint8_t> index;  // count 32-bit offsets
  std::vector<uint8_t> sizes;  // count 32-bit sizes
};

// The archive of the clips (entries named "C<number>.PAT", in the order
// given) and tables of count entries. False (with a reason) for a number
// outside 0..count-1 or given twice, or an archive that cannot be built.
bool mk_rink_archive(const std::vector<RinkClip>& clips, int32_t count, RinkArchive* out, std::string* error);

// ---- sources ----

struct AnnouncerSource {
  std::string voice;
  std::map<int32_t, std::string> fixed;
  std::string numberend, numberon, nameend, nameon;
  std::array<std::string, 3> team;
  std::array<std::string, 14> penalty;
  std::array<std::string, 5> variant;
};
bool mk_parse_announcer(const std::string& text, AnnouncerSource* out, std::string* error);

struct IntroSource {
  std::string voice;
  std::array<std::string, 2> intro;
  std::array<std::string, 4> custom;
  std::string game, away, home;
  std::map<std::string, std::string> context;
};
bool mk_parse_intro(const std::string& text, IntroSource* out, std::string* error);

// What the announcer names: teams by index (code and spoken name) and
// players by name code.
struct SpeechLeague {
  struct Team {
    int32_t index;
    std::string code, name;
  };
  std::vector<Team> teams;
  std::map<int32_t, std::string> players;  // name code -> spoken name
  // The small set introduces only teams 0 and 1.
  bool small = false;
  bool introduced(int32_t team) const { return !small || team == 0 || team == 1; }
};
// From the content's league; small: only the players of teams 0 and 1.
bool mk_speech_league(bool small, SpeechLeague* out, std::string* error);

// Whole words of text replaced as pronounce.txt says (PART|SAY lines).
std::string mk_pronounce(const std::string& text, const std::map<std::string, std::string>& say);

// The texts of every rink clip by number, and of every intro clip by entry
// name.
std::map<int32_t, std::string> mk_rink_texts(const AnnouncerSource& src, const SpeechLeague& league);
std::map<std::string, std::string> mk_intro_texts(const IntroSource& src, const SpeechLeague& league);

// A dry utterance in the arena: band-limited, with a slap echo, then
// reverberation and quiet to at least a second beyond the words and at
// least two seconds in all.
std::vector<int16_t> mk_arena_voice(const std::vector<int16_t>& dry);

bool write_announcer(const MkContext& ctx);

}  // namespace mkdata
