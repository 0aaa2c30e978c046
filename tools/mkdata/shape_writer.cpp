/*
 * Packs pictures and their attachments into one little-endian byte image, and builds a set of test
 * pictures that covers many pixel and palette formats. mk_shape_rows turns a colour or index
 * function into packed rows; mk_shape_file lays out a header and a directory, then has putshape
 * append each shape, and mk_write_shape_file hands the result on for writing. All blocks grow a
 * single vector, so positions are kept as offsets, which stay good when it reallocates. Sizes and
 * links that depend on later data are patched in once that data has its place.
 */
#include "mkdata/shape_writer.h"

#include <cstdio>
#include <cstring>

#include "graphics/defaultpalette.h"
#include "graphics/shapes.h"
#include "mkdata/writers.h"

namespace mkdata {

namespace {

// Overwrites bytes that must already exist, so callers resize first. Bits above the low 16 are
// dropped.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Pads relative to the start of the vector, so in mk_shape_file the blocks are aligned by their
// file offset.
void align4(std::vector<uint8_t>& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

// The first word of a block: type in the low byte, link above it.
void putfirst(std::vector<uint8_t>& b, size_t at, uint8_t type, int64_t link) {
  // The link has 24 bits to live in; a distance of 96 is stored as 0x6000 plus the type.
  put32(b, at, type | (static_cast<uint32_t>(link) << 8));
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and ignores alpha: 0xFF8040 gives 31, 32
// and 8, packed as 0xFC08.
uint32_t to565(uint32_t c) { return ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31); }
// Green loses one more bit than in to565, so 0xFF8040 gives 31, 16 and 8, packed as 0x7E08 with
// the top bit clear.
uint32_t to555(uint32_t c) { return ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31); }

// Appends one palette colour, given as 0xAARRGGBB, in the palette's own format. An entry takes
// two, three or four bytes, and only the two four-byte formats keep alpha.
void putentry(std::vector<uint8_t>& b, uint8_t type, uint32_t c) {
  const uint8_t r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8), bl = static_cast<uint8_t>(c);
  const size_t at = b.size();
  switch (type) {
    case CLUT_RGB6: b.insert(b.end(), {static_cast<uint8_t>(r >> 2), static_cast<uint8_t>(g >> 2), static_cast<uint8_t>(bl >> 2)}); break;
    case CLUT_RGB8: b.insert(b.end(), {r, g, bl}); break;
    case CLUT_BGR15: {
      // Green stays in the middle while red and blue change places: 0x7E08 becomes 0x221F.
      const uint32_t v = to555(c);
      b.resize(at + 2);
      put16(b, at, (v & 0x3E0) | (v & 31) << 10 | (v >> 10));
      break;
    }
    case CLUT_565: b.resize(at + 2); put16(b, at, to565(c)); break;
    case CLUT_555: b.resize(at + 2); put16(b, at, to555(c)); break;
    case CLUT_ARGB: b.resize(at + 4); put32(b, at, c); break;
    // The 565 colour sits in the low half and alpha in the top byte; bits 16 to 23 stay zero.
    case CLUT_565A: b.resize(at + 4); put32(b, at, to565(c) | (c & 0xFF000000u)); break;
    default: break;
  }
}

// Appends the shape, its rows and its attachments; returns nothing, links
// are filled as each block is placed.
void putshape(std::vector<uint8_t>& b, const MkShape& s) {
  const size_t head = b.size();
  b.resize(head + SHAPE_HEADER, 0);
  b[head] = s.type;
  put16(b, head + 4, static_cast<uint32_t>(s.width));
  put16(b, head + 6, static_cast<uint32_t>(s.height));
  put16(b, head + 8, static_cast<uint16_t>(s.centrex));
  put16(b, head + 10, static_cast<uint16_t>(s.centrey));
  // Each coordinate keeps its low 12 bits, so negative ones are stored in two's complement. The
  // flags may only fill the top four bits of each half, which the coordinates leave free.
  put32(b, head + 12,
        (s.posflags & 0xF000F000u) | (static_cast<uint32_t>(s.posx) & 0xFFF) | (static_cast<uint32_t>(s.posy) & 0xFFF) << 16);
  b.insert(b.end(), s.rows.begin(), s.rows.end());
  size_t last = head;  // the block whose link points at the next one
  auto link = [&](size_t at, uint8_t type) {
    // The earlier block's type is read back from its low byte, because putfirst rewrites the whole
    // word. The new block starts with link 0 and so ends the chain until another follows.
    putfirst(b, last, b[last], static_cast<int64_t>(at) - static_cast<int64_t>(last));
    putfirst(b, at, type, 0);
    last = at;
  };
  if (s.palette.type != 0) {
    // Rows can end at any byte, so the padding must come before the offset is taken; otherwise the
    // link would point into the padding.
    align4(b);
    const size_t at = b.size();
    b.resize(at + SHAPE_HEADER, 0);
    link(at, s.palette.type);
    // This counts colours, not bytes; the size of an entry follows from the palette type.
    const auto count = static_cast<uint32_t>(s.palette.colours.size());
    put16(b, at + 4, count);
    put16(b, at + 6, 1);
    put16(b, at + 8, count);
    for (uint32_t c : s.palette.colours) putentry(b, s.palette.type, c);
  }
  if (!s.hotspots.empty()) {
    align4(b);
    const size_t at = b.size();
    b.resize(at + 8, 0);
    link(at, ATTACH_HOTSPOTS);
    for (auto [x, y] : s.hotspots) {
      const size_t p = b.size();
      b.resize(p + 8);
      put32(b, p, static_cast<uint32_t>(x));
      put32(b, p + 4, static_cast<uint32_t>(y));
    }
  }
  if (!s.comment.empty()) {
    align4(b);
    const size_t at = b.size();
    b.resize(at + 8, 0);
    link(at, ATTACH_COMMENT);
    b.insert(b.end(), s.comment.begin(), s.comment.end());
    b.push_back(0);
  }
  for (const MkShapeData& d : s.data) {
    align4(b);
    const size_t at = b.size();
    b.resize(at + SHAPE_HEADER, 0);
    link(at, d.type);
    put16(b, at + 4, d.count);
    put16(b, at + 6, d.per);
    for (float v : d.values) {
      uint32_t bits = 0;
      // The float's bit pattern is copied unchanged, then stored low byte first like the other
      // words.
      std::memcpy(&bits, &v, 4);
      const size_t p = b.size();
      b.resize(p + 4);
      put32(b, p, bits);
    }
  }
  // The next shape begins right here and does not align its own head, so this padding keeps its
  // directory offset a multiple of 4.
  align4(b);
}

}  // namespace

