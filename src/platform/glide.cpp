// The "glide2x.dll" module over the device rasteriser (see glide.h).
#include "platform/glide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/display.h"
#include "platform/module.h"

namespace plat {

namespace {

GlideBoard g_board;
// Indexed by buffer number, with rows packed at the window's width. grBufferSwap exchanges the
// storage of the two, so a pointer taken before a swap then belongs to the other number.
std::vector<uint16_t> g_colour[2];
std::vector<float> g_depth;
// Filled on demand by ensuretexmem, so code that touches it has to go through that function first.
std::vector<uint8_t> g_texmem;
// Holds pointers into g_texmem and g_board.palette, not copies; it is used for drawing only while
// g_board.textureset is true.
RasterTexture g_texture;

// Window sizes of the resolution codes 0..11.
constexpr std::array<std::array<int32_t, 2>, 12> kResolutions = {{{320, 200},
                                                                    {320, 240},
                                                                    {400, 256},
                                                                    {512, 384},
                                                                    {640, 200},
                                                                    {640, 350},
                                                                    {640, 400},
                                                                    {640, 480},
                                                                    {800, 600},
                                                                    {960, 720},
                                                                    {856, 480},
                                                                    {512, 256}}};

// The entry points call this before checking their arguments, so refused calls appear in the log
// as well. glide_reset empties it.
void logcall(const char* name) { g_board.log.emplace_back(name); }

void ensuretexmem() {
  // When texturememory has changed since the last call, the whole memory is filled with zeros
  // again and earlier downloads are lost.
  if (g_texmem.size() != g_board.texturememory) g_texmem.assign(g_board.texturememory, 0);
}

// The window test matters because g_colour is empty before the first window opens and keeps stale
// pixels after one closes.
bool validbuffer(int32_t buffer) { return (buffer == 0 || buffer == 1) && g_board.windowopen; }

// The size of a level of a texture: the larger side is 256 >> lod, the
// aspect code halves the other side (3 - aspect) or this one (aspect - 3)
// times. false for codes out of range.
bool levelsize(int32_t lod, int32_t aspect, int32_t& width, int32_t& height) {
  if (lod < 0 || lod > 8 || aspect < 0 || aspect > 6) return false;
  const int32_t side = 256 >> lod;
  // lod 1 gives a side of 128: aspect 1 makes it 128 by 32 (128 >> 2), aspect 5 makes it 32 by
  // 128. The max keeps a side from reaching 0 at the small levels.
  width = aspect <= 3 ? side : std::max(1, side >> (aspect - 3));
  height = aspect >= 3 ? side : std::max(1, side >> (3 - aspect));
  return true;
}

int32_t texelbytes(int32_t format) { return format >= 8 ? 2 : 1; }

bool knownformat(int32_t format) {
  return format == glide::fmt_p8 || format == glide::fmt_rgb565 || format == glide::fmt_argb1555 ||
         format == glide::fmt_argb4444;
}

// The bytes of the levels large..small, each rounded up to 8 bytes; 0 for
// codes out of range. A smallest level above the largest is taken as the
// largest alone.
uint32_t memrequired(int32_t smalllod, int32_t largelod, int32_t aspect, int32_t format) {
  if (!knownformat(format)) return 0;
  uint32_t total = 0;
  // A higher lod is a smaller level, so the loop runs from the largest down in size. With one-byte
  // texels, aspect 3 and lods 5 to 8, the levels take 64, 16, 4 and 1 bytes, rounded to 64 + 16 +
  // 8 + 8 = 96.
  for (int32_t lod = largelod; lod <= std::max(smalllod, largelod); ++lod) {
    int32_t w = 0, h = 0;
    // One bad level voids the whole request, so a nonzero result tells callers that each level in
    // the range is valid.
    if (!levelsize(lod, aspect, w, h)) return 0;
    const auto bytes = static_cast<uint32_t>(w * h * texelbytes(format));
    total += (bytes + 7u) & ~7u;
  }
  return total;
}

// A texture of `size` bytes at `start` fits the memory and does not cross
// the 2 MB line.
bool placeable(uint32_t start, uint32_t size) {
  ensuretexmem();
  // A size of 0 is how memrequired reports bad codes. Testing start first keeps the unsigned
  // subtraction from wrapping, and comparing against the remainder avoids an overflow in start +
  // size.
  if (size == 0 || start > g_texmem.size() || size > g_texmem.size() - start) return false;
  // A texture may end exactly on the line: starting 16 bytes below it, 16 bytes fit and 32 are
  // refused. straddles counts the refusals.
  if (start < glide::line_2mb && start + size > glide::line_2mb) {
    ++g_board.straddles;
    return false;
  }
  return true;
}

TexelFormat texelformat(int32_t format) {
  switch (format) {
    case glide::fmt_p8: return TexelFormat::p8;
    case glide::fmt_argb1555: return TexelFormat::argb1555;
    case glide::fmt_argb4444: return TexelFormat::argb4444;
    // grTexSource gets here only after memrequired has accepted the format, so the default stands
    // for fmt_rgb565.
    default: return TexelFormat::rgb565;
  }
}

// Reduces the combine settings to one of three sources. The texture takes part only when it is the
// other input of scale_other; a factor besides factor_one then means modulation, and each
// remaining combination uses the iterated value.
int32_t sourceof(int32_t function, int32_t factor, int32_t other) {
  if (function == glide::combine_scale_other && other == glide::other_texture) {
    return factor == glide::factor_one ? raster::source_texture : raster::source_modulate;
  }
  return raster::source_iterated;
}

// Screen coordinates as the board keeps them: 12.4 fixed point from the
// low bits, so a multiple of 4096 added by the caller drops out.
float boardcoordinate(float v) {
  if (!std::isfinite(v) || std::fabs(v) > 1e9f) return -1e9f;  // off every window
  // Rounds down to sixteenths: 10.53 * 16 = 168.48 becomes 168, which is 10.5. Doubles hold these
  // products exactly, where floats would lose low bits.
  const double fixed = std::floor(static_cast<double>(v) * 16.0);
  // 4106.5 gives 65704 - 65536 = 168, again 10.5. Negative values wrap upwards: -1 gives -16 +
  // 65536 = 65520, which is 4095, so they land to the right of or below the window.
  const double wrapped = fixed - 65536.0 * std::floor(fixed / 65536.0);
  return static_cast<float>(wrapped / 16.0);
}

// Only the screen position and the texture coordinates are converted; depth, colour and alpha pass
// through unchanged.
RasterVertex devicevertex(const GlideVertex& g) {
  RasterVertex v;
  v.x = boardcoordinate(g.x);
  v.y = boardcoordinate(g.y);
  v.ooz = g.ooz;
  v.oow = g.oow;
  v.r = g.r;
  v.g = g.g;
  v.b = g.b;
  v.a = g.a;
  // 256 spans the texture's larger side.
  const float scale = g_board.textureset ? static_cast<float>(std::max(g_texture.width, g_texture.height)) / 256.0f : 1.0f;
  v.sow = g.sow * scale;
  v.tow = g.tow * scale;
  return v;
}

RasterState drawstate() {
  // Works on a copy, so the texture pointer is set afresh for each draw and g_board.state does not
  // keep an old one.
  RasterState s = g_board.state;
  s.texture = g_board.textureset ? &g_texture : nullptr;
  return s;
}

// The new front buffer onto the display's primary surface, when there is
// one that can take it.
void present() {
  if (!display_is_open()) return;
  const SurfaceId primary = display_primary();
  SurfaceInfo info;
  if (primary == 0 || !surface_info(primary, info)) return;
  // The frame is copied unscaled to the top left corner, so the surface needs 16-bit pixels and at
  // least the window's size. Otherwise the frame is not shown.
  if (info.bpp != 16 || info.width < g_board.width || info.height < g_board.height) return;
  uint8_t* memory = nullptr;
  int32_t pitch = 0;
  if (surface_lock(primary, memory, pitch) != dd::ok) return;
  const std::vector<uint16_t>& front = g_colour[glide::buffer_front];
  for (int32_t y = 0; y < g_board.height; ++y) {
    // The surface's pitch is in bytes and may exceed the row length, while the front buffer's rows
    // are packed; hence the copy row by row.
    std::memcpy(memory + static_cast<std::ptrdiff_t>(y) * pitch, front.data() + static_cast<size_t>(y) * g_board.width,
                static_cast<size_t>(g_board.width) * 2);
  }
  surface_unlock(primary);
}

}  // namespace

// The reference is writable: settings such as failwinopen and faillocks are only read by the entry
// points, so callers set them through it.
GlideBoard& glide_board() { return g_board; }

std::vector<uint8_t>& glide_texture_memory() {
  // The memory may not have been allocated yet, or not at the current size.
  ensuretexmem();
  return g_texmem;
}

void glide_reset() {
  g_board = GlideBoard{};
  g_colour[0].clear();
  g_colour[1].clear();
  g_depth.clear();
  g_texmem.clear();
  // g_texture points into the memory just cleared, so it has to be reset along with it.
  g_texture = RasterTexture{};
}

// The target is a view of the live buffers. Opening a window again or calling glide_reset
// invalidates it. For a bad buffer number or a closed window the default RasterTarget comes back.
RasterTarget glide_target(int32_t buffer) {
  RasterTarget t;
  if (!validbuffer(buffer)) return t;
  t.pixels = reinterpret_cast<uint8_t*>(g_colour[buffer].data());
  // The pitch is in bytes, two for each 16-bit pixel.
  t.pitch = g_board.width * 2;
  t.width = g_board.width;
  t.height = g_board.height;
  t.format = RasterPixel::rgb565;
  // The depth storage exists even without an auxiliary buffer; the null pointer is what tells the
  // rasteriser that there is none.
  t.depth = g_board.auxbuffers > 0 ? g_depth.data() : nullptr;
  return t;
}

// ---- Entry points ------------------------------------------------------------------

void grGlideInit() {
  logcall("grGlideInit");
  g_board.initialised = true;
}

int32_t grSstQueryHardware(GlideHwConfig* config) {
  logcall("grSstQueryHardware");
  // The structure is filled even when the result is 0, for instance before grGlideInit.
  if (config != nullptr) {
    *config = GlideHwConfig{};
    config->boards = g_board.boards;
    config->texturememory = static_cast<int32_t>(g_board.texturememory);
    // 4 MB, given in bytes like the texture memory.
    config->framebuffer = 4 << 20;
  }
  return g_board.initialised && g_board.boards > 0 ? 1 : 0;
}

void grGlideShutdown() {
  logcall("grGlideShutdown");
  // Goes through the public entry point, so the log shows grSstWinClose right after
  // grGlideShutdown.
  grSstWinClose();
  g_board.initialised = false;
  // After a shutdown, a board has to be selected again before a window can open.
  g_board.selected = -1;
}

void grSstSelect(int32_t board) {
  logcall("grSstSelect");
  // An invalid number leaves the earlier selection standing.
  if (board >= 0 && board < g_board.boards) g_board.selected = board;
}

void grSstWinClose() {
  logcall("grSstWinClose");
  g_board.windowopen = false;
  // Dropping the locks lets the next window start unlocked; a grLfbUnlock that arrives after the
  // close returns 0.
  g_board.locked[0] = g_board.locked[1] = false;
}

int32_t grSstWinOpen(uint32_t, int32_t resolution, int32_t, int32_t, int32_t, int32_t colourbuffers,
                     int32_t auxbuffers) {
  logcall("grSstWinOpen");
  // The order needed is grGlideInit, grSstSelect, then this call. A refused call returns before
  // anything is changed, so a window that was already open stays as it was.
  if (!g_board.initialised || g_board.selected < 0 || g_board.failwinopen || resolution < 0 ||
      resolution >= static_cast<int32_t>(kResolutions.size()) || colourbuffers < 1 || colourbuffers > 3 ||
      auxbuffers < 0 || auxbuffers > 1) {
    return 0;
  }
  g_board.width = kResolutions[static_cast<size_t>(resolution)][0];
  g_board.height = kResolutions[static_cast<size_t>(resolution)][1];
  // Counts from 1 to 3 are accepted and recorded, but the storage is two colour buffers in each
  // case.
  g_board.colourbuffers = colourbuffers;
  g_board.auxbuffers = auxbuffers;
  const size_t pixels = static_cast<size_t>(g_board.width) * static_cast<size_t>(g_board.height);
  // assign sets each pixel to 0 and may move the storage, so pointers from an earlier window are
  // no longer valid.
  g_colour[0].assign(pixels, 0);
  g_colour[1].assign(pixels, 0);
  // 65535 is also the largest depth that grBufferClear can pass on.
  g_depth.assign(pixels, 65535.0f);
  // A new window starts with clipping at its full area; the rest of the drawing state carries over
  // from before.
  g_board.state.clipleft = g_board.state.cliptop = 0;
  g_board.state.clipright = g_board.width;
  g_board.state.clipbottom = g_board.height;
  g_board.windowopen = true;
  return 1;
}

void grTexCombineFunction(int32_t, int32_t function) {
  logcall("grTexCombineFunction");
  // Shares its field with grTexCombine, so the later of the two calls wins.
  g_board.texturecombine = function;
}

void grChromakeyValue(uint32_t colour) {
  logcall("grChromakeyValue");
  // Drops the top byte: 0xFF123456 is kept as 0x123456.
  g_board.state.chromakeyvalue = colour & 0xFFFFFF;
}

void grAlphaTestReferenceValue(int32_t value) {
  logcall("grAlphaTestReferenceValue");
  // Only the low 8 bits are kept, so 256 becomes 0.
  g_board.state.alpharef = static_cast<uint8_t>(value);
}

void grTexDownloadTable(int32_t, int32_t type, const void* data) {
  logcall("grTexDownloadTable");
  if (type != glide::table_palette || data == nullptr) return;
  // Copies the full size of the board's palette, so data must hold at least that much. g_texture
  // refers to this same array, so the selected texture sees new colours without another
  // grTexSource.
  std::memcpy(g_board.palette, data, sizeof g_board.palette);
}

void grRenderBuffer(int32_t buffer) {
  logcall("grRenderBuffer");
  // Other numbers are ignored and drawing continues into the earlier buffer.
  if (buffer == 0 || buffer == 1) g_board.renderbuffer = buffer;
}

void grBufferClear(uint32_t colour, int32_t, int32_t depth) {
  logcall("grBufferClear");
  if (!g_board.windowopen) return;
  // The depth is cut to 16 bits, so 65536 becomes 0. The unnamed alpha argument has no effect, and
  // the current depth mask is passed along.
  raster_clear(glide_target(g_board.renderbuffer), g_board.state, colour, true, static_cast<float>(depth & 0xFFFF),
               g_board.state.depthwrite);
}

void grBufferSwap(int32_t) {
  logcall("grBufferSwap");
  if (!g_board.windowopen) return;
  // Exchanges the storage of the vectors without copying pixels. The render buffer number stays
  // the same, so drawing goes on in what was the other buffer.
  std::swap(g_colour[0], g_colour[1]);
  ++g_board.swaps;
  // Must follow the swap, since present copies the front buffer. The swap is counted even when no
  // display can show the frame.
  present();
}

uint32_t grSstStatus() {
  logcall("grSstStatus");
  return 0x0FFFF000u;  // idle, every fifo entry free
}

void grSstIdle() { logcall("grSstIdle"); }

int32_t grSstIsBusy() {
  logcall("grSstIsBusy");
  return 0;
}

void grClipWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  logcall("grClipWindow");
  // The rectangle is stored as given, without a check against the window; the next grSstWinOpen
  // replaces it.
  g_board.state.clipleft = left;
  g_board.state.cliptop = top;
  g_board.state.clipright = right;
  g_board.state.clipbottom = bottom;
}

