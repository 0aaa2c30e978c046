// Goal credit and shots on goal (match/goalcredit.h).
#include "match/goalcredit.h"

#include <cmath>
#include <cstdlib>

#include "ai/anim.h"
#include "arena/arenaparts.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "cmn/timer.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/random.h"
#include "match/userstats.h"
#include "sound/audio.h"

GoalCueState goalcue;

namespace {

// The stat-commentary draws do not take the match generator's numbers (a
// commentary setting must not change a match); they take this one, reset
// with the match so that a match's commentary repeats too.
uint32_t chancestate = 1;

constexpr int32_t kQuickGoalUnits = 7500;
constexpr int kEmptyNetCode = 53;

bool playback() { return RPInPlayback(); }
bool isslot(int slot) { return slot >= 0 && slot < 20; }
bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }

// The side's goalie in net (a side object playing goal), or null.
GameObject* goalieinnet(int side) {
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].position == 0) return &gameobjects[n];
  return nullptr;
}

int skaters(int side) {
  int count = 0;
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].position > 0) ++count;
  return count;
}

// The side object playing the roster slot, or null.
GameObject* playerofslot(int side, int slot) {
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].rosterslot == slot) return &gameobjects[n];
  return nullptr;
}

int16_t plus1(int16_t v) { return static_cast<int16_t>(v + 1); }
uint8_t plus1(uint8_t v) { return static_cast<uint8_t>(v + 1); }

// For each side: its goalie entries (slots 18, 19) mark the goalie in net
// as the goalie of record; with the net empty, the goalie who last left it.
void setgoaliesofrecord() {
  if (!gamestats) return;
  for (int side = 0; side < 2; ++side) {
    const GameObject* g = goalieinnet(side);
    const int slot = g ? g->rosterslot : matchstate.pulledgoalie[side];
    for (int s = 18; s < 20; ++s) gamestats->players[side][s].goalie.ofrecord = s == slot ? 1 : 0;
  }
}

int scoringside() {
  const int minus = gameobjects[kPuck].z < 0.0f ? 1 : 0;
  return minus ^ ((matchstate.playflags & kPlayEndsSwitched) ? 1 : 0);
}

int32_t now() { return ANGetClock(); }
bool within(int32_t since, int32_t units) { return since >= 0 && now() - since < units; }

// Bit 8 of the goal detail: another player at least as close to the puck
// as the last carrier stands on the line through the puck and him.
bool screened() {
  const int last = matchstate.lastholder;
  if (last < 0 || last >= 12) return false;
  const GameObject& puck = gameobjects[kPuck];
  const GameObject& l = gameobjects[last];
  const int64_t dxl = l.ix - puck.ix, dzl = l.iz - puck.iz;
  for (int n = 0; n < 12; ++n) {
    if (n == last) continue;
    const GameObject& o = gameobjects[n];
    if (o.position < 0 || o.puckdist > l.puckdist) continue;
    const int64_t dxo = o.ix - puck.ix, dzo = o.iz - puck.iz;
    const int64_t cross = dzl * dxo - dxl * dzo;
    if (std::llabs(cross) / 65536 < 8) return true;
  }
  return false;
}

