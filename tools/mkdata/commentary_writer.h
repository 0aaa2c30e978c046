// The play-by-play commentary's speech sets: the compiler of
// content/speech/commentary-<language>.txt.
//
// Per language it writes three files in the layouts the game's commentary
// reads (sound/talk.h, sound/pbpstream.h):
//   the event table ("EVENTE.DAT", "EVENTG.DAT"): one table of entries, each
//     with its phrase alternatives and their parts;
//   the sample index ("ZEBORE.IDX", "ZEBORG.IDX"): a count, then 16-byte
//     records sorted by key (group x 4096 + id) naming a speech bank held
//     after the records and the bank's base offset in the audio file;
//   the audio file ("AUDPBPE.BIG", "AUDPBPG.BIG"): every sample a complete
//     chunked file (16-bit mono 22050 Hz plain samples, the same "PT" header
//     for all, closed by the collection's size-0 chunk) at the bank's base +
//     its start x 256.
//
// Banks. Literal phrases are pooled into phrase banks of up to 16 texts,
// each text in three readings (calm, excited, very excited): tag byte 0 is
// the text's number in its bank, tag byte 1 the reading (0, 1, 2, matching
// the intensity mask 1, 2, 4). A "{pick n: a | b}" slot gets its own bank
// whose text numbers are the bit numbers of context value n. Lines marked
// "once" go to cycle banks (one reading, said once a match). Numbers 0..99
// are one bank with a row per number. Phrase, pick, cycle and number banks
// take the sample index's groups 2 (then 6 in the 460-entry set) in the order
// they are made; their bank ids are their place in that order.
//
// Names: every player-name bank shares bank id kCommentaryPlayerBank and
// every team bank kCommentaryTeamBank, so a "{name n}" or "{team n}" part
// takes whichever slot the event's context value names. Player names are
// groups 1 (name code up to 700) and 3, by name code (the surname); the
// 460-entry set also has group 9 (the full name). Team names are group 4 by
// team index, with the derby ids 48 (team 14) and 49 (team 15) and, in the
// 460-entry set, 26 and 27 holding each other's team, since the game looks
// them up swapped; groups 10 and 11 hold the excited and very excited
// readings of each team. The "Language" 2 set has no team sample for
// teams 26, 27, 46 and 47.
//
// The voice is a parameter: espeak-ng for a spoken data set, and a
// placeholder voice (a tone as long as the text) that keeps fixtures and
// golden logs independent of the synthesiser's version. The writer leaves
// "commentary-samples.txt" in OUTDIR: every sample as
// FILE|OFFSET|BYTES|GROUP|ID|SAMPLE|ROW|READING|TEXT.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mkdata/announcer_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int16_t kCommentaryPlayerBank = 900;
inline constexpr int16_t kCommentaryTeamBank = 901;
inline constexpr int32_t kCommentaryNumbers = 100;
inline constexpr int32_t kCommentaryTextsPerBank = 16;

// One slot of a phrase alternative as written in the source.
struct CommentarySlot {
  enum Kind : uint8_t { kText, kName, kTeam, kNumber, kPick };
  Kind kind = kText;
  int32_t value = 0;                 // context value index (not for kText)
  std::string text;                  // kText
  std::vector<std::string> choices;  // kPick, by bit number
};

struct CommentaryAlternative {
  int32_t weight = 100, gate = 0, mask = 0, value = 0;
  bool once = false;
  std::vector<CommentarySlot> slots;
};

struct CommentaryEventSource {
  int32_t id = 0;
  int32_t repeat = 0, chance = 100, life = 600, priority = 5;
  int32_t mode = 1, drop = 0, keep = 0;
  // The reading of literal parts: a context value index (1..15) holding the
  // intensity mask, or 0 with the literal mask in moodmask.
  int32_t moodindex = 0;
  uint32_t moodmask = 1;
  std::vector<std::pair<int32_t, int32_t>> pairs;  // selector, kind
  std::vector<CommentaryAlternative> alternatives;
};

struct CommentarySource {
  std::string voice;
  int32_t maxlength = 6000, threshold = 0;
  std::vector<CommentaryEventSource> events;
};
// False (with the line and the reason) for anything the compiler cannot
// take: unknown words, counts beyond the table's limits, context indexes
// outside 1..11, an event given twice.
bool mk_parse_commentary(const std::string& text, CommentarySource* out, std::string* error);

// A voice: speaks text in a reading (0 calm, 1 excited, 2 very excited) as
// 16-bit mono samples at 22050 Hz; false when it cannot.
using CommentaryVoice = std::function<bool(const std::string& text, int32_t reading, std::vector<int16_t>* samples)>;
// The placeholder: a tone of 20 ms per character (at least one), pitched by
// the reading, faded in and out.
std::vector<int16_t> mk_placeholder_voice(const std::string& text, int32_t reading);
CommentaryVoice mk_placeholder_commentary_voice();
CommentaryVoice mk_espeak_commentary_voice(const std::string& voice);

// One sample of the compiled set, for the list beside the data set.
struct CommentarySample {
  uint32_t offset = 0, bytes = 0;  // in the audio file
  int32_t group = 0, id = 0, sample = 0, row = -1, reading = 0;
  std::string text;
};

struct CommentarySet {
  std::vector<uint8_t> events, index, audio;
  std::vector<CommentarySample> samples;
};

// Compiles a source for the set of a language (2: the 200-entry set, any
// other: the 460-entry set), naming the league's players and teams.
bool mk_commentary_set(const CommentarySource& src, const SpeechLeague& league, int32_t language,
                       const CommentaryVoice& voice, CommentarySet* out, std::string* error);

// The list lines of a set's samples (FILE|OFFSET|BYTES|GROUP|ID|SAMPLE|ROW|READING|TEXT).
std::string mk_commentary_list(const std::string& file, const CommentarySet& set);

// Both sets from content/speech, spoken by espeak-ng with --speech (when it
// is installed), else by the placeholder voice; the small data set names the
// players of teams 0 and 1 only.
bool write_commentary(const MkContext& ctx);

}  // namespace mkdata
