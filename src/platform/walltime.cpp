/*
 * Gives the time from one atomic value: a non-negative one is the fixed time, -1 stands for the
 * system's clock.
 */
#include "platform/walltime.h"

#include <atomic>
#include <ctime>

namespace plat {

namespace {
std::atomic<int64_t> g_fixed{-1};
}  // namespace

int64_t wall_time() {
  const int64_t fixed = g_fixed.load(std::memory_order_acquire);
  return fixed >= 0 ? fixed : static_cast<int64_t>(std::time(nullptr));
}

void wall_time_fix(int64_t seconds) { g_fixed.store(seconds < 0 ? -1 : seconds, std::memory_order_release); }

}  // namespace plat
