// Uniform archives: every uniform the data set writes loads with its
// colours, a missing or damaged archive gives the side's default, and each
// player's own jersey back carries his name and number where they belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pmfixture.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/faces.h"
#include "arena/icemachine.h"
#include "arena/rsprite.h"
#include "arena/pmodel.h"
#include "arena/pmpages.h"
#include "arena/present.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "fixtures/temp_dir.h"
#include "graphics/golden_image.h"
#include "graphics/recording_backend.h"
#include "graphics/object_fixture.h"
#include "graphics/skeleton.h"
#include "graphics/swprims.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "mkdata/anim_content.h"
#include "mkdata/anim_rig.h"
#include "arena/scene.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "match/playgame.h"
#include "mkdata/archive_writer.h"
#include "mkdata/faces_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/player_writer.h"
#include "mkdata/writers.h"
#include "shell/config.h"
#include "skeleton_source.h"
#include "shell/resfile.h"

namespace {

namespace fs = std::filesystem;

class UniformTest : public pmtest::PlayerModelTest {
 protected:
  void SetUp() override {
    PlayerModelTest::SetUp();
    if (HasFatalFailure()) return;
    readleague();
    if (HasFatalFailure()) return;
    for (int32_t u : {0, 1, 2, 5, 6}) writeuniform(u);
  }
  fs::path archivepath(int32_t u) const {
    char name[16];
    std::snprintf(name, sizeof name, "UNI%04d.VIV", static_cast<int>(u));
    return dir.path() / "GAMEDATA" / name;
  }
  void writeuniform(int32_t u) {
    std::vector<mkdata::ArchiveEntry> entries;
    std::string error;
    ASSERT_TRUE(mkdata::player_uniform_archive(designs[static_cast<size_t>(u)], &entries, &error)) << error;
    ASSERT_TRUE(mkdata::write_archive(archivepath(u).string(), mkdata::ArchiveForm::form2, entries, &error)) << error;
  }
  // The pixel (x, y) of an 8-bit picture.
  static uint8_t at(const uint8_t* shape, int32_t x, int32_t y) {
    return shapepixels(shape)[y * shaperowbytes(shape) + x];
  }
  // Columns holding a pixel of value v in rows y0..y1 (first and last, -1
  // when none).
  static std::pair<int32_t, int32_t> span(const uint8_t* shape, uint8_t v, int32_t y0, int32_t y1) {
    int32_t first = -1, last = -1;
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = 0; x < shapewidth(shape); ++x)
        if (at(shape, x, y) == v) {
          first = first < 0 ? x : std::min(first, x);
          last = std::max(last, x);
        }
    return {first, last};
  }
  // A skater of the home side with his own jersey.
  PlayerModel* player(int32_t n, int32_t side) {
    PlayerModel* m = PMModel(n);
    PMSetTorsoShape(m, side, 1);
    return m;
  }

};

