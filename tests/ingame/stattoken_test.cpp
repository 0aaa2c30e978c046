// The stat-token engine: grade packing, grading, the choice, STEmit and the
// three stars.
#include "st_fixture.h"

#include <algorithm>
#include <set>


namespace {

// The ten on-ice places with 255 for an empty one. In this list 255 is not a subject, although as
// a subject the same number means the home team.
const uint8_t kNobody[10] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
// Entries are subject numbers: home skaters 0 to 17, away skaters 18 to 35, goalies 36 to 39. So
// 21 is away slot 3. This is not the 20 * side + slot number that the fixture passes to the
// emitters.
const uint8_t kSlot3OnIce[10] = {3, 21, 255, 255, 255, 255, 255, 255, 255, 255};

// ---- packing ------------------------------------------------------------------------------

struct PackCase {
  const char* name;
  int subject;
  int fact;
  // Byte within the whole grade block. Four grades share a byte, so it is the start of the
  // subject's row plus fact / 4.
  int byte;
  // Grades fill a byte from the top bits down: fact % 4 of 0, 1, 2, 3 gives a shift of 6, 4, 2, 0.
  int shift;
};

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class STPacking : public STTest, public ::testing::WithParamInterface<PackCase> {};

// Compares the whole block after each write, not just the one grade, so a write that disturbs a
// neighbouring fact or another row is caught.
TEST_P(STPacking, EachSlotHasItsByteAndBits) {
  const PackCase& c = GetParam();
  // The grade block does not exist until STInit() has run.
  STInit();
  ASSERT_NE(STGradeBlock(), nullptr);
  std::array<uint8_t, kSTBlockBytes> before;
  std::memcpy(before.data(), STGradeBlock(), kSTBlockBytes);
  // The order makes each write clear bits as well as set them: going from 3 to 1 or from 2 to 0
  // would fail if the new grade were only or-ed in.
  for (int g : {3, 1, 2, 0}) {
    STSetGrade(c.subject, c.fact, g);
    // Starts again from the first snapshot, since each write should replace the last one and leave
    // nothing behind.
    std::array<uint8_t, kSTBlockBytes> expect = before;
    expect[c.byte] = static_cast<uint8_t>((expect[c.byte] & ~(3 << c.shift)) | (g << c.shift));
    EXPECT_EQ(0, std::memcmp(expect.data(), STGradeBlock(), kSTBlockBytes)) << "grade " << g;
    EXPECT_EQ(STGetGrade(c.subject, c.fact), g);
  }
}

// Rows are 20 bytes for a skater, 10 for a goalie from byte 720 and 20 for a team from byte 760.
// Away skater 1 is subject 19, so its row starts at 380 and fact 3 sits in the lowest bits of that
// byte. Home team fact 62 is in byte 760 + 15 = 775, with 62 % 4 = 2 and so a shift of 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, STPacking,
    ::testing::Values(PackCase{"home_skater0_fact0", 0, 0, 0, 6}, PackCase{"home_skater0_fact70", 0, 70, 17, 2},
                      PackCase{"away_skater1_fact3", 19, 3, 380, 0},
                      PackCase{"away_skater17_fact5", 35, 5, 701, 4},
                      PackCase{"home_goalie18_fact0", 36, 0, 720, 6},
                      PackCase{"home_goalie19_fact36", 37, 36, 739, 6},
                      PackCase{"away_goalie18_fact7", 38, 7, 741, 0},
                      PackCase{"away_goalie19_fact10", 39, 10, 752, 2},
                      PackCase{"home_team_fact62", 255, 62, 775, 2},
                      PackCase{"away_team_fact1", 256, 1, 780, 4}),
    stcasename<PackCase>);

// Each fact number is one past the end of its row: 71 for skaters, 37 for goalies, 63 for teams.
// Subject 40 falls in the gap between the players and the teams.
TEST_F(STTest, BadSubjectsAndFactsAreRefused) {
  STInit();
  EXPECT_EQ(STGetGrade(40, 0), -1);
  EXPECT_EQ(STGetGrade(0, 71), -1);
  EXPECT_EQ(STGetGrade(36, 37), -1);
  EXPECT_EQ(STGetGrade(255, 63), -1);
  EXPECT_EQ(STGetGrade(-1, 0), -1);
  STFree();
  EXPECT_EQ(STGradeBlock(), nullptr);
  // With the block gone even a valid subject and fact give -1, so callers can tell "no grades"
  // from grade 0.
  EXPECT_EQ(STGetGrade(0, 0), -1);
}

