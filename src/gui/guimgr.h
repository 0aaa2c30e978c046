// The front-end GUI manager: four input layers (each with its focus, menu,
// dialog depth, task tables and input filters), the 64-event ring filled by
// input polling, the eight global background functions and the dispatcher
// that runs once per front-end frame.
//
// The front end's frame is servicesystemtasks, GUIDispatch, GUIDrawPointer.
// Screens have no stack: a screen is entered and left by tasks queued with
// AddProcessCallback (each runs every frame until it removes itself) and
// reacts to input through its layer's input filters (normally
// MENUInputFilter, gui/menu.h).
//
// Main thread only: AddProcessCallback's busy flag guards against a task
// table change re-entering itself, not against other threads, and a debug
// build asserts the caller is the thread that ran GUIInit (or
// GUIResetManager).
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

struct MainMenu;

// A task: fn(arg) once every frame until it removes itself; what it returns
// is ignored.
using GUITaskFn = int32_t (*)(int32_t arg);
// An input filter: every event of the current layer, in slot order; what it
// returns is ignored.
using GUIFilterFn = int32_t (*)(GUIEvent* event);
using GUIBackgroundFn = void (*)();

inline constexpr int32_t GUI_LAYERS = 4;
inline constexpr int32_t GUI_TASKS = 32;
inline constexpr int32_t GUI_FILTERS = 8;
inline constexpr int32_t GUI_BACKGROUNDS = 8;
inline constexpr int32_t GUI_RING = 64;
inline constexpr int32_t GUI_NEVER = 0x70000000;  // a repeat time never reached
inline constexpr int32_t GUI_REPEAT_DELAY = 30;
inline constexpr int32_t GUI_REPEAT_INTERVAL = 10;

// One layer's task block: the master table (where tasks are added and
// removed; slot 32 is never used), the working copy the dispatcher walks,
// and the number of used slots.
struct ProcessCallbackTable {
  GUITaskFn fn[GUI_TASKS + 1] = {};
  int32_t arg[GUI_TASKS + 1] = {};
  GUITaskFn workfn[GUI_TASKS] = {};
  int32_t workarg[GUI_TASKS] = {};
  int32_t count = 0;
};

struct GUILayer {
  GUIObject* focus = nullptr;
  MainMenu* menu = nullptr;
  int32_t depth = 0;  // open dialog levels, 0..4
  ProcessCallbackTable tasks;
  GUIFilterFn filters[GUI_FILTERS + 1] = {};  // packed; the ninth stays null
};

// ---- start and frame ------------------------------------------------------------

// Starts the front-end GUI: zones (400, flip callback GUINoOp), fonts, the
// layers, the key repeat state, the tasks, the pointer, the remembered
// mouse state, the title shape sets. 0, or 1 when the zones could not be
// made. A missing pointer file leaves the pointer inactive.
int32_t GUIInit();
void GUIShutdown();
// The empty zone flip callback.
void GUINoOp();
// One frame: repaint check, polls, filters, tasks, background functions.
void GUIDispatch();
// End of a frame: pointer drawn, zones flipped, pointer removed.
void GUIDrawPointer();

// ---- events -------------------------------------------------------------------

// 1, or 0 when the ring is full (the event is dropped).
int32_t GUIPostEvent(int32_t kind, int32_t code, int32_t a, int32_t b, int32_t c);
// 1 with *out pointing at the oldest event inside the ring (valid until the
// next GUIGetEvent), 0 when the ring is empty.
int32_t GUIGetEvent(GUIEvent** out);
void GUIPollInput();
// The mouse repeat and the Enter key's repeat become never.
void GUIStopRepeat();

// ---- layers, tasks, filters, background functions ----------------------------

// 1 when the current layer is 3 already; else the next layer becomes current
// with its tasks, filters and dialog depth emptied (focus and menu kept).
int32_t GUIPushLayer();
// 1 at layer 0; else the previous layer becomes current (nothing cleared).
int32_t GUIPopLayer();
int32_t GUICurrentLayer();
GUILayer* GUIGetLayer(int32_t n);

void AddProcessCallback(GUITaskFn fn, int32_t arg);
void RemoveProcessCallback(GUITaskFn fn, int32_t arg);
void GUIRemoveProcessFn(GUITaskFn fn);
void GUIClearTasks();
void GUIAddInputFilter(GUIFilterFn fn);
void GUIRemoveInputFilter(GUIFilterFn fn);
void GUIAddBackgroundFn(GUIBackgroundFn fn);
void GUIRemoveBackgroundFn(GUIBackgroundFn fn);

// The title draw item's shape sets loaded by GUIInit: the letter file, the
// caption letter file and the texture shape at the screen's depth; null
// when missing.
uint8_t* GUITitleLetters();
uint8_t* GUITitleCaption();
uint8_t* GUITitleTexture();

// The manager's whole state back to before GUIInit, forgetting (not
// freeing) what it holds; the calling thread becomes the one allowed to
// change the task tables. Tests call it between cases after GUIShutdown.
void GUIResetManager();
