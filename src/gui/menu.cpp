#include "gui/menu.h"

#include <algorithm>
#include <new>
#include <vector>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "gui/guikeys.h"
#include "gui/guimgr.h"
#include "gui/pointer.h"
#include "gui/widgets.h"
#include "sound/fesfx.h"

namespace {

constexpr int32_t kScanLeftShift = 42, kScanRightShift = 54;
// The focus was last moved by Tab (not by the pointer): Enter acts on it.
bool keyfocus = false;

// Tab: the focus moves to the next selectable object of the open level
// (step 1) or the previous one (step -1), wrapping round, groups entered,
// objects not in the normal state passed over; Enter then acts on the
// focus until the pointer moves.
void MENUFocusStep(MainMenu* menu, int32_t step);

GUILayer& layer() { return *GUIGetLayer(GUICurrentLayer()); }

// Handlers may free object arrays (a cancel that pops its dialog); after a
// handler ran, the toolkit touches its object again only when no array was
// freed meanwhile.
class StillAlive {
 public:
  StillAlive() : generation_(GUIFreeGeneration()) {}
  bool operator()() const { return GUIFreeGeneration() == generation_; }

 private:
  uint32_t generation_;
};

void playfocussound(const GUIObject* o) {
  if (o->focussound < 0) return;
  FESFXPlay(o->focussound == 0 ? 10 : o->focussound);
}

void playpresssound(const GUIObject* o) {
  if (o->presssound < 0) return;
  FESFXPlay(o->presssound);
}

// Sends code and redraws the object when nobody handled it (and it still
// exists).
void sendorredraw(GUIObject* o, int32_t code) {
  StillAlive alive;
  if (GUISendEvent(o, code) == 0 && alive()) GUIRedrawObject(o);
}

bool onobject(GUIObject* o, int32_t x, int32_t y) { return GUIHitTestObject(o, x, y, nullptr, nullptr) != nullptr; }

// The focus moves from the current focus (if any) to target: events 15 and
// 14, the focus sound, redraws where nobody handled them.
void movefocus(GUIObject* target) {
  GUILayer& l = layer();
  if (GUIObject* old = l.focus) {
    old->state = GUI_STATE_NORMAL;
    StillAlive alive;
    const int32_t handled = GUISendEvent(old, GUI_EV_UNFOCUS);
    if (!alive()) return;
    if (handled == 0) GUIRedrawObject(old);
  }
  target->state = GUI_STATE_FOCUSED;
  l.focus = target;
  playfocussound(target);
  sendorredraw(target, GUI_EV_FOCUS);
}

void clearlevelkinddata(GUIObject& level) { level.kinddata = GUIKindData{}; }

}  // namespace

// ---- menus and focus -------------------------------------------------------------

MainMenu* MENUAllocate(GUIObject* objects, int32_t count) {
  void* block = allocblock("main menu", static_cast<int32_t>(sizeof(MainMenu)), memdefaultflags);
  if (block == nullptr) return nullptr;
  auto* menu = new (block) MainMenu{};
  for (int32_t i = 0; i < MENU_LEVELS; ++i) {
    menu->levels[i].identifier = i;
    menu->levels[i].kind = GUI_KIND_GROUP;
  }
  GUIObject& base = menu->levels[0];
  base.state = GUI_STATE_NORMAL;
  base.flags = MENU_LEVEL_ACTIVE;
  base.children = objects;
  base.childcount = objects != nullptr ? count : 0;
  return menu;
}

MainMenu* GUICreateMenu(GUIObject* objects, int32_t count) {
  MainMenu* menu = MENUAllocate(objects, count);
  if (menu == nullptr) return nullptr;
  layer().depth = 0;
  GUISetMenu(menu);
  GUIMarkOverlaps(menu->levels, 1);
  return menu;
}

void GUISetMenu(MainMenu* menu) {
  GUILayer& l = layer();
  if (menu == l.menu) return;
  l.menu = menu;
  l.focus = nullptr;
}

MainMenu* GUIGetMenu() { return layer().menu; }

