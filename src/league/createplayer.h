// Created players: the rules of the create and edit player screen. A
// league database has room for 90 created players (player numbers 1204 to
// 1293); a new one enters free-agent pool '0' or '1', and one still in a
// pool (and on neither custom team) can be deleted again.
//
// The edit state (CPState) holds one player as the screen edits him: his
// raw record, his player record, two rating records (the skater and the
// goalie page each edit their own; height, weight and hand go to both), the
// jersey number, pool and birth date. Ratings are bought from a budget of
// 12 points per budgeted attribute; CPSpendPoints keeps the remaining
// points and the overall rating in step with every slider move.
//
// Nothing reaches the database before CPSave or CPDelete. Both store their
// records in one group of writes: a failed write stores nothing and leaves
// the caches as they were.
#pragma once

#include <cstdint>

#include "shell/dbrecords.h"

inline constexpr int kCPBudgetPerAttribute = 12;
inline constexpr int kCPHeights = 32, kCPWeights = 51, kCPPhotos = 10;
inline constexpr int kCPFirstPhoto = 1500;
inline constexpr int kCPNameChars = 15, kCPHomeTownChars = 39;

// Text ids of the refusals and questions.
inline constexpr int kCPTextNameMissing = 755, kCPTextPoolFull = 823, kCPTextNoRoom = 824,
                     kCPTextBadNumber = 999, kCPTextDayTooLarge = 1016, kCPTextNoDay = 961,
                     kCPTextTakeOver = 962;

// CPSave's results.
inline constexpr int kCPSaved = 0, kCPNameMissing = -1, kCPNoRoom = -2, kCPWriteFailed = -3;

struct CPState {
  bool edit = false;            // edit mode (else create)
  int32_t slot = -1;            // edited created-player slot 0..89
  db::RawPlayer raw{};          // names always terminated
  db::PlayerRecord player{};    // home town terminated
  db::AIRec ai[2] = {};         // 0 skater page, 1 goalie page
  int32_t jersey = 50;          // 1..99
  char pool = '0';
  int32_t year = 79, month = 1, day = 1;  // year counted from 1900
  int32_t photo = 0;            // 0..9 (photo 1500 + index); negative: taken over
  int32_t where = 0;            // team or pool holding his roster word, + 1 (0 none)
  uint32_t rosterWord = 0;
  bool inTeam = false;          // his roster word lies in a team (not only a pool)
  int32_t remaining = 0;        // budget minus the budgeted values of the page
  bool changed = false;
};

// The kind of the edited player: 1 (goalie) when the position is 5.
int CPKind(const CPState& s);
int CPPosition(const CPState& s);
// The budgeted attributes of a kind (accessor numbers, screen order) and
// their count (17 skaters, 18 goalies); the budget is 12 x the count.
int CPBudgeted(int kind, const int8_t** attributes);
int CPBudget(int kind);
// Attribute k of the page's rating record.
int CPAttribute(const CPState& s, int kind, int k);
void CPSetAttribute(CPState& s, int kind, int k, int value);

// A new player: names empty, the given home town, position 1, jersey 50,
// pool '0', photo 1500, born 1 January 1979, ratings 0, 6'0" and 200 lbs,
// skater attribute 8 at 7, hand clear for the skater and set for the goalie.
void CPNewPlayer(CPState& s, const char* homeTown);
// Remaining points of the current page from its values.
void CPRecount(CPState& s);
// A budgeted slider of the current page moved to 'value': the move stands
// while points remain, otherwise the value stops where they run out
// (never outside 0..15). Attribute 0 becomes the points spent over the
// number of budgeted attributes. Returns the value that stands. Skater
// attribute 8 is set directly, outside the budget.
int CPSpendPoints(CPState& s, int attribute, int value);

// Height entry 0..31 (54 + entry inches) and weight entry 0..50 (100 + 5 x
// entry pounds) of both rating records.
int CPHeightEntry(const CPState& s);
int CPWeightEntry(const CPState& s);
void CPSetHeight(CPState& s, int entry);
void CPSetWeight(CPState& s, int entry);
// Ladder texts: language 0 feet and inches, pounds; otherwise metres and
// kilograms.
void CPHeightText(int entry, int language, char* out, int size);
void CPWeightText(int entry, int language, char* out, int size);
// The hand: 1 clear (bit 13 of both records), 0 set. The ladder entry.
int CPHandEntry(const CPState& s);
void CPSetHand(CPState& s, int entry);
// Position 1..5; moving between skater and goalie recounts the other page.
void CPSetPosition(CPState& s, int position);
void CPSetPool(CPState& s, char pool);
void CPSetPhoto(CPState& s, int index);
void CPSetNames(CPState& s, const char* first, const char* last);
void CPSetHomeTown(CPState& s, const char* text);

