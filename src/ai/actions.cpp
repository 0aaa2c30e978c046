// Action starters and animation-event handlers of bench and box moves,
// celebrations, stoppage idles, face-off draws, the head-turn and reach
// layers and the referee's hop. A sequence (bench sit, box idle, idle
// stance) is a chain of animations, each started by the handler of the one
// before at its end; the handlers keep no state of their own.
#include <algorithm>
#include <array>
#include <cmath>

#include "ai/actions.h"
#include "ai/aiservices.h"
#include "ai/animbank.h"
#include "ai/animcallbacks.h"
#include "ai/animload.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "arena/arena.h"
#include "arena/present.h"
#include "match/random.h"
#include "sound/audio.h"

using namespace movement;

// Nonzero is read by two handlers: ACTBenchSitCallback then starts idle 543 without a draw, and
// ACTCelebrateCallback takes 28 as its draw at frame 43.
int32_t actforcecheer = 0;

namespace {

constexpr int32_t kLookFar = 12743;   // 70 degrees
// Angles count 65536 to the full turn, so 1820 is 10 degrees. Below it neither layer is wanted,
// which ends a running one.
constexpr int32_t kLayerMin = 1820;   // 10 degrees
constexpr int32_t kReachNear = 5461;  // 30 degrees
constexpr int32_t kReachFar = 10921;  // 60 degrees

// The celebrations by n: 0 the plain one, 1-5 the fixed ones a caller
// picks, 6-11 the random ones.
constexpr std::array<int32_t, 12> kCelebrations = {528, 529, 530, 531, 532, 533, 534, 535, 536, 537, 538, 527};
// Box idles (the entry drawn from rand(7)).
constexpr std::array<int32_t, 7> kBoxIdles = {541, 542, 544, 543, 567, 568, 566};
constexpr std::array<int32_t, 3> kFidgets = {567, 568, 566};
constexpr std::array<int32_t, 3> kPenaltyReactions = {556, 557, 565};
constexpr std::array<int32_t, 4> kDejectedIdles = {2581, 2582, 2583, 2567};
// The last entry, 555, is drawn only for a player who is moving fast and has not settled; the
// other draws stop at the third entry.
constexpr std::array<int32_t, 4> kStoppageIdles = {519, 520, 569, 555};

void mutter(const GameObject* o) { AUDSFXRandomMutter(77 + GMRandom(4), 0, 100, o->x, o->z); }
// Binding a flag by reference works for the packed records only because it is a single byte; wider
// fields have to be assigned by name.
void setflag(uint8_t& byte, uint8_t bit, bool on) { byte = static_cast<uint8_t>(on ? (byte | bit) : (byte & ~bit)); }
void ignorepuck(GameObject* o, bool on) { setflag(motionof(o).flags1, kMotion1IgnorePuck, on); }
void unbusy(GameObject* o) { o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy); }
void resetroot(GameObject* o) { PAResetRootMotion(&motionof(o)); }

// Starts the stance 539 looping after a box idle or celebration.
void idlestance(GameObject* o) { PAPlayAnim(o, 539, kAnimLoop | kAnimCallEveryFrame, 1.0f, 0, 0, 0); }

int32_t lookframe(int32_t look) { return std::abs(look) > kLookFar ? 1 : 0; }
// Both bounds belong to the middle frame: 5460 gives 0, 5461 to 10921 give 1, and 10922 gives 2.
int32_t reachframe(int32_t reach) {
  const int32_t a = std::abs(reach);
  return a < kReachNear ? 0 : (a > kReachFar ? 2 : 1);
}

