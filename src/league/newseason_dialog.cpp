// The three new-league dialogs: one builder over a table of what differs.
// The choices live in SEASState (creation.h) while a dialog is open; the
// name entry edits SEASState.leagueName in place.
#include "league/newseason_dialog.h"

#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/rules.h"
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
#include "league/pairing_screen.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/strings.h"

namespace {

// What differs between the three dialogs: the layout, the title, the labels
// and the spinners (each over a choice of SEASState). The objects follow
// the layout's items: frame, name, the spinners, accept, cancel, title,
// labels, rules button.
struct Spinner {
  int32_t texts[4];
  int32_t count;
  int* choice;
};
struct Kind {
  int type;
  const char* layout;
  int32_t title;
  int32_t labels[4];
  int32_t labelCount;
  Spinner spinners[3];
  int32_t spinnerCount;
};

const Kind& kindOf(int type) {
  static const Kind season{kLeagueSeason,
                           "CL_SCR.LAY",
                           39,
                           {58, 57, 55, 56},
                           4,
                           {{{35, 36}, 2, &SEASState.gamesChoice},
                            {{51, 52, 53, 54}, 4, &SEASState.seriesChoice},
                            {{38, 37}, 2, &SEASState.rostersChoice}},
                           3};
  static const Kind playoffs{
      kLeaguePlayoffsOnly,
      "CL_SCR2.LAY",
      97,
      {87, 55, 56},
      3,
      {{{51, 52, 53, 54}, 4, &SEASState.seriesChoice}, {{38, 37}, 2, &SEASState.rostersChoice}},
      2};
  static const Kind groups{kLeagueGroup,
                           "CL_SCR.LAY",
                           41,
                           {94, 95, 96, 56},
                           4,
                           {{{88, 53, 89, 54}, 4, &SEASState.meetingsChoice},
                            {{90, 91, 92}, 3, &SEASState.teamsChoice},
                            {{38, 37}, 2, &SEASState.rostersChoice}},
                           3};
  return type == kLeaguePlayoffsOnly ? playoffs : type == kLeagueGroup ? groups : season;
}

// Letters and digits.
constexpr int32_t kNameFilter = TEXTENTRY_LETTERS | TEXTENTRY_DIGITS;
constexpr int32_t kFrame = 0, kName = 1, kSpinners = 2;

struct Dialog {
  GUIObject* objects = nullptr;
  const Kind* kind = nullptr;
  int32_t count = 0;
  const char* texts[3][4] = {};
  int32_t savedLeague = 0;
  int32_t accept() const { return kSpinners + kind->spinnerCount; }
  int32_t cancel() const { return accept() + 1; }
  int32_t title() const { return accept() + 2; }
  int32_t labels() const { return accept() + 3; }
  int32_t rules() const { return labels() + kind->labelCount; }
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
  const int type = dialog.kind ? dialog.kind->type : kLeagueSeason;
  const int refusal = SEASCheckName(SEASState.leagueName, type);
  if (refusal == 0) return true;
  if (refusal == kTextNameTaken) {
    char full[33];
    SEASComposeName(full, sizeof full, SEASState.leagueName, type);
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

// The rules of the league to come are the exhibition rules (creation copies
// them into the new header): the mode becomes the exhibition's, so that the
// rules pop-up over the dialog edits and stores those. Cancel puts the
// remembered mode back; accept sets the new league's.
int32_t rulesPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !dialog.objects) return 0;
  gSettings.current_mode = FEMODE_EXHIBITION;
  AddProcessCallback(RUOpen, 0);
  return 0;
}

// A season is created here; playoffs and group leagues keep their choices
// and go on to the pairing screen, which creates them.
int32_t acceptPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !dialog.objects) return 0;
  if (!nameAccepted()) return 0;
  const Kind& k = *dialog.kind;
  for (int32_t i = 0; i < k.spinnerCount; ++i)
    *k.spinners[i].choice = SpinnerCurrent(&dialog.objects[kSpinners + i]);
  if (k.type != kLeagueSeason) {
    AddProcessCallback(GUIPopDialog, 0);
    if (FEScreenExit != nullptr) AddProcessCallback(FEScreenExit, 1);
    AddProcessCallback(SEASTeamPairingOpen, 0);
    return 0;
  }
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
  const Kind& k = *dialog.kind;
  auto x = [](int32_t item) { return LAYItemX(item); };
  auto y = [](int32_t item) { return LAYItemY(item); };
  int32_t failed = DialogCreate(&o[kFrame], x(1), y(1), LAYItemW(1), LAYItemH(1));
  failed |= TextEntryCreate(&o[kName], SEASState.leagueName, kLeagueNameChars, 2, x(2), y(2), kNameFilter,
                            nameDone);
  for (int32_t i = 0; i < k.spinnerCount; ++i) {
    const Spinner& s = k.spinners[i];
    for (int32_t c = 0; c < s.count; ++c) dialog.texts[i][c] = STRGet(0, s.texts[c]);
    const int32_t item = 3 + i;
    failed |= SpinnerCreate(&o[kSpinners + i], dialog.texts[i], s.count, x(item), y(item), 1, nullptr);
    // The season's games choice is 0 for 82 games, anything else 25.
    const int choice = s.choice == &SEASState.gamesChoice ? (*s.choice != 0 ? 1 : 0) : *s.choice;
    SpinnerSetIndex(&o[kSpinners + i], choice);
  }
  const int32_t accept = dialog.accept() + 1;  // layout items are one above the objects
  failed |= AcceptButtonCreate(&o[dialog.accept()], x(accept), y(accept), acceptPressed);
  failed |= CancelButtonCreate(&o[dialog.cancel()], x(accept + 1), y(accept + 1), cancelPressed);
  const int32_t titleItem = accept + 2;
  int32_t w = 0, h = 0;
  DialogTextSize(4, STRGet(0, k.title), &w, &h);
  failed |= TextCreateMiddle(&o[dialog.title()], STRGet(0, k.title),
                             x(titleItem) + (LAYItemW(titleItem) - w) / 2, y(titleItem), 0, 0);
  for (int32_t i = 0; i < k.labelCount; ++i)
    failed |= TextCreate(&o[dialog.labels() + i], STRGet(0, k.labels[i]), x(titleItem + 1 + i),
                         y(titleItem + 1 + i), 0, 0);
  const int32_t rulesItem = dialog.rules() + 1;
  failed |= ButtonCreate(&o[dialog.rules()], FEBTN_BUTTON, STRGet(0, kTextRules), x(rulesItem), y(rulesItem), 2,
                         rulesPressed);
  return failed;
}

