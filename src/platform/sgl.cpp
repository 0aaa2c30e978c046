// The "sgl.dll" module over the device rasteriser (see sgl.h).
#include "platform/sgl.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/module.h"
#include "platform/raster3d.h"

namespace plat {

namespace {

// One slot of texture memory. image.texels points into texels, so whoever refills texels must set
// that pointer again.
struct Texture {
  bool used = false;
  int32_t maptype = 0;
  int32_t bytes = 0;  // texture memory taken
  int32_t side = 0;   // "PT" textures: texels square
  RasterTexture image;
  std::vector<uint8_t> texels;  // rows of the top level, in image.format
};

// A shadow is a triangle that ignores its vertex colours and darkens what lies under it; statefor
// and drawqueue give it its special treatment.
enum class Kind : int32_t { triangle, line, point, shadow };

// A queued primitive with the context state it was drawn with.
struct Primitive {
  Kind kind = Kind::triangle;
  uint32_t flags = 0;
  int32_t cull = 0;
  // A name, looked up when the queue is drawn: a texture deleted before then leaves the primitive
  // untextured, and one reloaded shows its new texels.
  int32_t texture = 0;
  float shadow = 0.5f;  // light left under a shadow triangle
  // Lines and points repeat a vertex to fill all three places.
  std::array<SglVertex, 3> v{};
};

// There is a single device, so its handle is a constant; 0 in g_board.device means none is open.
constexpr int32_t kDeviceHandle = 1;

// The board, textures, queue and depth buffer are shared by all entry points without a lock, so
// calls must come from one thread at a time.
SglBoard g_board;
std::vector<Texture> g_textures;  // name n is entry n - 1
std::vector<Primitive> g_queue;
// One inverse depth per pixel: 0 is the farthest, larger is nearer.
std::vector<float> g_depth;

// The entry points call this before checking anything, so the log also shows calls that were then
// refused.
void logcall(const char* name) { g_board.log.emplace_back(name); }

// Summed afresh each time, so there is no running total to keep in step when textures come and go.
int32_t usedmemory() {
  int32_t total = 0;
  for (const Texture& t : g_textures) total += t.used ? t.bytes : 0;
  return total;
}

// Null for zero, negative, too large and freed names. The pointer goes stale when
// sgl_create_texture grows the vector.
Texture* texture(int32_t name) {
  if (name <= 0 || static_cast<size_t>(name) > g_textures.size()) return nullptr;
  Texture& t = g_textures[static_cast<size_t>(name) - 1];
  return t.used ? &t : nullptr;
}

// Compares up to four characters: "PT" matches only when a NUL follows it in the tag, while "IMAP"
// fills all four and needs no terminator.
bool istag(const SglTextureDesc& d, const char* tag) { return std::strncmp(d.tag, tag, 4) == 0; }

// The side of a "PT" size code, 0 when out of range.
int32_t sideof(int32_t sizecode) { return sizecode >= 0 && sizecode <= 3 ? 32 << sizecode : 0; }

// The bytes a descriptor's texture takes; 0 for a bad descriptor.
int32_t bytesof(const SglTextureDesc& d) {
  if (istag(d, "PT")) {
    const int32_t side = sideof(d.sizecode);
    const int32_t top = side * side * 2;
    // A mipmap chain adds about a third. For side 32 the top level takes 2048 bytes and the sum is
    // 2048 + 682 + 2 = 2732, enough for all levels down to one texel, which need 2730.
    return (d.maptype & sgl::maptype_mipmap) != 0 ? top + top / 3 + 2 : top;
  }
  if (istag(d, "IMAP")) {
    // Bounding both sides before multiplying keeps the product at 1024 * 1024 * 4 or less, well
    // inside int32_t.
    if (d.width < 1 || d.width > 1024 || d.height < 1 || d.height > 1024) return 0;
    if (d.bits != 24 && d.bits != 32) return 0;
    return d.width * d.height * (d.bits / 8);
  }
  return 0;
}

// The twiddled index of texel (x, y): bit i of x to bit 2i + 1, of y to 2i.
uint32_t twiddled(uint32_t x, uint32_t y) {
  // For x = 3, y = 1 the bits of x land on 1 and 3 (2 + 8) and the bit of y on 0, giving index 11.
  // Ten bits cover sides up to 1024, more than the largest "PT" side of 256.
  uint32_t index = 0;
  for (uint32_t bit = 0; bit < 10; ++bit) {
    index |= ((x >> bit) & 1u) << (2 * bit + 1);
    index |= ((y >> bit) & 1u) << (2 * bit);
  }
  return index;
}

// Loads the top level of twiddled texels into rows.
void loadtwiddled(Texture& t, int32_t side, const uint16_t* texels) {
  // t.maptype must be set before this call, since it decides how the texels are read. The input
  // must hold at least side * side texels; no more than that is read.
  const bool translucent = (t.maptype & sgl::maptype_translucent) != 0;
  t.texels.assign(static_cast<size_t>(side) * static_cast<size_t>(side) * 2, 0);
  auto* rows = reinterpret_cast<uint16_t*>(t.texels.data());
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      // For a translucent map the XOR below flips just the four alpha bits, so 0x3ABC becomes
      // 0xCABC; otherwise the OR sets the top bit, so 0x1234 becomes 0x9234.
      uint16_t texel = texels[twiddled(static_cast<uint32_t>(x), static_cast<uint32_t>(y))];
      // Alpha is kept as transparency on the board; 1:5:5:5 maps are opaque.
      texel = translucent ? static_cast<uint16_t>(texel ^ 0xF000) : static_cast<uint16_t>(texel | 0x8000);
      rows[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] = texel;
    }
  }
  t.image.format = translucent ? TexelFormat::argb4444 : TexelFormat::argb1555;
  t.image.width = t.image.height = side;
  // Set after the assign above, which may have moved the buffer.
  t.image.texels = t.texels.data();
  t.image.palette = nullptr;
}

