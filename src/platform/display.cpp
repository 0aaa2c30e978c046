/*
 * Simulates a display adapter in process memory, with one global Device under one mutex. Surfaces
 * live in a map and are named by id. Drawing goes through a lock, a blit or a fill, and whatever
 * changes the primary ends in present(), which copies its pixels and the palette into the stored
 * frame and, in an SDL build running that backend, shows them. The usual order is open, set a
 * mode, create the primary, draw; setting a mode marks existing surfaces lost, so they must be
 * restored or recreated before use. Fault settings and countdowns in the same Device steer the
 * answers.
 */
#include "platform/display.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/backend.h"
#include "platform/window.h"
#include "platform/window_backend.h"

namespace plat {
namespace {

struct Surface {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;
  int32_t depth = 0;
  int32_t pitch = 0;
  std::vector<uint8_t> memory;
  bool primary = false;
  bool modex = false;
  bool systemmemory = false;
  // Set between surface_lock and surface_unlock while the caller writes through the raw pointer
  // without the mutex; blits, fills and flips refuse the surface meanwhile.
  bool locked = false;
  bool lost = false;
  // A raw pixel value in the surface's own format; surface_blit compares just the bytes that a
  // pixel has.
  uint32_t key = 0;
  int32_t pagelocks = 0;
  SurfaceId back = 0;    // a primary's attached back buffer
  SurfaceId owner = 0;   // a back buffer's primary
};

// Video memory an off-screen surface may use when the faults say it is short.
struct Device {
  bool open = false;
  bool emulation = false;
  DisplayCaps caps;
  std::vector<DisplayModeDesc> modes;
  DisplayModeDesc current;
  bool fullscreenmode = false;
  DisplayFaults faults;
  // These three count down as calls use them up. The numbers in faults stay as given, so
  // display_current_faults still reports the original setting.
  int32_t noexclusiveleft = 0;
  int32_t busyflipsleft = 0;
  int32_t busyblitsleft = 0;
  int32_t scanline = 0;  // the simulated beam: rows of the mode, then the blank
  std::vector<DisplayDriver> drivers;
  // Needed beside the list itself, so that an empty custom list differs from no custom list.
  bool customdrivers = false;
  std::vector<DisplayModeDesc> modelog;
  std::map<SurfaceId, Surface> surfaces;
  // Starts at 1 because 0 means no surface, so find(0) comes back null. Closing the device does
  // not rewind it, which keeps ids from before the close from naming newer surfaces.
  SurfaceId nextid = 1;
  SurfaceId primary = 0;
  uint8_t palette[256 * 4] = {};
  PresentedFrame frame;
};

// Not recursive: the public calls take it, while the helpers in this namespace expect it to be
// held already. A public function that holds it must not call another that locks.
std::mutex g_mutex;
Device g_dev;

std::vector<DisplayModeDesc> defaultmodes() {
  std::vector<DisplayModeDesc> list;
  const int32_t sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  const int32_t depths[5] = {8, 15, 16, 24, 32};
  for (const auto& s : sizes) {
    for (int32_t d : depths) {
      DisplayModeDesc m;
      m.width = s[0];
      m.height = s[1];
      m.depth = d;
      // A 15-bit mode still stores its pixels in 16 bits, so bpp gives the storage size and depth
      // tells the two layouts apart.
      m.bpp = d == 15 ? 16 : d;
      m.refresh = 60;
      list.push_back(m);
    }
  }
  return list;
}

bool initialised = false;
// Fills the mode list on first use, under the caller's lock. The flag keeps a later call from
// overwriting a list that a test has installed.
void ensureinit() {
  if (initialised) return;
  initialised = true;
  g_dev.modes = defaultmodes();
}

// The size comes from the window layer; the format is fixed at 16 bits and 60 Hz, whatever the
// real desktop uses.
DisplayModeDesc desktopmode() {
  DisplayModeDesc m;
  screen_size(m.width, m.height);
  m.bpp = 16;
  m.depth = 16;
  m.refresh = 60;
  return m;
}

// Rounds a row up to a multiple of 4 bytes: 101 pixels at 24 bits take 303 bytes and get a pitch
// of 304. Code that walks rows must step by pitch, not by width.
int32_t pitchof(int32_t width, int32_t bpp) { return ((width * (bpp / 8)) + 3) & ~3; }

// The pointer leads into a map node, so adding or erasing other surfaces leaves it valid; erasing
// this one does not.
Surface* find(SurfaceId id) {
  auto it = g_dev.surfaces.find(id);
  return it == g_dev.surfaces.end() ? nullptr : &it->second;
}

// Declared early because present() needs it; the body stands further down in the same unnamed
// namespace.
std::vector<uint32_t> framergb(const PresentedFrame& f);

// Takes a full copy of pixels and palette, so later drawing or palette changes do not alter a
// frame already presented. The mutex must be held.
void present(const Surface& s) {
  PresentedFrame& f = g_dev.frame;
  ++f.count;
  f.width = s.width;
  f.height = s.height;
  f.bpp = s.bpp;
  f.depth = s.depth;
  f.pitch = s.pitch;
  f.pixels = s.memory;
  f.palette.assign(g_dev.palette, g_dev.palette + sizeof g_dev.palette);
#ifdef ZEBOR_HAVE_SDL
  if (backend_current() == Backend::sdl) detail::sdl_present_frame(framergb(f), f.width, f.height);
#endif
}

// "Locked" here means that the caller holds g_mutex, not that the surface is locked.
void releaselocked(SurfaceId id) {
  Surface* s = find(id);
  if (s == nullptr) return;
  // The back buffer goes first because its id is read through s, which dies with the last erase
  // below.
  if (s->back != 0) g_dev.surfaces.erase(s->back);
  if (g_dev.primary == id) g_dev.primary = 0;
  g_dev.surfaces.erase(id);
}

// Depth and refresh are left out, so a 15-bit and a 16-bit mode of one size compare equal: both
// have bpp 16.
bool samemode(const DisplayModeDesc& a, const DisplayModeDesc& b) {
  return a.width == b.width && a.height == b.height && a.bpp == b.bpp;
}

// Starting from zero leaves the unused upper bytes clear, and memcpy copes with 3-byte pixels at
// odd addresses. Bytes must be 1 to 4.
uint32_t loadpixel(const uint8_t* p, int32_t bytes) {
  uint32_t v = 0;
  std::memcpy(&v, p, static_cast<size_t>(bytes));
  return v;
}

void storepixel(uint8_t* p, int32_t bytes, uint32_t v) { std::memcpy(p, &v, static_cast<size_t>(bytes)); }

bool rectinside(const Surface& s, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Subtracting on the surface side avoids overflow in x + w. On a 640-wide surface a rectangle
  // 100 wide may start at 540 at most. Empty rectangles are refused.
  return w > 0 && h > 0 && x >= 0 && y >= 0 && x <= s.width - w && y <= s.height - h;
}

// The test for drawing calls. The faillocks fault is not part of it, so blits, fills and flips
// still work while locks are made to fail.
bool usable(const Surface* s) { return s != nullptr && !s->lost && !s->locked; }

// The simulated frame: the mode's rows, then a blank of a twentieth of them
// (at least one row).
int32_t blankrows(int32_t height) { return std::max(1, height / 20); }
// 480 rows give 480 + 24 = 504. A height of 0, as before the first open, counts as one row.
int32_t framerows() {
  const int32_t h = std::max(1, g_dev.current.height);
  return h + blankrows(h);
}

// Shared by surface_lock and surface_lock_test so both give the same answer. Lost is tested before
// locked: a mode change can leave a surface with both flags, and the caller then needs to hear
// that a restore is due.
int32_t lockanswer(const Surface* s) {
  if (s == nullptr) return dd::invalidparams;
  if (s->lost) return dd::surfacelost;
  if (s->locked || g_dev.faults.faillocks) return dd::failed;
  return dd::ok;
}

std::vector<DisplayDriver> defaultdrivers() {
  DisplayDriver d;
  d.id = 0;
  d.description = "Primary display driver";
  d.name = "display";
  return {d};
}

}  // namespace

// ---- The device -------------------------------------------------------------

bool display_open(bool emulation_only) {
  std::lock_guard lock(g_mutex);
  ensureinit();
  if (g_dev.faults.failopen) return false;
  g_dev.open = true;
  g_dev.emulation = emulation_only;
  g_dev.current = desktopmode();
  g_dev.fullscreenmode = false;
  return true;
}

// Leaves the mode list, faults, mode log, palette and last presented frame in place; display_reset
// is what clears those.
void display_close() {
  std::lock_guard lock(g_mutex);
  g_dev.surfaces.clear();
  g_dev.primary = 0;
  g_dev.open = false;
  g_dev.fullscreenmode = false;
}

bool display_is_open() {
  std::lock_guard lock(g_mutex);
  return g_dev.open;
}

bool display_emulation_only() {
  std::lock_guard lock(g_mutex);
  return g_dev.emulation;
}

DisplayCaps display_caps() {
  std::lock_guard lock(g_mutex);
  ensureinit();
  return g_dev.caps;
}

std::vector<DisplayModeDesc> display_modes() {
  std::lock_guard lock(g_mutex);
  ensureinit();
  return g_dev.modes;
}

int32_t display_set_mode(int32_t width, int32_t height, int32_t bpp, int32_t refresh) {
  std::lock_guard lock(g_mutex);
  ensureinit();
  DisplayModeDesc asked;
  asked.width = width;
  asked.height = height;
  asked.bpp = bpp;
  asked.refresh = refresh;
  // Logged before the checks, so refused requests and those made on a closed device appear in the
  // log too.
  g_dev.modelog.push_back(asked);
  if (!g_dev.open) return dd::failed;
  // Each refused call uses up one: with noexclusive at 2, two calls fail this way and the third
  // goes on to the checks below.
  if (g_dev.noexclusiveleft > 0) {
    --g_dev.noexclusiveleft;
    return dd::noexclusivemode;
  }
  for (const DisplayModeDesc& f : g_dev.faults.failmodes) {
    if (samemode(f, asked)) return dd::failed;
  }
  // The first match in list order wins. In the default list a request for 640 x 480 at 16 bits
  // therefore lands on the depth 15 entry, which stands before depth 16.
  for (const DisplayModeDesc& m : g_dev.modes) {
    if (samemode(m, asked)) {
      // Takes the list entry rather than the request, so depth, modex and refresh come from the
      // device's list; the refresh asked for is just logged.
      g_dev.current = m;
      g_dev.fullscreenmode = true;
      // A new mode takes the display memory: every surface is lost.
      for (auto& [id, s] : g_dev.surfaces) s.lost = true;
      return dd::ok;
    }
  }
  return dd::failed;
}

void display_restore_mode() {
  std::lock_guard lock(g_mutex);
  g_dev.current = desktopmode();
  g_dev.fullscreenmode = false;
}

DisplayModeDesc display_current_mode() {
  std::lock_guard lock(g_mutex);
  return g_dev.open ? g_dev.current : desktopmode();
}

DisplayModeDesc display_desktop_mode() {
  std::lock_guard lock(g_mutex);
  return desktopmode();
}

// ---- Surfaces -----------------------------------------------------------------

SurfaceId surface_create(const SurfaceDesc& desc) {
  std::lock_guard lock(g_mutex);
  if (!g_dev.open) return 0;
  Surface s;
  if (desc.primary) {
    if (g_dev.primary != 0 || desc.backbuffers < 0 || desc.backbuffers > 1) return 0;
    // A back buffer needs hardware that can flip, unless the mode is mode X or the fault makes the
    // primary come out as one.
    if (desc.backbuffers > 0 && !g_dev.caps.canflip && !g_dev.current.modex &&
        !g_dev.faults.modexprimary)
      return 0;
    s.width = g_dev.current.width;
    s.height = g_dev.current.height;
    s.bpp = g_dev.current.bpp;
    s.depth = g_dev.current.depth != 0 ? g_dev.current.depth : g_dev.current.bpp;
    s.modex = g_dev.current.modex || (g_dev.faults.modexprimary && g_dev.fullscreenmode);
    s.primary = true;
  } else {
    // Without a primary this is null and the format falls back to the current mode's.
    const Surface* p = find(g_dev.primary);
    s.width = desc.width;
    s.height = desc.height;
    s.bpp = desc.bpp != 0 ? desc.bpp : (p ? p->bpp : g_dev.current.bpp);
    // An explicit bpp also becomes the depth: asking for 16 gives depth 16 even beside a 15-bit
    // primary. Leaving bpp at 0 copies the primary's depth.
    s.depth = desc.bpp != 0 ? desc.bpp : (p ? p->depth : g_dev.current.depth);
    if (s.width <= 0 || s.height <= 0 || s.width > 4096 || s.height > 4096) return 0;
    if (desc.videomemory && g_dev.faults.novideomemory) return 0;
    if (g_dev.faults.nooffscreen) return 0;
  }
  // Checks both branches, since a mode list set by a test can carry other values. Pixel code
  // divides bpp by 8 and relies on a whole result from 1 to 4.
  if (s.bpp != 8 && s.bpp != 16 && s.bpp != 24 && s.bpp != 32) return 0;
  s.systemmemory = desc.systemmemory;
  s.pitch = pitchof(s.width, s.bpp);
  s.memory.assign(static_cast<size_t>(s.pitch) * static_cast<size_t>(s.height), 0);
  const SurfaceId id = g_dev.nextid++;
  if (desc.primary && desc.backbuffers == 1) {
    // Copied before s.back is set, so the back buffer has none of its own. It shares size, format
    // and pitch with the primary, which lets a flip just swap the two memories.
    Surface b = s;
    // Cleared so that drawing on the back buffer does not present a frame.
    b.primary = false;
    b.owner = id;
    const SurfaceId bid = g_dev.nextid++;
    s.back = bid;
    g_dev.surfaces.emplace(bid, std::move(b));
  }
  if (desc.primary) g_dev.primary = id;
  g_dev.surfaces.emplace(id, std::move(s));
  return id;
}

void surface_release(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(id);
  if (s == nullptr || s->owner != 0) return;  // a back buffer goes with its primary
  releaselocked(id);
}

bool surface_exists(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  return find(id) != nullptr;
}

SurfaceId display_primary() {
  std::lock_guard lock(g_mutex);
  return g_dev.primary;
}

SurfaceId surface_back_buffer(SurfaceId primary) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(primary);
  return s ? s->back : 0;
}

