// The controller screen's dialogs and configuration screens in a whole
// front-end visit: a slot's label opens the user dialog, its configure
// button the keyboard screen over a layer of its own; a row press and a
// typed key change one key, which reaches the user log only on accept; and
// the load pop-up over saved games of the user directory, with a delete.
#include <gtest/gtest.h>

#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "arena/replay.h"
#include "cmn/timer.h"
#include "frontend/ctrlconfig.h"
#include "frontend/ctrldialogs.h"
#include "frontend/ctrlselect.h"
#include "frontend/fe_fixture.h"
#include "gui/script_driver.h"
#include "frontend/loadlist.h"
#include "frontend/loadpopup.h"
#include "frontend/screens.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/menu.h"
#include "platform/files.h"
#include "platform/inputscript.h"
#include "platform/window.h"
#include "shell/resfile.h"
#include "shell/userlog.h"

namespace {

using fetest::FrontEndVisitTest;

// One scripted step: at the tick, run the action (clicks, keys, checks).
struct Step {
  int32_t tick;
  std::function<void()> act;
};
std::vector<Step> script;
size_t scriptat = 0;
int32_t scriptstart = 0;
constexpr int32_t kVisitLimit = 20 * 120;

int32_t inputtask(int32_t, int32_t) {
  const int32_t now = tickdiff(timerticks.load(), scriptstart);
  while (scriptat < script.size() && script[scriptat].tick <= now) {
    script[scriptat++].act();
    EXPECT_TRUE(windowidle(guitest::kIdleLimitMs));
  }
  if (now > kVisitLimit && FEExitFlag == FE_STAY) {
    ADD_FAILURE() << "the visit did not end";
    FEExitFlag = FE_QUIT;
  }
  return 0;
}

void runscript(std::vector<Step> steps) {
  script = std::move(steps);
  scriptat = 0;
  scriptstart = timerticks.load();
  addsystemtask(inputtask, 1, 0);
}

// A click: move, button down, button up on the frames that follow.
std::vector<Step> clickat(int32_t tick, int32_t x, int32_t y) {
  return {{tick, [=] { plat::headless_mouse(x, y, 0); }},
          {tick + 4, [=] { plat::headless_mouse(x, y, plat::mk_lbutton); }},
          {tick + 8, [=] { plat::headless_mouse(x, y, 0); }}};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> userlogbytes() {
  std::vector<uint8_t> bytes;
  UserLogRecord r{};
  if (ULReadEntry(1, &r) == nullptr) return bytes;
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return {p, p + sizeof r};
}

uint16_t storedkey(int32_t slot) {
  UserLogRecord r{};
  if (ULReadEntry(1, &r) == nullptr) return 0xEEEE;
  return r.keys[slot];
}

class ConfigVisit : public FrontEndVisitTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    gSettings.current_mode = 0;
    savesettings();
    // The data set's user log is shared by the program's tests: record 1
    // is put back as it was.
    UserLogHeader log{};
    ULOpen(&log);
    saved_ = ULReadEntry(1, &record_) != nullptr;
  }
  void TearDown() override {
    delsystemtask(inputtask);
    if (saved_) ULWriteEntry(&record_);
    FrontEndVisitTest::TearDown();
  }
  UserLogRecord record_{};
  bool saved_ = false;
};

// Home slot 0: device button at (351 + 182, 165 + 2), label at (351, 165);
// the user dialog's configure button centred on x 320 at y 260; the
// keyboard screen's first action row (slot 4) at (27, 150).
constexpr int32_t kScanQ = 16;

TEST_P(ConfigVisit, ACapturedKeyIsStoredOnlyOnAccept) {
  const bool accept = GetParam();
  std::vector<uint8_t> before;
  std::vector<uint8_t> dialogshot, screenshot;
  runscript(std::vector<Step>{{10,
                               [] {
                                 AddProcessCallback(FEScreenExit, 0);
                                 AddProcessCallback(CSOpen, 0);
                               }}} +
            clickat(40, 545, 180) + clickat(80, 440, 180) +
            std::vector<Step>{{110,
                               [&] {
                                 EXPECT_TRUE(CSUserDialogOpen());
                                 before = userlogbytes();
                                 dialogshot = plat::presented_frame_tga();
                               }}} +
            clickat(120, 320, 272) +
            std::vector<Step>{{165,
                               [&] {
                                 EXPECT_EQ(GUICurrentLayer(), 1);
                                 EXPECT_TRUE(CCCurrentView().open);
                                 screenshot = plat::presented_frame_tga();
                               }}} +
            clickat(170, 50, 160) +
            std::vector<Step>{{200, [] { EXPECT_TRUE(CCCurrentView().capturing); }},
                              {205, [] { plat::headless_key_tap(kScanQ); }},
                              {230,
                               [&] {
                                 const CCView v = CCCurrentView();
                                 EXPECT_FALSE(v.capturing);
                                 EXPECT_EQ(v.map[4], kScanQ);
                                 EXPECT_STREQ(v.rows[0], "Q");
                                 // Nothing written yet.
                                 EXPECT_EQ(storedkey(4), kULDefaultKeys[4]);
                                 if (accept) {
                                   CCAccept(nullptr, GUI_EV_CHOSEN);
                                 } else {
                                   CCCancel(nullptr, GUI_EV_CHOSEN);
                                 }
                               }},
                              {270, [&] {
                                 // Back on the controller screen, the user dialog still open.
                                 EXPECT_EQ(GUICurrentLayer(), 0);
                                 EXPECT_FALSE(CCCurrentView().open);
                                 EXPECT_EQ(CSIsOpen(), 1);
                                 EXPECT_TRUE(CSUserDialogOpen());
                                 if (accept) {
                                   EXPECT_EQ(storedkey(4), kScanQ);
                                   EXPECT_EQ(storedkey(5), kULDefaultKeys[5]);
                                 } else {
                                   EXPECT_EQ(userlogbytes(), before);
                                 }
                                 FEExitFlag = FE_QUIT;
                               }}});
  FEMain();
  EXPECT_EQ(scriptat, script.size());
  // Both runs are alike up to the shots.
  guitest::expectscriptgolden("ctrl_user_dialog", guitest::withouttitleband(dialogshot));
  guitest::expectscriptgolden("ctrl_config_keys", guitest::withouttitleband(screenshot));
}

