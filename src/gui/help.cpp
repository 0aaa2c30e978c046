/*
 * Runs an animated button that, once its pressed frames have played, shows a text in a dialog over
 * the current menu. A press only sets a latch; HelpAnimTask picks it up, plays the frames, asks
 * the button's callback and then calls HelpOpenFor, which loads, splits and opens the text.
 * HelpSetText, HelpTextSplit and HelpDialogOpen have to run in that order, as each works on what
 * the one before left in g_help. That shared state holds a single text, so closing the dialog
 * keeps it for the next press.
 */
#include "gui/help.h"

#include <algorithm>
#include <cstring>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/drawitem_tasks.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/slider.h"
#include "gui/statictext.h"
#include "shell/gamefonts.h"
#include "shell/rfload.h"
#include "sound/fesfx.h"

namespace {

struct HelpState {
  char* text = nullptr;  // owned block, size + 1 bytes
  int32_t size = 0;
  int32_t count = 0;
  // The entries point into text, so the table must go whenever text goes.
  char** lines = nullptr;  // owned block "help strings"
  GUIObject* button = nullptr;
  int32_t open = 0;
  int32_t nextstep = 0;
};
HelpState g_help;

constexpr int32_t kButtonX = 100, kButtonY = 475;
constexpr int32_t kDialogX = 65, kDialogW = 510;

void showframe(GUIObject* button) {
  if (button->items != nullptr) button->items[0].shape = FEBtnShape(HelpFrame(button));
}

// The starter (item 1's draw function): starts the task on the first draw
// and never runs again.
int32_t helpstarter(int32_t, int32_t, GUIDrawItem* item) {
  auto* button = static_cast<GUIObject*>(item->owner);
  item->statemask = 0;
  if (button == nullptr) return 0;
  HelpFrame(button) = HELP_FIRSTFRAME;
  HelpPhase(button) = 0;
  HelpLatch(button) = 0;
  GPTaskStart(item, HelpAnimTask);
  return 0;
}

// The dialog's text: lines from the first for the count shown, one line
// step apart, in font 0.
int32_t helpdraw(int32_t x, int32_t y, GUIDrawItem* item) {
  FONTSelect(0);
  FONTSetColours(0xFFFFFFFF, 0xFF000000);
  for (int32_t i = 0; i < item->cycles; ++i) {
    const int32_t line = item->value + i;
    if (line < 0 || line >= g_help.count) break;
    FONTDrawString(0, x, y + i * item->cyclelimit, g_help.lines[line]);
  }
  return 0;
}

GUIDrawItem* textitemof(GUIObject* frame) {
  if (frame == nullptr || frame->items == nullptr || frame->items[0].children == nullptr) return nullptr;
  return &frame->items[0].children[0];
}

int32_t helpslider(GUIObject* slider, int32_t) {
  auto* frame = static_cast<GUIObject*>(SliderOwner(slider));
  GUIDrawItem* text = textitemof(frame);
  if (text == nullptr || SliderValue(slider) == text->value) return 0;
  text->value = SliderValue(slider);
  if (MainMenu* menu = GUIGetMenu()) {
    // The same height as in HelpDialogOpen, which holds while HELP_VISIBLE equals the line step of
    // 16: sixteen lines give 316.
    const int32_t h = text->cycles * HELP_VISIBLE + 60;
    GUIRedrawRect(menu->levels, GUIGetMenuDepth(), frame->x, frame->y, kDialogW, h);
  }
  return 0;
}

void resetbutton(GUIObject* button) {
  if (button == nullptr) return;
  HelpLatch(button) = 0;
  HelpFrame(button) = HELP_FIRSTFRAME;
  HelpPhase(button) = 0;
  showframe(button);
}

int32_t helpclose(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  // The pop goes through AddProcessCallback because this handler belongs to a button of the very
  // dialog that is to be removed.
  AddProcessCallback(GUIPopDialog, 0);
  PTRPopLimits();
  resetbutton(g_help.button);
  g_help.open = 0;
  return 0;
}

}  // namespace

