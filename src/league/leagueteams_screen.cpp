// The league teams screen: one row per slot of the half shown, with the
// team's name, an owner name entry and, for a human team, a password entry
// and a release button. The rules (what an entry or a release does to the
// league's team entries) are leagueteams.cpp's; this file draws and asks.
//
// The entries edit buffers of the screen, not the header's fields: the
// header is written only through LCTSOwnerEntered and LCTSPasswordEntered,
// which cut the texts to the fields. A stored password is never put back
// on the screen: its entry shows one '*' per character, and pressing it
// starts an empty entry, so a password is only seen while it is typed.
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/statictext.h"
#include "gui/textentry.h"
#include "league/hub.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/leagueteams_screen.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kTextTitle = 163;
constexpr int32_t kTextModeBase = 155;
constexpr int32_t kTextTeamCaption = 238;
constexpr int32_t kTextOwnerCaption = 172;
constexpr int32_t kTextNoOwner = 50;
constexpr int32_t kHelpRow = 298;
// Letters and digits: names and passwords.
constexpr int32_t kEntryFilter = TEXTENTRY_LETTERS | TEXTENTRY_DIGITS;
// The widest box: a 14-character name fits its 84-pixel text room.
constexpr int32_t kEntryClass = 2;

// Objects of the screen.
enum : int32_t {
  kTitle = 0,
  kHelp,
  kContinue,
  kHalf,
  kLeagueName,
  kTeamCaption,
  kOwnerCaption,
  kNames,
  kOwners = kNames + kLCTSRows,
  kPasswords = kOwners + kLCTSRows,
  kReleases = kPasswords + kLCTSRows,
  kObjects = kReleases + kLCTSRows,
};

// Layout items of the parts of a row and of the fixed parts.
constexpr int32_t kItemHalf = 5, kItemOwner = 6, kItemPassword = 19, kItemName = 32, kItemLeague = 45,
                  kItemTeamCaption = 48, kItemOwnerCaption = 49, kItemRelease = 50;

struct Screen {
  GUIObject* objects = nullptr;
  int32_t half = 0;
  const char* halfTexts[2] = {};
  char owner[kLCTSRows][kLCTSOwnerChars + 1] = {};
  char password[kLCTSRows][kLCTSPasswordChars + 1] = {};
  char leagueName[40] = {};
  int32_t releasing = -1;  // slot of the release question open
};
Screen screen;

// A message is shown by a task of the next frame: a text entry's done
// callback runs while the entry's editing level is being closed, and a box
// pushed then would be taken down with that level.
int32_t showMessage(int32_t text) {
  RemoveProcessCallback(showMessage, text);
  MenuDialog(STRGet(0, text), 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}
void message(int32_t text) { AddProcessCallback(showMessage, text); }

db::LeagueHeader* header() { return LHLoaded(); }

const char* teamName(int slot) {
  const db::LeagueHeader* h = header();
  if (!h || slot < 0 || slot >= kLeagueSlots || !g_dbCaches.rawTeams) return "";
  const uint8_t team = h->slotTeam[slot];
  return team < 48 ? g_dbCaches.rawTeams[team].textName : "";
}

int32_t rowOf(const GUIObject* o, int32_t first) {
  const int32_t i = static_cast<int32_t>(o - (screen.objects + first));
  return i >= 0 && i < kLCTSRows ? i : -1;
}

void show(GUIObject& o, bool on) {
  if (on)
    o.flags |= GUI_VISIBLE | GUI_SELECTABLE;
  else
    o.flags &= static_cast<uint8_t>(~(GUI_VISIBLE | GUI_SELECTABLE));
}

// The entry's text replaced (length and cursor follow it).
void setEntryText(GUIObject& entry, char* buffer, const char* text, size_t size) {
  std::snprintf(buffer, size, "%s", text);
  const uint32_t w = TextEntryWord(&entry);
  const int32_t n = static_cast<int32_t>(std::strlen(buffer));
  TextEntryWord(&entry) = TEPack(TEMax(w), n, n, TEInsert(w), TEFilter(w), TEWidth(w));
}

void maskPassword(int32_t row, int slot) {
  const db::LeagueHeader* h = header();
  size_t n = h ? strnlen(h->team[slot].password, kLCTSPasswordChars) : 0;
  char stars[kLCTSPasswordChars + 1] = {};
  std::memset(stars, '*', n);
  setEntryText(screen.objects[kPasswords + row], screen.password[row], stars, sizeof screen.password[row]);
}

void redrawAll() { GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480); }

