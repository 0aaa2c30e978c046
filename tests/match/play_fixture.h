// A match ready to be played headless on the stepped clock: a game block of
// two plain rosters, every stand-in and shared record back to its start.
#pragma once

#include "match_fixture.h"

#include "ai/anim.h"
#include "ai/anim_testseam.h"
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
#include "net/netclient_testseam.h"
#include "platform/clock.h"
#include "sound/audio.h"
#include "sound/audio_testseam.h"

#include <memory>

// Rules of a short game: 300-second periods, line changes off.
inline constexpr uint32_t kShortRules = 0;

class PlayTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    plat::clock_init(plat::ClockMode::stepped);
    block = std::make_unique<db::GameInfo>();
    PGBuildPlainGame(*block, 2, 3, kShortRules, 12345);
    pggame = block.get();
    playsettings = PlaySettings{};
    playgameops = playgamedefaultops;
    pgheadless = true;
    matchparts = matchpartsstandins;
    StandinResetFlow();
    ctrldevices = ctrlnodevices;
    CTLInit();
    CTLSetPeriod(kCtlDefaultPeriod);
    CTRLShutdown();
    UGIClearProcesses();
    calltraceon = false;
    calltrace().clear();
    glinput = TickInput{};
    glrebaserequest = 0;
    gllateframes = 0;
    evannouncehold = -1;
    LCHGPendingPopups = 0;
    PAUSESetActive(false);
    FEIntroDone = 0;
    CAMSetHeading(0.0f);
    ANSetClock(0);
    timerticks.store(0);
    glticks = 0;
    glclockbase = 0;
    RPInit();
    ANLFreeAll();
    frontendcalls().clear();
  }

  void TearDown() override {
    CTLHalt();
    CTLRemoveTimer();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    ctlops = ctldefaultops;
    matchparts = matchpartsstandins;
    ctrldevices = ctrlnodevices;
    playgameops = playgamedefaultops;
    calltraceon = false;
    pggame = nullptr;
    MatchTest::TearDown();
  }

  // Starts the 120 Hz timer on the stepped clock.
  void starttimer() { inittimer(120); }

  std::unique_ptr<db::GameInfo> block;
};
