#include "match/rules.h"

#include <cstdlib>

#include "ai/aiservices.h"
#include "ai/objectives.h"
#include "arena/arena.h"
#include "arena/present.h"
#include "match/calltrace.h"
#include "match/cues.h"
#include "match/gameflow.h"
#include "match/gameloop.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/penalties.h"
#include "match/playgame.h"
#include "match/random.h"
#include "match/refereeai.h"

namespace {

constexpr int kObjPuckNothing = 64;
constexpr int kObjPuckNormal = 65;
constexpr int kObjPuckFaceoff = 66;
constexpr int kObjPuckFaceoff2 = 67;
constexpr int kObjPuckCupControl = 68;
constexpr int kObjInitPeriod = 1;
constexpr int kObjRefCallPenalty = 54;
constexpr int kObjRefPointGoal = 55;

// Second flag byte bit 4: called for a penalty in this stoppage.
constexpr uint8_t kObjCalled = 0x10;
// Third flag byte bit 1: the referee's arm is raised.
constexpr uint8_t kRefArmRaised = 0x02;
// Puck's second flag byte bit 0: a fight is on.
constexpr uint8_t kPuckFight = 0x01;
// Second flag byte bit 0 of a player: in a fight.
constexpr uint8_t kObjFighting = 0x01;

int topobjective(const GameObject& o) { return o.objcodes[o.objindex & 7]; }
bool playdead() { return (matchstate.playflags & kPlayStopped) != 0; }
bool faceoffpending() { return (matchstate.playflags & kPlayFaceoffPending) != 0; }
bool shootout() { return PGGameMode() == kModeShootout; }

WhistleEntry* queue() { return matchstate.whistlequeue; }

void eraseentry(int index) {
  // Later entries move up so that the queue stays ended by its first empty
  // entry.
  WhistleEntry* q = queue();
  for (int i = index; i < kWhistleQueueSize - 1; ++i) q[i] = q[i + 1];
  q[kWhistleQueueSize - 1] = WhistleEntry{};
}

// The player an entry names, or null for the puck's entries.
GameObject* entryplayer(const WhistleEntry& e) {
  return RULEntryHasPlayer(e.object) ? &gameobjects[RULEntryObject(e.object)] : nullptr;
}

bool homeplayer(int index) { return index < 6; }

// Attacks the +z goal: the first flag byte's bit 7.
bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }

bool clockatzero() { return matchstate.secondsleft == 0 && matchstate.tickcountdown == 0; }

// The clock's own whistle (the end of the period or of the game) is queued.
bool queueholdsclockcall() {
  for (int i = 0; i < kWhistleQueueSize && queue()[i].type != 0; ++i)
    if (queue()[i].type == kStopPeriodEnd || queue()[i].type == kStopGameEnd) return true;
  return false;
}

bool queueholdspenalty() {
  for (int i = 0; i < kWhistleQueueSize && queue()[i].type != 0; ++i)
    if (queue()[i].severity != 0) return true;
  return false;
}

void raisearm() {
  GameObject& referee = gameobjects[kReferee];
  referee.flags3 = static_cast<uint8_t>(referee.flags3 | kRefArmRaised);
  PARefSignalVariant(&referee);
}

void snapspot(int16_t& x, int16_t& z) {
  if (x >= 1056) x = 1056;
  if (x <= -1056) x = -1056;
  if (z >= 2352) {
    x = static_cast<int16_t>(x < 0 ? -1056 : 1056);
    z = 3312;
  } else if (z <= -2352) {
    x = static_cast<int16_t>(x < 0 ? -1056 : 1056);
    z = -3312;
  }
  // A call against a team in its attacking zone faces off outside it.
  for (int i = 0; i < kWhistleQueueSize && queue()[i].type != 0; ++i) {
    const GameObject* p = entryplayer(queue()[i]);
    if (!p) continue;
    const bool plus = attacksplusz(*p);
    if ((plus && z >= 1412) || (!plus && z <= -1412)) {
      z = static_cast<int16_t>(z > 0 ? 1152 : -1152);
      x = static_cast<int16_t>(x >= 0 ? 1056 : -1056);
    }
  }
}

void notice(WhistleEntry& e) {
  if (e.object & kWhistleNoticed) return;
  e.object = static_cast<uint8_t>(e.object | kWhistleNoticed);
  const int hold = shootout() ? kStoppageHoldShootout : kStoppageHold;
  if (matchstate.refsignalhold < hold) matchstate.refsignalhold = static_cast<int16_t>(hold);
  matchstate.delayedcall = kPenaltyHold;
}

