// The speech decoder (see speech.h).
#include "sound/speech.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

// ---------------------------------------------------------------- tables

namespace {

// Decodes compressed speech into 16-bit or float samples, either from one block of memory or from
// buffers a supplier hands over. Constant tables are built first, then a bit reader feeds the
// header and frame decoders, and the read functions at the end deliver the samples. A frame is
// decoded in two passes over the same array: excitation plus a scaled copy of earlier excitation,
// then a recursive filter that overwrites it with output. SpeechState carries the bit position,
// filter state, history and undelivered samples from call to call, so reads may be of any length;
// the header has to be read before the first frame for its gains to be set.
constexpr std::array<float, 31> kQuantSteps = {
    0.051587f, 0.103175f, 0.154762f, 0.206349f, 0.257937f, 0.309524f, 0.361111f, 0.412698f,
    0.464286f, 0.515873f, 0.567460f, 0.619048f, 0.670635f, 0.698611f, 0.724405f, 0.750198f,
    0.775992f, 0.801786f, 0.827579f, 0.853373f, 0.879167f, 0.904960f, 0.930754f, 0.951637f,
    0.958085f, 0.964534f, 0.970982f, 0.977431f, 0.983879f, 0.990327f, 0.996776f};

// Mirrors the 31 steps around index 32, so an index above 32 is positive and one below it
// negative: T[33] is 0.051587, T[31] is -0.051587 and T[63] is 0.996776.
constexpr std::array<float, 64> makequant() {
  std::array<float, 64> t{};
  for (size_t j = 1; j <= 31; ++j) {
    t[32 + j] = kQuantSteps[j - 1];
    t[32 - j] = -kQuantSteps[j - 1];
  }
  return t;  // T[0] and T[32] stay 0
}

// One code of the mode-1 excitation: its context, its bits in reading order
// and what it stands for.
struct CodeLayout {
  uint8_t context;
  // The leftmost character is the first bit read, which the bit reader holds in its lowest bit.
  const char* bits;
  uint8_t code;  // index in spchcodes
};

// The 29 distinct codes {next context, length, kind, value}.
constexpr std::array<SpeechCode, 29> kCodes = {{
    {0, 2, kSpeechValue, 0},   {0, 2, kSpeechValue, -1},  {0, 2, kSpeechValue, 1},   // 0-2
    {1, 4, kSpeechValue, -2},  {1, 4, kSpeechValue, 2},   {1, 5, kSpeechValue, -3},  // 3-5
    {1, 5, kSpeechValue, 3},   {1, 6, kSpeechValue, -4},  {1, 6, kSpeechValue, 4},   // 6-8
    {1, 7, kSpeechValue, -5},  {1, 7, kSpeechValue, 5},   {1, 8, kSpeechValue, -6},  // 9-11
    {1, 8, kSpeechValue, 6},   {1, 8, kSpeechLarge, 0},   {0, 8, kSpeechRun, 0},     // 12-14
    {0, 3, kSpeechValue, -1},  {0, 3, kSpeechValue, 1},   {1, 3, kSpeechValue, -2},  // 15-17
    {1, 3, kSpeechValue, 2},   {1, 4, kSpeechValue, -3},  {1, 4, kSpeechValue, 3},   // 18-20
    {1, 5, kSpeechValue, -4},  {1, 5, kSpeechValue, 4},   {1, 6, kSpeechValue, -5},  // 21-23
    {1, 6, kSpeechValue, 5},   {1, 7, kSpeechValue, -6},  {1, 7, kSpeechValue, 6},   // 24-26
    {1, 7, kSpeechLarge, 0},   {0, 7, kSpeechRun, 0},                                // 27-28
}};

// Within each context no code is the start of another and together they cover all 256 byte values,
// so makelookup leaves no entry unset. A changed code must keep both properties, and its length
// here must equal the length in kCodes, which is what the decoder skips.
constexpr std::array<CodeLayout, 30> kCodeBits = {{
    {0, "00", 0},        {0, "01", 1},        {0, "10", 2},        {0, "1100", 3},      {0, "1101", 4},
    {0, "11100", 5},     {0, "11101", 6},     {0, "111100", 7},    {0, "111101", 8},    {0, "1111100", 9},
    {0, "1111101", 10},  {0, "11111100", 11}, {0, "11111101", 12}, {0, "11111110", 13}, {0, "11111111", 14},
    {1, "00", 0},        {1, "010", 15},      {1, "011", 16},      {1, "100", 17},      {1, "101", 18},
    {1, "1100", 19},     {1, "1101", 20},     {1, "11100", 21},    {1, "11101", 22},    {1, "111100", 23},
    {1, "111101", 24},   {1, "1111100", 25},  {1, "1111101", 26},  {1, "1111110", 27},  {1, "1111111", 28},
}};

// Expands the codes into a direct table indexed by the next 8 bits. For example "1100" in context
// 0 gives pattern 3 and length 4, so the 16 entries 3, 19, 35 up to 243 all get code 3, whatever
// the four bits after the code are.
constexpr std::array<std::array<uint8_t, 256>, 2> makelookup() {
  std::array<std::array<uint8_t, 256>, 2> t{};
  for (const CodeLayout& c : kCodeBits) {
    uint32_t pattern = 0;
    uint32_t length = 0;
    for (const char* p = c.bits; *p != '\0'; ++p, ++length) {
      if (*p == '1') pattern |= 1u << length;
    }
    // Every 8-bit value whose first `length` bits are the code.
    for (uint32_t rest = 0; rest < (1u << (8 - length)); ++rest) t[c.context][pattern | (rest << length)] = c.code;
  }
  return t;
}

}  // namespace

