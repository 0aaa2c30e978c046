// Texture pages: slots and creation flags, page chains by 256-column bands,
// texture coordinates, the key fix-up, uploads on bind, the shared
// shape-file list, and the page images the recording back end received.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_paths.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "mkdata/shape_writer.h"
#include "object_fixture.h"
#include "recording_backend.h"

namespace {

namespace fs = std::filesystem;
using gfxtest::callsof;
using gfxtest::recorder;

// A shape to be written at column x and row y of its page. A column of 256 or more belongs to a
// later page of the chain.
struct Placed {
  const char* tag;
  int32_t x, y, width, height;
  uint8_t index;  // every pixel; 255 is transparent
};

class TexturePages : public gfxtest::ObjectFilesTest {
 protected:
  void SetUp() override {
    ObjectFilesTest::SetUp();
    resetwindows();
    ASSERT_EQ(initrow(), 1);
    // The recorder goes in before active3d is handed to TXPReset, so that the pages talk to it and
    // their calls can be counted.
    gfxtest::installrecorder();
    PAInit();
    TXPReset(active3d);
  }
  void TearDown() override {
    // The texture manager is switched off while the recorder is still in place, and only then is
    // the recorder removed.
    TXPReset(nullptr);
    PAInit();
    resetwindows();
    gfxtest::removerecorder();
    ObjectFilesTest::TearDown();
  }
  // Writes a shape file of 8-bit shapes at their page positions; the first
  // shape's top-left pixel is index 1 so that shapes are told apart.
  void writefile(const std::string& name, const std::vector<Placed>& placed) {
    std::vector<mkdata::MkShape> shapes;
    for (const Placed& p : placed) {
      mkdata::MkShape s;
      s.tag = p.tag;
      s.width = p.width, s.height = p.height;
      s.posx = p.x, s.posy = p.y;
      // The marker pixel is left out for index 255, so a transparent shape has no opaque pixel at
      // all.
      s.rows = mkdata::mk_shape_rows(SHAPE_8, p.width, p.height, [&](int32_t x, int32_t y) {
        return x == 0 && y == 0 && p.index != 255 ? 1u : p.index;
      });
      shapes.push_back(s);
    }
    ASSERT_TRUE(mkdata::mk_write_shape_file(dir.path() / (name + ".fsh"), shapes, mkdata::MkPack::none));
  }
  // The file joins the current page. TXPCreatePage makes its new page current, so a load straight
  // after it lands there; for an older page call TXPSelectPage first.
  uint8_t* load(const std::string& name, const std::vector<Placed>& placed) {
    writefile(name, placed);
    return TXPLoadShapeFile(name.c_str(), MEM_VMM);
  }
  // Counts from the start of the test or from the last time that the recorder's calls were
  // cleared.
  static int32_t downloads() { return static_cast<int32_t>(callsof("hwdownloadtexture").size()); }
};

// ---- creation ------------------------------------------------------------------------

struct CreateCase {
  // The name becomes part of the test's name. The creation value is the input, and flags and
  // format are what the page must hold afterwards.
  const char* name;
  uint32_t creation;
  uint32_t flags;
  int32_t format;
};
class CreatePage : public TexturePages, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreatePage, FlagsAndFormat) {
  const int32_t slot = TXPCreatePage("PAGENAME9", GetParam().creation);
  // Slots are handed out from 0, and the fixture has just reset them.
  ASSERT_EQ(slot, 0);
  const TexturePage& p = texturepages[slot];
  EXPECT_EQ(p.flags, GetParam().flags);
  EXPECT_EQ(p.format, GetParam().format);
  // The name is cut to eight characters and compared by length, so the check does not rely on a
  // terminator.
  EXPECT_EQ(std::string(p.name, 8), "PAGENAME");
  EXPECT_EQ(p.width, 256);
  // Before a build the scale is 1 / width. A build replaces it with 1 / (width - 1), as the tests
  // further down check.
  EXPECT_EQ(p.uscale, 1.0f / 256);
  EXPECT_EQ(p.chainlength, 1);
  EXPECT_EQ(texturepagestate.current, 0);
  EXPECT_EQ(texturepagestate.currentlevel, 0);
}
// Rows one and two differ in bit 0x02 alone, which brings TXP_KEEP. Rows two and three differ in
// 0x40 alone, which changes the format from 565 to 1555.
const CreateCase kCreates[] = {
    {"OwnColoursBuilt1555", 0x4C, TXP_USED | TXP_BUILD | TXP_OWNCOLOURS, HWFMT_1555},
    {"KeepingTheWindow", 0x4E, TXP_USED | TXP_BUILD | TXP_OWNCOLOURS | TXP_KEEP, HWFMT_1555},
    {"Format565", 0x0E, TXP_USED | TXP_BUILD | TXP_OWNCOLOURS | TXP_KEEP, HWFMT_565},
    {"Format4444Shown", 0x30, TXP_USED | TXP_SHOW, HWFMT_4444},
    {"Plain", 0x00, TXP_USED, HWFMT_565},
};
INSTANTIATE_TEST_SUITE_P(Flags, CreatePage, ::testing::ValuesIn(kCreates),
                         [](const ::testing::TestParamInfo<CreateCase>& i) { return std::string(i.param.name); });

