// The game's fonts, from the glyph drawings under content/fonts/.
//
// The 1-bit fonts are the drawn master as it is; the larger 4-bit fonts are
// derived from it deterministically (scaled up, made bold or slanted, and
// their edges softened into 16 levels), through the same source text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/writers.h"

namespace mkdata {

struct FontStyle {
  int32_t scale = 1;  // 1: the master's 1-bit drawing
  bool bold = false;
  bool italic = false;
};

// The fonts of the data set: resource row, file name and style.
struct FontRow {
  int32_t row;
  const char* name;
  FontStyle style;
};
extern const FontRow kFontRowsWritten[7];

// The glyph source of a 4-bit font derived from a master font's bytes
// (empty when the master cannot be read).
std::string derive_font_source(const std::vector<uint8_t>& master, const FontStyle& style);
// The bytes of one font of the data set, empty (with error) on failure.
std::vector<uint8_t> make_font(const FontStyle& style, std::string* error);

// Writes the seven font rows.
bool write_fonts(const MkContext& ctx);

}  // namespace mkdata
