/*
 * Judges body contacts and carries a called penalty from the whistle queue through the box and
 * back to the ice. The contact judgments draw odds and hand a type and severity to RULCallPenalty;
 * RULServePenalty later writes the roster state word and box list that the countdown works on.
 * RULRecountStrengths turns those words into each team's onice count, which drives the power-play
 * flags, the return from the box and the release on a goal. A recount has to come between serving
 * and the first countdown, because it strips kPenNew, a bit inside the seconds mask.
 */
#include "match/penalties.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "ai/anim.h"
#include "ai/objectives.h"
#include "cmn/random.h"
#include "match/gamestats.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/random.h"
#include "match/rules.h"
#include "arena/present.h"
#include "shell/gameinfo.h"
#include "sound/audio.h"

static_assert(offsetof(TeamInGame, linework104) + 20 == offsetof(TeamInGame, coachcounta),
              "the box list is the 20 bytes 104-123 of the team record");

namespace {

constexpr int kObjPenalty = 18;         // skate to the box
constexpr int kObjGameMisconduct = 26;  // leave the game
constexpr uint8_t kObjCalled = 0x10;    // second flag byte: called in this stoppage
constexpr uint8_t kObjLeavingIce = 0x04;
constexpr uint8_t kSteerDown = 0x01;     // steering byte 33 bit 0
constexpr uint8_t kSideChangePending = 0x01;
constexpr uint8_t kCoachRebuildLines = 0x40;
constexpr uint8_t kPendingShot = 0x08;  // pending-action byte bit 3
constexpr uint8_t kBoxEnd = 255;
constexpr int32_t kSfxStickBang = 9;

// Position code a player coming back from the box takes, by the team's
// skater count after his return (one more while the net is empty).
constexpr std::array<int8_t, 8> ReturnPositionTable = {0, 0, 1, 2, 4, 3, 5, 6};

bool playdead() { return (matchstate.playflags & kPlayStopped) != 0; }
// A stoppage type can be set while the stopped flag is still clear, so both are tested; no contact
// is judged in either case.
bool judgmentsoff() { return playdead() || matchstate.stoppagetype != 0; }

bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }
// Objects 0 to 5 are side 0 and 6 to 11 side 1, which is why other code finds a side's first
// object as side * 6.
bool isplayer(int index) { return index >= 0 && index < 12; }

TeamInGame& ownteam(const GameObject& o) { return teamingame[GOSide(o)]; }
TeamInGame& otherteam(const GameObject& o) { return teamingame[1 - GOSide(o)]; }

// The records are packed: roster states are read and written by value.
bool hasslot(const GameObject& o) { return o.rosterslot < 20; }
// Without a roster slot the state reads 0, which counts neither as a penalty nor as on the ice or
// bench.
int16_t stateof(const GameObject& o) { return hasslot(o) ? ownteam(o).rosterstate[o.rosterslot] : 0; }
void setstate(const GameObject& o, int16_t state) {
  if (hasslot(o)) ownteam(o).rosterstate[o.rosterslot] = state;
}

bool onicerbench(const GameObject& o) {
  const int16_t s = stateof(o);
  return hasslot(o) && (s == kRosterOnIce || s == kRosterBench);
}

// The animation id an object plays now (the head of its chain), -1 none.
int32_t currentanim(const GameObject& o) {
  if (o.index >= kNumAnimated) return -1;
  const ANIMSTAT* head = ANState(animchaincells[o.index]);
  return head ? head->animid : -1;
}

// Entries move down one place and the last is zeroed, so a type of 0 still marks the end of the
// queue. A reference to the erased entry afterwards sees the one that followed it.
void erasequeueentry(int index) {
  WhistleEntry* q = matchstate.whistlequeue;
  for (int i = index; i < kWhistleQueueSize - 1; ++i) q[i] = q[i + 1];
  q[kWhistleQueueSize - 1] = WhistleEntry{};
}

void removefromlist(std::span<uint8_t, 20> list, int place) {
  for (int i = place; i < 19; ++i) list[i] = list[i + 1];
  list[19] = kBoxEnd;
}

// Appends a slot after the last listed one; a full list is left as it is.
void appendtolist(TeamInGame& team, int slot) {
  auto list = RULBoxList(team);
  const int n = RULBoxListCount(team);
  // A list of 20 has no end mark at all; RULBoxListCount therefore stops at 20 as well as at 255.
  if (n >= 20) return;
  list[n] = static_cast<uint8_t>(slot);
  if (n + 1 < 20) list[n + 1] = kBoxEnd;
}

