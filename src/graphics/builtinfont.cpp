// The engine's built-in font, compiled in from its glyph drawings
// (content/fonts/builtin.txt, turned into a header by the build).
#include <vector>

#include "builtinfont_text.h"
#include "graphics/fonts.h"
#include "graphics/fontsource.h"

const uint8_t* builtinfont() {
  // Built once, on first use; the drawings are checked by the tests, so a
  // failure here would be a broken build, and gives none.
  static const std::vector<uint8_t> font = fontfromsource(kBuiltinFontSource, nullptr);
  return font.empty() ? nullptr : font.data();
}
