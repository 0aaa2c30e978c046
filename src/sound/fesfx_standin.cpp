// Stand-in for the front-end effects: nothing sounds; every valid request
// is recorded for the tests and answered with its position in the record.
#include "sound/fesfx.h"
#include "sound/fesfx_testseam.h"

namespace {
std::vector<int32_t> g_played;
}

std::vector<int32_t>& fesfxplayed() { return g_played; }
void resetfesfx() { g_played.clear(); }

void FESFXLoad() {}
void FESFXFree() {}

int32_t FESFXPlay(int32_t n) {
  if (n < 0 || n > 12) return -1;
  g_played.push_back(n);
  return static_cast<int32_t>(g_played.size()) - 1;
}

void FESFXStopEffect(int32_t) {}
void FESFXStopAll() {}
