// Draw items: constructors, the draw, hit-test and bounds behaviour of each
// type, the list operations and the screen background hooks.
#include "gui/drawitem.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "cmn/monomem.h"
#include "cmn/timer.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/floormap.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "gui/drawitem_tasks.h"
#include "gui/guimgr.h"
#include "gui/polyfill.h"
#include "shell/gamefonts.h"

namespace {

// The background painter. GPRepaint runs it first and then g_postredraw, and does nothing at all
// while this one is null, so a post hook alone never runs.
GUIRedrawFn g_redraw = nullptr;
GUIRedrawFn g_postredraw = nullptr;

// Saturates instead of wrapping: 40000 becomes 32767, while a plain cast would give -25536 and
// throw the rectangle to the other side of the screen.
int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Takes 64-bit corners so that callers can add a position and a size before the clamp without the
// sum overflowing.
GUIRect makerect(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return GUIRect{clamp16(x0), clamp16(y0), clamp16(x1), clamp16(y1)};
}

// The near edges belong to the rectangle and the far ones do not, so a rectangle from 10 to 20
// holds 10 to 19, and two that touch never share a pixel.
bool inside(const GUIRect& r, int32_t px, int32_t py) { return px >= r.x0 && px < r.x1 && py >= r.y0 && py < r.y1; }

// The rectangle of a w x h thing placed at x, y by the justify word.
GUIRect justified(int32_t x, int32_t y, int32_t w, int32_t h, int32_t justify) {
  GPJustify(&x, &y, w, h, justify);
  return makerect(x, y, int64_t{x} + w, int64_t{y} + h);
}

// The frame every draw shares: the drawn rectangle is r cut to the clip
// window; GP_DRAWN when that is not empty (unless GP_NODRAWNFLAG). True
// when something of r is visible.
bool notedrawn(GUIDrawItem* item, const GUIRect& r) {
  GUIRect clipped;
  // Only the clip window decides visibility here. The short circuit leaves clipped unset for an
  // empty r, which is harmless because the next line reads it only when visible is true.
  const bool visible = !GUIRectEmpty(r) && GPClipRect(&clipped, r.x0, r.y0, r.x1, r.y1) != 0;
  item->drawn = visible ? clipped : GUI_EMPTY_RECT;
  // The flag is only ever set here; a draw that finds nothing visible empties the drawn rectangle
  // but leaves an earlier GP_DRAWN standing.
  if (visible && !(item->flags & GP_NODRAWNFLAG)) item->flags |= GP_DRAWN;
  return visible;
}

// ---- shapes and surfaces -------------------------------------------------------

const uint8_t* shapeof(const GUIDrawItem* item) {
  // A surface's pixel base is read as a shape of its own, which lets windows and plain shapes
  // share one draw and one hit test.
  if (item->type == GP_SURFACE) return item->window != nullptr ? item->window->pixelbase : nullptr;
  return item->shape;
}

// Shared by draw, hit test and bounds so that all three agree on the place. A missing shape gives
// the empty rectangle, which keeps the callers from reading a null shape.
GUIRect shaperect(int32_t x, int32_t y, const GUIDrawItem* item) {
  const uint8_t* s = shapeof(item);
  if (s == nullptr) return GUI_EMPTY_RECT;
  return justified(x, y, shapewidth(s), shapeheight(s), item->justify);
}

// Drawing something wholly clipped away is a success (0); 1 is kept for a null item or one of
// another type. The shape is put at its unclipped corner, since r is only cut for the drawn
// record.
int32_t GPDrawShape(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || (item->type != GP_SHAPE && item->type != GP_SURFACE)) return 1;
  const GUIRect r = shaperect(x, y, item);
  if (!notedrawn(item, r)) return 0;
  if (item->flags & GP_FADED) {
    putshapefade(shapeof(item), r.x0, r.y0, item->fade);
  } else {
    blitshapexy(shapeof(item), r.x0, r.y0);
  }
  return 0;
}

// A pixel that is not transparent: 8 bits not 255, 32 bits alpha not 0,
// 15 and 16 bits not 0. Other types (and packed shapes) count as solid.
bool solidpixel(const uint8_t* shape, int32_t sx, int32_t sy) {
  const uint8_t type = shapetype(shape);
  // Packed rows have no fixed place for a pixel, so the row arithmetic below must not be reached
  // for them.
  if ((type & SHAPE_PACKED) != 0) return true;
  const uint8_t* row = shapepixels(shape) + static_cast<int64_t>(sy) * shaperowbytes(shape);
  switch (type) {
    case SHAPE_8: return row[sx] != 255;
    case SHAPE_15:
    // Either byte being non-zero makes the pixel solid, so the two can be tested apart without
    // building the 16-bit value.
    case SHAPE_16: return (row[2 * sx] | row[2 * sx + 1]) != 0;
    case SHAPE_32: return row[4 * sx + 3] != 0;
    default: return true;
  }
}