bool surface_info(SurfaceId id, SurfaceInfo& out) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(id);
  if (s == nullptr) return false;
  out.width = s->width;
  out.height = s->height;
  out.bpp = s->bpp;
  out.depth = s->depth;
  out.pitch = s->pitch;
  out.primary = s->primary;
  out.modex = s->modex;
  out.systemmemory = s->systemmemory;
  return true;
}

int32_t surface_lock(SurfaceId id, uint8_t*& memory, int32_t& pitch) {
  std::lock_guard lock(g_mutex);
  Surface* s = find(id);
  const int32_t answer = lockanswer(s);
  if (answer != dd::ok) return answer;
  // The mutex is released on return, so from here on this flag is what keeps the other drawing
  // calls away from the memory.
  s->locked = true;
  // Ask for the pointer again at each lock: a flip swaps the memory between the primary and its
  // back buffer.
  memory = s->memory.data();
  pitch = s->pitch;
  return dd::ok;
}

void surface_unlock(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  Surface* s = find(id);
  // An unlock without a lock does nothing, so it adds no frame to the count.
  if (s == nullptr || !s->locked) return;
  s->locked = false;
  if (s->primary) present(*s);
}

bool surface_locked(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(id);
  return s != nullptr && s->locked;
}

bool surface_lost(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(id);
  return s != nullptr && s->lost;
}

