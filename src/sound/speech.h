// The speech decoder of codecs 8 and 9: a linear-prediction speech codec for
// 16-bit mono sounds, played once from memory or streamed.
//
// A sound is a header (half-rate flag, mode threshold, gain ladder) and then
// frames of 432 samples. Each frame carries 12 reflection coefficients and
// four sub-frames of 108 samples, each with a long-term (pitch) predictor
// (lag and gain) and a coded excitation. The excitation of a frame is the
// pitch prediction from the 324 samples of excitation before it plus the
// scaled code values; a 12th-order all-pole filter, whose coefficients move
// from the last frame's to this frame's over the first 36 samples, turns it
// into speech. Everything is computed in 32-bit floats in both stage sets;
// the integer set delivers 16-bit samples, the float set floats.
//
// Bits are read lowest first from a byte stream. The reader is bounded: the
// data of a sound ends where its container says (the "PT" sample value, the
// bank image, the stream buffer), and every bit past that end reads as 0, so
// a truncated or hostile sound decodes to something and never reads outside
// its data.
//
// The state is too big for a channel's decoder area; the mixer keeps two
// shared speech areas and gives one to each speech channel (stages.h).
//
// Streams: each buffer's first byte says whether a header follows (non-zero:
// the decoder starts afresh at the second byte) or the bit stream goes on (0:
// the state is kept, the bits start at the second byte). A buffer's bits
// begin on a byte: what was left of the last buffer's bits is dropped. A
// frame's bits lie in the buffer in which its first sample is counted.
#pragma once

#include <array>
#include <cstdint>

#include "sound/stages.h"

inline constexpr int32_t kSpeechFrame = 432;
inline constexpr int32_t kSpeechSubframe = 108;
inline constexpr int32_t kSpeechSubframes = 4;
inline constexpr int32_t kSpeechHistory = 324;
inline constexpr int32_t kSpeechOrder = 12;
inline constexpr int32_t kSpeechGains = 64;
// Zero guard values on each side of a sub-frame's excitation.
inline constexpr int32_t kSpeechGuard = 5;
// A filter output is kept within this magnitude, so that a hostile sound
// cannot drive the filter to infinity (and the mix to NaN).
inline constexpr float kSpeechLimit = 1.0e9f;
// Added to an output for integer delivery: the float's low mantissa bits
// then hold the rounded integer.
inline constexpr float kSpeechRounder = 12582912.0f;  // 1.5 x 2^23

// The reflection-coefficient quantiser: 6-bit indices read T[index], 5-bit
// ones T[16 + index].
extern const std::array<float, 64> spchquant;
// The half-rate interpolation filter's taps at distances 1, 3 and 5.
inline constexpr float kSpeechC1 = 0.59738597f;
inline constexpr float kSpeechC3 = -0.11459156f;
inline constexpr float kSpeechC5 = 0.01803268f;

// The excitation code of mode 1: per context (0, 1) and the next 8 bits
// of the stream (first bit in bit 0), the code that starts there.
struct SpeechCode {
  uint8_t next;    // context after the code
  uint8_t length;  // bits of the code
  uint8_t kind;    // 0 a value, 1 a large value follows, 2 a run of zeros follows
  int8_t value;
};
inline constexpr uint8_t kSpeechValue = 0;
inline constexpr uint8_t kSpeechLarge = 1;
inline constexpr uint8_t kSpeechRun = 2;
extern const std::array<SpeechCode, 29> spchcodes;
// Index into spchcodes of [context][8 bits].
extern const std::array<std::array<uint8_t, 256>, 2> spchlookup;

// The bit reader: the next byte, the byte past the data, the bits not yet
// consumed (next bit in bit 0) and how many of them are valid.
struct SpeechBits {
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;
  uint32_t word = 0;
  int32_t valid = 0;
};

// The data of a speech sound played from memory: what the once
// constructors take as their data argument.
struct SpeechSource {
  const uint8_t* bytes = nullptr;
  int32_t size = 0;  // bytes; nothing past them is read
};