const std::array<float, 64> spchquant = makequant();
const std::array<SpeechCode, 29> spchcodes = kCodes;
const std::array<std::array<uint8_t, 256>, 2> spchlookup = makelookup();

// ---------------------------------------------------------------- the supplier

namespace {

// The null data is what ends a stream: nextbuffer tests it before the answer, so without a real
// supplier the first read gives silence and the next one reports the end.
int32_t nospeechsupplier(const void** data, int32_t* samples, int32_t* bytes) {
  *data = nullptr;
  *samples = 0;
  *bytes = 0;
  return 1;
}

SpeechSupplierFn g_speechsupplier = nospeechsupplier;

}  // namespace

void sndsetspeechsupplier(SpeechSupplierFn supplier) {
  // The pointer is kept non-null here because nextbuffer calls it without a test.
  g_speechsupplier = supplier != nullptr ? supplier : nospeechsupplier;
}
SpeechSupplierFn sndspeechsupplier() { return g_speechsupplier; }

// ---------------------------------------------------------------- the bit reader

namespace {

uint32_t nextbyte(SpeechBits& b) {
  // Past the end the reader supplies zero bytes, so damaged or short data decodes to something
  // finite instead of reading outside the block. A null start behaves like empty data.
  if (b.next == nullptr || b.next >= b.end) return 0;
  return *b.next++;
}

}  // namespace

// Loads one byte, which sets up the rule the reader keeps between calls: at least 8 valid bits in
// word, so a peek of up to 8 bits needs no refill.
void spchstart(SpeechBits& bits, const uint8_t* at, const uint8_t* end) {
  bits.next = at;
  bits.end = end;
  bits.word = nextbyte(bits);
  bits.valid = 8;
}

uint32_t spchbits(const SpeechBits& bits, int32_t n) { return bits.word & ((1u << n) - 1u); }

// Takes at most 8 bits. With 8 to 15 bits valid before the call, a single byte is then enough to
// restore the minimum of 8: with 8 valid, skipping 6 leaves 2, the new byte goes in at bit 2, and
// 10 are valid.
void spchskip(SpeechBits& bits, int32_t n) {
  bits.word >>= n;
  bits.valid -= n;
  if (bits.valid < 8) {
    bits.word |= nextbyte(bits) << bits.valid;
    bits.valid += 8;
  }
}

uint32_t spchtake(SpeechBits& bits, int32_t n) {
  const uint32_t v = spchbits(bits, n);
  spchskip(bits, n);
  return v;
}

// ---------------------------------------------------------------- header and frame

