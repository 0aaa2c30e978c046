// Fights: tension and grudges, the fight chance of a hit, the set-up and
// start of a fight, the fighters' moves and the watchers' places, and the
// end with its penalties.
#include "match/fight.h"

#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/animload.h"
#include "ai/fights.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/skating.h"
#include "arena/arena.h"
#include "arena/cameras.h"
#include "arena/hud.h"
#include "arena/present.h"
#include "arena/sceneparts.h"
#include "match/boards.h"
#include "match/calltrace.h"
#include "match/contact.h"
#include "match/cues.h"
#include "match/gameflow.h"
#include "match/matchparts.h"
#include "match/random.h"
#include "match/rinkangles.h"
#include "match/rules.h"
#include "sound/audio.h"

using namespace movement;

// A hard hit becomes a fight, is run tick by tick and ends in penalties. FIGHTAfterHit raises
// tension and grudge, asks RULFightChance, then calls FIGHTSetup, FIGHTStart and hands the others
// a watch objective. From then on AIObjFight and AIObjFightWatch run per object. Moves from the AI
// or the controller meet in FIGHTDoMove, and endfight closes each fighter's part. The fight counts
// as running while the puck carries kObjFighting; each fighter has the same bit until he is done.
// The record below is split by slot, 0 for fighter A and 1 for B, and FIGHTSetup must fill
// fightera before a slot is looked up.
FightState fightstate{};

