// Small readings of the object, its steering and motion records and the
// match state that the movement states, the choosers and the pickers share
// (movement.cpp, locomotion.cpp, animpick.cpp). Internal to those files.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "ai/anim.h"
#include "ai/animload.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"
#include "cmn/maths.h"
#include "match/objects.h"

namespace movement {

inline constexpr int kObjTrophyBearer = 32;
inline constexpr int kObjPassReceiver = 14;
inline constexpr int kObjShooter = 17;
inline constexpr int kObjScore = 24;
inline constexpr int kObjRefNewPuck = 53;

inline int16_t angle16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }
inline int32_t absangle(int32_t a) { return std::abs(static_cast<int32_t>(angle16(a))); }

// Set and clear bits of one flag byte.
inline void setbits(uint8_t& byte, uint8_t bits) { byte = static_cast<uint8_t>(byte | bits); }
inline void clearbits(uint8_t& byte, uint8_t bits) { byte = static_cast<uint8_t>(byte & ~bits); }
inline MotionRecord& motionof(const GameObject* o) { return *GOMotion(*o); }
inline ObjSteering& steerof(const GameObject* o) { return *GOSteering(*o); }
inline bool hasrecords(const GameObject* o) {
  return o && o->index < kNumAnimated && GOMotion(*o) && GOSteering(*o);
}

inline int topobjective(const GameObject* o) { return o->objcodes[o->objindex & 7]; }
inline bool isreferee(const GameObject* o) { return o->index == kReferee; }
inline bool isgoalie(const GameObject* o) { return o->index < 12 && o->position == 0; }
inline bool isskater(const GameObject* o) { return o->index < 12 && o->position != 0; }
inline bool lefthanded(const GameObject* o) { return o->index < 12 && o->ratings[14] != 0; }
inline bool human(const GameObject* o) { return (o->flags1 & kObjHuman) != 0; }
inline bool busy(const GameObject* o) { return (o->flags1 & kObjBusy) != 0; }
inline bool signalup(const GameObject* o) { return (o->flags3 & 0x02) != 0; }
inline bool notsteered(const GameObject* o) { return (o->flags2 & 0x01) != 0; }

inline bool playstopped() { return (matchstate.playflags & kPlayStopped) != 0; }
inline bool trophyceremony() { return (matchstate.playflags & kPlayTrophy) != 0; }

inline bool following(const GameObject* o) { return (steerof(o).flags29 & kSteerFollow) != 0; }
inline bool holding(const GameObject* o) { return (steerof(o).flags28 & kSteerHold) != 0; }
inline bool backward(const GameObject* o) { return (steerof(o).flags33 & kSteerBackward) != 0; }
inline float approachspeed(const GameObject* o) { return steerof(o).approachspeed; }
inline float desiredspeed(const GameObject* o) { return steerof(o).aiwork8; }
inline bool sharpturn(const GameObject* o) { return (motionof(o).flags2 & kMotion2SharpTurn) != 0; }

// The steering record's turn-sense byte (0 free; 1 or -1 force the turn to
// one sense), kept in its last AI byte.
inline int32_t turnsense(const GameObject* o) { return static_cast<int8_t>(steerof(o).aiwork44); }

// The human-controlled skater, a pass receiver, or a skater near the puck:
// the "puckh" variants.
inline bool puckvariant(const GameObject* o) {
  if (!isskater(o)) return false;
  return o->index == humanplayer || topobjective(o) == kObjPassReceiver ||
         (steerof(o).flags29 & kSteerNearPuck) != 0;
}

inline ANIMSTAT* headof(const GameObject* o) {
  const AnimChainCell* cell = o && o->index < kNumAnimated ? objectlinks[o->index].chainhead : nullptr;
  return cell ? ANState(*cell) : nullptr;
}
inline int32_t headid(const GameObject* o) {
  const ANIMSTAT* h = headof(o);
  return h ? h->animid : -1;
}
inline bool headfinished(const GameObject* o) {
  const ANIMSTAT* h = headof(o);
  return !h || (h->flags & kAnimFinished) != 0;
}
inline int32_t kindof(int32_t id) {
  const AnimInfo* info = ANInfo(id);
  return info ? info->kind : -1;
}
inline bool headkind13(const GameObject* o) { return kindof(headid(o)) == 13; }

// Direction from the object to a point.
inline int16_t directionto(const GameObject* o, float x, float z) {
  return angle16(fixatan2(static_cast<int32_t>(x - o->x), static_cast<int32_t>(z - o->z)));
}
inline int16_t directiontotarget(const GameObject* o) {
  return directionto(o, static_cast<float>(steerof(o).tx), static_cast<float>(steerof(o).tz));
}

// Of a left/right pair, the one that turns toward positive angles (the
// skater's right) when right is true; a left-handed player, whose
// animations play mirrored, takes the other.
inline int32_t byside(const GameObject* o, bool right, int32_t rightid, int32_t leftid) {
  return right != lefthanded(o) ? rightid : leftid;
}
// The referee's twin: odd ids with the arm down, the even one above it with
// the arm raised.
inline int32_t reftwin(const GameObject* o, int32_t oddid) { return signalup(o) ? oddid + 1 : oddid; }

inline bool inlist(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t x : ids)
    if (x == id) return true;
  return false;
}

}  // namespace movement
