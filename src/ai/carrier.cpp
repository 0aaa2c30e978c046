// The computer puck carrier and the pass machinery (ai/carrier.h).
#include "ai/carrier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/actions.h"
#include "ai/aiservices.h"
#include "ai/aizones.h"
#include "ai/defence.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/offence.h"
#include "ai/playerai.h"
#include "ai/shooting.h"
#include "ai/skating.h"
#include "ai/teamai.h"
#include "match/gamestats.h"
#include "match/linecoach.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/penalties.h"
#include "match/random.h"

using namespace movement;

// AIObjPuckC indexes this by the carrier's position, 0 to 6, and mirrors the point, so the values
// are written for a side attacking plus z.
const std::array<RinkPoint, 7> CarryPointTable = {{
    {0, 4272}, {-1800, 1652}, {1800, 1652}, {-1800, 3318}, {0, 3318}, {1800, 3318}, {0, 3557},
}};

// Eight points 200 units from the player, 45 degrees apart, starting at plus z and turning toward
// plus x; the diagonals use 141, about 200 / sqrt(2). AIClearTarget indexes it with the pass aim.
const std::array<RinkPoint, 8> PassOffsetTable = {{
    {0, 200}, {141, 141}, {200, 0}, {141, -141}, {0, -200}, {-141, -141}, {-200, 0}, {-141, 141},
}};

namespace {

constexpr uint8_t kDrivingNet = 0x01;      // steering byte 34 bit 0
constexpr uint8_t kObjLineChangeDone = 0x08;  // second flag byte bit 3
constexpr uint8_t kObjOffsideFlag = 0x80;     // third flag byte bit 7
constexpr uint8_t kRefArmUp = 0x02;           // third flag byte bit 1
constexpr uint8_t kSteerDownBit = 0x01;       // steering byte 33 bit 0
constexpr uint8_t kSitDelayedOffside = 0x80;  // situation flag bit 7
constexpr uint8_t kTeamChangeProof = 0x01;    // team record side flag: energy ignored
constexpr int kObjPRecCode = 14;

// The clear's play codes, stored as an index in byte 44.
constexpr std::array<int32_t, 6> kPlayCodes = {0, 0x9000, 0x9001, 0x9002, 0x8000, 0x8002};

GameObject& puckobj() { return gameobjects[kPuck]; }
bool carries(const GameObject* o) { return puckobj().carrier == static_cast<int8_t>(o->index); }
bool live() { return (matchstate.playflags & kPlayStopped) == 0; }
bool nostoppage() { return matchstate.stoppagetype == 0; }
bool offsideon() { return (rulesoptions & kRulesOffside) != 0; }
bool isplayerindex(int n) { return n >= 0 && n < 12; }
int sideof(const GameObject* o) { return GOSide(*o); }
int firstof(int side) { return side == 1 ? kAwayFirst : kHomeFirst; }
bool down(const GameObject* o) { return (objsteering[o->index].flags33 & kSteerDownBit) != 0; }
int32_t draw(int32_t n) { return GMRandom(GMRandomRange(n)); }

int32_t mz(const GameObject* o, float z) { return AIMirror(o, static_cast<int32_t>(z)); }
int32_t mx(const GameObject* o, float x) { return AIMirror(o, static_cast<int32_t>(x)); }
// Mirrored z of the puck for the object.
int32_t puckmz(const GameObject* o) { return mz(o, puckobj().z); }
// Projected mirrored z of a player: z plus the 16.16 z velocity / divisor.
int32_t projectedmz(const GameObject* viewer, const GameObject* p, int32_t divisor) {
  // Dividing a 16.16 velocity by 2048 looks 65536 / 2048 = 32 velocity steps ahead: a velocity of
  // 10.0 is 655360 and adds 320 units. A divisor of 1024 looks 64 steps ahead.
  return AIMirror(viewer, p->iz + p->ivz / divisor);
}
int32_t distance(float dx, float dz) { return static_cast<int32_t>(std::sqrt(dx * dx + dz * dz)); }
int32_t distance(const GameObject* a, const GameObject* b) { return distance(a->x - b->x, a->z - b->z); }
int32_t puckdistance(const GameObject* o) { return distance(o->x - puckobj().x, o->z - puckobj().z); }
int32_t angleof(float dx, float dz) { return fixatan2(static_cast<int32_t>(dx), static_cast<int32_t>(dz)); }

// An opposing skater who counts for the lanes: on the ice, not down, not busy.
bool lanecounts(const GameObject& p) { return p.position > 0 && !down(&p) && !busy(&p); }

// A player at exactly 1412 or -1412 is in neither end zone, and the zone rules then treat him as
// neutral.
bool inattackingzone(const GameObject* o) { return mz(o, o->z) > 1412; }
bool inownzone(const GameObject* o) { return mz(o, o->z) < -1412; }

// A team-mate who may take a pass (step 4 of the pass choice): no running
// countdown, not the carrier, not down, a skater on the ice, not busy, not
// leaving the ice.
bool mayreceive(const GameObject* carrier, const GameObject& c) {
  return c.countdown <= 0 && c.index != carrier->index && !down(&c) && c.position > 0 && !busy(&c) &&
         !AILeaving(&c);
}

// The give-and-go words: int32 at 736 + 4 x side (state), 744 (target),
// 752 (human-started).
int32_t givegoword(int side, int word) {
  // The words live in a plain byte array, so memcpy moves them without relying on alignment. Word
  // 2 of side 1 starts at byte 8 * 2 + 4 = 20.
  int32_t v = 0;
  std::memcpy(&v, &matchstate.carriertrack[static_cast<size_t>(8 * word + 4 * (side & 1))], sizeof v);
  return v;
}
void setgivegoword(int side, int word, int32_t v) {
  std::memcpy(&matchstate.carriertrack[static_cast<size_t>(8 * word + 4 * (side & 1))], &v, sizeof v);
}

// The codes do not fit a byte, hence the stored index. A code that is not in the table leaves the
// previous index in place.
void setplaycode(int32_t code) {
  for (size_t i = 0; i < kPlayCodes.size(); ++i)
    if (kPlayCodes[i] == code) matchstate.work42[2] = static_cast<uint8_t>(i);
}

// The preset receiver the team AI named (read once: the word then
// belongs to the pass under way).
int takepreset() {
  // Reading clears the word, so a second call returns -1. A caller that wants AIBestPass to see
  // the same receiver has to write it back first.
  ShotRecord& rec = ACTShotRecord();
  const int r = rec.receiver;
  rec.receiver = -1;
  return isplayerindex(r) ? r : -1;
}

// Steering toward a point keeping speed and travel direction.
void steerto(GameObject* o, int32_t x, int32_t z, float targetspeed, float approach) {
  // Only these four fields change. The input heading and the other steering values stay as they
  // were, so a caller that needs them reset does it separately.
  ObjSteering& st = *GOSteering(*o);
  st.tx = x;
  st.tz = z;
  st.targetspeed = targetspeed;
  st.approachspeed = approach;
}

}  // namespace

