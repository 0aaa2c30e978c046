// The game flow: whole matches through the real flow and referee cycle
// (the states each period and intermission passes), the attract demo's end,
// a goal's presentation and replays, the snapshot and its checks, the
// face-off permission in playback, the score record and determinism.
#include "match/gameflow.h"

#include "ai/aiservices.h"
#include "ai/objectives.h"
#include "arena/cameras.h"
#include "arena/hud.h"
#include "arena/present.h"
#include "arena/sceneparts.h"
#include "gui/ugi.h"
#include "gui/ugi_testseam.h"
#include "ingame/ingame.h"
#include "match/camerapaths.h"
#include "match/rules.h"
#include "match/gameloop.h"

#include "play_fixture.h"
#include "graphics/rowpool.h"
#include "graphics/dispmgr.h"
#include "arena/scene.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- whole matches -------------------------------------------------------------

std::vector<int> flowstates;
int recordedupdate() {
  const int before = GFGetState();
  if (flowstates.empty()) flowstates.push_back(before);
  const int result = GFUpdate();
  const int after = GFGetState();
  if (after != before) flowstates.push_back(after);
  return result;
}

class FlowMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    flowstates.clear();
    matchparts.GFUpdate = recordedupdate;
    starttimer();
  }
  void play(uint32_t rules = kShortRules, uint32_t seed = 12345) {
    PGBuildPlainGame(*block, 2, 3, rules, seed);
    PGPrepareGame();
    EXPECT_EQ(PGPlayGame(), 1);
  }
  static int count(int state) { return static_cast<int>(std::count(flowstates.begin(), flowstates.end(), state)); }
  // True when the states appear in this order (not necessarily adjacent).
  static bool inorder(const std::vector<int>& want) {
    auto at = flowstates.begin();
    for (int s : want) {
      at = std::find(at, flowstates.end(), s);
      if (at == flowstates.end()) return false;
      ++at;
    }
    return true;
  }
  // True when the states follow each other directly somewhere.
  static bool adjacent(const std::vector<int>& want) {
    return std::search(flowstates.begin(), flowstates.end(), want.begin(), want.end()) != flowstates.end();
  }
};

TEST_F(FlowMatch, AMatchRunsEveryPeriodAndIntermissionToTheEnd) {
  play();
  EXPECT_EQ(v(matchstate.endstate), 2);
  EXPECT_EQ(GFGetState(), kFlowGameOver);
  // The opening without intro or anthems, the face-off and live play.
  EXPECT_TRUE(adjacent({0, 3, 23, 24, 25}));
  // Each period end: the stoppage wait, the intermission with its pages and
  // screen, the next period's face-off presentation.
  const std::vector<int> intermission = {17, 5, 4, 10, 11, 12, 13, 28, 29, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25};
  EXPECT_TRUE(adjacent(intermission));
  // An intermission after each period but the last (the third one before
  // an overtime), then the game end. Play goes live at least once a period
  // and again after every face-off (goals and other stoppages).
  const int periods = expectregularseasonend();
  EXPECT_EQ(count(11), periods - 1);
  EXPECT_GE(count(25), periods);
  EXPECT_EQ(count(18), count(25) - 1) << "every face-off but the opening one is prepared";
  EXPECT_TRUE(adjacent({25, 17, 30, 35}));
  EXPECT_EQ(flowstates.back(), kFlowGameOver);
}

TEST_F(FlowMatch, IntroAndAnthemsComeBeforeTheOpeningFaceoff) {
  play(kRulesIntro | kRulesAnthems);
  EXPECT_TRUE(adjacent({0, 1, 2, 26, 27, 3, 23, 24, 25}));
  // With anthems on, every later face-off is presented.
  EXPECT_TRUE(adjacent({18, 19, 20, 21, 22, 23}));
  EXPECT_EQ(flowstates.back(), kFlowGameOver);
}

TEST_F(FlowMatch, TheAttractDemoEndsAtItsFirstIntermission) {
  playsettings.currentmode = kModeDemo;
  play();
  EXPECT_EQ(v(matchstate.endstate), 2);
  EXPECT_EQ(flowstates.back(), 11);
  EXPECT_EQ(count(11), 1);
  EXPECT_EQ(v(matchstate.period), 0);
}

TEST_F(FlowMatch, TheSameSeedGivesTheSameBlocksAndFlowSnapshot) {
  // Both runs start from the same timer count: the flow's presentation
  // generator is seeded from it when the match starts.
  auto run = [&](uint32_t seed) {
    timerticks.store(0);
    play(kRulesIntro | kRulesAnthems, seed);
    std::vector<uint8_t> out(kMatchStoredBytes + kFlowSnapshotBytes);
    EXPECT_TRUE(MatchWriteBlocks(std::span<uint8_t>(out).first(kMatchStoredBytes)));
    EXPECT_TRUE(GFWriteState(std::span<uint8_t>(out).subspan(kMatchStoredBytes)));
    return out;
  };
  const std::vector<uint8_t> first = run(777);
  const std::vector<int> states = flowstates;
  flowstates.clear();
  EXPECT_EQ(run(777), first);
  EXPECT_EQ(flowstates, states);
}

// ---- single states ---------------------------------------------------------------

