// Whole headless matches between generated teams, from the opening face-off
// to the result: how they end, the final records' hashes kept per seed, and
// the counters and the event log agreeing with the score.
//
// When the match itself changes on purpose (AI, rules, physics), write the
// golden hashes again with
//   ZEBOR_UPDATE_MATCH_GOLDEN=1 ./test_match --gtest_filter='WholeMatchGolden*'
// which plays each seed of tests/fixtures/wholematch_hashes.txt once and
// writes its records' hashes.
#include "test_paths.h"
#include "play_fixture.h"

#include "match/gamestats.h"
#include "match/matchhash.h"
#include "match/objects.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "sound/commentary_testseam.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How a match ended and what it left.
struct Outcome {
  int played = 0;  // PGPlayGame's answer
  int endstate = -1;
  int period = -1;
  int secondsleft = -1;
  int score[2] = {-1, -1};
  MatchRecordHashes hashes;
  GameStatsPart stats{};
  int pairposts = 0;  // commentary calls of the pair events (falls and hits)
};

class WholeMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
  }

  // Plays one match of teams 2 and 3 with the rules and seed; a playoff
  // game when asked (league mode and a playoff round's kind).
  Outcome play(uint32_t rules, uint32_t seed, bool playoff = false) {
    *block = db::GameInfo{};
    PGBuildPlainGame(*block, 2, 3, rules, seed);
    if (playoff) {
      block->game.mode = kModePlayoffs;
      block->game.gameKind = 2;
    }
    playsettings.currentmode = block->game.mode;
    PGPrepareGame();
    Outcome o;
    o.played = PGPlayGame();
    o.endstate = matchstate.endstate;
    o.period = matchstate.period;
    o.secondsleft = matchstate.secondsleft;
    o.score[0] = teamingame[0].score;
    o.score[1] = teamingame[1].score;
    o.hashes = MatchFinalHashes(block->stats);
    o.stats = block->stats;
    for (const std::string& c : commentarycalls())
      if (c.rfind("PBPEvent 8 ", 0) == 0) ++o.pairposts;
    return o;
  }
};

std::string scoreof(const Outcome& o) {
  return std::to_string(o.score[0]) + " - " + std::to_string(o.score[1]) + " in period index " +
         std::to_string(o.period);
}

// The goal records of the log, per side.
std::array<int, 2> loggedgoals(const GameStatsPart& s) {
  std::array<int, 2> goals{};
  const int count = std::clamp<int>(s.eventlog.count, 0, kEventLogCapacity);
  for (int i = 0; i < count; ++i) {
    const GameEvent& e = s.eventlog.events[i];
    if ((e.kind & 0xE0) == kEventGoal && e.who.side <= 1) ++goals[e.who.side];
  }
  return goals;
}

// The counters agree with the score: goals for, the log's goal records,
// the players' goals, and no more assists than two a goal.
void expectcountersagree(const Outcome& o) {
  const std::array<int, 2> logged = loggedgoals(o.stats);
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(v(o.stats.teams[side].goalsfor), o.score[side]) << "side " << side << " " << scoreof(o);
    EXPECT_EQ(v(o.stats.teams[1 - side].goalsagainst), o.score[side]) << "side " << side << " " << scoreof(o);
    EXPECT_EQ(logged[static_cast<size_t>(side)], o.score[side]) << "side " << side << " " << scoreof(o);
    int goals = 0, assists = 0;
    for (int slot = 0; slot < 18; ++slot) {
      goals += o.stats.players[side][slot].skater.goals;
      assists += o.stats.players[side][slot].skater.assists;
    }
    EXPECT_LE(goals, o.score[side]) << "side " << side << " " << scoreof(o);
    EXPECT_LE(assists, 2 * o.score[side]) << "side " << side << " " << scoreof(o);
    // Every goal was a shot on goal.
    EXPECT_GE(v(o.stats.teams[side].shots), o.score[side]) << "side " << side << " " << scoreof(o);
  }
}

class RegularSeasonEnd : public WholeMatch, public ::testing::WithParamInterface<uint32_t> {};

