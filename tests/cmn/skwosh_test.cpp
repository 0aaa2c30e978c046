#include "cmn/skwosh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cmn/timer.h"
#include "fixtures/case_name.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& data) {
  Bytes out(SKWEncodeBound(data.size()));
  const int32_t n = SKWEncode(data, out);
  EXPECT_GT(n, 0);
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

Bytes decode(const Bytes& stream, size_t capacity) {
  Bytes out(capacity, 0xEE);
  const int32_t n = SKWDecodeImage(stream, out, 1);
  if (n < 0) return {0xDE, 0xAD};
  out.resize(static_cast<size_t>(n));
  return out;
}

// Deterministic pseudo-random bytes (a plain LCG; the values do not matter).
Bytes noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& x : b) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<uint8_t>(seed >> 24);
  }
  return b;
}

Bytes text(size_t n) {
  static const char* words[] = {"the ", "puck ", "crosses ", "blue ", "line ", "and ", "goalie ",
                                "saves\n", "offside ", "icing ", "power play ", "period "};
  std::string s;
  uint32_t k = 7;
  while (s.size() < n) {
    k = k * 1103515245u + 12345u;
    s += words[(k >> 16) % 12];
  }
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

Bytes withheader(uint32_t size, std::initializer_list<uint8_t> commands) {
  Bytes b{0x10, 0xFB, static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8),
          static_cast<uint8_t>(size)};
  b.insert(b.end(), commands);
  return b;
}

TEST(Skwosh, EmptyStreamDecodesToNothing) {
  const Bytes s{0x10, 0xFB, 0x00, 0x00, 0x00, 0xFC};
  Bytes out(4, 0xEE);
  size_t used = 99;
  EXPECT_EQ(SKWDecodeImage(s, out, 1), 0);
  EXPECT_EQ(SKWDecode(s, &used, out), 0);
  EXPECT_EQ(used, 6u);
  EXPECT_EQ(out, Bytes(4, 0xEE));
}

// One hand-built stream per command form, each with its literals.
struct FormCase {
  const char* name;
  Bytes stream;
  Bytes expected;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class SkwoshForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(SkwoshForms, Decodes) {
  const FormCase& c = GetParam();
  EXPECT_EQ(decode(c.stream, c.expected.size() + 16), c.expected) << c.name;
  size_t used = 0;
  Bytes out(c.expected.size());
  EXPECT_EQ(SKWDecode(c.stream, &used, out), static_cast<int32_t>(c.expected.size()));
  EXPECT_EQ(used, c.stream.size());
}

Bytes repeat(Bytes unit, size_t n) {
  Bytes b;
  while (b.size() < n) b.insert(b.end(), unit.begin(), unit.end());
  b.resize(n);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SkwoshForms,
    ::testing::Values(
        // 2-byte form: one literal 'A', copy 10 from distance 1 -> eleven 'A'.
        FormCase{"short", withheader(11, {0x1D, 0x00, 'A', 0xFC}), Bytes(11, 'A')},
        // 2-byte form with the distance's high bits: three literals, then a
        // literal run, reaching 512 + 3 back.
        FormCase{"short far",
                 [] {
                   Bytes s = withheader(0, {});
                   Bytes data = noise(515, 5);
                   // 128 literal runs of 4 bytes, then 3 literals with the copy.
                   for (size_t i = 0; i < 512; i += 4) {
                     s.push_back(0xE0);
                     s.insert(s.end(), data.begin() + static_cast<long>(i),
                              data.begin() + static_cast<long>(i) + 4);
                   }
                   // copy 3 from distance 515: e = 514 = 2*256+2
                   s.push_back(static_cast<uint8_t>((0 << 2) | (2 << 5) | 3));
                   s.push_back(2);
                   s.insert(s.end(), data.begin() + 512, data.end());
                   s.push_back(0xFC);
                   const uint32_t n = 518;
                   s[2] = 0;
                   s[3] = static_cast<uint8_t>(n >> 8);
                   s[4] = static_cast<uint8_t>(n);
                   return s;
                 }(),
                 [] {
                   Bytes data = noise(515, 5);
                   const Bytes again(data.begin(), data.begin() + 3);
                   data.insert(data.end(), again.begin(), again.end());
                   return data;
                 }()},
        // 3-byte form: two literals "xy", copy 67 from distance 2.
        FormCase{"medium", withheader(69, {0xBF, 0x80, 0x01, 'x', 'y', 0xFC}), repeat({'x', 'y'}, 69)},
        // 4-byte form: three literals, copy 1028 from distance 3, then the end
        // command with two literals.
        FormCase{"long", withheader(1033, {0xCF, 0x00, 0x02, 0xFF, 'a', 'b', 'c', 0xFE, 'd', 'e'}),
                 [] {
                   Bytes b = repeat({'a', 'b', 'c'}, 1031);
                   b.push_back('d');
                   b.push_back('e');
                   return b;
                 }()},
        // Literal run of the largest size, 112 bytes.
        FormCase{"run",
                 [] {
                   Bytes s = withheader(112, {0xFB});
                   Bytes d = noise(112, 9);
                   s.insert(s.end(), d.begin(), d.end());
                   s.push_back(0xFC);
                   return s;
                 }(),
                 noise(112, 9)},
        // End command with three literals.
        FormCase{"end literals", withheader(3, {0xFF, 1, 2, 3}), Bytes{1, 2, 3}},
        // Header with three extra bytes (0x11FB).
        FormCase{"extra header", Bytes{0x11, 0xFB, 9, 9, 9, 0x00, 0x00, 0x02, 0xFE, 'o', 'k'},
                 Bytes{'o', 'k'}}),
    [](const ::testing::TestParamInfo<FormCase>& i) { return testutil::case_name(i.param.name); });

TEST(Skwosh, FourByteFormReachesPast64K) {
  // The 4-byte form's bit 4 adds 65536 to the distance.
  Bytes data = noise(70000, 3);
  Bytes s = withheader(70010, {});
  for (size_t i = 0; i < 70000;) {
    const size_t k = std::min<size_t>(112, 70000 - i);
    s.push_back(static_cast<uint8_t>(0xE0 + k / 4 - 1));
    s.insert(s.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + k));
    i += k;
  }
  // copy 10 bytes from distance 70000: e = 69999 = 0x1116F
  s.insert(s.end(), {0xD0, 0x11, 0x6F, 5, 0xFC});
  Bytes expected = data;
  expected.insert(expected.end(), data.begin(), data.begin() + 10);
  EXPECT_EQ(decode(s, expected.size()), expected);
}

