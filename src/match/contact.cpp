// Player contact: momentum exchange and separation of two overlapping
// players, hits and bumps between opponents, the falls and stumbles they
// cause, and the body checks players ask for.
#include "match/contact.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "ai/actions.h"
#include "ai/animload.h"
#include "ai/goaliestate.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "match/boards.h"
#include "match/calltrace.h"
#include "match/cues.h"
#include "match/fight.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/penalties.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "match/rinkangles.h"
#include "match/rules.h"
#include "sound/audio.h"

using namespace movement;

int32_t colhardhits = 0;

namespace {

constexpr uint8_t kObjNoContact = 0x20;  // second flag byte: kept out of contacts
constexpr uint8_t kObjCalledFlag = 0x10; // second flag byte: called for a penalty
constexpr int32_t kPointPelvis = ANPT_CATCH0 + 8;
constexpr int32_t kAnimJump = 558;
constexpr int32_t kAnimGoalieStagger = 1294;
constexpr int32_t kAnimRefereeBumped = 3329;
constexpr int32_t kAnimSteady = 1057;


bool down(const GameObject* o) { return (steerof(o).flags33 & kSteerDown) != 0; }
bool intent(const GameObject* o) { return (steerof(o).flags29 & kSteerFollow) != 0; }
// The carrier index is signed, with -1 for nobody, so the player's index is cast to match.
bool carries(const GameObject* o) { return gameobjects[kPuck].carrier == static_cast<int8_t>(o->index); }
bool fighting(const GameObject* o) { return (o->flags2 & kObjFighting) != 0; }
bool engaged(const GameObject* o) { return (motionof(o).flags4 & kMotion4FightClinch) != 0; }
bool linked(const GameObject* o) { return (motionof(o).flags2 & kMotion2PairLink) != 0; }
bool reachorpoke(int32_t id) { return id >= 1046 && id <= 1054; }
int32_t kind(int32_t id) { return ANInfoKind(id); }

int16_t angleto(const GameObject* from, const GameObject* to) {
  return rinkangles::fangle(to->x - from->x, to->z - from->z);
}
// Length of the integer velocity in units a tick.
float ivlength(const GameObject* o) {
  // The integer velocity is 16.16 fixed point: 65536 is one unit a tick.
  const double x = o->ivx / 65536.0, z = o->ivz / 65536.0;
  return static_cast<float>(std::sqrt(x * x + z * z));
}
// Side of a turn against the handedness: the first of a pair of mirrored
// animations when (d > 0) differs from the handedness flag.
bool offhand(const GameObject* o, int32_t d) { return (angle16(d) > 0) != lefthanded(o); }

void resetmods(GameObject* o) { PAResetRootMotion(&motionof(o)); }
// The knock countdown in ticks: the stumble keeps its direction while it
// runs (waitcounter) and a stumble not linked to a checker ends when it
// runs out (the float countdown the fall handlers read); both count down
// every tick.
void setknock(GameObject* o, int32_t ticks) {
  MotionRecord& m = motionof(o);
  m.waitcounter = ticks;
  m.countdown = static_cast<float>(ticks);
}
void bodycontact(GameObject* o) { setbits(motionof(o).flags2, kMotion2Contact); }

// A loose puck sent on with a fraction of its speed and a small turn.
void loosepuck(float factor) {
  matchparts.PUCKMakeLoose();
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = -1;
  // The puck never leaves slower than 20: a speed of 16 with factor 0.875 would give 14 and is
  // raised.
  puck.speed = std::max(puck.speed * factor, 20.0f);
  puck.direction = angle16(puck.direction + GMRandom(30) - 15);
}

// A fall animation from the timing: busy, time factor and listed start frame.
void playfall(GameObject* o, int32_t anim) {
  resetmods(o);
  // Must come before PAPlayAnim, which is given the time factor computed here.
  COLFallTiming(o, anim);
  PAPlayAnim(o, anim, 0, motionof(o).timefactor, ANInfoStartFrame(anim), 1, 1);
  bodycontact(o);
}

// Step 6 of a bump: the skaters who did not stumble fall.
void bumpfalls(GameObject* a, GameObject* b, bool astumbled, bool bstumbled) {
  const int32_t o = angleto(a, b);
  int32_t afall = 0;
  if (!astumbled && isskater(a)) {
    const int32_t d = angle16(o - a->facing);
    // The other player's bearing picks the fall: within 45 degrees ahead 777, to the sides 775 or
    // 776 by handedness, behind 774.
    afall = std::abs(d) <= 8191 ? 777 : std::abs(d) < 24577 ? (offhand(a, d) ? 775 : 776) : 774;
  }
  int32_t bfall = 0;
  if (!bstumbled && isskater(b)) {
    const int32_t u = angle16(o - b->facing - 0x8000);
    // When both go down, the second takes his fall from another set (780, 794, 795), so the pair
    // does not play matching animations.
    if (afall >= 774 && afall <= 777) bfall = std::abs(u) < 24577 ? (offhand(b, u) ? 794 : 795) : 780;
    else bfall = std::abs(u) <= 8191 ? 777 : std::abs(u) < 24577 ? (offhand(b, u) ? 775 : 776) : 774;
  }
  for (auto [p, anim] : {std::pair{a, afall}, std::pair{b, bfall}}) {
    if (!anim) continue;
    playfall(p, anim);
    setbits(steerof(p).flags33, kSteerDown);
    // Only a carrier gives up the puck, and at full speed, since the factor is 1.
    if (carries(p)) loosepuck(1.0f);
    p->countdown = 50;
  }
  if (afall) {
    COLHitSound(a);
    setbits(motionof(b).flags2, kMotion2ContactTick);
  }
}

// Puts mover at distance l from anchor along the line from anchor to
// mover's side (angle a); 1 when the boards left him where he was put.
bool placeclear(GameObject* mover, const GameObject* anchor, int32_t a, float l) {
  const float x = mover->x, z = mover->z;
  float s, c;
  rinkangles::sincos(a, s, c);
  mover->x = anchor->x + l * s;
  mover->z = anchor->z + l * c;
  // A nonzero result means the boards or a net moved him, so the trial place was not free and his
  // old position is restored.
  if (matchparts.COLBoards(mover)) {
    mover->x = x;
    mover->z = z;
    return false;
  }
  return true;
}

}  // namespace

