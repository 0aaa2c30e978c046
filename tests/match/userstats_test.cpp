// The statistics recorder: the user records of two local users after a
// scripted match, the streaks, a slot without a user, several slots of one
// user, and nothing counted during replay playback.
#include "match/userstats.h"

#include "match/control.h"

#include "arena/arena_testseam.h"
#include "cmn/memory.h"
#include "match/playgame.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"
#include "shell/userlog.h"

#include "fixtures/temp_dir.h"
#include "match_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Offsets handed to SRECCounter to pick one counter out of a UserLogRecord. They must follow the
// record's layout, and they are not all in ascending order: the series loss at 188 comes before
// the series win at 192.
constexpr int kGoals = 28, kTeamGoals = 32, kShots = 40, kTeamShots = 44, kTeamHits = 76,
              kPim = 80, kPlusMinus = 84, kPowerPlays = 112, kShortHanded = 116, kWins = 120,
              kLosses = 124, kTies = 128, kBestWin = 132, kBestUnbeaten = 136, kWinStreak = 140,
              kUnbeaten = 144, kShotsFaced = 156, kMinutes = 164, kShutouts = 168,
              kSeriesWin5 = 192, kSeriesLoss5 = 188;

// Gives a test its own game and CD directories and a fresh user log, so records can be counted in
// memory through the SREC calls and then read back from the log.
class UserStats : public MatchTest {
 protected:
  // The order matters: the directories exist and the settings name them before RFSetupRoots runs,
  // and the log is created last, once the roots and the memory pool are up.
  void SetUp() override {
    MatchTest::SetUp();
    game_ = tmp_.path() / "game";
    cd_ = tmp_.path() / "cd";
    std::filesystem::create_directories(game_ / "USER");
    std::filesystem::create_directories(cd_);
    CFGSetDefaults(gSettings);
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", game_.c_str());
    std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "%s/", cd_.c_str());
    gSettings.install_type = 1;
    for (DirEntry& d : gRFDirs) d.on_hard_disk = RFAlwaysOnHardDisk(d.index) ? 1 : 0;
    plat::files_reset();
    RFSetupRoots();
    ASSERT_GT(initmemman(64, 524288, 0), 0);
    ASSERT_EQ(ULCreate(4), 0);  // records 0-4
  }
  // Playback is forced off and the settings go back to their defaults, so neither the replay state
  // nor the temporary paths reach the next test. The base fixture, set up first, is torn down
  // last.
  void TearDown() override {
    RPForcePlayback(false);
    restorememman();
    plat::files_reset();
    CFGSetDefaults(gSettings);
    MatchTest::TearDown();
  }
  // Takes pairs of slot and user number; a slot not named gets -1, meaning no user. Slots 0 to 5
  // are the home side and the away side starts at 6.
  static void load(std::initializer_list<std::pair<int, int32_t>> slots) {
    int32_t users[kSrecSlots];
    for (int32_t& u : users) u = -1;
    for (auto [slot, user] : slots) users[slot] = user;
    SRECLoadUsers(users);
  }
  // Reads a record back from the log, so it shows what was written, not what is still held in
  // memory. A failed read is reported but does not end the test.
  static UserLogRecord stored(uint32_t number) {
    UserLogRecord r{};
    EXPECT_NE(ULReadEntry(number, &r), nullptr);
    return r;
  }
  // Reads the counter in memory, before any write to the log. A slot without a record gives -999,
  // so a comparison fails instead of following a null pointer.
  static int32_t held(int slot, int offset) {
    const UserLogRecord* r = SRECRecord(slot);
    return r ? SRECCounter(*r, offset) : -999;
  }

  testutil::TempDir tmp_;
  std::filesystem::path game_, cd_;
};

TEST_F(UserStats, TwoLocalUsersAfterAScriptedMatch) {
  load({{0, 1}, {6, 2}});
  SRECGoal(0);       // the home user scores
  // A negative number stands for a computer player: -1 on the home side, -2 on the away side. It
  // adds to the team counter alone, so the home user ends with 1 goal but 2 team goals.
  SRECGoal(-1);      // a computer player of his side scores
  SRECShot(6);
  SRECHit(-2);
  // The first argument here is a side, 0 or 1, as it is for the power play and short-handed calls;
  // goals, shots and plus-minus take a slot.
  SRECPenaltyMinutes(1, 2);
  SRECPowerPlay(0);
  SRECShortHanded(1);
  SRECPlusMinus(0, 1);
  SRECPlusMinus(6, -1);
  stats.teams[0].goalsfor = 2;
  stats.teams[0].goalsagainst = 1;
  stats.teams[1].goalsfor = 1;
  stats.teams[1].goalsagainst = 2;
  // The period count starts at zero, so 2 is the third period: 3 periods of 5 minutes make the 15
  // expected below.
  matchstate.periodcount = 2;
  rulesoptions = 0;  // 5-minute periods
  SRECEndOfGame();

  const UserLogRecord home = stored(1);
  EXPECT_EQ(SRECCounter(home, kGoals), 1);
  EXPECT_EQ(SRECCounter(home, kTeamGoals), 2);
  EXPECT_EQ(SRECCounter(home, kPowerPlays), 1);
  EXPECT_EQ(SRECCounter(home, kPlusMinus), 1);
  EXPECT_EQ(SRECCounter(home, kWins), 1);
  EXPECT_EQ(SRECCounter(home, kWinStreak), 1);
  EXPECT_EQ(SRECCounter(home, kBestWin), 1);
  EXPECT_EQ(SRECCounter(home, kMinutes), 15);
  EXPECT_EQ(SRECCounter(home, kShutouts), 0);
  EXPECT_EQ(SRECCounter(home, kShots), 0);

  const UserLogRecord away = stored(2);
  EXPECT_EQ(SRECCounter(away, kShots), 1);
  EXPECT_EQ(SRECCounter(away, kTeamShots), 1);
  EXPECT_EQ(SRECCounter(away, kTeamHits), 1);
  EXPECT_EQ(SRECCounter(away, kPim), 2);
  EXPECT_EQ(SRECCounter(away, kShortHanded), 1);
  EXPECT_EQ(SRECCounter(away, kPlusMinus), -1);
  EXPECT_EQ(SRECCounter(away, kLosses), 1);
  EXPECT_EQ(SRECCounter(away, kGoals), 0);
  EXPECT_EQ(SRECCounter(away, kMinutes), 15);
}

