// Fuzz target of the movie player: the input is a movie file on disk,
// opened and played to its end (blocking, silent, at the scaling mode of
// byte 0's low bits) on the stepped clock with a 640 x 480 16-bit memory
// window as the front page. Any file either plays, ends or is refused, and
// nothing is read or written outside the chunks and buffers the player was
// given.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "arena/movie.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

std::filesystem::path scratch;
WIND* front = nullptr;

void removescratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

int32_t nokey() { return 0; }

bool started() {
  static const bool ok = [] {
    initthreads();
    if (lowmemadr == nullptr && initmemman(700, 16 << 20, 0) <= 0) return false;
    memdefaultflags = MEM_VMM;
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    if (initrow() != 1) return false;
    scratch = std::filesystem::temp_directory_path() / ("zebor_fuzz_movie_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    std::atexit(removescratch);
    plat::files_reset();
    if (!plat::files_map_drive('C', scratch.string())) return false;
    // The front page: a memory window the size of the screen.
    front = createwindowsimple(640, 480, 16, MEM_VMM);
    if (front == nullptr) return false;
    *getfrontpage() = *front;
    *getbackpage() = *front;
    setkeyreader(nokey);
    return true;
  }();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started() || size > (1u << 18)) return 0;
  {
    std::ofstream out(scratch / "FUZZ.DCT", std::ios::binary | std::ios::trunc);
    if (size > 0) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const int32_t mode = size > 0 ? data[0] & 3 : 0;
  MOVPlayFile("C:\\FUZZ.DCT", 1, mode, -1, -1, false, false);
  MOVResetState();
  return 0;
}
