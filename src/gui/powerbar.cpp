/*
 * Paints a gauge's full picture once, then shows a value by resizing a box laid over it. The
 * colour tables must be filled by PowerBarRamps before PowerBarCreate runs, because paint turns
 * their entries into pixels at once. PowerBarCreate leaves a pointer to the cover's variable
 * dimension in the kind data, and PowerBarSet works through that pointer alone, without repainting
 * the picture.
 */
#include "gui/powerbar.h"

#include <algorithm>
#include <array>

#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"
#include "gui/statictext.h"

namespace {

std::array<uint32_t, 64> g_rampa{};
std::array<uint32_t, 64> g_rampb{};

uint32_t rampa(int32_t i) { return g_rampa[static_cast<size_t>(std::clamp(i, 0, 63))]; }
uint32_t rampb(int32_t i) { return g_rampb[static_cast<size_t>(std::clamp(i, 0, 63))]; }

// Paints the picture of a vertical bar of w x h; a horizontal bar is the
// same with rows and columns exchanged, so every rectangle goes through
// rect(), which swaps them back.
void paint(WIND* window, int32_t w, int32_t h, bool vertical, bool fromend) {
  // Along is the bar's long side, across its short one.
  const int32_t along = vertical ? h : w;
  const int32_t across = vertical ? w : h;
  auto rect = [&](int32_t a0, int32_t c0, int32_t alen, int32_t clen, uint32_t colour) {
    const uint32_t pixel = rgbtopixel(colour & 0xFFFFFF);
    if (vertical) {
      fillrect(c0, a0, clen, alen, pixel);
    } else {
      fillrect(a0, c0, alen, clen, pixel);
    }
  };
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(window) != 0) {
    // The border ramp climbs to the middle and falls again. Dividing by along / 2 + 1 keeps the
    // index below 64: with along 100, half is 51, row 50 gets 50 * 64 / 51 = 62 and row 51 gets 49
    // * 64 / 51 = 61.
    const int32_t half = along / 2 + 1;
    for (int32_t i = 0; i < along; ++i) {
      rect(i, 0, 1, across, rampa(i <= along / 2 ? i * 64 / half : (along - i) * 64 / half));
    }
    rect(2, 2, along - 4, across - 4, POWERBAR_DARK);
    for (int32_t k = 0; k < along - 8; ++k) {
      // k runs from the end the fill reaches last, so red marks a full bar and yellow its start.
      // With along 100 the ramp index goes from 2 at k 0 to 60 at k 91.
      const int32_t row = fromend ? 4 + k : along - 5 - k;
      rect(row, 4, 1, across - 8, rampb((256 + 64 * k) / along));
    }
    const int32_t m = along / 2 - 1;
    for (int32_t at : {m, m - along / 4, m + along / 4}) {
      rect(at, 1, 2, 4, POWERBAR_DARK);
      rect(at, across - 5, 2, 4, POWERBAR_DARK);
    }
  }
  restorewindowstate(&saved);
}

}  // namespace

void PowerBarRamps() {
  for (int32_t i = 0; i < 64; ++i) {
    // At i 63 this gives 63 * 35 / 16 = 137, so red ends at 66 + 137 = 203, within its byte. The
    // other ramp's green ends at 63 * 956 / 256 = 235.
    const uint32_t g = static_cast<uint32_t>(i * 35 / 16);
    g_rampa[static_cast<size_t>(i)] = 0xFF000000u | (0x42 + g) << 16 | g;
    g_rampb[static_cast<size_t>(i)] = 0xFFFF0000u | static_cast<uint32_t>(i * 956 / 256 % 256) << 8;
  }
}

uint32_t PowerBarRamp(int32_t ramp, int32_t i) { return ramp == 0 ? rampa(i) : rampb(i); }

int32_t PowerBarCreate(GUIObject* bar, int32_t x, int32_t y, int32_t width, int32_t height, int32_t maximum,
                       int32_t value, int32_t flags) {
  if (bar == nullptr) return 1;
  ObjectClear(bar);
  bar->kind = GUI_KIND_STATIC;
  bar->state = GUI_STATE_NORMAL;
  bar->flags = GUI_VISIBLE;
  bar->x = static_cast<int16_t>(x);
  bar->y = static_cast<int16_t>(y);
  if (width <= 0 || height <= 0) return 1;
  GUIDrawItem* items = GPAllocList("GUI power bar", 2);
  if (items == nullptr) return 1;
  WIND* window = newwindow(width, height, 0x300);
  if (window == nullptr) {
    GPFreeList(items, 2);
    return 1;
  }
  bar->items = items;
  bar->itemcount = 2;
  const bool vertical = width < height;
  paint(window, width, height, vertical, (flags & (vertical ? POWERBAR_FROMBOTTOM : POWERBAR_FROMRIGHT)) != 0);
  GPSurface(&items[0], 0, window, 0, flags);

  GUIDrawItem& cover = items[1];
  int32_t justify = 0, cx = 4, cy = 4;
  if (vertical) {
    if (flags & POWERBAR_FROMBOTTOM) {
      cy = 4 - height;
    } else {
      justify = GP_JUST_BOTTOM;
      // The cover hangs from the far edge, so shortening it uncovers the picture from the top.
      cy = height - 4;
    }
  } else {
    if (flags & POWERBAR_FROMRIGHT) {
      cx = 4 - width;
    } else {
      justify = GP_JUST_RIGHT;
      cx = width - 4;
    }
  }
  const int32_t result = GPBox(&cover, 0, width - 8, height - 8, POWERBAR_COVER, -1, justify);
  cover.x = static_cast<int16_t>(cx);
  cover.y = static_cast<int16_t>(cy);

  PowerBarVertical(bar) = vertical ? 1 : 0;
  PowerBarLength(bar) = std::max(width, height) - 8;
  PowerBarMaximum(bar) = maximum;
  PowerBarWidth(bar) = width;
  PowerBarHeight(bar) = height;
  // Must be set before PowerBarSet, which returns at once without it. It points into the item
  // list, so it is valid only as long as those items are.
  bar->kinddata.ptr[0] = vertical ? &cover.height : &cover.width;
  PowerBarSet(bar, std::min(value, maximum));
  return result;
}

void PowerBarSet(GUIObject* bar, int32_t value) {
  if (bar == nullptr || PowerBarCoverLength(bar) == nullptr) return;
  const int32_t maximum = PowerBarMaximum(bar);
  const int32_t length = PowerBarLength(bar);
  if (maximum <= 0) {
    // Nothing can be shown of a range without width: the bar is empty.
    PowerBarValue(bar) = 0;
    *PowerBarCoverLength(bar) = static_cast<int16_t>(length);
    return;
  }
  // The cover takes the share the value leaves: length 92, maximum 200 and value 50 give 92 * 150
  // / 200 = 69 pixels, so 23 of the fill show.
  value = std::clamp(value, 0, maximum);
  PowerBarValue(bar) = value;
  *PowerBarCoverLength(bar) = static_cast<int16_t>(static_cast<int64_t>(length) * (maximum - value) / maximum);
}
