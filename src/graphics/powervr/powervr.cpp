// The PowerVR back end (see powervr.h).
#include "graphics/powervr/powervr.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "graphics/display.h"
#include "graphics/powervr/twiddle.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/sgl.h"

namespace {

using plat::SglContext;
using plat::SglTextureDesc;
using plat::SglVertex;

// The board's entry points, in the order they are taken.
struct SglEntries {
  // Takes the callback through which the board asks for its render target. POWERVR_setvideomode
  // hands it addressmode before it creates the screen device.
  int32_t (*use_address_mode)(plat::SglAddressCallback, int32_t);
  int32_t (*create_screen_device)(int32_t, int32_t, int32_t, int32_t, int32_t);
  void (*delete_device)(int32_t);
  int32_t (*get_free_texture_mem)();
  int32_t (*create_texture)(const SglTextureDesc*);
  int32_t (*set_texture)(int32_t, int32_t, int32_t, const SglTextureDesc*, int32_t);
  int32_t (*direct_set_texture)(int32_t, const uint16_t*);
  void (*delete_texture)(int32_t);
  void (*startofframe)(SglContext*);
  void (*render)(SglContext*);
  // Answers zero once the render has finished. hwwaitrender passes a non-zero answer straight on
  // to its caller and keeps the render pending.
  int32_t (*isrendercomplete)(SglContext*, int32_t);
  void (*triangles)(SglContext*, int32_t, const uint16_t*, const SglVertex*);
  void (*quads)(SglContext*, int32_t, const uint16_t*, const SglVertex*);
  void (*points)(SglContext*, int32_t, const SglVertex*);
  void (*lines)(SglContext*, int32_t, const uint16_t*, const SglVertex*);
  void (*shadow)(SglContext*, int32_t, const uint16_t*, const SglVertex*, const float*);
};
// loadentries copies an array of 16 looked-up pointers over this struct byte for byte, so it must
// hold function pointers alone, without padding.
static_assert(sizeof(SglEntries) == 16 * sizeof(void (*)()), "16 entry points");

// Entry i here fills the i-th member of SglEntries. The two orders must stay the same: a swapped
// name would still load, but calls would reach the wrong function with the wrong arguments.
constexpr std::array<const char*, 16> kEntryNames = {
    "sgl_use_address_mode", "sgl_create_screen_device", "sgl_delete_device",      "sgl_get_free_texture_mem",
    "sgl_create_texture",   "sgl_set_texture",          "sgl_direct_set_texture", "sgl_delete_texture",
    "sgltri_startofframe",  "sgltri_render",            "sgltri_isrendercomplete", "sgltri_triangles",
    "sgltri_quads",         "sgltri_points",            "sgltri_lines",           "sgltri_shadow"};

// HWVertex has the board's vertex layout: vertices go over unchanged.
static_assert(sizeof(HWVertex) == sizeof(SglVertex));
// sglvertices casts vertex pointers instead of converting them, so a field that moved in either
// struct would feed the board wrong values with no other sign. These checks stop the build first.
static_assert(offsetof(HWVertex, oow) == offsetof(SglVertex, invz));
static_assert(offsetof(HWVertex, colour) == offsetof(SglVertex, colour));
static_assert(offsetof(HWVertex, u) == offsetof(SglVertex, u));

// Handed out by pointer through hwdescribe, together with the two tables below. Their lengths must
// match the counts 7, 4 and 10 written there.
constexpr uint8_t kFormatMap[7] = {0, 0, 0, 3, 3, 5, 6};
constexpr uint8_t kSecondMap[4] = {0, 0, 0, 0};
constexpr int32_t kExtra[10] = {0, -1, 3, 3, 3, 2, 3, 7, -1, 2};

// Messages posted to the window thread: open the device, set a mode, release everything.
// opendisplay enters their handlers and restorehandlers puts back the ones they displaced, so both
// must list them in the same slot order.
constexpr uint32_t kMsgOpen = 1124, kMsgMode = 1125, kMsgRelease = 1128;
// Stored in the result when there is no main window to post to, so that PVRstatus can tell this
// from a failed open.
constexpr int32_t kNoWindow = 1400;
// Words of one mode entry: width, height, bits (15 for the 1555 layout), layout id, and the number
// of frames that fit in video memory, stored twice.
constexpr int32_t kModeWords = 6;
constexpr int32_t kBatch = 256;          // primitives a board call takes at most
constexpr int32_t kFanLimit = 30;        // triangles a fan may send as one
constexpr uint32_t kDefaultVideoMemory = 2u << 20;
// Each polling loop gives up after about a million rounds (1 << 20 = 1048576), so a board or flip
// that never finishes delays the caller instead of hanging it. Callers must therefore expect that
// work may still be pending afterwards.
constexpr int32_t kStatusPolls = 1 << 20;  // a bound for the waits that poll

// The whole state of the back end, held in the single instance g. The window-thread handlers write
// the surfaces and the result while the requesting thread waits on the event; apart from the
// atomic result there is no lock, so other threads must not enter here at the same time.
struct PVRBackEnd {
  plat::ModuleHandle library = 0;
  SglEntries sgl{};
  // The mode table: a page made read-only once filled.
  int32_t* modes = nullptr;
  // Kept because unmapping the table needs the size it was mapped with.
  size_t modebytes = 0;
  int32_t modecount = 0;
  // The display device as the window thread left it.
  bool displayopen = false;
  plat::SurfaceId primary = 0, back = 0;
  EventHandle event = nullptr;
  // Outcome of the last window-thread request, zero for success. It is atomic because the handler
  // writes it on the window thread and the requester reads it.
  std::atomic<int32_t> result{0};
  int32_t cooperative = 0;
  std::array<MsgHandler, 3> displaced{};
  bool handlersentered = false;
  int32_t screendevice = 0;
  int32_t colourmode = 0;
  int32_t width = 0, height = 0;
  // Frames.
  plat::SurfaceId selected = 0;
  // A frame is open from framestart until POWERVR_flushwindow starts its render. After that
  // renderpending is set until the board reports the render complete.
  bool frameopen = false;
  bool renderpending = false;
  bool fliprequested = false;
  // The surface addressmode locked for the board, zero when none. endrenderlock releases it,
  // normally once the render has finished.
  plat::SurfaceId renderlocked = 0;
  bool windowlocked = false;
  // The surface the caller's lock is on. It is kept apart from selected because hwselectbuffer may
  // choose another buffer while the lock is held, and the unlock must go to the surface that was
  // locked.
  plat::SurfaceId windowsurface = 0;
  bool regionchanged = false;
  // The clip asked for last, in tiles: first and last column, then first and last row. frametiles
  // holds the clip the current frame began with; the two differ when the clip changes in
  // mid-frame.
  std::array<int32_t, 4> cliptiles{};
  std::array<int32_t, 4> frametiles{};
  int32_t clearquads = 0;
  HWLockRecord lock{};
  // Textures.
  std::unique_ptr<PVRTextureNode[]> pool;
  int32_t poolsize = 0;
  // A node is on one of two lists, free or in use, and both link through the same next field. It
  // must be taken off one list before it joins the other.
  PVRTextureNode* freenodes = nullptr;
  PVRTextureNode* inuse = nullptr;
  // Work buffer for converted texels, shared by all textures. Each conversion overwrites it, so
  // its contents count only until the set_texture call that follows.
  std::vector<uint16_t> conversion;
  SglContext sglcontext{};
  BackEndCaps caps{};
};

PVRBackEnd g;
// Longest wait for the window thread's answer, in milliseconds. PVRsetwaitlimit changes it and
// PVRReset restores this value.
uint32_t g_waitlimit = 10000;

// ---- Host services -------------------------------------------------------------------

const PVRHostServices& host() { return pvrstate().host; }
// When a host table is installed, its functions replace the engine's own services. A null member
// then means the service is skipped, not that the engine's version is used instead.
bool hosttable() { return pvrstate().hosttable; }

// A negative answer makes hwstatus stop waiting. A host table without this service answers 0, so
// the wait goes on.
int32_t hostservice() {
  if (hosttable()) return host().service != nullptr ? host().service() : 0;
  return servicesystemtasks(0);
}

// Zero means there is no window. opendisplay then refuses to start, because its requests need a
// window thread to answer them.
uintptr_t hostmainwindow() {
  if (hosttable()) return host().mainwindow != nullptr ? host().mainwindow() : 0;
  return static_cast<uintptr_t>(getmainwindow());
}

// Enters a window-thread handler; the engine's service keeps the handler it
// displaces so that the back end can put it back.
void hostregister(size_t slot, uint32_t message, MsgHandler handler) {
  // With a host table nothing is remembered in displaced and handlersentered stays false, so
  // restorehandlers leaves the host's handlers alone.
  if (hosttable()) {
    if (host().registerhandler != nullptr) {
      host().registerhandler(message, reinterpret_cast<void (*)()>(handler));
    }
    return;
  }
  // Read the old handler before entering the new one; in the other order the back end would save
  // its own handler and put that back at shutdown.
  g.displaced[slot] = getmsghandler(message);
  setmsghandler(message, handler);
  g.handlersentered = true;
}

// Tells the host which object stands for the open display. Null withdraws it when the device is
// released.
void hostdisplayobject(void* object) {
  if (hosttable() && host().displayobject != nullptr) host().displayobject(object);
}

// Brackets every surface lock: 1 goes out before the attempt, 0 after the unlock or at once if the
// lock fails. Each path that sends 1 must lead to a 0, or the host goes on believing that a
// surface is held.
void hostsurfacelocked(int32_t locked) {
  if (hosttable() && host().surfacelocked != nullptr) host().surfacelocked(locked);
}

// The slots follow the order used in opendisplay: open, mode, release. Clearing the flag makes a
// second call do nothing, so handlers entered by others since then are not overwritten.
void restorehandlers() {
  if (!g.handlersentered) return;
  const std::array<uint32_t, 3> messages = {kMsgOpen, kMsgMode, kMsgRelease};
  for (size_t i = 0; i < messages.size(); ++i) setmsghandler(messages[i], g.displaced[i]);
  g.displaced = {};
  g.handlersentered = false;
}

// ---- The library -----------------------------------------------------------------------

// Loads the library under `name` and takes every entry point; false (and
// nothing kept) when the library or any entry point is missing.
bool loadentries(const char* name, plat::ModuleHandle& handle, SglEntries& entries) {
  handle = plat::module_load(name);
  if (handle == 0) return false;
  // The pointers are gathered here first, so the caller's entries are left untouched if a later
  // name turns out to be missing.
  std::array<plat::ModuleFn, 16> taken{};
  for (size_t i = 0; i < kEntryNames.size(); ++i) {
    taken[i] = plat::module_symbol(handle, kEntryNames[i]);
    if (taken[i] == nullptr) {
      PVRmessage("POWERVR - an entry point is missing from the board library.\n");
      plat::module_free(handle);
      handle = 0;
      return false;
    }
  }
  static_assert(sizeof(taken) == sizeof(SglEntries));
  // A plain copy is enough because the names are listed in the order of the members and both sides
  // have the same size.
  std::memcpy(&entries, taken.data(), sizeof entries);
  return true;
}

// Clears the entries along with the handle. The rest of the code tests g.library before it calls
// an entry, so the two must go together.
void freelibrary() {
  if (g.library != 0) plat::module_free(g.library);
  g.library = 0;
  g.sgl = SglEntries{};
}

// The context the board calls take, from the back end's.
SglContext* context() {
  const PVRContext& c = pvrstate().context;
  SglContext& s = g.sglcontext;
  s.cull = c.cull;
  s.flags = c.flags;
  s.texture = c.texture;
  std::memcpy(s.scale, c.scale, sizeof s.scale);
  s.word = c.word;
  std::memcpy(s.background, c.background, sizeof s.background);
  s.word202 = c.word202;
  std::memcpy(s.tiles, c.tiles, sizeof s.tiles);
  return &s;
}

// ---- Window-thread requests ------------------------------------------------------------

// Posts a message and waits for its handler's signal, for a bounded time.
bool request(uint32_t message, uint32_t lparam, uint32_t wparam) {
  if (g.event == nullptr) return false;
  const uintptr_t window = hostmainwindow();
  if (window != 0) plat::window_raise(static_cast<plat::WindowHandle>(window));
  if (postwindowmsg(message, lparam, wparam, 0) == 0) {
    PVRmessage("POWERVR - the window thread cannot be reached.\n");
    return false;
  }
  EventHandle event = g.event;
  if (waitevents(1, &event, g_waitlimit) == nullptr) {
    PVRmessage("POWERVR - the window thread did not answer.\n");
    return false;
  }
  return true;
}

// Ends each handler. The handler must store g.result before it calls this, since setting the event
// lets the waiting thread go on and read it.
int32_t answered(int32_t* result) {
  if (result != nullptr) *result = 1;
  setevent(g.event);
  return 1;
}

// The back buffer's id was obtained from the primary and is not released on its own; both are
// cleared so that later checks see no surfaces.
void releasesurfaces() {
  if (g.primary != 0) plat::surface_release(g.primary);
  g.primary = g.back = 0;
}

// 1124: the display device opened and made exclusive.
int32_t onopen(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t* result) {
  // A device that is already open is taken as it is, so a repeated open request succeeds.
  const bool opened = plat::display_is_open() || plat::display_open(false);
  if (opened) hostdisplayobject(&g);
  g.result = opened ? 0 : plat::dd::failed;
  return answered(result);
}

// The surfaces of a mode: a flipping primary with up to colourbuffers - 1
// back buffers, fewer when video memory is short (down to one).
int32_t makesurfaces(int32_t backbuffers) {
  // For example, three colour buffers give two back buffers: the loop tries 2, then 1, then fails.
  // A request for a single buffer still tries one back buffer, because rendering goes to the back
  // and a flip shows it.
  for (int32_t n = std::max(1, backbuffers); n >= 1; --n) {
    plat::SurfaceDesc d;
    d.primary = true;
    d.backbuffers = n;
    d.videomemory = true;
    g.primary = plat::surface_create(d);
    if (g.primary != 0) {
      g.back = plat::surface_back_buffer(g.primary);
      return plat::dd::ok;
    }
  }
  return plat::dd::failed;
}

// 1125: the mode of the entry in lparam, the surfaces for wparam buffers.
int32_t onmode(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t wparam, uint32_t lparam, int32_t* result) {
  // The old surfaces belong to the old mode and go before the switch. If the switch fails, none
  // are left, and the functions that need a primary then refuse.
  releasesurfaces();
  const int32_t* m = g.modes + static_cast<ptrdiff_t>(lparam) * kModeWords;
  // The table records 1555 modes as 15 bits, but their pixels take 16 bits of storage, and that is
  // the depth the display is asked for.
  const int32_t bpp = m[2] == 15 ? 16 : m[2];
  int32_t r = plat::display_set_mode(m[0], m[1], bpp, 0);
  if (r == plat::dd::ok) r = makesurfaces(static_cast<int32_t>(wparam) - 1);
  g.result = r;
  return answered(result);
}

// 1128: the surfaces and the device released.
int32_t onrelease(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t* result) {
  // The surfaces go first, then the host lets go of the display object, and the device they
  // depended on is closed last.
  releasesurfaces();
  hostdisplayobject(nullptr);
  plat::display_restore_mode();
  plat::display_close();
  g.result = 0;
  return answered(result);
}

// ---- The mode table --------------------------------------------------------------------

// The pixel-format id of a display mode, 0 for a layout not kept.
int32_t layoutof(const plat::DisplayModeDesc& m) {
  // A 16-bit mode can have 15 or 16 colour bits, so depth decides between the two layouts. The
  // 24-bit layout is recognised here, but buildmodetable leaves such modes out.
  if (m.bpp == 16) return m.depth == 15 ? HWFMT_1555 : HWFMT_565;
  if (m.bpp == 24) return HWFMT_888;
  if (m.bpp == 32) return HWFMT_X888;
  return 0;
}

// Does not check the index. It must be below the table's capacity, and the page must still be
// writable, which it is only until the end of buildmodetable.
void setentry(int32_t index, const std::array<int32_t, 6>& words) {
  std::memcpy(g.modes + static_cast<ptrdiff_t>(index) * kModeWords, words.data(), sizeof words);
}

// Fills the table once. Entry 0 stays zero, as a fresh anonymous mapping is, and
// POWERVR_setvideomode refuses it. Entries 1 and 2 are fixed places for 640 x 480 and 800 x 600 in
// 565; other modes follow from 3. If the mapping fails, the table stays null and no mode can be
// set.
void buildmodetable() {
  const long page = ::sysconf(_SC_PAGESIZE);
  g.modebytes = page > 0 ? static_cast<size_t>(page) : 4096u;
  void* memory = ::mmap(nullptr, g.modebytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  g.modes = static_cast<int32_t*>(memory);
  // A page of 4096 bytes holds 4096 / 24 = 170 entries. Further modes are dropped without notice.
  const auto capacity = static_cast<int32_t>(g.modebytes / (kModeWords * sizeof(int32_t)));
  // These two entries stand even if the display cannot be opened or does not list the modes. Their
  // frame counts of 1 are replaced when the real mode is found below.
  setentry(1, {640, 480, 16, HWFMT_565, 1, 1});
  setentry(2, {800, 600, 16, HWFMT_565, 1, 1});
  g.modecount = 3;
  // A temporary device for its memory size and its modes.
  const bool wasopen = plat::display_is_open();
  if (wasopen || plat::display_open(false)) {
    uint32_t video = plat::display_caps().videomemory;
    // A display that reports no video memory is taken to have 2 MB. In 16 bits that gives 2097152
    // / 614400 = 3 frames at 640 x 480 and 2 at 800 x 600, while 1024 x 768 fits once and is left
    // out.
    if (video == 0) video = kDefaultVideoMemory;
    for (const plat::DisplayModeDesc& m : plat::display_modes()) {
      const int32_t layout = layoutof(m);
      // RGB of 16 or 32 bits in a known layout, two frames in video memory.
      if (layout == 0 || (m.bpp != 16 && m.bpp != 32) || m.width <= 0 || m.height <= 0) continue;
      // Computed in 64 bits so that a large mode cannot overflow. Width and height were checked to
      // be positive above, so the division below never divides by zero.
      const uint64_t frame = static_cast<uint64_t>(m.width) * static_cast<uint64_t>(m.height) *
                             static_cast<uint64_t>(m.bpp / 8);
      const uint64_t frames = video / frame;
      // A mode needs a front and a back frame at the least, because every mode is set up with a
      // flipping pair.
      if (frames < 2) continue;
      const auto f = static_cast<int32_t>(std::min<uint64_t>(frames, 0x7FFFFFFF));
      const std::array<int32_t, 6> words = {m.width, m.height, layout == HWFMT_1555 ? 15 : m.bpp, layout, f, f};
      if (m.width == 640 && m.height == 480 && layout == HWFMT_565) {
        setentry(1, words);
      } else if (m.width == 800 && m.height == 600 && layout == HWFMT_565) {
        setentry(2, words);
      } else if (g.modecount < capacity) {
        setentry(g.modecount++, words);
      }
    }
    // Closes the device only if it was opened here; one that was already open belongs to someone
    // else.
    if (!wasopen) plat::display_close();
  }
  ::mprotect(g.modes, g.modebytes, PROT_READ);
}

// hwshutdown does not call this, so the table survives a shutdown and the next hwinit uses it
// again. PVRReset is what frees it.
void freemodetable() {
  if (g.modes != nullptr) ::munmap(g.modes, g.modebytes);
  g.modes = nullptr;
  g.modecount = 0;
}

// ---- Frames ----------------------------------------------------------------------------

int32_t hwwaitrender();
// Declared early because frames, textures and mode setting call each other in a circle: framestart
// waits for a render, and shutdown frees textures.
int32_t hwstatus(int32_t query);
int32_t hwfreetextures();

// Finishes a pending render (and a requested flip) as far as the board
// lets it: at most kStatusPolls polls.
void waitforrender() {
  for (int32_t n = 0; n < kStatusPolls && hwwaitrender() != 0; ++n) {
  }
}

// Opens a frame unless one is open, so drawing calls can use it freely. Without a screen device it
// returns with no frame, which is why drawable checks frameopen afterwards. The earlier render is
// waited for before the board is told of a new frame.
void framestart() {
  if (g.frameopen || g.screendevice <= 0) return;
  waitforrender();
  g.sgl.startofframe(context());
  // The frame renders with the tiles it started with.
  std::memcpy(pvrstate().context.tiles, g.cliptiles.data(), sizeof g.cliptiles);
  g.frametiles = g.cliptiles;
  g.frameopen = true;
}

// HWFMT_888 stands here for any surface of 32 bits. copyregion relies on that and takes it as four
// bytes a pixel.
int32_t lockformat(const plat::SurfaceInfo& info) {
  if (info.bpp == 32) return HWFMT_888;
  return info.depth == 15 ? HWFMT_1555 : HWFMT_565;
}

// The board asks for its render target: the selected surface, locked.
int32_t addressmode(plat::SglAddress* address) {
  plat::SurfaceInfo info;
  // With no buffer selected, as during a mode change, the board is told that the target cannot be
  // locked.
  if (address == nullptr || g.selected == 0 || !plat::surface_info(g.selected, info)) return plat::sgl::err_locked;
  hostsurfacelocked(1);
  uint8_t* memory = nullptr;
  int32_t pitch = 0;
  if (plat::surface_lock(g.selected, memory, pitch) != plat::dd::ok) {
    hostsurfacelocked(0);
    return plat::sgl::err_locked;
  }
  // Set only once the lock has succeeded, so endrenderlock never unlocks a surface that was not
  // locked here.
  g.renderlocked = g.selected;
  address->pixels = memory;
  address->pitch = pitch;
  address->bits = info.bpp == 32 ? 32 : info.depth == 15 ? 15 : 16;
  g.lock.format = lockformat(info);
  return plat::sgl::ok;
}

// ---- The 35 operations -----------------------------------------------------------------

BackEndCaps* hwdescribe() {
  // Returns the address of the stored record. Each call rebuilds it in place, so a caller's
  // earlier pointer sees the same values.
  g.caps = BackEndCaps{};
  g.caps.tag = 0x50575652;
  g.caps.recordsize = 128;
  g.caps.version = 100;
  g.caps.features = 0x01FF;
  constexpr uint32_t sizes[7] = {16, 256, 16, 16, 256, 16, 32};
  std::memcpy(g.caps.texturesizes, sizes, sizeof sizes);
  g.caps.formatcount = 7;
  g.caps.formatmap = kFormatMap;
  g.caps.secondcount = 4;
  g.caps.secondmap = kSecondMap;
  g.caps.extracount = 10;
  g.caps.extra = kExtra;
  std::strncpy(g.caps.name, "NEC PowerVR", sizeof g.caps.name - 1);
  return &g.caps;
}

// Loads the library into local variables and frees it again, so a running back end's own entries
// are not disturbed. 0 means it cannot be used, 100 that every entry point was found.
int32_t hwdetect() {
  plat::ModuleHandle handle = 0;
  SglEntries entries{};
  if (!loadentries(plat::kSglLibName, handle, entries)) return 0;
  plat::module_free(handle);
  return 100;
}

int32_t hwinit() {
  // Without the library, or with an entry point missing, the back end
  // refuses to start.
  if (g.library == 0 && !loadentries("SGL.DLL", g.library, g.sgl)) return 0;
  // The context goes back to its defaults at every start, even when the library was already
  // loaded. The mode table is built only if an earlier start did not leave one.
  pvrstate().context = PVRContext{};
  g.frameopen = g.renderpending = g.fliprequested = false;
  if (g.modes == nullptr) buildmodetable();
  return 1;
}

int32_t hwselectdevice(int32_t) { return 1; }

int32_t hwselectbuffer(int32_t buffer);
int32_t hwclipwindow(int32_t left, int32_t top, int32_t right, int32_t bottom);

// Opens the display device on the window thread: false on any failure.
bool opendisplay() {
  // The event must exist before the first request, as request refuses without one.
  if (g.event == nullptr) g.event = newevent();
  if (hostmainwindow() == 0) {
    g.result = kNoWindow;
    return false;
  }
  hostregister(0, kMsgOpen, onopen);
  hostregister(1, kMsgMode, onmode);
  hostregister(2, kMsgRelease, onrelease);
  g.cooperative = 0x11;
  // Two things can fail: the window thread may not answer, or it may answer with an error. The
  // result is looked at only in the second case.
  if (!request(kMsgOpen, 0, 0) || g.result != 0) return false;
  g.displayopen = true;
  return true;
}

int32_t POWERVR_setvideomode(int32_t mode, int32_t colourbuffers, int32_t) {
  // Refuses entry 0 and anything beyond the table before the display is touched, so a bad mode
  // number leaves the current mode running.
  if (g.library == 0 || g.modes == nullptr || mode < 1 || mode >= g.modecount || colourbuffers < 1) return 0;
  const int32_t* entry = g.modes + static_cast<ptrdiff_t>(mode) * kModeWords;
  if (entry[0] <= 0 || entry[1] <= 0) return 0;
  if (g.displayopen) {
    // Lets the running render and flip finish before their device is deleted. The display itself
    // stays open; a change of mode only replaces the device and the surfaces.
    hwstatus(0);
    if (g.screendevice > 0) g.sgl.delete_device(g.screendevice);
    g.screendevice = 0;
  } else if (!opendisplay()) {
    return 0;
  }
  // The old surface id would be stale once the window thread has replaced the surfaces.
  // hwselectbuffer sets a valid one again below.
  g.selected = 0;
  if (!request(kMsgMode, static_cast<uint32_t>(mode), static_cast<uint32_t>(colourbuffers)) || g.result != 0) {
    return 0;
  }
  plat::SurfaceInfo info;
  // The size and depth are read back from the surface rather than from the table, so the device
  // matches what was really created.
  if (!plat::surface_info(g.primary, info)) return 0;
  g.colourmode = plat::sgl::colour16;
  if (info.bpp == 32) {
    g.colourmode = plat::sgl::colour32;
  } else if (info.bpp != 16) {
    char text[96];
    std::snprintf(text, sizeof text, "POWERVR_setvideomode - %d bpp not supported by PowerVR hardware.\n",
                  info.bpp);
    PVRmessage(text);
  }
  // Entered before the device is created. The board then renders into whichever surface is
  // selected when it calls back.
  g.sgl.use_address_mode(addressmode, 0);
  const int32_t device = g.sgl.create_screen_device(0, info.width, info.height, g.colourmode, 1);
  if (device < 0) {
    g.result = device;
    return 0;
  }
  g.screendevice = device;
  g.width = info.width;
  g.height = info.height;
  // Needs the new surfaces: drawing starts on the back buffer, with the clip covering the whole
  // window.
  hwselectbuffer(2);
  hwclipwindow(0, 0, info.width, info.height);
  return 1;
}

// Unlocks the surface a finished render held.
void endrenderlock() {
  if (g.renderlocked == 0) return;
  plat::surface_unlock(g.renderlocked);
  g.renderlocked = 0;
  hostsurfacelocked(0);
}

// Polls once and does not block on the render. It returns the board's answer while the render
// runs, leaving the surface locked and a requested flip waiting. Once the render is done it
// unlocks the surface, sends the flip and returns 0. The unlock has to come first, since the flip
// exchanges that surface.
int32_t hwwaitrender() {
  if (g.renderpending) {
    const int32_t answer = g.sgl.isrendercomplete(context(), 0);
    if (answer != 0) return answer;
    g.renderpending = false;
    endrenderlock();
  }
  // A flip asked for goes out once no render is pending.
  if (g.fliprequested) {
    if (g.primary != 0) {
      plat::surface_flip(g.primary);
      // Waits for the flip to finish, for a bounded number of polls, so that drawing does not
      // start on a buffer still on display.
      for (int32_t n = 0; n < kStatusPolls && !plat::surface_flip_done(g.primary); ++n) {
      }
    }
    g.fliprequested = false;
  }
  return 0;
}

// The order matters: work is drained while the board still answers, device and textures are
// deleted while the library is loaded, and the display is released while its handlers and the
// event still exist. Only then are the handlers put back and the event closed. The result is 0
// only if the window thread failed to release the display.
int32_t hwshutdown() {
  int32_t answer = 1;
  if (g.primary != 0) {
    // Lets pending work finish. If the wait runs out, the shutdown goes on regardless and the lock
    // is released below.
    hwstatus(0);
    hwwaitrender();
  }
  endrenderlock();
  if (g.windowlocked && g.windowsurface != 0) plat::surface_unlock(g.windowsurface);
  g.windowlocked = false;
  if (g.screendevice > 0 && g.library != 0) g.sgl.delete_device(g.screendevice);
  g.screendevice = 0;
  // The board's textures are deleted; the pool goes with them.
  hwfreetextures();
  g.inuse = nullptr;
  g.freenodes = nullptr;
  g.pool.reset();
  g.poolsize = 0;
  freelibrary();
  if (g.displayopen) {
    answer = request(kMsgRelease, 0, 0) && g.result == 0 ? 1 : 0;
    g.displayopen = false;
  }
  g.primary = g.back = g.selected = 0;
  restorehandlers();
  if (g.event != nullptr) closeevent(g.event);
  g.event = nullptr;
  g.frameopen = g.renderpending = g.fliprequested = false;
  return answer;
}

// ---- Textures ----------------------------------------------------------------------------

int32_t sizecodeof(int32_t side) {
  // Sides are 32 times a power of two: code 0 is 32 and code 3 is 256. hwdownloadtexture turns the
  // code back with 32 << code. Any other side gives -1 and hwalloctexture refuses it.
  switch (side) {
    case 32: return 0;
    case 64: return 1;
    case 128: return 2;
    case 256: return 3;
    default: return -1;
  }
}

// The pool: one memory page cut into nodes on a free list.
bool makepool() {
  // An existing pool is kept, so nodes already handed out stay valid.
  if (g.pool != nullptr) return true;
  const long page = ::sysconf(_SC_PAGESIZE);
  const size_t bytes = page > 0 ? static_cast<size_t>(page) : 4096u;
  // The number of nodes in one page is also the largest number of textures that can exist at once;
  // the pool does not grow.
  g.poolsize = static_cast<int32_t>(bytes / sizeof(PVRTextureNode));
  g.pool.reset(new (std::nothrow) PVRTextureNode[static_cast<size_t>(g.poolsize)]);
  if (g.pool == nullptr) return false;
  g.freenodes = nullptr;
  // Built from the end, so that node 0 is at the head of the list and is handed out first.
  for (int32_t i = g.poolsize - 1; i >= 0; --i) {
    g.pool[static_cast<size_t>(i)].next = g.freenodes;
    g.freenodes = &g.pool[static_cast<size_t>(i)];
  }
  return true;
}

// Returns a node as the handle, or null for a texture that is not square, has an unsupported side
// or format, or finds no room. The texels come later through hwdownloadtexture; here the board
// only sets the texture up under a name.
HWTexture hwalloctexture(int32_t width, int32_t height, int32_t format, int32_t, int32_t mipmap) {
  const int32_t sizecode = sizecodeof(width);
  if (g.library == 0 || width != height || sizecode < 0 || format < HWFMT_1555 || format > HWFMT_4444) {
    return nullptr;
  }
  // The base is 3 for the two formats named here and 0 for the others, and mipmapping adds 1. A
  // mipmapped HWFMT_4444 texture thus gets 4, a plain HWFMT_565 one 0.
  const int32_t maptype = (format == HWFMT_X888 || format == HWFMT_4444 ? 3 : 0) + (mipmap != 0 ? 1 : 0);
  SglTextureDesc desc;
  if (format == HWFMT_888 || format == HWFMT_X888) {
    std::memcpy(desc.tag, "IMAP", 4);
    desc.width = desc.height = width;
    desc.bits = format == HWFMT_888 ? 24 : 32;
  } else {
    std::memcpy(desc.tag, "PT", 2);
    desc.sizecode = sizecode;
    desc.pixels = g.conversion.data();
  }
  desc.maptype = maptype;
  const int32_t name = g.sgl.create_texture(&desc);
  if (name <= 0) return nullptr;
  // The pool is made with the first texture. The board's texture already exists at this point, so
  // a full pool has to give it back.
  if (!makepool() || g.freenodes == nullptr) {
    // No node for it: the board's texture goes again.
    g.sgl.delete_texture(name);
    return nullptr;
  }
  PVRTextureNode* node = g.freenodes;
  // Unlink before the node is cleared, since clearing it also wipes the next pointer that leads to
  // the rest of the free list.
  g.freenodes = node->next;
  *node = PVRTextureNode{};
  node->name = name;
  node->maptype = maptype;
  node->sizecode = sizecode;
  node->format = format;
  node->mipmap = mipmap != 0 ? 1 : 0;
  node->next = g.inuse;
  g.inuse = node;
  return node;
}

// Returns the handle it was given in every case, so the return value does not show whether the
// texels were replaced. They must cover the side and format given at allocation, because no size
// is passed here.
HWTexture hwdownloadtexture(HWTexture texture, const void* pixels, const void*) {
  auto* node = static_cast<PVRTextureNode*>(texture);
  if (g.library == 0 || node == nullptr || pixels == nullptr) return texture;
  // For example, size code 2 gives 32 << 2 = 128.
  const int32_t side = 32 << node->sizecode;
  SglTextureDesc desc;
  desc.maptype = node->maptype;
  if (node->format == HWFMT_888 || node->format == HWFMT_X888) {
    std::memcpy(desc.tag, "IMAP", 4);
    desc.width = desc.height = side;
    desc.bits = node->format == HWFMT_888 ? 24 : 32;
    desc.pixels = pixels;
  } else {
    // Other formats go through the shared conversion buffer. If the conversion refuses, the board
    // keeps the texels it had.
    if (!PVRconverttexture(static_cast<const uint16_t*>(pixels), side, node->format, node->mipmap != 0,
                           g.conversion)) {
      return texture;
    }
    std::memcpy(desc.tag, "PT", 2);
    desc.sizecode = node->sizecode;
    desc.pixels = g.conversion.data();
  }
  g.sgl.set_texture(node->name, node->mipmap, 1, &desc, 0);
  return texture;
}

int32_t hwfreetextures() {
  // Each node goes back to the free list, so a later allocation can hand out the same address.
  // Handles from before this call must not be used again. Without the library the nodes are still
  // recycled but no board call is made.
  while (g.inuse != nullptr) {
    PVRTextureNode* node = g.inuse;
    g.inuse = node->next;
    if (g.library != 0) g.sgl.delete_texture(node->name);
    node->next = g.freenodes;
    g.freenodes = node;
  }
  return 1;
}

// 1 is the front buffer and 2 the back. Any other number, or a buffer that does not exist yet,
// returns 0 and leaves the selection as it was.
int32_t hwselectbuffer(int32_t buffer) {
  const plat::SurfaceId s = buffer == 1 ? g.primary : buffer == 2 ? g.back : 0;
  if (s == 0) return 0;
  g.selected = s;
  return 1;
}

// ---- Frames: clip, clear, flush, swap, status ----------------------------------------------

int32_t hwclipwindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The right and bottom edges are exclusive in pixels and the tile range is inclusive, hence the
  // -1. Were a tile 32 pixels wide, 0 to 640 would give columns 0 to 19. The divisions round down,
  // so edges off the tile grid move to a tile boundary.
  const std::array<int32_t, 4> t = {left / plat::sgl::tilewidth, right / plat::sgl::tilewidth - 1,
                                    top / plat::sgl::tileheight, bottom / plat::sgl::tileheight - 1};
  // Compared with the clip of the latest frame. A difference makes hwclearbuffer draw a quad
  // instead of relying on the start of the frame.
  g.regionchanged = t != g.frametiles;
  g.cliptiles = t;
  // An open frame must render with the tiles it began with, so the context is left alone until the
  // frame has been flushed.
  if (!g.frameopen) std::memcpy(pvrstate().context.tiles, t.data(), sizeof t);
  return 1;
}

int32_t hwclearbuffer() {
  if (g.library == 0 || g.screendevice <= 0) return 0;
  // With the clip unchanged and no frame open, starting a frame is enough, since it passes the
  // background colour to the board. Otherwise that colour is drawn as a quad.
  if (!g.regionchanged && !g.frameopen) {
    framestart();
    return 1;
  }
  framestart();
  PVRContext& c = pvrstate().context;
  // Taken after framestart, so the tiles set there are part of what is restored. The clear must
  // not change the caller's culling or texture state.
  const PVRContext saved = c;
  c.cull = 0;
  c.flags &= ~PVR_TEXTURED;
  // Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and values above 1 give
  // 255.
  auto channel = [](float f) { return static_cast<uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const uint32_t colour =
      0xFF000000u | channel(c.background[0]) << 16 | channel(c.background[1]) << 8 | channel(c.background[2]);
  std::array<SglVertex, 4> v{};
  // Far larger than the listed default modes, so the quad reaches past the window and the tile
  // clip limits it. The tiny inverse depth below puts it behind ordinary geometry.
  const float corners[4][2] = {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}};
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].invz = 1e-9f;
    v[i].colour = colour;
  }
  const uint16_t indices[4] = {0, 1, 2, 3};
  g.sgl.quads(context(), 1, indices, v.data());
  c = saved;
  ++g.clearquads;
  return 1;
}

