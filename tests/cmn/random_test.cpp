#include "cmn/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace {

// The generator written out from its definition with 64-bit sums: each sum
// of the chain carries into the next; the counter's wrap ripples up.
struct Reference {
  uint64_t w[5], c;
  uint32_t next() {
    uint64_t s = c + w[4];
    w[4] = s & 0xFFFFFFFF;
    s = w[4] + w[3] + (s >> 32);
    w[3] = s & 0xFFFFFFFF;
    s = w[3] + w[2] + (s >> 32);
    w[2] = s & 0xFFFFFFFF;
    s = w[2] + w[1] + (s >> 32);
    w[1] = s & 0xFFFFFFFF;
    s = w[1] + w[0] + (s >> 32);
    uint64_t r = s & 0xFFFFFFFF;
    c = (c + 1) & 0xFFFFFFFF;
    bool wrap = c == 0;
    for (int i = 4; i >= 1 && wrap; --i) {
      w[i] = (w[i] + 1) & 0xFFFFFFFF;
      wrap = w[i] == 0;
    }
    if (wrap) r = (r + 1) & 0xFFFFFFFF;
    w[0] = r;
    return static_cast<uint32_t>(r);
  }
};

Reference seeded(uint32_t s) {
  const int64_t offsets[6] = {-231928234, -2010044695, -970662609, 117621916, -1640677507, 1876900708};
  Reference r{};
  for (int i = 0; i < 5; ++i) r.w[i] = static_cast<uint32_t>(static_cast<int64_t>(s) + offsets[i]);
  r.c = static_cast<uint32_t>(static_cast<int64_t>(s) + offsets[5]);
  return r;
}

bool same_state(const RandomState& a, const RandomState& b) {
  return std::equal(a.w, a.w + 5, b.w) && a.c == b.c;
}

TEST(Random, SeedZeroGivesTheInitialState) {
  seedrandom(12345);
  seedrandom(0);
  EXPECT_TRUE(same_state(getrandomstate(), randominitialstate));
  const RandomState want = {{0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du}, 0x6FDF3B64u};
  EXPECT_TRUE(same_state(randominitialstate, want));
}

TEST(Random, SequenceFollowsTheDefinitionForSeveralSeeds) {
  for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x12345678u, 231928234u}) {
    seedrandom(seed);
    Reference ref = seeded(seed);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(random32(), ref.next()) << "seed " << seed << " draw " << i;
  }
}

TEST(Random, CounterWrapRipplesThroughEveryWord) {
  // Counter and w4..w1 all at their last value: the increment wraps each of
  // them and finally adds one to the result.
  struct Case {
    RandomState s;
  };
  const Case cases[] = {
      {{{5, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF}},
      {{{5, 7, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF}},
      {{{0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0}, 0xFFFFFFFF}},
      {{{0, 0, 0, 0, 0}, 0}},
  };
  for (const Case& c : cases) {
    setrandomstate(c.s);
    Reference ref{{c.s.w[0], c.s.w[1], c.s.w[2], c.s.w[3], c.s.w[4]}, c.s.c};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(random32(), ref.next());
    const RandomState now = getrandomstate();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(now.w[i], ref.w[i]);
    EXPECT_EQ(now.c, ref.c);
  }
}

TEST(Random, FloatCoversZeroToOneInclusive) {
  // Find states whose next draw has low half 0xFFFF and 0x0000 by stepping
  // the reference, then check randomfloat there.
  seedrandom(99);
  Reference ref = seeded(99);
  bool saw_one = false, saw_zero = false;
  for (int i = 0; i < 400000 && !(saw_one && saw_zero); ++i) {
    const uint32_t r = ref.next();
    const float f = randomfloat();
    EXPECT_EQ(f, static_cast<float>(r & 0xFFFF) / 65535.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    if ((r & 0xFFFF) == 0xFFFF) {
      EXPECT_EQ(f, 1.0f);
      saw_one = true;
    }
    if ((r & 0xFFFF) == 0) {
      EXPECT_EQ(f, 0.0f);
      saw_zero = true;
    }
  }
  EXPECT_TRUE(saw_one);
  EXPECT_TRUE(saw_zero);
}

TEST(ShellSort, OrdersDescendingCarryingValues) {
  int32_t keys[] = {3, 9, 1};
  int32_t values[] = {30, 90, 10};
  shellsort(3, keys, values);
  EXPECT_EQ(std::vector<int32_t>(keys, keys + 3), (std::vector<int32_t>{9, 3, 1}));
  EXPECT_EQ(std::vector<int32_t>(values, values + 3), (std::vector<int32_t>{90, 30, 10}));
}

TEST(ShellSort, SmallListsKeepEqualKeysInOrder) {
  // Up to four keys sort in a single gap-1 insertion pass, which never moves
  // a key past an equal one: callers rely on this for ties.
  int32_t keys[] = {5, 7, 5, 7};
  int32_t values[] = {0, 1, 2, 3};
  shellsort(4, keys, values);
  EXPECT_EQ(std::vector<int32_t>(keys, keys + 4), (std::vector<int32_t>{7, 7, 5, 5}));
  EXPECT_EQ(std::vector<int32_t>(values, values + 4), (std::vector<int32_t>{1, 3, 0, 2}));
}

TEST(ShellSort, RandomArraysOfManySizesEndSortedWithTheirValues) {
  std::mt19937 gen(7);
  for (int32_t n : {0, 1, 2, 5, 13, 14, 40, 41, 200, 1093, 5000}) {
    std::vector<int32_t> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    for (auto& k : keys) k = static_cast<int32_t>(gen() % 50) - 25 + (gen() % 7 == 0 ? INT32_MIN / 2 : 0);
    std::iota(values.begin(), values.end(), 0);
    const std::vector<int32_t> original = keys;
    shellsort(n, keys.data(), values.data());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), std::greater<>())) << n;
    // Every value still sits beside its own key, and it is a permutation.
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(keys[static_cast<size_t>(i)], original[static_cast<size_t>(values[static_cast<size_t>(i)])]);
    std::vector<int32_t> v = values;
    std::sort(v.begin(), v.end());
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], i);
  }
}

TEST(ShellSort, NullValuesSortsKeysAlone) {
  int32_t keys[] = {-1, 4, 2, 8, 0, 4};
  shellsort(6, keys, nullptr);
  EXPECT_EQ(std::vector<int32_t>(keys, keys + 6), (std::vector<int32_t>{8, 4, 4, 2, 0, -1}));
}

}  // namespace