void holdrunsout() {
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags & ~kPlayDelayedCall);
  if (!queueholdspenalty()) return;
  matchstate.delayedcall = -1;
  matchstate.penaltystoppage = 1;
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags | kSitReplayPaused);
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = -1;
  if (topobjective(puck) == kObjPuckNormal) matchparts.AIPushObjective(&puck, kObjPuckNothing);
}

// A stoppage that ends with the clock at 0:00 when the period's end has
// not been called for it (a penalty shot taken at 0:00, or a call noticed
// on the tick the clock ran out, before the horn could sound on live play):
// there is no face-off to come, so the period ends now, as at any 0:00.
// Its whistle is served as a stoppage of its own.
bool periodendsnow() {
  const MatchState& ms = matchstate;
  if (!clockatzero() || shootout() || (ms.playflags & kPlayGameOver)) return false;
  // A penalty shot set up is what the face-off set-up runs next.
  if (ms.penshotsetup) return false;
  // The clock's call, when made, is served last and recorded; a stoppage
  // that served penalties drops it unrecorded, but the game flow ends the
  // period after presenting a penalty at 0:00.
  if (ms.penaltystoppage != 0) return false;
  if (ms.stoppagetype == kStopPeriodEnd || ms.stoppagetype == kStopGameEnd || queueholdsclockcall()) return false;
  GLPeriodHorn();
  return true;
}

// The stoppage is over: nothing left to serve and nothing announced.
void stoppageover() {
  if (periodendsnow()) return;
  matchparts.RULRecountStrengths();
  if (matchstate.penaltystoppage != 0 && teamingame[0].onice != teamingame[1].onice)
    matchparts.EVPowerPlayCall();
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags & ~kPlayFaceoffPending);
  GameObject& puck = gameobjects[kPuck];
  const int top = topobjective(puck);
  if (top != kObjPuckFaceoff && top != kObjPuckFaceoff2) AISetObjective(&puck, kObjPuckFaceoff);
  matchstate.penaltywork243 = 0;
  matchparts.EVStoppageDone();
}

}  // namespace

int RULQueueCount() {
  int n = 0;
  while (n < kWhistleQueueSize && queue()[n].type != 0) ++n;
  return n;
}

int RULPenaltyEligible(const GameObject* player) {
  if (!player || player->index >= 12) return 0;
  const int side = GOSide(*player);
  const TeamInGame& team = teamingame[side];
  auto available = [&](const int8_t* list, int more) {
    int count = 0;
    for (int i = 0; i < 18 && list[i] >= 0; ++i) {
      if (list[i] >= 20) continue;
      const int16_t state = team.rosterstate[list[i]];
      if (state == kRosterOnIce || state == kRosterBench) ++count;
    }
    return count > more ? 1 : 0;
  };
  const int8_t* defence = matchparts.LINEPositionList(side, kListDefenceByDefence);
  for (int i = 0; i < 18 && defence[i] >= 0; ++i)
    if (defence[i] == player->rosterslot) return available(defence, 2);
  return available(matchparts.LINEPositionList(side, kListForwardsByAttack), 4);
}

void RULCallPenalty(GameObject* player, int type, int severity) {
  if (playdead() && !(matchstate.injurystoppage != 0 && severity != 0)) return;
  if (matchstate.penshotlive) return;
  if (type == kStopIcing) {
    matchparts.RULWhistle(player, type, severity);
    return;
  }
  if (type == kStopOffside || type == kStopTwoLine) {
    const uint32_t option = type == kStopOffside ? kRulesOffside : kRulesTwoLine;
    if (rulesoptions & option) matchparts.RULWhistle(player, type, severity);
    return;
  }
  // A penalty needs an offender; a plain stoppage without a player has
  // nobody to roll for.
  if (!player || player->index >= 12) {
    if (type < kStopFirstPenalty) matchparts.RULWhistle(player, type, severity);
    return;
  }
  if (matchstate.boxcount[GOSide(*player)] >= 8) return;
  if (!RULPenaltyEligible(player)) return;
  if (GMRandom(100) < 20 * RulesPenaltyFrequency(rulesoptions))
    matchparts.RULWhistle(player, type, severity);
}

