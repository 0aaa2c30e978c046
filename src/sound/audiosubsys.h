// The sub-systems the game's audio layer starts and stops around a match
// besides effects and crowd: the streamer with its music queue
// (sound/streamer.h), the arena announcer with the rink speech tables
// (sound/announcer.h), the organ's ditty index (sound/ditties.h), the CD
// stream manager (sound/cdmanager.h) and the commentary data
// (sound/pbpstream.cpp, which records "PBPInit" and "PBPShutdown" in the
// commentary log).
#pragma once

#include <cstdint>

#include "sound/announcer.h"
#include "sound/cdmanager.h"
#include "sound/ditties.h"
#include "sound/streamer.h"

// Commentary data: started for every match, sound or not. PBPInit loads the
// speech set of the "Language" setting (event table, sample index and the
// match's name samples) and advances and saves "PBP Seed"; a set whose files
// are missing or do not hold together loads nothing and says nothing.
// PBPShutdown shuts the speech library down and frees all of it.
void PBPInit();
void PBPShutdown();
// The music-queue step of the service task.
bool AUDMusicQueueOpen();
void AUDMusicQueueStep();
