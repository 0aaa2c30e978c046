// Puck possession: the contact test of the tick, the take-overs, pokes,
// interceptions, deflections, saves, rebounds and bounces off bodies, and
// the bookkeeping of a change of carrier (ai/possession.h).
#include "ai/possession.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/animtables.h"
#include "ai/goalrules.h"
#include "ai/goaliesave.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/playerai.h"
#include "ai/skating.h"
#include "ai/teamai.h"
#include "arena/arena.h"
#include "cmn/maths.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/puckphysics.h"
#include "match/random.h"

using namespace movement;

namespace {

constexpr float kContactHeight = 384.0f;
// Half the side of the square around a body in which contact is tested; the goalie's is larger.
constexpr int32_t kGoalieBox = 480;
constexpr int32_t kOtherBox = 336;
constexpr int kDeflectorObjective = 34;
// The goalie's motion record, flag byte 2: a cover that has not yet taken
// hold of the puck; the hold itself is kMotion2HoldsPuck.
constexpr uint8_t kMotion2CoverPending = 0x04;
// The goalie's third flag byte: he may simply take a loose puck when far
// from his net.
constexpr uint8_t kObjGoalieTakes = 0x20;

bool isplayerindex(int n) { return n >= 0 && n < 12; }
bool shotinflight() { return (matchstate.situationflags & kSitShotInFlight) != 0; }
bool live() { return (matchstate.playflags & kPlayStopped) == 0; }
int skill() { return RulesSkill(rulesoptions); }
// A full turn is 65536 units, so 45 degrees gives 8192 and 28 gives 5097 after the integer
// division.
int32_t degrees(int32_t d) { return d * 8192 / 45; }
int32_t draw(int32_t n) { return GMRandom(GMRandomRange(n)); }
bool sameside(const GameObject& a, const GameObject& b) { return GOSide(a) == GOSide(b); }

int32_t energyof(const GameObject& o) {
  // 4096 is the neutral energy: PUCKTake multiplies a rating by the energy and divides by 4096, so
  // this value leaves the rating unchanged.
  if (!isplayerindex(o.index) || o.rosterslot >= 20) return 4096;
  return teamingame[GOSide(o)].energy[o.rosterslot];
}

// The give-and-go state of a side: int32 at match state 736 (home), 740.
int32_t givego(int side) {
  static_assert(offsetof(MatchState, carriertrack) == 736);
  int32_t v = 0;
  // Copied byte by byte because the word sits inside a byte array; side 0 uses bytes 0 to 3 and
  // side 1 bytes 4 to 7.
  std::memcpy(&v, &matchstate.carriertrack[side == 1 ? 4 : 0], sizeof v);
  return v;
}
void setgivego(int side, int32_t v) { std::memcpy(&matchstate.carriertrack[side == 1 ? 4 : 0], &v, sizeof v); }

// The puck moves at the speed along the direction (its vertical speed
// kept).
void launch(GameObject& puck, int32_t direction, float speed) {
  puck.direction = angle16(direction);
  puck.speed = speed;
  float s = 0.0f, c = 0.0f;
  fixsincosf(puck.direction, s, c);
  puck.vx = speed * s;
  puck.vz = speed * c;
}

// The angle from the first point to the second. Called with a body first and the puck second, it
// points the puck away from the body.
int16_t directionbetween(float fx, float fz, float tx, float tz) {
  return angle16(fixatan2(static_cast<int32_t>(tx - fx), static_cast<int32_t>(tz - fz)));
}

void effectat(const GameObject& o, int32_t id) { AUDSFXPlayAux(id, 100, 0, 0, o.x, o.z); }

bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }

// The poke-check cue while a shot is in flight and the player is an
// opponent of the last shooter.
void pokecue(GameObject* o) {
  const int s = matchstate.lastshooter;
  if (shotinflight() && isplayerindex(s) && GOSide(gameobjects[s]) != GOSide(*o))
    matchparts.EVPokeCheckCall(o);
}

void cancelshotof(GameObject* carrier) {
  // Bit 0x08 is the pending shot. It is cleared even with no carrier to abort, and nothing happens
  // when it is not set.
  if (matchstate.pendingaction & 0x08) {
    if (carrier) ACTAbortShot(carrier);
    matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction & ~0x08);
  }
}

}  // namespace

