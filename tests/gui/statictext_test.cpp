// Static text objects and the appended text items.
#include <gtest/gtest.h>

#include "gui/statictext.h"
#include "gui_fixture.h"

namespace {

class StaticText : public guitest::FrontEndTest {};

TEST_F(StaticText, ObjectsCreateWithoutItemsIsNeverHit) {
  GUIObject o;
  // The identifier starts nonzero, so reading 0 after the call proves the object was cleared.
  o.identifier = 9;
  EXPECT_EQ(ObjectsCreate(&o, 30, 40, 0), 0);
  EXPECT_EQ(o.identifier, 0) << "cleared first";
  EXPECT_EQ(o.items, nullptr);
  EXPECT_EQ(o.itemcount, 0);
  EXPECT_EQ(o.kind, GUI_KIND_STATIC);
  EXPECT_EQ(o.flags, GUI_VISIBLE);
  EXPECT_EQ(o.x, 30);
  int32_t ox = 0, oy = 0;
  // The hit test is made at the object's own origin with the selectable flag set, so the null
  // result comes from the missing items.
  o.flags |= GUI_SELECTABLE;
  EXPECT_EQ(GUIHitTestObject(&o, 30, 40, &ox, &oy), nullptr);
  // A negative count is taken as 0: the call succeeds and leaves no item array.
  EXPECT_EQ(ObjectsCreate(&o, 0, 0, -2), 0);
  EXPECT_EQ(o.items, nullptr);
}

TEST_F(StaticText, TextConnectAppendsOneWhiteItemLast) {
  GUIObject o;
  ObjectsCreate(&o, 0, 0, 2);
  o.items[1].x = 77;  // the old items move into the new array
  EXPECT_EQ(TextConnect(&o, "GOALS", 12, 34), 0);
  ASSERT_EQ(o.itemcount, 3);
  EXPECT_EQ(o.items[1].x, 77);
  // Take this reference after TextConnect has run, because the call moves the items to a new array
  // and an older reference would dangle.
  const GUIDrawItem& t = o.items[2];
  EXPECT_EQ(t.type, GP_TEXT);
  EXPECT_STREQ(t.text, "GOALS");
  EXPECT_EQ(t.colour, 0xFFFFFFFFu);
  EXPECT_EQ(t.statemask, 1);
  EXPECT_EQ(t.font, 0);
  EXPECT_EQ(t.flags, 0);
  EXPECT_EQ(t.x, 12);
  EXPECT_EQ(t.y, 34);
  GPFreeList(o.items, o.itemcount);
}

TEST_F(StaticText, TextConnectStatesShowsTheTextByState) {
  GUIObject o;
  TextCreate(&o, "A", 5, 6, 0, 0);
  EXPECT_EQ(TextConnectStates(&o, "B", 1, 2), 0);
  ASSERT_EQ(o.itemcount, 4);
  const uint32_t colours[3] = {0xFFFFFFFF, 0xFFFFFF50, 0xFFAA0000};
  const uint8_t masks[3] = {2, 4, 8};
  for (int32_t i = 0; i < 3; ++i) {
    // TextCreate made item 0, so the three state texts are items 1 to 3, each with its own mask
    // bit.
    const GUIDrawItem& t = o.items[1 + i];
    EXPECT_EQ(t.colour, colours[i]);
    EXPECT_EQ(t.statemask, masks[i]);
    EXPECT_EQ(t.flags, GP_HITTEST);
    EXPECT_EQ(t.wrapwidth, 200);
    EXPECT_EQ(t.wrapheight, 50);
    EXPECT_EQ(t.font, 0);
  }
  GPFreeList(o.items, o.itemcount);
}

TEST_F(StaticText, TextCreateAndTheMiddleFont) {
  GUIObject o;
  TextCreate(&o, "X", 5, 6, 100, 20);
  EXPECT_EQ(o.x, 5);
  EXPECT_EQ(o.items[0].font, 0);
  EXPECT_EQ(o.items[0].wrapwidth, 100);
  EXPECT_EQ(o.items[0].x, 0);
  // The array is released before the object is created again, because o.items then points to the
  // new one.
  GPFreeList(o.items, o.itemcount);
  TextCreateMiddle(&o, "X", 5, 6, 0, 0);
  EXPECT_EQ(o.items[0].font, 4);
  GPFreeList(o.items, o.itemcount);
}

}  // namespace
