// Display-manager overlays in software: row entries, the mixing rules as a
// table, the copy-once rule, removal, the refused overlays and colours, and
// spans longer than their 10 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dm_fixture.h"
#include "graphics/palette.h"

namespace {

using gfxtest::DisplayManagerTest;

// Tests here add overlays, present the screen and read pixels back through at(). Those that repeat
// this in a loop must take the display manager and front window down at the end of each pass,
// because view() builds a new screen each time.
class Overlays : public DisplayManagerTest {
 protected:
  // A 640 x 480 8-bit screen and a full-screen view of one value.
  void view(uint8_t value) {
    screen(640, 480, 8, 0);
    // A failed ASSERT here returns from view() only. The calling test is marked as failed but
    // carries on with its own lines.
    ASSERT_EQ(DMInit(2, 0, 0, MEM_VMM), 1);
    ASSERT_EQ(DMCreateWindow(640, 480, MEM_VMM), 0);
    fill(0, [value](int32_t, int32_t) { return value; });
  }
};

TEST_F(Overlays, RowEntriesTrimTheTransparentEndsAndNameTheSpecialPixels) {
  // Row 0 has two leading and one trailing 255, so it trims to start 2, length 3, and the 255 left
  // inside makes it a special row. Row 3 is all 255 and becomes start 6, length 0.
  const uint8_t* b = bitmap({{255, 255, 5, 255, 6, 255},
                             {255, 254, 255, 254, 255, 255},
                             {7, 250, 8, 9, 10, 11},
                             {255, 255, 255, 255, 255, 255}});
  struct Case {
    uint32_t flags;
    uint32_t rows[4];
  };
  // With no flags the ends are kept, so each row is (0, 6). The 250 in row 2 marks the row only
  // under OVF_TRANSLUCENT, and the 254s in row 1 add the shadow mark only when OVF_SHADOW is set.
  const Case cases[] = {
      {0, {rowentry(0, 6, 0), rowentry(0, 6, 0), rowentry(0, 6, 0), rowentry(0, 6, 0)}},
      {OVF_TRANSPARENT,
       {rowentry(2, 3, ROW_TRANSPARENT), rowentry(1, 3, ROW_TRANSPARENT), rowentry(0, 6, 0), rowentry(6, 0, 0)}},
      {OVF_TRANSPARENT | OVF_SHADOW,
       {rowentry(2, 3, ROW_TRANSPARENT), rowentry(1, 3, ROW_BOTH), rowentry(0, 6, 0), rowentry(6, 0, 0)}},
      {OVF_SHADOW, {rowentry(2, 3, 0), rowentry(1, 3, ROW_SHADOW), rowentry(0, 6, 0), rowentry(6, 0, 0)}},
      {OVF_TRANSLUCENT,
       {rowentry(2, 3, ROW_TRANSLUCENT), rowentry(1, 3, ROW_TRANSLUCENT), rowentry(0, 6, ROW_TRANSLUCENT),
        rowentry(6, 0, 0)}},
  };
  for (const Case& c : cases) {
    // Without the reset the rows of earlier cases would still be held, so rowsused would pass 4
    // and this case's entries would not start at index 0.
    resetoverlays();
    ASSERT_EQ(DMEnterOverlaySpans(b, c.flags), 0);
    EXPECT_EQ(overlaystate.rowsused, 4);
    for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(overlaystate.spantable[r], c.rows[r]) << c.flags << " row " << r;
  }
}

TEST_F(Overlays, PlainOverlayHidesTheViewAndTransparentOneShowsItThrough255) {
  struct Case {
    uint32_t flags;
    uint8_t centre;
  };
  for (const Case c : {Case{0, 255}, Case{OVF_TRANSPARENT, 40}}) {
    view(40);
    const uint8_t* hud = bitmap({{9, 9, 9}, {9, 255, 9}, {9, 9, 9}});
    ASSERT_EQ(DMAddOverlay(100, 200, hud, c.flags), 1);
    DMPresent();
    EXPECT_EQ(at(101, 201), c.centre) << c.flags;
    EXPECT_EQ(at(100, 200), 9);
    // The overlay covers columns 100 to 102, so 103 and 99 are the first pixels outside it on
    // either side and must still show the view.
    EXPECT_EQ(at(103, 201), 40);
    EXPECT_EQ(at(99, 201), 40);
    // The front page is cleared before its window is freed, so it does not go on describing freed
    // memory, and front_ is nulled for the same reason before the next pass makes a new screen.
    resetdisplaymanager();
    *getfrontpage() = WIND{};
    freewindow(front_);
    front_ = nullptr;
  }
}

TEST_F(Overlays, MixOfOverlayValueAndViewPixelByOverlayFlags) {
  uint8_t shadow[256];
  // Halving gives each view value its own darkened result: 60 becomes 30, 90 becomes 45 and 200
  // becomes 100.
  for (int32_t i = 0; i < 256; ++i) shadow[i] = static_cast<uint8_t>(i / 2);
  const uint8_t black[3] = {0, 0, 0};
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t value;  // the overlay pixel between two opaque ones
    uint8_t view;
    int32_t expected;  // -1: the translucency colour's mix of the view pixel
  };
  const Case cases[] = {
      {"transparent shows the view", OVF_TRANSPARENT, 255, 60, 60},
      {"transparent keeps 254", OVF_TRANSPARENT, 254, 60, 254},
      {"transparent keeps a colour", OVF_TRANSPARENT, 17, 60, 17},
      {"shadow darkens", OVF_SHADOW, 254, 60, 30},
      {"shadow writes 255 as it is", OVF_SHADOW, 255, 60, 255},
      {"both: 255 shows", OVF_TRANSPARENT | OVF_SHADOW, 255, 90, 90},
      {"both: 254 darkens", OVF_TRANSPARENT | OVF_SHADOW, 254, 90, 45},
      {"translucent 250", OVF_TRANSLUCENT, 250, 200, -1},
      {"translucent 254 darkens", OVF_TRANSLUCENT, 254, 200, 100},
      {"translucent 255 shows", OVF_TRANSLUCENT, 255, 200, 200},
      {"translucent keeps a colour", OVF_TRANSLUCENT, 17, 200, 17},
  };
  for (const Case& c : cases) {
    view(c.view);
    DMSetShadowTable(shadow);
    // 0x8000 is half of 0x10000, the weight at which the overlay colour replaces the view
    // altogether. Mixing with black at half weight therefore leaves half of the view's colour.
    DMSetOverlayColour(250, 0x8000, black);
    // The opaque 3s on both sides keep the tested value inside the row. At an end, a 255 would be
    // trimmed away and the mixing rule would not be reached.
    const uint8_t* hud = bitmap({{3, c.value, 3}});
    ASSERT_EQ(DMAddOverlay(300, 100, hud, c.flags), 1);
    DMPresent();
    int32_t want = c.expected;
    // This result depends on the palette, so it is worked out here instead of being listed. A
    // channel of 101 gives (101 + 1) / 2 = 51.
    if (want < 0) {
      uint8_t rgb[3];
      getpalettergb(c.view, 1, rgb);
      // Half the view's colour, rounded half up, matched to the palette.
      want = closestcolour(static_cast<uint32_t>((rgb[0] + 1) / 2) << 16 | static_cast<uint32_t>((rgb[1] + 1) / 2) << 8 |
                           static_cast<uint32_t>((rgb[2] + 1) / 2));
    }
    EXPECT_EQ(at(301, 100), want) << c.name;
    EXPECT_EQ(at(300, 100), 3) << c.name;
    resetdisplaymanager();
    *getfrontpage() = WIND{};
    freewindow(front_);
    front_ = nullptr;
  }
}