namespace {

constexpr int kObjFight = 28;
constexpr int kObjFightWatch = 29;
constexpr int kGrudgeFirst = 20;       // slotvalues index of TeamInGame byte 160
constexpr uint8_t kObjLeaving = 0x04;  // second flag byte: leaving the ice
constexpr uint8_t kObjHold = 0x04;     // first flag byte bit 2 (kept out of play)
constexpr uint8_t kObjNoContact = 0x20;
constexpr uint8_t kObjArrived = 0x10;  // third flag byte: arrived at the watch spot
constexpr int32_t kFightLength = 400000;
// The clock runs 10000 units a second, so this limit, not the 400000 of kFightLength, normally
// stops a fight. The later end time matters for the grace period, which lets a fighter who is down
// hold the fight open.
constexpr int32_t kFightLimit = 150000;  // 15 s
constexpr int32_t kFightGrace = 80000;   // 8 s past the end
constexpr uint32_t kPlayAnimBusy = 0x40;
constexpr uint32_t kPlayAnimForce = 0x10;
constexpr uint8_t kSteerFighting = 0x01;  // steering flags29 bit 0: in a fight this tick


bool isplayer(const GameObject* o) { return o && o->index < 12; }
// Whoever is not fighter A counts as slot 1, so pass only the two fighters; another player would
// write into B's half of the record.
int slotof(const GameObject* f) { return f->index == fightstate.fightera ? 0 : 1; }
bool fighton() { return (gameobjects[kPuck].flags2 & kObjFighting) != 0; }
bool grabbing(const GameObject* o) { return (motionof(o).flags4 & kMotion4FightClinch) != 0; }
bool downflag(const GameObject* o) { return (steerof(o).flags33 & kSteerDown) != 0; }
float distance(const GameObject* a, const GameObject* b) {
  const float dx = b->x - a->x, dz = b->z - a->z;
  return std::sqrt(dx * dx + dz * dz);
}
int16_t angleto(const GameObject* from, const GameObject* to) {
  return rinkangles::fangle(to->x - from->x, to->z - from->z);
}
int periodindex() { return std::clamp<int>(matchstate.period, 0, 3); }
// The range fits the 16-bit field and keeps -1 as the one value below 0, which FIGHTAfterHit reads
// as no more fights.
void settension(int v) { matchstate.fightwork282 = static_cast<int16_t>(std::clamp(v, -1, 32767)); }

// O's action class from his current animation: 1 a big punch, 2 a punch,
// 3 a guard or duck, 0 the stance, 4 anything else (kind letters J, L, I).
int actionclass(const GameObject* o) {
  const int32_t id = headid(o);
  if (id == 2821 || id == 2824 || id == 2833 || id == 2849) return 1;
  if (id == 2840) return 0;
  switch (ANInfoKind(id)) {
    case 'J': return 2;
    case 'L': return 3;
    case 'I': return 0;
    default: return 4;
  }
}

// The fight is over for F: the outcome and, once both are done, the
// penalties.
void endfight(GameObject* f, GameObject* o) {
  clearbits(gameobjects[kPuck].flags2, kObjFighting);
  if (busy(f)) return;
  clearbits(f->flags2, kObjFighting);
  AIPopObjective(f);
  ObjSteering& st = steerof(f);
  st.tx = f->ix;
  st.tz = f->iz;
  st.targetspeed = 0.0f;
  PAStop(f);
  motionof(f).turnpertick = 0;
  const int s = slotof(f);
  // A landed punch left 1 here and now becomes a major. With no punch landed by either man only
  // the instigator gets a minor. The result does not depend on who finishes first: if the
  // instigator closes first with 1, the other finds that outcome nonzero and gets nothing.
  if (fightstate.outcome[s] != 0) {
    fightstate.outcome[s] = 2;
  } else if (fightstate.outcome[1 - s] == 0 && fightstate.instigator == f->index) {
    fightstate.outcome[s] = 1;
  } else {
    matchparts.AIPushObjective(f, kObjNothing);
  }
  // The first man to finish leaves here because his opponent still carries the bit. Only the
  // second one goes on, so the camera, meters and whistles are handled once for both.
  if (!o || (o->flags2 & kObjFighting)) return;
  // Both are done.
  CallTrace("EVFightOverCue", f);
  // The main camera goes back to an isolation view of O, cut in.
  CAMSelect(0, 18);
  CAMSetParam(PARM_POS_MODE, 2);
  CAMSetParam(PARM_AIM_MODE, 1);
  CAMSetParam(PARM_TARGET_COUNT, 1);
  CAMSetParam(PARM_TARGET_ID, CAMT_MODEL0 + o->index);
  CAMTransition(2, 0);
  for (GameObject* p : {f, o}) PMUnlinkAll(GOModel(*p));
  OVFightMeterEnd();
  for (GameObject* p : {f, o}) {
    PlayerModel* model = GOModel(*p);
    switch (fightstate.outcome[slotof(p)]) {
      case 1: matchparts.RULWhistle(p, 16, kSevMinor); break;
      case 2: matchparts.RULWhistle(p, 28, kSevMajor); break;
      default:
        // Nobody penalised: he plays on, so his stick goes back into his
        // hands (dropped with his gloves when the fight began).
        PMSetStanceFlag(model);
        PMSetGloveState(model, 0, 0);
        PMSetGloveState(model, 1, 0);
        break;
    }
  }
}

// A spot around the fight for a watcher who has just entered.
void firstspot(GameObject* w) {
  const GameObject& puck = gameobjects[kPuck];
  ObjSteering& st = steerof(w);
  const bool away = GOSide(*w) == 1;
  const bool attacksplus = (w->flags1 & kObjDefendsMinusZ) != 0;
  if (isgoalie(w)) {
    st.tx = 0;
    st.tz = attacksplus ? -4176 : 4176;
    GKStateOf(*w)[kGoalieFlags0] = static_cast<uint8_t>(GKStateOf(*w)[kGoalieFlags0] & ~kGoalieInCrease);
    w->objwork2 = 2;
  } else if (std::abs(puck.z) < 1413.0f) {
    st.tx = 576 - 144 * w->index - (away ? 0 : 720);
    const int32_t z = GMRandom(100) + 1746;
    // The draw gives 1746 to 1845, and subtracting 3592 turns that into -1846 to -1747, so both
    // teams line up about equally far from the middle.
    st.tz = attacksplus ? z - 3592 : z;
    w->objwork2 = 2;
  } else {
    st.tx = -1944;
    // Home players get -418 down to -994 in steps of 144, away players 994 down to 418, which
    // keeps the teams on opposite halves.
    st.tz = (away ? 1412 : 0) - 144 * GMRandom(5) - 418;
    w->objwork2 = 1;
  }
  st.targetspeed = 0.0f;
  clearbits(w->flags3, kObjArrived);
}

}  // namespace

int16_t FIGHTTensionValue() { return matchstate.fightwork282; }
int16_t FIGHTCount() { return matchstate.fightwork274; }

uint8_t FIGHTGrudge(const GameObject* p) {
  if (!isplayer(p) || p->rosterslot >= 20) return 0;
  return teamingame[GOSide(*p)].slotvalues[kGrudgeFirst + p->rosterslot];
}

