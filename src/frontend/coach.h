// The coach strategy screen (COACH*): for each team the user may edit, the
// six coaching settings held in bits 8-21 of the team record's first word,
// with a diagram of the section in focus.
//
// The rules live in coach.cpp (word packing, the diagram and symbol tables,
// the team and title choices, the navigation entries); the screen in
// coach_screen.cpp.
#pragma once

#include <cstdint>

#include "frontend/frontend.h"

namespace db {
struct ExhibSettings;
struct LeagueHeader;
struct TeamRecord;
}
struct GUIObject;

// ---- the coach word -------------------------------------------------------------------

// The working copy's six values per team, in this order.
enum : int32_t {
  COACH_SHOOTING = 0,
  COACH_OFFENCE = 1,
  COACH_POWERPLAY = 2,
  COACH_CHECKING = 3,
  COACH_DEFENCE = 4,
  COACH_PENALTYKILL = 5,
  COACH_VALUES = 6,
};
inline constexpr int32_t COACH_TEAMS = 48;
inline constexpr int32_t COACH_RECORDS = 50;  // the team-record chunk's records
// Bits 8-21 of the first word.
inline constexpr uint32_t COACH_WORD_BITS = 0x003FFF00u;

// The six settings of a word. Strategies are 0..3; the levels' 3-bit fields
// may hold 0, 6 or 7 in a damaged file: they read as the nearest of 1..5.
void COACHReadWord(uint32_t word, int16_t out[COACH_VALUES]);
// The word with bits 8-21 replaced by the values (each masked to its field
// width); every other bit is kept.
uint32_t COACHWriteWord(uint32_t word, const int16_t values[COACH_VALUES]);

// ---- sections and diagrams -----------------------------------------------------------

enum : int32_t {
  COACH_SEC_OFFENCE = 0,
  COACH_SEC_POWERPLAY = 1,
  COACH_SEC_DEFENCE = 2,
  COACH_SEC_PENALTYKILL = 3,
  COACH_SECTIONS = 4,
};
inline constexpr int32_t COACH_SYMBOLS = 7;
inline constexpr int32_t COACH_DIAGRAM_X = 330, COACH_DIAGRAM_Y = 128;
inline constexpr int32_t COACH_HIDDEN_X = 680, COACH_HIDDEN_Y = 480;

// The working-copy value a section shows (COACH_OFFENCE ...).
int32_t COACHSectionValue(int32_t section);
// The shape tag of the diagram file for a section and choice (0..3; other
// choices read as 0).
const char* COACHDiagramCode(int32_t section, int32_t choice);
// Text ids: the section's label in the diagram line, and a choice's name.
int32_t COACHSectionText(int32_t section);
int32_t COACHChoiceText(int32_t section, int32_t choice);
// The spinner's four texts of a section.
const int32_t* COACHChoiceTexts(int32_t section);
// The symbols' texts (symbols 1..7).
inline constexpr int32_t COACH_SYMBOL_TEXT[COACH_SYMBOLS] = {261, 260, 262, 263, 264, 836, 837};
struct COACHPoint {
  int16_t x, y;
};
// Where each of the seven symbols stands for a section and choice, relative
// to the diagram's corner; hidden symbols stand at (680, 480).
void COACHPlaceSymbols(int32_t section, int32_t choice, COACHPoint out[COACH_SYMBOLS]);

// ---- the screen's choices ---------------------------------------------------------------

// The title text by mode (0 in mode 1: no title).
int32_t COACHTitleText(int32_t mode);
// The team the screen opens on. Modes 0-2: the home team when the home
// side has a user in the first slot that has one on either side, the away
// team when only the away side has one there; the home team without users.
// League modes: the user slot's team when the slot is a league slot, else
// the first listed team. listed/count: the ladder's team numbers.
int32_t COACHFirstTeam(int32_t mode, const db::ExhibSettings& exhib, const db::LeagueHeader* header,
                       const int32_t* listed, int32_t count);

