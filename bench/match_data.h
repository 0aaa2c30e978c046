// The data a headless match's set-up loads, generated once into a scratch
// game directory for the match benchmarks, and the start and end of such a
// match on the stepped clock.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "cmn/timer.h"
#include "match/match.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "mkdata/match_data_writer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"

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

// A headless match of two plain rosters made ready over the generated data:
// the match state reset, the files found in the data's game directory, the
// stepped clock and the timer started at 0, the game block built from the
// rosters, rules and seed and prepared, drawn through the 3-D back end of
// that row (0 software). PGPlayGame plays it.
inline void startplainmatch(const MatchData& data, db::GameInfo& block, int home, int away, uint32_t rules,
                            uint32_t seed, int32_t device = 0) {
  MatchResetAll();
  playsettings.accelerator = device;
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", data.dir().c_str());
  gSettings.install_type = 0;
  plat::files_reset();
  RFSetupRoots();
  plat::clock_init(plat::ClockMode::stepped);
  timerticks.store(0);
  inittimer(120);
  block = db::GameInfo{};
  PGBuildPlainGame(block, home, away, rules, seed);
  pggame = &block;
  pgheadless = true;
  playsettings.currentmode = block.game.mode;
  PGPrepareGame();
}

// After the match: its state reset, the timer and the clock stopped.
inline void endplainmatch() {
  MatchResetAll();
  winstoptimer();
  stoptimer();
  plat::clock_shutdown();
}

}  // namespace benchdata
