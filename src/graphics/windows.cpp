/*
 * Creates windows, selects one of them for drawing and clips lines to it. Selecting copies a
 * record into currentwindow, so changes to the clip rectangle touch the copy and not the window
 * itself. At most one display surface is held locked, tracked in lockedsurface, and each change of
 * selection goes through the lock helpers to keep that true. When a window cannot be used, the
 * small dummy window takes its place so that drawing has somewhere to go. Creation needs the row
 * pool to be ready, because each window takes a row and a column table from it.
 */
#include "graphics/windows.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "graphics/rowpool.h"
#include "graphics/shapes.h"

WIND currentwindow;

namespace {

WIND frontpage;
WIND backpage;
WIND* selected = nullptr;      // the record currentwindow was copied from
void* lockedsurface = nullptr;  // the surface held locked, if any
WIND* dummy = nullptr;

int32_t nolock(WIND*) { return 0; }
void nounlock(void*) {}
int32_t noexists(void*) { return 0; }
void nofree(void*) {}
int32_t nopush(int32_t, int32_t) { return 0; }

WindowSurfaceOps surfaceops = nodisplaysurfaceops();

// Depth 15 is accepted without asking shapetypefordepth; 0 is never valid here, so callers must
// replace it first.
bool validdepth(int32_t depth) { return depth == 15 || (depth != 0 && shapetypefordepth(depth) != 0); }

int32_t storedbits(int32_t depth) { return depth == 15 ? 16 : depth; }

void unlockcurrent() {
  if (lockedsurface == nullptr) return;
  surfaceops.unlocksurface(lockedsurface);
  lockedsurface = nullptr;
}

// Locks the record's surface unless it is the one already held.
bool locksurfaceof(WIND* window) {
  if (lockedsurface == window->surface) return true;
  // The old surface is let go before the new one is locked, so a failed lock leaves none held.
  unlockcurrent();
  if (surfaceops.locksurface(window) == 0) return false;
  lockedsurface = window->surface;
  return true;
}

void selectdummy() {
  unlockcurrent();
  WIND* d = dummywindow();
  if (d != nullptr) {
    currentwindow = *d;
  } else {
    currentwindow = WIND{};  // nothing can be drawn: empty clip rectangle
  }
  selected = d;
}

// The record and its tables of a window of the given size; pixels of
// pixelbytes follow the shape header in the block.
WIND* buildwindow(int32_t width, int32_t height, int32_t depth, uint32_t flags, int32_t pitch, int32_t pixelbytes,
                  MemBlock** node) {
  char name[32];
  std::snprintf(name, sizeof name, "%dx%dx%d", width, height, depth);
  // Summed in 64 bits, because the block size is passed on as a 32-bit number.
  const int64_t size = static_cast<int64_t>(sizeof(WIND)) + SHAPE_HEADER + pixelbytes;
  if (size > INT32_MAX) return nullptr;
  MemBlock* block = allocblocknode(name, static_cast<int32_t>(size), flags);
  if (block == nullptr) return nullptr;
  auto* data = static_cast<uint8_t*>(blockaddress(block));
  // The record sits at the very start of the block, so the window pointer is also the block's
  // address. createwindowsimple and freewindow rely on this.
  auto* w = new (data) WIND{};
  uint8_t* header = data + sizeof(WIND);
  std::memset(header, 0, SHAPE_HEADER);
  w->tag = WIND_TAG;
  w->width = width;
  w->height = height;
  w->clipx1 = width;
  w->clipy1 = height;
  w->depth = static_cast<uint8_t>(depth);
  w->shapetype = shapetypefordepth(depth);
  w->pixelbase = header;
  w->pitch = pitch;
  header[0] = w->shapetype;
  // Sizes are stored low byte first: a width of 640 becomes 0x80, 0x02.
  header[4] = static_cast<uint8_t>(width);
  header[5] = static_cast<uint8_t>(width >> 8);
  header[6] = static_cast<uint8_t>(height);
  header[7] = static_cast<uint8_t>(height >> 8);
  // Row offsets start behind the shape header because pixelbase points at the header: with a pitch
  // of 320, row 2 is at 16 + 640 = 656. Column offsets are bit positions divided by 8, so at 24
  // bits column 5 is at byte 15.
  w->rowtable = getrowtable(SHAPE_HEADER, pitch, 0, height);
  w->columntable = getrowtable(0, storedbits(depth), 3, width);
  if (w->rowtable == nullptr || w->columntable == nullptr) {
    releaserowtable(w->rowtable);
    releaserowtable(w->columntable);
    freeblocknode(block);
    return nullptr;
  }
  if (node) *node = block;
  return w;
}

}  // namespace