// Navigation targets.
enum : int32_t {
  COACH_TO_TRADE = 0,
  COACH_TO_FREEAGENTS = 1,
  COACH_TO_CREATEPLAYER = 2,
  COACH_TO_CUSTOMTEAM = 3,
  COACH_TO_EDITLINES = 4,
  COACH_TO_INJURIES = 5,
  COACH_TARGETS = 6,
};
inline constexpr int32_t COACH_NAV_MAX = 5;
struct COACHNavEntries {
  int32_t count = 0;
  int32_t text[COACH_NAV_MAX] = {};
  int32_t target[COACH_NAV_MAX] = {};
};
// The navigation ladder's entries: modes 0-2 the five team-management
// screens; a league in hub mode with trades allowed (flag 0x20) adds the
// trade screen only in league type 3; hub mode without trades offers edit
// lines only; outside hub mode injuries and edit lines.
COACHNavEntries COACHNavigation(int32_t mode, int32_t hubmode, uint8_t leagueflags);
inline constexpr uint8_t COACH_LEAGUE_TRADES = 0x20;

// The enter tasks of the navigation targets; tests put their own.
struct COACHTargetTable {
  FETask open[COACH_TARGETS];
};
// nullptr restores the defaults.
void COACHSetTargets(const COACHTargetTable* table);
// The defaults: the trade, free-agent and injury screens; COACHNotBuilt for
// the screens not in place yet.
COACHTargetTable COACHDefaultTargets();
const COACHTargetTable& COACHTargets();
// A target not built yet (the screen has already closed): removes itself,
// opens the coach screen again and shows text 1201 over it.
int32_t COACHNotBuilt(int32_t arg);

// ---- the screen ------------------------------------------------------------------------------

int32_t COACHOpen(int32_t arg);
int32_t COACHClose(int32_t arg);
int32_t COACHTeamChanged(GUIObject* object, int32_t event);
int32_t COACHOffenceChanged(GUIObject* object, int32_t event);
int32_t COACHPowerPlayChanged(GUIObject* object, int32_t event);
int32_t COACHDefenceChanged(GUIObject* object, int32_t event);
int32_t COACHPenaltyKillChanged(GUIObject* object, int32_t event);
int32_t COACHShootingChanged(GUIObject* object, int32_t event);
int32_t COACHCheckingChanged(GUIObject* object, int32_t event);
int32_t COACHAccept(GUIObject* object, int32_t event);
int32_t COACHCancel(GUIObject* object, int32_t event);
int32_t COACHNavigate(GUIObject* object, int32_t event);
void COACHDraw();
void COACHRefresh();
void COACHRequestDiagram();
int32_t COACHShowDiagram(int32_t arg);
// Writes the working copy into bits 8-21 of the 48 team records and the
// whole team-record chunk (50 records) into the current database file. The
// cached records change only when the write succeeded; 0, else the
// database's error.
int32_t COACHStore();

// What tests look at while the screen is up (null when it is not).
struct COACHState {
  int16_t values[COACH_TEAMS][COACH_VALUES] = {};
  int32_t team = 0;
  int32_t section = COACH_SEC_OFFENCE;
  int32_t shown = -1;       // the choice the diagram shows (-1 none)
  int32_t changes = 0;
  int32_t logoloaded = 0;   // load completions
  int32_t diagramloaded = 0;
  int32_t listed[COACH_TEAMS] = {};  // the ladder's team numbers
  int32_t listcount = 0;
  COACHNavEntries nav;
  COACHPoint symbols[COACH_SYMBOLS] = {};
  char diagramtext[50] = {};
};
const COACHState* COACHCurrent();
// The screen's objects by role (tests).
enum : int32_t {
  COACH_OBJ_TITLE,
  COACH_OBJ_TEAMS,
  COACH_OBJ_LABELS,
  COACH_OBJ_SYMBOLS,
  COACH_OBJ_TEXT,
  COACH_OBJ_SHOOTING,
  COACH_OBJ_OFFENCE,
  COACH_OBJ_POWERPLAY,
  COACH_OBJ_CHECKING,
  COACH_OBJ_DEFENCE,
  COACH_OBJ_PENALTYKILL,
  COACH_OBJ_ACCEPT,
  COACH_OBJ_HELP,
  COACH_OBJ_CANCEL,
  COACH_OBJ_NAV,
  COACH_OBJ_COUNT,
};
GUIObject* COACHObject(int32_t which);
