// Display surfaces, locks, page presentation and video windows.
#include "graphics/surfaces.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "cmn/window.h"
#include "graphics/blit.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "platform/display.h"

namespace {

// Made on first use by displaylock. The mutex must let its holder lock it again: ddmakesurfaces
// holds it while calling ddreleasesurfaces and makesurface, which both take it themselves.
std::atomic<Mutex> g_lock{nullptr};
// Stands for the device palette in the record's pointer field.
int32_t palettemarker = 0;
// The back page as a memory window (none when the back page is a surface).
WIND* memoryback = nullptr;

void seterror(const char* error) { displayrequestanswer.store(error); }

// Rounds up to whole bytes, so 15 bits count as 2 bytes.
int32_t bytesper(int32_t bpp) { return (bpp + 7) / 8; }

int32_t storedbits(int32_t depth) { return depth == 15 ? 16 : depth; }

// The pointers are cleared so that a later release or reuse of the window cannot give the same
// tables back twice.
void releasetables(WIND* w) {
  releaserowtable(w->rowtable);
  releaserowtable(w->columntable);
  w->rowtable = nullptr;
  w->columntable = nullptr;
}

// Gives the device entries first..last of the record's palette.
void givepalette(DisplayRecord* d, int32_t first, int32_t last) {
  // An empty range is normal: the record marks "nothing dirty" as first 256, last -1.
  if (first > last) return;
  plat::display_set_palette(first, last - first + 1, d->paletteentries + first * 4);
}

// Surface 0 means none, so it never matches, not even while the record has no primary.
bool onprimary(const DisplayRecord* d, uint32_t surface) { return surface != 0 && surface == d->primary; }

// Tries the wanted memory kind, then no stated kind, then the other kind, and at last a primary
// without a back buffer. That last step sets pagemode to 1 in the record, so callers must read
// pagemode again afterwards.
uint32_t tryprimary(DisplayRecord* d, uint32_t caps) {
  const int32_t backs = d->pagemode == 2 ? 1 : 0;
  const int32_t w = d->width.load(), h = d->height.load(), bpp = d->bpp.load();
  uint32_t s = makesurface(d, w, h, bpp, backs, caps);
  if (s == 0) s = makesurface(d, w, h, bpp, backs, caps & SURF_PRIMARY);
  if (s == 0) {
    const uint32_t other = (caps & SURF_VIDEOMEM) ? SURF_SYSMEM : SURF_VIDEOMEM;
    s = makesurface(d, w, h, bpp, backs, (caps & SURF_PRIMARY) | other);
  }
  if (s == 0 && d->pagemode == 2) {
    d->pagemode = 1;
    s = makesurface(d, w, h, bpp, 0, caps);
  }
  return s;
}

// A surface whose information cannot be read counts as not mode X.
bool ismodex(uint32_t surface) {
  plat::SurfaceInfo info;
  return plat::surface_info(surface, info) && info.modex;
}

}  // namespace

Mutex displaylock() {
  Mutex m = g_lock.load();
  if (m != nullptr) return m;
  Mutex made = allocmutex();
  Mutex expected = nullptr;
  // Two threads may both get here on first use. The exchange lets one mutex win; the loser frees
  // its own and returns the winner's, which the failed exchange has put into expected.
  if (!g_lock.compare_exchange_strong(expected, made)) {
    freemutex(made);
    return expected;
  }
  return made;
}

// ---- Making and releasing surfaces ---------------------------------------------------

uint32_t makesurface(DisplayRecord* display, int32_t width, int32_t height, int32_t bpp, int32_t backbuffers,
                     uint32_t capflags) {
  plat::SurfaceDesc desc;
  desc.primary = (capflags & SURF_PRIMARY) != 0;
  desc.width = width;
  desc.height = height;
  // A primary takes the format of the display, so no depth is asked for.
  desc.bpp = desc.primary ? 0 : bpp;
  desc.backbuffers = backbuffers;
  desc.videomemory = (capflags & SURF_VIDEOMEM) != 0;
  desc.systemmemory = (capflags & SURF_SYSMEM) != 0;
  const plat::SurfaceId s = plat::surface_create(desc);
  if (s == 0) return 0;
  Mutex lock = displaylock();
  lockmutex(lock);
  uint8_t* memory = nullptr;
  int32_t pitch = 0;
  // A trial lock: a surface whose memory cannot be reached is given back and reported as 0. Mode X
  // surfaces are exempt, either by their own information or because the record's modex flag is
  // already set.
  const int32_t r = plat::surface_lock(s, memory, pitch);
  if (r == plat::dd::ok) plat::surface_unlock(s);
  const bool modex = ismodex(s) || (display != nullptr && display->modex);
  unlockmutex(lock);
  if (r != plat::dd::ok && !modex) {
    plat::surface_release(s);
    return 0;
  }
  plat::SurfaceInfo info;
  plat::surface_info(s, info);
  // The transparent colour for keyed blits is 0 above 8 bits and palette index 255 otherwise.
  plat::surface_set_colour_key(s, info.bpp > 8 ? 0u : 255u);
  return s;
}

