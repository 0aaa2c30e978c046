// The animation data a headless match's set-up loads, generated once into a
// scratch game directory for the match benchmarks.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "mkdata/anim_writer.h"
#include "mkdata/archive_writer.h"
#include "mkdata/writers.h"

namespace benchdata {

// The animation data the match set-up loads, generated once into a scratch
// game directory.
class MatchData {
 public:
  MatchData() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zebor-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    mkdata::AnimSet set;
    std::string why;
    if (!mkdata::make_anim_set(mkdata::mk_content_dir(), set, why)) return;
    std::vector<mkdata::ArchiveEntry> banks;
    for (auto& [name, bytes] : set.banks) {
      bankbytes_ += bytes.size();
      banks.push_back({name, std::move(bytes)});
    }
    const std::filesystem::path gamedata = dir_ / "GAMEDATA";
    std::error_code ec;
    std::filesystem::create_directories(gamedata, ec);
    if (!mkdata::write_archive((gamedata / "ANIMS.VIV").string(), mkdata::ArchiveForm::form2, banks) ||
        !mkdata::write_archive((gamedata / "PLYRCOMN.VIV").string(), mkdata::ArchiveForm::form2,
                               {{mkdata::ArchiveEntry{"player.4db", set.skeleton}}}))
      return;
    good_ = true;
  }
  ~MatchData() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool good() const { return good_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Where "ANIMS.VIV" and "PLYRCOMN.VIV" lie (the file layer's root for
  // benchmarks that load them without a game set-up).
  std::filesystem::path gamedata() const { return dir_ / "GAMEDATA"; }
  // The animation banks' size in bytes.
  size_t bankbytes() const { return bankbytes_; }

 private:
  std::filesystem::path dir_;
  size_t bankbytes_ = 0;
  bool good_ = false;
};

}  // namespace benchdata
