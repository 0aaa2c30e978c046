/*
 * Builds visible static objects and appends text items to objects that already exist. The
 * constructors reset the object through startstatic and hang a new item list on it; the connect
 * calls go through growitems, which swaps the list for a longer one. A pointer into an object's
 * items is therefore stale after an append. A failed allocation does not show in the return value,
 * so a caller has to look at items and itemcount.
 */
#include "gui/statictext.h"

#include "cmn/memory.h"

namespace {

void startstatic(GUIObject* object, int32_t x, int32_t y) {
  ObjectClear(object);
  object->kind = GUI_KIND_STATIC;
  object->state = GUI_STATE_NORMAL;
  object->flags = GUI_VISIBLE;
  object->x = static_cast<int16_t>(x);
  object->y = static_cast<int16_t>(y);
}

int32_t textobject(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t font, int32_t wrapwidth,
                   int32_t wrapheight) {
  if (object == nullptr) return 0;
  startstatic(object, x, y);
  GUIDrawItem* items = GPAllocList("text", 1);
  if (items == nullptr) return 0;
  object->items = items;
  object->itemcount = 1;
  GPText(&items[0], 0, text, font, GUI_WHITE, 0, wrapwidth, wrapheight);
  return 0;
}

// A copy of the object's items with room for extra more at the end; the
// old array's block is freed (its items' children move with them). Null
// and nothing changed when memory is short.
GUIDrawItem* growitems(GUIObject* object, int32_t extra) {
  // A null list counts as 0 items, whatever itemcount holds.
  const int32_t old = object->items != nullptr ? object->itemcount : 0;
  GUIDrawItem* items = GPAllocList("text connect", old + extra);
  if (items == nullptr) return nullptr;
  // Items are copied by value, text pointers included, and this has to happen before the old block
  // is freed below.
  for (int32_t i = 0; i < old; ++i) items[i] = object->items[i];
  if (object->items != nullptr) freeblock(object->items);
  object->items = items;
  object->itemcount = static_cast<int16_t>(old + extra);
  // The first new item: with 2 old items and 3 extra this is index 2 of 5.
  return items + old;
}

}  // namespace

int32_t ObjectClear(GUIObject* object) {
  if (object != nullptr) *object = GUIObject{};
  return 0;
}

int32_t ObjectsCreate(GUIObject* object, int32_t x, int32_t y, int32_t count) {
  if (object == nullptr) return 0;
  startstatic(object, x, y);
  // The count is set after the allocation has succeeded, so a failure leaves an empty object and
  // not a count over a null list.
  if (count > 0) {
    object->items = GPAllocList("GUI objs", count);
    if (object->items != nullptr) object->itemcount = static_cast<int16_t>(count);
  }
  return 0;
}

int32_t TextCreate(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t wrapwidth, int32_t wrapheight) {
  return textobject(object, text, x, y, 0, wrapwidth, wrapheight);
}

int32_t TextCreateMiddle(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t wrapwidth,
                         int32_t wrapheight) {
  return textobject(object, text, x, y, 4, wrapwidth, wrapheight);
}

int32_t TextConnect(GUIObject* object, const char* text, int32_t x, int32_t y) {
  if (object == nullptr) return 0;
  GUIDrawItem* item = growitems(object, 1);
  if (item == nullptr) return 0;
  GPText(item, 0, text, 0, GUI_WHITE, 0, 0, 0);
  item->x = static_cast<int16_t>(x);
  item->y = static_cast<int16_t>(y);
  return 0;
}

int32_t TextConnectStates(GUIObject* object, const char* text, int32_t x, int32_t y) {
  if (object == nullptr) return 0;
  GUIDrawItem* items = growitems(object, 3);
  if (items == nullptr) return 0;
  constexpr uint32_t kColour[3] = {GUI_WHITE, 0xFFFFFF50, 0xFFAA0000};
  constexpr int32_t kMask[3] = {GUI_STATE_NORMAL, GUI_STATE_FOCUSED, GUI_STATE_PRESSED};
  // The three items share one spot and one text; their state masks decide which of them is drawn.
  for (int32_t i = 0; i < 3; ++i) {
    GPText(&items[i], GP_HITTEST, text, 0, kColour[i], 0, 200, 50);
    items[i].statemask = static_cast<uint8_t>(kMask[i]);
    items[i].x = static_cast<int16_t>(x);
    items[i].y = static_cast<int16_t>(y);
  }
  return 0;
}