void ddreleasesurface(DisplayRecord* display, uint32_t surface) {
  DisplayRecord* d = display != nullptr ? display : &displayrecord;
  if (surface == 0) return;
  // A surface still locked through the record is unlocked first, which also clears the locked
  // fields and gives back the display lock taken by ddlockwindow.
  if (d->lockedsurface == surface) ddunlock(d);
  plat::surface_release(surface);
}

void ddreleasesurfaces(DisplayRecord* display) {
  DisplayRecord* d = display != nullptr ? display : &displayrecord;
  Mutex lock = displaylock();
  lockmutex(lock);
  if (d->primary != 0) plat::display_restore_mode();
  if (d->backwindow != nullptr) {
    // With a memory back page, d->backwindow is memoryback itself and the back page record only
    // shares its tables. freewindow deals with the window, so the record is just cleared;
    // releasing through it would give the tables back a second time.
    if (memoryback != nullptr) {
      freewindow(memoryback);
      memoryback = nullptr;
      // The back page record held a copy of its tables, now given back.
      *getbackpage() = WIND{};
    } else {
      freevideowindow(d->backwindow);
    }
  }
  if (d->frontwindow != nullptr) freevideowindow(d->frontwindow);
  d->backwindow = nullptr;
  d->frontwindow = nullptr;
  // Only the thread that holds the surface lock can come here with it set
  // (senders of display messages release their window first).
  if (d->lockedsurface != 0 && (d->lockedsurface == d->back || d->lockedsurface == d->primary)) ddunlock(d);
  // An attached back buffer goes with its primary.
  if (d->back != 0 && plat::surface_back_buffer(d->primary) != d->back) plat::surface_release(d->back);
  // The primary goes after the back surface, because the test above still asks the primary for its
  // back buffer.
  if (d->primary != 0) plat::surface_release(d->primary);
  d->back = 0;
  d->primary = 0;
  unlockmutex(lock);
}

