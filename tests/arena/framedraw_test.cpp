// Frame drawing: the order of the passes by where the camera stands, the
// off-rink boxes, shadows and arrows by the rink's half-width, elapsed
// ticks, the frames of extra views, one view with a back end, and golden
// frames of an arranged scene on the rink.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arena/camera_shots.h"
#include "arena/cameras.h"
#include "arena/present.h"
#include "arena/rink.h"
#include "arena/sceneparts.h"
#include "arena/scoreboard.h"
#include "arena_archive.h"
#include "graphics/view.h"
#include "graphics/aalines.h"
#include "graphics/golden_image.h"
#include "arena/arena_internal.h"
#include "arena/arenaparts.h"
#include "arena/arena_testseam.h"
#include "cmn/random.h"
#include "graphics/object.h"
#include "graphics/convert.h"
#include "graphics/palette.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

class FrameTest : public SceneTest {
 protected:
  // A software scene (or one on the recording back end), its main view
  // open, frames drawn; every model far beside the rink, in no box.
  void setup(int32_t device = 0) {
    int32_t block[RM_PARAMWORDS];
    std::memcpy(block, RMSceneTemplate(), sizeof block);
    block[RMP_DEVICE] = device;
    if (device != 0) gfxtest::installrecorder(device);
    RMInit3DScene(block);
    RMOpenMainView();
    ASSERT_EQ(scene.views[0].flags, RMV_USED);
    scndrawframes = 1;
    for (int32_t n = 0; n < kPlayerModels; ++n) PMSetPosition(PMModel(n), 3500.0f, 0.0f, 0.0f);
  }
  void camera(float x, float y, float z) {
    const float at[3] = {x, y, z};
    CAMSetFixed(0, at);
  }
  std::vector<std::string> frame(int32_t now = 1000) {
    cleartrace();
    SCNDrawFrame(now);
    return trace();
  }
  // The entries between two markers (exclusive), or after the first.
  static std::vector<std::string> between(const std::vector<std::string>& t, const std::string& from,
                                          const std::string& to, const std::string& prefix) {
    std::vector<std::string> out;
    auto a = std::find(t.begin(), t.end(), from);
    auto b = to.empty() ? t.end() : std::find(t.begin(), t.end(), to);
    if (a == t.end()) return out;
    for (auto i = a + 1; i < b; ++i)
      if (i->rfind(prefix, 0) == 0) out.push_back(*i);
    return out;
  }
  static int64_t indexof(const std::vector<std::string>& t, const std::string& s) {
    const auto i = std::find(t.begin(), t.end(), s);
    return i == t.end() ? -1 : i - t.begin();
  }
};

TEST_F(FrameTest, ALowCameraDrawsThePassesWithTheScoreboardBehindTheRink) {
  setup();
  scoreboardshown = 1;
  camera(0.0f, 679.9f, -3000.0f);
  const std::vector<std::string> want = {
      "SCNDrawFrame", "ARENAFrameUpdate", "PARTUpdate", "CAMTick 0 1", "RINKResetShadows", "ARENATakeClipBounds",
      "ARENAProjectModels", "PMSetLODDistances", "ARENADrawBackground", "ARENASetRemap", "ARENADrawPuckShadow",
      "ARENADrawCrowd", "ARENADrawFarSide", "SBDraw", "CAMIndicatorDraw", "ARENAPuckDraw", "ARENADrawNearSide",
      "PMDrawNamePlate"};
  EXPECT_EQ(frame(), want);
}

// The views show their camera slots unless a shot is chosen: the scene's
// set-up leaves every slot on "High Center 1" (base field of view 0.3521),
// and the projection takes the smoothed field of view the camera's update
// published.
TEST_F(FrameTest, ACameraViewProjectsWithItsSmoothedFieldOfView) {
  setup();
  SCNDrawFrame(1000);
  EXPECT_FALSE(CAMShotPinned(0));
  EXPECT_FLOAT_EQ(camcurrentfov, 0.3521f);
  EXPECT_EQ(scenecamera.fov, camcurrentfov);
  const float h = camcurrentfov;
  EXPECT_FLOAT_EQ(view.fscale, static_cast<float>(2 * view.halfwidth) * std::cos(h) * 0.5f / std::sin(h));
  // Half-way through a blend to "Close Chase" (0.6845) the two records'
  // fields of view are mixed: s = 0.5 at t = 0.5.
  CAMSelect(0, 6);
  CAMTransition(3, 100);
  SCNDrawFrame(1050);
  const CameraSlot& slot = CAMSlot(0);
  ASSERT_EQ(slot.shown.transitionstate, CAMS_BLEND);
  EXPECT_FLOAT_EQ(scenecamera.fov, 0.5f * slot.pending.fov + 0.5f * slot.shown.fov);
  EXPECT_NE(scenecamera.fov, camcurrentfov);
  // A fixed shot projects with its own.
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  SCNDrawFrame(1100);
  EXPECT_FLOAT_EQ(scenecamera.fov, 0.45f);
}

struct HeightCase {
  const char* name;
  float height;
  bool shown;
  int32_t before;  // scoreboards drawn before the rink's objects
  int32_t after;
};

class ScoreboardHeight : public FrameTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(ScoreboardHeight, TheCameraHeightDecidesWhenTheScoreboardIsDrawn) {
  setup();
  scoreboardshown = GetParam().shown ? 1 : 0;
  camera(0.0f, GetParam().height, -3000.0f);
  const std::vector<std::string> t = frame();
  const int64_t puck = indexof(t, "ARENAPuckDraw");
  ASSERT_GE(puck, 0);
  int32_t before = 0, after = 0;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == "SBDraw") (static_cast<int64_t>(i) < puck ? before : after)++;
  EXPECT_EQ(before, GetParam().before);
  EXPECT_EQ(after, GetParam().after);
  if (after == 1) {
    EXPECT_EQ(t.back(), "SBDraw");  // last of the view
  }
}

