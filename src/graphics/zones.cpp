// The zone manager.
#include "graphics/zones.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cmn/memory.h"
#include "cmn/threads.h"
#include "graphics/blit.h"
#include "graphics/primitives.h"
#include "graphics/surfaces.h"
#include "graphics/windows.h"

namespace {

// Two lists swap roles at each flip: the current one collects the zones drawn now, the previous
// one holds those of the flip before. Both lists and the merged one share a single block.
struct ZoneState {
  Zone* block = nullptr;    // 3 x capacity zones
  int32_t capacity = 0;
  Zone* lists[2] = {};      // current, previous
  int32_t counts[2] = {};
  int32_t current = 0;      // which of lists is the current list
  Zone* merged = nullptr;
  int32_t mergedcount = 0;
  int32_t open = -1;        // index of the open zone in the current list
  ZoneErase erase = nullptr;
  int32_t fullerase = 0;
  bool exitregistered = false;
};

ZoneState g;

void defaulterase() { clearwindow(0); }

// Both edges are inclusive, so a zone with equal corners is one pixel.
bool isempty(const Zone& z) { return z.x0 > z.x1 || z.y0 > z.y1; }

bool overlaps(const Zone& a, const Zone& b) {
  return std::max(a.x0, b.x0) < std::min(a.x1, b.x1) && std::max(a.y0, b.y0) < std::min(a.y1, b.y1);
}

void widen(Zone& z, const Zone& by) {
  z.x0 = std::min(z.x0, by.x0);
  z.y0 = std::min(z.y0, by.y0);
  z.x1 = std::max(z.x1, by.x1);
  z.y1 = std::max(z.y1, by.y1);
}

// One past an inclusive coordinate, kept inside int32_t.
int32_t pastend(int32_t v) { return v == INT32_MAX ? INT32_MAX : v + 1; }

// Zones include their last column and row while the clip rectangle excludes its own, hence the
// step of one.
void cliptozone(const Zone& z) { setcliprect(z.x0, z.y0, pastend(z.x1), pastend(z.y1)); }

void clearcurrent() {
  g.counts[g.current] = 0;
  g.open = -1;
}

}  // namespace

int32_t zoneinit(ZoneErase erase, int32_t n) {
  if (g.block != nullptr) {
    freeblock(g.block);
    g.block = nullptr;
  } else if (!g.exitregistered) {
    g.exitregistered = true;
    atexitfunc(zoneexit);
  }
  // The bound keeps n * 48, the bytes for three lists of n zones, within 32 bits.
  if (n <= 0 || n > (INT32_MAX / 48)) return 0;
  char name[24];
  std::snprintf(name, sizeof name, "KVZone %d", n);
  auto* block = static_cast<Zone*>(allocblock(name, n * 48, memdefaultflags));
  if (block == nullptr) return 0;
  g.block = block;
  g.capacity = n;
  g.lists[0] = block;
  g.lists[1] = block + n;
  g.merged = block + 2 * n;
  g.current = 0;
  g.counts[0] = g.counts[1] = 0;
  g.mergedcount = 0;
  g.erase = erase != nullptr ? erase : defaulterase;
  g.open = -1;
  // The first two flips erase without zone clipping. The zone added below spans all coordinates
  // from 0 up, and as it is current in the first flip and previous in the second, both copy the
  // whole page.
  g.fullerase = 2;
  zonebegin();
  zoneextend(0, 0);
  zoneextend(0x7FFFFFFF, 0x7FFFFFFF);
  return 1;
}

void zoneexit() {
  if (g.block != nullptr && findblock(g.block) != nullptr) freeblock(g.block);
  // The flag outlives the reset so that a later zoneinit does not register the exit function a
  // second time.
  const bool registered = g.exitregistered;
  g = ZoneState{};
  g.exitregistered = registered;
}

// Must follow zoneinit, which sets the erase function itself.
void zonesetflip(ZoneErase erase) { g.erase = erase != nullptr ? erase : defaulterase; }

// Forgets both lists and any pending full erase but keeps the block.
void zonenew() {
  if (g.block == nullptr) return;
  g.counts[0] = g.counts[1] = 0;
  g.open = -1;
  g.fullerase = 0;
}

void zonebegin() {
  if (g.block == nullptr) return;
  int32_t& count = g.counts[g.current];
  if (count >= g.capacity) {
    // The list is full: the last zone stays open and grows to hold the rest.
    g.open = g.capacity - 1;
    return;
  }
  g.lists[g.current][count] = ZONE_EMPTY;
  // The zone starts empty and is widened by each zoneextend until the next zonebegin or flip.
  g.open = count++;
}

void zoneextend(int32_t x, int32_t y) {
  if (g.block == nullptr || g.open < 0) return;
  widen(g.lists[g.current][g.open], Zone{x, y, x, y});
}