void FIGHTSetGrudge(const GameObject* p, int value) {
  if (!isplayer(p) || p->rosterslot >= 20) return;
  teamingame[GOSide(*p)].slotvalues[kGrudgeFirst + p->rosterslot] = static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Clears the stored tension, count and grudges as well as the fight record. FIGHTResetState below
// clears the record alone.
void FIGHTReset() {
  matchstate.fightwork274 = 0;
  matchstate.fightwork282 = 0;
  for (TeamInGame& t : teamingame)
    for (int s = 0; s < 20; ++s) t.slotvalues[kGrudgeFirst + s] = 0;
  fightstate = FightState{};
}

void FIGHTResetState() { fightstate = FightState{}; }

// Call it only while the tension is not negative: adding to -1 would give 0 or more and allow
// fights again. FIGHTAfterHit tests for that first.
void FIGHTTension(GameObject* v) {
  FIGHTSetGrudge(v, FIGHTGrudge(v) + 1);
  const int add = isgoalie(v) ? 3 : v->ratings[12] < 7 ? 2 : 1;
  settension(matchstate.fightwork282 + add);
}

int RULFightChance(GameObject* h, GameObject* v) {
  if (!isplayer(h) || !isplayer(v) || h->position <= 0 || v->position <= 0) return 0;
  if ((matchstate.playflags & (kPlayStopped | kPlayDelayedCall)) || matchstate.stoppagetype != 0) return 0;
  // The forced flag is used up here, after the position and stoppage tests, so a hit that fails
  // those leaves it set for the next one. Ratings and tension are then skipped and the hitter
  // starts.
  if (fightstate.forced) {
    fightstate.forced = 0;
    return 1;
  }
  if (h->ratings[12] < 7 || v->ratings[12] < 7) return 0;
  // Shorter period codes scale the tension up, and each period takes 180 off. With tension 150,
  // code 1 and period 1, d is 300 - 180 = 120, f is 380 >> 2 = 95 and the draws below are out of
  // 950. From d = 460 up, f stays at 10 and the draws are out of 100.
  int d = matchstate.fightwork282;
  switch (RulesPeriodLengthCode(rulesoptions)) {
    case 0: d *= 4; break;
    case 1: d *= 2; break;
    default: break;
  }
  d -= 180 * periodindex();
  if (d < 100) return 0;
  const int f = std::max((500 - d) >> 2, 10);
  const int n = 10 * f;
  // The second draw, which a grudge makes easier. For rating 12 in period 1 with grudge 20 the
  // range is 4 * 13 - 20 = 32, so 12 values in 32 pass. The floor of r + 2 keeps a failure
  // possible however large the grudge.
  auto starts = [&](const GameObject* p) {
    const int r = p->ratings[12];
    const int g = (periodindex() + 3) * (25 - r) - FIGHTGrudge(p);
    return GMRandom(std::max(g, r + 2)) < r;
  };
  // The victim draws first; the hitter gets his chance only when the victim does not start.
  if (GMRandom(n) < v->ratings[12] && starts(v)) return 2;
  if (GMRandom(n) >= h->ratings[12]) return 0;
  return starts(h) ? 1 : 0;
}

int FIGHTAfterHit(GameObject* h, GameObject* v, int32_t impact) {
  // An impact of 24 or less leaves no trace. From 25 to 49 the hit adds tension and grudge once
  // and goes no further unless a fight is forced; from 50 it adds them twice and may start a
  // fight.
  if (impact <= 24 || matchstate.fightwork282 < 0 || !(rulesoptions & kRulesFights)) return 0;
  if (!isplayer(h) || !isplayer(v)) return 0;
  FIGHTTension(v);
  if (impact < 50 && !fightstate.forced) return 0;
  FIGHTTension(v);
  if (isgoalie(v)) {
    // His toughest team-mate nearby answers for him.
    GameObject* defender = nullptr;
    const int first = GOSide(*v) ? kAwayFirst : kHomeFirst;
    for (int n = first; n < first + 6; ++n) {
      GameObject* p = &gameobjects[n];
      if (p->position <= 0 || !hasrecords(p) || (steerof(p).flags33 & kSteerDown)) continue;
      if (distance(p, h) > 2400.0f) continue;
      if (!defender || p->ratings[12] > defender->ratings[12]) defender = p;
    }
    if (!defender) return 0;
    // A grudge of 150 exceeds the largest range a rating of 7 or more can give, 6 * 18 = 108, so
    // the defender's second draw falls to its floor: rating 10 passes with 10 values in 12.
    FIGHTSetGrudge(defender, std::max<int>(FIGHTGrudge(defender), 150));
    v = defender;
  }
  const int r = RULFightChance(h, v);
  if (r <= 0 || (matchstate.playflags & kPlayStopped) || matchstate.stoppagetype != 0) return 0;
  // The set-up must come before the start, since it wipes the whole record and would erase the
  // instigator that FIGHTStart stores.
  FIGHTSetup(h, v);
  matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction & ~0x0C);
  GameObject& puck = gameobjects[kPuck];
  matchparts.AIPushObjective(&puck, kObjPuckNothing);
  puck.carrier = kReferee;
  FIGHTStart(h, v, r);
  // The referee watches too and is exempt from the position and leaving tests. The two fighters
  // are skipped because FIGHTStart has already given them their objective.
  for (int n = 0; n <= kReferee; ++n) {
    GameObject& o = gameobjects[n];
    if (n == h->index || n == v->index) continue;
    if (n != kReferee && (o.position < 0 || (o.flags2 & kObjLeaving))) continue;
    matchparts.AIPushObjective(&o, kObjFightWatch);
  }
  matchstate.fightwork274 = static_cast<int16_t>(matchstate.fightwork274 + 1);
  // The second fight closes the game to more, and the first does so in 30 draws of 100. Otherwise
  // the tension drops by 180, not below 0.
  if (matchstate.fightwork274 >= 2 || GMRandom(100) < 30) settension(-1);
  else settension(std::max(matchstate.fightwork282 - 180, 0));
  return 1;
}

