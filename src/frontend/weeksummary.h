// Week summary (WK*): a league looked back on week by week: the games of a
// week with scores and scorers, the injuries that began in it, and the
// league's trades.
//
// This header holds the week summary's computations over plain league
// records: the week arithmetic over the season and playoff schedules, the
// trade map built from the career records, and the checks that keep values
// read from the league file (injury kinds, player numbers of trades, game
// indexes) inside the tables they index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <span>
#include <vector>

#include "shell/dbrecords.h"

// The schedules as the week summary sees them. A game is named by its
// global index: its season index, or the season game count plus its
// playoff index.
struct WKSchedules {
  std::span<const db::SchedGame> season;   // the season records in use
  std::span<const db::SchedGame> playoffs; // the playoff records
  int32_t gameCount = 0;                   // season game count of the header
  bool playoffsOnly = false;               // league type 4: no season games
  bool playoffsStarted = false;
};
// The schedules of a loaded league's header (the live caches).
WKSchedules WKSchedulesOf(const db::LeagueHeader& h);

// Number of weeks: from the first day to the latest real game, at least 1.
int32_t WKWeekCount(const WKSchedules& s);
// Real games in week w, but at least 1 (an empty week offers one position).
int32_t WKGamesInWeek(const WKSchedules& s, int32_t week);
// Global index of the n-th real game of week w, -1 when there is none.
int32_t WKWeekGame(const WKSchedules& s, int32_t week, int32_t n);
// Day number of the first day of week w (the weeks count from the first
// record of the season schedule, or of the playoffs in a playoffs-only
// league).
int32_t WKWeekFirstDay(const WKSchedules& s, int32_t week);
// Schedule record of a global index; null for an index outside both
// schedules.
const db::SchedGame* WKGameRecord(const WKSchedules& s, int32_t index);

// Trade map: for each trade number 0..count the player number who carries
// it in his career record (+4), -1 where none.
struct WKTrades {
  int32_t count = 0;              // the greatest trade number
  std::vector<int16_t> player;    // count + 1 entries
};
// Career records are read as a byte image of chunk 9 (one record per player
// number); a short chunk is read as far as it holds whole records.
WKTrades WKBuildTrades(std::span<const uint8_t> careerChunk);

// One trade's fields from a career record, each checked: team numbers of 48
// and above are not teams, player numbers outside the league's players are
// dropped (-1).
struct WKTradeInfo {
  int32_t teamLeft = -1;          // team number, -1 when not a team
  int32_t teamJoined = -1;
  int32_t tradedWith[2] = {-1, -1};
  int32_t received[3] = {-1, -1, -1};
};
WKTradeInfo WKReadTrade(std::span<const uint8_t> careerChunk, int32_t player);

// The scorer lines of one side of a game record (side 0 home, 1 away): its
// 18 skaters in roster order, each who scored as "Name" or "Name(goals)",
// two to a line joined by ", ". Player numbers that name no player are
// skipped; 'lastName' gives a player's last name.
std::vector<std::string> WKScorerLines(const db::SGD& game, int side,
                                       const std::function<std::string(int32_t player)>& lastName);

// The injuries page's entries of one week: for each day of the week in
// order, every player number in order whose injury list holds a shown
// injury (kind bit 7) starting that day; at most 9 entries. Injuries whose
// kind names no text are left out.
inline constexpr int kWKInjuryLines = 9;
struct WKInjuryLine {
  uint16_t day;
  int32_t player;
  int32_t length;
  int32_t kindText;
};
std::vector<WKInjuryLine> WKInjuryLines(const db::InjuryChunk& chunk, uint16_t weekFirstDay);

// Text id of an injury's kind (bits 0-6 of the kind byte), or -1 for a kind
// that names no injury text.
int32_t WKInjuryText(uint8_t kindByte);
// A player number read from a league file, kept when it names a player.
inline bool WKValidPlayer(int32_t player) { return player >= 0 && player < db::kPlayerNumbers; }

// ---- the screen (weeksummary_screen.cpp) ---------------------------------------

struct GUIObject;

// Enter task; the exit task that queues the next-game screen; the exit
// task that queues nothing (the standings button queues its screen).
int32_t WKOpen(int32_t arg);
int32_t WKClose(int32_t arg);
int32_t WKCloseToStandings(int32_t arg);
// Paint hook of the three pages.
void WKDraw();

inline constexpr int32_t kWKPageTrades = 1;
inline constexpr int32_t kWKPageInjuries = 2;
inline constexpr int32_t kWKPageGames = 3;
// The screen's objects in their order (for tests and the callbacks).
enum WKObject : int32_t {
  kWKTitle,
  kWKTradesButton,
  kWKInjuriesButton,
  kWKGamesButton,
  kWKWeekSlider,
  kWKGameSlider,
  kWKCheck,
  kWKStandings,
  kWKObjects
};

// What the open screen shows (null while closed), for tests.
struct WKView {
  int32_t page;
  int32_t week;
  int32_t game;             // global index, -1 none
  bool gameRead;            // the game's record was read (processed game)
  int32_t trades;           // greatest trade number
  int32_t trade;            // chosen trade number
  std::vector<std::string> awayScorers, homeScorers;
  std::vector<std::string> injuryLines;  // "first last (ABC) - n days" as drawn
  GUIObject* objects;
};
const WKView* WKCurrent();
