// The CD stream manager on the stepped clock, with a fake stream that
// records what the manager asks of it (with the tick, counted from the
// first request) and answers its position: the transition table, the
// delayed-action ring and its firing rules, the pressed commentary runs,
// the hold and the commentary gate.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "fixtures/case_name.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "shell/config.h"
#include "sound/audiolayer.h"
#include "sound/cdmanager.h"
#include "sound/cdmanager_testseam.h"
#include "sound/commentary.h"

namespace {

// The fake stream.
struct FakeStream {
  int32_t files = 0;
  int32_t position = 0;
  int32_t origin = 0;  // tick of the first request
  bool refuse = false;
  // Counted apart from calls, so the start of a phrase adds no line to the lists that the tests
  // compare.
  int32_t phrases = 0;  // the commentary queue's service runs
  std::vector<std::string> calls;
  // Runs inside fstop, which lets a test call back into the manager while one of its actions is
  // still being carried out.
  std::function<void()> onstop;
  // The tick is a difference from origin, so a line such as "t5 volume 0 60" does not depend on
  // where the clock stood when the test began.
  void note(const std::string& what) { calls.push_back("t" + std::to_string(tickdiff(getticks(), origin)) + " " + what); }
};
FakeStream fake;

int32_t fplay(int32_t row, int32_t offset) {
  fake.note("play " + std::to_string(row) + " " + std::to_string(offset));
  // The refusal comes after the note, so a refused tune still shows as tried, while files and
  // position stay as they were.
  if (fake.refuse) return -5;
  fake.files = 1;
  // Well above the limit of 50 in the idle test, so a tune just started counts as busy until it is
  // stopped or a test moves the position.
  fake.position = 3000;
  return 0;
}
int32_t fplaynovol(int32_t row, int32_t offset) {
  fake.note("queue " + std::to_string(row) + " " + std::to_string(offset));
  if (fake.refuse) return -5;
  // Queuing adds a file behind those already there, where fplay sets the count to 1. The position
  // belongs to the file now playing and is left alone.
  ++fake.files;
  return 0;
}
int32_t fstop() {
  fake.note("stop");
  fake.files = fake.position = 0;
  // The hook runs after both counters are zeroed, so whatever it calls sees a stopped stream.
  if (fake.onstop) fake.onstop();
  return 0;
}
int32_t fsetvolume(int32_t percent, int32_t steps) {
  fake.note("volume " + std::to_string(percent) + " " + std::to_string(steps));
  return 0;
}
int32_t fgetpos(int32_t* count, int32_t* position) {
  *count = fake.files;
  *position = fake.position;
  return fake.files > 0 || fake.position > 0;
}
int fservice() {
  ++fake.phrases;
  return 0;
}
// Filled by position, so the order must match the members of CdmOps. fplay, fplaynovol and
// fsetvolume share one signature: swapping them would still compile, but the manager's calls would
// be recorded under the wrong names.
constexpr CdmOps kFakeOps = {fplay, fplaynovol, fstop, fsetvolume, fgetpos, fservice};

// Gives each test a freshly started manager in mode 0, wired to the fake stream. Time moves on
// through ticks(), which makes the expected tick numbers exact and repeatable.
class Cdm : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    // The memory manager outlives a single test: the first one sets it up and later ones find
    // lowmemadr set and reuse it.
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 4 << 20, 0), 0);
    }
    // Clears calls, counters, refusal and hook together, so nothing recorded or set by an earlier
    // test carries over.
    fake = FakeStream{};
    CDMResetManager();
    CDMSetOps(&kFakeOps);
    CFGSetDefaults(gSettings);
    // Not zero, because a zero pbp volume keeps phrases from starting. The organ volume of 60 is
    // the one expected in "volume 60 25".
    gSettings.pbp_volume = 50;
    gSettings.organ_volume = 60;
    CDMInit();
    // Taken last, so tick 0 is the moment after the start. The manager's service then runs at
    // ticks 10, 20, 30 and so on, which is why delayed actions land on multiples of ten.
    fake.origin = getticks();
  }
  // The manager is reset while the timer and clock still exist. gSettings is global, so the
  // volumes changed by a test are put back to the defaults.
  void TearDown() override {
    CDMResetManager();
    stoptimer();
    plat::clock_shutdown();
    CFGSetDefaults(gSettings);
  }
  // n ticks of the main loop: exactly one tick of time (a sleep of one
  // tick's whole milliseconds may end just short of it), then the system
  // tasks.
  static void ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      const int32_t t = getticks();
      while (getticks() == t) sleepticks(1);
      // Called once per tick, so the manager's ten-tick service is never late and no tick is
      // skipped over.
      servicesystemtasks(0);
    }
  }
  static int32_t now() { return tickdiff(getticks(), fake.origin); }
};

