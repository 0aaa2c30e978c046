// The in-game GUI manager (UGI*): the process table, the input handlers and
// the two sides' menus, focus moves, and drawing object trees into panel
// surfaces shown as display-manager overlays.
#include <array>
#include <mutex>
#include <vector>

#include "arena/replay.h"
#include "cmn/memory.h"
#include "graphics/overlays.h"
#include "graphics/windows.h"
#include "gui/ugi.h"
#include "gui/ugi_testseam.h"
#include "ingame/ingame.h"
#include "match/calltrace.h"
#include "match/control.h"
#include "net/netclient.h"
#include "sound/audiolayer.h"

namespace {

constexpr int kMasterSlots = kUGIProcesses + 1;  // the last slot stays empty
constexpr int32_t kSfxBank = 2;

struct Slot {
  UGIProcess operation = nullptr;
  intptr_t argument = 0;
};

// The process table. Every field is guarded by tablelock: the controller
// sampler adds processes from the secondary timer thread while the main
// thread removes them and refreshes the working copy.
struct ProcessTable {
  // The master slots are the real contents; the working slots are what the frame's walk reads.
  // Additions go to the master alone, and a nonzero change count makes the next UGIRunProcesses
  // copy it over.
  std::array<Slot, kMasterSlots> master{};
  std::array<Slot, kMasterSlots> working{};
  int32_t count = 0;
  uint8_t changes = 0;
};

std::mutex tablelock;
ProcessTable table;

struct Side {
  MainMenu* menu = nullptr;
  GUIObject* focus = nullptr;
  int32_t depth = 0;
};

// Main thread only.
struct ManagerState {
  // Handlers are packed from slot 0, and the extra last slot stays null.
  std::array<UGIInputHandler, kUGIInputs + 1> inputs{};
  Side home;
  Side away;
};
ManagerState ugi;

// The count is always what the slots hold, never a running tally that an
// interleaved add and clear could leave wrong. Called under tablelock.
void recount() {
  int32_t n = 0;
  for (const Slot& s : table.master) n += s.operation != nullptr ? 1 : 0;
  table.count = n;
}

// Removes the matching slots from both copies. Called under tablelock.
template <typename Match>
void removeslots(Match match) {
  // Emptying both copies keeps them in step, so a removal need not raise the change count, and a
  // process removed during the walk is gone before its slot is reached.
  for (int i = 0; i < kMasterSlots; ++i) {
    if (table.master[i].operation != nullptr && match(table.master[i])) table.master[i] = Slot{};
    if (table.working[i].operation != nullptr && match(table.working[i])) table.working[i] = Slot{};
  }
  recount();
}

void clearinputs() { ugi.inputs.fill(nullptr); }

// The link-lost step of network play: once the link is lost (and no replay
// holds the screen), the pause menu is closed and opened again in its
// link-lost form, exactly once.
void linklost() {
  // The lost-link value goes from 0 to 1 when the loss is first seen and to 2 once handled. It
  // stays at 1 over as many frames as a replay check holds, so the step is delayed, not dropped.
  if (NGCTimedOut() && PAUSELostLink() == 0) PAUSESetLostLink(1);
  if (PAUSELostLink() != 1 || RPInPlayback() || RPMIsOpen()) return;
  PAUSEHideWaitBox();
  PAUSEClose();
  // Clearing has to come before the add, or it would wipe PAUSEOpen too. It also drops the input
  // handlers, so none of the old ones sees this frame's command.
  UGIClearProcesses();
  UGIAddProcess(PAUSEOpen, 1);
  PAUSESetLostLink(2);
}

// Hands the command to each input handler once, in slot order; a handler
// may remove itself or others while it runs.
void runinputs(uint32_t command) {
  std::array<UGIInputHandler, kUGIInputs> called{};
  int32_t n = 0;
  // Each round searches again from slot 0, because a removal moves later handlers down. With A, B,
  // C, if A removes itself then B lands in slot 0; a plain index walk would go on to slot 1 and
  // miss B.
  for (;;) {
    UGIInputHandler next = nullptr;
    for (int i = 0; i < kUGIInputs && ugi.inputs[i] != nullptr; ++i) {
      bool done = false;
      for (int32_t j = 0; j < n; ++j) done = done || called[j] == ugi.inputs[i];
      if (!done) {
        next = ugi.inputs[i];
        break;
      }
    }
    // At most four calls are made per command, so handlers that keep adding others cannot prolong
    // the loop. A handler added meanwhile still gets the command if fewer than four have run.
    if (next == nullptr || n == kUGIInputs) return;
    called[n++] = next;
    next(command);
  }
}

int32_t sendboth(GUIObject* object, int32_t code) {
  // A nonzero result from either handler means the event was dealt with, and callers then skip
  // their redraw. The object is read again after the behaviour, so the behaviour must not free it;
  // a callback that frees it must return nonzero.
  int32_t result = 0;
  if (object->behaviour != nullptr) result |= object->behaviour(object, code);
  if (object->callback != nullptr) result |= object->callback(object, code);
  return result;
}

// Sets the state and sends the event; redraws when nobody else did.
void statechange(GUIObject* object, uint8_t state, int32_t code) {
  // The state is set before the event so that both handlers already see the new one.
  object->state = state;
  if (sendboth(object, code) == 0) UGIDrawTree(object);
}

int32_t drawstate(const GUIObject* object) {
  // The flag forces the focused look while leaving the stored state alone.
  return (object->flags & GUI_DRAWFOCUSED) != 0 ? GUI_STATE_FOCUSED : object->state;
}

// Among the group's selectable children, the one nearest the side entered
// from; descends into groups; null when there is none.
GUIObject* findneighbour(GUIObject* group, int32_t direction) {
  for (int depth = 0; group != nullptr && depth < 64; ++depth) {
    GUIObject* pick = nullptr;
    // Moving up or left enters a group from its far end, so the largest coordinate wins; down or
    // right takes the smallest. With children at y 10, 40 and 70, up picks 70 and down picks 10.
    // The start values mean that up or left passes over positions of -1000 or less, and down or
    // right those of 1000 or more. On a tie the earlier child stays.
    int32_t best = (direction == GUI_EV_UP || direction == GUI_EV_LEFT) ? -1000 : 1000;
    for (int32_t i = 0; i < group->childcount && group->children != nullptr; ++i) {
      GUIObject& c = group->children[i];
      if ((c.flags & GUI_SELECTABLE) == 0) continue;
      const int32_t v = (direction == GUI_EV_UP || direction == GUI_EV_DOWN) ? c.y : c.x;
      const bool better = (direction == GUI_EV_UP || direction == GUI_EV_LEFT) ? v > best : v < best;
      if (better) {
        best = v;
        pick = &c;
      }
    }
    // A picked group is searched in turn. If it has no selectable child the result is null; its
    // siblings are not tried instead.
    if (pick == nullptr || (pick->flags & GUI_GROUP) == 0) return pick;
    group = pick;
  }
  return nullptr;
}

// Effects of bank slot 2 asked for, kept for tests (the audio layer does
// not record them).
std::vector<int32_t> sounds;

void playsound(int32_t effect) {
  if (sounds.size() < 256) sounds.push_back(effect);
  AUDSFXPlayBank(kSfxBank, effect);
}

void playfocussound(const GUIObject* object) {
  // A negative value silences the object, 0 means the standard focus effect, and a positive value
  // names its own effect.
  if (object->focussound < 0) return;
  playsound(object->focussound == 0 ? UGI_SFX_FOCUS : object->focussound);
}

// Selects a panel's surface for drawing and puts the previous drawing
// window back afterwards.
class SurfaceSelect {
 public:
  explicit SurfaceSelect(WIND* surface) {
    savewindowstate(&saved_);
    setwindow(surface);
  }
  ~SurfaceSelect() { restorewindowstate(&saved_); }
  // A copy would restore the saved window a second time, possibly over one selected since.
  SurfaceSelect(const SurfaceSelect&) = delete;
  SurfaceSelect& operator=(const SurfaceSelect&) = delete;

