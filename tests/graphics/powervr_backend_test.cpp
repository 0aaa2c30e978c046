// The PowerVR back end over the "sgl.dll" module and the headless display,
// with the engine's window thread answering its messages: loading and
// refusal, the capability record, the mode table, the video mode, textures
// and the node pool, tiles, the clear, flush, swap and status, locks and
// region copies, batching of the drawing calls, and selection end to end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "graphics/backend.h"
#include "graphics/headless_modes.h"
#include "graphics/powervr/powervr.h"
#include "graphics/powervr/twiddle.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/sgl.h"

namespace {


namespace sgl = plat::sgl;

std::vector<std::string> g_messages;
void keepmessage(int32_t, const char* text) { g_messages.emplace_back(text); }

class PowerVRTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    plat::display_reset();
    plat::module_reset();
    plat::sgl_reset();
    PVRReset();
    offer565modes();
    g_messages.clear();
    ASSERT_NE(initwindow(640, 480, 0), 0u);
    ops = POWERVROps();
  }
  void TearDown() override {
    PVRReset();
    resetbackends();
    closemainwindow();
    plat::display_reset();
    plat::sgl_reset();
    plat::module_reset();
    stoptimer();
    plat::clock_shutdown();
  }
  // Started in mode 1 with two colour buffers.
  void start() {
    ASSERT_EQ(ops.hwinit(), 1);
    ASSERT_EQ(ops.hwsetvideomode(1, 2, 1), 1);
  }
  static HWVertex vertex(float x, float y, uint32_t colour, float u = 0, float v = 0) {
    HWVertex h;
    h.x = x;
    h.y = y;
    h.oow = 1.0f;
    h.colour = colour;
    h.u = u;
    h.v = v;
    return h;
  }
  void fullquad(uint32_t colour) {
    const HWVertex v[4] = {vertex(0, 0, colour), vertex(640, 0, colour), vertex(640, 480, colour),
                           vertex(0, 480, colour)};
    ops.hwdrawquad(&v[0], &v[1], &v[2], &v[3]);
  }
  BackEndOps ops{};
};

TEST_F(PowerVRTest, TheCapabilityRecord) {
  const BackEndCaps* caps = ops.hwdescribe();
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps->tag, 0x50575652u);
  EXPECT_EQ(caps->recordsize, 128u);
  EXPECT_EQ(caps->version, 100u);
  EXPECT_EQ(caps->features, 0x01FF);
  const uint32_t sizes[7] = {16, 256, 16, 16, 256, 16, 32};
  EXPECT_EQ(std::memcmp(caps->texturesizes, sizes, sizeof sizes), 0);
  ASSERT_EQ(caps->formatcount, 7u);
  EXPECT_EQ(std::vector<uint8_t>(caps->formatmap, caps->formatmap + 7), (std::vector<uint8_t>{0, 0, 0, 3, 3, 5, 6}));
  EXPECT_EQ(caps->secondcount, 4u);
  EXPECT_EQ(caps->modecount, 0u);
  EXPECT_EQ(caps->modes, nullptr);
  ASSERT_EQ(caps->extracount, 10u);
  EXPECT_EQ(std::vector<int32_t>(caps->extra, caps->extra + 10),
            (std::vector<int32_t>{0, -1, 3, 3, 3, 2, 3, 7, -1, 2}));
  EXPECT_STREQ(caps->name, "NEC PowerVR");
}