// Moves b by half the overlap m along s (the angle from a to b) and a by
// half against it, each kept in the rink.
static void pushapart(GameObject* a, GameObject* b, int32_t s, float m) {
  // The push follows the line between the centres, and each is kept in the rink straight after his
  // own move.
  COLPushAlong(b, s, m * 0.5f);
  PKKeepInRink(b);
  COLPushAlong(a, angle16(s + 0x8000), m * 0.5f);
  PKKeepInRink(a);
}

void COLSetHardHits(int32_t on) { colhardhits = on ? 1 : 0; }

// Limited to 0-2 because PLYTryCheck uses it as an index into a three-entry table.
int COLSkillLevel() { return std::min(RulesSkill(rulesoptions), 2); }

// The commentary's pair events name both players: the other one is the
// player's partner, the last player he contacted (none: no event).
void COLCue(ContactCue cue, GameObject* player) {
  // Indexed by the cue's value, so the names must stay in the order of the ContactCue values.
  static constexpr const char* names[] = {"EVStripCue", "EVBumpCue", "EVBoardsCue", "EVFallCue"};
  CallTrace(names[static_cast<int>(cue)], player);
  if (!player || player->partner >= kNumAnimated || player->partner == player->index) return;
  GameObject* other = &gameobjects[player->partner];
  switch (cue) {
    case ContactCue::Strip: EVPairCarrierHit(player, other); break;  // the hitter stripped the carrier
    case ContactCue::Bump: EVPairCarrierHit(other, player); break;   // the carrier kept the puck
    case ContactCue::IntoBoards: EVPairBoardHitB(other, player); break;
    case ContactCue::Fall: EVPairBodyCheck(other, player); break;
  }
}

ColProjection COLProjectVelocity(float vx, float vz, float dx, float dz) {
  const float dd = dx * dx + dz * dz;
  // Below one unit the line between the points has no usable direction; the whole velocity is
  // returned as the remainder.
  if (std::sqrt(dd) < 1.0f) return {0.0f, vx, vz, 0.0f, 0.0f};
  // The scalar is in multiples of (dx, dz), not units of speed. Velocity (3, 4) on the line (10,
  // 0) gives 0.3, the part (3, 0) along it and the remainder (0, 4).
  const float k = (vx * dx + vz * dz) / dd;
  return {k, k * dx, k * dz, vx - k * dx, vz - k * dz};
}

float COLElasticity(int32_t d) {
  if (d > 70) return 0.8f;
  // Rises in a straight line from 0.5 at impact 10 to 0.8 at 70; an impact of 40 gives 0.65.
  if (d >= 10) return static_cast<float>(d - 10) * 0.005f + 0.5f;
  return 0.5f;
}

