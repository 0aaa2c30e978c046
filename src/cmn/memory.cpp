/*
 * Manages memory blocks in regions, each a doubly linked list of nodes between two sentinels, with
 * free space being simply the gaps between neighbours. The nodes come from a fixed pool at the
 * start of the arena, which a start-up call must build before blocks can be allocated. An arena
 * allocation searches for a gap and, when none fits, purges a cached block, packs the movable ones
 * and tries again. Region 3 works differently: its blocks are separate system mappings and its
 * list has no address order. Functions ending in _locked expect the manager's mutex to be held.
 */
#include "cmn/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "cmn/cpu.h"
#include "cmn/threads.h"
#include "platform/sysmem.h"

uint32_t memdefaultflags = 0;
// Start of the arena, where the node pool lies; release_locked unmaps from this address.
uint8_t* lowmemadr = nullptr;
// Non-zero lets allocation and resizing pack blocks before they give up on the present layout. The
// packing after a purge, in memstatus and in compactup and compactdown happens regardless.
int32_t memcompact = 1;
// The region that the statistics, compactup and compactdown work on.
int32_t memcurrentregion = 0;

namespace {

constexpr int32_t kMinArena = 524288;          // the smallest arena worth having
constexpr int32_t kArenaStep = 524288;         // each retry asks for this much less
// Lies below INT32_MAX, so a rounded size that passes this limit still fits the signed size of a
// block.
constexpr uint64_t kMaxArena = 0x7FFF0000u;    // sizes are 32-bit
constexpr int32_t kGallocMax = 0x2000000;
// Four bytes without a terminator, matching the four that initregion reserves for a guarded
// region.
constexpr char kGuardTail[4] = {'B', 'E', 'N', 'D'};

// Created by the first start-up call and kept when the arena is released, so the manager can be
// started again.
Mutex mem_mutex = nullptr;
MemBlock* free_nodes = nullptr;
int32_t free_node_count = 0;
// Stamped into each block as its serial. Ages are unsigned differences, so they survive a wrap:
// counter 2 minus serial 0xFFFFFFFE is 4.
uint32_t alloc_counter = 0;
uint8_t* arena_end = nullptr;
size_t arena_mapped = 0;  // bytes mapped for the arena; 0 when a caller's buffer is used
MemRegion regions[MEM_REGIONS] = {};
// Atomic because galloc counts its frame after the mutex has been released.
std::atomic<int32_t> galloc_frames{0};

// Public sysalloc/sysfree remember their sizes so that sysfree needs only
// the address. The manager itself never goes through this table (it knows
// its sizes), so it takes no lock but its own.
std::mutex sys_mu;
std::map<void*, size_t> sys_sizes;

// Holds the mutex for a scope, so that early returns release it. The same thread nests these
// locks, for example initregion inside initmemman, so the mutex must be re-entrant.
class MemLock {
 public:
  MemLock() { lockmutex(mem_mutex); }
  ~MemLock() { unlockmutex(mem_mutex); }
  MemLock(const MemLock&) = delete;
  MemLock& operator=(const MemLock&) = delete;
};

// With 4096-byte pages 5000 becomes 8192. Zero stays zero, which is why callers that may have
// nothing to map pass at least 1.
size_t page_round(size_t n) {
  size_t page = plat::sys_page_size();
  return (n + page - 1) / page * page;
}

uintptr_t addr(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); }
uint8_t* block_end(const MemBlock* b) { return b->data + b->size; }
// The mask is the granule less one, so granules must be powers of two: 0x1005 with mask 0xF gives
// 0x1010.
uintptr_t align_up(uintptr_t v, uint32_t mask) { return (v + mask) & ~static_cast<uintptr_t>(mask); }
uintptr_t align_down(uintptr_t v, uint32_t mask) { return v & ~static_cast<uintptr_t>(mask); }

int region_index(uint32_t flags) { return static_cast<int>((flags & MEM_REGIONMASK) >> 8); }

// Gives null for a region that has not been built, which callers take as "no such region".
MemRegion* region_of(uint32_t flags) {
  MemRegion* r = &regions[region_index(flags)];
  return r->tail != nullptr ? r : nullptr;
}

bool is_sentinel(const MemBlock* b) { return (b->flags & MEM_SENTINEL) != 0; }
// Purgeable blocks may be moved as well as movable ones, so the address of a cached block is not
// stable either.
bool is_mobile(const MemBlock* b) { return !is_sentinel(b) && (b->flags & (MEM_PURGEABLE | MEM_MOVABLE)) != 0; }
uint32_t block_mask(const MemRegion& r, const MemBlock* b) { return (b->flags & MEM_GRANULE2) ? r.mask2 : r.mask; }

// Keeps the part after the last path separator, first 12 characters,
// zero-padded.
void make_name(char out[MEM_NAMELEN], const char* name) {
  std::memset(out, 0, MEM_NAMELEN);
  if (name == nullptr) return;
  // "data/cars/a.shp" is stored as "a.shp", so files of the same name in different directories
  // share a block name.
  const char* start = name;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
  }
  for (int i = 0; i < MEM_NAMELEN && start[i] != '\0'; ++i) out[i] = start[i];
}

// Returns null when the pool is used up; its size is fixed at start-up, so allocation can fail on
// nodes while memory is left.
MemBlock* take_node() {
  MemBlock* n = free_nodes;
  if (n == nullptr) return nullptr;
  free_nodes = n->next;
  --free_node_count;
  std::memset(n, 0, sizeof(MemBlock));
  return n;
}

void give_node(MemBlock* n) {
  std::memset(n, 0, sizeof(MemBlock));
  n->next = free_nodes;
  free_nodes = n;
  ++free_node_count;
}

