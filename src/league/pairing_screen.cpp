// The pairing screen. Each position is a plain button whose items are its
// picture: a black 84 x 67 box, the team's logo scaled by 0.42 centred on
// it, the team's code near the bottom, and a frame shown while focused.
// Pressing a position steps its team and builds the picture again.
#include "league/pairing_screen.h"

#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/logos.h"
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
#include "gui/powerbar.h"
#include "gui/statictext.h"
#include "league/creation.h"
#include "league/leaguerecords.h"
#include "league/leagueteams_screen.h"
#include "league/newseason_dialog.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kPictureW = 84, kPictureH = 67;
constexpr float kLogoScale = 0.42f;
constexpr int32_t kTextTitlePlayoffs = 159, kTextTitleGroups = 161;
constexpr int32_t kHelpPlayoffs = 304, kHelpGroups = 297;
constexpr int32_t kTextCategoryTitle = 268, kTextFirstCategory = 179;
constexpr int kCategories = 6;
// Layout items: position p is item 6 + p, its bar 32 + p; the labels of
// the two conferences 22-25 and 26-29; the category ladder 31.
constexpr int32_t kItemPosition = 6, kItemBar = 32, kItemLabel = 22, kItemCategory = 31;
constexpr uint8_t kNoTeam = 255;

struct Screen {
  GUIObject* objects = nullptr;
  int type = 0;
  int category = 0;
  const char* categories[kCategories] = {};
  char codes[16][4] = {};
  char labels[8][24] = {};
};
Screen screen;

int32_t showMessage(int32_t text) {
  RemoveProcessCallback(showMessage, text);
  MenuDialog(STRGet(0, text), 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

void setShown(GUIObject& o, bool on) {
  const uint8_t bits = GUI_VISIBLE | GUI_SELECTABLE;
  o.flags = on ? static_cast<uint8_t>(o.flags | bits) : static_cast<uint8_t>(o.flags & ~bits);
}

// The picture of a position: its items replaced, the object kept.
int32_t setPicture(int position) {
  GUIObject& o = screen.objects[kPairPositions + position];
  if (o.items) GPFreeList(o.items, o.itemcount);
  o.items = nullptr;
  o.itemcount = 0;
  const uint8_t team = SEASState.pairing[static_cast<size_t>(position)];
  GUIDrawItem* items = GPAllocList("NEW POFF", 4);
  if (!items) return 1;
  o.items = items;
  o.itemcount = 4;
  int32_t failed = GPBox(&items[0], GP_HITTEST, kPictureW, kPictureH, 0xFF000000, 0, 0);
  char* code = screen.codes[position];
  code[0] = '\0';
  WIND* logo = nullptr;
  if (team < LOGO_COUNT) {
    logo = LOGOImage(team, kLogoScale);
    if (g_dbCaches.rawTeams)
      std::snprintf(code, sizeof screen.codes[position], "%.3s", g_dbCaches.rawTeams[team].code);
  }
  failed |= GPSurface(&items[1], 0, logo, 0, 0);
  if (logo && logo->pixelbase) {
    items[1].x = static_cast<int16_t>((kPictureW - shapewidth(logo->pixelbase)) / 2);
    items[1].y = static_cast<int16_t>((kPictureH - shapeheight(logo->pixelbase)) / 2);
  }
  failed |= GPText(&items[2], 0, code, 4, 0xFFFFFFFF, 0x01 | 0x08, 0, 0);
  items[2].x = kPictureW / 2;
  items[2].y = kPictureH - 15;
  failed |= GPBox(&items[3], 0, kPictureW, kPictureH, 0xFFFFFF00, 2, 0);
  items[3].statemask = GUI_STATE_FOCUSED | GUI_STATE_PRESSED;
  return failed;
}

// Every bar of a position that holds a team shows its rating in the
// current category (byte 60 + category of its team record).
void refreshBars(bool redraw) {
  for (int p = 0; p < 16; ++p) {
    const uint8_t team = SEASState.pairing[static_cast<size_t>(p)];
    if (team == kNoTeam || team >= db::kTeamRecords || !g_dbCaches.teams) continue;
    GUIObject& bar = screen.objects[kPairBars + p];
    PowerBarSet(&bar, g_dbCaches.teams[team].ratingDisplay[screen.category]);
    if (redraw) GUIRedrawObject(&bar);
  }
}

int32_t positionPressed(GUIObject* o, int32_t code) {
  if (code != GUI_EV_PRESS || !screen.objects) return 0;
  const int p = static_cast<int>(o - &screen.objects[kPairPositions]);
  if (p < 0 || p >= 16 || SEASState.pairing[static_cast<size_t>(p)] == kNoTeam) return 0;
  SEASState.pairing[static_cast<size_t>(p)] = SEASNextPairingTeam(SEASState.pairing, p, screen.type);
  setPicture(p);
  GUIComputeBoundsTree(o, 1, 0, 0);
  GUIRedrawObject(o);
  refreshBars(true);
  return 0;
}

int32_t categoryChosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN) return 0;
  const int c = LadderCurrent(ladder);
  if (c < 0 || c >= kCategories) return 0;
  screen.category = c;
  refreshBars(true);
  return 0;
}

int32_t closeScreen(int32_t arg) {
  FEScreenLeave(closeScreen, arg, nullptr);
  screen.objects = nullptr;
  BackdropSetKind(1);
  BackdropFrameMode(5);
  return 0;
}

int32_t cancelPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  AddProcessCallback(closeScreen, 0);
  if (FEReturnScreen) AddProcessCallback(FEReturnScreen, 0);
  return 0;
}

