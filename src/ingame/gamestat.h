// The game statistics screens over the paused match: their shared state,
// the ring the arrow buttons walk and the screens' contents. The entry points the pause menu calls
// (GSTATOpenFromPause, GSTATOpenAtPeriodEnd) are declared in ingame/ingame.h.
//
//   gamestat.cpp       state, entry points, frame, title, navigation bar,
//                      ring, scrolling, leaving, team statistics page
//   threestars.cpp     the three stars
//   scoresummary.cpp   the scoring summary
//   playerstats.cpp    the player statistics pages
//   shootoutstats.cpp  the shootout screen
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/ugi.h"
#include "match/gamestats.h"

namespace db {
struct GameInfo;
}

enum GStatKind : int32_t {
  kGStatNone = 0,
  kGStatStars = 1,
  kGStatTeam = 2,
  kGStatSummary = 3,
  kGStatPlayers = 4,
  kGStatShootout = 5,
};

// The one statistics screen's state.
struct GStatState {
  int32_t kind = kGStatNone;
  int32_t periodend = 0;   // opened at the end of a period: the stars are in the ring
  int32_t page = 0;        // player statistics page 0-2
  int32_t goaliemode = 0;  // player pages list the goalies
  int32_t teamshown = 1;   // 1 home, 0 away
  int32_t sortcolumn = 0;
  int32_t first = 0;       // first visible row of the current list
  int32_t positions = 0;   // scroll positions: first runs 0 .. positions - 1
};
extern GStatState gstat;

// A place in the ring: the screen kind and, for the player pages, the page.
struct GStatPlace {
  int32_t kind = kGStatNone;
  int32_t page = 0;
  bool operator==(const GStatPlace&) const = default;
};
// Where the right (or left) arrow leads from a place. The three stars are
// in the ring only when it was opened at a period end.
GStatPlace GSTATRingNext(GStatPlace from, bool right, bool periodend);

// Frame sizes of the kinds (0 x 0 for none or an unknown kind).
struct GStatSize {
  int32_t w = 0, h = 0;
};
GStatSize GSTATFrameSize(int32_t kind);

// Team statistics page: 18 rows of a label text and the two sides' values.
inline constexpr int kGStatTeamRows = 18;
// The longest value: "-32768 / -32768" and its terminator, with room.
inline constexpr int kGStatValueBytes = 24;
struct GStatTeamRow {
  int32_t label = 0;
  char value[kGStatValueBytes] = {};
};
// One side's values of the 18 rows, formatted from its counters.
std::array<GStatTeamRow, kGStatTeamRows> GSTATTeamValues(const TeamGameStats& side);
// v / 10 "." v mod 10 of a count of tenths, one sign for negative values.
std::string GSTATTenths(int32_t tenths);
// "m:ss" of a count of seconds, one sign for negative values.
std::string GSTATMinutes(int32_t seconds);

// Scrolling by one row (0 up, 2 down): true when the first visible row
// moved. Stays within 0 .. positions - 1.
bool GSTATScrollStep(int32_t direction);

// Screens (in-game processes). Argument 0 fresh (focus on the middle
// button), 1 reached with the right arrow, 2 with the left arrow.
int GSTATStarsScreen(intptr_t argument);
int GSTATTeamScreen(intptr_t argument);
int GSTATSummaryScreen(intptr_t argument);
int GSTATPlayersScreen(intptr_t argument);
int GSTATShootoutScreen(intptr_t argument);
// Closes the open screen: argument 0 also closes the home menu.
int GSTATClose(intptr_t argument);
// Leaves the ring for the pause menu (closing, resets, PAUSEOpen 4).
void GSTATLeave();

// The screen's objects while one is up (tests and golden images).
GUIObject* GSTATObjects(int32_t* count);
// The indicators (0 up, 1 down): shown, and their colour.
bool GSTATIndicatorShown(int which);
uint32_t GSTATIndicatorColour(int which);

// Shootout screen lines of one side (0 home, 1 away): five shooters and the
// goalie, built from the line slots, the roster and the counters.
inline constexpr int kGStatShooterBytes = 48;
struct GStatShootoutLines {
  char shooter[5][kGStatShooterBytes] = {};
  int32_t goals[5] = {};
  char goalie[96] = {};
};
// A slot that holds no player shows the line-up screens' empty-place name
// (kEmptyPlaceName, ingame/lineuprows.h).
GStatShootoutLines GSTATShootoutLines(int side);