void spcheader(const uint8_t* data, const uint8_t* end, SpeechState& state) {
  // The fields must be taken in this order; they use 15 bits, so the first frame starts at the
  // last bit of the second byte.
  spchstart(state.bits, data, end);
  state.halfrate = static_cast<int32_t>(spchtake(state.bits, 1));
  // Gives 17 to 32; spchframe compares the frame's first 6-bit index with it to choose the
  // excitation mode.
  state.threshold = 32 - static_cast<int32_t>(spchtake(state.bits, 4));
  const auto g = static_cast<float>(spchtake(state.bits, 4));
  state.gains[0] = (g + 1.0f) * 8.0f;
  const auto r = static_cast<float>(spchtake(state.bits, 6));
  const float ratio = r * 0.001f + 1.04f;
  // The gains form a geometric series: the first is 8 to 128 and each next one is 1.04 to 1.103
  // times the one before, so a 6-bit index picks a gain on a logarithmic scale.
  for (size_t i = 1; i < state.gains.size(); ++i) state.gains[i] = ratio * state.gains[i - 1];
  // The filter and the history refer back to earlier output, so a new sound has to start from
  // zeros or it would begin with a remnant of the last one.
  state.k.fill(0.0f);
  state.memory.fill(0.0f);
  state.history.fill(0.0f);
}

// Writes one subframe of excitation at every stride-th position. The positions between are left
// alone, so the caller must have cleared them.
void spchexcite(SpeechState& state, int32_t mode, float* destination, int32_t stride) {
  SpeechBits& b = state.bits;
  const int32_t count = kSpeechSubframe / stride;
  int32_t i = 0;
  if (mode == 0) {
    for (; i < count; ++i) {
      float v = 0.0f;
      // A 0 bit alone means 0; the bits 1 1 mean 2 and 1 0 mean -2.
      if (spchtake(b, 1) != 0) v = spchtake(b, 1) != 0 ? 2.0f : -2.0f;
      destination[i * stride] = v;
    }
    return;
  }
  // The context starts at 0 for every subframe; after that each code names the table for the code
  // that follows it.
  int32_t context = 0;
  while (i < count) {
    // Peeks 8 bits, the longest code's length, but skips only the code's own length, so the
    // remaining bits stay for the next code.
    const SpeechCode& c = spchcodes[spchlookup[static_cast<size_t>(context)][spchbits(b, 8)]];
    spchskip(b, c.length);
    context = c.next;
    if (c.kind == kSpeechValue) {
      destination[i++ * stride] = c.value;
    } else if (c.kind == kSpeechLarge) {
      // 7 plus the 1 bits before the next 0 bit; past the data's end every
      // bit is 0, so the count always ends.
      int64_t m = 7;
      while (spchtake(b, 1) != 0) ++m;
      // The bits 1 1 0 give magnitude 9, and the sign bit after them makes it 9 when set or -9
      // when clear. The 64-bit count keeps a long run of 1 bits from overflowing.
      const auto magnitude = static_cast<float>(m);
      destination[i++ * stride] = spchtake(b, 1) != 0 ? magnitude : -magnitude;
    } else {
      // A run stands for 7 to 70 zeros and is cut at the end of the subframe, so a run that is too
      // long cannot write past it.
      const int32_t zeros = std::min(static_cast<int32_t>(spchtake(b, 6)) + 7, count - i);
      for (int32_t z = 0; z < zeros; ++z) destination[i++ * stride] = 0.0f;
    }
  }
}

// Fills every second sample from its neighbours 1, 3 and 5 places away. Those all have the other
// parity, so working in place never reads a value this loop wrote. Near the edges it reads up to 5
// samples outside the subframe, which the caller must provide as zeros.
void spchhalfband(float* excitation, int32_t start) {
  float* e = excitation;
  for (int32_t n = 0; n < kSpeechSubframe / 2; ++n) {
    const int32_t m = start + 2 * n;
    e[m] = kSpeechC1 * (e[m - 1] + e[m + 1]) + kSpeechC3 * (e[m - 3] + e[m + 3]) + kSpeechC5 * (e[m - 5] + e[m + 5]);
  }
}

// Turns reflection coefficients into direct filter coefficients, one order at a time. Two
// coefficients k0 and k1 give a[0] = k0 + k1 x k0 and a[1] = k1.
void spchlpc(const float* k, float* a) {
  std::array<float, kSpeechOrder> before{};
  for (int32_t m = 0; m < kSpeechOrder; ++m) {
    // The update pairs each coefficient with its mirror image, so it needs the values from before
    // this order; updating from a itself would mix old and new ones.
    std::copy_n(a, m, before.begin());
    for (int32_t i = 0; i < m; ++i) a[i] = before[static_cast<size_t>(i)] + k[m] * before[static_cast<size_t>(m - 1 - i)];
    a[m] = k[m];
  }
}

