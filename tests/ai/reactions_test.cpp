// Player reactions on the animation banks the match loads: the reach and
// poke choice, the shot-block kind and start, the evasive turn by octants,
// the turn towards a point, and the handlers of the check, checked,
// recover and turn classes ending (or not ending) early.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/actions.h"
#include "ai/animcallbacks.h"
#include "ai/anim_testseam.h"
#include "match/boards.h"
#include "match/contact.h"
#include "match/matchparts.h"
#include "match/reactions.h"
#include "match/random.h"
#include "fixtures/random_seed.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;
using animfx::v;

using testutil::seedfor;

// Looks for an exact, whole entry in the shared call log. The log grows until a test clears it, so
// a test that cares which call made the entry clears it just before.
bool called(const std::string& entry) {
  const auto& c = animcalls();
  return std::find(c.begin(), c.end(), entry) != c.end();
}

// Puts twelve players on the ice on top of the animation fixture and lets tests hand a made-up
// animation state straight to an event handler.
class ReactionTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      // The away bit is cleared before it is set again, so players 0 to 5 are home and 6 to 11
      // away whatever the base fixture left; the other flag bits survive.
      p.flags1 = static_cast<uint8_t>((p.flags1 & ~kObjAway) | (n >= 6 ? kObjAway : 0));
      // The teams face off 6000 apart in z, with x running from -1800 for player 0 to 1500 for
      // player 11, so players of different teams start out of each other's reach.
      place(p, -1800.0f + 300.0f * static_cast<float>(n), n < 6 ? -3000.0f : 3000.0f, 0);
    }
    gameobjects[kPuck].carrier = -1;
  }
  // Builds the state by hand, so a handler can be tried at any frame without playing up to it. The
  // flags hold the finished bit or nothing; a test needing other bits overwrites them afterwards.
  ANIMSTAT state(GameObject& o, int32_t id, int16_t frame, bool done, uint16_t events = 0) {
    ANIMSTAT s{};
    s.object = &o;
    s.animid = id;
    s.descriptor = ANDescriptor(id);
    s.frame = frame;
    s.eventword = events;
    s.flags = done ? kAnimFinished : 0;
    return s;
  }
};

// The tests below call the handlers directly, so this one ties them to the class numbers by which
// the animation system finds them.
TEST(ReactionHandlers, TableSlots) {
  EXPECT_EQ(ANCallbackOfClass(27), PLYCheckAnimEvent);
  EXPECT_EQ(ANCallbackOfClass(28), PLYCheckedAnimEvent);
  EXPECT_EQ(ANCallbackOfClass(29), PLYRecoverAnimEvent);
  EXPECT_EQ(ANCallbackOfClass(30), PLYNullAnimEvent);
  EXPECT_EQ(ANCallbackOfClass(31), PLYTurnAnimEvent);
}

// Facing units are 65536 to a turn. A puck at (100, 300) is 18.4 degrees off, or 3356 units, and
// he turns to it fully; pucks 90 or 180 degrees off turn him only 0x2000, which is 45 degrees.
TEST_F(ReactionTest, ReachChoiceByTheTurnToThePuck) {
  struct C {
    const char* name;
    float px, pz;
    bool lefty, fast;
    int32_t anim;
    int16_t facing;
  };
  for (const C& c : {C{"ahead", 0, 300, false, false, 1046, 0}, C{"ahead fast", 100, 300, false, true, 1050, 3356},
                     C{"right", 300, 0, false, false, 1048, 0x2000}, C{"left", -300, 0, false, false, 1047, -0x2000},
                     C{"left handed right", 300, 0, true, false, 1047, 0x2000},
                     C{"behind", 0, -300, false, true, 1051, -0x2000}}) {
    GameObject& p = gameobjects[2];
    // Each reach changes the facing, so every case has to start again from facing 0.
    place(p, 0, 0, 0);
    // Handedness swaps the animation but not the turn: with the puck on the right, a right-hander
    // plays 1048 and a left-hander 1047, and both end at 0x2000.
    p.ratings[14] = c.lefty ? 1 : 0;
    gameobjects[kPuck].x = c.px;
    gameobjects[kPuck].z = c.pz;
    EXPECT_EQ(c.fast ? PLYReachAnimFast(&p) : PLYReachAnim(&p), c.anim) << c.name;
    EXPECT_EQ(head(p), c.anim) << c.name;
    EXPECT_NEAR(v(p.facing), c.facing, 8) << c.name;
    EXPECT_TRUE(p.flags1 & kObjBusy);
    EXPECT_FLOAT_EQ(v(GOMotion(p)->timefactor), c.fast ? 0.5f : 1.0f);
  }
}

