/*
 * Keeps the running counters and the event log of one match inside the block that gamestats points
 * to. A writer first asks recording(), which needs that pointer set and no replay running, and
 * then finds the side's or the roster slot's counters through teamstats() and entryof(). Log
 * records are built by timed() or by hand and stored by append(), the one place that moves the log
 * count. Some writers also pass the event on through the matchparts hooks, so a replay silences
 * those calls too, except the hold and the summary in EVLogPenalty.
 */
#include "match/gamestats.h"

#include "arena/replay.h"
#include "match/matchparts.h"
#include "match/objects.h"

GameStatsPart* gamestats = nullptr;

namespace {

constexpr int kBlueLine = 1412;

// Statistics change only in live play, never while a replay re-runs ticks.
bool recording() { return gamestats != nullptr && !RPInPlayback(); }

// Counters are packed fields that may sit at odd addresses: they are read
// and written by value, never through a reference.
template <class T>
T plus(T counter, int by = 1) {
  // The sum is made as int and narrowed back to the counter's type, so a uint8_t field at 255 plus
  // 1 stores 0.
  return static_cast<T>(counter + by);
}

// Keeps just the low bit of side, so the index stays in 0-1. It dereferences gamestats, so callers
// check recording() first.
TeamGameStats& teamstats(int side) { return gamestats->teams[side & 1]; }

// The entry of an object's roster slot, or null when it has none.
PlayerGameStats* entryof(const GameObject& o) {
  // The table holds 20 entries per side; a slot of 20 or more gets null, which callers must test
  // or rule out beforehand.
  if (o.rosterslot >= 20) return nullptr;
  return &gamestats->players[GOSide(o)][o.rosterslot];
}

int append(const GameEvent& record) {
  if (!recording()) return 0;
  GameEventLog& log = gamestats->eventlog;
  // Valid indexes are 0-255. A count outside them leaves the log untouched, and the caller gets 0.
  if (log.count < 0 || log.count >= kEventLogCapacity) return 0;
  log.events[log.count] = record;
  log.count = static_cast<int16_t>(log.count + 1);
  return 1;
}

// Splits the clock into minutes and seconds: 754 gives 12 and 34, and a negative time is stored as
// 0:00. Bytes 4-7 start at zero for the caller to fill.
GameEvent timed(int secondsleft, int periodcount, uint8_t kind) {
  GameEvent e{};
  const int s = secondsleft < 0 ? 0 : secondsleft;
  e.minutes = static_cast<uint8_t>(s / 60);
  e.seconds = static_cast<uint8_t>(s % 60);
  e.period = static_cast<uint8_t>(periodcount);
  e.kind = kind;
  return e;
}

}  // namespace

void EVResetState() { gamestats = nullptr; }

int PGSShots(const PlayerGameStats& entry) { return static_cast<int>(entry.packed & kPGSShotsMask); }

int PGSHits(const PlayerGameStats& entry) {
  return static_cast<int>((entry.packed >> kPGSHitsShift) & kPGSHitsMask);
}

void PGSAddShot(PlayerGameStats& entry) {
  // The mask drops the carry out of bit 13: shots at 16383 go to 0 instead of adding one to the
  // hits that start at bit 14.
  const uint32_t shots = (entry.packed + 1) & kPGSShotsMask;
  entry.packed = (entry.packed & ~kPGSShotsMask) | shots;
}

void PGSAddHit(PlayerGameStats& entry) {
  // Hits are shifted down, raised and masked before going back, so 8191 wraps to 0 without
  // reaching the goal flags at bits 27-28.
  const uint32_t hits = (((entry.packed >> kPGSHitsShift) & kPGSHitsMask) + 1) & kPGSHitsMask;
  entry.packed = (entry.packed & ~(kPGSHitsMask << kPGSHitsShift)) | (hits << kPGSHitsShift);
}

int AddGoalEvent(int secondsleft, int periodcount, int side, int scorer, int assist1, int assist2,
                 int strength) {
  // The mask keeps strength within the three goal flags, away from the kind bits. A power-play
  // goal into an empty net is 1 + 4, giving kind 0x25.
  GameEvent e = timed(secondsleft, periodcount, static_cast<uint8_t>(kEventGoal | (strength & 7)));
  e.who.side = static_cast<uint8_t>(side);
  e.who.player = static_cast<uint8_t>(scorer);
  // An absent assist (-1) reads 255.
  e.assist1 = static_cast<uint8_t>(assist1);
  e.assist2 = static_cast<uint8_t>(assist2);
  return append(e);
}