// Handles this surface alone; a primary and its back buffer each need their own call. A surface
// that is not lost keeps its pixels.
int32_t surface_restore(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  Surface* s = find(id);
  if (s == nullptr) return dd::invalidparams;
  if (!s->lost) return dd::ok;
  if (g_dev.faults.failrestore) return dd::surfacelost;
  s->lost = false;
  // A lock taken before a mode change may still be flagged; left set, it would make the restored
  // surface refuse further locks.
  s->locked = false;
  std::fill(s->memory.begin(), s->memory.end(), uint8_t{0});
  return dd::ok;
}

void surface_set_colour_key(SurfaceId id, uint32_t key) {
  std::lock_guard lock(g_mutex);
  if (Surface* s = find(id)) s->key = key;
}

uint32_t surface_colour_key(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(id);
  return s ? s->key : 0;
}

bool surface_flip(SurfaceId primary) {
  std::lock_guard lock(g_mutex);
  Surface* p = find(primary);
  if (!usable(p) || p->back == 0) return false;
  Surface* b = find(p->back);
  if (!usable(b)) return false;
  // Swaps the buffers without copying pixels. The ids stay put: the primary's id still names the
  // front, and the back buffer now holds the previous front.
  std::swap(p->memory, b->memory);
  present(*p);
  return true;
}

