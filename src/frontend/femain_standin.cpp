#include "frontend/femain_standin.h"

#include <cstdio>
#include <deque>

#include "cmn/timer.h"

int32_t FEExitFlag = 0;

namespace {

std::deque<int32_t> g_answers;
int32_t g_calls = 0;
bool g_told = false;

}  // namespace

int32_t FEMain() {
  ++g_calls;
  // One pass of the frame loop's periodic work, as the real loop would run.
  servicesystemtasks(0);
  if (!g_answers.empty()) {
    FEExitFlag = g_answers.front();
    g_answers.pop_front();
  } else {
    if (!g_told) {
      std::fputs("zebor: the front end is not built yet; leaving the game.\n", stderr);
      g_told = true;
    }
    FEExitFlag = 2;
  }
  return FEExitFlag == 1 ? 1 : 0;
}

void FEStandinScript(std::initializer_list<int32_t> answers) {
  g_answers.assign(answers.begin(), answers.end());
  g_calls = 0;
}

int32_t FEStandinCalls() { return g_calls; }
