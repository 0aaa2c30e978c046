// Tests: the stream calls of the commentary's sample feed (PBPServiceQueue),
// the streamer's unless a test puts others in place.
#pragma once

#include <cstdint>

struct PbpFeedOps {
  int32_t (*playnovol)(int32_t row, int32_t offset);
  int32_t (*getpos)(int32_t* files, int32_t* position);
};
// Null: the streamer's again (PBPResetStream also puts them back).
void PBPSetFeedOps(const PbpFeedOps* ops);
