// Compiled screen layouts (prefix LAY): the positions and sizes of a
// screen's widgets, looked up by item number in the layout named after the
// screen's layout file ("GS_SCR.LAY"). The tables are constant data built
// into the program (gui/layout_tables.h); no file is read at run time.
//
// A screen's enter task selects its layout, reads the rectangles while it
// builds its widgets (which copy them) and releases the layout. One layout
// is selected at a time. Main thread only.
#pragma once

#include <cstdint>

// The longest name LAYSelect compares (longer names are cut).
inline constexpr int32_t LAY_NAMEMAX = 99;

// Selects the layout of that name in any case ("gs_scr.lay"); an unknown
// name (or null) leaves none selected, even when one was before.
void LAYSelect(const char* name);
void LAYRelease();
// The selected layout's number, -1 when none is selected.
int32_t LAYCurrent();
// Item 0..99 of the selected layout; 0 when none is selected or the item
// lies outside 0..99.
int32_t LAYItemX(int32_t item);
int32_t LAYItemY(int32_t item);
int32_t LAYItemW(int32_t item);
int32_t LAYItemH(int32_t item);
// Does nothing (some screens call it after LAYSelect).
void LAYNop();
// Upper-cases 'a' to 'z' in place; nothing else changes.
void LAYUpperCase(char* text);
