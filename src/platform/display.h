// The display device: a list of display modes, surfaces kept in memory, and
// the frame last presented on the screen.
//
// The graphics engine opens the device, picks a mode from its list, makes a
// primary surface (with an optional attached back buffer) and off-screen
// surfaces, locks them to draw into their memory, and presents by flipping
// the primary or by blitting onto it. Whatever reaches the primary (a flip,
// a blit or fill onto it, or an unlock of it) becomes the presented frame:
// the headless backend keeps it for read-back (pixels, palette, count).
//
// Fault injection lets tests make modes fail, locks fail, surfaces get lost,
// the primary come out as a mode X surface and the hardware unable to flip.
//
// All calls take one internal mutex; any thread may call them. Surface
// memory returned by surface_lock stays valid until the surface is unlocked,
// released or lost.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat {

// Result codes of surface and mode calls (the low 16 bits of the device's
// error words).
namespace dd {
inline constexpr int32_t ok = 0;
inline constexpr int32_t failed = 1;
inline constexpr int32_t surfacelost = 450;
inline constexpr int32_t noexclusivemode = 225;
inline constexpr int32_t invalidparams = 87;
inline constexpr int32_t notpagelocked = 600;
}  // namespace dd

struct DisplayModeDesc {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;           // 8, 16, 24 or 32
  int32_t depth = 0;         // 8, 15, 16, 24 or 32 (15 and 16 told apart by the masks)
  int32_t refresh = 0;       // 0 when unknown
  int32_t backbuffers = 1;   // back buffers a flipping primary may have
  bool modex = false;
  bool alpha = false;        // the mode gives an alpha bit depth
  bool zbuffer = false;      // the mode gives a z-buffer bit depth
};

struct DisplayCaps {
  bool bankswitched = false;
  bool canflip = true;
  bool accel3d = false;
  bool boundaryalign = false;
  bool blits = true;
  bool fills = true;
  bool stretch = true;
  bool colourkey = true;
  bool sysmemblits = true;
  bool vblank = true;
  uint32_t videomemory = 8u << 20;
};

// ---- The device -------------------------------------------------------------

// Opens the device (emulation-only or the default driver). false when the
// device cannot be opened (fault injection).
bool display_open(bool emulation_only);
void display_close();  // releases every surface
bool display_is_open();
bool display_emulation_only();
DisplayCaps display_caps();
// The modes the device offers, in its order.
std::vector<DisplayModeDesc> display_modes();
// Sets a full-screen mode: dd::ok, dd::failed or dd::noexclusivemode. The
// mode actually set is read back with display_current_mode (a device may
// give a larger mode than asked).
int32_t display_set_mode(int32_t width, int32_t height, int32_t bpp, int32_t refresh);
// Back to the desktop's mode (windowed).
void display_restore_mode();
DisplayModeDesc display_current_mode();
DisplayModeDesc display_desktop_mode();

// ---- Surfaces -----------------------------------------------------------------

using SurfaceId = uint32_t;  // 0 = none

struct SurfaceDesc {
  bool primary = false;
  int32_t width = 0;         // off-screen surfaces only; the primary has the mode's size
  int32_t height = 0;
  int32_t bpp = 0;           // off-screen: 0 = the primary's format
  int32_t backbuffers = 0;   // primary only: 0 or 1
  bool videomemory = false;
  bool systemmemory = false;
};

struct SurfaceInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;
  int32_t depth = 0;
  int32_t pitch = 0;
  bool primary = false;
  bool modex = false;
  bool systemmemory = false;
};

// 0 when the surface cannot be made: no device, a second primary, a size out
// of range, video memory exhausted, a flipping primary on hardware that
// cannot flip.
SurfaceId surface_create(const SurfaceDesc& desc);
void surface_release(SurfaceId id);  // releases an attached back buffer too
bool surface_exists(SurfaceId id);
SurfaceId surface_back_buffer(SurfaceId primary);
// The primary surface, 0 when none exists.
SurfaceId display_primary();
bool surface_info(SurfaceId id, SurfaceInfo& out);
// dd::ok with the memory and pitch, dd::surfacelost, or dd::failed (an
// injected lock failure, a surface locked already).
int32_t surface_lock(SurfaceId id, uint8_t*& memory, int32_t& pitch);
void surface_unlock(SurfaceId id);
bool surface_locked(SurfaceId id);
bool surface_lost(SurfaceId id);
// dd::ok when the surface is usable again (its pixels are undefined: zero).
int32_t surface_restore(SurfaceId id);
void surface_set_colour_key(SurfaceId id, uint32_t key);
uint32_t surface_colour_key(SurfaceId id);
// Swaps the primary's memory with its back buffer's and presents the new
// front. false when the primary has no back buffer, either is lost or locked.
bool surface_flip(SurfaceId primary);

