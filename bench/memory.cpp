// Allocation and release patterns of the named-block arena against malloc.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "cmn/memory.h"

namespace {

// Each benchmark takes a batch of n blocks and gives them all back in every timed pass, except the
// last, which handles a single small block. Sizes and release orders come from fixed seeds and are
// made before timing starts. An arena benchmark and its malloc counterpart use the same seeds, so
// they ask for the same sizes in the same order and their rates can be compared directly.
constexpr int kNodes = 700;
constexpr int32_t kArena = 2560000;

// Ties the memory manager to one benchmark's scope. It is declared first in its function, so it is
// torn down last, after the timed loop has freed its blocks.
struct Arena {
  Arena() { initmemman(kNodes, kArena, 0); }
  ~Arena() { restorememman(); }
};

// Sizes a loader typically asks for: small records to tens of kilobytes.
std::vector<int32_t> sizes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> dist(16, 16384);
  std::vector<int32_t> out(n);
  for (auto& s : out) s = dist(rng);
  return out;
}

void* take(int32_t size) {
  void* q = std::malloc(static_cast<size_t>(size));
  // Makes the pointer count as used; otherwise the compiler could drop a malloc and free pair
  // whose memory is never touched.
  benchmark::DoNotOptimize(q);
  return q;
}

std::vector<size_t> shuffled(size_t n, uint32_t seed) {
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  // Shuffling the indices 0 to n-1 keeps each exactly once, so a release loop over them frees
  // every block once and none twice.
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  return order;
}

// n blocks taken, then given back newest first.
void BM_ArenaLifo(benchmark::State& state) {
  Arena arena;
  const auto n = static_cast<size_t>(state.range(0));
  auto sz = sizes(n, 1);
  std::vector<void*> p(n);
  for (auto _ : state) {
    // Dividing by 16 turns the range 16 to 16384 into 1 to 1024 bytes, so even 512 blocks request
    // at most 524288 bytes of the 2560000 in the arena, and no request is zero.
    for (size_t i = 0; i < n; ++i) p[i] = allocblock("bench", sz[i] / 16, 0);
    // The test comes before the decrement, so the unsigned index runs from n-1 down to 0 and the
    // loop still ends.
    for (size_t i = n; i-- > 0;) freeblock(p[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_MallocLifo(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  auto sz = sizes(n, 1);
  std::vector<void*> p(n);
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) p[i] = take(sz[i] / 16);
    for (size_t i = n; i-- > 0;) std::free(p[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// n blocks taken, then given back in random order.
void BM_ArenaRandomFree(benchmark::State& state) {
  Arena arena;
  const auto n = static_cast<size_t>(state.range(0));
  auto sz = sizes(n, 2);
  auto order = shuffled(n, 3);
  std::vector<void*> p(n);
  for (auto _ : state) {
    // Odd-numbered blocks ask for MEM_HIGH and even ones do not, so half the batch goes each way;
    // the malloc counterpart has no such choice.
    for (size_t i = 0; i < n; ++i) p[i] = allocblock("bench", sz[i] / 16, (i & 1) ? MEM_HIGH : 0);
    for (size_t i : order) freeblock(p[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_MallocRandomFree(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  auto sz = sizes(n, 2);
  auto order = shuffled(n, 3);
  std::vector<void*> p(n);
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) p[i] = take(sz[i] / 16);
    for (size_t i : order) std::free(p[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// A cache of movable blocks with fixed blocks arriving among them: every
// fixed request packs the movable blocks to the top first.
void BM_ArenaMovableWithFixed(benchmark::State& state) {
  Arena arena;
  const auto n = static_cast<size_t>(state.range(0));
  auto sz = sizes(n, 4);
  std::vector<void*> p(n);
  for (auto _ : state) {
    // Every fourth block is fixed, starting with the first: 16 of 64, or 32 of 128. The rest are
    // movable.
    for (size_t i = 0; i < n; ++i) p[i] = allocblock("bench", sz[i] / 16, (i % 4 == 0) ? 0 : MEM_MOVABLE);
    for (size_t i = 0; i < n; ++i) freeblock(p[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// Region 3: one system allocation per block.
void BM_Region3(benchmark::State& state) {
  Arena arena;
  const auto n = static_cast<size_t>(state.range(0));
  auto sz = sizes(n, 5);
  std::vector<void*> p(n);
  for (auto _ : state) {
    // Sizes are used undivided here, up to 16384 bytes, and BM_MallocLarge repeats them with the
    // same seed 5.
    for (size_t i = 0; i < n; ++i) p[i] = allocblock("bench", sz[i], MEM_VMM);
    for (size_t i = 0; i < n; ++i) freeblock(p[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_MallocLarge(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  auto sz = sizes(n, 5);
  std::vector<void*> p(n);
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) p[i] = take(sz[i]);
    for (size_t i = 0; i < n; ++i) std::free(p[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_Galloc(benchmark::State& state) {
  Arena arena;
  for (auto _ : state) {
    void* p = galloc(256);
    benchmark::DoNotOptimize(p);
    gfree(p);
  }
}

}  // namespace

// Counterparts must keep the same arguments, or their results no longer describe the same work.
// One item is one block both taken and released.
BENCHMARK(BM_ArenaLifo)->Arg(64)->Arg(512);
BENCHMARK(BM_MallocLifo)->Arg(64)->Arg(512);
BENCHMARK(BM_ArenaRandomFree)->Arg(64)->Arg(512);
BENCHMARK(BM_MallocRandomFree)->Arg(64)->Arg(512);
BENCHMARK(BM_ArenaMovableWithFixed)->Arg(64)->Arg(128);
BENCHMARK(BM_Region3)->Arg(64);
BENCHMARK(BM_MallocLarge)->Arg(64);
BENCHMARK(BM_Galloc);