int32_t POWERVR_flushwindow() {
  if (g.library == 0 || g.screendevice <= 0) return 0;
  if (g.selected == 0) PVRmessage("POWERVR_flushwindow - VALID HARDWARE WINDOW NOT SET.\n");
  if (g.windowlocked) PVRmessage("POWERVR_flushwindow - SURFACE MUST BE UNLOCKED TO START HARDWARE RENDER.\n");
  if (g.renderlocked != 0) PVRmessage("POWERVR_flushwindow - A SURFACE IS LOCKED WHEN NONE SHOULD BE!\n");
  // A render into a surface the caller still holds cannot lock it: it is
  // not started.
  if (g.selected == 0 || g.windowlocked) return 0;
  // Waits for the previous render and its flip, because only one render is tracked at a time.
  hwstatus(0);
  if (g.frameopen) {
    // The clip may have changed since the frame began. The render gets the frame's own tiles, and
    // the latest clip is put back afterwards.
    std::memcpy(pvrstate().context.tiles, g.frametiles.data(), sizeof g.frametiles);
  } else {
    // Nothing was drawn or cleared since the last flush, so a frame without geometry is started
    // and rendered.
    framestart();
  }
  g.sgl.render(context());
  // Later frames use the latest clip.
  std::memcpy(pvrstate().context.tiles, g.cliptiles.data(), sizeof g.cliptiles);
  // From here on the selected surface belongs to the board until hwwaitrender sees the render
  // complete.
  g.renderpending = true;
  g.frameopen = false;
  g.regionchanged = false;
  return 1;
}