void grColorCombine(int32_t function, int32_t factor, int32_t, int32_t other, int32_t) {
  logcall("grColorCombine");
  // Only the function, the factor and the other input count; the two unnamed arguments have no
  // effect.
  g_board.state.colour = sourceof(function, factor, other);
}

void grAlphaCombine(int32_t function, int32_t factor, int32_t, int32_t other, int32_t) {
  logcall("grAlphaCombine");
  // Uses the same mapping as the colour but keeps its own field, so colour and alpha may come from
  // different sources.
  g_board.state.alpha = sourceof(function, factor, other);
}

void grAlphaBlendFunction(int32_t rgbsrc, int32_t rgbdst, int32_t, int32_t) {
  logcall("grAlphaBlendFunction");
  g_board.state.srcfactor = rgbsrc;
  g_board.state.dstfactor = rgbdst;
  // A source factor of one with a destination factor of zero simply replaces the pixel, so
  // blending is switched off for that pair. The separate alpha factors are ignored.
  g_board.state.blend = !(rgbsrc == raster::one && rgbdst == raster::zero);
}

void grCullMode(int32_t mode) {
  logcall("grCullMode");
  // Codes outside 0..2 turn culling off instead of reaching the rasteriser.
  g_board.state.cull = mode >= 0 && mode <= 2 ? mode : raster::cull_none;
}