TEST(Skwosh, EncoderLayoutOfZeros) {
  const Bytes out = encode(Bytes(200, 0));
  EXPECT_EQ(out, (Bytes{0x10, 0xFB, 0x00, 0x00, 0xC8, 0xC1, 0x00, 0x00, 0xC2, 0x00, 0xFC}));
}

TEST(Skwosh, EncoderLayoutOfDistinctBytes) {
  EXPECT_EQ(encode(Bytes{1, 2, 3, 4, 5}), (Bytes{0x10, 0xFB, 0, 0, 5, 0xE0, 1, 2, 3, 4, 0xFD, 5}));
  EXPECT_EQ(encode(Bytes{}), (Bytes{0x10, 0xFB, 0, 0, 0, 0xFC}));
  EXPECT_EQ(encode(Bytes{7}), (Bytes{0x10, 0xFB, 0, 0, 1, 0xFD, 7}));
}

TEST(Skwosh, EncoderChoosesShortAndMediumForms) {
  // "abcab": no match of three; "abcabc" matches 3 at distance 3 with the
  // three literals in the 2-byte command.
  EXPECT_EQ(encode(Bytes{'a', 'b', 'c', 'a', 'b', 'c'}),
            (Bytes{0x10, 0xFB, 0, 0, 6, 0x03, 0x02, 'a', 'b', 'c', 0xFC}));
  // Eleven bytes copied from distance 4 need the 3-byte form:
  // 0x80 + 11 - 4, (e >> 8) + literals * 64, e & 0xFF.
  Bytes d{'w', 'x', 'y', 'z'};
  for (int i = 0; i < 11; ++i) d.push_back(d[static_cast<size_t>(i)]);
  EXPECT_EQ(encode(d), (Bytes{0x10, 0xFB, 0, 0, 15, 0xE0, 'w', 'x', 'y', 'z', 0x87, 0x00, 0x03, 0xFC}));
}

