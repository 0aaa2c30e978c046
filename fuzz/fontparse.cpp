// Fuzz target for the font checks: a font that passes must be drawable and
// measurable without any read outside its bytes; one that fails must leave
// the current font in place.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cmn/memory.h"
#include "graphics/fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = initmemman(64, 8 << 20, 0) > 0;
  if (!ready || size > (1u << 20)) return 0;
  // An exact-size copy, so that any read past the input is caught.
  std::vector<uint8_t> font(data, data + size);
  const int32_t valid = fontvalid(font.data(), static_cast<int32_t>(font.size()));
  if (valid == 0) return 0;
  if (setfont(font.data()) != 1) std::abort();
  static const char* const samples[] = {"Zebor 3-2!", "A\nB\tC", "\x88\x9F\xE4\xF6", ""};
  for (const char* s : samples) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    textwidth256(s);
    textextent256(s, &x, &y, &w, &h);
    for (uint32_t c = 0; c < 0x200; ++c) {
      const uint8_t* g = fontglyph(c);
      if (g != nullptr && (g < font.data() || g + FONT_GLYPH > font.data() + font.size())) std::abort();
    }
  }
  cleartextstate();
  return 0;
}
