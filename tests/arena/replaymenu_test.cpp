// The replay menu: the free camera's velocities per code sequence, the
// name entry's keys, the camera target ring's colour and depth rules, and a
// headless match in which the menu opens, drives the player and closes
// again without changing where the match ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "test_paths.h"
#include "match/play_fixture.h"

#include "arena/arena_testseam.h"
#include "arena/cameras.h"
#include "arena/camindicator.h"
#include "arena/framedraw.h"
#include "arena/replay.h"
#include "arena/replaymenu.h"
#include "cmn/keyboard.h"
#include "match/hotkeys.h"
#include "match/keypoll.h"
#include "platform/files.h"
#include "shell/resfile.h"
#include "shell/strings.h"
#include "gui/ugi.h"
#include "match/objects.h"

namespace {

// ---- name entry ------------------------------------------------------------------------------

struct NameCase {
  const char* label;
  std::string before;
  int32_t key;
  std::string after;
};

class RPMNameKeys : public ::testing::TestWithParam<NameCase> {};

TEST_P(RPMNameKeys, KeyChangesTheNameAsTheEntryRules) {
  const NameCase& c = GetParam();
  std::string name = c.before;
  const int32_t changed = RPMNameKey(&name, c.key, 14);
  EXPECT_EQ(name, c.after);
  EXPECT_EQ(changed, c.before != c.after ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RPMNameKeys,
    ::testing::Values(NameCase{"Letter", "AB", 'C', "ABC"}, NameCase{"Percent", "AB", '%', "AB"},
                      NameCase{"Backslash", "AB", '\\', "AB"},
                      NameCase{"FifteenthCharacter", "ABCDEFGHIJKLMN", 'O', "ABCDEFGHIJKLMN"},
                      NameCase{"FourteenthCharacter", "ABCDEFGHIJKLM", 'N', "ABCDEFGHIJKLMN"},
                      NameCase{"Backspace", "AB", 8, "A"}, NameCase{"LeftArrow", "AB", 0x4B00, "A"},
                      NameCase{"Delete", "AB", 0x5300, "A"}, NameCase{"BackspaceOnEmpty", "", 8, ""},
                      NameCase{"ControlCharacter", "AB", 7, "AB"}, NameCase{"Latin1", "AB", 0xE4, "AB\xE4"},
                      NameCase{"ScanCode", "AB", 0x4800, "AB"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- target indicator ------------------------------------------------------------------------

TEST(CAMIndicatorColour, GreenOnPuckNetsAndPlayersRedElsewhere) {
  const std::map<int32_t, uint32_t> cases = {
      {0, 0xFF00AA00u},  {1, 0xFF00AA00u},  {2, 0xFF00AA00u},  {22, 0xFF00AA00u}, {34, 0xFF00AA00u},
      {-1, 0xFFAA0000u}, {3, 0xFFAA0000u},  {4, 0xFFAA0000u},  {5, 0xFFAA0000u},  {21, 0xFFAA0000u},
      {35, 0xFFAA0000u},
  };
  for (const auto& [id, colour] : cases) EXPECT_EQ(CAMIndicatorColour(id), colour) << "target " << id;
}

TEST(CAMIndicatorPlace, RingLiesOnTheIceAndIsNotDrawnCloserThan50) {
  SceneCamera cam;  // identity matrix: camera space is world space minus the eye
  cam.position[0] = 100.0f;
  cam.position[1] = 500.0f;
  cam.position[2] = 0.0f;
  struct Case {
    float z;
    int32_t drawn;
  };
  for (const Case c : {Case{49.0f, 0}, Case{50.0f, 1}, Case{800.0f, 1}, Case{-300.0f, 0}}) {
    const float user[3] = {250.0f, 300.0f, c.z};  // an elevated look point
    float p[3] = {-1.0f, -1.0f, -1.0f};
    EXPECT_EQ(CAMIndicatorPlace(cam, user, p), c.drawn) << "z " << c.z;
    EXPECT_EQ(p[0], 250.0f);
    EXPECT_EQ(p[1], 0.0f) << "the ring lies on the ice";
    EXPECT_EQ(p[2], c.z);
  }
  // A camera turned half round: what lay in front now lies behind.
  SceneCamera back;
  back.matrix[0] = -1.0f;
  back.matrix[8] = -1.0f;
  const float user[3] = {0.0f, 0.0f, 800.0f};
  float p[3];
  EXPECT_EQ(CAMIndicatorPlace(back, user, p), 0);
}

// ---- free camera -----------------------------------------------------------------------------

// A code sequence: 'S' one process step, a number a GUI direction code.
struct CamCase {
  const char* label;
  int32_t control;
  std::vector<int32_t> codes;  // -1 is a step
  int32_t axis;
  std::vector<int32_t> velocities;  // the axis's velocity after each step
};

class RPMFreeCamera : public PlayTest, public ::testing::WithParamInterface<CamCase> {
 protected:
  void TearDown() override {
    RPMResetState();
    PlayTest::TearDown();
  }
};

TEST_P(RPMFreeCamera, StepsGiveTheVelocitiesOfTheControlsTable) {
  const CamCase& c = GetParam();
  RPMFreeCamEngage(c.control);
  ASSERT_EQ(RPMFreeCamState().engaged, c.control);
  std::vector<int32_t> seen;
  for (int32_t code : c.codes) {
    if (code < 0) {
      RPMFreeCamStep();
      seen.push_back(RPMFreeCamState().velocity[c.axis]);
    } else {
      EXPECT_EQ(RPMFreeCamDirection(code), 1) << "code " << code;
    }
  }
  EXPECT_EQ(seen, c.velocities);
  RPMFreeCamRelease(c.control);
  const RPMFreeCam& s = RPMFreeCamState();
  EXPECT_EQ(s.engaged, -1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s.velocity[i], 0);
    EXPECT_EQ(s.acceleration[i], 0);
    EXPECT_EQ(s.lower[i], 0);
    EXPECT_EQ(s.upper[i], 0);
  }
}

constexpr int32_t S = -1;
INSTANTIATE_TEST_SUITE_P(
    Sequences, RPMFreeCamera,
    ::testing::Values(
        // Aim: step 1, limit 8; up held then released (acceleration times -4).
        CamCase{"AimUpHoldRelease", RPM_AIM, {4, S, S, S, S, S, S, S, S, S, S, 8, S, S, S}, 1,
                {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 4, 0, 0}},
        // Aim sideways: released, the acceleration is negated.
        CamCase{"AimRightHoldRelease", RPM_AIM, {5, S, S, S, 9, S, S, S, S}, 0, {1, 2, 3, 2, 1, 0, 0}},
        CamCase{"AimLeft", RPM_AIM, {7, S, S, 11, S, S, S}, 0, {-1, -2, -1, 0, 0}},
        // Braking: the opposite code brakes to 0 and no further.
        CamCase{"AimBrake", RPM_AIM, {4, S, S, S, 2, S, S, S, S}, 1, {1, 2, 3, 2, 1, 0, 0}},
        // Zoom: step 2, limit 30; released, 4 against the direction.
        CamCase{"ZoomInRelease", RPM_ZOOM, {4, S, S, S, 8, S, S}, 1, {2, 4, 6, 2, 0}},
        CamCase{"ZoomOutToLimit", RPM_ZOOM, {6, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, 10, S, S}, 1,
                {-2, -4, -6, -8, -10, -12, -14, -16, -18, -20, -22, -24, -26, -28, -30, -30, -26, -22}},
        // Zoom sideways: released, the acceleration is 0 (the velocity holds).
        CamCase{"ZoomSidewaysRelease", RPM_ZOOM, {5, S, S, 9, S, S}, 0, {2, 4, 4, 4}},
        // Orbit: step 2, limit 70; released, 6 against the direction.
        CamCase{"OrbitLeftRelease", RPM_ORBIT, {7, S, S, S, 11, S, S}, 0, {-2, -4, -6, 0, 0}},
        CamCase{"OrbitUpRelease", RPM_ORBIT, {4, S, S, S, S, 8, S, S}, 1, {2, 4, 6, 8, 2, 0}},
        // A release of a direction that is not held changes nothing.
        CamCase{"ReleaseNotHeld", RPM_ORBIT, {4, S, 10, S}, 1, {2, 4}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PlayTest, RPMFreeCameraIdleLeavesDirectionsToTheFocus) {
  for (int32_t code = 0; code <= 11; ++code) EXPECT_EQ(RPMFreeCamDirection(code), 0) << "code " << code;
  RPMFreeCamStep();
  EXPECT_EQ(RPMFreeCamState().velocity[0], 0);
  EXPECT_EQ(RPMFreeCamState().velocity[1], 0);
  RPMResetState();
}

TEST_F(PlayTest, RPMAimShowsTheRingAndStopHidesIt) {
  RPMFreeCamEngage(RPM_AIM);
  EXPECT_EQ(CAMIndicatorShown(), 1);
  EXPECT_TRUE(RPMFreeCamState().running);
  EXPECT_TRUE(CAMHasBackup());
  RPMFreeCamRelease(RPM_AIM);
  EXPECT_EQ(CAMIndicatorShown(), 0) << "the target is not the user point";
  RPMFreeCamEngage(RPM_ZOOM);
  EXPECT_EQ(CAMIndicatorShown(), 0) << "zoom shows no ring";
  RPMFreeCamStop();
  EXPECT_FALSE(RPMFreeCamState().running);
  EXPECT_FALSE(CAMHasBackup()) << "the cut back frees the backup";
  RPMResetState();
}

// ---- a headless match with the menu ------------------------------------------------------------

namespace fs = std::filesystem;

// The user directory as a host path (created), and a file name in it.
fs::path userdir() {
  char dir[260] = "";
  EXPECT_EQ(RFBuildDirPath(dir, 2, 0), 0);
  std::string host;
  EXPECT_TRUE(plat::translate_path(dir, host));
  fs::create_directories(host);
  return host;
}
fs::path hltfile(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "ZEBOR%03d.HLT", n);
  return userdir() / name;
}
void touch(const fs::path& p) { std::ofstream(p, std::ios::binary) << 'x'; }

std::deque<int32_t> scriptedkeys;
int32_t readscripted() {
  if (scriptedkeys.empty()) return 0;
  const int32_t k = scriptedkeys.front();
  scriptedkeys.pop_front();
  return k;
}


uint64_t fnv(const std::vector<uint8_t>& v) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : v) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct MenuRun {
  bool done = false;
  int32_t openedcount = 0;
  bool pausedatoldest = false;
  std::map<std::string, std::pair<int32_t, int32_t>> transport;  // button -> speed, time
  int32_t position = 0;
  int32_t oldest = 0;
  int32_t end = 0;
  int32_t wrapped = 0;
  std::vector<int32_t> modes;
  std::string label;
  std::vector<int32_t> targets;
  bool restored = false;
  bool closedplayback = false;
  bool entryopened = false;
  bool entryclosed = false;
  std::string typed;
  std::string savedname;
  bool watching = false;  // the run watches a highlight file
  bool saveselectable = true;
  bool entryinwatch = false;
  int32_t endstate = 0;
};
MenuRun run;
int (*liveflow)() = nullptr;

void pressbutton(int32_t id) {
  GUIObject* b = RPMButton(id);
  ASSERT_NE(b, nullptr);
  UGIPress(b);
}

void exercise() {
  const std::vector<uint8_t> before = RPSnapshotState();
  const TickInput keptinput = glinput;
  const int32_t keptticks = timerticks.load();
  const int32_t keptglticks = glticks;
  RPMOpen(0);
  RPMOpen(0);  // a second opening in the same frame does nothing
  if (!RPMIsOpen() || !RPInPlayback()) return;
  run.openedcount = 1;
  const RPRingView v = RPRing();
  run.oldest = v.slots[v.oldest].time;
  run.end = v.lastevent;
  run.pausedatoldest = RPSpeed() == kRPPaused && RPPlaybackTime() == run.oldest;

  // Each transport button from a point between two keyframes.
  const int32_t mid = v.count > 1 ? v.slots[(v.oldest + 1) % kRPKeyframeSlots].time : run.oldest;
  run.position = mid + 40 * kAnimUnitsPerTick;
  const char* names[] = {"RW1", "REW", "PBK", "PFW", "SLO", "PLA", "FFW", "FF1"};
  for (int32_t i = 0; i < 8; ++i) {
    RPSeek(run.position);
    RPTogglePause();
    if (RPSpeed() != kRPPaused) RPTogglePause();
    pressbutton(RPM_RW1 + i);
    run.transport[names[i]] = {RPSpeed(), RPPlaybackTime()};
  }

  // Modes outside the menu's (the developer keys pass 10 and 11) change
  // nothing; the camera key does nothing during a fight, else steps on.
  RPMRefreshView(4);
  RPMRefreshView(10);
  RPMRefreshView(11);
  RPMRefreshView(0);
  run.modes.push_back(RPMCameraMode());
  gameobjects[kPuck].flags2 |= 0x01;
  RPCameraKey(0);
  run.modes.push_back(RPMCameraMode());
  gameobjects[kPuck].flags2 &= static_cast<uint8_t>(~0x01);
  RPCameraKey(0);
  run.modes.push_back(RPMCameraMode());
  run.label = RPMCameraLabel();
  // The game's camera key (Ctrl+F3: mode 4) reaches the open menu's view,
  // and leaves the "Camera" setting alone.
  const int32_t setting = playsettings.camera;
  KEYCameraKey(KeyCtrlF(3));
  run.modes.push_back(RPMCameraMode());
  run.modes.push_back(playsettings.camera == setting ? 1 : 0);
  // The camera button after mode 9.
  RPMRefreshView(9);
  pressbutton(RPM_CAMERA);
  run.wrapped = RPMCameraMode();

  // Targets with every player on the ice but 1, 2 and 8, off it in three
  // ways (playback gives the live objects back at the close).
  for (int n = 0; n < 12; ++n) {
    gameobjects[n].flags1 &= static_cast<uint8_t>(~0x04);
    gameobjects[n].x = 100.0f;
    gameobjects[n].objcodes[gameobjects[n].objindex & 7] = 0;
  }
  gameobjects[1].flags1 |= 0x04;
  gameobjects[2].x = 2600.0f;
  gameobjects[8].objcodes[gameobjects[8].objindex & 7] = 23;
  for (int i = 0; i < 16; ++i) {
    pressbutton(RPM_TARGET);
    run.targets.push_back(RPMTarget());
  }

  // The name entry: '%' and '\\' refused, Enter saves under the first
  // free number (000-004 and 006 are taken).
  scriptedkeys = {'A', '%', '\\', 'B', 13};
  setkeyreader(readscripted);
  RPMOpenNameEntry();
  run.entryopened = RPMNameEntryOpen();
  for (int i = 0; i < 4; ++i) CTRLPollKeys();
  RPMNameEntry(0);
  run.typed = RPMEnteredName();
  CTRLPollKeys();
  RPMNameEntry(0);
  run.entryclosed = !RPMNameEntryOpen();
  setkeyreader(nullptr);
  uint8_t header[48] = {};
  if (HLTReadHeader(hltfile(5).c_str(), header, 2) == 0)
    run.savedname = std::string(reinterpret_cast<const char*>(header + 12), strnlen(reinterpret_cast<const char*>(header + 12), 32));

  RPMClose(0);
  run.closedplayback = !RPInPlayback() && !RPMIsOpen();
  run.restored = RPSnapshotState() == before;
  glinput = keptinput;
  timerticks.store(keptticks);
  glticks = keptglticks;
}

// A watched highlight file: the save button is disabled and closing the
// menu ends the match.
void watchfile() {
  KEYSetFilePlayback(1);
  RPMOpen(0);
  run.openedcount = RPMIsOpen() ? 1 : 0;
  GUIObject* save = RPMButton(RPM_SAVE);
  run.saveselectable = save == nullptr || (save->flags & GUI_SELECTABLE) != 0;
  if (save) UGIPress(save);
  run.entryinwatch = RPMNameEntryOpen();
  RPMClose(0);
  run.endstate = matchstate.endstate;
  KEYSetFilePlayback(0);
}

int menuflow() {
  const int r = liveflow();
  if (run.watching) {
    if (!run.done && glticks >= 3000 && RPHasReplay() && !RPInPlayback()) {
      run.done = true;
      watchfile();
    }
    return r;
  }
  if (!run.done && glticks >= 3000 && RPHasReplay() && !RPInPlayback()) {
    run.done = true;
    exercise();
  }
  return r;
}

std::map<uint32_t, uint64_t> finalhashes() {
  std::map<uint32_t, uint64_t> out;
  std::ifstream in(ZEBOR_FIXTURES_DIR "/replay_final_hashes.txt");
  uint32_t seed;
  std::string hex;
  while (in >> seed >> hex) out[seed] = std::stoull(hex, nullptr, 16);
  return out;
}

class RPMMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
    run = MenuRun{};
  }
  void TearDown() override {
    RPMResetState();
    // The highlights written here must not meet later cases of the program.
    for (const auto& e : fs::directory_iterator(userdir()))
      if (e.path().extension() == ".HLT") fs::remove(e.path());
    PlayTest::TearDown();
  }
};

TEST_F(RPMMatch, MenuOpensOnceDrivesThePlayerAndClosesToTheLiveMatch) {
  const std::map<uint32_t, uint64_t> golden = finalhashes();
  ASSERT_TRUE(golden.count(12345u));
  for (int n : {0, 1, 2, 3, 4, 6}) touch(hltfile(n));
  fs::remove(hltfile(5));
  PGBuildPlainGame(*block, 2, 3, kShortRules, 12345);
  liveflow = matchparts.GFUpdate;
  matchparts.GFUpdate = menuflow;
  PGPrepareGame();
  EXPECT_EQ(PGPlayGame(), 1);
  matchparts.GFUpdate = liveflow;
  std::vector<uint8_t> out(kMatchStoredBytes);
  MatchWriteBlocks(out);

  ASSERT_TRUE(run.done);
  EXPECT_EQ(run.openedcount, 1);
  EXPECT_TRUE(run.pausedatoldest) << "the menu opens paused at the oldest keyframe";
  const int32_t p = run.position;
  EXPECT_EQ(run.transport["RW1"], std::make_pair(kRPPaused, run.oldest));
  EXPECT_EQ(run.transport["PBK"], std::make_pair(kRPPaused, p - kAnimUnitsPerTick));
  EXPECT_EQ(run.transport["PFW"], std::make_pair(kRPStep, p));
  EXPECT_EQ(run.transport["SLO"], std::make_pair(kRPHalf, p));
  EXPECT_EQ(run.transport["PLA"], std::make_pair(kRPNormal, p));
  EXPECT_EQ(run.transport["FFW"], std::make_pair(kRPDouble, p));
  EXPECT_EQ(run.transport["FF1"].second, run.end);
  EXPECT_LE(run.transport["REW"].second, p - 10000 + kAnimUnitsPerTick);
  EXPECT_GE(run.transport["REW"].second, run.oldest);
  EXPECT_EQ(run.modes, (std::vector<int32_t>{4, 4, 5, 4, 1}));
  char label[128];
  std::snprintf(label, sizeof label, "%s %s", STRGet(0, 577) ? STRGet(0, 577) : "", STRGet(0, 425) ? STRGet(0, 425) : "");
  EXPECT_EQ(run.label, label) << "text 577, then the mode's name (texts 422-429)";
  EXPECT_EQ(run.wrapped, 2) << "the camera button wraps 9 to 2";
  // Players 1 (off-ice flag), 2 (|x| > 2520) and 8 (bench objective) are
  // skipped: targets 23, 24 and 30.
  const std::vector<int32_t> cycle = {1, 2, 22, 25, 26, 27, 28, 29, 31, 32, 33, 34, 0, 1, 2, 22};
  EXPECT_EQ(run.targets, cycle);
  EXPECT_TRUE(run.entryopened);
  EXPECT_EQ(run.typed, "AB");
  EXPECT_TRUE(run.entryclosed);
  EXPECT_EQ(run.savedname, "AB") << "saved as ZEBOR005.HLT";
  EXPECT_FALSE(fs::exists(hltfile(7)));
  EXPECT_TRUE(run.closedplayback);
  EXPECT_TRUE(run.restored) << "closing gives back the live match byte for byte";
  EXPECT_EQ(fnv(out), golden.at(12345u)) << "the match ended elsewhere than a run that never opened the menu";
}

TEST_F(RPMMatch, WatchingAFileDisablesSavingAndClosingEndsTheMatch) {
  PGBuildPlainGame(*block, 2, 3, kShortRules, 777);
  run.watching = true;
  liveflow = matchparts.GFUpdate;
  matchparts.GFUpdate = menuflow;
  PGPrepareGame();
  EXPECT_EQ(PGPlayGame(), 1);
  matchparts.GFUpdate = liveflow;
  ASSERT_TRUE(run.done);
  EXPECT_EQ(run.openedcount, 1);
  EXPECT_FALSE(run.saveselectable);
  EXPECT_FALSE(run.entryinwatch);
  EXPECT_EQ(run.endstate, 2);
  EXPECT_LT(glticks, 3100) << "the match ended at the close";
}

TEST_F(PlayTest, RPMAllHundredTakenSavesNothingAndSaysSo) {
  for (int n = 0; n < 100; ++n) touch(hltfile(n));
  EXPECT_EQ(RPMSaveHighlightAs("FULL"), -1);
  EXPECT_EQ(RPMMessageId(), 597);
  int32_t count = 0;
  for (const auto& e : fs::directory_iterator(userdir())) count += e.path().extension() == ".HLT" ? 1 : 0;
  EXPECT_EQ(count, 100);
  for (int n = 0; n < 100; ++n) fs::remove(hltfile(n));
  RPMResetState();
}

}  // namespace
