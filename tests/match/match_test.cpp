// The match's service tables are complete, and the match-wide reset puts
// every module back to its start: the set-up's reset carries nothing of one
// match into the next but leaves alone what the match is handed; the
// tests' reset also puts the tables back.
#include "play_fixture.h"

#include "match/gameflow.h"
#include "match/gamestats.h"
#include "match/match.h"
#include "match/random.h"

#include <cstring>
#include <vector>

namespace {

// Indices of the null entries of a table made only of function pointers.
template <class Table>
std::vector<size_t> nullentries(const Table& table) {
  using Entry = void (*)();
  static_assert(sizeof(Table) % sizeof(Entry) == 0, "a table holds only function pointers");
  Entry entries[sizeof(Table) / sizeof(Entry)];
  std::memcpy(entries, &table, sizeof table);
  std::vector<size_t> nulls;
  for (size_t i = 0; i < std::size(entries); ++i)
    if (entries[i] == nullptr) nulls.push_back(i);
  return nulls;
}

TEST(MatchTables, NoDefaultTableHasANullEntry) {
  EXPECT_EQ(nullentries(matchpartsdefaults), std::vector<size_t>{});
  EXPECT_EQ(nullentries(playgamedefaultops), std::vector<size_t>{});
  EXPECT_EQ(nullentries(ctldefaultops), std::vector<size_t>{});
  EXPECT_EQ(nullentries(ctrlnodevices), std::vector<size_t>{});
}

TEST(MatchTables, AHoleIsFound) {
  // The check above would see an entry left out of a default table.
  MatchParts table = matchpartsdefaults;
  table.GFUpdate = nullptr;
  EXPECT_EQ(nullentries(table), std::vector<size_t>{offsetof(MatchParts, GFUpdate) / sizeof(void (*)())});
}

// ---- the match-wide reset --------------------------------------------------------

int whistles = 0;
void countwhistle(GameObject*, int, int) { ++whistles; }
uint16_t readone(int, const CtrlUser&) { return 1; }
void nosample(TickInput*) {}
int stayprocess(intptr_t) { return 1; }

class MatchResetTest : public PlayTest {
 protected:
  // Leaves state behind in every module, as a match ended early would.
  void dirty() {
    glticks = 99;
    gllateframes = 3;
    glrebaserequest = 1;
    evannouncehold = 700;
    matchstate.endstate = 2;
    matchstate.randomstate = 4321;
    gameobjects[4].carrier = 7;
    objsteering[2].tx = 5;
    objmotion[5].lookanim = 3329;
    teamingame[1].score = 5;
    rulesoptions = 0x1234;
    objectlinks[3].motion = &objmotion[3];
    gamestats = &stats;
    CTLAddSampler(nosample);
    CTLSetPeriod(9);
    CTRLAddUser(0, 1, kDevKeyboard);
    CTRLSetSideActive(0, kModeMenuNav);  // a home pop-up is open
    CtrlGameState live;
    live.playlive = true;
    CTRLPublishState(live);
    CTRLPushEvent(1, 2, kCmdPause);
    CTRLPostCommand(12);
    CTRLSetCameraKey(RPCameraKey);
    ANInit(62, 768);
    ANSetClock(1234);
    // The banks load for the scene's player skeleton, as in the set-up.
    RMInit3DScene(nullptr);
    ANLLoadAll();
    CAMSetHeading(1.5f);
    puckinnet = 4;
    RPStartRecording();
    RPForcePlayback(true);
    PAUSESetActive(true);
    LCHGPendingPopups = 3;
    UGIAddProcess(stayprocess, 0);
    NGCStart();
    AUDGameStart();
    animcalls().push_back("left over");
  }

