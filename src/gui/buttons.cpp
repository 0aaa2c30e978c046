/*
 * Loads the front-end shape file once into a slot table and builds button objects out of the
 * shapes in it. FEBtnShape is the way in: it loads the bank on first demand, and for the low slots
 * it composes a wide frame from three pieces and keeps the result. The constructors layer on each
 * other: startbutton sets the common fields, the shape and text builders add three items (one per
 * state), and ButtonCreate merges those with three background boxes. Slot pointers point into
 * memory the bank owns, so freeing or reloading the bank ends their life, while each object owns
 * its own item array.
 */
#include "gui/buttons.h"

#include <cstdio>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/blit.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui/powerbar.h"
#include "gui/statictext.h"
#include "shell/memalloc.h"
#include "shell/rfload.h"

namespace {

// The shape table owns nothing itself: slots from FEBTN_FRAMES up point into the file block, lower
// ones into the pixel memory of the matching window. The three pointers are set together and
// cleared together, so testing one of them is enough to know the state of the bank.
struct Bank {
  uint8_t* file = nullptr;
  uint8_t** shapes = nullptr;  // FEBTN_SLOTS
  WIND** windows = nullptr;    // FEBTN_FRAMES
};
Bank g_bank;

// A named run of slots: a single tag (count 1), a series counted up from
// its stored first tag, or a printf format numbered from 1.
struct SlotRun {
  // A run covers slots first to first + count - 1; its member number is the slot minus first.
  int32_t first;
  const char* tag;
  int32_t count;
  bool format;
};

// Slots between the runs (15, 91 to 94, 103, 104, 129 to 131, 137 to 139, 145 to 147) have no tag
// and stay null. The last run ends at 186 + 3 = 189, which is FEBTN_SLOTS, so a run added past it
// needs a bigger table.
constexpr SlotRun kRuns[] = {
    {16, "ARLN", 1, false}, {17, "ARLH", 1, false}, {18, "ARRN", 1, false}, {19, "ARRH", 1, false},
    {20, "ANN1", 8, false}, {28, "ANH1", 8, false}, {36, "ASN1", 8, false}, {44, "ASH1", 8, false},
    {52, "AWN1", 8, false}, {60, "AWH1", 8, false}, {68, "AEN1", 8, false}, {76, "AEH1", 8, false},
    {84, "VKNB", 1, false}, {85, "VKNH", 1, false}, {86, "HKNB", 1, false}, {87, "HKNH", 1, false},
    {88, "KEYB", 1, false}, {89, "MOUS", 1, false}, {90, "PADS", 1, false},
    {95, "FRNE", 1, false}, {96, "FRSE", 1, false}, {97, "FRSW", 1, false}, {98, "FRNW", 1, false},
    {99, "FRNN", 1, false}, {100, "FRSS", 1, false}, {101, "FRWW", 1, false}, {102, "FREE", 1, false},
    {105, "DB01", 4, false}, {109, "XXX1", 3, false}, {112, "CHK1", 3, false},
    {115, "CN02", 1, false}, {116, "CN03", 1, false}, {117, "CN01", 1, false}, {118, "CN04", 1, false},
    {119, "CN05", 1, false}, {120, "FC%02d", 9, true}, {132, "CK01", 5, false}, {140, "IX01", 5, false},
    {148, "ot01", 5, false}, {153, "IC%02d", 11, true}, {164, "PK01", 8, false}, {172, "sw1b", 4, false},
    {176, "BRS1", 3, false}, {179, "JO01", 5, false}, {184, "FR01", 1, false}, {185, "FR02", 1, false},
    {186, "SX01", 3, false},
};

// Tag number i (0-based) of a series: the number counts up from the stored
// first tag; two trailing digits count together, and in a tag ending in a
// letter after a digit ("sw1b") that digit counts.
void seriestag(const char* first, int32_t i, char* out) {
  std::memcpy(out, first, 4);
  out[4] = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // "IX01" with i = 3 gives 1 + 3 = 4, written back as "IX04". The two-digit test must come first,
  // or a count past 9 would not carry into the tens.
  if (digit(out[2]) && digit(out[3])) {
    const int32_t n = (out[2] - '0') * 10 + (out[3] - '0') + i;
    out[2] = static_cast<char>('0' + n / 10 % 10);
    out[3] = static_cast<char>('0' + n % 10);
  } else if (digit(out[3])) {
    // One digit has no carry: "ANN1" reaches "ANN8" at i = 7, and a run going past 9 would leave
    // the digits.
    out[3] = static_cast<char>(out[3] + i);
  } else if (digit(out[2])) {
    out[2] = static_cast<char>(out[2] + i);
  }
}

// base is the room left between the two end pieces in width class 0, in pixels.
struct FrameKind {
  const char* pieces[3];
  int32_t base;
};
// Indexed by slot / 3, so the order must match the FEBTN_BUTTON to FEBTN_WIDE constants.
constexpr FrameKind kFrames[5] = {
    {{"BUT1", "BUT2", "BUT3"}, 42}, {{"LDR1", "LDR2", "LDR3"}, 64}, {{"TOG1", "TOG2", "TOG3"}, 46},
    {{"BO01", "BO02", "BO03"}, 36}, {{"BOT1", "BOT2", "BOT3"}, 36},
};

// The frames go first, because freeing them walks the windows table and clears entries of the
// shapes table. Works on an empty or partly filled bank too, and leaves all three pointers null.
void freebank() {
  FEBtnFreeFrames();
  if (g_bank.windows != nullptr) freeblock(g_bank.windows);
  if (g_bank.shapes != nullptr) freeblock(g_bank.shapes);
  if (g_bank.file != nullptr) freeblock(g_bank.file);
  g_bank = Bank{};
}

// Is the frame's pixel (x, y) see-through, by the rule of its depth?
bool transparentpixel(const uint8_t* frame, int32_t x, int32_t y) {
  // The row offset is computed in 64 bits before it is added to the pixel pointer.
  const uint8_t* row = shapepixels(frame) + static_cast<int64_t>(y) * shaperowbytes(frame);
  if (shapetype(frame) == SHAPE_8) {
    const uint8_t* clut = getshapeclut(frame);
    if (clut != nullptr && clut[0] == CLUT_ARGB) {
      // An index past the end of the palette has no colour to look up and counts as see-through.
      // Otherwise the fourth byte of the 4-byte entry is its alpha, and anything short of 0xFF
      // counts as see-through, half-transparent colours included.
      if (row[x] >= clutcount(clut)) return true;
      return clut[SHAPE_HEADER + 4 * row[x] + 3] < 0xFF;
    }
    // Without an ARGB palette there is no alpha to read, and index 255 is the see-through one.
    return row[x] == 255;
  }
  return row[4 * x + 3] < 0xFF;
}

}  // namespace

