// Wordmarks for the generated shapes: words drawn in the game's fonts onto
// an 8-bit canvas of palette indices.
//
// The letters are the fonts' master drawings (content/fonts/master.txt,
// 5 x 7 glyphs, advance 6) drawn at one of the game fonts' styles (scale
// and bold, as font_writer derives the larger fonts), so a wordmark reads
// like the texts the game prints beside it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mkdata/font_writer.h"
#include "mkdata/shape_writer.h"

namespace mkdata {

struct MkGlyph {
  std::array<std::string, 7> rows;  // '#' set, '.' clear
};
using MkGlyphs = std::map<char, MkGlyph>;

// The master drawings; empty with error set when the file cannot be read.
MkGlyphs mk_master_glyphs(std::string* error);

// An 8-bit picture; pixels outside it are ignored when set.
struct MkCanvas {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> px;
  MkCanvas(int32_t width, int32_t height, uint8_t fill);
  void set(int32_t x, int32_t y, uint8_t v);
  uint8_t at(int32_t x, int32_t y) const;
  void fill(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t v);
};

// Width in pixels of a word in the style (the last letter's gap left out).
int32_t mk_word_width(const std::string& word, const FontStyle& style);
// Height in pixels of a line of the style.
inline int32_t mk_word_height(const FontStyle& style) { return 7 * style.scale; }
// Draws the word with its top-left corner at (x, y); characters without a
// drawing leave their cell empty.
void mk_draw_word(MkCanvas& c, const MkGlyphs& glyphs, const std::string& word, int32_t x, int32_t y,
                  const FontStyle& style, uint8_t ink);
// The word centred on the point (cx, cy).
void mk_draw_word_centred(MkCanvas& c, const MkGlyphs& glyphs, const std::string& word, int32_t cx, int32_t cy,
                          const FontStyle& style, uint8_t ink);

// The canvas as an 8-bit shape (type 0x7B) with the tag.
MkShape mk_canvas_shape(const std::string& tag, const MkCanvas& c);
// A palette shape "!pal" (8-bit triples, type 0x24) of the colours
// 0xRRGGBB from entry 0.
MkShape mk_palette_shape(const std::vector<uint32_t>& colours);

}  // namespace mkdata
