/*
 * Decides where skaters without the puck stand while their team defends, and when they change to
 * another objective. Each handler first passes AIPositionalStart, then runs two countdown timers:
 * one for the change of objective, one for a new target point. A target comes from the first
 * formation rule that applies, or else from a default built on the puck and the opponents, and is
 * then kept inside the boards and off the nets before it goes into the steering record. Most rules
 * work in mirrored z, where negative is the player's own end. Two players who cover for each other
 * are tied by their covered fields, which have to be cleared together.
 */
#include "ai/defence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/actions.h"
#include "ai/anim.h"
#include "ai/checking.h"
#include "ai/objectives.h"
#include "ai/skating.h"
#include "ai/teamai.h"
#include "cmn/maths.h"
#include "match/objects.h"
#include "match/random.h"

// Indexed by acting position, with the x range first and then the z range. The values hold for a
// team defending +z; canon turns them for the other.
const ZoneBox ZoneBoxTable[6] = {
    {0, 0, 0, 0},                  // the goalie has none
    {0, 2040, 3318, 4800},         // LD
    {-2040, 0, 3318, 4800},        // RD
    {0, 2040, 1412, 2365},         // LW
    {-2040, 2040, 2365, 3318},     // C
    {-2040, 0, 1412, 2365},        // RW
};
// The opposing position each acting position marks: a left defenceman (1) takes the right wing
// (5), the centre (4) the other centre. Entry 0 is a filler, since the callers reject acting
// positions below 1.
const int8_t ManToManPairs[6] = {0, 5, 3, 2, 4, 1};

