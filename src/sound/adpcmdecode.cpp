// ADPCM decoders of both sets (see adpcmdecode.h).
#include "sound/adpcmdecode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "sound/pcmdecode.h"

// ---------------------------------------------------------------- tables

namespace {

constexpr std::array<std::array<float, 16>, 13> makenibblesf() {
  std::array<std::array<float, 16>, 13> t{};
  for (int32_t shift = 0; shift < 13; ++shift) {
    for (int32_t n = 0; n < 16; ++n) {
      const int32_t value = n < 8 ? n : n - 16;
      t[static_cast<size_t>(shift)][static_cast<size_t>(n)] = static_cast<float>((value * 4096) >> shift);
    }
  }
  return t;
}

constexpr std::array<std::array<int32_t, 16>, 13> makenibblesmmx() {
  std::array<std::array<int32_t, 16>, 13> t{};
  for (int32_t shift = 0; shift < 13; ++shift) {
    for (int32_t n = 0; n < 16; ++n) {
      const int32_t value = n < 8 ? n : n - 16;
      t[static_cast<size_t>(shift)][static_cast<size_t>(n)] = ((value * 4096) >> shift) * 256;
    }
  }
  return t;
}

constexpr std::array<std::array<int32_t, 16>, 89> makedifferences(const std::array<int32_t, 89>& steps) {
  std::array<std::array<int32_t, 16>, 89> t{};
  for (size_t i = 0; i < steps.size(); ++i) {
    const int32_t s = steps[i];
    for (int32_t n = 0; n < 16; ++n) {
      int32_t d = s / 8;
      if ((n & 4) != 0) d += s;
      if ((n & 2) != 0) d += s / 2;
      if ((n & 1) != 0) d += s / 4;
      t[i][static_cast<size_t>(n)] = (n & 8) != 0 ? -d : d;
    }
  }
  return t;
}

}  // namespace

const std::array<std::array<int32_t, 2>, 4> xafilters = {{{0, 0}, {240, 0}, {460, -208}, {392, -220}}};
const std::array<std::array<float, 2>, 4> xafiltersf = {
    {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}}};
const std::array<std::array<float, 16>, 13> xanibblesf = makenibblesf();
const std::array<std::array<int32_t, 16>, 13> xanibblesmmx = makenibblesmmx();

const std::array<int32_t, 89> imasteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const std::array<int32_t, 8> imaindexsteps = {-1, -1, -1, -1, 2, 4, 6, 8};
const std::array<std::array<int32_t, 16>, 89> imadifferences = makedifferences(imasteps);

int32_t xafilterindex(int32_t nibble) { return nibble >= 0 && nibble <= 3 ? nibble : 0; }
int32_t xashift(int32_t nibble) { return nibble >= 0 && nibble <= 12 ? nibble : 12; }

// ---------------------------------------------------------------- XA block routines

namespace {

// One channel's 28 samples of a block: nibble k of the channel comes from
// nibble(k); out receives every stride-th value.
template <typename T, typename Nibble>
void xachannel(int32_t filter, int32_t shift, Nibble nibble, T* out, int32_t stride, T& s1, T& s2) {
  if constexpr (std::is_same_v<T, float>) {
    const float k0 = xafiltersf[static_cast<size_t>(filter)][0];
    const float k1 = xafiltersf[static_cast<size_t>(filter)][1];
    const auto& row = xanibblesf[static_cast<size_t>(shift)];
    for (int32_t k = 0; k < kXaBlockFrames; ++k) {
      const float x = k0 * s1 + k1 * s2 + row[static_cast<size_t>(nibble(k))];
      s2 = s1;
      s1 = x;
      out[k * stride] = x;
    }
  } else {
    const int32_t k0 = xafilters[static_cast<size_t>(filter)][0];
    const int32_t k1 = xafilters[static_cast<size_t>(filter)][1];
    const auto& row = xanibblesmmx[static_cast<size_t>(shift)];
    for (int32_t k = 0; k < kXaBlockFrames; ++k) {
      const int32_t x = (k0 * s1 + k1 * s2 + row[static_cast<size_t>(nibble(k))]) >> 8;
      s2 = s1;
      s1 = static_cast<int16_t>(x);  // the low 16 bits, as a signed value
      out[k * stride] = s1;
    }
  }
}

template <typename T>
void xablockmono(XaBlockRun<T>& run) {
  while (run.count > 0) {
    const uint8_t* b = run.input;
    const int32_t filter = xafilterindex(b[0] >> 4);
    const int32_t shift = xashift(b[0] & 15);
    auto nibble = [b](int32_t k) { return (k & 1) == 0 ? b[1 + k / 2] >> 4 : b[1 + k / 2] & 15; };
    xachannel<T>(filter, shift, nibble, run.output, 1, run.history[0], run.history[1]);
    run.input += kXaMonoBlockBytes;
    run.output += kXaBlockFrames;
    run.count -= kXaBlockFrames;
  }
}

template <typename T>
void xablockstereo(XaBlockRun<T>& run) {
  while (run.count > 0) {
    const uint8_t* b = run.input;
    auto left = [b](int32_t k) { return b[2 + k] >> 4; };
    auto right = [b](int32_t k) { return b[2 + k] & 15; };
    xachannel<T>(xafilterindex(b[0] >> 4), xashift(b[1] >> 4), left, run.output, 2, run.history[0],
                 run.history[1]);
    xachannel<T>(xafilterindex(b[0] & 15), xashift(b[1] & 15), right, run.output + 1, 2, run.history[2],
                 run.history[3]);
    run.input += kXaStereoBlockBytes;
    run.output += 2 * kXaBlockFrames;
    run.count -= kXaBlockFrames;
  }
}

}  // namespace