// Of two matches that save the same number of bytes the nearer one is taken:
// at the last "ABCDEFGHIJK" the copy of 10 from 19 back (2-byte form) saves
// as much as the copy of 11 from 38 back (3-byte form). The nearer match
// starts where an earlier copy started, so it is found only because the
// first position of every copy enters the hash chains.
TEST(Skwosh, EncoderKeepsTheNearerOfTwoEqualGainsAndFindsCopyStarts) {
  const std::string s = "ABCDEFGHIJK" "abcdefgh" "ABCDEFGHIJx" "ijklmnop" "ABCDEFGHIJK" "qr";
  const Bytes out = encode(Bytes(s.begin(), s.end()));
  const Bytes want = {0x10, 0xFB, 0x00, 0x00, 0x33,
                      // "ABCDEFGHIJKabcde" in four runs of four
                      0xE3, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'a', 'b', 'c', 'd', 'e',
                      // literals "fgh", then copy 10 from 19 back
                      0x1F, 0x12, 'f', 'g', 'h',
                      // "xijklmno", then literal "p" and copy 10 from 19 back
                      0xE1, 'x', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 0x1D, 0x12, 'p',
                      // the end with "Kqr"
                      0xFF, 'K', 'q', 'r'};
  EXPECT_EQ(out, want);
}