// ---- the transition table -------------------------------------------------------------

struct Step {
  int32_t tick;  // when, counted from the start
  // 0 is idle, 1 commentary, 2 pressed commentary and 3 organ; the table also tries 7, which has
  // no transition.
  int32_t mode;
  // For the organ it picks the tune: 5000 gives row 145 at offset 5000, while 77 gives row 77 at
  // offset 0. For organ to commentary, a value other than zero skips the fade.
  int32_t argument;
};

struct RequestCase {
  const char* name;
  std::vector<Step> requests;
  int32_t files, position;  // the stream as the first request finds it
  // Applied after the requests of the same tick, so a request at tick 0 still sees files and
  // position as given above.
  int32_t idleat;           // busy (two files) before this tick, idle from it; -1 never
  int32_t run;              // ticks run in all
  std::vector<std::string> calls;
  // The mode at each change: "mode@tick".
  std::vector<std::string> modes;
};

// Makes gtest print the case name in its messages instead of the raw bytes of the struct.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class Requests : public Cdm, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(Requests, GiveTheModesAndStreamCallsOverTime) {
  const RequestCase& c = GetParam();
  fake.files = c.files;
  fake.position = c.position;
  std::vector<std::string> modes;
  size_t next = 0;
  for (int32_t t = 0; t <= c.run; ++t) {
    // Steps must be listed in rising tick order: one that is out of order would never match and
    // would hold back those after it. Several steps may share a tick.
    while (next < c.requests.size() && c.requests[next].tick == t) {
      EXPECT_EQ(CDMRequest(c.requests[next].mode, c.requests[next].argument), 1);
      ++next;
    }
    // With idleat at 400, the service run at tick 400 has already happened inside the ticks(1) of
    // the round before and saw two files. The change is therefore first noticed at 410.
    if (t < c.idleat) fake.files = 2;
    if (t == c.idleat) fake.files = 1, fake.position = 10;
    const std::string m = std::to_string(CDMGetMode()) + "@" + std::to_string(now());
    // Compares the first character alone, which is the mode, so the tick does not count as a
    // change. This relies on modes having one digit.
    if (modes.empty() || modes.back().substr(0, 1) != m.substr(0, 1)) modes.push_back(m);
    ticks(1);
  }
  EXPECT_EQ(fake.calls, c.calls);
  EXPECT_EQ(modes, c.modes);
}

// Delays count from the request and are rounded up to the next service run. A fade to idle asked
// for at tick 5 is due at 5 + 120 = 125, so the stop comes at 130; the mode change is a second
// entry and waits for the run at 140. Going to the organ is due at 245 and fires at 250. Organ to
// commentary is due at 65 and runs at 70, with stop and mode change in the same run.
INSTANTIATE_TEST_SUITE_P(
    Table, Requests,
    ::testing::Values(
        RequestCase{"idle to commentary stops the stream", {{0, 1, 0}}, 1, 900, -1, 20, {"t0 stop"}, {"1@0"}},
        RequestCase{"idle to organ plays at once", {{0, 3, 5000}}, 0, 0, -1, 20,
                    {"t0 play 145 5000", "t0 volume 60 25"}, {"3@0"}},
        RequestCase{"idle to organ by file row", {{0, 3, 77}}, 0, 0, -1, 20,
                    {"t0 play 77 0", "t0 volume 60 25"}, {"3@0"}},
        RequestCase{"commentary to idle fades for 120 ticks then stops then idles",
                    {{0, 1, 0}, {5, 0, 0}}, 0, 0, -1, 200,
                    {"t0 stop", "t5 volume 0 120", "t130 stop"}, {"1@0", "0@140"}},
        RequestCase{"commentary to organ waits 240 ticks for an idle stream",
                    {{0, 1, 0}, {5, 3, 5000}}, 0, 0, -1, 300,
                    {"t0 stop", "t250 queue 145 5000", "t250 volume 60 25"}, {"1@0", "3@250"}},
        RequestCase{"commentary to organ waits on for a busy stream",
                    {{0, 1, 0}, {5, 3, 5000}}, 0, 0, 400, 500,
                    {"t0 stop", "t410 queue 145 5000", "t410 volume 60 25"}, {"1@0", "3@410"}},
        RequestCase{"a commentary request cancels the pending tune",
                    {{0, 1, 0}, {5, 3, 5000}, {100, 1, 0}}, 0, 0, -1, 400, {"t0 stop"}, {"1@0"}},
        RequestCase{"organ to commentary without an argument fades for 60 ticks",
                    {{0, 3, 5000}, {5, 1, 0}}, 0, 0, -1, 100,
                    {"t0 play 145 5000", "t0 volume 60 25", "t5 volume 0 60", "t70 stop"}, {"3@0", "1@70"}},
        RequestCase{"organ to commentary with an argument stops at once",
                    {{0, 3, 5000}, {5, 1, 1}}, 0, 0, -1, 100,
                    {"t0 play 145 5000", "t0 volume 60 25", "t5 stop"}, {"3@0", "1@5"}},
        RequestCase{"organ to idle fades then stops then idles", {{0, 3, 5000}, {5, 0, 0}}, 0, 0, -1, 200,
                    {"t0 play 145 5000", "t0 volume 60 25", "t5 volume 0 120", "t130 stop"}, {"3@0", "0@140"}},
        RequestCase{"organ to organ queues behind", {{0, 3, 5000}, {5, 3, 6000}}, 0, 0, -1, 20,
                    {"t0 play 145 5000", "t0 volume 60 25", "t5 queue 145 6000", "t5 volume 60 25"}, {"3@0"}},
        RequestCase{"a mode outside the table changes nothing", {{0, 1, 0}, {5, 7, 0}, {6, 2, 0}}, 0, 0, -1, 20,
                    {"t0 stop"}, {"1@0", "2@6"}}),
    [](const auto& info) { return testutil::case_name(info.param.name); });