INSTANTIATE_TEST_SUITE_P(Frontend, ConfigVisit, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Accept" : "Cancel"; });

// ---- the mouse dialog ------------------------------------------------------------------

class MouseVisit : public FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    gSettings.current_mode = 0;
    savesettings();
    UserLogHeader log{};
    ULOpen(&log);
    saved_ = ULReadEntry(1, &record_) != nullptr;
  }
  void TearDown() override {
    delsystemtask(inputtask);
    if (saved_) ULWriteEntry(&record_);
    FrontEndVisitTest::TearDown();
  }
  UserLogRecord record_{};
  bool saved_ = false;
};

// The presented screen's pixel (x, y) as 5-6-5.
uint16_t presentedpixel(int32_t x, int32_t y) {
  const plat::PresentedFrame f = plat::display_presented();
  const size_t at = static_cast<size_t>(y) * static_cast<size_t>(f.pitch) + static_cast<size_t>(x) * 2;
  return static_cast<uint16_t>(f.pixels[at] | f.pixels[at + 1] << 8);
}

constexpr uint16_t rgb565(uint32_t rgb) {
  return static_cast<uint16_t>((rgb >> 19 & 31) << 11 | (rgb >> 10 & 63) << 5 | (rgb >> 3 & 31));
}

// Home slot 0 gets the keyboard, then the mouse (a second press); its
// label opens the user dialog, whose configure button opens the mouse
// dialog with its picture at (178, 125).
TEST_F(MouseVisit, TheMouseDialogShowsItsPictureUnderTheButtonLabels) {
  std::vector<uint8_t> shot;
  runscript(std::vector<Step>{{10,
                               [] {
                                 AddProcessCallback(FEScreenExit, 0);
                                 AddProcessCallback(CSOpen, 0);
                               }}} +
            clickat(40, 545, 180) + clickat(60, 545, 180) +
            std::vector<Step>{{80, [] { EXPECT_EQ(FEGameBlock().game.devices[0][0], CS_DEV_MOUSE); }}} +
            clickat(90, 440, 180) + std::vector<Step>{{120, [] { EXPECT_TRUE(CSUserDialogOpen()); }}} +
            clickat(130, 320, 272) +
            std::vector<Step>{{175, [&] {
                                 EXPECT_TRUE(CSMouseDialogOpen());
                                 EXPECT_TRUE(CSMouseDialogHasPicture());
                                 shot = plat::presented_frame_tga();
                                 // The picture's own colours at their places: the blue
                                 // ground, the right button's rule, the mouse's body.
                                 EXPECT_EQ(presentedpixel(178 + 4, 125 + 210), rgb565(0x0000AA));
                                 EXPECT_EQ(presentedpixel(178 + 230, 125 + 60), rgb565(0xF0C83C));
                                 EXPECT_EQ(presentedpixel(178 + 206, 125 + 170), rgb565(0xC8CCD4));
                               }}} +
            clickat(180, 455, 352) +
            std::vector<Step>{{215, [] {
                                // Accepted and closed: the bank went with it.
                                EXPECT_FALSE(CSMouseDialogOpen());
                                EXPECT_FALSE(CSMouseDialogHasPicture());
                                FEExitFlag = FE_QUIT;
                              }}});
  FEMain();
  EXPECT_EQ(scriptat, script.size());
  guitest::expectscriptgolden("ctrl_mouse_dialog", guitest::withouttitleband(shot));
}

// ---- the load pop-up -------------------------------------------------------------------

