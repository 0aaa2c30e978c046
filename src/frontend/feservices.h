// The services of other subsystems the front end calls, in one table of
// operations named after their functions, so that a test can replace one
// (a recording announcer, say) and so that services still being built
// elsewhere are reached through one marked place. The table is always
// complete: each field holds the real service or a marked stand-in
// (feservices.cpp).
#pragma once

#include <cstdint>

struct SpeechArgs;
struct WIND;

struct FEServiceTable {
  // The announcer's sentence (sound/announcer.h).
  int32_t (*AUDSpeechPlay)(int32_t kind, const SpeechArgs& args);
  // The music stream (sound/streamer.h).
  int32_t (*AUDStreamPlay)(int32_t row, int32_t offset);
  int32_t (*AUDStreamPlayNoVol)(int32_t row, int32_t offset);
  int32_t (*AUDStreamSetVolume)(int32_t percent, int32_t steps);
  int32_t (*AUDStreamGetPos)(int32_t* count, int32_t* position);
  // The arena presentation's team value of a side (0 home, 1 road), read
  // when the match's arena is dressed (arena/arenaparts.h).
  void (*ARENASetTeamValue)(int32_t side, int32_t value);
  // The scene manager's picture through the 3-D back end
  // (arena/scene.h, RMShowBitmap3D): a 640 x 480 16-bit window written to
  // the screen and shown. 1 when shown; 0 when no back end is started
  // (the caller then shows the picture the 2-D way).
  int32_t (*RMShowBitmap3D)(WIND* window);
  // A movie of a row, skippable with Escape.
  void (*MOVPlaySkippable)(int32_t row, int32_t a, int32_t b, int32_t c, int32_t d);
  // Builds the hidden team in team slot 46 (league/customteam.h).
  void (*CTBuildHiddenTeam)();
  // The saved-game list's visit start: the loaded slot -1, a count of 0
  // rescanned.
  void (*FLResetLoaded)();
  // Forgets the saved-game scan (tests' reset).
  void (*FLResetScan)();
};

const FEServiceTable& FEServicesInUse();
// Replaces the table; null restores the defaults.
void FESetServices(const FEServiceTable* table);
FEServiceTable FEDefaultServices();

void FEServicesResetState();
