// Menus, focus and dialog levels, driven by scripted front-end sessions
// through MENUInputFilter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/primitives.h"
#include "gui/help.h"
#include "gui_fixture.h"

namespace {

using guitest::makebutton;

// Runs scripted mouse and key input through a small two-button menu and compares what the objects
// were told, in order, with an expected list. The callbacks append "identifier:code" strings to
// g_events and dialog closes go to g_closes; both are globals, so the fixture clears them before
// each test. A test schedules input at ticks counted from t_, calls runto to let the frames pass,
// and then reads the log, the focus and the object states. In the logs 14 comes with gaining the
// focus, 15 with losing it, 12 with a press and 13 with a release.
std::vector<std::string> g_events;
int32_t g_handled = 0;  // what the callbacks answer

// The answer comes from g_handled, which the fixture sets to 0, so the menu sees each event as not
// handled and goes on with its default action, such as the sound of an unhandled cancel.
int32_t recordcallback(GUIObject* o, int32_t code) {
  g_events.push_back(std::to_string(o->identifier) + ":" + std::to_string(code));
  return g_handled;
}

std::vector<std::string> g_closes;
// The user data pointer is logged as a plain integer: user data 42, result 7 and the focus on
// object 10 give "42:7:focus10". No focus gives -1.
void recordclose(void* userdata, int32_t result) {
  GUIObject* focus = GUIGetFocus();
  // The dialog's objects still exist while its close callback runs.
  g_closes.push_back(std::to_string(reinterpret_cast<intptr_t>(userdata)) + ":" + std::to_string(result) +
                     ":focus" + std::to_string(focus != nullptr ? focus->identifier : -1));
}

// A cancel that pops its dialog, as a dialog's Escape handler does.
int32_t popondialogcancel(GUIObject* o, int32_t code) {
  // The event is logged before the pop, because the pop takes the dialog's objects, o among them,
  // away.
  g_events.push_back(std::to_string(o->identifier) + ":" + std::to_string(code));
  if (code == GUI_EV_CANCEL) {
    GUIPopDialog(0);
    return 1;
  }
  return 0;
}

// A screen of two buttons: 1 at (100,100) and 2 at (100,200), 100 x 40.
class MenuSession : public guitest::FrontEndTest {
 protected:
  // The base fixture must be up before objects can be allocated. t_ is read last, so tick offsets
  // in the tests count from the moment the menu is ready.
  void SetUp() override {
    FrontEndTest::SetUp();
    g_events.clear();
    g_closes.clear();
    g_handled = 0;
    screen_ = GUIAllocObjects("test screen", 2);
    makebutton(screen_[0], 100, 100, 100, 40, 1);
    makebutton(screen_[1], 100, 200, 100, 40, 2);
    for (int32_t i = 0; i < 2; ++i) screen_[i].callback = recordcallback;
    menu_ = GUICreateMenu(screen_, 2);
    ASSERT_NE(menu_, nullptr);
    GUIAddInputFilter(MENUInputFilter);
    t_ = timerticks.load();
  }
  void TearDown() override {
    // The screen is left while the base fixture is still up. A test may have left it already, so
    // this call must also work with no menu present.
    GUILeaveScreen();
    FrontEndTest::TearDown();
  }
  // A dialog of one button (id) at (300, 300), 60 x 30.
  static GUIObject* dialog(int32_t id, GUIHandler cb = recordcallback) {
    GUIObject* d = GUIAllocObjects("test dialog", 1);
    makebutton(d[0], 300, 300, 60, 30, id);
    d[0].callback = cb;
    return d;
  }
  // Runs frames until tick t_ + ticks.
  void runto(int32_t ticks) {
    // One frame is counted per tick, and the + 1 includes the target tick itself: at tick t_,
    // runto(5) runs 6 frames. A target already passed runs none.
    const int32_t frames = t_ + ticks - timerticks.load() + 1;
    if (frames > 0) driver_.run(frames);
  }

