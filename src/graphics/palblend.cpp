/*
 * Moves palette colours and the screen's fade level over time. The blend functions write mixed
 * colours into a palette range, which goes on to the palette when the stored level is normal
 * (0x10000). PAFadeTo starts a fade to black (0) or towards white (0x20000), and PAFadeUpdate has
 * to be called repeatedly to advance it by the ticks elapsed. In software the palette entries
 * themselves step towards their targets. With a 3-D back end the level alone moves, and a blended
 * quad over the screen shows it. Both ways share fadestate and palettemanager.level.
 */
#include "graphics/palblend.h"

#include <algorithm>
#include <cstring>

#include "cmn/timer.h"
#include "graphics/backend.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"

// Holds a single fade: starting another overwrites its timing and its targets.
FadeState fadestate;

namespace {

bool definedrange(int32_t range) { return range >= 0 && range < palettemanager.rangecount && range < PA_MAXRANGES; }

// a + factor x (b - a) with factor in 16.16, the bit below the point
// rounding up.
uint8_t blendchannel(uint8_t a, uint8_t b, int32_t factor) {
  // 64 bits, because a large factor times a difference of up to 255 overflows 32. Halfway from 10
  // to 20 (factor 0x8000) gives 15.5 after rounding, stored as 15. Factors outside 0 to 0x10000
  // extrapolate, and the clamp keeps the result a byte.
  const int64_t mixed = static_cast<int64_t>(a) * 65536 + static_cast<int64_t>(factor) * (b - a) + 0x8000;
  return static_cast<uint8_t>(std::clamp<int64_t>(mixed >> 16, 0, 255));
}

// Packs an RGB triple as 0x00RRGGBB, the layout PAUploadRange unpacks; the top byte stays zero.
uint32_t blendcolour(const uint8_t* from, const uint8_t* to, int32_t factor) {
  return static_cast<uint32_t>(blendchannel(from[0], to[0], factor)) << 16 |
         static_cast<uint32_t>(blendchannel(from[1], to[1], factor)) << 8 | blendchannel(from[2], to[2], factor);
}

// storedlevel is set from the target when a fade begins, not from the moving level. So once a fade
// to black has started, new colours stay in the range and are not uploaded.
void handonifnormal(int32_t range) {
  if (fadestate.storedlevel == 0x10000) PAUploadRange(range);
}

// The component of a colour seen at a fade level.
uint8_t fadechannel(uint8_t c, int32_t level) {
  // Darkening scales towards 0: 200 at level 0x8000 becomes 100.
  if (level <= 0x10000) return static_cast<uint8_t>((static_cast<int64_t>(c) * level + 0x8000) >> 16);
  // Above normal the excess closes the gap to 255: 200 at level 0x18000 gains 28 of the missing 55
  // and becomes 228.
  const int64_t g = static_cast<int64_t>(level) - 0x10000;
  return static_cast<uint8_t>(std::min<int64_t>(255, c + (((255 - c) * g + 0x8000) >> 16)));
}

// The alpha byte carries the strength of the fade, over black below normal and white above it.
// Level 0x8000 gives black at alpha 127, level 0x20000 white at 255. At 0x10000 the first formula
// yields -1, hence the clamp.
void fadequad(int32_t level) {
  uint32_t colour = 0;
  if (level <= 0x10000) {
    colour = static_cast<uint32_t>(std::clamp(255 - (level >> 8), 0, 255)) << 24;
  } else {
    colour = static_cast<uint32_t>(std::clamp((level - 0x10001) >> 8, 0, 255)) << 24 | 0xFFFFFF;
  }
  HWVertex v[4];
  const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
  for (int32_t i = 0; i < 4; ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    // At z = 1, the nearest depth: 1/z = 1, depth field z / 64000.
    v[i].depth = 1.0f / 64000.0f;
    v[i].oow = 1.0f;
    v[i].colour = colour;
  }
  // The depth state is set back to 1 after the quad but the texture state stays 0, so later
  // textured drawing must select its texture again.
  hwops.hwsetstate(HWSTATE_TEXTURE, 0);
  hwops.hwsetstate(HWSTATE_DEPTH, 0);
  hwops.hwdrawquad(&v[0], &v[1], &v[2], &v[3]);
  hwops.hwsetstate(HWSTATE_DEPTH, 1);
}

// The 3-D fade: the level alone moves; the quad does the rest.
void fadeupdatehw() {
  if (palettemanager.level != 0x10000 && fadestate.active) {
    const int32_t now = getticks();
    const int32_t elapsed = tickdiff(now, fadestate.start);
    if (elapsed < fadestate.remaining) {
      palettemanager.level += elapsed * fadestate.step;
      fadestate.remaining -= elapsed;
      fadestate.start = now;
    } else {
      palettemanager.level = fadestate.target;
      fadestate.remaining = 0;
      fadestate.active = 0;
    }
  }
  // Also drawn once the fade has ended, so a screen left dark or bright stays so for as long as
  // updates are called.
  if (palettemanager.level != 0x10000) fadequad(palettemanager.level);
}

void fadeupdatesw() {
  if (!fadestate.active) return;
  const int32_t now = getticks();
  const int32_t elapsed = tickdiff(now, fadestate.start);
  const int32_t first = fadestate.first, count = fadestate.count;
  // A negative elapsed time ends the fade at once, like one that has run out.
  if (elapsed >= 0 && elapsed < fadestate.remaining) {
    uint32_t words[256];
    for (int32_t i = 0; i < count; ++i) {
      uint32_t word = 0xFF000000u;
      for (int32_t c = 0; c < 3; ++c) {
        // 16-bit arithmetic, as the steps were made: the sum wraps like the
        // channel it is stored in.
        const auto moved = static_cast<uint16_t>(fadestate.channels[i][c] + elapsed * fadestate.steps[i][c]);
        fadestate.channels[i][c] = moved;
        word |= static_cast<uint32_t>(moved >> 8) << (16 - 8 * c);
      }
      words[i] = word;
    }
    fadestate.remaining -= elapsed;
    setpalettewords(first, count, words);
    palettemanager.level += elapsed * fadestate.step;
  } else {
    // The steps were truncated by division, so the last update writes the exact targets instead of
    // adding up to them.
    setpalettewords(first, count, fadestate.targets);
    fadestate.active = 0;
    fadestate.remaining = 0;
    palettemanager.level = fadestate.target;
  }
  // remaining has been reduced by the same ticks, so the next update counts from here and no tick
  // is applied twice.
  fadestate.start = now;
}

}  // namespace

