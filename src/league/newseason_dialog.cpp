// The new season dialog. The choices live in SEASState (creation.h) while
// the dialog is open; the name entry edits SEASState.leagueName in place.
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/statictext.h"
#include "gui/textentry.h"
#include "league/creation.h"
#include "league/leaguerecords.h"
#include "league/leagueteams_screen.h"
#include "league/newseason_dialog.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/strings.h"

namespace {

enum : int32_t {
  kFrame = 0,
  kName,
  kGames,
  kSeries,
  kRosters,
  kAccept,
  kCancel,
  kTitle,
  kLabels,
  kObjects = kLabels + 4,
};

constexpr int32_t kTextTitle = 39;
constexpr int32_t kLabelTexts[4] = {58, 57, 55, 56};
// Letters and digits.
constexpr int32_t kNameFilter = TEXTENTRY_LETTERS | TEXTENTRY_DIGITS;

struct Dialog {
  GUIObject* objects = nullptr;
  const char* games[2] = {};
  const char* series[4] = {};
  const char* rosters[2] = {};
  int32_t savedLeague = 0;
};
Dialog dialog;

// A message is shown by a task of the next frame: a text entry's done
// callback runs while the entry's editing level is being closed, and a box
// pushed then would be taken down with that level.
char pendingMessage[160];
int32_t showMessage(int32_t arg) {
  RemoveProcessCallback(showMessage, arg);
  MenuDialog(pendingMessage, 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}
void message(const char* text) {
  std::snprintf(pendingMessage, sizeof pendingMessage, "%s", text);
  AddProcessCallback(showMessage, 0);
}

void emptyName() {
  SEASState.leagueName[0] = '\0';
  if (!dialog.objects) return;
  GUIObject& entry = dialog.objects[kName];
  const uint32_t w = TextEntryWord(&entry);
  TextEntryWord(&entry) = TEPack(TEMax(w), 0, 0, TEInsert(w), TEFilter(w), TEWidth(w));
  GUIRedrawObject(&entry);
}

// The name check of the entry and of accept: a message and an emptied
// entry for an empty or taken name. True for a name that may be used.
bool nameAccepted() {
  const int refusal = SEASCheckName(SEASState.leagueName, kLeagueSeason);
  if (refusal == 0) return true;
  if (refusal == kTextNameTaken) {
    char full[33];
    SEASComposeName(full, sizeof full, SEASState.leagueName, kLeagueSeason);
    char text[160];
    std::snprintf(text, sizeof text, "%s %s", full, STRGet(0, kTextNameTaken));
    message(text);
  } else {
    message(STRGet(0, refusal));
  }
  emptyName();
  return false;
}

int32_t nameDone(GUIObject*, int32_t code) {
  if (code == GUI_EV_CHOSEN) nameAccepted();
  return 0;
}

void closed(void*, int32_t) {
  PTRPopLimits();
  dialog.objects = nullptr;
}

int32_t cancelPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  DB_setCurrentLeague(SEASState.savedMode, dialog.savedLeague);
  AddProcessCallback(GUIPopDialog, 0);
  return 0;
}

int32_t acceptPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !dialog.objects) return 0;
  if (!nameAccepted()) return 0;
  SEASState.gamesChoice = SpinnerCurrent(&dialog.objects[kGames]);
  SEASState.seriesChoice = SpinnerCurrent(&dialog.objects[kSeries]);
  SEASState.rostersChoice = SpinnerCurrent(&dialog.objects[kRosters]);
  char name[kLeagueNameChars + 1];
  std::snprintf(name, sizeof name, "%s", SEASState.leagueName);
  const int made = SEASCreateLeague(kLeagueSeason, SEASState.gamesChoice, SEASState.seriesChoice, name);
  if (made != kSEASCreated) {
    // Nothing was made and the league that was current still is.
    message(STRGet(0, kTextCreateFailed));
    emptyName();
    return 0;
  }
  AddProcessCallback(GUIPopDialog, 0);
  if (FEScreenExit != nullptr) AddProcessCallback(FEScreenExit, 1);
  AddProcessCallback(LCTSOpen, 0);
  return 0;
}

int32_t build(GUIObject* o) {
  dialog.games[0] = STRGet(0, 35);
  dialog.games[1] = STRGet(0, 36);
  for (int i = 0; i < 4; ++i) dialog.series[i] = STRGet(0, 51 + i);
  dialog.rosters[0] = STRGet(0, 38);
  dialog.rosters[1] = STRGet(0, 37);
  auto x = [](int32_t item) { return LAYItemX(item); };
  auto y = [](int32_t item) { return LAYItemY(item); };
  int32_t failed = DialogCreate(&o[kFrame], x(1), y(1), LAYItemW(1), LAYItemH(1));
  failed |= TextEntryCreate(&o[kName], SEASState.leagueName, kLeagueNameChars, 2, x(2), y(2), kNameFilter, nameDone);
  failed |= SpinnerCreate(&o[kGames], dialog.games, 2, x(3), y(3), 1, nullptr);
  failed |= SpinnerCreate(&o[kSeries], dialog.series, 4, x(4), y(4), 1, nullptr);
  failed |= SpinnerCreate(&o[kRosters], dialog.rosters, 2, x(5), y(5), 1, nullptr);
  failed |= AcceptButtonCreate(&o[kAccept], x(6), y(6), acceptPressed);
  failed |= CancelButtonCreate(&o[kCancel], x(7), y(7), cancelPressed);
  int32_t w = 0, h = 0;
  DialogTextSize(4, STRGet(0, kTextTitle), &w, &h);
  failed |= TextCreateMiddle(&o[kTitle], STRGet(0, kTextTitle), x(8) + (LAYItemW(8) - w) / 2, y(8), 0, 0);
  for (int i = 0; i < 4; ++i)
    failed |= TextCreate(&o[kLabels + i], STRGet(0, kLabelTexts[i]), x(9 + i), y(9 + i), 0, 0);
  SpinnerSetIndex(&o[kGames], SEASState.gamesChoice != 0 ? 1 : 0);
  SpinnerSetIndex(&o[kSeries], SEASState.seriesChoice);
  SpinnerSetIndex(&o[kRosters], SEASState.rostersChoice);
  return failed;
}

}  // namespace

int32_t SEASNewSeasonDialog(int32_t arg) {
  RemoveProcessCallback(SEASNewSeasonDialog, arg);
  if (dialog.objects || !GUIGetMenu()) return 0;
  SEASState.savedMode = FEMode();
  dialog.savedLeague = gSettings.current_league;
  SEASState.leagueName[0] = '\0';
  // The name check reads the type of the template.
  SEASTemplate.flags = static_cast<uint8_t>((SEASTemplate.flags & ~kLHTypeMask) | kLeagueSeason);
  GUIObject* o = GUIAllocObjects("NEW SEAS", kObjects);
  if (!o) return 0;
  LAYSelect("CL_SCR.LAY");
  const int32_t failed = build(o);
  const int32_t fx = LAYItemX(1), fy = LAYItemY(1), fw = LAYItemW(1), fh = LAYItemH(1);
  LAYRelease();
  if (failed != 0) {
    GUIFreeObjects(o, kObjects);
    return 0;
  }
  PTRPushLimits(fx, fy, fw, fh);
  if (GUIPushDialog(o, kObjects, &o[kName], nullptr, closed) != 0) {
    PTRPopLimits();
    GUIFreeObjects(o, kObjects);
    return 0;
  }
  dialog.objects = o;
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  return 0;
}

GUIObject* SEASSeasonDialogObjects() { return dialog.objects; }

void SEASResetSeasonDialog() { dialog = Dialog{}; }
