/*
 * Walks trees of objects to measure, mark, draw, move, hit-test and free them. Positions are
 * relative to the parent, so each walk carries an offset down the tree, while bounds are kept in
 * screen coordinates. Bounds and overlap marks have to be computed before drawing, because they
 * decide what is repainted and whether one object can be drawn alone or everything overlapping it
 * must follow. Drawing entry points hold the back page, restore the background, draw the items and
 * add the rectangle to the zones. Menu-wide repaints and the focus reset on freeing work on the
 * current layer.
 */
#include "gui/guiobj.h"

#include <algorithm>
#include <new>

#include "cmn/memory.h"
#include "graphics/windows.h"
#include "graphics/zones.h"
#include "gui/guimgr.h"
#include "gui/menu.h"

namespace {

constexpr GUIRect kScreen{0, 0, 640, 480};

uint32_t g_freegeneration = 0;

GUILayer& layer() { return *GUIGetLayer(GUICurrentLayer()); }

// Selects the back page for the drawing of one toolkit call and releases the
// window afterwards; nested calls leave the selection to the outermost.
class BackPage {
 public:
  // Only the step from depth 0 to 1 selects the page and only the step back to 0 releases it.
  // GUIRedrawObject can therefore call GUIDrawObject, or a draw can run inside another, without
  // the inner one releasing the window early.
  BackPage() {
    if (depth_++ == 0) setbackpage();
  }
  ~BackPage() {
    if (--depth_ == 0) releasewindow();
  }
  BackPage(const BackPage&) = delete;
  BackPage& operator=(const BackPage&) = delete;

 private:
  static inline int32_t depth_ = 0;
};

bool intersects(const GUIRect& a, const GUIRect& b) { return GUIRectIntersect(&a, &b, nullptr) != 0; }

void setclip(const GUIRect& r) { setcliprect(r.x0, r.y0, r.x1, r.y1); }

// ox and oy are the parent's absolute position; the object's own x and y are added here, so
// callers must not include them.
void drawitems(GUIObject* o, int32_t ox, int32_t oy) {
  GPDrawList(ox + o->x, oy + o->y, o->items, o->itemcount, GUIDrawState(o));
}

// Collects the drawn rectangles of items drawn since the last collection.
void collectdrawn(GUIDrawItem* items, int32_t count, GUIRect& r) {
  if (items == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIDrawItem& item = items[i];
    if (item.flags & GP_DRAWN) {
      GUIRectExtend(r, item.drawn.x0, item.drawn.y0, item.drawn.x1, item.drawn.y1);
      // Clearing the flag makes each drawn rectangle count once; the next collection sees only
      // what has been drawn since. Children are visited even when their parent item was not drawn.
      item.flags = static_cast<uint16_t>(item.flags & ~GP_DRAWN);
    }
    collectdrawn(item.children, item.childcount, r);
  }
}

// Draws every visible object of the tree that overlaps (and meets the clip
// window) or is dynamic; the overlap repaint of one object's bounds.
void drawoverlapping(GUIObject* objects, int32_t count, int32_t ox, int32_t oy, const GUIRect& clip) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* o = &objects[i];
    // An invisible object hides its whole subtree, since its children are not visited either.
    if (!(o->flags & GUI_VISIBLE)) continue;
    if (((o->flags & GUI_OVERLAP) && intersects(o->bounds, clip)) || (o->flags & GUI_DYNAMIC)) drawitems(o, ox, oy);
    drawoverlapping(o->children, o->childcount, ox + o->x, oy + o->y, clip);
  }
}

// Draws every visible object whose bounds meet the clip window, children
// each by their own test.
void drawinrect(GUIObject* objects, int32_t count, int32_t ox, int32_t oy, const GUIRect& clip) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* o = &objects[i];
    if (!(o->flags & GUI_VISIBLE)) continue;
    if (o->itemcount > 0 && intersects(o->bounds, clip)) drawitems(o, ox, oy);
    drawinrect(o->children, o->childcount, ox + o->x, oy + o->y, clip);
  }
}

