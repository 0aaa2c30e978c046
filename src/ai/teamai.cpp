/*
 * Reads the players' positions and turns them into per-side play calls, shared analysis values and
 * the two set plays. AITeamThink rebuilds the role map of both sides, clears the play call and
 * lets AITeamAnalysis set a new one for the side with the puck; AITeamPlayReact then applies that
 * call to a single player. AIDeflectionPlayTick runs the set-play countdowns and refreshes the
 * position values in teamanalysis. The screen play is a state machine in the shared PassWork
 * record: AIChooseDeflector picks the man, AIObjDeflector takes state 2 to 3 once he is in place,
 * and AIScreenShotCheck starts the carrier's wind-up during state 3.
 */
#include "ai/teamai.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/aizones.h"
#include "ai/objectives.h"
#include "ai/playerai.h"
#include "ai/playerinput.h"
#include "ai/skating.h"
#include "cmn/maths.h"
#include "match/calltrace.h"
#include "match/objects.h"
#include "match/random.h"

TeamAnalysis teamanalysis{{-1, -1}, {0.0f, 0.0f}, {-1, -1}, -1, 0, 0, 0};

namespace {

constexpr float kNearby = 960.0f;
constexpr uint8_t kSteerNearPuckBit = 0x02;

float dist2(const GameObject& a, const GameObject& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// Comparing squares avoids a square root; a distance of exactly 960 still counts as near.
bool within960(const GameObject& a, const GameObject& b) { return dist2(a, b) <= kNearby * kNearby; }

// Position 0 is the goalie and a negative code means off the ice, so neither passes.
bool skateron(const GameObject& o) { return o.position > 0; }

// Side 0 owns objects 0-5 and side 1 objects 6-11; the loops over a side rely on this layout.
int firstof(int side) { return (side & 1) * 6; }

// The skaters of a side on the ice within 960 of an object, excepting one.
int countnear(int side, const GameObject& of, int except) {
  int count = 0;
  for (int n = firstof(side); n < firstof(side) + 6; ++n)
    if (n != except && skateron(gameobjects[n]) && within960(gameobjects[n], of)) ++count;
  return count;
}

int clamplevel(int32_t v) { return std::clamp(v, 1, 5); }
// The unsigned cast keeps a negative stored value in range: -1 becomes 3, where a signed remainder
// would give -1. A stored 5 becomes 1.
int strategy(int32_t v) { return static_cast<int>(static_cast<uint32_t>(v) & 3u); }

// The strategy of a side that its situation calls for: the power-play or
// penalty-kill strategy while the skater counts differ, else the defence
// strategy with the puck in its own zone, the offence strategy in the
// attacking zone and none (-1) in the neutral zone.
int strategyinforce(int side) {
  if (AIPowerPlayInForce()) return AIHasPowerPlay(side) ? AIPowerPlayStrategy(side) : AIPenaltyKillStrategy(side);
  const int zone = AIPuckZone(side);
  if (zone == 0) return AIDefenceStrategy(side);
  if (zone == 2) return AIOffenceStrategy(side);
  return -1;
}

// Ends the play for everybody by clearing the shared state as well as the player's own objective.
// A bare AIPopObjective leaves the play running.
void endscreenplay(GameObject* o) {
  AIPassWork().screenstate = 0;
  AIPopObjective(o);
}

}  // namespace

// The record is a view onto the stored match state, not a copy, so writes through it are saved
// with the match. The static_asserts on its layout must keep holding if a field is added.
TeamAIRecord& AITeamRecord(int side) {
  return *reinterpret_cast<TeamAIRecord*>(matchstate.teamai[side & 1]);
}
DeflectionPlay& AIDeflectionPlay() { return *reinterpret_cast<DeflectionPlay*>(&matchstate.work244[1]); }
PassWork& AIPassWork() { return *reinterpret_cast<PassWork*>(matchstate.aiwork844); }

int AIShootingLevel(int side) { return clamplevel(AITeamRecord(side).shootlevel); }
int AICheckingLevel(int side) { return clamplevel(AITeamRecord(side).checklevel); }
int AIOffenceStrategy(int side) { return strategy(AITeamRecord(side).offence); }
int AIDefenceStrategy(int side) { return strategy(AITeamRecord(side).defence); }
// Unlike its neighbours, which wrap the side modulo 2, this answers 0 for a side outside 0-1.
int32_t AIPowerPlayStrategy(int32_t side) {
  if (side < 0 || side > 1) return 0;
  return strategy(AITeamRecord(side).powerplay);
}
int AIPenaltyKillStrategy(int side) { return strategy(AITeamRecord(side).penaltykill); }

int AIPuckCarrier() { return AICarrier(); }

void EVTeamHook(int, int) {}

void AIBuildRoleMap(int side) {
  TeamAIRecord& rec = AITeamRecord(side);
  // Positions nobody fills must read 255, so the old map is wiped first. If two players share an
  // acting position, the one with the higher object number stays in the map.
  for (uint8_t& entry : rec.rolemap) entry = 255;
  for (int n = firstof(side); n < firstof(side) + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position < 0 || o.position > 5) continue;
    if (o.acting >= 0 && o.acting < 6) rec.rolemap[static_cast<size_t>(o.acting)] = static_cast<uint8_t>(n);
  }
}