class Flow : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    LUInitObjects();
    ANSetClock(0);
  }
  // Runs flow steps a tick apart until the state is reached (or a limit).
  static void stepuntil(int state, int limit = 3000) {
    for (int i = 0; i < limit && GFGetState() != state; ++i) step();
  }
  static void step() {
    const int before = GFGetState();
    GFUpdate();
    if (GFGetState() != before) seen.push_back(GFGetState());
    ANAdvanceClock(kAnimUnitsPerTick);
  }
  static void fromliveplay(int stoppage) {
    gfvars.state = 25;
    GFSetPlayLive();
    GFSetStoppage(stoppage);
    seen.clear();
  }
  static inline std::vector<int> seen;
};

TEST_F(Flow, AGoalWithReplaysOffGoesToTheFaceoffPreparation) {
  rulesoptions = 0;
  fromliveplay(kStopGoal);
  stepuntil(18);
  EXPECT_EQ(seen, (std::vector<int>{17, 6, 31, 18}));
}

TEST_F(Flow, TheGoalsCameraRunsItsHundredTicksBeforeThePresentationIsDone) {
  fromliveplay(kStopGoal);
  step();  // 25 -> 17
  step();  // 17 -> 6
  int ticks = 0;
  while (GFGetState() == 6 && ticks < 500) {
    step();
    ++ticks;
  }
  EXPECT_EQ(GFGetState(), 31);
  EXPECT_GE(ticks, 100);
  EXPECT_LE(ticks, 102);
}

TEST_F(Flow, AReplayWithNothingRecordedEndsAtOnce) {
  rulesoptions = 1u << 19;  // one goal replay
  fromliveplay(kStopGoal);
  stepuntil(32);
  EXPECT_EQ(GFGetState(), 32);
  UGIRunProcesses();
  EXPECT_EQ(GFGetState(), 18);
  EXPECT_EQ(UGIProcessCount(), 0);
  const auto& calls = presentcalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "RPVSeekFromEnd 50000"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "RPVLeave"), calls.end());
}

TEST_F(Flow, TwoReplaysAreShownWhenTheRulesAskForTwo) {
  rulesoptions = 2u << 19;
  PRSetReplayTimeLeft(1);  // something is recorded
  fromliveplay(kStopGoal);
  stepuntil(32);
  UGIRunProcesses();
  EXPECT_EQ(GFGetState(), 32);  // five seconds to watch
  PRSetReplayTimeLeft(5000);
  UGIRunProcesses();
  EXPECT_EQ(GFGetState(), 32);  // the second replay runs
  EXPECT_EQ(UGIProcessCount(), 1);
  PRSetReplayTimeLeft(5000);
  UGIRunProcesses();
  EXPECT_EQ(GFGetState(), 18);
}

TEST_F(Flow, APeriodEndWaitsThenGoesToTheIntermission) {
  fromliveplay(kStopPeriodEnd);
  stepuntil(11);
  EXPECT_EQ(seen, (std::vector<int>{17, 5, 4, 10, 11}));
}

TEST_F(Flow, AShootoutStoppageWaitsThreeSeconds) {
  playsettings.currentmode = kModeShootout;
  fromliveplay(kStopGoalieCover);
  stepuntil(5);
  int ticks = 0;
  while (GFGetState() == 5 && ticks < 1000) {
    step();
    ++ticks;
  }
  // The first step sets the deadline 3 s ahead: 91 ticks of 333 units
  // pass it.
  EXPECT_EQ(ticks, 1 + 91);
}

// The penalty-shot presentation (state 8) leaves for the running shot (9)
// once the face-off set-up reports the players in place, or once the shot
// has started without that report (the puck's set-up stops waiting for
// players who never arrive); a game end takes over. Otherwise it waits.
struct PenaltyShotStep {
  const char* name;
  bool shootout;
  bool ready;      // the face-off-ready report
  bool shotlive;   // the penalty-shot live word
  bool playlive;   // the flow's play-live flag
  int stoppage;
  int next;
};

class PenaltyShotPresentation : public Flow, public ::testing::WithParamInterface<PenaltyShotStep> {};

