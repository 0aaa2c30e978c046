#include "arena/arena_standin.h"

namespace {
std::vector<std::string> calls;
bool playback = false;
}  // namespace

int32_t arenalasttouch = -1;

std::vector<std::string>& arenacalls() { return calls; }

void PMSetGloveState(PlayerModel* model, int hand, int state) {
  // Models are named by their address; tests compare against the model they
  // installed.
  calls.push_back("PMSetGloveState " + std::to_string(reinterpret_cast<uintptr_t>(model)) + " " +
                  std::to_string(hand) + " " + std::to_string(state));
}

void ARENAFlareOn() { calls.push_back("ARENAFlareOn"); }
void ARENAFlareOff() { calls.push_back("ARENAFlareOff"); }

bool RPInPlayback() { return playback; }
void RPSetPlayback(bool on) { playback = on; }
