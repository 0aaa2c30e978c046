#include "shell/memalloc.h"

#include "cmn/memory.h"

uint32_t MEMRegionFlags(int32_t size, uint32_t flags) {
  if (size <= 0) return flags;
  // A whole number of pages counts a whole page of waste.
  int64_t waste = (4096 - size % 4096) * int64_t{256} / size;
  if (waste < 51) return (flags & ~MEM_REGIONMASK) | MEM_VMM;
  return flags;
}

void* MEMAlloc(const char* tag, int32_t size, uint32_t flags) {
  return allocblock(tag, size, MEMRegionFlags(size, flags));
}

void* MEMAllocAlt(const char* tag, int32_t size, uint32_t flags) {
  return allocblockptr(tag, size, MEMRegionFlags(size, flags));
}