int32_t GUIGetMenuDepth() { return layer().depth + 1; }

GUIObject* GUIGetFocus() { return layer().focus; }

void GUISetFocus(MainMenu* menu, GUIObject* object) {
  GUILayer& l = layer();
  if (menu == l.menu && l.focus != nullptr && l.focus->state != GUI_STATE_NORMAL) l.focus->state = GUI_STATE_NORMAL;
  l.menu = menu;
  l.focus = object;
  if (object != nullptr) object->state = GUI_STATE_FOCUSED;
}

// ---- dialog levels ---------------------------------------------------------------

int32_t GUIPushDialog(GUIObject* objects, int32_t count, GUIObject* focus, void* userdata, GUIDialogClose close) {
  GUILayer& l = layer();
  MainMenu* menu = l.menu;
  if (objects == nullptr || menu == nullptr || l.depth >= MENU_LEVELS - 1) return 1;
  ++l.depth;
  GUIObject& top = menu->levels[l.depth];
  top.children = objects;
  top.childcount = count;
  top.flags = MENU_LEVEL_DIALOG;
  menu->levels[l.depth - 1].flags = MENU_LEVEL_COVERED;
  top.kinddata.ptr[0] = l.focus;
  top.kinddata.ptr[1] = userdata;
  top.kinddata.close = close;
  GUISetFocus(menu, focus);
  GUIMarkOverlaps(menu->levels, l.depth + 1);
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  BackdropDialogFlag(0);
  return 0;
}

int32_t GUIPopDialog(int32_t result) {
  GUILayer& l = layer();
  MainMenu* menu = l.menu;
  if (menu == nullptr || l.depth <= 0) return 1;
  GUIObject& top = menu->levels[l.depth];
  --l.depth;
  // The close callback sees the dialog's objects still alive.
  if (top.kinddata.close != nullptr) top.kinddata.close(top.kinddata.ptr[1], result);
  GUIFreeObjects(top.children, top.childcount);
  top.children = nullptr;
  top.childcount = 0;
  top.flags = 0;
  menu->levels[l.depth].flags = MENU_LEVEL_ACTIVE;
  GUISetFocus(menu, static_cast<GUIObject*>(top.kinddata.ptr[0]));
  clearlevelkinddata(top);
  GUIMarkOverlaps(menu->levels, l.depth + 1);
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  if (l.depth == 0) BackdropDialogFlag(1);
  RemoveProcessCallback(GUIPopDialog, result);
  return 0;
}

void GUILeaveScreen() {
  ScreenCleanup();
  PTRPopLimits();
  PTRPopLimits();
  PTRPopLimits();
  if (MainMenu* menu = layer().menu) GUIFreeObjects(menu->levels, MENU_LEVELS);
  GUISetFocus(nullptr, nullptr);
}

// ---- the input filter ----------------------------------------------------------------