void zoneadd(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  zonebegin();
  zoneextend(x, y);
  // The far corner is inclusive: x 10 with width 5 ends at 14. It is worked out in 64 bits and
  // held at INT32_MAX.
  const int64_t x1 = static_cast<int64_t>(x) + w - 1, y1 = static_cast<int64_t>(y) + h - 1;
  zoneextend(static_cast<int32_t>(std::min<int64_t>(x1, INT32_MAX)), static_cast<int32_t>(std::min<int64_t>(y1, INT32_MAX)));
}

// Stores r cut into pieces that avoid the rectangles already merged, so that shared areas are
// copied once. With {0,0,9,9} stored, {5,5,14,14} adds {5,10,14,14} and {10,5,14,9}.
void zonemerge(const Zone& r) {
  if (g.block == nullptr || isempty(r)) return;
  for (int32_t i = 0; i < g.mergedcount; ++i) {
    const Zone p = g.merged[i];
    if (!overlaps(r, p)) continue;
    // The parts of r outside p: rows above, rows below, then the columns
    // left and right within p's rows (in 64 bits: p's edges may sit at the
    // ends of the coordinate range).
    const int64_t parts[4][4] = {
        {r.x0, r.y0, r.x1, std::min<int64_t>(r.y1, int64_t{p.y0} - 1)},
        {r.x0, std::max<int64_t>(r.y0, int64_t{p.y1} + 1), r.x1, r.y1},
        {r.x0, std::max(r.y0, p.y0), std::min<int64_t>(r.x1, int64_t{p.x0} - 1), std::min(r.y1, p.y1)},
        {std::max<int64_t>(r.x0, int64_t{p.x1} + 1), std::max(r.y0, p.y0), r.x1, std::min(r.y1, p.y1)},
    };
    for (const auto& part : parts) {
      if (part[0] > part[2] || part[1] > part[3]) continue;
      // Each piece is checked against the whole list again, as it may still overlap a later
      // rectangle.
      zonemerge(Zone{static_cast<int32_t>(part[0]), static_cast<int32_t>(part[1]), static_cast<int32_t>(part[2]),
                     static_cast<int32_t>(part[3])});
    }
    return;
  }
  if (g.mergedcount < g.capacity) {
    g.merged[g.mergedcount++] = r;
  } else {
    // Full: the last rectangle grows to cover this one as well.
    widen(g.merged[g.capacity - 1], r);
  }
}

void zoneflip() {
  if (g.block == nullptr) return;
  WindowState state;
  savewindowstate(&state);
  WIND* back = selectedwindow();
  const bool video = currentwindow.videoflag == 255;

  g.mergedcount = 0;
  const int32_t previous = 1 - g.current;
  // The previous zones are copied too: the front page still shows what was drawn there, while the
  // back page has since been erased.
  for (int32_t i = 0; i < g.counts[previous]; ++i) zonemerge(g.lists[previous][i]);
  for (int32_t i = 0; i < g.counts[g.current]; ++i) zonemerge(g.lists[g.current][i]);

  if (back != nullptr) {
    if (video) {
      WIND* front = getfrontpage();
      for (int32_t i = 0; i < g.mergedcount; ++i) {
        const Zone& z = g.merged[i];
        setwindowclip(front, z.x0, z.y0, pastend(z.x1), pastend(z.y1));
        blitwindowto(back, front, 0, 0, 0);
      }
      // The loop narrowed the clip of the front page's own record, so it is opened to the full
      // page again.
      setwindowclip(front, 0, 0, front->width, front->height);
    } else if (setfrontpage()) {
      for (int32_t i = 0; i < g.mergedcount; ++i) {
        cliptozone(g.merged[i]);
        // A memory window's pixel base is a shape header, so the whole page can be drawn as a
        // shape and the clip picks out the zone.
        drawshape(back->pixelbase, 0, 0);
      }
    }
  }
  restorewindowstate(&state);
  // Saved again because the restore may have ended in the dummy window; the erase steps then start
  // from what is really selected.
  savewindowstate(&state);

  if (g.fullerase != 0) {
    g.erase();
    --g.fullerase;
  } else {
    for (int32_t i = 0; i < g.counts[g.current]; ++i) {
      // Undoes the clip of the previous round and whatever window the erase function selected.
      restorewindowstate(&state);
      cliptozone(g.lists[g.current][i]);
      g.erase();
    }
  }
  // The zones just shown become the previous list, and the older list is emptied to collect the
  // next ones.
  g.current = previous;
  clearcurrent();
  restorewindowstate(&state);
}

int32_t zonecapacity() { return g.capacity; }
int32_t zonecurrentcount() { return g.counts[g.current]; }
const Zone* zonecurrent() { return g.lists[g.current]; }
int32_t zonepreviouscount() { return g.counts[1 - g.current]; }
const Zone* zoneprevious() { return g.lists[1 - g.current]; }
// The merged list keeps the result of the last flip until the next flip or zoneinit.
int32_t zonemergedcount() { return g.mergedcount; }
const Zone* zonemerged() { return g.merged; }
int32_t zonefullerase() { return g.fullerase; }
