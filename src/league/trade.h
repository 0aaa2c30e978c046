// Trades and free-agent signings: the rules and moves shared by the trade
// screen, the free-agent screen and the custom team builder. Two sides each
// list a team's (or a pool's) used roster slots and collect up to three of
// them in a trade list; a check keeps both rosters playable; jersey clashes
// are resolved one menu at a time with the chosen numbers held with the
// pending trade (written into the roster words only when it executes, so a
// cancelled trade leaves every number as it was); executing moves the
// roster words unchanged into the first empty slot by kind, rebuilds the
// line-ups and, in a league, records the trade in the career records.
// Nothing reaches the database until TPSaveChanges.
//
// The procedures work on a TPState whose working table the caller supplies:
// the league's live team table for trades, a private copy of all 50 records
// (pools 48 and 49 included) for free agents.
#pragma once

#include <cstdint>

#include "shell/dbrecords.h"

enum class TPMode : uint8_t { Trade, FreeAgents, CustomTeam };

inline constexpr int kTPSideChoosable = 0, kTPSideFixed = 1, kTPSideAbsent = 2;
inline constexpr int kTPMaxTrade = 3;
inline constexpr int kTPMaxRows = db::kPoolSlots;  // 45: a pool's slots
inline constexpr int kTPMaxClashes = 2 * kTPMaxTrade;

// Text ids of the check failures.
inline constexpr int kTPTextHealthySkaters = 328, kTPTextHealthyGoalies = 329,
                     kTPTextTooManySkaters = 330, kTPTextTooManyGoalies = 331,
                     kTPTextDeadline = 332, kTPTextPoolFull = 343;

struct TPSide {
  int32_t state = kTPSideAbsent;
  int32_t team = 0;                 // team record index (48, 49: a pool)
  int32_t rows[kTPMaxRows] = {};    // roster slot of each row, slot order
  int32_t rowCount = 0;
  int32_t freeGoalies = 3;          // 3 minus goalies
  int32_t trade[kTPMaxTrade] = {-1, -1, -1};  // roster slots, -1 empty
  int32_t tradeCount = 0;
  int32_t meter = 0;
  // Jersey number each outgoing player will wear on arrival, chosen in a
  // jersey menu (0: keeps his own). Cleared with the trade list.
  uint8_t newNumber[kTPMaxTrade] = {};
};

struct TPClash {
  int8_t side;   // the side giving the player up
  int8_t entry;  // his trade-list entry
};

struct TPState {
  TPMode mode = TPMode::Trade;
  bool league = false;                 // FEMode 3..7: deadline, careers
  bool tradesAllowed = true;           // league header flag 0x20
  db::TeamRecord* teams = nullptr;     // working table, 50 records
  const db::AIRec* ai = nullptr;       // ratings by player number (may be null)
  uint32_t aiCount = 0;
  db::CareerStats* careers = nullptr;  // career chunk, league modes
  uint32_t careerCount = 0;
  uint16_t tradeCounter = 0;
  TPSide side[2];
  uint8_t changed[db::kTeamRecords] = {};
  uint8_t jersey[2][100] = {};         // numbers each side's team uses after the trade
  TPClash clashes[kTPMaxClashes] = {};
  int32_t clashCount = 0;              // queued clashes
  int32_t clashNext = 0;               // the clash whose menu is open
  int32_t attributeEntry = 1;          // ladder entry 0..19
  bool goalieList = false;             // goalie label list shown
};

// Roster words of a team record (28 from +84) or a pool record (45 from +0).
int TPSlotCount(int team);
uint32_t TPSlotWord(const db::TeamRecord& record, int team, int slot);
void TPSetSlotWord(db::TeamRecord& record, int team, int slot, uint32_t word);

// Counts the used slots of a team (skaters and goalies by position alone,
// injured players included); returns the total. Outputs may be null.
int TPCountRoster(const db::TeamRecord* teams, int team, int* skaters, int* goalies);

// Rebuilds a side's rows from its team's used slots (slot order) and its
// free goalie slots.
void TPListRoster(TPState& s, int side);

// The trade value of a player: ((a + 10)^2) >> 6 with a his overall rating.
int TPPlayerValue(const TPState& s, uint32_t rosterWord);

// Toggles the player of a roster row in the side's trade list: a marked row
// leaves it (entries below move up), an unmarked one joins while fewer than
// three are listed. Returns 1 added, -1 removed, 0 nothing.
int TPTogglePlayer(TPState& s, int row, int side);
void TPClearTradeList(TPState& s, int side);

// Checks the proposed trade (or signing in free-agent mode, side 1 the
// pool): 0 when it may go ahead, otherwise the failure text of the first
// rule broken (side 0 before side 1 for each rule).
int TPCheckTrade(const TPState& s);