void setcalled(GameObject& o, bool on) {
  o.flags2 = static_cast<uint8_t>(on ? (o.flags2 | kObjCalled) : (o.flags2 & ~kObjCalled));
}

// The controller of a penalised or ejected player, handed back by the
// controller assignment.
void remembercontroller(const GameObject& o) {
  // One controller is remembered per side. A player without one (negative) leaves the value
  // already stored untouched.
  if (o.controller >= 0) matchstate.ctrlpenwork[GOSide(o)] = o.controller;
}

// Two calls of one stoppage cancel each other's effect on the strengths.
void markcoincidental(int index, const GameObject& server, int16_t& serverstate) {
  const WhistleEntry* q = matchstate.whistlequeue;
  const uint8_t severity = q[index].severity & 0x7F;
  TeamInGame& own = ownteam(server);
  TeamInGame& other = otherteam(server);
  if (severity == kSevMinor && index == 0 && RULBoxListCount(own) == 0 &&
      RULBoxListCount(other) == 1)
    return;  // two single minors at once: four on four
  // The first entry is always checked; a later one only if a minor, double minor or major stands
  // before it in the queue.
  bool check = index == 0;
  for (int i = 0; i < index && !check; ++i) {
    const uint8_t s = q[i].severity & 0x7F;
    check = s == kSevMinor || s == kSevDoubleMinor || s == kSevMajor;
  }
  if (!check) return;
  // The whole word is compared apart from bit 9, so seconds, kPenNew and the major or double-minor
  // flags must all agree. A penalty from an earlier stoppage has lost kPenNew in the recount, and
  // one already paired carries kPenCoincidental, so neither matches again.
  const int16_t mine = static_cast<int16_t>(serverstate & ~kPenBit9);
  // Every roster slot is compared, slot 0 included: a penalty of the first
  // slot is as coincidental as any other.
  for (int slot = 19; slot >= 0; --slot) {
    const int16_t theirs = other.rosterstate[slot];
    if (!RULIsPenaltyState(theirs) || static_cast<int16_t>(theirs & ~kPenBit9) != mine) continue;
    other.rosterstate[slot] = static_cast<int16_t>(theirs | kPenCoincidental);
    serverstate = static_cast<int16_t>(serverstate | kPenCoincidental);
    return;
  }
}

// The goalie of the side on the power play bangs his stick as the penalty
// runs out, unless the puck is loose or the opponents' and deep in his own
// zone (he is busy there); with his own side on the puck he always does.
void goaliestickbang(const TeamInGame& team) {
  if (team.linestate < 0 || !isplayer(team.goalie)) return;
  const GameObject& goalie = gameobjects[team.goalie];
  const GameObject& puck = gameobjects[kPuck];
  if (puck.carrier == goalie.index) return;
  const bool ownpuck = isplayer(puck.carrier) && GOSide(gameobjects[puck.carrier]) == GOSide(goalie);
  if (!ownpuck) {
    // A goalie who attacks towards plus z guards the minus z end, so his own zone lies beyond the
    // negative blue line.
    const bool indefence = attacksplusz(goalie) ? puck.iz < -kBlueLineZ : puck.iz > kBlueLineZ;
    if (indefence) return;
  }
  AUDSFXPlayAux(kSfxStickBang, 100, 0, 0, goalie.x, goalie.z);
}

}  // namespace

std::span<uint8_t, 20> RULBoxList(TeamInGame& team) {
  return std::span<uint8_t, 20>(&team.linework104, 20);
}

int RULBoxListCount(const TeamInGame& team) {
  const uint8_t* list = &team.linework104;
  int n = 0;
  while (n < 20 && list[n] != kBoxEnd) ++n;
  return n;
}

int RULPenaltyMinutes(int type, int severity) {
  // Only the low three severity bits decide the time; kSevRetry and other higher bits do not
  // change the result.
  switch (severity & 7) {
    case kSevMinor: return type == 29 ? 7 : 2;
    case kSevDoubleMinor: return 4;
    case kSevMajor: return type == 29 ? 7 : 5;
    default: return -1;
  }
}

// Builds the word from seconds plus flags: 120 gives 0x478 and 300 gives 0x452C. The longest time
// from RULPenaltyMinutes is 7 minutes, 420 seconds, which stays below bit 9 (512) and so collides
// with neither kPenBit9 nor kPenNew.
int16_t RULNewPenaltyState(int seconds) {
  int state = seconds & kPenSecondsMask;
  if (seconds >= 300) state |= kPenMajor;
  else if (seconds == 240) state |= kPenDoubleMinor;
  return static_cast<int16_t>(state | kPenNew);
}

