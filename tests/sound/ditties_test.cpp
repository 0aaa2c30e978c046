// The arena organ: the ditty index as the audio layer's test data holds it
// (entry e at offset 1000 + 16 e; 86, 87 and 136 missing), the tune each
// kind asks the CD stream manager for with given teams, crowd volume and
// announcer, and the tables behind the choice. The manager runs on a fake
// stream, so the request shows as the offset the stream was asked to play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "audiolayer_fixture.h"
#include "fixtures/case_name.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "sound/cdmanager.h"
#include "sound/cdmanager_testseam.h"
#include "sound/ditties.h"

namespace {

std::vector<int32_t> played;  // offsets asked of the stream
// Both play slots of kOps point here, so a request is recorded whichever of the two the manager
// calls. The first argument is ignored; played keeps just the offset.
int32_t fplay(int32_t, int32_t offset) {
  played.push_back(offset);
  return 0;
}
int32_t fnone(int32_t, int32_t) { return 0; }
int32_t fstop() { return 0; }
// Both outputs are written on each call, so the manager never works with an uninitialised count or
// position.
int32_t fgetpos(int32_t* count, int32_t* position) {
  *count = 0;
  *position = 0;
  return 0;
}
int fservice() { return 0; }
constexpr CdmOps kOps = {fplay, fplay, fstop, fnone, fgetpos, fservice};

// Tests set this flag directly; speechrunning hands it to the ditty code, which receives that
// function in SetUp.
bool speaking = false;
bool speechrunning() { return speaking; }

db::GameInfo game{};

class Ditties : public sndtest::AudioLayer {
 protected:
  // The base fixture comes first and the operations are installed before CDMInit, so the manager
  // starts on the fake stream.
  void SetUp() override {
    AudioLayer::SetUp();
    played.clear();
    speaking = false;
    saved = pggame;
    game = db::GameInfo{};
    pggame = &game;
    CDMSetOps(&kOps);
    CDMInit();
    DITSetSpeechTest(speechrunning);
    DITLoadIndex();
    // A fatal failure here keeps the test body from running, so a missing index is not mistaken
    // for a tune that was refused.
    ASSERT_TRUE(DITIndexLoaded());
    // Cleared last, so that tests comparing the whole call log see only what they caused
    // themselves.
    audiocalls().clear();
  }
  // The global game pointer goes back first, and the base fixture is taken down last, the reverse
  // of SetUp.
  void TearDown() override {
    pggame = saved;
    CDMResetManager();
    DITResetState();
    AudioLayer::TearDown();
  }
  // Side 0 is home and side 1 away. Each number is stored in a byte, so a case can use teams up to
  // 255.
  static void teams(int32_t home, int32_t away) {
    game.game.side[0].team = static_cast<uint8_t>(home);
    game.game.side[1].team = static_cast<uint8_t>(away);
  }
  // The entry DITPlay asked for, from the offset the stream got; -1 none.
  static int32_t play(int32_t kind) {
    // Each call starts with an empty record and a fresh manager. Otherwise a request left by an
    // earlier call could make this one wait in the queue, and nothing would reach the stream.
    played.clear();
    CDMResetManager();
    CDMSetOps(&kOps);
    CDMInit();
    DITPlay(kind);
    if (played.empty()) return -1;
    EXPECT_EQ(played.size(), 1u);
    // Entry 109 arrives as offset 2744, and 1744 / 16 gives 109 back. An offset of -1, the mark of
    // a missing tune, would fail here, since -1001 is no multiple of 16.
    EXPECT_EQ((played[0] - 1000) % 16, 0);
    return (played[0] - 1000) / 16;
  }
  db::GameInfo* saved = nullptr;
};

// ---- one answer --------------------------------------------------------------------

struct KindCase {
  const char* name;
  int32_t kind, home, away, crowd;
  bool speaking;
  int32_t entry;  // -1 nothing plays
};
// GoogleTest finds this by argument type and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Ditties already brings in the test base class, so only the parameter interface is added.
class Kinds : public Ditties, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, AskForTheirEntry) {
  const KindCase& c = GetParam();
  teams(c.home, c.away);
  gSettings.crowd_volume = c.crowd;
  speaking = c.speaking;
  EXPECT_EQ(play(c.kind), c.entry);
}