TEST_F(TexturePages, FortyNinthPageIsRefused) {
  for (int32_t i = 0; i < TXP_SLOTS; ++i) ASSERT_EQ(TXPCreatePage("p", 0), i);
  EXPECT_EQ(TXPCreatePage("extra", 0), -1);
  // A refused page leaves the current page as it was.
  EXPECT_EQ(texturepagestate.current, TXP_SLOTS - 1);
}

TEST_F(TexturePages, ChainIsNotExtendedWhenEverySlotIsTaken) {
  const int32_t wide = TXPCreatePage("wide", 0x4C);
  // The file is loaded before the slots are filled, because each TXPCreatePage makes another page
  // current. The shape at column 300 would need a second page.
  load("wide", {{"left", 0, 0, 8, 8, 7}, {"rght", 300, 0, 8, 8, 9}});
  // Starts at 1, as the wide page holds slot 0.
  for (int32_t i = 1; i < TXP_SLOTS; ++i) ASSERT_EQ(TXPCreatePage("fill", 0), i);
  TXPSelectPage(wide);
  TXPUploadIfDirty();
  // A next of 0 means the end of the chain. With no slot left the page is still built, but from
  // its first band alone.
  EXPECT_EQ(texturepages[wide].next, 0);
  EXPECT_EQ(texturepages[wide].chainlength, 1);
  EXPECT_EQ(callsof("hwalloctexture").size(), 1u);
  EXPECT_EQ(texturepages[1].flags, TXP_USED);  // the other pages are untouched
}

// ---- building ------------------------------------------------------------------------

TEST_F(TexturePages, ShapesWithinTheFirstBandBuildOnePage) {
  const int32_t slot = TXPCreatePage("one", 0x4C);
  // The extents are 70 + 30 = 100 columns and 20 + 80 = 100 rows, and both round up to 128, the
  // next power of two.
  load("one", {{"aaaa", 0, 0, 60, 40, 7}, {"bbbb", 70, 20, 30, 80, 9}});  // extent 100
  TXPUploadIfDirty();
  const TexturePage& p = texturepages[slot];
  EXPECT_EQ(p.width, 128);
  EXPECT_EQ(p.height, 128);
  EXPECT_FLOAT_EQ(p.uscale, 1.0f / 127);
  EXPECT_EQ(p.next, 0);
  EXPECT_EQ(p.chainlength, 1);
  // A build clears TXP_BUILD and sets TXP_LOADED. The window is gone as well, since 0x4C does not
  // ask to keep it.
  EXPECT_EQ(p.flags & (TXP_BUILD | TXP_LOADED | TXP_HASWINDOW), TXP_LOADED);
  EXPECT_EQ(p.window, nullptr);
  const auto allocs = callsof("hwalloctexture");
  ASSERT_EQ(allocs.size(), 1u);
  EXPECT_EQ(allocs[0]->args, (std::vector<int64_t>{128, 128, HWFMT_1555, 0, 0}));
  EXPECT_EQ(downloads(), 1);
  // Two bytes for each texel.
  EXPECT_EQ(texturepagestate.memory, 128 * 128 * 2);
}