// The cache is a view over raw bytes inside the object. It holds whatever the last
// AIPassLaneDistances call for that object left there.
PassLaneCache& AIPassLanes(GameObject* p) { return *reinterpret_cast<PassLaneCache*>(p->passlane); }

int16_t AIPassState() { return matchstate.work28; }
void AISetPassState(int16_t state) { matchstate.work28 = state; }

int32_t AIGiveAndGoState(int side) { return givegoword(side, 0); }
int32_t AIGiveAndGoTarget(int side) { return givegoword(side, 1); }
int32_t AIGiveAndGoHuman(int side) { return givegoword(side, 2); }
void AISetGiveAndGo(int side, int32_t state, int32_t target, int32_t human) {
  setgivegoword(side, 0, state);
  setgivegoword(side, 1, target);
  setgivegoword(side, 2, human);
}

bool AIQuickShot() { return matchstate.work42[1] != 0; }
void AISetQuickShot(bool on) { matchstate.work42[1] = on ? 1 : 0; }
int32_t AIClearPlayCode() {
  const size_t i = matchstate.work42[2];
  return i < kPlayCodes.size() ? kPlayCodes[i] : 0;
}

int16_t AIBestPassStart(int side) { return teamingame[side & 1].bestpassstart; }
namespace {
void setbestpassstart(int side, int16_t v) { teamingame[side & 1].bestpassstart = static_cast<uint8_t>(v); }
}  // namespace

// At most one flag is set. With uneven sides the offence flags stay at their defaults, and the
// power-play flags are considered only for the side that has the advantage and six on the ice.
PassSituation AIPassSituation(int side) {
  PassSituation s;
  side &= 1;
  if (!AIPowerPlayInForce()) {
    const int off = AIOffenceStrategy(side);
    s.o0 = off == 0;
    s.o2 = off == 2;
  } else if (AIHasPowerPlay(side) && teamingame[side].onice == 6) {
    const int pp = AIPowerPlayStrategy(side);
    s.p0 = pp == 0;
    s.p1 = pp == 1;
    s.p2 = pp == 2;
  }
  return s;
}

// ---- the power play's time left ---------------------------------------------------

int AIPowerPlayTimeLeft() {
  // S is the side with fewer on the ice and P the side with more; equal numbers mean there is no
  // power play to time.
  const int d = teamingame[0].onice - teamingame[1].onice;
  if (d == 0) return 0;
  TeamInGame& S = teamingame[d < 0 ? 0 : 1];
  TeamInGame& P = teamingame[d < 0 ? 1 : 0];
  // A box list entry counts unless its state is plain (bit 15) or
  // coincidental (bit 12); its seconds are the low 9 bits.
  auto counted = [](const TeamInGame& team, uint8_t slot, int32_t* seconds) {
    if (slot >= 20) return false;
    const uint16_t state = static_cast<uint16_t>(team.rosterstate[slot]);
    if (state & 0x9000) return false;
    *seconds = state & 0x1FF;
    return true;
  };
  int32_t step = 0, end = 0;
  for (uint8_t slot : RULBoxList(S)) {
    if (slot == 255) break;
    int32_t t = 0;
    if (!counted(S, slot, &t)) continue;
    // With counted times of 40 and 100, the first pass gives step 40 and end 40, the second step
    // 60 and end 100. After the loop end - step is 40, the time at which the first penalty runs
    // out.
    step = t - step;
    end += step;
  }
  // A full side P has no penalty of its own to weigh, so the advantage lasts until end.
  if (P.onice == 6) return end;
  const int32_t r = end - step;
  for (uint8_t slot : RULBoxList(P)) {
    if (slot == 255) break;
    int32_t tp = 0;
    if (!counted(P, slot, &tp)) continue;
    // Continuing the 40 and 100 example: if P's first counted penalty has 30 seconds left, P is
    // back to strength before S gains a man, and the answer is 100. If it has 50 left, S gets a
    // man back first and the sides are level at 40.
    return static_cast<int16_t>(r) >= tp ? end : r;
  }
  return r;
}

// ---- the pass-lane cache and the pass line ------------------------------------------

int32_t AIPassLaneDistances(GameObject* o) {
  // Refills the whole cache from the opponents' present places and returns the distance of the
  // nearest one ahead. Code that reads AIPassLanes directly sees old values unless this has run
  // for the same object first; an index outside the twelve players gets an empty, all-clear cache.
  PassLaneCache& c = AIPassLanes(o);
  for (int k = 0; k < 8; ++k) {
    c.distance[k] = kLaneClear;
    c.object[k] = -1;
  }
  c.frontdistance = kLaneClear;
  c.frontobject = -1;
  c.frontoctant = -1;
  std::memset(c.spare, 0, sizeof c.spare);
  if (!isplayerindex(o->index)) return kLaneClear;
  const int other = 1 - sideof(o);
  for (int n = firstof(other); n < firstof(other) + 6; ++n) {
    const GameObject& p = gameobjects[n];
    if (!lanecounts(p)) continue;
    // The offsets are mirrored, so octant numbers are relative to the attacking direction and mean
    // the same for both sides. The distance needs no mirroring.
    const int32_t dx = mx(o, p.x - o->x), dz = mz(o, p.z - o->z);
    const int oct = GMOctant(dx, dz);
    if (oct < 0 || oct > 7) continue;
    const int32_t d = distance(p.x - o->x, p.z - o->z);
    // The strict comparison keeps the lower index when two opponents are equally far.
    if (d < c.distance[oct]) {
      c.distance[oct] = d;
      c.object[oct] = static_cast<int8_t>(n);
    }
    // Five of the eight octants count as ahead: octant 0 and two on each side of it. Opponents in
    // 3, 4 and 5 still fill their own lanes but never the front distance.
    const bool ahead = oct == 6 || oct == 7 || oct <= 2;
    if (ahead && d < c.frontdistance) {
      c.frontdistance = d;
      c.frontobject = static_cast<int8_t>(n);
      c.frontoctant = static_cast<int8_t>(oct);
    }
  }
  return c.frontdistance;
}

// Tells whether an opponent blocks the pass to the receiver. The cone has its point at the puck
// rather than at the carrier, and half is the angle allowed on either side of the line to the
// receiver.
int AIOpponentInCone(const GameObject* receiver, const GameObject* opponent, int32_t half) {
  if (!receiver || !opponent) return 0;
  const GameObject& puck = puckobj();
  // An opponent farther from the puck than the receiver cannot cut the pass off, whatever his
  // angle.
  if (puckdistance(receiver) < puckdistance(opponent)) return 0;
  const int32_t a = angleof(opponent->x - puck.x, opponent->z - puck.z);
  const int32_t b = angleof(receiver->x - puck.x, receiver->z - puck.z);
  return absangle(a - b) < half ? 1 : 0;
}

