/*
 * Checks the big-endian and little-endian readers and writers for widths of one to four bytes, and
 * the in-place upper-casing of strings. Written values are read back at shifting offsets inside a
 * filled buffer, so that a stray write shows as a changed neighbour. The span forms also get an
 * offset and report by their result whether the range fits.
 */
#include "cmn/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

TEST(Bytes, ReadsBothByteOrders) {
  const uint8_t b[] = {0x12, 0x34, 0x56, 0x78};
  struct Case {
    int n;
    uint32_t be, le;
  };
  const Case cases[] = {
      {1, 0x12, 0x12},
      {2, 0x1234, 0x3412},
      {3, 0x123456, 0x563412},
      {4, 0x12345678, 0x78563412},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(getmbe(b, c.n), c.be) << c.n;
    EXPECT_EQ(getmle(b, c.n), c.le) << c.n;
  }
}

TEST(Bytes, RoundTripsAtEveryAlignmentWithoutTouchingNeighbours) {
  // Each value is written at offsets 0..7 of a guarded buffer; only its n
  // bytes may change and reading them back gives the low n bytes again.
  const uint32_t values[] = {0, 1, 0x80, 0xFFFFFFFFu, 0xDEADBEEFu, 0x01020304u};
  for (int n = 1; n <= 4; ++n) {
    // Shifting a 32-bit value by 32 is undefined, so width 4 needs its own mask; width 3 gives
    // 0xFFFFFF.
    const uint32_t mask = n == 4 ? 0xFFFFFFFFu : (1u << (8 * n)) - 1;
    for (uint32_t v : values) {
      for (size_t off = 0; off < 8; ++off) {
        std::array<uint8_t, 16> be{}, le{};
        be.fill(0xA5);
        le.fill(0xA5);
        putmbe(be.data() + off, v, n);
        // The little-endian writer returns the address after its last byte, so that writes can be
        // chained.
        uint8_t* end = putmle(le.data() + off, v, n);
        EXPECT_EQ(end, le.data() + off + n);
        EXPECT_EQ(getmbe(be.data() + off, n), v & mask);
        EXPECT_EQ(getmle(le.data() + off, n), v & mask);
        for (size_t i = 0; i < be.size(); ++i) {
          if (i < off || i >= off + static_cast<size_t>(n)) {
            EXPECT_EQ(be[i], 0xA5) << "n " << n << " off " << off << " byte " << i;
            EXPECT_EQ(le[i], 0xA5) << "n " << n << " off " << off << " byte " << i;
          }
        }
        // The two orders are mirror images of each other.
        for (int i = 0; i < n; ++i) EXPECT_EQ(be[off + i], le[off + n - 1 - i]);
      }
    }
  }
}

TEST(Bytes, ReadsOnlyTheBytesAsked) {
  // A heap block of exactly n bytes: reading it must not touch the bytes
  // before or after it (AddressSanitizer reports any stray access).
  for (int n = 1; n <= 4; ++n) {
    std::vector<uint8_t> block(static_cast<size_t>(n), 0x7F);
    EXPECT_EQ(getmle(block.data(), n) & 0xFF, 0x7Fu);
    EXPECT_EQ(getmbe(block.data(), n) & 0xFF, 0x7Fu);
  }
}

TEST(Bytes, BadWidthReadsZeroAndWritesNothing) {
  uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(getmbe(b, 0), 0u);
  EXPECT_EQ(getmle(b, 5), 0u);
  putmbe(b, 0xFFFFFFFF, 0);
  // With a bad width nothing is written, so the returned pointer has not advanced.
  EXPECT_EQ(putmle(b, 0xFFFFFFFF, -1), b);
  const uint8_t want[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(b, want, 8), 0);
}

TEST(Bytes, CheckedReadsRefuseRangesPastTheEnd) {
  const uint8_t b[] = {0xAA, 0xBB, 0xCC};
  uint32_t v = 42;
  EXPECT_TRUE(getmbe(std::span<const uint8_t>(b), 1, 2, v));
  EXPECT_EQ(v, 0xBBCCu);
  EXPECT_TRUE(getmle(std::span<const uint8_t>(b), 0, 3, v));
  EXPECT_EQ(v, 0xCCBBAAu);
  v = 42;
  // Offset 2 plus width 2 is 4, past the 3 bytes. SIZE_MAX + 1 wraps to 0, so a check that simply
  // adds the two would accept it. Through all four refusals v must keep its 42.
  EXPECT_FALSE(getmbe(std::span<const uint8_t>(b), 2, 2, v));
  EXPECT_FALSE(getmle(std::span<const uint8_t>(b), 4, 1, v));
  EXPECT_FALSE(getmle(std::span<const uint8_t>(b), SIZE_MAX, 1, v));
  EXPECT_FALSE(getmle(std::span<const uint8_t>(b), 0, 5, v));
  EXPECT_EQ(v, 42u);
}

TEST(Bytes, StrupperChangesOnlyAsciiLetters) {
  // The characters @, [, ` and { sit directly beside the letter ranges in ASCII, so a bound off by
  // one would change them. Bytes above 0x7F must stay as they are.
  char s[] = "abc XYZ 019 !@[`{ z\xe4\xf6\xe5";
  EXPECT_EQ(strupper(s), s);
  EXPECT_STREQ(s, "ABC XYZ 019 !@[`{ Z\xe4\xf6\xe5");
  char empty[] = "";
  EXPECT_STREQ(strupper(empty), "");
  EXPECT_EQ(strupper(nullptr), nullptr);
}

}  // namespace
