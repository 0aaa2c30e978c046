/*
 * Wraps the Linux calls for page mappings and memory totals, turning each failure into a null
 * pointer, a zero or a default page size.
 */
#include "platform/sysmem.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace plat {

size_t sys_page_size() {
  static const size_t page = [] {
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<size_t>(p) : size_t{4096};
  }();
  return page;
}

void* sys_map(size_t size) {
  if (size == 0) return nullptr;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not a null pointer.
  return p == MAP_FAILED ? nullptr : p;
}

void sys_unmap(void* address, size_t size) {
  if (address != nullptr && size != 0) munmap(address, size);
}

uint64_t sys_free_paging_space() {
  struct sysinfo si{};
  if (sysinfo(&si) != 0) return 0;
  // sysinfo counts in blocks of mem_unit bytes; widening first keeps the arithmetic in 64 bits.
  return (static_cast<uint64_t>(si.freeram) + si.freeswap) * si.mem_unit;
}

uint64_t sys_physical_memory() {
  struct sysinfo si{};
  if (sysinfo(&si) != 0) return 0;
  return static_cast<uint64_t>(si.totalram) * si.mem_unit;
}

}  // namespace plat