INSTANTIATE_TEST_SUITE_P(Frame, ScoreboardHeight,
                         ::testing::Values(HeightCase{"Below", 679.9f, true, 1, 0},
                                           HeightCase{"AtTheHeight", 680.0f, true, 0, 1},
                                           HeightCase{"Above", 3000.0f, true, 0, 1},
                                           HeightCase{"UnderTheIce", -50.0f, true, 1, 0},
                                           HeightCase{"NotShown", 300.0f, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Over the boards: model 3 in a -x side box, 4 in the bench gap, 5 in the
// penalty-box gap, 6 in the -z end box, 7 in a +x side box, 8 in the +z end
// box.
struct BoardsCase {
  const char* name;
  float x, y, z;  // the camera
  bool flag;
  std::vector<std::string> beyond;  // drawn before the far side
  std::vector<std::string> near;    // drawn after the near side
};

class OverTheBoards : public FrameTest, public ::testing::WithParamInterface<BoardsCase> {};

TEST_P(OverTheBoards, TheOffRinkBoxesAreDrawnBeyondOrBesideTheCamera) {
  setup();
  SCNOverBoards = GetParam().flag ? 1 : 0;
  PMSetPosition(PMModel(3), -2500.0f, 0.0f, 3000.0f);
  PMSetPosition(PMModel(4), -2500.0f, 0.0f, 0.0f);
  PMSetPosition(PMModel(5), 2500.0f, 0.0f, 0.0f);
  PMSetPosition(PMModel(6), 0.0f, 0.0f, -5000.0f);
  PMSetPosition(PMModel(7), 2500.0f, 0.0f, -3000.0f);
  PMSetPosition(PMModel(8), 0.0f, 0.0f, 5000.0f);
  camera(GetParam().x, GetParam().y, GetParam().z);
  const std::vector<std::string> t = frame();
  EXPECT_EQ(between(t, "ARENADrawCrowd", "ARENADrawFarSide", "PMDraw "), GetParam().beyond);
  EXPECT_EQ(between(t, "ARENADrawNearSide", "", "PMDraw "), GetParam().near);
  // The rink box draws none of them.
  EXPECT_EQ(between(t, "CAMIndicatorDraw", "ARENADrawNearSide", "PMDraw "), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Frame, OverTheBoards,
    ::testing::Values(
        BoardsCase{"InsideTheRink", 0, 600, -3000, true, {"PMDraw 6", "PMDraw 8", "PMDraw 3", "PMDraw 7"}, {}},
        BoardsCase{"FlagClear", 0, 600, -3000, false, {}, {}},
        BoardsCase{"BehindTheMinusEnd", 0, 500, -5700, true, {"PMDraw 8", "PMDraw 3", "PMDraw 7"}, {"PMDraw 6"}},
        BoardsCase{"BehindThePlusEnd", 0, 500, 5700, true, {"PMDraw 6", "PMDraw 3", "PMDraw 7"}, {"PMDraw 8"}},
        BoardsCase{"BesideTheMinusSide", -2600, 300, 0, true, {"PMDraw 6", "PMDraw 8", "PMDraw 7"}, {"PMDraw 3"}},
        BoardsCase{"BesideThePlusSide", 2600, 300, 0, true, {"PMDraw 6", "PMDraw 8", "PMDraw 3"}, {"PMDraw 7"}},
        BoardsCase{"OnTheMinusSideBoards", -2040, 300, 0, true, {"PMDraw 6", "PMDraw 8", "PMDraw 7"}, {}},
        BoardsCase{"OnThePlusEndBoards", 0, 300, 4800, true, {"PMDraw 6", "PMDraw 3", "PMDraw 7"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, ShadowsAndArrowsOnlyForModelsStrictlyInsideTheHalfWidth) {
  setup();
  PMSetPosition(PMModel(0), 2039.9f, 0.0f, 100.0f);
  PMSetPosition(PMModel(1), 2040.0f, 0.0f, 100.0f);
  PMSetPosition(PMModel(2), -2039.9f, 0.0f, 100.0f);
  PMSetPosition(PMModel(9), -2040.0f, 0.0f, 100.0f);
  camera(0.0f, 600.0f, -3000.0f);
  const std::vector<std::string> t = frame();
  EXPECT_EQ(between(t, "ARENADrawPuckShadow", "ARENADrawCrowd", "PM"),
            (std::vector<std::string>{"PMDrawShadow 0", "PMDrawShadow 2"}));
  EXPECT_EQ(between(t, "PMDrawNamePlate", "", "PM"),
            (std::vector<std::string>{"PMDrawOffscreenArrow 0", "PMDrawOffscreenArrow 2"}));
  // The rink box takes x = 2040 but not x = -2040.
  std::vector<std::string> rink = between(t, "CAMIndicatorDraw", "ARENADrawNearSide", "PMDraw ");
  std::sort(rink.begin(), rink.end());
  EXPECT_EQ(rink, (std::vector<std::string>{"PMDraw 0", "PMDraw 1", "PMDraw 2"}));
}

TEST_F(FrameTest, TheRinkObjectsAreDrawnFarthestFirst) {
  setup();
  camera(0.0f, 600.0f, -3000.0f);
  const float z[] = {-1000.0f, 2500.0f, 500.0f};
  for (int32_t n = 0; n < 3; ++n) PMSetPosition(PMModel(n), 0.0f, 0.0f, z[n]);
  RMSetPuckPos(0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f);
  const std::vector<std::string> t = frame();
  const std::vector<std::string> rink = between(t, "CAMIndicatorDraw", "ARENADrawNearSide", "");
  EXPECT_EQ(rink, (std::vector<std::string>{"PMDraw 1", "ARENAPuckDraw", "PMDraw 2", "PMDraw 0"}));
  EXPECT_GT(scene.keys[0], scene.keys[1]);
}

// The seated figures of both benches with the "Benches" option: the seven
// named seats of each, the farther bench first and its seats from the far
// end, the nearer bench's from its near end, each bench before the scene
// objects in its box; none without the option.
TEST_F(FrameTest, BenchFiguresSitOnEverySeatFarthestFirst) {
  arenatest::installarena(dir_.path());
  setup();
  auto figures = [](const std::vector<std::string>& t) {
    std::vector<std::string> out;
    for (const std::string& e : t)
      if (e.rfind("BenchFigure ", 0) == 0) out.push_back(e.substr(12));
    return out;
  };
  auto seats = [](int32_t bench, bool reversed) {
    std::vector<std::string> out;
    for (int32_t k = 0; k < 7; ++k) out.push_back(std::to_string(bench) + " " + std::to_string(reversed ? 6 - k : k));
    return out;
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  GraphicDetails[GD_BENCHES] = 1;
  camera(0.0f, 600.0f, -3000.0f);
  EXPECT_EQ(figures(frame()), join(seats(1, true), seats(0, false)));
  camera(0.0f, 600.0f, 3000.0f);
  EXPECT_EQ(figures(frame()), join(seats(0, true), seats(1, false)));
  GraphicDetails[GD_BENCHES] = 0;
  EXPECT_TRUE(figures(frame()).empty());
}

struct ElapsedCase {
  const char* name;
  int32_t now, last, want;
};
class Elapsed : public ::testing::TestWithParam<ElapsedCase> {};
TEST_P(Elapsed, TicksBetweenFramesAreWrapSafe) {
  EXPECT_EQ(SCNElapsed(GetParam().now, GetParam().last), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Frame, Elapsed,
                         ::testing::Values(ElapsedCase{"FirstFrame", 987654, -1, 1},
                                           ElapsedCase{"FourTicks", 100, 96, 4},
                                           ElapsedCase{"SameTick", 50, 50, 0},
                                           ElapsedCase{"AcrossTheWrap", INT32_MIN + 1, INT32_MAX - 2, 4},
                                           ElapsedCase{"BackwardsIsNone", 10, 20, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, TheFirstFrameCountsOneTickAndTheNextTheTicksBetween) {
  setup();
  EXPECT_EQ(between(frame(5000), "PARTUpdate", "RINKResetShadows", "CAMTick"),
            std::vector<std::string>{"CAMTick 0 1"});
  EXPECT_EQ(between(frame(5004), "PARTUpdate", "RINKResetShadows", "CAMTick"),
            std::vector<std::string>{"CAMTick 0 4"});
  EXPECT_EQ(scene.lastframe, 5004);
}

TEST_F(FrameTest, ExtraViewsInSoftwareKeepTheirTwoPixelFrames) {
  setup();
  ASSERT_EQ(RMOpenViewport(10, 10, 150, 100), 1);
  ASSERT_EQ(RMOpenViewport(200, 10, 150, 100), 2);
  const uint8_t kMark = 0x55;
  for (int32_t slot = 1; slot <= 2; ++slot) {
    WIND* w = displaymanager.slots[scene.views[slot].window].window;
    std::memset(w->pixelbase + 16, kMark, static_cast<size_t>(w->pitch) * static_cast<size_t>(w->height));
  }
  const std::vector<std::string> t = frame();
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& s) { return s.rfind("CAMTick", 0) == 0; }), 3);
  EXPECT_NE(indexof(t, "CAMTick 2 1"), -1);
  for (int32_t slot = 1; slot <= 2; ++slot) {
    const DMWindow& d = displaymanager.slots[scene.views[slot].window];
    const WIND* w = d.window;
    int32_t touched = 0, inside = 0;
    for (int32_t y = 0; y < d.visibleheight; ++y) {
      for (int32_t x = 0; x < d.visiblewidth; ++x) {
        const uint8_t p = w->pixelbase[w->rowtable[y] + x];
        const bool frameedge = x < 2 || y < 2 || x >= d.visiblewidth - 2 || y >= d.visibleheight - 2;
        if (frameedge && p != kMark) ++touched;
        if (!frameedge && p != kMark) ++inside;
      }
    }
    EXPECT_EQ(touched, 0) << slot;
    EXPECT_EQ(inside, (d.visiblewidth - 4) * (d.visibleheight - 4)) << slot;  // the ice covers the rest
  }
}

TEST_F(FrameTest, ABackEndDrawsTheFirstViewOnlyAndClearsOnce) {
  setup(BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  ASSERT_EQ(RMOpenViewport(10, 10, 150, 100), 1);
  ASSERT_EQ(RMOpenViewport(200, 10, 150, 100), 2);
  gfxtest::recorder().calls.clear();
  const std::vector<std::string> t = frame();
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& s) { return s.rfind("CAMTick", 0) == 0; }), 1);
  EXPECT_NE(indexof(t, "CAMTick 0 1"), -1);
  EXPECT_EQ(indexof(t, "ARENASetRemap"), -1);  // software only
  EXPECT_EQ(gfxtest::callsof("hwclearbuffer").size(), 1u);
  const auto select = gfxtest::callsof("hwselectbuffer");
  ASSERT_EQ(select.size(), 1u);
  EXPECT_EQ(select[0]->args, std::vector<int64_t>{2});
  // Depth off for the shadows and on again; the puck's picture is drawn
  // without culling, then back-face culling comes back on (the textures
  // bound on the way left out).
  std::vector<std::vector<int64_t>> states;
  for (const auto* c : gfxtest::callsof("hwsetstate"))
    if (c->args.empty() || c->args[0] != HWSTATE_TEXTURE) states.push_back(c->args);
  ASSERT_GE(states.size(), 4u);  // the palette fade sets its own afterwards
  const std::vector<std::vector<int64_t>> first(states.begin(), states.begin() + 3);
  EXPECT_EQ(first, (std::vector<std::vector<int64_t>>{{HWSTATE_DEPTH, 0}, {HWSTATE_DEPTH, 1}, {HWSTATE_CULL, 0}}));
  const std::vector<int64_t> cullon{HWSTATE_CULL, 1};
  EXPECT_NE(std::find(states.begin() + 3, states.end(), cullon), states.end());
  const std::vector<std::string> names = gfxtest::slotnames();
  EXPECT_EQ(names.front(), "hwselectbuffer");
  EXPECT_EQ(names[1], "hwclearbuffer");
}

TEST_F(FrameTest, NothingIsDrawnUnlessFramesAreAsked) {
  setup();
  scndrawframes = 0;
  EXPECT_EQ(frame(), std::vector<std::string>{"SCNDrawFrame"});
  EXPECT_EQ(scene.lastframe, -1);
}

TEST_F(FrameTest, TheMainViewsHeadingIsWhatTheControlsRead) {
  setup();
  RMSetPuckPos(0.0f, 0.0f, 2000.0f, 0.0f, 20.0f, 0.0f);
  camera(-1000.0f, 500.0f, 2000.0f);  // looking at the puck along +x
  frame();
  EXPECT_NEAR(CAMGetHeading(), -1.5707963f, 1e-5f);
  float out[3];
  EXPECT_EQ(RMPointInFront(ARENAPuckPosition(), out, nullptr), 1);
  EXPECT_NEAR(out[0], 0.0f, 1e-3f);
  EXPECT_NEAR(out[1], 0.0f, 1e-3f);
  EXPECT_NEAR(out[2], std::sqrt(1000.0f * 1000.0f + 500.0f * 500.0f), 0.05f);
}

// ---- frames you can look at -----------------------------------------------------------

// Two lines of five and the goalies, the referee at centre, the puck near
// the +z blue line.
void arrange() {
  const float place[13][2] = {{0, -4100},    {-600, -1800}, {600, -1800}, {-1200, 200},  {0, 600},
                              {1200, 300},   {0, 4100},     {-700, 2200}, {700, 1900},   {-1300, 800},
                              {100, 1200},   {1300, 1000},  {-300, 0}};
  for (int32_t n = 0; n < 13; ++n) PMSetPosition(PMModel(n), place[n][0], 0.0f, place[n][1]);
  RMSetPuckPos(150.0f, 0.0f, 1300.0f, 0.0f, 20.0f, 0.0f);
}

struct ShotCase {
  const char* shot;
  const char* golden;
};
class GoldenFrame : public FrameTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(GoldenFrame, AnArrangedSceneFromANamedShot) {
  // The arena's archive: the frames show the rink's ice and markings.
  arenatest::installarena(dir_.path());
  setup();
  ASSERT_EQ(rink.loaded, 1);
  arrange();
  scoreboardshown = 1;
  ASSERT_EQ(CAMSetShot(0, CAMFindShot(GetParam().shot)), 1);
  SCNDrawFrame(100);
  DMSelectWindow(scene.views[0].window);
  gfxtest::expectgolden(GetParam().golden, "arena");
  releasewindow();
}

INSTANTIATE_TEST_SUITE_P(Frame, GoldenFrame,
                         ::testing::Values(ShotCase{"broadcast", "scene_broadcast.tga"},
                                           ShotCase{"behind-minus-net", "scene_behind_minus_net.tga"},
                                           // The game cameras, cut onto the puck.
                                           ShotCase{"cam2", "scene_cam2.tga"}, ShotCase{"cam3", "scene_cam3.tga"},
                                           ShotCase{"cam4", "scene_cam4.tga"}, ShotCase{"cam5", "scene_cam5.tga"},
                                           ShotCase{"cam6", "scene_cam6.tga"}, ShotCase{"cam7", "scene_cam7.tga"},
                                           ShotCase{"cam8", "scene_cam8.tga"}, ShotCase{"cam9", "scene_cam9.tga"}),
                         [](const auto& info) {
                           std::string n = info.param.golden;
                           n = n.substr(0, n.find('.'));
                           n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
                           return n;
                         });

TEST_F(FrameTest, TheSameSeedDrawsTheSameReplayFrames) {
  std::vector<std::vector<uint8_t>> runs;
  for (int run = 0; run < 2; ++run) {
    setup();
    arrange();
    RMSetViewMode(2);  // the replay label's colour comes from the engine generator
    seedrandom(1234);
    SCNDrawFrame(100);
    SCNDrawFrame(104);
    runs.push_back(viewpixels());
    RMShutdown3DScene();
  }
  EXPECT_EQ(runs[0], runs[1]);
}

// Pixels of the main view within the box x0 <= x < x1, y0 <= y < y1 whose
// colour lies within 40 of rgb in every channel.
int64_t nearcolour(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  uint8_t palette[768];
  getpalettergb(0, 256, palette);
  int64_t n = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const uint8_t* c = palette + 3 * d.window->pixelbase[d.window->rowtable[y] + x];
      const int32_t want[3] = {static_cast<int32_t>(rgb >> 16 & 0xFF), static_cast<int32_t>(rgb >> 8 & 0xFF),
                               static_cast<int32_t>(rgb & 0xFF)};
      bool close = true;
      for (int32_t k = 0; k < 3; ++k) close = close && std::abs(c[k] - want[k]) <= 40;
      n += close;
    }
  return n;
}

// With the data set's whole arena the scene shows the scoreboard from its
// set-up on, the arena hands its clock "TIME" over, and a view aimed at the
// board's camera target finds the board there: the face's amber digits and
// blue frame round the middle of the view, none of them far from it.
// With "Crowd GFX" on, the stands rise behind the boards from the broadcast
// shot: the seated people's shirts (the crowd's red and blue) fill the upper
// part of the view, which is plain surround without the crowd.
TEST_F(FrameTest, TheCrowdFillsTheStandsBehindTheBoards) {
  arenatest::installarena(dir_.path());
  gSettings.crowd_gfx = 1;
  setup();
  ASSERT_NE(arena.crowd, nullptr);
  ASSERT_GE(arena.crowdparts[0], 0);
  arrange();
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  const std::vector<std::string> t = frame(100);
  EXPECT_NE(indexof(t, "ARENACrowd lowercrd"), -1);
  EXPECT_NE(indexof(t, "ARENACrowd highcrd"), -1);
  DMSelectWindow(scene.views[0].window);
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  EXPECT_GT(nearcolour(0, 0, d.visiblewidth, d.visibleheight / 3, 0xC01010), 200);
  EXPECT_GT(nearcolour(0, 0, d.visiblewidth, d.visibleheight / 3, 0x1030C0), 200);
  gfxtest::expectgolden("scene_crowd.tga", "arena");
  releasewindow();
}

// With the board advertisements and the glass on, the boards' and the
// glass's top edges are thin lines along the boards: from the broadcast
// shot the view still shows the stands, a rink of ice with its red and blue
// lines, and the advertisements are drawn textured.
TEST_F(FrameTest, TopEdgesAndAdvertisementsLeaveTheIceTheLinesAndTheCrowdInView) {
  arenatest::installarena(dir_.path());
  gSettings.crowd_gfx = 1;
  setup();
  arrange();
  GraphicDetails[GD_BOARDADS] = 1;
  GraphicDetails[GD_GLASS] = 1;
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  const std::vector<std::string> t = frame(100);
  int32_t ads = 0;
  for (const std::string& e : t) ads += e.rfind("ARENAAdvert ", 0) == 0;
  EXPECT_GT(ads, 0);
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  const int32_t w = d.visiblewidth, h = d.visibleheight;
  EXPECT_GT(nearcolour(0, 0, w, h / 3, 0xC01010), 200);
  EXPECT_GT(nearcolour(0, 0, w, h / 3, 0x1030C0), 200);
  int64_t ice = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t p = d.window->pixelbase[d.window->rowtable[y] + x];
      ice += p >= 232 && p <= 239;
    }
  EXPECT_GT(ice, static_cast<int64_t>(w) * h / 4);
  EXPECT_GT(nearcolour(0, h / 3, w, h, 0xC81E28), 300);
  EXPECT_GT(nearcolour(0, h / 3, w, h, 0x1E3CC8), 300);
}

// From high above the ice (the rafters shot over a puck in the +x half)
// every board faces the camera: the ice reaches the +x board's line and no
// farther, and the stands lie beyond it in the view, drawn before the
// boards and never over the ice.
TEST_F(FrameTest, FromHighAboveTheIceEndsAtTheBoardsAndTheStandsLieBeyond) {
  arenatest::installarena(dir_.path());
  gSettings.crowd_gfx = 1;
  setup();
  arrange();
  RMSetPuckPos(1200.0f, 0.0f, 1300.0f, 0.0f, 20.0f, 0.0f);
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("rafters")), 1);
  frame(100);
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  auto pixelat = [&d](float x, float z, int32_t* sx) -> int32_t {
    const float p[3] = {x, 0.0f, z};
    float cam[3];
    int32_t screen[2];
    if (!RMPointInFront(p, cam, screen)) return -1;
    if (screen[0] < 0 || screen[1] < 0 || screen[0] >= d.visiblewidth || screen[1] >= d.visibleheight) return -1;
    *sx = screen[0];
    return d.window->pixelbase[d.window->rowtable[screen[1]] + screen[0]];
  };
  const auto ice = [](int32_t p) { return p >= 232 && p <= 239; };
  int32_t inside = 0, outside = 0;
  for (float z : {600.0f, 1800.0f, 2600.0f}) {
    SCOPED_TRACE(z);
    // 60 inside the boards' line: ice (the top edges are thinner than that
    // from this height); 60 outside it: no ice.
    const int32_t in = pixelat(arena.maxx - 60.0f, z, &inside), out = pixelat(arena.maxx + 60.0f, z, &outside);
    ASSERT_NE(in, -1);
    ASSERT_NE(out, -1);
    EXPECT_TRUE(ice(in)) << in;
    EXPECT_FALSE(ice(out)) << out;
  }
  // The stands' shirts fill the part of the view beyond the boards.
  const int32_t x0 = outside > inside ? outside : 0, x1 = outside > inside ? d.visiblewidth : outside;
  EXPECT_GT(nearcolour(x0, 0, x1, d.visibleheight, 0xC01010), 200);
  EXPECT_GT(nearcolour(x0, 0, x1, d.visibleheight, 0x1030C0), 200);
}

// The roof from behind the -z net with the crowd on: the ceiling and the
// rafters before everything, the banner over the far end after the scene
// objects; from above the rafters, the rafters come after the objects too.
TEST_F(FrameTest, TheRoofIsDrawnRoundTheSceneByTheCamerasHeight) {
  arenatest::installarena(dir_.path());
  gSettings.crowd_gfx = 1;
  setup();
  ASSERT_NE(arena.roof, nullptr);
  arrange();
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("behind-minus-net")), 1);
  std::vector<std::string> t = frame(100);
  const int64_t near = indexof(t, "ARENADrawNearSide");
  ASSERT_NE(near, -1);
  EXPECT_LT(indexof(t, "ARENARoof roof"), indexof(t, "ARENADrawCrowd"));
  EXPECT_LT(indexof(t, "ARENARoof rafters"), indexof(t, "ARENADrawCrowd"));
  EXPECT_GT(indexof(t, "ARENARoof bnnr"), near);
  DMSelectWindow(scene.views[0].window);
  gfxtest::expectgolden("scene_roof.tga", "arena");
  releasewindow();
  const float above[3] = {0.0f, 6000.0f, -600.0f};
  CAMSetFixed(0, above);
  t = frame(104);
  EXPECT_GT(indexof(t, "ARENARoof rafters"), indexof(t, "ARENADrawNearSide"));
  // Without the crowd option no roof.
  GraphicDetails[GD_CROWD] = 0;
  t = frame(108);
  EXPECT_EQ(indexof(t, "ARENADrawRoof"), -1);
}

