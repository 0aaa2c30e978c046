// Plain-sample decoders of both sets (see pcmdecode.h).
#include "sound/pcmdecode.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A supplier with nothing to give: streamed sounds end at once.
int32_t nosupplier(const void** data, int32_t* frames) {
  *data = nullptr;
  *frames = 0;
  return 1;
}

StreamSupplierFn g_supplier = nosupplier;

// One state for the three kinds; each kind uses the fields its comment names.
struct PcmState {
  const uint8_t* data;  // the sound's data; streamed: the current buffer
  int32_t position;     // once, looped: frames delivered / next frame; streamed: frame in the buffer
  int32_t length;       // once: frames; streamed: frames in the buffer
  int32_t loopstart;    // looped: first frame of the loop
  int32_t loopend;      // looped: last frame played before the jump (inclusive)
  StreamSupplierFn supplier;  // streamed
  uint8_t wrapped;  // looped: the loop has jumped back at least once
  uint8_t ended;    // streamed: the supplier gave no buffer, the sound is over
};
static_assert(sizeof(PcmState) <= kDecoderArea, "a plain decoder's state fits the channel's area");

template <int32_t Layout> constexpr int32_t kFrameShift = Layout == 1 ? 0 : Layout == 8 ? 2 : 1;
template <int32_t Layout> constexpr int32_t kChannels = (Layout == 2 || Layout == 8) ? 2 : 1;
template <int32_t Layout> constexpr bool kIs16 = Layout >= 4;

// Bytes of one delivered frame: the sound's own frame in the integer set, a
// float per channel in the float set.
template <int32_t Layout, bool Float>
constexpr int32_t kOutFrameBytes = Float ? 4 * kChannels<Layout> : (1 << kFrameShift<Layout>);

PcmState* pcmstate(void* state) { return std::launder(static_cast<PcmState*>(state)); }

// Copies (integer set) or converts (float set) frames of the sound.
template <int32_t Layout, bool Float>
void give(const uint8_t* source, int32_t frames, uint8_t* destination) {
  if (frames <= 0) return;
  if constexpr (Float) {
    const int32_t samples = frames * kChannels<Layout>;
    float* out = reinterpret_cast<float*>(destination);
    if constexpr (kIs16<Layout>) {
      cvt16f(samples, source, out);
    } else {
      cvt8f(samples, source, out);
    }
  } else {
    std::memcpy(destination, source, static_cast<size_t>(frames) << kFrameShift<Layout>);
  }
}

// Silence: 0 and 0.0 are both all-zero bytes.
template <int32_t Layout, bool Float>
void silence(int32_t frames, uint8_t* destination) {
  if (frames > 0) std::memset(destination, 0, static_cast<size_t>(frames) * kOutFrameBytes<Layout, Float>);
}

template <int32_t Layout>
const uint8_t* frameat(const uint8_t* data, int32_t frame) {
  return data + (static_cast<ptrdiff_t>(frame) << kFrameShift<Layout>);
}

// The decoder hands out a pointer into memory it must never have written:
// the resampler only rewrites carried frames that differ from what lies
// before its source, and they never differ there.
void pointat(void** buffer, const uint8_t* frames) { *buffer = const_cast<uint8_t*>(frames); }

// ---------------------------------------------------------------- once

int32_t onceposition(void* state) { return pcmstate(state)->position; }

template <int32_t Layout, bool Float>
int32_t onceread(void* state, int32_t n, void** buffer) {
  PcmState& s = *pcmstate(state);
  if (s.position >= s.length) return -1;
  const int32_t p = s.position;
  s.position += n;
  // Every frame before p was delivered, in order, so a pointer at p keeps the
  // carried frames in place.
  if (!Float && p + n < s.length) {
    pointat(buffer, frameat<Layout>(s.data, p));
    return 0;
  }
  uint8_t* out = static_cast<uint8_t*>(*buffer);
  const int32_t have = std::min(n, s.length - p);
  give<Layout, Float>(frameat<Layout>(s.data, p), have, out);
  silence<Layout, Float>(n - have, out + static_cast<ptrdiff_t>(have) * kOutFrameBytes<Layout, Float>);
  return 0;
}

