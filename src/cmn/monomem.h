// The monochrome debug screen: an 80 x 25 text screen of two-byte cells
// (character, then attribute) that developer diagnostics print to. It lives
// in memory; while debuglevel is 2 or more everything written to it is also
// mirrored to standard error. Below level 2 the printing calls do nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Debug level: 2 at load; the game's main function sets 0.
extern std::atomic<int32_t> debuglevel;
// 1 (at load): mirror the text written to the screen to standard error.
extern std::atomic<int32_t> monomirror;

inline constexpr int32_t monocolumns = 80;
inline constexpr int32_t monorows = 25;
inline constexpr int32_t monobytes = monocolumns * monorows * 2;  // 4000
inline constexpr int32_t monopages = 2;

// Formats (at most 256 characters) and writes at the cursor.
[[gnu::format(printf, 1, 2)]] void monoprint(const char* format, ...);
// Moves the cursor to (column 0..79, row 0..24; other values leave it where
// it is) and writes.
[[gnu::format(printf, 3, 4)]] void monoprintfat(int32_t column, int32_t row, const char* format, ...);
// Writes text: 14 makes the next character the attribute; 8 back one cell;
// 9 to the next tab column; 10 to the next row (scrolling at the bottom);
// 11 to the top of the scrolling area; 12 clear and then as 11; 32..255 a
// character (scrolling first when past the last cell); other codes nothing.
void monowrite(const char* text);
// Clears the whole screen to 0.
void monoclear();
// Top row 0..24 of the scrolling area.
void monosettop(int32_t row);
void monosetattr(int32_t attribute);
// Tab width, when greater than 0.
void monosettab(int32_t width);
// Display page 0..monopages-1.
void monosetpage(int32_t page);

// Reading back: the cells of the current page and the cursor (a byte offset).
std::array<uint8_t, monobytes> monosnapshot();
int32_t monocursor();
// Tests: back to the state at load (cursor 1920, top 0, attribute 7, tab 8,
// page 0, every page cleared).
void monoreset();