namespace {

constexpr uint8_t kDelayedOffside = 0x80;  // situation flags: an attacker offside ahead of the puck
constexpr uint8_t kWatchOn = 1;

int skill() { return std::clamp(RulesSkill(rulesoptions), 0, 2); }
bool offsideon() { return (rulesoptions & kRulesOffside) != 0; }
bool delayedoffside() { return (matchstate.situationflags & kDelayedOffside) != 0; }
GameObject& puck() { return gameobjects[kPuck]; }
int32_t puckx() { return puck().ix; }
int32_t puckz() { return puck().iz; }
bool puckloose() { return puck().carrier == -1; }
int sideof(const GameObject* o) { return GOSide(*o); }
int otherside(const GameObject* o) { return 1 - GOSide(*o); }
bool isforwardrole(int acting) { return acting >= 3 && acting <= 5; }
int sgn(int32_t v) { return v < 0 ? -1 : 1; }

// Dereferences without a test, so callers must have made sure that GOSteering is not null.
ObjSteering& steer(GameObject* o) { return *GOSteering(*o); }

int16_t angleto(const GameObject* o, float x, float z) {
  return static_cast<int16_t>(fixatan2(static_cast<int32_t>(std::lround(x - o->x)),
                                       static_cast<int32_t>(std::lround(z - o->z))));
}

bool matecarries(const GameObject* o) {
  const int c = AICarrier();
  return c >= 0 && c != o->index && GOSide(gameobjects[c]) == sideof(o);
}

// Unlike matecarries, this also counts the player himself as carrier and a pass on its way to his
// side.
bool matecarriesorpass(const GameObject* o) {
  const int c = AICarrier();
  if (c >= 0) return GOSide(gameobjects[c]) == sideof(o);
  return puckloose() && AIPassToSide(sideof(o));
}

bool opponentcarries(const GameObject* o) {
  const int c = AICarrier();
  return c >= 0 && GOSide(gameobjects[c]) != sideof(o);
}

// The canonical frame of the zone boxes is that of a team defending +z
// (attacking -z): a team attacking +z sees every value negated.
int32_t canon(const GameObject* o, int32_t v) { return AIAttacksPlus(o) ? -v : v; }

// The object's countdown timers (packed fields: read and written by value).
// Each falls by step; 1 when it ran out (and is reloaded).
bool tickdecision(GameObject* o, int32_t step) {
  // A rating of 10 with step 2 runs out on the fifth call; at top skill the reload is 5 and it
  // runs out on the third. The timer moves only when this is called, so it has to come first in
  // any && test.
  const int32_t t = o->objwork1 - step;
  o->objwork1 = t > 0 ? t : AIDecisionReload(o);
  return t <= 0;
}
bool tickpositioning(GameObject* o, int32_t step) {
  const int32_t t = o->objwork2 - step;
  o->objwork2 = t > 0 ? t : AIPositioningReload(o);
  return t <= 0;
}

void finishsteer(GameObject* o, int32_t x, int32_t z, float targetspeed, float approach) {
  ObjSteering& st = steer(o);
  st.tx = x;
  st.tz = z;
  AIClampTarget(o);
  st.targetspeed = targetspeed;
  PASetSkateSpeed(o);
  st.approachspeed = approach;
  AIFacePuckCarrier(o);
}

// The deflection play after a long shot by a team-mate: wide at ±1992 on
// his own z. Positive x for (attacks -z and not in role) or (attacks +z
// and in role).
bool deflectionwide(const GameObject* o, int role, int32_t* x, int32_t* z) {
  const DeflectionPlay& dp = AIDeflectionPlay();
  const int last = matchstate.lastholder;
  if (dp.flag == 0 || last < 0 || last >= 12 || last == o->index || GOSide(gameobjects[last]) != sideof(o))
    return false;
  // The man in the named role goes to one side and everybody else to the other. Defencemen pass
  // role 2 and forwards role 5.
  const bool inrole = o->acting == role;
  const bool plus = AIAttacksPlus(o) ? inrole : !inrole;
  *x = plus ? 1992 : -1992;
  *z = o->iz;
  return true;
}

bool penaltykillstrength(const GameObject* o) {
  return AISkatersOnIce(sideof(o)) == 4 && AISkatersOnIce(otherside(o)) == 5;
}

struct Point {
  int16_t x, z;
};
// Penalty-kill points by strategy (rows) and acting position 1..5, for a
// team that defends +z.
constexpr Point kPenaltyKill[3][6] = {
    {{0, 0}, {240, 3552}, {-240, 3552}, {240, 3072}, {240, 3072}, {-240, 3072}},
    {{0, 0}, {336, 3552}, {-336, 3552}, {576, 2132}, {576, 2132}, {-576, 2132}},
    {{0, 0}, {432, 2842}, {0, 3552}, {-432, 2842}, {0, 2132}, {-432, 2842}},
};

// Writes x and z only when it returns 1, so the rules can be tried in turn on the same variables.
// It needs exactly four skaters against five.
int penaltykillpoint(GameObject* o, int strategy, int32_t* x, int32_t* z) {
  if (!penaltykillstrength(o) || !AIOpponentsHavePuck(sideof(o)) || o->acting <= 0 || o->acting > 5 ||
      AILeaving(o) || AIPenaltyKillStrategy(sideof(o)) != strategy)
    return 0;
  Point p = kPenaltyKill[strategy][o->acting];
  const GameObject* lw = AIFindByRole(sideof(o), 3);
  const bool lwon = lw && lw->position > 0 && !AILeaving(lw);
  // The left wing and the centre share one point in the table. With a left wing on the ice the
  // centre takes the opposite side, in strategy 1 -576 instead of 576.
  if (o->acting == 4 && strategy < 2 && lwon) p.x = static_cast<int16_t>(-p.x);
  // In strategy 2 the left wing moves up to the centre's point when no centre is on the ice.
  if (o->acting == 3 && strategy == 2) {
    const GameObject* c = AIFindByRole(sideof(o), 4);
    if (!c || c->position <= 0) p = Point{0, 2132};
  }
  *x = canon(o, p.x);
  *z = canon(o, p.z);
  if (strategy == 0) {
    steer(o).aiwork8 = 0.0f;
    steer(o).inputheading = 0;
  }
  return 1;
}

// The short-handed depth rule of the forwards, in mirrored terms.
int32_t shorthandedz(GameObject* o, int32_t depth) {
  const int32_t p = AIMirror(o, puckz());
  ObjSteering& st = steer(o);
  int32_t z;
  if (p < -1412) {
    // With the puck in his own zone the depth goes in steps: at -1500 he stands at -1892, at -3000
    // at -1652, and beyond -3696 at the depth passed in.
    z = p < -3696 ? -depth : p >= -1891 ? -1892 : -1652;
    st.aiwork8 = 0.0f;
    st.inputheading = 0;
  } else {
    // Outside his own zone he trails the puck at half its movement: puck at 0 gives -826. A loose
    // puck in the attacking zone draws him up to 1076. The puck's speed and direction go into the
    // steering along with it.
    z = (1412 < p && p < 3996 && puckloose()) ? 1076 : (p - 1652) / 2;
    st.aiwork8 = puck().speed;
    st.inputheading = puck().direction;
  }
  return AIMirror(o, z);
}

// Rules 1-4 shared by defencemen and forwards; 1 with the point.
int formationpoint(GameObject* o, int32_t* x, int32_t* z) {
  int opponent = -1;
  // The order is the priority: the first rule that returns 1 ends the chain, and when none does x
  // and z keep the caller's values.
  return AIZoneBoxPoint(o, x, z) || AIManToManPoint(o, x, z, &opponent) || AIDefenceStrategy2Point(o, x, z) ||
         AIPenaltyKill0Point(o, x, z) || AIPenaltyKill1Point(o, x, z) || AIPenaltyKill2Point(o, x, z);
}

// Rule 5: the defenceman's default point, off the other team's most
// advanced skater.
void defaultpoint(GameObject* o, int32_t* px, int32_t* pz, float* approach) {
  // Works from the most advanced opponent, or from the own blue line when there is none. The z
  // values are real rink coordinates, which is why each end has its own branch.
  const int other = otherside(o);
  const int mi = teamanalysis.mostadvanced[other];
  const GameObject* m = mi >= 0 ? &gameobjects[mi] : nullptr;
  const int32_t d = m ? static_cast<int32_t>(std::lround(teamanalysis.advancedz[other])) : AIMirror(o, -1412);
  int32_t x = AIMirror(o, o->acting == 2 ? 1020 : -1020);
  int32_t z;
  if (AIAttacksPlus(o)) {
    z = d >= -2841 ? d - 715 : d;
    if (z < -3556) z = -3915;
  } else {
    // He stays 715 on the net side of that opponent: 2000 gives 2715. From 2842 on he stands level
    // with him, and any result past 3556 becomes the fixed post at 3915 in front of the net.
    z = d < 2842 ? d + 715 : d;
    if (z > 3556) z = 3915;
  }
  // With the puck on the far side he shades to the middle, to half the x of an opponent on his own
  // side or else to 510. With the puck on his side he goes to half its x.
  if (sgn(puckx()) != sgn(x)) {
    if (m && sgn(m->ix) == sgn(x)) x = m->ix / 2;
    else x = sgn(x) * 510;
    if (std::abs(z) == 3915) z = sgn(z) * 3796;
  } else {
    x = puckx() / 2;
  }
  z = std::clamp(z, -4656, 4656);
  // While he is not yet deep in his zone he keeps at least 240 per checking level between himself
  // and the opponent, on the net side. The last man back is also kept from going beyond the far
  // blue line. If the opponent has already got behind him, the approach speed depends on skill.
  if (m && AIMirror(o, o->iz) > -2842) {
    const int32_t gap = 240 * AICheckingLevel(sideof(o));
    const bool rearmost = teamanalysis.rearmost[sideof(o)] == o->index;
    if (AIAttacksPlus(o)) {
      z = std::min(z, std::max(m->iz - gap, -4272));
      if (rearmost) z = std::min(z, 1412);
    } else {
      z = std::max(z, std::min(m->iz + gap, 4272));
      if (rearmost) z = std::max(z, -1412);
    }
    if (AIMirror(o, o->iz) > AIMirror(o, m->iz)) *approach = skill() == 2 ? 200.0f : skill() == 1 ? 120.0f : 100.0f;
  }
  *px = x;
  *pz = z;
}

}  // namespace