// Finds the run holding n and derives the tag from the member number: slot 125 lies in the run
// from 120, so i = 5 and the format gives "FC06". A slot in no run leaves out as the empty string,
// which FEBtnLoadShapes uses to skip it.
void FEBtnSlotTag(int32_t n, char* out) {
  out[0] = 0;
  for (const SlotRun& run : kRuns) {
    if (n < run.first || n >= run.first + run.count) continue;
    const int32_t i = n - run.first;
    if (run.format) {
      // Formats count from 1 while i counts from 0; 5 bytes hold the four characters and the
      // terminator.
      std::snprintf(out, 5, run.tag, i + 1);
    } else {
      seriestag(run.tag, i, out);
    }
    return;
  }
}

int32_t FEBtnLoaded() { return g_bank.file != nullptr ? 1 : 0; }

// Nothing is stored in g_bank until the file has been checked and both tables exist, so a failure
// at any step leaves the bank empty and a later call can try again. Shapes handed out before this
// call are dead after it, even when the reload fails.
int32_t FEBtnLoadShapes() {
  freebank();
  auto* file = static_cast<uint8_t*>(RFLoadById(FEBTN_ROW, memdefaultflags));
  if (file == nullptr) return 1;
  // The check against the block's real size comes before the tag lookups, which walk the file's
  // contents.
  if (!shapefilevalid(file, blocksize(file))) {
    freeblock(file);
    return 1;
  }
  auto* shapes = static_cast<uint8_t**>(MEMAlloc("FE btn shapes", sizeof(uint8_t*) * FEBTN_SLOTS, memdefaultflags));
  auto* windows = static_cast<WIND**>(MEMAlloc("FE btn windows", sizeof(WIND*) * FEBTN_FRAMES, memdefaultflags));
  if (shapes == nullptr || windows == nullptr) {
    if (shapes != nullptr) freeblock(shapes);
    if (windows != nullptr) freeblock(windows);
    freeblock(file);
    return 1;
  }
  // Null marks a slot as empty or a frame as not yet composed, so both tables must start zeroed.
  std::memset(shapes, 0, sizeof(uint8_t*) * FEBTN_SLOTS);
  std::memset(windows, 0, sizeof(WIND*) * FEBTN_FRAMES);
  g_bank.file = file;
  g_bank.shapes = shapes;
  g_bank.windows = windows;
  char tag[5];
  // Starts after the frame slots: those stay null here and are filled by FEBtnShape on first use.
  for (int32_t n = FEBTN_FRAMES; n < FEBTN_SLOTS; ++n) {
    FEBtnSlotTag(n, tag);
    if (tag[0] != 0) shapes[n] = locateshape(file, tag);
  }
  PowerBarRamps();
  return 0;
}

