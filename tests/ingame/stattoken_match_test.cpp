// Whole headless matches of two generated teams with the anthem and
// face-off presentations on: the cards shown at the face-offs.
#include "match/play_fixture.h"

#include <cstring>
#include <set>
#include <tuple>

#include "ingame/tokens.h"
#include "match/gameflow.h"

namespace {

struct Shown {
  int state;
  int subject;
  int row;   // the chosen fact's row subject (-1 for an event card)
  int fact;
  std::vector<int32_t> words;
  bool operator==(const Shown&) const = default;
};
std::vector<Shown> shown;

void watch(const StatToken& slot, int subject) {
  Shown s{GFGetState(), subject, -1, -1, {}};
  if (subject != -1) STLastChoice(&s.row, &s.fact);
  const int kind = slot.words[0];
  s.words.assign(slot.words, slot.words + (kind >= 0 && kind < kSTKinds ? kSTWordCount[kind] : 1));
  shown.push_back(s);
}

void put16(void* record, int offset, int value) {
  const int16_t v = static_cast<int16_t>(value);
  std::memcpy(static_cast<uint8_t*>(record) + offset, &v, 2);
}

// Records of earlier games for every player and both teams, as a league
// would have them: career lines, streaks, team seasons.
void histories(db::GameInfo& g) {
  for (int t = 0; t < 2; ++t) {
    for (int s = 0; s < 18; ++s) {
      db::CareerStats& c = g.career[t][s];
      put16(&c, 20, 100 + s);          // career games
      put16(&c, 22, 20 + 3 * s);       // goals
      put16(&c, 24, 30);               // assists
      put16(&c, 26, 50 + 3 * s);       // points
      put16(&c, 258, 5 + s % 5);       // goal streak
      put16(&c, 264, 40 + 5 * s);      // games in a row
    }
    db::TeamTotals& season = g.teamStats[t].season;
    season.games = 30;
    season.wins = static_cast<int16_t>(15 - 3 * t);
    season.losses = static_cast<int16_t>(10 + 3 * t);
    season.ties = 5;
    season.goalsFor = static_cast<int16_t>(90 - 10 * t);
    season.goalsAgainst = 80;
  }
}

class STMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    shown.clear();
    STSetWatch(watch);
    starttimer();
  }
  void TearDown() override {
    STSetWatch(nullptr);
    gSettings.colour = 0;
    PlayTest::TearDown();
  }
  // One match; the statistics part of its block afterwards.
  std::vector<uint8_t> play(uint32_t seed, int colour) {
    shown.clear();
    timerticks.store(0);
    gSettings.colour = colour;
    PGBuildPlainGame(*block, 2, 3, kRulesIntro | kRulesAnthems, seed);
    PGPrepareGame();
    histories(*block);  // as the league database would have filled them
    EXPECT_EQ(PGPlayGame(), 1);
    const auto* b = reinterpret_cast<const uint8_t*>(&block->stats);
    return std::vector<uint8_t>(b, b + sizeof block->stats);
  }
};

TEST_F(STMatch, CardsAtFaceoffsNeverRepeatAFactAndFollowTheSeed) {
  const std::vector<uint8_t> stats = play(777, 0);
  const std::vector<Shown> first = shown;

  // The anthems show each side's goalie vitals.
  int vitals = 0, chosen = 0;
  std::set<std::pair<int, int>> facts;
  for (const Shown& s : first) {
    if ((s.state == 26 || s.state == 27) && s.words[0] == 42) ++vitals;
    if (s.state != 19 || s.subject == -1) continue;
    ++chosen;
    EXPECT_TRUE(facts.insert({s.row, s.fact}).second) << "fact " << s.fact << " of " << s.row << " twice";
    EXPECT_TRUE(s.subject == 255 || (s.subject >= 0 && s.subject < 40)) << s.subject;
  }
  EXPECT_GE(vitals, 2);
  EXPECT_GT(chosen, 0) << "no card chosen at any face-off";

  // The same seed, the same cards.
  EXPECT_EQ(play(777, 0), stats);
  EXPECT_EQ(shown, first);
}

TEST_F(STMatch, ColourCommentaryLeavesTheMatchAlone) {
  const std::vector<uint8_t> quiet = play(99, 0);
  const size_t cards = shown.size();
  const std::vector<uint8_t> talking = play(99, 1);
  EXPECT_EQ(talking, quiet);
  EXPECT_GT(cards, 0u);
}

}  // namespace