// A game outside the playoffs ends in regulation with a winner or after one
// overtime (tied only when that ran out), with end state 2.
TEST_P(RegularSeasonEnd, EndsInRegulationOrAfterOneOvertime) {
  const Outcome o = play(kShortRules, GetParam());
  EXPECT_EQ(o.played, 1);
  EXPECT_EQ(o.endstate, 2);
  expectregularseasonend();
  expectcountersagree(o);
  // Penalties are off in these rules: none was called or logged.
  for (int side = 0; side < 2; ++side) EXPECT_EQ(v(o.stats.teams[side].penalties), 0) << side;
  for (int i = 0; i < std::clamp<int>(o.stats.eventlog.count, 0, kEventLogCapacity); ++i)
    EXPECT_NE(o.stats.eventlog.events[i].kind, kEventPenalty) << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RegularSeasonEnd, ::testing::Values(3u, 9u, 20u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

class PlayoffEnd : public WholeMatch, public ::testing::WithParamInterface<uint32_t> {};

// A playoff game never ends tied: the overtime repeats until a goal, which
// ends it at once.
TEST_P(PlayoffEnd, NeverEndsTied) {
  const Outcome o = play(kShortRules, GetParam(), true);
  EXPECT_EQ(o.played, 1);
  EXPECT_EQ(o.endstate, 2);
  EXPECT_NE(o.score[0], o.score[1]) << scoreof(o);
  if (o.period >= 3) {
    EXPECT_EQ(std::abs(o.score[0] - o.score[1]), 1) << "an overtime ends on its first goal: " << scoreof(o);
    EXPECT_GT(o.secondsleft, 0) << scoreof(o);
  } else {
    EXPECT_EQ(o.period, 2) << scoreof(o);
    EXPECT_EQ(o.secondsleft, 0) << scoreof(o);
  }
  expectcountersagree(o);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlayoffEnd, ::testing::Values(3u, 11u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

// The same seed plays the same match: every final record is equal. The
// falls and hits post their pair events (which draw match random numbers).
TEST_F(WholeMatch, SameSeedSameRecords) {
  const Outcome a = play(kShortRules, 41);
  const Outcome b = play(kShortRules, 41);
  EXPECT_GT(a.pairposts, 0);
  EXPECT_EQ(a.pairposts, b.pairposts);
  EXPECT_EQ(a.hashes.stored, b.hashes.stored);
  EXPECT_EQ(a.hashes.stats, b.hashes.stats);
  EXPECT_EQ(a.hashes.eventlog, b.hashes.eventlog);
  EXPECT_EQ(a.hashes.all, b.hashes.all);
  EXPECT_EQ(scoreof(a), scoreof(b));
}

// ---- statistics over seeded matches ----

// The forward units (0-3) and defence pairs each side had on the ice in
// live play at even strength, and the live ticks played at even strength,
// watched every tick of the side AI. The power-play and penalty-kill units
// (4-7) carry their own defencemen and do not count.
std::array<int, 2> unitsseen{};
std::array<int, 2> pairsseen{};
int eventicks = 0;
void (*thinkafter)() = nullptr;
void watchunits() {
  const bool live = (matchstate.playflags & kPlayStopped) == 0;
  if (live && teamingame[0].onice == teamingame[1].onice) {
    ++eventicks;
    for (int side = 0; side < 2; ++side) {
      const int unit = teamingame[side].unit, pair = teamingame[side].defpair;
      if (unit >= 0 && unit < 4) unitsseen[static_cast<size_t>(side)] |= 1 << unit;
      if (pair >= 0 && pair < 3) pairsseen[static_cast<size_t>(side)] |= 1 << pair;
    }
  }
  thinkafter();
}

// Clock seconds a side must play at even strength before all of its regular
// units are due: the computer coach keeps a line on while it is fresher
// than its threshold and moves a defence pair on only when it tires, so the
// rotation through three forward units and two pairs needs most of a
// regulation game (two thirds of it) at even strength.
constexpr int kEvenSecondsForUnits = 600;

// Clock seconds a match was played: three 300-second periods and what ran
// of an overtime (300 seconds outside the playoffs).
int clockseconds(const Outcome& o) { return o.period < 3 ? 900 : 900 + 300 - o.secondsleft; }

// Twenty seeded matches of 300-second periods with penalties called at
// frequency 3 and automatic line changes, at skill level 1 (the level a
// fresh installation's exhibition settings hold). Per team and 1200 clock
// seconds: goals 0.5-4, shots on goal 4-30, a shooting fraction of 3-25 %,
// passes completed 25-95 %, penalties 0.2-5; overtime in at most 60 % of
// the games, and at least 40 % of the overtimes decided by a goal. Per
// match: the counters agree with the score, and each side that played at
// least kEvenSecondsForUnits at even strength had three forward units and
// two defence pairs on the ice there; over the sample every side had them.
// A penalty-heavy match may leave a side too little even strength for its
// rotation to reach them: the coach sends his first forward unit back
// after every power play or penalty kill and moves a pair on only when it
// tires (seed 119 has 384 seconds of even strength: its visitors never
// need their second unit or pair).
//
// Measured with zebor-match on these seeds and teams: level 1 gives 2.48
// goals, 27.6 shots on goal (9.0 %), passes 57 %, penalties 1.17, 5
// overtimes all decided; level 2: 2.24 goals, 20.9 shots. Level 0 lies
// outside the ranges (7.31 goals, 32.6 shots, 22.4 %): its goalie has a
// shorter reach and more timing mistakes and cannot hurry a save, and the
// computer's quick shots (136 units a tick from 350-1000 units out) leave
// while he is still moving to his place or down in the butterfly
// (tests/ai/goalieshots_test.cpp shows the same shots stopped by a goalie
// given time to set).
TEST_F(WholeMatch, TwentySeedsWithinTheStatisticalRanges) {
  // Penalty frequency 3, automatic line changes, skill level 1.
  constexpr uint32_t kRules = 3 | (2u << 9) | (1u << 25);
  double seconds = 0, goals = 0, shots = 0, passes = 0, completed = 0, penalties = 0;
  int overtimes = 0, overtimegoals = 0;
  constexpr int kMatches = 20;
  std::array<int, 2> sampleunits{}, samplepairs{};
  int unitchecks = 0;
  for (uint32_t seed = 100; seed < 100 + kMatches; ++seed) {
    unitsseen = {};
    pairsseen = {};
    eventicks = 0;
    *block = db::GameInfo{};
    PGBuildPlainGame(*block, 2, 3, kRules, seed);
    playsettings.currentmode = block->game.mode;
    PGPrepareGame();
    if (matchparts.AITeamThink != watchunits) thinkafter = matchparts.AITeamThink;
    matchparts.AITeamThink = watchunits;
    Outcome o;
    o.played = PGPlayGame();
    o.endstate = matchstate.endstate;
    o.period = matchstate.period;
    o.secondsleft = matchstate.secondsleft;
    o.score[0] = teamingame[0].score;
    o.score[1] = teamingame[1].score;
    o.stats = block->stats;
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + scoreof(o));
    ASSERT_EQ(o.endstate, 2);
    expectcountersagree(o);
    // A game second is 16 live ticks.
    const int evenseconds = eventicks / 16;
    if (evenseconds >= kEvenSecondsForUnits) ++unitchecks;
    for (int side = 0; side < 2; ++side) {
      const size_t s = static_cast<size_t>(side);
      sampleunits[s] |= unitsseen[s];
      samplepairs[s] |= pairsseen[s];
      if (evenseconds >= kEvenSecondsForUnits) {
        EXPECT_EQ(unitsseen[s] & 7, 7) << "side " << side << " forward units in " << evenseconds
                                       << " seconds at even strength";
        EXPECT_EQ(pairsseen[s] & 3, 3) << "side " << side << " defence pairs in " << evenseconds
                                       << " seconds at even strength";
      }
      const TeamGameStats& t = o.stats.teams[side];
      goals += o.score[side];
      shots += t.shots;
      passes += t.passattempts;
      completed += t.passescompleted;
      penalties += t.penalties;
    }
    seconds += clockseconds(o);
    if (o.period >= 3) {
      ++overtimes;
      if (o.score[0] != o.score[1]) ++overtimegoals;
    }
  }
  // Most matches leave the time; over the sample each side played its three
  // forward units and two defence pairs.
  EXPECT_GE(unitchecks * 2, kMatches) << "matches with " << kEvenSecondsForUnits << " seconds at even strength";
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(sampleunits[static_cast<size_t>(side)] & 7, 7) << "side " << side << " forward units over the sample";
    EXPECT_EQ(samplepairs[static_cast<size_t>(side)] & 3, 3) << "side " << side << " defence pairs over the sample";
  }
  const double teamperiods = 2.0 * seconds / 1200.0;  // team games of 1200 clock seconds
  const std::string summary = "goals " + std::to_string(goals) + " shots " + std::to_string(shots) + " passes " +
                              std::to_string(completed) + " of " + std::to_string(passes) + " penalties " +
                              std::to_string(penalties) + " over " + std::to_string(seconds) +
                              " clock seconds, overtimes " + std::to_string(overtimes) + " decided " +
                              std::to_string(overtimegoals);
  EXPECT_GE(goals / teamperiods, 0.5) << summary;
  EXPECT_LE(goals / teamperiods, 4.0) << summary;
  EXPECT_GE(shots / teamperiods, 4.0) << summary;
  EXPECT_LE(shots / teamperiods, 30.0) << summary;
  ASSERT_GT(shots, 0) << summary;
  EXPECT_GE(goals / shots, 0.03) << summary;
  EXPECT_LE(goals / shots, 0.25) << summary;
  ASSERT_GT(passes, 0) << summary;
  EXPECT_GE(completed / passes, 0.25) << summary;
  EXPECT_LE(completed / passes, 0.95) << summary;
  EXPECT_GE(penalties / teamperiods, 0.2) << summary;
  EXPECT_LE(penalties / teamperiods, 5.0) << summary;
  EXPECT_LE(overtimes * 10, kMatches * 6) << summary;
  if (overtimes > 0) {
    EXPECT_GE(overtimegoals * 10, overtimes * 4) << summary;
  }
}

// ---- golden hashes ----

const char* kGolden = ZEBOR_FIXTURES_DIR "/wholematch_hashes.txt";

struct GoldenRow {
  uint32_t seed = 0;
  uint32_t rules = 0;
  MatchRecordHashes hashes;
};

// Lines "seed rules stored statistics eventlog" (numbers in hex but the
// seed); '#' starts a comment line.
std::vector<GoldenRow> readgolden() {
  std::vector<GoldenRow> rows;
  std::ifstream in(kGolden);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    GoldenRow r;
    std::string rules, stored, stats, log;
    if (!(words >> r.seed >> rules >> stored >> stats >> log)) continue;
    r.rules = static_cast<uint32_t>(std::stoul(rules, nullptr, 16));
    r.hashes.stored = std::stoull(stored, nullptr, 16);
    r.hashes.stats = std::stoull(stats, nullptr, 16);
    r.hashes.eventlog = std::stoull(log, nullptr, 16);
    rows.push_back(r);
  }
  return rows;
}

void writegolden(const std::vector<GoldenRow>& rows) {
  std::ofstream out(kGolden);
  out << "# Whole-match golden hashes: seed, rules word, then the final stored blocks, statistics part\n"
         "# (without the event log) and event log hashes. Rewrite on purpose only, with\n"
         "#   ZEBOR_UPDATE_MATCH_GOLDEN=1 ./test_match --gtest_filter='WholeMatchGolden*'\n";
  char line[160];
  for (const GoldenRow& r : rows) {
    std::snprintf(line, sizeof line, "%u %08x %016llx %016llx %016llx\n", static_cast<unsigned>(r.seed),
                  static_cast<unsigned>(r.rules), static_cast<unsigned long long>(r.hashes.stored),
                  static_cast<unsigned long long>(r.hashes.stats),
                  static_cast<unsigned long long>(r.hashes.eventlog));
    out << line;
  }
}

class WholeMatchGolden : public WholeMatch {};

TEST_F(WholeMatchGolden, SeedsEndOnTheirKeptHashes) {
  std::vector<GoldenRow> rows = readgolden();
  ASSERT_GE(rows.size(), 3u) << "no golden rows in " << kGolden;
  const bool update = std::getenv("ZEBOR_UPDATE_MATCH_GOLDEN") != nullptr;
  for (GoldenRow& r : rows) {
    const Outcome o = play(r.rules, r.seed);
    ASSERT_EQ(o.endstate, 2) << "seed " << r.seed;
    if (update) {
      r.hashes = o.hashes;
      continue;
    }
    EXPECT_EQ(o.hashes.stored, r.hashes.stored) << "seed " << r.seed << ": the stored blocks differ";
    EXPECT_EQ(o.hashes.stats, r.hashes.stats) << "seed " << r.seed << ": the statistics part differs";
    EXPECT_EQ(o.hashes.eventlog, r.hashes.eventlog) << "seed " << r.seed << ": the event log differs";
  }
  if (update) writegolden(rows);
}

}  // namespace
