// Object files: the writer's images load back unchanged, hostile images are
// refused, instances lay out exactly the arrays their options ask for, and
// face lists, materials, look-ups and morphs behave as drawing expects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "fixtures/temp_dir.h"
#include "object_fixture.h"
#include "graphics/object.h"
#include "graphics/palette.h"
#include "graphics/shapes.h"
#include "mkdata/ori_writer.h"
#include "mkdata/shape_writer.h"
#include "platform/files.h"

namespace {

using mkdata::OriModel;

// A small object with everything a file can hold: 5 base points, 3 faces
// (the last chained from the first), two materials, a morph of two points,
// a listed and a range part, named points and values, one smoothing pair.
OriModel richmodel() {
  // The numbers are picked to be told apart later: point 4 is the only one with a height, and the
  // three uvs differ so that a mixed-up index shows.
  OriModel m;
  m.kind = 'F';
  m.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 7}};
  m.uvs = {{0, 0}, {31, 0}, {31, 31}};
  mkdata::OriModelFace a;
  a.vertices = {0, 1, 2};
  a.uvs = {0, 1, 2};
  a.flags = 0x80;
  // The successor is face 2, so faces 0 and 2 form a chain. Only face 0, its head, then appears in
  // an instance's default face list.
  a.next = 2;
  mkdata::OriModelFace b;
  b.vertices = {0, 2, 3, 4};
  b.material = 1;
  mkdata::OriModelFace c;
  c.vertices = {2, 3, 4};
  c.flags = 0x400;
  c.material = 1;
  m.faces = {a, b, c};
  m.materials = {{"Skin", "", 0x00FF8040, true, {}}, {"shirt", "", 0x7F102030, false, {}}};
  // Each affected point has its own delta vector. In the file the two deltas follow the 5 base
  // points, which makes 7 points in total, with the deltas at indices 5 and 6.
  m.morphs = {{"smile", {1, 4}, {{2, -4, 6}, {-1, 3, 9}}}};
  m.parts = {{"head", {1, 2}, false, 0, 0}, {"all", {}, true, 0, 3}};
  m.namedpoints = {{"nose", 4}};
  m.namedvalues = {{"height", 180}};
  // The pair is given here as point indices 0 and 1, but the loaded object holds byte offsets, 0
  // and 12, at 12 bytes a point.
  m.smoothing[1] = {{0, 1}};
  m.bindings = {{"arm", 2, 3, 1}};
  return m;
}

// Adds to the shared set-up the path from a model in memory to a loaded object. The image is
// written below the scratch directory, which is also the engine's default file root, so oriload
// finds it by its bare name.
class ObjectTest : public gfxtest::ObjectFilesTest {
 protected:
  void write(const std::string& name, const std::vector<uint8_t>& image) {
    testutil::write_bytes(dir.path() / name, image);
  }
  // Returns null when the image is refused. Otherwise the caller owns the object and has to purge
  // it, after freeing the instances made from it.
  OriHeader* loadmodel(const OriModel& m) {
    write("model.ori", mkdata::ori_image(m));
    return oriload("model", MEM_VMM);
  }
};

