// The in-game draw items and widget constructors (UGP*): items drawn
// straight into a panel's 8-bit surface, and the panel, button, selector,
// bar and scroll list objects built from them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arena/hud.h"
#include "cmn/memory.h"
#include "graphics/blit.h"
#include "graphics/palette.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui/scrolllist.h"
#include "gui/ugi.h"
#include "shell/gamefonts.h"

namespace {

// Memory flags of the panel surfaces.
constexpr uint32_t kPanelSurfaceFlags = 0x300;

// Colours up to 255 are pixel values of the 8-bit surfaces; larger values
// are 0xAARRGGBB colours (no translucency in game).
uint32_t itempixel(uint32_t colour) { return colour <= 255 ? colour : rgbtopixel(colour & 0xFFFFFF); }

// A negative font is chosen from the text: the best fit of the wrap box
// when it has a positive side, else the current font.
void resolvefont(GUIDrawItem* item) {
  // A font chosen once is stored in the item, so later draws return here without measuring again
  // until something sets font back to a negative value.
  if (item->font >= 0) return;
  int32_t font = -1;
  if (item->wrapwidth > 0 || item->wrapheight > 0) {
    // With a wrap box but no text there is nothing to measure: font stays -1 and the choice is
    // tried again at the next draw.
    if (item->text != nullptr) FONTBestFit(&font, item->wrapwidth, item->wrapheight, item->text);
  } else {
    FONTGetCurrent(&font);
  }
  item->font = font;
}

// Prints the value with its decimals into the item's own buffer. The value
// is a count of tenths, hundredths or thousandths; the sign is kept even
// when the whole part is 0. Other decimal counts print nothing.
void printnumber(GUIDrawItem* item) {
  // Indexed by the number of decimals, so the d <= 3 test below must stay in step with the table's
  // size.
  static constexpr int32_t kScale[4] = {1, 10, 100, 1000};
  // Zeroed and larger than any text printed here, because the final copy takes a fixed number of
  // bytes whatever the text's length. numbertext must not grow past 33 bytes, or that copy would
  // read beyond this array.
  char out[32] = {};
  const size_t size = sizeof out;
  // Held in 64 bits so that negating the smallest 32-bit value below does not overflow.
  const int64_t v = item->value;
  const int32_t d = item->decimals;
  if (d == 0) {
    std::snprintf(out, size, "%lld", static_cast<long long>(v));
  } else if (d <= 3) {
    const int64_t a = v < 0 ? -v : v;
    // The sign is printed apart from the digits because -5 / 10 is 0 and would lose it: value -5
    // with 1 decimal gives "-0.5".
    const char* sign = v < 0 ? "-" : "";
    // The fraction is padded with zeros to d digits: value 1005 with 2 decimals splits into 10 and
    // 5 and prints "10.05", not "10.5".
    std::snprintf(out, size, "%s%lld.%0*lld", sign, static_cast<long long>(a / kScale[d]), static_cast<int>(d),
                  static_cast<long long>(a % kScale[d]));
  }
  // The item's buffer holds GP_NUMBER_CHARS characters; longer texts are cut.
  std::memcpy(item->numbertext, out, sizeof item->numbertext - 1);
  item->numbertext[sizeof item->numbertext - 1] = '\0';
  // Marks the buffer as current; drawnumber prints again only when value differs from this.
  item->lastvalue = item->value;
  // text points into the item itself, so a GUIDrawItem copied by value would still show the buffer
  // of the item it was copied from.
  item->text = item->numbertext;
}

// Draws either a frame or a solid box. The draw functions here share one convention: 1 means the
// item is not one they can draw, 0 means it was handled, and UGPDrawList combines these results.
int32_t drawbox(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_BOX) return 1;
  const int32_t w = item->width, h = item->height, f = item->framewidth;
  UGPJustify(&x, &y, w, h, item->justify);
  const uint32_t pixel = itempixel(item->colour);
  // A frame is drawn only if it leaves a hole in both directions. The constructors below pass -1
  // to get a solid box, and a frame too thick for the box also fills it.
  if (f > 0 && 2 * f < w && 2 * f < h) {
    fillrect(x, y, w, f, pixel);
    fillrect(x, y + h - f, w, f, pixel);
    // The side strips stop short of the top and bottom strips, so no corner is painted twice. For
    // a 10 by 8 box with frame 2, the sides are 2 by 4 and start at y + 2.
    fillrect(x, y + f, f, h - 2 * f, pixel);
    fillrect(x + w - f, y + f, f, h - 2 * f, pixel);
  } else {
    fillrect(x, y, w, h, pixel);
  }
  return 0;
}