uint32_t bright(uint32_t c) { return ((c >> 16) & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + (c & 0xFF) * 11; }

TEST_F(UniformTest, EveryUniformTheDataSetWritesLoadsWithItsColours) {
  std::string error;
  ASSERT_TRUE(mkdata::write_uniform_archives(dir.path() / "GAMEDATA", teams, &error)) << error;
  for (int32_t u = 0; u < mkdata::kUniformCount; ++u) {
    SCOPED_TRACE("uniform " + std::to_string(u));
    PMLoadUniform(0, u);
    EXPECT_EQ(PMUniformNumber(0), u);
    EXPECT_EQ(PMUniformRGB(0, 0), designs[static_cast<size_t>(u)].base);
    EXPECT_EQ(PMUniformRGB(0, 1), designs[static_cast<size_t>(u)].trim);
    const uint8_t* torb = PMUniformShape(0, "TORB");
    ASSERT_NE(torb, nullptr);
    EXPECT_EQ(shapewidth(torb), mkdata::kUniTorsoW);
    EXPECT_EQ(shapeheight(torb), mkdata::kUniTorsoH);
    for (const char* tag : {"TORF", "NUM0", "NUM9", "ARM0", "ARM9", "HELM", "SOCK", "PADS"})
      EXPECT_NE(PMUniformShape(0, tag), nullptr) << tag;
  }
}

TEST_F(UniformTest, HomeAndAwayOfEveryTeamDifferClearlyInBrightness) {
  int32_t teamsseen = 0;
  for (int32_t t = 0; t < kUniformTeams && t < static_cast<int32_t>(teams.size()); ++t) {
    const UniformRow row = pguniformtable[static_cast<size_t>(t)];
    const int32_t home = row.first - 164;
    if (row.count < 2 || home <= 0 || home + 1 >= mkdata::kUniformCount) continue;
    ++teamsseen;
    const mkdata::UniformDesign& h = designs[static_cast<size_t>(home)];
    const mkdata::UniformDesign& a = designs[static_cast<size_t>(home + 1)];
    EXPECT_GT(static_cast<int64_t>(bright(a.base)) - static_cast<int64_t>(bright(h.base)), 2000) << "team " << t;
  }
  EXPECT_GT(teamsseen, 20);
  EXPECT_EQ(designs[0].design, 3);  // the referee's stripes
}

struct MissingCase {
  const char* name;
  int32_t side, number, expected;
};

class UniformMissing : public UniformTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(UniformMissing, GivesTheSidesDefault) {
  // 7 is not an archive at all; 8 is an archive whose bank has no "TORB".
  testutil::write_bytes(archivepath(7), std::vector<uint8_t>(300, 0x5A));
  std::vector<mkdata::ArchiveEntry> entries;
  std::string error;
  ASSERT_TRUE(mkdata::player_uniform_archive(designs[8], &entries, &error)) << error;
  std::vector<uint8_t>& bank = entries[0].data;
  for (size_t i = 0; i + 4 <= bank.size(); ++i)
    if (std::memcmp(bank.data() + i, "TORB", 4) == 0) std::memcpy(bank.data() + i, "XXXX", 4);
  ASSERT_TRUE(mkdata::write_archive(archivepath(8).string(), mkdata::ArchiveForm::form2, entries, &error));
  const MissingCase& c = GetParam();
  PMLoadUniform(c.side, c.number);
  EXPECT_EQ(PMUniformNumber(c.side), c.expected);
  EXPECT_EQ(PMUniformRGB(c.side, 0), designs[static_cast<size_t>(c.expected)].base);
}

INSTANTIATE_TEST_SUITE_P(Cases, UniformMissing,
                         ::testing::Values(MissingCase{"HomeMissing", 0, 50, 1}, MissingCase{"AwayMissing", 1, 50, 2},
                                           MissingCase{"RefereeMissing", 2, 50, 0},
                                           MissingCase{"HomeNotAnArchive", 0, 7, 1},
                                           MissingCase{"AwayWithoutJersey", 1, 8, 2},
                                           MissingCase{"AwayOutOfRange", 1, -3, 2},
                                           MissingCase{"HomeFound", 0, 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UniformTest, LoadingKeepsTheCurrentArchive) {
  ASSERT_NE(RFSetBigByNameChecked("UNI0006.VIV"), nullptr);
  const std::string before = getbigfilename();
  PMLoadUniform(0, 5);
  PMLoadUniform(1, 50);
  EXPECT_EQ(std::string(getbigfilename()), before);
  setbigfile(nullptr);
  PMLoadUniform(0, 5);
  EXPECT_STREQ(getbigfilename(), "");
}

TEST_F(UniformTest, OneDigitIsCentredAndCopiedWhole) {
  PMLoadUniform(0, 5);
  PlayerModel* m = player(0, 0);
  PMSetNameNumber(m, "", 7);
  const uint8_t* torso = PMTorsoShape(m, 0);
  const uint8_t* digit = PMUniformShape(0, "NUM7");
  ASSERT_NE(torso, nullptr);
  ASSERT_NE(digit, nullptr);
  const int32_t x0 = 50 - shapewidth(digit) / 2;
  for (int32_t y = 0; y < shapeheight(digit); ++y)
    for (int32_t x = 0; x < shapewidth(digit); ++x) {
      const uint8_t d = at(digit, x, y);
      const uint8_t t = at(torso, x0 + x, PM_NUMBERROW + y);
      EXPECT_EQ(t, d == kPMUniClear ? at(PMUniformShape(0, "TORB"), x0 + x, PM_NUMBERROW + y) : d) << x << "," << y;
    }
  // Nothing of the number outside the digit's box.
  const auto [first, last] = span(torso, kPMUniNumber, PM_NUMBERROW, PM_NUMBERROW + shapeheight(digit) - 1);
  EXPECT_GE(first, x0);
  EXPECT_LT(last, x0 + shapewidth(digit));
}

TEST_F(UniformTest, TwoDigitsSitSideBySideAboutTheCentre) {
  PMLoadUniform(0, 5);
  PlayerModel* m = player(1, 0);
  PMSetNameNumber(m, "", 38);
  const uint8_t* torso = PMTorsoShape(m, 0);
  const uint8_t* three = PMUniformShape(0, "NUM3");
  const uint8_t* eight = PMUniformShape(0, "NUM8");
  const int32_t w = shapewidth(three);
  const int32_t x0 = 50 - (w + shapewidth(eight)) / 2;
  int32_t same = 0, inked = 0;
  for (int32_t y = 0; y < shapeheight(three); ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (at(three, x, y) != kPMUniClear) {
        ++inked;
        same += at(torso, x0 + x, PM_NUMBERROW + y) == at(three, x, y) ? 1 : 0;
      }
      if (at(eight, x, y) != kPMUniClear) {
        ++inked;
        same += at(torso, x0 + w + x, PM_NUMBERROW + y) == at(eight, x, y) ? 1 : 0;
      }
    }
  EXPECT_GT(inked, 100);
  EXPECT_EQ(same, inked);
}

TEST_F(UniformTest, TheNameIsPrintedCentredAtItsRow) {
  PMLoadUniform(1, 6);
  PlayerModel* m = player(6, 1);
  PMSetNameNumber(m, "\xE9te", 12);  // a small e with acute accent: "ETE"
  EXPECT_STREQ(m->name, "ETE");
  const uint8_t* torso = PMTorsoShape(m, 0);
  ASSERT_NE(torso, nullptr);
  // Nothing of the name above its row; its ink centred on x 51.
  EXPECT_EQ(span(torso, kPMUniNumber, 0, PM_NAMEROW - 1).first, -1);
  const auto [first, last] = span(torso, kPMUniNumber, PM_NAMEROW, PM_NUMBERROW - 2);
  ASSERT_GE(first, 0);
  EXPECT_NEAR((first + last) / 2.0, 51.0, 2.0);
  EXPECT_LT(last - first, 24);  // three letters
}

TEST_F(UniformTest, ALongNameIsCutAndClippedToTheJersey) {
  PMLoadUniform(0, 5);
  PlayerModel* m = player(2, 0);
  PMSetNameNumber(m, "ABCDEFGHIJKLMNOPQRSTU", 99);  // 21 characters
  EXPECT_EQ(std::strlen(m->name), static_cast<size_t>(PM_NAMECHARS));
  const uint8_t* torso = PMTorsoShape(m, 0);
  const auto [first, last] = span(torso, kPMUniNumber, PM_NAMEROW, PM_NUMBERROW - 2);
  EXPECT_LE(first, 1);
  EXPECT_GE(last, shapewidth(torso) - 2);
}

TEST_F(UniformTest, TheRefereeAndSharedJerseysCarryNothing) {
  PMLoadUniform(2, 0);
  PMLoadUniform(0, 5);
  PlayerModel* ref = PMModel(PM_REFEREE);
  ref->referee = 1;
  PMSetTorsoShape(ref, 2, 1);
  PMSetNameNumber(ref, "NOBODY", 3);
  const uint8_t* torb = PMUniformShape(2, "TORB");
  const uint8_t* torso = PMTorsoShape(ref, 0);
  ASSERT_NE(torso, nullptr);
  EXPECT_EQ(std::memcmp(torso + 4, torb + 4, SHAPE_HEADER - 4 + shaperowbytes(torb) * shapeheight(torb)), 0);
  PlayerModel* shared = PMModel(3);
  PMSetTorsoShape(shared, 0, 0);
  PMSetNameNumber(shared, "SHARED", 4);
  EXPECT_EQ(PMTorsoShape(shared, 0), PMUniformShape(0, "TORB"));
}

TEST_F(UniformTest, ANewUniformRedrawsTheSidesJerseysInItsColours) {
  PMLoadUniform(0, 5);
  PlayerModel* m = player(0, 0);
  PMSetNameNumber(m, "LEE", 4);
  const uint8_t* shown = PMTorsoShape(m, 1);
  ASSERT_NE(shown, nullptr);
  // The shown copy is in the display's palette: the ground is the nearest
  // entry to the base colour.
  EXPECT_EQ(at(shown, 2, 12), closestcolour(designs[5].base));
  // Mirrored left to right: each pixel is the own copy's pixel of the
  // mirrored column, each bank colour always the same display entry.
  const uint8_t* own = PMTorsoShape(m, 0);
  const int32_t w = shapewidth(own);
  int32_t map[256];
  std::fill(std::begin(map), std::end(map), -1);
  map[kPMUniNumber] = closestcolour(designs[5].number);
  map[kPMUniBase] = closestcolour(designs[5].base);
  for (int32_t y = 0; y < shapeheight(own); ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t o = at(own, w - 1 - x, y);
      if (map[o] < 0) map[o] = at(shown, x, y);
      ASSERT_EQ(at(shown, x, y), map[o]) << x << "," << y;
    }
  PMLoadUniform(0, 6);
  shown = PMTorsoShape(m, 1);
  EXPECT_EQ(at(shown, 2, 12), closestcolour(designs[6].base));
  EXPECT_NE(span(PMTorsoShape(m, 0), kPMUniNumber, PM_NAMEROW, PM_NUMBERROW - 2).first, -1);
}

}  // namespace

// ---- drawn ---------------------------------------------------------------------

namespace {

using arenatest::contentskeleton;

// The line-up: bodies loaded, uniforms 5 (home) and 6 (away) and the
// referee's, drawn in software into a 320 x 240 window.
class UniformDrawTest : public UniformTest {
 protected:
  void SetUp() override {
    UniformTest::SetUp();
    if (HasFatalFailure()) return;
    loadplayers(5, 6);
    if (HasFatalFailure()) return;
    openview(320, 240);
    if (HasFatalFailure()) return;
    clear();
  }
  // The sitters' pose: the "seated" pose of the animation sources.
  static std::vector<float> seatedpose() {
    const mkdata::SkeletonDef skeleton = contentskeleton();
    mkdata::Rig rig;
    std::string error;
    EXPECT_TRUE(rig.init(skeleton, error)) << error;
    mkdata::PoseLibrary poses;
    const std::string text = testutil::read_text(mkdata::mk_content_dir() / "anims" / "poses.txt");
    EXPECT_TRUE(mkdata::parse_poses(text, rig, poses, error)) << error;
    std::vector<float> out;
    const auto found = poses.poses.find("seated");
    EXPECT_NE(found, poses.poses.end());
    if (found == poses.poses.end()) return out;
    for (const mkdata::Vec3& v : rig.points(found->second)) {
      out.push_back(static_cast<float>(v.x));
      out.push_back(static_cast<float>(v.y));
      out.push_back(static_cast<float>(v.z));
    }
    return out;
  }
  PlayerModel* posed(int32_t n, int32_t side, int32_t kind, float x, int16_t heading) {
    PlayerModel* m = PMModel(n);
    std::copy(skel->currentpoints, skel->currentpoints + 3 * skel->points, m->pose);
    if (kind == PMK_SITTER) {
      const std::vector<float> seated = seatedpose();
      std::copy(seated.begin(), seated.begin() + std::min<std::ptrdiff_t>(std::ssize(seated), kModelPoseValues), m->pose);
    }
    m->referee = kind == PMK_REFEREE ? 1 : 0;
    PMSetBody(m, side, kind);
    PMSetPosition(m, x, 0.0f, 0.0f);
    PMSetHeading(m, heading);
    return m;
  }
  static int32_t count(uint8_t v, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = std::max(0, y0); y < std::min(currentwindow.height, y1); ++y)
      for (int32_t x = std::max(0, x0); x < std::min(currentwindow.width, x1); ++x)
        n += currentwindow.pixelbase[currentwindow.rowtable[y] + x] == v ? 1 : 0;
    return n;
  }
  // Home and away skaters, both goalies, the referee and a home sitter
  // (seated, as in the penalty box) in three rows: far
  // (depth 1900, the far bodies), middle (900) and near (400), each facing
  // one of the four headings, drawn far row first. The camera stands 350
  // above the ice, so that each nearer row stands lower in the picture.
  void drawlineuprows() {
    const float campos[3] = {0.0f, 350.0f, -900.0f};
    setcamerapos(campos);
    const int32_t detail = GraphicDetails[GD_PLAYERDETAIL];
    GraphicDetails[GD_PLAYERDETAIL] = 1;
    PMSetLODDistances();
    GraphicDetails[GD_PLAYERDETAIL] = detail;
    struct Row {
      float z, spacing;
      int32_t level;
    };
    const Row rows[] = {{1000.0f, 200.0f, 0}, {0.0f, 120.0f, 1}, {-500.0f, 90.0f, 2}};
    struct Figure {
      int32_t model, side, kind;
      const char* name;
      int32_t number;
    };
    const Figure figures[] = {{0, 0, PMK_SKATER, "Lindqvist", 17},
                              {6, 1, PMK_SKATER, "\xC9mond", 4},
                              {5, 0, PMK_GOALIE, "Okafor", 31},
                              {11, 1, PMK_GOALIE, "Brandt", 1},
                              {PM_REFEREE, 2, PMK_REFEREE, "", 0},
                              {13, 0, PMK_SITTER, "Haas", 22}};
    for (int32_t r = 0; r < 3; ++r) {
      for (int32_t f = 0; f < 6; ++f) {
        const Figure& g = figures[f];
        const auto heading = static_cast<int16_t>(((f + r) & 3) * 0x4000);
        PlayerModel* m = posed(g.model, g.side, g.kind, (static_cast<float>(f) - 2.5f) * rows[r].spacing, heading);
        PMSetPosition(m, m->position[0], 0.0f, rows[r].z);
        PMSetNameNumber(m, g.name, g.number);
        ASSERT_EQ(PMBodyTransform(m), 1);
        const PMBodyChoice c = PMChosenBodies(m);
        const int32_t want = g.kind == PMK_GOALIE                            ? PMB_GOALIE0 + rows[r].level
                             : g.kind == PMK_SKATER || g.kind == PMK_SITTER ? PMB_PLAYER0 + rows[r].level
                                                    : PMB_REFEREE;
        EXPECT_EQ(c.body, want);
        PMBodyDraw(m);
      }
    }
  }
};

TEST_F(UniformDrawTest, TheLineUpShowsNamesAndNumbersOnTheBacks) {
  // From behind: home skater 17, away skater 4, both goalies, the referee;
  // the camera at chest height 900 behind them.
  const float campos[3] = {0.0f, 150.0f, -900.0f};
  setcamerapos(campos);
  PlayerModel* models[5] = {posed(0, 0, PMK_SKATER, -240.0f, 0), posed(6, 1, PMK_SKATER, -120.0f, 0),
                            posed(5, 0, PMK_GOALIE, 0.0f, 0), posed(11, 1, PMK_GOALIE, 120.0f, 0),
                            posed(PM_REFEREE, 2, PMK_REFEREE, 240.0f, 0)};
  PMSetNameNumber(models[0], "Lindqvist", 17);
  PMSetNameNumber(models[1], "\xC9mond", 4);
  PMSetNameNumber(models[2], "Okafor", 31);
  PMSetNameNumber(models[3], "Brandt", 1);
  // Bodies by this view's distances at full player detail: 900 away all
  // are at the middle level.
  const int32_t detail = GraphicDetails[GD_PLAYERDETAIL];
  GraphicDetails[GD_PLAYERDETAIL] = 1;
  PMSetLODDistances();
  GraphicDetails[GD_PLAYERDETAIL] = detail;
  for (PlayerModel* m : models) {
    ASSERT_EQ(PMBodyTransform(m), 1);
    PMBodyDraw(m);
  }
  // The home skater's back shows his number's colour, the away skater's
  // back his.
  int32_t h[2], a[2];
  const float hp[3] = {-240.0f, 170.0f, 0.0f}, ap[3] = {-120.0f, 170.0f, 0.0f};
  ASSERT_TRUE(RMPointInFront(hp, nullptr, h));
  ASSERT_TRUE(RMPointInFront(ap, nullptr, a));
  const uint8_t homenumber = static_cast<uint8_t>(closestcolour(designs[5].number));
  const uint8_t awaynumber = static_cast<uint8_t>(closestcolour(designs[6].number));
  EXPECT_GT(count(homenumber, h[0] - 25, h[1] - 30, h[0] + 25, h[1] + 30), 10);
  EXPECT_GT(count(awaynumber, a[0] - 25, a[1] - 30, a[0] + 25, a[1] + 30), 10);
  gfxtest::expectgolden("pm_lineup_backs.tga", "arena");
}

// The line-up of three rows in software.
TEST_F(UniformDrawTest, TheLineUpAtThreeDistancesAndFourHeadings) {
  drawlineuprows();
  if (HasFatalFailure()) return;
  gfxtest::expectgolden("pm_lineup_rows.tga", "arena");
}

// The same line-up through the recording back end (640 x 480): bodies as
// hardware instances in their sides' colours.
TEST_F(UniformDrawTest, TheLineUpThroughTheRecordingBackEnd) {
  std::string error;
  ASSERT_TRUE(mkdata::write_archive((dir.path() / "GAMEDATA" / "MASKS.VIV").string(), mkdata::ArchiveForm::form2,
                                    mkdata::mask_archive_entries(), &error))
      << error;
  gfxtest::installrecorder();
  // The scene starts the texture pages with the back end.
  TXPReset(active3d);
  // Both goalies wear masks: the jersey backs and masks come from the
  // players' texture pages.
  PMLoadMask(0, 7);
  PMLoadMask(1, 3);
  // Twice the software window's size: the same distances choose the same
  // bodies at half the multiplier.
  setviewfov(0.6f, 640, 480);
  const float multiplier = pmdetailmultiplier;
  pmdetailmultiplier = 0.5f;
  drawlineuprows();
  pmdetailmultiplier = multiplier;
  PMFreeBodies();
  const std::vector<uint32_t> image = gfxtest::recorder().image;
  TXPReset(nullptr);
  gfxtest::removerecorder();
  if (HasFatalFailure()) return;
  // The uniforms' colours are there: the home and away jerseys.
  int32_t home = 0, away = 0;
  for (uint32_t p : image) {
    home += (p & 0xFFFFFFu) == PMUniformRGB(0, 0) ? 1 : 0;
    away += (p & 0xFFFFFFu) == PMUniformRGB(1, 0) ? 1 : 0;
  }
  EXPECT_GT(home, 500);
  EXPECT_GT(away, 500);
  // As a 32-bit image file: rows top down, blue, green, red, alpha.
  std::vector<uint8_t> got(18, 0);
  got[2] = 2;
  got[12] = 640 & 0xFF;
  got[13] = 640 >> 8;
  got[14] = 480 & 0xFF;
  got[15] = 480 >> 8;
  got[16] = 32;
  got[17] = 0x28;
  for (uint32_t p : image)
    for (int32_t shift : {0, 8, 16, 24}) got.push_back(static_cast<uint8_t>(p >> shift));
  const fs::path images = fs::path(ZEBOR_BINARY_DIR) / "images";
  fs::create_directories(images);
  testutil::write_bytes(images / "pm_lineup_backend.tga", got);
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests/arena/golden/pm_lineup_backend.tga";
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) testutil::write_bytes(golden, got);
  EXPECT_TRUE(got == testutil::read_bytes(golden)) << "differs from " << golden;
}

// Keeps the "Player Detail" option of the test's start.
struct PlayerDetailGuard {
  int32_t saved = GraphicDetails[GD_PLAYERDETAIL];
  ~PlayerDetailGuard() { GraphicDetails[GD_PLAYERDETAIL] = saved; }
};

// The front of a goalie's helmet shows his side's mask picture, in its
// own colours, once a mask is loaded; freeing it leaves the helmet plain.
TEST_F(UniformDrawTest, TheGoaliesHelmetShowsHisSidesMask) {
  std::string error;
  ASSERT_TRUE(mkdata::write_archive((dir.path() / "GAMEDATA" / "MASKS.VIV").string(), mkdata::ArchiveForm::form2,
                                    mkdata::mask_archive_entries(), &error))
      << error;
  const float campos[3] = {0.0f, 175.0f, -260.0f};
  setcamerapos(campos);
  const PlayerDetailGuard guard;
  GraphicDetails[GD_PLAYERDETAIL] = 1;
  PMSetLODDistances();
  const uint8_t ground = static_cast<uint8_t>(closestcolour(0x7090B0));
  // The goalie faces the camera; the frame is drawn into a cleared window.
  auto draw = [&](std::vector<uint8_t>* out) {
    for (int32_t y = 0; y < currentwindow.height; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], ground, static_cast<size_t>(currentwindow.pitch));
    PlayerModel* g = posed(5, 0, PMK_GOALIE, 0.0f, static_cast<int16_t>(0x8000));
    ASSERT_EQ(PMBodyTransform(g), 1);
    PMBodyDraw(g);
    out->clear();
    for (int32_t y = 0; y < currentwindow.height; ++y)
      out->insert(out->end(), currentwindow.pixelbase + currentwindow.rowtable[y],
                  currentwindow.pixelbase + currentwindow.rowtable[y] + currentwindow.width);
  };
  std::vector<uint8_t> plain, masked, freed;
  draw(&plain);
  PMLoadMask(0, 7);
  ASSERT_NE(PMMaskShape(0), nullptr);
  draw(&masked);
  // The mask's own display colours, those the plain goalie does not show.
  const uint8_t* mask = PMMaskShape(0);
  bool inmask[256] = {}, inplain[256] = {};
  for (int32_t y = 0; y < shapeheight(mask); ++y)
    for (int32_t x = 0; x < shapewidth(mask); ++x) inmask[at(mask, x, y)] = true;
  for (uint8_t v : plain) inplain[v] = true;
  int32_t maskpixels = 0, changed = 0;
  for (size_t i = 0; i < masked.size(); ++i) {
    maskpixels += inmask[masked[i]] && !inplain[masked[i]] ? 1 : 0;
    changed += masked[i] != plain[i] ? 1 : 0;
  }
  EXPECT_GT(maskpixels, 30);
  // Only the helmet's front changed: a picture about the head's size.
  EXPECT_LT(changed, 2000);
  PMLoadMask(0, 99);  // no such mask: the side has none any more
  EXPECT_EQ(PMMaskShape(0), nullptr);
  draw(&freed);
  EXPECT_EQ(freed, plain);
}

