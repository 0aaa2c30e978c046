// Draw items: the records that paint a GUI object, and the screen's
// background hooks through which every front-end repaint first restores the
// background.
//
// An object (gui/guiobj.h) holds an array of items; each item has a type, a
// state mask (0x01 every state, 0x02 normal, 0x04 focused, 0x08 pressed, 0
// never), a position relative to the draw offset, optional child items
// (drawn at the item's position) and the draw and hit-test functions of its
// type, chosen by GPInit. The types: 0 and 1 empty (placeholders or groups
// of children), 2 shape, 3 surface (an owned off-screen window), 4 text, 40
// one owned line of a multi-line text, 5 number, 6 box, 7 polygon, 8
// projected shape, 9 four-corner shape, 10 animated sequence (its children
// are the steps, shown one at a time), 11 the screen title.
//
// Draw and hit-test functions are called with the item's own position (the
// draw offset plus the item's x, y). Every draw records the part of the item
// it put inside the clip window (drawn) and sets GP_DRAWN when that is not
// empty (unless GP_NODRAWNFLAG), so dynamic objects can repaint the area
// their items left.
//
// Animated sequences and titles register a task (AddProcessCallback, on the
// input layer current at their first draw) and remove it when they end or
// are freed; a screen must free its items (GUIFreeObjects) when it leaves.
// Main thread only.
#pragma once

#include <cstdint>

struct WIND;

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
// 0 done, 1 null item or an item of another type.
using GPDrawFn = int32_t (*)(int32_t x, int32_t y, GUIDrawItem* item);
// 1 when (px, py) lies on the item drawn at x, y.
using GPHitFn = int32_t (*)(int32_t x, int32_t y, int32_t px, int32_t py, GUIDrawItem* item);
// An animated sequence's end and cycle callbacks.
using GPAnimFn = void (*)(GUIDrawItem* item);

// Item flags.
inline constexpr uint16_t GP_HITTEST = 0x01;
inline constexpr uint16_t GP_FADED = 0x02;
inline constexpr uint16_t GP_PROJECTED = 0x08;
inline constexpr uint16_t GP_DRAWN = 0x10;
inline constexpr uint16_t GP_NODRAWNFLAG = 0x20;
inline constexpr uint16_t GP_PIXELHIT = 0x40;

// Item types.
inline constexpr uint8_t GP_EMPTY = 0;
inline constexpr uint8_t GP_GROUP = 1;
inline constexpr uint8_t GP_SHAPE = 2;
inline constexpr uint8_t GP_SURFACE = 3;
inline constexpr uint8_t GP_TEXT = 4;
inline constexpr uint8_t GP_NUMBER = 5;
inline constexpr uint8_t GP_BOX = 6;
inline constexpr uint8_t GP_POLY = 7;
inline constexpr uint8_t GP_SHAPE3D = 8;
inline constexpr uint8_t GP_SHAPEQUAD = 9;
inline constexpr uint8_t GP_ANIM = 10;
inline constexpr uint8_t GP_TITLE = 11;
inline constexpr uint8_t GP_TEXTLINE = 40;

// Justification bits.
inline constexpr int32_t GP_JUST_CENTRE = 0x01;
inline constexpr int32_t GP_JUST_RIGHT = 0x02;
inline constexpr int32_t GP_JUST_MIDDLE = 0x04;
inline constexpr int32_t GP_JUST_BOTTOM = 0x08;

inline constexpr uint32_t GP_TEXT_BACKGROUND = 0xFF000000;
inline constexpr uint32_t GP_KEEP_COLOURS = 0xFFFF00FF;  // a text colour that leaves the font's colours
inline constexpr int32_t GP_MULTITEXT_LINES = 8;
inline constexpr int32_t GP_NUMBER_CHARS = 9;
inline constexpr int32_t GP_POLY_MAXPOINTS = 19;
inline constexpr int32_t GP_TITLE_SPACE = 16;   // a title character without a letter
inline constexpr int32_t GP_CAPTION_SPACE = 8;  // a caption character without a letter

