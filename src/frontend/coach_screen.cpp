// The coach strategy screen: a team ladder, two level sliders, four
// strategy spinners and the diagram of the section in focus, over a working
// copy of all 48 teams' coach settings that reaches the team records only
// when the user accepts.
#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "frontend/coach.h"
#include "frontend/gamesetup.h"
#include "frontend/screens.h"
#include "graphics/blends.h"
#include "graphics/shapes.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/slider.h"
#include "gui/statictext.h"
#include "league/createplayer.h"
#include "league/customteam_screen.h"
#include "league/editlines_screen.h"
#include "league/injuries_screen.h"
#include "league/season.h"
#include "league/trade_screen.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/dbrecords.h"
#include "shell/rfasync.h"
#include "shell/strings.h"

namespace {

// The help text of the coach strategy screen.
constexpr int32_t kHelpId = 'e';

constexpr int32_t kLogoRow = 112, kDiagramRow = 113;
constexpr int32_t kLogoFade = 78;
constexpr int32_t kLogoX = 381, kLogoY = 296;
constexpr uint32_t kSymbolColour = 0xFF0000AA;
constexpr uint32_t kYellow = 0xFFFFFF50;
constexpr int32_t kLabels = 8;
constexpr int32_t kTextSaveFailed = GS_TEXT_SAVE_FAILED;

// Lives in one allocblock block from build to freescreen. It owns the two loaded files; logo and
// diagram only point into them and must not be freed or outlive them.
struct Screen {
  COACHState state;
  GUIObject* objects = nullptr;
  // These name pointers lead into g_dbCaches.rawTeams and are not owned. Index i belongs to the
  // same team as state.listed[i].
  const char* teamnames[COACH_TEAMS] = {};
  const char* choices[COACH_SECTIONS][4] = {};
  const char* navtexts[COACH_NAV_MAX] = {};
  uint8_t* logofile = nullptr;
  uint8_t* diagramfile = nullptr;
  // A value of -1 means that no load is pending, so there is nothing to cancel.
  int32_t logorequest = -1;
  int32_t diagramrequest = -1;
  uint8_t* logo = nullptr;     // the team's shape in the logo file
  uint8_t* diagram = nullptr;  // the shown diagram's shape
  int32_t navtarget = -1;      // the target chosen on the navigation ladder
};

Screen* g_screen = nullptr;
// Tells a late load completion that the screen is gone. build clears it before any load is queued,
// and COACHClose sets it before the screen is freed.
bool g_closed = true;

COACHTargetTable g_targets = COACHDefaultTargets();

GUIObject* obj(int32_t which) { return &g_screen->objects[which]; }

// The reference goes straight into the working copy of the team selected at the time of the call,
// so fetch it again after state.team changes.
int16_t& value(int32_t which) {
  COACHState& s = g_screen->state;
  return s.values[s.team][which];
}

void takelogo() {
  Screen& sc = *g_screen;
  sc.logo = nullptr;
  if (sc.logofile == nullptr) return;
  char tag[16];
  // Teams above 25 share one logo: team 7 looks for "lg07", team 30 for "lg28".
  const int32_t team = sc.state.team > 25 ? 28 : sc.state.team;
  std::snprintf(tag, sizeof tag, "lg%02d", static_cast<int>(team));
  sc.logo = findshape(sc.logofile, tag);
}

// The diagram line, the diagram shape and the symbols of the current
// section's current choice.
void placediagram() {
  Screen& sc = *g_screen;
  COACHState& s = sc.state;
  const int32_t choice = value(COACHSectionValue(s.section));
  // spinnerchanged compares against this to skip a request when the diagram already shows the new
  // choice.
  s.shown = choice;
  std::snprintf(s.diagramtext, sizeof s.diagramtext, "%s:  %s", STRGet(0, COACHSectionText(s.section)),
                STRGet(0, COACHChoiceText(s.section, choice)));
  sc.diagram = sc.diagramfile != nullptr ? findshape(sc.diagramfile, COACHDiagramCode(s.section, choice)) : nullptr;
  COACHPlaceSymbols(s.section, choice, s.symbols);
  GUIObject* symbols = obj(COACH_OBJ_SYMBOLS);
  // The second bound covers a symbol object with fewer items than expected.
  for (int32_t i = 0; i < COACH_SYMBOLS && i < symbols->itemcount; ++i) {
    symbols->items[i].x = s.symbols[i].x;
    symbols->items[i].y = s.symbols[i].y;
  }
  GUIObject* text = obj(COACH_OBJ_TEXT);
  // The item points at the buffer inside the state, so the text lasts as long as the screen and is
  // rewritten in place by the next call.
  if (text->itemcount > 0) text->items[0].text = s.diagramtext;
  // Items have just moved and the text may have a new width, so the objects' bounds are reset
  // afterwards.
  GUIResetBounds(sc.objects, COACH_OBJ_COUNT, 0, 0);
}

void logoloaded(int32_t status, void* data) {
  // The completion owns the data it is handed. If the screen has closed meanwhile, nobody else
  // will take the block, so it is freed here.
  if (g_closed || g_screen == nullptr) {
    if (data != nullptr) freeblock(data);
    return;
  }
  g_screen->logorequest = -1;
  if (status == 1 && data != nullptr) g_screen->logofile = static_cast<uint8_t*>(data);
  // Counted for a failed load as well. Otherwise queueloads would ask for the file again and the
  // other completion would keep waiting for this one.
  ++g_screen->state.logoloaded;
  // Whichever load ends second refreshes the screen: if the logo ends first, diagramloaded still
  // counts 0 here and the refresh is left to diagramloaded.
  if (g_screen->state.diagramloaded > 0) COACHRefresh();
}

void diagramloaded(int32_t status, void* data) {
  if (g_closed || g_screen == nullptr) {
    if (data != nullptr) freeblock(data);
    return;
  }
  // The request is over, so its number is dropped before freescreen could try to cancel it.
  g_screen->diagramrequest = -1;
  if (status == 1 && data != nullptr) g_screen->diagramfile = static_cast<uint8_t*>(data);
  ++g_screen->state.diagramloaded;
  if (g_screen->state.logoloaded > 0) COACHRefresh();
}

// Queues the two file loads; a load table that is full (the backdrop and
// the logo cache load too) is asked again at the next frame.
int32_t queueloads(int32_t arg) {
  if (g_screen == nullptr) {
    RemoveProcessCallback(queueloads, arg);
    return 0;
  }
  Screen& sc = *g_screen;
  // A load is asked for only if it is neither pending nor finished, so a retry for one file does
  // not queue the other twice.
  if (sc.logorequest < 0 && sc.state.logoloaded == 0)
    sc.logorequest = RFAsyncLoadById(kLogoRow, nullptr, memdefaultflags, logoloaded);
  if (sc.diagramrequest < 0 && sc.state.diagramloaded == 0)
    sc.diagramrequest = RFAsyncLoadById(kDiagramRow, nullptr, memdefaultflags, diagramloaded);
  // The task takes itself off once each file is either queued or completed. If only the logo found
  // a place, it stays and asks for the diagram alone.
  if ((sc.logorequest >= 0 || sc.state.logoloaded > 0) && (sc.diagramrequest >= 0 || sc.state.diagramloaded > 0))
    RemoveProcessCallback(queueloads, arg);
  return 0;
}

// Where accept and a confirmed cancel lead.
void leave() {
  // The close is queued before the next screen's opening. Both run later as process callbacks, so
  // the current event handler still finds g_screen in place.
  AddProcessCallback(COACHClose, 0);
  const int32_t mode = gSettings.current_mode;
  if (mode >= 0 && mode <= 2)
    AddProcessCallback(GSOpenExhibition, 0);
  else if (FEReturnScreen != nullptr)
    AddProcessCallback(FEReturnScreen, 0);
}

// Over the reopened screen: the target is not in place yet.
int32_t notbuiltmessage(int32_t arg) {
  RemoveProcessCallback(notbuiltmessage, arg);
  MenuDialog(STRGet(0, GS_TEXT_NOT_READY), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

void storefailed() { MenuDialog(STRGet(0, kTextSaveFailed), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr); }

void cancelanswer(void*, int32_t answer) {
  // The dialog's answer arrives later, so the screen may be gone by then. Any answer but 1 keeps
  // the screen and its changes.
  if (g_screen != nullptr && answer == 1) leave();
}

void gototarget() {
  // The target must be read here, because COACHClose frees the screen that holds it.
  const int32_t target = g_screen->navtarget;
  AddProcessCallback(COACHClose, 0);
  if (target >= 0 && target < COACH_TARGETS) AddProcessCallback(g_targets.open[target], 0);
}

void navanswer(void*, int32_t answer) {
  if (g_screen == nullptr || answer != 1) return;
  // Changes are stored before moving on. If the write fails, the user stays on the screen with the
  // working copy intact and can try again.
  if (COACHStore() != 0) {
    storefailed();
    return;
  }
  gototarget();
}

int32_t navtask(int32_t arg) {
  // Runs once per choice: COACHNavigate queues it again for the next one. The question is asked
  // only when something has changed; otherwise nothing is written.
  RemoveProcessCallback(navtask, arg);
  if (g_screen == nullptr) return 0;
  if (g_screen->state.changes > 0)
    MenuDialog(STRGet(0, 754), 0, 0, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, navanswer);
  else
    gototarget();
  return 0;
}

int32_t spinnerchanged(int32_t section, GUIObject* spinner, int32_t event) {
  if (g_screen == nullptr) return 0;
  COACHState& s = g_screen->state;
  if (event == GUI_EV_FOCUS) {
    // Focus only moves the diagram to this section. It is not a change and leaves the count alone.
    if (s.section != section) {
      s.section = section;
      COACHRequestDiagram();
    }
    return 0;
  }
  // The spinner has taken its next choice at the press; the release
  // reports it again. Only a value that differs counts as a change.
  if (event != GUI_EV_PRESS && event != GUI_EV_RELEASE) return 0;
  int16_t& v = value(COACHSectionValue(section));
  const int32_t now = SpinnerCurrent(spinner);
  if (now == v) return 0;
  v = static_cast<int16_t>(now);
  // Counts edits, not differences from the stored record: going from 1 to 2 and back to 1 adds
  // two, and the user is still asked on leaving.
  ++s.changes;
  s.section = section;
  if (now != s.shown) COACHRequestDiagram();
  return 0;
}

int32_t sliderchanged(int32_t which, GUIObject* slider) {
  if (g_screen == nullptr) return 0;
  int16_t& v = value(which);
  // Slider positions count from 0 while levels run 1..5, so position 4 is level 5. COACHRefresh
  // subtracts the same 1.
  const int32_t now = SliderValue(slider) + 1;
  if (now != v) {
    v = static_cast<int16_t>(now);
    ++g_screen->state.changes;
  }
  return 0;
}

// The team ladder's short names of the teams the user may edit.
void listteams(Screen& sc) {
  COACHState& s = sc.state;
  // Must come before the loop, which reads EditableTeamMask; build reads the mask again after this
  // function.
  SNUserTeamMask();
  s.listcount = 0;
  for (int32_t t = 0; t < COACH_TEAMS; ++t) {
    if (EditableTeamMask[static_cast<size_t>(t)] == 0) continue;
    // Without the raw team cache every team is skipped, the list stays empty and build gives up.
    const db::RawTeam* raw = g_dbCaches.rawTeams != nullptr ? &g_dbCaches.rawTeams[t] : nullptr;
    // A name field without its terminator is left out rather than read past.
    if (raw == nullptr || raw->textName[0] == '\0' ||
        std::memchr(raw->textName, '\0', sizeof raw->textName) == nullptr)
      continue;
    // The list is packed: with only teams 3, 7 and 12 editable, ladder entry 1 is team 7. Use
    // listindex and listed to convert between the two numberings.
    s.listed[s.listcount] = t;
    sc.teamnames[s.listcount] = raw->textName;
    ++s.listcount;
  }
}

int32_t listindex(const COACHState& s, int32_t team) {
  for (int32_t i = 0; i < s.listcount; ++i)
    if (s.listed[i] == team) return i;
  // An unlisted team selects the first entry, so the ladder always has a valid start.
  return 0;
}

bool buildlabels(GUIObject* o) {
  struct Label {
    int32_t text, x, y, font;
  };
  constexpr Label kLabelTable[kLabels] = {{307, 20, 0, 4},   {309, 40, 30, 0},  {310, 40, 70, 0},
                                          {182, 40, 110, 0}, {308, 20, 160, 4}, {309, 40, 190, 0},
                                          {311, 40, 230, 0}, {312, 40, 270, 0}};
  ObjectsCreate(o, 0, 125, kLabels);
  // The items are written directly below, so a failed allocation has to stop here; build turns the
  // false into a failed screen.
  if (o->items == nullptr) return false;
  for (int32_t i = 0; i < kLabels; ++i) {
    GUIDrawItem& it = o->items[i];
    GPText(&it, 0, STRGet(0, kLabelTable[i].text), kLabelTable[i].font, GUI_WHITE, 0, 100, 100);
    it.x = static_cast<int16_t>(kLabelTable[i].x);
    it.y = static_cast<int16_t>(kLabelTable[i].y);
  }
  return true;
}

bool buildsymbols(GUIObject* o) {
  ObjectsCreate(o, COACH_DIAGRAM_X, COACH_DIAGRAM_Y, COACH_SYMBOLS);
  if (o->items == nullptr) return false;
  for (int32_t i = 0; i < COACH_SYMBOLS; ++i) {
    GUIDrawItem& it = o->items[i];
    GPText(&it, 0, STRGet(0, COACH_SYMBOL_TEXT[i]), 0, kSymbolColour, GP_JUST_CENTRE | GP_JUST_MIDDLE, 0, 0);
    // The symbols wait at the hidden point until placediagram runs, which needs the diagram file.
    it.x = COACH_HIDDEN_X;
    it.y = COACH_HIDDEN_Y;
  }
  return true;
}

void freescreen() {
  if (g_screen == nullptr) return;
  Screen& sc = *g_screen;
  // Pending loads are cancelled before the screen goes. The GUI objects are not freed here: build
  // frees them itself on its failure paths.
  if (sc.logorequest >= 0) RFAsyncCancel(sc.logorequest);
  if (sc.diagramrequest >= 0) RFAsyncCancel(sc.diagramrequest);
  if (sc.logofile != nullptr) freeblock(sc.logofile);
  if (sc.diagramfile != nullptr) freeblock(sc.diagramfile);
  // The object was made with placement new in an allocblock block, so the destructor is called by
  // hand and the block returned with freeblock.
  sc.~Screen();
  freeblock(g_screen);
  g_screen = nullptr;
}

bool build(FEScreenBuild* out) {
  void* block = allocblock("CS", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_screen = new (block) Screen{};
  g_closed = false;
  Screen& sc = *g_screen;
  COACHState& s = sc.state;
  const int32_t mode = gSettings.current_mode;
  // Twenty are allocated though the roles use only 15. The failure paths below must pass the same
  // 20 to GUIFreeObjects.
  sc.objects = GUIAllocObjects("test menu", 20);
  if (sc.objects == nullptr) {
    freescreen();
    return false;
  }
  listteams(sc);
  if (s.listcount == 0 || g_dbCaches.teams == nullptr) {
    // Nothing the user may edit: the screen cannot stand.
    GUIFreeObjects(sc.objects, 20);
    freescreen();
    return false;
  }
  const db::ExhibSettings exhib = g_dbCaches.exhib != nullptr ? *g_dbCaches.exhib : ExhibSettings;
  s.team = COACHFirstTeam(mode, exhib, mode >= 3 ? g_dbCaches.header : nullptr, s.listed, s.listcount);
  // COACHFirstTeam does not look at the edit mask, so its pick may be a team the user cannot edit.
  // listed[0] exists because an empty list was refused above.
  if (EditableTeamMask[static_cast<size_t>(s.team)] == 0) s.team = s.listed[0];
  // All 48 teams are read, not just the listed ones, because COACHStore writes all 48 back.
  for (int32_t t = 0; t < COACH_TEAMS; ++t) COACHReadWord(g_dbCaches.teams[t].word0, s.values[t]);
  // The texts are gathered in the screen block because each spinner is handed its row of pointers.
  for (int32_t sec = 0; sec < COACH_SECTIONS; ++sec)
    for (int32_t c = 0; c < 4; ++c) sc.choices[sec][c] = STRGet(0, COACHChoiceTexts(sec)[c]);
  const uint8_t flags = g_dbCaches.header != nullptr ? g_dbCaches.header->flags : 0;
  s.nav = COACHNavigation(mode, SNIsHubMode(), flags);
  for (int32_t i = 0; i < s.nav.count; ++i) sc.navtexts[i] = STRGet(0, s.nav.text[i]);

  GUIObject* o = sc.objects;
  const int32_t title = COACHTitleText(mode);
  // Results are collected in failed, so every control is attempted and one check below handles the
  // cleanup.
  int32_t failed = TitleCreate(&o[COACH_OBJ_TITLE], title != 0 ? STRGet(0, title) : "", STRGet(0, 306), 16, 12);
  failed |= LadderCreate(&o[COACH_OBJ_TEAMS], sc.teamnames, STRGet(0, 96), s.listcount, 20, 85, 1, 12, 2, 1,
                         COACHTeamChanged);
  // The ladder wants a position in the list, not a team number.
  LadderSetCurrent(&o[COACH_OBJ_TEAMS], listindex(s, s.team));
  failed |= buildlabels(&o[COACH_OBJ_LABELS]) ? 0 : 1;
  failed |= buildsymbols(&o[COACH_OBJ_SYMBOLS]) ? 0 : 1;
  ObjectsCreate(&o[COACH_OBJ_TEXT], 424, 106, 1);
  // A missing text item does not fail the screen; placediagram checks the item count before it
  // writes the diagram line.
  if (o[COACH_OBJ_TEXT].items != nullptr)
    GPText(&o[COACH_OBJ_TEXT].items[0], 0, s.diagramtext, 4, kYellow, GP_JUST_CENTRE, 0, 0);
  failed |= SliderCreate(&o[COACH_OBJ_SHOOTING], 0, 125, 155, 100, 5, 1, COACHShootingChanged);
  failed |= SliderCreate(&o[COACH_OBJ_CHECKING], 0, 125, 315, 100, 5, 1, COACHCheckingChanged);
  failed |= SpinnerCreate(&o[COACH_OBJ_OFFENCE], sc.choices[COACH_SEC_OFFENCE], 4, 125, 188, 1, COACHOffenceChanged);
  failed |= SpinnerCreate(&o[COACH_OBJ_POWERPLAY], sc.choices[COACH_SEC_POWERPLAY], 4, 125, 228, 1,
                          COACHPowerPlayChanged);
  failed |= SpinnerCreate(&o[COACH_OBJ_DEFENCE], sc.choices[COACH_SEC_DEFENCE], 4, 125, 350, 1, COACHDefenceChanged);
  failed |= SpinnerCreate(&o[COACH_OBJ_PENALTYKILL], sc.choices[COACH_SEC_PENALTYKILL], 4, 125, 390, 1,
                          COACHPenaltyKillChanged);
  failed |= IconButtonCK(&o[COACH_OBJ_ACCEPT], COACHAccept);
  failed |= HelpButtonCreateId(&o[COACH_OBJ_HELP], nullptr, kHelpId);
  failed |= IconButtonIX(&o[COACH_OBJ_CANCEL], COACHCancel);
  failed |= LadderCreate(&o[COACH_OBJ_NAV], sc.navtexts, STRGet(0, 11), s.nav.count, 250, 442, 3, s.nav.count, 0, 0,
                         COACHNavigate);
  if (failed != 0) {
    GUIFreeObjects(sc.objects, 20);
    freescreen();
    return false;
  }
  // Queued only after every control has been built, so the failure paths above leave no load task
  // behind.
  AddProcessCallback(queueloads, 0);
  s.section = COACH_SEC_OFFENCE;
  // Sets the sliders and spinners to the first team. No file has arrived yet, so logo and diagram
  // stay empty until the completions refresh again.
  COACHRefresh();
  out->objects = o;
  out->count = COACH_OBJ_COUNT;
  out->focus = &o[COACH_OBJ_CANCEL];
  out->paint = COACHDraw;
  return true;
}

}  // namespace

COACHTargetTable COACHDefaultTargets() {
  COACHTargetTable t{};
  // Every slot is filled first, so a target added to the enum without a line below still opens
  // something callable.
  for (FETask& f : t.open) f = COACHNotBuilt;
  t.open[COACH_TO_TRADE] = TPOpen;
  t.open[COACH_TO_FREEAGENTS] = FAOpen;
  t.open[COACH_TO_CREATEPLAYER] = CPOpen;
  t.open[COACH_TO_CUSTOMTEAM] = CTOpen;
  t.open[COACH_TO_EDITLINES] = ELOpen;
  t.open[COACH_TO_INJURIES] = INJOpen;
  return t;
}

const COACHTargetTable& COACHTargets() { return g_targets; }

// The table is copied, so the caller need not keep it.
void COACHSetTargets(const COACHTargetTable* table) { g_targets = table != nullptr ? *table : COACHDefaultTargets(); }

int32_t COACHNotBuilt(int32_t arg) {
  RemoveProcessCallback(COACHNotBuilt, arg);
  AddProcessCallback(COACHOpen, 0);
  AddProcessCallback(notbuiltmessage, 0);
  return 0;
}

int32_t COACHOpen(int32_t arg) { return FEScreenEnter(COACHOpen, arg, nullptr, build, COACHClose, nullptr); }

int32_t COACHClose(int32_t arg) {
  FEScreenLeave(COACHClose, arg, nullptr);
  // Set before freescreen, so that a completion arriving from here on frees its data and leaves
  // the screen alone.
  g_closed = true;
  // Tasks still queued for this screen are withdrawn, or they would run after it has gone or act
  // on a newly opened one.
  RemoveProcessCallback(COACHShowDiagram, 0);
  RemoveProcessCallback(navtask, 0);
  RemoveProcessCallback(queueloads, 0);
  freescreen();
  ScreenCleanup();
  return 0;
}

void COACHRefresh() {
  if (g_screen == nullptr) return;
  // The logo is looked up again each time, since the team may have changed or the file may just
  // have arrived.
  takelogo();
  SliderSetPos(obj(COACH_OBJ_SHOOTING), value(COACH_SHOOTING) - 1);
  SliderSetPos(obj(COACH_OBJ_CHECKING), value(COACH_CHECKING) - 1);
  SpinnerSetIndex(obj(COACH_OBJ_OFFENCE), value(COACH_OFFENCE));
  SpinnerSetIndex(obj(COACH_OBJ_POWERPLAY), value(COACH_POWERPLAY));
  SpinnerSetIndex(obj(COACH_OBJ_DEFENCE), value(COACH_DEFENCE));
  SpinnerSetIndex(obj(COACH_OBJ_PENALTYKILL), value(COACH_PENALTYKILL));
  COACHRequestDiagram();
  GUIPostEvent(GUI_EVK_REDRAW, 20, 110, 500, 300);
}

void COACHRequestDiagram() {
  // The diagram waits for its file; the load's completion asks again.
  if (g_screen == nullptr || g_screen->diagramfile == nullptr) return;
  // The work is left to a process callback, so section, choice and controls are settled before
  // placediagram reads them.
  AddProcessCallback(COACHShowDiagram, 0);
}

int32_t COACHShowDiagram(int32_t arg) {
  RemoveProcessCallback(COACHShowDiagram, arg);
  if (g_screen == nullptr) return 0;
  placediagram();
  // The diagram line in font 4 runs wider than the diagram: the whole band
  // right of the controls is repainted.
  GUIPostEvent(GUI_EVK_REDRAW, 240, 96, 400, 407);
  return 0;
}

void COACHDraw() {
  if (g_screen == nullptr || g_closed) return;
  const Screen& sc = *g_screen;
  // Either shape may be null, because its file is still loading, failed to load or lacks the tag;
  // it is then simply not drawn.
  if (sc.diagram != nullptr) putshapeblend(sc.diagram, COACH_DIAGRAM_X, COACH_DIAGRAM_Y);
  if (sc.logo != nullptr) putshapefade(sc.logo, kLogoX, kLogoY, kLogoFade);
}

int32_t COACHTeamChanged(GUIObject* object, int32_t event) {
  if (g_screen == nullptr || (event != GUI_EV_CHOSEN && event != GUI_EV_PRESS)) return 0;
  COACHState& s = g_screen->state;
  const int32_t index = LadderCurrent(object);
  // Choosing the current team again does nothing, so a press followed by a chosen event on one
  // entry refreshes once. Edits of the team being left stay in the working copy.
  if (index < 0 || index >= s.listcount || s.listed[index] == s.team) return 0;
  s.team = s.listed[index];
  COACHRefresh();
  return 0;
}

int32_t COACHOffenceChanged(GUIObject* o, int32_t e) { return spinnerchanged(COACH_SEC_OFFENCE, o, e); }
int32_t COACHPowerPlayChanged(GUIObject* o, int32_t e) { return spinnerchanged(COACH_SEC_POWERPLAY, o, e); }
int32_t COACHDefenceChanged(GUIObject* o, int32_t e) { return spinnerchanged(COACH_SEC_DEFENCE, o, e); }
int32_t COACHPenaltyKillChanged(GUIObject* o, int32_t e) { return spinnerchanged(COACH_SEC_PENALTYKILL, o, e); }
int32_t COACHShootingChanged(GUIObject* o, int32_t) { return sliderchanged(COACH_SHOOTING, o); }
int32_t COACHCheckingChanged(GUIObject* o, int32_t) { return sliderchanged(COACH_CHECKING, o); }

int32_t COACHAccept(GUIObject*, int32_t event) {
  if (g_screen == nullptr || event != GUI_EV_CHOSEN) return 0;
  // A failed write keeps the screen open with the edits, and the user can accept again or cancel.
  if (COACHStore() != 0) {
    storefailed();
    return 0;
  }
  leave();
  return 0;
}

int32_t COACHCancel(GUIObject*, int32_t event) {
  if (g_screen == nullptr || event != GUI_EV_CHOSEN) return 0;
  // Only a screen with edits asks first; cancelanswer then leaves without storing, which drops the
  // working copy.
  if (g_screen->state.changes > 0) {
    MenuDialog(STRGet(0, 857), 0, 0, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, cancelanswer);
    return 0;
  }
  AddProcessCallback(COACHClose, 0);
  if (FEReturnScreen != nullptr) AddProcessCallback(FEReturnScreen, 0);
  return 0;
}

int32_t COACHNavigate(GUIObject* object, int32_t event) {
  if (g_screen == nullptr || event != GUI_EV_CHOSEN) return 0;
  const COACHState& s = g_screen->state;
  const int32_t index = LadderCurrent(object);
  if (index < 0 || index >= s.nav.count) return 0;
  // Kept in the screen because navtask, and perhaps the dialog's answer, need it after this event
  // has returned.
  g_screen->navtarget = s.nav.target[index];
  AddProcessCallback(navtask, 0);
  return 0;
}

int32_t COACHStore() {
  // A missing screen, a missing cache and a failed allocation all return 1, so callers only test
  // for nonzero.
  if (g_screen == nullptr || g_dbCaches.teams == nullptr) return 1;
  const COACHState& s = g_screen->state;
  // The records are changed in a copy first: a failed write leaves the
  // cached records as they were.
  const int32_t bytes = static_cast<int32_t>(sizeof(db::TeamRecord)) * COACH_RECORDS;
  auto* copy = static_cast<db::TeamRecord*>(allocblock("CS store", bytes, memdefaultflags));
  if (copy == nullptr) return 1;
  std::memcpy(copy, g_dbCaches.teams, static_cast<size_t>(bytes));
  // Only the first 48 of the 50 records are edited; the last two are written back as they were. A
  // level that was read as 0 is stored as 1, even if the user did not touch it.
  for (int32_t t = 0; t < COACH_TEAMS; ++t) copy[t].word0 = COACHWriteWord(copy[t].word0, s.values[t]);
  const int32_t result = DB_writeChunk(db::kChunkTeamRecords, copy, static_cast<uint32_t>(bytes), COACH_RECORDS);
  if (result == 0) std::memcpy(g_dbCaches.teams, copy, static_cast<size_t>(bytes));
  freeblock(copy);
  return result;
}

// The pointer leads into the live screen and dies with COACHClose, so callers should not keep it.
const COACHState* COACHCurrent() { return g_screen != nullptr ? &g_screen->state : nullptr; }

GUIObject* COACHObject(int32_t which) {
  if (g_screen == nullptr || which < 0 || which >= COACH_OBJ_COUNT) return nullptr;
  return obj(which);
}