WindowSurfaceOps nodisplaysurfaceops() { return WindowSurfaceOps{nolock, nounlock, noexists, nofree, nopush}; }

void setwindowsurfaceops(const WindowSurfaceOps& ops) {
  // Starting from the defaults means that an operation left null in ops stays callable.
  surfaceops = nodisplaysurfaceops();
  if (ops.locksurface) surfaceops.locksurface = ops.locksurface;
  if (ops.unlocksurface) surfaceops.unlocksurface = ops.unlocksurface;
  if (ops.surfaceexists) surfaceops.surfaceexists = ops.surfaceexists;
  if (ops.freesurface) surfaceops.freesurface = ops.freesurface;
  if (ops.pushpaletterange) surfaceops.pushpaletterange = ops.pushpaletterange;
}

const WindowSurfaceOps& windowsurfaceops() { return surfaceops; }

int32_t windowpitch(int32_t width, int32_t depth) {
  const int32_t bits = storedbits(depth);
  if (bits <= 0) return 0;
  // The row's bit count rounded up to whole bytes; no further alignment.
  const int64_t rounded = (static_cast<int64_t>(width) * bits + 7) & ~int64_t{7};
  // At 1 bit, 10 pixels round up to 16 bits and take 2 bytes; at 24 bits, 3 pixels take 9 bytes.
  return static_cast<int32_t>(rounded / bits * bits / 8);
}

int32_t screendepth() { return frontpage.depth; }

MemBlock* createwindow(int32_t width, int32_t height, int32_t depth, uint32_t flags) {
  if (depth == 0) depth = screendepth();
  if (depth == 0) depth = 8;
  if (!rowpoolready()) return nullptr;
  if (width < 0 || width > 16384 || height < 0 || height > 8192 || !validdepth(depth)) return nullptr;
  const int32_t pitch = windowpitch(width, depth);
  MemBlock* node = nullptr;
  // The limits checked above keep pitch * height within 32 bits: at most 65536 * 8192 bytes.
  if (buildwindow(width, height, depth, flags, pitch, pitch * height, &node) == nullptr) return nullptr;
  return node;
}

WIND* createwindowsimple(int32_t width, int32_t height, int32_t depth, uint32_t flags) {
  MemBlock* node = createwindow(width, height, depth, flags);
  return node != nullptr ? static_cast<WIND*>(blockaddress(node)) : nullptr;
}

WIND* newwindow(int32_t width, int32_t height, uint32_t flags) {
  return createwindowsimple(width, height, screendepth(), flags);
}

WIND* makeshapewindow(uint8_t* shape, uint32_t flags) {
  if (shape == nullptr || (shapetype(shape) & SHAPE_PACKED) != 0) return nullptr;
  const int32_t depth = shapebits(shapetype(shape));
  const int32_t width = shapewidth(shape);
  const int32_t height = shapeheight(shape);
  if (!rowpoolready() || !validdepth(depth) || width < 0 || width > 16384 || height < 0 || height > 8192) {
    return nullptr;
  }
  // The rows are the shape's own, so they advance by its row size (padded
  // types included), not by the window rule.
  WIND* w = buildwindow(width, height, depth, flags, shaperowbytes(shape), 0, nullptr);
  if (w == nullptr) return nullptr;
  // The row table already skips a shape header, so the base can point at the shape itself. The
  // shape stays the caller's: freewindow does not free it, and it must outlive the window.
  w->pixelbase = shape;
  return w;
}