int32_t AIDecisionReload(const GameObject* o) {
  const int32_t r = o->ratings[kRatingDecision];
  return skill() == 2 ? r / 2 : r;
}
int32_t AIPositioningReload(const GameObject* o) { return o->ratings[kRatingPositioning]; }

void AISetWatched(GameObject* o, int watched) {
  steer(o).aiwork30[0] = kWatchOn;
  steer(o).aiwork30[1] = static_cast<uint8_t>(watched);
}
void AIClearWatched(GameObject* o) {
  if (!GOSteering(*o)) return;
  steer(o).aiwork30[0] = 0;
  steer(o).aiwork30[1] = 0;
}

// The link runs both ways. Clearing one end alone would leave the other player tied to a man who
// no longer covers him.
void AIDropCoverLinks(GameObject* o) {
  const int mate = o->covered;
  if (mate >= 0 && mate < 12) gameobjects[mate].covered = -1;
  o->covered = -1;
}

// The gate in front of every handler; 0 means do nothing more this tick. Humans, busy players and
// stopped play leave before the entered bit is handled, so it waits for the first tick he really
// plays.
int AIPositionalStart(GameObject* o) {
  if (!o || o->index >= 12 || !GOSteering(*o)) return 0;
  if (o->flags1 & kObjBusy) return 0;
  if (AIPreObjective(o)) return 0;
  if (matchstate.playflags & kPlayStopped) {
    AIDeadPlayIdle(o);
    return 0;
  }
  if (o->flags1 & kObjHuman) return 0;
  if (o->flags1 & kObjEntered) {
    // Zeroed timers run out on their first step, so a new objective gets its decision and its
    // target without delay.
    o->objwork1 = 0;
    o->objwork2 = 0;
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjEntered);
  }
  return 1;
}

