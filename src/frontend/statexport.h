// The statistics export file (StatTableExport): a stat table as shown, all
// rows in the current order, written to a new text file of tab-separated
// quoted fields, one line per row after a caption line, each line ended by
// CR LF on every platform. Kind 0 player, 1 team, 2 user statistics selects
// the texts (951 directory, 952 + kind name pattern, 955 + kind "no free
// number", 958 write failed, 959 success with the name, 960 cannot create).
//
// The file is published atomically: the whole text is written to a
// temporary file in the directory, flushed, and then linked under the
// lowest free number 1..99 by a call that refuses an existing name (the
// next number is tried on refusal), so no reader ever sees a half file and
// no existing export is overwritten. A failed write leaves no file.
//
// Files live under the game directory ("Game Directory"); the name pattern
// may separate directory and file with a backslash or a slash.
#pragma once

#include <cstdint>

struct GUIObject;

inline constexpr int32_t STAT_EXPORT_PLAYERS = 0;
inline constexpr int32_t STAT_EXPORT_TEAMS = 1;
inline constexpr int32_t STAT_EXPORT_USERS = 2;

enum StatExportOutcome : int32_t {
  STAT_EXPORT_WRITTEN = 0,
  STAT_EXPORT_FULL = 1,           // numbers 1..99 all taken
  STAT_EXPORT_CANNOT_CREATE = 2,  // no file could be made (or a bad pattern)
  STAT_EXPORT_WRITE_FAILED = 3,
};

inline constexpr int32_t STAT_EXPORT_NAMECHARS = 28;   // name up to 27 characters
inline constexpr int32_t STAT_EXPORT_CELLCHARS = 52;   // a field up to 51 characters
inline constexpr int32_t STAT_EXPORT_MESSAGECHARS = 100;

struct StatExportResult {
  int32_t outcome = STAT_EXPORT_CANNOT_CREATE;
  int32_t number = 0;                         // 1..99 when written
  char name[STAT_EXPORT_NAMECHARS] = {};      // the formatted name
  char message[STAT_EXPORT_MESSAGECHARS] = {};  // the outcome's message text
};

// The work of an export under a base directory (ending in a separator or
// empty for the current directory), without sound or dialog.
StatExportResult StatExportWrite(GUIObject* table, int32_t kind, const char* basedir);
// The table's text as the file holds it (caption line and rows).
void StatExportText(GUIObject* table, char** text, int32_t* size);
// Formats a name pattern with the directory text and the number: only
// "%s" (once, first), "%d" or "%0Nd" (once) and "%%" are accepted. 0 on
// success; 1 for any other conversion or a name longer than 27 characters.
int32_t StatExportFormatName(char* out, const char* pattern, const char* directory, int32_t number);
// Exports the table under the game directory, plays effect 2 on failure
// and shows the outcome's message (accept button only, owned by the
// table). Returns what the dialog call returns.
int32_t StatTableExport(GUIObject* table, int32_t kind);