int32_t drawpanelbg(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != UGP_PANELBG) return 1;
  UGPJustify(&x, &y, item->width, item->height, item->justify);
  if (item->dark != 0) {
    OVPanelDark(x, y, item->width, item->height);
  } else {
    OVPanelLight(x, y, item->width, item->height);
  }
  return 0;
}

int32_t drawshape(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || (item->type != GP_SHAPE && item->type != GP_SURFACE)) return 1;
  const uint8_t* shape = item->shape;
  // A surface item reads its bitmap through the window at each draw, so it follows a change of
  // pixelbase.
  if (item->type == GP_SURFACE) shape = item->window != nullptr ? item->window->pixelbase : nullptr;
  if (shape == nullptr) return 1;  // a surface item without a window or bitmap draws nothing
  // The size comes from the shape's own header functions; the item's width and height play no part
  // in placing a picture.
  UGPJustify(&x, &y, shapewidth(shape), shapeheight(shape), item->justify);
  // The flag alone selects the other blit; the item's fade value is not consulted.
  if ((item->flags & GP_FADED) != 0) {
    putshapetrans(shape, x, y);
  } else {
    blitshapexy(shape, x, y);
  }
  return 0;
}

// Shared by text and number items. The font must be resolved before FONTSelect, since font may
// still be negative here, and missing text counts as handled rather than as a failure.
int32_t drawtextat(int32_t x, int32_t y, GUIDrawItem* item) {
  resolvefont(item);
  if (item->text == nullptr) return 0;
  FONTSelect(item->font);
  // GP_KEEP_COLOURS leaves whatever colours the font code already has. Other colours are handed
  // over as they stand, without the itempixel conversion used for boxes and polygons.
  if (item->colour != GP_KEEP_COLOURS) FONTSetColours(item->colour, item->background);
  FONTDrawString(item->justify, x, y, item->text);
  return 0;
}

int32_t drawtext(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || (item->type != GP_TEXT && item->type != GP_TEXTLINE)) return 1;
  return drawtextat(x, y, item);
}

int32_t drawnumber(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_NUMBER) return 1;
  // Callers only need to store a new value in the item; the text is rebuilt at the next draw.
  // Changing decimals alone does not trigger this.
  if (item->value != item->lastvalue) {
    printnumber(item);
    // A longer or shorter number may need a different font to fit the box, so drawtextat is made
    // to choose again, even if a font was given at creation.
    if (item->wrapwidth > 0 || item->wrapheight > 0) item->font = -1;  // measured again
  }
  return drawtextat(x, y, item);
}

int32_t drawpolygon(int32_t x, int32_t y, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_POLY) return 1;
  // The upper limit protects the fixed local array below. An empty polygon is reported as handled.
  if (item->points == nullptr || item->pointcount <= 0 || item->pointcount > GP_POLY_MAXPOINTS) return 0;
  int32_t points[2 * GP_POLY_MAXPOINTS];
  for (int32_t i = 0; i < item->pointcount; ++i) {
    // The offset points go into a local copy because the item's array is only borrowed and may be
    // shared, as the selector arrows and the three polygons of one button are.
    points[2 * i] = item->points[2 * i] + x;
    points[2 * i + 1] = item->points[2 * i + 1] + y;
  }
  drawpoly(itempixel(item->colour), item->pointcount, points, 0, 0);
  return 0;
}

// Maps an item type to its draw function. Types without a case get null, which UGPInit accepts:
// UGPDrawList then draws nothing for the item itself but still visits its children.
GPDrawFn drawfunction(int32_t type) {
  switch (type) {
    case GP_SHAPE:
    case GP_SURFACE:
      return drawshape;
    case GP_TEXT:
      return drawtext;
    case GP_NUMBER:
      return drawnumber;
    case GP_BOX:
      return drawbox;
    case GP_POLY:
      return drawpolygon;
    case UGP_PANELBG:
      return drawpanelbg;
    default:
      return nullptr;
  }
}

// Clears the object and gives it an item array of count (none for 0) in a
// block named tag: kind, state 2, the flags and the refresh-overlay bit.
int32_t initobject(GUIObject* object, uint8_t kind, uint8_t flags, int32_t x, int32_t y, int32_t count,
                   const char* tag) {
  if (object == nullptr) return 1;
  *object = GUIObject{};
  object->kind = kind;
  object->state = GUI_STATE_NORMAL;
  object->flags = flags;
  // This replaces all kind flags, so bits a widget needs besides this one must be added after the
  // call.
  object->kindflags = UGI_KF_REFRESH;
  object->x = static_cast<int16_t>(x);
  object->y = static_cast<int16_t>(y);
  if (count > 0) {
    object->items = GPAllocList(tag, count);
    if (object->items == nullptr) return 1;
    object->itemcount = static_cast<int16_t>(count);
  }
  return 0;
}