void drawobject(GUIObject* o, int32_t ox, int32_t oy) {
  if (o->items == nullptr || o->itemcount <= 0) return;
  if (o->flags & GUI_DYNAMIC) {
    // A dynamic object's bounds are rebuilt on each draw: first the area its items covered last
    // time, so the old image is erased, then the bounds for its present state. It then takes the
    // overlap path whether or not it is marked.
    o->bounds = GUI_EMPTY_RECT;
    collectdrawn(o->items, o->itemcount, o->bounds);
    GPBounds(ox + o->x, oy + o->y, o->items, o->itemcount, o->state | 0x01, &o->bounds);
  } else if (!(o->flags & GUI_OVERLAP)) {
    // An unmarked object shares its bounds with no other object, so it is repainted alone, without
    // a clip window or a walk over the menu.
    if (GUIRectEmpty(o->bounds)) return;
    GPRepaint(&o->bounds);
    drawitems(o, ox, oy);
    GUIZoneRect(o->bounds);
    return;
  }
  // Overlap repaint: the background under the bounds, then everything of
  // the current menu that overlaps there (or is dynamic), in level order.
  if (GUIRectEmpty(o->bounds)) return;
  const GUIRect clip = o->bounds;
  GPRepaint(&clip);
  // The clip window keeps neighbours that are redrawn whole from painting outside the area whose
  // background was just restored. It must be reset before leaving, or later drawing would stay cut
  // to it.
  setclip(clip);
  MainMenu* menu = layer().menu;
  if (menu != nullptr) {
    for (int32_t l = 0; l <= layer().depth && l < MENU_LEVELS; ++l) {
      GUIObject* level = &menu->levels[l];
      if (level->flags & GUI_VISIBLE) drawoverlapping(level->children, level->childcount, 0, 0, clip);
    }
  } else {
    drawitems(o, ox, oy);
  }
  resetcliprect();
  GUIZoneRect(clip);
}

void redrawtree(GUIObject* objects, int32_t count, int32_t ox, int32_t oy) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* o = &objects[i];
    if (!(o->flags & GUI_VISIBLE)) continue;
    drawobject(o, ox, oy);
    redrawtree(o->children, o->childcount, ox + o->x, oy + o->y);
  }
}

void bounds(GUIObject* objects, int32_t count, int32_t ox, int32_t oy, bool clearoverlap) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* o = &objects[i];
    o->bounds = GUI_EMPTY_RECT;
    if (clearoverlap) o->flags = static_cast<uint8_t>(o->flags & ~GUI_OVERLAP);
    // The mask 15 sets all four low bits and so covers states 2, 4 and 8 together. Bounds then
    // stay valid when the state changes, with no new computation.
    GPBounds(ox + o->x, oy + o->y, o->items, o->itemcount, 15, &o->bounds);
    bounds(o->children, o->childcount, ox + o->x, oy + o->y, clearoverlap);
  }
}

// Marks o and every object of the tree whose bounds meet o's.
void markagainst(GUIObject* o, GUIObject* objects, int32_t count) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* d = &objects[i];
    if (intersects(o->bounds, d->bounds)) {
      o->flags |= GUI_OVERLAP;
      d->flags |= GUI_OVERLAP;
    }
    markagainst(o, d->children, d->childcount);
  }
}

void markoverlaps(GUIObject* objects, int32_t count) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* o = &objects[i];
    // Comparing with descendants and later siblings only is enough to meet each pair once, as
    // earlier siblings have already compared themselves with this one. An object with empty bounds
    // starts no comparison, but its children are still visited.
    if (!GUIRectEmpty(o->bounds)) {
      markagainst(o, o->children, o->childcount);
      markagainst(o, objects + i + 1, count - i - 1);
    }
    markoverlaps(o->children, o->childcount);
  }
}

void moveparts(GUIObject* o, int32_t ox, int32_t oy, int32_t dx, int32_t dy) {
  if ((o->flags & GUI_VISIBLE) && o->items != nullptr && o->itemcount > 0) {
    // The zone covers both the old and the new place. Bounds (100, 50, 140, 70) moved by dx -10,
    // dy 5 give the zone (90, 50, 140, 75).
    GUIRect zone = o->bounds;
    if (dx < 0) {
      zone.x0 = static_cast<int16_t>(zone.x0 + dx);
    } else {
      zone.x1 = static_cast<int16_t>(zone.x1 + dx);
    }
    if (dy < 0) {
      zone.y0 = static_cast<int16_t>(zone.y0 + dy);
    } else {
      zone.y1 = static_cast<int16_t>(zone.y1 + dy);
    }
    // The background is restored at the old bounds before the items are drawn at the new place;
    // the other order would erase the part of the new image that lies over the old one.
    GPRepaint(&o->bounds);
    drawitems(o, ox + dx, oy + dy);
    o->bounds.x0 = static_cast<int16_t>(o->bounds.x0 + dx);
    o->bounds.x1 = static_cast<int16_t>(o->bounds.x1 + dx);
    o->bounds.y0 = static_cast<int16_t>(o->bounds.y0 + dy);
    o->bounds.y1 = static_cast<int16_t>(o->bounds.y1 + dy);
    if (!GUIRectEmpty(zone)) GUIZoneRect(zone);
  }
  for (int32_t i = 0; i < o->childcount && o->children != nullptr; ++i) {
    // Children get the parent's old position and the same dx, dy. Their own x and y stay unchanged
    // because they are relative.
    moveparts(&o->children[i], ox + o->x, oy + o->y, dx, dy);
  }
}