 private:
  WindowState saved_{};
};

// Adds the panel's overlay the first time, refreshes it afterwards when
// the panel asks for it. A refused overlay is not marked as added.
void showpanel(GUIObject* panel, int32_t x, int32_t y) {
  // The pixel address identifies the overlay when it is added, updated and removed, so a panel
  // must keep its surface while the overlay is up.
  const uint8_t* bitmap = panel->surface->pixelbase;
  if ((panel->kindflags & UGI_KF_OVERLAYADDED) == 0) {
    // Kind flags 0x44 hold the refresh bit and index 2 (0x44 >> 5), which gives overlay flags
    // 0x10. Once the overlay is accepted they become 0x46, and later draws take the update branch.
    const uint32_t flags = UGIOverlayFlags(panel->kindflags >> UGI_KF_INDEXSHIFT);
    if (DMAddOverlay(x, y, bitmap, flags) != 0) panel->kindflags |= UGI_KF_OVERLAYADDED;
  } else if ((panel->kindflags & UGI_KF_REFRESH) != 0) {
    DMUpdateOverlay(bitmap);
  }
}

void refreshpanel(const GUIObject* panel) {
  // A child may be redrawn before its panel has been shown. The pixels then just wait in the
  // surface until showpanel adds the overlay.
  if ((panel->kindflags & UGI_KF_OVERLAYADDED) != 0) DMUpdateOverlay(panel->surface->pixelbase);
}

void setmenu(Side& side, MainMenu* menu, GUIObject* focus) {
  // The old focus is written to only while its menu stays current. With a different menu it is
  // left untouched, since its object may already have been freed.
  if (menu == side.menu && side.focus != nullptr && side.focus->state != GUI_STATE_NORMAL) {
    side.focus->state = GUI_STATE_NORMAL;
  }
  side.menu = menu;
  side.focus = focus;
  if (focus != nullptr) focus->state = GUI_STATE_FOCUSED;
}

void setmenuonly(Side& side, MainMenu* menu) {
  if (menu != side.menu) side.focus = nullptr;
  side.menu = menu;
}

void closemenu(Side& side, bool away) {
  // All levels are freed, not just the open ones, and UGIFreeObjects hands the levels array back
  // as a block; no separate free of the menu follows. The side's pointers are cleared afterwards
  // because the levels are reached through them.
  if (side.menu != nullptr) UGIFreeObjects(side.menu->levels, MENU_LEVELS);
  if (away) {
    UGISetAwayMenu(nullptr, nullptr);
  } else {
    UGISetHomeMenu(nullptr, nullptr);
  }
}

void redrawmenu(const Side& side) {
  if (side.menu != nullptr) UGIDrawMenu(side.menu->levels, side.depth + 1, 0, 0);
}

}  // namespace

