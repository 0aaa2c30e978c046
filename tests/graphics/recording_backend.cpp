/*
 * Stands in for a 3D device in tests: a full table of back-end functions that logs each call by
 * slot name and arguments and draws simple shapes into a 640 x 480 image in memory.
 * installrecorder puts the table into a row and selects it; the engine's calls then arrive here,
 * and tests read the log and the image through recorder, callsof and slotnames. Texture calls keep
 * copies of the pixels, and the texture bound last colours the triangles that follow. All of it
 * lives in one global record, so removerecorder must run before the record is used afresh, which
 * installrecorder sees to itself.
 */
#include "recording_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfxtest {

namespace {

RecordingBackEnd g_recorder;
// Handed out by describe and also set as active3d, so both routes lead to the same record.
BackEndCaps g_caps;
HWLockRecord g_lock;

constexpr int32_t kWidth = 640, kHeight = 480;

// The reference is to the newest entry and is meant to be used at once, before another call is
// logged; the draw functions use it to attach their vertices.
RecordedCall& log(const char* slot, std::vector<int64_t> args = {}) {
  g_recorder.calls.push_back({slot, std::move(args), {}, {}});
  return g_recorder.calls.back();
}

// Pixel coordinates of any float, far values held at a safe distance.
int32_t pixelof(double v) {
  // Written as a negation so that NaN, which fails every comparison, also takes this way out. The
  // limits keep the conversion to int32_t within range.
  if (!(v > -1e6)) return -1000000;
  // Floor, not truncation: -0.5 becomes pixel -1 and is rejected by plot, where truncation would
  // draw it in column 0.
  return static_cast<int32_t>(std::floor(std::min(v, 1e6)));
}

// The colour of a texel of the bound texture, or the vertex colour.
uint32_t texel(const RecordedTexture* t, float u, float v, uint32_t colour) {
  // A texture that was allocated but never downloaded has no pixels and is drawn like no texture
  // at all.
  if (t == nullptr || t->pixels.empty()) return colour;
  // Coordinates are clamped and do not wrap: with a width of 64, u = 1 gives 64 and is held at 63.
  const int32_t x = std::clamp(pixelof(u * static_cast<float>(t->width)), 0, t->width - 1);
  const int32_t y = std::clamp(pixelof(v * static_cast<float>(t->height)), 0, t->height - 1);
  const size_t at = static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x);
  if (t->format == HWFMT_X888) {
    uint32_t w = 0;
    std::memcpy(&w, t->pixels.data() + 4 * at, 4);
    // The top byte of this format carries no alpha, so the texel is made opaque.
    return w | 0xFF000000u;
  }
  uint16_t p = 0;
  std::memcpy(&p, t->pixels.data() + 2 * at, 2);
  // Repeats the top bits at the bottom so the range is filled: 31 becomes 248 | 7 = 255 and 16
  // becomes 128 | 4 = 132.
  auto widen5 = [](uint32_t c) { return (c << 3) | (c >> 2); };
  switch (t->format) {
    case HWFMT_4444:
      // Multiplying by 0x11 doubles the digit, so 0x8 becomes 0x88 and 0xF becomes 0xFF.
      return ((p >> 12) & 0xF) * 0x11u << 24 | ((p >> 8) & 0xF) * 0x11u << 16 | ((p >> 4) & 0xF) * 0x11u << 8 |
             (p & 0xF) * 0x11u;
    case HWFMT_565:
      // Green has six bits: they move up by two and bits 9 and 10, its highest, fill the gap, so
      // 63 becomes 252 | 3 = 255.
      return 0xFF000000u | widen5((p >> 11) & 0x1F) << 16 | (((p >> 5) & 0x3F) << 2 | ((p >> 9) & 3)) << 8 |
             widen5(p & 0x1F);
    default:  // 1:5:5:5
      return (p & 0x8000 ? 0xFF000000u : 0u) | widen5((p >> 10) & 0x1F) << 16 | widen5((p >> 5) & 0x1F) << 8 |
             widen5(p & 0x1F);
  }
}

