// Mix steps and output converters of both sets (see mixsteps.h).
#include "sound/mixsteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// ---------------------------------------------------------------- float mix steps

struct FloatMixState {
  // Both gains lie in 0..1, because floatvolume clamps the volume to 0..127 before multiplying by
  // kVolumeGain.
  float gainleft;
  float gainright;
  // The caller's slot that holds the current mix routine. Every volume change writes through it,
  // so it must stay valid as long as volumes can be set.
  MixStepFn* mixslot;
  VolumeSetterFn* volumeslot;
};
static_assert(sizeof(FloatMixState) <= kMixStepArea, "a float mix step fits the channel's area");

// The state is a raw area in which floatconstruct built the object with placement new;
// std::launder makes the cast pointer refer to that object. Call this only after construction.
FloatMixState& floatmix(void* state) { return *std::launder(static_cast<FloatMixState*>(state)); }

// How each side is scaled: not at all (silent), at full volume, or by its gain.
enum class Side { kSilent, kFull, kScaled };

// The side is chosen at compile time, so a silent side generates no addition and its lane keeps
// what earlier voices put there.
template <Side S>
inline void addside(float& destination, float gain, float sample) {
  if constexpr (S == Side::kFull) {
    destination += sample;
  } else if constexpr (S == Side::kScaled) {
    destination += gain * sample;
  }
}

// C is the number of source channels, while the destination is stereo for both. With C = 1 the two
// indices coincide and the sample feeds both sides; with C = 2, frame 3 reads samples 6 and 7. The
// routine adds to the destination, so the buffer must be cleared before the first voice of a
// block.
template <int C, Side Left, Side Right>
void mixfloat(void* state, int32_t n, const void* source, void* destination) {
  const FloatMixState& s = floatmix(state);
  const float* in = static_cast<const float*>(source);
  float* out = static_cast<float*>(destination);
  for (int32_t i = 0; i < n; ++i) {
    const float left = in[C * i];
    const float right = in[C * i + (C - 1)];
    addside<Left>(out[2 * i], s.gainleft, left);
    addside<Right>(out[2 * i + 1], s.gainright, right);
  }
}

// The upper limit also keeps the integer set in range: 127 x 256 = 32512 still fits in an int16_t.
int32_t clampvolume(int32_t v) { return std::clamp(v, 0, 127); }

// The seven routines, tested in this order.
template <int C>
void floatvolume(void* state, int32_t left, int32_t right) {
  FloatMixState& s = floatmix(state);
  // Clamping comes first because the tests below compare with exactly 0 and 127: a request of 200
  // becomes 127 and gets the full-volume routine, and -5 becomes silent.
  left = clampvolume(left);
  right = clampvolume(right);
  s.gainleft = static_cast<float>(left) * kVolumeGain;
  s.gainright = static_cast<float>(right) * kVolumeGain;
  MixStepFn routine;
  if (left == 0 && right == 0) {
    routine = mixfloat<C, Side::kSilent, Side::kSilent>;
  } else if (left == 0) {
    routine = mixfloat<C, Side::kSilent, Side::kScaled>;
  } else if (right == 0) {
    routine = mixfloat<C, Side::kScaled, Side::kSilent>;
  } else if (left == 127 && right == 127) {
    // The zero cases are already gone here, so both sides are at least 1 and only full volume
    // remains to be told from scaled.
    routine = mixfloat<C, Side::kFull, Side::kFull>;
  } else if (left == 127) {
    routine = mixfloat<C, Side::kFull, Side::kScaled>;
  } else if (right == 127) {
    routine = mixfloat<C, Side::kScaled, Side::kFull>;
  } else {
    routine = mixfloat<C, Side::kScaled, Side::kScaled>;
  }
  *s.mixslot = routine;
}

template <int C>
void floatconstruct(void* state, MixStepFn* mixstep, VolumeSetterFn* volume) {
  FloatMixState* s = new (state) FloatMixState{};
  // The slots must be stored before floatvolume runs, since it writes through mixslot. That call
  // is also what gives *mixstep its first routine.
  s->mixslot = mixstep;
  s->volumeslot = volume;
  *volume = floatvolume<C>;
  floatvolume<C>(state, 0, 0);  // silent until the mixer sets the volumes
}

// ---------------------------------------------------------------- integer mix steps

struct IntMixState {
  int16_t left;   // volume x 256
  int16_t right;  // volume x 256
  MixStepFn* mixslot;
  VolumeSetterFn* volumeslot;
};
static_assert(sizeof(IntMixState) <= kMixStepArea, "an integer mix step fits the channel's area");

