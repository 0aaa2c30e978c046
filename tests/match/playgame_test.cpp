/*
 * Tests the control flow of a match at two scales. The first tests write matchstate, teamingame
 * and the game block by hand, call one PG function and read the globals back; the MatchRun tests
 * drive a whole match through PGPrepareGame and then PGPlayGame. Both observe effects through
 * recorded call lists and through hooks in matchparts and playgameops that a test replaces with
 * its own lambdas. Because that state is global, inputs are written after GFInitGame wherever a
 * test calls it directly, except for game block and mode settings, which go in before it.
 */
#include "play_fixture.h"
#include "arena/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/animload.h"
#include "match/random.h"

namespace {

// A random state whose next draw of GMRandom(100) is below 25 (want
// true) or not.
uint32_t seedfordraw(bool low) {
  // The search starts at 1 and has no upper limit, so it ends at the smallest seed of the wanted
  // kind and returns the same one on every run.
  for (uint32_t s = 1;; ++s) {
    // The state is stepped first and the draw is taken from the stepped value. The s returned is
    // therefore the state before the step, which is what has to go into matchstate.randomstate.
    const bool islow = GMRandomDraw(GMRandomStep(s), 100) < 25;
    if (islow == low) return s;
  }
}

class PlayGameTest : public PlayTest {};

// Rows 0 to 2 follow on without a gap: 165 + 4 = 169 and 169 + 3 = 172. Row 45 breaks the pattern:
// its count is 1, yet row 46 begins two later, at 265.
TEST_F(PlayGameTest, UniformTableRows) {
  EXPECT_EQ(pguniformtable[0].first, 165);
  EXPECT_EQ(pguniformtable[0].count, 4);
  EXPECT_EQ(pguniformtable[1].first, 169);
  EXPECT_EQ(pguniformtable[1].count, 3);
  EXPECT_EQ(pguniformtable[2].first, 172);
  EXPECT_EQ(pguniformtable[45].first, 263);
  EXPECT_EQ(pguniformtable[45].count, 1);
  EXPECT_EQ(pguniformtable[46].first, 265);
  EXPECT_EQ(pguniformtable[47].first, 267);
  int threes = 0;
  for (const UniformRow& r : pguniformtable) threes += r.count == 3;
  EXPECT_EQ(threes, 6);
}

// The expected numbers are the row's first entry less 164, plus an offset within the row. Team 2
// starts at 172 and gives 8 at home and 9 away; team 45 starts at 263 and gives 99 and 100. A draw
// below 25 moves team 0 from the pair 1 and 2 to 3 and 4.
TEST_F(PlayGameTest, UniformChoiceForTeamsAndDraws) {
  struct Case {
    int team, side;
    int draw;  // -1 no draw taken, 0 a draw of 25 or more, 1 a draw below 25
    int uniform;
  } cases[] = {
      {2, 0, -1, 8},    {2, 1, -1, 9},     // two uniforms: first at home, second away
      {45, 0, -1, 99},  {45, 1, -1, 100},  // one uniform
      {0, 0, 0, 1},     {0, 1, 0, 2},      // four: the usual pair most of the time
      {0, 0, 1, 3},     {0, 1, 1, 4},      // ... the third at home, the fourth away
      {1, 0, 1, 7},     {1, 1, 1, 7},      // three: the third for either side
      {1, 1, 0, 6},
      {48, 0, -1, 1},   {127, 1, -1, 2},   // not in the table: no draw, a safe pair
      {-1, 0, -1, 1},
  };
  for (const Case& c : cases) {
    // Where no draw is expected the seed's value is of no interest, just that it is left
    // unchanged, so a fixed 777 serves.
    const uint32_t seed = c.draw < 0 ? 777u : seedfordraw(c.draw == 1);
    matchstate.randomstate = seed;
    EXPECT_EQ(PGChooseUniform(c.side, c.team), c.uniform) << c.team << " " << c.side;
    // A draw is detected by its side effect, the changed random state. This catches a needless
    // draw, which would shift the later random numbers of a match even if the uniform came out
    // right.
    EXPECT_EQ(matchstate.randomstate != seed, c.draw >= 0) << c.team << " " << c.side;
  }
}

// A quarter of 4000 is 1000, and the standard deviation is about 27, so a margin of 120 is over
// four deviations. The state is seeded once and runs on through the loop, which makes the count
// repeatable.
TEST_F(PlayGameTest, AFourUniformTeamAwayWearsItsFourthInAQuarterOfMatches) {
  int fourth = 0;
  matchstate.randomstate = 99;
  for (int i = 0; i < 4000; ++i) fourth += PGChooseUniform(1, 0) == 4;
  EXPECT_NEAR(fourth, 1000, 120);
}

// One end-of-period situation and its expected outcome. Periods count from 0, so 2 is the third
// period and 3 is overtime.
struct PeriodCase {
  int period;
  int home, away;
  bool playoff;
  int whistle;   // stoppage type blown
  bool gameover;
  const char* cue;
};

// The tie after overtime is the case to watch: 2-2 in period 3 ends an ordinary game with the cue
// EVIntermission, while in a playoff the same score blows type 1 and play goes on. A tie after
// period 2 goes on to overtime.
TEST_F(PlayGameTest, PeriodEndOutcomes) {
  const PeriodCase cases[] = {
      {0, 0, 0, false, 1, false, "EVPeriodEnd 0"},
      {1, 2, 1, false, 1, false, "EVPeriodEnd 1"},
      {2, 1, 1, false, 1, false, "EVPeriodEnd 2"},
      {2, 3, 1, false, 2, true, "EVGameEnd"},
      {2, 0, 2, true, 2, true, "EVGameEnd"},
      {3, 2, 2, false, 2, true, "EVIntermission"},
      {3, 2, 2, true, 1, false, "EVPeriodEnd 3"},
      {3, 2, 3, false, 2, true, "EVGameEnd"},
      {3, 4, 3, true, 2, true, "EVGameEnd"},
  };
  for (const PeriodCase& c : cases) {
    // Mode and gameKind are set together because the playoff test reads both: an exhibition does
    // not count as a playoff even with kind 2.
    playsettings.currentmode = c.playoff ? kModePlayoffs : kModeExhibition;
    block->game.gameKind = c.playoff ? 2 : 0;
    matchparts.GFInitGame(0);
    matchparts.GFUpdate();
    matchstate.period = static_cast<int16_t>(c.period);
    teamingame[0].score = static_cast<int16_t>(c.home);
    teamingame[1].score = static_cast<int16_t>(c.away);
    // Tracing is on just for the one call and the list is emptied first, so front() below is the
    // first traced call that PGPeriodOver made.
    calltraceon = true;
    calltrace().clear();
    PGPeriodOver();
    calltraceon = false;
    const auto& t = calltrace();
    EXPECT_EQ(t.front(), "AIPushObjective 13") << c.period;
    EXPECT_EQ(v(matchstate.stoppagetype), c.whistle) << c.period << " " << c.home << "-" << c.away;
    EXPECT_EQ((matchstate.playflags & kPlayGameOver) != 0, c.gameover) << c.period;
    EXPECT_NE(std::find(t.begin(), t.end(), c.cue), t.end()) << c.period << " " << c.cue;
    // A finished game detaches the twelve controller slots and leaves the puck without a carrier.
    if (c.gameover) {
      for (int s = 0; s < 12; ++s) EXPECT_EQ(v(matchstate.ctrlobject[s]), -1);
      EXPECT_EQ(gameobjects[kPuck].carrier, -1);
    }
  }
}

// The away side wins 4-1 in period 2, so the game is over. Objects 0 to 5 are the home side and
// end with objective 21, objects 6 to 11 the winners with 24.
TEST_F(PlayGameTest, AWinnerCelebratesAndTheLoserWaitsOnTheBench) {
  matchparts.GFInitGame(0);
  matchstate.period = 2;
  teamingame[0].score = 1;
  teamingame[1].score = 4;
  // Away object 9 is off the ice; the side's waiting list holds roster
  // slot 14.
  gameobjects[9].position = -1;
  // The slot stored here is handed to object 9 by the call: he comes back with roster slot 14 and
  // position 5, and the field returns to 0xFF.
  teamingame[1].linework104 = 14;
  teamingame[1].linework[0] = 0xFF;
  PGPeriodOver();
  // Reads the current entry of an object's objective list; the mask wraps the index to eight
  // entries.
  auto top = [](int o) { return gameobjects[o].objcodes[gameobjects[o].objindex & 7]; };
  for (int o = 0; o < 6; ++o) EXPECT_EQ(top(o), 21) << o;
  for (int o = 6; o < 12; ++o) EXPECT_EQ(top(o), 24) << o;
  EXPECT_EQ(v(gameobjects[9].position), 5);
  EXPECT_EQ(gameobjects[9].rosterslot, 14);
  EXPECT_EQ(teamingame[1].linework104, 0xFF);
  EXPECT_EQ(top(kPuck), 64);
  EXPECT_EQ(v(matchstate.lastshooter), -1);
  EXPECT_EQ(evannouncehold, 1000);
}

TEST_F(PlayGameTest, AWinThatDecidesTheCupStartsTheTrophy) {
  // The banks of a match, without the trophy ceremony's.
  RMInit3DScene(nullptr);
  // The banks are loaded and the cup bank is then freed and its pointer cleared, so a non-null
  // pointer at the end can only come from PGPeriodOver loading it during the call.
  ANLLoadAll();
  ASSERT_TRUE(ANLBanksLoaded());
  ANFreeBank(AnimCategoryTable[ANCAT_CUP]);
  AnimCategoryTable[ANCAT_CUP] = nullptr;

  // The value 2 in the strategy bits from 14 upwards makes this match one that can decide the cup
  // for side 0. Side 1 has no such mark and gets -1 below. The bits are or-ed in so that the rest
  // of the field survives.
  block->game.side[0].strategy |= 2u << 14;
  matchparts.GFInitGame(0);
  matchstate.period = 2;
  teamingame[0].score = 2;
  EXPECT_EQ(PGCupDecider(0), 0);
  EXPECT_EQ(PGCupDecider(1), -1);
  PGPeriodOver();
  EXPECT_EQ(gameobjects[kPuck].objcodes[gameobjects[kPuck].objindex & 7], 68);
  EXPECT_EQ(v(matchstate.lastshooter), -2);
  EXPECT_NE(AnimCategoryTable[ANCAT_CUP], nullptr) << "the trophy ceremony's bank is loaded";
  ANLFreeAll();
  RMShutdown3DScene();
}

// In a playoff, overtime repeats: period stays at 3 while periodcount goes on to 4, so the two
// must not be taken for the same number. Otherwise a tie in period 3 moves on to 4, and a decided
// game jumps from 2 straight to 4. Ends are not switched for the overtime of an ordinary game.
TEST_F(PlayGameTest, NextPeriodStep) {
  struct Case {
    int period;
    bool playoff;
    int home, away;
    int16_t hold;
    int next;
    bool endsswitched;
  } cases[] = {
      {0, false, 0, 0, 0, 1, true},  {1, false, 1, 0, 0, 2, true}, {2, false, 1, 1, 0, 3, false},
      {2, true, 1, 1, 0, 3, true},   {3, true, 2, 2, 0, 3, true},  {3, false, 2, 2, 0, 4, true},
      {2, true, 3, 1, 0, 4, true},   {1, false, 0, 0, -1, 1, false},
  };
  for (const auto& c : cases) {
    playsettings.currentmode = c.playoff ? kModeSeason : kModeExhibition;
    block->game.gameKind = c.playoff ? 3 : 0;
    matchparts.GFInitGame(0);
    matchstate.period = static_cast<int16_t>(c.period);
    matchstate.periodcount = static_cast<int16_t>(c.period);
    // A hold of -1 turns the call into a no-op for the period, its count and the ends.
    matchstate.commandhold = c.hold;
    teamingame[0].score = static_cast<int16_t>(c.home);
    teamingame[1].score = static_cast<int16_t>(c.away);
    PGNextPeriod();
    EXPECT_EQ(v(matchstate.period), c.next) << c.period << " playoff " << c.playoff;
    EXPECT_EQ((matchstate.playflags & kPlayEndsSwitched) != 0, c.endsswitched) << c.period;
    EXPECT_EQ(v(matchstate.periodcount), c.hold == -1 ? c.period : c.period + 1);
  }
}

// With a league present its flag 0x10 decides in playoff mode, whatever the kind: kind 0 passes
// with the flag and kind 5 fails without it. Without a league the kind decides, and 2 passes where
// 1 does not. Exhibition and shootout fail regardless.
TEST_F(PlayGameTest, PlayoffTestAndPeriodLengths) {
  struct Case {
    int mode;
    int kind;
    int leagueflags;  // -1 no league
    bool playoff;
  } cases[] = {
      {kModeExhibition, 2, -1, false}, {kModeSeason, 1, -1, false}, {kModeSeason, 2, -1, true},
      {kModePlayoffs, 0, 0x10, true},  {kModePlayoffs, 5, 0x00, false}, {kModeTournamentPair, 2, -1, true},
      {kModeShootout, 3, 0x10, false},
  };
  // Static, so that the lambda can read it without a capture and still convert to a plain function
  // pointer.
  static int flags;
  playgameops.PGLeagueFlags = [] { return flags; };
  for (const Case& c : cases) {
    playsettings.currentmode = c.mode;
    block->game.gameKind = static_cast<uint8_t>(c.kind);
    flags = c.leagueflags;
    EXPECT_EQ(PGIsPlayoffGame(), c.playoff) << c.mode << " " << c.kind << " " << c.leagueflags;
  }
  flags = -1;
  playsettings.currentmode = kModeExhibition;
  matchstate.period = 0;
  for (auto [code, length] : {std::pair{0, 300}, {1, 600}, {2, 1200}, {3, 1200}}) {
    // The length code sits at bit 16 of the rules. Codes 2 and 3 both give 1200 seconds.
    rulesoptions = static_cast<uint32_t>(code) << 16;
    EXPECT_EQ(PGPeriodLength(), length);
  }
  matchstate.period = 3;
  // The loop left code 3 in the rules, so 300 here shows that this overtime ignores the chosen
  // length. The demo's 120 likewise wins over the period still being 3.
  EXPECT_EQ(PGPeriodLength(), 300);
  playsettings.currentmode = kModeDemo;
  EXPECT_EQ(PGPeriodLength(), 120);
}

TEST_F(PlayGameTest, ArenaItemsAreRealPoints) {
  for (int side = 0; side < 2; ++side) {
    for (int item = 0; item < 3; ++item) {
      const ArenaPoint p = ARENAItemPos(side, item);
      EXPECT_FLOAT_EQ(p.x, 2280.0f);  // behind the +x boards
      EXPECT_EQ(p.z < 0, side == 0);
      EXPECT_LT(std::abs(p.z), 1440.0f);
    }
    const ArenaPoint door = ARENAItemPos(side, kArenaBenchDoor);
    EXPECT_FLOAT_EQ(door.x, -2184.0f);
  }
  // Seat 2 lies by the box door, nearest centre ice.
  EXPECT_LT(std::abs(ARENAItemPos(0, 2).z), std::abs(ARENAItemPos(0, 0).z));
  // A side or item out of range yields a point at z 19200, far beyond the end boards, instead of
  // reading past the table.
  for (auto [side, item] : {std::pair{2, 0}, {-1, 0}, {0, 4}, {1, -1}}) {
    const ArenaPoint p = ARENAItemPos(side, item);
    EXPECT_FLOAT_EQ(p.z, 19200.0f);
  }
}

// ---- whole matches -------------------------------------------------------------

int endofgames = 0;
// Stands in for the end-of-game record, so that a test can tell a finished match (one call) from
// an aborted one (none).
void countendofgame() { ++endofgames; }

class MatchRun : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    endofgames = 0;
    matchparts.SRECEndOfGame = countendofgame;
    starttimer();
  }
  // Preparing must come first, since PGPlayGame runs on the state it sets up. The result is 1 for
  // aborted matches too, so tests look at endstate or abort to tell the difference.
  void play() {
    PGPrepareGame();
    EXPECT_EQ(PGPlayGame(), 1);
  }
  // Returns a copy, because the next match overwrites the state it was written from.
  std::vector<uint8_t> blocks() {
    std::vector<uint8_t> out(kMatchStoredBytes);
    MatchWriteBlocks(out);
    return out;
  }
};