// Steps 9-16 of a goal outside playback: strength, scorer, assists, team
// kinds and plus/minus. Returns the strength bits.
void creditgoal(int s) {
  const int o = 1 - s;
  TeamInGame& own = teamingame[s];
  TeamInGame& other = teamingame[o];
  const int ownskaters = skaters(s), otherskaters = skaters(o);
  int strength = 0;
  if (ownskaters < otherskaters) strength = 2, goalcue.flags |= 1;
  else if (ownskaters > otherskaters) strength = 1, goalcue.flags |= 2;
  const GameObject* gb = goalieinnet(o);
  if (!gb) strength |= 4;
  goalcue.strength = static_cast<int16_t>(strength);

  // A scorer outside the roster (an empty chain) credits no player.
  const int scorer = own.carrierchain[0];
  GameObject* scorerobj = isslot(scorer) ? playerofslot(s, scorer) : nullptr;
  goalcue.scorer = static_cast<int16_t>(isslot(scorer) ? scorer : -1);
  if (scorerobj) {
    const int slot = EVRecorderSlot(scorerobj);
    SRECGoal(slot);
    if (strength & 1) SRECPowerPlayGoal(slot);
    else if (strength & 2) SRECShortHandedGoal(slot);
    if (matchstate.onetimerrequest) SRECOneTimerGoal(slot);
  }
  if (gamestats && isslot(scorer)) {
    PlayerGameStats& e = gamestats->players[s][scorer];
    if (scorer < 18) {
      e.skater.goals = plus1(e.skater.goals);
      const bool goahead = own.score == other.score;
      const bool tying = own.score == other.score - 1;
      if (goahead || tying) {
        for (auto& side : gamestats->players)
          for (int k = 0; k < 18; ++k) side[k].packed &= ~(kPGSGoAheadGoal | kPGSTyingGoal);
        e.packed |= goahead ? kPGSGoAheadGoal : kPGSTyingGoal;
      }
    } else {
      e.pim = plus1(e.pim);
    }
  }
  own.score = plus1(own.score);

  if (gamestats) {
    TeamGameStats& to = gamestats->teams[s];
    TeamGameStats& tx = gamestats->teams[o];
    if (gb) {
      if (isslot(gb->rosterslot)) {
        PlayerGameStats& g = gamestats->players[o][gb->rosterslot];
        g.goalsagainst = plus1(g.goalsagainst);
      }
    } else {
      // One count per empty-net goal, on the pulled goalie's entry and the
      // two sides' counters.
      EVEmptyNetGoal(s, matchstate.pulledgoalie[o]);
    }
    if (strength & 2) {
      if (isslot(scorer) && scorer < 18) {
        PlayerGameStats& e = gamestats->players[s][scorer];
        e.shgoals = plus1(e.shgoals);
      }
      SRECShortHandedGoalAgainst(o);
      goalcue.code = 0x5003;
      to.shgoalsfor = plus1(to.shgoalsfor);
      tx.shgoalsagainst = plus1(tx.shgoalsagainst);
    } else if (strength & 1) {
      if (isslot(scorer) && scorer < 18) {
        PlayerGameStats& e = gamestats->players[s][scorer];
        e.ppgoals = plus1(e.ppgoals);
      }
      to.ppgoalsfor = plus1(to.ppgoalsfor);
      tx.ppgoalsagainst = plus1(tx.ppgoalsagainst);
      SRECPowerPlayGoalAgainst(o);
      goalcue.code = 0x5004;
    }
  }
  if (strength & 4) goalcue.code = kEmptyNetCode;

  // Assists: the second place, and only then the third.
  for (int k = 1; k < 3; ++k) {
    const int a = own.carrierchain[k];
    if (!isslot(a)) break;
    SRECTeamAssist(s);
    (k == 1 ? goalcue.assist1 : goalcue.assist2) = static_cast<int16_t>(a);
    if (gamestats) {
      PlayerGameStats& e = gamestats->players[s][a];
      if (a < 18) e.skater.assists = plus1(e.skater.assists);
      else e.goalieassists = plus1(e.goalieassists);
    }
  }

  if (gamestats) {
    TeamGameStats& to = gamestats->teams[s];
    if (matchstate.penshotsetup) to.penshotgoals = plus1(to.penshotgoals);
    else if (matchstate.situationflags & kSitShotInFlight) to.flightgoals = plus1(to.flightgoals);
    if (matchstate.onetimerrequest) to.onetimergoals = plus1(to.onetimergoals);
  }
  if (!matchstate.penshotlive && otherskaters >= ownskaters) {
    for (int side = 0; side < 2; ++side) {
      const int value = side == s ? 1 : -1;
      for (int n = side * 6; n < side * 6 + 6; ++n) {
        GameObject& p = gameobjects[n];
        SRECPlusMinus(EVRecorderSlot(&p), value);
        if (gamestats && p.position > 0 && p.rosterslot < 18) {
          PlayerGameStats& e = gamestats->players[side][p.rosterslot];
          e.plusminus = static_cast<int8_t>(e.plusminus + value);
        }
      }
    }
  }
}

}  // namespace

