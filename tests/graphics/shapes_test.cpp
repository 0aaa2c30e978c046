// Shape records, shape files, the finders and the flip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "cmn/files.h"
#include "graphics_fixture.h"
#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using gfxtest::GraphicsTest;
using gfxtest::makeshape;
using gfxtest::rd32;
using gfxtest::setlink;

// The width is in pixels and the expected size in bytes. The label becomes the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct RowCase {
  const char* label;
  uint8_t type;
  int32_t width;
  int32_t bytes;
};

class RowBytes : public ::testing::TestWithParam<RowCase> {};

// Bits are rounded up to whole bytes: five 4-bit pixels are 20 bits, so 3 bytes. The W types round
// further, to an even count. Three 24-bit pixels take 9 bytes, padded to 10, which also rules out
// padding to multiples of four. A type without pixels has rows of 0 bytes.
TEST_P(RowBytes, OfTypeAndWidth) { EXPECT_EQ(shaperowbytesof(GetParam().type, GetParam().width), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Types, RowBytes,
    ::testing::Values(RowCase{"One9", SHAPE_1, 9, 2}, RowCase{"Four5", SHAPE_4, 5, 3}, RowCase{"Eight7", SHAPE_8, 7, 7},
                      RowCase{"Fifteen3", SHAPE_15, 3, 6}, RowCase{"Sixteen3", SHAPE_16, 3, 6},
                      RowCase{"TwentyFour3", SHAPE_24, 3, 9}, RowCase{"ThirtyTwo3", SHAPE_32, 3, 12},
                      RowCase{"Alpha16x3", SHAPE_16A, 3, 6}, RowCase{"Bgr15x3", SHAPE_15BGR, 3, 6},
                      RowCase{"Four5Words", SHAPE_4W, 5, 4}, RowCase{"Eight7Words", SHAPE_8W, 7, 8},
                      RowCase{"TwentyFour3Words", SHAPE_24W, 3, 10}, RowCase{"One17Words", SHAPE_1W, 17, 4},
                      RowCase{"NoPixels", 0x10, 40, 0}),
    [](const ::testing::TestParamInfo<RowCase>& i) { return std::string(i.param.label); });

TEST(ShapeTypes, ForDepth) {
  // The last three entries are depths with no shape type. They must give 0 and not the nearest
  // type.
  const std::pair<int32_t, uint8_t> cases[] = {{1, 0x79}, {4, 0x7A}, {8, 0x7B}, {15, 0x7E}, {16, 0x78},
                                               {24, 0x7F}, {32, 0x7D}, {0, 0},   {12, 0},    {64, 0}};
  for (auto [bits, type] : cases) EXPECT_EQ(shapetypefordepth(bits), type) << bits;
}

struct NameCase {
  const char* label;
  const char* name;
  const char* loaded;
};

class ShapeFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShapeFileNames, ExtensionRule) {
  // The five extra bytes hold the four characters of ".fsh" and the terminating zero.
  char out[SHAPE_NAMEMAX + 5];
  ASSERT_TRUE(shapefilename(GetParam().name, out));
  EXPECT_STREQ(out, GetParam().loaded);
}

// A dot counts as the start of an extension only after the last slash, backslash or colon. In
// ART.V2\\LOGO the dot belongs to the directory, so ".fsh" is still added, while LOGO.QFS is left
// as it is.
INSTANTIATE_TEST_SUITE_P(
    Names, ShapeFileNames,
    ::testing::Values(NameCase{"NoDot", "ART\\LOGO", "ART\\LOGO.fsh"}, NameCase{"OwnExtension", "LOGO.QFS", "LOGO.QFS"},
                      NameCase{"LowerExtension", "logo.fsh", "logo.fsh"},
                      NameCase{"DotInDirectory", "ART.V2\\LOGO", "ART.V2\\LOGO.fsh"},
                      NameCase{"DotBeforeSlash", "a.b/logo", "a.b/logo.fsh"},
                      NameCase{"DotBeforeColon", "x.y:LOGO", "x.y:LOGO.fsh"}),
    [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.label); });

