/*
 * Scrolls a row of objects by moving their common container and switching flags on each object.
 * The index of the first visible object is the shared state: ScrollListSetPos and
 * ScrollListScrollEvent both change it and let scrollto apply it. Keyboard events enter through
 * ScrollListRowEvent, which may scroll by one before passing the event to the list's handlers.
 * Slider movement enters through ScrollListScrollEvent, which leaves the slider alone because it
 * has already moved.
 */
#include "gui/scrolllist.h"

#include <algorithm>

#include "gui/menu.h"
#include "gui/slider.h"
#include "gui/statictext.h"

namespace {

bool vertical(const GUIObject* list) { return (list->kindflags & 1) != 0; }

// Shows the objects of the window first..first + visible - 1; the others
// are hidden and unselectable.
void showwindow(GUIObject* list) {
  GUIObject* container = ScrollListContainer(list);
  // Both ends are inclusive: first 3 with 5 visible shows objects 3 to 7.
  const int32_t first = ScrollListFirst(list), last = first + ScrollListVisible(list) - 1;
  for (int32_t i = 0; i < container->childcount; ++i) {
    GUIObject& o = container->children[i];
    if (i < first || i > last) {
      o.flags &= static_cast<uint8_t>(~(GUI_VISIBLE | GUI_SELECTABLE));
    } else {
      o.flags |= GUI_VISIBLE | GUI_OVERLAP;
      if (!(o.flags & GUI_KEEPUNSELECTABLE)) o.flags |= GUI_SELECTABLE;
    }
  }
}

// Moves the container so that the first visible object lies at the list's
// position, shows the window, recomputes the bounds and, with redraw,
// repaints the list's rectangle over every open level.
void scrollto(GUIObject* list, int32_t redraw) {
  GUIObject* container = ScrollListContainer(list);
  if (container->children == nullptr || container->childcount <= 0) return;
  // Negating the object's own offset cancels it: if the first visible object sits at y 60, the
  // container goes to y -60 and that object lands on the list's origin.
  const GUIObject& first = container->children[ScrollListFirst(list)];
  if (vertical(list)) {
    container->y = static_cast<int16_t>(-first.y);
  } else {
    container->x = static_cast<int16_t>(-first.x);
  }
  showwindow(list);
  int32_t ox = 0, oy = 0;
  // The offset has to be read after the container has moved, otherwise the objects' bounds would
  // still describe the previous scroll position.
  GUIParentOffset(container, &ox, &oy);
  GUIComputeBoundsTree(container->children, container->childcount, ox, oy);
  if (redraw != 0) {
    int32_t lx = 0, ly = 0;
    GUIParentOffset(list, &lx, &ly);
    if (MainMenu* menu = GUIGetMenu()) {
      GUIRedrawRect(menu->levels, GUIGetMenuDepth(), lx, ly, ScrollListWidth(list), ScrollListHeight(list));
    }
  }
}

// Both handlers run even if the first returns nonzero; their results are combined bit by bit.
int32_t notify(GUIObject* list, int32_t code) {
  int32_t result = 0;
  if (list->behaviour != nullptr) result |= list->behaviour(list, code);
  if (list->callback != nullptr) result |= list->callback(list, code);
  return result;
}

}  // namespace

