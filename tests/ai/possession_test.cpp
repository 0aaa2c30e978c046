// Puck possession: the contact box, the contact filters, the pass left to
// its receiver, pokes and interceptions against the generator, the gain's
// bookkeeping and the goalie's saves and rebounds.
#include <cmath>
#include <string>
#include <vector>

#include "ai/actions.h"
#include "ai/animtables.h"
#include "ai/objectives.h"
#include "ai/possession.h"
#include "ai/teamai.h"
#include "match/calltrace.h"
#include "match/gamestats.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "movement_fixture.h"
#include "sound/audio_testseam.h"

namespace animfx {
namespace {

// The draw GMRandom (n) gives from the state s, and the state after it.
int32_t drawfrom(uint32_t s, int32_t n) { return GMRandomDraw(GMRandomStep(s), GMRandomRange(n)); }

// Compares whole entries, arguments included, so the same call made for another object does not
// match. The trace keeps earlier calls, so a loop that asks for the same entry again has to clear
// it or restart first.
bool traced(const std::string& entry) {
  for (const std::string& e : calltrace())
    if (e == entry) return true;
  return false;
}

// dx and dz are offsets from the player's integer position, height is the puck's y, and want is
// the int that PUCKInContactBox must return, 1 for inside.
struct BoxCase {
  const char* name;
  int object;
  int32_t dx, dz;
  float height;
  int want;
};

class PossessionBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(PossessionBox, GoalieWiderThanOthersAndLowPuckOnly) {
  const BoxCase& c = GetParam();
  GameObject o{};
  o.index = static_cast<uint8_t>(c.object);
  // Only object 0 gets position 0, the goalie's; the referee gets -1 and everyone else an ordinary
  // skater's 3.
  o.position = static_cast<int16_t>(c.object == 0 ? 0 : c.object == kReferee ? -1 : 3);
  o.ix = 100;
  // The player stands away from the origin so that a box measured from the rink's centre instead
  // of from him would fail.
  o.iz = -200;
  GameObject puck{};
  puck.ix = o.ix + c.dx;
  puck.iz = o.iz + c.dz;
  puck.y = c.height;
  EXPECT_EQ(PUCKInContactBox(puck, o), c.want);
}

// Each limit is probed on both sides and is exclusive. A goalie reaches 479 but not 480 on either
// axis, the others 335 but not 336, and the puck must be below 384. An offset of 400 is outside a
// skater's box although a goalie would reach it.
INSTANTIATE_TEST_SUITE_P(
    Contacts, PossessionBox,
    ::testing::Values(BoxCase{"GoalieInside", 0, 479, -479, 0.0f, 1}, BoxCase{"GoalieEdge", 0, 480, 0, 0.0f, 0},
                      BoxCase{"SkaterInside", 3, 335, 335, 0.0f, 1}, BoxCase{"SkaterEdge", 3, 0, -336, 0.0f, 0},
                      BoxCase{"SkaterAtGoalieRange", 3, 400, 0, 0.0f, 0},
                      BoxCase{"RefereeLikeSkater", kReferee, 335, 0, 0.0f, 1},
                      BoxCase{"RefereeEdge", kReferee, 336, 0, 0.0f, 0},
                      BoxCase{"BelowHeight", 3, 0, 0, 383.9f, 1}, BoxCase{"AtHeight", 3, 0, 0, 384.0f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts each test with a loose puck, no receiver, no last holder and no allowed taker, so a test
// sets only the condition it is about. Objects 0 to 5 defend -z and 6 to 11 are the away team,
// with the goalies at 0 and 6.
class Possession : public MovementTest {
 protected:
  GameObject& puck = gameobjects[kPuck];
  void SetUp() override {
    // The base set-up comes first because the lines below adjust the objects it prepares; the
    // flags are or-ed in to keep what it set.
    MovementTest::SetUp();
    calltraceon = true;
    puck.carrier = -1;
    puck.passstate = 0;
    puck.radius = 12.0f;
    matchstate.passreceiver = -1;
    matchstate.lastholder = -1;
    matchstate.lasttouch = -1;
    AIPassWork().allowedtaker = -1;
    for (TeamInGame& t : teamingame)
      for (int16_t& c : t.carrierchain) c = -1;
    for (int n = 0; n < 12; ++n) gameobjects[n].flags1 |= (n < 6 ? kObjDefendsMinusZ : 0);
    for (int n = 6; n < 12; ++n) gameobjects[n].flags1 |= kObjAway;
    sfxcalls().clear();
  }
  // The puck at the middle of the player's stick heel and hip, at the
  // heel's height: where the stick reaches it.
  void atstick(GameObject& p) {
    float heel[3];
    PKPlayerPoint(&p, ANPT_STIKHEEL, heel);
    puck.x = 0.5f * (heel[0] + p.x);
    puck.z = 0.5f * (heel[2] + p.z);
    // A heel below the ice would put the puck under it, so the height is held at 0 or above.
    puck.y = heel[1] < 0.0f ? 0.0f : heel[1];
    puck.speed = 0.0f;
    // The contact box reads ix and iz, so the integer position has to follow once the float
    // position is final.
    ACTSyncIntPos(&puck);
  }
  // Call this last before the function under test: expected draws are worked out from s, and a
  // draw made in between would shift them.
  void seed(uint32_t s) { matchstate.randomstate = s; }
};

// Each filter alone must leave a puck at player 3's stick loose. The unfiltered contact at the end
// is the control: it shows that the placing by itself gives him the puck, so the refusals above
// are the filters' doing.
TEST_F(Possession, FiltersKeepThePuckFromTheStick) {
  GameObject& p = gameobjects[3];
  struct Filter {
    const char* name;
    void (*apply)(GameObject&);
  };
  const Filter filters[] = {
      {"countdown", [](GameObject& o) { o.countdown = 3; }},
      {"office", [](GameObject& o) { o.flags1 |= kObjOffIce; }},
      {"ignorepuck", [](GameObject& o) { GOMotion(o)->flags1 |= kMotion1IgnorePuck; }},
      {"stopped", [](GameObject&) {
         matchstate.playflags |= kPlayStopped;
         matchstate.lasttouch = 5;
       }},
      {"windup", [](GameObject& o) { PAPlayAnim(&o, 262, 0, 1.0f, 0, 1, 0); }},
  };
  for (const Filter& f : filters) {
    // Restarting keeps one filter's countdown, flag or animation from blocking the next case.
    restart();
    calltraceon = true;
    atstick(p);
    f.apply(p);
    PUCKContact(&puck, &p);
    EXPECT_EQ(v(puck.carrier), -1) << f.name;
  }
  // Without a filter the loose puck is his.
  restart();
  atstick(p);
  PUCKContact(&puck, &p);
  EXPECT_EQ(v(puck.carrier), 3);
  // A skater's gain also leaves the state kPossGoalie, whatever the name suggests.
  EXPECT_EQ(v(puck.passstate), kPossGoalie);
}

// The counter runs negative while the puck is loose. With 4 as receiver, team mate 3 is refused at
// 0 and at -14 and may take it from -15 on.
TEST_F(Possession, ATeamMateLeavesThePassFourteenTicks) {
  GameObject& mate = gameobjects[3];
  matchstate.passreceiver = 4;
  for (int32_t counter : {0, -14}) {
    atstick(mate);
    puck.carrier = -1;
    PUCKSetCounter(puck, counter);
    PUCKContact(&puck, &mate);
    EXPECT_EQ(v(puck.carrier), -1) << counter;
  }
  PUCKSetCounter(puck, -15);
  PUCKContact(&puck, &mate);
  EXPECT_EQ(v(puck.carrier), 3);
}

// Same pass to 4, but naming 3 as the allowed taker lifts the wait for him.
TEST_F(Possession, TheAllowedTakerTakesAPassAtOnce) {
  GameObject& mate = gameobjects[3];
  matchstate.passreceiver = 4;
  AIPassWork().allowedtaker = 3;
  atstick(mate);
  PUCKContact(&puck, &mate);
  EXPECT_EQ(v(puck.carrier), 3);
}

// The interception: two draws of range h (+5 for a computer receiver),
// h = rating 9 + ticks loose + 10 at skill 0; both below 20 knock the
// pass loose, the first only stops, the first at 20 or more lets him take
// the puck.
TEST_F(Possession, InterceptionFollowsTheDoubleDraw) {
  int loose = 0, nothing = 0, taken = 0;
  for (uint32_t s = 1; s < 400; s += 7) {
    restart();
    calltraceon = true;
    GameObject& o = gameobjects[8];
    o.ratings[9] = 20;
    matchstate.passreceiver = 4;
    atstick(o);
    PUCKSetCounter(puck, -6);
    puck.speed = 30.0f;
    seed(s);
    // The rating of 20, 6 ticks loose, 10 for skill 0 and 5 for the computer receiver make a range
    // of 41, so a draw falls below 20 a little less than half the time.
    const int32_t n = 20 + 6 + 10 + 5;
    // The second draw continues from the state the first one leaves, so it has to be predicted
    // from s1 and not from s.
    const uint32_t s1 = GMRandomStep(s);
    const bool first = drawfrom(s, n) < 20;
    const bool second = drawfrom(s1, n) < 20;
    PUCKContact(&puck, &o);
    if (first && second) {
      ++loose;
      EXPECT_EQ(v(puck.carrier), -1) << s;
      // 16 is 36 less his rating of 20.
      EXPECT_EQ(v(o.countdown), 16) << s;
      EXPECT_TRUE(traced("EVCrowdShotReact 8")) << s;
    } else if (first) {
      ++nothing;
      EXPECT_EQ(v(puck.carrier), -1) << s;
      EXPECT_EQ(v(o.countdown), 0) << s;
      // Exactly two steps from the seed: both draws were made and nothing drew after them.
      EXPECT_EQ(v(matchstate.randomstate), GMRandomStep(s1)) << s;
    } else {
      ++taken;
      EXPECT_EQ(v(puck.carrier), 8) << s;
    }
  }
  // Shows that the seeds reached all three outcomes; a branch that was never entered would
  // otherwise pass unnoticed.
  EXPECT_GT(loose, 0);
  EXPECT_GT(nothing, 0);
  EXPECT_GT(taken, 0);
}

// A pass loose for very long asks for a range beyond the generator's
// 16 bits: it is held at 32767, and the draw still decides.
TEST_F(Possession, TheInterceptionRangeStaysWithinTheGenerator) {
  GameObject& o = gameobjects[8];
  o.ratings[9] = 99;
  matchstate.passreceiver = 4;
  atstick(o);
  // The sum would be 99 + 100000 + 10 + 5 = 100114, far beyond 32767.
  PUCKSetCounter(puck, -100000);
  seed(11);
  PUCKContact(&puck, &o);
  // One draw is enough to predict here: at 20 or more he takes the puck, and below 20 it stays
  // loose whatever the second draw says.
  if (drawfrom(11, 32767) >= 20) {
    EXPECT_EQ(v(puck.carrier), 8);
  } else {
    EXPECT_EQ(v(puck.carrier), -1);
  }
  EXPECT_NE(v(matchstate.randomstate), 11u);
}

struct PokeCase {
  const char* name;
  int skill;
  bool carrierhuman;
  int carrierrating, pokerrating;
  int16_t carrierenergy, pokerenergy;
};

class Poke : public Possession, public ::testing::WithParamInterface<PokeCase> {};

// The draw's range, where a larger one makes the poke less likely. d and f are the ratings scaled
// by energy, 4096 being full. SkillZeroHuman has d = 20 and f = 5 * 2048 / 4096 = 2, so h = 82,
// plus a quarter 102, plus a sixth 119. A computer carrier keeps the plain d - f + 64, 62 for
// SkillZeroComputer. The divisions truncate, so their order matters.
int32_t pokerange(const PokeCase& c) {
  const int32_t d = c.carrierenergy * c.carrierrating / 4096;
  const int32_t f = c.pokerenergy * c.pokerrating / 4096;
  int32_t h = d - f + 64;
  int32_t l = h;
  if (c.carrierhuman) {
    h += h / 4;
    if (c.skill == 1) l = h + h / 12;
    else if (c.skill >= 2) l = d + (d - f) / 4 - f + 80;
    else l = h + h / 6;
  }
  return l;
}

TEST_P(Poke, SucceedsWhenTheDrawIsAtMostTheThreshold) {
  const PokeCase& c = GetParam();
  const int32_t l = pokerange(c);
  // The threshold depends on skill alone, also for a computer carrier, and it is inclusive: a draw
  // equal to it still succeeds.
  const int32_t o = c.skill == 2 ? 8 : c.skill == 1 ? 6 : 3;
  int successes = 0;
  for (uint32_t s = 1; s < 3000; s += 13) {
    restart();
    GameObject& carrier = gameobjects[3];
    GameObject& poker = gameobjects[8];
    // The skill level sits in rulesoptions from bit 25 up.
    rulesoptions = static_cast<uint32_t>(c.skill) << 25;
    carrier.ratings[9] = static_cast<uint8_t>(c.carrierrating);
    poker.ratings[9] = static_cast<uint8_t>(c.pokerrating);
    // Energy is kept per team by roster slot, not by object number.
    teamingame[0].energy[carrier.rosterslot] = c.carrierenergy;
    teamingame[1].energy[poker.rosterslot] = c.pokerenergy;
    if (c.carrierhuman) carrier.flags1 |= kObjHuman;
    puck.carrier = 3;
    puck.speed = 10.0f;
    seed(s);
    const bool success = drawfrom(s, l) <= o;
    PUCKTake(&puck, &poker);
    EXPECT_EQ(v(puck.carrier == -1), success) << s;
    if (success) {
      ++successes;
      const int32_t d = c.carrierenergy * c.carrierrating / 4096;
      const int32_t f = c.pokerenergy * c.pokerrating / 4096;
      // Both men are held up after a successful poke, the stronger for less time: in
      // SkillZeroComputer the carrier gets 36 - 10 = 26 and the poker 36 - 12 = 24.
      EXPECT_EQ(v(carrier.countdown), std::max(0, 36 - d));
      EXPECT_EQ(v(poker.countdown), std::max(0, 36 - f));
      EXPECT_GE(v(puck.speed), 0.0f);
    } else {
      // A failed poke costs exactly one draw.
      EXPECT_EQ(v(matchstate.randomstate), GMRandomStep(s)) << s;
    }
  }
  EXPECT_GT(successes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, Poke,
    ::testing::Values(PokeCase{"SkillZeroComputer", 0, false, 10, 12, 4096, 4096},
                      PokeCase{"SkillZeroHuman", 0, true, 20, 5, 4096, 2048},
                      PokeCase{"SkillOneHuman", 1, true, 13, 9, 3000, 4096},
                      PokeCase{"SkillTwoHuman", 2, true, 30, 6, 4096, 4096},
                      PokeCase{"SkillTwoComputer", 2, false, 6, 30, 1024, 4096}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal has to come before the generator is used, so the seed of 1 is still there after both
// attempts. A draw here would shift every later random result.
TEST_F(Possession, NoPokeOfATeamMateOrAGoalieCarrier) {
  puck.carrier = 3;
  seed(1);
  PUCKTake(&puck, &gameobjects[4]);
  EXPECT_EQ(v(puck.carrier), 3);
  puck.carrier = 0;
  PUCKTake(&puck, &gameobjects[8]);
  EXPECT_EQ(v(puck.carrier), 0);
  EXPECT_EQ(v(matchstate.randomstate), 1u) << "no draw for a refused poke";
  // The referee's puck held for a drop is nobody's to poke.
  puck.carrier = kReferee;
  PUCKTake(&puck, &gameobjects[8]);
  EXPECT_EQ(v(puck.carrier), kReferee);
}

TEST_F(Possession, AGoaliePokesWithoutADraw) {
  puck.carrier = 9;
  // Zero ratings take energy out of the countdowns. The carrier then gets the full 36 and the
  // goalie 26, ten less than a skater of the same rating would.
  gameobjects[9].ratings[9] = 0;
  gameobjects[0].ratings[9] = 0;
  seed(77);
  const uint32_t before = matchstate.randomstate;
  PUCKTake(&puck, &gameobjects[0]);
  EXPECT_EQ(v(puck.carrier), -1);
  EXPECT_EQ(v(gameobjects[0].countdown), 26);
  EXPECT_EQ(v(gameobjects[9].countdown), 36);
  // Effect draw, then the knock: speed, direction, vertical speed, spin.
  EXPECT_NE(v(matchstate.randomstate), before);
}

// A puck knocked off a carrier leaves at 20 or more even if it moved at 5, with a vertical speed
// from -10 up to but not including 10. A puck already loose is slowed instead, from 40 to 30.
TEST_F(Possession, KnockedLooseCarriedPuckKeepsTwentyAtLeast) {
  for (uint32_t s = 1; s < 200; s += 3) {
    puck.carrier = 3;
    puck.speed = 5.0f;
    seed(s);
    PUCKKnockLoose(&puck);
    EXPECT_GE(v(puck.speed), 20.0f);
    EXPECT_EQ(v(puck.carrier), -1);
    EXPECT_GE(v(puck.vy), -10.0f);
    EXPECT_LT(v(puck.vy), 10.0f);
  }
  puck.carrier = -1;
  puck.speed = 40.0f;
  PUCKKnockLoose(&puck);
  EXPECT_FLOAT_EQ(v(puck.speed), 30.0f);
}

// Out-of-range values of either sign read as -1, so callers have a single value to test before
// using the result as an index. The referee is a valid carrier.
TEST_F(Possession, AStoredCarrierOutsideTheObjectsCountsAsLoose) {
  for (int8_t c : {int8_t{-1}, int8_t{13}, int8_t{99}, int8_t{-7}}) {
    puck.carrier = c;
    EXPECT_EQ(PUCKCarrier(puck), -1) << int{c};
  }
  puck.carrier = kReferee;
  EXPECT_EQ(PUCKCarrier(puck), kReferee);
}

TEST_F(Possession, GainShiftsOwnChainAndResetsTheOther) {
  teamingame[0].carrierchain[0] = 2;
  // Chain entries number a player within his team, so object 7 is stored as 1.
  teamingame[1].carrierchain[0] = 7 % 6;
  teamingame[1].carrierchain[1] = 3;
  teamingame[1].carrierchain[2] = 4;
  GameObject& p = gameobjects[3];
  PUCKGain(&p);
  EXPECT_EQ(v(puck.carrier), 3);
  // A gain by the other team cuts this chain down to its first entry and marks the side with
  // kSideKeepChain.
  EXPECT_EQ(v(teamingame[1].carrierchain[0]), 1);
  EXPECT_EQ(v(teamingame[1].carrierchain[1]), -1);
  EXPECT_EQ(v(teamingame[1].carrierchain[2]), -1);
  EXPECT_TRUE(teamingame[1].sideflags & kSideKeepChain);
  EXPECT_TRUE(traced("PCTLFollowPlayer 3"));
}

TEST_F(Possession, OneFaceoffWinPerDrop) {
  GameStatsPart stats{};
  gamestats = &stats;
  matchstate.tickflags |= kTickPuckDropped;
  PUCKGain(&gameobjects[8]);
  EXPECT_EQ(v(stats.teams[1].faceoffswon), 1);
  // The first gain uses up the dropped flag, so the second gain, by 3, counts as a faceoff win for
  // neither team.
  EXPECT_FALSE(matchstate.tickflags & kTickPuckDropped);
  PUCKGain(&gameobjects[3]);
  EXPECT_EQ(v(stats.teams[0].faceoffswon), 0);
  EXPECT_EQ(v(stats.teams[1].faceoffswon), 1);
  // stats lives on this test's stack, so the global pointer must be cleared before it goes. The
  // checks are EXPECT, which carry on after a failure, so this line is still reached.
  gamestats = nullptr;
}

// A turnover needs the puck to come from the other team's goalie in pass state 3. A pickup needs
// an opponent as last holder and at least 65 ticks loose. The remaining rows each miss one
// condition and must give neither cue.
TEST_F(Possession, GainCallsTurnoverOrPickupByThreshold) {
  struct Case {
    const char* name;
    int16_t passstate;
    int lastholder;
    int taker;
    int32_t counter;
    const char* want;  // nullptr: no cue
  };
  const Case cases[] = {
      {"TurnoverFromGoalie", 3, 6, 3, 0, "EVTurnoverCall 3"},
      {"NoTurnoverFromOwnGoalie", 3, 0, 3, -100, nullptr},
      {"PickupAfter65Loose", 0, 8, 3, -65, "EVPickupCall 3"},
      {"NoPickupAt64", 0, 8, 3, -64, nullptr},
      {"NoPickupFromTeamMate", 0, 4, 3, -200, nullptr},
  };
  for (const Case& c : cases) {
    // Without this, a cue from an earlier row would still be found in the trace.
    calltrace().clear();
    puck.carrier = -1;
    puck.passstate = c.passstate;
    matchstate.lastholder = static_cast<int16_t>(c.lastholder);
    PUCKSetCounter(puck, c.counter);
    PUCKGain(&gameobjects[c.taker]);
    const bool turnover = traced("EVTurnoverCall 3"), pickup = traced("EVPickupCall 3");
    if (!c.want) {
      EXPECT_FALSE(turnover || pickup) << c.name;
    } else {
      EXPECT_TRUE(traced(c.want)) << c.name;
    }
  }
}

TEST_F(Possession, PassToReceiverIsCompletedNotCuedAsPickup) {
  matchstate.passreceiver = 3;
  puck.passstate = kPossPass;
  matchstate.lastholder = 4;
  // 80 ticks is beyond the pickup threshold of 65, so time alone does not explain the missing cue.
  PUCKSetCounter(puck, -80);
  PUCKGain(&gameobjects[3]);
  EXPECT_FALSE(traced("EVPickupCall 3"));
}

TEST_F(Possession, AGiveAndGoKeepsTheController) {
  int32_t state = 1;
  // The state is the first 32 bits of the track, copied in and out bytewise with memcpy because
  // the field is not accessed as an int32_t.
  std::memcpy(&matchstate.carriertrack[0], &state, 4);
  PUCKGain(&gameobjects[3]);
  EXPECT_FALSE(traced("PCTLFollowPlayer 3"));
  // Only the human flag changes before the second gain: control now follows him, and the state
  // ends at 0. The puck is made loose again so that this is a new gain.
  gameobjects[3].flags1 |= kObjHuman;
  puck.carrier = -1;
  PUCKGain(&gameobjects[3]);
  EXPECT_TRUE(traced("PCTLFollowPlayer 3"));
  std::memcpy(&state, &matchstate.carriertrack[0], 4);
  EXPECT_EQ(state, 0);
}

// Goalie saves by catch-point kind: the effect and save code, pass state 3,
// his countdown 10.
struct SaveCase {
  const char* name;
  int kind;
  int32_t effect;
  int32_t codelow, codehigh;
};

class GoalieSave : public Possession, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(GoalieSave, EffectCodeAndPassState) {
  const SaveCase& c = GetParam();
  GameObject& g = gameobjects[0];
  puck.carrier = 9;  // an opponent carries: the kinds go straight to the table
  puck.y = 200.0f;
  puck.speed = 60.0f;
  g.ratings[5] = 30;
  g.ratings[14] = 0;
  rulesoptions = 2u << 25;
  seed(5);
  PUCKGoalieContact(&puck, &g, c.kind);
  EXPECT_EQ(v(puck.passstate), 3);
  EXPECT_EQ(v(g.countdown), 10);
  EXPECT_EQ(v(puck.carrier), -1);
  EXPECT_EQ(v(gameobjects[9].countdown), 20);
  bool effect = false;
  // The blank after the number makes the match exact for the effect, while the arguments after it
  // are ignored.
  for (const std::string& e : sfxcalls())
    if (e.rfind("AUDSFXPlayAux " + std::to_string(c.effect) + " ", 0) == 0) effect = true;
  EXPECT_TRUE(effect) << c.name;
  bool code = false;
  for (const std::string& e : calltrace()) {
    if (e.rfind("EVSaveCall ", 0) != 0) continue;
    // Skips the 11 characters of the prefix. Its trailing blank also keeps EVSaveCallB entries
    // out. 16386 is accepted for any kind, and if there are several calls the last one decides.
    const int v = std::stoi(e.substr(11));
    code = (v >= c.codelow && v <= c.codehigh) || v == 16386;
  }
  EXPECT_TRUE(code) << c.name;
}

// The kinds pair up: 4 and 6 share effect 20 and codes 16389 to 16391, 5 and 7 share effect 16 and
// 16392, and 9 and 14 share effect 18 and 16384.
INSTANTIATE_TEST_SUITE_P(
    Contacts, GoalieSave,
    ::testing::Values(SaveCase{"Blocker", 0, 19, 16385, 16385}, SaveCase{"Glove", 2, 17, 16394, 16394},
                      SaveCase{"LeftPad", 4, 20, 16389, 16391}, SaveCase{"RightPad", 5, 16, 16392, 16392},
                      SaveCase{"Skate", 6, 20, 16389, 16391}, SaveCase{"OtherSkate", 7, 16, 16392, 16392},
                      SaveCase{"Body", 9, 18, 16384, 16384}, SaveCase{"Shoulder", 14, 18, 16384, 16384}),
    [](const auto& info) { return std::string(info.param.name); });

// The rebound's direction lies within (d + 160) / 2 degrees either side of
// straight out of his net; d is 0 above skill 1.
TEST_F(Possession, ReboundSpreadsAroundStraightOut) {
  GameObject& g = gameobjects[0];  // defends -z: out is direction 0
  g.ratings[5] = 40;
  rulesoptions = 2u << 25;
  for (uint32_t s = 1; s < 300; s += 11) {
    puck.carrier = 9;
    puck.speed = 60.0f;
    puck.y = 50.0f;
    seed(s);
    PUCKGoalieContact(&puck, &g, 9);
    // The signed 16-bit view centres the angle on 0, so a direction just left or right of straight
    // out is a small number either way.
    const int32_t rel = static_cast<int16_t>(puck.direction);
    // 8192 units are 45 degrees. With d = 0 the spread is 160 / 2 = 80 degrees, or 14563 units,
    // with one more allowed for rounding.
    EXPECT_LE(std::abs(rel), 80 * 8192 / 45 + 1) << s;
    EXPECT_LT(v(puck.speed), 60.0f / 5.0f + 0.001f);
    EXPECT_FLOAT_EQ(v(puck.vy), -10.0f);
    EXPECT_EQ(v(matchstate.lastholder), 0);
  }
  GameObject& other = gameobjects[6];  // defends +z: turned a half turn
  other.ratings[5] = 40;
  // The carrier has to be an opponent of goalie 6 for this to be a save. Straight out is now
  // 0x8000, so the magnitude is at least 32768 - 14563 - 1 = 18204.
  puck.carrier = 3;
  puck.speed = 60.0f;
  seed(9);
  PUCKGoalieContact(&puck, &other, 9);
  EXPECT_GE(std::abs(static_cast<int32_t>(static_cast<int16_t>(puck.direction))), 0x8000 - 80 * 8192 / 45 - 1);
}

// The same kind 2 that gives a glove save elsewhere ends in possession when the puck is loose, on
// the ice and slow; the cue is then EVSaveCallB.
TEST_F(Possession, GoalieCoversALowSlowPuck) {
  GameObject& g = gameobjects[0];
  g.ratings[5] = 90;
  puck.carrier = -1;
  puck.y = 0.0f;
  puck.speed = 10.0f;
  puck.passstate = 0;
  PUCKGoalieContact(&puck, &g, 2);
  EXPECT_EQ(v(puck.carrier), 0);
  EXPECT_EQ(v(puck.passstate), kPossGoalie);
  EXPECT_TRUE(traced("EVSaveCallB 0"));
}

TEST_F(Possession, TeamMateCarrierIsNoSave) {
  puck.carrier = 3;
  seed(3);
  PUCKGoalieContact(&puck, &gameobjects[0], 2);
  EXPECT_EQ(v(puck.carrier), 3);
  // The contact is dropped before any draw, so the generator still holds the seed.
  EXPECT_EQ(v(matchstate.randomstate), 3u);
}

}  // namespace
}  // namespace animfx