int COLResolvePlayers(GameObject* a, GameObject* b) {
  if (!hasrecords(a) || !hasrecords(b) || a == b) return 0;
  if ((a->flags1 | b->flags1) & kObjOutOfRink) return 0;
  if ((a->flags2 | b->flags2) & kObjNoContact) return 0;
  const bool fight = fighting(a) || fighting(b);
  // Fighters already in a clinch are held together on purpose, so they are not pushed apart.
  if (fight && (engaged(a) || engaged(b))) return 0;
  float dx = b->x - a->x, dz = b->z - a->z;
  const float dist = std::sqrt(dx * dx + dz * dz);
  // The overlap of the two circles. Exactly touching gives 0 and still counts as contact.
  const float m = a->radius + b->radius - dist;
  if (m < 0.0f) return 0;
  // A fallen player is passed over by the one he last had contact with and by anyone who can jump
  // him. COLJumpOver is more than a test: it starts the jump.
  if (down(a) && (b->index == a->partner || COLJumpOver(b, a))) return 0;
  if (down(b) && (a->index == b->partner || COLJumpOver(a, b))) return 0;
  // With coincident centres there is no line to push along.
  if (dist < 0.0001f) return 0;
  // The one trying to check comes first.
  if (intent(b) && !intent(a)) {
    // The line must be reversed along with the players, since it always runs from a to b.
    std::swap(a, b);
    dx = -dx;
    dz = -dz;
  }
  // While play is stopped players skating to their places are only moved
  // apart: no momentum exchange, no push, no hit, bump or fall. A push at
  // full closing speed there sent a player off his way for good.
  if (playstopped() && !fight) {
    pushapart(a, b, rinkangles::fangle(dx, dz), m);
    ACTSyncIntPos(a);
    ACTSyncIntPos(b);
    return 1;
  }
  auto weight = [](const GameObject* o) {
    // A rating of 10 weighs 220; a goalie with the same rating weighs 440.
    float w = 10.0f * static_cast<float>(o->ratings[0]) + 120.0f;
    return isgoalie(o) ? 2.0f * w : w;
  };
  float wa = weight(a), wb = weight(b);
  // Only when exactly one of them is checking does he get extra weight, doubled again for a
  // person's player; two checkers cancel out.
  if (intent(a) != intent(b)) {
    GameObject* checker = intent(a) ? a : b;
    float& w = intent(a) ? wa : wb;
    w += static_cast<float>(checker->ratings[13]) + 25.0f;
    if (human(checker)) w *= 2.0f;
  }
  const ColProjection ja = COLProjectVelocity(a->vx, a->vz, dx, dz);
  const ColProjection jb = COLProjectVelocity(b->vx, b->vz, dx, dz);
  const float pa = ja.scalar, pb = jb.scalar;
  // Multiplying by the distance turns the scalars into closing speed: 0.2 against -0.1 at distance
  // 100 is an impact of 30. The floor of 5 also covers players moving apart.
  int32_t d = std::max(static_cast<int32_t>(std::lround(dist * (pa - pb))), 5);
  float e = COLElasticity(d);
  if (colhardhits) {
    d = 100;
    e = 0.8f;
  }
  // Mixes the old scalar with the result of a fully elastic collision in proportion e. With equal
  // weights, b at rest and e = 0.5, each ends up with half of a's speed along the line.
  const float pa2 = pa * (1.0f - e) + e * (pa * (wa - wb) + 2.0f * wb * pb) / (wa + wb);
  const float pb2 = pb * (1.0f - e) + e * (pb * (wb - wa) + 2.0f * wa * pa) / (wa + wb);
  // Only the part along the line changes; the sideways remainder is added back as it was.
  a->vx = pa2 * dx + ja.rx;
  a->vz = pa2 * dz + ja.rz;
  b->vx = pb2 * dx + jb.rx;
  b->vz = pb2 * dz + jb.rz;
  for (GameObject* o : {a, b}) {
    // Speed and direction must follow the new velocity, because the steps below read them and not
    // vx and vz.
    o->speed = std::sqrt(o->vx * o->vx + o->vz * o->vz);
    o->direction = rinkangles::fangle(o->vx, o->vz);
    setbits(motionof(o).flags2, kMotion2ContactTick);
  }
  if (fight) {
    COLSeparateFighters(a, b);
    return 1;
  }
  // Set before any hit or bump, since the cues, the hitter's animation and the later test for
  // fallen players all read the partner.
  a->partner = b->index;
  b->partner = a->index;
  // The impact is stored on both players here; the sound, the choice of fall and the injury check
  // read it from work102.
  a->work102 = static_cast<int16_t>(d);
  b->work102 = static_cast<int16_t>(d);

  // Pushed apart by half the overlap each; a slow player takes the push
  // as his motion.
  const int32_t s = rinkangles::fangle(dx, dz);
  pushapart(a, b, s, m);
  for (auto [o, push] : {std::pair{a, angle16(s + 0x8000)}, std::pair{b, angle16(s)}}) {
    if (o->speed < 6.0f) {
      o->speed = 6.0f;
      o->direction = push;
      // If the push moves him more than 90 degrees away from his facing, he is marked as skating
      // backward.
      if (absangle(push - o->facing) > 0x4000) setbits(steerof(o).flags33, kSteerBackward);
    }
    ACTSyncIntPos(o);
  }
  // A player already on the ice takes part in the push but cannot be hit or bumped again.
  if (down(a) || down(b)) return 1;
  if (GOSide(*a) != GOSide(*b)) {
    // Teammates never get here. Among opponents a check that was asked for is always a hit;
    // otherwise the impact must exceed 30 and no referee may be involved.
    if ((d > 30 && !isreferee(a) && !isreferee(b)) || intent(a) || intent(b)) COLHit(a, b, d);
    else COLBump(a, b, d);
  }
  // The wish to check is used up by this contact, so it does not give him the advantage in the
  // next one.
  clearbits(steerof(a).flags29, kSteerFollow);
  clearbits(steerof(b).flags29, kSteerFollow);
  return 1;
}

void COLPlayers(GameObject* a, GameObject* b) { COLResolvePlayers(a, b); }

int COLJumpOver(GameObject* j, GameObject* fallen) {
  if (!hasrecords(j) || !hasrecords(fallen)) return 0;
  // Already in the air: the contact stays off for the whole jump without repeating the tests
  // below.
  if (headid(j) == kAnimJump) return 1;
  if (busy(j) || isgoalie(j) || carries(j) || j->speed < 6.0f) return 0;
  const int32_t a = angleto(j, fallen);
  // The fallen player must lie within 45 degrees both of where he is going and of where he looks.
  if (absangle(a - j->direction) > 8192 || absangle(a - j->facing) >= 8193) return 0;
  float pelvis[3];
  ACTJointPos(fallen, kPointPelvis, pelvis);
  // The fallen player's pelvis must have come down to 144 or lower before anyone can clear him.
  if (pelvis[1] > 144.0f) return 0;
  MotionRecord& m = motionof(j);
  PAResetRootMotion(&m);
  const float nominal = ANInfoNominalSpeed(kAnimJump);
  const float factor = nominal > 0.0001f ? std::clamp(j->speed / nominal, 0.5f, 1.0f) : 1.0f;
  m.rootscale = factor;
  // A faster jumper starts further into the animation: factor 0.5 begins at frame 0, 0.75 at frame
  // 2 and 1.0 at frame 5.
  PAPlayAnim(j, kAnimJump, 0, factor, static_cast<int32_t>((factor - 0.5f) * 10.0f), 1, 1);
  bodycontact(j);
  return 1;
}