// The caller owns the window returned. FEBtnShape hands it to the bank's windows table, which
// frees it later.
WIND* FEBtnCompose(const uint8_t* left, const uint8_t* middle, const uint8_t* right, int32_t width) {
  if (width <= 0 || left == nullptr || middle == nullptr || right == nullptr) return nullptr;
  if (shapetype(left) != SHAPE_8) return nullptr;
  const int32_t lw = shapewidth(left), mw = shapewidth(middle), rw = shapewidth(right);
  WIND* window = createwindowsimple(width, shapeheight(left), 32, 0);
  if (window == nullptr) return nullptr;
  // Drawing into the new window changes the current drawing target, so the caller's is saved here
  // and put back whether or not setwindow succeeds.
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(window) != 0) {
    clearwindow(0);
    // A middle piece without width could never fill the room: it is drawn
    // once.
    int32_t x = lw;
    // The last middle tile may run into the right end's area, which is why the ends are drawn
    // afterwards. With ends 10 wide, a middle of 8 and a width of 50, tiles land at 10, 18, 26 and
    // 34; the last reaches 42 and the right end, drawn at 40, covers the excess.
    do {
      blitshape(middle, x, 0);
      x += mw;
    } while (mw > 0 && x < width - rw);
    blitshape(left, 0, 0);
    blitshape(right, width - rw, 0);
  }
  restorewindowstate(&saved);
  return window;
}

// A failed load or composition is not remembered, so the next request tries again. The pointer
// stays owned by the bank.
uint8_t* FEBtnShape(int32_t n) {
  if (n < 0 || n >= FEBTN_SLOTS) return nullptr;
  if (g_bank.file == nullptr && FEBtnLoadShapes() != 0) return nullptr;
  // Slot 7 is kind 7 / 3 = 2 in class 7 % 3 = 1, so its width is both TOG ends plus 46 + 20 = 66.
  // A missing middle piece is caught by FEBtnCompose.
  if (n < FEBTN_FRAMES && g_bank.shapes[n] == nullptr) {
    const FrameKind& kind = kFrames[n / 3];
    uint8_t* left = findshape(g_bank.file, kind.pieces[0]);
    uint8_t* middle = findshape(g_bank.file, kind.pieces[1]);
    uint8_t* right = findshape(g_bank.file, kind.pieces[2]);
    if (left == nullptr || right == nullptr) return nullptr;
    const int32_t width = shapewidth(left) + shapewidth(right) + kind.base + 20 * (n % 3);
    WIND* window = FEBtnCompose(left, middle, right, width);
    if (window == nullptr) return nullptr;
    // The window is kept so that it can be freed; the shape slot only aliases its pixel memory.
    g_bank.windows[n] = window;
    g_bank.shapes[n] = window->pixelbase;
  }
  return g_bank.shapes[n];
}