bool deviceopen() { return g_board.device != 0; }

void queue(Kind kind, const SglContext& c, const SglVertex& a, const SglVertex& b, const SglVertex& d,
           float shadow = 0.5f) {
  // Vertices and context state are copied now, so the caller may change the context or reuse its
  // arrays as soon as the drawing call returns.
  Primitive p;
  p.kind = kind;
  p.flags = c.flags;
  p.cull = c.cull;
  p.texture = c.texture;
  p.shadow = shadow;
  p.v = {a, b, d};
  g_queue.push_back(p);
  ++g_board.queued;
}

// A drawing call needs a context, an open device and something to draw.
bool countok(const SglContext* c, int32_t count) { return c != nullptr && deviceopen() && count > 0; }

RasterVertex devicevertex(const SglVertex& s, const RasterTexture* tex) {
  RasterVertex v;
  v.x = s.x;
  v.y = s.y;
  v.oow = s.invz;
  v.ooz = s.invz;
  // The colour is packed as alpha, red, green, blue from the top byte down; each channel becomes a
  // float from 0 to 255.
  v.a = static_cast<float>(s.colour >> 24);
  v.r = static_cast<float>((s.colour >> 16) & 0xFF);
  v.g = static_cast<float>((s.colour >> 8) & 0xFF);
  v.b = static_cast<float>(s.colour & 0xFF);
  // Without a texture both sizes are 0, and so are the texture coordinates below.
  const float w = tex != nullptr ? static_cast<float>(tex->width) : 0.0f;
  const float h = tex != nullptr ? static_cast<float>(tex->height) : 0.0f;
  // Fractions of the texture become texels times inverse depth, a form that can be interpolated
  // linearly on screen. With u = 0.5, width 64 and invz 0.25, sow is 8, and dividing by oow gives
  // texel 32 again.
  v.sow = s.u * w * s.invz;
  v.tow = s.v * h * s.invz;
  return v;
}

