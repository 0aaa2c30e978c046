// Reverb, pitch ratio and pan law (see soundmath.h).
#include "sound/soundmath.h"

#include <algorithm>

#include "cmn/maths.h"

namespace {

struct ReverbLine {
  int32_t start;  // first word of the ring
  int32_t end;    // one past the ring's last word (the line's last word is unused)
  int32_t write;
  int32_t read;
  float carried;
};

struct Reverb {
  std::array<float, kReverbWords> memory{};
  std::array<ReverbLine, 4> lines{};
  std::array<int32_t, 4> lengths{};
  float lowpassa = 0.0f;
  float lowpassb = 0.0f;
  bool laidout = false;
};

Reverb g_reverb;

constexpr float kLowPassKeep = 0.75f;
constexpr float kLowPassTake = 1.0f - kLowPassKeep;

inline int32_t advance(const ReverbLine& line, int32_t position) {
  return position + 1 >= line.end ? line.start : position + 1;
}

float runline(int32_t j, float u) {
  ReverbLine& line = g_reverb.lines[static_cast<size_t>(j)];
  const float gain = kReverbGains[static_cast<size_t>(j)];
  line.write = advance(line, line.write);
  line.read = advance(line, line.read);
  const float v = u + line.carried;
  g_reverb.memory[static_cast<size_t>(line.write)] = v;
  const float d = g_reverb.memory[static_cast<size_t>(line.read)];
  line.carried = gain * d;
  return d - gain * v;
}

}  // namespace

int32_t sndreverblines(const std::array<int32_t, 4>& lengths) {
  int32_t total = 0;
  for (int32_t length : lengths) {
    if (length < 3 || length > kReverbWords - total) return -1;
    total += length;
  }
  g_reverb.lengths = lengths;
  g_reverb.laidout = true;
  sndreverbreset();
  return 0;
}

void sndreverbreset() {
  g_reverb.memory.fill(0.0f);
  int32_t start = 0;
  for (size_t j = 0; j < 4; ++j) {
    ReverbLine& line = g_reverb.lines[j];
    line.start = start;
    line.end = start + std::max(g_reverb.lengths[j] - 1, 0);
    // The write position starts on the ring's end so its first advance
    // wraps to the start; the read position starts on the start.
    line.write = line.end;
    line.read = line.start;
    line.carried = 0.0f;
    start += g_reverb.lengths[j];
  }
  g_reverb.lowpassa = 0.0f;
  g_reverb.lowpassb = 0.0f;
}

float sndreverbline(int32_t j, float u) {
  if (!g_reverb.laidout || j < 0 || j > 3) return 0.0f;
  return runline(j, u);
}

void sndreverbprocess(int32_t n, float* buffer) {
  if (!g_reverb.laidout) return;
  for (int32_t i = 0; i < n; ++i) {
    const float out1 = runline(1, runline(0, buffer[i]));
    g_reverb.lowpassa = kLowPassKeep * g_reverb.lowpassa + kLowPassTake * out1;
    const float out3 = runline(3, runline(2, g_reverb.lowpassa));
    g_reverb.lowpassb = kLowPassKeep * g_reverb.lowpassb + kLowPassTake * out3;
    buffer[i] = g_reverb.lowpassb;
  }
}

float sndpitchratio(int32_t cents) {
  static constexpr std::array<float, 13> kFactors = {
      1.000578f, 1.001156f, 1.002313f, 1.004632f, 1.009285f, 1.018656f, 1.037660f,
      1.076738f, 1.159364f, 1.344124f, 1.806670f, 3.264058f, 10.654074f};
  // Pitches come from files: beyond the last factor's reach the ratio stays
  // at its limit rather than reading past the table.
  const int64_t absolute = cents < 0 ? -static_cast<int64_t>(cents) : static_cast<int64_t>(cents);
  const int32_t magnitude = static_cast<int32_t>(std::min<int64_t>(absolute, 8191));
  float ratio = 1.0f;
  for (size_t i = 0; i < kFactors.size(); ++i) {
    if ((magnitude >> i) & 1) ratio = cents > 0 ? ratio * kFactors[i] : ratio / kFactors[i];
  }
  return ratio;
}

int32_t sndpanlaw(int32_t angle, int32_t volume, int32_t* left, int32_t* right) {
  int32_t k = (angle >> 6) & 0xFF;
  if (angle & 0x4000) k = 256 - k;
  int32_t s = sintable[static_cast<size_t>(k)];
  if (angle & 0x8000) s = -s;
  const uint32_t v = static_cast<uint32_t>(std::clamp(volume, 0, 127));
  const int32_t l = static_cast<int32_t>((static_cast<uint32_t>(65536 - s) * v) >> 16);
  const int32_t r = static_cast<int32_t>((static_cast<uint32_t>(65536 + s) * v) >> 16);
  *left = std::min(l, 127);
  *right = std::min(r, 127);
  return l;
}