// A skater's visor: a plate in front of his face at the middle and near
// levels only, hidden behind his head when he faces away; off when the
// model's visor is off.
TEST_F(UniformDrawTest, TheVisorShowsInFrontOfTheFaceAtMiddleAndNearDetail) {
  const PlayerDetailGuard guard;
  GraphicDetails[GD_PLAYERDETAIL] = 1;
  const uint8_t ground = static_cast<uint8_t>(closestcolour(0x000000));
  const uint8_t tint = static_cast<uint8_t>(closestcolour(0x8C9CAC));
  ASSERT_NE(ground, tint);
  struct Case {
    const char* name;
    float distance;
    int32_t heading, visor;
    bool shown;
  };
  const Case cases[] = {
      {"near, facing the camera", 300.0f, 0x8000, 1, true},
      {"middle, facing the camera", 900.0f, 0x8000, 1, true},
      {"far, facing the camera", 2600.0f, 0x8000, 1, false},
      {"near, visor off", 300.0f, 0x8000, 0, false},
  };
  int32_t front = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float campos[3] = {0.0f, 175.0f, -c.distance};
    setcamerapos(campos);
    PMSetLODDistances();
    for (int32_t y = 0; y < currentwindow.height; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], ground, static_cast<size_t>(currentwindow.pitch));
    PlayerModel* m = posed(0, 0, PMK_SKATER, 0.0f, static_cast<int16_t>(c.heading));
    m->visor = static_cast<uint8_t>(c.visor);
    ASSERT_EQ(PMBodyTransform(m), 1);
    PMBodyDraw(m);
    const int32_t n = count(tint, 0, 0, currentwindow.width, currentwindow.height);
    if (c.shown) {
      EXPECT_GT(n, 0);
    } else {
      EXPECT_EQ(n, 0);
    }
    if (c.distance == 300.0f && c.visor) front = n;
  }
  // Seen from behind the head covers the plate but for its rims.
  const float campos[3] = {0.0f, 175.0f, -300.0f};
  setcamerapos(campos);
  PMSetLODDistances();
  for (int32_t y = 0; y < currentwindow.height; ++y)
    std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], ground, static_cast<size_t>(currentwindow.pitch));
  PlayerModel* m = posed(0, 0, PMK_SKATER, 0.0f, 0);
  m->visor = 1;
  ASSERT_EQ(PMBodyTransform(m), 1);
  PMBodyDraw(m);
  EXPECT_LT(count(tint, 0, 0, currentwindow.width, currentwindow.height), front / 3);
}