// Filters groups x kSpeechOrder samples of the frame in place, starting at first: each output is
// the excitation minus the weighted past outputs. The run must fit in the frame, and runs must
// follow each other in order, since memory hands the last outputs to the next run.
void spchsynth(SpeechState& state, int32_t first, int32_t groups, int32_t integer) {
  std::array<float, kSpeechOrder> a{};
  spchlpc(state.k.data(), a.data());
  // The past outputs, oldest first, then this run's outputs after them.
  std::array<float, kSpeechOrder + kSpeechFrame> y{};
  // memory holds the latest output first while y runs forward in time, hence the reversal here and
  // again at the end.
  for (int32_t j = 0; j < kSpeechOrder; ++j) y[static_cast<size_t>(j)] = state.memory[static_cast<size_t>(kSpeechOrder - 1 - j)];
  const int32_t count = groups * kSpeechOrder;
  float* x = state.frame.data() + first;
  for (int32_t i = 0; i < count; ++i) {
    const float* past = y.data() + i + kSpeechOrder;  // past[-1] is the latest output
    float sum = a[0] * past[-1];
    for (int32_t j = 1; j < kSpeechOrder; ++j) sum += a[static_cast<size_t>(j)] * past[-1 - j];
    // fmax and fmin also turn a NaN into the bound.
    const float out = std::fmin(std::fmax(x[i] - sum, -kSpeechLimit), kSpeechLimit);
    // The feedback keeps the plain output. Only the frame word gets the rounder added, because the
    // biased value would ruin the prediction of the samples after it.
    y[static_cast<size_t>(i + kSpeechOrder)] = out;
    // The clamp to -2^22 and 2^22 - 1 keeps the sum where a float's step is exactly 1, so the
    // addition itself rounds to a whole number for spchto16 to extract.
    x[i] = integer != 0 ? std::clamp(out, -4194304.0f, 4194303.0f) + kSpeechRounder : out;
  }
  for (int32_t j = 0; j < kSpeechOrder; ++j) {
    state.memory[static_cast<size_t>(j)] = y[static_cast<size_t>(count + kSpeechOrder - 1 - j)];
  }
}

// Decodes the next frame into state.frame, replacing the old one, so the caller must have
// delivered that first. The bits are consumed strictly in reading order: coefficients, then lag,
// gains and excitation for each subframe.
void spchframe(SpeechState& state, int32_t integer) {
  SpeechBits& b = state.bits;
  const auto i0 = static_cast<int32_t>(spchtake(b, 6));
  // The index does double duty: it is the first coefficient and also selects the mode. With a
  // threshold of 32, indices 0 to 31 use the variable-length codes and 32 to 63 the three-level
  // ones.
  const int32_t mode = i0 < state.threshold ? 1 : 0;
  std::array<float, kSpeechOrder> target{};
  target[0] = spchquant[static_cast<size_t>(i0)];
  for (size_t j = 1; j < 4; ++j) target[j] = spchquant[spchtake(b, 6)];
  // Five bits reach only the middle of the table, indices 16 to 47, which is -0.750198 to
  // 0.724405.
  for (size_t j = 4; j < kSpeechOrder; ++j) target[j] = spchquant[16 + spchtake(b, 5)];
  std::array<float, kSpeechOrder> step{};
  for (size_t j = 0; j < kSpeechOrder; ++j) step[j] = (target[j] - state.k[j]) * 0.25f;

  float* frame = state.frame.data();
  for (int32_t s = 0; s < kSpeechSubframes; ++s) {
    // This is a position in the history followed by the frame, so a larger 8-bit value reaches
    // further back. In the first subframe 255 gives -39, and the first 39 samples then have no
    // source.
    const int32_t lag = 216 + kSpeechSubframe * s - static_cast<int32_t>(spchtake(b, 8));
    const float pitchgain = static_cast<float>(spchtake(b, 4)) / 15.0f;
    float gain = state.gains[spchtake(b, 6)];
    // Cleared for each subframe: the guard zones on both sides feed the half-band filter at the
    // edges, and at half rate the skipped positions must be 0.
    std::array<float, kSpeechSubframe + 2 * kSpeechGuard> excitation{};
    float* e = excitation.data() + kSpeechGuard;
    if (state.halfrate == 0) {
      spchexcite(state, mode, e, 1);
    } else {
      const auto phase = static_cast<int32_t>(spchtake(b, 1));
      const uint32_t single = spchtake(b, 1);
      spchexcite(state, mode, e + phase, 2);
      // When the flag is set, the samples between stay 0 and the gain stays whole; otherwise they
      // are interpolated and the gain is halved.
      if (single == 0) {
        spchhalfband(e, 1 - phase);
        gain *= 0.5f;
      }
    }
    float* out = frame + kSpeechSubframe * s;
    for (int32_t i = 0; i < kSpeechSubframe; ++i) {
      // The source: the history, then this frame; a lag reaching before the
      // history reads 0.
      const int32_t at = lag + i;
      float source = 0.0f;
      if (at >= kSpeechHistory) {
        source = frame[at - kSpeechHistory];
      } else if (at >= 0) {
        source = state.history[static_cast<size_t>(at)];
      }
      out[i] = pitchgain * source + gain * e[i];
    }
  }
  // Must come before the synthesis below, which overwrites the frame: the history is made of
  // excitation, not of filtered output.
  std::copy_n(frame + kSpeechSubframe, kSpeechHistory, state.history.begin());

  // The coefficients move a quarter of the way before each of the first
  // three groups of 12 samples and reach the targets for the rest.
  const int32_t groups[4] = {1, 1, 1, (kSpeechFrame - 36) / kSpeechOrder};
  int32_t first = 0;
  for (int32_t g : groups) {
    for (size_t j = 0; j < kSpeechOrder; ++j) state.k[j] += step[j];
    spchsynth(state, first, g, integer);
    first += g * kSpeechOrder;
  }
}

