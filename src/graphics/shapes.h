// Shapes and shape files.
//
// A shape is a 16-byte header followed by rows of pixels, optionally
// followed by a chain of attachments (palette, hot spots, comment). A shape
// file (".fsh") is a directory of shapes addressed by four-character tags,
// loaded whole into one named block and used in place: a shape pointer is an
// address inside that block. Every multi-byte field is little-endian; shapes
// and files are read as bytes, never as C++ records, since nothing in them is
// aligned.
//
// A shape file is outside input: loading checks the directory, every record
// (header and rows inside the block) and every attachment chain, and a bad
// file is refused whole. The attachment finders check every link again
// against the block that holds the shape, so even a shape built by a caller
// cannot lead them outside its block or round a loop.
#pragma once

#include <cstdint>

#include "cmn/memory.h"

// Shape header (16 bytes):
//   0  u8   type: bits 0-6 the type code, bit 7 packed
//   1  i24  link to the first attachment, from this header (0 none)
//   4  u16  width, 6 u16 height (read as signed 16-bit values)
//   8  i16  centre x, 10 i16 centre y
//   12 u32  position word: x in bits 0-11, y in bits 16-27 (signed 12-bit),
//           two flag nibbles in bits 12-15 and 28-31 that are kept
inline constexpr int32_t SHAPE_HEADER = 16;
inline constexpr uint8_t SHAPE_PACKED = 0x80;

// Pixel types.
inline constexpr uint8_t SHAPE_1 = 0x79;
inline constexpr uint8_t SHAPE_4 = 0x7A;
inline constexpr uint8_t SHAPE_8 = 0x7B;
inline constexpr uint8_t SHAPE_15 = 0x7E;
inline constexpr uint8_t SHAPE_16 = 0x78;
inline constexpr uint8_t SHAPE_24 = 0x7F;
inline constexpr uint8_t SHAPE_32 = 0x7D;
inline constexpr uint8_t SHAPE_16A = 0x6D;    // a, r, g, b in four nibbles
inline constexpr uint8_t SHAPE_15BGR = 0x42;  // 15 bits, red in bits 0-4
inline constexpr uint8_t SHAPE_4W = 0x40;     // rows padded to 16-bit words
inline constexpr uint8_t SHAPE_8W = 0x41;
inline constexpr uint8_t SHAPE_24W = 0x43;
inline constexpr uint8_t SHAPE_1W = 0x44;
// Attachment types.
inline constexpr uint8_t CLUT_RGB6 = 0x22;    // 3 bytes r, g, b of 0..63
inline constexpr uint8_t CLUT_BGR15 = 0x23;   // 15-bit, red in bits 0-4
inline constexpr uint8_t CLUT_RGB8 = 0x24;    // 3 bytes r, g, b
inline constexpr uint8_t CLUT_565 = 0x29;     // 16-bit as SHAPE_16
inline constexpr uint8_t CLUT_ARGB = 0x2A;    // 0xAARRGGBB
inline constexpr uint8_t CLUT_565A = 0x2C;    // u16 colour, unused byte, alpha
inline constexpr uint8_t CLUT_555 = 0x2D;     // 15-bit as SHAPE_15
inline constexpr uint8_t CLUT_ARGB2 = 0x2E;
inline constexpr uint8_t ATTACH_HOTSPOTS = 0x7C;
inline constexpr uint8_t ATTACH_COMMENT = 0x6F;
inline constexpr uint8_t ATTACH_PALANIM = 0x6E;

// ---- header fields --------------------------------------------------------
uint8_t shapetype(const uint8_t* shape);
int32_t shapelink(const uint8_t* shape);   // signed 24-bit
int32_t shapewidth(const uint8_t* shape);  // signed 16-bit
int32_t shapeheight(const uint8_t* shape);
int32_t shapecentrex(const uint8_t* shape);
int32_t shapecentrey(const uint8_t* shape);
uint32_t shapeposition(const uint8_t* shape);
int32_t shapeposx(const uint8_t* shape);  // signed 12-bit
int32_t shapeposy(const uint8_t* shape);
void setshapecentre(uint8_t* shape, int32_t x, int32_t y);
// Stores x and y (masked to 12 bits); the flag nibbles are kept.
void setshapeposition(uint8_t* shape, int32_t x, int32_t y);
inline const uint8_t* shapepixels(const uint8_t* shape) { return shape + SHAPE_HEADER; }
inline uint8_t* shapepixels(uint8_t* shape) { return shape + SHAPE_HEADER; }

