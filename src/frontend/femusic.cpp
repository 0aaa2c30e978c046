// The front end's music: two different tracks of rows 76..78 queued at a
// time, a watch task that refills the queue, the cross-fade to a chosen
// track and the close of the front-end audio.
#include "cmn/random.h"
#include "cmn/timer.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "gui/guimgr.h"
#include "shell/config.h"
#include "sound/announcer.h"
#include "sound/audiolayer.h"
#include "sound/fesfx.h"
#include "sound/streamer.h"

namespace {

int32_t switchtrack = 0;

}  // namespace

void FEMusicResetState() { switchtrack = 0; }

void FEPlayMusic(int32_t first) {
  const int32_t a = FE_MUSIC_FIRST_ROW + static_cast<int32_t>(random32() % 3);
  int32_t b = FE_MUSIC_FIRST_ROW + static_cast<int32_t>(random32() & 1);
  // b is drawn from two tracks and moved past a, so it is one of the two
  // others.
  if (b >= a) ++b;
  if (first == 1) {
    FEServicesInUse().AUDStreamPlay(a, 0);
  } else {
    FEServicesInUse().AUDStreamPlayNoVol(a, 0);
  }
  if (gSettings.music_volume > 0) FEServicesInUse().AUDStreamSetVolume(gSettings.music_volume, 100);
  FEServicesInUse().AUDStreamPlayNoVol(b, 0);
  if (first == 1) {
    const int32_t minute = 60 * timerfrequency.load();
    addsystemtask(FEMusicWatch, minute, minute);
  }
}

int32_t FEMusicWatch(int32_t, int32_t) {
  int32_t count = 0, position = 0;
  FEServicesInUse().AUDStreamGetPos(&count, &position);
  if (count <= 1 && position < 60000) FEPlayMusic(0);
  return 0;
}

void FEMusicSwitch(int32_t track) {
  const int32_t second = timerfrequency.load();
  FEServicesInUse().AUDStreamSetVolume(0, second);
  switchtrack = track;
  AddProcessCallback(FEMusicSwitchTask, timerticks.load() + second + 20);
}

int32_t FEMusicSwitchTask(int32_t due) {
  if (tickdiff(timerticks.load(), due) <= 0) return 0;
  RemoveProcessCallback(FEMusicSwitchTask, due);
  FEServicesInUse().AUDStreamPlay(switchtrack, 0);
  return 0;
}

void FEAudioShutdown(int32_t fade) {
  if (fade == 1) {
    FEServicesInUse().AUDStreamSetVolume(0, 50);
    waittickstasks(55);
  }
  AUDStreamShutdown();
  AUDSpeechShutdown();
  FESFXFree();
  AUDShutdown();
}