// ---- grading --------------------------------------------------------------------------------

TEST_F(STTest, ZeroRecordsGradeOnlyTheGoaliesVitals) {
  STInit();
  for (int subject = 0; subject < 40; ++subject) {
    const int facts = subject < 36 ? kSTSkaterFacts : kSTGoalieFacts;
    // Fact 2 of a goalie grades 1 even on an empty record, so a goalie subject has a card to show
    // from the start.
    for (int k = 0; k < facts; ++k)
      EXPECT_EQ(STGetGrade(subject, k), subject >= 36 && k == 2 ? 1 : 0) << subject << " " << k;
  }
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < kSTTeamFacts; ++k) EXPECT_EQ(STGetGrade(255 + side, k), 0);
  // Slots past each row's facts stay 0.
  const uint8_t* b = STGradeBlock();
  // 71 facts take 17 full bytes and three grades of the next, which leaves the two lowest bits of
  // byte 17 unused.
  for (int s = 0; s < 36; ++s) EXPECT_EQ(b[20 * s + 17] & 0x03, 0) << "skater slot 71";
}

// Grade 3 marks a fact as used. Setting a new situation grades everything again from the current
// records, but must leave a 3 in place or the same card could come up twice.
TEST_F(STTest, RegradingKeepsUsedFactsAndLowersOthers) {
  // Written before STInit(), which does the first grading.
  line(0, 3).skater.goals = 2;  // fact 0 (two goals) grades 2
  STInit();
  EXPECT_EQ(STGetGrade(3, 0), 2);
  // Two goals do not earn fact 1, so only the used mark can keep it above 0 after the new grading.
  STSetGrade(3, 1, 3);
  line(0, 3).skater.goals = 0;
  STSetSituation(-1, kNobody);
  EXPECT_EQ(STGetGrade(3, 0), 0);
  EXPECT_EQ(STGetGrade(3, 1), 3);
}

// ---- the choice -----------------------------------------------------------------------------------

TEST_F(STTest, SubjectWithNothingToSayLeavesTheSlotAlone) {
  STInit();
  StatToken slot{};
  // The marker shows that a failed choice writes nothing, not even zeros.
  std::fill(std::begin(slot.words), std::end(slot.words), kMarker);
  STSetSituation(5, kNobody);
  EXPECT_EQ(STChooseToken(&slot), -1);
  // All used.
  line(0, 5).skater.goals = 3;
  STSetSituation(5, kNobody);
  for (int k = 0; k < kSTSkaterFacts; ++k) STSetGrade(5, k, 3);
  // Grades once more after the marks are set. The three goals would earn facts 0 and 1 a grade of
  // 2 again if used facts were not kept.
  STSetSituation(5, kNobody);
  EXPECT_EQ(STChooseToken(&slot), -1);
  for (int32_t w : slot.words) EXPECT_EQ(w, kMarker);
}

// Two facts qualify, so two rounds must use up both and a third finds nothing. Which one comes
// first is left to the draw, so the kinds are gathered in a set.
TEST_F(STTest, ChosenFactWritesItsTokenAndIsNeverChosenAgain) {
  line(0, 3).skater.goals = 3;  // facts 0 and 1 grade 2
  line(0, 3).skater.assists = 1;
  STInit();
  std::set<int32_t> kinds;
  for (int round = 0; round < 2; ++round) {
    STSetSituation(3, kNobody);
    mark();
    ASSERT_EQ(STChooseToken(&stattokenslot), 3);
    kinds.insert(stattokenslot.words[0]);
    // The argument is handed back as it came; 77 is just a value easy to recognise.
    EXPECT_EQ(STCheckAgain(77), 77);
  }
  // Kind 3 is the token of fact 0 and kind 7 that of fact 1, the goal times.
  EXPECT_EQ(kinds, (std::set<int32_t>{3, 7}));
  STSetSituation(3, kNobody);
  EXPECT_EQ(STChooseToken(&stattokenslot), -1);
  EXPECT_EQ(STGetGrade(3, 0), 3);
  EXPECT_EQ(STGetGrade(3, 1), 3);
}