  GUIObject* screen_ = nullptr;
  MainMenu* menu_ = nullptr;
  int32_t t_ = 0;
};

TEST_F(MenuSession, FocusFollowsThePointer) {
  driver_.mouse(t_ + 1, 150, 120);
  driver_.mouse(t_ + 5, 150, 220);
  driver_.mouse(t_ + 9, 400, 50);  // over nothing: the focus stays
  runto(12);
  // The old focus hears of its loss before the new one hears of its gain. There is no "2:15",
  // since moving onto empty space takes no focus away.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "1:15", "2:14"}));
  EXPECT_EQ(GUIGetFocus(), &screen_[1]);
  EXPECT_EQ(screen_[0].state, GUI_STATE_NORMAL);
  EXPECT_EQ(screen_[1].state, GUI_STATE_FOCUSED);
}

TEST_F(MenuSession, PressOffTheFocusDoesNothingAndReleaseReachesTheFocusAnywhere) {
  driver_.mouse(t_ + 1, 150, 120);
  driver_.mouse(t_ + 4, 400, 50);
  driver_.mouse(t_ + 7, 400, 50, plat::mk_lbutton);
  driver_.mouse(t_ + 9, 400, 50, 0);
  runto(11);
  // The press leaves no "1:12", because the pointer was off the focused button, yet the release is
  // still delivered to it.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "1:13"}));
  EXPECT_EQ(screen_[0].state, GUI_STATE_FOCUSED);
}

TEST_F(MenuSession, PressAndReleaseOnTheFocus) {
  // The sounds are set here because a focus gain is silent otherwise: the tests of the second
  // button and of Escape gain the focus too, but list only one effect.
  screen_[0].presssound = 0;
  screen_[0].focussound = 0;
  driver_.mouse(t_ + 1, 150, 120);
  driver_.mouse(t_ + 4, 150, 120, plat::mk_lbutton);
  // Stops between the press at tick 4 and the release, which is not scheduled until later, so the
  // pressed state can be seen.
  runto(5);
  EXPECT_EQ(screen_[0].state, GUI_STATE_PRESSED);
  driver_.mouse(t_ + 6, 150, 120, 0);
  runto(7);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "1:12", "1:13"}));
  EXPECT_EQ(screen_[0].state, GUI_STATE_FOCUSED);
  EXPECT_EQ(fesfxplayed(), (std::vector<int32_t>{10, 0})) << "focus sound 0 is effect 10, press sound 0 effect 0";
}

TEST_F(MenuSession, LeavingAPressedButtonReturnsItToFocusedWithoutLosingTheFocus) {
  driver_.mouse(t_ + 1, 150, 120);
  driver_.mouse(t_ + 4, 150, 120, plat::mk_lbutton);
  // The button stays down in this move, so the pointer is dragged off the object and no release
  // takes place.
  driver_.mouse(t_ + 6, 400, 50, plat::mk_lbutton);
  runto(9);
  EXPECT_EQ(GUIGetFocus(), &screen_[0]);
  EXPECT_EQ(screen_[0].state, GUI_STATE_FOCUSED);
}

TEST_F(MenuSession, EnterActsOnTheObjectUnderThePointer) {
  driver_.mouse(t_ + 1, 150, 120);
  driver_.mouse(t_ + 4, 400, 50);
  driver_.key(t_ + 7, 28, true);
  driver_.key(t_ + 8, 28, false);
  runto(10);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "1:13"})) << "no press off the focus; the release still reaches it";
  g_events.clear();
  // Coming back over button 1 logs no new 14, because it never lost the focus. The key is not let
  // go before the check, so only the press appears.
  driver_.mouse(t_ + 11, 150, 120);
  driver_.key(t_ + 14, 28, true);
  runto(15);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:12"}));
}

