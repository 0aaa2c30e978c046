// Stand-ins for the AI services the match calls (ai/aiservices.h): each
// records its call; the stoppage places do the least the flow needs. The
// face-off services are faceoff.cpp's; the pre-game row is benchbox.cpp's.
#include "ai/aiservices.h"

#include <cmath>
#include <cstdlib>

#include "ai/faceoff.h"
#include "ai/objectives.h"
#include "match/gameflow.h"
#include "match/objects.h"

namespace {

std::vector<std::string> calls;

void record(const char* name, const GameObject* o) {
  calls.push_back(std::string(name) + " " + std::to_string(o ? static_cast<int>(o->index) : -1));
}

}  // namespace

std::vector<std::string>& aiservicecalls() { return calls; }
void AIServicesResetState() {
  calls.clear();
  AIFaceoffResetState();
}

void AIAnthemLineup() { record("AIAnthemLineup", nullptr); }

void AIPenShotWaitStart(GameObject* o) { record("AIPenShotWaitStart", o); }

void AISendChangedPlayers(int side) {
  calls.push_back("AISendChangedPlayers " + std::to_string(side));
  for (int n = side * 6; n < side * 6 + 6; ++n)
    if (gameobjects[n].position >= 0) AIFaceoffSpot(&gameobjects[n]);
}