// Only records the press; HelpAnimTask acts on it at its next step, so the dialog never opens from
// inside the input handler.
int32_t HelpPressLatch(GUIObject* button, int32_t code) {
  if (button != nullptr && code == GUI_EV_PRESS) HelpLatch(button) = 12;
  return 0;
}

int32_t HelpButtonCreate(GUIObject* object, GUIHandler callback) {
  if (object == nullptr) return 1;
  ObjectClear(object);
  object->kind = GUI_KIND_BUTTON;
  object->state = GUI_STATE_NORMAL;
  object->flags = GUI_VISIBLE | GUI_SELECTABLE;
  object->x = kButtonX;
  object->y = kButtonY;
  object->focussound = 3;
  object->presssound = -1;
  object->behaviour = HelpPressLatch;
  object->callback = callback;
  uint8_t* shape = FEBtnShape(HELP_FIRSTFRAME);
  if (shape == nullptr) return 1;
  GUIDrawItem* items = GPAllocList("GUI help", 2);
  if (items == nullptr) return 1;
  object->items = items;
  object->itemcount = 2;
  int32_t result = GPShape(&items[0], GP_HITTEST | GP_FADED, shape, 256, GP_JUST_BOTTOM);
  result |= GPInit(&items[1], GP_GROUP, 1, GP_NODRAWNFLAG);
  items[1].draw = helpstarter;
  // Both helpstarter and HelpAnimTask find the button through this owner pointer.
  items[1].owner = object;
  return result;
}

int32_t HelpButtonCreateId(GUIObject* object, GUIHandler callback, int32_t row) {
  const int32_t result = HelpButtonCreate(object, callback);
  // Stored after HelpButtonCreate, which clears the object first.
  if (object != nullptr) HelpFile(object) = row;
  return result;
}

// One animation step, at most every HELP_STEPTICKS ticks and none while the dialog is open. A
// latched press shows frame 157, the next six steps show 158 to 163, and the seventh would reach
// 164, so it returns to 157 and calls the callback.
int32_t HelpAnimTask(int32_t arg) {
  GUIDrawItem* item = GPTaskItem(arg);
  auto* button = item != nullptr ? static_cast<GUIObject*>(item->owner) : nullptr;
  if (button == nullptr) return 0;
  const int32_t now = timerticks.load();
  if (tickdiff(now, g_help.nextstep) < 0 || g_help.open != 0) return 0;
  const int32_t old = HelpFrame(button);
  int32_t frame = old;
  int32_t phase = HelpPhase(button);
  bool pressed = false;
  // Presses latched while the pressed frames played are dropped here, so they do not start a
  // second run.
  if (phase == 3) {
    HelpLatch(button) = 0;
    phase = 1;
  }
  if (phase == 2) {
    pressed = true;
    ++frame;
    if (frame > HELP_LASTFRAME) {
      frame = HELP_OPENFRAME;
      phase = 3;
      // Stored before the callback because the early return below skips the writes at the end; a
      // button that survives then carries on in phase 3.
      HelpFrame(button) = frame;
      HelpPhase(button) = phase;
      // The callback may leave the screen and free the button.
      const uint32_t generation = GUIFreeGeneration();
      const int32_t answer = button->callback != nullptr ? button->callback(button, GUI_EV_CHOSEN) : 0;
      if (GUIFreeGeneration() != generation) return 0;
      // The help-open flag rests the button until the dialog closes; a
      // dialog that could not open leaves the button working.
      if (answer == 0 && HelpOpenFor(button) == 0) g_help.open = 1;
    } else if (old == 158) {
      FESFXPlay(12);
    }
  } else if (HelpLatch(button) == 12) {
    HelpLatch(button) = 0;
    FESFXPlay(0);
    frame = HELP_OPENFRAME;
    phase = 2;
  } else if (button->state == GUI_STATE_NORMAL) {
    // Closing takes one frame per step, so an open button needs four steps from 157 back to 153.
    if (frame > HELP_FIRSTFRAME) --frame;
    phase = 0;
  } else if (button->state == GUI_STATE_FOCUSED) {
    if (frame < HELP_OPENFRAME) ++frame;
    phase = 1;
  }
  HelpFrame(button) = frame;
  HelpPhase(button) = phase;
  showframe(button);
  g_help.nextstep = now + HELP_STEPTICKS;
  // A button resting at either end of its animation keeps stepping but asks for no redraw.
  if (frame != old || pressed) GUIRedrawObject(button);
  return 0;
}

