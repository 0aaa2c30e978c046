// The player profile dialog (prefix PROF): one player on up to four pages
// (biography, ratings, career table of the regular seasons, of the
// playoffs), chosen with a ladder.
//
// This header holds the parts that work on plain records and are tested
// without a dialog: the look-up of a player's records in the history file,
// the page count, the biography lines and the career tables' column
// functions. The history file ships with the game but is read as outside
// input: its index entry and the records it names are checked against the
// file's size before anything is read, and a bad entry means "no history".
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/statcols.h"
#include "shell/dbrecords.h"

inline constexpr int32_t PROF_HISTORYPLAYERS = 699;   // players below it have history
inline constexpr int32_t PROF_INDEXENTRIES = 1294;
inline constexpr int32_t PROF_INDEXSIZE = PROF_INDEXENTRIES * 8;  // 10352
inline constexpr int32_t PROF_RECORDSIZE = 76;
// The career table's row index array holds 16-bit items (count + 1 rows):
// a count above this is a damaged entry.
inline constexpr int32_t PROF_MAXSEASONS = 1000;
inline constexpr int32_t PROF_SKATERCOLUMNS = 13;
inline constexpr int32_t PROF_GOALIECOLUMNS = 15;
inline constexpr int32_t PROF_BIOLINES = 9;
inline constexpr int32_t PROF_BIOCHARS = 64;
inline constexpr int32_t PROF_NAMECHARS = 50;  // "%s %s", at most 49 characters
inline constexpr int32_t PROF_NOTAVAILABLE = 627;

// A player's history records: 'count' records of 76 bytes in a file image.
struct PROFHistory {
  const uint8_t* records = nullptr;
  int32_t count = 0;
};

// Player p's history in a file image of 'size' bytes: none (count 0) for
// p outside 0..698, a null or short file, an entry whose count is not above
// 0 or above PROF_MAXSEASONS, an offset inside the index, or records that run past
// the end of the file.
PROFHistory PROFFindHistory(const uint8_t* file, int64_t size, int32_t p);
// 4 pages for a player below 699 with history whose first record's year is
// above 0, else 2 (biography and ratings).
int32_t PROFPageCount(int32_t p, const PROFHistory& history);

// The signed 16-bit field at 'at' of history record i (0 outside).
int32_t PROFRecordField(const PROFHistory& history, int32_t i, int32_t at);

// The career table of one page: data handed to every column function.
struct PROFCareer {
  PROFHistory history;
  int32_t goalie = 0;    // goalie columns
  int32_t playoffs = 0;  // page 4: the playoff fields
  int32_t label = 0;     // text id of the totals row's label (912)
  StatColumnTables tables;
};
// Chooses the column tables of the skater or goalie view.
void PROFSelectTables(PROFCareer* c);
// Column 0 (the season) of the career table; items 0..count - 1 are the
// history records, item count the totals row.
void PROFSeasonDisplay(void* data, int32_t item, char* out);
int32_t PROFSeasonCompare(void* data, int32_t a, int32_t b);

// What the biography page shows of a player.
struct PROFBio {
  int32_t height = 0;      // stored height (inches - 54)
  int32_t weight = 0;      // stored weight (pounds - 100), 255 none
  int32_t hand = 0;        // hand bit
  int32_t goalie = 0;
  int32_t birthday = -1;   // day number, -1 none
  char hometown[40] = {};  // not necessarily terminated
  uint16_t draft = 0xFFFF; // bits 0-6 year - 1900 (127 none), 7-15 number (511 none)
  int32_t traded = 0;      // last-trade number above 0 when traded
  int32_t teamleft = 255;  // team the player left, 255 none
  const char* teamleftname = "";
  int32_t mode = 0;        // "Current Mode"
  int32_t language = 0;    // "Language": 0 feet and pounds
};
// The biography lines in page order (height, weight, hand, birth date,
// home-town heading, home town, draft year, draft number, traded from);
// the last only when the player was traded in a league. The count.
int32_t PROFBioLines(const PROFBio& bio, char lines[PROF_BIOLINES][PROF_BIOCHARS]);
// The y offset of each biography line from layout item 3 (the home town is
// also 15 pixels to the right).
inline constexpr int32_t PROF_BIOY[PROF_BIOLINES] = {0, 26, 52, 78, 104, 119, 145, 171, 197};

// "%s %s" of first and last name, bounded (names need not be terminated).
void PROFFormatName(char* out, const char* first, size_t firstsize, const char* last, size_t lastsize);

// Who opened the dialog: called back with the accept button's result and
// the user data when the dialog closes. The dialog keeps a copy.
struct PROFOwner {
  void (*callback)(void* userdata, int32_t result) = nullptr;
  void* userdata = nullptr;
};
// Opens the dialog over the current screen: arg = p | (c << 16) with p the
// player number (0..1293, others refused) and c the team colour index
// (outside the colour table: grey). Non-zero when the dialog cannot be
// built (nothing stays behind) or one is already open.
int32_t PROFOpen(int32_t arg, const PROFOwner* owner, int32_t result);
// Whether the dialog is up, and its current page (1..4), for tests.
bool PROFIsOpen();
int32_t PROFCurrentPage();
int32_t PROFPagesOffered();
// The number of the photo shown on the biography page once it has arrived
// (the fallback 2000 when the player's own is missing or damaged), -1 while
// none is.
int32_t PROFPhotoShown();
// Changes the page as the page ladder does (page 1..4).
void PROFShowPage(int32_t page);
// Closes the dialog as its accept button does.
void PROFAccept();
