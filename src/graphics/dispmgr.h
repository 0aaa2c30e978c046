// The display manager: the match's view window, its place and size on the
// screen, the zoomed (half-height) mode, the border around the view and the
// presentation of each frame. The overlays that lie over the view are its
// too (overlays.h).
//
// Windows live in the slots of the block "DMAN"; slot 0 is the view window,
// the one DMPresent shows. Every window is 8 bits deep. With the software
// rasteriser the frame is composed into the screen: the memory back window
// (640 x 480 x 8) when double-buffered, which DMPresent then draws onto the
// 16-bit front page, else the 8-bit front page itself. With a 3-D back end
// the overlays are drawn as textured quads over the rendered frame and the
// back end shows it.
//
// Any change of a window's size, place or zoom makes the span list stale and
// the borders need repainting; the next DMPresent does both.
//
// Per match: DMInit, DMAllocTexturePages, DMCreateWindow for the view,
// DMsetdisplay, then every frame the scene draws into the selected window
// and DMPresent shows it; DMShutdown at the end. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/windows.h"

// Slot flags.
inline constexpr uint32_t DMW_USED = 0x1;
inline constexpr uint32_t DMW_ZOOMED = 0x2;
inline constexpr uint32_t DMW_DOUBLED = 0x4;  // a zoomed window's rows fill two screen rows

struct DMWindow {
  WIND* window = nullptr;
  uint32_t flags = 0;
  int32_t width = 0, height = 0;  // as created
  int32_t x = 0, y = 0;           // on the screen
  int32_t visiblewidth = 0;       // a multiple of 4
  int32_t visibleheight = 0;
  int32_t sourcerow = 0;          // working fields of the span build
  int32_t rowentry = 0;
};

struct DisplayManagerState {
  DMWindow* slots = nullptr;  // the "DMAN" block
  int32_t slotcount = 0;
  int32_t threed = 0;
  int32_t doublebuffered = 0;
  WIND* backwindow = nullptr;  // 640 x 480 x 8 when double-buffered
  uint8_t bordercolour = 0;    // an 8-bit pixel: the screen is composed at 8 bits
  uint8_t borderrow[640] = {};
  float aspect = 1.0f;         // screen height x 4 / (screen width x 3)
  int32_t bordersdirty = 0;
  int32_t spansstale = 0;
  int32_t selected = -1;       // the slot selected last
};
extern DisplayManagerState displaymanager;

// What the render-to-sprite cache does when the view is zoomed or unzoomed:
// forget its sprites (drawn at the old size). A no-op until the cache is
// installed.
extern void (*dmforgetspritecache)();

// slots window slots; threed: a back end draws the frames; doublebuffered:
// compose into a memory back window. Sets the engine's default allocation
// flags to 0x300. 0 when a block cannot be had (nothing is then kept).
int32_t DMInit(int32_t slots, int32_t threed, int32_t doublebuffered, uint32_t allocflags);
// Frees every window, the slots, the back window, the overlays' spilled
// pages; with a back end its shutdown.
void DMShutdown();
// The first free slot gets an 8-bit window at (0, 0) sized with
// DMSizeWindow; -1 when no slot is free or the window cannot be made.
int32_t DMCreateWindow(int32_t width, int32_t height, uint32_t allocflags);
void DMDestroyWindow(int32_t slot);
// Visible width := width rounded down to a multiple of 4, visible height :=
// height, both kept within the size as created; the window, its shape
// header and its rows follow, its clip rectangle is the whole window.
void DMSizeWindow(int32_t slot, int32_t width, int32_t height);
void DMZoomWindow(int32_t slot);
void DMUnzoomWindow(int32_t slot);
// Line doubling of a zoomed window on (show) or off (hide: odd rows show
// the border colour).
void DMShowWindow(int32_t slot);
void DMHideWindow(int32_t slot);
void DMMoveWindow(int32_t slot, int32_t x, int32_t y);
// Selects the window for drawing; the projection's aspect ratio is the
// manager's (halved when zoomed) and the view's viewport its visible size.
void DMSelectWindow(int32_t slot);
// Nothing when the size equals the visible size of the window selected
// last; otherwise (software) the screen is cleared and the mode set, the
// palette kept, and the border colour, border row and aspect made again.
void DMsetdisplay(int32_t width, int32_t height);
void DMPresent();
// The software composition of view and overlays run into an 8-bit window
// of the screen's size instead of the screen (a headless frame capture):
// the view's spans every call, the overlays' plain spans once after each
// change, so the window must be kept from one call to the next and nothing
// else may compose the same frames.
void DMComposeInto(WIND* window);
// Repaints everything on the screen outside the view window.
void DMDrawBorders();
// The processor's time-stamp counter, 0 without one.
uint64_t DMReadTimeStamp();

// The palette index nearest the colour (0xRRGGBB): through the inverse
// colour map, else by search. The screen is composed at 8 bits.
uint8_t dmpaletteindex(uint32_t colour);
// The screen window the frame is composed into (the back window or the
// front page), selected. Used by the overlays too.
void DMSelectScreen();
// Back to the state before DMInit (tests): frees what is held.
void resetdisplaymanager();