// Which way a model faces from a camera behind him (looking along +z).
TEST_F(UniformDrawTest, FacingAwayFollowsTheHeading) {
  const float campos[3] = {0.0f, 175.0f, -600.0f};
  setcamerapos(campos);
  struct Case {
    int32_t heading, away;
  };
  for (const Case c : {Case{0, 1}, Case{0x3000, 1}, Case{0xD000, 1}, Case{0x5000, 0}, Case{0x8000, 0}, Case{0xB000, 0}}) {
    PlayerModel* m = posed(0, 0, PMK_SKATER, 0.0f, static_cast<int16_t>(c.heading));
    EXPECT_EQ(PMFacesAway(m), c.away) << std::hex << c.heading;
  }
}

// Seated figures on the benches: far ones from the render-to-sprite cache
// (made once, then reused from about the same direction), near ones not at
// all in software, none while the ice-resurfacing machine is out.
TEST_F(UniformDrawTest, BenchFiguresAreDrawnFromTheCacheWhenFar) {
  ASSERT_EQ(RSInit(), 1);
  const uint8_t ground = static_cast<uint8_t>(closestcolour(0x7090B0));
  const uint8_t jersey = static_cast<uint8_t>(closestcolour(PMUniformRGB(0, 0)));
  ASSERT_NE(ground, jersey);
  auto clear = [&] {
    for (int32_t y = 0; y < currentwindow.height; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], ground, static_cast<size_t>(currentwindow.pitch));
  };
  auto snapshot = [&] {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      out.insert(out.end(), currentwindow.pixelbase + currentwindow.rowtable[y],
                 currentwindow.pixelbase + currentwindow.rowtable[y] + currentwindow.width);
    return out;
  };
  const float campos[3] = {0.0f, 150.0f, -1200.0f};
  setcamerapos(campos);
  const float seat[3] = {0.0f, 0.0f, 0.0f};
  clear();
  EXPECT_EQ(PMDrawBenchFigure(0, seat, campos, 3), 1);
  const int32_t key = PMBenchKey(0, 3, seat, campos);
  int32_t slot = -1;
  for (int32_t i = 0; i < RS_SLOTS; ++i)
    if (RSGetSlot(i)->key == key) slot = i;
  ASSERT_GE(slot, 0);
  int32_t s[2];
  const float chest[3] = {0.0f, 130.0f, 0.0f};
  ASSERT_TRUE(RMPointInFront(chest, nullptr, s));
  EXPECT_GT(count(jersey, s[0] - 10, s[1] - 10, s[0] + 10, s[1] + 10), 20);
  EXPECT_EQ(count(ground, 0, 0, 40, 40), 40 * 40);
  const std::vector<uint8_t> first = snapshot();
  // The same view again: the cached picture, no new one.
  const int32_t used = RSGetSlot(slot)->lastuse;
  clear();
  EXPECT_EQ(PMDrawBenchFigure(0, seat, campos, 3), 1);
  EXPECT_GT(RSGetSlot(slot)->lastuse, used);
  int32_t keyed = 0;
  for (int32_t i = 0; i < RS_SLOTS; ++i) keyed += RSGetSlot(i)->key == key ? 1 : 0;
  EXPECT_EQ(keyed, 1);
  EXPECT_EQ(snapshot(), first);
  // A new seated pose: the cached pictures are stale, a new one is made.
  std::vector<float> seated(skel->currentpoints, skel->currentpoints + 3 * skel->rootpoints);
  for (size_t i = 1; i < seated.size(); i += 3) seated[i] *= 0.5f;  // crouched to half height
  PMSetSitterPose(seated.data(), static_cast<int32_t>(seated.size()));
  clear();
  EXPECT_EQ(PMDrawBenchFigure(0, seat, campos, 3), 1);
  EXPECT_NE(snapshot(), first);
  PMSetSitterPose(seated.data(), 0);
  // Near: nothing in software.
  const float nearcam[3] = {0.0f, 150.0f, -400.0f};
  setcamerapos(nearcam);
  clear();
  EXPECT_EQ(PMDrawBenchFigure(0, seat, nearcam, 3), 0);
  EXPECT_EQ(count(ground, 0, 0, currentwindow.width, currentwindow.height), currentwindow.width * currentwindow.height);
  // The machine out on the ice: no figures.
  setcamerapos(campos);
  icemachine.active = 1;
  clear();
  EXPECT_EQ(PMDrawBenchFigure(0, seat, campos, 3), 0);
  icemachine.active = 0;
  EXPECT_EQ(count(ground, 0, 0, currentwindow.width, currentwindow.height), currentwindow.width * currentwindow.height);
  RSResetState();
}

