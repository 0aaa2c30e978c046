// The data a headless match's set-up loads, generated once into a scratch
// game directory for the match benchmarks.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "mkdata/match_data_writer.h"

namespace benchdata {

// The animation data the match set-up loads, and the parts drawn frames
// show that are asked for (mkdata::kMatchData*), generated once into a
// scratch game directory.
class MatchData {
 public:
  explicit MatchData(uint32_t parts = 0) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zebor-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    std::string why;
    good_ = mkdata::write_match_data(gamedata(), parts, why, &bankbytes_);
  }
  ~MatchData() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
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