RasterState statefor(const Primitive& p, const RasterState& base) {
  // Starting from base carries over the clip rectangle that tileclip put there.
  RasterState s = base;
  const Texture* t = (p.flags & sgl::textured) != 0 ? texture(p.texture) : nullptr;
  s.texture = t != nullptr ? &t->image : nullptr;
  const int32_t source = (p.flags & sgl::modulate) != 0 ? raster::source_modulate : raster::source_texture;
  // A textured primitive whose name no longer resolves falls back to its vertex colours.
  s.colour = s.texture != nullptr ? source : raster::source_iterated;
  s.alpha = s.colour;
  s.bilinear = (p.flags & sgl::bilinear) != 0;
  s.clamps = s.clampt = false;
  // When both flags are set, opaque wins over blend.
  s.blend = (p.flags & sgl::opaque) == 0 && (p.flags & sgl::blend) != 0;
  s.srcfactor = raster::srcalpha;
  s.dstfactor = (p.flags & sgl::additive) != 0 ? raster::one : raster::oneminussrcalpha;
  // With the reference at 0, the test drops only fragments of alpha 0, so holes in a texture are
  // cut out even when blending is off.
  s.alphafunc = (p.flags & sgl::noalphatest) != 0 ? raster::always : raster::greater;
  s.alpharef = 0;
  const bool depth = (p.flags & sgl::depthoff) == 0;
  s.depthmode = depth ? raster::depth_invw : raster::depth_off;
  // Depth is inverse, so greater means nearer; the equal case lets a later primitive cover an
  // earlier one at the same depth.
  s.depthfunc = raster::greaterequal;
  // The depthoff flag turns off both the test and the write.
  s.depthwrite = depth;
  s.cull = p.cull == 1 ? raster::cull_negative : raster::cull_none;
  // These come last so that they override the context's flags. Culling and the depth test stay as
  // the context set them; depth is not written, so a shadow never hides what is drawn after it.
  if (p.kind == Kind::shadow) {
    s.texture = nullptr;
    s.colour = s.alpha = raster::source_iterated;
    s.blend = true;
    s.srcfactor = raster::srcalpha;
    s.dstfactor = raster::oneminussrcalpha;
    s.alphafunc = raster::always;
    s.depthwrite = false;
  }
  return s;
}

void drawqueue(const RasterTarget& target, const RasterState& base) {
  // Drawn strictly in the order queued, without sorting, so a blended primitive has to be
  // submitted after whatever should show through it.
  for (const Primitive& p : g_queue) {
    const RasterState s = statefor(p, base);
    std::array<RasterVertex, 3> v{};
    // Needs the state first, because texture coordinates are scaled by the size of the texture
    // chosen there.
    for (size_t i = 0; i < 3; ++i) v[i] = devicevertex(p.v[i], s.texture);
    switch (p.kind) {
      case Kind::triangle: raster_triangle(target, s, v[0], v[1], v[2]); break;
      case Kind::line: raster_line(target, s, v[0], v[1]); break;
      case Kind::point: raster_point(target, s, v[0]); break;
      case Kind::shadow: {
        // The light left becomes the opacity of a black triangle: a light of 0.75 gives alpha
        // 63.75, and blending keeps three quarters of each pixel. The clamp catches values outside
        // 0 to 1.
        const float dark = std::clamp(1.0f - p.shadow, 0.0f, 1.0f) * 255.0f;
        for (RasterVertex& x : v) {
          x.r = x.g = x.b = 0;
          x.a = dark;
        }
        raster_triangle(target, s, v[0], v[1], v[2]);
        break;
      }
    }
  }
}

// The pixels of the tile rectangle, inside the device.
void tileclip(const SglContext& c, RasterState& s) {
  // Tile numbers are bounded first so that no product overflows.
  auto tile = [](int32_t t) { return std::clamp(t, -1, 1 << 16); };
  // The four tile numbers are left, right, top and bottom. Right and bottom are inclusive, hence
  // the + 1: tiles 0 to 0 cover one tile. A right tile of -1 gives the edge 0, an empty rectangle.
  s.clipleft = std::min(g_board.width, std::max(0, tile(c.tiles[0])) * sgl::tilewidth);
  s.clipright = std::min(g_board.width, (tile(c.tiles[1]) + 1) * sgl::tilewidth);
  s.cliptop = std::min(g_board.height, std::max(0, tile(c.tiles[2])) * sgl::tileheight);
  s.clipbottom = std::min(g_board.height, (tile(c.tiles[3]) + 1) * sgl::tileheight);
}

