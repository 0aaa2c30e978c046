// The play-by-play and crowd cues as tables of inputs to what they post:
// commentary codes with their arguments (the play-by-play stand-in's
// record), crowd reactions and effects, overlays and announcer sentences.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ai/possession.h"
#include "arena/arena_testseam.h"
#include "arena/hud.h"
#include "cmn/timer.h"
#include "gui/ugi.h"
#include "match/contact.h"
#include "match/cues.h"
#include "match/goalcredit.h"
#include "match/match_fixture.h"
#include "match/playgame.h"
#include "match/random.h"
#include "match/refereeai.h"
#include "shell/gameinfo.h"
#include "sound/announcer.h"
#include "sound/audio_testseam.h"
#include "sound/commentary.h"
#include "sound/commentary_testseam.h"

namespace {

std::vector<std::string> spoken;  // announcer sentences: "kind v0 v1 v2 v3"

int32_t speechplay(int32_t kind, const SpeechArgs& a) {
  spoken.push_back(std::to_string(kind) + " " + std::to_string(a.v[0]) + " " + std::to_string(a.v[1]) + " " +
                   std::to_string(a.v[2]) + " " + std::to_string(a.v[3]));
  return 0;
}

// Player records carry player number side x 100 + roster slot, so a post
// shows whose record it passed as "rec<number>".
class Cues : public MatchTest {
 protected:
  // The base fixture's setup and LUInitObjects run first, because the loops below overwrite parts
  // of the objects they prepare. Recorders are emptied at the end, so anything posted during setup
  // is not counted.
  void SetUp() override {
    MatchTest::SetUp();
    LUInitObjects();
    for (int s = 0; s < 2; ++s) {
      for (int slot = 0; slot < db::kDressed; ++slot)
        game.game.side[s].player[slot].word0 = static_cast<uint32_t>(s * 100 + slot);
      // The global link points into this fixture's own game member. TearDown sets it back to null,
      // since the member dies with the test and the link would otherwise dangle.
      teamlinks[s].teamblock = reinterpret_cast<uint8_t*>(&game.game.side[s]);
    }
    // Home skaters in roster slots 0-5 (object 0 the goalie, slot 18), away
    // likewise; home attacks +z.
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      // Objects 0-5 are home and 6-11 away, and n % 6 gives the place within the side. Object 9
      // therefore has slot 3 and record 103, while goalie object 6 has slot 18 and record 118.
      o.rosterslot = static_cast<uint8_t>(n % 6 == 0 ? 18 : n % 6);
      o.position = static_cast<int16_t>(n % 6);
    }
    gameobjects[kPuck].carrier = -1;
    commentarycalls().clear();
    audiocalls().clear();
    spoken.clear();
    // Tests that call EVCueResetState set this hook again afterwards, so that sentences spoken
    // after the reset still reach the list.
    evspeechplay = speechplay;
    // A clock well above zero lets a test place an earlier event by subtraction, such as a post
    // 7500 units ago, without going negative.
    ANSetClock(100000);
  }
  void TearDown() override {
    // The tick counter is global and several tests move it, so it goes back to zero for the next
    // one.
    timerticks.store(0);
    teamlinks[0].teamblock = teamlinks[1].teamblock = nullptr;
    MatchTest::TearDown();
  }

  // Keeps what is said and drops the settings calls: pbpsetmode and PBPSetParam match neither
  // prefix. Tests that care about those compare commentarycalls() directly.
  static std::vector<std::string> posts() {
    std::vector<std::string> out;
    for (const std::string& c : commentarycalls())
      if (c.rfind("PBPEvent ", 0) == 0 || c.rfind("PBPPost", 0) == 0) out.push_back(c);
    return out;
  }
  static std::vector<std::string> crowd() {
    std::vector<std::string> out;
    for (const std::string& c : audiocalls())
      if (c.rfind("CRWDReact", 0) == 0) out.push_back(c);
    return out;
  }
  // Reads the queued overlay codes in queue order.
  static std::vector<int> overlays() {
    std::vector<int> out;
    for (int i = 0; i < OVQueueCount(); ++i) out.push_back(OVQueueCode(i));
    return out;
  }

  db::GameInfo game{};
  // These are references into the global object array, so writing through them changes what the
  // cue functions read when they look an object up by number.
  GameObject& puck = gameobjects[kPuck];
  GameObject& home3 = gameobjects[3];  // home skater, roster slot 3
  GameObject& away9 = gameobjects[9];  // away skater, roster slot 3
};

// A home skater who defends the minus z end attacks plus z. Tests use this to choose the sign of a
// position, so they hold whichever way the fixture has the teams facing.
bool homeattacksplusz() { return (gameobjects[1].flags1 & kObjDefendsMinusZ) != 0; }

// ---- shot speed classes ----------------------------------------------------------

struct ShotCase {
  const char* name;
  float speed;
  int onetimer;
  int counter;
  // Expected arguments of the post: b is the speed class, e the kind of release and c the
  // intensity, which comes last, after the aim flag.
  int b, e, c;
};

class ShotSpeed : public Cues, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(ShotSpeed, PostsClassAndKindWithIntensity) {
  const ShotCase& k = GetParam();
  puck.speed = k.speed;
  puck.passstate = 0;
  // The counter decides a quick release: the cases at 20 and 32 expect one, those at 33 and 40 do
  // not.
  PUCKSetCounter(puck, k.counter);
  matchstate.onetimerrequest = static_cast<int16_t>(k.onetimer);
  home3.ix = 120;
  home3.iz = 3000;
  matchstate.work244[5] = 300;  // aimed wide of the mouth
  EVShotSpeedCall(&home3);
  // The side argument is worked out from the shooter's own flag, not fixed in the table.
  const int attack = (home3.flags1 & kObjDefendsMinusZ) ? 1 : 0;
  const std::string want = "PBPEvent 4 " + std::to_string(attack) + " rec3 @120 @3000 " + std::to_string(k.b) + " " +
                           std::to_string(k.e) + " 0 " + std::to_string(k.c);
  EXPECT_EQ(posts(), std::vector<std::string>{want});
  // The weak mark uses a strict limit: speed 50 sets it and exactly 100 does not.
  EXPECT_EQ(goalcue.weakshot, k.speed < 100.0f ? 1 : 0);
}