void grTexFilterMode(int32_t, int32_t minify, int32_t magnify) {
  logcall("grTexFilterMode");
  // The state has a single filter flag, so asking for bilinear in either direction turns it on for
  // both.
  g_board.state.bilinear = minify == glide::filter_bilinear || magnify == glide::filter_bilinear;
}

void grDitherMode(int32_t mode) {
  logcall("grDitherMode");
  // Kept on the board but not in g_board.state, which is what the draw calls pass on; the setting
  // therefore has no effect on drawing. The same goes for the fog, gamma and mipmap settings
  // below.
  g_board.dither = mode;
}

void grChromakeyMode(int32_t mode) {
  logcall("grChromakeyMode");
  g_board.state.chromakey = mode != 0;
}

void grAlphaTestFunction(int32_t function) {
  logcall("grAlphaTestFunction");
  // The code is handed on unchanged, as in grDepthBufferFunction, so the rasteriser has to use the
  // same numbering.
  g_board.state.alphafunc = function;
}

void grDepthBufferMode(int32_t mode) {
  logcall("grDepthBufferMode");
  // Modes other than z and w switch the depth test off.
  g_board.state.depthmode = mode == glide::depth_zbuffer   ? raster::depth_z
                            : mode == glide::depth_wbuffer ? raster::depth_w
                                                           : raster::depth_off;
}