// See-through glass in software: with the "Glass" option the glass of the
// boards facing the camera passes the crowd and the ice behind it through the
// desaturated table (glass look 1), so the frame differs from one without
// glass only where the glass stands, and every changed pixel is the
// table's entry for the pixel drawn without it, or that entry under the
// glass's own antialiased top edge.
TEST_F(FrameTest, TheGlassTintsWhatLiesBehindIt) {
  arenatest::installarena(dir_.path());
  gSettings.crowd_gfx = 1;
  setup();
  arrange();
  // Inside the rink every board faces the camera (no glass seen from behind).
  camera(-600.0f, 700.0f, -3000.0f);
  frame(100);
  const std::vector<uint8_t> clear = viewpixels();
  GraphicDetails[GD_GLASS] = 1;
  frame(100);
  const std::vector<uint8_t> glass = viewpixels();
  ASSERT_EQ(clear.size(), glass.size());
  int32_t changed = 0, wrong = 0;
  for (size_t i = 0; i < clear.size(); ++i) {
    if (clear[i] == glass[i]) continue;
    ++changed;
    // Panes that meet share their edge pixels: those pass twice.
    const uint8_t once = arenaremaps[ARENA_DESATURATED][clear[i]];
    const uint8_t twice = arenaremaps[ARENA_DESATURATED][once];
    if (glass[i] == once || glass[i] == twice) continue;
    // The glass's own top edges, antialiased in the white edge table over
    // the tinted pixels.
    bool edge = false;
    for (int32_t k = 0; k < 16 && !edge; ++k) {
      const uint8_t* level = arena.whitetable + AALIAS_LEVELS + 256 * k;
      edge = glass[i] == level[once] || glass[i] == level[twice] || glass[i] == level[clear[i]];
    }
    if (!edge) ++wrong;
  }
  EXPECT_GT(changed, 2000);
  // A few pixels where edges of two panes blend over each other.
  EXPECT_LT(wrong, changed / 500);
  DMSelectWindow(scene.views[0].window);
  gfxtest::expectgolden("scene_glass.tga", "arena");
  releasewindow();
}

