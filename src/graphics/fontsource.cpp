/*
 * Turns text drawings of glyphs into the bytes of a font. The text is read once, line by line:
 * keyword lines set a value or open a glyph or mark, and drawing rows go to whichever drawing is
 * open. Compose lines wait until the whole text is read, then put a mark on a copy of a base
 * glyph. Last, the glyphs are laid side by side on one sheet, with a record each, and the result
 * must pass fontvalid. The first failure ends the work with an empty vector.
 */
#include "graphics/fontsource.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "graphics/fonts.h"
#include "graphics/shapes.h"

namespace {

struct Drawing {
  int32_t width = 0;
  std::vector<std::vector<uint8_t>> rows;  // levels 0..15 (0..1 at 1 bit)
};

struct Glyph {
  uint32_t code = 0;
  Drawing drawing;
  // -1000 means no advance was given; the writer then uses the width plus 1.
  int32_t advance = -1000;
  int32_t x = 0, y = 0;
};

bool parsecode(const std::string& s, uint32_t& code) {
  if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') {
    code = static_cast<uint8_t>(s[1]);
    return true;
  }
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 0);
  // Text without a number, trailing characters and values above 0xFFFF are refused, since a glyph
  // record stores the code in two bytes.
  if (end == s.c_str() || *end != 0 || v > 0xFFFF) return false;
  code = static_cast<uint32_t>(v);
  return true;
}