  // Every module is back at its start.
  void expectclean() {
    EXPECT_EQ(glticks, 0);
    EXPECT_EQ(gllateframes, 0);
    EXPECT_EQ(glrebaserequest, 0);
    EXPECT_EQ(evannouncehold, -1);
    EXPECT_EQ(v(gameobjects[4].carrier), 0);
    EXPECT_EQ(v(objsteering[2].tx), 0);
    EXPECT_EQ(v(objmotion[5].lookanim), 0);
    EXPECT_EQ(v(teamingame[1].score), 0);
    EXPECT_EQ(v(rulesoptions), 0u);
    EXPECT_EQ(v(objectlinks[3].motion), nullptr);
    EXPECT_EQ(CTLGetPeriod(), kCtlDefaultPeriod);
    EXPECT_EQ(ctlops.next, &CTLGetSample);
    EXPECT_EQ(CTRLUserCount(), 0);
    EXPECT_EQ(CTRLPopups(0), 0);
    EXPECT_FALSE(CTRLPublishedState().playlive);
    EXPECT_EQ(CTRLQueuedEvents(1), 0);
    int command = 0;
    EXPECT_EQ(CTRLGetCommand(&command), 0);
    EXPECT_EQ(CTRLCameraKey(), nullptr);
    EXPECT_FALSE(ANPoolReady());
    EXPECT_FALSE(ANLBanksLoaded());
    EXPECT_EQ(ANGetClock(), 0);
    EXPECT_FALSE(RMSceneUp());
    EXPECT_EQ(CAMGetHeading(), 0.0f);
    EXPECT_EQ(puckinnet, -1);
    EXPECT_FALSE(RPIsRecording());
    EXPECT_FALSE(RPHasReplay());
    EXPECT_FALSE(RPInPlayback());
    EXPECT_FALSE(PAUSEIsActive());
    EXPECT_EQ(LCHGPendingPopups, 0);
    EXPECT_EQ(UGIProcessCount(), 0);
    EXPECT_FALSE(NGCRunning());
    EXPECT_FALSE(AUDGameRunning());
    EXPECT_TRUE(animcalls().empty());
  }
};

TEST_F(MatchResetTest, TheSetUpStartsFromNothingButKeepsWhatTheMatchIsHanded) {
  dirty();
  ctrldevices.read = readone;
  matchparts.RULWhistle = countwhistle;
  playsettings.currentmode = kModeSeason;
  FEIntroDone = 1;
  PGPrepareGame();
  expectclean();
  // The preparation's own work on the fresh state: the seed, the
  // statistics part of the game block.
  EXPECT_EQ(v(matchstate.randomstate), 12345u);
  EXPECT_EQ(v(matchstate.endstate), 0);
  EXPECT_EQ(gamestats, &block->stats);
  // Handed to the match: kept.
  EXPECT_EQ(pggame, block.get());
  EXPECT_EQ(playsettings.currentmode, kModeSeason);
  EXPECT_TRUE(pgheadless);
  EXPECT_EQ(FEIntroDone, 1);
  EXPECT_EQ(ctrldevices.read, &readone);
  EXPECT_EQ(matchparts.RULWhistle, &countwhistle);
}

TEST_F(MatchResetTest, TheTestsResetAlsoPutsTheTablesAndWhatTheMatchIsHandedBack) {
  dirty();
  ctrldevices.read = readone;
  matchparts.RULWhistle = countwhistle;
  playgameops.PGLeagueFlags = [] { return 0x10; };
  playsettings.currentmode = kModeSeason;
  FEIntroDone = 1;
  calltraceon = true;
  CallTrace("left over");
  MatchResetAll();
  expectclean();
  EXPECT_EQ(v(matchstate.randomstate), 0u);
  EXPECT_EQ(gamestats, nullptr);
  EXPECT_EQ(pggame, nullptr);
  EXPECT_EQ(playsettings.currentmode, kModeExhibition);
  EXPECT_FALSE(pgheadless);
  EXPECT_EQ(FEIntroDone, 0);
  EXPECT_FALSE(calltraceon);
  EXPECT_TRUE(calltrace().empty());
  EXPECT_EQ(std::memcmp(&matchparts, &matchpartsdefaults, sizeof matchparts), 0);
  EXPECT_EQ(std::memcmp(&playgameops, &playgamedefaultops, sizeof playgameops), 0);
  EXPECT_EQ(std::memcmp(&ctrldevices, &ctrlnodevices, sizeof ctrldevices), 0);
}

TEST_F(MatchResetTest, AHighlightsFileAndModeAreForgotten) {
  // A highlight aborted at once leaves its file name and the settings it
  // kept aside.
  block->game.leagueIdentity = kHighlightSignature;
  block->game.source = kLoadHighlight;
  block->game.savedGame = 7;
  block->game.mode = kModeSeason;
  block->game.leagueFile = 12;
  playsettings.currentmode = kModeTournament;
  playsettings.currentleague = 3;
  matchparts.GFInitGame = [](int) { matchstate.abort = 1; };
  starttimer();
  PGPrepareGame();
  PGPlayGame();
  ASSERT_STREQ(PGLoadFileName(), "ZEBOR007.HLT");
  EXPECT_EQ(playsettings.currentmode, kModeTournament);

  // The next game block is no highlight: nothing of the last one is used.
  PGBuildPlainGame(*block, 2, 3, kShortRules, 12345);
  block->game.leagueIdentity = kHighlightSignature;
  PGPrepareGame();
  EXPECT_STREQ(PGLoadFileName(), "");
  EXPECT_FALSE(PGHighlightPlaying());
  // Without a load request the mode is not kept aside; the tear-down puts
  // back what was kept, which after the reset is the start state.
  matchstate.abort = 1;
  PGPlayGame();
  EXPECT_EQ(playsettings.currentmode, 0);
  EXPECT_EQ(playsettings.currentleague, 0);
}

TEST_F(MatchResetTest, TheGameEndScreenStartsAgainAfterAReset) {
  // Live play ends with the game-end whistle; the flow shows its end shots
  // and starts the period-end screen.
  auto gameend = [] {
    GFSetPlayLive();
    gfvars.state = 25;
    GFSetStoppage(2);
    for (int step = 0; step < 2000 && GFGetState() != kFlowGameOver; ++step) {
      matchparts.GFUpdate();
      ANAdvanceClock(kAnimUnitsPerTick);
    }
    ASSERT_EQ(GFGetState(), kFlowGameOver);
  };
  gameend();
  EXPECT_EQ(UGIProcessCount(), 1);
  EXPECT_TRUE(UGIHasProcess(PAUSEPeriodEndTask, 0));
  UGIClearProcesses();
  matchparts.GFUpdate();
  EXPECT_EQ(UGIProcessCount(), 0);  // started once per game
  MatchReset();
  EXPECT_EQ(GFGetState(), 0);
  gameend();
  EXPECT_TRUE(UGIHasProcess(PAUSEPeriodEndTask, 0));
}

TEST_F(MatchResetTest, AMatchAfterADirtyOneEndsLikeAFreshOne) {
  starttimer();
  PGPrepareGame();
  PGPlayGame();
  std::vector<uint8_t> fresh(kMatchStoredBytes);
  MatchWriteBlocks(fresh);
  const int32_t freshticks = glticks;

  dirty();
  // The same game block again (the first match wrote into it).
  PGBuildPlainGame(*block, 2, 3, kShortRules, 12345);
  PGPrepareGame();
  PGPlayGame();
  std::vector<uint8_t> again(kMatchStoredBytes);
  MatchWriteBlocks(again);
  EXPECT_EQ(again, fresh);
  EXPECT_EQ(glticks, freshticks);
}

}  // namespace