TEST(ShapeFileNamesLimit, LongerThan123IsRefused) {
  char out[SHAPE_NAMEMAX + 5];
  // A name of 123 characters with ".fsh" and its terminator fills exactly 128 bytes.
  const std::string ok(123, 'A');
  const std::string tooLong(124, 'A');
  EXPECT_TRUE(shapefilename(ok.c_str(), out));
  EXPECT_STREQ(out + 123, ".fsh");
  EXPECT_FALSE(shapefilename(tooLong.c_str(), out));
  // The loader must apply the same limit and return null.
  EXPECT_EQ(loadshapefile(tooLong.c_str(), MEM_VMM), nullptr);
}

// The word is stored low byte first. Bits 0 to 11 are x, 16 to 27 are y, and the nibble above each
// holds flags, so the bytes 01 A0 FF 5F read as 0x5FFFA001.
TEST(ShapeHeader, PositionWordIsTwoSigned12BitValuesAndFlags) {
  uint8_t s[16] = {};
  s[12] = 0x01;
  s[13] = 0xA0;  // x = 1, flag nibble 0xA
  s[14] = 0xFF;
  s[15] = 0x5F;  // y = all ones (-1), flag nibble 0x5
  EXPECT_EQ(shapeposx(s), 1);
  EXPECT_EQ(shapeposy(s), -1);
  // These are the two ends of the signed 12-bit range. Setting them must replace the positions and
  // leave both flag nibbles as they were.
  setshapeposition(s, -2048, 2047);
  EXPECT_EQ(shapeposx(s), -2048);
  EXPECT_EQ(shapeposy(s), 2047);
  EXPECT_EQ(rd32(s + 12) & 0xF000F000u, 0x5000A000u);
  // The link is the signed upper 24 bits of the first word, above the type byte, so three bytes of
  // 0xFF give -1.
  s[1] = 0xFF;
  s[2] = 0xFF;
  s[3] = 0xFF;
  EXPECT_EQ(shapelink(s), -1);
}

// ---- shape files on disk ------------------------------------------------------------

class ShapeFiles : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // The process id and the test's name keep runs side by side out of each other's files.
    base_ = fs::temp_directory_path() / ("zebor_shapes_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    // The name of a parameterised test contains a slash, so the path can be more than one level
    // deep and its parents must be made too.
    fs::create_directories(base_);
    // Mappings left by an earlier test are dropped before this test's directory is mapped.
    plat::files_reset();
    ASSERT_TRUE(plat::files_map_drive('C', base_.string()));
    ASSERT_TRUE(plat::files_set_default_root(base_.string()));
  }
  void TearDown() override {
    // Open handles are closed first, while their files and the drive mapping still exist; the
    // directory is removed last.
    closefilehandles();
    GraphicsTest::TearDown();
    plat::files_reset();
    fs::remove_all(base_);
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // A fatal failure in a helper leaves only the helper. The calling test carries on, so a failed
    // write can show up again as a failed load.
    ASSERT_TRUE(mkdata::mk_write_file(base_ / name, bytes));
  }
  fs::path base_;
};