int32_t acceptPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  char name[kLeagueNameChars + 1];
  std::snprintf(name, sizeof name, "%s", SEASState.leagueName);
  const int made =
      screen.type == kLeaguePlayoffsOnly
          ? SEASCreateLeague(kLeaguePlayoffsOnly, SEASState.seriesChoice, 0, name)
          : SEASCreateLeague(kLeagueGroup, SEASState.teamsChoice, SEASState.meetingsChoice, name);
  if (made != kSEASCreated) {
    // Nothing was made; the name is kept for another try.
    std::snprintf(SEASState.leagueName, sizeof SEASState.leagueName, "%s", name);
    AddProcessCallback(showMessage, kTextCreateFailed);
    return 0;
  }
  AddProcessCallback(closeScreen, 0);
  AddProcessCallback(LCTSOpen, 0);
  return 0;
}

// The positions as the screen starts them: the club pairing list, or the
// national team list with the positions past each group's size unused.
void startPositions() {
  if (screen.type == kLeaguePlayoffsOnly) {
    SEASState.pairing = SEASClubPairingList;
    return;
  }
  SEASState.pairing = SEASState.nationalList;
  const int teams =
      16 - 4 * (SEASState.teamsChoice >= 0 && SEASState.teamsChoice <= 2 ? SEASState.teamsChoice : 0);
  for (int i = teams / 2; i < 8; ++i)
    SEASState.pairing[static_cast<size_t>(i)] = SEASState.pairing[static_cast<size_t>(i + 8)] = kNoTeam;
}

// The layout place of a position. The layout places the playoff pairs
// side by side (row r: seeds r + 1 and 8 - r); a group's members fill the
// rows in reading order instead, so that a group of four or six has no
// gaps between its rows.
int placeOf(int position) {
  static constexpr int kReadingOrder[8] = {0, 7, 1, 6, 2, 5, 3, 4};
  if (screen.type == kLeaguePlayoffsOnly) return position;
  return 8 * (position / 8) + kReadingOrder[position % 8];
}

bool build(FEScreenBuild* out) {
  const int type = SEASTemplate.flags & kLHTypeMask;
  if (type != kLeaguePlayoffsOnly && type != kLeagueGroup) return false;
  screen = Screen{};
  screen.type = type;
  const bool playoffs = type == kLeaguePlayoffsOnly;
  startPositions();
  for (int c = 0; c < kCategories; ++c) screen.categories[c] = STRGet(0, kTextFirstCategory + c);
  screen.objects = GUIAllocObjects("NEW POFF", kPairObjects);
  if (!screen.objects) return false;
  GUIObject* o = screen.objects;
  int32_t failed = TitleCreate(&o[kPairTitle], nullptr,
                               STRGet(0, playoffs ? kTextTitlePlayoffs : kTextTitleGroups), 0x8000, 0);
  failed |= HelpButtonCreateId(&o[kPairHelp], nullptr, playoffs ? kHelpPlayoffs : kHelpGroups);
  failed |= IconButtonCK(&o[kPairAccept], acceptPressed);
  failed |= IconButtonIX(&o[kPairCancel], cancelPressed);
  failed |=
      LadderCreate(&o[kPairCategory], screen.categories, STRGet(0, kTextCategoryTitle), kCategories,
                   LAYItemX(kItemCategory), LAYItemY(kItemCategory), 1, kCategories, 0, 1, categoryChosen);
  for (int p = 0; p < 16 && failed == 0; ++p) {
    GUIObject& b = o[kPairPositions + p];
    ObjectClear(&b);
    b.kind = GUI_KIND_BUTTON;
    b.state = GUI_STATE_NORMAL;
    b.flags = GUI_VISIBLE | GUI_SELECTABLE;
    const int at = placeOf(p);
    b.x = static_cast<int16_t>(LAYItemX(kItemPosition + at));
    b.y = static_cast<int16_t>(LAYItemY(kItemPosition + at));
    b.presssound = 1;
    b.callback = positionPressed;
    failed |= setPicture(p);
    failed |= PowerBarCreate(&o[kPairBars + p], LAYItemX(kItemBar + at), LAYItemY(kItemBar + at),
                             LAYItemW(kItemBar + at), LAYItemH(kItemBar + at), kPairBarMaximum, 0, 0);
    if (SEASState.pairing[static_cast<size_t>(p)] == kNoTeam) {
      setShown(b, false);
      setShown(o[kPairBars + p], false);
    }
  }
  // Playoffs: "r vs. 9 - r" beside both conferences; a group league leaves
  // the labels empty.
  for (int i = 0; i < 8 && failed == 0; ++i) {
    const int r = i % 4;
    if (playoffs) std::snprintf(screen.labels[i], sizeof screen.labels[i], "%d vs. %d", r + 1, 8 - r);
    failed |= TextCreate(&o[kPairLabels + i], screen.labels[i], LAYItemX(kItemLabel + i),
                         LAYItemY(kItemLabel + i), 0, 0);
  }
  if (failed != 0) {
    GUIFreeObjects(o, kPairObjects);
    screen.objects = nullptr;
    return false;
  }
  refreshBars(false);
  BackdropSetKind(playoffs ? 9 : 10);
  BackdropFrameMode(5);
  out->objects = o;
  out->count = kPairObjects;
  out->focus = &o[kPairPositions];
  return true;
}

}  // namespace

int32_t SEASTeamPairingOpen(int32_t arg) {
  return FEScreenEnter(SEASTeamPairingOpen, arg, "NP_SCR.LAY", build, closeScreen, nullptr);
}

GUIObject* SEASPairingObjects() {
  return screen.objects;
}

void SEASResetPairingScreen() {
  screen = Screen{};
}
