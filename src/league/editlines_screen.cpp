// The edit lines screen (see editlines_screen.h). The rules come first and
// work on a team record alone; the screen below keeps its state in one
// record, rebuilds the rows' texts and bars from the current team after
// every change and repaints the whole screen.
//
// Questions and messages are opened by a task of the next frame: a
// dialog's close callback runs while its level is being taken down, and a
// level pushed then would go with it.
#include "league/editlines_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/gamesetup.h"
#include "frontend/logos.h"
#include "frontend/photos.h"
#include "frontend/profile.h"
#include "frontend/screens.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/lineslots.h"
#include "gui/powerbar.h"
#include "gui/scrolllist.h"
#include "gui/statictext.h"
#include "ingame/editlines.h"
#include "league/hub.h"
#include "league/hubrules.h"
#include "league/leaguerecords.h"
#include "league/nextgame_screen.h"
#include "league/season.h"
#include "match/lineup.h"
#include "shell/attributes.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"
#include "shell/strings.h"

using db::TeamRecord;

// ---- rules ------------------------------------------------------------------------

namespace {

// Each roster entry is one word that holds the player's state in single bits beside his number and
// position. Bits 17 and 18 drive the rules below; bit 16 affects the colour of his row.
constexpr uint32_t kInjuredBit = 1u << 17, kScratchedBit = 1u << 18, kMarkedBit = 1u << 16;

// Takes an int so that a byte from a line place and a -1 selection can both be tested here before
// they index team.roster.
bool validSlot(int slot) { return slot >= 0 && slot < db::kRosterSlots; }
bool injured(uint32_t word) { return (word & kInjuredBit) != 0; }
bool scratched(uint32_t word) { return (word & kScratchedBit) != 0; }

}  // namespace

// The result points at the unit's places in the team's own lines, so writing through it edits the
// record. A null team or a unit out of range gives null, which callers with an unchecked unit must
// test.
uint8_t* ELUnitPlaces(TeamRecord* team, int unit) {
  if (!team || unit < 0 || unit >= kELUnits) return nullptr;
  return gLineSlots.slot[unit](team);
}

int ELUnitSize(int unit) { return unit >= 0 && unit < kELUnits ? gLineSlots.count[unit] : 0; }

// Bit u is set when the slot stands in any place of unit u. A player in units 0 and 8 gives 1 +
// 256 = 257. An invalid slot gives 0, which lights nothing in the legend.
uint32_t ELLegendMask(const TeamRecord& team, int slot) {
  if (!validSlot(slot)) return 0;
  TeamRecord& t = const_cast<TeamRecord&>(team);  // the slot table only reads here
  uint32_t mask = 0;
  for (int u = 0; u < kELLegendUnits; ++u) {
    const uint8_t* p = ELUnitPlaces(&t, u);
    for (int i = 0; i < ELUnitSize(u); ++i)
      if (p[i] == slot) mask |= 1u << u;
  }
  return mask;
}

// Searches the whole line table instead of going unit by unit. ELAssignSlot and ELDressCheck use
// it to learn whether a player still holds a place somewhere.
bool ELPlaysAnywhere(const TeamRecord& team, int slot) {
  if (!validSlot(slot)) return false;
  return std::find(team.lines, team.lines + db::kLineEntries, static_cast<uint8_t>(slot)) !=
         team.lines + db::kLineEntries;
}

// Puts a roster slot into one place of a unit and keeps the scratched bits in step with it.
// Returns 0 when done, a positive text number when the player is refused, and -1 for bad
// arguments; in the last two cases the record is unchanged.
int32_t ELAssignSlot(TeamRecord& team, int unit, int position, int slot) {
  uint8_t* places = ELUnitPlaces(&team, unit);
  const int size = ELUnitSize(unit);
  if (!places || position < 0 || position >= size || !validSlot(slot)) return -1;
  const bool inUnit = std::find(places, places + size, static_cast<uint8_t>(slot)) != places + size;
  // A player who is already in the unit is only moved within it, so EDAssignPlayer does the work,
  // and neither the injury test nor the scratched bits come into play.
  if (inUnit) {
    EDAssignPlayer(places, size, position, slot, db::kRosterSlots);
    return 0;
  }
  // Tested before the first write, so that a refusal leaves both the lines and the roster words as
  // they were.
  if (injured(team.roster[slot])) return kELTextInjuredRefused;
  const uint8_t old = places[position];
  places[position] = static_cast<uint8_t>(slot);
  // This has to follow the write above: before it, the search would still find the old player in
  // the place he is losing. If slot 9 replaces slot 5 in unit 0 and slot 5 also stands in unit 8,
  // he stays dressed; with no other place he becomes scratched.
  if (validSlot(old) && old != slot && !ELPlaysAnywhere(team, old)) team.roster[old] |= kScratchedBit;
  // A scratched but healthy player may be picked for a place, and being given one dresses him.
  team.roster[slot] &= ~kScratchedBit;
  return 0;
}

// Says what may happen if the player's dress state is flipped, without changing anything: 0 to go
// ahead, -1 for a bad slot, one of the two kELTextAsk numbers for a question to put first, any
// other number for a refusal to show.
int32_t ELDressCheck(const TeamRecord& team, int slot, bool goalies) {
  if (!validSlot(slot)) return -1;
  const uint32_t word = team.roster[slot];
  // Scratched means the press would dress him, so the minimum counts below do not matter and
  // injury is the one obstacle.
  if (scratched(word)) return injured(word) ? kELTextInjuredDress : 0;
  // The count still includes this player. With two goalies, taking one away would leave one, so it
  // is refused; with three it may go on.
  if (goalies && LINEUPCountGoalies(&team) <= 2) return kELTextKeepGoalies;
  // The same reasoning for skaters: at 18 the removal would leave 17, so at least 19 are needed
  // before one can be scratched.
  if (!goalies && LINEUPCountSkaters(&team) <= 18) return kELTextKeepSkaters;
  // Scratching a player who holds a place would leave a gap in the lines, so the user is asked
  // first. A yes leads to ELScratch, not to ELToggleDress.
  if (ELPlaysAnywhere(team, slot)) return goalies ? kELTextAskGoalie : kELTextAskSkater;
  return 0;
}

// Flips the scratched bit and nothing else. The lines are not touched, so ELDressCheck must have
// returned 0 first; a scratched player who is injured stays scratched.
void ELToggleDress(TeamRecord& team, int slot) {
  if (!validSlot(slot)) return;
  uint32_t& word = team.roster[slot];
  if (!scratched(word))
    word |= kScratchedBit;
  else if (!injured(word))
    word &= ~kScratchedBit;
}

// Takes the player out of every line place he holds and then scratches him, so no unit is left
// pointing at a scratched slot.
void ELScratch(TeamRecord& team, int slot) {
  if (!validSlot(slot)) return;
  for (uint8_t& p : team.lines)
    if (p == slot) p = kLUEmpty;
  team.roster[slot] |= kScratchedBit;
}

// Empties the places but leaves the scratched bits alone: the players who stood there stay
// dressed. A bad unit changes nothing.
void ELClearUnit(TeamRecord& team, int unit) {
  uint8_t* places = ELUnitPlaces(&team, unit);
  if (places) std::fill(places, places + ELUnitSize(unit), static_cast<uint8_t>(kLUEmpty));
}

// The lines are emptied first so that LINEUPAuto starts from a blank table and not from the user's
// half-finished lines.
void ELAutoLines(TeamRecord& team) {
  std::fill(team.lines, team.lines + db::kLineEntries, static_cast<uint8_t>(kLUEmpty));
  LINEUPAuto(&team);
}

// Returns 0 for a valid lineup, otherwise the text of the first problem in a fixed order: a bad
// slot, then the skater count, then the goalie count. With 17 skaters and one goalie the user
// hears about the skaters.
int32_t ELLineupProblem(const TeamRecord& team) {
  // The checks take a writable record, so they run on a copy and the team being edited cannot
  // change under the user.
  TeamRecord copy = team;
  if (LINEUPValidate(&copy)) return 0;
  // Copied afresh so that the second check sees the team as it is, whatever the first one did to
  // its copy.
  copy = team;
  if (LINEUPHasBadSlot(&copy)) return kELTextLineupEmpty;
  const int skaters = LINEUPCountSkaters(&team), goalies = LINEUPCountGoalies(&team);
  if (skaters <= 17) return kELTextTooFewSkaters;
  if (skaters >= 19) return kELTextTooManySkaters;
  if (goalies <= 1) return kELTextTooFewGoalies;
  if (goalies >= 3) return kELTextTooManyGoalies;
  // Reached with exactly 18 skaters and 2 goalies and no bad slot, so what remains is someone
  // standing in the wrong place.
  return kELTextWrongPlace;
}