TEST_F(Overlays, SecondSpecialOverlayTakesTheFirstOnesPlaceOverTheView) {
  view(80);
  uint8_t shadow[256];
  for (int32_t i = 0; i < 256; ++i) shadow[i] = static_cast<uint8_t>(i / 2);
  DMSetShadowTable(shadow);
  // Both overlays cover columns 10 to 13. Column 10 tells the two possible results apart: the
  // shadow of the view is 80 / 2 = 40, while the shadow of a's 7 would be 3.
  const uint8_t* a = bitmap({{7, 255, 7, 7}});
  const uint8_t* b = bitmap({{254, 254, 2, 2}});
  ASSERT_EQ(DMAddOverlay(10, 10, a, OVF_TRANSPARENT), 1);
  ASSERT_EQ(DMAddOverlay(10, 10, b, OVF_SHADOW), 1);
  DMPresent();
  EXPECT_EQ(at(10, 10), 40);  // the shadow of the view, not of a's 7
  EXPECT_EQ(at(11, 10), 40);
  EXPECT_EQ(at(12, 10), 2);
  EXPECT_EQ(at(14, 10), 80);
}

TEST_F(Overlays, StaticRowsAreWrittenOnceAfterEachLayoutChange) {
  view(40);
  const uint8_t* hud = solid(20, 10, 9);
  ASSERT_EQ(DMAddOverlay(50, 60, hud, 0), 1);
  // Copies are counted as differences from this value, so whatever the counter held before does
  // not matter.
  const int32_t start = DMOverlayCopies();
  DMPresent();
  // The overlay is 10 rows high and each row counts as one copy.
  EXPECT_EQ(DMOverlayCopies() - start, 10);
  fill(0, [](int32_t, int32_t) { return static_cast<uint8_t>(41); });
  DMPresent();
  DMPresent();
  EXPECT_EQ(DMOverlayCopies() - start, 10);
  EXPECT_EQ(at(49, 60), 41);  // the view is written every frame
  EXPECT_EQ(at(50, 60), 9);   // the overlay stays
  // An update has the rows written again at the next present although the overlay has not moved,
  // which adds another 10 copies.
  DMUpdateOverlay(hud);
  DMPresent();
  EXPECT_EQ(DMOverlayCopies() - start, 20);
  DMMoveOverlay(hud, 52, 60);
  DMPresent();
  EXPECT_EQ(DMOverlayCopies() - start, 30);
  // Column 51 was covered before the move from 50 to 52 and now shows the view again. The
  // overlay's last pixel is at 52 + 19 = 71, 60 + 9 = 69.
  EXPECT_EQ(at(51, 60), 41);
  EXPECT_EQ(at(71, 69), 9);
}