TEST_P(PenaltyShotPresentation, AdvancesOnlyWhenTheShotIsReadyOrUnderWay) {
  const PenaltyShotStep& c = GetParam();
  if (c.shootout) playsettings.currentmode = kModeShootout;
  matchstate.penshooter = 7;
  matchstate.penshooteraway = 1;
  gfvars.state = 8;
  gfvars.stoppage = c.stoppage;
  gfvars.faceoffready = c.ready ? 1 : 0;
  gfvars.playlive = c.playlive ? 1 : 0;
  matchstate.penshotlive = c.shotlive ? 1 : 0;
  seen.clear();
  for (int i = 0; i < 5 && seen.empty(); ++i) step();
  EXPECT_EQ(seen.empty() ? 8 : seen.front(), c.next);
  // The shot's camera path is started once, whether or not it moves on.
  if (c.next != 30) {
    EXPECT_EQ(gfvars.penshotcamera, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, PenaltyShotPresentation,
    ::testing::Values(PenaltyShotStep{"SettingUp", false, false, false, false, kStopPenaltyShot, 8},
                      PenaltyShotStep{"ShootoutSettingUp", true, false, false, false, kStopNoReferee, 8},
                      PenaltyShotStep{"Ready", false, true, false, false, kStopPenaltyShot, 9},
                      PenaltyShotStep{"ShootoutReady", true, true, false, false, kStopNoReferee, 9},
                      PenaltyShotStep{"StartedUnreported", false, false, true, true, kStopPenaltyShot, 9},
                      PenaltyShotStep{"ShootoutStartedUnreported", true, false, true, true, kStopGoal, 9},
                      PenaltyShotStep{"LiveWordWithoutPlay", true, false, true, false, kStopNoReferee, 8},
                      PenaltyShotStep{"PlayWithoutAShot", true, false, false, true, kStopNoReferee, 8},
                      PenaltyShotStep{"GameEnd", true, false, false, false, kStopGameEnd, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// A shot that started without the ready report still runs to its end: the
// running state waits for play to stop and for a stoppage other than the
// penalty-shot call, then dispatches the stoppage (its end, kind 3).
TEST_F(Flow, AShootoutShotStartedUnreportedIsFollowedToItsEnd) {
  playsettings.currentmode = kModeShootout;
  matchstate.penshooter = 1;
  gfvars.state = 8;
  gfvars.stoppage = kStopNoReferee;
  matchstate.penshotlive = 1;
  GFSetPlayLive();
  seen.clear();
  for (int i = 0; i < 20; ++i) step();
  EXPECT_EQ(seen, (std::vector<int>{9}));
  matchstate.penshotlive = 0;
  GFSetStoppage(kStopNoReferee);
  step();
  step();
  EXPECT_EQ(seen, (std::vector<int>{9, 17}));
  EXPECT_EQ(gfvars.penshotwait, 0);
}

TEST_F(Flow, APenaltyInTheQueueIsPresented) {
  matchstate.whistlequeue[0] = WhistleEntry{20, 3, kSevMinor};
  fromliveplay(20);
  stepuntil(7);
  EXPECT_EQ(seen, (std::vector<int>{17, 7}));
  stepuntil(18);
  EXPECT_EQ(seen.back(), 18);
}

TEST_F(Flow, AfterACheckTheCutMakesThePresentationDoneAtOnce) {
  fromliveplay(kStopInjury);
  stepuntil(18, 10);
  EXPECT_EQ(seen, (std::vector<int>{17, 36, 18}));
}

TEST_F(Flow, LivePlayEndsWithTheFlagsClearedAndTheScoreRecordWritten) {
  gfvars.state = 25;
  GFSetPlayLive();
  gfvars.faceoffallowed = 1;
  gfvars.puckdropready = 1;
  gfvars.faceoffready = 1;
  step();
  EXPECT_EQ(GFGetState(), 25);
  GFSetStoppage(kStopPuckOut);
  step();
  EXPECT_EQ(GFGetState(), 17);
  EXPECT_EQ(gfvars.faceoffallowed, 0);
  EXPECT_EQ(gfvars.puckdropready, 0);
  EXPECT_EQ(gfvars.faceoffready, 0);
  EXPECT_EQ(gfvars.stoppage, kStopPuckOut);
}

TEST_F(Flow, CanFaceoffIsZeroInPlaybackAndDuringThePenaltyHold) {
  gfvars.faceoffallowed = 1;
  matchstate.delayedcall = -1;
  EXPECT_EQ(GFCanFaceoff(), 1);
  RPForcePlayback(true);
  EXPECT_EQ(GFCanFaceoff(), 0);
  EXPECT_EQ(GFPuckDropReady(), 1);
  RPForcePlayback(false);
  matchstate.delayedcall = 0;
  EXPECT_EQ(GFCanFaceoff(), 0);
  matchstate.delayedcall = -1;
  gfvars.faceoffallowed = 0;
  EXPECT_EQ(GFCanFaceoff(), 0);
}

TEST_F(Flow, TheFlowDoesNothingWhileSuspended) {
  gfvars.state = 25;
  GFSetPlayLive();
  GFSaveState();
  EXPECT_TRUE(GFSuspended());
  EXPECT_EQ(gfvars.puckdropready, 1);
  GFSetStoppage(kStopPuckOut);
  step();
  EXPECT_EQ(GFGetState(), 25);
  GFRestoreState();
  EXPECT_EQ(GFIsPlayLive(), 1);  // the flags came back
  EXPECT_EQ(gfvars.puckdropready, 0);
  EXPECT_EQ(gfvars.stoppage, 0);
}

TEST_F(Flow, RestoringBringsBackEveryKeptFlag) {
  FlowSnapshot& g = gfvars;
  for (int32_t* f : {&g.anthem, &g.faceoffallowed, &g.clockshown, &g.puckdropready, &g.periodend,
                     &g.penshotcamera, &g.penshotwait, &g.playlive, &g.faceoffready, &g.skip,
                     &g.presentationdone})
    *f = 1;
  g.stoppage = 9;
  const FlowSnapshot before = gfvars;
  GFSaveState();
  for (int32_t* f : {&g.anthem, &g.faceoffallowed, &g.clockshown, &g.puckdropready, &g.periodend,
                     &g.penshotcamera, &g.penshotwait, &g.playlive, &g.faceoffready, &g.skip,
                     &g.presentationdone})
    *f = 0;
  g.stoppage = 2;
  OVMeterResetState();  // the meters at rest
  GFRestoreState();
  EXPECT_EQ(std::memcmp(&gfvars, &before, sizeof before), 0);
  EXPECT_FALSE(GFSuspended());
  // The fight meters are drawn again for three updates.
  EXPECT_EQ(OVMeterState(0).counter, 3);
  EXPECT_EQ(OVMeterState(1).counter, 3);
  OVMeterResetState();
}

TEST_F(Flow, AResumedGameStartsOnTheUsersCamera) {
  CAMInit();
  playsettings.camera = 3;
  GFStartPresentation(1);
  const CameraRecord& shown = CAMSlot(0).shown;
  EXPECT_STREQ(shown.name, "High Center 2");
  EXPECT_EQ(shown.targets[0], CAMT_PUCK);
  EXPECT_EQ(shown.transitionstate, CAMS_IDLE);  // cut in at once
}

// The flow's shots: the mode, whom it watches and how it comes on screen.
struct ShotCase {
  const char* label;
  int slot, mode, target, kind, ticks;
  const char* name;     // the shown record's name once it is on screen
  int32_t wanttarget;   // the first target of the new camera
  uint8_t wantstate;    // the slot's transition state right after the call
};

class FlowShot : public Flow, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(FlowShot, SelectsTheModeAimsItAndStartsTheTransition) {
  const ShotCase& c = GetParam();
  CAMInit();
  GFSelectCamera(c.slot, c.mode, c.target, c.kind, c.ticks);
  const CameraSlot& s = CAMSlot(c.slot);
  EXPECT_EQ(CAMActiveSlot(), c.slot);
  EXPECT_EQ(s.shown.transitionstate, c.wantstate);
  // The new camera: shown at once after a cut, else waiting in the pending
  // record until the hold or blend ends.
  const CameraRecord& next = c.wantstate == CAMS_IDLE ? s.shown : s.pending;
  EXPECT_STREQ(next.name, c.name);
  EXPECT_EQ(next.targets[0], c.wanttarget);
  if (c.wantstate != CAMS_IDLE) {
    EXPECT_EQ(s.shown.countdown, c.ticks);
    EXPECT_STREQ(s.shown.name, "ZINGER-CAM (tm)");  // the camera shown until now holds on
    // The hold or blend runs out and the new camera is cut in.
    CAMTick(c.slot, c.ticks);
    EXPECT_EQ(s.shown.transitionstate, CAMS_IDLE);
    EXPECT_STREQ(s.shown.name, c.name);
    EXPECT_EQ(s.shown.targets[0], c.wanttarget);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flow, FlowShot,
    ::testing::Values(
        // The game camera without a target follows the puck.
        ShotCase{"GameCameraCut", 0, 4, -1, 2, 0, "High Center 3", CAMT_PUCK, CAMS_IDLE},
        // A goal: the scorer isolated after the old view holds 100 ticks.
        ShotCase{"ScorerHeld", 0, 18, 25, 2, 100, "Isolation Cam", 25, CAMS_HOLD},
        // A face-off card blended in over 100 ticks.
        ShotCase{"CardBlended", 0, 18, 30, 3, 100, "Isolation Cam", 30, CAMS_BLEND},
        // The penalty-box inset keeps the mode's own target (box 8).
        ShotCase{"PenaltyBoxInset", 1, 16, -1, 2, 0, "PENALTY CAM", 8, CAMS_IDLE},
        // The intermission camera on the ice-resurfacing machine.
        ShotCase{"Intermission", 0, 6, 5, 2, 0, "Close Chase", 5, CAMS_IDLE},
        // A target outside the ids changes nothing of the mode's target.
        ShotCase{"BadTarget", 0, 0, 999, 2, 0, "ZINGER-CAM (tm)", CAMT_NONE, CAMS_IDLE}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Flow, TheRunTimeGeneratorIsTheFlowsOwn) {
  GFSeedRandom(1);
  // state = 1 x 214013 + 2531011 = 2745024; (state >> 16) & 0x7FFF = 41.
  EXPECT_EQ(GFRandom(100), 41);
  GFSeedRandom(1);
  EXPECT_EQ(GFRandom(7), 41 % 7);
  const uint32_t matchstatebefore = matchstate.randomstate;
  GFRandom(10);
  EXPECT_EQ(v(matchstate.randomstate), matchstatebefore);  // never the match generator
}

TEST_F(Flow, AnAbortEndsTheMatch) {
  matchstate.abort = 1;
  EXPECT_EQ(GFUpdate(), -1);
}

// ---- the snapshot ------------------------------------------------------------------

TEST_F(Flow, TheSnapshotRoundTrips) {
  gfvars.state = 19;
  gfvars.faceoffcount = 123456;
  gfvars.stoppage = 9;
  gfvars.pathstate = 4;
  gfvars.anthem = 1;
  gfvars.fadedeadline = -77;
  gfvars.extraclose = 0x12345678;
  std::vector<uint8_t> image(kFlowSnapshotBytes);
  ASSERT_TRUE(GFWriteState(image));
  // Little-endian words in the stored order.
  EXPECT_EQ(image[0], 19);
  EXPECT_EQ(image[4], 0x40);
  EXPECT_EQ(image[6], 0x01);
  EXPECT_EQ(image[12], 9);
  EXPECT_EQ(image[112], 1);
  EXPECT_EQ(image[92], 0x78);
  const FlowSnapshot before = gfvars;
  GFResetState();
  ASSERT_TRUE(GFReadState(image));
  EXPECT_EQ(std::memcmp(&gfvars, &before, sizeof before), 0);
  EXPECT_EQ(GFGetState(), 19);
}

// A game saved during a stoppage wait and resumed into a fresh flow keeps
// the stored deadline: it moves on at the tick the saved match did.
TEST_F(Flow, AResumedStoppageWaitKeepsItsStoredDeadline) {
  fromliveplay(kStopGoalieCover);
  stepuntil(5);
  for (int i = 0; i < 30; ++i) step();
  ASSERT_EQ(GFGetState(), 5);
  const int32_t deadline = gfvars.stopdeadline;
  std::vector<uint8_t> image(kFlowSnapshotBytes);
  ASSERT_TRUE(GFWriteState(image));
  int uninterrupted = 0;
  while (GFGetState() == 5 && uninterrupted < 1000) {
    step();
    ++uninterrupted;
  }
  // Back to the saved moment in a flow as a new match leaves it.
  ANAdvanceClock(-uninterrupted * kAnimUnitsPerTick);
  GFResetState();
  ASSERT_TRUE(GFReadState(image));
  int resumed = 0;
  while (GFGetState() == 5 && resumed < 1000) {
    step();
    ++resumed;
    if (resumed == 1) {
      EXPECT_EQ(gfvars.stopdeadline, deadline);
    }
  }
  EXPECT_EQ(resumed, uninterrupted);
  EXPECT_EQ(GFGetState(), 18);
}

TEST_F(Flow, ABadSnapshotIsRejectedAndTheFlowRestarts) {
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  } const cases[] = {
      {"state 37", 0, 37}, {"path state 5", 52, 5}, {"play live 2", 20, 2}, {"anthem 9", 112, 9},
  };
  for (const Case& c : cases) {
    gfvars = FlowSnapshot{};
    gfvars.state = 25;
    std::vector<uint8_t> image(kFlowSnapshotBytes);
    ASSERT_TRUE(GFWriteState(image));
    image[c.offset] = c.value;
    gfvars.state = 25;
    EXPECT_FALSE(GFReadState(image)) << c.what;
    EXPECT_EQ(GFGetState(), 0) << c.what;
    EXPECT_EQ(gfvars.droppath, 1) << c.what;
  }
  // A short image likewise.
  std::vector<uint8_t> shortimage(kFlowSnapshotBytes - 1);
  EXPECT_FALSE(GFReadState(shortimage));
  std::vector<uint8_t> small(10);
  EXPECT_FALSE(GFWriteState(small));
}

// ---- the score and time record ------------------------------------------------------

TEST_F(Flow, TheScoreRecordListsGoalsShotsClockAndTheShortestPenalties) {
  stats.teams[0].goalsfor = 3;
  stats.teams[1].goalsfor = 258;  // the low byte
  stats.teams[0].shots = 21;
  stats.teams[1].shots = 17;
  matchstate.secondsleft = 754;  // 12:34
  matchstate.tickcountdown = 8;
  matchstate.period = 5;
  // Home: penalties with 1:30 and 0:45 left and a served one at 0:00 (not
  // listed); away: one with 4:00 left.
  teamingame[0].rosterstate[2] = 90;
  teamingame[0].rosterstate[4] = 0x0800;  // served, nothing left
  teamingame[0].rosterstate[5] = 45;
  teamingame[1].rosterstate[7] = 240;
  const std::array<uint8_t, 16> r = GFBuildScoreRecord();
  const std::array<uint8_t, 16> want = {3, 2, 21, 17, 12, 34, 5, 3, 0, 4, 1, 0, 45, 0, 30, 0};
  EXPECT_EQ(r, want);
}

TEST_F(Flow, TheIntroFlagByTeam) {
  for (int t : {3, 9, 12, 16, 23, 24, 26, 27, 46, 47}) EXPECT_EQ(GFIntroFlag(t), 30) << t;
  EXPECT_EQ(GFIntroFlag(0), 45);
  EXPECT_EQ(GFIntroFlag(27), 30);
  EXPECT_EQ(GFIntroFlag(25), 45);
  EXPECT_EQ(GFIntroFlag(28), 28);
  EXPECT_EQ(GFIntroFlag(45), 45);
  EXPECT_EQ(GFIntroFlag(48), 48);
}

// ---- camera paths ------------------------------------------------------------------

TEST_F(Flow, EveryPathTheFlowNamesPlaysToItsEnd) {
  for (int path = 0; path < kCameraPaths; ++path) {
    GFCameraPath(path);
    int steps = 0;
    while (gfvars.pathstate != 0 && steps < 2000) {
      GFRunCameraPath();
      ANAdvanceClock(kAnimUnitsPerTick);
      ++steps;
    }
    EXPECT_EQ(gfvars.pathstate, 0) << path;
    EXPECT_EQ(gfvars.pathfinished, 1) << path;
  }
  // A path of two steps plays both: path 0 moves, then orbits about its
  // own position (step 1: 90 degrees over 20000 units, 240 timer ticks).
  CAMInit();
  GFCameraPathTarget(-1);  // no path target, as the flow starts
  GFCameraPath(0);
  for (int steps = 0; steps < 2000 && gfvars.pathstate != 0; ++steps) {
    GFRunCameraPath();
    ANAdvanceClock(kAnimUnitsPerTick);
  }
  const CameraRecord& shown = CAMSlot(0).shown;
  EXPECT_EQ(shown.posmode, 10);
  EXPECT_EQ(shown.targets[0], CAMT_USER);
  EXPECT_FLOAT_EQ(shown.orbitspeed, 90.0f * (3.14159265f * 2.0f / 360.0f) / 240.0f);
  EXPECT_EQ(shown.orbitticks, 240);
  EXPECT_EQ(CAMUserPoint()[0], 1800.0f);
  EXPECT_EQ(CAMUserPoint()[1], 360.0f);
  EXPECT_EQ(CAMUserPoint()[2], 0.0f);
  // A path stopped is finished.
  GFCameraPath(5);
  GFCameraPathStop();
  EXPECT_EQ(gfvars.pathstate, 0);
  EXPECT_EQ(gfvars.pathfinished, 1);
  // A path number outside the table starts nothing.
  GFCameraPathStop();
  gfvars.pathfinished = 0;
  GFCameraPath(43);
  EXPECT_EQ(gfvars.pathstate, 0);
  EXPECT_EQ(gfvars.pathfinished, 0);
}

TEST_F(Flow, AFixedPathStepCutsToItsPositionWatchingThePuck) {
  CAMInit();
  GFCameraPathTarget(-1);
  GFCameraPath(3);  // one fixed step at (2352, 720, -903), no target
  GFRunCameraPath();
  const CameraRecord& shown = CAMSlot(0).shown;
  EXPECT_EQ(shown.transitionstate, CAMS_IDLE);
  EXPECT_STREQ(shown.name, "ZINGER-CAM (tm)");
  EXPECT_EQ(shown.targets[0], CAMT_PUCK);
  EXPECT_EQ(shown.currentpos[0], 2352.0f);
  EXPECT_EQ(shown.currentpos[1], 720.0f);
  EXPECT_EQ(shown.currentpos[2], -903.0f);
  // The path's target, once given, is watched instead; a number that names
  // no camera target (the puck area) watches the puck.
  GFCameraPathTarget(27);
  GFRunCameraPath();
  EXPECT_EQ(CAMSlot(0).shown.targets[0], 27);
  GFCameraPathTarget(0x50e);
  GFRunCameraPath();
  EXPECT_EQ(CAMSlot(0).shown.targets[0], CAMT_PUCK);
}

TEST_F(Flow, AMovePathStepStartsAtItsPairThenBlendsToItsCameraPoint) {
  CAMInit();
  GFCameraPath(0);  // step 0: from (0, 360, 900) to (0, 360, 1800) over 240 ticks
  GFRunCameraPath();
  const CameraSlot& s = CAMSlot(0);
  EXPECT_EQ(gfvars.pathstate, 2);
  EXPECT_EQ(s.shown.transitionstate, CAMS_IDLE);
  EXPECT_EQ(s.shown.currentpos[2], 900.0f);
  ANAdvanceClock(20000);
  GFRunCameraPath();  // the wait is over
  GFRunCameraPath();  // the second phase
  EXPECT_EQ(s.shown.transitionstate, CAMS_BLEND);
  EXPECT_EQ(s.shown.blendlength, 240);
  EXPECT_EQ(s.pending.currentpos[0], 0.0f);
  EXPECT_EQ(s.pending.currentpos[1], 360.0f);
  EXPECT_EQ(s.pending.currentpos[2], 1800.0f);
  EXPECT_EQ(s.shown.currentpos[2], 900.0f);  // the blend starts from the old view
}

// Cut set 0 of two shots: a fixed one held 8 ticks, an orbit held 12.
constexpr const char* kTwoShots =
    ":-N\nPUCK\n0\n1\n100,600,-2000\n8\n"
    ":-R\nUSER\n40,0,50\n1\n1\n0,900,0\n12\n120\n0\n700\n90\n";

void loadcutset0(const char* text) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  std::array<std::span<const uint8_t>, CCD_FILES> files{};
  files[0] = bytes;
  CCDLoadFrom(files);
}

TEST_F(Flow, WithTheCutFileSwitchOnAPathPlaysTheCutSetOfItsNumber) {
  CAMInit();
  loadcutset0(kTwoShots);
  ASSERT_EQ(CCDIndex(0).count, 2);
  ASSERT_EQ(GFCutFileSwitch(), 1);
  GFCameraPath(0);
  EXPECT_TRUE(CCDRunnerActive());
  EXPECT_EQ(CAMSlot(0).shown.currentpos[2], -2000.0f);  // the first shot is on
  EXPECT_EQ(CAMSlot(0).shown.targets[0], CAMT_PUCK);
  // A path target does not restart a cut set: its records name their targets.
  GFCameraPathTarget(25);
  GFRunCameraPath();  // 4 of the 8 ticks
  EXPECT_EQ(CAMSlot(0).shown.posmode, 0);
  GFRunCameraPath();  // 8: the orbit follows
  EXPECT_EQ(CAMSlot(0).shown.posmode, 10);
  EXPECT_EQ(CAMSlot(0).shown.targets[0], CAMT_USER);
  EXPECT_EQ(CAMSlot(0).shown.distance, 700.0f);
  EXPECT_EQ(gfvars.pathfinished, 0);
  for (int i = 0; i < 3; ++i) GFRunCameraPath();  // 12 more ticks: the set ends
  EXPECT_FALSE(CCDRunnerActive());
  EXPECT_EQ(gfvars.pathstate, 0);
  EXPECT_EQ(gfvars.pathfinished, 1);
  // Stopping a set ends the runner too.
  GFCameraPath(0);
  GFCameraPathStop();
  EXPECT_FALSE(CCDRunnerActive());
  EXPECT_EQ(gfvars.pathfinished, 1);
}

TEST_F(Flow, WithoutTheSwitchOrWithAnEmptySetTheBuiltInPathPlays) {
  CAMInit();
  loadcutset0(kTwoShots);
  GFSetCutFileSwitch(0);
  GFCameraPath(0);
  EXPECT_FALSE(CCDRunnerActive());
  EXPECT_EQ(gfvars.pathstate, 1);
  GFRunCameraPath();
  EXPECT_EQ(CAMSlot(0).shown.currentpos[2], 900.0f);  // built-in step 0
  // Set 3 is empty: its path plays from the table even with the switch on.
  GFSetCutFileSwitch(1);
  GFCameraPath(3);
  EXPECT_FALSE(CCDRunnerActive());
  GFRunCameraPath();
  EXPECT_EQ(CAMSlot(0).shown.currentpos[0], 2352.0f);
  // Paths beyond the thirteen sets always come from the table.
  GFCameraPath(13);
  EXPECT_FALSE(CCDRunnerActive());
  // The flow's reset turns the switch back on.
  GFSetCutFileSwitch(0);
  GFResetState();
  EXPECT_EQ(GFCutFileSwitch(), 1);
}

}  // namespace

// ---- a stoppage in play, through the tick, the referee and the flow ----------------

namespace {

// The referee's objectives in the order he held them.
std::vector<int> refobjectives;
void noterefobjective() {
  const int ref = AITopObjective(&gameobjects[kReferee]);
  if (refobjectives.empty() || refobjectives.back() != ref) refobjectives.push_back(ref);
}

// Runs the referee's own handler of objective Code, noting his top
// objective before and after it: an objective he holds for less than a
// tick (54 of a plain stoppage, or one set and left within a tick) is
// recorded too.
template <int Code>
void recordedrefhandler(GameObject* o) {
  const bool referee = o && o->index == kReferee;
  if (referee) noterefobjective();
  objectivetabledefaults[Code](o);
  if (referee) noterefobjective();
}

template <int... Codes>
void recordrefhandlers(std::integer_sequence<int, Codes...>) {
  ((objectivetable[static_cast<size_t>(kObjRefNorm + Codes)] = recordedrefhandler<kObjRefNorm + Codes>), ...);
}

// With the face-off presentations on (rules bit 24) the flow waits at the
// face-off presentation until the referee is at the spot, or until the
// presentation's deadline passes.
class StoppageCycle : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    PGBuildPlainGame(*block, 2, 3, kRulesAnthems, 12345);
    PGPrepareGame();
    rulesoptions = pggame->game.rules;
    // The animation player with the banks the match loads: the referee
    // skates and picks the puck up on his real animations.
    ANInit(62, 768);
    ANSetClock(0);
    RMInit3DScene(nullptr);
    ANLLoadAll();
    matchparts.GFInitGame(0);
    matchparts.GFStartPresentation(0);
    // Every referee objective, 49-56, notes itself.
    refobjectives.clear();
    recordrefhandlers(std::make_integer_sequence<int, 8>{});
  }
  // One game tick and the flow's step after it, as the frame loop runs them.
  static void tick() {
    if (evannouncehold >= 0) evannouncehold -= 4;
    GLTick();
    const int before = GFGetState();
    GFUpdate();
    if (GFGetState() != before) states.push_back(GFGetState());
    noterefobjective();
  }
  static bool tickuntil(bool (*done)(), int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      tick();
    }
    return done();
  }
  // The puck leaves the rink, last held in the away side's end: a plain
  // stoppage with its face-off at (1056, 3312). The puck lies still where
  // the referee picks it up (a pass or shot in flight when the whistle went
  // would carry it on, out of the rink: a new puck instead).
  static void puckout() {
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = -1;
    puck.ix = 600;
    puck.iz = 3000;
    puck.x = 600.0f;
    puck.y = 0.0f;
    puck.z = 3000.0f;
    puck.vx = puck.vy = puck.vz = puck.speed = 0.0f;
    puck.ivx = puck.ivy = puck.ivz = 0;
    matchstate.holderx = 1500;
    matchstate.holderz = 2800;
    states.clear();
    refobjectives.clear();
    RULCallPenalty(nullptr, kStopPuckOut, 0);
  }
  static void placereferee(int32_t x, int32_t z) {
    GameObject& referee = gameobjects[kReferee];
    referee.ix = x;
    referee.iz = z;
    referee.x = static_cast<float>(x);
    referee.z = static_cast<float>(z);
  }
  // Play is live again with the stoppage cleared.
  static void expectlive() {
    EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPNorm);
    EXPECT_FALSE(matchstate.playflags & (kPlayStopped | kPlayFaceoffPending));
    EXPECT_EQ(RULQueueCount(), 0);
    EXPECT_EQ(v(matchstate.stoppagework), -1);
  }
  static inline std::vector<int> states;
};

TEST_F(StoppageCycle, APuckOutRunsTheRefereesSequenceAndPlayGoesLiveAgain) {
  ASSERT_TRUE(tickuntil([] { return GFGetState() == 25; }, 5000));
  for (int i = 0; i < 50; ++i) tick();
  // The referee where he follows play: along the near boards, 720 behind
  // the puck.
  placereferee(1944, 3000 - 720);
  puckout();
  ASSERT_TRUE(tickuntil([] { return GFIsPlayLive() == 0; }, 2));
  ASSERT_TRUE(tickuntil([] { return GFIsPlayLive() == 1; }, 5000));

  EXPECT_EQ(v(matchstate.faceoffx), 1056);
  EXPECT_EQ(v(matchstate.faceoffz), 3312);
  EXPECT_EQ(states, (std::vector<int>{17, 5, 18, 19, 20, 21, 22, 23, 24, 25}));
  // Called (a plain stoppage goes on from 54 to the pick-up at once),
  // picked the puck up, made for the spot (put on it once the face-off is
  // allowed), dropped it, follows play.
  EXPECT_EQ(refobjectives, (std::vector<int>{kObjRefNorm, kObjRefCallPen, kObjRefPickup, kObjRefGotoFaceoffCode,
                                             kObjRefFaceoff, kObjRefNorm}));
  expectlive();
}

TEST_F(StoppageCycle, ARefereeTooFarFromThePuckIsPutOnTheSpotWhenThePresentationEnds) {
  ASSERT_TRUE(tickuntil([] { return GFGetState() == 25; }, 5000));
  for (int i = 0; i < 50; ++i) tick();
  // Far behind the play at the other end: he is still skating to the puck
  // when the face-off presentation's deadline passes.
  placereferee(-1944, -3000);
  puckout();
  ASSERT_TRUE(tickuntil([] { return GFIsPlayLive() == 0; }, 2));
  ASSERT_TRUE(tickuntil([] { return GFIsPlayLive() == 1; }, 5000));

  EXPECT_EQ(states, (std::vector<int>{17, 5, 18, 19, 20, 21, 22, 23, 24, 25}));
  // The face-off set-up takes him off the pick-up straight to the spot with
  // the puck: play never waits on a slow referee.
  EXPECT_EQ(refobjectives, (std::vector<int>{kObjRefNorm, kObjRefCallPen, kObjRefPickup, kObjRefFaceoff,
                                             kObjRefNorm}));
  expectlive();
}
}  // namespace

