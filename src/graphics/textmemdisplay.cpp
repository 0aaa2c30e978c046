// The memory display on the current window (declared in fonts.h): cells of
// the built-in font's 8 x 10 pixels, the display's 16 text colours as the
// usual text-mode palette.
#include <cstring>

#include "cmn/keyboard.h"
#include "cmn/memdspi.h"
#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"

namespace {

constexpr int32_t kCellW = 8, kCellH = 10;
constexpr uint32_t kColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The single saved state shared by begin and end, so the two must be called in pairs and not
// nested.
TextState g_saved;

// Only the low four bits select the colour, so any index stays within the table.
uint32_t colour(int32_t c) { return rgbtopixel(kColours[c & 15]); }

void begin() {
  savetextstate(&g_saved);
  setfont(builtinfont());
}
void end() { restoretextstate(&g_saved); }
// Types 0 and 1 give columns and rows, where a partial cell at the edge is not counted: a width of
// 643 gives 80 columns. The other types give pixels.
int32_t size(int32_t type) {
  switch (type) {
    case 0: return currentwindow.width / kCellW;
    case 1: return currentwindow.height / kCellH;
    case 2: return currentwindow.width;
    default: return currentwindow.height;
  }
}
void text(int32_t column, int32_t row, const char* s) { printatbox(s, column * kCellW, row * kCellH); }
// Shapes are not drawn on this device; the empty function fills the table's entry.
void showshape(const void*, int32_t, int32_t) {}
// Lower-case letters are folded to upper case, so 'a' (0x61) comes back as 0x41; other keys pass
// unchanged.
int32_t key() {
  int32_t k = readkey();
  if (k >= 'a' && k <= 'z') k -= 0x20;
  return k;
}
void clear() { clearwindow(colour(0)); }
// Position and size are in cells, not pixels, to match text.
void fill(int32_t column, int32_t row, int32_t width, int32_t height, int32_t c) {
  fillrect(column * kCellW, row * kCellH, width * kCellW, height * kCellH, colour(c));
}
void setcolours(int32_t foreground, int32_t background) { settextcolour(colour(foreground), colour(background)); }

}  // namespace

const MemDisplayDevice textmemdevice = {
    .begin = begin,
    .end = end,
    .size = size,
    .text = text,
    .echo = text,
    .showshape = showshape,
    .readkey = key,
    .clear = clear,
    .fill = fill,
    .setcolours = setcolours,
};

void memsizedisplaymono() { memsizedisplay(monomemdevice); }
void memsizedisplaytext() { memsizedisplay(textmemdevice); }
