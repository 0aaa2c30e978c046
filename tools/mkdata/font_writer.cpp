/*
 * Builds the data set's fonts from one drawn master and writes each to its resource row.
 * write_fonts walks the table of rows and asks make_font for the bytes. make_font compiles the
 * master text and, for a larger scale, hands the compiled bytes to derive_font_source, which reads
 * the glyphs back out, makes them bold or slanted, softens them into 16 levels and prints them as
 * source text for a second compile. Each font starts afresh from the master file, so the rows
 * share no state.
 */
#include "mkdata/font_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "graphics/fonts.h"
#include "graphics/fontsource.h"
#include "graphics/shapes.h"
#include "shell/resfile.h"

namespace mkdata {

// The three fonts of scale 1 share one style, so each is the master as compiled. A row number must
// be a valid index into kRFFiles.
const FontRow kFontRowsWritten[7] = {
    {1, "M7.FFN", {1, false, false}},          {2, "GAMEFNT1.FFN", {2, false, false}},
    {3, "GAMEFNT2.FFN", {2, true, false}},     {156, "SMALL.FFN", {1, false, false}},
    {157, "FONT.FFN", {1, false, false}},      {271, "HUGENUMS.FFN", {4, true, false}},
    {272, "EURO10BI.FFN", {2, true, true}},
};

namespace {

namespace fs = std::filesystem;

uint32_t rd16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before its shift, because a byte of 0x80 or more moved up by
// 24 does not fit a signed int.
uint32_t rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool read_text(const fs::path& p, std::string& out) {
  std::ifstream f(p, std::ios::binary);
  // Only a failed open is reported; an empty file gives an empty text and true.
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

using Bitmap = std::vector<std::vector<int32_t>>;  // [row][column]

// Ink also marks the column to its right, so a row 1 0 0 becomes 1 1 0 0. Reading from b and not
// from out keeps the ink from running on along the row.
Bitmap embolden(const Bitmap& b) {
  Bitmap out = b;
  for (size_t r = 0; r < b.size(); ++r) {
    out[r].push_back(0);
    for (size_t c = 0; c < b[r].size(); ++c) out[r][c + 1] |= b[r][c];
  }
  return out;
}

// Rows slant right by a pixel every three rows from the bottom.
Bitmap slant(const Bitmap& b) {
  const auto h = static_cast<int32_t>(b.size());
  const int32_t extra = h > 0 ? (h - 1) / 3 : 0;
  Bitmap out;
  for (int32_t r = 0; r < h; ++r) {
    // Of 8 rows the top one moves by 7 / 3 = 2 and the bottom three by 0. extra equals the largest
    // shift, so no row writes past its end.
    const int32_t shift = (h - 1 - r) / 3;
    std::vector<int32_t> row(b[static_cast<size_t>(r)].size() + static_cast<size_t>(extra), 0);
    for (size_t c = 0; c < b[static_cast<size_t>(r)].size(); ++c) row[c + static_cast<size_t>(shift)] = b[static_cast<size_t>(r)][c];
    out.push_back(std::move(row));
  }
  return out;
}

// Scaled up by k with a one-pixel border, each pixel the share of set
// pixels in its 3 x 3 neighbourhood in 16 levels.
Bitmap soften(const Bitmap& b, int32_t k) {
  const auto h = static_cast<int32_t>(b.size()) * k, w = b.empty() ? 0 : static_cast<int32_t>(b[0].size()) * k;
  auto at = [&](int32_t y, int32_t x) {
    if (y < 0 || x < 0 || y >= h || x >= w) return 0;
    return b[static_cast<size_t>(y / k)][static_cast<size_t>(x / k)];
  };
  Bitmap out(static_cast<size_t>(h + 2), std::vector<int32_t>(static_cast<size_t>(w + 2), 0));
  for (int32_t y = -1; y <= h; ++y) {
    for (int32_t x = -1; x <= w; ++x) {
      int32_t n = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) n += at(y + dy, x + dx);
      // The middle counts twice, so that inked pixels stay strong.
      n += at(y, x) * 3;
      // n reaches 12 at most: nine pixels of the neighbourhood and three more for the middle. 12
      // gives 186 / 12 = 15 and 1 gives 21 / 12 = 1, so a pixel with any ink near it never falls
      // to 0.
      out[static_cast<size_t>(y + 1)][static_cast<size_t>(x + 1)] = std::min(15, (n * 15 + 6) / 12);
    }
  }
  return out;
}

}  // namespace

std::string derive_font_source(const std::vector<uint8_t>& f, const FontStyle& style) {
  if (f.size() < FONT_HEADER || fontvalid(f.data(), static_cast<int32_t>(f.size())) == 0) return {};
  const uint8_t* table = f.data() + rd32(f.data() + 20);
  const uint8_t* sheet = f.data() + rd32(f.data() + 28);
  if (sheet[0] != SHAPE_1) return {};
  const int32_t rowbytes = (static_cast<int32_t>(rd16(sheet + 4)) + 7) / 8;
  const uint8_t* pixels = sheet + SHAPE_HEADER;
  const int32_t k = std::max(1, style.scale);
  std::ostringstream src;
  src << "# Derived from the master: scale " << k << (style.bold ? ", bold" : "") << (style.italic ? ", italic" : "")
      << "\nbits 4\nspacing " << static_cast<int8_t>(f[18]) * k << " " << static_cast<int8_t>(f[19]) * k << "\n\n";
  const uint32_t count = rd16(f.data() + 10);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* g = table + FONT_GLYPH * i;
    const int32_t w = g[2], h = g[3], sx = static_cast<int32_t>(rd16(g + 4)), sy = static_cast<int32_t>(rd16(g + 6));
    Bitmap b(static_cast<size_t>(h), std::vector<int32_t>(static_cast<size_t>(w), 0));
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c) {
        const int32_t bit = sx + c;
        // The leftmost pixel is the top bit of its byte: bit 10 of a row lies in byte 1 and is
        // shifted down by 7 - 2 = 5.
        b[static_cast<size_t>(r)][static_cast<size_t>(c)] =
            (pixels[static_cast<size_t>(sy + r) * static_cast<size_t>(rowbytes) + static_cast<size_t>(bit >> 3)] >>
             (7 - (bit & 7))) & 1;
      }
    if (style.bold) b = embolden(b);
    if (style.italic) b = slant(b);
    const Bitmap out = soften(b, k);
    // embolden adds one source column, which is k pixels after scaling, so a bold glyph advances k
    // further. The - 1 on x and y below makes up for the border that soften puts round the glyph.
    const int32_t advance = static_cast<int8_t>(g[8]) * k + (style.bold ? k : 0);
    src << "glyph " << rd16(g) << " advance " << advance << " x " << static_cast<int8_t>(g[9]) * k - 1 << " y "
        << static_cast<int8_t>(g[10]) * k - 1 << "\n";
    for (const auto& row : out) {
      for (int32_t v : row) src << (v == 0 ? '.' : "0123456789abcdef"[v]);
      src << "\n";
    }
    src << "\n";
  }
  return src.str();
}

std::vector<uint8_t> make_font(const FontStyle& style, std::string* error) {
  std::string text;
  const fs::path master = mk_content_dir() / "fonts" / "master.txt";
  if (!read_text(master, text)) {
    if (error != nullptr) *error = "cannot read " + master.string();
    return {};
  }
  std::vector<uint8_t> font = fontfromsource(text, error);
  // Scale 1 returns here, so bold and italic have no effect on it.
  if (font.empty() || style.scale <= 1) return font;
  return fontfromsource(derive_font_source(font, style), error);
}

bool write_fonts(const MkContext& ctx) {
  for (const FontRow& r : kFontRowsWritten) {
    std::string error;
    const std::vector<uint8_t> bytes = make_font(r.style, &error);
    if (bytes.empty()) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", r.name, error.c_str());
      return false;
    }
    const int32_t big = RFRowArchive(r.row);
    const fs::path target = big != 0 ? mk_archive_staging(ctx, big) / r.name
                                     : mk_dir_path(ctx, kRFFiles[static_cast<size_t>(r.row)].location) / r.name;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (!mk_write_file(target, bytes)) return false;
  }
  return true;
}

}  // namespace mkdata