// Twice the signed area of a, b and the point; the sign tells on which side of the edge the point
// lies. For (0, 0), (4, 0) and (0, 4) it is 16.
double edge(const HWVertex& a, const HWVertex& b, double px, double py) {
  return (static_cast<double>(b.x) - a.x) * (py - a.y) - (static_cast<double>(b.y) - a.y) * (px - a.x);
}

// Fills the pixels whose centres lie inside the triangle (either winding).
void filltriangle(const HWVertex& a, const HWVertex& b, const HWVertex& c) {
  const double area = edge(a, b, c.x, c.y);
  // A triangle without area covers nothing, and the weights below divide by the area.
  if (area == 0.0) return;
  const auto* t = static_cast<const RecordedTexture*>(g_recorder.bound);
  const int32_t x0 = std::max(0, pixelof(std::min({a.x, b.x, c.x})));
  // The box is cut to the image, so a triangle wholly outside leaves an empty loop.
  const int32_t x1 = std::min(kWidth - 1, pixelof(std::max({a.x, b.x, c.x})) + 1);
  const int32_t y0 = std::max(0, pixelof(std::min({a.y, b.y, c.y})));
  const int32_t y1 = std::min(kHeight - 1, pixelof(std::max({a.y, b.y, c.y})) + 1);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Dividing by the signed area makes the three weights positive inside for both windings, and
      // they add up to 1.
      const double wa = edge(b, c, px, py) / area, wb = edge(c, a, px, py) / area, wc = edge(a, b, px, py) / area;
      // A centre exactly on an edge has weight 0 and is filled, so on a shared edge the triangle
      // drawn later wins.
      if (wa < 0 || wb < 0 || wc < 0) continue;
      const auto u = static_cast<float>(wa * a.u + wb * b.u + wc * c.u);
      const auto v = static_cast<float>(wa * a.v + wb * b.v + wc * c.v);
      // The first vertex alone gives the colour. There is no depth test and no blending: later
      // triangles replace earlier ones, and the alpha is merely stored.
      g_recorder.image[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = texel(t, u, v, a.colour);
    }
  }
}

void plot(float fx, float fy, uint32_t colour) {
  const int32_t x = pixelof(fx), y = pixelof(fy);
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  g_recorder.image[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = colour;
}

void drawsegment(const HWVertex& a, const HWVertex& b) {
  const int32_t steps = std::min(4096, pixelof(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y))) + 1);
  for (int32_t i = 0; i <= steps; ++i) {
    const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
    plot(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.colour);
  }
}

// count is the number of primitives and per the vertices in each. The vertices are copied out in
// index order, so the log stays valid when the caller reuses its buffers.
RecordedCall& loglist(const char* slot, int32_t count, const HWVertex* vertices, const int32_t* indices, int32_t per) {
  RecordedCall& c = log(slot, {count});
  for (int32_t i = 0; i < count * per; ++i) {
    c.indices.push_back(indices[i]);
    c.vertices.push_back(vertices[indices[i]]);
  }
  return c;
}