// pos must have a predecessor, so it can be the high sentinel but not the low one.
void link_before(MemBlock* pos, MemBlock* b) {
  b->next = pos;
  b->prev = pos->prev;
  pos->prev->next = b;
  pos->prev = b;
}

// pos must have a successor, so it can be the low sentinel but not the high one.
void link_after(MemBlock* pos, MemBlock* b) {
  b->prev = pos;
  b->next = pos->next;
  pos->next->prev = b;
  pos->next = b;
}

// Not for sentinels, which lack a neighbour on one side.
void unlink(MemBlock* b) {
  b->prev->next = b->next;
  b->next->prev = b->prev;
  b->next = b->prev = nullptr;
}

// The guard sits directly behind the requested bytes, not at the end of the rounded block, so an
// overrun of a single byte already damages it. Needs reqsize set and a size that includes the
// guard.
void write_guard(const MemRegion& r, MemBlock* b) {
  if (r.guard == 0) return;
  b->flags |= MEM_GUARDED;
  std::memcpy(b->data + b->reqsize, kGuardTail, sizeof kGuardTail);
}

// Compares addresses without reading b, so it can be asked about a node that has been released.
bool in_list(const MemRegion& r, const MemBlock* b) {
  for (const MemBlock* n = r.head->next; n != nullptr && n != r.tail; n = n->next) {
    if (n == b) return true;
  }
  return false;
}

// ---- compaction ----------------------------------------------------------

// Packs the movable and purgeable blocks between `stop` (exclusive, below)
// and `top` (exclusive, above) against the top. True when anything moved.
bool pack_high(const MemRegion& r, MemBlock* top, MemBlock* stop) {
  // For arena regions only: the distance between two mappings of region 3 is not free memory, and
  // the callers turn that region away first.
  bool moved = false;
  MemBlock* above = top;
  // What lies from above up to top is finished. Each round finds the next gap below it and either
  // fills it or steps past it.
  while (above != stop) {
    MemBlock* b = above->prev;
    // Blocks that touch leave no gap between them, so step down over them.
    while (b != stop && addr(block_end(b)) >= addr(above->data)) {
      above = b;
      b = b->prev;
    }
    // The only space left lies directly over stop, which is where the free memory is meant to
    // gather.
    if (b == stop) break;
    uintptr_t gap_top = addr(above->data);
    uintptr_t gap_bottom = addr(block_end(b));
    // Look for the nearest block at or under the gap that may be moved; fixed ones are passed
    // over.
    MemBlock* m = b;
    while (m != stop && !is_mobile(m)) m = m->prev;
    if (m == stop) break;
    // A gap top of 0x5008, a size of 0x40 and a granule of 32 give 0x4FC8, rounded down to 0x4FC0.
    uintptr_t dest = align_down(gap_top - static_cast<uint32_t>(m->size), block_mask(r, m));
    if (m == b) {
      // Rounding can eat up the whole gap; the block then stays where it is. Otherwise it slides
      // up, and the old and new ranges may overlap.
      if (dest > addr(m->data)) {
        fastmemmove(m->data, reinterpret_cast<uint8_t*>(dest), m->size);
        m->data = reinterpret_cast<uint8_t*>(dest);
        moved = true;
      }
      above = m;
      continue;
    }
    // A block from further down has to jump over fixed ones, so the whole of it must fit inside
    // the gap.
    if (gap_top - gap_bottom >= static_cast<uint32_t>(m->size) && dest >= gap_bottom) {
      fastmemmove(m->data, reinterpret_cast<uint8_t*>(dest), m->size);
      m->data = reinterpret_cast<uint8_t*>(dest);
      // Relinked at its new place, because the scans depend on the list being in address order.
      unlink(m);
      link_before(above, m);
      moved = true;
      above = m;
      continue;
    }
    above = b;  // nothing fits this gap: look below it
  }
  return moved;
}

// Mirror image: packs the blocks between `start` (exclusive) and `stop`
// (exclusive) against the bottom.
bool pack_low(const MemRegion& r, MemBlock* start, MemBlock* stop) {
  bool moved = false;
  MemBlock* below = start;
  while (below != stop) {
    MemBlock* b = below->next;
    while (b != stop && addr(b->data) <= addr(block_end(below))) {
      below = b;
      b = b->next;
    }
    if (b == stop) break;
    uintptr_t gap_bottom = addr(block_end(below));
    uintptr_t gap_top = addr(b->data);
    MemBlock* m = b;
    while (m != stop && !is_mobile(m)) m = m->next;
    if (m == stop) break;
    uintptr_t dest = align_up(gap_bottom, block_mask(r, m));
    if (m == b) {
      // Move only downwards; alignment may leave the block no lower place than it has.
      if (dest < addr(m->data)) {
        fastmemmove(m->data, reinterpret_cast<uint8_t*>(dest), m->size);
        m->data = reinterpret_cast<uint8_t*>(dest);
        moved = true;
      }
      below = m;
      continue;
    }
    // dest was rounded up from the bottom of the gap, so only its upper end remains to be tested.
    if (dest + static_cast<uint32_t>(m->size) <= gap_top) {
      fastmemmove(m->data, reinterpret_cast<uint8_t*>(dest), m->size);
      m->data = reinterpret_cast<uint8_t*>(dest);
      unlink(m);
      link_after(below, m);
      moved = true;
      below = m;
      continue;
    }
    below = b;
  }
  return moved;
}

// ---- free and purge --------------------------------------------------------

