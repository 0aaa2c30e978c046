// Every overlay kind drawn from a fixed match (two teams, a score, the
// clock, an event log with goals of every kind, a fight) with the data
// set's generated fonts and shapes (the common overlay file and two
// teams' logo files), compared with its checked-in image; and the
// redraw of a clock, which repaints only the clock box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_paths.h"
#include "arena/hudtexts.h"
#include "graphics/blends.h"
#include "graphics/dispmgr.h"
#include "graphics/fonts.h"
#include "graphics/palmanager.h"
#include "graphics/view.h"
#include "graphics/golden_image.h"
#include "graphics/primitives.h"
#include "hud_fixture.h"
#include "mkdata/font_writer.h"
#include "mkdata/hud_writer.h"
#include "mkdata/strings_writer.h"
#include "platform/files.h"
#include "shell/gamefonts.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"
#include "fixtures/string_tables.h"

namespace {

using hudtest::HudTest;

// The data set's font of a resource row, built in memory.
void* fontrow(int32_t row) {
  for (const mkdata::FontRow& r : mkdata::kFontRowsWritten) {
    if (r.row != row) continue;
    std::string error;
    const std::vector<uint8_t> bytes = mkdata::make_font(r.style, &error);
    if (bytes.empty()) return nullptr;
    void* block = allocblock("hudfont", static_cast<int32_t>(bytes.size()), MEM_VMM);
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    return block;
  }
  return nullptr;
}

db::GameInfo game;
GameStatsPart stats;

// A generated shape file in a memory block, remapped to the current
// palette as the game flow remaps it (logos keep 248-255).
uint8_t* shapeblock(const std::vector<mkdata::MkShape>& shapes, uint32_t remapflags) {
  const std::vector<uint8_t> bytes = mkdata::mk_shape_file(shapes);
  auto* block = static_cast<uint8_t*>(allocblock("hudshape", static_cast<int32_t>(bytes.size()), MEM_VMM));
  if (block == nullptr) return nullptr;
  std::memcpy(block, bytes.data(), bytes.size());
  PARemapBankOwnPal(0, block, remapflags);
  return block;
}

mkdata::TeamSource logoteam(int id, const char* code, const char* title, uint32_t first, uint32_t second) {
  mkdata::TeamSource t;
  t.id = id;
  t.code = code;
  t.textName = title;
  t.colours[0] = first;
  t.colours[1] = second;
  t.coloured = true;
  return t;
}

void setname(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

void maketeam(db::TeamBlock& t, int number, const char* name, const char* code, const char* title, const char* arena,
              const char* place, const std::vector<const char*>& lastnames) {
  t.team = static_cast<uint8_t>(number);
  setname(t.name, sizeof t.name, name);
  setname(t.code, sizeof t.code, code);
  setname(t.textName, sizeof t.textName, title);
  setname(t.arena, sizeof t.arena, arena);
  setname(t.location, sizeof t.location, place);
  for (int i = 0; i < db::kDressed; ++i) setname(t.player[i].lastName, sizeof t.player[i].lastName, lastnames[static_cast<size_t>(i)]);
  for (int i = 0; i < db::kLineEntries; ++i) t.lines[i] = static_cast<uint8_t>(i < 18 ? i : 255);
}

void goal(int n, uint8_t period, uint8_t flags, uint8_t side, uint8_t scorer, uint8_t a1, uint8_t a2, uint8_t min,
          uint8_t sec) {
  GameEvent& e = stats.eventlog.events[n];
  e = GameEvent{};
  e.kind = static_cast<uint8_t>(kEventGoal | flags);
  e.period = period;
  e.who.side = side;
  e.who.player = scorer;
  e.assist1 = a1;
  e.assist2 = a2;
  e.minutes = min;
  e.seconds = sec;
}

class HudGolden : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    plat::files_reset();  // the images go to the build tree's images/
    colourpalette();
    mkdata::StringSource src;
    std::string error;
    ASSERT_TRUE(loadtexts(src));
    std::vector<uint8_t> image;
    ASSERT_TRUE(mkdata::build_string_file(src, image, &error)) << error;
    ASSERT_EQ(STRSetTable(0, image), 0);
    FONTSetLoader(fontrow);
    ASSERT_EQ(FONTInit(), 0);
    // The generated shapes: the common file and the two teams' logos.
    PAInit();
    common = shapeblock(mkdata::mk_hud_common_shapes(&error), 0);
    ASSERT_NE(common, nullptr) << error;
    home = shapeblock(mkdata::mk_hud_logo_shapes(logoteam(5, "HAR", "RAVENS", 0x1B4F8C, 0xF2C230), &error),
                      PAF_KEEP248);
    away = shapeblock(mkdata::mk_hud_logo_shapes(logoteam(11, "NOR", "ELKS", 0x7B1E1E, 0xE8E8E8), &error),
                      PAF_KEEP248);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(away, nullptr);
    OVSetShapeFiles(common, home, away);

    game = db::GameInfo{};
    const std::vector<const char*> home = {"Alder", "Birch", "Cole", "Dunn", "Eklund", "Frost", "Grell",
                                           "Holm", "Ivers", "Jarl", "Kask", "Lind", "Moss", "Nord",
                                           "Orr", "Pike", "Quist", "Roos", "Sand", "Tarn"};
    const std::vector<const char*> away = {"Ames", "Brook", "Crane", "Drake", "Ely", "Fenn", "Gage",
                                           "Hale", "Irwin", "Jude", "Kerr", "Lowe", "Marsh", "Nash",
                                           "Oakes", "Pratt", "Reed", "Shaw", "Todd", "Vale"};
    maketeam(game.game.side[0], 5, "Harbour Ravens", "HAR", "RAVENS", "Pier Arena", "Harbourtown", home);
    maketeam(game.game.side[1], 11, "Northfield Elks", "NOR", "ELKS", "Elk Dome", "Northfield", away);
    pggame = &game;
    stats = GameStatsPart{};
    goal(0, 0, 0, 0, 4, 1, 255, 14, 20);                               // home, first period
    goal(1, 1, kGoalPowerPlay, 1, 7, 2, 3, 16, 5);                     // away, power play, two assists
    goal(2, 1, 0, 0, 2, 255, 255, 9, 41);                              // home, unassisted
    goal(3, 1, kGoalShortHanded, 0, 9, 10, 255, 5, 0);                 // home, short-handed, one assist
    goal(4, 1, kGoalEmptyNet | kGoalPowerPlay, 1, 1, 0, 255, 0, 30);   // away, empty net on a power play
    stats.eventlog.count = 5;
    gamestats = &stats;
    teamingame[0].score = 3;
    teamingame[1].score = 2;
    teamingame[0].onice = 6;
    teamingame[1].onice = 5;
    matchstate.period = 1;
    matchstate.secondsleft = 754;
    matchstate.tickcountdown = 9;
    rulesoptions = 2u << 16;  // twenty-minute periods
    gameobjects[2].objwork1 = 30;
    gameobjects[2].rosterslot = 4;
    gameobjects[2].flags1 = 0;
    gameobjects[8].objwork1 = 44;
    gameobjects[8].rosterslot = 7;
    gameobjects[8].flags1 = kObjAway;
  }
  void TearDown() override {
    OVSetShapeFiles(nullptr, nullptr, nullptr);
    for (uint8_t* block : {common, home, away})
      if (block != nullptr) freeblock(block);
    PAInit();
    FONTShutdown();
    FONTSetLoader(nullptr);
    STRFreeTable(0);
    pggame = nullptr;
    gamestats = nullptr;
    plat::files_reset();
    HudTest::TearDown();
  }

