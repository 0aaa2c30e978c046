// The GUI toolkit's objects and events, and the operations on trees of
// objects: hit testing, bounds, overlap marking, drawing, moving, freeing.
//
// Where each prefix lives (files of src/gui/):
//   GUIObject, GUIEvent, GUIHitTest*, GUIRect*, GUI*Bounds*, GUIMarkOverlaps,
//   GUISetFlagsTree, GUIDraw*, GUIRedraw*, GUIMoveObject, GUIEraseList,
//   GUIFreeObjects, GUIAllocObjects        objects and trees: this header;
//              guiobj.cpp
//   GUIInit/Shutdown, GUIDispatch, GUIPollInput, GUIPostEvent/GetEvent,
//   AddProcessCallback and the task, filter, background and layer calls
//              the front-end GUI manager: guimgr.h / guimgr.cpp
//   MainMenu, GUICreateMenu, GUISetMenu, GUISetFocus, GUIGet*, GUIPushDialog,
//   GUIPopDialog, GUILeaveScreen, MENU*     menus, focus and dialog levels:
//              menu.h / menu.cpp
//   PTR*, PointerLimitStack   the mouse pointer: pointer.h / pointer.cpp
//   GP*, GUIDrawItem, GUISetRedrawHooks, GUISetPostRedrawHook   draw items
//              and background hooks: drawitem.h (stand-in drawitem_standin.cpp)
//   UGI*       the in-game GUI: ugi.h
//
// Objects are in-memory records with real pointers. A screen allocates its
// objects as one contiguous array block (GUIAllocObjects), fills them with
// the widget constructors and hands the array to a menu; each object owns
// its item array and its children array (one block each). Everything here
// runs on the main thread. Drawing goes to the back page and every
// repainted rectangle is added to the frame's dirty-rectangle zones.
#pragma once

#include <cstdint>

#include "gui/drawitem.h"

struct GUIObject;
// An object's handler: (object, event code) -> nonzero when the handler did
// everything (including any redraw), 0 to let the toolkit redraw the object
// or play its default sound.
using GUIHandler = int32_t (*)(GUIObject* object, int32_t code);
// A dialog level's close callback: (user data, the pop's result).
using GUIDialogClose = void (*)(void* userdata, int32_t result);

// Object kinds.
inline constexpr uint8_t GUI_KIND_GROUP = 1;
inline constexpr uint8_t GUI_KIND_STATIC = 2;
inline constexpr uint8_t GUI_KIND_BUTTON = 3;

// Object states.
inline constexpr uint8_t GUI_STATE_NORMAL = 2;
inline constexpr uint8_t GUI_STATE_FOCUSED = 4;
inline constexpr uint8_t GUI_STATE_PRESSED = 8;

// Object flags.
inline constexpr uint8_t GUI_VISIBLE = 0x01;
inline constexpr uint8_t GUI_SELECTABLE = 0x02;
inline constexpr uint8_t GUI_GROUP = 0x08;
inline constexpr uint8_t GUI_DRAWFOCUSED = 0x10;
inline constexpr uint8_t GUI_DYNAMIC = 0x40;
inline constexpr uint8_t GUI_OVERLAP = 0x80;

// Event codes handed to an object's handlers.
enum : int32_t {
  GUI_EV_UP = 0,
  GUI_EV_RIGHT = 1,
  GUI_EV_DOWN = 2,
  GUI_EV_LEFT = 3,
  GUI_EV_PRESS = 12,
  GUI_EV_RELEASE = 13,
  GUI_EV_FOCUS = 14,
  GUI_EV_UNFOCUS = 15,
  GUI_EV_HELD = 16,
  GUI_EV_CHOSEN = 17,
  GUI_EV_CANCEL = 18,
  GUI_EV_BUTTON2 = 19,
  GUI_EV_LADDERCLOSED = 43,
};

// What a widget kind keeps privately. Menu level records use ptr[0] as the
// focus saved when the dialog opened, ptr[1] as its user data and close as
// its close callback; each widget's header names the fields it uses.
struct GUIKindData {
  void* ptr[4] = {};
  int32_t word[8] = {};
  GUIDialogClose close = nullptr;
  GUIHandler handler = nullptr;  // a screen's callback the widget calls itself
};

struct GUIObject {
  int32_t identifier = 0;
  uint8_t kind = 0;
  uint8_t state = 0;
  uint8_t flags = 0;
  uint8_t kindflags = 0;
  int16_t x = 0;  // relative to the parent (to the screen at top level)
  int16_t y = 0;
  int8_t focussound = 0;  // negative none, 0 effect 10, positive that effect
  int8_t presssound = 0;  // negative none, 0 effect 0, positive that effect
  int16_t itemcount = 0;
  GUIDrawItem* items = nullptr;  // owned block
  GUIRect bounds;                // screen coordinates, all items in all states
  GUIHandler behaviour = nullptr;
  GUIHandler callback = nullptr;
  GUIObject* neighbours[4] = {};  // up, right, down, left
  GUIObject* children = nullptr;  // owned block
  GUIObject* parent = nullptr;
  int32_t childcount = 0;
  GUIKindData kinddata;
  // In-game panels (gui/ugi.h): the owned 8-bit off-screen window the
  // object's tree is drawn into, shown as a display-manager overlay.
  WIND* surface = nullptr;
};