TEST_F(TexturePages, ShapeAtColumn300StartsASecondPageLinkedAsLevelTwo) {
  const int32_t slot = TXPCreatePage("two", 0x4C);
  load("two", {{"left", 0, 0, 20, 20, 7}, {"rght", 300, 0, 16, 16, 9}});
  TXPUploadAll();
  const TexturePage& first = texturepages[slot];
  ASSERT_NE(first.next, 0);
  const TexturePage& second = texturepages[first.next];
  EXPECT_EQ(first.chainlength, 2);
  EXPECT_EQ(first.width, 32);
  EXPECT_EQ(second.xorigin, 256);
  // The shape starts at 300 - 256 = 44 within its own page and ends at 60, which rounds up to 64.
  EXPECT_EQ(second.width, 64);  // column 44 + 16
  EXPECT_EQ(second.next, 0);
  EXPECT_NE(second.texture, first.texture);
  // The shape's level and coordinates come from the second page.
  const uint8_t* right = getshape(TXPPageFile(slot, 0), 1);
  // Levels count from 1 along the chain. Coordinates aim at the middle of a texel, hence the 0.5,
  // and are relative to the shape's own page: U starts from column 44, not 300.
  EXPECT_EQ(TXPShapeLevel(right), 2);
  EXPECT_FLOAT_EQ(TXPShapeU(right, 0), (44 + 0.5f) / 63);
  EXPECT_FLOAT_EQ(TXPShapeV(right, 2), (0 + 2 + 0.5f) / 63);
  // Binding level 2 binds the second page's texture.
  recorder().calls.clear();
  // Levels are counted from the current page, which is still the first one of the chain.
  TXPBindLevel(2);
  ASSERT_EQ(callsof("hwsetstate").size(), 1u);
  EXPECT_EQ(callsof("hwsetstate")[0]->args[1], static_cast<int64_t>(reinterpret_cast<uintptr_t>(second.texture)));
  // Currentlevel holds the slot of the bound page and not the level number that was passed in.
  EXPECT_EQ(texturepagestate.currentlevel, first.next);
}

TEST_F(TexturePages, LevelTwoShapeAtColumnTenUsesTheSecondPagesScale) {
  TXPCreatePage("u", 0x4C);
  load("u", {{"near", 0, 0, 8, 8, 7}, {"far1", 266, 0, 100, 10, 9}});
  TXPUploadIfDirty();
  const uint8_t* far = getshape(TXPPageFile(texturepagestate.current, 0), 1);
  // Column 266 is column 10 of the second page, which ends at 10 + 100 = 110 and so is 128 wide.
  // The first page holds only eight columns of shape, so its scale would give a different U.
  EXPECT_FLOAT_EQ(TXPShapeU(far, 0), (10 + 0.5f) / (128 - 1));
}

TEST_F(TexturePages, LevelZeroAlwaysUnbinds) {
  TXPCreatePage("z", 0x4C);
  TXPBindLevel(0);
  TXPBindLevel(0);
  const auto states = callsof("hwsetstate");
  // The second call is sent too, although nothing was bound. Level 0 is not skipped as a repeat.
  ASSERT_EQ(states.size(), 2u);
  for (const auto* s : states) EXPECT_EQ(s->args, (std::vector<int64_t>{HWSTATE_TEXTURE, 0}));
}

TEST_F(TexturePages, KeyFixUpMakesUncoveredTexelsTheKeyAndCoveredOpaque) {
  // The key has to be set before the upload, as the fix-up happens while the page is built.
  TXPSetKeyColour(0x1234);
  TXPCreatePage("key", 0x4C);
  load("key", {{"blok", 0, 0, 4, 4, 7}, {"hole", 0, 4, 4, 2, 255}});
  TXPUploadIfDirty();
  ASSERT_EQ(recorder().textures.size(), 1u);
  const gfxtest::RecordedTexture& t = *recorder().textures[0];
  ASSERT_EQ(t.width, 8);
  // Puts a 16-bit texel together from two bytes, low byte first. In the 1555 format its top bit is
  // the opacity.
  auto texel = [&](int32_t x, int32_t y) {
    return static_cast<uint16_t>(t.pixels[2 * (y * 8 + x)] | t.pixels[2 * (y * 8 + x) + 1] << 8);
  };
  EXPECT_EQ(texel(1, 1) & 0x8000, 0x8000);
  EXPECT_EQ(texel(0, 0) & 0x8000, 0x8000);
  // Column 5 is past the four columns of the shapes. Row 5 in the next check is inside the second
  // shape, whose pixels are all 255, and both cases must end up as the key.
  EXPECT_EQ(texel(5, 1), 0x1234);  // no shape
  EXPECT_EQ(texel(1, 5), 0x1234);  // transparent pixels of a shape
}