// ---- processes and input handlers -------------------------------------------------

void UGIInit() {
  sounds.clear();
  ugi.home = Side{};
  ugi.away = Side{};
  UGIClearProcesses();
}

void UGIResetState() { UGIInit(); }

void UGIAddProcess(UGIProcess operation, intptr_t argument) {
  if (operation == nullptr) return;
  std::lock_guard guard(tablelock);
  if (table.count >= kUGIProcesses) return;
  // The search goes on past the first gap, because the same pair may sit further along. With slot
  // 0 empty and the pair in slot 1, stopping early would queue it twice.
  Slot* free = nullptr;
  for (int i = 0; i < kUGIProcesses; ++i) {
    Slot& s = table.master[i];
    if (s.operation == nullptr) {
      if (free == nullptr) free = &s;
    } else if (s.operation == operation && s.argument == argument) {
      return;
    }
  }
  if (free == nullptr) return;
  *free = Slot{operation, argument};
  recount();
  // This makes the next frame refresh its working copy; a walk already under way does not see the
  // new pair.
  ++table.changes;
}

void UGIRemoveProcess(UGIProcess operation, intptr_t argument) {
  std::lock_guard guard(tablelock);
  removeslots([&](const Slot& s) { return s.operation == operation && s.argument == argument; });
}

void UGIRemoveProcessFn(UGIProcess operation) {
  std::lock_guard guard(tablelock);
  removeslots([&](const Slot& s) { return s.operation == operation; });
}

