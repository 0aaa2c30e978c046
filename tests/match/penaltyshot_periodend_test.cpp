// A penalty shot awarded as the period's clock runs out is taken at 0:00:
// the clock stands still while it runs, a goal scored in it counts, and the
// period then ends as at any 0:00 (intermission and the next period, the
// overtime after a tie, or the game's end). Staged inside a real match from
// the side AI's hook: once play has been live for two seconds the clock is
// put on the period's last tick (0 seconds, one tick of the second left) and
// on that tick a home skater is fouled on a breakaway (the shooter fields
// set, the whistle on the fouler, as the breakaway foul records them). The
// whistle is noticed on the tick the clock reaches 0:00. Once the shot is
// live the hook either sends the puck into the net the shooter attacks or
// lets the shot's time run out.
//
// The clock's horn used to sound on the shot's first live tick (play live at
// 0:00), cutting it off so that its goal never counted, and the referee's
// sequence at 0:00 depended on the order the stoppages were served in.
//
// A shot called on the horn's own tick, after the clock's whistle, came
// after the horn: it is not taken and the period ends (it used to be taken
// after the period's end had been called).
#include "ai/actions.h"
#include "ai/objectives.h"
#include "ai/stoppage.h"
#include "match/gameflow.h"
#include "match/gamestats.h"
#include "match/rules.h"
#include "play_fixture.h"

#include <ostream>
#include <string>

namespace {

// Ticks the scene may take after the award before the hook gives up: far
// more than two stoppages, the shot and an intermission need.
constexpr int kAfterAward = 9000;

struct Scene {
  int period = 0;
  int score[2] = {0, 0};  // the score when the clock is set
  bool afterhorn = false; // award on the horn's tick instead of the last tick
  bool scores = false;    // the shot goes in
  bool ownway = false;    // awarded mid-period and left to run its course
  // Filled in by the hook.
  int stage = 0;  // 0 waiting for live play, 1 clock set, 2 shot awarded, 3 done
  int live = 0;
  int after = 0;             // ticks since the award
  int shooter = -1;          // the fouled skater's object
  bool awarded = false;
  bool shotlive = false;     // the shot went live
  int clockduringshot = -1;  // seconds left and tick countdown while it ran (s * 16 + t)
  int shotticks = -1;        // the shot's own countdown on its first live tick
  bool clockmoved = false;   // the clock changed while the shot ran
  int liveticks = 0;         // ticks the shot was live
  bool resumed = false;      // play live again after the shot
  bool gaveup = false;
  int nextperiod = -1;  // period index once play went on (-1 none)
};
Scene scene;
void (*thinknext)() = nullptr;

bool live() { return (matchstate.playflags & kPlayStopped) == 0; }
bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }

// The first skater of a side on the ice.
GameObject& skaterof(int side) {
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].position > 0) return gameobjects[n];
  return gameobjects[side * 6 + 1];
}

// The foul: the home side's first skater is the taker, the away side's first
// skater the fouler; both wait 32 ticks and the puck is loose.
void award() {
  MatchState& ms = matchstate;
  GameObject& taker = skaterof(0);
  GameObject& fouler = skaterof(1);
  ms.penshooter = taker.index;
  ms.penshooterslot = taker.rosterslot;
  ms.penshooteraway = 0;
  ms.ctrlpenwork[0] = taker.controller;
  matchparts.RULWhistle(&fouler, kStopPenaltyShot, 0);
  taker.countdown = 32;
  fouler.countdown = 32;
  gameobjects[kPuck].carrier = -1;
  scene.shooter = taker.index;
  scene.awarded = true;
}

