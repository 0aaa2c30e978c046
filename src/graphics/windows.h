// Windows and the drawing state.
//
// Every drawing surface is a window (`WIND`). A memory window keeps its
// pixels in its own named block behind a 16-byte shape header, so the block
// is also a shape the blits can draw elsewhere: block = record, shape header,
// pitch x height pixel bytes. A video window describes a display surface
// whose pixels exist only while it is locked; the display layer locks and
// frees surfaces through the surface operations below.
//
// All drawing reads `currentwindow`, a copy of the selected window's record:
// clip rectangle, depth, pixel base, pitch and row and column tables. The
// address of pixel (x, y) is pixel base + row table[y] + column table[x];
// below 8 bits the column entry is the byte that holds the pixel.
//
// Main thread only. Selecting a video window keeps its surface locked until
// releasewindow, the next setwindow, or a mode or palette change, which
// save, release and restore the drawing state around themselves.
#pragma once

#include <cstdint>

#include "cmn/memory.h"

inline constexpr uint32_t WIND_TAG = 0x57494E44;        // "WIND" as one word
inline constexpr uint32_t WIND_FREEDTAG = 0x57494E6B;

struct WIND {
  uint32_t tag = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t clipx0 = 0;  // first column drawn
  int32_t clipy0 = 0;
  int32_t clipx1 = 0;  // first column not drawn
  int32_t clipy1 = 0;
  uint8_t depth = 0;      // 1, 4, 8, 15, 16, 24 or 32 (15 stored in 16 bits)
  uint8_t shapetype = 0;  // shapetypefordepth(depth)
  uint8_t videoflag = 0;  // 255 video window, 0 memory window
  uint8_t* pixelbase = nullptr;  // memory window: its shape header
  int32_t pitch = 0;
  int32_t* rowtable = nullptr;     // height entries
  int32_t* columntable = nullptr;  // width entries
  void* surface = nullptr;         // video window's surface
};

// What savewindowstate stores: the current window, the front page record,
// and which window the current one was selected from.
struct WindowState {
  WIND current;
  WIND front;
  WIND* selected;
};

// The display layer's surface operations. Until a display exists every
// lock fails (drawing lands in the dummy window), no surface exists and a
// palette push only changes the engine palette.
struct WindowSurfaceOps {
  // Locks the window's surface, filling its pixel base and pitch; 1 when it
  // is locked.
  int32_t (*locksurface)(WIND* window);
  void (*unlocksurface)(void* surface);
  // 1 while the surface exists (a mode change frees surfaces).
  int32_t (*surfaceexists)(void* surface);
  void (*freesurface)(void* surface);
  // Hands palette entries first..first + count - 1 to the display device;
  // 0 when the display takes no palette (not open, or more than 8 bits).
  int32_t (*pushpaletterange)(int32_t first, int32_t count);
};
void setwindowsurfaceops(const WindowSurfaceOps& ops);  // resets to the defaults first
const WindowSurfaceOps& windowsurfaceops();
WindowSurfaceOps nodisplaysurfaceops();

extern WIND currentwindow;

// Creation; every failure gives none. Depth 0 is the screen depth (8 when
// that is 0 too); width 0..16384, height 0..8192, depth 1, 4, 8, 15, 16, 24
// or 32. The block is named "%dx%dx%d" (width, height, depth).
MemBlock* createwindow(int32_t width, int32_t height, int32_t depth, uint32_t flags);
WIND* createwindowsimple(int32_t width, int32_t height, int32_t depth, uint32_t flags);
WIND* newwindow(int32_t width, int32_t height, uint32_t flags);
// A window drawing into the shape's own pixels (the block holds only the
// record). None for packed shapes and types without pixels.
WIND* makeshapewindow(uint8_t* shape, uint32_t flags);
// Releases the surface (unlocked first), gives back the tables, marks the
// record freed and frees its block. A window that is selected is released
// first; a record that is not a live window is left alone.
void freewindow(WIND* window);
// Pitch of a memory window of that width and depth.
int32_t windowpitch(int32_t width, int32_t depth);

// 1 when the window is selected; 0 when its surface could not be locked and
// the dummy window was selected instead.
int32_t setwindow(WIND* window);
// Unlocks any locked surface; the current window keeps only the front
// page's depth, shape type, video flag and column table.
int32_t releasewindow();
int32_t setfrontpage();
int32_t setbackpage();
WIND* getfrontpage();
WIND* getbackpage();
// The window the current one was selected from (none after release).
WIND* selectedwindow();
// The 8 x 8 stand-in window, made at the screen depth on first need.
WIND* dummywindow();
// Screen depth: the front page's (0 before the display opens).
int32_t screendepth();
// Releases the current surface lock and takes it again (long blits call it
// so the display thread can run): 1 when the window is usable, 0 when the
// re-lock failed and the dummy window is current.
int32_t relocksurface();

void setcliprect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void resetcliprect();
// Clips the line to the clip rectangle: 1 when some part lies inside (the
// ends moved onto the rectangle), 0 when none does.
int32_t clipline(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);

void savewindowstate(WindowState* buffer);
// Selects the stored current window again (re-locking its surface; a surface
// that no longer exists selects the dummy window) and puts the stored front
// page record back.
void restorewindowstate(const WindowState* buffer);

// Frees the dummy window and the row pool, clears the drawing state and the
// page records and restores the default surface operations.
void resetwindows();
