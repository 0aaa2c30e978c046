// The screen title draw item: caption and title surfaces, the cut-out
// letters and the ice texture scrolling inside them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "graphics/zones.h"
#include "gui/backdrop.h"
#include "gui/drawitem.h"
#include "gui/drawitem_tasks.h"
#include "gui/guimgr.h"
#include "gui/polyfill.h"

namespace {

// The end colours of the caption's gradient; GPGradientRecolour ignores their top byte.
constexpr uint32_t kCaptionLeft = 0xFFFFFF60;
constexpr uint32_t kCaptionRight = 0xFF7070FF;
constexpr int32_t kCaptionX = 16, kCaptionY = 8;
constexpr int32_t kOverlap = 8;  // title letters sit 8 pixels closer than their widths

// The letter of a character in a set: the character (a-z upper-cased)
// twice, then the set's suffix. None for other characters or a missing tag.
uint8_t* letterof(uint8_t* set, char c, const char* suffix) {
  // A 'b' with suffix "33" is looked up as "BB33". Digits, spaces and punctuation have no letter,
  // and placeletters turns them into gaps.
  if (set == nullptr) return nullptr;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return nullptr;
  const char tag[5] = {c, c, suffix[0], suffix[1], '\0'};
  return findshape(set, tag);
}

struct Placed {
  // Points into the letter set and is not owned; x counts from the left end of the row.
  uint8_t* shape;
  int32_t x;
};

// The letters of text placed side by side; each advances by its width less
// overlap, a character without a letter by space. Width and height of the
// whole row.
std::vector<Placed> placeletters(uint8_t* set, const char* text, const char* suffix, int32_t overlap, int32_t space,
                                 int32_t* width, int32_t* height) {
  // Letters 30 and 20 wide with overlap 8 land at 0 and 22 and leave x at 34; adding the overlap
  // back gives 42, the right edge of the last letter. A text without letters can still have a
  // width, which is why the callers test for an empty list as well.
  std::vector<Placed> placed;
  int32_t x = 0, h = 0;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    uint8_t* s = letterof(set, *p, suffix);
    if (s == nullptr) {
      x += space;
      continue;
    }
    placed.push_back(Placed{s, x});
    x += shapewidth(s) - overlap;
    h = std::max(h, shapeheight(s));
  }
  *width = x + overlap;
  *height = h;
  return placed;
}

int32_t surfacewidth(const WIND* w) { return w != nullptr ? w->width : 0; }
int32_t surfaceheight(const WIND* w) { return w != nullptr ? w->height : 0; }

// Clearing the pointers makes a second call harmless, as when GPTitleFree follows a build that
// produced no surface.
void freesurfaces(GUIDrawItem* item) {
  if (item->titlesurface != nullptr) freewindow(item->titlesurface);
  if (item->captionsurface != nullptr) freewindow(item->captionsurface);
  item->titlesurface = nullptr;
  item->captionsurface = nullptr;
}

// Leaves captionsurface null when the caption has no letters or no surface can be made; the
// drawing code and buildtitle test for that.
void buildcaption(GUIDrawItem* item) {
  int32_t w = 0, h = 0;
  const std::vector<Placed> letters = placeletters(GUITitleCaption(), item->caption, "26", 0, GP_CAPTION_SPACE, &w, &h);
  if (letters.empty() || w <= 0 || h <= 0) return;
  WIND* surface = createwindowsimple(w, h, 0, memdefaultflags);
  if (surface == nullptr) return;
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(surface) == 1) {
    clearwindow(0);
    // Letters stand on a common base line: one 18 high in a row 24 high is drawn at y = 6.
    for (const Placed& l : letters) putshapetrans(l.shape, l.x, h - shapeheight(l.shape));
  }
  restorewindowstate(&saved);
  // The cleared background survives the recolouring, because a pixel value of 0 has weight 0 there
  // and stays 0, which putshapetrans leaves out.
  GPGradientRecolour(surface->pixelbase, kCaptionLeft, kCaptionRight);
  setshapeposition(surface->pixelbase, kCaptionX, kCaptionY);
  item->captionsurface = surface;
}

