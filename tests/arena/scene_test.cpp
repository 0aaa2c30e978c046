// The scene manager: the object table, the view mode, the point and box
// tests, the set-up and tear-down traced over the stand-ins and a recording
// back end, and the extra viewports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arena/camera_shots.h"
#include "arena/cameras.h"
#include "match/objects.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

// Labels in the order the draw callbacks ran. Nothing in the fixture empties it, so a test clears
// it right before the walk it wants to look at.
std::vector<std::string> drawn;
// The object's user pointer is read as a C string, so an object registered with this callback must
// carry a label there; a null one would break the string's construction.
void drawnamed(void* user) { drawn.push_back(static_cast<const char*>(user)); }

// The name is a fixed array that a long name can fill without a terminator, so the length is
// bounded by the array's size rather than found by the zero alone.
std::string nameof(const SceneObject& o) { return std::string(o.name, strnlen(o.name, sizeof o.name)); }

class SceneTable : public SceneTest {};

// Players take table places 0 to 12 and the puck place 13. Positions are compared as addresses: an
// entry points at the model's own position, so it follows a moving player without being updated.
TEST_F(SceneTable, TheSetUpEntersThirteenPlayersAndThePuckWithIdsOneApart) {
  RMInit3DScene(nullptr);
  ASSERT_EQ(scene.count, 14);
  for (int32_t i = 0; i < 13; ++i) {
    EXPECT_EQ(nameof(scene.objects[i]), "player") << i;
    EXPECT_EQ(scene.objects[i].type, RMT_PLAYER);
    EXPECT_EQ(scene.objects[i].user, PMModel(i));
    EXPECT_EQ(scene.objects[i].position, PMModel(i)->position);
  }
  EXPECT_EQ(nameof(scene.objects[13]), "puck");
  EXPECT_EQ(scene.objects[13].type, RMT_PUCK);
  EXPECT_EQ(scene.objects[13].position, ARENAPuckPosition());
  EXPECT_EQ(scene.objects[13].user, nullptr);
  // Ids are compared with their neighbours and not with fixed numbers, so the test doesn't depend
  // on where the id counter starts.
  for (int32_t i = 1; i < 14; ++i) EXPECT_EQ(scene.objects[i].id, scene.objects[i - 1].id + 1);
  // The draw order holds pointers into the table, and straight after set-up it runs in table
  // order.
  for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(scene.draworder[i], &scene.objects[i]);
}

TEST_F(SceneTable, RemovingTheFirstOfThreeKeepsTheOthersInOrderWithTheirIds) {
  const int32_t a = RMAddObject("a", nullptr, nullptr, nullptr, RMT_EFFECT, nullptr);
  const int32_t b = RMAddObject("b", nullptr, nullptr, nullptr, RMT_EFFECT, nullptr);
  const int32_t c = RMAddObject("c", nullptr, nullptr, nullptr, RMT_EFFECT, nullptr);
  // A sort left the draw order reversed; a removal gives the table order.
  std::swap(scene.draworder[0], scene.draworder[2]);
  // The entries behind the removed one move down a place, so "b" goes from index 1 to 0. An index
  // held across a removal therefore names another object, while the id stays good.
  RMRemoveObject(a);
  ASSERT_EQ(scene.count, 2);
  EXPECT_EQ(nameof(scene.objects[0]), "b");
  EXPECT_EQ(scene.objects[0].id, b);
  EXPECT_EQ(nameof(scene.objects[1]), "c");
  EXPECT_EQ(scene.objects[1].id, c);
  EXPECT_EQ(scene.draworder[0], &scene.objects[0]);
  EXPECT_EQ(scene.draworder[1], &scene.objects[1]);
  // The place behind the last object is cleared, so no pointer to a table entry that has gone out
  // of use stays in the draw order.
  EXPECT_EQ(scene.draworder[2], nullptr);
  EXPECT_EQ(RMFindObject(a), nullptr);
}

