// The locomotion choice: when the head animation may be interrupted
// (PAInterruptCheck), the chooser of the movement state starts the
// animation that suits it, with its root-motion values.
#include <algorithm>
#include <cmath>

#include "ai/movement.h"
#include "ai/movementutil.h"
#include "ai/playerai.h"
#include "ai/skating.h"
#include "match/random.h"

using namespace movement;

namespace {

// Turns the movement state that movement.cpp stores in the motion record into a running animation.
// PAInterruptCheck asks whether the head animation may give way, PAChooseLocomotion maps the state
// to one of the PAStart functions, and that function picks an animation id for the situation. A
// starter returns early when the head is already playing that id. Otherwise it goes through begin
// and then play, with the turn, scale and speed offset in the shared motion record set around
// those calls. What it records there, above all motionkind and targetdirection, steers the next
// interrupt check.
bool finished(const ANIMSTAT* s) { return (s->flags & kAnimFinished) != 0; }

// The head already plays the animation (and has not finished): the chooser
// changes nothing.
bool keeps(const GameObject* o, int32_t id) {
  // A finished head does not count as playing, so the same id can be started again once it has run
  // out.
  const ANIMSTAT* head = headof(o);
  return head && head->animid == id && !finished(head);
}

// The synchronised start frame of a cycle following the head's stride.
int32_t syncframe(const GameObject* o, int32_t id) {
  const ANIMSTAT* head = headof(o);
  return head ? PASyncFrame(id, head->animid, head->frame) : 0;
}

// An animation of a single frame is no cycle even when its descriptor carries the loop flag.
bool loops(int32_t id) {
  const AnimDesc* d = ANDescriptor(id);
  return d && (d->flags & kAnimDescLoops) && d->frames > 1;
}

// Every start: a fresh root motion, marked as started by the locomotion
// choice. False (nothing changed) when the animation is not loaded.
bool begin(GameObject* o, int32_t id) {
  if (!ANDescriptor(id)) return false;
  MotionRecord& m = motionof(o);
  PAResetRootMotion(&m);
  m.flags3 |= kMotion3Started;
  return true;
}

// The kind is the movement state the animation was started for. PAInterruptCheck and PAStateByTurn
// read it on later ticks, when movementstate may already have moved on.
void play(GameObject* o, int32_t id, uint32_t flags, float timefactor, int32_t start, int busy, int32_t kind) {
  PAPlayAnim(o, id, flags, timefactor, start, busy, 0);
  motionof(o).motionkind = kind;
}

int32_t heading(const GameObject* o) { return motionof(o).headingerror; }

// The animations that play to their end whatever the state asks.
bool neverinterrupted(int32_t id) {
  return (id >= 21 && id <= 25) || inlist(id, {40, 41, 44, 45, 46, 47, 58, 67, 68, 282, 550, 561, 562});
}

bool restingstate(int32_t state) { return state == kMoveIdle || state == kMoveStop || state == kMoveSlowDown; }

// The side of AITurnSide as a right-hand flag (AITurnSide is 1 for the left).
int32_t turnside(const GameObject* o) { return AITurnSide(o) ? 0 : 1; }

}  // namespace

// Says whether animation id, now at frame f, may be replaced. Ids without a rule fall through to
// true and can be left at any frame. A finished animation never needs this answer, because
// PAInterruptCheck handles it first.
bool PAWindowAllows(const GameObject* o, int32_t id, int32_t f) {
  if (!hasrecords(o)) return false;
  const MotionRecord& m = motionof(o);
  const int32_t state = m.movementstate;
  // True while the heading target still equals the direction recorded in the motion record. The
  // rules using it hold the animation past its frame limit until the skater is asked to head
  // elsewhere.
  const bool aimed = m.headingtarget == m.targetdirection;
  if (neverinterrupted(id)) return false;
  if (inlist(id, {17, 18, 50, 55})) return f > 19;
  if (id == 19 || id == 20) return f > 24;
  if (id == 26 || id == 27) return f > 7 && !aimed;
  if (id == 28 || id == 29) return f >= 10 && !aimed;
  if (id == 34) return f > 20;
  if (id == 35) return f > 23;
  // A moving state gets out at once, a resting one waits: at frame 12 a skate request replaces id
  // 36, while an idle request must wait for frame 30.
  if (id == 36) return !restingstate(state) || f >= 30;
  if (id == 37) return !restingstate(state) || f >= 33;
  // For a resting state no frame opens these ids, so they play to their end.
  if (id == 38 || id == 39 || (id >= 574 && id <= 581)) return !restingstate(state);
  if (id == 48 || id == 59) return f > 14;
  if (id == 49 || id == 60) return f > 18;
  if (id == 51) return f > 22;
  if (id == 56 || id == 57) return f >= 10;
  if (id == 65) return f > 16;
  if (id == 66) return f > 25;
  if (id >= 279 && id <= 281) return f > 11 && !aimed;
  if (id == 283) return f > 12;
  if (id == 294 || id == 295) return f > 11;
  return true;
}

