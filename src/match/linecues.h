// Cues of the line changes for the commentary and the stat tokens: the
// extra attacker coming on.
//
// This header is permanent; until the commentary's line-change cues land the
// body is a stand-in (linecues_standin.cpp) that records the call in the
// call trace.
#pragma once

struct GameObject;

// The extra attacker (position code 6) steps onto the ice.
void EVExtraAttackerOn(GameObject* player);
