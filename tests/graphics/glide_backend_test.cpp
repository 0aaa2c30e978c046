// The Glide back end over the board module: loading and its failures, the
// version score, the capability record, the video mode and its render
// state, texture codes and placement in texture memory (across the 2 MB
// line), the state table with its answers and effects, locks and region
// copies, the vertex conversion, the drawing operations and the selection
// from the "3D Accelerator" setting through to the headless display.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/backend.h"
#include "graphics/glide/glide.h"
#include "platform/display.h"
#include "platform/glide.h"
#include "platform/module.h"

namespace {

using plat::glide_board;

// Fixture shared by the suites below that need a board. The module table, the board record and the
// back end are process-wide state, so each test begins and ends with resets. Without them a
// removed entry point or a changed board count would carry over into the next test.
class GlideTest : public ::testing::Test {
 protected:
  // The module table is restored before the back end is reset and its operation table is fetched,
  // so entries altered by an earlier test cannot be picked up here.
  void SetUp() override {
    plat::module_reset();
    plat::glide_reset();
    GLIDEReset();
    ops = GLIDEOps();
  }
  // Resets run from the back end down to the display. The display is reset here and not in SetUp
  // because the one test that opens it needs it closed afterwards.
  void TearDown() override {
    GLIDEReset();
    resetbackends();
    plat::glide_reset();
    plat::module_reset();
    plat::display_reset();
  }
  // Started with mode 1 (640 x 480), two colour buffers and a depth buffer.
  void start() {
    // These ASSERT lines sit in a helper, so a failure returns from start() only and the calling
    // test carries on. Read the first failure reported, as the later ones may just follow from it.
    ASSERT_EQ(ops.hwinit(), 1);
    ASSERT_EQ(ops.hwselectdevice(0), 1);
    ASSERT_EQ(ops.hwsetvideomode(1, 2, 1), 1);
  }
  // Counts exact matches of an entry name since the log was last cleared. Tests clear the log
  // first when the calls made by start() must not count.
  static int32_t count(const std::string& entry) {
    const auto& log = glide_board().log;
    return static_cast<int32_t>(std::count(log.begin(), log.end(), entry));
  }
  BackEndOps ops{};
};

TEST_F(GlideTest, TheCapabilityRecordHoldsTheBoardsValues) {
  const BackEndCaps* caps = ops.hwdescribe();
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps->tag, 0x33444658u);
  EXPECT_EQ(caps->recordsize, 128u);
  EXPECT_EQ(caps->version, 100u);
  EXPECT_EQ(caps->features, 0x01DF);
  const uint32_t sizes[7] = {1, 256, 1, 1, 256, 1, 1};
  // The three-iterator form of std::equal reads as many elements from the record as the expected
  // array holds and knows nothing of the record's own length. That is why the counts further down
  // are ASSERTed before their maps are compared.
  EXPECT_TRUE(std::equal(sizes, sizes + 7, caps->texturesizes));
  ASSERT_EQ(caps->formatcount, 9u);
  const uint8_t formats[9] = {0, 0, 2, 3, 4, 0, 6, 7, 8};
  EXPECT_TRUE(std::equal(formats, formats + 9, caps->formatmap));
  ASSERT_EQ(caps->secondcount, 4u);
  const uint8_t second[4] = {0, 0, 2, 0};
  EXPECT_TRUE(std::equal(second, second + 4, caps->secondmap));
  ASSERT_EQ(caps->modecount, 12u);
  // The mode list is read as a flat run of six 32-bit words per record, with width and height in
  // the third and fourth.
  const auto* modes = static_cast<const uint32_t*>(caps->modes);
  const uint32_t first[6] = {0, 0, 640, 480, 16, 4};
  const uint32_t eleventh[6] = {1, 0, 856, 480, 16, 4};
  EXPECT_TRUE(std::equal(first, first + 6, modes));
  // Word 60 is 10 records of 6 words, so this is the eleventh record. Its 856 x 480 is the size
  // that mode 11 opens in the GlideModes table, just as the first record has the size of mode 1.
  EXPECT_TRUE(std::equal(eleventh, eleventh + 6, modes + 60));
  EXPECT_EQ(caps->extracount, 0u);
  EXPECT_STREQ(caps->name, "3Dfx Voodoo");
}

// One version text with the score expected for it: 100 for a match with 2.3, 95 for a greater text
// and 90 for a lower one.
struct VersionCase {
  const char* name;
  const char* text;
  int32_t score;
};

class GlideVersions : public GlideTest, public ::testing::WithParamInterface<VersionCase> {};

// The same text goes through the scoring function directly and through a full probe with the board
// reporting it, so both paths must agree.
TEST_P(GlideVersions, ScoreComparesTheTextFromItsFirstDigit) {
  glide_board().version = GetParam().text;
  EXPECT_EQ(GLIDEversionscore(GetParam().text), GetParam().score);
  EXPECT_EQ(ops.hwdetect(), GetParam().score);
  // The probe leaves nothing loaded or started.
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 0);
  EXPECT_FALSE(glide_board().initialised);
}