void free_locked(MemBlock* b) {
  MemRegion* r = region_of(b->flags);
  unlink(b);
  // Must come before give_node, which clears the address and size used here. An arena block needs
  // no such step: once unlinked, its space is a gap.
  if (r != nullptr && region_index(b->flags) == 3) plat::sys_unmap(b->data, static_cast<size_t>(b->size));
  give_node(b);
}

// Frees the purgeable block of highest priority (at least `priority`), the
// oldest among equals, the later in the list on equal age.
int32_t purge_locked(const MemRegion& r, uint32_t priority) {
  MemBlock* best = nullptr;
  uint32_t best_pri = 0;
  uint32_t best_age = 0;
  for (MemBlock* n = r.head->next; n != nullptr && n != r.tail; n = n->next) {
    if (is_sentinel(n) || (n->flags & MEM_PURGEABLE) == 0) continue;
    uint32_t pri = n->flags & MEM_PRIORITY;
    if (pri < priority) continue;
    // Counted in allocations made since the block got its serial, not in time.
    uint32_t age = alloc_counter - n->serial;
    // Priority decides before age: a block of priority 3 and age 2 goes before one of priority 1
    // and age 50.
    if (best == nullptr || pri > best_pri || (pri == best_pri && age >= best_age)) {
      best = n;
      best_pri = pri;
      best_age = age;
    }
  }
  if (best == nullptr) return 0;
  free_locked(best);
  return 1;
}

// ---- allocation --------------------------------------------------------------

// First gap from the bottom that holds `asize`; returns the node that bounds
// it from above and the address in *where.
MemBlock* scan_low(const MemRegion& r, uint32_t asize, bool second, uintptr_t* where) {
  // cand is the lowest address still possible. Each node is taken as the upper bound of the space
  // beneath it, the high sentinel included.
  uintptr_t cand = addr(block_end(r.head));
  if (second) cand = align_up(cand, r.mask2);
  for (MemBlock* n = r.head->next; n != nullptr; n = n->next) {
    uintptr_t s = addr(n->data);
    // The order test comes first because alignment can push cand past s, and the unsigned
    // difference would then wrap to a huge gap.
    if (cand < s && s - cand >= asize) {
      *where = cand;
      return n;
    }
    // Only ever raises the candidate, then carries on above this block.
    if (cand < addr(block_end(n))) cand = addr(block_end(n));
    if (second) cand = align_up(cand, r.mask2);
    if (n == r.tail) break;
  }
  return nullptr;
}

// First gap from the top that holds `asize`; returns the node that bounds it
// from below.
MemBlock* scan_high(const MemRegion& r, uint32_t asize, bool second, uintptr_t* where) {
  uintptr_t top = addr(r.tail->data);
  // With top and asize both multiples of the second granule, top - asize is aligned without
  // further rounding.
  if (second) top = align_down(top, r.mask2);
  for (MemBlock* n = r.tail->prev; n != nullptr; n = n->prev) {
    uintptr_t e = addr(block_end(n));
    if (second) e = align_up(e, r.mask2);
    if (e < top && top - e >= asize) {
      *where = top - asize;
      return n;
    }
    uintptr_t s = addr(n->data);
    if (second) s = align_down(s, r.mask2);
    if (s < top) top = s;
    // The low sentinel is tested before the loop stops, so the gap directly above it counts too.
    if (n == r.head) break;
  }
  return nullptr;
}

// Returns null for a negative or oversized request, an unbuilt region, an empty node pool, or when
// no space can be made. The priority bits in flags set the lowest priority that may be purged for
// this request.
MemBlock* alloc_locked(const char name[MEM_NAMELEN], int32_t size, uint32_t flags) {
  if (size < 0) return nullptr;
  MemRegion* r = region_of(flags);
  if (r == nullptr) return nullptr;
  const bool second = (flags & MEM_GRANULE2) != 0;
  const uint32_t mask = second ? r->mask2 : r->mask;
  // Done in 64 bits so that it cannot wrap: 100 bytes with no guard and a granule of 16 become
  // 112.
  uint64_t asize64 = (static_cast<uint64_t>(size) + static_cast<uint64_t>(r->guard) + mask) & ~static_cast<uint64_t>(mask);
  if (asize64 > kMaxArena) return nullptr;
  auto asize = static_cast<uint32_t>(asize64);

  if (region_index(flags) == 3) {
    // The node is taken before the mapping is made, so running out of nodes leaves nothing to
    // unmap.
    MemBlock* n = take_node();
    if (n == nullptr) return nullptr;
    size_t mapped = page_round(std::max<size_t>(asize, 1));
    void* mem = plat::sys_map(mapped);
    if (mem == nullptr) {
      give_node(n);
      return nullptr;
    }
    n->data = static_cast<uint8_t*>(mem);
    std::memcpy(n->name, name, MEM_NAMELEN);
    n->size = static_cast<int32_t>(mapped);
    n->reqsize = size;
    n->flags = flags;
    n->serial = alloc_counter++;
    // Newest first; the order of this list says nothing about addresses.
    link_after(r->head, n);
    write_guard(*r, n);
    return n;
  }

  const bool high = (flags & MEM_HIGH) != 0;
  // Before a fixed block is placed, mobile blocks are pushed to the opposite end, so that it lands
  // near its own end and does not split the free space. Requests for movable blocks skip this, as
  // those can be packed later.
  if (memcompact && (flags & MEM_MOVABLE) == 0) {
    if (high) {
      pack_low(*r, r->head, r->tail);
    } else {
      pack_high(*r, r->tail, r->head);
    }
  }
  // Each round either settles the request or purges one block and packs again, so the loop ends at
  // the latest when nothing purgeable is left.
  for (;;) {
    uintptr_t where = 0;
    MemBlock* bound = high ? scan_high(*r, asize, second, &where) : scan_low(*r, asize, second, &where);
    if (bound != nullptr) {
      MemBlock* n = take_node();
      if (n == nullptr) return nullptr;
      n->data = reinterpret_cast<uint8_t*>(where);
      std::memcpy(n->name, name, MEM_NAMELEN);
      n->size = static_cast<int32_t>(asize);
      n->reqsize = size;
      n->flags = flags;
      n->serial = alloc_counter++;
      // The scans return the neighbour on the side they came from; linking next to it keeps the
      // list in address order.
      if (high) {
        link_after(bound, n);
      } else {
        link_before(bound, n);
      }
      write_guard(*r, n);
      return n;
    }
    if (purge_locked(*r, flags & MEM_PRIORITY) == 0) return nullptr;
    if (high) {
      pack_low(*r, r->head, r->tail);
    } else {
      pack_high(*r, r->tail, r->head);
    }
  }
}