// Works from the position passed in and not from the last draw, so it also answers for an item
// that was never drawn or is clipped. Without GP_PIXELHIT the whole rectangle counts as hit.
int32_t GPHitShape(int32_t x, int32_t y, int32_t px, int32_t py, GUIDrawItem* item) {
  if (item == nullptr || (item->type != GP_SHAPE && item->type != GP_SURFACE)) return 0;
  const GUIRect r = shaperect(x, y, item);
  if (!inside(r, px, py)) return 0;
  if (!(item->flags & GP_PIXELHIT)) return 1;
  // The rectangle test above must come first: it guarantees that the offsets lie within the shape
  // before solidpixel reads its memory.
  return solidpixel(shapeof(item), px - r.x0, py - r.y0) ? 1 : 0;
}

// ---- texts and numbers ----------------------------------------------------------

// The font a text of -1 gets: the best fit of the wrap box when it has a
// positive side (the other side then unbounded), else the current font.
int32_t choosefont(const GUIDrawItem* item, const char* text) {
  int32_t font = 0;
  if (item->wrapwidth > 0 || item->wrapheight > 0) {
    const int32_t w = item->wrapwidth > 0 ? item->wrapwidth : 0x7FFFFFFF;
    const int32_t h = item->wrapheight > 0 ? item->wrapheight : 0x7FFFFFFF;
    // A result of 0 means a font was found. On failure the current font is tried next, and font 0
    // is the last resort, so the function always returns something to select.
    if (FONTBestFit(&font, w, h, text != nullptr ? text : "") == 0) return font;
  }
  if (FONTGetCurrent(&font) != 0) font = 0;
  return font;
}

// Numbers show the digits cached in the item, other types the caller's string. The result can be
// null for a text without a string, and each caller handles that.
const char* textof(const GUIDrawItem* item) { return item->type == GP_NUMBER ? item->numbertext : item->text; }

// Stores the choice in the item, so a negative font is resolved once and later draws and
// measurements use the same one, even if the current font changes in between.
void resolvefont(GUIDrawItem* item) {
  if (item->font < 0) item->font = choosefont(item, textof(item));
}

// Prints value with decimals into out (at most GP_NUMBER_CHARS characters).
// The sign is printed once in front, so -5 with two decimals is "-0.05".
void printnumber(char* out, int32_t value, int32_t decimals) {
  constexpr int32_t kScale[4] = {1, 10, 100, 1000};
  const int32_t d = std::clamp<int32_t>(decimals, 0, 3);
  const int64_t v = value;
  // Negated in 64 bits because the lowest 32-bit value has no positive 32-bit counterpart.
  const int64_t magnitude = v < 0 ? -v : v;
  const char* sign = v < 0 ? "-" : "";
  char buffer[32];
  if (d == 0) {
    std::snprintf(buffer, sizeof buffer, "%s%lld", sign, static_cast<long long>(magnitude));
  } else {
    // The fraction is padded with zeros to d digits: 1205 with two decimals splits into 12 and 5
    // and prints as 12.05, not 12.5. The sign is separate because -5 / 100 is 0 and would lose it.
    std::snprintf(buffer, sizeof buffer, "%s%lld.%0*lld", sign, static_cast<long long>(magnitude / kScale[d]), d,
                  static_cast<long long>(magnitude % kScale[d]));
  }
  // The terminator is written after the last character kept, so out needs room for GP_NUMBER_CHARS
  // + 1 characters.
  const size_t n = std::min<size_t>(std::strlen(buffer), GP_NUMBER_CHARS);
  std::memcpy(out, buffer, n);
  out[n] = '\0';
}

// Common to texts and numbers. The font must be selected before the colours are set and the string
// drawn, and the selection is not undone, so the item's font stays current afterwards.
int32_t drawtext(int32_t x, int32_t y, GUIDrawItem* item) {
  resolvefont(item);
  const char* text = textof(item);
  if (text == nullptr) text = "";
  FONTSelect(item->font);
  // GP_KEEP_COLOURS leaves whatever colours are set at the moment, so such an item depends on what
  // was drawn before it.
  if (item->colour != GP_KEEP_COLOURS) FONTSetColours(item->colour, item->background);
  FONTDrawString(item->justify, x, y, text);
  int32_t left = 0, top = 0, w = 0, h = 0;
  // The box must be fetched right after the draw, as it describes the last string. When there is
  // none, or it is empty, textrect keeps its previous value. The stored rectangle is two columns
  // wider than the reported box, and GPHitText accepts those columns too.
  if (FONTGetLastBox(&left, &top, &w, &h) == 0 && w > 0 && h > 0) {
    item->textrect = makerect(left, top, int64_t{left} + w + 2, int64_t{top} + h);
  }
  // Unlike the other types, a text with GP_NODRAWNFLAG leaves its drawn rectangle untouched as
  // well as the flag.
  if (!(item->flags & GP_NODRAWNFLAG)) notedrawn(item, item->textrect);
  return 0;
}

int32_t GPDrawText(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || (item->type != GP_TEXT && item->type != GP_TEXTLINE)) return 1;
  return drawtext(x, y, item);
}

