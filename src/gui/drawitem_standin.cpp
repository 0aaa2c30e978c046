// Stand-in for the draw items until the full item set is built: the common
// list operations, the background hooks and the box. Other types are
// placeholders (no draw, never hit, extent of their own position only).
#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"
#include "gui/drawitem.h"

namespace {

// Stays null until GUISetRedrawHooks is called, and while it is null GPRepaint does nothing, even
// with a post-redraw hook set.
GUIRedrawFn g_redraw = nullptr;
GUIRedrawFn g_postredraw = nullptr;

// Saturates instead of wrapping: 40000 becomes 32767, so a far coordinate stays on its own side of
// the screen.
int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

// The box's justified rectangle at draw offset x, y.
GUIRect boxrect(int32_t x, int32_t y, const GUIDrawItem* item) {
  int32_t bx = x + item->x, by = y + item->y;
  // Turns the item's anchor point into the top-left corner: a box 100 wide, centred at x 320,
  // starts at 270.
  GPJustify(&bx, &by, item->width, item->height, item->justify);
  return GUIRect{clamp16(bx), clamp16(by), clamp16(bx + item->width), clamp16(by + item->height)};
}

// The drawn area is stored even with GP_NODRAWNFLAG, which holds back the flag alone. GP_DRAWN is
// set here but not cleared when nothing is visible.
void noteDrawn(GUIDrawItem* item, const GUIRect& r) {
  GUIRect clipped;
  const bool visible = GPClipRect(&clipped, r.x0, r.y0, r.x1, r.y1) != 0;
  item->drawn = visible ? clipped : GUI_EMPTY_RECT;
  if (visible && !(item->flags & GP_NODRAWNFLAG)) item->flags |= GP_DRAWN;
}

int32_t GPDrawBox(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_BOX) return 1;
  const GUIRect r = boxrect(x, y, item);
  noteDrawn(item, r);
  // A box wholly outside the clip window counts as done, so it adds no error to GPDrawList's
  // result.
  if (GUIRectEmpty(item->drawn)) return 0;
  const uint32_t pixel = rgbtopixel(item->colour & 0xFFFFFF);
  const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0, f = item->framewidth;
  // The bars need room between them: in a 20 x 10 box a frame of 4 leaves side bars 2 high, while
  // a frame of 5 fails 10 < 10 and fills the whole box.
  if (f > 0 && 2 * f < w && 2 * f < h) {
    fillrect(r.x0, r.y0, w, f, pixel);
    fillrect(r.x0, r.y1 - f, w, f, pixel);
    // The side bars start below the top bar and end above the bottom one, so no corner is filled
    // twice.
    fillrect(r.x0, r.y0 + f, f, h - 2 * f, pixel);
    fillrect(r.x1 - f, r.y0 + f, f, h - 2 * f, pixel);
  } else {
    fillrect(r.x0, r.y0, w, h, pixel);
  }
  return 0;
}

int32_t GPHitBox(int32_t x, int32_t y, int32_t px, int32_t py, GUIDrawItem* item) {
  const GUIRect r = boxrect(x, y, item);
  return px >= r.x0 && px < r.x1 && py >= r.y0 && py < r.y1 ? 1 : 0;
}

// Bit 0x01 matches whatever the state; a mask of 0 matches nothing.
bool drawnin(const GUIDrawItem& item, int32_t state) {
  return (item.statemask & 0x01) != 0 || (item.statemask & state) != 0;
}

}  // namespace

void GUIRectExtend(GUIRect& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // An empty rectangle must not reach the min and max below, which would stretch r towards it.
  // Starting from GUI_EMPTY_RECT, extending by 10, 20, 30, 40 gives exactly that rectangle.
  if (!(x0 < x1 && y0 < y1)) return;
  r.x0 = clamp16(std::min<int32_t>(r.x0, x0));
  r.y0 = clamp16(std::min<int32_t>(r.y0, y0));
  r.x1 = clamp16(std::max<int32_t>(r.x1, x1));
  r.y1 = clamp16(std::max<int32_t>(r.y1, y1));
}

int32_t GPInit(GUIDrawItem* item, int32_t type, int32_t statemask, int32_t flags) {
  // A rejected call leaves the item untouched. An accepted one overwrites its pointers without
  // freeing them, so an item that owns children needs GPFree first.
  if (item == nullptr || type < 0 || type > 11) return 1;
  *item = GUIDrawItem{};
  item->type = static_cast<uint8_t>(type);
  item->statemask = static_cast<uint8_t>(statemask);
  item->flags = static_cast<uint16_t>(flags);
  if (type == GP_BOX) {
    item->draw = GPDrawBox;
    item->hittest = GPHitBox;
  }
  return 0;
}

int32_t GPBox(GUIDrawItem* item, int32_t flags, int32_t width, int32_t height, uint32_t colour, int32_t framewidth,
              int32_t justify) {
  // Must come before the assignments below, since GPInit resets every field.
  if (GPInit(item, GP_BOX, 1, flags) != 0) return 1;
  item->width = clamp16(width);
  item->height = clamp16(height);
  item->colour = colour;
  item->framewidth = clamp16(framewidth);
  item->justify = clamp16(justify);
  return 0;
}

