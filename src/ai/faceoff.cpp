// Face-offs: every player's place around the dot, the arrival test, the
// objectives that take the players to their places and the centres through
// their draws, and the resolution of the draw at the puck drop (who wins,
// where the puck goes).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/aiservices.h"
#include "ai/faceoff.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/stoppage.h"
#include "match/gameflow.h"
#include "match/random.h"

using namespace movement;

namespace {

struct Offset {
  int32_t x, z;
};

// Spot offsets from the dot for a side whose end flag is set (negated for
// the other side).
constexpr std::array<Offset, 7> kSpotOffsets = {
    {{0, -4272}, {-468, -588}, {468, -588}, {-768, -96}, {0, -144}, {768, -96}, {0, -768}}};

// Spot by row (players on the ice: 4, 5, 6) and position code 1-6
// (LD, RD, LW, C, RW, X).
constexpr std::array<std::array<uint8_t, 6>, 3> kSpotRows = {{
    {3, 5, 1, 4, 0, 0},  // 4
    {1, 5, 3, 4, 2, 0},  // 5
    {1, 2, 3, 4, 5, 6},  // 6
}};

std::array<int32_t, 2> faceoffswon = {0, 0};

bool endflag(const GameObject* o) { return (o->flags1 & kObjDefendsMinusZ) != 0; }
bool entered(const GameObject* o) { return (o->flags1 & kObjEntered) != 0; }
void clearentered(GameObject* o) { o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjEntered); }
bool goaliepulled(const TeamInGame& t) { return t.linestate < 0; }

// The draw direction word of the side with the given end flag.
// (The low byte of the face-off working words at 268 and 270.)
uint8_t& drawword(bool flag) { return *reinterpret_cast<uint8_t*>(&matchstate.work268[flag ? 1 : 0]); }

GameObject& puckobj() { return gameobjects[kPuck]; }
bool faceoffon() { return AITopObjective(&puckobj()) == kObjPFaceof2; }
int32_t dropcountdown() { return puckobj().arrival; }

bool near48(const GameObject* o) {
  const ObjSteering& st = steerof(o);
  return std::abs(o->x - static_cast<float>(st.tx)) <= 48.0f && std::abs(o->z - static_cast<float>(st.tz)) <= 48.0f;
}

void arrive(GameObject* o) {
  o->arrival = -100;
  motionof(o).flags1 |= kMotion1Settled;
}

// Puts a player straight onto his steering target, standing still and facing
// the way it asks: used while the screen is faded for the face-off.
void placeatspot(GameObject* o) {
  const ObjSteering& st = steerof(o);
  o->x = static_cast<float>(st.tx);
  o->z = static_cast<float>(st.tz);
  o->ix = st.tx;
  o->iz = st.tz;
  o->speed = 0.0f;
  o->vx = o->vz = 0.0f;
  o->facing = st.headingtarget;
}

int32_t hitframe(int32_t id) { return id == 518 ? 13 : 9; }

// The centre of a side around the dot: the player whose objective is the
// centre's draw, else the side's centre.
GameObject* centreof(int side) {
  GameObject* fallback = nullptr;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    GameObject& o = gameobjects[n];
    if (o.position < 0) continue;
    if (AITopObjective(&o) == kObjFaceoffPlayer) return &o;
    if (o.position == 4 && !fallback) fallback = &o;
  }
  return fallback;
}

}  // namespace

int32_t AIFaceoffRow(int side) {
  const TeamInGame& t = teamingame[side & 1];
  int32_t n = t.onice;
  if (n < 6 && goaliepulled(t)) ++n;
  // Rows exist for 4 to 6 players; any other count uses the nearest row.
  return std::clamp<int32_t>(n, 4, 6);
}

int32_t AISkaterCount(int side) {
  const TeamInGame& t = teamingame[side & 1];
  return goaliepulled(t) ? t.onice : t.onice - 1;
}