// A larger range makes a small roll rarer, so each doubling protects the offender and the division
// near the puck exposes him. For a computer player with rating 10 the range is 160, or 40 close to
// the puck; in overtime and two men short, that 40 becomes 160 and then 640.
int RULCheckPenaltyRoll(const GameObject* offender) {
  if (!offender || !isplayer(offender->index)) return 0;
  const GameObject& o = *offender;
  int32_t b = (20 - o.ratings[11]) * 16;
  if (o.flags1 & kObjHuman) b *= 2;
  const GameObject& puck = gameobjects[kPuck];
  if (std::abs(o.ix - puck.ix) < 480 && std::abs(o.iz - puck.iz) < 480) b /= 4;
  if (matchstate.period > 2) b *= 4;
  const int d = otherteam(o).onice - ownteam(o).onice;
  if (d >= 1) b *= 2;
  if (d >= 2) b *= 2;
  const int carrier = puck.carrier;
  if ((matchstate.playflags & kPlayDelayedCall) && isplayer(carrier) &&
      GOSide(gameobjects[carrier]) != GOSide(o))
    b *= 4;
  // A human offender in overtime two men short during a delayed call
  // reaches 40960, past the generator's range.
  return GMRandom(std::clamp<int32_t>(b, 0, kGMRandomMaxRange));
}

int RULInjuryState(const GameObject* player) {
  if (!player || !isplayer(player->index) || !hasslot(*player)) return 0;
  const int16_t s = stateof(*player);
  if (s == kRosterOut) return 2;
  if (s == kRosterInjured) return 1;
  return 0;
}

namespace {

// Set by the typed injury word (cleared by the injury it forces).
bool forcedinjury = false;

// The injury odds: true when this contact injures the player.
bool injurydrawn(const GameObject& p, int impact) {
  if (!(rulesoptions & kRulesInjuries)) return false;
  // The copy is refreshed even when no injury follows, and RULBreakawayFoul tests that same copy.
  matchstate.breakawaycopy = matchstate.breakaway;
  if (matchstate.breakawaycopy == 1 || impact <= 50 || p.condition == 0) return false;
  if (p.condition >= 100) return true;
  const int energy = hasslot(p) ? ownteam(p).energy[p.rosterslot] : 4096;
  // The chance is one in n, and both a higher condition byte and lost energy shrink n. Condition
  // 50 with energy 2048 gives 66 - 50 - 8 = 8; the floor of 1 makes the injury certain once the
  // sum drops that low.
  const int n = std::max(1, 66 - p.condition - (4096 - energy) / 256);
  return GMRandom(n) == 0;
}

// The game block's record of the player's roster slot (null without one).
db::DressedPlayer* dressedof(const GameObject& p) {
  auto* block = reinterpret_cast<db::TeamBlock*>(teamlinks[GOSide(p)].teamblock);
  if (!block || p.rosterslot >= db::kDressed) return nullptr;
  return &block->player[p.rosterslot];
}

}  // namespace

void RULForceInjury(bool on) { forcedinjury = on; }
bool RULInjuryForced() { return forcedinjury; }
void RULResetState() { forcedinjury = false; }

void RULInjuryCheck(GameObject* player, int impact) {
  if (!player || !isplayer(player->index) || judgmentsoff()) return;
  GameObject& p = *player;
  if (!forcedinjury && !injurydrawn(p, impact)) return;
  // The forced word is used up here, before the eligibility tests, so a player who fails them
  // still consumes it. A call that returned earlier, with play stopped for instance, leaves it
  // set.
  forcedinjury = false;
  if ((p.flags2 & kObjCalled) || !hasslot(p) || !RULPenaltyEligible(&p)) return;
  p.flags2 = static_cast<uint8_t>(p.flags2 | kObjLeavingIce);
  setstate(p, p.condition >= 75 ? kRosterOut : kRosterInjured);
  if (db::DressedPlayer* d = dressedof(p)) d->injury = static_cast<uint8_t>(d->injury | db::kInjuryInMatch);
  matchparts.EVInjuryCall(&p);
  PMSetEyesClosed(GOModel(p), 1);
  // The offset of 16 keeps the value nonzero for object 0 while still naming the player: the range
  // is 16 to 27.
  matchstate.injurystoppage = 16 + p.index;
  GameObject* partner = p.partner < kNumObjects ? &gameobjects[p.partner] : nullptr;
  matchparts.RULWhistle(partner, kStopInjury, 0);
  matchparts.LINERemovePlayer(GOSide(p), p.rosterslot);
}

