// The rules of the league hub (hubrules.h).
#include "league/hubrules.h"

#include <algorithm>

#include "frontend/playofftree.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

namespace {

constexpr int32_t kTextRoundNames = 761;
// Simulating "everything" of a playoff round: a day past every schedule.
constexpr uint16_t kDayPastEverything = 50000;

LCOffer offerOf(std::initializer_list<uint8_t> entries) {
  LCOffer o;
  for (uint8_t e : entries) o.entry[static_cast<size_t>(o.count++)] = e;
  return o;
}

// A human team of this machine that is free to be the user team.
bool freeHuman(const db::LeagueHeader& h, int slot) {
  return slot >= 0 && slot < LHTeams(h) && LTHuman(h.team[slot]) && !LTCheckedOut(h.team[slot]);
}

int roundsLeft(const db::LeagueHeader& h) {
  const int type = LHType(h);
  const int r = (type == kLeagueSeason || type == kLeaguePlayoffsOnly ? 4 : 3) - static_cast<int>(h.round);
  return std::max(r, 1);
}

}  // namespace

LCOffer LCHubOffer(int mode, bool tradesAllowed) {
  // The ladder's rows and the mapping of a choice come from this one list,
  // so a row always opens the screen its text names.
  if (tradesAllowed && mode == kLeagueSeason)
    return offerOf({kLCTrade, kLCFreeAgents, kLCCreatePlayer, kLCEditLines, kLCCoach});
  if (tradesAllowed && mode == kLeagueGroup) return offerOf({kLCFreeAgents, kLCCreatePlayer, kLCEditLines, kLCCoach});
  return offerOf({kLCEditLines, kLCCoach});
}

LCOffer LCNextGameOffer() { return offerOf({kLCEditLines, kLCCoach, kLCInjuries}); }

int LCOfferEntry(const LCOffer& offer, int choice) {
  if (choice < 0 || choice >= offer.count) return -1;
  return offer.entry[static_cast<size_t>(choice)];
}

int LCContinueCandidates(std::array<uint8_t, 26>& candidates, int& count) {
  count = 0;
  const db::LeagueHeader* h = LHLoaded();
  if (!h) return 0;
  if (freeHuman(*h, h->userSlot)) return 0;
  for (int slot = 0; slot < LHTeams(*h); ++slot)
    if (freeHuman(*h, slot)) candidates[static_cast<size_t>(count++)] = static_cast<uint8_t>(slot);
  return count;
}

int LCChooseUserTeam() {
  db::LeagueHeader* h = LHLoaded();
  if (!h || freeHuman(*h, h->userSlot)) return 0;
  std::array<uint8_t, 26> candidates{};
  int count = 0;
  LCContinueCandidates(candidates, count);
  if (count == 1) h->userSlot = candidates[0];
  if (count == 0) h->userSlot = kNoSlot;
  return count > 1 ? count : 0;
}

// Decided by the series wins of the bracket, as the trees show it: a
// bracket entry alone is no champion (a new season's bracket is all zero).
bool LCLeagueOver(const db::LeagueHeader& h) { return PTLeagueOverIn(h, LHType(h)) != 0; }

LCSimRange LCSimMenuRange() {
  LCSimRange range;
  const db::LeagueHeader* h = LHLoaded();
  if (!h) return range;
  const int type = LHType(*h);
  if (type == kLeaguePlayoffsOnly || LHPlayoffsStarted(*h)) {
    range.rounds = true;
    range.positions = roundsLeft(*h);
    range.firstRound = h->round;
    return range;
  }
  const std::span<db::SchedGame> season = LHSeasonSchedule(*h);
  const uint16_t before = SNDayBeforeNextGame();
  range.firstDay = before != 0 ? static_cast<uint16_t>(before + 1) : season.empty() ? 0 : season.front().day;
  const uint16_t last = season.empty() ? range.firstDay : season.back().day;
  range.positions = last >= range.firstDay ? last - range.firstDay + 1 : 1;
  return range;
}

uint16_t LCSimTargetDay(const LCSimRange& range, int position) {
  const int p = std::clamp(position, 0, range.positions - 1);
  return static_cast<uint16_t>(range.firstDay + p);
}

int32_t LCSimRoundText(const LCSimRange& range, int position) {
  return kTextRoundNames + range.firstRound + std::clamp(position, 0, range.positions - 1);
}

uint16_t LCSimResultDay() {
  const uint16_t day = SNLastResultDay();
  if (day != 0) return day;
  const std::span<db::SchedGame> playoffs = LHPlayoffSchedule();
  return playoffs.empty() ? 0 : playoffs.front().day;
}

int LCSimAccept(const LCSimRange& range, int position) {
  const int p = std::clamp(position, 0, range.positions - 1);
  int result = DB_OK;
  if (range.rounds) {
    for (int i = 0; i <= p; ++i) {
      if (SNSimToDay(kDayPastEverything) != DB_OK) result = DB_ERROR;
      if (SNProcessResults() != DB_OK) result = DB_ERROR;
    }
    if (SNSimPlayoffCPU() != DB_OK) result = DB_ERROR;
  } else {
    if (SNSimToDay(LCSimTargetDay(range, p)) != DB_OK) result = DB_ERROR;
    if (SNProcessResults() != DB_OK) result = DB_ERROR;
  }
  return result;
}
