// The rules of the next-game screen (nextgame.h).
#include "league/nextgame.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "arena/replay.h"
#include "cmn/random.h"
#include "frontend/frontend.h"
#include "league/allstars.h"
#include "league/gamerecord.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "match/playgame.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/resfile.h"
#include "shell/rffile.h"
#include "shell/strings.h"

using db::GameInfo;
using db::LeagueHeader;
using db::SchedGame;

// Takes the user team from one league game to the next: it finds the next unplayed record, hands
// the game to a match or simulates it, and writes the result back. LPEnter is the way in: it
// settles the match that just ended, then resumes a saved game or prepares the next one for the
// screen. LPBeginGame sets LPGamePending and LPStoreResult acts only while it is set, so a result
// is taken once per game begun or resumed. The functions share the loaded header, chiefly
// currentGame and currentGameIndex, and fetch it again with LHLoaded after calls that move the
// league on.
uint8_t LPGamePending = 0;
// Set by LPPrepareNextGame and read by LPPlayRefusal, so the answer is only as fresh as the last
// preparation.
int LPNextGameState = kLPNoGame;

namespace {

constexpr int32_t kTextLastResult = 707;
// Byte 244 of a team entry in a client's copy: 1 the game is checked out
// to this machine, 2 played and waiting to be uploaded.
constexpr uint8_t kGameCheckedOutHere = 1;
constexpr uint8_t kGamePlayedToUpload = 2;

bool slotInLeague(const LeagueHeader& h, int slot) { return slot >= 0 && slot < LHTeams(h); }

// Null when the slot holds no team number below 48 or the team cache is not loaded; callers must
// check.
const db::RawTeam* teamOfSlot(const LeagueHeader& h, int slot) {
  const uint8_t team = LHSlotTeam(h, slot);
  return team < 48 && g_dbCaches.rawTeams ? &g_dbCaches.rawTeams[team] : nullptr;
}

// Stays -1 when DB_currentLeagueName does not set a number.
int leagueFileNumber() {
  int number = -1;
  DB_currentLeagueName(&number);
  return number;
}

// After a game of the user team is stored: the teams are free for their
// next pairing and the league moves on to the user team's next game.
void advanceHeldLeague(LeagueHeader& h, const SchedGame& game) {
  // A pairing counts for one game only. Were the flags left set, LPPrepareNextGame would take the
  // following game as ready without a new pairing.
  LPUnpairTeam(game.home);
  LPUnpairTeam(game.away);
  SNNextGame(h.userSlot, 1);
  SNProcessResults();
  SNSimPlayoffCPU();
  // The steps above may have started the playoffs, which changes the schedule that counts as
  // current, so the user team's next game is looked up a second time.
  const LeagueHeader* now = LHLoaded();
  if (now && LHPlayoffsStarted(*now)) SNNextGame(now->userSlot, 1);
}

// The client's counterpart of advanceHeldLeague: the league is not moved on here. Overwriting the
// checked-out state also makes checkedOutHere false for the user's team, so LPPlayRefusal then
// turns down a further league game.
void markPlayedOnClient(LeagueHeader& h, const SchedGame& game) {
  for (int slot : {int{game.home}, int{game.away}})
    if (slotInLeague(h, slot)) h.team[slot].gameState = kGamePlayedToUpload;
  SNProcessResults();
}

// The current game index names an unplayed record of the current schedule
// between the game's own two teams.
bool indexFits(const LeagueHeader& h, const GameInfo& game, int32_t index) {
  const std::span<SchedGame> sched = LHCurrentSchedule(h);
  if (index < 0 || static_cast<size_t>(index) >= sched.size()) return false;
  const SchedGame& g = sched[static_cast<size_t>(index)];
  if (!SGReal(g) || !SGUnplayed(g)) return false;
  // Slots are translated to teams before comparing, because the game block holds team numbers and
  // the schedule holds slots.
  return LHSlotTeam(h, g.home) == game.game.homeTeam && LHSlotTeam(h, g.away) == game.game.awayTeam;
}

// Checks come first and change nothing in the header, so Refused leaves the league as it was.
// Failed also returns before LPGamePending is cleared, so the result can still be stored by a
// later call. Only after the record is written are the flags, the index and the saved game file
// cleared.
LPStored storePlayed(LeagueHeader& h, const GameInfo& game) {
  const int32_t index = h.currentGameIndex;
  if (!indexFits(h, game, index)) return LPStored::Refused;
  const int playoffs = LHPlayoffsStarted(h) ? 1 : 0;
  // Taken by value: the record is validated against the game as scheduled, and the same copy still
  // names both slots after the schedule has been written.
  const SchedGame scheduled = LHCurrentSchedule(h)[static_cast<size_t>(index)];
  auto record = std::make_unique<db::SGD>();
  if (DB_postGameUpdate(&game, record.get()) != DB_OK) return LPStored::Refused;
  if (DB_validateGameRecord(record.get(), &scheduled, &h) != 0) return LPStored::Refused;
  if (DB_writeGameRecord(playoffs, record.get(), static_cast<uint32_t>(index)) != DB_OK) return LPStored::Failed;
  LPGamePending = 0;
  LHSetFlag(h, kLHGameSaved, false);
  h.currentGameIndex = 0;
  LPDeleteSavedGame(leagueFileNumber());
  if (LHHeldHere(h))
    advanceHeldLeague(h, scheduled);
  else
    markPlayedOnClient(h, scheduled);
  return LPStored::Stored;
}

// Keeps a score within 0 to 99 before narrowing to a byte: -1 becomes 0 and 120 becomes 99.
uint8_t clampGoals(int32_t goals) { return static_cast<uint8_t>(goals < 0 ? 0 : goals > 99 ? 99 : goals); }

// Both scores must still hold the unplayed mark, so the game stops being due once a result is
// stored. The day tested is that of the user team's next game, not a calendar date.
bool allStarDue(const LeagueHeader& h, const SchedGame& next) {
  return next.day > kDayAllStarBefore && h.allStarHomeGoals == kLPAllStarUnplayed &&
         h.allStarAwayGoals == kLPAllStarUnplayed && LHType(h) == kLeagueSeason && !LHPlayoffsStarted(h);
}

// The user team's entry byte 244: its game is checked out to this machine.
bool checkedOutHere(const LeagueHeader& h) {
  return slotInLeague(h, h.userSlot) && h.team[h.userSlot].gameState == kGameCheckedOutHere;
}

}  // namespace

