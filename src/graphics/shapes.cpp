/*
 * Reads, checks and edits shape records and shape files as plain bytes. loadshapefilecore
 * completes the name, takes a cached block or loads the file, and hands it out only after
 * shapefilevalid has walked each directory entry and its attachment chain. numshapes, getshape and
 * findshape use the stored count and offsets without checking them against the block size, so they
 * need a file that passed that check. The attachment finders share walkchain, which tests every
 * link again. Row sizes come from shaperowbytesof for checking, flipping and drawing alike, so a
 * change there affects them all.
 */
#include "graphics/shapes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "cmn/monomem.h"
#include "cmn/wholefile.h"

namespace {

// Bits per pixel by the low seven bits of a type byte.
constexpr std::array<uint8_t, 128> makebits() {
  // Types left at 0 have no pixel size: blockfits then checks only their header, and ispalette
  // rejects them.
  std::array<uint8_t, 128> t{};
  t[SHAPE_1] = 1;
  t[SHAPE_4] = 4;
  t[SHAPE_8] = 8;
  t[SHAPE_15] = 15;
  t[SHAPE_16] = 16;
  t[SHAPE_24] = 24;
  t[SHAPE_32] = 32;
  t[SHAPE_16A] = 16;
  t[SHAPE_15BGR] = 15;
  t[SHAPE_4W] = 4;
  t[SHAPE_8W] = 8;
  t[SHAPE_24W] = 24;
  t[SHAPE_1W] = 1;
  t[CLUT_RGB6] = 24;
  // Entered as 16 where CLUT_555 has 15; shapestoredbits makes both two bytes an entry.
  t[CLUT_BGR15] = 16;
  t[CLUT_RGB8] = 24;
  t[CLUT_565] = 16;
  t[CLUT_ARGB] = 32;
  t[CLUT_565A] = 32;
  t[CLUT_555] = 15;
  t[CLUT_ARGB2] = 32;
  return t;
}
constexpr std::array<uint8_t, 128> kBits = makebits();

// Real chains hold a palette, hot spots and a comment; a longer one is taken
// for a loop.
constexpr int32_t kMaxChain = 64;

// Built byte by byte, so neither alignment nor host byte order matters. The top byte is widened to
// unsigned first because shifting it into bit 31 of an int could overflow.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t le16s(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// The range test comes first and keeps the table index below 128.
bool ispalette(uint8_t type) { return type >= CLUT_RGB6 && type <= CLUT_ARGB2 && kBits[type] != 0; }

// Bytes of a block's header: hot spots and comments have a first word and
// four unread bytes before their data, everything else a full shape header.
int32_t headerbytes(uint8_t type) {
  return type == ATTACH_HOTSPOTS || type == ATTACH_COMMENT || type == ATTACH_PALANIM ? 8 : SHAPE_HEADER;
}

// A block at offset off of a size-byte image: its header inside, and for
// unpacked types with pixels (shapes and palettes) its rows too.
bool blockfits(const uint8_t* data, int64_t size, int64_t off) {
  // The first four bytes hold the type and the link, so they must be inside before the type can be
  // read to learn the header size.
  if (off < 0 || off + 4 > size) return false;
  const uint8_t type = data[off];
  if (off + headerbytes(type) > size) return false;
  const uint8_t* b = data + off;
  if (type == ATTACH_COMMENT) {
    // The text is read as a string: it must end inside the block.
    return std::memchr(b + 8, 0, static_cast<size_t>(size - off - 8)) != nullptr;
  }
  // The length of packed data does not follow from width and height, so only the header is checked
  // for it.
  if ((type & SHAPE_PACKED) != 0 || kBits[type] == 0) return true;
  const int32_t width = shapewidth(b);
  const int32_t height = shapeheight(b);
  if (width < 0 || height < 0) return false;
  // 64-bit, since 32767 x 32767 pixels of 4 bytes exceed a signed 32-bit value.
  int64_t rows = static_cast<int64_t>(shaperowbytesof(type, width)) * height;
  // The count shares bytes 4 and 5 with the width, so a CLUT_RGB8 of 256 entries needs 768 bytes
  // even when its height is 0.
  if (ispalette(type)) {
    // The converters read the entry count of the header, whatever the height.
    rows = std::max<int64_t>(rows, static_cast<int64_t>(clutcount(b)) * (shapestoredbits(type) / 8));
  }
  return off + SHAPE_HEADER + rows <= size;
}

// Walks the chain of the block at off: every block fits, the chain ends
// within kMaxChain links.
bool chainvalid(const uint8_t* data, int64_t size, int64_t off) {
  for (int32_t n = 0; n <= kMaxChain; ++n) {
    if (!blockfits(data, size, off)) return false;
    // Read only after blockfits has accepted the block. A link may be negative; an offset that
    // falls below 0 is refused on the next round.
    const int32_t link = shapelink(data + off);
    if (link == 0) return true;
    off += link;
  }
  return false;
}

// The walk of a finder: from the shape through its links, bounded by the
// block that holds the shape when there is one.
template <typename Match>
const uint8_t* walkchain(const uint8_t* shape, Match match) {
  if (shape == nullptr) return nullptr;
  const uint8_t* lo = nullptr;
  const uint8_t* hi = nullptr;
  // When no block is found for the shape, only the limit on the number of links bounds the walk.
  if (const MemBlock* node = findblockanywhere(shape)) {
    lo = static_cast<const uint8_t*>(blockaddress(node));
    hi = lo + blocknodesize(node);
  }
  const uint8_t* b = shape;
  for (int32_t n = 0; n <= kMaxChain; ++n) {
    if (lo != nullptr && (b < lo || hi - b < 4)) return nullptr;
    // The shape itself is tested before any link is followed, and a block that matches ends the
    // walk without its own link being read.
    if (match(b[0])) return b;
    const int32_t link = shapelink(b);
    if (link == 0) return nullptr;
    // Compares distances instead of forming a pointer outside the block. A link exactly to the end
    // passes here and is stopped by the four-byte test on the next round.
    if (lo != nullptr && (link < lo - b || link > hi - b)) return nullptr;
    b += link;
  }
  return nullptr;
}

// A tag shorter than four characters is padded with zero bytes, so "AB" matches only an entry
// stored as 41 42 00 00; characters after the fourth are ignored.
uint32_t tagword(const char* tag) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && tag[i] != '\0'; ++i) bytes[i] = static_cast<uint8_t>(tag[i]);
  return le32(bytes);
}

}  // namespace

