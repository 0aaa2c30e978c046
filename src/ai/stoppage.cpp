// Stoppage objectives: the players' objectives between two stretches of
// live play other than the face-off's own (faceoff.cpp), and the helpers
// the whistle, line-change and ceremony code call.
#include "ai/stoppage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "arena/arena.h"
#include "arena/arenaparts.h"
#include "arena/present.h"
#include "match/gameflow.h"
#include "match/matchparts.h"
#include "match/penaltybox.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "match/setup.h"
#include "shell/gameinfo.h"
#include "sound/audio.h"

using namespace movement;

const std::array<std::array<int16_t, 2>, kCupWaypoints> aicupwaypoints = {{
    {-1080, -1412}, {-840, -3312}, {360, -3792}, {-360, -3792}, {840, -3312}, {1080, -1412}, {1080, 0},
    {1080, 1412}, {840, 3312}, {-360, 3792}, {360, 3792}, {-840, 3312}, {-1080, 1412}, {-1080, 0},
}};
int32_t aicupwaypoint = 0;

const std::array<int32_t, 8> aianthemfidgets = {552, 553, 519, 520, 2571, 2565, 2569, 2570};

namespace {

constexpr int kObjCupFollow = 33;
constexpr int32_t kBenchDoorX = -1896;
constexpr int16_t kFacingMinusX = static_cast<int16_t>(0xC000);
constexpr int32_t kCelebrationKind = 30;

// The objective handlers below do their one-time setup while this bit is set and clear it
// themselves, so the setup runs once until the bit is set again.
bool entered(const GameObject* o) { return (o->flags1 & kObjEntered) != 0; }
void clearentered(GameObject* o) { o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjEntered); }
bool endflag(const GameObject* o) { return (o->flags1 & kObjDefendsMinusZ) != 0; }

// A goalie's two control bytes of his end's goalie state.
void cleargoalieflags(const GameObject* o) {
  // Goalie state belongs to an end, not to a player, so a skater has to leave before the lookup.
  if (!isgoalie(o)) return;
  uint8_t* state = GKStateOf(*o);
  state[kGoalieFlags0] = 0;
  state[kGoalieFlags2] = 0;
}

// A box test around the steering target, with separate limits along x and z, not a circle.
bool within(const GameObject* o, float dx, float dz) {
  const ObjSteering& st = steerof(o);
  return std::abs(o->x - static_cast<float>(st.tx)) <= dx && std::abs(o->z - static_cast<float>(st.tz)) <= dz;
}

// Puts an object on a point at once (float and integer position, the
// previous position too), standing.
void putat(GameObject* o, float x, float z) {
  // Facing and direction are left alone; callers that need a certain heading set it themselves.
  o->x = x;
  o->z = z;
  o->startx = x;
  o->startz = z;
  o->speed = 0.0f;
  o->vx = o->vz = 0.0f;
  ACTSyncIntPos(o);
}

// The bench door as a steering target, heading toward the boards.
void tobenchdoor(GameObject* o, float approach) {
  ObjSteering& st = steerof(o);
  st.tx = kBenchDoorX;
  // The door's z is drawn at random, so the steering record holds the only copy of the choice.
  // Later steps seat him at st.tz instead of drawing again.
  st.tz = AIBenchDoorZ(GOSide(*o));
  st.headingtarget = kFacingMinusX;
  st.approachspeed = approach;
  clearbits(st.flags28, kSteerHold);
  PASetSkateSpeed(o);
}

// Frees a leaving roster slot of a side: to the bench, out of the box
// queue.
void releaseslot(int side, int slot) {
  teamingame[side].rosterstate[slot] = kRosterBench;
  PBOXRemoveById(side, slot);
}

// One bit decides, so a state that carries other bits as well still counts as leaving.
bool leaving(int16_t state) { return (static_cast<uint16_t>(state) & 0x0800) != 0; }

GameObject& puckobj() { return gameobjects[kPuck]; }

