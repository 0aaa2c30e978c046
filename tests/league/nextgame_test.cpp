// The rules of the next-game screen on small leagues made through the
// database layer: finding the user team's next game, storing a played game
// by its end state (and refusing one that does not fit the schedule), the
// all-star game, the last-result line, resuming a saved game and the
// refusals of the play and simulate buttons.
#include "league/nextgame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "cmn/random.h"
#include "league/leaguefixture.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/dbio.h"
#include "shell/resfile.h"
#include "shell/leaguecache.h"

namespace {

using leaguetest::LeagueFiles;
using leaguetest::meeting;

// Refers to the live loaded header, so a write through it is seen by the next LP call. LHLoaded()
// is dereferenced directly, so a test has to create its league before using this.
db::LeagueHeader& header() { return *LHLoaded(); }

// home and away are league slots, not team numbers. The goals are narrowed to int8_t, so scores in
// these tests have to stay at 127 or below.
db::SchedGame played(int home, int away, uint16_t day, int hg, int ag) {
  db::SchedGame g = meeting(home, away, day);
  g.homeGoals = static_cast<int8_t>(hg);
  g.awayGoals = static_cast<int8_t>(ag);
  return g;
}

// Opening the file for reading is the existence check. A path that cannot be built or translated
// also gives false, so false alone does not tell a deleted save from a bad path.
bool savedGameExists(int league) {
  char path[300];
  std::string host;
  if (!LPSavedGamePath(league, path, sizeof path) || !plat::translate_path(path, host)) return false;
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The ASSERT macros return from this helper only, which is why it returns void; the calling test
// runs on after a failure. The text written is not a valid saved game, which suits tests that need
// only the file's presence or an unreadable save.
void writeSavedGame(int league) {
  char path[300];
  std::string host;
  ASSERT_TRUE(LPSavedGamePath(league, path, sizeof path));
  ASSERT_TRUE(plat::translate_path(path, host));
  // fopen() with "wb" creates the file but not its directories, so these have to exist first.
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::FILE* f = std::fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("game in progress", f);
  std::fclose(f);
}

// The league header as the league file holds it.
db::LeagueHeader headerOnFile() {
  db::LeagueHeader out{};
  uint32_t size = 0, count = 0;
  void* chunk = DB_readChunk(db::kChunkLeagueHeader, &size, &count);
  EXPECT_NE(chunk, nullptr);
  // The size check stops the copy from reading past a chunk shorter than the header; in that case
  // the zeroed header is returned. The block is freed either way.
  if (chunk && size >= sizeof out) std::memcpy(&out, chunk, sizeof out);
  if (chunk) DB_freeBlock(&chunk);
  return out;
}

// A four-team season (slots 0-3 are teams 4-7) whose slot 0 is the user's
// human team, paired with slot 3 for their game at index 1.
class NextGameTest : public ::testing::Test {
 protected:
  // The fixed seed makes random draws repeat from run to run. CFGSetDefaults() comes before the
  // two directories are written, so that the defaults cannot replace them, and the roots are set
  // up last, when the settings are complete.
  void SetUp() override {
    LPReset();
    seedrandom(1);
    // The user directory (the league's game in progress) inside the
    // league files' own directory.
    const std::string game = files_.dir.gameDir();
    CFGSetDefaults(gSettings);
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s", game.c_str());
    std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "%s", game.c_str());
    gSettings.install_type = 1;
    plat::files_reset();
    RFSetupRoots();
  }
  void TearDown() override {
    LPReset();
    plat::files_reset();
  }

  // Slot i holds team i + 4, so slot 2 is team 6. Slots 0 and 3 both start paired, which is what
  // makes their game playable. allStar fills both all-star scores: with 100 the all-star game is
  // not offered, while kLPAllStarUnplayed leaves it still to be played.
  bool makeSeason(std::vector<db::SchedGame> season, uint8_t allStar = 100) {
    db::LeagueHeader h = leaguetest::baseHeader(kLeagueSeason, 4, 7);
    for (int i = 0; i < 4; ++i) h.slotTeam[i] = static_cast<uint8_t>(i + 4);
    h.team[0].flags = kLTHuman | kLTPaired;
    h.team[3].flags = kLTPaired;
    h.userSlot = 0;
    h.allStarHomeGoals = h.allStarAwayGoals = allStar;
    return files_.create(h, std::move(season));
  }
  // Index 0 does not involve the user's slot 0, index 1 is the user's home game against slot 3,
  // and index 2 is the same pair with the sides swapped. A mix-up of indexes therefore shows up as
  // a wrong team, side or day.
  bool makeDefault() {
    return makeSeason({meeting(2, 1, 35000), meeting(0, 3, 35001), meeting(3, 0, 35002)});
  }

  // The game block of schedule record 'index' as the match leaves it.
  std::unique_ptr<db::GameInfo> playedBlock(int index, int16_t end, int homeGoals, int awayGoals) {
    auto block = std::make_unique<db::GameInfo>();
    std::memset(static_cast<void*>(block.get()), 0, sizeof(db::GameInfo));
    // The block is built from the record in the current schedule, so the league must exist and
    // index must lie inside that schedule; it is not checked here.
    EXPECT_NE(DB_constructGameFor(block.get(), LHCurrentSchedule(header())[static_cast<size_t>(index)]), nullptr);
    block->stats.teams[0].goalsfor = static_cast<int16_t>(homeGoals);
    block->stats.teams[1].goalsfor = static_cast<int16_t>(awayGoals);
    // game.source carries the end state that LPStoreResult() acts on, so the same block can be
    // stored as played, saved or abandoned by changing this one field.
    block->game.source = end;
    return block;
  }
  // As the play button leaves the league before the match.
  void startGame(int index) {
    // The pending flag, the copied record and the index have to describe the same game for a store
    // to be accepted. StoreRefused breaks just the index after calling this.
    LPGamePending = 1;
    header().currentGame = LHCurrentSchedule(header())[static_cast<size_t>(index)];
    header().currentGameIndex = index;
  }
  // A record that cannot be read and one whose present field is not 1 both count as not stored.
  bool recordStored(int index) {
    db::SGD r{};
    return DB_readRecord(db::kChunkSeasonGames, static_cast<uint32_t>(index), &r) != nullptr && r.present == 1;
  }

  LeagueFiles files_;
};

// ---------------------------------------------------------------- finding

TEST_F(NextGameTest, FindsTheFirstUnplayedRealGameOfTheSlot) {
  // Record 1 sets slot 2 against itself and record 2 has 255 on both sides, so neither names a
  // real game. For slot 0 the search passes record 0 as played and stops at index 3, where the
  // slot is the away team.
  ASSERT_TRUE(makeSeason({played(0, 1, 34990, 2, 1), meeting(2, 2, 34995), meeting(255, 255, 34996),
                          meeting(2, 0, 35000), meeting(0, 3, 35001)}));
  db::SchedGame out{};
  EXPECT_EQ(LPFindNextGame(0, &out), 3) << "played, empty and cancelled records are passed over";
  EXPECT_EQ(out.home, 2);
  EXPECT_EQ(out.day, 35000);
  // The out record is optional: with nullptr only the index is returned.
  EXPECT_EQ(LPFindNextGame(3, nullptr), 4);
  EXPECT_EQ(LPFindNextGame(kNoSlot, &out), -1);
  EXPECT_EQ(LPFindNextGame(1, &out), -1) << "slot 1 has only played games";
}

TEST_F(NextGameTest, ThePlayoffScheduleWinsOnceThePlayoffsHaveStarted) {
  ASSERT_TRUE(makeDefault());
  // Setting the flag by hand does not fill the playoff schedule, so the test clears each record
  // and then writes one game. meeting(0, 0, 0) names the user's slot on both sides and so counts
  // as empty, leaving index 2 as the only candidate.
  LHSetFlag(header(), kLHPlayoffs, true);
  std::span<db::SchedGame> playoffs = LHPlayoffSchedule();
  ASSERT_GE(playoffs.size(), 3u);
  for (db::SchedGame& g : playoffs) g = meeting(0, 0, 0);
  playoffs[2] = meeting(1, 0, kDayFirstPlayoff);
  db::SchedGame out{};
  EXPECT_EQ(LPFindNextGame(0, &out), 2);
  EXPECT_EQ(out.day, kDayFirstPlayoff);
  EXPECT_EQ(LPFindNextGame(3, &out), -1) << "the season's game no longer counts";
}

// opponentFlags replaces the flags of slot 3, and gamesLeft chooses whether the user's only game
// is unplayed or already has a score. A refusal of 0 means the play button may go ahead.
struct StateCase {
  const char* name;
  uint8_t opponentFlags;
  bool gamesLeft;
  int state;
  int32_t refusal;
};

class NextGameState : public NextGameTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(NextGameState, FollowsPairingAndGamesLeft) {
  const StateCase& c = GetParam();
  if (c.gamesLeft)
    ASSERT_TRUE(makeSeason({meeting(2, 1, 35000), meeting(3, 0, 35001)}));
  else
    ASSERT_TRUE(makeSeason({meeting(2, 1, 35000), played(3, 0, 35001, 1, 1)}));
  // The flags have to change before LPPrepareNextGame(), because LPNextGameState is set there and
  // a later change would not be reflected in it.
  header().team[3].flags = c.opponentFlags;
  LPPrepareNextGame();
  EXPECT_EQ(LPNextGameState, c.state);
  EXPECT_EQ(LPPlayRefusal(), c.refusal);
  // The user's slot is the away side here, so the lookup has to match either side of a record.
  if (c.gamesLeft) {
    EXPECT_EQ(header().currentGame.home, 3);
    EXPECT_EQ(header().currentGame.away, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NextGameState,
    ::testing::Values(StateCase{"BothPaired", kLTPaired, true, kLPPlayable, 0},
                      StateCase{"OpponentNotPaired", 0, true, kLPOpponentNotReady, kLPTextNotReady},
                      StateCase{"HumanOpponentNotPaired", kLTHuman, true, kLPOpponentNotReady, kLPTextNotReady},
                      StateCase{"NoGameLeft", kLTPaired, false, kLPNoGame, kLPTextNoGames}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NextGameTest, AnOpponentSlotOutsideTheLeagueIsNeverReady) {
  // Slot 200 does not exist in a league of four, so no pairing flag can make this opponent ready.
  ASSERT_TRUE(makeSeason({meeting(0, 200, 35000)}));
  LPPrepareNextGame();
  EXPECT_EQ(LPNextGameState, kLPOpponentNotReady);
}

TEST_F(NextGameTest, AClientWithoutTheGameCheckedOutIsRefused) {
  ASSERT_TRUE(makeDefault());
  // Clearing kLHHeldHere turns the loaded league into a client's copy. A gameState of 1 on the
  // user's team then lifts the refusal, and LPPlayRefusal() reads it afresh, since nothing is
  // prepared again between the two checks.
  LHSetFlag(header(), kLHHeldHere, false);
  LPPrepareNextGame();
  EXPECT_EQ(LPPlayRefusal(), kLPTextNotHere);
  header().team[0].gameState = 1;
  EXPECT_EQ(LPPlayRefusal(), 0);
}

// ---------------------------------------------------------------- storing

struct StoreCase {
  const char* name;
  int16_t end;
  LPStored result;
  bool stored;     // the record and the schedule score
  bool gameSaved;  // header flag 0x80 afterwards
  bool fileKept;   // the in-progress save still there
};

class StoreByEndState : public NextGameTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreByEndState, StoresKeepsOrDropsTheGame) {
  const StoreCase& c = GetParam();
  ASSERT_TRUE(makeDefault());
  startGame(1);
  // The save is written before the store so that both outcomes can be seen: a game played to its
  // end removes the file, while a saved or abandoned one leaves it in place.
  writeSavedGame(files_.number);
  auto block = playedBlock(1, c.end, 4, 2);
  EXPECT_EQ(LPStoreResult(*block), c.result);
  EXPECT_EQ(LPGamePending, 0);
  const db::LeagueHeader& h = header();
  EXPECT_EQ(recordStored(1), c.stored);
  EXPECT_EQ(LHGameSaved(h), c.gameSaved);
  EXPECT_EQ(savedGameExists(files_.number), c.fileKept);
  const db::SchedGame& g = LHSeasonSchedule(h)[1];
  if (c.stored) {
    EXPECT_EQ(g.homeGoals, 4);
    EXPECT_EQ(g.awayGoals, 2);
    // The processed mark goes with the score: it is set for index 1 only when the result was
    // stored.
    EXPECT_EQ(SNGameProcessed(1, 0, h.processed), 1);
    EXPECT_EQ(h.currentGameIndex, 0);
    // Paired again by the move to the user team's next game (index 2).
    EXPECT_TRUE(LTPaired(h.team[0]));
    EXPECT_TRUE(LTPaired(h.team[3]));
  } else {
    EXPECT_TRUE(SGUnplayed(g));
    EXPECT_EQ(SNGameProcessed(1, 0, h.processed), 0);
  }
  if (c.end == kLPEndSaved) {
    EXPECT_EQ(h.currentGameIndex, 1) << "kept for the resumed game";
  }
  // What the store left is what the file holds.
  const db::LeagueHeader onFile = headerOnFile();
  // The header is read back from the file because a store that changed only the loaded copy would
  // pass all the checks above and still lose the result on the next load.
  EXPECT_EQ(onFile.flags, h.flags);
  EXPECT_EQ(onFile.currentGameIndex, h.currentGameIndex);
}

// Only the saved game sets the saved flag. An abandoned game keeps its file too, but with the flag
// clear, so the two have to be checked separately.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreByEndState,
    ::testing::Values(StoreCase{"PlayedToItsEnd", kLPEndPlayed, LPStored::Stored, true, false, false},
                      StoreCase{"SavedInProgress", kLPEndSaved, LPStored::Saved, false, true, true},
                      StoreCase{"Abandoned", kLPEndAbandoned, LPStored::Abandoned, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NextGameTest, AGameBegunFromTheScreenIsStoredAtItsScheduleIndex) {
  // Index 1 is the user's game but already has a score, so the next game is index 2. A store that
  // trusted the old index 0 would hit a game between slots 2 and 1.
  ASSERT_TRUE(makeSeason({meeting(2, 1, 35000), played(0, 3, 34990, 1, 2), meeting(3, 0, 35001)}));
  header().currentGameIndex = 0;  // whatever the file held before
  LPPrepareNextGame();
  ASSERT_EQ(LPPlayRefusal(), 0);
  ASSERT_EQ(LPBeginGame(), 0);
  EXPECT_EQ(LPGamePending, 1);
  EXPECT_EQ(header().currentGameIndex, 2);
  auto block = playedBlock(2, kLPEndPlayed, 0, 1);
  ASSERT_EQ(LPStoreResult(*block), LPStored::Stored);
  EXPECT_EQ(LPStoredMessage(LPStored::Stored), 0);
  EXPECT_TRUE(recordStored(2));
  EXPECT_EQ(LHSeasonSchedule(header())[2].awayGoals, 1);
  // LPBeginGame() returns 0 on success and -1 when the user team has no unplayed game; the store
  // above used up the last one.
  EXPECT_EQ(LPBeginGame(), -1) << "no game left";
}

TEST_F(NextGameTest, AClientCopyMarksBothTeamsPlayedForUpload) {
  ASSERT_TRUE(makeDefault());
  LHSetFlag(header(), kLHHeldHere, false);
  header().team[0].gameState = 1;
  startGame(1);
  auto block = playedBlock(1, kLPEndPlayed, 2, 2);
  ASSERT_EQ(LPStoreResult(*block), LPStored::Stored);
  const db::LeagueHeader& h = header();
  // gameState goes from 1 to 2 for the user's team and from 0 to 2 for the opponent. Slot 1 did
  // not play and stays at 0.
  EXPECT_EQ(h.team[0].gameState, 2);
  EXPECT_EQ(h.team[3].gameState, 2);
  EXPECT_EQ(h.team[1].gameState, 0);
  EXPECT_TRUE(LTPaired(h.team[0])) << "a client leaves the pairing to the league's holder";
  EXPECT_EQ(SNGameProcessed(1, 0, h.processed), 1);
}

TEST_F(NextGameTest, EnteringAfterASavedGameGoesToTheExhibitionThenOffersTheGameAgain) {
  ASSERT_TRUE(makeDefault());
  header().team[3].flags = 0;  // paired again by the entry
  LPPrepareNextGame();
  // LPBeginGame() goes ahead although slot 3 is unpaired; the pairing is checked by
  // LPPlayRefusal(), which is not called here.
  ASSERT_EQ(LPBeginGame(), 0);
  auto block = playedBlock(1, kLPEndSaved, 1, 0);
  LPStored stored{};
  EXPECT_EQ(LPEnter(*block, &stored), LPEntry::Exhibition);
  EXPECT_EQ(stored, LPStored::Saved);
  EXPECT_TRUE(LHGameSaved(header()));
  // The saved game cannot be read (none was written here): offered again.
  int32_t message = -1;
  // The block still says saved, but the first entry cleared LPGamePending, so nothing is stored
  // again. The saved flag now leads to a resume attempt, which fails, clears the flag and sets the
  // message.
  EXPECT_EQ(LPEnter(*block, &stored, &message), LPEntry::Show);
  EXPECT_EQ(stored, LPStored::Nothing);
  EXPECT_EQ(message, kLPTextBadResume);
  EXPECT_FALSE(LHGameSaved(header()));
  EXPECT_EQ(LPNextGameState, kLPPlayable) << "both teams paired by the entry";
  EXPECT_EQ(header().currentGame.day, 35001);
}

TEST_F(NextGameTest, EnteringAfterAPlayedGameShowsTheNextOne) {
  ASSERT_TRUE(makeDefault());
  LPPrepareNextGame();
  ASSERT_EQ(LPBeginGame(), 0);
  auto block = playedBlock(1, kLPEndPlayed, 1, 0);
  LPStored stored{};
  int32_t message = -1;
  EXPECT_EQ(LPEnter(*block, &stored, &message), LPEntry::Show);
  EXPECT_EQ(stored, LPStored::Stored);
  EXPECT_EQ(message, 0);
  EXPECT_EQ(header().currentGame.day, 35002);
  char text[80];
  LPLastResultText(text, sizeof text);
  // The home score is followed by two spaces and the away team's code, so this pattern matches the
  // home goals of the 1-0 result and not the away goals.
  EXPECT_NE(std::string(text).find(" 1  "), std::string::npos) << text;
}

TEST_F(NextGameTest, NothingIsStoredWithoutAPendingGame) {
  ASSERT_TRUE(makeDefault());
  // The index and the block both fit the game, so the missing pending flag is the only thing that
  // stops the store.
  header().currentGameIndex = 1;
  auto block = playedBlock(1, kLPEndPlayed, 1, 0);
  EXPECT_EQ(LPStoreResult(*block), LPStored::Nothing);
  EXPECT_FALSE(recordStored(1));
}

struct RefuseCase {
  const char* name;
  int32_t index;  // the current game index the league file claims
};

class StoreRefused : public NextGameTest, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(StoreRefused, AnIndexThatDoesNotNameTheGameStoresNothing) {
  // Index 0 has other teams, and index 2 has the right teams on the right sides but already holds
  // a score. Only index 1 fits the block.
  ASSERT_TRUE(makeSeason({meeting(2, 1, 35000), meeting(0, 3, 35001), played(0, 3, 34000, 1, 1)}));
  startGame(1);
  auto block = playedBlock(1, kLPEndPlayed, 5, 0);
  header().currentGameIndex = GetParam().index;
  const db::LeagueHeader before = header();
  EXPECT_EQ(LPStoreResult(*block), LPStored::Refused);
  EXPECT_EQ(LPStoredMessage(LPStored::Refused), kLPTextWriteFailed);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(recordStored(i)) << i;
  // Comparing whole records also catches a change to the teams or the day, not just to the score.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&LHSeasonSchedule(header())[i], &LHSeasonSchedule(before)[i], sizeof(db::SchedGame)), 0);
  EXPECT_EQ(LPGamePending, 0) << "the game is offered again";
}

// The schedule has three records, so 3 is the first index past its end; -7 and 0x7FFFFFFF try the
// range check far out on either side.
INSTANTIATE_TEST_SUITE_P(Table, StoreRefused,
                         ::testing::Values(RefuseCase{"OtherTeams", 0}, RefuseCase{"AlreadyPlayed", 2},
                                           RefuseCase{"PastTheSchedule", 3}, RefuseCase{"Negative", -7},
                                           RefuseCase{"Huge", 0x7FFFFFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NextGameTest, AGameSavedInProgressIsStoredAtItsOwnIndexWhenFinished) {
  ASSERT_TRUE(makeDefault());
  startGame(1);
  auto block = playedBlock(1, kLPEndSaved, 1, 1);
  ASSERT_EQ(LPStoreResult(*block), LPStored::Saved);
  // Resumed later and played to its end.
  LPGamePending = 1;
  // The save left currentGameIndex at 1, so changing the end state and setting the pending flag
  // again is enough to finish the game. Index 2 has the same two teams with sides swapped and must
  // stay empty.
  block->game.source = kLPEndPlayed;
  block->stats.teams[0].goalsfor = 2;
  ASSERT_EQ(LPStoreResult(*block), LPStored::Stored);
  EXPECT_TRUE(recordStored(1));
  EXPECT_FALSE(recordStored(2));
  EXPECT_EQ(LHSeasonSchedule(header())[1].homeGoals, 2);
  EXPECT_FALSE(LHGameSaved(header()));
}

TEST_F(NextGameTest, AFailedWriteStoresNothingAndKeepsTheGamePending) {
  ASSERT_TRUE(makeDefault());
  startGame(1);
  auto block = playedBlock(1, kLPEndPlayed, 3, 3);
  // failAfter(0) makes the store's first write fail and failAfter(-1) turns the failure off again.
  // The result is held in a local so that the checks below, which read the file, run with working
  // access.
  dbio::failAfter(0);
  const LPStored result = LPStoreResult(*block);
  dbio::failAfter(-1);
  EXPECT_EQ(result, LPStored::Failed);
  // A failed write keeps the game pending so that the same block can be stored again, whereas a
  // refused one clears the flag.
  EXPECT_EQ(LPGamePending, 1) << "the result waits for the next try";
  EXPECT_FALSE(recordStored(1));
  EXPECT_TRUE(SGUnplayed(LHSeasonSchedule(header())[1]));
  EXPECT_EQ(header().currentGameIndex, 1);
  // The next try stores it.
  EXPECT_EQ(LPStoreResult(*block), LPStored::Stored);
  EXPECT_EQ(LHSeasonSchedule(header())[1].homeGoals, 3);
}

// ---------------------------------------------------------------- all-star game

TEST_F(NextGameTest, TheAllStarGameIsOfferedOnceBeforeTheFirstGameAfter18January) {
  ASSERT_TRUE(makeSeason({meeting(0, 3, kDayAllStarBefore), meeting(3, 0, kDayAllStarBefore + 1),
                          meeting(0, 3, kDayAllStarBefore + 2)},
                         kLPAllStarUnplayed));
  LPPrepareNextGame();
  EXPECT_FALSE(LPIsAllStar(header().currentGame)) << "18 January itself is not after it";
  EXPECT_EQ(header().currentGame.day, kDayAllStarBefore);

  // Giving the first game a score moves the user's next game to the day after kDayAllStarBefore,
  // which is the first day that brings up the all-star game.
  LHSeasonSchedule(header())[0] = played(0, 3, kDayAllStarBefore, 1, 0);
  LPPrepareNextGame();
  const db::SchedGame star = header().currentGame;
  EXPECT_TRUE(LPIsAllStar(star));
  EXPECT_EQ(star.home, 27);
  EXPECT_EQ(star.away, 26);
  EXPECT_EQ(star.day, kDayAllStarGame);
  EXPECT_EQ(LPNextGameState, kLPPlayable);

  // Played to its end: the score goes into header bytes 19 and 20.
  LPGamePending = 1;
  // Index 1 names a real, unplayed schedule record. If the all-star score took the ordinary path,
  // it could end up there, which the loop over the records below would show.
  header().currentGameIndex = 1;
  auto block = std::make_unique<db::GameInfo>();
  std::memset(static_cast<void*>(block.get()), 0, sizeof(db::GameInfo));
  block->stats.teams[0].goalsfor = 6;
  block->stats.teams[1].goalsfor = 5;
  EXPECT_EQ(LPStoreResult(*block), LPStored::AllStar);
  EXPECT_EQ(header().allStarHomeGoals, 6);
  EXPECT_EQ(header().allStarAwayGoals, 5);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(recordStored(i)) << "no schedule record is written";

  LPPrepareNextGame();
  EXPECT_FALSE(LPIsAllStar(header().currentGame)) << "offered only once";
  EXPECT_EQ(header().currentGame.day, kDayAllStarBefore + 1);
}

TEST_F(NextGameTest, AnAbandonedAllStarGameRecordsTheScoreAsItStood) {
  ASSERT_TRUE(makeSeason({meeting(0, 3, kDayAllStarBefore + 5)}, kLPAllStarUnplayed));
  LPPrepareNextGame();
  ASSERT_TRUE(LPIsAllStar(header().currentGame));
  LPGamePending = 1;
  auto block = std::make_unique<db::GameInfo>();
  std::memset(static_cast<void*>(block.get()), 0, sizeof(db::GameInfo));
  block->stats.teams[0].goalsfor = 1;
  // An abandoned league game leaves its schedule record unplayed, but here the 1-0 score is kept,
  // so the all-star game counts as played.
  block->game.source = kLPEndAbandoned;
  EXPECT_EQ(LPStoreResult(*block), LPStored::AllStar);
  EXPECT_EQ(header().allStarHomeGoals, 1);
  EXPECT_EQ(header().allStarAwayGoals, 0);
}

TEST_F(NextGameTest, ASeasonWithoutAllStarsNeverOffersTheGame) {
  ASSERT_TRUE(makeSeason({meeting(0, 3, kDayAllStarBefore + 5)}, 100));
  LPPrepareNextGame();
  EXPECT_FALSE(LPIsAllStar(header().currentGame));
  EXPECT_EQ(header().currentGame.day, kDayAllStarBefore + 5);
}

TEST_F(NextGameTest, ASimulatedAllStarGameIsTwoDrawsFromZeroToNine) {
  ASSERT_TRUE(makeSeason({meeting(0, 3, kDayAllStarBefore + 5)}, kLPAllStarUnplayed));
  LPPrepareNextGame();
  ASSERT_TRUE(LPIsAllStar(header().currentGame));
  seedrandom(77);
  // The expected scores are drawn from the same seed, home first and then away. LPSimulate() has
  // to use the generator in that order, with no other draw before them, to give the same pair.
  const uint32_t home = random32() % 10, away = random32() % 10;
  seedrandom(77);
  EXPECT_EQ(LPSimulate(), 0);
  EXPECT_EQ(header().allStarHomeGoals, home);
  EXPECT_EQ(header().allStarAwayGoals, away);
  EXPECT_FALSE(LPIsAllStar(header().currentGame));
}

// ---------------------------------------------------------------- simulating

TEST_F(NextGameTest, SimulatingStoresTheUserTeamsNextGameAndMovesOn) {
  ASSERT_TRUE(makeDefault());
  // LPSimulate() plays the game that LPPrepareNextGame() has put in the header, so the preparation
  // has to come first. Afterwards the header already shows the following game.
  LPPrepareNextGame();
  ASSERT_EQ(LPSimulate(), 0);
  const db::LeagueHeader& h = header();
  EXPECT_TRUE(recordStored(1));
  EXPECT_FALSE(SGUnplayed(LHSeasonSchedule(h)[1]));
  EXPECT_EQ(SNGameProcessed(1, 0, h.processed), 1);
  EXPECT_EQ(h.currentGame.day, 35002) << "the next game is the one after";
  char text[64];
  LPLastResultText(text, sizeof text);
  EXPECT_NE(std::string(text).find(std::to_string(LHSeasonSchedule(h)[1].homeGoals)), std::string::npos);
}

TEST_F(NextGameTest, SimulatingWithNoGameLeftReportsIt) {
  ASSERT_TRUE(makeSeason({played(0, 3, 35000, 1, 0)}));
  EXPECT_EQ(LPSimNextGame(), -1);
}

// ---------------------------------------------------------------- last result

TEST_F(NextGameTest, TheLastResultIsTheUserTeamsLastPlayedGame) {
  // The last record with a score that includes slot 0 is index 2, a 0-5 game away to slot 2. Index
  // 1 is played but belongs to other teams, and index 3 has no score yet.
  ASSERT_TRUE(makeSeason({played(0, 3, 35000, 3, 1), played(2, 1, 35001, 9, 9), played(2, 0, 35002, 0, 5),
                          meeting(0, 1, 35003)}));
  char text[80];
  LPLastResultText(text, sizeof text);
  const std::string s = text;
  // strnlen() limits the read to four characters, so a code that fills its field without a
  // terminator is still handled. Slot 2 is team 6 and slot 0 is team 4.
  const std::string code2(g_dbCaches.rawTeams[6].code, strnlen(g_dbCaches.rawTeams[6].code, 4));
  const std::string code0(g_dbCaches.rawTeams[4].code, strnlen(g_dbCaches.rawTeams[4].code, 4));
  EXPECT_NE(s.find(":" + code2 + " 0  " + code0 + " 5"), std::string::npos) << s;

  header().userSlot = kNoSlot;
  LPLastResultText(text, sizeof text);
  EXPECT_STREQ(text, "");
  header().userSlot = 3;
  // Slot 3's only played game is made unplayed again, so an empty text now comes from the schedule
  // and not from a missing user slot.
  LHSeasonSchedule(header())[0] = meeting(0, 3, 35000);
  LPLastResultText(text, sizeof text);
  EXPECT_STREQ(text, "") << "no played game";
}

TEST_F(NextGameTest, ThePlayoffsResultWinsOverTheSeason) {
  ASSERT_TRUE(makeSeason({played(0, 3, 35000, 3, 1)}));
  LHSetFlag(header(), kLHPlayoffs, true);
  std::span<db::SchedGame> playoffs = LHPlayoffSchedule();
  // With every playoff record emptied, the playoffs flag alone must not blank the line: the
  // season's 3-1 is shown until a playoff game has a score.
  for (db::SchedGame& g : playoffs) g = meeting(0, 0, 0);
  char text[80];
  LPLastResultText(text, sizeof text);
  EXPECT_NE(std::string(text).find(" 3  "), std::string::npos) << "no playoff game yet: the season's";
  playoffs[0] = played(1, 0, kDayFirstPlayoff, 7, 6);
  LPLastResultText(text, sizeof text);
  EXPECT_NE(std::string(text).find(" 7  "), std::string::npos) << text;
}

// ---------------------------------------------------------------- resuming

TEST_F(NextGameTest, AResumedBlockMustBeTheLeaguesCurrentGame) {
  ASSERT_TRUE(makeDefault());
  startGame(1);
  auto block = playedBlock(1, 0, 0, 0);
  const db::LeagueHeader& h = header();
  // The league number and the seed tie a block to its league file, and both must match, along with
  // the teams at the current index, before a resume is accepted.
  block->game.leagueFile = static_cast<uint16_t>(files_.number);
  block->game.leagueIdentity = h.seed;
  EXPECT_TRUE(LPResumedBlockFits(*block, h, files_.number));
  struct Damage {
    const char* name;
    void (*apply)(db::GameInfo&);
  };
  const Damage damages[] = {
      {"other league file", [](db::GameInfo& g) { ++g.game.leagueFile; }},
      {"other league", [](db::GameInfo& g) { ++g.game.leagueIdentity; }},
      {"other home team", [](db::GameInfo& g) { g.game.homeTeam = 20; }},
      {"teams swapped", [](db::GameInfo& g) { std::swap(g.game.homeTeam, g.game.awayTeam); }},
  };
  for (const Damage& d : damages) {
    // Each damage is applied to a fresh copy of the good block, so a rejection comes from that one
    // change. Team 20 is not in this league, whose teams are 4 to 7.
    auto copy = std::make_unique<db::GameInfo>(*block);
    d.apply(*copy);
    EXPECT_FALSE(LPResumedBlockFits(*copy, h, files_.number)) << d.name;
  }
  // Index 2 has the same two teams as the block, but with home and away swapped, so the sides have
  // to be compared as well.
  header().currentGameIndex = 2;
  EXPECT_FALSE(LPResumedBlockFits(*block, h, files_.number)) << "index of another game";
  header().currentGameIndex = 5000;
  EXPECT_FALSE(LPResumedBlockFits(*block, h, files_.number)) << "index past the schedule";
}

TEST_F(NextGameTest, AnUnreadableSavedGameIsOfferedAgain) {
  ASSERT_TRUE(makeDefault());
  startGame(1);
  // This puts the league in the state a saved game leaves behind: index 1 kept, nothing pending
  // and the saved flag set.
  LPGamePending = 0;
  LHSetFlag(header(), kLHGameSaved, true);
  writeSavedGame(files_.number);  // not a saved game at all
  EXPECT_EQ(LPResumeSavedGame(), -1);
  EXPECT_FALSE(LHGameSaved(header()));
  EXPECT_EQ(LPGamePending, 0);
  const db::LeagueHeader onFile = headerOnFile();
  EXPECT_EQ(onFile.flags & kLHGameSaved, 0);
  // The failed attempt cleared the flag in the file as well as in memory, so the second call
  // returns 0 instead of failing again on the same save.
  EXPECT_EQ(LPResumeSavedGame(), 0) << "nothing left to resume";
}

}  // namespace