// Three copies of the same text for the normal, focused and pressed states.
void statetexts(GUIDrawItem* items, const char* text, int32_t x, int32_t y) {
  // Ordered like the state bits: index 0 is normal, 1 focused, 2 pressed.
  static constexpr uint32_t kColours[3] = {UGP_WHITE, UGP_YELLOW, UGP_RED};
  for (int32_t i = 0; i < 3; ++i) {
    GUIDrawItem& t = items[i];
    UGPText(&t, 0, text, 1, kColours[i], GP_JUST_CENTRE | GP_JUST_MIDDLE, 0, 0);
    // UGPText sets the mask to 1, which would show all three copies at once. It is replaced by one
    // state bit per copy, each the previous one shifted left, so UGPDrawList picks one text for a
    // given state.
    t.statemask = static_cast<uint8_t>(GUI_STATE_NORMAL << i);
    t.x = static_cast<int16_t>(x);
    t.y = static_cast<int16_t>(y);
  }
}

// Both arrows are x, y pairs inside an 8 by 8 square. This one has its tip at (0, 4) and its base
// on the right edge; the other is its mirror image.
constexpr int32_t kLeftArrow[6] = {0, 4, 8, 0, 8, 8};
constexpr int32_t kRightArrow[6] = {0, 0, 8, 4, 0, 8};

// Selector kind data.
const char* const* choices(const GUIObject* s) { return static_cast<const char* const*>(s->kinddata.ptr[0]); }
// A selector uses ptr[0], word[0] to word[3] and handler of kinddata at the same time, so these
// must not share storage.
int32_t& choicecount(GUIObject* s) { return s->kinddata.word[0]; }
int32_t& choicecurrent(GUIObject* s) { return s->kinddata.word[1]; }

// Bar kind data.
int32_t& barvertical(GUIObject* b) { return b->kinddata.word[0]; }
// Length in pixels of the bar's inside along its long side, which is the fill's length at the
// maximum value.
int32_t& bartrack(GUIObject* b) { return b->kinddata.word[1]; }
int32_t& barmaximum(GUIObject* b) { return b->kinddata.word[2]; }
int32_t& barvalue(GUIObject* b) { return b->kinddata.word[3]; }

// Scroll list kind data.
int32_t& listvisible(GUIObject* l) { return l->kinddata.word[0]; }
int32_t& listcount(GUIObject* l) { return l->kinddata.word[1]; }
// The largest allowed index of the first shown row, count - visible: 10 rows with 4 visible give
// 6, so the last window is rows 6 to 9.
int32_t& listlargest(GUIObject* l) { return l->kinddata.word[2]; }
int32_t& listfirst(GUIObject* l) { return l->kinddata.word[3]; }
bool listvertical(const GUIObject* l) { return (l->kindflags & UGI_KF_VERTICAL) != 0; }

// Visibility and selectability change together, so a row scrolled out of the window cannot keep
// the selectable flag.
void showrow(GUIObject& row, bool shown) {
  if (shown) {
    row.flags |= GUI_VISIBLE | GUI_SELECTABLE;
  } else {
    row.flags &= static_cast<uint8_t>(~(GUI_VISIBLE | GUI_SELECTABLE));
  }
}

// Moves the inner group so that row first sits at the list's origin.
void placeinner(GUIObject* list) {
  GUIObject* inner = list->children;
  const GUIObject& row = inner->children[listfirst(list)];
  if (listvertical(list)) {
    // Rows keep their own positions and the whole group is shifted instead: if the first shown row
    // lies at y 60, the group moves to -60 and that row lands on the list's origin. listfirst must
    // be updated before this is called.
    inner->y = static_cast<int16_t>(-row.y);
  } else {
    inner->x = static_cast<int16_t>(-row.x);
  }
}

}  // namespace

// ---- items ----------------------------------------------------------------------