int EVAddPenalty(int secondsleft, int periodcount, int side, int slot, uint8_t code,
                 uint8_t flags) {
  GameEvent e = timed(secondsleft, periodcount, kEventPenalty);
  e.who.side = static_cast<uint8_t>(side);
  e.who.player = static_cast<uint8_t>(slot);
  e.code = code;
  e.pflags = flags;
  return append(e);
}

int EVAddPeriod(int periodcount, int16_t value) {
  // append() checks this too, but the log is read below, before that call, and gamestats may be
  // null.
  if (!recording()) return 0;
  const GameEventLog& log = gamestats->eventlog;
  // Bytes 6 and 7 keep what the log held there.
  GameEvent e{};
  if (log.count >= 0 && log.count < kEventLogCapacity) e = log.events[log.count];
  e.minutes = 0;
  e.seconds = 0;
  e.period = static_cast<uint8_t>(periodcount);
  e.kind = kEventPeriod;
  // Shares bytes 4-5 with who, so a period record has no side or player; readers must look at kind
  // first.
  e.value = value;
  return append(e);
}

uint8_t EVPenaltyCode(int type, int duration) {
  if (type == 29) return 0x50;
  uint8_t durationclass = 0;
  // Bit 0x10 is left out of the class because EVPenaltyFlags reports it: a duration of 18 is
  // classed as 2 and gets flags 0x81.
  switch (duration & ~0x10) {
    case 2: durationclass = 0x20; break;
    case 4: durationclass = 0x40; break;
    case 8: durationclass = 0x60; break;
    case 16: durationclass = 0x80; break;
    default: break;
  }
  // The low five bits hold type - 12 and the top three the duration class. Type 16 with duration 2
  // gives 4 | 0x20 = 0x24.
  return static_cast<uint8_t>(((type - 12) & 0x1F) | durationclass);
}

uint8_t EVPenaltyFlags(int type, int duration) {
  if (type == 29) return 0x11;
  return (duration & 0x10) ? 0x81 : 0x00;
}

void EVLogPenalty(GameObject* player, int type, int duration) {
  const MatchState& ms = matchstate;
  if (player && type >= 14 && recording())
    EVAddPenalty(ms.secondsleft, ms.periodcount, GOSide(*player), player->rosterslot,
                 EVPenaltyCode(type, duration), EVPenaltyFlags(type, duration));

  // From here on nothing depends on recording() or on player, so the hold and the summary also
  // happen for calls that were not logged.
  matchparts.EVSetAnnouncementHold(800);

  // The newest call in the whistle queue is the one being assessed.
  for (int i = 31; i >= 0; --i) {
    // The scan runs from the highest index down, skips empty entries (type 0) and stops at the
    // first filled one. The summary takes type and severity from that entry, not from the
    // arguments.
    const WhistleEntry& entry = ms.whistlequeue[i];
    if (entry.type == 0) continue;
    const int object = entry.object & 0x7F;
    if (object >= kNumObjects) return;
    const GameObject& penalised = gameobjects[object];
    matchparts.STEmitPenaltySummary(ms.secondsleft, ms.periodcount, GOSide(penalised),
                                    penalised.rosterslot, entry.type, entry.severity);
    return;
  }
}

void EVPenaltyStats(GameObject* player, int type, int minutes, int flag) {
  if (!player || !recording()) return;
  const int side = GOSide(*player);
  teamstats(side).penalties = plus(teamstats(side).penalties);
  teamstats(side).pim = plus(teamstats(side).pim, minutes);
  matchparts.SRECPenaltyMinutes(side, minutes);
  // A player without a roster entry still counts towards the team totals above.
  if (PlayerGameStats* e = entryof(*player)) e->pim = plus(e->pim, minutes);
  if (type >= 14 && type <= 33 && type != 29) matchparts.EVPenaltyAnnounce(player, type, minutes, flag);
}

void EVPowerPlayStart(TeamInGame* advantaged, TeamInGame* other) {
  if (!advantaged || !other || !recording()) return;
  const int adv = TeamSide(*advantaged);
  const int shortside = TeamSide(*other);
  teamstats(adv).ppopps = plus(teamstats(adv).ppopps);
  teamstats(shortside).timesshort = plus(teamstats(shortside).timesshort);
  matchparts.SRECPowerPlay(adv);
  matchparts.SRECShortHanded(shortside);
}

