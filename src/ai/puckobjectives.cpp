// The puck's objectives: 65 pnorm while play runs (the possession counter,
// the play's cues, the line watches and the end of a penalty shot), 66
// pfaceof from the whistle until the line changes are settled, and 67
// pfaceof2 while the face-off is set up and the puck dropped.
//
// Every wait here is bounded except the decided shootout, which the game
// flow ends: a drop whose animation never brings the puck down is
// completed 120 ticks after the referee took it, a penalty-shot set-up that
// never reaches the referee's mark goes on after 600 ticks, and a
// line-change window left open goes on after 600.
#include <cmath>
#include <cstring>

#include "ai/actions.h"
#include "ai/aiservices.h"
#include "ai/handlerutil.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/possession.h"
#include "ai/skating.h"
#include "ai/stoppage.h"
#include "ai/teamai.h"
#include "arena/arena.h"
#include "match/gameflow.h"
#include "match/linecoach.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "match/referee.h"
#include "match/rules.h"

using namespace movement;

namespace {

// Counted from the tick on which arrival reads 24, so AIObjPFaceof2 forces the drop once arrival
// has run down to 24 - 120 = -96.
constexpr int32_t kDropBound = 120;     // ticks after the referee took the puck
// Applies below zero: handover starts arrival at 400 and setupwaits lets it run on to -600 before
// it stops waiting.
constexpr int32_t kSetupBound = 600;    // ticks of penalty-shot set-up wait
constexpr int32_t kWindowBound = 600;   // ticks of line-change windows

bool entered(const GameObject& o) { return (o.flags1 & kObjEntered) != 0; }
void clearentered(GameObject& o) { o.flags1 = static_cast<uint8_t>(o.flags1 & ~kObjEntered); }
bool live() { return (matchstate.playflags & kPlayStopped) == 0; }
bool isplayerindex(int n) { return n >= 0 && n < 12; }

// Int32 words of the match state's carrier-tracking bytes: the give-and-go
// state of each side (736, 740) and the face-off settle flag (760).
void setword(size_t at, int32_t v) { std::memcpy(&matchstate.carriertrack[at], &v, sizeof v); }
// The tracking area is a byte array, so words are copied with memcpy rather than read through a
// cast pointer, which could break alignment and aliasing rules.
int32_t word(size_t at) {
  int32_t v = 0;
  std::memcpy(&v, &matchstate.carriertrack[at], sizeof v);
  return v;
}
// setword and word take offsets relative to carriertrack. This check keeps offsets 0, 4 and 24
// equal to match state bytes 736, 740 and 760.
static_assert(offsetof(MatchState, carriertrack) == 736);
constexpr size_t kSettleFlag = 24;

// Does the side attack +z (its players carry the defends-minus-z bit)?
bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }

// ---- pnorm -------------------------------------------------------------------------

float distanceto(const GameObject& o, const GameObject& puck) { return std::hypot(o.x - puck.x, o.z - puck.z); }

// Looks at one player a side, the one stored as nearest, so the answer is as fresh as that index.
// An index outside 0..11 is skipped, and a distance of exactly 480 still counts as near.
bool nobodynear(const GameObject& puck) {
  for (const TeamInGame& t : teamingame) {
    const int n = t.nearest;
    if (isplayerindex(n) && distanceto(gameobjects[n], puck) <= 480.0f) return false;
  }
  return true;
}

// A positive count left by a carrier is dropped first, so the first loose tick stores -1 and the
// magnitude is the number of loose ticks. Counting goes on during a stoppage; the cues do not.
void loosetick(GameObject& puck) {
  int32_t counter = PUCKCounter(puck);
  if (counter > 0) counter = 0;
  counter -= 1;
  PUCKSetCounter(puck, counter);
  const MatchState& ms = matchstate;
  if (live()) {
    // The cues test for an exact count, so each can come up at one tick of a loose spell. If play
    // is stopped on that tick, the cue is skipped and not made up later.
    if (counter == -256 && nobodynear(puck)) matchparts.EVUnattendedPuckCall();
    if (counter == -64 && !ms.penshotlive && isplayerindex(ms.lastholder)) {
      GameObject* h = &gameobjects[ms.lastholder];
      if (puck.passstate == kPossIcing) matchparts.EVDumpInCall(h, puck.passstate);
      else if (puck.passstate == kPossLoose) matchparts.EVClearingCall(h, puck.passstate);
    }
  }
  // Runs down by one each loose tick, stopped or not. The test for zero keeps the unsigned byte
  // from wrapping to 255, and carriedtick clears what is left.
  uint8_t& hold = PUCKContactHold(puck);
  if (hold) --hold;
}