// Keyboard alone: Tab walks the focus through the screen's objects and
// wraps round, Shift+Tab walks back, and Enter acts on the focus wherever
// the pointer is, until the pointer moves and takes the focus back.
TEST_F(MenuSession, TabMovesTheFocusAndEnterActsOnItUntilThePointerMoves) {
  // These are key scan codes. Other tests pass the same 15 and 28 as bare numbers, and 1 for
  // Escape.
  constexpr uint8_t kTab = 15, kShift = 42, kEnter = 28;
  driver_.mouse(t_ + 1, 400, 50);  // over nothing
  driver_.key(t_ + 3, kTab, true);
  driver_.key(t_ + 4, kTab, false);
  runto(5);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14"}));
  EXPECT_EQ(GUIGetFocus(), &screen_[0]);
  driver_.key(t_ + 6, kTab, true);
  driver_.key(t_ + 7, kTab, false);
  driver_.key(t_ + 9, kTab, true);
  driver_.key(t_ + 10, kTab, false);
  runto(11);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "1:15", "2:14", "2:15", "1:14"})) << "wraps round";
  g_events.clear();
  // Shift goes down before Tab and comes up after it, so it is held for the whole keystroke. From
  // button 1 the step back wraps to button 2.
  driver_.key(t_ + 12, kShift, true);
  driver_.key(t_ + 13, kTab, true);
  driver_.key(t_ + 14, kTab, false);
  driver_.key(t_ + 15, kShift, false);
  runto(16);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:15", "2:14"})) << "Shift+Tab goes back";
  g_events.clear();
  driver_.key(t_ + 17, kEnter, true);
  driver_.key(t_ + 18, kEnter, false);
  runto(19);
  EXPECT_EQ(g_events, (std::vector<std::string>{"2:12", "2:13"})) << "Enter presses the focus off the pointer";
  g_events.clear();
  // The position has to differ from the earlier (400, 50) to count as a move, and must still miss
  // both buttons so that Enter finds nothing to press.
  driver_.mouse(t_ + 20, 410, 60);  // still over nothing, but moved
  driver_.key(t_ + 23, kEnter, true);
  runto(24);
  EXPECT_TRUE(g_events.empty()) << "after a pointer move Enter acts under the pointer again";
}

TEST_F(MenuSession, TabPassesOverObjectsThatCannotBeSelected) {
  // Clearing the one flag leaves button 2 visible but out of the Tab order.
  screen_[1].flags = static_cast<uint8_t>(screen_[1].flags & ~GUI_SELECTABLE);
  driver_.mouse(t_ + 1, 400, 50);
  // Three keystrokes, pressed at ticks 3, 6 and 9. The first gives button 1 the focus; the other
  // two find no other candidate, and the focus stays without a second 14 or a 15.
  for (int32_t k = 0; k < 3; ++k) {
    driver_.key(t_ + 3 + 3 * k, 15, true);
    driver_.key(t_ + 4 + 3 * k, 15, false);
  }
  runto(12);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14"}));
  EXPECT_EQ(GUIGetFocus(), &screen_[0]);
}

TEST_F(MenuSession, SecondButtonOnTheFocusAndItsDefaultSound) {
  driver_.mouse(t_ + 1, 150, 120);
  driver_.mouse(t_ + 4, 150, 120, plat::mk_rbutton);
  runto(5);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "1:19"}));
  EXPECT_EQ(fesfxplayed(), (std::vector<int32_t>{1}));
}

TEST_F(MenuSession, OneEscapeKeystrokeCancelsOnce) {
  driver_.mouse(t_ + 1, 150, 120);
  driver_.key(t_ + 4, 1, true);
  // Two ticks down is too short for the key to repeat, so a single cancel is expected.
  driver_.key(t_ + 6, 1, false);
  runto(8);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "1:18"}));
  EXPECT_EQ(fesfxplayed(), (std::vector<int32_t>{2})) << "an unhandled cancel plays effect 2";
}

TEST_F(MenuSession, HeldEscapeCancelsAgainOnEveryRepeat) {
  driver_.mouse(t_ + 1, 150, 120);
  driver_.key(t_ + 4, 1, true);
  // The key is down for 46 ticks, which yields the first cancel and two repeats. The expected
  // count depends on the repeat timing. The callback closes nothing, so every repeat reaches the
  // same button.
  driver_.key(t_ + 50, 1, false);
  runto(52);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "1:18", "1:18", "1:18"}));
}

TEST_F(MenuSession, OneEscapeClosesOneDialogLevel) {
  driver_.mouse(t_ + 1, 150, 120);
  runto(3);
  GUIObject* first = dialog(10, popondialogcancel);
  ASSERT_EQ(GUIPushDialog(first, 1, &first[0], nullptr, nullptr), 0);
  GUIObject* second = dialog(11, popondialogcancel);
  // The screen and two dialogs make three levels; one cancel must bring the depth to 2.
  ASSERT_EQ(GUIPushDialog(second, 1, &second[0], nullptr, nullptr), 0);
  driver_.key(t_ + 5, 1, true);
  driver_.key(t_ + 7, 1, false);
  runto(9);
  EXPECT_EQ(GUIGetMenuDepth(), 2) << "the first dialog is still open";
  // Object 1 logs no 15 and objects 10 and 11 no 14: pushing and popping dialogs moves the focus
  // without sending focus events.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "11:18"}));
}

