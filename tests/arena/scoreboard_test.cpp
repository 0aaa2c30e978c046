// The scoreboard: loading the generated board, the fields drawn into the
// face (goals in one or two digits, only what changed, absent fields), the
// animation's picture order and timing on the scene clock, the flag bank,
// the cable drawn before or after the board, and the face as a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arenaview_fixture.h"
#include "arena/arena.h"
#include "arena/present.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "arena/scoreboard.h"
#include "graphics/graphics_fixture.h"
#include "graphics/golden_image.h"
#include "graphics/object_fixture.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/recording_backend.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/swprims.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "mkdata/arena_models_writer.h"
#include "mkdata/ori_writer.h"
#include "mkdata/scoreboard_writer.h"
#include "mkdata/shape_writer.h"

namespace {

using Spots = std::vector<std::pair<int32_t, int32_t>>;

ScoreboardInfo info(uint8_t homegoals, uint8_t awaygoals) {
  ScoreboardInfo i{};
  i.homegoals = homegoals;
  i.awaygoals = awaygoals;
  i.homeshots = 12;
  i.awayshots = 7;
  i.minutes = 19;
  i.seconds = 5;
  i.period = 1;
  const uint8_t pm[4] = {1, 2, 0, 4}, ps[4] = {30, 0, 45, 59};
  std::memcpy(i.penaltyminutes, pm, 4);
  std::memcpy(i.penaltyseconds, ps, 4);
  return i;
}

// The faces each drawing path was asked for, in order.
std::vector<int32_t> drawnfaces;
void (*realdrawswprims)(OriInstance*, int32_t, int32_t) = nullptr;
void recorddrawswprims(OriInstance* instance, int32_t first, int32_t count) {
  for (int32_t f = first; f < first + count; ++f) drawnfaces.push_back(f);
  realdrawswprims(instance, first, count);
}

class ScoreboardTest : public arenatest::ArenaViewTest {
 protected:
  void SetUp() override {
    ArenaViewTest::SetUp();
    if (HasFatalFailure()) return;
    PAInit();
    scene.renderrange = PADefineRange("render", 0, 231);
    drawnfaces.clear();
    realdrawswprims = oriprimhooks.drawswprims;
    oriprimhooks.drawswprims = recorddrawswprims;
  }
  void TearDown() override {
    oriprimhooks.drawswprims = realdrawswprims;
    SBResetState();
    PAInit();
    ArenaViewTest::TearDown();
  }
  // The generated board of arena 0 with the face's hot spots replaced when
  // given, and every bank but the flag.
  void writeboard(const Spots* spots = nullptr) {
    writemodel("score_00", mkdata::board_model(0));
    std::vector<mkdata::MkShape> shapes = mkdata::board_shapes();
    if (spots != nullptr) {
      for (auto& s : shapes)
        if (s.tag == "SCOR") s.hotspots = *spots;
    }
    writebank("score_00.fsh", shapes);
    writebank("anim_00.fsh", mkdata::board_text_bank("HOME OF THE GULLS", 0xFFD040, 0x102060));
    for (const char* b : {"animzeb", "animdru", "clap", "goal", "louder", "noise"})
      writebank(std::string(b) + ".fsh", mkdata::board_text_bank("GOAL", 0xFF0000, 0x0000FF));
  }
  void load(const Spots* spots = nullptr) {
    writeboard(spots);
    SBSetArena(nullptr, -1, scene.renderrange);
    ASSERT_EQ(SBLoad(0), 1);
  }
  // Whether the face (or the window w) shows digit d with its top-left at
  // (x, y).
  static bool digitat(int32_t d, int32_t x, int32_t y, const WIND* w = scoreboard.facewindow) {
    const uint8_t* digit = scoreboard.digits[d];
    for (int32_t r = 0; r < 7; ++r)
      for (int32_t c = 0; c < 5; ++c) {
        const uint8_t want = shapepixels(digit)[r * shaperowbytes(digit) + c];
        if (w->pixelbase[w->rowtable[y + r] + x + c] != want) return false;
      }
    return true;
  }
  static bool blank(int32_t x, int32_t y, int32_t width) {
    const WIND* w = scoreboard.facewindow;
    for (int32_t r = 0; r < 7; ++r)
      for (int32_t c = 0; c < width; ++c)
        if (w->pixelbase[w->rowtable[y + r] + x + c] != mkdata::kBoardCasing) return false;
    return true;
  }
  static int32_t blitsof(const ScoreboardInfo& i) {
    const int32_t before = scoreboard.blits;
    SBUpdate(i);
    return scoreboard.blits - before;
  }
};

TEST_F(ScoreboardTest, LoadsTheGeneratedBoard) {
  load();
  EXPECT_EQ(scoreboard.loaded, 1);
  EXPECT_NE(scoreboard.facewindow, nullptr);
  EXPECT_EQ(scoreboard.facewindow->width, mkdata::kBoardFaceWidth);
  for (uint8_t* d : scoreboard.digits) EXPECT_NE(d, nullptr);
  for (int32_t f = 0; f < SB_FIELDS; ++f) EXPECT_EQ(scoreboard.spots.present[f], f == 10 || f == 11 ? 0 : 1) << f;
  EXPECT_EQ(scoreboard.spots.x[SB_ANIMFIELD], 32);
  EXPECT_EQ(scoreboard.spots.y[SB_ANIMFIELD], 21);
  EXPECT_FLOAT_EQ(scoreboard.top, mkdata::kBoardBottom + 2 * mkdata::kBoardHalfHeight);
  EXPECT_GE(scoreboard.cable, 0);
  EXPECT_GE(scoreboard.outside, 0);
  EXPECT_EQ(scoreboard.banks[SB_FLAGBANK], nullptr);  // until a flag loads
  for (int32_t b : {0, 2, 3, 4, 5, 6, 7}) EXPECT_NE(scoreboard.banks[b], nullptr) << b;
  // No "TIME" in the arena's shapes: the clock is on the face only.
  EXPECT_EQ(scoreboard.clockwindow, nullptr);
  SBFree();
  EXPECT_EQ(scoreboard.loaded, 0);
  EXPECT_EQ(scoreboard.facewindow, nullptr);
}

// Without the model or its shapes nothing loads; the palettes hold no
// file of the failed load (building them reads every bank they hold, so a
// file freed with the board would be read).
class ScoreboardMissingFile : public ScoreboardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScoreboardMissingFile, NothingLoadsAndNoBankIsLeftWithThePalettes) {
  writeboard();
  std::filesystem::remove(dir.path() / GetParam());
  SBSetArena(nullptr, -1, scene.renderrange);
  EXPECT_EQ(SBLoad(0), 0);
  EXPECT_EQ(scoreboard.loaded, 0);
  for (uint8_t* bank : scoreboard.banks) EXPECT_EQ(bank, nullptr);
  EXPECT_EQ(paletteranges[scene.renderrange].histograms, nullptr);  // nothing freed is held
  PABuildRanges();
  SBDraw();  // draws nothing, touches nothing
  SBUpdate(info(1, 1));
}
INSTANTIATE_TEST_SUITE_P(Table, ScoreboardMissingFile, ::testing::Values("score_00.ori", "score_00.fsh"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param[9] == 'o' ? "Model" : "Shapes");
                         });