// An in-memory record: real pointers, owned children. The type data of all
// types lie side by side; each type uses its own fields.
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
  GUIRect drawn;  // what the last draw put inside the clip window

  int16_t justify = 0;  // shape, surface, text, number, box, projected shape
  // Shape and surface: the fade level (0..256) used with GP_FADED.
  int16_t fade = 0;
  uint8_t* shape = nullptr;  // shape, projected and four-corner shapes
  WIND* window = nullptr;    // surface: owned
  // Text, text line and number.
  int32_t font = -1;  // -1: chosen when needed
  uint32_t colour = 0;  // also the box's 0xAARRGGBB and the polygon's pixel
  uint32_t background = GP_TEXT_BACKGROUND;
  int16_t wrapwidth = 0;
  int16_t wrapheight = 0;
  const char* text = nullptr;  // a text line owns its block
  GUIRect textrect;            // the last draw's text, unclipped
  // Number.
  char numbertext[GP_NUMBER_CHARS + 1] = {};
  int32_t value = 0;
  int32_t lastvalue = 0;
  uint8_t decimals = 0;
  // Box.
  int16_t framewidth = 0;
  int16_t dark = 0;  // in-game panel background (gui/ugi.h): 0 light, else dark
  int16_t width = 0;
  int16_t height = 0;
  // Polygon: points pairs of x, y relative to the item (not owned).
  int16_t pointcount = 0;
  const int32_t* points = nullptr;
  // Projected shape: scale 16.16, a 3-D position and where it projected.
  int32_t scale = 0;
  int32_t position[3] = {};
  int32_t projx = 0;
  int32_t projy = 0;
  // Four-corner shape: corners relative to the item.
  int32_t corners[8] = {};
  // Animated sequence (and the title's step timing).
  int32_t period = 0;
  int32_t nextstep = 0;
  int32_t step = -1;
  int16_t cycles = 0;
  int16_t cyclelimit = 0;
  int16_t animx = 0;
  int16_t animy = 0;
  GPAnimFn endfn = nullptr;
  GPAnimFn cyclefn = nullptr;
  int32_t task = -1;  // the item's task slot while its task runs
  // Empty and group items: the object a widget's own draw function or task
  // works on (not owned).
  void* owner = nullptr;
  // Title.
  const char* caption = nullptr;
  const char* title = nullptr;
  WIND* titlesurface = nullptr;    // owned
  uint8_t* texture = nullptr;      // the GUI's "IC01" texture (not owned)
  WIND* captionsurface = nullptr;  // owned
  int16_t titlex = 0;
  int16_t titley = 0;
  int16_t scrollx = 0;
  int16_t scrolly = 0;
};

// ---- construction: 0, or 1 when the item is null (or the type unknown) ----

// Clears the item and sets type (0..11), state mask, flags and the type's
// draw and hit-test functions.
int32_t GPInit(GUIDrawItem* item, int32_t type, int32_t statemask, int32_t flags);
// A box of width x height in colour (0xAARRGGBB, AA the opacity), state mask
// 1; a frame width f > 0 with 2f below both sides draws four bars.
int32_t GPBox(GUIDrawItem* item, int32_t flags, int32_t width, int32_t height, uint32_t colour, int32_t framewidth,
              int32_t justify);
// A shape (not owned) or an off-screen window (owned, freed with the item),
// state mask 1; GP_FADED draws through the fade level and adds GP_PIXELHIT.
int32_t GPShape(GUIDrawItem* item, int32_t flags, uint8_t* shape, int32_t fade, int32_t justify);
int32_t GPSurface(GUIDrawItem* item, int32_t flags, WIND* window, int32_t fade, int32_t justify);
// A text (not owned), state mask 1, background 0xFF000000. A negative font
// is chosen at once: the best fit of the wrap box when its width or height
// is positive, else the current font.
int32_t GPText(GUIDrawItem* item, int32_t flags, const char* text, int32_t font, uint32_t colour, int32_t justify,
               int32_t wrapwidth, int32_t wrapheight);
// A text split at '\n' and '^' into at most 8 lines (the rest is dropped).
// One line: GPText of the text itself. More: a chain of owned text lines,
// each the only child of the one above, one line height lower.
int32_t GPMultiText(GUIDrawItem* item, int32_t flags, const char* text, int32_t font, uint32_t colour,
                    int32_t justify, int32_t wrapwidth, int32_t wrapheight);
// A number with 0..3 decimals, printed at once and again at a draw only
// when value differs from the value printed.
int32_t GPNumber(GUIDrawItem* item, int32_t flags, int32_t value, int32_t decimals, int32_t font, uint32_t colour,
                 int32_t justify, int32_t wrapwidth, int32_t wrapheight);
