// The sub-systems the game's audio layer starts and stops around a match
// besides effects and crowd: the streamer with its music queue, the arena
// announcer with the rink speech tables, the organ's ditty index, the CD
// stream manager and the commentary data. Their own modules replace the
// stand-ins (audio_standin.cpp) behind these declarations; meanwhile each
// call is recorded (audiostandincalls(), sound/audio_testseam.h) and
// nothing starts, so STREAMER never becomes ready. The announcer is built
// (sound/announcer.h).
#pragma once

#include <cstdint>

#include "sound/announcer.h"

int32_t AUDStreamInit();
void AUDStreamShutdown();
// Fades the stream to a volume in percent over length ticks.
void AUDStreamFade(int32_t volume, int32_t length);
void DITLoadIndex();
void DITFreeIndex();
void CDMInit();
void CDMShutdown();
void CDMPause();
void CDMResume();
// Commentary data: started for every match, sound or not.
void PBPInit();
void PBPShutdown();
// The music-queue step of the service task.
bool AUDMusicQueueOpen();
void AUDMusicQueueStep();