int AIPuckLeftOfFacing(const GameObject* o) {
  const int16_t a = angleto(o, puck().x, puck().z);
  // The cast to 16 bits wraps the difference, so the sign tells the shorter way round even across
  // the end of the circle.
  return static_cast<int16_t>(a - o->ifacing) < 0 ? 1 : 0;
}

void AIFacePuckCarrier(GameObject* o) {
  if (!o || !GOSteering(*o)) return;
  const int c = AICarrier();
  if (c == o->index) steer(o).headingtarget = angleto(o, 0.0f, static_cast<float>(AIMirror(o, 4272)));
  else if (c >= 0) steer(o).headingtarget = angleto(o, gameobjects[c].x, gameobjects[c].z);
  else steer(o).headingtarget = angleto(o, puck().x, puck().z);
  AIUpdateLook(o);
}

// The first case that fits decides: stopped play, carrying the puck, a watched object, then the
// puck itself. A watched index that cannot be used leaves the look as it was.
void AIUpdateLook(GameObject* o) {
  if (!o || !GOSteering(*o)) return;
  ObjSteering& st = steer(o);
  if (matchstate.playflags & kPlayStopped) {
    // Values 16 to 27 name the hurt player as 16 plus his index, so 18 is player 2.
    const int32_t w = matchstate.injurystoppage;
    if (w >= 16 && w <= 27 && gameobjects[w - 16].position > 0) {
      const GameObject& hurt = gameobjects[w - 16];
      ACTSetLookAngle(o, angleto(o, hurt.x, hurt.z));
    } else {
      st.lookoffset = 0;
    }
    return;
  }
  if (AICarrier() == o->index) {
    if (matchstate.work28 != -1 && matchstate.passreceiver >= 0)
      ACTSetLookAngle(o, angleto(o, matchstate.passtargetx, matchstate.passtargetz));
    else
      st.lookoffset = 0;
    return;
  }
  if (st.aiwork30[0] != 0) {
    const int w = st.aiwork30[1];
    if (w >= 1 && w <= 11 && gameobjects[w].position > 0)
      ACTSetLookAngle(o, angleto(o, gameobjects[w].x, gameobjects[w].z));
    return;
  }
  const int16_t previous = st.lookoffset;
  const int16_t atpuck = static_cast<int16_t>(angleto(o, puck().x, puck().z) - o->facing);
  // Now and then a glance the other way while the puck is far.
  const bool glance = GMRandom(100) < 5;
  // The glance mirrors his last look, and needs that look to be within 2730 of the puck (about 15
  // degrees of a 65536 circle) and the puck at least 960 away.
  if (glance && std::abs(static_cast<int16_t>(atpuck - previous)) < 2730 && o->puckdist >= 960)
    st.lookoffset = static_cast<int16_t>(-previous);
  else
    st.lookoffset = atpuck;
}

void AIOffsideHold(const GameObject* o, int32_t* x, int32_t* z) {
  if (!offsideon()) return;
  // His z 32 ticks ahead at the present speed. While the puck is short of the attacking blue line,
  // z is held 288 before the line; if he would still glide over it, x is set to his own as well.
  const int32_t ahead = o->iz + o->ivz / 2048;
  if (AIAttacksPlus(o)) {
    if (puckz() >= 1412) return;
    *z = std::min(*z, 1124);
    if (ahead > 1412) *x = o->ix;
  } else {
    if (puckz() <= -1412) return;
    *z = std::max(*z, -1124);
    if (ahead < -1412) *x = o->ix;
  }
}