// Where a team has its own chant the expected entry is 110 plus the team: 7 gives 117, 25 gives
// 135. Win looks up the home team and lose the away team in DITTeamTune; a team with -1 there, or
// beyond the table, falls back to 138 or 139. So home 28 wins with 88, while home 4 gets 138
// although team 31 is away.
INSTANTIATE_TEST_SUITE_P(
    Table, Kinds,
    ::testing::Values(KindCase{"anthem of team 12", DIT_ANTHEM, 12, 0, 50, false, 109},
                      KindCase{"anthem of a national team is a regular tune", DIT_ANTHEM, 33, 0, 50, false, 3},
                      KindCase{"chant of team 7", DIT_SPECIFIC_CHANT, 7, 0, 50, false, 117},
                      KindCase{"chant of team 25", DIT_SPECIFIC_CHANT, 25, 0, 50, false, 135},
                      KindCase{"cup chant", DIT_WE_WANT_CUP, 1, 2, 50, false, 137},
                      KindCase{"cup chant with the crowd muted", DIT_WE_WANT_CUP, 1, 2, 0, false, -1},
                      KindCase{"win of a club team", DIT_WIN, 4, 31, 50, false, 138},
                      KindCase{"win of team 28", DIT_WIN, 28, 4, 50, false, 88},
                      KindCase{"win of team 30", DIT_WIN, 30, 4, 50, false, 106},
                      KindCase{"win of team 45", DIT_WIN, 45, 4, 50, false, 102},
                      KindCase{"win of team 38 is the common one", DIT_WIN, 38, 4, 50, false, 138},
                      KindCase{"lose takes the away team", DIT_LOSE, 28, 37, 50, false, 95},
                      KindCase{"lose of a club team", DIT_LOSE, 37, 3, 50, false, 139},
                      KindCase{"kind 3 has no tune", 3, 1, 2, 50, false, -1},
                      KindCase{"kind 6 has no tune", 6, 1, 2, 50, false, -1},
                      KindCase{"kind 7 has no tune", 7, 1, 2, 50, false, -1},
                      KindCase{"kind 9 has no tune", 9, 1, 2, 50, false, -1},
                      KindCase{"period end request 0x103 plays nothing", 0x103, 1, 2, 50, false, -1},
                      KindCase{"a negative kind plays nothing", -1, 1, 2, 50, false, -1},
                      KindCase{"anthem during a sentence is dropped", DIT_ANTHEM, 12, 0, 50, true, -1},
                      KindCase{"win during a sentence is dropped", DIT_WIN, 28, 0, 50, true, -1},
                      KindCase{"a team beyond the tables has no anthem", DIT_ANTHEM, 48, 0, 50, false, -1},
                      KindCase{"a team beyond the tables gets the common lose tune", DIT_LOSE, 0, 200, 50, false, 139}),
    [](const auto& info) { return testutil::case_name(info.param.name); });

// ---- random choices over many seeds -------------------------------------------------

struct PoolCase {
  const char* name;
  int32_t kind, home, crowd;
  bool speaking;
  std::set<int32_t> entries;  // every entry seen over the seeds, none other
};
void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

// The second argument is a count, not an end: range(3, 78) holds 3 to 80.
std::set<int32_t> range(int32_t first, int32_t count) {
  std::set<int32_t> s;
  for (int32_t e = first; e < first + count; ++e) s.insert(e);
  return s;
}

class Pools : public Ditties, public ::testing::WithParamInterface<PoolCase> {};

// Comparing whole sets checks both directions: an entry never drawn fails, and so does a stray
// one. A single silent draw would put -1 into the set and fail too.
TEST_P(Pools, DrawEveryEntryOfTheirPoolAndNoOther) {
  const PoolCase& c = GetParam();
  teams(c.home, 1);
  gSettings.crowd_volume = c.crowd;
  speaking = c.speaking;
  std::set<int32_t> seen;
  // Seeded once before the loop, so the draws follow one repeatable sequence. 1500 draws make it
  // very unlikely that one of the 78 regular tunes never comes up.
  std::srand(11);
  for (int32_t i = 0; i < 1500; ++i) seen.insert(play(c.kind));
  EXPECT_EQ(seen, c.entries);
}

// Entries 0 to 2 join the team's own chant, 110 + 5 = 115.
std::set<int32_t> chantsofteam5() {
  std::set<int32_t> s = {0, 1, 2, 115};
  return s;
}
// Four ordinary tunes, 75 to 78, plus the rare 140, which lies outside their run.
std::set<int32_t> resurfacing() {
  std::set<int32_t> s = range(75, 4);
  s.insert(140);
  return s;
}