// A layer's handler: keeps the layer while it is the wanted one, else ends
// it, forgets it and starts the wanted one.
void layercallback(ANIMSTAT* state, bool look) {
  GameObject* o = animatedof(state);
  if (!o) return;
  MotionRecord& m = motionof(o);
  const int32_t wanted = look ? ACTWantedLook(o) : ACTWantedReach(o);
  // The record is packed: its fields are written by name, never bound.
  auto remember = [&](int32_t id) {
    if (look) m.lookanim = id;
    else m.reachanim = id;
  };
  // The same animation is still wanted, so only its frame and weight follow the angle. A look that
  // crosses to the other side asks for the other id and takes the ending path below.
  if (wanted != 0 && wanted == state->animid) {
    const int32_t angle = look ? steerof(o).lookoffset : m.reachangle;
    const int32_t frame = look ? lookframe(angle) : reachframe(angle);
    if (state->frame != frame) ANSetFrame(state, frame);
    if (look) {
      // The factor is 1 / 12743, so the weight grows to 1 at 70 degrees; 30 degrees (5461) gives
      // about 0.43. On frame 1 the weight is left as it was.
      if (state->frame == 0) ANSetWeight(state, static_cast<float>(std::abs(angle)) * 7.847445e-05f);
    } else {
      // The reach weight is not clamped: a wide reach overdrives the layer.
      ANSetWeight(state, static_cast<float>(std::abs(angle)) * 1.8311664e-04f);
    }
    return;
  }
  // The old layer is finished and its id cleared before another starts. When nothing is wanted the
  // id stays 0, and that is what lets ACTUpdateLayers start a layer again later.
  ANSetFlags(state, kAnimFinished);
  remember(0);
  if (wanted != 0) {
    const int32_t angle = look ? steerof(o).lookoffset : m.reachangle;
    ACTStartLayer(o, wanted, look ? lookframe(angle) : reachframe(angle));
    remember(wanted);
  }
}

}  // namespace

void ACTResetState() { actforcecheer = 0; }

// ---- celebrations and idles --------------------------------------------------------------

int32_t ACTMateAhead(const GameObject* o) {
  const int first = GOSide(*o) ? kAwayFirst : kHomeFirst;
  // Both players are moved 8 ticks along their velocities before they are compared. A mate 600
  // ahead whose gap closes by 20 a tick counts as 440 away and is within reach.
  const float px = o->x + 8.0f * o->vx, pz = o->z + 8.0f * o->vz;
  for (int n = first; n < first + 6; ++n) {
    const GameObject& p = gameobjects[n];
    if (&p == o) continue;
    const float dx = p.x + 8.0f * p.vx - px, dz = p.z + 8.0f * p.vz - pz;
    if (dx * dx + dz * dz > 480.0f * 480.0f) continue;
    const int32_t dir = fixatan2(static_cast<int32_t>(dx), static_cast<int32_t>(dz));
    // The bearing to the projected mate is compared with the present facing. 5461 is 30 degrees to
    // either side, so the cone is 60 degrees wide.
    if (absangle(dir - o->facing) < 5461) return 1;
  }
  return 0;
}

int32_t ACTCelebrationAnim(GameObject* o, int32_t n) {
  if (n >= 1) {
    // Larger numbers fall back to the last fixed celebration: 9 becomes 5, which is animation 533.
    n = std::min(n, 5);
  } else if (o->speed > 6.0f) {
    // Above speed 6 the draw covers entries 6 to 8, animations 534 to 536.
    n = 6 + GMRandom(3);
  } else {
    const int32_t r = GMRandom(4);
    // Draws 1 to 3 become entries 9 to 11 (537, 538, 527), and draw 0 gives the plain 528.
    n = r != 0 ? r + 8 : 0;
  }
  // Entry 10 (538) needs a team-mate ahead; without one the plain celebration replaces it.
  if (n == 10 && !ACTMateAhead(o)) n = 0;
  return kCelebrations[static_cast<size_t>(n)];
}

void ACTStartCelebration(GameObject* o, int32_t n) {
  if (!o || !hasrecords(o)) return;
  const int32_t id = ACTCelebrationAnim(o, n);
  resetroot(o);
  PAPlayAnim(o, id, 0, 1.0f, 0, 0, 0);
  // Of the handlers in this file, ACTPlainCallback and ACTInterferenceCallback clear this bit
  // again. An animation that ends in another handler leaves it set there.
  ignorepuck(o, true);
  face(o, 0, 0, 0);
}

void ACTStartPenaltyReaction(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  const int32_t id = kPenaltyReactions[static_cast<size_t>(GMRandom(3))];
  resetroot(o);
  PAPlayAnim(o, id, 0, 1.0f, 0, 1, 0);
  ignorepuck(o, true);
  face(o, 1, 1, 0);
}