// Works on the target already stored in the steering record, so tx and tz must be written before
// the call.
void AIClampTarget(GameObject* o) {
  ObjSteering& st = steer(o);
  const int32_t r = static_cast<int32_t>(std::lround(o->radius));
  // The boards are rounded with radius 960 about (1080, 3840), which fits the half width 2040 and
  // half length 4800. The player's radius comes off, so that his body and not just his centre
  // stays inside.
  const int32_t e = 960 - r;
  int32_t x = st.tx, z = st.tz;
  if (std::abs(x) > 1080 - r && std::abs(z) > 3840 - r) {
    // A corner: onto the rounded boards' circle when beyond it.
    const int32_t cx = sgn(x) * 1080, cz = sgn(z) * 3840;
    const int64_t dx = x - cx, dz = z - cz;
    if (dx * dx + dz * dz > static_cast<int64_t>(e) * e) {
      int32_t s = 0, c = 0;
      fixsincos(fixatan2(static_cast<int32_t>(dx), static_cast<int32_t>(dz)), s, c);
      st.tx = cx + static_cast<int32_t>(static_cast<int64_t>(s) * e / 65536);
      st.tz = cz + static_cast<int32_t>(static_cast<int64_t>(c) * e / 65536);
    }
    return;
  }
  x = std::clamp(x, -(2040 - r), 2040 - r);
  z = std::clamp(z, -(4800 - r), 4800 - r);
  const int top = AITopObjective(o);
  const bool chaser = top == kObjNearest && AICarrier() != o->index;
  const int32_t ox = o->ix, oz = o->iz;
  // A target in the net moves to 336 beside it, or to 3936 in front of it when it lies on the
  // other side from the player. A chaser after the puck is exempt, as he may have to go there.
  if (!chaser && std::abs(x) < 288 && std::abs(z) > 3984 && std::abs(z) <= 4559) {
    // Inside a net: beside it on the player's side, or in front of it.
    if (x == 0) x = sgn(ox) * 336;
    else if (sgn(x) != sgn(ox)) x = 0, z = sgn(z) * 3936;
    else x = sgn(x) * 336;
  } else if (std::abs(ox) <= 527 && std::abs(oz) >= 3745 && std::abs(oz) <= 4272 && top != kObjDeflectorCode &&
             !(chaser && std::abs(puckx()) <= 528 && std::abs(puckz()) < 4273)) {
    // Standing right at a net: round it, not through it.
    const bool atattackedend = AIMirror(o, oz) > 0;
    // On his own side the target is pushed out to at least 528, clear of the net. For one across
    // at the attacked end he first goes to the middle in front of it.
    if (sgn(x) == sgn(ox)) {
      if (std::abs(x) < 528) x = sgn(x) * 528;
    } else if (atattackedend && std::abs(z) <= 4272) {
      x = 0;
      z = sgn(oz) * 3744;
    }
  }
  st.tx = x;
  st.tz = z;
}

int AIZoneBoxPoint(const GameObject* o, int32_t* x, int32_t* z) {
  const int side = sideof(o);
  if (o->acting <= 0 || o->acting > 5 || AIPuckZone(side) != 0 || AIDefenceStrategy(side) != 0 ||
      !AIOpponentsHavePuck(side) || AIPowerPlayInForce())
    return 0;
  const ZoneBox& b = ZoneBoxTable[o->acting];
  // In the frame of a team defending +z, so that both ends mirror and
  // follow the puck alike.
  const int32_t px = canon(o, puckx()), pz = canon(o, puckz());
  // The depth of the puck in the zone, 1412 to 4800, is scaled onto the depth of the box. For the
  // centre, a puck at 3106 gives 2365 + 953 * 1694 / 3388 = 2841.
  int32_t cz = b.z0 + (b.z1 - b.z0) * (pz - 1412) / 3388;
  // Forwards slide across their box in proportion to the puck's x, so a puck in the middle puts
  // the left wing at 1020. Defencemen follow the puck itself up to the edge of the box.
  int32_t cx = isforwardrole(o->acting) ? b.x0 + (b.x1 - b.x0) * (px + 2040) / 4080 : std::clamp(px, b.x0, b.x1);
  cz = std::clamp(cz, -4272, 4272);
  // A point in the net moves out in front: with the puck at 4800 a defenceman near the middle gets
  // 3888 instead of 4272.
  if (std::abs(cx) < 384 && std::abs(cz) >= 3984 && std::abs(cz) <= 4560) cz = 3888;
  *x = canon(o, cx);
  *z = canon(o, cz);
  return 1;
}

int AIManToManPoint(const GameObject* o, int32_t* x, int32_t* z, int* opponent) {
  const int side = sideof(o);
  const int zone = AIPuckZone(side);
  if (o->acting <= 0 || o->acting > 5 || zone > 1 || AIDefenceStrategy(side) != 1 || !AIOpponentsHavePuck(side) ||
      AIPowerPlayInForce())
    return 0;
  const GameObject* m = AIFindByRole(otherside(o), ManToManPairs[o->acting]);
  if (!m) return 0;
  *opponent = m->index;
  int32_t tx = m->ix + m->ivx / 8192;
  int32_t tz = m->iz + m->ivz / 8192;
  const int32_t mz = AIMirror(o, m->iz);
  // His man is further up the ice and not in the defended zone. Instead of following him he waits
  // at his own blue line, or at 2842 as a defenceman.
  if (mz > AIMirror(o, o->iz) && mz >= -1412) {
    tz = AIMirror(o, isforwardrole(o->acting) ? -1412 : -2842);
    tx = std::clamp(tx, -960, 960);
  }
  tx += puckx() < 0 ? -144 : 144;
  // He stands 240 on the net side of his man, but closes right up once that man is the receiver of
  // a pass.
  if (matchstate.passreceiver != m->index) tz -= AIMirror(o, 240);
  *x = tx;
  *z = std::clamp(tz, -4272, 4272);
  return 1;
}

int AIDefenceStrategy2Point(const GameObject* o, int32_t* x, int32_t* z) {
  const int side = sideof(o);
  if (AIPowerPlayInForce() || AIPuckZone(side) == 2 || o->acting <= 0 || o->acting > 5 ||
      !AIOpponentsHavePuck(side) || AILeaving(o) || AIDefenceStrategy(side) != 2)
    return 0;
  static constexpr Point kPoints[6] = {{0, 0}, {336, 3552}, {-336, 3552}, {576, 2132}, {0, 0}, {-576, 2132}};
  if (o->acting == 4) {
    // The centre goes at the carrier, or the loose puck, 8 ticks on.
    const int c = AICarrier();
    const GameObject& t = c >= 0 ? gameobjects[c] : puck();
    *x = t.ix + t.ivx / 8192;
    *z = t.iz + t.ivz / 8192;
    return 1;
  }
  *x = canon(o, kPoints[o->acting].x);
  *z = canon(o, kPoints[o->acting].z);
  return 1;
}

int AIPenaltyKill0Point(GameObject* o, int32_t* x, int32_t* z) { return penaltykillpoint(o, 0, x, z); }
int AIPenaltyKill1Point(GameObject* o, int32_t* x, int32_t* z) { return penaltykillpoint(o, 1, x, z); }
int AIPenaltyKill2Point(GameObject* o, int32_t* x, int32_t* z) { return penaltykillpoint(o, 2, x, z); }

int AIManToManAllowsChase(const GameObject* o, int zonestate) {
  const int side = sideof(o);
  // Chasing is held back only under man-to-man in these zones, and there only while a marked
  // opponent exists and does not have the puck.
  if (AIDefenceStrategy(side) != 1 || zonestate > 1 || AIPowerPlayInForce() || o->acting <= 0 || o->acting > 5)
    return 1;
  const GameObject* m = AIFindByRole(otherside(o), ManToManPairs[o->acting]);
  // His man carries the puck: chasing it is staying with him.
  return !m || AICarrier() == m->index ? 1 : 0;
}