// Matches the start address of a block only; an address further inside is not found.
MemBlock* find_locked(const void* address) {
  if (address == nullptr) return nullptr;
  for (auto& r : regions) {
    if (r.tail == nullptr) continue;
    for (MemBlock* n = r.head->next; n != nullptr && n != r.tail; n = n->next) {
      if (n->data == address) return n;
    }
  }
  return nullptr;
}

MemBlock* find_named_locked(const char* name, uint32_t flags, bool purgeable_only) {
  MemRegion* r = region_of(flags);
  if (r == nullptr) return nullptr;
  char key[MEM_NAMELEN];
  // The wanted name gets the same shortening as stored names, so a full path finds its block.
  make_name(key, name);
  for (MemBlock* n = r->head->next; n != nullptr && n != r->tail; n = n->next) {
    if (purgeable_only && (n->flags & MEM_PURGEABLE) == 0) continue;
    if (blocknamecmp(n->name, key, MEM_NAMELEN) == 0) return n;
  }
  return nullptr;
}

// Bytes from the start of b to its neighbour, rounded down to the granule: the largest size b can
// take without moving.
int32_t room_in_place(const MemRegion& r, const MemBlock* b) {
  return static_cast<int32_t>(align_down(addr(b->next->data) - addr(b->data), r.mask));
}

// Tries the cheapest way first: grow in place, push the neighbours up, slide the block down, and
// last copy it to a new place. Returns the size or 0. A size of -1 resizes nothing and asks how
// large the block could get, though blocks may be moved to find out.
int32_t resize_locked(MemBlock* b, int32_t size) {
  MemRegion* r = region_of(b->flags);
  if (r == nullptr || size < -1) return 0;
  if (region_index(b->flags) == 3) {
    if (size == -1) return b->size - r->guard;
    uint64_t need = static_cast<uint64_t>(size) + static_cast<uint64_t>(r->guard);
    // A mapping that is already large enough is kept, also when the block shrinks.
    if (need > static_cast<uint64_t>(b->size)) {
      if (need > kMaxArena) return 0;
      size_t mapped = page_round(static_cast<size_t>(need));
      void* mem = plat::sys_map(mapped);
      if (mem == nullptr) return 0;
      // Copies the smaller of old and new size, and must do so before the old mapping is given
      // back.
      std::memcpy(mem, b->data, static_cast<size_t>(std::min(b->reqsize, size)));
      plat::sys_unmap(b->data, static_cast<size_t>(b->size));
      b->data = static_cast<uint8_t*>(mem);
      b->size = static_cast<int32_t>(mapped);
    }
    b->reqsize = size;
    write_guard(*r, b);
    return size;
  }

  const bool ask_room = size == -1;
  uint64_t need64 = ask_room ? 0 : (static_cast<uint64_t>(size) + static_cast<uint64_t>(r->guard) + r->mask) & ~static_cast<uint64_t>(r->mask);
  if (need64 > kMaxArena) return 0;
  auto need = static_cast<int32_t>(need64);
  // Never true for a room query, so the packing below runs to its end before the room is measured.
  auto fits = [&] { return !ask_room && need <= room_in_place(*r, b); };
  // Also serves shrinking: with a smaller size the rest of the block simply becomes part of the
  // gap above it.
  auto take = [&] {
    b->size = need;
    b->reqsize = size;
    write_guard(*r, b);
    return size;
  };

  if (fits()) return take();
  while (memcompact && is_mobile(b->next)) {
    // b itself is the lower stop, so only blocks above it move and its address holds.
    if (!pack_high(*r, r->tail, b)) break;
    if (fits()) return take();
  }
  // From here on the block's own address may change, which only a movable block permits. Owners
  // must read the address from the node again afterwards.
  if (memcompact && (b->flags & MEM_MOVABLE) != 0) {
    // The stop is exclusive, so passing the next block lets b itself slide down as well.
    while (pack_low(*r, r->head, b->next)) {
      if (fits()) return take();
    }
    if (ask_room) return room_in_place(*r, b) - r->guard;
    // Move to a fresh block. The block must not be purged to make room
    // for its own copy.
    uint32_t saved = b->flags;
    b->flags &= ~MEM_PURGEABLE;
    char tmp[MEM_NAMELEN];
    make_name(tmp, "RESIZE");
    // Only the region bits are passed: the copy is placed as a fixed block from the bottom, and
    // with priority 0 other purgeable blocks of any priority may go to make room.
    MemBlock* fresh = alloc_locked(tmp, size, b->flags & MEM_REGIONMASK);
    b->flags = saved;
    if (fresh == nullptr) return 0;
    // The allocation may have packed b elsewhere, so its address is read only now.
    std::memcpy(fresh->data, b->data, static_cast<size_t>(std::min(b->reqsize, size)));
    unlink(b);
    // b takes over the place and memory of the new block, so the owner's node pointer stays good
    // and the old space becomes a gap.
    link_before(fresh, b);
    unlink(fresh);
    b->data = fresh->data;
    b->size = fresh->size;
    b->reqsize = size;
    // Only the node goes back; its memory now belongs to b.
    give_node(fresh);
    write_guard(*r, b);
    return size;
  }
  if (ask_room) return room_in_place(*r, b) - r->guard;
  return 0;
}