void PAInterruptCheck(GameObject* o) {
  if (!hasrecords(o)) return;
  ANIMSTAT* head = headof(o);
  if (!head) return;
  MotionRecord& m = motionof(o);
  const int32_t id = head->animid;
  const bool done = finished(head);
  // An animation outside locomotion is left alone until it has finished, and a busy object is left
  // alone even then.
  if ((!PAIsLocomotionAnim(id) && !done) || busy(o)) return;
  const int32_t kind = m.motionkind;
  // Comes before any decision on replacing the animation, so the turning ends at frame 10 even if
  // the animation plays on.
  if (kind == 4 && head->frame >= 10) m.turnpertick = 0;
  const int32_t state = m.movementstate;
  const bool aimedfollow = following(o) && approachspeed(o) != 0.0f &&
                           absangle(m.headingtarget - directiontotarget(o)) <= 8192;
  // A kind 9 motion in an aimed follow enters here only to skip the branch below. The kind 4 test
  // then fails and it goes on to the ordinary finish and window checks. Both early restarts bypass
  // PAWindowAllows.
  if (kind != 9 || aimedfollow) {
    if (kind == 4 && !inlist(state, {4, 0, 1, 5})) {
      PAChooseLocomotion(o);
      return;
    }
  } else if (!inlist(state, {2, 6, 9}) && (state != kMoveTurn || following(o))) {
    PAChooseLocomotion(o);
    return;
  }
  if (done) {
    PAChooseLocomotion(o);
    return;
  }
  // The stops that hand the busy flag back at their end window.
  if (inlist(id, {19, 20, 56, 57})) o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
  if (PAWindowAllows(o, id, head->frame)) PAChooseLocomotion(o);
}

// Returns 1 when the state was handed to a starter, which is no promise that an animation began:
// the starter may keep the current one or find none loaded. PAChooseStarts gives that answer.
int32_t PAChooseLocomotion(GameObject* o) {
  if (!hasrecords(o)) return 0;
  const MotionRecord& m = motionof(o);
  const float d = m.targetdistance;
  const float v = o->speed;
  switch (m.movementstate) {
    case kMoveIdle: {
      const int top = topobjective(o);
      const bool forced = (m.flags3 & kMotion3ForcedIdle) != 0;
      // PAUpdateState forces idle for a pass receiver or the controlled player. Only the receiver
      // goes on from here; for the others the current animation stays untouched.
      if (forced && top != kObjPassReceiver) return 0;
      const bool longidle = top == kObjPassReceiver && o->objwork2 > 720;
      // At speed 15 an unforced idle skates on, but a receiver stops unless objwork2 has passed
      // 720.
      if (v > 12.0f && (longidle || (!forced && top != kObjPassReceiver))) PAStartSkate(o);
      else PAStop(o);
      return 1;
    }
    case kMoveStop:
    case kMoveSlowDown:
      PAStop(o);
      return 1;
    case kMoveSkate:
      PAStartSkate(o);
      return 1;
    case kMoveTurn:
      // A hard turn needs both errors above 0x6000 (135 degrees), running play and forward
      // skating. The slow turn needs a short way and low speed together, so distance 300 at speed
      // 10 gets the ordinary turn.
      if (d > 384.0f && v > 6.0f) {
        const bool hard = absangle(m.headingerror) > 0x6000 && absangle(m.moveerror) > 0x6000 && !playstopped() &&
                          !backward(o);
        if (hard) PAStartHardTurn(o);
        else PAStartTurn(o);
      } else if (d < 240.0f && v < 6.0f) {
        PAStartSlowTurn(o);
      } else {
        PAStartTurn(o);
      }
      return 1;
    case kMoveHockeyStop:
      PAStartHockeyStop(o);
      return 1;
    case kMoveToBackward:
      PAStartTurnBackward(o, turnside(o));
      return 1;
    case kMoveToForward: {
      const int32_t e = m.headingerror;
      // Beyond 8192 (45 degrees) the sign of the error picks the side; for smaller errors
      // AITurnSide decides.
      PAStartTurnForward(o, std::abs(e) > 8192 ? (e > 0 ? 1 : 0) : turnside(o));
      return 1;
    }
    case kMoveGlide:
      PAStartGlide(o);
      return 1;
    case kMoveBackward:
      PAStartBackward(o);
      return 1;
    case kMoveBackwardTurn:
      PAStartBackwardTurn(o);
      return 1;
    case kMoveBackToForwardFast:
      PAStartBackwardToForward(o);
      return 1;
    default:
      return 0;
  }
}

