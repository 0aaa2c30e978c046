// The render-to-sprite cache: twelve slot records and twelve pictures in
// one block, the lookup and replacement rules, rendering into a picture by
// moving the projection, and drawing a picture scaled.
#include "arena/rsprite.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cmn/maths.h"
#include "cmn/memory.h"
#include "graphics/primitives.h"
#include "graphics/scaledblit.h"
#include "graphics/view.h"
#include "graphics/windows.h"

namespace {

// The block: slot records first, then the pictures.
constexpr int32_t kBlockBytes = static_cast<int32_t>(sizeof(RSSlot)) * RS_SLOTS + RS_PICTURE * RS_SLOTS;

// A null slots pointer doubles as the "not initialised" test in the calls below. The window and
// the saved states mean something only between a successful RSBeginRender and RSEndRender.
struct RSState {
  RSSlot* slots = nullptr;  // inside the block
  int32_t stamp = 0;        // last stamp handed out
  // While a picture is the drawing target: what it replaced.
  bool rendering = false;
  WIND* window = nullptr;
  WindowState savedwindow{};
  ViewState savedview{};
  ViewProjection savedprojection{};
};
RSState rs;

// The increment comes first, so the first stamp is 1 and a slot that was never used, at 0, counts
// as older than any used one.
int32_t nextstamp() { return ++rs.stamp; }

// Stores the low byte first whatever the machine's byte order: 300 becomes 44, 1.
void putu16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Moves the projection centre by (-dx, -dy) and then scales centre and
// scale factors by t, in every form the view keeps them.
void moveprojection(float dx, float dy, float t) {
  // Shift first, then scale, exactly as RSBeginRender treats the points, so model and points land
  // on the same pixels. A centre of 320 with dx 300 and t 0.5 becomes 10.
  view.fcentrex = (view.fcentrex - dx) * t;
  view.fcentrey = (view.fcentrey - dy) * t;
  view.centrex = static_cast<int32_t>(std::floor(view.fcentrex));
  view.centrey = static_cast<int32_t>(std::floor(view.fcentrey));
  // Built from the floored centre, so this form holds whole pixels only.
  view.fcentrex65536 = static_cast<float>(view.centrex) * 65536.0f;
  view.fcentrey65536 = static_cast<float>(view.centrey) * 65536.0f;
  viewprojection.centrex = (viewprojection.centrex - dx) * t;
  viewprojection.centrey = (viewprojection.centrey - dy) * t;
  if (t != 1.0f) {
    view.fscale *= t;
    view.fscaley *= t;
    view.fscale65536 *= t;
    view.fscaley65536 *= t;
    view.scalex = static_cast<int32_t>(std::lround(view.fscale));
    view.scaley = -static_cast<int32_t>(std::lround(view.fscaley));
    viewprojection.k *= t;
  }
}

}  // namespace

int32_t RSInit() {
  if (rs.slots != nullptr) return 1;
  auto* block = static_cast<uint8_t*>(allocblock("RSPRITE", kBlockBytes, MEM_VMM));
  if (block == nullptr) return 0;
  rs.slots = reinterpret_cast<RSSlot*>(block);
  uint8_t* pictures = block + sizeof(RSSlot) * RS_SLOTS;
  for (int32_t i = 0; i < RS_SLOTS; ++i) {
    // The block is raw memory, so each record is constructed in place; that also clears its
    // picture pointer, which is therefore set afterwards.
    RSSlot* s = new (&rs.slots[i]) RSSlot{};
    s->picture = pictures + static_cast<ptrdiff_t>(i) * RS_PICTURE;
    std::memset(s->picture, 0, SHAPE_HEADER);
    s->picture[0] = SHAPE_8;
  }
  rs.stamp = 0;
  return 1;
}

void RSFree() {
  if (rs.slots == nullptr) return;
  // An open rendering must end first: its window draws into a picture inside the block, and the
  // caller's view is still held in rs.
  if (rs.rendering) RSEndRender();
  freeblock(rs.slots);
  rs = RSState{};
}