// A penalty-box sitter is his side's sitter model in the stored seated pose
// on the seat, drawn by his "BOGIE" object: in the side's colours, turned
// half round only while drawn, and not at all while the resurfacer is out.
TEST_F(UniformDrawTest, ASitterIsDrawnSeatedOnHisSeatInHisSidesColours) {
  const uint8_t ground = static_cast<uint8_t>(closestcolour(0x7090B0));
  const uint8_t jersey = static_cast<uint8_t>(closestcolour(PMUniformRGB(1, 0)));
  ASSERT_NE(ground, jersey);
  const std::vector<float> seated = seatedpose();
  ASSERT_EQ(std::ssize(seated), 3 * skel->rootpoints);
  PMSetSitterPose(seated.data(), static_cast<int32_t>(seated.size()));
  PlayerModel* sitter = PMModel(14);
  sitter->skeleton = skel;
  PMSetBody(sitter, 1, PMK_SITTER);
  EXPECT_EQ(sitter->sitter, 1);
  EXPECT_EQ(sitter->heading, 0x4000);
  const float campos[3] = {0.0f, 150.0f, -900.0f};
  setcamerapos(campos);
  PMSetLODDistances();
  const int32_t slot = PMAddBogie(1, 150.0f, 0.0f);
  ASSERT_EQ(slot, 0);
  const SceneObject* o = RMFindObject(PMSitterSlots()[slot].objectid);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->depth(o->user), 900);
  o->draw(o->user);
  EXPECT_EQ(sitter->heading, 0x4000);
  EXPECT_EQ(sitter->position[0], 150.0f);
  // The away jersey at the seat, nothing of it on the other side.
  int32_t s[2];
  const int32_t back = contentskeleton().index("back");
  ASSERT_GE(back, 0);
  const float chest[3] = {150.0f, seated[3 * static_cast<size_t>(back) + 1], 0.0f};
  ASSERT_TRUE(RMPointInFront(chest, nullptr, s));
  EXPECT_GT(count(jersey, s[0] - 20, s[1] - 20, s[0] + 20, s[1] + 20), 40);
  EXPECT_EQ(count(jersey, 0, 0, currentwindow.width / 2 - 10, currentwindow.height), 0);
  gfxtest::expectgolden("pm_sitter.tga", "arena");
  // The resurfacer out: nothing drawn.
  for (int32_t y = 0; y < currentwindow.height; ++y)
    std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], ground, static_cast<size_t>(currentwindow.pitch));
  icemachine.active = 1;
  o->draw(o->user);
  icemachine.active = 0;
  EXPECT_EQ(count(ground, 0, 0, currentwindow.width, currentwindow.height), currentwindow.width * currentwindow.height);
  PMRemoveBogie(slot);
  PMSetSitterPose(seated.data(), 0);
}

