// The in-game GUI manager: the process table, input handlers and menu
// commands, focus moves of the two sides, panels as overlays.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "arena/arena_testseam.h"
#include "graphics/golden_image.h"
#include "gui/ugi_fixture.h"

namespace {

using ugitest::UgiTest;

// ---- the process table --------------------------------------------------------

std::vector<std::string> ran;
// Logs its letter and argument, so the log shows which entry ran and in what order. The result 1
// keeps the entry in the table for the next frame.
int noteA(intptr_t a) {
  ran.push_back("A" + std::to_string(a));
  return 1;
}
int noteB(intptr_t a) {
  ran.push_back("B" + std::to_string(a));
  return 1;
}

class UgiProcesses : public ::testing::Test {
 protected:
  // The log and the tables are global, so whatever an earlier test left behind must go before the
  // first operation.
  void SetUp() override {
    ran.clear();
    CTRLClearCommands();
    INGAMEResetState();
    UGIResetState();
  }
  // Clears the table again so that no function of this test can run in a later one.
  void TearDown() override { UGIResetState(); }
};

// One step on the table. The argument is unused for 'f', and both the function and the argument
// are unused for 'c'.
struct TableOp {
  char op;  // 'a' add, 'r' remove the pair, 'f' remove the function, 'c' clear
  UGIProcess fn;
  intptr_t arg;
};
struct TableCase {
  const char* name;
  std::vector<TableOp> ops;
  int count;
  std::vector<std::string> frame;  // what one frame runs
};

class UgiProcessTable : public UgiProcesses, public ::testing::WithParamInterface<TableCase> {};

TEST_P(UgiProcessTable, HoldsWhatTheOperationsLeave) {
  // The operations run in list order, which decides the slots and with them the order of the
  // calls.
  for (const TableOp& o : GetParam().ops) {
    if (o.op == 'a') UGIAddProcess(o.fn, o.arg);
    if (o.op == 'r') UGIRemoveProcess(o.fn, o.arg);
    if (o.op == 'f') UGIRemoveProcessFn(o.fn);
    if (o.op == 'c') UGIClearProcesses();
  }
  // The count is taken before the frame, so it shows what the operations left and not what running
  // did.
  EXPECT_EQ(UGIProcessCount(), GetParam().count);
  UGIRunProcesses();
  EXPECT_EQ(ran, GetParam().frame);
}

// One function with sixteen different arguments makes sixteen distinct pairs, which is exactly a
// full table.
std::vector<TableOp> sixteen() {
  std::vector<TableOp> ops;
  for (int i = 0; i < 16; ++i) ops.push_back({'a', noteA, i});
  return ops;
}
std::vector<std::string> sixteenran() {
  std::vector<std::string> r;
  for (int i = 0; i < 16; ++i) r.push_back("A" + std::to_string(i));
  return r;
}

// The frame lists follow slot order, not the order of adding. In FreedSlotReused, removing A1
// empties slot 0, A3 moves into it, and A3 therefore runs before the older B2.
INSTANTIATE_TEST_SUITE_P(
    Cases, UgiProcessTable,
    ::testing::Values(
        TableCase{"TwoAdded", {{'a', noteA, 1}, {'a', noteB, 2}}, 2, {"A1", "B2"}},
        TableCase{"DuplicateQueuedOnce", {{'a', noteA, 1}, {'a', noteA, 1}}, 1, {"A1"}},
        TableCase{"SameFunctionTwoArguments", {{'a', noteA, 1}, {'a', noteA, 2}}, 2, {"A1", "A2"}},
        TableCase{"NullIgnored", {{'a', nullptr, 1}}, 0, {}},
        TableCase{"RemovePairOnly", {{'a', noteA, 1}, {'a', noteA, 2}, {'r', noteA, 1}}, 1, {"A2"}},
        TableCase{"RemoveByFunction", {{'a', noteA, 1}, {'a', noteA, 2}, {'a', noteB, 3}, {'f', noteA, 0}}, 1, {"B3"}},
        TableCase{"FreedSlotReused", {{'a', noteA, 1}, {'a', noteB, 2}, {'r', noteA, 1}, {'a', noteA, 3}}, 2,
                  {"A3", "B2"}},
        TableCase{"ClearEmpties", {{'a', noteA, 1}, {'a', noteB, 2}, {'c', nullptr, 0}}, 0, {}},
        TableCase{"SeventeenthDropped",
                  [] {
                    auto ops = sixteen();
                    // The table is full, so this entry is dropped: B99 must not show up in the
                    // frame and the count stays 16.
                    ops.push_back({'a', noteB, 99});
                    return ops;
                  }(),
                  16, sixteenran()},
        TableCase{"RoomAgainAfterARemove",
                  [] {
                    auto ops = sixteen();
                    // Frees slot 0, which the next add then takes.
                    ops.push_back({'r', noteA, 0});
                    ops.push_back({'a', noteB, 99});
                    return ops;
                  }(),
                  16,
                  [] {
                    auto r = sixteenran();
                    // B99 sits in the slot A0 had, so it runs first and not last.
                    r[0] = "B99";
                    return r;
                  }()}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

int laterA(intptr_t) {
  ran.push_back("later");
  return 1;
}
// Removes an entry that the current walk has yet to reach.
int removerA(intptr_t) {
  ran.push_back("remover");
  UGIRemoveProcess(laterA, 0);
  return 1;
}
// Adds the same pair each time it runs. From the second time on the pair is already queued, so the
// add changes nothing and B7 stays a single entry.
int adderA(intptr_t) {
  ran.push_back("adder");
  UGIAddProcess(noteB, 7);
  return 1;
}
// Removes its own entry but still returns 1, so the walk must not put the entry back on account of
// the result.
int onceA(intptr_t a) {
  ran.push_back("once");
  UGIRemoveProcess(onceA, a);
  return 1;
}
// The result 0 asks the walk to drop the entry, without a call to remove it.
int doneA(intptr_t) {
  ran.push_back("done");
  return 0;
}
// Empties the table in the middle of the walk and returns 1, which must not bring its own entry
// back.
int clearerA(intptr_t) {
  ran.push_back("clearer");
  UGIClearProcesses();
  return 1;
}

// The remover must be added first: it then has the earlier slot and acts before laterA's turn
// comes. The second frame shows that laterA is gone for good and not just skipped once.
TEST_F(UgiProcesses, AProcessRemovedDuringTheWalkIsNotCalled) {
  UGIAddProcess(removerA, 0);
  UGIAddProcess(laterA, 0);
  UGIRunProcesses();
  UGIRunProcesses();
  EXPECT_EQ(ran, (std::vector<std::string>{"remover", "remover"}));
}

// B7 lands in a slot after the adder's, so a walk that simply ran each filled slot it came to
// would call it in the first frame already.
TEST_F(UgiProcesses, AProcessAddedDuringTheWalkFirstRunsNextFrame) {
  UGIAddProcess(adderA, 0);
  UGIRunProcesses();
  EXPECT_EQ(ran, (std::vector<std::string>{"adder"}));
  UGIRunProcesses();
  EXPECT_EQ(ran, (std::vector<std::string>{"adder", "adder", "B7"}));
}

TEST_F(UgiProcesses, SelfRemovalOrAZeroResultRunsOnce) {
  UGIAddProcess(onceA, 3);
  UGIAddProcess(doneA, 0);
  // Three frames, so an entry that wrongly stayed would leave a second mark in the log.
  for (int i = 0; i < 3; ++i) UGIRunProcesses();
  EXPECT_EQ(ran, (std::vector<std::string>{"once", "done"}));
  EXPECT_EQ(UGIProcessCount(), 0);
}

TEST_F(UgiProcesses, AClearDuringTheWalkStopsTheRestOfTheFrame) {
  UGIAddProcess(clearerA, 0);
  UGIAddProcess(laterA, 0);
  UGIRunProcesses();
  // The second frame runs on an empty table and adds nothing to the log.
  UGIRunProcesses();
  EXPECT_EQ(ran, (std::vector<std::string>{"clearer"}));
}

// The controller sampler's thread adds processes while the main thread
// runs frames; each waits for the one before to have run (a handshake, no
// timing), so every process must run exactly once.
std::atomic<int> threadruns[64];
// Counts the run before returning 0. The count is what the waiting sampler thread looks at, and
// the 0 drops the entry.
int threadprocess(intptr_t k) {
  threadruns[k].fetch_add(1);
  return 0;
}
int mainprocess(intptr_t) { return 1; }

TEST_F(UgiProcesses, ProcessesAddedFromAnotherThreadRunExactlyOnce) {
  constexpr int kCount = 64;
  // The counters are global and must start at 0, or the sampler would not wait for its processes.
  for (auto& r : threadruns) r = 0;
  UGIAddProcess(mainprocess, 0);
  std::atomic<bool> finished{false};
  std::thread sampler([&] {
    for (int k = 0; k < kCount; ++k) {
      // Process k + 1 is added only after k has run, so the sampler's entries never pile up to the
      // sixteen slots, where an add would be dropped and the wait would not end.
      UGIAddProcess(threadprocess, k);
      while (threadruns[k].load() == 0) std::this_thread::yield();
    }
    finished = true;
  });
  // Frames until the sampler is done; the bound only stops a broken table
  // from hanging the test.
  int64_t frames = 0;
  while (!finished.load() && frames < 100000000) {
    UGIRunProcesses();
    // The main thread churns the table as the game does.
    UGIRemoveProcess(mainprocess, 0);
    // Taking the entry out and putting it back makes both threads compete for free slots.
    UGIAddProcess(mainprocess, 0);
    ++frames;
  }
  sampler.join();
  // With the sampler finished, a few more frames bring out any entry that was left behind and
  // would run a second time.
  for (int i = 0; i < 4; ++i) UGIRunProcesses();
  for (int k = 0; k < kCount; ++k) EXPECT_EQ(threadruns[k].load(), 1) << k;
  // Only mainprocess remains, since each of the sampler's processes left with its result of 0.
  EXPECT_EQ(UGIProcessCount(), 1);
}

// ---- input handlers ----------------------------------------------------------

std::vector<std::string> handled;
int32_t handlerA(uint32_t c) {
  handled.push_back("a" + std::to_string(c));
  return 0;
}
int32_t handlerB(uint32_t c) {
  handled.push_back("b" + std::to_string(c));
  // Removing itself closes the gap, so c moves into b's slot while the command is still being
  // handed round; a walk by plain index would then pass over c.
  UGIRemoveInput(handlerB);
  return 0;
}
int32_t handlerC(uint32_t c) {
  handled.push_back("c" + std::to_string(c));
  return 0;
}
int32_t handlerD(uint32_t c) {
  handled.push_back("d" + std::to_string(c));
  return 0;
}
int32_t handlerE(uint32_t c) {
  handled.push_back("e" + std::to_string(c));
  return 0;
}

TEST_F(UgiProcesses, HandlersStayPackedAndEachGetsTheFrameCommandOnce) {
  handled.clear();
  UGIAddInput(handlerA);
  UGIAddInput(handlerB);
  UGIAddInput(handlerA);  // already there
  UGIAddInput(handlerC);
  UGIAddInput(handlerD);
  UGIAddInput(handlerE);  // a fifth: dropped
  // The repeated handlerA took no slot, so a, b, c and d fill all four and d is at index 3.
  EXPECT_EQ(UGIInputAt(3), handlerD);
  EXPECT_EQ(UGIInputAt(4), nullptr);
  // Two commands wait in the ring, but a frame takes only the older one.
  CTRLPostCommand(5);
  CTRLPostCommand(6);
  UGIRunProcesses();  // b removes itself; c and d still get the command
  EXPECT_EQ(handled, (std::vector<std::string>{"a5", "b5", "c5", "d5"}));
  EXPECT_EQ(UGIInputAt(1), handlerC);
  EXPECT_EQ(UGIInputAt(2), handlerD);
  EXPECT_EQ(UGIInputAt(3), nullptr);
  handled.clear();
  // This frame hands out 6; the next finds the ring empty and calls no handler.
  UGIRunProcesses();  // one command a frame
  UGIRunProcesses();
  EXPECT_EQ(handled, (std::vector<std::string>{"a6", "c6", "d6"}));
  // Clearing the processes clears the input handlers too.
  UGIClearProcesses();
  EXPECT_EQ(UGIInputAt(0), nullptr);
}

// ---- the link-lost step ------------------------------------------------------

TEST_F(UgiProcesses, ALostLinkReopensThePauseMenuOnceAfterTheReplay) {
  UGIAddProcess(noteA, 1);
  // 1 marks a lost link that is still to be dealt with; it turns to 2 once the pause menu has been
  // reopened.
  PAUSESetLostLink(1);
  RPForcePlayback(true);
  UGIRunProcesses();
  EXPECT_EQ(PAUSELostLink(), 1);  // not while a replay plays back
  EXPECT_EQ(ran, (std::vector<std::string>{"A1"}));
  RPForcePlayback(false);
  // Empties the call log so that the comparison below sees this frame alone.
  ingamecalls().clear();
  UGIRunProcesses();
  EXPECT_EQ(PAUSELostLink(), 2);
  // The pause menu's own opening then closes the line-change pop-ups.
  EXPECT_EQ(ingamecalls(), (std::vector<std::string>{"PAUSEClose", "PAUSEOpen 1", "LCHGCloseBoth"}));
  // Reopening the pause menu also takes the ordinary processes out of the table.
  EXPECT_FALSE(UGIHasProcess(noteA, 1));
  UGIRunProcesses();
  // The state is 2 by now, so another frame does not open the menu again.
  EXPECT_EQ(std::count(ingamecalls().begin(), ingamecalls().end(), "PAUSEOpen 1"), 1);
}

// ---- menus, focus and commands --------------------------------------------------

std::vector<std::string> events;
// Logs "identifier:code". Returning 0 leaves the code unconsumed, so the manager goes on to move
// the focus.
int32_t logevent(GUIObject* o, int32_t code) {
  events.push_back(std::to_string(o->identifier) + ":" + std::to_string(code));
  return 0;
}
// Consumes the four directions, 0 to 3, and lets the other codes through, among them the focus
// codes 14 and 15.
int32_t consume(GUIObject*, int32_t code) { return code <= 3 ? 1 : 0; }

// Two pop-ups, one per side: a panel holding a column of three buttons
// (ids 1-3 home, 11-13 away); the away pop-up's middle button consumes
// directions.
class UgiMenus : public UgiTest {
 protected:
  // Registers UGIMenuInput as an input handler, which is how posted commands reach the menus. The
  // event log is emptied before the menus are set, so setting a first focus must log nothing,
  // while the sounds are emptied last.
  void SetUp() override {
    UgiTest::SetUp();
    events.clear();
    home = popup(40, 1);
    away = popup(340, 11);
    away->levels[0].children[0].children[1].behaviour = consume;
    UGISetHomeMenu(home, button(home, 0));
    UGISetAwayMenu(away, button(away, 0));
    UGIAddInput(UGIMenuInput);
    UGIRedrawHomeMenu();
    UGIRedrawAwayMenu();
    UGISounds().clear();
  }
  // The menus go first, while the windows, overlays and memory they use still exist; the base
  // class takes those down.
  void TearDown() override {
    UGICloseHomeMenu();
    UGICloseAwayMenu();
    UgiTest::TearDown();
  }
  // Builds one pop-up. Buttons sit at y 10, 35 and 60 with a height of 20, so the last ends at 80,
  // inside the panel's 90 rows. They are linked up and down only: the ends have no neighbour
  // beyond them and left and right lead nowhere.
  static MainMenu* popup(int32_t x, int32_t firstid) {
    GUIObject* frame = GUIAllocObjects("ugi frame", 1);
    EXPECT_EQ(UGPCreatePanel(frame, x, 100, 120, 90, 1), 0);
    UGPPanelBg(&frame->items[0], 0, 120, 90, 0, 0);
    frame->children = GUIAllocObjects("ugi buttons", 3);
    frame->childcount = 3;
    for (int32_t i = 0; i < 3; ++i) {
      GUIObject& b = frame->children[i];
      EXPECT_EQ(UGPCreateTextButton(&b, "GO", 10, 10 + 25 * i, 100, 20, logevent), 0);
      b.identifier = firstid + i;
      b.parent = frame;
      if (i > 0) b.neighbours[GUI_EV_UP] = &frame->children[i - 1];
      if (i < 2) b.neighbours[GUI_EV_DOWN] = &frame->children[i + 1];
    }
    return UGICreateMenu(frame, 1);
  }
  static GUIObject* button(MainMenu* m, int32_t i) { return &m->levels[0].children[0].children[i]; }
  // Gives -1 when there is no focus, which no button uses as its identifier.
  static int32_t id(const GUIObject* o) { return o != nullptr ? o->identifier : -1; }

  MainMenu* home = nullptr;
  MainMenu* away = nullptr;
};

// Events are written as "identifier:code" in the order they are sent, for both sides in one list;
// sounds are the numbers played.
struct CommandCase {
  const char* name;
  std::vector<int> commands;
  int homefocus;
  int awayfocus;
  std::vector<std::string> events;
  std::vector<int32_t> sounds;
};

class UgiCommands : public UgiMenus, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(UgiCommands, MoveTheFocusAndPassEvents) {
  // Each command gets its own frame because a frame takes only one from the ring.
  for (int c : GetParam().commands) {
    CTRLPostCommand(c);
    UGIRunProcesses();
  }
  EXPECT_EQ(id(UGIGetHomeFocus()), GetParam().homefocus);
  EXPECT_EQ(id(UGIGetAwayFocus()), GetParam().awayfocus);
  EXPECT_EQ(events, GetParam().events);
  EXPECT_EQ(UGISounds(), GetParam().sounds);
}

// In HomeDown, button 1 gets the direction (1:2), then loses the focus (1:15), and button 2 gains
// it (2:14). The away side's codes are translated first: 22 arrives as 2, and 24 and 25 as 12 and
// 13, but the cancel codes 26 and 40 arrive as they were. A direction that finds no neighbour
// still plays sound 2; one that is consumed is logged, yet stays silent.
INSTANTIATE_TEST_SUITE_P(
    Cases, UgiCommands,
    ::testing::Values(
        CommandCase{"HomeDown", {2}, 2, 11, {"1:2", "1:15", "2:14"}, {2}},
        CommandCase{"HomeDownTwiceThenUp", {2, 2, 0}, 2, 11,
                    {"1:2", "1:15", "2:14", "2:2", "2:15", "3:14", "3:0", "3:15", "2:14"}, {2, 2, 2}},
        CommandCase{"HomeUpAtTheTopStays", {0}, 1, 11, {"1:0"}, {2}},
        CommandCase{"HomeRightGoesNowhere", {1}, 1, 11, {"1:1"}, {2}},
        CommandCase{"HomeSelectPressRelease", {12, 13}, 1, 11, {"1:12", "1:13"}, {3}},
        CommandCase{"HomeHeldDirectionPassed", {6, 10}, 1, 11, {"1:6", "1:10"}, {}},
        CommandCase{"HomeCancel", {18}, 1, 11, {"1:18"}, {4}},
        CommandCase{"HomeExtraCancelCode", {30}, 1, 11, {"1:30"}, {4}},
        CommandCase{"AwayDown", {22}, 1, 12, {"11:2", "11:15", "12:14"}, {2}},
        CommandCase{"AwayConsumedDirectionStaysSilent", {22, 22}, 1, 12, {"11:2", "11:15", "12:14", "12:2"}, {2}},
        CommandCase{"AwayPressRelease", {24, 25}, 1, 11, {"11:12", "11:13"}, {3}},
        CommandCase{"AwayCancelSeesTheRawCode", {26, 40}, 1, 11, {"11:26", "11:40"}, {4, 4}},
        CommandCase{"IgnoredCodes", {14, 15, 16, 17, 19, 43, 200}, 1, 11, {}, {}},
        CommandCase{"BothSidesKeepTheirOwnFocus", {2, 22, 2}, 3, 12,
                    {"1:2", "1:15", "2:14", "11:2", "11:15", "12:14", "2:2", "2:15", "3:14"}, {2, 2, 2}}),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

// Calls the menu handler directly, without the ring or a frame, so each state can be checked
// straight after its code.
TEST_F(UgiMenus, FocusAndPressStatesFollowTheCommands) {
  EXPECT_EQ(button(home, 0)->state, GUI_STATE_FOCUSED);
  UGIMenuInput(2);
  EXPECT_EQ(button(home, 0)->state, GUI_STATE_NORMAL);
  EXPECT_EQ(button(home, 1)->state, GUI_STATE_FOCUSED);
  UGIMenuInput(12);
  EXPECT_EQ(button(home, 1)->state, GUI_STATE_PRESSED);
  UGIMenuInput(13);
  EXPECT_EQ(button(home, 1)->state, GUI_STATE_FOCUSED);
  // Setting the same menu again hands the focus over.
  UGISetHomeMenu(home, button(home, 2));
  EXPECT_EQ(button(home, 1)->state, GUI_STATE_NORMAL);
  EXPECT_EQ(button(home, 2)->state, GUI_STATE_FOCUSED);
}

TEST_F(UgiMenus, UpIntoAGroupWithoutSelectableChildrenKeepsTheFocus) {
  GUIObject* frame = &home->levels[0].children[0];
  GUIObject* group = GUIAllocObjects("ugi group", 1);
  group->kind = GUI_KIND_GROUP;
  group->flags = GUI_VISIBLE | GUI_GROUP;
  group->children = GUIAllocObjects("ugi group kids", 1);
  group->childcount = 1;
  group->children[0].flags = GUI_VISIBLE;  // not selectable
  button(home, 0)->neighbours[GUI_EV_UP] = group;
  EXPECT_EQ(UGIMoveFocus(button(home, 0), GUI_EV_UP), button(home, 0));
  // The link is taken back before the group is freed, since the home menu outlives the group and
  // would keep a pointer to released memory.
  button(home, 0)->neighbours[GUI_EV_UP] = nullptr;
  UGIFreeObjects(group, 1);
  (void)frame;
}

TEST_F(UgiMenus, NullObjectsReturnAtOnce) {
  EXPECT_EQ(UGIMoveFocus(nullptr, 0), nullptr);
  EXPECT_EQ(UGIPress(nullptr), 0);
  EXPECT_EQ(UGIRelease(nullptr), 0);
  EXPECT_EQ(UGIPassButton(nullptr, 18), 0);
  // TearDown closes the home menu once more, so closing a menu that is already closed has to work.
  UGICloseHomeMenu();
  EXPECT_EQ(UGIGetHomeMenu(), nullptr);
  UGIMenuInput(2);  // no focus: nothing happens
  UGIRedrawHomeMenu();
  EXPECT_TRUE(events.empty());
}

// ---- panels as overlays --------------------------------------------------------

TEST_F(UgiMenus, EachPanelIsOneOverlayRefreshedOncePerRedrawAndRemovedWhenFreed) {
  EXPECT_EQ(overlaystate.count, 2);
  const GUIObject* frame = &home->levels[0].children[0];
  EXPECT_EQ(frame->kindflags & UGI_KF_OVERLAYADDED, UGI_KF_OVERLAYADDED);
  compose();
  // Screen position (52, 140): the panel's corner (40, 100), the button's (10, 35) inside it, and
  // (2, 5) into the box.
  const uint8_t before = captured(40 + 12, 100 + 10 + 25 + 5);  // the second button's box
  EXPECT_EQ(before, UGP_PANELFILL);
  // The count is taken after the first composition, so the copies needed to bring the panels in
  // are left out.
  const int32_t copies = DMOverlayCopies();
  compose();
  EXPECT_EQ(DMOverlayCopies(), copies);  // nothing changed, nothing copied
  // A redraw of one button: the panel is re-read once, over its 90 rows.
  button(home, 1)->items[0].colour = 200;
  UGIDrawTree(button(home, 1));
  compose();
  EXPECT_EQ(DMOverlayCopies() - copies, 90);
  EXPECT_EQ(captured(40 + 12, 100 + 10 + 25 + 5), 200);
  UGIRedrawHomeMenu();  // the whole menu again: still one overlay
  EXPECT_EQ(overlaystate.count, 2);
  UGICloseHomeMenu();
  EXPECT_EQ(overlaystate.count, 1);
  compose();
  // With the panel gone, the view's own pixels show again in the same place.
  EXPECT_EQ(captured(40 + 12, 100 + 10 + 25 + 5), kView);
}

TEST_F(UgiMenus, ThePresentedFrameMatchesItsGoldenImage) {
  UGIMenuInput(2);
  UGIMenuInput(22);
  UGIMenuInput(24);  // the away side's second button pressed
  WIND* frame = compose();
  // The image check works on the selected window, so the composed frame is selected for it and
  // released afterwards.
  setwindow(frame);
  gfxtest::expectgolden("ugi_popups.tga", "fixtures");
  releasewindow();
}

TEST_F(UgiTest, APanelWithoutItsSurfaceAddsNoOverlay) {
  GUIObject* frame = GUIAllocObjects("ugi frame", 1);
  // The call fails, but the frame's item is still there and is filled below, so the redraws have
  // something to draw and only the surface is missing.
  EXPECT_NE(UGPCreatePanel(frame, 0, 0, 20000, 40, 1), 0);  // too wide for a window
  EXPECT_EQ(frame->surface, nullptr);
  UGPBox(&frame->items[0], 0, 10, 10, 5, 0, 0);
  MainMenu* m = UGICreateMenu(frame, 1);
  UGISetHomeMenu(m, nullptr);
  UGIRedrawHomeMenu();
  UGIDrawTree(frame);
  EXPECT_EQ(overlaystate.count, 0);
  EXPECT_EQ(frame->kindflags & UGI_KF_OVERLAYADDED, 0);
  UGICloseHomeMenu();
}

TEST_F(UgiTest, OverlayFlagIndexSelectsTheDisplayFlags) {
  // Each bit of the index stands for one flag: 1 gives 8, 2 gives 0x10 and 4 gives 0x40. Index 5
  // is therefore 0x48, and 0x20 is never set.
  const uint32_t expected[8] = {0, 8, 0x10, 0x18, 0x40, 0x48, 0x50, 0x58};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(UGIOverlayFlags(i), expected[i]) << i;
  GUIObject* frame = GUIAllocObjects("ugi frame", 1);
  ASSERT_EQ(UGPCreatePanel(frame, 8, 8, 16, 16, 1), 0);
  UGPBox(&frame->items[0], 0, 16, 16, 5, 0, 0);
  // The index is kept in the object's kind flags, shifted up. 6 is 4 + 2, so the overlay gets 0x40
  // + 0x10 = 0x50.
  frame->kindflags |= 6 << UGI_KF_INDEXSHIFT;
  UGIDrawTree(frame);
  ASSERT_EQ(overlaystate.count, 1);
  EXPECT_EQ(overlaystate.overlays[0].flags, 0x50u);
  EXPECT_EQ(overlaystate.overlays[0].x, 8);
  UGIFreeObjects(frame, 1);
  EXPECT_EQ(overlaystate.count, 0);
}

}  // namespace
