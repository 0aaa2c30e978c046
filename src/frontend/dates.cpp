// Dates as the front-end lists show them, in the current language.
#include <cstdio>

#include "frontend/dates.h"
#include "shell/config.h"
#include "shell/dbdate.h"
#include "shell/strings.h"

void DATEFormat(char* buffer, size_t size, int32_t year, int32_t month, int32_t day) {
  if (buffer == nullptr || size == 0) return;
  // Month names are texts 130..141; a month outside 1..12 gets the
  // placeholder text rather than a neighbouring string.
  const char* name = month >= 1 && month <= 12 ? STRGet(0, 129 + month) : kSTRPlaceholder;
  switch (gSettings.language) {
    case 0:
      std::snprintf(buffer, size, "%s %d, %d", name, day, year);
      break;
    case 1:
      std::snprintf(buffer, size, "%d %s %d", year, name, day);
      break;
    default:
      std::snprintf(buffer, size, "%d %s %d", day, name, year);
      break;
  }
}

void DATEFormatDay(char* buffer, size_t size, uint16_t day) {
  int year = 0, month = 0, date = 0;
  DB_splitDate(day, &year, &month, &date);
  DATEFormat(buffer, size, year, month, date);
}