int32_t GPDrawNumber(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_NUMBER) return 1;
  // The digits are printed again only when the value differs from the one last printed, so code
  // may simply store a new value in the item. Changing decimals alone does not refresh the text.
  if (item->value != item->lastvalue) {
    printnumber(item->numbertext, item->value, item->decimals);
    item->lastvalue = item->value;
    // A longer number may no longer fit its box: going from 99 to 100000 picks the font anew.
    // Without a wrap box the font stays as it is.
    if (item->wrapwidth > 0 || item->wrapheight > 0) item->font = choosefont(item, item->numbertext);
  }
  return drawtext(x, y, item);
}

// Tests the rectangle recorded by the last draw and ignores the position passed in, so a text that
// has moved answers for its old place until it is drawn again.
int32_t GPHitText(int32_t, int32_t, int32_t px, int32_t py, GUIDrawItem* item) {
  if (item == nullptr || (item->type != GP_TEXT && item->type != GP_TEXTLINE)) return 0;
  return inside(item->textrect, px, py) ? 1 : 0;
}

// Uses the drawn rectangle, which is cut to the clip window, where GPHitText uses the uncut text
// rectangle. Only the part last visible can be hit.
int32_t GPHitNumber(int32_t, int32_t, int32_t px, int32_t py, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_NUMBER) return 0;
  return inside(item->drawn, px, py) ? 1 : 0;
}

// The text measured in its font, justified at x, y.
GUIRect textbounds(int32_t x, int32_t y, GUIDrawItem* item) {
  resolvefont(item);
  int32_t w = 0, h = 0;
  const char* text = textof(item);
  // Measures without drawing, so bounds are available before the first draw. The item is not const
  // because resolvefont may store a font in it.
  if (FONTStringWidthIn(item->font, &w, &h, text != nullptr ? text : "") != 0) return GUI_EMPTY_RECT;
  return justified(x, y, w, h, item->justify);
}

// ---- boxes ------------------------------------------------------------------------

GUIRect boxrect(int32_t x, int32_t y, const GUIDrawItem* item) {
  return justified(x, y, item->width, item->height, item->justify);
}

int32_t GPDrawBox(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_BOX) return 1;
  const GUIRect r = boxrect(x, y, item);
  if (!notedrawn(item, r)) return 0;
  const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0, f = item->framewidth;
  // The frame is drawn hollow only if some inside remains. A 10 x 6 box with frame 2 gets two 10 x
  // 2 bars and two 2 x 2 sides; with frame 3, 2 * 3 is not below 6 and the box is filled whole.
  if (f > 0 && 2 * f < w && 2 * f < h) {
    POLYFillAlpha(r.x0, r.y0, w, f, item->colour);
    POLYFillAlpha(r.x0, r.y1 - f, w, f, item->colour);
    // The side bars start below the top bar and end above the bottom one. If they overlapped at
    // the corners, a translucent colour would be blended twice there.
    POLYFillAlpha(r.x0, r.y0 + f, f, h - 2 * f, item->colour);
    POLYFillAlpha(r.x1 - f, r.y0 + f, f, h - 2 * f, item->colour);
  } else {
    POLYFillAlpha(r.x0, r.y0, w, h, item->colour);
  }
  return 0;
}

int32_t GPHitBox(int32_t x, int32_t y, int32_t px, int32_t py, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_BOX) return 0;
  return inside(boxrect(x, y, item), px, py) ? 1 : 0;
}

// ---- polygons and four-corner shapes ------------------------------------------------

// n points moved by x, y into out; their bounding box (far edges included).
GUIRect movepoints(const int32_t* points, int32_t n, int32_t x, int32_t y, int32_t* out) {
  if (points == nullptr || n <= 0) return GUI_EMPTY_RECT;
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t px = int64_t{points[2 * i]} + x, py = int64_t{points[2 * i + 1]} + y;
    out[2 * i] = static_cast<int32_t>(std::clamp<int64_t>(px, -32768, 32767));
    out[2 * i + 1] = static_cast<int32_t>(std::clamp<int64_t>(py, -32768, 32767));
    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
  }
  // The far edges of a rectangle are exclusive, so one is added to take in the last point: x
  // values 10 and 20 moved by 5 give 15 to 26. A single point thus still has a 1 x 1 box.
  return makerect(x0, y0, x1 + 1, y1 + 1);
}

int32_t GPDrawPoly(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_POLY) return 1;
  // The fixed buffer relies on pointcount being at most GP_POLY_MAXPOINTS, which GPPoly enforces;
  // code that sets pointcount by hand must keep to it.
  int32_t moved[2 * GP_POLY_MAXPOINTS];
  const GUIRect r = movepoints(item->points, item->pointcount, x, y, moved);
  if (!notedrawn(item, r)) return 0;
  drawpoly(item->colour, item->pointcount, moved, 0, SPAN_SOLID);
  return 0;
}

