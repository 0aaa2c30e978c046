#include "graphics/rowpool.h"

#include "cmn/memory.h"

namespace {

int32_t* pool = nullptr;      // entries, or null before initrow
int32_t capacity = ROWPOOL_DEFAULT;
int32_t* callerarea = nullptr;  // set by setrowspace: not ours to free
bool ownblock = false;

// Runs are walked by index: pool[i] count, pool[i + 1] references.
int32_t runend(int32_t i) { return i + 2 + pool[i]; }

// The run whose values start at the given address, -1 when none does.
int32_t runofvalues(const int32_t* values, int32_t* previous) {
  int32_t prev = -1;
  for (int32_t i = 0; i < capacity; i = runend(i)) {
    if (pool + i + 2 == values) {
      if (previous) *previous = prev;
      return i;
    }
    prev = i;
  }
  return -1;
}

int32_t valueat(int32_t start, int32_t step, int32_t shift, int32_t i) {
  const int64_t v = static_cast<int64_t>(start) + static_cast<int64_t>(i) * step;
  return static_cast<int32_t>(v >> shift);
}

// A run in use can be shared only when it holds exactly the values asked
// for: comparing just the first two would hand a 1-bit window the column
// table of a 4-bit one (both begin 0, 0) and let it write past its rows.
bool holds(int32_t run, int32_t start, int32_t step, int32_t shift, int32_t count) {
  if (pool[run] < count || pool[run + 1] <= 0) return false;
  const int32_t* values = pool + run + 2;
  for (int32_t i = 0; i < count; ++i) {
    if (values[i] != valueat(start, step, shift, i)) return false;
  }
  return true;
}

}  // namespace

int32_t setrowspace(int32_t* area, int32_t entries) {
  if (pool != nullptr || entries < ROWPOOL_MINIMUM) return 0;
  capacity = entries;
  callerarea = area;
  return 1;
}

int32_t initrow() {
  if (pool != nullptr) return 1;
  if (callerarea != nullptr) {
    pool = callerarea;
    ownblock = false;
  } else {
    pool = static_cast<int32_t*>(allocblock("rowtbl", capacity * 4, memdefaultflags));
    if (pool == nullptr) return 0;
    ownblock = true;
  }
  pool[0] = capacity - 2;
  pool[1] = 0;
  return 1;
}

void exitrow() {
  if (pool != nullptr && ownblock) freeblock(pool);
  pool = nullptr;
  callerarea = nullptr;
  ownblock = false;
  capacity = ROWPOOL_DEFAULT;
}

bool rowpoolready() { return pool != nullptr; }

int32_t* getrowtable(int32_t start, int32_t step, int32_t shift, int32_t count) {
  if (pool == nullptr || count < 0 || shift < 0 || shift > 31) return nullptr;
  int32_t freerun = -1;
  for (int32_t i = 0; i < capacity; i = runend(i)) {
    if (holds(i, start, step, shift, count)) {
      ++pool[i + 1];
      return pool + i + 2;
    }
    if (freerun < 0 && pool[i + 1] == 0 && pool[i] >= count) freerun = i;
  }
  if (freerun < 0) return nullptr;
  const int32_t old = pool[freerun];
  if (old >= count + 8) {
    pool[freerun] = count;
    const int32_t rest = runend(freerun);
    pool[rest] = old - count - 2;
    pool[rest + 1] = 0;
  }
  pool[freerun + 1] = 1;
  int32_t* values = pool + freerun + 2;
  for (int32_t i = 0; i < count; ++i) values[i] = valueat(start, step, shift, i);
  return values;
}

void releaserowtable(int32_t* values) {
  if (pool == nullptr || values == nullptr) return;
  int32_t prev = -1;
  const int32_t run = runofvalues(values, &prev);
  if (run < 0 || pool[run + 1] <= 0) return;
  if (--pool[run + 1] > 0) return;
  const int32_t next = runend(run);
  if (next < capacity && pool[next + 1] == 0) pool[run] += 2 + pool[next];
  if (prev >= 0 && pool[prev + 1] == 0) pool[prev] += 2 + pool[run];
}

const int32_t* rowpoolentries() { return pool; }
int32_t rowpoolcapacity() { return capacity; }
