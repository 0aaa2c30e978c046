// Fights: the fight animations, each started by the fight logic or by the
// handler of the one before at its end, and the punch resolution at a
// punch's hit frame.
#include "ai/fights.h"

#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/animload.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "arena/arena.h"
#include "arena/present.h"
#include "cmn/maths.h"
#include "match/fight.h"
#include "match/matchparts.h"
#include "match/random.h"
#include "shell/gameinfo.h"
#include "sound/audio.h"

using namespace movement;

namespace {

// Plays out a fight through its animations and settles each punch. FIGHTPlayAnim and
// FIGHTDropGloves start a move; FIGHTCallback then watches its frames, sends a punch's hit event
// to FIGHTPunchContact and starts the following animation at the end. A contact becomes a clinch
// or a blow, and a blow that uses up the opponent's strength becomes a knock-out. The connected
// and missed bits in the puncher's motion record pass the result of a punch between frames, and
// the clinch bit, set on both men, selects the animations that follow.
constexpr int32_t kKindPunch = 74;
constexpr int32_t kKindKnockDown = 77;
constexpr int32_t kTeamCodeExceptions = 46;

bool clinched(const GameObject* o) { return (motionof(o).flags4 & kMotion4FightClinch) != 0; }
// Either bit is enough. With a guard up on either side, a 2825 that connects goes to blow()
// instead of a clinch, and FIGHTBlow gives it no damage.
bool guarded(const GameObject* o) {
  const MotionRecord& m = motionof(o);
  return (m.flags3 & kMotion3FightGuard1) || (m.flags4 & kMotion4FightGuard2);
}
void unclinch(GameObject* o) { clearbits(motionof(o).flags4, kMotion4FightClinch); }

// A looping fight animation that calls back every frame.
void loopanim(GameObject* o, int32_t id, int32_t frame = 0) {
  PAPlayAnim(o, id, kAnimLoop | kAnimCallEveryFrame, 1.0f, frame, 0, 0);
}
// The opponent's follow-up: slow, busy, in step with the puncher's frame.
void reaction(GameObject* o, int32_t id, int32_t frame) {
  PAPlayAnim(o, id, kAnimCallEveryFrame, 0.7f, frame, 1, 1);
}

// The roster player code (bits 0-11 of the player word) of a player whose
// side's team has the exceptions' code; -1 otherwise.
int32_t exceptioncode(const GameObject* o) {
  const auto* block = reinterpret_cast<const db::TeamBlock*>(teamlinks[GOSide(*o)].teamblock);
  // The slot check guards the player array; -1 matches none of the codes that blow() looks for.
  if (!block || block->team != kTeamCodeExceptions || o->rosterslot >= 20) return -1;
  return static_cast<int32_t>(block->player[o->rosterslot].word0 & 0xFFF);
}

// The clinch of a grab (2825) that connects: the opponent held 144 ahead
// of the puncher, both moving together.
void clinch(GameObject* p, GameObject* o, int32_t frame) {
  reaction(o, 2846, frame);
  setbits(motionof(p).flags4, kMotion4FightClinch);
  setbits(motionof(o).flags4, kMotion4FightClinch);
  float s = 0.0f, c = 0.0f;
  fixsincosf(p->facing, s, c);
  o->x = p->x + 144.0f * s;
  o->z = p->z + 144.0f * c;
  // A point 144 ahead of the puncher may lie beyond the boards, so the board collision runs on the
  // new place before the integer position is taken from it.
  matchparts.COLBoards(o);
  ACTSyncIntPos(o);
  const int16_t d = static_cast<int16_t>(o->direction - p->direction);
  if (d < 8192) {
    const float v = (p->speed + o->speed) * 0.5f;
    p->speed = o->speed = v;
    o->direction = p->direction;
  } else if (o->speed > p->speed) {
    // The faster man carries the pair along his own direction with what is left of his speed: 10
    // against 4 leaves both at 6.
    const float v = o->speed - p->speed;
    p->speed = o->speed = v;
    p->direction = o->direction;
  } else {
    const float v = p->speed - o->speed;
    p->speed = o->speed = v;
    o->direction = p->direction;
  }
}

// Strength below zero falls by 2841, exactly zero by 2842: a blow of 4 on a strength of 3 gives
// the first, a blow of 3 the second.
void knockout(GameObject* p, GameObject* o) {
  // The animation first: starting it resets the look and down bits that
  // the knock-out sets.
  PAPlayAnim(o, FIGHTStrength(o) < 0 ? 2841 : 2842, kAnimCallEveryFrame, 1.0f, 0, 1, 0);
  clearbits(gameobjects[kPuck].flags2, kObjFighting);
  face(o, 2, 0, 1);
  CRWDReact(GOSide(*o) ? 11 : 2);
  setbits(steerof(o).flags33, kSteerDown);
  steerof(o).lookoffset = 0;
  setbits(motionof(o).flags3, kMotion3LayersOff);
  // Both men keep a tenth of their speed here, and FIGHTCallback takes a further tenth when the
  // fall ends, so a speed of 20 goes to 2 and then to 0.2 if nothing else changes it.
  p->speed *= 0.1f;
  o->speed *= 0.1f;
  unclinch(p);
  unclinch(o);
}

// A punch that connected, other than a clinching grab.
void blow(GameObject* p, GameObject* o, const ANIMSTAT* state) {
  effect(o, clinched(p) ? (GMRandom(2) ? 36 : 35) : 36);
  face(p, 1, 0, 0);
  face(o, 2, 0, 0);
  OVFightMeterHit(o->index);
  const FightBlow b = FIGHTBlow(state->animid, !(o->flags3 & kObjKnockedOut));
  // Kept so that the exceptions below can put the strength back after the damage has been taken
  // off.
  const int32_t before = FIGHTStrength(o);
  FIGHTSetStrength(o, before - b.damage);
  if (!human(o)) FIGHTMoveChoice(o);
  if (!human(p) && GMRandom(2)) FIGHTMoveChoice(p);
  // Code 17 goes to zero, so any blow that lands knocks him out; 23 and 69 get their old strength
  // back and lose nothing. The computer's move choices above have already run by then, with the
  // ordinary damage applied.
  switch (exceptioncode(o)) {
    case 17: FIGHTSetStrength(o, 0); break;
    case 23:
    case 69: FIGHTSetStrength(o, before); break;
    default: break;
  }
  MotionRecord& m = motionof(o);
  if (FIGHTStrength(o) <= 0) {
    knockout(p, o);
  } else {
    if (GOSide(*o) == 1) CRWDReact(b.crowd);
    if (b.reaction) reaction(o, b.reaction, state->frame);
    if (b.reach >= 0) m.reachangle = static_cast<int16_t>(b.reach);
  }
  // The bit follows the stored angle, not this blow: a blow with reach -1 leaves an earlier angle
  // in place, and the bit stays on with it.
  if (m.reachangle != 0) setbits(m.flags1, kMotion1ReachActive);
  else clearbits(m.flags1, kMotion1ReachActive);
}

}  // namespace