int32_t GPHitPoly(int32_t x, int32_t y, int32_t px, int32_t py, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_POLY) return 0;
  int32_t moved[2 * GP_POLY_MAXPOINTS];
  const GUIRect r = movepoints(item->points, item->pointcount, x, y, moved);
  // The box test is a cheap rejection and also keeps pointinpoly from reading moved when there
  // were no points to fill it.
  return inside(r, px, py) && pointinpoly(px, py, item->pointcount, moved) ? 1 : 0;
}

int32_t GPDrawShapeQuad(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_SHAPEQUAD) return 1;
  int32_t moved[8];
  const GUIRect r = movepoints(item->corners, 4, x, y, moved);
  if (item->shape == nullptr || !notedrawn(item, r)) return 0;
  drawshapepoly(item->shape, moved);
  return 0;
}

int32_t GPHitShapeQuad(int32_t x, int32_t y, int32_t px, int32_t py, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_SHAPEQUAD) return 0;
  int32_t moved[8];
  const GUIRect r = movepoints(item->corners, 4, x, y, moved);
  return inside(r, px, py) && pointinpoly(px, py, 4, moved) ? 1 : 0;
}

// ---- projected shapes ----------------------------------------------------------------

constexpr int64_t kMaxScale = int64_t{20} << 16;

// Where the shape goes and at what scale: with GP_PROJECTED the position
// is a camera-space point projected through the current view and the scale
// grows with the projection's own; else at x, y with the stored scale.
// Empty when the scale is not between 0 and 20.0 (exclusive).
GUIRect shape3drect(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item->shape == nullptr) return GUI_EMPTY_RECT;
  int64_t scale = item->scale;
  if (item->flags & GP_PROJECTED) {
    const float point[3] = {static_cast<float>(item->position[0]), static_cast<float>(item->position[1]),
                            static_cast<float>(item->position[2])};
    // A point at or behind the camera plane has no place on the screen, so it is rejected before
    // the projection and projx and projy keep their earlier values.
    if (point[2] <= 0.0f) return GUI_EMPTY_RECT;
    int32_t out[2] = {0, 0};
    projectpoint(point, out);
    item->projx = out[0];
    item->projy = out[1];
    // From here on the projected point replaces the position inherited from the list; a projected
    // item ignores where its parent stands.
    x = out[0];
    y = out[1];
    scale = static_cast<int64_t>(static_cast<double>(scale) * projectscale(point[2]));
  }
  if (scale <= 0 || scale >= kMaxScale) return GUI_EMPTY_RECT;
  // The product is formed in 64 bits and then shifted: a shape 64 wide at scale 0x8000 comes out
  // 32 wide. Fractions are dropped, so a very small scale can give a width of 0 and an empty
  // rectangle.
  const int64_t w = shapewidth(item->shape) * scale >> 16, h = shapeheight(item->shape) * scale >> 16;
  return justified(x, y, static_cast<int32_t>(w), static_cast<int32_t>(h), item->justify);
}

int32_t GPDrawShape3D(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_SHAPE3D) return 1;
  const GUIRect r = shape3drect(x, y, item);
  if (!notedrawn(item, r)) return 0;
  // The size comes from the rectangle, so the shape is stretched to exactly the area that hit test
  // and bounds report.
  putshapesmooth(item->shape, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  return 0;
}

int32_t GPHitShape3D(int32_t x, int32_t y, int32_t px, int32_t py, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_SHAPE3D) return 0;
  return inside(shape3drect(x, y, item), px, py) ? 1 : 0;
}

// ---- animated sequences ------------------------------------------------------------------

int32_t GPDrawAnim(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_ANIM) return 1;
  // A step of -1, set by GPAnimList, means not started. Every later draw returns here, so repaints
  // neither restart the sequence nor start a second task.
  if (item->step >= 0 || item->childcount <= 0 || item->children == nullptr) return 0;
  item->step = 0;
  item->children[0].statemask = item->statemask;
  item->nextstep = timerticks.load();
  item->cycles = 0;
  // The task runs outside the draw and has no list position, so the one from the first draw is
  // kept for it.
  item->animx = clamp16(x);
  item->animy = clamp16(y);
  item->task = GPTaskStart(item, GPAnimTask);
  return 0;
}

// ---- the type table ---------------------------------------------------------------------------

struct TypeFns {
  GPDrawFn draw;
  GPHitFn hit;
};

// The single place that ties a type to its behaviour. Types without an entry, such as groups, get
// null functions, which the list operations skip while still visiting the children.
TypeFns typefns(int32_t type) {
  switch (type) {
    case GP_SHAPE:
    case GP_SURFACE: return {GPDrawShape, GPHitShape};
    case GP_TEXT:
    case GP_TEXTLINE: return {GPDrawText, GPHitText};
    case GP_NUMBER: return {GPDrawNumber, GPHitNumber};
    case GP_BOX: return {GPDrawBox, GPHitBox};
    case GP_POLY: return {GPDrawPoly, GPHitPoly};
    case GP_SHAPE3D: return {GPDrawShape3D, GPHitShape3D};
    case GP_SHAPEQUAD: return {GPDrawShapeQuad, GPHitShapeQuad};
    case GP_ANIM: return {GPDrawAnim, nullptr};
    case GP_TITLE: return {GPDrawTitle, nullptr};
    default: return {nullptr, nullptr};
  }
}

