// Decoder throughput: unpacking 1 MB of mixed content packed in each kind,
// and the Skwosh encoder on the same data. Bytes per second are unpacked
// bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cmn/pack.h"
#include "cmn/packed.h"
#include "cmn/skwosh.h"

namespace {

// Text-like records with numbers, runs and a slowly changing ramp: close to
// what string tables, databases and images hold.
std::vector<uint8_t> content() {
  std::vector<uint8_t> d;
  // The fixed seed makes each call return identical bytes, so the decoders and the encoder are
  // timed on the same data.
  uint32_t seed = 12345;
  const char* words[] = {"goal ", "save ", "slapshot ", "wrist shot ", "penalty ", "hooking ", "tripping ",
                         "power play ", "short-handed ", "assist ", "period ", "overtime "};
  while (d.size() < (1u << 20)) {
    seed = seed * 1103515245u + 12345u;
    const std::string w = words[(seed >> 16) % 12] + std::to_string((seed >> 8) & 0x3FF) + "\n";
    d.insert(d.end(), w.begin(), w.end());
    // The low bits of this generator cycle, so exactly one record in 16 is followed by 64 zeros
    // and one in 32 by the ramp 0, 2, up to 254. No record gets both, since the low four bits are
    // 0 for one and 1 for the other.
    if ((seed & 0xF) == 0) d.insert(d.end(), 64, 0);
    if ((seed & 0x1F) == 1)
      for (int i = 0; i < 128; ++i) d.push_back(static_cast<uint8_t>(i * 2));
  }
  // Records and runs are appended whole, so the loop can end past 1 MB; the excess is cut to give
  // exactly 1,048,576 bytes.
  d.resize(1u << 20);
  return d;
}

// Packing and allocation happen once before the loop, leaving only unpack in the timing. The Arg
// values choose the packing kind.
void BM_Unpack(benchmark::State& state) {
  const auto kind = static_cast<uint8_t>(state.range(0));
  const std::vector<uint8_t> data = content();
  const std::vector<uint8_t> img = packimage(kind, data);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(unpack(img, out));
    benchmark::ClobberMemory();
  }
  // The comparison sits outside the timed loop and sees the output of the last pass; a mismatch
  // reports the run as an error.
  if (out != data) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  // Packed size over unpacked size: 0.25 would mean the image takes a quarter of the original.
  state.counters["ratio"] = static_cast<double>(img.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_Unpack)->Arg(PACKSKWOSH)->Arg(PACKHUFF)->Arg(PACKHUFFDELTA)->Arg(PACKPAIR)->Arg(PACKRUN);

// Calls SKWDecode directly on the image from packimage, where BM_Unpack goes through unpack.
void BM_SkwoshNetworkDecode(benchmark::State& state) {
  const std::vector<uint8_t> data = content();
  const std::vector<uint8_t> img = packimage(PACKSKWOSH, data);
  std::vector<uint8_t> out(data.size());
  size_t used = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SKWDecode(img, &used, out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_SkwoshNetworkDecode);

void BM_SkwoshEncode(benchmark::State& state) {
  const std::vector<uint8_t> data = content();
  // The buffer is sized from the input length before timing starts and reused by every pass.
  std::vector<uint8_t> out(SKWEncodeBound(data.size()));
  for (auto _ : state) benchmark::DoNotOptimize(SKWEncode(data, out));
  // Counts input bytes, not encoded ones, so the rate compares directly with the decoders'.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_SkwoshEncode)->Unit(benchmark::kMillisecond);

}  // namespace