int RULBreakawayFoul(GameObject* carrier) {
  if (!carrier || !isplayer(carrier->index)) return 0;
  GameObject& c = *carrier;
  MatchState& ms = matchstate;
  if (RulesPenaltyFrequency(rulesoptions) == 0) return 0;
  // Position 0 is the goalie and a negative position a free object, so only a skater qualifies.
  // The stored copy must be nonzero here and again after its refresh below.
  if (gameobjects[kPuck].carrier != c.index || ms.breakawaycopy == 0 || c.position <= 0) return 0;
  // The carrier must be moving towards the goal he attacks; standing still or turning back gives
  // no foul.
  if (attacksplusz(c) ? !(c.vz > 0.0f) : !(c.vz < 0.0f)) return 0;
  ms.breakawaycopy = ms.breakaway;
  if (ms.breakawaycopy == 0 || std::abs(c.iz) > 4224) return 0;
  if (otherteam(c).linestate < 0) return 99;
  // Contact with the opposing goalie is not a foul on the carrier.
  if (isplayer(c.partner) && gameobjects[c.partner].position == 0 &&
      GOSide(gameobjects[c.partner]) != GOSide(c))
    return 0;
  // The carrier must really have been brought down, or have work102 above 40, for the penalty
  // shot.
  const ObjSteering* steering = GOSteering(c);
  if ((steering && (steering->flags33 & kSteerDown)) || c.work102 > 40) return 1;
  return 0;
}

namespace {

// The gates the check judgments share; the victim when they pass.
GameObject* checkvictim(ANIMSTAT* state) {
  // Besides testing the gates, this cancels a pending shot when the victim has the puck. That
  // happens before either caller draws its odds, so it holds even when no penalty is called.
  if (!state || !state->object || judgmentsoff()) return nullptr;
  GameObject& checker = *state->object;
  if (!isplayer(checker.index) || !isplayer(checker.partner)) return nullptr;
  GameObject& victim = gameobjects[checker.partner];
  if (victim.position == 0 || (checker.flags2 & kObjCalled)) return nullptr;
  if (gameobjects[kPuck].carrier == victim.index)
    matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction & ~kPendingShot);
  return &victim;
}

}  // namespace

void RULCheckPenalty(ANIMSTAT* state) {
  if (!checkvictim(state)) return;
  // Draws of 0, 1 and 2 lead to a call, three in 25; a second draw chooses between the two types.
  if (GMRandom(25) <= 2)
    RULCallPenalty(state->object, GMRandom(2) != 0 ? 21 : 32, kSevMinor);
}

void RULHitPenalty(ANIMSTAT* state) {
  if (!checkvictim(state)) return;
  // Both draws must come out low. The second is made only if the first is 0 or less, so the number
  // of random draws varies with the result.
  if (RULCheckPenaltyRoll(state->object) <= 0 && GMRandom(35) <= 2)
    RULCallPenalty(state->object, 18, kSevMinor);
}

void RULInfractionPenalty(ANIMSTAT* state, int eventvalue) {
  if (!state || !state->object || eventvalue != 10) return;
  RULInfractionJudge(state->object, state->animid);
}

