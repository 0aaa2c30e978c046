/*
 * Draws the GUI's shape files and writes them to their resource rows. The pointer and the letters
 * come from text drawings in the content directory; the ice texture, the mouse picture and the
 * slot lights are computed from constants, so they need no input. Each drawing function describes
 * its picture as a function from a pixel position to a value, which mk_shape_rows turns into
 * stored rows. write_gui reads the sources, calls the drawing functions and passes their shapes to
 * write_row_shapes, stopping at the first failure.
 */
#include "mkdata/gui_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mkdata/menuio_writer.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

// These are indexes into kRFFiles, which supplies the file name and the location; the quoted names
// here are only for the reader.
constexpr int32_t kPointerRow = 17;  // "MOUSE.FSH"
constexpr int32_t kButtonBankRow = 6;  // "MENUIO.FSH"
constexpr int32_t kCaptionRow = 15;  // "ALPHA26.FSH"
constexpr int32_t kLettersRow = 16;  // "A__Z.FSH"
constexpr int32_t kTextureRow = 19;  // "ICETEXT.FSH"
constexpr int32_t kLettersOtherRow = 306;  // "A__ZF.FSH"
constexpr int32_t kConfigBankRow = 110;    // "CFIGSTUF.FSH"
constexpr int32_t kLightBankRow = 149;     // "LIT.FSH"

using Glyph = std::array<uint8_t, 8>;  // rows, bit 7 the left column

// The glyphs of 'A'..'Z' in the font source ("glyph 'A' ..." then eight
// rows of '.' and '#').
bool glyphs_az(const std::string& font, std::array<Glyph, 26>& out, std::string* error) {
  std::istringstream in(font);
  std::string line;
  std::array<bool, 26> found{};
  while (std::getline(in, line)) {
    // The length is tested first, so that line[8], the closing quote, exists. Lines that are not a
    // header of a capital letter are skipped, which also passes over the rows of other glyphs.
    if (line.size() < 9 || line.compare(0, 7, "glyph '") != 0 || line[8] != '\'') continue;
    const char c = line[7];
    if (c < 'A' || c > 'Z') continue;
    Glyph g{};
    // The eight lines after a header are taken as rows whatever they hold. A short or absent row
    // leaves blank pixels, and "#.#" gives 0x80 | 0x20 = 0xA0. A letter drawn twice keeps its last
    // drawing.
    for (int32_t r = 0; r < 8; ++r) {
      std::string row;
      if (!std::getline(in, row)) break;
      for (size_t x = 0; x < 8 && x < row.size(); ++x) {
        if (row[x] == '#') g[static_cast<size_t>(r)] |= static_cast<uint8_t>(0x80 >> x);
      }
    }
    out[static_cast<size_t>(c - 'A')] = g;
    found[static_cast<size_t>(c - 'A')] = true;
  }
  for (int32_t i = 0; i < 26; ++i) {
    if (!found[static_cast<size_t>(i)]) {
      if (error != nullptr) *error = std::string("no glyph for ") + static_cast<char>('A' + i);
      return false;
    }
  }
  return true;
}

