// A hand-built game block for the simulator: two full teams with lines,
// units and goalies, ratings that differ by slot, and last-season lines for
// every dressed player.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "shell/dbrecords.h"
#include "shell/gameinfo.h"

namespace simtest {

// Builds deterministic input for the simulator tests: a zeroed game block with two dressed teams
// and a matching table of last-season records. Ratings come from key and value pairs written into
// an otherwise zero record. The block and the table meet through the player number, side x 20 +
// slot, so changing that numbering in one means changing it in the other.
inline db::AIRec ratings(std::initializer_list<std::pair<int, int>> values) {
  db::AIRec ai{};
  for (auto [k, v] : values) db::aiSetRating(ai, k, static_cast<uint32_t>(v));
  return ai;
}

// rules: penalty frequency in bits 0-2, period code in bits 16-17.
inline std::unique_ptr<db::GameInfo> gameBlock(uint32_t rules, int homeTeam = 5, int awayTeam = 7) {
  auto g = std::make_unique<db::GameInfo>();
  // Clears padding too, so two blocks built alike can be compared with memcmp.
  std::memset(g.get(), 0, sizeof(db::GameInfo));
  g->game.rules = rules;
  g->game.homeTeam = static_cast<uint8_t>(homeTeam);
  g->game.awayTeam = static_cast<uint8_t>(awayTeam);
  const int teams[2] = {homeTeam, awayTeam};
  for (int s = 0; s < 2; ++s) {
    db::TeamBlock& t = g->game.side[s];
    t.team = static_cast<uint8_t>(teams[s]);
    // 255 marks an unused entry; 28-37 and 46-51 keep it after the copies below.
    std::memset(t.lines, 255, sizeof(t.lines));
    for (int e = 0; e < 18; ++e) t.lines[e] = static_cast<uint8_t>(e);  // lines, then pairs
    const uint8_t pp[10] = {0, 1, 2, 12, 13, 3, 4, 5, 14, 15};
    const uint8_t pk[8] = {0, 1, 12, 13, 3, 4, 14, 15};
    std::memcpy(t.lines + 18, pp, sizeof pp);
    std::memcpy(t.lines + 38, pk, sizeof pk);
    t.lines[52] = 18;
    t.lines[53] = 19;
    for (int slot = 0; slot < db::kDressed; ++slot) {
      db::DressedPlayer& p = t.player[slot];
      // Index into the lastSeason table: away slot 3 is 23.
      p.word0 = static_cast<uint32_t>(s * 20 + slot);
      p.word1 = slot < 12 ? 1u : slot < 18 ? 4u : 5u;
      // Spreads ratings over 5..14 without randomness: away slot 4 gets 5 + 31 % 10 = 6.
      const int v = 5 + (slot * 7 + s * 3) % 10;
      p.ai = ratings({{3, v}, {4, 15 - v / 2}, {5, slot % 4}, {6, v}, {12, 9}, {13, 2},
                      {14, 8}, {15, 9}, {16, v}, {17, 10}, {20, 4 + slot % 8}});
    }
  }
  return g;
}

// Last-season lines for player numbers 0..39 (side x 20 + slot).
inline std::vector<db::SeasonStats> lastSeason() {
  std::vector<db::SeasonStats> out(40);
  for (int i = 0; i < 40; ++i) {
    db::SeasonStats& r = out[static_cast<size_t>(i)];
    std::memset(&r, 0, sizeof r);
    const int slot = i % 20;
    if (slot < 18) {
      db::SkaterStatBlock& b = r.skater.season;
      b.games = static_cast<int16_t>(50 + slot);
      b.goals = static_cast<int16_t>(4 + slot % 9 * 3);
      b.assists = static_cast<int16_t>(8 + slot % 5 * 6);
      b.shots = static_cast<int16_t>(60 + slot * 8);
      b.pim = static_cast<int16_t>(10 + slot * 4);
      b.ppGoals = static_cast<int16_t>(1 + slot % 6);
      b.shGoals = static_cast<int16_t>(slot % 3);
      r.skater.playoffs = b;
      // Same totals over 12 games, so playoff rates per game are much higher.
      r.skater.playoffs.games = 12;
    } else {
      r.goalie.season.games = 45;
      // Only slots 18 and 19 arrive here, giving 620 and 640.
      r.goalie.season.gaa100 = static_cast<int16_t>(260 + 20 * slot);
    }
  }
  return out;
}

}  // namespace simtest
