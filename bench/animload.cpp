// Loading the animation banks at match set-up: the 16 banks of "ANIMS.VIV"
// read, checked and relocated, and every derived table built (AnimInfo, cue
// and contact frames, the 46 goalie catch points, the property table).
// The banks are the data set's own, generated once into a scratch directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ai/animload.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "graphics/skeleton.h"
#include "mkdata/anim_writer.h"
#include "mkdata/archive_writer.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory holding ANIMS.VIV and PLYRCOMN.VIV, as the default root
// of the file layer; removed at the end.
class AnimData {
 public:
  AnimData() {
    std::string tmpl = (fs::temp_directory_path() / "zebor-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    mkdata::AnimSet set;
    std::string error;
    if (!mkdata::make_anim_set(mkdata::mk_content_dir(), set, error)) {
      std::fprintf(stderr, "animation data: %s\n", error.c_str());
      return;
    }
    std::vector<mkdata::ArchiveEntry> banks;
    for (auto& [name, bytes] : set.banks) {
      bytes_ += bytes.size();
      banks.push_back({name, std::move(bytes)});
    }
    good_ = mkdata::write_archive((dir_ / "ANIMS.VIV").string(), mkdata::ArchiveForm::form2, banks) &&
            mkdata::write_archive((dir_ / "PLYRCOMN.VIV").string(), mkdata::ArchiveForm::form2,
                                  {{mkdata::ArchiveEntry{"player.4db", set.skeleton}}});
  }
  ~AnimData() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool good() const { return good_; }
  const fs::path& dir() const { return dir_; }
  size_t bytes() const { return bytes_; }

 private:
  fs::path dir_;
  size_t bytes_ = 0;
  bool good_ = false;
};

void BM_ANLLoadAll(benchmark::State& state) {
  static AnimData data;
  if (!data.good()) {
    state.SkipWithError("no animation data");
    return;
  }
  initthreads();
  if (lowmemadr == nullptr) initmemman(700, 4 << 20, 0);
  plat::files_reset();
  plat::files_set_default_root(data.dir().string());
  setbigfile("PLYRCOMN.VIV");
  Skeleton* skeleton = loadskeleton("player", MEM_VMM);
  setbigfile(nullptr);
  if (!skeleton) {
    state.SkipWithError("no skeleton");
    return;
  }
  for (auto _ : state) {
    if (!ANLLoadFrom(skeleton, "ANIMS.VIV")) {
      state.SkipWithError(ANLLoadError());
      break;
    }
    state.PauseTiming();
    ANLFreeBanks();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.bytes()));
  freeskeleton(skeleton);
  plat::files_reset();
}
BENCHMARK(BM_ANLLoadAll)->Unit(benchmark::kMillisecond);

}  // namespace