void AIFaceoffTarget(const GameObject* o, int32_t f, int32_t g, int32_t* tx, int32_t* tz) {
  const int side = GOSide(*o);
  const int32_t position = std::clamp<int32_t>(o->position, 1, 6);
  const int32_t spot = kSpotRows[static_cast<size_t>(AIFaceoffRow(side) - 4)][static_cast<size_t>(position - 1)];
  const bool flag = endflag(o);
  int32_t d = flag ? kSpotOffsets[static_cast<size_t>(spot)].x : -kSpotOffsets[static_cast<size_t>(spot)].x;
  int32_t e = flag ? kSpotOffsets[static_cast<size_t>(spot)].z : -kSpotOffsets[static_cast<size_t>(spot)].z;
  const int32_t s = AISkaterCount(side);
  if (std::abs(f) == 1056 && std::abs(g) == 3312) {
    const bool L = f <= 0;
    const bool O = (g > 0) == flag;  // the dot lies in the zone his side attacks
    const bool middle = L ? d > 0 : d <= 0;
    const int32_t gsign = g < 0 ? -1 : 1;
    if (spot <= 2) {
      if (middle && O) {
        *tx = L ? -120 : 120;
        *tz = 2372 * gsign;
      } else if (middle) {
        *tx = L ? f + 744 : f - 744;
        *tz = g > 0 ? g + 168 : g - 168;
      } else if (O) {
        *tx = L ? -1560 : 1560;
        *tz = 2372 * gsign;
      } else if (s == 6) {
        *tx = L ? -240 : 240;
        *tz = g < 0 ? -4056 : 4056;
      } else {
        *tx = L ? f + 120 : f - 120;
        *tz = g > 0 ? g + 744 : g - 744;
      }
      return;
    }
    if (spot == 3 || spot == 5) {
      e = e < 0 ? -96 : 96;
      if (!O && s > 3 && middle) d += d < 0 ? -144 : 144;
    }
  } else if (spot <= 2) {
    if ((d < 0) != (f < 0)) e -= g >> 3;
    d -= f >> 2;
  }
  *tx = f + d;
  *tz = g + e;
}

void AIFaceoffSpot(GameObject* o) {
  if (!o || o->index >= 12 || !hasrecords(o)) return;
  ObjSteering& st = steerof(o);
  const int32_t f = matchstate.faceoffx, g = matchstate.faceoffz;
  if (o->position == 0) {
    // The goalie waits in his crease until the referee is about to drop
    // the puck.
    const bool own = endflag(o);
    st.tx = 0;
    st.tz = own ? -4176 : 4176;
    st.headingtarget = static_cast<int16_t>(own ? 0 : 0x8000);
    st.approachspeed = playstopped() ? 100.0f : 50.0f;
    st.flags28 = static_cast<uint8_t>(st.flags28 & ~kSteerHold);
    st.targetspeed = 0.0f;
    PASetSkateSpeed(o);
    return;
  }
  int32_t tx = 0, tz = 0;
  AIFaceoffTarget(o, f, g, &tx, &tz);
  st.tx = tx;
  st.tz = tz;
  st.flags28 = static_cast<uint8_t>(st.flags28 & ~kSteerHold);
  st.headingtarget = angle16(fixatan2(f - tx, g - tz));
  st.lookoffset = 0;
  st.targetspeed = 0.0f;
  PASetSkateSpeed(o);
  st.approachspeed = 50.0f;
}

int AIPlayersSettled() {
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    if (o.position < 0 || !hasrecords(&o)) continue;
    if (motionof(&o).flags1 & kMotion1Settled) continue;
    if (o.position == 0 && motionof(&o).targetdistance <= 48.0f) continue;
    if (AITopObjective(&o) == kObjPenShotWait && o.arrival == -100) continue;
    // Once the face-off may go ahead, a player who cannot reach his spot
    // (a goalie caught behind his net, a skater held up in traffic) is put
    // there like the others, so the puck drop never waits on him forever.
    if (near48(&o)) {
      arrive(&o);
    } else if (GFCanFaceoff()) {
      placeatspot(&o);
      arrive(&o);
    }
    return 0;
  }
  return 1;
}

namespace {

// Penalty-shot mode: the defending goalie to his net, the taker and the
// defenders not yet waiting to the face-off, everybody else to the wait
// beside the bench.
void sendforpenaltyshot() {
  const MatchState& ms = matchstate;
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    if (o.position < 0 || (o.flags1 & kObjOffIce)) continue;
    const bool takerside = GOSide(o) == ms.penshooteraway;
    const int top = AITopObjective(&o);
    if (o.position == 0) {
      if (!takerside) {
        AILink1(&o) = AILink2(&o) = 255;
        AIPushObjective(&o, kObjGotoFaceoff);
      } else {
        AIPushObjective(&o, kObjPenShotWait);
      }
    } else if (n == ms.penshooter || (!takerside && AILink2(&o) == 0)) {
      AIPushObjective(&o, kObjGotoFaceoff);
    } else if (top != kObjInitPer && top != 26) {
      AIPushObjective(&o, kObjPenShotWait);
    }
  }
}

// The face-off after a penalty shot: the waiting players come back (through
// the bench unless line changes bring them), the skaters on the ice go by
// the bench, the goalie to the face-off.
void sendafterpenaltyshot(bool changes) {
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    const int top = AITopObjective(&o);
    if (top == kObjPenShotWait) {
      if (changes) continue;
      AISetObjective(&o, kObjGotoFaceoff);
      AIPushObjective(&o, kObjEBen);
    } else if (o.position > 0) {
      AILink1(&o) = AILink2(&o) = 255;
      AIPushObjective(&o, kObjBenchWait);
    } else if (o.position == 0 && top != kObjInitPer) {
      AIPushObjective(&o, kObjGotoFaceoff);
    }
  }
}

}  // namespace