// The comparison is by character, not by number. "2.43" beats "2.3" because '4' is above '3',
// while "10.0" loses because '1' is below '2'. "Glide V2.3" is compared from its '2'. A text with
// the reference as its beginning, such as "2.3.1", counts as greater, and one with no digit at all
// counts as lower.
INSTANTIATE_TEST_SUITE_P(Glide, GlideVersions,
                         ::testing::Values(VersionCase{"equal", "2.3", 100}, VersionCase{"lower", "2.2", 90},
                                           VersionCase{"greater_as_text", "2.43", 95},
                                           VersionCase{"prefixed_equal", "Glide V2.3", 100},
                                           VersionCase{"lower_as_text", "10.0", 90},
                                           VersionCase{"longer", "2.3.1", 95}, VersionCase{"no_digit", "none", 90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlideTest, DetectScoresZeroWithoutABoard) {
  glide_board().boards = 0;
  EXPECT_EQ(ops.hwdetect(), 0);
  // The probe has to load the library to ask for the board count, so a count of zero here shows
  // that the failing path also releases it.
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 0);
}

TEST_F(GlideTest, AMissingLibraryOrEntryPointRefusesDetectAndInit) {
  // A single absent entry point is enough to refuse the library, even one that a plain probe would
  // have no use for. This keeps a null pointer from being called later on.
  ASSERT_TRUE(plat::module_set_entry(plat::kGlideLibName, "_grTexClampMode@12", nullptr));
  EXPECT_EQ(ops.hwdetect(), 0);
  EXPECT_EQ(ops.hwinit(), 0);
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 0);
  EXPECT_TRUE(glide_board().log.empty());  // not one board call
  // Puts the entry point back, so the second half tests the removal of the whole module and not
  // the missing entry again.
  plat::module_reset();
  ASSERT_TRUE(plat::module_remove("GLIDE2X.DLL"));
  EXPECT_EQ(ops.hwdetect(), 0);
  EXPECT_EQ(ops.hwinit(), 0);
  // Shutdown answers 1 even though no init succeeded, so callers may use it without tracking
  // whether the back end was started.
  EXPECT_EQ(ops.hwshutdown(), 1);
}

// Init answers the number of boards found, and that number bounds the valid device indices: with
// two boards, 0 and 1 are accepted, 2 and -1 refused.
TEST_F(GlideTest, InitAnswersTheBoardsAndUnloadsWithoutOne) {
  glide_board().boards = 2;
  EXPECT_EQ(ops.hwinit(), 2);
  EXPECT_EQ(glide_board().selected, 0);
  EXPECT_EQ(ops.hwselectdevice(1), 1);
  EXPECT_EQ(glide_board().selected, 1);
  EXPECT_EQ(ops.hwselectdevice(2), 0);
  EXPECT_EQ(ops.hwselectdevice(-1), 0);
  // The refused indices left the earlier choice of board 1 in place.
  EXPECT_EQ(glide_board().selected, 1);
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 1);
  EXPECT_EQ(ops.hwshutdown(), 1);
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 0);
  EXPECT_FALSE(glide_board().initialised);

  // With no board, init releases the library by itself, so no shutdown is needed after the
  // failure. Setting a video mode without a successful init answers 0.
  glide_board().boards = 0;
  EXPECT_EQ(ops.hwinit(), 0);
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 0);
  EXPECT_EQ(ops.hwsetvideomode(1, 2, 1), 0);
}

struct ModeCase {
  int32_t mode;
  int32_t width, height;
};

class GlideModes : public GlideTest, public ::testing::WithParamInterface<ModeCase> {};

// No device is selected here; the mode opens on the board that init leaves selected, which is
// index 0.
TEST_P(GlideModes, EachModeOpensItsResolution) {
  ASSERT_EQ(ops.hwinit(), 1);
  ASSERT_EQ(ops.hwsetvideomode(GetParam().mode, 2, 1), 1);
  EXPECT_EQ(glide_board().width, GetParam().width);
  EXPECT_EQ(glide_board().height, GetParam().height);
}

// Mode numbers 0 to 12 are accepted. Modes 0 and 3 both open 320 x 200, so a size does not lead
// back to a single mode number.
INSTANTIATE_TEST_SUITE_P(Glide, GlideModes,
                         ::testing::Values(ModeCase{0, 320, 200}, ModeCase{1, 640, 480}, ModeCase{2, 800, 600},
                                           ModeCase{3, 320, 200}, ModeCase{4, 320, 240}, ModeCase{5, 400, 256},
                                           ModeCase{6, 512, 384}, ModeCase{7, 640, 200}, ModeCase{8, 640, 350},
                                           ModeCase{9, 640, 400}, ModeCase{10, 960, 720}, ModeCase{11, 856, 480},
                                           ModeCase{12, 512, 256}),
                         [](const auto& info) { return "mode" + std::to_string(info.param.mode); });

