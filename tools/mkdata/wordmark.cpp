/*
 * Draws words as palette indices and turns the result into shapes. The glyphs are read once from
 * the master text file into a map, the draw functions look up each character there and paint
 * scaled blocks onto a canvas, and the canvas then becomes an 8-bit shape. Its colours come
 * separately, from a palette shape built from a colour list.
 */
#include "mkdata/wordmark.h"

#include <fstream>
#include <sstream>

#include "mkdata/writers.h"

namespace mkdata {

namespace {

constexpr uint8_t kType8 = 0x7B;
constexpr uint8_t kPaletteRGB8 = 0x24;
constexpr int32_t kAdvance = 6;  // the master's cell: 5 drawn columns and a gap

}  // namespace

// Scans for lines starting with "glyph " and takes the seven lines after each as its rows; other
// lines are skipped. A repeated key replaces the earlier glyph. error may be null.
MkGlyphs mk_master_glyphs(std::string* error) {
  MkGlyphs glyphs;
  std::ifstream in(mk_content_dir() / "fonts" / "master.txt");
  if (!in) {
    if (error) *error = "content/fonts/master.txt: cannot be read";
    return glyphs;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("glyph ", 0) != 0) continue;
    std::istringstream ss(line.substr(6));
    std::string key;
    ss >> key;
    char c = 0;
    // A key is a quoted character such as 'A' or a hex code such as 0x41. Since >> stops at
    // blanks, a space has to be given as 0x20.
    if (key.size() == 3 && key[0] == '\'') {
      c = key[1];
    } else if (key.rfind("0x", 0) == 0) {
      c = static_cast<char>(std::stoi(key, nullptr, 16));
    } else {
      continue;
    }
    MkGlyph g;
    for (auto& row : g.rows) {
      // If the file ends early, the remaining rows stay empty and draw nothing.
      if (!std::getline(in, row)) break;
    }
    glyphs[c] = g;
  }
  if (glyphs.empty() && error) *error = "content/fonts/master.txt: no glyphs";
  return glyphs;
}

MkCanvas::MkCanvas(int32_t width, int32_t height, uint8_t fillvalue)
    : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height), fillvalue) {}

// Clipping here lets words and rectangles run over the canvas edge.
void MkCanvas::set(int32_t x, int32_t y, uint8_t v) {
  if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = v;
}

// Unlike set, this does not check its arguments: x and y must lie inside the canvas.
uint8_t MkCanvas::at(int32_t x, int32_t y) const {
  return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
}

void MkCanvas::fill(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t v) {
  for (int32_t yy = y; yy < y + height; ++yy)
    for (int32_t xx = x; xx < x + width; ++xx) set(xx, yy, v);
}

int32_t mk_word_width(const std::string& word, const FontStyle& style) {
  if (word.empty()) return 0;
  const int32_t n = static_cast<int32_t>(word.size());
  // Three letters at scale 2 in bold: (3 * 6 - 1) * 2 + 1 = 35. The italic lean is not counted.
  return (n * kAdvance - 1) * style.scale + (style.bold ? 1 : 0);
}

void mk_draw_word(MkCanvas& c, const MkGlyphs& glyphs, const std::string& word, int32_t x, int32_t y,
                  const FontStyle& style, uint8_t ink) {
  const int32_t s = style.scale;
  for (size_t i = 0; i < word.size(); ++i) {
    const auto it = glyphs.find(word[i]);
    if (it == glyphs.end()) continue;
    // The position follows from the index, so a character without a glyph still takes up its cell.
    const int32_t left = x + static_cast<int32_t>(i) * kAdvance * s;
    for (int32_t gy = 0; gy < 7; ++gy) {
      const std::string& row = it->second.rows[static_cast<size_t>(gy)];
      for (int32_t gx = 0; gx < 5 && gx < static_cast<int32_t>(row.size()); ++gx) {
        if (row[static_cast<size_t>(gx)] != '#') continue;
        // Slanted letters lean one pixel per two rows from the foot up.
        const int32_t lean = style.italic ? (6 - gy) * s / 2 : 0;
        // Each '#' becomes a block of s by s pixels; bold adds one column whatever the scale.
        for (int32_t sy = 0; sy < s; ++sy)
          for (int32_t sx = 0; sx < s + (style.bold ? 1 : 0); ++sx)
            c.set(left + gx * s + sx + lean, y + gy * s + sy, ink);
      }
    }
  }
}

void mk_draw_word_centred(MkCanvas& c, const MkGlyphs& glyphs, const std::string& word, int32_t cx, int32_t cy,
                          const FontStyle& style, uint8_t ink) {
  // Halves round down: a word 35 wide starts 17 left of cx.
  mk_draw_word(c, glyphs, word, cx - mk_word_width(word, style) / 2, cy - mk_word_height(style) / 2, style, ink);
}

MkShape mk_canvas_shape(const std::string& tag, const MkCanvas& c) {
  MkShape s;
  s.tag = tag;
  s.type = kType8;
  s.width = c.w;
  s.height = c.h;
  s.rows = mk_shape_rows(kType8, c.w, c.h, [&c](int32_t x, int32_t y) { return c.at(x, y); });
  return s;
}

// Each colour is stored as red, green, blue, one byte each, so 0x0B2545 gives 0B, 25, 45; bits
// above the low 24 are dropped.
MkShape mk_palette_shape(const std::vector<uint32_t>& colours) {
  MkShape pal;
  pal.tag = "!pal";
  pal.type = kPaletteRGB8;
  pal.width = static_cast<int32_t>(colours.size());
  pal.height = 1;
  pal.centrex = static_cast<int16_t>(colours.size());  // colour count
  pal.centrey = 0;                                     // first entry
  for (uint32_t c : colours) {
    pal.rows.push_back(static_cast<uint8_t>(c >> 16));
    pal.rows.push_back(static_cast<uint8_t>(c >> 8));
    pal.rows.push_back(static_cast<uint8_t>(c));
  }
  return pal;
}

}  // namespace mkdata