int32_t hwswapbuffers() {
  if (g.library == 0 || g.primary == 0) return 0;
  // Asks for the flip and tries once. If the render is still running the return value is non-zero
  // and the flip stays requested; a later hwwaitrender, hwstatus(0) or framestart sends it out.
  g.fliprequested = true;
  return hwwaitrender();
}

// The pending conditions: a flip asked for or in progress, a render the
// board has not finished, a surface a render holds while the window
// itself is not locked.
int32_t pending() {
  int32_t count = 0;
  if (g.fliprequested || (g.primary != 0 && !plat::surface_flip_done(g.primary))) ++count;
  if (g.renderpending && g.sgl.isrendercomplete(context(), 0) != 0) ++count;
  if (g.renderlocked != 0 && !g.windowlocked) ++count;
  return count;
}

// A non-zero query returns the count at once. Zero waits until nothing is pending, running the
// host's service in every round. It returns what is still pending, which is not 0 if the service
// answered negative or the polls ran out.
int32_t hwstatus(int32_t query) {
  if (g.library == 0) return 0;
  int32_t count = pending();
  if (query != 0) return count;
  for (int32_t n = 0; count != 0 && n < kStatusPolls; ++n) {
    if (hostservice() < 0) break;
    // A finished render lets go of its surface and sends out its flip.
    hwwaitrender();
    count = pending();
  }
  return count;
}