void AISendToFaceoffOrBench() {
  const bool changes = RulesLineChanges(rulesoptions) != 0;
  if (AIPenShotMode()) {
    sendforpenaltyshot();
    return;
  }
  if (AIPenShotPhase()) {
    sendafterpenaltyshot(changes);
    return;
  }
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    if (o.position < 0 || (o.flags2 & kObjParked)) continue;
    const int top = AITopObjective(&o);
    o.arrival = 0;
    if (o.position == 0) {
      if (top != kObjInitPer) AIPushObjective(&o, kObjGotoFaceoff);
    } else if (top != kObjInitPer && top != 26) {
      AIPushObjective(&o, changes ? kObjBenchWait : kObjGotoFaceoff);
    }
  }
}

// ---- the objectives ----------------------------------------------------------------------

void AIObjGotoFaceoff(GameObject* o) {
  if (!o || !hasrecords(o) || busy(o)) return;
  if (AIPreObjective(o)) return;
  ObjSteering& st = steerof(o);
  if (entered(o)) {
    clearentered(o);
    st.flags29 = static_cast<uint8_t>(st.flags29 & ~kSteerNearPuck);
    o->flags2 |= kObjStoppage;
    if (AIPenShotMode() && o->index == matchstate.penshooter) {
      // The taker waits just behind the centre dot, facing the goal he
      // will attack.
      st.tx = 0;
      st.tz = endflag(o) ? -144 : 144;
      st.headingtarget = static_cast<int16_t>(endflag(o) ? 0 : 0x8000);
      st.flags28 = static_cast<uint8_t>(st.flags28 & ~kSteerHold);
      st.approachspeed = 100.0f;
      PASetSkateSpeed(o);
      o->flags2 |= kObjParked;
    } else {
      AIFaceoffSpot(o);
    }
  }
  if (GFCanFaceoff()) placeatspot(o);
  if (!near48(o)) return;
  arrive(o);
  AIPopObjective(o);
}

void AIObjFaceoff(GameObject* o) {
  if (!o || !hasrecords(o) || busy(o)) return;
  clearentered(o);
  if (!faceoffon()) {
    if (headid(o) != 4) PAStop(o);
    AIPopObjective(o);
    return;
  }
  if (!GFPuckDropReady()) o->arrival = -100;
  if (headid(o) != 4) return;
  const int32_t r = GMRandom(40);
  if (r == 0 || r == 2) PAPlayAnim(o, 547, 0, 1.0f, 0, 0, 0);
  else if (r == 1) PAPlayAnim(o, 548, 0, 1.0f, 0, 0, 0);
}

namespace {

void centrecountdown(GameObject* o) { o->arrival = GOSide(*o) ? 30 + GMRandom(10) : 40; }

}  // namespace

int32_t AIDrawIndex(const GameObject* centre, int32_t c) {
  if (c == 4) return 0;
  const bool mirror = lefthanded(centre);
  if (c > 4) return mirror ? 1 : -1;
  return mirror ? -1 : 1;
}

void AIObjFaceoffPlayer(GameObject* o) {
  if (!o || !hasrecords(o)) return;
  if (!faceoffon()) {
    o->countdown = 20;
    AIPopObjective(o);
    return;
  }
  if (busy(o)) return;
  if (entered(o)) {
    if (!GFPuckDropReady()) {
      o->arrival = -100;
      return;
    }
    clearentered(o);
    centrecountdown(o);
  }
  if (human(o)) return;
  o->arrival -= 1;
  if (o->arrival >= 0 && dropcountdown() > 17) {
    if (headid(o) == 4 && GMRandom(40) == 0) PAPlayAnim(o, 549, 0, 1.0f, 0, 0, 0);
    return;
  }
  centrecountdown(o);
  const int32_t s = AISkaterCount(GOSide(*o));
  int32_t c = 4;
  if (s == 4) c = 5;
  else if (s == 3) c = GMRandom(2) ? 6 : 2;
  drawword(endflag(o)) = static_cast<uint8_t>(c);
  const int32_t i = AIDrawIndex(o, c);
  if (dropcountdown() > 17) ACTFaceoffDrawB(o, i);
  else ACTFaceoffDrawA(o, i);
}

// ---- the drop --------------------------------------------------------------------------

int32_t AIDrawQuality(int32_t animid, int32_t frame) {
  if (animid != 516 && animid != 517 && animid != 518) return 0;
  const int32_t h = hitframe(animid);
  return std::clamp(h - std::abs(h - frame), 0, 16);
}

int AIFaceoffAwayWins(int32_t qhome, int32_t qaway, int32_t ratinghome, int32_t ratingaway) {
  return 16 - qhome + qaway + (ratingaway - ratinghome) > GMRandom(33) ? 1 : 0;
}