int32_t UGPInit(GUIDrawItem* item, int32_t type, int32_t statemask, int32_t flags) {
  if (item == nullptr) return 1;
  // UGP_PANELBG is tested by itself because it is accepted in addition to the range 0 to GP_POLY.
  if ((type < 0 || type > GP_POLY) && type != UGP_PANELBG) return 1;
  *item = GUIDrawItem{};
  item->type = static_cast<uint8_t>(type);
  item->statemask = static_cast<uint8_t>(statemask);
  item->flags = static_cast<uint16_t>(flags);
  // The type must be valid before this point. The item has been cleared as well, so position,
  // children and a special state mask have to be set after a constructor, not before.
  item->draw = drawfunction(type);
  return 0;
}

// The colour is stored as given and converted at each draw. A framewidth of 0 or less makes a
// solid box.
int32_t UGPBox(GUIDrawItem* item, int32_t flags, int32_t width, int32_t height, uint32_t colour, int32_t framewidth,
               int32_t justify) {
  if (UGPInit(item, GP_BOX, 1, flags) != 0) return 1;
  item->width = static_cast<int16_t>(width);
  item->height = static_cast<int16_t>(height);
  item->colour = colour;
  item->framewidth = static_cast<int16_t>(framewidth);
  item->justify = static_cast<int16_t>(justify);
  return 0;
}

int32_t UGPPanelBg(GUIDrawItem* item, int32_t flags, int32_t width, int32_t height, int32_t dark, int32_t justify) {
  if (UGPInit(item, UGP_PANELBG, 1, flags) != 0) return 1;
  item->width = static_cast<int16_t>(width);
  item->height = static_cast<int16_t>(height);
  item->dark = static_cast<int16_t>(dark);
  item->justify = static_cast<int16_t>(justify);
  return 0;
}

namespace {

// A picture item, a shape or a surface: the fade is kept (the game never
// uses it), the picture placed by the justification.
int32_t pictureitem(GUIDrawItem* item, int32_t type, int32_t flags, int32_t fade, int32_t justify) {
  if (UGPInit(item, type, 1, flags) != 0) return 1;
  item->fade = static_cast<int16_t>(fade);
  item->justify = static_cast<int16_t>(justify);
  return 0;
}

}  // namespace

// The shape is borrowed: UGPFree does not release it, so it must outlive the item and be freed by
// its owner.
int32_t UGPShape(GUIDrawItem* item, int32_t flags, uint8_t* shape, int32_t fade, int32_t justify) {
  if (pictureitem(item, GP_SHAPE, flags, fade, justify) != 0) return 1;
  item->shape = shape;
  return 0;
}

// Unlike a shape, the window passes to the item: UGPFree releases it with freewindow. The same
// window must therefore not be given to two items that are both freed.
int32_t UGPShape2(GUIDrawItem* item, int32_t flags, WIND* window, int32_t fade, int32_t justify) {
  if (pictureitem(item, GP_SURFACE, flags, fade, justify) != 0) return 1;
  item->window = window;
  return 0;
}

int32_t UGPText(GUIDrawItem* item, int32_t flags, const char* text, int32_t font, uint32_t colour, int32_t justify,
                int32_t wrapwidth, int32_t wrapheight) {
  if (UGPInit(item, GP_TEXT, 1, flags) != 0) return 1;
  // Only the pointer is kept. The string must stay valid as long as the item is drawn, and UGPFree
  // leaves it alone for this type.
  item->text = text;
  item->font = font;
  item->colour = colour;
  item->background = GP_TEXT_BACKGROUND;
  item->justify = static_cast<int16_t>(justify);
  item->wrapwidth = static_cast<int16_t>(wrapwidth);
  item->wrapheight = static_cast<int16_t>(wrapheight);
  resolvefont(item);
  return 0;
}

int32_t UGPNumber(GUIDrawItem* item, int32_t flags, int32_t value, int32_t decimals, int32_t font, uint32_t colour,
                  int32_t justify, int32_t wrapwidth, int32_t wrapheight) {
  if (UGPInit(item, GP_NUMBER, 1, flags) != 0) return 1;
  item->value = value;
  // Clamped before narrowing to 8 bits: 256 would otherwise wrap to 0 and print a whole number,
  // while 255 prints nothing.
  item->decimals = static_cast<uint8_t>(std::clamp(decimals, 0, 255));
  item->font = font;
  item->colour = colour;
  item->background = GP_TEXT_BACKGROUND;
  item->justify = static_cast<int16_t>(justify);
  item->wrapwidth = static_cast<int16_t>(wrapwidth);
  item->wrapheight = static_cast<int16_t>(wrapheight);
  // The number must be printed before the font is resolved, since the best fit is measured on the
  // printed text.
  printnumber(item);
  resolvefont(item);
  return 0;
}