// Builds one surface that holds the backdrop, the letters and any overlapping caption, with holes
// where the texture is to show. It needs titlex and titley set and the caption built beforehand.
void buildtitle(GUIDrawItem* item) {
  int32_t w = 0, h = 0;
  const std::vector<Placed> letters =
      placeletters(GUITitleLetters(), item->title, "33", kOverlap, GP_TITLE_SPACE, &w, &h);
  if (letters.empty() || w <= 0 || h <= 0) return;
  WIND* surface = createwindowsimple(w, h, 0, memdefaultflags);
  if (surface == nullptr) return;
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(surface) == 1) {
    clearwindow(0);
    // The backdrop as it lies behind the title, then the letters over it.
    BackdropDrawFrame(-item->titlex, -item->titley);
    for (const Placed& l : letters) putshapeblend(l.shape, l.x, h - shapeheight(l.shape));
  }
  restorewindowstate(&saved);
  // Black stays visible; only the cut-out letter faces are transparent.
  POLYReplaceColour(surface->pixelbase, 0, 1, 0);
  // This has to follow the colour replacement: the holes are written as 0, and replacing 0 by 1
  // afterwards would close them again.
  for (const Placed& l : letters) GPCutHoles(surface->pixelbase, l.shape, l.x, h - shapeheight(l.shape));
  // Every texture step redraws the title's rectangle, backdrop included, and would wipe out a
  // caption reaching into it. That part is therefore drawn into the surface too: with the title at
  // 20, 26 the caption goes to -4, -18, and only what falls inside the surface remains.
  if (item->captionsurface != nullptr && setwindow(surface) == 1) {
    putshapetrans(item->captionsurface->pixelbase, kCaptionX - item->titlex, kCaptionY - item->titley);
    restorewindowstate(&saved);
  }
  item->titlesurface = surface;
}

// One texture step: the scroll moves, the texture is tiled across the
// title's rectangle on the back page and the title drawn over it.
void fadestep(GUIDrawItem* item) {
  const uint8_t* texture = item->texture;
  const WIND* surface = item->titlesurface;
  if (texture == nullptr || surface == nullptr) return;
  const int32_t tw = shapewidth(texture), th = shapeheight(texture);
  if (tw <= 0 || th <= 0) return;
  // Each axis moves on by 1 or 2 pixels at random and stays above -tw (or -th) and at most 0, so
  // the first tile starts at or before the title's edge and no gap opens. With a texture 64 wide,
  // 0 moves to 1 and wraps to -63; tiles then start at -63, 1, 65 and so on.
  item->scrollx = static_cast<int16_t>(item->scrollx + 1 + static_cast<int32_t>(random32() & 1));
  if (item->scrollx > 0) item->scrollx = static_cast<int16_t>(item->scrollx - tw);
  item->scrolly = static_cast<int16_t>(item->scrolly + 1 + static_cast<int32_t>(random32() & 1));
  if (item->scrolly > 0) item->scrolly = static_cast<int16_t>(item->scrolly - th);
  const int32_t x0 = item->titlex, y0 = item->titley, w = surface->width, h = surface->height;
  // The first step runs inside a screen's redraw, which goes on drawing
  // into its own window and clip after the title: the step's page and clip
  // are its own and the caller's come back afterwards.
  WindowState saved;
  savewindowstate(&saved);
  setbackpage();
  setcliprect(x0, y0, x0 + w, y0 + h);
  for (int32_t ty = y0 + item->scrolly; ty < y0 + h; ty += th) {
    for (int32_t tx = x0 + item->scrollx; tx < x0 + w; tx += tw) blitshapexy(texture, tx, ty);
  }
  // The title is opaque except for its holes, so the tiles just drawn remain visible only inside
  // the letters.
  putshapetrans(surface->pixelbase, x0, y0);
  zoneadd(x0, y0, w, h);
  restorewindowstate(&saved);
}

}  // namespace

// The item keeps the two string pointers and GPTitleBuild reads them again on each rebuild, so
// both texts must stay valid. The position set here serves a title without a caption; GPTitleBuild
// moves it when there is one.
int32_t GPTitle(GUIDrawItem* item, int32_t, const char* caption, const char* title) {
  if (GPInit(item, GP_TITLE, 1, GP_NODRAWNFLAG) != 0) return 1;
  item->caption = caption;
  item->title = title;
  item->period = 3;
  item->titlex = 16;
  item->titley = 12;
  return GPTitleBuild(item);
}