struct LoadCase {
  const char* name;
  void (*arrange)();
  int32_t detect;
  int32_t init;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class PowerVRLoad : public PowerVRTest, public ::testing::WithParamInterface<LoadCase> {};

// Without its library, or with one entry point missing, the back end is
// neither detected nor started, and no load is left behind.
TEST_P(PowerVRLoad, DetectAndInitAnswerTogether) {
  GetParam().arrange();
  EXPECT_EQ(ops.hwdetect(), GetParam().detect);
  EXPECT_EQ(plat::module_loads(plat::kSglLibName), 0);
  EXPECT_EQ(ops.hwinit(), GetParam().init);
  EXPECT_EQ(plat::module_loads(plat::kSglLibName), GetParam().init);
}

INSTANTIATE_TEST_SUITE_P(
    Library, PowerVRLoad,
    ::testing::Values(LoadCase{"Present", [] {}, 100, 1},
                      LoadCase{"Removed", [] { plat::module_remove(plat::kSglLibName); }, 0, 0},
                      LoadCase{"EntryMissing",
                               [] { plat::module_set_entry(plat::kSglLibName, "sgltri_shadow", nullptr); }, 0, 0}),
    [](const ::testing::TestParamInfo<LoadCase>& i) { return std::string(i.param.name); });

// The table keeps RGB modes of 16 and 32 bits of which two frames fit in
// video memory: 640 x 480 x 16 and 800 x 600 x 16 in entries 1 and 2, the
// others after them; no 24-bit mode.
TEST_F(PowerVRTest, TheModeTable) {
  plat::DisplayCaps caps;
  caps.videomemory = 4u << 20;
  plat::headless_display_caps(caps);
  std::vector<plat::DisplayModeDesc> modes;
  auto mode = [&](int32_t w, int32_t h, int32_t bpp, int32_t depth) {
    plat::DisplayModeDesc m;
    m.width = w;
    m.height = h;
    m.bpp = bpp;
    m.depth = depth;
    modes.push_back(m);
  };
  mode(320, 240, 8, 8);
  mode(800, 600, 16, 16);
  mode(640, 480, 24, 24);
  mode(640, 480, 16, 15);
  mode(640, 480, 32, 32);
  mode(1024, 768, 32, 32);  // 3 MB a frame: one frame fits
  mode(640, 480, 16, 16);
  plat::headless_display_modes(modes);
  ASSERT_EQ(ops.hwinit(), 1);
  int32_t count = 0;
  const int32_t* t = PVRmodetable(&count);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(count, 5);
  const std::vector<int32_t> expected = {0,   0,   0,  0,          0,  0,  //
                                         640, 480, 16, HWFMT_565,  6,  6,  //
                                         800, 600, 16, HWFMT_565,  4,  4,  //
                                         640, 480, 15, HWFMT_1555, 6,  6,  //
                                         640, 480, 32, HWFMT_X888, 3,  3};
  EXPECT_EQ(std::vector<int32_t>(t, t + 30), expected);
  EXPECT_FALSE(plat::display_is_open());  // the probing device was closed again
}

TEST_F(PowerVRTest, ThePresetEntriesStandWhenTheDisplayOffersNeither) {
  plat::DisplayModeDesc m;
  m.width = 320;
  m.height = 200;
  m.bpp = 16;
  m.depth = 16;
  plat::headless_display_modes(std::vector<plat::DisplayModeDesc>{m});
  ASSERT_EQ(ops.hwinit(), 1);
  int32_t count = 0;
  const int32_t* t = PVRmodetable(&count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::vector<int32_t>(t + 6, t + 18), (std::vector<int32_t>{640, 480, 16, 4, 1, 1, 800, 600, 16, 4, 1, 1}));
  EXPECT_EQ(t[18], 320);
}

TEST_F(PowerVRTest, TheVideoModeOpensTheDisplayOnTheWindowThread) {
  const MsgHandler before = getmsghandler(1124);
  start();
  const PVRStatus s = PVRstatus();
  EXPECT_TRUE(s.displayopen);
  EXPECT_EQ(s.colourmode, sgl::colour16);
  EXPECT_EQ(plat::sgl_board().width, 640);
  EXPECT_EQ(plat::sgl_board().height, 480);
  ASSERT_FALSE(plat::display_mode_log().empty());
  EXPECT_EQ(plat::display_mode_log().back().width, 640);
  EXPECT_EQ(plat::display_mode_log().back().bpp, 16);
  EXPECT_NE(plat::surface_back_buffer(plat::display_primary()), 0u);
  // Three colour buffers: the device has room for one back buffer only,
  // so the surfaces are made with one.
  EXPECT_EQ(ops.hwsetvideomode(1, 3, 1), 1);
  EXPECT_NE(plat::surface_back_buffer(plat::display_primary()), 0u);
  EXPECT_EQ(ops.hwsetvideomode(0, 2, 1), 0);
  EXPECT_EQ(ops.hwsetvideomode(99, 2, 1), 0);
  EXPECT_EQ(ops.hwshutdown(), 1);
  EXPECT_FALSE(plat::display_is_open());
  EXPECT_EQ(plat::module_loads(plat::kSglLibName), 0);
  EXPECT_EQ(getmsghandler(1124), before);  // the displaced handler is back
}

TEST_F(PowerVRTest, NoMainWindowAnswersZeroWithResult1400) {
  closemainwindow();
  ASSERT_EQ(ops.hwinit(), 1);
  EXPECT_EQ(ops.hwsetvideomode(1, 2, 1), 0);
  EXPECT_EQ(PVRstatus().result, 1400);
  EXPECT_FALSE(PVRstatus().displayopen);
}

// A host table whose handler service enters nothing: the window thread
// never answers, and the bounded wait ends the operation in failure.
TEST_F(PowerVRTest, AWindowThreadThatDoesNotAnswerEndsInFailure) {
  PVRHostServices host{};
  host.mainwindow = [] { return static_cast<uintptr_t>(getmainwindow()); };
  host.registerhandler = [](uint32_t, void (*)()) { return int32_t{1}; };
  host.message = keepmessage;
  ASSERT_EQ(ops.hwsetstate(19, reinterpret_cast<uintptr_t>(&host)), 1);
  PVRsetwaitlimit(20);
  ASSERT_EQ(ops.hwinit(), 1);
  EXPECT_EQ(ops.hwsetvideomode(1, 2, 1), 0);
  EXPECT_FALSE(PVRstatus().displayopen);
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back(), "POWERVR - the window thread did not answer.\n");
}

