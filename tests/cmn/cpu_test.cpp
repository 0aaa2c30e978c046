#include "cmn/cpu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// ---------------------------------------------------------------- a fake processor

struct FakeCpu {
  bool has_cpuid = true;
  int32_t cyrix = 0;
  uint32_t max_leaf = 1;
  const char* vendor = "GenuineIntel";
  uint32_t leaf1_a = 0, leaf1_d = 0;
};
FakeCpu g_cpu;

int32_t fake_hascpuid() { return g_cpu.has_cpuid; }
int32_t fake_cyrixtest() { return g_cpu.cyrix; }
void fake_cpuid(uint32_t regs[4], uint32_t leaf) {
  std::memset(regs, 0, 16);
  if (leaf == 0) {
    regs[0] = g_cpu.max_leaf;
    // Vendor string in b, d, c.
    std::memcpy(&regs[1], g_cpu.vendor, 4);
    std::memcpy(&regs[2], g_cpu.vendor + 4, 4);
    std::memcpy(&regs[3], g_cpu.vendor + 8, 4);
  } else if (leaf == 1) {
    regs[0] = g_cpu.leaf1_a;
    regs[2] = g_cpu.leaf1_d;
  }
}

// A tick counter and time-stamp counter that move only when waited on: every
// pass of a measurement sees the rate of the next entry of `rates`.
struct FakeClock {
  uint32_t ticks = 0;
  uint64_t tsc = 0;
  std::vector<uint64_t> rates;  // counter increments per tick, one entry per pass
  size_t pass = 0;
  int32_t waits = 0;
  // Loop measurement: the tick counter advances one tick every `reads_per_tick` reads.
  std::vector<uint32_t> reads_per_tick;
  uint32_t reads = 0;
};
FakeClock g_clock;

uint64_t fake_readtsc() { return g_clock.tsc; }
// 12000 ticks a second: a measurement pass (a hundredth of a second) is 120
// ticks, scaled by 100 to a second.
int32_t fake_frequency() { return 12'000; }
uint32_t fake_ticks() {
  if (!g_clock.reads_per_tick.empty()) {
    const size_t i = std::min(g_clock.pass, g_clock.reads_per_tick.size()) - 1;
    if (++g_clock.reads >= g_clock.reads_per_tick[i]) {
      g_clock.reads = 0;
      ++g_clock.ticks;
    }
  }
  return g_clock.ticks;
}
void fake_waitticks(int32_t n) {
  ++g_clock.waits;
  // A wait of one tick starts a pass.
  if (n == 1) {
    ++g_clock.pass;
    g_clock.reads = 0;
  }
  const size_t i = std::min(g_clock.pass, g_clock.rates.size());
  const uint64_t rate = g_clock.rates.empty() ? 0 : g_clock.rates[i - 1];
  g_clock.ticks += static_cast<uint32_t>(n);
  g_clock.tsc += rate * static_cast<uint64_t>(n);
}

class Cpu : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cpu = FakeCpu{};
    g_clock = FakeClock{};
    const CpuProbe probe = {fake_hascpuid, fake_cpuid, fake_cyrixtest, fake_readtsc};
    cpusetprobe(&probe);
    const CpuTickSource ticks = {fake_frequency, fake_ticks, fake_waitticks};
    cpusetticksource(&ticks);
  }
  void TearDown() override {
    cpusetprobe(nullptr);
    cpusetticksource(nullptr);
    getcputype();
  }
};

uint32_t leaf1(uint32_t family, uint32_t model, uint32_t stepping) {
  return (family << 8) | (model << 4) | stepping;
}

