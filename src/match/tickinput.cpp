#include "match/tickinput.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include "cmn/timer.h"

namespace {

std::recursive_mutex ctllock;

// The ring. Slots are written only by the timer callback (the fill slot,
// never a published one) and read only by CTLGetSample (published slots).
std::array<TickInput, kCtlRingSlots> ring{};
std::atomic<uint32_t> writeindex{0};  // last published slot
std::atomic<uint32_t> readindex{0};   // last consumed slot

// Under ctllock.
uint32_t fillslot = 1;
int32_t period = kCtlDefaultPeriod;
int32_t countdown = 0;
std::array<CTLSampler, kCtlMaxSamplers> samplers{};
int samplercount = 0;
bool firstsample = true;
int32_t lastsampletick = 0;

std::atomic<bool> running{false};
std::atomic<bool> live{false};
std::atomic<bool> installed{false};

// Empties the ring. Called on the consumer's (main) thread under ctllock,
// so the producer cannot publish meanwhile.
void clearring() { readindex.store(writeindex.load(std::memory_order_acquire), std::memory_order_release); }

}  // namespace

const ControlTimerOps ctldefaultops = {CTLStart, CTLHalt, CTLGetSample};
ControlTimerOps ctlops = ctldefaultops;

std::recursive_mutex& CTLLock() { return ctllock; }

void CTLResetState() {
  // The callback leaves the secondary timer thread first (it takes ctllock,
  // which must not be held while calling into the timer).
  CTLRemoveTimer();
  std::lock_guard guard(ctllock);
  running.store(false, std::memory_order_release);
  live.store(false, std::memory_order_release);
  ring.fill(TickInput{});
  writeindex.store(0, std::memory_order_release);
  readindex.store(0, std::memory_order_release);
  fillslot = 1;
  period = kCtlDefaultPeriod;
  countdown = 0;
  samplers.fill(nullptr);
  samplercount = 0;
  firstsample = true;
  lastsampletick = 0;
  ctlops = ctldefaultops;
}

void CTLInit() {
  std::lock_guard guard(ctllock);
  samplers.fill(nullptr);
  samplercount = 0;
  ctlops = ctldefaultops;
}

void CTLAddSampler(CTLSampler sampler) {
  if (!sampler) return;
  std::lock_guard guard(ctllock);
  if (samplercount >= kCtlMaxSamplers) return;
  samplers[samplercount++] = sampler;
}

void CTLRemoveSampler(CTLSampler sampler) {
  std::lock_guard guard(ctllock);
  for (int i = 0; i < samplercount; ++i) {
    if (samplers[i] != sampler) continue;
    for (int j = i; j + 1 < samplercount; ++j) samplers[j] = samplers[j + 1];
    samplers[--samplercount] = nullptr;
    return;
  }
}

void CTLInstallTimer() {
  // The secondary timer holds its list lock while it runs the callbacks,
  // and the callback takes ctllock: never call into the timer with ctllock
  // held.
  if (installed.exchange(true)) return;
  winaddtimer(CTLTimerTick);
}

void CTLRemoveTimer() {
  if (!installed.exchange(false)) return;
  windeltimer(CTLTimerTick);
}

void CTLStart() {
  {
    std::lock_guard guard(ctllock);
    if (running.load()) return;
    clearring();
    countdown = period;
    firstsample = true;
  }
  CTLInstallTimer();
  std::lock_guard guard(ctllock);
  running.store(true, std::memory_order_release);
}

void CTLHalt() {
  std::lock_guard guard(ctllock);
  if (!running.load()) return;
  running.store(false, std::memory_order_release);
  live.store(false, std::memory_order_release);
  clearring();
}

void CTLResync() {
  std::lock_guard guard(ctllock);
  clearring();
  countdown = period;
  firstsample = true;
}

int CTLGetSample(TickInput* record) {
  const uint32_t r = readindex.load(std::memory_order_relaxed);
  const uint32_t w = writeindex.load(std::memory_order_acquire);
  if (r == w) return 0;
  const uint32_t next = (r + 1) % kCtlRingSlots;
  if (record) std::memcpy(record, &ring[next], sizeof(TickInput));
  readindex.store(next, std::memory_order_release);
  return 1;
}