// The roster entry of a side's slot in its team block; null without one.
const db::DressedPlayer* rosterentry(int side, int slot) {
  if (slot < 0 || slot >= 20 || !teamlinks[side].teamblock) return nullptr;
  return &reinterpret_cast<const db::TeamBlock*>(teamlinks[side].teamblock)->player[slot];
}

}  // namespace

// The two sides' spots mirror each other about z = 0, 144 apart: a roll of 0 gives -418 for side 0
// and 994 for side 1, a roll of 4 gives -994 and 418.
int32_t AIBenchDoorZ(int side) { return (side ? 1412 : 0) - GMRandom(5) * 144 - 418; }

// ---- before a period ------------------------------------------------------------------

void AIObjInitPer(GameObject* o) {
  // A busy player is left untouched with his entered bit still set, so the setup waits for the
  // first call on which he is free.
  if (!hasrecords(o) || busy(o)) return;
  setbits(o->flags3, kObjSeated);
  if (entered(o)) {
    clearentered(o);
    // Only the twelve players go through the penalty box replacement; other animated objects skip
    // it.
    if (o->index < 12) matchparts.PBOXReplace(o, -1);
    putat(o, -3000.0f, o->z);
    setbits(steerof(o).flags28, kSteerHold);
  }
  // When the pre-objective reports true, only his x changes and his z is kept; the integer
  // position has to be synced by hand because putat is not used here.
  if (AIPreObjective(o)) {
    o->x = -2232.0f;
    ACTSyncIntPos(o);
    setbits(o->flags2, kObjArrived);
  }
}

// ---- the bench ------------------------------------------------------------------------

int AIBenchSeat(GameObject* o) {
  // Seats him in exchange for the first roster slot marked as leaving. Returns 1 when seated, or 0
  // with nothing changed when his side has no such slot.
  if (!hasrecords(o) || o->index >= 12) return 0;
  const int side = GOSide(*o);
  int slot = -1;
  for (int s = 0; s < 20 && slot < 0; ++s)
    if (leaving(teamingame[side].rosterstate[s])) slot = s;
  if (slot < 0) return 0;
  releaseslot(side, slot);
  putat(o, static_cast<float>(kBenchDoorX), static_cast<float>(steerof(o).tz));
  o->facing = kFacingMinusX;
  ACTSitOnBench(o);
  setbits(o->flags2, kObjBenchSeat);
  // The arrival countdown doubles as storage for the released slot until AIObjBenchWait reads it
  // on a later call.
  o->arrival = slot;
  return 1;
}

void AIReleaseLeavingSlots() {
  for (int side = 0; side < 2; ++side) {
    for (int slot = 0; slot < 20; ++slot) {
      if (!leaving(teamingame[side].rosterstate[slot])) continue;
      releaseslot(side, slot);
      // The guard keeps the count from going negative when more slots are leaving than the box
      // count holds.
      if (matchstate.boxcount[side] > 0) --matchstate.boxcount[side];
    }
  }
}

// Runs in stages over several calls: the first steers him to the bench door, a later one finds him
// near it and tries to seat him, and the next one after seating swaps in the roster player. Each
// stage is remembered in the flags2 bits.
void AIObjBenchWait(GameObject* o) {
  if (!hasrecords(o) || busy(o)) return;
  cleargoalieflags(o);
  if (AIPreObjective(o)) return;
  if (entered(o)) {
    clearentered(o);
    tobenchdoor(o, 50.0f);
    clearbits(o->flags2, kObjArrived | kObjBenchSeat);
  }
  // Has to be tested before the arrived bit: a seated player carries both, and the plain arrived
  // test would return before the swap.
  if (o->flags2 & kObjBenchSeat) {
    // Seated: he takes the roster player whose slot he released. The slot
    // comes from the stored countdown, so only a roster slot is taken.
    AIPushObjective(o, kObjBenchWait);
    const int32_t slot = o->arrival;
    if (slot >= 0 && slot < 20) matchparts.LUAssignRosterPlayer(o, slot);
    o->arrival = 0;
    clearbits(o->flags2, kObjArrived | kObjBenchSeat);
    return;
  }
  if (o->flags2 & kObjArrived) return;
  if (!within(o, 144.0f, 48.0f)) return;
  setbits(o->flags2, kObjStoppage | kObjArrived);
  // The result is not needed. If no slot was leaving, the seat bit stays clear and the arrived
  // test above keeps him waiting.
  AIBenchSeat(o);
}