void erasetree(GUIObject* objects, int32_t count) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* o = &objects[i];
    GUIRect r;
    // Bounds may reach past the screen, so only the visible part is restored and zoned; an object
    // wholly outside is skipped. Visibility flags are not consulted.
    if (GUIRectIntersect(&o->bounds, &kScreen, &r)) {
      GPRepaint(&r);
      GUIZoneRect(r);
    }
    erasetree(o->children, o->childcount);
  }
}

void freetree(GUIObject* objects, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* o = &objects[i];
    // Children and items go before the array block, since the pointers to them are stored inside
    // that block.
    if (o->children != nullptr) freetree(o->children, o->childcount);
    o->children = nullptr;
    o->childcount = 0;
    if (o->items != nullptr) GPFreeList(o->items, o->itemcount);
    o->items = nullptr;
    o->itemcount = 0;
  }
  freeblock(objects);
}

}  // namespace

GUIObject* GUIAllocObjects(const char* tag, int32_t count) {
  if (count <= 0) return nullptr;
  void* block = allocblock(tag, static_cast<int32_t>(sizeof(GUIObject)) * count, memdefaultflags);
  if (block == nullptr) return nullptr;
  auto* objects = static_cast<GUIObject*>(block);
  // The block is raw memory, so each element is constructed in place to get its default field
  // values, such as null pointers and zero counts.
  for (int32_t i = 0; i < count; ++i) new (&objects[i]) GUIObject{};
  return objects;
}

// The sums are added to what ox and oy already hold, so callers start them at 0. Either pointer
// may be null.
void GUIParentOffset(const GUIObject* parent, int32_t* ox, int32_t* oy) {
  for (const GUIObject* p = parent; p != nullptr; p = p->parent) {
    if (ox != nullptr) *ox += p->x;
    if (oy != nullptr) *oy += p->y;
  }
}

GUIObject* GUIHitTestObject(GUIObject* object, int32_t px, int32_t py, int32_t* ox, int32_t* oy) {
  if (object == nullptr || !(object->flags & GUI_SELECTABLE)) return nullptr;
  int32_t x = 0, y = 0;
  GUIParentOffset(object->parent, &x, &y);
  // The offset is written even when the point then misses; it stays untouched only for a null or
  // unselectable object.
  if (ox != nullptr) *ox = x;
  if (oy != nullptr) *oy = y;
  return GPHitTest(object->items, object->itemcount, px, py, x + object->x, y + object->y) ? object : nullptr;
}

GUIObject* GUIHitTestMenu(GUIObject* objects, int32_t count, int32_t px, int32_t py, int32_t ox, int32_t oy,
                          int32_t* hitx, int32_t* hity) {
  if (objects == nullptr) return nullptr;
  // Drawing runs from first to last with children after their parent, so searching backwards and
  // children first finds the topmost object. An unselectable object also shuts out its children.
  for (int32_t i = count - 1; i >= 0; --i) {
    GUIObject* o = &objects[i];
    if (!(o->flags & GUI_SELECTABLE)) continue;
    if (GUIObject* hit = GUIHitTestMenu(o->children, o->childcount, px, py, ox + o->x, oy + o->y, hitx, hity)) {
      return hit;
    }
    if (GPHitTest(o->items, o->itemcount, px, py, ox + o->x, oy + o->y)) {
      if (hitx != nullptr) *hitx = ox;
      if (hity != nullptr) *hity = oy;
      return o;
    }
  }
  return nullptr;
}

int32_t GUIRectIntersect(const GUIRect* a, const GUIRect* b, GUIRect* out) {
  // Rectangles (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10). If they lie apart, out still
  // receives the result, with a low edge beyond the high one. The local copy lets out be the same
  // rectangle as a or b.
  GUIRect r{std::max(a->x0, b->x0), std::max(a->y0, b->y0), std::min(a->x1, b->x1), std::min(a->y1, b->y1)};
  if (out != nullptr) *out = r;
  return GUIRectEmpty(r) ? 0 : 1;
}

void GUIResetBounds(GUIObject* objects, int32_t count, int32_t ox, int32_t oy) {
  bounds(objects, count, ox, oy, true);
}

void GUIComputeBoundsTree(GUIObject* objects, int32_t count, int32_t ox, int32_t oy) {
  bounds(objects, count, ox, oy, false);
}

void GUIMarkOverlaps(GUIObject* levels, int32_t count) {
  // The reset has to come first: marking only sets the overlap flag, so marks from an earlier
  // layout would otherwise remain.
  GUIResetBounds(levels, count, 0, 0);
  markoverlaps(levels, count);
}

