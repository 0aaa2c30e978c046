// Draw items: the records that paint a GUI object, and the screen's
// background hooks through which every front-end repaint first restores the
// background.
//
// An object (gui/guiobj.h) holds an array of items; each item has a type, a
// state mask (0x01 every state, 0x02 normal, 0x04 focused, 0x08 pressed), a
// position relative to the draw offset, optional child items and the draw
// and hit-test functions of its type. The object tree operations only use
// GPDrawList, GPHitTest, GPBounds, GPFreeList and GPRepaint.
//
// This header is permanent. Until the full item set is built its bodies are
// a stand-in (drawitem_standin.cpp) that knows the box (type 6, drawn opaque
// in its colour) and the empty types; every other type is a placeholder that
// draws nothing and is never hit.
#pragma once

#include <cstdint>

// A rectangle x0, y0, x1, y1 with x1 and y1 exclusive; empty unless
// x0 < x1 and y0 < y1.
struct GUIRect {
  int16_t x0 = 10000;
  int16_t y0 = 10000;
  int16_t x1 = -10000;
  int16_t y1 = -10000;
  bool operator==(const GUIRect&) const = default;
};
inline constexpr GUIRect GUI_EMPTY_RECT{};

inline bool GUIRectEmpty(const GUIRect& r) { return !(r.x0 < r.x1 && r.y0 < r.y1); }
// Grows r to hold the rectangle x0, y0, x1, y1 (nothing when that is empty).
void GUIRectExtend(GUIRect& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

struct GUIDrawItem;
using GPDrawFn = int32_t (*)(int32_t x, int32_t y, GUIDrawItem* item);
using GPHitFn = int32_t (*)(int32_t x, int32_t y, int32_t px, int32_t py, GUIDrawItem* item);

// Item flags.
inline constexpr uint16_t GP_HITTEST = 0x01;
inline constexpr uint16_t GP_FADED = 0x02;
inline constexpr uint16_t GP_DRAWN = 0x10;
inline constexpr uint16_t GP_NODRAWNFLAG = 0x20;
inline constexpr uint16_t GP_PIXELHIT = 0x40;

// Item types the toolkit itself names.
inline constexpr uint8_t GP_EMPTY = 0;
inline constexpr uint8_t GP_BOX = 6;

// An in-memory record: real pointers, owned children.
struct GUIDrawItem {
  uint8_t type = 0;
  uint8_t statemask = 0;
  uint16_t flags = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t childcount = 0;
  GUIDrawItem* children = nullptr;  // owned block
  GPDrawFn draw = nullptr;
  GPHitFn hittest = nullptr;
  GUIRect drawn;                    // what the last draw put inside the clip window
  // Box (type 6): justify, frame width, width, height, colour 0xAARRGGBB.
  int16_t justify = 0;
  int16_t framewidth = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint32_t colour = 0;
};

// Clears the item and sets type, state mask, flags and the type's functions;
// 1 when the item is null or the type unknown (0..11 are known).
int32_t GPInit(GUIDrawItem* item, int32_t type, int32_t statemask, int32_t flags);
// A box of width x height in colour (0xAARRGGBB), state mask 1; a frame
// width above 0 draws four bars instead of a filled box.
int32_t GPBox(GUIDrawItem* item, int32_t flags, int32_t width, int32_t height, uint32_t colour, int32_t framewidth,
              int32_t justify);

// Draws the items whose state mask has bit 0x01 or shares a bit with state,
// children at the item's position; the OR of the draw results (1 for an
// empty array).
int32_t GPDrawList(int32_t x, int32_t y, GUIDrawItem* items, int32_t count, int32_t state);
// 1 when (px, py) lies on a hit-testable item of the array drawn at x, y.
int32_t GPHitTest(GUIDrawItem* items, int32_t count, int32_t px, int32_t py, int32_t x, int32_t y);
// Extends r by the extents of every item whose state mask shares a bit with
// statemask (children included), drawn at x, y.
void GPBounds(int32_t x, int32_t y, const GUIDrawItem* items, int32_t count, int32_t statemask, GUIRect* r);
// Adjusts a top-left position by the justification bits (0x01 centre
// horizontally, 0x02 right, 0x04 centre vertically, 0x08 bottom).
void GPJustify(int32_t* x, int32_t* y, int32_t width, int32_t height, int32_t justify);
// out = the rectangle cut to the current clip window; 1 when not empty.
int32_t GPClipRect(GUIRect* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Frees what the item owns (children, recursively); the item stays.
void GPFree(GUIDrawItem* item);
// GPFree on every item, then the array's block itself.
void GPFreeList(GUIDrawItem* items, int32_t count);
// A new zeroed array of count items in a block named tag; null when none.
GUIDrawItem* GPAllocList(const char* tag, int32_t count);

// ---- background hooks ------------------------------------------------------

using GUIRedrawFn = void (*)();
// Nothing without a background-redraw function. With a rectangle: nothing
// when it is empty, else the clip rectangle is set to it, the background
// function and the post-redraw hook run, and the clip rectangle is reset.
// With null both run unclipped.
void GPRepaint(const GUIRect* r);
// Sets the background-redraw function and clears the post-redraw hook.
void GUISetRedrawHooks(GUIRedrawFn fn);
void GUISetPostRedrawHook(GUIRedrawFn fn);
GUIRedrawFn GUIGetRedrawHook();
