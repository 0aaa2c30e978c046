// Custom teams and the hidden team.
//
// Team records 46 and 47 are the user's own teams, filled with roster words
// copied from the 26 club teams and the two free-agent pools; a custom team
// is ready for play with at least 18 skaters and 2 goalies, and its lines
// are rebuilt whenever it is ready. The builder works on a private copy of
// the team table (customteam_screen.cpp draws it); nothing reaches the live
// table or the file until CTSaveCustomTeams.
//
// The hidden team fills team 46 from the 28 players 1176..1203 with fixed
// jersey numbers and raised ratings, on the live table, and stores at once.
//
// Results of the procedures that write: 0 (DB_OK), or 2 (DB_ERROR) when a
// write failed, and then the live table and the cached ratings are as they
// were before the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/dbrecords.h"

inline constexpr int kCTFirstCustom = 46;   // team records 46 and 47
inline constexpr int kCTSources = 28;       // clubs 0..25, pools 48 and 49
inline constexpr int kCTSourceSlots = 28;   // slots of a pool shown as a source
inline constexpr int kCTReadySkaters = 18, kCTReadyGoalies = 2;

// Texts of the builder's messages.
inline constexpr int kCTTextNoLongerGoalies = 871, kCTTextNoLongerSkaters = 872, kCTTextReady = 873,
                     kCTTextNeedsTitle = 874, kCTTextNeedSkaters = 875, kCTTextNeedGoalies = 876,
                     kCTTextKeepGoalies = 1009, kCTTextKeepSkaters = 1010;

// 1 when the team's record in the live table (g_dbCaches.teams) has at
// least 18 skaters and 2 goalies, injured players counted; 0 otherwise,
// for a team outside 0..47 and when no league is loaded.
int32_t TPTeamComplete(int32_t team);
// The same test on a given table.
bool CTTeamReady(const db::TeamRecord* teams, int team);

// The team record a source ladder entry names: 0..25 the clubs, 26 and 27
// the pools (48, 49); -1 outside 0..27.
int CTSourceTeam(int entry);

// Adds the player of the source's roster slot to custom team 'custom' (46
// or 47) of 'teams' (50 records): the roster word is copied unchanged into
// the first empty slot from 25 up for a goalie, from 0 up for a skater, and
// the team's lines are rebuilt when it is ready. Returns 0 when added, 873
// when this addition made the team ready, 330 or 331 when refused for a
// full kind, -1 when nothing happened (an empty or unknown slot, or a
// player already on the custom team: one player in two slots would share
// his statistics and line places).
int CTAddRule(db::TeamRecord* teams, int custom, int source, int sourceSlot);

// Removes the player of the custom team's roster slot. 'nextGame' marks the
// custom team as one of the two teams of the next exhibition game: such a
// team keeps 18 skaters and 2 goalies (1010 or 1009, the player stays).
// Otherwise the slot is emptied and the lines are rebuilt while the team is
// still ready. Returns 0 when removed, 871 or 872 when the team was ready
// and no longer is (too few goalies, else too few skaters), 1009 or 1010
// when refused, -1 when the slot holds no player.
int CTRemoveRule(db::TeamRecord* teams, int custom, int slot, bool nextGame);

// Whether a custom team is one of the next exhibition game's two teams.
bool CTInNextGame(const db::ExhibSettings& settings, int custom);


// The two needs texts: 18 minus the skaters and 2 minus the goalies of the
// custom team, each not below 0, formatted with texts 875 and 876.
void CTFillNeeds(const db::TeamRecord* teams, int custom, char (&skaters)[20], char (&goalies)[20]);

// Rates teams 46 and 47 of the live table that are ready and, when at
// least one was rated, ranks teams 0..47 again. Nothing when 'changed' is
// false. Returns the number of teams rated.
int CTRateCustomTeams(db::TeamRecord* live, bool changed);

// Copies records 46 and 47 of the private table into the live table, rates
// them (above) and writes the whole team-record chunk.
int CTSaveCustomTeams(db::TeamRecord* live, const db::TeamRecord* privateTable, bool changed);

// The hidden team's fixed tables, by place in the list of players
// 1176..1203.
inline constexpr int kCTHiddenFirst = 1176, kCTHiddenCount = 28;
extern const uint8_t kCTHiddenJersey[kCTHiddenCount];
extern const uint8_t kCTHiddenRookie[kCTHiddenCount];

// Builds the hidden team in record 46 of 'live' from the raw players and
// raises the ratings in 'ai' (both indexed by player number, 1294 each),
// then builds its lines; nothing is written. Players whose raw position is
// not 1..5 are left out, and so are a fourth goalie and a 26th skater.
// Returns the number of players placed.
int CTBuildHiddenRoster(db::TeamRecord* live, const db::RawPlayer* raw, db::AIRec* ai);

// The exit dialog's hidden word: builds the hidden team on the loaded
// league's live table and stores team 46's record and the 28 players'
// ratings in one group of writes. Returns 0, or 2 (nothing changed) when
// no league is loaded or a write failed.
int32_t CTHiddenTeam();
void CTBuildHiddenTeam();
