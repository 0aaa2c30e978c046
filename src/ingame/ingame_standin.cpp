#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"


#include "match/objects.h"

#include "gui/ugi.h"
#include "ingame/gamestat.h"
#include "ingame/ingame_trace.h"
#include "ingame/linepopup.h"
#include "ingame/pause.h"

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

int32_t SOGetState() { return 0; }

int SOScreen(intptr_t argument) {
  calls.push_back("SOScreen " + std::to_string(argument));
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

// The line editor, not built yet: comes straight back to the pause menu as
// the screen would when left.
int EDOpenLines(intptr_t side) {
  calls.push_back("EDOpenLines " + std::to_string(side));
  UGIAddProcess(PAUSEOpen, 2);
  return 0;
}