bool surface_blit(SurfaceId src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, SurfaceId dst, int32_t dx,
                  int32_t dy, int32_t dw, int32_t dh, uint32_t flags) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(src);
  Surface* d = find(dst);
  // Only the pixel size has to match. Between depths 15 and 16 the raw values are copied without
  // conversion.
  if (!usable(s) || !usable(d) || s->bpp != d->bpp) return false;
  if (!rectinside(*s, sx, sy, sw, sh) || !rectinside(*d, dx, dy, dw, dh)) return false;
  const int32_t bytes = s->bpp / 8;
  // The source rectangle first, so a blit within one surface reads what was
  // there before it started.
  std::vector<uint32_t> block(static_cast<size_t>(sw) * static_cast<size_t>(sh));
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x)
      block[static_cast<size_t>(y * sw + x)] =
          loadpixel(s->memory.data() + (sy + y) * s->pitch + (sx + x) * bytes, bytes);
  const uint32_t rotation = flags & blit_rotate_mask;
  // The rotated source measures rw x rh; each target pixel takes the nearest
  // pixel of it, mirrored as the flags say.
  const int32_t rw = (rotation & 1) ? sh : sw;
  // A quarter turn swaps the sides: a 3 x 2 source becomes 2 wide and 3 high.
  const int32_t rh = (rotation & 1) ? sw : sh;
  // 2 bytes give 0xFFFF. Four bytes are handled apart because shifting a 32-bit value by 32 is
  // undefined.
  const uint32_t keymask = bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1);
  for (int32_t v = 0; v < dh; ++v) {
    for (int32_t u = 0; u < dw; ++u) {
      // Rounds down, so the result stays below rw: stretching 2 pixels to 4 reads 0, 0, 1, 1. The
      // 64-bit product cannot overflow.
      int32_t a = static_cast<int32_t>(static_cast<int64_t>(u) * rw / dw);
      int32_t b = static_cast<int32_t>(static_cast<int64_t>(v) * rh / dh);
      // Mirroring works on the rotated picture, so left and right are those of the target.
      if (flags & blit_mirror_lr) a = rw - 1 - a;
      if (flags & blit_mirror_ud) b = rh - 1 - b;
      int32_t x = a, y = b;  // source coordinates of rotated pixel (a, b), clockwise turns
      // For one turn with a 3 x 2 source, rotated pixel (0, 0) reads source (0, 1): the bottom
      // left corner moves to the top left.
      switch (rotation) {
        case 1: x = b; y = sh - 1 - a; break;
        case 2: x = sw - 1 - a; y = sh - 1 - b; break;
        case 3: x = sw - 1 - b; y = a; break;
        default: break;
      }
      const uint32_t pixel = block[static_cast<size_t>(y * sw + x)];
      if ((flags & blit_key) && (pixel & keymask) == (s->key & keymask)) continue;
      storepixel(d->memory.data() + (dy + v) * d->pitch + (dx + u) * bytes, bytes, pixel);
    }
  }
  // One frame for the whole blit, counted even if the colour key skipped every pixel.
  if (d->primary) present(*d);
  return true;
}

