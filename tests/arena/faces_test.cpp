// Player faces: blink timing on the engine's generator, the morph targets
// of a draw, the fit of a picture's attachments to the mesh; the generated
// faces archive (every face the league uses, the default for the rest),
// pictures applied to a model's face, and the goalie masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pmfixture.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/faces.h"
#include "arena/pmpages.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/object.h"
#include "graphics/object_fixture.h"
#include "graphics/palette.h"
#include "graphics/recording_backend.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/skeleton.h"
#include "graphics/texpage.h"
#include "graphics/windows.h"
#include "mkdata/archive_writer.h"
#include "mkdata/faces_writer.h"
#include "mkdata/league_writer.h"
#include "mkdata/shape_writer.h"
#include "mkdata/wordmark.h"
#include "mkdata/writers.h"
#include "shell/config.h"
#include "shell/dbrecords.h"
#include "shell/resfile.h"
#include "skeleton_source.h"

namespace {

// Checks faces from the planning of morphs and blinks up to the drawn points and texture. The
// first tests work on a bare PlayerModel; the later ones write a faces archive, read it with
// FACELoad, choose a picture with PMSetFace and draw with PMDrawFace. A picture that is missing or
// does not fit is replaced by the default. The archive has to be on disk before FACELoad, and
// loaded again after an entry is replaced. This helper returns {-1} when the points may stay as
// they are, which differs from an empty list: that one means a plain face without morphs.
std::vector<int32_t> plan(PlayerModel& m, int32_t blinking) {
  int32_t morphs[3] = {-1, -1, -1};
  const int32_t n = FACEPlanMorphs(&m, blinking, morphs);
  if (n < 0) return {-1};
  return std::vector<int32_t>(morphs, morphs + n);
}

// Planning clears facedirty, so a second call with the same settings has no work to do.
TEST(FaceMorphs, ExpressionTwoWithClosedEyesShowsBothMorphs) {
  PlayerModel m{};
  m.expression = 2;
  m.eyesclosed = 1;
  m.facedirty = 1;
  EXPECT_EQ(plan(m, 0), (std::vector<int32_t>{FACE_MORPH_EXPRESSION2, FACE_MORPH_EYESCLOSED}));
  EXPECT_EQ(m.facedirty, 0);
  EXPECT_EQ(plan(m, 0), (std::vector<int32_t>{-1}));  // clean: the points stay
}

// Expressions 1 and 3 map to morphs 1 and 4, closed eyes to 0 and the detail to 2, in the order
// expression, eyes, detail. In the last case the eyes are both held closed and blinking, yet morph
// 0 is listed once; twice would add its deltas twice.
TEST(FaceMorphs, TargetsForEachSetting) {
  struct Case {
    const char* name;
    uint8_t expression, eyes, detail;
    int32_t blinking;
    std::vector<int32_t> morphs;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, {}},
      {"expression_1", 1, 0, 0, 0, {1}},
      {"expression_3_detail", 3, 0, 1, 0, {4, 2}},
      {"blinking", 0, 0, 0, 1, {0}},
      {"all", 1, 1, 1, 1, {1, 0, 2}},
  };
  for (const Case& c : cases) {
    PlayerModel m{};
    m.expression = c.expression;
    m.eyesclosed = c.eyes;
    m.facedetail = c.detail;
    // Without this flag a case that is not blinking would plan nothing and return {-1}.
    m.facedirty = 1;
    EXPECT_EQ(plan(m, c.blinking), c.morphs) << c.name;
  }
}

// A blink is planned even on a clean face. It sets facedirty again, so the next plan without a
// blink is an empty list, which puts the open eyes back.
TEST(FaceMorphs, ABlinkLeavesTheFaceDirtySoTheEyesReopen) {
  PlayerModel m{};
  m.facedirty = 0;
  EXPECT_EQ(plan(m, 1), (std::vector<int32_t>{FACE_MORPH_EYESCLOSED}));
  EXPECT_EQ(m.facedirty, 1);
  EXPECT_EQ(plan(m, 0), (std::vector<int32_t>{}));
  EXPECT_EQ(m.facedirty, 0);
}

