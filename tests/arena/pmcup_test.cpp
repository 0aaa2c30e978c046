// The trophy in the bearer's hands and the players' texture pages of a 3-D
// back end: the trophy loads once from "PLYRCOMN.VIV" and replaces the
// stick; a missing or damaged trophy leaves the stick; it is drawn where
// the hands are, textured in software and from the referee's page through
// the recording back end; jersey backs and masks go to the models' pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pmfixture.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/faces.h"
#include "arena/pmodel.h"
#include "arena/pmpages.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "fixtures/temp_dir.h"
#include "graphics/golden_image.h"
#include "graphics/object.h"
#include "graphics/object_fixture.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/recording_backend.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/skeleton.h"
#include "graphics/swprims.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "mkdata/archive_writer.h"
#include "mkdata/faces_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/player_writer.h"
#include "mkdata/writers.h"
#include "shell/config.h"
#include "shell/resfile.h"
#include "skeleton_source.h"

namespace {

namespace fs = std::filesystem;

enum class Plyrcomn { kWhole, kMissing, kDamagedBank, kNoCup };

class CupTest : public pmtest::PlayerModelTest {
 protected:
  void SetUp() override {
    PlayerModelTest::SetUp();
    if (HasFatalFailure()) return;
    // The bodies as loose files, the trophy read from the archive; no
    // uniform archives: the sides' colours of the table.
    loadplayers(1, 2, [](const std::string& name) { return name != "cup.ori" && name != "cup.fsh"; });
    if (HasFatalFailure()) return;
    openview(320, 240);
    // The bodies' distances of this view at full player detail.
    fulldetail();
  }
  void writeplyrcomn(Plyrcomn kind) {
    if (kind == Plyrcomn::kMissing) return;
    std::vector<mkdata::ArchiveEntry> out;
    for (const auto& e : plyrcomn) {
      if (kind == Plyrcomn::kNoCup && e.name == "cup.ori") continue;
      out.push_back(e);
      // A bank cut short inside its pictures.
      if (kind == Plyrcomn::kDamagedBank && e.name == "cup.fsh") out.back().data.resize(e.data.size() / 2);
    }
    writeplyrcomnarchive(out);
  }
  // Skater n in the rest pose at the origin, facing the camera 300 in
  // front of him at chest height.
  PlayerModel* skater(int32_t n) {
    PlayerModel* m = PMModel(n);
    std::copy(skel->currentpoints, skel->currentpoints + 3 * skel->points, m->pose);
    PMSetBody(m, n / 6, PMK_SKATER);
    PMSetPosition(m, 0.0f, 0.0f, 0.0f);
    PMSetHeading(m, static_cast<int16_t>(0x8000));
    const float campos[3] = {0.0f, 120.0f, -300.0f};
    setcamerapos(campos);
    return m;
  }
  // The model transformed and drawn into the cleared window: the frame.
  std::vector<uint8_t> drawn(PlayerModel* m) {
    EXPECT_EQ(PMBodyTransform(m), 1);
    clear();
    PMBodyDraw(m);
    return frame();
  }
  // The projected centre of a body point set: the points of a part of the
  // model's posed body.
  static bool partcentre(const PlayerModel* m, int32_t part, float* x, float* y) {
    const PMBodyChoice c = PMChosenBodies(m);
    const int32_t index = PMBodyPart(c.body, part);
    const OriHeader* body = PMBodyObject(c.body);
    int32_t count = 0;
    const int32_t* list = nullptr;
    if (index < 0 || body == nullptr || origetpartpoints(body, index, &count, &list) == 0 || list == nullptr)
      return false;
    float sx = 0, sy = 0;
    for (int32_t k = 0; k < count; ++k) {
      const float* v = PMBodyViewPoint(m, list[k]);
      if (v == nullptr || v[2] <= 0.0f) return false;
      int32_t s[2];
      const float world[3] = {v[0], v[1], v[2]};
      projectpoint(world, s);
      sx += static_cast<float>(s[0]);
      sy += static_cast<float>(s[1]);
    }
    *x = sx / static_cast<float>(count);
    *y = sy / static_cast<float>(count);
    return true;
  }
};

TEST_F(CupTest, TheTrophyTakesTheSticksPlaceAndLoadsOnce) {
  writeplyrcomn(Plyrcomn::kWhole);
  PlayerModel* bearer = skater(0);
  bearer->stickinhands = 0;
  PMLoadCup(bearer);
  EXPECT_EQ(PMCupLoaded(), 1);
  EXPECT_EQ(bearer->cup, 1);
  EXPECT_EQ(bearer->stickinhands, 1);
  ASSERT_EQ(PMBodyTransform(bearer), 1);
  clear();
  PMBodyDraw(bearer);
  OriInstance* first = PMCupInstance();
  ASSERT_NE(first, nullptr);
  // A second bearer shares the one trophy.
  PMLoadCup(PMModel(1));
  EXPECT_EQ(PMModel(1)->cup, 1);
  PMBodyDraw(bearer);
  EXPECT_EQ(PMCupInstance(), first);
  // A model outside the scene's table gets nothing.
  PlayerModel stranger{};
  PMLoadCup(&stranger);
  EXPECT_EQ(stranger.cup, 0);
}

struct BrokenCase {
  const char* name;
  Plyrcomn kind;
};
class CupBroken : public CupTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(CupBroken, LeavesTheStickInHisHands) {
  writeplyrcomn(GetParam().kind);
  PlayerModel* m = skater(2);
  const std::vector<uint8_t> withstick = drawn(m);
  PMLoadCup(m);
  EXPECT_EQ(PMCupLoaded(), 0);
  EXPECT_EQ(m->cup, 0);
  EXPECT_EQ(m->stickinhands, 1);
  EXPECT_EQ(drawn(m), withstick);
}

INSTANTIATE_TEST_SUITE_P(Archives, CupBroken,
                         ::testing::Values(BrokenCase{"NoArchive", Plyrcomn::kMissing},
                                           BrokenCase{"BankCutShort", Plyrcomn::kDamagedBank},
                                           BrokenCase{"NoCupObject", Plyrcomn::kNoCup}),
                         [](const auto& info) { return std::string(info.param.name); });

// In software the trophy shows in its own silver where his hands are, in
// place of the stick.
TEST_F(CupTest, TheTrophyIsDrawnInHisHands) {
  writeplyrcomn(Plyrcomn::kWhole);
  PlayerModel* m = skater(3);
  const std::vector<uint8_t> withstick = drawn(m);
  PMLoadCup(m);
  const std::vector<uint8_t> withcup = drawn(m);
  OriInstance* cup = PMCupInstance();
  ASSERT_NE(cup, nullptr);
  EXPECT_EQ(cup->softlist != nullptr, true);
  // The trophy's projected points centre between his hands.
  float hx = 0, hy = 0, lx = 0, ly = 0;
  ASSERT_TRUE(partcentre(m, PMN_RHAND, &hx, &hy));
  ASSERT_TRUE(partcentre(m, PMN_LHAND, &lx, &ly));
  float cx = 0, cy = 0;
  for (int32_t i = 0; i < cup->pointcount; ++i) {
    cx += static_cast<float>(cup->screenpoints[2 * i]);
    cy += static_cast<float>(cup->screenpoints[2 * i + 1]);
  }
  cx /= static_cast<float>(cup->pointcount);
  cy /= static_cast<float>(cup->pointcount);
  // Held between the hands: near the segment from one hand to the other.
  const float dx = lx - hx, dy = ly - hy;
  const float along = std::clamp(((cx - hx) * dx + (cy - hy) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  const float hands = std::hypot(cx - (hx + along * dx), cy - (hy + along * dy));
  EXPECT_LT(hands, 25.0f) << "trophy at " << cx << "," << cy << ", hands at " << hx << "," << hy << " and " << lx
                          << "," << ly;
  // Its silver: the display colours of the bank's brightest greys, not in
  // the picture with the stick.
  const uint8_t silver[] = {static_cast<uint8_t>(closestcolour(0xE2E4E8)), static_cast<uint8_t>(closestcolour(0xC8CCD0)),
                            static_cast<uint8_t>(closestcolour(0xAEB2B8))};
  int32_t before = 0, after = 0;
  for (size_t i = 0; i < withcup.size(); ++i)
    for (uint8_t s : silver) {
      before += withstick[i] == s ? 1 : 0;
      after += withcup[i] == s ? 1 : 0;
    }
  EXPECT_GT(after - before, 150);
  gfxtest::expectgolden("pm_cup_hands.tga", "arena");
}

// Through the recording back end the trophy is drawn textured from the
// referee's page: its pictures are in the page at their places, in the
// bank's colours, and the trophy's vertices point there.
TEST_F(CupTest, TheBackEndDrawsTheTrophyFromTheRefereesPage) {
  writeplyrcomn(Plyrcomn::kWhole);
  gfxtest::installrecorder();
  TXPReset(active3d);
  setviewfov(0.6f, 640, 480);
  PMSetLODDistances();
  PlayerModel* m = skater(4);
  PMLoadCup(m);
  ASSERT_EQ(PMBodyTransform(m), 1);
  gfxtest::recorder().calls.clear();
  PMBodyDraw(m);
  const int32_t slot = PMPageSlot(PMPG_REF);
  ASSERT_GE(slot, 0);
  const WIND* page = texturepages[slot].window;
  ASSERT_NE(page, nullptr);
  int32_t rect[4];
  PMPagePlaceRect(PMPG_CUPSILVER, rect);
  // The silver's brightest entry (0xFAFAFC) is in the page's place.
  auto texel = [&](int32_t x, int32_t y) {
    uint16_t v = 0;
    std::memcpy(&v, page->pixelbase + page->rowtable[y] + page->columntable[x], 2);
    return v;
  };
  const uint16_t brightest = static_cast<uint16_t>((0xFA >> 3) << 11 | (0xFA >> 2) << 5 | (0xFC >> 3));
  int32_t bright = 0;
  for (int32_t y = rect[1]; y < rect[1] + mkdata::kCupPictureH; ++y)
    for (int32_t x = rect[0]; x < rect[0] + mkdata::kCupPictureW; ++x) bright += texel(x, y) == brightest ? 1 : 0;
  EXPECT_EQ(bright, 2 * mkdata::kCupPictureH);
  // Textured vertices of the drawing fall in the trophy's places.
  int32_t inplace = 0;
  for (const auto& call : gfxtest::recorder().calls)
    for (const HWVertex& v : call.vertices) {
      const float x = v.u * 256.0f, y = v.v * 256.0f;
      if (x >= static_cast<float>(rect[0]) && x <= static_cast<float>(rect[0] + rect[2]) &&
          y >= static_cast<float>(rect[1]) && y <= static_cast<float>(rect[1] + 2 * rect[3]) && v.colour == 0xFFFFFFFFu)
        ++inplace;
    }
  EXPECT_GT(inplace, 20);
  PMFreeBodies();
  EXPECT_EQ(PMPageSlot(PMPG_REF), -1);
  TXPReset(nullptr);
  gfxtest::removerecorder();
}

// Texture-page texels and the share of the recorded vertices that point
// into a rectangle of the bound page.
uint16_t texelat(const WIND* page, int32_t x, int32_t y) {
  uint16_t v = 0;
  std::memcpy(&v, page->pixelbase + page->rowtable[y] + page->columntable[x], 2);
  return v;
}
uint16_t to565(uint32_t rgb) {
  return static_cast<uint16_t>(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
}
int32_t verticesin(const int32_t* rect) {
  int32_t n = 0;
  for (const auto& call : gfxtest::recorder().calls)
    for (const HWVertex& v : call.vertices) {
      const float x = v.u * 256.0f, y = v.v * 256.0f;
      n += x >= static_cast<float>(rect[0]) && x <= static_cast<float>(rect[0] + rect[2]) &&
                   y >= static_cast<float>(rect[1]) && y <= static_cast<float>(rect[1] + rect[3])
               ? 1
               : 0;
    }
  return n;
}

// With a back end an away skater's own jersey back (name and number) and
// his goalie's mask are drawn into the away models' page and the bodies'
// vertices point there; a new name redraws the place.
TEST_F(CupTest, TheBackEndTakesJerseyBacksAndMasksFromTheModelsPage) {
  std::string error;
  for (int32_t u : {0, 1, 2}) {
    std::vector<mkdata::ArchiveEntry> uni;
    ASSERT_TRUE(mkdata::player_uniform_archive(designs[static_cast<size_t>(u)], &uni, &error)) << error;
    char name[16];
    std::snprintf(name, sizeof name, "UNI%04d.VIV", static_cast<int>(u));
    ASSERT_TRUE(mkdata::write_archive((dir.path() / "GAMEDATA" / name).string(), mkdata::ArchiveForm::form2, uni,
                                      &error))
        << error;
  }
  ASSERT_TRUE(mkdata::write_archive((dir.path() / "GAMEDATA" / "MASKS.VIV").string(), mkdata::ArchiveForm::form2,
                                    mkdata::mask_archive_entries(), &error))
      << error;
  PMLoadUniform(0, 1);
  PMLoadUniform(1, 2);
  PMLoadUniform(2, 0);
  gfxtest::installrecorder();
  TXPReset(active3d);
  setviewfov(0.6f, 640, 480);
  PMSetLODDistances();
  PMLoadMask(1, 5);
  // Model 7 (place 1 of page 1) faces away, model 11 (the away goalie)
  // faces the camera beside him.
  PlayerModel* skater7 = skater(7);
  PMSetHeading(skater7, 0);
  PMSetNameNumber(skater7, "Brandt", 23);
  PlayerModel* goalie = PMModel(11);
  std::copy(skel->currentpoints, skel->currentpoints + 3 * skel->points, goalie->pose);
  PMSetBody(goalie, 1, PMK_GOALIE);
  PMSetPosition(goalie, 120.0f, 0.0f, 0.0f);
  PMSetHeading(goalie, static_cast<int16_t>(0x8000));
  gfxtest::recorder().calls.clear();
  for (PlayerModel* m : {skater7, goalie}) {
    ASSERT_EQ(PMBodyTransform(m), 1);
    PMBodyDraw(m);
  }
  const int32_t slot = PMPageSlot(1);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(PMPageSlot(0), -1);  // nobody of models 0-5 was drawn
  const WIND* page = texturepages[slot].window;
  ASSERT_NE(page, nullptr);
  int32_t jersey[4], mask[4];
  PMPagePlaceRect(PMPG_JERSEY0 + 1, jersey);
  PMPagePlaceRect(PMPG_MASK + 1, mask);
  EXPECT_EQ(jersey[0], 104);
  EXPECT_EQ(jersey[1], 0);
  // The collar row in the trim colour; the name's rows and the number's
  // rows hold the number colour.
  const mkdata::UniformDesign& d = designs[2];
  int32_t collar = 0, name = 0, number = 0;
  for (int32_t x = 0; x < mkdata::kUniTorsoW; ++x) collar += texelat(page, jersey[0] + x, 0) == to565(d.trim) ? 1 : 0;
  for (int32_t y = 0; y < mkdata::kUniTorsoH; ++y)
    for (int32_t x = 0; x < mkdata::kUniTorsoW; ++x) {
      if (texelat(page, jersey[0] + x, jersey[1] + y) != to565(d.number)) continue;
      if (y >= mkdata::kUniTorsoH / 4 - 2 && y < 22) ++name;
      if (y >= 26 && y < 26 + mkdata::kUniDigitH) ++number;
    }
  EXPECT_EQ(collar, mkdata::kUniTorsoW);
  EXPECT_GT(name, 20);
  EXPECT_GT(number, 40);
  // The mask fills 32 x 32 of its place.
  int32_t masktexels = 0;
  for (int32_t y = 0; y < mask[3]; ++y)
    for (int32_t x = 0; x < mask[2]; ++x) masktexels += texelat(page, mask[0] + x, mask[1] + y) != TXP_EMPTY ? 1 : 0;
  EXPECT_EQ(masktexels, 32 * 32);
  EXPECT_GT(verticesin(jersey), 3);
  EXPECT_GT(verticesin(mask), 3);
  // A new name and number: the place is drawn again.
  std::vector<uint16_t> before;
  for (int32_t y = 0; y < jersey[3]; ++y)
    for (int32_t x = 0; x < jersey[2]; ++x) before.push_back(texelat(page, jersey[0] + x, jersey[1] + y));
  PMSetNameNumber(skater7, "Lindqvist", 8);
  ASSERT_EQ(PMBodyTransform(skater7), 1);
  PMBodyDraw(skater7);
  std::vector<uint16_t> after;
  for (int32_t y = 0; y < jersey[3]; ++y)
    for (int32_t x = 0; x < jersey[2]; ++x) after.push_back(texelat(page, jersey[0] + x, jersey[1] + y));
  EXPECT_NE(after, before);
  PMFreeBodies();
  TXPReset(nullptr);
  gfxtest::removerecorder();
}

// With a back end the name plate of a player just given a controller is
// a quad cut from his row of the "TAGS" page: the row white with the name
// in black, the quad's texture rows those of the row.
TEST_F(CupTest, TheBackEndShowsTheNamePlateFromTheTagsPage) {
  gfxtest::installrecorder();
  TXPReset(active3d);
  setviewfov(0.6f, 640, 480);
  const int32_t names = GraphicDetails[GD_NAMES];
  const int32_t level = palettemanager.level;
  GraphicDetails[GD_NAMES] = 1;
  palettemanager.level = 0x10000;
  PlayerModel* m = skater(3);
  PMSetNameNumber(m, "Lindqvist", 17);
  PMResetMarkers();
  PMSetMarkerColour(m, 2, 1);
  gfxtest::recorder().calls.clear();
  PMDrawNamePlate();
  const std::vector<const gfxtest::RecordedCall*> quads = gfxtest::callsof("hwdrawquad");
  ASSERT_EQ(quads.size(), 1u);
  const int32_t row = 10 * 3;
  for (const HWVertex& v : quads[0]->vertices) {
    EXPECT_GE(v.v * 256.0f, static_cast<float>(row) - 0.01f);
    EXPECT_LE(v.v * 256.0f, static_cast<float>(row + 10) + 0.01f);
  }
  const int32_t slot = PMPageSlot(PMPG_TAGS);
  ASSERT_GE(slot, 0);
  const WIND* page = texturepages[slot].window;
  int32_t black = 0, white = 0, outside = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < PMPG_TAGWIDTH; ++x) {
      const uint16_t t = texelat(page, x, y);
      const bool inrow = y >= row && y < row + 10;
      if (!inrow) outside += t != TXP_EMPTY ? 1 : 0;
      if (inrow) black += t == 0 ? 1 : 0;
      if (inrow) white += t == 0xFFFF ? 1 : 0;
    }
  EXPECT_GT(black, 40);
  EXPECT_GT(white, 600);
  EXPECT_EQ(outside, 0);  // only his row is drawn
  GraphicDetails[GD_NAMES] = names;
  palettemanager.level = level;
  PMResetMarkers();
  PMFreeBodies();
  TXPReset(nullptr);
  gfxtest::removerecorder();
}

}  // namespace