IntMixState& intmix(void* state) { return *std::launder(static_cast<IntMixState*>(state)); }

inline int16_t saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Upper 16 bits of the signed product: floor(x x volume / 256).
inline int32_t scale(int32_t x, int16_t volume256) { return (x * volume256) >> 16; }

// Brings both sample sizes to one 16-bit scale, so that one volume formula serves both: an 8-bit
// 100 becomes 25600, and volume 64 (stored as 16384) then scales it to 25600 x 16384 >> 16 = 6400.
template <bool Sixteen>
inline int32_t sampleat(const uint8_t* in, int32_t i) {
  if constexpr (Sixteen) {
    int16_t v;
    // The copy lets the source start at an odd address.
    std::memcpy(&v, in + 2 * i, 2);
    return v;
  } else {
    return static_cast<int8_t>(in[i]) * 256;
  }
}

// The integer mix buffer is read and written through byte copies: the
// buffers are shared with the float set, so no lane is typed in place.
inline int32_t lane(const uint8_t* buffer, int32_t i) {
  int16_t v;
  std::memcpy(&v, buffer + 2 * i, 2);
  return v;
}

// The cast drops the upper bits, so callers saturate or clamp the value to 16 bits first.
inline void put16(uint8_t* out, int32_t i, int32_t v) {
  const int16_t w = static_cast<int16_t>(v);
  std::memcpy(out + 2 * i, &w, 2);
}

// At volume 127 a sample of 32767 contributes 16255, so two such voices add up to 32510 and a
// third saturates at 32767. Saturation happens after each voice, which makes the result depend on
// the mixing order once a lane reaches its limit.
template <bool Sixteen, int C>
void mixint(void* state, int32_t n, const void* source, void* destination) {
  const IntMixState& s = intmix(state);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t left = sampleat<Sixteen>(in, C * i);
    const int32_t right = sampleat<Sixteen>(in, C * i + (C - 1));
    put16(out, 2 * i, saturate(lane(out, 2 * i) + scale(left, s.left)));
    put16(out, 2 * i + 1, saturate(lane(out, 2 * i + 1) + scale(right, s.right)));
  }
}

// Unlike floatvolume this leaves the mix routine alone; mixint reads the new factors on its next
// call.
void intvolume(void* state, int32_t left, int32_t right) {
  IntMixState& s = intmix(state);
  s.left = static_cast<int16_t>(clampvolume(left) * 256);
  s.right = static_cast<int16_t>(clampvolume(right) * 256);
}

template <bool Sixteen, int C>
void intconstruct(void* state, MixStepFn* mixstep, VolumeSetterFn* volume) {
  // Value initialization sets both volumes to 0, so the voice is silent until intvolume is called.
  IntMixState* s = new (state) IntMixState{};
  s->mixslot = mixstep;
  s->volumeslot = volume;
  *mixstep = mixint<Sixteen, C>;
  *volume = intvolume;
}

// ---------------------------------------------------------------- converters

// Rounds to the nearest integer, ties to even, and clamps the whole value
// (a mix far beyond 16 bits must not wrap into a click). NaN counts as 0.
inline int32_t roundclamp(float x, int32_t low, int32_t high) {
  // This test must come first: every comparison with NaN is false, so NaN would otherwise reach
  // the integer conversion, which is undefined for it.
  if (!(x == x)) return 0;
  // The limits are tested on the float, before converting, because a float outside the int32_t
  // range has no defined conversion.
  if (x <= static_cast<float>(low)) return low;
  if (x >= static_cast<float>(high)) return high;
  return static_cast<int32_t>(std::nearbyint(x));
}

// The XOR moves signed values to unsigned output with silence at 0x80: 0 gives 0x80, -32768 gives
// 0x00 and 32767 gives 0xFF.
inline uint8_t highbyte(int32_t v) { return static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) ^ 0x80); }

}  // namespace

void mixfmono(void* state, MixStepFn* mixstep, VolumeSetterFn* volume) { floatconstruct<1>(state, mixstep, volume); }
void mixfstereo(void* state, MixStepFn* mixstep, VolumeSetterFn* volume) { floatconstruct<2>(state, mixstep, volume); }
// The template arguments are sample size (true for 16 bits) and channel count; they must match the
// source data, because nothing checks it at run time.
void mixmmx8m(void* state, MixStepFn* mixstep, VolumeSetterFn* volume) { intconstruct<false, 1>(state, mixstep, volume); }
void mixmmx8s(void* state, MixStepFn* mixstep, VolumeSetterFn* volume) { intconstruct<false, 2>(state, mixstep, volume); }
void mixmmx16m(void* state, MixStepFn* mixstep, VolumeSetterFn* volume) { intconstruct<true, 1>(state, mixstep, volume); }
void mixmmx16s(void* state, MixStepFn* mixstep, VolumeSetterFn* volume) { intconstruct<true, 2>(state, mixstep, volume); }