// ---- the penalty shot -----------------------------------------------------------------

void AIObjPenShotWait(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  cleargoalieflags(o);
  // Once the entry step below has set link 2 to 255, this test fails and the pre-objective is no
  // longer asked on his behalf.
  if (GOSide(*o) != matchstate.penshooteraway && AILink2(o) == 0 && AIPreObjective(o)) return;
  if (busy(o)) return;
  ObjSteering& st = steerof(o);
  if (entered(o)) {
    clearentered(o);
    tobenchdoor(o, 75.0f);
    matchparts.PCTLSetSlot(o, -1);
    // Both links at 255, together with the arrival of -100 set below, are the marks by which
    // AIFaceoffRecall finds a parked player.
    AILink1(o) = AILink2(o) = 255;
    clearbits(o->flags2, kObjArrived);
  }
  if (o->flags2 & kObjArrived) {
    o->arrival = -100;
    setbits(o->flags2, kObjParked);
    return;
  }
  // Outside penalty shot mode he keeps his steering order but is not taken off the ice, even when
  // he is already at the door.
  if (!AIPenShotMode() || !within(o, 144.0f, 96.0f)) return;
  setbits(o->flags1, kObjOffIce);
  setbits(o->flags2, kObjArrived);
  putat(o, static_cast<float>(kBenchDoorX), static_cast<float>(st.tz));
  o->facing = kFacingMinusX;
  ACTSitOnBench(o);
}

// Starts the run: puts the taker on his steering target, turns him up the ice, hands him the puck
// and sets the shot's clock and flags.
void AIPenShotStart() {
  MatchState& ms = matchstate;
  const int taker = ms.penshooter;
  // The taker word is a stored object index: only a player starts a run.
  if (taker < 0 || taker >= 12) return;
  GameObject& o = gameobjects[taker];
  if (!hasrecords(&o)) return;
  const ObjSteering& st = steerof(&o);
  putat(&o, static_cast<float>(st.tx), static_cast<float>(st.tz));
  clearbits(o.flags2, kObjParked | kObjStoppage);
  // The side defending the minus z end attacks toward plus z, which is heading 0; the other side
  // faces the opposite way, 0x8000.
  o.facing = static_cast<int16_t>(endflag(&o) ? 0 : 0x8000);
  o.direction = o.facing;
  clearbits(o.flags1, kObjOffIce);
  o.countdown = 0;
  AIPushObjective(&o, kObjBreakaway);
  teamingame[GOSide(o)].nearest = -1;
  CRWDReact(10);
  PAStop(&o);
  puckobj().carrier = static_cast<int8_t>(taker);
  // 1000 lies outside the player range, so another call returns at the check above until a new
  // taker is stored.
  ms.penshooter = 1000;
  ms.penshotlive = 1;
  ms.penshottaken = 1;
  ms.penshotcountdown = kPenaltyShotTicks;
  LUClearPenaltyQueue();
}

// ---- controllers, the recall, the opening line --------------------------------------------

void AIReassignControllers() {
  for (int slot = 0; slot < 12; ++slot) {
    const int16_t state = matchstate.ctrlslotstate[slot];
    // Slot states 1 and 2 stand for sides 0 and 1; any other state, or a slot that already has an
    // object, is passed over. State 2 searches objects 6 to 11.
    if ((state != 1 && state != 2) || matchstate.ctrlobject[slot] >= 0) continue;
    const int side = state - 1;
    for (int n = side * 6; n < side * 6 + 6; ++n) {
      const GameObject& o = gameobjects[n];
      // Takes the first teammate in object order who has a position and neither a human nor a
      // controller. If there is none, the slot stays unassigned.
      if (o.position < 0 || (o.flags1 & kObjHuman) || o.controller >= 0) continue;
      PCTLAssign(slot, n);
      break;
    }
  }
}