int32_t open(int type) {
  if (dialog.objects || !GUIGetMenu()) return 0;
  dialog = Dialog{};
  dialog.kind = &kindOf(type);
  dialog.count = dialog.rules() + 1;
  SEASState.savedMode = FEMode();
  dialog.savedLeague = gSettings.current_league;
  SEASState.leagueName[0] = '\0';
  // The name check reads the type of the template.
  SEASTemplate.flags = static_cast<uint8_t>((SEASTemplate.flags & ~kLHTypeMask) | type);
  GUIObject* o = GUIAllocObjects("NEW SEAS", dialog.count);
  if (!o) return 0;
  LAYSelect(dialog.kind->layout);
  const int32_t failed = build(o);
  const int32_t fx = LAYItemX(1), fy = LAYItemY(1), fw = LAYItemW(1), fh = LAYItemH(1);
  LAYRelease();
  if (failed != 0) {
    GUIFreeObjects(o, dialog.count);
    return 0;
  }
  PTRPushLimits(fx, fy, fw, fh);
  if (GUIPushDialog(o, dialog.count, &o[kName], nullptr, closed) != 0) {
    PTRPopLimits();
    GUIFreeObjects(o, dialog.count);
    return 0;
  }
  dialog.objects = o;
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  return 0;
}

}  // namespace

int32_t SEASNewSeasonDialog(int32_t arg) {
  RemoveProcessCallback(SEASNewSeasonDialog, arg);
  return open(kLeagueSeason);
}

int32_t SEASNewPlayoffsDialog(int32_t arg) {
  RemoveProcessCallback(SEASNewPlayoffsDialog, arg);
  return open(kLeaguePlayoffsOnly);
}

int32_t SEASNewGroupLeagueDialog(int32_t arg) {
  RemoveProcessCallback(SEASNewGroupLeagueDialog, arg);
  return open(kLeagueGroup);
}

GUIObject* SEASSeasonDialogObjects() {
  return dialog.objects;
}

int SEASDialogType() {
  return dialog.objects && dialog.kind ? dialog.kind->type : -1;
}

void SEASResetSeasonDialog() {
  dialog = Dialog{};
}