// The points are x, y pairs relative to the item's position, and the array is borrowed, so it must
// outlive the item. Too many points are refused before the item is touched.
int32_t UGPPoly(GUIDrawItem* item, int32_t flags, uint32_t colour, int32_t count, const int32_t* points) {
  if (count > GP_POLY_MAXPOINTS) return 1;
  if (UGPInit(item, GP_POLY, 1, flags) != 0) return 1;
  item->colour = colour;
  // A negative count is stored as 0, which drawpolygon treats as nothing to draw.
  item->pointcount = static_cast<int16_t>(std::max(count, 0));
  item->points = points;
  return 0;
}

// Draws in array order, so later items paint over earlier ones and a background belongs at index
// 0. An empty list returns 1; otherwise the result is nonzero when one of the list's own items
// reported a failure.
int32_t UGPDrawList(int32_t x, int32_t y, GUIDrawItem* items, int32_t count, int32_t state) {
  if (items == nullptr || count <= 0) return 1;
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    GUIDrawItem& it = items[i];
    // Bit 1 in an item's mask means it is drawn in every state. A skipped item also hides its
    // children.
    if ((it.statemask & (1 | state)) == 0) continue;
    const int32_t ix = x + it.x, iy = y + it.y;
    if (it.draw != nullptr) result |= it.draw(ix, iy, &it);
    // Children are placed from the parent's position before justification, because the draw
    // functions justify their own copies of x and y.
    if (it.children != nullptr && it.childcount > 0) UGPDrawList(ix, iy, it.children, it.childcount, state);
  }
  return result;
}

// Releases what the item owns, not the item itself. The pointer is cleared afterwards, so a second
// call finds nothing to free.
void UGPFree(GUIDrawItem* item) {
  if (item == nullptr) return;
  if (item->type == GP_SURFACE && item->window != nullptr) {
    freewindow(item->window);
    item->window = nullptr;
  } else if (item->type == GP_TEXTLINE && item->text != nullptr) {
    freeblock(const_cast<char*>(item->text));
    item->text = nullptr;
  }
}

// Frees the whole tree: children first, because they are reached through the array that is
// released last. The array and each child array must be a block of their own, shared with no other
// item.
void UGPFreeList(GUIDrawItem* items, int32_t count) {
  if (items == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    GUIDrawItem& it = items[i];
    if (it.children != nullptr) UGPFreeList(it.children, it.childcount);
    it.children = nullptr;
    it.childcount = 0;
    UGPFree(&it);
  }
  freeblock(items);
}

// Turns an anchor point into the top left corner. Right wins over centre and bottom over middle;
// with neither flag the anchor already is the left or top edge. Centring moves back by half the
// size rounded down: widths 4 and 5 both subtract 2.
void UGPJustify(int32_t* x, int32_t* y, int32_t width, int32_t height, int32_t justify) {
  if ((justify & GP_JUST_RIGHT) != 0) {
    *x -= width;
  } else if ((justify & GP_JUST_CENTRE) != 0) {
    *x -= width - (width + 1) / 2;
  }
  if ((justify & GP_JUST_BOTTOM) != 0) {
    *y -= height;
  } else if ((justify & GP_JUST_MIDDLE) != 0) {
    *y -= height - (height + 1) / 2;
  }
}

// n counts from 1, so 1 finds the first item of the type. Children are not searched, and -1 means
// there was no such item.
int32_t UGPFindByType(const GUIDrawItem* items, int32_t count, int32_t type, int32_t n) {
  if (items == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].type == type && --n == 0) return i;
  }
  return -1;
}

int32_t UGPNoOp() { return 0; }

// ---- widgets -------------------------------------------------------------------

int32_t UGPCreatePanel(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t itemcount) {
  if (initobject(object, GUI_KIND_STATIC, GUI_VISIBLE, x, y, itemcount, "GUI objects") != 0) return 1;
  // A panel of size 0 gets items but no surface; the selector and the bar are built that way.
  if (width > 0 && height > 0) {
    object->surface = createwindowsimple(width, height, 8, kPanelSurfaceFlags);
    // Without its surface the panel draws nothing and no overlay is added.
    if (object->surface == nullptr) return 1;
  }
  return 0;
}

int32_t UGPCreatePanel2(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t itemcount) {
  return UGPCreatePanel(object, x, y, width, height, itemcount);
}