// Tells whether the roster could supply a full lineup: 18 healthy skaters and 2 healthy goalies.
// Scratched players count too, because they can be dressed.
bool ELTeamComplete(const TeamRecord& team) {
  int skaters = 0, goalies = 0;
  for (int s = 0; s < db::kRosterSlots; ++s) {
    const uint32_t w = team.roster[s];
    const uint32_t pos = db::rosterPosition(w);
    // Position 0 marks a slot that does not count as a player; injured players are left out
    // because they cannot be dressed.
    if (pos == 0 || injured(w)) continue;
    if (pos == kPosGoalie)
      ++goalies;
    else if (pos <= kPosDefence)
      ++skaters;
  }
  return skaters >= 18 && goalies >= 2;
}

// Fills out with team record numbers in ladder order and returns how many there are. The current
// argument receives a position in that list, not a team number, and stays 0 when the wanted team
// is not listed.
int ELTeamList(int mode, const db::LeagueHeader* header, const TeamRecord* teams, uint8_t homeTeam,
               uint8_t (&out)[48], int& current) {
  int n = 0;
  current = 0;
  if (mode >= 3) {
    // A league mode without a loaded header has no teams to offer; the 0 makes ELOpen go back
    // instead of showing the screen.
    if (!header) return 0;
    const int count = std::min(LHTeams(*header), kLeagueSlots);
    for (int s = 0; s < count; ++s) {
      // Slots with a number of 48 or more are skipped, which closes up the list. Slots holding 3,
      // 60, 7 give out = 3, 7, so the team of slot 2 ends up at position 1.
      const uint8_t id = header->slotTeam[s];
      if (id < 48) out[n++] = id;
    }
    // A user slot past the league's teams (255: none) names no position.
    if (header->userSlot < count) {
      // Looked up by team number and not by slot, because skipped slots can make the two positions
      // differ.
      const uint8_t id = header->slotTeam[header->userSlot];
      for (int i = 0; i < n; ++i)
        if (out[i] == id) current = i;
    }
    return n;
  }
  for (int t = 0; t <= 45; ++t) out[n++] = static_cast<uint8_t>(t);
  // The two custom teams are listed when they could fill a lineup. If the home team is a custom
  // team that cannot, it is missing here and the first team becomes the current one.
  for (int t = 46; t <= 47; ++t)
    if (teams && ELTeamComplete(teams[t])) out[n++] = static_cast<uint8_t>(t);
  for (int i = 0; i < n; ++i)
    if (out[i] == homeTeam) current = i;
  return n;
}

// Writes the go-to entries in ladder order and returns their number. Mode 4 in the hub with trades
// allowed gives free agents, create player and coach, so 3; mode 3 adds trade in front.
int ELMenuEntries(int mode, bool hubMode, bool tradesAllowed, uint8_t (&out)[5]) {
  int n = 0;
  if (mode < 3) {
    // These five fill the array completely, so a further entry needs a larger array here, in
    // Screen::menu and in Screen::menuTexts.
    for (uint8_t e : {kLCTrade, kLCFreeAgents, kLCCreatePlayer, kLCCustomTeam, kLCCoach}) out[n++] = e;
    return n;
  }
  if (hubMode) {
    if (tradesAllowed) {
      if (mode == 3) out[n++] = kLCTrade;
      out[n++] = kLCFreeAgents;
      out[n++] = kLCCreatePlayer;
    }
    out[n++] = kLCCoach;
    return n;
  }
  out[n++] = kLCInjuries;
  out[n++] = kLCCoach;
  return n;
}

// ---- the screen -------------------------------------------------------------------

