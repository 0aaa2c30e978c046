/*
 * Checks the period clock by ticking it directly and watching which calls it sends to the rest of
 * the game. The fixture swaps five entries of matchparts for recorders that write to the shared
 * seen record, so each test compares the calls and their order with an expected list. A test first
 * sets the clock state with startperiod, then either ticks by hand or lets runperiod tick until
 * GameClockPeriodOver agrees.
 */
#include "match/gameclock.h"

#include "match_fixture.h"

#include <utility>
#include <vector>

namespace {

// Pairs hold the period first, then the seconds left as passed to the callback.
struct Seen {
  std::vector<std::pair<int, int>> commentary, timeleft;
  std::vector<int> coach, progress;
  int shotends = 0;
} seen;

class GameClock : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // The record outlives each fixture, so without this a test would start with the calls of the
    // one before.
    seen = Seen{};
    matchparts.EVClockCommentary = [](int p, int s) { seen.commentary.push_back({p, s}); };
    matchparts.EVTimeLeftCall = [](int p, int s) { seen.timeleft.push_back({p, s}); };
    matchparts.LINECoachByClock = [](int m) { seen.coach.push_back(m); };
    matchparts.LUSetPeriodProgress = [](int forced) { seen.progress.push_back(forced); };
    matchparts.RULPenaltyShotEnd = [] { ++seen.shotends; };
  }

  // A period clock as the period start leaves it.
  static void startperiod(int period, int length) {
    matchstate.period = static_cast<int16_t>(period);
    matchstate.secondsleft = static_cast<int16_t>(length);
    matchstate.periodlength = static_cast<int16_t>(length);
    // At zero the next tick takes a second at once: 300 becomes 299 and the countdown restarts at
    // 15.
    matchstate.tickcountdown = 0;
  }

  // Live ticks until the period end may act.
  static int runperiod() {
    int ticks = 0;
    while (!GameClockPeriodOver()) {
      GameClockTick();
      // Keeps a clock that never ends from hanging the run; the longest period here needs only
      // 1200 x 16 = 19200 ticks.
      if (++ticks > 1000000) break;
    }
    return ticks;
  }
};

TEST_F(GameClock, APeriodLastsSixteenTicksASecond) {
  for (int length : {300, 600, 1200}) {
    SCOPED_TRACE(length);
    startperiod(0, length);
    // For 300 seconds, 0:00 is reached on tick 4785 (299 x 16 + 1), and the period ends 15 ticks
    // later, at 4800, once the countdown is also zero.
    EXPECT_EQ(runperiod(), length * kTicksPerGameSecond);
    // The clock stays at 0:00 until the period end acts.
    GameClockTick();
    EXPECT_EQ(v(matchstate.secondsleft), 0);
    EXPECT_EQ(v(matchstate.tickcountdown), 0);
  }
}

TEST_F(GameClock, FirstLiveTickTakesTheFirstSecond) {
  startperiod(0, 300);
  GameClockTick();
  EXPECT_EQ(v(matchstate.secondsleft), 299);
  EXPECT_EQ(v(matchstate.tickcountdown), 15);
  for (int i = 0; i < 15; ++i) GameClockTick();
  EXPECT_EQ(v(matchstate.secondsleft), 299);
  EXPECT_EQ(v(matchstate.tickcountdown), 0);
  GameClockTick();
  EXPECT_EQ(v(matchstate.secondsleft), 298);
  EXPECT_EQ(v(seen.commentary), (std::vector<std::pair<int, int>>{{0, 299}, {0, 298}}));
  EXPECT_EQ(v(seen.progress), (std::vector<int>{0, 0}));
}

TEST_F(GameClock, TimeLeftCallsAtTwoMinutesAndEverySecondOfTheLastMinute) {
  for (int period : {0, 1, 2, 3}) {
    SCOPED_TRACE(period);
    seen = Seen{};
    startperiod(period, 300);
    runperiod();
    // 62 calls in all: one at 120, then 60 down to and including 0.
    std::vector<std::pair<int, int>> expected{{period, 120}};
    for (int s = 60; s >= 0; --s) expected.push_back({period, s});
    EXPECT_EQ(v(seen.timeleft), expected);
    EXPECT_EQ(seen.commentary.size(), 300u);
    EXPECT_EQ(seen.progress.size(), 300u);
  }
}

TEST_F(GameClock, CoachChecksInTheSecondAndThirdPeriodsOnly) {
  // Periods count from zero, and the minutes are those remaining.
  const std::pair<int, std::vector<int>> cases[] = {
      {0, {}}, {1, {10}}, {2, {10, 5, 3, 2, 1}}, {3, {}}, {4, {}}};
  for (const auto& [period, minutes] : cases) {
    SCOPED_TRACE(period);
    seen = Seen{};
    startperiod(period, 1200);
    runperiod();
    EXPECT_EQ(v(seen.coach), minutes);
  }
}

TEST_F(GameClock, PenaltyShotStopsThePeriodClock) {
  startperiod(2, 600);
  // A value in mid-period, with a part-used countdown, so any movement of the period clock would
  // show.
  matchstate.secondsleft = 455;
  matchstate.tickcountdown = 7;
  matchstate.penshotlive = 1;
  matchstate.penshotcountdown = 40;
  // Takes the countdown from 40 to 1, one short of the end call.
  for (int i = 0; i < 39; ++i) GameClockTick();
  EXPECT_EQ(v(seen.shotends), 0);
  EXPECT_EQ(v(matchstate.penshotcountdown), 1);
  GameClockTick();
  EXPECT_EQ(v(seen.shotends), 1);
  // Still in progress (the end handler clears it): the countdown keeps
  // falling and the end is asked for again.
  GameClockTick();
  EXPECT_EQ(v(seen.shotends), 2);
  EXPECT_EQ(v(matchstate.secondsleft), 455);
  EXPECT_EQ(v(matchstate.tickcountdown), 7);
  EXPECT_TRUE(seen.commentary.empty());
  EXPECT_TRUE(seen.progress.empty());
}

TEST_F(GameClock, RunsOnTheDefaultCues) {
  // Drops the recorders, so the real callbacks run and must leave the tick count unchanged.
  matchparts = matchpartsdefaults;
  startperiod(2, 300);
  EXPECT_EQ(runperiod(), 300 * 16);
}

}  // namespace
