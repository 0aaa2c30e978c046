/*
 * Judges offside, icing and the two-line pass from stored match state. The watches compare the
 * puck's z with its previous z and leave flags behind: on a side for offside, in the icing byte,
 * and on each player for the red line. The next touch reads those flags before replacing the
 * last-holder record, and makes the call through RULCallPenalty. The blue-line watch can also call
 * an offside itself at the moment of entry. Each test is written for the side attacking +z and
 * mirrored for the other, with side 0 holding players 0-5 and side 1 players 6-11.
 */
#include "match/linerules.h"

#include <cstdlib>
#include <cstring>

#include "ai/aiservices.h"
#include "ai/anim.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/rules.h"

namespace {

bool isplayer(int n) { return n >= 0 && n < 12; }
bool playlive() { return !(matchstate.playflags & kPlayStopped) && matchstate.stoppagetype == 0; }
bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }
bool onice(const GameObject& o) { return o.position >= 0; }
bool penaltyshot() { return matchstate.penshotlive != 0 || matchstate.penshottaken != 0; }
bool delayedcall() { return (matchstate.playflags & kPlayDelayedCall) != 0; }
const GameObject& puck() { return gameobjects[kPuck]; }

// The last holder's side, or -1 while nobody has touched the puck.
int holderside() {
  const int h = matchstate.lastholder;
  return isplayer(h) ? GOSide(gameobjects[h]) : -1;
}

// The side attacking +z (home unless the ends are switched).
int plusside() { return (matchstate.playflags & kPlayEndsSwitched) ? 1 : 0; }

// While a delayed call is on, the referee is left alone, so clearing an offside does not disturb
// him.
void armdown() {
  if (delayedcall()) return;
  GameObject& referee = gameobjects[kReferee];
  referee.flags3 = static_cast<uint8_t>(referee.flags3 & ~0x02);
  PARefSignalVariant(&referee);
}

void setflag(uint8_t& byte, uint8_t bit, bool on) {
  byte = static_cast<uint8_t>(on ? (byte | bit) : (byte & ~bit));
}

}  // namespace

// The line itself counts as in: with zonez 1455 a +z attacker is in at iz 1455, his opponent at iz
// -1455. Returns 0 for null and for objects that are not players.
int RULInZone(const GameObject* player, int32_t zonez) {
  if (!player || !isplayer(player->index)) return 0;
  return attacksplusz(*player) ? player->iz >= zonez : player->iz <= -zonez;
}

int RULTwoLinePass(const GameObject* r) {
  if (!(rulesoptions & kRulesTwoLine) || !r || !isplayer(r->index)) return 0;
  const int32_t pz = puck().iz;
  const bool plus = attacksplusz(*r);
  // Without the over-red-line flag from the last crossing, the pass stays in question only while
  // the puck is still in the receiver's own half.
  if (!(r->flags2 & kObjOverRedLine) && !(plus ? pz <= 0 : pz > 0)) return 0;
  const int h = matchstate.lastholder;
  if (!isplayer(h) || h == r->index || GOSide(gameobjects[h]) != GOSide(*r)) return 0;
  // Where the puck was at the last recorded touch. For a +z attacker, an origin of -1500 and a
  // receiver at z 30 make a two-line pass; an origin of -1400 does not, being short of -1412.
  const int32_t origin = matchstate.touchpuckz;
  if (plus) return origin <= -kBlueLineZ && r->iz >= 0;
  return origin >= kBlueLineZ && r->iz <= 0;
}

// A standing offside flag on either side turns this touch into a call. The toucher's own side is
// checked first and charged to him; otherwise the call goes to the first player of the flagged
// side.
int RULOffsideOnTouch(GameObject* player, int) {
  if (!(rulesoptions & kRulesOffside) || penaltyshot() || !player || !isplayer(player->index))
    return 0;
  const int side = GOSide(*player);
  if (teamingame[side].sideflags & kSideOffside) {
    RULCallPenalty(player, kStopOffside, 0);
    return 1;
  }
  if (teamingame[1 - side].sideflags & kSideOffside) {
    RULCallPenalty(&gameobjects[(1 - side) * 6], kStopOffside, 0);
    return 1;
  }
  return 0;
}

int RULOffsideOnGoalieTouch(const GameObject* goalie) {
  if (!(rulesoptions & kRulesOffside) || !(matchstate.situationflags & kSitOffsideSignal) ||
      penaltyshot() || !goalie || !isplayer(goalie->index))
    return 0;
  // The puck must lie wholly short of the goal line: with radius 12, |z| may be at most 4260.
  if (std::abs(puck().iz) + kPuckRadius > kGoalLineZ) return 0;
  const int h = matchstate.lastholder;
  if (!isplayer(h) || GOSide(gameobjects[h]) == GOSide(*goalie)) return 0;
  RULCallPenalty(&gameobjects[h], kStopOffside, 0);
  return 1;
}