// Days in a month of year y (1900 + y): a leap year when y is a multiple of
// 4 and not 0.
int CPMonthDays(int year, int month);
// The field rules: 0 when taken, else the text of the refusal (the value
// stays as it was). Year and month cut the day to the month's length.
int CPSetJersey(CPState& s, const char* text);
void CPSetYear(CPState& s, int year);
void CPSetMonth(CPState& s, int month);
int CPSetDay(CPState& s, const char* text);

// A real player (below 1204) with these names whose photo differs from the
// current one: his index, or -1.
int CPFindRealPlayer(const CPState& s, const db::RawPlayer* raws, int count);
// Loads a real player's data (his raw record, player record and ratings,
// the team table to find his number) into the state.
void CPTakeOverPlayer(CPState& s, int index, const db::RawPlayer& raw, const db::PlayerRecord& player,
                      const db::AIRec& ai, const db::TeamRecord* teams);
// Loads created player 'slot' for editing from his stored records and the
// live team table (50 records, pools included).
void CPLoadCreated(CPState& s, int slot, const db::RawPlayer& raw, const db::PlayerRecord& player,
                   const db::AIRec& ai, const db::TeamRecord* teams);

// Where a player's roster word lies: team id (0..45, 46/47 custom, 48/49
// pools) or -1; 'word' gets it.
int CPFindRoster(const db::TeamRecord* teams, uint32_t player, int first, int last, uint32_t* word);
// Whether created player number p may be deleted: in a pool and on neither
// custom team.
bool CPDeletable(const db::TeamRecord* teams, uint32_t player);

// Stores the state through the database's checked writers and refreshes
// the league caches: kCPSaved, kCPNameMissing, kCPNoRoom (with *text 823 or
// 824) or kCPWriteFailed (nothing stored). 'league' runs SNClearTeamMarks
// after an edit. The first free created slot and pool entry are found in
// the live table and the created players' raw records.
int CPSave(CPState& s, bool league, int* text);
// Deletes created player 'slot' from his pool; 0 or 2.
int CPDelete(int slot, char pool);

// Enter and close tasks of the screen (createplayer_screen.cpp): mode 0
// creates, any other value edits the player last chosen in the edit
// ladder.
int32_t CPOpen(int32_t mode);
int32_t CPClose(int32_t arg);
// The open screen's state (null when closed) and a few of its objects
// (tests).
CPState* CPScreenState();
struct GUIObject;
enum CPObject : int32_t {
  kCPObjTitle = 0, kCPObjHelp, kCPObjCancel, kCPObjAccept, kCPObjBox, kCPObjFace, kCPObjPointsText,
  kCPObjPoints,
  kCPObjFieldLabel0,                  // six labels, then the six text fields:
  kCPObjField0 = kCPObjFieldLabel0 + 6,  // first, last, jersey, home town, year, day
  kCPObjList = kCPObjField0 + 6,      // the scroll list of the other items
  kCPObjEdit, kCPObjDelete, kCPObjGoTo,
  kCPObjPreview,                      // the turning figure at item 15
  kCPObjects
};
GUIObject* CPScreenObjects();
// The face's photo slot shown (0..9 the faces 1500..1509, 10 a taken-over
// player's photo; -1 none yet), whether the photo frame is in, and whether
// a photo load is queued.
struct CPFaceView {
  int shown = -1;
  bool frame = false;
  bool loading = false;
};
CPFaceView CPScreenFace();
// The preview's frames loaded (12 from a sound file, else 0), the frame
// shown and whether it is mirrored (hand entry 1).
struct CPPreviewView {
  int frames = 0;
  int shown = 0;
  bool mirrored = false;
};
CPPreviewView CPScreenPreview();
const char* CPLastMessage();
// The edited slot chosen in the edit ladder (the next CPOpen in edit mode).
void CPChooseEdited(int32_t slot);
// Saves as the accept button does after its question: 0 when stored.
int CPScreenSave();
void CPResetScreen();
