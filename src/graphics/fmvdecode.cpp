// Movie frames: expansion of the bit stream, dequantisation, the inverse DCT
// and the packing of macroblocks into the YUV frame buffer.
#include <cmath>
#include <cstring>

#include "graphics/fmv.h"
#include "graphics/fmvcodes.h"

namespace {

// ---- bit reader -------------------------------------------------------------------
//
// 16-bit little-endian words, bits from the top of each word down. Peeking
// past the end reads zeros (a short code near the end is looked up through
// the full table width); taking past the end fails.
struct BitReader {
  const uint8_t* data;
  uint32_t words;
  uint64_t pos = 0;  // bits taken

  uint32_t word(uint64_t index) const {
    if (index >= words) return 0;
    return static_cast<uint32_t>(data[2 * index]) | static_cast<uint32_t>(data[2 * index + 1]) << 8;
  }
  // The next n bits (n <= 24) as a number, without taking them.
  uint32_t peek(int32_t n) const {
    const uint64_t w = pos / 16;
    const uint64_t window = static_cast<uint64_t>(word(w)) << 32 | static_cast<uint64_t>(word(w + 1)) << 16 |
                            word(w + 2);
    const int32_t shift = 48 - static_cast<int32_t>(pos % 16) - n;
    return static_cast<uint32_t>(window >> shift) & ((1u << n) - 1);
  }
  bool take(int32_t n) {
    if (pos + static_cast<uint64_t>(n) > static_cast<uint64_t>(words) * 16) return false;
    pos += static_cast<uint64_t>(n);
    return true;
  }
};

// ---- code tables ------------------------------------------------------------------
//
// The first table takes 13 bits; codes whose first 8 bits are 0 go on in
// the second table, 9 bits after those 8. Each entry holds the run/level
// word with the sign applied and the code's length including the sign.
enum : uint8_t { CODE_NONE = 0, CODE_WORD, CODE_ESCAPE, CODE_SECOND };

struct CodeEntry {
  uint16_t word = 0;
  uint8_t length = 0;
  uint8_t kind = CODE_NONE;
};

struct CodeTables {
  std::array<CodeEntry, 8192> first{};
  std::array<CodeEntry, 512> second{};
};

uint16_t runlevel(int32_t run, int32_t level) {
  return static_cast<uint16_t>((run & 63) << 10 | (level & 0x3FF));
}

// Enters a code (bits given most significant first, as a number of `length`
// bits) for every index of a table of `width` bits that begins with it.
template <size_t N>
void enter(std::array<CodeEntry, N>& table, int32_t width, uint32_t code, int32_t length, CodeEntry entry) {
  const int32_t free = width - length;
  const uint32_t base = code << free;
  for (uint32_t i = 0; i < (1u << free); ++i) table[base + i] = entry;
}

CodeTables buildtables() {
  CodeTables t;
  for (const FmvCode& c : fmvcodes) {
    const uint32_t bits = fmvcodebits(c.bits);
    const int32_t length = fmvcodelength(c.bits);
    for (uint32_t sign = 0; sign < 2; ++sign) {
      const uint32_t code = bits << 1 | sign;
      const int32_t level = sign ? -c.level : c.level;
      CodeEntry e{runlevel(c.run, level), static_cast<uint8_t>(length + 1), CODE_WORD};
      if (!c.bits.starts_with("00000000")) {
        enter(t.first, 13, code, length + 1, e);
      } else {
        // Eight leading zeros: the rest (at most 9 bits with the sign) in the
        // second table.
        e.length = static_cast<uint8_t>(length + 1 - 8);
        enter(t.second, 9, code, length + 1 - 8, e);
      }
    }
  }
  enter(t.first, 13, 0b10, 2, CodeEntry{FMV_ENDOFBLOCK, 2, CODE_WORD});
  enter(t.first, 13, 0b000001, 6, CodeEntry{0, 6, CODE_ESCAPE});
  enter(t.first, 13, 0, 8, CodeEntry{0, 8, CODE_SECOND});
  return t;
}

const CodeTables& codetables() {
  static const CodeTables tables = buildtables();
  return tables;
}

// ---- dequantisation ----------------------------------------------------------------

// 8192 / (a(i) a(j)) rounded, a(0) = 1, a(k) = sqrt(2) cos(k pi / 16): the
// scaling the transform below leaves to the table.
std::array<int32_t, 64> scaletable() {
  std::array<double, 8> a{};
  a[0] = 1.0;
  for (int32_t k = 1; k < 8; ++k) a[k] = std::sqrt(2.0) * std::cos(k * M_PI / 16.0);
  std::array<int32_t, 64> out{};
  for (int32_t p = 0; p < 64; ++p) out[p] = static_cast<int32_t>(std::lround(8192.0 / (a[p / 8] * a[p % 8])));
  return out;
}

std::array<int32_t, 64> g_quant = [] {
  std::array<int32_t, 64> t{};
  t[0] = 8192;
  return t;
}();

// Sums run in 64 bits and are brought back to 32 where the transform
// multiplies and at its outputs, so hostile coefficients wrap exactly as
// 32-bit arithmetic would, without overflow.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// sqrt(1/2) in 31-bit fixed point; the product's high word doubled clears
// the lowest bit.
constexpr int64_t kHalfRoot = 1518500250;
int32_t halfroot(int32_t v) { return wrap((static_cast<int64_t>(v) * kHalfRoot >> 32) * 2); }

int32_t nearest(double v) { return wrap(static_cast<int64_t>(std::nearbyint(v))); }

// The one-dimensional transform of in[0], in[step], ... in[7 step].
void idct1(const int32_t* in, int32_t instep, int32_t* out, int32_t outstep, bool shortcut) {
  const int64_t x0 = in[0], x1 = in[instep], x2 = in[2 * instep], x3 = in[3 * instep], x4 = in[4 * instep],
                x5 = in[5 * instep], x6 = in[6 * instep], x7 = in[7 * instep];
  if (shortcut && (x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
    for (int32_t n = 0; n < 8; ++n) out[n * outstep] = static_cast<int32_t>(x0);
    return;
  }
  const double d53 = wrap(x5 - x3), d17 = wrap(x1 - x7);
  const double z = (d53 + d17) * 0.3826834;
  const int64_t t1 = nearest(d53 * 0.5411961 + z);
  const int64_t t2 = nearest(d17 * 1.3065630 - z);
  const int64_t v = halfroot(wrap(x1 + x7 - x5 - x3));
  const int64_t h = halfroot(wrap(x2 - x6));
  const int64_t w = v + t1;
  const int64_t u = v + t2;
  // The 0/7 pair takes the sum of the odd inputs with t2; with u in its
  // place those two rows would not be a cosine transform.
  const int64_t d = x1 + x7 + x5 + x3 + t2;
  const int64_t e = x0 - x4;
  const int64_t s = x0 + x4;
  const int64_t m = x2 + x6 + h;
  out[0 * outstep] = wrap(s + m + d);
  out[1 * outstep] = wrap(e + h + u);
  out[2 * outstep] = wrap(e + w - h);
  out[3 * outstep] = wrap(s + t1 - m);
  out[4 * outstep] = wrap(s - m - t1);
  out[5 * outstep] = wrap(e - h - w);
  out[6 * outstep] = wrap(e + h - u);
  out[7 * outstep] = wrap(s + m - d);
}

// Two passes: the coefficient array's rows (one horizontal frequency each)
// into columns of a temporary array, then its rows into output rows.
void idct8x8(const int32_t* coef, int32_t* out, int32_t outpitch) {
  int32_t temp[64];
  for (int32_t r = 0; r < 8; ++r) idct1(coef + 8 * r, 1, temp + r, 8, true);
  for (int32_t r = 0; r < 8; ++r) idct1(temp + 8 * r, 1, out + r * outpitch, 1, false);
}

int32_t signext10(uint16_t word) { return (word & 0x200) ? static_cast<int32_t>(word & 0x3FF) - 1024 : word & 0x3FF; }

// Dequantises one block from the list into coef. Words used, or
// FMV_CORRUPT; *dconly tells a block of only its DC.
int32_t dequantise(std::span<const uint16_t> words, int32_t* coef, bool* dconly) {
  if (words.size() < 2 || words[0] == FMV_ENDOFBLOCK) return FMV_CORRUPT;
  std::memset(coef, 0, 64 * sizeof(int32_t));
  coef[0] = signext10(words[0]) * 8192;
  size_t i = 1;
  int32_t k = 1;
  for (;; ++i) {
    if (i >= words.size()) return FMV_CORRUPT;
    const uint16_t w = words[i];
    if (w == FMV_ENDOFBLOCK) break;
    k += w >> 10;
    if (k > 63) return FMV_CORRUPT;
    const int32_t p = fmvzigzag[static_cast<size_t>(k)];
    coef[p] = wrap(static_cast<int64_t>(signext10(w)) * g_quant[static_cast<size_t>(p)]);
    ++k;
  }
  *dconly = i == 1;
  return static_cast<int32_t>(i + 1);
}

}  // namespace

// The transposed zigzag order: the k-th position (r, c) of the standard
// scan goes to index 8 c + r.
const std::array<uint8_t, 64> fmvzigzag = [] {
  std::array<uint8_t, 64> z{};
  int32_t r = 0, c = 0;
  for (int32_t k = 0; k < 64; ++k) {
    z[static_cast<size_t>(k)] = static_cast<uint8_t>(8 * c + r);
    if ((r + c) % 2 == 0) {  // moving up and right
      if (c == 7) {
        ++r;
      } else if (r == 0) {
        ++c;
      } else {
        --r;
        ++c;
      }
    } else {  // moving down and left
      if (r == 7) {
        ++c;
      } else if (c == 0) {
        ++r;
      } else {
        ++r;
        --c;
      }
    }
  }
  return z;
}();

int32_t fmvdecodevlc(const uint8_t* stream, int32_t streambytes, uint16_t* words, int32_t wordcapacity) {
  if (stream == nullptr || words == nullptr || streambytes < 0 || wordcapacity <= 0) return FMV_CORRUPT;
  const CodeTables& t = codetables();
  BitReader in{stream, static_cast<uint32_t>(streambytes / 2)};
  int32_t n = 0;
  auto put = [&](uint16_t w) {
    if (n >= wordcapacity) return false;
    words[n++] = w;
    return true;
  };
  for (;;) {
    const uint32_t dc = in.peek(10);
    if (!in.take(10)) return FMV_CORRUPT;
    if (dc == 511) return put(FMV_ENDOFBLOCK) ? n : FMV_CORRUPT;
    if (!put(static_cast<uint16_t>(dc))) return FMV_CORRUPT;
    for (;;) {
      CodeEntry e = t.first[in.peek(13)];
      uint16_t word = e.word;
      if (e.kind == CODE_SECOND) {
        e = t.second[in.peek(17) & 511];
        if (e.kind != CODE_WORD || !in.take(8)) return FMV_CORRUPT;
        word = e.word;
      }
      if (e.kind == CODE_ESCAPE) {
        if (!in.take(6)) return FMV_CORRUPT;
        word = static_cast<uint16_t>(in.peek(16));
        if (!in.take(16)) return FMV_CORRUPT;
      } else if (e.kind == CODE_WORD) {
        if (!in.take(e.length)) return FMV_CORRUPT;
      } else {
        return FMV_CORRUPT;
      }
      if (!put(word)) return FMV_CORRUPT;
      if (word == FMV_ENDOFBLOCK) break;
    }
  }
}

void fmvsetquant(int32_t q) {
  static const std::array<int32_t, 64> scale = scaletable();
  g_quant[0] = 8192;
  for (size_t p = 1; p < 64; ++p)
    g_quant[p] = wrap((static_cast<int64_t>(q) * fmvintramatrix[p] * scale[p] + 8) / 16);
}

const std::array<int32_t, 64>& fmvquanttable() { return g_quant; }

uint8_t fmvclamp7(int32_t sample) {
  const int32_t b = static_cast<int8_t>(static_cast<uint8_t>(sample));
  if (b < -64) return 0;
  return static_cast<uint8_t>(b >= 64 ? 127 : b + 64);
}

int32_t fmvdecodemacroblock(std::span<const uint16_t> words, std::span<uint32_t> frame, int32_t width) {
  const int32_t stride = width / 2;
  if (width < 16 || static_cast<int64_t>(frame.size()) < 15 * static_cast<int64_t>(stride) + 8) return FMV_CORRUPT;
  // Cr and Cb: 8 x 8 each; luma: one 16 x 16 array of the four blocks.
  int32_t chroma[2][64];
  int32_t luma[256];
  int32_t coef[64];
  size_t used = 0;
  for (int32_t b = 0; b < 6; ++b) {
    bool dconly = false;
    const int32_t n = dequantise(words.subspan(used), coef, &dconly);
    if (n < 0) return FMV_CORRUPT;
    used += static_cast<size_t>(n);
    int32_t* out = b < 2 ? chroma[b] : luma + ((b - 2) / 2) * 128 + ((b - 2) % 2) * 8;
    const int32_t pitch = b < 2 ? 8 : 16;
    if (dconly) {
      for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) out[r * pitch + c] = coef[0];
    } else {
      idct8x8(coef, out, pitch);
    }
  }
  auto sample = [](int32_t v) { return static_cast<uint32_t>(fmvclamp7(v >> 16)); };
  for (int32_t i = 0; i < 8; ++i) {
    for (int32_t half = 0; half < 2; ++half) {
      const int32_t* y = luma + (2 * i + half) * 16;
      uint32_t* row = frame.data() + (2 * i + half) * stride;
      for (int32_t k = 0; k < 8; ++k) {
        row[k] = sample(chroma[0][i * 8 + k]) | sample(chroma[1][i * 8 + k]) << 8 | sample(y[2 * k + 1]) << 16 |
                 sample(y[2 * k]) << 24;
      }
    }
  }
  return static_cast<int32_t>(used);
}

int32_t fmvdecodeframe(std::span<const uint16_t> words, std::span<uint32_t> frame, int32_t width, int32_t height) {
  if (width < 16 || height < 16 || width % 16 != 0 || height % 16 != 0) return FMV_CORRUPT;
  if (frame.size() < static_cast<size_t>(width / 2) * static_cast<size_t>(height)) return FMV_CORRUPT;
  size_t pos = 0;
  const int32_t stride = width / 2;
  // Column by column: the frames' stored order.
  for (int32_t mx = 0; mx < width / 16; ++mx) {
    for (int32_t my = 0; my < height / 16; ++my) {
      if (pos >= words.size()) return FMV_CORRUPT;
      if (words[pos] == FMV_ENDOFBLOCK) return 0;  // the frame ended early
      const size_t at = (static_cast<size_t>(my) * 16 * static_cast<size_t>(stride)) + static_cast<size_t>(mx) * 8;
      const int32_t n = fmvdecodemacroblock(words.subspan(pos), frame.subspan(at), width);
      if (n < 0) return FMV_CORRUPT;
      pos += static_cast<size_t>(n);
    }
  }
  return 0;
}