void reset_regions() {
  for (auto& r : regions) r = MemRegion{};
  free_nodes = nullptr;
  free_node_count = 0;
}

void release_locked() {
  MemRegion* vmm = &regions[3];
  // Must come first: the nodes that describe these mappings lie in the arena that is unmapped
  // below.
  if (vmm->tail != nullptr) {
    for (MemBlock* n = vmm->head->next; n != nullptr && n != vmm->tail; n = n->next) {
      plat::sys_unmap(n->data, static_cast<size_t>(n->size));
    }
  }
  reset_regions();
  // A caller's buffer leaves arena_mapped at 0 and is not unmapped; it stays the caller's.
  if (arena_mapped != 0) plat::sys_unmap(lowmemadr, arena_mapped);
  arena_mapped = 0;
  lowmemadr = nullptr;
  arena_end = nullptr;
  galloc_frames.store(0, std::memory_order_relaxed);
}

// Builds the node pool at `base` and returns the first byte after it.
uint8_t* build_pool(uint8_t* base, int32_t nodes) {
  auto* pool = reinterpret_cast<MemBlock*>(base);
  free_nodes = nullptr;
  free_node_count = 0;
  // Pushed in reverse, so that the first node handed out is the first of the pool.
  for (int32_t i = nodes - 1; i >= 0; --i) give_node(&pool[i]);
  return base + sizeof(MemBlock) * static_cast<size_t>(nodes);
}

}  // namespace

// ---- start-up --------------------------------------------------------------

void initregion(const char* name, uint32_t flags, uint8_t* low, uint8_t* high, uint32_t granule, uint32_t granule2,
                int32_t guard) {
  // Takes two nodes for the sentinels, or none at all when two are not to be had. Both granules
  // must be powers of two.
  MemLock lock;
  MemRegion& r = regions[region_index(flags)];
  MemBlock* lo = take_node();
  MemBlock* hi = take_node();
  if (lo == nullptr || hi == nullptr) {
    if (lo != nullptr) give_node(lo);
    if (hi != nullptr) give_node(hi);
    return;
  }
  r.mask = granule > 0 ? granule - 1 : 0;
  r.mask2 = granule2 > 0 ? granule2 - 1 : 0;
  // Any non-zero argument means a guard of four bytes.
  r.guard = guard != 0 ? 4 : 0;
  // Blocks start on the granule, so the region does too.
  if (low != nullptr) {
    low = reinterpret_cast<uint8_t*>(align_up(addr(low), r.mask));
    high = reinterpret_cast<uint8_t*>(align_down(addr(high), r.mask));
  }
  char text[32];
  // The format pads short names to twelve characters, so the copy fills the name field and leaves
  // out the terminator.
  std::snprintf(text, sizeof text, "LOW %-8s", name);
  std::memcpy(lo->name, text, MEM_NAMELEN);
  std::snprintf(text, sizeof text, "HIGH %-7s", name);
  std::memcpy(hi->name, text, MEM_NAMELEN);
  // The sentinels have size 0, so the space between these two addresses is the whole region.
  lo->data = low;
  hi->data = high;
  // Only the high sentinel carries MEM_HIGH; freeblocksabove relies on that to stop.
  lo->flags = (flags & ~MEM_HIGH) | MEM_SENTINEL;
  hi->flags = flags | MEM_SENTINEL | MEM_HIGH;
  lo->prev = nullptr;
  lo->next = hi;
  hi->prev = lo;
  hi->next = nullptr;
  r.head = lo;
  r.tail = hi;
}

int32_t initmemman(int32_t nodes, int32_t limit, int32_t reserve) {
  if (mem_mutex == nullptr) mem_mutex = allocmutex();
  MemLock lock;
  // A second start drops the former arena with its blocks, even if this start then fails.
  release_locked();
  // The sentinels of the two regions alone use four nodes.
  if (nodes < 4) return 0;
  uint64_t free_space = plat::sys_free_paging_space();
  uint64_t want = free_space > static_cast<uint64_t>(std::max(reserve, 0)) ? free_space - static_cast<uint64_t>(std::max(reserve, 0)) : 0;
  want &= ~uint64_t{15};
  if (limit > 0 && static_cast<uint64_t>(limit) < want) want = static_cast<uint64_t>(limit) & ~uint64_t{15};
  want = std::min(want, kMaxArena);
  const size_t pool_bytes = sizeof(MemBlock) * static_cast<size_t>(nodes);
  void* mem = nullptr;
  size_t mapped = 0;
  for (;;) {
    // Shrinks by one step until a mapping succeeds: 2000000, 1475712 and 951424 are tried, then
    // 427136 is too small and the start fails. As the minimum equals the step, the subtraction
    // cannot pass below zero.
    if (want < static_cast<uint64_t>(kMinArena) || want <= pool_bytes) return 0;
    mapped = page_round(static_cast<size_t>(want));
    mem = plat::sys_map(mapped);
    if (mem != nullptr) break;
    want -= kArenaStep;
  }
  lowmemadr = static_cast<uint8_t*>(mem);
  arena_mapped = mapped;
  // The region ends after the bytes wanted, not after the page-rounded mapping.
  arena_end = lowmemadr + want;
  // The pool is cut from the arena itself, so the size returned is larger than what blocks can
  // use.
  uint8_t* region_start = build_pool(lowmemadr, nodes);
  initregion("MB_RAM", MEM_RAM, region_start, arena_end, 16, 16, 0);
  initregion("MB_VMM", MEM_VMM, nullptr, nullptr, 4096, 4096, 0);
  return static_cast<int32_t>(want);
}