// Gives 0 for null or for an object that is not a player. A null out only counts; otherwise the
// buffer needs room for six entries, filled in ascending object order.
int AINearbyOpponents(const GameObject* player, int8_t* out) {
  if (!player || player->index >= 12) return 0;
  const int other = 1 - GOSide(*player);
  int count = 0;
  for (int n = firstof(other); n < firstof(other) + 6; ++n) {
    if (!skateron(gameobjects[n]) || !within960(gameobjects[n], *player)) continue;
    if (out) out[count] = static_cast<int8_t>(n);
    ++count;
  }
  return count;
}

void AITeamAnalysis(TeamAIRecord& rec) {
  const int side = rec.team & 1;
  const int c = AICarrier();
  // Leaves the record untouched unless this side has the puck, so the caller must have set team
  // and cleared playcall beforehand.
  if (c < 0 || GOSide(gameobjects[c]) != side) return;
  const GameObject& carrier = gameobjects[c];
  int8_t near[6];
  const int count = AINearbyOpponents(&carrier, near);
  if (count == 1) {
    // Two on one: the defender has the carrier and exactly one of his
    // team-mates within reach.
    const GameObject& defender = gameobjects[near[0]];
    // No one is excepted here, so a skater carrying the puck is counted himself: he is as near to
    // the defender as the defender is to him. A count of 2 then leaves exactly one team-mate, whom
    // the loop below finds.
    if (countnear(side, defender, -1) != 2) return;
    int other = -1;
    for (int n = firstof(side); n < firstof(side) + 6; ++n)
      if (n != c && skateron(gameobjects[n]) && within960(gameobjects[n], defender)) other = n;
    rec.playcall = kPlayTwoOnOne;
    rec.playarg[0] = static_cast<uint8_t>(c);
    rec.playarg[1] = static_cast<uint8_t>(other);
    rec.playarg[2] = static_cast<uint8_t>(near[0]);
  } else if (count == 2) {
    // Double team: neither defender has another attacker near him.
    for (int k = 0; k < 2; ++k)
      if (countnear(side, gameobjects[near[k]], c) != 0) return;
    rec.playcall = kPlayDoubleTeam;
    rec.playarg[0] = static_cast<uint8_t>(c);
    rec.playarg[1] = static_cast<uint8_t>(near[0]);
    rec.playarg[2] = static_cast<uint8_t>(near[1]);
  }
}

int32_t AIInShootingArea(const GameObject* o) {
  if (!o) return 0;
  const int32_t z = AIMirror(o, static_cast<int32_t>(std::lround(o->z)));
  const int32_t x = static_cast<int32_t>(std::lround(o->x));
  // On or behind the goal line nothing counts, which also keeps the depth given to fixatan2 at 1
  // or more.
  if (z >= 4272) return 0;
  if (z >= 3312) {
    // The angle from the goal's axis, on either side of it; dead centre
    // counts.
    const int32_t a = fixatan2(std::abs(x), 4272 - z);
    return std::abs(a) < 9102 ? 1 : 0;
  }
  // Farther out a straight band replaces the angle: at z 3000 an x of 1055 counts and 1056 does
  // not, while z 2352 is already too far.
  return z > 2352 && std::abs(x) < 1056 ? 1 : 0;
}