// Subject 22 is 18 + 4, away slot 4, which the token shows as side 1, slot 4. The streak of 3 is
// its fifth word.
TEST_F(STTest, GradeOneIsTakenWhenNoGradeTwo) {
  put16(&career(1, 4), 258, 3);  // a goal streak of 3: fact 62 grades 1
  STInit();
  STSetSituation(22, kNobody);
  ASSERT_EQ(STChooseToken(&stattokenslot), 22);
  EXPECT_EQ(written(), (std::vector<int32_t>{37, 1, 4, 0, 3, 0, 0}));
}

// Subject 39 is the away side's second goalie, slot 19. On zero records only fact 2 has a grade,
// so the choice is certain and kind 42 must come out.
TEST_F(STTest, GoalieSubjectChoosesFromTheGoaliesRow) {
  STInit();
  STSetSituation(39, kNobody);
  ASSERT_EQ(STChooseToken(&stattokenslot), 39);
  EXPECT_EQ(stattokenslot.words[0], 42);
  EXPECT_EQ(stattokenslot.words[1], 1);
  EXPECT_EQ(stattokenslot.words[2], 19);
}

// With no earlier choice to act on, the call has to leave each grade as it was.
TEST_F(STTest, CheckAgainBeforeAnyChoiceChangesNothing) {
  STInit();
  std::array<uint8_t, kSTBlockBytes> before;
  std::memcpy(before.data(), STGradeBlock(), kSTBlockBytes);
  EXPECT_EQ(STCheckAgain(-1), -1);
  EXPECT_EQ(0, std::memcmp(before.data(), STGradeBlock(), kSTBlockBytes));
}

// Results of the any-subject choice over many match seeds.
std::multiset<int> anychoices(db::GameInfo& game, const uint8_t* onice) {
  std::multiset<int> results;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // Set before STInit(), so that the draws that follow depend on this seed.
    game.game.seed = seed;
    // Grades the block anew for each seed; otherwise facts used up under one seed would be missing
    // for the next.
    STInit();
    STSetSituation(-1, onice);
    results.insert(STChooseToken(&stattokenslot));
  }
  return results;
}

// With no subject given, the draw first picks between teams and skaters. A draw that falls to the
// teams is not passed on to the skaters when the teams have nothing, so it returns -1.
TEST_F(STTest, TeamDrawWithoutTeamGradesGivesNothingEvenWithAGradedSkater) {
  line(0, 3).skater.goals = 2;  // home slot 3, on the ice, grades 2
  const std::multiset<int> r = anychoices(*game, kSlot3OnIce);
  const size_t none = r.count(-1), skater = r.count(3);
  EXPECT_EQ(none + skater, r.size());
  // About half the draws go to the teams, which have nothing.
  EXPECT_GT(none, 60u);
  // An even split of 200 draws gives about 100 each, with a standard deviation near 7, so 60
  // leaves wide room. The seeds are fixed, so the counts repeat from run to run.
  EXPECT_GT(skater, 60u);
}

// A graded skater who is not on the ice is not considered. The result is 255 although the graded
// facts belong to the away team, so here that number stands for either team.
TEST_F(STTest, NobodyOnTheIceLeavesOnlyTeamFacts) {
  line(0, 3).skater.goals = 2;
  game->teamStats[1].season.wins = 4;  // away team facts 0 and 14 grade 2
  const std::multiset<int> r = anychoices(*game, kNobody);
  EXPECT_EQ(r.count(-1) + r.count(255), r.size());
  EXPECT_GT(r.count(255), 60u);
  // With the skater on the ice every draw finds something.
  const std::multiset<int> on = anychoices(*game, kSlot3OnIce);
  // Subject 21 is also on the ice and has nothing to say, yet no draw comes back empty, so a
  // player without a grade does not use up the draw.
  EXPECT_EQ(on.count(3) + on.count(255), on.size());
}

TEST_F(STTest, GoaliesAreNeverChosenForAnySubject) {
  // Even listed on the ice with every goalie fact graded 2.
  const uint8_t goalies[10] = {36, 37, 38, 39, 255, 255, 255, 255, 255, 255};
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    game->game.seed = seed;
    STInit();
    for (int s = 36; s < 40; ++s)
      for (int k = 0; k < kSTGoalieFacts; ++k) STSetGrade(s, k, 2);
    STSetSituation(-1, goalies);
    // Set a second time because STSetSituation() has just graded the rows again and lowered the 2s
    // that the zero records do not support.
    for (int s = 36; s < 40; ++s)
      for (int k = 0; k < kSTGoalieFacts; ++k) STSetGrade(s, k, 2);
    EXPECT_EQ(STChooseToken(&stattokenslot), -1);
  }
}

