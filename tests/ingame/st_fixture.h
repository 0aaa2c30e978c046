// A game block of zero records handed to the stat-token engine, with
// writers for the statistics records the facts read and a slot filled with
// a marker so that tests see which words a token wrote.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "ingame/stattoken_facts.h"
#include "ingame/tokens.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "sound/commentary.h"
#include "sound/commentary_testseam.h"

inline constexpr int32_t kMarker = 0x5A5A5A;

class STTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initthreads();
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 4 << 20, 0), 0);
    }
    STResetState();
    CDMResetState();
    matchstate = MatchState{};
    gSettings.colour = 0;
    playsettings.currentmode = 0;
    game = std::make_unique<db::GameInfo>();
    pggame = game.get();
    mark();
  }
  void TearDown() override {
    STResetState();
    pggame = nullptr;
    playsettings.currentmode = 0;
    gSettings.colour = 0;
  }

  // Every word of the game flow's slot set to the marker.
  void mark() {
    for (int32_t& w : stattokenslot.words) w = kMarker;
    stattokenslot.subject = kMarker;
  }
  // The slot's words as a vector, up to the first marker.
  std::vector<int32_t> written() const {
    std::vector<int32_t> out;
    for (int32_t w : stattokenslot.words) {
      if (w == kMarker) break;
      out.push_back(w);
    }
    return out;
  }

  // A league game (mode byte and front-end mode of a season), optionally in
  // the playoffs.
  void league(bool playoffs = false) {
    game->game.mode = 3;
    playsettings.currentmode = 3;
    game->game.gameKind = playoffs ? 2 : 1;
  }

  static void put16(void* record, int offset, int value) {
    const int16_t v = static_cast<int16_t>(value);
    std::memcpy(static_cast<uint8_t*>(record) + offset, &v, 2);
  }
  static void put8(void* record, int offset, int value) {
    static_cast<uint8_t*>(record)[offset] = static_cast<uint8_t>(value);
  }
  db::CareerStats& career(int side, int slot) { return game->career[side][slot]; }
  db::SeasonStats& season(int side, int slot) { return game->season[side][slot]; }
  PlayerGameStats& line(int side, int slot) { return game->stats.players[side][slot]; }
  db::TeamStatsRecord& team(int side) {
    return *reinterpret_cast<db::TeamStatsRecord*>(&game->teamStats[side]);
  }
  // Field f of a stat line at a record offset.
  static void putline(void* record, int offset, int field, int value) { put16(record, offset + 2 * field, value); }

  int po() const { return PGIsPlayoffGame() ? 1 : 0; }
  int skatergrade(int fact, int side = 0, int slot = 0) {
    return stskaterpredicates[fact] ? stskaterpredicates[fact](line(side, slot), career(side, slot), season(side, slot), po()) : 0;
  }
  int goaliegrade(int fact, int side = 0, int slot = 18) {
    return stgoaliepredicates[fact] ? stgoaliepredicates[fact](line(side, slot), career(side, slot), season(side, slot), po()) : 0;
  }
  int teamgrade(int fact, int side = 0) {
    return stteampredicates[fact] ? stteampredicates[fact](game->stats.teams[side], team(side), *game, side) : 0;
  }
  std::vector<int32_t> skateremit(int fact, int side = 0, int slot = 0) {
    mark();
    stskateremitters[fact](line(side, slot), career(side, slot), season(side, slot), po(), 20 * side + slot);
    return written();
  }
  std::vector<int32_t> goalieemit(int fact, int side = 0, int slot = 18) {
    mark();
    stgoalieemitters[fact](line(side, slot), career(side, slot), season(side, slot), po(), 20 * side + slot);
    return written();
  }
  std::vector<int32_t> teamemit(int fact, int side = 0) {
    mark();
    stteamemitters[fact](game->stats.teams[side], team(side), *game, side, po());
    return written();
  }
  // The commentary posts recorded since the last call.
  std::vector<std::string> posts() {
    std::vector<std::string> out = commentarycalls();
    commentarycalls().clear();
    return out;
  }

  std::unique_ptr<db::GameInfo> game;
};

// Record offsets of the lines the facts read.
inline constexpr int kCareerReg = 20, kCareerPO = 44, kTeamReg = 68, kTeamPO = 92, kLastGame = 116;
inline constexpr int kSeasonReg = 4, kSeasonPO = 28;
inline constexpr int kGoCareerReg = 20, kGoCareerPO = 52, kGoTeamReg = 84, kGoTeamPO = 116,
                     kGoLastGame = 148, kGoSeasonReg = 4, kGoSeasonPO = 36;

// Name of a parameterised case from its name field.
template <class T>
std::string stcasename(const ::testing::TestParamInfo<T>& info) {
  return testutil::case_name(info.param.name);
}