void xablockmmx16m(XaBlockRun<int16_t>& run) { xablockmono(run); }
void xablockmmx16s(XaBlockRun<int16_t>& run) { xablockstereo(run); }
void xablockf16m(XaBlockRun<float>& run) { xablockmono(run); }
void xablockf16s(XaBlockRun<float>& run) { xablockstereo(run); }

// ---------------------------------------------------------------- IMA routines

namespace {

struct ImaChannel {
  int32_t predictor;
  int32_t index;
  int32_t decode(int32_t nibble) {
    predictor = std::clamp(predictor + imadifferences[static_cast<size_t>(index)][static_cast<size_t>(nibble)],
                           -32768, 32767);
    index = std::clamp(index + imaindexsteps[static_cast<size_t>(nibble & 7)], 0, 88);
    return predictor;
  }
};

template <typename T>
void store(void* output, int32_t at, int32_t value) {
  static_cast<T*>(output)[at] = static_cast<T>(value);
}

template <typename T>
void imamono(ImaRun& run) {
  ImaChannel c{run.predictor[0], std::clamp(run.index[0], 0, 88)};
  for (int32_t i = 0; i < run.count; ++i) {
    const int32_t k = run.position + i;
    const uint8_t byte = run.data[k / 2];
    store<T>(run.output, i, c.decode((k & 1) == 0 ? byte >> 4 : byte & 15));
  }
  run.position += std::max(run.count, 0);
  run.predictor[0] = c.predictor;
  run.index[0] = c.index;
}

template <typename T>
void imastereo(ImaRun& run) {
  ImaChannel l{run.predictor[0], std::clamp(run.index[0], 0, 88)};
  ImaChannel r{run.predictor[1], std::clamp(run.index[1], 0, 88)};
  for (int32_t i = 0; i < run.count; ++i) {
    const uint8_t byte = run.data[run.position + i];
    store<T>(run.output, 2 * i, l.decode(byte >> 4));
    store<T>(run.output, 2 * i + 1, r.decode(byte & 15));
  }
  run.position += std::max(run.count, 0);
  run.predictor = {l.predictor, r.predictor};
  run.index = {l.index, r.index};
}

}  // namespace

void imadecmmx16m(ImaRun& run) { imamono<int16_t>(run); }
void imadecmmx16s(ImaRun& run) { imastereo<int16_t>(run); }
void imadecf16m(ImaRun& run) { imamono<float>(run); }
void imadecf16s(ImaRun& run) { imastereo<float>(run); }

// ---------------------------------------------------------------- decoder states

