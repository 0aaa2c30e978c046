// Shape blits.
//
// Every blit goes through one core, shapeblit, parameterised by a RowOps
// record: a row operation per window depth, an optional override used at
// every depth (the shape is then never converted), a conversion mode and the
// pixel type the rows must have when they reach the row operation. The core
// clips the shape to the current window's clip rectangle, converts it on the
// way when its type differs, and hands rows (or one contiguous block) to the
// row operation.
//
// Conversion on the way, by mode: 2 (opaque copies) writes through a direct
// one-step converter straight into the window, plain (alpha ignored); 0, 1
// and 3 convert rows into a buffer with the keyed converters (alpha below 64
// becomes the transparent value, black becomes 1 at 16 bits) and then call
// the row operation; mode 1 takes the palette of indexed shapes through the
// shape remap table. Without a one-step converter a whole converted copy is
// made, drawn and freed.
//
// Packed shapes, and windows of depth 1 (no row operation), draw nothing.
#pragma once

#include <cstdint>

// (source address, destination address, pixel count).
using RowOp = void (*)(const uint8_t* src, uint8_t* dst, int32_t count);

struct RowOps {
  RowOp row4;
  RowOp row8;
  RowOp row15;
  RowOp row16;
  RowOp row24;
  RowOp row32;
  RowOp override;          // used for every depth when set; no conversion
  int32_t conversionmode;  // 0, 1, 2 or 3
  int32_t wantedtype;      // 0: the current window's shape type
};

// The families' records.
extern const RowOps blitshapeops;    // opaque, 32-bit moves
extern const RowOps copyshapeops;    // opaque, aligned copy
extern const RowOps drawshapeops;    // opaque, 8-byte moves
extern const RowOps transshapeops;   // transparent
extern const RowOps remapshapeops;   // remapped, then transparent
extern const RowOps grabshapeops;    // window into shape

// Buffered conversion converts at most this many bytes of a row at a time.
inline constexpr int32_t BLIT_BUFFER = 5120;
// Drawn pixels into a video window between two re-locks.
inline constexpr int32_t BLIT_RELOCK_PIXELS = 40000;

void shapeblit(const uint8_t* shape, int32_t x, int32_t y, const RowOps& ops);

// The transparent pixel values by window depth: nibble 0 at 4 bits, 255 at 8,
// 0 at 15 and 16, three zero bytes at 24, alpha 0 at 32.
void blitshape(const uint8_t* shape, int32_t x, int32_t y);
void blitshapexy(const uint8_t* shape, int32_t x, int32_t y);
void blitshapepos(const uint8_t* shape);
void blitshapexypos(const uint8_t* shape);
void blitshapecentre(const uint8_t* shape, int32_t x, int32_t y);
void blitshapexycentre(const uint8_t* shape, int32_t x, int32_t y);
void copyshape(const uint8_t* shape, int32_t x, int32_t y);
void copyshapepos(const uint8_t* shape);
void copyshapecentre(const uint8_t* shape, int32_t x, int32_t y);
void drawshape(const uint8_t* shape, int32_t x, int32_t y);
void drawshapepos(const uint8_t* shape);
void drawshapecentre(const uint8_t* shape, int32_t x, int32_t y);
// Transparent: for the duration of the call palette entry 0 (4-bit shapes)
// or 255 is transparent black, so conversion through the palette turns that
// index into the window's transparent value.
void putshapetrans(const uint8_t* shape, int32_t x, int32_t y);
void putshapetranspos(const uint8_t* shape);
void putshapetransown(const uint8_t* shape);
void putshapetranscentre(const uint8_t* shape, int32_t x, int32_t y);
void putshapetranscentre2(const uint8_t* shape, int32_t x, int32_t y);
// Remapped: at 4 and 8 bits each pixel goes through shaperemaptable first;
// the transparent test applies to the remapped value.
void putshaperemap(const uint8_t* shape, int32_t x, int32_t y);
void putshaperemappos(const uint8_t* shape);
void putshaperemappos2(const uint8_t* shape);
void putshaperemapcentre(const uint8_t* shape, int32_t x, int32_t y);
void putshaperemapcentre2(const uint8_t* shape, int32_t x, int32_t y);
// Grab: window pixels into the part of the shape inside the clip rectangle,
// then x and y into its position word (flag nibbles kept). A shape of
// another type than the window's is left unchanged.
void grabshape(uint8_t* shape, int32_t x, int32_t y);
void grabshapepos(uint8_t* shape);
void grabshapepos2(uint8_t* shape);
void grabshapecentre(uint8_t* shape, int32_t x, int32_t y);
void grabshapecentre2(uint8_t* shape, int32_t x, int32_t y);
// The name the mouse pointer uses to save the background under it.
void putshapeflip(uint8_t* shape, int32_t x, int32_t y);

// The 0xAARRGGBB colour of a pixel value of the current window's depth.
uint32_t pixeltocolour(uint32_t pixel);