// Returns the index of the first match in schedule order, or -1 for no league, no slot or no game
// left. The days are not compared, so the order of the schedule decides.
int LPFindNextGame(int slot, SchedGame* out) {
  const LeagueHeader* h = LHLoaded();
  if (!h || slot == kNoSlot) return -1;
  const std::span<SchedGame> sched = LHCurrentSchedule(*h);
  for (size_t i = 0; i < sched.size(); ++i) {
    const SchedGame& g = sched[i];
    if ((g.home == slot || g.away == slot) && SGUnplayed(g) && SGReal(g)) {
      if (out) *out = g;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void LPUnpairTeam(int slot) {
  LeagueHeader* h = LHLoaded();
  if (!h || !slotInLeague(*h, slot)) return;
  h->team[slot].flags = static_cast<uint8_t>(h->team[slot].flags & ~kLTPaired);
}

bool LPIsAllStar(const SchedGame& game) { return game.home == db::kAllStarHomeSlot; }

// Each scan keeps overwriting 'last', so the latest played game in schedule order remains. The
// text stays empty when the user team has played none.
void LPLastResultText(char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  const LeagueHeader* h = LHLoaded();
  if (!h || h->userSlot == kNoSlot) return;
  const SchedGame* last = nullptr;
  auto scan = [&](std::span<SchedGame> sched) {
    for (const SchedGame& g : sched)
      if (SGReal(g) && !SGUnplayed(g) && (g.home == h->userSlot || g.away == h->userSlot)) last = &g;
  };
  if (LHType(*h) != kLeaguePlayoffsOnly) scan(LHSeasonSchedule(*h));
  // Once the playoffs are under way their last game is the latest result.
  if (LHPlayoffsStarted(*h)) {
    // The season's result is set aside so that it can serve again while the user team has no
    // played playoff game.
    const SchedGame* seasonLast = last;
    last = nullptr;
    scan(LHPlayoffSchedule());
    if (!last) last = seasonLast;
  }
  if (!last) return;
  const db::RawTeam* home = teamOfSlot(*h, last->home);
  const db::RawTeam* away = teamOfSlot(*h, last->away);
  // The codes are cut at four characters, so a code field without a terminator is not read past
  // that length.
  std::snprintf(out, size, "%s:%.4s %d  %.4s %d", STRGet(0, kTextLastResult), home ? home->code : "",
                last->homeGoals, away ? away->code : "", last->awayGoals);
}

// Fills currentGame and LPNextGameState but not currentGameIndex, which LPBeginGame sets when play
// starts. An all-star game that is due goes ahead of the league game found.
void LPPrepareNextGame() {
  LeagueHeader* h = LHLoaded();
  if (!h) {
    LPNextGameState = kLPNoGame;
    return;
  }
  SchedGame next{};
  if (LPFindNextGame(h->userSlot, &next) < 0) {
    LPNextGameState = kLPNoGame;
    return;
  }
  if (allStarDue(*h, next)) {
    ASBuildTeams();
    h = LHLoaded();
    if (!h) return;
    // This game has no record in the schedule. Its home slot is the mark LPIsAllStar looks for,
    // which lets the other functions skip the schedule lookups.
    SchedGame star{};
    star.home = db::kAllStarHomeSlot;
    star.away = kLPAllStarAwaySlot;
    star.homeGoals = star.awayGoals = -1;
    star.day = kDayAllStarGame;
    h->currentGame = star;
    LPNextGameState = kLPPlayable;
    return;
  }
  h->currentGame = next;
  // A record naming a slot outside the league (a damaged file) never counts
  // as ready.
  const bool paired = slotInLeague(*h, next.home) && slotInLeague(*h, next.away) &&
                      LTPaired(h->team[next.home]) && LTPaired(h->team[next.away]);
  LPNextGameState = paired ? kLPPlayable : kLPOpponentNotReady;
}

// The order of the branches matters: a saved game is kept whatever its kind, then an all-star game
// is settled for every other end, and only then do abandoned and played count as league results.
LPStored LPStoreResult(const GameInfo& game) {
  LeagueHeader* h = LHLoaded();
  if (!h || !LPGamePending) return LPStored::Nothing;
  // Says how the match ended.
  const int16_t end = game.game.source;
  LPStored result;
  if (end == kLPEndSaved) {
    LPGamePending = 0;
    LHSetFlag(*h, kLHGameSaved, true);
    if (DB_saveLeague() != DB_OK) return LPStored::Failed;
    return LPStored::Saved;
  } else if (LPIsAllStar(h->currentGame)) {
    // The all-star game records the score of the match as it stood, however
    // it ended (only a saved game is kept for later).
    h->allStarHomeGoals = clampGoals(game.stats.teams[0].goalsfor);
    h->allStarAwayGoals = clampGoals(game.stats.teams[1].goalsfor);
    LPGamePending = 0;
    LHSetFlag(*h, kLHGameSaved, false);
    result = LPStored::AllStar;
  } else if (end == kLPEndAbandoned) {
    LPGamePending = 0;
    result = LPStored::Abandoned;
  } else if (end == kLPEndPlayed) {
    result = storePlayed(*h, game);
    // Returns without saving the header, with the game still pending.
    if (result == LPStored::Failed) return result;
    if (result == LPStored::Refused) {
      // Nothing of this game can be stored; it is offered again.
      LPGamePending = 0;
      LHSetFlag(*h, kLHGameSaved, false);
    }
  } else {
    // An end state no match writes: treated as abandoned.
    LPGamePending = 0;
    result = LPStored::Abandoned;
  }
  // Storing a played game can move the whole league on, so the header is looked up again before it
  // is saved.
  h = LHLoaded();
  if (h && DB_saveLeague() != DB_OK) return LPStored::Failed;
  return result;
}

// The file number and the seed must both match, so a block from another league under the same file
// number is turned down. For a league game, the record at currentGameIndex must also be unplayed
// and agree with currentGame and with the block's teams.
bool LPResumedBlockFits(const GameInfo& game, const LeagueHeader& h, int leagueFile) {
  const db::ConstructedGame& g = game.game;
  if (g.leagueFile != leagueFile || g.leagueIdentity != h.seed) return false;
  const SchedGame& cur = h.currentGame;
  if (LPIsAllStar(cur)) return g.homeTeam == db::kAllStarHomeSlot && g.awayTeam == kLPAllStarAwaySlot;
  const std::span<SchedGame> sched = LHCurrentSchedule(h);
  const int32_t index = h.currentGameIndex;
  if (index < 0 || static_cast<size_t>(index) >= sched.size()) return false;
  const SchedGame& s = sched[static_cast<size_t>(index)];
  if (!SGReal(s) || !SGUnplayed(s) || s.home != cur.home || s.away != cur.away) return false;
  return LHSlotTeam(h, s.home) == g.homeTeam && LHSlotTeam(h, s.away) == g.awayTeam;
}

// Returns 0 when no game is saved, 1 when the block is ready to play on, and -1 when the save was
// unusable and has been dropped.
int LPResumeSavedGame() {
  LeagueHeader* h = LHLoaded();
  if (!h || !LHGameSaved(*h)) return 0;
  const int number = leagueFileNumber();
  GameInfo& block = FEGameBlock();
  // Set before the read, as the block checked afterwards is this same one.
  pggame = &block;
  if (HLTReadGameBlock(number, 1) == 0 && LPResumedBlockFits(block, *h, number)) {
    LPGamePending = 1;
    return 1;
  }
  // A saved game that cannot be read or is not this league's current game
  // is never played: the game is offered again from its start.
  std::memset(static_cast<void*>(&block), 0, sizeof block);
  LHSetFlag(*h, kLHGameSaved, false);
  DB_saveLeague();
  return -1;
}

// The finished match is stored before a saved game is looked for, and the next game is prepared
// last, once results and pairings are up to date.
LPEntry LPEnter(const GameInfo& game, LPStored* stored, int32_t* message) {
  if (stored) *stored = LPStored::Nothing;
  if (message) *message = 0;
  if (!LHLoaded()) return LPEntry::NoLeague;
  SNClearHubMode();
  const LPStored result = LPStoreResult(game);
  if (stored) *stored = result;
  if (message) *message = LPStoredMessage(result);
  // Must come before the resume step: the saved flag has just been set, and the game the player
  // left would otherwise start again at once.
  if (result == LPStored::Saved) return LPEntry::Exhibition;
  const int resumed = LPResumeSavedGame();
  if (resumed == 1) return LPEntry::Resume;
  // Replaces a message about storing, since there is room for only one.
  if (resumed < 0 && message) *message = kLPTextBadResume;
  LeagueHeader* h = LHLoaded();
  if (!h) return LPEntry::NoLeague;
  if (LHHeldHere(*h) && h->userSlot != kNoSlot) {
    SNNextGame(h->userSlot, 1);
    SNProcessResults();
    SNSimPlayoffCPU();
    h = LHLoaded();
    if (h && LHPlayoffsStarted(*h)) SNNextGame(h->userSlot, 1);
  }
  LPPrepareNextGame();
  return LPEntry::Show;
}

int32_t LPStoredMessage(LPStored stored) {
  return stored == LPStored::Refused || stored == LPStored::Failed ? kLPTextWriteFailed : 0;
}

// Looks the game up again to get its index, which storePlayed and LPResumedBlockFits need to find
// the record. An all-star game has no record, so its index is left alone. Returns -1 when there is
// nothing to play.
int LPBeginGame() {
  LeagueHeader* h = LHLoaded();
  if (!h) return -1;
  if (!LPIsAllStar(h->currentGame)) {
    SchedGame next{};
    const int index = LPFindNextGame(h->userSlot, &next);
    if (index < 0) return -1;
    h->currentGame = next;
    h->currentGameIndex = index;
  }
  LPGamePending = 1;
  return 0;
}

// Returns 0 when the game may be played, else the text to show. A league game needs the league
// held here or the game checked out to this machine; the all-star game is exempt.
int32_t LPPlayRefusal() {
  const LeagueHeader* h = LHLoaded();
  if (!h || h->userSlot == kNoSlot) return kLPTextNoGames;
  if (!LPIsAllStar(h->currentGame) && !LHHeldHere(*h) && !checkedOutHere(*h)) return kLPTextNotHere;
  if (LPNextGameState == kLPOpponentNotReady) return kLPTextNotReady;
  if (LPNextGameState == kLPNoGame) return kLPTextNoGames;
  return 0;
}

// Returns 0 when simulated, -1 when there is no game, and 2 when the game could not be built or
// simulated. LPGamePending is not used, as SNSimGame gets the index directly and LPStoreResult has
// no part in it.
int LPSimNextGame() {
  LeagueHeader* h = LHLoaded();
  if (!h) return -1;
  SchedGame next{};
  const int index = LPFindNextGame(h->userSlot, &next);
  if (index < 0) return -1;
  h->currentGame = next;
  auto block = std::make_unique<GameInfo>();
  std::memset(static_cast<void*>(block.get()), 0, sizeof(GameInfo));
  if (!DB_constructGameFor(block.get(), next)) return 2;
  if (SNSimGame(block.get(), index) != DB_OK) return 2;
  h = LHLoaded();
  if (!h) return 2;
  if (LHHeldHere(*h))
    advanceHeldLeague(*h, next);
  else
    markPlayedOnClient(*h, next);
  return 0;
}

int LPSimulate() {
  LeagueHeader* h = LHLoaded();
  if (!h || h->userSlot == kNoSlot) return -1;
  if (LPIsAllStar(h->currentGame)) {
    // Each score is drawn separately from 0 to 9, so a tie can come out.
    h->allStarHomeGoals = static_cast<uint8_t>(random32() % 10);
    h->allStarAwayGoals = static_cast<uint8_t>(random32() % 10);
    // Prepared before saving, so that the file already holds the game that follows.
    LPPrepareNextGame();
    return DB_saveLeague() == DB_OK ? 0 : 2;
  }
  const int result = LPSimNextGame();
  // Runs after a failure too, so the screen's state matches the league; the simulation's result is
  // what is returned.
  LPPrepareNextGame();
  return result;
}

bool LPSavedGamePath(int leagueFile, char* out, size_t size) {
  if (!out || size == 0) return false;
  const std::string path = RFUserFilePath(leagueFile, "GAM");
  // The terminator needs room as well: with a buffer of 300, a path of 299 characters fits and one
  // of 300 is refused.
  if (path.empty() || path.size() >= size) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

void LPDeleteSavedGame(int leagueFile) {
  char path[300];
  if (LPSavedGamePath(leagueFile, path, sizeof path)) filedelete(path);
}

// Clears only these two globals; the loaded league is not touched.
void LPReset() {
  LPGamePending = 0;
  LPNextGameState = kLPNoGame;
}