TEST_F(UserStats, ARecordWithoutALocalUserIsNeverWritten) {
  const auto before = testutil::read_bytes(game_ / "USER" / "USER.LOG");
  load({{0, 1}});
  EXPECT_EQ(SRECRecord(1), nullptr);
  EXPECT_EQ(SRECRecord(6), nullptr);
  stats.teams[1].goalsfor = 1;
  stats.teams[0].goalsagainst = 1;
  SRECEndOfGame();
  const auto after = testutil::read_bytes(game_ / "USER" / "USER.LOG");
  ASSERT_EQ(before.size(), after.size());
  // Only record 1 changed.
  for (size_t i = 0; i < before.size(); ++i) {
    // Records follow the header in order from record 0, so record 1 covers the bytes from header +
    // 1 record up to, but not including, header + 2 records.
    const bool inone = i >= kULHeaderSize + kULRecordSize && i < kULHeaderSize + 2 * kULRecordSize;
    if (!inone) {
      ASSERT_EQ(before[i], after[i]) << i;
    }
  }
  EXPECT_EQ(SRECCounter(stored(1), kLosses), 1);
}

TEST_F(UserStats, SlotsOfOneUserCountIntoOneRecordWrittenOnce) {
  // Slot 1's user cannot be read: he plays as user 1, like slot 0.
  load({{0, 1}, {1, 99}});
  // Compares the pointers: both slots must share one record, or the write for one slot could
  // replace the counts of the other.
  ASSERT_EQ(SRECRecord(0), SRECRecord(1));
  SRECGoal(0);
  SRECGoal(1);
  SRECShot(-1);
  EXPECT_EQ(held(0, kGoals), 2);
  EXPECT_EQ(held(0, kTeamGoals), 2);
  EXPECT_EQ(held(0, kTeamShots), 1);
  SRECEndOfGame();
  EXPECT_EQ(SRECCounter(stored(1), kGoals), 2);
  // The score was left level, so the match is a tie. It counts once although two slots hold the
  // record.
  EXPECT_EQ(SRECCounter(stored(1), kTies), 1);
}

TEST_F(UserStats, TheDeviceSetUpReadsTheRecordsOfItsAcceptedLocalSlots) {
  auto info = std::make_unique<db::GameInfo>();
  db::ConstructedGame& g = info->game;
  // A slot is local when its owner equals this number, which is why slot 7, owned by 9, gets no
  // record.
  g.localMachine = 5;
  g.users[0][0] = 2, g.owner[0][0] = 5, g.devices[0][0] = kDevKeyboard;
  g.users[0][3] = 77, g.owner[0][3] = 5, g.devices[0][3] = kDevKeyboard;  // a second keyboard, not in the log
  g.users[1][1] = 4, g.owner[1][1] = 9, g.devices[1][1] = kDevMouse;     // another machine's
  g.users[1][4] = 3, g.owner[1][4] = 5, g.devices[1][4] = kDevPadFirst;  // no pad: keyboard and mouse taken
  g.users[1][5] = 3, g.owner[1][5] = 5, g.devices[1][5] = 9;             // no such device
  pggame = info.get();
  CTRLInit();
  // A slot number is side * 6 + index, so users[1][4] is slot 10 and users[1][5] is slot 11.
  ASSERT_NE(SRECRecord(0), nullptr);
  EXPECT_EQ(SRECRecord(0)->number, 2u);
  // The second keyboard plays on the mouse; an unreadable user plays as
  // user 1.
  ASSERT_NE(SRECRecord(3), nullptr);
  EXPECT_EQ(SRECRecord(3)->number, 1u);
  EXPECT_EQ(SRECRecord(7), nullptr);
  EXPECT_EQ(SRECRecord(10), nullptr);
  EXPECT_EQ(SRECRecord(11), nullptr);

  // A refused slot's user is never counted nor written back.
  SRECGoal(10);
  // The goal of slot 3 is also a team goal for user 2 in slot 0, hence the 1 expected in his
  // record.
  SRECGoal(3);
  SRECEndOfGame();
  EXPECT_EQ(SRECCounter(stored(3), kTeamGoals), 0);
  EXPECT_EQ(SRECCounter(stored(3), kTies), 0);
  EXPECT_EQ(SRECCounter(stored(2), kTeamGoals), 1);
  EXPECT_EQ(SRECCounter(stored(2), kTies), 1);
  CTRLShutdown();
  // The game info belongs to this test, so the global pointer is cleared before it is destroyed.
  pggame = nullptr;
}

