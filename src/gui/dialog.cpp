/*
 * Builds framed panels from bank shapes and, on top of them, message boxes and a plain popup.
 * MenuDialog puts its objects, line table and text copy in one block and pushes it as a dialog
 * level. A button press stores the answer in a slot of g_answers and queues the pop with that
 * slot's number; MenuDialogClosed then finds the answer and passes it to the result function. A
 * box without buttons can carry a progress bar that MenuDialogSetProgress moves. StaticPopup draws
 * straight to the screen and opens no level.
 */
#include "gui/dialog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "graphics/blit.h"
#include "graphics/surfaces.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui/buttons.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/powerbar.h"
#include "gui/statictext.h"
#include "shell/gamefonts.h"
#include "sound/fesfx.h"

namespace {

// Slots of the dialog pieces in the bank.
constexpr int32_t kNE = FEBTN_FRAMEPIECES, kSE = kNE + 1, kSW = kNE + 2, kNW = kNE + 3;
// The eight pieces are taken from consecutive bank slots, so these offsets must follow the order
// of the shapes in the bank.
constexpr int32_t kNN = kNE + 4, kSS = kNE + 5, kWW = kNE + 6, kEE = kNE + 7;

void startframe(GUIObject* object, int32_t x, int32_t y) {
  ObjectClear(object);
  object->kind = GUI_KIND_STATIC;
  object->state = GUI_STATE_NORMAL;
  object->flags = GUI_VISIBLE;
  object->x = static_cast<int16_t>(x);
  object->y = static_cast<int16_t>(y);
}

// The position is relative to the object, so moving the object later moves its pieces along.
int32_t piece(GUIDrawItem& item, uint8_t* shape, int32_t x, int32_t y) {
  const int32_t result = GPShape(&item, GP_FADED | GP_NODRAWNFLAG, shape, 256, 0);
  item.x = static_cast<int16_t>(x);
  item.y = static_cast<int16_t>(y);
  return result;
}

// A window of w x h tiled with the shape from the top-left, along x when
// across is set, else down; null when the window cannot be had.
WIND* tiled(const uint8_t* shape, int32_t w, int32_t h, bool across) {
  WIND* window = newwindow(w, h, 0x300);
  if (window == nullptr) return nullptr;
  // The current window is put back on both paths, so a caller in the middle of drawing does not
  // end up in the new one.
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(window) != 0) {
    const int32_t step = across ? shapewidth(shape) : shapeheight(shape);
    const int32_t end = across ? w : h;
    int32_t at = 0;
    // Draws at least once, and the step test keeps a shape of size 0 from looping forever. With a
    // step of 32 and a length of 100 the copies start at 0, 32, 64 and 96.
    do {
      blitshape(shape, across ? at : 0, across ? 0 : at);
      at += step;
    } while (step > 0 && at < end);
  }
  restorewindowstate(&saved);
  return window;
}

// The tiled window becomes the item's picture and is therefore not freed here.
int32_t edge(GUIDrawItem& item, const uint8_t* shape, int32_t w, int32_t h, bool across, int32_t x, int32_t y) {
  WIND* window = tiled(shape, w, h, across);
  if (window == nullptr) return 1;
  const int32_t result = GPSurface(&item, GP_FADED, window, 256, 0);
  item.x = static_cast<int16_t>(x);
  item.y = static_cast<int16_t>(y);
  return result;
}

}  // namespace