// The reset undoes the CDMInit of SetUp. The fake is connected again, so a call that slipped
// through would be recorded.
TEST_F(Cdm, NothingIsTakenBeforeTheStart) {
  CDMResetManager();
  CDMSetOps(&kFakeOps);
  EXPECT_FALSE(CDMIsActive());
  EXPECT_EQ(CDMRequest(3, 5000), 0);
  EXPECT_EQ(CDMQueueAdd(0, CdmCondition::none, CdmAction::stopstream, 0), 0);
  EXPECT_TRUE(fake.calls.empty());
}

// The play call fails with -5, so no volume call follows it and the mode stays 0.
TEST_F(Cdm, ATuneTheStreamRefusesIsNotTaken) {
  fake.refuse = true;
  EXPECT_EQ(CDMRequest(3, 5000), 0);
  EXPECT_EQ(CDMGetMode(), 0);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"t0 play 145 5000"}));
}

// ---- the service ----------------------------------------------------------------------

TEST_F(Cdm, PressedCommentaryStartsAPhraseEachRunThenFallsBackAfterTwenty) {
  // One service run comes every ten ticks. Runs 1 to 19 each start a phrase; run 20, at tick 200,
  // switches to mode 1 without one. At 210 the three files still count as busy, and at 220 the
  // emptied stream lets phrase 20 start.
  CDMRequest(1, 0);
  CDMRequest(2, 0);
  fake.files = 3;  // a busy stream does not hold pressed phrases back
  ticks(10 * 19);
  EXPECT_EQ(fake.phrases, 19);
  EXPECT_EQ(CDMGetMode(), 2);
  EXPECT_EQ(CDMView().pressedruns, 19);
  ticks(10);
  EXPECT_EQ(CDMGetMode(), 1) << "the twentieth run asks for mode 1";
  EXPECT_EQ(fake.phrases, 19);
  ticks(10);
  EXPECT_EQ(fake.phrases, 19) << "mode 1 waits for an idle stream";
  fake.files = 0;
  ticks(10);
  EXPECT_EQ(fake.phrases, 20);
}

TEST_F(Cdm, CommentaryWithPbpVolumeZeroNeverStartsAPhrase) {
  gSettings.pbp_volume = 0;
  CDMRequest(1, 0);
  ticks(100);
  CDMRequest(2, 0);
  // Thirty service runs, more than the twenty that would normally end mode 2, so a counter that
  // moved would show in the mode.
  ticks(300);
  EXPECT_EQ(fake.phrases, 0);
  EXPECT_EQ(CDMGetMode(), 2) << "no runs counted either";
  EXPECT_EQ(CDMView().pressedruns, 0);
}