struct AllocCase {
  const char* name;
  int32_t width, height, format, mipmap;
  bool made;
  int32_t maptype;
};

void PrintTo(const AllocCase& c, std::ostream* os) { *os << c.name; }

class PowerVRAlloc : public PowerVRTest, public ::testing::WithParamInterface<AllocCase> {};

TEST_P(PowerVRAlloc, SizesFormatsAndMapTypes) {
  ASSERT_EQ(ops.hwinit(), 1);
  const AllocCase& c = GetParam();
  auto* node = static_cast<PVRTextureNode*>(ops.hwalloctexture(c.width, c.height, c.format, 0, c.mipmap));
  ASSERT_EQ(node != nullptr, c.made);
  EXPECT_EQ(plat::sgl_board().textures, c.made ? 1 : 0);
  if (node == nullptr) return;
  EXPECT_EQ(node->maptype, c.maptype);
  EXPECT_EQ(32 << node->sizecode, c.width);
  EXPECT_EQ(node->format, c.format);
  EXPECT_GT(node->name, 0);
}

INSTANTIATE_TEST_SUITE_P(Textures, PowerVRAlloc,
                         ::testing::Values(AllocCase{"NotSquare64x32", 64, 32, HWFMT_565, 0, false, 0},
                                           AllocCase{"Square256Format4", 256, 256, HWFMT_565, 0, true, 0},
                                           AllocCase{"TooSmall16", 16, 16, HWFMT_565, 0, false, 0},
                                           AllocCase{"NotAPowerOfTwo96", 96, 96, HWFMT_565, 0, false, 0},
                                           AllocCase{"Format2", 32, 32, 2, 0, false, 0},
                                           AllocCase{"Format8", 32, 32, 8, 0, false, 0},
                                           AllocCase{"Format1555MipMapped", 64, 64, HWFMT_1555, 1, true, 1},
                                           AllocCase{"Format4444", 128, 128, HWFMT_4444, 0, true, 3},
                                           AllocCase{"Format888", 32, 32, HWFMT_888, 0, true, 0},
                                           AllocCase{"FormatX888MipMapped", 64, 64, HWFMT_X888, 1, true, 4}),
                         [](const ::testing::TestParamInfo<AllocCase>& i) { return std::string(i.param.name); });