// Checks one shape of a loaded file against the description it was written from, looking it up by
// tag. A missing shape ends the check at once, because the accessors after it would be reading
// through a null pointer.
void expectsame(uint8_t* file, const mkdata::MkShape& m) {
  uint8_t* s = locateshape(file, m.tag.c_str());
  ASSERT_NE(s, nullptr) << m.tag;
  EXPECT_EQ(shapetype(s), m.type) << m.tag;
  EXPECT_EQ(shapewidth(s), m.width);
  EXPECT_EQ(shapeheight(s), m.height);
  EXPECT_EQ(shapecentrex(s), m.centrex);
  EXPECT_EQ(shapecentrey(s), m.centrey);
  EXPECT_EQ(shapeposx(s), m.posx);
  EXPECT_EQ(shapeposy(s), m.posy);
  EXPECT_EQ(shapeposition(s) & 0xF000F000u, m.posflags);
  // The sizes must agree before the rows are compared, or the comparison could run past the
  // shape's pixels.
  ASSERT_EQ(static_cast<size_t>(shaperowbytes(s) * shapeheight(s)), m.rows.size()) << m.tag;
  EXPECT_TRUE(std::equal(m.rows.begin(), m.rows.end(), shapepixels(s))) << m.tag;
  const uint8_t* clut = findattachment(s, m.palette.type);
  if (m.palette.type != 0) {
    ASSERT_NE(clut, nullptr) << m.tag;
    EXPECT_EQ(clutcount(clut), static_cast<int32_t>(m.palette.colours.size()));
    if (m.palette.type == CLUT_555) {
      // The two finders differ on purpose here: findattachment returns this palette by its type,
      // while getshapeclut passes over it and so finds nothing.
      EXPECT_EQ(getshapeclut(s), nullptr) << "0x2D palettes are not seen by getshapeclut";
    } else {
      EXPECT_EQ(getshapeclut(s), clut);
    }
  } else {
    EXPECT_EQ(getshapeclut(s), nullptr) << m.tag;
  }
  uint8_t* hot = getshapehotspots(s);
  if (m.hotspots.empty()) {
    EXPECT_EQ(hot, nullptr);
  } else {
    ASSERT_NE(hot, nullptr);
    // A hot spot is a pair of 32-bit numbers, 8 bytes in all, and the finder's pointer is already
    // past the attachment's head.
    for (size_t i = 0; i < m.hotspots.size(); ++i) {
      EXPECT_EQ(static_cast<int32_t>(rd32(hot + 8 * i)), m.hotspots[i].first);
      EXPECT_EQ(static_cast<int32_t>(rd32(hot + 8 * i + 4)), m.hotspots[i].second);
    }
  }
  uint8_t* comment = getshapecomment(s);
  if (m.comment.empty()) {
    EXPECT_EQ(comment, nullptr);
  } else {
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(comment)), m.comment);
  }
}

TEST_F(ShapeFiles, GalleryLoadsBackUnchangedPlainAndPacked) {
  const std::vector<mkdata::MkShape> gallery = mkdata::mk_shape_gallery();
  for (auto [name, pack] : {std::pair{"GALLERY.FSH", mkdata::MkPack::none}, std::pair{"GALLERY.QFS", mkdata::MkPack::skwosh},
                            std::pair{"GALLRUN.QFS", mkdata::MkPack::run}}) {
    // The same shapes are written unpacked and with two kinds of packing. The loader is called the
    // same way for all three, so it has to unpack by itself.
    ASSERT_TRUE(mkdata::mk_write_shape_file(base_ / name, gallery, pack));
    uint8_t* file = loadshapefile(name, MEM_VMM);
    ASSERT_NE(file, nullptr) << name;
    ASSERT_EQ(numshapes(file), static_cast<int32_t>(gallery.size()));
    for (size_t i = 0; i < gallery.size(); ++i) {
      uint32_t tag = 0;
      getshapetag(file, static_cast<uint32_t>(i), &tag);
      // A tag is four bytes without a terminator, so the length is given.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&tag), 4), gallery[i].tag);
      // The look-ups by index and by tag must lead to the same address, not just to equal
      // contents.
      EXPECT_EQ(getshape(file, static_cast<uint32_t>(i)), findshape(file, gallery[i].tag.c_str()));
      expectsame(file, gallery[i]);
    }
    freeblock(file);
  }
}