void ACTStartStoppageIdle(GameObject* o) {
  if (!o || !hasrecords(o) || busy(o)) return;
  const PlayerModel* model = GOModel(*o);
  if (!model || !model->fullbody) return;
  const MotionRecord& m = motionof(o);
  const bool settled = (m.flags1 & kMotion1Settled) != 0;
  int32_t id;
  int expression = 0;
  // Being settled overrides both dejection and speed: such a player draws from the first three
  // ordinary idles and keeps expression 0.
  if ((m.flags1 & kMotion1Dejected) && !settled) {
    id = kDejectedIdles[static_cast<size_t>(GMRandom(4))];
    expression = 1;
  } else if (!settled && o->speed >= 12.0f) {
    id = kStoppageIdles[static_cast<size_t>(GMRandom(4))];
  } else {
    id = kStoppageIdles[static_cast<size_t>(GMRandom(3))];
  }
  face(o, expression, 1, 0);
  GameObject& puck = gameobjects[kPuck];
  // A carrier lets the puck go before he idles. The countdown is his puck-contact delay, so he
  // does not take it straight back during the next 60 ticks.
  if (puck.carrier == static_cast<int8_t>(o->index)) {
    puck.carrier = -1;
    o->countdown = 60;
  }
  resetroot(o);
  PAPlayAnim(o, id, 0, 1.0f, 0, 1, 0);
  ignorepuck(o, true);
}

// ---- face-off draws -------------------------------------------------------------------

void ACTFaceoffDrawA(GameObject* o, int32_t i) {
  static constexpr std::array<int32_t, 4> ids = {517, 518, 516, 545};
  if (!o || !hasrecords(o) || i < -1 || i > 2) return;
  resetroot(o);
  // The index is shifted by one because i starts at -1: -1 plays 517, 0 plays 518, 1 plays 516 and
  // 2 plays 545. The range check above keeps it inside the table.
  PAPlayAnim(o, ids[static_cast<size_t>(i + 1)], 0, 1.0f, 0, 1, 0);
  o->flags1 |= kObjBusy;
}

void ACTFaceoffDrawB(GameObject* o, int32_t i) {
  if (!o || !hasrecords(o) || i < -1 || i > 1) return;
  resetroot(o);
  PAPlayAnim(o, i < 0 ? 545 : 546, 0, 1.0f, 0, 1, 0);
  // The busy bit is set here by the starter and is cleared by ACTFaceoffCallback once a draw has
  // finished.
  o->flags1 |= kObjBusy;
}

// ---- bench and box -----------------------------------------------------------------------

void ACTSitOnBench(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  const bool dead = playstopped();
  steerof(o).lookoffset = 0;
  o->speed = 0.0f;
  resetroot(o);
  // While play runs the root scale is doubled and the time factor below halved, compared with a
  // stoppage. The two values belong together; ACTStepOntoIce pairs its own in the same way.
  motionof(o).rootscale = dead ? 1.0f : 2.0f;
  // The animation is held at its end, so it does not have to finish for the player to be released:
  // ACTBenchSitCallback clears the busy bit when the last frame is reached.
  PAPlayAnim(o, 514, kAnimHold | kAnimCallEveryFrame, dead ? 1.0f : 0.5f, 0, 1, 0);
  o->flags1 |= kObjBusy | kObjOffIce;
  o->flags3 |= kObjSeated;
  ignorepuck(o, true);
}

void ACTStepOntoIce(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  const bool dead = playstopped();
  resetroot(o);
  motionof(o).rootscale = dead ? 0.8f : 1.6f;
  PAPlayAnim(o, 513, 0, dead ? 1.0f : 0.5f, 0, 1, 1);
  o->flags1 |= kObjBusy;
  // Only the seated bit goes at once. The off-ice bit stays until ACTStepOnIceCallback sees the
  // animation finish, so he has no puck contact while still climbing over.
  o->flags3 = static_cast<uint8_t>(o->flags3 & ~kObjSeated);
  ignorepuck(o, true);
}