TEST(FaceBlink, DueBlinksCloseTheEyesOnceAndScheduleTheNext) {
  seedrandom(11);
  PlayerModel m{};
  m.nextblink = 1000;
  EXPECT_EQ(FACEBlinkStep(&m, 999), 0);
  EXPECT_EQ(m.nextblink, 1000);
  // 99 ticks late still counts as due. The next blink is set 100 to 500 ticks after the current
  // tick, not after the missed one.
  EXPECT_EQ(FACEBlinkStep(&m, 1099), 1);
  const int32_t next = m.nextblink;
  EXPECT_GE(next, 1099 + 100);
  EXPECT_LE(next, 1099 + 500);
  EXPECT_EQ(FACEBlinkStep(&m, 1100), 0);  // not yet due again
  EXPECT_EQ(m.nextblink, next);
}

TEST(FaceBlink, NoBlinkAfterAGapOfAHundredTicks) {
  seedrandom(11);
  PlayerModel m{};
  m.nextblink = 1000;
  // 1100 - 1000 = 100 is too late by one tick: the blink is skipped, but a new time is still
  // chosen.
  EXPECT_EQ(FACEBlinkStep(&m, 1100), 0);
  EXPECT_GE(m.nextblink, 1200);  // rescheduled from now
  EXPECT_LE(m.nextblink, 1600);
}

// At 50 ticks past due, open eyes would blink. Held closed, they return 0 and leave the schedule
// alone.
TEST(FaceBlink, EyesHeldClosedNeverBlink) {
  PlayerModel m{};
  m.eyesclosed = 1;
  m.nextblink = 0;
  EXPECT_EQ(FACEBlinkStep(&m, 50), 0);
  EXPECT_EQ(m.nextblink, 0);
}

TEST(FaceBlink, TheScheduleComesFromTheEngineGenerator) {
  // The same seed gives the same schedule; another seed another one.
  auto schedule = [](uint32_t seed) {
    seedrandom(seed);
    PlayerModel m{};
    std::vector<int32_t> ticks;
    int32_t now = 0;
    for (int i = 0; i < 4; ++i) {
      // Steps exactly when the blink is due, so each round draws a new time. The gaps of 195, 140,
      // 323 and 364 lie within 100 to 500.
      FACEBlinkStep(&m, now);
      ticks.push_back(m.nextblink);
      now = m.nextblink;
    }
    return ticks;
  };
  // These values depend on the generator's sequence and on how the blink code draws from it; a
  // change in either shows here.
  EXPECT_EQ(schedule(3), (std::vector<int32_t>{195, 335, 658, 1022}));
  EXPECT_EQ(schedule(3), schedule(3));
  EXPECT_NE(schedule(3), schedule(4));
}

// Outline pairs must be at least as many as the points, face sets at least as many as the faces,
// and there must be at least six sub-shapes; extra entries do no harm. A mesh without points or
// faces does not fit, although zero entries would cover it.
TEST(FaceAttachments, MustCoverTheMesh) {
  struct Case {
    const char* name;
    int32_t points, faces, pairs, sets, subshapes, fit;
  };
  for (const Case& c : {Case{"exact", 40, 60, 40, 60, 6, 1}, Case{"more", 40, 60, 41, 61, 7, 1},
                        Case{"pairs_short", 40, 60, 39, 60, 6, 0}, Case{"sets_short", 40, 60, 40, 59, 6, 0},
                        Case{"five_subshapes", 40, 60, 40, 60, 5, 0}, Case{"no_mesh", 0, 0, 0, 0, 6, 0}}) {
    EXPECT_EQ(FACEAttachmentsFit(c.points, c.faces, c.pairs, c.sets, c.subshapes), c.fit) << c.name;
  }
}

// ---- the faces archive ----------------------------------------------------------------

namespace fs = std::filesystem;

// The face numbers the generated league gives its players (word 1 of every
// raw player that has a position).
std::set<int32_t> leaguefaces() {
  mkdata::LeagueImages images;
  std::string error;
  EXPECT_TRUE(mkdata::buildLeagueImages(mkdata::mk_content_dir().string(), &images, &error)) << error;
  const std::vector<uint8_t>& f = images.staticFile;
  std::set<int32_t> out;
  // A file too short for its directory gives an empty set, which the caller's size check then
  // reports.
  if (f.size() < db::kDataOffset) return out;
  for (int c = 0; c < db::kMaxChunks; ++c) {
    db::DBChunkEntry e;
    // Copied out because a record in the byte buffer need not be aligned for its type.
    std::memcpy(&e, f.data() + db::kDirectoryOffset + sizeof e * c, sizeof e);
    // Skips other chunks, and players of another record size, which this struct would misread.
    if (e.type != db::kChunkRawPlayers || e.recordSize != sizeof(db::RawPlayerDisk)) continue;
    // Widened to 64 bits so that a large count cannot wrap round and pass the check.
    EXPECT_LE(static_cast<uint64_t>(e.offset) + static_cast<uint64_t>(e.count) * e.recordSize, f.size());
    for (uint32_t i = 0; i < e.count; ++i) {
      db::RawPlayerDisk r;
      std::memcpy(&r, f.data() + e.offset + i * sizeof r, sizeof r);
      // The face number is the 12 bits from bit 3 up: a field value of 136 gives 136 / 8 = 17. The
      // set drops repeated numbers.
      if (db::rawPosition(r.word1) != db::kPosEmpty) out.insert(static_cast<int32_t>(r.word1 >> 3 & 0xFFFu));
    }
  }
  return out;
}

