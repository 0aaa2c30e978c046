/*
 * Checks how match events become log records, counters and notifications, down to the byte
 * positions inside the game block. The fixture replaces the announcement and recorder entries of
 * the match function table with stubs that append text to one list, so a test can compare which
 * calls were made, in what order and with which values. Tests then set up objects and match state,
 * call the counting functions and read the results as fields or as raw bytes. The list and the
 * statistics are shared, so set-up empties the list for each test.
 */
#include "match/gamestats.h"

#include "match_fixture.h"

#include <array>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;
void note(const std::string& s) { calls.push_back(s); }

class GameStats : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    calls.clear();
    // Gives the objects their sides and attacking ends before a test changes single fields.
    LUInitObjects();
    matchparts.EVSetAnnouncementHold = [](int32_t t) { note("hold " + std::to_string(t)); };
    // Only the object index and the type are noted; the last two arguments do not show up in the
    // expected text.
    matchparts.EVPenaltyAnnounce = [](GameObject* p, int type, int, int) {
      note("announce " + std::to_string(p->index) + " " + std::to_string(type));
    };
    matchparts.STEmitPenaltySummary = [](int secs, int period, int side, int slot, int type, int sev) {
      note("summary " + std::to_string(secs) + " " + std::to_string(period) + " " +
           std::to_string(side) + " " + std::to_string(slot) + " " + std::to_string(type) + " " +
           std::to_string(sev));
    };
    matchparts.SRECPenaltyMinutes = [](int side, int m) {
      note("srecpim " + std::to_string(side) + " " + std::to_string(m));
    };
    matchparts.SRECPowerPlay = [](int side) { note("srecpp " + std::to_string(side)); };
    matchparts.SRECShortHanded = [](int side) { note("srecsh " + std::to_string(side)); };
    matchparts.SRECSetupPlay = [](int slot) { note("srecsetup " + std::to_string(slot)); };
    matchparts.SRECHit = [](int slot) { note("srechit " + std::to_string(slot)); };
  }

  // Views the statistics as plain bytes, so that layout can be checked independently of the field
  // names.
  const uint8_t* raw() const { return reinterpret_cast<const uint8_t*>(&stats); }
  // Byte of the game block at a game-block offset.
  uint8_t blockbyte(size_t gameoffset) const { return raw()[gameoffset - kGameStatsOffset]; }
};

TEST_F(GameStats, TheLogTakes256RecordsAndRefusesThe257th) {
  for (int i = 0; i < 256; ++i) ASSERT_EQ(EVAddPeriod(i, static_cast<int16_t>(i & 1)), 1) << i;
  EXPECT_EQ(v(stats.eventlog.count), 256);
  // Taken when the log is full, so the comparison shows that a refused goal, penalty or period
  // record writes nothing at all, not even the count.
  const GameStatsPart before = stats;
  EXPECT_EQ(AddGoalEvent(100, 1, 0, 5, -1, -1, 0), 0);
  EXPECT_EQ(EVAddPenalty(100, 1, 0, 5, 0x25, 0), 0);
  EXPECT_EQ(EVAddPeriod(9, 1), 0);
  EXPECT_EQ(std::memcmp(&before, &stats, sizeof stats), 0);
  // The count lives at game-block offset 3324.
  EXPECT_EQ(blockbyte(3324), 0x00);
  EXPECT_EQ(blockbyte(3325), 0x01);
}

TEST_F(GameStats, PeriodRecordOfTheFirstPeriodStart) {
  ASSERT_EQ(EVAddPeriod(0, 0), 1);
  const uint8_t expected[8] = {0, 0, 0, 0x40, 0, 0, 0, 0};
  // Records are 8 bytes long and begin at offset 3328, so the second one sits at 3336.
  EXPECT_EQ(std::memcmp(&raw()[3328 - kGameStatsOffset], expected, 8), 0);
  // A period end record keeps what its bytes 6-7 held.
  stats.eventlog.events[1].assist1 = 0x77;
  stats.eventlog.events[1].assist2 = 0x88;
  ASSERT_EQ(EVAddPeriod(4, 1), 1);
  // The two arguments land in bytes 2 and 4, and the preset 0x77 and 0x88 survive.
  const uint8_t end[8] = {0, 0, 4, 0x40, 1, 0, 0x77, 0x88};
  EXPECT_EQ(std::memcmp(&raw()[3336 - kGameStatsOffset], end, 8), 0);
}

