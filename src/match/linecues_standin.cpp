// Stand-in for the line-change cues (match/linecues.h): traced, nothing is
// said.
#include "match/calltrace.h"
#include "match/linecues.h"

void EVExtraAttackerOn(GameObject* player) { CallTrace("EVExtraAttackerOn", player); }