// An exhausted node pool answers null and gives the board's texture back.
TEST_F(PowerVRTest, AnExhaustedPoolAnswersNullAndDeletesTheBoardTexture) {
  ASSERT_EQ(ops.hwinit(), 1);
  const int32_t capacity = PVRpoolcapacity();
  ASSERT_GT(capacity, 8);
  for (int32_t i = 0; i < capacity; ++i) ASSERT_NE(ops.hwalloctexture(32, 32, HWFMT_565, 0, 0), nullptr) << i;
  EXPECT_EQ(plat::sgl_board().textures, capacity);
  EXPECT_EQ(ops.hwalloctexture(32, 32, HWFMT_565, 0, 0), nullptr);
  EXPECT_EQ(plat::sgl_board().textures, capacity);
  EXPECT_EQ(ops.hwfreetextures(), 1);
  EXPECT_EQ(plat::sgl_board().textures, 0);
  EXPECT_NE(ops.hwalloctexture(32, 32, HWFMT_565, 0, 0), nullptr);  // the nodes are back
}

// A downloaded texture reaches the board twiddled: read back in row order
// it is the original (4:4:4:4 alpha kept; 5:6:5 as 1:5:5:5).
TEST_F(PowerVRTest, DownloadedTexelsReachTheBoardInTwiddledOrder) {
  ASSERT_EQ(ops.hwinit(), 1);
  std::vector<uint16_t> texels(32 * 32);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(i * 37 + 5);
  auto* node = static_cast<PVRTextureNode*>(ops.hwalloctexture(32, 32, HWFMT_4444, 0, 0));
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(ops.hwdownloadtexture(node, texels.data(), nullptr), node);
  const std::vector<uint32_t> image = plat::sgl_texture_image(node->name);
  ASSERT_EQ(image.size(), texels.size());
  auto n4 = [](uint32_t v) { return v * 17; };
  int32_t wrong = 0;
  for (size_t i = 0; i < texels.size(); ++i) {
    const uint32_t t = texels[i];
    const uint32_t want = n4(t >> 12) << 24 | n4((t >> 8) & 15) << 16 | n4((t >> 4) & 15) << 8 | n4(t & 15);
    wrong += image[i] != want;
  }
  EXPECT_EQ(wrong, 0);
  // Texel (1, 0) of a 5:6:5 texture: pure green 0x07E0 becomes 1:5:5:5 green.
  auto* green = static_cast<PVRTextureNode*>(ops.hwalloctexture(32, 32, HWFMT_565, 0, 0));
  std::vector<uint16_t> g(32 * 32, 0);
  g[1] = 0x07E0;
  ops.hwdownloadtexture(green, g.data(), nullptr);
  const std::vector<uint32_t> gi = plat::sgl_texture_image(green->name);
  EXPECT_EQ(gi[1], 0xFF00FF00u);
  EXPECT_EQ(gi[32], 0xFF000000u);
}

struct TileCase {
  const char* name;
  int32_t l, t, r, b;
  std::array<int32_t, 4> tiles;
};

void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

class PowerVRTiles : public PowerVRTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(PowerVRTiles, ClipWindowsBecomeTiles) {
  const TileCase& c = GetParam();
  ops.hwclipwindow(c.l, c.t, c.r, c.b);
  const PVRStatus s = PVRstatus();
  EXPECT_EQ(std::vector<int32_t>(s.tiles, s.tiles + 4), std::vector<int32_t>(c.tiles.begin(), c.tiles.end()));
  EXPECT_EQ(std::memcmp(pvrstate().context.tiles, s.tiles, sizeof s.tiles), 0);
}