void grDepthBufferFunction(int32_t function) {
  logcall("grDepthBufferFunction");
  g_board.state.depthfunc = function;
}

void grDepthMask(int32_t enable) {
  logcall("grDepthMask");
  g_board.state.depthwrite = enable != 0;
}

void grFogColorValue(uint32_t colour) {
  logcall("grFogColorValue");
  g_board.fogcolour = colour;
}

void grFogMode(int32_t mode) {
  logcall("grFogMode");
  g_board.fogmode = mode;
}

void grFogTable(const uint8_t*) { logcall("grFogTable"); }

int32_t grLfbLock(int32_t type, int32_t buffer, int32_t writemode, int32_t origin, int32_t, GlideLfbInfo* info) {
  logcall("grLfbLock");
  // Each buffer has its own lock, so both may be held at once, but a second lock of the same
  // buffer is refused. On refusal info is left untouched.
  if (g_board.faillocks || !validbuffer(buffer) || g_board.locked[buffer] || info == nullptr) return 0;
  (void)type;
  g_board.locked[buffer] = true;
  info->size = sizeof(GlideLfbInfo);
  // Points straight at the buffer, so writes take effect at once and need no copy on unlock.
  info->pointer = g_colour[buffer].data();
  info->stride = static_cast<uint32_t>(g_board.width * 2);
  // Write mode and origin are only echoed: the pixels are neither converted nor flipped, and the
  // pointer refers to row 0 in either case.
  info->writemode = static_cast<uint32_t>(writemode);
  info->origin = static_cast<uint32_t>(origin);
  return 1;
}