// Rebuilds all display surfaces from the settings in the record, under the display lock, and
// returns 1 when a front window results. Old surfaces are released first. The order matters: the
// primary's real format must be known before the sizes, the back page and the windows can be set.
int32_t ddmakesurfaces(DisplayRecord* display) {
  DisplayRecord* d = display != nullptr ? display : &displayrecord;
  Mutex lock = displaylock();
  lockmutex(lock);
  ddreleasesurfaces(d);
  if (d->pageswanted == 0) d->pageswanted = 1;
  if (d->pageswanted > 2) {
    seterror("");
    unlockmutex(lock);
    return 0;
  }
  const plat::DisplayCaps caps = plat::display_caps();
  d->canflip = caps.canflip ? 1 : 0;
  d->bankswitched = caps.bankswitched ? 1 : 0;
  // Only a flipping display states a memory kind: system memory when a bank-switched device cannot
  // flip or the configuration asks for it, otherwise video memory.
  uint32_t primcaps = SURF_PRIMARY;
  if (d->pagemode == 2) {
    const bool sysmem = (!d->canflip && d->bankswitched) || (displayconfig.load() & DCFG_SYSMEMPRIMARY);
    primcaps |= sysmem ? SURF_SYSMEM : SURF_VIDEOMEM;
  }
  // The device palette: all 256 entries, left dirty for the next push.
  d->palette = &palettemarker;
  givepalette(d, 0, 255);
  // Marking the whole range dirty makes the next pushdisplaypalette send all 256 entries, however
  // few it was called for.
  d->dirtyfirst = 0;
  d->dirtylast = 255;

  // Cleared before the first attempt, because makesurface accepts an unlockable surface when this
  // flag is set.
  d->modex = 0;
  uint32_t primary = tryprimary(d, primcaps);
  if (primary == 0 || ismodex(primary)) {
    // A mode X display flips: two pages, the primary with one back buffer.
    d->modex = 1;
    // Set before the second attempt, so that tryprimary asks for a back buffer and makesurface
    // lets a failed trial lock pass.
    d->pageswanted = 2;
    d->pagemode = 2;
    if (primary != 0) plat::surface_release(primary);
    primary = tryprimary(d, primcaps);
  }
  if (primary == 0) {
    seterror("");
    unlockmutex(lock);
    return 0;
  }
  d->primary = primary;
  plat::SurfaceInfo info;
  plat::surface_info(primary, info);
  d->bpp = info.bpp;
  d->depth = static_cast<uint8_t>(info.depth);
  if (d->fullscreen.load()) {
    // A full-screen display takes the size the surface really has, but a direction with an offset
    // keeps its requested size.
    if (d->xoffset == 0) d->width = info.width;
    if (d->yoffset == 0) d->height = info.height;
  }
  // The mode list entry is corrected to the depth and flip ability actually found.
  if (d->modeindex >= 0 && d->modeindex < d->modecount) {
    DisplayMode& e = d->modelist[d->modeindex];
    e.bpp = static_cast<uint8_t>(info.bpp);
    e.depth = static_cast<uint8_t>(info.depth);
    e.caps = d->canflip ? (e.caps | DMCAP_FLIP) : (e.caps & ~DMCAP_FLIP);
  }
  const int32_t w = d->width.load(), h = d->height.load();
  // A window's display area must lie inside the desktop's primary.
  if (!d->fullscreen.load()) {
    if (w > info.width || h > info.height) {
      ddreleasesurfaces(d);
      seterror("");
      unlockmutex(lock);
      return 0;
    }
    // Keeps the whole area on the desktop: 640 pixels wide on a 1024-pixel desktop, an offset of
    // 500 becomes 1024 - 640 = 384. The size check above keeps the upper limit from going
    // negative.
    d->xoffset = std::clamp(d->xoffset, 0, info.width - w);
    d->yoffset = std::clamp(d->yoffset, 0, info.height - h);
  }
  uint32_t back = 0;
  // A flipping display uses the buffer attached to its primary. Otherwise a second page is a
  // separate surface, in video memory if possible, else in system memory.
  if (d->pagemode == 2) {
    back = plat::surface_back_buffer(primary);
  } else if (d->pageswanted == 2) {
    back = makesurface(d, w, h, 0, 0, SURF_VIDEOMEM);
    if (back == 0) back = makesurface(d, w, h, 0, 0, SURF_SYSMEM);
  }
  d->back = back;
  // The page windows have no pixel address yet; ddlockwindow fills it in at each lock. The pitch
  // is the primary's for both pages, and updatevideowindow replaces it when a lock reports
  // another.
  d->frontwindow = makevideowindow(w, h, info.pitch, info.depth, VIDWIND_FRONTPAGE, nullptr, primary);
  if (back != 0) {
    d->backwindow = makevideowindow(w, h, info.pitch, info.depth, VIDWIND_BACKPAGE, nullptr, back);
  } else if (d->pageswanted == 2) {
    // Without a surface for the second page an ordinary memory window stands in. The back page
    // record becomes a copy that shares its row and column tables, which ddreleasesurfaces has to
    // allow for.
    memoryback = createwindowsimple(w, h, info.depth, d->allocflags);
    if (memoryback != nullptr) {
      *getbackpage() = *memoryback;
      d->backwindow = memoryback;
    }
  }
  // The lock is given back before the repaint hook runs, so the hook is not called with this
  // function's hold on it.
  unlockmutex(lock);
  setwindowsurfaceops(displaysurfaceops());
  callrepainthook();
  // Only the front window decides success; a missing back page is not reported here.
  return d->frontwindow != nullptr ? 1 : 0;
}

// ---- Video windows ---------------------------------------------------------------------