TEST_F(ShapeFiles, DirectoryLookUps) {
  const std::vector<mkdata::MkShape> gallery = mkdata::mk_shape_gallery();
  write("G.FSH", mkdata::mk_shape_file(gallery));
  uint8_t* file = loadshapefile("G", MEM_VMM);  // ".fsh" appended
  ASSERT_NE(file, nullptr);
  const auto n = static_cast<uint32_t>(numshapes(file));
  EXPECT_EQ(getshape(file, n), nullptr);
  // As an unsigned index -1 is 0xFFFFFFFF, so it must be caught as past the end.
  EXPECT_EQ(getshape(file, static_cast<uint32_t>(-1)), nullptr);
  // The starting value shows that a bad index writes 0 to the tag and does not leave it unchanged.
  uint32_t tag = 123;
  getshapetag(file, n, &tag);
  EXPECT_EQ(tag, 0u);
  EXPECT_EQ(findshape(file, "NONE"), nullptr);
  EXPECT_EQ(locateshape(file, "p8df"), nullptr);  // case counts
  EXPECT_EQ(findshape(file, "P8DFXYZ"), findshape(file, "P8DF"));  // first four bytes only
  EXPECT_EQ(findshape(file, "P8"), nullptr);
  freeblock(file);
}

TEST_F(ShapeFiles, CachedBlockIsReusedWithoutReadingTheFile) {
  const std::vector<uint8_t> image = mkdata::mk_shape_file(mkdata::mk_shape_gallery());
  write("C.FSH", image);
  uint8_t* first = loadshapefile("C.FSH", MEM_RAM);
  ASSERT_NE(first, nullptr);
  // The block must be put in the cache before the file is deleted, since after that the cache is
  // the only source of the bytes.
  cacheblockaddr(first, 1);
  fs::remove(base_ / "C.FSH");
  // The memory manager may hand the cached bytes back in a fresh block of
  // the name; the file is not read (it is gone).
  uint8_t* again = loadshapefile("C.FSH", MEM_RAM);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), again));
  // Loading takes the block out of the cache: the caller owns it again and has to free it.
  EXPECT_EQ(findcachedblock("C.FSH", MEM_RAM), nullptr);
  freeblock(again);
  // The block was freed and not cached, so this load needs the file and fails.
  EXPECT_EQ(loadshapefile("C.FSH", MEM_RAM), nullptr);
}