int32_t ScrollListCreate(GUIObject* list, GUIObject* objects, int32_t count, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t orientation, int32_t visible, int32_t withslider,
                         GUIHandler callback) {
  if (list == nullptr) return 1;
  ObjectClear(list);
  if (objects == nullptr) count = 0;
  count = std::max(count, 0);
  const bool v = orientation == SCROLLLIST_VERTICAL;
  const bool slider = withslider != 0 && visible < count;
  GUIObject* children = GUIAllocObjects("scroll list", slider ? 2 : 1);
  if (children == nullptr) return 1;
  int32_t result = 0;
  if (slider) {
    GUIObject& s = children[1];
    // The slider runs the full length of the list, 20 pixels beyond its far side. Its failure does
    // not stop the list from being built; it only shows up in the return value.
    result = v ? SliderCreate(&s, 1, width + 20, 0, height, count, visible, ScrollListScrollEvent)
               : SliderCreate(&s, 0, 0, height + 20, width, count, visible, ScrollListScrollEvent);
    s.parent = list;
  }
  list->kind = GUI_KIND_SCROLLLIST;
  list->state = GUI_STATE_NORMAL;
  list->flags = GUI_VISIBLE | GUI_SELECTABLE | GUI_GROUP;
  list->kindflags = v ? 1 : 0;
  list->x = static_cast<int16_t>(x);
  list->y = static_cast<int16_t>(y);
  list->children = children;
  list->childcount = slider ? 2 : 1;
  list->callback = callback;
  GUIObject& container = children[0];
  container.kind = GUI_KIND_GROUP;
  container.flags = GUI_VISIBLE | GUI_SELECTABLE | GUI_GROUP;
  container.children = count > 0 ? objects : nullptr;
  container.childcount = count;
  container.parent = list;

  GUIObject* previous = nullptr;
  const int32_t forward = v ? 2 : 1, back = v ? 0 : 3;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject& o = objects[i];
    o.behaviour = ScrollListRowEvent;
    o.parent = &container;
    o.flags |= GUI_OVERLAP;
    // This must be recorded before showwindow runs, because showwindow clears GUI_SELECTABLE on
    // objects outside the window and could not tell those from headings later.
    if (!(o.flags & GUI_SELECTABLE)) o.flags |= GUI_KEEPUNSELECTABLE;
    for (GUIObject*& n : o.neighbours) n = nullptr;
    // Headings are left out of the chain, so for a row, a heading and a row, the two rows link
    // directly to each other.
    if (o.flags & GUI_KEEPUNSELECTABLE) continue;
    if (previous != nullptr) {
      previous->neighbours[forward] = &o;
      o.neighbours[back] = previous;
    }
    previous = &o;
  }
  if (slider) {
    // The slider is reached to the right of a vertical list and below a horizontal one.
    const int32_t side = v ? 1 : 2, otherside = v ? 3 : 0;
    container.neighbours[side] = &children[1];
    children[1].neighbours[otherside] = &container;
  }
  ScrollListVisible(list) = std::min(visible, count);
  ScrollListTotal(list) = count;
  // The highest value first may take: 12 objects with 5 visible give 7, which shows objects 7 to
  // 11.
  ScrollListRange(list) = count - ScrollListVisible(list);
  ScrollListFirst(list) = 0;
  ScrollListWidth(list) = width;
  ScrollListHeight(list) = height;
  if (count > 0) showwindow(list);
  return result;
}

int32_t ScrollListSetPos(GUIObject* list, int32_t first, int32_t redraw) {
  if (list == nullptr || list->children == nullptr) return 1;
  first = std::clamp(first, 0, std::max(ScrollListRange(list), 0));
  if (first == ScrollListFirst(list)) return 0;
  ScrollListFirst(list) = first;
  scrollto(list, redraw);
  if (GUIObject* slider = ScrollListSlider(list)) {
    // SliderSetPos calls no handler, so this cannot come back through ScrollListScrollEvent.
    SliderSetPos(slider, first);
    if (redraw != 0 && slider->children != nullptr) GUIRedrawObject(&slider->children[0]);
  }
  return 0;
}

int32_t ScrollListScrollEvent(GUIObject* slider, int32_t) {
  if (slider == nullptr || slider->parent == nullptr) return 0;
  GUIObject* list = slider->parent;
  const int32_t value = std::clamp(SliderValue(slider), 0, std::max(ScrollListRange(list), 0));
  if (value != ScrollListFirst(list)) {
    ScrollListFirst(list) = value;
    scrollto(list, 1);
  }
  return 0;
}

int32_t ScrollListRowEvent(GUIObject* object, int32_t code) {
  if (object == nullptr || object->parent == nullptr || object->parent->parent == nullptr) return 999;
  GUIObject* container = object->parent;
  GUIObject* list = container->parent;
  if (code >= GUI_EV_UP && code <= GUI_EV_LEFT && container->children != nullptr) {
    // Keyboard steps past the window's ends scroll it by one object.
    const int32_t index = static_cast<int32_t>(object - container->children);
    const bool v = vertical(list);
    const bool back = v ? code == GUI_EV_UP : code == GUI_EV_LEFT;
    const bool forward = v ? code == GUI_EV_DOWN : code == GUI_EV_RIGHT;
    // Taken before any scrolling, so one key press moves the window by one object at most.
    const int32_t first = ScrollListFirst(list), last = first + ScrollListVisible(list) - 1;
    if (back && index == first && first > 0) ScrollListSetPos(list, first - 1, 1);
    if (forward && index == last && first < ScrollListRange(list)) ScrollListSetPos(list, first + 1, 1);
  }
  // The handlers run after the scroll, so they already see the new first object.
  return notify(list, code);
}
