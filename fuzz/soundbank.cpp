// Fuzz target of the sound bank loader and of everything that plays what it
// accepts: the image is registered as its own sample-data block and, in a
// second round, beside a copy of itself as a separate block; every entry is
// asked for its header info and started with a few requests, and the
// started voices are rendered for some pieces at a high rate step so that
// the decoders read through their sample data.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/banks.h"
#include "sound/mixer.h"

namespace {

bool started() {
  static const bool ok = [] {
    sndresetvoices();
    if (sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased) < 0) return false;
    sndsetopen(true);
    return true;
  }();
  return ok;
}

void playentries(int32_t bank) {
  const int32_t entries = sndbankentries(bank);
  for (int32_t i = 0; i < entries && i < 64; ++i) {
    const PatchSpan span = sndbankpatch(bank, i);
    if (span.image == nullptr) continue;
    AudioHeaderInfo info;
    sndpatchinfo(span.image + span.at, &info);
    sndpatchsize(bank, i);
    for (const uint8_t key : {uint8_t{255}, uint8_t{0}, uint8_t{127}}) {
      EffectParams r;
      sndinitfxparams(&r);
      r.bank = static_cast<uint8_t>(bank);
      r.patch = i;
      r.key = key;
      sndplayfx(&r);
    }
  }
  for (int32_t v = 0; v < kVoiceCount; ++v) {
    if (sndchannel(v).inuse) sndchannelsetrate(v, 0x40000);
  }
  std::vector<uint8_t> out(256 * 4);
  for (int32_t piece = 0; piece < 8; ++piece) {
    sndupdate();
    sndmixcallback(out.data(), 256);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started() || size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  int32_t bank = -1;
  if (sndregisterbankself(&bank, image.data(), image.size()) >= 0) {
    playentries(bank);
    sndreleasebank(-1);
  }
  std::vector<uint8_t> again(data, data + size);
  const std::vector<uint8_t> block(data, data + size);
  if (sndregisterbank(&bank, again.data(), again.size(), block.data(), block.size()) >= 0) {
    playentries(bank);
    sndreleasebank(-1);
  }
  sndresetvoices();
  sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased);
  sndsetopen(true);
  return 0;
}
