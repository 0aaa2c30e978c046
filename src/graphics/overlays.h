// Display-manager overlays: 8-bit bitmaps over the view window (heads-up
// display, menus, stat cards).
//
// Software: view and overlays are composed row by row through a span list.
// Each overlay owns a run of rows of the 600-row span table; a row entry
// says which columns of the bitmap row are drawn and which special pixels
// the row holds. The span list (rebuilt when the layout changed) copies the
// view's spans every frame, copies an overlay's plain spans once after each
// layout change or update, and every frame mixes the overlay spans with
// special pixels against what lies under them.
//
// 3-D back end: each overlay is cut into 64 x 64 pages of 4:4:4:4 texels,
// converted once and drawn every frame as textured quads. Pages beyond the
// textures the back end could give are kept in memory and downloaded into
// the staging texture when drawn.
//
// Overlay flags: 0 an opaque rectangle; OVF_TRANSPARENT pixel 255 shows
// what lies below; OVF_SHADOW pixel 254 darkens it through the shadow
// table; OVF_TRANSLUCENT pixels 248-253 mix it with the overlay colours of
// DMSetOverlayColour.
//
// Callers (heads-up display, in-game menus) own their bitmaps; an overlay
// reads its bitmap until it is removed. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/backend.h"

inline constexpr uint32_t OVF_TRANSPARENT = 0x08;
inline constexpr uint32_t OVF_SHADOW = 0x10;
inline constexpr uint32_t OVF_TRANSLUCENT = 0x40;

inline constexpr int32_t DM_MAXOVERLAYS = 40;
inline constexpr int32_t DM_SPANROWS = 600;
inline constexpr int32_t DM_MAXPAGES = 80;        // overlay pages in all
inline constexpr int32_t DM_MAXTEXTURES = 81;     // the last is the staging texture
inline constexpr int32_t DM_PAGEBYTES = 64 * 64 * 2;
inline constexpr int32_t DM_MAXSPAN = 1023;       // span and row-entry lengths are 10 bits

// A row entry of the span table.
inline constexpr uint32_t ROW_TRANSPARENT = 0x10;  // in bits 20-23 (flags byte = entry >> 16)
inline constexpr uint32_t ROW_SHADOW = 0x20;
inline constexpr uint32_t ROW_BOTH = 0x40;         // transparent and shadow pixels
inline constexpr uint32_t ROW_TRANSLUCENT = 0x80;
constexpr uint32_t rowentry(uint32_t first, uint32_t length, uint32_t flags) {
  return (first & 0x3FF) | (length & 0x3FF) << 10 | (flags & 0xF0) << 16;
}
constexpr uint32_t rowfirst(uint32_t entry) { return entry & 0x3FF; }
constexpr uint32_t rowlength(uint32_t entry) { return (entry >> 10) & 0x3FF; }
constexpr uint32_t rowflags(uint32_t entry) { return (entry >> 16) & 0xF0; }
static_assert(rowflags(rowentry(1023, 1023, 0xF0)) == 0xF0 && rowlength(rowentry(5, 1023, 0)) == 1023);

struct DMOverlay {
  const uint8_t* bitmap = nullptr;  // an 8-bit shape
  const uint8_t* sourcerow = nullptr;  // working: the row being entered in the span list
  uint32_t flags = 0;
  int32_t x = 0, y = 0;
  int32_t firstrow = 0;    // in the span table
  int32_t firstpage = 0;   // 3-D
  int32_t pagecount = 0;
  int32_t pagesdown = 0, pagesacross = 0;
  int32_t spanrow = 0;     // working: the current span-table row
};

// Span flags (the packed word's flags byte).
inline constexpr uint32_t SPAN_COMPOSE = 0x01;
inline constexpr uint32_t SPAN_NEEDSCOPY = 0x02;
// A span of the list: source pixels to the screen at (x, y), length 1..1023.
// A composing span mixes its source (the newest overlay row with special
// pixels) with what lies under it (`under`, the view or an opaque overlay).
struct DMSpan {
  const uint8_t* source = nullptr;
  int32_t x = 0, y = 0;  // destination on the screen
  uint32_t packed = 0;   // bits 0-9 length, 10-15 source id (0 view, j + 1 overlay j), 16-23 flags and row flags
  const uint8_t* under = nullptr;  // composing spans only
};
constexpr uint32_t spanlength(uint32_t packed) { return packed & 0x3FF; }
constexpr int32_t spansource(uint32_t packed) { return static_cast<int32_t>((packed >> 10) & 0x3F); }
constexpr uint32_t spanflags(uint32_t packed) { return (packed >> 16) & 0xFF; }

struct OverlayState {
  DMOverlay overlays[DM_MAXOVERLAYS];
  int32_t count = 0;
  uint32_t spantable[DM_SPANROWS] = {};
  int32_t rowsused = 0;
  uint8_t shadowtable[256] = {};        // identity until the arena sets it
  uint8_t translucency[6][256] = {};    // per overlay colour 248-253
  uint32_t colours[6] = {};             // ARGB overlay colours with a back end
  HWTexture textures[DM_MAXTEXTURES] = {};
  int32_t texturecount = 0;             // allocated, the staging one included
  uint8_t* spilled[DM_MAXPAGES] = {};   // "VTpage" buffers of pages without a texture
  int32_t pagesused = 0;
};
extern OverlayState overlaystate;

// Textures of overlay pages: the pages that have one of their own.
int32_t DMOverlayTextures();

// With a back end: 64 x 64 textures of format 7 until 81 exist or one
// fails; the last is the staging texture.
void DMAllocTexturePages();
// Enters the bitmap's rows into the span table: 1 when they do not fit.
int32_t DMEnterOverlaySpans(const uint8_t* bitmap, uint32_t flags);
// Lays the bitmap over the view at (x, y). Older overlays give way while
// the new one does not fit. 1 when added; 0 (nothing added) for a 41st
// overlay, a bitmap that is not 8-bit, wider than 1023 pixels, taller than
// the 600 rows or of more than 80 pages.
int32_t DMAddOverlay(int32_t x, int32_t y, const uint8_t* bitmap, uint32_t flags);
// Nothing when the bitmap is no overlay.
void DMRemoveOverlay(const uint8_t* bitmap);
// The bitmap's pixels changed.
void DMUpdateOverlay(const uint8_t* bitmap);
void DMMoveOverlay(const uint8_t* bitmap, int32_t x, int32_t y);
// Fills the spans of overlay id (0-based) on the screen with the border colour.
void DMEraseOverlay(int32_t id);
// Overlay colour index 248-253 (others are refused: 254 and 255 are the
// shadow and the transparent value), factor 16.16, colour an RGB triple.
void DMSetOverlayColour(int32_t index, int32_t factor, const uint8_t* colour);
// The shadow table of the software mix (256 entries).
void DMSetShadowTable(const uint8_t* table);
// Builds the span list from the view slot and the overlays (software).
void DMBuildSpans();
// Runs the span list into the selected screen window.
void DMRunSpans();
// Overlay spans copied once since the overlays were reset (tests and the
// benchmark count them).
int32_t DMOverlayCopies();
// The spans of the list (tests, the benchmark).
int32_t DMSpanCount();
const DMSpan* DMSpans();
// Uploads (again) the overlay's pages.
void DMUploadOverlayPages(int32_t overlay, int32_t again);
void DMDrawOverlaysHW();
// Frees the spilled pages and forgets every overlay and texture.
void resetoverlays();
