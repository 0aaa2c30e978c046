#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"

#include "match/objects.h"

#include "gui/ugi.h"
#include "ingame/editlines.h"
#include "ingame/gamestat.h"
#include "ingame/ingame_trace.h"
#include "ingame/linepopup.h"
#include "ingame/pause.h"
#include "ingame/shootoutlineup.h"

namespace {
std::vector<std::string> calls;
bool waitbox = false;
}  // namespace

void INGAMETrace(const std::string& line) { calls.push_back(line); }

std::vector<std::string>& ingamecalls() { return calls; }

void INGAMEResetState() {
  calls.clear();
  PAUSEResetState();
  GSTATResetState();
  waitbox = false;
  LCHGResetState();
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