void COLSeparateFighters(GameObject* a, GameObject* b) {
  if (!hasrecords(a) || !hasrecords(b)) return;
  // They are placed 16 units further apart than touching, so the next tick finds no overlap.
  const float l = a->radius + b->radius + 16.0f;
  const int32_t ab = angleto(a, b);
  const bool aboards = (motionof(a).flags1 & kMotion1Bounced) != 0;
  const bool bboards = (motionof(b).flags1 & kMotion1Bounced) != 0;
  const bool bstill = b->speed == 0.0f;
  // The index breaks ties between equal ratings, because one rating step is worth 16 and object
  // indices are below that.
  const bool bweaker = 16 * b->ratings[0] + b->index < 16 * a->ratings[0] + a->index;
  // The one pinned by the boards, or the stronger one, stays put first.
  GameObject* first = (aboards || (!bboards && (bstill || bweaker))) ? b : a;
  GameObject* anchor = first == b ? a : b;
  const int32_t out = first == b ? ab : angle16(ab + 0x8000);
  if (placeclear(first, anchor, out, l)) return;
  if (placeclear(anchor, first, angle16(out + 0x8000), l)) return;
  // Neither place was free, so the first one is put there anyway and the boards decide where he
  // ends up.
  float s, c;
  rinkangles::sincos(out, s, c);
  first->x = anchor->x + l * s;
  first->z = anchor->z + l * c;
  matchparts.COLBoards(first);
  ACTSyncIntPos(a);
  ACTSyncIntPos(b);
}

void COLHitSound(GameObject* p) {
  // Depends on the impact stored by COLResolvePlayers: below 30, below 60, and from 60 up, where
  // the crowd joins in.
  const int32_t w = p->work102;
  if (w < 30) {
    effect(p, 28);
  } else if (w < 60) {
    effect(p, 29);
  } else {
    effect(p, 30);
    AUDSFXPlay(58, 0);
  }
}

void COLBackwardBit(GameObject* p) {
  ObjSteering& st = steerof(p);
  // Moving more than 90 degrees away from his facing counts as skating backward.
  if (absangle(p->direction - p->facing) >= 16385) setbits(st.flags33, kSteerBackward);
  else clearbits(st.flags33, kSteerBackward);
}

void COLFallTiming(GameObject* p, int32_t anim) {
  MotionRecord& m = motionof(p);
  // The faster of the animation's two speeds is the reference; one near zero is replaced by 1 to
  // keep the division valid.
  float b = std::max(ANInfoNominalSpeed(anim), ANInfoSecondSpeed(anim));
  if (b < 0.0001f) b = 1.0f;
  const float s = p->speed / b;
  float scale = s;
  if (s < 0.5f) {
    scale = 0.5f;
  } else if (s > 1.2f) {
    scale = 1.2f;
    // The animation runs at most 1.2 times as fast, and the rest of his speed is carried as an
    // offset. At speed 60 with a reference of 40 the ratio is 1.5, so the scale is 1.2 and the
    // offset 12.
    m.speedoffset = p->speed - 1.2f * b;
    m.glideheading = p->direction;
    clearbits(m.flags4, kMotion4OffsetAdds);
  }
  m.rootscale = scale;
  m.timefactor = scale;
  // What the animation does not turn by itself is limited to 10 degrees and spread over ten ticks,
  // at most 182 a tick.
  const int32_t turn = std::clamp<int32_t>(angle16(p->direction - p->facing - ANInfoOwnTurn(anim)), -1820, 1820);
  m.turnpertick = static_cast<int16_t>(turn / 10);
}

void COLKnock(GameObject* p, int32_t anim) {
  face(p, 2, 0, 0);
  MotionRecord& m = motionof(p);
  PAResetRootMotion(&m);
  m.timefactor = 1.0f;
  m.rootscale = 1.0f;
  m.speedoffset = p->speed - ANInfoNominalSpeed(anim);
  // Without a loaded animation nothing would end the stumble, so the busy flag is cleared and he
  // stops.
  if (!ANDescriptor(anim)) {
    clearbits(p->flags1, kObjBusy);
    PAStop(p);
    return;
  }
  PAPlayAnim(p, anim, kAnimCallEveryFrame, 1.0f, 0, 1, 1);
  if (anim >= 800 && anim <= 804) setbits(m.flags3, kMotion3Knock);
  int32_t diff = angle16(p->direction - p->facing);
  if (std::abs(diff) < 16385) {
    clearbits(steerof(p).flags33, kSteerBackward);
  } else {
    setbits(steerof(p).flags33, kSteerBackward);
    // For a backward stumble the turn lines up his back, not his face, with the motion, and his
    // speed is limited to 18.
    diff = angle16(diff - 0x8000);
    if (p->speed > 18.0f) p->speed = 18.0f;
  }
  // The knock countdown divides the turn: never by less than one tick.
  const int32_t countdown = m.waitcounter;
  const int32_t ticks = std::max(countdown, 1);
  m.turnpertick = static_cast<int16_t>(std::clamp(diff / ticks, -546, 546));
}