int32_t grLfbUnlock(int32_t, int32_t buffer) {
  logcall("grLfbUnlock");
  // Succeeds only for a buffer that is locked, so a second unlock returns 0.
  if (!validbuffer(buffer) || !g_board.locked[buffer]) return 0;
  g_board.locked[buffer] = false;
  return 1;
}

namespace {

// A rectangle lies inside the window and its rows fit the stride.
bool regionok(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride) {
  // Written as x <= g_board.width - width because x + width could overflow. In a 640 pixel window,
  // a region 600 wide may start at x = 40 at most. A negative stride fails the last test.
  return x >= 0 && y >= 0 && width > 0 && height > 0 && x <= g_board.width - width && y <= g_board.height - height &&
         stride >= width * 2;
}

}  // namespace

int32_t grLfbWriteRegion(int32_t buffer, int32_t x, int32_t y, int32_t format, int32_t width, int32_t height,
                         int32_t stride, const void* data) {
  logcall("grLfbWriteRegion");
  // Format 0 is the only one accepted, and its 16-bit pixels are copied without conversion. The
  // call does not need a lock on the buffer and does not look at one.
  if (!validbuffer(buffer) || format != 0 || data == nullptr || !regionok(x, y, width, height, stride)) return 0;
  const auto* src = static_cast<const uint8_t*>(data);
  for (int32_t row = 0; row < height; ++row) {
    // The target offset counts pixels and the source offset counts bytes. With a 640 pixel window,
    // y = 2 and row = 1, the target starts at pixel 1920 + x.
    std::memcpy(g_colour[buffer].data() + static_cast<size_t>(y + row) * g_board.width + x,
                src + static_cast<std::ptrdiff_t>(row) * stride, static_cast<size_t>(width) * 2);
  }
  return 1;
}