// Both tables are cleared together because a shape slot left set would point into a freed window
// and stop FEBtnShape from composing it again. Frame pointers obtained earlier must not be used
// after this.
void FEBtnFreeFrames() {
  if (g_bank.windows == nullptr) return;
  for (int32_t n = 0; n < FEBTN_FRAMES; ++n) {
    if (g_bank.windows[n] != nullptr) freewindow(g_bank.windows[n]);
    g_bank.windows[n] = nullptr;
    g_bank.shapes[n] = nullptr;
  }
}

void FEBtnFree() { freebank(); }

// ---- the plain buttons -----------------------------------------------------------

namespace {

// Clears the object before setting it up, so an item list still attached must be detached or freed
// first. Coordinates are narrowed to 16 bits.
void startbutton(GUIObject* object, int32_t x, int32_t y, GUIHandler callback) {
  ObjectClear(object);
  object->kind = GUI_KIND_BUTTON;
  object->state = GUI_STATE_NORMAL;
  object->flags = GUI_VISIBLE | GUI_SELECTABLE;
  object->x = static_cast<int16_t>(x);
  object->y = static_cast<int16_t>(y);
  object->focussound = 0;
  object->presssound = 1;
  object->callback = callback;
}

// Drops the object's item array (and its children) and empties the object.
void dropitems(GUIObject* object) {
  GPFreeList(object->items, object->itemcount);
  object->items = nullptr;
  object->itemcount = 0;
}

}  // namespace

// Builds one item per state at fixed indexes 0 to 2, and the state mask of each picks when it
// shows. Callers rely on that layout: ShapeTextButtonCreate replaces item 2 and smallbutton
// adjusts item 0.
int32_t ShapeButtonCreate(GUIObject* object, uint8_t* normal, uint8_t* focused, uint8_t* pressed, int32_t x,
                          int32_t y, int32_t faded, GUIHandler callback) {
  if (object == nullptr) return 1;
  // Bit 15 in x asks for the position stored in the normal shape itself. Since -1 has that bit set
  // as well, small negative positions cannot be passed here.
  if ((x & 0x8000) != 0) {
    x = normal != nullptr ? shapeposx(normal) : 0;
    y = normal != nullptr ? shapeposy(normal) : 0;
  }
  startbutton(object, x, y, callback);
  GUIDrawItem* items = GPAllocList("GUI shapes", 3);
  if (items == nullptr) return 1;
  object->items = items;
  object->itemcount = 3;
  const int32_t base = faded != 0 ? GP_FADED : GP_NODRAWNFLAG;
  uint8_t* const shapes[3] = {normal, focused, pressed};
  // Strength out of 256: the normal shape is dimmed to 160, the focused and pressed ones are full.
  constexpr int32_t kFade[3] = {160, 256, 256};
  constexpr int32_t kMask[3] = {GUI_STATE_NORMAL, GUI_STATE_FOCUSED, GUI_STATE_PRESSED};
  bool hit = false;
  int32_t result = 0;
  for (int32_t i = 0; i < 3; ++i) {
    // A missing shape still gets an empty group, which keeps the count at 3 and the later shapes
    // at their indexes.
    if (shapes[i] == nullptr) {
      result |= GPInit(&items[i], GP_GROUP, 0, GP_NODRAWNFLAG);
      continue;
    }
    // Just the first shape present takes the hit test; if normal is null, focused carries it
    // instead.
    const int32_t flags = base | (hit ? 0 : GP_HITTEST);
    hit = true;
    result |= GPShape(&items[i], flags, shapes[i], kFade[i], 0);
    items[i].statemask = static_cast<uint8_t>(kMask[i]);
  }
  return result;
}

// Three items share the one text pointer and differ in colour and state mask. The first alone is
// hit-tested.
int32_t TextButtonCreate(GUIObject* object, const char* text, uint32_t normal, uint32_t focused, uint32_t pressed,
                         int32_t x, int32_t y, int32_t justify, GUIHandler callback) {
  if (object == nullptr || text == nullptr) return 1;
  startbutton(object, x, y, callback);
  GUIDrawItem* items = GPAllocList("GUI text", 3);
  if (items == nullptr) return 1;
  object->items = items;
  object->itemcount = 3;
  const uint32_t colours[3] = {normal, focused, pressed};
  constexpr int32_t kFlags[3] = {GP_HITTEST | GP_NODRAWNFLAG, GP_NODRAWNFLAG, GP_NODRAWNFLAG};
  constexpr int32_t kMask[3] = {GUI_STATE_NORMAL, GUI_STATE_FOCUSED, GUI_STATE_PRESSED};
  int32_t result = 0;
  for (int32_t i = 0; i < 3; ++i) {
    result |= GPText(&items[i], kFlags[i], text, 0, colours[i], justify, 0, 0);
    items[i].statemask = static_cast<uint8_t>(kMask[i]);
  }
  return result;
}

