// Fights: the reach boxes and the damage table, the start of a fight move,
// the glove drop, punches that connect, miss, clinch or knock out, the
// team-code exceptions, and the chain of fight animations at their ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ai/actions.h"
#include "ai/animcallbacks.h"
#include "ai/fights.h"
#include "arena/arena_testseam.h"
#include "arena/hud.h"
#include "arena/present.h"
#include "match/calltrace.h"
#include "match/fight.h"
#include "match/playgame.h"
#include "match/random.h"
#include "movement_fixture.h"
#include "shell/gameinfo.h"
#include "sound/audio_testseam.h"

namespace {

using animfx::MovementTest;

// Compares the whole entry, arguments included; count() below is for calls whose later arguments
// may vary.
bool has(const std::vector<std::string>& calls, const std::string& text) {
  return std::find(calls.begin(), calls.end(), text) != calls.end();
}
// Counts entries that begin with the prefix; rfind at position 0 does not look further into the
// text.
int count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// ---- tables ------------------------------------------------------------------------------

TEST(FightTables, HandlerSlot) { EXPECT_EQ(ANCallbackOfClass(52), FIGHTCallback); }

// The first number is the reach across, the second the reach in height. The grab 2825 has the
// largest box listed, 144 both ways, while 2824 reaches higher (96) than it does across (80).
TEST(FightTables, ReachBoxes) {
  struct C {
    int32_t id;
    float across, height;
  };
  for (const C& c : {C{2821, 96, 80}, C{2822, 96, 80}, C{2833, 96, 80}, C{2834, 96, 80}, C{2824, 80, 96},
                     C{2825, 144, 144}, C{2819, 80, 80}, C{2830, 80, 80}, C{2849, 80, 80}}) {
    const FightReach r = FIGHTReachBox(c.id);
    EXPECT_FLOAT_EQ(r.across, c.across) << c.id;
    EXPECT_FLOAT_EQ(r.height, c.height) << c.id;
  }
}

TEST(FightTables, Guards) {
  // Walks the whole range of ids, so an animation wrongly taken for a guard fails as surely as a
  // missing one.
  for (int32_t id = 2816; id <= 2850; ++id)
    EXPECT_EQ(FIGHTIsGuard(id), id == 2820 || id == 2823 || id == 2832 || id == 2835) << id;
}

// The four values are damage, reaction animation, reach angle and crowd reaction. The fresh flag
// can change the whole row: 2819 costs 4 and plays 2820 when fresh, but costs nothing and plays
// 2848 when not. A row with reaction 0, such as 2821, starts no animation on the opponent.
TEST(FightTables, DamageByPunch) {
  struct C {
    int32_t id;
    bool fresh;
    FightBlow want;
  };
  for (const C& c : {C{2819, true, {4, 2820, -1, 10}}, C{2819, false, {0, 2848, -1, 10}},
                     C{2821, true, {3, 0, 10012, 8}}, C{2849, false, {0, 0, 4551, 8}},
                     C{2822, true, {4, 2823, -1, 10}}, C{2822, false, {0, 2850, -1, 10}},
                     C{2824, true, {3, 0, 11832, 8}}, C{2824, false, {0, 0, -1, 8}},
                     C{2830, false, {5, 2835, -1, 10}}, C{2831, true, {4, 2832, -1, 10}},
                     C{2833, false, {3, 0, 11832, 9}}, C{2834, true, {4, 2835, -1, 10}},
                     C{2825, true, {0, 0, -1, 10}}, C{2826, true, {0, 0, -1, 10}}}) {
    const FightBlow b = FIGHTBlow(c.id, c.fresh);
    EXPECT_EQ(animfx::v(b.damage), c.want.damage) << c.id << " " << c.fresh;
    EXPECT_EQ(animfx::v(b.reaction), c.want.reaction) << c.id << " " << c.fresh;
    EXPECT_EQ(animfx::v(b.reach), c.want.reach) << c.id << " " << c.fresh;
    EXPECT_EQ(animfx::v(b.crowd), c.want.crowd) << c.id << " " << c.fresh;
  }
}

// ---- two fighters ------------------------------------------------------------------------

class FightTest : public MovementTest {
 protected:
  // Objects 3 and 9 become each other's partner with 20 strength apiece, and the puck's fighting
  // flag marks the fight as running. With fightera 3, p owns slot 0 of the fight record and o slot
  // 1. The strengths are set before the record is cleared and still hold afterwards, so they are
  // not kept in it.
  void SetUp() override {
    MovementTest::SetUp();
    calltraceon = true;
    p = &gameobjects[3];
    o = &gameobjects[9];
    p->partner = 9;
    o->partner = 3;
    FIGHTSetStrength(p, 20);
    FIGHTSetStrength(o, 20);
    gameobjects[kPuck].flags2 |= kObjFighting;
    fightstate = FightState{};
    fightstate.fightera = 3;
    // 98 serves as a marker: a different value later shows that a fighter has chosen his mode
    // again.
    fightstate.aimode[0] = fightstate.aimode[1] = 98;
  }
  // A test may point a team link at a block it owns itself. That block is gone once the test body
  // returns, so the pointers must be cleared before anything follows them.
  void TearDown() override {
    teamlinks[0].teamblock = teamlinks[1].teamblock = nullptr;
    MovementTest::TearDown();
  }
  // Face to face d apart along z, the opponent in his stance, the puncher
  // in a punch at its hit frame. The generated punches put the fist about
  // 50 ahead of the puncher at the hit frame, and a standing neck lies 23
  // in front of its body: 80 apart every box reaches.
  ANIMSTAT* squareup(int32_t punch, float d, int32_t opponentanim = 2838) {
    place(*p, 0.0f, 0.0f, 0);
    place(*o, 0.0f, d, 0x8000);
    PAPlayAnim(o, opponentanim, kAnimLoop | kAnimCallEveryFrame, 1.0f, 0, 0, 1);
    PAPlayAnim(p, punch, kAnimCallEveryFrame, 1.0f, 0, 0, 1);
    ANIMSTAT* s = ANState(animchaincells[p->index]);
    int32_t frame = 0;
    // ANSetFrame refreshes the event bits, so stepping through the frames finds the first one with
    // the hit bit 0x01. If none of the 40 has it, frame stays 0.
    for (int32_t f = 0; f < 40; ++f) {
      ANSetFrame(s, f);
      if (s->eventword & 0x01) {
        frame = f;
        break;
      }
    }
    // Needed when the loop found no hit frame and left the animation at frame 39.
    ANSetFrame(s, frame);
    // Both fighters have just been moved and given new frames, so a pose kept from before must not
    // be used to measure the reach.
    GOMotion(*p)->flags2 = static_cast<uint8_t>(GOMotion(*p)->flags2 & ~kMotion2PoseValid);
    GOMotion(*o)->flags2 = static_cast<uint8_t>(GOMotion(*o)->flags2 & ~kMotion2PoseValid);
    // This is the live state in the puncher's chain, so edits to it count for the next callback.
    // Read what you need from it before a call that may change his animation.
    return s;
  }
  uint8_t flags4(const GameObject* x) const { return GOMotion(*x)->flags4; }
  GameObject* p = nullptr;
  GameObject* o = nullptr;
};

// A busy fighter keeps his unfinished animation unless kFightForce is given. The busy flag follows
// the newest call: kFightBusy sets it, and the forced call without it clears it.
TEST_F(FightTest, PlayAnimBusyForceAndSlow) {
  FIGHTPlayAnim(p, 2838, kFightBusy);
  EXPECT_EQ(head(*p), 2838);
  EXPECT_TRUE(p->flags1 & kObjBusy);
  FIGHTPlayAnim(p, 2819, 0);  // busy and unfinished: nothing
  EXPECT_EQ(head(*p), 2838);
  FIGHTPlayAnim(p, 2819, kFightForce);
  EXPECT_EQ(head(*p), 2819);
  EXPECT_FALSE(p->flags1 & kObjBusy);
  const ANIMSTAT* s = ANState(animchaincells[p->index]);
  EXPECT_TRUE(s->flags & kAnimCallEveryFrame);
  // The same animation still running is not restarted.
  ANSetFrame(ANState(animchaincells[p->index]), 5);
  // Frame 5 is kept, so asking again for the running animation does not throw it back to its
  // start.
  FIGHTPlayAnim(p, 2819, 0);
  EXPECT_EQ(ANState(animchaincells[p->index])->frame, 5);
  // Slow: time factor 0.7, the punch flags cleared.
  GOMotion(*p)->flags4 |= kMotion4FightConnected | kMotion4FightMissed;
  // No force is needed here, because the forced call above left him not busy.
  FIGHTPlayAnim(p, 2822, kFightSlow);
  EXPECT_EQ(head(*p), 2822);
  EXPECT_FALSE(flags4(p) & (kMotion4FightConnected | kMotion4FightMissed));
  EXPECT_FLOAT_EQ(animfx::v(GOMotion(*p)->timefactor), 0.7f);
}

// The drop is played busy so that no ordinary move can replace it, and with a callback every
// frame, which lets the fight handler act when it ends.
TEST_F(FightTest, DropGloves) {
  presentcalls().clear();
  FIGHTDropGloves(p);
  EXPECT_EQ(head(*p), 2843);
  EXPECT_TRUE(p->flags1 & kObjBusy);
  EXPECT_TRUE(ANState(animchaincells[p->index])->flags & kAnimCallEveryFrame);
  EXPECT_TRUE(has(presentcalls(), "PMSetFaceExpression 1"));
  EXPECT_TRUE(has(presentcalls(), "PMSetFaceDetail 1"));
  EXPECT_TRUE(has(presentcalls(), "PMSetEyesClosed 0"));
  EXPECT_TRUE(has(presentcalls(), "PMClearStanceFlag"));
  // The stick leaves his hands with the gloves.
  EXPECT_EQ(GOModel(*p)->stickinhands, 0);
}

// The row for a fresh 2819 is traced through: 4 off the opponent's 20 leaves 16, he plays 2820,
// and the crowd reacts with 10.
TEST_F(FightTest, PunchConnectsByTheTable) {
  presentcalls().clear();
  ANIMSTAT* s = squareup(2819, 80.0f);
  FIGHTPunchContact(p, s);
  EXPECT_TRUE(flags4(p) & kMotion4FightConnected);
  EXPECT_FALSE(flags4(p) & kMotion4FightMissed);
  EXPECT_EQ(FIGHTStrength(o), 16);
  EXPECT_EQ(head(*o), 2820);
  EXPECT_TRUE(o->flags1 & kObjBusy);
  // The opponent's meter (he is not the first fighter) flashes.
  EXPECT_EQ(OVMeterState(1).counter, playsettings.accelerator ? 3 : 15);
  // The fight record notes the contact and the landed punch (p is fighter A).
  EXPECT_EQ(fightstate.contact[0], 1);
  EXPECT_EQ(fightstate.outcome[0], 1);
  EXPECT_NE(fightstate.aimode[1], 98);  // the opponent chose again
  EXPECT_TRUE(has(audiocalls(), "CRWDReact 10"));  // the opponent plays away
  // With 16 left he is still standing, so the fight must go on.
  EXPECT_TRUE(gameobjects[kPuck].flags2 & kObjFighting);
}

// The row for 2821 takes 3, leaving 17, and names no reaction animation. Instead its angle 10012
// is stored on the opponent, and the flag beside it makes it active.
TEST_F(FightTest, PunchReachAngleSetsTheReachFlag) {
  ANIMSTAT* s = squareup(2821, 80.0f);
  FIGHTPunchContact(p, s);
  ASSERT_TRUE(flags4(p) & kMotion4FightConnected);
  EXPECT_EQ(FIGHTStrength(o), 17);
  EXPECT_EQ(animfx::v(GOMotion(*o)->reachangle), 10012);
  EXPECT_TRUE(GOMotion(*o)->flags1 & kMotion1ReachActive);
  EXPECT_TRUE(has(audiocalls(), "CRWDReact 8"));
}

// At 80 apart the fist would reach, so in the loop it is the guard animation alone that turns the
// hit into a miss.
TEST_F(FightTest, PunchMissesAGuardOrAFarOpponent) {
  for (int32_t guard : {2820, 2823, 2832, 2835}) {
    // Clears the result of the round before, so that an old missed flag cannot satisfy the check.
    GOMotion(*p)->flags4 = 0;
    ANIMSTAT* s = squareup(2819, 80.0f, guard);
    FIGHTPunchContact(p, s);
    EXPECT_TRUE(flags4(p) & kMotion4FightMissed) << guard;
    EXPECT_FALSE(flags4(p) & kMotion4FightConnected) << guard;
    EXPECT_EQ(FIGHTStrength(o), 20) << guard;
  }
  // Reset because the guarded rounds were close enough to note a contact; the punch from 600 away
  // must leave it at 0.
  fightstate.contact[0] = 0;
  GOMotion(*p)->flags4 = 0;
  ANIMSTAT* s = squareup(2819, 600.0f);
  FIGHTPunchContact(p, s);
  EXPECT_TRUE(flags4(p) & kMotion4FightMissed);
  EXPECT_EQ(FIGHTStrength(o), 20);
  EXPECT_EQ(fightstate.contact[0], 0);  // 384 or more apart
  // The outcome is not reset between the rounds, so this also shows that no guarded punch counted
  // as landed.
  EXPECT_EQ(fightstate.outcome[0], 0);
}

// The punch costs 4. From 3 the strength would fall below zero and 2841 plays; from 4 it lands
// exactly on zero and 2842 plays. Both end the fight by clearing the puck's flag.
TEST_F(FightTest, KnockOutBelowAndAtZero) {
  struct C {
    int32_t strength;
    int32_t want;
  };
  for (const C& c : {C{3, 2841}, C{4, 2842}}) {
    GOMotion(*p)->flags4 = 0;
    // The down, busy and fighting flags are put back for each round, since the first knock-out
    // changes them and the second must be seen to do so itself.
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
    GOSteering(*o)->flags33 = 0;
    FIGHTSetStrength(o, c.strength);
    gameobjects[kPuck].flags2 |= kObjFighting;
    audiocalls().clear();
    ANIMSTAT* s = squareup(2819, 80.0f);
    // Set after squareup(), which places the fighters anew. The knock-out leaves a tenth of it,
    // 1.0.
    p->speed = 10.0f;
    FIGHTPunchContact(p, s);
    EXPECT_EQ(head(*o), c.want) << c.strength;
    EXPECT_FALSE(gameobjects[kPuck].flags2 & kObjFighting);
    EXPECT_TRUE(GOSteering(*o)->flags33 & kSteerDown);
    EXPECT_TRUE(GOMotion(*o)->flags3 & kMotion3LayersOff);
    EXPECT_FLOAT_EQ(p->speed, 1.0f);
    EXPECT_TRUE(has(audiocalls(), "CRWDReact 11"));  // the away side's fighter is down
  }
}

// For team 46 a player's code can override the damage. Code 17 goes down at once from 20 to 0,
// while 23 and 69 lose nothing but still play the reaction. Code 5 is an ordinary player and drops
// to 16.
TEST_F(FightTest, TeamCodeExceptions) {
  auto block = std::make_unique<db::TeamBlock>();
  block->team = 46;
  // The link holds a bare pointer while the unique_ptr keeps ownership. The opponent, object 9, is
  // on the away side, hence link 1, and his rosterslot 7 selects the entry filled in below.
  teamlinks[1].teamblock = reinterpret_cast<uint8_t*>(block.get());
  o->rosterslot = 7;
  struct C {
    uint32_t code;
    int32_t wantstrength;
    int32_t wanthead;
  };
  for (const C& c : {C{17, 0, 2842}, C{23, 20, 2820}, C{69, 20, 2820}, C{5, 16, 2820}}) {
    // The upper bits are filled so that comparing the whole word with the code would fail; the
    // code sits in the low bits.
    block->player[7].word0 = 0xABC000u | c.code;
    FIGHTSetStrength(o, 20);
    GOMotion(*p)->flags4 = 0;
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
    GOSteering(*o)->flags33 = 0;
    ANIMSTAT* s = squareup(2819, 80.0f);
    FIGHTPunchContact(p, s);
    EXPECT_EQ(FIGHTStrength(o), c.wantstrength) << c.code;
    EXPECT_EQ(head(*o), c.wanthead) << c.code;
  }
  // Another team code: no exception.
  block->team = 45;
  // Code 17 again, now under team 45: the usual 4 is taken, so team and code must both match.
  block->player[7].word0 = 17;
  FIGHTSetStrength(o, 20);
  GOMotion(*p)->flags4 = 0;
  o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
  ANIMSTAT* s = squareup(2819, 80.0f);
  FIGHTPunchContact(p, s);
  EXPECT_EQ(FIGHTStrength(o), 16);
}

// A grab that connects costs no strength. It marks both fighters as clinched, moves the opponent
// from 80 to 144 in front of the grabber and gives them a shared speed: both head the same way, so
// 4 and 2 become 3.
TEST_F(FightTest, GrabClinchesUnlessGuarded) {
  ANIMSTAT* s = squareup(2825, 80.0f);
  p->speed = 4.0f;
  o->speed = 2.0f;
  p->direction = 0;
  o->direction = 0;
  FIGHTPunchContact(p, s);
  ASSERT_TRUE(flags4(p) & kMotion4FightConnected);
  EXPECT_EQ(head(*o), 2846);
  EXPECT_TRUE(flags4(p) & kMotion4FightClinch);
  EXPECT_TRUE(flags4(o) & kMotion4FightClinch);
  EXPECT_NEAR(o->z, 144.0f, 0.5f);
  EXPECT_NEAR(o->x, 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(p->speed, 3.0f);
  EXPECT_FLOAT_EQ(o->speed, 3.0f);
  EXPECT_EQ(FIGHTStrength(o), 20);

  // A guard flag on either fighter: an ordinary blow of no damage.
  GOMotion(*p)->flags4 = kMotion4FightGuard2;
  // The first grab left the opponent clinched and busy. Both are cleared so that the checks below
  // see the second grab's own result.
  GOMotion(*o)->flags4 = 0;
  o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
  s = squareup(2825, 80.0f);
  FIGHTPunchContact(p, s);
  EXPECT_TRUE(flags4(p) & kMotion4FightConnected);
  EXPECT_FALSE(flags4(o) & kMotion4FightClinch);
  // The row for 2825 has reaction 0, so he stays in his stance.
  EXPECT_EQ(head(*o), 2838);
  EXPECT_EQ(FIGHTStrength(o), 20);
}

// The handler runs every frame, so the connected flag has to stop a punch from being charged
// again: the second call leaves the strength at 16.
TEST_F(FightTest, RunningPunchResolvesOnceAndAMissedGrabStumbles) {
  ANIMSTAT* s = squareup(2819, 80.0f);
  FIGHTCallback(s);
  EXPECT_EQ(FIGHTStrength(o), 16);
  FIGHTCallback(s);  // already connected
  EXPECT_EQ(FIGHTStrength(o), 16);

  // A missed grab plays the stumble from the same frame.
  GOMotion(*p)->flags4 = kMotion4FightMissed;
  s = squareup(2825, 600.0f);
  // Without the hit bit the handler does not test the contact again and acts on the missed flag
  // set above.
  s->eventword = 0;
  // Copied before the callback, which replaces the animation. The stumble 2827 must go on from
  // this frame so that the body does not jump.
  const int32_t frame = s->frame;
  FIGHTCallback(s);
  EXPECT_EQ(head(*p), 2827);
  EXPECT_EQ(ANState(animchaincells[p->index])->frame, frame);
  EXPECT_TRUE(p->flags1 & kObjBusy);
  EXPECT_FALSE(flags4(p) & kMotion4FightMissed);

  // Another missed punch: the whiff's effect.
  sfxcalls().clear();
  GOMotion(*p)->flags4 = kMotion4FightMissed;
  s = squareup(2822, 600.0f);
  s->eventword = 0;
  FIGHTCallback(s);
  EXPECT_EQ(count(sfxcalls(), "AUDSFXPlayAux 38 "), 1);
}

// Bits 0x08 and 0x10 of the knock-down each bring effect 26 and face expression 2. Bit 0x01, the
// hit bit of a punch, must do neither here, so three calls give two of each.
TEST_F(FightTest, KnockDownEventsThud) {
  PAPlayAnim(p, 2841, kAnimCallEveryFrame, 1.0f, 0, 1, 1);
  ANIMSTAT* s = ANState(animchaincells[p->index]);
  sfxcalls().clear();
  presentcalls().clear();
  for (uint16_t events : {uint16_t{0x08}, uint16_t{0x10}, uint16_t{0x01}}) {
    s->eventword = events;
    FIGHTCallback(s);
  }
  EXPECT_EQ(count(sfxcalls(), "AUDSFXPlayAux 26 "), 2);
  EXPECT_EQ(count(presentcalls(), "PMSetFaceExpression 2"), 2);
}

// Each case finishes one animation and checks its successor. A knock-down (2841 or 2842) leads to
// the busy 2839, and that to the free stance 2838. The glove drop 2843 leads to 2844. A reaction
// 2820 returns to the stance, or in a clinch to 2840, or to 2847 if the opponent is already in
// 2840.
TEST_F(FightTest, EndsChainTheNextAnimation) {
  struct C {
    int32_t id;
    bool clinched;
    int32_t opponent;
    int32_t want;
    bool busy;
  };
  for (const C& c : {C{2839, false, 2838, 2838, false}, C{2841, true, 2838, 2839, true}, C{2842, false, 2838, 2839, true},
                     C{2843, false, 2838, 2844, true}, C{2820, false, 2838, 2838, false},
                     C{2820, true, 2838, 2840, false}, C{2820, true, 2840, 2847, false}}) {
    place(*p, 0.0f, 0.0f, 0);
    place(*o, 0.0f, 160.0f, 0x8000);
    PAPlayAnim(o, c.opponent, kAnimLoop | kAnimCallEveryFrame, 1.0f, 0, 0, 1);
    // An arbitrary frame other than 0, so that the check for 2847 can tell a start in step with
    // the opponent from a start at the beginning.
    if (c.opponent == 2840) ANSetFrame(ANState(animchaincells[o->index]), 7);
    PAPlayAnim(p, c.id, kAnimCallEveryFrame, 1.0f, 0, 1, 1);
    GOMotion(*p)->flags4 = c.clinched ? kMotion4FightClinch : 0;
    GOMotion(*o)->flags4 = c.clinched ? kMotion4FightClinch : 0;
    // Both fighters start as down so that the end of 2839 can be seen to clear the flag on each;
    // the other cases do not check it.
    GOSteering(*p)->flags33 = kSteerDown;
    GOSteering(*o)->flags33 = kSteerDown;
    p->ratings[14] = 1;
    p->speed = o->speed = 10.0f;
    presentcalls().clear();
    arenacalls().clear();
    ANIMSTAT* s = ANState(animchaincells[p->index]);
    // Marks the end by hand, so the handler takes its end branch without the animation being run
    // through.
    s->flags = static_cast<uint16_t>(s->flags | kAnimFinished);
    FIGHTCallback(s);
    EXPECT_EQ(head(*p), c.want) << c.id;
    EXPECT_EQ((p->flags1 & kObjBusy) != 0, c.busy) << c.id;
    switch (c.id) {
      case 2839:
        EXPECT_FALSE(GOSteering(*p)->flags33 & kSteerDown);
        EXPECT_FALSE(GOSteering(*o)->flags33 & kSteerDown);
        EXPECT_TRUE(ANState(animchaincells[p->index])->flags & kAnimLoop);
        break;
      case 2841:
      case 2842:
        // Both speeds fall to a tenth, 10 to 1, and the clinch is released on both sides, so the
        // standing fighter does not keep hold of the one who is down.
        EXPECT_FLOAT_EQ(p->speed, 1.0f);
        EXPECT_FLOAT_EQ(o->speed, 1.0f);
        EXPECT_FALSE(flags4(p) & kMotion4FightClinch);
        EXPECT_FALSE(flags4(o) & kMotion4FightClinch);
        break;
      case 2843:
        EXPECT_EQ(animfx::v(p->ratings[14]), 0);
        // Glove calls are recorded in the arena log and the pair link in the presentation log,
        // which is why both logs are cleared before the callback.
        EXPECT_EQ(count(arenacalls(), "PMSetGloveState "), 2);
        EXPECT_TRUE(has(presentcalls(), "PMLinkPair"));
        break;
      default:
        if (c.want == 2847) {
          // He joins at the opponent's frame 7, which keeps the two clinch animations in step.
          EXPECT_EQ(ANState(animchaincells[p->index])->frame, 7);
        }
        break;
    }
  }
}

}  // namespace