  uint8_t* common = nullptr;
  uint8_t* home = nullptr;
  uint8_t* away = nullptr;

  // The English in-game texts of the content.
  static bool loadtexts(mkdata::StringSource& src) { return testutil::read_string_source("game-english.txt", src); }

  // A 6 x 6 x 6 colour cube, then greys; 254 and 255 are the overlay's
  // shadow and transparent values and take no colour.
  static void colourpalette() {
    uint8_t rgb[768] = {};
    for (int i = 0; i < 216; ++i) {
      rgb[3 * i] = static_cast<uint8_t>(51 * (i / 36));
      rgb[3 * i + 1] = static_cast<uint8_t>(51 * (i / 6 % 6));
      rgb[3 * i + 2] = static_cast<uint8_t>(51 * (i % 6));
    }
    for (int i = 216; i < 254; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>((i - 216) * 255 / 37);
    rgb[3 * 254] = 40;
    rgb[3 * 255] = 255;
    rgb[3 * 255 + 2] = 255;
    setpalette(0, 256, rgb);
    for (int i = 0; i < 256; ++i) paletteinuse[i] = i < 254 ? 1 : 0;
  }

  // The kind drawn into a fresh transparent bitmap, as the manager does.
  static WIND* drawn(int kind, int a, int b) {
    const OverlayKind& k = OVKindOf(kind);
    WIND* w = createwindowsimple(k.w, k.h, 8, MEM_VMM);
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return nullptr;
    setwindow(w);
    clearwindow(kOVTransparent);
    releasewindow();
    OVDrawKind(w, kind, a, b);
    return w;
  }

  static void golden(WIND* w, const std::string& name) {
    ASSERT_EQ(setwindow(w), 1);
    gfxtest::expectgolden(name, "arena");
    releasewindow();
  }
};

struct KindCase {
  const char* name;
  int kind;
  int a, b;
};

class Kinds : public HudGolden, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, DrawsAsItsImageShows) {
  const KindCase& c = GetParam();
  if (c.kind == 25 || c.kind == 26) {
    OVFightMeterStart(2);
    OVFightMeterStart(8);
    OVFightMeterHit(c.kind == 25 ? 2 : 8);
    gameobjects[c.kind == 25 ? 2 : 8].objwork1 -= 10;
  }
  WIND* w = drawn(c.kind, c.a, c.b);
  ASSERT_NE(w, nullptr);
  golden(w, std::string("hud_") + c.name + ".tga");
  freewindow(w);
}