TEST_F(SceneTable, AFortyFirstAddIsRefusedAndAnUnknownRemovalChangesNothing) {
  int32_t first = 0;
  for (int32_t i = 0; i < 40; ++i) {
    const int32_t id = RMAddObject("x", nullptr, nullptr, nullptr, RMT_EFFECT, nullptr);
    if (i == 0) first = id;
    ASSERT_GE(id, 0);
  }
  EXPECT_EQ(RMAddObject("late", nullptr, nullptr, nullptr, RMT_EFFECT, nullptr), RM_NOOBJECT);
  EXPECT_EQ(scene.count, 40);
  EXPECT_EQ(nameof(scene.objects[39]), "x");
  // Three ids that no object holds: the refusal value, the id the next successful add will get,
  // and the one just below the first.
  for (int32_t unknown : {RM_NOOBJECT, first + 40, first - 1}) {
    RMRemoveObject(unknown);
    EXPECT_EQ(scene.count, 40) << unknown;
  }
  EXPECT_EQ(scene.objects[0].id, first);
  // The next id after a refusal is still new.
  RMRemoveObject(first);
  // The forty accepted adds took first to first + 39 and the refused one used up no id, so the
  // next is first + 40. The freed id isn't handed out again.
  EXPECT_EQ(RMAddObject("y", nullptr, nullptr, nullptr, RMT_EFFECT, nullptr), first + 40);
}

// Seven characters fit whole, ten are cut to the first eight, and a null name is stored as an
// empty one.
TEST_F(SceneTable, NamesAreCopiedBoundedToEightCharacters) {
  RMAddObject("netfrnt", nullptr, nullptr, nullptr, RMT_ARENA, nullptr);
  RMAddObject("frostelXYZ", nullptr, nullptr, nullptr, RMT_EFFECT, nullptr);
  RMAddObject(nullptr, nullptr, nullptr, nullptr, RMT_EFFECT, nullptr);
  EXPECT_EQ(nameof(scene.objects[0]), "netfrnt");
  EXPECT_EQ(std::string(scene.objects[1].name, 8), "frostelX");
  EXPECT_EQ(nameof(scene.objects[2]), "");
}

// The box is open at its low edge and closed at its high edge: x = -2040 is out, x = 2040 is in,
// and the same goes for z. An object with no position can't be tested against the box, so the
// first argument decides: 1 draws it, 0 leaves it out.
TEST_F(SceneTable, TheBoxTakesItsUpperEdgesAndLeavesItsLowerEdges) {
  // The table keeps the address of a position, not its values, so the array is static and outlives
  // every entry that points into it.
  static const float at[][3] = {{2040.0f, 0, 0}, {-2040.0f, 0, 0}, {0, 0, 4800.0f}, {0, 0, -4800.0f}, {0, 0, 0}};
  static const char* names[] = {"x=2040", "x=-2040", "z=4800", "z=-4800", "centre"};
  for (int i = 0; i < 5; ++i) RMAddObject("p", at[i], nullptr, drawnamed, RMT_PLAYER, const_cast<char*>(names[i]));
  RMAddObject("free", nullptr, nullptr, drawnamed, RMT_EFFECT, const_cast<char*>("free"));
  drawn.clear();
  RMDrawObjectsInBox(1, -2040, 2040, -4800, 4800);
  EXPECT_EQ(drawn, (std::vector<std::string>{"x=2040", "z=4800", "centre", "free"}));
  drawn.clear();
  RMDrawObjectsInBox(0, -2040, 2040, -4800, 4800);
  EXPECT_EQ(drawn, (std::vector<std::string>{"x=2040", "z=4800", "centre"}));
}

TEST_F(SceneTable, APointIsInFrontOnlyBeyondTheNearDistance) {
  RMInit3DScene(nullptr);
  // The two points below are chosen for a near distance of exactly 100; with another value they
  // would no longer lie on and just beyond the limit.
  ASSERT_FLOAT_EQ(view.nearz, 100.0f);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float camera[3] = {10.0f, 20.0f, 30.0f};
  // With the identity matrix the camera-space point is simply the point minus the camera position.
  // The first gives z = 130 - 30 = 100, which equals the near distance and doesn't count as in
  // front; the second gives (3, 0, 100.5), which does.
  setcameramatrix(identity);
  setcamerapos(camera);
  const float at100[3] = {10.0f, 20.0f, 130.0f};
  const float at1005[3] = {13.0f, 20.0f, 130.5f};
  float out[3];
  EXPECT_EQ(RMPointInFront(at100, out, nullptr), 0);
  EXPECT_EQ(RMPointInFront(at1005, out, nullptr), 1);
  EXPECT_FLOAT_EQ(out[0], 3.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 100.5f);
}

