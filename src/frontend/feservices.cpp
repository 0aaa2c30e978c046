// The front end's table of outside services and the stand-ins in it.
#include "frontend/feservices.h"

#include "arena/arenaparts.h"
#include "arena/intro.h"
#include "frontend/screens.h"
#include "sound/announcer.h"
#include "sound/streamer.h"

namespace {

int32_t hiddenbuilds = 0;

// The movie player plays to the end; Escape skipping is the player's own.
void movplayskippable(int32_t row, int32_t a, int32_t b, int32_t c, int32_t d) { MOVPlay(row, a, b, c, d); }

// Stand-in: the hidden team is not built until custom teams exist.
void ctbuildhiddenteam() { ++hiddenbuilds; }

FEServiceTable current = FEDefaultServices();

}  // namespace

FEServiceTable FEDefaultServices() {
  return FEServiceTable{
      .AUDSpeechPlay = AUDSpeechPlay,
      .AUDStreamPlay = AUDStreamPlay,
      .AUDStreamPlayNoVol = AUDStreamPlayNoVol,
      .AUDStreamSetVolume = AUDStreamSetVolume,
      .AUDStreamGetPos = AUDStreamGetPos,
      .ARENASetTeamValue = ARENASetTeamValue,
      .MOVPlaySkippable = movplayskippable,
      .CTBuildHiddenTeam = ctbuildhiddenteam,
      .FLResetLoaded = FLResetLoaded,
      .FLResetScan = FLResetScan,
  };
}

const FEServiceTable& FEServicesInUse() { return current; }

void FESetServices(const FEServiceTable* table) { current = table != nullptr ? *table : FEDefaultServices(); }

int32_t FEHiddenTeamBuilds() { return hiddenbuilds; }

void FEServicesResetState() {
  hiddenbuilds = 0;
}
