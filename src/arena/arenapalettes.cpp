// The arena's remap tables of the software path: each palette entry mapped
// to the entry nearest a changed colour (desaturated, brighter, darker, or
// darker only where the ice uses it). Entries 240-255 always map to
// themselves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "arena/arena.h"
#include "arena/arena_internal.h"
#include "arena/arena_testseam.h"
#include "arena/arenaparts.h"
#include "arena/rink.h"
#include "graphics/backend.h"
#include "graphics/blends.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"

uint8_t arenaremaps[ARENA_REMAPS][256];

namespace {

int32_t nearest(const uint8_t* palette, const uint8_t* inverse, int32_t r, int32_t g, int32_t b) {
  if (inverse != nullptr)
    return inverse[inversecell(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b))];
  int32_t best = 0;
  int64_t bestd = -1;
  for (int32_t i = 0; i < 256; ++i) {
    const int64_t dr = palette[3 * i] - r, dg = palette[3 * i + 1] - g, db = palette[3 * i + 2] - b;
    const int64_t d = dr * dr + dg * dg + db * db;
    if (bestd < 0 || d < bestd) {
      bestd = d;
      best = i;
    }
  }
  return best;
}

// A channel times a 16.16 factor, rounded to nearest, at most 255.
int32_t times(int32_t c, int32_t f) { return std::min<int64_t>(255, (int64_t{c} * f + 0x8000) >> 16); }

int32_t multiplied(const uint8_t* palette, const uint8_t* inverse, int32_t entry, int32_t f) {
  const uint8_t* c = palette + 3 * entry;
  return nearest(palette, inverse, times(c[0], f), times(c[1], f), times(c[2], f));
}

// Entries 0-231 by their own colour times f (where `only` allows), 232-239
// all by entry 239's, 240-255 themselves.
void multiplytable(const uint8_t* palette, const uint8_t* inverse, int32_t f, const uint8_t* only, uint8_t* out) {
  for (int32_t i = 0; i < 232; ++i)
    out[i] = static_cast<uint8_t>(only == nullptr || only[i] ? multiplied(palette, inverse, i, f) : i);
  const auto ice = static_cast<uint8_t>(multiplied(palette, inverse, 239, f));
  for (int32_t i = 232; i < 240; ++i) out[i] = ice;
  for (int32_t i = 240; i < 256; ++i) out[i] = static_cast<uint8_t>(i);
}

int32_t clampchannel(double v) { return static_cast<int32_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

void ARENABuildRemaps(const uint8_t* palette, const uint8_t* iceflags, int32_t shadowfactor, const uint8_t* inverse,
                      uint8_t out[][256]) {
  // Desaturated: toward the grey by 0.6, toward mid-grey by 0.5, times 1.2.
  for (int32_t i = 0; i < 240; ++i) {
    const uint8_t* c = palette + 3 * i;
    const int32_t h = (c[0] + c[1] + c[2]) / 3;
    int32_t ch[3];
    for (int k = 0; k < 3; ++k) {
      double v = c[k] + (h - c[k]) * 0.6;
      v = v + (128.0 - v) * 0.5;
      ch[k] = clampchannel(v * 1.2);
    }
    out[ARENA_DESATURATED][i] = static_cast<uint8_t>(nearest(palette, inverse, ch[0], ch[1], ch[2]));
  }
  for (int32_t i = 240; i < 256; ++i) out[ARENA_DESATURATED][i] = static_cast<uint8_t>(i);
  multiplytable(palette, inverse, 131072, nullptr, out[ARENA_BRIGHT]);
  multiplytable(palette, inverse, 72090, nullptr, out[ARENA_LIGHT]);
  multiplytable(palette, inverse, 39322, nullptr, out[ARENA_DARK]);
  multiplytable(palette, inverse, 58982, nullptr, out[ARENA_DIM]);
  multiplytable(palette, inverse, shadowfactor, nullptr, out[ARENA_SHADOW]);
  // The arena table darkens only the ice's colours, and never the entry
  // the ice's darkest shade lands on (so a shadow is not shadowed twice).
  uint8_t only[256];
  for (int32_t i = 0; i < 256; ++i) only[i] = iceflags != nullptr ? iceflags[i] : 0;
  only[multiplied(palette, inverse, 232, 58982)] = 0;
  multiplytable(palette, inverse, 58982, only, out[ARENA_ARENAREMAP]);
}

void ARENACrowdPalettes() {
  arenacalls().push_back("ARENACrowdPalettes " + std::to_string(arenashadefactor));
  if (active3d != nullptr || !arena.loaded) return;
  uint8_t palette[768];
  PAGatherMask(0xFFFFFFFFu, palette);
  const uint8_t* flags = arena.rink ? rink.coloursused.data() : nullptr;
  ARENABuildRemaps(palette, flags, arenashadefactor, inversetable, arenaremaps);
}