// The size asked for is a minimum: a panel too small for its corners grows to fit them. Opposite
// corners are taken to be of equal size, which is why the bottom right piece is placed by the top
// left one's size and the bottom left by the top right one's.
int32_t DialogCreate(GUIObject* object, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (object == nullptr) return 1;
  startframe(object, x, y);
  uint8_t* nw = FEBtnShape(kNW);
  uint8_t* ne = FEBtnShape(kNE);
  uint8_t* se = FEBtnShape(kSE);
  uint8_t* sw = FEBtnShape(kSW);
  uint8_t* nn = FEBtnShape(kNN);
  uint8_t* ss = FEBtnShape(kSS);
  uint8_t* ww = FEBtnShape(kWW);
  uint8_t* ee = FEBtnShape(kEE);
  if (!nw || !ne || !se || !sw || !nn || !ss || !ww || !ee) return 1;
  GUIDrawItem* items = GPAllocList("GUI dialog", 9);
  if (items == nullptr) return 1;
  object->items = items;
  // The body is inset under the frame: a 200 by 150 panel gets a body of 154 by 131 at (23, 9).
  int32_t result = GPBox(&items[0], 0, w - 46, h - 19, DIALOG_BODY, -1, 0);
  items[0].x = 23;
  items[0].y = 9;
  result |= piece(items[1], nw, 0, 0);
  const int32_t nww = shapewidth(nw), nwh = shapeheight(nw), new_ = shapewidth(ne), neh = shapeheight(ne);
  if (w < nww + new_) {
    w = nww + new_;
    items[0].width = static_cast<int16_t>(w - 46);
  }
  if (h < nwh + neh) {
    const int32_t old = h;
    h = nwh + neh;
    items[0].height = static_cast<int16_t>(h - 19);
    // In the lower part of the screen the panel grows upwards, so its bottom edge stays put: y 300
    // with height 40 grown to 60 becomes y 280, and both end at 340.
    if (y > 200) object->y = static_cast<int16_t>(y + old - h);
  }
  result |= piece(items[2], ne, w - new_, 0);
  result |= piece(items[3], se, w - nww, h - nwh);
  result |= piece(items[4], sw, 0, h - neh);
  // Edges fill the gaps between corners and come in pairs, so the item count ends at 5, 7 or 9. A
  // gap of 0 gets no item.
  int32_t n = 5;
  const int32_t c = w - nww - new_;
  const int32_t r = h - nwh - neh;
  if (c > 0) result |= edge(items[n++], nn, c, shapeheight(nn), true, nww, 0);
  if (r > 0) result |= edge(items[n++], ee, shapewidth(ee), r, false, w - shapewidth(ee), neh);
  if (c > 0) result |= edge(items[n++], ss, c, shapeheight(ss), true, new_, h - shapeheight(ss));
  if (r > 0) result |= edge(items[n++], ww, shapewidth(ww), r, false, 0, nwh);
  object->itemcount = static_cast<int16_t>(n);
  return result;
}

int32_t BoxCreate(GUIObject* object, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (object == nullptr) return 1;
  startframe(object, x, y);
  uint8_t* corner[4];
  for (int32_t i = 0; i < 4; ++i) {
    // By their placement below, the bank order is top left, top right, bottom left, bottom right.
    corner[i] = FEBtnShape(FEBTN_BOXCORNERS + i);
    if (corner[i] == nullptr) return 1;
  }
  GUIDrawItem* items = GPAllocList("GUI box", 9);
  if (items == nullptr) return 1;
  object->items = items;
  int32_t result = GPBox(&items[0], 0, w - 6, h - 6, DIALOG_BODY, -1, 0);
  items[0].x = 3;
  items[0].y = 3;
  const int32_t w1 = shapewidth(corner[0]), h1 = shapeheight(corner[0]);
  const int32_t w2 = shapewidth(corner[1]), h2 = shapeheight(corner[1]);
  result |= piece(items[1], corner[0], 0, 0);
  if (w < w1 + w2) {
    w = w1 + w2;
    items[0].width = static_cast<int16_t>(w - 6);
  }
  if (h < h1 + h2) {
    h = h1 + h2;
    items[0].height = static_cast<int16_t>(h - 6);
  }
  result |= piece(items[2], corner[1], w - w2, 0);
  result |= piece(items[3], corner[3], w - w1, h - h1);
  result |= piece(items[4], corner[2], 0, h - h2);
  int32_t n = 5;
  // Takes the next free item, so the count in n stays right however many of the four lines are
  // needed.
  auto line = [&](int32_t lw, int32_t lh, int32_t lx, int32_t ly) {
    GUIDrawItem& item = items[n++];
    result |= GPBox(&item, GP_NODRAWNFLAG, lw, lh, DIALOG_BOXLINE, -1, 0);
    item.x = static_cast<int16_t>(lx);
    item.y = static_cast<int16_t>(ly);
  };
  const int32_t across = w - w1 - w2, down = h - h1 - h2;
  if (across > 0) line(across, 3, w1, 0);
  if (down > 0) line(3, down, w - 3, h2);
  if (across > 0) line(across, 3, w2, h - 3);
  if (down > 0) line(3, down, 0, h1);
  object->itemcount = static_cast<int16_t>(n);
  return result;
}

