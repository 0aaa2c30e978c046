// The zone manager: presents a frame by copying only what changed.
//
// The front end draws each frame into a back window and reports every
// rectangle it touched as a zone. zoneflip copies to the front page the
// union of this frame's zones and the last frame's (so what moved away is
// repaired too) as disjoint rectangles, then erases this frame's zones in
// the back window through the erase callback.
//
// One block "KVZone %d" holds three lists of n zones: the current list, the
// previous list and the merged list. At most n zones fit a list; when a list
// is full, further zones widen its last zone instead, so nothing is ever
// written past the block (the copy then covers a little more than needed).
#pragma once

#include <cstdint>

// Inclusive coordinates.
struct Zone {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
};
static_assert(sizeof(Zone) == 16);

inline constexpr Zone ZONE_EMPTY{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};

// Called with the drawing window selected and its clip rectangle set to the
// zone to erase (or to the whole clip rectangle on a full erase).
using ZoneErase = void (*)();

// Makes the block for n zones a list (0 when memory is short); the first two
// flips erase the whole window; a zone covering everything is open.
int32_t zoneinit(ZoneErase erase, int32_t n);
void zoneexit();
// Null: the default, which clears the clip rectangle to 0.
void zonesetflip(ZoneErase erase);
// Forgets every zone (both lists) and any pending full erase.
void zonenew();
void zonebegin();
void zoneextend(int32_t x, int32_t y);
void zoneadd(int32_t x, int32_t y, int32_t w, int32_t h);
void zoneflip();

// Adds a zone to the merged list, split around the entries it overlaps.
void zonemerge(const Zone& zone);

// Inspection (tests, the memory display).
int32_t zonecapacity();
int32_t zonecurrentcount();
const Zone* zonecurrent();
int32_t zonepreviouscount();
const Zone* zoneprevious();
int32_t zonemergedcount();
const Zone* zonemerged();
int32_t zonefullerase();