// Follows one model through writer, file and loader, and compares what the accessors return with
// the model's own values. The references that the loader keeps in another form, such as byte
// offsets, are checked in that form.
TEST_F(ObjectTest, WrittenObjectLoadsBackUnchanged) {
  const OriModel m = richmodel();
  OriHeader* o = loadmodel(m);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, 'F');
  EXPECT_EQ(o->basepoints, 5);
  // 5 base points plus the 2 delta vectors of the morph.
  EXPECT_EQ(o->totalpoints, 7);
  EXPECT_EQ(o->instances, 0);
  for (int32_t i = 0; i < 5; ++i) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(origetpoint(o, i)[c], static_cast<float>(m.points[i][c]));
  }
  EXPECT_EQ(origetpoint(o, 6)[2], 9.0f);  // the second delta vector
  ASSERT_EQ(o->facecount, 3);
  const OriFace* f = origetface(o, 0);
  EXPECT_EQ(facevertexcount(f->flags), 3);
  EXPECT_EQ(f->flags & FACE_HASNEXT, FACE_HASNEXT);
  const int32_t* v = orifacevertices(o, f);
  // Four entries are read for a triangle because FACE_HASNEXT puts the successor's face index
  // straight after the vertices: 0, 1, 2 are corners and the last 2 is face 2.
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{0, 1, 2, 2}));
  EXPECT_EQ(origetuv(o, orifaceuvs(o, f)[1])[0], 31);
  EXPECT_EQ(facematerial(origetface(o, 1)->flags), 1);
  // Names are matched without regard to case, and over their whole length: SHIRT finds "shirt"
  // below, while "shirts" finds nothing.
  EXPECT_EQ(orifindnamedpoint(o, "NOSE"), 4);
  EXPECT_EQ(orifindmaterial(o, "SHIRT"), 1);
  EXPECT_EQ(orifindmaterial(o, "shirts"), -1);
  EXPECT_EQ(orifindpart(o, "All"), 1);
  EXPECT_EQ(orifindpart(o, "legs"), -1);
  int32_t count = 0, first = -1;
  const int32_t* list = nullptr;
  // A listed part hands out a pointer to its face indices, whereas a range part gives only a first
  // index and a count. The return value is the number of entries in both cases.
  EXPECT_EQ(origetpartpoints(o, 0, &count, &list), 2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(origetpartrange(o, 1, &count, &first), 3);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(oritexturename(o), std::string());
  ASSERT_EQ(o->bindingcount, 1);
  const OriBoneBinding* b = origetbinding(o, 0);
  EXPECT_STREQ(b->bone, "arm");
  EXPECT_EQ(b->plain, 2);
  EXPECT_EQ(b->smooth, 3);
  // The model names point 1. The object stores the byte offset 1 * 12 = 12, and code that indexes
  // points with this field has to allow for that.
  EXPECT_EQ(b->firstpoint, 12);
  // One count for each smoothing group. The only pair was put in group 1, so the others stay at
  // zero.
  EXPECT_EQ((std::vector<int>{o->smoothcounts[0], o->smoothcounts[1], o->smoothcounts[2], o->smoothcounts[3]}),
            (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(origetsmoothpair(o, 0)->a, 0);
  EXPECT_EQ(origetsmoothpair(o, 0)->b, 12);
  oripurge(o);
}

// The argument is the half edge, so corners lie at plus and minus 100. The third corner of each
// face carries the far texture coordinate (63, 63), which shows that the uv lists belong to the
// right faces.
TEST_F(ObjectTest, TexturedCubeKeepsItsCoordinatesAndTextureName) {
  OriHeader* o = loadmodel(mkdata::ori_textured_cube(100));
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(oritexturename(o), "cube.fsh");
  ASSERT_EQ(o->facecount, 6);
  for (int32_t i = 0; i < 6; ++i) {
    const OriFace* f = origetface(o, i);
    EXPECT_TRUE(facehasuvs(f->flags));
    const int32_t* uv = orifaceuvs(o, f);
    EXPECT_EQ(origetuv(o, uv[2])[0], 63);
    EXPECT_EQ(origetuv(o, uv[2])[1], 63);
  }
  EXPECT_EQ(origetpoint(o, 7)[0], 100.0f);
  EXPECT_EQ(origetpoint(o, 0)[1], -100.0f);
  oripurge(o);
}

// The name is cut at its first dot before the extension is added, so "cube.ori.bak" also leads to
// cube.ori.
TEST_F(ObjectTest, PathTakesTheStemOfTheFileNameOnly) {
  const auto image = mkdata::ori_image(mkdata::ori_textured_cube(1));
  write("cube.ori", image);
  write("home.local/cube.ori", image);
  for (const char* name : {"cube", "cube.xyz", "cube.ori.bak"}) {
    OriHeader* o = oriload(name, MEM_VMM);
    EXPECT_NE(o, nullptr) << name;
    oripurge(o);
  }
  // This directory has a dot of its own. The cut must apply to the file name alone, or the path
  // would end inside "home.local".
  orisetdir("home.local/");
  OriHeader* o = oriload("cube.dat", MEM_VMM);
  EXPECT_NE(o, nullptr);
  oripurge(o);
  orisetdir("");
  EXPECT_EQ(oriload("missing", MEM_VMM), nullptr);
}

// Converting points that are already converted would spoil them, so a block that comes back from
// the cache must be taken as it is. The file is changed in between to tell a cache hit from a
// fresh read.
TEST_F(ObjectTest, CachedBlockIsNotConvertedTwice) {
  write("model.ori", mkdata::ori_image(richmodel()));
  OriHeader* a = oriload("model", MEM_RAM);
  ASSERT_NE(a, nullptr);
  // The cache lives in the arena region.
  // Left in the cache instead of purged, the block comes back from the next
  // load by its name, already converted.
  cacheblockaddr(a, 1);
  // The file on disk changes, so only the cached copy holds the old points.
  OriModel changed = richmodel();
  changed.points[1] = {20, 0, 0};
  write("model.ori", mkdata::ori_image(changed));
  OriHeader* b = oriload("model", MEM_RAM);
  ASSERT_NE(b, nullptr);
  // The old x of 10 shows that the block came from the cache, since the file now says 20.
  EXPECT_EQ(origetpoint(b, 1)[0], 10.0f);
  // Index 6 is a morph delta, so this covers the points behind the base points as well.
  EXPECT_EQ(origetpoint(b, 6)[2], 9.0f);
  oripurge(b);
  // A fresh load converts again.
  OriHeader* c = oriload("model", MEM_RAM);
  ASSERT_NE(c, nullptr);
  // The purge dropped the cached copy, so this load had to read the file and sees the new x of 20.
  EXPECT_EQ(origetpoint(c, 1)[0], 20.0f);
  oripurge(c);
}

// ---- hostile images --------------------------------------------------------------

void set32(std::vector<uint8_t>& image, size_t at, int32_t v) { std::memcpy(image.data() + at, &v, 4); }
// Copies the bytes instead of casting the pointer, so an offset needs no particular alignment.
int32_t get32(const std::vector<uint8_t>& image, size_t at) {
  int32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}

// One way to damage a good image. The function edits the image in place and may also shorten it. A
// plain function pointer is enough because the lambdas in the table capture nothing.
struct Corruption {
  // Also becomes the test's name once characters other than letters and digits are replaced, so it
  // has to stay unique within the table after that.
  const char* what;
  void (*apply)(std::vector<uint8_t>& image);
};

// Offsets inside the rich model's image, read from its header.
size_t faceat(const std::vector<uint8_t>& im, int32_t i) { return static_cast<size_t>(get32(im, 44)) + 12 * i; }
// Header word 104 holds the offset of the index table, which has 4-byte entries. A face's words at
// 4 and 8 are entry numbers in it, where its vertex list and uv list start.
size_t indexat(const std::vector<uint8_t>& im, int32_t e) { return static_cast<size_t>(get32(im, 104)) + 4 * e; }

// Each row breaks one rule, often by the smallest step. Base count 8 exceeds the total of 7.
// Successor 3 is one past the last face, and successor 0 makes face 0 follow itself. Two deltas
// starting at point 6 would need 8 points. Bound offset 13 is no multiple of 12, while 60 is 5 *
// 12, the first offset past the base points. A count of 5 from point 1 would reach point 5, which
// does not exist. Changing the writer's layout means changing these offsets too.
const Corruption kCorruptions[] = {
    {"base count above total", [](auto& im) { set32(im, 24, 8); }},
    {"negative base count", [](auto& im) { set32(im, 24, -1); }},
    {"points past the end", [](auto& im) { set32(im, 20, 1 << 28); }},
    {"misaligned points", [](auto& im) { set32(im, 28, get32(im, 28) + 2); }},
    {"face count past the end", [](auto& im) { set32(im, 40, 1000000); }},
    {"negative face count", [](auto& im) { set32(im, 40, -3); }},
    {"face vertex beyond the base points",
     [](auto& im) { set32(im, indexat(im, get32(im, faceat(im, 1) + 4)), 5); }},
    {"negative face vertex", [](auto& im) { set32(im, indexat(im, get32(im, faceat(im, 1) + 4)), -1); }},
    {"vertex list outside the table", [](auto& im) { set32(im, faceat(im, 1) + 4, 1 << 24); }},
    {"negative vertex list", [](auto& im) { set32(im, faceat(im, 1) + 4, -1); }},
    {"successor out of range", [](auto& im) { set32(im, indexat(im, get32(im, faceat(im, 0) + 4) + 3), 3); }},
    {"successor looping back", [](auto& im) { set32(im, indexat(im, get32(im, faceat(im, 0) + 4) + 3), 0); }},
    {"texture coordinate out of range",
     [](auto& im) { set32(im, indexat(im, get32(im, faceat(im, 0) + 8)), 1 << 27); }},
    {"face material out of range", [](auto& im) { im[faceat(im, 1) + 2] = 2; }},
    {"materials past the end", [](auto& im) { set32(im, 48, 1 << 26); }},
    {"morph point out of range", [](auto& im) { set32(im, indexat(im, get32(im, get32(im, 60) + 12) + 1), 5); }},
    {"morph deltas beyond the total", [](auto& im) { set32(im, get32(im, 60) + 16, 6); }},
    {"negative morph count", [](auto& im) { set32(im, get32(im, 60) + 8, -2); }},
    {"part index out of range", [](auto& im) { set32(im, indexat(im, get32(im, get32(im, 68) + 8)), 99); }},
    {"part range past the faces", [](auto& im) { set32(im, get32(im, 68) + 20 + 12, 9); }},
    {"named point out of range", [](auto& im) { set32(im, get32(im, 76) + 8, 5); }},
    {"named values past the end", [](auto& im) { set32(im, 80, 1 << 20); }},
    {"bone bindings past the end", [](auto& im) { set32(im, 88, 1 << 20); }},
    {"bound point between points", [](auto& im) { set32(im, get32(im, 92) + 16, 13); }},
    {"bound points past the base points", [](auto& im) { set32(im, get32(im, 92) + 12, 5); }},
    {"bound point count negative", [](auto& im) { set32(im, get32(im, 92) + 8, -1); }},
    {"bound point beyond the base points", [](auto& im) { set32(im, get32(im, 92) + 16, 60); }},
    {"smoothing pair between points", [](auto& im) { set32(im, get32(im, 112) + 4, 6); }},
    {"smoothing pair beyond the base points", [](auto& im) { set32(im, get32(im, 112), 60); }},
    {"smoothing pair negative", [](auto& im) { set32(im, get32(im, 112), -12); }},
    {"smoothing pairs past the end", [](auto& im) { im[108] = 255; im[111] = 255; set32(im, 112, static_cast<int32_t>(im.size()) - 8); }},
    {"texture name outside the file", [](auto& im) { set32(im, 12, static_cast<int32_t>(im.size())); }},
    {"texture name unterminated",
     [](auto& im) { set32(im, 12, static_cast<int32_t>(im.size()) - 1); im.back() = 'x'; }},
    {"truncated header", [](auto& im) { im.resize(100); }},
};

// Gives the parameterised test the file helpers of ObjectTest together with one row of the table.
class HostileObject : public ObjectTest, public ::testing::WithParamInterface<Corruption> {};

// The undamaged image is checked first, so that the refusal afterwards can only come from the
// single edit. oricheck answers with an empty text for a good image and with a complaint
// otherwise.
TEST_P(HostileObject, IsRefusedWhole) {
  std::vector<uint8_t> image = mkdata::ori_image(richmodel());
  ASSERT_STREQ(oricheck(image.data(), static_cast<int32_t>(image.size())), "");
  GetParam().apply(image);
  EXPECT_STRNE(oricheck(image.data(), static_cast<int32_t>(image.size())), "");
  write("bad.ori", image);
  // The same bytes must also be refused on the way through a file, where the caller sees only a
  // null pointer.
  EXPECT_EQ(oriload("bad", MEM_VMM), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Corruptions, HostileObject, ::testing::ValuesIn(kCorruptions),
                         [](const ::testing::TestParamInfo<Corruption>& info) {
                           std::string n;
                           // Test names may hold only letters, digits and underscores, so "face
                           // count past the end" becomes face_count_past_the_end. The cast is
                           // needed because isalnum is undefined for negative char values.
                           for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// The 7 points take 84 bytes and the 3 faces 36, so points that start at the face table cover all
// of it. Both tables lie within the file, which is all the first check can see.
TEST_F(ObjectTest, PointsOverlappingTheFacesAreRefusedAfterConversion) {
  std::vector<uint8_t> image = mkdata::ori_image(richmodel());
  // The points now lie over the face table: the unconverted image passes,
  // but converting the points rewrites the faces' lists.
  set32(image, 28, get32(image, 44));
  ASSERT_STREQ(oricheck(image.data(), static_cast<int32_t>(image.size())), "");
  write("overlap.ori", image);
  // The refusal has to come from a check made after the conversion, when the face entries no
  // longer make sense.
  EXPECT_EQ(oriload("overlap", MEM_VMM), nullptr);
}

// Only the length handed to oricheck shrinks, from the whole image less one byte down to nothing.
// Each length must be refused, including 0, where there is not even a header to read.
TEST_F(ObjectTest, EveryTruncationIsRefusedOrSafe) {
  const std::vector<uint8_t> image = mkdata::ori_image(richmodel());
  for (size_t n = 0; n < image.size(); ++n) {
    // Shorter images lose tables the header still names.
    EXPECT_STRNE(oricheck(image.data(), static_cast<int32_t>(n)), "") << n;
  }
}

// ---- instances ------------------------------------------------------------------

struct InstanceCase {
  const char* name;
  // Passed to orinewinstance as it stands. The instance keeps a different word, given in the next
  // field.
  uint32_t options;
  uint32_t word;        // option word, kind 'F' included
  int32_t copied;       // points in an own source copy, 0 for none
  // Whether the instance has its own array of each sort. Without its own, world falls back on the
  // source points and second on the world points, while the other pointers are null.
  bool world, second, view, fixed, screen, facelist, materials;
};

// The rich model: 5 base points, 7 in all, 3 faces, 2 materials.
const InstanceCase kInstanceCases[] = {
    {"software", 0x08, 0x0900, 0, false, false, true, false, true, true, true},
    {"both_lists", 0x48, 0x2900, 0, false, false, true, false, true, true, true},
    {"player", 0x0A, 0x0908, 0, false, true, true, false, true, true, true},
    {"player_card", 0x4A, 0x2908, 0, false, true, true, false, true, true, true},
    {"face", 0x8B, 0x0938, 7, true, true, true, false, true, true, true},
    {"face_card", 0xCB, 0x2938, 7, true, true, true, false, true, true, true},
    {"all_points", 0x81, 0x0830, 7, true, false, true, false, true, true, true},
    {"base_points", 0x80, 0x0820, 5, false, false, true, false, true, true, true},
    {"fixed_screen", 0x04 | 0x30, 0x0E40, 0, false, false, true, true, true, true, true},
    {"bare", 0x0200 | 0x0400 | 0x0800, 0x0800, 0, false, false, false, false, false, false, false},
    {"no_screen", 0x0100 | 0x1000, 0x0800, 0, false, false, false, false, false, true, true},
};

// Runs one layout check for each row of the options table, on a freshly loaded rich model.
class InstanceLayoutTest : public ObjectTest, public ::testing::WithParamInterface<InstanceCase> {};

// Works out the block size from the row and compares it with both the announced size and the real
// block, then checks where each pointer leads. For "software" the arrays before the materials take
// 60 bytes of view points, 40 of screen points and 12 of face list.
TEST_P(InstanceLayoutTest, HoldsExactlyTheArraysAsked) {
  const InstanceCase& c = GetParam();
  OriHeader* o = loadmodel(richmodel());
  ASSERT_NE(o, nullptr);
  OriInstance* inst = orinewinstance(o, MEM_VMM, c.options);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(o->instances, 1);
  EXPECT_EQ(inst->options, c.word);
  EXPECT_EQ(inst->pointcount, 5);

  int64_t expected = static_cast<int64_t>(sizeof(OriInstance)) + 12 * c.copied;
  // Points with three coordinates take 12 bytes and screen points 8, for the 5 base points only.
  // The face list has room for all 3 faces although the default list uses 2, since a part may name
  // every face.
  expected += 12 * 5 * (c.world + c.second + c.view) + 8 * 5 * (c.fixed + c.screen) + 4 * 3 * c.facelist;
  if (c.materials) {
    // The arrays before it come in multiples of 4 bytes, so the material table may need padding.
    // With an alignment of 8, for example, 300 would be rounded up to 304.
    expected = (expected + alignof(OriMaterial) - 1) / alignof(OriMaterial) * alignof(OriMaterial);
    expected += 2 * static_cast<int64_t>(sizeof(OriMaterial));
  }
  EXPECT_EQ(oriinstancesize(o, c.options), expected);
  EXPECT_EQ(blocksize(inst), expected);

  const auto* base = reinterpret_cast<const uint8_t*>(inst);
  // Tells arrays inside the instance's own block from pointers into the shared object. The header
  // does not count as inside.
  auto inside = [&](const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= base + sizeof(OriInstance) && b < base + expected;
  };
  EXPECT_EQ(c.copied > 0, inside(inst->sourcepoints));
  if (c.copied == 0) {
    EXPECT_EQ(inst->sourcepoints, origetpoint(o, 0));
  }
  // A copy of 7 points includes the morph deltas, and a copy of 5 only the base points. Without a
  // copy the loop does not run.
  for (int32_t i = 0; i < 3 * c.copied; ++i) EXPECT_EQ(inst->sourcepoints[i], origetpoint(o, 0)[i]) << i;
  EXPECT_EQ(c.world, inside(inst->worldpoints) && inst->worldpoints != inst->sourcepoints);
  if (!c.world) {
    EXPECT_EQ(inst->worldpoints, inst->sourcepoints);
  }
  if (c.world) {
    // 15 floats are the 5 base points. World points start out equal to the object's points, before
    // any morph or scaling.
    for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(inst->worldpoints[i], origetpoint(o, 0)[i]);
  }
  EXPECT_EQ(c.second, inside(inst->secondpoints) && inst->secondpoints != inst->worldpoints);
  if (!c.second) {
    // The fallback can go through two steps: without either array, secondpoints, worldpoints and
    // sourcepoints are all the same pointer.
    EXPECT_EQ(inst->secondpoints, inst->worldpoints);
  }
  EXPECT_EQ(c.view, inst->viewpoints != nullptr);
  EXPECT_EQ(c.fixed, inst->fixedscreenpoints != nullptr);
  EXPECT_EQ(c.screen, inst->screenpoints != nullptr);
  EXPECT_EQ(c.facelist, inst->facelist != nullptr);
  EXPECT_EQ(c.materials, inst->materials != nullptr);
  // Arrays follow each other in the stated order.
  const void* order[] = {c.copied ? inst->sourcepoints : nullptr, c.world ? inst->worldpoints : nullptr,
                         c.second ? inst->secondpoints : nullptr, inst->viewpoints, inst->fixedscreenpoints,
                         inst->screenpoints, inst->facelist, inst->materials};
  const void* last = base;
  // Arrays that are absent or borrowed stand as null in the list and are skipped. The others must
  // lie at strictly rising addresses, beginning after the start of the block.
  for (const void* p : order) {
    if (p == nullptr) continue;
    EXPECT_GT(p, last);
    last = p;
  }
  // With a face list the length is that of the default list, 2, as the chained face is left out.
  // Without one it is the object's full face count.
  EXPECT_EQ(inst->facelistlength, c.facelist ? 2 : 3);
  // Entries 0, 4 and 8 are the diagonal, so a new instance starts with the identity matrix.
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(inst->matrix[i], (i % 4 == 0) ? 1.0f : 0.0f);
  orifreeinstance(inst);
  EXPECT_EQ(o->instances, 0);
  oripurge(o);
}

INSTANTIATE_TEST_SUITE_P(Options, InstanceLayoutTest, ::testing::ValuesIn(kInstanceCases),
                         [](const ::testing::TestParamInfo<InstanceCase>& info) { return std::string(info.param.name); });

TEST_F(ObjectTest, SeparateSourceBlockHoldsTheCopiedPoints) {
  OriHeader* o = loadmodel(richmodel());
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x2000 | 0x0001);
  ASSERT_NE(inst, nullptr);
  // The source points are a memory block of their own here, so blocksize can be asked about the
  // pointer directly. 60 bytes are the 5 base points without the morph deltas.
  EXPECT_EQ(blocksize(inst->sourcepoints), 12 * 5);
  EXPECT_NE(inst->sourcepoints, origetpoint(o, 0));
  // Float 12 is the x of point 4, as 4 * 3 = 12, and float 14 is its z.
  EXPECT_EQ(inst->worldpoints[12], 5.0f);
  // Scaling has to reach the source points as well as the world points: x goes from 5 to 10 in the
  // one, z from 7 to 14 in the other.
  oriscalepoints(inst, 2.0f);
  EXPECT_EQ(inst->sourcepoints[12], 10.0f);
  EXPECT_EQ(inst->worldpoints[14], 14.0f);
  orifreeinstance(inst);
  oripurge(o);
}

TEST_F(ObjectTest, FaceListsWithAndWithoutAPart) {
  OriHeader* o = loadmodel(richmodel());
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(inst, nullptr);
  // The chained face 2 is left out of the default list.
  ASSERT_EQ(inst->facelistlength, 2);
  EXPECT_EQ(inst->facelist[0], 0);
  EXPECT_EQ(inst->facelist[1], 1);
  orisetfacelist(inst, 0);  // listed faces 1, 2
  ASSERT_EQ(inst->facelistlength, 2);
  EXPECT_EQ(inst->facelist[0], 1);
  // A part's list is taken as written, so the chained face 2 appears here although the default
  // list omits it.
  EXPECT_EQ(inst->facelist[1], 2);
  orisetfacelist(inst, 1);  // the range 0..2, chained face included
  ASSERT_EQ(inst->facelistlength, 3);
  EXPECT_EQ(inst->facelist[2], 2);
  orisetfacelist(inst, 2);  // no such part: the default list
  EXPECT_EQ(inst->facelistlength, 2);
  orifreeinstance(inst);
  oripurge(o);
}

TEST_F(ObjectTest, ColourAlphaRule) {
  OriHeader* o = loadmodel(richmodel());
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(inst, nullptr);
  // Material 1 is untextured: its default colour (top byte 0x7F) stays whole;
  // material 0 is textured and keeps no colour.
  EXPECT_EQ(inst->materials[1].colour, 0x7F102030u);
  EXPECT_EQ(inst->materials[0].colour, 0u);
  const struct {
    // A colour with a zero top byte is stored with 0x40 there. Any other top byte is kept, even
    // 0x01.
    uint32_t in, stored;
  } cases[] = {{0x00FFFFFF, 0x40FFFFFF}, {0x00000000, 0x40000000}, {0x01000000, 0x01000000}, {0xFF123456, 0xFF123456}};
  for (const auto& c : cases) {
    orisetmaterialcolour(inst, 0, c.in);
    EXPECT_EQ(inst->materials[0].colour, c.stored) << std::hex << c.in;
  }
  // Without the inverse map the pixel value follows the window depth; with
  // it, the map's cell of the top five bits of each component.
  std::vector<uint8_t> inverse(32768, 0);
  // The cell is 2 << 10 | 6 << 5 | 10 = 2250, and 32768 cells cover 5 bits for each of three
  // components.
  inverse[(0x12 >> 3) << 10 | (0x34 >> 3) << 5 | (0x56 >> 3)] = 77;
  inversetable = inverse.data();
  orisetmaterialcolour(inst, 1, 0x00123456);
  EXPECT_EQ(inst->materials[1].pixel, 77u);
  // The top byte plays no part in the look-up, so 0xFF123456 gives the same pixel as 0x00123456.
  EXPECT_EQ(orirgbtopixel(0xFF123456), 77u);
  // The global points into a local vector, so it must be cleared before the vector goes out of
  // scope.
  inversetable = nullptr;
  orisetmaterialcolour(inst, 5, 0x123456);  // no such material: nothing
  orifreeinstance(inst);
  OriInstance* bare = orinewinstance(o, MEM_VMM, 0x0800);
  orisetmaterialcolour(bare, 0, 0x123456);  // no material table: nothing
  EXPECT_EQ(bare->materials, nullptr);
  orifreeinstance(bare);
  oripurge(o);
}

TEST_F(ObjectTest, TexturesBindByTagAndByName) {
  OriModel m = richmodel();
  // These three cover the ways to a texture: "WOODfloor" is found by the first four characters of
  // its name, "tagged" by its tag and not its name, and "lost" asks for a tag that the shape file
  // does not have.
  m.materials.push_back({"WOODfloor", "", 0, true, {}});
  m.materials.push_back({"tagged", "ICE ", 0, true, {}});
  m.materials.push_back({"lost", "NONE", 0, true, {}});
  OriHeader* o = loadmodel(m);
  ASSERT_NE(o, nullptr);
  std::vector<mkdata::MkShape> shapes(3);
  const char* tags[] = {"WOOD", "ICE ", "Skin"};
  for (int i = 0; i < 3; ++i) {
    shapes[i].tag = tags[i];
    shapes[i].width = 2;
    shapes[i].height = 2;
    shapes[i].rows = mkdata::mk_shape_rows(0x7B, 2, 2, [](int32_t, int32_t) { return 1u; });
  }
  std::vector<uint8_t> file = mkdata::mk_shape_file(shapes);
  auto* block = static_cast<uint8_t*>(allocblock("shapes", static_cast<int32_t>(file.size()), MEM_VMM));
  std::memcpy(block, file.data(), file.size());
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  // The result is 0 even though one tag cannot be found; that material is simply left without a
  // shape.
  EXPECT_EQ(orisetdefaultmaterialtextures(inst, block), 0);
  EXPECT_EQ(inst->materials[0].shape, findshape(block, "Skin"));  // first four of "Skin"
  EXPECT_EQ(inst->materials[1].shape, nullptr);                   // untextured
  EXPECT_EQ(inst->materials[2].shape, findshape(block, "WOOD"));
  EXPECT_EQ(inst->materials[3].shape, findshape(block, "ICE "));
  EXPECT_EQ(inst->materials[4].shape, nullptr);                   // missing tag
  // Rules out that the comparison for WOOD passed because both sides were null.
  EXPECT_NE(inst->materials[2].shape, nullptr);
  orifreeinstance(inst);
  freeblock(block);
  oripurge(o);
}

OriInstance* g_boundinst = nullptr;
// Face and shape of each call, in the order the calls came. The hooks are plain functions and
// cannot capture anything, so they share their results through globals.
std::vector<std::pair<int32_t, uint8_t*>> g_bound;
// Stands in for a built list. All the test needs is a pointer that is not null.
void* fakelist(OriInstance*) { return &g_bound; }
void recordbinding(OriInstance* instance, int32_t face, uint8_t* shape) {
  EXPECT_EQ(instance, g_boundinst);
  g_bound.emplace_back(face, shape);
}

TEST_F(ObjectTest, FaceByFaceBindingsReachTheSoftwareList) {
  OriModel m = richmodel();
  // The faces are out of order and the middle tag does not exist, so the result shows both that
  // the order is kept and that a miss does not stop the later entries.
  m.materials[0].bindings = {{0, "WOOD"}, {2, "GONE"}, {1, "WOOD"}};
  OriHeader* o = loadmodel(m);
  ASSERT_NE(o, nullptr);
  std::vector<mkdata::MkShape> shapes(1);
  shapes[0].tag = "WOOD";
  shapes[0].width = 1;
  shapes[0].height = 1;
  shapes[0].rows = {1};
  std::vector<uint8_t> file = mkdata::mk_shape_file(shapes);
  auto* block = static_cast<uint8_t*>(allocblock("shapes", static_cast<int32_t>(file.size()), MEM_VMM));
  std::memcpy(block, file.data(), file.size());
  oriprimhooks.buildprimlist = fakelist;
  oriprimhooks.setsoftfacetexture = recordbinding;
  g_bound.clear();
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  // Has to be set before the textures are bound, because recordbinding compares against it on each
  // call.
  g_boundinst = inst;
  orisetdefaultmaterialtextures(inst, block);
  ASSERT_EQ(g_bound.size(), 2u);  // the missing tag binds nothing
  EXPECT_EQ(g_bound[0].first, 0);
  EXPECT_EQ(g_bound[1].first, 1);
  EXPECT_EQ(g_bound[0].second, findshape(block, "WOOD"));
  // A material that is bound face by face gets no shape of its own.
  EXPECT_EQ(inst->materials[0].shape, nullptr);
  inst->softlist = nullptr;  // the fake list is not a block
  orifreeinstance(inst);
  freeblock(block);
  oripurge(o);
}

// oriaddmorph adds weight times delta to the current world points, while orisetmorph starts again
// from the source points. Option 0x81 gives the instance separate world points, which makes that
// return possible.
TEST_F(ObjectTest, MorphWeights) {
  OriHeader* o = loadmodel(richmodel());
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x81);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(orilocatemorph(inst, "SMILE"), 0);
  EXPECT_EQ(orilocatemorph(inst, "frown"), -1);
  auto point = [inst](int32_t i) { return std::vector<float>(inst->worldpoints + 3 * i, inst->worldpoints + 3 * i + 3); };
  const std::vector<float> p1{10, 0, 0}, p4{5, 5, 7};
  oriaddmorph(inst, 0, 0.0f);
  // Negative zero has a different bit pattern but must count as no weight too.
  oriaddmorph(inst, 0, -0.0f);
  EXPECT_EQ(point(1), p1);
  oriaddmorph(inst, 0, 1.0f);
  EXPECT_EQ(point(1), (std::vector<float>{12, -4, 6}));
  EXPECT_EQ(point(4), (std::vector<float>{4, 8, 16}));
  // Adds up with the call before: 1.5 times the delta (2, -4, 6) on (10, 0, 0) gives (13, -6, 9).
  oriaddmorph(inst, 0, 0.5f);
  EXPECT_EQ(point(1), (std::vector<float>{13, -6, 9}));
  orisetmorph(inst, 0, 0.5f);
  // The earlier 1.5 is gone: half the delta on the source point (10, 0, 0) gives (11, -2, 3).
  EXPECT_EQ(point(1), (std::vector<float>{11, -2, 3}));
  EXPECT_EQ(point(4), (std::vector<float>{4.5f, 6.5f, 11.5f}));
  orisetmorph(inst, 0, 1.0f);
  EXPECT_EQ(point(4), (std::vector<float>{4, 8, 16}));
  orisetmorph(inst, 0, 0.0f);
  EXPECT_EQ(point(1), p1);
  EXPECT_EQ(point(4), p4);
  orisetmorph(inst, 0, -0.0f);
  EXPECT_EQ(point(4), p4);
  EXPECT_EQ(point(0), (std::vector<float>{0, 0, 0}));  // not in the morph
  orifreeinstance(inst);
  oripurge(o);
}

TEST_F(ObjectTest, NamedValuesPointsAndMatrix) {
  OriHeader* o = loadmodel(richmodel());
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  EXPECT_EQ(orifindnamedvalue(inst, "HEIGHT"), 180);
  // -1 is the answer for an unknown name.
  EXPECT_EQ(orifindnamedvalue(inst, "weight"), -1);
  EXPECT_EQ(orilocatenamedpoint(inst, "nose"), 4);
  EXPECT_EQ(orilocatepart(inst, "HEAD"), 0);
  const float m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const float p[3] = {1, 2, 3};
  orisetinstancematrix(inst, m);
  orisetinstancepos(inst, p);
  // Setting the transform also raises this flag in the option word.
  EXPECT_EQ(inst->options & OPT_MATRIX, OPT_MATRIX);
  EXPECT_EQ(inst->matrix[3], -1.0f);
  EXPECT_EQ(inst->position[2], 3.0f);
  orifreeinstance(inst);
  oripurge(o);
}

}  // namespace
