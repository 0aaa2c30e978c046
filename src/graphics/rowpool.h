// The row pool: one block "rowtbl" of i32 entries from which every window
// takes its row table (byte offset of each row) and its column table (byte
// offset of each column). Windows of equal pitch and height share one row
// table, windows of equal depth and width share one column table.
//
// The pool is a gapless sequence of runs: count, reference count (0 = free),
// then count values. A fresh pool is one free run. The pool is not locked:
// windows are made and freed on the main thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t ROWPOOL_DEFAULT = 14336;  // entries
inline constexpr int32_t ROWPOOL_MINIMUM = 204;

// Chooses the pool's capacity (entries) and, when area is not null, a
// caller's area of that many entries to use instead of a block. Only
// before initrow; a capacity below ROWPOOL_MINIMUM is refused (0).
int32_t setrowspace(int32_t* area, int32_t capacity);
// Makes the pool when none exists (1 when a pool exists afterwards).
int32_t initrow();
// Frees the pool block (a caller's area is only forgotten); the capacity
// returns to the default.
void exitrow();
// True while the pool exists.
bool rowpoolready();

// count values (start + i * step) >> shift, shared with an in-use run that
// already holds exactly those values, else taken from the first free run
// long enough (split when 8 or more values are left over). Null when no run
// fits or the pool does not exist.
int32_t* getrowtable(int32_t start, int32_t step, int32_t shift, int32_t count);
// One reference fewer; a run that falls to 0 is free and merges with free
// neighbours. Values not handed out by getrowtable are ignored.
void releaserowtable(int32_t* values);

// For tests and the memory display: the pool's entries and their count.
const int32_t* rowpoolentries();
int32_t rowpoolcapacity();