// Compares the head before and after the choice. The id and next time are copied first because the
// record may be rewritten in place; a changed time reveals a restart of the same id.
bool PAChooseStarts(GameObject* o) {
  const ANIMSTAT* before = headof(o);
  const int32_t id = before ? before->animid : -1;
  const int32_t due = before ? before->nexttime : 0;
  PAChooseLocomotion(o);
  const ANIMSTAT* after = headof(o);
  return after != before || (after && (after->animid != id || after->nexttime != due));
}

// ---- the choosers -----------------------------------------------------------------

void PAStartSkate(GameObject* o) {
  if (!hasrecords(o)) return;
  const int32_t id = PASkateAnim(o);
  if (keeps(o, id) || !ANDescriptor(id)) return;
  const bool varied = inlist(id, {563, 564, 1296, 1297});
  float timefactor = 1.0f;
  if (varied) {
    // A draw of 20 gives factor 1.0, doubled to 2.0 for 1296 and 1297. These ids play without the
    // loop flag, so a restart after their end draws a new factor.
    timefactor = static_cast<float>(80 + GMRandom(40)) * 0.01f;
    if (id == 1296 || id == 1297) timefactor *= 2.0f;
  }
  // Must be read before play replaces the head whose stride it follows.
  const int32_t start = syncframe(o, id);
  begin(o, id);
  play(o, id, varied ? 0 : kAnimLoop, timefactor, start, 0, kMoveSkate);
}