TEST_F(GameStats, GoalRecordBytes) {
  ASSERT_EQ(AddGoalEvent(754, 3, 1, 7, 12, -1, kGoalPowerPlay | kGoalEmptyNet), 1);
  // 754 seconds are split into 12 minutes and 34 seconds. The kind byte 0x25 is 0x20 for a goal
  // with the two goal flags in its low bits, and the missing second assist of -1 is stored as 255.
  const uint8_t expected[8] = {12, 34, 3, 0x25, 1, 7, 12, 255};
  EXPECT_EQ(std::memcmp(&raw()[3328 - kGameStatsOffset], expected, 8), 0);
  ASSERT_EQ(AddGoalEvent(5, 0, 0, 2, -1, -1, 0), 1);
  EXPECT_EQ(v(stats.eventlog.events[1].kind), 0x20);
  EXPECT_EQ(v(stats.eventlog.events[1].assist1), 255);
}

TEST_F(GameStats, PenaltyCodeAndFlagsBytes) {
  struct Case {
    int type, duration;
    uint8_t code, flags;
  } cases[] = {
      {17, 2, 0x25, 0x00},    {17, 0x12, 0x25, 0x81}, {17, 4, 0x45, 0x00},
      {14, 8, 0x62, 0x00},    {33, 4, 0x55, 0x00},    {20, 0x10, 0x08, 0x81},
      {20, 3, 0x08, 0x00},    {20, 0, 0x08, 0x00},    {20, 16, 0x08, 0x81},
      {29, 2, 0x50, 0x11},    {29, 0x14, 0x50, 0x11}, {28, 0x18, 0x70, 0x81},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EVPenaltyCode(c.type, c.duration), v(c.code)) << c.type << " " << c.duration;
    EXPECT_EQ(EVPenaltyFlags(c.type, c.duration), v(c.flags)) << c.type << " " << c.duration;
  }
}

TEST_F(GameStats, LogPenaltyWritesTheRecordAndHandsOverTheNewestCall) {
  GameObject& p = gameobjects[8];  // away
  p.rosterslot = 11;
  // 125 seconds become 2 minutes and 5 seconds in the record, but the summary call receives them
  // unsplit.
  matchstate.secondsleft = 125;
  matchstate.periodcount = 2;
  matchstate.whistlequeue[0] = {5, 3, 0};
  // The later filled entry counts as the newest call. Its middle value carries object 8 beside the
  // 0x80 bit, and the summary reports that object as side 1, roster slot 11.
  matchstate.whistlequeue[1] = {17, 0x80 | 8, 1};
  EVLogPenalty(&p, 17, 0x12);
  // The last two bytes are the code and flags that type 17 with duration 0x12 gives in the table
  // test above.
  const uint8_t expected[8] = {2, 5, 2, 0x80, 1, 11, 0x25, 0x81};
  EXPECT_EQ(std::memcmp(&stats.eventlog.events[0], expected, 8), 0);
  EXPECT_EQ(v(stats.eventlog.count), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 800", "summary 125 2 1 11 17 1"}));
}

TEST_F(GameStats, LogPenaltyWithoutAPenaltyTypeOrInPlaybackOnlyAnnounces) {
  GameObject& p = gameobjects[2];
  p.rosterslot = 4;
  // The newest call sits in the last queue place and has type 20, unlike the types passed below.
  // The summaries show 20, so they are built from the queue and not from the arguments.
  matchstate.whistlequeue[31] = {20, 2, 4};
  // Type 13 is no penalty type, so nothing is logged; the next call has a loggable type but is
  // kept out of the log by playback.
  EVLogPenalty(&p, 13, 2);
  RPForcePlayback(true);
  EVLogPenalty(&p, 17, 2);
  EXPECT_EQ(v(stats.eventlog.count), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 800", "summary 0 0 0 4 20 4", "hold 800",
                                             "summary 0 0 0 4 20 4"}));
  // An empty queue: the hold only.
  calls.clear();
  RPForcePlayback(false);
  // A zeroed queue counts as empty. The penalty is logged all the same, because playback is off
  // and type 17 is valid.
  std::memset(matchstate.whistlequeue, 0, sizeof matchstate.whistlequeue);
  EVLogPenalty(&p, 17, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 800"}));
  EXPECT_EQ(v(stats.eventlog.count), 1);
}