INSTANTIATE_TEST_SUITE_P(Clip, PowerVRTiles,
                         ::testing::Values(TileCase{"Screen640x480", 0, 0, 640, 480, {0, 19, 0, 59}},
                                           TileCase{"Quarter", 0, 0, 320, 240, {0, 9, 0, 29}},
                                           TileCase{"Inset", 40, 20, 600, 460, {1, 17, 2, 56}}),
                         [](const ::testing::TestParamInfo<TileCase>& i) { return std::string(i.param.name); });

uint16_t presentedpixel(int32_t x, int32_t y) {
  const plat::PresentedFrame f = plat::display_presented();
  uint16_t p = 0;
  std::memcpy(&p, f.pixels.data() + static_cast<ptrdiff_t>(y) * f.pitch + x * 2, 2);
  return p;
}

// The first clear of a mode draws its quad; a clear right after a swap,
// with the clip region unchanged, only opens the frame: the board's
// background fills the tiles all the same.
TEST_F(PowerVRTest, AClearAfterASwapWithAnUnchangedRegionDrawsNoQuad) {
  start();
  ops.hwsetstate(HWSTATE_CLEARCOLOUR, 0xFF0000FF);
  ops.hwselectbuffer(2);
  ops.hwclearbuffer();
  EXPECT_EQ(PVRstatus().clearquads, 1);
  EXPECT_EQ(plat::sgl_board().queued, 2);  // the quad, as two triangles
  ops.hwflushwindow();
  ops.hwswapbuffers();
  EXPECT_EQ(presentedpixel(100, 100), 0x001F);

  ops.hwsetstate(HWSTATE_CLEARCOLOUR, 0xFF00FF00);
  ops.hwclipwindow(0, 0, 640, 480);  // the same region again
  ops.hwclearbuffer();
  EXPECT_EQ(PVRstatus().clearquads, 1);
  EXPECT_TRUE(PVRstatus().frameopen);
  EXPECT_EQ(plat::sgl_board().queued, 0);
  ops.hwflushwindow();
  ops.hwswapbuffers();
  EXPECT_EQ(presentedpixel(100, 100), 0x07E0);

  // A changed region clears with the quad again.
  ops.hwclipwindow(0, 0, 320, 240);
  ops.hwclearbuffer();
  EXPECT_EQ(PVRstatus().clearquads, 2);
}

// hwstatus counts a requested flip, an unfinished render and the surface
// the render holds; with 0 it waits until none is left.
TEST_F(PowerVRTest, StatusCountsAPendingFlipRenderAndLock) {
  start();
  ops.hwselectbuffer(2);
  EXPECT_EQ(ops.hwstatus(1), 0);
  ops.hwclearbuffer();
  fullquad(0xFFFF0000);
  plat::sgl_board().busyqueries = 3;
  ops.hwflushwindow();
  EXPECT_TRUE(PVRstatus().renderlocked);
  EXPECT_EQ(ops.hwstatus(1), 2);          // render (busy), lock
  const uint32_t before = plat::display_presented().count;
  EXPECT_EQ(ops.hwswapbuffers(), sgl::busy);  // still rendering: no flip yet
  EXPECT_TRUE(PVRstatus().fliprequested);
  EXPECT_EQ(ops.hwstatus(1), 3);          // flip, render (its last busy answer), lock
  EXPECT_EQ(ops.hwstatus(1), 2);          // flip, lock: the render is done
  EXPECT_EQ(plat::display_presented().count, before);
  EXPECT_EQ(ops.hwstatus(0), 0);
  EXPECT_FALSE(PVRstatus().renderlocked);
  EXPECT_FALSE(PVRstatus().fliprequested);
  EXPECT_EQ(plat::display_presented().count, before + 1);
  EXPECT_EQ(presentedpixel(320, 240), 0xF800);
}

TEST_F(PowerVRTest, UnlockWithoutALockSaysSoAndAnswersZero) {
  PVRHostServices host{};
  host.message = keepmessage;
  ASSERT_EQ(ops.hwsetstate(19, reinterpret_cast<uintptr_t>(&host)), 1);
  HWLockRecord record{};
  EXPECT_EQ(ops.hwunlockwindow(&record), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "POWERVR_unlockwindow - ATTEMPTING TO UNLOCK WINDOW THAT ISN`T LOCKED.\n");
}