// Frees what one object of the screen's array holds and clears it.
void freeObject(GUIObject& o) {
  if (o.children) GUIFreeObjects(o.children, o.childcount);
  if (o.items) GPFreeList(o.items, o.itemcount);
  ObjectClear(&o);
}

int32_t ownerDone(GUIObject* o, int32_t code);
int32_t passwordDone(GUIObject* o, int32_t code);
int32_t releasePressed(GUIObject* o, int32_t code);

// Builds one row's objects for the slot (-1: an empty row).
int32_t buildRow(int32_t row, int slot) {
  GUIObject* o = screen.objects;
  GUIObject& name = o[kNames + row];
  GUIObject& owner = o[kOwners + row];
  GUIObject& password = o[kPasswords + row];
  GUIObject& release = o[kReleases + row];
  for (GUIObject* p : {&name, &owner, &password, &release}) freeObject(*p);
  if (slot < 0) return 0;
  const db::LeagueTeamEntry& e = header()->team[slot];
  std::snprintf(screen.owner[row], sizeof screen.owner[row], "%.*s", kLCTSOwnerChars, e.owner);
  screen.password[row][0] = '\0';
  // The name centred in its place, in the small font.
  int32_t w = 0, h = 0;
  DialogTextSize(0, teamName(slot), &w, &h);
  int32_t failed = TextCreate(&name, teamName(slot), LAYItemX(kItemName + row) + (LAYItemW(kItemName + row) - w) / 2,
                              LAYItemY(kItemName + row), 0, 0);
  failed |= TextEntryCreate(&owner, screen.owner[row], kLCTSOwnerChars, kEntryClass, LAYItemX(kItemOwner + row),
                            LAYItemY(kItemOwner + row), kEntryFilter, ownerDone);
  failed |= TextEntryCreate(&password, screen.password[row], kLCTSPasswordChars, kEntryClass,
                            LAYItemX(kItemPassword + row), LAYItemY(kItemPassword + row), kEntryFilter, passwordDone);
  failed |= PopupCloseButtonCreate(&release, LAYItemX(kItemRelease + row), LAYItemY(kItemRelease + row), 0,
                                   releasePressed);
  if (failed != 0) return failed;
  maskPassword(row, slot);
  const bool human = LTHuman(e);
  show(password, human);
  show(release, human);
  return 0;
}

}  // namespace

int32_t LCTSBuildRows(int32_t half) {
  if (!screen.objects || !header()) return 1;
  screen.half = half & 1;
  int32_t failed = 0;
  for (int32_t row = 0; row < kLCTSRows; ++row) failed |= buildRow(row, LCTSRowSlot(screen.half, row));
  return failed;
}