int AIPassLineClear(const GameObject* carrier, const GameObject* cand) {
  // Angles run 65536 to a turn, so 2048 is 11.25 degrees each side of the line. A goalie's pass
  // demands 22.5 degrees and one out of the own zone about 16.9, which makes those passes harder
  // to allow.
  int32_t half = 2048;
  if (isgoalie(carrier)) half = 4096;
  else if (puckmz(carrier) < -1412) half = 3072;
  const int other = 1 - sideof(carrier);
  for (int n = firstof(other); n < firstof(other) + 6; ++n) {
    const GameObject& p = gameobjects[n];
    if (p.position > 0 && AIOpponentInCone(cand, &p, half)) return 0;
  }
  const int32_t cd = distance(carrier, cand);
  // Neither octant here is mirrored, unlike those in the lane cache; both come from the same raw
  // axes, so they can be compared with each other.
  const int oct = GMOctant(static_cast<int32_t>(cand->x - carrier->x), static_cast<int32_t>(cand->z - carrier->z));
  for (int net : {kNetMinusZ, kNetPlusZ}) {
    const GameObject& g = gameobjects[net];
    const int no = GMOctant(static_cast<int32_t>(g.x - carrier->x), static_cast<int32_t>(g.z - carrier->z));
    // A net blocks when it lies in the candidate's octant and is more than 48 units nearer than he
    // is. At a candidate distance of 1000 a net at 951 blocks and one at 952 does not.
    if (no == oct && distance(carrier, &g) < cd - 48) return 0;
  }
  return 1;
}

// ---- the pass choice ------------------------------------------------------------------

namespace {

// The zone rules of step 6: 1 when the candidate may take the pass; sets
// *longshot for a far-neutral-zone candidate skating toward the goal.
bool zonesallow(const GameObject* carrier, const GameObject* c, bool goaliepasser, bool* longshot) {
  *longshot = false;
  // From inside the attacking zone the puck must stay there, so the candidate has to be in the
  // zone now and still be in it at his projected place.
  if (inattackingzone(carrier)) return inattackingzone(c) && projectedmz(carrier, c, 2048) > 1412;
  if (inownzone(carrier)) {
    const bool deepmiddle = inownzone(c) && (c->lateral & kLateralMiddle) && mz(c, c->z) < -2132;
    if (deepmiddle) return false;
    if (inownzone(c)) {
      // The candidate's own lane cache is refilled here, which is why constness is cast away. An
      // opponent within 480 of him in any direction rules him out in his own zone.
      AIPassLaneDistances(const_cast<GameObject*>(c));
      const PassLaneCache& lanes = AIPassLanes(const_cast<GameObject*>(c));
      int32_t nearest = kLaneClear;
      for (int k = 0; k < 8; ++k) {
        const int32_t lane = lanes.distance[k];  // a copy: the lane cache is packed
        nearest = std::min(nearest, lane);
      }
      if (nearest <= 480) return false;
    }
  }
  // From here on the carrier is in his own or the neutral zone, and the pass must gain ground: 336
  // units up the ice for a skater, 48 for a goalie.
  const int32_t ahead = goaliepasser ? 48 : 336;
  if (mz(carrier, c->z) - mz(carrier, carrier->z) < ahead) return false;
  // This does not decide whether the pass is allowed. The callers look at the flag only when the
  // direct line turns out to be blocked.
  if ((c->zonebits & kZoneNeutral) && (c->zonebits & kZoneDepth10) && AIMirrorF(c, c->vz) > 0.0f) *longshot = true;
  return true;
}

// The long-shot set-up: a long shot with the candidate as the set-up
// receiver running onto it; the puck's count holds the wait.
int longshotsetup(GameObject* carrier, GameObject* c) {
  // The result is always 1, because the callers return it as their own and the carrier must take
  // no further decision once the long shot has begun.
  AIStartLongShot(carrier);
  ACTShotRecord().receiver = static_cast<int8_t>(c->index);
  matchparts.AIPushObjective(c, kObjPRecCode);
  puckobj().arrival = 160;
  return 1;
}

// Offside and the carrier-outside-the-zone rule of step 4.
bool offsiderules(const GameObject* carrier, const GameObject* c) {
  if (!offsideon()) return true;
  if (offsideon() && (c->flags3 & kObjOffsideFlag)) return false;
  // While the puck carrier is outside the attacking zone, a team-mate already in it, or whose
  // projected place is past 1412, would be ahead of the puck over the line.
  if (!inattackingzone(carrier) && (inattackingzone(c) || projectedmz(carrier, c, 2048) > 1412)) return false;
  return true;
}

// The pass state must be set before this, since AIReleasePass acts on it. A skater gives up his
// carrier objective after the release; a goalie keeps his.
int release(GameObject* carrier, GameObject* receiver) {
  AIReleasePass(carrier, receiver);
  if (!isgoalie(carrier)) AIPopObjective(carrier);
  return 1;
}

}  // namespace