// Any shared bit is enough, and a mask of 0 matches nothing, which is how the animation hides its
// steps.
bool matches(const GUIDrawItem& item, int32_t mask) { return (item.statemask & mask) != 0; }

}  // namespace

// ---- rectangles ------------------------------------------------------------------------------

void GUIRectExtend(GUIRect& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // An empty box must not count, or its corners would stretch r. The corners r already has always
  // take part, so the caller has to give r a start value.
  if (!(x0 < x1 && y0 < y1)) return;
  r.x0 = clamp16(std::min<int32_t>(r.x0, x0));
  r.y0 = clamp16(std::min<int32_t>(r.y0, y0));
  r.x1 = clamp16(std::max<int32_t>(r.x1, x1));
  r.y1 = clamp16(std::max<int32_t>(r.y1, y1));
}

// ---- construction ---------------------------------------------------------------------------

int32_t GPInit(GUIDrawItem* item, int32_t type, int32_t statemask, int32_t flags) {
  if (item == nullptr || type < 0 || type > GP_TITLE) return 1;
  *item = GUIDrawItem{};
  item->type = static_cast<uint8_t>(type);
  item->statemask = static_cast<uint8_t>(statemask);
  item->flags = static_cast<uint16_t>(flags);
  const TypeFns fns = typefns(type);
  item->draw = fns.draw;
  item->hittest = fns.hit;
  return 0;
}

int32_t GPBox(GUIDrawItem* item, int32_t flags, int32_t width, int32_t height, uint32_t colour, int32_t framewidth,
              int32_t justify) {
  if (GPInit(item, GP_BOX, 1, flags) != 0) return 1;
  item->width = clamp16(width);
  item->height = clamp16(height);
  item->colour = colour;
  item->framewidth = clamp16(framewidth);
  item->justify = clamp16(justify);
  return 0;
}

int32_t GPShape(GUIDrawItem* item, int32_t flags, uint8_t* shape, int32_t fade, int32_t justify) {
  // A faded shape is always hit-tested by pixel, whatever the caller asked for. The flag is added
  // before GPInit because that is where the flags are stored.
  if (flags & GP_FADED) flags |= GP_PIXELHIT;
  if (GPInit(item, GP_SHAPE, 1, flags) != 0) return 1;
  item->shape = shape;
  item->fade = clamp16(fade);
  item->justify = clamp16(justify);
  return 0;
}

// The item takes over the window: GPFree releases it, so the caller must not free it as well or
// hand it to two items.
int32_t GPSurface(GUIDrawItem* item, int32_t flags, WIND* window, int32_t fade, int32_t justify) {
  if (flags & GP_FADED) flags |= GP_PIXELHIT;
  if (GPInit(item, GP_SURFACE, 1, flags) != 0) return 1;
  item->window = window;
  item->fade = clamp16(fade);
  item->justify = clamp16(justify);
  return 0;
}

int32_t GPText(GUIDrawItem* item, int32_t flags, const char* text, int32_t font, uint32_t colour, int32_t justify,
               int32_t wrapwidth, int32_t wrapheight) {
  if (GPInit(item, GP_TEXT, 1, flags) != 0) return 1;
  // Only the pointer is kept, and GPFree does not release the string of a plain text, so it must
  // outlive the item.
  item->text = text;
  item->colour = colour;
  item->background = GP_TEXT_BACKGROUND;
  item->justify = clamp16(justify);
  item->wrapwidth = clamp16(wrapwidth);
  item->wrapheight = clamp16(wrapheight);
  item->font = font < 0 ? choosefont(item, text) : font;
  return 0;
}

