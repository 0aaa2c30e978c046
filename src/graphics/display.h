// The graphics engine's display: its one global record of the display, of
// which the window layer, the mouse and the engine start-up use the fields
// below (the graphics engine grows it with its own fields), and the display
// mode and font services the engine start-up and the game's main function
// call.
//
// Where each name lives (files of src/graphics/):
//   displayrecord, displaystate, displayconfig  the display record and its
//              words: this header; display.cpp
//   setmode, getmainwindow, setfont, currentfont, displayengineservices
//              display modes, the main window and the current font: this
//              header; stand-ins in display_standin.cpp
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
//   BackEndOps, hwops, set3ddevice, start3dbackend, active3d   the back-end
//              operation table and its selection: backend.h / backend.cpp
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/window.h"

struct DisplayRecord {
  void* directdraw = nullptr;          // non-null while the display device is open
  std::atomic<int32_t> width{640};     // client width and height
  std::atomic<int32_t> height{480};
  void* palette = nullptr;             // set by the display once it has a palette
  std::atomic<plat::WindowHandle> window{0};  // main window; written only by the window thread
  std::atomic<uint8_t> fullscreen{0};
  std::atomic<int32_t> clientx{0};     // client area's top-left corner on the screen
  std::atomic<int32_t> clienty{0};
  void* instance = nullptr;
  std::atomic<int32_t> active{0};      // the application is active
  int32_t instancelock = 0;            // single-instance lock handle
};

extern DisplayRecord displayrecord;

// Display state word: 0 until the display has read its configuration, 7
// once it is open.
extern std::atomic<int32_t> displaystate;
// Display configuration byte: bit 0 full screen, 0x20 a sizing frame for a
// windowed window; the rest is the graphics engine's.
extern std::atomic<uint8_t> displayconfig;

// ---- display modes and the current font ----------------------------------------
//
// Until the graphics engine is built these are a stand-in
// (display_standin.cpp): a mode is "set" by opening the main window through
// the window thread at the requested size; nothing is drawn.

struct EngineServices;

// (width, height, depth); 0 means 640, 480 and 16 (-1: 1024 x 768; depth 15
// or -1: 16). Opens the main window, full screen when bit 0 of the display
// configuration byte is set; the display state word is 7 once it is open.
// 1 when the display is open.
int32_t setmode(int32_t width, int32_t height, int32_t depth);
// The main window's handle (0 none).
plat::WindowHandle getmainwindow();
// Makes a font loaded whole the engine's current font.
void setfont(const void* font);
// The current font (the last one setfont was given).
const void* currentfont();

// The engine start-up's view of these services.
EngineServices displayengineservices();