void RSResetState() { RSFree(); }

void RSInvalidate() {
  if (rs.slots == nullptr) return;
  // Only the keys go. The stamps stay, so RSAlloc still hands these slots out in order of last
  // use.
  for (int32_t i = 0; i < RS_SLOTS; ++i) rs.slots[i].key = -1;
}

int32_t RSReady() { return rs.slots != nullptr ? 1 : 0; }

const RSSlot* RSGetSlot(int32_t slot) {
  return rs.slots != nullptr && slot >= 0 && slot < RS_SLOTS ? &rs.slots[slot] : nullptr;
}

int32_t RSLookup(int32_t key, int32_t x, int32_t y, float scale) {
  if (rs.slots == nullptr) return -1;
  int32_t best = -1;
  int64_t bestdx = 0, bestdy = 0;
  for (int32_t i = 0; i < RS_SLOTS; ++i) {
    const RSSlot& s = rs.slots[i];
    // -1 marks a free slot, so asking for key -1 must not match one.
    if (s.key != key || key == -1) continue;
    // Widened before subtracting, because the difference of two 32-bit positions may not fit in 32
    // bits.
    const int64_t dx = std::llabs(static_cast<int64_t>(s.x) - x);
    const int64_t dy = std::llabs(static_cast<int64_t>(s.y) - y);
    if (dx > RS_REACH || dy > RS_REACH) continue;
    if (s.maxscale < scale) continue;
    // A later slot at least as near on both axes wins the tie.
    if (best < 0 || (dx <= bestdx && dy <= bestdy)) {
      // Being nearer on one axis is not enough: after a slot at distances (100, 100), one at (50,
      // 120) is passed over.
      best = i;
      bestdx = dx;
      bestdy = dy;
    }
  }
  if (best >= 0) rs.slots[best].lastuse = nextstamp();
  return best;
}

int32_t RSAlloc(int32_t key, int32_t x, int32_t y) {
  if (rs.slots == nullptr) return -1;
  int32_t oldest = 0;
  for (int32_t i = 1; i < RS_SLOTS; ++i)
    if (rs.slots[i].lastuse < rs.slots[oldest].lastuse) oldest = i;
  RSSlot& s = rs.slots[oldest];
  // Only key, position and stamp change here; the picture and its scales remain those of the
  // previous holder until RSBeginRender sets them.
  s.key = key;
  s.x = x;
  s.y = y;
  s.lastuse = nextstamp();
  return oldest;
}