void AIFaceoffRecall(int side) {
  if (AIPenShotMode() || side < 0 || side > 1) return;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    GameObject& o = gameobjects[n];
    const int top = AITopObjective(&o);
    // While the penalty shot phase lasts, waiting players go to the period set-up objective
    // instead of a face-off.
    if (AIPenShotPhase() && top == kObjPenShotWait) {
      o.arrival = 0;
      AISetObjective(&o, kObjInitPer);
      continue;
    }
    // Only players carrying the full set of parked marks are recalled, and one already heading for
    // the face-off does not get the objective a second time.
    if (o.position >= 0 && AILink1(&o) == 255 && AILink2(&o) == 255 && o.arrival == -100 && top != kObjGotoFaceoff)
      AIPushObjective(&o, kObjGotoFaceoff);
  }
}

void AIPlaceLineAtStart(int side) {
  const MatchState& ms = matchstate;
  if (side < 0 || side > 1) return;
  // Acts only before the first tick of the first period: any time gone from the clock leaves the
  // line where it is.
  if (ms.period != 0 || ms.secondsleft != ms.periodlength || ms.tickcountdown != 0) return;
  matchparts.LUPlaceTeam(side);
}

// ---- the end of a period -----------------------------------------------------------------

void AIClearIce() {
  ARENAGlassReset();
  for (int i = 0; i < kNumAnimated; ++i) {
    GameObject& o = gameobjects[i];
    if (!hasrecords(&o)) continue;
    setbits(o.flags1, kObjOffIce);
    setbits(o.flags2, kObjStoppage);
    AIPushObjective(&o, kObjInitPer);
    PAPlayAnim(&o, 539, kAnimLoop, 1.0f, 0, 0, 1);
    AILink1(&o) = AILink2(&o) = 255;
    // Runs the handler at once instead of waiting for the next tick. It may move him to x -2232,
    // so the final placement has to follow it.
    AIObjInitPer(&o);
    // Lines the objects up off the ice, 480 apart: object 0 at z -2880, object 1 at -2400 and so
    // on.
    putat(&o, -3000.0f, static_cast<float>(-2880 + 480 * i));
    // Set again here because the handler returns early for a busy object and then leaves the bit
    // alone.
    setbits(steerof(&o).flags28, kSteerHold);
  }
  for (int n : {kNetMinusZ, kNetPlusZ, kPuck}) {
    gameobjects[n].x = -3960.0f;
    ACTSyncIntPos(&gameobjects[n]);
  }
  GameObject& puck = puckobj();
  // Overrides the x just given in the loop and also stops the puck; its z is kept.
  putat(&puck, -3000.0f, puck.z);
  puck.carrier = -1;
  ARENAFlareOff();
  AIPushObjective(&puck, kObjPuckNothing);
  matchstate.linechangewin[0] = 1;
  matchstate.linechangewin[2] = 1;
}

// ---- the goal celebration -----------------------------------------------------------------