int32_t hwsetstate(int32_t id, uintptr_t value) { return POWERVR_setstate(id, value); }

// ---- Locks and regions ------------------------------------------------------------------

HWLockRecord* POWERVR_lockwindow() {
  if (g.windowlocked) {
    PVRmessage("POWERVR_lockwindow - WINDOW IS ALREADY LOCKED.\n");
    return nullptr;
  }
  // The caller needs the finished picture and the right buffer, so a running render and a
  // requested flip are completed first.
  if (g.renderlocked != 0 || g.fliprequested) hwstatus(0);
  plat::SurfaceInfo info;
  if (g.selected == 0 || !plat::surface_info(g.selected, info)) return nullptr;
  hostsurfacelocked(1);
  uint8_t* memory = nullptr;
  int32_t pitch = 0;
  if (plat::surface_lock(g.selected, memory, pitch) != plat::dd::ok) {
    hostsurfacelocked(0);
    return nullptr;
  }
  g.windowlocked = true;
  g.windowsurface = g.selected;
  // There is one lock record, filled again at each lock. The pixel pointer in it is valid until
  // POWERVR_unlockwindow.
  g.lock = HWLockRecord{memory, pitch, lockformat(info), 0};
  return &g.lock;
}

// The record passed in is ignored; the surface remembered at the lock is the one released, even if
// another buffer has been selected since.
int32_t POWERVR_unlockwindow(HWLockRecord*) {
  if (!g.windowlocked) {
    PVRmessage("POWERVR_unlockwindow - ATTEMPTING TO UNLOCK WINDOW THAT ISN`T LOCKED.\n");
    return 0;
  }
  plat::surface_unlock(g.windowsurface);
  g.windowlocked = false;
  g.windowsurface = 0;
  hostsurfacelocked(0);
  return 1;
}