void ACTSitInBox(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  steerof(o).lookoffset = 0;
  o->speed = 0.0f;
  // 0x4000 is a quarter turn. ACTLeaveBox sets 0xC000, the opposite direction.
  o->facing = 0x4000;
  resetroot(o);
  motionof(o).rootscale = 0.9f;
  // Unlike the bench sit this one is not held. It runs to its end, where ACTBenchSitCallback
  // recognises 515 and goes on to a box idle.
  PAPlayAnim(o, 515, 0, 1.0f, 0, 1, 0);
  o->flags1 |= kObjBusy | kObjOffIce;
  o->flags3 |= kObjSeated;
  ignorepuck(o, true);
  PlayerModel* model = GOModel(*o);
  PMSetStanceFlag(model);
  PMSetGloveState(model, 0, 0);
  PMSetGloveState(model, 1, 0);
  face(o, 1, 1, 0);
  PMUnlinkAll(model);
}

void ACTLeaveBox(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  o->startx = o->x;
  o->starty = o->y;
  o->startz = o->z;
  o->facing = static_cast<int16_t>(0xC000);
  resetroot(o);
  motionof(o).rootscale = 1.2f;
  PAPlayAnim(o, 551, 0, 1.0f, 0, 1, 1);
  o->flags1 |= kObjBusy;
  o->flags3 = static_cast<uint8_t>(o->flags3 & ~kObjSeated);
  ignorepuck(o, true);
}

void ACTStartBoxCheer(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  resetroot(o);
  // The draw of 0 to 39 gives a time factor from 0.80 to 1.19, so cheers started together differ
  // in pace.
  const float factor = static_cast<float>(GMRandom(40) + 80) * 0.01f;
  PAPlayAnim(o, 540, 0, factor, 0, 1, 0);
  face(o, 0, 0, 0);
}

// ---- layers ---------------------------------------------------------------------------

void ACTSetLookAngle(GameObject* o, int16_t worldangle) {
  // The stored offset is relative to the facing at this moment. It is not recomputed here when the
  // player turns, so a caller tracking a fixed point has to call again.
  if (o && GOSteering(*o)) steerof(o).lookoffset = angle16(worldangle - o->facing);
}

int32_t ACTWantedLook(const GameObject* o) {
  const MotionRecord& m = motionof(o);
  const int32_t look = steerof(o).lookoffset;
  if ((m.flags3 & kMotion3LayersOff) || std::abs(look) < kLayerMin) return 0;
  const bool mirror = lefthanded(o);
  // A left-handed player's layer is played mirrored by ACTStartLayer, so the two ids are swapped
  // for him to keep the head turning to the proper side. ACTWantedReach makes no such swap.
  return ((look <= 0 && !mirror) || (look > 0 && mirror)) ? 570 : 571;
}

int32_t ACTWantedReach(const GameObject* o) {
  const MotionRecord& m = motionof(o);
  if ((m.flags3 & kMotion3LayersOff) || std::abs(static_cast<int32_t>(m.reachangle)) < kLayerMin) return 0;
  return m.reachangle <= 0 ? 572 : 573;
}

void ACTStartLayer(GameObject* o, int32_t id, int32_t frame) {
  ANIMSTAT* head = headof(o);
  const AnimDesc* d = ANDescriptor(id);
  if (!head || !d) return;
  // The request is one shared object. Each field set here must be written before the play call, or
  // a value from an earlier request would be used.
  animrequest.animid = id;
  animrequest.object = o;
  animrequest.descriptor = d;
  // The frame is limited to those the animation has: frame 2 asked of a two-frame animation
  // becomes 1.
  animrequest.startframe = std::clamp<int32_t>(frame, 0, d->frames - 1);
  animrequest.timefactor = 1.0f;
  animrequest.scale = GOModel(*o) ? GOModel(*o)->bodyscale : 1.0f;
  // The layer does not advance by itself. Its handler is called every frame and chooses the frame
  // and weight from the current angle.
  animrequest.flags = static_cast<uint16_t>(kAnimCallEveryFrame | kAnimFrozen | kAnimLoop |
                                            (lefthanded(o) ? kAnimMirrored : 0));
  animrequest.callback = ANCallbackOfClass(d->callback);
  ANPlayLayer(head, &animrequest, 1.0f);
}