void UGIClearProcesses() {
  {
    std::lock_guard guard(tablelock);
    // The working copy too: a process cleared during the walk is not run.
    for (Slot& s : table.master) s.operation = nullptr;
    for (Slot& s : table.working) s.operation = nullptr;
    recount();
    ++table.changes;
  }
  // The handlers belong to the main thread and are not covered by the lock, so this function must
  // be called there.
  clearinputs();
}

void UGIRunProcesses() {
  CallTrace("UGIRunProcesses");
  // The order matters: the link step and the input handlers run before the table is copied, so a
  // process they add already runs in this frame.
  linklost();
  int command = 0;
  if (CTRLGetCommand(&command) != 0) runinputs(static_cast<uint32_t>(command));
  int32_t count = 0;
  {
    std::lock_guard guard(tablelock);
    count = table.count;
    if (table.changes != 0) {
      for (int i = 0; i < kUGIProcesses; ++i) table.working[i] = table.master[i];
      table.changes = 0;
    }
  }
  int32_t calls = 0;
  // The count allows an early end: with processes in slots 0, 4 and 7 the walk stops after slot 7.
  // If some are removed on the way, the count is not reached and the walk runs through all 16
  // slots.
  for (int i = 0; i < kUGIProcesses && calls < count; ++i) {
    Slot s;
    {
      std::lock_guard guard(tablelock);
      s = table.working[i];
    }
    // The lock is not held while a process runs: processes add and remove
    // processes.
    if (s.operation == nullptr) continue;
    ++calls;
    // Removal goes by value, so a process that adds its own pair again and then returns 0 is still
    // taken out. The same operation under another argument stays.
    if (s.operation(s.argument) == 0) UGIRemoveProcess(s.operation, s.argument);
  }
}

void UGIAddInput(UGIInputHandler handler) {
  if (handler == nullptr) return;
  for (int i = 0; i < kUGIInputs; ++i) {
    if (ugi.inputs[i] == handler) return;
  }
  // With all four slots taken the handler is silently ignored.
  for (int i = 0; i < kUGIInputs; ++i) {
    if (ugi.inputs[i] == nullptr) {
      ugi.inputs[i] = handler;
      return;
    }
  }
}

void UGIRemoveInput(UGIInputHandler handler) {
  // Kept handlers are copied down over the removed one: A, B, C without A becomes B, C, and
  // everything from there to the extra slot is set to null.
  int out = 0;
  for (int i = 0; i < kUGIInputs; ++i) {
    if (ugi.inputs[i] != handler) ugi.inputs[out++] = ugi.inputs[i];
  }
  while (out <= kUGIInputs) ugi.inputs[out++] = nullptr;
}

int32_t UGIMenuInput(uint32_t command) {
  // These are references to the stored focus, so assigning a move's result changes the side's
  // focus directly.
  GUIObject*& home = ugi.home.focus;
  GUIObject*& away = ugi.away.focus;
  const int32_t code = static_cast<int32_t>(command);
  if (command <= 3) {
    home = UGIMoveFocus(home, code);
  } else if (command <= 11) {
    UGIPassButton(home, code);
  } else if (command == 12) {
    UGIPress(home);
  } else if (command == 13) {
    UGIRelease(home);
  } else if (command == 18 || (command >= 27 && command <= 34)) {
    // Codes 27-34 belong to the home side even though they lie above the away directions; 35-42
    // belong to the away side. The cancel effect plays even when the side has no focus.
    playsound(UGI_SFX_CANCEL);
    UGIPassButton(home, code);
  } else if (command >= 20 && command <= 23) {
    // Away directions are shifted down to the common 0-3, so command 22 moves down (2). Other away
    // codes are passed on unshifted. Codes 14-17, 19 and those above 42 do nothing.
    away = UGIMoveFocus(away, code - 20);
  } else if (command == 24) {
    UGIPress(away);
  } else if (command == 25) {
    UGIRelease(away);
  } else if (command == 26 || (command >= 35 && command <= 42)) {
    playsound(UGI_SFX_CANCEL);
    UGIPassButton(away, code);
  }
  return 0;
}

// ---- menus and focus ------------------------------------------------------------