TEST_F(Cdm, PausedAudioStartsNoPhrase) {
  CDMRequest(1, 0);
  AUDPause();  // no driver here: the pause counts all the same
  ticks(50);
  EXPECT_EQ(fake.phrases, 0);
  AUDResume();
  ticks(10);
  EXPECT_EQ(fake.phrases, 1);
}

// The stop falls due at tick 120 but the hold lasts until 300. Holding delays the entries without
// dropping them: the stop fires at 310 and the mode change at 320.
TEST_F(Cdm, AHeldManagerRunsNothing) {
  CDMRequest(1, 0);
  CDMRequest(0, 0);
  CDMPause();
  EXPECT_TRUE(CDMIsPaused());
  ticks(300);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"t0 stop", "t0 volume 0 120"}));
  EXPECT_EQ(CDMGetMode(), 1);
  CDMResume();
  ticks(20);
  EXPECT_EQ(fake.calls.back(), "t310 stop");
  EXPECT_EQ(CDMGetMode(), 0);
}

// ---- the ring ---------------------------------------------------------------------------

struct FireCase {
  const char* name;
  int32_t due;     // ticks from now; 0 none
  bool condition;  // the stream idle test
  int32_t idleat;  // tick at which the stream turns idle
  int32_t fired;   // the tick the action runs
};
void PrintTo(const FireCase& c, std::ostream* os) { *os << c.name; }

class Firing : public Cdm, public ::testing::WithParamInterface<FireCase> {};

TEST_P(Firing, TheHeadEntryFiresByItsRule) {
  const FireCase& c = GetParam();
  fake.files = 2;
  ASSERT_EQ(CDMQueueAdd(c.due > 0 ? getticks() + c.due : 0,
                        c.condition ? CdmCondition::streamidle : CdmCondition::none, CdmAction::stopstream, 0),
            1);
  // Ends at the first recorded call; the limit of 400 keeps an entry that never fires from looping
  // for ever. An idleat of -1 matches no tick, leaving the stream busy.
  for (int32_t t = 0; t < 400 && fake.calls.empty(); ++t) {
    if (t == c.idleat) fake.files = 1;
    ticks(1);
  }
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"t" + std::to_string(c.fired) + " stop"}));
  EXPECT_EQ(CDMView().count, 0);
}

// A due tick counts as reached on the tick itself: 150 fires at 150, while 75 waits for the run at
// 80. A stream that turns idle at 200 is seen at 210, because the run at 200 came before the
// change.
INSTANTIATE_TEST_SUITE_P(
    Rules, Firing,
    ::testing::Values(FireCase{"due and condition wait for both (time first)", 50, true, 200, 210},
                      FireCase{"due and condition wait for both (condition first)", 150, true, 20, 150},
                      FireCase{"due alone fires when the tick has passed", 75, false, 0, 80},
                      FireCase{"condition alone fires when it holds", 0, true, 55, 60},
                      FireCase{"neither fires at the next run", 0, false, -1, 10}),
    [](const auto& info) { return testutil::case_name(info.param.name); });

// Seven entries are added at once and 70 ticks give seven runs, so each round drains fully. Over
// three rounds 21 entries pass through a ring of ten, and head and tail both end at index 1.
TEST_F(Cdm, OneEntryFiresPerRunInOrderAndTheRingWraps) {
  for (int32_t round = 0; round < 3; ++round) {
    for (int32_t i = 0; i < 7; ++i) ASSERT_EQ(CDMQueueAdd(0, CdmCondition::none, CdmAction::stopstream, 0), 1);
    ticks(70);
  }
  EXPECT_EQ(fake.calls.size(), 21u);
  for (size_t i = 0; i < fake.calls.size(); ++i) EXPECT_EQ(fake.calls[i], "t" + std::to_string(10 * (i + 1)) + " stop");
  EXPECT_EQ(CDMView().count, 0);
  EXPECT_EQ(CDMView().head, 21 % kCdmQueueEntries);
  EXPECT_EQ(CDMView().head, CDMView().tail);
}