namespace {

enum class Kind : uint8_t { once, looped, streamed };

int16_t word16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Asks a streamed decoder's supplier for its next buffer and points the
// decoder at the buffer's frames: the buffer's header (the decoder's state
// at its start), or null when none came. A supplier with nothing at all ends
// the stream; one that answers without frames leaves silence for now.
template <typename Stream>
const uint8_t* nextstreambuffer(Stream& s) {
  const void* next = nullptr;
  int32_t frames = 0;
  const int32_t answer = s.supplier(&next, &frames);
  if (answer != 0 || next == nullptr || frames <= 0) {
    if (next == nullptr) s.ended = 1;
    s.data = nullptr;
    s.length = 0;
    s.position = 0;
    return nullptr;
  }
  const uint8_t* header = static_cast<const uint8_t*>(next);
  s.data = header + kStreamHeaderBytes;
  s.length = frames;
  s.position = 0;
  return header;
}

// The XA decoder of one sample type and channel count, for all three kinds.
// Frames are produced block by block straight into the output; what the
// request did not take of a block waits in the carry.
template <typename T, int32_t C>
struct XaDecoder {
  Kind kind;
  uint8_t ended;    // streamed: the supplier gave no buffer
  uint8_t restart;  // looped: the next block is the loop-start block after a jump back
  std::array<T, 4> history;
  std::array<T, 4> saved;  // looped: the history at the start of the loop-start block
  const uint8_t* data;     // the ADPCM blocks (streamed: of the current buffer)
  int32_t length;          // once: samples; streamed: frames in the current buffer
  int32_t position;        // frame at which the next block starts (streamed: in the buffer)
  int32_t loopstart;       // looped: first frame of the loop
  int32_t loopend;         // looped: last frame of the loop (played)
  StreamSupplierFn supplier;
  int32_t carrycount;
  std::array<T, 27 * C> carry;

  static constexpr int32_t kBlockBytes = C == 1 ? kXaMonoBlockBytes : kXaStereoBlockBytes;

  void decodeblocks(const uint8_t* input, T* output, int32_t count) {
    XaBlockRun<T> run;
    run.count = count;
    run.input = input;
    run.output = output;
    run.history = history;
    if constexpr (std::is_same_v<T, float>) {
      if constexpr (C == 1) xablockf16m(run); else xablockf16s(run);
    } else {
      if constexpr (C == 1) xablockmmx16m(run); else xablockmmx16s(run);
    }
    history = run.history;
  }

  int32_t takecarry(T* out, int32_t n) {
    const int32_t take = std::min(n, carrycount);
    std::copy_n(carry.begin(), take * C, out);
    std::copy(carry.begin() + take * C, carry.begin() + carrycount * C, carry.begin());
    carrycount -= take;
    return take;
  }

  // The block just decoded at out (28 frames: the caller's buffer has room
  // for 27 past the request) gives its frames first..last to the request;
  // what the request does not take (at most keep frames) waits in the carry.
  int32_t givepart(T* out, int32_t want, int32_t first, int32_t last, int32_t keep) {
    const int32_t frames = last - first + 1;
    const int32_t take = std::min(frames, want);
    const int32_t rest = std::clamp(std::min(frames - take, keep), 0, 27 - carrycount);
    std::copy_n(out + (first + take) * C, rest * C, carry.begin() + carrycount * C);
    carrycount += rest;
    if (first > 0) std::copy_n(out + first * C, take * C, out);
    return take;
  }

  // The next streamed buffer; false when none came (the rest is silence).
  bool nextbuffer() {
    const uint8_t* header = nextstreambuffer(*this);
    if (header == nullptr) return false;
    for (size_t i = 0; i < 2 * C; ++i) history[i] = static_cast<T>(word16(header + 2 * i));
    return true;
  }

  // One step of a read: at most one block's frames (or a run of whole
  // blocks) go to out. Returns the frames given, or -1 when the sound has
  // nothing more for this request.
  int32_t step(T* out, int32_t want) {
    switch (kind) {
      case Kind::once: {
        if (position >= length) return -1;
        const uint8_t* block = data + static_cast<ptrdiff_t>(position / 28) * kBlockBytes;
        if (want >= 28) {
          // Whole blocks straight into the output, up to the request; the
          // last block is given as decoded even past the length.
          const int32_t blocks = std::min(want / 28, (length - position + 27) / 28);
          decodeblocks(block, out, blocks * 28);
          position += blocks * 28;
          return blocks * 28;
        }
        decodeblocks(block, out, 28);
        const int32_t keep = length - position - want;  // frames below the length left over
        position += 28;
        return givepart(out, want, 0, 27, keep);
      }
      case Kind::looped: {
        const int32_t loopblock = loopstart / 28 * 28;
        if (position == loopblock) {
          if (restart != 0) {
            history = saved;
          } else {
            saved = history;
          }
        }
        const int32_t first = restart != 0 ? loopstart - loopblock : 0;
        const bool holdsend = loopend < position + 28;
        const int32_t last = holdsend ? loopend - position : 27;
        const uint8_t* block = data + static_cast<ptrdiff_t>(position / 28) * kBlockBytes;
        int32_t given;
        if (first == 0 && last == 27 && want >= 28) {
          decodeblocks(block, out, 28);
          given = 28;
        } else {
          decodeblocks(block, out, 28);
          given = givepart(out, want, first, last, 28);
        }
        if (holdsend) {
          position = loopblock;
          restart = 1;
        } else {
          position += 28;
          restart = 0;
        }
        return given;
      }
      case Kind::streamed: {
        if (ended != 0) return -1;
        if (data == nullptr || position >= length) {
          if (!nextbuffer()) return -1;
        }
        const uint8_t* block = data + static_cast<ptrdiff_t>(position / 28) * kBlockBytes;
        const int32_t remaining = length - position;
        if (want >= 28 && remaining >= 28) {
          const int32_t blocks = std::min(want, remaining) / 28;
          decodeblocks(block, out, blocks * 28);
          position += blocks * 28;
          return blocks * 28;
        }
        decodeblocks(block, out, 28);
        const int32_t last = std::min(27, remaining - 1);
        position = std::min(position + 28, length);
        return givepart(out, want, 0, last, 28);
      }
    }
    return -1;
  }