void RULInfractionJudge(GameObject* offender, int32_t animid) {
  if (!offender || !isplayer(offender->index) || judgmentsoff()) return;
  GameObject& o = *offender;
  if (o.flags2 & kObjCalled) return;
  if (o.partner == kReferee) {
    // The referee's condition value counts the times players ran into him.
    switch (gameobjects[kReferee].condition) {
      case 3: RULCallPenalty(&o, 24, kSevMinor); break;
      case 6: RULCallPenalty(&o, 24, kSevMajor); break;
      case 9: RULCallPenalty(&o, 24, kSevMisconduct); break;
      default:
        if (gameobjects[kReferee].condition > 9)
          RULCallPenalty(&o, 24, kSevMajor | kSevMisconduct);
        break;
    }
    return;
  }
  if (!isplayer(o.partner)) return;
  GameObject& v = gameobjects[o.partner];
  if (v.position == 0) return;
  const ObjSteering* vs = GOSteering(v);
  // A victim who is neither down nor has work102 of at least 45 was not fouled badly enough to
  // judge.
  if (!(vs && (vs->flags33 & kSteerDown)) && v.work102 < 45) return;
  const int c = RULInjuryState(&v);
  if (gameobjects[kPuck].carrier == v.index)
    matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction & ~kPendingShot);
  if (c == 0) {
    // With ratings[0] of 10 for the offender and 8 for the victim and work102 of 20, g is 99 - 20
    // = 79. The judgment goes on only if the draw below 79 exceeds the offender's ratings[13], so
    // a high rating there spares him. An injured victim skips this test.
    const int32_t g = (200 - o.ratings[0] + v.ratings[0]) / 2 - o.work102;
    if (g <= 0) return;
    if (GMRandom(std::min<int32_t>(g, kGMRandomMaxRange)) <= o.ratings[13]) return;
  }
  // The roll is drawn for an injured victim too, though its result is then ignored. Moving it
  // behind the injury test would shift the sequence of random draws that follows.
  const int r = RULCheckPenaltyRoll(&o);
  if (r > 6 && c == 0) return;

  const bool hurt = c != 0;
  int type = 0;
  int severity = kSevMinor;
  switch (animid) {
    case 1029:
    case 1030:
    case 1031: {
      // The way the victim is falling selects the type, so his current animation is read, not the
      // offender's.
      const int32_t fall = currentanim(v);
      type = (fall == 786 || fall == 787) ? 26 : (fall == 774 || fall == 780) ? 25 : 17;
      if (hurt) severity = kSevMajor | kSevMisconduct;
      else if (v.work102 > 40) severity = type == 17 ? kSevDoubleMinor : kSevMajor;
      break;
    }
    case 1032: type = 33; severity = kSevMajor | kSevMisconduct; break;
    case 1033: type = 15; severity = hurt ? kSevMajor | kSevMisconduct : kSevMinor; break;
    case 1034: type = 16; severity = hurt ? kSevDoubleMinor : kSevMinor; break;
    case 1035:
      type = 22;
      severity = c == 1 ? kSevDoubleMinor : c == 2 ? kSevMajor | kSevMisconduct : kSevMinor;
      break;
    case 1036:
    case 1037: type = 23; severity = hurt ? kSevMajor : kSevMinor; break;
    case 1043:
    case 1044:
    case 1045: {
      static constexpr int kPick[3] = {16, 14, 19};
      type = kPick[GMRandom(3)];
      break;
    }
    default: {
      const int v100 = GMRandom(100);
      type = (v100 & 1) ? 16 : (v100 & 2) ? 14 : (v100 & 4) ? 19 : 0;
      // Draws above 25 call nothing. Of 0 to 25, the 13 odd ones give type 16, six (2, 6, 10 and
      // so on) give 14, three (4, 12, 20) give 19, and 0, 8, 16 and 24 give none.
      if (v100 > 25) type = 0;
      break;
    }
  }
  if (type != 0) RULCallPenalty(&o, type, severity);
}

GameObject* RULChooseScapegoat(const GameObject* goalie) {
  if (!goalie || !isplayer(goalie->index)) return nullptr;
  const int first = GOSide(*goalie) * 6;
  int32_t keys[6];
  int32_t values[6];
  int32_t n = 0;
  for (int i = first; i < first + 6; ++i) {
    const GameObject& o = gameobjects[i];
    if (o.position <= 0 || !hasslot(o) || stateof(o) != kRosterOnIce || (o.flags2 & kObjCalled))
      continue;
    const uint8_t* r = o.ratings;
    // ratings[4] counts reversed and double: 15 adds nothing, 5 adds 20. The other ratings add
    // their plain value.
    keys[n] = (15 - r[4]) * 2 + r[0] + r[1] + r[2] + r[5] + r[7] + r[9] + r[10] + r[11] + r[13];
    values[n] = i;
    ++n;
  }
  if (n == 0) return nullptr;
  shellsort(n, keys, values);
  // The last entry after the sort is taken, so the choice depends on the order shellsort leaves.
  return &gameobjects[values[n - 1]];
}

