#include "cmn/unpack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Independent bit writer for hand-built Huffman images.
struct Bits {
  Bytes bytes;
  int n = 0;
  void put(uint32_t v, int k) {
    for (int i = k - 1; i >= 0; --i) {
      if (n % 8 == 0) bytes.push_back(0);
      if ((v >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
      ++n;
    }
  }
  // The image's number code: v + 4 in binary after (digits - 3) zeros.
  void num(uint32_t v) {
    const uint32_t x = v + 4;
    int digits = 0;
    while ((x >> digits) != 0) ++digits;
    put(0, digits - 3);
    put(x, digits);
  }
  void header(uint32_t type, uint32_t size, uint8_t escape) {
    put(type, 16);
    put(size, 24);
    put(escape, 8);
  }
};

Bytes decodewith(int32_t (*fn)(std::span<const uint8_t>, std::span<uint8_t>), const Bytes& image,
                 size_t capacity) {
  Bytes out(capacity, 0xEE);
  const int32_t n = fn(image, out);
  if (n < 0) return {0xDE, 0xAD};
  out.resize(static_cast<size_t>(n));
  return out;
}

Bytes huff(const Bytes& image, size_t cap = 4096) { return decodewith(huffdecode, image, cap); }
Bytes pair(const Bytes& image, size_t cap = 4096) { return decodewith(pairdecode, image, cap); }
Bytes run(const Bytes& image, size_t cap = 4096) { return decodewith(rundecode, image, cap); }

const Bytes kFail{0xDE, 0xAD};

// Two one-bit symbols: 'A' (code 0) and the escape 'B' (code 1).
Bits twosymbols(uint32_t type, uint32_t size) {
  Bits b;
  b.header(type, size, 'B');
  b.num(2);     // count of length 1: the code space is full
  b.num('A');   // 'A': step over byte values 0..0x40
  b.num(0);     // 'B': the next unused value
  return b;
}

void endmark(Bits& b) {
  b.put(1, 1);  // escape
  b.num(0);
  b.put(1, 1);  // end of data
}

TEST(Huffman, TwoOneBitSymbols) {
  Bits b = twosymbols(0x30FB, 3);
  b.put(0b000, 3);
  endmark(b);
  EXPECT_EQ(huff(b.bytes), (Bytes{'A', 'A', 'A'}));
}

TEST(Huffman, EscapeRepeatAndLiteral) {
  Bits b = twosymbols(0x30FB, 7);
  b.put(0, 1);  // 'A'
  b.put(1, 1);  // escape, repeat 3
  b.num(3);
  b.put(1, 1);  // escape, literal 'z'
  b.num(0);
  b.put(0, 1);
  b.put('z', 8);
  b.put(1, 1);  // escape, literal 'B' (the escape byte itself)
  b.num(0);
  b.put(0, 1);
  b.put('B', 8);
  endmark(b);
  // The size says 7 but only 6 bytes come out: damaged.
  EXPECT_EQ(huff(b.bytes), kFail);
  Bits ok = twosymbols(0x30FB, 6);
  ok.put(0, 1);
  ok.put(1, 1);
  ok.num(3);
  ok.put(1, 1);
  ok.num(0);
  ok.put(0, 1);
  ok.put('z', 8);
  ok.put(1, 1);
  ok.num(0);
  ok.put(0, 1);
  ok.put('B', 8);
  endmark(ok);
  EXPECT_EQ(huff(ok.bytes), (Bytes{'A', 'A', 'A', 'A', 'z', 'B'}));
}

TEST(Huffman, ExtraHeaderBitsAreSkipped) {
  Bits b;
  b.put(0x31FB, 16);
  b.put(0xABCDEF, 24);
  b.put(2, 24);
  b.put('B', 8);
  b.num(2);
  b.num('A');
  b.num(0);
  b.put(0b00, 2);
  endmark(b);
  EXPECT_EQ(huff(b.bytes), (Bytes{'A', 'A'}));
}

// Lengths 1..8 one symbol each and two of length 9: the length-9 codes go
// through the long-code path, the escape among them.
TEST(Huffman, CodesLongerThanEightBits) {
  Bits b;
  b.header(0x30FB, 4, 9);
  for (int l = 1; l <= 8; ++l) b.num(1);
  b.num(2);
  // Symbols 0..9 in order: each is the next unused value.
  for (int s = 0; s < 10; ++s) b.num(0);
  // Symbol 0: code 0; symbol 7 (length 8): 11111110; symbol 8 (length 9):
  // 111111110; escape 9: 111111111.
  b.put(0b0, 1);
  b.put(0b11111110, 8);
  b.put(0b111111110, 9);
  b.put(0b10, 2);  // symbol 1
  b.put(0b111111111, 9);
  b.num(0);
  b.put(1, 1);
  EXPECT_EQ(huff(b.bytes), (Bytes{0, 7, 8, 1}));
}

TEST(Huffman, SymbolStepsWrapAndSkipUsedValues) {
  // Symbols 250, then 3 steps on: 251, 252, 253 skipped -> 254; then 2
  // steps wrap past 255 and 0 (and over the used 250 later) -> 1; escape 0.
  Bits b;
  b.header(0x30FB, 3, 0);
  b.num(0);  // length 1
  b.num(4);  // length 2: full
  b.num(250);
  b.num(3);
  b.num(2);
  // The escape: after 1, unused values are 2, 3, ..., 249, 251..253, 255, 0:
  // 0 is the 252nd unused value after 1 (248 + 3 + 1 steps over).
  b.num(248 + 3 + 1);
  b.put(0b00, 2);  // 250
  b.put(0b01, 2);  // 254
  b.put(0b10, 2);  // 1
  b.put(0b11, 2);  // escape
  b.num(0);
  b.put(1, 1);
  EXPECT_EQ(huff(b.bytes), (Bytes{250, 254, 1}));
}

TEST(Huffman, DeltaKindsSumTheOutput) {
  // The same coded bytes 1, 1, 1, 1 under the three types.
  for (uint32_t type : {0x30FBu, 0x32FBu, 0x34FBu}) {
    Bits b;
    b.header(type, 4, 'B');
    b.num(2);
    b.num(1);  // symbol 1
    b.num('B' - 2);
    b.put(0b0000, 4);
    endmark(b);
    const Bytes expected = type == 0x30FB ? Bytes{1, 1, 1, 1} : type == 0x32FB ? Bytes{1, 2, 3, 4} : Bytes{1, 3, 6, 10};
    EXPECT_EQ(huff(b.bytes), expected) << std::hex << type;
  }
}

TEST(Huffman, DamagedImagesFail) {
  {
    Bits b = twosymbols(0x30FB, 2);  // size 2, capacity 1
    b.put(0b00, 2);
    endmark(b);
    EXPECT_EQ(huff(b.bytes, 1), kFail);
  }
  {
    Bits b;  // three codes of length 1: oversubscribed
    b.header(0x30FB, 1, 'B');
    b.num(3);
    EXPECT_EQ(huff(b.bytes), kFail);
  }
  {
    Bits b;  // one code per length, never complete
    b.header(0x30FB, 1, 'B');
    for (int i = 0; i < 20; ++i) b.num(1);
    for (int i = 0; i < 20; ++i) b.num(0);
    EXPECT_EQ(huff(b.bytes), kFail);
  }
  {
    Bits b = twosymbols(0x30FB, 2);  // repeat with nothing written yet
    b.put(1, 1);
    b.num(2);
    endmark(b);
    EXPECT_EQ(huff(b.bytes), kFail);
  }
  {
    Bits b = twosymbols(0x30FB, 4);  // repeat past the size
    b.put(0, 1);
    b.put(1, 1);
    b.num(9);
    endmark(b);
    EXPECT_EQ(huff(b.bytes), kFail);
  }
  {
    Bits b = twosymbols(0x30FB, 100);  // no end mark before the image ends
    b.put(0, 8);
    EXPECT_EQ(huff(b.bytes), kFail);
  }
  EXPECT_EQ(huff(Bytes{0x30, 0xFB, 0}), kFail);
  EXPECT_EQ(huff(Bytes{}), kFail);
}

Bytes pairimage(uint32_t size, uint8_t escape, std::vector<std::array<uint8_t, 3>> pairs, Bytes data,
                bool extra = false) {
  Bytes b{static_cast<uint8_t>(extra ? 0x47 : 0x46), 0xFB};
  if (extra) b.insert(b.end(), {7, 7, 7});
  b.insert(b.end(), {static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
  b.push_back(escape);
  b.push_back(static_cast<uint8_t>(pairs.size()));
  for (auto& p : pairs) b.insert(b.end(), p.begin(), p.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(BytePair, NoPairsEscapeZeroIsEmpty) { EXPECT_EQ(pair(pairimage(0, 0xFF, {}, {0xFF, 0})), Bytes{}); }

TEST(BytePair, NestedPairsEscapesAndPlainBytes) {
  const Bytes img = pairimage(9, 0xFF, {{0x80, 'a', 'b'}, {0x81, 0x80, 0x80}},
                              {0x81, 'c', 0xFF, 0xFF, 0x80, 0xFF, 0});
  EXPECT_EQ(pair(img), kFail);  // the size says 9, the data give 8
  const Bytes ok = pairimage(8, 0xFF, {{0x80, 'a', 'b'}, {0x81, 0x80, 0x80}}, {0x81, 'c', 0xFF, 0xFF, 0x80, 0xFF, 0});
  EXPECT_EQ(pair(ok), (Bytes{'a', 'b', 'a', 'b', 'c', 0xFF, 'a', 'b'}));
  const Bytes extra = pairimage(2, 0xFF, {{0x80, 'x', 'y'}}, {0x80, 0xFF, 0}, true);
  EXPECT_EQ(pair(extra), (Bytes{'x', 'y'}));
}

TEST(BytePair, DamagedImagesFail) {
  // A code that expands into itself, directly or through another.
  EXPECT_EQ(pair(pairimage(2, 0xFF, {{0x80, 0x80, 'a'}}, {0x80, 0xFF, 0})), kFail);
  EXPECT_EQ(pair(pairimage(2, 0xFF, {{0x80, 0x81, 'a'}, {0x81, 'b', 0x80}}, {'a', 'a', 0xFF, 0})), kFail);
  // Expansion past the size or the capacity.
  EXPECT_EQ(pair(pairimage(1, 0xFF, {{0x80, 'x', 'y'}}, {0x80, 0xFF, 0})), kFail);
  EXPECT_EQ(pair(pairimage(2, 0xFF, {{0x80, 'x', 'y'}}, {0x80, 0xFF, 0}), 1), kFail);
  // A long chain of pairs doubling each time, far past the size.
  {
    std::vector<std::array<uint8_t, 3>> chain{{0x80, 'a', 'a'}};
    for (uint8_t c = 0x81; c < 0xC0; ++c) chain.push_back({c, static_cast<uint8_t>(c - 1), static_cast<uint8_t>(c - 1)});
    EXPECT_EQ(pair(pairimage(100, 0xFF, chain, {0xBF, 0xFF, 0})), kFail);
  }
  // Missing end mark, table cut short, header cut short.
  EXPECT_EQ(pair(pairimage(1, 0xFF, {}, {'a'})), kFail);
  EXPECT_EQ(pair(pairimage(1, 0xFF, {}, {'a', 0xFF})), kFail);
  Bytes cut = pairimage(0, 0xFF, {{0x80, 1, 2}}, {});
  cut.resize(cut.size() - 1);
  EXPECT_EQ(pair(cut), kFail);
  EXPECT_EQ(pair(Bytes{0x46, 0xFB, 0, 0}), kFail);
}

Bytes runimage(uint32_t size, Bytes commands, uint8_t kind = 0x4A) {
  Bytes b{kind, 0xFB, static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
  b.insert(b.end(), commands.begin(), commands.end());
  return b;
}

TEST(RunLength, EveryForm) {
  const Bytes img = runimage(3 + 4 + 2 + 3 + 6 + 5, {
                                                    0x03, 'a', 'b', 'c',  // 3 plain bytes
                                                    0x84,                 // 4 of the fill, 0 at first
                                                    0x42, 'z',            // 2 of 'z', now the fill
                                                    0x83,                 // 3 more 'z'
                                                    0xC6, 0x50, 0x12, 0x34, 0x5F,  // 0x50, then 5 nibbles (one spare)
                                                    0xC5, 0xA7, 0x9F, 0x01,        // 0xA7, then 4 nibbles
                                                });
  EXPECT_EQ(run(img), (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 'z', 'z', 'z', 'z', 'z', 0x50, 0x51, 0x52, 0x53,
                             0x54, 0x55, 0xA7, 0xA9, 0xAF, 0xA0, 0xA1}));
  // Kind 0x4B has no extra bytes either.
  EXPECT_EQ(run(runimage(1, {0x01, 'q'}, 0x4B)), Bytes{'q'});
  EXPECT_EQ(run(runimage(0, {})), Bytes{});
}

TEST(RunLength, DamagedImagesFail) {
  EXPECT_EQ(run(runimage(2, {0x03, 'a', 'b', 'c'})), kFail);  // past the size
  EXPECT_EQ(run(runimage(3, {0x43, 'a'}), 2), kFail);         // past the capacity
  EXPECT_EQ(run(runimage(3, {0x03, 'a'})), kFail);            // cut short
  EXPECT_EQ(run(runimage(3, {0x41})), kFail);                 // fill byte missing
  EXPECT_EQ(run(runimage(6, {0xC6, 0x50, 0x12})), kFail);     // nibbles missing
  EXPECT_EQ(run(runimage(1, {0xC0, 0x50})), kFail);           // nibble form of no bytes
  EXPECT_EQ(run(runimage(4, {0x82})), kFail);                 // ends short
  EXPECT_EQ(run(Bytes{0x4A, 0xFB, 0, 0}), kFail);
}

// Round trips through the writers, for every kind.
Bytes noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& x : b) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<uint8_t>(seed >> 24);
  }
  return b;
}

std::vector<Bytes> samples() {
  std::vector<Bytes> v;
  v.push_back({});
  v.push_back({0x42});
  v.push_back(Bytes(1000, 0));
  v.push_back(noise(5000, 1));
  std::string t;
  for (int i = 0; i < 400; ++i) t += "line change on the fly; penalty shot " + std::to_string(i) + "\n";
  v.emplace_back(t.begin(), t.end());
  // A ramp: what the delta kinds are for.
  Bytes ramp(3000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 3 + (i * i) / 7);
  v.push_back(ramp);
  // Skewed frequencies that need codes longer than 8 bits.
  Bytes skew;
  for (int s = 0; s < 20; ++s) skew.insert(skew.end(), static_cast<size_t>(1) << (s < 14 ? s : 14), static_cast<uint8_t>(s * 11));
  for (size_t i = 0; i < skew.size(); ++i) std::swap(skew[i], skew[(i * 7919) % skew.size()]);
  v.push_back(skew);
  // Every byte value, including each format's escape candidates.
  Bytes all;
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 256; ++s) all.push_back(static_cast<uint8_t>(s));
  v.push_back(all);
  return v;
}

TEST(PackedRoundTrip, EveryKind) {
  for (uint8_t kind : {PACKHUFF, PACKHUFFDELTA, PACKHUFFDELTA2, PACKPAIR, PACKRUN}) {
    int idx = 0;
    for (const Bytes& data : samples()) {
      const Bytes img = packimage(kind, data);
      ASSERT_FALSE(img.empty());
      EXPECT_EQ(img[0], kind);
      EXPECT_EQ(img[1], 0xFB);
      Bytes out(data.size(), 0xEE);
      const int32_t n = kind == PACKPAIR ? pairdecode(img, out) : kind == PACKRUN ? rundecode(img, out) : huffdecode(img, out);
      EXPECT_EQ(n, static_cast<int32_t>(data.size())) << "kind " << int(kind) << " sample " << idx;
      EXPECT_EQ(out, data) << "kind " << int(kind) << " sample " << idx;
      ++idx;
    }
  }
}

TEST(PackedRoundTrip, CompressWhatTheyAreMeantFor) {
  const Bytes zeros(1000, 0);
  EXPECT_LT(runencode(zeros).size(), 40u);
  std::string t;
  for (int i = 0; i < 400; ++i) t += "the puck crosses the blue line\n";
  const Bytes text(t.begin(), t.end());
  EXPECT_LT(huffencode(text, PACKHUFF).size(), text.size() * 3 / 4);
  EXPECT_LT(pairencode(text).size(), text.size() / 2);
}

}  // namespace