void PAUploadRange(int32_t range) {
  if (!definedrange(range)) return;
  const PaletteRange& r = paletteranges[range];
  // Keeps the range inside the 256 entries: first 250 with count 20 uploads 6. The range's colours
  // are indexed by palette entry, not from the range's start.
  const int32_t first = std::clamp(r.first, 0, 256);
  const int32_t count = std::clamp(r.count, 0, 256 - first);
  uint8_t rgb[768];
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = r.colours[first + i];
    rgb[3 * i] = static_cast<uint8_t>(c >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(c);
  }
  setpalette(first, count, rgb);
}

// from and to are indexed from the range's start: their first triple belongs to its first entry.
void PABlendRange(int32_t range, const uint8_t* from, const uint8_t* to, int32_t factor) {
  if (!definedrange(range) || from == nullptr || to == nullptr) return;
  PaletteRange& r = paletteranges[range];
  const int32_t first = std::clamp(r.first, 0, 256);
  const int32_t count = std::clamp(r.count, 0, 256 - first);
  for (int32_t i = 0; i < count; ++i) r.colours[first + i] = blendcolour(from + 3 * i, to + 3 * i, factor);
  handonifnormal(range);
}

// Here index picks one triple from each source palette, and the whole range gets that single mixed
// colour.
void PAFillRangeBlend(int32_t range, int32_t index, const uint8_t* from, const uint8_t* to, int32_t factor) {
  if (!definedrange(range) || from == nullptr || to == nullptr || index < 0 || index > 255) return;
  PaletteRange& r = paletteranges[range];
  const int32_t first = std::clamp(r.first, 0, 256);
  const int32_t count = std::clamp(r.count, 0, 256 - first);
  const uint32_t colour = blendcolour(from + 3 * index, to + 3 * index, factor);
  for (int32_t i = 0; i < count; ++i) r.colours[first + i] = colour;
  handonifnormal(range);
}