int32_t UGPCreateTextButton(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                            GUIHandler callback) {
  if (text == nullptr) return 1;
  // Four items: the background box and one text for each state. UGPTextButtonSetText relies on the
  // texts being items 1 to 3.
  if (initobject(object, GUI_KIND_BUTTON, GUI_VISIBLE | GUI_SELECTABLE, x, y, 4, "GUI text") != 0) return 1;
  object->callback = callback;
  UGPBox(&object->items[0], 0, width, height, UGP_PANELFILL, -1, 0);
  // The texts are anchored at the middle, nudged by 1 and 2 pixels: a 100 by 20 button puts them
  // at (51, 12).
  statetexts(&object->items[1], text, (width >> 1) + 1, (height >> 1) + 2);
  return 0;
}

void UGPTextButtonSetText(GUIObject* button, const char* text) {
  if (button == nullptr || button->items == nullptr || button->itemcount < 4) return;
  // The three state copies must change together, or the button would show the old text in some
  // states. The string is borrowed here too.
  for (int32_t i = 1; i < 4; ++i) button->items[i].text = text;
}

int32_t UGPCreatePoly(GUIObject* object, const int32_t* points, int32_t count, int32_t x, int32_t y, int32_t width,
                      int32_t height, GUIHandler callback) {
  static constexpr uint32_t kColours[3] = {UGP_WHITE, 0xFF00AAAA, UGP_RED};
  // The point count is checked before anything is allocated, so the UGPPoly calls below cannot
  // refuse it.
  if (points == nullptr || count > GP_POLY_MAXPOINTS) return 1;
  if (initobject(object, GUI_KIND_BUTTON, GUI_VISIBLE | GUI_SELECTABLE, x, y, 4, "GUI poly") != 0) return 1;
  object->callback = callback;
  UGPBox(&object->items[0], 0, width, height, UGP_PANELFILL, -1, 0);
  for (int32_t i = 0; i < 3; ++i) {
    UGPPoly(&object->items[1 + i], 0, kColours[i], count, points);
    // The same points serve all three polygons; only the colour and the state bit differ.
    object->items[1 + i].statemask = static_cast<uint8_t>(GUI_STATE_NORMAL << i);
  }
  return 0;
}

int32_t UGPCreateSelector(GUIObject* object, const char* const* list, int32_t count, int32_t current, int32_t x,
                          int32_t y, int32_t width, int32_t height, GUIHandler change) {
  if (list == nullptr || count <= 0) return 1;
  if (UGPCreatePanel(object, x, y, 0, 0, 6) != 0) return 1;
  // The object starts as a plain panel, which clears it, and is then turned into a button. The
  // kind data must be filled in after that call.
  object->kind = GUI_KIND_BUTTON;
  object->flags = GUI_VISIBLE | GUI_SELECTABLE;
  object->behaviour = UGPSelectorEvent;
  object->kinddata.ptr[0] = const_cast<void*>(static_cast<const void*>(list));
  choicecount(object) = count;
  // Clamped because it is used as an index into the list a few lines below; the list must hold at
  // least count strings and outlive the selector.
  choicecurrent(object) = std::clamp(current, 0, count - 1);
  object->kinddata.word[2] = width;
  object->kinddata.word[3] = height;
  object->kinddata.handler = change;
  GUIDrawItem* items = object->items;
  UGPBox(&items[0], 0, width, height, UGP_PANELFILL, -1, 0);
  statetexts(&items[1], list[choicecurrent(object)], (width + 1) >> 1, (height >> 1) + 1);
  UGPPoly(&items[4], 0, UGP_WHITE, 3, kLeftArrow);
  items[4].x = 0;
  items[4].y = 6;
  UGPPoly(&items[5], 0, UGP_WHITE, 3, kRightArrow);
  // The arrow is 8 pixels wide, so it ends at the right edge: a width of 100 puts it at 92.
  items[5].x = static_cast<int16_t>(width - 8);
  items[5].y = 6;
  return 0;
}

// Returns 1 only when the choice really changed, so a caller can tell whether a redraw is needed.
// It does not call the change handler.
int32_t UGPSelectorSet(GUIObject* selector, int32_t index) {
  if (selector == nullptr || choices(selector) == nullptr || choicecount(selector) <= 0) return 0;
  index = std::clamp(index, 0, choicecount(selector) - 1);
  if (index == choicecurrent(selector)) return 0;
  choicecurrent(selector) = index;
  for (int32_t i = 1; i < 4; ++i) selector->items[i].text = choices(selector)[index];
  return 1;
}