void freewindow(WIND* window) {
  if (window == nullptr || window->tag != WIND_TAG) return;
  // Done while the record is still whole, so that currentwindow does not go on using tables and
  // pixels that are about to be given back.
  if (window == selected) releasewindow();
  if (window->surface != nullptr) {
    if (lockedsurface == window->surface) unlockcurrent();
    surfaceops.freesurface(window->surface);
    window->surface = nullptr;
  }
  releaserowtable(window->rowtable);
  releaserowtable(window->columntable);
  window->rowtable = nullptr;
  window->columntable = nullptr;
  window->tag = WIND_FREEDTAG;
  if (window == dummy) dummy = nullptr;
  // The page records are static objects and not blocks, so only a window found among the blocks is
  // freed.
  if (findblock(window) != nullptr) freeblock(window);
}

WIND* dummywindow() {
  if (dummy == nullptr) dummy = createwindowsimple(8, 8, 0, memdefaultflags);
  return dummy;
}

int32_t setwindow(WIND* window) {
  if (window == nullptr || window->tag != WIND_TAG) {
    selectdummy();
    return 0;
  }
  if (window->surface != nullptr) {
    // The lock must come before the copy below, since it fills in the record's pixel base and
    // pitch.
    if (!locksurfaceof(window)) {
      selectdummy();
      return 0;
    }
  } else {
    unlockcurrent();
  }
  currentwindow = *window;
  selected = window;
  return 1;
}

int32_t releasewindow() {
  unlockcurrent();
  // The emptied record has a zero-size clip rectangle, so clipline rejects every line until a
  // window is selected.
  currentwindow = WIND{};
  currentwindow.depth = frontpage.depth;
  currentwindow.shapetype = frontpage.shapetype;
  currentwindow.videoflag = frontpage.videoflag;
  currentwindow.columntable = frontpage.columntable;
  selected = nullptr;
  return 1;
}

int32_t setfrontpage() { return setwindow(&frontpage); }
int32_t setbackpage() { return setwindow(&backpage); }
WIND* getfrontpage() { return &frontpage; }
WIND* getbackpage() { return &backpage; }
WIND* selectedwindow() { return selected; }

int32_t relocksurface() {
  if (currentwindow.surface == nullptr) return 1;
  unlockcurrent();
  WIND* source = selected;
  // The lock needs the original record, not the copy, and that record must still own the same
  // surface.
  if (source == nullptr || source->surface != currentwindow.surface || !locksurfaceof(source)) {
    selectdummy();
    return 0;
  }
  // A new lock may place the pixels elsewhere, so only these two fields are refreshed; the clip
  // rectangle in currentwindow survives.
  currentwindow.pixelbase = source->pixelbase;
  currentwindow.pitch = source->pitch;
  return 1;
}

void setcliprect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Each edge is held within 0 and the window size, so no clip rectangle can reach outside the
  // pixels. Reversed edges are not swapped and leave an empty rectangle.
  auto limit = [](int32_t v, int32_t most) { return v < 0 ? 0 : (v > most ? most : v); };
  currentwindow.clipx0 = limit(x0, currentwindow.width);
  currentwindow.clipy0 = limit(y0, currentwindow.height);
  currentwindow.clipx1 = limit(x1, currentwindow.width);
  currentwindow.clipy1 = limit(y1, currentwindow.height);
}

void resetcliprect() { setcliprect(0, 0, currentwindow.width, currentwindow.height); }

