// The display: opening the device on the window thread, the mode list, the
// choice of a mode and the screen globals.
#include "graphics/display.h"

#include <algorithm>
#include <cstring>

#include "cmn/abort.h"
#include "cmn/engine.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/window.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/surfaces.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "platform/display.h"

// Opens the display device, lists its modes and picks one, with displayrecord shared between the
// calling threads and the window thread. setmode copies the configuration into the record, has
// opendisplay make window and device, then lets choosedisplaymode try modes. Each request goes
// through senddisplaymsg to one of the two handlers, which run the dd functions and report through
// displayrequestanswer (null for success) and displayrequeststate. The mode queries open the
// device themselves when it is closed.
DisplayRecord displayrecord;
std::atomic<int32_t> displaystate{0};
std::atomic<uint8_t> displayconfig{DCFG_DEFAULT};
int32_t screenpages = 2;
int32_t graphicsready = 0;

namespace {

// The display error of a failed request: an empty text, as the handlers
// give no reason; a request that found no window thread says so.
const char* const failure = "";
// Not null, so callers that compare the answer with nullptr see a failure here too.
const char* const nowindow = "no window";
// Stands for the open device in the record's pointer field.
int32_t devicemarker = 0;

// What setmode asked for; the chooser starts from it each time.
int32_t requestedwidth = 640;
int32_t requestedheight = 480;
int32_t requestedbpp = 16;
uint8_t lastfullscreen = 0;
// Stays set through shutdown and reset: readdisplayconfig repeats its other set-up whenever
// graphicsready is 0, but the exit function must be registered once.
bool shutdownregistered = false;
// Consecutive retry answers of the mode handler for one request (the
// sender clears it, the window thread counts).
std::atomic<int32_t> moderetries{0};

int32_t normalise(int32_t value, int32_t zero, int32_t minus_one) {
  if (value == 0) return zero;
  if (value == -1) return minus_one;
  return value;
}

DisplayRecord* recordof(DisplayRecord* d) { return d != nullptr ? d : &displayrecord; }

void seterror(const char* error) { displayrequestanswer.store(error); }
// Store the error text first: the sender reads it as soon as its wait on the state ends. 0
// finishes the request, -1 asks for another try.
void answer(int32_t state) { displayrequeststate.store(state); }

// Abort hook: the message box must be seen and nothing may draw meanwhile.
void* displayaborthook() {
  if (isthread(nullptr) == 1) {
    releasewindow();
    return nullptr;
  }
  // The lock is still held on return; the mutex itself is the token that displayabortunlock gets
  // back. The branch above returns null, which means nothing to unlock.
  Mutex m = displaylock();
  lockmutex(m);
  return m;
}

void displayabortunlock(void* lock) {
  if (lock != nullptr) unlockmutex(static_cast<Mutex>(lock));
}

void shutdownatexit() { displayshutdown(); }

// One bit per depth, so a set of depths fits in a word: 16 and 32 together give 4 | 16 = 20. An
// unlisted depth adds nothing.
uint32_t depthbit(int32_t depth) {
  switch (depth) {
    case 8: return 1;
    case 15: return 2;
    case 16: return 4;
    case 24: return 8;
    case 32: return 16;
    default: return 0;
  }
}

// Opens the device for a query when nothing opened it yet: a window on
// the desktop, not a mode change.
void openforquery() {
  if (displayrecord.directdraw != nullptr) return;
  // The flag is off only while opendisplay runs, then put back, so a later mode request still sees
  // the full-screen choice.
  const uint8_t fs = displayrecord.fullscreen.load();
  displayrecord.fullscreen = 0;
  opendisplay(0);
  displayrecord.fullscreen = fs;
}

// Count and pointer are cleared together, so index checks against modecount reject every index
// until ddsetcooplevel builds a new list.
void freemodelist(DisplayRecord* d) {
  if (d->modelist != nullptr) freeblock(d->modelist);
  d->modelist = nullptr;
  d->modecount = 0;
  d->modecapacity = 0;
}

}  // namespace

// ---- setmode and its steps ----------------------------------------------------------