// Copies the part of the rectangle that lies on the surface between the
// surface and a packed buffer of width pixels a row.
int32_t copyregion(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, bool toSurface) {
  if (buffer == nullptr || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return 0;
  // Takes the window lock itself, so it returns 0 if the caller already holds the window. Every
  // path after this point must unlock it again.
  HWLockRecord* lock = POWERVR_lockwindow();
  if (lock == nullptr) return 0;
  plat::SurfaceInfo info;
  plat::surface_info(g.windowsurface, info);
  const int32_t bytes = lock->format == HWFMT_888 ? 4 : 2;
  // The parts outside the surface are skipped, but their places in the buffer remain. With x = -2
  // and width = 10, left is 0 and right is 8: eight pixels are copied, starting at column 2 of
  // each packed row. A rectangle wholly outside copies nothing and still returns 1.
  const int32_t left = std::max(x, 0), top = std::max(y, 0);
  const int32_t right = std::min(x + width, info.width), bottom = std::min(y + height, info.height);
  for (int32_t row = top; row < bottom && left < right; ++row) {
    // Surface rows are pitch bytes apart, which can be more than the visible width. The packed
    // buffer's rows follow each other without a gap.
    uint8_t* surface = lock->pixels + static_cast<ptrdiff_t>(row) * lock->pitch + static_cast<ptrdiff_t>(left) * bytes;
    uint8_t* packed = buffer + (static_cast<ptrdiff_t>(row - y) * width + (left - x)) * bytes;
    const auto n = static_cast<size_t>(right - left) * static_cast<size_t>(bytes);
    if (toSurface) {
      std::memcpy(surface, packed, n);
    } else {
      std::memcpy(packed, surface, n);
    }
  }
  POWERVR_unlockwindow(lock);
  return 1;
}

int32_t hwreadregion(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) {
  return copyregion(x, y, width, height, static_cast<uint8_t*>(destination), false);
}

int32_t hwwriteregion(int32_t x, int32_t y, int32_t width, int32_t height, const void* source) {
  // The buffer is only read from on this path.
  return copyregion(x, y, width, height, const_cast<uint8_t*>(static_cast<const uint8_t*>(source)), true);
}

// ---- Drawing ----------------------------------------------------------------------------

const SglVertex* sglvertices(const HWVertex* v) { return reinterpret_cast<const SglVertex*>(v); }

// Called by every drawing operation, and it opens the frame if none is open, so the first
// primitive after a flush starts the next frame. Callers test their arguments before it, so that a
// refused call does not open a frame.
bool drawable() {
  if (g.library == 0 || g.screendevice <= 0) return false;
  framestart();
  return g.frameopen;
}

// Repacks count groups of `in` 32-bit indices into 16-bit groups of `out`
// words (a fourth word, when out is 4 and in is 3, holds `edge`), and sends
// them in batches of at most 256. false when an index does not fit.
template <class Send>
bool batched(int32_t count, const int32_t* indices, int32_t in, int32_t out, uint16_t edge, Send send) {
  // One buffer is filled again for each batch, so send must use the indices before it returns.
  std::vector<uint16_t> packed(static_cast<size_t>(std::min(count, kBatch) * out));
  for (int32_t first = 0; first < count; first += kBatch) {
    // With 600 primitives the batches hold 256, 256 and 88.
    const int32_t n = std::min(kBatch, count - first);
    for (int32_t p = 0; p < n; ++p) {
      for (int32_t k = 0; k < out; ++k) {
        const int32_t index = k < in ? indices[static_cast<ptrdiff_t>(first + p) * in + k] : edge;
        // Each batch is checked completely before it is sent. An index that does not fit therefore
        // stops its own batch and those after it, while earlier batches have already been drawn.
        if (index < 0 || index > 0xFFFF) return false;
        packed[static_cast<size_t>(p * out + k)] = static_cast<uint16_t>(index);
      }
    }
    send(n, packed.data());
  }
  return true;
}

int32_t hwdrawquad(const HWVertex* a, const HWVertex* b, const HWVertex* c, const HWVertex* d) {
  if (a == nullptr || b == nullptr || c == nullptr || d == nullptr || !drawable()) return 0;
  // The board takes one vertex array and indices into it, so the separate vertices are first
  // copied next to each other.
  const HWVertex v[4] = {*a, *b, *c, *d};
  const uint16_t indices[4] = {0, 1, 2, 3};
  g.sgl.quads(context(), 1, indices, sglvertices(v));
  return 1;
}

int32_t hwdrawquadlist(int32_t count, const HWVertex* v, const int32_t* i) {
  if (count <= 0 || v == nullptr || i == nullptr || !drawable()) return 0;
  return batched(count, i, 4, 4, 0, [&](int32_t n, const uint16_t* p) { g.sgl.quads(context(), n, p, sglvertices(v)); })
             ? 1
             : 0;
}

// Follows the caller's current state but, unlike hwdrawtrianglelist, has no shadow path.
int32_t hwdrawtriangle(const HWVertex* a, const HWVertex* b, const HWVertex* c) {
  if (a == nullptr || b == nullptr || c == nullptr || !drawable()) return 0;
  const HWVertex v[3] = {*a, *b, *c};
  const uint16_t indices[3] = {0, 1, 2};
  g.sgl.triangles(context(), 1, indices, sglvertices(v));
  return 1;
}

int32_t hwdrawtrianglelist(int32_t count, const HWVertex* v, const int32_t* i) {
  if (count <= 0 || v == nullptr || i == nullptr || !drawable()) return 0;
  PVRState& s = pvrstate();
  // In shadow mode the list goes to the board's shadow entry, with word202 replaced for the
  // duration. context() copies the word at each batch, so it has to be set before batched runs and
  // put back only after it returns.
  if (s.shadowmode != 0) {
    float parameters[4];
    std::memcpy(parameters, s.shadow, sizeof parameters);
    const int32_t saved = s.context.word202;
    s.context.word202 = s.shadowmode;
    const bool ok = batched(count, i, 3, 3, 0, [&](int32_t n, const uint16_t* p) {
      g.sgl.shadow(context(), n, p, sglvertices(v), parameters);
    });
    s.context.word202 = saved;
    return ok ? 1 : 0;
  }
  return batched(count, i, 3, 3, 0,
                 [&](int32_t n, const uint16_t* p) { g.sgl.triangles(context(), n, p, sglvertices(v)); })
             ? 1
             : 0;
}

// Strips and fans: the triangles as index triples, sent with the strip bits
// set and an edge-flag word per triangle.
int32_t stripped(const std::vector<int32_t>& triples, const HWVertex* v, uint16_t edge) {
  // The strip bits are set only around the send and cleared afterwards, so other primitives are
  // not read as strips. Each triangle takes four words: three indices, then the edge word that
  // batched adds.
  PVRContext& c = pvrstate().context;
  c.flags |= PVR_STRIPS;
  const bool ok = batched(static_cast<int32_t>(triples.size() / 3), triples.data(), 3, 4, edge,
                          [&](int32_t n, const uint16_t* p) { g.sgl.triangles(context(), n, p, sglvertices(v)); });
  c.flags &= ~PVR_STRIPS;
  return ok ? 1 : 0;
}

// count is the number of triangles, so the index array must hold count + 2 entries.
int32_t hwdrawtrianglestrip(int32_t count, const HWVertex* v, const int32_t* i) {
  if (count <= 0 || v == nullptr || i == nullptr || !drawable()) return 0;
  std::vector<int32_t> triples;
  triples.reserve(static_cast<size_t>(count) * 3);
  for (int32_t t = 0; t < count; ++t) {
    // Every second triangle turns the other way: keep one winding.
    const bool odd = t % 2 != 0;
    // Triangle 0 uses entries 0, 1, 2. Triangle 1 would be 1, 2, 3 and is sent as 2, 1, 3, which
    // turns it the same way as its neighbours, so that culling treats them alike.
    triples.insert(triples.end(), {i[odd ? t + 1 : t], i[odd ? t : t + 1], i[t + 2]});
  }
  return stripped(triples, v, plat::sgl::edge_strip);
}

int32_t hwdrawtrianglefan(int32_t count, const HWVertex* v, const int32_t* i) {
  if (count <= 0 || v == nullptr || i == nullptr || !drawable()) return 0;
  std::vector<int32_t> triples;
  triples.reserve(static_cast<size_t>(count) * 3);
  // Every triangle shares entry 0: the second is 0, 2, 3. Here too count triangles need count + 2
  // indices.
  for (int32_t t = 0; t < count; ++t) triples.insert(triples.end(), {i[0], i[t + 1], i[t + 2]});
  // In fan mode a short fan goes out as one fan; otherwise as a list.
  if (pvrstate().fanmode != 0 && count <= kFanLimit) return stripped(triples, v, plat::sgl::edge_fan);
  return batched(count, triples.data(), 3, 3, 0,
                 [&](int32_t n, const uint16_t* p) { g.sgl.triangles(context(), n, p, sglvertices(v)); })
             ? 1
             : 0;
}

int32_t hwdrawquadstrip(int32_t count, const HWVertex* v, const int32_t* i) {
  if (count <= 0 || v == nullptr || i == nullptr || !drawable()) return 0;
  std::vector<int32_t> quads;
  quads.reserve(static_cast<size_t>(count) * 4);
  // Quad k joins pairs k and k + 1, in order around it.
  for (int32_t q = 0; q < count; ++q) {
    // Pairs arrive in zigzag order, so the last two are swapped to go around the outline: quad 0
    // uses entries 0, 1, 3, 2. The index array must hold 2 x count + 2 entries.
    quads.insert(quads.end(), {i[2 * q], i[2 * q + 1], i[2 * q + 3], i[2 * q + 2]});
  }
  return batched(count, quads.data(), 4, 4, 0,
                 [&](int32_t n, const uint16_t* p) { g.sgl.quads(context(), n, p, sglvertices(v)); })
             ? 1
             : 0;
}

int32_t hwdrawline(const HWVertex* a, const HWVertex* b) {
  if (a == nullptr || b == nullptr || !drawable()) return 0;
  const HWVertex v[2] = {*a, *b};
  const uint16_t indices[2] = {0, 1};
  g.sgl.lines(context(), 1, indices, sglvertices(v));
  return 1;
}

int32_t hwdrawlinelist(int32_t count, const HWVertex* v, const int32_t* i) {
  if (count <= 0 || v == nullptr || i == nullptr || !drawable()) return 0;
  return batched(count, i, 2, 2, 0, [&](int32_t n, const uint16_t* p) { g.sgl.lines(context(), n, p, sglvertices(v)); })
             ? 1
             : 0;
}

int32_t hwdrawlinestrip(int32_t count, const HWVertex* v, const int32_t* i) {
  if (count <= 0 || v == nullptr || i == nullptr || !drawable()) return 0;
  std::vector<int32_t> pairs;
  pairs.reserve(static_cast<size_t>(count) * 2);
  // Consecutive lines share a point, so count lines need count + 1 indices.
  for (int32_t l = 0; l < count; ++l) pairs.insert(pairs.end(), {i[l], i[l + 1]});
  return batched(count, pairs.data(), 2, 2, 0,
                 [&](int32_t n, const uint16_t* p) { g.sgl.lines(context(), n, p, sglvertices(v)); })
             ? 1
             : 0;
}

int32_t hwdrawpoint(const HWVertex* a) {
  if (a == nullptr || !drawable()) return 0;
  g.sgl.points(context(), 1, sglvertices(a));
  return 1;
}

int32_t hwdrawpointlist(int32_t count, const HWVertex* v, const int32_t* i) {
  if (count <= 0 || v == nullptr || i == nullptr || !drawable()) return 0;
  // The board's point call takes no indices, so scattered points go out one at a time.
  // hwdrawpoints sends vertices that lie next to each other in a single call.
  for (int32_t p = 0; p < count; ++p) g.sgl.points(context(), 1, sglvertices(v + i[p]));
  return 1;
}

int32_t hwdrawpoints(int32_t count, const HWVertex* v) {
  if (count <= 0 || v == nullptr || !drawable()) return 0;
  g.sgl.points(context(), count, sglvertices(v));
  return 1;
}

int32_t hwsettexture(HWTexture texture) { return PVRsettexture(texture); }

}  // namespace