int32_t GPDrawList(int32_t x, int32_t y, GUIDrawItem* items, int32_t count, int32_t state) {
  if (items == nullptr || count <= 0) return 1;
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    GUIDrawItem& item = items[i];
    if (!drawnin(item, state)) continue;
    // The draw function receives the list's offset and adds the item's x and y itself, as boxrect
    // does; adding them here too would shift the item twice. Only the children are passed the sum.
    if (item.draw != nullptr) result |= item.draw(x, y, &item);
    if (item.childcount > 0) result |= GPDrawList(x + item.x, y + item.y, item.children, item.childcount, state);
  }
  return result;
}

int32_t GPHitTest(GUIDrawItem* items, int32_t count, int32_t px, int32_t py, int32_t x, int32_t y) {
  if (items == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) {
    GUIDrawItem& item = items[i];
    // Without GP_HITTEST an item's children are passed over as well.
    if (!(item.flags & GP_HITTEST)) continue;
    if (item.hittest != nullptr && item.hittest(x, y, px, py, &item)) return 1;
    if (item.childcount > 0 && GPHitTest(item.children, item.childcount, px, py, x + item.x, y + item.y)) return 1;
  }
  return 0;
}

void GPBounds(int32_t x, int32_t y, const GUIDrawItem* items, int32_t count, int32_t statemask, GUIRect* r) {
  if (items == nullptr || r == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    const GUIDrawItem& item = items[i];
    // Unlike drawnin, bit 0x01 gets no special treatment: a statemask of 0x02 leaves out an item
    // whose mask is 0x01, so callers add 0x01 to include it.
    if (!(item.statemask & statemask)) continue;
    if (item.type == GP_BOX) {
      const GUIRect b = boxrect(x, y, &item);
      GUIRectExtend(*r, b.x0, b.y0, b.x1, b.y1);
    }
    if (item.childcount > 0) GPBounds(x + item.x, y + item.y, item.children, item.childcount, statemask, r);
  }
}

// Each axis moves back by the full size, then centring returns half, rounded: a width of 5 moves x
// by -5 + 3 = -2. Centring wins if both bits of an axis are set, and a null pointer skips that
// axis.
void GPJustify(int32_t* x, int32_t* y, int32_t width, int32_t height, int32_t justify) {
  // Divisions round down, so -1 / 2 is -1.
  auto halfdown = [](int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  if (x != nullptr && (justify & 0x03)) {
    *x -= width;
    if (justify & 0x01) *x += halfdown(width + 1);
  }
  if (y != nullptr && (justify & 0x0C)) {
    *y -= height;
    if (justify & 0x04) *y += halfdown(height + 1);
  }
}

int32_t GPClipRect(GUIRect* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const WIND& w = currentwindow;
  GUIRect r{clamp16(std::max(x0, w.clipx0)), clamp16(std::max(y0, w.clipy0)), clamp16(std::min(x1, w.clipx1)),
            clamp16(std::min(y1, w.clipy1))};
  // Without an overlap this is an inverted rectangle, not GUI_EMPTY_RECT, which is why noteDrawn
  // substitutes the constant.
  if (out != nullptr) *out = r;
  return GUIRectEmpty(r) ? 0 : 1;
}

void GPFree(GUIDrawItem* item) {
  if (item == nullptr) return;
  // GPFreeList calls back into GPFree for each child, so the whole subtree goes, deepest blocks
  // first.
  if (item->children != nullptr) GPFreeList(item->children, item->childcount);
  item->children = nullptr;
  item->childcount = 0;
}

void GPFreeList(GUIDrawItem* items, int32_t count) {
  if (items == nullptr) return;
  for (int32_t i = 0; i < count; ++i) GPFree(&items[i]);
  // The array must be a block from the allocator, as GPAllocList returns, not a local or static
  // array.
  freeblock(items);
}

GUIDrawItem* GPAllocList(const char* tag, int32_t count) {
  if (count <= 0) return nullptr;
  void* block = allocblock(tag, static_cast<int32_t>(sizeof(GUIDrawItem)) * count, memdefaultflags);
  if (block == nullptr) return nullptr;
  auto* items = static_cast<GUIDrawItem*>(block);
  // The defaults are not all zero: task starts at -1, whereas 0 would name a real task slot.
  for (int32_t i = 0; i < count; ++i) new (&items[i]) GUIDrawItem{};
  return items;
}

void GPRepaint(const GUIRect* r) {
  if (g_redraw == nullptr) return;
  if (r != nullptr) {
    if (GUIRectEmpty(*r)) return;
    setcliprect(r->x0, r->y0, r->x1, r->y1);
  }
  g_redraw();
  // Runs under the same clip rectangle and after the background, so its painting lands on top.
  if (g_postredraw != nullptr) g_postredraw();
  if (r != nullptr) resetcliprect();
}

void GUISetRedrawHooks(GUIRedrawFn fn) {
  g_redraw = fn;
  // A post-redraw hook therefore has to be set after this call, or it is lost.
  g_postredraw = nullptr;
}

void GUISetPostRedrawHook(GUIRedrawFn fn) { g_postredraw = fn; }

GUIRedrawFn GUIGetRedrawHook() { return g_redraw; }