int32_t readdisplayconfig() {
  // Loaded once so that all fields below come from the same byte. DCFG_DEFAULT (0x45) gives full
  // screen, a system-memory primary and page mode 1.
  const uint8_t config = displayconfig.load();
  const uint8_t fs = config & DCFG_FULLSCREEN;
  const int32_t changed = fs != lastfullscreen ? 1 : 0;
  lastfullscreen = fs;
  displayrecord.fullscreen = fs;
  displayrecord.sysmemprimary = (config & DCFG_SYSMEMPRIMARY) ? 1 : 0;
  displayrecord.pageswanted = screenpages;
  // Without DCFG_ONEPAGE this follows screenpages, which updatescreenglobals replaces with the
  // number of pages that exist after a mode is set.
  displayrecord.pagemode = static_cast<uint8_t>((config & DCFG_ONEPAGE) ? 1 : screenpages);
  displayrecord.allocflags = memdefaultflags;
  // Runs again after a failed setmode or a shutdown, as both put graphicsready back to 0 and the
  // shutdown also removes the hooks.
  if (!graphicsready) {
    initrow();
    if (!shutdownregistered) {
      shutdownregistered = true;
      atexitfunc(shutdownatexit);
    }
    aborthook = displayaborthook;
    abortunlockhook = displayabortunlock;
    graphicsready = 1;
  }
  releasewindow();
  return changed;
}

void updatescreenglobals() {
  displaymodedepth = displayrecord.depth.load();
  screenpages = (displayrecord.frontwindow != nullptr ? 1 : 0) + (displayrecord.backwindow != nullptr ? 1 : 0);
  displaymodewidth = displayrecord.width.load();
  displaymodeheight = displayrecord.height.load();
  releasewindow();
}

int32_t setmode(int32_t width, int32_t height, int32_t depth) {
  width = normalise(width, 640, 1024);
  height = normalise(height, 480, 768);
  depth = (depth == 0 || depth == -1 || depth == 15) ? 16 : depth;
  for (int32_t attempt = 0;; ++attempt) {
    // Read again on each pass: the chooser may have cleared the record's full-screen flag in its
    // fallback to a window, and the configuration restores it.
    readdisplayconfig();
    // Kept apart from the record, whose size the mode handler overwrites with what it really got.
    // The chooser goes back to these values for its 8-bit round and its window.
    requestedwidth = width;
    requestedheight = height;
    requestedbpp = depth;
    displayrecord.width = width;
    displayrecord.height = height;
    displayrecord.bpp = depth;
    displayrecord.depth = static_cast<uint8_t>(depth);
    // The second try must open the device again, now in emulation-only mode.
    if (!opendisplay(attempt > 0 ? 1 : 0)) {
      graphicsready = 0;
      return 0;
    }
    if (choosedisplaymode(&displayrecord)) {
      updatescreenglobals();
      displaystate = 7;
      return 1;
    }
    // With emulation already on, another pass would repeat the same attempt, so the loop ends
    // after two passes at most. The bit stays set in displayconfig after setmode returns.
    if (displayconfig.load() & DCFG_EMULATION) {
      graphicsready = 0;
      return 0;
    }
    displayconfig.fetch_or(DCFG_EMULATION);
  }
}

int32_t setmodeindex(int32_t index) {
  readdisplayconfig();
  if (!opendisplay(0)) {
    graphicsready = 0;
    return 0;
  }
  // Checked after opendisplay, which may build the list. This also catches -2, which the mode
  // handler would take as a request to release the surfaces and set nothing.
  if (index < -1 || index >= displayrecord.modecount) index = -1;
  const char* error = senddisplaymsg(WM_SETDISPLAYMODE, index);
  // Refreshed even after an error, because the handler may have changed the record before it
  // failed.
  updatescreenglobals();
  if (graphicsready && error == nullptr) {
    displaystate = 7;
    return 1;
  }
  return 0;
}

namespace {
void installdisplayhandlers() {
  setmsghandler(WM_OPENDISPLAY, displayopenhandler);
  setmsghandler(WM_SETDISPLAYMODE, displaymodehandler);
}
}  // namespace