MainMenu* UGICreateMenu(GUIObject* objects, int32_t count) {
  MainMenu* menu = MENUAllocate(objects, count);
  if (menu == nullptr) return nullptr;
  GUIObject& base = menu->levels[0];
  // Offsets and the search for a surface climb the parent links, so the top objects must point at
  // the level that holds them.
  for (int32_t i = 0; i < base.childcount; ++i) objects[i].parent = &base;
  ugi.home.depth = 0;
  return menu;
}

void UGISetHomeMenu(MainMenu* menu, GUIObject* focus) { setmenu(ugi.home, menu, focus); }
void UGISetAwayMenu(MainMenu* menu, GUIObject* focus) { setmenu(ugi.away, menu, focus); }
void UGISetHomeMenuOnly(MainMenu* menu) { setmenuonly(ugi.home, menu); }
void UGISetAwayMenuOnly(MainMenu* menu) { setmenuonly(ugi.away, menu); }
MainMenu* UGIGetHomeMenu() { return ugi.home.menu; }
MainMenu* UGIGetAwayMenu() { return ugi.away.menu; }
GUIObject* UGIGetHomeFocus() { return ugi.home.focus; }
GUIObject* UGIGetAwayFocus() { return ugi.away.focus; }
int32_t UGIGetHomeDepth() { return ugi.home.depth + 1; }
int32_t UGIGetAwayDepth() { return ugi.away.depth + 1; }
void UGICloseHomeMenu() { closemenu(ugi.home, false); }
void UGICloseAwayMenu() { closemenu(ugi.away, true); }

GUIObject* UGIMoveFocus(GUIObject* object, int32_t direction) {
  if (object == nullptr) return nullptr;
  if (direction < GUI_EV_UP || direction > GUI_EV_LEFT) return object;
  // The object gets the direction first, and when it consumes it there is neither sound nor move.
  // Otherwise the focus effect plays even if no target is found.
  if (sendboth(object, direction) != 0) return object;  // consumed (a selector, a list row)
  playfocussound(object);
  GUIObject* target = MENUFindLinked(object, direction);
  // A link may lead to a group, which is resolved to one of its members. A group with nothing
  // selectable gives null, and the focus stays where it was.
  if (target != nullptr && (target->flags & GUI_GROUP) != 0) target = findneighbour(target, direction);
  if (target == nullptr) return object;
  // The old object is told that it lost the focus before the new one is told that it gained it.
  statechange(object, GUI_STATE_NORMAL, GUI_EV_UNFOCUS);
  statechange(target, GUI_STATE_FOCUSED, GUI_EV_FOCUS);
  return target;
}

int32_t UGIPress(GUIObject* object) {
  if (object == nullptr) return 0;
  if (object->presssound >= 0) playsound(UGI_SFX_PRESS);
  object->state = GUI_STATE_PRESSED;
  const int32_t result = sendboth(object, GUI_EV_PRESS);
  // After a nonzero result the object is not touched again, so a callback that closes the menu
  // must return nonzero.
  if (result == 0) UGIDrawTree(object);
  return result;
}

int32_t UGIRelease(GUIObject* object) {
  if (object == nullptr) return 0;
  // A released object still holds the focus, so it goes back to the focused state, not to normal.
  object->state = GUI_STATE_FOCUSED;
  const int32_t result = sendboth(object, GUI_EV_RELEASE);
  if (result == 0) UGIDrawTree(object);
  return result;
}

int32_t UGIPassButton(GUIObject* object, int32_t code) {
  if (object == nullptr) return 0;
  // Codes up to 127 pass unchanged, which covers all the menu commands; 200 would arrive as -56.
  const int32_t c = static_cast<int8_t>(code);
  const int32_t behaviour = object->behaviour != nullptr ? object->behaviour(object, c) : 0;
  if (object->callback != nullptr) return object->callback(object, c);
  return behaviour;
}

int32_t UGIPassEvent(GUIObject* object, int32_t code) {
  if (object == nullptr) return 0;
  const int32_t result = sendboth(object, code);
  if (result == 0) UGIDrawTree(object);
  return result;
}

int32_t UGIPassCommand(GUIObject* object, int32_t code) { return UGIPassEvent(object, code); }

