// Hardware texture pages.
//
// With a 3-D back end, textures are pages: square textures of at most
// 256 x 256 texels into which the 8-bit shapes of one or more shape files
// are drawn at the positions stored in the shapes. Shapes beyond column 255
// continue in further pages, one per 256-column band, linked into a chain;
// a shape's band ("level" - 1) is bits 8-10 of its position word. The
// manager keeps 48 page slots, builds and uploads pages through the back
// end, answers the texture coordinates of shape points and binds a page's
// level for drawing.
//
// Disabled (no back end) nothing touches textures, while shape files are
// still loaded and registered with the palette manager.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics/backend.h"
#include "graphics/object.h"
#include "graphics/windows.h"

inline constexpr int32_t TXP_SLOTS = 48;

// Page flags.
inline constexpr uint32_t TXP_USED = 0x01;
inline constexpr uint32_t TXP_BUILD = 0x02;      // to be built from its shape files
inline constexpr uint32_t TXP_HASWINDOW = 0x04;  // keeps its system-memory window
inline constexpr uint32_t TXP_LOADED = 0x08;     // texture allocated and loaded
inline constexpr uint32_t TXP_KEEP = 0x10;       // keep the window after upload
inline constexpr uint32_t TXP_DIRTY = 0x20;      // window changed: upload before the next bind
inline constexpr uint32_t TXP_OWNCOLOURS = 0x40; // shape files not registered with the palette manager
inline constexpr uint32_t TXP_SHOW = 0x80;       // show the page when a bind uploads it

// Creation flags of TXPCreatePage.
inline constexpr uint32_t TXPC_KEEP = 0x02;
inline constexpr uint32_t TXPC_BUILD = 0x04;
inline constexpr uint32_t TXPC_OWNCOLOURS = 0x08;
inline constexpr uint32_t TXPC_SHOW = 0x10;
inline constexpr uint32_t TXPC_4444 = 0x20;
inline constexpr uint32_t TXPC_1555 = 0x40;

// Texels no shape covers.
inline constexpr uint16_t TXP_EMPTY = 0x5555;

struct TexturePage {
  char name[8] = {};
  uint32_t flags = 0;
  int32_t format = 0;      // pixel-format id: 3, 4 or 7
  int32_t next = 0;        // slot of the next page of the chain, 0 for none
  int32_t xorigin = 0;     // first shape column the page covers
  int32_t chainlength = 0; // pages in the chain (on the first page)
  int32_t height = 0, width = 0;
  float uscale = 0, vscale = 0;
  int32_t firstfile = 0;   // first entry in the shared shape-file list
  int32_t filecount = 0;
  WIND* window = nullptr;
  HWTexture texture = nullptr;
};

struct TexturePageState {
  bool enabled = false;
  int32_t current = -1;        // slot, -1 for none
  int32_t currentlevel = -1;   // the chain member last bound or selected
  int32_t created = 0;
  int32_t memory = 0;          // bytes of texture memory allocated
  uint16_t keycolour = 0;
};
extern TexturePage texturepages[TXP_SLOTS];
extern TexturePageState texturepagestate;

// Enables the manager with a non-null 3-D flag; forgets every page.
void TXPReset(const void* active);
// The first unused slot becomes a 256 x 256 page (see the creation flags),
// current and the current level page. -1, reported, when all 48 slots are
// in use.
int32_t TXPCreatePage(const char* name, uint32_t creationflags);
void TXPSelectPage(int32_t slot);
void TXPClearSelection();
// The shape's band + 1.
int32_t TXPShapeLevel(const uint8_t* shape);
// Texture coordinates of a point of the shape, through the page of its band
// in the current page's chain.
float TXPShapeU(const uint8_t* shape, float x);
float TXPShapeV(const uint8_t* shape, float y);
// When enabled: the slot becomes current and its level 1 is bound.
void TXPBindPage(int32_t slot);
// When enabled: 0 unbinds; n binds the n-th page of the current chain,
// uploading its window first when it changed.
void TXPBindLevel(int32_t level);
void TXPSetKeyColour(uint16_t value);
// For a page filled image by image: allocates its texture of this size.
void TXPAllocTexture(int32_t width, int32_t height);
void TXPMarkDirty();

// ---- shape files and objects --------------------------------------------------
//
// Each page owns the shape files loaded into it; their entries in the
// shared list are contiguous, in load order.

// Loads a shape file into the current page and registers it with the
// palette manager unless the page keeps its own colours. Null when it
// cannot be loaded.
uint8_t* TXPLoadShapeFile(const char* name, uint32_t loadflags);
// Loads an object, its texture shape file into the current page (registered
// as above while the manager is disabled or the page has no own colours),
// and makes an instance with its materials bound to that file's shapes.
OriInstance* TXPLoadObject(const char* name, uint32_t instanceflags, uint32_t loadflags);
void TXPFreeObject(OriInstance* instance);
// The shape files of a page (its entries of the shared list).
int32_t TXPPageFileCount(int32_t slot);
uint8_t* TXPPageFile(int32_t slot, int32_t i);

// ---- building and uploading ------------------------------------------------------

// When enabled: builds the current page's chain if it is to be built.
void TXPUploadIfDirty();
// When enabled: builds every page that is to be built. Then, enabled or
// not, the palette ranges are built and mask 255 uploaded.
void TXPUploadAll();
// Puts one shape into the current level page as its whole image (its
// position is cleared to 0, 0).
void TXPLoadImage(uint8_t* shape);
// Draws a shape file's 8-bit shapes into the current level page at their
// positions and uploads it.
void TXPAddImage(uint8_t* shapefile);
// Makes the current level page's window the drawing target.
void TXPLockPage();
// Redraws one shape into its page's window; the next bind uploads it.
void TXPCopyShape(const uint8_t* shape);
// Frees every kept window; the pages stay bindable.
void TXPReleaseSurfaces();
// Frees the page and the rest of its chain, their windows and the page's
// shape files.
void TXPFreePage(int32_t slot);
