// Stand-ins for the AI services the match calls (ai/aiservices.h): each
// records its call; the face-off places, the settle test, the drop and the
// stoppage places do the least the referee and the face-off set-up need.
#include "ai/aiservices.h"

#include <cmath>
#include <cstdlib>

#include "ai/objectives.h"
#include "match/gameflow.h"
#include "match/objects.h"

namespace {

std::vector<std::string> calls;

void record(const char* name, const GameObject* o) {
  calls.push_back(std::string(name) + " " + std::to_string(o ? static_cast<int>(o->index) : -1));
}

bool attacksplusz(const GameObject& o) { return (o.flags1 & kObjDefendsMinusZ) != 0; }

// Face-off place of a position around the spot, on the player's own side of
// it (x across, z towards his own goal).
void faceoffplace(const GameObject& o, int32_t& x, int32_t& z) {
  static constexpr int32_t dx[7] = {0, -480, 480, -720, 0, 720, 0};
  static constexpr int32_t dz[7] = {0, 720, 720, 96, 72, 96, 240};
  const int position = o.position >= 0 && o.position <= 6 ? o.position : 4;
  const int32_t toward = attacksplusz(o) ? -1 : 1;  // towards his own goal
  if (position == 0) {
    x = 0;
    z = toward * 4080;
    return;
  }
  x = matchstate.faceoffx + dx[position];
  z = matchstate.faceoffz + toward * dz[position];
}

}  // namespace

std::vector<std::string>& aiservicecalls() { return calls; }
void AIServicesResetState() { calls.clear(); }

void AIFaceoffSpot(GameObject* o) {
  if (!o || o->index >= 12) return;
  int32_t x = 0;
  int32_t z = 0;
  faceoffplace(*o, x, z);
  objsteering[o->index].tx = x;
  objsteering[o->index].tz = z;
}

int AIPlayersSettled() {
  for (int n = 0; n < 12; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position < 0) continue;
    if (std::abs(o.ix - objsteering[n].tx) >= 96 || std::abs(o.iz - objsteering[n].tz) >= 96) return 0;
  }
  return 1;
}

void AISendToFaceoffOrBench() {
  record("AISendToFaceoffOrBench", nullptr);
  for (int n = 0; n < 12; ++n)
    if (gameobjects[n].position >= 0) AIFaceoffSpot(&gameobjects[n]);
}

void AIAnthemLineup() { record("AIAnthemLineup", nullptr); }

void AIAnthemPlace(GameObject* o) {
  record("AIAnthemPlace", o);
  if (!o || o->index >= 12) return;
  objsteering[o->index].tx = -4440;
  objsteering[o->index].tz = o->iz;
}

void AIPenShotWaitStart(GameObject* o) { record("AIPenShotWaitStart", o); }
void AIFacePuckCarrier(GameObject*) {}

void AIFaceoffDrop() {
  record("AIFaceoffDrop", nullptr);
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = -1;
  puck.iy = 0;
  puck.y = 0.0f;
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags & ~kPlayStopped);
  matchstate.situationflags = static_cast<uint8_t>(matchstate.situationflags & ~0x05);
  matchstate.tickflags = static_cast<uint8_t>(matchstate.tickflags | kTickPuckDropped);
  AISetObjective(&puck, kObjPNorm);
  AISetObjective(&gameobjects[kReferee], kObjRefNorm);
  GFSetPlayLive();
}

int AIPowerPlayTimeLeft() { return 0; }

void AISendChangedPlayers(int side) {
  calls.push_back("AISendChangedPlayers " + std::to_string(side));
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].position >= 0) AIFaceoffSpot(&gameobjects[n]);
}