// A carrier's rush at the 24th tick of his possession: out of his own end,
// or an odd-man rush through the neutral zone.
void rushcues(GameObject& c) {
  // Multiplying z by this sign turns both sides' attacks towards positive z, so the zone tests
  // below need one form only.
  const float sign = attacksplusz(c) ? 1.0f : -1.0f;
  if (c.speed < 0.5f * AIAccelScale()) return;
  // Adding half an octant centres each octant on its direction, and the mask wraps the top one
  // round. Direction 0 is +z: 0xF000 + 0x1000 gives 8, masked to 0, and 0x1000 gives 1. Octants 7,
  // 0 and 1 therefore face +z, and 3, 4 and 5 face -z.
  const int oct = ((static_cast<uint16_t>(c.direction) + 0x1000) >> 13) & 7;
  const bool towards = sign > 0.0f ? (oct == 7 || oct == 0 || oct == 1) : (oct == 3 || oct == 4 || oct == 5);
  if (!towards) return;
  const float z = c.z * sign;
  if ((c.zonebits & 0x02) && std::abs(c.z) > 1172.0f && z < 0.0f) {
    matchparts.EVBreakoutCall(&c);
    return;
  }
  if (z < 0.0f || z > 1892.0f) return;
  // a counts the carrier's side and b the opponents who are already deep in the attacking end.
  // Goalies and empty places have a position of 0 or less and are left out.
  int a = 0, b = 0;
  for (int n = 0; n < 12; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position <= 0) continue;
    const float oz = o.z * sign;
    if (GOSide(o) == GOSide(c)) a += oz > 1411.0f ? 1 : 0;
    else b += oz > 1412.0f ? 1 : 0;
  }
  // Two against one passes. Three against two fails because b may be at most 1, and one against
  // none passes.
  if (a <= 3 && a >= b && b <= 1) matchparts.EVOddManRushCall(a, b);
}

// The touch is recorded and the contact hold cleared even while play is stopped, but the counter
// advances only in live play. A goalie or the referee as carrier builds up the count without
// raising the crowd or rush cues.
void carriedtick(GameObject& puck, int carrier) {
  GameObject& c = gameobjects[carrier];
  RULPuckTouched(&c);
  PUCKContactHold(puck) = 0;
  if (!live()) return;
  int32_t counter = PUCKCounter(puck);
  // Drops the negative loose count, so the first live tick of a possession stores 1 and the test
  // for 24 below is met once on the way up.
  if (counter < 0) counter = 0;
  counter += 1;
  PUCKSetCounter(puck, counter);
  if (!isplayerindex(carrier) || c.position <= 0 || matchstate.penshotlive) return;
  matchparts.EVCrowdFollowPlay();
  if (counter == 24) rushcues(c);
}

// The penalty shot ends when the shooter's chance is gone.
void penaltyshotwatch(GameObject& puck) {
  MatchState& ms = matchstate;
  if (!ms.penshotlive) return;
  // The side's attacking direction depends on both the shooter's side and whether the ends are
  // switched. The sign makes the shooter's attack run towards positive z in all the tests below.
  const bool switched = (ms.playflags & kPlayEndsSwitched) != 0;
  const float sign = (ms.penshooteraway != 0) == switched ? 1.0f : -1.0f;
  const float z = puck.z * sign, vz = puck.vz * sign, prevz = static_cast<float>(puck.prevz) * sign;
  const bool loose = PUCKCarrier(puck) < 0;
  // The chance ends when the puck has been loose for more than 64 ticks, is past 4292 at either
  // end, heads back beyond -1412, rebounds outwards while loose, or recrosses 1412. For the last,
  // prevz 1420 and z 1410 end it even if the shooter still carries the puck.
  const bool over = PUCKCounter(puck) < -64 || std::abs(puck.z) > 4292.0f || (z < -1412.0f && vz < 0.0f) ||
                    (loose && z > 1412.0f && vz < 0.0f && puck.speed != 0.0f) || (prevz > 1412.0f && z <= 1412.0f);
  if (!over) return;
  matchparts.RULPenaltyShotEnd();
  ms.passreceived = 0;
  ms.onetimerrequest = 0;
  ms.breakawaycopy = 0;
}

// ---- pfaceof -----------------------------------------------------------------------

bool windowopen(int side) { return matchstate.linechangewin[side * 2] > 0; }

