// Mix steps, output converters, clear and end-of-block of both sets, and the
// float summing routine that folds the send buffer to mono for the reverb.
//
// Float mix steps add gain x sample into float stereo frames, gain = volume x
// (1/127) as a 32-bit float; the volume setter picks one of seven routines
// (silent, one side, full volume...) so that each costs only what it needs.
// Integer mix steps add floor(x x volume / 256) (x as a 16-bit value, an
// 8-bit sample in the upper byte) into signed 16-bit lanes with saturation:
// the mix holds each voice at about half scale and the integer converters
// double it.
#pragma once

#include <cstdint>

#include "sound/stages.h"

// Constructors: mono sources (8-bit and 16-bit) and stereo sources of the
// float set, one per layout in the integer set.
void mixfmono(void* state, MixStepFn* mixstep, VolumeSetterFn* volume);
void mixfstereo(void* state, MixStepFn* mixstep, VolumeSetterFn* volume);
void mixmmx8m(void* state, MixStepFn* mixstep, VolumeSetterFn* volume);
void mixmmx8s(void* state, MixStepFn* mixstep, VolumeSetterFn* volume);
void mixmmx16m(void* state, MixStepFn* mixstep, VolumeSetterFn* volume);
void mixmmx16s(void* state, MixStepFn* mixstep, VolumeSetterFn* volume);

// Float converters: each value rounded to the nearest integer (ties to even)
// and clamped as a whole; 8-bit output is unsigned (0x80 silence).
//   outf8m  round((L + R) / 512) clamped to -128..127, plus 128
//   outf8s  round(x) clamped to 16 bits, (v >> 8) + 128
//   outf16m round((L + R) x 0.5) clamped to 16 bits
//   outf16s round(x) clamped to 16 bits
void outf8m(int32_t n, const void* mix, void* device);
void outf8s(int32_t n, const void* mix, void* device);
void outf16m(int32_t n, const void* mix, void* device);
void outf16s(int32_t n, const void* mix, void* device);
// Integer converters (s: signed saturating 16-bit addition):
//   outmmx8m  high byte of s(L + R), XOR 0x80
//   outmmx8s  high byte of s(x + x), XOR 0x80
//   outmmx16m s(L + R)
//   outmmx16s s(x + x)
void outmmx8m(int32_t n, const void* mix, void* device);
void outmmx8s(int32_t n, const void* mix, void* device);
void outmmx16m(int32_t n, const void* mix, void* device);
void outmmx16s(int32_t n, const void* mix, void* device);

void clearf(void* buffer, int32_t words);
void clearmmx(void* buffer, int32_t words);
// End of a piece. The original ended the processor's MMX state here so the
// floating-point unit could run again; integer C++ has no such state, so
// both hooks do nothing.
void endblockf();
void endblockmmx();

// destination[i] = left[i] + right[i] of n float stereo frames.
void sumstereof(int32_t n, const float* source, float* destination);

// The float gain of volume 1 (1/127 as a 32-bit float).
inline constexpr float kVolumeGain = 1.0f / 127.0f;