// The referee counts as a carrier here, so a result of 0 or more is not yet a player; test
// isplayerindex before using it as one.
int PUCKCarrier(const GameObject& puck) {
  const int c = puck.carrier;
  return c >= 0 && c <= kReferee ? c : -1;
}
int32_t PUCKCounter(const GameObject& puck) { return puck.objwork2; }
void PUCKSetCounter(GameObject& puck, int32_t value) { puck.objwork2 = value; }
// Borrows a ratings byte of the puck object. While it is nonzero, PUCKBodyContact gives the puck
// no further nudge towards a stick.
uint8_t& PUCKContactHold(GameObject& puck) {
  static_assert(offsetof(GameObject, ratings) + 12 == 202);
  return puck.ratings[12];
}

int PUCKInContactBox(const GameObject& puck, const GameObject& o) {
  if (puck.y >= kContactHeight) return 0;
  // The index test keeps an object outside the twelve players from getting the goalie's box
  // through a position of 0.
  const int32_t box = o.index < 12 && o.position == 0 ? kGoalieBox : kOtherBox;
  return std::abs(o.ix - puck.ix) < box && std::abs(o.iz - puck.iz) < box ? 1 : 0;
}

void AIPuckContacts(GameObject* puck) {
  if (!puck || puck->y >= kContactHeight) return;
  // Objects are tried in index order and each sees what the one before left behind: if player 2
  // gains the puck, player 7 meets a carried puck in the same tick.
  for (int n = 0; n < kNumAnimated; ++n)
    if (PUCKInContactBox(*puck, gameobjects[n])) PUCKContact(puck, &gameobjects[n]);
}

void PUCKContact(GameObject* puck, GameObject* o) {
  if (!puck || !o || !hasrecords(o)) return;
  MatchState& ms = matchstate;
  const int carrier = PUCKCarrier(*puck);
  // A countdown above zero locks a player out of contact. The code below sets one after a poke,
  // save or bounce so that he does not touch the puck again at once.
  if (carrier == o->index || o->countdown > 0 || (o->flags1 & kObjOffIce)) return;
  // Once play is stopped and the puck has been touched, only the referee may still make contact.
  if (!live() && ms.lasttouch > 0 && !isreferee(o)) return;
  if (shotinflight()) {
    // With a shot in flight, a body in one of these animations gets the deflection first. If
    // PUCKOffGoalie returns 0, the ordinary tests go on.
    const int32_t id = headid(o);
    if (id >= 1060 && id <= 1064 && PUCKOffGoalie(o)) return;
  }
  if (motionof(o).flags1 & kMotion1IgnorePuck) return;

  const bool player = isplayerindex(o->index);
  if (player && o->position > 0 && !(o->flags2 & 0x04) && !(steerof(o).flags28 & 0x01)) {
    const int32_t id = headid(o);
    if (id >= 261 && id <= 265) return;
    // A skater whose reach fails is not finished: he falls through to the body test at the end, as
    // does anyone shut out by the flags above.
    if (ACTDeflectReach(puck, o)) {
      const bool loose = carrier < 0;
      // A loose shot, or any loose puck for the assigned deflector, is redirected and not taken,
      // but only when the last holder is on his side. An opponent's stick lets it go by, and the
      // return skips the body test too.
      if (loose && ((shotinflight() && o->index != ms.lastholder) ||
                    topobjective(o) == kDeflectorObjective)) {
        const int h = ms.lastholder;
        if (!isplayerindex(h) || !sameside(gameobjects[h], *o)) return;
        RULPuckTouched(o);
        ms.situationflags |= kSitShotInFlight;
        PUCKDeflect(puck);
        matchparts.EVCrowdShotReact(o);
        return;
      }
      const int r = ms.passreceiver;
      if (loose && isplayerindex(r)) {
        const GameObject& receiver = gameobjects[r];
        if (sameside(receiver, *o)) {
          // Team-mates leave a pass to its receiver, apart from the allowed taker, until the
          // puck's counter has fallen to -15 or lower.
          if (o->index != r && o->index != AIPassWork().allowedtaker && PUCKCounter(*puck) > -15) return;
        } else {
          // A higher h favours the interceptor. Rating 12 with the counter at -10 on skill 0 gives
          // 32, or 37 when the receiver is not human. A first draw of 20 or more takes the puck;
          // below that a second draw decides between missing it and knocking it loose.
          int32_t h = o->ratings[9] - PUCKCounter(*puck);
          if (skill() == 0) h += 10;
          else if (skill() == 1) h += 5;
          const int32_t n = human(&receiver) ? h : h + 5;
          if (draw(n) < 20) {
            if (draw(n) >= 20) return;
            RULPuckTouched(o);
            o->countdown = 16;
            PUCKKnockLoose(puck);
            matchparts.EVCrowdShotReact(o);
            return;
          }
        }
      }
      PUCKTake(puck, o);
      return;
    }
  } else if (player && o->position == 0) {
    const int32_t kind = GKChooseCatchPoint(o);
    if (kind < 0) return;
    RULOffsideOnGoalieTouch(o);
    PUCKGoalieContact(puck, o, kind);
    return;
  }

  if (carrier >= 0) return;
  float reach = o->radius;
  // A puck slower than the speed scale is met at twice the body's radius.
  if (AISpeedScale() > puck->speed) reach *= 2.0f;
  if (std::abs(o->x - puck->x) <= reach && std::abs(o->z - puck->z) <= reach) {
    // The intended receiver gathers the puck even off his body; for anyone else it is a bounce.
    if (o->index == ms.passreceiver) PUCKTake(puck, o);
    else PUCKBodyContact(puck, o);
  }
}

