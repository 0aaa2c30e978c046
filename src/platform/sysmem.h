// System memory: whole-page allocations straight from the operating system
// and the memory figures the engine sizes its arena by.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// The system page size in bytes (read once).
size_t sys_page_size();

// Reserves and commits `size` bytes (a multiple of the page size) of
// read-write memory, zero-filled; nullptr when the system refuses.
void* sys_map(size_t size);
// Gives back a mapping made by sys_map with the same size.
void sys_unmap(void* address, size_t size);

// Bytes the system could still hand out (free RAM plus free swap).
uint64_t sys_free_paging_space();
// Physical memory in bytes.
uint64_t sys_physical_memory();

}  // namespace plat