// Positions outside the 8 x 8 cell read as blank, so the letter functions may probe beyond a glyph
// without checks of their own.
bool bit(const Glyph& g, int32_t x, int32_t y) {
  return x >= 0 && x < 8 && y >= 0 && y < 8 && (g[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
}

// The glyph's used columns (at least one).
void columns(const Glyph& g, int32_t& first, int32_t& last) {
  // The start values cannot come from a real column, so last < first after the scan means that the
  // glyph has no ink. It then gets columns 0 to 3, a blank four columns wide.
  first = 8, last = -1;
  for (int32_t x = 0; x < 8; ++x) {
    for (int32_t y = 0; y < 8; ++y) {
      if (bit(g, x, y)) first = std::min(first, x), last = std::max(last, x);
    }
  }
  if (last < first) first = 0, last = 3;
}

bool write_row_shapes(const MkContext& ctx, int32_t row, const std::vector<MkShape>& shapes) {
  const FileEntry& entry = kRFFiles[static_cast<size_t>(row)];
  // A row that belongs to an archive is staged as a loose file under that archive's number; 0
  // means that the file goes straight to its own directory.
  const int32_t big = RFRowArchive(row);
  const fs::path target =
      big != 0 ? mk_archive_staging(ctx, big) / entry.name : mk_dir_path(ctx, entry.location) / entry.name;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  return mk_write_shape_file(target, shapes, MkPack::none);
}

// 0xAARRGGBB of one drawing character; false for an unknown one.
bool pixelof(char c, uint32_t& out) {
  // The top byte is alpha: a space is fully clear, and '-' is black at 0x40 of 0xFF, about a
  // quarter opaque.
  switch (c) {
    case ' ': out = 0x00000000; return true;
    case '#': out = 0xFF000000; return true;
    case '.': out = 0xFFF4F8FC; return true;
    case ':': out = 0xFFB4CCE4; return true;
    case '-': out = 0x40000000; return true;
    default: return false;
  }
}

}  // namespace

// Lines up to the first "---" are free text and are skipped; the rest are pixel rows. out is
// assigned only after every check has passed, so a failed call leaves it as it was.
bool mk_pointer_shape(const std::string& drawing, MkShape& out, std::string* error) {
  std::istringstream in(drawing);
  std::string line;
  bool started = false;
  std::vector<std::string> rows;
  while (std::getline(in, line)) {
    // The carriage return has to go before the test for "---", which compares the whole line, and
    // it would otherwise count as an unknown pixel.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!started) {
      started = line == "---";
      continue;
    }
    rows.push_back(line);
  }
  while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos) rows.pop_back();
  // The longest row sets the width, and spaces at its end count. Only blank rows at the bottom
  // were dropped; those at the top stay and keep the picture's place.
  size_t width = 0;
  for (const std::string& r : rows) width = std::max(width, r.size());
  if (!started || rows.empty() || width == 0 || width > 64 || rows.size() > 64) {
    if (error != nullptr) *error = "the pointer drawing needs \"---\" and 1 to 64 rows of 1 to 64 pixels";
    return false;
  }
  // Every character is checked here because the drawing step below ignores the result of pixelof.
  for (size_t y = 0; y < rows.size(); ++y) {
    for (char c : rows[y]) {
      uint32_t v = 0;
      if (!pixelof(c, v)) {
        if (error != nullptr) *error = "unknown pointer pixel '" + std::string(1, c) + "' in row " + std::to_string(y);
        return false;
      }
    }
  }
  out = MkShape{};
  out.tag = "PTR0";
  out.type = 0x7D;
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(rows.size());
  out.rows = mk_shape_rows(out.type, out.width, out.height, [&](int32_t x, int32_t y) {
    const std::string& r = rows[static_cast<size_t>(y)];
    uint32_t v = 0;
    // Rows shorter than the width are filled up with clear pixels.
    if (static_cast<size_t>(x) < r.size()) pixelof(r[static_cast<size_t>(x)], v);
    return v;
  });
  return true;
}