int32_t mk_shape_rowbytes(uint8_t type, int32_t width) { return shaperowbytesof(type, width); }

// Calls the pixel function once per pixel, row by row from the top, and packs the value by the
// format's bit depth. Bytes past the last pixel of a row stay zero, as does the whole picture for
// a depth without a case.
std::vector<uint8_t> mk_shape_rows(uint8_t type, int32_t width, int32_t height,
                                   const std::function<uint32_t(int32_t x, int32_t y)>& pixel) {
  const int32_t rowbytes = shaperowbytesof(type, width);
  const int32_t bits = shapebits(type);
  std::vector<uint8_t> rows(static_cast<size_t>(rowbytes) * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + static_cast<size_t>(y) * rowbytes;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      switch (bits) {
        case 1:
          // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1. Bits are only
          // ORed in, which relies on the rows starting as zeros.
          if (v & 1) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          break;
        // Here the left pixel of a pair takes the low nibble, the reverse of the 1-bit order:
        // value 9 at x = 3 puts 0x90 into byte 1.
        case 4: row[x >> 1] |= static_cast<uint8_t>((v & 15) << ((x & 1) * 4)); break;
        case 8: row[x] = static_cast<uint8_t>(v); break;
        case 15:
        case 16:
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        case 24:
          row[3 * x] = static_cast<uint8_t>(v);
          row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
          row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
          break;
        case 32:
          for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
          break;
        default: break;
      }
    }
  }
  return rows;
}