// The old text is freed before the arguments are checked, so a failed call leaves no text at all,
// and data must not point into the text already held.
int32_t HelpSetText(const char* data, int32_t size) {
  HelpFreeText();
  if (data == nullptr || size < 0) return 1;
  auto* text = static_cast<char*>(allocblock("help text", size + 1, memdefaultflags));
  if (text == nullptr) return 1;
  if (size > 0) std::memcpy(text, data, static_cast<size_t>(size));
  // HelpTextSplit writes its terminator here when no "@@" cuts the text short.
  text[size] = 0;
  g_help.text = text;
  g_help.size = size;
  return 0;
}

// Works in two passes, one to count the lines and one to cut them. Cutting overwrites the carriage
// returns, so a second run on the same text would find a single line.
int32_t HelpTextSplit() {
  char* text = g_help.text;
  if (text == nullptr) return 1;
  if (g_help.lines != nullptr) freeblock(g_help.lines);
  g_help.lines = nullptr;
  g_help.count = 0;
  // The end: the first "@@", looked for within the first 20000 characters
  // and never past the loaded text.
  const int32_t limit = std::min(g_help.size, HELP_SCANLIMIT);
  int32_t end = limit;
  for (int32_t i = 0; i + 1 < g_help.size && i < limit; ++i) {
    if (text[i] == '@' && text[i + 1] == '@') {
      end = i;
      break;
    }
  }
  // A line break right before the end adds no empty line: "A\r\nB\r\n@@" counts 2. An empty text
  // still counts as one line.
  int32_t count = 1;
  for (int32_t i = 0; i < end; ++i) {
    if (text[i] == '\t') text[i] = ' ';
    if (text[i] != '\r') continue;
    const int32_t next = (i + 1 < end && text[i + 1] == '\n') ? i + 2 : i + 1;
    if (next < end) ++count;
  }
  auto** lines = static_cast<char**>(allocblock("help strings", count * static_cast<int32_t>(sizeof(char*)), memdefaultflags));
  if (lines == nullptr) return 1;
  int32_t n = 0;
  lines[n++] = text;
  for (int32_t i = 0; i < end; ++i) {
    if (text[i] != '\r') continue;
    text[i] = 0;
    int32_t next = i + 1;
    if (next < end && text[next] == '\n') text[next++] = 0;
    if (next < end && n < count) lines[n++] = text + next;
    // The loop's own increment then lands on the first character of the next line.
    i = next - 1;
  }
  text[end] = 0;
  g_help.lines = lines;
  g_help.count = n;
  return 0;
}