uint8_t shapetype(const uint8_t* shape) { return shape[0]; }
// The signed shift drops the type byte and extends the sign: bytes 7B 10 00 00 give 16, and 7B F0
// FF FF give -16.
int32_t shapelink(const uint8_t* shape) { return static_cast<int32_t>(le32(shape)) >> 8; }
int32_t shapewidth(const uint8_t* shape) { return le16s(shape + 4); }
int32_t shapeheight(const uint8_t* shape) { return le16s(shape + 6); }
int32_t shapecentrex(const uint8_t* shape) { return le16s(shape + 8); }
int32_t shapecentrey(const uint8_t* shape) { return le16s(shape + 10); }
uint32_t shapeposition(const uint8_t* shape) { return le32(shape + 12); }

int32_t shapeposx(const uint8_t* shape) {
  // Moves bit 11 up to the sign bit and back, so the word 0x00100FFE reads as x = -2 and, in
  // shapeposy, y = 16.
  return static_cast<int32_t>(shapeposition(shape) << 20) >> 20;
}

int32_t shapeposy(const uint8_t* shape) {
  // The left shift pushes out the upper flag nibble, and the right shift drops the lower one
  // together with x.
  return static_cast<int32_t>(shapeposition(shape) << 4) >> 20;
}

void setshapecentre(uint8_t* shape, int32_t x, int32_t y) {
  shape[8] = static_cast<uint8_t>(x);
  shape[9] = static_cast<uint8_t>(x >> 8);
  shape[10] = static_cast<uint8_t>(y);
  shape[11] = static_cast<uint8_t>(y >> 8);
}

void setshapeposition(uint8_t* shape, int32_t x, int32_t y) {
  // A value outside -2048..2047 wraps: 2048 reads back as -2048.
  uint32_t pos = shapeposition(shape) & 0xF000F000u;
  pos |= static_cast<uint32_t>(x) & 0xFFFu;
  pos |= (static_cast<uint32_t>(y) & 0xFFFu) << 16;
  for (int i = 0; i < 4; ++i) shape[12 + i] = static_cast<uint8_t>(pos >> (8 * i));
}

// The packed bit is masked off, so a packed shape reports the depth of its unpacked form.
int32_t shapebits(uint8_t type) { return kBits[type & 0x7F]; }

int32_t shapestoredbits(uint8_t type) {
  const int32_t bits = shapebits(type);
  return bits == 15 ? 16 : bits;
}

