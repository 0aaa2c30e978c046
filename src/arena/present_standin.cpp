// Stand-ins of the presentation services (arena/present.h): each call is
// recorded; nothing is drawn. The replay viewing reports the time left a
// test gave it; a seek sets it to the seek's length when anything is
// recorded (by default nothing is: a replay ends at once).
#include "arena/present.h"

#include "arena/hud.h"

#include <array>

namespace {

std::vector<std::string> calls;
int32_t replaytimeleft = 0;

void record(const std::string& text) { calls.push_back(text); }
std::string n(int v) { return std::to_string(v); }

}  // namespace

std::vector<std::string>& presentcalls() { return calls; }
void PRSetReplayTimeLeft(int32_t units) { replaytimeleft = units; }
void PRResetState() {
  calls.clear();
  replaytimeleft = 0;
  OVResetState();
}

void PRSetPlayRunning(int) {}
void PRSetFlowState(int) {}
void ARENASetIceShade(int32_t) {}
void ARENAOpeningHook() { record("ARENAOpeningHook"); }
void ARENANetsVisible(int visible) { record("ARENANetsVisible " + n(visible)); }
void ARENAShowFlag(int flag) { record("ARENAShowFlag " + n(flag)); }
void ARENADetailSwitch(int, int) {}
void ARENAFade(int toblack, int ticks) { record("ARENAFade " + n(toblack) + " " + n(ticks)); }
void RPVEnter() { record("RPVEnter"); }
void RPVLeave() { record("RPVLeave"); }
void RPVSeekFromEnd(int32_t units) {
  record("RPVSeekFromEnd " + n(units));
  if (replaytimeleft > 0) replaytimeleft = units;
}
void RPVHalfSpeed() { record("RPVHalfSpeed"); }
int32_t RPVTimeLeft() { return replaytimeleft; }
