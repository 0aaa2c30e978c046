// Shared set-up of the front-end tests that run the real front end: the
// GUI tests' headless display, stepped clock, keyboard and mouse
// (gui/gui_fixture.h), over a small data set holding the league databases,
// the strings, the GUI's shapes and the front end's logos and pictures, and
// a settings store of its own (the front end reloads the settings).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/temp_dir.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "frontend/matchup.h"
#include "gui/gui_fixture.h"
#include "mkdata/coach_writer.h"
#include "mkdata/credits_writer.h"
#include "mkdata/frontend_writer.h"
#include "mkdata/league_writer.h"
#include "mkdata/treelogo_writer.h"
#include "mkdata/trophy_writer.h"
#include "mkdata/writers.h"
#include "platform/settings.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gamemain.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace fetest {

inline const std::filesystem::path& fedata() {
  static testutil::TempDir dir;
  static std::filesystem::path out = dir.path() / "data";
  static bool written = false;
  if (!written) {
    mkdata::MkContext ctx = mkdata::mk_context(out);
    ctx.small = true;
    EXPECT_TRUE(mkdata::write_tree(ctx));
    EXPECT_TRUE(mkdata::write_strings(ctx));
    EXPECT_TRUE(mkdata::write_league(ctx));
    EXPECT_TRUE(mkdata::write_fonts(ctx));
    EXPECT_TRUE(mkdata::write_gui(ctx));
    EXPECT_TRUE(mkdata::write_backdrops(ctx));
    EXPECT_TRUE(mkdata::write_help(ctx));
    EXPECT_TRUE(mkdata::write_frontend(ctx));
    EXPECT_TRUE(mkdata::write_credits(ctx));
    EXPECT_TRUE(mkdata::write_coach(ctx));
    EXPECT_TRUE(mkdata::write_trophies(ctx));
    EXPECT_TRUE(mkdata::write_tree_logos(ctx));
    EXPECT_TRUE(mkdata::write_rows(ctx));
    written = true;
  }
  return out;
}

class FrontEndVisitTest : public guitest::FrontEndTest {
 protected:
  void SetUp() override {
    startgui_ = false;
    guitest::FrontEndTest::SetUp();
    if (HasFatalFailure()) return;
    guitest::pointsettingsat(fedata());
    store_.path = (tmp_.path() / "settings.reg").string();
    REGSetStore(&store_);
    FEResetState();
    FEServicesResetState();
    savednosound_ = nosoundflag;
    nosoundflag = 1;
    DB_setDirectories(gSettings.game_directory, gSettings.cd_directory);
    DB_bindSettings(&gSettings.current_mode, &gSettings.current_league);
  }
  void TearDown() override {
    MUResetState();
    FESetServices(nullptr);
    for (int32_t slot = 0; slot < kSTRSlotCount; ++slot) STRFreeTable(slot);
    DB_freeLeague();
    DB_shutdown();
    DB_bindSettings(nullptr, nullptr);
    nosoundflag = savednosound_;
    FEResetState();
    REGSetStore(nullptr);
    guitest::FrontEndTest::TearDown();
  }
  // Writes the settings as they are, so that the front end's reload finds
  // them again.
  void savesettings() { ASSERT_NE(CFGSave(gSettings), 0); }

  testutil::TempDir tmp_;
  plat::SettingsStore store_;

 private:
  int32_t savednosound_ = 0;
};

}  // namespace fetest