// Gives the engine its way into the functions above, which are otherwise private to the unnamed
// namespace. Building the table touches no hardware; hwinit has to run before the operations can
// draw.
BackEndOps POWERVROps() {
  BackEndOps ops{};
  ops.hwdescribe = hwdescribe;
  ops.hwdetect = hwdetect;
  ops.hwinit = hwinit;
  ops.hwshutdown = hwshutdown;
  ops.hwselectdevice = hwselectdevice;
  ops.hwsetvideomode = POWERVR_setvideomode;
  ops.hwalloctexture = hwalloctexture;
  ops.hwdownloadtexture = hwdownloadtexture;
  ops.hwfreetextures = hwfreetextures;
  ops.hwselectbuffer = hwselectbuffer;
  ops.hwclearbuffer = hwclearbuffer;
  ops.hwflushwindow = POWERVR_flushwindow;
  ops.hwswapbuffers = hwswapbuffers;
  ops.hwwaitrender = hwwaitrender;
  ops.hwstatus = hwstatus;
  ops.hwclipwindow = hwclipwindow;
  ops.hwsetstate = hwsetstate;
  ops.hwsettexture = hwsettexture;
  ops.hwlockwindow = POWERVR_lockwindow;
  ops.hwunlockwindow = POWERVR_unlockwindow;
  ops.hwreadregion = hwreadregion;
  ops.hwwriteregion = hwwriteregion;
  ops.hwdrawquad = hwdrawquad;
  ops.hwdrawquadlist = hwdrawquadlist;
  ops.hwdrawquadstrip = hwdrawquadstrip;
  ops.hwdrawtriangle = hwdrawtriangle;
  ops.hwdrawtrianglelist = hwdrawtrianglelist;
  ops.hwdrawtrianglestrip = hwdrawtrianglestrip;
  ops.hwdrawtrianglefan = hwdrawtrianglefan;
  ops.hwdrawline = hwdrawline;
  ops.hwdrawlinelist = hwdrawlinelist;
  ops.hwdrawlinestrip = hwdrawlinestrip;
  ops.hwdrawpoint = hwdrawpoint;
  ops.hwdrawpointlist = hwdrawpointlist;
  ops.hwdrawpoints = hwdrawpoints;
  return ops;
}

