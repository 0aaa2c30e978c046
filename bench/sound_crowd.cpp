// The crowd's cost: one second (100 updates) of the sound update with the
// crowd step driving 8 looping layers through their volume and pitch
// tables, an event every quarter second and the base level moving, each
// update's output (221 frames at 22050 Hz, 16-bit stereo) mixed by the
// device's serve.
#include <benchmark/benchmark.h>

#include <vector>

#include "mkdata/bank_writer.h"
#include "mkdata/crowd_writer.h"
#include "mkdata/testsignal.h"
#include "sound/banks.h"
#include "sound/crowd.h"
#include "sound/mixer.h"

namespace {

std::vector<int16_t> mixed(256 * 2);

void serve() { sndmixcallback(mixed.data(), 221); }

std::vector<uint8_t> layerbank() {
  std::vector<uint8_t> data;
  std::vector<mkdata::BuiltPatch> patches;
  for (int32_t i = 0; i < 9; ++i) {
    mkdata::PatlSpec spec;
    mkdata::PatlZoneSpec z;
    z.sample = mkdata::mk_plain_sample(mkdata::mk_noise(22050, static_cast<uint32_t>(i + 1), 4000), 1, 22050);
    if (i < 8) {
      z.sample.loopstart = 0;
      z.sample.loopend = z.sample.length - 1;
    }
    z.bendrange = 2;
    spec.zones.push_back(z);
    patches.push_back(mkdata::mk_patl(spec, data));
  }
  return mkdata::mk_bank(patches, data, true);
}

mkdata::CrowdDescription testcrowd() {
  mkdata::CrowdDescription s;
  s.baseweight = 40;
  s.lowlevel = 80;
  s.lowspread = 30;
  s.highlevel = 260;
  s.highspread = 50;
  s.risetime = 40;
  s.risespread = 10;
  s.falltime = 30;
  s.fallspread = 10;
  s.layers.resize(8);
  for (int32_t i = 0; i < 8; ++i) {
    // Each layer swells over its own part of the levels, bending up with it.
    s.layers[static_cast<size_t>(i)] = {i, {{i * 60, 0}, {i * 60 + 80, 100}, {511, 60}}, {{0, 56}, {511, 72}}};
  }
  s.events.resize(4);
  for (int32_t e = 0; e < 4; ++e) s.events[static_cast<size_t>(e)] = {true, e == 3 ? 8 : -1, 100 + 50 * e, 450, 15 << 16, 200000};
  return s;
}

void BM_CrowdOneSecond(benchmark::State& state) {
  sndresetvoices();
  sndresetcrowd();
  if (sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased) != 0) {
    state.SkipWithError("mixer start refused");
    return;
  }
  sndsetopen(true);
  sndsetoutputrate(22050);
  std::vector<uint8_t> image = layerbank();
  std::vector<uint8_t> definition = mkdata::mk_crowd(testcrowd());
  int32_t bank = -1;
  if (sndregisterbankself(&bank, image.data(), image.size()) < 0 ||
      sndcrowdstart(bank, definition.data(), definition.size()) != 0 || sndcrowdplay(110) != 0) {
    state.SkipWithError("crowd refused");
    return;
  }
  sndsetservehook(serve);
  int64_t updates = 0;
  for (auto _ : state) {
    for (int32_t u = 0; u < 100; ++u) {
      if (u % 25 == 0) sndcrowdevent(u / 25);
      if (u == 50) sndcrowdlevel(static_cast<int32_t>(updates / 100 % 4) * 120);
      sndupdate();
    }
    updates += 100;
    benchmark::DoNotOptimize(mixed.data());
  }
  state.counters["layers"] = sndcrowdview().layercount;
  state.SetItemsProcessed(updates);
  sndcrowdend();
  sndreleasebank(-1);
  sndresetvoices();
  sndresetcrowd();
}

BENCHMARK(BM_CrowdOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