WIND* makevideowindow(int32_t width, int32_t height, int32_t pitch, int32_t depth, int32_t allocflags,
                      uint8_t* memory, uint32_t surface) {
  if (width <= 0 || height <= 0 || width > VIDWIND_MAXWIDTH || height > VIDWIND_MAXHEIGHT) return nullptr;
  // Depth 0 means the screen's depth, or 8 when that is unknown too.
  if (depth == 0) depth = screendepth();
  if (depth == 0) depth = 8;
  WIND* w = nullptr;
  // These two flag values select the fixed page records instead of a new block. Their old tables
  // must be released first, since the record is then overwritten.
  if (allocflags == VIDWIND_FRONTPAGE) {
    w = getfrontpage();
    releasetables(w);
  } else if (allocflags == VIDWIND_BACKPAGE) {
    w = getbackpage();
    releasetables(w);
  } else {
    void* block = allocblock("VIDWIND", static_cast<int32_t>(sizeof(WIND)), static_cast<uint32_t>(allocflags));
    if (block == nullptr) return nullptr;
    w = new (block) WIND{};
  }
  *w = WIND{};
  w->tag = WIND_TAG;
  w->width = width;
  w->height = height;
  // The clip rectangle starts as the full window; its right and bottom edges are exclusive.
  w->clipx1 = width;
  w->clipy1 = height;
  w->depth = static_cast<uint8_t>(depth);
  w->shapetype = shapetypefordepth(depth);
  w->videoflag = 255;
  w->pixelbase = memory;
  w->pitch = pitch;
  w->surface = surfacehandle(surface);
  w->rowtable = getrowtable(0, pitch, 0, height);
  // The column step is given in bits with a shift of 3 to reach bytes, so column 5 of a 15-bit
  // window, stored in 16 bits, lies at 5 * 16 >> 3 = 10.
  w->columntable = getrowtable(0, storedbits(depth), 3, width);
  if (w->rowtable == nullptr || w->columntable == nullptr) {
    freevideowindow(w);
    return nullptr;
  }
  return w;
}

// The fixed page records are only cleared, as they are not allocated blocks; other windows are
// tagged as freed and their block released. The surface is left alone, so whoever made it must
// release it.
void freevideowindow(WIND* window) {
  if (window == nullptr) return;
  releasetables(window);
  if (window == getfrontpage() || window == getbackpage()) {
    *window = WIND{};
    return;
  }
  window->tag = WIND_FREEDTAG;
  if (findblock(window) != nullptr) freeblock(window);
}

// Run after each lock, because the address, and sometimes the pitch, can differ from the last one.
// A null window means the current window.
void updatevideowindow(WIND* window, int32_t pitch, uint8_t* memory) {
  WIND* w = window != nullptr ? window : &currentwindow;
  w->pixelbase = memory;
  // The new row table is fetched before the old one is released, and the pitch changes only
  // together with its table.
  if (pitch != w->pitch) {
    int32_t* rows = getrowtable(0, pitch, 0, w->height);
    if (rows != nullptr) {
      releaserowtable(w->rowtable);
      w->rowtable = rows;
      w->pitch = pitch;
    }
  }
  w->clipx0 = std::clamp(w->clipx0, 0, w->width);
  w->clipx1 = std::clamp(w->clipx1, 0, w->width);
  w->clipy0 = std::clamp(w->clipy0, 0, w->height);
  w->clipy1 = std::clamp(w->clipy1, 0, w->height);
}

WIND* makesurfacewindow(int32_t width, int32_t height, int32_t depth, uint32_t allocflags, uint32_t capflags) {
  if (width <= 0 || height <= 0 || width > VIDWIND_MAXWIDTH || height > VIDWIND_MAXHEIGHT) return nullptr;
  DisplayRecord* d = &displayrecord;
  // Depth 0 takes the display's bits per pixel; 15 is asked for as 16 because that is how it is
  // stored.
  const int32_t bpp = depth == 0 ? d->bpp.load() : storedbits(depth);
  // The primary flag is masked out, so this can only make an off-screen surface.
  const uint32_t s = makesurface(d, width, height, bpp, 0, capflags & ~SURF_PRIMARY);
  if (s == 0) return nullptr;
  plat::SurfaceInfo info;
  plat::surface_info(s, info);
  WIND* w = makevideowindow(width, height, info.pitch, depth == 0 ? info.depth : depth,
                            static_cast<int32_t>(allocflags & 0x7FFFFFFF), nullptr, s);
  // The window would have been the surface's only owner, so without it the surface goes back at
  // once.
  if (w == nullptr) plat::surface_release(s);
  return w;
}

// ---- Locks -------------------------------------------------------------------------------