void AIDefenceTarget(GameObject* o) {
  if (!o || !GOSteering(*o)) return;
  int32_t x = 0, z = 0;
  float approach = 100.0f;
  // The steps after this override one another, so their order counts: deflection play, support for
  // the goalie, offside, and the clamp last.
  if (!formationpoint(o, &x, &z)) defaultpoint(o, &x, &z, &approach);
  deflectionwide(o, 2, &x, &z);
  const int c = AICarrier();
  // His own goalie has the puck and he is the last man back, so he drops to -3092 to be near for a
  // pass. matecarries comes first because it guarantees that c is a valid index.
  if (matecarries(o) && gameobjects[c].position == 0 && teamanalysis.rearmost[sideof(o)] == o->index &&
      AIMirror(o, z) > -2851)
    z = AIMirror(o, -3092);
  AIOffsideHold(o, &x, &z);
  ObjSteering& st = steer(o);
  st.tx = x;
  st.tz = z;
  AIClampTarget(o);
  st.aiwork8 = 0.0f;
  st.inputheading = 0;
  st.targetspeed = 25.0f;
  PASetSkateSpeed(o);
  st.approachspeed = approach;
  AIFacePuckCarrier(o);
  AISetHoldFlag(o);
  st.aiwork44 = AIPuckLeftOfFacing(o) ? 255 : 1;
}

void AIForwardDefenceTarget(GameObject* o) {
  if (!o || !GOSteering(*o)) return;
  int32_t x = 0, z = 0;
  if (!formationpoint(o, &x, &z)) {
    const int s = AISkatersOnIce(sideof(o));
    const int n = AISkatersOnIce(otherside(o));
    const int32_t pxv = puckx();
    const int32_t p = AIMirror(o, puckz());
    if (s < n && s == 3) {
      x = pxv / 2;
      z = shorthandedz(o, 3312);
    } else if (s < n && s == 4) {
      const bool lw = o->acting == 3;
      // True when the puck is on the other wing's side, whichever way the team attacks. He then
      // holds 680 out on his own side, or the middle when the puck is wider than 1360; otherwise
      // he goes to half the puck's x.
      if ((lw != (pxv < 0)) == AIAttacksPlus(o)) {
        x = std::abs(pxv) <= 1360 ? (lw ? -680 : 680) : 0;
      } else {
        x = AIMirror(o, pxv / 2);
      }
      if (!AIAttacksPlus(o)) x = -x;
      z = shorthandedz(o, 2372);
    } else if (o->acting == 4) {
      x = pxv / 2;
      if (p > 1412 && puckloose()) {
        x = pxv;
        z = AIMirror(o, 1604);
      } else {
        // The centre stays between the puck and his net: a puck at 0 gives -1704, and one in his
        // own zone the fixed -3408.
        z = AIMirror(o, p >= -1412 ? (p - 3408) / 2 : -3408);
      }
    } else {
      // Maps the puck's x from the full width onto one half: -1000 gives 520 for one wing and
      // -1520 for the other.
      x = (pxv + 2040) / 2;
      if ((o->acting == 5) != AIAttacksPlus(o)) x -= 2040;
      int32_t mz = -1892;
      // His own side has the puck while an attacker is offside, and he is past the blue line: 1364
      // takes him just back out of the zone.
      const bool regroup = !puckloose() && !opponentcarries(o) && delayedoffside() && AIMirror(o, o->iz) >= 1365;
      if (!regroup) {
        // With the puck deep on the far side he sinks at half its pace: 3860 gives -500 - 2132 =
        // -2632. With it on his own side he stays at -1892, and outside the zone he keeps level
        // with it.
        if (p < -1364 && sgn(pxv) != sgn(x)) mz = -((std::abs(puckz()) - 2860) / 2) - 2132;
        else if (p >= -1364) mz = p;
      } else {
        mz = 1364;
      }
      z = AIMirror(o, mz);
      steer(o).aiwork8 = 0.0f;
      steer(o).inputheading = 0;
    }
  }
  deflectionwide(o, 5, &x, &z);
  finishsteer(o, x, z, 30.0f, 100.0f);
  AISetHoldFlag(o);
}

// ---- the handlers ------------------------------------------------------------------------

void AIObjDefD(GameObject* o) {
  if (!AIPositionalStart(o)) return;
  if (o->covered >= 0 && o->covered < 12) {
    GameObject& mate = gameobjects[o->covered];
    // The linked mate is level with him or further up the ice, so the link ends, and a forward
    // role he was acting goes back to his own position.
    if (AIMirror(o, mate.iz) >= AIMirror(o, o->iz)) {
      if (isforwardrole(o->acting)) AISwapRole(o, o->position);
      AIDropCoverLinks(o);
      return;
    }
  }
  if (tickdecision(o, 2) && matecarriesorpass(o)) {
    AISetObjective(o, kObjDefO);
    return;
  }
  AISetHoldFlag(o);
  // Step 8 renews the target more often than the 2 of the other handlers: a rating of 10 runs out
  // on the second call instead of the fifth. In between he skates on to the old target, while the
  // check search runs each tick.
  if (tickpositioning(o, 8)) AIDefenceTarget(o);
  AILookForCheck(o);
}

