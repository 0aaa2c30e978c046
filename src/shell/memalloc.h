// Tagged allocation: every game module takes memory through MEMAlloc, which
// chooses the block's region from its size before handing the request to
// the named-block manager. A block whose page rounding would waste little
// goes to region 3 (a system allocation of its own); small and odd-sized
// blocks stay where the caller asked.
#pragma once

#include <cstdint>

// The flags MEMAlloc passes on for a block of size bytes: region 3 in bits
// 8-11 when (4096 - size mod 4096) x 256 / size is below 51, otherwise the
// caller's flags unchanged. A size of 0 or less keeps the caller's flags.
uint32_t MEMRegionFlags(int32_t size, uint32_t flags);

// allocblock with the region chosen above; the block's data address, null
// when it cannot be had.
void* MEMAlloc(const char* tag, int32_t size, uint32_t flags);
// The same through allocblockptr.
void* MEMAllocAlt(const char* tag, int32_t size, uint32_t flags);