TEST_F(PowerVRTest, LocksGiveTheSelectedSurface) {
  start();
  ASSERT_EQ(ops.hwselectbuffer(2), 1);
  HWLockRecord* lock = ops.hwlockwindow();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->format, HWFMT_565);
  EXPECT_GE(lock->pitch, 640 * 2);
  EXPECT_TRUE(plat::surface_locked(plat::surface_back_buffer(plat::display_primary())));
  EXPECT_EQ(ops.hwlockwindow(), nullptr);  // already locked
  // No render starts into a surface the caller holds.
  EXPECT_EQ(ops.hwflushwindow(), 0);
  EXPECT_EQ(ops.hwunlockwindow(lock), 1);
  EXPECT_EQ(ops.hwunlockwindow(lock), 0);
  EXPECT_EQ(ops.hwselectbuffer(3), 0);
}

// Region copies are clipped to the surface: the parts of the packed buffer
// that lie outside are neither written from nor read into.
TEST_F(PowerVRTest, RegionCopiesAreClippedToTheSurface) {
  start();
  ops.hwselectbuffer(2);
  const std::vector<uint16_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(ops.hwwriteregion(-1, -1, 3, 3, source.data()), 1);
  std::vector<uint16_t> back(4, 0xEEEE);
  EXPECT_EQ(ops.hwreadregion(0, 0, 2, 2, back.data()), 1);
  EXPECT_EQ(back, (std::vector<uint16_t>{5, 6, 8, 9}));
  EXPECT_EQ(ops.hwwriteregion(638, 478, 2, 2, source.data()), 1);
  std::vector<uint16_t> corner(9, 0xEEEE);
  EXPECT_EQ(ops.hwreadregion(638, 478, 3, 3, corner.data()), 1);
  EXPECT_EQ(corner, (std::vector<uint16_t>{1, 2, 0xEEEE, 3, 4, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE}));
  EXPECT_EQ(ops.hwreadregion(5000, 5000, 2, 2, corner.data()), 1);  // nothing on the surface
  EXPECT_EQ(ops.hwreadregion(0, 0, 0, 2, corner.data()), 0);
  EXPECT_FALSE(PVRstatus().windowlocked);
}

std::vector<std::vector<uint16_t>> g_groups;
std::vector<uint32_t> g_flags;

void capturetriangles(plat::SglContext* c, int32_t n, const uint16_t* indices, const plat::SglVertex* v) {
  const int32_t stride = (c->flags & sgl::strips) != 0 ? 4 : 3;
  g_groups.emplace_back(indices, indices + n * stride);
  g_flags.push_back(c->flags);
  plat::sgltri_triangles(c, n, indices, v);
}