struct StreakCase {
  const char* name;
  const char* results;  // W, L, T in order
  int wins, losses, ties, streak, best, unbeaten, bestunbeaten;
};

class Streaks : public UserStats, public ::testing::WithParamInterface<StreakCase> {};

// Results are given by side, and slot 2 is on side 0. The counters are read from memory, since
// SRECEndOfGame would add a result of its own.
TEST_P(Streaks, FollowTheResults) {
  const StreakCase& c = GetParam();
  load({{2, 3}});
  for (const char* p = c.results; *p; ++p) {
    if (*p == 'W') SRECWin(0);
    if (*p == 'L') SRECLoss(0);
    if (*p == 'T') SRECTie(0);
  }
  EXPECT_EQ(held(2, kWins), c.wins);
  EXPECT_EQ(held(2, kLosses), c.losses);
  EXPECT_EQ(held(2, kTies), c.ties);
  EXPECT_EQ(held(2, kWinStreak), c.streak);
  EXPECT_EQ(held(2, kBestWin), c.best);
  EXPECT_EQ(held(2, kUnbeaten), c.unbeaten);
  EXPECT_EQ(held(2, kBestUnbeaten), c.bestunbeaten);
}

// A win extends both streaks, a tie ends the winning streak only, and a loss ends both. For WTW
// the winning streak runs 1, 0, 1 and the unbeaten one 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Table, Streaks,
    ::testing::Values(StreakCase{"ThreeWins", "WWW", 3, 0, 0, 3, 3, 3, 3},
                      StreakCase{"ALossResetsBoth", "WWL", 2, 1, 0, 0, 2, 0, 2},
                      StreakCase{"ATieKeepsTheUnbeatenStreak", "WTW", 2, 0, 1, 1, 1, 3, 3},
                      StreakCase{"BestsStayAfterALoss", "WWWLW", 4, 1, 0, 1, 3, 1, 3},
                      StreakCase{"TiesOnly", "TT", 0, 0, 2, 0, 0, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserStats, NothingIsCountedDuringReplayPlayback) {
  load({{0, 1}, {6, 2}});
  RPForcePlayback(true);
  SRECShotFaced(0);
  SRECGoal(0);
  SRECWin(0);
  SRECPenaltyMinutes(0, 2);
  RPForcePlayback(false);
  EXPECT_EQ(held(0, kShotsFaced), 0);
  EXPECT_EQ(held(0, kGoals), 0);
  EXPECT_EQ(held(0, kWins), 0);
  EXPECT_EQ(held(0, kPim), 0);
  // Counting resumes once playback is off, which shows that the zeros above come from the playback
  // and not from a recorder that counts nothing.
  SRECShotFaced(6);
  EXPECT_EQ(held(6, kShotsFaced), 1);
}

TEST_F(UserStats, OvertimeMinutesComeOnTopOfTheRegulationLength) {
  load({{0, 1}});
  rulesoptions = 1u << 16;  // 10-minute periods
  matchstate.periodcount = 3;
  matchstate.secondsleft = 150;  // 2:30 left of a 5-minute overtime
  stats.teams[0].goalsfor = 1;
  stats.teams[1].goalsagainst = 1;
  SRECEndOfGame();
  // Three periods of 10 minutes, plus the 5 of overtime, less the whole minutes left: 150 / 60
  // gives 2, so the total is 33.
  EXPECT_EQ(SRECCounter(stored(1), kMinutes), 30 + 5 - 2);
  EXPECT_EQ(SRECCounter(stored(1), kShutouts), 1);  // home conceded nothing
}

TEST_F(UserStats, ASeriesOfKindFiveCountsForBothSides) {
  load({{0, 1}, {6, 2}});
  stats.teams[0].goalsfor = 0;
  stats.teams[0].goalsagainst = 3;
  stats.teams[1].goalsfor = 3;
  db::GameInfo info{};
  // The kind of series sits in the strategy word from bit 14 up. It is set for side 0 alone, yet
  // both users' series counters move.
  info.game.side[0].strategy = 5u << 14;
  pggame = &info;
  SRECEndOfGame();
  pggame = nullptr;
  EXPECT_EQ(SRECCounter(stored(2), kSeriesWin5), 1);
  EXPECT_EQ(SRECCounter(stored(1), kSeriesLoss5), 1);
  EXPECT_EQ(SRECCounter(stored(2), kShutouts), 1);
}

}  // namespace
