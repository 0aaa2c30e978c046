// Fuzz target of crowd definitions and of the crowd engine playing what it
// accepts. Input: a little-endian uint32 n, then n bytes of definition, then
// a sound bank image registered as the crowd bank (its own sample-data
// block; a bad bank leaves the layers without voices). Every table of an
// accepted definition is read whole, and the crowd plays through events,
// level changes and fades for some updates with the voices mixed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/banks.h"
#include "sound/crowd.h"
#include "sound/mixer.h"

namespace {

std::vector<uint8_t> mixed(256 * 4);

void serve() { sndmixcallback(mixed.data(), 221); }

bool started() {
  static const bool ok = [] {
    sndresetvoices();
    if (sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased) < 0) return false;
    sndsetopen(true);
    return true;
  }();
  return ok;
}

int32_t readtables() {
  int32_t sum = 0;
  for (int32_t layer = 0; layer < kCrowdLayers; ++layer) {
    for (const bool pitch : {false, true}) {
      const int8_t* t = sndcrowdtable(layer, pitch);
      if (t == nullptr) continue;
      for (int32_t i = 0; i < kCrowdTableSize; ++i) sum += t[i];
    }
  }
  return sum;
}

// Plays the bound crowd: the steps run as the update runs them, with the
// device's serve mixing the voices.
void play(const uint8_t* control, size_t controlsize) {
  auto byte = [&](size_t i) -> int32_t { return controlsize == 0 ? 0 : control[i % controlsize]; };
  sndsetservehook(serve);
  sndcrowdplay(byte(0) & 127);
  for (int32_t u = 0; u < 80; ++u) {
    if (u % 7 == 0) sndcrowdevent(byte(static_cast<size_t>(u)) & 15);
    if (u == 20) sndcrowdlevel(byte(1) * 2);
    if (u == 40) sndcrowdfadeout(byte(2) & 7);
    if (u == 55) sndcrowdfadein(byte(3) & 7);
    if (u == 70) sndcrowdstoplayers();
    if (u == 72) sndcrowdplay(100);
    sndupdate();
  }
  sndsetservehook(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started() || size < 4 || size > (1u << 20)) return 0;
  uint32_t n = 0;
  std::memcpy(&n, data, 4);
  if (n > size - 4) n = static_cast<uint32_t>(size - 4);
  // Copies of exactly their sizes, so that a read past either is caught.
  std::vector<uint8_t> definition(data + 4, data + 4 + n);
  std::vector<uint8_t> image(data + 4 + n, data + size);
  int32_t bank = -1;
  if (image.empty() || sndregisterbankself(&bank, image.data(), image.size()) < 0) bank = -1;
  if (sndcrowdstart(bank < 0 ? 0 : bank, definition.empty() ? nullptr : definition.data(), definition.size()) == 0) {
    volatile int32_t sum = readtables();
    (void)sum;
    play(definition.data(), definition.size());
    sndcrowdend();
  }
  sndreleasebank(-1);
  sndresetcrowd();
  sndresetvoices();
  sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased);
  sndsetopen(true);
  return 0;
}