TEST_F(GameStats, PenaltyStats) {
  GameObject& p = gameobjects[3];
  p.rosterslot = 6;
  EVPenaltyStats(&p, 17, 2, 0);
  EVPenaltyStats(&p, 29, 10, 0);
  // A penalty of 0 minutes still raises the penalty count and reaches the recorder, which is why
  // the count is 3 while the minutes are 2 + 10 + 0 = 12. Only type 17 of the three is announced.
  EVPenaltyStats(&p, 34, 0, 0);
  EXPECT_EQ(v(stats.teams[0].penalties), 3);
  EXPECT_EQ(v(stats.teams[0].pim), 12);
  EXPECT_EQ(v(stats.players[0][6].pim), 12);
  EXPECT_EQ(v(stats.teams[1].penalties), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"srecpim 0 2", "announce 3 17", "srecpim 0 10",
                                             "srecpim 0 0"}));
}

TEST_F(GameStats, PowerPlayCounters) {
  // The first team has the advantage and the second is short, so one call updates a counter on
  // each side.
  EVPowerPlayStart(&teamingame[1], &teamingame[0]);
  EXPECT_EQ(v(stats.teams[1].ppopps), 1);
  EXPECT_EQ(v(stats.teams[0].timesshort), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"srecpp 1", "srecsh 0"}));

  EVCountPowerPlayTime();  // no power play
  matchstate.situationflags = kSitPowerPlay;
  EVCountPowerPlayTime();
  // The away flag moves the second to team 1. The final totals of 1 and 2 also show that the first
  // call, without a power play, added nothing.
  matchstate.situationflags = kSitPowerPlay | kSitAwayAdvantage;
  EVCountPowerPlayTime();
  EVCountPowerPlayTime();
  EXPECT_EQ(v(stats.teams[0].ppseconds), 1);
  EXPECT_EQ(v(stats.teams[1].ppseconds), 2);
}

TEST_F(GameStats, ZoneTimeGoesToTheSideAttackingThatEnd) {
  // Home players attack +z (bit 7), away players -z.
  GameObject& puck = gameobjects[kPuck];
  struct Case {
    int32_t z;
    int8_t carrier;
    int16_t lastholder;
    uint8_t tickflags;
    int homegain, awaygain;
  } cases[] = {
      {1413, 2, 0, 0, 1, 0},    // home carrier in the zone it attacks
      {1412, 2, 0, 0, 0, 0},    // on the blue line: neutral
      {-2000, 2, 0, 0, 0, 0},   // home carrier in his own zone
      {-2000, 7, 0, 0, 0, 1},   // away carrier attacking -z
      {3000, -1, 4, 0, 1, 0},   // loose: the last holder's side
      {-3000, -1, 9, 0, 0, 1},
      {3000, -1, 4, kTickPuckDropped, 0, 0},  // nobody has had it since the drop
      {3000, -1, -1, 0, 0, 0},  // no last holder
      {3000, -1, 13, 0, 0, 0},
      {3000, 12, 4, 0, 0, 0},   // the referee holds it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    stats.teams[0].zoneseconds = stats.teams[1].zoneseconds = 0;
    puck.iz = c.z;
    puck.carrier = c.carrier;
    matchstate.lastholder = c.lastholder;
    matchstate.tickflags = c.tickflags;
    EVCountZoneTime();
    EXPECT_EQ(v(stats.teams[0].zoneseconds), v(c.homegain));
    EXPECT_EQ(v(stats.teams[1].zoneseconds), v(c.awaygain));
  }
  // With the ends switched the same carrier attacks the other end.
  matchstate.playflags = kPlayEndsSwitched;
  // The line-up is set again after the flag so that the objects take their new ends. The home
  // carrier at -2000, worth nothing in the table, now earns a second.
  LUInitObjects();
  stats.teams[0].zoneseconds = 0;
  puck.iz = -2000;
  puck.carrier = 2;
  EVCountZoneTime();
  EXPECT_EQ(v(stats.teams[0].zoneseconds), 1);
}