bool mk_title_letters(const std::string& font, uint32_t rim, std::vector<MkShape>& out, std::string* error) {
  std::array<Glyph, 26> glyphs{};
  if (!glyphs_az(font, glyphs, error)) return false;
  constexpr int32_t kScale = 4, kBorder = 6;
  out.clear();
  for (int32_t i = 0; i < 26; ++i) {
    const Glyph& g = glyphs[static_cast<size_t>(i)];
    int32_t first = 0, last = 0;
    columns(g, first, last);
    MkShape s;
    const char c = static_cast<char>('A' + i);
    s.tag = std::string{c, c, '3', '3'};
    s.type = 0x7D;
    // A letter inked in columns 1 to 5 is 5 * 4 + 12 = 32 pixels wide and 8 * 4 + 12 = 44 high.
    // The border of 6 holds the rim, which reaches 3 pixels from the face, and leaves 3 clear
    // pixels outside it.
    s.width = (last - first + 1) * kScale + 2 * kBorder;
    s.height = 8 * kScale + 2 * kBorder;
    s.rows = mk_shape_rows(s.type, s.width, s.height, [&](int32_t x, int32_t y) -> uint32_t {
      auto face = [&](int32_t px, int32_t py) {
        const int32_t gx = px - kBorder, gy = py - kBorder;
        // Division rounds towards zero, so without this test gx = -1 would give column 0 and the
        // face would grow into the border.
        if (gx < 0 || gy < 0) return false;
        return bit(g, first + gx / kScale, gy / kScale);
      };
      if (face(x, y)) return 255;  // cut out: the texture shows here
      for (int32_t dy = -3; dy <= 3; ++dy) {
        for (int32_t dx = -3; dx <= 3; ++dx) {
          // The rim takes the pixels within a disc of radius 3 round the face: an offset of (2, 2)
          // counts with 8, one of (3, 1) does not with 10. The mask and the OR make the given rim
          // colour opaque whatever its top byte holds.
          if (dx * dx + dy * dy <= 9 && face(x + dx, y + dy)) return dy > 0 ? 0xFF000000u | (rim & 0xFFFFFF) : 0xFFE8F0FFu;
        }
      }
      return 0;
    });
    out.push_back(s);
  }
  return true;
}

bool mk_caption_letters(const std::string& font, std::vector<MkShape>& out, std::string* error) {
  std::array<Glyph, 26> glyphs{};
  if (!glyphs_az(font, glyphs, error)) return false;
  constexpr int32_t kScale = 2;
  out.clear();
  for (int32_t i = 0; i < 26; ++i) {
    const Glyph& g = glyphs[static_cast<size_t>(i)];
    int32_t first = 0, last = 0;
    columns(g, first, last);
    MkShape s;
    const char c = static_cast<char>('A' + i);
    s.tag = std::string{c, c, '2', '6'};
    s.type = 0x78;
    // The two extra columns fall past the last inked column and stay 0, which leaves a gap at the
    // right of each letter. Columns 1 to 5 give 5 * 2 + 2 = 12 pixels.
    s.width = (last - first + 1) * kScale + 2;
    s.height = 8 * kScale;
    s.rows = mk_shape_rows(s.type, s.width, s.height, [&](int32_t x, int32_t y) -> uint32_t {
      if (!bit(g, first + x / kScale, y / kScale)) return 0;
      return y < 5 ? 0xFFFFu : y < 11 ? 0xC618u : 0x8410u;  // three greys, lit from above
    });
    out.push_back(s);
  }
  return true;
}

MkShape mk_ice_texture() {
  MkShape s;
  s.tag = "IC01";
  s.type = 0x7D;  // opaque 32 bits; the GUI converts it to the screen's depth
  s.width = 64;
  s.height = 64;
  s.rows = mk_shape_rows(s.type, s.width, s.height, [](int32_t x, int32_t y) -> uint32_t {
    // The noise is a hash of the position in wrapping unsigned arithmetic, so each run draws the
    // same texture.
    const uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    // Streaks lie where x + 2y is a multiple of 21: at x = 21 in row 0 and x = 19 in row 1, so
    // they lean left on the way down. The sums below peak at 213, 239 and 250, within the limit of
    // 255.
    const int32_t streak = ((x + 2 * y) % 21 == 0) ? 40 : 0;
    const int32_t r = std::min(150 + static_cast<int32_t>(h % 24) + streak, 255);
    const int32_t g = std::min(200 + static_cast<int32_t>(h % 20) + streak / 2, 255);
    const int32_t b = std::min(235 + static_cast<int32_t>(h % 16), 255);
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
  });
  return s;
}