int32_t GPMultiText(GUIDrawItem* item, int32_t flags, const char* text, int32_t font, uint32_t colour,
                    int32_t justify, int32_t wrapwidth, int32_t wrapheight) {
  if (item == nullptr) return 1;
  if (text == nullptr) text = "";
  // Line starts and lengths; separators beyond the eighth line are ignored
  // and the rest of the text dropped.
  std::array<const char*, GP_MULTITEXT_LINES> starts{};
  std::array<size_t, GP_MULTITEXT_LINES> lengths{};
  int32_t lines = 0;
  const char* p = text;
  while (lines < GP_MULTITEXT_LINES) {
    // Cuts at each newline or '^', so two separators in a row give an empty line: "a^^b" becomes
    // "a", "" and "b".
    const size_t n = std::strcspn(p, "\n^");
    starts[static_cast<size_t>(lines)] = p;
    lengths[static_cast<size_t>(lines)] = n;
    ++lines;
    if (p[n] == '\0') break;
    p += n + 1;
  }
  // Ownership differs here: a single line stays a plain text that points at the caller's string,
  // while several lines are copied and the caller's string is no longer needed.
  if (lines == 1) return GPText(item, flags, text, font, colour, justify, wrapwidth, wrapheight);
  int32_t measurefont = font;
  if (measurefont < 0 && FONTGetCurrent(&measurefont) != 0) measurefont = 0;
  int32_t lineheight = 0;
  FONTStringWidthIn(measurefont, nullptr, &lineheight, text);
  GUIDrawItem* line = item;
  for (int32_t i = 0; i < lines; ++i) {
    const size_t n = lengths[static_cast<size_t>(i)];
    auto* copy = static_cast<char*>(allocblock("multitext", static_cast<int32_t>(n + 1), memdefaultflags));
    // The first line failing is an error and leaves the item as it was. Later failures keep the
    // lines built so far and still report success.
    if (copy == nullptr) return i == 0 ? 1 : 0;
    std::memcpy(copy, starts[static_cast<size_t>(i)], n);
    copy[n] = '\0';
    GPText(line, flags, copy, font, colour, justify, wrapwidth, wrapheight);
    // Changed after GPText has set up the item, since this type is what makes GPFree release the
    // copy. Draw and hit functions are the same for both types.
    line->type = GP_TEXTLINE;
    // Each line is a child of the line above, so offsets add up: with a height of 12 every line is
    // 11 below its parent, and the third stands at 22.
    line->y = clamp16(i == 0 ? 0 : lineheight - 1);
    if (i + 1 < lines) {
      GUIDrawItem* next = GPAllocList("multitext", 1);
      if (next == nullptr) return 0;
      line->children = next;
      line->childcount = 1;
      line = next;
    }
  }
  return 0;
}

int32_t GPNumber(GUIDrawItem* item, int32_t flags, int32_t value, int32_t decimals, int32_t font, uint32_t colour,
                 int32_t justify, int32_t wrapwidth, int32_t wrapheight) {
  if (GPInit(item, GP_NUMBER, 1, flags) != 0) return 1;
  item->value = value;
  // Set equal to the value because the digits are printed right here; the first draw then has
  // nothing to print.
  item->lastvalue = value;
  item->decimals = static_cast<uint8_t>(std::clamp<int32_t>(decimals, 0, 3));
  item->colour = colour;
  item->background = GP_TEXT_BACKGROUND;
  item->justify = clamp16(justify);
  item->wrapwidth = clamp16(wrapwidth);
  item->wrapheight = clamp16(wrapheight);
  printnumber(item->numbertext, value, item->decimals);
  item->font = font < 0 ? choosefont(item, item->numbertext) : font;
  return 0;
}

int32_t GPPoly(GUIDrawItem* item, int32_t flags, uint32_t colour, int32_t count, const int32_t* points) {
  // Checked before the item is touched; the limit protects the fixed buffers in which draw, hit
  // test and bounds move the points. The points themselves are not copied and must outlive the
  // item.
  if (count > GP_POLY_MAXPOINTS || count < 0) return 1;
  if (GPInit(item, GP_POLY, 1, flags) != 0) return 1;
  item->colour = colour;
  item->pointcount = static_cast<int16_t>(count);
  item->points = points;
  return 0;
}

int32_t GPShape3D(GUIDrawItem* item, int32_t flags, int32_t px, int32_t py, int32_t pz, int32_t scale,
                  uint8_t* shape, int32_t justify) {
  if (GPInit(item, GP_SHAPE3D, 1, flags) != 0) return 1;
  item->position[0] = px;
  item->position[1] = py;
  item->position[2] = pz;
  item->scale = scale;
  item->shape = shape;
  item->justify = clamp16(justify);
  return 0;
}

int32_t GPShapeQuad(GUIDrawItem* item, int32_t flags, uint8_t* shape, const int32_t* corners, int32_t justify) {
  if (GPInit(item, GP_SHAPEQUAD, 1, flags) != 0) return 1;
  item->shape = shape;
  // The corners are copied, four x and y pairs, unlike the points of GPPoly. With a null pointer
  // they keep the defaults from GPInit.
  if (corners != nullptr) std::copy(corners, corners + 8, item->corners);
  item->justify = clamp16(justify);
  return 0;
}

int32_t GPAnimList(GUIDrawItem* item, int32_t, GUIDrawItem* steps, int32_t count, int32_t period, int32_t cyclelimit,
                   GPAnimFn endfn) {
  if (GPInit(item, GP_ANIM, 1, GP_NODRAWNFLAG) != 0) return 1;
  // The steps become the item's children, so GPFreeList releases them along with their block; they
  // must come from GPAllocList. The two checks together leave a null list or a count of 0 with
  // nothing to play.
  item->children = count > 0 ? steps : nullptr;
  item->childcount = steps != nullptr ? clamp16(std::max(count, 0)) : 0;
  // All steps start hidden; GPDrawAnim shows the first one.
  for (int32_t i = 0; i < item->childcount; ++i) steps[i].statemask = 0;
  item->period = period;
  item->cyclelimit = clamp16(cyclelimit);
  item->endfn = endfn;
  item->cyclefn = nullptr;
  item->step = -1;
  return 0;
}