int32_t initmemdefault(int32_t nodes, int32_t limit) { return initmemman(nodes, limit, 0); }
int32_t initmemreserve(int32_t nodes, int32_t reserve) { return initmemman(nodes, 0, reserve); }

int32_t initmem(int32_t nodes) {
  // Whatever the machine has, the arena's limit stays between 8 MB and 16 MB.
  uint64_t limit = std::clamp<uint64_t>(usablephysmem(), 8388608, 16777216);
  return initmemman(nodes, static_cast<int32_t>(limit), 0);
}

int32_t initmemmanbuffer(int32_t nodes, void* buffer, int32_t size) {
  if (mem_mutex == nullptr) mem_mutex = allocmutex();
  MemLock lock;
  release_locked();
  if (buffer == nullptr || nodes < 4 || size <= 0) return 0;
  const size_t pool_bytes = sizeof(MemBlock) * static_cast<size_t>(nodes);
  // Beyond the pool at least 64 bytes must be left.
  if (pool_bytes + 64 > static_cast<size_t>(size)) return 0;
  lowmemadr = static_cast<uint8_t*>(buffer);
  arena_end = lowmemadr + size;
  uint8_t* region_start = build_pool(lowmemadr, nodes);
  initregion("MB_RAM", MEM_RAM, region_start, arena_end, 8, 32, 0);
  initregion("MB_VMM", MEM_VMM, nullptr, nullptr, 4096, 4096, 0);
  return size;
}

void restorememman() {
  // After this, block addresses and nodes handed out earlier are dead.
  MemLock lock;
  release_locked();
}

void* sysalloc(size_t& size) {
  // size goes back to the caller rounded up to whole pages, even when the mapping fails.
  size = page_round(std::max<size_t>(size, 1));
  void* p = plat::sys_map(size);
  if (p != nullptr) {
    std::lock_guard lock(sys_mu);
    sys_sizes[p] = size;
  }
  return p;
}

void sysfree(void* address) {
  size_t size = 0;
  {
    std::lock_guard lock(sys_mu);
    auto it = sys_sizes.find(address);
    // Addresses that sysalloc did not hand out, or that were freed before, are ignored.
    if (it == sys_sizes.end()) return;
    size = it->second;
    // Erased before the unmapping: once unmapped, another thread may get the same address and
    // record it anew.
    sys_sizes.erase(it);
  }
  plat::sys_unmap(address, size);
}

// ---- allocation and release -----------------------------------------------

MemBlock* allocblocknode(const char* name, int32_t size, uint32_t flags) {
  char key[MEM_NAMELEN];
  make_name(key, name);
  MemLock lock;
  return alloc_locked(key, size, flags);
}

// Hands out a bare address, which goes stale if the flags let the block be moved or purged; keep
// the node for such blocks.
void* allocblock(const char* name, int32_t size, uint32_t flags) {
  MemBlock* n = allocblocknode(name, size, flags);
  return n != nullptr ? n->data : nullptr;
}

void* allocblockptr(const char* name, int32_t size, uint32_t flags) { return allocblock(name, size, flags); }

// The last argument has no effect.
void* allocblockex(const char* name, int32_t size, uint32_t flags, int32_t /*report*/) {
  return allocblock(name, size, flags);
}

void* blockaddress(const MemBlock* node) { return node != nullptr ? node->data : nullptr; }
const char* blockname(const MemBlock* node) { return node != nullptr ? node->name : nullptr; }
// The size that was asked for, not the rounded one.
int32_t blocknodesize(const MemBlock* node) { return node != nullptr ? node->reqsize : 0; }
uint32_t blockflags(const MemBlock* node) { return node != nullptr ? node->flags : 0; }

void freeblock(void* address) {
  MemLock lock;
  MemBlock* n = find_locked(address);
  if (n != nullptr) free_locked(n);
}

void freeblocknode(MemBlock* node) {
  if (node == nullptr || is_sentinel(node)) return;
  MemLock lock;
  MemRegion* r = region_of(node->flags);
  // A node that is no longer in its region's list (freed already) is left alone.
  if (r == nullptr || !in_list(*r, node)) return;
  free_locked(node);
}

// Frees the blocks that follow the given one in its list and keeps that block itself. It stops at
// the first block flagged high, at the latest at the high sentinel.
void freeblocksabove(void* address) {
  MemLock lock;
  MemBlock* n = find_locked(address);
  if (n == nullptr) return;
  MemBlock* next = n->next;
  while (next != nullptr && (next->flags & MEM_HIGH) == 0) {
    // Fetched first, because freeing a node overwrites its links.
    MemBlock* after = next->next;
    free_locked(next);
    next = after;
  }
}

int32_t resizeblock(MemBlock* node, int32_t size) {
  if (node == nullptr || is_sentinel(node)) return 0;
  MemLock lock;
  return resize_locked(node, size);
}

int32_t resizeblockaddr(void* address, int32_t size) {
  MemLock lock;
  MemBlock* n = find_locked(address);
  return n != nullptr ? resize_locked(n, size) : 0;
}