// Leaves the start time, level step and target level alone; PAFadeTo sets them before calling.
void FadePal(int32_t first, int32_t count, const uint8_t* colours, int32_t ticks) {
  first = std::clamp(first, 0, 256);
  count = std::clamp(count, 0, 256 - first);
  ticks = std::max(ticks, 1);
  fadestate.first = first;
  fadestate.count = count;
  uint32_t current[256];
  getpalettewords(first, count, current);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* t = colours + 3 * i;
    fadestate.targets[i] = 0xFF000000u | static_cast<uint32_t>(t[0]) << 16 | static_cast<uint32_t>(t[1]) << 8 | t[2];
    for (int32_t c = 0; c < 3; ++c) {
      // Channels are held as colour x 256 so that slow fades keep their fractions. From 0 to 255
      // in 10 ticks the step is 6528; after 3 ticks the channel is 19584, shown as 76.
      const int32_t now = static_cast<int32_t>((current[i] >> (16 - 8 * c)) & 0xFF) * 256;
      fadestate.channels[i][c] = static_cast<uint16_t>(now);
      // Kept in 16 bits: a one-tick fade of a full channel does not fit,
      // but a one-tick fade ends on its targets at the first update.
      fadestate.steps[i][c] = static_cast<int16_t>(static_cast<uint16_t>((t[c] * 256 - now) / ticks));
    }
  }
  fadestate.remaining = ticks;
  fadestate.active = 1;
}

void PAFadeTo(uint32_t mask, int32_t level, int32_t ticks) {
  // Black to white; nothing lies beyond, and the level arithmetic stays small.
  level = std::clamp(level, 0, 0x20000);
  ticks = std::max(ticks, 1);
  fadestate.remaining = ticks;
  fadestate.start = getticks();
  fadestate.step = (level - palettemanager.level) / ticks;
  // The first step is taken at once, because fadeupdatehw does not advance a level of 0x10000.
  // From normal to black in 16 ticks the level starts at 61440, and 15 more steps reach 0 without
  // overshooting.
  palettemanager.level += fadestate.step;
  fadestate.active = 1;
  fadestate.target = level;

  // The span of the masked ranges.
  int32_t lo = 256, hi = 0;
  bool inrange[256] = {};
  for (int32_t r = 0; r < palettemanager.rangecount && r < PA_MAXRANGES; ++r) {
    if ((mask & (1u << r)) == 0) continue;
    const int32_t first = std::clamp(paletteranges[r].first, 0, 256);
    // A negative count collapses to an empty range, skipped below.
    const int32_t end = std::clamp(first + paletteranges[r].count, first, 256);
    if (end == first) continue;
    lo = std::min(lo, first);
    hi = std::max(hi, end);
    for (int32_t i = first; i < end; ++i) inrange[i] = true;
  }
  const int32_t stored = level <= 0x10000 ? level : level - 0x10000;
  if (lo >= hi) {
    fadestate.storedlevel = stored;
    return;
  }
  uint8_t gathered[768];
  PAGatherMask(mask, gathered);
  // Entries of the span that belong to no masked range keep their colours.
  uint8_t palette[768];
  getpalettergb(0, 256, palette);
  uint8_t targets[768];
  // One run covers all masked ranges, gaps included: entries 0-15 and 32-47 make a run of 48,
  // where 16-31 take their present colours as targets.
  const int32_t count = hi - lo;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t e = lo + i;
    for (int32_t c = 0; c < 3; ++c) {
      targets[3 * i + c] = inrange[e] ? fadechannel(gathered[3 * e + c], level) : palette[3 * e + c];
    }
  }
  fadestate.storedlevel = stored;
  // With a back end the quad shows the fade, so the palette is not stepped.
  if (active3d != nullptr) {
    if (stored == 0x10000) setpalette(lo, count, targets);
    return;
  }
  FadePal(lo, count, targets, ticks);
}

void PAFadeUpdate() {
  if (active3d != nullptr) {
    fadeupdatehw();
  } else {
    fadeupdatesw();
  }
}

// palettemanager.level is not touched here.
void resetfade() { fadestate = FadeState{}; }