int32_t render(const SglContext& c) {
  if (!deviceopen()) return sgl::err_nodevice;
  if (g_board.callback == nullptr) return sgl::err_badparam;
  SglAddress address;
  // Asked again at every render, so the pixels may lie elsewhere each time.
  const int32_t answer = g_board.callback(&address);
  // A negative answer is passed on unchanged and ends up in g_board.lastrender.
  if (answer < 0) return answer;
  const int32_t bits = address.bits;
  // The pitch is in bytes and must cover a whole row: a width of 640 needs 1280 at 15 or 16 bits
  // and 2560 at 32.
  const int32_t bytes = bits == 32 ? 4 : 2;
  if (address.pixels == nullptr || (bits != 15 && bits != 16 && bits != 32) ||
      address.pitch < g_board.width * bytes) {
    return sgl::err_badparam;
  }
  RasterTarget target;
  target.pixels = static_cast<uint8_t*>(address.pixels);
  target.pitch = address.pitch;
  target.width = g_board.width;
  target.height = g_board.height;
  // The format follows the bits the callback reports, not the colour mode the device was created
  // with.
  target.format = bits == 32 ? RasterPixel::xrgb8888 : bits == 15 ? RasterPixel::argb1555 : RasterPixel::rgb565;
  // Sized and zeroed at every render, so a device recreated at another size needs no extra step.
  g_depth.assign(static_cast<size_t>(g_board.width) * static_cast<size_t>(g_board.height), 0.0f);
  target.depth = g_depth.data();
  RasterState base;
  tileclip(c, base);
  // Adding 0.5 rounds to nearest: 0.5 gives 128. Clamping first keeps a channel in its 8 bits, so
  // it cannot spill into its neighbour.
  auto channel = [](float f) { return static_cast<uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const uint32_t background =
      0xFF000000u | channel(c.background[0]) << 16 | channel(c.background[1]) << 8 | channel(c.background[2]);
  raster_clear(target, base, background, true, 0.0f, true);
  drawqueue(target, base);
  ++g_board.renders;
  return sgl::ok;
}

}  // namespace

SglBoard& sgl_board() { return g_board; }

void sgl_reset() {
  // Replacing the whole board also drops the callback, the log and the test settings.
  g_board = SglBoard{};
  g_textures.clear();
  g_queue.clear();
  g_depth.clear();
}

std::vector<uint32_t> sgl_texture_image(int32_t name) {
  const Texture* t = texture(name);
  // A texture created but not yet loaded has no texels and gives an empty result, just as an
  // unknown name does.
  if (t == nullptr || t->texels.empty()) return {};
  std::vector<uint32_t> out(static_cast<size_t>(t->image.width) * static_cast<size_t>(t->image.height));
  for (size_t i = 0; i < out.size(); ++i) out[i] = raster_texel(t->image, static_cast<int32_t>(i));
  return out;
}

// ---- Entry points ------------------------------------------------------------------

int32_t sgl_use_address_mode(SglAddressCallback callback, int32_t) {
  logcall("sgl_use_address_mode");
  g_board.callback = callback;
  return sgl::ok;
}

int32_t sgl_create_screen_device(int32_t, int32_t width, int32_t height, int32_t colourmode, int32_t) {
  logcall("sgl_create_screen_device");
  if (g_board.failscreendevice) return sgl::err_nodevice;
  if (width < 1 || width > 2048 || height < 1 || height > 2048 ||
      (colourmode != sgl::colour16 && colourmode != sgl::colour32)) {
    return sgl::err_badparam;
  }
  // Creating a device while one is open takes its place: the new size applies and the queue is
  // dropped, but textures stay.
  g_board.device = kDeviceHandle;
  g_board.width = width;
  g_board.height = height;
  g_board.colourmode = colourmode;
  g_board.frameopen = false;
  g_queue.clear();
  return kDeviceHandle;
}

void sgl_delete_device(int32_t device) {
  logcall("sgl_delete_device");
  // A handle that is not the open device's is ignored, and so is 0, which would otherwise match
  // when no device is open.
  if (device != g_board.device || device == 0) return;
  g_board.device = 0;
  g_board.frameopen = false;
  g_queue.clear();
  g_depth.clear();
}

int32_t sgl_get_free_texture_mem() {
  logcall("sgl_get_free_texture_mem");
  // Clamped because texturememory can be lowered through sgl_board below what is already in use.
  return std::max(0, g_board.texturememory - usedmemory());
}