void RULPuckTouched(GameObject* player) {
  if (!player || !isplayer(player->index)) return;
  GameObject& p = *player;
  MatchState& ms = matchstate;
  const bool skater = p.position != 0;
  const int side = GOSide(p);
  if (skater) {
    // The goal credit's two touch-tracking words (921 and 924).
    ms.work921[0] = ms.work921[1] = 0;
    ms.work921[3] = ms.work921[4] = 0;
  }
  // The other side's pass-tracking word of the AI.
  std::memset(&ms.carriertrack[4 * (1 - side)], 0, 4);

  // Kept because the record below may be overwritten, while a two-line call is charged to the
  // passer and not to the receiver.
  const int previous = ms.lastholder;
  int r = 0;
  if (playlive()) {
    // Must run before the record changes, since it reads the passer and the origin from it. An
    // illegal pass leaves the record on the passer.
    r = RULTwoLinePass(&p);
    if (r == 0) {
      ms.lastholder = p.index;
      ms.holderx = static_cast<int16_t>(p.ix);
      ms.holderz = static_cast<int16_t>(p.iz);
      ms.touchpuckx = static_cast<int16_t>(puck().ix);
      ms.touchpuckz = static_cast<int16_t>(puck().iz);
    }
  }

  // The chain is a packed field: it is changed by value.
  TeamInGame& team = teamingame[side];
  if (team.carrierchain[0] != p.rosterslot) {
    // The keep flag works once: the new toucher replaces the head without a shift, so 7,3,9
    // touched by 5 becomes 5,3,9.
    if (team.sideflags & kSideKeepChain) {
      team.sideflags = static_cast<uint8_t>(team.sideflags & ~kSideKeepChain);
    } else {
      // Shifts from the tail so nothing is overwritten early: 7,3,9 touched by 5 becomes 5,7,3.
      team.carrierchain[2] = team.carrierchain[1];
      team.carrierchain[1] = team.carrierchain[0];
    }
    team.carrierchain[0] = p.rosterslot;
    // A return pass would list one player twice: 7,3,9 touched by 3 gives 3,7,3, which is cut to
    // 3,7,-1.
    if (team.carrierchain[0] == team.carrierchain[2]) team.carrierchain[2] = -1;
  } else {
    team.sideflags = static_cast<uint8_t>(team.sideflags & ~kSideKeepChain);
  }

  if (skater) ms.situationflags = static_cast<uint8_t>(ms.situationflags & ~kSitShotInFlight);

  // An offside takes precedence, so one touch never yields both calls.
  if (!RULOffsideOnTouch(&p, previous) && r == 1 && isplayer(previous))
    RULCallPenalty(&gameobjects[previous], kStopTwoLine, 0);

  uint8_t& icing = ms.icingstate;
  const bool waiting = (icing & (kIcingArmed | kIcingCrossed)) == (kIcingArmed | kIcingCrossed);
  const bool icingteam = attacksplusz(p) == ((icing & kIcingPlusZ) != 0);
  if (skater && waiting && !icingteam) {
    if (!playlive()) return;
    matchparts.EVIcingCall(&p);
    // Returning here keeps the icing byte with its called bit; the re-arming at the end would wipe
    // it.
    icing = static_cast<uint8_t>(icing | kIcingCalled);
    RULCallPenalty(isplayer(ms.icingshooter) ? &gameobjects[ms.icingshooter] : nullptr, kStopIcing,
                   0);
    return;
  }

  // The icing side got to the iced puck first: the icing is waved off.
  if (skater && waiting && icingteam && !(icing & kIcingCalled) && playlive() &&
      std::abs(puck().iz) >= kGoalLineZ)
    matchparts.EVIcingCall(&p);

  // Any touch that gets this far starts icing afresh: the toucher becomes the possible shooter and
  // the old armed, crossed and called bits go.
  ms.icingshooter = p.index;
  icing = attacksplusz(p) ? kIcingPlusZ : 0;
  const int32_t pz = puck().iz;
  const bool ownhalf = attacksplusz(p) ? pz <= 0 : pz >= 0;
  const bool carried = isplayer(puck().carrier);
  // A side with fewer players on the ice than its opponent does not arm an icing.
  const bool notshort = teamingame[side].onice >= teamingame[1 - side].onice;
  if (ownhalf && carried && notshort && (rulesoptions & kRulesIcing))
    icing = static_cast<uint8_t>(icing | kIcingArmed);
}

void RULIcingWatch() {
  uint8_t& icing = matchstate.icingstate;
  if (!(icing & kIcingArmed) || (icing & kIcingCrossed) || isplayer(puck().carrier)) return;
  const int32_t z = puck().iz;
  // The whole puck must be more than 4 units past the goal line, so z has to reach 4289 at the +z
  // end.
  const bool over = (icing & kIcingPlusZ) ? z - kPuckRadius > kGoalLineZ + 4
                                          : z + kPuckRadius < -(kGoalLineZ + 4);
  if (!over) return;
  // Over the goal line between the goal's sides: no icing.
  if (std::abs(puck().ix) - kPuckRadius <= 288) icing = static_cast<uint8_t>(icing & ~kIcingArmed);
  else icing = static_cast<uint8_t>(icing | kIcingCrossed);
}