struct ModeCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  // Applied from left to right; the flags are checked only after the last one. The list can't be
  // empty, because the test reads its last element.
  std::vector<int32_t> modes;
  int32_t noheads, replaylabel, nonameplate, crowdstill;
};

class ViewModes : public SceneTest, public ::testing::WithParamInterface<ModeCase> {};

// The flags must depend on the last mode alone. In the row {0, 2}, mode 0 turns noheads on and
// mode 2 has to turn it off again; if the flags merely added up, noheads would still be 1.
TEST_P(ViewModes, EveryModeChangeClearsTheFourFlagsFirst) {
  for (int32_t m : GetParam().modes) RMSetViewMode(m);
  EXPECT_EQ(scene.noheads, GetParam().noheads);
  EXPECT_EQ(scene.replaylabel, GetParam().replaylabel);
  EXPECT_EQ(scene.nonameplate, GetParam().nonameplate);
  EXPECT_EQ(scene.crowdstill, GetParam().crowdstill);
  EXPECT_EQ(scene.viewmode, GetParam().modes.back());
}

INSTANTIATE_TEST_SUITE_P(Scene, ViewModes,
                         ::testing::Values(ModeCase{"NoHeads", {0}, 1, 0, 0, 0},
                                           ModeCase{"Replay", {2}, 0, 1, 1, 0},
                                           ModeCase{"StillCrowdAfterReplay", {2, 3}, 0, 1, 1, 1},
                                           ModeCase{"NormalAfterAll", {0, 3, 1}, 0, 0, 0, 0},
                                           ModeCase{"ReplayAfterNoHeads", {0, 2}, 0, 1, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- set-up and tear-down -----------------------------------------------------------

TEST_F(SceneTest, TheSetUpRunsItsStepsAndProgressInOrder) {
  int32_t block[RM_PARAMWORDS];
  std::memcpy(block, RMSceneTemplate(), sizeof block);
  block[RMP_MASK0] = 7;  // side 0 has a mask, side 1 none
  block[RMP_UNIFORM0] = 21;
  block[RMP_UNIFORM1] = 34;
  block[RMP_ARENA] = 12;
  RMInit3DScene(block);
  // The list is compared whole, so an extra, lacking or moved call fails. The block's values can
  // be followed through it: 12 in ARENALoad, 21 and 34 in InitPlayers, 7 in the single PMLoadMask.
  // The camera calls come in four like groups, one for each slot.
  const std::vector<std::string> want = {
      "MUShowProgress 5", "tasks", "MUShowProgress 15", "ARENALoad 12 1", "SBLoadFlag 30", "MUShowProgress 35",
      "tasks", "ARENATakeClipBounds", "MUShowProgress 50", "tasks", "InitPlayers 13 21 34", "tasks",
      "MUShowProgress 65", "PMLoadMask 0 7", "tasks", "MUShowProgress 80", "tasks", "PMSetFace 12 1037",
      "PMResetMaterials", "ARENAFinishColours", "MUShowProgress 90", "AICLoad", "CAMInit", "CAMSelect 0 2",
      "CAMSetParam 12", "CAMTransition 2 0", "CAMSelect 1 2", "CAMSetParam 12", "CAMTransition 2 0",
      "CAMSelect 2 2", "CAMSetParam 12", "CAMTransition 2 0", "CAMSelect 3 2", "CAMSetParam 12",
      "CAMTransition 2 0", "PARTLoad", "tasks", "MUShowProgress 95"};
  // Checked before the test calls the camera functions itself, since those names appear in the
  // trace as well.
  EXPECT_EQ(trace(), want);
  EXPECT_EQ(std::memcmp(scene.params, block, sizeof block), 0);
  EXPECT_EQ(active3d, nullptr);
  EXPECT_EQ(scene.lastframe, -1);
  EXPECT_EQ(scene.extraviews, 0);
  EXPECT_EQ(roofflag, 1);
  // The palette ranges of the scene.
  ASSERT_GE(scene.renderrange, 0);
  // The three ranges join without gap or overlap: 0 to 231, 232 to 239, then 240 to 251.
  EXPECT_EQ(paletteranges[scene.renderrange].first, 0);
  EXPECT_EQ(paletteranges[scene.renderrange].count, 232);
  EXPECT_EQ(paletteranges[scene.icerange].first, 232);
  EXPECT_EQ(paletteranges[scene.icerange].count, 8);
  EXPECT_EQ(paletteranges[scene.marksrange].first, 240);
  EXPECT_EQ(paletteranges[scene.marksrange].count, 12);
  // The four views show their cameras, each cut to "High Center 1". The
  // puck copy handed over as parameter 12 changes nothing (targets go by
  // id): a camera follows the scene's puck copy once it is aimed at it.
  for (int32_t slot = 0; slot < CAM_SLOTS; ++slot) {
    EXPECT_FALSE(CAMShotPinned(slot)) << slot;
    EXPECT_STREQ(CAMSlot(slot).shown.name, "High Center 1") << slot;
    EXPECT_EQ(CAMSlot(slot).shown.transitionstate, CAMS_IDLE) << slot;
    EXPECT_EQ(CAMSlot(slot).shown.targets[0], CAMT_NONE) << slot;
  }
  RMSetPuckPos(100.0f, 2.0f, -300.0f, 0.0f, 20.0f, 0.0f);
  // CAMSetParam and CAMTransition take no slot, so the slot has to be selected first, and the new
  // target is set before the transition that brings it into use.
  CAMSelect(3, 2);
  CAMSetParam(PARM_TARGET_ID, CAMT_PUCK);
  CAMTransition(2, 0);
  EXPECT_FLOAT_EQ(CAMGetTargetPoint(3)[0], 100.0f);
  EXPECT_FLOAT_EQ(CAMGetTargetPoint(3)[2], -300.0f);
  float pos[3], pitch, heading, fifth, fov;
  CAMGetViewParams(3, pos, &pitch, &heading, &fifth, &fov);
  // The puck plus the offset (0, 3500, -2300), kept inside the mode's box,
  // which has no width and lies at height 6000.
  EXPECT_FLOAT_EQ(pos[0], 0.0f);
  EXPECT_FLOAT_EQ(pos[1], 6000.0f);
  // Traced from the puck at (100, 2, -300): x is pulled to 0 by the box without width, y = 2 +
  // 3500 = 3502 is raised to 6000, and z = -300 - 2300 = -2600 passes unchanged.
  EXPECT_FLOAT_EQ(pos[2], -2600.0f);
}

TEST_F(SceneTest, DetailSwitchesComeFromTheSettingsAndAllAreOnWithABackEnd) {
  gSettings.ice_texture = 1;
  gSettings.names = 1;
  RMInit3DScene(nullptr);
  EXPECT_EQ(GraphicDetails[GD_ICETEXTURE], 1);
  EXPECT_EQ(GraphicDetails[GD_NAMES], 1);
  EXPECT_EQ(GraphicDetails[GD_ICELOGOS], 0);
  EXPECT_EQ(GraphicDetails[GD_CROWD], 0);
  EXPECT_EQ(GraphicDetails[GD_CENTRECIRCLE], 1);
  RMShutdown3DScene();
  // The recorder has to be in its row before the set-up, which starts the back end that the
  // block's device names.
  gfxtest::installrecorder(BACKEND_GLIDE);
  int32_t block[RM_PARAMWORDS];
  std::memcpy(block, RMSceneTemplate(), sizeof block);
  block[RMP_DEVICE] = BACKEND_GLIDE;
  RMInit3DScene(block);
  // Only two settings were turned on above, so the other switches show that a back end overrides
  // the settings.
  for (int32_t d = 1; d < GD_COUNT; ++d) EXPECT_EQ(GraphicDetails[d], 1) << d;
}

TEST_F(SceneTest, TearDownEmptiesTheTableAndASecondSetUpGivesNewIds) {
  RMInit3DScene(nullptr);
  RMOpenMainView();
  const int32_t firstid = scene.objects[0].id;
  RMAddObject("KAPOW", nullptr, nullptr, nullptr, RMT_EFFECT, nullptr);
  ASSERT_NE(RMOpenViewport(10, 10, 150, 100), 0);
  // Drops the calls of the set-up, so that the comparison below sees those of the shutdown alone.
  cleartrace();
  RMShutdown3DScene();
  EXPECT_EQ(trace(), (std::vector<std::string>{"ARENAFree", "PMFree", "AICFree", "PARTFree"}));
  EXPECT_EQ(scene.count, 0);
  for (const SceneObject* o : scene.draworder) EXPECT_EQ(o, nullptr);
  for (const SceneView& v : scene.views) EXPECT_EQ(v.flags, 0);
  EXPECT_EQ(scene.extraviews, 0);
  EXPECT_EQ(displaymanager.slots, nullptr);
  EXPECT_EQ(playermodels[0], nullptr);
  // Nothing left to walk.
  drawn.clear();
  // A box this large, with objects lacking a position let in as well, would draw anything still in
  // the table.
  RMDrawObjectsInBox(1, -1e9f, 1e9f, -1e9f, 1e9f);
  EXPECT_TRUE(drawn.empty());

  RMInit3DScene(nullptr);
  ASSERT_EQ(scene.count, 14);
  EXPECT_EQ(nameof(scene.objects[0]), "player");
  EXPECT_EQ(nameof(scene.objects[13]), "puck");
  EXPECT_EQ(scene.objects[0].id, firstid + 15);  // 14 set up, one burst, then new ids
  // The puck is the fourteenth object of the new set-up: firstid + 15 + 13.
  EXPECT_EQ(scene.objects[13].id, firstid + 28);
}

// ---- the back-end start ---------------------------------------------------------------

struct DetectSeen {
  // The start values match none of the expected ones, so a detection that never ran can't pass for
  // one that did.
  int32_t detect = -1, accelerator = -1;
  std::string splash, gamma, video24, plug;
  bool plugset = true;
};
DetectSeen seen;
// The recorder's own detection, which watchingdetect calls at its end; installwatched must have
// filled it in before a scene starts the back end.
int32_t (*recorderdetect)() = nullptr;

// Tells a variable that isn't set from one set to an empty string.
std::string envof(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "(unset)";
}

// Notes the settings and the environment at the moment of detection, as the start changes some of
// them again afterwards, then hands back the recorder's result.
int32_t watchingdetect() {
  seen.detect = gSettings.detect_3d;
  seen.accelerator = gSettings.accelerator_3d;
  seen.splash = envof("FX_GLIDE_NO_SPLASH");
  seen.gamma = envof("SST_GAMMA");
  seen.video24 = envof("SST_VIDEO_24BPP");
  seen.plug = envof("FX_GLIDE_SHAMELESS_PLUG");
  return recorderdetect();
}

// The recording back end in the device's row, detection watched.
void installwatched(int32_t device) {
  gfxtest::installrecorder(device);
  BackEndOps ops = backendrow(device);
  // Taken before the row is changed; read afterwards, it would be watchingdetect itself, which
  // would then call itself without end.
  recorderdetect = ops.hwdetect;
  ops.hwdetect = watchingdetect;
  setbackendrow(device, ops);
  seen = DetectSeen{};
}

class BackEndStart : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    for (const char* n : {"FX_GLIDE_SHAMELESS_PLUG", "FX_GLIDE_NO_SPLASH", "SST_GAMMA", "SST_VIDEO_24BPP"}) {
      // The environment belongs to the whole process and outlives the test. The value is copied at
      // once, because the pointer from getenv may not survive a later setenv.
      const char* v = std::getenv(n);
      saved_.push_back({n, v != nullptr ? v : "", v != nullptr});
    }
  }
  void TearDown() override {
    for (const auto& s : saved_) {
      // A variable that wasn't set before is removed, not set to an empty string, which a reader
      // of the environment could tell apart.
      if (s.set) setenv(s.name, s.value.c_str(), 1);
      else unsetenv(s.name);
    }
    SceneTest::TearDown();
  }
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved_;
};

TEST_F(BackEndStart, GlideRecordsSoftwareBeforeDetectionAndTheDeviceAfter) {
  setenv("FX_GLIDE_SHAMELESS_PLUG", "1", 1);
  setenv("SST_VIDEO_24BPP", "kept", 1);
  installwatched(BACKEND_GLIDE);
  // Starts at 1 so that the 0 seen during detection can only have been written by the start
  // itself.
  gSettings.accelerator_3d = 1;
  int32_t block[RM_PARAMWORDS];
  std::memcpy(block, RMSceneTemplate(), sizeof block);
  block[RMP_DEVICE] = BACKEND_GLIDE;
  RMInit3DScene(block);
  EXPECT_EQ(seen.detect, 1);
  EXPECT_EQ(seen.accelerator, 0);
  EXPECT_EQ(seen.splash, "1");
  EXPECT_EQ(seen.gamma, "1.0");
  // A value already in the environment is kept, whereas the plug variable, set to "1" above, is
  // gone by the time detection runs.
  EXPECT_EQ(seen.video24, "kept");
  EXPECT_EQ(seen.plug, "(unset)");
  EXPECT_EQ(envof("SST_RGAMMA"), "1.0");
  EXPECT_EQ(gSettings.detect_3d, 0);
  EXPECT_EQ(gSettings.install_3d, 1);
  EXPECT_EQ(gSettings.accelerator_3d, 1);
  // The store has the outcome too.
  uint32_t stored = 9;
  ASSERT_TRUE(plat::settings_get_dword(store_, plat::kGameSettingsKey, "3D Detect", stored));
  EXPECT_EQ(stored, 0u);
  ASSERT_NE(active3d, nullptr);
  const std::vector<std::string> names = gfxtest::slotnames();
  // Only the first eight calls are fixed here; whatever the scene asks of the back end later may
  // change without failing this test.
  const std::vector<std::string> start(names.begin(), names.begin() + 8);
  EXPECT_EQ(start, (std::vector<std::string>{"hwdetect", "hwdescribe", "hwinit", "hwselectdevice", "hwsetvideomode",
                                             "hwsetstate", "hwsetstate", "hwsetstate"}));
  const auto states = gfxtest::callsof("hwsetstate");
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[0]->args, (std::vector<int64_t>{HWSTATE_SWAPINTERVAL, 0}));
  EXPECT_EQ(states[1]->args, (std::vector<int64_t>{HWSTATE_DEPTH, 1}));
  EXPECT_EQ(states[2]->args, (std::vector<int64_t>{HWSTATE_FILTER, 1}));
}