namespace {

constexpr int32_t kTextTitle = 1002, kTextMenu = 11, kTextUnits = 907, kTextRating = 906, kTextClear = 300,
                  kTextTeams = 96, kTextAuto = 345, kTextScratched = 1462, kTextDressed = 305,
                  kTextNumber = 191, kTextEmpty = 634, kTextNotEditable = 866, kTextAskClear = 867,
                  kTextAskAuto = 355, kTextAskCancel = 363, kTextSaveFailed = GS_TEXT_SAVE_FAILED;
constexpr int32_t kHelpRow = 89;
// Indexed by unit number, so the order must stay that of gLineSlots.
constexpr int32_t kUnitTexts[kELUnits] = {282, 283, 284, 285, 286, 287, 288, 289, 290,
                                          291, 292, 293, 294, 295, 296, 1460, 1461};
constexpr int32_t kPositionTexts[kELUnits][kELMaxPositions] = {
    {194, 193, 195}, {194, 193, 195}, {194, 193, 195}, {194, 193, 195}, {181, 181}, {181, 181},
    {181, 181},      {915, 916},      {194, 193, 195, 181, 181},         {194, 193, 195, 181, 181},
    {194, 193, 195, 181},             {194, 193, 195, 181},              {194, 193, 181, 181},
    {194, 193, 181, 181},             {193, 181, 181},  {193, 181, 181}, {917, 918}};
// The ladder position picks both a caption here and an accessor in AttrAccessors.skaterGet, so the
// two orders must agree.
constexpr int32_t kSkaterCaptions[kAttributes] = {179, 217, 218, 219, 220, 222, 223, 224, 225, 226,
                                                  299, 228, 230, 183, 231, 232, 233, 236, 235};
// Tied in the same way to the order of AttrAccessors.goalieGet.
constexpr int32_t kGoalieCaptions[kAttributes] = {179, 217, 242, 219, 220, 243, 244, 245, 246, 226,
                                                  227, 247, 248, 230, 249, 231, 233, 236, 235};
// Indexed by roster position. Entry 0 is a filler: fillRosterRows shows an empty text for position
// 0 and limits higher values to 5.
constexpr int32_t kClassTexts[6] = {0, 260, 261, 262, 265, 266};
// Legend: per unit 0-15 its text and column.
constexpr int32_t kLegendTexts[kELLegendUnits] = {347, 348, 349, 350, 351, 352, 353, 354,
                                                  290, 291, 292, 293, 294, 295, 296, 1460};
constexpr int32_t kLegendColumn[4] = {10, 60, 130, 250};
constexpr int32_t kLegendX = 290, kLegendY = 332, kLegendW = 340, kLegendH = 96;

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFAA0000, kYellow = 0xFFFFFF50, kGreen = 0xFF00AA00,
                   kLegendOn = 0xFFFFFF50, kLegendOff = 0xFFAAAAAA, kSelected = 0x80AA0000, kFrame = 0xFFFFFF50;
constexpr int32_t kRosterVisible = 8, kUnitVisible = 3, kBarRange = 25;
constexpr int32_t kRosterBarW = 80;  // a roster row's power bar, at its right end
constexpr int32_t kLogoX = 360, kLogoY = 280, kLogoFade = 128;

// The action that waits for the answer to the open question. Switch uses pendingArg as the ladder
// position to go to and Scratch as the roster slot; the others do not use it.
enum class Pending : uint8_t { None, Switch, Done, Scratch, Clear, Auto, Cancel };

// Photo states.
constexpr uint8_t kPhotoNone = 0, kPhotoLoading = 1, kPhotoLoaded = 2, kPhotoFailed = 3;
constexpr int32_t kPhotoRow = 87;           // the small-photo archive
constexpr int32_t kPhotoWaitTicks = 50;     // after the team changes
constexpr int32_t kPhotoX = 184, kPhotoY = 2;  // in a unit row

// The draw items of a row are given pointers into these buffers, so the buffers live in Screen and
// must last as long as the rows do.
struct RowTexts {
  char number[16] = {};
  char name[40] = {};
};

// All the state of the open screen. ELOpen creates it and freeScreen deletes it; in between,
// objects is still null until build has run, which is why several functions test both.
struct Screen {
  GUIObject* objects = nullptr;
  // Team record numbers by ladder position. The index called position is used for this array,
  // teamNames and changed alike.
  uint8_t teams[48] = {};
  const char* teamNames[48] = {};
  int teamCount = 0;
  int position = 0;
  // Indexed by ladder position, not by team number. A set flag means that the cached record
  // differs from the stored one or may do so.
  bool changed[48] = {};
  bool editable = false;
  int unit = 0;
  FETask returnTo = nullptr;  // FEReturnScreen when the screen opened
  // The chosen rating is kept apart for skaters (0) and goalies (1), so each comes back when the
  // unit changes kind.
  int rating[2] = {};
  // A roster slot, not a list row: in the goalie unit the two differ by kELGoalieFirst. -1 means
  // nothing is selected, here and in selPosition.
  int selSlot = -1;
  int selPosition = -1;
  uint32_t legend = 0;
  // The task to open after closing. A go-to choice replaces it, and it is set back to returnTo
  // when the user stays or the save fails.
  FETask leaveTo = nullptr;
  uint8_t menu[5] = {};
  int menuCount = 0;
  const char* menuTexts[5] = {};
  const char* unitNames[kELUnits] = {};
  const char* ratingNames[kAttributes] = {};
  const char* dressNames[2] = {};
  RowTexts rosterRows[kELSkaterRows];
  RowTexts unitRows[kELMaxPositions];
  WIND* logo = nullptr;
  // The photo frame and the small photos of the current team's roster
  // slots, loaded one at a time by photoTask.
  void* frameFile = nullptr;
  int32_t frameRequest = -1;
  uint8_t frameState = kPhotoNone;
  // One owned memory block per roster slot, freed by dropPhotos when the team changes or the
  // screen closes.
  void* photo[db::kRosterSlots] = {};
  uint8_t photoState[db::kRosterSlots] = {};
  int32_t photoRequest = -1;
  int photoLoading = -1;  // the roster slot being loaded
  int32_t photoWaitUntil = 0;
  Pending pending = Pending::None;
  int pendingArg = 0;
  // Position and size of the layout items as x, y, width, height. The first index is the layout's
  // item number, which build reads from 1 to 22.
  int32_t place[23][4] = {};
};
// Null while the screen is closed. Tasks, dialog answers and load callbacks can arrive after that,
// so each of them tests it before use.
Screen* screen = nullptr;
// Kept outside Screen so that it can still be read after the screen has closed.
int32_t lastMessage = 0;

FETask targets[kLCTeamScreens] = {};
bool targetsSet = false;

// The table is filled with the defaults on first use, unless ELSetTargets has put other tasks in
// before. An entry out of range gives null, which menuChosen reports as not ready.
FETask targetOf(int entry) {
  if (!targetsSet) {
    LCDefaultTeamScreens(targets);
    targetsSet = true;
  }
  return entry >= 0 && entry < 7 ? targets[entry] : nullptr;
}

GUIObject& object(int i) { return screen->objects[i]; }
int currentTeam() { return screen->teamCount > 0 ? screen->teams[screen->position] : -1; }
// Points into the shared team cache, not at a private copy: edits are live at once. Accepting
// therefore only has to write the record, while cancelling has to read the stored one back.
TeamRecord* team() {
  const int t = currentTeam();
  return t >= 0 && g_dbCaches.teams ? &g_dbCaches.teams[t] : nullptr;
}
bool goalieUnit() { return screen->unit == kELGoalieUnit; }
// Both kinds of unit use the same list rows. In the goalie unit row 0 is slot kELGoalieFirst, so
// the last rows may lie past the roster and callers must check the slot.
int rowSlot(int row) { return goalieUnit() ? kELGoalieFirst + row : row; }

void redrawAll() {
  // The bounds are brought up to date before the redraw; paintPhotos places its pictures by them.
  if (screen && screen->objects) GUIComputeBoundsTree(screen->objects, EL_OBJECTS, 0, 0);
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
}

// A list row in use takes presses; a row beyond the used ones stays blank
// and is passed over (the scroll list shows and hides rows by its window).
void setUsable(GUIObject& row, bool used) {
  if (used) {
    row.flags = static_cast<uint8_t>(row.flags & ~GUI_KEEPUNSELECTABLE);
    // A row in use may still be scrolled out of the window and hidden, so it becomes selectable
    // here only when it is visible.
    if (row.flags & GUI_VISIBLE) row.flags |= GUI_SELECTABLE;
  } else {
    row.flags = static_cast<uint8_t>((row.flags | GUI_KEEPUNSELECTABLE) & ~GUI_SELECTABLE);
  }
}

// Clears both flags first and leaves the rest alone. A hidden object does not stay selectable,
// even if the caller asks for it.
void setShown(GUIObject& o, bool shown, bool selectable) {
  o.flags = static_cast<uint8_t>(o.flags & ~(GUI_VISIBLE | GUI_SELECTABLE));
  if (shown) o.flags |= GUI_VISIBLE;
  if (shown && selectable) o.flags |= GUI_SELECTABLE;
}

// Gives null when the player cache is not loaded or the number lies outside it; callers then show
// no name.
const db::RawPlayer* rawPlayer(uint32_t word) {
  const db::RawPlayer* raw = DB_cachedRawPlayers();
  const uint32_t p = db::rosterPlayer(word);
  return raw && p < db::kPlayerNumbers ? &raw[p] : nullptr;
}

// The rating the bars show for a roster word: rating + 10 (0 for a slot
// without a player).
int ratingValue(uint32_t word) {
  if (!db::rosterUsed(word)) return 0;
  const uint32_t p = db::rosterPlayer(word);
  // A player whose ratings are not at hand is shown as a rating of 0, which is 10 on the bar, so
  // he still differs from an empty slot.
  if (!g_dbCaches.aiRecs || p >= db::kPlayerNumbers) return 10;
  const int g = goalieUnit() ? 1 : 0;
  const int k = std::clamp(screen->rating[g], 0, kAttributes - 1);
  const db::AIRec& r = g_dbCaches.aiRecs[p];
  return 10 + (g ? AttrAccessors.goalieGet[k](&r) : AttrAccessors.skaterGet[k](&r));
}

// The rows belong to the scroll list's container. The result is null when the list was not built.
GUIObject* rosterRows() {
  GUIObject& list = object(EL_OBJ_ROSTER);
  return list.children ? ScrollListContainer(&list)->children : nullptr;
}
GUIObject* unitRows() {
  GUIObject& list = object(EL_OBJ_UNITLIST);
  return list.children ? ScrollListContainer(&list)->children : nullptr;
}

// The order of the tests is the priority: a player who is both injured and scratched is shown in
// red, not green.
uint32_t rowColour(uint32_t word) {
  if (injured(word)) return kRed;
  if (word & kMarkedBit) return kYellow;
  if (scratched(word)) return kGreen;
  return kWhite;
}

// Row items: 0 the hit box (the selection colour when selected), 1 the
// focus frame, 2.. the texts. A row's child is its power bar.
void fillRosterRows() {
  GUIObject* rows = rosterRows();
  TeamRecord* t = team();
  if (!rows || !t) return;
  // All rows are refilled every time, even for the goalie unit. Rows past the roster or on an
  // unused slot get empty texts and no bar, which removes what the previous unit left there.
  for (int r = 0; r < kELSkaterRows; ++r) {
    GUIObject& row = rows[r];
    const int slot = rowSlot(r);
    const uint32_t word = slot < db::kRosterSlots ? t->roster[slot] : 0;
    const bool used = slot < db::kRosterSlots && db::rosterUsed(word);
    RowTexts& tx = screen->rosterRows[r];
    const db::RawPlayer* p = used ? rawPlayer(word) : nullptr;
    std::snprintf(tx.number, sizeof tx.number, "#%d", static_cast<int>(db::rosterNumber(word)));
    // The last name is printed with the field's size as a limit, because a name that fills the
    // field need not end in a zero byte.
    if (p)
      std::snprintf(tx.name, sizeof tx.name, "%c. %.*s", p->firstName[0] ? p->firstName[0] : ' ',
                    static_cast<int>(sizeof p->lastName), p->lastName);
    else
      tx.name[0] = '\0';
    // Limited to 5 so that an unexpected position in the word cannot index past kClassTexts.
    const uint32_t pos = std::min<uint32_t>(db::rosterPosition(word), 5);
    row.items[2].text = used && pos ? STRGet(0, kClassTexts[pos]) : "";
    row.items[3].text = used ? tx.number : "";
    row.items[4].text = tx.name;
    for (int k = 2; k <= 4; ++k) row.items[k].colour = rowColour(word);
    row.items[0].colour = used && slot == screen->selSlot ? kSelected : 0;
    // Comes after the texts and colours but must be called for every row: a row that was unused
    // for the last team may be in use now, and the other way round.
    setUsable(row, used);
    if (row.children) {
      PowerBarSet(&row.children[0], used ? ratingValue(word) : 0);
      setShown(row.children[0], used, false);
    }
  }
}

void fillUnitRows() {
  GUIObject* rows = unitRows();
  TeamRecord* t = team();
  if (!rows || !t) return;
  const uint8_t* places = ELUnitPlaces(t, screen->unit);
  const int size = ELUnitSize(screen->unit);
  for (int i = 0; i < kELMaxPositions; ++i) {
    GUIObject& row = rows[i];
    RowTexts& tx = screen->unitRows[i];
    const bool present = i < size;
    const int slot = present ? places[i] : kLUEmpty;
    const uint32_t word = validSlot(slot) ? t->roster[slot] : 0;
    const db::RawPlayer* p = validSlot(slot) && db::rosterUsed(word) ? rawPlayer(word) : nullptr;
    tx.number[0] = '\0';
    if (p) {
      // One byte longer than the fields and cleared, so a name that fills its field still ends in
      // a zero byte for strlen and the printing below.
      char first[sizeof p->firstName + 1] = {}, last[sizeof p->lastName + 1] = {};
      std::memcpy(first, p->firstName, sizeof p->firstName);
      std::memcpy(last, p->lastName, sizeof p->lastName);
      // The full first name is used while both names together have fewer than 16 letters: 7 + 8 =
      // 15 is written out, 8 + 8 = 16 is cut to an initial and the last name.
      if (std::strlen(first) + std::strlen(last) < 16)
        std::snprintf(tx.name, sizeof tx.name, "%s %s", first, last);
      else
        std::snprintf(tx.name, sizeof tx.name, "%c. %s", first[0] ? first[0] : ' ', last);
      std::snprintf(tx.number, sizeof tx.number, "%s %d", STRGet(0, kTextNumber),
                    static_cast<int>(db::rosterNumber(word)));
    } else {
      std::snprintf(tx.name, sizeof tx.name, "%s", STRGet(0, kTextEmpty));
    }
    row.items[2].text = present ? STRGet(0, kPositionTexts[screen->unit][i]) : "";
    row.items[3].text = tx.name;
    row.items[4].text = tx.number;
    row.items[3].colour = p ? rowColour(word) : kWhite;
    row.items[0].colour = present && i == screen->selPosition ? kSelected : 0;
    setUsable(row, present);
    if (row.children) {
      PowerBarSet(&row.children[0], p ? ratingValue(word) : 0);
      setShown(row.children[0], p != nullptr, false);
    }
  }
}

// Shows the units of the selected player. A selected roster row comes first; without one, the
// player standing in the selected place is used.
void fillLegend() {
  TeamRecord* t = team();
  int slot = screen->selSlot;
  if (slot < 0 && screen->selPosition >= 0 && t) {
    const uint8_t* places = ELUnitPlaces(t, screen->unit);
    if (places && screen->selPosition < ELUnitSize(screen->unit)) slot = places[screen->selPosition];
  }
  // A selected place may be empty, and the slot check then turns the legend off.
  screen->legend = t && validSlot(slot) ? ELLegendMask(*t, slot) : 0;
  GUIObject& l = object(EL_OBJ_LEGEND);
  if (!l.items) return;
  // Items 0 to 3 of the legend are its box and captions, so unit u is item 4 + u.
  for (int u = 0; u < kELLegendUnits; ++u) l.items[4 + u].colour = (screen->legend >> u) & 1u ? kLegendOn : kLegendOff;
}

// The spinner is set from the record every time, so after a refused press or an open question it
// shows the player's real state again.
void fillDress() {
  GUIObject& spinner = object(EL_OBJ_DRESS);
  TeamRecord* t = team();
  const bool on = t && validSlot(screen->selSlot);
  const int index = on && !scratched(t->roster[screen->selSlot]) ? 1 : 0;
  SpinnerSetIndex(&spinner, index);
  ButtonSetText(&spinner, screen->dressNames[index]);
  // It stays visible without a selection, but can be used only while a roster player is selected.
  setShown(spinner, true, on);
}

// Must follow every change to the team, the unit, the ratings shown or the selection, since the
// rows hold prepared texts and do not look at the record themselves.
void refresh() {
  if (!screen || !screen->objects) return;
  fillRosterRows();
  fillUnitRows();
  fillLegend();
  fillDress();
  redrawAll();
}

void endSelections() {
  screen->selSlot = -1;
  screen->selPosition = -1;
}

// Marks the team at the current position, so it has to be called before ELSwitchTeam moves that
// position.
void markChanged() { screen->changed[screen->position] = true; }

// ---- messages and questions -------------------------------------------------------

int32_t showMessage(int32_t text) {
  // A process callback runs again every frame until it is removed, so it takes itself out first;
  // otherwise the dialog would open over and over.
  RemoveProcessCallback(showMessage, text);
  // The screen may have been closed since the message was queued.
  if (screen) MenuDialog(STRGet(0, text), 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

void message(int32_t text) {
  lastMessage = text;
  AddProcessCallback(showMessage, text);
}

void answered(void*, int32_t answer);

int32_t showQuestion(int32_t text) {
  RemoveProcessCallback(showQuestion, text);
  if (screen) MenuDialog(STRGet(0, text), 320, 240, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, answered);
  return 0;
}

// Keeps a single waiting action, which answered reads when the dialog closes. The text number is
// also the task's argument, so showQuestion needs no state of its own.
void ask(int32_t text, Pending what, int arg) {
  screen->pending = what;
  screen->pendingArg = arg;
  lastMessage = text;
  AddProcessCallback(showQuestion, text);
}

// ---- leaving ----------------------------------------------------------------------

// Closes the screen, then opens the screen to open when leaving.
void leave() {
  // Read before ELClose runs, because that deletes screen. The exhibition set-up is the last
  // resort when neither a chosen target nor a return screen is set.
  const FETask next = screen->leaveTo ? screen->leaveTo : (FEReturnScreen ? FEReturnScreen : GSOpenExhibition);
  // The close task is queued ahead of the next screen's task. Both run later, so screen is still
  // valid when this function returns.
  AddProcessCallback(ELClose, 0);
  AddProcessCallback(next, 0);
}

// Writes every changed team in one group: all or none. A failed write
// shows text 1202 and the screen stays with its changes.
bool writeChanged() {
  if (!g_dbCaches.teams) return false;
  if (DB_beginWrites() != DB_OK) return false;
  int result = DB_OK;
  for (int i = 0; i < screen->teamCount && result == DB_OK; ++i) {
    if (!screen->changed[i]) continue;
    const TeamRecord& t = g_dbCaches.teams[screen->teams[i]];
    // The number to store under comes from the low seven bits of the record itself. They can hold
    // up to 127, so anything from 48 on fails the whole group.
    const uint32_t index = t.word0 & 0x7Fu;
    if (index >= 48) {
      result = DB_ERROR;
      break;
    }
    result |= DB_writeRecord(db::kChunkTeamRecords, index, &t);
  }
  // Once DB_beginWrites has succeeded the group must be ended on the failure path too; the
  // argument tells whether the writes are to count.
  const int ended = DB_endWrites(result == DB_OK);
  if (result != DB_OK || ended != DB_OK) return false;
  // The flags are cleared only after the group has ended well. After a failure they all stay set,
  // and the next attempt writes every changed team again.
  std::fill(std::begin(screen->changed), std::end(screen->changed), false);
  return true;
}

// Reads every changed team back; a record that cannot be read stays as
// it is and the screen stays.
bool readChanged() {
  if (!g_dbCaches.teams) return false;
  bool ok = true;
  for (int i = 0; i < screen->teamCount; ++i) {
    if (!screen->changed[i]) continue;
    TeamRecord& live = g_dbCaches.teams[screen->teams[i]];
    // Read into a separate record, so a failed read cannot damage the one in the cache.
    TeamRecord stored{};
    const uint32_t index = live.word0 & 0x7Fu;
    if (index < 48 && DB_readRecord(db::kChunkTeamRecords, index, &stored) == &stored) {
      live = stored;
      // Cleared team by team: if another record fails, a second cancel reads back just those still
      // marked.
      screen->changed[i] = false;
    } else {
      ok = false;
    }
  }
  return ok;
}

void finishDone() {
  if (!writeChanged()) {
    // A go-to choice must not survive the failed save, or a later cancel would lead there instead
    // of back.
    screen->leaveTo = screen->returnTo;
    message(kTextSaveFailed);
    return;
  }
  leave();
}

bool anyChanged() {
  return std::any_of(screen->changed, screen->changed + screen->teamCount, [](bool c) { return c; });
}

void switchChecked(int position) {
  TeamRecord* t = team();
  // Only a changed team is checked, so a team that already had a faulty lineup can be looked at
  // and left without a question.
  if (t && screen->changed[screen->position]) {
    const int32_t problem = ELLineupProblem(*t);
    if (problem != 0) {
      // The ladder has already moved to the new team. It is put back because the old one stays
      // current until the question is answered.
      LadderSetCurrent(&object(EL_OBJ_TEAMS), screen->position);
      ask(problem, Pending::Switch, position);
      return;
    }
  }
  ELSwitchTeam(position);
}

void answered(void*, int32_t answer) {
  if (!screen) return;
  const Pending what = screen->pending;
  const int arg = screen->pendingArg;
  // Taken out before acting on it, so one answer cannot trigger the same action twice.
  screen->pending = Pending::None;
  TeamRecord* t = team();
  // An answer other than 1 counts as no, and so does a missing team, since the actions below need
  // the record.
  if (answer != 1 || !t) {
    // Staying: a menu choice waiting on the check is forgotten.
    if (what == Pending::Done) screen->leaveTo = screen->returnTo;
    refresh();
    return;
  }
  switch (what) {
    // Yes means that the computer repairs the lines before the team is left. The change is marked
    // while this team is still current, and ELSwitchTeam does the refresh.
    case Pending::Switch:
      ELAutoLines(*t);
      markChanged();
      ELSwitchTeam(arg);
      return;
    // The repaired team goes straight to saving without another lineup check, so the same question
    // is not asked again.
    case Pending::Done:
      ELAutoLines(*t);
      markChanged();
      finishDone();
      break;
    case Pending::Scratch:
      ELScratch(*t, arg);
      markChanged();
      break;
    case Pending::Clear:
      ELClearUnit(*t, screen->unit);
      markChanged();
      break;
    case Pending::Auto:
      ELAutoLines(*t);
      markChanged();
      break;
    case Pending::Cancel:
      // Edits sit in the shared cache, so the screen may be left only when every changed record
      // has been restored.
      if (readChanged())
        leave();
      else
        message(kTextSaveFailed);
      break;
    case Pending::None:
      break;
  }
  // Also reached after leave has been called; that is fine because leave only queues the close,
  // and the screen still exists here.
  refresh();
}

// ---- controls ---------------------------------------------------------------------

// The second mouse button on a row: the player's profile in his team's
// colour.
int32_t openProfile(const TeamRecord& t, int slot) {
  if (!validSlot(slot) || !db::rosterUsed(t.roster[slot])) return 0;
  const int32_t p = static_cast<int32_t>(db::rosterPlayer(t.roster[slot]));
  if (p >= static_cast<int32_t>(db::kPlayerNumbers)) return 0;
  // Packs the player number into the low 16 bits and the team number above them: player 300 of
  // team 5 gives 5 * 65536 + 300 = 327980. The result is 1 when the profile opened.
  return PROFOpen(p | currentTeam() << 16, nullptr, 0) == 0 ? 1 : 0;
}

// A press on the selected row lets go of it. A press while a unit place waits for a player
// completes the pair and assigns him. Any other press makes this row the selection.
int32_t rosterPressed(GUIObject* row, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_BUTTON2)) return 0;
  const int slot = rowSlot(row->identifier);
  TeamRecord* t = team();
  if (!t || !validSlot(slot) || !db::rosterUsed(t->roster[slot])) return 0;
  if (code == GUI_EV_BUTTON2) return openProfile(*t, slot);
  // On a team that may not be edited the other list's selection is dropped, so a pair never forms
  // and selecting just shows the legend.
  if (!screen->editable) screen->selPosition = -1;
  if (screen->selSlot == slot) {
    screen->selSlot = -1;
  } else if (screen->selSlot < 0 && screen->selPosition >= 0) {
    screen->selSlot = slot;
    // ELAssign clears both selections and refreshes, so nothing is left to do here.
    ELAssign();
    return 1;
  } else {
    screen->selSlot = slot;
  }
  refresh();
  return 1;
}

// The mirror image of rosterPressed: here the place is chosen, and a roster row that was selected
// earlier completes the pair.
int32_t unitPressed(GUIObject* row, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_BUTTON2)) return 0;
  const int position = row->identifier;
  if (position < 0 || position >= ELUnitSize(screen->unit)) return 0;
  if (code == GUI_EV_BUTTON2) {
    TeamRecord* t = team();
    return t ? openProfile(*t, ELUnitPlaces(t, screen->unit)[position]) : 0;
  }
  if (!screen->editable) screen->selSlot = -1;
  if (screen->selPosition == position) {
    screen->selPosition = -1;
  } else if (screen->selPosition < 0 && screen->selSlot >= 0) {
    screen->selPosition = position;
    ELAssign();
    return 1;
  } else {
    screen->selPosition = position;
  }
  refresh();
  return 1;
}