void RULBlueLineWatch() {
  const bool offside = (rulesoptions & kRulesOffside) != 0;
  if (offside && !penaltyshot()) {
    for (int side = 0; side < 2; ++side) {
      TeamInGame& team = teamingame[side];
      if (!(team.sideflags & kSideOffside)) continue;
      bool inzone = false;
      for (int n = side * 6; n < side * 6 + 6; ++n)
        if (onice(gameobjects[n]) && RULInZone(&gameobjects[n], kBlueZoneZ)) inzone = true;
      // One player of the side still in the zone keeps the flag standing.
      if (inzone) continue;
      team.sideflags = static_cast<uint8_t>(team.sideflags & ~kSideOffside);
      armdown();
    }
  }

  MatchState& ms = matchstate;
  // A breakaway that has ended (the puck lost or loose, the carrier caught)
  // ends the flag too: the test only ever sets it, and the possession code
  // clears it only while the copy word is set, so a flag left standing sent
  // every later carrier of either team into the breakaway objective.
  if (ms.breakaway != 0) {
    ms.breakawaycopy = static_cast<int16_t>(AIBreakawayTest());
    ms.breakaway = ms.breakawaycopy;
  }

  const GameObject& pk = puck();
  const int32_t z = pk.iz;
  const int32_t before = pk.prevz;
  int t = -1;
  // Fires only in the tick the puck's trailing edge clears the line: z at least 1424 now and below
  // 1424 before.
  if (z - kPuckRadius >= kBlueLineZ && before - kPuckRadius < kBlueLineZ) t = plusside();
  else if (z + kPuckRadius <= -kBlueLineZ && before + kPuckRadius > -kBlueLineZ) t = 1 - plusside();
  if (t < 0) return;
  ms.breakawaycopy = static_cast<int16_t>(AIBreakawayTest());
  if (ms.breakawaycopy != 0 && isplayer(pk.carrier))
    matchparts.EVBreakawayCall(&gameobjects[pk.carrier]);
  // The breakaway test above runs even with the offside rule switched off.
  if (!offside) return;

  TeamInGame& team = teamingame[t];
  const int holder = holderside();
  if (holder != t) {
    // The other side brought the puck in (or nobody has touched it yet):
    // nobody of T can be offside now.
    team.sideflags = static_cast<uint8_t>(team.sideflags & ~kSideOffside);
    matchparts.EVTagHide();
    armdown();
    return;
  }
  for (int n = t * 6; n < t * 6 + 6; ++n) {
    GameObject& o = gameobjects[n];
    if (!onice(o) || !RULInZone(&o, kBlueZoneZ)) continue;
    // The flag belongs to the side, so the first player found is enough. In a penalty shot it is
    // set without a call.
    team.sideflags = static_cast<uint8_t>(team.sideflags | kSideOffside);
    if (!penaltyshot()) RULCallPenalty(&o, kStopOffside, 0);
    return;
  }
}

void RULTwoLineWatch() {
  if (!(rulesoptions & kRulesTwoLine)) return;
  const GameObject& pk = puck();
  const int carrier = pk.carrier;
  const int32_t pz = pk.iz;
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    bool ahead = false;
    if (isplayer(carrier) && GOSide(o) == GOSide(gameobjects[carrier])) {
      // Where he will be in 32 ticks.
      const int32_t p = o.iz + o.ivz / 2048;
      // Puck behind his own blue line and player past the red line, or puck in his own half and
      // player past the far blue line. With the puck at -500, a projected z of 1000 is not ahead
      // but 1500 is.
      if (attacksplusz(o)) ahead = (pz < -kBlueLineZ && p > 0) || (pz < 0 && p > kBlueLineZ);
      else ahead = (pz > kBlueLineZ && p < 0) || (pz > 0 && p < -kBlueLineZ);
    }
    // Written for all twelve players, so old flags drop when nobody carries the puck.
    setflag(o.flags3, kObjTwoLinesAhead, ahead);
  }

  const int32_t before = pk.prevz;
  int t = -1;
  if (pz - kPuckRadius > kRedZoneZ && before - kPuckRadius <= kRedZoneZ) t = plusside();
  else if (pz + kPuckRadius < -kRedZoneZ && before + kPuckRadius >= -kRedZoneZ) t = 1 - plusside();
  // Without a crossing the red-line flags stay as they were, which lets RULTwoLinePass read them
  // at a later touch.
  if (t < 0) return;
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    const bool over = GOSide(o) == t && onice(o) && RULInZone(&o, kRedZoneZ);
    setflag(o.flags2, kObjOverRedLine, over);
  }
}
