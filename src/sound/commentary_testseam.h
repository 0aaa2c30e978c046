// Tests and listings: the commentary log. Every poster records
// "PBPPostNNN a1 .. ak" (its own arguments, as given); the play-by-play
// entry records "PBPEvent n ..." for every report; the queue records
// "pbpsetmode m", "PBPSetParam kind value", each dispatch ("dispatch code
// chosen|nothing") and each phrase said ("say code alt n slot:sample ..
// lengthms").
#pragma once

#include <string>
#include <vector>

#include "sound/pbpqueue.h"

std::vector<std::string>& commentarycalls();
// The last record a poster handed to the queue.
const CommentaryEvent& pbplastposted();
