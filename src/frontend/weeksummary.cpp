/*
 * Computes what a week-by-week look back at a league needs: week numbers, the games of a week,
 * trades, scorers and injuries. The week functions take a WKSchedules and walk it through
 * forEachGame, which numbers season and playoff games in one global index; WKWeekGame returns such
 * an index and WKGameRecord turns it back into a record. WKBuildTrades maps trade numbers to
 * players, and WKReadTrade then takes the player found there. Nothing is kept between calls, but
 * the schedules are spans that own no data, so the league records behind them must stay loaded
 * while they are used.
 */
#include "frontend/weeksummary.h"

#include <algorithm>
#include <cstring>

#include "league/injuries.h"
#include "league/leaguerecords.h"

namespace {

constexpr size_t kCareerSize = 344;
// Byte offsets inside one career record. The trade number and the player numbers are 16-bit: two
// from offset 8 and three from offset 12. The two teams are single bytes.
constexpr size_t kCareerTrade = 4;
constexpr size_t kCareerLeft = 6;
constexpr size_t kCareerJoined = 7;
constexpr size_t kCareerWith = 8;
constexpr size_t kCareerReceived = 12;
constexpr int32_t kFirstInjuryText = 365;

// Copies the bytes because the offset need not be aligned for a 16-bit read. There is no range
// check, so the caller must keep at + 2 within the span.
int32_t readi16(std::span<const uint8_t> bytes, size_t at) {
  int16_t v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// The schedules the weeks run over, in order: the season (not in a
// playoffs-only league), then the playoffs once they have started.
bool seasonCounts(const WKSchedules& s) { return !s.playoffsOnly; }
bool playoffsCount(const WKSchedules& s) { return s.playoffsStarted; }

// Takes the first record whether or not it is a real game; an empty schedule counts from day 0.
int32_t firstDay(const WKSchedules& s) {
  const auto& first = s.playoffsOnly ? s.playoffs : s.season;
  return first.empty() ? 0 : first.front().day;
}

int32_t weekOf(const WKSchedules& s, const db::SchedGame& g) {
  const int32_t offset = static_cast<int32_t>(g.day) - firstDay(s);
  // The sign is tested before dividing because -2 / 7 is 0 and would put an earlier day into week
  // 0. With first day 10, day 16 is in week 0, day 17 in week 1 and day 8 gives -1.
  return offset < 0 ? -1 : offset / 7;
}

// Calls visit(globalIndex, record) for every real game of the counted
// schedules in schedule order; stops when visit returns true.
template <typename Visit>
void forEachGame(const WKSchedules& s, Visit visit) {
  if (seasonCounts(s)) {
    // The index counts skipped records too, so it remains a position in the schedule. A true
    // result here also ends the walk before the playoffs.
    for (size_t i = 0; i < s.season.size(); ++i)
      if (db::schedIsGame(s.season[i]) && visit(static_cast<int32_t>(i), s.season[i])) return;
  }
  if (playoffsCount(s)) {
    for (size_t i = 0; i < s.playoffs.size(); ++i)
      if (db::schedIsGame(s.playoffs[i]) && visit(s.gameCount + static_cast<int32_t>(i), s.playoffs[i])) return;
  }
}

size_t careerRecords(std::span<const uint8_t> chunk) {
  // Drops a partial record at the end: 1000 bytes give 2 records of 344.
  return std::min<size_t>(chunk.size() / kCareerSize, db::kPlayerNumbers);
}

}  // namespace

WKSchedules WKSchedulesOf(const db::LeagueHeader& h) {
  WKSchedules s;
  s.season = LHSeasonSchedule(h);
  s.playoffs = LHPlayoffSchedule();
  // A negative count would make playoff indexes negative, which WKGameRecord rejects.
  s.gameCount = std::max<int32_t>(h.games, 0);
  s.playoffsOnly = LHType(h) == kLeaguePlayoffsOnly;
  s.playoffsStarted = LHPlayoffsStarted(h);
  return s;
}

int32_t WKWeekCount(const WKSchedules& s) {
  int32_t latest = -1;
  forEachGame(s, [&](int32_t, const db::SchedGame& g) {
    latest = std::max<int32_t>(latest, g.day);
    return false;
  });
  // With no real game latest stays -1 and the result is 1. With first day 10 and latest day 24 the
  // span is 14, giving 3 weeks.
  const int32_t span = latest - firstDay(s);
  return span < 0 ? 1 : span / 7 + 1;
}

int32_t WKGamesInWeek(const WKSchedules& s, int32_t week) {
  int32_t count = 0;
  forEachGame(s, [&](int32_t, const db::SchedGame& g) {
    if (weekOf(s, g) == week) ++count;
    return false;
  });
  return std::max<int32_t>(count, 1);
}

int32_t WKWeekGame(const WKSchedules& s, int32_t week, int32_t n) {
  int32_t found = -1;
  int32_t seen = 0;
  forEachGame(s, [&](int32_t index, const db::SchedGame& g) {
    if (weekOf(s, g) != week) return false;
    // n counts from 0, as seen is compared before it is raised.
    if (seen++ == n) {
      found = index;
      return true;
    }
    return false;
  });
  return found;
}

int32_t WKWeekFirstDay(const WKSchedules& s, int32_t week) { return firstDay(s) + 7 * week; }

const db::SchedGame* WKGameRecord(const WKSchedules& s, int32_t index) {
  if (index < 0) return nullptr;
  if (index < s.gameCount)
    return static_cast<size_t>(index) < s.season.size() ? &s.season[static_cast<size_t>(index)] : nullptr;
  // With 100 season games, index 103 is playoff record 3.
  const size_t p = static_cast<size_t>(index - s.gameCount);
  return p < s.playoffs.size() ? &s.playoffs[p] : nullptr;
}

WKTrades WKBuildTrades(std::span<const uint8_t> careerChunk) {
  WKTrades t;
  const size_t records = careerRecords(careerChunk);
  for (size_t p = 0; p < records; ++p)
    t.count = std::max(t.count, readi16(careerChunk, p * kCareerSize + kCareerTrade));
  // The first pass found the greatest number, so the second can index without a check. Entry 0
  // stays -1, and when two players carry the same trade number the higher player number is kept.
  t.player.assign(static_cast<size_t>(t.count) + 1, -1);
  for (size_t p = 0; p < records; ++p) {
    const int32_t trade = readi16(careerChunk, p * kCareerSize + kCareerTrade);
    if (trade > 0) t.player[static_cast<size_t>(trade)] = static_cast<int16_t>(p);
  }
  return t;
}

WKTradeInfo WKReadTrade(std::span<const uint8_t> careerChunk, int32_t player) {
  WKTradeInfo info;
  if (!WKValidPlayer(player) || static_cast<size_t>(player) >= careerRecords(careerChunk)) return info;
  const size_t base = static_cast<size_t>(player) * kCareerSize;
  const auto team = [](uint8_t t) { return t < 48 ? static_cast<int32_t>(t) : -1; };
  info.teamLeft = team(careerChunk[base + kCareerLeft]);
  info.teamJoined = team(careerChunk[base + kCareerJoined]);
  const auto playerAt = [&](size_t at) {
    const int32_t p = readi16(careerChunk, base + at);
    return WKValidPlayer(p) ? p : -1;
  };
  for (size_t i = 0; i < 2; ++i) info.tradedWith[i] = playerAt(kCareerWith + 2 * i);
  for (size_t i = 0; i < 3; ++i) info.received[i] = playerAt(kCareerReceived + 2 * i);
  return info;
}

std::vector<std::string> WKScorerLines(const db::SGD& game, int side,
                                       const std::function<std::string(int32_t player)>& lastName) {
  std::vector<std::string> lines;
  if (side != 0 && side != 1) return lines;
  constexpr int kSkaters = 18;
  constexpr size_t kGoalsByte = 2;
  std::string line;
  int onLine = 0;
  for (int k = 0; k < kSkaters; ++k) {
    const int goals = game.playerStats[side][k][kGoalsByte];
    const int32_t player = game.playerNumber[side][k];
    if (goals == 0 || !WKValidPlayer(player)) continue;
    if (onLine > 0) line += ", ";
    line += lastName(player);
    if (goals > 1) line += "(" + std::to_string(goals) + ")";
    // A line is closed after two names, so three scorers give "A, B(2)" and then "C"; the odd one
    // is added after the loop.
    if (++onLine == 2) {
      lines.push_back(line);
      line.clear();
      onLine = 0;
    }
  }
  if (onLine > 0) lines.push_back(line);
  return lines;
}

std::vector<WKInjuryLine> WKInjuryLines(const db::InjuryChunk& chunk, uint16_t weekFirstDay) {
  std::vector<WKInjuryLine> lines;
  for (int d = 0; d < 7; ++d) {
    // Widened to 32 bits so that a week starting near 65535 does not wrap round to day 0.
    const uint32_t day = static_cast<uint32_t>(weekFirstDay) + static_cast<uint32_t>(d);
    for (int32_t p = 0; p < db::kPlayerNumbers; ++p) {
      const uint8_t list = chunk.listOf[p];
      if (list == 0) continue;
      for (uint8_t n : chunk.lists[list]) {
        if (n == 0) continue;
        const db::Injury& inj = chunk.injuries[n];
        const int32_t text = WKInjuryText(inj.kind);
        if ((inj.kind & 0x80) == 0 || inj.startDay != day || text < 0) continue;
        // Tested only once another entry qualifies, so exactly nine entries are kept.
        if (static_cast<int>(lines.size()) == kWKInjuryLines) return lines;
        lines.push_back({inj.startDay, p, inj.length, text});
      }
    }
  }
  return lines;
}

int32_t WKInjuryText(uint8_t kindByte) {
  // Bit 7 is the shown flag, not part of the kind: 0x83 is kind 3 and gives text 368.
  const int32_t kind = kindByte & 0x7F;
  return kind < kInjuryKinds ? kFirstInjuryText + kind : -1;
}