GameObject* FIGHTOpponent(const GameObject* o) {
  if (!o || o->partner >= 12 || o->partner == o->index) return nullptr;
  GameObject* opp = &gameobjects[o->partner];
  // Opponents without records are refused here, so callers can use his motion and steering after a
  // single null check.
  return hasrecords(opp) ? opp : nullptr;
}

FightReach FIGHTReachBox(int32_t id) {
  switch (id) {
    case 2821:
    case 2822:
    case 2833:
    case 2834: return {96.0f, 80.0f};
    case 2824: return {80.0f, 96.0f};
    case 2825: return {144.0f, 144.0f};
    default: return {80.0f, 80.0f};
  }
}

// These four are also the follow-ups that FIGHTBlow hands out, so a man still in one of them
// cannot be hit again until it is over.
int FIGHTIsGuard(int32_t id) { return id == 2820 || id == 2823 || id == 2832 || id == 2835 ? 1 : 0; }

// Only 2819, 2821, 2822, 2824 and 2849 depend on fresh: 2821 does 3 damage with reach 10012 when
// fresh, and none with 4551 otherwise. An animation not listed connects without damage or
// follow-up.
FightBlow FIGHTBlow(int32_t id, bool fresh) {
  switch (id) {
    case 2819: return {fresh ? 4 : 0, fresh ? 2820 : 2848, -1, 10};
    case 2821:
    case 2849: return {fresh ? 3 : 0, 0, fresh ? 10012 : 4551, 8};
    case 2822: return {fresh ? 4 : 0, fresh ? 2823 : 2850, -1, 10};
    case 2824: return {fresh ? 3 : 0, 0, fresh ? 11832 : -1, 8};
    case 2830: return {5, 2835, -1, 10};
    case 2831: return {4, 2832, -1, 10};
    case 2833: return {3, 0, 11832, 9};
    case 2834: return {4, 2835, -1, 10};
    default: return {0, 0, -1, 10};
  }
}