// Moves the sequence one step on when its time has come. Hiding and showing is done through the
// steps' state masks, and the actual drawing is left to the repaint posted at the end.
int32_t GPAnimTask(int32_t arg) {
  GUIDrawItem* item = GPTaskItem(arg);
  if (item == nullptr || item->type != GP_ANIM || item->childcount <= 0) return 0;
  const int32_t now = timerticks.load();
  // Compared by difference rather than directly, and not yet due means nothing to do.
  if (tickdiff(now, item->nextstep) < 0) return 0;
  // The limit is checked a period after the last wrap. With three steps and a limit of 2, the
  // second wrap shows the first step once more, and the next due run ends the sequence. A limit of
  // 0 or less runs without end.
  if (item->cyclelimit > 0 && item->cycles >= item->cyclelimit) {
    if (item->endfn != nullptr) item->endfn(item);
    for (int32_t i = 0; i < item->childcount; ++i) item->children[i].statemask = 0;
    // Left at 0 and not -1, so that later draws do not start the finished sequence again.
    item->step = 0;
    GPTaskStop(item);
    return 0;
  }
  // Counted from now and not from the planned time, so after a delay the sequence goes on at its
  // normal pace instead of rushing through missed steps.
  item->nextstep = now + item->period;
  GUIDrawItem& old = item->children[item->step];
  old.statemask = 0;
  // Starts with the place where the old step was last seen, because that must be repainted to
  // remove it; the new step's bounds are added below.
  GUIRect area = old.drawn;
  if (++item->step >= item->childcount) {
    item->step = 0;
    ++item->cycles;
    if (item->cyclefn != nullptr) item->cyclefn(item);
  }
  GUIDrawItem& shown = item->children[item->step];
  shown.statemask = item->statemask;
  GPBounds(item->animx, item->animy, &shown, 1, shown.statemask, &area);
  if (!GUIRectEmpty(area)) GUIPostEvent(3, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
  return 0;
}

// ---- drawing and queries -----------------------------------------------------------------------

int32_t GPDrawList(int32_t x, int32_t y, GUIDrawItem* items, int32_t count, int32_t state) {
  if (items == nullptr || count <= 0) return 1;
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    GUIDrawItem& item = items[i];
    // Bit 0 is added to every state, so items with that bit are always drawn, and others only when
    // one of their own bits is in state.
    if (!matches(item, state | 1)) continue;
    const int32_t ix = x + item.x, iy = y + item.y;
    if (item.draw != nullptr) result |= item.draw(ix, iy, &item);
    if (item.childcount > 0 && item.children != nullptr) {
      // Children are placed relative to their parent and drawn after it, so they lie on top. Their
      // result is not passed on; only the items of the outer list count.
      GPDrawList(ix, iy, item.children, item.childcount, state);
    }
  }
  return result;
}

int32_t GPHitTest(GUIDrawItem* items, int32_t count, int32_t px, int32_t py, int32_t x, int32_t y) {
  if (items == nullptr || count <= 0) return 0;
  // Runs backwards, and children before their parent, so the item drawn last is asked first.
  for (int32_t i = count - 1; i >= 0; --i) {
    GUIDrawItem& item = items[i];
    // An item without the flag also shuts out its children, so a group needs GP_HITTEST for
    // anything under it to be hit. State masks are not looked at.
    if (!(item.flags & GP_HITTEST)) continue;
    const int32_t ix = x + item.x, iy = y + item.y;
    if (item.childcount > 0 && GPHitTest(item.children, item.childcount, px, py, ix, iy)) return 1;
    if (item.hittest != nullptr && item.hittest(ix, iy, px, py, &item)) return 1;
  }
  return 0;
}

void GPBounds(int32_t x, int32_t y, GUIDrawItem* items, int32_t count, int32_t statemask, GUIRect* r) {
  if (items == nullptr || count <= 0 || r == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIDrawItem& item = items[i];
    // No bit is added here, unlike in GPDrawList: the caller must include bit 0 in the mask to
    // take in the items that are always drawn.
    if (!matches(item, statemask)) continue;
    const int32_t ix = x + item.x, iy = y + item.y;
    GUIRect b = GUI_EMPTY_RECT;
    int32_t moved[2 * GP_POLY_MAXPOINTS];
    switch (item.type) {
      case GP_SHAPE:
      case GP_SURFACE: b = shaperect(ix, iy, &item); break;
      case GP_BOX: b = boxrect(ix, iy, &item); break;
      case GP_TEXT:
      case GP_TEXTLINE:
      case GP_NUMBER: b = textbounds(ix, iy, &item); break;
      case GP_POLY: b = movepoints(item.points, item.pointcount, ix, iy, moved); break;
      case GP_SHAPEQUAD: b = movepoints(item.corners, 4, ix, iy, moved); break;
      case GP_SHAPE3D: b = shape3drect(ix, iy, &item); break;
      // The title extends r itself. Since b stays empty, the call below changes nothing for it.
      case GP_TITLE: GPTitleBounds(&item, r); break;
      default: break;
    }
    GUIRectExtend(*r, b.x0, b.y0, b.x1, b.y1);
    if (item.childcount > 0) GPBounds(ix, iy, item.children, item.childcount, statemask, r);
  }
}