// Bits per pixel of a type byte's low seven bits (0: no drawable shape).
int32_t shapebits(uint8_t type);
// Bits as stored: 15 counts as 16.
int32_t shapestoredbits(uint8_t type);
// Bytes of one row of a shape of that type and width.
int32_t shaperowbytesof(uint8_t type, int32_t width);
int32_t shaperowbytes(const uint8_t* shape);
// 1 -> 0x79, 4 -> 0x7A, 8 -> 0x7B, 15 -> 0x7E, 16 -> 0x78, 24 -> 0x7F,
// 32 -> 0x7D; any other value 0.
uint8_t shapetypefordepth(int32_t bits);

// ---- shape files ----------------------------------------------------------
// Names longer than SHAPE_NAMEMAX characters are refused. A name whose last
// '.', ':', '/' or '\\' is not a '.' gets ".fsh" appended. A cached block of
// that name is reused; otherwise the file is loaded (unpacked when packed)
// and checked; a file that fails the check is freed and gives none.
inline constexpr int32_t SHAPE_NAMEMAX = 123;
MemBlock* loadshapefilecore(const char* name, uint32_t flags, int32_t report);
MemBlock* loadshapefilenodea(const char* name, uint32_t flags);
MemBlock* loadshapefilenode(const char* name, uint32_t flags);
uint8_t* loadshapefiledata(const char* name, uint32_t flags, int32_t report);
uint8_t* loadshapefilea(const char* name, uint32_t flags);
uint8_t* loadshapefile(const char* name, uint32_t flags);
// The name loadshapefilecore loads (with ".fsh" appended where due) into
// out (SHAPE_NAMEMAX + 5 bytes); false when the name is too long or null.
bool shapefilename(const char* name, char* out);

// 1 when size bytes at data are a sound shape file: the directory lies
// inside, every entry's record has its header (and rows, for pixel types)
// inside, and every attachment chain stays inside and ends.
int32_t shapefilevalid(const uint8_t* data, int32_t size);

int32_t numshapes(const uint8_t* file);
// Entry i's record, none when i >= n (compared unsigned).
uint8_t* getshape(uint8_t* file, uint32_t i);
// Entry i's tag as one 32-bit word (bytes in file order), 0 when i >= n.
void getshapetag(const uint8_t* file, uint32_t i, uint32_t* tag);
// The record of the first entry whose tag equals the first four bytes of
// the text (compared as one word), none when no entry matches.
uint8_t* findshape(uint8_t* file, const char* tag);
// As findshape; a missing tag is reported on the debug output.
uint8_t* locateshape(uint8_t* file, const char* tag);

// First palette attachment (types 0x22, 0x23, 0x24, 0x29, 0x2A, 0x2C; not
// 0x2D or 0x2E), the first hot-spot point and the comment text; none when
// the chain has none, or leaves the shape's block or loops before it.
uint8_t* getshapeclut(uint8_t* shape);
const uint8_t* getshapeclut(const uint8_t* shape);
uint8_t* getshapehotspots(uint8_t* shape);
uint8_t* getshapecomment(uint8_t* shape);
// Any first block of the chain whose whole type byte is the one given.
const uint8_t* findattachment(const uint8_t* shape, uint8_t type);

// Mirrors the shape left-right in place; centre x becomes width - centre x.
// Packed shapes and shapes of fewer than 8 bits are left unchanged.
void horizflip(uint8_t* shape);

// Entries of a palette attachment (u16 at byte 4).
int32_t clutcount(const uint8_t* clut);