int32_t dressPressed(GUIObject*, int32_t code) {
  if (!screen || code != GUI_EV_PRESS) return 0;
  TeamRecord* t = team();
  const int slot = screen->selSlot;
  // Without a selected player there is nothing to change, but the refresh is still needed to put
  // the spinner back.
  if (!t || !validSlot(slot)) {
    refresh();
    return 0;
  }
  if (!screen->editable) {
    message(kTextNotEditable);
    refresh();
    return 0;
  }
  // The rules decide between three ways on: a question whose yes also empties the player's places,
  // a plain refusal, or flipping the bit at once.
  const int32_t check = ELDressCheck(*t, slot, goalieUnit());
  if (check == kELTextAskGoalie || check == kELTextAskSkater) {
    ask(check, Pending::Scratch, slot);
  } else if (check != 0) {
    message(check);
  } else {
    ELToggleDress(*t, slot);
    markChanged();
  }
  refresh();
  return 0;
}

// Nothing is cleared here. The work is done in answered after a yes; autoPressed follows the same
// pattern.
int32_t clearPressed(GUIObject*, int32_t code) {
  if (!screen || code != GUI_EV_PRESS) return 0;
  if (screen->editable)
    ask(kTextAskClear, Pending::Clear, 0);
  else
    message(kTextNotEditable);
  return 0;
}