int CTLIsStopped() { return running.load(std::memory_order_acquire) ? 0 : 1; }
int CTLIsLive() { return live.load(std::memory_order_acquire) ? 1 : 0; }

int32_t CTLGetPeriod() {
  std::lock_guard guard(ctllock);
  return period;
}

void CTLSetPeriod(int32_t ticks) {
  std::lock_guard guard(ctllock);
  period = ticks < 1 ? 1 : ticks;
}

void CTLSetCountdown(int32_t ticks) {
  std::lock_guard guard(ctllock);
  if (running.load()) return;
  countdown = ticks < 0 ? 0 : ticks;
}

void CTLSetFillWord0(uint16_t word0) {
  std::lock_guard guard(ctllock);
  ring[fillslot].word0 = word0;
}

int CTLQueued() {
  const uint32_t r = readindex.load(std::memory_order_acquire);
  const uint32_t w = writeindex.load(std::memory_order_acquire);
  return static_cast<int>((w + kCtlRingSlots - r) % kCtlRingSlots);
}

uint16_t CTLElapsedTicks() {
  std::lock_guard guard(ctllock);
  // Samples that will not be published leave the gap to be measured from
  // the last published one.
  if (!live.load()) return static_cast<uint16_t>(period);
  const int32_t now = timerticks.load(std::memory_order_acquire);
  int32_t elapsed = period;
  if (!firstsample) elapsed = tickdiff(now, lastsampletick);
  firstsample = false;
  lastsampletick = now;
  if (elapsed < 0) elapsed = 0;
  if (elapsed > 0xFFFF) elapsed = 0xFFFF;
  return static_cast<uint16_t>(elapsed);
}

void CTLTimerTick() {
  std::lock_guard guard(ctllock);
  if (countdown > 0) {
    --countdown;
    return;
  }
  const uint32_t fill = (writeindex.load(std::memory_order_relaxed) + 1) % kCtlRingSlots;
  // Ring full: take the sample on the next timer tick instead; nothing is
  // overwritten.
  if (fill == readindex.load(std::memory_order_acquire)) return;
  fillslot = fill;
  const bool islive = running.load(std::memory_order_acquire);
  live.store(islive, std::memory_order_release);
  if (islive) std::memset(&ring[fill], 0, sizeof(TickInput));
  for (int i = samplercount - 1; i >= 0; --i) samplers[i](&ring[fill]);
  // The samplers also run while halted; only a live sample is published.
  if (islive) writeindex.store(fill, std::memory_order_release);
  countdown = period - 1;
}

// ---- directions ------------------------------------------------------------------

const std::array<uint8_t, 16> ctldirectiontable = {8, 0, 4, 8, 2, 1, 3, 8, 6, 7, 5, 8, 8, 8, 8, 0};

int CTLDecodeDirection(uint16_t word) { return ctldirectiontable[word & kCtrlDirMask]; }

const std::array<std::array<uint8_t, 11>, 8> ctlcameraturn = {{
    {0, 1, 2, 0, 4, 5, 6, 0, 8, 9, 10},
    {0, 9, 6, 0, 5, 1, 4, 0, 10, 8, 2},
    {0, 8, 4, 0, 1, 9, 5, 0, 2, 10, 6},
    {0, 10, 5, 0, 9, 8, 1, 0, 6, 2, 4},
    {0, 2, 1, 0, 8, 10, 9, 0, 4, 6, 5},
    {0, 6, 9, 0, 10, 2, 8, 0, 5, 4, 1},
    {0, 4, 8, 0, 2, 6, 10, 0, 1, 5, 9},
    {0, 5, 10, 0, 6, 4, 2, 0, 9, 1, 8},
}};

int CTLCameraOctant(float heading) {
  const double turns = (static_cast<double>(heading) + std::numbers::pi / 8.0) * 65536.0 /
                       (2.0 * std::numbers::pi);
  // Keep the conversion defined for any heading: only the low 16 bits of
  // the angle matter.
  const double wrapped = std::fmod(std::trunc(turns), 65536.0);
  const int32_t angle = static_cast<int32_t>(wrapped);
  return static_cast<int>((static_cast<uint32_t>(angle) >> 13) & 7);
}

uint16_t CTLTurnNibble(int octant, uint16_t nibble) {
  if (nibble > 10) nibble = 0;
  return ctlcameraturn[static_cast<size_t>(octant & 7)][nibble];
}