int32_t COLHitterAnim(GameObject* h, GameObject* v) {
  MotionRecord& m = motionof(h);
  PAResetRootMotion(&m);
  m.rootscale = 1.0f;
  if (isreferee(h)) return kAnimRefereeBumped;
  if (isgoalie(h)) return kAnimGoalieStagger;
  const int32_t cur = headid(h);
  const int32_t k = kind(cur);
  // A check animation still running against the same opponent is kept, and COLHit then does not
  // restart it.
  if ((k == 44 || k == 45 || k == 46) && h->partner == v->index && !headfinished(h)) return cur;
  const int32_t a = angleto(h, v);
  const int32_t hh = angle16(a - h->facing);
  // The hitter's bearing as the victim sees it: 0 is straight ahead, near half a turn is from
  // behind.
  const int32_t g = angle16(a - v->facing - 0x8000);
  if (backward(h)) {
    // 8192 / 45 is one degree, so a backward skater needs the victim between a random 5 to 19
    // degrees and 90 degrees off his facing for these animations.
    const int32_t least = ((GMRandom(15) + 5) * 8192) / 45;
    if (least < std::abs(hh) && std::abs(hh) < 0x4000) return offhand(h, hh) ? 1038 : 1039;
  }
  if (std::abs(hh) >= 8192) {
    // The repeated entry makes that animation twice as likely as the others. The two tables mirror
    // each other for the sides.
    static constexpr std::array<int32_t, 5> off = {1029, 1041, 1036, 1036, 1045};
    static constexpr std::array<int32_t, 5> on = {1030, 1042, 1037, 1037, 1044};
    return (offhand(h, hh) ? off : on)[static_cast<size_t>(GMRandom(5))];
  }
  if (std::abs(g) > 27306) return ivlength(h) >= 12.0f || ivlength(v) >= 12.0f ? 1031 : 1043;
  static constexpr std::array<int32_t, 7> front = {1031, 1043, 1040, 1035, 1033, 1034, 1032};
  int32_t u = front[static_cast<size_t>(GMRandom(7))];
  // 1032 is kept for only 5 rolls in 100; otherwise a new draw is made from the first six entries,
  // which leave it out.
  if (u == 1032 && GMRandom(100) > 4) u = front[static_cast<size_t>(GMRandom(6))];
  return u;
}

int COLStaysUp(const GameObject* h, int32_t s) {
  if (colhardhits) return 0;
  // With a computer hitter the victim always stays up to strength 40 and has about an even chance
  // above it, however hard the hit.
  if (!human(h)) return s <= 40 || GMRandom(100) > 50 ? 1 : 0;
  const bool easy = COLSkillLevel() == 0;
  if (s < (easy ? 30 : 40)) return 1;
  // A person's hits always fell the victim from 80 up, or from 60 on the lowest skill; between the
  // two limits a roll decides.
  return s < (easy ? 60 : 80) && GMRandom(100) > 50 ? 1 : 0;
}

int COLHit(GameObject* h, GameObject* v, int32_t d) {
  if (!hasrecords(h) || !hasrecords(v)) return 1;
  // Afterwards a puck carrier is always the victim; with no carrier, the one who meant to check is
  // the hitter.
  if (carries(h) || (intent(v) && !intent(h) && !carries(v))) std::swap(h, v);
  const int32_t a = angleto(h, v);
  const int32_t g = angle16(a - v->facing - 0x8000);
  if (!isgoalie(v)) setbits(v->flags1, kObjBusy);
  const int32_t u = COLHitterAnim(h, v);
  if (u != headid(h) || headfinished(h)) {
    if (isskater(h)) {
      PAPlayAnim(h, u, kAnimCallEveryFrame, 1.0f, ANInfoStartFrame(u), 0, 1);
      COLBackwardBit(h);
    } else {
      PAPlayAnim(h, u, 0, 1.0f, 0, 0, 1);
    }
  }

  resetmods(v);
  // Strength is the impact shifted by the difference in ratings: impact 50 with ratings 12 against
  // 8 gives 54.
  int32_t s = h->ratings[0] + d - v->ratings[0];
  if (carries(h)) s /= 2;

  // The hit may turn into a fight, which then takes over both players.
  if (FIGHTAfterHit(h, v, s)) return 1;

  // A goalie only staggers: this branch always returns before the stumbles and falls below.
  if (isgoalie(v)) {
    const bool crease = (GKControlByte(*v) & kGoalieInCrease) != 0;
    if (GOSide(*h) != GOSide(*v) && crease &&
        ((intent(h) && d > 20) || d >= 65 || (d >= 46 && d <= 64 && GMRandom(100) > 50))) {
      if (human(h)) RULCallPenalty(h, 20, kSevMinor);
      else if (std::abs(steerof(h).tz) > 3792 && d > 50) RULCallPenalty(h, 20, kSevMinor);
    }
    PAPlayAnim(v, kAnimGoalieStagger, 0, 1.0f, 0, 0, 1);
    return 1;
  }

  if (COLStaysUp(h, s)) {
    // Remembered now because the stumble may change who holds the puck; the later test needs both
    // answers.
    const bool carrier = carries(v);
    MotionRecord& mv = motionof(v);
    if (d < 5) {
      clearbits(v->flags1, kObjBusy);
      PAStop(v);
    } else {
      if (carrier) {
        if ((mv.flags3 & kMotion3Knock) && v->speed < 12.0f && d < 40) {
          PAPlayAnim(v, kAnimSteady, 0, 1.0f, 0, 0, 1);
          COLHitSound(v);
          return 1;
        }
        if (v->ratings[9] > 10 && ivlength(v) > 12.0f && d < 6 && absangle(v->direction - v->facing) <= 10922 &&
            std::abs(g) > 8192 && std::abs(g) < 0x6000) {
          ACTStartShotAnim(v, offhand(v, g) ? 308 : 309);
          setbits(mv.flags3, kMotion3Knock);
          return 1;
        }
      }
      int32_t stumble;
      if (carrier && reachorpoke(headid(h))) {
        effect(v, 28);
        stumble = 802;
      } else if (std::abs(g) < 8192) {
        stumble = 771;
      } else {
        stumble = lefthanded(h) != (g > 0) ? 772 : 773;
      }
      // Must come before COLKnock, which divides the turn by this count. An impact of 40 gives 8
      // ticks.
      setknock(v, d / 5);
      COLKnock(v, stumble);
    }
    if (carrier && carries(v)) {
      // Does he keep the puck?
      int32_t gkeep = 4 * v->ratings[9];
      int32_t bound;
      const int32_t hid = headid(h);
      const bool poke = reachorpoke(hid) || kind(hid) == 43;
      if (poke) {
        if (gkeep < 45) gkeep += 10;
        bound = gkeep + 2;
      } else {
        // Without intent the bound is 0, so the roll is 0 and he keeps the puck, unless the impact
        // is above 50.
        bound = intent(h) ? gkeep + 4 : 0;
      }
      if (d > 50) bound = gkeep + d;
      // Rolls 0 to bound and loses the puck above gkeep. A rating of 10 gives 40, raised to 50
      // against a poke with bound 52: 2 chances in 53. At impact 60 the bound is 110: 60 in 111.
      const bool lose = (human(v) && headid(v) == 275) || GMRandom(bound + 1) > gkeep;
      if (lose) {
        COLCue(ContactCue::Strip, h);
        loosepuck(7.0f * 0.125f);
        v->countdown = 25;
      } else if (poke) {
        setknock(v, d / 5);
        COLKnock(v, 802);
        effect(v, 28);
      } else {
        COLCue(ContactCue::Bump, v);
      }
    }
    return 1;
  }

  // He falls.
  const int32_t f = v->speed >= 6.0f ? angle16(v->direction + 0x8000) : angleto(v, h);
  if (isreferee(v) && human(h)) v->condition = static_cast<uint8_t>(v->condition + 1);
  const bool carrier = carries(v);
  // The breakaway foul is judged while he still holds the puck.
  const int foul = carrier ? RULBreakawayFoul(v) : 0;
  COLFall(v, f, u);
  // After a foul the loose puck's push, the longer countdown and the hit count are skipped.
  if (foul) return 1;
  if (carrier) loosepuck(0.875f);
  v->countdown = 50;
  if (!isreferee(v)) EVCountHit(h);
  return 1;
}