TEST_F(MatchRun, AMatchIsSetUpPlayedToItsEndAndTornDown) {
  play();
  EXPECT_EQ(v(matchstate.endstate), 2);
  EXPECT_EQ(v(matchstate.abort), 0);
  // The period count feeds the tick bound below: three full periods with a clock at 0 need at
  // least 900 * 16 = 14400 ticks.
  const int periods = expectregularseasonend();
  EXPECT_NE(matchstate.playflags & kPlayGameOver, 0);
  // Every live tick took a sixteenth of a game second: 300 a period, but
  // for what a deciding overtime goal left on the clock.
  EXPECT_GE(glticks, (periods * 300 - v(matchstate.secondsleft)) * 16);
  EXPECT_EQ(endofgames, 1);
  EXPECT_EQ(ingamecalls().back(), "PAUSEPeriodEndTask 0");
  // Torn down.
  EXPECT_FALSE(RMSceneUp());
  EXPECT_FALSE(AUDGameRunning());
  EXPECT_FALSE(ANPoolReady());
  EXPECT_FALSE(ANLBanksLoaded());
  EXPECT_EQ(CTLIsStopped(), 1);
  EXPECT_EQ(wintimercount(), 0);
  EXPECT_EQ(UGIProcessCount(), 0);
  EXPECT_EQ(CTRLUserCount(), 0);
  EXPECT_EQ(frontendcalls().front(), "FLScanSavedGames");
  const auto& a = arenacalls();
  EXPECT_NE(std::find(a.begin(), a.end(), "RPAllocRing 80000"), a.end());
  EXPECT_EQ(scene.up, 0);
  EXPECT_EQ(scene.count, 0);  // the scene's table is emptied at the tear-down
}

