// The highlight load dialog of the front end: the saved highlights
// "ZEBOR???.HLT" of the user directory with their names and dates; a chosen
// one is read into the game block and played (the match set-up sees kind 2
// and plays it through the replay menu); one can be deleted after a
// question.
//
// The files are outside input: a name whose three characters are not
// digits is not listed, a header that cannot be read as a highlight is
// skipped (the later files are still listed), names are read bounded.
// Main thread only (front-end tasks and widget callbacks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GUIObject;

inline constexpr int32_t HLT_MAXENTRIES = 200;
inline constexpr int32_t HLT_VISIBLEROWS = 8;

#pragma pack(push, 1)
// One entry of the list ("rp info").
struct HLTEntry {
  uint16_t number;  // the three digits of the file name
  uint16_t year;
  uint16_t month;   // 1-12
  uint16_t day;
  char name[32];    // terminated within the 32 bytes
};
#pragma pack(pop)
static_assert(sizeof(HLTEntry) == 40);
static_assert(offsetof(HLTEntry, year) == 2);
static_assert(offsetof(HLTEntry, name) == 8);

// The number of "ZEBORnnn.HLT" (any letter case), -1 for any other name.
int32_t HLTParseName(const char* name);
// The entries of the user directory's highlights in directory order, at
// most HLT_MAXENTRIES; unreadable headers and non-digit names skipped.
std::vector<HLTEntry> HLTBuildList();
// The dialog's height for a count of entries: 92 below 2, 188 from 8, else
// 16 x count + 60.
int32_t HLTDialogHeight(int32_t count);

// Task: opens the dialog (text 971 in a message box when there is no
// highlight).
int32_t HLTScreenEnter(int32_t arg);
// Frees the list (also when the GUI closes the dialog).
void HLTFreeList();

// For tests: what the open dialog shows.
struct HLTDialogView {
  bool open = false;
  GUIObject* objects = nullptr;  // frame, list, delete, accept, cancel
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t selected = -1;
  int32_t rows = 0;
  std::vector<HLTEntry> entries;
  std::string question;  // the delete question last asked
};
HLTDialogView HLTCurrentDialog();
inline constexpr int32_t HLT_OBJ_FRAME = 0;
inline constexpr int32_t HLT_OBJ_LIST = 1;
inline constexpr int32_t HLT_OBJ_DELETE = 2;
inline constexpr int32_t HLT_OBJ_ACCEPT = 3;
inline constexpr int32_t HLT_OBJ_CANCEL = 4;
// The delete's task (after the question's yes): removes the entry's file.
int32_t HLTDeleteTask(int32_t index);
// The accept's task: leaves the front end to play the read highlight.
int32_t HLTStartTask(int32_t arg);
// The list's rows: the row object of entry i (null when none).
GUIObject* HLTRow(int32_t i);