int AIShotLaneOpen(const GameObject* carrier) {
  if (!carrier) return 0;
  const int32_t gz = AIAttacksPlus(carrier) ? 4272 : -4272;
  const int32_t cx = static_cast<int32_t>(std::lround(carrier->x));
  const int32_t cz = static_cast<int32_t>(std::lround(carrier->z));
  // The goal's centre has x 0, so the vector to it is (-cx, gz - cz): from x 500, z 3000 toward
  // the plus goal it is (-500, 1272).
  const int lane = GMOctant(-cx, gz - cz);
  const int other = 1 - GOSide(*carrier);
  for (int n = firstof(other); n < firstof(other) + 6; ++n) {
    const GameObject& p = gameobjects[n];
    // The lane cache counts the opposing players on the ice that are on
    // their feet and free; the goalie alone leaves the lane open.
    if (p.position <= 0 || (p.flags1 & kObjBusy)) continue;
    const ObjSteering* st = GOSteering(p);
    if (st && (st->flags33 & 0x01)) continue;
    const int32_t px = static_cast<int32_t>(std::lround(p.x)) - cx;
    const int32_t pz = static_cast<int32_t>(std::lround(p.z)) - cz;
    // Distance is not tested, so an opponent anywhere in the same octant closes the lane, however
    // far away he is.
    if (GMOctant(px, pz) == lane) return 0;
  }
  return 1;
}

void AITeamThink() {
  CallTrace("AITeamThink");
  for (int side = 0; side < 2; ++side) {
    TeamAIRecord& rec = AITeamRecord(side);
    AIBuildRoleMap(side);
    // AITeamAnalysis writes nothing when it finds no play, so without this reset the previous
    // tick's call would stay in force. It also reads the side from team, which must be set before
    // the call.
    rec.playcall = 0;
    rec.team = side;
    AITeamAnalysis(rec);
    EVTeamHook(side, strategyinforce(side));
  }
  // AICarrier is also negative while the referee holds the puck, so both flags drop to 0 then too.
  const int c = AICarrier();
  if (c < 0) {
    teamanalysis.shootingarea = 0;
    teamanalysis.shotlane = 0;
  } else {
    teamanalysis.shootingarea = static_cast<uint8_t>(AIInShootingArea(&gameobjects[c]));
    teamanalysis.shotlane = static_cast<uint8_t>(AIShotLaneOpen(&gameobjects[c]));
  }
  teamanalysis.blockflag = 0;
  // A loose puck ends the possession: the next one allows a stick check.
  if (gameobjects[kPuck].carrier < 0) CTRLSetStickCheckUsed(false);
}

void AITeamPlayReact(GameObject* o) {
  CallTrace("AITeamPlayReact", o ? static_cast<int>(o->index) : -1);
  if (!o || o->index >= 12) return;
  const TeamAIRecord& rec = AITeamRecord(GOSide(*o));
  if (rec.playcall == kPlayDoubleTeam) {
    // The double-team response is tied to the player's top objective, the two-on-one response to
    // the carrier's object number in playarg[0].
    if (AITopObjective(o) == kObjPuckC) {
      o->objwork1 = 0;
      ACTShotRecord().forcedpass = 1;
    }
  } else if (rec.playcall == kPlayTwoOnOne) {
    if (rec.playarg[0] == o->index) ACTShotRecord().receiver = static_cast<int8_t>(rec.playarg[1]);
  }
}

void AIRearmostSkaters() {
  for (int side = 0; side < 2; ++side) {
    int best = -1;
    int32_t bestz = 0;
    for (int n = firstof(side); n < firstof(side) + 6; ++n) {
      const GameObject& o = gameobjects[n];
      if (o.position <= 0 || AILeaving(&o)) continue;
      const int32_t z = AIMirror(&o, o.iz);
      // The best < 0 test seeds the search with the first candidate, so the initial bestz never
      // matters. On equal z the lower object number stays.
      if (best < 0 || z < bestz) best = n, bestz = z;
    }
    teamanalysis.rearmost[side] = static_cast<int8_t>(best);
  }
}