int32_t ddlocksurface(DisplayRecord* display, uint32_t surface, uint8_t** memory, int32_t* pitch) {
  uint8_t* mem = nullptr;
  int32_t p = 0;
  int32_t r = plat::surface_lock(surface, mem, p);
  // A lost surface is restored together with the lost pages and locked again. The caller must hold
  // the display lock, since it is let go and retaken around reopendisplay. Without a display
  // record there is no recovery and the error is returned.
  if (r == plat::dd::surfacelost && display != nullptr) {
    plat::surface_restore(surface);
    if (display->primary != 0 && plat::surface_lost(display->primary)) plat::surface_restore(display->primary);
    if (display->back != 0 && plat::surface_lost(display->back)) plat::surface_restore(display->back);
    if (plat::surface_lost(surface)) return plat::dd::surfacelost;
    r = plat::surface_lock(surface, mem, p);
    if (r != plat::dd::ok) {
      // Letting the lock go lets waiting threads take it while the display is reopened.
      Mutex lock = displaylock();
      unlockmutex(lock);
      reopendisplay();
      lockmutex(lock);
      r = plat::surface_lock(surface, mem, p);
    }
    // After a recovery the whole palette is sent again and marked clean, and the repaint hook is
    // called because restoring a surface does not bring back its contents.
    if (r == plat::dd::ok) {
      if (display->palette != nullptr) {
        givepalette(display, 0, 255);
        display->dirtyfirst = 256;
        display->dirtylast = -1;
      }
      callrepainthook();
    }
  }
  if (r == plat::dd::ok) {
    if (memory) *memory = mem;
    if (pitch) *pitch = p;
  }
  // Only the low 16 bits of the code are returned; the callers here take 0 as success.
  return r & 0xFFFF;
}

// On success this returns with the display lock still held; ddunlock gives it back, so both must
// run on the same thread. One surface is locked at a time: another one is unlocked first, and
// asking again for the same one returns 1 without touching the window.
int32_t ddlockwindow(DisplayRecord* display, uint32_t surface, WIND* window) {
  DisplayRecord* d = display != nullptr ? display : &displayrecord;
  if (surface != 0 && d->lockedsurface == surface) return 1;
  if (d->lockedsurface != 0) ddunlock(d);
  Mutex lock = displaylock();
  lockmutex(lock);
  // Away from a full-screen display nothing may be drawn on it.
  if (d->fullscreen.load() && !d->active.load()) {
    unlockmutex(lock);
    return 0;
  }
  uint8_t* memory = nullptr;
  int32_t pitch = 0;
  if (ddlocksurface(d, surface, &memory, &pitch) != 0) {
    unlockmutex(lock);
    return 0;
  }
  d->lockedsurface = surface;
  // The address is kept before the window offset is added, so ddrelocksurface can compare it with
  // what a new lock returns.
  d->lockedaddress = memory;
  if (window != nullptr) {
    // In windowed mode the primary is the whole desktop, so the base moves to the display area:
    // offsets 100 and 50 at 4 bytes a pixel and a pitch of 4096 add 400 + 204800 = 205200 bytes.
    if (onprimary(d, surface) && !d->fullscreen.load()) {
      plat::SurfaceInfo info;
      plat::surface_info(surface, info);
      memory += d->xoffset * bytesper(info.bpp) + d->yoffset * pitch;
    }
    updatevideowindow(window, pitch, memory);
  }
  return 1;
}

// Does nothing when no surface is locked, so the mutex is released only to match a ddlockwindow.
// The fields are cleared before that, while the lock still protects them.
void ddunlock(DisplayRecord* display) {
  DisplayRecord* d = display != nullptr ? display : &displayrecord;
  if (d->lockedsurface == 0) return;
  plat::surface_unlock(d->lockedsurface);
  d->lockedsurface = 0;
  d->lockedaddress = nullptr;
  unlockmutex(displaylock());
}

// Briefly gives up a held lock so that other threads can use the display. Returns 1 when the
// surface is back at the same address, or none was locked, so that window addresses still hold.
// Otherwise the lock is dropped for good, the dummy window is selected and 0 is returned.
int32_t ddrelocksurface(DisplayRecord* display) {
  DisplayRecord* d = display != nullptr ? display : &displayrecord;
  const uint32_t surface = d->lockedsurface;
  if (surface == 0) return 1;
  uint8_t* const before = d->lockedaddress;
  Mutex lock = displaylock();
  plat::surface_unlock(surface);
  unlockmutex(lock);
  // Whoever waits for the lock (the window thread above all) runs here.
  lockmutex(lock);
  uint8_t* memory = nullptr;
  int32_t pitch = 0;
  // A full-screen display that became inactive meanwhile counts as a failed relock, by the same
  // rule as in ddlockwindow.
  const bool relocked = !(d->fullscreen.load() && !d->active.load()) &&
                        ddlocksurface(d, surface, &memory, &pitch) == 0;
  if (relocked && memory == before) return 1;
  // Locked again but at another address: pointers taken from the old one no longer fit, so this
  // lock is undone as well.
  if (relocked) plat::surface_unlock(surface);
  d->lockedsurface = 0;
  d->lockedaddress = nullptr;
  unlockmutex(lock);
  setwindow(dummywindow());
  return 0;
}