bool surface_fill(SurfaceId id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  std::lock_guard lock(g_mutex);
  Surface* s = find(id);
  if (!usable(s) || !rectinside(*s, x, y, w, h)) return false;
  const int32_t bytes = s->bpp / 8;
  // Row and column ends cannot overflow, as rectinside has already bounded them. The padding at
  // the end of each row is left alone.
  for (int32_t row = y; row < y + h; ++row)
    for (int32_t col = x; col < x + w; ++col) storepixel(s->memory.data() + row * s->pitch + col * bytes, bytes, colour);
  if (s->primary) present(*s);
  return true;
}

void display_set_palette(int32_t first, int32_t count, const uint8_t* rgbf) {
  std::lock_guard lock(g_mutex);
  // A range that runs past entry 255 is refused whole, not cut: first 250 takes a count of 6 but
  // not 7. Comparing with 256 - count avoids overflow.
  if (rgbf == nullptr || first < 0 || count <= 0 || first > 256 - count) return;
  // Does not present, so new colours show up with the next frame that reaches the primary.
  std::memcpy(g_dev.palette + first * 4, rgbf, static_cast<size_t>(count) * 4);
}

// The caller's buffer must hold 1024 bytes, 256 entries of 4.
void display_get_palette(uint8_t* rgbf256) {
  std::lock_guard lock(g_mutex);
  std::memcpy(rgbf256, g_dev.palette, sizeof g_dev.palette);
}