int32_t shaperowbytesof(uint8_t type, int32_t width) {
  if (type == SHAPE_8) return width;
  const int64_t bits = static_cast<int64_t>(width) * shapestoredbits(type);
  // Types 0x40 to 0x4F pad rows to 16 bits, the others to whole bytes. Five 4-bit pixels are 20
  // bits: 3 bytes as SHAPE_4, 4 bytes as SHAPE_4W.
  const int64_t unit = (type >= 0x40 && type <= 0x4F) ? 16 : 8;
  return static_cast<int32_t>((bits + unit - 1) / unit * unit / 8);
}

int32_t shaperowbytes(const uint8_t* shape) { return shaperowbytesof(shapetype(shape), shapewidth(shape)); }

uint8_t shapetypefordepth(int32_t bits) {
  switch (bits) {
    case 1: return SHAPE_1;
    case 4: return SHAPE_4;
    case 8: return SHAPE_8;
    case 15: return SHAPE_15;
    case 16: return SHAPE_16;
    case 24: return SHAPE_24;
    case 32: return SHAPE_32;
    default: return 0;
  }
}

int32_t clutcount(const uint8_t* clut) { return clut[4] | clut[5] << 8; }

// ---- shape files ------------------------------------------------------------

bool shapefilename(const char* name, char* out) {
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  // The limit leaves room in a buffer of SHAPE_NAMEMAX + 5 bytes for ".fsh" and its terminator.
  if (length > static_cast<size_t>(SHAPE_NAMEMAX)) return false;
  std::memcpy(out, name, length + 1);
  bool extension = false;
  // Searched from the end so that a dot in a directory name does not count: "art.v2/menu" becomes
  // "art.v2/menu.fsh".
  for (size_t i = length; i-- > 0;) {
    const char c = name[i];
    if (c == '.') {
      extension = true;
      break;
    }
    if (c == ':' || c == '/' || c == '\\') break;
  }
  if (!extension) std::memcpy(out + length, ".fsh", 5);
  return true;
}

int32_t shapefilevalid(const uint8_t* data, int32_t size) {
  if (data == nullptr || size < 16) return 0;
  const int32_t n = static_cast<int32_t>(le32(data + 8));
  // The directory is 16 bytes and then 8 for each entry, a tag and an offset; three entries need
  // 40 bytes. The product is 64-bit so that a huge count cannot wrap past the test.
  if (n < 0 || 16 + 8 * static_cast<int64_t>(n) > size) return 0;
  for (int32_t i = 0; i < n; ++i) {
    // Kept unsigned while widening, so an offset with the top bit set is too large instead of
    // negative.
    const int64_t off = le32(data + 16 + 8 * i + 4);
    if (!chainvalid(data, size, off)) return 0;
  }
  return 1;
}

MemBlock* loadshapefilecore(const char* name, uint32_t flags, int32_t report) {
  char path[SHAPE_NAMEMAX + 5];
  if (!shapefilename(name, path)) return nullptr;
  if (MemBlock* cached = restoreblock(path)) {
    // A cached block of the name may have come through another loader.
    if (shapefilevalid(static_cast<const uint8_t*>(blockaddress(cached)), blocknodesize(cached)) != 0) return cached;
    // A cached block that fails goes to cacheblock instead of being freed, and no message is
    // written even when report is set.
    cacheblock(cached, 0);
    return nullptr;
  }
  MemBlock* block = loadfilepackcore(path, flags, report);
  if (block == nullptr) return nullptr;
  if (shapefilevalid(static_cast<const uint8_t*>(blockaddress(block)), blocknodesize(block)) == 0) {
    if (report != 0) {
      char text[SHAPE_NAMEMAX + 64];
      std::snprintf(text, sizeof text, "loadshapefile - BAD SHAPE FILE '%s'\n", path);
      monowrite(text);
    }
    freeblocknode(block);
    // Called whatever report says; that flag controls only the text above.
    reportloadproblem(path, "refused: not a shape file");
    return nullptr;
  }
  return block;
}

MemBlock* loadshapefilenodea(const char* name, uint32_t flags) { return loadshapefilecore(name, flags, 0); }
MemBlock* loadshapefilenode(const char* name, uint32_t flags) { return loadshapefilecore(name, flags, 1); }

uint8_t* loadshapefiledata(const char* name, uint32_t flags, int32_t report) {
  MemBlock* block = loadshapefilecore(name, flags, report);
  return block != nullptr ? static_cast<uint8_t*>(blockaddress(block)) : nullptr;
}

