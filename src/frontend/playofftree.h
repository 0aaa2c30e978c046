// The playoff and tournament trees (PT*): the knock-out stage of the loaded
// league as a tree of bracket boxes, and the answers other screens ask of
// the bracket (is the league over, which medal games are decided, are both
// third-round series decided).
//
// The bracket lives in the league header: bracket[e] is the league slot
// placed at entry e, seriesWins[e] its wins in the current series. A series
// is taken at seriesLength / 2 + 1 wins. Playoff entries: 0-15 first round,
// 16-23 second, 24-27 third, 28-29 the final series. Tournament entries:
// 0-7 quarter-finals, 8-11 semi-finals, 12-13 gold game, 14-15 bronze game,
// 16-18 the gold, silver and bronze teams.
//
// The header-taking forms read any copy of a header (tests, other
// screens); the argument-free answers read the loaded league and the
// front end's mode, and answer 0 when no league is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "shell/dbrecords.h"

struct GUIObject;

// ---- the bracket ----------------------------------------------------------------

// Wins that take a series: series length / 2 + 1 (a length below 1 counts
// as 1, so a damaged header never makes every series decided at 0 wins).
int32_t PTWinsNeeded(const db::LeagueHeader& h);
// True when entry e (0..31) has reached the wins needed; false outside.
bool PTEntryDecided(const db::LeagueHeader& h, int32_t e);

// Bit 0: the gold game is decided (entry 12 or 13), bit 1: the bronze game
// (entry 14 or 15).
int32_t PTMedalGamesDecidedIn(const db::LeagueHeader& h);
// 1 when entry 24 or 25 and also entry 26 or 27 have taken their series.
int32_t PTThirdRoundDecidedIn(const db::LeagueHeader& h);
// Modes 3 and 4: 1 when entry 28 or 29 has taken the final series; other
// modes: 1 when both medal games are decided.
int32_t PTLeagueOverIn(const db::LeagueHeader& h, int32_t mode);

int32_t PTMedalGamesDecided();
int32_t PTThirdRoundDecided();
int32_t PTLeagueOver();

// ---- what a tree shows -----------------------------------------------------------

// Bracket entries (counted from 0) below this number show their names in
// the given round: playoffs 16, 24, 28, 30, then 31; tournament 8, 12, 16,
// then 31.
int32_t PTVisibleEntries(bool tournament, int32_t round);
// The seed number beside playoff box n (counted from 1): ((n - 1) mod g) + 1
// with g = 8 up to 16, 4 for 17..24, 2 above.
int32_t PTSeed(int32_t n);
// The short name of the team at entry e ("" when the entry holds no slot
// of the league or the team is unknown).
std::string PTEntryName(const db::LeagueHeader& h, int32_t e);
// The box text "%s  %d " of entry e: short name and wins.
std::string PTEntryText(const db::LeagueHeader& h, int32_t e);
// True when the team at entry e is human-controlled (yellow text).
bool PTEntryHuman(const db::LeagueHeader& h, int32_t e);

// The tree's first x offset. Playoffs: -304 when the third round is
// decided, else -608 for a user in an odd slot, else 0. Tournament: -247
// when a medal game is decided, else -494 when the user's first
// quarter-final entry is 4..7, else 0. No user slot (255): 0.
int32_t PTInitialScrollPlayoffs(const db::LeagueHeader& h);
int32_t PTInitialScrollTournament(const db::LeagueHeader& h);

// One frame of edge scrolling: the change of the tree's x offset o
// (0 to -limit) for a pointer at (x, y). limit is 608 on the playoff tree
// and 494 on the tournament tree.
int32_t PTEdgeScrollDelta(int32_t limit, int32_t o, int32_t x, int32_t y);
inline constexpr int32_t PT_PLAYOFF_LIMIT = 608;
inline constexpr int32_t PT_TOURNAMENT_LIMIT = 494;

// ---- the screens ---------------------------------------------------------------------
//
// Two screens share the tasks below. The bracket boxes are the children of
// one group object (the tree) that PTEdgeScroll moves sideways while the
// pointer rests at the left or right edge. The logo file ("POFFLOGO.FSH")
// loads in the background; PTAddLogos adds the badges (and, on the
// tournament tree, the medals and the medallists' names) once it is in.
// The tournament tree also loads the medallists' pictures ("pc%02d.FSH" of
// "BIGBNR.VIV"), which its paint hook draws. Leaving cancels every load
// still queued; a load that completes after the screen was left only frees
// its file.

// Enter tasks (queued by the next-game screen; each removes itself).
int32_t PTOpenPlayoffs(int32_t arg);
int32_t PTOpenTournament(int32_t arg);
// Exit task of both screens.
int32_t PTClose(int32_t arg);
// The accept corner button: on event 17 queues PTClose and FEReturnScreen.
int32_t PTDone(GUIObject* object, int32_t event);
// Per-frame tasks: edge scrolling, and the logos once their file is in.
int32_t PTEdgeScroll(int32_t arg);
int32_t PTAddLogos(int32_t arg);
// Load completions: the logo file, the gold, silver and bronze pictures.
void PTLogosLoaded(int32_t status, void* data);
void PTPictureLoadedGold(int32_t status, void* data);
void PTPictureLoadedSilver(int32_t status, void* data);
void PTPictureLoadedBronze(int32_t status, void* data);
// Paint hook of the tournament tree: the medallists' pictures drawn so far.
void PTPodiumDraw();

// What an open tree shows (tests).
struct PTView {
  bool tournament = false;
  int32_t boxes = 0;          // bracket boxes (the final-series box not counted)
  bool finalBox = false;      // the playoff tree's final series is shown
  int32_t offset = 0;         // the tree's x offset, 0 to -limit
  uint32_t named = 0;         // bit e: entry e's box shows its name and wins
  uint32_t logos = 0;         // bit e: entry e's box was given its team's logo
  int32_t medals = 0;         // medal shapes put on the podium
  int32_t pictures = 0;       // bit m: medallist m's picture drawn (0 gold, 1 silver, 2 bronze)
  bool logosAdded = false;    // PTAddLogos has run to its end
  const char* nextGameLine = "";
};
// Null while no tree screen is open.
const PTView* PTCurrentView();
// The tree group object of the open screen (null when none).
GUIObject* PTTree();
