// Shared set-up of the front-end tests that run the real front end: the
// GUI tests' headless display, stepped clock, keyboard and mouse
// (gui/gui_fixture.h), over a small data set holding the league databases,
// the strings, the GUI's shapes and the front end's logos and pictures, and
// a settings store of its own (the front end reloads the settings).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/shared_data.h"
#include "fixtures/temp_dir.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "frontend/matchup.h"
#include "gui/gui_fixture.h"
#include "mkdata/coach_writer.h"
#include "mkdata/credits_writer.h"
#include "mkdata/frontend_writer.h"
#include "mkdata/league_writer.h"
#include "mkdata/photo_writer.h"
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
    // Written once per test program and build tree; tests change its
    // files (leagues, users, settings), so each process takes a copy.
    const std::filesystem::path shared = testutil::shared_written_set("fe-data", [](const std::filesystem::path& to) {
      mkdata::MkContext ctx = mkdata::mk_context(to);
      ctx.small = true;
      bool ok = true;
      for (bool (*write)(const mkdata::MkContext&) :
           {mkdata::write_tree, mkdata::write_strings, mkdata::write_league, mkdata::write_fonts, mkdata::write_gui,
            mkdata::write_backdrops, mkdata::write_help, mkdata::write_frontend, mkdata::write_credits,
            mkdata::write_coach, mkdata::write_trophies, mkdata::write_tree_logos, mkdata::write_photos, mkdata::write_rows})
        ok = write(ctx) && ok;
      return ok;
    });
    EXPECT_TRUE(testutil::copy_data_set(shared, out));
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