TEST_F(BackEndStart, TheSecondDeviceIsRecordedAsItselfAndSetsNoGlideEnvironment) {
  // Cleared first, so that finding it set at detection would mean the Glide branch had run for
  // this device.
  unsetenv("FX_GLIDE_NO_SPLASH");
  installwatched(BACKEND_POWERVR);
  int32_t block[RM_PARAMWORDS];
  std::memcpy(block, RMSceneTemplate(), sizeof block);
  block[RMP_DEVICE] = BACKEND_POWERVR;
  RMInit3DScene(block);
  EXPECT_EQ(seen.accelerator, 0);
  EXPECT_EQ(seen.splash, "(unset)");
  EXPECT_EQ(gSettings.accelerator_3d, 2);
  EXPECT_NE(active3d, nullptr);
  RMShutdown3DScene();
  EXPECT_EQ(active3d, nullptr);
}

// With the rows reset, the device asked for has nothing behind it. The set-up doesn't fail: it
// goes on without a back end and still enters all 14 objects.
TEST_F(BackEndStart, ARowWithoutABackEndEndsOnSoftware) {
  resetbackends();
  int32_t block[RM_PARAMWORDS];
  std::memcpy(block, RMSceneTemplate(), sizeof block);
  block[RMP_DEVICE] = BACKEND_GLIDE;
  RMInit3DScene(block);
  EXPECT_EQ(active3d, nullptr);
  EXPECT_EQ(scene.count, 14);
}