INSTANTIATE_TEST_SUITE_P(
    Match, Kinds,
    ::testing::Values(KindCase{"clock_right", 0, 0, 0}, KindCase{"clock_left", 1, 0, 0},
                      KindCase{"power_play", 2, 0, 1}, KindCase{"line_bar_home", 8, 0, 0},
                      KindCase{"line_bar_away", 9, 0, 0}, KindCase{"score_banner", 10, 0, 0},
                      KindCase{"tag_11", 11, 0, 0}, KindCase{"tag_12", 12, 0, 0}, KindCase{"tag_13", 13, 0, 0},
                      KindCase{"tag_15", 15, 0, 0}, KindCase{"tag_16", 16, 0, 0}, KindCase{"tag_20", 20, 0, 0},
                      KindCase{"lineup_home_forwards", 21, 0, 1}, KindCase{"lineup_away_defence", 21, 1, 0},
                      KindCase{"name_banner", 22, 0, 0}, KindCase{"intro_card", 23, 0, 0},
                      KindCase{"summary_page_0", 24, 0, 0}, KindCase{"summary_page_1", 24, 1, 0},
                      KindCase{"meter_left", 25, 0, 0}, KindCase{"meter_right", 26, 1, 0},
                      KindCase{"message_box", 28, 0, 0}),
    [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// The redraw flag repaints only the clock box: a changed score stays
// unseen, a changed clock shows, every pixel outside the box is kept.
class ClockRedraw : public HudGolden, public ::testing::WithParamInterface<int> {};

TEST_P(ClockRedraw, OnlyTheClockBoxChanges) {
  const int kind = GetParam();
  WIND* w = drawn(kind, 0, 0);
  ASSERT_NE(w, nullptr);
  std::vector<uint8_t> before(w->pixelbase + 16, w->pixelbase + 16 + w->pitch * w->height);
  teamingame[0].score = 7;
  matchstate.secondsleft = 41;
  OVDrawKind(w, kind, 1, 0);
  int changedinside = 0;
  for (int y = 0; y < w->height; ++y) {
    for (int x = 0; x < w->width; ++x) {
      const size_t i = static_cast<size_t>(y * w->pitch + x);
      const bool inside = x >= 88 && x < 144 && y >= 20 && y < 69;
      if (!inside) {
        ASSERT_EQ(w->pixelbase[16 + i], before[i]) << "pixel " << x << ", " << y;
      } else if (w->pixelbase[16 + i] != before[i]) {
        ++changedinside;
      }
    }
  }
  EXPECT_GT(changedinside, 20);
  freewindow(w);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockRedraw, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return "kind_" + std::to_string(i.param); });

TEST_F(HudGolden, ATagWiderThanItsBitmapDrawsItsPanelToTheTextAndNoTransparentRest) {
  mkdata::StringSource src;
  ASSERT_TRUE(loadtexts(src));
  src[136] = "A VERY LONG TAG TEXT INDEED";
  std::vector<uint8_t> image;
  ASSERT_TRUE(mkdata::build_string_file(src, image));
  ASSERT_EQ(STRSetTable(0, image), 0);
  WIND* w = drawn(11, 0, 0);
  ASSERT_NE(w, nullptr);
  setwindow(w);
  for (int y = 0; y < w->height; ++y) EXPECT_NE(getpixel(w->width - 1, y), kOVTransparent) << y;
  releasewindow();
  freewindow(w);
  // The usual tag leaves the rest of its bitmap transparent.
  src[136] = "OFFSIDE";
  ASSERT_TRUE(mkdata::build_string_file(src, image));
  ASSERT_EQ(STRSetTable(0, image), 0);
  w = drawn(11, 0, 0);
  setwindow(w);
  for (int y = 0; y < w->height; ++y) EXPECT_EQ(getpixel(w->width - 1, y), kOVTransparent) << y;
  releasewindow();
  freewindow(w);
}

// A frame composed by the display manager: a view of bands under the left
// score clock and the right fight meter, presented onto a 16-bit screen
// (the top 100 rows compared).
TEST_F(HudGolden, AComposedFrameShowsTheClockAndAMeterOverTheView) {
  PAInit();
  resetblends();
  resetview();
  WIND* front = createwindowsimple(640, 480, 16, MEM_VMM);
  ASSERT_NE(front, nullptr);
  std::memset(front->pixelbase + 16, 0, static_cast<size_t>(front->pitch) * 480);
  *getfrontpage() = *front;
  ASSERT_EQ(DMInit(1, 0, 1, MEM_VMM), 1);
  ASSERT_EQ(DMCreateWindow(640, 480, MEM_VMM), 0);
  uint8_t shadow[256];
  for (int32_t i = 0; i < 256; ++i) {
    shadow[i] = static_cast<uint8_t>(closestcolour((currentpalette[i] >> 1) & 0x7F7F7F));
  }
  DMSetShadowTable(shadow);
  DMSelectWindow(0);
  for (int32_t y = 0; y < 480; ++y) fillrect(0, y, 640, 1, static_cast<uint32_t>(y / 8 % 36));
  releasewindow();
  OVInit();
  OVFightMeterStart(2);
  OVFightMeterStart(8);
  OVFightMeterHit(8);
  gameobjects[8].objwork1 = 30;
  OVRequest(0);  // the clock takes slot 0 from the left meter
  updateat(1000);
  updateat(1001);  // the right meter's next step
  ASSERT_EQ(OVSlot(0).kind, 1);
  ASSERT_EQ(OVSlot(1).kind, 26);
  DMPresent();
  setfrontpage();
  setcliprect(0, 0, 640, 100);
  gfxtest::expectgolden("hud_frame16.tga", "arena");
  releasewindow();
  OVShutdown();
  resetdisplaymanager();
  *getfrontpage() = WIND{};
  freewindow(front);
  PAInit();
  resetblends();
  resetview();
}

// The headless frame capture: the same composition run into an 8-bit
// window of the screen's size. Overlay pixels are composed once after a
// change, so a second composition of an unchanged frame gives the same
// picture; the view shows wherever no overlay lies.
TEST_F(HudGolden, AFrameCaptureShowsTheOverlaysOverTheView) {
  PAInit();
  resetblends();
  resetview();
  // An 8-bit screen that is never presented to: it gives the spans the
  // screen's size.
  WIND* front = createwindowsimple(640, 480, 8, MEM_VMM);
  ASSERT_NE(front, nullptr);
  *getfrontpage() = *front;
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  ASSERT_EQ(DMCreateWindow(640, 480, MEM_VMM), 0);
  uint8_t shadow[256];
  for (int32_t i = 0; i < 256; ++i) shadow[i] = static_cast<uint8_t>(closestcolour((currentpalette[i] >> 1) & 0x7F7F7F));
  DMSetShadowTable(shadow);
  DMSelectWindow(0);
  for (int32_t y = 0; y < 480; ++y) fillrect(0, y, 640, 1, static_cast<uint32_t>(y / 8 % 36));
  releasewindow();
  WIND* capture = createwindowsimple(640, 480, 8, MEM_VMM);
  ASSERT_NE(capture, nullptr);
  setwindow(capture);
  clearwindow(253);
  releasewindow();
  OVInit();
  OVRequest(0);
  OVRequest(11);  // the score banner along the bottom
  updateat(1000);
  ASSERT_EQ(OVSlot(0).kind, 1);
  ASSERT_EQ(OVSlot(3).kind, 10);
  DMComposeInto(capture);
  std::vector<uint8_t> first(capture->pixelbase + 16, capture->pixelbase + 16 + capture->pitch * 480);
  DMComposeInto(capture);
  EXPECT_EQ(std::vector<uint8_t>(capture->pixelbase + 16, capture->pixelbase + 16 + capture->pitch * 480), first);
  setwindow(capture);
  // The view's bands away from the overlays; the clock's black band and
  // the banner's logo over them.
  EXPECT_EQ(getpixel(320, 200), static_cast<uint32_t>(200 / 8 % 36));
  EXPECT_EQ(getpixel(100, 15), rgbtopixel(0x000000));
  EXPECT_NE(getpixel(25, 400), static_cast<uint32_t>(400 / 8 % 36));
  gfxtest::expectgolden("hud_capture8.tga", "arena");
  releasewindow();
  OVShutdown();
  freewindow(capture);
  resetdisplaymanager();
  *getfrontpage() = WIND{};
  freewindow(front);
  PAInit();
  resetblends();
  resetview();
}

}  // namespace