TEST_F(ReactionTest, BoardBattleForThePuck) {
  GameObject& p = gameobjects[2];
  GameObject& carrier = gameobjects[8];
  place(p, 1900, 0, 0);
  // The carrier stands 150 in front and faces back at him, with the puck between the two and close
  // to the side boards.
  place(carrier, 1900, 150, 0x8000);
  gameobjects[kPuck].carrier = 8;
  gameobjects[kPuck].x = 1920;
  gameobjects[kPuck].z = 100;
  // The proximity bits are set by hand, first on one player and then on both, to show that the
  // battle needs both at the boards.
  GOMotion(p)->flags4 |= kProxNearBoards;
  EXPECT_EQ(PLYReachAnim(&p), 1046);  // the carrier is not at the boards
  GOMotion(carrier)->flags4 |= kProxNearBoards;
  const int32_t anim = PLYReachAnim(&p);
  // Either of the two turns is accepted here. What matters is the next step, where changing the
  // stick hand must give the other one.
  EXPECT_TRUE(anim == 1053 || anim == 1054);
  p.ratings[14] = 1;
  EXPECT_EQ(PLYReachAnim(&p), anim == 1053 ? 1054 : 1053);
}

// The home player defends the -z goal; the puck comes down the middle.
TEST_F(ReactionTest, ShotBlockKind) {
  GameObject& p = gameobjects[2];
  p.flags1 |= kObjDefendsMinusZ;
  place(p, 0, -3000, 0);
  GameObject& puck = gameobjects[kPuck];
  // Resets every puck field a case may have changed, so a case that needs a different value must
  // set it after this call. At 40 a step the puck covers the 2000 to the player in 50 steps.
  auto shoot = [&](float x, float y) {
    puck.x = x;
    puck.y = y;
    puck.z = -1000;
    puck.vx = 0;
    puck.vy = 0;
    puck.vz = -40;
    puck.objwork2 = 100;  // loose a long time: no sliding block
  };
  shoot(0, 0);
  EXPECT_EQ(PLYReactKind(&p), 2);
  shoot(150, 0);
  // Which number means which side is left open; the mirrored shot at x = -150 must then give the
  // other, 1 - side.
  const int side = PLYReactKind(&p);
  EXPECT_TRUE(side == 0 || side == 1);
  shoot(-150, 0);
  EXPECT_EQ(PLYReactKind(&p), 1 - side);
  shoot(150, 150);  // arrives at height 150: no block on the side
  EXPECT_EQ(PLYReactKind(&p), -1);
  shoot(0, 150);  // straight at him a block whatever the height
  EXPECT_EQ(PLYReactKind(&p), 2);
  // Fresh loose puck: half the time the sliding block.
  shoot(0, 0);
  puck.objwork2 = 10;
  // The sliding block depends on a random roll, so the seed is fixed to make the roll come out for
  // it each time.
  matchstate.randomstate = seedfor(2, 1);
  EXPECT_EQ(PLYReactKind(&p), 3);
  // One blocker a team.
  PAPlayAnim(&gameobjects[4], 1061, 0, 1.0f, 0, 1, 1);
  // Team-mate 4 is now playing 1061, the animation of block kind 1. This is the same shot that
  // gave kind 2 above, so only his block can turn the answer into -1.
  shoot(0, 0);
  EXPECT_EQ(PLYReactKind(&p), -1);
  // Moving away: none.
  PAStop(&gameobjects[4]);
  shoot(0, 0);
  // Must follow shoot(), which sets vz to -40. The team-mate was stopped first, so the direction
  // of the puck alone explains the refusal.
  puck.vz = 40;
  EXPECT_EQ(PLYReactKind(&p), -1);
}