// Either hands over to AIBestPass when a pass is forced, or tests a single candidate and passes
// only if he meets the rules. Returns 1 when a pass or long shot has started and 0 when the
// carrier keeps the puck. It reads the carrier's lane cache without refilling it, so callers run
// AIPassLaneDistances beforehand, as AIObjPuckC does.
int AITryPass(GameObject* o) {
  if (!o || !isplayerindex(o->index)) return 0;
  AISetPassState(kPassNone);
  const int side = sideof(o);
  const PassSituation s = AIPassSituation(side);
  const bool goalie = isgoalie(o);
  const bool defence = o->acting < 3;
  const bool area = AIInShootingArea(o) != 0;
  const bool lane = AIShotLaneOpen(o) != 0;
  const int32_t az = std::abs(static_cast<int32_t>(o->z));
  PassLaneCache& lanes = AIPassLanes(o);
  int preset = takepreset();
  bool forcedflag = ACTShotRecord().forcedpass != 0;

  // 1. Forced search.
  bool forced = goalie || (defence && (s.o0 || s.p2)) || (!area && az >= 4033) || (!defence && s.o2) ||
                (!(area && lane) && az >= 3313) || forcedflag;
  const int weak = teamanalysis.weakside;
  // With an opponent within 336 ahead, the weak-side player replaces any preset receiver and the
  // search is forced.
  if (isplayerindex(weak) && lanes.frontdistance <= 336) {
    forced = true;
    preset = weak;
  }
  if (forced) {
    // takepreset has already emptied the word, and AIBestPass calls it again; without this write
    // the named receiver would be lost.
    if (preset >= 0) ACTShotRecord().receiver = static_cast<int8_t>(preset);
    ACTShotRecord().forcedpass = 0;
    return AIBestPass(o);
  }
  // Strategy 2 keeps a defender from trying a candidate until his mirrored z reaches 1412 - 240 =
  // 1172; until then only pressure in step 8 makes him pass.
  bool fallback = defence && s.o2 && mz(o, o->z) < 1412 - 240;
  GameObject* c = nullptr;
  bool longshot = false;
  if (!fallback) {
    // 2. The candidate.
    const int n = preset >= 0 ? preset : firstof(side) + draw(6);
    c = &gameobjects[n];
    // 3. Role rules.
    if ((s.o0 || s.p2) && c->acting >= 1 && c->acting <= 2) fallback = true;
    if (s.p0) {
      const bool sameside = (c->x < 0.0f) == (o->x < 0.0f);
      if (o->acting != 2 && !sameside && c->acting != 2) fallback = true;
      if ((o->acting == 3 || o->acting == 4) && c->acting == 2) fallback = true;
    }
    // 4. The candidate himself.
    if (!fallback && (!mayreceive(o, *c) || (goalie && puckdistance(c) >= 2881) || !offsiderules(o, c)))
      fallback = true;
    // 5. Direction.
    if (!fallback) {
      const GameObject& puck = puckobj();
      const int32_t toward = angleof(c->x - puck.x, c->z - puck.z);
      // 16384 is a quarter turn, so this is true for a candidate behind the carrier's shoulders.
      // He may still get a drop pass, or an ordinary pass on a power play if he stands at 1412 or
      // deeper.
      if (absangle(toward - o->facing) > 16384) {
        if (!goalie && AIDropPassAllowed(o, c)) {
          AISetPassState(kPassDrop);
        } else if (!(s.p0 || s.p1 || s.p2) || mz(c, c->z) < 1412) {
          fallback = true;
        }
      }
    }
    // 6. Zones and 7. the pass line.
    if (!fallback && AIPassState() == kPassNone) {
      // A drop pass has already set the state and skips these tests, as AIDropPassAllowed has
      // applied its own zone and lane rules.
      if (!zonesallow(o, c, goalie, &longshot)) {
        fallback = true;
      } else if (AIPassLineClear(o, c)) {
        AISetPassState(kPassToReceiver);
      } else if (longshot) {
        return longshotsetup(o, c);
      } else {
        fallback = true;
      }
    }
  }
  // 8. The fall-back.
  if (fallback) {
    AISetPassState(kPassNone);
    c = nullptr;
    if (!goalie) {
      const int32_t front = lanes.frontdistance;
      // After a refused candidate the carrier looks for another only under pressure: an opponent
      // within 240 ahead, or within 720 in power play 0. Otherwise he returns 0 and skates on.
      if (front <= 240 || (s.p0 && front <= 720)) return AIBestPass(o);
      if (s.p0 && (o->acting == 3 || o->acting == 4)) {
        const ObjSteering& st = *GOSteering(*o);
        // In power play 0 a player acting as 3 or 4 who is more than 240 from his steering target
        // on either axis is out of place, so he gives the puck up.
        if (std::abs(o->ix - st.tx) > 240 || std::abs(o->iz - st.tz) > 240) {
          ACTShotRecord().forcedpass = 1;
          return AIBestPass(o);
        }
      }
    }
    return 0;
  }
  // 9. Power-play checks.
  if (s.p1) {
    const GameObject* centre = AIFindByRole(side, 4);
    // In power play 1 no pass is released until the player in role 4 is within 240 of his target
    // depth. The state is cleared so that nothing stale is left for a later release.
    if (centre && std::abs(centre->iz - GOSteering(*centre)->tz) > 240) {
      AISetPassState(kPassNone);
      return 0;
    }
  }
  if ((s.p0 || s.p1) && projectedmz(o, c, 2048) <= 1412) {
    AISetPassState(kPassNone);
    return 0;
  }
  // 10. Release.
  return release(o, c);
}

// Tries the side's six players in turn and releases to the first or the nearest that qualifies.
// Only the chosen player's pass line is checked; if it is blocked, no second choice is made and
// the call returns 0 or sets up a long shot.
int AIBestPass(GameObject* o) {
  if (!o || !isplayerindex(o->index)) return 0;
  const int side = sideof(o);
  const PassSituation s = AIPassSituation(side);
  const bool goalie = isgoalie(o);
  // Each search starts one place further round than the last, so the same team-mate is not
  // favoured every time. After 5 it wraps to 0.
  int start = AIBestPassStart(side) + 1;
  if (start > 5 || start < 0) start = 0;
  setbestpassstart(side, static_cast<int16_t>(start));
  const int preset = takepreset();
  ACTShotRecord().forcedpass = 0;
  // The rotation has been stored already, so a preset changes the start of this search only. A
  // preset from the other side falls outside 0..5 and becomes 0.
  if (preset >= 0) start = preset - firstof(side);
  if (start < 0 || start > 5) start = 0;
  // The rearmost opponent's depth is mirrored for his own side, so below -1412 means he is in the
  // zone he defends. Under strategy 2 the search then passes over players acting as 3 or higher.
  const int rearopp = teamanalysis.rearmost[1 - side];
  const bool noforwards =
      !goalie && s.o2 && isplayerindex(rearopp) && mz(&gameobjects[rearopp], gameobjects[rearopp].z) < -1412;
  if (goalie && ANGetClock() - o->objwork1 >= 20001 && o->objwork1 != 0) return 0;
  const bool inzone = inattackingzone(o);
  GameObject* best = nullptr;
  bool bestlong = false;
  int32_t bestd = kLaneClear;
  for (int k = 0; k < 6; ++k) {
    // A start of 4 visits 4, 5, 0, 1, 2, 3.
    GameObject* c = &gameobjects[firstof(side) + (start + k) % 6];
    if (std::abs(o->z) >= 4273.0f && std::abs(c->z) >= 4273.0f) continue;
    if (!mayreceive(o, *c)) continue;
    if (!goalie && (s.o0 || s.p2) && c->acting >= 1 && c->acting <= 2) continue;
    if (noforwards && c->acting >= 3) continue;
    if (goalie) {
      if (puckdistance(c) >= 2881 || puckdistance(c) >= 3841) continue;
      const int32_t p = AIMirror(o, c->iz + c->ivz / 2048);
      // A goalie in front of his goal line does not pass to someone whose projected place is
      // behind it.
      if (p < -4272 && mz(o, o->z) > -4272) continue;
    }
    if (!offsiderules(o, c)) continue;
    const GameObject& puck = puckobj();
    const int32_t toward = angleof(c->x - puck.x, c->z - puck.z);
    const int32_t off = absangle(toward - o->facing);
    // A skater can pass behind himself only as a drop pass, and only to the first player tried. A
    // goalie is allowed up to 20480, which is 112.5 degrees, if the candidate is in front of both
    // goal lines.
    if (off > 16384) {
      if (!goalie) {
        if (k == 0 && AIDropPassAllowed(o, c)) {
          AISetPassState(kPassDrop);
          return release(o, c);
        }
        continue;
      }
      if (off > 20480 || std::abs(c->z) >= 4272.0f) continue;
    }
    bool longshot = false;
    if (!zonesallow(o, c, goalie, &longshot)) continue;
    if (goalie) {
      AIPassLaneDistances(c);
      int32_t nearest = kLaneClear;
      for (int k = 0; k < 8; ++k) {
        const int32_t lane = AIPassLanes(c).distance[k];  // a copy: the lane cache is packed
        nearest = std::min(nearest, lane);
      }
      // For a goalie's pass, a candidate with an opponent within 960 is refused when that opponent
      // is also nearer to him than the puck is.
      if (nearest < 960 && nearest < puckdistance(c)) continue;
    }
    const int32_t d = puckdistance(c);
    // In the attacking zone, or for a goalie, the whole list is searched for the player nearest
    // the puck. Elsewhere the first acceptable one in rotation order wins and the loop stops.
    if (inzone || goalie) {
      if (d < bestd) {
        best = c;
        bestd = d;
        bestlong = longshot;
      }
    } else {
      best = c;
      bestlong = longshot;
      break;
    }
  }
  if (!best) return 0;
  if (!AIPassLineClear(o, best)) {
    if (!goalie && bestlong) return longshotsetup(o, best);
    return 0;
  }
  AISetPassState(kPassToReceiver);
  return release(o, best);
}