int32_t HelpDialogOpen() {
  if (g_help.lines == nullptr) return 16;
  const int32_t total = g_help.count;
  const int32_t shown = std::min(total, HELP_VISIBLE);
  const int32_t n = total > HELP_VISIBLE ? 3 : 2;
  GUIObject* objects = GUIAllocObjects("Menu dialog", n);
  if (objects == nullptr) return 16;
  const int32_t h = shown * 16 + 60;
  // Centres the dialog on y 240: three lines give a height of 108 and y 186, sixteen give 316 and
  // y 82.
  const int32_t y = 240 - h / 2;
  int32_t failed = DialogCreate(&objects[0], kDialogX, y, kDialogW, h);
  failed |= AcceptButtonCreate(&objects[1], 505, shown * 8 + 230, helpclose);
  GUIObject* frame = &objects[0];
  if (failed == 0) {
    GUIDrawItem* text = GPAllocList("help text", 1);
    if (text == nullptr) {
      failed = 1;
    } else {
      GPInit(text, GP_EMPTY, 1, GP_NODRAWNFLAG);
      text->draw = helpdraw;
      text->x = 10;
      text->y = 6;
      text->value = 0;
      text->cycles = static_cast<int16_t>(shown);
      text->cyclelimit = 16;
      frame->items[0].children = text;
      frame->items[0].childcount = 1;
    }
  }
  if (failed == 0 && n == 3) {
    failed |= SliderCreate(&objects[2], 1, 557, y + 10, shown * 16 + 20, total, HELP_VISIBLE, helpslider);
    // helpslider reaches the text item through this owner.
    SliderOwner(&objects[2]) = frame;
  }
  // The push is tried only when everything was built; after any failure the objects are still
  // owned here and have to be freed.
  if (failed != 0 || GUIPushDialog(objects, n, &objects[1], g_help.button, nullptr) != 0) {
    GUIFreeObjects(objects, n);
    return 16;
  }
  // Pushed only once the dialog is up, to match the single pop in helpclose.
  PTRPushLimits(kDialogX, y, kDialogW, h);
  FESFXPlay(4);
  return 0;
}

// A text already loaded is shown whatever row the button names, so HelpFreeText has to run before
// another row can be loaded.
int32_t HelpOpenFor(GUIObject* button) {
  if (button == nullptr || HelpFrame(button) == 0) return 1;
  g_help.button = button;
  if (g_help.text == nullptr) {
    void* data = RFLoadById(HelpFile(button), 0x300);
    if (data == nullptr) return 1;
    const int32_t size = blocksize(data);
    const int32_t copied = HelpSetText(static_cast<const char*>(data), size);
    freeblock(data);
    if (copied != 0 || HelpTextSplit() != 0) {
      // Dropping a text that could not be split makes the next press load it again.
      HelpFreeText();
      return 1;
    }
  }
  return HelpDialogOpen();
}

int32_t HelpLoadDone(int32_t status) {
  if (status != 1 || g_help.text == nullptr) return 1;
  if (HelpTextSplit() != 0) return 1;
  return HelpDialogOpen();
}

// A text item still on screen draws nothing afterwards, since helpdraw checks the count, now 0.
void HelpFreeText() {
  if (g_help.lines != nullptr) freeblock(g_help.lines);
  if (g_help.text != nullptr) freeblock(g_help.text);
  g_help.lines = nullptr;
  g_help.text = nullptr;
  g_help.size = 0;
  g_help.count = 0;
  g_help.open = 0;
}

int32_t HelpLineCount() { return g_help.count; }
const char* HelpLine(int32_t n) { return (n >= 0 && n < g_help.count) ? g_help.lines[n] : nullptr; }
int32_t HelpIsOpen() { return g_help.open; }
GUIObject* HelpOpenButton() { return g_help.button; }
int32_t HelpTextLoaded() { return g_help.text != nullptr ? 1 : 0; }

GUIDrawItem* HelpDialogText() {
  MainMenu* menu = GUIGetMenu();
  const int32_t depth = GUIGetMenuDepth();
  if (menu == nullptr || depth <= 1) return nullptr;
  GUIObject& top = menu->levels[depth - 1];
  if (top.children == nullptr) return nullptr;
  GUIDrawItem* item = textitemof(&top.children[0]);
  // Other dialogs also hang items under their frame, so the draw function is what identifies this
  // one.
  return (item != nullptr && item->draw == helpdraw) ? item : nullptr;
}

void HelpReset() { g_help = HelpState{}; }