void GoalCueResetState() {
  goalcue = GoalCueState{};
  chancestate = 1;
}

void EVGoalScored() {
  const int s = scoringside();
  goalcue.side = static_cast<int16_t>(s);
  goalcue.strength = 0;
  goalcue.scorer = goalcue.assist1 = goalcue.assist2 = -1;
  goalcue.code = 0x5001;
  goalcue.flags = 0;

  // 2. The lamp of the scoring side's end, lit from the current timer tick
  // (the arena puts it out 600 ticks later), and the crowd's flashes.
  ARENAGoalLightOn(s, timerticks.load(std::memory_order_acquire));
  ARENASetFlashRate(5898);

  // 4-7. Goalies of record around the counters; the organ and the crowd.
  const auto tied = [] {
    return gamestats && gamestats->teams[0].goalsfor == gamestats->teams[1].goalsfor;
  };
  const auto ofrecord = [&](bool before) {
    if (!tied() || playback()) return;
    setgoaliesofrecord();
    if (s == 0) {
      if (before) goalcue.code = 0x5002;
      goalcue.intensity = 4097;
    } else {
      goalcue.code = 0x5000;
      goalcue.intensity = 4096;
    }
  };
  ofrecord(true);
  if (!playback() && gamestats) {
    gamestats->teams[s].goalsfor = plus1(gamestats->teams[s].goalsfor);
    gamestats->teams[1 - s].goalsagainst = plus1(gamestats->teams[1 - s].goalsagainst);
  }
  if (s == 0) {
    DITPlay(1);
    CRWDReact(11);
  } else {
    CRWDReact(GMRandom(2) != 0 ? 1 : 2);
  }
  ofrecord(false);

  if (playback()) {
    teamingame[s].score = plus1(teamingame[s].score);
  } else {
    creditgoal(s);
  }

  // 17. A goal just after a post is a quick goal, called as an ordinary one.
  const bool emptynet = goalcue.code == kEmptyNetCode;
  if (within(goalcue.lastpost, kQuickGoalUnits)) goalcue.code = 0x5005;

  // 20. The goal detail.
  if (goalcue.code == kEmptyNetCode) {
    goalcue.flags = 0x80;
  } else if (!playback()) {
    if (matchstate.lastholder != matchstate.lastshooter) goalcue.flags |= 0x08;
    if (within(goalcue.lastsave, 15000)) goalcue.flags |= 0x04;
    if (goalcue.weakshot || goalcue.longshot) goalcue.flags |= 0x10;
    if (goalcue.breakaway) goalcue.flags |= 0x20;
    if (matchstate.periodcount > 2) goalcue.flags |= 0x40;
    if (screened()) goalcue.flags |= 0x100;
  }
  (void)emptynet;
  if ((goalcue.flags != 0 || goalcue.code == kEmptyNetCode) && goalcue.statcommentary) EVStatCommentaryChance();

  // 21. The goal card and the log.
  if (!playback()) {
    matchparts.STEmitGoalSummary(matchstate.secondsleft, matchstate.periodcount, s, goalcue.scorer,
                                 goalcue.assist1, goalcue.assist2, goalcue.strength, 0,
                                 teamingame[0].score, teamingame[1].score);
    AddGoalEvent(matchstate.secondsleft, matchstate.periodcount, s, goalcue.scorer, goalcue.assist1,
                 goalcue.assist2, goalcue.strength);
  }
}