void PUCKGain(GameObject* p) {
  if (!p || !isplayerindex(p->index)) return;
  GameObject& puck = gameobjects[kPuck];
  MatchState& ms = matchstate;
  const int side = GOSide(*p);

  // 1. The carrier and the puck's motion.
  puck.carrier = static_cast<int8_t>(p->index);
  ms.work921[0] = ms.work921[1] = 0;
  ms.work921[3] = ms.work921[4] = 0;
  ms.onetimerrequest = 0;
  puck.vx = p->vx;
  puck.vz = p->vz;
  puck.speed = p->speed;
  puck.direction = p->direction;
  ARENAFlareOn();
  PKStopSpin(&puck);

  // 2. A goalie's cover takes hold.
  MotionRecord* m = GOMotion(*p);
  if (p->position == 0 && m && (m->flags2 & kMotion2CoverPending)) {
    m->flags2 = static_cast<uint8_t>((m->flags2 | kMotion2HoldsPuck) & ~kMotion2CoverPending);
    ARENAFlareOff();
  }

  // 3. A penalty-shot shooter who gets the puck back ends the penalty shot.
  if (ms.penshotlive && p->rosterslot == teamingame[side].carrierchain[0]) {
    matchparts.RULPenaltyShotEnd();
    ms.passreceived = 0;
    ms.onetimerrequest = 0;
    ms.breakawaycopy = 0;
  }

  // 4. The other side's chain keeps only its last carrier, once.
  TeamInGame& other = teamingame[1 - side];
  other.carrierchain[1] = -1;
  other.carrierchain[2] = -1;
  other.sideflags |= kSideKeepChain;

  // 5, 6. The breakaway copy; the first possession after a drop.
  if (ms.breakawaycopy) {
    ms.breakawaycopy = 0;
    ms.breakaway = 0;
  }
  if (ms.tickflags & kTickPuckDropped) {
    ms.tickflags = static_cast<uint8_t>(ms.tickflags & ~kTickPuckDropped);
    matchparts.EVPuckRecovered(p);
  }

  // 7. On his stick, with the carrying layer.
  matchparts.PKAttachToStick();
  ACTStartCarryLayer(p);

  // 8. The pass completed, a turnover or a pick-up.
  if (live() && ms.stoppagetype == 0) {
    const int h = ms.lastholder;
    const bool otherholder = isplayerindex(h) && GOSide(gameobjects[h]) != side;
    // Reads passstate as it was before the gain; PUCKTake and PUCKGoalieContact overwrite it only
    // after this function returns. A completed pass rules out the turnover cue, and a turnover
    // rules out the pick-up cue.
    if (ms.passreceiver >= 0 && puck.passstate == kPossPass) {
      AIPassDone(p);
    } else if (puck.passstate == 3 && otherholder && gameobjects[h].position == 0 && p->position != 0) {
      matchparts.EVTurnoverCall(p);
    } else if (PUCKCounter(puck) < -64 && otherholder) {
      matchparts.EVPickupCall(p);
    }
  }

  // 9, 10. No pass or shot pending; a goalie's take credits the shot.
  ms.pendingaction = static_cast<uint8_t>(ms.pendingaction & ~0x0C);
  if (p->position == 0) {
    AICreditShotOnGoal(0);
    matchparts.RULPenaltyShotEnd();
  }

  // 11. The controllers follow the new carrier.
  if (human(p)) setgivego(side, 0);
  if (givego(side) != 0) return;
  matchparts.PCTLFollowPlayer(p->index);
}