// ---- drawing and freeing ----------------------------------------------------------

uint32_t UGIOverlayFlags(int32_t index) {
  // Each bit of the index selects one flag: bit 0 gives 0x08, bit 1 gives 0x10 and bit 2 gives
  // 0x40. Index 5 therefore gives 0x48.
  static constexpr uint32_t kFlags[8] = {0, 8, 0x10, 0x18, 0x40, 0x48, 0x50, 0x58};
  return kFlags[index & 7];
}

void UGIParentOffset(const GUIObject* object, int32_t* offset) {
  // The sum is added to what offset already holds, so callers start it at zero. For a button at
  // (5, 6) in a group at (10, 20) on a panel with a surface, the result is (15, 26); the panel's
  // own position is left out because drawing is relative to its surface.
  if (object == nullptr || offset == nullptr || object->surface != nullptr) return;
  if (object->parent != nullptr) UGIParentOffset(object->parent, offset);
  offset[0] += object->x;
  offset[1] += object->y;
}

GUIObject* UGIFindSurfacePanel(GUIObject* object) {
  while (object != nullptr && object->surface == nullptr) object = object->parent;
  return object;
}

void UGIDrawTree(GUIObject* object) {
  if (object == nullptr || (object->flags & GUI_VISIBLE) == 0) return;
  int32_t offset[2] = {0, 0};
  if (object->surface == nullptr && object->parent != nullptr) UGIParentOffset(object->parent, offset);
  UGIDrawObject(object, offset);
}

void UGIDrawObject(GUIObject* object, const int32_t* offset) {
  if (object == nullptr || offset == nullptr) return;
  if ((object->flags & GUI_VISIBLE) == 0 || object->items == nullptr) return;
  const int32_t state = drawstate(object);
  if (object->surface != nullptr) {
    {
      SurfaceSelect select(object->surface);
      // A panel's items start at its surface's origin; its position is used only to place the
      // overlay. Children are not drawn here.
      UGPDrawList(0, 0, object->items, object->itemcount, state);
    }
    showpanel(object, offset[0] + object->x, offset[1] + object->y);
    return;
  }
  GUIObject* panel = UGIFindSurfacePanel(object->parent);
  if (panel == nullptr) return;  // nothing to draw into
  {
    SurfaceSelect select(panel->surface);
    UGPDrawList(offset[0] + object->x, offset[1] + object->y, object->items, object->itemcount, state);
  }
  // The object's own refresh bit decides here, not the panel's. Without it the new pixels stay in
  // the surface until something else refreshes the overlay.
  if ((object->kindflags & UGI_KF_REFRESH) != 0) refreshpanel(panel);
}

void UGIDrawList(GUIObject* objects, int32_t count, int32_t x, int32_t y) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject& o = objects[i];
    // A hidden object hides its whole subtree. Children are drawn after their parent's items and
    // later siblings after earlier ones, so they end up on top.
    if ((o.flags & GUI_VISIBLE) == 0) continue;
    const int32_t ox = x + o.x, oy = y + o.y;
    if (o.items != nullptr) UGPDrawList(ox, oy, o.items, o.itemcount, drawstate(&o));
    if (o.children != nullptr) UGIDrawList(o.children, o.childcount, ox, oy);
  }
}

void UGIDrawMenu(GUIObject* objects, int32_t count, int32_t x, int32_t y) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject& o = objects[i];
    if ((o.flags & GUI_VISIBLE) == 0) continue;
    // An object without a surface is only a container here: its position is passed down, but its
    // own items are not drawn, as there is no panel to take them.
    if (o.surface == nullptr) {
      if (o.children != nullptr) UGIDrawMenu(o.children, o.childcount, x + o.x, y + o.y);
      continue;
    }
    {
      SurfaceSelect select(o.surface);
      if (o.items != nullptr) UGPDrawList(0, 0, o.items, o.itemcount, drawstate(&o));
      // Children start from (0, 0) because the overlay carries the panel's position. A child at
      // (10, 20) on a panel at (100, 50) is drawn at (10, 20) and shows at (110, 70).
      if (o.children != nullptr) UGIDrawList(o.children, o.childcount, 0, 0);
    }
    showpanel(&o, x + o.x, y + o.y);
  }
}