int32_t sgl_create_texture(const SglTextureDesc* desc) {
  logcall("sgl_create_texture");
  if (desc == nullptr) return 0;
  const int32_t bytes = bytesof(*desc);
  if (bytes == 0 || bytes > g_board.texturememory - usedmemory()) return 0;
  // The first free slot is reused: with names 1, 2 and 3 in use and 2 deleted, the next texture is
  // 2 again.
  size_t slot = 0;
  while (slot < g_textures.size() && g_textures[slot].used) ++slot;
  if (slot == g_textures.size()) g_textures.emplace_back();
  Texture& t = g_textures[slot];
  // Only the memory is reserved here; the descriptor's pixels are not read until sgl_set_texture.
  t = Texture{};
  t.used = true;
  t.maptype = desc->maptype;
  t.bytes = bytes;
  // Side 0 marks a texture that sgl_direct_set_texture refuses.
  t.side = istag(*desc, "PT") ? sideof(desc->sizecode) : 0;
  ++g_board.textures;
  return static_cast<int32_t>(slot) + 1;
}

int32_t sgl_set_texture(int32_t name, int32_t, int32_t, const SglTextureDesc* desc, int32_t) {
  logcall("sgl_set_texture");
  Texture* t = texture(name);
  if (t == nullptr) return sgl::err_noname;
  if (desc == nullptr || desc->pixels == nullptr || bytesof(*desc) == 0) return sgl::err_badparam;
  // The texels must fit the memory the texture was made with.
  if (bytesof(*desc) > t->bytes) return sgl::err_nomemory;
  if (istag(*desc, "PT")) {
    // The map type follows the new descriptor, but bytes and side keep their values from creation,
    // so a later sgl_direct_set_texture expects the original size.
    t->maptype = desc->maptype;
    loadtwiddled(*t, sideof(desc->sizecode), static_cast<const uint16_t*>(desc->pixels));
    return sgl::ok;
  }
  // Rows are taken as tightly packed; padding at their ends would shift the image.
  const size_t size = static_cast<size_t>(desc->width) * static_cast<size_t>(desc->height) *
                      static_cast<size_t>(desc->bits / 8);
  const auto* src = static_cast<const uint8_t*>(desc->pixels);
  t->texels.assign(src, src + size);
  t->image.format = desc->bits == 32 ? TexelFormat::xrgb8888 : TexelFormat::rgb888;
  t->image.width = desc->width;
  t->image.height = desc->height;
  t->image.texels = t->texels.data();
  return sgl::ok;
}

int32_t sgl_direct_set_texture(int32_t name, const uint16_t* texels) {
  logcall("sgl_direct_set_texture");
  Texture* t = texture(name);
  if (t == nullptr) return sgl::err_noname;
  if (texels == nullptr) return sgl::err_badparam;
  if (t->side == 0) return sgl::err_badparam;  // not a twiddled texture
  // No length is passed, so the caller must supply side * side texels for the side given at
  // creation, in the map type set last.
  loadtwiddled(*t, t->side, texels);
  return sgl::ok;
}

void sgl_delete_texture(int32_t name) {
  logcall("sgl_delete_texture");
  Texture* t = texture(name);
  // The slot is cleared but stays in the vector, so other textures keep their names.
  if (t == nullptr) return;
  *t = Texture{};
  --g_board.textures;
}

void sgltri_startofframe(SglContext* context) {
  logcall("sgltri_startofframe");
  if (context == nullptr || !deviceopen()) return;
  // Anything queued before this call is dropped. Drawing calls check for an open device, not for
  // an open frame.
  g_queue.clear();
  g_board.queued = 0;
  g_board.frameopen = true;
  ++g_board.frames;
}

void sgltri_render(SglContext* context) {
  logcall("sgltri_render");
  if (context == nullptr) return;
  g_board.lastrender = render(*context);
  // A good render arms the busy answers: with busyqueries at 2, sgltri_isrendercomplete says busy
  // twice and then ok. After a failed render it says ok at once.
  g_board.pendingqueries = g_board.lastrender == sgl::ok ? g_board.busyqueries : 0;
  // Emptied after a failure too, so the primitives are not carried into the next frame.
  g_queue.clear();
  g_board.queued = 0;
  g_board.frameopen = false;
}

int32_t sgltri_isrendercomplete(SglContext*, int32_t) {
  logcall("sgltri_isrendercomplete");
  // Drawing is already finished when sgltri_render returns; this only counts down the answers set
  // there.
  if (g_board.pendingqueries > 0) {
    --g_board.pendingqueries;
    return sgl::busy;
  }
  return sgl::ok;
}