void* galloc(int32_t size) {
  // Leaves room for the 12 frame bytes without overflowing the signed size.
  if (size <= 0 || size > INT32_MAX - 12) return nullptr;
  auto* p = static_cast<uint8_t*>(allocblock("galloc", size + 12, MEM_VMM));
  if (p == nullptr) return nullptr;
  std::memcpy(p, "GMEM", 4);
  std::memcpy(p + 4, &size, 4);
  // For 100 bytes the block has 112: tag at 0, size at 4, data from 8 and the end tag at 108.
  std::memcpy(p + 8 + size, "GEND", 4);
  galloc_frames.fetch_add(1, std::memory_order_relaxed);
  return p + 8;
}

int32_t gfree(void* address) {
  if (address == nullptr) return 0;
  MemLock lock;
  // The frame is only read once it is known to lie in a live block: a
  // freed frame's memory has gone back to the system.
  auto* head = static_cast<uint8_t*>(address) - 8;
  MemBlock* n = find_locked(head);
  if (n == nullptr || n->reqsize < 12) return 0;
  int32_t size = 0;
  std::memcpy(&size, head + 4, 4);
  // The stored size has to be checked before the next line uses it to find the end tag; a damaged
  // value could point outside the block.
  if (std::memcmp(head, "GMEM", 4) != 0 || size <= 0 || size >= kGallocMax || size > n->reqsize - 12) return 0;
  if (std::memcmp(head + 8 + size, "GEND", 4) != 0) return 0;
  std::memcpy(head, "GFRE", 4);
  free_locked(n);
  galloc_frames.fetch_sub(1, std::memory_order_relaxed);
  return 1;
}

int32_t galloccount() { return galloc_frames.load(std::memory_order_relaxed); }

// ---- look-up, cache, maintenance ------------------------------------------

MemBlock* findblock(const void* address) {
  MemLock lock;
  return find_locked(address);
}

MemBlock* findblockanywhere(const void* address) {
  if (address == nullptr) return nullptr;
  MemLock lock;
  auto a = reinterpret_cast<uintptr_t>(address);
  for (auto& r : regions) {
    if (r.tail == nullptr) continue;
    for (MemBlock* n = r.head->next; n != nullptr && n != r.tail; n = n->next) {
      // Covers the requested bytes only, so an address in the rounding slack behind them belongs
      // to no block.
      if (addr(n->data) <= a && a < addr(n->data) + static_cast<uint32_t>(n->reqsize)) return n;
    }
  }
  return nullptr;
}

int32_t blocksize(const void* address) {
  MemLock lock;
  MemBlock* n = find_locked(address);
  return n != nullptr ? n->reqsize : 0;
}

MemBlock* findblockbyname(const char* name, uint32_t flags) {
  MemLock lock;
  return find_named_locked(name, flags, false);
}

MemBlock* findcachedblock(const char* name, uint32_t flags) {
  MemLock lock;
  return find_named_locked(name, flags, true);
}

// From now on the contents may vanish at the next allocation that runs short. The owner gets the
// block back through restoreblock, which returns null once it has been purged.
void cacheblock(MemBlock* node, int32_t priority) {
  if (node == nullptr || is_sentinel(node)) return;
  MemLock lock;
  // Clears the old priority first, so a second call replaces it instead of merging bits.
  node->flags = (node->flags & ~MEM_PRIORITY) | MEM_PURGEABLE | (static_cast<uint32_t>(priority) & MEM_PRIORITY);
}

void cacheblockaddr(void* address, int32_t priority) {
  // Held across both the search and the change, so that no other thread can free the block in
  // between.
  MemLock lock;
  cacheblock(find_locked(address), priority);
}

void cacheblock1(MemBlock* node) { cacheblock(node, 1); }

MemBlock* restoreblockin(const char* name, uint32_t flags) {
  MemLock lock;
  MemBlock* old = find_named_locked(name, flags, true);
  if (old == nullptr) return nullptr;
  // Cleared first, so that the allocation below can neither purge nor move the block it is about
  // to copy.
  old->flags &= ~MEM_PURGEABLE;
  if ((old->flags & MEM_MOVABLE) != 0) return old;
  char key[MEM_NAMELEN];
  std::memcpy(key, old->name, MEM_NAMELEN);
  // A fixed block may have been shifted while it was cached, so a fresh place is sought by the
  // rules for its own flags. Without space the old one is returned where it lies.
  MemBlock* fresh = alloc_locked(key, old->reqsize, old->flags);
  if (fresh == nullptr) return old;
  std::memcpy(fresh->data, old->data, static_cast<size_t>(old->reqsize));
  free_locked(old);
  return fresh;
}

MemBlock* restoreblock(const char* name) { return restoreblockin(name, MEM_RAM); }

void* restoreblockdata(const char* name) {
  MemLock lock;
  MemBlock* n = restoreblock(name);
  return n != nullptr ? n->data : nullptr;
}

// Afterwards an allocation, a resize or memstatus may change the block's address; read it through
// the node.
void setblockmovable(MemBlock* node) {
  if (node == nullptr || is_sentinel(node)) return;
  MemLock lock;
  node->flags |= MEM_MOVABLE;
}

void clearblockmovable(MemBlock* node) {
  if (node == nullptr || is_sentinel(node)) return;
  MemLock lock;
  node->flags &= ~MEM_MOVABLE;
}

void tagblock(MemBlock* node, int32_t on) {
  if (node == nullptr || is_sentinel(node)) return;
  MemLock lock;
  if (on != 0) {
    node->flags |= MEM_TAGGED;
  } else {
    node->flags &= ~MEM_TAGGED;
  }
}

void tagblockaddr(void* address, int32_t on) {
  MemLock lock;
  tagblock(find_locked(address), on);
}