TEST_F(MatchRun, TheSameSeedGivesTheSameStoredBlocks) {
  play();
  const std::vector<uint8_t> first = blocks();
  const auto* stats_bytes = reinterpret_cast<const uint8_t*>(&block->stats);
  const std::vector<uint8_t> stats(stats_bytes, stats_bytes + sizeof block->stats);
  PGBuildPlainGame(*block, 2, 3, kShortRules, 12345);
  // Filling the state with junk makes a field that preparation forgets to set show up as a
  // difference between the two runs.
  std::memset(&matchstate, 0xAA, sizeof matchstate);
  play();
  EXPECT_EQ(blocks(), first);
  EXPECT_EQ(std::memcmp(&block->stats, stats.data(), stats.size()), 0);
  // Another seed starts from another random state.
  PGBuildPlainGame(*block, 2, 3, kShortRules, 54321);
  play();
  EXPECT_NE(blocks(), first);
}

// A controller slot is side * 6 + place, so [0][1] is slot 1 and [1][2] is slot 8. An owner equal
// to localMachine gives state 1, another owner gives 2, and an empty place 0.
TEST_F(MatchRun, HumanSlotsOfTheGameBlockBecomeControllerSlots) {
  db::ConstructedGame& g = block->game;
  g.localMachine = 3;
  g.users[0][1] = 5, g.owner[0][1] = 3, g.devices[0][1] = kDevKeyboard;
  g.users[1][2] = 6, g.owner[1][2] = 8;
  PGPrepareGame();
  EXPECT_EQ(v(matchstate.ctrlslotstate[1]), 1);
  EXPECT_EQ(v(matchstate.ctrlslotstate[8]), 2);
  EXPECT_EQ(v(matchstate.ctrlslotstate[0]), 0);
  // The local user's record could not be read: the default user.
  EXPECT_EQ(v(g.users[0][1]), 1);
  EXPECT_EQ(v(g.users[1][2]), 6);
}