void FIGHTSetup(GameObject* a, GameObject* b) {
  b->facing = b->direction = angleto(b, a);
  a->facing = a->direction = angleto(a, b);
  for (GameObject* p : {a, b}) {
    p->speed = 0.0f;
    p->vx = p->vz = 0.0f;
    PAStop(p);
    const int16_t energy = p->rosterslot < 20 ? teamingame[GOSide(*p)].energy[p->rosterslot] : 4096;
    // Full energy gives 4096 / 256 = 16, so a fresh man rated 10 starts with 16 + 16 + 10 = 42. A
    // roster slot of 20 or more has no energy entry and counts as full. This must precede the mode
    // choice, which reads the strength.
    FIGHTSetStrength(p, std::min<int32_t>(energy, 4096) / 256 + 16 + p->ratings[12]);
    OVFightMeterStart(p->index);  // the first fighter's meter on the left
  }
  fightstate = FightState{};
  fightstate.fightera = a->index;
  a->partner = b->index;
  b->partner = a->index;
  // 98 marks a mode not chosen yet. Because it is neither 0 nor 99, a computer-controlled fighter
  // A with strength above 5 gets mode 0 at once, and B then chooses against that.
  fightstate.aimode[0] = fightstate.aimode[1] = 98;
  // The two-player camera on the fighters (objects 0-11), cut in.
  CAMTwoPlayerShot(a->index, b->index);
  FIGHTMoveChoice(a);
  FIGHTMoveChoice(b);
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = kReferee;
  puck.speed = 0.0f;
  puck.vx = puck.vy = puck.vz = 0.0f;
  fightstate.starttime = ANGetClock();
  fightstate.endtime = fightstate.starttime + kFightLength;
}

void FIGHTStart(GameObject* a, GameObject* b, int who) {
  setbits(a->flags2, kObjFighting);
  setbits(b->flags2, kObjFighting);
  setbits(gameobjects[kPuck].flags2, kObjFighting);
  a->partner = b->index;
  b->partner = a->index;
  // Stopping play also blocks a second fight, since RULFightChance refuses while this bit is set.
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayStopped);
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags | kSitDead);
  // The flow shows the fighters while play is stopped.
  GFSetStoppage(12);
  fightstate.instigator = who == 1 ? a->index : b->index;
  for (GameObject* p : {a, b}) {
    // A man still marked down from the hit would count as lying in AIObjFight and hold the fight
    // open.
    clearbits(steerof(p).flags33, kSteerDown);
    matchparts.AIPushObjective(p, kObjFight);
    FIGHTDropGloves(p);
  }
  CallTrace("EVFightCue", a);
  EVFightStartCall();
}