void AIWeakSideMate() {
  // Reset before the early return, so a loose puck cannot leave the last carrier's team-mate
  // behind.
  teamanalysis.weakside = -1;
  const int c = AICarrier();
  if (c < 0) return;
  const GameObject& carrier = gameobjects[c];
  const int side = GOSide(carrier);
  int best = -1;
  int32_t bestz = 0;
  for (int n = firstof(side); n < firstof(side) + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (n == c || o.position <= 0) continue;
    // The rink is split by the sign of x, with 0 belonging to the positive half.
    if ((o.x < 0.0f) == (carrier.x < 0.0f)) continue;
    const int32_t z = AIMirror(&o, o.iz);
    // The first man on the far side is taken at any depth; later ones must be beyond 1412 and less
    // advanced than the best so far. With depths 3000, 1000 and 2000 in that order the result is
    // 2000.
    if (best < 0 || (z > 1412 && z < bestz)) best = n, bestz = z;
  }
  teamanalysis.weakside = static_cast<int8_t>(best);
}

void AIDeflectionPlayTick() {
  CallTrace("AIDeflectionPlayTick");
  PassWork& pw = AIPassWork();
  if (pw.screenstate == 4) {
    // The state clears when the count goes below 0, so a countdown of n ends on tick n + 1.
    pw.screencountdown = static_cast<int16_t>(pw.screencountdown - 1);
    if (pw.screencountdown < 0) pw.screenstate = 0;
  }
  DeflectionPlay& dp = AIDeflectionPlay();
  if (dp.flag != 0) {
    // With follow set, a loose puck ends the play at once; otherwise it runs until its countdown
    // goes below 0.
    if (gameobjects[kPuck].carrier == -1 && dp.follow != 0) {
      dp.flag = 0;
      dp.follow = 0;
    } else {
      dp.countdown = static_cast<int16_t>(dp.countdown - 1);
      if (dp.countdown < 0) dp.flag = dp.follow = 0;
    }
  }
  AIRearmostSkaters();
  AIWeakSideMate();
  for (int side = 0; side < 2; ++side) {
    int best = -1;
    int32_t bestz = -4800;
    float bestraw = 0.0f;
    for (int n = firstof(side); n < firstof(side) + 6; ++n) {
      const GameObject& o = gameobjects[n];
      // Unlike the rearmost search, this one admits the goalie.
      if (o.position < 0 || AILeaving(&o)) continue;
      // A skater heading for the goal he attacks counts where he will be
      // 32 ticks on.
      const int32_t ahead = AIMirror(&o, o.ivz) > 0 ? o.ivz / 2048 : 0;
      // Dividing by 2048 gives 32 ticks of travel for a speed in 65536ths of a unit per tick: an
      // ivz of 65536 adds 32. The mirrored z serves the comparison, while bestraw keeps the rink's
      // own sign for advancedz.
      const int32_t z = AIMirror(&o, o.iz + ahead);
      if (z > bestz) best = n, bestz = z, bestraw = static_cast<float>(o.iz + ahead);
    }
    teamanalysis.mostadvanced[side] = static_cast<int8_t>(best);
    teamanalysis.advancedz[side] = bestraw;
  }
}

// Picks the skater nearest the attacked goal's centre who is neither the carrier, busy nor
// leaving. With no candidate the screen play is called off.
void AIChooseDeflector(int side) {
  const int c = AICarrier();
  const int32_t gz = AISideAttacksPlus(side) ? 4272 : -4272;
  int best = -1;
  float bestd = 0.0f;
  for (int n = firstof(side); n < firstof(side) + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position <= 0 || AILeaving(&o) || n == c || (o.flags1 & kObjBusy)) continue;
    const float dx = o.x, dz = o.z - static_cast<float>(gz);
    const float d = dx * dx + dz * dz;
    if (best < 0 || d < bestd) best = n, bestd = d;
  }
  if (best < 0) {
    AIPassWork().screenstate = 0;
    return;
  }
  AIPassWork().deflector = static_cast<int16_t>(best);
  AIPushObjective(&gameobjects[best], kObjDeflectorCode);
}

