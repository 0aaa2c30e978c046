// The goalie's animation handlers (callback classes 34-46 and 51) and his
// puck covering and release (ai/goaliemove.h).
//
// Each handler is called on the frames its request asks for and once when
// its animation ends. Effects play at the goalie's position, volume 100
// unless given. "Resume" hands him back to locomotion, "stop" to PAStop
// (which lets GKKeepStance keep or pick his stance).
#include <algorithm>

#include "ai/animtables.h"
#include "ai/goaliemove.h"
#include "ai/goaliesave.h"
#include "ai/goalieservices.h"
#include "ai/goaliestate.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "arena/arena.h"
#include "match/objects.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "sound/audio.h"

using namespace movement;

namespace {

// Plays the frame events of goalie animations and decides what follows them: a handler acts on
// marked frames, and on the finished flag starts the next animation or gives him back to
// locomotion. The chains arise because successor ids are chosen here: a save leads to a get-up or
// stance, a covering to a looping hold, a hold to a release. The handlers share the object's busy
// bit, the hold bit of the motion record and the puck's carrier. These have to be up to date
// before the successor starts, since later handlers and the covering methods read them.
bool ended(const ANIMSTAT* state) { return (state->flags & kAnimFinished) != 0; }

// Gives null for a missing state or an object without records, and the handlers then do nothing.
// It does not test that he is a goalie; GKPuckCallback asks isgoalie itself where the events
// depend on it.
GameObject* goalieof(ANIMSTAT* state) {
  GameObject* o = state ? state->object : nullptr;
  return hasrecords(o) ? o : nullptr;
}

void mutter(const GameObject* o) { AUDSFXRandomMutter(77 + GMRandom(4), 0, 100, o->x, o->z); }

void setbusy(GameObject* o, bool on) {
  o->flags1 = static_cast<uint8_t>(on ? (o->flags1 | kObjBusy) : (o->flags1 & ~kObjBusy));
}

// The hold bit is kept apart from the puck's carrier, so the two have to be changed together by
// the handlers that take or release the puck.
void setholding(GameObject* o, bool on) {
  MotionRecord& m = motionof(o);
  m.flags2 = static_cast<uint8_t>(on ? (m.flags2 | kMotion2HoldsPuck) : (m.flags2 & ~kMotion2HoldsPuck));
}

bool carries(const GameObject* o) { return gameobjects[kPuck].carrier == o->index; }
bool puckloose() { return gameobjects[kPuck].carrier < 0; }
// Only carriers 0 to 11 are looked up as players, so a loose puck (negative carrier) belongs to
// neither side.
bool othersidecarries(const GameObject* o) {
  const int32_t c = gameobjects[kPuck].carrier;
  return c >= 0 && c < 12 && GOSide(gameobjects[c]) != GOSide(*o);
}

// A stance after a save: looping, not busy.
void loopstance(GameObject* o, int32_t id) { PAPlayAnim(o, id, kAnimLoop, 1.0f, 0, 0, 0); }

// Ticks until the shot predicted now reaches his lateral line (-1 none).
float predicted(const GameObject* o) { return GKPredictShot(o, nullptr, nullptr); }

// An id without a descriptor counts as 0 frames, which makes the last-five-frames test in
// GKDiveCallback true from the start.
int32_t framesof(int32_t id) {
  const AnimDesc* d = ANDescriptor(id);
  return d ? d->frames : 0;
}

}  // namespace

// ---- covering and releasing the puck ------------------------------------------

int32_t GKStartSmother(GameObject* goalie) {
  if (!hasrecords(goalie)) return 0;
  const ANIMSTAT* head = headof(goalie);
  const int32_t current = head ? head->animid : -1;
  // A finished animation does not block him even with the busy bit still set; an unfinished busy
  // one does. The result 0 means that nothing was started.
  if (busy(goalie) && head && !ended(head)) return 0;
  // While this bit is set he cannot cover the puck; GKGetUpCallback clears it when its animation
  // ends.
  if (steerof(goalie).flags33 & kSteerDown) return 0;
  // Kind 55 is already under way, so a caller that asks every tick does not restart it.
  if (kindof(current) == 55) return 0;
  // There are two sets of covering animations: from 2049-2067 he goes through 2060, 2066 and 2061,
  // otherwise (also with no animation, -1) through 1549, 1560 and 1550. Stance 2064, for example,
  // gives 2060. The later steps keep to the set begun here.
  const int32_t id = current >= 2049 && current <= 2067 ? 2060 : 1549;
  PAPlayAnim(goalie, id, 0, 1.0f, 0, 1, 0);
  return id;
}