// ---- message boxes ------------------------------------------------------------

namespace {

// The message box's one block: the frame and up to two buttons (or the
// progress bar), the line table, then the copy of the text.
struct MessageBlock {
  GUIObject objects[3];
  // The entries point into the text copy behind the struct and are valid just as long as the
  // block.
  char* lines[MENUDIALOG_LINES];
};

constexpr int32_t kFont = 4;

// An answer waiting for its level to close: the pop's result names its
// slot (slot + 1; 0 is no answer).
struct Answer {
  int32_t identifier = 0;
  MenuDialogResult result = nullptr;
};
constexpr int32_t kAnswers = 8;
// A null entry is free. A record belongs to its slot from the button press until MenuDialogClosed
// takes it out and frees it.
std::array<Answer*, kAnswers> g_answers{};

// The widest line in font 4 (at least 100) and the line height.
void measure(char* const* lines, int32_t count, int32_t* width, int32_t* lineheight) {
  int32_t widest = 100, height = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t w = 0, h = 0;
    // A line that cannot be measured is left out of the sizes; if that happens to all of them, the
    // width is 100 and the height 0.
    if (DialogTextSize(kFont, lines[i], &w, &h) != 0) continue;
    widest = std::max(widest, w);
    height = std::max(height, h);
  }
  *width = widest;
  *lineheight = height;
}

void freeblockobjects(MessageBlock* block, int32_t count) {
  // The objects are the block's first thing: freeing them as an array
  // frees the block.
  GUIFreeObjects(block->objects, count);
}

}  // namespace

// Returns 0 on success. If the font cannot be measured as things stand, it is selected for a
// second try and the font current before is selected again, so the caller's drawing is not
// disturbed.
int32_t DialogTextSize(int32_t font, const char* text, int32_t* width, int32_t* height) {
  if (FONTStringWidthIn(font, width, height, text) == 0) return 0;
  int32_t current = -1;
  const bool had = FONTGetCurrent(&current) == 0;
  if (FONTSelect(font) != 0) return 1;
  const int32_t result = FONTStringWidthIn(font, width, height, text);
  if (had) FONTSelect(current);
  return result;
}

// Cuts the text in place, so it must be writable and outlive the lines. "A^B" gives two lines,
// "A^^B" three with an empty one between, and an empty text one empty line.
int32_t MenuDialogSplit(char* text, char** lines, int32_t maxlines) {
  if (text == nullptr || lines == nullptr || maxlines <= 0) return 0;
  int32_t count = 0;
  lines[count++] = text;
  for (char* p = text; *p != 0; ++p) {
    if (*p != '^' && *p != '\n') continue;
    *p = 0;
    // A newline right after a separator belongs to it, so "A^\nB" is two lines, not three.
    if (p[1] == '\n') *++p = 0;
    // The table is full: the last line already ends at this separator and the remaining text is
    // dropped.
    if (count == maxlines) break;
    lines[count++] = p + 1;
  }
  return count;
}