void FIGHTMoveChoice(GameObject* f) {
  if (!isplayer(f) || (f->index != fightstate.fightera && f->partner != fightstate.fightera)) return;
  GameObject* o = FIGHTOpponent(f);
  const int s = slotof(f);
  int32_t& mode = fightstate.aimode[s];
  if (human(f)) {
    mode = 99;
    return;
  }
  const int32_t omode = fightstate.aimode[1 - s];
  const int32_t ostamina = o ? FIGHTStrength(o) : 0;
  // Mode 0 goes to a fighter with strength left whose opponent does not have it. The exception is
  // skill level 0 against a human with strength 16 or less, which goes to the draws below.
  if (FIGHTStrength(f) > 5 && omode != 0 && (COLSkillLevel() != 0 || ostamina > 16 || omode != 99)) {
    mode = 0;
    return;
  }
  const int r = f->ratings[12];
  // Rating 10 takes mode 0 on 8 draws in 20, then mode 1 on 10 in 16. Against a human the
  // remainder is also mode 1, so mode 2 comes up only between computer fighters.
  if (GMRandom(20) + 2 < r) mode = 0;
  else if (GMRandom(16) < r || (o && human(o))) mode = 1;
  else mode = 2;
}

uint32_t FIGHTInputMoves(bool fighterb, uint32_t directions, bool grabhold, bool button2, bool button3,
                         bool button4, bool stand) {
  static constexpr uint32_t order[4] = {8, 4, 2, 1};
  static constexpr uint32_t movesa[4] = {kFightStepIn, kFightStepBack, kFightLeftPunch, kFightRightPunch};
  static constexpr uint32_t movesb[4] = {kFightStepBack, kFightStepIn, kFightRightPunch, kFightLeftPunch};
  uint32_t moves = 0;
  for (int i = 0; i < 4; ++i) {
    if (!(directions & order[i])) continue;
    moves |= (fighterb ? movesb : movesa)[i];
    if (grabhold && i < 2) {
      // The grab goes with the direction that steps in and the throw with the one that steps back,
      // for either fighter. Direction 4 with the hold gives A a step back and a throw, but B a
      // step in and a grab.
      const bool grab = (i == 0) != fighterb;
      moves |= grab ? kFightGrab : kFightThrow;
    }
    break;
  }
  if (button2) moves |= kFightBigPunch;
  if (button3) moves |= kFightSpecial1;
  if (button4) moves |= kFightSpecial2;
  if (stand) moves |= kFightStand;
  return moves;
}

void FIGHTHumanInput(GameObject* f, int) {
  if (!isplayer(f) || !fighton() || !human(f) || !hasrecords(f)) return;
  GameObject* o = FIGHTOpponent(f);
  if (!o) return;
  // Directions in bits 0-3 of the controller's input word; the action
  // buttons 2-4 as pressed this tick in bits 5-7.
  const uint32_t input = static_cast<uint32_t>(cmapinput.input);
  const uint32_t pressed = static_cast<uint32_t>(cmapinput.pressed);
  // A fighter who is down gets the stand bit, which FIGHTDoMove tests before the steps, so his
  // directions do not move him.
  const uint32_t moves = FIGHTInputMoves(slotof(f) == 1, input & 0xF, false, pressed & 0x20, pressed & 0x40,
                                         pressed & 0x80, (steerof(f).flags33 & kSteerDown) != 0);
  FIGHTDoMove(f, moves, distance(f, o));
}

