// The "sgl.dll" module: its entry points in the registry, twiddled and
// direct textures, texture memory, frames rendered into the target the
// address-mode callback gives (background over the tile rectangle only,
// 1/z depth, blending) and the completion query.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/module.h"
#include "platform/sgl.h"

namespace {

namespace sgl = plat::sgl;
using plat::SglContext;
using plat::SglTextureDesc;
using plat::SglVertex;

constexpr int32_t kW = 64, kH = 32;

std::vector<uint16_t> g_target;
int32_t g_bits = 16;
int32_t g_calls = 0;
int32_t g_answer = 0;

int32_t address(plat::SglAddress* a) {
  ++g_calls;
  if (g_answer < 0) return g_answer;
  a->pixels = g_target.data();
  a->pitch = kW * 2;
  a->bits = g_bits;
  return 0;
}

class SglBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::module_reset();
    plat::sgl_reset();
    g_target.assign(kW * kH, 0x1234);
    g_bits = 16;
    g_calls = 0;
    g_answer = 0;
  }
  void TearDown() override {
    plat::sgl_reset();
    plat::module_reset();
  }
  static SglContext opencontext() {
    EXPECT_EQ(plat::sgl_use_address_mode(address, 0), 0);
    EXPECT_GT(plat::sgl_create_screen_device(0, kW, kH, sgl::colour16, 1), 0);
    SglContext c;
    c.flags = sgl::opaque | sgl::noalphatest;
    c.tiles[0] = 0;
    c.tiles[1] = kW / sgl::tilewidth - 1;
    c.tiles[2] = 0;
    c.tiles[3] = kH / sgl::tileheight - 1;
    return c;
  }
  static uint16_t pixel(int32_t x, int32_t y) { return g_target[static_cast<size_t>(y * kW + x)]; }
};

SglVertex vertex(float x, float y, float invz, uint32_t colour, float u = 0, float v = 0) {
  SglVertex s;
  s.x = x;
  s.y = y;
  s.invz = invz;
  s.colour = colour;
  s.u = u;
  s.v = v;
  return s;
}

TEST_F(SglBoardTest, TheModuleExportsItsSixteenEntryPointsByName) {
  const plat::ModuleHandle h = plat::module_load("SGL.DLL");
  ASSERT_NE(h, 0);
  int32_t found = 0;
  for (const char* name :
       {"sgl_use_address_mode", "sgl_create_screen_device", "sgl_delete_device", "sgl_get_free_texture_mem",
        "sgl_create_texture", "sgl_set_texture", "sgl_direct_set_texture", "sgl_delete_texture",
        "sgltri_startofframe", "sgltri_render", "sgltri_isrendercomplete", "sgltri_triangles", "sgltri_quads",
        "sgltri_points", "sgltri_lines", "sgltri_shadow"}) {
    found += plat::module_symbol(h, name) != nullptr;
  }
  EXPECT_EQ(found, 16);
  EXPECT_EQ(plat::module_symbol(h, "sgl_no_such_call"), nullptr);
  EXPECT_TRUE(plat::module_free(h));
}