// The supplier of the streamed speech decoders: as the stream supplier of
// pcmdecode.h, and *bytes receives the buffer's size in bytes (its flag byte
// included), past which nothing is read.
using SpeechSupplierFn = int32_t (*)(const void** data, int32_t* samples, int32_t* bytes);
// The decoder keeps the supplier in place when it is constructed. Until the
// stream service plugs itself in, a supplier that has nothing answers.
void sndsetspeechsupplier(SpeechSupplierFn supplier);
SpeechSupplierFn sndspeechsupplier();

// The decoder's state (in memory only: it lives in a shared speech area).
struct SpeechState {
  SpeechBits bits;
  int32_t halfrate = 0;
  int32_t threshold = 0;
  std::array<float, kSpeechGains> gains{};
  std::array<float, kSpeechOrder> k{};       // current reflection coefficients
  std::array<float, kSpeechOrder> memory{};  // the last outputs, memory[0] the latest
  std::array<float, kSpeechHistory> history{};
  // The current frame: excitation while it is built, then the output (with
  // integer delivery, the output plus kSpeechRounder).
  std::array<float, kSpeechFrame> frame{};
  int32_t integer = 0;    // 1: integer delivery
  int32_t frameleft = 0;  // samples of the frame not yet delivered
  // Once: length in samples and the position (samples delivered).
  int32_t length = 0;
  int32_t position = 0;
  // Streamed: the buffer (a non-null mark until the first one; null once the
  // supplier had no more), its samples and the samples taken of it.
  const uint8_t* buffer = nullptr;
  int32_t available = 0;
  int32_t taken = 0;
  SpeechSupplierFn supplier = nullptr;
};
static_assert(sizeof(SpeechState) <= kSpeechArea, "the speech state fits a shared speech area");

// ---------------------------------------------------------------- the bit reader

// Starts the reader on the byte at: that byte is the bit word (0 when at is
// not before end).
void spchstart(SpeechBits& bits, const uint8_t* at, const uint8_t* end);
// The lowest n (1..8) bits of the bit word, not consumed.
uint32_t spchbits(const SpeechBits& bits, int32_t n);
// Consumes n (1..8) bits; when fewer than 8 valid bits remain, the next byte
// (0 past the end) is added above them.
void spchskip(SpeechBits& bits, int32_t n);
// spchbits then spchskip.
uint32_t spchtake(SpeechBits& bits, int32_t n);

// ---------------------------------------------------------------- decoding

// Reads a header at data (bounded by end) and starts the decoder afresh:
// half-rate flag, threshold, gains; coefficients, filter memory and
// history cleared. The frame's bits follow the header's without a gap.
void spcheader(const uint8_t* data, const uint8_t* end, SpeechState& state);
// Decodes the next frame into state.frame (integer: stored for spchto16).
void spchframe(SpeechState& state, int32_t integer);
// Direct-form coefficients a1..a12 of reflection coefficients k0..k11 by the
// step-up recursion.
void spchlpc(const float* k, float* a);
// Runs the synthesis filter with the current coefficients over groups x 12
// samples of the frame from first, in place.
void spchsynth(SpeechState& state, int32_t first, int32_t groups, int32_t integer);
// Decodes one sub-frame's excitation in mode 0 or 1: 108 / stride values to
// destination[0], destination[stride], ... (the other positions untouched).
void spchexcite(SpeechState& state, int32_t mode, float* destination, int32_t stride);
// Interpolates the 54 positions start, start + 2, ... of an excitation with
// 5 guard values on each side.
void spchhalfband(float* excitation, int32_t start);
// A frame sample stored for integer delivery (as its bits) to 16 bits,
// saturated.
int16_t spchto16(uint32_t word);

// ---------------------------------------------------------------- constructors

// Once: data is a SpeechSource (null: a sound of nothing), length in
// samples; loop points ignored. Streamed: the supplier's buffers.
int32_t spchoncemmx(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*, DecodePositionFn*);
int32_t spchoncef(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*, DecodePositionFn*);
int32_t spchstreammmx(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*, DecodePositionFn*);
int32_t spchstreamf(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*, DecodePositionFn*);