int32_t grLfbReadRegion(int32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride,
                        void* data) {
  logcall("grLfbReadRegion");
  if (!validbuffer(buffer) || data == nullptr || !regionok(x, y, width, height, stride)) return 0;
  auto* dst = static_cast<uint8_t*>(data);
  for (int32_t row = 0; row < height; ++row) {
    // Only width * 2 bytes of each row are written; padding up to the stride keeps the caller's
    // values.
    std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * stride,
                g_colour[buffer].data() + static_cast<size_t>(y + row) * g_board.width + x,
                static_cast<size_t>(width) * 2);
  }
  return 1;
}

void grDrawTriangle(const GlideVertex* a, const GlideVertex* b, const GlideVertex* c) {
  logcall("grDrawTriangle");
  if (!g_board.windowopen || a == nullptr || b == nullptr || c == nullptr) return;
  // Target, state and vertices are all built at call time, so later state changes do not reach
  // back to this triangle.
  raster_triangle(glide_target(g_board.renderbuffer), drawstate(), devicevertex(*a), devicevertex(*b),
                  devicevertex(*c));
}

void grDrawLine(const GlideVertex* a, const GlideVertex* b) {
  logcall("grDrawLine");
  if (!g_board.windowopen || a == nullptr || b == nullptr) return;
  raster_line(glide_target(g_board.renderbuffer), drawstate(), devicevertex(*a), devicevertex(*b));
}

void grDrawPoint(const GlideVertex* a) {
  logcall("grDrawPoint");
  if (!g_board.windowopen || a == nullptr) return;
  raster_point(glide_target(g_board.renderbuffer), drawstate(), devicevertex(*a));
}

void grGammaCorrectionValue(float gamma) {
  logcall("grGammaCorrectionValue");
  g_board.gamma = gamma;
}

void grDepthBiasLevel(int32_t level) {
  logcall("grDepthBiasLevel");
  // Only the low 16 bits count and they are read as signed, so 65535 becomes -1. The rasteriser
  // gets that same value as a float.
  g_board.depthbias = static_cast<int16_t>(level);
  g_board.state.depthbias = static_cast<float>(g_board.depthbias);
}

