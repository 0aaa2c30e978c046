// A match ready to be played headless on the stepped clock: a game block of
// two plain rosters, every stand-in and shared record back to its start, and
// the animation banks and player skeleton the match set-up loads.
#pragma once

#include "match_fixture.h"

#include "ai/anim.h"
#include "ai/anim_testseam.h"
#include "ai/rootmotion.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/replay.h"
#include "cmn/timer.h"
#include "frontend/frontend.h"
#include "frontend/frontend_testseam.h"
#include "gui/ugi.h"
#include "gui/ugi_testseam.h"
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "match/calltrace.h"
#include "match/control.h"
#include "match/gameloop.h"
#include "match/matchparts.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "net/netclient.h"
#include "platform/clock.h"
#include "sound/audio.h"
#include "sound/audio_testseam.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "mkdata/anim_writer.h"
#include "mkdata/archive_writer.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/resfile.h"
#include "fixtures/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <memory>

// Rules of a short game: 300-second periods, line changes off.
inline constexpr uint32_t kShortRules = 0;

// A game directory holding GAMEDATA\ANIMS.VIV and GAMEDATA\PLYRCOMN.VIV as
// the data set writes them, generated once per test program.
inline const std::filesystem::path& matchanimdir() {
  static testutil::TempDir dir;
  static bool written = false;
  if (!written) {
    mkdata::AnimSet set;
    std::string error;
    EXPECT_TRUE(mkdata::make_anim_set(mkdata::mk_content_dir(), set, error)) << error;
    std::vector<mkdata::ArchiveEntry> banks;
    for (auto& [name, bytes] : set.banks) banks.push_back({name, bytes});
    const std::filesystem::path gamedata = dir.path() / "GAMEDATA";
    std::filesystem::create_directories(gamedata);
    EXPECT_TRUE(mkdata::write_archive((gamedata / "ANIMS.VIV").string(), mkdata::ArchiveForm::form2, banks));
    EXPECT_TRUE(mkdata::write_archive((gamedata / "PLYRCOMN.VIV").string(), mkdata::ArchiveForm::form2,
                                      {{mkdata::ArchiveEntry{"player.4db", set.skeleton}}}));
    written = true;
  }
  return dir.path();
}

// How a regular-season game of 300-second periods ended, whatever the
// score: after regulation (period index 2 at 0:00) only when one side led;
// otherwise in the overtime (index 3), at 0:00 still tied or earlier on the
// deciding goal. Returns the number of periods played.
inline int expectregularseasonend() {
  const int home = teamingame[0].score, away = teamingame[1].score;
  const int period = matchstate.period;
  const int secondsleft = matchstate.secondsleft;
  EXPECT_TRUE(period == 2 || period == 3) << "period " << period;
  if (period == 2) {
    EXPECT_NE(home, away) << "a tie after regulation goes to overtime";
    EXPECT_EQ(secondsleft, 0);
  } else if (secondsleft == 0) {
    EXPECT_EQ(home, away) << "a lead at the end of the overtime ends the game before it";
  } else {
    EXPECT_EQ(std::abs(home - away), 1) << "the overtime ends on the first goal";
  }
  return period + 1;
}

// Puts an object at rest at (x, z), its start place there too, as a staged
// scene needs before the next tick moves anyone.
inline void putat(GameObject& o, float x, float z) {
  o.x = x;
  o.z = z;
  o.startx = x;
  o.startz = z;
  o.vx = o.vz = 0.0f;
  o.speed = 0.0f;
  ACTSyncIntPos(&o);
}

class PlayTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // The engine's memory and files, with the game directory holding the
    // animation data.
    initthreads();
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 4 << 20, 0), 0);
    }
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", matchanimdir().c_str());
    gSettings.install_type = 0;
    plat::files_reset();
    RFSetupRoots();
    plat::clock_init(plat::ClockMode::stepped);
    // The engine's tick counter starts every case at 0.
    timerticks.store(0);
    block = std::make_unique<db::GameInfo>();
    PGBuildPlainGame(*block, 2, 3, kShortRules, 12345);
    pggame = block.get();
    pgheadless = true;
  }

  void TearDown() override {
    // The match-wide reset takes the control timer's callback off the
    // secondary timer before the timers stop.
    MatchResetAll();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    MatchTest::TearDown();
  }

  // Starts the 120 Hz timer on the stepped clock.
  void starttimer() { inittimer(120); }

  std::unique_ptr<db::GameInfo> block;
};
