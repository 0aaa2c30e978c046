// The animation banks and player skeleton the match loads (generated from
// the content sources once per test program), a pool, linked records and
// player models: what the movement states, the locomotion choice and the
// steering harness run on.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "ai/movement.h"
#include "ai/rootmotion.h"
#include "graphics/skeleton.h"
#include "mkdata/anim_writer.h"
#include "mkdata/archive_writer.h"
#include "player_fixture.h"

namespace animfx {

// Random draws from a script (0 once it runs out), recording the range each
// draw was asked for; tests hand it where a routine takes its draws as a
// parameter.
struct Script {
  std::vector<int32_t> values;
  std::vector<int32_t> asked;
  size_t next = 0;
  int32_t operator()(int32_t n) {
    asked.push_back(n);
    return next < values.size() ? values[next++] : 0;
  }
};

// GAMEDATA with ANIMS.VIV and PLYRCOMN.VIV as the data set writes them.
inline const std::filesystem::path& movementdatadir() {
  static testutil::TempDir dir;
  static bool written = false;
  if (!written) {
    mkdata::AnimSet set;
    std::string error;
    EXPECT_TRUE(mkdata::make_anim_set(mkdata::mk_content_dir(), set, error)) << error;
    std::vector<mkdata::ArchiveEntry> entries;
    for (auto& [name, bytes] : set.banks) entries.push_back({name, bytes});
    EXPECT_TRUE(mkdata::write_archive((dir.path() / "ANIMS.VIV").string(), mkdata::ArchiveForm::form2, entries));
    EXPECT_TRUE(mkdata::write_archive((dir.path() / "PLYRCOMN.VIV").string(), mkdata::ArchiveForm::form2,
                                      {{mkdata::ArchiveEntry{"player.4db", set.skeleton}}}));
    written = true;
  }
  return dir.path();
}

class MovementTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    plat::files_reset();
    ASSERT_TRUE(plat::files_set_default_root(movementdatadir().string()));
    setbigfile("PLYRCOMN.VIV");
    skeleton = loadskeleton("player", MEM_VMM);
    setbigfile(nullptr);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
    makepool(62);
    for (int n = 0; n < kNumAnimated; ++n) playermodels[n] = &models[n];
    LUInitObjects();
    // Both sides' players on the ice at made-up places far apart, the
    // referee and the puck out of the way.
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      p.position = static_cast<int16_t>(n % 6 == 0 ? 0 : n % 6);
      p.ratings[2] = 10;
      p.ratings[14] = 0;
      p.rosterslot = static_cast<uint8_t>(n % 6);
      place(p, -1800.0f + 300.0f * static_cast<float>(n), n < 6 ? -3000.0f : 3000.0f, 0);
      ANLInitPlayerAnim(&p);
    }
    place(gameobjects[kReferee], 1900.0f, 0.0f, 0);
    ANLInitPlayerAnim(&gameobjects[kReferee]);
    gameobjects[kPuck].y = 0.0f;
    for (TeamInGame& t : teamingame)
      for (int16_t& e : t.energy) e = 4096;
  }
  // Starts afresh inside one test: what SetUp loaded is freed before it
  // loads again, so no skeleton or bank outlives the test.
  void restart() {
    TearDown();
    SetUp();
  }
  void TearDown() override {
    ANShutdown();
    for (AnimChainCell& c : animchaincells) c = 0;
    ANLFreeBanks();
    freeskeleton(skeleton);
    setbigfile(nullptr);
    closefilehandles();
    plat::files_reset();
    PlayerTest::TearDown();
  }

  static void place(GameObject& o, float x, float z, int32_t facing) {
    o.x = x;
    o.z = z;
    o.facing = static_cast<int16_t>(facing);
    o.direction = static_cast<int16_t>(facing);
    o.speed = 0.0f;
    ACTSyncIntPos(&o);
    objsteering[o.index].tx = o.ix;
    objsteering[o.index].tz = o.iz;
    objsteering[o.index].headingtarget = static_cast<int16_t>(facing);
  }
  // Computer play between the two sides: the home skaters (objects 0-5)
  // defend -z and attack +z, nobody is human, and (when asked) nobody is
  // busy, so every objective a test runs decides for itself.
  static void computersides(bool clearbusy = true) {
    const uint8_t cleared = clearbusy ? (kObjHuman | kObjBusy) : kObjHuman;
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      if (n < 6) p.flags1 |= kObjDefendsMinusZ;
      else p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjDefendsMinusZ);
      p.flags1 = static_cast<uint8_t>(p.flags1 & ~cleared);
    }
  }
  // The head animation id of an object (-1 none).
  static int32_t head(const GameObject& o) {
    const ANIMSTAT* s = ANState(animchaincells[o.index]);
    return s ? s->animid : -1;
  }

  Skeleton* skeleton = nullptr;
  PlayerModel models[kNumAnimated];
};

}  // namespace animfx
