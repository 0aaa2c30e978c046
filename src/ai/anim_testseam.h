// Tests only: the calls the match made into the animation player and the
// state it keeps.
#pragma once

#include <string>
#include <vector>

// Recorded calls of PAPlayAnim, PAResumeLocomotion, PAMotionSkate and
// ANLInitPlayerAnim, oldest first (the first 4096 since the reset); each is
// the operation's name followed by its arguments, e.g.
// "PAPlayAnim 12 3843 0 1 0 1 0".
std::vector<std::string>& animcalls();
void ANRecordCall(std::string text);
// Whether another call is still recorded (callers skip building the text).
bool ANRecordingCalls();
// True between ANInit and ANShutdown.
bool ANPoolReady();
// True while every bank is loaded: between ANLLoadAll and ANLFreeAll (the
// loader's own answer, animload.cpp).
bool ANLBanksLoaded();
