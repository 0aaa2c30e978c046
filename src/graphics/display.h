// The graphics engine's display: its one global record of the display, of
// which the window layer, the mouse and the engine start-up use the fields
// below (the graphics engine grows it with its own fields), and the display
// mode services the engine start-up and the game's main function call (the
// text services, setfont among them, are fonts.h's).
//
// Where each name lives (files of src/graphics/):
//   displayrecord, displaystate, displayconfig  the display record and its
//              words: this header; display.cpp
//   setmode, setmodeindex, opendisplay, senddisplaymsg, choosedisplaymode,
//   readdisplayconfig, updatescreenglobals, reopendisplay, getmodecount,
//   getmodeinfo, getvideomemory, dd{open,close,setcooplevel,setmode},
//   getmainwindow, displayengineservices, DisplayMode
//              the display, its modes and the window-thread protocol,
//              the main window: this header; display.cpp
//   ddmakesurfaces, makesurface, *videowindow, ddlock*, ddunlock,
//   ddrelocksurface, pageflip, ddflip, ddblt, ddfill, blitwindow*,
//   fillwindowrect, setwindowclip, displaylock, the small queries
//   (ddforeground, ddmonitorfrequency, dd*status, ddwaitvblank, ddgetpalette,
//   ddcanlock, ddislost, ddattachedsurface, ddpage*lock, ddoffset*,
//   ddclientsize, ddshowwindow, ddenumdrivers)   surfaces, locks and page
//              presentation: surfaces.h / surfaces.cpp
//   fillrect, fillrow*, clearwindow, drawbox, putpixel, getpixel, drawline,
//   lerp1616, pointinpoly, *recip4, savescreen   2-D primitives and the
//              screen capture: primitives.h / primitives.cpp
//   zone*, Zone   the zone manager: zones.h / zones.cpp
//   WIND, createwindow, setwindow, releasewindow, setcliprect, clipline,
//   savewindowstate, WindowSurfaceOps   windows and the drawing state:
//              windows.h / windows.cpp
//   initrow, getrowtable, releaserowtable, setrowspace   the row pool:
//              rowpool.h / rowpool.cpp
//   setpalette*, getpalette*, closestcolour, rgbtopixel, rgbtoremap,
//   buildinversetable*   the engine palette and colour matching:
//              palette.h / palette.cpp; the built-in palette: defaultpalette.h
//   loadshapefile*, locateshape, getshape*, getshapeclut, horizflip,
//   shaperowbytes, shapetypefordepth   shapes and shape files:
//              shapes.h / shapes.cpp
//   getclut*ptr, pal*to*, convertshapetype, convshp*   colour tables and
//              shape conversion: convert.h / convert.cpp
//   RowOps, shapeblit, blitshape*, copyshape*, drawshape*, putshapetrans*,
//   putshaperemap*, grabshape*, pixeltocolour   shape blits:
//              blit.h / blit.cpp; pixel loads and stores: pixelio.h
//   ori*, OriHeader, OriInstance, oriprimhooks   3-D object files and
//              instances: object.h / object.cpp
//   set*view*, setaspect, setnearz, setcamera*, project*, instance*,
//   orisort*faces   the view and projection: view.h / view.cpp;
//   drawinstance*   drawing an instance: view.h / drawinstance.cpp
//   *skeleton, skel*   skeletons, posing and skinning:
//              skeleton.h / skeleton.cpp
//   fmvdecodevlc, fmvsetquant, fmvdecodemacroblock, fmvdecodeframe,
//   fmvblitframe, fmvclamp7   the movie frame decoder: fmv.h / fmvdecode.cpp
//              (expansion, dequantisation, transform, packing) and
//              fmvblit.cpp (colour conversion); its code list: fmvcodes.h
//   BackEndOps, hwops, set3ddevice, start3dbackend, active3d   the back-end
//              operation table and its selection: backend.h / backend.cpp
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/window.h"