TEST_F(ReactionTest, ShotBlockStarts) {
  GameObject& p = gameobjects[2];
  struct C {
    int kind;
    float speed;
    int32_t anim;
    bool down;
  };
  // Kinds 0 to 2 have one animation each, while kind 3 splits on speed: 5.9 still plays 1062 and
  // exactly 6 plays 1064.
  for (const C& c : {C{0, 0, 1060, true}, C{1, 0, 1061, true}, C{2, 0, 1063, false}, C{3, 5.9f, 1062, false},
                     C{3, 6, 1064, false}}) {
    place(p, 0, 0, 0);
    p.speed = c.speed;
    // Cleared for each case, or the down bit set by kind 0 would let kind 1 pass without setting
    // it.
    objsteering[2].flags33 = 0;
    PLYStartReaction(&p, c.kind);
    EXPECT_EQ(head(p), c.anim) << c.kind;
    if (c.down) {
      EXPECT_TRUE(objsteering[2].flags33 & kSteerDown) << c.kind;
    }
    EXPECT_TRUE(GOMotion(p)->flags2 & kMotion2Contact);
    EXPECT_TRUE(p.flags1 & kObjBusy);
  }
}

// Octants around a player facing +z (octant 0); for a right-handed player
// the first neighbour is octant 1 (towards +x).
TEST_F(ReactionTest, EvadeTurnByOctants) {
  struct C {
    const char* name;
    bool ahead, right, left;
    float speed;
    int result;
    int32_t anim;
  };
  // Speed matters as well as the octants: with opponents ahead and right, speed 20 gives 40 but
  // speed 5 gives 34. Opponents on both sides with nobody ahead cause no turn. The -1 is a filler,
  // not compared when the result is 0.
  for (const C& c : {C{"nobody", false, false, false, 20, 0, -1}, C{"both sides only", false, true, true, 20, 0, -1},
                     C{"ahead only slow", true, false, false, 5, 1, 35},
                     C{"ahead and right", true, true, false, 20, 1, 40},
                     C{"ahead and right slow", true, true, false, 5, 1, 34},
                     C{"right only", false, true, false, 20, 1, 40}, C{"left only", false, false, true, 20, 1, 41},
                     C{"all three", true, true, true, 20, 1, 34}}) {
    // Sends all opponents behind the player again, so those placed near him by the previous case
    // do not count in this one.
    for (int n = 6; n < 12; ++n) place(gameobjects[n], -1800.0f + 300.0f * static_cast<float>(n), -3500, 0);
    GameObject& p = gameobjects[2];
    place(p, 0, 0, 0);
    // Stops the turn started by the previous case, so that each case begins without an evasive
    // animation running.
    PAStop(&p);
    p.speed = c.speed;
    if (c.ahead) place(gameobjects[7], 0, 700, 0);
    if (c.right) place(gameobjects[8], 495, 495, 0);   // 700 at 45 degrees
    if (c.left) place(gameobjects[9], -495, 495, 0);
    // Kept for the cases with result 0, where the call must leave the current animation alone.
    const int32_t before = head(p);
    EXPECT_EQ(PLYEvadeTurn(&p), c.result) << c.name;
    EXPECT_EQ(head(p), c.result ? c.anim : before) << c.name;
  }
}

TEST_F(ReactionTest, OctantDistancesOfOpponentsOnly) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  place(gameobjects[8], 0, -500, 0);   // octant 4
  place(gameobjects[3], 500, 0, 0);    // a team-mate: not counted
  const std::array<int32_t, 8> d = PLYOctantDistances(&p);
  EXPECT_EQ(d[4], 500);
  // The +x direction is octant 2, two steps of 45 degrees from +z. The team-mate stands there at
  // 500, so 65535, the value of an octant without opponents, shows that he was passed over.
  EXPECT_EQ(d[2], 65535);
}