// May be called again to rebuild the surfaces, since the old ones are freed first. The result is 0
// even if no surface could be made; the title is then simply not drawn.
int32_t GPTitleBuild(GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_TITLE) return 1;
  freesurfaces(item);
  if (item->caption != nullptr && item->caption[0] != '\0') {
    // The position is set before either surface is built, because buildtitle uses it to line up
    // the backdrop and the caption.
    item->titlex = 20;
    item->titley = 26;
    buildcaption(item);
  }
  buildtitle(item);
  // Borrowed: freesurfaces and GPTitleFree leave the texture alone.
  item->texture = GUITitleTexture();
  item->scrollx = 0;
  item->scrolly = 0;
  return 0;
}

int32_t GPDrawTitle(int32_t, int32_t, GUIDrawItem* item) {
  if (item == nullptr || item->type != GP_TITLE) return 1;
  // A negative step marks a title not drawn yet. The first draw makes one texture step at once, so
  // the title appears together with the screen, and then leaves the rest to GPFadeTask. Later
  // draws repeat only the caption.
  if (item->step < 0) {
    item->step = 0;
    item->nextstep = timerticks.load();
    fadestep(item);
    item->nextstep = timerticks.load() + item->period;
    GPTaskStart(item, GPFadeTask);
  }
  if (WIND* c = item->captionsurface) {
    putshapetrans(c->pixelbase, kCaptionX, kCaptionY);
    zoneadd(kCaptionX, kCaptionY, c->width, c->height);
  }
  return 0;
}

int32_t GPFadeTask(int32_t arg) {
  GUIDrawItem* item = GPTaskItem(arg);
  if (item == nullptr || item->type != GP_TITLE) return 0;
  if (tickdiff(timerticks.load(), item->nextstep) < 0) return 0;
  fadestep(item);
  // Counted from the end of this step, so a late task doesn't run several steps to catch up.
  item->nextstep = timerticks.load() + item->period;
  return 0;
}

// The positions are used as they stand in the item, without any offset of a parent. A missing
// surface counts as 0 by 0.
void GPTitleBounds(const GUIDrawItem* item, GUIRect* r) {
  if (item == nullptr || r == nullptr) return;
  GUIRectExtend(*r, item->titlex, item->titley, item->titlex + surfacewidth(item->titlesurface),
                item->titley + surfaceheight(item->titlesurface));
  GUIRectExtend(*r, kCaptionX, kCaptionY, kCaptionX + surfacewidth(item->captionsurface),
                kCaptionY + surfaceheight(item->captionsurface));
}

void GPTitleFree(GUIDrawItem* item) {
  if (item == nullptr) return;
  // The task goes first, since its steps read the title surface freed next.
  GPTaskStop(item);
  freesurfaces(item);
}

