// Stand-in for the in-game network client behind net/netclient.h: frames
// come only from the queue tests fill (net/netclient_testseam.h).
#include "net/netclient.h"
#include "net/netclient_testseam.h"

#include <deque>
#include <mutex>

#include "match/tickinput.h"

namespace {
std::vector<std::string> calls;
std::mutex framelock;
std::deque<TickInput> frames;
bool running = false;

void netstart() {}
void nethalt() {}
}  // namespace

std::vector<std::string>& netcalls() { return calls; }

void NGCResetState() {
  // The control timer's operations are the control timer's to reset.
  running = false;
  calls.clear();
  std::lock_guard guard(framelock);
  frames.clear();
}

void NGCStart() {
  calls.push_back("NGCStart");
  running = true;
  ctlops = ControlTimerOps{netstart, nethalt, NGCReadFrame};
}

void NGCStop() {
  calls.push_back("NGCStop");
  running = false;
  ctlops = ctldefaultops;
}

bool NGCRunning() { return running; }

int NGCReadFrame(TickInput* record) {
  std::lock_guard guard(framelock);
  if (frames.empty()) return 0;
  if (record) *record = frames.front();
  frames.pop_front();
  return 1;
}

void NGCReset() {
  calls.push_back("NGCReset");
  std::lock_guard guard(framelock);
  frames.clear();
}

void NGCQueueFrame(const TickInput& frame) {
  std::lock_guard guard(framelock);
  frames.push_back(frame);
}

void NGCSendTick() {}
