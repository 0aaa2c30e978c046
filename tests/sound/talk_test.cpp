// The speech library over small hand-built tables: the generator, the
// weighted ordering, the fitting of alternatives (conditions, mode gates,
// tags, rows, slots, cycle banks, repeat limits, mode 1's length rule, the
// candidate cap), the commit's calls back, and the validation of what is
// registered.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "sound/talk.h"
#include "talk_fixture.h"

namespace {

using namespace talkfx;

// ---- the generator ----

struct GenCase {
  int32_t seed;
  std::array<uint32_t, 5> w0;
};

class TalkGenerator : public ::testing::TestWithParam<GenCase> {};

// The five words come from consecutive steps after one seeding, so a wrong state after any step
// also upsets the words that follow.
TEST_P(TalkGenerator, StepsGiveTheListedWords) {
  spchseed(GetParam().seed);
  for (uint32_t want : GetParam().w0) EXPECT_EQ(spchstep(), want);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TalkGenerator,
                         ::testing::Values(GenCase{0, {0x559a51edu, 0x274ea7f5u, 0xe827f7e0u, 0x76b65632u, 0x7f1b3febu}},
                                           GenCase{1, {0x559a51f3u, 0x274ea80au, 0xe827f818u, 0x76b656b0u, 0x7f1b40e7u}},
                                           GenCase{7, {0x559a5217u, 0x274ea888u, 0xe827f968u, 0x76b659a4u, 0x7f1b46cfu}},
                                           GenCase{-1, {0x559a51e7u, 0x274ea7e0u, 0xe827f7a8u, 0x76b655b4u, 0x7f1b3eefu}},
                                           GenCase{123456789,
                                                   {0x81c1206bu, 0xc1d67aafu, 0x843cd479u, 0x15e5468au, 0xbd79209au}}),
                         [](const auto& info) {
                           // Test names can't hold a minus sign, so seed -1 is spelled "minus1".
                           return info.param.seed < 0 ? "minus" + std::to_string(-info.param.seed)
                                                      : "seed" + std::to_string(info.param.seed);
                         });

// The low word is 16 bits wide. Seed 7 first steps to 0x559a5217, whose low half 0x5217 is 21015,
// and modulo 100 that is 15. The whole 32-bit word would give 19 instead.
TEST(TalkRandom, DrawsAreTheLowWordModuloN) {
  spchseed(7);
  std::vector<int32_t> got;
  for (int i = 0; i < 8; ++i) got.push_back(spchrandom(100));
  EXPECT_EQ(got, (std::vector<int32_t>{15, 44, 48, 48, 27, 0, 99, 3}));
  spchseed(123456789);
  got.clear();
  for (int i = 0; i < 8; ++i) got.push_back(spchrandom(100));
  EXPECT_EQ(got, (std::vector<int32_t>{99, 7, 93, 58, 46, 14, 32, 79}));
}

TEST(TalkRandom, TheCounterCarriesIntoTheWordsAbove) {
  // Seeded so that the counter word is 0xFFFFFFFF: it wraps and carries.
  spchseed(static_cast<int32_t>(0x9020c49bu));
  spchstep();
  // The last of the six words is the counter, back at 0 after the step. The other five are
  // compared too, so that a lost carry shows.
  EXPECT_EQ(spchgeneratorwords(),
            (std::array<uint32_t, 6>{0xb65eed8fu, 0x34111a9eu, 0x1bbf2f19u, 0xc5798d4fu, 0x2e560418u, 0u}));
}

// ---- small helpers over the fixture ----

// A phrase of one part reading bank `bank` by id.
Phrase onepart(int16_t bank, uint8_t weight = 100) { return Phrase{weight, 0, 0, 0, {Part{bank}}}; }

// Registers the table and the banks (slots in order); keeps them alive.
struct Loaded {
  // Returning this struct moves or elides the vectors, so their bytes stay at the addresses the
  // library was given. A test has to hold it for as long as it selects or commits.
  std::vector<uint8_t> table;
  std::vector<std::vector<uint8_t>> banks;
};
// Restarts the library first, so nothing set before this call counts: a test sets condanswer and
// the mode afterwards. The checks are EXPECT and not ASSERT because a fatal assertion can't be
// used in a function that returns a value.
Loaded load(const Table& t, const std::vector<Bank>& banks, int32_t seed = 1) {
  start(seed);
  Loaded l{build(t), {}};
  l.banks.reserve(banks.size());
  EXPECT_EQ(spchregisterbank(l.table), 1);
  for (const Bank& b : banks) {
    l.banks.push_back(build(b));
    // With a fresh array the banks take slots 0, 1, 2 and so on. The strings from say name these
    // slots and not the bank ids.
    EXPECT_GE(spchaddbank(l.banks.back()), 0);
  }
  return l;
}

// Selects and commits an event: the samples played as "slot:sample", or
// "none" when nothing was selected.
std::string say(std::vector<int32_t> v) {
  // The view is taken before the commit, which leaves nothing pending. Each successful call also
  // advances the generator, the repeat count and the cycle bits, so the order of calls within a
  // test matters.
  if (!spchselectphrase(event(v))) return "none";
  const TalkPendingView p = spchpendingview();
  spchcommit();
  std::string out;
  for (int32_t i = 0; i < p.partcount; ++i)
    out += (i ? " " : "") + std::to_string(p.parts[i].slot) + ":" + std::to_string(p.parts[i].sample);
  return out;
}


// ---- ordering ----

TEST(TalkOrdering, FirstPlaceFollowsTheWeights) {
  // Weights 90 and 10: the first alternative leads about 83% of the time.
  Table t{100000, 0, {Entry{.code = 1, .phrases = {onepart(1, 90), onepart(2, 10)}}}};
  Loaded l = load(t, {plain(1, 1), plain(2, 1)});
  int first = 0;
  for (int i = 0; i < 4000; ++i) first += say({1}) == "0:0";
  // The bounds are 3160 and 3480 of 4000. A plain 90 to 10 split would give about 3600 and fail:
  // the bar sinks with each draw that misses, which helps the lighter alternative. The fixed seed
  // makes the count repeatable.
  EXPECT_GT(first, 4000 * 79 / 100);
  EXPECT_LT(first, 4000 * 87 / 100);
}

TEST(TalkOrdering, WeightZeroTakesItsPlaceOnTheSeventhDraw) {
  // One alternative of weight 0: seven draws of position and number at its
  // place (bars 100, 50, 25, 12, 6, 3, 1), then one draw for its sample.
  Table t{100000, 0, {Entry{.code = 1, .phrases = {onepart(1, 0)}}}};
  Loaded l = load(t, {plain(1, 1)}, 99);
  ASSERT_EQ(spchselectphrase(event({1})), 1);
  const std::array<uint32_t, 6> after = spchgeneratorwords();
  spchseed(99);
  // Seven draws of two numbers each make 14 steps, and the sample draw is the 15th. The state must
  // differ after 14 and agree after 15, which pins the count exactly.
  for (int i = 0; i < 14; ++i) spchstep();
  EXPECT_NE(spchgeneratorwords(), after);
  spchstep();
  EXPECT_EQ(spchgeneratorwords(), after);
}

// ---- fitting ----

struct CondCase {
  int32_t value1;  // context value 1 (pair 0: non-zero test)
  int32_t answer;  // the host's condition test (pair 1)
  std::string said;
};

class TalkConditions : public ::testing::TestWithParam<CondCase> {};

// A pair's low nibble is the context index, and the high nibble chooses the test: 4 looks for a
// non-zero value, 0 asks the host. With value 5 and answer 0, bit 7 is set and bit 6 clear, so the
// bits are 0x80 and the second alternative, in slot 1, is said. Negative values count as non-zero.
TEST_P(TalkConditions, PairsGiveBitsSevenDownward) {
  // Alternatives need bits (7, 6) = (0, 0), (1, 0), (0, 1), (1, 1); each reads its own bank.
  Entry e{.code = 3, .pairs = {{9, 0x41}, {33, 0x02}}};
  const uint8_t values[] = {0x00, 0x80, 0x40, 0xC0};
  // The mask 0xC0 compares both bits, so exactly one alternative fits in each case and the drawn
  // order can't change the result.
  for (int i = 0; i < 4; ++i) e.phrases.push_back(Phrase{100, 0, 0xC0, values[i], {Part{static_cast<int16_t>(i + 1)}}});
  Loaded l = load(Table{100000, 0, {e}}, {plain(1, 1), plain(2, 1), plain(3, 1), plain(4, 1)});
  // Set after load, because start puts the answer back to 0.
  condanswer = GetParam().answer;
  EXPECT_EQ(say({3, GetParam().value1, 77}), GetParam().said);
  // Pair 0 comes first in the table, so had it asked the host, its call would stand at the front
  // instead.
  EXPECT_EQ(hostcalls.front(), "cond 33 77") << "the test gets the pair's selector and context value";
}

INSTANTIATE_TEST_SUITE_P(Cases, TalkConditions,
                         ::testing::Values(CondCase{0, 0, "0:0"}, CondCase{5, 0, "1:0"}, CondCase{0, 1, "2:0"},
                                           CondCase{-3, 1, "3:0"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(TalkConditions, WithoutATestInstalledItsPairsDoNotHold) {
  Entry e{.code = 3, .pairs = {{9, 0x02}}, .phrases = {Phrase{100, 0, 0x80, 0x80, {Part{1}}}}};
  Loaded l = load(Table{100000, 0, {e}}, {plain(1, 1)});
  // With a test installed this answer would set bit 7 and let the alternative fit. Only the
  // missing callback can make it fail.
  condanswer = 1;
  spchsetcallbacks(nullptr, report);
  EXPECT_EQ(say({3, 0, 1}), "none");
}

struct GateCase {
  uint8_t gate;
  int32_t mode;
  uint8_t modeflag;
  bool fits;
};

class TalkGates : public ::testing::TestWithParam<GateCase> {};

// In the listed cases the gate works as refusal bits: bit 0 shuts out mode 0, bit 1 shuts out mode
// 2, and gate 3 does both. Mode 1 is tried with gate 2 alone, which lets it in.
TEST_P(TalkGates, TheGateAdmitsTheMode) {
  const GateCase& c = GetParam();
  Entry e{.code = 4, .modeflag = c.modeflag, .phrases = {Phrase{100, c.gate, 0, 0, {Part{1}}}}};
  Loaded l = load(Table{100000, 0, {e}}, {plain(1, 1)});
  spchsetword(kTalkWordMode, c.mode);
  EXPECT_EQ(say({4}) != "none", c.fits);
}

INSTANTIATE_TEST_SUITE_P(Cases, TalkGates,
                         ::testing::Values(GateCase{0, 0, 1, true}, GateCase{0, 2, 1, true}, GateCase{1, 0, 1, false},
                                           GateCase{1, 2, 1, true}, GateCase{2, 1, 1, true}, GateCase{2, 2, 1, false},
                                           GateCase{3, 0, 1, false}, GateCase{3, 2, 1, false},
                                           // The entry's mode flag 0 selects with mode 0 whatever the mode word.
                                           GateCase{1, 2, 0, false}, GateCase{2, 2, 0, true}),
                         [](const auto& info) {
                           return "gate" + std::to_string(info.param.gate) + "mode" + std::to_string(info.param.mode) +
                                  "flag" + std::to_string(info.param.modeflag);
                         });

struct TagCase {
  uint32_t literal;  // tag 0's mask
  int32_t value3;    // context value 3: tag 1's mask
  std::string said;
};

class TalkTags : public ::testing::TestWithParam<TagCase> {};

// One sample has to satisfy both masks. With literal 1 << 2 and value 1 << 1, sample 2 passes tag
// 0 and sample 1 passes tag 1, but no sample passes both, so nothing is said. An empty mask
// matches nothing, not everything.
TEST_P(TalkTags, EachTagBitMustBeInItsMask) {
  // Samples' tags (tag 0, tag 1): (0, 1), (1, 1), (2, 3), (31, 0), (32, 0).
  Bank b = plain(1, 5, 2, {{0, 1}, {1, 1}, {2, 3}, {31, 0}, {32, 0}});
  // The first tag byte has context index 0 and takes its mask from the literal; the second has
  // index 3 and takes it from the event.
  Part p{1, 0, {0x00, 0x03}, {GetParam().literal}};
  Loaded l = load(Table{100000, 0, {Entry{.code = 5, .phrases = {Phrase{100, 0, 0, 0, {p}}}}}}, {b});
  EXPECT_EQ(say({5, 0, 0, GetParam().value3}), GetParam().said);
}

// In the last case the mask has bits 31 and 0. A shift that wrapped at 32 would test tag 32
// against bit 0 and make sample 4 a second candidate.
INSTANTIATE_TEST_SUITE_P(Cases, TalkTags,
                         ::testing::Values(TagCase{1u << 2, 1 << 3, "0:2"}, TagCase{1u << 0, 1 << 1, "0:0"},
                                           TagCase{1u << 31, 1 << 0, "0:3"}, TagCase{1u << 2, 1 << 1, "none"},
                                           TagCase{0, -1, "none"},
                                           // Tag byte 32 never matches (no bit 32 to test).
                                           TagCase{0x80000000u | 0x1u, 1, "0:3"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(TalkTags, ContextIndexesTwelveToFifteenReadTheLibraryWords) {
  // Tag index 13 reads the data rate, 2560 = bits 9 and 11.
  Bank b = plain(1, 3, 1, {{10}, {11}, {12}});
  Part p{1, 0, {0x0D}};
  Loaded l = load(Table{100000, 0, {Entry{.code = 5, .phrases = {Phrase{100, 0, 0, 0, {p}}}}}}, {b});
  // The rate is the default of start. Tags 10 and 12 lie on either side of the set bit 11, so a
  // mask shifted by one place would choose another sample or none.
  EXPECT_EQ(say({5}), "0:1");
}

TEST(TalkTags, ASampleWithFewerTagBytesThanThePartDoesNotMatch) {
  Bank b = plain(1, 1, 1, {{0}});
  // The first mask admits tag 0 and the second admits every bit, so only the absent second tag
  // byte can rule the sample out.
  Part p{1, 0, {0x00, 0x00}, {1, 0xFFFFFFFFu}};
  Loaded l = load(Table{100000, 0, {Entry{.code = 5, .phrases = {Phrase{100, 0, 0, 0, {p}}}}}}, {b});
  EXPECT_EQ(say({5}), "none");
}

struct RowCase {
  int32_t row;
  std::string play;  // the play call, or "none"
};

class TalkRows : public ::testing::TestWithParam<RowCase> {};

// The availability bit is row x samples + sample, from the lowest bit up: bit 3 is row 1, sample
// 1, and bit 4 is row 2, sample 0. The offset is (row x row size + start) x 256, so row 1 gives (4
// + 1) x 256 = 1280. A sample lasts until the next start or the end of the row: 3 units, or 768
// bytes, here.
TEST_P(TalkRows, TheContextValueIsTheRow) {
  // Two samples (starts 0 and 1, row size 4 units); three rows. Row 0 has
  // none, row 1 only sample 1, row 2 only sample 0 (bits 1 + row x 2...).
  Bank b{9, 0, false, 4, 3, evensamples(2), {0b00011000}};
  Part p{9, 0x21};
  Loaded l = load(Table{100000, 0, {Entry{.code = 6, .phrases = {Phrase{100, 0, 0, 0, {p}}}}}}, {b});
  say({6, GetParam().row});
  // say shows only slot and sample, so the offset and length are taken from the recorded play
  // call.
  std::string played = "none";
  for (const std::string& c : hostcalls)
    if (c.rfind("play", 0) == 0) played = c;
  EXPECT_EQ(played, GetParam().play);
}

// Row 3 is the first one past the end, and -1 is below the range. Row 0 exists but has no sample
// available, and all three end the same way.
INSTANTIATE_TEST_SUITE_P(Cases, TalkRows,
                         ::testing::Values(RowCase{1, "play 0 1280 768"}, RowCase{2, "play 0 2048 256"},
                                           RowCase{0, "none"}, RowCase{3, "none"}, RowCase{-1, "none"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(TalkRows, ABankWithoutRowsHasNoRowToTake) {
  Part p{1, 0x21};
  Loaded l = load(Table{100000, 0, {Entry{.code = 6, .phrases = {Phrase{100, 0, 0, 0, {p}}}}}}, {plain(1, 1)});
  // Row 0 is asked for, so even the lowest row doesn't count as present in a bank without rows.
  EXPECT_EQ(say({6, 0}), "none");
}

// The high nibble 1 of the kind takes the slot from the context, here value 2. The bank id must
// still match: slot 2 is filled but holds bank 8. Values 16 and -1 fall outside the 16 slots.
TEST(TalkSlots, KindOneTakesTheSlotGivenWhenItHoldsTheBank) {
  // Slots 0 and 1 hold bank 7 (player names), slot 2 bank 8.
  Part p{7, 0x12};
  Loaded l = load(Table{100000, 0, {Entry{.code = 8, .phrases = {Phrase{100, 0, 0, 0, {p}}}}}},
                  {plain(7, 1), plain(7, 1), plain(8, 1)});
  EXPECT_EQ(say({8, 0, 1}), "1:0");
  EXPECT_EQ(say({8, 0, 0}), "0:0");
  EXPECT_EQ(say({8, 0, 2}), "none");
  EXPECT_EQ(say({8, 0, 16}), "none");
  EXPECT_EQ(say({8, 0, -1}), "none");
}

TEST(TalkSlots, KindsThreeAndAboveFindNoBank) {
  Part p{1, 0x30};
  // Bank 1 is loaded and has a sample, so the lookup kind alone keeps the part from fitting.
  Loaded l = load(Table{100000, 0, {Entry{.code = 8, .phrases = {Phrase{100, 0, 0, 0, {p}}}}}}, {plain(1, 1)});
  EXPECT_EQ(say({8}), "none");
}

// ---- cycle banks ----

Bank cyclebank(int16_t id, int n, uint8_t cycles, std::vector<uint8_t> bits = {}) {
  // Rounds up to whole bytes, so 23 samples take 3. The cycle count goes in front only after the
  // resize, as otherwise it would use up one of the bytes meant for the bits.
  bits.resize(static_cast<size_t>(n + 7) / 8, 0);
  bits.insert(bits.begin(), cycles);
  return Bank{id, 0, true, static_cast<uint16_t>(n), kTalkNoRows, evensamples(n), bits};
}

TEST(TalkCycles, TheSeedSelectsTheCycle) {
  // Five cycles over 23 samples, seed 7: cycle 2, samples 9 to 12. A bit set
  // before is left alone.
  start(7);
  std::vector<uint8_t> b = build(cyclebank(1, 23, 5, {0x01}));
  ASSERT_EQ(spchaddbank(b), 0);
  std::vector<int> set;
  for (int n = 0; n < 23; ++n)
    if (spchtestcyclebit(0, n) == 1) set.push_back(n);
  // 7 modulo 5 is cycle 2. It runs from 23 x 2 / 5 = 9 up to but not including 23 x 3 / 5 = 13,
  // both rounded down. Sample 0 is there because its bit was already stored.
  EXPECT_EQ(set, (std::vector<int>{0, 9, 10, 11, 12}));
}

// Two cycles split four samples into 0 and 1 for seed 0, and 2 and 3 for seed 1. The results are
// put in a set because their order is drawn; a repeated line would leave the set one short.
TEST(TalkCycles, EachLineOfTheCycleIsSaidOnce) {
  for (int32_t seed : {0, 1}) {
    Loaded l = load(Table{100000, 0, {Entry{.code = 2, .phrases = {onepart(1)}}}}, {cyclebank(1, 4, 2)}, seed);
    std::set<std::string> said{say({2}), say({2})};
    EXPECT_EQ(said, seed == 0 ? (std::set<std::string>{"0:0", "0:1"}) : (std::set<std::string>{"0:2", "0:3"}));
    EXPECT_EQ(say({2}), "none") << "the cycle is used up";
  }
}

TEST(TalkCycles, NoCyclesSetsNothing) {
  start(3);
  // A count of 0 leaves nothing to take the seed modulo, so the bank still loads but no sample
  // becomes available.
  std::vector<uint8_t> b = build(cyclebank(1, 4, 0));
  ASSERT_EQ(spchaddbank(b), 0);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(spchtestcyclebit(0, n), 0);
}

// ---- repeat limit ----

TEST(TalkRepeat, ALimitOfTwoAllowsTwoInARow) {
  // Entry 2 keeps the fixture's default limit of 0, which sets no limit: the ordering test says
  // such an entry thousands of times.
  Table t{100000, 0, {Entry{.code = 1, .repeat = 2, .phrases = {onepart(1)}}, Entry{.code = 2, .phrases = {onepart(1)}}}};
  Loaded l = load(t, {plain(1, 1)});
  EXPECT_EQ(say({1}), "0:0");
  EXPECT_EQ(say({1}), "0:0");
  EXPECT_EQ(spchrepeatblocked(1), 1);
  EXPECT_EQ(say({1}), "none");
  // Saying another event ends the run, so event 1 may be said again.
  EXPECT_EQ(say({2}), "0:0");
  EXPECT_EQ(spchrepeatblocked(1), 0);
  EXPECT_EQ(say({1}), "0:0");
  // The run stands at one here. Without the reset only one more would be allowed, so the two that
  // follow show that it went back to zero.
  spchresetrepeat();
  EXPECT_EQ(say({1}), "0:0");
  EXPECT_EQ(say({1}), "0:0");
  EXPECT_EQ(say({1}), "none");
}

// ---- mode 1 ----

// Bank whose samples last the given numbers of 256-byte units (10 ms each).
Bank lengths(int16_t id, std::vector<uint16_t> units) {
  // Each start is the sum of the lengths before it, so units 5, 3, 4 start at 0, 5, 8.
  Bank b{id, 0, false, 0, kTalkNoRows, {}, {}};
  uint16_t at = 0;
  for (uint16_t u : units) {
    b.samples.push_back({at, {}});
    at = static_cast<uint16_t>(at + u);
  }
  // The last sample has no next start to end it; its length runs to the row size, which therefore
  // has to be the total.
  b.rowsize = at;
  return b;
}

TEST(TalkHurried, AnAlternativeNotBelowTheMaximumIsSkipped) {
  // 30 ms and 10 ms alternatives; the maximum 20 ms admits only the second.
  Table t{20, 0, {Entry{.code = 1, .phrases = {onepart(1), onepart(2)}}}};
  Loaded l = load(t, {lengths(1, {3}), lengths(2, {1})});
  spchsetword(kTalkWordMode, 1);
  // Repeated because the order is drawn: over 20 rounds the long alternative would come first in
  // some of them and show up if it were accepted.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(say({1}), "1:0");
  spchsetword(kTalkWordMode, 0);
  std::set<std::string> said;
  for (int i = 0; i < 40; ++i) said.insert(say({1}));
  EXPECT_EQ(said, (std::set<std::string>{"0:0", "1:0"})) << "mode 0 ignores lengths";
}

// One unit is 256 bytes, and at 2560 bytes per 100 ms that lasts 10 ms. The length has to be
// strictly below the maximum.
TEST(TalkHurried, EqualToTheMaximumIsTooLong) {
  Loaded l = load(Table{10, 0, {Entry{.code = 1, .phrases = {onepart(1)}}}}, {lengths(1, {1})});
  spchsetword(kTalkWordMode, 1);
  EXPECT_EQ(say({1}), "none");
}

TEST(TalkHurried, TwelvePartsFindTheOnlyShortEnoughCombination) {
  // Twelve parts of eight samples each (8^12 combinations): only the
  // shortest sample of every part fits under the maximum.
  Phrase ph{100, 0, 0, 0, {}};
  // Twelve parts of eight samples give 96 candidates, which stays under the cap of 100 that the
  // parts share, so the cap can't be what limits the choice.
  std::vector<Bank> banks;
  for (int p = 0; p < 12; ++p) {
    ph.parts.push_back(Part{static_cast<int16_t>(p + 1)});
    banks.push_back(lengths(static_cast<int16_t>(p + 1), {5, 3, 4, 2, 6, 7, 9, 8}));
  }
  // The shortest sample is number 3, with 2 units or 20 ms, so the total is 240 ms against a
  // maximum of 241. Taking the next longer sample in just one part gives 250, so no other
  // combination fits. Trying all 8^12 of them, some 69 billion, would not finish in a test run.
  const int32_t shortest = 12 * 20;  // ms
  Loaded l = load(Table{shortest + 1, 0, {Entry{.code = 1, .phrases = {ph}}}}, banks);
  spchsetword(kTalkWordMode, 1);
  ASSERT_EQ(spchselectphrase(event({1})), 1);
  for (int p = 0; p < 12; ++p) EXPECT_EQ(spchpendingview().parts[p].sample, 3) << p;
  EXPECT_EQ(spchpartlength(0), 20);
  EXPECT_EQ(spchcommit(), shortest);

  // The same phrase with the maximum lowered to exactly 240. The mode is set again since load
  // restarts the library.
  Loaded tight = load(Table{shortest, 0, {Entry{.code = 1, .phrases = {ph}}}}, banks);
  spchsetword(kTalkWordMode, 1);
  EXPECT_EQ(spchselectphrase(event({1})), 0) << "nothing is below the maximum";
}

// ---- the candidate cap ----

TEST(TalkCandidates, OneHundredAreSharedByTheParts) {
  // Bank 1 offers 100 samples, bank 2 one: after bank 1 the list is full.
  Phrase late{100, 0, 0, 0, {Part{1}, Part{2}}};
  // With the small bank first, its one sample takes one place and bank 1 gets the remaining 99, so
  // both parts have candidates.
  Phrase early{100, 0, 0, 0, {Part{2}, Part{1}}};
  Table t{100000, 0, {Entry{.code = 1, .phrases = {late}}, Entry{.code = 2, .phrases = {early}}}};
  Loaded l = load(t, {plain(1, 100), plain(2, 1)});
  EXPECT_EQ(say({1}), "none");
  const std::string s = say({2});
  // The trailing space shows that a second part follows. Which sample of bank 1 it has depends on
  // the draw and is left open.
  EXPECT_EQ(s.substr(0, 4), "1:0 ");
  EXPECT_EQ(say({2}).substr(0, 4), "1:0 ");
}

TEST(TalkCandidates, TheCapKeepsTheFirstInNumberOrder) {
  // 120 samples, only numbers below 100 can be chosen.
  Loaded l = load(Table{100000, 0, {Entry{.code = 1, .phrases = {onepart(1)}}}}, {plain(1, 120)});
  // If all 120 samples could be drawn, one in six would be number 100 or above, so 300 rounds
  // without one are no accident.
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(spchselectphrase(event({1})), 1);
    const TalkPendingView v = spchpendingview();
    ASSERT_LT(v.parts[0].sample, 100);
    spchcommit();
  }
}

// ---- commit ----

TEST(TalkCommit, ReportsContextAndTagsThenPlaysInOrder) {
  // Pairs: 20 reads value 3 (kind 0x03, reported: the part uses index 3),
  // 21 reads value 5 (kind 0x35, not used by a part), 22 is a non-zero test
  // (kind 0x41, never reported). Part 1: kind 0x03, tag 0 literal reported
  // to pair 1, tag 1 from value 3 reported to pair 9 (none: -1). Part 2:
  // row 2 of a row bank.
  Entry e{.code = 7, .pairs = {{20, 0x03}, {21, 0x35}, {22, 0x41}}};
  // In a tag byte the high nibble names the pair whose selector is reported. 0x10 sends the
  // literal 1 << 4 to pair 1, giving "report 21 16". 0x93 names a pair 9 that the entry lacks,
  // giving selector -1 with context value 64.
  Part p1{1, 0x03, {0x10, 0x93}, {1u << 4, 0}};
  Part p2{2, 0x26};
  e.phrases.push_back(Phrase{100, 0, 0, 0, {p1, p2}});
  Bank b1 = plain(1, 1, 2, {{4, 6}});
  // Row 2 with a row size of 2 units starts at 2 x 2 x 256 = 1024. The single sample fills the
  // row, 512 bytes or 20 ms.
  Bank b2{2, 0, false, 2, 4, evensamples(1), {0xFF}};
  Loaded l = load(Table{100000, 0, {e}}, {b1, b2});
  hostcalls.clear();
  ASSERT_EQ(spchselectphrase(event({7, 0, 0, 1 << 6, 0, 0, 2})), 1);
  EXPECT_EQ(spchword(3), 1 << 6);
  // The commit returns the summed length of the parts in milliseconds.
  EXPECT_EQ(spchcommit(), 10 + 20);
  // The condition calls come from the selection, the rest from the commit. All reports go out
  // before the first play.
  EXPECT_EQ(hostcalls, (std::vector<std::string>{"cond 20 64", "cond 21 0", "report 20 64", "report 21 16",
                                                 "report -1 64", "play 0 0 256", "play 1 1024 512"}));
  EXPECT_EQ(spchpending(), 0);
  EXPECT_EQ(spchcommit(), 0) << "nothing pending";
}

TEST(TalkCommit, ACycleLineIsUsedUpAtCommitNotAtSelection) {
  Loaded l = load(Table{100000, 0, {Entry{.code = 2, .phrases = {onepart(1)}}}}, {cyclebank(1, 1, 1)});
  ASSERT_EQ(spchselectphrase(event({2})), 1);
  // Selecting alone leaves the line available, so a selection that is never committed doesn't use
  // it up.
  EXPECT_EQ(spchtestcyclebit(0, 0), 1);
  spchcommit();
  EXPECT_EQ(spchtestcyclebit(0, 0), 0);
}

TEST(TalkCommit, SetPendingMakesOneAlternativePendingWhenItFits) {
  Entry e{.code = 3, .phrases = {onepart(1), onepart(2), onepart(9)}};
  Loaded l = load(Table{100000, 0, {e}}, {plain(1, 1), plain(2, 1)});
  // Names the alternative by its index from 0 instead of drawing an order. It still has to fit:
  // index 2 fails for want of its bank, while 3 and -1 lie outside the three alternatives.
  EXPECT_EQ(spchsetpending(event({3}), 1), 1);
  EXPECT_EQ(spchpendingview().phrase, 1);
  spchcommit();
  EXPECT_EQ(hostcalls.back(), "play 1 0 256");
  EXPECT_EQ(spchsetpending(event({3}), 2), 0) << "bank 9 is not loaded";
  EXPECT_EQ(spchsetpending(event({3}), 3), 0);
  EXPECT_EQ(spchsetpending(event({3}), -1), 0);
}

TEST(TalkCommit, TheTablesStayAsTheyWereLoaded) {
  Table t{100000, 0, {Entry{.code = 1, .phrases = {onepart(1)}}}};
  Loaded l = load(t, {plain(1, 2)});
  const std::vector<uint8_t> before = l.table;
  say({1});
  EXPECT_EQ(l.table, before);
}

// ---- validation ----

TEST(TalkLoading, TablesWhoseCountsOrOffsetsDoNotHoldAreRefused) {
  start();
  // 68 bytes in all, and valid as it stands, so each refusal below comes from the one byte that
  // was changed.
  const std::vector<uint8_t> good = build(Table{100000, 0, {Entry{.code = 1, .phrases = {onepart(1)}}}});
  // One byte is enough to break a 32-bit field, as the values are stored low byte first: 0x80 in
  // the top byte of the part count makes it negative. Nine pairs would still end at byte 58 of 68,
  // so that refusal isn't a matter of running past the end; the mask byte has bits for eight.
  struct Bad {
    const char* what;
    size_t at;  // byte changed
    uint8_t value;
  };
  // Layout of `good`: header 0, entry table 16, entry 20 (pairs none),
  // phrase table 40, phrase 44, part table 56, part 60.
  const Bad cases[] = {{"entry count", 8, 9},         {"entry table", 12, 200},  {"entry offset", 16, 250},
                       {"pair count", 20 + 19, 9},    {"phrase count", 28, 0xFF}, {"phrase table", 32, 199},
                       {"part table", 44 + 8, 190},   {"tag count", 60 + 3, 5},   {"part offset", 56, 177},
                       {"negative parts", 44 + 7, 0x80}};
  for (const Bad& c : cases) {
    std::vector<uint8_t> t = good;
    ASSERT_LT(c.at, t.size());
    t[c.at] = c.value;
    EXPECT_EQ(spchregisterbank(t), 0) << c.what;
  }
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  EXPECT_EQ(spchregisterbank(cut), 0) << "truncated";
  EXPECT_EQ(spchregisterbank(build(Table{})), 0) << "no entries";
  // Four tables still fit after all the refusals, so a refused table takes no place. The same
  // bytes may be registered more than once.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(spchregisterbank(good), 1);
  EXPECT_EQ(spchregisterbank(good), 0) << "four places";
}

TEST(TalkLoading, APhraseOfMoreThanTwelvePartsLoadsButNeverFits) {
  Phrase big = onepart(1);
  // Only the count says 13; the table has one part offset. The phrase must therefore be passed
  // over before its parts are read.
  big.partcount = 13;
  Loaded l = load(Table{100000, 0, {Entry{.code = 1, .phrases = {big}}}}, {plain(1, 1)});
  EXPECT_EQ(say({1}), "none");
}

TEST(TalkLoading, BanksWhoseLayoutDoesNotHoldAreRefused) {
  start();
  struct Bad {
    const char* what;
    Bank bank;
  };
  // Four rows of two samples need one byte of bits, and a cycle bank needs its count byte and its
  // bits. Starts may not go down, since a length is the distance to the next start, nor lie beyond
  // the row size.
  const Bad cases[] = {
      {"row bits missing", Bank{1, 0, false, 2, 4, evensamples(2), {}}},
      {"cycle bits missing", Bank{1, 0, true, 2, kTalkNoRows, evensamples(2), {}}},
      {"starts descending", Bank{1, 0, false, 4, kTalkNoRows, {{2, {}}, {1, {}}}, {}}},
      {"start beyond the row", Bank{1, 0, false, 1, kTalkNoRows, {{0, {}}, {2, {}}}, {}}},
  };
  for (const Bad& c : cases) {
    std::vector<uint8_t> b = build(c.bank);
    EXPECT_EQ(spchaddbank(b), -1) << c.what;
  }
  std::vector<uint8_t> header(7, 0);
  EXPECT_EQ(spchaddbank(header), -1) << "short header";
  std::vector<uint8_t> ok = build(plain(1, 1));
  // Slot 0 is still free, so none of the refused banks took one.
  EXPECT_EQ(spchaddbank(ok), 0);
  spchremovebank(0);
  EXPECT_EQ(spchaddbank(ok), 0) << "the slot is free again";
}

TEST(TalkLoading, NoBankArrayNoBanks) {
  // Calls spchinit directly and not start, which would also create the bank array.
  spchinit(play, 1, 2560);
  std::vector<uint8_t> ok = build(plain(1, 1));
  EXPECT_EQ(spchaddbank(ok), -1);
  EXPECT_EQ(spchsetalloc(nullptr, release, 4), nullptr);
  TalkBankSlot* a = spchsetalloc(alloc, release, 2);
  ASSERT_NE(a, nullptr);
  // The count of 9 has no effect either: the third bank below is refused because the array still
  // has two slots. The same bank may fill both of them.
  EXPECT_EQ(spchsetalloc(alloc, release, 9), a) << "an existing array is kept";
  EXPECT_EQ(spchaddbank(ok), 0);
  EXPECT_EQ(spchaddbank(ok), 1);
  EXPECT_EQ(spchaddbank(ok), -1) << "two slots";
}

TEST(TalkLoading, NothingIsSelectedBeforeStartOrAfterShutdown) {
  // The event could be selected as loaded, so the shutdown alone explains the empty results.
  Loaded l = load(Table{100000, 0, {Entry{.code = 1, .phrases = {onepart(1)}}}}, {plain(1, 1)});
  spchshutdown();
  EXPECT_EQ(spchselectphrase(event({1})), 0);
  EXPECT_TRUE(spchfindentry(1).empty());
}

// ---- small operations ----

TEST(TalkSmall, DataRateForms) {
  // Form 0 gives bytes per second, 22050 x 16 / 8 = 44100, and form 1 a tenth of that, the rate
  // per 100 ms that spchinit is given.
  EXPECT_EQ(spchdatarate(22050, 16, 1), 4410);
  EXPECT_EQ(spchdatarate(22050, 16, 2), 12600);
  EXPECT_EQ(spchdatarate(22050, 16, 0), 44100);
}

// Rounds down, so 1025 still gives 10. A negative number gives the result of its bitwise
// complement: -2 becomes 1 and gives 0, INT32_MIN becomes INT32_MAX and gives 30. Both 0 and -1,
// whose complement is 0, give 63.
TEST(TalkSmall, Ilog2) {
  EXPECT_EQ(ilog2(0), 63);
  EXPECT_EQ(ilog2(1), 0);
  EXPECT_EQ(ilog2(1024), 10);
  EXPECT_EQ(ilog2(1025), 10);
  EXPECT_EQ(ilog2(-1), 63);
  EXPECT_EQ(ilog2(-2), 0);
  EXPECT_EQ(ilog2(INT32_MIN), 30);
  EXPECT_EQ(ilog2(INT32_MAX), 30);
}

TEST(TalkSmall, WriteASampleTableEntry) {
  std::array<uint8_t, 6> out{};
  const std::array<uint8_t, 2> tags{7, 9};
  // The offset is stored in units of 256 bytes, high byte first: 0x123400 becomes 0x1234. The
  // result is the number of bytes written, two for the start and one for each tag; the rest of the
  // buffer stays as it was.
  EXPECT_EQ(spchwritesample(out, 0x123400, tags), 4);
  EXPECT_EQ(out, (std::array<uint8_t, 6>{0x12, 0x34, 7, 9, 0, 0}));
  // The largest offset that fits: 0xFFFF units. One unit more needs a 17th bit and is refused with
  // 0.
  EXPECT_EQ(spchwritesample(out, 0xFFFF00, {}), 2);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(spchwritesample(out, 0x1000000, tags), 0) << "16 MB";
  EXPECT_EQ(spchwritesample(out, 0x1201, tags), 0) << "not a multiple of 256";
  EXPECT_EQ(spchwritesample(std::span<uint8_t>(out).first(3), 0, tags), 0) << "too short";
}

}  // namespace