namespace {

class FlowServices : public PlayTest {};

TEST_F(FlowServices, ARestartFadesToBlackInOneTickAndStartsAtStateZero) {
  PGPrepareGame();
  matchparts.GFInitGame(0);
  gfvars.state = 25;
  gfvars.faceoffcount = 7;
  GFSetPlayLive();
  AISetObjective(&gameobjects[kPuck], kObjPNorm);
  presentcalls().clear();
  GFReset();
  EXPECT_EQ(GFGetState(), 0);
  EXPECT_EQ(gfvars.faceoffcount, 0);
  EXPECT_EQ(GFIsPlayLive(), 0);
  EXPECT_EQ(gfvars.droppath, 1);
  const auto& calls = presentcalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ARENAFade 1 1"), calls.end());
  // A fresh set-up on the ice: the puck waits for its face-off again.
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPFaceof);
}

TEST_F(FlowServices, ManualLineChangesOpenThePopupsOfSidesWithUsers) {
  PGPrepareGame();
  rulesoptions = 1u << 9;  // manual line changes
  pggame->game.users[0][2] = 5;
  EXPECT_EQ(GFLineChangePopups(), 1);  // home's request pending from now on
  EXPECT_EQ(LCHGPendingPopups, 1);
  EXPECT_TRUE(UGIHasProcess(LCHGLineChangePopup, 2));
  EXPECT_FALSE(UGIHasProcess(LCHGLineChangePopup, 3));
  // Opened once until the flow clears its flag.
  UGIClearProcesses();
  GFLineChangePopups();
  EXPECT_EQ(UGIProcessCount(), 0);
  LCHGPendingPopups = 0;  // answered
  EXPECT_EQ(GFLineChangePopups(), 0);  // nothing pending, presentations off
  rulesoptions |= kRulesAnthems;
  EXPECT_EQ(GFLineChangePopups(), 1);
  // Automatic line changes, or the shootout: always 1.
  rulesoptions = 2u << 9;
  EXPECT_EQ(GFLineChangePopups(), 1);
}

