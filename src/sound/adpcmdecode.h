// Decoders of the two 4-bit ADPCM codecs: codec 7 (blocks of 28 samples
// with the four prediction filters of CD-ROM XA audio) and codec 2 (IMA
// ADPCM), each for 16-bit mono and 16-bit stereo sounds, as once, looped and
// streamed decoders, in the integer set (16-bit samples out) and the float
// set (32-bit floats in 16-bit units out).
//
// A decoder always writes the frames it delivers into the caller's buffer;
// the XA block routines may write up to 27 frames past a request, for which
// the mixer's decode buffer keeps room (kDecodeFrames).
//
// Streamed decoders take their buffers from the stream supplier
// (pcmdecode.h). Each buffer starts with an 8-byte header of four signed
// 16-bit words, then the ADPCM data; the supplier's count is in frames:
//   XA mono:    previous sample, the sample before it, two words not read
//   XA stereo:  left previous, left before, right previous, right before
//   IMA mono:   predictor, step index, two words not read
//   IMA stereo: left predictor, left step index, right predictor, right index
#pragma once

#include <array>
#include <cstdint>

#include "sound/stages.h"

// ---------------------------------------------------------------- XA blocks

inline constexpr int32_t kXaBlockFrames = 28;
inline constexpr int32_t kXaMonoBlockBytes = 15;
inline constexpr int32_t kXaStereoBlockBytes = 30;
inline constexpr int32_t kStreamHeaderBytes = 8;

// Filter weights in units of 1/256 (K0 on the previous sample, K1 on the
// one before) and as floats.
extern const std::array<std::array<int32_t, 2>, 4> xafilters;
extern const std::array<std::array<float, 2>, 4> xafiltersf;
// The nibble tables: row = shift 0..12, column = nibble 0..15; entry =
// (n << 12) >> shift for the nibble as a signed 4-bit value n, stored as a
// float, and multiplied by 256 for the integer set.
extern const std::array<std::array<float, 16>, 13> xanibblesf;
extern const std::array<std::array<int32_t, 16>, 13> xanibblesmmx;

// A header nibble outside the tables (filter 4..15, shift 13..15) is read as
// filter 0 and shift 12: a damaged block decodes to near silence instead of
// reading past the tables.
int32_t xafilterindex(int32_t nibble);
int32_t xashift(int32_t nibble);

// The work of a block routine: whole blocks are decoded while count is above
// 0, 28 a block, so up to 27 samples past the request are written and count
// ends at 0 or below. history = previous and before of the left (or only)
// channel, then of the right. The integer set keeps each sample's low 16
// bits (no saturation); the float set does not clamp.
template <typename T>
struct XaBlockRun {
  int32_t count = 0;
  const uint8_t* input = nullptr;
  T* output = nullptr;
  std::array<T, 4> history{};
};

void xablockmmx16m(XaBlockRun<int16_t>& run);
void xablockmmx16s(XaBlockRun<int16_t>& run);
void xablockf16m(XaBlockRun<float>& run);
void xablockf16s(XaBlockRun<float>& run);

// ---------------------------------------------------------------- IMA

extern const std::array<int32_t, 89> imasteps;
extern const std::array<int32_t, 8> imaindexsteps;
// imadifferences[step index][nibble]: the signed difference that nibble adds.
extern const std::array<std::array<int32_t, 16>, 89> imadifferences;

// Decodes count frames from frame position of data (mono: sample k in byte
// k / 2, high nibble first; stereo: one byte a frame, high nibble left).
// Predictor and step index per channel are carried in and out; a step index
// outside 0..88 is clamped first.
struct ImaRun {
  int32_t count = 0;
  int32_t position = 0;
  std::array<int32_t, 2> predictor{};
  std::array<int32_t, 2> index{};
  const uint8_t* data = nullptr;
  void* output = nullptr;
};

void imadecmmx16m(ImaRun& run);
void imadecmmx16s(ImaRun& run);
void imadecf16m(ImaRun& run);
void imadecf16s(ImaRun& run);

// ---------------------------------------------------------------- constructors

// Once decoders give the position (frames decoded; XA counts whole blocks,
// so it may run up to 27 frames ahead of the frames delivered); looped and
// streamed ones store null. Looped XA sounds play their loop end frame;
// looped IMA sounds jump back on reaching it (the loop end is exclusive).
template <int32_t Layout> int32_t xaoncemmx(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                            DecodePositionFn*);
template <int32_t Layout> int32_t xaloopmmx(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                            DecodePositionFn*);
template <int32_t Layout> int32_t xastreammmx(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                              DecodePositionFn*);
template <int32_t Layout> int32_t xaoncef(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                          DecodePositionFn*);
template <int32_t Layout> int32_t xaloopf(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                          DecodePositionFn*);
template <int32_t Layout> int32_t xastreamf(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                            DecodePositionFn*);
template <int32_t Layout> int32_t imaoncemmx(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                             DecodePositionFn*);
template <int32_t Layout> int32_t imaloopmmx(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                             DecodePositionFn*);
template <int32_t Layout> int32_t imastreammmx(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                               DecodePositionFn*);
template <int32_t Layout> int32_t imaoncef(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                           DecodePositionFn*);
template <int32_t Layout> int32_t imaloopf(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                           DecodePositionFn*);
template <int32_t Layout> int32_t imastreamf(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,
                                             DecodePositionFn*);