// The texts are built on the object first, then taken off it, and finally hung under the shape
// button's third item. This order lets both simpler constructors be reused although each of them
// clears the object.
int32_t ShapeTextButtonCreate(GUIObject* object, uint8_t* shape, const char* text, uint32_t normal, uint32_t focused,
                              uint32_t pressed, int32_t x, int32_t y, int32_t faded, GUIHandler callback) {
  if (object == nullptr) return 1;
  if (text == nullptr) {
    ObjectClear(object);
    return 1;
  }
  int32_t result = TextButtonCreate(object, text, normal, focused, pressed, 0, 0, GP_JUST_CENTRE | GP_JUST_MIDDLE,
                                    nullptr);
  GUIDrawItem* texts = object->items;
  const int32_t count = object->itemcount;
  // ShapeButtonCreate clears the object, so the texts must be detached here or their list would be
  // lost.
  object->items = nullptr;
  object->itemcount = 0;
  // Without a shape there is nothing to centre the text on.
  if (shape == nullptr) result = 1;
  // The pressed shape is null on purpose: it leaves an empty group in item 2, the place for the
  // texts.
  if (result == 0) result |= ShapeButtonCreate(object, shape, shape, nullptr, x, y, faded, callback);
  if (result != 0 || object->itemcount < 3) {
    // The detached texts are no longer reachable from the object, so the two lists are released
    // separately.
    GPFreeList(texts, count);
    dropitems(object);
    return 1;
  }
  // The shape already takes the hits for the button.
  texts[0].flags &= static_cast<uint16_t>(~GP_HITTEST);
  GUIDrawItem& group = object->items[2];
  GPInit(&group, GP_GROUP, 1 | GUI_STATE_PRESSED, GP_NODRAWNFLAG);
  group.children = texts;
  group.childcount = static_cast<int16_t>(count);
  // The texts are justified around the group's origin, so it goes to the middle of the shape, one
  // pixel low: a 120 x 30 shape gives 60, 16.
  group.x = static_cast<int16_t>(shapewidth(shape) / 2);
  group.y = static_cast<int16_t>(shapeheight(shape) / 2 + 1);
  return 0;
}

// Wraps a text button in a box: the three texts become children of a group in a new two-item list,
// which replaces the object's own. Until that swap the object still owns the texts, so dropitems
// is enough if the allocation fails.
int32_t FrameTextButtonCreate(GUIObject* object, const char* text, uint32_t normal, uint32_t focused,
                              uint32_t pressed, uint32_t frame, int32_t x, int32_t y, int32_t width, int32_t height,
                              GUIHandler callback) {
  if (TextButtonCreate(object, text, normal, focused, pressed, x, y, GP_JUST_CENTRE | GP_JUST_MIDDLE, callback) != 0) {
    return 1;
  }
  GUIDrawItem* texts = object->items;
  for (int32_t i = 0; i < 3; ++i) texts[i].flags |= GP_NODRAWNFLAG;
  texts[0].flags &= static_cast<uint16_t>(~GP_HITTEST);
  GUIDrawItem* items = GPAllocList("GUI text btn", 2);
  if (items == nullptr) {
    dropitems(object);
    return 1;
  }
  // The alpha byte of the frame colour selects the flags: 0xFFAA0000 gives 0x21, 0x80AA0000 gives
  // 0x01.
  int32_t result = GPBox(&items[0], (frame >> 24) == 0xFF ? 0x21 : 0x01, width, height, frame, -1, 0);
  result |= GPInit(&items[1], GP_GROUP, 1, GP_NODRAWNFLAG);
  items[1].children = texts;
  items[1].childcount = 3;
  items[1].x = static_cast<int16_t>(width / 2);
  items[1].y = static_cast<int16_t>(height / 2 + 1);
  object->items = items;
  object->itemcount = 2;
  return result;
}