// A face picture file whose attachments have the given entry counts and
// outline width (values per point), the rest as the mesh wants them.
std::vector<uint8_t> picture(int32_t points, int32_t faces, int32_t subshapes, int32_t outlineper) {
  mkdata::MkShape face;
  face.tag = "face";
  face.type = SHAPE_8;
  face.width = face.height = 8;
  // Stripes of colours 0 and 1, the two entries of the palette below.
  face.rows = mkdata::mk_shape_rows(SHAPE_8, 8, 8, [](int32_t x, int32_t) { return static_cast<uint32_t>(x & 1); });
  auto data = [](uint8_t type, int32_t count, int32_t per) {
    mkdata::MkShapeData d;
    d.type = type;
    d.count = static_cast<uint16_t>(count);
    d.per = static_cast<uint16_t>(per);
    // The value count follows from count and per, so a wrong outline width gives a well-formed
    // attachment of the wrong shape, not a broken file.
    d.values.assign(static_cast<size_t>(count * per), 1.0f);
    return d;
  };
  face.data = {data(FACE_ATTACH_SUBSHAPES, subshapes, 8), data(FACE_ATTACH_FACES, faces, 8),
               data(FACE_ATTACH_OUTLINE, points, outlineper)};
  mkdata::MkShape pal = mkdata::mk_palette_shape({0x000000, 0xFFFFFF});
  pal.tag = "!PAL";
  const mkdata::MkShape shapes[] = {face, pal};
  return mkdata::mk_shape_file(shapes);
}

// A grid has one more line of points than of cells each way: 2 x 2 cells have 9 points and 4
// faces.
constexpr int32_t kMeshPoints = (mkdata::kFaceColumns + 1) * (mkdata::kFaceRows + 1);
constexpr int32_t kMeshFaces = mkdata::kFaceColumns * mkdata::kFaceRows;

class FaceFilesTest : public pmtest::PlayerModelTest {
 protected:
  void SetUp() override {
    PlayerModelTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    skel = loadskeleton("player", MEM_VMM);
    ASSERT_NE(skel, nullptr);
    std::string error;
    ASSERT_TRUE(mkdata::face_archive_entries(def, &entries, &error)) << error;
    writearchive();
    ASSERT_TRUE(mkdata::write_archive((dir.path() / "GAMEDATA" / "MASKS.VIV").string(), mkdata::ArchiveForm::form2,
                                      mkdata::mask_archive_entries(), &error))
        << error;
  }
  void TearDown() override {
    FACEFree();
    // A global switch: left on, it would keep faces from being drawn in later tests.
    facesoff = 0;
    PlayerModelTest::TearDown();
  }
  // Writes the whole archive again from entries. Its ASSERT ends this function, not the test that
  // called it.
  void writearchive() {
    std::string error;
    ASSERT_TRUE(mkdata::write_archive((dir.path() / "REQUIRED" / "FACES.VIV").string(), mkdata::ArchiveForm::form2,
                                      entries, &error))
        << error;
  }
  // Swaps one file's contents, and expects the name to occur once, since the data is moved into
  // the entry. A name that is not found leaves the archive as it was. Call FACELoad afterwards to
  // read the new file.
  void replace(const std::string& name, std::vector<uint8_t> data) {
    for (mkdata::ArchiveEntry& e : entries)
      if (e.name == name) e.data = std::move(data);
    writearchive();
  }

  // The archive's files in memory, complete, so a test can change one and keep the rest.
  std::vector<mkdata::ArchiveEntry> entries;
};

