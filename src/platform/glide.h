// The "glide2x.dll" module: a 3-D board library of 49 entry points,
// registered in the module registry under their decorated names and
// implemented over the device rasteriser (raster3d.h). The records and
// numeric codes below are this module's own; the back end of
// graphics/glide/ uses them.
//
// The board: a settable number of boards (0 = no board) and version text;
// a colour buffer pair of 5:6:5 pixels and a depth buffer of the window's
// size; 4 MB of texture memory addressed from 0 (the size can be set);
// a linear frame-buffer lock, read and write; a buffer swap that copies
// the new front buffer onto the display layer's primary surface when one
// of at least the window's size and 16 bits exists (so frames reach the
// presented image), and counts swaps in any case.
//
// Screen coordinates are kept as 12.4 fixed point: the low 16 bits of
// x times 16, so a caller that adds 786432.0 to snap its vertices to the
// sub-pixel grid draws at the same place as one that does not.
//
// Texture memory does not let a texture straddle the 2 MB line: a download
// or source that would is refused and counted (glide_board().straddles).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster3d.h"

namespace plat {

inline constexpr const char* kGlideLibName = "glide2x.dll";

// The vertex the drawing entry points take: 15 floats.
struct GlideVertex {
  float x, y;      // screen pixels (any multiple of 4096 may be added)
  float ooz;       // linear depth 0..65535 for the z-buffer
  float oow;       // 1 / w
  float r, g, b, a;  // 0..255
  float sow, tow;  // texture coordinates times 1/w; 256 spans the larger side
  float z;         // not used
  float spare[4];  // not used
};
static_assert(sizeof(GlideVertex) == 15 * sizeof(float));

// Filled by the hardware query; the first word is the number of boards.
struct GlideHwConfig {
  int32_t boards = 0;
  int32_t texturememory = 0;  // bytes on the texture unit
  int32_t framebuffer = 0;    // bytes of frame buffer
  int32_t reserved[13] = {};
};

// What a texture download and a texture source describe.
struct GlideTexInfo {
  int32_t smalllod = 0;  // level codes: 0 = 256 texels .. 8 = 1 texel
  int32_t largelod = 0;
  int32_t aspect = 3;    // 0 = 8:1 (wide) .. 3 = 1:1 .. 6 = 1:8 (tall)
  int32_t format = 0;    // glide_fmt_*
  const void* data = nullptr;
};

// The lock record a frame-buffer lock fills.
struct GlideLfbInfo {
  uint32_t size = 0;
  void* pointer = nullptr;
  uint32_t stride = 0;  // bytes
  uint32_t writemode = 0;
  uint32_t origin = 0;
};

// Numeric codes of the entry points.
namespace glide {
inline constexpr int32_t fmt_p8 = 5, fmt_rgb565 = 10, fmt_argb1555 = 11, fmt_argb4444 = 12;
inline constexpr int32_t combine_zero = 0, combine_local = 1, combine_scale_other = 3;
inline constexpr int32_t factor_zero = 0, factor_local = 1, factor_one = 8;
inline constexpr int32_t local_iterated = 0, other_iterated = 0, other_texture = 1;
inline constexpr int32_t clamp_wrap = 0, clamp_clamp = 1;
inline constexpr int32_t filter_point = 0, filter_bilinear = 1;
inline constexpr int32_t depth_disable = 0, depth_zbuffer = 1, depth_wbuffer = 2;
inline constexpr int32_t buffer_front = 0, buffer_back = 1;
inline constexpr int32_t lfb_read = 0, lfb_write = 1;
inline constexpr int32_t table_palette = 2;
inline constexpr int32_t evenodd_both = 3;
inline constexpr uint32_t line_2mb = 0x200000;
}  // namespace glide

// ---- The entry points (called through the registry by their names) ------------
void grGlideInit();
int32_t grSstQueryHardware(GlideHwConfig* config);
void grGlideShutdown();
void grSstSelect(int32_t board);
void grSstWinClose();
int32_t grSstWinOpen(uint32_t window, int32_t resolution, int32_t refresh, int32_t colourformat, int32_t origin,
                     int32_t colourbuffers, int32_t auxbuffers);
void grTexCombineFunction(int32_t tmu, int32_t function);
void grChromakeyValue(uint32_t colour);
void grAlphaTestReferenceValue(int32_t value);
void grTexDownloadTable(int32_t tmu, int32_t type, const void* data);
void grRenderBuffer(int32_t buffer);
void grBufferClear(uint32_t colour, int32_t alpha, int32_t depth);
void grBufferSwap(int32_t interval);
uint32_t grSstStatus();
void grSstIdle();
int32_t grSstIsBusy();
void grClipWindow(int32_t left, int32_t top, int32_t right, int32_t bottom);
void grColorCombine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
void grAlphaCombine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
void grAlphaBlendFunction(int32_t rgbsrc, int32_t rgbdst, int32_t alphasrc, int32_t alphadst);
void grCullMode(int32_t mode);
void grTexFilterMode(int32_t tmu, int32_t minify, int32_t magnify);
void grDitherMode(int32_t mode);
void grChromakeyMode(int32_t mode);
void grAlphaTestFunction(int32_t function);
void grDepthBufferMode(int32_t mode);
void grDepthBufferFunction(int32_t function);
void grDepthMask(int32_t enable);
void grFogColorValue(uint32_t colour);
void grFogMode(int32_t mode);
void grFogTable(const uint8_t* table);
int32_t grLfbLock(int32_t type, int32_t buffer, int32_t writemode, int32_t origin, int32_t pipeline,
                  GlideLfbInfo* info);
int32_t grLfbUnlock(int32_t type, int32_t buffer);
int32_t grLfbWriteRegion(int32_t buffer, int32_t x, int32_t y, int32_t format, int32_t width, int32_t height,
                         int32_t stride, const void* data);
int32_t grLfbReadRegion(int32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride,
                        void* data);
void grDrawTriangle(const GlideVertex* a, const GlideVertex* b, const GlideVertex* c);
void grDrawLine(const GlideVertex* a, const GlideVertex* b);
void grDrawPoint(const GlideVertex* a);
void grGammaCorrectionValue(float gamma);
void grDepthBiasLevel(int32_t level);
void grTexMipMapMode(int32_t tmu, int32_t mode, int32_t lodblend);
void grTexCombine(int32_t tmu, int32_t rgbfunction, int32_t rgbfactor, int32_t alphafunction, int32_t alphafactor,
                  int32_t rgbinvert, int32_t alphainvert);
uint32_t grTexCalcMemRequired(int32_t smalllod, int32_t largelod, int32_t aspect, int32_t format);
void grTexDownloadMipMap(int32_t tmu, uint32_t start, int32_t evenodd, const GlideTexInfo* info);
uint32_t grTexMinAddress(int32_t tmu);
uint32_t grTexMaxAddress(int32_t tmu);
void grTexSource(int32_t tmu, uint32_t start, int32_t evenodd, const GlideTexInfo* info);
void grTexClampMode(int32_t tmu, int32_t s, int32_t t);
void grGlideGetVersion(char* text);

// ---- The board as tests see it -------------------------------------------------------

struct GlideBoard {
  int32_t boards = 1;
  std::string version = "2.46";
  uint32_t texturememory = 4u << 20;
  bool faillocks = false;      // every frame-buffer lock fails
  bool failwinopen = false;    // opening the window fails
  // What the entry points did.
  bool initialised = false;
  int32_t selected = -1;
  bool windowopen = false;
  int32_t width = 0, height = 0;
  int32_t colourbuffers = 0, auxbuffers = 0;
  int32_t renderbuffer = glide::buffer_back;
  RasterState state;           // the rasteriser state the calls built
  int32_t dither = 0;
  int32_t fogmode = 0;
  uint32_t fogcolour = 0;
  float gamma = 0;
  int32_t depthbias = 0;
  int32_t texturecombine = 0;
  int32_t mipmapmode = -1;
  bool textureset = false;     // a texture source is bound
  uint32_t texturestart = 0;
  GlideTexInfo textureinfo;
  uint32_t palette[256] = {};
  int32_t swaps = 0;
  int32_t straddles = 0;       // downloads or sources refused at the 2 MB line
  bool locked[2] = {false, false};
  std::vector<std::string> log;  // entry-point names, in call order
};

// The board's settings and state; tests change the settings between resets.
GlideBoard& glide_board();
// The board back to a fresh one (settings included), buffers freed.
void glide_reset();
// A buffer (0 front, 1 back) as a target of the rasteriser; null pixels
// while no window is open.
RasterTarget glide_target(int32_t buffer);
// The texture memory.
std::vector<uint8_t>& glide_texture_memory();

// Registers the module (the registry does it for its built-in set).
void glide_register();

}  // namespace plat