uint8_t* loadshapefilea(const char* name, uint32_t flags) { return loadshapefiledata(name, flags, 0); }
uint8_t* loadshapefile(const char* name, uint32_t flags) { return loadshapefiledata(name, flags, 1); }

int32_t numshapes(const uint8_t* file) { return file != nullptr ? static_cast<int32_t>(le32(file + 8)) : 0; }

uint8_t* getshape(uint8_t* file, uint32_t i) {
  // The unsigned comparison also turns away an index made from a negative number.
  if (file == nullptr || i >= static_cast<uint32_t>(numshapes(file))) return nullptr;
  return file + le32(file + 16 + 8 * i + 4);
}

void getshapetag(const uint8_t* file, uint32_t i, uint32_t* tag) {
  if (tag == nullptr) return;
  *tag = (file != nullptr && i < static_cast<uint32_t>(numshapes(file))) ? le32(file + 16 + 8 * i) : 0;
}

uint8_t* findshape(uint8_t* file, const char* tag) {
  if (file == nullptr || tag == nullptr) return nullptr;
  const uint32_t word = tagword(tag);
  const int32_t n = numshapes(file);
  for (int32_t i = 0; i < n; ++i) {
    if (le32(file + 16 + 8 * i) == word) return file + le32(file + 16 + 8 * i + 4);
  }
  return nullptr;
}

uint8_t* locateshape(uint8_t* file, const char* tag) {
  uint8_t* shape = findshape(file, tag);
  if (shape == nullptr && file != nullptr && tag != nullptr) {
    const MemBlock* node = findblockanywhere(file);
    // One byte longer than the name field and zeroed, so a name that fills the field still ends.
    char blockname_[MEM_NAMELEN + 1] = {};
    if (node != nullptr) std::memcpy(blockname_, blockname(node), MEM_NAMELEN);
    char text[128];
    std::snprintf(text, sizeof text, "locateshape - '%-4.4s' SHAPE NOT FOUND\n [SHAPEFILE '%s']\n", tag, blockname_);
    monowrite(text);
  }
  return shape;
}

const uint8_t* findattachment(const uint8_t* shape, uint8_t type) {
  return walkchain(shape, [type](uint8_t t) { return t == type; });
}

const uint8_t* getshapeclut(const uint8_t* shape) {
  return walkchain(shape, [](uint8_t t) {
    return t == CLUT_RGB6 || t == CLUT_BGR15 || t == CLUT_RGB8 || t == CLUT_565 || t == CLUT_ARGB || t == CLUT_565A;
  });
}

uint8_t* getshapeclut(uint8_t* shape) {
  return const_cast<uint8_t*>(getshapeclut(static_cast<const uint8_t*>(shape)));
}

uint8_t* getshapehotspots(uint8_t* shape) {
  const uint8_t* b = findattachment(shape, ATTACH_HOTSPOTS);
  return b != nullptr ? const_cast<uint8_t*>(b) + 8 : nullptr;
}

uint8_t* getshapecomment(uint8_t* shape) {
  const uint8_t* b = findattachment(shape, ATTACH_COMMENT);
  return b != nullptr ? const_cast<uint8_t*>(b) + 8 : nullptr;
}

void horizflip(uint8_t* shape) {
  if (shape == nullptr) return;
  const uint8_t type = shapetype(shape);
  // Pixels are swapped as whole bytes in fixed-size rows, which packed data and shapes with
  // several pixels to a byte do not offer.
  if ((type & SHAPE_PACKED) != 0 || shapebits(type) < 8) return;
  // Between 1 and 4 bytes here, so tmp holds any pixel.
  const int32_t b = shapestoredbits(type) / 8;
  const int32_t width = shapewidth(shape);
  const int32_t height = shapeheight(shape);
  if (width <= 0 || height <= 0) return;
  const int32_t step = shaperowbytes(shape);
  uint8_t* row = shapepixels(shape);
  uint8_t tmp[4];
  for (int32_t y = 0; y < height; ++y, row += step) {
    // Swaps inward from both ends; for a width of 5 these are 0 with 4 and 1 with 3, and the
    // middle pixel stays. Padding after the last pixel is not moved.
    for (int32_t l = 0, r = width - 1; l < r; ++l, --r) {
      std::memcpy(tmp, row + l * b, b);
      std::memcpy(row + l * b, row + r * b, b);
      std::memcpy(row + r * b, tmp, b);
    }
  }
  setshapecentre(shape, width - shapecentrex(shape), shapecentrey(shape));
}
