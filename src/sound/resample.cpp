// Resamplers of both sets (see resample.h).
//
// Interpolating block model: the block's frames B are the carried frames put
// just before the source, then the new source frames. Output j lies at
// B-index (start << 16) + fraction + j x step; it needs B[i] and B[i + 1].
// Up-sampling (step below 1.0) carries the frame after the last output's
// index, and also holds the frame before it when the next output still lies
// in the same cell; down-sampling carries one frame and starts the next
// block at the skip count (the frames the position jumps past the carried
// one). Nearest-sample resamplers keep a held frame of their own instead.
#include "sound/resample.h"

#include <array>
#include <cstring>
#include <new>

namespace {

struct RsState {
  int32_t index;      // B-index of the next block's first output (down-sampling)
  uint32_t fraction;  // always below 65536 between blocks
  uint32_t step;
  std::array<uint8_t, 8> carried;  // the frame put just before the next source
  std::array<uint8_t, 8> held;     // the frame before that (or the nearest's held output)
  uint8_t hascarried;
  uint8_t hasheld;
  int8_t skip;  // down-sampling: frames the next block skips past the carried one
  SetStepFn* setstepslot;
  FramesNeededFn* framesneededslot;
  ResampleFn* resampleslot;
};
static_assert(sizeof(RsState) <= kResamplerArea, "a resampler's state fits the channel's area");

constexpr uint32_t kOne = 0x10000;

RsState& rsstate(void* state) { return *std::launder(static_cast<RsState*>(state)); }

template <class S, int C>
struct Frame {
  S v[C];
};

template <class F>
F load(const uint8_t* p) {
  F f;
  std::memcpy(&f, p, sizeof(F));
  return f;
}

template <class F>
void store(uint8_t* p, const F& f) {
  std::memcpy(p, &f, sizeof(F));
}

// Puts a carried frame k frames before the source. Where the source lies in
// the sound's own data, the frame there is already the same: nothing is
// written, so data played without a copy is never touched.
template <class F>
void putbefore(uint8_t* source, int32_t k, const std::array<uint8_t, 8>& frame) {
  uint8_t* at = source - static_cast<ptrdiff_t>(k) * static_cast<ptrdiff_t>(sizeof(F));
  if (std::memcmp(at, frame.data(), sizeof(F)) != 0) std::memcpy(at, frame.data(), sizeof(F));
}

template <class F>
void keep(std::array<uint8_t, 8>& slot, const uint8_t* frame) {
  std::memcpy(slot.data(), frame, sizeof(F));
}

// One interpolated sample at fraction f (0..65535).
inline float lerp(float a, float b, uint32_t f) {
  const double w = static_cast<double>(f) * kInterpWeight;
  return static_cast<float>(static_cast<double>(a) * (1.0 - w) + static_cast<double>(b) * w);
}
template <class S>
inline S lerp(S a, S b, uint32_t f) {
  const int64_t sum = static_cast<int64_t>(a) * (65535 - static_cast<int64_t>(f)) + static_cast<int64_t>(b) * f;
  return static_cast<S>(sum >> 16);  // an arithmetic shift: toward minus infinity
}

template <class S, int C>
inline Frame<S, C> lerpframe(const Frame<S, C>& a, const Frame<S, C>& b, uint32_t f) {
  Frame<S, C> out;
  for (int c = 0; c < C; ++c) out.v[c] = lerp(a.v[c], b.v[c], f);
  return out;
}

// ---------------------------------------------------------------- identity

int32_t identityneeded(void*, int32_t n) { return n > 0 ? n : 0; }
void identityresample(void*, int32_t, void* source, void** result) { *result = source; }

// h: the B-index after the last output, counted from the block's start.
inline uint32_t lastcell(const RsState& s, int32_t n) {
  return ((s.step * static_cast<uint32_t>(n - 1) + s.fraction) >> 16) + 1;
}

// ---------------------------------------------------------------- interpolating

int32_t linupneeded(void* state, int32_t n) {
  const RsState& s = rsstate(state);
  if (n <= 0) return 0;
  return static_cast<int32_t>(lastcell(s, n)) + (s.hascarried ? 0 : 1) - (s.hasheld ? 1 : 0);
}

int32_t lindownneeded(void* state, int32_t n) {
  RsState& s = rsstate(state);
  if (n <= 0) return 0;
  const uint32_t h = lastcell(s, n);
  const int32_t result = static_cast<int32_t>(h) + s.skip + (s.hascarried ? 0 : 1);
  s.skip = static_cast<int8_t>(static_cast<int32_t>(((s.step * static_cast<uint32_t>(n) + s.fraction) >> 16) - h));
  return result;
}

// The block's n outputs from B-position pos, then the frame after the last
// output's cell kept as the carried frame. Returns the position after one
// more step.
template <class F>
uint32_t interpolateblock(RsState& s, const uint8_t* b, int32_t n, uint32_t pos, void** result) {
  uint8_t* out = static_cast<uint8_t*>(*result);
  for (int32_t j = 0; j < n; ++j) {
    const uint8_t* at = b + static_cast<size_t>(pos >> 16) * sizeof(F);
    store(out + static_cast<size_t>(j) * sizeof(F), lerpframe(load<F>(at), load<F>(at + sizeof(F)), pos & 0xFFFF));
    pos += s.step;
  }
  const uint32_t last = (pos - s.step) >> 16;
  keep<F>(s.carried, b + (last + 1) * sizeof(F));
  s.hascarried = 1;
  s.fraction = pos & 0xFFFF;
  return pos;
}

// B: the source, with the carried frame (and for up-sampling the held one)
// put just before it.
template <class F>
const uint8_t* blockstart(RsState& s, void* source, bool withheld) {
  uint8_t* src = static_cast<uint8_t*>(source);
  int32_t pre = 0;
  if (s.hascarried) {
    putbefore<F>(src, ++pre, s.carried);
    if (withheld && s.hasheld) putbefore<F>(src, ++pre, s.held);
  }
  return src - static_cast<ptrdiff_t>(pre) * static_cast<ptrdiff_t>(sizeof(F));
}

template <class S, int C>
void linupresample(void* state, int32_t n, void* source, void** result) {
  using F = Frame<S, C>;
  RsState& s = rsstate(state);
  if (n <= 0) return;
  const uint8_t* b = blockstart<F>(s, source, true);
  const uint32_t pos = interpolateblock<F>(s, b, n, s.fraction, result);
  s.hasheld = s.fraction >= s.step ? 1 : 0;
  if (s.hasheld) keep<F>(s.held, b + (pos >> 16) * sizeof(F));
  s.index = 0;
}

template <class S, int C>
void lindownresample(void* state, int32_t n, void* source, void** result) {
  using F = Frame<S, C>;
  RsState& s = rsstate(state);
  if (n <= 0) return;
  const uint8_t* b = blockstart<F>(s, source, false);
  interpolateblock<F>(s, b, n, (static_cast<uint32_t>(s.index) << 16) + s.fraction, result);
  s.index = s.skip;
}

// ---------------------------------------------------------------- nearest sample

int32_t nearupneeded(void* state, int32_t n) {
  const RsState& s = rsstate(state);
  if (n <= 0) return 0;
  return static_cast<int32_t>(lastcell(s, n)) - (s.hasheld ? 1 : 0);
}

int32_t neardownneeded(void* state, int32_t n) {
  const RsState& s = rsstate(state);
  if (n <= 0) return 0;
  return static_cast<int32_t>((s.step * static_cast<uint32_t>(n) + s.fraction) >> 16) - (s.hasheld ? 1 : 0);
}

// A held frame stands for cell 0 of the block; the source then begins at
// cell 1. The index restarts with every block.
template <int C>
void nearresample(void* state, int32_t n, void* source, void** result) {
  using F = Frame<float, C>;
  RsState& s = rsstate(state);
  if (n <= 0) return;
  const uint8_t* src = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(*result);
  const uint32_t base = s.hasheld ? 1 : 0;
  uint32_t pos = s.fraction;
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t cell = pos >> 16;
    const uint8_t* from = cell < base ? s.held.data() : src + (cell - base) * sizeof(F);
    std::memmove(out + static_cast<size_t>(j) * sizeof(F), from, sizeof(F));
    pos += s.step;
  }
  s.fraction = pos & 0xFFFF;
  s.hasheld = s.fraction >= s.step ? 1 : 0;
  if (s.hasheld) keep<F>(s.held, out + static_cast<size_t>(n - 1) * sizeof(F));
  s.index = 0;
}