TEST_F(Overlays, RemovingTheMiddleOfThreeKeepsTheThirdsRowsAndPixels) {
  view(40);
  const uint8_t* a = solid(10, 5, 1);
  const uint8_t* b = solid(10, 7, 2);
  const uint8_t* c = bitmap({{3, 255, 3}, {3, 3, 3}});
  ASSERT_EQ(DMAddOverlay(0, 0, a, 0), 1);
  ASSERT_EQ(DMAddOverlay(0, 20, b, 0), 1);
  ASSERT_EQ(DMAddOverlay(30, 40, c, OVF_TRANSPARENT), 1);
  DMPresent();
  // The first two overlays hold 5 + 7 = 12 rows, so the third one's entries sit at 12 and 13.
  // Removing b must move them down to 5 and 6 with their contents unchanged.
  const uint32_t third[2] = {overlaystate.spantable[12], overlaystate.spantable[13]};
  DMRemoveOverlay(b);
  EXPECT_EQ(overlaystate.count, 2);
  EXPECT_EQ(overlaystate.rowsused, 7);
  EXPECT_EQ(overlaystate.overlays[1].bitmap, c);
  EXPECT_EQ(overlaystate.overlays[1].firstrow, 5);
  EXPECT_EQ(overlaystate.spantable[5], third[0]);
  EXPECT_EQ(overlaystate.spantable[6], third[1]);
  DMPresent();
  EXPECT_EQ(at(30, 40), 3);
  EXPECT_EQ(at(31, 40), 40);
  EXPECT_EQ(at(32, 41), 3);
  EXPECT_EQ(at(5, 22), 40);  // b is gone
  EXPECT_EQ(at(5, 2), 1);
  DMRemoveOverlay(b);  // no longer an overlay: nothing
  EXPECT_EQ(overlaystate.count, 2);
}

TEST_F(Overlays, OverlaysThatCannotBeHeldAreRefusedAndOldOnesGiveWayForRows) {
  view(40);
  std::vector<const uint8_t*> bitmaps;
  for (int32_t i = 0; i < DM_MAXOVERLAYS; ++i) {
    bitmaps.push_back(solid(4, 2, 5));
    ASSERT_EQ(DMAddOverlay(i, 0, bitmaps.back(), 0), 1);
  }
  // A full list refuses the newcomer, whereas a shortage of rows, tested further down, drops the
  // oldest overlays instead.
  EXPECT_EQ(DMAddOverlay(0, 0, solid(4, 2, 5), 0), 0);  // a 41st
  EXPECT_EQ(overlaystate.count, DM_MAXOVERLAYS);
  EXPECT_EQ(overlaystate.rowsused, 80);
  resetoverlays();
  // 600 rows is the whole budget, as the last add of this test shows, so no eviction could make
  // room for 601.
  EXPECT_EQ(DMAddOverlay(0, 0, solid(4, 601, 5), 0), 0);   // taller than the budget
  EXPECT_EQ(DMAddOverlay(0, 0, solid(1024, 2, 5), 0), 0);  // wider than a row entry
  EXPECT_EQ(DMAddOverlay(0, 0, gfxtest::makeshape(SHAPE_16, 4, 4), 0), 0);
  EXPECT_EQ(overlaystate.count, 0);
  EXPECT_EQ(overlaystate.rowsused, 0);
  // 300 + 200 rows held; 250 more push out the oldest only.
  const uint8_t* first = solid(4, 300, 1);
  const uint8_t* second = solid(4, 200, 2);
  ASSERT_EQ(DMAddOverlay(0, 0, first, 0), 1);
  ASSERT_EQ(DMAddOverlay(0, 0, second, 0), 1);
  // 300 + 200 + 250 = 750 rows is over 600. Dropping the first overlay leaves 450, so the second
  // slides down to row 0 and the new one starts at row 200.
  ASSERT_EQ(DMAddOverlay(0, 0, solid(4, 250, 3), 0), 1);
  EXPECT_EQ(overlaystate.count, 2);
  EXPECT_EQ(overlaystate.overlays[0].bitmap, second);
  EXPECT_EQ(overlaystate.overlays[1].firstrow, 200);
  EXPECT_EQ(overlaystate.rowsused, 450);
  // This overlay needs the full budget, so both overlays still held have to go.
  ASSERT_EQ(DMAddOverlay(0, 0, solid(4, 600, 3), 0), 1);
  EXPECT_EQ(overlaystate.count, 1);
}