int32_t MenuDialog(const char* text, int32_t, int32_t, int32_t flags, void* userdata, MenuDialogResult result) {
  if (text == nullptr) return 1;
  // Counts the objects: the frame, one for each button and, if there is no button, one for the
  // progress bar. The most is three, the size of the block's array.
  int32_t n = 1 + ((flags & MENUDIALOG_CANCEL) ? 1 : 0) + ((flags & MENUDIALOG_ACCEPT) ? 1 : 0);
  const bool progress = (flags & MENUDIALOG_PROGRESS) != 0 && n == 1;
  if (progress) n = 2;
  const size_t length = std::strlen(text);
  void* memory = allocblock("Menu dialog", static_cast<int32_t>(sizeof(MessageBlock) + length + 1), memdefaultflags);
  if (memory == nullptr) return 1;
  // Value-initialising matters for the failure path, which hands over all n objects, including
  // ones not yet built.
  auto* block = new (memory) MessageBlock{};
  char* copy = reinterpret_cast<char*>(block + 1);
  std::memcpy(copy, text, length + 1);
  const int32_t count = MenuDialogSplit(copy, block->lines, MENUDIALOG_LINES);

  int32_t W = 0, L = 0;
  measure(block->lines, count, &W, &L);
  const int32_t H = count * (L + 2);
  GUIObject* frame = &block->objects[0];
  int32_t failed = DialogCreate(frame, 320 - (W + 60) / 2, 240 - (H + 120) / 2, W + 60, H + 120);
  // Read back from the frame, since DialogCreate may have moved it up.
  const int32_t fx = frame->x, fy = frame->y;
  if (failed == 0) {
    GUIDrawItem* texts = GPAllocList("GUI strings", count);
    if (texts == nullptr) {
      failed = 1;
    } else {
      for (int32_t i = 0; i < count; ++i) {
        failed |= GPText(&texts[i], GP_NODRAWNFLAG, block->lines[i], kFont, MENUDIALOG_TEXT, GP_JUST_CENTRE, 0, 0);
        texts[i].x = static_cast<int16_t>(W / 2 + 30);
        texts[i].y = static_cast<int16_t>(i * (L + 2) + 20);
      }
      // The texts hang below the top left corner piece, which sits at (0, 0), so their offsets
      // count from the frame's own corner.
      frame->items[1].children = texts;
      frame->items[1].childcount = static_cast<int16_t>(count);
    }
  }
  const int32_t by = fy + H + 50;
  GUIObject* buttons[2] = {};
  int32_t made = 0;
  auto button = [&](bool cancel, int32_t bx) {
    GUIObject* o = &block->objects[1 + made];
    failed |= cancel ? CancelButtonCreate(o, bx, by, MenuDialogButton) : AcceptButtonCreate(o, bx, by, MenuDialogButton);
    o->identifier = cancel ? 0 : 1;
    // The result function travels in the button's kind data, where MenuDialogButton picks it up at
    // the press.
    o->kinddata.ptr[0] = reinterpret_cast<void*>(result);
    buttons[made++] = o;
  };
  const bool both = (flags & MENUDIALOG_CANCEL) && (flags & MENUDIALOG_ACCEPT);
  if (both) {
    button(true, fx + 40);
    button(false, fx + W - 20);
  } else if (flags & MENUDIALOG_CANCEL) {
    button(true, fx + W / 2);
  } else if (flags & MENUDIALOG_ACCEPT) {
    button(false, fx + W / 2);
  } else if (progress) {
    failed |= PowerBarCreate(&block->objects[1], fx + 30, by, W, 10, 100, 0, 0);
    block->objects[1].identifier = 2;
  }
  // Errors from the steps above are collected and dealt with once, while the block is not yet part
  // of a level and can simply be freed.
  if (failed != 0) {
    freeblockobjects(block, n);
    return failed;
  }
  int32_t pushed = 0;
  if (made > 0) {
    PTRPushLimits(fx, fy, W + 60, H + 120);
    // The last button made gets the focus, which is accept when both are there.
    pushed = GUIPushDialog(block->objects, n, buttons[made - 1], userdata, MenuDialogClosed);
    // A refused level leaves nothing behind: the block and the pointer's
    // confinement go again.
    if (pushed != 0) PTRPopLimits();
  } else {
    // Without buttons there is no answer to deliver, so the pointer stays free and no close
    // function is given.
    pushed = GUIPushDialog(block->objects, n, frame, userdata, nullptr);
  }
  if (pushed != 0) {
    freeblockobjects(block, n);
    return pushed;
  }
  FESFXPlay(4);
  return 0;
}