void PUCKKnockLoose(GameObject* puck) {
  if (!puck) return;
  if (PUCKCarrier(*puck) < 0) {
    // A loose puck keeps three quarters of its speed and turns by up to about 28 degrees either
    // way, so 80 becomes 60.
    const float speed = puck->speed * 0.75f;
    launch(*puck, puck->direction + degrees(GMRandom(56) - 28), speed);
  } else {
    const float was = puck->speed;
    const int32_t whole = static_cast<int32_t>(std::lround(std::clamp(was, 0.0f, 32767.0f)));
    // A carried puck comes off at a random speed drawn from its old one, raised to 20 when the
    // draw is lower, and in any direction.
    const float speed = std::max(static_cast<float>(GMRandom(whole)), 20.0f);
    const int32_t direction = GMRandom(0x7FFF) * 2;
    launch(*puck, direction, speed);
  }
  puck->vy = static_cast<float>(GMRandom(20) - 10);
  puck->carrier = -1;
  PKSetSpin(puck);
}

void PUCKDeflect(GameObject* puck) {
  if (!puck) return;
  PassWork& pw = AIPassWork();
  if (pw.screenstate == 4 && isplayerindex(pw.deflector)) {
    GameObject& d = gameobjects[pw.deflector];
    const int32_t c = d.ratings[6];
    // Aims to the side of the net the puck is already on, and a higher rating scatters less. With
    // c at 20 the scatter is draw(10) less 5 around 48; with c at 5 it is draw(40) less 20.
    const float tx = static_cast<float>((puck->x < 1.0f ? -48 : 48) + draw((25 - c) * 2) + c - 25);
    const float tz = attacksplusz(d) ? 4272.0f : -4272.0f;
    launch(*puck, directionbetween(puck->x, puck->z, tx, tz), puck->speed);
    puck->carrier = -1;
    // Ends the screen play so that it redirects only one puck; the countdown keeps the deflector
    // from touching it again straight away.
    pw.screenstate = 0;
    d.countdown = 15;
    return;
  }
  // Without a set screen play the puck keeps seven eighths of its speed and turns by up to about
  // 15 degrees.
  const float speed = puck->speed * 0.875f;
  launch(*puck, puck->direction + degrees(GMRandom(30) - 15), speed);
  puck->vy = static_cast<float>(GMRandom(40) - 20);
  puck->carrier = -1;
}

int PUCKOffGoalie(GameObject* g) {
  // Returning 0 leaves the puck untouched, and PUCKContact then carries on with its other tests.
  if (!g || GKChooseCatchPoint(g) < 0) return 0;
  GameObject& puck = gameobjects[kPuck];
  launch(puck, directionbetween(g->x, g->z, puck.x, puck.z), puck.speed * 0.125f);
  g->countdown = 16;
  puck.carrier = -1;
  RULPuckTouched(g);
  matchparts.EVDeflectionCall(g);
  return 1;
}

