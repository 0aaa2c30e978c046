#include "gui/dialog.h"

#include "graphics/blit.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui/buttons.h"
#include "gui/statictext.h"

namespace {

// Slots of the dialog pieces in the bank.
constexpr int32_t kNE = FEBTN_FRAMEPIECES, kSE = kNE + 1, kSW = kNE + 2, kNW = kNE + 3;
constexpr int32_t kNN = kNE + 4, kSS = kNE + 5, kWW = kNE + 6, kEE = kNE + 7;

void startframe(GUIObject* object, int32_t x, int32_t y) {
  ObjectClear(object);
  object->kind = GUI_KIND_STATIC;
  object->state = GUI_STATE_NORMAL;
  object->flags = GUI_VISIBLE;
  object->x = static_cast<int16_t>(x);
  object->y = static_cast<int16_t>(y);
}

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
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(window) != 0) {
    const int32_t step = across ? shapewidth(shape) : shapeheight(shape);
    const int32_t end = across ? w : h;
    int32_t at = 0;
    do {
      blitshape(shape, across ? at : 0, across ? 0 : at);
      at += step;
    } while (step > 0 && at < end);
  }
  restorewindowstate(&saved);
  return window;
}

int32_t edge(GUIDrawItem& item, const uint8_t* shape, int32_t w, int32_t h, bool across, int32_t x, int32_t y) {
  WIND* window = tiled(shape, w, h, across);
  if (window == nullptr) return 1;
  const int32_t result = GPSurface(&item, GP_FADED, window, 256, 0);
  item.x = static_cast<int16_t>(x);
  item.y = static_cast<int16_t>(y);
  return result;
}

}  // namespace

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
    if (y > 200) object->y = static_cast<int16_t>(y + old - h);
  }
  result |= piece(items[2], ne, w - new_, 0);
  result |= piece(items[3], se, w - nww, h - nwh);
  result |= piece(items[4], sw, 0, h - neh);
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