// ---- Small queries ------------------------------------------------------------

int32_t display_refresh_rate() {
  int32_t rate = 0;
  bool windowed = true;
  {
    std::lock_guard lock(g_mutex);
    rate = g_dev.open ? g_dev.current.refresh : 0;
    windowed = !g_dev.open || !g_dev.fullscreenmode;
  }
#ifdef ZEBOR_HAVE_SDL
  // A window shows at the desktop's rate, which only SDL knows (asked
  // without the device mutex: the video thread answers).
  if (backend_current() == Backend::sdl && windowed) {
    const std::vector<detail::VideoDisplay> displays = detail::sdl_video_displays();
    rate = displays.empty() ? 0 : displays.front().refresh;
  }
#else
  (void)windowed;
#endif
  // Covers a closed device, a mode with no known rate and an SDL answer without displays.
  return rate > 0 ? rate : -1;
}

bool display_in_vblank() {
  std::lock_guard lock(g_mutex);
  const int32_t h = std::max(1, g_dev.current.height);
  const bool inblank = g_dev.scanline >= h;
  // The step equals the blank's height, so the beam cannot jump over the blank. With 480 rows it
  // reads 0, 24, up to 480, which is in the blank, then wraps to 0.
  g_dev.scanline = (g_dev.scanline + blankrows(h)) % framerows();
  return inblank;
}