BackEndCaps* describe() {
  log("hwdescribe");
  return &g_caps;
}
// The comma expression logs the call first and then yields the fixed answer; the one-line slots
// below work the same way.
int32_t detect() { return log("hwdetect"), 100; }
int32_t init() { return log("hwinit"), 1; }
int32_t shutdown() { return log("hwshutdown"), 1; }
int32_t selectdevice(int32_t b) { return log("hwselectdevice", {b}), 1; }
int32_t setvideomode(int32_t m, int32_t c, int32_t a) { return log("hwsetvideomode", {m, c, a}), 1; }
HWTexture alloctexture(int32_t w, int32_t h, int32_t f, int32_t r, int32_t mip) {
  log("hwalloctexture", {w, h, f, r, mip});
  const int32_t bytes = w * h * (f == HWFMT_X888 ? 4 : 2);
  // The request is already logged when it is refused, and a refusal takes nothing from the budget.
  // A test can set a small budget to see how a caller handles a null texture; a 256 x 256 texture
  // of 16 bits takes 131072 bytes.
  if (w <= 0 || h <= 0 || bytes > g_recorder.texturebudget) return nullptr;
  g_recorder.texturebudget -= bytes;
  auto* t = new RecordedTexture{w, h, f, {}, 0};
  g_recorder.textures.push_back(t);
  return t;
}
// Logs whether pixels and a palette were given, not their contents; the palette is not applied.
// Only a call with pixels replaces the copy and counts as a download.
HWTexture downloadtexture(HWTexture texture, const void* pixels, const void* palette) {
  auto* t = static_cast<RecordedTexture*>(texture);
  log("hwdownloadtexture", {static_cast<int64_t>(reinterpret_cast<uintptr_t>(texture)), pixels != nullptr,
                            palette != nullptr});
  if (t != nullptr && pixels != nullptr) {
    const auto* p = static_cast<const uint8_t*>(pixels);
    t->pixels.assign(p, p + static_cast<size_t>(t->width) * static_cast<size_t>(t->height) *
                                (t->format == HWFMT_X888 ? 4 : 2));
    t->downloads++;
  }
  return texture;
}
int32_t freetextures() {
  log("hwfreetextures");
  for (RecordedTexture* t : g_recorder.textures) delete t;
  g_recorder.textures.clear();
  // The bound texture was one of those just deleted, so the binding must not outlive them.
  g_recorder.bound = nullptr;
  return 1;
}
int32_t selectbuffer(int32_t b) { return log("hwselectbuffer", {b}), 1; }
int32_t clearbuffer() {
  log("hwclearbuffer");
  std::fill(g_recorder.image.begin(), g_recorder.image.end(), 0u);
  return 1;
}
int32_t flushwindow() { return log("hwflushwindow"), 1; }
int32_t swapbuffers() { return log("hwswapbuffers"), 1; }
int32_t waitrender() { return log("hwwaitrender"), 0; }
int32_t status(int32_t q) { return log("hwstatus", {q}), 0; }
// The rectangle is only logged; the drawing here is cut to the whole image and not to this window.
int32_t clipwindow(int32_t l, int32_t t, int32_t r, int32_t b) { return log("hwclipwindow", {l, t, r, b}), 1; }
int32_t setstate(int32_t id, uintptr_t value) {
  log("hwsetstate", {id, static_cast<int64_t>(value)});
  // A texture can be bound through this state or through settexture, and both must lead to the
  // same binding. Other states are logged without effect on the image.
  if (id == HWSTATE_TEXTURE) g_recorder.bound = reinterpret_cast<HWTexture>(value);
  return 1;
}
int32_t settexture(HWTexture t) {
  log("hwsettexture", {static_cast<int64_t>(reinterpret_cast<uintptr_t>(t))});
  g_recorder.bound = t;
  return 1;
}
HWLockRecord* lockwindow() {
  log("hwlockwindow");
  // Hands out the image itself, so what the caller writes under the lock shows up in the result. A
  // row is 640 * 4 = 2560 bytes.
  g_lock = {reinterpret_cast<uint8_t*>(g_recorder.image.data()), kWidth * 4, HWFMT_X888, 0};
  return &g_lock;
}
int32_t unlockwindow(HWLockRecord*) { return log("hwunlockwindow"), 1; }
int32_t readregion(int32_t x, int32_t y, int32_t w, int32_t h, void*) { return log("hwreadregion", {x, y, w, h}), 1; }
int32_t writeregion(int32_t x, int32_t y, int32_t w, int32_t h, const void*) {
  return log("hwwriteregion", {x, y, w, h}), 1;
}
// The quad is split along the diagonal from a to c. Both halves start with a, so they take the
// same vertex colour.
int32_t drawquad(const HWVertex* a, const HWVertex* b, const HWVertex* c, const HWVertex* d) {
  log("hwdrawquad").vertices = {*a, *b, *c, *d};
  filltriangle(*a, *b, *c);
  filltriangle(*a, *c, *d);
  return 1;
}
int32_t drawquadlist(int32_t n, const HWVertex* v, const int32_t* i) {
  // The reference stays good during the loop because filltriangle logs nothing.
  const RecordedCall& c = loglist("hwdrawquadlist", n, v, i, 4);
  for (size_t k = 0; k + 3 < c.vertices.size(); k += 4) {
    filltriangle(c.vertices[k], c.vertices[k + 1], c.vertices[k + 2]);
    filltriangle(c.vertices[k], c.vertices[k + 2], c.vertices[k + 3]);
  }
  return 1;
}
int32_t drawtriangle(const HWVertex* a, const HWVertex* b, const HWVertex* c) {
  log("hwdrawtriangle").vertices = {*a, *b, *c};
  filltriangle(*a, *b, *c);
  return 1;
}
int32_t drawtrianglelist(int32_t n, const HWVertex* v, const int32_t* i) {
  const RecordedCall& c = loglist("hwdrawtrianglelist", n, v, i, 3);
  for (size_t k = 0; k + 2 < c.vertices.size(); k += 3) filltriangle(c.vertices[k], c.vertices[k + 1], c.vertices[k + 2]);
  return 1;
}
int32_t drawline(const HWVertex* a, const HWVertex* b) {
  log("hwdrawline").vertices = {*a, *b};
  drawsegment(*a, *b);
  return 1;
}
int32_t drawlinelist(int32_t n, const HWVertex* v, const int32_t* i) {
  const RecordedCall& c = loglist("hwdrawlinelist", n, v, i, 2);
  for (size_t k = 0; k + 1 < c.vertices.size(); k += 2) drawsegment(c.vertices[k], c.vertices[k + 1]);
  return 1;
}
// The slots no engine layer calls are logged only.
int32_t unusedlist(int32_t n, const HWVertex*, const int32_t*) { return log("unused list", {n}), 1; }
int32_t drawpoint(const HWVertex* a) { return log("hwdrawpoint").vertices = {*a}, 1; }
int32_t drawpoints(int32_t n, const HWVertex*) { return log("hwdrawpoints", {n}), 1; }