void sendchanged(int side) { AIFaceoffRecall(side); }

// The line steps done once when pfaceof starts: a pulled goalie, the change
// windows, the away side's unit.
void setuplines() {
  MatchState& ms = matchstate;
  if (ms.penshottaken) AIReassignControllers();
  LINEFaceoffGoalie();
  // Option 0 changes both lines at once and opens no windows. Option 1 opens a window for each
  // side with a controller on a valid player. Option 2 opens none and lets the units be chosen by
  // LINEChooseUnit.
  const int option = RulesLineChanges(rulesoptions);
  if (option == 0)
    for (int side = 0; side < 2; ++side) matchparts.LUMakeLineChange(side);
  // Closed before any window is opened below, since windowopen treats every value above 0 as open
  // and an old one would hold up the face-off.
  ms.linechangewin[0] = ms.linechangewin[2] = -1;
  ms.linechangewin[4] = ms.linechangewin[5] = -1;
  if (option == 0) return;
  for (TeamInGame& t : teamingame) t.sideflags = static_cast<uint8_t>(t.sideflags & ~kSideChangeRequested);
  for (int n = 0; n < 12; ++n) gameobjects[n].flags2 = static_cast<uint8_t>(gameobjects[n].flags2 & ~0x08);
  if (option == 1) {
    const int16_t first[2] = {ms.firsthomeslot, ms.firstawayslot};
    const int16_t humans[2] = {ms.homectrls, ms.awayctrls};
    for (int side = 0; side < 2; ++side) {
      const int slot = first[side];
      if (humans[side] == 0 || slot < 0 || slot >= 12) continue;
      const int obj = ms.ctrlobject[slot];
      if (isplayerindex(obj)) LINEStartChangeWindow(&gameobjects[obj]);
    }
  }
  // The away side commits its unit here, and the home side's choice waits in AIObjPFaceof until
  // the windows are closed. Swapping the two would take the last change away from the home side.
  if (option == 2 || ms.awayctrls == 0) {
    LINEChooseUnit(teamingame[0], teamingame[1]);
    matchparts.LUMakeLineChange(1);
    sendchanged(1);
  }
}

// A side whose window is open and whose unit is asked for gets its change.
void windowchanges() {
  MatchState& ms = matchstate;
  for (int side = 0; side < 2; ++side) {
    // Both conditions are needed: a request with no open window stays stored, and an open window
    // with no request keeps pfaceof waiting up to its bound.
    if (!windowopen(side) || ms.linechangereq[side] == 0) continue;
    ms.linechangewin[side * 2] = -1;
    matchparts.LINERequestChange(side, ms.linechangereq[2 + side]);
    sendchanged(side);
    // Holds only in period 0 with the full clock left, which is the opening face-off. The new unit
    // is then put at its starting places.
    if (ms.period == 0 && ms.secondsleft == ms.periodlength) AIPlaceLineAtStart(side);
    ms.linechangereq[side] = 0;
    ms.linechangereq[2 + side] = -1;
  }
}

// Sets up the first phase of pfaceof2. The settle flag is cleared so the players must be found
// settled again, the entered flag selects the waiting phase, and arrival becomes that phase's
// countdown.
void handover(GameObject& puck) {
  setword(kSettleFlag, 0);
  AISetObjective(&puck, kObjPFaceof2);
  puck.flags1 |= kObjEntered;
  puck.arrival = 400;
}

// ---- pfaceof2 ----------------------------------------------------------------------

void resetforthedrop(GameObject& puck) {
  MatchState& ms = matchstate;
  ARENAFlareOn();
  ms.lasttouch = -1;
  // Ends the waiting phase: from the next tick AIObjPFaceof2 takes its drop countdown branch,
  // unless penaltyshotstart changes the objective first.
  clearentered(puck);
  AIPassWork().screenstate = 0;
  ms.penshottaken = 0;
  PKStopSpin(&puck);
  ms.pendingaction = static_cast<uint8_t>(ms.pendingaction & ~0x0C);
  ms.onetimerrequest = 0;
  ms.passreceived = 0;
  ms.breakawaycopy = 0;
  ms.breakaway = 0;
  setword(0, 0);
  setword(4, 0);
  ms.situationflags = static_cast<uint8_t>((ms.situationflags & ~0x90) | 0x05);
  for (TeamInGame& t : teamingame) t.sideflags = static_cast<uint8_t>(t.sideflags & ~kSideOffside);
  AIReleaseLeavingSlots();
  ms.passreceiver = -1;
  // No hand-over pending for the next receiver (a cleared word would read
  // as a pending speed of 0).
  AIPassWork().handoverspeed = -100.0f;
  AIPassWork().allowedtaker = -1;
  ms.puckwork55 = 0;
  ms.inputwork636 = 0;
  ms.injurystoppage = 0;
  for (GoalieState& g : ms.goaliestate) {
    // The whole record is reset first; done the other way round, the reset would overwrite the -1.
    g = GoalieState{};
    g.handover = -1;
  }
  ms.penaltystoppage = 0;
  ms.icingstate = 0;
  ms.stoppagetype = 0;
  ms.stoppagework = -1;
  // The last holder's and last touch's places move to the face-off spot, so they no longer refer
  // to where the previous play ended.
  ms.holderx = ms.faceoffx;
  ms.holderz = ms.faceoffz;
  ms.touchpuckx = ms.faceoffx;
  ms.touchpuckz = ms.faceoffz;
}

