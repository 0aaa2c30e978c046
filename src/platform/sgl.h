// The "sgl.dll" module: a tile-based 3-D board library of 16 entry points,
// registered in the module registry by their names and implemented over
// the device rasteriser (raster3d.h). The records and codes below are this
// module's own; the back end of graphics/powervr/ uses them.
//
// How the board works: a screen device of a given size and colour mode
// (16 or 32 bits) renders whole frames. Drawing calls between
// sgltri_startofframe and sgltri_render only queue primitives, each with a
// copy of the context's state at the time of the call. sgltri_render asks
// the address-mode callback for the render target (pixel memory, pitch and
// bits), fills every pixel of the context's tile rectangle with the
// background colour and the far depth, then draws the queue in order.
// Nothing but the tile rectangle is written. The caller owns the target's
// memory: the board never unlocks it.
//
// Context flags (the back end keeps the same bits): 0x08 opaque, 0x01
// blended by source alpha (with 0x04: added); 0x02 textured; 0x10 texture
// times vertex colour (else the texture alone); 0x100 no alpha test (else
// fragments of alpha 0 are dropped); 0x1800 strips: triangle index groups
// carry a fourth word of edge flags; 0x2000 no depth test or write;
// 0x80000 bilinear filtering. Depth is 1/z, larger is nearer; the far
// depth is 0. Cull mode 1 drops triangles of negative screen area.
//
// Textures: a "PT" descriptor gives square twiddled 16-bit texels (map
// type bit 0x02: 4:4:4:4 with the alpha nibble inverted, else 1:5:5:5 drawn
// opaque; bit 0x01: smaller levels follow, which the board does not
// sample); an "IMAP" descriptor gives rows of 24- or 32-bit texels.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

inline constexpr const char* kSglLibName = "sgl.dll";

// The vertex of the triangle calls: 32 bytes, u and v 0..1 over the texture.
struct SglVertex {
  float x = 0, y = 0;
  float z = 0;      // not used
  float invz = 0;   // 1/z: depth and perspective
  uint32_t colour = 0;    // 0xAARRGGBB
  uint32_t specular = 0;  // not used
  float u = 0, v = 0;
};
static_assert(sizeof(SglVertex) == 32);

// The context every triangle call takes (144 bytes).
struct SglContext {
  int32_t cull = 0;
  uint32_t flags = 0;
  int32_t texture = 0;       // the bound texture's name
  float scale[3] = {1, 1, 1};
  int32_t word = 1;
  float background[3] = {0, 0, 0};  // 0..1
  int32_t word202 = 0;
  int32_t tiles[4] = {0, 0, 0, 0};  // first and last tile in x, then in y
  int32_t reserved[21] = {};
};
static_assert(sizeof(SglContext) == 144);

// What the address-mode callback fills: the render target.
struct SglAddress {
  void* pixels = nullptr;
  int32_t pitch = 0;  // bytes
  int32_t bits = 0;   // 16 (5:6:5), 15 (1:5:5:5) or 32
};
static_assert(sizeof(SglAddress) == sizeof(void*) + 8);
// Answers 0, or a negative error that ends the render.
using SglAddressCallback = int32_t (*)(SglAddress* address);

// A texture descriptor: tag "PT" (maptype, sizecode, twiddled texels) or
// "IMAP" (width, height, bits 24 or 32, rows of texels).
struct SglTextureDesc {
  char tag[4] = {};
  int32_t maptype = 0;
  int32_t sizecode = 0;  // 0 = 32 .. 3 = 256 texels square
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  const void* pixels = nullptr;
};

namespace sgl {
inline constexpr uint32_t blend = 0x01, textured = 0x02, additive = 0x04, opaque = 0x08, modulate = 0x10,
                          noalphatest = 0x100, strips = 0x1800, depthoff = 0x2000, bilinear = 0x80000;
inline constexpr int32_t colour16 = 0, colour32 = 1;
inline constexpr int32_t tilewidth = 32, tileheight = 8;
inline constexpr int32_t maptype_mipmap = 0x01, maptype_translucent = 0x02;
// Results.
inline constexpr int32_t ok = 0, busy = 1, err_nodevice = -1, err_badparam = -2, err_nomemory = -3,
                         err_noname = -4, err_locked = -1011;
// Edge flags in the fourth index word of a strip or fan triangle.
inline constexpr uint16_t edge_strip = 30, edge_fan = 31;
}  // namespace sgl

// ---- The entry points (called through the registry by their names) ------------
int32_t sgl_use_address_mode(SglAddressCallback callback, int32_t reserved);
int32_t sgl_create_screen_device(int32_t device, int32_t width, int32_t height, int32_t colourmode,
                                 int32_t doublebuffer);
void sgl_delete_device(int32_t device);
int32_t sgl_get_free_texture_mem();
int32_t sgl_create_texture(const SglTextureDesc* desc);
int32_t sgl_set_texture(int32_t name, int32_t mipmapped, int32_t dithered, const SglTextureDesc* desc,
                        int32_t reserved);
int32_t sgl_direct_set_texture(int32_t name, const uint16_t* twiddled);
void sgl_delete_texture(int32_t name);
void sgltri_startofframe(SglContext* context);
void sgltri_render(SglContext* context);
int32_t sgltri_isrendercomplete(SglContext* context, int32_t wait);
void sgltri_triangles(SglContext* context, int32_t count, const uint16_t* indices, const SglVertex* vertices);
void sgltri_quads(SglContext* context, int32_t count, const uint16_t* indices, const SglVertex* vertices);
void sgltri_points(SglContext* context, int32_t count, const SglVertex* vertices);
void sgltri_lines(SglContext* context, int32_t count, const uint16_t* indices, const SglVertex* vertices);
void sgltri_shadow(SglContext* context, int32_t count, const uint16_t* indices, const SglVertex* vertices,
                   const float* parameters);

// ---- The board as tests see it -------------------------------------------------------

struct SglBoard {
  // Settings.
  int32_t texturememory = 4 << 20;  // bytes
  bool failscreendevice = false;
  int32_t busyqueries = 0;  // so many completion queries after each render answer busy
  // What the entry points did.
  int32_t device = 0;       // the open screen device, 0 none
  int32_t width = 0, height = 0, colourmode = 0;
  SglAddressCallback callback = nullptr;
  bool frameopen = false;
  int32_t frames = 0;       // frames started
  int32_t renders = 0;      // renders that reached a target
  int32_t lastrender = 0;   // the last render's result
  int32_t queued = 0;       // primitives queued in the open frame
  int32_t textures = 0;     // textures alive
  int32_t pendingqueries = 0;
  std::vector<std::string> log;  // entry-point names, in call order
  std::vector<int32_t> batches;  // the count of every triangle, quad and line call
};

SglBoard& sgl_board();
// The board back to a fresh one (settings included), textures freed.
void sgl_reset();
// A texture's top level decoded to 0xAARRGGBB rows (empty for no such name).
std::vector<uint32_t> sgl_texture_image(int32_t name);

// Registers the module (the registry does it for its built-in set).
void sgl_register();

}  // namespace plat
