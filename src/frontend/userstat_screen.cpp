// The user statistics screen's enter and exit tasks and its callbacks.
#include <new>

#include "cmn/memory.h"
#include "frontend/frontend.h"
#include "frontend/plystat.h"
#include "frontend/statexport.h"
#include "frontend/userstat.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/statictext.h"
#include "gui/stattable.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

namespace {

// The help text of the user statistics screen.
constexpr int32_t kHelpId = 'j';

constexpr const char* kLayout = "userstat.lay";
// Room for more objects than build creates: it makes and reports kObjectCount (9) of these 20.
constexpr int32_t kObjects = 20;
constexpr int32_t kRebuildRect[4] = {0, 100, 640, 380};

enum Obj : int32_t { kTitle, kTable, kView, kLabel, kScreens, kExport, kDelete, kHelp, kCheck, kObjectCount };

// Built with placement new in a block from allocblock, so it must be ended with an explicit
// destructor call and freeblock, as freescreen does. The two text arrays sit here rather than in
// build's frame so that the pointers given to the spinner and the ladder stay valid while the
// screen is open.
struct Screen {
  USState state;
  GUIObject* objects = nullptr;
  const char* views[2] = {};
  const char* screens[3] = {};
};

// Null while the screen is closed; callbacks that use the state test it first.
Screen* g_screen = nullptr;

// Resets the pointers and the count as well, so a second call does nothing and currentitem finds
// no row afterwards.
void freerecords(USState* s) {
  if (s->records != nullptr) freeblock(s->records);
  if (s->order != nullptr) freeblock(s->order);
  s->records = nullptr;
  s->order = nullptr;
  s->count = 0;
}

// Lists the used profiles and reads each one.
void readprofiles(USState* s) {
  freerecords(s);
  int32_t count = 0;
  UserLogListEntry* list = ULListEntries(&count);
  if (list == nullptr || count <= 0) {
    // A list can come back with no entries and still has to be freed.
    if (list != nullptr) freeblock(list);
    return;
  }
  if (count > 0x7FFF) count = 0x7FFF;  // row numbers are 16-bit
  s->records = static_cast<UserLogRecord*>(
      allocblock("US screen 7", static_cast<int32_t>(sizeof(UserLogRecord)) * count, memdefaultflags));
  s->order = static_cast<int16_t*>(allocblock("US screen 6", static_cast<int32_t>(sizeof(int16_t)) * count,
                                              memdefaultflags));
  // Both blocks are needed together; when one allocation fails, freerecords gives back the other
  // and leaves an empty list.
  if (s->records == nullptr || s->order == nullptr) {
    freeblock(list);
    freerecords(s);
    return;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    // A profile that cannot be read is skipped without advancing n, so the next one takes its
    // slot. With three entries and the second unreadable, records 0 and 1 hold the first and
    // third, and count becomes 2.
    if (ULReadEntry(list[i].number, &s->records[n]) == nullptr) continue;
    // The name comes from stored data, so its last byte is forced to zero before anything treats
    // it as a string.
    s->records[n].name[kULNameSize - 1] = '\0';
    s->order[n] = static_cast<int16_t>(n);
    ++n;
  }
  s->count = n;
  freeblock(list);
}

// Run after the view or the profile list has changed. The tables must be selected before the table
// is rebuilt from them, and the rebuilt event comes last, when the new table exists.
void rebuild() {
  USState& s = g_screen->state;
  USSelectTables(&s);
  STRebuildTable(&s.st, kLayout, kRebuildRect);
  // Only the name column hides the label on this screen's rebuild.
  if (s.st.sortcolumn != 0) s.st.label->flags |= GUI_VISIBLE;
  STTableEvent(&s.st, ST_EV_REBUILT);
}

int32_t tablecallback(GUIObject*, int32_t code) {
  if (g_screen != nullptr) STTableEvent(&g_screen->state.st, code);
  return 0;
}

int32_t viewchosen(GUIObject*, int32_t code) {
  if (g_screen == nullptr || code != GUI_EV_PRESS) return 0;
  USFlipView(&g_screen->state);
  rebuild();
  return 0;
}

// The list position of the profile a display row shows (-1 for none).
int32_t currentitem(int32_t row) {
  const USState& s = g_screen->state;
  if (row < 0 || row >= s.count || s.order == nullptr) return -1;
  // Rows go through the order array while the records stay in place: with order {2, 0, 1}, row 0
  // shows record 2.
  return s.order[row];
}

// Answer of the question that deletepressed asks. The row is looked up again here, and both -1 (no
// row) and 0 (the first profile) end without a deletion.
void deleteanswer(void*, int32_t answer) {
  if (g_screen == nullptr || answer != 1) return;
  USState& s = g_screen->state;
  int32_t column = 0, row = 0;
  StatTableGetCurrent(s.st.table, &column, &row);
  const int32_t item = currentitem(row);
  if (item <= 0) return;  // the first listed profile stays
  const UserLogRecord& r = s.records[item];
  // Slots holding this number are reset before the profile goes. r points into s.records, which
  // readprofiles frees, so its last use must come before that call.
  USReleaseSlots(s.mode, r.number, &ExhibSettings, g_dbCaches.header);
  ULDeleteEntry(r.name, r.number);
  readprofiles(&s);
  rebuild();
}

int32_t deletepressed(GUIObject*, int32_t code) {
  if (g_screen == nullptr || code != GUI_EV_PRESS) return 0;
  int32_t column = 0, row = 0;
  StatTableGetCurrent(g_screen->state.st.table, &column, &row);
  if (currentitem(row) == 0) {
    FESFXPlay(2);
    MenuDialog(STRGet(0, 847), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
    return 0;
  }
  MenuDialog(STRGet(0, 126), 0, 0, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, deleteanswer);
  return 0;
}

int32_t screenchosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  // Turns the ladder position into an index of StatsScreenTable: position 0 opens entry 1,
  // position 1 entry 0 and position 2 entry 2. A position outside 0..2 is taken as 0.
  constexpr int32_t kEntries[3] = {1, 0, 2};
  const int32_t choice = LadderCurrent(ladder);
  AddProcessCallback(USClose, 0);
  AddProcessCallback(StatsScreenTable[kEntries[choice >= 0 && choice < 3 ? choice : 0]], 0);
  return 0;
}

int32_t checkpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  AddProcessCallback(USClose, 0);
  if (FEReturnScreen != nullptr) AddProcessCallback(FEReturnScreen, 0);
  return 0;
}