int32_t autoPressed(GUIObject*, int32_t code) {
  if (!screen || code != GUI_EV_PRESS) return 0;
  if (screen->editable)
    ask(kTextAskAuto, Pending::Auto, 0);
  else
    message(kTextNotEditable);
  return 0;
}

// Replaces the names in the array the rating ladder was built with, then restores the rating last
// chosen for this kind of player. Call it after screen->unit has changed.
void setRatingNames() {
  const int32_t* captions = goalieUnit() ? kGoalieCaptions : kSkaterCaptions;
  for (int k = 0; k < kAttributes; ++k) screen->ratingNames[k] = STRGet(0, captions[k]);
  GUIObject& ladder = object(EL_OBJ_RATING);
  const int g = goalieUnit() ? 1 : 0;
  LadderSetCurrent(&ladder, screen->rating[g]);
  if (ladder.childcount == 3) ButtonSetText(&ladder.children[0], screen->ratingNames[screen->rating[g]]);
}

int32_t unitChosen(GUIObject* ladder, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN)) return 0;
  const int unit = LadderCurrent(ladder);
  if (unit < 0 || unit >= kELUnits || unit == screen->unit) return 0;
  // Must be read before the unit changes, because goalieUnit looks at screen->unit.
  const bool wasGoalies = goalieUnit();
  screen->unit = unit;
  // A place number means something else in the new unit, and a goalie slot has no row in the
  // skater list, so old selections cannot be kept.
  endSelections();
  if (wasGoalies != goalieUnit()) {
    setRatingNames();
    // Skaters and goalies share the list, so a scroll position from one could leave the other's
    // rows out of view.
    ScrollListSetPos(&object(EL_OBJ_ROSTER), 0, 0);
  }
  refresh();
  return 0;
}