  int32_t read(int32_t n, void** buffer) {
    if (kind == Kind::once && position >= length && carrycount == 0) return -1;
    if (kind == Kind::streamed && ended != 0) return -1;
    if (n <= 0) return 0;
    T* out = static_cast<T*>(*buffer);
    int32_t given = takecarry(out, n);
    while (given < n) {
      const int32_t got = step(out + given * C, n - given);
      if (got < 0) {
        std::fill(out + given * C, out + n * C, T{});
        break;
      }
      given += got;
    }
    return 0;
  }
};

// The IMA decoder of one sample type and channel count, for all three kinds.
template <typename T, int32_t C>
struct ImaDecoder {
  Kind kind;
  uint8_t ended;      // streamed: the supplier gave no buffer
  uint8_t havesaved;  // looped: the state at the loop start has been saved
  const uint8_t* data;
  int32_t length;     // once: frames; streamed: frames in the current buffer
  int32_t position;   // frame (streamed: in the current buffer)
  int32_t loopstart;  // looped: first frame of the loop
  int32_t loopend;    // looped: the frame at which the loop jumps back (not played)
  std::array<int32_t, 2> predictor;
  std::array<int32_t, 2> index;
  std::array<int32_t, 2> savedpredictor;
  std::array<int32_t, 2> savedindex;
  StreamSupplierFn supplier;

  void decode(T* out, int32_t count) {
    ImaRun run;
    run.count = count;
    run.position = position;
    run.predictor = predictor;
    run.index = index;
    run.data = data;
    run.output = out;
    if constexpr (std::is_same_v<T, float>) {
      if constexpr (C == 1) imadecf16m(run); else imadecf16s(run);
    } else {
      if constexpr (C == 1) imadecmmx16m(run); else imadecmmx16s(run);
    }
    position = run.position;
    predictor = run.predictor;
    index = run.index;
  }

  // The next streamed buffer; false when none came (the rest is silence).
  bool nextbuffer() {
    const uint8_t* header = nextstreambuffer(*this);
    if (header == nullptr) return false;
    for (size_t c = 0; c < C; ++c) {
      predictor[c] = word16(header + 4 * c);
      index[c] = word16(header + 4 * c + 2);
    }
    return true;
  }