TEST_F(GlideTest, VideoModeSetsTheFixedRenderStateAndTheStateList) {
  ASSERT_EQ(ops.hwinit(), 1);
  EXPECT_EQ(ops.hwsetvideomode(13, 2, 1), 0);  // no such mode
  // Drops the calls made by init and by the refused mode, so the list below holds the calls of one
  // successful mode change.
  glide_board().log.clear();
  ASSERT_EQ(ops.hwsetvideomode(1, 2, 1), 1);
  // The whole log is compared, so an added, missing or reordered board call fails the test. The
  // first eleven entries are the fixed render state and the other twelve come from the state list,
  // where one state may cause several calls or none.
  const std::vector<std::string> expected = {
      "grSstWinOpen", "grTexMinAddress", "grTexCombineFunction", "grChromakeyValue", "grAlphaTestReferenceValue",
      "grTexFilterMode", "grTexMipMapMode", "grTexCombine", "grColorCombine", "grAlphaCombine",
      "grAlphaBlendFunction",
      // (1, 0): no texture was bound, nothing; (2, 1); (3, 1); (7, 1) and (9, 0) nothing; (8, 2)
      "grCullMode", "grTexFilterMode", "grChromakeyMode", "grAlphaTestFunction",
      // (4, 0) nothing; (6, 1); (10, 2): w-buffer; (13, 0); (14, ..); (15, 0); (101, 1.0)
      "grDitherMode", "grDepthBufferMode", "grDepthBufferFunction", "grDepthMask", "grFogMode", "grFogColorValue",
      "grTexClampMode", "grGammaCorrectionValue"};
  EXPECT_EQ(glide_board().log, expected);
  const plat::RasterState& s = glide_board().state;
  // With no texture bound, colour and alpha come from the vertices alone. Binding a texture is
  // what switches both to modulate.
  EXPECT_EQ(s.colour, plat::raster::source_iterated);
  EXPECT_EQ(s.alpha, plat::raster::source_iterated);
  EXPECT_TRUE(s.blend);
  EXPECT_EQ(s.srcfactor, plat::raster::srcalpha);
  EXPECT_EQ(s.dstfactor, plat::raster::oneminussrcalpha);
  EXPECT_EQ(s.cull, 1);
  EXPECT_TRUE(s.bilinear);
  EXPECT_FALSE(s.chromakey);
  // Together with the reference value of 16 this drops pixels whose alpha is 16 or less, so nearly
  // transparent pixels write neither colour nor depth.
  EXPECT_EQ(s.alphafunc, plat::raster::greater);
  EXPECT_EQ(s.alpharef, 16);
  // State 10 was set to 2 because the mode was asked for with a depth buffer, and 2 stands for the
  // w-buffer where 1 stands for z.
  EXPECT_EQ(s.depthmode, plat::raster::depth_w);
  EXPECT_EQ(s.depthfunc, plat::raster::lessequal);
  EXPECT_TRUE(s.depthwrite);
  EXPECT_TRUE(s.clamps);
  EXPECT_TRUE(s.clampt);
  EXPECT_EQ(glide_board().dither, 2);
  EXPECT_EQ(glide_board().fogcolour, 0xFFFFFFFFu);
  EXPECT_EQ(glide_board().gamma, 1.0f);

  // Without a depth buffer, state 10 is 0: the test always passes, no writes.
  ASSERT_EQ(ops.hwsetvideomode(1, 2, 0), 1);
  EXPECT_EQ(glide_board().state.depthfunc, plat::raster::always);
  EXPECT_FALSE(glide_board().state.depthwrite);
}

TEST_F(GlideTest, AFailedWindowOpenAnswersZeroAndSetsNothing) {
  ASSERT_EQ(ops.hwinit(), 1);
  // Makes the board refuse to open its window, while init has already succeeded and the mode
  // number is valid.
  glide_board().failwinopen = true;
  glide_board().log.clear();
  EXPECT_EQ(ops.hwsetvideomode(1, 2, 1), 0);
  // The open is the one call logged, so the mode change stops there and sends no render state to a
  // board without a window.
  EXPECT_EQ(glide_board().log, std::vector<std::string>{"grSstWinOpen"});
}

// A texture size with its expected level and aspect codes, where -1 marks a size the board cannot
// hold.
struct CodeCase {
  int32_t width, height, level, aspect;
};

class GlideCodes : public ::testing::TestWithParam<CodeCase> {};

// The level code counts halvings from 256 for the longer side, so 256 gives 0, 64 gives 2 and 1
// gives 8. The aspect code is 3 for a square, falls by one for each doubling of width over height
// and rises by one for each doubling of height over width. 256 x 32 is 8 to 1 and gives 0, while 8
// x 64 gives 6.
TEST_P(GlideCodes, LevelAndAspect) {
  const CodeCase& c = GetParam();
  EXPECT_EQ(GLIDElevelcode(std::max(c.width, c.height)), c.level);
  EXPECT_EQ(GLIDEaspectcode(c.width, c.height), c.aspect);
}