void FIGHTAIMove(GameObject* f) {
  if (!isplayer(f) || !fighton() || human(f) || !hasrecords(f)) return;
  GameObject* o = FIGHTOpponent(f);
  if (!o) return;
  if (busy(f)) {
    FIGHTStep(f, 4);
    return;
  }
  const float d = distance(f, o);
  const int c = actionclass(o);
  const int32_t mode = fightstate.aimode[slotof(f)];
  const int r = f->ratings[12];
  uint32_t bits = 0;
  if (mode == 0 && GMRandom(100) < 90) bits |= kFightStepIn;
  if (mode == 2 && d <= 384.0f && GMRandom(100) < 65) bits |= kFightStepBack;
  // On these ticks he only steps. Rating 10 at skill level 0 lapses on 21 draws of 32, at level 1
  // on 5 of 16 and at level 2 not at all.
  if (GMRandom(32 >> COLSkillLevel()) > r) {
    FIGHTDoMove(f, bits, d);
    return;
  }
  const bool g = grabbing(f);
  if (g || d < 241.0f) {
    if (mode != 0 && mode != 1) {
      if (c == 1 || c == 2) {
        const ANIMSTAT* os = headof(o);
        const bool open = os && ((os->flags & kAnimFinished) || !(os->eventword & 0x01));
        if (open && (motionof(o).flags1 & kMotion1ReachActive)) bits |= GMRandom(4) != 0 ? kFightBigPunch : kFightThrow;
        else bits |= GMRandom(2) != 0 ? kFightRightPunch : kFightLeftPunch;
      } else if (g) {
        bits |= GMRandom(4) != 0 ? kFightRightPunch : kFightThrow;
      } else if (GMRandom(3) == 0) {
        bits |= kFightBigPunch;
      }
    } else {
      int cc = c;
      if (cc == 3 || cc == 4) {
        // Wait for the end of his guard or duck.
        const ANIMSTAT* os = headof(o);
        const int32_t frames = os && os->descriptor ? os->descriptor->frames : 0;
        // -1 matches no branch below, so no attack is added. Against a 20-frame guard he waits
        // through frame 16 and from frame 17 acts as if facing the stance.
        cc = os && os->frame + 3 < frames ? -1 : 0;
      }
      if (cc == 1) {
        if (GMRandom(r) > 6) bits |= kFightBigPunch;
        else bits |= GMRandom(2) != 0 ? kFightRightPunch : kFightLeftPunch;
      } else if (cc == 2) {
        bits |= kFightBigPunch;
      } else if (cc == 0) {
        // In a clinch the draw leaves out the last table entry, the combined move, which
        // FIGHTDoMove plays only outside one. Rating 10 reaches the table on 3 draws in 10; a
        // rating of 7 or less does not.
        if (GMRandom(r) > 6) bits |= FightMoveTable[GMRandom(g ? 4 : 5)];
        else bits |= kFightBigPunch;
      }
    }
  } else if (d <= 384.0f) {
    auto closing = [](const GameObject* p) {
      return angle16(p->direction - p->facing) > 8191 ? -p->speed : p->speed;
    };
    const float w = closing(f) + closing(o);
    if (w >= AIAccelScale() * 0.33333334f) {
      if (mode == 0 || c == 0) bits |= FightMoveTable[GMRandom(5)];
      else if (c == 1 || c == 2) bits |= GMRandom(2) != 0 ? 0xA : 0x6;
    }
  } else if (mode == 0 || mode == 1) {
    bits |= kFightStepIn;
  }
  FIGHTDoMove(f, bits, d);
}

void FIGHTStep(GameObject* f, int kind) {
  if (!hasrecords(f)) return;
  GameObject* o = FIGHTOpponent(f);
  ObjSteering& st = steerof(f);
  if (kind == 4 || !o) {
    st.tx = f->ix;
    st.tz = f->iz;
    st.targetspeed = 0.0f;
    return;
  }
  const int32_t toward = angleto(f, o);
  // Half a turn reverses the travel only. The facing stays on the opponent, so a fighter backs
  // away without turning round.
  const int32_t travel = kind == 1 ? angle16(toward + 0x8000) : toward;
  float s, c;
  rinkangles::sincos(travel, s, c);
  st.tx = static_cast<int32_t>(std::lround(f->x + 96.0f * s));
  st.tz = static_cast<int32_t>(std::lround(f->z + 96.0f * c));
  st.targetspeed = 100.0f;
  f->facing = static_cast<int16_t>(toward);
  f->direction = static_cast<int16_t>(travel);
  // A step animation is started only when he is not busy, so a punch in progress is not replaced
  // by footwork.
  if (!busy(f)) FIGHTPlayAnim(f, kind == 1 ? 2836 : 2837, 0);
}