TEST_F(MenuSession, DialogMovesTheFocusAndItsPopRestoresItAfterTheCloseCallback) {
  driver_.mouse(t_ + 1, 150, 220);
  runto(3);
  ASSERT_EQ(GUIGetFocus(), &screen_[1]);
  GUIObject* d = dialog(10);
  ASSERT_EQ(GUIPushDialog(d, 1, &d[0], reinterpret_cast<void*>(intptr_t{42}), recordclose), 0);
  EXPECT_EQ(GUIGetFocus(), &d[0]);
  EXPECT_EQ(d[0].state, GUI_STATE_FOCUSED);
  EXPECT_EQ(screen_[1].state, GUI_STATE_NORMAL);
  EXPECT_EQ(GUIGetMenuDepth(), 2);
  EXPECT_EQ(menu_->levels[0].flags, MENU_LEVEL_COVERED);
  EXPECT_EQ(menu_->levels[1].flags, MENU_LEVEL_DIALOG);
  // The flag reads 0 while the dialog is open and goes to 1 when the pop is done.
  EXPECT_EQ(BackdropGetView().dialogflag, 0);

  // The level below is no longer selectable: the pointer over it does not
  // move the focus.
  g_events.clear();
  driver_.mouse(t_ + 4, 150, 120);
  runto(6);
  EXPECT_TRUE(g_events.empty());

  // A button's handler queues the pop as a task; it runs once.
  AddProcessCallback(GUIPopDialog, 7);
  // The queued pop runs within these frames, and the 7 it was queued with arrives as the result in
  // the close callback.
  runto(8);
  EXPECT_EQ(g_closes, (std::vector<std::string>{"42:7:focus10"}));
  EXPECT_EQ(GUIGetFocus(), &screen_[1]);
  EXPECT_EQ(screen_[1].state, GUI_STATE_FOCUSED);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  EXPECT_EQ(menu_->levels[0].flags, MENU_LEVEL_ACTIVE);
  EXPECT_EQ(menu_->levels[1].flags, 0);
  // The array went with the dialog, so the level must not keep a pointer to it.
  EXPECT_EQ(menu_->levels[1].children, nullptr);
  EXPECT_EQ(GUIGetLayer(0)->tasks.count, 0) << "the pop removed its own task";
  EXPECT_EQ(BackdropGetView().dialogflag, 1);
}

TEST_F(MenuSession, RefusedDialogLeavesTheArrayWithTheCaller) {
  // The screen is level 1 and these four dialogs fill levels 2 to 5, which is the limit. A null
  // focus object is accepted.
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(GUIPushDialog(dialog(10 + i), 1, nullptr, nullptr, nullptr), 0);
  GUIObject* fifth = dialog(20);
  EXPECT_EQ(GUIPushDialog(fifth, 1, &fifth[0], nullptr, nullptr), 1);
  EXPECT_EQ(GUIGetMenuDepth(), 5);
  EXPECT_EQ(fifth[0].state, GUI_STATE_NORMAL) << "not taken over";
  // A push that answers 1 has not taken ownership, so without this call the array would leak.
  // After a push that answers 0 the caller must not free it.
  GUIFreeObjects(fifth, 1);  // the caller frees what was refused
  EXPECT_EQ(GUIPushDialog(nullptr, 1, nullptr, nullptr, nullptr), 1);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(GUIPopDialog(0), 0);
  EXPECT_EQ(GUIPopDialog(0), 1) << "no dialog left";
}