// A side that is valid by itself can still have no aspect code: 256 x 16 has level 0, but 16 to 1
// is beyond the 8 to 1 limit. Sides of 48 and 512 fail both codes even though the textures are
// square.
INSTANTIATE_TEST_SUITE_P(Glide, GlideCodes,
                         ::testing::Values(CodeCase{256, 256, 0, 3}, CodeCase{128, 128, 1, 3}, CodeCase{64, 64, 2, 3},
                                           CodeCase{1, 1, 8, 3}, CodeCase{256, 32, 0, 0}, CodeCase{256, 64, 0, 1},
                                           CodeCase{64, 32, 2, 2}, CodeCase{32, 64, 2, 4}, CodeCase{16, 64, 2, 5},
                                           CodeCase{8, 64, 2, 6}, CodeCase{256, 16, 0, -1}, CodeCase{4, 64, 2, -1},
                                           CodeCase{48, 48, -1, -1}, CodeCase{512, 512, -1, -1}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(GlideFormats, PixelFormatIdsMapToBoardFormats) {
  const int32_t expected[9] = {0, 0, 5, 11, 10, 0, 0, 12, 0};
  for (int32_t id = 0; id < 9; ++id) EXPECT_EQ(GLIDEformatcode(id), expected[id]) << id;
}

// Start and end of every texture record, sorted by start.
std::vector<std::pair<uint32_t, uint32_t>> extents() {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  // The list runs from the newest texture to the oldest, which is why the result needs sorting.
  for (const GlideTexture* t = GLIDEtextures(); t != nullptr; t = t->next) {
    // The end is one past the last byte, worked out from the stored level, aspect and format. Two
    // textures that touch share this value and do not overlap.
    out.emplace_back(t->start, t->start + plat::grTexCalcMemRequired(t->info.smalllod, t->info.largelod,
                                                                      t->info.aspect, t->info.format));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(GlideTest, TexturesArePlacedAcrossThe2MBLineWithoutOverlap) {
  start();
  // 32 KB, then fifteen of 128 KB: 1,998,848 bytes used, so the next 128 KB
  // texture would straddle the line and starts at it instead.
  ASSERT_NE(ops.hwalloctexture(128, 128, HWFMT_565, 0, 0), nullptr);
  // Each of these takes 256 x 256 x 2 = 131,072 bytes. After the fifteenth, 98,304 bytes remain
  // below the line, too few for one more.
  for (int i = 0; i < 15; ++i) ASSERT_NE(ops.hwalloctexture(256, 256, HWFMT_565, 0, 0), nullptr);
  EXPECT_EQ(GLIDEnextfree(), 1998848u);
  const auto* moved = static_cast<const GlideTexture*>(ops.hwalloctexture(256, 256, HWFMT_565, 0, 0));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->start, 0x200000u);
  EXPECT_EQ(GLIDEnextfree(), 0x200000u + 131072u);
  // Later textures follow it, above the line, and stay there.
  const auto* after = static_cast<const GlideTexture*>(ops.hwalloctexture(64, 64, HWFMT_4444, 0, 0));
  ASSERT_NE(after, nullptr);
  // This texture needs 8,192 bytes and would fit in the gap of 98,304 left below the line, but
  // placement moves forward only and the gap stays unused.
  EXPECT_EQ(after->start, 0x200000u + 131072u);
  for (int i = 0; i < 4; ++i) ASSERT_NE(ops.hwalloctexture(256, 256, HWFMT_1555, 0, 0), nullptr);
  const auto e = extents();
  // With the extents sorted by start, comparing neighbours is enough to find an overlap between
  // any two.
  for (size_t i = 1; i < e.size(); ++i) EXPECT_LE(e[i - 1].second, e[i].first) << "overlap at " << e[i].first;
  // Ending or starting exactly at the line is allowed; only a texture with bytes on both sides of
  // it fails.
  for (const auto& [from, to] : e) EXPECT_FALSE(from < 0x200000u && to > 0x200000u) << from;
  // 1 + 15 + 1 + 1 + 4 textures, so no record was lost from the list.
  EXPECT_EQ(e.size(), 22u);

  // Every texture downloads whole and keeps its own texels.
  std::vector<std::vector<uint16_t>> pixels;
  int n = 0;
  for (const GlideTexture* t = GLIDEtextures(); t != nullptr; t = t->next, ++n) {
    // Turns the level code back into a side length, for example 256 >> 1 = 128. One side is enough
    // because the textures in this test are square.
    const int32_t side = 256 >> t->info.largelod;
    // Each texture is filled with its own value, so a texel found in the wrong place tells which
    // texture wrote it.
    pixels.emplace_back(static_cast<size_t>(side * side), static_cast<uint16_t>(0x1000 + n));
    ops.hwdownloadtexture(const_cast<GlideTexture*>(t), pixels.back().data(), nullptr);
  }
  EXPECT_EQ(glide_board().straddles, 0);
  n = 0;
  // Texture memory is read in a second pass, once the downloads are finished, so a later download
  // that ran into an earlier texture shows up here.
  for (const GlideTexture* t = GLIDEtextures(); t != nullptr; t = t->next, ++n) {
    uint16_t first = 0, last = 0;
    const int32_t side = 256 >> t->info.largelod;
    std::memcpy(&first, plat::glide_texture_memory().data() + t->start, 2);
    // The last texel lies two bytes before the end, at start + 131,070 for a 256 x 256 texture.
    // Checking both ends catches a download that stops short.
    std::memcpy(&last, plat::glide_texture_memory().data() + t->start + static_cast<uint32_t>(side * side * 2) - 2, 2);
    EXPECT_EQ(first, 0x1000 + n) << "texture " << n;
    EXPECT_EQ(last, 0x1000 + n) << "texture " << n;
  }
}

TEST_F(GlideTest, ATextureThatFitsBelowTheLineStaysThere) {
  start();
  // Sixteen textures of 131,072 bytes fill the 2 MB exactly, so the last one must not be treated
  // as straddling.
  for (int i = 0; i < 16; ++i) ASSERT_NE(ops.hwalloctexture(256, 256, HWFMT_565, 0, 0), nullptr);
  EXPECT_EQ(GLIDEtextures()->start, 0x200000u - 131072u);  // ends exactly at the line
  EXPECT_EQ(GLIDEnextfree(), 0x200000u);
}

TEST_F(GlideTest, TextureMemoryRunsOutAndFreeingStartsAgain) {
  start();
  // 4 MB hold 32 textures of 128 KB, but the last must leave a byte over.
  int made = 0;
  while (ops.hwalloctexture(256, 256, HWFMT_565, 0, 0) != nullptr) ++made;
  // The 32nd texture would end exactly at 4 MB and is refused, which leaves 131,072 bytes free.
  EXPECT_EQ(made, 31);
  const uint32_t used = GLIDEnextfree();
  EXPECT_EQ(ops.hwalloctexture(256, 256, HWFMT_565, 0, 0), nullptr);
  // A refused allocation must not move the next free address; otherwise the smaller texture below
  // would find less room than there is.
  EXPECT_EQ(GLIDEnextfree(), used);
  EXPECT_NE(ops.hwalloctexture(128, 128, HWFMT_565, 0, 0), nullptr);
  EXPECT_EQ(ops.hwalloctexture(48, 48, HWFMT_565, 0, 0), nullptr);   // not a power of two
  EXPECT_EQ(ops.hwalloctexture(64, 64, HWFMT_888, 0, 0), nullptr);   // no such board format
  // Textures are not freed one by one: this empties the list and sets placement back to address 0,
  // so handles from before must not be used again.
  EXPECT_EQ(ops.hwfreetextures(), 1);
  EXPECT_EQ(GLIDEtextures(), nullptr);
  EXPECT_EQ(GLIDEnextfree(), 0u);
  const auto* t = static_cast<const GlideTexture*>(ops.hwalloctexture(64, 32, HWFMT_4444, 0, 0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->start, 0u);
  EXPECT_EQ(t->info.largelod, 2);
  // Without mip maps the smallest and largest level are the same, here 2 for the longer side of
  // 64.
  EXPECT_EQ(t->info.smalllod, 2);
  EXPECT_EQ(t->info.aspect, 2);
  EXPECT_EQ(t->info.format, plat::glide::fmt_argb4444);
  EXPECT_EQ(t->levelmask, 3);
  // A mip-mapped texture runs down to one texel.
  const auto* m = static_cast<const GlideTexture*>(ops.hwalloctexture(64, 64, HWFMT_565, 0, 1));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->info.smalllod, 8);
  // The 64 x 32 texture before it took 64 x 32 x 2 = 4,096 bytes. The mip-mapped one follows it
  // and needs room for levels 2 to 8 together.
  EXPECT_EQ(GLIDEnextfree(), 4096u + plat::grTexCalcMemRequired(8, 2, 3, plat::glide::fmt_rgb565));
}

TEST_F(GlideTest, BindingATextureSwitchesTheCombineOnlyOnChange) {
  start();
  HWTexture t = ops.hwalloctexture(64, 64, HWFMT_565, 0, 0);
  glide_board().log.clear();
  EXPECT_EQ(ops.hwsettexture(t), 1);
  EXPECT_EQ(glide_board().state.colour, plat::raster::source_modulate);
  EXPECT_EQ(glide_board().state.alpha, plat::raster::source_modulate);
  EXPECT_TRUE(glide_board().textureset);
  EXPECT_EQ(ops.hwsettexture(t), 1);
  // Binding the same texture again still selects it on the board, but the combine calls are
  // skipped because texturing was already on.
  EXPECT_EQ(count("grTexSource"), 2);
  EXPECT_EQ(count("grColorCombine"), 1);
  EXPECT_EQ(ops.hwsetstate(HWSTATE_TEXTURE, 0), 1);
  EXPECT_EQ(glide_board().state.colour, plat::raster::source_iterated);
  EXPECT_EQ(ops.hwsettexture(nullptr), 1);
  // Two switches so far: on with the first bind, off with the texture state. The null bind found
  // texturing already off and added none.
  EXPECT_EQ(count("grColorCombine"), 2);
  EXPECT_EQ(count("grAlphaCombine"), 2);
}

// One state change with its answer and the exact board calls it may cause. An empty list demands
// that the board is not touched.
struct StateCase {
  const char* name;
  int32_t id;
  uint32_t value;
  int32_t answer;
  std::vector<std::string> calls;
};

class GlideStates : public GlideTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(GlideStates, AnswerAndBoardCalls) {
  // Starting sets the whole state list once, so the log is cleared afterwards to leave the calls
  // of the one state under test.
  start();
  glide_board().log.clear();
  EXPECT_EQ(ops.hwsetstate(GetParam().id, GetParam().value), GetParam().answer);
  EXPECT_EQ(glide_board().log, GetParam().calls);
}

// State values are 32-bit words, so states that take a float receive its bit pattern through
// bit_cast. A plain conversion would pass the integer 2 instead.
const float kTwoAndAHalf = 2.5f;

// Answer 0 means the state or value was refused, and none of those cases reaches the board. An
// empty list with answer 1 is different: the clear colour, the swap interval and fog switched on
// are accepted without an immediate call.
INSTANTIATE_TEST_SUITE_P(
    Glide, GlideStates,
    ::testing::Values(
        StateCase{"cull", 2, 2, 1, {"grCullMode"}}, StateCase{"filter", 3, 0, 1, {"grTexFilterMode"}},
        StateCase{"clear_colour", 4, 0xFF102030, 1, {}}, StateCase{"dither_off", 6, 0, 1, {"grDitherMode"}},
        StateCase{"blend_is_not_glides", 7, 1, 0, {}},
        StateCase{"key_none", 8, 0, 1, {"grChromakeyMode", "grAlphaTestFunction"}},
        StateCase{"key_and_test", 8, 1, 1, {"grChromakeyMode", "grAlphaTestFunction"}},
        StateCase{"key_other", 8, 3, 0, {}}, StateCase{"powervr_flag", 9, 0, 0, {}},
        StateCase{"depth_off", 10, 0, 1, {"grDepthBufferFunction", "grDepthMask"}},
        StateCase{"depth_z", 10, 1, 1, {"grDepthBufferMode", "grDepthBufferFunction", "grDepthMask"}},
        StateCase{"depth_other", 10, 3, 0, {}}, StateCase{"fog_off", 13, 0, 1, {"grFogMode"}},
        StateCase{"fog_on_unused", 13, 1, 1, {}}, StateCase{"fog_colour", 14, 5, 1, {"grFogColorValue"}},
        StateCase{"clamp", 15, 1, 1, {"grTexClampMode"}},
        StateCase{"gamma", 101, std::bit_cast<uint32_t>(kTwoAndAHalf), 1, {"grGammaCorrectionValue"}},
        StateCase{"depth_bias", 102, std::bit_cast<uint32_t>(kTwoAndAHalf), 1, {"grDepthBiasLevel"}},
        StateCase{"swap_interval", 103, 0, 1, {}}, StateCase{"unknown", 16, 1, 0, {}},
        StateCase{"powervr_private", 201, 1, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlideTest, StatesChangeTheBoardAsTheTableSays) {
  start();
  ops.hwsetstate(HWSTATE_COLOURKEY, 1);
  EXPECT_TRUE(glide_board().state.chromakey);
  EXPECT_EQ(glide_board().state.alphafunc, plat::raster::greater);
  ops.hwsetstate(HWSTATE_COLOURKEY, 0);
  EXPECT_FALSE(glide_board().state.chromakey);
  EXPECT_EQ(glide_board().state.alphafunc, plat::raster::always);
  ops.hwsetstate(HWSTATE_DEPTH, 1);
  EXPECT_EQ(glide_board().state.depthmode, plat::raster::depth_z);
  ops.hwsetstate(HWSTATE_DEPTH, 0);
  // Depth off is done by letting the test pass at all times and stopping writes. The depth mode
  // itself is not sent again, as the depth_off case above shows.
  EXPECT_EQ(glide_board().state.depthfunc, plat::raster::always);
  EXPECT_FALSE(glide_board().state.depthwrite);
  ops.hwsetstate(HWSTATE_CLAMP, 1);
  EXPECT_TRUE(glide_board().state.clamps);
  // Value 1 frees the t direction and keeps s clamped, whereas the value 0 set with the video mode
  // clamps both.
  EXPECT_FALSE(glide_board().state.clampt);
  ops.hwsetstate(HWSTATE_FILTER, 0);
  EXPECT_FALSE(glide_board().state.bilinear);
  ops.hwsetstate(HWSTATE_DEPTHBIAS, std::bit_cast<uint32_t>(-70000.5f));  // out of a 16-bit level: 0
  EXPECT_EQ(glide_board().depthbias, 0);
  ops.hwsetstate(HWSTATE_DEPTHBIAS, std::bit_cast<uint32_t>(-3.75f));
  // The float is cut towards zero, so -3.75 gives -3 and not -4.
  EXPECT_EQ(glide_board().depthbias, -3);
  // (9, 0) and (7, 1) change nothing.
  const plat::RasterState before = glide_board().state;
  ops.hwsetstate(HWSTATE_PVRFLAG, 0);
  ops.hwsetstate(HWSTATE_BLEND, 1);
  EXPECT_EQ(std::memcmp(&before, &glide_board().state, sizeof before), 0);
  // The clear colour and the swap interval reach the board at their calls.
  ops.hwsetstate(HWSTATE_CLEARCOLOUR, 0x00FF0000);
  // Buffer 2 is the back buffer, which the board module holds as target 1; buffer 1 is target 0.
  // The clear must therefore show in target 1 and leave target 0 black.
  ops.hwselectbuffer(2);
  ops.hwclearbuffer();
  EXPECT_EQ(plat::raster_read(plat::glide_target(1), 10, 10), 0xFFFF0000u);
  EXPECT_EQ(plat::raster_read(plat::glide_target(0), 10, 10), 0xFF000000u);
}

TEST_F(GlideTest, LocksReadAndWriteTheRenderBuffer) {
  start();
  ops.hwselectbuffer(2);
  HWLockRecord* lock = ops.hwlockwindow();
  ASSERT_NE(lock, nullptr);
  // 640 pixels of two bytes each.
  EXPECT_EQ(lock->pitch, 1280);
  EXPECT_EQ(lock->format, 10);
  EXPECT_EQ(lock->backend, 1u);
  EXPECT_EQ(lock->pixels, plat::glide_target(1).pixels);
  EXPECT_EQ(ops.hwlockwindow(), nullptr);  // one lock at a time
  HWLockRecord stranger{};
  // The answer is 1 even for a foreign record, so callers cannot tell from it whether anything was
  // unlocked.
  EXPECT_EQ(ops.hwunlockwindow(&stranger), 1);
  EXPECT_TRUE(glide_board().locked[1]);  // a record that is not ours unlocks nothing
  EXPECT_EQ(ops.hwunlockwindow(lock), 1);
  EXPECT_FALSE(glide_board().locked[1]);
  glide_board().faillocks = true;
  EXPECT_EQ(ops.hwlockwindow(), nullptr);
  glide_board().faillocks = false;

  const std::vector<uint16_t> block = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
  // The block of 3 x 2 pixels covers x 637 to 639 and y 478 to 479, the bottom right corner, so it
  // is the furthest position still accepted.
  EXPECT_EQ(ops.hwwriteregion(637, 478, 3, 2, block.data()), 1);
  std::vector<uint16_t> back(6, 0);
  EXPECT_EQ(ops.hwreadregion(637, 478, 3, 2, back.data()), 1);
  EXPECT_EQ(back, block);
  ops.hwselectbuffer(1);
  EXPECT_EQ(ops.hwreadregion(637, 478, 3, 2, back.data()), 1);
  // The vector still held the block from the read before, so the zeros prove that the other buffer
  // was really read and that the write did not reach it.
  EXPECT_EQ(back, std::vector<uint16_t>(6, 0));
  // Rectangles outside the buffer are refused whole.
  EXPECT_EQ(ops.hwwriteregion(638, 478, 3, 2, block.data()), 0);
  EXPECT_EQ(ops.hwreadregion(-1, 0, 3, 2, back.data()), 0);
  EXPECT_EQ(ops.hwreadregion(0, 0, -3, 2, back.data()), 0);
  // Rows 479 and 480 are asked for and 479 is the last one, so a rectangle that starts inside is
  // refused as well.
  EXPECT_EQ(ops.hwreadregion(0, 479, 3, 2, back.data()), 0);
}

TEST_F(GlideTest, VertexConversion) {
  HWVertex v;
  v.x = 10.3f;
  v.y = 20.0f;
  v.depth = 0.25f;
  v.oow = 0.5f;
  v.colour = 0x80C04020;
  v.colour2 = 0xFFFFFFFF;
  v.u = 0.5f;
  v.v = 1.0f;
  const plat::GlideVertex g = GLIDEvertex(v);
  // 786432 is added to the coordinate. Floats of that size are a sixteenth apart, so 10.3 is
  // rounded to 10.3125 by the addition itself.
  EXPECT_EQ(g.x, 786442.3125f);  // snapped to a sixteenth
  EXPECT_EQ(g.y, 786452.0f);
  // The colour word holds alpha, red, green and blue from the top byte down: 0x80, 0xC0, 0x40 and
  // 0x20 become 128, 192, 64 and 32. The second colour is white here, so using it by mistake would
  // show.
  EXPECT_EQ(g.r, 192.0f);
  EXPECT_EQ(g.g, 64.0f);
  EXPECT_EQ(g.b, 32.0f);
  EXPECT_EQ(g.a, 128.0f);
  // Depth is scaled by 65536: 0.25 becomes 16384.
  EXPECT_EQ(g.ooz, 16384.0f);
  EXPECT_EQ(g.oow, 0.5f);
  // Texture coordinates are scaled to 255 and multiplied by oow: 0.5 x 255 x 0.5 = 63.75, and 1.0
  // x 255 x 0.5 = 127.5 for the other.
  EXPECT_EQ(g.sow, 63.75f);
  EXPECT_EQ(g.tow, 127.5f);
}

// Kept outside the fixture because the recorders are installed as plain function pointers and have
// no object to store into.
std::vector<std::vector<float>> drawn;

void recordtriangle(const plat::GlideVertex* a, const plat::GlideVertex* b, const plat::GlideVertex* c) {
  // Taking the added 786432 off again gives back the x of the engine's vertex, which identifies
  // the vertex. Small whole numbers survive this exactly, so the lists can be compared with ==.
  drawn.push_back({a->x - 786432.0f, b->x - 786432.0f, c->x - 786432.0f});
}
void recordline(const plat::GlideVertex* a, const plat::GlideVertex* b) {
  drawn.push_back({a->x - 786432.0f, b->x - 786432.0f});
}
void recordpoint(const plat::GlideVertex* a) { drawn.push_back({a->x - 786432.0f}); }

struct DrawCase {
  const char* name;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing.
  int32_t (*draw)(const BackEndOps&, const HWVertex*, const int32_t*);
  std::vector<std::vector<float>> expected;
};

class GlideDrawing : public GlideTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(GlideDrawing, SendsTheTrianglesLinesAndPointsInOrder) {
  // The recorders have to be in the module table before start(), since init looks up the entry
  // points when it loads the library.
  ASSERT_TRUE(plat::module_set_entry(plat::kGlideLibName, "_grDrawTriangle@12", plat::module_fn(recordtriangle)));
  ASSERT_TRUE(plat::module_set_entry(plat::kGlideLibName, "_grDrawLine@8", plat::module_fn(recordline)));
  ASSERT_TRUE(plat::module_set_entry(plat::kGlideLibName, "_grDrawPoint@4", plat::module_fn(recordpoint)));
  start();
  drawn.clear();
  // Vertex k sits at x = k; indices pick them out of order.
  HWVertex v[8];
  for (int k = 0; k < 8; ++k) v[k].x = static_cast<float>(k);
  // Position p names vertex 7 - p. An operation that ignored the indices would record 0, 1, 2
  // where 7, 6, 5 is expected.
  const int32_t indices[] = {7, 6, 5, 4, 3, 2, 1, 0};
  EXPECT_EQ(GetParam().draw(ops, v, indices), 1);
  EXPECT_EQ(drawn, GetParam().expected);
}

// The counts are primitives, not indices: two quads of a strip use six indices and two lines of a
// strip use three. Quads are split along the diagonal from their first corner. In a triangle strip
// the second triangle has its first two corners swapped, {5, 6, 4} instead of {6, 5, 4}, so that
// it keeps the winding of its neighbours and culling treats them alike.
INSTANTIATE_TEST_SUITE_P(
    Glide, GlideDrawing,
    ::testing::Values(
        DrawCase{"quad",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t*) {
                   return o.hwdrawquad(&v[0], &v[1], &v[2], &v[3]);
                 },
                 {{0, 1, 2}, {0, 2, 3}}},
        DrawCase{"quadlist", [](const BackEndOps& o, const HWVertex* v, const int32_t* i) { return o.hwdrawquadlist(2, v, i); },
                 {{7, 6, 5}, {7, 5, 4}, {3, 2, 1}, {3, 1, 0}}},
        DrawCase{"quadstrip",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t* i) { return o.hwdrawquadstrip(2, v, i); },
                 {{7, 6, 5}, {6, 4, 5}, {5, 4, 3}, {4, 2, 3}}},
        DrawCase{"triangle",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t*) { return o.hwdrawtriangle(&v[2], &v[1], &v[0]); },
                 {{2, 1, 0}}},
        DrawCase{"trianglelist",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t* i) { return o.hwdrawtrianglelist(2, v, i); },
                 {{7, 6, 5}, {4, 3, 2}}},
        DrawCase{"trianglestrip",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t* i) { return o.hwdrawtrianglestrip(3, v, i); },
                 {{7, 6, 5}, {5, 6, 4}, {5, 4, 3}}},
        DrawCase{"trianglefan",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t* i) { return o.hwdrawtrianglefan(3, v, i); },
                 {{7, 6, 5}, {7, 5, 4}, {7, 4, 3}}},
        DrawCase{"line", [](const BackEndOps& o, const HWVertex* v, const int32_t*) { return o.hwdrawline(&v[3], &v[4]); },
                 {{3, 4}}},
        DrawCase{"linelist",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t* i) { return o.hwdrawlinelist(2, v, i); },
                 {{7, 6}, {5, 4}}},
        DrawCase{"linestrip",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t* i) { return o.hwdrawlinestrip(2, v, i); },
                 {{7, 6}, {6, 5}}},
        DrawCase{"point", [](const BackEndOps& o, const HWVertex* v, const int32_t*) { return o.hwdrawpoint(&v[5]); },
                 {{5}}},
        DrawCase{"pointlist",
                 [](const BackEndOps& o, const HWVertex* v, const int32_t* i) { return o.hwdrawpointlist(2, v, i); },
                 {{7}, {6}}},
        DrawCase{"points", [](const BackEndOps& o, const HWVertex* v, const int32_t*) { return o.hwdrawpoints(2, v); },
                 {{0}, {1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlideTest, StatusAndTheNullWaitSlot) {
  start();
  // This operation is left null in the table, so callers have to test the slot before calling
  // through it.
  EXPECT_EQ(ops.hwwaitrender, nullptr);
  EXPECT_EQ(ops.hwstatus(1), 0);
  EXPECT_EQ(ops.hwstatus(2), 0);  // every fifo entry free
  glide_board().log.clear();
  EXPECT_EQ(ops.hwstatus(0), 0);
  // Query 0 goes to the board's idle call, and the cleared log shows that it makes no other.
  EXPECT_EQ(glide_board().log, std::vector<std::string>{"grSstIdle"});
}

// A quad of the engine's vertices over the whole window, in one colour.
void fullquad(const BackEndOps& o, uint32_t colour, float depth) {
  HWVertex v[4];
  // The corners run around the window in order, as the split into two triangles needs. The size is
  // fixed, so the quad fills the window in 640 x 480 modes only.
  const float xy[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
  for (int k = 0; k < 4; ++k) {
    v[k].x = xy[k][0];
    v[k].y = xy[k][1];
    v[k].depth = depth;
    v[k].oow = 1.0f;
    v[k].colour = colour;
  }
  o.hwdrawquad(&v[0], &v[1], &v[2], &v[3]);
}

TEST_F(GlideTest, SelectionFollowsTheSettingThroughToTheDisplay) {
  ASSERT_TRUE(plat::display_open(false));
  // The display gets its mode and a primary surface before the back end starts, so that the swap
  // further down has somewhere to present its frame.
  ASSERT_EQ(plat::display_set_mode(640, 480, 16, 0), plat::dd::ok);
  plat::SurfaceDesc desc;
  desc.primary = true;
  ASSERT_NE(plat::surface_create(desc), 0u);
  installbackends();
  ASSERT_NE(start3dbackend(BACKEND_GLIDE, BackEndDetectHooks{nullptr, nullptr}), nullptr);
  EXPECT_STREQ(active3d->name, "3Dfx Voodoo");
  EXPECT_EQ(get3ddevice(), BACKEND_GLIDE);
  EXPECT_EQ(glide_board().width, 640);
  EXPECT_EQ(glide_board().swaps, 0);
  // Frames are compared by difference, so whatever was presented during the setup does not matter.
  const uint32_t before = plat::display_presented().count;
  hwops.hwselectbuffer(2);
  hwops.hwsetstate(HWSTATE_CLEARCOLOUR, 0x00000080);
  hwops.hwclearbuffer();
  // Culling is switched off so that the winding of the quad cannot decide whether it is drawn.
  hwops.hwsetstate(HWSTATE_CULL, 0);
  // Full alpha passes the alpha test and, under the blend set with the video mode, replaces the
  // clear colour completely.
  fullquad(hwops, 0xFFFF0000, 0.5f);
  hwops.hwflushwindow();
  hwops.hwswapbuffers();
  EXPECT_EQ(glide_board().swaps, 1);
  const plat::PresentedFrame frame = plat::display_presented();
  EXPECT_EQ(frame.count, before + 1);
  uint16_t pixel = 0;
  // Steps down 240 rows by the frame's pitch and then 320 pixels of two bytes, to the middle of
  // the window.
  std::memcpy(&pixel, frame.pixels.data() + 240 * frame.pitch + 320 * 2, 2);
  // Pure red in 565. Had the quad been lost, the dark blue of the clear would be found here
  // instead.
  EXPECT_EQ(pixel, 0xF800);
  EXPECT_EQ(hwops.hwshutdown(), 1);
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 0);
}

TEST_F(GlideTest, AMissingModuleOrEntryEndsOnSoftware) {
  installbackends();
  ASSERT_TRUE(plat::module_remove(plat::kGlideLibName));
  EXPECT_EQ(start3dbackend(BACKEND_GLIDE, BackEndDetectHooks{nullptr, nullptr}), nullptr);
  EXPECT_EQ(active3d, nullptr);
  EXPECT_EQ(get3ddevice(), BACKEND_SOFTWARE);
  plat::module_reset();
  // One missing drawing entry is enough to give up the back end at selection time, long before a
  // point would be drawn.
  ASSERT_TRUE(plat::module_set_entry(plat::kGlideLibName, "_grDrawPoint@4", nullptr));
  EXPECT_EQ(start3dbackend(BACKEND_GLIDE, BackEndDetectHooks{nullptr, nullptr}), nullptr);
  EXPECT_EQ(get3ddevice(), BACKEND_SOFTWARE);
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 0);
  plat::module_reset();
  // The third way to fail: the library is complete but finds no board. Selection again answers
  // null and leaves nothing loaded.
  glide_board().boards = 0;
  EXPECT_EQ(start3dbackend(BACKEND_GLIDE, BackEndDetectHooks{nullptr, nullptr}), nullptr);
  EXPECT_EQ(plat::module_loads(plat::kGlideLibName), 0);
}

}  // namespace
