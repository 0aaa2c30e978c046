// Colour tables and shape conversion.
//
// A shape's palette read out in the three forms the blits need, palette
// triple and word converters, the row converters between pixel types, and
// the conversion of a whole shape into a new block through a fixed table of
// one-step conversions (at most 10 steps).
//
// The conversion palettes are static and overwritten by every conversion
// that expands a palette: prepare them (convertshapetype) immediately before
// using the converter it returns.
#pragma once

#include <cstdint>

// (source row, destination row, pixel count).
using RowConverter = void (*)(const uint8_t* src, uint8_t* dst, int32_t count);

// Conversion index of a type (0..7), -1 when the type cannot be converted.
int32_t convindex(uint8_t type);
// Index of a pixel depth: 8 -> 1, 15 -> 2, 16 -> 3, 24 -> 4, 32 -> 5, else 0.
int32_t convindexfordepth(int32_t depth);
// The type one step from source index i towards target index j produces.
uint8_t convnexttype(int32_t i, int32_t j);
// The converter of that step, from the keyed or the plain table.
RowConverter convrowconverter(int32_t i, int32_t j, bool keyed);

// The shape's palette as 32-bit colours: the current palette itself when it
// has none, the stored entries of a 0x2A palette (when aligned), else the
// buffer filled (entry 255 alpha 0 for 0x22 and 0x24).
const uint32_t* getclutptr(const uint8_t* shape, uint32_t* buffer);
// As 16-bit colours of type 0x78 (colours of alpha below 64 become 0, black 1).
const uint16_t* getclut16ptr(const uint8_t* shape, uint16_t* buffer);
// As 16-bit colours with alpha: colour in bits 0-15, alpha in bits 24-31.
const uint32_t* getclut16aptr(const uint8_t* shape, uint32_t* buffer);

void pal6to8(int32_t count, const uint8_t* src, uint8_t* dst);
void pal8to6(int32_t count, const uint8_t* src, uint8_t* dst);
void pal6toargb(int32_t count, const uint8_t* src, uint32_t* dst);
void palrgbtoargb(int32_t count, const uint8_t* src, uint32_t* dst);
void palrgbtoargbopaque(int32_t count, const uint8_t* src, uint32_t* dst);
void palargbto6(int32_t count, const uint32_t* src, uint8_t* dst);
void palargbtorgb(int32_t count, const uint32_t* src, uint8_t* dst);

// Single-colour forms of the 32-bit converters.
uint16_t argbto16(uint32_t c, bool keyed);
uint16_t argbto15(uint32_t c, bool keyed);

// The row converter of a direct one-step conversion of the shape to the
// target type (conversion palette prepared), or none.
RowConverter convertshapetype(const uint8_t* shape, uint8_t target, int32_t keyed);
// A new block "%dto%d" holding the shape converted to the target type,
// "CSHP" behind its rows; none when a type cannot be converted, the shape is
// packed or memory is short (no step block is left behind). The caller's
// shape is never freed; the caller frees the result with freeblock. With
// remap set the palette of a 4- or 8-bit shape is the current palette
// through shaperemaptable.
uint8_t* convshp(const uint8_t* shape, uint8_t target, int32_t remap, int32_t keyed);
uint8_t* convshptype(const uint8_t* shape, uint8_t target);
uint8_t* convshpdepth(const uint8_t* shape, int32_t depth);
