// Stand-in for the front end behind frontend/frontend.h: FEMain answers from
// a test's script or quits; the other calls are recorded
// (frontend/frontend_testseam.h).
#include "frontend/frontend.h"
#include "match/calltrace.h"
#include "frontend/frontend_testseam.h"

#include <cstdio>
#include <deque>

#include "cmn/timer.h"

int32_t FEExitFlag = 0;
int FEIntroDone = 0;

namespace {

std::vector<std::string> frontendlog;
bool savedgamesscanned = false;

// FEMain's scripted answers, its calls since the last script and whether
// the user has been told that there is no front end yet.
std::deque<int32_t> scriptedanswers;
int32_t femaincalls = 0;
bool toldnofrontend = false;

}  // namespace

std::vector<std::string>& frontendcalls() { return frontendlog; }

void FEResetState() {
  FEExitFlag = 0;
  FEIntroDone = 0;
  frontendlog.clear();
  savedgamesscanned = false;
  scriptedanswers.clear();
  femaincalls = 0;
}

int32_t FEMain() {
  ++femaincalls;
  // One pass of the frame loop's periodic work, as the real loop would run.
  servicesystemtasks(0);
  if (!scriptedanswers.empty()) {
    FEExitFlag = scriptedanswers.front();
    scriptedanswers.pop_front();
  } else {
    if (!toldnofrontend) {
      std::fputs("zebor: the front end is not built yet; leaving the game.\n", stderr);
      toldnofrontend = true;
    }
    FEExitFlag = 2;
  }
  return FEExitFlag == 1 ? 1 : 0;
}

void FEStandinScript(std::initializer_list<int32_t> answers) {
  scriptedanswers.assign(answers.begin(), answers.end());
  femaincalls = 0;
}

int32_t FEStandinCalls() { return femaincalls; }

void FLScanSavedGames() {
  frontendlog.push_back("FLScanSavedGames");
  // The saved games are listed once per run.
  if (savedgamesscanned) return;
  savedgamesscanned = true;
}

void MUFreeScreen() { frontendlog.push_back("MUFreeScreen"); }
void MUShowProgress(int32_t percent) { CallTrace("MUShowProgress", percent); }

void MUPrepare() { frontendlog.push_back("MUPrepare"); }
void MUBuildScreen() { frontendlog.push_back("MUBuildScreen"); }
void MUDrawScreen() { frontendlog.push_back("MUDrawScreen"); }
void LOGOLoadAll() { frontendlog.push_back("LOGOLoadAll"); }
void LOGOFreeAll() { frontendlog.push_back("LOGOFreeAll"); }
void FESetIntroDone(int32_t n) {
  FEIntroDone = n;
  frontendlog.push_back("FESetIntroDone " + std::to_string(n));
}
void FEPlayMusic(int32_t streamerresult) { frontendlog.push_back("FEPlayMusic " + std::to_string(streamerresult)); }
