// The user statistics screen (prefix US): every used profile of the user
// log with its cumulative counters in the stat table, in two views (A: 38
// columns, B: 11), the average of the sort column, the export (kind 2) and
// deletion of a profile other than the first listed.
//
// Counters are signed 32-bit words at fixed offsets of each 288-byte
// record; products and sums are taken in 64 bits, and a denominator at or
// below 0 counts as none, so no counter value can overflow a cell or
// divide by zero.
#pragma once

#include <cstdint>

#include "frontend/statcols.h"
#include "shell/dbrecords.h"
#include "shell/userlog.h"

inline constexpr int32_t US_VIEWA_COLUMNS = 38;
inline constexpr int32_t US_VIEWB_COLUMNS = 11;

struct USState {
  UserLogRecord* records = nullptr;  // one copy per listed profile
  int16_t* order = nullptr;          // row index array, entry i = i at first
  int32_t count = 0;
  int32_t viewa = 1;                 // 1 view A, 0 view B
  int32_t mode = 0;                  // "Current Mode" at entry
  StatScreen st;
};

// The counter at a record offset (0 outside the record).
int32_t USCounter(const USState* s, int32_t item, int32_t offset);
// Selects the tables of the current view.
void USSelectTables(USState* s);
// Flips the view, sorts by the names again and selects its tables.
void USFlipView(USState* s);
// Clears the controller slots that hold a record number: the exhibition's
// (modes 0..2) or the league teams' (modes 3 and above), to 1.
void USReleaseSlots(int32_t mode, uint32_t number, db::ExhibSettings* exhib, db::LeagueHeader* header);

int32_t USOpen(int32_t arg);
int32_t USClose(int32_t arg);
USState* USCurrent();