// Passes to a receiver who is already decided, as in a give-and-go, without testing zones, offside
// or the pass line.
void AIPassTo(GameObject* passer, GameObject* receiver) {
  if (!passer || !receiver) return;
  AISetPassState(AIDropPassAllowed(passer, receiver) ? kPassDrop : kPassToReceiver);
  AIReleasePass(passer, receiver);
  if (!isgoalie(passer)) AIPopObjective(passer);
}

// Besides answering, this refills the passer's lane cache. Both players must be travelling within
// 8192, or 45 degrees, of the direction to the goal the passer attacks.
int AIDropPassAllowed(GameObject* p, GameObject* r) {
  if (!p || !r || !isplayerindex(p->index) || !isplayerindex(r->index) || isgoalie(p)) return 0;
  const bool computer = !human(p);
  const int side = sideof(p);
  const auto goaltoward = [&](const GameObject* o) {
    const float gz = AIAttacksPlus(p) ? 4272.0f : -4272.0f;
    return absangle(angleof(0.0f - o->x, gz - o->z) - o->direction) <= 8192;
  };
  if (!goaltoward(p) || !goaltoward(r)) return 0;
  // These limits bind the computer only; a human passer skips straight to the lane test.
  if (computer) {
    if (!AIPowerPlayInForce() && AIOffenceStrategy(side) == 0) return 0;
    if (AIHasPowerPlay(side) && AIPowerPlayStrategy(side) <= 2) return 0;
    if (matchstate.breakaway) return 0;
    if (p->speed < AISpeedScale() / 6.0f) return 0;
    if (puckdistance(r) > 1440) return 0;
    if (!inattackingzone(p) || projectedmz(p, r, 1024) <= 1412) return 0;
  }
  const int32_t rd = puckdistance(r);
  AIPassLaneDistances(p);
  const PassLaneCache& lanes = AIPassLanes(p);
  if (computer) {
    // The computer needs every opponent found in the eight lanes to be farther from the passer
    // than the receiver is from the puck; equal distance already refuses.
    for (int k = 0; k < 8; ++k)
      if (lanes.distance[k] <= rd) return 0;
  } else {
    // For a human only the aimed octant and its two neighbours matter. Adding 7 steps back by one
    // without going negative: aim 0 checks 7 % 8, 0 and 1.
    const int oct = matchstate.passaim & 7;
    for (int k : {oct + 7, oct, oct + 1})
      if (lanes.distance[k % 8] <= rd) return 0;
  }
  return 1;
}

// Carries out whatever the pass state says, so the state and, for a point pass, the target and
// power in matchstate must be set first. The one-timer request and the received flag are cleared
// before the pass starts so that nothing from the previous pass carries over.
void AIReleasePass(GameObject* p, GameObject* r) {
  if (!p || !isplayerindex(p->index)) return;
  matchstate.onetimerrequest = 0;
  matchstate.passreceived = 0;
  clearbits(matchstate.pendingaction, kPendingPass);
  AIPassWork().handoverspeed = -100.0f;
  const int side = sideof(p);
  switch (AIPassState()) {
    case kPassToReceiver: {
      if (!r || !isplayerindex(r->index)) return;
      matchstate.passreceiver = r->index;
      ACTShotRecord().receiver = static_cast<int8_t>(r->index);
      ACTStartPass(p, r);
      // The request was zeroed on entry, so a nonzero value here was raised during this release.
      // Such a pass is counted as a set-up and cancels the give-and-go.
      if (matchstate.onetimerrequest) {
        EVCountSetupPlay(p);
        setgivegoword(side, 0, 0);
      } else {
        EVCountPassAttempt(p);
        // State 2 with the passer as target makes AIObjPuckC send the puck back once the receiver
        // has it. It is armed here only between two computer players.
        if (!human(p) && !human(r) && AIGiveAndGoChance(p, r)) AISetGiveAndGo(side, 2, p->index, 0);
        else setgivegoword(side, 0, 0);
      }
      break;
    }
    case kPassDrop:
      AIDropPass(p, r);
      break;
    case kPassToPoint: {
      matchstate.passreceiver = -1;
      ACTShotRecord().receiver = -1;
      ACTStartPassTo(p, matchstate.passtargetx, matchstate.passtargetz);
      objsteering[kPuck].aiwork20 = matchstate.passpower;
      objsteering[kPuck].inputheading =
          angle16(angleof(matchstate.passtargetx - p->x, matchstate.passtargetz - p->z));
      break;
    }
    case kPassClear:
      AIClearTarget(p);
      break;
    default:
      break;
  }
}

// Leaves the puck loose behind the passer instead of shooting it to the receiver. Without a valid
// receiver the puck stays where it is, with no carrier and no speed.
void AIDropPass(GameObject* p, GameObject* r) {
  if (!p || !isplayerindex(p->index)) return;
  GameObject& puck = puckobj();
  // mayreceive refuses anyone whose countdown is above zero, so the passer cannot be picked for a
  // return pass straight away.
  p->countdown = 16;
  matchparts.PUCKMakeLoose();
  puck.carrier = -1;
  // An octant becomes an angle at 8192 each: aim 3 gives 24576, or 135 degrees.
  puck.direction = angle16(matchstate.passaim * 8192);
  puck.speed = 0.0f;
  puck.vx = puck.vz = 0.0f;
  if (!r || !isplayerindex(r->index)) return;
  EVCountPassAttempt(p);
  puck.arrival = 5;
  matchparts.AIPushObjective(r, kObjPRecCode);
  if (hasrecords(r)) {
    motionof(r).movementstate = 0;
    PAStop(r);
  }
  // The puck keeps only the passer's surplus speed: 60 against 45 leaves 15. A receiver who is
  // faster gets a puck standing still, never one with negative speed.
  puck.speed = std::max(0.0f, p->speed - r->speed);
  float s = 0.0f, c = 0.0f;
  fixsincosf(puck.direction, s, c);
  puck.vx = puck.speed * s;
  puck.vz = puck.speed * c;
  if (live() && nostoppage()) matchparts.EVPassMade(p, r);
}