TEST_F(ScoreboardTest, NineGoalsThenTenCoverTheSingleDigit) {
  load();
  SBUpdate(info(9, 0));
  const int32_t x = 6, y = 3;  // hot spot 2
  EXPECT_TRUE(digitat(9, x, y));
  EXPECT_TRUE(blank(x + 5, y, 5));
  SBUpdate(info(10, 0));
  EXPECT_TRUE(digitat(1, x, y));
  EXPECT_TRUE(digitat(0, x + 5, y));
  // The away goals (hot spot 3) in one digit, the clock in two pairs.
  EXPECT_TRUE(digitat(0, 80, 3));
  EXPECT_TRUE(digitat(1, 37, 3));
  EXPECT_TRUE(digitat(9, 42, 3));
  EXPECT_TRUE(digitat(0, 49, 3));
  EXPECT_TRUE(digitat(5, 54, 3));
  EXPECT_TRUE(digitat(2, 46, 12));  // period 1 shown as 2
}

TEST_F(ScoreboardTest, OnlyChangedFieldsAreDrawnAgain) {
  load();
  scoreboard.nexttime = 1000;  // no picture due
  // Clock 4 digits, period 1, goals 1 + 1, shots 2 + 2, penalties 4 x 4.
  EXPECT_EQ(blitsof(info(3, 2)), 4 + 1 + 2 + 4 + 16);
  EXPECT_EQ(blitsof(info(3, 2)), 0);
  ScoreboardInfo i = info(3, 2);
  i.homeshots = 13;
  EXPECT_EQ(blitsof(i), 2);
  i.seconds = 4;
  EXPECT_EQ(blitsof(i), 2);
  i.homegoals = 12;
  EXPECT_EQ(blitsof(i), 2);
  i.penaltyseconds[3] = 58;
  EXPECT_EQ(blitsof(i), 2);
  i.tenths = 7;  // not shown
  EXPECT_EQ(blitsof(i), 0);
}