// Tags and the directory id are cut to four bytes, or zero-padded when shorter. The directory is
// sized for all shapes up front, so with two shapes the first one starts at 16 + 16 = 32.
std::vector<uint8_t> mk_shape_file(std::span<const MkShape> shapes, const std::string& dirid) {
  std::vector<uint8_t> b(16 + 8 * shapes.size(), 0);
  b[0] = 'S';
  b[1] = 'H';
  b[2] = 'P';
  b[3] = 'I';
  put32(b, 8, static_cast<uint32_t>(shapes.size()));
  for (size_t i = 0; i < 4 && i < dirid.size(); ++i) b[12 + i] = static_cast<uint8_t>(dirid[i]);
  for (size_t n = 0; n < shapes.size(); ++n) {
    const size_t entry = 16 + 8 * n;
    for (size_t i = 0; i < 4 && i < shapes[n].tag.size(); ++i) b[entry + i] = static_cast<uint8_t>(shapes[n].tag[i]);
    // The offset must be recorded before putshape runs, while the end of the vector is still the
    // shape's start.
    put32(b, entry + 4, static_cast<uint32_t>(b.size()));
    putshape(b, shapes[n]);
  }
  // The total size is known only after the last shape is in.
  put32(b, 4, static_cast<uint32_t>(b.size()));
  return b;
}

bool mk_write_shape_file(const std::filesystem::path& path, std::span<const MkShape> shapes, MkPack pack) {
  return mk_write_packed(path, mk_shape_file(shapes), pack, false);
}

namespace {

// Joins three neighbouring table bytes into an opaque colour; entry 2 reads bytes 6 to 8. The
// index is not checked, so it must lie within the table.
uint32_t defaultcolour(int32_t i) {
  return 0xFF000000u | static_cast<uint32_t>(defaultpalette[3 * i]) << 16 |
         static_cast<uint32_t>(defaultpalette[3 * i + 1]) << 8 | defaultpalette[3 * i + 2];
}

// A colour of the gallery's pictures: a diagonal band, a frame and a dot, so
// clipping at every edge and any misplaced row shows.
uint32_t gallerycolour(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return 0xFFFFFF;
  // Red grows by 8 a column within the bands, so they also show sideways shifts: x = 4, y = 2
  // gives 0x40A040.
  if (((x + y) / 3) % 2 == 0) return 0x20A040u + (static_cast<uint32_t>(x * 8) << 16);
  if (x == w / 2 && y == h / 2) return 0xF0F000;
  return 0x000000;
}

}  // namespace