TEST_F(Cdm, AFullRingRefusesTheNewEntryAndKeepsThePendingOnes) {
  // The commentary fades out: a stop and the mode change are pending.
  CDMRequest(1, 0);
  CDMRequest(0, 0);
  // Eight fillers on top of the two pending entries reach the ring's ten places, so the next add
  // must return 0. The refused tune never appears as a queue call below.
  for (int32_t i = 0; i < 8; ++i) ASSERT_EQ(CDMQueueAdd(0, CdmCondition::streamidle, CdmAction::none, 0), 1);
  EXPECT_EQ(CDMQueueAdd(0, CdmCondition::none, CdmAction::queueditty, 9000), 0);
  EXPECT_EQ(CDMView().count, kCdmQueueEntries);
  EXPECT_EQ(CDMQueueEntries()[CDMView().head].action, CdmAction::stopstream);
  ticks(300);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"t0 stop", "t0 volume 0 120", "t120 stop"}));
  EXPECT_EQ(CDMGetMode(), 0) << "the stream was stopped and the mode set";
}

TEST_F(Cdm, AClearFromInsideTheStepEmptiesTheRingAfterIt) {
  ASSERT_EQ(CDMQueueAdd(0, CdmCondition::none, CdmAction::stopstream, 0), 1);
  ASSERT_EQ(CDMQueueAdd(0, CdmCondition::none, CdmAction::stopstream, 0), 1);
  ASSERT_EQ(CDMQueueAdd(0, CdmCondition::none, CdmAction::stopstream, 0), 1);
  int32_t countinside = -1;
  // By the time the action runs, its own entry has left the count, so the hook sees 2 of the 3.
  // The clear is put off until the step finishes, which leaves one stop in all.
  fake.onstop = [&] {
    CDMQueueClear();  // would spin for ever waiting on the step's own flag
    countinside = CDMView().count;
  };
  ticks(10);
  EXPECT_EQ(countinside, 2) << "still pending while the step runs";
  EXPECT_EQ(CDMView().count, 0);
  EXPECT_FALSE(CDMView().spin);
  // The hook would clear the ring again at the next stop, and it refers to a local variable that
  // is gone once the test returns.
  fake.onstop = nullptr;
  ticks(50);
  EXPECT_EQ(fake.calls.size(), 1u);
  ASSERT_EQ(CDMQueueAdd(0, CdmCondition::none, CdmAction::stopstream, 0), 1) << "the ring works on";
  ticks(10);
  EXPECT_EQ(fake.calls.size(), 2u);
}

TEST_F(Cdm, TheStreamIdleTest) {
  struct {
    int32_t files, position;
    // Idle needs both at most one file and a position below 50; the pairs sit on either side of
    // each limit.
    bool idle;
  } cases[] = {{0, 0, true}, {1, 49, true}, {1, 50, false}, {2, 0, false}, {0, 10000, false}};
  for (const auto& c : cases) {
    fake.files = c.files;
    fake.position = c.position;
    EXPECT_EQ(CDMStreamIdle(), c.idle) << c.files << " files, position " << c.position;
  }
}

// The single stop comes from the request for commentary. Shutting down adds no stream call of its
// own, and none follows in the next 100 ticks.
TEST_F(Cdm, ShutdownStopsTheService) {
  CDMRequest(1, 0);
  CDMShutdown();
  EXPECT_FALSE(CDMIsActive());
  ticks(100);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"t0 stop"}));
}

}  // namespace

namespace {

TEST_F(Cdm, TheListingShowsOrganRequestsAndTunesStarted) {
  CDMRequest(1, 0);
  ticks(5);
  // Noted just before the request, so the organ entry stands ahead of it in the listing although
  // both carry the same tick.
  CDMNoteOrgan(1, 83, 5000);
  CDMRequest(3, 5000);
  ticks(300);
  const std::vector<CdmEvent>& e = CDMEvents();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].kind, CdmEvent::request);
  EXPECT_EQ(e[1].kind, CdmEvent::organ);
  EXPECT_EQ(e[2].kind, CdmEvent::request);
  EXPECT_EQ(e[2].from, 1);
  EXPECT_EQ(e[2].to, 3);
  EXPECT_EQ(e[3].kind, CdmEvent::tune);
  // The request at tick 5 is due at 245 and fires at the run at 250, hence 245 ticks and not 240.
  EXPECT_EQ(tickdiff(e[3].tick, e[2].tick), 245);
  char want[200];
  // The ticks are taken from the events themselves, since the listing prints the clock's own
  // values and not ticks counted from origin.
  std::snprintf(want, sizeof want,
                "%7d request 0 -> 1 (0)\n%7d organ kind 1: entry 83 at offset 5000\n%7d request 1 -> 3 (5000)\n"
                "%7d tune 5000 starts (was mode 1)\n",
                e[0].tick, e[1].tick, e[2].tick, e[3].tick);
  EXPECT_EQ(CDMListing(), want);
}

}  // namespace