void grTexMipMapMode(int32_t, int32_t mode, int32_t) {
  logcall("grTexMipMapMode");
  // Recorded only: grTexSource selects the largest level alone.
  g_board.mipmapmode = mode;
}

void grTexCombine(int32_t, int32_t rgbfunction, int32_t, int32_t, int32_t, int32_t, int32_t) {
  logcall("grTexCombine");
  g_board.texturecombine = rgbfunction;
}

uint32_t grTexCalcMemRequired(int32_t smalllod, int32_t largelod, int32_t aspect, int32_t format) {
  logcall("grTexCalcMemRequired");
  return memrequired(smalllod, largelod, aspect, format);
}

void grTexDownloadMipMap(int32_t, uint32_t start, int32_t, const GlideTexInfo* info) {
  logcall("grTexDownloadMipMap");
  if (info == nullptr || info->data == nullptr) return;
  // This is the rounded size in texture memory, which can be larger than the caller's data. Bad
  // codes give 0, which placeable refuses.
  const uint32_t size = memrequired(info->smalllod, info->largelod, info->aspect, info->format);
  if (!placeable(start, size)) return;
  // The levels lie packed in the caller's data as they lie in memory, but
  // without the rounding; copy level by level.
  const auto* src = static_cast<const uint8_t*>(info->data);
  uint32_t at = start;
  for (int32_t lod = info->largelod; lod <= std::max(info->smalllod, info->largelod); ++lod) {
    int32_t w = 0, h = 0;
    // The result needs no check, since memrequired has already accepted each level of this range.
    levelsize(lod, info->aspect, w, h);
    const auto bytes = static_cast<size_t>(w * h * texelbytes(info->format));
    std::memcpy(g_texmem.data() + at, src, bytes);
    src += bytes;
    // The source moves by the exact size and the target by the rounded one: after a 2 by 2 level
    // of one-byte texels, src advances 4 and at advances 8.
    at += (static_cast<uint32_t>(bytes) + 7u) & ~7u;
  }
}

uint32_t grTexMinAddress(int32_t) {
  logcall("grTexMinAddress");
  return 0;
}

uint32_t grTexMaxAddress(int32_t) {
  logcall("grTexMaxAddress");
  // This is the size of the memory, one past the last byte, so no texture can start here.
  return g_board.texturememory;
}

void grTexSource(int32_t, uint32_t start, int32_t, const GlideTexInfo* info) {
  logcall("grTexSource");
  // Cleared first, so a refused texture leaves later draws untextured instead of using the old
  // one.
  g_board.textureset = false;
  if (info == nullptr) return;
  const uint32_t size = memrequired(info->smalllod, info->largelod, info->aspect, info->format);
  if (!placeable(start, size)) return;
  int32_t w = 0, h = 0;
  // Drawing uses the largest level only; the smaller ones count towards the size that has to fit.
  levelsize(info->largelod, info->aspect, w, h);
  g_board.textureset = true;
  g_board.texturestart = start;
  g_board.textureinfo = *info;
  g_texture.format = texelformat(info->format);
  g_texture.width = w;
  g_texture.height = h;
  // Points into texture memory, so a later download to the same address changes the selected
  // texture without another call.
  g_texture.texels = g_texmem.data() + start;
  g_texture.palette = g_board.palette;
}

void grTexClampMode(int32_t, int32_t s, int32_t t) {
  logcall("grTexClampMode");
  g_board.state.clamps = s == glide::clamp_clamp;
  g_board.state.clampt = t == glide::clamp_clamp;
}

void grGlideGetVersion(char* text) {
  logcall("grGlideGetVersion");
  if (text == nullptr) return;
  // At most 79 characters and the terminator are written, so a caller's buffer of 80 bytes is
  // enough.
  const size_t n = std::min<size_t>(g_board.version.size(), 79);
  std::memcpy(text, g_board.version.data(), n);
  text[n] = '\0';
}