int32_t opendisplay(int32_t force) {
  installdisplayhandlers();
  // Taken before the request, since directdraw is already set by the time the palette is
  // considered below.
  const bool wasopen = displayrecord.directdraw != nullptr;
  const uint8_t fs = displayrecord.fullscreen.load();
  if (!wasopen && fs) {
    if (displayrecord.width.load() == 0) displayrecord.width = 640;
    if (displayrecord.height.load() == 0) displayrecord.height = 480;
  }
  const char* error = nullptr;
  if (!wasopen || force) {
    if (initwindow(displayrecord.width.load(), displayrecord.height.load(), fs) == 0) return 0;
    // The first window installs the window layer's own answers to these
    // messages: the display's handlers take their place again.
    installdisplayhandlers();
    error = senddisplaymsg(WM_OPENDISPLAY, 0);
    plat::window_raise(displayrecord.window.load());
  }
  if (!wasopen) {
    // Only for a device that was closed on entry; a forced reopen of an open device does not load
    // the default palette again.
    loaddefaultpalette();
    pushdisplaypalette(0, 256);
  }
  return error == nullptr ? 1 : 0;
}

const char* senddisplaymsg(uint32_t message, int32_t argument) {
  // The window thread may need the display lock: hold no surface meanwhile.
  releasewindow();
  // Preset to a failure, so a request whose handler stores no text is not read as success.
  seterror(failure);
  moderetries = 0;
  // The argument travels unsigned: -1 becomes 0xFFFFFFFF, and the mode handler casts it back to
  // -1.
  const int32_t r = windowrequest(displayrequeststate, message, static_cast<uint32_t>(argument));
  if (r == -2) return nowindow;
  if (r != 0) return failure;
  return displayrequestanswer.load();
}

int32_t choosedisplaymode(DisplayRecord* display) {
  DisplayRecord* d = recordof(display);
  if (!d->fullscreen.load()) return senddisplaymsg(WM_SETDISPLAYMODE, -1) == nullptr ? 1 : 0;
  // Local copies that shrink during the search; the request itself must stay intact for the later
  // rounds.
  int32_t w = requestedwidth, h = requestedheight, bpp = requestedbpp;
  for (;;) {
    int32_t best = -1;
    for (int32_t i = 0; i < d->modecount; ++i) {
      const DisplayMode& m = d->modelist[i];
      // An entry must match the pixel size exactly, be at least as large as wanted and not have
      // failed before.
      if (m.bpp != bpp || (m.caps & DMCAP_FAILED) || static_cast<int32_t>(m.width) < w ||
          static_cast<int32_t>(m.height) < h)
        continue;
      // The narrowest fitting mode wins. Height is not compared, and the strict test keeps the
      // earlier entry among equal widths.
      if (best < 0 || m.width < d->modelist[best].width) best = i;
    }
    if (best >= 0) {
      if (senddisplaymsg(WM_SETDISPLAYMODE, best) == nullptr) return 1;
      // The mode list may have been made again meanwhile; flag only a
      // valid entry.
      if (best < d->modecount) d->modelist[best].caps |= DMCAP_FAILED;
      continue;
    }
    // Nothing fits, so ask for less: 640x480 becomes 440x280, then 240x80, where the width ends
    // the steps. From 1024x768 the last step is 224x-32, and a negative height lets every height
    // pass.
    if (w > 320) {
      w -= 200;
      h -= 200;
      continue;
    }
    // One more round in 8-bit, from the full requested size again. A request that was 8-bit from
    // the start goes straight to the window.
    if (bpp != 8) {
      bpp = 8;
      w = requestedwidth;
      h = requestedheight;
      continue;
    }
    // Nothing full screen: a window of the requested size on the desktop.
    d->fullscreen = 0;
    // Failed attempts may have left another size in the record, and ddsetmode sizes the window
    // from these two fields.
    d->width = requestedwidth;
    d->height = requestedheight;
    return senddisplaymsg(WM_SETDISPLAYMODE, -1) == nullptr ? 1 : 0;
  }
}

