#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"

#include <atomic>

#include "match/objects.h"

namespace {
std::vector<std::string> calls;
bool pauseactive = false;
std::atomic<int> lostlink{0};  // set from the network receive path
bool waitbox = false;
}  // namespace

uint8_t LCHGPendingPopups = 0;

std::vector<std::string>& ingamecalls() { return calls; }

void INGAMEResetState() {
  calls.clear();
  pauseactive = false;
  lostlink = 0;
  waitbox = false;
  LCHGPendingPopups = 0;
}

bool PAUSEIsActive() { return pauseactive; }
void PAUSESetActive(bool active) { pauseactive = active; }

void PAUSESetLostLink(int lost) { lostlink = lost < 0 ? 0 : (lost > 2 ? 1 : lost); }
int PAUSELostLink() { return lostlink; }

void PAUSEShowWaitBox(int kind) {
  if (waitbox) return;
  waitbox = true;
  calls.push_back("PAUSEShowWaitBox " + std::to_string(kind));
}

void PAUSEHideWaitBox() {
  if (!waitbox) return;
  waitbox = false;
  calls.push_back("PAUSEHideWaitBox");
}

void PAUSEClearFlag() {
  calls.push_back("PAUSEClearFlag");
  pauseactive = false;
}

void PAUSEClose() {
  calls.push_back("PAUSEClose");
  pauseactive = false;
}

int PAUSEOpen(intptr_t argument) {
  calls.push_back("PAUSEOpen " + std::to_string(argument));
  return 0;
}

int PAUSEPeriodEndTask(intptr_t argument) {
  calls.push_back("PAUSEPeriodEndTask " + std::to_string(argument));
  // Nobody is there to leave the statistics screen: the match ends here.
  matchstate.endstate = 2;
  return 0;
}

int PAUSENetRequestTask(intptr_t argument) {
  calls.push_back("PAUSENetRequestTask " + std::to_string(argument));
  return 0;
}

void LCHGCloseHome() { calls.push_back("LCHGCloseHome"); }
void LCHGCloseAway() { calls.push_back("LCHGCloseAway"); }
void LCHGCloseBoth() { calls.push_back("LCHGCloseBoth"); }
bool LCHGHomeOpen() { return false; }
bool LCHGAwayOpen() { return false; }
bool LCHGNonePending() { return (LCHGPendingPopups & 3) == 0; }

int LCHGLineChangePopup(intptr_t argument) {
  calls.push_back("LCHGLineChangePopup " + std::to_string(argument));
  return 0;
}

int LCHGCoachPopup(intptr_t argument) {
  calls.push_back("LCHGCoachPopup " + std::to_string(argument));
  return 0;
}

int32_t SOGetState() { return 0; }

int SOScreen(intptr_t argument) {
  calls.push_back("SOScreen " + std::to_string(argument));
  return 0;
}

