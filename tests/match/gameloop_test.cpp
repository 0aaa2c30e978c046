/*
 * Checks the match loop from outside, by running single ticks, single frames or the whole loop and
 * comparing the call trace and the global match state with expected values. A fake control timer
 * hands out queued tick inputs, so each test decides how many ticks a frame runs and what they
 * contain. The fixture prepares a game with live play, swaps some entries of the match function
 * table for tracing stubs and empties the trace. The fakes keep their counters at file scope, so
 * set-up zeroes them before each test.
 */
#include "ai/aiservices.h"
#include "arena/framedraw.h"
#include "arena/arena.h"
#include "arena/cameras.h"
#include "arena/scoreboard.h"
#include "play_fixture.h"

#include <array>
#include <cstring>
#include <span>
#include <deque>
#include <string>
#include <vector>

namespace {

// Control-timer operations that deliver scripted tick inputs.
int starts = 0;
int halts = 0;
int ticksperframe = 0;  // delivered per frame (then 0 until the next frame)
int deliveredthisframe = 0;
std::deque<TickInput> scripted;
// Start and halt only count their calls, so no real timer runs during a test.
void fakestart() { ++starts; }
void fakehalt() { ++halts; }
// Returns 1 for each tick due and then 0 once, which also rewinds the count for the next frame:
// with ticksperframe at 3 the answers are 1, 1, 1, 0. A caller that stopped before the 0 would
// carry the count into its next frame. When the script is empty the tick is still delivered, with
// a zeroed record.
int fakenext(TickInput* record) {
  if (deliveredthisframe >= ticksperframe) {
    deliveredthisframe = 0;
    return 0;
  }
  ++deliveredthisframe;
  if (!scripted.empty()) {
    *record = scripted.front();
    scripted.pop_front();
  } else {
    *record = TickInput{};
  }
  return 1;
}

int framesrun = 0;
int endframe = 0;
int abortframe = 0;
// Run once per frame as a registered process. The count goes up before the comparisons, so an
// endframe or abortframe of 0 never matches and leaves that exit unused.
int frameprocess(intptr_t) {
  ++framesrun;
  if (framesrun == endframe) matchstate.endstate = 2;
  if (framesrun == abortframe) matchstate.abort = 1;
  return 1;
}

int gfupdates = 0;
// Reports the end of the match on its first call; the loop is expected to turn the -1 into end
// state 2.
int gfendsat(void) {
  ++gfupdates;
  return -1;
}

class GameLoopTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starts = halts = 0;
    ticksperframe = 0;
    deliveredthisframe = 0;
    scripted.clear();
    framesrun = endframe = abortframe = 0;
    gfupdates = 0;
    ctlops = ControlTimerOps{fakestart, fakehalt, fakenext};
    PGPrepareGame();
    // The rules are read through pggame, so this has to follow PGPrepareGame. Tests that need
    // other rules overwrite rulesoptions afterwards.
    rulesoptions = pggame->game.rules;
    matchparts.GFInitGame(0);
    // Installing the fakes again puts them in force for the test body, whatever the preparation
    // calls did with the table.
    ctlops = ControlTimerOps{fakestart, fakehalt, fakenext};
    // The puck is dropped: play is live.
    AIFaceoffDrop();
    // The crease tests and the puck contacts are watched through the
    // table: only their calls are traced here.
    matchparts.AIPuckGoalMouthTest = [](GameObject*) { CallTrace("AIPuckGoalMouthTest"); };
    matchparts.AICreaseTest = [](GameObject* o, int) {
      CallTrace("AICreaseTest", o);
      return 0;
    };
    matchparts.AIUpdateCreaseFlag = [](GameObject* o) { CallTrace("AIUpdateCreaseFlag", o); };
    matchparts.AIPuckContacts = [](GameObject*) { CallTrace("AIPuckContacts"); };
    // Drops what set-up itself traced, so that index 0 of the trace belongs to the test.
    calltrace().clear();
  }

  // Returns the trace from the first entry equal to the given text through to the end, later
  // repeats included. The result is empty when the entry never occurs, so callers check the size
  // before indexing.
  std::vector<std::string> tracefrom(const std::string& first) {
    std::vector<std::string> out;
    bool on = false;
    for (const std::string& s : calltrace()) {
      if (s == first) on = true;
      if (on) out.push_back(s);
    }
    return out;
  }
};

// Builds a trace entry in the form CallTrace gives a call with a number or an object, such as
// "PATick 3".
std::string n(const char* name, int arg) { return std::string(name) + " " + std::to_string(arg); }