TEST_F(ScoreboardTest, AFieldAtTheOriginIsNeverDrawn) {
  Spots spots = mkdata::board_face_spots();
  spots[6] = {0, 0};
  load(&spots);
  scoreboard.nexttime = 1000;
  EXPECT_EQ(scoreboard.spots.present[6], 0);
  EXPECT_EQ(blitsof(info(1, 1)), 4 + 1 + 2 + 4 + 12);
  EXPECT_TRUE(blank(3, 31, 23));
}

TEST_F(ScoreboardTest, HotSpotsTheFileLacksAreAbsentFields) {
  Spots spots = mkdata::board_face_spots();
  spots.resize(4);  // clock, period, both goals
  load(&spots);
  scoreboard.nexttime = -1;
  SBSetTime(5);
  for (int32_t f = 0; f < SB_FIELDS; ++f) EXPECT_EQ(scoreboard.spots.present[f], f < 4 ? 1 : 0) << f;
  // No shots, penalties or pictures.
  EXPECT_EQ(blitsof(info(1, 1)), 4 + 1 + 2);
}

struct FrameCase {
  const char* name;
  int32_t start;
  int32_t count;
  std::vector<int32_t> pictures;
};
const FrameCase kFrames[] = {
    {"threePictures", 1, 3, {2, 1, 2, 1}},
    {"fourPictures", 1, 4, {2, 3, 1, 2}},
    {"afterALargerBank", 9, 3, {1, 2, 1}},
    {"indexAtTheCount", 3, 3, {1, 2}},
    {"onePicture", 1, 1, {0, 0, 0}},
    {"twoPictures", 1, 2, {1, 1}},
    {"empty", 1, 0, {-1, -1}},
};
class ScoreboardFrames : public ::testing::TestWithParam<FrameCase> {};
TEST_P(ScoreboardFrames, PictureOrder) {
  int32_t frame = GetParam().start;
  std::vector<int32_t> got;
  for (size_t k = 0; k < GetParam().pictures.size(); ++k) got.push_back(SBNextFrame(&frame, GetParam().count));
  EXPECT_EQ(got, GetParam().pictures);
}
INSTANTIATE_TEST_SUITE_P(Table, ScoreboardFrames, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

TEST_F(ScoreboardTest, FramesFollowTheSceneTime) {
  load();
  const ScoreboardInfo i = info(0, 0);
  SBUpdate(i);  // every field once
  SBSetAnim(4, 8);  // "clap": three pictures after its palette
  SBSetTime(100);
  EXPECT_EQ(blitsof(i), 1);  // at once
  EXPECT_EQ(scoreboard.nexttime, 108);
  EXPECT_EQ(blitsof(i), 0);
  SBSetTime(108);
  EXPECT_EQ(blitsof(i), 0);  // not before the time has passed
  SBSetTime(109);
  EXPECT_EQ(blitsof(i), 1);
  EXPECT_EQ(scoreboard.nexttime, 116);
  SBSetTime(200);  // one picture per update, however late
  EXPECT_EQ(blitsof(i), 1);
  EXPECT_EQ(scoreboard.nexttime, 124);
  // A bank out of range changes nothing; the flag bank is still empty.
  SBSetAnim(8, 3);
  EXPECT_EQ(scoreboard.bank, 4);
  SBSetAnim(SB_FLAGBANK, 8);
  EXPECT_EQ(blitsof(i), 0);
}

TEST_F(ScoreboardTest, ASmallerBankAfterALargerOneShowsOnlyItsPictures) {
  load();
  SBUpdate(info(0, 0));
  SBSetAnim(0, 1);  // the arena's name runs over many pictures
  const int32_t large = numshapes(scoreboard.banks[0]);
  ASSERT_GT(large, 6);
  for (int32_t t = 1; t < 100 && scoreboard.frame != large - 2; ++t) {
    SBSetTime(10 * t);
    SBUpdate(info(0, 0));
  }
  ASSERT_EQ(scoreboard.frame, large - 2);
  SBSetAnim(5, 1);  // "goal": three pictures
  SBSetTime(10000);
  EXPECT_EQ(blitsof(info(0, 0)), 1);
  EXPECT_EQ(scoreboard.frame, 1);
  // The picture drawn is the goal bank's first.
  const uint8_t* shown = getshape(scoreboard.banks[5], 1);
  const WIND* w = scoreboard.facewindow;
  EXPECT_EQ(0, std::memcmp(w->pixelbase + w->rowtable[21] + 32, shapepixels(shown), 32));
}

TEST_F(ScoreboardTest, FlagsOutsideTheArchiveKeepTheFlagShown) {
  load();
  writebank("flag_03.fsh", mkdata::board_flag_bank("HVN", 0xFF0000, 0x00FF00));
  SBLoadFlag(3);
  uint8_t* flag = scoreboard.banks[SB_FLAGBANK];
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(numshapes(flag), 4);
  for (int32_t n : {46, 47, -1, 1000}) {
    SBLoadFlag(n);
    EXPECT_EQ(scoreboard.banks[SB_FLAGBANK], flag) << n;
  }
}

TEST_F(ScoreboardTest, TheCableIsDrawnBeforeTheBoardFromBelowAndAfterFromAbove) {
  load();
  ASSERT_NE(scoreboard.instance->softlist, nullptr);
  const float top = scoreboard.top;
  struct Case {
    float height;
    bool cablefirst;
  };
  for (const Case c : {Case{top - 1.0f, true}, Case{top, false}, Case{top + 500.0f, false}}) {
    const float pos[3] = {0.0f, c.height, -3000.0f};
    setcamerapos(pos);
    drawnfaces.clear();
    SBDraw();
    ASSERT_EQ(drawnfaces.size(), 12u) << c.height;
    // Board faces 0-5, cable faces 6-11.
    EXPECT_EQ(drawnfaces.front() >= 6, c.cablefirst) << c.height;
    EXPECT_EQ(drawnfaces.back() >= 6, !c.cablefirst) << c.height;
  }
}

TEST_F(ScoreboardTest, SetInfoIsWhatDrawShows) {
  load();
  const ScoreboardInfo i = info(4, 11);
  SBSetInfo(reinterpret_cast<const uint8_t*>(&i));
  SBDraw();
  EXPECT_TRUE(digitat(4, 6, 3));
  EXPECT_TRUE(digitat(1, 80, 3));
  EXPECT_TRUE(digitat(1, 85, 3));
}

TEST_F(ScoreboardTest, TheFaceForAGivenRecord) {
  load();
  uint8_t pal[768];
  PAGetShapefilePal(scoreboard.shapes, pal);
  setpalette(0, 4, pal);
  ScoreboardInfo i = info(10, 3);
  i.period = 2;
  scoreboard.nexttime = 1000;  // the digits alone: the pictures have palettes of their own
  SBUpdate(i);
  ASSERT_EQ(setwindow(scoreboard.facewindow), 1);
  gfxtest::expectgolden("scoreboard_face.tga", "arena");
  releasewindow();
}

// The arena's own clock: the shape "TIME" of the arena's board shapes.
class ScoreboardClockTest : public ScoreboardTest {
 protected:
  void TearDown() override {
    SBFree();
    if (arenashapes != nullptr) freeblock(arenashapes);
    TXPReset(nullptr);
    ScoreboardTest::TearDown();
  }
  void loadwithclock(const Spots* spots = nullptr) {
    writeboard(spots);
    writebank("BRDS_00.FSH", mkdata::arena_board_shapes(0));
    arenashapes = loadshapefile("BRDS_00.FSH", MEM_VMM);
    ASSERT_NE(arenashapes, nullptr);
    SBSetArena(arenashapes, -1, scene.renderrange);
    ASSERT_EQ(SBLoad(0), 1);
    scoreboard.nexttime = 100000;  // no picture due: only numbers are blitted
  }
  uint8_t* arenashapes = nullptr;
};

TEST_F(ScoreboardClockTest, TheArenasClockShowsTheTimeAndThePeriod) {
  loadwithclock();
  ASSERT_NE(scoreboard.clockwindow, nullptr);
  EXPECT_EQ(scoreboard.clockwindow->width, mkdata::kArenaClockWidth);
  const Spots spots = mkdata::arena_clock_spots();
  for (int32_t f = 0; f < SB_FIELDS; ++f) EXPECT_EQ(scoreboard.clockspots.present[f], f < 2 ? 1 : 0) << f;
  const WIND* clock = scoreboard.clockwindow;
  const auto [x, y] = spots[0];
  const auto [px, py] = spots[1];
  ScoreboardInfo i = info(0, 0);  // 19:05 in the second period
  // The face's 4 + 1 + 2 + 4 + 16 and the clock's 4 + 1.
  EXPECT_EQ(blitsof(i), 27 + 5);
  EXPECT_TRUE(digitat(1, x, y, clock));
  EXPECT_TRUE(digitat(9, x + 5, y, clock));
  EXPECT_TRUE(digitat(0, x + 12, y, clock));
  EXPECT_TRUE(digitat(5, x + 17, y, clock));
  EXPECT_TRUE(digitat(2, px, py, clock));
  // Only what changed, on both.
  EXPECT_EQ(blitsof(i), 0);
  i.seconds = 4;
  EXPECT_EQ(blitsof(i), 2 + 2);
  EXPECT_TRUE(digitat(4, x + 17, y, clock));
  i.period = 3;  // overtime shows 4
  i.homegoals = 5;
  EXPECT_EQ(blitsof(i), 1 + 1 + 1);
  EXPECT_TRUE(digitat(4, px, py, clock));
}

// A face without clock fields draws nothing when only the time moves; the
// arena's clock still follows it.
TEST_F(ScoreboardClockTest, TheClockFollowsTheTimeOnABoardWithoutOne) {
  Spots spots = mkdata::board_face_spots();
  spots[SBF_CLOCK] = {0, 0};
  spots[SBF_PERIOD] = {0, 0};
  loadwithclock(&spots);
  const auto [x, y] = mkdata::arena_clock_spots()[0];
  ScoreboardInfo i = info(0, 0);
  SBUpdate(i);
  for (uint8_t seconds : {4, 3, 59}) {
    i.seconds = seconds;
    if (seconds == 59) i.minutes = 18;
    SBUpdate(i);
    EXPECT_TRUE(digitat(seconds / 10, x + 12, y, scoreboard.clockwindow)) << int{seconds};
    EXPECT_TRUE(digitat(seconds % 10, x + 17, y, scoreboard.clockwindow)) << int{seconds};
  }
  EXPECT_TRUE(digitat(8, x + 5, y, scoreboard.clockwindow));
}

// With a back end the arena's board textures lie on their page "boards"
// (kept, as the arena makes it); a clock change is copied into that page
// where "TIME" lies and uploaded at the page's next bind. Nothing outside
// the clock's picture moves, and the same time again copies nothing.
TEST_F(ScoreboardClockTest, WithABackEndTheClockReachesTheArenasPage) {
  gfxtest::installrecorder();
  TXPReset(active3d);
  writeboard();
  writebank("BRDS_00.FSH", mkdata::arena_board_shapes(0));
  arenashapes = loadshapefile("BRDS_00.FSH", MEM_VMM);
  ASSERT_NE(arenashapes, nullptr);
  const int32_t page = TXPCreatePage("boards", TXPC_KEEP | TXPC_OWNCOLOURS);
  ASSERT_GE(page, 0);
  TXPAllocTexture(256, 256);
  TXPAddImage(arenashapes);
  ASSERT_EQ(gfxtest::recorder().textures.size(), 1u);
  const gfxtest::RecordedTexture& texture = *gfxtest::recorder().textures[0];
  SBSetArena(arenashapes, page, scene.renderrange);
  ASSERT_EQ(SBLoad(0), 1);
  ASSERT_NE(scoreboard.clockwindow, nullptr);
  scoreboard.nexttime = 100000;  // no animation picture due
  const uint8_t* time = findshape(arenashapes, "TIME");
  ASSERT_NE(time, nullptr);
  const auto tx = static_cast<int32_t>(shapeposition(time) & 0xFFF);
  const auto ty = static_cast<int32_t>((shapeposition(time) >> 16) & 0xFFF);
  const auto [cx, cy] = mkdata::arena_clock_spots()[0];
  // The page's texels as last uploaded, 16 bits each, 256 a row.
  auto texels = [&texture] {
    std::vector<uint16_t> t(texture.pixels.size() / 2);
    std::memcpy(t.data(), texture.pixels.data(), t.size() * 2);
    return t;
  };
  auto upload = [&] {
    TXPBindPage(page);
    return texels();
  };
  ScoreboardInfo i = info(0, 0);  // 19:05
  SBUpdate(i);
  const std::vector<uint16_t> at05 = upload();
  const int32_t downloads = texture.downloads;
  SBUpdate(i);
  EXPECT_EQ(upload(), at05);
  EXPECT_EQ(texture.downloads, downloads) << "an unchanged clock copies nothing";
  i.seconds = 4;
  SBUpdate(i);
  const std::vector<uint16_t> at04 = upload();
  ASSERT_EQ(at04.size(), 256u * 256u);
  int32_t changed = 0;
  for (int32_t k = 0; k < 256 * 256; ++k) {
    if (at04[k] == at05[k]) continue;
    ++changed;
    const int32_t x = k % 256, y = k / 256;
    // Only the seconds' units digit: 5 x 7 pixels at offset 17.
    EXPECT_GE(x, tx + cx + 17);
    EXPECT_LT(x, tx + cx + 22);
    EXPECT_GE(y, ty + cy);
    EXPECT_LT(y, ty + cy + 7);
  }
  EXPECT_GT(changed, 0) << "the 4 differs from the 5 on the page";
  i.seconds = 5;
  SBUpdate(i);
  EXPECT_EQ(upload(), at05);
}

}  // namespace