TEST_F(ReactionTest, TurnReactTowardsAPoint) {
  GameObject& p = gameobjects[2];
  GameObject& t = gameobjects[8];
  place(p, 0, 0, 0);
  place(t, 0, 500, 0);
  PLYTurnReact(&p, &t);
  const int32_t ahead = head(p);
  // With the target straight ahead and no special flags, one of several animations may be picked,
  // so any of the six passes. The later cases expect a single one.
  EXPECT_TRUE(ahead == 1040 || ahead == 1031 || ahead == 1032 || ahead == 1034 || ahead == 1033 || ahead == 1035);
  GOMotion(p)->flags4 |= kProxDeepCorner;
  place(p, 0, 0, 0);
  PLYTurnReact(&p, &t);
  EXPECT_EQ(head(p), 1043);
  place(t, 500, 0, 0);  // to his right, away from his stick: the first of each pair
  PLYTurnReact(&p, &t);
  EXPECT_EQ(head(p), 1045);
  // Drops the deep-corner bit, which would otherwise keep deciding the choice, so that the
  // backward skating case can be seen.
  GOMotion(p)->flags4 = 0;
  objsteering[2].flags33 |= kSteerBackward;
  p.speed = 20;
  PLYTurnReact(&p, &t);
  EXPECT_EQ(head(p), 1038);
  // The offset makes up the difference between his speed and the animation's nominal speed, so
  // that the two add up to the 20 he was already doing.
  EXPECT_FLOAT_EQ(v(GOMotion(p)->speedoffset), 20 - ANInfoNominalSpeed(1038));
  // Set again so that the second call starts as a backward one, whatever the first did to the bit.
  objsteering[2].flags33 |= kSteerBackward;
  p.speed = 5;
  PLYTurnReact(&p, &t);
  EXPECT_FLOAT_EQ(v(GOMotion(p)->speedoffset), -7.5f);
}

TEST_F(ReactionTest, CheckEndsAndReleasesBothLinks) {
  GameObject& c = gameobjects[2];
  GameObject& vic = gameobjects[8];
  place(c, 0, 0, 0);
  place(vic, 0, 140, 0x8000);
  // Starting the check sets up the pair link and the busy state that the rest of the test expects
  // to see released, hence an assertion that stops the test.
  ASSERT_EQ(PLYTryCheck(&c, &vic), 1);
  EXPECT_TRUE(vic.flags1 & kObjBusy);
  ANIMSTAT s = state(c, 1025, 10, true);
  // Starting the check may have logged calls of its own; only those made by the handler should
  // count.
  animcalls().clear();
  PLYCheckAnimEvent(&s);
  EXPECT_FALSE(GOMotion(c)->flags2 & kMotion2PairLink);
  // Only the checker's state is handed to the handler, so it must find the victim through the pair
  // and release him too. Otherwise he would stay busy with no partner.
  EXPECT_FALSE(GOMotion(vic)->flags2 & kMotion2PairLink);
  EXPECT_FALSE(vic.flags1 & kObjBusy);
  EXPECT_FALSE(c.flags1 & kObjBusy);
  EXPECT_TRUE(called("PAResumeLocomotion 1025"));
}

// A check whose partner lost the link makes no penalty judgment (the
// judgment would call one at every roll with the highest frequency).
TEST_F(ReactionTest, CheckWithALostLinkJudgesNothing) {
  GameObject& c = gameobjects[2];
  GameObject& vic = gameobjects[8];
  place(c, 0, 0, 0);
  place(vic, 0, 140, 0x8000);
  ASSERT_EQ(PLYTryCheck(&c, &vic), 1);
  rulesoptions = 5;
  // Stands in for the line-up lookup and returns all twelve players, ended by -1. The array is
  // static because the caller reads it after the function has returned.
  matchparts.LINEPositionList = [](int, int) -> const int8_t* {
    static const int8_t all[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1};
    return all;
  };
  for (TeamInGame& t : teamingame)
    for (int16_t& r : t.rosterstate) r = kRosterOnIce;
  int calls = 0;
  // The whistle hook is a plain function pointer, so its lambda cannot capture the local count. It
  // goes through this static pointer, which is aimed at the new count on every run.
  static int* counter = nullptr;
  counter = &calls;
  matchparts.RULWhistle = [](GameObject*, int, int) { ++*counter; };
  // Breaks the link on the victim's side only; the checker's own bit stays set, so the handler has
  // to look at both.
  GOMotion(vic)->flags2 &= static_cast<uint8_t>(~kMotion2PairLink);
  // The judgment involves a random roll, so one quiet call would prove little; fifty event frames
  // must all pass without a whistle.
  for (int i = 0; i < 50; ++i) {
    ANIMSTAT s = state(c, 1025, 6, false, 0x01);
    PLYCheckAnimEvent(&s);
  }
  EXPECT_EQ(calls, 0);
  // Linked, the judgment runs on the event frames.
  GOMotion(vic)->flags2 |= kMotion2PairLink;
  for (int i = 0; i < 200 && calls == 0; ++i) {
    // Cleared before every try so that nothing an earlier judgment left in these flags can hold
    // back the next.
    c.flags2 = 0;
    ANIMSTAT s = state(c, 1025, 6, false, 0x01);
    PLYCheckAnimEvent(&s);
  }
  EXPECT_GT(calls, 0);
}

