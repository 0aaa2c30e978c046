// Fuzz target of the speech decoder: any bytes of any length decode, once
// (both sets) and streamed, without reading outside them and with finite
// output. The input's first two bytes choose the sound's length and how the
// rest is cut into stream buffers; each piece is copied into a buffer of
// exactly its size, so a read past it is caught.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sound/speech.h"

namespace {

struct Area {
  alignas(16) std::array<std::byte, kSpeechArea> bytes{};
};

std::vector<std::vector<uint8_t>> g_pieces;
std::vector<int32_t> g_counts;
size_t g_next = 0;

int32_t pieces(const void** data, int32_t* samples, int32_t* bytes) {
  if (g_next >= g_pieces.size()) {
    *data = nullptr;
    *samples = *bytes = 0;
    return 1;
  }
  const std::vector<uint8_t>& p = g_pieces[g_next];
  *data = p.empty() ? static_cast<const void*>(&g_next) : p.data();
  *samples = g_counts[g_next];
  *bytes = static_cast<int32_t>(p.size());
  ++g_next;
  return 0;
}

void checkfinite(const std::vector<float>& v) {
  for (float x : v) {
    if (!std::isfinite(x) || std::fabs(x) > kSpeechLimit) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t length = (data[0] + 1) * 37;  // up to about 22 frames
  const int32_t cut = data[1] % 7 + 1;
  const std::vector<uint8_t> body(data + 2, data + size);
  auto area = std::make_unique<Area>();
  DecodeReadFn read = nullptr;
  DecodePositionFn position = nullptr;

  // Once, both sets, from a copy of exactly the body's size.
  for (DecoderCtor ctor : {spchoncef, spchoncemmx}) {
    const SpeechSource source{body.data(), static_cast<int32_t>(body.size())};
    ctor(area->bytes.data(), &source, length, 0, 0, &read, &position);
    std::vector<float> out(256);
    for (int32_t at = 0; at < length + 256; at += 256) {
      void* buffer = out.data();
      if (read(area->bytes.data(), 256, &buffer) < 0) break;
      if (ctor == spchoncef) checkfinite(out);
    }
  }

  // Streamed: the body cut into pieces of cut x 5 bytes, each counting a
  // sample count taken from its own first byte.
  g_pieces.clear();
  g_counts.clear();
  g_next = 0;
  for (size_t at = 0; at < body.size(); at += static_cast<size_t>(cut) * 5) {
    const size_t n = std::min(body.size() - at, static_cast<size_t>(cut) * 5);
    g_pieces.emplace_back(body.begin() + static_cast<ptrdiff_t>(at), body.begin() + static_cast<ptrdiff_t>(at + n));
    g_counts.push_back((body[at] % 4 == 0 ? 0 : 1) * (body[at] * 9 + 1));
  }
  sndsetspeechsupplier(pieces);
  spchstreamf(area->bytes.data(), nullptr, 0, 0, 0, &read, &position);
  std::vector<float> out(300);
  for (int32_t r = 0; r < 200; ++r) {
    void* buffer = out.data();
    if (read(area->bytes.data(), 300, &buffer) < 0) break;
    checkfinite(out);
  }
  sndsetspeechsupplier(nullptr);
  return 0;
}
