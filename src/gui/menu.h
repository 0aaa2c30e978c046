// Menus, focus and dialog levels.
//
// A screen's widgets are gathered in a MainMenu of five level records shaped
// as objects: level 0 holds the screen's own array, levels 1 to 4 the
// dialogs opened over it. Only the top open level is selectable, so hit
// tests and the focus see only the top dialog; the levels below stay
// visible. Each input layer (gui/guimgr.h) has one current menu, one focused
// object and a dialog depth.
//
// MENUInputFilter turns the manager's mouse, Enter and Escape events into
// focus and state changes, sounds and event codes: the focus follows the
// pointer, a press acts on the focus under the pointer, a release reaches
// the focus wherever the pointer is, Escape cancels. Main thread only.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr int32_t MENU_LEVELS = 5;

// Level flags.
inline constexpr uint8_t MENU_LEVEL_ACTIVE = 0x03;
inline constexpr uint8_t MENU_LEVEL_DIALOG = 0x0B;
inline constexpr uint8_t MENU_LEVEL_COVERED = 0x01;

// A block tagged "main menu"; its levels are the first thing in it, so the
// menu is freed as an array of five objects (GUIFreeObjects).
struct MainMenu {
  GUIObject levels[MENU_LEVELS];
};

// A new menu in a "main menu" block: levels 0..4 numbered, groups, level 0
// active and holding the array (none when objects is null). It is made
// nobody's menu. Null when memory is short.
MainMenu* MENUAllocate(GUIObject* objects, int32_t count);
// A new menu whose level 0 holds the array; it becomes the layer's menu
// with dialog depth 0 and overlaps marked. The previous menu is not freed.
// Null when memory is short.
MainMenu* GUICreateMenu(GUIObject* objects, int32_t count);
// When it differs from the layer's menu it becomes the menu and the focus
// becomes null (the old focus's state is left as it is).
void GUISetMenu(MainMenu* menu);
MainMenu* GUIGetMenu();
// Dialog depth + 1: the number of open levels.
int32_t GUIGetMenuDepth();
GUIObject* GUIGetFocus();
// A previous focus of the layer's menu that is not in state 2 goes back to
// 2; then menu and focus are set and the new focus gets state 4. Nothing is
// redrawn.
void GUISetFocus(MainMenu* menu, GUIObject* object);
// Opens a dialog level holding the array, focus on the given object. 0, or
// 1 when the array is null, the layer has no menu or four dialogs are open;
// on 1 the caller still owns the array. On 0 the level owns it.
int32_t GUIPushDialog(GUIObject* objects, int32_t count, GUIObject* focus, void* userdata, GUIDialogClose close);
// Closes the top dialog: its close callback runs first, then its objects are
// freed and the saved focus comes back in state 4; a queued task
// (GUIPopDialog, result) is removed. 0, or 1 without a menu or a dialog.
int32_t GUIPopDialog(int32_t result);
// Tears the current screen down: the widget clean-up, three pops of the
// pointer limits, the menu freed with everything below it, no focus.
void GUILeaveScreen();

// The input filter screens install; returns 0.
int32_t MENUInputFilter(GUIEvent* event);
void MENUMouseMove(MainMenu* menu, int32_t n, int32_t x, int32_t y);
void MENUMousePress(MainMenu* menu, int32_t n, int32_t x, int32_t y);
void MENUMouseButton2(MainMenu* menu, int32_t n, int32_t x, int32_t y);
void MENUMouseRelease(MainMenu* menu, int32_t n, int32_t x, int32_t y);
void MENUCancel(MainMenu* menu, int32_t code);

// Keyboard navigation; nothing in the front end's input drives it.
void MENUKeySelect(MainMenu* menu);
void MENUKeyRelease(MainMenu* menu);
void MENUKeyMove(MainMenu* menu, int32_t direction);
void MENUKeyEvent(MainMenu* menu, int32_t key);
// The object's neighbour in that direction, else the first neighbour in
// that direction of its nearest ancestor that has one; null when none.
GUIObject* MENUFindLinked(GUIObject* object, int32_t direction);
// Among a group's selectable children the one nearest the side entered
// from, descending while the choice is itself a group; the group itself
// when it has no selectable child.
GUIObject* MENUFindNeighbour(GUIObject* group, int32_t direction);