// A farther match wins only when it saves more bytes than the nearer one:
// 69 bytes in a 4-byte command save 65, one more than 67 bytes in a 3-byte
// command; 1028 bytes save one more than 1027 (both 4-byte commands), and
// the walk along the chain goes on until it reaches a match of 1028.
TEST(Skwosh, AFartherMatchWinsOnlyBySavingMore) {
  Bytes block;
  for (int i = 0; i < 69; ++i) block.push_back(static_cast<uint8_t>(0x80 + i));
  Bytes data = block;
  data.insert(data.end(), {'X', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
  data.insert(data.end(), block.begin(), block.begin() + 67);
  data.insert(data.end(), {'Y', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r'});
  data.insert(data.end(), block.begin(), block.end());
  data.push_back('Z');
  Bytes out = encode(data);
  ASSERT_EQ(out.size(), 103u);
  EXPECT_EQ(decode(out, data.size()), data);
  // 76 literals, then "gh" and 67 from 78 back, then "Yklmnopq", then "r"
  // and 69 from 154 back, then the end with "Z".
  EXPECT_EQ(Bytes(out.begin() + 82, out.end()),
            (Bytes{0xBF, 0x80, 0x4D, 'g', 'h', 0xE1, 'Y', 'k', 'l', 'm', 'n', 'o', 'p', 'q',
                   0xC1, 0x00, 0x99, 0x40, 'r', 0xFD, 'Z'}));

  const Bytes longest = noise(1028, 77);
  data = longest;
  data.push_back('X');
  data.insert(data.end(), longest.begin(), longest.begin() + 1027);
  data.push_back('Y');
  data.insert(data.end(), longest.begin(), longest.end());
  data.push_back('Z');
  out = encode(data);
  ASSERT_EQ(out.size(), 1055u);
  EXPECT_EQ(decode(out, data.size()), data);
  // "X" and 1027 from 1029 back; "Y" and 1028 from 2057 back; the end.
  EXPECT_EQ(Bytes(out.end() - 12, out.end()),
            (Bytes{0xCD, 0x04, 0x04, 0xFE, 'X', 0xCD, 0x08, 0x08, 0xFF, 'Y', 0xFD, 'Z'}));
}

// Without the insert-first-only flag every position a copy covers enters the
// chains, so a later match may start inside an earlier copy: the last
// "efghij" is copied from 6 back (inside the second "abcdefghij") instead of
// from 32 back.
TEST(Skwosh, FullInsertionFindsMatchesInsideEarlierCopies) {
  const std::string s = "abcdefghij" "0123456789ABCDEF" "abcdefghij" "efghij" "!";
  const Bytes data(s.begin(), s.end());
  auto core = [&](int insertfirstonly) {
    Bytes out(SKWEncodeBound(data.size()));
    const int32_t n = SKWEncodeCore(data, out, 0, insertfirstonly);
    out.resize(static_cast<size_t>(n > 0 ? n : 0));
    return out;
  };
  // 24 literals in runs, "DE" and 10 from 26 back, then the last copy and
  // the end with "!".
  Bytes head{0xE5};
  head.insert(head.end(), data.begin(), data.begin() + 24);
  head.insert(head.end(), {0x1E, 0x19, 'E', 'F', 0x0C});
  Bytes first = head, full = head;
  first.insert(first.end(), {0x1F, 0xFD, '!'});
  full.insert(full.end(), {0x05, 0xFD, '!'});
  EXPECT_EQ(core(1), first);
  EXPECT_EQ(core(0), full);
}

// The largest input the 24-bit size field can state is encoded; one byte
// more is refused.
TEST(Skwosh, EncoderTakesUpToTheLargestStatedSize) {
  Bytes data(SKWMAXSIZE, 0);
  Bytes out(80000);
  const int32_t n = SKWEncode(data, out);
  ASSERT_GT(n, 0);
  out.resize(static_cast<size_t>(n));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{0x10, 0xFB, 0xFF, 0xFF, 0xFF}));
  Bytes back(SKWMAXSIZE, 0xEE);
  ASSERT_EQ(SKWDecodeImage(out, back, 1), static_cast<int32_t>(SKWMAXSIZE));
  EXPECT_EQ(back, data);
  data.push_back(0);
  EXPECT_EQ(SKWEncode(data, out), 0);
}

// A copy never runs past the end of the input, whatever lies beyond it.
TEST(Skwosh, EncoderStopsAtTheEndOfItsInput) {
  const Bytes zeros(300, 0);
  const Bytes alone = encode(Bytes(100, 0));
  Bytes out(SKWEncodeBound(100));
  const int32_t n = SKWEncode(std::span(zeros).first(100), out);
  ASSERT_GT(n, 0);
  out.resize(static_cast<size_t>(n));
  EXPECT_EQ(out, alone);
  EXPECT_EQ(decode(out, 100), Bytes(100, 0));
}

Bytes fromhex(std::string_view hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return b;
}

// The whole encoding of a mid-sized input, byte for byte: 2000 bytes of
// text, 300 of noise and a copy of 300 text bytes from 2500 back. It holds
// every command form: copies of the three sizes, literal runs up to the
// longest (112 bytes) and the end command. Any change of the encoder's
// choices shows here (the bytes were made once by the encoder and checked
// to decode to the input).
TEST(Skwosh, GoldenEncodingOfAMidSizedInput) {
  Bytes data = text(2000);
  const Bytes tail = noise(300, 99);
  data.insert(data.end(), tail.begin(), tail.end());
  const Bytes again(data.begin() + 100, data.begin() + 400);
  data.insert(data.end(), again.begin(), again.end());
  const Bytes golden = fromhex(
      "10FB000A28E87468652063726F73736573206F66667369646520676F616C6965"
      "20706572696F642070751612636B14291217616E04081F43626C75E1706F7765"
      "7220706C0E3861798C000F14411063E06C696E65187710708A004F047D1498E0"
      "736176650A7C730A87006697007191002504F208630804145B0415040314F51C"
      "3A1421E06963696E35096734231C26083C8B008B0C328700B62C5204C18B0108"
      "10768B00440C3F88017589013004478800BF14280C70084B88013E0410083F04"
      "3710C088003E38CC180828218900720C910812044E87004988022E581F101404"
      "0F89013E08408A01FC3C3A0CBE8D026B104B083510BD045704860C311CF60C6B"
      "88027B8C005D88013A88010308F148F28E020814910C232CCA088D0810386E1C"
      "4210A588009D54372497144F8E00693C7788008A08150CDA046C8901508700EB"
      "1C9218978A01518803678701C07C138C004C3CAD8A004854013CDE0CFB8A0314"
      "8802ED30982C3B8A004C08648700790436890221046D88043688014A08288900"
      "5C9801FC347804518A045B0C847CA510638B05118E041B28A68B01780CDE8A04"
      "3D0C13282568230C69142314978A03F689024508685CE88A01420C0D88038830"
      "12446D1CA2880190040B8700948701350C3A0C058C00A08B01A68A00E98901B4"
      "14398800948A01728A01625CD81425382C141074F47CF8343788041A8B007810"
      "658905F2082E788488052988026678D7880336870100880059102288013A9100"
      "5F08868A02548A000D8A03DB28BE8803338702EE8800AA2087FB46429B555DA5"
      "0456DE44B788521D9CA8DED1F16FF143C058A201518DA03F8461BD6854FA698C"
      "EC11BE28FEEADF1365E2C8922D48E4D48551F85F495B37281AD59A713A81CC8A"
      "93DE332AB7F602F4ADE35251DEB09ECD79873B841E419962ABC65E3C72D6C0F9"
      "40359A66EE3C23646F56FB548294F75039ECF6625D867167827A9FBB50782CF3"
      "16CB140219820B9B6ABAE9DC3C36B0A308C31E15FB0CDF3581E0D197D71CF685"
      "04A3FD30A7297CBA72AF4F2B3CFCB2B20E7502B4930D418DBD4AD00E9F7FEF0C"
      "C9C9F59C976A68C149863EB6E073180C050D294F7EBD15E9F53816F26E191B12"
      "9250D3877094A16CE7258972242D7D41B5882BA0AD38209ABC51401E3A5BB8A1"
      "9467EABE8E6BFFEB579B17A755CB4FD0241703F5486111D568590A692A1F7821"
      "03C0CD2E8A10870B8808A7C408971BFC");
  ASSERT_EQ(golden.size(), 880u);
  EXPECT_EQ(decode(golden, data.size()), data);
  EXPECT_EQ(encode(data), golden);
}

TEST(Skwosh, EncoderLongRunsAndLiteralRuns) {
  // 120 distinct-ish bytes: literal runs of 112 and 8 with no remainder.
  Bytes d(120);
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i);
  const Bytes out = encode(d);
  ASSERT_EQ(out.size(), 5u + 1 + 112 + 1 + 8 + 1);
  EXPECT_EQ(out[5], 0xFB);
  EXPECT_EQ(out[5 + 113], 0xE1);
  EXPECT_EQ(out.back(), 0xFC);
}

struct RoundCase {
  const char* name;
  Bytes data;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class SkwoshRoundTrip : public ::testing::TestWithParam<RoundCase> {};

TEST_P(SkwoshRoundTrip, DecodesToInput) {
  const Bytes& data = GetParam().data;
  const Bytes s = encode(data);
  EXPECT_EQ(SKWIdentify(s), 100);
  EXPECT_EQ(SKWUnpackedSize(s), static_cast<int32_t>(data.size()));
  EXPECT_EQ(decode(s, data.size()), data);
  // The full core (every covered position hashed) decodes the same.
  Bytes core(SKWEncodeBound(data.size()) + 5);
  const int32_t n = SKWEncodeCore(data, std::span(core).subspan(5), 0, 0);
  ASSERT_GT(n, 0);
  core.resize(5 + static_cast<size_t>(n));
  core[0] = 0x10;
  core[1] = 0xFB;
  core[2] = static_cast<uint8_t>(data.size() >> 16);
  core[3] = static_cast<uint8_t>(data.size() >> 8);
  core[4] = static_cast<uint8_t>(data.size());
  EXPECT_EQ(decode(core, data.size()), data);
  EXPECT_LE(s.size(), SKWEncodeBound(data.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SkwoshRoundTrip,
    ::testing::Values(RoundCase{"empty", {}}, RoundCase{"one", {0x42}}, RoundCase{"two", {9, 9}},
                      RoundCase{"three", {9, 9, 9}}, RoundCase{"zeros", Bytes(5000, 0)},
                      RoundCase{"runs",
                                [] {
                                  Bytes b;
                                  for (int i = 0; i < 300; ++i) b.insert(b.end(), static_cast<size_t>(i % 37 + 1), static_cast<uint8_t>(i));
                                  return b;
                                }()},
                      RoundCase{"random", noise(20000, 1)}, RoundCase{"text", text(30000)},
                      // Longer than the 128 KB window: matches near the limit.
                      RoundCase{"far", [] {
                                  Bytes a = noise(40000, 2);
                                  Bytes b = a;
                                  Bytes fill = noise(100000, 4);
                                  b.insert(b.end(), fill.begin(), fill.end());
                                  b.insert(b.end(), a.begin(), a.end());
                                  return b;
                                }()}),
    [](const ::testing::TestParamInfo<RoundCase>& i) { return testutil::case_name(i.param.name); });

TEST(Skwosh, TextCompresses) {
  const Bytes d = text(30000);
  EXPECT_LT(encode(d).size(), d.size() / 2);
}

TEST(Skwosh, EncoderFailsOnSmallDestination) {
  const Bytes d = noise(1000, 8);
  Bytes out(500, 0);
  EXPECT_EQ(SKWEncode(d, out), 0);
  Bytes tiny(3);
  EXPECT_EQ(SKWEncode(Bytes{}, tiny), 0);
}

// Damaged streams: each must fail, and nothing may be written past the
// stated size (the sanitizers catch writes past the buffer itself).
struct BadCase {
  const char* name;
  Bytes stream;
  size_t capacity;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class SkwoshBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(SkwoshBad, Fails) {
  const BadCase& c = GetParam();
  Bytes out(c.capacity + 8, 0xEE);
  std::span<uint8_t> dst(out.data(), c.capacity);
  EXPECT_EQ(SKWDecodeImage(c.stream, dst, 1), DECODEFAIL);
  size_t used = 5;
  EXPECT_EQ(SKWDecode(c.stream, &used, dst), DECODEFAIL);
  EXPECT_EQ(used, 0u);
  for (size_t i = c.capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SkwoshBad,
    ::testing::Values(BadCase{"short header", {0x10, 0xFB, 0}, 16},
                      BadCase{"short extra header", {0x11, 0xFB, 0, 0, 0, 0, 0}, 16},
                      BadCase{"no end command", withheader(0, {}), 16},
                      BadCase{"size over capacity", withheader(20, {0xE0, 1, 2, 3, 4, 0xFC}), 8},
                      BadCase{"literals past stream", withheader(4, {0xE0, 1, 2}), 8},
                      BadCase{"cut command", withheader(4, {0xC0, 0, 0}), 8},
                      BadCase{"copy before start", withheader(5, {0x01, 0x05, 'a', 0xFC}), 16},
                      BadCase{"copy past size", withheader(4, {0x1D, 0x00, 'A', 0xFC}), 16},
                      BadCase{"copy past capacity", withheader(11, {0x1D, 0x00, 'A', 0xFC}), 8},
                      BadCase{"literals past size", withheader(2, {0xFF, 1, 2, 3}), 16},
                      BadCase{"ends short", withheader(9, {0xFF, 1, 2, 3}), 16}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return testutil::case_name(i.param.name); });

TEST(Skwosh, SizeOnlyWithoutDecoding) {
  const Bytes s = withheader(0x123456, {});
  EXPECT_EQ(SKWDecodeImage(s, {}, 0), 0x123456);
  EXPECT_EQ(SKWUnpackedSize(Bytes{0x11, 0xFB, 1, 2, 3, 0, 0, 7}), 7);
  EXPECT_EQ(SKWUnpackedSize(Bytes{0x10, 0xFB}), DECODEFAIL);
  EXPECT_EQ(SKWIdentify(Bytes{0x11, 0xFB}), 100);
  EXPECT_EQ(SKWIdentify(Bytes{0x12, 0xFB}), 0);
  EXPECT_EQ(SKWIdentify(Bytes{0x10}), 0);
}

TEST(Skwosh, MatchLength) {
  const uint8_t a[] = {1, 2, 3, 4, 5};
  const uint8_t b[] = {1, 2, 3, 9, 5};
  EXPECT_EQ(SKWMatchLength(a, b, 5), 3);
  EXPECT_EQ(SKWMatchLength(a, a, 4), 4);
  EXPECT_EQ(SKWMatchLength(a, b, 0), 0);
}

TEST(Skwosh, InPlaceDecodeWithSlack) {
  // The packed bytes lie at the end of the buffer, 256 bytes past the
  // unpacked size; decoding writes ahead of what it still has to read.
  const Bytes data = text(10000);
  const Bytes s = encode(data);
  const size_t room = std::max(data.size(), s.size()) + 256;
  Bytes buf(room);
  std::memcpy(buf.data() + room - s.size(), s.data(), s.size());
  std::span<const uint8_t> src(buf.data() + room - s.size(), s.size());
  ASSERT_EQ(SKWDecodeImage(src, std::span(buf.data(), data.size()), 1), static_cast<int32_t>(data.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin()));
}

}  // namespace

namespace {

int gTaskRuns = 0;

// A system task that moves the task clock on, so that every pass of the
// system tasks finds it due again.
int32_t countingtask(int32_t, int32_t) {
  ++gTaskRuns;
  taskticks.fetch_add(1);
  return 0;
}

TEST(Skwosh, NetworkDecodeAndEncoderKeepSystemTasksRunning) {
  Bytes s = withheader(11, {0x1D, 0x00, 'A', 0xFC});
  Bytes out(11);
  addsystemtask(countingtask, 0, 0);
  taskticks.fetch_add(1);  // a tick in which no pass has run yet
  gTaskRuns = 0;
  ASSERT_EQ(SKWDecodeImage(s, out, 1), 11);
  EXPECT_EQ(gTaskRuns, 0);  // the file decoder runs without interruption
  size_t used = 0;
  ASSERT_EQ(SKWDecode(s, &used, out), 11);
  EXPECT_EQ(gTaskRuns, 2);  // once before each of the two commands
  gTaskRuns = 0;
  const Bytes data = noise(50, 3);
  Bytes packed(SKWEncodeBound(data.size()));
  ASSERT_GT(SKWEncode(data, packed), 0);
  EXPECT_EQ(gTaskRuns, 50);  // once per input position (no matches here)
  delsystemtask(countingtask);
}

}  // namespace