int COLBump(GameObject* a, GameObject* b, int32_t d) {
  if (!hasrecords(a) || !hasrecords(b)) return 0;
  auto hitting = [](const GameObject* o) {
    const int32_t id = headid(o);
    return reachorpoke(id) || kind(id) == 43 || intent(o);
  };
  // A bump by someone already reaching, poking or checking is treated as his hit, whichever order
  // the two came in.
  if (hitting(a)) return COLHit(a, b, d);
  if (hitting(b)) return COLHit(b, a, d);
  if (busy(a) || busy(b)) return 0;
  // Above 109 there is no stumble: all skaters involved go straight down.
  if (d > 109) {
    bumpfalls(a, b, false, false);
    return 1;
  }
  const int32_t o = angleto(a, b);
  if (d < 30) {
    // Glancing off: each turns away from the other.
    for (auto [p, toward] : {std::pair{a, o}, std::pair{b, static_cast<int32_t>(angle16(o + 0x8000))}}) {
      if (!isskater(p)) continue;
      const int32_t rel = angle16(toward - p->direction);
      if (std::abs(rel) >= 0x4000) continue;
      // Turns 50 degrees away from the other, but only if he was heading towards him.
      p->direction = angle16(p->direction + (rel > 0 ? -9102 : 9102));
      if (p->speed < 6.0f) p->speed = 6.0f;
    }
    return 0;
  }
  // Skating the same way at nearly the same speed, they are steered 45 degrees apart, in opposite
  // directions.
  if (absangle(a->direction - b->direction) < 0x4000 && std::abs(a->speed - b->speed) < 5.0f) {
    const int32_t side = angle16(o - a->direction) > 0 ? -8192 : 8192;
    if (isskater(a)) {
      a->direction = angle16(a->direction + side);
      if (a->speed < 5.0f) a->speed = 5.0f;
    }
    if (isskater(b)) {
      b->direction = angle16(b->direction - side);
      if (b->speed < 5.0f) b->speed = 5.0f;
    }
  }
  if (a->speed < 30.0f && b->speed < 30.0f) return 0;
  // Impacts up to 60 draw from the first five stumbles, harder ones from index 3 up; index 5 is
  // out of reach for someone skating backward.
  const int32_t c = d < 61 ? GMRandom(5) : 3 + (backward(a) ? GMRandom(2) : GMRandom(3));
  static constexpr std::array<int32_t, 6> stumbles = {800, 801, 802, 803, 804, 805};
  bool astumbled = false, bstumbled = false;
  if (isskater(a) && ivlength(a) + 10.0f > a->speed) {
    setknock(a, d / 5);
    COLKnock(a, stumbles[static_cast<size_t>(c)]);
    astumbled = true;
  }
  if (isskater(b) && ivlength(b) + 10.0f > b->speed) {
    setknock(b, d / 5);
    // The next index modulo 5 always differs from the first player's, even for 4 (giving 0) and 5
    // (giving 1), so they never stumble alike.
    COLKnock(b, stumbles[static_cast<size_t>((c + 1) % 5)]);
    bstumbled = true;
  }
  if ((astumbled && bstumbled) || (astumbled && isgoalie(b)) || (bstumbled && isgoalie(a))) {
    effect(b, 28);
    return 1;
  }
  // Whoever did not stumble falls instead.
  bumpfalls(a, b, astumbled, bstumbled);
  return 1;
}