TEST_F(MatchRun, PreparingFillsTheStatisticsPartAndPointsTheCountersAtIt) {
  // The junk pattern makes the zeros checked below proof that preparing cleared the part.
  std::memset(&block->stats, 0x55, sizeof block->stats);
  PGPrepareGame();
  EXPECT_EQ(gamestats, &block->stats);
  // Cleared, with the starting goalies (dressed 18 of both sides) flagged.
  EXPECT_EQ(gamestats->teams[0].shots, 0);
  EXPECT_EQ(gamestats->players[0][18].goalie.ofrecord, 1);
  EXPECT_EQ(gamestats->players[1][18].goalie.played, 1);
  EXPECT_EQ(gamestats->players[0][0].seconds, 0);
  EXPECT_EQ(v(matchstate.randomstate), 12345u);
}

// The demo stops at the end of its first period, which is why period is still 0. Camera keys must
// follow the five-entry cycle from its start and wrap round.
TEST_F(MatchRun, TheAttractDemoRunsItsCameraAndEndsAtTheIntermission) {
  playsettings.currentmode = kModeDemo;
  static std::vector<int32_t> keys;
  keys.clear();
  matchparts.KEYCameraKey = [](int32_t key) { keys.push_back(key); };
  play();
  EXPECT_EQ(v(matchstate.endstate), 2);
  EXPECT_EQ(v(matchstate.period), 0);
  // 120 game seconds take 1920 ticks: a camera change every 960 timer
  // ticks of live play.
  ASSERT_GE(keys.size(), 5u);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], kDemoCameraCycle[i % 5]) << i;
  EXPECT_EQ(endofgames, 1);
}