TEST_F(FlowServices, ThePenaltyBoxViewOpensOneExtraViewportThatTheFlowCloses) {
  PGPrepareGame();
  matchparts.GFInitGame(0);
  playsettings.detail = 1;
  ASSERT_EQ(initrow(), 1);  // the scene's windows take rows from the pool
  RMInit3DScene(nullptr);
  RMOpenMainView();
  ASSERT_NE(scene.views[0].flags, 0);
  presentcalls().clear();
  GFPenaltyBoxView(1);
  GFGoalieView(0);  // one at a time
  EXPECT_EQ(gfvars.extraviewport, 1);
  EXPECT_EQ(scene.extraviews, 1);
  ASSERT_NE(scene.views[1].flags, 0);
  const DMWindow& inset = displaymanager.slots[scene.views[1].window];
  EXPECT_EQ(inset.x, 10);
  EXPECT_EQ(inset.y, 10);
  EXPECT_EQ(inset.visiblewidth, 148);
  EXPECT_EQ(inset.visibleheight, 100);
  // The away side's penalty box on camera slot 1, cut in.
  const CameraRecord& insetcamera = CAMSlot(1).shown;
  EXPECT_STREQ(insetcamera.name, "PENALTY CAM");
  EXPECT_EQ(insetcamera.targets[0], 8);
  EXPECT_EQ(insetcamera.transitionstate, CAMS_IDLE);
  EXPECT_STREQ(CAMSlot(0).shown.name, "High Center 1");  // the main view keeps its camera
  timerticks.store(timerticks.load() + 600);
  GFUpdate();
  EXPECT_EQ(gfvars.extraviewport, 0);
  EXPECT_EQ(scene.extraviews, 0);
  RMShutdown3DScene();
}

}  // namespace