// Picks a target, a power and a play code, then sends the puck there through AIPassToPoint. A
// quick shot comes first, then a chosen aim, and only without either does the place on the rink
// decide.
void AIClearTarget(GameObject* p) {
  if (!p || !isplayerindex(p->index)) return;
  const int32_t goalz = AIAttacksPlus(p) ? 4272 : -4272;
  const int side = p->x < 0.0f ? -1 : 1;  // the side of the rink he stands on
  int32_t x = 0, z = 0, power = 0, code = 0;
  const int dir = matchstate.passaim;
  const int32_t ax = std::abs(p->ix), az = std::abs(p->iz);
  if (AIQuickShot()) {
    x = draw(192) - 96;
    z = goalz;
    power = 90;
    matchparts.EVShotSpeedCall(p);
  } else if (dir >= 0 && dir <= 7) {
    // The offset is mirrored and added to his raw position: aim 2 puts the target 200 units to one
    // side at the same depth, and which side depends on the direction he attacks.
    x = p->ix + AIMirror(p, PassOffsetTable[static_cast<size_t>(dir)].x);
    z = p->iz + AIMirror(p, PassOffsetTable[static_cast<size_t>(dir)].z);
    power = 85;
    code = 0x9000;
  } else if (p->zonebits & kZoneOwn) {
    // Behind the goal line and near the middle he sends the puck along his own depth to either
    // side, chosen at random, so it does not travel through the goal.
    if (ax < 576 && az >= 4273) {
      x = draw(2) ? 2040 : -2040;
      z = p->iz;
      power = 60;
      code = 0x9002;
    } else if (ax > 1080 && az >= 4273) {
      // Out wide behind the goal line he either goes up his own side to centre ice or round behind
      // the net to the far side.
      if (draw(2)) {
        x = 2040 * side;
        z = 0;
      } else {
        x = -2040 * side;
        z = AIMirror(p, -4800);
      }
      power = 75;
      code = 0x9002;
    } else {
      x = 2040 * side;
      z = 0;
      power = 40;
      code = 0x9001;
    }
  } else if (p->zonebits & kZoneNeutral) {
    x = 2040 * side;
    z = AIMirror(p, 2372);
    power = 65;
    code = 0x8000;
  } else if (p->zonebits & kZoneDepth40) {
    x = 2040 * side;
    z = goalz;
    power = 80;
    code = 0x8002;
  } else if (ax > 1080 && az >= 4273) {
    x = -2040 * side;
    z = p->iz;
    power = 70;
    code = 0x8002;
  } else {
    x = draw(2) ? 2040 : -2040;
    z = AIMirror(p, 4800);
    power = 60;
    code = 0x8000;
  }
  // For a goalie, a power above the speed scale is replaced by his clearing rating plus that
  // scale, so the rating then decides how hard he clears.
  if (isgoalie(p) && AISpeedScale() < static_cast<float>(power))
    power = static_cast<int32_t>(static_cast<float>(p->ratings[kRatingClearing]) + AISpeedScale());
  // AIPassToPoint copies the power from matchstate into the puck's record, so it has to be stored
  // before that call.
  matchstate.passpower = static_cast<int16_t>(power);
  setplaycode(code);
  AIPassToPoint(p, x, z);
}

// Passes to a place with no receiver; both receiver words become -1 so that none from an earlier
// pass is kept. The target is stored in 16 bits, which limits the coordinates to the int16 range.
void AIPassToPoint(GameObject* p, int32_t x, int32_t z) {
  if (!p || !isplayerindex(p->index)) return;
  matchstate.passreceiver = -1;
  ACTShotRecord().receiver = -1;
  matchstate.passtargetx = static_cast<int16_t>(x);
  matchstate.passtargetz = static_cast<int16_t>(z);
  ACTStartPassTo(p, static_cast<float>(x), static_cast<float>(z));
  objsteering[kPuck].aiwork20 = matchstate.passpower;
  objsteering[kPuck].headingtarget = angle16(angleof(static_cast<float>(x) - p->x, static_cast<float>(z) - p->z));
  objsteering[kPuck].inputheading = objsteering[kPuck].headingtarget;
}

// Only a skater 288 to 864 units from the passer, both ends included, can be part of a
// give-and-go; a null pointer gives 0.
int AIGiveAndGoChance(GameObject* p, GameObject* r) {
  if (!p || !r || !isskater(r)) return 0;
  const int32_t d = distance(p, r);
  if (d < 288 || d > 864) return 0;
  return GMRandom(100) < 100 ? 1 : 0;
}

// ---- the shot decision ----------------------------------------------------------------

int32_t AIShotRange(GameObject* o) {
  // Returns the size of the random range AIConsiderShot draws from, so a smaller number means a
  // likelier shot, and 0 means no shot at all. It also refills the carrier's lane cache.
  if (!o || !isplayerindex(o->index)) return 0;
  const int side = sideof(o);
  const TeamInGame& opp = teamingame[1 - side];
  const bool area = AIInShootingArea(o) != 0;
  const int32_t front = AIPassLaneDistances(o);
  const GameObject& puck = puckobj();
  // Distance left to the goal line in the attacking direction. Zero or less is behind the goal and
  // 4272 or more is his own half; neither allows a shot.
  const int32_t a = 4272 - puckmz(o);
  if (a <= 0 || a >= 4272) return 0;
  // A velocity divided by 4096 looks 16 steps ahead. Outside the shooting area, a carrier about to
  // run past 4176 is too close to the goal line to shoot.
  if (a < 480 && !area && AIMirror(o, static_cast<int32_t>(puck.z) + o->ivz / 4096) > 4176) return 0;
  const float gz = AIAttacksPlus(o) ? 4272.0f : -4272.0f;
  const int32_t b = distance(puck.x, puck.z - gz);
  if ((b >= 2881 || !area) && front > 480) return 0;
  const bool empty = opp.linestate < 0 || opp.goalie < 0;
  // Example with rating 20 and level 1: 44 - 20 - 4 = 20. From 1300 units it halves to 10, and an
  // open lane takes it to 0, which the final clamp makes 1. From 2000 units it is 20 * 16 = 320,
  // and an open lane cuts it to 80. Strategy factors are left out here.
  int32_t d = std::max(1, 44 - o->ratings[kRatingShotChoice] - 4 * AIShootingLevel(side));
  const bool driving = (GOSteering(*o)->aiwork34[0] & kDrivingNet) != 0;
  if (b > 1440) d = (empty && b <= 3840) ? 1 : d * 16;
  else d = (empty || driving) ? 1 : d / 2;
  if (!AIPowerPlayInForce() && AIOffenceStrategy(side) == 0 && !empty) d *= 4;
  int32_t px = 0, pz = 0;
  if (AIPowerPlay2Point(o, &px, &pz) && !empty) d *= 4;
  if ((AIPowerPlay0Point(o, &px, &pz) && o->acting != 3 && o->acting != 4) || AIPowerPlay1Point(o, nullptr, nullptr))
    d *= 16;
  if (area) {
    if (AIShotLaneOpen(o)) {
      if (b >= 2401) d /= 2;
      else if (b < 1681) d = 0;
      else d /= 4;
    } else if (front <= 480 && b < 2400) {
      d /= 8;
    }
  }
  // The lower bound of 1 keeps a very likely shot apart from the 0 that means no shot.
  return std::clamp<int32_t>(d, 1, kGMRandomMaxRange);
}

