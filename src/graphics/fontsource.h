// Fonts from readable glyph drawings.
//
// The game's fonts and the engine's built-in font are drawn as text (under
// content/fonts/) and turned into "FNTF" fonts (fonts.h) by fontfromsource.
// Source lines:
//   # ...                            a comment ("#" and a space)
//   bits 1 | 4                       sheet depth (default 1)
//   spacing A B                      the two line-spacing parts
//   bias X Y                         the x and y bias
//   glyph CODE [advance N] [x N] [y N]
//   mark NAME                        an accent drawing used by compose
//   compose CODE BASE NAME [up N]    base glyph with the mark centred above
//                                    it, its bottom row N rows above the
//                                    base glyph's top (default 1)
// CODE and BASE are a decimal or 0x number, or a character in quotes ('A').
// A glyph or mark is followed by its rows: '#' set and '.' clear at 1 bit,
// hex digits (and '.' for 0) at 4 bits; every row of one drawing is equally
// long. A glyph's advance defaults to its width + 1; x and y are its offsets
// from the pen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The font's bytes, or empty with the reason in error (line number first).
std::vector<uint8_t> fontfromsource(std::string_view source, std::string* error);