TEST_F(Cpu, IdentifiesVendorFamilyAndFeatures) {
  struct Case {
    const char* vendor;
    uint32_t a, d;
    int32_t intel, amd, cyrix, pentium, pro, mmx, tsc, cmov;
  };
  const Case cases[] = {
      {"GenuineIntel", leaf1(5, 4, 3), (1u << 23) | (1u << 4), 1, 0, 0, 1, 0, 1, 1, 0},
      {"AuthenticAMD", leaf1(6, 2, 1), (1u << 15) | (1u << 4), 0, 1, 0, 1, 1, 0, 1, 1},
      {"CyrixInstead", leaf1(4, 9, 0), 0, 0, 0, 1, 0, 0, 0, 0, 0},
      {"SomeOtherOne", leaf1(15, 15, 15), 0xFFFFFFFFu, 0, 0, 0, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    g_cpu.vendor = c.vendor;
    g_cpu.leaf1_a = c.a | 0xF000u;  // bits above the family are ignored
    g_cpu.leaf1_d = c.d;
    getcputype();
    EXPECT_STREQ(cpuvendor, c.vendor);
    EXPECT_EQ(cpufamily, static_cast<int32_t>((c.a >> 8) & 15));
    EXPECT_EQ(cpumodel, static_cast<int32_t>((c.a >> 4) & 15));
    EXPECT_EQ(cpustepping, static_cast<int32_t>(c.a & 15));
    EXPECT_EQ(cpuintel, c.intel) << c.vendor;
    EXPECT_EQ(cpuamd, c.amd) << c.vendor;
    EXPECT_EQ(cpucyrix, c.cyrix) << c.vendor;
    EXPECT_EQ(cpupentium, c.pentium) << c.vendor;
    EXPECT_EQ(cpupentiumpro, c.pro) << c.vendor;
    EXPECT_EQ(cpummx, c.mmx) << c.vendor;
    EXPECT_EQ(cputsc, c.tsc) << c.vendor;
    EXPECT_EQ(cpucmov, c.cmov) << c.vendor;
  }
}

TEST_F(Cpu, WithoutCpuidOnlyTheCyrixTestCounts) {
  getcputype();  // leaves words set from a CPUID processor first
  g_cpu.has_cpuid = false;
  g_cpu.cyrix = 1;
  getcputype();
  EXPECT_STREQ(cpuvendor, "");
  EXPECT_EQ(cpucyrix, 1);
  EXPECT_EQ(cpufamily, 0);
  EXPECT_EQ(cpuintel, 0);
}

TEST_F(Cpu, HighestLeafZeroKeepsTheVendorOnly) {
  g_cpu.max_leaf = 0;
  g_cpu.leaf1_a = leaf1(6, 1, 1);
  g_cpu.leaf1_d = 1u << 4;
  getcputype();
  EXPECT_STREQ(cpuvendor, "GenuineIntel");
  EXPECT_EQ(cpuintel, 0);
  EXPECT_EQ(cpufamily, 0);
  EXPECT_EQ(cputsc, 0);
}

TEST_F(Cpu, RealProcessorIdentifies) {
  cpusetprobe(nullptr);
  getcputype();
#if defined(__x86_64__)
  EXPECT_EQ(hascpuid(), 1);
  EXPECT_EQ(std::strlen(cpuvendor), 12u);
  EXPECT_EQ(cpupentium, 1);
  EXPECT_EQ(cputsc, 1);
  uint32_t r[4];
  cpuid(r, 0);
  EXPECT_GT(r[0], 0u);
#endif
  EXPECT_EQ(cyrixtest(), 0);
}

// ---------------------------------------------------------------- clock

TEST(CpuSnap, SnapsToUsualRates) {
  struct Case {
    int64_t mhz, want;
  };
  const Case cases[] = {
      {0, 0},      {25, 30},    {33, 33},    {60, 60},     {66, 66},     {75, 75},     {90, 90},
      {99, 100},   {100, 100},  {110, 120},  {120, 120},   {133, 133},   {150, 150},   {160, 166},
      {166, 166},  {180, 180},  {199, 200},  {200, 200},   {210, 210},   {225, 225},   {233, 233},
      {266, 266},  {300, 300},  {333, 333},  {350, 360},   {400, 400},   {450, 450},   {500, 500},
      {2993, 3000}, {3600, 3600}, {4700, 4700},
  };
  for (const Case& c : cases) {
    // Only whole megahertz count.
    EXPECT_EQ(cpusnapspeed(c.mhz * 1000000 + 999999), c.want * 1000000) << c.mhz;
  }
}

TEST_F(Cpu, TimeStampMeasurementTakesTheSecondSmallestPass) {
  // Passes of 120 ticks, a hundredth of a second: per-tick rates give the
  // clock rate * 120 * 100. The first pass (wildly off) is discarded.
  g_clock.rates = {1, 15'000, 16'660, 16'600, 17'000};
  EXPECT_EQ(cpumeasuretsc(), int64_t{16'600} * 120 * 100);
  EXPECT_EQ(g_clock.waits, 10);
}

TEST_F(Cpu, TimeStampMeasurementWithOneNonZeroPass) {
  g_clock.rates = {5, 0, 0, 10'000, 0};
  EXPECT_EQ(cpumeasuretsc(), int64_t{10'000} * 120 * 100);
  g_clock = FakeClock{};
  g_clock.rates = {5, 0, 0, 0, 0};
  EXPECT_EQ(cpumeasuretsc(), 0);
}

TEST_F(Cpu, GetcpuspeedMeasuresSnapsAndStores) {
  // A 199.4 MHz reading snaps to 200 MHz.
  g_cpu.leaf1_a = leaf1(5, 2, 0);
  g_cpu.leaf1_d = 1u << 4;
  cputsc = 0;
  const uint64_t per_tick = 199'400'000 / 12'000;
  g_clock.rates = {per_tick, per_tick, per_tick, per_tick, per_tick};
  EXPECT_EQ(getcpuspeed(), 200'000'000);
  EXPECT_EQ(cpuspeed, 200'000'000);
  EXPECT_EQ(cputsc, 1);  // getcputype ran first
}

TEST_F(Cpu, LoopMeasurementScalesByTheReferenceProcessor) {
  // Without a Pentium the loop is timed: the tick counter advances once every
  // k reads, so a pass of a hundredth of a second (120 ticks) holds about
  // 120 k runs.
  g_cpu.leaf1_a = leaf1(4, 0, 0);
  g_cpu.vendor = "SomeOtherOne";
  getcputype();
  ASSERT_EQ(cpupentium, 0);
  g_clock.reads_per_tick = {7, 4000, 4100, 4050, 4200};
  const int64_t hz = cpumeasureloop();
  // Runs per pass: 120 k - 1 (the read of the start tick is the first read;
  // the loop stops on the read that completes the 120th tick); the second
  // smallest k of the four kept passes is 4050.
  const double runs = 120.0 * 4050 - 1;
  const int64_t want = static_cast<int64_t>(runs * 100 * 33 / 565068 * 1000000.0);
  EXPECT_NEAR(static_cast<double>(hz), static_cast<double>(want), 1.0);
  EXPECT_GT(hz, 0);
}

TEST_F(Cpu, LoopMeasurementReferenceOfEachProcessorClass) {
  struct Case {
    const char* what;
    const char* vendor;
    uint32_t family;
    double mhz, runs;  // the reference pair: a processor of mhz MHz runs the loop runs times a second
  };
  const Case cases[] = {
      {"Pentium Pro class", "GenuineIntel", 6, 233, 5635911},
      {"Pentium class", "GenuineIntel", 5, 90, 1566759},
      {"Cyrix", "CyrixInstead", 4, 166, 2897084},
      {"other", "SomeOtherOne", 4, 33, 565068},
  };
  for (const Case& c : cases) {
    g_cpu.leaf1_a = leaf1(c.family, 0, 0);
    g_cpu.vendor = c.vendor;
    getcputype();
    g_clock = FakeClock{};
    g_clock.reads_per_tick = {7, 3000, 3000, 3000, 3000};
    const double rate = (120.0 * 3000 - 1) * 100;
    const int64_t want = static_cast<int64_t>(rate * c.mhz / c.runs * 1000000.0);
    EXPECT_NEAR(static_cast<double>(cpumeasureloop()), static_cast<double>(want), 1.0) << c.what;
  }
}

// The default tick source against the processor's counter replaced by the
// same monotonic clock in nanoseconds: the measurement gives that clock's
// rate. A pass can only last longer than its hundredth of a second, never
// shorter, so the lower bound holds however busy the machine is; the upper
// bound catches a tick of the wrong unit.
TEST(CpuClock, DefaultTickSourceTimesPassesInMicroseconds) {
  CpuProbe nanoseconds;
  nanoseconds.readtsc = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
  cpusetprobe(&nanoseconds);
  cpusetticksource(nullptr);
  const int64_t hz = cpumeasuretsc();
  cpusetprobe(nullptr);
  EXPECT_GE(hz, 999'000'000);  // a tick read rounds down by under a microsecond
  EXPECT_LT(hz, int64_t{100} * 1'000'000'000);
}

// ---------------------------------------------------------------- memory status

TEST(MemStatus, ParsesTheKernelFigures) {
  const char* text =
      "MemTotal:        8000000 kB\n"
      "MemFree:          100000 kB\n"
      "MemAvailable:    5000000 kB\n"
      "Buffers:           20000 kB\n"
      "Cached:           300000 kB\n"
      "SwapTotal:       2000000 kB\n"
      "SwapFree:        1500000 kB\n"
      "Slab:             200000 kB\n"
      "KernelStack:       10000 kB\n"
      "PageTables:        30000 kB\n";
  const MemStatus s = memstatusparse(text);
  EXPECT_EQ(s.totalphys, 8000000ull * 1024);
  EXPECT_EQ(s.availphys, 5000000ull * 1024);
  EXPECT_EQ(s.availpagefile, 1500000ull * 1024);
  EXPECT_EQ(s.usablephys, (8000000ull - 240000) * 1024);
}

TEST(MemStatus, FallsBackWhenLinesAreMissing) {
  const MemStatus s = memstatusparse("MemTotal: 65536 kB\nMemFree: 1000 kB\nCached: 24 kB\nnonsense\n:\n");
  EXPECT_EQ(s.totalphys, 65536ull * 1024);
  EXPECT_EQ(s.availphys, 1024ull * 1024);
  EXPECT_EQ(s.availpagefile, 0u);
  EXPECT_EQ(s.usablephys, 65536ull * 1024 - 6291456);
  EXPECT_EQ(memstatusparse("").usablephys, 0u);
  EXPECT_EQ(memstatusparse("MemTotal: 4096 kB\n").usablephys, 0u);
}

TEST(MemStatus, ThisMachineHasPlausibleFigures) {
  EXPECT_GT(totalphysmem(), 16ull << 20);
  EXPECT_LE(availphysmem(), totalphysmem());
  EXPECT_LE(usablephysmem(), totalphysmem());
  EXPECT_GT(usablephysmem(), 0u);
  (void)availpagefile();
}

// ---------------------------------------------------------------- fills and copies

TEST(MemFill, WordPatternPhaseFollowsTheAddress) {
  alignas(16) uint8_t buf[32] = {};
  memfillword(buf, 8, 0xABCD);
  const uint8_t even[] = {0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB};
  EXPECT_EQ(std::memcmp(buf, even, 8), 0);
  for (int start : {1, 3, 5, 7}) {
    alignas(16) uint8_t a[32] = {};
    memfillword(a + start, 9, 0xABCD);
    EXPECT_EQ(a[start], 0xCD) << start;
    EXPECT_EQ(a[start + 1], 0xCD) << start;
    EXPECT_EQ(a[start + 2], 0xAB) << start;
    EXPECT_EQ(a[start - 1], 0) << start;
    EXPECT_EQ(a[start + 9], 0) << start;
  }
}

// The bytes a fill writes, from its definition: the low 1, 2 and 4 bytes of
// the pattern while aligning to 8, the pattern repeated by address, and the
// tail's 4, 2 and 1 bytes of the pattern.
std::vector<uint8_t> expected_fill(uintptr_t addr, int32_t count, uint32_t pattern) {
  std::vector<uint8_t> out;
  auto put = [&](int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(pattern >> (8 * i)));
    addr += static_cast<uintptr_t>(n);
    count -= n;
  };
  if (count <= 0) return out;
  if ((addr & 1) && count >= 1) put(1);
  if ((addr & 3) && count >= 2) put(2);
  if ((addr & 7) && count >= 4) put(4);
  while (count >= 8) put(4), put(4);
  if (count & 4) put(4);
  if (count & 2) put(2);
  if (count & 1) put(1);
  return out;
}

TEST(MemFill, EveryAlignmentCountAndPattern) {
  const uint32_t patterns[] = {0, 0x11111111, 0xFFFFFFFF, 0x12345678, 0xABCDABCD, 0x0000FFFF, 0x7F7F7F7F};
  alignas(64) uint8_t buf[200];
  for (uint32_t pat : patterns) {
    for (int off = 0; off < 8; ++off) {
      for (int32_t count : {-5, 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 31, 32, 33, 63, 64, 100, 150}) {
        std::memset(buf, 0xEE, sizeof buf);
        memfilldword(buf + 16 + off, count, pat);
        const auto want = expected_fill(reinterpret_cast<uintptr_t>(buf + 16 + off), count, pat);
        ASSERT_TRUE(want.empty() || std::memcmp(buf + 16 + off, want.data(), want.size()) == 0)
            << std::hex << pat << std::dec << " off " << off << " count " << count;
        for (size_t i = 0; i < sizeof buf; ++i) {
          if (i < static_cast<size_t>(16 + off) || i >= 16 + off + want.size()) {
            ASSERT_EQ(buf[i], 0xEE) << "stray write at " << i;
          }
        }
      }
    }
  }
}

TEST(MemFill, ByteFormsAndClear) {
  alignas(16) uint8_t buf[77];
  memfillbyte(buf + 1, 75, 0xFF);
  for (int i = 1; i < 76; ++i) ASSERT_EQ(buf[i], 0xFF);
  memfillbyte(buf + 3, 70, 0x5A);
  for (int i = 3; i < 73; ++i) ASSERT_EQ(buf[i], 0x5A);
  memclear(buf + 2, 60);
  for (int i = 2; i < 62; ++i) ASSERT_EQ(buf[i], 0);
  EXPECT_EQ(buf[62], 0x5A);
  EXPECT_EQ(buf[1], 0xFF);
}

TEST(MemCopy, EveryCopierGivesTheSameBytes) {
  using Copier = void (*)(void*, const void*, int32_t);
  using RowCopier = void (*)(const void*, void*, int32_t);
  const Copier forward[] = {fastcopymmx, fastcopyfpu, fastcopydword, memcopyaligned};
  const RowCopier rows[] = {rowcopymmx, rowcopyfpu, rowcopydword, rowcopyaligned};
  alignas(64) uint8_t src[160], dst[160];
  std::iota(src, src + 160, 1);
  for (int so = 0; so < 8; ++so) {
    for (int dof = 0; dof < 8; ++dof) {
      for (int32_t count : {0, 1, 2, 3, 5, 7, 8, 12, 31, 32, 33, 47, 100, 140}) {
        for (int k = 0; k < 4; ++k) {
          std::memset(dst, 0, sizeof dst);
          forward[k](dst + dof, src + so, count);
          ASSERT_EQ(std::memcmp(dst + dof, src + so, static_cast<size_t>(count)), 0) << k << " " << so << " " << dof << " " << count;
          ASSERT_EQ(dst[dof + count], 0);
          if (dof > 0) {
            ASSERT_EQ(dst[dof - 1], 0);
          }
          std::memset(dst, 0, sizeof dst);
          rows[k](src + so, dst + dof, count);
          ASSERT_EQ(std::memcmp(dst + dof, src + so, static_cast<size_t>(count)), 0) << k;
          ASSERT_EQ(dst[dof + count], 0);
        }
      }
    }
  }
  fastcopydword(dst, src, -3);  // negative counts copy nothing
}

TEST(MemCopy, MoveHandlesOverlapBothWays) {
  const int32_t saved[] = {cpummx, cpupentium};
  for (int variant = 0; variant < 3; ++variant) {
    cpummx = variant == 0;
    cpupentium = variant <= 1;
    for (int shift : {1, 3, 7, 8, 9, 40}) {
      for (int32_t count : {10, 33, 64, 100}) {
        uint8_t buf[200], want[200];
        std::iota(buf, buf + 200, 0);
        std::memcpy(want, buf, 200);
        // Destination above the source, inside it: copied backward.
        std::memmove(want + 20 + shift, want + 20, static_cast<size_t>(count));
        fastmemmove(buf + 20, buf + 20 + shift, count);
        ASSERT_EQ(std::memcmp(buf, want, 200), 0) << variant << " up " << shift << " " << count;
        // Destination below the source: forward.
        std::iota(buf, buf + 200, 0);
        std::memcpy(want, buf, 200);
        std::memmove(want + 20, want + 20 + shift, static_cast<size_t>(count));
        fastmemmove(buf + 20 + shift, buf + 20, count);
        ASSERT_EQ(std::memcmp(buf, want, 200), 0) << variant << " down " << shift << " " << count;
      }
    }
  }
  cpummx = saved[0];
  cpupentium = saved[1];
}

}  // namespace