void reopendisplay() {
  // Only the index is kept, not the mode's size: setmodeindex applies it to the list as it stands
  // after reopening and falls back to -1 when it is out of range.
  const int32_t index = displayrecord.modeindex;
  closemainwindow();
  // The window thread is gone with its window, so this thread closes the
  // device; setmodeindex then makes window, device and surfaces again.
  if (!windowthreadrunning()) ddclose(&displayrecord);
  setmodeindex(index);
}

// ---- The handlers (window thread) ----------------------------------------------------

int32_t displayopenhandler(DisplayRecord* display, plat::WindowHandle hwnd, uint32_t, uint32_t, uint32_t,
                           int32_t*) {
  DisplayRecord* d = recordof(display);
  // An inactive application gets no device: the request stays open with -1 and the window is
  // raised.
  if (!d->active.load()) {
    plat::window_raise(hwnd);
    answer(-1);
    return 1;
  }
  // A forced open starts afresh, so ddopen reads the emulation bit again and the mode list is
  // rebuilt.
  if (d->directdraw != nullptr) ddclose(d);
  // The order matters: ddsetcooplevel refuses to work until ddopen has set directdraw.
  if (ddopen(d) && ddsetcooplevel(d)) {
    seterror(nullptr);
  } else {
    seterror(failure);
  }
  answer(0);
  return 1;
}

int32_t displaymodehandler(DisplayRecord* display, plat::WindowHandle, uint32_t, uint32_t, uint32_t lparam,
                           int32_t*) {
  DisplayRecord* d = recordof(display);
  if (!d->active.load()) {
    answer(-1);
    return 1;
  }
  // The old surfaces go before the mode changes. A request with index -2 wants just this step and
  // ends below.
  ddreleasesurfaces(d);
  const auto index = static_cast<int32_t>(lparam);
  if (index == -2) {
    seterror(nullptr);
    answer(0);
    return 1;
  }
  const int32_t r = ddsetmode(d, index);
  if (r == -1) {
    // Exclusive access lost: ask the sender to try again, a few times only;
    // then the mode counts as failed and the chooser moves on.
    seterror(failure);
    // With a limit of 5, the first four losses answer -1 and the fifth answers 0 with the failure
    // text, which ends the request.
    if (++moderetries >= DISPLAY_EXCLUSIVE_RETRIES) {
      if (index >= 0 && index < d->modecount) d->modelist[index].caps |= DMCAP_FAILED;
      answer(0);
    } else {
      answer(-1);
    }
    return 1;
  }
  if (r == 0) {
    seterror(failure);
    answer(0);
    return 1;
  }
  // Cleared first so that a text stored by ddmakesurfaces can be told from a failure without one:
  // a text ends the request at once, no text allows a retry within the same count.
  seterror(nullptr);
  if (ddmakesurfaces(d)) {
    seterror(nullptr);
    answer(0);
    return 1;
  }
  if (displayrequestanswer.load() != nullptr || ++moderetries >= DISPLAY_EXCLUSIVE_RETRIES) {
    seterror(failure);
    answer(0);
  } else {
    seterror(failure);
    answer(-1);
  }
  return 1;
}

// ---- The device (window thread) --------------------------------------------------------

int32_t ddopen(DisplayRecord* display) {
  DisplayRecord* d = recordof(display);
  displaylock();
  const bool emulation = (displayconfig.load() & DCFG_EMULATION) != 0;
  // Emulation is the fallback when the normal open fails, and the only attempt when the
  // configuration bit is set.
  bool opened = !emulation && plat::display_open(false);
  if (!opened) opened = plat::display_open(true);
  if (!opened) {
    d->directdraw = nullptr;
    seterror(failure);
    return 0;
  }
  // Only the address matters: the rest of the code tests this field for null to learn whether the
  // device is open.
  d->directdraw = &devicemarker;
  const plat::DisplayCaps caps = plat::display_caps();
  uint32_t bits = 0;
  if (caps.bankswitched) bits |= DMCAP_BANKSWITCHED;
  if (caps.accel3d) bits |= DMCAP_3D;
  // A 3-D device that also reports boundaryalign is listed without the blit, fill, stretch and
  // system-memory blit bits, even if it claims them.
  if (!(caps.accel3d && caps.boundaryalign)) {
    if (caps.blits) bits |= DMCAP_BLT;
    if (caps.fills) bits |= DMCAP_FILL;
    if (caps.stretch) bits |= DMCAP_STRETCH;
    if (caps.sysmemblits) bits |= DMCAP_SYSBLT;
  }
  if (caps.colourkey) bits |= DMCAP_COLOURKEY;
  if (caps.canflip) bits |= DMCAP_FLIP;
  if (caps.vblank) bits |= DMCAP_VBLANK;
  d->displaycaps = bits;
  d->bankswitched = caps.bankswitched ? 1 : 0;
  seterror(nullptr);
  return 1;
}