// The class changes at 100 and at 175, both inclusive. A one-timer or quick release also moves a
// medium shot from intensity 4098 to 4097, but leaves weak at 4096 and hard at 4097. For example,
// speed 150 with counter 32 gives 12289, 12295 and 4097.
INSTANTIATE_TEST_SUITE_P(
    Classes, ShotSpeed,
    ::testing::Values(ShotCase{"Weak", 50.0f, 0, 40, 12288, 12292, 4096},
                      ShotCase{"Medium", 150.0f, 0, 40, 12289, 12292, 4098},
                      ShotCase{"Hard", 200.0f, 0, 40, 12290, 12292, 4097},
                      ShotCase{"MediumOneTimer", 150.0f, 1, 40, 12289, 12294, 4097},
                      ShotCase{"WeakOneTimerStaysCalm", 50.0f, 1, 40, 12288, 12294, 4096},
                      ShotCase{"MediumQuickRelease", 150.0f, 0, 32, 12289, 12295, 4097},
                      ShotCase{"HardQuickRelease", 200.0f, 0, 20, 12290, 12295, 4097},
                      ShotCase{"JustHard", 175.0f, 0, 33, 12290, 12292, 4097},
                      ShotCase{"JustMedium", 100.0f, 0, 33, 12289, 12292, 4098}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cues, ShotOnTargetSetsTheAimFlagAndDeadPlayOrAPassSaysNothing) {
  puck.speed = 200.0f;
  PUCKSetCounter(puck, 40);
  // With these two aim values the argument before the intensity becomes 1, where the table's 300
  // gives 0.
  matchstate.work244[5] = -144;
  matchstate.work244[6] = 192;
  EVShotSpeedCall(&home3);
  ASSERT_EQ(posts().size(), 1u);
  EXPECT_NE(posts()[0].find(" 12290 12292 1 4097"), std::string::npos) << posts()[0];

  commentarycalls().clear();
  // The two silencing conditions are tried one at a time. The pass state returns to 0 before play
  // is stopped, so the second silence can come only from the stopped flag.
  puck.passstate = 1;
  EVShotSpeedCall(&home3);
  puck.passstate = 0;
  matchstate.playflags = kPlayStopped;
  EVShotSpeedCall(&home3);
  EXPECT_TRUE(posts().empty());
}

// ---- stoppages ---------------------------------------------------------------------

struct StopCase {
  const char* name;
  int type;
  int out;   // puck out of the rink (match state 55)
  int pass;  // the puck's pass state
  const char* post;  // "" none
  std::vector<int> overlays;
};

class Stoppage : public Cues, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stoppage, PostsTheTypesCallAndOverlay) {
  const StopCase& k = GetParam();
  matchstate.puckwork55 = k.out;
  puck.passstate = static_cast<int16_t>(k.pass);
  EVStoppageCall(&away9, k.type);
  // An empty text in the table means no post at all, which must be an empty list and not a list
  // holding one empty string.
  const std::vector<std::string> want = *k.post ? std::vector<std::string>{k.post} : std::vector<std::string>{};
  EXPECT_EQ(posts(), want);
  EXPECT_EQ(overlays(), k.overlays);
}