void EVShotOnGoal(GameObject* shooter, int scored) {
  if (!shooter || shooter->index >= 12) return;
  const int side = GOSide(*shooter);
  const int defending = 1 - side;
  if (goalcue.breakaway && goalcue.breakawayskater != shooter->index) goalcue.breakaway = 0;
  for (int n = defending * 6; n < defending * 6 + 6; ++n)
    if (gameobjects[n].rosterslot >= 18 && gameobjects[n].rosterslot < 20)
      SRECShotFaced(EVRecorderSlot(&gameobjects[n]));

  if (scored == 0) {
    if (side == 1) {
      CRWDReact(matchstate.penshotlive ? 10 : 9);
    } else {
      const int z = matchstate.holderz;
      const bool longshot = attacksplusz(*shooter) ? z < 1412 : z > -1412;
      goalcue.longshot = longshot ? 1 : 0;
      if (longshot) CRWDReact(9);
      else CRWDReact(GMRandom(2) != 0 ? 4 : 5);
    }
  }
  if (playback()) return;

  if (scored == 0)
    for (int n = defending * 6; n < defending * 6 + 6; ++n)
      if (gameobjects[n].rosterslot >= 18 && gameobjects[n].rosterslot < 20)
        SRECSave(EVRecorderSlot(&gameobjects[n]));
  if (gamestats) {
    TeamGameStats& t = gamestats->teams[side];
    t.shots = plus1(t.shots);
    if (shooter->rosterslot < 18) PGSAddShot(gamestats->players[side][shooter->rosterslot]);
    const GameObject* g = goalieinnet(defending);
    if (g && isslot(g->rosterslot)) {
      PlayerGameStats& e = gamestats->players[defending][g->rosterslot];
      e.shotsagainst = plus1(e.shotsagainst);
    }
  }
  SRECShot(EVRecorderSlot(shooter));

  // 8. The shot detail.
  int32_t flags = 0;
  const int own = skaters(side), opp = skaters(defending);
  if (own > opp) flags |= 1;
  if (own < opp) flags |= 2;
  if (within(goalcue.lastsave, 20000)) flags |= 4;
  if (goalcue.weakshot || goalcue.longshot) flags |= 0x10;
  if (goalcue.breakaway) flags |= 0x20;
  const GameObject& net =
      gameobjects[goalcue.longshot || gameobjects[kPuck].z >= 0.0f ? kNetPlusZ : kNetMinusZ];
  const bool close = std::hypot(shooter->x - net.x, shooter->z - net.z) < 1200.0f;
  if (within(goalcue.lastrush, 20000) || close) {
    flags |= 0x40;
    goalcue.lastrush = 0;
  }
  goalcue.shotflags = flags;
  if (goalcue.statcommentary && scored == 0) EVStatCommentaryChance();

  // 9. Shots by period, for the side whose attacking end holds the puck.
  if (gamestats) {
    const bool minus = gameobjects[kPuck].z < 0.0f;
    const bool ends = (matchstate.playflags & kPlayEndsSwitched) != 0;
    const int attacking = minus == ends ? 0 : 1;
    const int period = matchstate.period >= 3 ? 3 : std::max<int>(0, matchstate.period);
    uint8_t& b = gamestats->teams[attacking].shotsbyperiod[period];
    b = plus1(b);
  }
}

bool EVStatCommentaryChance() {
  const int32_t l = RulesPeriodLengthCode(rulesoptions) == 1 ? 600 : 1200;
  const int32_t left = matchstate.secondsleft;
  const int32_t b = matchstate.period <= 1 ? left : l - left;
  const int32_t c = std::max<int32_t>(1, (5 * b) / l + 1);
  goalcue.chancedivisor = c;
  chancestate = chancestate * 1103515245u + 12345u;
  return ((chancestate >> 16) & 0x7FFF) % static_cast<uint32_t>(c) == 0;
}