// A filled polygon of fewer than 20 points (pairs relative to the item, not
// owned) in a pixel value; 1 for 20 or more.
int32_t GPPoly(GUIDrawItem* item, int32_t flags, uint32_t colour, int32_t count, const int32_t* points);
// A shape scaled by scale (16.16) at the item (GP_PROJECTED: at the 3-D
// position projected through the full-screen view).
int32_t GPShape3D(GUIDrawItem* item, int32_t flags, int32_t px, int32_t py, int32_t pz, int32_t scale,
                  uint8_t* shape, int32_t justify);
// A shape mapped onto four corners (pairs relative to the item).
int32_t GPShapeQuad(GUIDrawItem* item, int32_t flags, uint8_t* shape, const int32_t* corners, int32_t justify);
// An animated sequence: steps (an array made by GPAllocList, owned from now
// on) shown one at a time, period ticks each; cycle limit 0 runs endlessly,
// else after that many cycles the end callback runs and every step hides.
// The item's flags become GP_NODRAWNFLAG whatever is given.
int32_t GPAnimList(GUIDrawItem* item, int32_t flags, GUIDrawItem* steps, int32_t count, int32_t period,
                   int32_t cyclelimit, GPAnimFn endfn);
// The animated sequence's task: arg is the item's task slot.
int32_t GPAnimTask(int32_t arg);

// The screen title: a caption (may be empty or null; its letters come from
// the GUI's caption set, "AA26".."ZZ26") and a title (letters "AA33".."ZZ33"
// of the GUI's title set) whose letters are cut out so that the GUI's ice
// texture scrolls inside them. Built at once (GPTitleBuild); drawn at the
// title's own screen position (16, 12, or 20, 26 under a caption), not at
// the draw offset. Characters without a letter shape advance by a space.
int32_t GPTitle(GUIDrawItem* item, int32_t flags, const char* caption, const char* title);
// Makes the caption and title surfaces of a title item (both freed first).
int32_t GPTitleBuild(GUIDrawItem* item);
// The title's task (arg: its task slot): every period ticks the texture
// moves by 1 or 2 pixels each way and the title is drawn again over it.
int32_t GPFadeTask(int32_t arg);
// Recolours a 15- or 16-bit shape with a horizontal gradient from left to
// right (0xAARRGGBB): each of its distinct pixel values (at most 30) keeps
// its brightness relative to the largest value. Other types are left alone.
void GPGradientRecolour(uint8_t* shape, uint32_t left, uint32_t right);
// Sets to 0 (transparent) every pixel of the 15- or 16-bit surface shape
// lying under a pixel of value 255 of the letter placed at x, y in it.
void GPCutHoles(uint8_t* surface, const uint8_t* letter, int32_t x, int32_t y);

// ---- drawing and queries --------------------------------------------------

// Draws the items whose state mask shares a bit with state | 1, each at
// (x + item x, y + item y) followed by its children at that point; items
// whose mask does not match are skipped with their children. The OR of the
// draw results (1 for an empty array).
int32_t GPDrawList(int32_t x, int32_t y, GUIDrawItem* items, int32_t count, int32_t state);
// 1 when (px, py) lies on a hit-testable item of the array drawn at x, y:
// last item first, an item's children before the item itself. State masks
// are not consulted.
int32_t GPHitTest(GUIDrawItem* items, int32_t count, int32_t px, int32_t py, int32_t x, int32_t y);
// Extends r (never shrinks it) by the extents of every item whose state
// mask shares a bit with statemask, children included, drawn at x, y. A
// text's font of -1 is chosen here and kept.
void GPBounds(int32_t x, int32_t y, GUIDrawItem* items, int32_t count, int32_t statemask, GUIRect* r);
// Index of the n-th (from 1) item of the type, -1 when there are fewer.
int32_t GPFindByType(const GUIDrawItem* items, int32_t count, int32_t type, int32_t n);
// Adjusts a top-left position by the justification bits (0x01 centre
// horizontally, 0x02 right, 0x04 centre vertically, 0x08 bottom).
void GPJustify(int32_t* x, int32_t* y, int32_t width, int32_t height, int32_t justify);
// out = the rectangle cut to the current clip window; 1 when not empty.
int32_t GPClipRect(GUIRect* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Frees what the item itself owns (surface window, text line, task); its
// children are GPFreeList's.
void GPFree(GUIDrawItem* item);
// For each item its children first (recursively), then the item; last the
// array's block itself.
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

// Tests: tasks and hooks forgotten (not freed) between cases.
void GPResetDrawItems();