TEST_F(GameLoopTest, ATickRunsItsStepsAndTheObjectsInTheFixedOrder) {
  // One object gets a controller, which adds the two controller entries expected for object 2
  // below.
  gameobjects[2].controller = 2;
  glinput = TickInput{};
  glinput.word0 = TickCommands(kCmdDefence0 + 1, kCmdOffence0 + 2);
  calltraceon = true;
  GLTick();
  calltraceon = false;

  // The expected trace is built in three passes: the steps done once per tick, two sweeps over the
  // players and moving objects, then the full update of each object. The team commands come last,
  // so they act after all objects have moved.
  std::vector<std::string> want = {n("GLTick", 1),      "CMAPAssignControllers", "GLClearTickFlags",
                                   "GameClockTick",     "RULPenaltyTick",        "AITeamThink",
                                   "AIDeflectionPlayTick", n("ANAdvanceClock", 333), "COLDepthSort",
                                   "EVZoneCue",         "AIPuckGoalMouthTest"};
  for (int p = 0; p < 12; ++p) {
    want.push_back(n("AITeamPlayReact", p));
    // The goalies are the objects the line-up put in goal.
    want.push_back(gameobjects[p].position == 0 ? n("AICreaseTest", p) : n("AIUpdateCreaseFlag", p));
  }
  // This sweep has 13 rounds, one more than the player sweep before it, and finishes before the
  // first object update begins.
  for (int p = 0; p < 13; ++p) {
    want.push_back(n("COLBoardProximity", p));
    want.push_back(n("COLNetProximity", p));
    want.push_back(n("COLCornerZone", p));
  }
  for (int o = 0; o < 16; ++o) {
    want.push_back(n("Object", o));
    if (o < 12 && gameobjects[o].position > 0) want.push_back(n("AIUpdateZoneBits", o));
    if (o == 2) {
      want.push_back(n("CMAPReadController", 2));
      want.push_back(n("CTRLPlayerInput", 2));
    }
    if (o == kPuck) {
      want.push_back(n("PAPhysicsStep", 13));
      want.push_back("AIPuckContacts");
      want.push_back("PKUpdate");
    }
    if (o <= kReferee) want.push_back(n("PATick", o));
    want.push_back(n("LINEEnergyDrain", o));
    if (o <= kPuck) want.push_back(n("Objective", o));
  }
  want.push_back(n("HomeCommand", kCmdDefence0 + 1));
  want.push_back(n("AwayCommand", kCmdOffence0 + 2));
  EXPECT_EQ(calltrace(), want);
  // The comparison above prints both whole lists; this loop stops at the first index that differs
  // and prints it.
  for (size_t i = 0; i < want.size() && i < calltrace().size(); ++i)
    ASSERT_EQ(calltrace()[i], want[i]) << i;
}

TEST_F(GameLoopTest, AnObjectOffTheIceOnlyRunsItsAnimation) {
  // The position of -1 must win over the controller: object 3 has both, yet its next entry is
  // PATick and then object 4 begins.
  gameobjects[3].position = -1;
  gameobjects[3].controller = 3;
  matchstate.playflags |= kPlayStopped;
  gameobjects[kNetPlusZ].position = -1;
  calltraceon = true;
  GLTick();
  calltraceon = false;
  const auto t = tracefrom(n("Object", 3));
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[1], n("PATick", 3));
  EXPECT_EQ(t[2], n("Object", 4));
  // Object 15 is the last one updated, so this tail is also the end of the trace and shows that no
  // command followed.
  const auto nets = tracefrom(n("Object", 15));
  EXPECT_EQ(nets, (std::vector<std::string>{n("Object", 15), n("COLNetSlide", 15)}));
  // No clock while play is stopped.
  for (const std::string& s : calltrace()) EXPECT_NE(s, "GameClockTick");
}