class LoadPopupVisit : public FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    gSettings.current_mode = 0;
    savesettings();
    char dir[260] = "";
    ASSERT_EQ(RFBuildDirPath(dir, 2, 0), 0);
    std::string host;
    ASSERT_TRUE(plat::translate_path(dir, host));
    std::filesystem::create_directories(host);
    dir_ = host;
    write("ZEBOR100.GAM", header("Hundred"));
    write("ZEBOR101.GAM", {0x45, 0x4D});  // damaged: left out
    write("ZEBOR102.GAM", header("Third"));
  }
  void TearDown() override {
    delsystemtask(inputtask);
    for (const char* name : {"ZEBOR100.GAM", "ZEBOR101.GAM", "ZEBOR102.GAM"}) std::filesystem::remove(dir_ / name);
    FLTitles() = FLTitleTable{};
    FrontEndVisitTest::TearDown();
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    {
      std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The listed date is the file's time: 1 March 2001, noon.
    utimbuf t{983448000, 983448000};
    utime((dir_ / name).c_str(), &t);
  }
  static std::vector<uint8_t> header(const char* title) {
    std::vector<uint8_t> h(64, 0);
    for (int i = 0; i < 4; ++i) h[static_cast<size_t>(i)] = static_cast<uint8_t>(kSavedGameSignature >> (8 * i));
    h[4] = static_cast<uint8_t>(kFLSavedVersion);
    h[5] = static_cast<uint8_t>(kFLSavedVersion >> 8);
    std::strncpy(reinterpret_cast<char*>(h.data() + kFLHeaderTitle), title, kFLHeaderTitleSize - 1);
    // 1 March 2001, noon.
    const uint32_t stamp = 983448000u;
    for (int i = 0; i < 4; ++i) h[static_cast<size_t>(kFLHeaderStamp + i)] = static_cast<uint8_t>(stamp >> (8 * i));
    return h;
  }
  std::filesystem::path dir_;
};

std::vector<std::string> savedtitles(const std::vector<FLEntry>& entries) {
  std::vector<std::string> titles;
  for (const FLEntry& e : entries) {
    if (e.kind == FL_KIND_SAVED) titles.emplace_back(e.name);
  }
  std::sort(titles.begin(), titles.end());
  return titles;
}

int32_t indexof(const std::vector<FLEntry>& entries, const char* title) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind == FL_KIND_SAVED && std::strcmp(entries[i].name, title) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

TEST_F(LoadPopupVisit, DeleteAsksThenRemovesTheFileAndTheRow) {
  std::vector<uint8_t> shot;
  int32_t deleted = -1;
  runscript(std::vector<Step>{
      {10, [] { AddProcessCallback(FLOpen, 0); }},
      {40,
       [&] {
         const FLPopupView v = FLCurrentPopup();
         ASSERT_TRUE(v.open);
         EXPECT_EQ(savedtitles(v.entries), (std::vector<std::string>{"Hundred", "Third"}));
         // Nothing chosen yet: delete cannot be pressed.
         EXPECT_EQ(v.objects[FL_OBJ_DELETE].flags & GUI_SELECTABLE, 0);
         // The first row lies at the list's own place on screen.
         ASSERT_FALSE(v.entries.empty());
         int32_t ox = v.rows[0].x, oy = v.rows[0].y;
         GUIParentOffset(v.rows[0].parent, &ox, &oy);
         EXPECT_EQ(ox, v.objects[FL_OBJ_LIST].x);
         EXPECT_EQ(oy, v.objects[FL_OBJ_LIST].y);
         shot = plat::presented_frame_tga();
         deleted = indexof(v.entries, "Hundred");
         ASSERT_GE(deleted, 0);
         GUISendEvent(&v.rows[deleted], GUI_EV_PRESS);
         EXPECT_NE(FLCurrentPopup().objects[FL_OBJ_DELETE].flags & GUI_SELECTABLE, 0);
         GUISendEvent(&v.objects[FL_OBJ_DELETE], GUI_EV_PRESS);
       }},
      // The question is up, its accept button focused: the file is still there.
      {60,
       [&] {
         EXPECT_TRUE(std::filesystem::exists(dir_ / "ZEBOR100.GAM"));
         GUISendEvent(GUIGetFocus(), GUI_EV_PRESS);
       }},
      {90, [&] {
         const FLPopupView v = FLCurrentPopup();
         EXPECT_TRUE(v.open);
         EXPECT_EQ(savedtitles(v.entries), (std::vector<std::string>{"Third"}));
         EXPECT_EQ(v.selected, -1);
         EXPECT_EQ(v.objects[FL_OBJ_DELETE].flags & GUI_SELECTABLE, 0);
         EXPECT_FALSE(std::filesystem::exists(dir_ / "ZEBOR100.GAM"));
         EXPECT_TRUE(std::filesystem::exists(dir_ / "ZEBOR102.GAM"));
         FEExitFlag = FE_QUIT;
       }}});
  FEMain();
  EXPECT_EQ(scriptat, script.size());
  guitest::expectscriptgolden("load_popup", guitest::withouttitleband(shot));
}

}  // namespace