int32_t ratingChosen(GUIObject* ladder, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN)) return 0;
  const int k = LadderCurrent(ladder);
  if (k < 0 || k >= kAttributes) return 0;
  screen->rating[goalieUnit() ? 1 : 0] = k;
  refresh();
  return 0;
}

int32_t teamChosen(GUIObject* ladder, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN)) return 0;
  const int position = LadderCurrent(ladder);
  if (position < 0 || position >= screen->teamCount || position == screen->position) return 0;
  switchChecked(position);
  return 0;
}

int32_t menuChosen(GUIObject* ladder, int32_t code) {
  if (!screen || code != GUI_EV_CHOSEN) return 0;
  const int row = LadderCurrent(ladder);
  if (row < 0 || row >= screen->menuCount) return 0;
  const FETask task = targetOf(screen->menu[row]);
  if (!task || task == LPNotBuilt || task == GSNotBuilt) {
    message(GS_TEXT_NOT_READY);
    return 0;
  }
  // Set before ELDone, which may leave at once or ask first. The choice takes the same way out as
  // the accept button and saves the changes too.
  screen->leaveTo = task;
  ELDone();
  return 0;
}

int32_t donePressed(GUIObject*, int32_t code) {
  if (screen && code == GUI_EV_CHOSEN) ELDone();
  return 0;
}

int32_t cancelPressed(GUIObject*, int32_t code) {
  if (!screen || code != GUI_EV_CHOSEN) return 0;
  if (!anyChanged()) {
    leave();
    return 0;
  }
  ask(kTextAskCancel, Pending::Cancel, 0);
  return 0;
}

// ---- building ---------------------------------------------------------------------

int32_t itemX(int i) { return screen->place[i][0]; }
int32_t itemY(int i) { return screen->place[i][1]; }
int32_t itemW(int i) { return screen->place[i][2]; }
int32_t itemH(int i) { return screen->place[i][3]; }

// Creates the item with an empty text; the fill functions put in the text and colour later.
int32_t rowText(GUIDrawItem& it, int32_t font, int32_t x, int32_t y) {
  const int32_t failed = GPText(&it, GP_NODRAWNFLAG, "", font, kWhite, GP_JUST_MIDDLE, 0, 0);
  it.x = static_cast<int16_t>(x);
  it.y = static_cast<int16_t>(y);
  return failed;
}

// A row: the hit box, the focus frame and three texts at the given places,
// and a power bar child.
int32_t makeRow(GUIObject& row, int id, int32_t y, int32_t w, int32_t h, const int32_t (&x)[3],
                const int32_t (&ty)[3], int32_t barX, int32_t barY, int32_t barW, GUIHandler callback) {
  int32_t failed = ObjectsCreate(&row, 0, y, 5);
  if (failed || !row.items) return 1;
  row.kind = GUI_KIND_BUTTON;
  row.state = GUI_STATE_NORMAL;
  row.flags = GUI_VISIBLE | GUI_SELECTABLE;
  // The press handlers read the row's index back from here.
  row.identifier = id;
  row.callback = callback;
  failed |= GPBox(&row.items[0], GP_HITTEST, w, h, 0, -1, 0);
  failed |= GPBox(&row.items[1], 0, w, h, kFrame, 1, 0);
  // The frame is drawn only while the row has the focus.
  row.items[1].statemask = GUI_STATE_FOCUSED;
  for (int k = 0; k < 3; ++k) failed |= rowText(row.items[2 + k], 0, x[k], ty[k]);
  GUIObject* bar = GUIAllocObjects("el bar", 1);
  if (!bar) return 1;
  row.children = bar;
  row.childcount = 1;
  bar->parent = &row;
  failed |= PowerBarCreate(bar, barX, barY, barW, 8, kBarRange, 0, 0);
  return failed;
}

int32_t makeRosterList(GUIObject& list) {
  // The division rounds down, so the list is made h * 8 high and not the full layout height: 203
  // gives rows of 25 and a list of 200.
  const int32_t w = itemW(5), h = itemH(5) / kRosterVisible;
  GUIObject* rows = GUIAllocObjects("el roster", kELSkaterRows);
  if (!rows) return 1;
  int32_t failed = 0;
  for (int r = 0; r < kELSkaterRows; ++r)
    failed |= makeRow(rows[r], r, h * r, w - 32, h, {6, 32, 68}, {h / 2, h / 2, h / 2}, w - 32 - kRosterBarW - 6,
                      (h - 8) / 2, kRosterBarW,
                      rosterPressed);
  failed |= ScrollListCreate(&list, rows, kELSkaterRows, itemX(5), itemY(5), w, h * kRosterVisible,
                             SCROLLLIST_VERTICAL, kRosterVisible, 1, nullptr);
  // If the list was not built far enough to take over the rows, they still belong to this function
  // and are freed here. makeUnitList does the same.
  if (!list.children) GUIFreeObjects(rows, kELSkaterRows);
  return failed;
}

int32_t makeUnitList(GUIObject& list) {
  const int32_t w = itemW(4), h = itemH(4) / kUnitVisible;
  GUIObject* rows = GUIAllocObjects("el unit", kELMaxPositions);
  if (!rows) return 1;
  int32_t failed = 0;
  for (int i = 0; i < kELMaxPositions; ++i)
    failed |= makeRow(rows[i], i, h * i, w - 32, h, {6, 80, 80}, {h / 4, h / 4, h / 2}, 80, 3 * h / 4 - 4, 100,
                      unitPressed);
  failed |= ScrollListCreate(&list, rows, kELMaxPositions, itemX(4), itemY(4), w, h * kUnitVisible,
                             SCROLLLIST_VERTICAL, kUnitVisible, 1, nullptr);
  if (!list.children) GUIFreeObjects(rows, kELMaxPositions);
  return failed;
}

// Item 0 is the background, 1 to 3 the captions and the rest one text per unit. fillLegend relies
// on this order when it changes the colours.
int32_t makeLegend(GUIObject& o) {
  int32_t failed = ObjectsCreate(&o, kLegendX, kLegendY, 4 + kELLegendUnits);
  if (failed || !o.items) return 1;
  failed |= GPBox(&o.items[0], 0, kLegendW, kLegendH, 0x80000000, -1, 0);
  constexpr int32_t kCaptions[3] = {346, 182, 312};
  constexpr int32_t kCaptionX[3] = {10, 130, 250};
  for (int k = 0; k < 3; ++k) {
    failed |= GPText(&o.items[1 + k], 0, STRGet(0, kCaptions[k]), 0, kWhite, 0, 0, 0);
    o.items[1 + k].x = static_cast<int16_t>(kCaptionX[k]);
    o.items[1 + k].y = 4;
  }
  for (int u = 0; u < kELLegendUnits; ++u) {
    GUIDrawItem& it = o.items[4 + u];
    failed |= GPText(&it, 0, STRGet(0, kLegendTexts[u]), 0, kLegendOff, 0, 0, 0);
    // Four units go in each column, from top to bottom. Unit 6 falls in column 1, row 2, which is
    // x = 60 and y = 22 + 18 * 2 = 58.
    it.x = static_cast<int16_t>(kLegendColumn[u / 4]);
    it.y = static_cast<int16_t>(22 + 18 * (u % 4));
  }
  return failed;
}

int32_t modeWord(int32_t mode) {
  switch (mode) {
    case 2: return 3;
    case 3: return 60;
    case 4: return 301;
    case 5:
    case 7: return 303;
    case 6: return 302;
    default: return 2;
  }
}

// ---- photos -------------------------------------------------------------------------

