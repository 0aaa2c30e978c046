#include "gui/guimgr.h"
#include "gui/guikeys.h"

#include <cassert>
#include <thread>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "graphics/convert.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "graphics/zones.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/widgets.h"
#include "shell/config.h"
#include "shell/gamefonts.h"
#include "shell/rfload.h"

namespace {

// Rows of the title's shape sets in the resource-file table.
constexpr int32_t kRowCaptionLetters = 15;  // "ALPHA26.FSH"
constexpr int32_t kRowLettersEnglish = 16;  // "A__Z.FSH"
constexpr int32_t kRowTexture = 19;         // "ICETEXT.FSH"
constexpr int32_t kRowLettersOther = 306;   // "A__ZF.FSH"

constexpr int32_t kZones = 400;

// Polled keys: up, right, down, left, Enter, Escape (scan codes); only
// Enter and Escape are polled.
constexpr int32_t kKeyScan[7] = {72, 77, 80, 75, 28, 1, 15};

struct Manager {
  GUILayer layers[GUI_LAYERS];
  int32_t current = 0;
  uint8_t tableschanged = 0;
  int32_t busy = 0;
  GUIBackgroundFn background[GUI_BACKGROUNDS] = {};
  GUIEvent ring[GUI_RING];
  int32_t writeindex = 0;  // last written
  int32_t readindex = 0;   // last read
  int32_t repaintseen = 0;
  int32_t mousebuttons = -1, mousex = -1, mousey = -1;
  int32_t mouserepeat = GUI_NEVER;
  int32_t keyheld[7] = {};
  int32_t keyrepeat[7] = {GUI_NEVER, GUI_NEVER, GUI_NEVER, GUI_NEVER, GUI_NEVER, GUI_NEVER, GUI_NEVER};
  int32_t keysheld = 0;
  // The title's shape sets: two files kept whole and one converted shape.
  uint8_t* titleletters = nullptr;
  uint8_t* titlecaption = nullptr;
  uint8_t* titletexture = nullptr;
  std::thread::id owner;
};

Manager g_mgr;

GUILayer& cur() { return g_mgr.layers[g_mgr.current]; }

bool reached(int32_t now, int32_t due) { return due != GUI_NEVER && tickdiff(now, due) >= 0; }

// Sets the busy flag for the length of one table change, so that it can
// never stay set; the tables belong to the main thread alone.
class BusyGuard {
 public:
  BusyGuard() {
    assert(g_mgr.owner == std::this_thread::get_id());
    assert(g_mgr.busy == 0);
    g_mgr.busy = 1;
  }
  ~BusyGuard() { g_mgr.busy = 0; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
};

// A shape file of the title read whole, or null when it is missing or not
// a sound shape file.
uint8_t* loadshapes(int32_t row) {
  auto* file = static_cast<uint8_t*>(RFLoadById(row, memdefaultflags));
  if (file == nullptr) return nullptr;
  if (!shapefilevalid(file, blocksize(file)) || numshapes(file) <= 0) {
    freeblock(file);
    return nullptr;
  }
  return file;
}

void loadtitlesets() {
  g_mgr.titleletters = loadshapes(gSettings.language == 0 ? kRowLettersEnglish : kRowLettersOther);
  g_mgr.titlecaption = loadshapes(kRowCaptionLetters);
  if (uint8_t* textures = loadshapes(kRowTexture)) {
    if (const uint8_t* shape = findshape(textures, "IC01")) g_mgr.titletexture = convshpdepth(shape, screendepth());
    freeblock(textures);
  }
}

void freetitlesets() {
  for (uint8_t** p : {&g_mgr.titleletters, &g_mgr.titlecaption, &g_mgr.titletexture}) {
    if (*p != nullptr) freeblock(*p);
    *p = nullptr;
  }
}

void pollkey(int32_t k, int32_t now) {
  const int32_t state = keydown(kKeyScan[k]) != 0 ? 1 : 0;
  if (state == g_mgr.keyheld[k]) return;
  g_mgr.keyheld[k] = state;
  if (state) {
    GUIPostEvent(GUI_EVK_KEY, GUI_EVC_PRESS, k, g_mgr.keyheld[GUI_KEY_ENTER], 0);
    ++g_mgr.keysheld;
    g_mgr.keyrepeat[k] = now + GUI_REPEAT_DELAY;
  } else {
    GUIPostEvent(GUI_EVK_KEY, GUI_EVC_RELEASE, k, g_mgr.keyheld[GUI_KEY_ENTER], 0);
    --g_mgr.keysheld;
    g_mgr.keyrepeat[k] = GUI_NEVER;
  }
}

}  // namespace

// ---- start and frame -------------------------------------------------------------

void GUIResetManager() {
  g_mgr = Manager{};
  g_mgr.owner = std::this_thread::get_id();
  // Repaints before now are not the GUI's to redraw.
  g_mgr.repaintseen = repaintcount.load();
}

void GUINoOp() {}

int32_t GUIInit() {
  freetitlesets();
  GUIResetManager();
  if (zoneinit(GUINoOp, kZones) == 0) return 1;
  if (FONTInit() == 0) FONTSelect(0);
  FEBtnLoadShapes();
  GUIClearTasks();
  PTRInit();
  int32_t buttons = g_mgr.mousebuttons, x = g_mgr.mousex, y = g_mgr.mousey;
  PTRGetState(&buttons, &x, &y);
  g_mgr.mousebuttons = buttons;
  g_mgr.mousex = x;
  g_mgr.mousey = y;
  g_mgr.repaintseen = repaintcount.load();
  loadtitlesets();
  return 0;
}

void GUIShutdown() {
  freetitlesets();
  GUIClearTasks();
  // The mouse driver's button callback goes; its poll hook stays, since a
  // later front end (after a match) reads the buttons through it again.
  setmousebuttoncallback(nullptr);
  PTRShutdown();
  FEBtnFree();
  FONTShutdown();
  zoneexit();
}

void GUIDispatch() {
  // 1. A repaint of the window (or a mode change) redraws the whole screen.
  const int32_t repaints = repaintcount.load();
  if (repaints != g_mgr.repaintseen) {
    g_mgr.repaintseen = repaints;
    GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  }
  GUIPollInput();
  // 3. Every event to every filter of the current layer, which is looked up
  // again before each call: a filter that pushes or pops a layer sends the
  // rest of the event to the other layer's filters.
  GUIEvent* event = nullptr;
  while (GUIGetEvent(&event)) {
    for (int32_t i = 0; i < GUI_FILTERS; ++i) {
      GUIFilterFn fn = cur().filters[i];
      if (fn == nullptr) break;
      fn(event);
    }
  }
  const int32_t n = cur().tasks.count;
  GUIPollInput();
  // 6. Tasks added since the last copy (by the filters above, or by tasks
  // of the last frame) join the working table now.
  if (g_mgr.tableschanged != 0) {
    ProcessCallbackTable& t = cur().tasks;
    for (int32_t i = 0; i < GUI_TASKS; ++i) {
      t.workfn[i] = t.fn[i];
      t.workarg[i] = t.arg[i];
    }
    g_mgr.tableschanged = 0;
  }
  // 7. The working table is read afresh at every slot, so a task removed
  // meanwhile is skipped; one added meanwhile waits for the next frame.
  int32_t calls = 0;
  for (int32_t slot = 0; slot < GUI_TASKS && calls < n; ++slot) {
    ProcessCallbackTable& t = cur().tasks;
    GUITaskFn fn = t.workfn[slot];
    if (fn == nullptr) continue;
    fn(t.workarg[slot]);
    ++calls;
  }
  GUIPollInput();
  for (GUIBackgroundFn fn : g_mgr.background) {
    if (fn != nullptr) fn();
  }
}

void GUIDrawPointer() {
  setbackpage();
  PTRDraw();
  zoneflip();
  zonenew();
  setbackpage();
  PTRRestore();
  releasewindow();
}

// ---- events ----------------------------------------------------------------------

int32_t GUIPostEvent(int32_t kind, int32_t code, int32_t a, int32_t b, int32_t c) {
  const int32_t next = (g_mgr.writeindex + 1) % GUI_RING;
  if (next == g_mgr.readindex) return 0;
  g_mgr.ring[next] = GUIEvent{kind, code, a, b, c};
  g_mgr.writeindex = next;
  return 1;
}

int32_t GUIGetEvent(GUIEvent** out) {
  if (g_mgr.readindex == g_mgr.writeindex) return 0;
  g_mgr.readindex = (g_mgr.readindex + 1) % GUI_RING;
  if (out != nullptr) *out = &g_mgr.ring[g_mgr.readindex];
  return 1;
}

void GUIPollInput() {
  int32_t buttons = g_mgr.mousebuttons, x = g_mgr.mousex, y = g_mgr.mousey;
  PTRGetState(&buttons, &x, &y);
  const int32_t now = timerticks.load();
  if (buttons != g_mgr.mousebuttons) {
    const int32_t changed = buttons ^ g_mgr.mousebuttons;
    for (int32_t bit : {1, 2}) {
      if (!(changed & bit)) continue;
      if (buttons & bit) {
        GUIPostEvent(GUI_EVK_MOUSE, GUI_EVC_PRESS, bit, x, y);
        g_mgr.mouserepeat = now + GUI_REPEAT_DELAY;
      } else {
        GUIPostEvent(GUI_EVK_MOUSE, GUI_EVC_RELEASE, bit, x, y);
        g_mgr.mouserepeat = GUI_NEVER;
      }
    }
    g_mgr.mousebuttons = buttons;
  } else if (reached(now, g_mgr.mouserepeat)) {
    if (buttons & 1) GUIPostEvent(GUI_EVK_MOUSE, GUI_EVC_PRESS, 1, x, y);
    if (buttons & 2) GUIPostEvent(GUI_EVK_MOUSE, GUI_EVC_PRESS, 2, x, y);
    g_mgr.mouserepeat = now + GUI_REPEAT_INTERVAL;
  }
  if (x != g_mgr.mousex || y != g_mgr.mousey) {
    GUIPostEvent(GUI_EVK_MOUSE, GUI_EVC_MOVE, buttons, x, y);
    g_mgr.mousex = x;
    g_mgr.mousey = y;
  }
  if (g_mgr.keysheld < 0) g_mgr.keysheld = 0;
  pollkey(GUI_KEY_ENTER, now);
  pollkey(GUI_KEY_ESCAPE, now);
  pollkey(GUI_KEY_TAB, now);
  if (g_mgr.keysheld != 0) {
    for (int32_t k : {GUI_KEY_ENTER, GUI_KEY_ESCAPE}) {
      if (!reached(now, g_mgr.keyrepeat[k])) continue;
      if (g_mgr.keyheld[k]) GUIPostEvent(GUI_EVK_KEY, GUI_EVC_PRESS, k, g_mgr.keyheld[GUI_KEY_ENTER], 0);
      g_mgr.keyrepeat[k] = now + GUI_REPEAT_INTERVAL;
    }
  }
}

void GUIStopRepeat() {
  g_mgr.mouserepeat = GUI_NEVER;
  g_mgr.keyrepeat[GUI_KEY_ENTER] = GUI_NEVER;
}

// ---- layers ------------------------------------------------------------------------

int32_t GUIPushLayer() {
  if (g_mgr.current >= GUI_LAYERS - 1) return 1;
  ++g_mgr.tableschanged;
  ++g_mgr.current;
  GUILayer& l = cur();
  l.tasks = ProcessCallbackTable{};
  for (GUIFilterFn& f : l.filters) f = nullptr;
  l.depth = 0;
  return 0;
}

int32_t GUIPopLayer() {
  if (g_mgr.current == 0) return 1;
  --g_mgr.current;
  return 0;
}

int32_t GUICurrentLayer() { return g_mgr.current; }

GUILayer* GUIGetLayer(int32_t n) {
  if (n < 0 || n >= GUI_LAYERS) return nullptr;
  return &g_mgr.layers[n];
}

// ---- tasks -------------------------------------------------------------------------

void AddProcessCallback(GUITaskFn fn, int32_t arg) {
  BusyGuard busy;
  ProcessCallbackTable& t = cur().tasks;
  if (t.count >= GUI_TASKS) return;
  int32_t empty = -1;
  for (int32_t i = 0; i < GUI_TASKS; ++i) {
    if (t.fn[i] == fn && t.arg[i] == arg) return;
    if (t.fn[i] == nullptr && empty < 0) empty = i;
  }
  if (empty < 0) return;
  t.fn[empty] = fn;
  t.arg[empty] = arg;
  ++t.count;
  ++g_mgr.tableschanged;
}

void RemoveProcessCallback(GUITaskFn fn, int32_t arg) {
  ProcessCallbackTable& t = cur().tasks;
  for (int32_t i = 0; i <= GUI_TASKS; ++i) {
    if (t.fn[i] == fn && t.arg[i] == arg && fn != nullptr) {
      t.fn[i] = nullptr;
      --t.count;
    }
  }
  for (int32_t i = 0; i < GUI_TASKS; ++i) {
    if (t.workfn[i] == fn && t.workarg[i] == arg) t.workfn[i] = nullptr;
  }
}

void GUIRemoveProcessFn(GUITaskFn fn) {
  if (fn == nullptr) return;
  ProcessCallbackTable& t = cur().tasks;
  for (int32_t i = 0; i <= GUI_TASKS; ++i) {
    if (t.fn[i] == fn) {
      t.fn[i] = nullptr;
      --t.count;
    }
  }
  for (int32_t i = 0; i < GUI_TASKS; ++i) {
    if (t.workfn[i] == fn) t.workfn[i] = nullptr;
  }
}

void GUIClearTasks() {
  for (GUILayer& l : g_mgr.layers) {
    for (GUITaskFn& f : l.tasks.fn) f = nullptr;
    for (GUIFilterFn& f : l.filters) f = nullptr;
  }
  for (GUIBackgroundFn& f : g_mgr.background) f = nullptr;
  cur().tasks.count = 0;
  ++g_mgr.tableschanged;
}

// ---- filters and background functions ---------------------------------------------

void GUIAddInputFilter(GUIFilterFn fn) {
  if (fn == nullptr) return;
  GUIFilterFn* filters = cur().filters;
  for (int32_t i = 0; i < GUI_FILTERS; ++i) {
    if (filters[i] == fn) return;
    if (filters[i] == nullptr) {
      filters[i] = fn;
      return;
    }
  }
}

void GUIRemoveInputFilter(GUIFilterFn fn) {
  GUIFilterFn* filters = cur().filters;
  for (int32_t i = 0; i < GUI_FILTERS; ++i) {
    if (filters[i] != fn || fn == nullptr) continue;
    for (int32_t j = i; j < GUI_FILTERS; ++j) filters[j] = filters[j + 1];
    filters[GUI_FILTERS] = nullptr;
    return;
  }
}

void GUIAddBackgroundFn(GUIBackgroundFn fn) {
  if (fn == nullptr) return;
  for (GUIBackgroundFn f : g_mgr.background) {
    if (f == fn) return;
  }
  for (GUIBackgroundFn& f : g_mgr.background) {
    if (f == nullptr) {
      f = fn;
      return;
    }
  }
}

void GUIRemoveBackgroundFn(GUIBackgroundFn fn) {
  for (GUIBackgroundFn& f : g_mgr.background) {
    if (f == fn && fn != nullptr) {
      f = nullptr;
      return;
    }
  }
}

uint8_t* GUITitleLetters() { return g_mgr.titleletters; }
uint8_t* GUITitleCaption() { return g_mgr.titlecaption; }
uint8_t* GUITitleTexture() { return g_mgr.titletexture; }
