// The front end's table of outside services and the stand-ins in it.
#include "frontend/feservices.h"

#include "arena/arenaparts.h"
#include "arena/intro.h"
#include "arena/scene.h"
#include "frontend/screens.h"
#include "graphics/backend.h"
#include "league/customteam.h"
#include "sound/announcer.h"
#include "sound/streamer.h"

namespace {

// The movie player plays to the end; Escape skipping is the player's own.
void movplayskippable(int32_t row, int32_t a, int32_t b, int32_t c, int32_t d) { MOVPlay(row, a, b, c, d); }

// Only a started back end can show the picture.
int32_t showbitmap3d(WIND* window) {
  if (active3d == nullptr || window == nullptr) return 0;
  RMShowBitmap3D(window);
  return 1;
}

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
      .RMShowBitmap3D = showbitmap3d,
      .MOVPlaySkippable = movplayskippable,
      .CTBuildHiddenTeam = CTBuildHiddenTeam,
      .FLResetLoaded = FLResetLoaded,
      .FLResetScan = FLResetScan,
  };
}

const FEServiceTable& FEServicesInUse() { return current; }

void FESetServices(const FEServiceTable* table) { current = table != nullptr ? *table : FEDefaultServices(); }

void FEServicesResetState() {}
