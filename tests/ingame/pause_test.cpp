// The pause menu: the item table by situation, opening and closing, the
// requests replayed on resume, quit outcomes, the period-end pause and the
// saved-game name rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../gui/ugi_fixture.h"
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "cmn/timer.h"
#include "ingame/pause.h"
#include "match/control.h"
#include "match/gameflow.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "shell/gameinfo.h"

namespace {

// ---- the item table -------------------------------------------------------------------

struct SituationCase {
  // Becomes the test's name through the lambda at the instantiation, so it must be unique in its
  // table and hold nothing but letters, digits and underscores, as GoogleTest requires.
  const char* name;
  PauseSituation s;
  // The order counts, since the test compares the whole vector with the planned one.
  std::vector<int32_t> items;
  // An item identifier, not a position: the test looks up the planned focus index in the planned
  // list and compares what it finds there.
  int32_t focusitem;
  int32_t quittext;
};

// The flags are positional and the last four default to false, so a network case has to spell out
// periodend first: sit(0, true, false, false, true) is a started network game.
PauseSituation sit(int mode, bool started, bool over, bool periodend = false, bool network = false,
                   bool linklost = false, bool trophy = false) {
  PauseSituation s;
  s.femode = mode;
  s.started = started;
  s.over = over;
  s.periodend = periodend;
  s.network = network;
  s.linklost = linklost;
  s.trophy = trophy;
  return s;
}

// The full list of a game in play. It is kNoSavePlay with the save item put in front, ten items in
// all.
const std::vector<int32_t> kAllPlay = {kPauseSave,   kPauseStats,  kPauseRules,  kPauseDetails, kPauseEditLines,
                                       kPauseCoach,  kPauseGoalie, kPauseReplay, kPauseResume,  kPauseQuit};
const std::vector<int32_t> kNoSavePlay = {kPauseStats,  kPauseRules,  kPauseDetails, kPauseEditLines, kPauseCoach,
                                          kPauseGoalie, kPauseReplay, kPauseResume,  kPauseQuit};
// Once a period or the game has ended, goalie and resume drop out and restart stands just before
// quit. With no resume item left, the focus moves to quit.
const std::vector<int32_t> kEndRestart = {kPauseStats, kPauseRules,  kPauseDetails, kPauseEditLines,
                                          kPauseCoach, kPauseReplay, kPauseRestart, kPauseQuit};
const std::vector<int32_t> kEndNoRestart = {kPauseStats, kPauseRules, kPauseDetails, kPauseEditLines,
                                            kPauseCoach, kPauseReplay, kPauseQuit};

// Several rows differ in one flag to show which one decides. LinkLost is neither over nor at a
// period end, yet gets the list of a finished game; TrophyCeremony also loses replay. The quit
// text is 551 for the started, unfinished league game and 375 in the other rows.
const SituationCase kSituations[] = {
    {"ExhibitionMidGame", sit(0, true, false), kAllPlay, kPauseResume, 375},
    {"ExhibitionBeforeStart", sit(0, false, false), kNoSavePlay, kPauseResume, 375},
    {"ExhibitionPeriodEnd", sit(0, true, false, true), kEndRestart, kPauseQuit, 375},
    {"ExhibitionGameOver", sit(0, true, true), kEndRestart, kPauseQuit, 375},
    {"LeagueMidGame", sit(3, true, false), kNoSavePlay, kPauseResume, 551},
    {"LeagueBeforeStart", sit(5, false, false), kNoSavePlay, kPauseResume, 375},
    {"LeagueGameOver", sit(7, true, true), kEndNoRestart, kPauseQuit, 375},
    {"ShootoutMidGame", sit(2, true, false), kNoSavePlay, kPauseResume, 375},
    {"NetworkMidGame", sit(0, true, false, false, true), kNoSavePlay, kPauseResume, 375},
    {"NetworkGameOver", sit(0, true, true, false, true), kEndNoRestart, kPauseQuit, 375},
    {"LinkLost", sit(0, true, false, false, true, true), kEndNoRestart, kPauseQuit, 375},
    {"TrophyCeremony",
     sit(3, true, true, false, false, false, true),
     {kPauseStats, kPauseRules, kPauseDetails, kPauseEditLines, kPauseCoach, kPauseQuit},
     kPauseQuit,
     375},
};

class PauseTable : public ::testing::TestWithParam<SituationCase> {};

TEST_P(PauseTable, ItemsHeightFocusAndQuitText) {
  const SituationCase& c = GetParam();
  const PauseLayout p = PAUSEPlanItems(c.s);
  EXPECT_EQ(p.items, c.items);
  // A fixed 108 plus 28 for each item: the ten items of ExhibitionMidGame give 388, the six of
  // TrophyCeremony 276.
  EXPECT_EQ(p.height, 108 + 28 * static_cast<int32_t>(c.items.size()));
  // The range checks are assertions because the focus is used as an index right after; a negative
  // value cast to size_t would read far outside the list.
  ASSERT_GE(p.focus, 0);
  ASSERT_LT(p.focus, static_cast<int32_t>(p.items.size()));
  EXPECT_EQ(p.items[static_cast<size_t>(p.focus)], c.focusitem);
  EXPECT_EQ(p.quittext, c.quittext);
  // Separate from the item list: in mode 2 the rules item is still expected among the items, but
  // it must not be reachable.
  EXPECT_EQ(p.rulesreachable, c.s.femode != 2);
}

INSTANTIATE_TEST_SUITE_P(Situations, PauseTable, ::testing::ValuesIn(kSituations),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- quit outcomes ------------------------------------------------------------------------

int savedok() { return 0; }
// A nonzero result means that the save failed, the same sense as PAUSESaveGame's return value in
// the tests further down.
int savefails() { return 1; }

struct OutcomeCase {
  const char* name;
  bool network, started, league, periodendorover;
  // Handed to PAUSEQuitOutcome as a callback, so a row can choose how the save turns out without
  // any file being written.
  int (*save)();
  // The menu tests below find the same word in the game's source field after a quit: 0 for a
  // finished game, 3 for an abandoned one.
  int outcome;
};

// A league game quit midway gives 1 if its save succeeds and 3 if it fails. LeagueGameOver is
// given the failing save on purpose: the outcome stays 0, so a finished game does not depend on
// it.
const OutcomeCase kOutcomes[] = {
    {"NetworkMidGame", true, true, false, false, savedok, 3},
    {"NetworkGameOver", true, true, false, true, savedok, 0},
    {"NotStarted", false, false, false, false, savedok, 3},
    {"LeagueNotStarted", false, false, true, false, savedok, 3},
    {"LeagueMidGameSaved", false, true, true, false, savedok, 1},
    {"LeagueMidGameSaveFails", false, true, true, false, savefails, 3},
    {"LeagueGameOver", false, true, true, true, savefails, 0},
    {"ExhibitionMidGame", false, true, false, false, savedok, 3},
    {"ExhibitionPeriodEnd", false, true, false, true, savedok, 0},
};

class QuitOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(QuitOutcome, WordByCase) {
  const OutcomeCase& c = GetParam();
  EXPECT_EQ(PAUSEQuitOutcome(c.network, c.started, c.league, c.periodendorover, c.save), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- status line and stripe -------------------------------------------------------------

TEST(PauseHeader, StatusLineCasesAndFades) {
  // Starts at a value no case expects, so the first check also proves that the function writes
  // through the pointer.
  int fade = 9;
  PAUSEStatusText(true, 0, 1, 100, 1200, &fade);
  EXPECT_EQ(fade, -1);
  PAUSEStatusText(false, 2, 1, 100, 1200, &fade);
  EXPECT_EQ(fade, -1);
  // The clock at the full period length gives 0, as does a clock run down to 0 at the end of this
  // test; 125 seconds, in between, gives 1.
  PAUSEStatusText(false, 0, 0, 1200, 1200, &fade);
  EXPECT_EQ(fade, 0);
  const std::string running = PAUSEStatusText(false, 0, 1, 125, 1200, &fade);
  EXPECT_EQ(fade, 1);
  // 125 seconds are 2 minutes and 5 seconds, with the seconds padded to two digits. Searching
  // backwards from position 0 makes this a test of how the string starts, so the words after the
  // time stay free.
  EXPECT_EQ(running.rfind("2:05 ", 0), 0u) << running;
  PAUSEStatusText(false, 0, 1, 0, 1200, &fade);
  EXPECT_EQ(fade, 0);
}

TEST(PauseHeader, StripeRunsOfEqualPixels) {
  // The last 5 is cut off from the first three by other values, so it must form a run of its own:
  // runs join neighbours, not equal values across the row. The lengths 3, 2, 1 and 1 add up to the
  // 7 pixels.
  const uint8_t row[] = {5, 5, 5, 9, 9, 1, 5};
  const std::vector<PauseRun> runs = PAUSEStripeRuns(row, 7);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].start, 0);
  EXPECT_EQ(runs[0].length, 3);
  EXPECT_EQ(runs[0].value, 5);
  EXPECT_EQ(runs[1].start, 3);
  EXPECT_EQ(runs[1].length, 2);
  EXPECT_EQ(runs[2].length, 1);
  EXPECT_EQ(runs[3].start, 6);
  EXPECT_EQ(runs[3].value, 5);
  EXPECT_TRUE(PAUSEStripeRuns(row, 0).empty());
}

// ---- name entry ---------------------------------------------------------------------------

TEST(PauseSave, NameKeysFilterAndLimit) {
  std::string name;
  EXPECT_FALSE(PAUSENameKey(&name, '%'));
  EXPECT_FALSE(PAUSENameKey(&name, '\\'));
  // Backspace on an empty name has nothing to remove and reports no change.
  EXPECT_FALSE(PAUSENameKey(&name, 8));
  // Twelve characters fit; the thirteenth, tried next, is refused and leaves the name as it was.
  for (char c : std::string("ABCDEFGHIJKL")) EXPECT_TRUE(PAUSENameKey(&name, c));
  EXPECT_FALSE(PAUSENameKey(&name, 'M'));
  EXPECT_EQ(name, "ABCDEFGHIJKL");
  // Each of these three keys takes one character off the end, so twelve letters become nine.
  EXPECT_TRUE(PAUSENameKey(&name, 0x4B00));
  EXPECT_TRUE(PAUSENameKey(&name, 0x5300));
  EXPECT_TRUE(PAUSENameKey(&name, 8));
  EXPECT_EQ(name, "ABCDEFGHI");
}

class PauseSaveTable : public ::testing::Test {
 protected:
  void SetUp() override {
    PAUSESaveResetState();
    // The count is 2 while the names sit in slots 3 and 50, so a lookup that stopped after the
    // first count slots would miss both.
    savedgamenames.count = 2;
    std::strcpy(savedgamenames.names[3], "Rivals");
    std::strcpy(savedgamenames.names[50], "Final");
  }
  void TearDown() override { PAUSESaveResetState(); }
};

TEST_F(PauseSaveTable, NamesMatchIgnoringCase) {
  EXPECT_EQ(PAUSEFindName("rIVALS"), 3);
  EXPECT_EQ(PAUSEFindName("final"), 50);
  // The whole name has to match: a mere beginning of one finds nothing, and neither does an empty
  // name.
  EXPECT_EQ(PAUSEFindName("Rival"), -1);
  EXPECT_EQ(PAUSEFindName(""), -1);
  int match = -1;
  // The result tells the caller what to do next: 1 for a name already in the table, with its slot
  // stored in match, and 3 for an empty name.
  EXPECT_EQ(PAUSENameEnter("RIVALS", &match), 1);
  EXPECT_EQ(match, 3);
  EXPECT_EQ(PAUSENameEnter("", &match), 3);
}

TEST_F(PauseSaveTable, FullTableAsksInsteadOfSaving) {
  // The count alone makes the table full here, as just two slots hold names. A new name then gives
  // 2 and the count must not move.
  savedgamenames.count = 99;
  int match = -1;
  EXPECT_EQ(PAUSENameEnter("Brand new", &match), 2);
  EXPECT_EQ(savedgamenames.count, 99);
}

TEST_F(PauseSaveTable, FailedSaveLeavesTheTableAlone) {
  pggame = nullptr;  // nothing to write: the save fails
  EXPECT_EQ(PAUSESaveGame("Lost", 0, 0), 1);
  EXPECT_EQ(savedgamenames.count, 2);
  EXPECT_EQ(savedgamenames.current, -1);
  // Goes through all the slots, not just the first count, because a failed save could leave its
  // name behind in a slot without raising the count.
  for (const auto& n : savedgamenames.names)
    if (n[0]) {
      EXPECT_NE(std::string(n), "Lost");
    }
  // An overwrite needs a valid current index.
  savedgamenames.current = 250;
  // A game is present this time, so the failure has to come from the index 250 and not from having
  // nothing to write.
  auto block = std::make_unique<db::GameInfo>();
  pggame = block.get();
  EXPECT_EQ(PAUSESaveGame("Rivals", 0, 1), 1);
  pggame = nullptr;
}

// ---- the menu over the in-game GUI -------------------------------------------------------

int32_t ctlstarts = 0, ctlhalts = 0;
void teststart() { ++ctlstarts; }
void testhalt() { ++ctlhalts; }
int testnext(TickInput*) { return 0; }

class PauseMenuTest : public ugitest::UgiTest {
 protected:
  void SetUp() override {
    UgiTest::SetUp();
    block = std::make_unique<db::GameInfo>();
    // pggame only borrows the block that the fixture owns, so TearDown clears it before the
    // fixture, and the block with it, is destroyed.
    pggame = block.get();
    matchstate = MatchState{};
    // Second period, half the clock left, mode 0: a started, unfinished exhibition game, which
    // gets the ten-item menu.
    matchstate.periodlength = 1200;
    matchstate.secondsleft = 600;
    matchstate.period = 1;
    playsettings.currentmode = 0;
    for (auto& t : teamingame) t = TeamInGame{};
    CTRLResetState();
    keptops = ctlops;
    ctlops = ControlTimerOps{teststart, testhalt, testnext};
    ctlstarts = ctlhalts = 0;
    // Somebody counts as being at the controls unless a test says otherwise; an unattended menu
    // would close by itself within a few frames.
    PAUSESetAttendedForTests(1);
  }
  void TearDown() override {
    ctlops = keptops;
    CTRLResetState();
    // A restart links the match's teams to this block, which goes now.
    for (TeamLinks& links : teamlinks) links = TeamLinks{};
    pggame = nullptr;
    playsettings.currentmode = 0;
    UgiTest::TearDown();
  }
  // A process added with UGIAddProcess gets its turn in here, so tests run at least one frame
  // before they look for its effect.
  void frames(int n) {
    for (int i = 0; i < n; ++i) UGIRunProcesses();
  }
  std::unique_ptr<db::GameInfo> block;
  ControlTimerOps keptops{};
};

TEST_F(PauseMenuTest, PausingTwiceOpensOnce) {
  CTRLAddUser(0, 0, kDevKeyboard);
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  ASSERT_TRUE(PAUSEMenuUp());
  EXPECT_TRUE(PAUSEIsActive());
  EXPECT_EQ(pausestate.notinpausescreen, 0);
  MainMenu* first = UGIGetHomeMenu();
  ASSERT_NE(first, nullptr);
  // The focus is on resume; the frame is centred with H = 108 + 28 x 10.
  EXPECT_EQ(UGIGetHomeFocus(), PAUSEItemObject(kPauseResume));
  // With ten items the height is 388, so the top edge lies at 240 - 194 = 46.
  EXPECT_EQ(first->levels[0].children[0].y, 240 - (108 + 28 * 10) / 2);
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  // The same pointer means that the second request neither rebuilt the menu nor stacked another on
  // it.
  EXPECT_EQ(UGIGetHomeMenu(), first);
  EXPECT_EQ(ctlhalts, 0);  // the control timer was not running
}

TEST_F(PauseMenuTest, RequestsReachTheMatchInOrderAfterResume) {
  CTRLAddUser(0, 0, kDevKeyboard);
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  teamingame[0].unit = 5;  // above 3: its lowest bit
  teamingame[1].unit = 2;
  PAUSEQueueGoaliePull(1);
  // Queued with 5 before 0 in the second argument, yet expected the other way round: requests are
  // replayed in the order of that argument, not of the calls.
  PAUSEQueueRequest(0, 5, 52);
  PAUSEQueueRequest(0, 0, 24);
  PAUSEQueueRequest(1, 3, 33);
  PAUSESetStrategyResend();
  PAUSEResume(0);
  EXPECT_FALSE(pausestate.pauseactive);
  EXPECT_EQ(ctlstarts, 1);
  std::vector<int> home, away;
  // Eight pops are more than the three events expected for each side, so a surplus event would
  // show up. One word carries both sides, home in bits 4 to 9 and away in bits 10 to 15, with 0
  // for no event.
  for (int i = 0; i < 8; ++i) {
    int hu = 0, au = 0;
    const uint16_t w = CTRLPopEvent(&hu, &au);
    if (((w >> 4) & 63) != 0) {
      home.push_back((w >> 4) & 63);
      EXPECT_EQ(hu, 7);
    }
    if (((w >> 10) & 63) != 0) {
      away.push_back((w >> 10) & 63);
      EXPECT_EQ(au, 7);
    }
  }
  // The strategy comes last, as 5 plus the unit: home unit 5 is reduced to 1 and gives 6, away
  // unit 2 gives 7. The away goalie pull arrives first, as 13.
  EXPECT_EQ(home, (std::vector<int>{24, 52, 6}));
  EXPECT_EQ(away, (std::vector<int>{13, 33, 7}));
  // Resuming clears pauseactive and starts the timer at once, but the menu itself is expected to
  // be gone only after the GUI has run.
  frames(2);
  EXPECT_FALSE(PAUSEMenuUp());
  EXPECT_FALSE(PAUSEIsActive());
}

TEST_F(PauseMenuTest, ResumeWithNothingQueuedSendsNothing) {
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  PAUSEResume(0);
  EXPECT_EQ(CTRLQueuedEvents(0), 0);
  EXPECT_EQ(CTRLQueuedEvents(1), 0);
}

TEST_F(PauseMenuTest, EscapeDoesNotResumeAfterTheGameEnds) {
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  GFSetStoppage(2);
  PAUSECancel();
  EXPECT_TRUE(pausestate.pauseactive);
  // The same call now resumes, which shows that the stoppage alone had held it back.
  GFSetStoppage(0);
  PAUSECancel();
  EXPECT_FALSE(pausestate.pauseactive);
}

TEST_F(PauseMenuTest, QuitEndsTheMatchWithItsOutcome) {
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  PAUSEResume(1);
  frames(1);
  EXPECT_EQ(matchstate.endstate, 2);
  EXPECT_EQ(block->game.source, 3);  // abandoned mid-game
  EXPECT_EQ(pausestate.notinpausescreen, 1);
}

// The game loop asks for its next input at least once a timer tick; the
// timer count is moved by hand, as the stepped clock moves it in a
// headless run.
TEST_F(PauseMenuTest, PeriodEndPauseTicksEmptyAndRestoresTheSource) {
  CTRLAddUser(0, 0, kDevKeyboard);
  timerticks.store(1000);
  UGIAddProcess(PAUSEPeriodEndTask, 0);
  frames(1);
  // For the length of this pause the limiter takes the place of the match's input source; resuming
  // puts the old one back.
  EXPECT_EQ(ctlops.next, &PAUSEKeyLimiter);
  EXPECT_EQ(pausestate.periodend, 1);
  // One empty record every 4 timer ticks, measured as 4 ticks: 10 game
  // ticks in 40 timer ticks, the first at the fourth.
  std::vector<int32_t> due;
  for (int32_t t = 1; t <= 40; ++t) {
    timerticks.store(1000 + t);
    TickInput record{};
    // The record is filled with junk before each call, so the zeros checked below must have been
    // written by the limiter.
    record.ctrl[0] = 0x3FF;
    record.word0 = 0xFFFF;
    while (ctlops.next(&record) == 1) {
      due.push_back(t);
      EXPECT_EQ(record.word1, 4);
      EXPECT_EQ(record.word0, 0);
      EXPECT_EQ(record.ctrl[0], 0);
      record.ctrl[0] = 0x3FF;
    }
  }
  EXPECT_EQ(due, (std::vector<int32_t>{4, 8, 12, 16, 20, 24, 28, 32, 36, 40}));
  PAUSEResume(0);
  EXPECT_EQ(ctlops.next, &testnext);
}

// Restart from the menu: the statistics start again as a new match's do,
// whatever the match had counted, and play goes on from the menu closed.
TEST_F(PauseMenuTest, RestartStartsTheStatisticsAsANewMatch) {
  block->game.side[0].lines[db::kStartingGoalieEntry] = 18;
  block->game.side[1].lines[db::kStartingGoalieEntry] = 19;
  // Junk in every byte, so that a counter the restart forgets to reset cannot pass for zero.
  std::memset(&block->stats, 0x5A, sizeof block->stats);
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  ASSERT_EQ(pausestate.pauseactive, 1);
  PAUSERestartTask(0);
  frames(1);
  EXPECT_EQ(pausestate.pauseactive, 0);
  db::GameInfo fresh{};
  fresh.game = block->game;
  // Filled with the same junk as the match's block, so bytes that DB_startGameStats might leave
  // alone, such as padding, still compare equal.
  std::memset(&fresh.stats, 0x5A, sizeof fresh.stats);
  DB_startGameStats(&fresh);
  EXPECT_EQ(std::memcmp(&block->stats, &fresh.stats, sizeof fresh.stats), 0);
  // The two starters alone carry a count.
  EXPECT_EQ(db::playerGameStats(*block, 0, 18).goalie.ofrecord, 1);
  EXPECT_EQ(db::playerGameStats(*block, 1, 19).goalie.played, 1);
  // Index 19 is the away starter, so a flag set on the wrong side would show here.
  EXPECT_EQ(db::playerGameStats(*block, 0, 19).goalie.played, 0);
  EXPECT_EQ(block->stats.teams[0].goalsfor, 0);
}

TEST(GameStats, ANewMatchFlagsOnlyDressedStartingGoalies) {
  auto block = std::make_unique<db::GameInfo>();
  block->game.side[0].lines[db::kStartingGoalieEntry] = 19;
  // kDressed is one past the last valid player index, so the away side has no starter and all its
  // players must stay at zero.
  block->game.side[1].lines[db::kStartingGoalieEntry] = db::kDressed;  // nobody
  std::memset(&block->stats, 0xFF, sizeof block->stats);
  DB_startGameStats(block.get());
  EXPECT_EQ(db::playerGameStats(*block, 0, 19).goalie.ofrecord, 1);
  EXPECT_EQ(db::playerGameStats(*block, 0, 19).goalie.played, 1);
  PlayerGameStats none{};
  for (int i = 0; i < db::kDressed; ++i)
    EXPECT_EQ(std::memcmp(&db::playerGameStats(*block, 1, i), &none, sizeof none), 0) << "away player " << i;
  DB_startGameStats(nullptr);  // nothing to do, no crash
}

// A main loop held up for a long time gets at most as many records as the
// control timer's ring holds, not a burst for all the time it missed.
TEST_F(PauseMenuTest, PeriodEndLimiterCatchesUpAtMostARingful) {
  timerticks.store(-10);  // the count wraps meanwhile
  UGIAddProcess(PAUSEPeriodEndTask, 0);
  frames(1);
  // 402 ticks have passed, enough for 100 records at one every 4 ticks, but the limiter stops at
  // kCtlRingSlots.
  timerticks.store(-10 + 4 * 100 + 2);
  TickInput record{};
  int n = 0;
  while (PAUSEKeyLimiter(&record) == 1 && n < 1000) ++n;
  EXPECT_EQ(n, kCtlRingSlots);
  // The backlog is dropped and the count starts again from the late call: 402 + 4 makes the next
  // record due at 406 ticks after opening, so 405 gives nothing and 406 gives one.
  timerticks.store(-10 + 4 * 101 + 1);
  EXPECT_EQ(PAUSEKeyLimiter(&record), 0);
  timerticks.store(-10 + 4 * 101 + 2);
  EXPECT_EQ(PAUSEKeyLimiter(&record), 1);
  PAUSEResume(0);
}

// The menu takes commands only 25 timer ticks after it opened; what was
// posted before (a button still held from pausing) is dropped, so the
// focused resume item is not chosen by it.
TEST_F(PauseMenuTest, MenuInputStartsTwentyFiveTicksAfterOpening) {
  CTRLAddUser(0, 0, kDevKeyboard);
  timerticks.store(500);
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  ASSERT_TRUE(PAUSEMenuUp());
  ASSERT_EQ(UGIGetHomeFocus(), PAUSEItemObject(kPauseResume));
  // One tick before input starts, as the menu opened at 500 and 500 + 25 is 525.
  timerticks.store(524);
  frames(1);
  CTRLPostCommand(GUI_EV_RELEASE);
  CTRLPostCommand(GUI_EV_PRESS);
  CTRLPostCommand(GUI_EV_RELEASE);
  timerticks.store(525);
  frames(3);
  EXPECT_TRUE(pausestate.pauseactive) << "commands posted before the input started chose resume";
  CTRLPostCommand(GUI_EV_PRESS);
  // A frame between press and release lets the menu handle each one in turn.
  frames(1);
  CTRLPostCommand(GUI_EV_RELEASE);
  frames(1);
  EXPECT_FALSE(pausestate.pauseactive) << "a press and release once the input runs resumes";
}

TEST_F(PauseMenuTest, PeriodEndWithNobodyAtTheControlsEndsByItself) {
  PAUSESetAttendedForTests(0);
  // With the game over, the menu that nobody attends ends the match as finished; in the unattended
  // mid-game test below it resumes play instead.
  matchstate.playflags |= kPlayGameOver;
  UGIAddProcess(PAUSEPeriodEndTask, 0);
  frames(4);
  EXPECT_EQ(matchstate.endstate, 2);
  EXPECT_EQ(block->game.source, 0);  // a finished game
  EXPECT_FALSE(PAUSEIsActive());
  EXPECT_EQ(ctlops.next, &testnext);
}

TEST_F(PauseMenuTest, AnUnattendedPauseMidGamePlaysOn) {
  PAUSESetAttendedForTests(0);
  UGIAddProcess(PAUSEOpen, 0);
  frames(1);
  EXPECT_TRUE(PAUSEMenuUp());
  frames(2);
  EXPECT_FALSE(PAUSEMenuUp());
  EXPECT_FALSE(PAUSEIsActive());
  // Still 0, so the menu closed by resuming and not by quitting; the single timer start agrees.
  EXPECT_EQ(matchstate.endstate, 0);
  EXPECT_EQ(ctlstarts, 1);
}

TEST_F(PauseMenuTest, PendingLineChangeBitsClearedWhenNoPopupReopens) {
  // Sets two pending bits. With line changes off no popup can reopen to use them up, so the task
  // itself has to clear both.
  LCHGPendingPopups = 3;
  rulesoptions = 0;  // line changes off
  PAUSEResumePopupsTask(0);
  EXPECT_TRUE(LCHGNonePending());
}

}  // namespace