// The block asks for season mode and league 12 while the settings hold exhibition and league 3.
// The match must run with the block's mode and then put the settings back.
TEST_F(MatchRun, AHighlightRestoresTheModeAndWritesTheSettings) {
  block->game.leagueIdentity = kHighlightSignature;
  block->game.source = kLoadHighlight;
  block->game.savedGame = 7;
  block->game.mode = kModeSeason;
  block->game.leagueFile = 12;
  playsettings.currentmode = kModeExhibition;
  playsettings.currentleague = 3;
  static int saves;
  saves = 0;
  playgameops.PGSaveSettings = [] { ++saves; };
  static int modeduring;
  // Replacing GFInitGame catches the mode while the highlight is in force and aborts at once, so
  // no play is needed.
  matchparts.GFInitGame = [](int) {
    modeduring = PGGameMode();
    matchstate.abort = 1;
  };
  play();
  EXPECT_EQ(modeduring, kModeSeason);
  EXPECT_EQ(playsettings.currentmode, kModeExhibition);
  EXPECT_EQ(playsettings.currentleague, 3);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(endofgames, 0);
  EXPECT_TRUE(std::find(frontendcalls().begin(), frontendcalls().end(), "FLScanSavedGames") ==
              frontendcalls().end());
  // Saved game 7 becomes a file name with the number padded to three digits.
  EXPECT_STREQ(PGLoadFileName(), "ZEBOR007.HLT");
  const auto& a = arenacalls();
  EXPECT_NE(std::find(a.begin(), a.end(), "RPLoadHighlight ZEBOR007.HLT"), a.end());
}

// Aborting in GFInitGame leaves the wait for the intro as the main cost of a run, so the timer
// difference measures it. A headless run skips it, a run with the intro unfinished waits out the
// limit, and FEIntroDone ends it early.
TEST_F(MatchRun, TheWaitForTheIntroHasALimitAndHeadlessRunsSkipIt) {
  playsettings.rush = 1;
  matchparts.GFInitGame = [](int) { matchstate.abort = 1; };
  pgheadless = true;
  int32_t start = timerticks.load();
  play();
  EXPECT_LT(timerticks.load() - start, 20);
  pgheadless = false;
  start = timerticks.load();
  play();
  const int32_t waited = timerticks.load() - start;
  EXPECT_GE(waited, kPGIntroWaitLimit);
  EXPECT_LT(waited, kPGIntroWaitLimit + 20);
  FEIntroDone = 1;
  start = timerticks.load();
  play();
  EXPECT_LT(timerticks.load() - start, 20);
}

}  // namespace
