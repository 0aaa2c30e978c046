// Falls: the handlers of the fall bank carry a player who was knocked
// down, tripped, thrown against or over the boards, or dragged down with a
// partner, through his fall, his time on the ice and his getting up. Each
// link of the chain is started by the handler of the one before at its end.
#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/animload.h"
#include "ai/falls.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "ai/skating.h"
#include "arena/arena.h"
#include "arena/present.h"
#include "cmn/timer.h"
#include "match/cues.h"
#include "match/matchparts.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "sound/audio.h"

using namespace movement;

namespace {

// Carries a fallen player from one animation to the next until he skates again. Most handlers
// spend the frames before the end on event bits (thuds, turn stop, board and glass effects); once
// the animation is finished they start the next link through downanim or hand him back with
// PAResumeLocomotion. Roster state and stopped play decide whether he stays on the ice or gets up.
// The busy bit, the down bit and the pair link are shared with other code, so every way out of a
// fall has to leave them consistent.
void notdown(GameObject* o) { steerof(o).flags33 = static_cast<uint8_t>(steerof(o).flags33 & ~kSteerDown); }

// Starts a fall-chain animation busy, out of the puck's way.
void downanim(GameObject* o, int32_t id, uint32_t flags = 0, float timefactor = 1.0f) {
  PAPlayAnim(o, id, flags, timefactor, 0, 1, 0);
  // Set anew at each link, after the animation has been started, so the puck keeps ignoring him
  // through the whole chain.
  motionof(o).flags1 |= kMotion1IgnorePuck;
  o->flags1 |= kObjBusy;
}

// Past its cut frame while the player wants to move on: the animation ends
// early.
bool endsearly(const ANIMSTAT* s, const GameObject* o) {
  // A looping animation has no end to bring forward, so it is left out here, as is one without a
  // descriptor.
  if (!s->descriptor || (s->descriptor->flags & kAnimDescLoops)) return false;
  const int32_t cut = ANInfoCutFrame(s->animid);
  if (cut <= 0 || cut == kCueFrameUnset || s->frame < cut) return false;
  // States 0 and 1 do not count as wanting to move on, so such a player sees the animation through
  // to its last frame.
  const int32_t state = motionof(o).movementstate;
  return state != 0 && state != 1;
}

void turnstop(const ANIMSTAT* s, GameObject* o) {
  if (s->eventword & 0x04) motionof(o).turnpertick = 0;
}

void getupface(GameObject* o) {
  face(o, 0, 1, 0);
  notdown(o);
}

}  // namespace

int FALLInjured(const GameObject* o) {
  // The bounds come before the table lookup: an index from 12 up or a roster slot from 20 up
  // counts as not injured and never reaches rosterstate.
  if (!o || o->index >= 12 || o->rosterslot >= 20) return 0;
  const int16_t state = teamingame[GOSide(*o)].rosterstate[o->rosterslot];
  return state == kRosterInjured || state == kRosterOut ? 1 : 0;
}

void FALLThud(uint16_t events, GameObject* o) {
  if (!o || !hasrecords(o)) return;
  MotionRecord& m = motionof(o);
  if (events & 0x01) {
    // The skip flag is good for one thud: it is cleared as it is used, and no random number is
    // drawn for the silent one.
    if (m.flags2 & kMotion2SkipThud) m.flags2 = static_cast<uint8_t>(m.flags2 & ~kMotion2SkipThud);
    else effect(o, GMRandom(2) ? 30 : 29);
  }
  if (events & 0x02) effect(o, 26);
}

void FALLGetUp(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  // This test comes before the angle, so an injured player or a dead play gets 784 whichever way
  // he would have moved.
  if (playstopped() || FALLInjured(o)) {
    downanim(o, 784);
    return;
  }
  const int32_t angle = static_cast<int16_t>(motionof(o).headingerror);
  int32_t id = 781;
  // 8191 is just under an eighth of a turn. Within it he gets up by 781. Beyond it the side and
  // his handedness choose: an angle of 10000 gives 782 for a right-hander and 783 for a
  // left-hander, and -10000 gives the reverse.
  if (std::abs(angle) > 8191) {
    const bool mirror = lefthanded(o);
    id = ((angle <= 0 && !mirror) || (angle > 0 && mirror)) ? 783 : 782;
  }
  face(o, 1, 0, 0);
  downanim(o, id);
}

void FALLDownCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o) return;
  if (!finished(state)) {
    FALLThud(state->eventword, o);
    turnstop(state, o);
    return;
  }
  // Injury is tested before stopped play, so an injured player gets 799 without a random draw.
  // Only the last case, with play running, is slowed to 0.7.
  if (FALLInjured(o)) downanim(o, 799);
  else if (playstopped()) downanim(o, GMRandom(2) ? 799 : 797);
  else downanim(o, 798, 0, 0.7f);
}

void FALLTripCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o) return;
  if (!finished(state)) {
    FALLThud(state->eventword, o);
    turnstop(state, o);
    return;
  }
  // A trip has no lying link of its own: he goes straight to the get-up choice, which may still
  // keep him down with 784.
  FALLGetUp(o);
}

void FALLLieCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o || !finished(state)) return;
  if (FALLInjured(o)) {
    // Looped, so an injured player is held in this animation instead of moving on to 785.
    downanim(o, 796, kAnimLoop);
    return;
  }
  face(o, 1, 0, 0);
  downanim(o, 785);
}

void FALLStayDownCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o || !finished(state)) return;
  downanim(o, 785);
}

void FALLGetUpCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o) return;
  const bool early = !finished(state) && endsearly(state, o);
  if (!finished(state) && !early) return;
  // An early end is marked as finished before locomotion resumes, so the animation state reads the
  // same as after a full run.
  if (early) ANSetFlags(state, kAnimFinished);
  getupface(o);
  PAResumeLocomotion(state);
}

void FALLBoardsCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o) return;
  if (!finished(state)) {
    FALLThud(state->eventword, o);
    if (state->eventword & 0x04) {
      effect(o, GMRandom(2) ? 25 : 24);
      // The shake runs from this tick: the arena fades it by the ticks since.
      ARENAGlassImpact(o->x, o->y, o->z, 2.5f, getticks());
      if (state->animid == 787) face(o, 3, 0, 0);
    }
    if (state->eventword & 0x02) face(o, 2, 0, 1);
    // The event bits above are handled first, so an effect due on the very frame of an early end
    // is still played.
    if (!endsearly(state, o)) return;
    ANSetFlags(state, kAnimFinished);
  }
  getupface(o);
  FALLGetUp(o);
}

void FALLReenter(GameObject* o) {
  // The sides are tested before the ends, so a player beyond both, in a corner, comes back over
  // the side. At x -2100 he is put at -2184 facing 0x4000, towards positive x and the rink. If no
  // limit is passed, his place and facing stay as they are.
  if (o->x < -2040.0f) {
    o->x = -2184.0f;
    o->facing = 0x4000;
  } else if (o->x > 2040.0f) {
    o->x = 2184.0f;
    o->facing = static_cast<int16_t>(0xC000);
  } else if (o->z < -4800.0f) {
    o->z = -4944.0f;
    o->facing = 0;
  } else if (o->z > 4800.0f) {
    o->z = 4944.0f;
    o->facing = static_cast<int16_t>(0x8000);
  }
  // The start point and the integer position must follow the move before the step onto the ice
  // begins, or they would still hold the place where he landed.
  o->startx = o->x;
  o->startz = o->z;
  ACTSyncIntPos(o);
  ACTStepOntoIce(o);
  if (ANIMSTAT* head = headof(o); head && head->animid == 513) ANSetFrame(head, 10);
}

void FALLOverBoardsCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o) return;
  if (!finished(state)) {
    FALLThud(state->eventword, o);
    if (state->eventword & 0x04) {
      if (state->animid != 790) face(o, 3, 0, 0);
      // At x -2100 a z of 500 falls in the bench stretch and play goes on, while a z of 1500 takes
      // the glass branch. Any positive x takes the glass branch too.
      if (o->x <= 0.0f && std::abs(o->z) < 1412.0f) {
        // Over the bench wall: only a thud.
        effect(o, GMRandom(2) ? 25 : 24);
      } else {
        // Through the glass: play stops.
        effect(o, 39);
        ARENAGlassHit(o->x, o->y, o->z, 4.0f);
        matchparts.RULWhistle(o, 3, 0);
        EVSayPlayerName(o);
      }
    }
    if (state->eventword & 0x02) face(o, 2, 0, 1);
    if (!endsearly(state, o)) return;
    ANSetFlags(state, kAnimFinished);
  }
  getupface(o);
  // Only 810 and 811 leave him outside the rink and need the way back in; after the others he
  // simply skates on.
  if (state->animid == 810 || state->animid == 811) FALLReenter(o);
  else PAResumeLocomotion(state);
}

void FALLPairCallback(ANIMSTAT* state) {
  GameObject* o = playerof(state);
  if (!o) return;
  MotionRecord& m = motionof(o);
  // Read once at the top, because the exit below clears the bit and still has to know whether
  // there was a partner to release.
  const bool linked = (m.flags2 & kMotion2PairLink) != 0;
  if (!finished(state)) {
    if (endsearly(state, o)) {
      ANSetFlags(state, kAnimFinished);
    } else {
      // An unlinked player whose countdown has run out is freed and stopped before the animation
      // ends; 805 is exempt and keeps him busy to its end.
      if (!linked && m.countdown <= 1.0f && state->animid != 805) {
        o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
        PAStop(o);
      }
      return;
    }
  }
  const int32_t p = m.grapplepartner;
  if (linked && p >= 0 && p < 12 && p != o->index) {
    GameObject& partner = gameobjects[p];
    MotionRecord* pm = GOMotion(partner);
    // The partner is released only when the link is mutual. If he has since been paired with
    // someone else, his link and busy bit belong to that pairing and must stay.
    if (pm && (pm->flags2 & kMotion2PairLink) && pm->grapplepartner == o->index) {
      pm->flags2 = static_cast<uint8_t>(pm->flags2 & ~kMotion2PairLink);
      partner.flags1 = static_cast<uint8_t>(partner.flags1 & ~kObjBusy);
    }
  }
  o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjBusy);
  m.flags2 = static_cast<uint8_t>(m.flags2 & ~kMotion2PairLink);
  PAResumeLocomotion(state);
}

void FALLDragPartner(GameObject* o, int32_t partner) {
  // The partner index comes from the stored motion record: only a player
  // (0-11) or the referee other than himself is followed.
  if (!o || !hasrecords(o) || partner < 0 || partner > 12 || partner == o->index) return;
  GameObject& p = gameobjects[partner];
  float joint[3];
  PKPlayerPoint(o, ANPT_PUCK, joint);
  // The gap is measured from this player's puck point, not his centre. Capping the speed at the
  // gap keeps him from overshooting, and a zero gap gives zero speed.
  const float dx = p.x - joint[0], dz = p.z - joint[2];
  const float dist = std::sqrt(dx * dx + dz * dz);
  o->speed = std::min(dist, AISpeedScale() * 0.5f);
  o->direction = angle16(fixatan2(static_cast<int32_t>(dx), static_cast<int32_t>(dz)));
  int32_t want = p.facing;
  if (headid(&p) == 1025) want += 0x8000;
  // The turn is limited to 910, about 5 degrees, per call: a difference of 3000 takes four calls,
  // three of 910 and one of 270.
  const int32_t turn = std::clamp<int32_t>(angle16(want - o->facing), -910, 910);
  o->facing = angle16(o->facing + turn);
  // Last, so that the step moves him with the speed, direction and facing just set.
  PAPhysicsStep(o);
}
