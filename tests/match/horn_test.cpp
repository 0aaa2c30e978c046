// A puck that crosses a goal line on the tick the clock reaches 0:00 crossed
// it after the horn: the period's (or the game's) end stands, and no goal is
// counted. Staged inside a real match from the side AI's hook: once play has
// been live for two seconds the clock is set one second from the end of the
// chosen period; on the tick it shows 0:00 (the horn has gone, play is
// still live until the whistle is noticed) every player is moved away from
// the +z net and the puck is sent across its goal line.
//
// Counting that goal used to lose the clock's call (the goal drops plain
// stoppages from the whistle queue), and a game already over then waited
// for ever for a face-off that never came.
#include "ai/actions.h"
#include "match/gameflow.h"
#include "match/gamestats.h"
#include "play_fixture.h"

#include <ostream>
#include <string>

namespace {

// Ticks the scene may take after the horn before the hook gives up: far
// more than a stoppage, the goal presentation and an intermission need.
constexpr int kAfterHorn = 6000;

struct Scene {
  int period = 2;     // period index the clock is set in
  int homescore = 1;  // the home side's score when the clock is set
  // Filled in by the hook.
  int stage = 0;  // 0 waiting for live play, 1 clock set, 2 puck sent, 3 done
  int live = 0;
  int after = 0;        // ticks since the puck was sent
  bool sent = false;    // the puck was sent on the horn's tick
  bool gaveup = false;  // the hook stopped the match
  int nextperiod = -1;  // period index once play went on (-1 none)
};
Scene scene;
void (*thinknext)() = nullptr;

bool live() { return (matchstate.playflags & kPlayStopped) == 0; }

void stage() {
  MatchState& ms = matchstate;
  if (scene.stage == 0) {
    if (!live() || ++scene.live < 60) return;
    ms.period = static_cast<int16_t>(scene.period);
    ms.secondsleft = 1;
    ms.tickcountdown = 15;
    teamingame[0].score = static_cast<int16_t>(scene.homescore);
    scene.stage = 1;
    return;
  }
  if (scene.stage == 1) {
    if (!live() || ms.secondsleft != 0 || ms.tickcountdown != 0) return;
    // The horn's tick: the clock's call is queued, play still live.
    for (int n = 0; n < 12; ++n)
      putat(gameobjects[n], static_cast<float>(n % 6) * 300.0f - 750.0f, n < 6 ? -600.0f : -1200.0f);
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = -1;
    putat(puck, 0.0f, 4270.0f);
    puck.y = 0.0f;
    puck.vy = 0.0f;
    puck.direction = 0;  // towards +z
    puck.speed = 40.0f;
    scene.sent = true;
    scene.stage = 2;
    return;
  }
  if (scene.stage == 2) {
    ++scene.after;
    if (ms.period != scene.period && live()) {
      scene.nextperiod = ms.period;
      scene.stage = 3;
      ms.abort = 1;  // play went on in the next period: enough
    } else if (scene.after >= kAfterHorn) {
      scene.gaveup = true;
      scene.stage = 3;
      ms.abort = 1;
    }
  }
}

void watched() {
  stage();
  thinknext();
}

struct HornCase {
  const char* name;
  int period;
  int homescore;
  bool gameends;  // else play goes on in the next period
};
void PrintTo(const HornCase& c, std::ostream* os) { *os << c.name; }

class Horn : public PlayTest, public ::testing::WithParamInterface<HornCase> {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
  }
  void play(const HornCase& c) {
    scene = Scene{};
    scene.period = c.period;
    scene.homescore = c.homescore;
    PGPrepareGame();
    if (matchparts.AITeamThink != watched) thinknext = matchparts.AITeamThink;
    matchparts.AITeamThink = watched;
    PGPlayGame();
  }
};

// The end of the period stands and the puck sent into the net on the
// horn's tick is no goal: a game with a leader at the end of the third
// period ends (end state 2) with the score it had; a first period ends and
// the second begins with the score unchanged; a tie after the third goes
// to the overtime rather than being decided after the horn.
TEST_P(Horn, APuckOverTheLineOnTheHornsTickIsNoGoalAndThePeriodEnds) {
  const HornCase& c = GetParam();
  play(c);
  ASSERT_TRUE(scene.sent) << "the scene was staged";
  EXPECT_FALSE(scene.gaveup) << "play neither ended nor went on within " << kAfterHorn << " ticks of the horn"
                             << " (game flow state " << GFGetState() << ")";
  EXPECT_EQ(teamingame[0].score, c.homescore) << "home goals";
  EXPECT_EQ(teamingame[1].score, 0) << "away goals";
  if (c.gameends) {
    EXPECT_EQ(matchstate.endstate, 2);
    EXPECT_EQ(matchstate.period, c.period);
  } else {
    EXPECT_EQ(scene.nextperiod, c.period + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Periods, Horn,
                         ::testing::Values(HornCase{"GameEndWithALead", 2, 1, true},
                                           HornCase{"FirstPeriodEnd", 0, 0, false},
                                           HornCase{"TieAfterRegulation", 2, 0, false}),
                         [](const ::testing::TestParamInfo<HornCase>& info) { return std::string(info.param.name); });

}  // namespace