// Float and integer copies are set together because other code reads the integers, as PUCKPlayTick
// does with iy and ivy. Facing, direction and prevz keep their old values.
void stopat(GameObject& o, float x, float y, float z) {
  o.x = x;
  o.y = y;
  o.z = z;
  o.vx = o.vy = o.vz = 0.0f;
  o.speed = 0.0f;
  o.ix = static_cast<int32_t>(std::lround(x));
  o.iy = static_cast<int32_t>(std::lround(y));
  o.iz = static_cast<int32_t>(std::lround(z));
  o.ivx = o.ivy = o.ivz = 0;
}

// Puts the puck 192 above the spot in the referee's possession. AIObjPFaceof2 later watches for
// its height to come down to 24. The nets go back to their marks in case play moved them.
void puckatspot(GameObject& puck) {
  const MatchState& ms = matchstate;
  stopat(puck, ms.faceoffx, 192.0f, ms.faceoffz);
  puck.carrier = kReferee;
  stopat(gameobjects[kNetMinusZ], 0.0f, 0.0f, -4272.0f);
  stopat(gameobjects[kNetPlusZ], 0.0f, 0.0f, 4272.0f);
  gameobjects[kNetPlusZ].facing = static_cast<int16_t>(0x8000);
}

// Objects 0..5 are side 0 and 6..11 side 1. Returns null when the side has nobody at position 4.
GameObject* centreof(int side) {
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].position == 4) return &gameobjects[n];
  return nullptr;
}

void normalfaceoff(GameObject& puck) {
  MatchState& ms = matchstate;
  // The pending flag is held over the change and placing of both sides and cleared only when both
  // are done.
  for (TeamInGame& t : teamingame) t.sideflags |= kSideChangePending;
  for (int side = 0; side < 2; ++side) {
    matchparts.LUMakeLineChange(side);
    matchparts.LUPlaceTeam(side);
  }
  for (TeamInGame& t : teamingame) t.sideflags = static_cast<uint8_t>(t.sideflags & ~kSideChangePending);
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    o.flags2 = static_cast<uint8_t>(o.flags2 & ~0x80);
    if (GOModel(o)) face(&o, 0, 1, 0);
    if (o.position < 0) continue;
    // Goalies, at position 0, get no face-off objective, and centres get one of their own.
    if (o.position > 0) matchparts.AIPushObjective(&o, o.position == 4 ? kObjFaceoffPlayer : kObjFaceoff);
    if (o.position == 4) {
      // The centre starts his side's chain as its latest holder with no one behind him, so no
      // assist can reach back past the face-off.
      TeamInGame& t = teamingame[GOSide(o)];
      t.carrierchain[0] = o.rosterslot;
      t.carrierchain[1] = t.carrierchain[2] = -1;
      t.sideflags = static_cast<uint8_t>(t.sideflags & ~kSideKeepChain);
    }
    // Must come before stopat, which moves the player straight onto the steering target instead of
    // letting him skate there.
    AIFaceoffSpot(&o);
    stopat(o, static_cast<float>(objsteering[n].tx), o.y, static_cast<float>(objsteering[n].tz));
    PAResetStand(&o);
    o.flags1 = static_cast<uint8_t>(o.flags1 & ~0x24);
    o.flags2 = static_cast<uint8_t>(o.flags2 & ~0x24);
  }
  GameObject& referee = gameobjects[kReferee];
  // A spot at x 0 counts as left: the referee stands at -144 facing 0x4000, which is +x. At x 800
  // he stands at 944 facing 0xC000, so he looks at the spot either way.
  const bool left = ms.faceoffx < 1;
  ObjSteering& rs = objsteering[kReferee];
  rs = ObjSteering{};
  stopat(referee, static_cast<float>(ms.faceoffx + (left ? -144 : 144)), referee.y, ms.faceoffz);
  referee.facing = static_cast<int16_t>(left ? 0x4000 : 0xC000);
  // The wiped steering record gets his own position as target, so he has nowhere to skate to.
  rs.tx = referee.ix;
  rs.tz = referee.iz;
  AISetObjective(&referee, kObjRefFaceoff);
  for (int slot = 0; slot < 12; ++slot) {
    const int lock = ms.poslock[slot];
    if (ms.ctrlslotstate[slot] != 0 && isplayerindex(lock) && gameobjects[lock].position >= 0)
      matchparts.PCTLAssign(slot, lock);
  }
  // A draw of 0 gives 90 ticks and a draw of 119 gives 149. AIObjPFaceof2 counts this down and has
  // the referee take the puck at 24.
  puck.arrival = (GMRandom(120) + 180) / 2;
  matchparts.EVFaceoffCall(centreof(0), centreof(1));
}