// Twiddled texels come back in row order: 4:4:4:4 with the alpha nibble
// turned back, 1:5:5:5 drawn opaque.
TEST_F(SglBoardTest, TwiddledTexturesAreReadInRowOrder) {
  std::vector<uint16_t> rows(32 * 32), twiddled(32 * 32);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      rows[y * 32 + x] = static_cast<uint16_t>(x << 4 | y << 8 | 0x3000);
      uint32_t index = 0;
      for (uint32_t b = 0; b < 5; ++b) index |= ((x >> b) & 1) << (2 * b + 1) | ((y >> b) & 1) << (2 * b);
      twiddled[index] = static_cast<uint16_t>(rows[y * 32 + x] ^ 0xF000);
    }
  }
  SglTextureDesc d;
  std::memcpy(d.tag, "PT", 2);
  d.maptype = sgl::maptype_translucent;
  d.sizecode = 0;
  d.pixels = twiddled.data();
  const int32_t name = plat::sgl_create_texture(&d);
  ASSERT_GT(name, 0);
  ASSERT_EQ(plat::sgl_set_texture(name, 0, 1, &d, 0), sgl::ok);
  const std::vector<uint32_t> image = plat::sgl_texture_image(name);
  ASSERT_EQ(image.size(), 32u * 32u);
  EXPECT_EQ(image[0], 0x33000000u);                  // x 0, y 0, alpha 3
  EXPECT_EQ(image[5 * 32 + 3], 0x33553300u);         // red 5, green 3
  EXPECT_EQ(image[31 * 32 + 2], 0x33FF2200u);

  d.maptype = 0;
  ASSERT_EQ(plat::sgl_set_texture(name, 0, 1, &d, 0), sgl::ok);
  // The same words read as opaque 1:5:5:5.
  EXPECT_EQ(plat::sgl_texture_image(name)[0] >> 24, 0xFFu);
}

TEST_F(SglBoardTest, TextureMemoryIsCountedAndChecked) {
  plat::sgl_board().texturememory = 3 * 32 * 32 * 2;
  SglTextureDesc d;
  std::memcpy(d.tag, "PT", 2);
  d.sizecode = 0;
  EXPECT_GT(plat::sgl_create_texture(&d), 0);
  EXPECT_EQ(plat::sgl_get_free_texture_mem(), 2 * 2048);
  const int32_t second = plat::sgl_create_texture(&d);
  EXPECT_GT(second, 0);
  d.sizecode = 1;  // 64 x 64 no longer fits
  EXPECT_EQ(plat::sgl_create_texture(&d), 0);
  // Texels of a larger texture than it was made for are refused.
  std::vector<uint16_t> texels(64 * 64);
  d.pixels = texels.data();
  EXPECT_EQ(plat::sgl_set_texture(second, 0, 1, &d, 0), sgl::err_nomemory);
  plat::sgl_delete_texture(second);
  EXPECT_EQ(plat::sgl_get_free_texture_mem(), 2 * 2048);
  SglTextureDesc bad;
  std::memcpy(bad.tag, "XX", 2);
  EXPECT_EQ(plat::sgl_create_texture(&bad), 0);
  EXPECT_EQ(plat::sgl_create_texture(nullptr), 0);
}

// The render fills the tile rectangle alone with the background and draws
// the queue there; nearer triangles (larger 1/z) win whatever the order.
TEST_F(SglBoardTest, RenderFillsTheTilesAndDrawsTheQueueByDepth) {
  SglContext c = opencontext();
  c.tiles[1] = 0;  // x tiles 0..0: pixels 0..31
  c.background[2] = 1.0f;
  plat::sgltri_startofframe(&c);
  const SglVertex far[3] = {vertex(0, 0, 0.25f, 0xFFFF0000), vertex(64, 0, 0.25f, 0xFFFF0000),
                            vertex(0, 32, 0.25f, 0xFFFF0000)};
  const SglVertex near[3] = {vertex(0, 0, 0.5f, 0xFF00FF00), vertex(16, 0, 0.5f, 0xFF00FF00),
                             vertex(0, 16, 0.5f, 0xFF00FF00)};
  const uint16_t idx[3] = {0, 1, 2};
  plat::sgltri_triangles(&c, 1, idx, near);
  plat::sgltri_triangles(&c, 1, idx, far);
  EXPECT_EQ(plat::sgl_board().queued, 2);
  EXPECT_EQ(g_calls, 0);  // nothing is drawn before the render
  plat::sgltri_render(&c);
  EXPECT_EQ(plat::sgl_board().lastrender, sgl::ok);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(pixel(2, 2), 0x07E0);   // the near triangle
  EXPECT_EQ(pixel(20, 2), 0xF800);  // the far one
  EXPECT_EQ(pixel(31, 31), 0x001F); // background
  EXPECT_EQ(pixel(40, 2), 0x1234);  // outside the tiles: untouched
  EXPECT_EQ(plat::sgltri_isrendercomplete(&c, 0), sgl::ok);
}