void glide_register() {
  // The number after @ is the size of the arguments in bytes, as in stdcall names: grSstWinOpen
  // takes seven of 4 bytes, hence 28. The array length must match the list, because a larger
  // number would register empty entries.
  const std::array<ModuleExport, 49> exports = {{
      {"_grGlideInit@0", module_fn(grGlideInit)},
      {"_grSstQueryHardware@4", module_fn(grSstQueryHardware)},
      {"_grGlideShutdown@0", module_fn(grGlideShutdown)},
      {"_grSstSelect@4", module_fn(grSstSelect)},
      {"_grSstWinClose@0", module_fn(grSstWinClose)},
      {"_grSstWinOpen@28", module_fn(grSstWinOpen)},
      {"_grTexCombineFunction@8", module_fn(grTexCombineFunction)},
      {"_grChromakeyValue@4", module_fn(grChromakeyValue)},
      {"_grAlphaTestReferenceValue@4", module_fn(grAlphaTestReferenceValue)},
      {"_grTexDownloadTable@12", module_fn(grTexDownloadTable)},
      {"_grRenderBuffer@4", module_fn(grRenderBuffer)},
      {"_grBufferClear@12", module_fn(grBufferClear)},
      {"_grBufferSwap@4", module_fn(grBufferSwap)},
      {"_grSstStatus@0", module_fn(grSstStatus)},
      {"_grSstIdle@0", module_fn(grSstIdle)},
      {"_grSstIsBusy@0", module_fn(grSstIsBusy)},
      {"_grClipWindow@16", module_fn(grClipWindow)},
      {"_grColorCombine@20", module_fn(grColorCombine)},
      {"_grAlphaCombine@20", module_fn(grAlphaCombine)},
      {"_grAlphaBlendFunction@16", module_fn(grAlphaBlendFunction)},
      {"_grCullMode@4", module_fn(grCullMode)},
      {"_grTexFilterMode@12", module_fn(grTexFilterMode)},
      {"_grDitherMode@4", module_fn(grDitherMode)},
      {"_grChromakeyMode@4", module_fn(grChromakeyMode)},
      {"_grAlphaTestFunction@4", module_fn(grAlphaTestFunction)},
      {"_grDepthBufferMode@4", module_fn(grDepthBufferMode)},
      {"_grDepthBufferFunction@4", module_fn(grDepthBufferFunction)},
      {"_grDepthMask@4", module_fn(grDepthMask)},
      {"_grFogColorValue@4", module_fn(grFogColorValue)},
      {"_grFogMode@4", module_fn(grFogMode)},
      {"_grFogTable@4", module_fn(grFogTable)},
      {"_grLfbLock@24", module_fn(grLfbLock)},
      {"_grLfbUnlock@8", module_fn(grLfbUnlock)},
      {"_grLfbWriteRegion@32", module_fn(grLfbWriteRegion)},
      {"_grLfbReadRegion@28", module_fn(grLfbReadRegion)},
      {"_grDrawTriangle@12", module_fn(grDrawTriangle)},
      {"_grDrawLine@8", module_fn(grDrawLine)},
      {"_grDrawPoint@4", module_fn(grDrawPoint)},
      {"_grGammaCorrectionValue@4", module_fn(grGammaCorrectionValue)},
      {"_grDepthBiasLevel@4", module_fn(grDepthBiasLevel)},
      {"_grTexMipMapMode@12", module_fn(grTexMipMapMode)},
      {"_grTexCombine@28", module_fn(grTexCombine)},
      {"_grTexCalcMemRequired@16", module_fn(grTexCalcMemRequired)},
      {"_grTexDownloadMipMap@16", module_fn(grTexDownloadMipMap)},
      {"_grTexMinAddress@4", module_fn(grTexMinAddress)},
      {"_grTexMaxAddress@4", module_fn(grTexMaxAddress)},
      {"_grTexSource@16", module_fn(grTexSource)},
      {"_grTexClampMode@12", module_fn(grTexClampMode)},
      {"_grGlideGetVersion@4", module_fn(grGlideGetVersion)},
  }};
  module_register(kGlideLibName, exports);
}

}  // namespace plat
