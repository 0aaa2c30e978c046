// The score notation of the data set's music (content/music/*.txt) and its
// reader. A score file holds tunes:
//
//   tune NAME
//   tempo 120          beats per minute (a beat is a quarter note)
//   metre 3            beats per bar
//   organ: C4/4 E4+G4/8 r/8 [ C5/4 D5/4 ]x2 ...
//   end
//
// A voice line names its instrument (organ, horn, bass, lead, drums,
// claps) and holds events one after another: a note (letter, optional # or
// b, octave 0..8), a chord of notes joined by '+', or a rest 'r', each with
// '/' and a length (1 whole, 2 half, 4 quarter, 8, 16; a trailing '.'
// makes it half as long again). Drum voices take the hits k (kick), s
// (snare), h (hat), c (clap) in place of notes. Brackets repeat what they
// hold: "[ ... ]x3". '#' starts a comment anywhere on a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

enum class Instrument : uint8_t { organ, horn, bass, lead, drums, claps };

// Event times in ticks of 1/48 beat.
inline constexpr int32_t kScoreTicksPerBeat = 48;

// Drum hits stand in the pitch field.
inline constexpr int32_t kHitKick = 1;
inline constexpr int32_t kHitSnare = 2;
inline constexpr int32_t kHitHat = 3;
inline constexpr int32_t kHitClap = 4;

struct ScoreEvent {
  int32_t start = 0;     // ticks from the tune's start
  int32_t length = 0;    // ticks
  std::vector<int32_t> pitches;  // MIDI note numbers (or hits); empty: rest
};

struct ScoreVoice {
  Instrument instrument = Instrument::organ;
  std::vector<ScoreEvent> events;
  int32_t ticks = 0;  // the voice's whole length
};

struct Tune {
  std::string name;
  int32_t tempo = 120;
  int32_t metre = 4;
  std::vector<ScoreVoice> voices;
};

// The tunes of a score text; false with a reason (line number first) on
// the first fault.
bool read_score(std::string_view text, std::vector<Tune>& tunes, std::string* error);

// The tune's length in ticks (its longest voice).
int32_t tune_ticks(const Tune& tune);
// Its length in samples at a rate.
int64_t tune_samples(const Tune& tune, int32_t rate);

// A tune's notes moved by semitones (drums and claps stay).
void transpose(Tune& tune, int32_t semitones);
// A voice's events played again after themselves, times in all.
void repeat_voices(Tune& tune, int32_t times);

}  // namespace mkdata
