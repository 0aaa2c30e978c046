// The front end started as FEMain starts it over the small data set, for
// the league screens' tests: the GUI on the headless platform, the
// new-league state reset, the pointer parked, the backdrop's first picture
// up; league files the test makes are deleted at its end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/random.h"
#include "frontend/fe_fixture.h"
#include "gui/backdrop.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "gui/textentry.h"
#include "league/creation.h"
#include "league/hub.h"
#include "league/leagueteams_screen.h"
#include "league/newseason_dialog.h"
#include "league/season.h"
#include "match/lineup.h"
#include "platform/inputscript.h"
#include "shell/dbfile.h"

namespace leaguetest {

// The front end started as FEMain starts it, over the small data set.
class LeagueScreenTest : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    fetest::FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    // The backdrop's pictures and the title's ice texture move by random
    // steps: the same seed each run.
    seedrandom(1234);
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    LINEUPInstallLeagueOps();
    SEASReset();
    LCResetScreen();
    driver_.mouse(timerticks.load(), 600, 20);
    // The backdrop's first picture is up before any screen is drawn.
    for (int i = 0; i < 600 && BackdropIdle() == 0; ++i) driver_.run(1);
    driver_.run(2);
  }
  void TearDown() override {
    FEShutdown();
    LCTSResetScreen();
    SEASResetSeasonDialog();
    SNReset();
    SEASReset();
    DB_freeLeague();
    for (int n : made_) DB_deleteFile(nullptr, n);
    fetest::FrontEndVisitTest::TearDown();
  }
  // Remembers the current league file to delete it afterwards.
  int keepCurrent() {
    int number = -1;
    DB_currentLeagueName(&number);
    if (number >= 2) made_.push_back(number);
    return number;
  }
  // A screen's first full redraw loses everything drawn after its title:
  // the title's first draw runs its first fade step, which releases the
  // back page and resets the clip the redraw is drawing with (gui/title.cpp).
  // Until the toolkit mends that, the frame compared is the one after the
  // next full redraw.
  std::vector<uint8_t> shot() {
    GUIRedrawScreen();
    driver_.run(2);
    return plat::presented_frame_tga();
  }
  static bool shown(const GUIObject& o) { return (o.flags & GUI_VISIBLE) != 0; }
  // The texts of the top dialog level (a message box's lines), joined.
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
  // Characters typed into the entry's open editing level, then the level
  // closed as Enter closes it.
  void type(GUIObject& entry, const char* text) {
    GUIObject* copy = TextEntryEditing(&entry);
    ASSERT_NE(copy, nullptr) << "the entry is not being edited";
    for (const char* c = text; *c; ++c) TextEntryApplyKey(copy, *c);
    GUISendEvent(copy, GUI_EV_PRESS);
    driver_.run(5);
  }

  std::vector<int> made_;
};

}  // namespace leaguetest