// ---------------------------------------------------------------- set step and constructors

void resetposition(RsState& s) {
  s.index = 0;
  s.fraction = 0;
  s.hascarried = 0;
  s.hasheld = 0;
  s.skip = 0;
}

template <FramesNeededFn UpNeeded, ResampleFn Up, FramesNeededFn DownNeeded, ResampleFn Down>
int32_t setstep(void* state, uint32_t step) {
  RsState& s = rsstate(state);
  const bool bothbelow = step < kOne && s.step < kOne;
  const bool bothabove = step > kOne && s.step > kOne;
  if (step != s.step && !bothbelow && !bothabove) resetposition(s);
  s.step = step;
  if (step < kOne) {
    *s.framesneededslot = UpNeeded;
    *s.resampleslot = Up;
  } else if (step > kOne) {
    *s.framesneededslot = DownNeeded;
    *s.resampleslot = Down;
  } else {
    *s.framesneededslot = identityneeded;
    *s.resampleslot = identityresample;
  }
  return 0;
}

// Every slot is filled from the start (the identity pair until the mixer
// sets the real step), so no caller meets an empty one.
template <SetStepFn SetStep>
int32_t construct(void* state, SetStepFn* setstepslot, FramesNeededFn* framesneeded, ResampleFn* resample) {
  RsState* s = new (state) RsState{};
  s->step = kOne;
  s->setstepslot = setstepslot;
  s->framesneededslot = framesneeded;
  s->resampleslot = resample;
  *setstepslot = SetStep;
  *framesneeded = identityneeded;
  *resample = identityresample;
  return 0;
}

