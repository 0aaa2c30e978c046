// The whole program driven from its window: `zebor --script`, headless, on
// the stepped clock and the installed data set. A newcomer's path: the
// intro skipped with Escape, the game set-up screen, the controller screen
// (the keyboard put on the first home slot), the start corner button, the
// match with the arrow keys held, and the window closed during the match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_run.h"

namespace {

using namespace scriptedrun;

// The path, tick by tick (120 ticks a second from the start of the run).
// Corner buttons are hit on their frame's rim: the faces of the data set's
// corner pictures are mostly transparent, and a press must land on a
// drawn pixel of the picture the focus has opened.
constexpr const char* kPathHead = R"(# intro: Escape while the label movie plays
1300 tap 1
# the game set-up screen, then its controllers corner button
3000 shot setup
3000 mouse 450 460 0
3030 mouse 450 460 1
3034 mouse 450 460 0
# the controller screen: the first home slot's device button
3600 shot controllers
3610 mouse 548 182 0
3620 mouse 548 182 1
3624 mouse 548 182 0
3800 shot controllers-keyboard
# the start corner button
3900 mouse 572 462 0
3910 mouse 572 462 1
3914 mouse 572 462 0
4700 shot match-intro
)";
// Up and left arrows held for a few seconds of play.
constexpr const char* kPathKeys = R"(5000 ekey 0x48 down
5000 ekey 0x4b down
5900 ekey 0x48 up
5900 ekey 0x4b up
)";
constexpr const char* kPathTail = R"(6000 shot match
# the window's close button during the match
6001 end
)";
const std::vector<std::string> kShots = {"setup", "controllers", "controllers-keyboard", "match-intro", "match"};

class ScriptedPath : public ::testing::Test {
 protected:
  shelltest::TempDir tmp_;
};

// The path end to end, twice with the same input and once without the
// arrow keys: the same captures every time the same input is played (the
// front-end screens' without their title band), the
// captures of the golden images, the keyboard on the first home slot in
// the stored exhibition settings, the settings written back at the close,
// and the arrow keys changing the match.
TEST_F(ScriptedPath, SetUpControllersStartAndMatchRepeatExactly) {
  Install first(tmp_.path() / "first"), second(tmp_.path() / "second"), still(tmp_.path() / "still");
  ASSERT_TRUE(first.installed() && second.installed() && still.installed());
  db::ExhibSettings before{};
  ASSERT_TRUE(read_exhibition(first.game(), &before));
  ASSERT_EQ(before.users[0][0], 0) << "the data set already has a user on the first home slot";
  // A value the settings' reading brings into range: only the shut-down
  // writes it back.
  first.store("Language", 7);

  const std::string script = std::string(kPathHead) + kPathKeys + kPathTail;
  const Played a = first.play(script);
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.err.find("no frame presented"), std::string::npos) << a.err;
  EXPECT_EQ(first.stored("Language"), 0u);
  EXPECT_EQ(first.stored("Version"), 3u);

  expect_keyboard_on_first_home_slot(first.game());

  const Played b = second.play(script);
  ASSERT_EQ(b.code, 0) << b.err;
  for (const std::string& name : kShots) {
    ASSERT_FALSE(a.shot(name).empty()) << name;
    EXPECT_TRUE(a.shot(name) == b.shot(name)) << name << " differs between two runs of the same input";
  }
  for (const std::string& name : kShots) expect_golden("e2e-" + name, a.shot(name));

  // Without the arrow keys the screens before the match are the same and
  // the match is not.
  const Played c = still.play(std::string(kPathHead) + kPathTail);
  ASSERT_EQ(c.code, 0) << c.err;
  for (const char* name : {"setup", "controllers", "controllers-keyboard", "match-intro"})
    EXPECT_TRUE(a.shot(name) == c.shot(name)) << name;
  EXPECT_FALSE(a.shot("match") == c.shot("match")) << "the arrow keys did not change the match";
}

// A data file the front end needs is missing from the installation: the
// program ends before the intro with the installation message naming the
// file and a failure code, and shows nothing (it used to run on with
// placeholder texts and end with code 0).
TEST_F(ScriptedPath, AMissingStringFileEndsWithItsNameAndAFailureCode) {
  Install broken(tmp_.path() / "broken");
  ASSERT_TRUE(broken.installed());
  ASSERT_TRUE(fs::remove(broken.cd() / "GUI" / "FRONT.ENG"));
  const Played r = broken.play("1300 tap 1\n3000 shot setup\n3001 end\n");
  EXPECT_EQ(r.code, 4) << r.err;
  EXPECT_NE(r.err.find("not properly installed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("GUI\\FRONT.ENG"), std::string::npos) << r.err;
  EXPECT_TRUE(r.shot("setup").empty()) << "a screen was shown";
}

// Escape in the match opens the pause menu, and it stays open while the
// player reads it (a scripted run has somebody at the controls).
TEST_F(ScriptedPath, EscapeInTheMatchShowsThePauseMenu) {
  Install one(tmp_.path() / "pause");
  ASSERT_TRUE(one.installed());
  // Escape held for half a second, the menu seen 300 ticks after.
  Played r = one.play(std::string(kPathHead) + "5000 key 1 down\n5060 key 1 up\n5400 shot pause\n5401 end\n");
  ASSERT_EQ(r.code, 0) << r.err;
  expect_golden("e2e-pause", r.shot("pause"));
}

// The set-up screen in each of the other three languages ("Language" 1
// Swedish, 2 German, 3 Finnish): the front end's texts of that language,
// each capture compared with its golden image (without the title band).
TEST_F(ScriptedPath, TheSetUpScreenSpeaksEachLanguage) {
  for (uint32_t language = 1; language <= 3; ++language) {
    SCOPED_TRACE(language);
    Install one(tmp_.path() / ("language" + std::to_string(language)));
    ASSERT_TRUE(one.installed());
    one.store("Language", language);
    Played r = one.play("1300 tap 1\n3000 shot setup\n3001 end\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(one.stored("Language"), language);
    expect_golden("e2e-setup-language" + std::to_string(language), r.shot("setup"));
  }
}

}  // namespace