void PUCKTake(GameObject* puck, GameObject* p) {
  if (!puck || !p || !isplayerindex(p->index)) return;
  MatchState& ms = matchstate;
  const int c = PUCKCarrier(*puck);
  if (c < 0) {
    // A receiver with a one-timer requested does not settle the puck, as PUCKGain would clear the
    // request.
    if (ms.onetimerrequest && p->index == ms.passreceiver) return;
    ACTSettleReceive(p);
    PUCKGain(p);
    effectat(*p, 5);
    if (p->position != 0) puck->passstate = kPossGoalie;
    return;
  }
  // The referee's puck (held for a drop) is nobody's to poke.
  if (!isplayerindex(c)) return;
  GameObject& carrier = gameobjects[c];
  if (inlist(headid(p), {1046, 1047, 1048, 1049, 1053, 1054})) return;
  if (sameside(carrier, *p) || carrier.position == 0) return;
  // Ratings count in proportion to energy: 20 at energy 2048 is worth 10.
  const int32_t d = energyof(carrier) * carrier.ratings[9] / 4096;
  const int32_t f = energyof(*p) * p->ratings[9] / 4096;
  if (p->position != 0) {
    int32_t h = d - f + 64;
    int32_t l = h;
    if (human(&carrier) && !human(p)) {
      h += h / 4;
      if (skill() == 1) l = h + h / 12;
      else if (skill() >= 2) l = d + (d - f) / 4 - f + 80;
      else l = h + h / 6;
    }
    const int32_t o = skill() == 2 ? 8 : skill() == 1 ? 6 : 3;
    // A larger l makes the poke rarer. With d 15 and f 10, h is 69; a human carrier facing a
    // computer player on skill 0 raises it to 86 and l to 100, and the poke works only on a draw
    // of 3 or less. A goalie skips this roll.
    if (draw(l) > o) return;
  }
  effectat(carrier, 2 + GMRandom(2));
  // A countdown never starts below zero (a strong player's 36 - d would).
  carrier.countdown = std::max<int32_t>(0, 36 - d);
  // The better the scaled rating, the shorter the lockout: f 10 gives a skater 26 ticks and a
  // goalie 16.
  p->countdown = std::max<int32_t>(0, 36 - f - (p->position == 0 ? 10 : 0));
  ms.pendingaction = static_cast<uint8_t>(ms.pendingaction & ~0x04);
  cancelshotof(&carrier);
  ACTSettleReceive(p);
  // A poke only frees the puck. The poking player is locked out by his own countdown, so he does
  // not gain it here.
  PUCKKnockLoose(puck);
  matchparts.EVCrowdShotReact(p);
}

