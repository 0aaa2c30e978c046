// The engine palette, colour matching and the inverse colour map.
//
// One 256-entry palette of 0xAARRGGBB words says what an 8-bit pixel means
// at every display depth. Colours are matched against the entries whose
// in-use flag is set, by a direct search (closestcolour) or through the
// inverse colour map: 32 x 32 x 32 cells, each holding the in-use entry
// nearest to the cell's centre. Equal distances keep the lower index, in the
// search and in the map alike.
#pragma once

#include <cstdint>

extern uint32_t currentpalette[256];  // 0xAARRGGBB
extern uint8_t paletteinuse[256];     // 1: may be chosen by colour matching
// Pixel values the shape remapping and conversion read (rgbtoremap fills it).
extern uint8_t shaperemaptable[256];
// The current inverse colour map (32768 bytes) or none.
extern uint8_t* inversetable;

// Setting: each updates the engine palette, then pushes the range to the
// display. Ranges are clipped to 0..255.
void setpalette(int32_t first, int32_t count, const uint8_t* rgb);   // 8-bit triples, alpha 255
void setpalette6(int32_t first, int32_t count, const uint8_t* rgb);  // 6-bit triples widened
void setpalettewords(int32_t first, int32_t count, const uint32_t* words);
// Hands entries first..first + count - 1 to the display when it takes a
// palette (8 bits or fewer); a locked surface is released and re-locked
// around it. Until the display exists only the engine palette changes.
void pushpalette(void* display, int32_t first, int32_t count);

void getpalettergb(int32_t first, int32_t count, uint8_t* out);
void getpalettewords(int32_t first, int32_t count, uint32_t* out);
void getpalette6(int32_t first, int32_t count, uint8_t* out);

// The in-use entry nearest the colour (0xRRGGBB), the lower index on equal
// distances; 0 when no entry is in use.
int32_t closestcolour(uint32_t colour);
// The pixel value of the colour at the current window's depth.
uint32_t rgbtopixel(uint32_t colour);
// Sets shaperemaptable[first + i] to the nearest index of triple i.
void rgbtoremap(int32_t first, int32_t count, const uint8_t* rgb);
void remapbytes(uint8_t* bytes, const uint8_t* table, int32_t n);

// The cell of an 8-bit colour in the inverse map.
inline int32_t inversecell(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<int32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}
// New maps in a block "inversetbl" (freed with freeblock), none when memory
// is short. Entries not in use are never chosen.
uint8_t* buildinversetable(const uint32_t* palette);
uint8_t* buildinversetable6(const uint8_t* rgb6);
uint8_t* buildinversetablergb(const uint8_t* rgb);
// Replaces the current map by one of the engine palette.
uint8_t* buildinversetablecurrent();
void freeinversetable();

// The default palette into all entries; in-use flags 1 except 254 and 255.
void loaddefaultpalette();
// Default palette, default flags, identity remap table, no inverse map.
void resetpalette();
