// Shared set-up of the sound chain tests: a processor with or without MMX
// (through the CPU probe), a stage table registered for one set, and a
// channel played through the table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmn/cpu.h"
#include "sound/stages.h"

namespace soundtest {

// The two sets of stages; every behaviour runs on both.
enum class Set { kFloat, kInteger };

inline std::string setname(Set set) { return set == Set::kFloat ? "Float" : "Integer"; }

inline bool g_fakemmx = true;

// A processor that reports MMX (feature bit 23) or not.
inline const CpuProbe kFakeProbe = {
    [] { return int32_t{1}; },
    [](uint32_t regs[4], uint32_t leaf) {
      std::memset(regs, 0, 4 * sizeof(uint32_t));
      if (leaf == 0) {
        regs[0] = 1;
        std::memcpy(&regs[1], "Genu", 4);
        std::memcpy(&regs[2], "ineI", 4);
        std::memcpy(&regs[3], "ntel", 4);
      } else if (leaf == 1) {
        regs[0] = 5u << 8;
        regs[2] = g_fakemmx ? (1u << 23) : 0;  // d
      }
    },
    [] { return int32_t{0}; },
    [] { return uint64_t{0}; },
};

// Registers a table for the set: the integer set on a processor with MMX,
// the float set on one without (the enable switch stays 1).
struct Stages {
  StageTable table;
  std::unique_ptr<StageBuffers> buffers = std::make_unique<StageBuffers>();

  explicit Stages(Set set) {
    g_fakemmx = set == Set::kInteger;
    cpusetprobe(&kFakeProbe);
    sndstagesstart(table, *buffers);
    cpusetprobe(nullptr);
    getcputype();
  }
  bool integer() const { return table.frameshift == 0; }
  // The mix buffer's frame i as (left, right), in 16-bit units for both
  // sets (the integer set's half scale doubled).
  double mixleft(int32_t i) const { return mixvalue(2 * i); }
  double mixright(int32_t i) const { return mixvalue(2 * i + 1); }
  double mixvalue(int32_t k) const {
    if (!integer()) return buffers->mix[static_cast<size_t>(k)];
    int16_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(buffers->mix.data()) + 2 * k, 2);
    return 2.0 * v;
  }
  void clearmix() { table.clear(table.mixbuffer, kMixFloats); }
};

// Samples of a layout as bytes (16-bit samples little-endian as stored).
inline std::vector<uint8_t> bytesof(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}
inline std::vector<uint8_t> bytesof(const std::vector<int8_t>& samples) {
  std::vector<uint8_t> out(samples.size());
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

}  // namespace soundtest