TEST_F(GameLoopTest, TeamCommandsSetTheStrategyFieldsOfEachSide) {
  struct Case {
    int code;
    size_t offset;
    int32_t value;
  } cases[] = {
      {19, 26, 0}, {22, 26, 3}, {23, 22, 0}, {26, 22, 3}, {27, 30, 0}, {30, 30, 3},
      {31, 34, 0}, {34, 34, 3}, {46, 12, 1}, {50, 12, 5}, {51, 8, 1},  {55, 8, 5},
  };
  for (const Case& c : cases) {
    for (int side = 0; side < 2; ++side) {
      // A fill of 0x7F makes a stored 0 visible and lets an untouched field be recognised as
      // 0x7F7F7F7F.
      std::memset(matchstate.teamai, 0x7F, sizeof matchstate.teamai);
      GLDoCommand(side ? TickCommands(0, c.code) : TickCommands(c.code, 0));
      int32_t got;
      // Copied byte by byte because offsets such as 22 and 26 are not multiples of four.
      std::memcpy(&got, &matchstate.teamai[side][c.offset], 4);
      EXPECT_EQ(got, c.value) << c.code << " side " << side;
      std::memcpy(&got, &matchstate.teamai[1 - side][c.offset], 4);
      EXPECT_EQ(got, 0x7F7F7F7F) << c.code << " other side " << side;
    }
  }
  // Codes outside the table change nothing.
  std::vector<uint8_t> before(sizeof matchstate);
  std::memcpy(before.data(), &matchstate, sizeof matchstate);
  // Includes the neighbours of the tested ranges: 18 lies just below 19, 35 and 45 enclose the gap
  // after 34, and 56 follows 55.
  for (int code : {1, 3, 4, 9, 14, 18, 35, 45, 56, 63}) GLDoCommand(TickCommands(code, code));
  EXPECT_EQ(std::memcmp(before.data(), &matchstate, sizeof matchstate), 0);
}

TEST_F(GameLoopTest, HomeCommandRunsBeforeAwayAndTheAwayReplayCodeDoesNothing) {
  RPInit();
  RPAllocRing(80000);
  RPStartRecording();  // a replay exists
  calltraceon = true;
  GLDoCommand(TickCommands(kCmdGoaliePull, kCmdReplay));
  calltraceon = false;
  EXPECT_EQ(calltrace(), (std::vector<std::string>{n("HomeCommand", 13), n("LINEToggleGoalie", 0),
                                                   n("AwayCommand", 2)}));
  EXPECT_FALSE(RPInPlayback());
  // From the home side the same code is a toggle: the first use enters playback, the second leaves
  // it and asks for the frame clock to be re-based.
  GLDoCommand(TickCommands(kCmdReplay, 0));
  EXPECT_TRUE(RPInPlayback());
  glrebaserequest = 0;
  GLDoCommand(TickCommands(kCmdReplay, 0));
  EXPECT_FALSE(RPInPlayback());
  EXPECT_EQ(glrebaserequest, 1);
}

TEST_F(GameLoopTest, LineChangeRequestsWithLineChangesOffOnlyCloseTheWindow) {
  // Both low bits are set, one per side. The away command clears bit 1 and leaves 1; the home
  // command later clears bit 0 and leaves 0.
  LCHGPendingPopups = 3;
  rulesoptions = 0;
  GLDoCommand(TickCommands(0, kCmdLineChange0 + 2));
  EXPECT_EQ(LCHGPendingPopups, 1);
  EXPECT_EQ(v(matchstate.linechangewin[2]), -1);
  EXPECT_EQ(v(matchstate.linechangereq[1]), 0);

  // Bit 9 of the rules turns line changes on.
  rulesoptions = 1u << 9;
  // The request words are set before the request is made.
  static int16_t seenrequest, seenunit;
  matchparts.LINERequestChange = [](int side, int unit) {
    // Side and unit share one number: home unit 3 gives 3, whereas away unit 3 would give 13.
    CallTrace("LINERequestChange", side * 10 + unit);
    seenrequest = matchstate.linechangereq[0];
    seenunit = matchstate.linechangereq[2];
    return 1;
  };
  calltraceon = true;
  GLDoCommand(TickCommands(kCmdLineChange0 + 3, 0));
  calltraceon = false;
  EXPECT_EQ(LCHGPendingPopups, 0);
  EXPECT_EQ(seenrequest, 1);
  EXPECT_EQ(seenunit, 3);
  EXPECT_EQ(calltrace().back(), n("LINERequestChange", 3));
  EXPECT_EQ(ingamecalls().back(), "LCHGCloseHome");
}