TEST_F(Overlays, EraseFillsOnlyThatOverlaysSpansWithTheBorderColour) {
  view(40);
  const uint8_t* a = solid(10, 4, 1);
  const uint8_t* b = solid(10, 4, 2);
  ASSERT_EQ(DMAddOverlay(0, 0, a, 0), 1);
  ASSERT_EQ(DMAddOverlay(100, 0, b, 0), 1);
  DMPresent();
  // The argument is an index into the overlay list, so 1 is b. The border colour is expected on
  // the screen straight away, without another DMPresent.
  DMEraseOverlay(1);
  EXPECT_EQ(at(105, 2), displaymanager.bordercolour);
  EXPECT_EQ(at(5, 2), 1);
  EXPECT_EQ(at(50, 2), 40);
  DMEraseOverlay(2);  // no such overlay: nothing
  EXPECT_EQ(at(5, 2), 1);
}

TEST_F(Overlays, SpecialRowOverNothingIsCopiedOnceMixedAgainstTheBorder) {
  screen(640, 480, 8, 0);
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  ASSERT_EQ(DMCreateWindow(64, 64, MEM_VMM), 0);  // the view covers the top left only
  uint8_t shadow[256];
  // The inverted table maps the border colour to 255 minus itself, which shows that a 254 over no
  // view is looked up with the border value.
  for (int32_t i = 0; i < 256; ++i) shadow[i] = static_cast<uint8_t>(255 - i);
  DMSetShadowTable(shadow);
  const uint8_t* t = bitmap({{3, 254, 255, 3}});
  const uint8_t* s = bitmap({{3, 254, 255, 3}});
  ASSERT_EQ(DMAddOverlay(200, 100, t, OVF_TRANSLUCENT), 1);
  ASSERT_EQ(DMAddOverlay(300, 100, s, OVF_TRANSPARENT | OVF_SHADOW), 1);
  const int32_t start = DMOverlayCopies();
  DMPresent();
  const uint8_t border = displaymanager.bordercolour;
  EXPECT_EQ(at(201, 100), 255 - border);  // mixed against the border row
  EXPECT_EQ(at(202, 100), border);
  EXPECT_EQ(at(301, 100), 254);  // no translucent pixels: copied as it is
  EXPECT_EQ(at(302, 100), 255);
  DMPresent();
  // Each overlay has one row, so the first present makes two copies and the second adds none.
  EXPECT_EQ(DMOverlayCopies() - start, 2);
}

TEST_F(Overlays, OverlayColoursOutside248To253AreRefused) {
  const uint8_t red[3] = {255, 0, 0};
  for (const int32_t index : {247, 254, 255, 1000, -1}) {
    resetoverlays();
    DMSetOverlayColour(index, 0x10000, red);
    // The reset leaves the tables at zero, so a single nonzero byte would mean that a refused
    // index was written somewhere.
    for (const auto& row : overlaystate.translucency) {
      for (const uint8_t v : row) ASSERT_EQ(v, 0) << index;
    }
  }
  DMSetOverlayColour(253, 0x10000, red);
  // Index 253 uses table 253 - 248 = 5. At weight 0x10000 the view pixel, here 17, has no
  // influence and the result is plain red.
  EXPECT_EQ(overlaystate.translucency[5][17], closestcolour(0xFF0000));
}

TEST_F(Overlays, SpansLongerThan1023PixelsAreSplit) {
  screen(1500, 4, 8, 0);
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  ASSERT_EQ(DMCreateWindow(1500, 4, MEM_VMM), 0);
  // 1023 % 251 is 19, so a second span that wrongly restarted at source column 0 would show up at
  // once.
  fill(0, [](int32_t x, int32_t) { return static_cast<uint8_t>(x % 251); });
  DMZoomWindow(0);
  DMShowWindow(0);
  DMPresent();
  // Each of the 4 rows is split into 1023 + 477 pixels, which makes 8 spans.
  ASSERT_EQ(DMSpanCount(), 8);
  const DMSpan* s = DMSpans();
  EXPECT_EQ(spanlength(s[0].packed), 1023u);
  EXPECT_EQ(s[1].x, 1023);
  EXPECT_EQ(spanlength(s[1].packed), 1500u - 1023u);
  for (int32_t x = 0; x < 1500; ++x) ASSERT_EQ(at(x, 3), x % 251) << x;
}

}  // namespace