int32_t GKReleaseHold(GameObject* goalie) {
  if (!hasrecords(goalie)) return 0;
  const int32_t current = headid(goalie);
  // Only the looping hold can be released; during the covering itself (1549 or 2060) the call
  // returns 0 and changes nothing.
  if (current != 1560 && current != 2066) return 0;
  const int32_t id = current == 1560 ? 1550 : 2061;
  PAPlayAnim(goalie, id, 0, 1.0f, 0, 1, 0);
  return id;
}

// ---- handlers -----------------------------------------------------------------

void GKShuffleCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  const uint16_t ev = ANFrameEvents(state);
  if (state->animid == 1281 || state->animid == 1282) {
    if (ev & 0x02) effect(o, 32);
  } else {
    if (ev & 0x02) effect(o, 44);
    if (ev & 0x04) effect(o, 32);
  }
  if (ended(state)) PAResumeLocomotion(state);
}

void GKPlainCallback(ANIMSTAT* state) {
  if (goalieof(state) && ended(state)) PAResumeLocomotion(state);
}

void GKPuckCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  const int32_t id = state->animid;
  const uint16_t ev = ANFrameEvents(state);
  const bool handling = inlist(id, {1537, 1538, 1539, 2561, 2564});
  const bool goalie = isgoalie(o);
  if (handling) {
    // On the release frame the hold bit goes in any case, but the puck is let go, with speed 0
    // along his facing, only if he still carries it.
    if (ev & 0x01) {
      setholding(o, false);
      if (carries(o)) {
        AIGoalieReleasesPuck(o, 0.0f, o->facing, playstopped() ? 3000 : 20);
        ARENAFlareOn();
      }
    }
    if (ev & 0x02) effect(o, id == 1539 || id == 2561 ? 43 : id == 2564 ? 8 : 44);
    if (ev & 0x04) effect(o, 43);
  } else if (id == 2563) {
    if (ev & 0x05) ARENAFlareOn();
    if (ev & 0x0A) ARENAFlareOff();
  } else if (id == 2565 && goalie) {
    if (ev & 0x06) effect(o, 32, 37);
  } else if (id == 2567) {
    if (ev & 0x02) effect(o, 9);
    if ((ev & 0x04) && AIPlayerDejected(o)) mutter(o);
  } else if (id == 2568) {
    if (ev & 0x06) effect(o, 47);
  } else if (inlist(id, {2569, 2570, 2574})) {
    if (ev & 0x0E) effect(o, 44);
  } else if (id >= 2581 && id <= 2583 && goalie) {
    if (ev & 0x08) effect(o, 45);
    if (ev & 0x02) {
      if (id == 2581) {
        if (carries(o)) {
          // The speed is 30 plus a draw. Subtracting 8192 centres the draw of 0x4000 on his
          // facing, so the puck leaves at most an eighth of a turn to either side: a draw of 12288
          // turns it by 4096. The sum can leave the 16-bit range, hence angle16 in the call.
          const float speed = 30.0f + static_cast<float>(GMRandom(30));
          const int32_t direction = o->facing + GMRandom(0x4000) - 8192;
          AIGoalieReleasesPuck(o, speed, angle16(direction), 60);
          effect(o, 16);
        } else {
          effect(o, 32);
        }
      } else {
        effect(o, id == 2582 ? 47 : 8);
      }
    }
  }
  if (!ended(state)) return;
  // These two run on into 2561 with the busy state he has now, so the change neither frees nor
  // ties him; 2561 is one of the handling ids and releases the puck on its own event.
  if (id == 2562 || id == 2563) {
    PAPlayAnim(o, 2561, 0, 1.0f, 0, busy(o) ? 1 : 0, 0);
    return;
  }
  // Cleared again at the end, so that the bit cannot outlast the animation if the release event
  // did not come.
  if (handling) setholding(o, false);
  PAStop(o);
}

void GKSmotherCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o || !ended(state)) return;
  const GameObject& puck = gameobjects[kPuck];
  // The puck is judged when the covering ends, not when it starts, and only a loose one is taken.
  if (puck.carrier < 0) {
    // The reach is the sum of both radii, measured in the ice plane from his body and from his
    // catch joint (1 when left-handed, else 0). Either is enough, and height is not compared.
    const float reach = o->radius + puck.radius;
    float wrist[3];
    PKPlayerPoint(o, ANPT_CATCH0 + (lefthanded(o) ? 1 : 0), wrist);
    const bool body = std::hypot(puck.x - o->x, puck.z - o->z) < reach;
    const bool hand = std::hypot(puck.x - wrist[0], puck.z - wrist[2]) < reach;
    if (body || hand) AIGoalieTakesPuck(o);
  }
  // The carrier is read anew because the puck may just have been taken. The looping hold starts
  // even without the puck; GKHoldCallback then finds that he does not carry it and plays the
  // release.
  if (carries(o)) setholding(o, true);
  PAPlayAnim(o, state->animid == 2060 ? 2066 : 1560, kAnimLoop | kAnimCallEveryFrame, 1.0f, 0, 1, 0);
}

void GKStandCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (o && ended(state)) PAStop(o);
}

void GKHoldCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  // The hold lasts while play is live and the puck is his; a stoppage or the loss of the puck ends
  // it at the next call.
  if (!playstopped() && carries(o)) return;
  const int32_t id = state->animid == 1549 || state->animid == 1560 ? 1550 : 2061;
  PAPlayAnim(o, id, 0, 1.0f, 0, 1, 0);
}

void GKDiveCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  GKSaveEvents(state, o);
  const int32_t id = state->animid;
  const uint16_t ev = ANFrameEvents(state);
  if ((inlist(id, {1813, 1814, 1815, 1816, 1817}) || (id >= 1823 && id <= 1827)) && (ev & 0x06)) effect(o, 44);
  const int32_t frames = framesof(id);
  // He is freed for the last five frames, so a 40-frame dive frees him at frame 35. With the puck
  // in his possession he is not freed early.
  if (state->frame >= frames - 5 && !carries(o)) setbusy(o, false);
  if (ended(state)) {
    PAResumeLocomotion(state);
    return;
  }
  // Relies on the busy bit cleared above: once free, he breaks off the rest of the dive if an
  // opponent has the puck.
  if (!busy(o) && othersidecarries(o)) PAStop(o);
}

void GKSaveRecoverCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  GKSaveEvents(state, o);
  const int32_t id = state->animid;
  const uint16_t ev = ANFrameEvents(state);
  if (ev & 0x02) effect(o, 27);
  if (ev & 0x04) effect(o, 44);
  const bool live = !playstopped();
  if ((id == 1833 || id == 1834) && !ended(state)) {
    // The quick recovery lasts while a shot still threatens.
    const float t = predicted(o);
    // The full get-up is the quick recovery's id plus 473: 1833 gives 2306, 1834 gives 2307.
    const int32_t getup = id + 473;
    // He stays down only if the shot would arrive within the length of the full get-up. With no
    // shot predicted (-1), in a stoppage, or with the puck on his own side, the get-up starts now,
    // before this animation has ended.
    const bool threat = live && (puckloose() || othersidecarries(o)) && t >= 0.0f &&
                        t <= static_cast<float>(framesof(getup));
    if (!threat) PAPlayAnim(o, getup, 0, 1.0f, 0, 1, 0);
    return;
  }
  if (!ended(state)) return;
  int32_t next = 0;
  if (inlist(id, {1801, 1828, 1832, 1834, 2056})) next = 2307;
  else if (inlist(id, {1802, 1829, 1831, 1833, 2055})) next = 2306;
  else if (inlist(id, {1830, 2057})) next = 2308;
  // Ids without a get-up of their own finish in the plain stance.
  if (next == 0) {
    loopstance(o, 1294);
    setbusy(o, false);
    return;
  }
  // With a loose puck due in under 30 ticks the get-up is swapped for the quick recovery: 2307 -
  // 473 = 1834. Since 1834 leads to 2307 above, he can repeat it while shots keep threatening.
  // 2308 has no quick form handled here and is left as it is.
  if (next != 2308 && live && puckloose()) {
    const float t = predicted(o);
    if (t > 0.0f && t < 30.0f) next -= 473;
  }
  PAPlayAnim(o, next, 0, 1.0f, 0, 1, 0);
}

void GKButterflyCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  GKSaveEvents(state, o);
  const uint16_t ev = ANFrameEvents(state);
  if (state->animid == 2067) {
    if (ev & 0x02) effect(o, 8);
    if (ev & 0x04) mutter(o);
  }
  // Stance 2064 lies in the range from which GKStartSmother picks 2060.
  if (ended(state)) loopstance(o, 2064);
}

void GKRecoverCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o || !ended(state)) return;
  // The same pairs of animation and end stance as in GKSaveCallback; keep the two in step.
  loopstance(o, state->animid == 1289 ? 1292 : state->animid == 1290 ? 1293 : 1294);
}

void GKActionCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  const int32_t id = state->animid;
  const uint16_t ev = ANFrameEvents(state);
  if (id >= 2315 && id <= 2318) {
    if (ev & 0x02) effect(o, 27);
    if (ev & 0x04) effect(o, 44);
  }
  if (!ended(state)) return;
  int32_t next;
  // The order decides: 2315 has a fixed successor, a stoppage comes next, and a shot is predicted
  // only in live play.
  if (id == 2315) {
    next = 2312;
  } else if (playstopped()) {
    next = 2058;
  } else {
    const float t = predicted(o);
    // The puck must also be at a height of 144 or more at this moment; a lower one does not keep
    // him from turning to his heading.
    const bool threat = t >= 0.0f && t <= 30.0f && (puckloose() || othersidecarries(o)) &&
                        gameobjects[kPuck].y >= 144.0f;
    if (threat) {
      next = 2058;
    } else {
      // Within an eighth of a turn (8192) of the target heading 2311 will do. Beyond that the side
      // of the turn chooses, mirrored for a left-handed goalie: a difference of +16384 gives 2310
      // right-handed and 2309 left-handed.
      const int32_t diff = angle16(steerof(o).headingtarget - o->facing);
      const bool m = lefthanded(o);
      if (std::abs(diff) <= 8192) next = 2311;
      else next = (diff <= 0 && !m) || (diff > 0 && m) ? 2309 : 2310;
    }
  }
  PAPlayAnim(o, next, 0, 1.0f, 0, 1, 0);
}

void GKButterflyRecoverCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  const int32_t id = state->animid;
  const uint16_t ev = ANFrameEvents(state);
  if (id == 2068 && (ev & 0x02)) effect(o, 19);
  if (id == 2069 && (ev & 0x02)) effect(o, 9);
  if ((id == 2068 || id == 2069) && (ev & 0x04)) effect(o, 44);
  if (!ended(state)) return;
  bool celebrating = false;
  for (int n = 0; n < 12; ++n) {
    const GameObject& p = gameobjects[n];
    if (p.position >= 0 && GOSide(p) != GOSide(*o) && topobjective(&p) == kObjScore) celebrating = true;
  }
  int32_t next = 2311;
  // An opponent with kObjScore on top brings on one of two extra animations. As they are excluded
  // as starting points here, 2311 follows them even while that objective lasts.
  if (id != 2068 && id != 2069 && celebrating) next = GMRandom(2) == 0 ? 2068 : 2069;
  PAPlayAnim(o, next, 0, 1.0f, 0, 1, 0);
}

void GKGetUpCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  const uint16_t ev = ANFrameEvents(state);
  if (ev & 0x02) effect(o, 32);
  if (ev & 0x04) effect(o, state->animid == 2321 ? 32 : 44);
  if (!ended(state)) return;
  // Both bits go before locomotion resumes; with kSteerDown left set, GKStartSmother would go on
  // refusing.
  setbusy(o, false);
  steerof(o).flags33 = static_cast<uint8_t>(steerof(o).flags33 & ~kSteerDown);
  PAResumeLocomotion(state);
}

void GKSaveCallback(ANIMSTAT* state) {
  GameObject* o = goalieof(state);
  if (!o) return;
  const int32_t id = state->animid;
  const uint16_t ev = ANFrameEvents(state);
  if (id == 1289 || id == 1290) {
    if (ev & 0x02) effect(o, 44);
    if (ev & 0x04) effect(o, 32);
  } else if (inlist(id, {1793, 1794, 2063, 2309, 2310}) || (id >= 2575 && id <= 2580)) {
    if (ev & 0x06) effect(o, 44);
  } else if (inlist(id, {1795, 1796, 2058})) {
    if (ev & 0x02) effect(o, 27);
  }
  if (!ended(state)) return;
  // Busy and root motion are reset before the successor is chosen. The get-ups and the hold in the
  // first switch make him busy again through PAPlayAnim; the stances in the second leave him free,
  // with 1294 for ids that have no entry.
  setbusy(o, false);
  PAResetRootMotion(GOMotion(*o));
  switch (id) {
    case 1801: case 2056: PAPlayAnim(o, 2307, 0, 1.0f, 0, 1, 0); return;
    case 1802: case 2055: PAPlayAnim(o, 2306, 0, 1.0f, 0, 1, 0); return;
    case 2057: PAPlayAnim(o, 2308, 0, 1.0f, 0, 1, 0); return;
    case 2060: PAPlayAnim(o, 2066, kAnimLoop, 1.0f, 0, 1, 0); return;
    default: break;
  }
  int32_t next = 1294;
  switch (id) {
    case 1289: next = 1292; break;
    case 1290: next = 1293; break;
    case 1795: case 1797: next = 1807; break;
    case 1796: case 1798: next = 1808; break;
    case 2058: case 2061: next = 2064; break;
    case 2063: case 2578: next = 1291; break;
    case 2067: case 2068: case 2069: next = 2065; break;
    case 2580: next = 2585; break;
    case 2587: next = 1295; break;
    case 2588: next = 2314; break;
    default: break;
  }
  loopstance(o, next);
}