// The picture is painted as colour numbers into px, later parts covering earlier ones, and turned
// into 16-bit pixels only at the end. The order of the drawing steps therefore matters.
MkShape mk_mouse_picture() {
  enum : uint8_t { kBlue, kRim, kBody, kOutline, kButton, kRule };
  // The order must match the enum above, whose values index this table.
  const std::array<uint32_t, 6> colours = {0x0000AA, 0x8090C0, 0xC8CCD4, 0x202430, 0x9AA0AC, 0xF0C83C};
  const int32_t w = kMousePictureWidth, h = kMousePictureHeight;
  std::vector<uint8_t> px(static_cast<size_t>(w * h), kBlue);
  auto set = [&](int32_t x, int32_t y, uint8_t v) {
    // Pixels outside the picture are dropped, so a drawing step cannot write beyond px.
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = v;
  };
  // Both corners are included: rows 0 to 1 make a line two pixels thick.
  auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) set(x, y, v);
  };
  // A two-pixel rim.
  fill(0, 0, w - 1, 1, kRim);
  fill(0, h - 2, w - 1, h - 1, kRim);
  fill(0, 0, 1, h - 1, kRim);
  fill(w - 2, 0, w - 1, h - 1, kRim);
  // The body: an ellipse centred at (206, 140), 46 by 60, outlined, clear of
  // the dialog's swap button (x 14-154, y 183-209 of the picture); the two
  // buttons its upper part, split down the middle.
  constexpr int32_t cx = 206, cy = 140, rx = 46, ry = 60, buttonsend = 116;
  for (int32_t y = cy - ry - 2; y <= cy + ry + 2; ++y) {
    for (int32_t x = cx - rx - 2; x <= cx + rx + 2; ++x) {
      const int64_t dx = x - cx, dy = y - cy;
      // The ellipse equation multiplied by rx² * ry², which avoids fractions. At dy = 0, dx = 46
      // gives exactly edge and is still body; dx = 47 fails that test but passes the outer one,
      // whose radii are 2 larger, and becomes outline.
      const int64_t inner = dx * dx * ry * ry + dy * dy * rx * rx;
      const int64_t edge = static_cast<int64_t>(rx) * rx * ry * ry;
      const int64_t outer = dx * dx * (ry + 2) * (ry + 2) + dy * dy * (rx + 2) * (rx + 2);
      const int64_t outeredge = static_cast<int64_t>(rx + 2) * (rx + 2) * (ry + 2) * (ry + 2);
      if (inner <= edge) {
        set(x, y, y < buttonsend ? kButton : kBody);
      } else if (outer <= outeredge) {
        set(x, y, kOutline);
      }
    }
  }
  // These dividing lines come after the ellipse, which would paint over them.
  fill(cx - rx, buttonsend, cx + rx, buttonsend + 1, kOutline);
  fill(cx - 1, cy - ry, cx, buttonsend, kOutline);
  // The cable, up from the top of the body.
  fill(cx - 1, 48, cx, cy - ry - 2, kOutline);
  // Each button's rule to its label: up from the button, then along the
  // label's lower edge.
  fill(180, 86, 181, 100, kRule);
  fill(17, 86, 181, 87, kRule);
  fill(230, 43, 231, 100, kRule);
  // Both rules run three rows below the last row of their label: 83 to 86 on the left, 40 to 43 on
  // the right.
  fill(157, 43, 277, 44, kRule);
  MkShape s;
  s.tag = "MS01";
  s.type = 0x78;
  s.width = w;
  s.height = h;
  s.rows = mk_shape_rows(s.type, w, h, [&](int32_t x, int32_t y) {
    const uint32_t c = colours[px[static_cast<size_t>(y * w + x)]];
    // Keeps the top 5, 6 and 5 bits of red, green and blue. The yellow 0xF0C83C gives 30, 50 and
    // 7, packed as 0xF647.
    return (c >> 19 & 31) << 11 | (c >> 10 & 63) << 5 | (c >> 3 & 31);
  });
  return s;
}