// Does not sleep; it moves the beam so that the next display_in_vblank answers true after a wait
// for the start and false after a wait for the end.
int32_t display_wait_vblank(bool end) {
  std::lock_guard lock(g_mutex);
  if (!g_dev.open) return dd::failed;
  const int32_t h = std::max(1, g_dev.current.height);
  g_dev.scanline = end ? 0 : h;
  return dd::ok;
}

// The busy countdown belongs to the device, not to one surface. An unknown id answers finished and
// uses up none of it.
bool surface_flip_done(SurfaceId primary) {
  std::lock_guard lock(g_mutex);
  if (find(primary) == nullptr) return true;
  if (g_dev.busyflipsleft > 0) {
    --g_dev.busyflipsleft;
    return false;
  }
  return true;
}

bool surface_blit_done(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  if (find(id) == nullptr) return true;
  if (g_dev.busyblitsleft > 0) {
    --g_dev.busyblitsleft;
    return false;
  }
  return true;
}

int32_t surface_lock_test(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  return lockanswer(find(id));
}

SurfaceId surface_attached(SurfaceId id, int32_t kind) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(id);
  return s != nullptr && kind == 0 ? s->back : 0;
}

// Just a nesting count, separate from surface_lock: drawing, locking and releasing do not look at
// it.
int32_t surface_page_lock(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  Surface* s = find(id);
  if (s == nullptr) return dd::invalidparams;
  ++s->pagelocks;
  return dd::ok;
}

int32_t surface_page_unlock(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  Surface* s = find(id);
  if (s == nullptr) return dd::invalidparams;
  if (s->pagelocks == 0) return dd::notpagelocked;
  --s->pagelocks;
  return dd::ok;
}

int32_t surface_page_locks(SurfaceId id) {
  std::lock_guard lock(g_mutex);
  const Surface* s = find(id);
  return s ? s->pagelocks : 0;
}

std::vector<DisplayDriver> display_drivers() {
  {
    std::lock_guard lock(g_mutex);
    if (g_dev.customdrivers) return g_dev.drivers;
  }
  std::vector<DisplayDriver> list = defaultdrivers();
#ifdef ZEBOR_HAVE_SDL
  // Each further screen SDL knows counts as a driver of its own.
  if (backend_current() == Backend::sdl) {
    const std::vector<detail::VideoDisplay> displays = detail::sdl_video_displays();
    // Starts at 1 because screen 0 is already the default driver. Screen 1 gets id 1 and the name
    // "display2".
    for (size_t i = 1; i < displays.size(); ++i) {
      DisplayDriver d;
      d.id = static_cast<uint32_t>(i);
      d.description = displays[i].name;
      d.name = "display" + std::to_string(i + 1);
      list.push_back(std::move(d));
    }
  }
#endif
  return list;
}

// ---- The presented frame ---------------------------------------------------------

namespace {
// Atomic, so the setting can be read and changed without the device mutex.
std::atomic<bool> g_scene_frames{true};
}  // namespace

void display_set_scene_frames(bool on) { g_scene_frames.store(on); }
bool display_scene_frames() { return g_scene_frames.load(); }

PresentedFrame display_presented() {
  std::lock_guard lock(g_mutex);
  return g_dev.frame;
}

// Converts a private copy, so the mutex is not held during the pixel work.
std::vector<uint32_t> display_presented_rgb() { return framergb(display_presented()); }

