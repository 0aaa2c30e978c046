// Processor identification, clock measurement, the system's memory figures
// and the engine's fast fill and copy routines.
//
// getcputype reads the processor through CPUID (where it exists) into the
// CPU words below. getcpuspeed measures the clock against a tick counter in
// five passes of a hundredth of a second and snaps it to a usual rate. Both
// read the processor and the ticks through replaceable sources, so that
// tests can run them instantly and deterministically.
//
// The clock is measured once, by the engine start-up (initengine); everyone
// else who needs it (the game's main function, the player models) reads
// cpuspeed rather than measuring again.
#pragma once

#include <cstdint>
#include <string_view>

// ---------------------------------------------------------------- CPU words

extern char cpuvendor[13];  // vendor string of CPUID leaf 0, "" without CPUID
extern int32_t cpufamily, cpumodel, cpustepping;
extern int32_t cpuintel;       // "GenuineIntel"
extern int32_t cpuamd;         // "AuthenticAMD"
extern int32_t cpucyrix;       // "CyrixInstead", or the division test without CPUID
extern int32_t cpupentium;     // family 5 or higher
extern int32_t cpupentiumpro;  // family 6 or higher
extern int32_t cpummx;         // feature bit 23
extern int32_t cputsc;         // feature bit 4: time-stamp counter
extern int32_t cpucmov;        // feature bit 15
// Processor clock in Hz as last measured by getcpuspeed (64 bits: today's
// clocks do not fit in 32); 0 until measured.
extern int64_t cpuspeed;

// Non-zero when the CPUID instruction exists.
int32_t hascpuid();
// Runs CPUID for the leaf; regs receives the registers in the order a, b, d, c.
void cpuid(uint32_t regs[4], uint32_t leaf);
// 1 on a Cyrix processor without CPUID (a division that leaves the flags
// unchanged). Every processor this program runs on has CPUID, so it is 0.
int32_t cyrixtest();
// Clears the CPU words and sets them from the processor.
void getcputype();
// Measures the clock (calling getcputype first when no time-stamp counter is
// known), snaps it to a usual rate, stores it in cpuspeed and returns it (Hz).
int64_t getcpuspeed();

// The processor's own instructions: CPUID, the division-flag test and the
// time-stamp counter. Off x86 there is no CPUID, and a monotonic nanosecond
// count stands for the counter.
namespace cpuinstr {
int32_t hascpuid();
void cpuid(uint32_t regs[4], uint32_t leaf);
int32_t cyrixtest();
uint64_t readtsc();
}  // namespace cpuinstr

// Where getcputype and the measurement read the processor: by default the
// instructions themselves; tests put in a fake processor.
struct CpuProbe {
  int32_t (*hascpuid)() = cpuinstr::hascpuid;
  void (*cpuid)(uint32_t regs[4], uint32_t leaf) = cpuinstr::cpuid;
  int32_t (*cyrixtest)() = cpuinstr::cyrixtest;
  uint64_t (*readtsc)() = cpuinstr::readtsc;
};
// The probe in use from now on; nullptr restores the instructions.
void cpusetprobe(const CpuProbe* probe);

// The default tick counter of the measurement: microseconds of the system's
// monotonic clock, waited for by spinning, so that a pass starts and ends
// within a clock read of its tick edges.
namespace cpumonotonic {
int32_t frequency();  // 1,000,000
uint32_t ticks();
void waitticks(int32_t n);
}  // namespace cpumonotonic

// The tick counter the measurement times itself by.
struct CpuTickSource {
  int32_t (*frequency)() = cpumonotonic::frequency;  // ticks per second
  uint32_t (*ticks)() = cpumonotonic::ticks;         // the running tick count
  // Returns once n ticks have passed since the call.
  void (*waitticks)(int32_t n) = cpumonotonic::waitticks;
};
// The source in use from now on; nullptr restores the monotonic clock.
void cpusetticksource(const CpuTickSource* source);

// A measurement pass lasts 1 / kCpuPassesPerSecond of a second (frequency /
// 100 ticks, at least one). Passes of a fifth of a second cost a whole second
// of every start; a hundredth is plenty against a microsecond clock.
inline constexpr int32_t kCpuPassesPerSecond = 100;

// The two measurements, in Hz before snapping: five timed passes, the first
// discarded, the second smallest of the rest (the smallest when only one is
// non-zero) scaled from the pass's ticks to a second.
int64_t cpumeasuretsc();
int64_t cpumeasureloop();
// Rounds a measured clock (Hz) to the nearest usual rate: a multiple of 30,
// of 33 1/3 or of 75 MHz, preferring rates above the measurement.
int64_t cpusnapspeed(int64_t hz);

// ---------------------------------------------------------------- memory status
//
// Byte counts of the kernel's memory figures (64 bits: they exceed 4 GB).

struct MemStatus {
  uint64_t totalphys;  // physical memory
  uint64_t availphys;  // available to programs without swapping
  uint64_t availpagefile;  // free swap space
  uint64_t usablephys;     // physical memory minus the kernel's own share
};
// Reads the figures from the text of /proc/meminfo; missing lines count 0,
// and a kernel share that cannot be read counts 6 MB.
MemStatus memstatusparse(std::string_view meminfo);
// The figures of this machine now.
MemStatus sysmemstatus();

uint64_t availpagefile();
uint64_t totalphysmem();
uint64_t availphysmem();
uint64_t usablephysmem();

// ---------------------------------------------------------------- fills and copies
//
// Counts are bytes; zero or negative counts do nothing. Fill patterns are
// stored in little-endian order and are not rotated: after aligning the
// destination with 1-, 2- and 4-byte stores of the pattern's low bytes, the
// pattern keeps its phase only where the destination is aligned to the
// pattern's size (as the engine's pictures expect).

void memclear(void* dst, int32_t count);
void memfillbyte(void* dst, int32_t count, uint8_t value);
void memfillword(void* dst, int32_t count, uint16_t pattern);
void memfilldword(void* dst, int32_t count, uint32_t pattern);

// Copies count bytes, correct for overlapping ranges: backward when the
// destination lies above the source inside it, else forward with the copier
// the processor's words select (MMX, then Pentium, then 32-bit moves).
void fastmemmove(const void* src, void* dst, int32_t count);

// The forward copiers (destination first): equal results on non-overlapping
// ranges, and on overlapping ones where the destination lies below the source.
void fastcopymmx(void* dst, const void* src, int32_t count);
void fastcopyfpu(void* dst, const void* src, int32_t count);
void fastcopydword(void* dst, const void* src, int32_t count);
// The same with the source first (the blitters' row copies).
void rowcopymmx(const void* src, void* dst, int32_t count);
void rowcopyfpu(const void* src, void* dst, int32_t count);
void rowcopydword(const void* src, void* dst, int32_t count);
void rowcopyaligned(const void* src, void* dst, int32_t count);
void memcopyaligned(void* dst, const void* src, int32_t count);