int32_t exportpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || g_screen == nullptr) return 0;
  StatTableExport(&g_screen->objects[kTable], STAT_EXPORT_USERS);
  return 0;
}

// The record arrays are raw pointers that USState does not free by itself, so they go first, then
// the destructor runs, then the block is released.
void freescreen() {
  if (g_screen == nullptr) return;
  freerecords(&g_screen->state);
  g_screen->~Screen();
  freeblock(g_screen);
  g_screen = nullptr;
}

bool build(FEScreenBuild* out) {
  void* block = allocblock("US screen1", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_screen = new (block) Screen{};
  Screen* sc = g_screen;
  USState& s = sc->state;
  // Kept from entry, since deleteanswer later uses it to pick which controller slots to reset.
  s.mode = gSettings.current_mode;
  readprofiles(&s);
  BackdropClearLogos();
  sc->views[0] = STRGet(0, 111);
  sc->views[1] = STRGet(0, 666);
  // The order of these three texts has to match kEntries in screenchosen.
  sc->screens[0] = STRGet(0, 666);
  sc->screens[1] = STRGet(0, 111);
  sc->screens[2] = STRGet(0, 173);
  sc->objects = GUIAllocObjects("US screen2", kObjects);
  if (sc->objects == nullptr) {
    // g_screen is already set at this point, so the profiles read above are released through it.
    freescreen();
    return false;
  }
  GUIObject* o = sc->objects;
  TitleCreate(&o[kTitle], STRGet(0, FEModeTitleText(s.mode)), STRGet(0, 1005), 16, 12);
  // The table choice and the st fields below must be in place before STBuildTable, which receives
  // nothing but st.
  USSelectTables(&s);
  s.st.table = &o[kTable];
  s.st.label = &o[kLabel];
  s.st.tableitem = 4;
  s.st.labelwidth = 140;
  s.st.callback = tablecallback;
  STBuildTable(&s.st);
  SpinnerCreate(&o[kView], sc->views, 2, LAYItemX(6), LAYItemY(6), 1, viewchosen);
  STCreateSummaryLabel(&s.st, 8);
  LadderCreate(&o[kScreens], sc->screens, STRGet(0, 12), 3, LAYItemX(5), LAYItemY(5), 4, 3, 0, 0, screenchosen);
  WideButtonCreate(&o[kExport], STRGet(0, 950), LAYItemX(10), LAYItemY(10), 0, exportpressed);
  ButtonCreate(&o[kDelete], 0, STRGet(0, 125), LAYItemX(7), LAYItemY(7), 0, deletepressed);
  HelpButtonCreateId(&o[kHelp], nullptr, kHelpId);
  IconButtonCK(&o[kCheck], checkpressed);
  out->objects = o;
  out->count = kObjectCount;
  out->focus = &o[kTitle];
  return true;
}

}  // namespace

int32_t USOpen(int32_t arg) { return FEScreenEnter(USOpen, arg, kLayout, build, USClose, nullptr); }

int32_t USClose(int32_t arg) {
  FEScreenLeave(USClose, arg, nullptr);
  // Comes after FEScreenLeave, so the state still exists while the screen is being left. From here
  // on USCurrent returns null.
  freescreen();
  ScreenCleanup();
  return 0;
}

USState* USCurrent() { return g_screen != nullptr ? &g_screen->state : nullptr; }