int32_t COLOpenIceFall(const GameObject* p, int32_t f, int32_t u) {
  const int32_t d = angle16(f - p->facing);
  const int32_t impact = p->work102;
  const bool side45 = kind(u) == 45;
  // Gentle falls for an impact up to 40 or a speed up to 30. Here the impact counts again:
  // sideways, 30 or less uses 794 and 795, more uses 778 and 779.
  if (impact <= 40 || p->speed <= 30.0f) {
    if (u == 1038 || u == 1039) return offhand(p, d) ? 769 : 770;
    if (std::abs(d) <= 8191) return 777;
    if (std::abs(d) <= 24576) {
      if (side45) return offhand(p, d) ? 775 : 776;
      if (impact <= 30) return offhand(p, d) ? 794 : 795;
      return offhand(p, d) ? 778 : 779;
    }
    return side45 ? 774 : 780;
  }
  if (std::abs(d) > 8191) return offhand(p, d) ? 807 : 808;
  return side45 ? 809 : 806;
}

int COLCornerFall(GameObject* p, int32_t) {
  const float cx = p->x < 0.0f ? -1080.0f : 1080.0f;
  const float cz = p->z < 0.0f ? -3840.0f : 3840.0f;
  const float dx = p->x - cx, dz = p->z - cz;
  // Within 192 of the furthest place his body can reach in the corner he falls into the boards;
  // with radius 60 that is beyond 708 from the arc's centre.
  if (std::sqrt(dx * dx + dz * dz) <= 960.0f - p->radius - 192.0f) return 0;
  const int32_t anim = COLBoardCrashAnim(p, rinkangles::fangle(dx, dz));
  resetmods(p);
  PAPlayAnim(p, anim, 0, 1.0f, 0, 1, 1);
  COLHitSound(p);
  if (carries(p)) matchparts.PUCKMakeLoose();
  p->countdown = 50;
  bodycontact(p);
  COLCue(ContactCue::IntoBoards, p);
  return 1;
}

int COLOverBoards(GameObject* p, int32_t f, int32_t m, int32_t wall) {
  // Going over needs an impact of at least 50 and a fall direction more than a quarter turn from
  // angle 0; back-first crashes never go over.
  if (m == kAnimCrashBack || p->work102 < 50 || std::abs(static_cast<int32_t>(angle16(f))) < 0x4000) return 0;
  int32_t anim;
  if (m == kAnimCrashFace) {
    anim = offhand(p, f) ? 810 : 811;
  } else if (m == kAnimCrashSideA || m == kAnimCrashSideB) {
    if (absangle(p->facing + f - wall) < 0x6000) return 0;
    anim = m == kAnimCrashSideA ? 810 : 811;
  } else {
    // The bench animations 790-793 end here, so nobody goes over that wall.
    return 0;
  }
  // Against the wall, at least 120 inside it.
  float g;
  // The cases are signed 16-bit angles, so 0xC000 arrives as a negative value and is handled by
  // the default.
  switch (angle16(wall)) {
    case 0:
      g = 4800.0f - p->z;
      if (g < 120.0f) p->z = 4680.0f;
      break;
    case static_cast<int16_t>(0x8000):
      g = p->z + 4800.0f;
      if (g < 120.0f) p->z = -4680.0f;
      break;
    case 0x4000:
      g = 2040.0f - p->x;
      if (g < 120.0f) p->x = 1920.0f;
      break;
    default:
      g = p->x + 2040.0f;
      if (g < 120.0f) p->x = -1920.0f;
      break;
  }
  g = std::max(g, 120.0f);
  // The nearer the wall, the later the start frame: a gap of 216 gives 21 - 5 = 16, and from 336
  // on it is 11.
  const int32_t frame = 21 - static_cast<int32_t>(10.0f * std::min(1.0f, std::max(0.0f, (g - 96.0f) / 240.0f)));
  p->facing = angle16(wall);
  ACTSyncIntPos(p);
  resetmods(p);
  PAPlayAnim(p, anim, 0, 1.0f, frame, 1, 1);
  COLHitSound(p);
  bodycontact(p);
  // From now on COLBoards and COLResolvePlayers leave him alone; without this the rink clamp would
  // pull him back onto the ice.
  setbits(p->flags1, kObjOutOfRink);
  return 1;
}

int COLFall(GameObject* p, int32_t f, int32_t u) {
  if (!hasrecords(p)) return 1;
  if (carries(p)) matchparts.PUCKMakeLoose();
  p->countdown = 50;
  face(p, 2, 0, 1);
  setbits(steerof(p).flags33, kSteerDown);
  f = angle16(f);
  const float x = p->x, z = p->z;
  // The corner is tried first, because the straight wall tests below also match positions inside
  // the corner square.
  if (std::abs(x) > 1080.0f && std::abs(z) > 3840.0f && COLCornerFall(p, f)) return 1;
  int32_t wall = -1;
  bool bench = false;
  // f points away from the fall, so near the +x boards an f around -0x4000 means he falls into
  // them. 1848 and 4608 are both 192 inside the boards.
  if (x > 1848.0f && f > -0x6000 && f < -0x2000) {
    wall = 0x4000;
  } else if (x < -1848.0f && f > 0x2000 && f < 0x6000) {
    wall = 0xC000;
    bench = std::abs(z) < 1412.0f;
  } else if (z > 4608.0f && std::abs(f) > 0x6000) {
    wall = 0;
  } else if (z < -4608.0f && std::abs(f) < 0x2000) {
    wall = 0x8000;
  }
  // -1 means open ice; 0 is a real wall, the one at +z.
  if (wall >= 0) {
    int32_t m = COLBoardCrashAnim(p, wall);
    if (bench) m += 790 - kAnimCrashBack;  // 786-789 -> 790-793 over the bench wall
    if (COLOverBoards(p, f, m, wall)) return 1;
    resetmods(p);
    PAPlayAnim(p, m, 0, 1.0f, 0, 1, 1);
    COLHitSound(p);
    bodycontact(p);
    COLCue(ContactCue::IntoBoards, p);
    return 1;
  }
  const int32_t anim = COLOpenIceFall(p, f, u);
  playfall(p, anim);
  COLHitSound(p);
  COLCue(ContactCue::Fall, p);
  // Reached only by falls on open ice; the board falls above return earlier.
  RULInjuryCheck(p, p->work102);
  return 1;
}