// A broken pane is drawn as its shards in its place (software: through
// the glass tables, every sixth shard from the fourth on through the dim
// table, so the frame differs from the whole pane's only inside it); once
// they have fallen the pane lets the ice and crowd through untinted where
// no shard lies; the shards stay after the effect ends, until the glass is
// reset.
int32_t shardsdrawn(const std::vector<std::string>& t) {
  int32_t n = -1;
  for (const std::string& s : t)
    if (s.rfind("ARENAShards ", 0) == 0) n = std::stoi(s.substr(12));
  return n;
}

TEST_F(FrameTest, ABrokenPaneIsDrawnAsItsShards) {
  arenatest::installarena(dir_.path());
  setup();
  arrange();
  camera(0.0f, 700.0f, -3000.0f);
  frame(200);
  const std::vector<uint8_t> clear = viewpixels();
  GraphicDetails[GD_GLASS] = 1;
  EXPECT_EQ(shardsdrawn(frame(200)), -1);
  const std::vector<uint8_t> whole = viewpixels();
  // What changes between two frames of the same tick anyway.
  frame(200);
  const std::vector<uint8_t> noise = viewpixels();
  seedrandom(5);
  ARENAGlassHit(0.0f, 300.0f, 4800.0f, 0.0f);
  ASSERT_EQ(ARENAShardsRunning(), 1);
  ASSERT_EQ(arenastate.shardrecord, 3);
  arenastate.shardstart = 200;
  EXPECT_EQ(shardsdrawn(frame(200)), 108);
  const std::vector<uint8_t> resting = viewpixels();
  // The broken pane's screen box.
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  const OriFace* f = origetface(arena.boardsobject, arenastate.shardface);
  const int32_t* v = orifacevertices(arena.boardsobject, f);
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t* sp = arena.boards->screenpoints + 2 * v[k];
    x0 = std::min(x0, sp[0]);
    x1 = std::max(x1, sp[0]);
    y0 = std::min(y0, sp[1]);
    y1 = std::max(y1, sp[1]);
  }
  ASSERT_LT(x0, x1);
  int32_t changed = 0, outside = 0;
  for (int32_t y = 0; y < d.visibleheight; ++y)
    for (int32_t x = 0; x < d.visiblewidth; ++x) {
      const size_t i = static_cast<size_t>(y * d.visiblewidth + x);
      if (resting[i] == whole[i] || noise[i] != whole[i]) continue;
      ++changed;
      if (x < x0 - 1 || x > x1 + 1 || y < y0 - 1 || y > y1 + 1) ++outside;
    }
  EXPECT_GT(changed, 20);
  EXPECT_EQ(outside, 0);
  // Fallen (still falling at 80 ticks): inside the pane, pixels the whole
  // glass tinted come through as they are without glass.
  frame(280);
  const std::vector<uint8_t> fallen = viewpixels();
  int32_t untinted = 0;
  for (int32_t y = std::max(y0, 0); y < std::min(y1, d.visibleheight); ++y)
    for (int32_t x = std::max(x0, 0); x < std::min(x1, d.visiblewidth); ++x) {
      const size_t i = static_cast<size_t>(y * d.visiblewidth + x);
      untinted += whole[i] != clear[i] && fallen[i] == clear[i];
    }
  EXPECT_GT(untinted, 20);
  // The effect is over after 200 ticks; the shards still lie there.
  EXPECT_GT(shardsdrawn(frame(420)), 0);
  EXPECT_EQ(ARENAShardsRunning(), 0);
  ARENAGlassReset();
  EXPECT_EQ(shardsdrawn(frame(424)), -1);
  // The pane is whole again (what moves elsewhere in the frame between
  // ticks lies outside it).
  const std::vector<uint8_t> again = viewpixels();
  int32_t differ = 0;
  for (int32_t y = std::max(y0 - 1, 0); y <= std::min(y1 + 1, d.visibleheight - 1); ++y)
    for (int32_t x = std::max(x0 - 1, 0); x <= std::min(x1 + 1, d.visiblewidth - 1); ++x) {
      const size_t i = static_cast<size_t>(y * d.visiblewidth + x);
      differ += again[i] != whole[i];
    }
  EXPECT_EQ(differ, 0);
}

