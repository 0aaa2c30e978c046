// The player profile dialog over the player statistics screen in the real
// front end over the small data set: the second mouse button on a row label
// opens the profile of that row's player, the pages offered, the page
// change, the accept button's close with the owner called back, refusals,
// and a golden image of the biography page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cmn/random.h"
#include "fe_fixture.h"
#include "frontend/gamesetup.h"
#include "setup_fixture.h"
#include "frontend/plystat.h"
#include "frontend/profile.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/powerbar.h"
#include "gui/script_driver.h"
#include "gui/stattable.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = R"(# the screen, then the profile over it
1  mouse 8 470 0
90 shot profile-biography
92 end
)";

class ProfileDialog : public fetest::SetupScreenTest {
 protected:
  void SetUp() override {
    SetupScreenTest::SetUp();
    if (HasFatalFailure()) return;
    gSettings.language = 0;
  }
  void TearDown() override {
    if (PROFIsOpen()) {
      PROFAccept();
      frames(1);
    }
    if (PSCurrent() != nullptr) {
      AddProcessCallback(PSClose, 0);
      frames(1);
    }
    SetupScreenTest::TearDown();
  }
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }
  // The set-up screen, then the player statistics screen in its place.
  void open() {
    start(0);
    if (HasFatalFailure()) return;
    AddProcessCallback(GSClose, 0);
    AddProcessCallback(PSOpen, 0);
    frames(2);
    ASSERT_NE(PSCurrent(), nullptr);
  }
  // The second mouse button on the i-th visible row label, as the menu
  // sends it to the focused object.
  static int32_t button2(int32_t i) {
    GUIObject* label = StatRowLabel(PSCurrent()->st.table, i);
    return label != nullptr ? GUISendEvent(label, GUI_EV_BUTTON2) : -1;
  }
};

TEST_F(ProfileDialog, SecondButtonOnARowOpensThatPlayer) {
  open();
  PSState* s = PSCurrent();
  ASSERT_GT(s->st.count, 1);
  const int32_t depth = GUIGetMenuDepth();
  // The first mouse button still sorts by the row labels, no dialog.
  StatRowLabelEvent(StatRowLabel(s->st.table, 1), GUI_EV_PRESS);
  EXPECT_FALSE(PROFIsOpen());
  EXPECT_EQ(button2(1), 1);
  ASSERT_TRUE(PROFIsOpen());
  EXPECT_EQ(GUIGetMenuDepth(), depth + 1);
  EXPECT_EQ(PROFCurrentPage(), 1);
  // The small data set ships no history file: biography and ratings.
  EXPECT_EQ(PROFPagesOffered(), 2);
  PROFShowPage(3);
  EXPECT_EQ(PROFCurrentPage(), 1);
  PROFShowPage(2);
  EXPECT_EQ(PROFCurrentPage(), 2);
  frame();
  // A second profile while one is open is refused.
  EXPECT_NE(PROFOpen(s->st.order[0], nullptr, 0), 0);
  PROFAccept();
  frame();
  EXPECT_FALSE(PROFIsOpen());
  EXPECT_EQ(GUIGetMenuDepth(), depth);
  EXPECT_NE(PSCurrent(), nullptr);  // the screen under it stays
}

TEST_F(ProfileDialog, OwnerHearsTheResultAndBadPlayersAreRefused) {
  open();
  struct Heard {
    int32_t calls = 0;
    int32_t result = 0;
  } heard;
  PROFOwner owner;
  owner.userdata = &heard;
  owner.callback = [](void* data, int32_t result) {
    auto* h = static_cast<Heard*>(data);
    ++h->calls;
    h->result = result;
  };
  EXPECT_NE(PROFOpen(db::kPlayerNumbers, &owner, 7), 0);
  EXPECT_NE(PROFOpen(0xFFFF, &owner, 7), 0);
  EXPECT_FALSE(PROFIsOpen());
  const int32_t p = PSCurrent()->st.order[0];
  ASSERT_EQ(PROFOpen(p | 0xFFFF << 16, &owner, 7), 0);  // no team colour: grey
  EXPECT_EQ(heard.calls, 0);
  PROFAccept();
  frame();
  EXPECT_EQ(heard.calls, 1);
  EXPECT_EQ(heard.result, 7);
  // Opened and closed again with a page change between.
  ASSERT_EQ(PROFOpen(p, &owner, 3), 0);
  PROFShowPage(2);
  PROFShowPage(1);
  EXPECT_EQ(PROFCurrentPage(), 1);
  PROFAccept();
  frame();
  EXPECT_EQ(heard.calls, 2);
  EXPECT_EQ(heard.result, 3);
}

TEST_F(ProfileDialog, GoldenBiographyPage) {
  open();
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(kScript, &error)) << error;
  int32_t frames = 0;
  const auto shots = driver.run(
      [&] {
        if (++frames == 30 && PSCurrent() != nullptr) {
          EXPECT_EQ(button2(0), 1);
        }
        frame();
        return true;
      },
      120);
  ASSERT_TRUE(PROFIsOpen());
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace
