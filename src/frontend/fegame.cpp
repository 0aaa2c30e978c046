// Starting a game from the front end: the game block, the pre-game
// announcer's arguments and the intro hand-over to the match.
#include <array>
#include <cstring>

#include "cmn/timer.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "frontend/matchup.h"
#include "league/leaguerecords.h"
#include "match/playgame.h"
#include "shell/dbdate.h"
#include "shell/gameinfo.h"
#include "shell/gamemain.h"
#include "sound/announcer.h"
#include "sound/streamer.h"

int FEIntroDone = 0;

namespace {

db::GameInfo gameblock{};

// Conference bits (8 or 4) of each club's alignment entry.
constexpr std::array<uint8_t, 26> kClubConference = {8, 4, 4, 8, 4, 8, 8, 8, 8, 8, 4, 8, 4,
                                                     4, 4, 4, 4, 4, 8, 4, 8, 8, 4, 8, 8, 4};

// The 15 bracket pairings of the playoffs, in walking order.
constexpr std::array<std::array<uint8_t, 2>, 15> kBracketPairs = {{{0, 7},
                                                                   {1, 6},
                                                                   {2, 5},
                                                                   {3, 4},
                                                                   {8, 15},
                                                                   {9, 14},
                                                                   {10, 13},
                                                                   {11, 12},
                                                                   {16, 19},
                                                                   {17, 18},
                                                                   {20, 23},
                                                                   {21, 22},
                                                                   {24, 25},
                                                                   {26, 27},
                                                                   {28, 29}}};

constexpr uint8_t kPlayoffsStarted = 0x10;

int32_t conference(int32_t club) {
  return club >= 0 && club < static_cast<int32_t>(kClubConference.size()) ? kClubConference[static_cast<size_t>(club)]
                                                                          : 0;
}

// The game stage of the block: bits 14-17 of the home side's strategy word.
int32_t gamestage(const db::ConstructedGame& g) { return static_cast<int32_t>((g.side[0].strategy >> 14) & 0xF); }

int32_t seriesgame(const db::ConstructedGame& g, int32_t mode, const db::LeagueHeader* league) {
  if (league == nullptr) return 0;
  const bool playoffs = mode == FEMODE_PLAYOFFS || (mode == FEMODE_SEASON && (league->flags & kPlayoffsStarted) != 0);
  if (!playoffs) return 0;
  int32_t game = 0;
  for (const auto& pair : kBracketPairs) {
    const uint8_t first = league->bracket[pair[0]], second = league->bracket[pair[1]];
    // Bracket entries are league slots read from the file: a slot past the
    // slot table names no team.
    if (first >= sizeof league->slotTeam) continue;
    const int32_t team = league->slotTeam[first];
    if ((team == g.homeTeam || team == g.awayTeam) && first != second)
      game = league->seriesWins[pair[0]] + league->seriesWins[pair[1]] + 1;
  }
  return game;
}

}  // namespace

db::GameInfo& FEGameBlock() { return gameblock; }

int32_t FEIntroSituation(const db::ConstructedGame& g, int32_t mode, const db::LeagueHeader* league) {
  const int32_t h = g.homeTeam, r = g.awayTeam;
  if (h == 26 || h == 27 || r == 26 || r == 27) return 10;
  if (mode == FEMODE_EXHIBITION) return 9;
  if (mode == FEMODE_SHOOTOUT) return 23;
  if (mode == FEMODE_SEASON && league != nullptr && (league->flags & kPlayoffsStarted) == 0) return 8;
  if (mode == FEMODE_GROUPLEAGUE) {
    const int32_t stage = gamestage(g);
    return stage == 5 ? 14 : stage == 6 ? 13 : 11;
  }
  if (league == nullptr) return 9;
  const int32_t conf = conference(h);
  switch (league->round) {
    case 0:
      return conf == 8 ? 6 : conf == 4 ? 7 : 9;
    case 1:
      return conf == 8 ? 4 : conf == 4 ? 5 : 9;
    case 2:
      return conf == 8 ? 2 : conf == 4 ? 3 : 9;
    case 3:
      return 1;
    default:
      return 9;
  }
}

FEIntroArgs FEStartGameArgs(const db::ConstructedGame& g, int32_t mode, const db::LeagueHeader* league) {
  FEIntroArgs a{};
  a.home = g.homeTeam;
  a.road = g.awayTeam;
  a.situation = FEIntroSituation(g, mode, league);
  a.game = seriesgame(g, mode, league);
  a.team = a.home;
  // Before 30 October 1997 a season game between clubs 0 and 24 has an
  // introduction of its own (team index 37).
  const bool pair = (a.home == 0 && a.road == 24) || (a.home == 24 && a.road == 0);
  if (mode == FEMODE_SEASON && pair && g.day < DB_makeDate(1997, 10, 30)) a.team = 37;
  return a;
}

int32_t FEStartGame(int32_t) {
  db::ConstructedGame& g = gameblock.game;
  if (g.netRole == 0) DB_constructGame(&gameblock);
  pggame = &gameblock;
  if (nosoundflag != 0) {
    FEIntroDone = 1;
    FEExitToGame();
    return 0;
  }
  const FEIntroArgs a = FEStartGameArgs(g, FEMode(), LHLoaded());
  AUDStreamSetVolume(0, 20);
  waittickstasks(20);
  AUDStreamShutdown();
  FEIntroDone = 0;
  SpeechArgs args;
  args.v = {a.team, a.game, a.situation, a.road, a.home, 0};
  // The clip codes: the first team's (the home team's own, also for the
  // special introduction), the road team's, the home team's.
  char codes[2][5] = {};
  for (int side = 0; side < 2; ++side) std::memcpy(codes[side], g.side[side].code, sizeof g.side[side].code);
  args.code = {codes[0], codes[1], codes[0]};
  if (FEServicesInUse().AUDSpeechPlay(0, args) != 0) FEIntroDone = 1;
  AUDSpeechSetDoneHook([] { FEIntroSpeechEnd(); });
  FEExitToGame();
  return 0;
}

void FESetIntroDone(int32_t value) { FEIntroDone = value; }

int32_t FEIntroSpeechEnd() {
  if (MUIsShown() != 0) {
    MUDrawScreen();
  } else {
    MUCancelFinal();
  }
  FEAudioShutdown(0);
  return FEIntroDone++;
}
