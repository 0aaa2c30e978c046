// Object trees: hit testing, bounds and overlaps, event delivery, freeing,
// and the drawing operations on the back page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/primitives.h"
#include "graphics/zones.h"
#include "gui_fixture.h"

namespace {

using guitest::backpixel;

using guitest::addchildren;
using guitest::givebox;
using guitest::makebutton;

// The memory manager and a fresh GUI manager; no display.
class ObjectTest : public ::testing::Test {
 protected:
  // The tree is built last, because its arrays need the memory manager and the reset manager.
  void SetUp() override {
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    GUIResetManager();
    tree_ = buildtree();
  }
  void TearDown() override {
    // Tests that free the tree themselves set tree_ to null, which keeps it from being freed
    // twice. This must come before the memory manager is closed.
    if (tree_ != nullptr) GUIFreeObjects(tree_, kTop);
    GUIResetManager();
    restorememman();
  }

  // Counts the top level only; deeper objects are reached through their parent's children and
  // childcount.
  static constexpr int32_t kTop = 6;

  // 0 A (10,10) 100x50; 1 B (60,30) 100x50 over A; 2 an unselectable group
  // at (200,0) holding C (10,10) 50x50; 3 a selectable object without items
  // at (300,0); 4 a selectable group without items at (400,100) holding D
  // (0,0) 40x40 and F (20,20) 40x40; 5 P (0,300) 200x100 holding Q (50,50)
  // 20x20.
  static GUIObject* buildtree() {
    GUIObject* t = GUIAllocObjects("test tree", kTop);
    makebutton(t[0], 10, 10, 100, 50, 1);
    makebutton(t[1], 60, 30, 100, 50, 2);
    t[2].flags = GUI_VISIBLE;
    t[2].x = 200;
    // Child positions are relative to the parent, so C covers x 210 to 260 and y 10 to 60 on the
    // screen.
    makebutton(addchildren(t[2], 1)[0], 10, 10, 50, 50, 3);
    t[3].identifier = 4;
    t[3].flags = GUI_VISIBLE | GUI_SELECTABLE;
    t[3].x = 300;
    t[4].flags = GUI_VISIBLE | GUI_SELECTABLE | GUI_GROUP;
    t[4].x = 400;
    t[4].y = 100;
    GUIObject* df = addchildren(t[4], 2);
    makebutton(df[0], 0, 0, 40, 40, 5);
    makebutton(df[1], 20, 20, 40, 40, 6);
    makebutton(t[5], 0, 300, 200, 100, 7);
    makebutton(addchildren(t[5], 1)[0], 50, 50, 20, 20, 8);
    return t;
  }

  GUIObject* tree_ = nullptr;
};

// One point and the object expected there. The offsets ox and oy are where the hit object's parent
// lies on the screen, so they are 0 for an object of the top level.
struct HitCase {
  const char* name;
  int32_t px, py;
  int32_t id;  // 0: nothing
  int32_t ox, oy;
};

class HitTest : public ObjectTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, GivesTheObjectUnderThePoint) {
  const HitCase& c = GetParam();
  // Starts at -1, a value no row expects, so offsets that were never written fail the checks.
  int32_t ox = -1, oy = -1;
  GUIObject* hit = GUIHitTestMenu(tree_, kTop, c.px, c.py, 0, 0, &ox, &oy);
  if (c.id == 0) {
    EXPECT_EQ(hit, nullptr);
    return;
  }
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->identifier, c.id);
  EXPECT_EQ(ox, c.ox);
  EXPECT_EQ(oy, c.oy);
}

