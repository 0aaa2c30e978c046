// The crowd ambience over the crowd engine: loading, volume, events, fades
// and the timed stop the service task serves.
#include "sound/ambience.h"

#include <algorithm>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "shell/config.h"
#include "shell/rfload.h"
#include "sound/audiolayer.h"
#include "sound/banks.h"
#include "sound/crowd.h"

namespace {

struct Ambience {
  int32_t volume = 0;  // percent
  bool fadedout = false;
  int32_t stoptime = 0;  // tick; 0 none
  void* definition = nullptr;
  void* bank = nullptr;  // the file image or the "bhdr" block
  int32_t handle = -1;
};
Ambience A;

constexpr int32_t kDefinitionFlags = 768;
constexpr int32_t kBankFlags = 896;
constexpr int32_t kFadeOutStopLength = 200;

void release() {
  if (A.handle >= 0) sndreleasebank(A.handle);
  if (A.bank) freeblock(A.bank);
  if (A.definition) freeblock(A.definition);
  A.bank = A.definition = nullptr;
  A.handle = -1;
}

// Registers the loaded bank image; moved into a "bhdr" block when the bank
// asks for it. False (the image freed) when it cannot be registered.
bool registerbank(uint32_t flags) {
  const int32_t size = blocksize(A.bank);
  const int32_t rc = size > 0 ? sndregisterbankself(&A.handle, A.bank, static_cast<size_t>(size)) : -7;
  if (rc < 0 || A.handle < 0) {
    A.handle = -1;
    return false;
  }
  if (rc == 7) {
    const int32_t banksize = sndbanksize(A.handle);
    void* moved = banksize > 0 ? allocblock("bhdr", banksize, flags) : nullptr;
    if (moved == nullptr || sndmovebank(moved, A.handle) < 0) {
      if (moved) freeblock(moved);
      return false;
    }
    freeblock(A.bank);
    A.bank = moved;
  }
  return true;
}

}  // namespace

int32_t AUDCrowdInit(int32_t volume, int32_t level, uint32_t flags) {
  if (!AUDIsReady(0)) return -1;
  if (AUDIsReady(2)) return 0;
  release();
  const int32_t bankrow = gSettings.audio_quality == 2 ? kCrowdBankRowHigh : kCrowdBankRowLow;
  A.definition = RFLoadById(kCrowdDefinitionRow, flags | kDefinitionFlags);
  A.bank = RFLoadById(bankrow, flags | kBankFlags);
  if (A.definition == nullptr || A.bank == nullptr) {
    release();
    return -5;
  }
  if (!registerbank(flags | kBankFlags)) {
    release();
    return -2;
  }
  A.volume = std::clamp(volume, 0, 100);
  const int32_t defsize = blocksize(A.definition);
  if (defsize <= 0 || sndcrowdstart(A.handle, A.definition, static_cast<size_t>(defsize)) != 0) {
    release();
    return -2;
  }
  const int32_t start = std::clamp(level, 0, kCrowdMaxLevel);
  sndcrowdlevel(start);
  if (sndcrowdplay(A.volume * 127 / 100) != 0) {
    sndcrowdend();
    release();
    return -2;
  }
  // The engine's play starts from base level 0: the start level is set
  // again so that the crowd heads for it.
  sndcrowdlevel(start);
  A.fadedout = false;
  A.stoptime = 0;
  AUDSetReady(2, true);
  return 0;
}

int32_t AUDCrowdSetVolume(int32_t volume, int32_t length) {
  if (!AUDIsReady(2)) return -1;
  if (volume <= 0) {
    if (sndcrowdfadeout(length) != 0 && !A.fadedout) return -2;
    A.fadedout = true;
    A.volume = 0;
    return 0;
  }
  volume = std::min(volume, 100);
  if (A.fadedout) {
    // Back from silence: the layers start again and rise to the new volume.
    if (sndcrowdfadein(length) != 0) return -2;
    A.fadedout = false;
  }
  // A running crowd ramps its master volume (the crowd engine's, not a
  // voice's: the bank handle names no voice).
  if (sndcrowdramp(volume * 127 / 100, length) != 0) return -2;
  A.volume = volume;
  return 0;
}

int32_t AUDCrowdFade(int32_t volume) { return AUDCrowdSetVolume(volume, 25); }

int32_t AUDCrowdGetVolume() { return A.volume; }

int32_t AUDCrowdEvent(int32_t n) {
  if (!AUDIsReady(2)) return -1;
  if (n < 0) return -4;
  return sndcrowdevent(n) == 0 ? 0 : -2;
}

int32_t AUDCrowdSetLevel(int32_t level) {
  if (!AUDIsReady(2)) return -1;
  return sndcrowdlevel(std::clamp(level, 0, kCrowdMaxLevel)) == 0 ? 0 : -2;
}

int32_t AUDCrowdFadeOutStop() {
  if (!AUDIsReady(2)) return -1;
  const int32_t rc = AUDCrowdSetVolume(0, kFadeOutStopLength);
  // 0 means no stop time: a stop due at tick 0 is moved on by one.
  const int32_t at = getticks() + kFadeOutStopLength;
  A.stoptime = at != 0 ? at : 1;
  return rc;
}

bool AUDCrowdIsStopped() { return !AUDIsReady(2); }

int32_t AUDCrowdShutdown() {
  if (!AUDIsReady(2)) return -1;
  sndcrowdend();
  release();
  A.fadedout = false;
  A.stoptime = 0;
  AUDSetReady(2, false);
  return 0;
}

void AUDCrowdServiceStop() {
  if (A.stoptime != 0 && tickdiff(getticks(), A.stoptime) >= 0) AUDCrowdShutdown();
}

bool AUDCrowdFadedOut() { return A.fadedout; }
int32_t AUDCrowdStopTime() { return A.stoptime; }

void AUDResetAmbience() {
  release();
  A = Ambience{};
}