// The entries are matched by position, so they must follow the order of the fields in BackEndOps.
// Several neighbours have the same signature, and swapping those would still compile.
constexpr BackEndOps kRecordingOps = {
    describe,     detect,       init,         shutdown,     selectdevice,     setvideomode, alloctexture,
    downloadtexture, freetextures, selectbuffer, clearbuffer, flushwindow,     swapbuffers,  waitrender,
    status,       clipwindow,   setstate,     settexture,   lockwindow,       unlockwindow, readregion,
    writeregion,  drawquad,     drawquadlist, unusedlist,   drawtriangle,     drawtrianglelist, unusedlist,
    unusedlist,   drawline,     drawlinelist, unusedlist,   drawpoint,        unusedlist,   drawpoints};

}  // namespace

RecordingBackEnd& recorder() { return g_recorder; }

// Clearing comes first, since it replaces the whole record, image included. The row must hold the
// table before the device is selected.
void installrecorder(int32_t row) {
  removerecorder();
  g_recorder.image.assign(static_cast<size_t>(kWidth) * kHeight, 0u);
  // Fresh capabilities for each installation, so changes a test made to them do not carry over.
  g_caps = BackEndCaps{};
  setbackendrow(row, kRecordingOps);
  set3ddevice(row);
  active3d = &g_caps;
}

void removerecorder() {
  // The record holds plain pointers, so the textures are deleted before the assignment below
  // forgets them.
  for (RecordedTexture* t : g_recorder.textures) delete t;
  g_recorder = RecordingBackEnd{};
  resetbackends();
}

// The pointers lead into the log itself, so use them before more calls are logged or the recorder
// is removed.
std::vector<const RecordedCall*> callsof(const std::string& slot) {
  std::vector<const RecordedCall*> out;
  for (const RecordedCall& c : g_recorder.calls) {
    if (c.slot == slot) out.push_back(&c);
  }
  return out;
}

std::vector<std::string> slotnames() {
  std::vector<std::string> out;
  for (const RecordedCall& c : g_recorder.calls) out.push_back(c.slot);
  return out;
}

}  // namespace gfxtest
