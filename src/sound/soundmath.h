// The sample chain's shared arithmetic: the reverb over the mono send
// signal, the pitch ratio of a number of cents and the pan law.
#pragma once

#include <array>
#include <cstdint>

// ---------------------------------------------------------------- reverb
//
// Four delay lines in one block of 5700 32-bit floats (22800 bytes). A line
// of length L words (a prime) uses its first L - 1 words as a ring; the read
// position stays one word ahead of the write position, so each value comes
// back L - 2 samples after it was written. Per sample x: line 0 takes x, line
// 1 line 0's output, a low-pass A (0.75 A + 0.25 in) line 1's, line 2 A,
// line 3 line 2's, a low-pass B line 3's; the sample becomes B. The rings,
// the lines' carried values and A and B persist from piece to piece.

inline constexpr int32_t kReverbWords = 22800 / 4;
inline constexpr std::array<float, 4> kReverbGains = {0.5f, 0.5f, 0.6f, 0.6f};

// Lays the four lines out one after another with these lengths (words),
// clears the memory and every state. -1 (and nothing changes) when a length
// is below 3 or the lines do not fit the memory; else 0.
int32_t sndreverblines(const std::array<int32_t, 4>& lengths);
// Fresh lines of the lengths last laid out (all memory and state cleared).
void sndreverbreset();
// Runs the reverb over n mono float samples in place. Does nothing until
// lines have been laid out.
void sndreverbprocess(int32_t n, float* buffer);
// One sample u through line j alone (0..3): the line's output. The reverb
// is built from it; tests watch a line through it.
float sndreverbline(int32_t j, float u);

// ---------------------------------------------------------------- pitch and pan

// 2 to the power cents / 1200, from 13 stored factors 2^(2^i / 1200) in bit
// order. |cents| above 8191 (the last factor's reach) is taken as 8191.
float sndpitchratio(int32_t cents);

// Left and right volume of a pan angle (16-bit turn: 0 centre, 0x4000 full
// right, 0xC000 full left) at volume 0..127, from the quarter-wave sine table
// without interpolation; each side capped at 127. Returns the left value
// before its cap. The centre gives the volume on both sides, full right 0
// and twice the volume.
int32_t sndpanlaw(int32_t angle, int32_t volume, int32_t* left, int32_t* right);