// With a back end the shards are flat triangles in their eight colours by
// number.
TEST_F(FrameTest, ABackEndDrawsTheShardsInTheirColours) {
  arenatest::installarena(dir_.path());
  setup(BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  arrange();
  camera(0.0f, 700.0f, -3000.0f);
  seedrandom(5);
  ARENAGlassHit(0.0f, 300.0f, 4800.0f, 4.0f);
  ASSERT_EQ(ARENAShardCount(), 58);
  arenastate.shardstart = 200;
  gfxtest::recorder().calls.clear();
  EXPECT_EQ(shardsdrawn(frame(200)), 58);
  const uint32_t colours[8] = {0x50DCDCDCu, 0x78BEBEBEu, 0x8C787878u, 0x46DCDCDCu,
                               0x32AAAAAAu, 0x5AC8C8C8u, 0x96787878u, 0xB4DCDCDCu};
  int32_t bycolour[8] = {}, black = 0;
  for (const auto& c : gfxtest::recorder().calls)
    for (const HWVertex& hv : c.vertices) {
      for (int32_t k = 0; k < 8; ++k) bycolour[k] += hv.colour == colours[k];
      black += hv.colour == 0u;
    }
  // 58 shards: numbers 0 and 1 modulo 8 eight times, the others seven;
  // three corners each. The puck's four whole panes come again in colour 0.
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(bycolour[k], 3 * (k < 2 ? 8 : 7)) << k;
  EXPECT_GE(black, 12);
}

// Camera flashes start on the crowd's corner faces: none at rate 0; at
// 65535 nearly every visible corner face starts one each frame until the
// 40 slots are used, each on a corner stand (behind the boards' corners,
// above the ice) and gone two frames later once the rate is 0 again.
TEST_F(FrameTest, CrowdFlashesFollowTheRate) {
  arenatest::installarena(dir_.path());
  gSettings.crowd_gfx = 1;
  setup();
  arrange();
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("behind-minus-net")), 1);
  ARENASetFlashRate(0);
  for (int32_t k = 0; k < 5; ++k) frame(100 + 4 * k);
  EXPECT_EQ(ARENALiveFlashes(), 0);
  ARENASetFlashRate(65535);
  frame(200);
  const int32_t first = ARENALiveFlashes();
  EXPECT_GT(first, 4);
  EXPECT_LE(first, 40);
  for (int32_t k = 0; k < 5; ++k) frame(204 + 4 * k);
  EXPECT_LE(ARENALiveFlashes(), 40);
  EXPECT_GT(ARENALiveFlashes(), first / 2);
  for (int32_t n = 0; n < 40; ++n) {
    const float* p = ARENAFlashPosition(n);
    if (p == nullptr) continue;
    EXPECT_GT(std::fabs(p[0]), 2040.0f) << n;
    EXPECT_GT(std::fabs(p[2]), 4800.0f) << n;
    EXPECT_GT(p[1], 0.0f) << n;
  }
  ARENASetFlashRate(0);
  frame(300);
  frame(304);
  EXPECT_EQ(ARENALiveFlashes(), 0);
}

