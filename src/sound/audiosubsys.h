// The sub-systems the game's audio layer starts and stops around a match
// besides effects and crowd: the streamer with its music queue
// (sound/streamer.h), the arena announcer with the rink speech tables
// (sound/announcer.h), the organ's ditty index (sound/ditties.h), the CD
// stream manager (sound/cdmanager.h) and the commentary data. The
// commentary data are stand-ins meanwhile (audio_standin.cpp): each call is
// recorded (audiostandincalls(), sound/audio_testseam.h).
#pragma once

#include <cstdint>

#include "sound/announcer.h"
#include "sound/cdmanager.h"
#include "sound/ditties.h"
#include "sound/streamer.h"

// Commentary data: started for every match, sound or not.
void PBPInit();
void PBPShutdown();
// The music-queue step of the service task.
bool AUDMusicQueueOpen();
void AUDMusicQueueStep();