// Everyone away from the net the shooter attacks, the puck sent across its
// goal line.
void shootin() {
  const bool plus = attacksplusz(gameobjects[scene.shooter]);
  const float away = plus ? -1.0f : 1.0f;
  for (int n = 0; n < 12; ++n)
    putat(gameobjects[n], static_cast<float>(n % 6) * 300.0f - 750.0f, away * (n < 6 ? 600.0f : 1200.0f));
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = -1;
  putat(puck, 0.0f, plus ? 4270.0f : -4270.0f);
  puck.y = 0.0f;
  puck.vy = 0.0f;
  puck.direction = plus ? 0 : 0x8000;
  puck.speed = 40.0f;
}

int clockword() { return matchstate.secondsleft * 16 + matchstate.tickcountdown; }

void stage() {
  MatchState& ms = matchstate;
  if (scene.stage == 0) {
    if (!live() || ++scene.live < 60) return;
    if (scene.ownway) {
      award();
      scene.stage = 2;
      return;
    }
    ms.period = static_cast<int16_t>(scene.period);
    teamingame[0].score = static_cast<int16_t>(scene.score[0]);
    teamingame[1].score = static_cast<int16_t>(scene.score[1]);
    ms.secondsleft = 0;
    ms.tickcountdown = 1;  // the next tick reaches 0:00
    if (!scene.afterhorn) {
      award();
      scene.stage = 2;
    } else {
      scene.stage = 1;
    }
    return;
  }
  if (scene.stage == 1) {
    if (!live() || ms.secondsleft != 0 || ms.tickcountdown != 0) return;
    // The horn's tick: the clock's whistle is queued, play still live.
    award();
    scene.stage = 2;
    return;
  }
  if (scene.stage == 2) {
    ++scene.after;
    if (scene.ownway) {
      if (ms.penshotlive) {
        scene.shotlive = true;
        ++scene.liveticks;
      } else if (scene.shotlive && live()) {
        scene.resumed = true;
        scene.stage = 3;
        ms.abort = 1;
      } else if (scene.after >= kAfterAward) {
        scene.gaveup = true;
        scene.stage = 3;
        ms.abort = 1;
      }
      return;
    }
    if (ms.penshotlive) {
      if (!scene.shotlive) {
        scene.shotlive = true;
        scene.clockduringshot = clockword();
        scene.shotticks = ms.penshotcountdown;
        if (scene.scores) shootin();
        else ms.penshotcountdown = 1;  // its time runs out on the next clock tick
      } else if (clockword() != scene.clockduringshot) {
        scene.clockmoved = true;
      }
    }
    if (ms.period != scene.period && live()) {
      scene.nextperiod = ms.period;
      scene.stage = 3;
      ms.abort = 1;  // play went on in the next period: enough
    } else if (scene.after >= kAfterAward) {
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

struct ShotCase {
  const char* name;
  int period;
  int home, away;  // score when the clock is set
  bool afterhorn;
  bool scores;
  // Expected.
  bool taken;
  int finalhome;
  int next;  // the next period's index, or -1 when the game ends
};
void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }

class PenaltyShotAtTheHorn : public PlayTest, public ::testing::WithParamInterface<ShotCase> {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
  }
  void play(const ShotCase& c) {
    scene = Scene{};
    scene.period = c.period;
    scene.score[0] = c.home;
    scene.score[1] = c.away;
    scene.afterhorn = c.afterhorn;
    scene.scores = c.scores;
    playscene();
  }
  // The match with the scene watching from the side AI's hook.
  void playscene() {
    PGPrepareGame();
    if (matchparts.AITeamThink != watched) thinknext = matchparts.AITeamThink;
    matchparts.AITeamThink = watched;
    PGPlayGame();
  }
};

// A penalty shot awarded in the middle of a period and left alone: the
// referee puts the puck down and whistles the shot in, the shot runs and
// ends by itself (a save, a goal or the puck lost) before its time runs
// out, and play goes on from a face-off. The referee used to step back and
// forth at centre ice (his countdown, which holds his steps, was lowered
// every tick), the shot started late without the game flow, and the match
// then waited for a face-off forever.
TEST_F(PenaltyShotAtTheHorn, AShotLeftAloneIsTakenAndPlayGoesOn) {
  scene = Scene{};
  scene.ownway = true;
  playscene();
  ASSERT_TRUE(scene.awarded);
  ASSERT_FALSE(scene.gaveup) << "the shot did not end within " << kAfterAward << " ticks (game flow state "
                             << GFGetState() << ", shot live " << scene.shotlive << " set up " << v(matchstate.penshotsetup)
                             << " stoppage " << v(matchstate.stoppagetype) << " referee objective "
                             << AITopObjective(&gameobjects[kReferee]) << " live ticks " << scene.liveticks << ")";
  ASSERT_TRUE(scene.shotlive) << "the shot was never taken";
  EXPECT_TRUE(scene.resumed);
  EXPECT_GT(scene.liveticks, 16) << "the shot ended at once";
  EXPECT_LT(scene.liveticks, kPenaltyShotTicks) << "the shot ran until its time was up";
  EXPECT_EQ(v(block->stats.teams[0].penshots), 1);
}

TEST_P(PenaltyShotAtTheHorn, TheShotIsTakenAndThenThePeriodEnds) {
  const ShotCase& c = GetParam();
  play(c);
  ASSERT_TRUE(scene.awarded) << "the scene was staged";
  ASSERT_FALSE(scene.gaveup) << "play neither ended nor went on within " << kAfterAward << " ticks of the award"
                             << " (game flow state " << GFGetState() << ", stoppage " << matchstate.stoppagetype
                             << ")";
  EXPECT_EQ(scene.shotlive, c.taken) << "the shot was taken";
  EXPECT_FALSE(scene.clockmoved) << "the clock stands still during the shot";
  // The shot has its full time: a countdown left at 0 ended every shot on
  // its first clock tick.
  if (c.taken) {
    EXPECT_GE(scene.shotticks, kPenaltyShotTicks - 1) << "the shot's time";
  }
  EXPECT_EQ(v(block->stats.teams[0].penshots), c.taken ? 1 : 0) << "penalty shots awarded";
  EXPECT_EQ(v(block->stats.teams[0].penshotgoals), c.scores && c.taken ? 1 : 0) << "penalty-shot goals";
  EXPECT_EQ(teamingame[0].score, c.finalhome) << "home goals";
  EXPECT_EQ(v(block->stats.teams[0].goalsfor), c.finalhome - c.home) << "home goals counted in the statistics";
  EXPECT_EQ(teamingame[1].score, c.away) << "away goals";
  if (c.next < 0) {
    EXPECT_EQ(matchstate.endstate, 2);
    EXPECT_EQ(matchstate.period, c.period);
    EXPECT_EQ(matchstate.secondsleft, 0);
  } else {
    EXPECT_EQ(scene.nextperiod, c.next);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shots, PenaltyShotAtTheHorn,
    ::testing::Values(
        // The first period ends after the shot, goal or not.
        ShotCase{"FirstPeriodMissed", 0, 0, 0, false, false, true, 0, 1},
        ShotCase{"FirstPeriodScored", 0, 0, 0, false, true, true, 1, 1},
        // Behind by one at the end of the third: a miss ends the game, a
        // goal ties it and the overtime follows.
        ShotCase{"ThirdPeriodMissedGameEnds", 2, 0, 1, false, false, true, 0, -1},
        ShotCase{"ThirdPeriodScoredForcesOvertime", 2, 0, 1, false, true, true, 1, 3},
        // Level in the third: the goal wins the game.
        ShotCase{"ThirdPeriodScoredWins", 2, 0, 0, false, true, true, 1, -1},
        // Called after the clock's whistle on the horn's tick: no shot.
        ShotCase{"AfterTheHornNotTaken", 0, 0, 0, true, true, false, 0, 1},
        ShotCase{"AfterTheHornGameEnds", 2, 1, 0, true, true, false, 1, -1}),
    [](const ::testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

}  // namespace
