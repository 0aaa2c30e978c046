#include "cmn/cpu.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define ZEBOR_X86 1
#endif

char cpuvendor[13];
int32_t cpufamily, cpumodel, cpustepping;
int32_t cpuintel, cpuamd, cpucyrix, cpupentium, cpupentiumpro, cpummx, cputsc, cpucmov;
int64_t cpuspeed;

// ---------------------------------------------------------------- the processor

namespace cpuinstr {

int32_t hascpuid() {
#ifdef ZEBOR_X86
  return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
#else
  return 0;
#endif
}

void cpuid(uint32_t regs[4], uint32_t leaf) {
  uint32_t a = 0, b = 0, c = 0, d = 0;
#ifdef ZEBOR_X86
  __cpuid(leaf, a, b, c, d);
#else
  (void)leaf;
#endif
  regs[0] = a;
  regs[1] = b;
  regs[2] = d;
  regs[3] = c;
}

// The division-flag test tells 486-class Cyrix parts, which lack CPUID, from
// others; nothing that runs this program lacks CPUID.
int32_t cyrixtest() { return 0; }

uint64_t readtsc() {
#ifdef ZEBOR_X86
  return __rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace cpuinstr

namespace cpumonotonic {

int32_t frequency() { return 1'000'000; }

uint32_t ticks() {
  using namespace std::chrono;
  // Differences of the low 32 bits stay right across a wrap (71 minutes).
  return static_cast<uint32_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Spins rather than sleeps: a sleep returns up to a scheduler slice late,
// which is most of a pass of a hundredth of a second.
void waitticks(int32_t n) {
  const uint32_t start = ticks();
  while (static_cast<int32_t>(ticks() - start) < n) std::this_thread::yield();
}

}  // namespace cpumonotonic

namespace {

CpuProbe g_probe;
CpuTickSource g_ticks;

// The value the timing passes agree on: the first pass is discarded; of the
// others the second smallest non-zero value, or the only non-zero one.
uint64_t second_smallest(std::array<uint64_t, 4> v) {
  std::sort(v.begin(), v.end());
  const auto first = std::find_if(v.begin(), v.end(), [](uint64_t x) { return x != 0; });
  if (first == v.end()) return 0;
  if (first + 1 == v.end()) return *first;
  return *(first + 1);
}

}  // namespace

void cpusetprobe(const CpuProbe* probe) { g_probe = probe != nullptr ? *probe : CpuProbe{}; }

void cpusetticksource(const CpuTickSource* source) { g_ticks = source != nullptr ? *source : CpuTickSource{}; }

int32_t hascpuid() { return g_probe.hascpuid(); }

void cpuid(uint32_t regs[4], uint32_t leaf) { g_probe.cpuid(regs, leaf); }

int32_t cyrixtest() { return g_probe.cyrixtest(); }

void getcputype() {
  std::memset(cpuvendor, 0, sizeof cpuvendor);
  cpufamily = cpumodel = cpustepping = 0;
  cpuintel = cpuamd = cpucyrix = cpupentium = cpupentiumpro = cpummx = cputsc = cpucmov = 0;

  if (!hascpuid()) {
    cpucyrix = cyrixtest();
    return;
  }
  uint32_t r[4];
  cpuid(r, 0);
  // Leaf 0 gives the vendor in b, d, c: exactly the order cpuid stores.
  std::memcpy(cpuvendor, &r[1], 12);
  cpuvendor[12] = '\0';
  if (static_cast<int32_t>(r[0]) <= 0) return;

  cpuid(r, 1);
  cpufamily = static_cast<int32_t>((r[0] >> 8) & 15);
  cpumodel = static_cast<int32_t>((r[0] >> 4) & 15);
  cpustepping = static_cast<int32_t>(r[0] & 15);
  cpupentium = cpufamily >= 5;
  cpupentiumpro = cpufamily >= 6;

  const std::string_view vendor(cpuvendor, 12);
  cpuintel = vendor == "GenuineIntel";
  cpuamd = vendor == "AuthenticAMD";
  cpucyrix = vendor == "CyrixInstead";

  const uint32_t d = r[2];
  cpummx = (d >> 23) & 1;
  cputsc = (d >> 4) & 1;
  cpucmov = (d >> 15) & 1;
}

namespace {

// Ticks of one measurement pass: a hundredth of a second (at least a tick).
int32_t pass_ticks() { return std::max(1, g_ticks.frequency() / kCpuPassesPerSecond); }

// A count over one pass scaled to a second.
uint64_t per_second(uint64_t count, int32_t span) {
  return count * static_cast<uint64_t>(g_ticks.frequency()) / static_cast<uint64_t>(span);
}

}  // namespace

int64_t cpumeasuretsc() {
  const int32_t span = pass_ticks();
  std::array<uint64_t, 4> diffs{};
  for (int pass = 0; pass < 5; ++pass) {
    g_ticks.waitticks(1);
    const uint64_t start = g_probe.readtsc();
    g_ticks.waitticks(span);
    const uint64_t end = g_probe.readtsc();
    if (pass > 0) diffs[static_cast<size_t>(pass - 1)] = end - start;
  }
  return static_cast<int64_t>(per_second(second_smallest(diffs), span));
}

int64_t cpumeasureloop() {
  const int32_t span = pass_ticks();
  std::array<uint64_t, 4> counts{};
  for (int pass = 0; pass < 5; ++pass) {
    g_ticks.waitticks(1);
    const uint32_t start = g_ticks.ticks();
    uint64_t runs = 0;
    volatile uint32_t dividend = 0x5555AAAA, divisor = 33, sink = 0;
    do {
      sink = dividend / divisor;
      ++runs;
    } while (static_cast<int32_t>(g_ticks.ticks() - start) < span);
    (void)sink;
    if (pass > 0) counts[static_cast<size_t>(pass - 1)] = runs;
  }
  const double rate = static_cast<double>(per_second(second_smallest(counts), span));
  // Reference pairs: a processor of R MHz runs the loop P times a second.
  double r, p;
  if (cpupentiumpro) {
    r = 233, p = 5635911;
  } else if (cpupentium) {
    r = 90, p = 1566759;
  } else if (cpucyrix) {
    r = 166, p = 2897084;
  } else {
    r = 33, p = 565068;
  }
  return static_cast<int64_t>(std::trunc(rate * r / p * 1000000.0));
}

int64_t cpusnapspeed(int64_t hz) {
  const int64_t m = hz / 1000000;
  const double md = static_cast<double>(m);
  const int64_t a = 30 * ((m + 15) / 30);
  const int64_t b = static_cast<int64_t>(
      std::trunc(100.0 / 3.0 * std::trunc((md + 50.0 / 3.0) * 0.03) + 0.1));
  const int64_t c = 75 * static_cast<int64_t>(std::trunc((md + 37.5) / 75.0));
  // A candidate below the measurement counts eight times as far.
  auto distance = [md](int64_t cand, double weight) {
    const double cd = static_cast<double>(cand);
    return cd >= md ? weight * (cd - md) : 8.0 * weight * (md - cd);
  };
  int64_t chosen = b;
  if (distance(b, 1.0) > distance(a, 1.1)) chosen = a;
  if (distance(chosen, 1.0) > distance(c, 1.2)) chosen = c;
  return chosen * 1000000;
}

int64_t getcpuspeed() {
  if (!cputsc) getcputype();
  const int64_t measured = cpupentium ? cpumeasuretsc() : cpumeasureloop();
  cpuspeed = cpusnapspeed(measured);
  return cpuspeed;
}

// ---------------------------------------------------------------- memory status

MemStatus memstatusparse(std::string_view meminfo) {
  uint64_t total = 0, avail = 0, freeram = 0, buffers = 0, cached = 0, swapfree = 0;
  uint64_t slab = 0, stack = 0, tables = 0;
  bool have_avail = false, have_kernel = false;
  std::istringstream in{std::string(meminfo)};
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    unsigned long long kb = 0;
    std::istringstream num(line.substr(colon + 1));
    if (!(num >> kb)) continue;
    const uint64_t bytes = kb > (UINT64_MAX / 1024) ? UINT64_MAX : kb * 1024;
    if (key == "MemTotal") total = bytes;
    else if (key == "MemAvailable") avail = bytes, have_avail = true;
    else if (key == "MemFree") freeram = bytes;
    else if (key == "Buffers") buffers = bytes;
    else if (key == "Cached") cached = bytes;
    else if (key == "SwapFree") swapfree = bytes;
    else if (key == "Slab") slab = bytes, have_kernel = true;
    else if (key == "KernelStack") stack = bytes, have_kernel = true;
    else if (key == "PageTables") tables = bytes, have_kernel = true;
  }
  MemStatus s{};
  s.totalphys = total;
  // Older kernels lack MemAvailable: free plus reclaimable caches stands in.
  s.availphys = have_avail ? avail : freeram + buffers + cached;
  if (s.availphys > total) s.availphys = total;
  s.availpagefile = swapfree;
  // The memory the kernel keeps for itself; 6 MB stands in when unknown.
  const uint64_t kernel = have_kernel ? slab + stack + tables : 6291456;
  s.usablephys = total > kernel ? total - kernel : 0;
  return s;
}

MemStatus sysmemstatus() {
  std::ifstream f("/proc/meminfo");
  std::stringstream text;
  if (f) text << f.rdbuf();
  return memstatusparse(text.str());
}

uint64_t availpagefile() { return sysmemstatus().availpagefile; }
uint64_t totalphysmem() { return sysmemstatus().totalphys; }
uint64_t availphysmem() { return sysmemstatus().availphys; }
uint64_t usablephysmem() { return sysmemstatus().usablephys; }

// ---------------------------------------------------------------- fills and copies

namespace {

// Moves of 1..8 bytes through a temporary, so that a move is whole before any
// of its bytes are written (forward copies with the destination below an
// overlapping source stay correct) and no access needs alignment.
template <size_t N>
inline void movebytes(uint8_t* dst, const uint8_t* src) {
  uint8_t tmp[N];
  std::memcpy(tmp, src, N);
  std::memcpy(dst, tmp, N);
}

// The fill pattern as eight little-endian bytes.
struct Pattern {
  uint8_t b[8];
  explicit Pattern(uint32_t p) {
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(p >> (8 * (i & 3)));
  }
};

inline bool misaligned(const uint8_t* p, uintptr_t mask) {
  return (reinterpret_cast<uintptr_t>(p) & mask) != 0;
}

void fill(void* dst, int32_t count, uint32_t pattern) {
  if (count <= 0) return;
  auto* p = static_cast<uint8_t*>(dst);
  const Pattern pat(pattern);
  // Align the destination to 8 with the pattern's low 1, 2 and 4 bytes.
  if (misaligned(p, 1) && count >= 1) *p++ = pat.b[0], count -= 1;
  if (misaligned(p, 3) && count >= 2) movebytes<2>(p, pat.b), p += 2, count -= 2;
  if (misaligned(p, 7) && count >= 4) movebytes<4>(p, pat.b), p += 4, count -= 4;
  // A byte pattern goes out 8 bytes a store, others 4 bytes a store; the
  // bytes written are the same either way.
  const bool wide = (pattern & 0xFF) == ((pattern >> 8) & 0xFF) && (pattern & 0xFF) != 0xFF;
  if (wide) {
    for (; count >= 32; count -= 32, p += 32) {
      movebytes<8>(p, pat.b), movebytes<8>(p + 8, pat.b), movebytes<8>(p + 16, pat.b), movebytes<8>(p + 24, pat.b);
    }
    for (; count >= 8; count -= 8, p += 8) movebytes<8>(p, pat.b);
  } else {
    for (; count >= 32; count -= 32, p += 32) {
      for (int i = 0; i < 32; i += 4) movebytes<4>(p + i, pat.b);
    }
    for (; count >= 8; count -= 8, p += 8) movebytes<4>(p, pat.b), movebytes<4>(p + 4, pat.b);
  }
  if (count & 4) movebytes<4>(p, pat.b), p += 4;
  if (count & 2) movebytes<2>(p, pat.b), p += 2;
  if (count & 1) *p = pat.b[0];
}

// Forward copy: align the destination by 1-, 2- and (for 8-byte copiers)
// 4-byte moves, then 32 bytes a pass in moves of chunk bytes, then 8 at a
// time, then the tail as 4, 2 and 1 byte moves.
template <size_t chunk>
void copyforward(void* dst, const void* src, int32_t count) {
  if (count <= 0) return;
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  if (misaligned(d, 1) && count >= 1) *d++ = *s++, count -= 1;
  if (misaligned(d, 3) && count >= 2) movebytes<2>(d, s), d += 2, s += 2, count -= 2;
  if (chunk == 8 && misaligned(d, 7) && count >= 4) movebytes<4>(d, s), d += 4, s += 4, count -= 4;
  for (; count >= 32; count -= 32, d += 32, s += 32) {
    for (size_t i = 0; i < 32; i += chunk) movebytes<chunk>(d + i, s + i);
  }
  for (; count >= 8; count -= 8, d += 8, s += 8) {
    for (size_t i = 0; i < 8; i += chunk) movebytes<chunk>(d + i, s + i);
  }
  if (count & 4) movebytes<4>(d, s), d += 4, s += 4;
  if (count & 2) movebytes<2>(d, s), d += 2, s += 2;
  if (count & 1) *d = *s;
}

}  // namespace

void memclear(void* dst, int32_t count) { fill(dst, count, 0); }

void memfillbyte(void* dst, int32_t count, uint8_t value) { fill(dst, count, value * 0x01010101u); }

void memfillword(void* dst, int32_t count, uint16_t pattern) {
  fill(dst, count, pattern * 0x00010001u);
}

void memfilldword(void* dst, int32_t count, uint32_t pattern) { fill(dst, count, pattern); }

void fastcopymmx(void* dst, const void* src, int32_t count) { copyforward<8>(dst, src, count); }
void fastcopyfpu(void* dst, const void* src, int32_t count) { copyforward<8>(dst, src, count); }
void fastcopydword(void* dst, const void* src, int32_t count) { copyforward<4>(dst, src, count); }
void rowcopymmx(const void* src, void* dst, int32_t count) { fastcopymmx(dst, src, count); }
void rowcopyfpu(const void* src, void* dst, int32_t count) { fastcopyfpu(dst, src, count); }
void rowcopydword(const void* src, void* dst, int32_t count) { fastcopydword(dst, src, count); }
void rowcopyaligned(const void* src, void* dst, int32_t count) { fastcopyfpu(dst, src, count); }
void memcopyaligned(void* dst, const void* src, int32_t count) { fastcopyfpu(dst, src, count); }

void fastmemmove(const void* src, void* dst, int32_t count) {
  if (count <= 0) return;
  const auto s = reinterpret_cast<uintptr_t>(src);
  const auto d = reinterpret_cast<uintptr_t>(dst);
  if (d > s && d < s + static_cast<uintptr_t>(count)) {
    // The destination overlaps the source's tail: copy from the end.
    const auto* sp = static_cast<const uint8_t*>(src);
    auto* dp = static_cast<uint8_t*>(dst);
    for (int32_t i = count - 1; i >= 0; --i) dp[i] = sp[i];
    return;
  }
  if (cpummx) {
    fastcopymmx(dst, src, count);
  } else if (cpupentium) {
    fastcopyfpu(dst, src, count);
  } else {
    fastcopydword(dst, src, count);
  }
}