TEST_F(ReactionTest, CheckedAnimationCutShortOnlyWhenHeSteers) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  const int32_t id = 1032;
  const int32_t cut = ANInfoCutFrame(id);
  ASSERT_NE(cut, kCueFrameUnset);
  // The first case uses the frame just before the cut, so the cut must lie above 0 for that frame
  // to exist.
  ASSERT_GT(cut, 0);
  struct C {
    int16_t frame;
    int32_t movement;
    uint16_t flags;
    bool ends;
  };
  // The cut needs three things together: the cut frame reached, movement state 2, and flag 0x20
  // clear. Each case that must not end fails exactly one of them.
  for (const C& c : {C{static_cast<int16_t>(cut - 1), 2, 0, false}, C{static_cast<int16_t>(cut), 2, 0, true},
                     C{static_cast<int16_t>(cut), 1, 0, false}, C{static_cast<int16_t>(cut), 0, 0, false},
                     C{static_cast<int16_t>(cut), 2, 0x20, false}}) {
    // Played again each time, since the case that ends puts him back into locomotion.
    PAPlayAnim(&p, id, 0, 1.0f, 0, 1, 1);
    GOMotion(p)->movementstate = c.movement;
    ANIMSTAT s = state(p, id, c.frame, false);
    s.flags = c.flags;
    animcalls().clear();
    PLYCheckedAnimEvent(&s);
    EXPECT_EQ(called("PAResumeLocomotion 1032"), c.ends) << c.frame << " " << c.movement << " " << c.flags;
  }
  // From frame 20 the body contact ends.
  GOMotion(p)->flags2 |= kMotion2Contact;
  ANIMSTAT s = state(p, id, 20, false);
  // The 0x20 flag rules out the early end, as in the last case above, so the contact bit must go
  // because of the frame number alone.
  s.flags = 0x20;
  PLYCheckedAnimEvent(&s);
  EXPECT_FALSE(GOMotion(p)->flags2 & kMotion2Contact);
}

TEST_F(ReactionTest, RecoverAndTurnHandlers) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  p.flags1 |= kObjBusy;
  ANIMSTAT s = state(p, 1046, 27, false);
  animcalls().clear();
  PLYRecoverAnimEvent(&s);
  EXPECT_TRUE(p.flags1 & kObjBusy);
  EXPECT_FALSE(called("PAResumeLocomotion 1046"));
  // One frame decides: at 27 he is still busy and nothing resumes, at 28 he is released although
  // the animation has not finished.
  s.frame = 28;
  PLYRecoverAnimEvent(&s);
  EXPECT_FALSE(p.flags1 & kObjBusy);
  // The carrier ends it at once.
  gameobjects[kPuck].carrier = 2;
  s.frame = 3;
  PLYRecoverAnimEvent(&s);
  EXPECT_TRUE(called("PAResumeLocomotion 1046"));
  // A carrier's turn goes on with the second turn.
  ANIMSTAT t = state(p, 1053, 15, true);
  PLYTurnAnimEvent(&t);
  // Each first turn has its own follow-up for a carrier, 1053 to 1056 and 1054 to 1055, so the
  // pair must not be mixed up.
  EXPECT_EQ(head(p), 1056);
  t = state(p, 1054, 15, true);
  PLYTurnAnimEvent(&t);
  EXPECT_EQ(head(p), 1055);
  gameobjects[kPuck].carrier = -1;
  // With nobody carrying the puck, the same finished turn has no follow-up. The bit is set
  // beforehand so that its clearing shows the default end ran.
  objsteering[2].flags33 |= kSteerDown;
  t = state(p, 1054, 15, true);
  PLYTurnAnimEvent(&t);
  EXPECT_FALSE(objsteering[2].flags33 & kSteerDown);  // the default end
}

}  // namespace
