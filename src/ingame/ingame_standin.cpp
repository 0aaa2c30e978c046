#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"


#include "match/objects.h"

#include "gui/ugi.h"
#include "ingame/ingame_trace.h"
#include "ingame/pause.h"
#include "ingame/shootoutlineup.h"
#include "ingame/editlines.h"

namespace {
std::vector<std::string> calls;
bool waitbox = false;
}  // namespace

void INGAMETrace(const std::string& line) { calls.push_back(line); }

uint8_t LCHGPendingPopups = 0;

std::vector<std::string>& ingamecalls() { return calls; }

void INGAMEResetState() {
  calls.clear();
  PAUSEResetState();
  waitbox = false;
  LCHGPendingPopups = 0;
  SOResetState();
  EDResetState();
}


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



// The network forms of the pause: the request is taken at once.
int PAUSENetResumeTask(intptr_t argument) {
  calls.push_back("PAUSENetResumeTask " + std::to_string(argument));
  return 0;
}

int PAUSESendRequestsTask(intptr_t) {
  calls.push_back("PAUSESendRequestsTask");
  PAUSEClearRequests();
  return 0;
}

// Screens opened from the pause menu that are not built yet (statistics,
// line editor): each comes
// straight back to the menu as the screen would when left.
int GSTATOpenFromPause(intptr_t) {
  calls.push_back("GSTATOpenFromPause");
  UGIAddProcess(PAUSEOpen, 4);
  return 0;
}

int GSTATOpenAtPeriodEnd(intptr_t) {
  UGIAddProcess(PAUSEOpen, 4);
  return 0;
}