template <int32_t Layout, bool Float>
int32_t onceconstruct(void* state, const void* data, int32_t length, int32_t, int32_t,
                      DecodeReadFn* read, DecodePositionFn* position) {
  PcmState* s = new (state) PcmState{};
  s->data = static_cast<const uint8_t*>(data);
  s->length = data != nullptr ? std::max(length, 0) : 0;
  *read = onceread<Layout, Float>;
  *position = onceposition;
  return static_cast<int32_t>(sizeof(PcmState));
}

// ---------------------------------------------------------------- looped

template <int32_t Layout, bool Float>
int32_t loopread(void* state, int32_t n, void** buffer) {
  PcmState& s = *pcmstate(state);
  // The integer set points into the data when the whole request lies before
  // the loop end and the two frames before the position are the ones given
  // last: not on the loop start, nor one frame after it once the loop has
  // jumped back (the frame before would be the loop end's neighbour).
  if constexpr (!Float) {
    const bool fits = n <= s.loopend - s.position + 1;
    const bool behind = s.position != s.loopstart && (!s.wrapped || s.position - s.loopstart >= 2);
    if (fits && behind) {
      pointat(buffer, frameat<Layout>(s.data, s.position));
      s.position += n;
      if (s.position > s.loopend) {
        s.position = s.loopstart;
        s.wrapped = 1;
      }
      return 0;
    }
  }
  uint8_t* out = static_cast<uint8_t*>(*buffer);
  int32_t remaining = n;
  while (remaining > 0) {
    const int32_t d = std::min(remaining, s.loopend - s.position + 1);
    give<Layout, Float>(frameat<Layout>(s.data, s.position), d, out);
    out += static_cast<ptrdiff_t>(d) * kOutFrameBytes<Layout, Float>;
    remaining -= d;
    s.position += d;
    if (s.position > s.loopend) {
      s.position = s.loopstart;
      s.wrapped = 1;
    }
  }
  return 0;
}

// The loop points are checked when the channel opens; here they are only
// kept inside themselves so that a read always moves on (loop start -1 or
// below loops from frame 0).
template <int32_t Layout, bool Float>
int32_t loopconstruct(void* state, const void* data, int32_t, int32_t loopstart, int32_t loopend,
                      DecodeReadFn* read, DecodePositionFn* position) {
  PcmState* s = new (state) PcmState{};
  s->data = static_cast<const uint8_t*>(data);
  s->loopend = std::max(loopend, 0);
  s->loopstart = std::clamp(loopstart, 0, s->loopend);
  *read = loopread<Layout, Float>;
  *position = nullptr;
  return static_cast<int32_t>(sizeof(PcmState));
}

// ---------------------------------------------------------------- streamed

template <int32_t Layout, bool Float>
int32_t streamread(void* state, int32_t n, void** buffer) {
  PcmState& s = *pcmstate(state);
  if (s.ended) return -1;
  if (n <= 0) return 0;
  if (s.data != nullptr && s.length - s.position >= n) {
    // A pointer into the buffer only where the two frames before it came
    // from the same buffer; before them lies the stream chunk's header.
    if (!Float && s.position >= 2) {
      pointat(buffer, frameat<Layout>(s.data, s.position));
    } else {
      give<Layout, Float>(frameat<Layout>(s.data, s.position), n, static_cast<uint8_t*>(*buffer));
    }
    s.position += n;
    return 0;
  }
  uint8_t* out = static_cast<uint8_t*>(*buffer);
  int32_t given = 0;
  while (given < n) {
    if (s.data == nullptr || s.position >= s.length) {
      const void* next = nullptr;
      int32_t frames = 0;
      const int32_t answer = s.supplier(&next, &frames);
      // Nothing came: silence for the rest. A supplier with no buffer at all
      // ends the sound; one that only ran dry (or handed out an empty
      // buffer, which would be asked again forever) is asked at the next read.
      if (answer != 0 || next == nullptr || frames <= 0) {
        silence<Layout, Float>(n - given, out);
        s.data = nullptr;
        s.position = 0;
        s.length = 0;
        if (next == nullptr) s.ended = 1;
        return 0;
      }
      s.data = static_cast<const uint8_t*>(next);
      s.length = frames;
      s.position = 0;
    }
    const int32_t d = std::min(n - given, s.length - s.position);
    give<Layout, Float>(frameat<Layout>(s.data, s.position), d, out);
    out += static_cast<ptrdiff_t>(d) * kOutFrameBytes<Layout, Float>;
    given += d;
    s.position += d;
  }
  return 0;
}