// ---- extra viewports ----------------------------------------------------------------------

TEST_F(SceneTest, ThreeExtraViewportsAtMost) {
  RMInit3DScene(nullptr);
  RMOpenMainView();
  ASSERT_EQ(scene.views[0].flags, RMV_USED);
  // The result is the view slot, 1 to 3. Slot 0 belongs to the main view, which leaves 0 free to
  // mean that no viewport was opened.
  EXPECT_EQ(RMOpenViewport(10, 10, 150, 100), 1);
  EXPECT_EQ(RMOpenViewport(200, 10, 150, 100), 2);
  EXPECT_EQ(RMOpenViewport(400, 10, 150, 100), 3);
  EXPECT_EQ(RMOpenViewport(400, 200, 150, 100), 0);
  EXPECT_EQ(scene.extraviews, 3);
  EXPECT_EQ(scene.views[1].flags, RMV_USED | RMV_BORDERED);
  const DMWindow& w = displaymanager.slots[scene.views[2].window];
  EXPECT_EQ(w.x, 200);
  EXPECT_EQ(w.y, 10);
  // 150 is rounded down to 37 x 4 = 148.
  EXPECT_EQ(w.visiblewidth, 148);  // a multiple of 4
  EXPECT_EQ(w.visibleheight, 100);
  RMCloseViewport(1);
  EXPECT_EQ(scene.extraviews, 2);
  EXPECT_EQ(scene.views[1].flags, 0);
  RMCloseViewport(1);  // not open: nothing
  RMCloseViewport(0);  // the main view is no viewport
  RMCloseViewport(4);
  EXPECT_EQ(scene.extraviews, 2);
  EXPECT_EQ(scene.views[0].flags, RMV_USED);
  // Slots 2 and 3 are still open, so the new viewport gets slot 1, the one closed above.
  EXPECT_EQ(RMOpenViewport(400, 200, 150, 100), 1);
  RMCloseAllViewports();
  EXPECT_EQ(scene.extraviews, 0);
  for (int32_t slot = 1; slot < RM_VIEWS; ++slot) EXPECT_EQ(scene.views[slot].flags, 0);
  EXPECT_EQ(scene.views[0].flags, RMV_USED);
}