int32_t ddsetcooplevel(DisplayRecord* display) {
  DisplayRecord* d = recordof(display);
  if (d->directdraw == nullptr || d->window.load() == 0) {
    seterror(failure);
    return 0;
  }
  const std::vector<plat::DisplayModeDesc> modes = plat::display_modes();
  // Also sets modecount to 0, which the filling loop below relies on as its starting index.
  freemodelist(d);
  // At least 16 entries, so the block is never empty: no reported modes still allocates 16 * 20 =
  // 320 bytes.
  const int32_t capacity = std::max<int32_t>(static_cast<int32_t>(modes.size()), 16);
  auto* list = static_cast<DisplayMode*>(
      allocblock("DDRAWMODES", capacity * static_cast<int32_t>(sizeof(DisplayMode)), MEM_VMM));
  if (list == nullptr) {
    seterror(failure);
    return 0;
  }
  std::memset(list, 0, static_cast<size_t>(capacity) * sizeof(DisplayMode));
  d->modelist = list;
  d->modecapacity = capacity;
  d->colourdepths = 0;
  for (const plat::DisplayModeDesc& m : modes) {
    if (d->modecount >= capacity) break;
    DisplayMode& e = list[d->modecount++];
    e.width = static_cast<uint32_t>(m.width);
    e.height = static_cast<uint32_t>(m.height);
    e.refresh = static_cast<uint32_t>(m.refresh);
    // Display-wide bits are copied into every entry. DMCAP_FAILED starts clear, so a rebuilt list
    // gives modes that failed earlier another chance.
    e.caps = d->displaycaps | (m.alpha ? DMCAP_ALPHA : 0) | (m.zbuffer ? DMCAP_ZBUFFER : 0) |
             (m.modex ? DMCAP_MODEX : 0);
    e.pages = static_cast<uint16_t>(1 + m.backbuffers);
    e.bpp = static_cast<uint8_t>(m.bpp);
    e.depth = static_cast<uint8_t>(m.depth);
    d->colourdepths |= depthbit(m.depth);
  }
  d->clipper = d->fullscreen.load() ? 0 : 1;
  seterror(nullptr);
  return 1;
}