// The cache key: sides and seats apart, the view's direction in steps of
// 1024 angle units of heading and of pitch.
TEST(BenchFigureKey, SeparatesSidesSeatsAndDirections) {
  const float seat[3] = {0.0f, 0.0f, 0.0f};
  const float view[3] = {0.0f, 150.0f, -1200.0f};
  const int32_t key = PMBenchKey(0, 3, seat, view);
  EXPECT_NE(PMBenchKey(1, 3, seat, view), key);
  EXPECT_NE(PMBenchKey(0, 4, seat, view), key);
  const float nudged[3] = {2.0f, 151.0f, -1201.0f};  // well within one step
  EXPECT_EQ(PMBenchKey(0, 3, seat, nudged), key);
  const float aside[3] = {600.0f, 150.0f, -1200.0f};  // about 26 degrees round
  EXPECT_NE(PMBenchKey(0, 3, seat, aside), key);
  const float above[3] = {0.0f, 900.0f, -1200.0f};  // looking down
  EXPECT_NE(PMBenchKey(0, 3, seat, above), key);
}

// With "marks" loaded, a controlled player out of view gets the arrowhead
// of his direction's quadrant, its tip on the arrow's point, in his slot's
// palette entry; the window 320 x 240, the camera at the origin looking
// along +z.
TEST_F(UniformDrawTest, OffscreenArrowsAreTheQuadrantsMarks) {
  struct Case {
    const char* name;
    float x, y, z;
    int32_t quadrant;
  };
  const Case cases[] = {{"behind", 0.0f, 0.0f, -400.0f, 0},
                        {"far right", 4000.0f, 0.0f, 10.0f, 1},
                        {"ahead, high above", 0.0f, 30000.0f, 4000.0f, 2},
                        {"far left", -4000.0f, 0.0f, 10.0f, 3}};
  const float campos[3] = {0.0f, 0.0f, 0.0f};
  setcamerapos(campos);
  const int32_t level = palettemanager.level;
  palettemanager.level = 0x10000;
  PlayerModel* m = PMModel(0);
  const int32_t slot = m->indicatorslot;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t y = 0; y < currentwindow.height; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], 0, static_cast<size_t>(currentwindow.pitch));
    m->indicatorslot = 5;
    PMSetPosition(m, c.x, c.y, c.z);
    PMDrawOffscreenArrow(m);
    // Where the arrow stands (its placement has tests of its own).
    int32_t tipx = 0, tipy = 0;
    ASSERT_EQ(PMArrowPlace(c.x, c.z, view.centrex, view.centrey, view.halfwidth, view.halfheight, &tipx, &tipy),
              c.quadrant);
    const uint8_t* mark = PMMarkShape(c.quadrant);
    ASSERT_NE(mark, nullptr);
    // The arrowhead points away from the centre: its tip is set and every
    // pixel lies behind the tip along the quadrant's direction.
    const int32_t dirs[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const int32_t* d = dirs[c.quadrant];
    const int32_t cx = shapecentrex(mark), cy = shapecentrey(mark);
    EXPECT_NE(shapepixels(mark)[cy * shaperowbytes(mark) + cx], 0);
    for (int32_t row = 0; row < shapeheight(mark); ++row)
      for (int32_t col = 0; col < shapewidth(mark); ++col)
        if (shapepixels(mark)[row * shaperowbytes(mark) + col] != 0) {
          EXPECT_LE(d[0] * (col - cx) + d[1] * (row - cy), 0) << col << "," << row;
        }
    const auto entry = static_cast<uint8_t>(PM_MARKERPALETTE + 5);
    // Every pixel of the window is the mark's where it covers, ground
    // elsewhere.
    const int32_t left = tipx - shapecentrex(mark), top = tipy - shapecentrey(mark);
    int32_t drawn = 0;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      for (int32_t x = 0; x < currentwindow.width; ++x) {
        const int32_t col = x - left, row = y - top;
        const bool in = col >= 0 && row >= 0 && col < shapewidth(mark) && row < shapeheight(mark) &&
                        shapepixels(mark)[row * shaperowbytes(mark) + col] != 0;
        const uint8_t got = currentwindow.pixelbase[currentwindow.rowtable[y] + x];
        ASSERT_EQ(got, in ? entry : 0) << x << "," << y;
        drawn += in ? 1 : 0;
      }
    EXPECT_GT(drawn, 30);
  }
  m->indicatorslot = slot;
  palettemanager.level = level;
}

}  // namespace