namespace {
// Uses nothing but its argument, so it works with or without the mutex held. Before the first
// present bpp is 0 and the result is empty.
std::vector<uint32_t> framergb(const PresentedFrame& f) {
  std::vector<uint32_t> out;
  const int32_t bytes = f.bpp / 8;
  if (bytes == 0) return out;
  out.reserve(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
  // Repeats the top bits at the bottom so that full scale stays full: 31 becomes 255 and 16
  // becomes 132, where a plain shift would stop at 248.
  auto widen5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
  auto widen6 = [](uint32_t v) { return (v << 2) | (v >> 4); };
  for (int32_t y = 0; y < f.height; ++y) {
    for (int32_t x = 0; x < f.width; ++x) {
      const uint32_t p = loadpixel(f.pixels.data() + y * f.pitch + x * bytes, bytes);
      uint32_t rgb = 0;
      if (f.bpp == 8) {
        const uint8_t* e = f.palette.data() + p * 4;
        rgb = static_cast<uint32_t>(e[0]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[2];
      } else if (f.depth == 15) {
        // Tested before the 16-bit case, since a depth 15 frame has bpp 16 as well. Here 0x7C00 is
        // pure red; in the 5-6-5 layout below it is 0xF800.
        rgb = widen5((p >> 10) & 31) << 16 | widen5((p >> 5) & 31) << 8 | widen5(p & 31);
      } else if (f.bpp == 16) {
        rgb = widen5((p >> 11) & 31) << 16 | widen6((p >> 5) & 63) << 8 | widen5(p & 31);
      } else {
        rgb = p & 0xFFFFFF;
      }
      out.push_back(rgb);
    }
  }
  return out;
}
}  // namespace

// ---- Fault injection ----------------------------------------------------------------

void headless_display_modes(std::span<const DisplayModeDesc> modes) {
  std::lock_guard lock(g_mutex);
  // Run first so the list counts as initialised; otherwise the next call of ensureinit would
  // replace the test's modes with the defaults.
  ensureinit();
  g_dev.modes.assign(modes.begin(), modes.end());
  for (DisplayModeDesc& m : g_dev.modes) {
    // Fills whichever of the two was left at 0 from the other: bpp 16 alone gives depth 16, and
    // depth 15 alone gives bpp 16.
    if (m.depth == 0) m.depth = m.bpp;
    if (m.bpp == 0) m.bpp = m.depth == 15 ? 16 : m.depth;
  }
}

void headless_display_default_modes() {
  std::lock_guard lock(g_mutex);
  g_dev.modes = defaultmodes();
  initialised = true;
  g_scene_frames.store(true);
}

// Of these flags the code here acts on canflip, in surface_create; the others are passed on
// through display_caps.
void headless_display_caps(const DisplayCaps& caps) {
  std::lock_guard lock(g_mutex);
  g_dev.caps = caps;
}

// Replaces the whole set and restarts the countdowns, so passing a default DisplayFaults turns
// injection off.
void display_faults(const DisplayFaults& faults) {
  std::lock_guard lock(g_mutex);
  g_dev.faults = faults;
  g_dev.noexclusiveleft = faults.noexclusive;
  g_dev.busyflipsleft = faults.busyflips;
  g_dev.busyblitsleft = faults.busyblits;
}

DisplayFaults display_current_faults() {
  std::lock_guard lock(g_mutex);
  return g_dev.faults;
}

void display_lose_surfaces() {
  std::lock_guard lock(g_mutex);
  for (auto& [id, s] : g_dev.surfaces) {
    s.lost = true;
    // Ends open locks as well, so a late surface_unlock by the old holder does nothing and a lost
    // primary is not presented.
    s.locked = false;
  }
}

void headless_display_drivers(std::span<const DisplayDriver> drivers) {
  std::lock_guard lock(g_mutex);
  g_dev.drivers.assign(drivers.begin(), drivers.end());
  g_dev.customdrivers = true;
}

std::vector<DisplayModeDesc> display_mode_log() {
  std::lock_guard lock(g_mutex);
  return g_dev.modelog;
}

void display_reset() {
  std::lock_guard lock(g_mutex);
  // Drops surfaces, palette, frame, mode log and custom drivers as well. Ids start again at 1, so
  // an id kept from before may come to name a new surface.
  g_dev = Device{};
  g_dev.modes = defaultmodes();
  initialised = true;
}

}  // namespace plat