void UGIDrawMenuAt(GUIObject* objects, int32_t count) {
  if (objects == nullptr || count <= 0) return;
  int32_t offset[2] = {0, 0};
  // Only the first object's parent is asked, so the array must be a run of siblings.
  UGIParentOffset(objects[0].parent, offset);
  UGIDrawMenu(objects, count, offset[0], offset[1]);
}

void UGIDrawObjects(GUIObject* objects, int32_t count) {
  if (objects == nullptr || count <= 0) return;
  int32_t offset[2] = {0, 0};
  // UGIDrawList adds each object's own position, so a panel at (100, 50) needs an offset of (-100,
  // -50) for its items to land at (0, 0).
  if (objects[0].surface != nullptr) {
    // A panel redrawn as a list: its own items belong at its surface's origin.
    offset[0] = -objects[0].x;
    offset[1] = -objects[0].y;
  } else if (objects[0].parent != nullptr) {
    UGIParentOffset(objects[0].parent, offset);
  }
  GUIObject* panel = UGIFindSurfacePanel(&objects[0]);
  if (panel == nullptr) return;
  {
    SurfaceSelect select(panel->surface);
    UGIDrawList(objects, count, offset[0], offset[1]);
  }
  if ((panel->kindflags & UGI_KF_REFRESH) != 0) refreshpanel(panel);
}

void UGIRedrawHomeMenu() { redrawmenu(ugi.home); }
void UGIRedrawAwayMenu() { redrawmenu(ugi.away); }

void UGIFreeObjects(GUIObject* objects, int32_t count) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject& o = objects[i];
    // Both sides are checked for every object at every depth, so neither focus is left pointing
    // into freed memory.
    for (Side* side : {&ugi.home, &ugi.away}) {
      if (side->focus == &o) {
        o.state = GUI_STATE_NORMAL;
        side->focus = nullptr;
      }
    }
    if (o.children != nullptr) UGIFreeObjects(o.children, o.childcount);
    o.children = nullptr;
    o.childcount = 0;
    if (o.items != nullptr) UGPFreeList(o.items, o.itemcount);
    o.items = nullptr;
    o.itemcount = 0;
    if (o.surface != nullptr) {
      // The overlay goes before the window, because it shows the window's pixels and is found by
      // their address.
      if ((o.kindflags & UGI_KF_OVERLAYADDED) != 0) DMRemoveOverlay(o.surface->pixelbase);
      o.kindflags &= static_cast<uint8_t>(~UGI_KF_OVERLAYADDED);
      freewindow(o.surface);
      o.surface = nullptr;
    }
  }
  // The array itself is given back, so it must be the start of an allocated block and count must
  // cover all its objects, or what the rest own is lost.
  freeblock(objects);
}

void UGISetFlagsTree(GUIObject* objects, int32_t count, int32_t bits, int32_t onlywithitems) {
  if (objects == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject& o = objects[i];
    // Bits are only ever set here, never cleared. An object skipped for having no items still has
    // its children visited.
    if (onlywithitems == 0 || o.items != nullptr) o.flags |= static_cast<uint8_t>(bits);
    if (o.children != nullptr) UGISetFlagsTree(o.children, o.childcount, bits, onlywithitems);
  }
}

// ---- tests ------------------------------------------------------------------------

int UGIProcessCount() {
  std::lock_guard guard(tablelock);
  return table.count;
}

bool UGIHasProcess(UGIProcess operation, intptr_t argument) {
  std::lock_guard guard(tablelock);
  for (const Slot& s : table.master) {
    // The null check keeps a query for a null operation from matching an empty slot.
    if (s.operation == operation && s.argument == argument && s.operation != nullptr) return true;
  }
  return false;
}

// Slot 4 is the extra one that stays null, so tests can check where the list ends.
UGIInputHandler UGIInputAt(int slot) { return slot >= 0 && slot <= kUGIInputs ? ugi.inputs[slot] : nullptr; }

std::vector<int32_t>& UGISounds() { return sounds; }