// Event kinds and the code bits of mouse and key events.
inline constexpr int32_t GUI_EVK_MOUSE = 1;
inline constexpr int32_t GUI_EVK_KEY = 2;
inline constexpr int32_t GUI_EVK_REDRAW = 3;
inline constexpr int32_t GUI_EVC_MOVE = 0x10;
inline constexpr int32_t GUI_EVC_PRESS = 0x20;
inline constexpr int32_t GUI_EVC_RELEASE = 0x40;
inline constexpr int32_t GUI_KEY_ENTER = 4;
inline constexpr int32_t GUI_KEY_ESCAPE = 5;

// Mouse: (1, code, buttons or button, x, y); key: (2, code, key, Enter
// held, 0); redraw rectangle: (3, x, y, width, height).
struct GUIEvent {
  int32_t kind = 0;
  int32_t code = 0;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
};
static_assert(sizeof(GUIEvent) == 20);

// ---- allocation ---------------------------------------------------------------

// A new array of count cleared objects in one block named tag (null when
// none); free it with GUIFreeObjects. Children arrays are made the same way
// and linked by the caller (children, childcount, each child's parent).
GUIObject* GUIAllocObjects(const char* tag, int32_t count);

// ---- the tree operations ------------------------------------------------------

// Adds the positions of parent and every ancestor above it to ox, oy.
void GUIParentOffset(const GUIObject* parent, int32_t* ox, int32_t* oy);
// The object when it is selectable and (px, py) lies on its items; the
// offset receives its parent offset. Null otherwise.
GUIObject* GUIHitTestObject(GUIObject* object, int32_t px, int32_t py, int32_t* ox, int32_t* oy);
// Searches the array from last to first; only selectable objects are
// considered, their children before their own items. The offset receives
// the absolute position of the hit object's parent.
GUIObject* GUIHitTestMenu(GUIObject* objects, int32_t count, int32_t px, int32_t py, int32_t ox, int32_t oy,
                          int32_t* hitx, int32_t* hity);
// out = (max x0, max y0, min x1, min y1); 1 when not empty. out may be null.
int32_t GUIRectIntersect(const GUIRect* a, const GUIRect* b, GUIRect* out);
// Bounds of the whole tree from all items in all states; clears 0x80.
void GUIResetBounds(GUIObject* objects, int32_t count, int32_t ox, int32_t oy);
// The same, flag 0x80 untouched.
void GUIComputeBoundsTree(GUIObject* objects, int32_t count, int32_t ox, int32_t oy);
// Resets the bounds of the levels and marks with 0x80 every object whose
// bounds meet a descendant's or a later sibling's (or its descendants').
// Objects of different levels are never compared.
void GUIMarkOverlaps(GUIObject* levels, int32_t count);
// ORs bits into every object of the tree (only those with items when
// onlywithitems is nonzero).
void GUISetFlagsTree(GUIObject* objects, int32_t count, int32_t bits, int32_t onlywithitems);
void GUIDrawObject(GUIObject* object, int32_t ox, int32_t oy);
void GUIRedrawObject(GUIObject* object);
void GUIRedrawList(GUIObject* objects, int32_t count);
// Repaints one rectangle over the given levels (nothing when the current
// layer has no menu); the rectangle is added to the zones even when empty.
void GUIRedrawRect(GUIObject* levels, int32_t count, int32_t x, int32_t y, int32_t w, int32_t h);
// The whole screen over every open level of the current menu.
void GUIRedrawScreen();
void GUIMoveObject(GUIObject* object, int32_t dx, int32_t dy);
void GUIEraseList(GUIObject* objects, int32_t count);
// Frees a whole tree: when the current layer's focus lies anywhere in it,
// the focus goes back to state 2 and is cleared first, so no handler ever
// sees a freed object; then children, items and the array block itself.
void GUIFreeObjects(GUIObject* objects, int32_t count);
// Counts GUIFreeObjects calls that freed something; a caller that ran a
// handler compares it before and after to know its object still exists.
uint32_t GUIFreeGeneration();

// Delivers code to the object's behaviour handler and then its user
// callback; the ORed results. Code 16 goes to the behaviour alone.
int32_t GUISendEvent(GUIObject* object, int32_t code);
// The draw state of an object: 4 when flag 0x10 is set, else its state.
int32_t GUIDrawState(const GUIObject* object);
// Adds a rectangle (x1, y1 exclusive) to the frame's zones.
void GUIZoneRect(const GUIRect& r);