namespace {

// Moves the end (ax, ay) of a line to the coordinate edge along the axis a,
// with the other coordinate interpolated from the far end (bx, by).
void moveend(int32_t& ax, int32_t& ay, int32_t bx, int32_t by, int32_t edge) {
  const int64_t dy = static_cast<int64_t>(by) - ay;
  const int64_t dx = static_cast<int64_t>(bx) - ax;
  // For the line (-10, 0) to (10, 20) and edge 0 this gives 0 + 20 * 10 / 20 = 10. The callers
  // make sure that the ends differ along the axis, as dx is the divisor.
  ay = static_cast<int32_t>(ay + dy * (static_cast<int64_t>(edge) - ax) / dx);
  ax = edge;
}

// Clips the ordered pair along one axis: u is the axis being clipped, v the
// other; [lo, hi) the clip range.
void clipaxis(int32_t& u0, int32_t& v0, int32_t& u1, int32_t& v1, int32_t lo, int32_t hi) {
  if (u0 > u1) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  if (u0 < lo && u0 != u1) moveend(u0, v0, u1, v1, lo);
  if (u1 >= hi && u0 != u1) {
    moveend(u1, v1, u0, v0, hi);
    // The range excludes hi, so the end steps back to the last column or row inside; its other
    // coordinate stays the one found at hi.
    u1 = hi - 1;
  }
}

}  // namespace

// The ends may come back exchanged, because clipaxis orders them along each axis, and they are
// overwritten even when the final test gives 0.
int32_t clipline(int32_t* px0, int32_t* py0, int32_t* px1, int32_t* py1) {
  const WIND& w = currentwindow;
  int32_t x0 = *px0, y0 = *py0, x1 = *px1, y1 = *py1;
  auto inside = [&](int32_t x, int32_t y) { return x >= w.clipx0 && x < w.clipx1 && y >= w.clipy0 && y < w.clipy1; };
  if (inside(x0, y0) && inside(x1, y1)) return 1;
  // Both ends beyond the same side means that no part can be inside.
  if ((x0 < w.clipx0 && x1 < w.clipx0) || (x0 >= w.clipx1 && x1 >= w.clipx1) || (y0 < w.clipy0 && y1 < w.clipy0) ||
      (y0 >= w.clipy1 && y1 >= w.clipy1)) {
    return 0;
  }
  clipaxis(x0, y0, x1, y1, w.clipx0, w.clipx1);
  clipaxis(y0, x0, y1, x1, w.clipy0, w.clipy1);
  *px0 = x0;
  *py0 = y0;
  *px1 = x1;
  *py1 = y1;
  // A slanted line can pass a corner without touching the rectangle; its ends then still fail this
  // test.
  return inside(x0, y0) && inside(x1, y1) ? 1 : 0;
}

void savewindowstate(WindowState* buffer) {
  buffer->current = currentwindow;
  buffer->front = frontpage;
  buffer->selected = selected;
}

void restorewindowstate(const WindowState* buffer) {
  const WIND& saved = buffer->current;
  WIND* source = buffer->selected;
  if (source != nullptr && source->tag != WIND_TAG) source = nullptr;
  if (saved.surface == nullptr) {
    unlockcurrent();
    currentwindow = saved;
    selected = source;
  } else if (surfaceops.surfaceexists(saved.surface) == 0 || source == nullptr ||
             source->surface != saved.surface || !locksurfaceof(source)) {
    // The surface went away (a mode change frees them) or cannot be
    // locked: draw harmlessly into the dummy window.
    selectdummy();
  } else {
    // The saved copy brings back the clip rectangle, while the pixel base and pitch come from the
    // lock just taken.
    currentwindow = saved;
    currentwindow.pixelbase = source->pixelbase;
    currentwindow.pitch = source->pitch;
    selected = source;
  }
  frontpage = buffer->front;
}

void resetwindows() {
  unlockcurrent();
  if (dummy != nullptr) {
    WIND* d = dummy;
    dummy = nullptr;
    // With the selection cleared, freewindow skips releasewindow for the dummy. The dummy goes
    // before exitrow because its tables are returned to the row pool.
    selected = nullptr;
    freewindow(d);
  }
  exitrow();
  currentwindow = WIND{};
  frontpage = WIND{};
  backpage = WIND{};
  selected = nullptr;
  // Comes last, since the unlock above still needs the display's own operations.
  surfaceops = nodisplaysurfaceops();
}
