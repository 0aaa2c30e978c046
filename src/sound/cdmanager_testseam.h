// Tests: the calls the CD stream manager makes on the streamer and on the
// commentary queue, replaceable by fakes that record them and answer for
// the stream.
#pragma once

#include <cstdint>

struct CdmOps {
  int32_t (*play)(int32_t row, int32_t offset);
  int32_t (*playnovol)(int32_t row, int32_t offset);
  int32_t (*stop)();
  int32_t (*setvolume)(int32_t percent, int32_t steps);
  int32_t (*getpos)(int32_t* count, int32_t* position);
  int (*service)();  // the commentary queue's service
};

// Null restores the streamer and the commentary queue.
void CDMSetOps(const CdmOps* ops);