void GUISetFlagsTree(GUIObject* objects, int32_t count, int32_t bits, int32_t onlywithitems) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject* o = &objects[i];
    // The item test applies to each object by itself; children of a group without items are still
    // reached.
    if (!onlywithitems || (o->items != nullptr && o->itemcount > 0)) o->flags = static_cast<uint8_t>(o->flags | bits);
    GUISetFlagsTree(o->children, o->childcount, bits, onlywithitems);
  }
}

// Visibility is not checked here and the caller supplies the parent's offset; GUIRedrawObject does
// both for it.
void GUIDrawObject(GUIObject* object, int32_t ox, int32_t oy) {
  if (object == nullptr) return;
  BackPage page;
  drawobject(object, ox, oy);
}

void GUIRedrawObject(GUIObject* object) {
  if (object == nullptr || !(object->flags & GUI_VISIBLE)) return;
  int32_t ox = 0, oy = 0;
  GUIParentOffset(object->parent, &ox, &oy);
  GUIDrawObject(object, ox, oy);
}

void GUIRedrawList(GUIObject* objects, int32_t count) {
  if (objects == nullptr || count <= 0) return;
  int32_t ox = 0, oy = 0;
  // The first element's parent gives the offset for the whole array, so all elements must share
  // that parent.
  GUIParentOffset(objects[0].parent, &ox, &oy);
  BackPage page;
  redrawtree(objects, count, ox, oy);
}

void GUIRedrawRect(GUIObject* levels, int32_t count, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (layer().menu == nullptr) return;
  // Coordinates are held to the 16-bit range instead of wrapping: an x of -40000 becomes -32768.
  auto s16 = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); };
  const GUIRect clip{s16(x), s16(y), s16(x + w), s16(y + h)};
  BackPage page;
  GPRepaint(&clip);
  setclip(clip);
  if (levels != nullptr) {
    for (int32_t l = 0; l < count; ++l) {
      GUIObject* level = &levels[l];
      if (level->flags & GUI_VISIBLE) drawinrect(level->children, level->childcount, level->x, level->y, clip);
    }
  }
  resetcliprect();
  GUIZoneRect(clip);
}

void GUIRedrawScreen() {
  MainMenu* menu = layer().menu;
  if (menu == nullptr) return;
  // Depth counts open dialogs above the base level, so depth 0 still draws one level and depth 2
  // draws three, later ones on top.
  GUIRedrawRect(menu->levels, layer().depth + 1, 0, 0, 640, 480);
}

void GUIMoveObject(GUIObject* object, int32_t dx, int32_t dy) {
  if (object == nullptr) return;
  int32_t ox = 0, oy = 0;
  GUIParentOffset(object->parent, &ox, &oy);
  BackPage page;
  moveparts(object, ox, oy, dx, dy);
  // The position changes only after moveparts, which adds dx and dy itself; changing it earlier
  // would shift the drawing twice.
  object->x = static_cast<int16_t>(object->x + dx);
  object->y = static_cast<int16_t>(object->y + dy);
}

void GUIEraseList(GUIObject* objects, int32_t count) {
  if (objects == nullptr || count <= 0) return;
  BackPage page;
  erasetree(objects, count);
}

void GUIFreeObjects(GUIObject* objects, int32_t count) {
  if (objects == nullptr || count <= 0) return;
  // The focus first, wherever it lies: no handler may ever reach an object
  // of a freed array through the layer's focus.
  GUILayer& l = layer();
  if (l.focus != nullptr) {
    l.focus->state = GUI_STATE_NORMAL;
    l.focus = nullptr;
  }
  // Counted once per call, not per object. Only the block and what hangs below it are cleared, so
  // whoever frees a children array must also reset the parent's children and childcount.
  ++g_freegeneration;
  freetree(objects, count);
}

uint32_t GUIFreeGeneration() { return g_freegeneration; }

int32_t GUISendEvent(GUIObject* object, int32_t code) {
  if (object == nullptr) return 0;
  if (code == GUI_EV_HELD) return object->behaviour != nullptr ? object->behaviour(object, code) : 0;
  int32_t result = 0;
  if (object->behaviour != nullptr) result |= object->behaviour(object, code);
  // The callback runs even when the behaviour returned nonzero, so a nonzero result means at least
  // one of them handled the event.
  if (object->callback != nullptr) result |= object->callback(object, code);
  return result;
}

int32_t GUIDrawState(const GUIObject* object) {
  return (object->flags & GUI_DRAWFOCUSED) ? GUI_STATE_FOCUSED : object->state;
}

void GUIZoneRect(const GUIRect& r) {
  zonebegin();
  zoneextend(r.x0, r.y0);
  // zoneextend takes points that belong to the zone, hence the minus 1: (10, 20, 30, 40) adds the
  // corners (10, 20) and (29, 39).
  zoneextend(r.x1 - 1, r.y1 - 1);
}
