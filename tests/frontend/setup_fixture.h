// The front end started headless up to its first screen (the game set-up
// screen) and run frame by frame as FEMain runs it, with a table of target
// enter tasks the test chooses.
#pragma once

#include <gtest/gtest.h>

#include "cmn/random.h"
#include "cmn/timer.h"
#include "frontend/fe_fixture.h"
#include "frontend/gamesetup.h"
#include "gui/backdrop.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "shell/rfasync.h"

namespace fetest {

class SetupScreenTest : public FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    GSResetState();
    seedrandom(1);
    // Shared animation and backdrop state starts afresh, so that an image
    // does not depend on the tests run before it.
    BackdropReset();
    CornerReset();
    // The game's main starts the asynchronous reader; the small logos need it.
    ASSERT_GT(RFAsyncInit(16), 0);
  }
  void TearDown() override {
    if (started_) FEShutdown();
    GSResetState();
    RFAsyncShutdown();
    FrontEndVisitTest::TearDown();
  }
  // The front end up to its first screen, in the mode given.
  void start(int32_t mode, const db::ExhibSettings* settings = nullptr) {
    gSettings.current_mode = mode;
    savesettings();
    FEInit();
    if (settings != nullptr) {
      ASSERT_EQ(DB_writeExhibSettings(*settings), 0);
    }
    GSSetTargets(&targets_);
    started_ = true;
    AddProcessCallback(FEStartup, 0);
    frames(4);
    ASSERT_TRUE(GSCurrentView().open);
  }
  // Frames as FEMain runs them, one timer tick apart.
  void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      servicesystemtasks(0);
      GUIDispatch();
      GUIDrawPointer();
      guitest::ScriptDriver::advance(1);
    }
  }
  GUIObject* object(int32_t index) { return &GSCurrentView().objects[index]; }
  // A widget's callback with a code, as the menu filter hands it on.
  void send(int32_t index, int32_t code) {
    GUIObject* o = object(index);
    ASSERT_NE(o->callback, nullptr);
    o->callback(o, code);
  }
  void choose(int32_t index, int32_t row) {
    LadderCurrent(object(index)) = row;
    send(index, GUI_EV_CHOSEN);
  }
  void corner(int32_t which, int32_t code) {
    GUIObject* o = object(GSCornerIndex(which));
    GUIHandler h = o->callback != nullptr ? o->callback : o->kinddata.handler;
    ASSERT_NE(h, nullptr);
    h(o, code);
  }

  GSTargetTable targets_ = GSDefaultTargets();
  bool started_ = false;
};

}  // namespace fetest