// The puck's height picks the case: up to 24 it meets skates and stick, below the neck joint the
// body, and up to 48 above the joint the head. An early return leaves its motion as it was and
// skips the release at the end.
void PUCKBodyContact(GameObject* puck, GameObject* o) {
  if (!puck || !o) return;
  MatchState& ms = matchstate;
  const int16_t e = directionbetween(o->x, o->z, puck->x, puck->z);
  int32_t sound = 16;
  if (puck->y <= 24.0f) {
    if (isreferee(o)) {
      const int32_t id = headid(o);
      if (id == 554 || id == 558 || shotinflight()) return;
      // The referee stops the puck about one time in five; otherwise it slides past him.
      if (GMRandom(5) != 0) return;
      launch(*puck, e, puck->speed * 0.75f);
      o->countdown = 16;
    } else if (puck->speed >= 20.0f &&
               (shotinflight() || (ms.passreceiver >= 0 && ms.passreceiver != o->index))) {
      const int32_t m = skill() == 2 ? 5 : skill() == 1 ? 10 : 15;
      // Better ratings block more often, since a draw above m is needed and the two ratings widen
      // the draw. A blocked puck keeps a third of its speed.
      if (draw(o->ratings[9] + o->ratings[13]) <= m) return;
      launch(*puck, e, puck->speed / 3.0f);
      o->countdown = 16;
      pokecue(o);
    } else {
      uint8_t& hold = PUCKContactHold(*puck);
      if (hold) return;
      int32_t offset = 0;
      if (skill() == 0) offset = degrees(GMRandom(10) - 5);
      else if (skill() == 1) offset = degrees(GMRandom(6) - 3);
      int32_t stick[3];
      ACTJointPosInt(o, ANPT_PUCK, stick);
      const int16_t to = directionbetween(puck->x, puck->z, static_cast<float>(stick[0]),
                                          static_cast<float>(stick[2]));
      // Pushes the puck towards the player's stick and not away from his body, with an angle error
      // on the two lower skills only.
      launch(*puck, to + offset, puck->speed + 20.0f);
      hold = 20;
      // A counter of -20 is already past the -15 limit in PUCKContact, so team-mates of a pass
      // receiver may now take the puck too.
      PUCKSetCounter(*puck, -20);
      const int32_t id = ACTPickupSide(o);
      if (id) ACTStartPickup(o, id);
    }
  } else {
    int32_t joint[3];
    ACTJointPosInt(o, ANPT_NECK, joint);
    const float jy = static_cast<float>(joint[1]);
    if (puck->y >= jy + 48.0f) return;
    if (puck->y < jy) {
      // While a shot is in flight about four in five pucks pass the body, so a shot is not stopped
      // by each player it crosses.
      if (shotinflight() && GMRandom(5) != 0) return;
      launch(*puck, e, puck->speed / 6.0f);
      o->countdown = 16;
      PKSetSpin(puck);
      sound = 18;
      pokecue(o);
    } else {
      const float dx = puck->x - static_cast<float>(joint[0]);
      const float dz = puck->z - static_cast<float>(joint[2]);
      // The head is hit only by a puck faster than 50 within 24 units of the neck joint, measured
      // level; squaring avoids a root.
      if (puck->speed <= 50.0f || dx * dx + dz * dz > 24.0f * 24.0f) return;
      if (GOModel(*o)) face(o, 2, 0, 1);
      launch(*puck, e, puck->speed * 0.25f);
      o->countdown = 16;
      PUCKContactHold(*puck) = 20;
      PKSetSpin(puck);
      sound = 21;
    }
  }
  // The puck moved.
  effectat(*puck, sound);
  const int h = ms.lastholder;
  if (isplayerindex(h) && gameobjects[h].position == 0) {
    GameObject& g = gameobjects[h];
    const int32_t id = headid(&g);
    // A goalie who was the last holder and is in one of these animations may play the puck again
    // now that it has bounced off someone. Both the countdown and the ignore flag would make
    // PUCKContact refuse him.
    if (id >= 1540 && id <= 1546) {
      g.countdown = 0;
      if (GOMotion(g)) GOMotion(g)->flags1 = static_cast<uint8_t>(GOMotion(g)->flags1 & ~kMotion1IgnorePuck);
    }
  }
  puck->carrier = -1;
  if (!isreferee(o)) RULPuckTouched(o);
}

namespace {

// The goalie's rebound (steps 6 and 7 of a save): d widens the spread.
void rebound(GameObject& puck, GameObject& g, int32_t d) {
  const int32_t r5 = g.ratings[5];
  matchstate.lastholder = g.index;
  const float speed = puck.speed / static_cast<float>(GMRandom(((r5 / 4) % 4) | 4) + 5);
  // Centres the spread on straight out from the net: d 0 gives about 80 degrees to either side, d
  // 110 about 135. Angle 0 is plus z, so a goalie defending plus z needs the half turn added
  // below.
  int32_t direction = degrees(GMRandom(d + 160)) - degrees((d + 160) / 2);
  if (!attacksplusz(g)) direction += 0x8000;
  launch(puck, direction, speed);
  puck.vy = -10.0f;
}

// Step 7: the effect and save cue of the kind; the puck leaves him.
void savedone(GameObject& puck, GameObject& g, int kind) {
  int32_t sound = 18, code = 16384;
  if (kind == 2 || kind == 3) sound = 17, code = 16394;
  else if (kind == 4 || kind == 6) sound = 20, code = 16389 + GMRandom(3);
  else if (kind == 5 || kind == 7) sound = 16, code = 16392;
  else if (kind == 0 || kind == 1) sound = 19, code = 16385;
  effectat(puck, sound);
  // The cue depends on the old passstate, so it has to come before the 3 is stored. PUCKGain later
  // reads that 3, with this goalie as last holder, as a turnover when an opposing skater gains the
  // puck.
  if (live() && puck.passstate == 0) matchparts.EVSaveCall(&g, GMRandom(20) == 0 ? 16386 : code);
  puck.passstate = 3;
  g.countdown = 10;
  puck.carrier = -1;
}

// Kinds 0 and 1 (the blocker's side): a high puck may fly off at a wide
// angle; otherwise step 5.
bool blockerglance(GameObject& puck, GameObject& g) {
  if (!(puck.vy > 20.0f && GMRandom(100) < 50)) return false;
  const int32_t r5 = g.ratings[5];
  const int16_t rel = angle16(puck.direction - g.facing);
  // 9102 units are about 50 degrees, the least the puck turns. It turns further to the side of the
  // goalie's facing it was already heading, and a lower rating widens the extra draw.
  const int32_t turn = degrees(draw(30 - r5)) + 9102;
  const int32_t direction = puck.direction + (rel >= 0 ? turn : -turn);
  const float speed = puck.speed / static_cast<float>(draw(4 - ((r5 / 4) % 4)) + 2);
  launch(puck, direction, speed);
  puck.vy += static_cast<float>(GMRandom(12) + 8);
  return true;
}

int32_t spreadof(const GameObject& g) {
  // The wide rebound occurs only on the two lower skills, and more often the lower the goalie's
  // rating is.
  return skill() <= 1 && g.ratings[5] < GMRandom(17) ? 110 : 0;
}

}  // namespace