TEST_F(STTest, SameSeedSameChoices) {
  // Even subjects get 2 goals and odd ones 3, so there are more graded facts than choices and the
  // draw has real alternatives.
  for (int s = 0; s < 36; ++s) line(s / 18, s % 18).skater.goals = 2 + s % 2;
  const uint8_t onice[10] = {0, 18, 1, 19, 2, 20, 3, 21, 4, 22};
  std::vector<int32_t> first, second;
  for (auto* out : {&first, &second}) {
    game->game.seed = 4242;
    STInit();
    // A choice that finds nothing leaves the slot alone, and words[0] is recorded either way.
    // Marking the slot gives both runs the same starting contents.
    mark();
    for (int n = 0; n < 12; ++n) {
      STSetSituation(-1, onice);
      const int subject = STChooseToken(&stattokenslot);
      out->push_back(subject);
      out->push_back(stattokenslot.words[0]);
      STCheckAgain(0);
    }
  }
  EXPECT_EQ(first, second);
}

// ---- STEmit -----------------------------------------------------------------------------------------

TEST_F(STTest, EmitWritesExactlyTheKindsWordCount) {
  // Kind 3 is seven words long, counting the kind itself; values not given are filled with 0.
  STEmit(3, {1, 2, 3});
  EXPECT_EQ(written(), (std::vector<int32_t>{3, 1, 2, 3, 0, 0, 0}));
  mark();
  STEmit(36, {1, 2, 3, 4, 5});  // extra words dropped
  EXPECT_EQ(written(), (std::vector<int32_t>{36, 1, 2, 3}));
  mark();
  // Kind 8 is a single word, so even one value is too many.
  STEmit(8, {9});
  EXPECT_EQ(written(), (std::vector<int32_t>{8}));
  mark();
  // Kinds outside the table write nothing, so the marker is still the first word.
  STEmit(57, {1});
  STEmit(-1, {1});
  EXPECT_TRUE(written().empty());
}

// ---- the three stars ----------------------------------------------------------------------------------

struct StarLine {
  int side, slot;
  // Cases fill these by position, seven counts after side and slot.
  int goals, assists, shots, hits, plusminus, shg, pim;
};
struct GoalieLine {
  int side, slot, shotsagainst, goalsagainst, goals, assists;
};
struct StarsCase {
  const char* name;
  std::vector<StarLine> skaters;
  std::vector<GoalieLine> goalies;
  // Expected stars as stored: 32 * side + slot, so 0x20 is away slot 0 and 0x33 is away slot 19.
  std::array<uint8_t, 3> stars;
  // Bits for the categories that earned the star. For a skater 1 is goals, 2 assists, 4 shots, 8
  // hits and 64 penalty minutes; for a goalie 1 is a shutout and 2 the shots faced.
  std::array<int, 3> masks;
};

void PrintTo(const StarsCase& c, std::ostream* os) { *os << c.name; }

class STStars : public STTest, public ::testing::WithParamInterface<StarsCase> {};

TEST_P(STStars, ScoresRankAndMasks) {
  const StarsCase& c = GetParam();
  for (const StarLine& l : c.skaters) {
    PlayerGameStats& e = line(l.side, l.slot);
    e.skater.goals = static_cast<uint8_t>(l.goals);
    e.skater.assists = static_cast<uint8_t>(l.assists);
    // Shots sit in the low bits with the hits above them; the counts in the cases are small enough
    // not to run into each other.
    e.packed = static_cast<uint32_t>(l.shots) | (static_cast<uint32_t>(l.hits) << kPGSHitsShift);
    e.plusminus = static_cast<int8_t>(l.plusminus);
    e.shgoals = static_cast<uint8_t>(l.shg);
    e.pim = static_cast<uint8_t>(l.pim);
  }
  for (const GoalieLine& l : c.goalies) {
    PlayerGameStats& e = line(l.side, l.slot);
    e.shotsagainst = static_cast<int16_t>(l.shotsagainst);
    e.goalsagainst = static_cast<uint8_t>(l.goalsagainst);
    // A goalie's own goals are kept in the byte that holds penalty minutes for a skater, so the
    // same byte must be read by position played.
    e.pim = static_cast<uint8_t>(l.goals);
    e.goalieassists = static_cast<uint8_t>(l.assists);
  }
  STThreeStars();
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(game->stats.threestars[n], c.stars[n]) << "star " << n;
    EXPECT_EQ(STStarMask(n), c.masks[n]) << "star " << n;
  }
}