// An entry of the display's mode list (the block "DDRAWMODES").
struct DisplayMode {
  uint32_t width;
  uint32_t height;
  uint32_t refresh;  // 0 when unknown
  uint32_t caps;     // DMCAP_* bits; DMCAP_FAILED once setting the mode failed
  uint16_t pages;    // 1 plus the back buffers the mode can have
  uint8_t bpp;       // bits per pixel
  uint8_t depth;     // colour depth: the bit count, 15 or 16 for 16-bit modes
};
static_assert(sizeof(DisplayMode) == 20);
static_assert(offsetof(DisplayMode, refresh) == 8);
static_assert(offsetof(DisplayMode, caps) == 12);
static_assert(offsetof(DisplayMode, pages) == 16);
static_assert(offsetof(DisplayMode, bpp) == 18);
static_assert(offsetof(DisplayMode, depth) == 19);

// Capability bits of a mode: the mode's own (alpha, z-buffer, mode X) and
// the display's, measured once when the device opens.
inline constexpr uint32_t DMCAP_ALPHA = 0x01;
inline constexpr uint32_t DMCAP_ZBUFFER = 0x02;
inline constexpr uint32_t DMCAP_MODEX = 0x04;
inline constexpr uint32_t DMCAP_BANKSWITCHED = 0x08;
inline constexpr uint32_t DMCAP_FLIP = 0x10;
inline constexpr uint32_t DMCAP_3D = 0x20;
inline constexpr uint32_t DMCAP_BLT = 0x40;
inline constexpr uint32_t DMCAP_FILL = 0x80;
inline constexpr uint32_t DMCAP_STRETCH = 0x100;
inline constexpr uint32_t DMCAP_COLOURKEY = 0x200;
inline constexpr uint32_t DMCAP_SYSBLT = 0x400;
inline constexpr uint32_t DMCAP_VBLANK = 0x800;
inline constexpr uint32_t DMCAP_FAILED = 0x80000000;

// Display configuration byte bits.
inline constexpr uint8_t DCFG_FULLSCREEN = 0x01;
inline constexpr uint8_t DCFG_SYSMEMPRIMARY = 0x04;
inline constexpr uint8_t DCFG_SIZINGFRAME = 0x20;
inline constexpr uint8_t DCFG_ONEPAGE = 0x40;
inline constexpr uint8_t DCFG_EMULATION = 0x80;
inline constexpr uint8_t DCFG_DEFAULT = 0x45;

struct WIND;

// The one display record. The window layer, the mouse and the start-up read
// the first block of fields; the rest belongs to the display and is written
// on the window thread (under the display lock for the surface fields).
struct DisplayRecord {
  void* directdraw = nullptr;          // non-null while the display device is open
  std::atomic<int32_t> width{640};     // display area width and height
  std::atomic<int32_t> height{480};
  void* palette = nullptr;             // set by the display once it has a palette
  std::atomic<plat::WindowHandle> window{0};  // main window; written only by the window thread
  std::atomic<uint8_t> fullscreen{0};
  std::atomic<int32_t> clientx{0};     // client area's top-left corner on the screen
  std::atomic<int32_t> clienty{0};
  void* instance = nullptr;
  std::atomic<int32_t> active{0};      // the application is active
  int32_t instancelock = 0;            // single-instance lock handle

  int32_t clipper = 0;                 // 1 when a windowed display has its clipper
  int32_t modecount = 0;
  int32_t modeindex = -1;              // -1 windowed or default mode
  DisplayMode* modelist = nullptr;     // block "DDRAWMODES"
  int32_t modecapacity = 0;
  std::atomic<int32_t> bpp{16};        // bits per pixel of the current mode
  uint32_t allocflags = 0;             // for memory back windows
  uint8_t paletteentries[256 * 4] = {};  // red, green, blue, flags as last given to the device
  int16_t dirtyfirst = 256;            // entries not yet given to the device
  int16_t dirtylast = -1;
  uint8_t sysmemprimary = 0;
  int32_t pageswanted = 2;
  uint32_t lockedsurface = 0;          // the surface locked now
  uint8_t* lockedaddress = nullptr;
  uint32_t primary = 0;                // surfaces of the platform display
  uint32_t back = 0;
  WIND* frontwindow = nullptr;
  WIND* backwindow = nullptr;          // the back page record, or a memory window
  std::atomic<uint8_t> depth{16};
  uint8_t modex = 0;
  uint8_t canflip = 0;
  uint8_t bankswitched = 0;
  uint8_t pagemode = 2;                // 1 copy the back page to the front, 2 flip
  int32_t xoffset = 0;                 // display area inside the primary; below -5000: centre
  int32_t yoffset = 0;
  uint32_t displaycaps = 0;            // DMCAP_ bits measured when the device opened
  uint32_t colourdepths = 0;           // 8 -> 1, 15 -> 2, 16 -> 4, 24 -> 8, 32 -> 16
};