// Serves one queue entry. Every path erases it and records the stoppage, except the first failure
// to find a server, which leaves it queued for another try.
void RULServePenalty(int index) {
  if (index < 0 || index >= kWhistleQueueSize) return;
  WhistleEntry& e = matchstate.whistlequeue[index];
  // Type and severity are copied first because e refers into the queue, and erasing the entry
  // moves the next one under that reference.
  const int type = e.type;
  const int severity = e.severity & 0x7F;
  if (!RULEntryHasPlayer(e.object)) {
    erasequeueentry(index);
    RULRecordStoppage(type);
    return;
  }
  GameObject& player = gameobjects[RULEntryObject(e.object)];

  // Ejection comes before the choice of server. The ejected player then fails onicerbench below,
  // so a major with misconduct is served by a team-mate.
  if (severity & kSevMisconduct) {
    if (onicerbench(player)) {
      remembercontroller(player);
      setstate(player, kRosterEjected);
      AISetObjective(&player, kObjGameMisconduct);
    }
  }
  const int minutes = RULPenaltyMinutes(type, severity);
  if (minutes < 0) {
    // A game misconduct alone, or a severity without time: nobody serves
    // time, so no state word can go negative.
    erasequeueentry(index);
    RULRecordStoppage(type);
    return;
  }
  remembercontroller(player);

  GameObject* server = &player;
  if (player.position == 0 || !onicerbench(player)) {
    server = RULChooseScapegoat(&player);
    if (!server) {
      if (!(e.severity & kSevRetry)) {
        // Nobody can serve it yet: the queue service tries once more on the
        // next tick (the entry stays noticed, so the service does not wait
        // for the watch, which is off while the queue is served).
        e.object = static_cast<uint8_t>(e.object | kWhistleNoticed);
        e.severity = static_cast<uint8_t>(e.severity | kSevRetry);
        return;
      }
      // Still nobody: the penalty counts, but no one goes to the box and
      // the stoppage goes on.
      EVPenaltyStats(&player, type, minutes, 0);
      erasequeueentry(index);
      RULRecordStoppage(type);
      return;
    }
  }
  // The statistics go to the offender even when someone else sits out the time.
  EVPenaltyStats(&player, type, minutes, 0);

  int16_t state = RULNewPenaltyState(minutes * 60);
  // This must run before the slot is appended, since it reads the length of the server's box list,
  // and before the state is stored, since it may add kPenCoincidental to it.
  markcoincidental(index, *server, state);
  setstate(*server, state);
  appendtolist(ownteam(*server), server->rosterslot);
  AISetObjective(server, kObjPenalty);
  erasequeueentry(index);
  RULRecordStoppage(type);
}

// Rebuilds onice from the state words and ends the "new" phase of each penalty. Until then 120
// seconds reads as 1144 under kPenSecondsMask, because kPenNew (0x400) lies inside the mask.
void RULRecountStrengths() {
  for (TeamInGame& team : teamingame) {
    int skaters = 6;
    for (int slot = 19; slot >= 0; --slot) {
      int16_t s = team.rosterstate[slot];
      if (!RULIsPenaltyState(s)) continue;
      s = static_cast<int16_t>(s & ~kPenNew);
      team.rosterstate[slot] = s;
      if (s & (kPenCoincidental | kPenServed | kPenBit9)) continue;
      // A team never drops below 4: three ordinary penalties count 6, 5, 4, 4, and the third waits
      // its turn in the box list.
      if (skaters > 4) --skaters;
    }
    team.onice = static_cast<int16_t>(skaters);
  }
}

void RULPenaltySecond() {
  // The flags are set before the countdowns, which can bring a player back and raise onice; this
  // second is therefore counted with the strengths it was played at.
  RULPowerPlayFlags();
  EVCountPowerPlayTime();
  EVCountZoneTime();
  RULBoxCountdown(teamingame[0]);
  RULBoxCountdown(teamingame[1]);
}

// Reports the start of a power play once, when kSitPowerPlay goes from clear to set. If the
// advantage passes directly to the other team, the flag is cleared first so that the new power
// play is reported too.
void RULPowerPlayFlags() {
  uint8_t& f = matchstate.situationflags;
  const int home = teamingame[0].onice;
  const int away = teamingame[1].onice;
  if (home == away) {
    f = static_cast<uint8_t>(f & ~kSitPowerPlay);
    return;
  }
  const int adv = home > away ? 0 : 1;
  if (adv == 0 && (f & kSitAwayAdvantage))
    f = static_cast<uint8_t>(f & ~(kSitAwayAdvantage | kSitPowerPlay));
  if (adv == 1 && !(f & kSitAwayAdvantage))
    f = static_cast<uint8_t>((f | kSitAwayAdvantage) & ~kSitPowerPlay);
  if (f & kSitPowerPlay) return;
  f = static_cast<uint8_t>(f | kSitPowerPlay);
  EVPowerPlayStart(&teamingame[adv], &teamingame[1 - adv]);
  matchparts.EVPowerPlayCall();
}

