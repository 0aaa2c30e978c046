// Display surfaces, their locks, page presentation and video windows.
//
// The display has a primary surface (with one attached back buffer when the
// pages flip) and, for two pages without flipping, an off-screen back surface
// or a memory back window. Video windows (`WIND` records with video flag 255)
// describe surfaces; their pixel base is valid only while the surface is
// locked, which setwindow does through ddlockwindow.
//
// One mutex, the display lock, serialises every surface lock, surface change
// and presentation. ddlockwindow takes it and keeps it while the surface
// stays locked (the main thread draws meanwhile); ddunlock leaves it. Nobody
// holds it while waiting for the window thread: senders of display messages
// release their window first, and the lock path leaves it before it reopens
// the display. Long drawing pauses through ddrelocksurface so that the
// window thread can take the lock.
#pragma once

#include <cstdint>

#include "cmn/threads.h"
#include "graphics/display.h"
#include "graphics/windows.h"

inline constexpr int32_t VIDWIND_MAXWIDTH = 1280;
inline constexpr int32_t VIDWIND_MAXHEIGHT = 1024;
// makevideowindow's allocation-flag values that pick the page records.
inline constexpr int32_t VIDWIND_FRONTPAGE = -1;
inline constexpr int32_t VIDWIND_BACKPAGE = -2;

// The display lock (made on first use).
Mutex displaylock();

// Window thread, from the mode handler: makes the primary, the back page
// and the page windows for the current mode. 1 on success; on failure the
// display error may be set (displayrequestanswer).
int32_t ddmakesurfaces(DisplayRecord* display);
void ddreleasesurfaces(DisplayRecord* display);
// capflags: bit 0 primary, bit 1 video memory, bit 2 system memory.
inline constexpr uint32_t SURF_PRIMARY = 1;
inline constexpr uint32_t SURF_VIDEOMEM = 2;
inline constexpr uint32_t SURF_SYSMEM = 4;
// A surface (0 none) of the size and bits per pixel (0: the primary's);
// refused when it cannot be locked, except in mode X.
uint32_t makesurface(DisplayRecord* display, int32_t width, int32_t height, int32_t bpp, int32_t backbuffers,
                     uint32_t capflags);
void ddreleasesurface(DisplayRecord* display, uint32_t surface);

// A video window over surface memory; allocflags -1 / -2 fill the front /
// back page record, others make a block "VIDWIND". None above 1280 x 1024.
WIND* makevideowindow(int32_t width, int32_t height, int32_t pitch, int32_t depth, int32_t allocflags,
                      uint8_t* memory, uint32_t surface);
void freevideowindow(WIND* window);
// New memory (and a new row table when the pitch changed) for the window
// (none: the current window).
void updatevideowindow(WIND* window, int32_t pitch, uint8_t* memory);
// A video window over a new off-screen surface, or none.
WIND* makesurfacewindow(int32_t width, int32_t height, int32_t depth, uint32_t allocflags, uint32_t capflags);

// 1 locked (the display lock held), 0 failed (nothing locked).
int32_t ddlockwindow(DisplayRecord* display, uint32_t surface, WIND* window);
void ddunlock(DisplayRecord* display);
// 0 or the device's error code; restores lost surfaces and reopens the
// display when restoring fails. Caller holds the display lock.
int32_t ddlocksurface(DisplayRecord* display, uint32_t surface, uint8_t** memory, int32_t* pitch);
// 1 still locked at the same address; 0 when the dummy window was selected.
int32_t ddrelocksurface(DisplayRecord* display);

void pageflip();
int32_t ddflip(DisplayRecord* display, int32_t wait);
// Flags: bits 0-1 rotation, 4 mirror left-right, 8 mirror up-down, 16 source
// colour key. Rectangles on the primary move by the display offset.
int32_t ddblt(uint32_t source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t target, int32_t tx,
              int32_t ty, int32_t tw, int32_t th, uint32_t flags);
int32_t ddfill(uint32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
void setwindowclip(WIND* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t blitwindowto(WIND* source, WIND* target, int32_t x, int32_t y, int32_t keyed);
int32_t blitwindowat(WIND* source, WIND* target, int32_t x, int32_t y);
int32_t fillwindowrect(WIND* window, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
int32_t blitwindowscaled(WIND* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, WIND* target, int32_t tx,
                         int32_t ty, int32_t factor, int32_t keyed);

// ---- small queries, each one call on the display device ----

// Brings the main window to the foreground.
void ddforeground();
// The monitor's refresh rate in Hz, -1 when unknown.
int32_t ddmonitorfrequency();
// 1 when the last flip has finished, 0 while it is still in progress.
int32_t ddflipstatus();
// 1 while the display is in the vertical blank, else 0.
int32_t ddvblankstatus();
// Waits for the start of the vertical blank, or with 2 for its end. 1 done.
int32_t ddwaitvblank(int32_t which);
// The 256 device palette entries as 0xFFRRGGBB words. 1, or 0 while the
// display is closed (nothing written).
int32_t ddgetpalette(uint32_t* words);
// 1 when the surface could be locked now (nothing is locked by asking).
int32_t ddcanlock(uint32_t surface);
// 1 when the system took the surface's memory away.
int32_t ddislost(uint32_t surface);
// The back buffer (0), alpha surface (1) or z-buffer (2) attached to the
// surface; 0 when it has none.
inline constexpr int32_t DDATTACH_BACK = 0;
inline constexpr int32_t DDATTACH_ALPHA = 1;
inline constexpr int32_t DDATTACH_ZBUFFER = 2;
uint32_t ddattachedsurface(uint32_t surface, int32_t kind);
// 1 when the last blit to the surface has finished, 0 while it runs.
int32_t ddbltstatus(uint32_t surface);
// Pin and unpin a video window's surface memory (they nest). 1 done, 0 for a
// window without a surface or an unlock without a lock.
int32_t ddpagelock(const WIND* window);
int32_t ddpageunlock(const WIND* window);
// Move a point or a rectangle by the display's offset when it lies on the
// primary; other surfaces keep their coordinates.
void ddoffsetpoint(uint32_t surface, int32_t* x, int32_t* y);
void ddoffsetrect(uint32_t surface, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
// The main window's client size. 1, or 0 when there is no main window.
int32_t ddclientsize(int32_t* width, int32_t* height);
// Shows (non-zero) or hides the main window. 1, or 0 without a main window.
int32_t ddshowwindow(int32_t show);
// Calls back with each display driver's identifier, description and name,
// the primary display's first, until the callback answers 0. The texts go
// away after the call. The number of drivers reported.
using DDEnumCallback = int32_t (*)(uint32_t id, const char* description, const char* name, void* user);
int32_t ddenumdrivers(DDEnumCallback callback, void* user);

// The surface operations the window layer calls (locks through
// ddlockwindow, palette pushes to the device).
WindowSurfaceOps displaysurfaceops();
// Gives the device the dirty palette range (8-bit modes).
int32_t pushdisplaypalette(int32_t first, int32_t count);

// Surface handles as the window records keep them.
inline void* surfacehandle(uint32_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
inline uint32_t surfaceid(const void* handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}