TEST_F(FrameTest, TheArenasScoreboardIsShownWhereItHangs) {
  arenatest::installarena(dir_.path(), true);
  setup();
  ASSERT_EQ(scoreboard.loaded, 1);
  EXPECT_EQ(scoreboardshown, 1);
  EXPECT_NE(scoreboard.clock, nullptr);
  ScoreboardInfo info{};
  info.homegoals = 8;
  info.minutes = 18;
  info.seconds = 38;
  SBSetInfo(reinterpret_cast<const uint8_t*>(&info));
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("scoreboard")), 1);
  const std::vector<std::string> t = frame(100);
  EXPECT_NE(indexof(t, "SBDraw"), -1);
  DMSelectWindow(scene.views[0].window);
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  const int32_t cx = d.visiblewidth / 2, cy = d.visibleheight / 2;
  const int64_t amber = nearcolour(cx - 80, cy - 50, cx + 80, cy + 50, 0xFFB020);
  const int64_t blue = nearcolour(cx - 80, cy - 50, cx + 80, cy + 50, 0x3050C0);
  EXPECT_GT(amber, 40);
  EXPECT_GT(blue, 40);
  EXPECT_EQ(nearcolour(0, 0, d.visiblewidth, d.visibleheight, 0xFFB020), amber);
  gfxtest::expectgolden("scene_scoreboard.tga", "arena");
  releasewindow();
}