int32_t UGPSelectorEvent(GUIObject* selector, int32_t code) {
  if (selector == nullptr) return 0;
  if (code == GUI_EV_PRESS && choicecount(selector) >= 2) {
    // The remainder wraps from the last choice to the first: with 3 choices, (2 + 1) % 3 is 0.
    UGPSelectorSet(selector, (choicecurrent(selector) + 1) % choicecount(selector));
  }
  // The handler receives every code, not just presses, and runs after the choice has moved on, so
  // it reads the new one.
  if (selector->kinddata.handler != nullptr) selector->kinddata.handler(selector, code);
  return 0;
}

void UGPSetArrowColours(GUIObject* selector, int32_t leftlit, int32_t rightlit) {
  if (selector == nullptr || selector->items == nullptr || selector->itemcount < 6) return;
  selector->items[4].colour = leftlit != 0 ? UGP_RED : UGP_WHITE;
  selector->items[5].colour = rightlit != 0 ? UGP_RED : UGP_WHITE;
}

int32_t UGPCreateBar(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t maximum,
                     int32_t value, int32_t fillflags) {
  if (UGPCreatePanel(object, x, y, 0, 0, 3) != 0) return 1;
  // A square bar counts as horizontal.
  const bool vertical = width < height;
  // The inside is inset by 3 pixels on each side, hence the 6 taken off the sizes below. With
  // right or bottom justification the bar's position is that far edge, so the inset turns negative
  // and the fill grows back from there.
  int32_t dx = 3, dy = 3, justify = 0;
  if (!vertical && (fillflags & GP_JUST_RIGHT) != 0) {
    justify = GP_JUST_RIGHT;
    dx = -3;
  } else if (vertical && (fillflags & GP_JUST_BOTTOM) != 0) {
    justify = GP_JUST_BOTTOM;
    dy = -3;
  }
  barvertical(object) = vertical ? 1 : 0;
  bartrack(object) = std::max(width, height) - 6;
  barmaximum(object) = maximum;
  object->kinddata.word[4] = width;
  object->kinddata.word[5] = height;
  GUIDrawItem* items = object->items;
  UGPPanelBg(&items[0], 0, width, height, 0, justify);
  UGPBox(&items[1], 0, width - 6, height - 6, UGP_BLACK, -1, justify);
  // Created at full size; UGPBarSetValue then shortens its long side only. It must stay item 2,
  // which is where that function looks for it.
  UGPBox(&items[2], 0, width - 6, height - 6, UGP_RED, -1, justify);
  for (int32_t i = 1; i < 3; ++i) {
    items[i].x = static_cast<int16_t>(dx);
    items[i].y = static_cast<int16_t>(dy);
  }
  barvalue(object) = -1;
  UGPBarSetValue(object, value);
  return 0;
}

void UGPBarSetValue(GUIObject* bar, int32_t value) {
  if (bar == nullptr || bar->items == nullptr || bar->itemcount < 3) return;
  const int32_t maximum = barmaximum(bar);
  value = std::clamp(value, 0, std::max(maximum, 0));
  // The product is taken in 64 bits to avoid overflow and the division rounds down: value 30 of
  // 120 on a 94 pixel track gives 2820 / 120 = 23. A maximum of 0 or less gives an empty bar.
  const int32_t length = maximum > 0 ? static_cast<int32_t>(int64_t{value} * bartrack(bar) / maximum) : 0;
  GUIDrawItem& fill = bar->items[2];
  if (barvertical(bar) != 0) {
    fill.height = static_cast<int16_t>(length);
  } else {
    fill.width = static_cast<int16_t>(length);
  }
  barvalue(bar) = value;
}