// Type 8 has three outcomes. The out-of-rink state is tested with pass state 2 as well, and its
// 53251 shows that it wins over the carried case, 53250. Pass states 0 and 3 both give event 6.
// The overlay is 15 in all of these.
INSTANTIATE_TEST_SUITE_P(
    EveryType, Stoppage,
    ::testing::Values(StopCase{"PeriodEnd", 1, 0, 0, "", {}}, StopCase{"GameEnd", 2, 0, 0, "", {}},
                      StopCase{"NoReferee", 3, 0, 0, "", {}}, StopCase{"Icing", 4, 0, 0, "", {17}},
                      StopCase{"Offside", 5, 0, 0, "PBPEvent 34 rec103 1 0 4096", {14}},
                      StopCase{"TwoLine", 6, 0, 0, "PBPEvent 40 rec103", {18}},
                      StopCase{"Goal", 7, 0, 0, "", {}},
                      StopCase{"PuckOutOfRink", 8, 1, 2, "PBPEvent 32 rec103 53251 4097", {15}},
                      StopCase{"PuckOutLoose", 8, 0, 0, "PBPEvent 6 rec103 16387 4097", {15}},
                      StopCase{"PuckOutAfterPass", 8, 0, 3, "PBPEvent 6 rec103 16387 4097", {15}},
                      StopCase{"PuckOutCarried", 8, 0, 2, "PBPEvent 32 rec103 53250 4096", {15}},
                      StopCase{"GoalieCovers", 9, 0, 0, "PBPEvent 32 rec103 53249 4096", {15}},
                      StopCase{"Frozen", 10, 0, 0, "PBPEvent 32 rec103 53252 4096", {19}},
                      StopCase{"Disallowed", 11, 0, 0, "", {}}, StopCase{"Twelve", 12, 0, 0, "", {}},
                      StopCase{"Injury", 13, 0, 0, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cues, PuckOutOfPlayInAShootoutShowsNoOverlay) {
  game.game.mode = 2;
  // The cue finds the game mode through this global pointer. It is set to null again after the
  // call because it refers to a fixture member.
  pggame = &game;
  EVStoppageCall(&away9, 8);
  pggame = nullptr;
  EXPECT_TRUE(overlays().empty());
}

TEST_F(Cues, WhistleBlownResetsTheCommentaryAndCallsADelayedPenalty) {
  matchstate.playflags = kPlayDelayedCall;
  EVWhistleBlown(20);
  EXPECT_EQ(overlays(), std::vector<int>{27});
  // Compared with the unfiltered record, because the mode reset and the parameter call are part of
  // the expected order and posts() would drop them.
  const std::vector<std::string> want = {"pbpsetmode 0", "PBPSetParam 3 -1", "PBPEvent 45", "PBPEvent 38"};
  EXPECT_EQ(commentarycalls(), want);
  EXPECT_EQ(sfxcalls().size(), 1u);  // the referee's whistle
  commentarycalls().clear();
  matchstate.playflags = 0;
  // The effects record is not cleared in this test, so the silent whistle is shown by an unchanged
  // count.
  const int before = static_cast<int>(sfxcalls().size());
  EVWhistleBlown(2);  // the game-end horn has no whistle
  EXPECT_EQ(static_cast<int>(sfxcalls().size()), before);
}

// ---- posts at either end and saves after a post ------------------------------------

TEST_F(Cues, PostAtTheEndTheCarrierAttacksIsExcitingAtHisOwnEndNot) {
  matchstate.lastholder = 3;
  // The carrier attacks the end his side does not defend. There the call names him with intensity
  // 4097; at the other end it carries no record and intensity 4096. The crowd reacts the same way
  // to both.
  const float attacked = homeattacksplusz() ? 4000.0f : -4000.0f;
  puck.z = attacked;
  EVPostCall();
  puck.z = -attacked;
  EVPostCall();
  const std::vector<std::string> want = {"PBPEvent 23 rec3 0 45061 4097", "PBPEvent 22 0 0 45057 4096"};
  EXPECT_EQ(posts(), want);
  EXPECT_EQ(crowd(), (std::vector<std::string>{"CRWDReact 5", "CRWDReact 5"}));
  // The time is kept for the save calls, which compare it with the clock to decide whether a save
  // followed a post.
  EXPECT_EQ(goalcue.lastpost, ANGetClock());

  commentarycalls().clear();
  matchstate.playflags = kPlayStopped;
  EVPostCall();
  EXPECT_TRUE(posts().empty());
}

TEST_F(Cues, ASaveHalfASecondAfterAPostGetsThePostsCallFirst) {
  // A post 5000 units old still counts, so code 16395 is posted ahead of the save's own code. At
  // 7500 units it no longer does. Two calls therefore make three posts, the last being
  // EVSaveCallA's own 16388.
  goalcue.lastpost = ANGetClock() - 5000;
  EVSaveCall(&gameobjects[6], 16390);
  goalcue.lastpost = ANGetClock() - 7500;
  EVSaveCallA(&gameobjects[6]);
  const std::vector<std::string> want = {"PBPEvent 6 rec118 16395 4096", "PBPEvent 6 rec118 16390 4096",
                                         "PBPEvent 6 rec118 16388 4096"};
  EXPECT_EQ(posts(), want);
  EXPECT_EQ(goalcue.savingside, 1);
  EXPECT_EQ(goalcue.lastsave, ANGetClock());
}

// ---- penalties ----------------------------------------------------------------------

TEST_F(Cues, PenaltyMasksFollowTheSpeechCodes) {
  // One bit for each penalty type in table order. The sequence doubles but skips 128: after 64
  // comes 256.
  const int32_t want[] = {1, 2, 4, 8, 16, 32, 64, 256, 512, 1024, 2048, 4096, 8192, 0x4000};
  for (int type = kPenaltyCueFirst; type <= kPenaltyCueLast; ++type) {
    const PenaltyCueEntry& e = PenaltyCueTable[static_cast<size_t>(type - kPenaltyCueFirst)];
    EXPECT_EQ(e.speechcode, 0x7000 + type - kPenaltyCueFirst);
    EXPECT_EQ(EVPenaltyMask(e.speechcode), want[type - kPenaltyCueFirst]) << type;
  }
  // The codes around the table's range: one past its end still has a mask of its own, while the
  // next one and the code below the range give 0.
  EXPECT_EQ(EVPenaltyMask(0x700E), 0x10000);
  EXPECT_EQ(EVPenaltyMask(0x700F), 0);
  EXPECT_EQ(EVPenaltyMask(0x6FFF), 0);
}

struct ClipCase {
  int type, minutes, flag;
  int32_t clip;
};

TEST_F(Cues, PenaltyClipBitsByMinutes) {
  // The low byte is the type counted from 14 and the high byte the variant: 0 and 1 for two
  // minutes by flag, 2 for four minutes whatever the flag, 3 and 4 for five minutes by flag. Type
  // 27 with five minutes and the flag gives 13 + 4 x 256 = 0x40D. Other lengths and types outside
  // 14-27 give -1.
  const ClipCase cases[] = {
      {14, 2, 0, 0x000}, {14, 2, 1, 0x100}, {14, 4, 0, 0x200}, {14, 4, 1, 0x200}, {14, 5, 0, 0x300},
      {14, 5, 1, 0x400}, {14, 3, 0, -1},    {14, 10, 0, -1},   {20, 2, 1, 0x106}, {27, 5, 1, 0x40D},
      {13, 2, 0, -1},    {28, 2, 0, -1},    {34, 2, 0, -1},
  };
  for (const ClipCase& k : cases)
    EXPECT_EQ(EVPenaltyClip(k.type, k.minutes, k.flag), k.clip) << k.type << " " << k.minutes << " " << k.flag;
  // Each minutes variant reaches its own clip of the announcer's table.
  EXPECT_EQ(AUDPenaltyClip(EVPenaltyClip(15, 2, 0)), AUDPenaltyClipTable[5 + 0]);
  // The announcer's table holds five clips for each type, so type 15 starts at entry 5 and the
  // variant is added to that. Five minutes with the flag reaches 5 + 4 = 9.
  EXPECT_EQ(AUDPenaltyClip(EVPenaltyClip(15, 2, 1)), AUDPenaltyClipTable[5 + 1]);
  EXPECT_EQ(AUDPenaltyClip(EVPenaltyClip(15, 4, 0)), AUDPenaltyClipTable[5 + 2]);
  EXPECT_EQ(AUDPenaltyClip(EVPenaltyClip(15, 5, 0)), AUDPenaltyClipTable[5 + 3]);
  EXPECT_EQ(AUDPenaltyClip(EVPenaltyClip(15, 5, 1)), AUDPenaltyClipTable[5 + 4]);
}

TEST_F(Cues, PenaltyAnnounceSpeaksSidePlayerAndClip) {
  // The clip is 1026 = 4 x 256 + 2: variant 4 of type 16. The player is given as roster slot 3,
  // not as the record number 103. The second call yields no clip and so no sentence.
  EVPenaltyAnnounce(&away9, 16, 5, 1);
  EVPenaltyAnnounce(&away9, 16, 10, 0);  // no clip for ten minutes
  EXPECT_EQ(spoken, std::vector<std::string>{"3 1 1 3 1026"});
}

TEST_F(Cues, PenaltySpeechPostsMaskNamesAndRepeat) {
  // Nothing is logged yet, so the last argument, the repeat mark, is 0. The same call gives 1 once
  // the record below exists.
  EVPenaltySpeech(&home3, 21);
  // An earlier log record of the same player and infraction makes a repeat.
  GameEvent& e = stats.eventlog.events[0];
  e.kind = 0x80;
  e.who.side = 0;
  e.who.player = 3;
  // The log keeps the infraction counted from 12 with 0x20 set, so type 21 is stored as 0x29. A
  // record made by hand must use this form, together with the right side and player, to be
  // matched.
  e.code = static_cast<uint8_t>(0x20 | (21 - 12));
  stats.eventlog.count = 1;
  EVPenaltySpeech(&home3, 21);
  EVPenaltySpeech(&home3, 22);  // another infraction: no repeat
  matchstate.playflags = kPlayDelayedCall;
  EVPenaltySpeech(&home3, 21);  // a delayed call pending: nothing
  const std::vector<std::string> want = {"PBPPost007 1 256 -1 -1 0", "PBPPost007 1 256 -1 -1 1",
                                         "PBPPost007 1 512 -1 -1 0"};
  EXPECT_EQ(posts(), want);
}

// ---- clock thresholds and the chance divisor ---------------------------------------

struct ThresholdCase {
  int code;
  int secondsleft;
  int first, second;
};

TEST_F(Cues, ClockThresholdsForThePeriodLengths) {
  // The full-length pairs are 170/200 for a period of 300 seconds, 370/400 for 600 and 770/800 for
  // 1200. The expected values scale these by the seconds set and round up: 200 seconds of 300
  // gives 113.3 and 133.3, hence 114 and 134. Zero seconds falls back to the full pair.
  const ThresholdCase cases[] = {
      {0, 200, 114, 134}, {0, 0, 170, 200},     {0, 300, 170, 200},  {1, 600, 370, 400},
      {1, 0, 370, 400},   {1, 100, 62, 67},     {2, 1200, 770, 800}, {3, 1200, 770, 800},
      {2, 0, 770, 800},   {3, 400, 257, 267},
  };
  for (const ThresholdCase& k : cases) {
    // The period length code sits in the options from bit 16 up.
    rulesoptions = static_cast<RulesOptions>(k.code) << 16;
    matchstate.secondsleft = static_cast<int16_t>(k.secondsleft);
    EVSetClockThresholds();
    EXPECT_EQ(evclockthresholds.first, k.first) << k.code << " " << k.secondsleft;
    EXPECT_EQ(evclockthresholds.second, k.second) << k.code << " " << k.secondsleft;
  }
}

TEST_F(Cues, ClockCommentaryBelowTheThresholds) {
  evclockthresholds = {100, 200};
  // Home leads 2 to 1, and the expected posts end with these two scores.
  teamingame[0].score = 2;
  teamingame[1].score = 1;
  EVClockCommentary(0, 150);  // below the second only
  EVClockCommentary(0, 92);   // below both
  EVClockCommentary(0, 60);   // the last minute has its own calls
  puck.z = 1500.0f;
  EVClockCommentary(0, 92);  // puck outside the blue lines
  const std::vector<std::string> want = {"PBPPost145 -1 -1 1 2 1", "PBPPost145 -1 -1 1 2 1", "PBPPost142 1 30 2 1"};
  EXPECT_EQ(posts(), want);
}

TEST_F(Cues, TimeLeftCallsAndTheOneMinuteClip) {
  EVTimeLeftCall(1, 120);
  EVTimeLeftCall(1, 60);
  EVTimeLeftCall(1, 59);
  const std::vector<std::string> want = {"PBPEvent 26 1 120 4096", "PBPEvent 26 1 60 4096", "PBPEvent 26 1 59 4096"};
  EXPECT_EQ(posts(), want);
  // The sentence belongs to exactly 60 seconds. The calls at 120 and 59 post their event but add
  // nothing here, so a caller that skips the value 60 gets no clip.
  EXPECT_EQ(spoken, std::vector<std::string>{"1 1 0 0 0"});
}

struct DivisorCase {
  int code, period, secondsleft;
  int32_t divisor;
};

TEST_F(Cues, ChanceDivisorGrowsWithTheTimePlayed) {
  // Steps are a fifth of the period. In period 0 the divisor is the seconds left over that step,
  // plus one: 600 / 120 + 1 = 6, 599 gives 5 and 119 gives 1. In the rows for periods 2 and 3 the
  // elapsed seconds count instead: 960 left of 1200 is 240 elapsed, and 240 / 240 + 1 = 2.
  const DivisorCase cases[] = {
      {1, 0, 600, 6}, {1, 0, 599, 5}, {1, 0, 120, 2}, {1, 0, 119, 1}, {1, 0, 0, 1},
      {1, 2, 600, 1}, {1, 2, 0, 6},   {2, 0, 1200, 6}, {2, 3, 960, 2},
  };
  for (const DivisorCase& k : cases) {
    rulesoptions = static_cast<RulesOptions>(k.code) << 16;
    matchstate.period = static_cast<int16_t>(k.period);
    matchstate.secondsleft = static_cast<int16_t>(k.secondsleft);
    // The generator's state is kept to prove that the calculation draws nothing from it. A stray
    // draw here would shift the later random results of the match.
    const uint32_t before = matchstate.randomstate;
    EVStatCommentaryChance();
    EXPECT_EQ(goalcue.chancedivisor, k.divisor) << k.period << " " << k.secondsleft;
    EXPECT_EQ(v(matchstate.randomstate), before);  // never the match generator
  }
}

// ---- pair events ----------------------------------------------------------------------

struct PairCase {
  const char* name;
  int kind;
  int va, vb;
  const char* post;  // "" none
};

class Pair : public Cues, public ::testing::WithParamInterface<PairCase> {};

TEST_P(Pair, ImpactValuesDecideTheCallAndItsIntensity) {
  const PairCase& k = GetParam();
  // Each player carries his own impact value. The position in the expected post is that of the
  // second player, set further down.
  home3.work102 = static_cast<int16_t>(k.va);
  away9.work102 = static_cast<int16_t>(k.vb);
  puck.carrier = 9;
  home3.puckdist = 100;
  away9.ix = 50;
  away9.iz = -70;
  EVPairEvent(&home3, &away9, k.kind);
  const std::vector<std::string> want = *k.post ? std::vector<std::string>{k.post} : std::vector<std::string>{};
  EXPECT_EQ(posts(), want);
}

// All limits are strict. Kind 0x6004 needs more than 5 and 0x6000 more than 15 to be called; above
// 30 the carrier kind rises to 4097 and the two board kinds to 4098. The posted code is the kind
// itself, 0x6004 being 24580, except that 0x6002 at 30 or less is called as plain 24576.
INSTANTIATE_TEST_SUITE_P(
    Around5_15_25_30, Pair,
    ::testing::Values(PairCase{"CheckAt5", 0x6004, 5, 0, ""},
                      PairCase{"CheckAt6", 0x6004, 6, 0, "PBPEvent 8 rec3 rec103 @50 @-70 24580 4096"},
                      PairCase{"PlainAt15", 0x6000, 15, 0, ""},
                      PairCase{"PlainAt16", 0x6000, 16, 0, "PBPEvent 8 rec3 rec103 @50 @-70 24576 4096"},
                      PairCase{"CarrierAt30", 0x6003, 30, 0, "PBPEvent 8 rec3 rec103 @50 @-70 24579 4096"},
                      PairCase{"CarrierAt31", 0x6003, 31, 0, "PBPEvent 8 rec3 rec103 @50 @-70 24579 4097"},
                      PairCase{"BoardAAt30", 0x6001, 30, 0, "PBPEvent 8 rec3 rec103 @50 @-70 24577 4096"},
                      PairCase{"BoardAAt31", 0x6001, 31, 0, "PBPEvent 8 rec3 rec103 @50 @-70 24577 4098"},
                      PairCase{"BoardBAt30BecomesPlain", 0x6002, 30, 0,
                               "PBPEvent 8 rec3 rec103 @50 @-70 24576 4096"},
                      PairCase{"BoardBAt31", 0x6002, 31, 0, "PBPEvent 8 rec3 rec103 @50 @-70 24578 4098"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cues, PairStatFlagsAt25And75OfTheVictim) {
  // The stat posts need this switch.
  goalcue.statcommentary = 1;
  puck.carrier = 9;
  home3.puckdist = 100;
  home3.work102 = 40;
  // The stat post draws its own chance; with the period's first seconds the
  // divisor is 1, so the post always follows.
  rulesoptions = 1u << 16;
  matchstate.period = 0;
  // With length code 1 and period 0, 100 seconds left gives 100 / 120 + 1 = 1, the divisor that
  // makes the chance certain.
  matchstate.secondsleft = 100;
  // Three calls but two stat posts: 25 is not enough, 26 brings the first and 76 the second with a
  // different flag value.
  away9.work102 = 25;
  EVPairEvent(&home3, &away9, 0x6001);
  away9.work102 = 26;
  EVPairEvent(&home3, &away9, 0x6001);
  away9.work102 = 76;
  EVPairEvent(&home3, &away9, 0x6002);
  // The hitter's value of 40 also produces ordinary pair posts, so the stat posts are picked out
  // before comparing.
  std::vector<std::string> stat;
  for (const std::string& p : posts())
    if (p.rfind("PBPPost334", 0) == 0) stat.push_back(p);
  EXPECT_EQ(stat, (std::vector<std::string>{"PBPPost334 1 -1", "PBPPost334 5 -1"}));
}

TEST_F(Cues, PairEventsStopForTeamMatesFarPlayersAndTheReferee) {
  home3.work102 = 40;
  puck.carrier = 9;
  EVPairEvent(&home3, &gameobjects[4], 0x6000);  // same side
  home3.puckdist = away9.puckdist = 401;
  EVPairEvent(&home3, &away9, 0x6000);  // both far from the puck
  EVPairEvent(&home3, &gameobjects[kReferee], 0x6000);
  EXPECT_TRUE(posts().empty());
  // Silence in the commentary is not silence everywhere: across the three calls exactly one crowd
  // reaction is still expected.
  EXPECT_EQ(crowd(), std::vector<std::string>{"CRWDReact 10"});
}

// The contact code's events reach the pair events with both players: the
// one named and his partner (the last player he contacted), each in the
// place the event gives him.
struct ContactPairCase {
  const char* name;
  ContactCue cue;
  int named, partner;  // objects
  const char* post;    // the call; "%" stands for the body check's drawn kind
};

class ContactPair : public Cues, public ::testing::WithParamInterface<ContactPairCase> {};

TEST_P(ContactPair, TheEventPostsThePairOfThatKind) {
  const ContactPairCase& k = GetParam();
  GameObject& named = gameobjects[k.named];
  GameObject& partner = gameobjects[k.partner];
  // The cue receives only the named player and finds the other one through this number.
  named.partner = static_cast<uint8_t>(k.partner);
  // A value of 40 lies above the limit of 30, so each row shows the raised intensity of its kind.
  named.work102 = partner.work102 = 40;
  named.puckdist = partner.puckdist = 100;
  // The two positions differ so that the post reveals which player was taken as second. In the
  // strip row that is the partner, at 33 and 44; in the other rows it is the named player, at 11
  // and 22.
  named.ix = 11, named.iz = 22;
  partner.ix = 33, partner.iz = 44;
  puck.carrier = 9;
  matchstate.randomstate = 4242;
  // Predicts the one draw a body check makes by stepping the same seed once. A nonzero draw from a
  // range of two selects 24580, zero selects 24576.
  const uint32_t drawn = GMRandomStep(4242);
  std::string want = k.post;
  if (const size_t at = want.find('%'); at != std::string::npos)
    want.replace(at, 1, GMRandomDraw(drawn, GMRandomRange(2)) ? "24580" : "24576");
  COLCue(k.cue, &named);
  EXPECT_EQ(posts(), std::vector<std::string>{want});
  // Only the body check draws a match random number.
  EXPECT_EQ(v(matchstate.randomstate), k.cue == ContactCue::Fall ? drawn : 4242u);
}

INSTANTIATE_TEST_SUITE_P(
    Cues, ContactPair,
    ::testing::Values(
        // The hitter stripped the carrier: the hitter first, the carrier second.
        ContactPairCase{"StripByTheHitter", ContactCue::Strip, 3, 9, "PBPEvent 8 rec3 rec103 @33 @44 24579 4097"},
        // The carrier kept the puck: the hitter (his partner) first.
        ContactPairCase{"BumpOfTheCarrier", ContactCue::Bump, 9, 3, "PBPEvent 8 rec3 rec103 @11 @22 24579 4097"},
        // A player in the boards is the second of the pair.
        ContactPairCase{"IntoTheBoards", ContactCue::IntoBoards, 9, 3, "PBPEvent 8 rec3 rec103 @11 @22 24578 4098"},
        ContactPairCase{"FallAfterACheck", ContactCue::Fall, 9, 3, "PBPEvent 8 rec3 rec103 @11 @22 % 4097"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cues, AContactEventWithoutAPartnerPostsNothing) {
  puck.carrier = 9;
  home3.work102 = away9.work102 = 40;
  // Three partner numbers that name no other player: 255, the player's own number, and the count
  // of animated objects used as an index. Each is tried with all four events, and a null player
  // follows.
  for (uint8_t partner : {uint8_t{255}, uint8_t{3}, uint8_t{kNumAnimated}}) {
    home3.partner = partner;
    for (ContactCue cue : {ContactCue::Strip, ContactCue::Bump, ContactCue::IntoBoards, ContactCue::Fall})
      COLCue(cue, &home3);
  }
  COLCue(ContactCue::Fall, nullptr);
  EXPECT_TRUE(posts().empty());
  EXPECT_TRUE(crowd().empty());
}

// ---- line changes -----------------------------------------------------------------------

TEST_F(Cues, LineChangeSayWhileStoppedOnlyOneTimeInFive) {
  matchstate.playflags = kPlayStopped;
  matchstate.randomstate = 12345;
  // The cue draws the code (1 in 2) and then the 1 in 5: predict both.
  uint32_t state = matchstate.randomstate;
  std::vector<std::string> want;
  // The prediction steps a private copy of the state, twice for each cue. The second step happens
  // whether or not a post results, so silent cues use up random numbers as well.
  for (int i = 0; i < 500; ++i) {
    state = GMRandomStep(state);
    const int code = GMRandomDraw(state, GMRandomRange(2)) ? 40963 : 40960;
    state = GMRandomStep(state);
    if (GMRandomDraw(state, GMRandomRange(5)) == 0) want.push_back("PBPEvent 21 " + std::to_string(code) + " 0 0 4096");
  }
  for (int i = 0; i < 500; ++i) EVLineChangeCue(&home3);
  EXPECT_EQ(posts(), want);
  // About 500 / 5 = 100 posts are expected. These bounds check the prediction itself, so the
  // comparison above cannot pass on two empty or overfull lists.
  EXPECT_GT(want.size(), 70u);
  EXPECT_LT(want.size(), 130u);
  EXPECT_EQ(v(matchstate.randomstate), state);
}

TEST_F(Cues, LineChangeSayWhileLiveAlwaysAndThePowerPlayCode) {
  EVLineChangeCue(&home3);
  matchstate.situationflags = kSitPowerPlay;  // home has the advantage
  EVLineChangeCue(&home3);
  EVLineChangeCue(&away9);
  // The side argument follows the player passed in. Only the side with the advantage gets 40961;
  // the other still gets the ordinary 40962.
  const std::vector<std::string> want = {"PBPEvent 21 40962 0 0 4096", "PBPEvent 21 40961 0 0 4096",
                                         "PBPEvent 21 40962 1 0 4096"};
  EXPECT_EQ(posts(), want);
}

// ---- playback parity and the generators ------------------------------------------------

// A stretch of cues that draw match random numbers (and some that draw only
// the presentation's).
void stretch() {
  // The stopped branch is chosen because it makes two match draws for each cue, forty in this
  // loop.
  matchstate.playflags = kPlayStopped;
  for (int i = 0; i < 20; ++i) EVLineChangeCue(&gameobjects[2 + i % 3]);
  matchstate.playflags = 0;
  EVLineChangeCall(&gameobjects[8]);
  EVInjuryCall(&gameobjects[4]);
  EVWhistleCrowd(&gameobjects[2], 20, 1);
  // A value of 40 with the victim carrying the puck makes the body check strong enough to be
  // called. These are set here, so a second run starts from the same values.
  gameobjects[3].work102 = 40;
  gameobjects[kPuck].carrier = 9;
  EVPairBodyCheck(&gameobjects[3], &gameobjects[9]);
  for (int i = 0; i < 50; ++i) EVCrowdByPlay(&gameobjects[9]);
  EVPassReceived(&gameobjects[2], &gameobjects[3]);
  EVGameEnd();
}

TEST_F(Cues, PlaybackLeavesTheMatchGeneratorWhereTheLiveRunLeftIt) {
  matchstate.randomstate = 777;
  stretch();
  const uint32_t live = matchstate.randomstate;
  // Copied before the recorder is cleared, to compare with the playback run.
  const std::vector<std::string> liveposts = posts();
  EXPECT_EQ(v(stats.teams[0].passescompleted), 1);

  // The second run must start as the first did, with the same seed and with cue state and
  // statistics reset. Otherwise a difference in posts could come from leftovers and not from
  // playback.
  EVCueResetState();
  GoalCueResetState();
  evspeechplay = speechplay;
  commentarycalls().clear();
  matchstate.randomstate = 777;
  stats = GameStatsPart{};
  RPForcePlayback(true);
  stretch();
  // Playback is switched off again straight after the stretch, so it does not leak into later
  // tests.
  RPForcePlayback(false);
  EXPECT_EQ(v(matchstate.randomstate), live);
  EXPECT_EQ(posts(), liveposts);  // the cues post as usual in playback
  EXPECT_EQ(v(stats.teams[0].passescompleted), 0);  // counters are not
  // Events are not logged in playback either, although the game's end and the other cues ran.
  EXPECT_EQ(v(stats.eventlog.count), 0);
}

TEST_F(Cues, PresentationChancesNeverDrawTheMatchGenerator) {
  matchstate.randomstate = 99;
  puck.carrier = 3;
  for (int i = 0; i < 1000; ++i) {
    // A new counter value each time gives the crowd cue a thousand different situations. The check
    // for recorded effects afterwards shows that some chances did come up, so the unchanged seed
    // means something.
    PUCKSetCounter(puck, i);
    EVCrowdByPlay(&home3);
  }
  EXPECT_EQ(v(matchstate.randomstate), 99u);
  EXPECT_FALSE(sfxcalls().empty());
}

TEST_F(Cues, APlayerOutsideTheRosterGetsNoRecord) {
  home3.rosterslot = 25;
  EXPECT_EQ(EVPlayerRecord(&home3), nullptr);
  EVBreakoutCall(&home3);
  home3.rosterslot = 255;
  EVClearingCall(&home3, 7);
  // Slot 19 still has a record. The posts for 25 and 255 go out all the same, with an empty record
  // shown as "rec-".
  home3.rosterslot = 19;
  EVBreakoutCall(&home3);
  const std::vector<std::string> want = {"PBPEvent 15 rec- 0 4096", "PBPEvent 16 rec- 0 7 4096",
                                         "PBPEvent 15 rec19 0 4096"};
  EXPECT_EQ(posts(), want);
}

// ---- periods, the game's end, goals ----------------------------------------------------

TEST_F(Cues, GameEndInOvertimeDecidedByAGoalPostsTheOvertimeCallAndNoClip) {
  matchstate.period = 3;
  matchstate.secondsleft = 120;
  teamingame[0].score = 3;
  teamingame[1].score = 2;
  EVGameEnd();
  EXPECT_EQ(posts(), std::vector<std::string>{"PBPEvent 31 49154 4097"});
  EXPECT_TRUE(spoken.empty());
  EXPECT_EQ(crowd(), std::vector<std::string>{"CRWDReact 11"});

  commentarycalls().clear();
  // Period 2 with the clock at zero is the ordinary ending: the code changes from 49154 to 49153
  // and the announcer sentence, missing after the overtime goal, is spoken.
  matchstate.period = 2;
  matchstate.secondsleft = 0;
  EVGameEnd();
  EXPECT_EQ(posts(), std::vector<std::string>{"PBPEvent 31 49153 4097"});
  EXPECT_EQ(spoken, std::vector<std::string>{"5 0 0 0 0"});
}

TEST_F(Cues, PeriodEndLogsOnceAndClearsTheIcingMemory) {
  // The memory is cleared so that an icing late in one period is not measured against the clock of
  // the next. The log stores the value passed in, 1, while the post carries 2.
  goalcue.icingmemory[2] = 400;
  EVPeriodEnd(1);
  ASSERT_EQ(v(stats.eventlog.count), 1);
  EXPECT_EQ(stats.eventlog.events[0].kind, kEventPeriod);
  EXPECT_EQ(v(stats.eventlog.events[0].value), 1);
  EXPECT_EQ(goalcue.icingmemory[2], 0);
  EXPECT_EQ(posts(), std::vector<std::string>{"PBPEvent 42 2"});
}

TEST_F(Cues, SecondIcingWithinAMinuteGetsTheStatPost) {
  goalcue.statcommentary = 1;
  matchstate.icingshooter = 9;
  matchstate.secondsleft = 500;
  EVIcingCall(&home3);
  // 50 seconds after the first icing, so the stat post follows. The next gap, 450 to 390, is
  // exactly 60 seconds and no longer counts.
  matchstate.secondsleft = 450;
  EVIcingCall(&home3);
  matchstate.secondsleft = 390;
  EVIcingCall(&home3);
  const std::vector<std::string> want = {"PBPEvent 33 rec3 0 1 4096", "PBPPost136 -1 1 -1",
                                         "PBPEvent 33 rec3 0 1 4096", "PBPEvent 33 rec3 0 1 4096"};
  EXPECT_EQ(posts(), want);
}

TEST_F(Cues, GoalCallIsScheduledAndSpokenWhenDue) {
  goalcue.side = 1;
  goalcue.scorer = 4;
  goalcue.assist1 = 7;
  goalcue.assist2 = -1;
  // The call falls due 600 ticks after it is scheduled, here at 1600, so the first run of the
  // processes finds it still waiting.
  timerticks.store(1000);
  EVScheduleGoalCall();
  EVGoalAnnouncement();
  EXPECT_EQ(evannouncehold, 800);
  EXPECT_EQ(posts(), std::vector<std::string>{"PBPPost131 -1 -1 1"});
  UGIRunProcesses();
  EXPECT_TRUE(spoken.empty());
  timerticks.store(1000 + 6 * 100);
  UGIRunProcesses();
  // After the sentence kind come the number of assists, the side, the scorer and the first assist.
  EXPECT_EQ(spoken, std::vector<std::string>{"2 1 1 4 7"});
  // A further run must add nothing: the call is spoken once and then gone.
  UGIRunProcesses();
  EXPECT_EQ(spoken.size(), 1u);
}

// A goal call queued when the game is saved: its record carries the call
// and the wait left; after the resume (cue state and process table as a
// fresh match has them) it is queued again and said once when due.
TEST_F(Cues, AGoalCallPendingAtSaveIsSaidOnceAfterTheResume) {
  goalcue.side = 1;
  goalcue.scorer = 4;
  goalcue.assist1 = 7;
  goalcue.assist2 = 2;
  timerticks.store(1000);
  EVScheduleGoalCall();
  timerticks.store(1200);  // saved 200 ticks after it was queued: 400 left
  uint8_t record[kGoalCallRecordBytes];
  EVStoreGoalCall(record);
  // The bytes are the kind, side, scorer, two assists, a zero, and the ticks left with the low
  // byte first: 144 + 1 x 256 = 400.
  EXPECT_EQ(std::vector<uint8_t>(record, record + 8), (std::vector<uint8_t>{1, 1, 4, 7, 2, 0, 144, 1}));

  // The resume: a new process, a fresh match's state.
  UGIClearProcesses();
  EVCueResetState();
  GoalCueResetState();
  evspeechplay = speechplay;
  EXPECT_EQ(EVGoalCallDue(), -1);
  // The counter starts afresh at another value after a resume. Since the record holds the wait and
  // not the due tick, the call is now due at 50 + 400 = 450.
  timerticks.store(50);
  EXPECT_EQ(EVRestoreGoalCall(record), 1);
  EXPECT_EQ(EVGoalCallDue(), 450);
  // One tick early it must stay silent, and at 450 itself it is due.
  timerticks.store(449);
  UGIRunProcesses();
  EXPECT_TRUE(spoken.empty());
  timerticks.store(450);
  UGIRunProcesses();
  EXPECT_EQ(spoken, std::vector<std::string>{"2 2 1 4 7"});
  UGIRunProcesses();
  EXPECT_EQ(spoken.size(), 1u);
  EXPECT_EQ(EVGoalCallDue(), -1);
  // Said: a save now carries nothing.
  EVStoreGoalCall(record);
  EXPECT_EQ(std::vector<uint8_t>(record, record + 8), std::vector<uint8_t>(8, 0));
}

// The referee still skating to his spot at the save: the goal's players go
// back so his arrival after the resume calls the right goal.
TEST_F(Cues, ACallTheRefereeStillOwesKeepsItsGoalAcrossTheSave) {
  goalcue.side = 0;
  goalcue.scorer = 11;
  goalcue.assist1 = -1;
  goalcue.assist2 = -1;
  gameobjects[kReferee].unused159 = 1;  // owed: he started pointing
  ASSERT_TRUE(AIRefOwesGoalCall(&gameobjects[kReferee]));
  uint8_t record[kGoalCallRecordBytes];
  EVStoreGoalCall(record);
  // Kind 2 marks a call not yet queued, so its wait is zero. A missing assist, -1, is stored as
  // 255 and comes back as -1.
  EXPECT_EQ(std::vector<uint8_t>(record, record + 8), (std::vector<uint8_t>{2, 0, 11, 255, 255, 0, 0, 0}));
  // Wiping the goal's players first shows that the values checked below come from the record.
  GoalCueResetState();
  EXPECT_EQ(EVRestoreGoalCall(record), 1);
  EXPECT_EQ(goalcue.side, 0);
  EXPECT_EQ(goalcue.scorer, 11);
  EXPECT_EQ(goalcue.assist1, -1);
  EXPECT_EQ(EVGoalCallDue(), -1) << "queued on his arrival, not now";
  // His arrival starts the full wait of 600 ticks.
  timerticks.store(0);
  EVScheduleGoalCall();
  timerticks.store(600);
  UGIRunProcesses();
  EXPECT_EQ(spoken, std::vector<std::string>{"2 0 0 11 -1"});
}

// Records from a file are hostile: anything unsound is refused and nothing
// is queued or changed.
TEST_F(Cues, AnUnsoundGoalCallRecordIsRefused) {
  struct Case {
    const char* name;
    std::array<uint8_t, 8> bytes;
  };
  // Each row breaks one rule. The wait is stored low byte first, so 0x71, 0x17 is 0x1771 = 6001
  // ticks.
  const Case cases[] = {
      {"unknown kind", {3, 0, 4, 255, 255, 0, 0, 0}},
      {"side 2", {1, 2, 4, 255, 255, 0, 0, 0}},
      {"scorer 20", {1, 0, 20, 255, 255, 0, 0, 0}},
      {"no scorer", {1, 0, 255, 255, 255, 0, 0, 0}},
      {"assist 20", {1, 0, 4, 20, 255, 0, 0, 0}},
      {"byte 5 set", {1, 0, 4, 255, 255, 9, 0, 0}},
      {"wait too long", {1, 0, 4, 255, 255, 0, 0x71, 0x17}},
      {"owed with a wait", {2, 0, 4, 255, 255, 0, 1, 0}},
  };
  // A marker value: if a refused record had been partly applied, the scorer would no longer be 6.
  goalcue.scorer = 6;
  for (const Case& c : cases) {
    EXPECT_EQ(EVRestoreGoalCall(c.bytes.data()), -1) << c.name;
    EXPECT_EQ(EVGoalCallDue(), -1) << c.name;
    EXPECT_EQ(goalcue.scorer, 6) << c.name;
  }
  // An all-zero record is not an error but means nothing was pending, hence 0 and not -1. Moving
  // the counter far ahead then brings out anything queued by mistake.
  const std::array<uint8_t, 8> none{};
  EXPECT_EQ(EVRestoreGoalCall(none.data()), 0);
  timerticks.store(100000);
  UGIRunProcesses();
  EXPECT_TRUE(spoken.empty());
}

// The block's tail carries the record only inside the save; the resume
// takes it and leaves the tail zero again.
TEST_F(Cues, TheGameBlockCarriesTheRecordOnlyForTheSave) {
  // The functions for the block reach it through this pointer, so it must be set before the record
  // is put in and until it is taken out.
  pggame = &game;
  goalcue.side = 1;
  goalcue.scorer = 3;
  timerticks.store(0);
  EVScheduleGoalCall();
  EVPutGoalCallInBlock();
  EXPECT_EQ(game.stats.rest[0], 1);
  EXPECT_EQ(game.stats.rest[2], 3);
  EXPECT_EQ(game.stats.rest[6] | (game.stats.rest[7] << 8), 600);
  // Stands for the saved file: the bytes are kept aside because clearing the block wipes them, and
  // are copied back to play the resume.
  uint8_t saved[8];
  std::copy(game.stats.rest, game.stats.rest + 8, saved);
  EVClearGoalCallInBlock();
  EXPECT_EQ(std::count(game.stats.rest, game.stats.rest + 8, 0), 8);
  std::copy(saved, saved + 8, game.stats.rest);
  UGIClearProcesses();
  EVCueResetState();
  evspeechplay = speechplay;
  EXPECT_EQ(EVTakeGoalCallFromBlock(), 1);
  EXPECT_EQ(std::count(game.stats.rest, game.stats.rest + 8, 0), 8);
  // The counter is still 0, so the restored wait of 600 makes the call due at tick 600.
  EXPECT_EQ(EVGoalCallDue(), 600);
  pggame = nullptr;
}

TEST_F(Cues, ZoneCueExcitementAndCommentaryMode) {
  matchstate.holderx = 0;
  // The holder's position, the puck and the skater are all placed at the same depth in the zone
  // his side attacks, so whichever of them the cue reads, the picture agrees.
  matchstate.holderz = static_cast<int16_t>(homeattacksplusz() ? 3500 : -3500);
  puck.carrier = 3;
  puck.ix = 0;
  puck.iz = matchstate.holderz;
  home3.z = static_cast<float>(matchstate.holderz);
  EVZoneCue();
  EXPECT_EQ(goalcue.intensity, 4097);
  EXPECT_EQ(commentarycalls(), std::vector<std::string>{"pbpsetmode 2"});
  matchstate.playflags = kPlayStopped;
  EVZoneCue();
  EXPECT_EQ(goalcue.intensity, 4096);
  // Stopping play lowers the intensity but sends no second mode call, so the count stays at one.
  EXPECT_EQ(commentarycalls().size(), 1u);
}

}  // namespace