// Scans from the left and top towards the centre for the first see-through pixel. A null frame, an
// unsupported depth or a frame too small to scan keeps the defaults 6 and 3.
void FEBtnInnerEdge(const uint8_t* frame, int32_t* u, int32_t* t) {
  *u = 6;
  *t = 3;
  if (frame == nullptr) return;
  const uint8_t type = shapetype(frame);
  if (type != SHAPE_8 && type != SHAPE_32) return;
  const int32_t w = shapewidth(frame), h = shapeheight(frame);
  // With a width of 100 the columns 6 to 48 are tried on the middle row, and u is 49 if all are
  // opaque.
  if (w / 2 - 1 > 6) {
    *u = w / 2 - 1;
    for (int32_t c = 6; c <= w / 2 - 2; ++c) {
      if (transparentpixel(frame, c, h / 2)) {
        *u = c;
        break;
      }
    }
  }
  // The same along the middle column: a height of 30 tries rows 3 to 13 and falls back to 14.
  if (h / 2 - 1 > 3) {
    *t = h / 2 - 1;
    for (int32_t r = 3; r <= h / 2 - 2; ++r) {
      if (transparentpixel(frame, w / 2, r)) {
        *t = r;
        break;
      }
    }
  }
}

// Builds a shape-and-text button on a composed frame, then moves its items into a longer list that
// starts with three background boxes sized from the frame's inner edge. The object's old list
// stays attached until the new one is allocated, so a failure can drop it whole.
int32_t ButtonCreate(GUIObject* object, int32_t kind, const char* text, int32_t x, int32_t y, int32_t widthclass,
                     GUIHandler callback) {
  if (object == nullptr) return 1;
  // An empty frame slot (no bank, or a frame that could not be composed)
  // gives a failure rather than a button measured from nothing.
  uint8_t* frame = FEBtnShape(kind + widthclass % 3);
  if (frame == nullptr) {
    ObjectClear(object);
    return 1;
  }
  if (ShapeTextButtonCreate(object, frame, text, FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED, FEBTN_TEXT_PRESSED, x, y, 1,
                            callback) != 0) {
    return 1;
  }
  int32_t u = 6, t = 3;
  FEBtnInnerEdge(frame, &u, &t);
  const int32_t w = shapewidth(frame), h = shapeheight(frame);
  const int32_t count = object->itemcount + 3;
  GUIDrawItem* items = GPAllocList("GUI button", count);
  if (items == nullptr) {
    dropitems(object);
    return 1;
  }
  constexpr uint32_t kColour[3] = {FEBTN_BOX_NORMAL, FEBTN_BOX_FOCUSED, FEBTN_BOX_PRESSED};
  constexpr int32_t kFlags[3] = {GP_HITTEST, 0, 0};
  constexpr int32_t kMask[3] = {GUI_STATE_NORMAL, GUI_STATE_FOCUSED, GUI_STATE_PRESSED};
  int32_t result = 0;
  for (int32_t i = 0; i < 3; ++i) {
    // A frame 100 wide with u = 10 gives a box at x 10 that is 100 - 20 + 2 = 82 wide.
    result |= GPBox(&items[i], kFlags[i], w - 2 * u + 2, h - 2 * t + 2, kColour[i], -1, 0);
    items[i].statemask = static_cast<uint8_t>(kMask[i]);
    items[i].x = static_cast<int16_t>(u);
    items[i].y = static_cast<int16_t>(t);
  }
  // The list becomes boxes at 0 to 2, the two frame shapes at 3 and 4, and the text group at 5.
  // WideButtonCreate depends on the text group being last.
  for (int32_t i = 0; i < object->itemcount; ++i) items[3 + i] = object->items[i];
  freeblock(object->items);  // the items moved, their children with them
  object->items = items;
  object->itemcount = static_cast<int16_t>(count);
  return result;
}

