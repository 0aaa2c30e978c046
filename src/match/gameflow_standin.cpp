// Stand-in for the game flow (GF*, match/matchparts.h): it sets the match
// up, drops the puck whenever play is stopped (the whistle's recorded
// stoppage type tells it why), runs the next period after a period-end
// whistle and, after the game-end whistle, starts the period-end screen,
// which ends the match. The attract demo ends at its first intermission.
#include <cstring>

#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "match/calltrace.h"
#include "match/control.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"

namespace {

// Stoppage types of the whistle that end a period or the game.
constexpr int kStopPeriodEnd = 1;
constexpr int kStopGameEnd = 2;

// Whether the period-end screen has been started for the game's end.
bool endscreenstarted = false;

}  // namespace

void GFResetState() { endscreenstarted = false; }

void GFInitGame(int loadrequest) {
  CallTrace("GFInitGame", loadrequest);
  GFResetState();
  CTRLInit();
  // The controller slots set up by the match preparation survive the reset
  // of the match state.
  int16_t slotstates[12];
  std::memcpy(slotstates, matchstate.ctrlslotstate, sizeof slotstates);
  MatchStateReset();
  std::memcpy(matchstate.ctrlslotstate, slotstates, sizeof slotstates);
  uint8_t* blocks[2] = {nullptr, nullptr};
  if (pggame)
    for (int side = 0; side < 2; ++side)
      blocks[side] = reinterpret_cast<uint8_t*>(&pggame->game.side[side]);
  TeamInGameReset(blocks[0], blocks[1]);
  for (TeamInGame& team : teamingame) {
    team.onice = 6;
    for (int16_t& e : team.energy) e = 4096;
  }
  matchparts.LUStartPeriod();
}

void GFStartPresentation(int resumed) { CallTrace("GFStartPresentation", resumed); }

int GFUpdate() {
  CallTrace("GFUpdate");
  if (matchstate.abort) return -1;
  if (!(matchstate.playflags & kPlayStopped)) return 0;
  const int stoppage = matchstate.stoppagetype;
  if (stoppage == kStopPeriodEnd || stoppage == kStopGameEnd) {
    // The attract demo ends at its first intermission or at its end.
    if (PGGameMode() == kModeDemo) {
      matchstate.endstate = 2;
      return -1;
    }
  }
  if (stoppage == kStopGameEnd) {
    if (!endscreenstarted) {
      endscreenstarted = true;
      UGIAddProcess(PAUSEPeriodEndTask, 0);
    }
    return 0;
  }
  if (stoppage == kStopPeriodEnd) PGNextPeriod();
  // Face-off: play is live again.
  matchstate.stoppagetype = 0;
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags & ~kPlayStopped);
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags & ~kSitDead);
  return 0;
}

void GFFreeMatch() { CallTrace("GFFreeMatch"); }
int GFIsPlayLive() { return (matchstate.playflags & kPlayStopped) ? 0 : 1; }
