// Awards (AW*): the winners of a finished season or playoffs-only league,
// recomputed from the league's statistics each time they are asked for.
//
// This header holds the award table, the winner records and their
// computation over plain league records (header, team rosters, team and
// player statistics), the fixed history of six past seasons, and the small
// conversions the screen shows (photo number, averages, band colour).
// Nothing here writes the league.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/dbrecords.h"

inline constexpr int kAwards = 16;
inline constexpr int kAwardHistorySeasons = 6;

enum AwardKind : uint8_t {
  kAwardSkater = 1,
  kAwardGoalie = 2,
  kAwardSkaterOrGoalie = 3,
  kAwardTeam = 4,
};

struct AwardDef {
  int32_t ladderText;
  char trophyTag[5];
  int32_t descriptionText;
  uint8_t kind;
};
extern const std::array<AwardDef, kAwards> AwardTable;

// One award's winner. For team awards the block holds the team's season
// totals (games, wins, losses, ties first) and value[] its playoff wins,
// losses and ties; for player awards the block is a copy of the statistics
// block the award was decided on (24 bytes of a skater, 32 of a goalie).
#pragma pack(push, 1)
struct AwardWinner {
  int16_t team;       // league team number, -1 no winner
  int16_t player;     // player number
  int16_t position;   // position class; 0 while no player holds it
  int16_t uniform;
  int16_t value[3];
  uint8_t block[32];
};
#pragma pack(pop)
static_assert(sizeof(AwardWinner) == 46);
static_assert(offsetof(AwardWinner, value) == 8);
static_assert(offsetof(AwardWinner, block) == 14);

using AwardWinners = std::array<AwardWinner, kAwards>;

// What the computation reads: the league header, the team records indexed
// by team number (rosters), the team statistics indexed by team number and
// the season statistics indexed by player number. Teams or players beyond
// the given tables are not considered.
struct AwardLeague {
  const db::LeagueHeader* header = nullptr;
  std::span<const db::TeamRecord> teams;
  std::span<const db::TeamStats> teamStats;
  std::span<const db::SeasonStats> playerStats;
};

// The awards a league offers: 0..3 in a playoffs-only league, all 16 in a
// season league.
int AWAwardCount(const db::LeagueHeader& h);
AwardWinners AWComputeWinners(const AwardLeague& league);

// The candidate tests: each replaces the winner record when the candidate
// beats it (an exact tie keeps the earlier holder). 'block' points at the
// candidate's statistics block (skater or goalie), 'seasonGames' is the
// league's season game count (the average award's threshold).
void AWTryGoals(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryGoalsPoints(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryPoints(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryDefencePoints(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryForwardCounter(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryRookiePoints(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryStarsSkater(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryComposite(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryPointsPerPenalty(AwardWinner& w, const db::SkaterStatBlock& b, uint32_t roster, int team);
void AWTryStarsGoalie(AwardWinner& w, const db::GoalieStatBlock& b, uint32_t roster, int team);
void AWTryGoalieWins(AwardWinner& w, const db::GoalieStatBlock& b, uint32_t roster, int team);
void AWTryGoalieAverage(AwardWinner& w, const db::GoalieStatBlock& b, uint32_t roster, int team,
                        int seasonGames);
// Games a goalie must exceed for the average award: trunc((games / 13) x 0.6)
// with the division integral.
int AWGoalieThreshold(int seasonGames);

// Texts shown in place of a winner's name: for a team award without a team,
// and for a player award nobody won.
inline constexpr int32_t kAWTextNoTeam = 1220;
inline constexpr int32_t kAWTextNoPlayer = 1221;
// The text of an award's winner line when it has no winner.
int32_t AWNoWinnerText(int award);

// Photo number of a raw player's second word (bits 3-14), at most 2000.
int AWPhotoNumber(uint32_t rawWord1);
// "%d.%02d" of a stored average x 100, "%d.%01d" of a fraction x 1000 in
// tenths; negative stored values read as 0.
std::string AWFormatAverage(int16_t value);
std::string AWFormatSaveFraction(int16_t value);
// Band colour (0xFF000000 + RGB) of a winner's team; a neutral grey when the
// award has no winner or the team number is outside the colour table.
uint32_t AWBandColour(int team);

// The description split at each '^': at most six lines of at most 99
// characters (longer lines are cut).
struct AWDescription {
  std::array<std::string, 6> line;
  int32_t count = 0;
};
AWDescription AWSplitDescription(const char* text);

// The statistics rows under a winner: labels (text ids) centred at the x
// positions, and one row of values for a season or playoff block.
struct AWStatColumns {
  std::span<const int32_t> label;
  std::span<const int32_t> x;
};
AWStatColumns AWTeamColumns();
AWStatColumns AWSkaterColumns();
AWStatColumns AWGoalieColumns();
std::vector<std::string> AWTeamRow(const db::TeamTotals& t);
std::vector<std::string> AWSkaterRow(const db::SkaterStatBlock& b);
std::vector<std::string> AWGoalieRow(const db::GoalieStatBlock& b);

// The fixed history: season labels and for each award six past winners
// (persons for player awards, clubs for team awards), invented and the same
// on every run.
extern const std::array<const char*, kAwardHistorySeasons> AwardSeasons;
const std::string& AWPastWinner(int award, int season);
// The six history lines "%s %s" of an award.
std::array<std::string, kAwardHistorySeasons> AWFormatHistory(int award);

// ---- the screen (awards_screen.cpp) ---------------------------------------------

struct GUIObject;

// Enter task (queued by the next-game screen; removes itself) and exit task.
int32_t AWOpen(int32_t arg);
int32_t AWClose(int32_t arg);
// Paint hook: bands, trophy, logo, texts and statistics rows.
void AWDraw();
// The award ladder (events 12 and 17): the ladder's entry becomes the award
// shown.
int32_t AWSelect(GUIObject* object, int32_t event);
// The accept corner button (event 17): the screen's exit and the next-game
// screen are queued.
int32_t AWDone(GUIObject* object, int32_t event);

// What the open screen shows (null while closed), for tests.
struct AWView {
  int32_t award;             // the award shown
  int32_t awards;            // awards offered: 4 or 16
  bool season;               // a season league: rows of the regular season exist
  AwardWinners winners;
  std::string name;          // the winner line
  AWDescription description;
  std::array<std::string, kAwardHistorySeasons> history;
  bool trophy;               // the award's trophy shape was found
  bool captions;             // the row captions are shown
  GUIObject* ladder;
  int32_t photo = -1;        // the winner's photo shown (2000 in place of a missing one), -1 none
};
const AWView* AWCurrent();