// Fills the jersey table and queues the clashes of the proposed trade: an
// arriving player whose number the receiving team already uses (in free
// agent mode only signed players). Returns the number of open clashes.
int TPFindClashes(TPState& s);
// The open clash (null when none) and the numbers its menu may offer
// (1..99 not used by the receiving side).
const TPClash* TPOpenClash(const TPState& s);
bool TPNumberFree(const TPState& s, int number);
// Answers the open menu with a number (1..99, free for the receiver): held
// with the trade and marked used. Returns the clashes still open, -1 when
// the number cannot be chosen.
int TPJerseyChoose(TPState& s, int number);
// Closes the open menu without a choice: the trade stays unexecuted and
// every number chosen for it is forgotten.
void TPJerseyCancel(TPState& s);

// Moves the listed players (trade mode: both teams of the working table),
// records the trade in the careers in league modes, rebuilds line-ups and
// lists and sets the changed flags.
void TPExecuteTrade(TPState& s);

// Free-agent signing on the live table and the pools: side 0 the team (in
// 'live'), side 1 the pool (in 'pools', 0 for '0', 1 for '1'); the working
// table is refreshed from both afterwards.
void FAExecute(TPState& s, db::TeamRecord* live, db::PoolRecord* pools);
// Copies teams 0..45 of 'live' and both pools into the working table.
void FARefreshTable(TPState& s, const db::TeamRecord* live, const db::PoolRecord* pools);
// The pool serving a team id: 0 up to 27, 1 from 28.
inline int FAPoolOfTeam(int team) { return team > 27 ? 1 : 0; }

// Whether any team 0..45 (and, in free-agent mode, either pool) changed.
bool TPHasChanges(const TPState& s);

// Writes the changes in one group of writes: the changed teams' records
// with fresh ratings, the career chunk (league modes), the changed pools,
// and the whole team table ranked again; then the live table is the stored
// one. 0 on success; 2 when a write failed, and then nothing is stored and
// the screen stays with its changes.
int TPSaveChanges(TPState& s, db::TeamRecord* live, const db::PoolRecord* pools);
// Drops every change: the live table is read again from the file. 0 or 2.
int TPDiscardChanges(db::TeamRecord* live);

// The greatest last-trade number over the career records.
uint16_t TPLastTradeNumber(const db::CareerStats* careers, uint32_t count);

// ---------------------------------------------------------------------------
// Screen rules that need no widgets.

// The team ids the team ladders offer: in league modes (FEMode 3..7) every
// team 0..45 whose editable mask entry is set; otherwise teams 0..25, and in
// free-agent mode 28..45 as well. Returns the count written to 'out' (46).
int TPTeamList(int feMode, TPMode mode, const uint8_t* editableMask, uint8_t* out);
// Side states and first teams from the team list: trade mode none: both
// absent; one: side 0 fixed, side 1 absent; two: both fixed; more: both
// choosable (side 0 on the first team, side 1 on the second). Free-agent
// mode: side 0 absent, fixed or choosable on the first team, side 1 the
// team's pool, fixed.
void TPSetSides(TPState& s, const uint8_t* list, int count);
// The arrow step of a team ladder: the next team of the list in 'direction'
// (+1 or -1), wrapping, skipping 'other' (the team the other side shows).
// Returns the list position.
int TPStepTeam(const uint8_t* list, int count, int position, int direction, int other);
// A new team for a side: its trade list is emptied, the team stored and the
// list rebuilt. In free-agent mode side 0's change moves side 1 to the
// team's pool (its trade list emptied) when the pool differs.
void TPChooseTeam(TPState& s, int side, int team);

// Attribute bars: the ladder entry chosen (0 swaps the skater and goalie
// label lists and selects entry 1). Returns true when the roster lists
// should scroll to their goalies (goalie list shown), false to the top.
bool TPSelectAttribute(TPState& s, int entry);
// The bar value of a roster word for the current entry: the attribute plus
// 10 for the kind whose list is shown, 0 for the other kind.
int TPAttributeValue(const TPState& s, uint32_t rosterWord);
// Text ids of the label lists (20 entries each).
extern const int16_t kTPSkaterLabels[20];
extern const int16_t kTPGoalieLabels[20];

// The reset button (exhibition modes only): empties both trade lists,
// restores every team but the custom teams from the exhibition file on the
// CD (written at once), clears the changed flags, in free-agent mode reads
// both pools again, and rebuilds the lists. 0, or 2 when the restore failed
// or a league is open (the screen then keeps its state apart from the
// emptied trade lists).
int TPResetRosters(TPState& s, db::TeamRecord* live, db::PoolRecord* pools);

// Opening and closing the state of a screen. In league modes (FEMode 3..7)
// the career chunk is loaded, the trade counter taken from it and the
// trades-allowed flag from the league header. Free-agent mode reads both
// pools into 'pools' and fills the private table 'privateTable' (50
// records) from the live table and the pools. 0, or 2 when a read failed
// (nothing is left allocated).
int TPOpenState(TPState& s, TPMode mode, int feMode, db::TeamRecord* live, db::TeamRecord* privateTable,
                db::PoolRecord* pools);
void TPCloseState(TPState& s);