// ---- Presentation and blits ----------------------------------------------------------------

int32_t ddflip(DisplayRecord* display, int32_t) {
  DisplayRecord* d = display != nullptr ? display : &displayrecord;
  return plat::surface_flip(d->primary) ? 1 : 0;
}

void pageflip() {
  // The selected window is released before the pages are exchanged; callers must select a window
  // again before drawing.
  releasewindow();
  DisplayRecord* d = &displayrecord;
  Mutex lock = displaylock();
  lockmutex(lock);
  // A lost primary, or a display without a back page, shows nothing new.
  if (d->primary != 0 && !plat::surface_lost(d->primary) && d->backwindow != nullptr) {
    const int32_t w = d->width.load(), h = d->height.load();
    // A flipping display exchanges its pages, a separate back surface is copied to the primary,
    // and a memory back page is drawn as a shape into the front page.
    if (d->pagemode == 2) {
      ddflip(d, 1);
    } else if (d->back != 0) {
      ddblt(d->back, 0, 0, w, h, d->primary, 0, 0, w, h, 0);
    } else if (memoryback != nullptr) {
      if (setfrontpage()) drawshape(memoryback->pixelbase, 0, 0);
      releasewindow();
    }
  }
  unlockmutex(lock);
}

int32_t ddblt(uint32_t source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t target, int32_t tx,
              int32_t ty, int32_t tw, int32_t th, uint32_t flags) {
  releasewindow();
  const DisplayRecord* d = &displayrecord;
  // Callers give coordinates within the display area; for the primary they are moved to desktop
  // coordinates here. Callers must not add the offset themselves.
  if (onprimary(d, source)) {
    sx += d->xoffset;
    sy += d->yoffset;
  }
  if (onprimary(d, target)) {
    tx += d->xoffset;
    ty += d->yoffset;
  }
  return plat::surface_blit(source, sx, sy, sw, sh, target, tx, ty, tw, th, flags) ? 1 : 0;
}

int32_t ddfill(uint32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  releasewindow();
  const DisplayRecord* d = &displayrecord;
  // The same shift as in ddblt. The rectangle is not clipped here; fillwindowrect does that
  // beforehand.
  if (onprimary(d, surface)) {
    x += d->xoffset;
    y += d->yoffset;
  }
  return plat::surface_fill(surface, x, y, w, h, colour) ? 1 : 0;
}

// ---- small queries ------------------------------------------------------------

void ddforeground() { plat::window_raise(displayrecord.window.load()); }

int32_t ddmonitorfrequency() { return plat::display_refresh_rate(); }

int32_t ddflipstatus() { return plat::surface_flip_done(displayrecord.primary) ? 1 : 0; }

int32_t ddvblankstatus() { return plat::display_in_vblank() ? 1 : 0; }

// Only the value 2 selects the other kind of wait; all other values act alike.
int32_t ddwaitvblank(int32_t which) { return plat::display_wait_vblank(which == 2) == plat::dd::ok ? 1 : 0; }

int32_t ddgetpalette(uint32_t* words) {
  if (words == nullptr || !plat::display_is_open()) return 0;
  uint8_t rgbf[256 * 4];
  plat::display_get_palette(rgbf);
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* e = rgbf + i * 4;
    // The device gives red, green, blue and a flag byte; the flag is dropped and alpha set to 255,
    // so bytes 255, 128, 0 become 0xFFFF8000.
    words[i] = 0xFF000000u | static_cast<uint32_t>(e[0]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[2];
  }
  return 1;
}

int32_t ddcanlock(uint32_t surface) { return plat::surface_lock_test(surface) == plat::dd::ok ? 1 : 0; }

int32_t ddislost(uint32_t surface) { return plat::surface_lost(surface) ? 1 : 0; }

uint32_t ddattachedsurface(uint32_t surface, int32_t kind) { return plat::surface_attached(surface, kind); }

int32_t ddbltstatus(uint32_t surface) { return plat::surface_blit_done(surface) ? 1 : 0; }

int32_t ddpagelock(const WIND* window) {
  if (window == nullptr) return 0;
  return plat::surface_page_lock(surfaceid(window->surface)) == plat::dd::ok ? 1 : 0;
}

int32_t ddpageunlock(const WIND* window) {
  if (window == nullptr) return 0;
  return plat::surface_page_unlock(surfaceid(window->surface)) == plat::dd::ok ? 1 : 0;
}