TEST_F(TexturePages, ChangedShapeIsUploadedOnlyOnTheNextBind) {
  TXPCreatePage("dyn", 0x4E);  // keeps its window
  uint8_t* file = load("dyn", {{"card", 0, 0, 16, 16, 7}});
  TXPUploadIfDirty();
  EXPECT_EQ(downloads(), 1);
  TXPBindLevel(1);
  EXPECT_EQ(downloads(), 1);
  uint8_t* card = getshape(file, 0);
  std::fill(shapepixels(card), shapepixels(card) + 16 * 16, uint8_t{9});
  // Copying the changed pixels only marks the page dirty. The next bind does the download and
  // clears the mark, so the bind after that sends nothing.
  TXPCopyShape(card);
  EXPECT_EQ(downloads(), 1);
  TXPBindLevel(1);
  EXPECT_EQ(downloads(), 2);
  TXPBindLevel(1);
  EXPECT_EQ(downloads(), 2);
}

TEST_F(TexturePages, FailedAllocationDownloadsNothingAndBindsNothing) {
  // With no budget the recorder refuses each texture.
  recorder().texturebudget = 0;
  TXPCreatePage("none", 0x4E);
  load("none", {{"card", 0, 0, 16, 16, 7}});
  TXPUploadIfDirty();
  EXPECT_EQ(downloads(), 0);
  // Even a dirty page must not download without a texture, and binding it has to set texture 0
  // instead of leaving the previous one in place.
  TXPMarkDirty();
  TXPBindLevel(1);
  EXPECT_EQ(downloads(), 0);
  EXPECT_EQ(callsof("hwsetstate").back()->args, (std::vector<int64_t>{HWSTATE_TEXTURE, 0}));
}

