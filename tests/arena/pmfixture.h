// Shared set-up of the player-model tests: a fresh object-files directory
// with the game's directories ("GAMEDATA", "REQUIRED") as the resource
// roots, the arena's state reset, the row pool and the default palette, and
// the content's player skeleton written as "player.4db". A test then takes
// what it needs: the league's teams and uniform designs, the bodies of
// "PLYRCOMN.VIV" as loose files (or the archive itself) loaded onto the
// skeleton, and an 8-bit view. TearDown frees the bodies, faces, pages and
// skeleton and resets the arena again.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "arenaview_fixture.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/pmodel.h"
#include "fixtures/temp_dir.h"
#include "graphics/object_fixture.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/rowpool.h"
#include "graphics/skeleton.h"
#include "graphics/swprims.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "mkdata/archive_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/player_writer.h"
#include "mkdata/writers.h"
#include "shell/config.h"
#include "shell/resfile.h"
#include "skeleton_source.h"

namespace pmtest {

class PlayerModelTest : public gfxtest::ObjectFilesTest {
 protected:
  void SetUp() override {
    ObjectFilesTest::SetUp();
    if (HasFatalFailure()) return;
    ARENAResetState();
    resetwindows();
    ASSERT_EQ(initrow(), 1);
    loaddefaultpalette();
    std::filesystem::create_directories(dir.path() / "GAMEDATA");
    std::filesystem::create_directories(dir.path() / "REQUIRED");
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", dir.path().string().c_str());
    gSettings.install_type = 0;
    ASSERT_TRUE(RFSetupRoots());
    def = arenatest::contentskeleton();
    testutil::write_bytes(dir.path() / "player.4db", mkdata::skeleton_image(def));
  }
  void TearDown() override {
    if (detail >= 0) GraphicDetails[GD_PLAYERDETAIL] = detail;
    PMFreeBodies();
    freeskeleton(skel);
    skel = nullptr;
    resetswprims();
    ARENAResetState();
    resetwindows();
    ObjectFilesTest::TearDown();
  }

  // The league's teams and the uniform designs made from them.
  void readleague() {
    std::string error;
    mkdata::LeagueSources league;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
    teams = league.teams;
    designs = mkdata::player_uniform_designs(teams);
  }
  // The entries of "PLYRCOMN.VIV" (after readleague) into plyrcomn, each
  // written as a loose file unless keep says no.
  template <typename Keep>
  void writebodies(Keep keep) {
    std::string error;
    ASSERT_TRUE(mkdata::player_archive_entries(def, teams, &plyrcomn, &error)) << error;
    for (const auto& e : plyrcomn)
      if (keep(e.name)) testutil::write_bytes(dir.path() / e.name, e.data);
  }
  void writebodies() {
    writebodies([](const std::string&) { return true; });
  }
  // "PLYRCOMN.VIV" itself in the game directory, from the given entries.
  void writeplyrcomnarchive(const std::vector<mkdata::ArchiveEntry>& entries) {
    std::string error;
    ASSERT_TRUE(mkdata::write_archive((dir.path() / "GAMEDATA" / "PLYRCOMN.VIV").string(),
                                      mkdata::ArchiveForm::form2, entries, &error))
        << error;
  }
  // The skeleton loaded and every body and stick loaded onto it.
  void loadbodies() {
    skel = loadskeleton("player", MEM_VMM);
    ASSERT_NE(skel, nullptr);
    ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
  }
  // The league read (once), the bodies written (those keep allows) and
  // loaded, and the uniforms of the home and away sides and the referee's.
  template <typename Keep>
  void loadplayers(int32_t home, int32_t away, Keep keep) {
    if (teams.empty()) readleague();
    if (HasFatalFailure()) return;
    writebodies(keep);
    if (HasFatalFailure()) return;
    loadbodies();
    if (HasFatalFailure()) return;
    PMLoadUniform(0, home);
    PMLoadUniform(1, away);
    PMLoadUniform(2, 0);
  }
  void loadplayers(int32_t home, int32_t away) {
    loadplayers(home, away, [](const std::string&) { return true; });
  }
  // Full player detail (put back at TearDown) and the view's distances.
  void fulldetail() {
    if (detail < 0) detail = GraphicDetails[GD_PLAYERDETAIL];
    GraphicDetails[GD_PLAYERDETAIL] = 1;
    PMSetLODDistances();
  }
  // A width x height 8-bit view selected (clear() paints the backdrop).
  void openview(int32_t width, int32_t height) {
    window = arenatest::openview(width, height);
    ASSERT_NE(window, nullptr);
  }
  static void clear() {
    for (int32_t y = 0; y < currentwindow.height; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], closestcolour(kBackdrop),
                  static_cast<size_t>(currentwindow.pitch));
  }
  // The selected window's pixels, row by row.
  static std::vector<uint8_t> frame() {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      out.insert(out.end(), currentwindow.pixelbase + currentwindow.rowtable[y],
                 currentwindow.pixelbase + currentwindow.rowtable[y] + currentwindow.width);
    return out;
  }

  static constexpr uint32_t kBackdrop = 0x7090B0;
  mkdata::SkeletonDef def;
  Skeleton* skel = nullptr;
  WIND* window = nullptr;
  std::vector<mkdata::TeamSource> teams;
  std::vector<mkdata::UniformDesign> designs;
  std::vector<mkdata::ArchiveEntry> plyrcomn;
  int32_t detail = -1;  // the player detail before fulldetail()
};

}  // namespace pmtest