void ACTUpdateLayers(GameObject* o) {
  if (!o || o->index >= kNumAnimated || !hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  const int32_t look = ACTWantedLook(o);
  // A layer is started only when none is remembered. Changing sides and ending are left to the
  // layer's own handler, so two look layers never get started over each other here.
  if (m.lookanim == 0 && look != 0) {
    ACTStartLayer(o, look, lookframe(steerof(o).lookoffset));
    m.lookanim = look;
  }
  // This bit gates only the start of the reach layer. One already running ends through
  // ACTWantedReach, when the angle drops under 10 degrees or layers are switched off.
  if (!(m.flags1 & kMotion1ReachActive)) return;
  const int32_t reach = ACTWantedReach(o);
  if (m.reachanim == 0 && reach != 0) {
    ACTStartLayer(o, reach, reachframe(m.reachangle));
    m.reachanim = reach;
  }
}

void ACTLookLayerCallback(ANIMSTAT* state) { layercallback(state, true); }
void ACTReachLayerCallback(ANIMSTAT* state) { layercallback(state, false); }

// ---- handlers ---------------------------------------------------------------------------

void ACTStepOnIceCallback(ANIMSTAT* state) {
  GameObject* o = animatedof(state);
  if (!o || !finished(state)) return;
  o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjOffIce);
  PAResumeLocomotion(state);
}

void ACTBenchSitCallback(ANIMSTAT* state) {
  GameObject* o = animatedof(state);
  if (!o) return;
  if (!finished(state)) {
    // A held animation does not count as finished, so its last frame is tested here instead. The
    // player stays seated but is no longer busy.
    if (state->flags & kAnimHold) {
      const AnimDesc* d = state->descriptor;
      if (d && state->frame >= d->frames - 1) unbusy(o);
    }
    return;
  }
  if (state->animid == 514) {
    PAResumeLocomotion(state);
    return;
  }
  if (state->animid != 515) return;
  MotionRecord& m = motionof(o);
  // The walk to the box is over: movement state, distance and headings are cleared so that no old
  // target remains while he sits.
  m.movementstate = 0;
  m.targetdistance = 0.0f;
  m.headingtarget = 0;
  m.targetdirection = 0;
  unbusy(o);
  PMSetFaceDetail(GOModel(*o), 1);
  const int32_t id = actforcecheer ? 543 : kBoxIdles[static_cast<size_t>(GMRandom(7))];
  // Only 543 asks for a call on every frame, because ACTCelebrateCallback has to catch its frame
  // 43.
  PAPlayAnim(o, id, id == 543 ? kAnimCallEveryFrame : 0, 1.0f, 0, 0, 0);
}

void ACTCelebrateCallback(ANIMSTAT* state) {
  GameObject* o = animatedof(state);
  if (!o) return;
  const int32_t id = state->animid;
  if (finished(state)) {
    // The end of a celebration or box idle leads into the looping stance, with the root-motion
    // modifiers reset first.
    unbusy(o);
    resetroot(o);
    idlestance(o);
    return;
  }
  const uint16_t ev = state->eventword;
  if (ev & 0x01) {
    if (id == 541) effect(o, 14);
    else if (id == 542) effect(o, 23);
  }
  if ((ev & 0x02) && id != 540) mutter(o);
  if (id == 543 && state->frame == 43) {
    const int32_t n = actforcecheer ? 28 : GMRandom(29);
    // Of the 29 draws, 28 alone gives effect 81. Draws 0 to 27 spread evenly over 77 to 80, seven
    // each; 5, for example, gives 78.
    if (n == 28) effect(o, 81, 50);
    else effect(o, 77 + n % 4);
  }
}

void ACTIdleCallback(ANIMSTAT* state) {
  GameObject* o = animatedof(state);
  if (!o) return;
  if (finished(state)) {
    PAStop(o);
    return;
  }
  const int32_t r = GMRandom(300);
  // One draw decides both whether and which: 3 of 300 values, 1 percent per call, start a fidget,
  // and the value itself is the index.
  if (r < 3) PAPlayAnim(o, kFidgets[static_cast<size_t>(r)], 0, 1.0f, 0, 0, 0);
}

void ACTCheerCallback(ANIMSTAT* state) {
  PADefaultCallback(state);
  GameObject* o = animatedof(state);
  if (!o) return;
  const uint16_t ev = state->eventword;
  if (ev & 0x02) mutter(o);
  if (ev & 0x40) PMSetFaceDetail(GOModel(*o), 0);
  // When both event bits arrive together this later test wins, leaving the detail at 1.
  if (ev & 0x80) PMSetFaceDetail(GOModel(*o), 1);
}