// Lists go out in batches of at most 256; strips and fans as 16-bit groups
// with their edge flag, the strip bits set only while they run.
TEST_F(PowerVRTest, DrawingIsBatchedAndRepacked) {
  g_groups.clear();
  g_flags.clear();
  ASSERT_TRUE(plat::module_set_entry(plat::kSglLibName, "sgltri_triangles", plat::module_fn(capturetriangles)));
  start();
  ops.hwselectbuffer(2);
  std::vector<HWVertex> v(602, vertex(1, 1, 0xFF000000));
  std::vector<int32_t> list(600 * 3);
  for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<int32_t>(i % 602);
  EXPECT_EQ(ops.hwdrawtrianglelist(600, v.data(), list.data()), 1);
  EXPECT_EQ(plat::sgl_board().batches, (std::vector<int32_t>{256, 256, 88}));
  // An index that does not fit the board's 16 bits is refused.
  list[5] = 70000;
  EXPECT_EQ(ops.hwdrawtrianglelist(2, v.data(), list.data()), 0);

  g_groups.clear();
  g_flags.clear();
  const int32_t strip[5] = {0, 1, 2, 3, 4};
  EXPECT_EQ(ops.hwdrawtrianglestrip(3, v.data(), strip), 1);
  ASSERT_EQ(g_groups.size(), 1u);
  EXPECT_EQ(g_groups[0], (std::vector<uint16_t>{0, 1, 2, 30, 2, 1, 3, 30, 2, 3, 4, 30}));
  EXPECT_EQ(g_flags[0] & PVR_STRIPS, PVR_STRIPS);
  EXPECT_EQ(pvrstate().context.flags & PVR_STRIPS, 0u);

  ops.hwsetstate(17, 1);
  EXPECT_EQ(ops.hwdrawtrianglefan(2, v.data(), strip), 1);
  EXPECT_EQ(g_groups.back(), (std::vector<uint16_t>{0, 1, 2, 31, 0, 2, 3, 31}));
  ops.hwsetstate(17, 0);
  EXPECT_EQ(ops.hwdrawtrianglefan(2, v.data(), strip), 1);
  EXPECT_EQ(g_groups.back(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(g_flags.back() & PVR_STRIPS, 0u);
}

TEST_F(PowerVRTest, ShadowModeSendsTriangleListsAsShadows) {
  start();
  ops.hwselectbuffer(2);
  const float parameters[4] = {0.25f, 0, 0, 0};
  ops.hwsetstate(204, reinterpret_cast<uintptr_t>(parameters));
  ops.hwsetstate(203, 1);
  const HWVertex v[3] = {vertex(0, 0, 0), vertex(100, 0, 0), vertex(0, 100, 0)};
  const int32_t idx[3] = {0, 1, 2};
  const size_t calls = plat::sgl_board().log.size();
  EXPECT_EQ(ops.hwdrawtrianglelist(1, v, idx), 1);
  EXPECT_EQ(plat::sgl_board().log.back(), "sgltri_shadow");
  EXPECT_GT(plat::sgl_board().log.size(), calls);
  EXPECT_EQ(pvrstate().context.word202, 0);  // put back after the call
  ops.hwsetstate(203, 0);
  EXPECT_EQ(ops.hwdrawtrianglelist(1, v, idx), 1);
  EXPECT_EQ(plat::sgl_board().log.back(), "sgltri_triangles");
}

// Setting 2 starts the back end through the operation table and its
// frames reach the display; without the module the start ends on software.
TEST_F(PowerVRTest, SelectionEndToEnd) {
  installbackends();
  ASSERT_NE(start3dbackend(BACKEND_POWERVR, BackEndDetectHooks{nullptr, nullptr}), nullptr);
  EXPECT_STREQ(active3d->name, "NEC PowerVR");
  EXPECT_EQ(get3ddevice(), BACKEND_POWERVR);
  const uint32_t before = plat::display_presented().count;
  hwops.hwselectbuffer(2);
  hwops.hwsetstate(HWSTATE_CLEARCOLOUR, 0xFF000080);
  hwops.hwclearbuffer();
  fullquad(0xFFFF0000);
  hwops.hwflushwindow();
  hwops.hwswapbuffers();
  EXPECT_EQ(plat::display_presented().count, before + 1);
  EXPECT_EQ(presentedpixel(320, 240), 0xF800);
  EXPECT_EQ(hwops.hwshutdown(), 1);
  EXPECT_EQ(plat::module_loads(plat::kSglLibName), 0);

  plat::module_remove(plat::kSglLibName);
  EXPECT_EQ(start3dbackend(BACKEND_POWERVR, BackEndDetectHooks{nullptr, nullptr}), nullptr);
  EXPECT_EQ(active3d, nullptr);
  EXPECT_EQ(get3ddevice(), BACKEND_SOFTWARE);
  plat::module_reset();
  ASSERT_TRUE(plat::module_set_entry(plat::kSglLibName, "sgltri_render", nullptr));
  EXPECT_EQ(start3dbackend(BACKEND_POWERVR, BackEndDetectHooks{nullptr, nullptr}), nullptr);
  EXPECT_EQ(get3ddevice(), BACKEND_SOFTWARE);
  EXPECT_EQ(plat::module_loads(plat::kSglLibName), 0);
}

}  // namespace