int32_t ddsetmode(DisplayRecord* display, int32_t index) {
  DisplayRecord* d = recordof(display);
  const plat::DisplayModeDesc desktop = plat::display_desktop_mode();
  if (!d->fullscreen.load()) {
    plat::display_restore_mode();
    const plat::WindowHandle hwnd = d->window.load();
    const int32_t w = d->width.load(), h = d->height.load();
    int32_t x = 0, y = 0, cw = 0, ch = 0;
    plat::window_client_rect(hwnd, x, y, cw, ch);
    // An offset below -5000 asks for centring: a 640 wide window on a 1920 wide desktop gets x =
    // 640. Otherwise the window keeps its present client position.
    if (d->xoffset < -5000) x = (desktop.width - w) / 2;
    if (d->yoffset < -5000) y = (desktop.height - h) / 2;
    plat::window_set_rect(hwnd, x, y, w, h);
    // Read back because the window may not get the size asked for. Storing the real position also
    // replaces a centring request in the offsets.
    if (plat::window_client_rect(hwnd, x, y, cw, ch)) {
      d->width = cw;
      d->height = ch;
      d->xoffset = x;
      d->yoffset = y;
    }
    d->bpp = desktop.bpp != 0 ? desktop.bpp : displaymodedepth;
    d->depth = static_cast<uint8_t>(desktop.depth != 0 ? desktop.depth : d->bpp.load());
    d->modeindex = -1;
    return 1;
  }
  int32_t w = 640, h = 480, bpp = 16, refresh = 0;
  DisplayMode* entry = nullptr;
  if (index != -1 && d->modecount > 0) {
    // An index outside the list uses entry 0, while -1 or an empty list keeps the 640x480 16-bit
    // default above.
    entry = &d->modelist[(index < 0 || index >= d->modecount) ? 0 : index];
    w = static_cast<int32_t>(entry->width);
    h = static_cast<int32_t>(entry->height);
    bpp = entry->bpp;
    refresh = static_cast<int32_t>(entry->refresh);
  }
  if (d->palette != nullptr) {
    // Black first, so the switch shows no stale colours.
    std::memset(d->paletteentries, 0, sizeof d->paletteentries);
    d->dirtyfirst = 0;
    d->dirtylast = 255;
    plat::display_set_palette(0, 256, d->paletteentries);
  }
  const int32_t r = plat::display_set_mode(w, h, bpp, refresh);
  // Leaves before the size fields or the entry's flags are touched, so the handler can retry the
  // same mode.
  if (r == plat::dd::noexclusivemode) return -1;
  const plat::DisplayModeDesc real = plat::display_current_mode();
  if (r == plat::dd::ok) {
    // A larger real mode shows the requested area centred: asking for 640x400 and getting 640x480
    // gives height 400 and yoffset 40.
    d->width = real.width > w ? w : real.width;
    d->xoffset = real.width > w ? (real.width - w) / 2 : 0;
    d->height = real.height > h ? h : real.height;
    d->yoffset = real.height > h ? (real.height - h) / 2 : 0;
  }
  d->bpp = real.bpp;
  d->modeindex = index;
  // A mode set with another pixel size counts as failed as well, and its entry is flagged below.
  if (r == plat::dd::ok && real.bpp == bpp) {
    d->depth = static_cast<uint8_t>(real.depth != 0 ? real.depth : real.bpp);
    return 1;
  }
  if (entry != nullptr) entry->caps |= DMCAP_FAILED;
  return 0;
}

void ddclose(DisplayRecord* display) {
  DisplayRecord* d = recordof(display);
  Mutex lock = displaylock();
  lockmutex(lock);
  // Surfaces are released before the device that holds them closes, all under the display lock, so
  // a thread taking that lock finds either everything or nothing.
  ddreleasesurfaces(d);
  plat::display_close();
  d->directdraw = nullptr;
  unlockmutex(lock);
  freemodelist(d);
  d->clipper = 0;
  d->palette = nullptr;
}

// ---- Queries --------------------------------------------------------------------------

void* getdirectdraw() { return displayrecord.directdraw; }

int32_t getmodecount() {
  // A mere query can create the main window, as the device needs one before its modes can be
  // listed.
  openforquery();
  return displayrecord.modecount;
}