// Works in two parts: the feet take the first of stand, back and in, then the hands take the first
// matching attack. One call can therefore both step and strike.
void FIGHTDoMove(GameObject* f, uint32_t bits, float dist) {
  if (!hasrecords(f)) return;
  GameObject* o = FIGHTOpponent(f);
  const bool g = grabbing(f);
  if (bits & kFightStand) {
    FIGHTStep(f, 4);
  } else if (bits & kFightStepBack) {
    FIGHTStep(f, 1);
  } else if (bits & kFightStepIn) {
    // Stepping in at under 176 outside a clinch becomes the same grab animation that kFightGrab
    // plays.
    if (!g && dist < 176.0f && !busy(f)) FIGHTPlayAnim(f, 2825, kPlayAnimBusy);
    else FIGHTStep(f, 2);
  } else {
    FIGHTStep(f, 4);
  }
  const int s = slotof(f);
  // The combined value is the step-in bit plus the big-punch bit, so it must be tested before the
  // big punch. A mode 0 fighter who already has 0x1 and draws 0x20 ends up here.
  if ((bits & kFightCombined) == kFightCombined) {
    if (!g) FIGHTPlayAnim(f, 2834, kPlayAnimBusy);
  } else if (bits & kFightBigPunch) {
    static constexpr int32_t held[3] = {2824, 2849, 2821};
    FIGHTPlayAnim(f, g ? held[GMRandom(3)] : 2833, kPlayAnimBusy);
  } else if (bits & kFightSpecial1) {
    FIGHTPlayAnim(f, g ? 2819 : 2831, kPlayAnimBusy);
  } else if (bits & kFightSpecial2) {
    FIGHTPlayAnim(f, g ? 2822 : 2830, kPlayAnimBusy);
  } else if (bits & kFightGrab) {
    if (!g) FIGHTPlayAnim(f, 2825, kPlayAnimBusy);
  } else if (bits & kFightThrow) {
    if (g && o) {
      // Both clinch bits go together, because grabbing reads each man's own record and the thrown
      // one would otherwise still count as holding.
      clearbits(motionof(f).flags4, kMotion4FightClinch);
      clearbits(motionof(o).flags4, kMotion4FightClinch);
      FIGHTPlayAnim(f, 2826, kPlayAnimBusy | kPlayAnimForce);
      FIGHTPlayAnim(o, 2845, kPlayAnimBusy | kPlayAnimForce);
      fightstate.move[s] = 3;
    }
  } else if (bits & kFightLeftPunch) {
    if (!g) {
      FIGHTPlayAnim(f, 2817, kPlayAnimBusy);
      fightstate.move[s] = 1;
    }
  } else if (bits & kFightRightPunch) {
    if (!g) {
      FIGHTPlayAnim(f, 2818, kPlayAnimBusy);
      fightstate.move[s] = 2;
    }
  }
}

void AIObjFight(GameObject* f) {
  if (!isplayer(f) || !hasrecords(f)) return;
  clearbits(f->flags1, kObjHold);
  clearbits(f->flags2, kObjNoContact);
  MotionRecord& m = motionof(f);
  // The turn value decays towards 0 by 910 a tick from either side.
  const int32_t t = m.turnpertick;
  // A value of 2000 goes to 1090, then 180, then 0; the cut at 909 prevents a swing past zero.
  m.turnpertick = static_cast<int16_t>(std::abs(t) <= 909 ? 0 : t > 0 ? t - 910 : t + 910);
  GameObject* o = FIGHTOpponent(f);
  const int32_t now = ANGetClock();
  const int32_t elapsed = now - fightstate.starttime;
  if (elapsed > kFightLimit || now > fightstate.endtime) {
    clearbits(gameobjects[kPuck].flags2, kObjFighting);
  } else if (elapsed > 10000 && elapsed % 10000 <= kAnimUnitsPerTick && GMRandom(2) != 0) {
    CRWDReact(6);
    FIGHTMoveChoice(f);
  }
  setbits(steerof(f).flags29, kSteerFighting);
  if (o) {
    ACTSetLookAngle(f, angleto(f, o));
    if (distance(f, o) > 4800.0f) clearbits(gameobjects[kPuck].flags2, kObjFighting);
  }
  clearbits(f->flags1, kObjEntered);
  // Either man being down keeps both in the fight, even after the puck's bit is cleared, until the
  // grace period has passed.
  const bool lying = downflag(f) || (o && downflag(o)) || headid(f) == 2839 || (o && headid(o) == 2839);
  const bool on = (fighton() && FIGHTStrength(f) > 0) || lying;
  if (o && on && now <= fightstate.endtime + kFightGrace) {
    // Human fighters get their moves through FIGHTHumanInput, so here they only stay in the fight.
    if (!human(f)) FIGHTAIMove(f);
    return;
  }
  endfight(f, o);
}