TEST_F(GameStats, SingleCountersAndRecorderSlots) {
  GameObject& home = gameobjects[1];
  GameObject& away = gameobjects[10];
  home.controller = 3;
  home.flags1 |= kObjHuman;
  // Without a human on the controls, hits go to a computer slot in the recorder: -1 for home and
  // -2 for away.
  away.controller = -1;
  home.position = 4;
  home.rosterslot = 2;
  away.position = 0;  // a goalie: no hit on his entry
  away.rosterslot = 18;
  EVCountSetupPlay(&home);
  EVCountPassAttempt(&away);
  EVCountPassAttempt(&away);
  EVCountTeamStat(&home);
  EVCountHit(&home);
  // The goalie's hit counts for his team and reaches the recorder, but his own packed word must
  // stay 0.
  EVCountHit(&away);
  EXPECT_EQ(v(stats.teams[0].onetimers), 1);
  EXPECT_EQ(v(stats.teams[1].passattempts), 2);
  EXPECT_EQ(v(stats.teams[0].slapshots), 1);
  EXPECT_EQ(v(stats.teams[0].hits), 1);
  EXPECT_EQ(v(stats.teams[1].hits), 1);
  EXPECT_EQ(PGSHits(stats.players[0][2]), 1);
  EXPECT_EQ(v(stats.players[1][18].packed), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"srecsetup 3", "srechit 3", "srechit -2"}));
  EXPECT_EQ(EVRecorderSlot(&gameobjects[0]), -1);
  // A controller slot without the human bit is the computer's.
  gameobjects[7].controller = 2;
  EXPECT_EQ(EVRecorderSlot(&gameobjects[7]), -2);

  // No hits while play is dead.
  matchstate.situationflags = kSitDead;
  // A third hit on a dead play must leave the team total at 1.
  EVCountHit(&home);
  EXPECT_EQ(v(stats.teams[0].hits), 1);
}

TEST_F(GameStats, PackedShotsAndHitsWrapWithoutDisturbingEachOther) {
  PlayerGameStats e{};
  // Shots fill the low 14 bits and hits the next 13. Shots start at their maximum of 16383, so a
  // carry that escaped would turn the 5 hits into 6.
  e.packed = 16383u | (5u << 14) | kPGSGoAheadGoal;
  PGSAddShot(e);
  EXPECT_EQ(PGSShots(e), 0);
  EXPECT_EQ(PGSHits(e), 5);
  EXPECT_TRUE(e.packed & kPGSGoAheadGoal);
  // Hits start at their maximum of 8191; a carry would reach bit 27, among the goal flags. The top
  // three bits are set to show that they survive too.
  e.packed = 77u | (8191u << 14) | kPGSTyingGoal | 0xE0000000u;
  PGSAddHit(e);
  EXPECT_EQ(PGSHits(e), 0);
  EXPECT_EQ(PGSShots(e), 77);
  EXPECT_EQ(v(e.packed & 0xF8000000u), kPGSTyingGoal | 0xE0000000u);
  // The goal flags are bits 3 and 4 of byte 11.
  PlayerGameStats f{};
  f.packed = kPGSGoAheadGoal | kPGSTyingGoal;
  // Byte 11 holds bits 24 to 31 of the packed word, so 0x18 means the flags are bits 27 and 28.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&f)[11], 0x18);
}

