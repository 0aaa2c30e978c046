/*
 * One process-wide recursive mutex; each netlock needs its own netunlock on the same thread.
 */
#include "net/netlock.h"

#include <mutex>

namespace {
std::recursive_mutex net_mu;
}

void netlock() { net_mu.lock(); }
void netunlock() { net_mu.unlock(); }