int32_t RSBeginRender(int32_t slot, const float* anchor, float depth, int32_t n, float* points) {
  if (rs.slots == nullptr || rs.rendering || slot < 0 || slot >= RS_SLOTS || n <= 0 || points == nullptr ||
      anchor == nullptr)
    return 0;
  if (!std::isfinite(depth) || !(depth > 0.0f) || !std::isfinite(anchor[0]) || !std::isfinite(anchor[1])) return 0;
  float minx = points[0], maxx = points[0], miny = points[1], maxy = points[1];
  for (int32_t i = 0; i < n; ++i) {
    const float px = points[2 * i], py = points[2 * i + 1];
    // Tested before the box is widened, since fmin and fmax ignore a NaN operand and would hide
    // it.
    if (!std::isfinite(px) || !std::isfinite(py)) return 0;
    minx = std::fmin(minx, px);
    maxx = std::fmax(maxx, px);
    miny = std::fmin(miny, py);
    maxy = std::fmax(maxy, py);
  }
  // Measured before the projection is moved, because RSDraw compares it with a scale taken under
  // the caller's projection.
  const float projscale = projectscale(depth);
  if (!std::isfinite(projscale) || !(projscale > 0.0f)) return 0;

  // The box in whole pixels; reduced by t when it holds more than the
  // picture's space. Each side stays between 1 and RS_PIXELS, so a thin box
  // never gives an empty picture.
  double w = std::floor(static_cast<double>(maxx) - minx + 1.0);
  double h = std::floor(static_cast<double>(maxy) - miny + 1.0);
  double t = 1.0;
  const bool reduced = w * h > RS_PIXELS;
  if (reduced) {
    // The root spreads the reduction over both sides: 128 x 128 is 16384 pixels, so t is 0.5 and
    // the picture 64 x 64.
    t = std::sqrt(RS_PIXELS / (w * h));
    w = std::floor(t * w);
    h = std::floor(t * h);
  }
  // A 1 x 10000 box gives t 0.64 and sides 0 and 6400, which become 1 and 4096 and still fit the
  // picture.
  const int32_t width = static_cast<int32_t>(std::fmin(std::fmax(w, 1.0), RS_PIXELS));
  const int32_t height = static_cast<int32_t>(std::fmin(std::fmax(h, 1.0), RS_PIXELS));
  const auto tf = static_cast<float>(t);

  RSSlot& s = rs.slots[slot];
  uint8_t* pic = s.picture;
  pic[0] = SHAPE_8;
  putu16(pic + 4, width);
  putu16(pic + 6, height);

  // Both copies must be taken before moveprojection, as RSEndRender and the failure path below
  // restore from them.
  rs.savedview = view;
  rs.savedprojection = viewprojection;
  moveprojection(minx, miny, tf);
  for (int32_t i = 0; i < n; ++i) {
    points[2 * i] = (points[2 * i] - minx) * tf;
    points[2 * i + 1] = (points[2 * i + 1] - miny) * tf;
  }
  // An unreduced picture may be enlarged by a quarter: made at projection scale 2, RSLookup offers
  // it up to 2.5.
  s.maxscale = reduced ? RS_ANYSCALE : 1.25f * projscale;
  s.scale = 1.0f / projscale;
  setshapecentre(pic, static_cast<int32_t>((anchor[0] - minx) * tf), static_cast<int32_t>((anchor[1] - miny) * tf));

  savewindowstate(&rs.savedwindow);
  rs.window = makeshapewindow(pic, 0);
  if (rs.window == nullptr || setwindow(rs.window) == 0) {
    if (rs.window != nullptr) freewindow(rs.window);
    rs.window = nullptr;
    view = rs.savedview;
    viewprojection = rs.savedprojection;
    restorewindowstate(&rs.savedwindow);
    // The header has already been rewritten, so the key is dropped to keep RSLookup from offering
    // this picture.
    s.key = -1;
    return 0;
  }
  setcliprect(0, 0, width, height);
  clearwindow(255);
  // A width of 64 gives 7.25, stored as 475136; the clamp above keeps the divisor at 1 or more.
  s.widthfactor = static_cast<int32_t>((int64_t{464} << 16) / width);
  // Set last, so after any failed begin RSEndRender finds nothing to undo.
  rs.rendering = true;
  return 1;
}

void RSEndRender() {
  if (!rs.rendering) return;
  view = rs.savedview;
  viewprojection = rs.savedprojection;
  freewindow(rs.window);
  rs.window = nullptr;
  restorewindowstate(&rs.savedwindow);
  rs.rendering = false;
}

int32_t RSDraw(int32_t slot, const int32_t* position, float depth) {
  if (rs.slots == nullptr || slot < 0 || slot >= RS_SLOTS || position == nullptr) return 0;
  const RSSlot& s = rs.slots[slot];
  if (s.key == -1 || !(depth > 0.0f)) return 0;
  // The ratio of the projection scale now to that at rendering: made at 0.5 and seen at 1.0, a
  // picture 30 wide is drawn 60 wide. Drawing does not renew the slot's stamp; RSLookup does that.
  const float scale = projectscale(depth) * s.scale;
  if (!std::isfinite(scale) || scale > RS_DRAWLIMIT) return 0;
  const int32_t w = static_cast<int32_t>(scale * static_cast<float>(shapewidth(s.picture)));
  const int32_t h = static_cast<int32_t>(scale * static_cast<float>(shapeheight(s.picture)));
  putshapescaledcentre(s.picture, position[0], position[1], w, h);
  return 1;
}
