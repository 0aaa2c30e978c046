// Date texts of the front-end lists in the current "Language": 0 "October
// 30, 1997", 1 "1997 October 30", 2, 3 and any other "30 October 1997"
// (month names are front-end texts 130..141). The buffer's size bounds the
// text.
#pragma once

#include <cstddef>
#include <cstdint>

void DATEFormat(char* buffer, size_t size, int32_t year, int32_t month, int32_t day);
// A day number (day 0 = 1 January 1900) split, then formatted.
void DATEFormatDay(char* buffer, size_t size, uint16_t day);