void ddoffsetpoint(uint32_t surface, int32_t* x, int32_t* y) {
  const DisplayRecord* d = &displayrecord;
  // Points on other surfaces stay as they are; on the primary both pointers must be valid.
  if (!onprimary(d, surface)) return;
  *x += d->xoffset;
  *y += d->yoffset;
}

void ddoffsetrect(uint32_t surface, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  // Both corners move by the same amount, so the rectangle keeps its size.
  ddoffsetpoint(surface, x0, y0);
  ddoffsetpoint(surface, x1, y1);
}

// Both pointers must be valid, as they are passed on by reference; the client area's origin is
// discarded.
int32_t ddclientsize(int32_t* width, int32_t* height) {
  int32_t x = 0, y = 0;
  return plat::window_client_rect(displayrecord.window.load(), x, y, *width, *height) ? 1 : 0;
}

int32_t ddshowwindow(int32_t show) { return plat::window_show(displayrecord.window.load(), show != 0) ? 1 : 0; }

int32_t ddenumdrivers(DDEnumCallback callback, void* user) {
  int32_t reported = 0;
  for (const plat::DisplayDriver& d : plat::display_drivers()) {
    // Counted before the callback runs, so the driver at which the callback stops the listing by
    // returning 0 is included.
    ++reported;
    if (callback(d.id, d.description.c_str(), d.name.c_str(), user) == 0) break;
  }
  return reported;
}

void setwindowclip(WIND* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (window == nullptr) return;
  // Each edge is limited on its own and crossed edges are not swapped; they simply leave nothing
  // inside the clip.
  window->clipx0 = std::clamp(x0, 0, window->width);
  window->clipy0 = std::clamp(y0, 0, window->height);
  window->clipx1 = std::clamp(x1, 0, window->width);
  window->clipy1 = std::clamp(y1, 0, window->height);
}

int32_t blitwindowto(WIND* source, WIND* target, int32_t x, int32_t y, int32_t keyed) {
  if (source == nullptr || target == nullptr) return 0;
  int32_t sx = 0, sy = 0, w = source->width, h = source->height;
  // What the clip edge cuts off is skipped in the source too: a 100-pixel source at x = -10 with
  // the clip at 0 starts at sx = 10 and copies 90 pixels.
  if (x < target->clipx0) {
    sx = target->clipx0 - x;
    w -= sx;
    x = target->clipx0;
  }
  if (y < target->clipy0) {
    sy = target->clipy0 - y;
    h -= sy;
    y = target->clipy0;
  }
  if (x + w > target->clipx1) w = target->clipx1 - x;
  if (y + h > target->clipy1) h = target->clipy1 - y;
  // Entirely clipped away: no blit takes place and 0 is returned, the same as for a failure.
  if (w <= 0 || h <= 0) return 0;
  return ddblt(surfaceid(source->surface), sx, sy, w, h, surfaceid(target->surface), x, y, w, h,
               keyed ? plat::blit_key : 0);
}

namespace {

// A memory window has no display surface, so a surface blit would find no
// source and draw nothing. Its block holds a shape header before its
// pixels: it is drawn through the shape path into the target, opaque, at
// (-x, -y), the target's selection put back afterwards.
int32_t blitmemorywindowat(WIND* source, WIND* target, int32_t x, int32_t y) {
  if (source->pixelbase == nullptr) return 0;
  WindowState saved;
  savewindowstate(&saved);
  const int32_t drawn = setwindow(target) != 0 ? 1 : 0;
  // The signs are turned because blitwindowat takes a shift into the source, while blitshape takes
  // a position in the target.
  if (drawn) blitshape(source->pixelbase, -x, -y);
  restorewindowstate(&saved);
  return drawn;
}

}  // namespace

int32_t blitwindowat(WIND* source, WIND* target, int32_t x, int32_t y) {
  if (source == nullptr || target == nullptr) return 0;
  if (source->surface == nullptr) return blitmemorywindowat(source, target, x, y);
  // A positive shift takes the source from (x, y); a negative one places it
  // further right or down in the target.
  int32_t sx = x, sy = y, tx = 0, ty = 0;
  // With x = -20 and both windows 640 wide, tx becomes 20 and the width min(640, 640 - 20) = 620.
  // The limits are the window sizes; the target's clip rectangle plays no part.
  if (sx < 0) {
    tx = -sx;
    sx = 0;
  }
  if (sy < 0) {
    ty = -sy;
    sy = 0;
  }
  const int32_t w = std::min(source->width - sx, target->width - tx);
  const int32_t h = std::min(source->height - sy, target->height - ty);
  if (w <= 0 || h <= 0) return 0;
  return ddblt(surfaceid(source->surface), sx, sy, w, h, surfaceid(target->surface), tx, ty, w, h, 0);
}