TEST_F(GameStats, EmptyNetGoalCountsOnce) {
  // The arguments are the scoring side and the opposing goalie's roster slot. The goal goes into
  // the empty-net counters alone; his ordinary goals against stay 0.
  EVEmptyNetGoal(0, 18);
  EXPECT_EQ(v(stats.teams[1].engoalsagainst), 1);
  EXPECT_EQ(v(stats.teams[0].engoalsfor), 1);
  EXPECT_EQ(v(stats.players[1][18].engoalsagainst), 1);
  EXPECT_EQ(v(stats.players[1][18].goalsagainst), 0);
  EXPECT_EQ(v(stats.teams[0].engoalsagainst), 0);
}

TEST_F(GameStats, PlaybackChangesNothing) {
  GameObject& p = gameobjects[1];
  p.rosterslot = 3;
  p.position = 3;
  // Each call below has arguments and state that would count in live play, such as a carried puck
  // at 3000, so playback is what holds them back.
  RPForcePlayback(true);
  const GameStatsPart before = stats;
  EXPECT_EQ(AddGoalEvent(1, 0, 0, 1, 2, 3, 0), 0);
  EXPECT_EQ(EVAddPenalty(1, 0, 0, 1, 2, 3), 0);
  EXPECT_EQ(EVAddPeriod(0, 0), 0);
  EVPenaltyStats(&p, 17, 2, 0);
  EVPowerPlayStart(&teamingame[0], &teamingame[1]);
  matchstate.situationflags = kSitPowerPlay;
  EVCountPowerPlayTime();
  gameobjects[kPuck].iz = 3000;
  gameobjects[kPuck].carrier = 1;
  EVCountZoneTime();
  EVCountSetupPlay(&p);
  EVCountPassAttempt(&p);
  EVCountTeamStat(&p);
  EVCountHit(&p);
  EVEmptyNetGoal(1, 19);
  EXPECT_EQ(std::memcmp(&before, &stats, sizeof stats), 0);
  // The recorder and the announcements are silent as well, unlike EVLogPenalty, which still
  // announces during playback.
  EXPECT_TRUE(calls.empty());
}

TEST_F(GameStats, NothingHappensWithoutAGameBlock) {
  // With no block to write to, the log refuses the goal with 0 and the counters return; reaching
  // the end of the test is the check.
  gamestats = nullptr;
  EXPECT_EQ(AddGoalEvent(1, 0, 0, 1, 2, 3, 0), 0);
  EVCountHit(&gameobjects[1]);
  EVEmptyNetGoal(0, 18);
  SUCCEED();
}

TEST_F(GameStats, CountersLandAtTheirGameBlockOffsets) {
  // Different values in the two bytes reveal the byte order: 0x02 comes first, at 2782.
  stats.teams[1].shots = 0x0102;
  stats.teams[0].shotsbyperiod[3] = 9;
  stats.players[1][19].goalie.ofrecord = 1;
  stats.players[1][19].goalie.played = 1;
  stats.players[0][0].skater.assists = 4;
  stats.players[0][0].shotsagainst = static_cast<int16_t>(stats.players[0][0].shotsagainst);
  stats.threestars[2] = 33;
  EXPECT_EQ(blockbyte(2782), 0x02);
  EXPECT_EQ(blockbyte(2783), 0x01);
  // A team takes 58 bytes from 2724 on, so index 57 is the last byte of the home team and the away
  // team starts at 2782.
  EXPECT_EQ(blockbyte(2724 + 57), 9);
  // A player takes 12 bytes. The 20 home players start at 2840, which puts the away players at
  // 2840 + 240 = 3080.
  EXPECT_EQ(blockbyte(3080 + 19 * 12 + 8), 1);
  EXPECT_EQ(blockbyte(3080 + 19 * 12 + 9), 1);
  EXPECT_EQ(blockbyte(2840 + 3), 4);
  EXPECT_EQ(blockbyte(3322), 33);
}

}  // namespace
