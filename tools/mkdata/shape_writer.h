// Shape files for the data set: each consumer describes its shapes (pixel
// rows as stored, an optional palette, hot spots and a comment) and writes
// them with mk_write_shape_file, plain or packed as its resource row asks.
// The files load back through loadshapefile and locateshape unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mkdata/pack.h"

namespace mkdata {

// A palette attachment: colours as 0xAARRGGBB, stored in the format of its
// type (0x22 6-bit triples, 0x23 15-bit with red low, 0x24 8-bit triples,
// 0x29 16-bit, 0x2A words, 0x2C 16-bit with alpha byte, 0x2D 15-bit).
struct MkShapePalette {
  uint8_t type = 0;  // 0: no palette
  std::vector<uint32_t> colours;
};

// A data attachment of a shape: a 16-byte header (type, link, entry count
// at byte 4 and values per entry at byte 6, both 16-bit) and count x per
// little-endian floats.
struct MkShapeData {
  uint8_t type = 0;
  uint16_t count = 0;
  uint16_t per = 0;
  std::vector<float> values;
};

struct MkShape {
  std::string tag;  // four characters
  uint8_t type = 0x7B;
  int32_t width = 0;
  int32_t height = 0;
  int16_t centrex = 0;
  int16_t centrey = 0;
  int32_t posx = 0;  // -2048..2047
  int32_t posy = 0;
  uint32_t posflags = 0;       // bits 12-15 and 28-31 of the position word
  std::vector<uint8_t> rows;   // height rows of shaperowbytes bytes
  MkShapePalette palette;
  std::vector<std::pair<int32_t, int32_t>> hotspots;
  std::string comment;
  std::vector<MkShapeData> data;  // linked after the comment, in this order
};

// Bytes of one stored row of a shape of that type and width.
int32_t mk_shape_rowbytes(uint8_t type, int32_t width);
// The stored rows of a shape whose pixel (x, y) has the given value: palette
// index, or the packed value of the type (0x7F: 0xRRGGBB, stored blue first;
// 1-bit rows hold the most significant bit first).
std::vector<uint8_t> mk_shape_rows(uint8_t type, int32_t width, int32_t height,
                                   const std::function<uint32_t(int32_t x, int32_t y)>& pixel);
// The file image: "SHPI", length, count, directory identifier, directory,
// then each record with its attachments linked behind it.
std::vector<uint8_t> mk_shape_file(std::span<const MkShape> shapes, const std::string& dirid = "ZBOR");
// mk_shape_file, packed as asked, written to path; false after printing why.
bool mk_write_shape_file(const std::filesystem::path& path, std::span<const MkShape> shapes, MkPack pack);

// A small gallery: one shape of every pixel type, the palette formats 0x22,
// 0x24, 0x2A, 0x2C and 0x2D, hot spots and a comment.
std::vector<MkShape> mk_shape_gallery();

}  // namespace mkdata