  int32_t read(int32_t n, void** buffer) {
    if (kind == Kind::once && position >= length) return -1;
    if (kind == Kind::streamed && ended != 0) return -1;
    if (n <= 0) return 0;
    T* out = static_cast<T*>(*buffer);
    int32_t given = 0;
    while (given < n) {
      int32_t d = 0;
      if (kind == Kind::once) {
        d = std::min(n - given, length - position);
        if (d <= 0) break;
      } else if (kind == Kind::looped) {
        if (position == loopstart && havesaved == 0) {
          savedpredictor = predictor;
          savedindex = index;
          havesaved = 1;
        }
        d = std::min(n - given, loopend - position);
        // The first pass stops at the loop start so that its state is saved there.
        if (havesaved == 0 && position < loopstart) d = std::min(d, loopstart - position);
      } else {
        if (data == nullptr || position >= length) {
          if (!nextbuffer()) break;
        }
        d = std::min(n - given, length - position);
      }
      decode(out + given * C, d);
      given += d;
      if (kind == Kind::looped && position >= loopend) {
        position = loopstart;
        predictor = savedpredictor;
        index = savedindex;
      }
    }
    std::fill(out + given * C, out + n * C, T{});
    return 0;
  }
};

static_assert(sizeof(XaDecoder<float, 2>) <= kDecoderArea, "an XA decoder's state fits the channel's area");
static_assert(sizeof(ImaDecoder<float, 2>) <= kDecoderArea, "an IMA decoder's state fits the channel's area");

template <typename D>
D* state(void* area) {
  return std::launder(static_cast<D*>(area));
}

template <typename D>
int32_t readvia(void* area, int32_t n, void** buffer) {
  return state<D>(area)->read(n, buffer);
}

template <typename D>
int32_t positionof(void* area) {
  return state<D>(area)->position;
}

template <int32_t Layout>
constexpr int32_t kChannels = Layout == kLayout16Stereo ? 2 : 1;

template <typename D>
void setkind(D* d, Kind kind, const void* data, int32_t length, int32_t loopstart, int32_t loopend) {
  d->kind = kind;
  d->data = static_cast<const uint8_t*>(data);
  d->length = kind == Kind::once && data != nullptr ? std::max(length, 0) : 0;
  d->supplier = sndstreamsupplier();
  if (kind == Kind::looped) {
    // The loop points were checked when the channel opened; kept inside
    // themselves here so that every read moves on.
    d->loopstart = std::max(loopstart, 0);
    d->loopend = std::max(loopend, d->loopstart);
  }
  if (kind == Kind::streamed) d->data = nullptr;
}

template <typename T, int32_t Layout, Kind K>
int32_t xaconstruct(void* area, const void* data, int32_t length, int32_t loopstart, int32_t loopend,
                    DecodeReadFn* read, DecodePositionFn* position) {
  using D = XaDecoder<T, kChannels<Layout>>;
  static_assert(Layout == kLayout16Mono || Layout == kLayout16Stereo);
  D* d = new (area) D{};
  setkind(d, K, data, length, loopstart, loopend);
  *read = readvia<D>;
  *position = K == Kind::once ? positionof<D> : nullptr;
  return static_cast<int32_t>(sizeof(D));
}

template <typename T, int32_t Layout, Kind K>
int32_t imaconstruct(void* area, const void* data, int32_t length, int32_t loopstart, int32_t loopend,
                     DecodeReadFn* read, DecodePositionFn* position) {
  using D = ImaDecoder<T, kChannels<Layout>>;
  static_assert(Layout == kLayout16Mono || Layout == kLayout16Stereo);
  D* d = new (area) D{};
  setkind(d, K, data, length, loopstart, loopend);
  if (K == Kind::looped && d->loopend <= d->loopstart) d->loopend = d->loopstart + 1;
  *read = readvia<D>;
  *position = K == Kind::once ? positionof<D> : nullptr;
  return static_cast<int32_t>(sizeof(D));
}

}  // namespace

#define ZEBOR_ADPCM_CTOR(name, construct, T, K)                                                              \
  template <int32_t Layout>                                                                                  \
  int32_t name(void* st, const void* d, int32_t len, int32_t ls, int32_t le, DecodeReadFn* r,             \
               DecodePositionFn* p) {                                                                        \
    return construct<T, Layout, K>(st, d, len, ls, le, r, p);                                                \
  }                                                                                                          \
  template int32_t name<kLayout16Mono>(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,        \
                                       DecodePositionFn*);                                                   \
  template int32_t name<kLayout16Stereo>(void*, const void*, int32_t, int32_t, int32_t, DecodeReadFn*,      \
                                         DecodePositionFn*);
ZEBOR_ADPCM_CTOR(xaoncemmx, xaconstruct, int16_t, Kind::once)
ZEBOR_ADPCM_CTOR(xaloopmmx, xaconstruct, int16_t, Kind::looped)
ZEBOR_ADPCM_CTOR(xastreammmx, xaconstruct, int16_t, Kind::streamed)
ZEBOR_ADPCM_CTOR(xaoncef, xaconstruct, float, Kind::once)
ZEBOR_ADPCM_CTOR(xaloopf, xaconstruct, float, Kind::looped)
ZEBOR_ADPCM_CTOR(xastreamf, xaconstruct, float, Kind::streamed)
ZEBOR_ADPCM_CTOR(imaoncemmx, imaconstruct, int16_t, Kind::once)
ZEBOR_ADPCM_CTOR(imaloopmmx, imaconstruct, int16_t, Kind::looped)
ZEBOR_ADPCM_CTOR(imastreammmx, imaconstruct, int16_t, Kind::streamed)
ZEBOR_ADPCM_CTOR(imaoncef, imaconstruct, float, Kind::once)
ZEBOR_ADPCM_CTOR(imaloopf, imaconstruct, float, Kind::looped)
ZEBOR_ADPCM_CTOR(imastreamf, imaconstruct, float, Kind::streamed)
#undef ZEBOR_ADPCM_CTOR