void PUCKGoalieContact(GameObject* puck, GameObject* g, int kind) {
  if (!puck || !g || !isplayerindex(g->index)) return;
  const int c = PUCKCarrier(*puck);
  if (c == kReferee) return;
  // A puck held by the referee or by the goalie's own side is not a save, so nothing is credited
  // or released.
  if (c >= 0 && sameside(gameobjects[c], *g)) return;
  AICreditShotOnGoal(0);
  RULPuckTouched(g);
  const bool padsorbody = (kind >= 4 && kind <= 7) || kind == 11 || kind == 12;

  if (c < 0) {
    const float goalz = attacksplusz(*g) ? -4272.0f : 4272.0f;
    const float fromgoal = std::hypot(g->x, g->z - goalz);
    // Away from his net, more than 864 from its centre or behind the goal line, a goalie with this
    // flag gathers a loose puck without any save roll.
    if ((g->flags3 & kObjGoalieTakes) &&
        (topobjective(g) == kObjBench || std::abs(g->z) > 4272.0f || fromgoal > 864.0f)) {
      PUCKGain(g);
      puck->passstate = kPossGoalie;
      effectat(*g, 17);
      return;
    }
    MotionRecord* m = GOMotion(*g);
    if (kind == g->ratings[14] && m && (m->flags2 & kMotion2CleanCatch)) {
      effectat(*g, 19);
      PUCKGain(g);
      if (live() && puck->passstate == 0) matchparts.EVSaveCallA(g);
      puck->passstate = kPossGoalie;
      return;
    }
    if (kind == 2 || kind == 3) {
      const bool high = puck->y > 24.0f;
      // For kinds 2 and 3 a puck above 24 rebounds. A low one slower than 80 is held; at 80 or
      // faster a goalie with rating 17 holds it on a roll of up to 40.
      if (high || (GMRandom(100) > g->ratings[5] + 23 && puck->speed >= 80.0f)) {
        rebound(*puck, *g, 0);
      } else {
        PUCKGain(g);
        effectat(*g, 17);
        if (live() && puck->passstate == 0) matchparts.EVSaveCallB(g);
        puck->passstate = kPossGoalie;
        return;
      }
      savedone(*puck, *g, kind);
      return;
    }
  } else {
    GameObject& carrier = gameobjects[c];
    // An opponent carrying the puck into the goalie loses it and is locked out for 20 ticks. The
    // puck then takes the same rebound path as a loose shot, never the clean catch or hold above.
    carrier.countdown = 20;
    cancelshotof(&carrier);
    puck->carrier = -1;
    matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction & ~0x0C);
    if (puck->y > 96.0f) PKSetSpin(puck);
  }

  if (kind == 0 || kind == 1) {
    // When the glance returns true it has already launched the puck, so the rebound must not run
    // as well.
    if (!blockerglance(*puck, *g)) rebound(*puck, *g, spreadof(*g));
  } else if (padsorbody) {
    rebound(*puck, *g, spreadof(*g));
  } else {
    rebound(*puck, *g, 0);
  }
  // Comes last on each rebound path: it frees the puck and locks the goalie out for 10 ticks so
  // that he does not touch his own rebound at once.
  savedone(*puck, *g, kind);
}