template <class S, int C>
constexpr SetStepFn kLinSetStep = setstep<linupneeded, linupresample<S, C>, lindownneeded, lindownresample<S, C>>;
template <int C>
constexpr SetStepFn kNearSetStep = setstep<nearupneeded, nearresample<C>, neardownneeded, nearresample<C>>;

}  // namespace

int32_t rsnearmono(void* st, SetStepFn* a, FramesNeededFn* b, ResampleFn* c) { return construct<kNearSetStep<1>>(st, a, b, c); }
int32_t rsnearstereo(void* st, SetStepFn* a, FramesNeededFn* b, ResampleFn* c) { return construct<kNearSetStep<2>>(st, a, b, c); }
int32_t rslinmono(void* st, SetStepFn* a, FramesNeededFn* b, ResampleFn* c) { return construct<kLinSetStep<float, 1>>(st, a, b, c); }
int32_t rslinstereo(void* st, SetStepFn* a, FramesNeededFn* b, ResampleFn* c) { return construct<kLinSetStep<float, 2>>(st, a, b, c); }
int32_t rsmmx8m(void* st, SetStepFn* a, FramesNeededFn* b, ResampleFn* c) { return construct<kLinSetStep<int8_t, 1>>(st, a, b, c); }
int32_t rsmmx8s(void* st, SetStepFn* a, FramesNeededFn* b, ResampleFn* c) { return construct<kLinSetStep<int8_t, 2>>(st, a, b, c); }
int32_t rsmmx16m(void* st, SetStepFn* a, FramesNeededFn* b, ResampleFn* c) { return construct<kLinSetStep<int16_t, 1>>(st, a, b, c); }
int32_t rsmmx16s(void* st, SetStepFn* a, FramesNeededFn* b, ResampleFn* c) { return construct<kLinSetStep<int16_t, 2>>(st, a, b, c); }
