// The values one game tick computes, on a small scene arranged by hand: the
// distances to the puck, the nearest skater of each side, the near-puck bit
// with its two thresholds, time on ice, the object countdowns and
// start-of-tick copies, the puck in the referee's hand or on a stick, the
// once-a-second rules, the referee-idle flag, the coach's clock checks and
// the period end with its ditty.
#include "play_fixture.h"

#include "match/gameclock.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Objective codes the tick tests.
constexpr int8_t kDeflector = 34;
constexpr int8_t kChase = 3;  // any code other than the deflector's
// The organ's period-end ditty and the stoppage the period end whistles.
constexpr int kPeriodEndDitty = 0x103;
constexpr int kPeriodEndStoppage = 1;
// Steering byte 29, bit 1: the skater is near the puck.
constexpr uint8_t kNearPuck = 0x02;

class TickValues : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    audiocalls().clear();
    // Everybody on the ice far from the puck, with no controller and no
    // roster slot; the goalies are 0 and 6. The puck is loose at centre ice
    // and the clock shows 1:40 of a live first period.
    for (int n = 0; n < kNumObjects; ++n) {
      GameObject& o = gameobjects[n];
      o.index = static_cast<uint8_t>(n);
      o.controller = -1;
      o.rosterslot = 255;
      o.position = static_cast<int16_t>(n < 12 ? n % 6 : 0);
      if (n >= kAwayFirst && n < 12) o.flags1 = kObjAway;
      place(n, 2000, 4000);
    }
    place(kPuck, 0, 0);
    gameobjects[kPuck].carrier = -1;
    matchstate.period = 0;
    matchstate.secondsleft = 100;
    matchstate.tickcountdown = 5;
  }

  static void place(int n, int32_t x, int32_t z) {
    GameObject& o = gameobjects[n];
    o.ix = x;
    o.iz = z;
    o.x = static_cast<float>(x);
    o.z = static_cast<float>(z);
  }
  // Puts an object dz units from the puck along z.
  static void behindpuck(int n, int32_t dz) {
    place(n, gameobjects[kPuck].ix, gameobjects[kPuck].iz - dz);
  }
  static void settop(int n, int8_t code) {
    GameObject& o = gameobjects[n];
    o.objcodes[o.objindex & 7] = code;
  }
  static bool near(int n) { return (objsteering[n].flags29 & kNearPuck) != 0; }
  static void setnear(int n, bool on) {
    objsteering[n].flags29 = static_cast<uint8_t>(on ? kNearPuck : 0);
  }
  static void stopplay() { matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayStopped); }
  static int seconds(int side, int slot) { return gamestats->players[side][slot].seconds; }

  static bool traced(const std::string& call) {
    const auto& trace = calltrace();
    return std::find(trace.begin(), trace.end(), call) != trace.end();
  }
  static bool played(const std::string& call) {
    const auto& calls = audiocalls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

TEST_F(TickValues, DistanceAngleAndQuarterDistanceToThePuck) {
  place(kPuck, 100, -200);
  place(1, 100, 400);    // straight up the rink from the puck: dz -600
  place(2, -301, -200);  // across the rink: dx 401
  place(3, 501, -200);   // dx -401: the quarter rounds toward minus infinity
  place(7, -200, -600);  // dx 300, dz 400
  place(kReferee, 100, -1200);
  GLTick();

  struct Want {
    int n;
    int32_t dist;
    int16_t angle;
    int32_t qdist;
  } const want[] = {
      {1, 600, static_cast<int16_t>(0x8000), 150 * 150},
      {2, 401, 0x4000, 100 * 100},
      {3, 401, static_cast<int16_t>(0xC000), 101 * 101},
      {7, 500, 0x1A38, 75 * 75 + 100 * 100},  // atan(3/4) of a turn
      {kReferee, 1000, 0, 250 * 250},
  };
  for (const Want& w : want) {
    SCOPED_TRACE(w.n);
    EXPECT_EQ(v(gameobjects[w.n].puckdist), w.dist);
    EXPECT_EQ(v(gameobjects[w.n].puckangle), w.angle);
    EXPECT_EQ(v(gameobjects[w.n].puckqdist), w.qdist);
  }
}

TEST_F(TickValues, NearestSkaterOfEachSide) {
  behindpuck(0, 0);  // the home goalie on the puck is no skater
  behindpuck(1, 600);
  behindpuck(2, 400);
  gameobjects[2].flags1 |= kObjBusy;  // busy: not counted
  behindpuck(3, 404);
  behindpuck(4, 40);
  gameobjects[4].flags2 = 0x04;  // leaving the ice: not counted
  behindpuck(5, 404);            // as near as 3: the first one keeps it
  behindpuck(9, 1023);           // the only away skater in reach
  GLTick();

  EXPECT_EQ(v(teamingame[0].nearest), 3);
  EXPECT_EQ(v(teamingame[0].nearestqdist), 101 * 101);
  EXPECT_EQ(v(teamingame[0].goalie), 0);
  EXPECT_EQ(v(teamingame[1].nearest), 9);
  EXPECT_EQ(v(teamingame[1].nearestqdist), 255 * 255);
  EXPECT_EQ(v(teamingame[1].goalie), 6);

  // A quarter distance of 65535 or more is never the nearest.
  behindpuck(9, 1024);
  GLTick();
  EXPECT_EQ(v(teamingame[1].nearest), -1);
  EXPECT_EQ(v(teamingame[1].nearestqdist), 65535);
}

// The near-puck bit: set within 384 units, kept within 576 once set.
TEST_F(TickValues, NearPuckBitHasTwoThresholds) {
  struct Case {
    int n;
    int32_t dist;
    bool before;
    int8_t objective;
    bool after;
  } const cases[] = {
      {1, 383, false, kChase, true},      {2, 384, false, kChase, false},
      {3, 500, false, kChase, false},     {4, 500, true, kChase, true},
      {5, 575, true, kChase, true},       {7, 576, true, kChase, false},
      {8, 700, true, kDeflector, true},   {9, 700, true, kChase, false},
      {10, 700, false, kDeflector, false}, {11, 0, false, kChase, true},
  };
  for (const Case& c : cases) {
    behindpuck(c.n, c.dist);
    setnear(c.n, c.before);
    settop(c.n, c.objective);
  }
  GLTick();
  for (const Case& c : cases)
    EXPECT_EQ(near(c.n), c.after) << "skater " << c.n << " at " << c.dist << (c.before ? " near" : " not near");
}

TEST_F(TickValues, NearPuckBitIsClearedWhilePlayIsStoppedExceptForADeflector) {
  behindpuck(1, 100);
  setnear(1, true);
  settop(1, kChase);
  behindpuck(2, 100);
  setnear(2, true);
  settop(2, kDeflector);
  behindpuck(3, 100);
  stopplay();
  GLTick();
  EXPECT_FALSE(near(1));
  EXPECT_TRUE(near(2));
  EXPECT_FALSE(near(3));
}

TEST_F(TickValues, TimeOnIceIsCreditedOnceAGameSecond) {
  // Home: goalie slot 18, skaters in slots 3 and 4 (4 off the ice). Away:
  // the goalie (slot 18) pulled, an extra attacker (position 6) in slot 5,
  // a skater without a roster slot.
  gameobjects[0].rosterslot = 18;
  gameobjects[1].rosterslot = 3;
  gameobjects[2].rosterslot = 4;
  gameobjects[2].position = -1;
  gameobjects[6].rosterslot = 18;
  teamingame[1].linestate = static_cast<int16_t>(0xFF00);
  gameobjects[8].rosterslot = 5;
  gameobjects[8].position = 6;
  for (int side = 0; side < 2; ++side)
    for (int slot = 0; slot < 20; ++slot) gamestats->players[side][slot].seconds = 40;

  matchstate.secondpulse = 5;
  GLTick();  // no game second elapsed
  EXPECT_EQ(seconds(0, 3), 40);

  matchstate.secondpulse = 0;  // the penalty clock's pulse falls due
  GLTick();
  EXPECT_EQ(seconds(0, 18), 41);
  EXPECT_EQ(seconds(0, 3), 41);
  EXPECT_EQ(seconds(0, 4), 40);
  EXPECT_EQ(seconds(1, 18), 40);
  EXPECT_EQ(seconds(1, 5), 41);
  for (int slot : {0, 1, 2, 6, 19}) EXPECT_EQ(seconds(0, slot), 40) << slot;

  // The last second of the period still counts.
  matchstate.secondsleft = 0;
  matchstate.tickcountdown = 5;
  matchstate.secondpulse = 0;
  GLTick();
  EXPECT_EQ(seconds(0, 3), 42);
  // Nothing at 0:00, nor while a replay runs.
  matchstate.tickcountdown = 0;
  stopplay();
  matchstate.secondpulse = 0;
  GLTick();
  EXPECT_EQ(seconds(0, 3), 42);
  matchstate.secondsleft = 50;
  matchstate.playflags = 0;
  RPForcePlayback(true);
  matchstate.secondpulse = 0;
  GLTick();
  RPForcePlayback(false);
  EXPECT_EQ(seconds(0, 3), 42);
}

TEST_F(TickValues, CountdownsRunDownToZeroAndStop) {
  struct Case {
    int n;
    int32_t countdown;
    int16_t shortcountdown;
    int32_t afterone, aftertwo;
    int16_t shortafterone, shortaftertwo;
  } const cases[] = {
      {1, 2, 2, 1, 0, 1, 0},       {2, 1, 1, 0, 0, 0, 0},      {3, 0, 0, 0, 0, 0, 0},
      {4, 300, 7, 299, 298, 6, 5}, {kReferee, 1, 3, 0, 0, 2, 1}, {kPuck, 2, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    gameobjects[c.n].countdown = c.countdown;
    gameobjects[c.n].shortcountdown = c.shortcountdown;
  }
  // A player off the ice keeps his.
  gameobjects[5].position = -1;
  gameobjects[5].countdown = 9;
  gameobjects[5].shortcountdown = 9;

  GLTick();
  for (const Case& c : cases) {
    EXPECT_EQ(v(gameobjects[c.n].countdown), c.afterone) << c.n;
    EXPECT_EQ(v(gameobjects[c.n].shortcountdown), c.shortafterone) << c.n;
  }
  GLTick();
  for (const Case& c : cases) {
    EXPECT_EQ(v(gameobjects[c.n].countdown), c.aftertwo) << c.n;
    EXPECT_EQ(v(gameobjects[c.n].shortcountdown), c.shortaftertwo) << c.n;
  }
  EXPECT_EQ(v(gameobjects[5].countdown), 9);
  EXPECT_EQ(v(gameobjects[5].shortcountdown), 9);
}

TEST_F(TickValues, APuckInTheRefereesHandTakesHisPosition) {
  GameObject& ref = gameobjects[kReferee];
  ref.x = -250.5f;
  ref.z = -3000.25f;
  ref.ix = -251;
  ref.iz = -3000;
  // He stands where he wants to be.
  objsteering[kReferee].tx = -251;
  objsteering[kReferee].tz = -3000;
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = kReferee;
  puck.prevz = 1234;
  GLTick();
  EXPECT_EQ(v(puck.x), -250.5f);
  EXPECT_EQ(v(puck.z), -3000.25f);
  EXPECT_EQ(v(puck.ix), -251);  // rounded away from zero
  EXPECT_EQ(v(puck.iz), -3000);
  EXPECT_EQ(v(puck.prevz), -3000);  // the low 16 bits of his z
}

TEST_F(TickValues, ACarriedPuckTakesTheCarriersSpeedAndDirection) {
  gameobjects[4].speed = 7.5f;
  gameobjects[4].direction = 0x1234;
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = 4;
  puck.speed = 1.0f;
  puck.direction = 0;
  calltraceon = true;
  GLTick();
  calltraceon = false;
  EXPECT_EQ(v(puck.speed), 7.5f);
  EXPECT_EQ(v(puck.direction), 0x1234);
  EXPECT_EQ(v(glcarrierstart), 4);
  // Placed at his stick, not moved by its own physics.
  EXPECT_TRUE(traced("PKAttachToStick"));
  EXPECT_FALSE(traced("PAPhysicsStep 13"));
}

TEST_F(TickValues, EveryObjectStartsTheTickFromWhereItIs) {
  struct Case {
    int n;
    int16_t position;
  } const cases[] = {{2, 2}, {5, -1}, {kReferee, 0}, {kPuck, 0}, {kNetPlusZ, 0}};
  for (const Case& c : cases) {
    GameObject& o = gameobjects[c.n];
    o.position = c.position;
    o.x = 10.5f + c.n;
    o.y = 2.25f;
    o.z = -30.75f - c.n;
    o.vx = 1.5f;
    o.vz = -0.5f;
    o.facing = static_cast<int16_t>(0x4000 + c.n);
    o.startx = o.starty = o.startz = o.startvx = o.startvz = o.startfacing = -999.0f;
    objsteering[c.n].tickclear = 0xFF;
    objsteering[c.n].flags29 = 0x03;
  }
  GLTick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const GameObject& o = gameobjects[c.n];
    EXPECT_EQ(v(o.startx), 10.5f + c.n);
    EXPECT_EQ(v(o.starty), 2.25f);
    EXPECT_EQ(v(o.startz), -30.75f - c.n);
    EXPECT_EQ(v(o.startvx), 1.5f);
    EXPECT_EQ(v(o.startvz), -0.5f);
    EXPECT_EQ(v(o.startfacing), static_cast<float>(0x4000 + c.n));
    EXPECT_EQ(v(objsteering[c.n].tickclear), 0);
    // Bit 0 of steering byte 29 is cleared for objects on the ice only.
    EXPECT_EQ(objsteering[c.n].flags29 & 0x01, c.position < 0 ? 0x01 : 0x00);
  }
}

// The decoded input belongs to the object whose controller was read: an
// object without a controller sees none, also right after a human player.
TEST_F(TickValues, AComputerPlayerSeesNoInputOfTheHumanBeforeHim) {
  static std::vector<DecodedInput> seen;
  seen.assign(kNumObjects, DecodedInput{-1, -1, -1, -1});
  matchparts.CMAPReadController = [](int) { cmapinput = DecodedInput{1, 2, 3, 4}; };
  matchparts.AIRunObjective = [](GameObject* o, int) { seen[o->index] = cmapinput; };
  gameobjects[2].controller = 2;
  for (int n : {2, 3}) settop(n, kChase);
  GLTick();
  EXPECT_EQ(seen[2].input, 1);
  EXPECT_EQ(seen[2].held, 4);
  EXPECT_EQ(seen[3].input, 0);
  EXPECT_EQ(seen[3].pressed, 0);
  EXPECT_EQ(seen[3].changed, 0);
  EXPECT_EQ(seen[3].held, 0);
}

TEST_F(TickValues, NetsSlideOnlyWhilePlayIsStopped) {
  calltraceon = true;
  GLTick();
  EXPECT_FALSE(traced("COLNetSlide 14"));
  EXPECT_FALSE(traced("COLNetSlide 15"));
  calltrace().clear();
  stopplay();
  GLTick();
  calltraceon = false;
  EXPECT_TRUE(traced("COLNetSlide 14"));
  EXPECT_TRUE(traced("COLNetSlide 15"));
  EXPECT_FALSE(traced("COLNetSlide 13"));
}

// Once a game second, unless a penalty stoppage is served: the goalie-pull
// tick, and with line changes on bench recovery.
TEST_F(TickValues, GoaliePullAndBenchRecoveryOnceAGameSecond) {
  struct Case {
    bool second;
    int32_t stoppage;
    uint32_t rules;
    bool pull, recover;
  } const cases[] = {
      {false, 0, 1u << 9, false, false}, {true, 0, 0, true, false},   {true, 0, 1u << 9, true, true},
      {true, 0, 2u << 9, true, true},    {true, 1, 1u << 9, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "second " << c.second << " stoppage " << c.stoppage << " rules " << c.rules);
    // The penalty clock's pulse falls due on this tick or not.
    matchstate.playflags = 0;
    matchstate.secondpulse = c.second ? 0 : 5;
    matchstate.penaltystoppage = static_cast<int16_t>(c.stoppage);
    rulesoptions = c.rules;
    calltrace().clear();
    calltraceon = true;
    GLTickRules();
    calltraceon = false;
    EXPECT_EQ(traced("LINEGoaliePullTick"), c.pull);
    EXPECT_EQ(traced("LINEBenchRecover"), c.recover);
  }
}

// The referee is idle while play is stopped and nothing is pending for him.
TEST_F(TickValues, RefereeIdleOnlyWhenNothingIsPending) {
  constexpr int8_t kCallPenalty = 54, kPointGoal = 55, kPickUp = 52;
  struct Case {
    const char* what;
    bool stopped;
    uint8_t situation;
    int16_t signalhold;
    uint8_t whistle;
    int8_t objective;
    int32_t idle;
  } const cases[] = {
      {"nothing pending", true, 0, -1, 0, kPickUp, 1},
      {"play live", false, 0, -1, 0, kPickUp, 0},
      {"situation bit 0", true, 0x01, -1, 0, kPickUp, 0},
      {"other situation bits", true, 0xFE, -1, 0, kPickUp, 1},
      {"signal hold 0", true, 0, 0, 0, kPickUp, 0},
      {"signal hold running", true, 0, 25, 0, kPickUp, 0},
      {"a call queued", true, 0, -1, 16, kPickUp, 0},
      {"calling a penalty", true, 0, -1, 0, kCallPenalty, 0},
      {"pointing at the goal", true, 0, -1, 0, kPointGoal, 0},
  };
  for (const Case& c : cases) {
    matchstate.playflags = c.stopped ? kPlayStopped : 0;
    matchstate.situationflags = c.situation;
    matchstate.refsignalhold = c.signalhold;
    matchstate.whistlequeue[0].type = c.whistle;
    settop(kReferee, c.objective);
    glrefereeidle = -1;
    GLUpdateObjects();
    EXPECT_EQ(glrefereeidle, c.idle) << c.what;
  }
}

// The controller sampler runs on another thread and reads a published copy
// of the match state: a frame publishes it again after every tick.
TEST_F(TickValues, TheStateIsPublishedAfterEveryTick) {
  static bool live = false;
  static int due = 0;
  live = false;
  due = 1;
  ctlops = ControlTimerOps{[] {}, [] {},
                           [](TickInput* in) {
                             *in = TickInput{};
                             return due > 0 ? (--due, 1) : 0;
                           }};
  matchparts.GFUpdate = [] {
    live = true;
    return 0;
  };
  matchparts.GFIsPlayLive = [] { return live ? 1 : 0; };
  GLRunFrame();
  EXPECT_TRUE(CTRLPublishedState().playlive);
}

// The computer coach reviews strategy when the clock reaches these seconds:
// in the third period at 10, 5, 3, 2 and 1 minutes, in the second at 10.
TEST_F(TickValues, TheCoachChecksAtItsExactSeconds) {
  static std::vector<int> at;
  matchparts.LINECoachByClock = [](int minutes) {
    at.push_back(matchstate.secondsleft);
    EXPECT_EQ(minutes, matchstate.secondsleft / 60);
  };
  const std::pair<int, std::vector<int>> cases[] = {
      {0, {}}, {1, {600}}, {2, {600, 300, 180, 120, 60}}, {3, {}}};
  for (const auto& [period, seconds] : cases) {
    SCOPED_TRACE(period);
    at.clear();
    matchstate.period = static_cast<int16_t>(period);
    matchstate.secondsleft = 1200;
    matchstate.tickcountdown = 0;
    while (!GameClockPeriodOver()) GameClockTick();
    EXPECT_EQ(at, seconds);
  }
}

TEST_F(TickValues, TheTickThatReachesZeroEndsThePeriodWithItsDitty) {
  matchstate.secondsleft = 0;
  matchstate.tickcountdown = 2;
  GLTick();  // 0:00 and one tick
  EXPECT_FALSE(played("DITPlay " + std::to_string(kPeriodEndDitty)));
  EXPECT_EQ(v(matchstate.stoppagetype), 0);

  calltraceon = true;
  GLTick();  // reaches 0:00
  calltraceon = false;
  EXPECT_EQ(v(matchstate.tickcountdown), 0);
  EXPECT_EQ(audiocalls(), std::vector<std::string>{"DITPlay " + std::to_string(kPeriodEndDitty)});
  const auto& trace = calltrace();
  const auto stop = std::find(trace.begin(), trace.end(), "DITStop");
  ASSERT_NE(stop, trace.end());
  ASSERT_NE(stop + 1, trace.end());
  EXPECT_EQ(*(stop + 1), "DITPlay " + std::to_string(kPeriodEndDitty));  // silence first
  EXPECT_EQ(v(matchstate.stoppagetype), kPeriodEndStoppage);
  // The whistle is queued; the next tick's watch puts play dead before the
  // clock is looked at again, so nothing more happens at 0:00.
  EXPECT_EQ(matchstate.whistlequeue[0].type, kPeriodEndStoppage);
  audiocalls().clear();
  GLTick();
  EXPECT_TRUE(matchstate.playflags & kPlayStopped);
  EXPECT_TRUE(audiocalls().empty());
  EXPECT_EQ(matchstate.whistlequeue[1].type, 0);
}

}  // namespace