TEST_F(GameLoopTest, NextTickCountsTheActiveWordsAndClearsTheOthers) {
  TickInput in{};
  // The low four bits start full to show that the active count replaces them: two active words
  // must leave 2, not 15.
  in.word0 = static_cast<uint16_t>(TickCommands(5, 7) | 0xF);
  in.word1 = 4;
  in.ctrl[0] = kCtrlActive | kCtrlSampled | kCtrlUp;
  // Sampled but not active, so this word must be zeroed and left out of the count.
  in.ctrl[4] = kCtrlSampled | kCtrlDown;  // a user in a menu
  in.ctrl[9] = kCtrlActive | kCtrlSampled | (1 << kCtrlSideShift) | (3 << kCtrlSlotShift);
  scripted.push_back(in);
  ticksperframe = 1;
  ASSERT_EQ(GLNextTick(), 1);
  EXPECT_EQ(glinput.word0, TickCommands(5, 7) | 2);
  EXPECT_EQ(glinput.ctrl[0], in.ctrl[0]);
  EXPECT_EQ(glinput.ctrl[4], 0);
  EXPECT_EQ(glinput.ctrl[9], in.ctrl[9]);
  EXPECT_EQ(GLNextTick(), 0);
}

TEST_F(GameLoopTest, TheLoopEndsOnTheEndStateTestedBeforeEveryFrame) {
  UGIAddProcess(frameprocess, 0);
  endframe = 5;
  GLPlay();
  // The fifth frame sets the end state and still completes; the test before a sixth frame stops
  // the loop.
  EXPECT_EQ(framesrun, 5);
  EXPECT_EQ(v(matchstate.endstate), 2);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(halts, 0);  // the fake timer never reports itself running
}

TEST_F(GameLoopTest, TheLoopEndsOnTheAbortWord) {
  UGIAddProcess(frameprocess, 0);
  abortframe = 3;
  const int32_t frames = SCNFramesPresented();
  GLPlay();
  EXPECT_EQ(framesrun, 3);
  // The frame that raises the abort is still presented, and the end state stays 0, so the two
  // exits can be told apart.
  EXPECT_EQ(SCNFramesPresented() - frames, 3);
  EXPECT_EQ(v(matchstate.endstate), 0);
}

TEST_F(GameLoopTest, AnEndReportedByTheFlowStillRunsTheFramesDueTicks) {
  matchparts.GFUpdate = gfendsat;
  ticksperframe = 3;
  const int32_t ticks = glticks;
  GLPlay();
  EXPECT_EQ(gfupdates, 1);
  // One flow update and three ticks: the end report does not cut short the frame in which it
  // arrives.
  EXPECT_EQ(glticks - ticks, 3);
  EXPECT_EQ(v(matchstate.endstate), 2);
}

TEST_F(GameLoopTest, AFrameWithNoTickDueStillDrawsAndPresents) {
  GLResetClock();
  // ticksperframe is 0 here, so the timer reports no tick at the first request.
  calltraceon = true;
  GLRunFrame();
  calltraceon = false;
  const auto t = calltrace();
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[0], "UGIRunProcesses");
  EXPECT_EQ(t[t.size() - 3], n("PAPlaceModels", 0));
  EXPECT_EQ(t[t.size() - 2], "SCNDrawFrame");
  EXPECT_EQ(t[t.size() - 1], "SCNPresentFrame");
}