int32_t fillwindowrect(WIND* window, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  if (window == nullptr) return 0;
  // The rectangle is cut to the clip rectangle; if nothing remains, no fill is made and 0 is
  // returned.
  const int32_t x0 = std::max(x, window->clipx0), y0 = std::max(y, window->clipy0);
  const int32_t x1 = std::min(x + w, window->clipx1), y1 = std::min(y + h, window->clipy1);
  if (x1 <= x0 || y1 <= y0) return 0;
  return ddfill(surfaceid(window->surface), x0, y0, x1 - x0, y1 - y0, colour);
}

int32_t blitwindowscaled(WIND* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, WIND* target, int32_t tx,
                         int32_t ty, int32_t factor, int32_t keyed) {
  if (source == nullptr || target == nullptr) return 0;
  // factor is 16.16 and adding 0x8000 rounds to the nearest pixel: 101 pixels at factor 0x8000
  // give 50.5, so 51. The product needs 64 bits. Neither rectangle is clipped here.
  const auto tw = static_cast<int32_t>((static_cast<int64_t>(sw) * factor + 0x8000) >> 16);
  const auto th = static_cast<int32_t>((static_cast<int64_t>(sh) * factor + 0x8000) >> 16);
  if (tw <= 0 || th <= 0) return 0;
  return ddblt(surfaceid(source->surface), sx, sy, sw, sh, surfaceid(target->surface), tx, ty, tw, th,
               keyed ? plat::blit_key : 0);
}

// ---- The window layer's surface operations and the palette ------------------------------------

int32_t pushdisplaypalette(int32_t first, int32_t count) {
  DisplayRecord* d = &displayrecord;
  first = std::clamp(first, 0, 256);
  // The range stops at entry 255: first 250 with count 20 gives 250..255. A first of 256 gives an
  // empty range.
  const int32_t last = std::clamp(first + count, 0, 256) - 1;
  for (int32_t i = first; i <= last; ++i) {
    const uint32_t c = currentpalette[i];
    d->paletteentries[i * 4 + 0] = static_cast<uint8_t>(c >> 16);
    d->paletteentries[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
    d->paletteentries[i * 4 + 2] = static_cast<uint8_t>(c);
    d->paletteentries[i * 4 + 3] = 0;
  }
  // Without a device palette, or above 8 bits, the colours stay in the record and the dirty range
  // grows to cover them.
  if (d->palette == nullptr || d->bpp.load() > 8) {
    // Kept for the device; given when the surfaces are made.
    if (first <= last) {
      d->dirtyfirst = static_cast<int16_t>(std::min<int32_t>(d->dirtyfirst, first));
      d->dirtylast = static_cast<int16_t>(std::max<int32_t>(d->dirtylast, last));
    }
    return 0;
  }
  // Waiting entries go out in one run with the new ones: 10..20 waiting and 200..210 new send
  // 10..210. The entries between are sent from the record as they stand.
  const int32_t from = std::min<int32_t>(d->dirtyfirst, first);
  const int32_t to = std::max<int32_t>(d->dirtylast, last);
  givepalette(d, from, to);
  // 256 and -1 mark an empty range: the minimum and maximum with a later range give just that
  // range.
  d->dirtyfirst = 256;
  d->dirtylast = -1;
  return 1;
}

// Connects the window layer to the single display record. Locking a window takes the display lock
// through ddlockwindow and unlocking gives it back, so the two calls must be paired.
WindowSurfaceOps displaysurfaceops() {
  WindowSurfaceOps ops{};
  ops.locksurface = [](WIND* window) { return ddlockwindow(&displayrecord, surfaceid(window->surface), window); };
  ops.unlocksurface = [](void* surface) {
    // Unlocking a surface other than the locked one is ignored, so it cannot end someone else's
    // lock.
    if (displayrecord.lockedsurface == surfaceid(surface)) ddunlock(&displayrecord);
  };
  ops.surfaceexists = [](void* surface) { return plat::surface_exists(surfaceid(surface)) ? 1 : 0; };
  ops.freesurface = [](void* surface) { ddreleasesurface(&displayrecord, surfaceid(surface)); };
  ops.pushpaletterange = pushdisplaypalette;
  return ops;
}
