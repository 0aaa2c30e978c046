// The league screens on the headless front end: a 26-team season created
// through SEASCreateLeague whose slot 0 is the one human team and the user
// team, with the next-game screen's and the hub's targets replaced by
// tasks that record which screen would have opened.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/random.h"
#include "frontend/fe_fixture.h"
#include "frontend/screens.h"
#include "gui/backdrop.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "league/creation.h"
#include "league/hub.h"
#include "league/leaguerecords.h"
#include "league/leagueteams_screen.h"
#include "league/nextgame.h"
#include "league/nextgame_screen.h"
#include "league/season.h"
#include "match/lineup.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace leaguescreens {

// What the recording targets saw, in order.
inline std::vector<std::string>& opened() {
  static std::vector<std::string> log;
  return log;
}

template <int N>
int32_t record(int32_t arg) {
  static const char* const kNames[] = {"start", "controllers", "hub", "connect", "exhibition", "nextgame",
                                       "teams", "editlines", "coach", "calendar", "trade", "createplayer"};
  RemoveProcessCallback(record<N>, arg);
  opened().push_back(std::string(kNames[N]) + ":" + std::to_string(arg));
  return 0;
}

class LeagueScreens : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    fetest::FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    seedrandom(1234);
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    LINEUPInstallLeagueOps();
    SEASReset();
    LPReset();
    LPResetScreen();
    LCResetScreen();
    opened().clear();
    LPTargetTable lp = LPDefaultTargets();
    lp.start = record<0>;
    lp.controllers = record<1>;
    lp.hub = record<2>;
    lp.connect = record<3>;
    lp.exhibition = record<4>;
    lp.calendar = record<9>;
    LPSetTargets(&lp);
    LCTargetTable lc = LCDefaultTargets();
    lc.connect = record<3>;
    lc.nextGame = record<5>;
    lc.leagueTeams = record<6>;
    lc.teamManagement[kLCTrade] = record<10>;
    lc.teamManagement[kLCCreatePlayer] = record<11>;
    lc.teamManagement[kLCEditLines] = record<7>;
    lc.teamManagement[kLCCoach] = record<8>;
    LCSetTargets(&lc);
    driver_.mouse(timerticks.load(), 600, 20);
    for (int i = 0; i < 600 && BackdropIdle() == 0; ++i) driver_.run(1);
    driver_.run(2);
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Hub"), kSEASCreated);
    int number = -1;
    DB_currentLeagueName(&number);
    ASSERT_GE(number, 2);
    made_ = number;
    db::LeagueHeader& h = *LHLoaded();
    h.team[0].flags = kLTHuman;
    std::snprintf(h.team[0].owner, sizeof h.team[0].owner, "Ann");
    h.userSlot = 0;
    // The rules come from the creation template, which earlier tests may
    // have changed: the golden images want the same skill (Pro) and period
    // length (10 minutes) every time.
    h.rules = (h.rules & ~(7u << 25) & ~(3u << 16)) | (1u << 25) | (1u << 16);
    ASSERT_EQ(DB_saveLeague(), DB_OK);
  }
  void TearDown() override {
    FEShutdown();
    LPResetScreen();
    LCResetScreen();
    LPReset();
    SNReset();
    SEASReset();
    DB_freeLeague();
    if (made_ >= 2) DB_deleteFile(nullptr, made_);
    fetest::FrontEndVisitTest::TearDown();
  }

  static db::LeagueHeader& header() { return *LHLoaded(); }

  void openNextGame() {
    AddProcessCallback(LPOpenNextGame, 0);
    driver_.run(5);
    ASSERT_TRUE(LPCurrentView().open);
  }
  void openHub() {
    AddProcessCallback(LCOpen, 0);
    driver_.run(5);
    ASSERT_TRUE(LCCurrentView().open);
  }
  // The frame after a full redraw (the first redraw of a screen loses what
  // follows its title; see the league teams screen's tests).
  std::vector<uint8_t> shot() {
    GUIRedrawScreen();
    driver_.run(2);
    return plat::presented_frame_tga();
  }
  // The texts of the top dialog level, joined.
  static std::string topTexts() {
    MainMenu* menu = GUIGetMenu();
    const int depth = GUIGetMenuDepth();
    if (!menu || depth < 2) return "";
    std::string out;
    const GUIObject& level = menu->levels[depth - 1];
    for (int i = 0; i < level.childcount; ++i) {
      const GUIObject& o = level.children[i];
      for (int k = 0; k < o.itemcount; ++k) {
        const GUIDrawItem& it = o.items[k];
        if (it.text) out += std::string(out.empty() ? "" : "|") + it.text;
        for (int c = 0; c < it.childcount; ++c)
          if (it.children[c].text) out += std::string(out.empty() ? "" : "|") + it.children[c].text;
      }
    }
    return out;
  }
  static bool selectable(const GUIObject& o) { return (o.flags & GUI_SELECTABLE) != 0; }
  static bool visible(const GUIObject& o) { return (o.flags & GUI_VISIBLE) != 0; }

  int made_ = -1;
};

}  // namespace leaguescreens