TEST_F(SceneTest, AViewportWhoseWindowCannotBeMadeIsNeitherMarkedNorCounted) {
  RMInit3DScene(nullptr);
  RMOpenMainView();
  ASSERT_EQ(RMOpenViewport(10, 10, 150, 100), 1);
  // Another user takes the display manager's last two windows.
  ASSERT_GE(DMCreateWindow(32, 32, 0x300), 0);
  // The scene still has slots 2 and 3 free, so the refusal that follows comes from the lack of a
  // window and not from the limit on viewports.
  ASSERT_GE(DMCreateWindow(32, 32, 0x300), 0);
  EXPECT_EQ(RMOpenViewport(200, 10, 150, 100), 0);
  EXPECT_EQ(scene.extraviews, 1);
  EXPECT_EQ(scene.views[2].flags, 0);
  EXPECT_EQ(scene.views[3].flags, 0);
}

TEST_F(SceneTest, AViewportWithoutADisplayManagerChangesNothing) {
  // Neither the scene nor the main view has been set up, and the fixture has reset the display
  // manager, so there are no window slots to use.
  EXPECT_EQ(RMOpenViewport(10, 10, 150, 100), 0);
  EXPECT_EQ(scene.extraviews, 0);
  for (const SceneView& v : scene.views) EXPECT_EQ(v.flags, 0);
}

TEST_F(SceneTest, TheMainViewTakesItsPlaceSizeAndZoomFromTheBlock) {
  int32_t block[RM_PARAMWORDS];
  std::memcpy(block, RMSceneTemplate(), sizeof block);
  block[RMP_VIEWX] = 64;
  block[RMP_VIEWY] = 48;
  block[RMP_VISIBLEW] = 512;
  block[RMP_VISIBLEH] = 192;
  block[RMP_ZOOM] = 1;
  block[RMP_SHOW] = 1;
  // RMOpenMainView takes no arguments, so the place, size and zoom must be in the block before the
  // set-up receives it.
  RMInit3DScene(block);
  RMOpenMainView();
  const DMWindow& w = displaymanager.slots[scene.views[0].window];
  EXPECT_EQ(w.x, 64);
  EXPECT_EQ(w.y, 48);
  EXPECT_EQ(w.visiblewidth, 512);
  // 192 / 2 = 96, while the width stays at the full 512.
  EXPECT_EQ(w.visibleheight, 96);  // zoomed: drawn at half height
  EXPECT_NE(w.flags & DMW_ZOOMED, 0u);
  EXPECT_NE(w.flags & DMW_DOUBLED, 0u);
}

}  // namespace
}  // namespace scenetest
