// Input scripts and the scripted headless driver: the parser, and a
// demonstration screen of the toolkit (title, button, message box) entered
// and left through screen tasks, played from a script with its frames
// compared with golden images.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "graphics/primitives.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/gui_fixture.h"
#include "gui/script_driver.h"

namespace {

using guitest::FrontEndTest;
using plat::ScriptKind;

// ---- the script format --------------------------------------------------------

struct ParseCase {
  const char* name;
  const char* text;
  bool ok;
  std::string summary;  // the events as "tick:kind" words, or the error
};

// Flattens the events into one line so that a case can state them as text, with v for a key going
// down and ^ for up: "6 ekey 0x48 up" reads back as "6:e72^ ". The space follows the last event
// too, so expected strings end in one, and a script without events gives an empty string.
std::string summarise(const std::vector<plat::ScriptEvent>& events) {
  std::string s;
  for (const plat::ScriptEvent& e : events) {
    s += std::to_string(e.tick) + ":";
    switch (e.kind) {
      case ScriptKind::key:
        s += (e.extended ? "e" : "") + std::to_string(e.scan) + (e.down ? "v" : "^");
        break;
      case ScriptKind::mouse:
        s += "m" + std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.buttons);
        break;
      case ScriptKind::joystick:
        s += "j" + std::to_string(e.joystick) + "," + std::to_string(e.x) + "," + std::to_string(e.y) + "," +
             std::to_string(e.buttons);
        break;
      case ScriptKind::shot:
        s += "shot=" + e.name;
        break;
      case ScriptKind::end:
        s += "end";
        break;
      case ScriptKind::frames:
        s += e.down ? "frames+" : "frames-";
        break;
      case ScriptKind::wait:
        s += "wait=" + e.name + "," + std::to_string(e.x);
        break;
      case ScriptKind::pace:
        s += e.down ? "pace+" : "pace-";
        break;
    }
    s += " ";
  }
  return s;
}

class ScriptParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptParse, ReadsTheLinesOrRefusesTheScript) {
  std::vector<plat::ScriptEvent> events;
  std::string error;
  const bool ok = plat::parse_input_script(GetParam().text, &events, &error);
  EXPECT_EQ(ok, GetParam().ok);
  // One summary field serves both outcomes, the events of an accepted script or the message of a
  // refused one, so the line number in a refusal is checked as well.
  EXPECT_EQ(ok ? summarise(events) : error, GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptParse,
    ::testing::Values(
        ParseCase{"Empty", "", true, ""},
        ParseCase{"CommentsAndBlanks", "# nothing\n\n   # more\n", true, ""},
        ParseCase{"EveryKind",
                  "5 key 28 down\n6 ekey 0x48 up # arrow\n7 mouse 320 -2 1\n8 joy 1 0 65535 0x3\n9 shot title\n10 end",
                  true, "5:28v 6:e72^ 7:m320,-2,1 8:j1,0,65535,3 9:shot=title 10:end "},
        ParseCase{"TapIsDownThenUp", "3 tap 57", true, "3:57v 4:57^ "},
        ParseCase{"FramesOffAndOn", "4 frames off\n9 frames on", true, "4:frames- 9:frames+ "},
        ParseCase{"FramesWithoutAState", "4 frames", false, "line 1: not understood"},
        ParseCase{"WaitAndPace", "2 pace on\n5 wait net-lobby 90\n5 tap 2\n7 pace off", true,
                  "2:pace+ 5:wait=net-lobby,90 5:2v 6:2^ 7:pace- "},
        ParseCase{"WaitWithoutABound", "5 wait lobby", false, "line 1: not understood"},
        ParseCase{"WaitBoundZero", "5 wait lobby 0", false, "line 1: not understood"},
        ParseCase{"WaitBoundOverAnHour", "5 wait lobby 3601", false, "line 1: not understood"},
        ParseCase{"WaitOnABadName", "5 wait lob/by 10", false, "line 1: not understood"},
        ParseCase{"PaceInAnotherWord", "5 pace fast", false, "line 1: not understood"},
        ParseCase{"FramesInAnotherWord", "4 frames no", false, "line 1: not understood"},
        ParseCase{"SortedByTickKeepingLineOrder", "9 key 2 down\n1 key 3 down\n9 key 4 down", true,
                  "1:3v 9:2v 9:4v "},
        ParseCase{"UnknownVerb", "1 jump", false, "line 1: not understood"},
        ParseCase{"ScanOutOfRange", "1 key 256 down", false, "line 1: not understood"},
        ParseCase{"NegativeTick", "\n-1 key 2 down", false, "line 2: not understood"},
        ParseCase{"TrailingWords", "1 end now", false, "line 1: not understood"},
        ParseCase{"BadDirection", "1 key 2 sideways", false, "line 1: not understood"},
        ParseCase{"JoystickIdOutOfRange", "1 joy 16 0 0 0", false, "line 1: not understood"},
        ParseCase{"AxisOutOfRange", "1 joy 0 70000 0 0", false, "line 1: not understood"},
        ParseCase{"NameWithAPath", "1 shot ../x", false, "line 1: not understood"},
        ParseCase{"NumberWithJunk", "1x key 2 down", false, "line 1: not understood"},
        ParseCase{"HugeNumber", "99999999999999999999 end", false, "line 1: not understood"}),
    [](const ::testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// One newline more than the limit is enough, since blank lines count. The expected message spells
// the limit out and has to change with it.
TEST(ScriptParseLimits, TooManyLinesAreRefused) {
  std::string text(plat::kScriptMaxLines + 1, '\n');
  std::string error;
  EXPECT_FALSE(plat::parse_input_script(text, nullptr, &error));
  EXPECT_EQ(error, "more than 100000 lines");
}

// 120 ticks make 1000 ms, so one tick lasts 8.33 ms. The result is rounded up to 9, so that the
// time given is not short of the tick.
TEST(ScriptTicks, AreDueByTheirTick) {
  EXPECT_EQ(plat::script_tick_ms(0), 0u);
  EXPECT_EQ(plat::script_tick_ms(1), 9u);
  EXPECT_EQ(plat::script_tick_ms(120), 1000u);
}

// ---- the demonstration screen ---------------------------------------------------

// Entered by its task: a title and one framed button; releasing the button
// opens a message box over the screen; accepting it leaves the screen (its
// exit task) and ends the run.
struct Demo {
  GUIObject* screen = nullptr;
  // Set at the end of demoexit. TearDown reads it so that the screen is not left a second time.
  bool left = false;
  std::vector<std::string> path;
};
// Global because the task and button callbacks receive no context pointer; SetUp resets it for
// each test.
Demo demo;

// Removes its own callback first, so that the screen is left once and not again on the next run of
// the tasks.
int32_t demoexit(int32_t) {
  RemoveProcessCallback(demoexit, 0);
  demo.path.push_back("exit");
  GUILeaveScreen();
  // The next screen would paint its backdrop here; the demonstration
  // leaves an empty screen.
  setbackpage();
  clearwindow(0);
  releasewindow();
  GUIZoneRect(GUIRect{0, 0, 640, 480});
  demo.left = true;
  return 0;
}

void demoanswer(void*, int32_t identifier) {
  demo.path.push_back("answer " + std::to_string(identifier));
  // Identifier 1 is the accept button. Leaving is handed to demoexit as a process callback, so the
  // screen is not taken down from inside the message box's own answer.
  if (identifier == 1) AddProcessCallback(demoexit, 0);
}

int32_t demobutton(GUIObject*, int32_t code) {
  if (code == GUI_EV_RELEASE) {
    demo.path.push_back("button");
    MenuDialog("Leave the demo?", 0, 0, MENUDIALOG_CANCEL | MENUDIALOG_ACCEPT, nullptr, demoanswer);
  }
  return 0;
}

// A one-shot task like demoexit. The button covers 250 to 389 by 200 to 239, so the script's
// pointer at 320, 220 lands on its centre; moving the button means changing the script too.
int32_t demoenter(int32_t) {
  RemoveProcessCallback(demoenter, 0);
  demo.path.push_back("enter");
  demo.screen = GUIAllocObjects("demo screen", 2);
  TitleCreate(&demo.screen[0], "SCRIPTED", "DEMO", 0x8000, 0);
  FrameTextButtonCreate(&demo.screen[1], "PLAY", 0xFFFFFFFF, 0xFFFFFF50, 0xFFFF0000, 0xFF2040A0, 250, 200, 140, 40,
                        demobutton);
  GUICreateMenu(demo.screen, 2);
  GUIAddInputFilter(MENUInputFilter);
  GUIRedrawScreen();
  return 0;
}

// The whole path: the screen, the pointer onto the button, a click, the
// message box, the accept button, the screen left.
constexpr const char* kDemoScript = R"(# the demonstration screen
2  mouse 320 220 0
5  shot demo-screen
6  mouse 320 220 1
8  mouse 320 220 0
12 shot demo-message
14 mouse 8 8 0
)";

class ScriptedScreen : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    demo = Demo{};
  }
  void TearDown() override {
    if (!demo.left) GUILeaveScreen();
    FrontEndTest::TearDown();
  }
  // The script, then a click on the message box's accept button where the
  // box put it.
  std::map<std::string, std::vector<uint8_t>> play() {
    // The title's ice texture moves by random steps: every run starts from
    // the same seed.
    seedrandom(1234);
    guitest::ScriptDriver driver;
    std::string error;
    EXPECT_TRUE(driver.load(kDemoScript, &error)) << error;
    AddProcessCallback(demoenter, 0);
    // The script has no end event, so the bound of 20 frames stops this run, after the pointer has
    // moved away at tick 14.
    auto shots = driver.run([] { return frame(), true; }, 20);
    // Depth 2 means that the message box is open over the screen. Otherwise the second script is
    // skipped, and the missing demo-left shot makes the tests' count of three fail.
    if (GUIGetMenuDepth() == 2) {
      GUIObject* accept = &GUIGetMenu()->levels[1].children[2];
      // Four pixels inside the button's corner, still relative to its parent; GUIParentOffset
      // turns the point into the screen coordinates the script needs.
      int32_t x = accept->x + 4, y = accept->y + 4;
      GUIParentOffset(accept->parent, &x, &y);
      const std::string click = "0 mouse " + std::to_string(x) + " " + std::to_string(y) + " 0\n2 mouse " +
                                std::to_string(x) + " " + std::to_string(y) + " 1\n4 mouse " + std::to_string(x) +
                                " " + std::to_string(y) + " 0\n8 shot demo-left\n10 end\n";
      // Loading replaces the first script, and run counts ticks from its own start, so tick 0 is
      // due on the first frame. The end event at tick 10 stops the run well before 40 frames.
      EXPECT_TRUE(driver.load(click, &error)) << error;
      auto more = driver.run([] { return frame(), true; }, 40);
      shots.insert(more.begin(), more.end());
    }
    return shots;
  }
  // The order matters: tasks come first, so that a screen they enter or leave is settled before
  // input is dispatched, and the pointer is drawn last.
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }
};

TEST_F(ScriptedScreen, TheScriptReachesEveryPointAndTheFramesMatchTheGoldenImages) {
  const auto shots = play();
  EXPECT_EQ(demo.path, (std::vector<std::string>{"enter", "button", "answer 1", "exit"}));
  EXPECT_TRUE(demo.left);
  ASSERT_EQ(shots.size(), 3u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

TEST_F(ScriptedScreen, TheSameScriptTwiceGivesTheSameBytes) {
  const auto first = play();
  // A full teardown and setup between the plays gives the second one a fresh front end and an
  // empty demo; the framework's own TearDown then closes the second.
  TearDown();
  SetUp();
  const auto second = play();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_TRUE(first == second);
}

}  // namespace