// Recolours a 15 or 16 bit shape from left to right, using each old pixel value as a brightness.
// Every distinct value gets a run: the two end colours scaled by value / largest in 14-bit fixed
// point, stepped once per column. The largest value takes the full colour and 0 stays 0.
void GPGradientRecolour(uint8_t* shape, uint32_t left, uint32_t right) {
  if (shape == nullptr) return;
  const uint8_t type = shapetype(shape);
  if (type != SHAPE_16 && type != SHAPE_15) return;
  const bool is15 = type == SHAPE_15;
  const uint32_t masks[3] = {is15 ? 0x7C00u : 0xF800u, is15 ? 0x03E0u : 0x07E0u, 0x001Fu};
  // Reduces 8-bit channels to the shape's format: 0x7070FF has r 14, g 28 and b 31 in 16 bits,
  // which makes 0x739F.
  auto topixel = [is15](uint32_t c) {
    const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return is15 ? (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
  };
  const uint32_t lp = topixel(left), rp = topixel(right);
  const int32_t width = shapewidth(shape), height = shapeheight(shape), rowbytes = shaperowbytes(shape);
  if (width <= 0 || height <= 0) return;
  uint8_t* pixels = shapepixels(shape);
  auto at = [&](int32_t x, int32_t y) { return pixels + static_cast<int64_t>(y) * rowbytes + 2 * x; };
  // The distinct values, at most 30, ascending.
  std::vector<uint16_t> values;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint16_t v;
      std::memcpy(&v, at(x, y), 2);
      if (std::find(values.begin(), values.end(), v) == values.end() && values.size() < 30) values.push_back(v);
    }
  }
  std::sort(values.begin(), values.end());
  // A shape of zeros has nothing to colour, and its largest value would be a zero divisor below.
  if (values.empty() || values.back() == 0) return;
  const int64_t largest = values.back();
  struct Run {
    int64_t current[3], step[3];
  };
  std::vector<Run> runs(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // A value of 1000 with a largest of 4000 gets weight 4096; a blue of 31 then becomes 31 * 4096
    // >> 14 = 7.
    const int64_t weight = values[i] * int64_t{16384} / largest;
    for (int32_t c = 0; c < 3; ++c) {
      const int64_t start = (lp & masks[c]) * weight, end = (rp & masks[c]) * weight;
      runs[i].current[c] = start;
      // Column x shows start + x * step, so the right colour is approached but not reached: in a
      // shape 10 wide the last column is nine tenths of the way.
      runs[i].step[c] = (end - start) / width;
    }
  }
  // Columns form the outer loop because all rows of a column share one state of the runs. Each
  // pixel is read once, just before it is written, so a new colour is never looked up as an old
  // value.
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      uint16_t v;
      std::memcpy(&v, at(x, y), 2);
      const auto found = std::find(values.begin(), values.end(), v);
      // Values beyond the first 30 found have no run and keep their colour.
      if (found == values.end()) continue;
      const Run& r = runs[static_cast<size_t>(found - values.begin())];
      uint32_t out = 0;
      // The channels are scaled in place within the pixel, so the mask removes the fraction bits
      // that reach into the lower channels.
      for (int32_t c = 0; c < 3; ++c) out |= static_cast<uint32_t>(r.current[c] >> 14) & masks[c];
      const auto stored = static_cast<uint16_t>(out);
      std::memcpy(at(x, y), &stored, 2);
    }
    for (Run& r : runs) {
      for (int32_t c = 0; c < 3; ++c) r.current[c] += r.step[c];
    }
  }
}

// Zeroes the surface pixels under a letter's face, which is marked by the pixel value 255. The
// letter is placed at x, y as it was drawn, and parts outside the surface are skipped.
void GPCutHoles(uint8_t* surface, const uint8_t* letter, int32_t x, int32_t y) {
  if (surface == nullptr || letter == nullptr) return;
  const uint8_t st = shapetype(surface), lt = shapetype(letter);
  // Two bytes are cleared per surface pixel, so other depths are refused, as are packed letters,
  // whose pixels can't be addressed by row and column.
  if ((st != SHAPE_16 && st != SHAPE_15) || (lt & SHAPE_PACKED) != 0) return;
  const int32_t lbytes = shapebits(lt) / 8;
  if (lbytes != 1 && lbytes != 2 && lbytes != 4) return;
  const int32_t sw = shapewidth(surface), sh = shapeheight(surface), srow = shaperowbytes(surface);
  const int32_t lw = shapewidth(letter), lh = shapeheight(letter), lrow = shaperowbytes(letter);
  for (int32_t ly = 0; ly < lh; ++ly) {
    const int32_t sy = y + ly;
    if (sy < 0 || sy >= sh) continue;
    for (int32_t lx = 0; lx < lw; ++lx) {
      const int32_t sx = x + lx;
      if (sx < 0 || sx >= sw) continue;
      const uint8_t* lp = shapepixels(letter) + static_cast<int64_t>(ly) * lrow + lx * lbytes;
      uint32_t v = 0;
      for (int32_t b = 0; b < lbytes; ++b) v |= static_cast<uint32_t>(lp[b]) << (8 * b);
      // The whole value must be 255: in a 4-byte letter 0x000000FF is a hole and 0xFF0000FF is
      // not.
      if (v != 255) continue;
      uint8_t* sp = shapepixels(surface) + static_cast<int64_t>(sy) * srow + 2 * sx;
      sp[0] = 0;
      sp[1] = 0;
    }
  }
}