void RULWhistle(GameObject* player, int type, int severity) {
  CallTrace("RULWhistle", type);
  if (matchstate.penaltystoppage != 0) return;
  // A penalty shot called once the clock's whistle has gone was called after
  // the horn: the period is over and no shot is taken.
  if (type == kStopPenaltyShot && queueholdsclockcall()) return;
  if (type < kStopFirstPenalty) matchstate.stoppagetype = static_cast<int16_t>(type);
  matchparts.EVWhistleCrowd(player && player->index < 12 ? player : nullptr, type, severity != 0 ? 1 : 0);

  const int count = RULQueueCount();
  if (count >= kWhistleQueueSize) return;
  int place = count;
  if (type == kStopPenaltyShot && count > 0) {
    // The penalty shot is served after everything else: the queue is
    // served from its end.
    queue()[count] = queue()[0];
    place = 0;
  }
  // A call without a player (the clock's whistles, a puck out before any
  // touch) names the puck; nothing below may index a player for it.
  const bool hasplayer = player && player->index < 12;
  WhistleEntry& e = queue()[place];
  e.type = static_cast<uint8_t>(type);
  e.object = hasplayer ? player->index : kWhistleNoPlayer;
  e.severity = static_cast<uint8_t>(severity);

  if (hasplayer && player->rosterslot < 18 &&
      ((severity & kSevMajor) || type == 29) && !(severity & kSevMisconduct)) {
    TeamInGame& team = teamingame[GOSide(*player)];
    uint8_t& majors = team.slotvalues[player->rosterslot];
    majors = static_cast<uint8_t>(majors + 1);
    if (type != 29 && type != 16 && majors >= 3)
      e.severity = static_cast<uint8_t>(e.severity | kSevMisconduct);
  }

  if (severity == 0) {
    matchparts.EVStoppageCall(hasplayer ? player : nullptr, type);
    return;
  }
  if (!hasplayer) {
    // A penalty against nobody cannot be served.
    e = WhistleEntry{};
    return;
  }
  if (player->flags2 & kObjCalled) {
    e = WhistleEntry{};  // one penalty per player per stoppage
    return;
  }
  player->flags2 = static_cast<uint8_t>(player->flags2 | kObjCalled);
  matchparts.EVPenaltySpeech(player, type);
}

void RULWatchQueue() {
  if (matchstate.penaltystoppage != 0) return;
  for (int i = 0; i < kWhistleQueueSize && queue()[i].type != 0; ++i) {
    WhistleEntry& e = queue()[i];
    if (!faceoffpending()) {
      if (playdead() || e.severity == 0 || e.type == 28 || e.type == 29) {
        RULSetFaceoffSpot(i);
      } else {
        // A penalty while play is live: the delayed call.
        const GameObject& puck = gameobjects[kPuck];
        const int carrier = puck.carrier;
        const int offender = RULEntryObject(e.object);
        const bool teammate = carrier >= 0 && carrier < 12 && homeplayer(carrier) == homeplayer(offender);
        if (!teammate) {
          if (!(matchstate.playflags & kPlayDelayedCall)) {
            matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayDelayedCall);
            matchparts.EVDelayedPenaltyCall(entryplayer(e));
          }
          raisearm();
          continue;
        }
        matchstate.penaltywork239 = kDelayedPreHold;
        raisearm();
        RULSetFaceoffSpot(i);
      }
    }
    notice(e);
  }
}

void RULSetFaceoffSpot(int index) {
  if (index < 0 || index >= kWhistleQueueSize) return;
  const WhistleEntry& e = queue()[index];
  if (!playdead()) {
    matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayStopped);
    GFSetStoppage(matchstate.stoppagetype);
    int16_t x = 0;
    int16_t z = 0;
    if (e.type != kStopGoal) {
      x = matchstate.holderx;
      z = matchstate.holderz;
      if (e.type != kStopPuckOut && e.type != kStopTwoLine) {
        const GameObject& puck = gameobjects[kPuck];
        x = static_cast<int16_t>(puck.ix);
        z = static_cast<int16_t>(puck.iz);
        if (e.type == kStopOffside && std::abs(z) < 1412) z = static_cast<int16_t>(z >= 0 ? 1412 : -1412);
        if (e.type == kStopIcing) {
          const GameObject* p = entryplayer(e);
          z = static_cast<int16_t>(p && attacksplusz(*p) ? -4800 : 4800);
        }
      }
    }
    if (matchstate.penshottaken) {
      x = matchstate.savedfaceoffx;
      z = matchstate.savedfaceoffz;
    }
    snapspot(x, z);
    matchstate.faceoffx = x;
    matchstate.faceoffz = z;
  }
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayFaceoffPending);
  matchstate.refsignalhold = 0;
  matchparts.EVWhistleBlown(e.type);
}