TEST_F(FaceFilesTest, EveryFaceTheGeneratedLeagueUsesLoads) {
  const std::set<int32_t> used = leaguefaces();
  // Guards against an empty list, with which the loop below would pass without testing a face.
  ASSERT_GT(used.size(), 10u);
  ASSERT_EQ(FACELoad(skel), 1);
  PlayerModel* m = PMModel(3);
  for (int32_t n : used) {
    PMSetFace(m, n);
    // A missing picture would report the default's number here, so equality shows that the face
    // has its own.
    EXPECT_EQ(FACEPictureNumber(m), n) << "face " << n;
  }
}

// The picture's number is what is really shown, not what was asked for. Files are named with five
// digits, as in fac00005.fsh, so 123456 has no name of that form and gets the default, as do
// negative and unknown numbers.
TEST_F(FaceFilesTest, ANumberWithoutAPictureShowsTheDefault) {
  struct Case {
    const char* name;
    int32_t number, shown;
  };
  const Case cases[] = {{"catalogue", 17, 17},          {"referee", FACE_REFEREE, FACE_REFEREE},
                        {"created", 1503, 1503},        {"unknown", 777, FACE_DEFAULT},
                        {"negative", -4, FACE_DEFAULT}, {"six_digits", 123456, FACE_DEFAULT}};
  ASSERT_EQ(FACELoad(skel), 1);
  for (const Case& c : cases) {
    PlayerModel* m = PMModel(1);
    PMSetFace(m, c.number);
    EXPECT_EQ(FACEPictureNumber(m), c.shown) << c.name;
  }
}

TEST_F(FaceFilesTest, TheSameNumberTwiceLoadsNothing) {
  ASSERT_EQ(FACELoad(skel), 1);
  PlayerModel* m = PMModel(4);
  PMSetFace(m, 12);
  const int32_t loads = FACEPictureLoads();
  // Cleared by hand, so that the flag would show a needless change made by the second call.
  m->facedirty = 0;
  PMSetFace(m, 12);
  EXPECT_EQ(FACEPictureLoads(), loads);
  EXPECT_EQ(m->facedirty, 0);
  PMSetFace(m, 13);
  EXPECT_EQ(FACEPictureLoads(), loads + 1);
  EXPECT_EQ(FACEPictureNumber(m), 13);
  EXPECT_EQ(m->facedirty, 1);
}

TEST_F(FaceFilesTest, AttachmentsThatDoNotFitTheMeshGiveTheDefault) {
  struct Case {
    const char* name;
    int32_t points, faces, subshapes, per;
  };
  // Each case breaks one condition: a point short, a face short, a sub-shape short, or three
  // values per point where the mesh takes two.
  const Case cases[] = {{"outline_short", kMeshPoints - 1, kMeshFaces, 6, 2},
                        {"faces_short", kMeshPoints, kMeshFaces - 1, 6, 2},
                        {"five_subshapes", kMeshPoints, kMeshFaces, 5, 2},
                        {"outline_of_triples", kMeshPoints, kMeshFaces, 6, 3}};
  for (const Case& c : cases) {
    replace("fac00005.fsh", picture(c.points, c.faces, c.subshapes, c.per));
    // Loaded again in each round, because the archive on disk has just changed.
    ASSERT_EQ(FACELoad(skel), 1);
    PlayerModel* m = PMModel(2);
    PMSetFace(m, 5);
    EXPECT_EQ(FACEPictureNumber(m), FACE_DEFAULT) << c.name;
  }
  // A picture that fits is taken as it is.
  replace("fac00005.fsh", picture(kMeshPoints, kMeshFaces, 6, 2));
  ASSERT_EQ(FACELoad(skel), 1);
  PMSetFace(PMModel(2), 5);
  EXPECT_EQ(FACEPictureNumber(PMModel(2)), 5);
}

TEST_F(FaceFilesTest, WithoutAFittingDefaultNoFaceIsDrawn) {
  // Number 999 has no picture, so it falls back to this file, now three points short; nothing is
  // left to show.
  replace("fac01508.fsh", picture(kMeshPoints - 3, kMeshFaces, 6, 2));
  ASSERT_EQ(FACELoad(skel), 1);
  PlayerModel* m = PMModel(0);
  // Starts as something other than null, so the null below must have been written by the call.
  uint8_t* shape = reinterpret_cast<uint8_t*>(1);
  EXPECT_EQ(FACESetFace(m, 999, &shape), nullptr);
  EXPECT_EQ(shape, nullptr);
  EXPECT_EQ(FACEPictureNumber(m), -1);
  EXPECT_EQ(FACESubShapes(m), nullptr);
  // The draw leaves the model alone: no blink is scheduled.
  m->nextblink = 0;
  m->facedirty = 1;
  PMDrawFace(m);
  // A time of 0 would be due or overdue, so an unchanged value shows that the draw stopped before
  // the blink step.
  EXPECT_EQ(m->nextblink, 0);
  EXPECT_EQ(m->facedirty, 1);
}

