// Renders tunes of the score notation (music_score.h) to 16-bit stereo: an
// arena organ (additive drawbars over a wavetable, vibrato, a rotary
// speaker's chorus and a key click), a brass horn, bass, a lead voice,
// drums and a crowd clapping along. Integer arithmetic throughout (the
// engine's fixed-point sine and a seeded xorshift), so the same tune gives
// the same samples on every machine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mkdata/music_score.h"

namespace mkdata {

inline constexpr int32_t kMusicRate = 22050;

// Drawbar levels 0..8 of the 16', 5 1/3', 8', 4', 2 2/3', 2', 1 3/5',
// 1 1/3' and 1' pipes.
using Drawbars = std::array<uint8_t, 9>;
inline constexpr Drawbars kStadiumDrawbars = {8, 8, 8, 6, 0, 5, 0, 0, 4};

struct RenderOptions {
  Drawbars drawbars = kStadiumDrawbars;
  uint32_t seed = 1;         // noise of clicks, drums and claps
  int32_t tailms = 400;      // silence-free ring-out after the last event
  int32_t peak = 24000;      // the loudest sample after normalising
};

// Interleaved stereo samples of the tune.
std::vector<int16_t> render_tune(const Tune& tune, const RenderOptions& options);

// The frequency of a MIDI note in millihertz.
int64_t note_millihertz(int32_t note);

}  // namespace mkdata