void frameLoaded(int32_t status, void*) {
  if (!screen) return;
  screen->frameRequest = -1;
  // The frame file is outside input: only a sound shape file is used.
  screen->frameState = status == 1 && FEPhotoShape(screen->frameFile) ? kPhotoLoaded : kPhotoFailed;
  // A file that arrived but cannot be used is given back at once, and the pointer is cleared below
  // so that freeScreen does not free it again.
  if (screen->frameState == kPhotoFailed && screen->frameFile) freeblock(screen->frameFile);
  if (screen->frameState == kPhotoFailed) screen->frameFile = nullptr;
}

void photoLoaded(int32_t status, void*) {
  if (!screen) return;
  // The callback is not told which slot it serves; photoLoading is the record of that, which works
  // because one photo is loaded at a time.
  const int s = screen->photoLoading;
  screen->photoRequest = -1;
  screen->photoLoading = -1;
  if (!validSlot(s)) return;
  screen->photoState[s] = status == 1 && FEPhotoShape(screen->photo[s]) ? kPhotoLoaded : kPhotoFailed;
  if (screen->photoState[s] == kPhotoLoaded) {
    GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  } else if (screen->photo[s]) {
    freeblock(screen->photo[s]);  // arrived but not a sound shape file
    screen->photo[s] = nullptr;
  }
}

// Cancels the load under way and frees every photo (the frame stays).
void dropPhotos() {
  // The load under way was given the address of one of these pointers, so it is cancelled before
  // the blocks are freed and the pointers cleared.
  if (screen->photoRequest >= 0) RFAsyncCancel(screen->photoRequest);
  screen->photoRequest = -1;
  screen->photoLoading = -1;
  for (int s = 0; s < db::kRosterSlots; ++s) {
    if (screen->photo[s]) freeblock(screen->photo[s]);
    screen->photo[s] = nullptr;
    // Back to none, so that photoTask asks for the photos of whichever team is current next.
    screen->photoState[s] = kPhotoNone;
  }
}

// Every frame: the frame file first (once), then, one request at a time,
// the photo of the first used roster slot without one. A request that
// cannot be queued leaves its slot failed and the next is tried.
int32_t photoTask(int32_t arg) {
  if (!screen) {
    RemoveProcessCallback(photoTask, arg);
    return 0;
  }
  Screen& sc = *screen;
  if (sc.frameState == kPhotoNone) {
    sc.frameState = kPhotoLoading;
    sc.frameRequest = RFAsyncLoadByName(kPhotoRow, "EDITFRAM.FSH", 1, &sc.frameFile, memdefaultflags, frameLoaded);
    // Without the frame no photo is requested at all, since the test below insists on a loaded
    // frame.
    if (sc.frameRequest < 0) sc.frameState = kPhotoFailed;
    return 0;
  }
  if (sc.frameState != kPhotoLoaded || sc.photoRequest >= 0 || tickdiff(timerticks.load(), sc.photoWaitUntil) < 0)
    return 0;
  TeamRecord* t = team();
  if (!t) return 0;
  for (int s = 0; s < db::kRosterSlots; ++s) {
    if (sc.photoState[s] != kPhotoNone || !db::rosterUsed(t->roster[s])) continue;
    const db::RawPlayer* p = rawPlayer(t->roster[s]);
    // The photo number is the 12 bits from bit 3 of word1: a value of 8005 shifted right by 3
    // gives 1000. A player without a raw record uses 2000.
    const int32_t number = p ? static_cast<int32_t>(p->word1 >> 3 & 0xFFFu) : 2000;
    sc.photoState[s] = kPhotoLoading;
    // Set before the request goes out, because photoLoaded finds its slot through it.
    sc.photoLoading = s;
    sc.photoRequest = RFLoadPhoto(number, 0, &sc.photo[s], memdefaultflags, photoLoaded);
    if (sc.photoRequest >= 0) return 0;
    sc.photoState[s] = kPhotoFailed;
    sc.photoLoading = -1;
  }
  return 0;
}

// The frame and photo of every position of the current unit whose photo
// has arrived.
void paintPhotos() {
  GUIObject* rows = unitRows();
  TeamRecord* t = team();
  if (!rows || !t || screen->frameState != kPhotoLoaded) return;
  uint8_t* frame = FEPhotoShape(screen->frameFile);
  const uint8_t* places = ELUnitPlaces(t, screen->unit);
  for (int i = 0; i < ELUnitSize(screen->unit); ++i) {
    const GUIObject& row = rows[i];
    const int s = places[i];
    // Rows scrolled out of the window are not visible and must be passed over, or their photos
    // would be drawn outside the list.
    if (!(row.flags & GUI_VISIBLE) || !validSlot(s) || screen->photoState[s] != kPhotoLoaded) continue;
    uint8_t* photo = FEPhotoShape(screen->photo[s]);
    const int32_t x = row.bounds.x0 + kPhotoX, y = row.bounds.y0 + kPhotoY;
    // The frame goes first and the photo over it, two pixels in from its corner.
    if (frame) putshapetrans(frame, x, y);
    if (photo) putshapetrans(photo, x + 2, y + 2);
  }
}

// Fetches what belongs to the current team: whether it may be edited, its logo and, after a delay,
// its photos. Position must already be set; the old team's pictures are released first.
void takeTeam() {
  dropPhotos();
  // Each change of team pushes the start back again, so running quickly through the ladder does
  // not load photos for teams that are only passed.
  screen->photoWaitUntil = timerticks.load() + kPhotoWaitTicks;
  if (screen->logo) freewindow(screen->logo);
  screen->logo = nullptr;
  const int t = currentTeam();
  if (t < 0) return;
  screen->editable = EditableTeamMask[static_cast<size_t>(t)] != 0;
  screen->logo = LOGOImage(t, 1.0f);
}

void paint() {
  if (!screen) return;
  paintPhotos();
  if (screen->logo && screen->logo->pixelbase) putshapefade(screen->logo->pixelbase, kLogoX, kLogoY, kLogoFade);
}

// Creates the objects in the order of their EL_OBJ numbers' slots and fills them for the first
// time. The results of all the create calls are gathered in failed and tested once, so a failure
// frees the whole array.
bool build(FEScreenBuild* out) {
  Screen& sc = *screen;
  for (int i = 1; i <= 22; ++i) {
    sc.place[i][0] = LAYItemX(i);
    sc.place[i][1] = LAYItemY(i);
    sc.place[i][2] = LAYItemW(i);
    sc.place[i][3] = LAYItemH(i);
  }
  sc.objects = GUIAllocObjects("EL GUI stuff", EL_OBJECTS);
  if (!sc.objects) return false;
  GUIObject* o = sc.objects;
  for (int u = 0; u < kELUnits; ++u) sc.unitNames[u] = STRGet(0, kUnitTexts[u]);
  for (int k = 0; k < kAttributes; ++k) sc.ratingNames[k] = STRGet(0, kSkaterCaptions[k]);
  sc.dressNames[0] = STRGet(0, kTextScratched);
  sc.dressNames[1] = STRGet(0, kTextDressed);
  // Menu entries are numbers from ELMenuEntries; the same number later picks the task in targetOf.
  for (int i = 0; i < sc.menuCount; ++i) sc.menuTexts[i] = STRGet(0, kLCTeamScreenTexts[sc.menu[i]]);
  for (int i = 0; i < sc.teamCount; ++i)
    sc.teamNames[i] = g_dbCaches.rawTeams ? g_dbCaches.rawTeams[sc.teams[i]].textName : "";

  int32_t failed = TitleCreate(&o[EL_OBJ_TITLE], STRGet(0, modeWord(FEMode())), STRGet(0, kTextTitle), 16, 12);
  failed |= LadderCreate(&o[EL_OBJ_MENU], sc.menuTexts, STRGet(0, kTextMenu), sc.menuCount, itemX(21), itemY(21), 3,
                         sc.menuCount, 0, 0, menuChosen);
  failed |= LadderCreate(&o[EL_OBJ_UNITS], sc.unitNames, STRGet(0, kTextUnits), kELUnits, itemX(7), itemY(7), 2, 7,
                         1, 1, unitChosen);
  failed |= LadderCreate(&o[EL_OBJ_RATING], sc.ratingNames, STRGet(0, kTextRating), kAttributes, 290, 90, 1, 7, 2,
                         1, ratingChosen);
  failed |= ButtonCreate(&o[EL_OBJ_CLEAR], FEBTN_BUTTON, STRGet(0, kTextClear), itemX(8), itemY(8), 1, clearPressed);
  failed |= LadderCreate(&o[EL_OBJ_TEAMS], sc.teamNames, STRGet(0, kTextTeams), sc.teamCount, itemX(6), itemY(6),
                         2, 12, 1, 1, teamChosen);
  failed |= WideButtonCreate(&o[EL_OBJ_AUTO], STRGet(0, kTextAuto), itemX(22), itemY(22), 1, autoPressed);
  failed |= SpinnerCreate(&o[EL_OBJ_DRESS], sc.dressNames, 2, 500, 90, 1, dressPressed);
  failed |= makeRosterList(o[EL_OBJ_ROSTER]);
  failed |= makeUnitList(o[EL_OBJ_UNITLIST]);
  failed |= makeLegend(o[EL_OBJ_LEGEND]);
  failed |= IconButtonIX(&o[EL_OBJ_CANCEL], cancelPressed);
  failed |= IconButtonCK(&o[EL_OBJ_DONE], donePressed);
  failed |= HelpButtonCreateId(&o[EL_OBJ_HELP], nullptr, kHelpRow);
  if (failed != 0) {
    GUIFreeObjects(o, EL_OBJECTS);
    sc.objects = nullptr;
    return false;
  }
  LadderSetCurrent(&o[EL_OBJ_TEAMS], sc.position);
  LadderSetCurrent(&o[EL_OBJ_UNITS], 0);
  LadderSetCurrent(&o[EL_OBJ_RATING], 0);
  takeTeam();
  // takeTeam has just set the delay meant for team changes. It is cancelled here so the first
  // team's photos start loading at once.
  sc.photoWaitUntil = timerticks.load();
  AddProcessCallback(photoTask, 0);
  fillRosterRows();
  fillUnitRows();
  fillLegend();
  fillDress();
  out->objects = o;
  out->count = EL_OBJECTS;
  out->focus = &o[EL_OBJ_DONE];
  out->paint = paint;
  return true;
}