// Team 9 has selector 201 in DITAnthemSelector and so draws from 106 to 108. The goal horn is
// listed with speech off and on with the same pool, unlike anthem and win, which speech
// suppresses.
INSTANTIATE_TEST_SUITE_P(
    Table, Pools,
    ::testing::Values(PoolCase{"goal horns", DIT_GOALHORN, 1, 50, false, range(81, 5)},
                      PoolCase{"goal horn during a sentence still plays", DIT_GOALHORN, 1, 50, true, range(81, 5)},
                      PoolCase{"anthem pool A", DIT_ANTHEM, 0, 50, false, range(102, 4)},
                      PoolCase{"anthem pool B", DIT_ANTHEM, 9, 50, false, range(106, 3)},
                      PoolCase{"regular tunes", DIT_REGULAR, 1, 50, false, range(3, 78)},
                      PoolCase{"chant of a team without one is a regular tune", DIT_SPECIFIC_CHANT, 30, 50, false,
                               range(3, 78)},
                      PoolCase{"chant with the crowd muted is a regular tune", DIT_SPECIFIC_CHANT, 7, 0, false,
                               range(3, 78)},
                      PoolCase{"chants of team 5", DIT_SPECIFIC_CHANT, 5, 50, false, chantsofteam5()},
                      PoolCase{"resurfacing", DIT_FROSTEL, 1, 50, false, resurfacing()}),
    [](const auto& info) { return testutil::case_name(info.param.name); });

TEST_F(Ditties, TheRareResurfacingTuneComesAboutOnceInSeventeen) {
  std::srand(5);
  int32_t rare = 0;
  // The comparison adds 1 or 0. One in seventeen of 1700 draws is 100 on average with a spread of
  // about 10, so the limits leave roughly four spreads on either side.
  for (int32_t i = 0; i < 1700; ++i) rare += play(DIT_FROSTEL) == 140;
  EXPECT_GT(rare, 60);
  EXPECT_LT(rare, 150);
}

TEST_F(Ditties, ATeamChantMakesTheCrowdReactFirst) {
  teams(7, 1);
  // Called directly because the order of the log matters here: the request is noted first, then
  // the crowd's reaction.
  DITPlay(DIT_SPECIFIC_CHANT);
  EXPECT_EQ(audiocalls(), (std::vector<std::string>{"DITPlay 2", "CRWDReact 14"}));
  EXPECT_EQ(DITLastEntry(), 117);
  // The log accumulates, so it is emptied before the second request is compared.
  audiocalls().clear();
  gSettings.crowd_volume = 0;
  DITPlay(DIT_SPECIFIC_CHANT);
  EXPECT_EQ(audiocalls(), (std::vector<std::string>{"DITPlay 2"})) << "a regular tune: no chant reaction";
}

TEST_F(Ditties, MissingTunesPlayNothing) {
  // Entries 86, 87 and 136 hold -1 in the index.
  EXPECT_EQ(DITEntryOffset(86), -1);
  EXPECT_EQ(DITEntryOffset(136), -1);
  EXPECT_EQ(DITEntryOffset(141), -1) << "beyond the index";
  EXPECT_EQ(DITEntryOffset(-1), -1);
  // The last valid entry, at offset 3240; one further is already refused above.
  EXPECT_EQ(DITEntryOffset(140), 1000 + 16 * 140);
  DITFreeIndex();
  // With the index loaded this kind always finds one of 81 to 85, so -1 here can only come from
  // the freed index.
  EXPECT_EQ(play(DIT_GOALHORN), -1) << "no index, no tune";
  EXPECT_EQ(DITEntryOffset(81), -1);
}

TEST_F(Ditties, WithCommentaryOnTheStreamTheTuneWaits) {
  // The commentary must be requested first. The tune then goes through DITPlay itself, because the
  // play helper would reset the manager and lose the commentary.
  CDMRequest(1, 0);
  teams(12, 1);
  DITPlay(DIT_ANTHEM);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(CDMView().count, 1) << "queued behind the commentary";
}

// No fixture is needed, as the tables are read without an index or a manager.
TEST(DittyTables, AnthemSelectorAndTeamTunes) {
  std::vector<int32_t> poolb;
  for (int32_t t = 0; t < kDittyTeams; ++t) {
    // A selector can name an entry outright, as 109 does for team 12, or stand for a pool, as 201
    // does for the teams collected here.
    if (DITAnthemSelector[static_cast<size_t>(t)] == 201) poolb.push_back(t);
  }
  EXPECT_EQ(poolb, (std::vector<int32_t>{3, 9, 16, 23, 24, 26, 27, 46, 47}));
  EXPECT_EQ(DITAnthemSelector[12], 109);
  EXPECT_EQ(DITAnthemSelector[28], 300);
  EXPECT_EQ(DITAnthemSelector[45], 300);
  EXPECT_EQ(DITAnthemSelector[25], 200);
  std::vector<int32_t> tunes;
  for (int32_t t = 0; t < kDittyTeams; ++t) tunes.push_back(DITTeamTune[static_cast<size_t>(t)]);
  // The position is the team number: 88 stands at 28 and 102 at 45. The length must equal
  // kDittyTeams, or the comparison fails.
  const std::vector<int32_t> want = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 88, -1, 106, 89,
                                     90, 91, 92, 93, 94, 95, -1, 96, 97, 98, 99, 100, 101, 102, -1, -1};
  EXPECT_EQ(tunes, want);
}

}  // namespace
