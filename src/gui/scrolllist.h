// The scroll list: a window over a row of objects the screen has built.
// It draws nothing itself: it moves a container holding the objects so
// that the first visible one lies at the list's position, shows and makes
// selectable only the objects inside the window, and keeps an optional
// scroll bar (gui/slider.h) in step. The objects keep their own callbacks;
// the list adds a behaviour handler to each and passes every event on to
// its own handlers as (list, code).
//
// Objects: the list (kind 9), children 0 the container (its children are
// the screen's array, which the list owns from then on) and 1 the slider
// when one was made. The screen places its objects in a row at increasing
// positions.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr uint8_t GUI_KIND_SCROLLLIST = 9;
inline constexpr int32_t SCROLLLIST_VERTICAL = 256;
// Set on an object that was not selectable when the list was made (a
// heading row): it stays unselectable inside the window.
inline constexpr uint8_t GUI_KEEPUNSELECTABLE = 0x04;

// Kind data of a scroll list.
inline int32_t& ScrollListVisible(GUIObject* l) { return l->kinddata.word[0]; }
inline int32_t& ScrollListTotal(GUIObject* l) { return l->kinddata.word[1]; }
inline int32_t& ScrollListRange(GUIObject* l) { return l->kinddata.word[2]; }
inline int32_t& ScrollListFirst(GUIObject* l) { return l->kinddata.word[3]; }
inline int32_t& ScrollListWidth(GUIObject* l) { return l->kinddata.word[4]; }
inline int32_t& ScrollListHeight(GUIObject* l) { return l->kinddata.word[5]; }
inline GUIObject* ScrollListContainer(GUIObject* l) { return l->children; }
// The slider, or null when none was made.
inline GUIObject* ScrollListSlider(GUIObject* l) { return l->childcount > 1 ? &l->children[1] : nullptr; }

// Orientation SCROLLLIST_VERTICAL makes a vertical list, anything else a
// horizontal one. A slider is made only when asked for and fewer objects
// are visible than exist. The slider's result, or 1 for a null list (or
// when the list's children cannot be had).
int32_t ScrollListCreate(GUIObject* list, GUIObject* objects, int32_t count, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t orientation, int32_t visible, int32_t withslider,
                         GUIHandler callback);
// Scrolls so that object first (clamped to 0..range) is the first visible;
// with redraw the list's rectangle is repainted and the slider's track
// redrawn. 0, or 1 for a null list.
int32_t ScrollListSetPos(GUIObject* list, int32_t first, int32_t redraw);
// The slider's user callback: follows the slider's value.
int32_t ScrollListScrollEvent(GUIObject* slider, int32_t code);
// The behaviour handler of every object of the list; 999 when the object,
// its container or the list is missing.
int32_t ScrollListRowEvent(GUIObject* object, int32_t code);