int32_t MENUInputFilter(GUIEvent* event) {
  GUILayer& l = layer();
  MainMenu* menu = l.menu;
  if (menu == nullptr || event == nullptr) return 0;
  const int32_t n = l.depth + 1;
  switch (event->kind) {
    case GUI_EVK_KEY:
      if (event->a == GUI_KEY_ENTER && keyfocus) {
        // The focus came from Tab: Enter acts on it wherever the pointer is.
        if (event->code & GUI_EVC_PRESS) {
          MENUKeySelect(menu);
        } else if (event->code & GUI_EVC_RELEASE) {
          MENUKeyRelease(menu);
        }
      } else if (event->a == GUI_KEY_TAB) {
        if (event->code & GUI_EVC_PRESS) MENUFocusStep(menu, keydown(kScanLeftShift) || keydown(kScanRightShift) ? -1 : 1);
      } else if (event->a == GUI_KEY_ENTER) {
        // Enter acts on the object under the pointer.
        int32_t buttons = 0, x = -1, y = -1;
        PTRGetState(&buttons, &x, &y);
        if (event->code & GUI_EVC_PRESS) {
          MENUMousePress(menu, n, x, y);
        } else if (event->code & GUI_EVC_RELEASE) {
          MENUMouseRelease(menu, n, x, y);
        }
      } else if (event->a == GUI_KEY_ESCAPE && (event->code & GUI_EVC_PRESS)) {
        // One keystroke cancels once (auto-repeats again); the release
        // would close a second dialog level.
        MENUCancel(menu, GUI_EV_CANCEL);
      }
      break;
    case GUI_EVK_MOUSE:
      // The pointer takes the focus back from the keyboard.
      keyfocus = false;
      if (event->code & GUI_EVC_MOVE) MENUMouseMove(menu, n, event->b, event->c);
      if (event->code & GUI_EVC_PRESS) {
        if (event->a == 2) {
          MENUMouseButton2(menu, n, event->b, event->c);
        } else {
          MENUMousePress(menu, n, event->b, event->c);
        }
      } else if (event->code & GUI_EVC_RELEASE) {
        MENUMouseRelease(menu, n, event->b, event->c);
      }
      break;
    case GUI_EVK_REDRAW:
      GUIRedrawRect(menu->levels, n, event->code, event->a, event->b, event->c);
      break;
    default: break;
  }
  return 0;
}

void MENUMouseMove(MainMenu* menu, int32_t n, int32_t x, int32_t y) {
  GUISetMenu(menu);
  GUILayer& l = layer();
  if (menu == nullptr) return;
  if (l.focus == nullptr || !onobject(l.focus, x, y)) {
    GUIObject* hit = GUIHitTestMenu(menu->levels, n, x, y, 0, 0, nullptr, nullptr);
    if (hit != nullptr && hit->state == GUI_STATE_NORMAL) {
      StillAlive alive;
      movefocus(hit);
      if (!alive()) return;
    }
  }
  GUIObject* f = l.focus;
  if (f != nullptr && f->state == GUI_STATE_PRESSED) {
    StillAlive alive;
    if (GUISendEvent(f, GUI_EV_HELD) != 0 || !alive()) return;
    if (!onobject(f, x, y)) {
      f->state = GUI_STATE_FOCUSED;
      GUIRedrawObject(f);
    }
  }
}

void MENUMousePress(MainMenu* menu, int32_t, int32_t x, int32_t y) {
  GUISetMenu(menu);
  GUIObject* f = layer().focus;
  if (f == nullptr || !onobject(f, x, y)) return;
  playpresssound(f);
  f->state = GUI_STATE_PRESSED;
  sendorredraw(f, GUI_EV_PRESS);
}

void MENUMouseButton2(MainMenu* menu, int32_t, int32_t x, int32_t y) {
  GUISetMenu(menu);
  GUIObject* f = layer().focus;
  if (f == nullptr || !onobject(f, x, y)) return;
  if (GUISendEvent(f, GUI_EV_BUTTON2) == 0) FESFXPlay(1);
}

void MENUMouseRelease(MainMenu* menu, int32_t, int32_t, int32_t) {
  GUISetMenu(menu);
  GUIObject* f = layer().focus;
  if (f == nullptr) return;
  f->state = GUI_STATE_FOCUSED;
  sendorredraw(f, GUI_EV_RELEASE);
}

void MENUCancel(MainMenu* menu, int32_t code) {
  GUISetMenu(menu);
  GUIObject* f = layer().focus;
  if (f == nullptr) return;
  if (GUISendEvent(f, code) == 0) FESFXPlay(2);
}

// ---- keyboard navigation -------------------------------------------------------------

void MENUKeySelect(MainMenu* menu) {
  GUISetMenu(menu);
  GUIObject* f = layer().focus;
  if (f == nullptr) return;
  playpresssound(f);
  f->state = GUI_STATE_PRESSED;
  sendorredraw(f, GUI_EV_PRESS);
}

void MENUKeyRelease(MainMenu* menu) {
  GUISetMenu(menu);
  GUIObject* f = layer().focus;
  if (f == nullptr) return;
  f->state = GUI_STATE_FOCUSED;
  sendorredraw(f, GUI_EV_RELEASE);
}