// In ties_keep_the_earlier_player the away skater is listed first but still comes second, so
// roster order decides and not the order of writing. The third star there has no score at all and
// falls to home slot 0 with mask 0. In two_largest_categories the skater has a goal, two assists
// and a short-handed goal, and the mask 3 keeps only goals and assists.
INSTANTIATE_TEST_SUITE_P(
    Lines, STStars,
    ::testing::Values(
        // Equal scores: the home player, then the lower slot, keep the place.
        StarsCase{"ties_keep_the_earlier_player",
                  {{1, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 5, 1, 0, 0, 0, 0, 0, 0}},
                  {},
                  {0x05, 0x20, 0x00},
                  {1, 1, 0}},
        // Shutout: shots twice; one goal against: shots once.
        StarsCase{"goalie_shutout_and_one_against",
                  {{1, 0, 1, 1, 0, 0, 0, 0, 0}},
                  {{0, 18, 20, 0, 0, 0}, {1, 19, 10, 1, 0, 0}},
                  {0x12, 0x20, 0x33},
                  {1, 3, 2}},
        // Plus/minus counts negative and never gets a mask bit.
        StarsCase{"negative_plus_minus",
                  {{0, 0, 1, 0, 0, 0, -2, 0, 0}, {0, 1, 0, 0, 5, 4, 0, 0, 0}, {0, 2, 0, 0, 0, 0, 0, 0, 4}},
                  {},
                  {0x01, 0x00, 0x02},
                  {12, 1, 64}},
        // Three categories: the two largest values give the mask.
        StarsCase{"two_largest_categories",
                  {{1, 7, 1, 2, 0, 0, 0, 1, 0}},
                  {{0, 19, 0, 0, 1, 1}},
                  {0x13, 0x27, 0x00},
                  {12, 3, 0}}),
    stcasename<StarsCase>);

TEST_F(STTest, EveryoneBelowZeroLeavesTheGoaliesAsStars) {
  // Every skater at -3 plus/minus scores -9; the goalies score 0 and fill
  // the stars in roster order.
  for (int s = 0; s < 36; ++s) line(s / 18, s % 18).plusminus = -3;
  // A value that is no valid star, so a place that STThreeStars() fails to write shows up.
  game->stats.threestars[0] = game->stats.threestars[1] = game->stats.threestars[2] = 0x77;
  STThreeStars();
  EXPECT_EQ(game->stats.threestars[0], 18);
  EXPECT_EQ(game->stats.threestars[1], 19);
  EXPECT_EQ(game->stats.threestars[2], 32 + 18);
}

}  // namespace

namespace {

// The fact table: every emitter present; empty predicates exactly for the
// facts that never grade above 0.
TEST(STFactTable, EmptyPredicatesAreTheNeverFacts) {
  const STFactTable& t = STPredicateTable();
  // Lists the indexes of the empty entries, so a failure names the facts concerned.
  const auto empties = [](const auto& table) {
    std::vector<int> out;
    for (size_t k = 0; k < table.size(); ++k)
      if (!table[k]) out.push_back(static_cast<int>(k));
    return out;
  };
  // These facts can never be chosen, but they still need the emitters checked below, which are
  // called without a test for an empty entry in the fixture.
  EXPECT_EQ(empties(t.skaterpredicate), (std::vector<int>{39, 50, 70}));
  EXPECT_EQ(empties(t.goaliepredicate), (std::vector<int>{8, 11, 14, 21, 22, 23, 24, 25, 26, 27, 36}));
  EXPECT_TRUE(empties(t.teampredicate).empty());
  EXPECT_TRUE(empties(t.skateremitter).empty());
  EXPECT_TRUE(empties(t.goalieemitter).empty());
  EXPECT_TRUE(empties(t.teamemitter).empty());
}

}  // namespace