void AIObjScore(GameObject* o) {
  if (!hasrecords(o) || o->index >= 12) return;
  GameObject& puck = puckobj();
  // A carrier lets go of the puck before celebrating, and a puck in normal play is switched to its
  // idle objective so that it does not go on as live.
  if (puck.carrier == o->index) {
    puck.carrier = -1;
    PKStopSpin(&puck);
    if (AITopObjective(&puck) == kObjPNorm) AISetObjective(&puck, kObjPuckNothing);
  }
  ObjSteering& st = steerof(o);
  MotionRecord& m = motionof(o);
  // This block leaves the entered bit set, so it repeats on each call while he is busy. The bit is
  // cleared further down, once he is free to start celebrating.
  if (entered(o)) {
    st.lookoffset = 0;
    m.reachangle = 0;
    matchparts.PCTLSetSlot(o, -1);
  }
  if (busy(o)) return;
  const int32_t scorer = matchstate.lastshooter;
  if (entered(o)) {
    clearentered(o);
    cleargoalieflags(o);
    // Arrival serves as the celebration timer. It drops by 2 per call near the gathering point:
    // from 64, the 32nd such call finds 2 and starts the next celebration.
    o->arrival = 64 + GMRandom(70);
    // Only a scorer who is a skater gets a nonzero, random celebration number; the others pass 0.
    ACTStartCelebration(o, o->index == scorer && isskater(o) ? GMRandom(5) + 1 : 0);
  }
  if (kindof(headid(o)) == kCelebrationKind || AIPreObjective(o)) return;
  // The gathering point: the scorer, the centre after the final goal (-2),
  // else his side's third player.
  float gx = 0.0f, gz = 0.0f;
  if (scorer >= 0 && scorer < 12) {
    gx = gameobjects[scorer].x;
    gz = gameobjects[scorer].z;
  } else if (scorer != -2) {
    const GameObject& third = gameobjects[GOSide(*o) ? 8 : 2];
    gx = third.x;
    gz = third.z;
  }
  // Limits the gathering point along z, so a scorer beyond 3312 does not draw the others any
  // further than that.
  gz = std::clamp(gz, -3312.0f, 3312.0f);
  // Inside this box he celebrates where he is. Outside it the timer stands still while he skates
  // toward the point.
  if (std::abs(o->x - gx) <= 720.0f && std::abs(o->z - gz) <= 720.0f) {
    const int32_t was = o->arrival;
    o->arrival -= 2;
    if (was < 3) {
      o->arrival = 64 + GMRandom(70);
      ACTStartCelebration(o, 0);
    }
    return;
  }
  st.tx = static_cast<int32_t>(gx);
  st.tz = static_cast<int32_t>(gz);
  st.headingtarget = directiontotarget(o);
  clearbits(st.flags28, kSteerHold);
  st.approachspeed = 50.0f;
  PASetSkateSpeed(o);
}

// ---- the opening line-up -------------------------------------------------------------------

void AIObjAnthem(GameObject* o) {
  if (!hasrecords(o)) return;
  cleargoalieflags(o);
  ObjSteering& st = steerof(o);
  MotionRecord& m = motionof(o);
  if (entered(o)) {
    clearentered(o);
    st.lookoffset = 0;
  }
  setbits(st.flags28, kSteerHold);
  // While both checks are false he stands in line, fidgeting or looking about; as soon as either
  // is true the code below ends the line-up.
  if (!GFAnthemActive() && !GFCanFaceoff()) {
    if (busy(o)) return;
    const int32_t r = GMRandom(50);
    const bool goalie = isgoalie(o);
    // The roll is also the index into aianthemfidgets: goalies use 4 to 7, skaters 0 to 4. Every
    // other roll leads to the look below.
    if (r < 8 && ((goalie && r > 3) || (isskater(o) && r < 5))) {
      PAPlayAnim(o, aianthemfidgets[static_cast<size_t>(r)], 0, 1.0f, 0, 1, 0);
      // Clearing the bit makes him choose a new look once the fidget is over; while it is set, the
      // look already chosen stands.
      clearbits(m.flags1, kMotion1ReachActive);
      return;
    }
    if (m.flags1 & kMotion1ReachActive) return;
    m.reachangle = static_cast<int16_t>(goalie ? 8192 : 0);
    // If the next object in the array is looking aside, this one looks straight ahead, so
    // neighbours do not both turn at once.
    const ObjSteering* next = GOSteering(gameobjects[o->index + 1]);
    const bool nextlooks = next && next->lookoffset != 0;
    // The offset runs from -10922 to about 10921, some 60 degrees either way when 65536 is a full
    // turn.
    st.lookoffset = static_cast<int16_t>(nextlooks || GMRandom(2) == 0 ? 0 : GMRandom(21844) - 10922);
    setbits(m.flags1, kMotion1ReachActive);
    return;
  }
  // Breaks off any running fidget, so a busy player leaves the line as promptly as a free one.
  clearbits(o->flags1, kObjBusy);
  PAStop(o);
  // The next objectives skate: the line-up's stand flag goes with it.
  clearbits(st.flags28, kSteerHold);
  if (isreferee(o)) {
    AISetObjective(o, kObjRefGotoFaceoffCode);
    // The puck's objective hangs on the referee alone, so it is set once and not by each player
    // leaving the line.
    AISetObjective(&puckobj(), kObjPFaceof);
  } else {
    AISetObjective(o, kObjGotoFaceoff);
  }
  st.lookoffset = 0;
  clearbits(m.flags1, kMotion1ReachActive);
}