int32_t UGPCreateScrollList(GUIObject* list, GUIObject* rows, int32_t count, int32_t x, int32_t y, int32_t width,
                            int32_t height, int32_t orientation, int32_t visible, GUIHandler callback) {
  // The rows belong to the caller and are linked in, not copied, so the array must outlive the
  // list. The tree built here is list, one inner group, rows.
  if (list == nullptr || rows == nullptr || count <= 0) return 1;
  *list = GUIObject{};
  GUIObject* inner = GUIAllocObjects("scroll item", 1);
  if (inner == nullptr) return 1;
  const bool vertical = (orientation & SCROLLLIST_VERTICAL) != 0;
  const uint8_t flags = GUI_VISIBLE | GUI_SELECTABLE | GUI_GROUP;
  list->kind = GUI_KIND_SCROLLLIST;
  list->state = GUI_STATE_NORMAL;
  list->flags = flags;
  list->kindflags = vertical ? UGI_KF_VERTICAL : 0;
  list->x = static_cast<int16_t>(x);
  list->y = static_cast<int16_t>(y);
  list->callback = callback;
  list->children = inner;
  list->childcount = 1;
  inner->identifier = UGP_SCROLLITEM;
  inner->kind = GUI_KIND_GROUP;
  inner->state = GUI_STATE_NORMAL;
  inner->flags = flags;
  inner->parent = list;
  inner->children = rows;
  inner->childcount = count;
  // The event codes double as indexes into a row's neighbours.
  const int32_t back = vertical ? GUI_EV_UP : GUI_EV_LEFT;
  const int32_t forward = vertical ? GUI_EV_DOWN : GUI_EV_RIGHT;
  for (int32_t i = 0; i < count; ++i) {
    GUIObject& row = rows[i];
    row.parent = inner;
    row.behaviour = UGPScrollRowEvent;
    // All links are cleared, including those across the scroll direction, so extra links must be
    // set after the list is created. The same goes for a row's own behaviour, which is replaced
    // above.
    for (GUIObject*& n : row.neighbours) n = nullptr;
    if (i > 0) row.neighbours[back] = &rows[i - 1];
    if (i + 1 < count) row.neighbours[forward] = &rows[i + 1];
  }
  visible = std::clamp(visible, 0, count);
  listvisible(list) = visible;
  listcount(list) = count;
  listlargest(list) = count - visible;
  listfirst(list) = 0;
  list->kinddata.word[4] = width;
  list->kinddata.word[5] = height;
  for (int32_t i = 0; i < count; ++i) showrow(rows[i], i < visible);
  return 0;
}

int32_t UGPScrollTo(GUIObject* list, int32_t first, int32_t redraw) {
  if (list == nullptr || list->children == nullptr || list->children->children == nullptr) return 0;
  first = std::clamp(first, 0, std::max(listlargest(list), 0));
  if (first == listfirst(list)) return 0;
  listfirst(list) = first;
  placeinner(list);
  GUIObject* rows = list->children->children;
  // Rows first to first + visible - 1 are shown: first 2 with 4 visible shows rows 2 to 5.
  for (int32_t i = 0; i < listcount(list); ++i) showrow(rows[i], i >= first && i < first + listvisible(list));
  if (redraw != 0) UGIDrawObjects(list, 1);
  return 1;
}

int32_t UGPScrollRowEvent(GUIObject* row, int32_t code) {
  // A row outside a list consumes the code; nothing behind it is touched.
  if (row == nullptr || row->parent == nullptr || row->parent->parent == nullptr) return 999;
  GUIObject* inner = row->parent;
  GUIObject* list = inner->parent;
  GUIObject* rows = inner->children;
  // The range test relies on the four direction codes being consecutive, with UP the lowest and
  // LEFT the highest.
  if (code >= GUI_EV_UP && code <= GUI_EV_LEFT && rows != nullptr) {
    // The row is the side's focus that is being moved away from.
    GUIObject* target = MENUFindLinked(row, code);
    const int32_t back = listvertical(list) ? GUI_EV_UP : GUI_EV_LEFT;
    const int32_t forward = listvertical(list) ? GUI_EV_DOWN : GUI_EV_RIGHT;
    int32_t& first = listfirst(list);
    const int32_t visible = listvisible(list);
    bool scrolled = false;
    // Scrolls only if the move leads to the row just before the window; a move inside it needs no
    // scrolling. With first 3 and 4 visible, going to row 2 shows row 2, hides row 6 and leaves
    // rows 2 to 5.
    if (target != nullptr && code == back && first > 0 && target == rows[first].neighbours[back]) {
      --first;
      showrow(rows[first], true);
      showrow(rows[first + visible], false);
      scrolled = true;
    } else if (target != nullptr && code == forward && first < listlargest(list) && visible > 0 &&
               target == rows[first + visible - 1].neighbours[forward]) {
      // Both indexes use the old first, so it is raised last. With first 2 and 4 visible, row 2 is
      // hidden, row 6 shown, and the window becomes rows 3 to 6.
      showrow(rows[first], false);
      showrow(rows[first + visible], true);
      ++first;
      scrolled = true;
    }
    if (scrolled) {
      placeinner(list);
      UGIDrawObjects(list, 1);
    }
  }
  int32_t result = 0;
  // The list's own behaviour and callback receive every code, after any scrolling, and both run
  // whatever the other returns; their results are combined bit by bit.
  if (list->behaviour != nullptr) result |= list->behaviour(list, code);
  if (list->callback != nullptr) result |= list->callback(list, code);
  return result;
}
