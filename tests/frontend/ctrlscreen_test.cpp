// The controller select screen in a whole front-end visit: the newcomer's
// path (each device button gives its side a controller, then the start
// button plays the match with those slots), and the screen's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_paths.h"
#include "cmn/timer.h"
#include "frontend/ctrlselect.h"
#include "frontend/fe_fixture.h"
#include "frontend/frontend_testseam.h"
#include "frontend/screens.h"
#include "gui/menu.h"
#include "gui/guiobj.h"
#include <cstdio>
#include "platform/inputscript.h"
#include "platform/window.h"

namespace {

using fetest::FrontEndVisitTest;

struct Step {
  int32_t tick;
  int32_t x, y;
  uint32_t buttons;
  // Press the focused object: the pointer goes to the first point of the
  // focused object that takes a press (its pictures may have holes).
  bool pressfocus = false;
};
std::vector<Step> script;
size_t scriptat = 0;
int32_t scriptstart = 0;
bool opened = false;
bool quitaftershot = true;
int32_t shottick = -1;
std::vector<uint8_t> shot;
constexpr int32_t kVisitLimit = 20 * 120;
constexpr int32_t kOpenTick = 10;

// Presses the focused object at its first point that takes a press.
void pressfocused() {
  GUIObject* focus = GUIGetFocus();
  ASSERT_NE(focus, nullptr);
  int32_t px = -1, py = -1;
  for (int32_t y = focus->bounds.y0; y <= focus->bounds.y1 && px < 0; ++y) {
    for (int32_t x = focus->bounds.x0; x <= focus->bounds.x1 && px < 0; ++x) {
      if (GUIHitTestObject(focus, x, y, nullptr, nullptr) != nullptr) {
        px = x;
        py = y;
      }
    }
  }
  ASSERT_GE(px, 0);
  EXPECT_TRUE(plat::headless_mouse(px, py, 0));
  // The button goes down and up on later frames.
  for (Step& later : script) {
    if (later.tick > 0 && later.x < 0) {
      later.x = px;
      later.y = py;
    }
  }
}

// Opens the controller select screen over the first screen, then plays the
// pointer script; takes the picture at the shot tick.
int32_t inputtask(int32_t, int32_t) {
  const int32_t now = tickdiff(timerticks.load(), scriptstart);
  if (!opened && now >= kOpenTick && FEScreenExit != nullptr) {
    opened = true;
    AddProcessCallback(FEScreenExit, 0);
    AddProcessCallback(CSOpen, 0);
  }
  bool any = false;
  while (scriptat < script.size() && script[scriptat].tick <= now) {
    const Step& s = script[scriptat++];
    if (s.pressfocus) {
      pressfocused();
    } else {
      EXPECT_TRUE(plat::headless_mouse(s.x, s.y, s.buttons));
    }
    any = true;
  }
  if (any) {
    EXPECT_TRUE(windowidle(guitest::kIdleLimitMs));
  }
  if (shottick >= 0 && now >= shottick && shot.empty()) {
    shot = plat::presented_frame_tga();
    // The picture is all the test wants: the visit ends here.
    if (quitaftershot) FEExitFlag = FE_QUIT;
  }
  if (now > kVisitLimit && FEExitFlag == FE_STAY) {
    ADD_FAILURE() << "the visit did not end";
    FEExitFlag = FE_QUIT;
  }
  return 0;
}

void runscript(std::vector<Step> steps, int32_t shotat = -1) {
  script = std::move(steps);
  scriptat = 0;
  opened = false;
  shottick = shotat;
  shot.clear();
  scriptstart = timerticks.load();
  addsystemtask(inputtask, 1, 0);
}

std::vector<Step> clickat(int32_t tick, int32_t x, int32_t y) {
  return {{tick, x, y, 0}, {tick + 4, x, y, plat::mk_lbutton}, {tick + 8, x, y, 0}};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The title band's letters shimmer on the wall clock, not on the stepped
// one: the band (above y 68) is blanked before the comparison. The capture
// is a 640 x 480, 24-bit, bottom-up image behind an 18-byte header.
std::vector<uint8_t> withouttitle(std::vector<uint8_t> tga) {
  constexpr size_t kHeader = 18, kWidth = 640, kHeight = 480, kBand = 68;
  if (tga.size() < kHeader + kWidth * kHeight * 3) return tga;
  for (size_t y = 0; y < kBand; ++y) {
    const size_t row = kHeight - 1 - y;
    std::fill_n(tga.begin() + static_cast<std::ptrdiff_t>(kHeader + row * kWidth * 3), kWidth * 3, uint8_t{0});
  }
  return tga;
}

void expectgolden(const std::string& name, const std::vector<uint8_t>& captured) {
  namespace fs = std::filesystem;
  ASSERT_FALSE(captured.empty()) << name << ": nothing was presented";
  const std::vector<uint8_t> got = withouttitle(captured);
  const fs::path dir = fs::path(ZEBOR_BINARY_DIR) / "images";
  fs::create_directories(dir);
  std::ofstream(dir / (name + ".tga"), std::ios::binary)
      .write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests" / "frontend" / "golden" / (name + ".tga");
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
  }
  std::ifstream in(golden, std::ios::binary);
  const std::vector<uint8_t> want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(got == want) << name << " differs from " << golden;
}

class ControllerScreen : public FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    gSettings.current_mode = 0;
    savesettings();
  }
  void TearDown() override {
    delsystemtask(inputtask);
    FrontEndVisitTest::TearDown();
  }
};

// Home slot 0's device button at (351 + 182, 165 + 2), road slot 0's at
// (57, 165 + 2); the start button in the bottom right corner.
constexpr int32_t kHomeDeviceX = 545, kRoadDeviceX = 70, kFirstSlotY = 180;
constexpr int32_t kStartX = 610, kStartY = 465;

TEST_F(ControllerScreen, EachDeviceTakesASideThenTheMatchStarts) {
  runscript(clickat(40, kHomeDeviceX, kFirstSlotY) + clickat(80, kRoadDeviceX, kFirstSlotY) +
            std::vector<Step>{{100, kStartX, kStartY, 0}, {160, 0, 0, 0, true}, {164, -1, -1, plat::mk_lbutton}, {168, -1, -1, 0}});
  EXPECT_EQ(FEMain(), 1);
  EXPECT_EQ(FEExitFlag, FE_PLAY);
  const db::ConstructedGame& g = FEGameBlock().game;
  // The default user log's listed profile is record 1.
  EXPECT_EQ(g.users[0][0], 1);
  EXPECT_EQ(g.devices[0][0], CS_DEV_KEYBOARD);
  EXPECT_EQ(g.owner[0][0], 1);
  EXPECT_EQ(g.users[1][0], 1);
  EXPECT_EQ(g.devices[1][0], CS_DEV_MOUSE);
  for (int32_t i = 1; i < 6; ++i) {
    EXPECT_EQ(g.users[0][i], 0) << i;
    EXPECT_EQ(g.users[1][i], 0) << i;
  }
  // Stored for the next visit.
  EXPECT_EQ(ExhibSettings.users[0][0], 1);
  EXPECT_EQ(ExhibSettings.devices[1][0], CS_DEV_MOUSE);
  EXPECT_EQ(CSIsOpen(), 0);
}

TEST_F(ControllerScreen, Picture) {
  runscript(clickat(40, kHomeDeviceX, kFirstSlotY) + clickat(80, kRoadDeviceX, kFirstSlotY) +
                    std::vector<Step>{{100, 320, 120, 0}},
            600);
  FEMain();
  expectgolden("ctrlselect_local", shot);
}

}  // namespace