TEST_F(MenuSession, NoMenuRefusesDialogs) {
  GUILeaveScreen();
  EXPECT_EQ(GUIGetMenu(), nullptr);
  GUIObject* d = dialog(10);
  EXPECT_EQ(GUIPushDialog(d, 1, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(GUIPopDialog(0), 1);
  GUIFreeObjects(d, 1);
  // The position lies where button 1 used to be; with no menu the filter must still answer 0 and
  // leave the event alone.
  GUIEvent e{GUI_EVK_MOUSE, GUI_EVC_MOVE, 0, 150, 120};
  EXPECT_EQ(MENUInputFilter(&e), 0);
}

TEST_F(MenuSession, LeavingTheScreenPopsThreeLimitsAndFreesTheMenu) {
  // The stack starts at 0, so four pushes bring the top to 4, and leaving the screen takes off
  // three: 4 - 3 = 1.
  PTRPushLimits(10, 10, 100, 100);
  PTRPushLimits(20, 20, 100, 100);
  PTRPushLimits(30, 30, 100, 100);
  PTRPushLimits(40, 40, 100, 100);
  // The length is given explicitly: four letters, a line end of two characters and two @ signs
  // make 8.
  ASSERT_EQ(HelpSetText("help\r\n@@", 8), 0);
  driver_.mouse(t_ + 1, 150, 120);
  runto(3);
  GUILeaveScreen();
  EXPECT_EQ(PTRLimitStack().top, 1);
  // The widget clean-up ran: the screen's help text is gone.
  EXPECT_EQ(HelpTextLoaded(), 0);
  EXPECT_EQ(GUIGetMenu(), nullptr);
  EXPECT_EQ(GUIGetFocus(), nullptr);
}

TEST_F(MenuSession, SetFocusAndSetMenu) {
  GUISetFocus(menu_, &screen_[0]);
  EXPECT_EQ(screen_[0].state, GUI_STATE_FOCUSED);
  GUISetFocus(menu_, &screen_[1]);
  EXPECT_EQ(screen_[0].state, GUI_STATE_NORMAL);
  EXPECT_EQ(screen_[1].state, GUI_STATE_FOCUSED);
  // A zeroed menu has no focus of its own, so switching to it shows whether the old menu's object
  // gets touched.
  MainMenu other{};
  GUISetMenu(&other);
  EXPECT_EQ(GUIGetFocus(), nullptr);
  EXPECT_EQ(screen_[1].state, GUI_STATE_FOCUSED) << "the old focus is left as it was";
  // The local menu ends with this test, so the fixture's menu must be current again before
  // TearDown leaves the screen.
  GUISetMenu(menu_);
  screen_[1].state = GUI_STATE_NORMAL;
}

// ---- keyboard navigation ------------------------------------------------------------

TEST_F(MenuSession, KeyMoveFollowsLinksAndDescendsIntoGroups) {
  // A group of three children to the right of button 1.
  GUILeaveScreen();
  // Leaving the screen gave up the old array, so both screen_ and menu_ are built afresh before
  // they are used.
  screen_ = GUIAllocObjects("test screen", 2);
  makebutton(screen_[0], 0, 0, 50, 50, 1);
  screen_[1].identifier = 2;
  screen_[1].flags = GUI_VISIBLE | GUI_SELECTABLE | GUI_GROUP;
  // The children's coordinates decide which one is entered: 30 at (0, 60), 31 at (40, 0) and 32 at
  // (0, 0).
  screen_[1].x = 100;
  GUIObject* kids = guitest::addchildren(screen_[1], 3);
  makebutton(kids[0], 0, 60, 20, 20, 30);
  makebutton(kids[1], 40, 0, 20, 20, 31);
  makebutton(kids[2], 0, 0, 20, 20, 32);  // ties with 30 on x: the first wins
  for (GUIObject* o : {&screen_[0], &kids[0], &kids[1], &kids[2]}) o->callback = recordcallback;
  // Directions are numbered 0 up, 1 right, 2 down and 3 left. Button 1 links right to the group,
  // and the group links left to button 1.
  screen_[0].neighbours[1] = &screen_[1];
  screen_[1].neighbours[3] = &screen_[0];
  menu_ = GUICreateMenu(screen_, 2);
  GUISetFocus(menu_, &screen_[0]);

  MENUKeyMove(menu_, 1);
  EXPECT_EQ(GUIGetFocus(), &kids[0]) << "entered from the left: the left-most child";
  MENUKeyMove(menu_, 3);
  EXPECT_EQ(GUIGetFocus(), &screen_[0]) << "the parent's link";
  // Children 31 and 32 tie at y 0, and again the first in the array wins.
  EXPECT_EQ(MENUFindNeighbour(&screen_[1], 2), &kids[1]) << "entered from above: the top-most";
  EXPECT_EQ(MENUFindNeighbour(&screen_[1], 0), &kids[0]) << "entered from below: the bottom-most";
  EXPECT_EQ(MENUFindNeighbour(&screen_[1], 3), &kids[1]) << "entered from the right: the right-most";
  // Neither the child nor its group was given a link downwards, so the search ends with null.
  EXPECT_EQ(MENUFindLinked(&kids[2], 2), nullptr);
  // A move first sends the direction itself as a code to the focused object ("1:1", "30:3"), then
  // 15 to it and 14 to the new one. The GUISetFocus call at the start logs nothing.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:1", "1:15", "30:14", "30:3", "30:15", "1:14"}));

  g_events.clear();
  MENUKeySelect(menu_);
  MENUKeyRelease(menu_);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:12", "1:13"}));
}

}  // namespace

namespace {

// A dialog button whose press handler closes its own dialog at once and
// leaves the redraw to the toolkit.
int32_t popsonpress(GUIObject* o, int32_t code) {
  g_events.push_back(std::to_string(o->identifier) + ":" + std::to_string(code));
  if (code == GUI_EV_PRESS) GUIPopDialog(3);
  // The answer 0 comes after o is gone, which leads the caller into its default handling; it must
  // not touch the object there.
  return 0;
}

TEST_F(MenuSession, AHandlerThatFreesItsObjectIsNotFollowedByARedrawOfIt) {
  driver_.mouse(t_ + 1, 150, 120);
  runto(3);
  GUIObject* d = dialog(10, popsonpress);
  ASSERT_EQ(GUIPushDialog(d, 1, &d[0], nullptr, recordclose), 0);
  // (320, 310) lies inside the dialog's button, which spans 300 to 359 by 300 to 329. It has the
  // focus already, so no 14 is logged.
  driver_.mouse(t_ + 4, 320, 310);
  driver_.mouse(t_ + 7, 320, 310, plat::mk_lbutton);
  driver_.mouse(t_ + 9, 320, 310, 0);
  runto(11);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  EXPECT_EQ(g_closes, (std::vector<std::string>{"0:3:focus10"}));
  EXPECT_EQ(GUIGetFocus(), &screen_[0]);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:14", "10:12", "1:13"})) << "the release reaches the restored focus";
}

TEST_F(MenuSession, KeyEventGoesToTheBehaviourAlone) {
  // Static, so that the lambda can write to it without a capture.
  static int32_t seen = -1;
  screen_[0].behaviour = [](GUIObject*, int32_t code) {
    seen = code;
    return 1;
  };
  GUISetFocus(menu_, &screen_[0]);
  MENUKeyEvent(menu_, 7);
  // The behaviour receives the code 11, not the 7 passed in, and the recording callback is not
  // called at all.
  EXPECT_EQ(seen, 11);
  EXPECT_TRUE(g_events.empty());
}

}  // namespace

namespace {

int32_t g_repaints = 0;
void countrepaint() {
  ++g_repaints;
  // Fills the whole screen, so that a pixel outside the rectangle keeps its old value only if
  // drawing is clipped to the event's area.
  fillrect(0, 0, 640, 480, 0x0042);
}

TEST_F(MenuSession, ARedrawRectangleEventRepaintsThroughTheMenu) {
  GUISetRedrawHooks(countrepaint);
  g_repaints = 0;
  // The rectangle covers x 90 to 139 and y 90 to 109. It overlaps the top left corner of button 1,
  // which starts at (100, 100), so both background and button must be redrawn.
  GUIPostEvent(GUI_EVK_REDRAW, 90, 90, 50, 20);
  driver_.run(1);
  // The hook is removed before the checks so that it does not stay in place for later tests.
  GUISetRedrawHooks(nullptr);
  EXPECT_EQ(g_repaints, 1);
  EXPECT_EQ(guitest::backpixel(95, 95), 0x0042u) << "the background inside the rectangle";
  EXPECT_NE(guitest::backpixel(120, 105), 0x0042u) << "button 1 drawn over it";
  EXPECT_NE(guitest::backpixel(150, 95), 0x0042u) << "nothing outside the rectangle";
}

}  // namespace