// Returns 1 once a shot has started. The fixed cases come first and skip the random draw; during a
// live penalty shot none of them apply and only the range from AIShotRange counts.
int AIConsiderShot(GameObject* o) {
  if (!o || !isplayerindex(o->index)) return 0;
  const int side = sideof(o);
  const int other = 1 - side;
  const TeamInGame& own = teamingame[side];
  const TeamInGame& opp = teamingame[other];
  const bool area = AIInShootingArea(o) != 0;
  if (!matchstate.penshotlive) {
    if (AIHasPowerPlay(other) && AIPassLanes(o).frontdistance <= 960 && puckmz(o) <= 1412 && GMRandom(4) == 0) {
      AIStartLongShot(o);
      return 1;
    }
    // Trailing with fewer than four seconds left, he shoots from wherever he is.
    if (matchstate.secondsleft < 4 && own.score < opp.score) {
      AIStartShot(o);
      return 1;
    }
    if (AIOffenceStrategy(side) == 2 && !AIPowerPlayInForce() && teamanalysis.mostadvanced[0] >= 0 &&
        teamanalysis.mostadvanced[1] >= 0) {
      const bool mostadvanced =
          teamanalysis.mostadvanced[0] == o->index || teamanalysis.mostadvanced[1] == o->index;
      // Under strategy 2, a player acting as 1 or 2 who is not among the most advanced shoots as
      // soon as he is past 1412. Anyone else must be in the shooting area before the draw is
      // considered.
      if ((o->acting == 1 || o->acting == 2) && !mostadvanced) {
        if (mz(o, o->z) > 1412) {
          AIStartShot(o);
          return 1;
        }
      } else if (!area) {
        return 0;
      }
    }
  }
  const int32_t range = AIShotRange(o);
  if (range <= 0) return 0;
  // The threshold is fixed at 8, so the range alone sets the odds. A pending delayed offside holds
  // the shot back even when the draw succeeds.
  if (GMRandom(range) <= 8 && !AIDelayedOffsidePending()) {
    AIStartShot(o);
    return 1;
  }
  return 0;
}

// ---- line change, offside, regroup, drive to the net --------------------------------

int AICarrierLineChange(GameObject* o) {
  // Changes the line while the puck is between the centre and 1412 in the attacking direction,
  // then sends it away with a long shot. The flag in flags2 stops the same player from calling a
  // second change while it is set.
  if (!o || !isplayerindex(o->index) || RulesLineChanges(rulesoptions) != 1 || matchstate.penshotlive) return 0;
  const int32_t p = puckmz(o);
  if (p < 0 || p > 1412 || (o->flags2 & kObjLineChangeDone)) return 0;
  if (GMRandom(4) != 0) return 0;
  if (matchstate.secondsleft <= 14) return 0;
  const bool unequal = AIPowerPlayInForce();
  if (unequal && AIPowerPlayTimeLeft() <= 14) return 0;
  const int side = sideof(o);
  TeamInGame& own = teamingame[side];
  if (!(own.sideflags & kTeamChangeProof)) {
    const int energy = LINEOnIceEnergy(own);
    // Tired players are changed, so energy above the limit refuses. The limit is 3891 with uneven
    // sides and the coach's threshold otherwise; in the last 30 seconds anything above 2048
    // refuses too.
    if (energy > 2048 && matchstate.secondsleft < 30) return 0;
    if (energy > (unequal ? 3891 : own.coachthreshold)) return 0;
  }
  setbits(o->flags2, kObjLineChangeDone);
  LINEChooseUnit(teamingame[1 - side], own);
  matchparts.LUMakeLineChange(side);
  AIStartLongShot(o);
  matchparts.EVLineChangeCall(o);
  return 1;
}

bool AIDelayedOffsidePending() { return (matchstate.situationflags & kSitDelayedOffside) != 0; }

int AIBeyondLine(const GameObject* p, int32_t line) {
  if (!p || !isplayerindex(p->index)) return 0;
  const int32_t zone = line == 0 ? kRedZoneZ : kBlueZoneZ;
  if (mz(p, p->z) < zone - 192) return 0;
  return RULInZone(p, zone);
}

// Keeps the delayed-offside bit in step with the players: it is set while a team-mate is over the
// line ahead of the puck and cleared when none is. The tag and the referee's arm change only when
// the bit does, so calling this repeatedly does not restart the signal.
void AIDelayedOffsideCheck(GameObject* o) {
  if (!o || !isplayerindex(o->index) || !offsideon() || matchstate.penshotlive || matchstate.penshottaken) return;
  GameObject& ref = gameobjects[kReferee];
  int offside = -1;
  if (puckmz(o) < 1467) {
    for (int n = firstof(sideof(o)); n < firstof(sideof(o)) + 6 && offside < 0; ++n)
      if (n != o->index && gameobjects[n].position > 0 && AIBeyondLine(&gameobjects[n], 1407)) offside = n;
  }
  if (offside >= 0) {
    if (!AIDelayedOffsidePending()) {
      setbits(matchstate.situationflags, kSitDelayedOffside);
      if (puckmz(o) < 0) matchparts.EVTagShow();
      setbits(ref.flags3, kRefArmUp);
      PARefSignalVariant(&ref);
    }
    return;
  }
  if (AIDelayedOffsidePending()) {
    clearbits(matchstate.situationflags, kSitDelayedOffside);
    matchparts.EVTagHide();
    // A delayed call also keeps the arm up, so it comes down only when no such call is in force.
    if (!(matchstate.playflags & kPlayDelayedCall)) {
      clearbits(ref.flags3, kRefArmUp);
      PARefSignalVariant(&ref);
    }
  }
}