// A match between two national teams shows their flags under the roof: from
// above the -x boards, looking up across the rink, the flag of side 1 hangs
// over the far stands. The frame with the sides' team values
// 26 and 45 differs from the one without flags in a small patch only, and
// most of the changed pixels take colours of side 1's flag picture; in
// software and through the recording
// back end alike.
struct FlagFrameCase {
  const char* name;
  int32_t device;
};
class FlagFrame : public FrameTest, public ::testing::WithParamInterface<FlagFrameCase> {
 protected:
  void TearDown() override {
    ARENAResetState();
    TXPReset(nullptr);
    FrameTest::TearDown();
  }
  // The frame's pixels as 0xRRGGBB.
  std::vector<uint32_t> shot(int32_t home, int32_t away) {
    ARENASetTeamValue(0, home);
    ARENASetTeamValue(1, away);
    arenatest::installarena(dir_.path(), true);
    gSettings.crowd_gfx = 1;
    setup(GetParam().device);
    std::vector<uint32_t> out;
    if (HasFatalFailure()) return out;
    GraphicDetails[GD_CROWD] = 1;
    roofflag = 1;
    palettemanager.level = 0x10000;
    // The puck beside the flag draws the camera's aim up to it.
    RMSetPuckPos(3000.0f, 2400.0f, 700.0f, 0.0f, 20.0f, 0.0f);
    camera(-1000.0f, 1800.0f, 0.0f);
    SCNDrawFrame(100);
    if (GetParam().device != 0) {
      for (uint32_t c : gfxtest::recorder().image) out.push_back(c & 0xFFFFFFu);
    } else {
      uint8_t palette[768];
      getpalettergb(0, 256, palette);
      for (uint8_t p : viewpixels()) {
        const uint8_t* c = palette + 3 * p;
        out.push_back(uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]);
      }
      width_ = displaymanager.slots[scene.views[0].window].visiblewidth;
    }
    // Side 1's flag colours: its pixels through its own colours, or in
    // software (where the palette manager has remapped its pixels) through
    // the palette.
    flagcolours_.clear();
    if (const uint8_t* flag = arena.teamflag[1]) {
      uint32_t clut[256];
      if (GetParam().device != 0) {
        std::memcpy(clut, getclutptr(flag, clut), sizeof clut);
      } else {
        uint8_t palette[768];
        getpalettergb(0, 256, palette);
        for (int32_t i = 0; i < 256; ++i)
          clut[i] = uint32_t{palette[3 * i]} << 16 | uint32_t{palette[3 * i + 1]} << 8 | palette[3 * i + 2];
      }
      bool used[256] = {};
      for (int32_t k = 0; k < shapewidth(flag) * shapeheight(flag); ++k) used[shapepixels(flag)[k]] = true;
      for (int32_t i = 0; i < 256; ++i)
        if (used[i]) flagcolours_.push_back(clut[i] & 0xFFFFFFu);
    }
    RMShutdown3DScene();
    ARENAFree();
    return out;
  }
  bool flagcolour(uint32_t c) const {
    for (uint32_t f : flagcolours_) {
      bool close = true;
      for (int32_t k = 0; k < 24; k += 8)
        close = close && std::abs(static_cast<int32_t>(c >> k & 0xFF) - static_cast<int32_t>(f >> k & 0xFF)) <= 40;
      if (close) return true;
    }
    return false;
  }
  int32_t width_ = 640;
  std::vector<uint32_t> flagcolours_;
};

TEST_P(FlagFrame, NationalTeamsFlagsHangUnderTheRoof) {
  const std::vector<uint32_t> plain = shot(0, 0);
  const std::vector<uint32_t> flagged = shot(26, 45);
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(flagged.size(), plain.size());
  ASSERT_FALSE(flagcolours_.empty());
  int32_t changed = 0, coloured = 0;
  int32_t x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] == flagged[i]) continue;
    ++changed;
    coloured += flagcolour(flagged[i]);
    const int32_t x = static_cast<int32_t>(i) % width_, y = static_cast<int32_t>(i) / width_;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  const int32_t height = static_cast<int32_t>(plain.size()) / width_;
  EXPECT_GT(changed, 40);
  EXPECT_GT(coloured, changed / 2);
  // One small patch: the flag, nothing else.
  EXPECT_LT(x1 - x0, width_ / 4);
  EXPECT_LT(y1 - y0, height / 6);
}
INSTANTIATE_TEST_SUITE_P(Devices, FlagFrame,
                         ::testing::Values(FlagFrameCase{"software", 0}, FlagFrameCase{"recordingBackEnd", BACKEND_GLIDE}),
                         [](const ::testing::TestParamInfo<FlagFrameCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace scenetest
