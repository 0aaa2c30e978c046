#include "match/plaingame.h"

#include <cstdio>
#include <cstring>

#include "match/lineup.h"

namespace {

// Position classes of the player word (bits 0-2).
constexpr uint32_t kCentre = 1;
constexpr uint32_t kLeftWing = 2;
constexpr uint32_t kRightWing = 3;
constexpr uint32_t kDefence = 4;
constexpr uint32_t kGoalie = 5;

// Roster slots of the team record the line-up is made on: dressed skaters
// 0-17 keep their index, the goalies 18 and 19 take goalie slots 25 and 26.
constexpr int kFirstGoalieSlot = 25;
// A player number outside the cached ratings: every plain player rates the
// same, whatever league happens to be loaded.
constexpr uint32_t kNoCachedPlayer = 0x1FFF;

// The complete line table (power plays, penalty kills, extra attackers) of
// a plain roster from its lines and pairs, through the automatic line-up.
void filllines(db::TeamBlock& team, const uint32_t* positions) {
  db::TeamRecord record{};
  for (int d = 0; d < db::kDressed; ++d) {
    const int slot = d < 18 ? d : kFirstGoalieSlot + d - 18;
    record.roster[slot] = db::makeRosterWord(kNoCachedPlayer, positions[d], 0, 0, 0);
  }
  for (int e = 0; e < db::kLineEntries; ++e) {
    const uint8_t d = team.lines[e];
    record.lines[e] = d < 18 ? d : (d < db::kDressed ? static_cast<uint8_t>(kFirstGoalieSlot + d - 18) : d);
  }
  LINEUPAuto(&record);
  LINEUPSetCompareTeam(nullptr);
  for (int e = 0; e < db::kLineEntries; ++e) {
    const uint8_t slot = record.lines[e];
    team.lines[e] = slot < 18 ? slot : (slot >= kFirstGoalieSlot && slot < kFirstGoalieSlot + 2
                                            ? static_cast<uint8_t>(18 + slot - kFirstGoalieSlot)
                                            : db::kLineEmpty);
  }
}

// Copies as much of the text as fits, always terminated.
void copytext(char* target, size_t size, const char* text) {
  std::memset(target, 0, size);
  const size_t n = std::strlen(text);
  std::memcpy(target, text, n < size ? n : size - 1);
}

void buildteam(db::TeamBlock& team, int number) {
  std::memset(&team, 0, sizeof team);
  team.team = static_cast<uint8_t>(number);
  char text[40];
  std::snprintf(text, sizeof text, "TEAM %d", number);
  copytext(team.name, sizeof team.name, text);
  copytext(team.textName, sizeof team.textName, text);
  std::snprintf(text, sizeof text, "T%02d", number % 100);
  copytext(team.code, sizeof team.code, text);
  copytext(team.arena, sizeof team.arena, "ARENA");
  copytext(team.location, sizeof team.location, "HOME");
  // Strategies 1 each, checking and shooting level 3.
  team.strategy = 0x55u | (3u << 8) | (3u << 11);

  std::memset(team.lines, db::kLineEmpty, sizeof team.lines);
  for (int entry = 0; entry < 18; ++entry) team.lines[entry] = static_cast<uint8_t>(entry);
  team.lines[db::kStartingGoalieEntry] = 18;
  team.lines[db::kStartingGoalieEntry + 1] = 19;

  uint32_t positions[db::kDressed];
  for (int slot = 0; slot < db::kDressed; ++slot) {
    db::DressedPlayer& p = team.player[slot];
    uint32_t position = kDefence;
    if (slot < 12) position = slot % 3 == 0 ? kLeftWing : (slot % 3 == 1 ? kCentre : kRightWing);
    if (slot >= 18) position = kGoalie;
    positions[slot] = position;
    p.word0 = static_cast<uint32_t>(number * 32 + slot) & 0xFFF;
    p.word1 = position;
    std::snprintf(text, sizeof text, "PLAYER%d", slot + 1);
    copytext(p.firstName, sizeof p.firstName, text);
    std::snprintf(text, sizeof text, "T%dP%d", number, slot + 1);
    copytext(p.lastName, sizeof p.lastName, text);
    p.number = static_cast<uint8_t>(slot + 2);
    // Every 4-bit rating 8 (of 15).
    p.ai.word[0] = 0x88888888u;
    p.ai.word[1] = 0x88888888u;
    p.ai.word[2] = 0x88888888u;
  }
  filllines(team, positions);
}

}  // namespace

void PGBuildPlainGame(db::GameInfo& block, int hometeam, int awayteam, uint32_t rules, uint32_t seed) {
  std::memset(&block, 0, sizeof block);
  db::ConstructedGame& g = block.game;
  g.version = db::kGameVersion;
  copytext(g.leagueName, sizeof g.leagueName, "EXHIBITION");
  g.mode = 0;
  g.gameKind = 0;
  g.netRole = 0;
  g.arena = static_cast<uint8_t>(hometeam % 29);
  g.homeTeam = static_cast<uint8_t>(hometeam);
  g.awayTeam = static_cast<uint8_t>(awayteam);
  g.source = 0;
  buildteam(g.side[0], hometeam);
  buildteam(g.side[1], awayteam);
  g.rules = rules;
  g.localMachine = 1;
  g.seed = seed;
}