int32_t MenuDialogButton(GUIObject* button, int32_t code) {
  if (button == nullptr || code != GUI_EV_PRESS) return 0;
  // Token 0 stands if no slot or no memory is left; the box still closes, but no result is
  // reported.
  int32_t token = 0;
  for (int32_t i = 0; i < kAnswers; ++i) {
    if (g_answers[static_cast<size_t>(i)] != nullptr) continue;
    void* memory = allocblock("dialog info", static_cast<int32_t>(sizeof(Answer)), memdefaultflags);
    if (memory == nullptr) break;
    g_answers[static_cast<size_t>(i)] =
        new (memory) Answer{button->identifier, reinterpret_cast<MenuDialogResult>(button->kinddata.ptr[0])};
    token = i + 1;
    break;
  }
  // The answer is copied out of the button first, because the pop ends the level this button
  // belongs to. The pop is queued, not called from within the button's own handler.
  AddProcessCallback(GUIPopDialog, token);
  PTRPopLimits();
  return 0;
}

void MenuDialogClosed(void* userdata, int32_t answer) {
  if (answer <= 0 || answer > kAnswers) return;
  Answer*& slot = g_answers[static_cast<size_t>(answer - 1)];
  Answer* record = slot;
  // The slot is emptied before the result function runs, so a new box opened from there can use
  // it; the record itself is freed after the call.
  slot = nullptr;
  if (record == nullptr) return;
  if (record->result != nullptr) record->result(userdata, record->identifier);
  freeblock(record);
}

void MenuDialogReset() { g_answers.fill(nullptr); }

void MenuDialogSetProgress(int32_t value) {
  MainMenu* menu = GUIGetMenu();
  const int32_t depth = GUIGetMenuDepth();
  if (menu == nullptr || depth <= 1) return;
  GUIObject& top = menu->levels[depth - 1];
  if (top.children == nullptr || top.childcount < 2) return;
  // MenuDialog places the bar right after the frame, as child 1. The progress box therefore has to
  // be the top level when this is called.
  GUIObject* bar = &top.children[1];
  PowerBarSet(bar, value);
  GUIRedrawObject(bar);
}

int32_t StaticPopup(const char* text) {
  char buffer[STATICPOPUP_CHARS + 1] = {};
  // The buffer is one longer than the copy and starts zeroed, so a longer text is cut and still
  // terminated. A null text gives one empty line.
  if (text != nullptr) std::strncpy(buffer, text, STATICPOPUP_CHARS);
  char* lines[STATICPOPUP_LINES];
  const int32_t count = MenuDialogSplit(buffer, lines, STATICPOPUP_LINES);
  int32_t W = 0, L = 0;
  measure(lines, count, &W, &L);
  W += 24;
  const int32_t H = count * (L + 2) + 20;
  const int32_t x = 320 - W / 2, y = 240 - H / 2;
  GUIObject box;
  BoxCreate(&box, x, y, W, H);
  FONTSelect(kFont);
  FONTSetColours(0xFFFFFFFF, 0xFF000000);
  // The drawing goes to the back page and appears with the flip, so the box and its text show up
  // together.
  setbackpage();
  GPDrawList(x, y, box.items, box.itemcount, 1);
  GPFreeList(box.items, box.itemcount);
  for (int32_t i = 0; i < count; ++i) FONTDrawString(FONT_CENTRE, 320, y + 10 + 17 * i, lines[i]);
  pageflip();
  releasewindow();
  // Queues a redraw of the popup's rectangle, so the screen beneath can be painted again once
  // events are handled.
  return GUIPostEvent(GUI_EVK_REDRAW, x, y, W, H);
}