void outf8m(int32_t n, const void* mix, void* device) {
  const float* in = static_cast<const float*>(mix);
  uint8_t* out = static_cast<uint8_t*>(device);
  for (int32_t i = 0; i < n; ++i) {
    // The factor joins two steps: 1/2 averages the sides and 1/256 goes from 16 to 8 bits. With L
    // = R = 16384 the sum 32768 gives 64, stored as 192.
    const int32_t v = roundclamp((in[2 * i] + in[2 * i + 1]) * (1.0f / 512.0f), -128, 127);
    out[i] = static_cast<uint8_t>(v + 128);
  }
}

void outf8s(int32_t n, const void* mix, void* device) {
  const float* in = static_cast<const float*>(mix);
  uint8_t* out = static_cast<uint8_t*>(device);
  // Rounding happens at 16 bits and the shift then floors, so 255 still gives 128 while -1 gives
  // 127. The loop covers 2 x n values, as n counts stereo frames.
  for (int32_t i = 0; i < 2 * n; ++i) out[i] = static_cast<uint8_t>((roundclamp(in[i], -32768, 32767) >> 8) + 128);
}

void outf16m(int32_t n, const void* mix, void* device) {
  const float* in = static_cast<const float*>(mix);
  uint8_t* out = static_cast<uint8_t*>(device);
  for (int32_t i = 0; i < n; ++i) put16(out, i, roundclamp((in[2 * i] + in[2 * i + 1]) * 0.5f, -32768, 32767));
}

void outf16s(int32_t n, const void* mix, void* device) {
  const float* in = static_cast<const float*>(mix);
  uint8_t* out = static_cast<uint8_t*>(device);
  for (int32_t i = 0; i < 2 * n; ++i) put16(out, i, roundclamp(in[i], -32768, 32767));
}

void outmmx8m(int32_t n, const void* mix, void* device) {
  const uint8_t* in = static_cast<const uint8_t*>(mix);
  uint8_t* out = static_cast<uint8_t*>(device);
  // The sum must saturate before its high byte is taken: L = R = 20000 adds up to 40000, is held
  // at 32767 and gives 0xFF instead of wrapping to a negative value.
  for (int32_t i = 0; i < n; ++i) out[i] = highbyte(saturate(lane(in, 2 * i) + lane(in, 2 * i + 1)));
}

void outmmx8s(int32_t n, const void* mix, void* device) {
  const uint8_t* in = static_cast<const uint8_t*>(mix);
  uint8_t* out = static_cast<uint8_t*>(device);
  for (int32_t i = 0; i < 2 * n; ++i) out[i] = highbyte(saturate(2 * lane(in, i)));
}

void outmmx16m(int32_t n, const void* mix, void* device) {
  const uint8_t* in = static_cast<const uint8_t*>(mix);
  uint8_t* out = static_cast<uint8_t*>(device);
  // No doubling is needed here: the lanes are at about half scale, so L + R is already the average
  // of both sides at full scale.
  for (int32_t i = 0; i < n; ++i) put16(out, i, saturate(lane(in, 2 * i) + lane(in, 2 * i + 1)));
}

void outmmx16s(int32_t n, const void* mix, void* device) {
  const uint8_t* in = static_cast<const uint8_t*>(mix);
  uint8_t* out = static_cast<uint8_t*>(device);
  for (int32_t i = 0; i < 2 * n; ++i) put16(out, i, saturate(2 * lane(in, i)));
}

void clearf(void* buffer, int32_t words) {
  // A word is four bytes. The test keeps a negative count from turning into a huge size_t.
  if (words > 0) std::memset(buffer, 0, static_cast<size_t>(words) * 4);
}
void clearmmx(void* buffer, int32_t words) { clearf(buffer, words); }
void endblockf() {}
void endblockmmx() {}

// The sides are added without halving, so the mono value can reach twice the level of either side.
void sumstereof(int32_t n, const float* source, float* destination) {
  for (int32_t i = 0; i < n; ++i) destination[i] = source[2 * i] + source[2 * i + 1];
}
