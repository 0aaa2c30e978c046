// The smallest constructors of the widget set: static text objects, empty
// static objects with room for items the screen fills itself, and the
// operations that append text items to an existing object.
//
// Objects made here are static: kind 2, state 2, flags 1 (visible), no
// handlers, no children. Texts are not copied; they must live as long as
// the object. Every call returns 0 (a null object is left alone).
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr uint32_t GUI_WHITE = 0xFFFFFFFF;

// Clears the object to its empty state (it owns nothing afterwards; free
// what it held first).
int32_t ObjectClear(GUIObject* object);
// A static object at (x, y) with count cleared items, or none for a count
// of 0 or less.
int32_t ObjectsCreate(GUIObject* object, int32_t x, int32_t y, int32_t count);
// One white text item in font 0 (TextCreateMiddle: font 4) with the wrap
// box given, at the object's position.
int32_t TextCreate(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t wrapwidth, int32_t wrapheight);
int32_t TextCreateMiddle(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t wrapwidth,
                         int32_t wrapheight);
// Appends one white text item (state mask 1) at (x, y) to the items.
int32_t TextConnect(GUIObject* object, const char* text, int32_t x, int32_t y);
// Appends three hit-testable text items at (x, y): white when normal,
// yellow when focused, red when pressed.
int32_t TextConnectStates(GUIObject* object, const char* text, int32_t x, int32_t y);
