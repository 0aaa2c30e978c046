// Stand-in for the sound services the match calls: the game's audio start
// and stop, the commentary queue and the organ.
//
// The real sound subsystem replaces this file in place. Until then calls
// are recorded (audiocalls()) so that match code and its tests can see
// them; the per-frame queue service only counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void AUDGameStart();
void AUDGameStop();
bool AUDGameRunning();
// Streams the next queued commentary sample when due.
void PBPServiceQueue();
// Organ ditty of a kind; DITStop silences the organ (does nothing in this
// build).
void DITPlay(int32_t kind);
void DITStop();

std::vector<std::string>& audiocalls();