std::vector<MkShape> mk_slot_lights() {
  // Lamp colours, dark to bright.
  constexpr uint32_t kLamp[4] = {0xFF383838, 0xFF1C5A1C, 0xFF2CB42C, 0xFFE8F060};
  constexpr uint32_t kRim = 0xFF101010;
  constexpr int32_t n = kSlotLightSize;
  std::vector<MkShape> out;
  for (int32_t k = 0; k < 4; ++k) {
    MkShape s;
    s.tag = "LT0" + std::to_string(k + 1);
    s.type = 0x7D;
    s.width = n;
    s.height = n;
    s.rows = mk_shape_rows(s.type, n, n, [&](int32_t x, int32_t y) -> uint32_t {
      // Distances in half pixels from the centre (n - 1) / 2.
      const int32_t dx = 2 * x - (n - 1), dy = 2 * y - (n - 1);
      const int32_t d2 = dx * dx + dy * dy;
      const int32_t r = n - 1;  // the outer radius in half pixels
      // With n = 24, r is 23 and the limit 529. Even the middle of the top row, at (-1, -23),
      // gives 530, so the outermost rows and columns stay clear. The rim below is 4 half pixels,
      // or 2 pixels, thick.
      if (d2 > r * r) return 0x00000000;
      if (d2 > (r - 4) * (r - 4)) return kRim;
      // The highlight up and to the left of the centre.
      const int32_t hx = dx + n / 3, hy = dy + n / 3;
      // The highlight is a disc centred 8 half pixels left of and above the middle, with radius 6.
      // The unlit lamp gets a grey one, the others white.
      if (hx * hx + hy * hy <= (n / 4) * (n / 4)) return k == 0 ? 0xFF606060 : 0xFFFFFFFF;
      return kLamp[k];
    });
    out.push_back(std::move(s));
  }
  return out;
}

bool write_gui(const MkContext& ctx) {
  if (!write_row_shapes(ctx, kConfigBankRow, {mk_mouse_picture()})) return false;
  if (!write_row_shapes(ctx, kLightBankRow, mk_slot_lights())) return false;
  const fs::path source = mk_content_dir() / "gui" / "pointer.txt";
  std::ifstream f(source, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "zebor-mkdata: cannot read %s\n", source.c_str());
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  MkShape pointer;
  std::string error;
  if (!mk_pointer_shape(ss.str(), pointer, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", source.c_str(), error.c_str());
    return false;
  }
  if (!write_row_shapes(ctx, kPointerRow, {pointer})) return false;
  const fs::path fontsource = mk_content_dir() / "fonts" / "builtin.txt";
  std::ifstream ff(fontsource, std::ios::binary);
  std::stringstream fs_text;
  fs_text << ff.rdbuf();
  std::vector<MkShape> letters, others, captions;
  // A file that did not open is caught before any letters are drawn. error is still empty then,
  // since the pointer step sets it only on failure, and so the message falls back to "cannot
  // read".
  if (!ff || !mk_title_letters(fs_text.str(), 0xFF203C80, letters, &error) ||
      !mk_title_letters(fs_text.str(), 0xFF602040, others, &error) ||
      !mk_caption_letters(fs_text.str(), captions, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", fontsource.c_str(), error.empty() ? "cannot read" : error.c_str());
    return false;
  }
  return write_row_shapes(ctx, kButtonBankRow, mk_menuio_shapes()) && write_row_shapes(ctx, kLettersRow, letters) && write_row_shapes(ctx, kLettersOtherRow, others) &&
         write_row_shapes(ctx, kCaptionRow, captions) && write_row_shapes(ctx, kTextureRow, {mk_ice_texture()});
}

}  // namespace mkdata