TEST_F(TexturePages, Format4444PagesAreConvertedOnDownload) {
  TXPCreatePage("alpha", 0x24);  // build, format 7
  load("alpha", {{"spot", 0, 0, 2, 2, 255}, {"dot1", 2, 0, 2, 2, 7}});
  TXPUploadIfDirty();
  ASSERT_EQ(recorder().textures.size(), 1u);
  const gfxtest::RecordedTexture& t = *recorder().textures[0];
  EXPECT_EQ(t.format, HWFMT_4444);
  auto texel = [&](int32_t x, int32_t y) {
    return static_cast<uint16_t>(t.pixels[2 * (y * t.width + x)] | t.pixels[2 * (y * t.width + x) + 1] << 8);
  };
  EXPECT_EQ(texel(0, 0), 0);  // transparent
  // Palette entry 7 converted: alpha full, each channel's top four bits.
  const uint32_t c = currentpalette[7];
  // Each channel keeps its upper four bits, so a red of 0xAB would become 0xA. The texel checked
  // is (3, 1), because (2, 0) is the marker pixel of that shape.
  const uint16_t want = static_cast<uint16_t>(0xF000 | ((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 | ((c >> 4) & 0xF));
  EXPECT_EQ(texel(3, 1), want);
}

TEST_F(TexturePages, FreeingAPageFreesItsWholeChainAndRenumbersTheList) {
  // Pages share one list of files, and each page owns a run of it given by firstfile and
  // filecount. Adding or removing a file shifts the runs behind it, so the start indices have to
  // be corrected each time.
  const int32_t a = TXPCreatePage("a", 0x4C);
  load("a1", {{"left", 0, 0, 8, 8, 7}, {"rght", 400, 0, 8, 8, 9}});
  const int32_t b = TXPCreatePage("b", 0x4C);
  uint8_t* b1 = load("b1", {{"bbbb", 0, 0, 8, 8, 7}});
  TXPSelectPage(a);
  load("a2", {{"more", 8, 0, 8, 8, 7}});
  // A new page's entries start at the front: the list is b1, a1, a2.
  EXPECT_EQ(texturepages[a].firstfile, 1);
  EXPECT_EQ(texturepages[a].filecount, 2);
  EXPECT_EQ(texturepages[b].firstfile, 0);
  const int32_t c = TXPCreatePage("c", 0x4C);
  uint8_t* c1 = load("c1", {{"cccc", 0, 0, 8, 8, 7}});  // c1, b1, a1, a2
  TXPSelectPage(b);
  uint8_t* b2 = load("b2", {{"bbb2", 8, 0, 8, 8, 7}});  // c1, b1, b2, a1, a2
  // The file b2 goes in behind b1, in the middle of the list, which moves the run of page a from 2
  // to 3.
  EXPECT_EQ(texturepages[a].firstfile, 3);
  TXPUploadAll();
  const int32_t second = texturepages[a].next;
  ASSERT_NE(second, 0);
  // The linked page points at the same run of files as the page that heads the chain.
  EXPECT_EQ(texturepages[second].firstfile, 3);
  TXPSelectPage(a);
  // Freeing removes a1 and a2 from the list, and the runs of b and c must still find their files.
  // As page a was current, there is no current page afterwards.
  TXPFreePage(a);
  EXPECT_EQ(texturepages[a].flags, 0u);
  EXPECT_EQ(texturepages[second].flags, 0u);
  EXPECT_EQ(TXPPageFile(c, 0), c1);
  EXPECT_EQ(TXPPageFile(b, 0), b1);
  EXPECT_EQ(TXPPageFile(b, 1), b2);
  EXPECT_EQ(texturepagestate.current, -1);
  // Both freed slots are free again.
  EXPECT_EQ(TXPCreatePage("d", 0), a);
  // Free slots are reused from the lowest up, so the head's slot comes back first and the linked
  // page's slot second.
  EXPECT_EQ(TXPCreatePage("e", 0), second);
}

TEST_F(TexturePages, DisabledManagerLoadsAndRegistersButTouchesNoTexture) {
  // A null back end turns the texture work off. The recorder stays installed, so a call that still
  // reached it would show.
  TXPReset(nullptr);
  const int32_t range = PADefineRange("r", 0, 99);
  PASelectRange(range);
  TXPCreatePage("off", 0x04);  // built from its files, palette shared
  ASSERT_NE(load("off", {{"aaaa", 0, 0, 8, 8, 7}}), nullptr);
  // Loading has counted the file's colours for the selected range, as this page does not have
  // colours of its own.
  EXPECT_NE(paletteranges[range].histograms, nullptr);
  recorder().calls.clear();
  TXPUploadAll();
  TXPBindLevel(1);
  TXPAllocTexture(64, 64);
  EXPECT_TRUE(recorder().calls.empty());
  // The palette ranges were still built.
  EXPECT_EQ(paletteranges[range].flags & PAR_BUILT, PAR_BUILT);
}

TEST_F(TexturePages, OwnColoursAreNotRegistered) {
  const int32_t range = PADefineRange("r", 0, 99);
  PASelectRange(range);
  TXPCreatePage("own", 0x4C);
  load("own", {{"aaaa", 0, 0, 8, 8, 7}});
  // The counterpart of the test above: same range and same shape, but 0x4C gives the page its own
  // colours, so no histograms are made for the range.
  EXPECT_EQ(paletteranges[range].histograms, nullptr);
}

TEST_F(TexturePages, AllocatedImagePageTakesItsSizeAndScales) {
  TXPCreatePage("img", 0x00);
  TXPAllocTexture(64, 32);
  const TexturePage& p = texturepages[0];
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 32);
  // An allocated page scales by 1 / height, here 1 / 32, and not by 1 / (height - 1) as a built
  // page does.
  EXPECT_FLOAT_EQ(p.vscale, 1.0f / 32);
  EXPECT_EQ(p.flags & TXP_LOADED, TXP_LOADED);
  writefile("pic", {{"pict", 5, 6, 64, 32, 7}});
  uint8_t* file = loadshapefile("pic", MEM_VMM);
  ASSERT_NE(file, nullptr);
  uint8_t* shape = getshape(file, 0);
  TXPLoadImage(shape);
  // The file places the shape at column 5, and TXPLoadImage moves it to 0 in the caller's own
  // data.
  EXPECT_EQ(shapeposx(shape), 0);
  EXPECT_EQ(downloads(), 1);
  // The file came from loadshapefile and not through the page, so the test frees it.
  freeblock(file);
}

TEST_F(TexturePages, AddedImagesDrawAtTheirPositionsIntoAKeptPage) {
  TXPSetKeyColour(0x1234);
  TXPCreatePage("add", 0x4E);  // keeps its window
  TXPAllocTexture(16, 16);
  writefile("first", {{"one_", 0, 0, 4, 4, 7}});
  // The second file carries two shapes, yet it adds just one download: TXPAddImage takes a whole
  // file and uploads once at the end.
  writefile("second", {{"two_", 8, 8, 4, 4, 9}, {"gap_", 0, 12, 4, 4, 255}});
  uint8_t* first = loadshapefile("first", MEM_VMM);
  uint8_t* second = loadshapefile("second", MEM_VMM);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  TXPAddImage(first);
  TXPAddImage(second);
  EXPECT_EQ(downloads(), 2);
  ASSERT_EQ(recorder().textures.size(), 1u);
  const gfxtest::RecordedTexture& t = *recorder().textures[0];
  ASSERT_EQ(t.width, 16);
  auto texel = [&](int32_t x, int32_t y) {
    return static_cast<uint16_t>(t.pixels[2 * (y * 16 + x)] | t.pixels[2 * (y * 16 + x) + 1] << 8);
  };
  // This holds because 0x4E keeps the window: the second image is drawn over the page as the first
  // one left it, and both downloads go to the same texture.
  EXPECT_EQ(texel(1, 1) & 0x8000, 0x8000);  // the first image stays in the kept page
  EXPECT_EQ(texel(9, 9) & 0x8000, 0x8000);  // the second lands at its position
  EXPECT_EQ(texel(5, 5), 0x1234);           // nothing drawn there, fixed up twice: still the key
  EXPECT_EQ(texel(1, 13), 0x1234);          // transparent pixels leave the page empty
  EXPECT_NE(texel(1, 1), texel(9, 9));      // indices 7 and 9 give different colours
  freeblock(second);
  freeblock(first);
}

// ---- page images --------------------------------------------------------------------
//
// A page of four shapes in both 16-bit formats, as downloaded. Set
// ZEBOR_UPDATE_GOLDEN=1 to write the images again (only on purpose).

struct GoldenCase {
  const char* name;
  uint32_t creation;
};
class PageImage : public TexturePages, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(PageImage, MatchesItsGoldenImage) {
  // A fixed key keeps the uncovered texels the same from run to run.
  TXPSetKeyColour(0x0000);
  TXPCreatePage("gold", GetParam().creation);
  // Besides two plain shapes there is one at an odd column with an odd size, and one that is
  // wholly transparent.
  load("gold", {{"a000", 0, 0, 24, 10, 3}, {"b000", 24, 0, 8, 30, 40}, {"c000", 3, 12, 17, 17, 200},
                {"d000", 40, 33, 20, 20, 255}});
  TXPUploadIfDirty();
  ASSERT_EQ(recorder().textures.size(), 1u);
  const std::vector<uint8_t>& got = recorder().textures[0]->pixels;
  const fs::path file =
      fs::path(ZEBOR_SOURCE_DIR) / "tests" / "graphics" / "golden" / (std::string("texpage_") + GetParam().name + ".bin");
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    // The file is read back just below, so a run that updates the images compares them with what
    // it has just written and cannot find a difference.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
  }
  std::ifstream in(file, std::ios::binary);
  // The extra brackets keep this from being parsed as a function declaration. A file that cannot
  // be opened gives an empty vector, and the comparison then fails.
  const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compared inside EXPECT_TRUE so that a failure reports the two sizes and not the bytes.
  EXPECT_TRUE(got == want) << file << " differs (" << got.size() << " vs " << want.size() << " bytes)";
}
// The name also picks the file, for example texpage_1555.bin.
const GoldenCase kGolden[] = {{"1555", 0x4C}, {"565", 0x0C}, {"4444", 0x2C}};
INSTANTIATE_TEST_SUITE_P(Formats, PageImage, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) { return std::string("Format") + i.param.name; });

}  // namespace
