// A processor probe for the sound benchmarks: it answers as a processor with
// or without MMX, as g_benchmmx says, so that one run measures both stage
// sets on the same machine.
#pragma once

#include <cstdint>

#include "cmn/cpu.h"

inline int32_t g_benchmmx = 1;

inline const CpuProbe kBenchMmxProbe = {
    [] { return int32_t{1}; },
    [](uint32_t regs[4], uint32_t leaf) {
      regs[0] = regs[1] = regs[2] = regs[3] = 0;
      if (leaf == 0) regs[0] = 1;
      if (leaf == 1) regs[2] = g_benchmmx ? (1u << 23) : 0;
    },
    [] { return int32_t{0}; },
    [] { return uint64_t{0}; },
};