template <int32_t Layout, bool Float>
int32_t streamconstruct(void* state, const void*, int32_t, int32_t, int32_t, DecodeReadFn* read,
                        DecodePositionFn* position) {
  PcmState* s = new (state) PcmState{};
  s->supplier = g_supplier;
  *read = streamread<Layout, Float>;
  *position = nullptr;
  return static_cast<int32_t>(sizeof(PcmState));
}

}  // namespace

void sndsetstreamsupplier(StreamSupplierFn supplier) { g_supplier = supplier != nullptr ? supplier : nosupplier; }
StreamSupplierFn sndstreamsupplier() { return g_supplier; }

// ---------------------------------------------------------------- conversions

namespace {
constexpr std::array<float, 256> makecvt8table() {
  std::array<float, 256> table{};
  for (int32_t b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = static_cast<float>((b < 128 ? b : b - 256) * 256);
  return table;
}
}  // namespace

const std::array<float, 256> cvt8table = makecvt8table();

void cvt16f(int32_t samples, const void* source, float* destination) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  for (int32_t i = 0; i < samples; ++i) {
    int16_t v;
    std::memcpy(&v, in + 2 * i, 2);
    destination[i] = static_cast<float>(v);
  }
}

void cvt8f(int32_t samples, const void* source, float* destination) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  for (int32_t i = 0; i < samples; ++i) destination[i] = cvt8table[in[i]];
}

// ---------------------------------------------------------------- constructors

template <int32_t Layout> int32_t pcmoncemmx(void* st, const void* d, int32_t len, int32_t ls, int32_t le,
                                             DecodeReadFn* r, DecodePositionFn* p) {
  return onceconstruct<Layout, false>(st, d, len, ls, le, r, p);
}
template <int32_t Layout> int32_t pcmloopmmx(void* st, const void* d, int32_t len, int32_t ls, int32_t le,
                                             DecodeReadFn* r, DecodePositionFn* p) {
  return loopconstruct<Layout, false>(st, d, len, ls, le, r, p);
}
template <int32_t Layout> int32_t pcmstreammmx(void* st, const void* d, int32_t len, int32_t ls, int32_t le,
                                               DecodeReadFn* r, DecodePositionFn* p) {
  return streamconstruct<Layout, false>(st, d, len, ls, le, r, p);
}
template <int32_t Layout> int32_t pcmoncef(void* st, const void* d, int32_t len, int32_t ls, int32_t le,
                                           DecodeReadFn* r, DecodePositionFn* p) {
  return onceconstruct<Layout, true>(st, d, len, ls, le, r, p);
}
template <int32_t Layout> int32_t pcmloopf(void* st, const void* d, int32_t len, int32_t ls, int32_t le,
                                           DecodeReadFn* r, DecodePositionFn* p) {
  return loopconstruct<Layout, true>(st, d, len, ls, le, r, p);
}
template <int32_t Layout> int32_t pcmstreamf(void* st, const void* d, int32_t len, int32_t ls, int32_t le,
                                             DecodeReadFn* r, DecodePositionFn* p) {
  return streamconstruct<Layout, true>(st, d, len, ls, le, r, p);
}

#define ZEBOR_PCM_LAYOUT(L)                                                                              \
  template int32_t pcmoncemmx<L>(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,         \
                                 DecodePositionFn*);                                                   \
  template int32_t pcmloopmmx<L>(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,         \
                                 DecodePositionFn*);                                                   \
  template int32_t pcmstreammmx<L>(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,       \
                                   DecodePositionFn*);                                                 \
  template int32_t pcmoncef<L>(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,           \
                               DecodePositionFn*);                                                     \
  template int32_t pcmloopf<L>(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,           \
                               DecodePositionFn*);                                                     \
  template int32_t pcmstreamf<L>(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,         \
                                 DecodePositionFn*);
ZEBOR_PCM_LAYOUT(1)
ZEBOR_PCM_LAYOUT(2)
ZEBOR_PCM_LAYOUT(4)
ZEBOR_PCM_LAYOUT(8)
#undef ZEBOR_PCM_LAYOUT