extern DisplayRecord displayrecord;

// Display state word: 0 until the display has read its configuration, 7
// once it is open.
extern std::atomic<int32_t> displaystate;
// Display configuration byte: bit 0 full screen, 0x20 a sizing frame for a
// windowed window; the rest is the graphics engine's.
extern std::atomic<uint8_t> displayconfig;

// ---- the display and its modes ----------------------------------------------
//
// Every change of the display device (opening it, setting a mode, making the
// surfaces) runs on the window thread, in the handlers of messages 1124 and
// 1125; other threads ask through senddisplaymsg and wait for the answer.

struct EngineServices;

// Page count the screen is to have (front and back, 1 or 2; default 2) and,
// after a mode is set, the pages that exist. The requested size and depth
// are the start-up's displaymode* words (cmn/engine.h).
extern int32_t screenpages;
// 1 once readdisplayconfig has made the row pool and installed the hooks;
// 0 again after a failed setmode or the shutdown.
extern int32_t graphicsready;

// (width, height, depth); width 0 means 640 and -1 1024; height 0 means 480
// and -1 768; depth 0, -1 or 15 means 16. Opens the display and sets the
// best mode the chooser finds (a window at the end); a second try runs with
// the device in emulation-only mode. 1 when a display was set.
int32_t setmode(int32_t width, int32_t height, int32_t depth);
// A mode of the list (an index outside it: windowed). 1 when set.
int32_t setmodeindex(int32_t index);
// Makes the main window and opens the device on the window thread.
int32_t opendisplay(int32_t force);
// Posts a display message and waits for its handler: null on success, else
// the display error (an empty text; "no window" when the window thread is
// gone). Waits while the application is inactive; never holds a lock.
const char* senddisplaymsg(uint32_t message, int32_t argument);
int32_t choosedisplaymode(DisplayRecord* display);
// 1 when the full-screen flag changed since the last call.
int32_t readdisplayconfig();
void updatescreenglobals();
void reopendisplay();

struct ModeInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t shapetype = 0;
  uint32_t flags = 0;
};
int32_t getmodecount();
int32_t getmodeinfo(int32_t index, ModeInfo* out);
int32_t getvideomemory(uint32_t* colourdepths, int32_t* bankswitched);
void* getdirectdraw();

// Window thread only (the handlers call them).
int32_t ddopen(DisplayRecord* display);
int32_t ddsetcooplevel(DisplayRecord* display);
// 1 set, 0 failed (the entry is flagged failed), -1 exclusive mode lost.
int32_t ddsetmode(DisplayRecord* display, int32_t index);
void ddclose(DisplayRecord* display);

// The handlers of messages 1124 and 1125.
int32_t displayopenhandler(DisplayRecord* display, plat::WindowHandle hwnd, uint32_t message, uint32_t wparam,
                           uint32_t lparam, int32_t* result);
int32_t displaymodehandler(DisplayRecord* display, plat::WindowHandle hwnd, uint32_t message, uint32_t wparam,
                           uint32_t lparam, int32_t* result);
// Consecutive "exclusive mode lost" answers to one mode request before the
// mode counts as failed.
inline constexpr int32_t DISPLAY_EXCLUSIVE_RETRIES = 5;

// Program exit: releases the window and the surfaces, frees the row pool.
void displayshutdown();
// Tests: closes the device, frees the mode list, clears the record's display
// fields and the configuration (the window layer's fields stay).
void resetdisplay();

// The main window's handle (0 none).
plat::WindowHandle getmainwindow();
// The engine start-up's view of these services.
EngineServices displayengineservices();