// Blit flags: bits 0-1 rotation (1 90 degrees, 2 180, 3 270), 4 mirror
// left-right, 8 mirror up-down, 16 skip source pixels equal to the source
// colour key. Unequal sizes stretch (nearest pixel). Both rectangles must lie
// inside their surfaces and the surfaces share a pixel size; neither may be
// locked or lost. false otherwise, and nothing changes.
inline constexpr uint32_t blit_rotate_mask = 3;
inline constexpr uint32_t blit_mirror_lr = 4;
inline constexpr uint32_t blit_mirror_ud = 8;
inline constexpr uint32_t blit_key = 16;
bool surface_blit(SurfaceId src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, SurfaceId dst, int32_t dx,
                  int32_t dy, int32_t dw, int32_t dh, uint32_t flags);
bool surface_fill(SurfaceId id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);

// The device palette (8-bit modes): entries of red, green, blue, flags.
void display_set_palette(int32_t first, int32_t count, const uint8_t* rgbf);
void display_get_palette(uint8_t* rgbf256);

// ---- Small queries ------------------------------------------------------------

// The monitor's refresh rate in Hz for the current mode (the desktop's when
// no full-screen mode is set), -1 when unknown.
int32_t display_refresh_rate();
// The device has no beam of its own: it keeps a scan line that each status
// query moves on by the blank's height (a twentieth of the mode's rows), so
// callers that poll see the blank once in 21 queries, and a wait puts the line at the start (or end) of the blank.
// true while the scan line is in the vertical blank.
bool display_in_vblank();
// Waits for the start (end = false) or the end of the vertical blank.
// dd::ok, or dd::failed when the device is closed.
int32_t display_wait_vblank(bool end);
// Flips and blits finish before their call returns; the faults can make so
// many status queries answer "still busy" first. true when finished.
bool surface_flip_done(SurfaceId primary);
bool surface_blit_done(SurfaceId id);
// What surface_lock would answer now, without locking.
int32_t surface_lock_test(SurfaceId id);
// A surface attached to this one: 0 the back buffer, 1 an alpha surface,
// 2 a z-buffer. 0 when there is none (the device makes no alpha or z
// surfaces).
SurfaceId surface_attached(SurfaceId id, int32_t kind);
// Page locks pin a surface's memory; they nest. dd::ok, dd::invalidparams
// for no surface, dd::notpagelocked for an unlock without a lock.
int32_t surface_page_lock(SurfaceId id);
int32_t surface_page_unlock(SurfaceId id);
int32_t surface_page_locks(SurfaceId id);

struct DisplayDriver {
  uint32_t id = 0;          // 0 for the primary display's driver
  std::string description;
  std::string name;
};
// The display drivers, the primary display's first.
std::vector<DisplayDriver> display_drivers();

// ---- The presented frame ---------------------------------------------------------

struct PresentedFrame {
  uint32_t count = 0;       // frames presented since the device opened
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;
  int32_t depth = 0;
  int32_t pitch = 0;
  std::vector<uint8_t> pixels;   // height rows of pitch bytes
  std::vector<uint8_t> palette;  // 256 x (r, g, b, flags) at the time of presenting
};
PresentedFrame display_presented();
// The presented frame as 0xRRGGBB words (8 bits through its palette).
std::vector<uint32_t> display_presented_rgb();

// Whether the match's 3-D frames are drawn (on by default). A scripted
// headless run switches them off for stretches no capture reads: drawing
// never changes the match, and most of a headless match's time goes into
// frames nobody sees. display_reset switches them on again.
void display_set_scene_frames(bool on);
bool display_scene_frames();

// ---- Fault injection and the headless device ----------------------------------------

// The mode list the device offers (default: 640 x 480, 800 x 600 and
// 1024 x 768 at 8, 15, 16, 24 and 32 bits).
void headless_display_modes(std::span<const DisplayModeDesc> modes);
void headless_display_default_modes();
void headless_display_caps(const DisplayCaps& caps);
struct DisplayFaults {
  bool failopen = false;
  std::vector<DisplayModeDesc> failmodes;  // these sizes and bpp fail to set
  int32_t noexclusive = 0;   // so many mode sets answer dd::noexclusivemode first
  bool faillocks = false;    // every lock fails
  bool modexprimary = false; // a primary without back buffers comes out as mode X
  bool novideomemory = false;// off-screen surfaces in video memory cannot be made
  bool failrestore = false;  // restoring a lost surface fails
  bool nooffscreen = false;  // no off-screen surface can be made at all
  int32_t busyflips = 0;     // so many flip-status queries answer busy first
  int32_t busyblits = 0;     // so many blit-status queries answer busy first
};
void display_faults(const DisplayFaults& faults);
DisplayFaults display_current_faults();
// Marks every surface lost (the system took the display memory away).
void display_lose_surfaces();
// The driver list display_drivers answers on the headless device (default:
// the primary display's driver alone).
void headless_display_drivers(std::span<const DisplayDriver> drivers);
// Every call to display_set_mode so far, in order (width, height, bpp).
std::vector<DisplayModeDesc> display_mode_log();
// Closes the device and restores the default modes, caps and faults.
void display_reset();

}  // namespace plat