int PLYTryCheck(GameObject* c, GameObject* v) {
  // Results: 0 for no check, 1 for a check started, 2 when the victim kept his balance. Objects
  // from 12 up, and the goalies below, take no part.
  if (!hasrecords(c) || !hasrecords(v) || c == v || c->index >= 12 || v->index >= 12) return 0;
  if (busy(c) || c->position <= 0 || v->position <= 0) return 0;
  if (v->flags2 & (kObjCalledFlag | kObjNoContact)) return 0;
  if ((v->flags1 & kObjOutOfRink) || down(v) || linked(c) || linked(v)) return 0;
  const float dx = v->x - c->x, dz = v->z - c->z;
  const float dist = std::sqrt(dx * dx + dz * dz);
  const int32_t a = angleto(c, v);
  // The victim must be within 60 degrees of where the checker faces.
  if (absangle(a - c->facing) > 10922) return 0;
  const int skill = COLSkillLevel();
  int32_t anim;
  // The angle runs from checker to victim, so a victim heading more than 90 degrees away from it
  // is coming closer.
  if (absangle(v->direction - a) > 0x4000) {
    // He comes towards the checker: head-on only when close.
    if (dist >= 144.0f) return 0;
    anim = 1025;
  } else {
    const float reach = skill == 0 && human(v) && !human(c) ? 240.0f : 336.0f;
    if (dist >= reach) return 0;
    if (skill == 0 && GMRandom(100) > 50) return 0;
    const int32_t h = angle16(a - c->facing);
    if (offhand(c, h) && std::abs(h) > 3640 && dist < 336.0f) {
      anim = 1026;
    } else {
      if (std::abs(h) > 8192) return 0;
      anim = dist < 192.0f ? 1027 : 1028;
    }
    static constexpr std::array<int32_t, 3> balance = {2, 5, 14};
    // The skill level sets the bar: with rating 10 on level 1, rolls 5 to 9 keep him up. A rating
    // no higher than the bar always fails. This returns before the two are linked.
    if (GMRandom(v->ratings[1]) >= balance[static_cast<size_t>(skill)]) return 2;
  }
  MotionRecord& mc = motionof(c);
  MotionRecord& mv = motionof(v);
  // Both sides of the link are written together; PLYTryCheck refuses anyone already linked, so
  // nobody gets two partners.
  setbits(mc.flags2, kMotion2PairLink);
  setbits(mv.flags2, kMotion2PairLink);
  mc.grapplepartner = v->index;
  mv.grapplepartner = c->index;
  c->partner = v->index;
  v->partner = c->index;
  PAResetRootMotion(&mc);
  PAPlayAnim(c, anim, kAnimCallEveryFrame, 1.0f, 0, 1, 1);
  const float rc = 10.0f * static_cast<float>(c->ratings[0]);
  const float rv = 10.0f * static_cast<float>(v->ratings[0]);
  // The victim keeps the checker's share of the combined weight as speed: with both ratings 10 it
  // is 220 / 440, half.
  v->speed = v->speed * (rc + 120.0f) / (rc + rv + 240.0f);
  PAResetRootMotion(&mv);
  mv.rootscale = 1.0f;
  // The difference between his real speed and the animation's is carried as an offset, so he
  // travels at the reduced speed.
  mv.speedoffset = v->speed - ANInfoNominalSpeed(anim);
  setbits(mv.flags4, kMotion4OffsetAdds);
  PAPlayAnim(v, 800 + GMRandom(5), 0, 1.0f, 0, 1, 1);
  setbits(mv.flags3, kMotion3Knock);
  return 1;
}

int PLYTryChecks(GameObject* c) {
  if (!hasrecords(c) || c->index >= 12) return 0;
  const int first = GOSide(*c) ? kHomeFirst : kAwayFirst;
  const int8_t carrier = gameobjects[kPuck].carrier;
  if (carrier >= first && carrier < first + 6) {
    // The puck carrier is tried before the others. Any nonzero result, including a kept balance,
    // ends the search.
    if (const int r = PLYTryCheck(c, &gameobjects[carrier])) return r;
  }
  for (int n = first; n < first + 6; ++n)
    if (const int r = PLYTryCheck(c, &gameobjects[n])) return r;
  return 0;
}

int PLYForceCheck(GameObject* c, GameObject* v) {
  if (!hasrecords(c) || !v) return 0;
  // The intent stays set even if the check is refused, so a later contact is still resolved as his
  // check.
  setbits(steerof(c).flags29, kSteerFollow);
  steerof(c).targetobj = v->index;
  return PLYTryCheck(c, v);
}

void COLContactResetState() { colhardhits = 0; }