// Takes one second off the first two valid penalties. With slots 4, 9 and 15 listed and 4 on his
// last second, 4 is removed, 9 moves up and is counted next, and 15 loses nothing until the
// following second.
void RULBoxCountdown(TeamInGame& team) {
  auto list = RULBoxList(team);
  // Counted before any removal, so the test for a waiting third penalty sees the list as it stood
  // at the start of the second.
  const int listed = RULBoxListCount(team);
  int taken[2];
  int ntaken = 0;
  int place = 0;
  while (ntaken < 2 && place < 20 && list[place] != kBoxEnd) {
    const int slot = list[place];
    if (slot >= 20 || !RULIsPenaltyState(team.rosterstate[slot])) {
      removefromlist(list, place);  // not a penalised player: nothing to count
      continue;
    }
    int16_t s = team.rosterstate[slot];
    // The coincidental flag is saved in bit 7 of the slot because the state loses it when the time
    // runs out, and RULPenaltyExpiry needs it to leave the strengths alone.
    taken[ntaken++] = slot | ((s & kPenCoincidental) ? 0x80 : 0);
    if ((s & kPenSecondsMask) != 0) s = static_cast<int16_t>(s - 1);
    const bool up = (s & kPenSecondsMask) == 0;
    // kPenServed keeps the word above 0 at zero seconds; a plain 0 would no longer pass as a
    // penalty state and RULPenaltyExpiry would ignore the player.
    if (up) s = static_cast<int16_t>((s | kPenServed) & ~(kPenMajor | kPenDoubleMinor | kPenCoincidental));
    team.rosterstate[slot] = s;
    if (up) {
      removefromlist(list, place);
      // The place is not advanced, since the next listed slot has just moved into it.
      continue;
    }
    ++place;
  }
  if (ntaken == 1) {
    RULPenaltyExpiry(team, taken[0]);
  } else if (ntaken == 2) {
    // While a third penalty waits, the first player whose time is up stays
    // in the box and the team stays short.
    if (listed <= 2) RULPenaltyExpiry(team, taken[0]);
    RULPenaltyExpiry(team, taken[1]);
  }
}

void RULPenaltyExpiry(TeamInGame& team, int slot) {
  // A coincidental penalty never cost a skater, and a team already at 6 has nobody to add.
  if ((slot & 0x80) || team.onice >= 6) return;
  slot &= 0x7F;
  if (slot >= 20) return;
  const int16_t state = team.rosterstate[slot];
  if (!RULIsPenaltyState(state)) return;
  const int s = state & kPenSecondsMask;
  if (s < 90) matchparts.EVPenaltyExpiringCall(&team, slot, s);
  if (s > 5) return;
  matchparts.EVBoxCameraCue(&team);
  // The goalie of the other team, the one with the advantage, gives the signal in each of the last
  // five seconds and at zero.
  goaliestickbang(teamingame[1 - TeamSide(team)]);
  if (s == 0) {
    RULReturnFromBox(team, slot);
    matchparts.EVFullStrengthCall(&team);
  }
}

void RULReturnFromBox(TeamInGame& team, int slot) {
  const int side = TeamSide(team);
  GameObject* object = nullptr;
  for (int i = side * 6; i < side * 6 + 6 && !object; ++i)
    if (gameobjects[i].position < 0) object = &gameobjects[i];
  // With no free object on the side nothing is changed, neither onice nor the flags.
  if (!object) return;
  for (TeamInGame& t : teamingame) {
    t.sideflags = static_cast<uint8_t>(t.sideflags | kSideChangePending);
    t.coachflags = static_cast<uint8_t>(t.coachflags | kCoachRebuildLines);
  }
  // The count is raised before the table lookup, which expects the strength after the return. From
  // 4 it becomes 5 and gives position 3; with the net empty the index is 6 and gives position 5.
  if (team.onice < 6) team.onice = static_cast<int16_t>(team.onice + 1);
  const int place = std::clamp(team.onice + (team.linestate < 0 ? 1 : 0), 0, 7);
  object->position = ReturnPositionTable[place];
  AIResetToPosition(object);
  matchparts.LUAssignRosterPlayer(object, slot);
  object->flags2 = static_cast<uint8_t>(object->flags2 | kObjLeavingIce);
}