// Hands out the controllers and goes straight to live play, with no drop. An invalid shooter index
// skips only the controller part.
void penaltyshotstart(GameObject& puck) {
  MatchState& ms = matchstate;
  const int shooter = ms.penshooter;
  if (isplayerindex(shooter)) {
    const int side = GOSide(gameobjects[shooter]);
    bool controlled = false;
    for (int slot = 0; slot < 12; ++slot) controlled = controlled || ms.ctrlobject[slot] == shooter;
    const int first = side == 0 ? ms.firsthomeslot : ms.firstawayslot;
    // The side's first slot takes the shooter only when no slot has him yet, so a user already
    // controlling him keeps him.
    if (!controlled && first >= 0 && first < 12) matchparts.PCTLAssign(first, shooter);
    const int other = 1 - side;
    for (int n = other * 6; n < other * 6 + 6; ++n) {
      GameObject& g = gameobjects[n];
      if (g.position != 0) continue;
      g.flags2 = static_cast<uint8_t>(g.flags2 & ~0x24);
      g.flags1 = static_cast<uint8_t>(g.flags1 & ~0x04);
      const bool manual = (rulesoptions & (other == 0 ? kRulesManualGoalieHome : kRulesManualGoalieAway)) != 0;
      bool given = false;
      for (int slot = 0; slot < 12; ++slot) {
        // Slot states are side plus one. With manual goalies on, the first of the defending side's
        // slots gets the goalie and the rest are released; otherwise all of them are released.
        if (ms.ctrlslotstate[slot] != other + 1) continue;
        if (manual && !given) {
          matchparts.PCTLAssign(slot, n);
          given = true;
        } else {
          matchparts.PCTLAssign(slot, -1);
        }
      }
    }
  }
  GFSetPlayLive();
  ms.playflags = static_cast<uint8_t>(ms.playflags & ~kPlayStopped);
  puck.flags2 = static_cast<uint8_t>(puck.flags2 & ~0x01);
  // Takes back the 0x05 bits that resetforthedrop has just set, because play is live already.
  ms.situationflags = static_cast<uint8_t>(ms.situationflags & ~0x05);
  ms.tickflags |= kTickPuckDropped;
  AISetObjective(&puck, kObjPNorm);
  // Makes the first AIObjPNorm tick zero the possession counter.
  puck.flags1 |= kObjEntered;
  AIPenShotStart();
}

// Step 2's waits; true while the set-up must wait this tick.
bool setupwaits(GameObject& puck, int32_t was) {
  // was is the countdown before this tick's decrement. Starting from 400, a face-off that is not
  // ready waits while was is 2 or more, so at most 399 ticks; the settle flag or GFCanFaceoff ends
  // the wait sooner.
  const MatchState& ms = matchstate;
  if (was >= 2 && !GFCanFaceoff() && !word(kSettleFlag)) return true;
  const bool bounded = puck.arrival > -kSetupBound;
  if (ms.penshotsetup) {
    const GameObject& ref = gameobjects[kReferee];
    if (!(topobjective(&ref) == kObjRefPenShot && ref.countdown == 100) && bounded) return true;
  }
  if (PGGameMode() == kModeShootout) {
    // Tested without the bound, so the set-up stays here for as long as the counter is below -19.
    if (static_cast<int8_t>(ms.shootoutcounter) < -19) return true;
    if (ms.penshotsetup == 0 && bounded) return true;
  }
  return false;
}

}  // namespace