void PAStartHockeyStop(GameObject* o) {
  if (!hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  const float v = o->speed;
  if (!(m.targetdistance > 48.0f && v > 6.0f)) {
    PAStop(o);
    return;
  }
  const int32_t id = PAHockeyStopAnim(o);
  if (keeps(o, id) || !begin(o, id)) return;
  // A stop without a nominal speed (content, or a damaged bank) counts as
  // far slower than the skater: full-length, unscaled.
  const float nominal = ANInfoNominalSpeed(id);
  const bool unbounded = nominal < 0.0001f;
  const float r = unbounded ? 1.0f : v / nominal;
  // With nominal speed 20, a skater at 15 gets ratio 0.75 and plays at 0.75 * 0.75 = 0.5625. At 30
  // the playback factor is capped to 1 before the 0.75, while rootscale keeps the full 1.5.
  // PAAnimRatioDistance uses the same speed ratio to judge the stopping distance.
  float timefactor = playstopped() || unbounded || r > 1.0f ? 1.0f : r;
  if (!playstopped()) timefactor *= 0.75f;
  m.rootscale = r;
  const bool sharpstop = absangle(m.headingerror) >= 24577;
  // A tenth of the error per tick, capped at 819: an error of 5000 gives 500, one of 20000 gives
  // 819.
  if (!sharpstop) m.turnpertick = static_cast<int16_t>(std::clamp<int32_t>(m.headingerror, -8192, 8192) / 10);
  // Makes the heading count as aimed in PAWindowAllows until the target moves.
  m.targetdirection = m.headingtarget;
  play(o, id, 0, timefactor, 0, 0, kMoveHockeyStop);
  if (sharpstop) m.flags2 |= kMotion2SharpTurn;
}

void PAStartTurn(GameObject* o) {
  if (!hasrecords(o)) return;
  const ANIMSTAT* head = headof(o);
  if (head && !finished(head) && inlist(head->animid, {42, 43, 298, 299})) {
    // A running hard turn goes on while the error stays on its side.
    const bool rightturn = (head->animid == 42 || head->animid == 298) != lefthanded(o);
    // Positive when the error lies on the side of the running turn. In a left turn an error of
    // -5000 becomes 5000 and the turn continues; +5000 becomes -5000 and a new turn is chosen.
    const int32_t e = heading(o) * (rightturn ? 1 : -1);
    if (e >= 2730 && e <= 27306) return;
  }
  const int32_t id = PATurnAnim(o);
  if (keeps(o, id) || !ANDescriptor(id)) return;
  const bool cycle = loops(id);
  const int32_t start = cycle ? syncframe(o, id) : 0;
  // Only 559 and 560 can play once; another id loops even if its descriptor does not, though it
  // then starts at frame 0.
  const uint32_t flags = cycle || !(id == 559 || id == 560) ? kAnimLoop : 0;
  begin(o, id);
  play(o, id, flags, 1.0f, start, 0, kMoveTurn);
}

void PAStartHardTurn(GameObject* o) {
  if (!hasrecords(o)) return;
  const int32_t id = PAHardTurnAnim(o);
  if (keeps(o, id) || !begin(o, id)) return;
  MotionRecord& m = motionof(o);
  const float nominal = ANInfoNominalSpeed(id);
  // With nominal speed 20, speed 24 gives offset 4 and ratio 1, while speed 15 gives offset 0 and
  // ratio 0.75.
  float offset = o->speed - nominal;
  float ratio = 1.0f;
  if (offset < 0.0f) {
    offset = 0.0f;
    // Slower than the turn was made for: it plays slower and shorter.
    ratio = nominal < 0.0001f ? 1.0f : std::clamp(o->speed / nominal, 0.1f, 1.1f);
  }
  m.speedoffset = offset;
  m.rootscale = ratio;
  play(o, id, 0, ratio, 0, 0, kMoveTurn);
}

void PAStartSlowTurn(GameObject* o) {
  if (!hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  // An error of at most 655 (about 3.6 degrees) is absorbed by snapping the facing, with no
  // animation.
  if (absangle(m.headingerror) <= 655) {
    o->facing = angle16(o->facing + m.headingerror);
    m.headingerror = 0;
    return;
  }
  const int32_t id = PASlowTurnAnim(o);
  if (keeps(o, id) || !begin(o, id)) return;
  ObjSteering& st = steerof(o);
  // Saved across play so that starting the turn leaves the skating direction as it was.
  const uint8_t back = st.flags33 & kSteerBackward;
  play(o, id, 0, playstopped() ? 1.0f : 0.5f, 0, 0, kMoveTurn);
  st.flags33 = static_cast<uint8_t>((st.flags33 & ~kSteerBackward) | back);
}

void PAStartGlide(GameObject* o) {
  if (!hasrecords(o)) return;
  const int32_t id = PAGlideAnim(o);
  const float v = o->speed;
  const bool forwardglide = (id >= 25 && id <= 29) || (id >= 279 && id <= 281);
  // The speed is lifted just above 12, the limit movement.cpp uses for moves at speed.
  if (forwardglide && v >= 9.0f && v <= 12.0f) {
    // Too slow to glide on: skate on instead.
    o->speed = 12.2f;
    PAStartSkate(o);
    return;
  }
  if (playstopped() && topobjective(o) != kObjScore) {
    PAStartSkate(o);
    return;
  }
  if (keeps(o, id) || !begin(o, id)) return;
  MotionRecord& m = motionof(o);
  if (v >= 3.0f) {
    m.speedoffset = v;
    m.glideheading = o->facing;
    m.flags4 = static_cast<uint8_t>(m.flags4 & ~kMotion4OffsetAdds);
  }
  const AnimInfo* info = ANInfo(id);
  int32_t turn = info ? static_cast<int16_t>(info->summedturn) : 0;
  if (lefthanded(o)) turn = -turn;
  const int32_t reverse = backward(o) ? 0x8000 : 0;
  // The animation's own turn is taken off first. With target 9000, facing 1000 and a summed turn
  // of 3000, a right-handed forward skater gets 5000 / 10 = 500 per tick; a left-handed one, whose
  // turn is mirrored, gets 1100.
  m.turnpertick = static_cast<int16_t>(angle16(m.headingtarget - turn + reverse - o->facing) / 10);
  m.rootscale = 1.5f;
  const AnimDesc* d = ANDescriptor(id);
  play(o, id, 0, 1.0f, d->frames >= 9 ? 2 : 0, 0, kMoveGlide);
}

void PAStartBackward(GameObject* o) {
  if (!hasrecords(o)) return;
  const ANIMSTAT* head = headof(o);
  if (head && !finished(head) && kindof(head->animid) == 50) return;
  const int32_t id = PABackwardAnim(o);
  if (keeps(o, id) || !ANDescriptor(id)) return;
  const uint32_t flags = loops(id) ? kAnimLoop : 0;
  // Goalies take no stride synchronisation and no scaling to the target distance.
  if (isgoalie(o)) {
    begin(o, id);
    play(o, id, flags, 1.0f, 0, 0, kMoveBackward);
    return;
  }
  const int32_t start = syncframe(o, id);
  begin(o, id);
  MotionRecord& m = motionof(o);
  const AnimInfo* info = ANInfo(id);
  // Stretches the steps to cover the way: distance 300 over a summed step of 120 gives 2.5. A step
  // near zero or negative skips the division.
  if (info && info->summedstep >= 0.0001f) m.rootscale = m.targetdistance / info->summedstep;
  m.targetx = static_cast<float>(steerof(o).tx);
  m.targetz = static_cast<float>(steerof(o).tz);
  m.targetdirection = directiontotarget(o);
  play(o, id, flags, playstopped() ? 1.0f : 0.7f, start, 0, kMoveBackward);
}

// Played as busy, so PAInterruptCheck cannot cut it. The backward bit is set at the start, and
// from then on movement.cpp measures the heading error from the reversed facing.
void PAStartTurnBackward(GameObject* o, int32_t side) {
  if (!hasrecords(o)) return;
  const int32_t id = PATurnBackwardAnim(o, side);
  if (keeps(o, id) || !begin(o, id)) return;
  MotionRecord& m = motionof(o);
  ObjSteering& st = steerof(o);
  m.turnpertick = static_cast<int16_t>(heading(o) / 20);
  play(o, id, 0, 1.0f, 0, 1, kMoveToBackward);
  st.flags33 |= kSteerBackward;
  AISetSteerFlag(o);
  st.lookoffset = 0;
  m.flags3 |= kMotion3NoLook;
}

// The counterpart of PAStartTurnBackward: also busy, but it clears the backward bit as the turn
// starts.
void PAStartTurnForward(GameObject* o, int32_t side) {
  if (!hasrecords(o)) return;
  const int32_t id = PATurnForwardAnim(o, side);
  if (keeps(o, id) || !begin(o, id)) return;
  MotionRecord& m = motionof(o);
  ObjSteering& st = steerof(o);
  m.turnpertick = static_cast<int16_t>(heading(o) / 20);
  play(o, id, 0, 1.0f, 0, 1, kMoveToForward);
  st.flags33 = static_cast<uint8_t>(st.flags33 & ~kSteerBackward);
  AIClearSteerFlag(o);
  st.lookoffset = 0;
  m.flags3 |= kMotion3NoLook;
}

void PAStartBackwardTurn(GameObject* o) {
  if (!hasrecords(o)) return;
  const int32_t id = PABackwardTurnAnim(o);
  if (keeps(o, id) || !begin(o, id)) return;
  play(o, id, 0, 1.0f, 0, 1, kMoveBackwardTurn);
  // Sets the state here too, so a direct call leaves state and motion kind in agreement.
  motionof(o).movementstate = kMoveBackwardTurn;
}

void PAStartBackwardToForward(GameObject* o) {
  if (!hasrecords(o)) return;
  const int32_t id = PABackwardToForwardAnim(o);
  if (keeps(o, id) || !begin(o, id)) return;
  play(o, id, 0, id == 286 || id == 287 ? 0.5f : 1.0f, 0, 0, kMoveBackToForwardFast);
}

void PAStartTurnBackwardSide(GameObject* o) {
  if (hasrecords(o)) PAStartTurnBackward(o, turnside(o));
}

// Estimates the distance a glide would cover at the given speed without starting it: 20 frames at
// speed 10 with a summed step of 60 give 260. The animation is chosen from the object's present
// situation, not from the speed passed in.
float PAGlideReach(GameObject* o, float speed) {
  if (!hasrecords(o)) return 0.0f;
  const int32_t id = PAGlideAnim(o);
  const AnimDesc* d = ANDescriptor(id);
  const AnimInfo* info = ANInfo(id);
  if (!d || !info) return 0.0f;
  return static_cast<float>(d->frames) * speed + info->summedstep;
}
