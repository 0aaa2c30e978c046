// Streamed music end to end: a minute of 22050 Hz stereo XA music, written
// by the data set's writer, read from disk by a data stream, parsed and
// queued by the stream playback service, and mixed by the sound driver into
// the headless capture device (16-bit stereo), on stepped time. The counter
// "audio_seconds" is a rate: seconds of output per second of CPU; "blocks"
// shows that the whole minute played.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "mkdata/stream_writer.h"
#include "mkdata/testsignal.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/module.h"
#include "sound/datastream.h"
#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/streamplay.h"

namespace {

constexpr int32_t kRate = 22050;
constexpr int32_t kSeconds = 60;

bool setup(const std::filesystem::path& dir) {
  plat::backend_force(plat::Backend::headless);
  plat::clock_init(plat::ClockMode::stepped);
  initthreads();
  inittimer(120);
  if (lowmemadr == nullptr && initmemman(700, 4 << 20, 0) <= 0) return false;
  if (initwindow(640, 480, 0) == 0) return false;
  plat::module_reset();
  plat::audio_select(plat::AudioBackend::capture);
  sndresetdriver();
  sndresetvoices();
  if (sndinit(kLayout16Stereo | 0x800, -1) != 0) return false;
  std::filesystem::create_directories(dir);
  plat::files_reset();
  if (!plat::files_map_drive('C', dir.string())) return false;
  mkdata::StreamFileSpec spec;
  spec.format = {16, 2, kCodecXa, kRate, 15};
  spec.samples = mkdata::mk_stereo(mkdata::mk_sine(kRate * kSeconds, 441, 9000), mkdata::mk_noise(kRate * kSeconds, 3, 4000));
  const mkdata::StreamFile f = mkdata::mk_stream_file(spec);
  std::ofstream out(dir / "MUSIC.ASF", std::ios::binary);
  out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
  return static_cast<bool>(out);
}

void teardown(const std::filesystem::path& dir) {
  sndstreamreset();
  sndexit();
  sndresetdriver();
  closemainwindow();
  stoptimer();
  plat::clock_shutdown();
  plat::audio_close();
  plat::audio_select(plat::AudioBackend::none);
  plat::module_reset();
  plat::files_reset();
  std::filesystem::remove_all(dir);
}

void BM_StreamedXaMusic(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zebor_bench_stream_" + std::to_string(::getpid()));
  if (!setup(dir)) {
    state.SkipWithError("set-up failed");
    return;
  }
  setstreamblocks(15);
  int32_t blocks = 0;
  for (auto _ : state) {
    CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
    sndstreamattach(reader, nullptr);
    sndstreamqueue("C:\\MUSIC.ASF", 0);
    // The main loop of a minute: the service each tick, the mixer's
    // updates pulling the capture device's frames as the clock moves.
    for (int32_t tick = 0; tick < 120 * kSeconds; ++tick) {
      servicesystemtasks(0);
      sleepticks(1);
    }
    blocks = sndstreamstatus();
    sndstreamdetach();
    freecdstream(reader);
  }
  state.counters["audio_seconds"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
  state.counters["blocks"] = blocks;
  teardown(dir);
}
BENCHMARK(BM_StreamedXaMusic)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