int FIGHTWatchSpot(GameObject* w, int kind) {
  const bool away = GOSide(*w) == 1;
  // The index spaces watchers 144 apart along the line. An away player of index 7 has d = 1008 -
  // 720 = 288, so kind 0 puts him at x 1944, z 641, and kind 2 at x -432 with z from 1604 to 1795.
  const int32_t d = 144 * w->index - (away ? 720 : 0);
  int32_t x, z;
  switch (kind & 3) {
    case 0:
      x = 1944;
      z = away ? d + 353 : -d - 353;
      break;
    case 1:
      x = -1944;
      z = away ? d + 706 : -d - 706;
      break;
    case 2:
      x = -d - 144;
      z = away ? GMRandom(192) + 1604 : -GMRandom(192) - 1604;
      break;
    default:
      x = d + 144;
      z = away ? GMRandom(192) + 1604 : -GMRandom(192) - 1604;
      break;
  }
  for (int32_t n : {fightstate.fightera, static_cast<int32_t>(gameobjects[fightstate.fightera].partner)}) {
    if (n < 0 || n >= 12) continue;
    const float dx = gameobjects[n].x - static_cast<float>(x), dz = gameobjects[n].z - static_cast<float>(z);
    // A refused spot leaves the old target and kind untouched, so the caller can try another.
    if (dx * dx + dz * dz < 528.0f * 528.0f) return 0;
  }
  ObjSteering& st = steerof(w);
  st.tx = x;
  st.tz = z;
  w->objwork2 = kind & 3;
  return 1;
}

void AIObjFightWatch(GameObject* w) {
  if (!w || w->index > kReferee || !hasrecords(w)) return;
  clearbits(w->flags1, kObjHold);
  clearbits(w->flags2, kObjNoContact);
  if (busy(w)) {
    if (steerof(w).flags33 & kSteerDown) return;
    clearbits(w->flags1, kObjBusy | kObjHold);
  }
  const GameObject* a = &gameobjects[std::clamp(fightstate.fightera, 0, 11)];
  const GameObject* b = &gameobjects[a->partner < 12 ? a->partner : a->index];
  // The fight is over once neither fighter fights any more.
  if (!fighton() && !(a->flags2 & kObjFighting) && !(b->flags2 & kObjFighting)) {
    clearbits(w->flags1, kObjHold);
    clearbits(w->flags2, kObjNoContact);
    AIPopObjective(w);
    return;
  }
  if (w->flags1 & kObjEntered) {
    clearbits(w->flags1, kObjEntered);
    setbits(w->flags1, kObjHold);
    setbits(w->flags2, kObjNoContact);
    firstspot(w);
  }
  // The hold and no-contact bits were cleared at the top of this tick, so a watcher within 240 of
  // a fighter has to get them again each time.
  if (distance(w, a) < 240.0f || distance(w, b) < 240.0f) {
    setbits(w->flags1, kObjHold);
    setbits(w->flags2, kObjNoContact);
  }
  ObjSteering& st = steerof(w);
  if (w->flags3 & kObjArrived) {
    const GameObject* nearer = distance(w, a) <= distance(w, b) ? a : b;
    const int16_t look = angleto(w, nearer);
    ACTSetLookAngle(w, look);
    if (distance(w, a) >= 432.0f && distance(w, b) >= 432.0f) {
      st.headingtarget = look;
    } else {
      const int kind = w->objwork2;
      // Tries the neighbouring kind below, then the one above: from kind 2 first 1, then 3. If
      // both are refused the old target stands. Clearing the arrived bit makes the test at the end
      // run again next tick.
      if (!FIGHTWatchSpot(w, (kind - 1) & 3)) FIGHTWatchSpot(w, (kind + 1) & 3);
      clearbits(w->flags3, kObjArrived);
    }
    return;
  }
  if (std::abs(w->ix - st.tx) <= 144 && std::abs(w->iz - st.tz) <= 48) setbits(w->flags3, kObjArrived);
}

// Setting the tension to 1000 also lifts a -1. The hit that follows must still exceed an impact of
// 24 with the fights option on.
void FIGHTForce() {
  matchstate.fightwork282 = 1000;
  for (TeamInGame& t : teamingame)
    for (int s = 0; s < 20; ++s) t.slotvalues[kGrudgeFirst + s] = 100;
  fightstate.forced = 1;
}

void FIGHTNoteContact(const GameObject* p, int32_t clock) {
  if (!isplayer(p)) return;
  const int s = slotof(p);
  fightstate.contactclock[s] = clock;
  fightstate.contact[s] = 1;
}

void FIGHTPunchLanded(const GameObject* p) {
  if (!isplayer(p)) return;
  const int s = slotof(p);
  // Taking the larger value keeps an outcome that is already higher. endfight turns this 1 into a
  // major.
  fightstate.outcome[s] = std::max(fightstate.outcome[s], 1);
}
