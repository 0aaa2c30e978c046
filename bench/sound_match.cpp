// One second of match audio mixed headless: the generated crowd (its eight
// looping layers under the crowd definition of content/sound/crowd.txt)
// with sixteen game effects from the generated core effect bank started
// over the second, placed left, right and behind. Each update's output
// (221 frames at 22050 Hz, 16-bit stereo) is mixed by the device's serve.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "mkdata/sound_writer.h"
#include "mkdata/writers.h"
#include "sound/banks.h"
#include "sound/crowd.h"
#include "sound/mixer.h"

namespace {

// Holds 256 stereo frames; serve writes 221 of them, 442 of the 512 samples, and overwrites the
// same ones on each call.
std::vector<int16_t> mixed(256 * 2);

void serve() { sndmixcallback(mixed.data(), 221); }

// A file that cannot be opened gives an empty string, not an error.
std::string readcontent(const char* name) {
  std::ifstream f(mkdata::mk_content_dir() / "sound" / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Returns a copy of the first match, or an empty vector when no file has that name.
std::vector<uint8_t> filenamed(const std::vector<mkdata::SoundFile>& files, const char* name) {
  for (const mkdata::SoundFile& f : files)
    if (f.name == name) return f.bytes;
  return {};
}

void BM_MatchAudioOneSecond(benchmark::State& state) {
  std::vector<mkdata::SoundRecipe> recipes;
  std::vector<mkdata::SoundFile> files;
  std::string error;
  const std::string crowd = readcontent("crowd.txt");
  if (!mkdata::mk_sound_parse(readcontent("effects.txt"), &recipes, &error) ||
      !mkdata::mk_sound_parse(crowd, &recipes, &error, "sound") ||
      !mkdata::mk_sound_files(recipes, crowd, &files, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> crowdbank = filenamed(files, "PCCCORE.BNK");
  std::vector<uint8_t> effects = filenamed(files, "PCFXCORE.BNK");
  std::vector<uint8_t> definition = filenamed(files, "PCCROWDD");

  sndresetvoices();
  sndresetcrowd();
  if (sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased) != 0) {
    state.SkipWithError("mixer start refused");
    return;
  }
  sndsetopen(true);
  sndsetoutputrate(22050);
  int32_t cbank = -1, fbank = -1;
  // The order matters: cbank must be filled in before sndcrowdstart takes it, and the first
  // refusal skips the rest.
  if (sndregisterbankself(&cbank, crowdbank.data(), crowdbank.size()) < 0 ||
      sndregisterbankself(&fbank, effects.data(), effects.size()) < 0 ||
      sndcrowdstart(cbank, definition.data(), definition.size()) != 0 || sndcrowdplay(110) != 0) {
    state.SkipWithError("crowd or effects refused");
    return;
  }
  sndsetservehook(serve);
  constexpr int32_t kSounds[] = {46, 47, 7, 8, 14, 24, 26, 51, 12, 13, 30, 11, 39, 18, 19, 43};
  int64_t updates = 0;
  // Nothing is reset between iterations, so voices still sounding at the end of one carry over
  // into the next.
  for (auto _ : state) {
    for (int32_t u = 0; u < 100; ++u) {
      // Effects start at updates 0, 6 and so on to 90, giving k = 0 to 15; update 96 would give
      // 16, past the end of kSounds, and the second test drops it.
      if (u % 6 == 0 && u / 6 < 16) {
        EffectParams p;
        sndinitfxparams(&p);
        p.bank = static_cast<uint8_t>(fbank);
        const int32_t k = u / 6;
        // Every fourth effect has 64 added to its patch and is the one flagged surround: k = 3
        // plays 8 + 64 = 72.
        p.patch = kSounds[k] + (k % 4 == 3 ? 64 : 0);
        p.pan = static_cast<uint8_t>(k * 8);
        p.surround = k % 4 == 3;
        p.azimuth = static_cast<uint16_t>(0x8000 + k * 256);
        sndplayfx(&p);
      }
      // Updates 0, 25, 50 and 75 raise events 0, 3, 6 and 9.
      if (u % 25 == 0) sndcrowdevent(u / 25 * 3);
      sndupdate();
    }
    updates += 100;
    benchmark::DoNotOptimize(mixed.data());
  }
  // Read before sndcrowdend, while the crowd is still started.
  state.counters["layers"] = sndcrowdview().layercount;
  state.SetItemsProcessed(updates);
  sndcrowdend();
  sndreleasebank(-1);
  sndresetvoices();
  sndresetcrowd();
}

BENCHMARK(BM_MatchAudioOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