void FIGHTPlayAnim(GameObject* o, int32_t id, uint32_t flags) {
  if (!hasrecords(o)) return;
  if (busy(o)) {
    // A busy fighter whose animation has already finished can be given a new move without force.
    if (!headfinished(o) && !(flags & kFightForce)) return;
    clearbits(o->flags1, kObjBusy);
  }
  // A move that is still running is not started over, so repeated requests do not throw it back to
  // frame 0.
  if (headid(o) == id && !headfinished(o)) return;
  float factor = 1.0f;
  if (flags & kFightSlow) {
    factor = 0.7f;
    // The connected bit blocks further contact in FIGHTCallback, so it has to be cleared for a new
    // punch to be able to land.
    clearbits(motionof(o).flags4, kMotion4FightConnected | kMotion4FightMissed);
  }
  PAPlayAnim(o, id, kAnimCallEveryFrame, factor, 0, (flags & kFightBusy) ? 1 : 0, 0);
}

// Starts 2843 whether or not he is busy. The gloves themselves change at its end, in
// FIGHTCallback, which then goes on to 2844.
void FIGHTDropGloves(GameObject* o) {
  if (!hasrecords(o)) return;
  PAPlayAnim(o, 2843, kAnimCallEveryFrame, 1.0f, 0, 1, 0);
  setbits(o->flags1, kObjBusy);
  face(o, 1, 1, 0);
  PMClearStanceFlag(GOModel(*o));
}

void FIGHTPunchContact(GameObject* p, ANIMSTAT* state) {
  GameObject* o = FIGHTOpponent(p);
  if (!o || !state) return;
  const int32_t id = state->animid;
  const FightReach box = FIGHTReachBox(id);
  const double dx = static_cast<double>(p->ix) - o->ix, dz = static_cast<double>(p->iz) - o->iz;
  // Contact is noted by distance alone, before the hit is known, so a miss at close range counts
  // too. Offsets of 300 and 200 give 130000, under the limit of 147456. Comparing squares saves
  // the root.
  if (dx * dx + dz * dz < 384.0 * 384.0) FIGHTNoteContact(p, ANGetClock());

  MotionRecord& m = motionof(p);
  // Against a man who is knocked out, down or in a guard animation the punch misses without any
  // joint being looked at.
  bool hit = !(o->flags3 & kObjKnockedOut) && !(steerof(o).flags33 & kSteerDown) && !FIGHTIsGuard(headid(o));
  if (hit) {
    float wrist[3], neck[3];
    ACTJointPos(p, ANPT_RWRIST, wrist);
    ACTJointPos(o, ANPT_NECK, neck);
    if (id == 2825) {
      float shoulder[3];
      ACTJointPos(o, ANPT_LSHLDR, shoulder);
      // A grab is measured at shoulder height; across the ice it still aims at the neck.
      neck[1] = shoulder[1];
    }
    // The box lies along the rink's axes and does not turn with the puncher: for 2821 the wrist
    // must be within 96 of the neck in both x and z, and within 80 in height.
    hit = std::abs(wrist[0] - neck[0]) < box.across && std::abs(wrist[1] - neck[1]) < box.height &&
          std::abs(wrist[2] - neck[2]) < box.across;
  }
  if (!hit) {
    // Only a note: the sound or the follow-up of a miss is played by FIGHTCallback on a later
    // frame.
    setbits(m.flags4, kMotion4FightMissed);
    return;
  }
  // Set before the result is worked out, so that one punch cannot connect a second time on a later
  // frame.
  setbits(m.flags4, kMotion4FightConnected);
  FIGHTPunchLanded(p);
  if (id == 2825 && !guarded(p) && !guarded(o)) {
    clinch(p, o, state->frame);
    return;
  }
  blow(p, o, state);
}

void FIGHTCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o) return;
  MotionRecord& m = motionof(o);
  const int32_t id = state->animid;
  if (!finished(state)) {
    const int32_t kind = kindof(id);
    if ((state->eventword & 0x18) && kind == kKindKnockDown) {
      effect(o, 26);
      face(o, 2, 0, 0);
    }
    if (id == 2826 || kind != kKindPunch) return;
    // While the hit event is up and nothing has connected, contact is tested; a miss is dealt with
    // on a following frame without that event.
    if ((state->eventword & 0x01) && !(m.flags4 & kMotion4FightConnected)) {
      FIGHTPunchContact(o, state);
    } else if (m.flags4 & kMotion4FightMissed) {
      if (id == 2825) {
        // A missed grab changes to 2827 at the frame it had reached, so the movement carries on
        // without a jump.
        PAPlayAnim(o, 2827, 0, 0.7f, state->frame, 1, 1);
        setbits(o->flags1, kObjBusy);
      } else {
        effect(o, 38);
      }
      // Cleared once handled, so the miss is sounded or followed up a single time.
      clearbits(m.flags4, kMotion4FightMissed);
    }
    return;
  }
  // The finished move gives up its hold on him first; the branches below that need him busy ask
  // for it again when they start the next animation.
  clearbits(o->flags1, kObjBusy);
  PAResetRootMotion(&m);
  GameObject* opp = FIGHTOpponent(o);
  switch (id) {
    case 2839:
      clearbits(steerof(o).flags33, kSteerDown);
      // Both down bits go, because the opponent must be open to punches again as well once the
      // pair returns to 2838.
      if (opp) clearbits(steerof(opp).flags33, kSteerDown);
      loopanim(o, 2838);
      return;
    case 2843: {
      PlayerModel* model = GOModel(*o);
      PMSetGloveState(model, 0, 1);
      PMSetGloveState(model, 1, 1);
      // The models are linked only if there is an opponent; the animation chain goes on without
      // one.
      if (opp) PMLinkPair(model, GOModel(*opp));
      o->ratings[14] = 0;
      PAPlayAnim(o, 2844, kAnimCallEveryFrame, 1.0f, 0, 1, 0);
      return;
    }
    case 2841:
    case 2842:
      o->speed *= 0.1f;
      unclinch(o);
      if (opp) {
        opp->speed *= 0.1f;
        unclinch(opp);
      }
      PAPlayAnim(o, 2839, kAnimCallEveryFrame, 1.0f, 0, 1, 0);
      return;
    default:
      if (!clinched(o)) {
        // Any move without a case of its own, 2844 included, falls back to the 2838 loop unless he
        // is clinched.
        loopanim(o, 2838);
      } else if (opp && headid(opp) == 2840) {
        const ANIMSTAT* other = headof(opp);
        // In a clinch the second man to finish finds the other already in 2840 and takes 2847 from
        // that man's frame, which keeps the two loops in step. The first takes 2840 from frame 0.
        loopanim(o, 2847, other ? other->frame : 0);
      } else {
        loopanim(o, 2840);
      }
      return;
  }
}