int32_t WideButtonCreate(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t widthclass,
                         GUIHandler callback) {
  const int32_t result = ButtonCreate(object, FEBTN_WIDE, text, x, y, widthclass, callback);
  if (result != 0) return result;
  // The last item is the text group, so this lowers the caption by 3 pixels and leaves frame and
  // boxes where they are.
  object->items[object->itemcount - 1].y = static_cast<int16_t>(object->items[object->itemcount - 1].y + 3);
  return 0;
}

int32_t TitleCreate(GUIObject* object, const char* caption, const char* title, int32_t x, int32_t y) {
  if (object == nullptr || title == nullptr) return 1;
  if ((x & 0x8000) != 0) {
    x = 16;
    y = 12;
  }
  ObjectClear(object);
  // A static object without GUI_SELECTABLE and with no callback: it is there to be seen, not
  // pressed.
  object->kind = GUI_KIND_STATIC;
  object->state = 0;
  object->flags = GUI_VISIBLE;
  object->x = static_cast<int16_t>(x);
  object->y = static_cast<int16_t>(y);
  GUIDrawItem* items = GPAllocList("GUI title", 1);
  if (items == nullptr) return 1;
  object->items = items;
  object->itemcount = 1;
  return GPTitle(&items[0], 0, caption, title);
}

int32_t QuitButtonCreate(GUIObject* object, GUIHandler callback) {
  if (object == nullptr) return 1;
  startbutton(object, 500, 0, callback);
  object->presssound = 0;
  GUIDrawItem* items = GPAllocList("GUI quit", 1);
  if (items == nullptr) return 1;
  object->items = items;
  object->itemcount = 1;
  const int32_t result = GPBox(&items[0], 0x21, 140, 70, 0xFF000000, 0, 0);
  // An empty mask matches no state, which keeps the black box from being drawn while its rectangle
  // still takes hits. It is set after GPBox has initialised the item.
  items[0].statemask = 0;
  return result;
}

namespace {

// The small dialog buttons: three shapes of the bank, faded, whose normal
// shape shows at full strength and is hit-tested by its rectangle.
int32_t smallbutton(GUIObject* object, int32_t slot, int32_t x, int32_t y, GUIHandler callback) {
  const int32_t result =
      ShapeButtonCreate(object, FEBtnShape(slot), FEBtnShape(slot + 1), FEBtnShape(slot + 2), x, y, 1, callback);
  object->presssound = 0;
  // The item list is null when its allocation failed, so the adjustments depend on it. They must
  // follow ShapeButtonCreate, which sets the normal fade to 160.
  if (object->items != nullptr) {
    object->items[0].fade = 256;
    object->items[0].flags &= static_cast<uint16_t>(~GP_PIXELHIT);
  }
  return result;
}

}  // namespace

int32_t AcceptButtonCreate(GUIObject* object, int32_t x, int32_t y, GUIHandler callback) {
  if (object == nullptr) return 0;
  return smallbutton(object, FEBTN_ACCEPT, x, y, callback);
}

int32_t CancelButtonCreate(GUIObject* object, int32_t x, int32_t y, GUIHandler callback) {
  if (object == nullptr) return 0;
  return smallbutton(object, FEBTN_CANCEL, x, y, callback);
}

// The strip hangs under the normal shape's item, which then owns it and takes it along when the
// list is freed.
int32_t PopupCloseButtonCreate(GUIObject* object, int32_t x, int32_t y, int32_t barheight, GUIHandler callback) {
  if (object == nullptr) return 1;
  int32_t result = smallbutton(object, FEBTN_CLOSE, x, y, callback);
  const uint8_t* shape = FEBtnShape(FEBTN_CLOSE);
  if (barheight >= 1 && shape != nullptr && object->items != nullptr) {
    GUIDrawItem* strip = GPAllocList("GUI rect", 1);
    if (strip == nullptr) return 1;
    result |= GPBox(strip, GP_HITTEST, shapewidth(shape), barheight, 0, 0, 0);
    // Lines up the bottom edges: a shape 20 high with a bar of 16 puts the strip at y 4.
    strip->y = static_cast<int16_t>(shapeheight(shape) - barheight);
    object->items[0].children = strip;
    object->items[0].childcount = 1;
  }
  return result;
}