// A valid two-shape file to damage: "AAAA" 8-bit 4 x 2 with a palette, then
// "BBBB" 16-bit 2 x 2.
std::vector<uint8_t> smallfile() {
  // The damage cases below write to fixed offsets in this image. A change to the number of shapes,
  // a size or the palette moves those offsets.
  std::vector<mkdata::MkShape> shapes(2);
  shapes[0].tag = "AAAA";
  shapes[0].type = SHAPE_8;
  shapes[0].width = 4;
  shapes[0].height = 2;
  // The 8-bit rows take 4 x 2 = 8 bytes. The second shape also has 8, from 2 x 2 pixels of two
  // bytes.
  shapes[0].rows.assign(8, 1);
  shapes[0].palette.type = CLUT_ARGB;
  shapes[0].palette.colours.assign(4, 0xFF102030);
  shapes[1].tag = "BBBB";
  shapes[1].type = SHAPE_16;
  shapes[1].width = 2;
  shapes[1].height = 2;
  shapes[1].rows.assign(8, 2);
  return mkdata::mk_shape_file(shapes);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Each case breaks one rule of a valid image. Three rows in BBBB need 12 bytes from 104 and would
// end at 116, past the 112 there are. A palette of 20 entries needs 80 bytes from 72, even with a
// height of 0. A link of -24 in the palette at 56 leads back to AAAA at 32, so the chain would not
// end.
struct Damage {
  const char* label;
  void (*apply)(std::vector<uint8_t>& b);
};

// Offsets in smallfile(): directory at 16 (2 entries), AAAA at 32, its rows
// at 48, palette at 56 (entries at 72..88), BBBB at 88, rows at 104..112.
const Damage kDamages[] = {
    {"Truncated", [](std::vector<uint8_t>& b) { b.resize(12); }},
    {"NegativeCount", [](std::vector<uint8_t>& b) { put32(b, 8, 0xFFFFFFFF); }},
    {"CountPastTheEnd", [](std::vector<uint8_t>& b) { put32(b, 8, 20); }},
    {"OffsetPastTheEnd", [](std::vector<uint8_t>& b) { put32(b, 28, 5000); }},
    {"HeaderCutShort", [](std::vector<uint8_t>& b) { put32(b, 28, static_cast<uint32_t>(b.size() - 8)); }},
    {"RowsPastTheEnd", [](std::vector<uint8_t>& b) { b[88 + 6] = 3; }},
    {"NegativeWidth", [](std::vector<uint8_t>& b) { b[88 + 5] = 0x80; }},
    {"PaletteEntriesPastTheEnd", [](std::vector<uint8_t>& b) { b[56 + 4] = 200; }},
    {"LinkOutOfTheFile", [](std::vector<uint8_t>& b) { b[32 + 2] = 0x10; }},
    {"LinkBeforeTheFile", [](std::vector<uint8_t>& b) { b[32 + 3] = 0xFF; }},
    {"PaletteOfHeightZeroStillCounted", [](std::vector<uint8_t>& b) { b[56 + 6] = 0; b[56 + 4] = 20; }},
    {"CommentWithoutEnd",
     [](std::vector<uint8_t>& b) {
       // Writing the whole word also clears the link, so the missing terminator is the one thing
       // wrong with the record.
       put32(b, 88, ATTACH_COMMENT);  // BBBB becomes a comment running to the end
       std::fill(b.begin() + 96, b.end(), 'x');
     }},
    {"LinkLoops", [](std::vector<uint8_t>& b) { put32(b, 56, CLUT_ARGB | static_cast<uint32_t>(-24) << 8); }},
};

class DamagedFiles : public ShapeFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFiles, AreRefusedAndLeaveLoadedFilesAlone) {
  const std::vector<uint8_t> good = smallfile();
  // The undamaged image must pass first; otherwise a refusal below would prove nothing about the
  // damage.
  ASSERT_EQ(shapefilevalid(good.data(), static_cast<int32_t>(good.size())), 1);
  // Pins the layout the damage offsets rely on.
  ASSERT_EQ(good.size(), 112u);
  write("GOOD.FSH", good);
  uint8_t* kept = loadshapefile("GOOD.FSH", MEM_VMM);
  ASSERT_NE(kept, nullptr);
  std::vector<uint8_t> bad = good;
  GetParam().apply(bad);
  EXPECT_EQ(shapefilevalid(bad.data(), static_cast<int32_t>(bad.size())), 0);
  write("BAD.FSH", bad);
  EXPECT_EQ(loadshapefile("BAD.FSH", MEM_VMM), nullptr);
  // A refused load must not leave its block behind under the file's name.
  EXPECT_EQ(findblockbyname("BAD.FSH", MEM_VMM), nullptr);
  EXPECT_TRUE(std::equal(good.begin(), good.end(), kept));
  freeblock(kept);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedFiles, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.label); });

// ---- finders on shapes built in blocks -------------------------------------------------