// The count includes the unused entry 0. The memory is read-only for the caller too and stays
// valid until PVRReset. Before hwinit the pointer is null and the count 0.
const int32_t* PVRmodetable(int32_t* count) {
  if (count != nullptr) *count = g.modecount;
  return g.modes;
}

// A snapshot of the flags as they stand. It does not poll the board, so renderpending can still be
// true for a render that has finished but has not been collected by hwwaitrender.
PVRStatus PVRstatus() {
  PVRStatus s;
  s.displayopen = g.displayopen;
  s.frameopen = g.frameopen;
  s.renderpending = g.renderpending;
  s.fliprequested = g.fliprequested;
  s.windowlocked = g.windowlocked;
  s.renderlocked = g.renderlocked != 0;
  s.regionchanged = g.regionchanged;
  s.result = g.result.load();
  s.colourmode = g.colourmode;
  s.screendevice = g.screendevice;
  s.clearquads = g.clearquads;
  std::memcpy(s.tiles, g.cliptiles.data(), sizeof s.tiles);
  return s;
}

void PVRsetwaitlimit(uint32_t milliseconds) { g_waitlimit = milliseconds; }

// Uses the same sum as makepool and must be kept in step with it, as it gives the number of
// textures the pool can hold before the pool exists.
int32_t PVRpoolcapacity() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return static_cast<int32_t>((page > 0 ? static_cast<size_t>(page) : 4096u) / sizeof(PVRTextureNode));
}

// Shuts down first, since that still needs the board, the window thread and the wait limit in
// force. Then it clears what a plain shutdown leaves behind: the mode table, the conversion
// buffer, the clip, the counters and the shared state.
void PVRReset() {
  hwshutdown();
  freemodetable();
  g.conversion.clear();
  g.clearquads = 0;
  g.cliptiles = g.frametiles = {};
  g.regionchanged = false;
  g.result = 0;
  g.colourmode = 0;
  g_waitlimit = 10000;
  PVRResetState();
}