void ACTPlainCallback(ANIMSTAT* state) {
  GameObject* o = animatedof(state);
  if (!o || !finished(state)) return;
  // Puck contact is restored before skating resumes.
  ignorepuck(o, false);
  PAResumeLocomotion(state);
}

void ACTGrimaceCallback(ANIMSTAT* state) {
  GameObject* o = animatedof(state);
  if (!o) return;
  if (!finished(state)) {
    if (state->frame == 0) face(o, 0, 0, 1);
    return;
  }
  face(o, 0, 0, 0);
  steerof(o).flags33 = static_cast<uint8_t>(steerof(o).flags33 & ~kSteerDown);
  PAResumeLocomotion(state);
}

void ACTInterferenceCallback(ANIMSTAT* state) {
  GameObject* o = animatedof(state);
  if (!o) return;
  if (!finished(state)) {
    // The starting root scale of these two animations lasts only until their event, after which
    // root motion runs at its normal size.
    if ((state->animid == 1060 || state->animid == 1061) && (state->eventword & 0x01)) motionof(o).rootscale = 1.0f;
    return;
  }
  ignorepuck(o, false);
  steerof(o).flags33 = static_cast<uint8_t>(steerof(o).flags33 & ~kSteerDown);
  unbusy(o);
  PAResumeLocomotion(state);
}

void ACTFaceoffCallback(ANIMSTAT* state) {
  GameObject* o = animatedof(state);
  if (!o) return;
  if (!finished(state)) {
    const uint16_t ev = state->eventword;
    // The two event bits draw from separate pairs: effects 2 or 3 here, 0 or 1 below.
    if (ev & 0x01) effect(o, 2 + GMRandom(2));
    if (ev & 0x02) effect(o, GMRandom(2));
    return;
  }
  unbusy(o);
  resetroot(o);
  steerof(o).flags29 |= kSteerNearPuck;
  PAPlayAnim(o, 4, kAnimLoop, 1.0f, 0, 0, 0);
}

// ---- the referee's hop ---------------------------------------------------------------

int32_t ACTDodgePuck(GameObject* r) {
  if (!r || !hasrecords(r) || playstopped() || busy(r)) return 0;
  const GameObject& puck = gameobjects[kPuck];
  if (puck.carrier >= 0 || puck.y > 24.0f) return 0;
  // The vector runs from the puck to where the referee will be in 10 ticks, at ice height.
  const float p[3] = {r->x + 10.0f * r->vx - puck.x, -puck.y, r->z + 10.0f * r->vz - puck.z};
  const float v[3] = {puck.vx, puck.vy, puck.vz};
  const float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // This is the tick at which the puck passes closest to that point. With p = (200, 0, 30) and v =
  // (20, 0, 0) it is 4000 / 400 = 10. A puck slower than 1 per tick gets -1, which avoids a
  // division by almost nothing and fails the window below.
  const float t = vv < 1.0f ? -1.0f : (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / vv;
  if (!(t > 3.0f && t <= 15.0f)) return 0;
  // The horizontal miss at that tick; in the same example it is (0, -30), so he hops only if his
  // radius is more than 30.
  const float mx = t * v[0] - p[0], mz = t * v[2] - p[2];
  if (std::sqrt(mx * mx + mz * mz) >= r->radius) return 0;
  const int32_t id = r->speed >= 6.0f ? 558 : 554;
  const float nominal = ANInfoNominalSpeed(id);
  resetroot(r);
  // Root motion is scaled to his actual speed: 3 against a nominal 6 gives 0.5. Without a usable
  // nominal speed the scale is 1.
  motionof(r).rootscale = std::clamp(nominal > 0.0001f ? r->speed / nominal : 1.0f, 0.2f, 1.0f);
  // The time factor follows the time left: 10 ticks give 0.67, and 7.5 or fewer stay at the floor
  // of 0.5.
  PAPlayAnim(r, id, 0, std::max(t / 15.0f, 0.5f), 0, 1, 0);
  return 1;
}