// ---- the trophy lap -------------------------------------------------------------------------

int32_t AICupSeatSlot(GameObject* o, int side) {
  // Marks the slot as on the ice before returning it, so repeated calls hand out different
  // players. Returns -1 once slots 0 to 17 hold no benched player.
  TeamInGame& team = teamingame[side & 1];
  for (int slot = 0; slot < 18; ++slot) {
    if (team.rosterstate[slot] != kRosterBench) continue;
    team.rosterstate[slot] = kRosterOnIce;
    AILink1(o) = static_cast<uint8_t>(slot);
    return slot;
  }
  return -1;
}

namespace {

// A player of the losing colour dressed as one of the winner's: the
// winner's benched player (or his own slot's) handedness, model, name,
// number and face.
void dressforwinner(GameObject* o, int side) {
  const int32_t taken = AICupSeatSlot(o, side);
  const db::DressedPlayer* entry = rosterentry(side, taken >= 0 ? taken : o->rosterslot);
  if (!entry) return;
  uint32_t w1 = 0;
  // Copied bytewise, which avoids an unaligned or mistyped read. Of this word, bit 13 decides the
  // handedness byte and the low five bits go to LUApplyModel: 0x2007 gives 0 and 7.
  std::memcpy(&w1, reinterpret_cast<const uint8_t*>(entry) + 48, sizeof w1);
  o->ratings[14] = (w1 & (1u << 13)) ? 0 : 1;
  LUApplyModel(o, reinterpret_cast<const uint8_t*>(entry), static_cast<int>(w1 & 31));
}

void backonice(GameObject* o) {
  clearbits(o->flags1, kObjOffIce);
  clearbits(o->flags2, kObjParked);
  // A negative position marks a player without a place in the line, which other code here skips,
  // so he is given one.
  if (o->position < 0) o->position = 4;
}

}  // namespace

void AIObjPCupControl(GameObject* puck) {
  if (!puck) return;
  // After the entry call this is only a countdown: from the 10000 set at the end, the 10001st call
  // falls below zero and gives the puck its face-off objective.
  if (!entered(puck)) {
    puck->arrival -= 1;
    if (puck->arrival < 0) AISetObjective(puck, kObjPFaceof);
    return;
  }
  clearentered(puck);
  const int side = PGCupDecider(teamingame[1].score > teamingame[0].score ? 1 : 0);
  // Only a cup-deciding game has a ceremony; any other answer starts none.
  if (side != 0 && side != 1) {
    AISetObjective(puck, kObjPuckNothing);
    return;
  }
  MatchState& ms = matchstate;
  setbits(ms.playflags, kPlayTrophy);
  // The losing side's six objects: 6 to 11 when side 0 won, 0 to 5 when side 1 won. Dressed as
  // winners, they let all twelve join the lap.
  const int first = side == 0 ? 6 : 0;
  for (int n = first; n < first + 6; ++n) dressforwinner(&gameobjects[n], side);
  GameObject& referee = gameobjects[kReferee];
  referee.x = -4080.0f;
  ACTSyncIntPos(&referee);
  referee.position = -1;
  referee.index = 13;
  // Object 0 carries the cup whichever side won; if his side lost, the loop above has already
  // dressed him as a winner.
  GameObject& bearer = gameobjects[0];
  if (PlayerModel* model = GOModel(bearer)) model->bodyscale = 1.0f;
  puck->carrier = -1;
  bearer.countdown = 100;
  backonice(&bearer);
  ARENAFlareOff();
  PMLoadCup(GOModel(bearer));
  AISetObjective(&bearer, kObjTrophyBearer);
  for (int n = 1; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    PMClearStanceFlag(GOModel(o));
    AISetObjective(&o, kObjCupFollow);
    backonice(&o);
  }
  ARENASetFlashRate(4587);
  puck->arrival = 10000;
}