// Low byte first: 0x1234 is stored as 34 12.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> fontfromsource(std::string_view source, std::string* error) {
  auto fail = [&](int32_t line, const std::string& why) {
    if (error != nullptr) *error = "line " + std::to_string(line) + ": " + why;
    return std::vector<uint8_t>{};
  };
  int32_t bits = 1, spacing[2] = {0, 0}, bias[2] = {0, 0};
  std::map<uint32_t, Glyph> glyphs;
  std::map<std::string, Drawing> marks;
  // Points into one of the maps, whose elements stay put when others are added. Null means no
  // drawing is open, so a row is an error.
  Drawing* current = nullptr;
  struct Compose {
    int32_t line;
    uint32_t code, base;
    std::string mark;
    int32_t up;
  };
  // Kept until the text is read, so a compose line may come before the glyph and mark it names.
  std::vector<Compose> composes;

  std::istringstream in{std::string(source)};
  std::string line;
  int32_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      current = nullptr;
      continue;
    }
    // Tested before the row check and without closing the drawing, so a comment may stand between
    // two rows.
    if (line.size() >= 2 && line[0] == '#' && line[1] == ' ') continue;  // a comment
    // The depth in force picks the row alphabet, so bits has to come before the drawings it
    // applies to.
    const bool drawingrow = line.find_first_not_of(bits == 1 ? "#." : "0123456789abcdefABCDEF.") == std::string::npos;
    if (drawingrow) {
      if (current == nullptr) return fail(number, "a drawing row outside a glyph");
      const auto w = static_cast<int32_t>(line.size());
      if (!current->rows.empty() && w != current->width) return fail(number, "rows of one glyph differ in length");
      current->width = w;
      std::vector<uint8_t> row;
      for (char c : line) {
        if (c == '.') {
          row.push_back(0);
        } else if (c == '#') {
          row.push_back(1);
        } else {
          row.push_back(static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
        }
      }
      current->rows.push_back(std::move(row));
      continue;
    }
    std::istringstream words(line);
    std::string word;
    words >> word;
    current = nullptr;
    if (word == "bits") {
      words >> bits;
      // A value that is not a number reads as 0 and is refused here too.
      if (bits != 1 && bits != 4) return fail(number, "bits must be 1 or 4");
    } else if (word == "spacing") {
      words >> spacing[0] >> spacing[1];
    } else if (word == "bias") {
      words >> bias[0] >> bias[1];
    } else if (word == "font") {
      continue;
    } else if (word == "glyph") {
      std::string code;
      words >> code;
      Glyph g;
      if (!parsecode(code, g.code)) return fail(number, "bad code " + code);
      std::string key;
      while (words >> key) {
        int32_t v = 0;
        if (!(words >> v)) return fail(number, "a number must follow " + key);
        if (key == "advance") {
          g.advance = v;
        } else if (key == "x") {
          g.x = v;
        } else if (key == "y") {
          g.y = v;
        } else {
          return fail(number, "unknown key " + key);
        }
      }
      if (glyphs.count(g.code) != 0) return fail(number, "glyph drawn twice");
      current = &(glyphs[g.code] = g).drawing;
    } else if (word == "mark") {
      std::string name;
      words >> name;
      current = &marks[name];
    } else if (word == "compose") {
      std::string code, base, mark, key;
      Compose c{number, 0, 0, "", 1};
      words >> code >> base >> mark;
      if (!parsecode(code, c.code) || !parsecode(base, c.base)) return fail(number, "bad code");
      c.mark = mark;
      if (words >> key) {
        if (key != "up" || !(words >> c.up)) return fail(number, "compose takes only up N");
      }
      composes.push_back(c);
    } else {
      return fail(number, "unknown line");
    }
  }

  // Done in source order, and each result joins glyphs, so a later compose can use an earlier one
  // as its base.
  for (const Compose& c : composes) {
    auto base = glyphs.find(c.base);
    auto mark = marks.find(c.mark);
    if (base == glyphs.end() || mark == marks.end()) return fail(c.line, "compose of an unknown glyph or mark");
    if (glyphs.count(c.code) != 0) return fail(c.line, "glyph drawn twice");
    const Drawing& b = base->second.drawing;
    const Drawing& m = mark->second;
    // The base's top row with ink: the mark sits up rows above it.
    int32_t top = 0;
    while (top < static_cast<int32_t>(b.rows.size()) &&
           std::all_of(b.rows[top].begin(), b.rows[top].end(), [](uint8_t v) { return v == 0; }))
      ++top;
    Glyph g = base->second;
    g.code = c.code;
    // With ink starting at row 2, up 1 and a 3-row mark, markbottom is 1 and marktop -2. Two blank
    // rows are then added on top, the mark fills rows 0 to 2, row 3 stays clear and the ink starts
    // at row 4.
    const int32_t markbottom = top - c.up;  // the row under the mark's last row
    const int32_t marktop = markbottom - static_cast<int32_t>(m.rows.size());
    const int32_t grow = std::max(0, -marktop);
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(grow), std::vector<uint8_t>(b.width, 0));
    rows.insert(rows.end(), b.rows.begin(), b.rows.end());
    // A mark wider than the base is cut at both sides: a base of 3 and a mark of 5 give left -1,
    // so the mark's first and last columns are skipped.
    const int32_t left = (b.width - m.width) / 2;
    for (size_t r = 0; r < m.rows.size(); ++r) {
      for (int32_t x = 0; x < m.width; ++x) {
        const int32_t dx = left + x;
        if (dx < 0 || dx >= b.width || m.rows[r][x] == 0) continue;
        rows[static_cast<size_t>(marktop + grow) + r][static_cast<size_t>(dx)] = m.rows[r][x];
      }
    }
    g.drawing.rows = std::move(rows);
    // The added rows push the base down in its drawing; moving the offset up by as many keeps it
    // in place against the pen.
    g.y -= grow;
    glyphs[c.code] = std::move(g);
  }
  if (glyphs.empty()) return fail(number, "no glyphs");

  // The sheet: every glyph side by side in one band as high as the tallest.
  int32_t sheetw = 0, sheeth = 0;
  for (const auto& [code, g] : glyphs) {
    sheetw += g.drawing.width;
    sheeth = std::max(sheeth, static_cast<int32_t>(g.drawing.rows.size()));
  }
  sheetw = std::max(sheetw, 1);
  sheeth = std::max(sheeth, 1);
  if (sheetw > 0xFFFF || sheeth > 0xFFFF) return fail(number, "sheet too large");
  // Rounded up to whole bytes: 13 pixels take 2 bytes at 1 bit and 7 at 4 bits.
  const int32_t rowbytes = (sheetw * bits + 7) / 8;
  const auto count = static_cast<uint32_t>(glyphs.size());
  const uint32_t table = FONT_HEADER, sheet = table + FONT_GLYPH * count;
  const uint32_t size = sheet + SHAPE_HEADER + static_cast<uint32_t>(rowbytes * sheeth);
  // Zero-filled because pixels are ORed in below and clear ones are skipped.
  std::vector<uint8_t> out(size, 0);
  put32(out, 0, FONT_MAGIC);
  put32(out, 4, size);
  put16(out, 8, 100);
  put16(out, 10, count);
  put32(out, 12, 0);
  out[16] = static_cast<uint8_t>(bias[0]);
  out[17] = static_cast<uint8_t>(bias[1]);
  out[18] = static_cast<uint8_t>(spacing[0]);
  out[19] = static_cast<uint8_t>(spacing[1]);
  put32(out, 20, table);
  put32(out, 28, sheet);
  out[sheet] = bits == 1 ? SHAPE_1 : SHAPE_4;
  put16(out, sheet + 4, static_cast<uint32_t>(sheetw));
  put16(out, sheet + 6, static_cast<uint32_t>(sheeth));
  uint8_t* pixels = out.data() + sheet + SHAPE_HEADER;
  int32_t x = 0;
  uint32_t i = 0;
  // The map yields codes in ascending order, so the records are sorted by code, and x grows to the
  // same total that sized the sheet.
  for (const auto& [code, g] : glyphs) {
    const Drawing& d = g.drawing;
    uint8_t* rec = out.data() + table + FONT_GLYPH * i++;
    rec[0] = static_cast<uint8_t>(code);
    rec[1] = static_cast<uint8_t>(code >> 8);
    rec[2] = static_cast<uint8_t>(d.width);
    rec[3] = static_cast<uint8_t>(d.rows.size());
    rec[4] = static_cast<uint8_t>(x);
    rec[5] = static_cast<uint8_t>(x >> 8);
    rec[8] = static_cast<uint8_t>(g.advance != -1000 ? g.advance : d.width + 1);
    rec[9] = static_cast<uint8_t>(g.x);
    rec[10] = static_cast<uint8_t>(g.y);
    for (size_t r = 0; r < d.rows.size(); ++r) {
      for (int32_t c = 0; c < d.width; ++c) {
        const uint8_t v = d.rows[r][static_cast<size_t>(c)];
        if (v == 0) continue;
        const int32_t px = x + c;
        // Pixel 10 at 1 bit is mask 0x20 of byte 1; pixel 5 at 4 bits is the low half of byte 2,
        // as even pixels take the high half.
        uint8_t& byte = pixels[r * static_cast<size_t>(rowbytes) + static_cast<size_t>(px * bits / 8)];
        if (bits == 1) {
          byte = static_cast<uint8_t>(byte | (0x80 >> (px & 7)));
        } else {
          byte = static_cast<uint8_t>(byte | ((px & 1) != 0 ? v : v << 4));
        }
      }
    }
    x += d.width;
  }
  if (fontvalid(out.data(), static_cast<int32_t>(out.size())) == 0) return fail(number, "the font came out unsound");
  return out;
}