std::vector<MkShape> mk_shape_gallery() {
  // The odd width leaves the last byte of a row partly used at 4 bits and at 1 bit a pixel.
  constexpr int32_t w = 11, h = 7;
  std::vector<MkShape> out;
  auto add = [&](const char* tag, uint8_t type, auto value) {
    MkShape s;
    s.tag = tag;
    s.type = type;
    s.width = w;
    s.height = h;
    s.centrex = w / 2;
    s.centrey = h / 2;
    s.rows = mk_shape_rows(type, w, h, value);
    out.push_back(std::move(s));
    // The pointer holds only until the next add, whose push_back may move the vector's elements;
    // finish a shape's extras before adding another.
    return &out.back();
  };
  // Indexed pictures: index 255 (and 0 at 4 bits) is the transparent one.
  auto index8 = [](int32_t x, int32_t y) -> uint32_t { return (x + y) % 5 == 0 ? 255u : static_cast<uint32_t>(32 + 3 * x + y); };
  auto index4 = [](int32_t x, int32_t y) -> uint32_t { return static_cast<uint32_t>((x + 2 * y) % 16); };
  auto colour = [](int32_t x, int32_t y) { return gallerycolour(x, y, w, h); };
  auto as16 = [&](int32_t x, int32_t y) { return to565(colour(x, y)); };
  auto as15 = [&](int32_t x, int32_t y) {
    const uint32_t c = colour(x, y);
    // Black becomes 0 with the top bit clear, while other colours have it set, so white is 0xFFFF.
    return c == 0 ? 0u : 0x8000u | to555(c);
  };

  add("P4DF", SHAPE_4, index4);
  add("P8DF", SHAPE_8, index8);
  MkShape* p = add("P822", SHAPE_8, index8);
  p->palette.type = CLUT_RGB6;
  // The default palette in reverse order, so the same indices show other colours than in "P8DF":
  // index 33 takes default entry 222.
  for (int32_t i = 0; i < 256; ++i) p->palette.colours.push_back(defaultcolour(255 - i));
  p = add("P424", SHAPE_4, index4);
  p->palette.type = CLUT_RGB8;
  for (int32_t i = 0; i < 16; ++i) p->palette.colours.push_back(0xFF000000u | static_cast<uint32_t>(i * 17) << 8 | 0x400000);
  p = add("P82A", SHAPE_8, index8);
  p->palette.type = CLUT_ARGB;
  for (int32_t i = 0; i < 256; ++i) p->palette.colours.push_back((i < 8 ? 0x20000000u : 0xFF000000u) | static_cast<uint32_t>(i) << 8 | 0x30);
  p = add("P82C", SHAPE_8, index8);
  p->palette.type = CLUT_565A;
  for (int32_t i = 0; i < 256; ++i) p->palette.colours.push_back(0xFF000000u | static_cast<uint32_t>(i) << 16 | 0x80);
  p = add("P82D", SHAPE_8, index8);
  p->palette.type = CLUT_555;
  for (int32_t i = 0; i < 256; ++i) p->palette.colours.push_back(0xFF000000u | static_cast<uint32_t>(i) | 0x4000);
  add("D15_", SHAPE_15, as15);
  add("D16_", SHAPE_16, as16);
  add("D24_", SHAPE_24, colour);
  add("D32_", SHAPE_32, [&](int32_t x, int32_t y) {
    const uint32_t c = colour(x, y);
    return (x % 4 == 3 ? 0x30000000u : 0xFF000000u) | c;  // some columns nearly transparent
  });
  add("D16A", SHAPE_16A, [&](int32_t x, int32_t y) {
    const uint32_t c = colour(x, y);
    // Alpha is full and each channel keeps its top four bits: 0x40A040 becomes 0xF4A4.
    return 0xF000u | ((c >> 20) & 15) << 8 | ((c >> 12) & 15) << 4 | ((c >> 4) & 15);
  });
  add("D42_", SHAPE_15BGR, [&](int32_t x, int32_t y) {
    const uint32_t v = as15(x, y);
    // Swaps red and blue of the 15-bit value; the mask keeps green and the top bit where they are.
    return (v & 0x83E0) | (v & 31) << 10 | ((v >> 10) & 31);
  });
  add("P4W_", SHAPE_4W, index4);
  add("P8W_", SHAPE_8W, index8);
  add("D24W", SHAPE_24W, colour);
  add("B1__", SHAPE_1, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x ^ y) & 1); });
  add("B1W_", SHAPE_1W, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 3 == 0); });
  p = add("HOTC", SHAPE_8, index8);
  p->hotspots = {{0, 0}, {5, 3}, {10, 6}};
  p->comment = "gallery shape with hot spots";
  // With y = 17 and the flags below, putshape packs this into 0x5011AFFD; the -3 is the 0xFFD at
  // its end.
  p->posx = -3;
  p->posy = 17;
  p->posflags = 0x5000A000;
  return out;
}

}  // namespace mkdata
