// Named memory blocks.
//
// Every allocation the engine and the game keep beyond one call is a named
// block: a name of at most 12 characters, one of 16 regions, taken and given
// back explicitly. Two regions exist at run time:
//  - region 0 "MB_RAM": one arena carved by first fit from either end; its
//    blocks may be moved (compaction) or thrown away (purge) when space runs
//    out. Owners of movable or purgeable blocks reach them through the node.
//  - region 3 "MB_VMM": every block is its own system allocation of whole
//    pages.
// One manager mutex guards everything; the manager takes no other lock while
// it holds it, so any module may allocate while holding its own locks.
#pragma once

#include <cstddef>
#include <cstdint>

// Block flags (the flags word given to allocblock is stored unchanged).
constexpr uint32_t MEM_PRIORITY = 0x07;    // purge priority: higher purged first
constexpr uint32_t MEM_PURGEABLE = 0x08;   // may be thrown away when space runs out
constexpr uint32_t MEM_MOVABLE = 0x10;     // compaction may move it
constexpr uint32_t MEM_HIGH = 0x20;        // taken from the region's high end
constexpr uint32_t MEM_GRANULE2 = 0x40;    // sized and placed on the second granule
constexpr uint32_t MEM_REGIONMASK = 0xF00; // region index in bits 8-11
constexpr uint32_t MEM_TAGGED = 0x2000;    // a caller's mark (tagblock)
constexpr uint32_t MEM_GUARDED = 0x4000;   // "BEND" follows the requested bytes
constexpr uint32_t MEM_SENTINEL = 0x8000;
constexpr uint32_t MEM_RAM = 0x000;        // region 0
constexpr uint32_t MEM_VMM = 0x300;        // region 3

constexpr int MEM_NAMELEN = 12;
constexpr int MEM_REGIONS = 16;

struct MemBlock {
  uint8_t* data;
  char name[MEM_NAMELEN];  // zero-padded, unterminated when all 12 are used
  int32_t size;            // bytes occupied in the region
  int32_t reqsize;         // bytes asked for (or set by the last resize)
  uint32_t flags;
  uint32_t serial;         // allocation counter when the block was made
  MemBlock* next;
  MemBlock* prev;
};

struct MemRegion {
  MemBlock* head;  // LOW sentinel
  MemBlock* tail;  // HIGH sentinel; nullptr: the region does not exist
  uint32_t mask;   // first granule - 1
  uint32_t mask2;  // second granule - 1
  int32_t guard;   // 0, or 4 when every block gets a "BEND" tail
};

// Flags modules pass when they have no placement of their own (0 at load;
// the game's main function sets MEM_VMM before the manager starts).
extern uint32_t memdefaultflags;
extern uint8_t* lowmemadr;
extern int32_t memcompact;
extern int32_t memcurrentregion;

// ---- start-up -----------------------------------------------------------
// Returns the arena size, 0 when no arena of at least 512 KB could be had.
int32_t initmemman(int32_t nodes, int32_t limit, int32_t reserve);
int32_t initmemdefault(int32_t nodes, int32_t limit);
int32_t initmemreserve(int32_t nodes, int32_t reserve);
int32_t initmem(int32_t nodes);
// Starts the manager over a caller's buffer (granules 8 and 32).
int32_t initmemmanbuffer(int32_t nodes, void* buffer, int32_t size);
void initregion(const char* name, uint32_t flags, uint8_t* low, uint8_t* high, uint32_t granule, uint32_t granule2,
                int32_t guard);
// Gives the arena and every region-3 block back; every region ends.
void restorememman();

// Whole-page system allocation; *size is rounded up to pages in place.
void* sysalloc(size_t& size);
void sysfree(void* address);

// ---- allocation ---------------------------------------------------------
void* allocblock(const char* name, int32_t size, uint32_t flags);
MemBlock* allocblocknode(const char* name, int32_t size, uint32_t flags);
void* allocblockptr(const char* name, int32_t size, uint32_t flags);
void* allocblockex(const char* name, int32_t size, uint32_t flags, int32_t report);
void* blockaddress(const MemBlock* node);
const char* blockname(const MemBlock* node);
int32_t blocknodesize(const MemBlock* node);
uint32_t blockflags(const MemBlock* node);
void freeblock(void* address);
void freeblocknode(MemBlock* node);
void freeblocksabove(void* address);
int32_t resizeblock(MemBlock* node, int32_t size);
int32_t resizeblockaddr(void* address, int32_t size);
void* galloc(int32_t size);
int32_t gfree(void* address);
int32_t galloccount();

// ---- look-up, cache, maintenance -----------------------------------------
MemBlock* findblock(const void* address);
MemBlock* findblockanywhere(const void* address);
int32_t blocksize(const void* address);
MemBlock* findblockbyname(const char* name, uint32_t flags);
MemBlock* findcachedblock(const char* name, uint32_t flags);
void cacheblock(MemBlock* node, int32_t priority);
void cacheblockaddr(void* address, int32_t priority);
void cacheblock1(MemBlock* node);
MemBlock* restoreblock(const char* name);
void* restoreblockdata(const char* name);
MemBlock* restoreblockin(const char* name, uint32_t flags);
void setblockmovable(MemBlock* node);
void clearblockmovable(MemBlock* node);
void tagblock(MemBlock* node, int32_t on);
void tagblockaddr(void* address, int32_t on);
int32_t purgeblock(uint32_t flags);
int32_t compactup();
int32_t compactdown();
int32_t memstatus();
int32_t memfixed();
int32_t memmovable();
int32_t mempurgeable();
int32_t memfree();
int32_t memlargestpurgeable(uint32_t flags);
int32_t checkblocktail(const MemBlock* node);
int32_t checkalltails();
int32_t blocknamecmp(const char* a, const char* b, int32_t n);
void lockpages(const void* address, int32_t length);

// The region table and the node pool, for the memory display.
const MemRegion* memregion(int32_t index);
int32_t memfreenodes();