void RULReleaseOnGoal(int t) {
  if (t != 0 && t != 1) return;
  TeamInGame& scorers = teamingame[t];
  TeamInGame& other = teamingame[1 - t];
  auto list = RULBoxList(other);
  // This is a place in the box list, not a roster slot. Only a short-handed side has one, and
  // coincidental penalties and majors are passed over.
  int found = -1;
  if (scorers.onice > other.onice) {
    for (int place = 0; place < 20 && list[place] != kBoxEnd && found < 0; ++place) {
      const int slot = list[place];
      if (slot >= 20 || !RULIsPenaltyState(other.rosterstate[slot])) continue;
      if (!(other.rosterstate[slot] & (kPenCoincidental | kPenMajor))) found = place;
    }
  }
  // The number of delayed minors the goal still wipes out: none if a boxed player benefits,
  // otherwise one. With nobody to release and two minors pending against the side scored on, the
  // first is dropped and the second kept.
  int n = found >= 0 ? 0 : 1;

  // The delayed calls at the moment of the goal: kept in order, the rest
  // dropped.
  MatchState& ms = matchstate;
  // An overtime goal that settles the score ends the need for delayed calls, so all of them are
  // dropped.
  const bool decided = ms.period > 2 && teamingame[0].score != teamingame[1].score;
  WhistleEntry kept[kWhistleQueueSize] = {};
  int nkept = 0;
  for (int i = 0; i < kWhistleQueueSize && ms.whistlequeue[i].type != 0; ++i) {
    const WhistleEntry& e = ms.whistlequeue[i];
    const int sev = e.severity & 0x7F;
    const bool hasplayer = RULEntryHasPlayer(e.object);
    bool keep = false;
    if (!decided) {
      if (sev & (kSevMajor | kSevMisconduct)) {
        keep = true;
      } else if (sev & (kSevMinor | kSevDoubleMinor)) {
        if (hasplayer && GOSide(gameobjects[RULEntryObject(e.object)]) == t) keep = true;
        else if (n == 0) keep = true;
        else --n;
      }
    }
    // A dropped call also takes back the player's called flag; left set, it would keep the contact
    // judgments from calling him.
    if (keep) kept[nkept++] = e;
    else if (hasplayer) setcalled(gameobjects[RULEntryObject(e.object)], false);
  }
  for (int i = 0; i < kWhistleQueueSize; ++i) ms.whistlequeue[i] = kept[i];

  if (scorers.onice > other.onice && found >= 0) {
    const int slot = list[found];
    const int16_t s = other.rosterstate[slot];
    // Up to 120 seconds the penalty ends and the player returns. With more, say 200 left of a
    // double minor, the time is cut to 120, the flags stay and he remains in the box.
    if ((s & kPenSecondsMask) <= 120) {
      other.rosterstate[slot] = kPenServed;
      removefromlist(list, found);
      RULReturnFromBox(other, slot);
    } else {
      other.rosterstate[slot] = static_cast<int16_t>((s & ~kPenSecondsMask) | 120);
    }
  }
  for (TeamInGame& team : teamingame)
    team.sideflags = static_cast<uint8_t>(team.sideflags | kSideChangePending);
}

void RULPenaltyShotStart() {
  MatchState& ms = matchstate;
  // A second call would otherwise save the centre spot set below over the real faceoff spot.
  if (ms.penshotsetup) return;
  ms.penshotsetup = 1;
  if (isplayer(ms.penshooter)) {
    // Objects 6 to 11 belong to the away side. The roster slot is stored as well as the object
    // index.
    ms.penshooteraway = ms.penshooter > 5 ? 1 : 0;
    ms.penshooterslot = gameobjects[ms.penshooter].rosterslot;
  }
  ms.savedfaceoffx = ms.faceoffx;
  ms.savedfaceoffz = ms.faceoffz;
  teamingame[0].onice = 1;
  teamingame[1].onice = 1;
  ms.faceoffx = 0;
  ms.faceoffz = 0;
  matchparts.EVPenaltyShotAwarded();
}

void RULPenaltyShotEnd() {
  MatchState& ms = matchstate;
  // Both flags are required and then cleared, so the shot ends once even if this is called again.
  if (!ms.penshotlive || !ms.penshotsetup) return;
  ms.penshotlive = 0;
  ms.penshotsetup = 0;
  ms.penshooter = -1;
  matchparts.RULWhistle(&gameobjects[kPuck], kStopNoReferee, 0);
  // The spot saved by RULPenaltyShotStart goes to holderx and holderz, after the whistle and
  // before the referee is sent for the pickup.
  ms.holderx = ms.savedfaceoffx;
  ms.holderz = ms.savedfaceoffz;
  GameObject& referee = gameobjects[kReferee];
  referee.countdown = 0;
  AISetObjective(&referee, kObjRefPickup);
}