TEST_F(GraphicsTest, FindersFollowTheChainAndStopAtItsEnd) {
  // 2 x 2 8-bit shape (rows 16..20), hot spots at 20, palette 0x2D at 36,
  // palette 0x24 at 56, comment at 72.
  std::vector<uint8_t> extra(96 - 20, 0);
  // The header takes 16 bytes and the rows 4, so the extra bytes start at 20 and the block ends at
  // 96.
  uint8_t* s = makeshape(SHAPE_8, 2, 2, {}, extra);
  s[20] = ATTACH_HOTSPOTS;
  s[36] = CLUT_555;
  s[56] = CLUT_RGB8;
  s[72] = ATTACH_COMMENT;
  // Six bytes take in the terminator. The text starts 8 bytes into the attachment at 72.
  std::memcpy(s + 80, "hello", 6);
  EXPECT_EQ(getshapeclut(s), nullptr);  // link 0: no attachments
  EXPECT_EQ(getshapehotspots(s), nullptr);
  EXPECT_EQ(getshapecomment(s), nullptr);
  // The third argument is the target's offset from the start of the shape, so the chain runs 0,
  // 20, 36, 56, 72.
  setlink(s, 0, 20);
  setlink(s, 20, 36);
  setlink(s, 36, 56);
  setlink(s, 56, 72);
  // The finder returns the data after the 8-byte head, 20 + 8, whereas the palette finders return
  // the head itself.
  EXPECT_EQ(getshapehotspots(s), s + 28);
  EXPECT_EQ(getshapeclut(s), s + 56);  // the 0x2D palette before it is passed over
  EXPECT_EQ(findattachment(s, CLUT_555), s + 36);
  EXPECT_STREQ(reinterpret_cast<char*>(getshapecomment(s)), "hello");
  // A link that leaves the block ends the walk.
  setlink(s, 56, 4000);
  // The comment is still in the block, but nothing links to it any more, so it must not be found.
  EXPECT_EQ(getshapecomment(s), nullptr);
  setlink(s, 56, -100);
  EXPECT_EQ(getshapecomment(s), nullptr);
  // A loop ends it too.
  setlink(s, 56, 20);
  // The chain now runs 20, 36, 56 and back to 20 without meeting a comment, so a walk with no loop
  // check would not return.
  EXPECT_EQ(getshapecomment(s), nullptr);
  // A shape whose own type byte is searched for is found first.
  EXPECT_EQ(getshapeclut(static_cast<uint8_t*>(nullptr)), nullptr);
  s[0] = CLUT_RGB8;
  EXPECT_EQ(getshapeclut(s), s);
  freeblock(s);
}

TEST_F(GraphicsTest, HorizFlip) {
  uint8_t* s8 = makeshape(SHAPE_8, 5, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  setshapecentre(s8, 1, 7);
  horizflip(s8);
  const uint8_t want8[] = {5, 4, 3, 2, 1, 10, 9, 8, 7, 6};
  EXPECT_TRUE(std::equal(want8, want8 + 10, shapepixels(s8)));
  // The centre is mirrored as width less centre, 5 - 1 = 4, and not as a pixel index, which would
  // give 3. The vertical centre is unchanged.
  EXPECT_EQ(shapecentrex(s8), 4);
  EXPECT_EQ(shapecentrey(s8), 7);

  uint8_t* s24 = makeshape(SHAPE_24, 2, 1, {1, 2, 3, 4, 5, 6});
  horizflip(s24);
  // The three bytes of a pixel move together and keep their order; only the pixels change places.
  const uint8_t want24[] = {4, 5, 6, 1, 2, 3};
  EXPECT_TRUE(std::equal(want24, want24 + 6, shapepixels(s24)));

  uint8_t* s16 = makeshape(SHAPE_16, 3, 1, {1, 2, 3, 4, 5, 6});
  horizflip(s16);
  const uint8_t want16[] = {5, 6, 3, 4, 1, 2};
  EXPECT_TRUE(std::equal(want16, want16 + 6, shapepixels(s16)));

  // Three 24-bit pixels fill 9 bytes and the tenth is padding. Reversing all 10 bytes of the row
  // would bring the padding to the front.
  uint8_t* s32w = makeshape(SHAPE_24W, 3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0});
  horizflip(s32w);  // padded rows: each row flipped in place, padding untouched
  const uint8_t wantw[] = {7, 8, 9, 4, 5, 6, 1, 2, 3, 0, 17, 18, 19, 14, 15, 16, 11, 12, 13, 0};
  EXPECT_TRUE(std::equal(wantw, wantw + 20, shapepixels(s32w)));

  uint8_t* s4 = makeshape(SHAPE_4, 4, 1, {0x21, 0x43});
  horizflip(s4);
  EXPECT_EQ(shapepixels(s4)[0], 0x21);  // under 8 bits: unchanged
  uint8_t* packed = makeshape(SHAPE_8, 2, 1, {1, 2});
  // The rows of a packed shape are not plain pixels, so the flip must see the flag and leave them
  // alone.
  packed[0] |= SHAPE_PACKED;
  horizflip(packed);
  EXPECT_EQ(shapepixels(packed)[0], 1);
  for (uint8_t* s : {s8, s24, s16, s32w, s4, packed}) freeblock(s);
}

}  // namespace