// Outside a camera cut the loop shows the scoreboard (when the arena has
// one), the background and the roof every frame, whatever was left set; a
// running cut keeps its own flags until its shot ends.
TEST_F(GameLoopTest, EveryFrameSetsThePresentationFlagsOutsideACut) {
  for (const int32_t loaded : {1, 0}) {
    scoreboard.loaded = loaded;
    // Starts at the opposite of the expected value, so the check passes only if the frame writes
    // the flag.
    scoreboardshown = 1 - loaded;
    arenabackground = 0;
    roofflag = 0;
    GLRunFrame();
    EXPECT_EQ(scoreboardshown, loaded);
    EXPECT_EQ(arenabackground, 1);
    EXPECT_EQ(roofflag, 1);
  }
  // A cut whose shot shows the scoreboard and no background.
  const std::string cut = ":-N\nUSER\n1,2,3\n1\n1\n100,500,-300\n1000\n";
  std::array<std::span<const uint8_t>, CCD_FILES> files{};
  files[0] = std::span(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
  CCDLoadFrom(files);
  // With no scoreboard loaded, the loop's own rule would hide it, so a 1 after the frame can only
  // come from the cut.
  scoreboard.loaded = 0;
  ASSERT_EQ(CCDRunnerStart(0), 1);
  ASSERT_EQ(scoreboardshown, 1);
  ASSERT_EQ(arenabackground, 0);
  GLRunFrame();
  EXPECT_EQ(scoreboardshown, 1);
  EXPECT_EQ(arenabackground, 0);
  CCDRunnerStop();
  GLRunFrame();
  EXPECT_EQ(scoreboardshown, 0);
  EXPECT_EQ(arenabackground, 1);
  EXPECT_EQ(roofflag, 1);
  CCDResetState();
}

// Lateness is the timer minus the base minus the 40 ticks simulated: 105 - 60 - 40 = 5. At 120 it
// is 20, over the limit of 10, so the base becomes 120 - 40 = 80 and the lateness 0. At 90 the
// display is 10 ahead and the base drops by 5; at 99 it is 1 ahead and still drops by 1. With the
// pause menu up even 5 late re-bases, to 65.
TEST_F(GameLoopTest, LatenessAndTheFrameClockBase) {
  struct Case {
    const char* what;
    int32_t now, base;
    bool rebase, pause;
    int32_t lateness, newbase;
  } cases[] = {
      {"on time", 100, 60, false, false, 0, 60},
      {"a little late", 105, 60, false, false, 5, 60},
      {"more than 10 late re-bases", 120, 60, false, false, 0, 80},
      {"display ahead moves the base by half", 90, 60, false, false, 0, 55},
      {"display ahead by one", 99, 60, false, false, 0, 59},
      {"re-base request", 150, 60, true, false, 0, 60},
      {"pause menu up", 105, 60, false, true, 0, 65},
  };
  ANSetClock(333 * 10);  // 40 timer ticks of simulation
  for (const Case& c : cases) {
    timerticks.store(c.now);
    glclockbase = c.base;
    glrebaserequest = c.rebase ? 1 : 0;
    // Cleared for each row, since late frames add up across calls and would otherwise affect later
    // rows.
    gllateframes = 0;
    PAUSESetActive(c.pause);
    GLRunFrame();
    EXPECT_EQ(gllateness, c.lateness) << c.what;
    EXPECT_EQ(glclockbase, c.newbase) << c.what;
    EXPECT_EQ(glrebaserequest, 0) << c.what;
  }
  PAUSESetActive(false);
}

TEST_F(GameLoopTest, ElevenLateFramesInARowReBase) {
  ANSetClock(333 * 10);
  timerticks.store(105);
  glclockbase = 60;
  gllateframes = 0;
  glrebaserequest = 0;
  // Each frame is 5 late, under the limit of 10, so it only raises the count. The base holds for
  // ten such frames and moves to 65 on the eleventh.
  for (int i = 0; i < 10; ++i) GLRunFrame();
  EXPECT_EQ(gllateframes, 10);
  EXPECT_EQ(glclockbase, 60);
  GLRunFrame();
  EXPECT_EQ(gllateframes, 0);
  EXPECT_EQ(glclockbase, 105 - 40);
}

TEST_F(GameLoopTest, LivePlayIsRecordedTickByTick) {
  TickInput in{};
  in.word0 = TickCommands(19, 0);
  in.word1 = 4;
  in.ctrl[1] = kCtrlActive | kCtrlSampled | (1 << kCtrlSlotShift) | kCtrlRight;
  in.ctrl[7] = kCtrlActive | kCtrlSampled | (1 << kCtrlSideShift) | (1 << kCtrlSlotShift);
  // One record for each of the three frames run below.
  for (int i = 0; i < 3; ++i) scripted.push_back(in);
  ticksperframe = 1;
  RPInit();
  RPAllocRing(80000);
  GLRunFrame();  // play live: recording starts
  EXPECT_TRUE(RPIsRecording());
  EXPECT_EQ(RPRecordedEvents(), 0);
  GLRunFrame();
  ASSERT_EQ(RPRecordedEvents(), 1);
  // Values are stored low byte first, so 0x32, 0x01 is 0x0132. Only the two active control words
  // follow the header and the two input words, as 0xC404 and 0xE400; idle ones take no space.
  const std::vector<uint8_t> want = {3,   0,    12,  0,  // type 3, length 8 + 2 x 2
                                     0x32, 0x01, 4,   0,  // word 0 (19 << 4 | 2 active), word 1
                                     0x04, 0xC4, 0x00, 0xE4};
  EXPECT_EQ(RPLastEvent(), want);
  // Play is now dead and stopped, and the replaced flow update keeps the match from moving on. The
  // next frame must close the recording with an event of type 4 whose length of 4 covers just its
  // header.
  matchstate.situationflags |= kSitDead;
  matchstate.playflags |= kPlayStopped;
  matchparts.GFUpdate = [] { return 0; };
  GLRunFrame();
  EXPECT_FALSE(RPIsRecording());
  EXPECT_EQ(RPLastEvent(), (std::vector<uint8_t>{4, 0, 4, 0}));
}

}  // namespace