int32_t GPFindByType(const GUIDrawItem* items, int32_t count, int32_t type, int32_t n) {
  if (items == nullptr || n < 1) return -1;
  for (int32_t i = 0; i < count; ++i) {
    // The count n starts at 1 and goes down only on items of the right type, thanks to the short
    // circuit. Children are not searched.
    if (items[i].type == type && --n == 0) return i;
  }
  return -1;
}

void GPJustify(int32_t* x, int32_t* y, int32_t width, int32_t height, int32_t justify) {
  // Divisions round down, so -1 / 2 is -1.
  auto halfdown = [](int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  // The low two bits concern x and the next two y; with none set the coordinate is already the
  // left or top edge. Either pointer may be null.
  if (x != nullptr && (justify & 0x03)) {
    *x -= width;
    // The whole width is taken off and half put back, rounded so that widths 4 and 5 both move x
    // by -2.
    if (justify & GP_JUST_CENTRE) *x += halfdown(width + 1);
  }
  if (y != nullptr && (justify & 0x0C)) {
    *y -= height;
    if (justify & GP_JUST_MIDDLE) *y += halfdown(height + 1);
  }
}

// The out rectangle is written even if nothing remains, so callers must go by the result: 1 for a
// visible part, 0 for none.
int32_t GPClipRect(GUIRect* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const WIND& w = currentwindow;
  const GUIRect r = makerect(std::max(x0, w.clipx0), std::max(y0, w.clipy0), std::min(x1, w.clipx1),
                             std::min(y1, w.clipy1));
  if (out != nullptr) *out = r;
  return GUIRectEmpty(r) ? 0 : 1;
}

// Releases what the item owns, but neither the item's memory nor its children; those are
// GPFreeList's part. Shapes, points and plain texts belong to the caller.
void GPFree(GUIDrawItem* item) {
  if (item == nullptr) return;
  switch (item->type) {
    case GP_SURFACE:
      if (item->window != nullptr) freewindow(item->window);
      item->window = nullptr;
      break;
    // The task refers to the item, so it must be stopped before the item's memory goes away.
    case GP_ANIM: GPTaskStop(item); break;
    case GP_TITLE: GPTitleFree(item); break;
    case GP_TEXTLINE:
      if (item->text != nullptr) freeblock(const_cast<char*>(item->text));
      item->text = nullptr;
      break;
    case GP_EMPTY:
    case GP_GROUP:
      // A widget's task tied to the item ends with it.
      GPTaskStop(item);
      break;
    case GP_SHAPE:
    case GP_TEXT:
    case GP_NUMBER:
    case GP_BOX:
    case GP_POLY:
    case GP_SHAPE3D:
    case GP_SHAPEQUAD: break;
    default: monoprint("object type=%x\n", item->type); break;
  }
}

void GPFreeList(GUIDrawItem* items, int32_t count) {
  if (items == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIDrawItem& item = items[i];
    // Goes depth first, while the child pointer is still there. Every child list must be a block
    // of its own from GPAllocList, because the call ends by freeing it.
    if (item.children != nullptr) GPFreeList(item.children, item.childcount);
    item.children = nullptr;
    item.childcount = 0;
    GPFree(&item);
  }
  freeblock(items);
}

GUIDrawItem* GPAllocList(const char* tag, int32_t count) {
  if (count <= 0) return nullptr;
  void* block = allocblock(tag, static_cast<int32_t>(sizeof(GUIDrawItem)) * count, memdefaultflags);
  if (block == nullptr) return nullptr;
  auto* items = static_cast<GUIDrawItem*>(block);
  // The block is raw memory, so each item is constructed in place to get its default values before
  // anyone reads its type or pointers.
  for (int32_t i = 0; i < count; ++i) new (&items[i]) GUIDrawItem{};
  return items;
}

// ---- background hooks ------------------------------------------------------------------------

void GPRepaint(const GUIRect* r) {
  if (g_redraw == nullptr) return;
  if (r != nullptr) {
    // Returns before the clip rectangle is touched. A null r, by contrast, repaints with whatever
    // clip is in force and leaves it alone.
    if (GUIRectEmpty(*r)) return;
    setcliprect(r->x0, r->y0, r->x1, r->y1);
  }
  g_redraw();
  // Runs after the background and inside the same clip rectangle, so it can draw over it without
  // leaving the repainted area.
  if (g_postredraw != nullptr) g_postredraw();
  if (r != nullptr) resetcliprect();
}

// Clears the post hook too, as it belonged to the previous background. Whoever needs both must set
// this one first and the post hook after it.
void GUISetRedrawHooks(GUIRedrawFn fn) {
  g_redraw = fn;
  g_postredraw = nullptr;
}

void GUISetPostRedrawHook(GUIRedrawFn fn) { g_postredraw = fn; }

GUIRedrawFn GUIGetRedrawHook() { return g_redraw; }

void GPResetDrawItems() {
  g_redraw = nullptr;
  g_postredraw = nullptr;
  GPTaskReset();
}