int32_t purgeblock(uint32_t flags) {
  MemLock lock;
  MemRegion* r = region_of(flags);
  // Frees one block at most; the result says whether there was one.
  return r != nullptr ? purge_locked(*r, flags & MEM_PRIORITY) : 0;
}

int32_t compactup() {
  MemLock lock;
  // The mask keeps the index within 0 to 15.
  MemRegion& r = regions[memcurrentregion & 15];
  if (r.tail == nullptr || region_index(r.head->flags) == 3) return 0;
  return pack_high(r, r.tail, r.head) ? 1 : 0;
}

int32_t compactdown() {
  MemLock lock;
  MemRegion& r = regions[memcurrentregion & 15];
  if (r.tail == nullptr || region_index(r.head->flags) == 3) return 0;
  return pack_low(r, r.head, r.tail) ? 1 : 0;
}

namespace {

// Totals are built in 64 bits and capped here, so a large sum does not come out negative.
int32_t clamp32(uint64_t v) { return static_cast<int32_t>(std::min<uint64_t>(v, INT32_MAX)); }

template <typename F>
int32_t sum_blocks(F pick) {
  MemLock lock;
  MemRegion& r = regions[memcurrentregion & 15];
  if (r.tail == nullptr) return 0;
  uint64_t sum = 0;
  for (MemBlock* n = r.head->next; n != nullptr && n != r.tail; n = n->next) {
    // Adds rounded sizes, which is the space the blocks really take up.
    if (pick(n)) sum += static_cast<uint32_t>(n->size);
  }
  return clamp32(sum);
}

}  // namespace

int32_t memstatus() {
  MemLock lock;
  MemRegion& r = regions[memcurrentregion & 15];
  if (r.tail == nullptr) return 0;
  if (region_index(r.head->flags) == 3) return clamp32(plat::sys_free_paging_space());
  // Packs first, so the answer is what one request could get after compaction. This call moves
  // blocks even though it only seems to ask.
  pack_high(r, r.tail, r.head);
  uintptr_t best = 0;
  for (MemBlock* n = r.head; n != nullptr && n != r.tail; n = n->next) {
    uintptr_t gap = addr(n->next->data) - addr(block_end(n));
    best = std::max(best, gap);
  }
  return std::max<int32_t>(0, clamp32(best) - r.guard);
}

int32_t memfixed() {
  return sum_blocks([](const MemBlock* n) { return (n->flags & (MEM_PURGEABLE | MEM_MOVABLE)) == 0; });
}
int32_t memmovable() {
  return sum_blocks([](const MemBlock* n) { return (n->flags & MEM_MOVABLE) != 0; });
}
// A block that is both movable and purgeable counts here and in memmovable, so the three sums can
// add up to more than the space used.
int32_t mempurgeable() {
  return sum_blocks([](const MemBlock* n) { return (n->flags & MEM_PURGEABLE) != 0; });
}

// The sum may be spread over many gaps; a single request of this size can fail.
int32_t memfree() {
  MemLock lock;
  MemRegion& r = regions[memcurrentregion & 15];
  if (r.tail == nullptr) return 0;
  if (region_index(r.head->flags) == 3) return clamp32(plat::sys_free_paging_space());
  uint64_t sum = 0;
  for (MemBlock* n = r.head; n != nullptr && n != r.tail; n = n->next) sum += addr(n->next->data) - addr(block_end(n));
  return clamp32(sum);
}

// Finds the longest stretch that purging alone could open. A gap of 100, a purgeable block of 200
// and a gap of 50 before a fixed block give 350.
int32_t memlargestpurgeable(uint32_t flags) {
  MemLock lock;
  MemRegion* r = region_of(flags);
  if (r == nullptr || region_index(flags) == 3) return 0;
  uint64_t best = 0;
  uint64_t run = 0;
  for (MemBlock* n = r->head; n != nullptr && n != r->tail; n = n->next) {
    if (n != r->head) {
      if ((n->flags & MEM_PURGEABLE) != 0) {
        run += static_cast<uint32_t>(n->size);
      } else {
        // A block that must stay ends the stretch; the gap above it starts a new one.
        run = 0;
      }
    }
    run += addr(n->next->data) - addr(block_end(n));
    best = std::max(best, run);
  }
  return clamp32(best);
}

// Returns 1 for an intact guard and also where there is none to check.
int32_t checkblocktail(const MemBlock* node) {
  if (node == nullptr || (node->flags & MEM_GUARDED) == 0) return 1;
  return std::memcmp(node->data + node->reqsize, kGuardTail, sizeof kGuardTail) == 0 ? 1 : 0;
}

int32_t checkalltails() {
  MemLock lock;
  for (auto& r : regions) {
    if (r.tail == nullptr) continue;
    for (MemBlock* n = r.head->next; n != nullptr && n != r.tail; n = n->next) {
      if (checkblocktail(n) == 0) return 0;
    }
  }
  return 1;
}

// Compares as unsigned bytes and reads n characters at most, so names that fill their field need
// no terminator.
int32_t blocknamecmp(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
    if (ca == 0) return 0;
  }
  return 0;
}

void lockpages(const void* /*address*/, int32_t /*length*/) {
  // Pages of this platform stay resident while they are in use; nothing to
  // lock. Kept so that the stream buffers' owners can keep calling it.
}

const MemRegion* memregion(int32_t index) {
  // An index in range may still name an unbuilt region, whose head and tail are null.
  if (index < 0 || index >= MEM_REGIONS) return nullptr;
  return &regions[index];
}

int32_t memfreenodes() {
  MemLock lock;
  return free_node_count;
}