// The counter is updated first because penaltyshotwatch reads it in the same tick. The spin is
// stopped last, once the puck is on the ice and not rising.
void PUCKPlayTick(GameObject* puck) {
  if (!puck) return;
  const int carrier = PUCKCarrier(*puck);
  if (carrier < 0) loosetick(*puck);
  else carriedtick(*puck, carrier);
  RULIcingWatch();
  RULBlueLineWatch();
  RULTwoLineWatch();
  penaltyshotwatch(*puck);
  if (puck->iy <= 0 && puck->ivy <= 0) PKStopSpin(puck);
}

void AIObjPNorm(GameObject* puck) {
  if (!puck) return;
  if (entered(*puck)) {
    PUCKSetCounter(*puck, 0);
    clearentered(*puck);
  }
  PUCKPlayTick(puck);
}

void AIObjPFaceof(GameObject* puck) {
  if (!puck || (matchstate.playflags & kPlayGameOver)) return;
  MatchState& ms = matchstate;
  if (entered(*puck)) {
    // A puck the referee already holds is left with him. Otherwise it is taken from its carrier,
    // and a goalie who holds it after a penalty shot has his countdown ended too.
    if (puck->carrier != kReferee) {
      const int c = PUCKCarrier(*puck);
      if (ms.penshottaken && isplayerindex(c) && gameobjects[c].position == 0) {
        gameobjects[c].countdown = 0;
        puck->speed = 0.0f;
      }
      PKStopSpin(puck);
      puck->carrier = -1;
    }
    clearentered(*puck);
    puck->passstate = -1;
    puck->objwork1 = 0;
  }
  if (ms.period == 3 && teamingame[0].score != teamingame[1].score) {
    PGPeriodOver();
    return;
  }
  if (ms.playflags & kPlayDelayedCall) {
    RULSetFaceoffSpot(0);
    return;
  }
  // A penalty shot needs no line change, so it skips the windows and units.
  if (ms.penshotsetup) {
    handover(*puck);
    return;
  }
  // objwork1 counts the ticks since the lines were set up (0: not yet).
  if (puck->objwork1 == 0) setuplines();
  puck->objwork1 += 1;
  windowchanges();
  // The count is already 1 on the first tick, so open windows hold the face-off through 600 and
  // are closed by force at 601.
  if ((windowopen(0) || windowopen(1)) && puck->objwork1 <= kWindowBound) return;
  ms.linechangewin[0] = ms.linechangewin[2] = -1;
  const int option = RulesLineChanges(rulesoptions);
  if (option == 2 || (option == 1 && ms.homectrls == 0)) {
    LINEChooseUnit(teamingame[1], teamingame[0]);
    matchparts.LUMakeLineChange(0);
    sendchanged(0);
  }
  if (option == 0)
    for (TeamInGame& t : teamingame) t.unit = t.defpair = 0;
  handover(*puck);
}

void AIObjPFaceof2(GameObject* puck) {
  if (!puck) return;
  MatchState& ms = matchstate;
  // Latches once per face-off, so players who drift after settling do not restart the wait.
  if (!word(kSettleFlag) && ms.stoppagework == -1 && AIPlayersSettled()) {
    setword(kSettleFlag, 1);
    GFSetFaceoffReady();
  }
  if (entered(*puck)) {
    const int32_t was = puck->arrival;
    puck->arrival -= 1;
    if (setupwaits(*puck, was)) return;
    resetforthedrop(*puck);
    // Read after resetforthedrop, and splits the outcome: a normal face-off needs neither a
    // penalty-shot set-up nor a shootout shooter. The shootout shooter still gets the puck placed
    // at the spot.
    const bool shootershot = PGGameMode() == kModeShootout && ms.penshooter >= 0;
    if (!ms.penshotsetup) puckatspot(*puck);
    if (!ms.penshotsetup && !shootershot) normalfaceoff(*puck);
    else penaltyshotstart(*puck);
    return;
  }
  // The countdown stands still until the drop is ready, so the random delay is counted from then.
  if (!GFPuckDropReady()) return;
  const int32_t was = puck->arrival;
  puck->arrival -= 1;
  if (was >= 25) return;
  // was passes 24 on one tick, so the referee's animation is started once. The drop follows when
  // the puck is down to 24 or the bound runs out.
  if (was == 24) ACTRefHoldPuck(&gameobjects[kReferee]);
  if (puck->y <= 24.0f || puck->arrival <= 24 - kDropBound) AIFaceoffDrop();
}