// An output of 100 is stored with mantissa 0x400000 + 100 and comes back as 100; one of 40000 is
// limited to 32767.
int16_t spchto16(uint32_t word) {
  // The stored float is the output plus 1.5 x 2^23 with the output kept
  // within 2^22: its 23 mantissa bits hold the rounded output plus 2^22.
  const int32_t r = static_cast<int32_t>(word & 0x7FFFFFu) - 0x400000;
  return static_cast<int16_t>(std::clamp(r, -32768, 32767));
}

// ---------------------------------------------------------------- delivery

namespace {

// The bit pattern of a mark for "no buffer yet" (any non-null address that
// is never read).
const uint8_t kNoBufferYet = 0;

SpeechState* speechstate(void* area) { return std::launder(static_cast<SpeechState*>(area)); }

// Copies count samples of the frame from the first not delivered to out at
// offset given.
void deliver(SpeechState& s, void* out, int32_t given, int32_t count) {
  // frameleft counts down from kSpeechFrame, so the difference is the number already delivered.
  // The count must not exceed frameleft.
  const float* from = s.frame.data() + (kSpeechFrame - s.frameleft);
  if (s.integer != 0) {
    int16_t* to = static_cast<int16_t*>(out) + given;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t w;
      std::memcpy(&w, from + i, 4);
      to[i] = spchto16(w);
    }
  } else {
    std::copy_n(from, count, static_cast<float*>(out) + given);
  }
  s.frameleft -= count;
}

void silence(const SpeechState& s, void* out, int32_t from, int32_t to) {
  if (to <= from) return;
  if (s.integer != 0) {
    std::fill(static_cast<int16_t*>(out) + from, static_cast<int16_t*>(out) + to, int16_t{0});
  } else {
    std::fill(static_cast<float*>(out) + from, static_cast<float*>(out) + to, 0.0f);
  }
}

// Fills the buffer with n samples, adding silence after the sound's end, and returns -1 only once
// the position has reached the length.
int32_t onceread(void* area, int32_t n, void** buffer) {
  SpeechState& s = *speechstate(area);
  if (s.position >= s.length) return -1;
  if (n <= 0) return 0;
  const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(n, int64_t{s.length} - s.position));
  // The position moves by n, padding included. At 900 of 1000 a read of 256 delivers 100 samples
  // and 156 of silence, the position becomes 1156, and the next read returns -1.
  s.position = static_cast<int32_t>(std::min<int64_t>(int64_t{s.position} + n, std::numeric_limits<int32_t>::max()));
  int32_t given = 0;
  while (given < wanted) {
    if (s.frameleft == 0) {
      spchframe(s, s.integer);
      s.frameleft = kSpeechFrame;
    }
    const int32_t take = std::min(wanted - given, s.frameleft);
    deliver(s, *buffer, given, take);
    given += take;
  }
  silence(s, *buffer, wanted, n);
  return 0;
}

int32_t onceposition(void* area) { return speechstate(area)->position; }