namespace {

void forwarddefence(GameObject* o, int attacking) {
  if (!AIPositionalStart(o)) return;
  // The change to attack needs a mate who really holds the puck; a pass still on its way is not
  // enough here, as it is for AIObjDefD.
  if (tickdecision(o, 2) && matecarries(o)) {
    AISetObjective(o, attacking);
    return;
  }
  if (tickpositioning(o, 2)) AIForwardDefenceTarget(o);
}

}  // namespace

void AIObjWingD(GameObject* o) { forwarddefence(o, kObjWingO); }
void AIObjCenterD(GameObject* o) { forwarddefence(o, kObjCentreO); }

void AIObjCoverD(GameObject* o) {
  if (!AIPositionalStart(o)) return;
  if (o->covered < 0 || o->covered >= 12) {
    o->covered = -1;
    AISwapRole(o, o->position);
    AIPopObjective(o);
    return;
  }
  // Taken before AIDropCoverLinks clears the index, so the mate's role can still be restored
  // afterwards.
  GameObject& mate = gameobjects[o->covered];
  if (!matecarries(o) && AICarrier() != o->index) {
    // The mate has come back as deep as he is, so the cover is no longer needed: the mate returns
    // to his own position and the objective is popped.
    if (AIMirror(o, mate.iz) <= AIMirror(o, o->iz) && isforwardrole(mate.acting)) {
      AIDropCoverLinks(o);
      AISwapRole(&mate, mate.position);
      AIPopObjective(o);
      return;
    }
    AISetHoldFlag(o);
    if (tickpositioning(o, 2)) AIDefenceTarget(o);
    AILookForCheck(o);
    return;
  }
  AIDropCoverLinks(o);
  if (isforwardrole(mate.acting)) AISwapRole(&mate, mate.position);
  AIPopObjective(o);
}

void AIObjCoverO(GameObject* o) {
  // Has to run before AIPositionalStart, which clears the entered bit.
  if (o && o->index < 12 && GOSteering(*o) && (o->flags1 & kObjEntered)) AIClearWatched(o);
  if (!AIPositionalStart(o)) return;
  if (o->covered < 0 || o->covered >= 12) {
    o->covered = -1;
    AISwapRole(o, o->position);
    AIPopObjective(o);
    return;
  }
  GameObject& mate = gameobjects[o->covered];
  if (AIMirror(o, mate.iz) <= AIMirror(o, o->iz) && isforwardrole(mate.acting)) {
    // Here the roles are exchanged rather than restored: the mate is already back, so this player
    // takes over the mate's position up front.
    const int role = mate.position;
    AIDropCoverLinks(o);
    AISwapRole(o, role);
    AIPopObjective(o);
    return;
  }
  const int32_t pz = AIMirror(o, puckz());
  if (tickpositioning(o, 2)) {
    // On a power play he stays at the point even when an opponent has the puck, as long as it is
    // at 1892 or deeper. Below 1460 he falls back in any case, before the puck reaches the blue
    // line at 1412.
    const bool keeppoint = AIHasPowerPlay(sideof(o)) && pz >= 1892;
    if ((matecarries(o) && delayedoffside()) || pz < 1460 || (!keeppoint && opponentcarries(o)))
      AISetObjective(o, kObjCoverD);
    return;
  }
  if (!tickdecision(o, 2)) return;
  // At the point on his side, shading toward the puck.
  int32_t x = AIMirror(o, o->acting == 2 ? 1020 : -1020);
  // A puck on the far side draws him in by half its x, so 1020 with the puck at -800 gives 620. On
  // his own side he lines up with the puck.
  x = sgn(puckx()) != sgn(x) ? x + puckx() / 2 : puckx();
  ObjSteering& st = steer(o);
  AIClearSteerFlag(o);
  st.aiwork8 = 0.0f;
  st.inputheading = 0;
  st.tx = x;
  st.tz = AIMirror(o, 1508);
  st.targetspeed = 50.0f;
  st.approachspeed = 100.0f;
  AIFacePuckCarrier(o);
}