GameObject* AIFaceoffReceiver(const GameObject* winner, int32_t o) {
  const int first = GOSide(*winner) * 6;
  for (int32_t k : {0, -1, 1, -2, 2}) {
    const int32_t want = ((o + k) % 8 + 8) % 8;
    for (int n = first; n < first + 6; ++n) {
      GameObject& m = gameobjects[n];
      if (&m == winner || m.position <= 0) continue;
      const int oct = GMOctant(static_cast<int32_t>(m.x - winner->x), static_cast<int32_t>(m.z - winner->z));
      if (oct == want) return &m;
    }
  }
  return nullptr;
}

void AIFaceoffDrop() {
  MatchState& ms = matchstate;
  GFSetPlayLive();
  ms.playflags = static_cast<uint8_t>(ms.playflags & ~kPlayStopped);
  ms.situationflags = static_cast<uint8_t>(ms.situationflags & ~0x05);
  ms.tickflags |= kTickPuckDropped;
  for (int n = 0; n < 12; ++n)
    if (MotionRecord* m = GOMotion(gameobjects[n]))
      m->flags1 = static_cast<uint8_t>(m->flags1 & ~(kMotion1Settled | kMotion1Dejected));

  GameObject* centres[2] = {centreof(0), centreof(1)};
  int32_t q[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    GameObject* c = centres[side];
    const ANIMSTAT* head = c && hasrecords(c) ? headof(c) : nullptr;
    q[side] = head ? AIDrawQuality(head->animid, head->frame) : 0;
    if (q[side] == 0 && c) drawword(endflag(c)) = 0;
  }
  const int32_t rh = centres[0] ? centres[0]->ratings[15] : 0;
  const int32_t ra = centres[1] ? centres[1]->ratings[15] : 0;
  const int wside = AIFaceoffAwayWins(q[0], q[1], rh, ra);
  const bool timed = q[0] != 0 || q[1] != 0;
  const int32_t w = q[wside] / 4;
  for (GameObject* c : centres) {
    if (!c) continue;
    if (timed) c->countdown = 18 + GMRandom(5);
    if (AITopObjective(c) == kObjFaceoffPlayer) AIPopObjective(c);
  }
  ++faceoffswon[static_cast<size_t>(wside)];

  GameObject& puck = puckobj();
  puck.x = static_cast<float>(ms.faceoffx);
  puck.z = static_cast<float>(ms.faceoffz);
  puck.y = 0.0f;
  puck.vy = 0.0f;
  GameObject* winner = centres[wside];
  GameObject* receiver = nullptr;
  int32_t dir = 0;
  float speed = 0.0f;
  if (winner) {
    const int32_t o = (drawword(endflag(winner)) ^ (endflag(winner) ? 4 : 0)) & 7;
    receiver = AIFaceoffReceiver(winner, o);
    dir = receiver ? fixatan2(static_cast<int32_t>(receiver->x - puck.x), static_cast<int32_t>(receiver->z - puck.z))
                   : o * 8192;
    if (receiver && timed) {
      speed = 20.0f;
      AIPushObjective(receiver, kObjPassReceiver);
      ms.passreceiver = static_cast<int16_t>(receiver->index);
      ACTShotRecord().receiverspeed = 0;
      ACTShotRecord().receiverheading = 0;
      puck.arrival = 30;
    } else {
      ms.passreceiver = -1;
      speed = 15.0f;
    }
    if (w != 0) speed *= static_cast<float>(w);
    if (receiver && timed) speed = std::max(speed, 60.0f);
    ms.lastholder = static_cast<int16_t>(winner->index);
    ms.holderx = static_cast<int16_t>(winner->x);
    ms.holderz = static_cast<int16_t>(winner->z);
  }
  if (!timed) speed = 0.0f;
  float s = 0.0f, c = 0.0f;
  fixsincosf(dir, s, c);
  puck.direction = angle16(dir);
  puck.speed = speed;
  puck.vx = speed * s;
  puck.vz = speed * c;
  ACTSyncIntPos(&puck);
  ms.touchpuckx = static_cast<int16_t>(puck.x);
  ms.touchpuckz = static_cast<int16_t>(puck.z);
  puck.carrier = -1;
  puck.flags1 = 0;
  AISetObjective(&puck, kObjPNorm);
  GameObject& ref = gameobjects[kReferee];
  AISetObjective(&ref, kObjRefNorm);
  if (ObjSteering* st = GOSteering(ref)) {
    st->tx = ref.ix + (ref.ix < 0 ? -240 : 240);
    st->tz = ref.iz;
    st->targetspeed = 30.0f;
  }
}

int32_t AIFaceoffsWon(int side) { return faceoffswon[static_cast<size_t>(side & 1)]; }
void AIFaceoffResetState() { faceoffswon = {0, 0}; }