void sgltri_triangles(SglContext* context, int32_t count, const uint16_t* indices, const SglVertex* vertices) {
  logcall("sgltri_triangles");
  if (!countok(context, count) || indices == nullptr || vertices == nullptr) return;
  g_board.batches.push_back(count);
  // Strips use four indices per triangle and the fourth is skipped, so triangle 2 starts at index
  // 8 instead of 6.
  const int32_t stride = (context->flags & sgl::strips) != 0 ? 4 : 3;
  for (int32_t t = 0; t < count; ++t) {
    const uint16_t* i = indices + static_cast<ptrdiff_t>(t) * stride;
    queue(Kind::triangle, *context, vertices[i[0]], vertices[i[1]], vertices[i[2]]);
  }
}

void sgltri_quads(SglContext* context, int32_t count, const uint16_t* indices, const SglVertex* vertices) {
  logcall("sgltri_quads");
  if (!countok(context, count) || indices == nullptr || vertices == nullptr) return;
  g_board.batches.push_back(count);
  for (int32_t q = 0; q < count; ++q) {
    const uint16_t* i = indices + static_cast<ptrdiff_t>(q) * 4;
    // Each quad is split along the diagonal from corner 0 to corner 2. Both halves keep the quad's
    // winding, so culling treats them alike; queued grows by two per quad.
    queue(Kind::triangle, *context, vertices[i[0]], vertices[i[1]], vertices[i[2]]);
    queue(Kind::triangle, *context, vertices[i[0]], vertices[i[2]], vertices[i[3]]);
  }
}

void sgltri_points(SglContext* context, int32_t count, const SglVertex* vertices) {
  logcall("sgltri_points");
  if (!countok(context, count) || vertices == nullptr) return;
  // Unlike the other drawing calls, this one adds nothing to g_board.batches.
  for (int32_t p = 0; p < count; ++p) queue(Kind::point, *context, vertices[p], vertices[p], vertices[p]);
}

void sgltri_lines(SglContext* context, int32_t count, const uint16_t* indices, const SglVertex* vertices) {
  logcall("sgltri_lines");
  if (!countok(context, count) || indices == nullptr || vertices == nullptr) return;
  g_board.batches.push_back(count);
  for (int32_t l = 0; l < count; ++l) {
    const uint16_t* i = indices + static_cast<ptrdiff_t>(l) * 2;
    queue(Kind::line, *context, vertices[i[0]], vertices[i[1]], vertices[i[1]]);
  }
}

void sgltri_shadow(SglContext* context, int32_t count, const uint16_t* indices, const SglVertex* vertices,
                   const float* parameters) {
  logcall("sgltri_shadow");
  if (!countok(context, count) || indices == nullptr || vertices == nullptr) return;
  g_board.batches.push_back(count);
  // Only the first parameter is read; without parameters half the light is left.
  const float light = parameters != nullptr ? parameters[0] : 0.5f;
  for (int32_t t = 0; t < count; ++t) {
    const uint16_t* i = indices + static_cast<ptrdiff_t>(t) * 3;
    queue(Kind::shadow, *context, vertices[i[0]], vertices[i[1]], vertices[i[2]], light);
  }
}

void sgl_register() {
  // The array size is fixed: a new export needs it raised, and a size too large would leave blank
  // entries at the end.
  const std::array<ModuleExport, 16> exports = {{
      {"sgl_use_address_mode", module_fn(sgl_use_address_mode)},
      {"sgl_create_screen_device", module_fn(sgl_create_screen_device)},
      {"sgl_delete_device", module_fn(sgl_delete_device)},
      {"sgl_get_free_texture_mem", module_fn(sgl_get_free_texture_mem)},
      {"sgl_create_texture", module_fn(sgl_create_texture)},
      {"sgl_set_texture", module_fn(sgl_set_texture)},
      {"sgl_direct_set_texture", module_fn(sgl_direct_set_texture)},
      {"sgl_delete_texture", module_fn(sgl_delete_texture)},
      {"sgltri_startofframe", module_fn(sgltri_startofframe)},
      {"sgltri_render", module_fn(sgltri_render)},
      {"sgltri_isrendercomplete", module_fn(sgltri_isrendercomplete)},
      {"sgltri_triangles", module_fn(sgltri_triangles)},
      {"sgltri_quads", module_fn(sgltri_quads)},
      {"sgltri_points", module_fn(sgltri_points)},
      {"sgltri_lines", module_fn(sgltri_lines)},
      {"sgltri_shadow", module_fn(sgltri_shadow)},
  }};
  module_register(kSglLibName, exports);
}

}  // namespace plat
