// Every commentary event poster: the record it hands to the queue carries
// its event id and its arguments in slots 1 to k (k from the poster table),
// the other slots 0; the commentary log notes it; a poster whose event has
// an entry in the loaded table queues it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "sound/commentary.h"
#include "sound/commentary_testseam.h"
#include "talk_fixture.h"

namespace {

// Calls a poster with the first N of the given values (N its own parameter
// count, deduced from its type).
template <class... A, size_t... I>
int callwith(int (*f)(A...), const int32_t* a, std::index_sequence<I...>) {
  // Expands to f(a[0], a[1], ...), one element per index in I, so a must hold at least as many
  // values as f has parameters.
  return f(a[I]...);
}
template <class... A>
int callposter(int (*f)(A...), const int32_t* a) {
  return callwith(f, a, std::index_sequence_for<A...>{});
}
// Only the type of the pointer matters: the parameter count is deduced from it and the poster is
// never called.
template <class... A>
constexpr int arity(int (*)(A...)) {
  return sizeof...(A);
}

struct Named {
  int id;
  int params;
  // Calls the poster with the leading values of the array, which gives posters of differing
  // parameter counts one common signature.
  int (*call)(const int32_t*);
};
// Pasting a 1 in front keeps the leading zeros from making the number octal: 010 becomes 1010 -
// 1000 = 10, and 008 would not compile by itself. The lambda captures nothing, so it converts to
// the plain function pointer in Named.
#define P(n) Named{1##n - 1000, arity(&PBPPost##n), [](const int32_t* a) { return callposter(&PBPPost##n, a); }}
// Must keep the order of kPbpPosters, because the test pairs the two by index.
const Named kNamed[] = {
    P(000),
    P(001),
    P(002),
    P(003),
    P(004),
    P(005),
    P(006),
    P(007),
    P(008),
    P(009),
    P(010),
    P(011),
    P(012),
    P(013),
    P(014),
    P(015),
    P(016),
    P(017),
    P(018),
    P(019),
    P(020),
    P(021),
    P(022),
    P(023),
    P(024),
    P(025),
    P(026),
    P(027),
    P(028),
    P(029),
    P(030),
    P(031),
    P(032),
    P(033),
    P(034),
    P(035),
    P(036),
    P(037),
    P(038),
    P(039),
    P(040),
    P(050),
    P(053),
    P(055),
    P(057),
    P(058),
    P(064),
    P(074),
    P(077),
    P(083),
    P(085),
    P(088),
    P(097),
    P(102),
    P(104),
    P(112),
    P(119),
    P(120),
    P(121),
    P(122),
    P(131),
    P(132),
    P(136),
    P(140),
    P(142),
    P(145),
    P(230),
    P(232),
    P(234),
    P(235),
    P(237),
    P(239),
    P(241),
    P(243),
    P(245),
    P(247),
    P(249),
    P(250),
    P(251),
    P(253),
    P(254),
    P(255),
    P(256),
    P(258),
    P(260),
    P(262),
    P(263),
    P(265),
    P(266),
    P(268),
    P(270),
    P(272),
    P(274),
    P(276),
    P(278),
    P(279),
    P(281),
    P(283),
    P(285),
    P(287),
    P(289),
    P(291),
    P(294),
    P(295),
    P(297),
    P(299),
    P(301),
    P(303),
    P(305),
    P(307),
    P(309),
    P(311),
    P(313),
    P(315),
    P(317),
    P(319),
    P(320),
    P(322),
    P(324),
    P(329),
    P(331),
    P(334),
    P(337),
    P(341),
    P(344),
    P(547),
    P(582),
    P(595)
};
#undef P

TEST(Posters, EveryPosterFillsItsSlotsAndLeavesTheRestZero) {
  // Stops the test before the loop could index past the end of kNamed.
  ASSERT_EQ(std::size(kNamed), kPbpPosters.size());
  // The values all differ, so an argument stored in the wrong slot shows up.
  const int32_t args[11] = {101, -2, 303, 404, 505, 606, 707, 808, 909, 1010, 1111};
  for (size_t i = 0; i < kPbpPosters.size(); ++i) {
    const Named& n = kNamed[i];
    const int slots = kPbpPosters[i].slots;
    ASSERT_EQ(n.id, kPbpPosters[i].id);
    // Event 283 is the exception: its poster takes one parameter that reaches no slot.
    EXPECT_EQ(n.params, n.id == 283 ? 1 : slots) << n.id;
    // Drops earlier log lines, so that the final comparison sees this poster's line alone.
    commentarycalls().clear();
    EXPECT_EQ(n.call(args), 0);
    const CommentaryEvent& e = pbplastposted();
    EXPECT_EQ(e.v[0], n.id);
    char want[128];
    int len = std::snprintf(want, sizeof want, "PBPPost%03d", n.id);
    for (int s = 1; s <= 11; ++s) {
      EXPECT_EQ(e.v[s], s <= slots ? args[s - 1] : 0) << n.id << " slot " << s;
      // Builds the expected log line, such as "PBPPost004 101 -2 303" for three slots. Even with
      // eleven values it has 55 characters, well within want.
      if (s <= slots) len += std::snprintf(want + len, sizeof want - len, " %d", args[s - 1]);
    }
    EXPECT_EQ(commentarycalls(), std::vector<std::string>{want});
  }
}

TEST(Posters, EventTwoEightyThreeIgnoresItsArgument) {
  PBPPost283(12345);
  const CommentaryEvent& e = pbplastposted();
  EXPECT_EQ(e.v[0], 283);
  for (int s = 1; s < 12; ++s) EXPECT_EQ(e.v[s], 0);
}

TEST(Posters, APostedEventReachesTheQueue) {
  using namespace talkfx;
  start();
  std::vector<uint8_t> table = build(Table{100000, 0, {Entry{.code = 4, .phrases = {}}}});
  ASSERT_EQ(spchregisterbank(table), 1);
  EXPECT_EQ(PBPPost004(7, 2, 16), 0);
  // The result is 0 here as well, so only the queue count below tells a queued event from a
  // dropped one.
  EXPECT_EQ(PBPPost003(7, 2, 16), 0) << "no entry for event 3";
  const PbpQueueView v = pbpqueueview();
  // Fatal on failure, so slot 0 is read only when exactly one event is queued.
  ASSERT_EQ(v.count, 1);
  EXPECT_EQ(v.slots[0].event.v[0], 4);
  EXPECT_EQ(v.slots[0].event.v[1], 7);
  EXPECT_EQ(v.slots[0].event.v[3], 16);
}

}  // namespace
