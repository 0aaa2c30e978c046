// The commentary request queue as a table of scenarios: requests posted at
// given ticks, one dispatch, then what was said, what stayed queued and the
// certain-request flag; then the chance draw, the certain flag's effect on
// selection, the service and the flush.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cmn/timer.h"
#include "sound/pbpqueue.h"
#include "talk_fixture.h"

namespace {

using namespace talkfx;

// Entries of the queue table (each answered by one phrase of bank 1).
Entry entry(uint16_t code, uint16_t priority, uint16_t lifetime = 1000, int8_t chance = 100, uint8_t hurrydrop = 0,
            uint8_t keepold = 0) {
  return Entry{.code = code, .chance = chance, .lifetime = lifetime, .priority = priority, .hurrydrop = hurrydrop,
               .keepold = keepold, .phrases = {Phrase{100, 0, 0, 0, {Part{1}}}}};
}
const Table kQueueTable{100000, 5,
                        {entry(10, 5), entry(11, 4), entry(12, 9, 10), entry(13, 4, 1000, 100, 1),
                         entry(14, 5, 1000, 100, 1), entry(15, 4), entry(16, 5, 1000, 100, 0, 1), entry(17, 9),
                         entry(18, 9, 1000, 99), entry(19, 9, 1000, 0)}};

struct Post {
  int32_t code, tick, arg;
};
struct QueueCase {
  const char* name;
  int32_t mode;
  std::vector<Post> posts;
  int32_t dispatchtick;         // -1: no dispatch
  int32_t said;                 // argument of the request said, -1 none
  std::vector<int32_t> queued;  // arguments of the requests left, slot order
  int32_t certain;
};

std::vector<Post> sixteen(int32_t code, int32_t tick = 0) {
  std::vector<Post> p;
  for (int32_t a = 1; a <= 16; ++a) p.push_back({code, tick, a});
  return p;
}
std::vector<Post> with(std::vector<Post> p, std::vector<Post> more) {
  p.insert(p.end(), more.begin(), more.end());
  return p;
}
std::vector<int32_t> range(std::vector<int32_t> v) { return v; }

class PbpQueue : public ::testing::TestWithParam<QueueCase> {
 protected:
  void TearDown() override { timerticks.store(0); }
};

TEST_P(PbpQueue, Scenario) {
  const QueueCase& c = GetParam();
  start();
  std::vector<uint8_t> table = build(kQueueTable);
  std::vector<uint8_t> bank = build(Bank{1, 0, false, 1, kTalkNoRows, evensamples(1), {}});
  ASSERT_EQ(spchregisterbank(table), 1);
  ASSERT_EQ(spchaddbank(bank), 0);
  pbpsetmode(c.mode);
  for (const Post& p : c.posts) {
    timerticks.store(p.tick);
    EXPECT_EQ(pbppostevent(event({p.code, p.arg})), 0);
  }
  int32_t said = -1;
  if (c.dispatchtick != INT32_MIN) {
    timerticks.store(c.dispatchtick);
    if (pbpdispatch()) said = spchword(1);
  }
  EXPECT_EQ(said, c.said);
  std::vector<int32_t> queued;
  const PbpQueueView v = pbpqueueview();
  for (const CommentaryRequest& r : v.slots)
    if (r.inuse) queued.push_back(r.event.v[1]);
  EXPECT_EQ(queued, c.queued);
  EXPECT_EQ(v.count, static_cast<int32_t>(queued.size()));
  EXPECT_EQ(pbpcertain(), c.certain);
}

constexpr int32_t kNone = INT32_MIN;

INSTANTIATE_TEST_SUITE_P(
    Cases, PbpQueue,
    ::testing::Values(
        QueueCase{"EqualPriorityReplacesTheLowestSlot", 0, with(sixteen(10), {{10, 0, 99}}), kNone, -1,
                  range({99, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0},
        QueueCase{"LowerPriorityIsDroppedWhenFull", 0, with(sixteen(10), {{11, 0, 99}}), kNone, -1,
                  range({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0},
        QueueCase{"ExpiresOneTickAfterItsLifetime", 0, {{12, 100, 1}}, 110, 1, {}, 1},
        QueueCase{"GoneOneTickLater", 0, {{12, 100, 1}}, 111, -1, {}, 0},
        QueueCase{"AgesAreUnsignedAcrossTheWrap", 0, {{12, INT32_MAX - 2, 1}}, INT32_MIN + 2, 1, {}, 1},
        QueueCase{"HurriedDropsFlaggedBelowTheThreshold", 1, {{13, 0, 1}}, 0, -1, {}, 0},
        QueueCase{"NormalModeKeepsThem", 0, {{13, 0, 1}}, 0, 1, {}, 1},
        QueueCase{"HurriedKeepsTheThresholdItself", 1, {{14, 0, 1}}, 0, 1, {}, 1},
        QueueCase{"HurriedKeepsUnflagged", 1, {{15, 0, 1}}, 0, 1, {}, 1},
        QueueCase{"TheNewerOfEqualPriorityIsSaidTheOlderDropped", 0, {{10, 0, 1}, {10, 5, 2}}, 6, 2, {}, 1},
        QueueCase{"AnOlderRequestKeptWhenFlagged", 0, {{16, 0, 1}, {10, 5, 2}}, 6, 2, {1}, 1},
        QueueCase{"HigherPriorityBeatsNewerWhichStays", 0, {{18, 0, 1}, {10, 5, 2}}, 6, 1, {2}, 1},
        QueueCase{"TheDispatchedRequestCountsItself", 0, {{10, 0, 1}}, 0, 1, {}, 1},
        QueueCase{"AnOlderCertainRequestDoesNotCount", 0, {{16, 0, 2}, {18, 5, 1}}, 6, 1, {2}, 0},
        QueueCase{"NoCertainRequest", 0, {{18, 0, 1}}, 0, 1, {}, 0},
        QueueCase{"AnUnknownCodeIsNotQueued", 0, {{77, 0, 1}}, 0, -1, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The eviction of an expired request, posted as a table would not show it
// compactly: sixteen requests of priority 9, the fourth of code 12 (lifetime
// 10).
TEST(PbpQueueEviction, AnExpiredRequestIsReusedBeforeAnyPriority) {
  for (int32_t tick : {10, 11}) {
    start();
    std::vector<uint8_t> table = build(kQueueTable);
    ASSERT_EQ(spchregisterbank(table), 1);
    timerticks.store(0);
    for (int32_t a = 1; a <= 16; ++a) pbppostevent(event({a == 4 ? 12 : 17, a}));
    timerticks.store(tick);
    pbppostevent(event({11, 99}));
    const PbpQueueView v = pbpqueueview();
    EXPECT_EQ(v.count, 16);
    EXPECT_EQ(v.slots[3].event.v[1], tick == 11 ? 99 : 4) << tick;
    EXPECT_EQ(pbpfreeslot(10), 0) << "then the lowest slot of lower or equal priority";
    EXPECT_EQ(pbpqueueview().count, 15);
  }
  timerticks.store(0);
}

TEST(PbpQueueChance, ChanceZeroIsQueuedOnlyOnADrawOfZero) {
  // Seed 7 draws 15, 44, 48, 48, 27, 0, 99, 3: only the sixth is queued.
  start(7);
  std::vector<uint8_t> table = build(kQueueTable);
  ASSERT_EQ(spchregisterbank(table), 1);
  for (int32_t a = 1; a <= 8; ++a) pbppostevent(event({19, a}));
  const PbpQueueView v = pbpqueueview();
  ASSERT_EQ(v.count, 1);
  EXPECT_EQ(v.slots[0].event.v[1], 6);
}

TEST(PbpQueueCertain, ACertainRequestRaisesTheSelectionMode) {
  // A phrase gated to mode 2 fits in mode 1 only when the flag is set.
  Entry gated{.code = 30, .chance = 100, .phrases = {Phrase{100, 1, 0, 0, {Part{1}}}}};
  Entry gated99 = gated;
  gated99.code = 31;
  gated99.chance = 99;
  start();
  std::vector<uint8_t> table = build(Table{100000, 0, {gated, gated99}});
  std::vector<uint8_t> bank = build(Bank{1, 0, false, 1, kTalkNoRows, evensamples(1), {}});
  ASSERT_EQ(spchregisterbank(table), 1);
  ASSERT_EQ(spchaddbank(bank), 0);
  pbpsetmode(1);
  pbppostevent(event({31}));
  EXPECT_EQ(pbpdispatch(), 0);
  pbppostevent(event({30}));
  EXPECT_EQ(pbpdispatch(), 1);
  pbpsetmode(0);
  pbppostevent(event({30}));
  EXPECT_EQ(pbpdispatch(), 0) << "mode 0 plus one is 1, not 2";
}

TEST(PbpQueueService, CommitsThePendingPhraseAndLogsIt) {
  start();
  std::vector<uint8_t> table = build(kQueueTable);
  std::vector<uint8_t> bank = build(Bank{1, 0, false, 1, kTalkNoRows, evensamples(1), {}});
  ASSERT_EQ(spchregisterbank(table), 1);
  ASSERT_EQ(spchaddbank(bank), 0);
  commentarycalls().clear();
  EXPECT_EQ(pbpservice(), 0) << "nothing queued";
  // The phrase's line names the manager's mode, the tick its event was
  // posted, the tick it is said and the event's values.
  timerticks.store(5);
  pbppostevent(event({10, 1}));
  EXPECT_EQ(PBPQueued(), 1);
  timerticks.store(9);
  EXPECT_EQ(pbpservice(), 10);
  EXPECT_EQ(PBPQueued(), 0);
  EXPECT_EQ(hostcalls, (std::vector<std::string>{"play 0 0 256"}));
  EXPECT_EQ(commentarycalls(),
            (std::vector<std::string>{"dispatch 10 chosen",
                                      "say 10 alt 0 0:0 10ms manager 0 posted 5 said 9 event 1 0 0 0 0 0 0 0 0 0 0"}));
  pbppostevent(event({10, 1}));
  pbppostevent(event({17, 2}));
  pbpflushqueue();
  EXPECT_EQ(PBPQueued(), 0);
  EXPECT_EQ(pbpservice(), 0);
}

TEST(PbpQueueService, ShutdownEmptiesTheQueue) {
  // Queued requests point into the event tables freed after shutdown.
  start();
  std::vector<uint8_t> table = build(kQueueTable);
  ASSERT_EQ(spchregisterbank(table), 1);
  pbppostevent(event({10, 1}));
  spchshutdown();
  EXPECT_EQ(PBPQueued(), 0);
  EXPECT_EQ(pbpdispatch(), 0);
}

}  // namespace
