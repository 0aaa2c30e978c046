// The cards of game events, written straight into the token slot without
// grading: a goal, a penalty, an injury and the start of a power play.
#include "frontend/frontend.h"
#include "ingame/ingame.h"
#include "ingame/stattoken_facts.h"
#include "match/playgame.h"
#include "sound/commentary.h"

namespace {

bool isside(int side) { return side == 0 || side == 1; }
bool isslot(int slot) { return slot >= 0 && slot < 20; }

// The scorer's goals of the league season before this match count only in
// a league game that is not a shootout and not the all-star game.
int seasongoals(const db::GameInfo& game, int side, int slot) {
  if (!stleague(game) || PGGameMode() == kModeShootout || game.game.homeTeam == db::kAllStarHomeSlot)
    return 0;
  const int po = PGIsPlayoffGame() ? 1 : 0;
  return stskL(game.season[side][slot], po)[kSkG];
}

}  // namespace

void STEmitGoalSummary(int secondsleft, int, int side, int scorer, int assist1, int assist2,
                       int situation, int, int homegoals, int awaygoals) {
  if (!isside(side)) return;
  int count = 0;
  if (const db::GameInfo* game = stgame(); game && isslot(scorer))
    count = game->stats.players[side][scorer].skater.goals + seasongoals(*game, side, scorer);
  const int goals = side == 0 ? homegoals : awaygoals;
  STEmit(kSTGoalSummary, {side, scorer, assist1, assist2, 0, situation, secondsleft, goals, goals, count});
}

// The match hands the clock and the period count too; the card does not
// show them. The severity byte is the penalty's flag byte.
void STEmitPenaltySummary(int, int, int side, int slot, int type, int severity) {
  if (!isside(side) || !isslot(slot)) return;
  int cls = 0;
  if (STRandom() % 3 == 0) cls = 2;
  if (STRandom() % 3 == 0 && !(severity & 0x10)) cls = 8;
  if (stcolour() && cls != 0) stpost(PBPPost262(cls));
  STEmit(9, {side, slot, side, type, severity, 0});
}

void STEmitInjury(int slot, int side) {
  if (!isside(side) || !isslot(slot)) return;
  STEmit(10, {side, 0, slot, 0, 0});
}

void STEmitPowerplay(int side) {
  stpowerplaypending = 1;
  const db::GameInfo* game = stgame();
  if (!isside(side) || !game) return;
  const int o = side ^ 1;
  const TeamGameStats& p = game->stats.teams[side];
  const TeamGameStats& q = game->stats.teams[o];
  if (p.ppopps != 0) {
    STEmit(kSTTonightPowerplay, {side, o, p.ppgoalsfor, p.ppopps, 0, q.ppgoalsagainst});
    return;
  }
  const int po = PGIsPlayoffGame() ? 1 : 0;
  const db::TeamTotals& ps = po ? stteamrecord(*game, side).playoffs : stteamrecord(*game, side).season;
  const db::TeamTotals& os = po ? stteamrecord(*game, o).playoffs : stteamrecord(*game, o).season;
  if (ps.ppOpportunities == 0 || os.timesShortHanded == 0) return;
  STEmit(kSTTeamSeasonPPCompare,
         {side, o, ps.ppGoals, ps.ppOpportunities, ps.shGoalsAgainst, stteamrating(side, 7), os.shGoals,
          os.ppGoalsAgainst, os.timesShortHanded, stteamrating(o, 6), stexh(*game)});
}
