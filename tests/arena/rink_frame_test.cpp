// The rink in the match's frames: the arena loads it with the board model
// from the arena archive and frees it with itself, the background pass draws
// the ice and its markings in software and through a back end (golden
// images of the bare rink from the shot table), and the players' shadows lie
// on the ice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "arena/arena_internal.h"
#include "arena/arenaparts.h"
#include "arena/camera_shots.h"
#include "arena/icemachine.h"
#include "arena/rink.h"
#include "arena/scoreboard.h"
#include "arena_archive.h"
#include "graphics/floormap.h"
#include "graphics/golden_image.h"
#include "graphics/texpage.h"
#include "graphics/vantage.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

namespace fs = std::filesystem;

class RinkFrame : public SceneTest {
 protected:
  // The scene's texture pages go with the test's back end: a later test's
  // page must not be built for a back end that is gone.
  void TearDown() override {
    ARENAResetState();
    TXPReset(nullptr);
    resetfloormap();  // the floor mapper's line depths outlive a frame
    SceneTest::TearDown();
  }
  // A scene on the software path (or a back end on the recording back end)
  // with the arena archive installed unless told otherwise; every model
  // beside the rink, in no box, and the puck on the centre spot: a bare
  // rink.
  void setup(int32_t device = 0, bool witharena = true) {
    if (witharena) {
      arenatest::installarena(dir_.path());
      if (HasFatalFailure()) return;
    }
    int32_t block[RM_PARAMWORDS];
    std::memcpy(block, RMSceneTemplate(), sizeof block);
    block[RMP_DEVICE] = device;
    if (device != 0) gfxtest::installrecorder(device);
    RMInit3DScene(block);
    RMOpenMainView();
    ASSERT_EQ(scene.views[0].flags, RMV_USED);
    scndrawframes = 1;
    for (int32_t n = 0; n < kPlayerModels; ++n) PMSetPosition(PMModel(n), 3500.0f, 0.0f, 0.0f);
    RMSetPuckPos(0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f);
  }
  static void details(bool textured, bool logos) {
    GraphicDetails[GD_ICETEXTURE] = textured ? 1 : 0;
    GraphicDetails[GD_ICELOGOS] = logos ? 1 : 0;
  }
  // Pixels of the main view holding a value in [lo, hi].
  static int32_t viewcount(uint8_t lo, uint8_t hi) {
    const DMWindow& d = displaymanager.slots[scene.views[0].window];
    int32_t n = 0;
    for (int32_t y = 0; y < d.visibleheight; ++y)
      for (int32_t x = 0; x < d.visiblewidth; ++x) {
        const uint8_t p = d.window->pixelbase[d.window->rowtable[y] + x];
        n += p >= lo && p <= hi;
      }
    return n;
  }
  static uint32_t paletteentry(uint32_t pixel) {
    uint8_t palette[768];
    PAGatherMask(0xFFFFFFFFu, palette);
    const uint8_t* c = palette + 3 * (pixel & 0xFF);
    return (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[2];
  }
};

TEST_F(RinkFrame, TheArenaLoadsTheRinkOnItsBoardModelAndFreesItWithItself) {
  setup();
  ASSERT_EQ(rink.loaded, 1);
  ASSERT_NE(rinklines.lines, nullptr);
  EXPECT_EQ(rink.outlinecount, mkdata::kRinkOutlinePoints);
  EXPECT_GE(rinklines.iceline, 0);
  EXPECT_GE(rinklines.ctrline, 0);
  for (int32_t f : rinklines.faceoff) EXPECT_GE(f, 0);
  // The line tables were built over the final palette, and the crease and
  // line colours of the board model are in it exactly.
  ASSERT_NE(rinklines.red, nullptr);
  ASSERT_NE(rinklines.blue, nullptr);
  EXPECT_EQ(paletteentry(rink.creasepixel), 0x78AADCu);
  EXPECT_EQ(paletteentry(rinklines.red[0]), 0xC81E28u);
  EXPECT_EQ(paletteentry(rinklines.blue[0]), 0x1E3CC8u);
  // The ice's colours sit in the "ice" range.
  const uint8_t* used = RINKIceColoursUsed();
  EXPECT_EQ(used[RINK_ICEPIXEL], 1);
  RMShutdown3DScene();
  EXPECT_EQ(rink.loaded, 0);
  EXPECT_EQ(rink.ice, nullptr);
  EXPECT_EQ(rinklines.lines, nullptr);
  EXPECT_EQ(rinklines.red, nullptr);
}

// With a back end the arena keeps its board textures on a page "boards" of
// their own, the page the scoreboard's clock and the resurfacer's roller
// are copied into; it goes with the arena. The software path has none.
TEST_F(RinkFrame, ABackEndKeepsTheBoardTexturesOnTheirOwnPage) {
  setup(BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  auto boardspage = [] {
    for (int32_t slot = 0; slot < TXP_SLOTS; ++slot)
      if ((texturepages[slot].flags & TXP_USED) && std::strncmp(texturepages[slot].name, "boards", 8) == 0)
        return slot;
    return -1;
  };
  const int32_t page = boardspage();
  ASSERT_GE(page, 0);
  EXPECT_NE(texturepages[page].window, nullptr) << "kept for the copies";
  EXPECT_NE(texturepages[page].texture, nullptr);
  EXPECT_EQ(scoreboard.arenapage, page);
  EXPECT_EQ(icemachine.arenapage, page);
  RMShutdown3DScene();
  EXPECT_EQ(boardspage(), -1);
  EXPECT_EQ(icemachine.arenapage, -1);
}

TEST_F(RinkFrame, TheSoftwarePathHasNoBoardsPage) {
  setup();
  EXPECT_EQ(scoreboard.arenapage, -1);
  EXPECT_EQ(icemachine.arenapage, -1);
}

TEST_F(RinkFrame, WithoutTheArenaArchiveTheStandInIceIsLaid) {
  setup(0, false);
  EXPECT_EQ(rink.loaded, 0);
  EXPECT_EQ(rinklines.lines, nullptr);
  SCNDrawFrame(100);
  // The stand-in's flat ice, one pixel value, covers most of the view.
  int32_t most = 0;
  for (int32_t v = 0; v < 256; ++v)
    most = std::max(most, viewcount(static_cast<uint8_t>(v), static_cast<uint8_t>(v)));
  EXPECT_GT(most, 640 * 480 / 2);
}

TEST_F(RinkFrame, ASecondLoadReplacesTheFirst) {
  setup();
  ASSERT_EQ(rink.loaded, 1);
  ARENALoad(5, 0);
  EXPECT_EQ(rink.loaded, 1);
  ARENAFree();
  EXPECT_EQ(rink.loaded, 0);
  ARENAFree();  // twice is harmless
  EXPECT_EQ(rinklines.lines, nullptr);
}

TEST_F(RinkFrame, TexturedIceFillsTheRinkInTheIceRangeWithItsMarkings) {
  setup();
  details(true, true);
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  SCNDrawFrame(100);
  const int32_t all = 640 * 480;
  EXPECT_GT(viewcount(232, 239), all / 4);
  // The red and blue lines and circles at their full strength (a table's
  // first byte is the pixel value nearest its colour).
  EXPECT_GT(viewcount(rinklines.red[0], rinklines.red[0]), 500);
  EXPECT_GT(viewcount(rinklines.blue[0], rinklines.blue[0]), 500);
}

TEST_F(RinkFrame, PlayersOnTheIceCastShadowsThoseOffItNone) {
  setup();
  details(false, false);
  const float onice[3][2] = {{-600, -1800}, {600, -1800}, {0, 600}};
  for (int32_t n = 0; n < 3; ++n) PMSetPosition(PMModel(n), onice[n][0], 0.0f, onice[n][1]);
  PMSetPosition(PMModel(3), 2040.0f, 0.0f, 0.0f);  // on the boards' line: no shadow
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  SCNDrawFrame(100);
  EXPECT_EQ(rinkcounts.shadows, 3);
}

// ---- golden images of the bare rink ------------------------------------------------------

struct RinkShot {
  const char* shot;
  bool textured, logos;
  const char* golden;
};

class RinkGolden : public RinkFrame, public ::testing::WithParamInterface<RinkShot> {};

TEST_P(RinkGolden, TheBareRinkFromANamedShot) {
  setup();
  ASSERT_EQ(rink.loaded, 1);
  details(GetParam().textured, GetParam().logos);
  ASSERT_EQ(CAMSetShot(0, CAMFindShot(GetParam().shot)), 1);
  SCNDrawFrame(100);
  DMSelectWindow(scene.views[0].window);
  gfxtest::expectgolden(GetParam().golden, "arena");
  releasewindow();
}

INSTANTIATE_TEST_SUITE_P(Rink, RinkGolden,
                         ::testing::Values(RinkShot{"broadcast", true, true, "rink_textured.tga"},
                                           RinkShot{"broadcast", false, false, "rink_flat.tga"},
                                           RinkShot{"broadcast", false, true, "rink_logos.tga"},
                                           RinkShot{"behind-minus-net", true, true, "rink_behind_net.tga"}),
                         [](const auto& info) {
                           std::string n = info.param.golden;
                           n = n.substr(0, n.find('.'));
                           n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
                           return n;
                         });

// The recording back end's picture as a 32-bit image file: a plain header,
// rows top down, each pixel blue, green, red, alpha.
std::vector<uint8_t> imagefile(const std::vector<uint32_t>& image, int32_t width, int32_t height) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = static_cast<uint8_t>(width);
  out[13] = static_cast<uint8_t>(width >> 8);
  out[14] = static_cast<uint8_t>(height);
  out[15] = static_cast<uint8_t>(height >> 8);
  out[16] = 32;
  out[17] = 0x28;  // top-left origin, 8 alpha bits
  for (uint32_t p : image) {
    out.push_back(static_cast<uint8_t>(p));
    out.push_back(static_cast<uint8_t>(p >> 8));
    out.push_back(static_cast<uint8_t>(p >> 16));
    out.push_back(static_cast<uint8_t>(p >> 24));
  }
  return out;
}

TEST_F(RinkFrame, ABackEndDrawsTheIceModelsAndMarkings) {
  setup(BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  ASSERT_EQ(rink.loaded, 1);
  ASSERT_EQ(rink.backend, 1);
  ASSERT_NE(rink.circle, nullptr);
  ASSERT_NE(rink.crease, nullptr);
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  // Faded in, as the match is once it runs: no darkening quad over the
  // picture (the recording back end does not blend).
  palettemanager.level = 0x10000;
  gfxtest::recorder().calls.clear();
  SCNDrawFrame(100);
  // The background pass draws without depth: off and on around the ice,
  // then again around the shadows.
  std::vector<int64_t> depth;
  for (const auto* c : gfxtest::callsof("hwsetstate"))
    if (c->args.size() == 2 && c->args[0] == HWSTATE_DEPTH) depth.push_back(c->args[1]);
  ASSERT_GE(depth.size(), 4u);
  depth.resize(4);
  EXPECT_EQ(depth, (std::vector<int64_t>{0, 1, 0, 1}));
  // The centre circle and four end-zone circles are the circle model, the
  // two creases the crease model.
  EXPECT_EQ(rinkcounts.circles, 5);
  EXPECT_EQ(rinkcounts.creases, 2);
  // The ice's pictures reach the texture page in their own light colours
  // (through each picture's palette, not the palette that happens to be
  // current): the near ice, below the markings and above the back of the
  // -x boards the camera stands behind, is light everywhere.
  for (int32_t x = 0; x < 640; x += 40) {
    const uint32_t p = gfxtest::recorder().image[static_cast<size_t>(400 * 640 + x)];
    EXPECT_GE((p >> 16) & 0xFF, 0xA0u) << x;
    EXPECT_GE((p >> 8) & 0xFF, 0xA0u) << x;
    EXPECT_GE(p & 0xFF, 0xA0u) << x;
  }
  const std::vector<uint8_t> got = imagefile(gfxtest::recorder().image, 640, 480);
  const fs::path images = fs::path(ZEBOR_BINARY_DIR) / "images";
  fs::create_directories(images);
  testutil::write_bytes(images / "rink_backend.tga", got);
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests/arena/golden/rink_backend.tga";
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) testutil::write_bytes(golden, got);
  EXPECT_TRUE(got == testutil::read_bytes(golden)) << "differs from " << golden;
}

// With a back end the crowd and the roof have texture pages of their own
// ("crowd" and "roof", besides the boards' page): the roof is drawn whole
// in the background pass, the crowd whole before the far side, each from
// its page; without the crowd option neither is drawn.
TEST_F(RinkFrame, ABackEndDrawsTheCrowdAndTheRoofFromTheirOwnPages) {
  gSettings.crowd_gfx = 1;
  setup(BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  ASSERT_NE(arena.crowd, nullptr);
  ASSERT_NE(arena.roof, nullptr);
  ASSERT_GE(arena.crowdpage, 0);
  ASSERT_GE(arena.roofpage, 0);
  EXPECT_STREQ(texturepages[arena.crowdpage].name, "crowd");
  EXPECT_STREQ(texturepages[arena.roofpage].name, "roof");
  EXPECT_NE(arena.crowdpage, arena.boardpage);
  EXPECT_NE(arena.roofpage, arena.boardpage);
  roofflag = 1;
  palettemanager.level = 0x10000;
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  GraphicDetails[GD_CROWD] = 0;
  SCNDrawFrame(100);
  const std::vector<uint32_t> bare = gfxtest::recorder().image;
  GraphicDetails[GD_CROWD] = 1;
  cleartrace();
  SCNDrawFrame(104);
  const std::vector<std::string> t = trace();
  auto at = [&](const std::string& s) {
    const auto i = std::find(t.begin(), t.end(), s);
    return i == t.end() ? -1 : static_cast<int64_t>(i - t.begin());
  };
  ASSERT_NE(at("ARENARoof all"), -1);
  ASSERT_NE(at("ARENACrowd all"), -1);
  EXPECT_LT(at("ARENARoof all"), at("ARENADrawCrowd"));
  EXPECT_GT(at("ARENACrowd all"), at("ARENADrawCrowd"));
  EXPECT_LT(at("ARENACrowd all"), at("ARENADrawFarSide"));
  // The stands fill the band above the far glass (the broadcast golden
  // image of the back end shows them); nothing below it changes.
  const std::vector<uint32_t>& image = gfxtest::recorder().image;
  int32_t changed = 0, below = 0;
  for (size_t i = 0; i < image.size(); ++i) {
    if (image[i] == bare[i]) continue;
    ++changed;
    below += i / 640 >= 120;
  }
  EXPECT_GT(changed, 640 * 80);
  EXPECT_EQ(below, 0);
}

// With a back end and the spotlights on, the crowd's "spotty" faces take the
// four spotlights' spots from the light set's own page "lites": drawn after
// the crowd and before the far side, in the stands only; with the lights
// full there is no spot pass. The dimmed set 28 takes the page's place.
TEST_F(RinkFrame, TheSpotlightsLightTheStandsFromTheLightPage) {
  gSettings.crowd_gfx = 1;
  setup(BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  ASSERT_NE(arena.crowd, nullptr);
  ASSERT_GE(arena.crowdparts[4], 0);
  ASSERT_GE(arena.lightpage, 0);
  EXPECT_STREQ(texturepages[arena.lightpage].name, "lites");
  EXPECT_NE(arena.lightpage, arena.crowdpage);
  EXPECT_NE(arena.lightpage, arena.boardpage);
  roofflag = 1;
  palettemanager.level = 0x10000;
  GraphicDetails[GD_CROWD] = 1;
  // From above the -x boards, looking toward the +x, -z corner of the
  // stands, where spotlight 2 shines.
  const float from[3] = {-3600.0f, 1400.0f, 0.0f};
  CAMSetFixed(0, from);
  RMSetPuckPos(0.0f, 0.0f, -1500.0f, 0.0f, 20.0f, 0.0f);
  auto at = [](const std::vector<std::string>& t, const std::string& s) {
    const auto i = std::find(t.begin(), t.end(), s);
    return i == t.end() ? -1 : static_cast<int64_t>(i - t.begin());
  };
  cleartrace();
  SCNDrawFrame(100);
  EXPECT_EQ(at(trace(), "ARENACrowd spotty"), -1);
  ARENASetLights(1);
  // The spotlights held where the sweep lifts them, up into the stands,
  // so that both frames below have the same spots.
  scene.crowdstill = 1;
  for (int32_t i = 0; i < 4; ++i) {
    int32_t heading = 0, pitch = 0;
    ARENASpotlightRest(i, &heading, &pitch);
    ASSERT_NE(ARENASpotlight(i), nullptr);
    setvantageangles(ARENASpotlight(i), heading, pitch + 0x1999);
  }
  const int32_t spotty = arena.crowdparts[4];
  arena.crowdparts[4] = -1;
  SCNDrawFrame(104);
  const std::vector<uint32_t> unlit = gfxtest::recorder().image;
  arena.crowdparts[4] = spotty;
  cleartrace();
  SCNDrawFrame(108);
  const std::vector<std::string> t = trace();
  ASSERT_NE(at(t, "ARENACrowd spotty"), -1);
  EXPECT_GT(at(t, "ARENACrowd spotty"), at(t, "ARENACrowd all"));
  EXPECT_LT(at(t, "ARENACrowd spotty"), at(t, "ARENADrawFarSide"));
  const std::vector<uint32_t>& image = gfxtest::recorder().image;
  ASSERT_EQ(image.size(), unlit.size());
  int32_t changed = 0, below = 0;
  for (size_t i = 0; i < image.size(); ++i) {
    if (image[i] == unlit[i]) continue;
    ++changed;
    below += i / 640 >= 120;
  }
  EXPECT_GT(changed, 100);
  EXPECT_EQ(below, 0);
  // The dimmed mode's set 28 takes the page; the full light brings the
  // arena's own set back, on a page of its own again.
  ARENASetLights(2);
  EXPECT_EQ(ARENALightSet(), 28);
  ASSERT_GE(arena.lightpage, 0);
  EXPECT_STREQ(texturepages[arena.lightpage].name, "lites");
  int32_t pages = 0;
  for (const TexturePage& p : texturepages) pages += (p.flags & TXP_USED) != 0 && std::strcmp(p.name, "lites") == 0;
  EXPECT_EQ(pages, 1);
  ARENASetLights(0);
  EXPECT_NE(ARENALightSet(), 28);
  EXPECT_GE(arena.lightpage, 0);
}

}  // namespace
}  // namespace scenetest