// Three stars screen: star n (0-2) as shown. A star byte naming no player
// (side above 1, roster index 20 or more) gives an empty star.
struct GStatStar {
  bool present = false;
  char name[48] = {};     // "%c. %s"
  char team[8] = {};
  char points[64] = {};   // league games: "%s  5(%d)", else empty
  char line[2][48] = {};  // the first two categories of the star's mask
};
GStatStar GSTATStarLines(int n);

// Scoring summary rows. The time shown is the period's length minus the
// stored time: the regulation length in periods 0-2 and in league playoff
// overtime, else 300 seconds.
inline constexpr int kGStatMaxPeriods = 16;  // periods listed at most
struct GStatSummaryRow {
  bool centred = false;  // a title row or an empty period's goal row
  bool indent = false;   // the "no penalties" row
  char text[160] = {};
};
struct GStatSummaryInput {
  const db::GameInfo* game = nullptr;
  bool league = false;    // FE modes 3-7: earlier goals are added
  bool playoffs = false;  // the league is in its playoffs
  int32_t regulation = 1200;
};
std::vector<GStatSummaryRow> GSTATSummaryRows(const GStatSummaryInput& input);
// Scroll positions of a list of rows: 0 up to 10 rows, else rows - 9.
int32_t GSTATSummaryPositions(int32_t rows);

// Player statistics table: the value columns of a page (column 0, the
// names, comes first and is not counted), the text of a cell and the order
// of the rows. Ties on a value fall back to the names (last, then first,
// byte by byte) and then to the roster index, so the order is the same on
// every library.
struct GStatColumn {
  int32_t title = 0;
  // The shown text and the value sorted by (descending).
  void (*show)(const PlayerGameStats& p, char* out, size_t size) = nullptr;
  int32_t (*sortvalue)(const PlayerGameStats& p) = nullptr;
};
inline constexpr int kGStatCellBytes = 24;
// Page 0-2 of skaters or goalies; an out-of-range page reads as page 0.
std::vector<GStatColumn> GSTATPlayerColumns(bool goalies, int page);
// The cell of a roster index (0-19) in column 0..n (0 the name "%c.%s").
std::string GSTATPlayerCell(const db::GameInfo& game, int side, bool goalies, int page, int column, int index);
// Roster indexes in display order: 0-17 for skaters, 18-19 for goalies,
// sorted by the column (0 names ascending, else values descending).
std::vector<int> GSTATPlayerOrder(const db::GameInfo& game, int side, bool goalies, int page, int column);

void GSTATResetState();

// The shared pieces the screens' files build with (gamestat.cpp).
namespace gstatframe {
// Items drawing the match's shapes (empty items when a file is not
// loaded): a shape of the common file; a side's (0 home, 1 away) logo; its
// colour stripe ("STP1" home, "STP2" away), 68 wide.
void shapeitem(GUIDrawItem* item, const char* tag, int32_t justify);
void logoitem(GUIDrawItem* item, int side);
void stripeitem(GUIDrawItem* item, int side, int32_t height);
// The screen's object block of count (tagged "gamestat"), or null when the
// pause has ended or memory is short (the pause menu is then put back).
GUIObject* begin(UGIProcess self, intptr_t argument, int32_t kind, int32_t count);
// Side 0 home (right edge), 1 away (left edge).
int32_t teampanel(GUIObject* object, int side, bool withshots);
int32_t title(GUIObject* object, int32_t subtitle, bool label);
// The navigation panel at first, its three buttons at first + 1 .. + 3.
int32_t nav(int32_t first);
// The block becomes the home menu; focus by the argument.
void show(int32_t built, intptr_t argument);
// The screen's list object and its scroll positions.
void setlist(int32_t index, int32_t positions);
// The button that leaves (the shootout screen's back button).
void setmiddle(int32_t index);
// Called after the screen's rows scrolled (the player table refills itself).
void setrefill(void (*refill)());
// The navigation buttons' handler: scrolling, cancel, release (other
// buttons of the bar pass those codes on to it).
int32_t event(GUIObject* object, int32_t code);
// The objects of the navigation buttons (left, middle, right), null none.
GUIObject* button(int which);
}  // namespace gstatframe