TEST_F(SglBoardTest, BlendModesOfTheFlags) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint16_t expected;
  };
  // Red at alpha 128 over a blue background.
  const Case cases[] = {{"Opaque", sgl::opaque, 0xF800},
                        {"SourceAlpha", sgl::blend, 0x800F},
                        {"Additive", sgl::blend | sgl::additive, 0x801F}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SglContext c = opencontext();
    c.flags = k.flags | sgl::noalphatest | sgl::depthoff;
    c.background[2] = 1.0f;
    plat::sgltri_startofframe(&c);
    const SglVertex v[4] = {vertex(0, 0, 1, 0x80FF0000), vertex(64, 0, 1, 0x80FF0000), vertex(64, 32, 1, 0x80FF0000),
                            vertex(0, 32, 1, 0x80FF0000)};
    const uint16_t idx[4] = {0, 1, 2, 3};
    plat::sgltri_quads(&c, 1, idx, v);
    plat::sgltri_render(&c);
    EXPECT_EQ(pixel(10, 10), k.expected);
  }
}

TEST_F(SglBoardTest, AFailedTargetEndsTheRenderWithoutDrawing) {
  SglContext c = opencontext();
  g_answer = sgl::err_locked;
  plat::sgltri_startofframe(&c);
  plat::sgltri_render(&c);
  EXPECT_EQ(plat::sgl_board().lastrender, sgl::err_locked);
  EXPECT_EQ(plat::sgl_board().renders, 0);
  EXPECT_EQ(pixel(0, 0), 0x1234);
  // No callback at all, or no device.
  plat::sgl_use_address_mode(nullptr, 0);
  plat::sgltri_render(&c);
  EXPECT_EQ(plat::sgl_board().lastrender, sgl::err_badparam);
  plat::sgl_delete_device(plat::sgl_board().device);
  plat::sgltri_render(&c);
  EXPECT_EQ(plat::sgl_board().lastrender, sgl::err_nodevice);
}

TEST_F(SglBoardTest, TheCompletionQueryAnswersBusyAsManyTimesAsSet) {
  SglContext c = opencontext();
  plat::sgl_board().busyqueries = 2;
  plat::sgltri_startofframe(&c);
  plat::sgltri_render(&c);
  EXPECT_EQ(plat::sgltri_isrendercomplete(&c, 0), sgl::busy);
  EXPECT_EQ(plat::sgltri_isrendercomplete(&c, 0), sgl::busy);
  EXPECT_EQ(plat::sgltri_isrendercomplete(&c, 0), sgl::ok);
}

// Tile numbers come from the caller's context: any values, however large,
// draw only inside the device, here nothing at all.
TEST_F(SglBoardTest, TilesOutsideTheDeviceDrawNothing) {
  SglContext c = opencontext();
  const int32_t tiles[4] = {INT32_MAX, INT32_MAX, INT32_MIN, -5};
  std::memcpy(c.tiles, tiles, sizeof tiles);
  plat::sgltri_startofframe(&c);
  const SglVertex v[3] = {vertex(0, 0, 1, 0xFFFFFFFF), vertex(64, 0, 1, 0xFFFFFFFF), vertex(0, 32, 1, 0xFFFFFFFF)};
  const uint16_t idx[3] = {0, 1, 2};
  plat::sgltri_triangles(&c, 1, idx, v);
  plat::sgltri_render(&c);
  EXPECT_EQ(plat::sgl_board().lastrender, sgl::ok);
  EXPECT_EQ(std::count(g_target.begin(), g_target.end(), 0x1234), kW * kH);
}

}  // namespace