void AIObjDeflector(GameObject* o) {
  if (!o || o->index >= 12) return;
  PassWork& pw = AIPassWork();
  const GameObject& puck = gameobjects[kPuck];
  const bool offside = (rulesoptions & kRulesOffside) != 0;
  // Besides a cancelled play or a whistle, the puck coming back inside 1412 of centre ends the
  // screen when offside is enforced.
  if (pw.screenstate == 0 || (matchstate.playflags & kPlayStopped) ||
      (offside && std::abs(puck.z) < 1412.0f)) {
    endscreenplay(o);
    return;
  }
  // Entry claims the deflector's role and clears placed, so that the spot below is worked out once
  // for this player.
  if (o->flags1 & kObjEntered) {
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjEntered);
    pw.deflector = o->index;
    pw.placed = 0;
  }
  // Another player has taken over the role, so just this objective goes; clearing screenstate here
  // would cancel the new deflector's play.
  if (pw.deflector != o->index) {
    AIPopObjective(o);
    return;
  }
  const int c = AICarrier();
  // A loose puck does not end the play, but another carrier than the passer does. State 4 is
  // exempt because the shot is already on its way.
  if (pw.screenstate <= 3 && c >= 0 && c != pw.screenpasser) {
    endscreenplay(o);
    return;
  }
  ObjSteering* st = GOSteering(*o);
  if (!st) return;
  if (pw.screenstate == 2 && !(o->flags1 & kObjHuman) && pw.placed == 0) {
    pw.spotx = static_cast<int16_t>(o->x < 0.0f ? -576 : 576);
    // The spot is 192 in front of the goal line at 4272, on the half he is already in. A man at x
    // -100 attacking the minus goal gets (-576, -4080).
    pw.spotz = static_cast<int16_t>(AIMirror(o, 4080));
    st->tx = pw.spotx;
    st->tz = pw.spotz;
    // He faces across the rink toward the middle.
    st->headingtarget = static_cast<int16_t>(pw.spotx < 0 ? 0x4000 : 0xC000);
    AIClearSteerFlag(o);
    st->aiwork8 = 0.0f;
    st->inputheading = 0;
    st->approachspeed = 100.0f;
    st->flags29 = static_cast<uint8_t>(st->flags29 | kSteerNearPuckBit);
    pw.placed = 1;
  }
  // He must be within 144 on both axes and within 10921 of his heading, two thirds of the quarter
  // turn 0x4000. The int16_t cast takes the turn the short way round: 32000 against -16384 gives
  // 48384, which wraps to -17152.
  if (pw.screenstate == 2 && std::abs(o->x - static_cast<float>(pw.spotx)) <= 144.0f &&
      std::abs(o->z - static_cast<float>(pw.spotz)) <= 144.0f &&
      std::abs(static_cast<int16_t>(o->facing - st->headingtarget)) <= 10921) {
    pw.screenstate = 3;
    pw.screencountdown = 60;
  }
}

void AIScreenShotCheck(GameObject* carrier) {
  if (!carrier) return;
  PassWork& pw = AIPassWork();
  if (pw.screenstate != 3) return;
  if (carrier->index != pw.screenpasser) {
    pw.screenstate = 0;
    return;
  }
  // From 60 the count allows a wind-up on sixty calls, the last at 0; the next call drops the
  // play. The same field times state 4 in AIDeflectionPlayTick.
  pw.screencountdown = static_cast<int16_t>(pw.screencountdown - 1);
  if (pw.screencountdown >= 0) AIStartWindUp(carrier);
  else pw.screenstate = 0;
}

// Clears the analysis values alone; the team records and set plays in the match state are left as
// they are.
void AITeamResetState() {
  teamanalysis = TeamAnalysis{{-1, -1}, {0.0f, 0.0f}, {-1, -1}, -1, 0, 0, 0};
}