void RULPenaltyClock() {
  MatchState& ms = matchstate;
  ms.tickflags = static_cast<uint8_t>(ms.tickflags & ~kTickSecond);
  if (playdead() || ms.penshotlive) return;
  ms.secondpulse = static_cast<int16_t>(ms.secondpulse - 1);
  if (ms.secondpulse >= 0) return;
  ms.tickflags = static_cast<uint8_t>(ms.tickflags | kTickSecond);
  ms.secondpulse = static_cast<int16_t>(ms.secondpulse + 16);
  matchparts.RULPenaltySecond();
}

void RULPenaltyTick() {
  CallTrace("RULPenaltyTick");
  RULPenaltyClock();
  RULWatchQueue();
  if (!playdead()) return;
  MatchState& ms = matchstate;
  if (ms.delayedcall >= 0) {
    ms.delayedcall = static_cast<int16_t>(ms.delayedcall - 1);
    if (ms.delayedcall < 0) ms.situationflags = static_cast<uint8_t>(ms.situationflags | kSitReplayPaused);
  }
  if (!faceoffpending()) return;
  if (ms.refsignalhold < 0) {
    RULServeQueue();
    return;
  }
  ms.penaltywork239 -= 1;
  if (ms.penaltywork239 >= 0) return;
  ms.penaltywork239 = 0;
  ms.refsignalhold = static_cast<int16_t>(ms.refsignalhold - 1);
  if (ms.refsignalhold < 0) holdrunsout();
}

void RULServeQueue() {
  const GameObject& puck = gameobjects[kPuck];
  if (puck.flags2 & kPuckFight) return;
  if (topobjective(puck) == kObjPuckCupControl) return;
  if (topobjective(gameobjects[kReferee]) == kObjInitPeriod) return;

  while (RULQueueCount() > 0) {
    const int count = RULQueueCount();
    uint8_t more = 0;
    for (int i = 1; i < count; ++i)
      if (queue()[i].severity != 0) more = 1;
    matchstate.penaltywork243 = more;

    const int last = count - 1;
    WhistleEntry& e = queue()[last];
    GameObject* player = entryplayer(e);
    if (!(e.object & kWhistleNoticed)) {
      if (player && player->position >= 0) return;
      eraseentry(last);
      continue;
    }
    if (player && (player->flags2 & kObjFighting)) return;
    e.object = static_cast<uint8_t>(e.object & ~kWhistleNoticed);
    const int type = e.type;
    if (type == kStopPenaltyShot) {
      matchparts.RULPenaltyShotStart();
      eraseentry(last);
      RULRecordStoppage(kStopPenaltyShot);
      matchparts.EVSetAnnouncementHold(kAnnounceHold);
      return;
    }
    // A penalty being assessed goes into the game event log, which also
    // holds the referee while it is announced (the announcer's clip itself
    // comes with the statistics once it is served); a goalie's penalty
    // waiting a second time for a skater was logged on its first try.
    if (e.severity != 0 && player && !(e.severity & kSevRetry)) {
      EVLogPenalty(player, type, e.severity);
      EVPenaltyFlowFlag();
    }
    if (e.severity == 0 || !player) {
      eraseentry(last);
      if (matchstate.penaltystoppage == 0 || type == kStopGoal) {
        RULRecordStoppage(type);
        return;
      }
      continue;
    }
    matchparts.RULServePenalty(last);
    return;
  }
  if (evannouncehold < 0) stoppageover();
}

void RULRecordStoppage(int type) {
  if (type == kStopNoReferee) return;
  matchstate.stoppagetype = static_cast<int16_t>(type);
  matchstate.stoppagework = 1;
  GFSetStoppage(type);
  // A goal call he still owes is queued before his pointing is replaced.
  AIRefQueueOwedGoalCall(&gameobjects[kReferee]);
  AISetObjective(&gameobjects[kReferee], type == kStopGoal ? kObjRefPointGoal : kObjRefCallPenalty);
}

void RULRefereeEyes() {
  if (RulesPenaltyFrequency(rulesoptions) == 0) PMSetEyesClosed(GOModel(gameobjects[kReferee]), 1);
}
