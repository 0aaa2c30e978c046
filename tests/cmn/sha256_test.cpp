// SHA-256 and HMAC-SHA-256 against published test vectors, plus the
// property that feeding the data in pieces gives the same digest.
#include "cmn/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The span borrows the string's storage, so the string must outlive each use of the result. A
// temporary argument lasts only to the end of the full expression.
std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Writes the high half of each byte first, so 0xBA becomes "ba", matching the lowercase text of
// the expected digests.
std::string hex(const Sha256Digest& d) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : d) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The name becomes part of the generated test name, so it must be unique within the suite and hold
// only letters, digits or underscores.
struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

class Sha256Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Sha256Vectors, MatchPublishedDigest) {
  EXPECT_EQ(hex(Sha256(bytes(GetParam().message))), GetParam().digest);
}

// The "twoblocks" message is 56 bytes long: with the 0x80 marker and the 8-byte length it needs
// 65, one more than a 64-byte block, so padding spills into a second block.
INSTANTIATE_TEST_SUITE_P(
    Known, Sha256Vectors,
    ::testing::Values(
        Vector{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        Vector{"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Vector{"twoblocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{"millionA", std::string(1000000, 'a'),
               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const ::testing::TestParamInfo<Vector>& info) { return std::string(info.param.name); });

TEST(Sha256, PiecewiseUpdatesGiveTheOneShotDigest) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  // The cuts sit around the block borders. 55 bytes is the most that still fits one block with its
  // padding (55 + 1 + 8 = 64), 119 is the same point one block later, and 0 makes the first update
  // empty.
  for (size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 128u, 299u}) {
    Sha256State s;
    Sha256Init(s);
    Sha256Update(s, std::span<const uint8_t>(data).first(cut));
    Sha256Update(s, std::span<const uint8_t>(data).subspan(cut));
    EXPECT_EQ(Sha256Final(s), Sha256(data)) << "cut at " << cut;
  }
}

struct HmacVector {
  const char* name;
  std::vector<uint8_t> key;
  std::string message;
  const char* mac;
};

class HmacVectors : public ::testing::TestWithParam<HmacVector> {};

TEST_P(HmacVectors, MatchPublishedMac) {
  const std::span<const uint8_t> parts[1] = {bytes(GetParam().message)};
  EXPECT_EQ(hex(HmacSha256(GetParam().key, parts)), GetParam().mac);
}

// The keys cover both sides of the 64-byte block: 20 and 4 bytes are padded up to it, while 131
// bytes are hashed down first.
INSTANTIATE_TEST_SUITE_P(
    Rfc4231, HmacVectors,
    ::testing::Values(
        HmacVector{"shortkey", std::vector<uint8_t>(20, 0x0b), "Hi There",
                   "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        HmacVector{"textkey", {'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
                   "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        HmacVector{"longkey", std::vector<uint8_t>(131, 0xaa),
                   "Test Using Larger Than Block-Size Key - Hash Key First",
                   "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"}),
    [](const ::testing::TestParamInfo<HmacVector>& info) { return std::string(info.param.name); });

// The 18-byte message is split 9 and 9. Equal results show that no separator or length enters the
// hash between parts, so callers must not rely on the split being authenticated.
TEST(HmacSha256, PartsAreHashedAsOneMessage) {
  const std::vector<uint8_t> key = {1, 2, 3};
  const std::string whole = "challenge-and-slot";
  const std::span<const uint8_t> one[1] = {bytes(whole)};
  const std::span<const uint8_t> two[2] = {bytes(whole).first(9), bytes(whole).subspan(9)};
  EXPECT_EQ(HmacSha256(key, one), HmacSha256(key, two));
}

TEST(Sha256Equal, ComparesWholeDigestsAndSizes) {
  Sha256Digest a = Sha256(bytes("x"));
  Sha256Digest b = a;
  EXPECT_EQ(Sha256Equal(a, b), 1);
  // One flipped bit at a time, the lowest of the last byte and then the highest of the first,
  // catches a comparison that skips an end or loses bits.
  b[31] ^= 1;
  EXPECT_EQ(Sha256Equal(a, b), 0);
  b = a;
  b[0] ^= 0x80;
  EXPECT_EQ(Sha256Equal(a, b), 0);
  EXPECT_EQ(Sha256Equal(std::span<const uint8_t>(a).first(31), b), 0);
}

TEST(SecureWipe, ZeroesEveryByte) {
  char secret[9] = "hunter2!";
  // sizeof counts the whole array, terminator included, only because secret is an array; for a
  // pointer it would give the pointer's size.
  SecureWipe(secret, sizeof secret);
  for (char c : secret) EXPECT_EQ(c, 0);
}

}  // namespace