// Takes the supplier's next buffer; false when none came (the read ends).
bool nextbuffer(SpeechState& s) {
  const void* data = nullptr;
  int32_t samples = 0;
  int32_t bytes = 0;
  const int32_t answer = s.supplier(&data, &samples, &bytes);
  if (data == nullptr) {
    s.buffer = nullptr;  // the stream has ended
    return false;
  }
  // The buffer mark stays non-null here, so this read ends in silence but the stream lives on and
  // the next read asks the supplier again.
  if (answer != 0 || samples <= 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  const uint8_t* end = p + std::max(bytes, 0);
  // The first byte tells whether a header follows; speech bits begin after it. A buffer without
  // bytes counts as a continuation whose bits are all 0.
  const uint8_t flag = bytes > 0 ? p[0] : 0;
  const uint8_t* bits = bytes > 0 ? p + 1 : end;
  if (flag != 0) {
    // A new sound: the rest of the last one's frame is dropped with it.
    spcheader(bits, end, s);
    s.frameleft = 0;
  } else {
    // Only the bit reader restarts. Gains, filter state and any undelivered samples of the current
    // frame carry on into this buffer.
    spchstart(s.bits, bits, end);
  }
  s.buffer = p;
  s.available = samples;
  s.taken = 0;
  return true;
}

int32_t streamread(void* area, int32_t n, void** buffer) {
  SpeechState& s = *speechstate(area);
  if (s.buffer == nullptr) return -1;
  int32_t given = 0;
  bool early = false;
  while (given < n) {
    // The supplier is asked only when the announced samples are used up, so available, not the
    // byte count, decides when a buffer is finished.
    if (s.taken >= s.available && !nextbuffer(s)) {
      early = true;
      break;
    }
    if (s.frameleft == 0) {
      spchframe(s, s.integer);
      s.frameleft = kSpeechFrame;
    }
    const int32_t take = std::min({n - given, s.available - s.taken, s.frameleft});
    deliver(s, *buffer, given, take);
    given += take;
    s.taken += take;
  }
  if (early) {
    silence(s, *buffer, given, n);
    // With both counts at 0 the next read goes straight back to the supplier, or returns -1 if the
    // stream has ended.
    s.available = 0;
    s.taken = 0;
  }
  return 0;
}

// Builds the state in the caller's memory and returns its size. The length is in samples and
// independent of the byte size; the source bytes must outlive the state, since the bit reader
// points into them.
int32_t constructonce(void* area, const void* data, int32_t length, int32_t integer, DecodeReadFn* read,
                      DecodePositionFn* position) {
  SpeechState* s = new (area) SpeechState{};
  s->integer = integer;
  const auto* source = static_cast<const SpeechSource*>(data);
  const uint8_t* bytes = source != nullptr ? source->bytes : nullptr;
  const int32_t size = bytes != nullptr ? std::max(source->size, 0) : 0;
  s->length = std::max(length, 0);
  spcheader(bytes, bytes != nullptr ? bytes + size : nullptr, *s);
  *read = onceread;
  *position = onceposition;
  return static_cast<int32_t>(sizeof(SpeechState));
}

int32_t constructstream(void* area, int32_t integer, DecodeReadFn* read, DecodePositionFn* position) {
  SpeechState* s = new (area) SpeechState{};
  s->integer = integer;
  // A null buffer means the stream has ended, so a fresh state needs this mark for its first read
  // to get as far as the supplier.
  s->buffer = &kNoBufferYet;
  // Taken once here, so a supplier set later affects only streams constructed after it.
  s->supplier = sndspeechsupplier();
  *read = streamread;
  *position = nullptr;
  return static_cast<int32_t>(sizeof(SpeechState));
}

}  // namespace

int32_t spchoncemmx(void* area, const void* data, int32_t length, int32_t, int32_t, DecodeReadFn* read,
                    DecodePositionFn* position) {
  return constructonce(area, data, length, 1, read, position);
}
int32_t spchoncef(void* area, const void* data, int32_t length, int32_t, int32_t, DecodeReadFn* read,
                  DecodePositionFn* position) {
  return constructonce(area, data, length, 0, read, position);
}
int32_t spchstreammmx(void* area, const void*, int32_t, int32_t, int32_t, DecodeReadFn* read,
                      DecodePositionFn* position) {
  return constructstream(area, 1, read, position);
}
int32_t spchstreamf(void* area, const void*, int32_t, int32_t, int32_t, DecodeReadFn* read,
                    DecodePositionFn* position) {
  return constructstream(area, 0, read, position);
}
