// The loaded league's header, schedules and injuries, read through small
// accessors so that the league code names each flag once.
//
// The records themselves (db::LeagueHeader, db::LeagueTeamEntry,
// db::SchedGame, db::InjuryChunk) are the stored layouts of shell/dbrecords.h;
// the live copies are the league caches of shell/leaguecache.h, present while
// a league is loaded. Every accessor takes the record it reads, so tests and
// the network code can use them on copies too.
#pragma once

#include <cstdint>
#include <span>

#include "shell/dbrecords.h"

// Header flags (byte 8).
inline constexpr uint8_t kLHTypeMask = 0x07;
inline constexpr uint8_t kLHCreated = 0x08;
inline constexpr uint8_t kLHPlayoffs = 0x10;     // playoffs or medal round started
inline constexpr uint8_t kLHTrades = 0x20;       // trades allowed
inline constexpr uint8_t kLHHeldHere = 0x40;     // the league is held on this machine
inline constexpr uint8_t kLHGameSaved = 0x80;    // a league game is in progress and saved

// League types (flags bits 0-2).
inline constexpr int kLeagueSeason = 3;
inline constexpr int kLeaguePlayoffsOnly = 4;
inline constexpr int kLeagueTournament = 5;
inline constexpr int kLeagueGroup = 6;
inline constexpr int kLeagueGroupsOnly = 7;

// Team entry flags (byte 0).
inline constexpr uint8_t kLTHuman = 0x01;
inline constexpr uint8_t kLTCheckedOut = 0x02;
inline constexpr uint8_t kLTPaired = 0x04;

// Days the league code uses.
inline constexpr uint16_t kDayAllStarGame = 35811;   // 17 January 1998
inline constexpr uint16_t kDayAllStarBefore = 35812; // 18 January 1998
inline constexpr uint16_t kDayGroupsOnlyStart = 35832;
inline constexpr uint16_t kDayTournamentStart = 35836;
inline constexpr uint16_t kDayTradeDeadline = 35872;  // 19 March 1998
inline constexpr uint16_t kDayFirstPlayoff = 35904;   // 20 April 1998

inline constexpr int kLeagueSlots = 26;
inline constexpr uint8_t kNoSlot = 255;

inline int LHType(const db::LeagueHeader& h) { return h.flags & kLHTypeMask; }
inline bool LHPlayoffsStarted(const db::LeagueHeader& h) { return (h.flags & kLHPlayoffs) != 0; }
inline bool LHTradesAllowed(const db::LeagueHeader& h) { return (h.flags & kLHTrades) != 0; }
inline bool LHHeldHere(const db::LeagueHeader& h) { return (h.flags & kLHHeldHere) != 0; }
inline bool LHGameSaved(const db::LeagueHeader& h) { return (h.flags & kLHGameSaved) != 0; }
void LHSetFlag(db::LeagueHeader& h, uint8_t flag, bool on);

// Number of slots in use, at most 26 whatever the stored byte says.
int LHTeams(const db::LeagueHeader& h);
// Team id of a slot; 255 for a slot outside the league.
uint8_t LHSlotTeam(const db::LeagueHeader& h, int slot);

inline bool LTHuman(const db::LeagueTeamEntry& e) { return (e.flags & kLTHuman) != 0; }
inline bool LTCheckedOut(const db::LeagueTeamEntry& e) { return (e.flags & kLTCheckedOut) != 0; }
inline bool LTPaired(const db::LeagueTeamEntry& e) { return (e.flags & kLTPaired) != 0; }
// True when the slot's team has an owner (slots outside the league: false).
bool LHSlotHuman(const db::LeagueHeader& h, int slot);

// A record is a real game when its two slots differ and neither is 255.
inline bool SGReal(const db::SchedGame& g) { return db::schedIsGame(g); }
inline bool SGUnplayed(const db::SchedGame& g) { return g.homeGoals == -1; }

// The current schedule of the league: the playoff schedule (105 records)
// once the playoffs have started, else the season records in use (the
// header's game count, limited to what is loaded). Empty when no league is
// loaded.
std::span<db::SchedGame> LHCurrentSchedule(const db::LeagueHeader& h);
std::span<db::SchedGame> LHSeasonSchedule(const db::LeagueHeader& h);
std::span<db::SchedGame> LHPlayoffSchedule();

// The loaded league's header (null when none is loaded).
db::LeagueHeader* LHLoaded();

// True when the injury is in effect on 'day': start < day <= start + length.
bool INJInEffect(const db::Injury& injury, uint16_t day);