// Stops the photo task and cancels the loads before the memory they write to is released. The GUI
// objects are not freed here.
void freeScreen() {
  if (!screen) return;
  RemoveProcessCallback(photoTask, 0);
  dropPhotos();
  if (screen->frameRequest >= 0) RFAsyncCancel(screen->frameRequest);
  if (screen->frameFile) freeblock(screen->frameFile);
  if (screen->logo) freewindow(screen->logo);
  delete screen;
  screen = nullptr;
}

}  // namespace

// Switches without checking the lineup that is being left; user input goes through switchChecked
// first. Positions out of range are ignored.
void ELSwitchTeam(int position) {
  if (!screen || position < 0 || position >= screen->teamCount) return;
  endSelections();
  screen->position = position;
  if (screen->objects) LadderSetCurrent(&object(EL_OBJ_TEAMS), position);
  // Has to come after the new position is set, because the team is found through it.
  takeTeam();
  if (screen->objects) ScrollListSetPos(&object(EL_OBJ_ROSTER), 0, 0);
  refresh();
}

void ELAssign() {
  if (!screen) return;
  TeamRecord* t = team();
  // Both selections are copied and then cleared, so the user starts afresh whether or not the
  // assignment succeeds.
  const int slot = screen->selSlot, position = screen->selPosition;
  endSelections();
  if (t && screen->editable) {
    // If one of the two was not selected it is -1 here, and the result -1 leads to neither a
    // change nor a message.
    const int32_t result = ELAssignSlot(*t, screen->unit, position, slot);
    if (result == 0)
      markChanged();
    else if (result > 0)
      message(result);
  }
  refresh();
}

void ELDone() {
  if (!screen) return;
  TeamRecord* t = team();
  // Only the current team is checked. Other changed teams had their check in switchChecked when
  // the user moved off them.
  if (t && screen->changed[screen->position]) {
    const int32_t problem = ELLineupProblem(*t);
    if (problem != 0) {
      ask(problem, Pending::Done, 0);
      return;
    }
  }
  finishDone();
}

// Runs as a task. It builds the team list and the menu before entering the screen, because build
// makes its ladders from them.
int32_t ELOpen(int32_t arg) {
  // The screen is already open, so the task just removes itself and the current state is kept.
  if (screen) {
    RemoveProcessCallback(ELOpen, arg);
    return 0;
  }
  screen = new Screen{};
  Screen& sc = *screen;
  const int32_t mode = FEMode();
  sc.leaveTo = sc.returnTo = FEReturnScreen;
  SNUserTeamMask();
  // The league header matters in modes 3 and up; in exhibition modes it stays null, which also
  // means no trades flag.
  const db::LeagueHeader* h = mode >= 3 ? LHLoaded() : nullptr;
  const db::ExhibSettings exhib = g_dbCaches.exhib ? *g_dbCaches.exhib : ExhibSettings;
  sc.teamCount = ELTeamList(mode, h, g_dbCaches.teams, exhib.homeTeam, sc.teams, sc.position);
  const bool trades = h && (h->flags & 0x20) != 0;
  sc.menuCount = ELMenuEntries(mode, SNIsHubMode() != 0, trades, sc.menu);
  BackdropClearLogos();
  int32_t result = 1;
  if (sc.teamCount > 0 && g_dbCaches.teams)
    result = FEScreenEnter(ELOpen, arg, "el_scr.lay", build, ELClose, nullptr);
  else
    RemoveProcessCallback(ELOpen, arg);
  if (result != 0 || !sc.objects) {
    // Copied first, because freeScreen deletes the record that sc refers to.
    const FETask back = sc.leaveTo;
    freeScreen();
    AddProcessCallback(back ? back : GSOpenExhibition, 0);
    return 0;
  }
  return 0;
}

int32_t ELClose(int32_t arg) {
  // Messages and questions that are still queued are dropped first, so that none opens over the
  // next screen.
  GUIRemoveProcessFn(showMessage);
  GUIRemoveProcessFn(showQuestion);
  FEScreenLeave(ELClose, arg, nullptr);
  ScreenCleanup();
  // Comes after the screen has been left, since the rows point at texts inside the Screen record.
  freeScreen();
  BackdropSetKind(1);
  return 0;
}

// A null table does not fill anything in itself; it makes the next targetOf call load the defaults
// again.
void ELSetTargets(const FETask (*table)[kLCTeamScreens]) {
  if (table) {
    std::copy(std::begin(*table), std::end(*table), targets);
    targetsSet = true;
  } else {
    targetsSet = false;
  }
}

// Returns a copy, so it does not follow later changes. With the screen closed, only lastMessage is
// filled in.
ELView ELCurrentView() {
  ELView v;
  v.lastMessage = lastMessage;
  if (!screen) return v;
  v.open = screen->objects != nullptr;
  v.teamCount = screen->teamCount;
  std::memcpy(v.teams, screen->teams, sizeof v.teams);
  v.position = screen->position;
  v.team = currentTeam();
  v.editable = screen->editable;
  v.unit = screen->unit;
  v.rating[0] = screen->rating[0];
  v.rating[1] = screen->rating[1];
  v.selectedSlot = screen->selSlot;
  v.selectedPosition = screen->selPosition;
  v.legend = screen->legend;
  std::memcpy(v.changed, screen->changed, sizeof v.changed);
  v.menuCount = screen->menuCount;
  std::memcpy(v.menu, screen->menu, sizeof v.menu);
  v.frameState = screen->frameState;
  std::memcpy(v.photoState, screen->photoState, sizeof v.photoState);
  return v;
}

GUIObject* ELObjects() { return screen ? screen->objects : nullptr; }

// Row is the list row, not the roster slot, and rows that are scrolled away or blank are returned
// as well.
GUIObject* ELRosterRow(int row) {
  if (!screen || !screen->objects || row < 0 || row >= kELSkaterRows) return nullptr;
  GUIObject* rows = rosterRows();
  return rows ? &rows[row] : nullptr;
}

GUIObject* ELUnitRow(int position) {
  if (!screen || !screen->objects || position < 0 || position >= kELMaxPositions) return nullptr;
  GUIObject* rows = unitRows();
  return rows ? &rows[position] : nullptr;
}

// Releases the state without touching the GUI objects, and brings back the default targets.
void ELResetScreen() {
  freeScreen();
  lastMessage = 0;
  targetsSet = false;
}
