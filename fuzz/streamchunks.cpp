// Fuzz target of the data streams and the stream playback service: the
// input is a chunked file on disk, read by a primary reader (mode 0 or 1,
// from the first byte) with a secondary reader for the "SC" chunks, as the
// film player reads a film; the service primes and plays the secondary's
// chunks in direct mode while the primary's chunks are taken and released,
// and the mixer renders the stream voice so that the decoders read the data
// blocks the service accepted.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sound/datastream.h"
#include "sound/mixer.h"
#include "sound/streamplay.h"

namespace {

std::filesystem::path scratch;

void removescratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

bool started() {
  static const bool ok = [] {
    initthreads();
    if (lowmemadr == nullptr && initmemman(700, 4 << 20, 0) <= 0) return false;
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    scratch = std::filesystem::temp_directory_path() / ("zebor_fuzz_streams_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    std::atexit(removescratch);
    plat::files_reset();
    if (!plat::files_map_drive('C', scratch.string())) return false;
    sndresetvoices();
    if (sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased) < 0) return false;
    sndsetopen(true);
    return true;
  }();
  return ok;
}

// Renders a few pieces at a high rate step, so that the decoders go
// through the blocks the service hands them.
void mix() {
  std::vector<uint8_t> out(256 * 4);
  lockaudio();
  for (int32_t v = 0; v < kVoiceCount; ++v) {
    if (sndchannel(v).inuse) sndchannelsetrate(v, 0x40000);
  }
  for (int32_t piece = 0; piece < 4; ++piece) {
    sndupdate();
    sndmixcallback(out.data(), 256);
  }
  unlockaudio();
}

// Takes and releases whatever a reader has; true when it has finished.
bool take(CdStream* reader) {
  for (int32_t i = 0; i < 64; ++i) {
    uint8_t* c = getstreamblock(reader);
    if (c == kStreamEndOfData) return true;
    if (c == nullptr) return streamfinished(reader, c);
    streamsignal(reader, c);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started() || size > (1u << 18)) return 0;
  {
    std::ofstream out(scratch / "FUZZ.ASF", std::ios::binary | std::ios::trunc);
    if (size > 0) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const bool modeone = size > 0 && (data[0] & 1) != 0;
  CdStream* primary = modeone ? newcdstreamb(16384, 2048, MEM_VMM) : newcdstreama(16384, 2048, MEM_VMM);
  if (primary == nullptr) return 0;
  CdStream* sound = newseccdstream(0x53430000u, 0xFFFF0000u, 8192, MEM_VMM);
  openstreamfile(primary, "C:\\FUZZ.ASF");
  if (sound != nullptr) {
    sndstreamstart(sound, 3, 4, 0, 0);
    sndstreamset(0, 100);
  }
  bool donep = false, dones = sound == nullptr;
  for (int32_t round = 0; round < 40 && !(donep && dones); ++round) {
    donep = take(primary);
    servicesystemtasks(0);
    sleepticks(1);
    mix();
    if (sound != nullptr && sndstreamstate() == kServiceIdle) dones = take(sound);
  }
  sndstreamhalt();
  sndstreamreset();
  freecdstream(primary);
  return 0;
}