void EVCountPowerPlayTime() {
  if (!recording()) return;
  const uint8_t flags = matchstate.situationflags;
  if (!(flags & kSitPowerPlay)) return;
  // Adds one per call, so the total is in seconds only if the caller keeps to one call per game
  // second.
  TeamGameStats& t = teamstats((flags & kSitAwayAdvantage) ? 1 : 0);
  t.ppseconds = plus(t.ppseconds);
}

void EVCountZoneTime() {
  if (!recording()) return;
  const GameObject& puck = gameobjects[kPuck];
  const int32_t z = puck.iz;
  // A puck exactly on either line, z = 1412 or -1412, counts for neither side.
  if (z <= kBlueLine && z >= -kBlueLine) return;

  int holder = puck.carrier;
  if (holder == -1) {
    // A loose puck counts for the side that had it last, unless nobody has
    // touched it since the drop.
    if (matchstate.tickflags & kTickPuckDropped) return;
    holder = matchstate.lastholder;
  }
  // Just objects 0-11 can earn zone time; this also drops a negative last holder.
  if (holder < 0 || holder >= 12) return;

  const GameObject& o = gameobjects[holder];
  // A side defending the minus end attacks towards plus z. With the puck at z = 1500 its player
  // earns the second, while a holder from the other side earns nothing.
  const bool attacksplus = (o.flags1 & kObjDefendsMinusZ) != 0;
  if ((attacksplus && z > kBlueLine) || (!attacksplus && z < -kBlueLine)) {
    TeamGameStats& t = teamstats(GOSide(o));
    t.zoneseconds = plus(t.zoneseconds);
  }
}

void EVCountSetupPlay(GameObject* player) {
  if (!player || !recording()) return;
  TeamGameStats& t = teamstats(GOSide(*player));
  t.onetimers = plus(t.onetimers);
  matchparts.SRECSetupPlay(EVRecorderSlot(player));
}

void EVCountPassAttempt(GameObject* passer) {
  if (!passer || !recording()) return;
  TeamGameStats& t = teamstats(GOSide(*passer));
  t.passattempts = plus(t.passattempts);
}

void EVCountPassCompleted(GameObject* receiver) {
  if (!receiver || !recording()) return;
  TeamGameStats& t = teamstats(GOSide(*receiver));
  t.passescompleted = plus(t.passescompleted);
}

void EVCountBreakaway(GameObject* carrier) {
  if (!carrier || !recording()) return;
  TeamGameStats& t = teamstats(GOSide(*carrier));
  t.breakaways = plus(t.breakaways);
}

void EVCountPenaltyShot(int side) {
  // teamstats() would fold side 2 onto side 0, so other values are rejected here.
  if ((side != 0 && side != 1) || !recording()) return;
  TeamGameStats& t = teamstats(side);
  t.penshots = plus(t.penshots);
}

void EVCountTeamStat(GameObject* player) {
  if (!player || !recording()) return;
  TeamGameStats& t = teamstats(GOSide(*player));
  // Despite the general name, the counter raised is slapshots.
  t.slapshots = plus(t.slapshots);
}

void EVCountHit(GameObject* player) {
  if (!player || !recording()) return;
  if (matchstate.situationflags & kSitDead) return;
  TeamGameStats& t = teamstats(GOSide(*player));
  t.hits = plus(t.hits);
  // entryof() returns null from slot 20 up, so the test for a slot below 18 also guarantees an
  // entry to dereference.
  if (player->position > 0 && player->rosterslot < 18) PGSAddHit(*entryof(*player));
  matchparts.SRECHit(EVRecorderSlot(player));
}

void EVEmptyNetGoal(int scoringside, int pulledgoalieslot) {
  if (!recording()) return;
  const int conceding = 1 - (scoringside & 1);
  // A slot outside 0-19 skips just the goalie's entry; both team counters below still rise.
  if (pulledgoalieslot >= 0 && pulledgoalieslot < 20)
  {
    PlayerGameStats& goalie = gamestats->players[conceding][pulledgoalieslot];
    goalie.engoalsagainst = plus(goalie.engoalsagainst);
  }
  teamstats(conceding).engoalsagainst = plus(teamstats(conceding).engoalsagainst);
  teamstats(scoringside).engoalsfor = plus(teamstats(scoringside).engoalsfor);
}

int EVRecorderSlot(const GameObject* object) {
  // Null gives the same -1 as a home object that no person controls, so callers cannot tell the
  // two apart.
  if (!object) return -1;
  if ((object->flags1 & kObjHuman) && object->controller >= 0 && object->controller < 12)
    return object->controller;
  return GOSide(*object) ? -2 : -1;
}