namespace {

int32_t halfPressed(GUIObject* o, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  LCTSBuildRows(SpinnerCurrent(o));
  GUIComputeBoundsTree(screen.objects, kObjects, 0, 0);
  redrawAll();
  return 0;
}

int32_t ownerDone(GUIObject* o, int32_t code) {
  const int32_t row = rowOf(o, kOwners);
  const int slot = LCTSRowSlot(screen.half, row);
  if (row < 0 || slot < 0) return 0;
  const db::LeagueTeamEntry& e = header()->team[slot];
  if (code == GUI_EV_PRESS) {
    // A computer team's owner text is not a name to edit: start empty.
    if (!LTHuman(e)) setEntryText(*o, screen.owner[row], "", sizeof screen.owner[row]);
    return 0;
  }
  if (code != GUI_EV_CHOSEN) return 0;
  const int result = LCTSOwnerEntered(slot, screen.owner[row]);
  setEntryText(*o, screen.owner[row], e.owner, sizeof screen.owner[row]);
  if (result != 0) {
    message(result);
  } else if (LTHuman(e)) {
    show(screen.objects[kReleases + row], true);
  }
  redrawAll();
  return 0;
}

int32_t passwordDone(GUIObject* o, int32_t code) {
  const int32_t row = rowOf(o, kPasswords);
  const int slot = LCTSRowSlot(screen.half, row);
  if (row < 0 || slot < 0) return 0;
  if (code == GUI_EV_PRESS) {
    // A new password is typed from the start; the stored one is not shown.
    setEntryText(*o, screen.password[row], "", sizeof screen.password[row]);
    return 0;
  }
  if (code != GUI_EV_CHOSEN) return 0;
  LCTSPasswordEntered(slot, screen.password[row]);
  maskPassword(row, slot);
  redrawAll();
  return 0;
}

void releaseAnswered(void*, int32_t answer) {
  const int slot = screen.releasing;
  screen.releasing = -1;
  if (answer != 1 || slot < 0 || !screen.objects) return;
  LCTSRelease(slot);
  LCTSBuildRows(screen.half);
  GUIComputeBoundsTree(screen.objects, kObjects, 0, 0);
  if (MainMenu* m = GUIGetMenu()) GUISetFocus(m, &screen.objects[kHalf]);
  redrawAll();
}

int32_t releasePressed(GUIObject* o, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  const int32_t row = rowOf(o, kReleases);
  const int slot = LCTSRowSlot(screen.half, row);
  if (row < 0 || slot < 0) return 0;
  const int asked = LCTSReleaseAsked(slot);
  if (asked != kTextReleaseQuestion) {
    message(asked);
    return 0;
  }
  char question[160];
  STRFormat(question, sizeof question, STRGet(0, kTextReleaseQuestion), {teamName(slot)});
  screen.releasing = slot;
  MenuDialog(question, 320, 240, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, releaseAnswered);
  return 0;
}

int32_t closeScreen(int32_t arg) {
  // Leaving the screen frees its objects with the menu.
  FEScreenLeave(closeScreen, arg, nullptr);
  screen.objects = nullptr;
  // The owners and passwords live in the header: keep them on disk.
  DB_saveLeague();
  return 0;
}

int32_t continuePressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  const int result = LCTSContinue();
  if (result != 0) {
    message(result);
    return 0;
  }
  AddProcessCallback(closeScreen, 0);
  AddProcessCallback(LCOpen, 0);
  return 0;
}

bool build(FEScreenBuild* out) {
  db::LeagueHeader* h = header();
  if (!h) return false;
  screen = Screen{};
  screen.objects = GUIAllocObjects("NEW SEAS", kObjects);
  if (!screen.objects) return false;
  GUIObject* o = screen.objects;
  const int type = LHType(*h);
  const bool groups = type == kLeagueTournament || type == kLeagueGroup;
  screen.halfTexts[0] = STRGet(0, groups ? 164 : 166);
  screen.halfTexts[1] = STRGet(0, groups ? 165 : 167);
  int number = 0;
  std::snprintf(screen.leagueName, sizeof screen.leagueName, "%s", DB_currentLeagueName(&number));

  int32_t failed = TitleCreate(&o[kTitle], STRGet(0, kTextTitle), STRGet(0, kTextModeBase + type), 20, 20);
  failed |= HelpButtonCreateId(&o[kHelp], nullptr, kHelpRow);
  failed |= IconButtonCK(&o[kContinue], continuePressed);
  failed |= SpinnerCreate(&o[kHalf], screen.halfTexts, 2, LAYItemX(kItemHalf), LAYItemY(kItemHalf), 2, halfPressed);
  failed |= TextCreate(&o[kLeagueName], screen.leagueName, LAYItemX(kItemLeague), LAYItemY(kItemLeague), 0, 0);
  failed |= TextCreate(&o[kTeamCaption], STRGet(0, kTextTeamCaption), LAYItemX(kItemTeamCaption),
                       LAYItemY(kItemTeamCaption), 0, 0);
  failed |= TextCreate(&o[kOwnerCaption], STRGet(0, kTextOwnerCaption), LAYItemX(kItemOwnerCaption),
                       LAYItemY(kItemOwnerCaption), 0, 0);
  if (failed == 0) failed = LCTSBuildRows(0);
  if (failed != 0) {
    GUIFreeObjects(o, kObjects);
    screen.objects = nullptr;
    return false;
  }
  out->objects = o;
  out->count = kObjects;
  out->focus = &o[kHalf];
  return true;
}

}  // namespace

int32_t LCTSOpen(int32_t arg) { return FEScreenEnter(LCTSOpen, arg, "LCTS_SCR.LAY", build, closeScreen, nullptr); }

int32_t LCTSShownHalf() { return screen.objects ? screen.half : -1; }
GUIObject* LCTSObjects() { return screen.objects; }

void LCTSResetScreen() { screen = Screen{}; }