void AIObjPOffPlay(GameObject*) {}

void AIObjCupBearer(GameObject* o) {
  if (!hasrecords(o)) return;
  GameObject& puck = puckobj();
  MotionRecord& m = motionof(o);
  ObjSteering& st = steerof(o);
  // The puck is moved along with the bearer on each call but has no carrier, so nobody counts as
  // having it.
  puck.x = o->x;
  puck.z = o->z;
  puck.carrier = -1;
  setbits(m.flags1, kMotion1IgnorePuck);
  if (entered(o)) {
    clearentered(o);
    putat(o, -1080.0f, 0.0f);
    o->facing = static_cast<int16_t>(0x8000);
    m.movementstate = 1;
    PAPlayAnim(o, 3077, kAnimLoop, 1.0f, 0, 0, 1);
  }
  if (!busy(o)) {
    const int32_t r = GMRandom(20);
    if (r < 2) PAPlayAnim(o, r == 0 ? 3076 : 3075, 0, 1.0f, 0, 1, 0);
  }
  // The index is the program's, kept between ceremonies: only a valid one
  // is read.
  aicupwaypoint = ((aicupwaypoint % kCupWaypoints) + kCupWaypoints) % kCupWaypoints;
  // Moves on one waypoint at a time, before he quite gets there, and wraps from the last back to
  // the first, so the lap has no end of its own.
  if (m.targetdistance < 240.0f) aicupwaypoint = (aicupwaypoint + 1) % kCupWaypoints;
  const auto& w = aicupwaypoints[static_cast<size_t>(aicupwaypoint)];
  st.tx = w[0];
  st.tz = w[1];
  st.headingtarget = directiontotarget(o);
  st.lookoffset = 0;
  m.reachangle = 0;
  st.targetspeed = 50.0f;
  st.approachspeed = 50.0f;
}

void AIObjCupFollow(GameObject* o) {
  if (!hasrecords(o) || busy(o)) return;
  MotionRecord& m = motionof(o);
  ObjSteering& st = steerof(o);
  if (entered(o)) {
    clearentered(o);
    m.movementstate = 1;
    PAPlayAnim(o, 3078, 0, 1.0f, 0, 0, 1);
  }
  if (GMRandom(20) < 2) {
    const int32_t n = m.movementstate == 2 && GMRandom(3) == 0 ? 2 : 0;
    ACTStartCelebration(o, n);
    setbits(o->flags1, kObjBusy);
    const int32_t id = headid(o);
    if (id != 528) {
      // A 64th of the heading error per tick, limited to 182, about one degree: an error of 6400
      // gives 100, one of 16384 is cut from 256 to 182.
      m.turnpertick = static_cast<int16_t>(std::clamp(static_cast<int32_t>(m.headingerror) / 64, -182, 182));
      const AnimInfo* info = ANInfo(id);
      m.speedoffset = info ? info->nominalspeed : 0.0f;
    }
  }
  // The bearer is found by his objective, not his index. Without one, the followers keep their
  // last target.
  const GameObject* bearer = nullptr;
  for (int n = 0; n < 12 && !bearer; ++n)
    if (AITopObjective(&gameobjects[n]) == kObjTrophyBearer) bearer = &gameobjects[n];
  // A small random offset, drawn anew on each call, keeps the followers from all steering at
  // exactly the same point.
  const int32_t ox = GMRandom(20) - 10;
  const int32_t oz = GMRandom(20) - 10;
  if (bearer) {
    st.tx = bearer->ix + ox;
    st.tz = bearer->iz + oz;
  }
  st.lookoffset = 0;
  m.reachangle = 0;
  st.targetspeed = 50.0f;
  st.approachspeed = 50.0f;
}