int32_t getmodeinfo(int32_t index, ModeInfo* out) {
  openforquery();
  if (out == nullptr) return 0;
  const DisplayRecord& d = displayrecord;
  // -1 describes the current windowed display; in full screen it falls through to the range check
  // and returns 0.
  if (index == -1 && !d.fullscreen.load()) {
    out->width = d.width.load();
    out->height = d.height.load();
    out->depth = d.depth.load();
    out->shapetype = getfrontpage()->shapetype;
    out->flags = (d.bankswitched ? 2u : 0u) | (d.modex ? 4u : 0u) | (d.pagemode == 2 && d.canflip ? 8u : 0u);
    return 1;
  }
  if (index < 0 || index >= d.modecount) return 0;
  const DisplayMode& m = d.modelist[index];
  out->width = static_cast<int32_t>(m.width);
  out->height = static_cast<int32_t>(m.height);
  out->depth = m.depth;
  out->shapetype = shapetypefordepth(m.depth);
  // These bits have their own order, unlike DMCAP_*: DMCAP_FLIP (0x10) becomes 8 and DMCAP_ZBUFFER
  // (0x02) becomes 16. Mode X entries never report bits 5 to 10.
  uint32_t f = 0;
  if (m.caps & DMCAP_BANKSWITCHED) f |= 1u << 1;
  if (m.caps & DMCAP_MODEX) f |= 1u << 2;
  if (m.caps & DMCAP_FLIP) f |= 1u << 3;
  if (m.caps & DMCAP_ZBUFFER) f |= 1u << 4;
  if (m.caps & DMCAP_VBLANK) f |= 1u << 11;
  if (!(m.caps & DMCAP_MODEX)) {
    if (m.caps & DMCAP_SYSBLT) f |= 1u << 5;
    if (m.caps & DMCAP_BLT) f |= 1u << 6;
    if (m.caps & DMCAP_FILL) f |= 1u << 7;
    if (m.caps & DMCAP_STRETCH) f |= 1u << 8;
    if (m.caps & DMCAP_COLOURKEY) f |= 1u << 9;
    if (m.caps & DMCAP_3D) f |= 1u << 10;
  }
  out->flags = f;
  return 1;
}

int32_t getvideomemory(uint32_t* colourdepths, int32_t* bankswitched) {
  openforquery();
  if (colourdepths) *colourdepths = displayrecord.colourdepths;
  if (bankswitched) *bankswitched = displayrecord.bankswitched;
  // Opening may have failed, and then the answer is 0.
  return displayrecord.directdraw != nullptr ? static_cast<int32_t>(plat::display_caps().videomemory) : 0;
}

// ---- Shutdown and reset ------------------------------------------------------------------

void displayshutdown() {
  // Makes a second call harmless, as when the program shuts down itself and the exit function
  // follows.
  if (!graphicsready) return;
  releasewindow();
  if (displayrecord.window.load() != 0) closemainwindow();
  // The device is closed on this thread only once the window thread has stopped, as in
  // reopendisplay.
  if (!windowthreadrunning() && displayrecord.directdraw != nullptr) ddclose(&displayrecord);
  resetwindows();
  aborthook = nullptr;
  abortunlockhook = nullptr;
  graphicsready = 0;
}

void resetdisplay() {
  releasewindow();
  if (displayrecord.directdraw != nullptr) ddclose(&displayrecord);
  freemodelist(&displayrecord);
  plat::display_reset();
  DisplayRecord& d = displayrecord;
  d.directdraw = nullptr;
  d.palette = nullptr;
  d.clipper = 0;
  d.modeindex = -1;
  d.bpp = 16;
  d.depth = 16;
  std::memset(d.paletteentries, 0, sizeof d.paletteentries);
  // First above last is the empty range: no entry waits for the device.
  d.dirtyfirst = 256;
  d.dirtylast = -1;
  d.pageswanted = 2;
  d.lockedsurface = 0;
  d.lockedaddress = nullptr;
  d.primary = 0;
  d.back = 0;
  d.frontwindow = nullptr;
  d.backwindow = nullptr;
  d.modex = 0;
  d.canflip = 0;
  d.bankswitched = 0;
  d.pagemode = 2;
  d.xoffset = 0;
  d.yoffset = 0;
  d.displaycaps = 0;
  d.colourdepths = 0;
  displayconfig = DCFG_DEFAULT;
  displaystate = 0;
  screenpages = 2;
  graphicsready = 0;
  // DCFG_DEFAULT has the full-screen bit set, so the next readdisplayconfig reports a change.
  lastfullscreen = 0;
  aborthook = nullptr;
  abortunlockhook = nullptr;
  setwindowsurfaceops(nodisplaysurfaceops());
}

// ---- The main window and the start-up's services -----------------------------------

plat::WindowHandle getmainwindow() { return displayrecord.window.load(); }

EngineServices displayengineservices() {
  EngineServices s;
  s.setmode = setmode;
  s.setpalette = setpalettewords;
  s.rgbtopixel = rgbtopixel;
  viewengineservices(s);
  return s;
}