// Edges are half open: A covers x 10 to 109, so 110 misses it, and y 15 is still above B. At (80,
// 40) A and B both match and the later one wins. Q covers (50, 350) to (69, 369), so (60, 360)
// finds the child before its parent P, with P's position as the offset.
const HitCase kHitCases[] = {
    {"OnlyA", 20, 20, 1, 0, 0},
    {"OverlapGoesToTheLaterObject", 80, 40, 2, 0, 0},
    {"OnlyB", 150, 70, 2, 0, 0},
    {"RightEdgeIsExclusive", 110, 15, 0, 0, 0},
    {"UnselectableGroupHidesItsChild", 215, 15, 0, 0, 0},
    {"ItemlessObjectIsNeverHit", 350, 20, 0, 0, 0},
    {"ChildOfSelectableGroup", 410, 110, 5, 400, 100},
    {"LaterChildWinsItsOverlap", 430, 130, 6, 400, 100},
    {"ChildBeforeItsParentsItems", 60, 360, 8, 0, 300},
    {"ParentBesideItsChild", 10, 310, 7, 0, 0},
    {"Nothing", 5, 5, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Tree, HitTest, ::testing::ValuesIn(kHitCases),
                         [](const ::testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

// Unlike the walk from the top, this call looks at the flags of the given object alone. C is found
// at (215, 15) although its unselectable group hides it from GUIHitTestMenu.
TEST_F(ObjectTest, HitTestObjectUsesTheParentOffsetAndSelectability) {
  GUIObject* c = &tree_[2].children[0];
  int32_t ox = 0, oy = 0;
  EXPECT_EQ(GUIHitTestObject(c, 215, 15, &ox, &oy), c) << "C itself is selectable";
  EXPECT_EQ(ox, 200);
  EXPECT_EQ(oy, 0);
  EXPECT_EQ(GUIHitTestObject(c, 15, 15, nullptr, nullptr), nullptr) << "its own position alone is not enough";
  EXPECT_EQ(GUIHitTestObject(&tree_[2], 215, 15, nullptr, nullptr), nullptr);
  EXPECT_EQ(GUIHitTestObject(&tree_[3], 350, 20, nullptr, nullptr), nullptr);
}

TEST_F(ObjectTest, RectIntersection) {
  const GUIRect a{0, 0, 10, 10}, b{5, 5, 20, 20}, c{10, 0, 20, 10};
  GUIRect out;
  EXPECT_EQ(GUIRectIntersect(&a, &b, &out), 1);
  EXPECT_EQ(out, (GUIRect{5, 5, 10, 10}));
  EXPECT_EQ(GUIRectIntersect(&a, &c, &out), 0) << "touching edges do not meet";
  // The output is written even when the result is 0: here it is the strip of zero width at x = 10.
  EXPECT_EQ(out, (GUIRect{10, 0, 10, 10}));
  // The output pointer may be null when only the answer is wanted.
  EXPECT_EQ(GUIRectIntersect(&a, &GUI_EMPTY_RECT, nullptr), 0);
}

TEST_F(ObjectTest, BoundsAndOverlapsStayWithinALevel) {
  // Level 0 holds the tree; level 1 a dialog whose object lies over A.
  GUIObject* levels = GUIAllocObjects("test levels", 2);
  levels[0].flags = MENU_LEVEL_COVERED;
  levels[0].children = tree_;
  levels[0].childcount = kTop;
  GUIObject* dialog = GUIAllocObjects("test dialog", 1);
  makebutton(dialog[0], 0, 0, 50, 50, 9);
  levels[1].flags = MENU_LEVEL_DIALOG;
  levels[1].children = dialog;
  levels[1].childcount = 1;
  tree_[3].flags |= GUI_OVERLAP;  // cleared by the reset

  GUIMarkOverlaps(levels, 2);

  // Bounds are in screen coordinates with exclusive right and bottom edges: A at (10, 10) with a
  // size of 100 x 50 ends at (110, 60). Q adds P's position, 300 + 50 = 350, to its own.
  EXPECT_EQ(tree_[0].bounds, (GUIRect{10, 10, 110, 60}));
  EXPECT_EQ(tree_[5].children[0].bounds, (GUIRect{50, 350, 70, 370}));
  EXPECT_TRUE(GUIRectEmpty(levels[0].bounds));
  EXPECT_TRUE(GUIRectEmpty(tree_[3].bounds));
  struct Expect {
    const GUIObject* o;
    bool overlap;
    const char* why;
  };
  // A parent and its child count as overlapping, as P and Q show. The dialog's object covers (0,
  // 0) to (50, 50) and so meets A on the screen, but stays unmarked because marks are made within
  // one level.
  const Expect expect[] = {
      {&tree_[0], true, "A under B"},
      {&tree_[1], true, "B over A"},
      {&tree_[2], false, "a group without items"},
      {&tree_[2].children[0], false, "C alone"},
      {&tree_[3], false, "no items, flag cleared"},
      {&tree_[4].children[0], true, "D under F"},
      {&tree_[4].children[1], true, "F over D"},
      {&tree_[5], true, "P holds Q"},
      {&tree_[5].children[0], true, "Q inside P"},
      {&dialog[0], false, "another level is never compared"},
  };
  for (const Expect& e : expect) EXPECT_EQ((e.o->flags & GUI_OVERLAP) != 0, e.overlap) << e.why;

  // Computing bounds again keeps the marks.
  GUIComputeBoundsTree(tree_, kTop, 0, 0);
  EXPECT_NE(tree_[0].flags & GUI_OVERLAP, 0);
  GUIResetBounds(tree_, kTop, 0, 0);
  EXPECT_EQ(tree_[0].flags & GUI_OVERLAP, 0);

  // Freeing the levels frees their child arrays as well. The tree is detached first because
  // TearDown still frees it; the dialog array goes with its level.
  levels[0].children = nullptr;
  levels[0].childcount = 0;
  GUIFreeObjects(levels, 2);
}

TEST_F(ObjectTest, SetFlagsTreeOnlyWithItems) {
  // With 1 as the last argument, objects without items are passed over but their children are
  // still visited: C gets the flag and its group does not.
  GUISetFlagsTree(tree_, kTop, GUI_DYNAMIC, 1);
  EXPECT_NE(tree_[0].flags & GUI_DYNAMIC, 0);
  EXPECT_EQ(tree_[2].flags & GUI_DYNAMIC, 0);
  EXPECT_NE(tree_[2].children[0].flags & GUI_DYNAMIC, 0);
  EXPECT_EQ(tree_[4].flags & GUI_DYNAMIC, 0);
  // With 0 the flag reaches objects without items too, and it makes the group count as focused for
  // drawing.
  GUISetFlagsTree(tree_, kTop, GUI_DRAWFOCUSED, 0);
  EXPECT_NE(tree_[4].flags & GUI_DRAWFOCUSED, 0);
  EXPECT_EQ(GUIDrawState(&tree_[4]), GUI_STATE_FOCUSED);
}

// ---- delivery ------------------------------------------------------------------

std::vector<std::string> g_calls;
// What the two recording functions return. Each delivery test sets both before it sends its event.
int32_t g_behaviourresult = 0;
int32_t g_callbackresult = 0;

int32_t recordbehaviour(GUIObject*, int32_t code) {
  g_calls.push_back("b" + std::to_string(code));
  return g_behaviourresult;
}
int32_t recordcallback(GUIObject*, int32_t code) {
  g_calls.push_back("c" + std::to_string(code));
  return g_callbackresult;
}

// One event code, the two return values to give, and the calls and combined result expected from
// GUISendEvent.
struct DeliveryCase {
  int32_t code;
  int32_t behaviour, callback;
  std::vector<std::string> calls;
  int32_t result;
};

class Delivery : public ObjectTest, public ::testing::WithParamInterface<DeliveryCase> {};

// The object gets both functions. For code 15 the results 1 and 2 combine to 3. Code 16 goes to
// the behaviour alone, so the callback's 1 never reaches the result.
TEST_P(Delivery, BehaviourThenCallbackResultsOred) {
  const DeliveryCase& c = GetParam();
  g_calls.clear();
  g_behaviourresult = c.behaviour;
  g_callbackresult = c.callback;
  GUIObject& o = tree_[0];
  o.behaviour = recordbehaviour;
  o.callback = recordcallback;
  EXPECT_EQ(GUISendEvent(&o, c.code), c.result);
  EXPECT_EQ(g_calls, c.calls);
}

const DeliveryCase kDeliveryCases[] = {
    {12, 0, 0, {"b12", "c12"}, 0},  {13, 1, 0, {"b13", "c13"}, 1}, {14, 0, 2, {"b14", "c14"}, 2},
    {15, 1, 2, {"b15", "c15"}, 3},  {18, 0, 0, {"b18", "c18"}, 0}, {19, 0, 1, {"b19", "c19"}, 1},
    {16, 0, 1, {"b16"}, 0},         {16, 4, 1, {"b16"}, 4},
};

INSTANTIATE_TEST_SUITE_P(Codes, Delivery, ::testing::ValuesIn(kDeliveryCases),
                         [](const ::testing::TestParamInfo<DeliveryCase>& i) {
                           // The index is needed because code 16 occurs twice and test names must
                           // be unique: the two become Code16_6 and Code16_7.
                           return "Code" + std::to_string(i.param.code) + "_" + std::to_string(i.index);
                         });

TEST_F(ObjectTest, FreeingATreeClearsAFocusInAChildArray) {
  GUILayer* l = GUIGetLayer(0);
  GUIObject* q = &tree_[5].children[0];
  q->state = GUI_STATE_PRESSED;
  l->focus = q;
  const uint32_t generation = GUIFreeGeneration();
  GUIFreeObjects(tree_, kTop);
  tree_ = nullptr;
  EXPECT_EQ(l->focus, nullptr);
  // The tree holds three child arrays, yet the generation rises by one: it counts calls that free
  // a tree, not arrays.
  EXPECT_EQ(GUIFreeGeneration(), generation + 1);
}

// Freeing any array drops the layer's focus, even one on an object elsewhere. That object lives
// on, so its state must return to normal or it would go on looking focused.
TEST_F(ObjectTest, FreeingAnotherArrayPutsTheFocusBackToNormal) {
  GUIObject* other = GUIAllocObjects("other", 1);
  makebutton(other[0], 0, 0, 10, 10, 20);
  GUILayer* l = GUIGetLayer(0);
  tree_[0].state = GUI_STATE_FOCUSED;
  l->focus = &tree_[0];
  GUIFreeObjects(other, 1);
  EXPECT_EQ(l->focus, nullptr);
  EXPECT_EQ(tree_[0].state, GUI_STATE_NORMAL);
  GUIFreeObjects(nullptr, 3);
  // A count of 0 leaves the array alone, so TearDown can still free the tree with its real count.
  GUIFreeObjects(tree_, 0);  // skipped silently
}

// ---- drawing on the back page -----------------------------------------------------

constexpr uint32_t kBackground = 0x1234;
int32_t g_backgrounds = 0;

// Fills the whole page and leaves it to the caller's clipping to limit the effect. Since the page
// starts as 0, a pixel tells what happened: 0 is untouched, kBackground is repainted, another
// value is an object.
void fillbackground() {
  ++g_backgrounds;
  fillrect(0, 0, 640, 480, kBackground);
}

// Puts two separate objects in a menu on a black back page. The hook is set before anything is
// drawn, and the zone list is started afresh at the end so that each test counts only its own
// zones.
class DrawTest : public guitest::FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    g_backgrounds = 0;
    GUISetRedrawHooks(fillbackground);
    setbackpage();
    fillrect(0, 0, 640, 480, 0);
    releasewindow();
    objects_ = GUIAllocObjects("draw objects", 2);
    makebutton(objects_[0], 100, 100, 40, 20, 1);
    makebutton(objects_[1], 300, 200, 30, 30, 2);
    menu_ = GUICreateMenu(objects_, 2);
    zonenew();
  }
  void TearDown() override {
    // The screen is left while the display and memory are still up, since the base tear-down
    // closes both.
    GUILeaveScreen();
    GUISetRedrawHooks(nullptr);
    FrontEndTest::TearDown();
  }
  // Needs at least one zone, as an empty list would give index -1, so callers check the count
  // first.
  static Zone lastzone() { return zonecurrent()[zonecurrentcount() - 1]; }

  GUIObject* objects_ = nullptr;
  MainMenu* menu_ = nullptr;
};

TEST_F(DrawTest, RedrawObjectRepaintsItsBoundsAndAddsThem) {
  GUIRedrawObject(&objects_[0]);
  const uint32_t white = backpixel(100, 100);
  EXPECT_NE(white, 0u);
  // The last pixel inside: the bounds end at (140, 120) exclusively, while the zone below holds
  // inclusive corners and so ends at (139, 119).
  EXPECT_EQ(backpixel(139, 119), white);
  EXPECT_EQ(backpixel(140, 119), 0u) << "the background repaint is clipped to the bounds";
  EXPECT_EQ(backpixel(99, 100), 0u);
  EXPECT_EQ(g_backgrounds, 1);
  ASSERT_EQ(zonecurrentcount(), 1);
  EXPECT_EQ(lastzone().x0, 100);
  EXPECT_EQ(lastzone().y0, 100);
  EXPECT_EQ(lastzone().x1, 139);
  EXPECT_EQ(lastzone().y1, 119);
}

TEST_F(DrawTest, InvisibleObjectIsNotRedrawn) {
  // Replaces the flags, which takes GUI_VISIBLE away and keeps the object selectable.
  objects_[0].flags = GUI_SELECTABLE;
  GUIRedrawObject(&objects_[0]);
  EXPECT_EQ(backpixel(100, 100), 0u);
  EXPECT_EQ(zonecurrentcount(), 0);
}

TEST_F(DrawTest, ZeroWidthRedrawRectangleOnlyAddsItsZone) {
  // The last two arguments are a width and a height. With a width of 0 neither background nor
  // objects are drawn, though (100, 100) is the first object's corner.
  GUIRedrawRect(menu_->levels, 1, 100, 100, 0, 20);
  EXPECT_EQ(g_backgrounds, 0);
  EXPECT_EQ(backpixel(100, 100), 0u);
  EXPECT_EQ(zonecurrentcount(), 1);
}

TEST_F(DrawTest, RedrawRectangleDrawsWhatMeetsIt) {
  GUIRedrawRect(menu_->levels, 1, 0, 0, 200, 480);
  EXPECT_EQ(g_backgrounds, 1);
  EXPECT_NE(backpixel(100, 100), 0u);
  EXPECT_EQ(backpixel(300, 200), 0u) << "outside the rectangle";
  EXPECT_EQ(backpixel(150, 10), kBackground);
  EXPECT_EQ(backpixel(250, 10), 0u) << "the background too is clipped to the rectangle";
  GUIRedrawScreen();
  EXPECT_NE(backpixel(300, 200), 0u);
}

TEST_F(DrawTest, MovingByNothingRepaintsInPlace) {
  // A move by zero is not skipped: the object is drawn on the still empty page and one zone is
  // added.
  GUIMoveObject(&objects_[0], 0, 0);
  EXPECT_NE(backpixel(100, 100), 0u);
  EXPECT_EQ(objects_[0].x, 100);
  EXPECT_EQ(objects_[0].bounds, (GUIRect{100, 100, 140, 120}));
  EXPECT_EQ(zonecurrentcount(), 1);
}

TEST_F(DrawTest, MovingRepaintsTheOldPlaceAndDrawsTheNew) {
  GUIRedrawObject(&objects_[0]);
  // Drops the zone of the first draw, so the one counted below belongs to the move.
  zonenew();
  GUIMoveObject(&objects_[0], 30, -10);
  EXPECT_EQ(objects_[0].x, 130);
  EXPECT_EQ(objects_[0].y, 90);
  EXPECT_EQ(objects_[0].bounds, (GUIRect{130, 90, 170, 110}));
  EXPECT_EQ(backpixel(100, 100), kBackground) << "the old place shows the background";
  EXPECT_NE(backpixel(165, 90), kBackground);
  ASSERT_EQ(zonecurrentcount(), 1);
  // Old and new place go into one zone, their common rectangle: (100, 100) to (140, 120) and (130,
  // 90) to (170, 110) give (100, 90) to (169, 119) with inclusive corners.
  EXPECT_EQ(lastzone().x0, 100);
  EXPECT_EQ(lastzone().y0, 90);
  EXPECT_EQ(lastzone().x1, 169);
  EXPECT_EQ(lastzone().y1, 119);
}

TEST_F(DrawTest, DynamicObjectTakesItsBoundsFromWhatWasDrawn) {
  objects_[1].flags |= GUI_DYNAMIC;
  objects_[1].items[0].width = 60;  // grown since the menu was made
  GUIRedrawObject(&objects_[1]);
  EXPECT_EQ(objects_[1].bounds, (GUIRect{300, 200, 360, 230}));
  EXPECT_NE(backpixel(359, 229), 0u);
  EXPECT_NE(objects_[1].items[0].flags & GP_DRAWN, 0) << "set by this draw";
  objects_[1].items[0].width = 10;  // shrinks: the old drawn area is repainted once
  GUIRedrawObject(&objects_[1]);
  // The bounds still reach to 360 because this draw had to cover what the earlier one left on the
  // page. The next draw finds only the width of 10 and brings them down to 310.
  EXPECT_EQ(objects_[1].bounds, (GUIRect{300, 200, 360, 230}));
  EXPECT_EQ(backpixel(359, 229), kBackground);
  GUIRedrawObject(&objects_[1]);
  EXPECT_EQ(objects_[1].bounds, (GUIRect{300, 200, 310, 230}));
}

TEST_F(DrawTest, OverlappingObjectRepaintsEverythingUnderIt) {
  // A third object over the first: redrawing the first repaints both, the
  // later one on top.
  GUILeaveScreen();
  // Leaving the screen gave up the old menu and its objects, so both pointers are set anew. The
  // objects now share the area (120, 110) to (140, 120), and making the menu marks them as
  // overlapping.
  objects_ = GUIAllocObjects("draw objects", 2);
  makebutton(objects_[0], 100, 100, 40, 20, 1);
  makebutton(objects_[1], 120, 110, 40, 20, 2);
  objects_[1].items[0].colour = 0xFF0000FF;
  menu_ = GUICreateMenu(objects_, 2);
  ASSERT_NE(objects_[0].flags & GUI_OVERLAP, 0);
  GUIRedrawObject(&objects_[0]);
  setbackpage();
  // The colour is converted while the back page is the current window, so that it can be compared
  // with a pixel read from that page.
  const uint32_t bluepixel = rgbtopixel(0x0000FF);
  releasewindow();
  EXPECT_EQ(backpixel(125, 115), bluepixel) << "the later object stays on top";
  EXPECT_NE(backpixel(100, 100), kBackground);
  // This point lies in the second object only. It stays 0 because that object, too, is drawn
  // clipped to the first one's bounds.
  EXPECT_EQ(backpixel(150, 125), 0u) << "nothing outside the redrawn bounds";
}

}  // namespace
