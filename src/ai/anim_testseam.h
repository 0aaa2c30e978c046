// Tests only: what the animation stand-in (anim_standin.cpp) was asked and
// the state it keeps, so that match tests can see the calls the match made
// into the animation player.
#pragma once

#include <string>
#include <vector>

// Recorded calls, oldest first; each is the operation's name followed by its
// arguments, e.g. "PAPlayAnim 12 3843 0 1 0 1 0".
std::vector<std::string>& animcalls();
// True between ANInit and ANShutdown.
bool ANPoolReady();
// True while every bank is loaded: between ANLLoadAll and ANLFreeAll (the
// loader's own answer, animload.cpp).
bool ANLBanksLoaded();