TEST_F(FaceFilesTest, APictureGivesThePointsItsOutlineAndItsSubShapes) {
  ASSERT_EQ(FACELoad(skel), 1);
  PlayerModel* m = PMModel(7);
  uint8_t* shape = nullptr;
  OriInstance* inst = FACESetFace(m, 21, &shape);
  ASSERT_NE(inst, nullptr);
  ASSERT_NE(shape, nullptr);
  const uint8_t* outline = findattachment(shape, FACE_ATTACH_OUTLINE);
  const uint8_t* sets = findattachment(shape, FACE_ATTACH_SUBSHAPES);
  ASSERT_NE(outline, nullptr);
  ASSERT_NE(sets, nullptr);
  OriHeader* mesh = inst->object;
  for (int32_t i = 0; i < mesh->basepoints; ++i) {
    float xy[2];
    // The outline holds two floats, 8 bytes, for each point. They replace x and y, while z stays
    // the mesh's own.
    std::memcpy(xy, outline + SHAPE_HEADER + 8 * i, sizeof xy);
    EXPECT_FLOAT_EQ(inst->sourcepoints[3 * i], xy[0]) << "point " << i;
    EXPECT_FLOAT_EQ(inst->sourcepoints[3 * i + 1], xy[1]) << "point " << i;
    EXPECT_FLOAT_EQ(inst->sourcepoints[3 * i + 2], origetpoint(mesh, i)[2]) << "point " << i;
  }
  float want[FACE_SUBSHAPES * 8];
  std::memcpy(want, sets + SHAPE_HEADER, sizeof want);
  // Loading sets these two values of the first sub-shape to 0; the others are as in the file.
  want[1] = want[3] = 0.0f;
  const float* got = FACESubShapes(m);
  ASSERT_NE(got, nullptr);
  EXPECT_NE(want[2], 0.0f);
  for (int32_t i = 0; i < FACE_SUBSHAPES * 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "value " << i;
}

TEST_F(FaceFilesTest, ExpressionTwoWithClosedEyesMorphsTheDrawnFace) {
  ASSERT_EQ(FACELoad(skel), 1);
  PlayerModel* m = PMModel(8);
  PMSetFace(m, 30);
  OriInstance* inst = FACEInstance(m);
  ASSERT_NE(inst, nullptr);
  OriHeader* mesh = inst->object;
  ASSERT_EQ(mesh->morphcount, 5);
  // What morphs 3 and 0 add, point by point, from the mesh file.
  std::vector<float> want(inst->sourcepoints, inst->sourcepoints + 3 * mesh->basepoints);
  for (int32_t morph : {FACE_MORPH_EXPRESSION2, FACE_MORPH_EYESCLOSED}) {
    const OriMorph* mo = origetmorph(mesh, morph);
    ASSERT_GT(mo->count, 0);
    // The morph's point list is an entry of the index table, as a face's is.
    OriFace entry{};
    // Lets orifacevertices look up the morph's list: entry k names the point that delta firstdelta
    // + k moves.
    entry.vertexlist = mo->list;
    const int32_t* points = orifacevertices(mesh, &entry);
    for (int32_t k = 0; k < mo->count; ++k) {
      const float* d = origetpoint(mesh, mo->firstdelta + k);
      const int32_t p = points[k];
      // Added, not assigned, because both morphs may move the same point.
      for (int32_t c = 0; c < 3; ++c) want[static_cast<size_t>(3 * p + c)] += d[c];
    }
  }
  m->expression = 2;
  m->eyesclosed = 1;
  m->facedirty = 1;
  PMDrawFace(m);
  for (int32_t i = 0; i < 3 * mesh->basepoints; ++i) EXPECT_FLOAT_EQ(inst->worldpoints[i], want[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(m->facedirty, 0);
  // Eyes open, plain face, no blink due: the points are the picture's again.
  m->expression = 0;
  m->eyesclosed = 0;
  m->facedirty = 1;
  // Drawing also steps the blink, and one falling due now would close the eyes and move the
  // points.
  m->nextblink = getticks() + 100000;
  PMDrawFace(m);
  // A draw starts from sourcepoints, not from the last result, so morphs do not pile up from frame
  // to frame.
  for (int32_t i = 0; i < 3 * mesh->basepoints; ++i) EXPECT_FLOAT_EQ(inst->worldpoints[i], inst->sourcepoints[i]) << i;
}

// With a 3-D back end the face picture goes to the model's place of the
// "FACE" page (32 x 32 at 32 x (n mod 8), 32 x (n / 8)) and the face
// material takes it; a new picture is drawn over the place.
TEST_F(FaceFilesTest, TheBackEndTakesTheFaceFromItsPlaceOfTheFacePage) {
  gfxtest::installrecorder();
  TXPReset(active3d);
  ASSERT_EQ(FACELoad(skel), 1);
  PlayerModel* m = PMModel(9);
  PMSetFace(m, 30);
  PMDrawFace(m);
  const int32_t slot = PMPageSlot(PMPG_FACES);
  ASSERT_GE(slot, 0);
  const WIND* page = texturepages[slot].window;
  ASSERT_NE(page, nullptr);
  auto place = [&](int32_t x0, int32_t y0) {
    std::vector<uint16_t> out;
    for (int32_t y = y0; y < y0 + 32; ++y)
      for (int32_t x = x0; x < x0 + 32; ++x) {
        uint16_t v = 0;
        // Pixels are 16 bits wide and found through the window's row and column tables, which hold
        // byte offsets.
        std::memcpy(&v, page->pixelbase + page->rowtable[y] + page->columntable[x], 2);
        out.push_back(v);
      }
    return out;
  };
  // Model 9 has its place at x = 32 x (9 mod 8) = 32 and y = 32 x (9 / 8) = 32.
  const std::vector<uint16_t> first = place(32, 32);
  EXPECT_EQ(std::count(first.begin(), first.end(), TXP_EMPTY), 0);
  // More than three colours, so the place holds a picture and not a plain fill.
  EXPECT_GT(std::set<uint16_t>(first.begin(), first.end()).size(), 3u);
  const std::vector<uint16_t> other = place(0, 32);  // model 8's place: nothing drawn
  EXPECT_EQ(std::count(other.begin(), other.end(), TXP_EMPTY), 32 * 32);
  OriInstance* inst = FACEInstance(m);
  ASSERT_NE(inst, nullptr);
  const int32_t material = orifindmaterial(inst->object, "face");
  ASSERT_GE(material, 0);
  const uint8_t* bound = inst->materials[material].shape;
  ASSERT_NE(bound, nullptr);
  // The bound shape carries its place on the page, so the material points at this model's square.
  EXPECT_EQ(shapeposx(bound), 32);
  EXPECT_EQ(shapeposy(bound), 32);
  PMSetFace(m, 31);
  PMDrawFace(m);
  EXPECT_NE(place(32, 32), first);
  // Faces and pages are released while the back end is still installed; the recorder goes last.
  FACEFree();
  PMFreePages();
  TXPReset(nullptr);
  gfxtest::removerecorder();
}

TEST_F(FaceFilesTest, FacesOffDrawsAndMorphsNothing) {
  ASSERT_EQ(FACELoad(skel), 1);
  PlayerModel* m = PMModel(9);
  PMSetFace(m, 2);
  m->expression = 3;
  m->facedirty = 1;
  facesoff = 1;
  PMDrawFace(m);
  // The flag is still set, so the changed expression has not been used up.
  EXPECT_EQ(m->facedirty, 1);
}

TEST_F(FaceFilesTest, EveryGoalieMaskLoadsAndAMissingOneLeavesNone) {
  for (int32_t n = 0; n < mkdata::kGoalieMasks; ++n) {
    // The masks alternate between the two sides, which leaves side 0 on number 14 when the loop
    // ends.
    PMLoadMask(n % 2, n);
    EXPECT_EQ(PMMaskNumber(n % 2), n);
    const uint8_t* shape = PMMaskShape(n % 2);
    ASSERT_NE(shape, nullptr) << n;
    EXPECT_EQ(shapewidth(shape), 32);
  }
  // A failed load clears its own side, number and shape, and leaves the other side as it was.
  PMLoadMask(1, 16);  // no such mask: the previous one is gone too
  EXPECT_EQ(PMMaskNumber(1), -1);
  EXPECT_EQ(PMMaskShape(1), nullptr);
  EXPECT_EQ(PMMaskNumber(0), 14);
  PMLoadMask(2, 3);  // no such side
  EXPECT_EQ(PMMaskNumber(0), 14);
  PMFreeMasks();
  EXPECT_EQ(PMMaskShape(0), nullptr);
}

}  // namespace
