/*
 * Turns a layout name into an index held in one file-wide variable, which the item getters use to
 * read the matching constant table, so a layout must be selected before its rectangles are read.
 */
#include "gui/layout.h"

#include <cstring>

#include "gui/layout_tables.h"

namespace {

int32_t g_selected = -1;

int32_t lookup(const int32_t* table, int32_t item) {
  if (g_selected < 0 || g_selected >= LAY_COUNT || item < 0 || item >= LAY_ITEMS) return 0;
  // Layout 2, item 5 reads entry 2 * 100 + 5 = 205.
  return table[g_selected * LAY_ITEMS + item];
}

}  // namespace

void LAYUpperCase(char* text) {
  if (text == nullptr) return;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
}

void LAYSelect(const char* name) {
  g_selected = -1;
  if (name == nullptr) return;
  // The extra zeroed byte keeps the copy terminated when strncpy fills all 99 characters.
  char copy[LAY_NAMEMAX + 1] = {};
  std::strncpy(copy, name, LAY_NAMEMAX);
  LAYUpperCase(copy);
  for (int32_t i = 0; i < LAY_COUNT; ++i) {
    if (std::strcmp(copy, kLayoutNames[i]) == 0) {
      g_selected = i;
      return;
    }
  }
}

void LAYRelease() { g_selected = -1; }
int32_t LAYCurrent() { return g_selected; }
int32_t LAYItemX(int32_t item) { return lookup(kLayoutX, item); }
int32_t LAYItemY(int32_t item) { return lookup(kLayoutY, item); }
int32_t LAYItemW(int32_t item) { return lookup(kLayoutW, item); }
int32_t LAYItemH(int32_t item) { return lookup(kLayoutH, item); }
void LAYNop() {}
