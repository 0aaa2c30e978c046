// Tests and listings: the commentary log. Every poster records
// "PBPPostNNN a1 .. ak" (its own arguments, as given); the play-by-play
// entry records "PBPEvent n ..." for every report; the queue records
// "pbpsetmode m", "PBPSetParam kind value", each dispatch ("dispatch code
// chosen|nothing") and each phrase said ("say code alt n slot:sample ..
// lengthms").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/pbpqueue.h"

std::vector<std::string>& commentarycalls();
// The last record a poster handed to the queue.
const CommentaryEvent& pbplastposted();

// The stream calls of the commentary's sample feed (PBPServiceQueue): the
// streamer's unless a test puts others in place (null: the streamer's
// again; PBPResetStream also puts them back).
struct PbpFeedOps {
  int32_t (*playnovol)(int32_t row, int32_t offset);
  int32_t (*getpos)(int32_t* files, int32_t* position);
};
void PBPSetFeedOps(const PbpFeedOps* ops);
