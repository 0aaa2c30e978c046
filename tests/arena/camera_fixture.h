// Shared set-up of the camera tests: a memory manager (the replay menu's
// backup is a tagged block), default settings, the arena's reset before and
// after, and the cameras set up as the scene does it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "arena/arena.h"
#include "arena/camera_shots.h"
#include "arena/cameras.h"
#include "arena/sceneparts.h"
#include "cmn/files.h"
#include "cmn/memory.h"
#include "match/playgame.h"
#include "platform/files.h"
#include "shell/config.h"

namespace camtest {

inline constexpr float kPi = 3.14159265f;
inline float degrees(float d) { return d * kPi / 180.0f; }

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    closefilehandles();
    plat::files_reset();
    ASSERT_GT(initmemman(700, 16 << 20, 0), 0);
    saved_ = gSettings;
    gSettings = Settings{};
    savedplay_ = playsettings;
    playsettings = PlaySettings{};
    ARENAResetState();
    // Every view shows its camera, not a fixed shot.
    for (int32_t slot = 0; slot < CAM_SLOTS; ++slot) CAMSetShot(slot, CAMFindShot("camera"));
    CAMInit();
  }
  void TearDown() override {
    ARENAResetState();
    gSettings = saved_;
    playsettings = savedplay_;
    closefilehandles();
    plat::files_reset();
    restorememman();
  }

  static void setpuck(float x, float y, float z) { RMSetPuckPos(x, y, z, 0.0f, 0.0f, 0.0f); }
  // Slot 0 shows "High Center 1" on the puck, cut in.
  static void showhighcentre() {
    CAMSelect(0, 2);
    CAMSetParam(PARM_TARGET_ID, CAMT_PUCK);
    CAMTransition(2, 0);
  }
  // Slot 0 cuts to a mode, keeping the shown camera's targets.
  static void cutto(int32_t mode) {
    CAMSelect(0, mode);
    CAMTransition(2, 0);
  }
  // Slot 0 cuts to a built camera: standing at eye, looking at the target.
  static void cutfixed(const float* eye, CameraTargetId target) {
    CAMSelect(0, 1);
    CAMSetSingleTarget(0, target);
    CAMSetParam(PARM_POSITION, eye);
    CAMTransition(2, 0);
  }
  static const CameraRecord& shown() { return CAMSlot(0).shown; }

 private:
  Settings saved_;
  PlaySettings savedplay_;
};

}  // namespace camtest