void MENUKeyMove(MainMenu* menu, int32_t direction) {
  GUISetMenu(menu);
  if (direction < 0 || direction > 3) return;
  GUIObject* f = layer().focus;
  if (f == nullptr) return;
  StillAlive alive;
  if (GUISendEvent(f, direction) != 0 || !alive()) return;
  GUIObject* target = MENUFindLinked(f, direction);
  if (target != nullptr && (target->flags & GUI_GROUP)) target = MENUFindNeighbour(target, direction);
  if (target == nullptr || target == f) return;
  movefocus(target);
}

void MENUKeyEvent(MainMenu* menu, int32_t key) {
  GUISetMenu(menu);
  GUIObject* f = layer().focus;
  if (f == nullptr) return;
  StillAlive alive;
  const int32_t handled = f->behaviour != nullptr ? f->behaviour(f, key + 4) : 0;
  if (handled == 0 && alive()) GUIRedrawObject(f);
}

namespace {

// The selectable objects of a level in their order, groups entered.
void selectables(GUIObject* objects, int32_t count, std::vector<GUIObject*>& out) {
  for (int32_t i = 0; i < count && objects != nullptr; ++i) {
    GUIObject* o = &objects[i];
    if (!(o->flags & GUI_SELECTABLE)) continue;
    if ((o->flags & GUI_GROUP) && o->children != nullptr && o->childcount > 0) {
      selectables(o->children, o->childcount, out);
    } else {
      out.push_back(o);
    }
  }
}

void MENUFocusStep(MainMenu* menu, int32_t step) {
  GUISetMenu(menu);
  if (menu == nullptr || (step != 1 && step != -1)) return;
  GUILayer& l = layer();
  if (l.depth < 0 || l.depth >= MENU_LEVELS) return;
  GUIObject& level = menu->levels[l.depth];
  std::vector<GUIObject*> order;
  selectables(level.children, level.childcount, order);
  if (order.empty()) return;
  const auto n = static_cast<int32_t>(order.size());
  const auto at = std::find(order.begin(), order.end(), l.focus);
  // Without a focus on this level Tab starts at the first object,
  // Shift+Tab at the last.
  int32_t i = at != order.end() ? static_cast<int32_t>(at - order.begin()) : (step > 0 ? n - 1 : 0);
  for (int32_t tries = 0; tries < n; ++tries) {
    i = (i + n + step) % n;
    GUIObject* target = order[static_cast<size_t>(i)];
    if (target == l.focus) break;
    // A disabled or pressed object is passed over.
    if (target->state != GUI_STATE_NORMAL) continue;
    movefocus(target);
    break;
  }
  keyfocus = true;
}

}  // namespace

GUIObject* MENUFindLinked(GUIObject* object, int32_t direction) {
  if (direction < 0 || direction > 3) return nullptr;
  for (GUIObject* o = object; o != nullptr; o = o->parent) {
    if (o->neighbours[direction] != nullptr) return o->neighbours[direction];
  }
  return nullptr;
}

GUIObject* MENUFindNeighbour(GUIObject* group, int32_t direction) {
  if (group == nullptr) return nullptr;
  GUIObject* best = nullptr;
  for (int32_t i = 0; i < group->childcount && group->children != nullptr; ++i) {
    GUIObject* c = &group->children[i];
    if (!(c->flags & GUI_SELECTABLE)) continue;
    if (best == nullptr) {
      best = c;
      continue;
    }
    // Nearest to the side entered from; the first child wins ties.
    bool better = false;
    switch (direction) {
      case 0: better = c->y > best->y; break;  // entered from below
      case 1: better = c->x < best->x; break;  // from the left
      case 2: better = c->y < best->y; break;  // from above
      case 3: better = c->x > best->x; break;  // from the right
      default: break;
    }
    if (better) best = c;
  }
  if (best == nullptr) return group;
  if (best->flags & GUI_GROUP) return MENUFindNeighbour(best, direction);
  return best;
}