// Returns 1 whenever an offside is pending, so the carrier does nothing else on that call, even if
// the forced pass found no receiver.
int AIDelayedOffsideRegroup(GameObject* o) {
  if (!o || !isplayerindex(o->index) || !AIDelayedOffsidePending()) return 0;
  if (puckmz(o) > 596 && AIPassLaneDistances(o) <= 960) {
    ACTShotRecord().forcedpass = 1;
    AITryPass(o);
    return 1;
  }
  // With no pressure he carries the puck back to depth 692, outside the attacking zone and wide on
  // his own side, which gives his team-mates time to clear it.
  steerto(o, o->x < 0.0f ? -1752 : 1752, AIMirror(o, 692), 25.0f, 100.0f);
  return 1;
}

// Starts from strategy and lets each later test only switch the drive off or narrow it. Strategy 2
// never drives; the driving bit is written on both outcomes because AIShotRange reads it to raise
// the chance of a shot.
int AIDriveToNet(GameObject* o) {
  if (!o || !isplayerindex(o->index)) return 0;
  ObjSteering& st = *GOSteering(*o);
  const int side = sideof(o);
  const int off = AIOffenceStrategy(side);
  int32_t px = 0, pz = 0;
  bool on = off != 2;
  const bool pp2 = on && AIPowerPlay2Point(o, &px, &pz);
  if (on && (off == 1 || off == 3) && !pp2) {
    if (AIPowerPlay0Point(o, &px, &pz)) on = false;
    else if (AIHasPowerPlay(side) && AIPowerPlayStrategy(side) == 1)
      on = (o->acting == 3 || o->acting == 4) && GMRandom(100) < 5;
  }
  if (on && (off == 0 || pp2)) {
    // Under strategy 0 or power play 2, a role 4 player who is on the ice and not yet near a goal
    // line takes the space in front, so the carrier stays out.
    const GameObject* c = AIFindByRole(side, 4);
    if (c && c->position >= 0 && !AILeaving(c) && std::abs(c->z) < 3792.0f) on = false;
  }
  if (on) {
    AIPassLaneDistances(o);
    // An opponent in octant 0, straight ahead, stops the drive at any distance.
    if (AIPassLanes(o).object[0] >= 0) on = false;
  }
  if (!on) {
    clearbits(st.aiwork34[0], kDrivingNet);
    return 0;
  }
  steerto(o, 0, AIMirror(o, 3888), 10.0f, 110.0f);
  st.inputheading = static_cast<int16_t>(GMRandom(2) ? 8192 : -8192);
  setbits(st.aiwork34[0], kDrivingNet);
  return 1;
}

// ---- objective 9 --------------------------------------------------------------------------

void AIObjPuckC(GameObject* o) {
  // Runs the carrier in a fixed order: a give-and-go return, then the periodic decision, then the
  // offside regroup, the drive to the net and finally plain carrying. Each step that acts returns,
  // so two of them never steer on the same call.
  if (!o || !isplayerindex(o->index)) return;
  if (!carries(o)) {
    AIPopObjective(o);
    return;
  }
  if (busy(o)) return;
  if (!live()) {
    AIDeadPlayIdle(o);
    return;
  }
  matchparts.EVCarrierCall(o);
  if (human(o)) return;
  if (o->flags1 & kObjEntered) {
    clearbits(o->flags1, kObjEntered);
    AISetFakeCounter(o, 0);
    o->objwork1 = 0;
    AIDeflectionPlay().flag = 0;
  }
  const int side = sideof(o);
  const int32_t state = AIGiveAndGoState(side);
  const int32_t target = AIGiveAndGoTarget(side);
  // A target that is out of range or is the carrier himself leaves no one to return the puck to,
  // and the give-and-go is then simply cancelled.
  GameObject* back = isplayerindex(target) && target != o->index ? &gameobjects[target] : nullptr;
  // A return started by the computer is played only with an opponent within 720 ahead; otherwise
  // it is dropped on this first look. One started by a human is played regardless of pressure.
  if (state == 2 && AIGiveAndGoHuman(side) == 0) {
    AIPassLaneDistances(o);
    if (back && AIPassLanes(o).frontdistance <= 720) {
      AIPassTo(o, back);
      return;
    }
    setgivegoword(side, 0, 0);
  } else if (state == 2) {
    AIPassLaneDistances(o);
    setgivegoword(side, 0, 0);
    if (back) {
      AIPassTo(o, back);
      return;
    }
  } else {
    const bool deep = AIAttacksPlus(o) ? (o->z < -3792.0f && std::abs(o->x) < 480.0f)
                                       : (o->z > 3792.0f && std::abs(o->x) > 480.0f);
    if (deep) o->objwork1 = 0;
    // Takes 2 off per call, so a reload of 16 brings the next decision on the eighth call.
    o->objwork1 -= 2;
    if (o->objwork1 <= 0) {
      o->objwork1 = AIDecisionReload(o);
      // The pass and shot choices below read this cache, so it is refilled before them.
      AIPassLaneDistances(o);
      AIDelayedOffsideCheck(o);
      const bool lane = AIShotLaneOpen(o) && AIInShootingArea(o);
      if (matchstate.breakaway && std::abs(o->z) < 4128.0f) {
        AISetObjective(o, kObjBreakaway);
        return;
      }
      if (AICarrierLineChange(o)) return;
      // With an open lane in the shooting area the shot is weighed before the pass. Without one
      // the pass goes first and the shot is the last resort.
      if (lane && AIConsiderShot(o)) return;
      if (AITryPass(o)) return;
      if (!lane && AIConsiderShot(o)) return;
    } else {
      AIJoinRush(o);
    }
  }
  if (AIDelayedOffsideRegroup(o)) return;
  if (AIDriveToNet(o)) return;
  // Carry the puck on toward the carrying point of his position.
  const int pos = std::clamp<int>(o->position, 0, 6);
  int32_t x = AIMirror(o, CarryPointTable[static_cast<size_t>(pos)].x);
  int32_t z = AIMirror(o, CarryPointTable[static_cast<size_t>(pos)].z);
  int32_t px = 0, pz = 0;
  // The first of these that applies supplies the point and the rest are not called, so their order
  // is their priority. If none applies, the table's point stands.
  if (AIOffence0Point(o, &px, &pz) || AIPowerPlay2Point(o, &px, &pz) || AIPowerPlay0Point(o, &px, &pz) ||
      AIPowerPlay1Point(o, &px, &pz) || AIOffence2Point(o, &px, &pz)) {
    x = px;
    z = pz;
  }
  ObjSteering& st = *GOSteering(*o);
  // A drive to the net leaves a sideways input heading behind, so the heading is cleared before he
  // steers for the carrying point.
  AIClearSteerFlag(o);
  st.aiwork8 = 0.0f;
  st.inputheading = 0;
  steerto(o, x, z, 25.0f, 100.0f);
  PASetSkateSpeed(o);
  AIFacePuckCarrier(o);
}
