// Palette blends and fades over the palette manager's ranges.
//
// Blends set a range to a mix of two colour tables (lights, ice). Fades
// darken or whiten the ranges of a mask over a number of timer ticks. In the
// software display a fade steps the palette entries; with a 3-D back end the
// palette stays as it is and PAFadeUpdate lays a translucent black or white
// quad over each frame.
//
// Levels are 16.16: 0x10000 normal, below darker (0 black), above whiter
// (0x20000 white). The current level lives in palettemanager.level (0xC000
// after PAInit). The stored level decides whether blends reach the palette:
// only at exactly 0x10000, so a blend never disturbs a fade in progress.
//
// Time is the engine's timer ticks (getticks). Main thread only.
#pragma once

#include <cstdint>

struct FadeState {
  int32_t target = 0xC000;
  int32_t step = 0;         // level change per tick
  int32_t start = 0;        // tick of the last step
  int32_t remaining = 0;    // ticks left
  int32_t active = 0;
  int32_t storedlevel = 0x10000;
  // The software fade's span of palette entries: per entry and channel
  // (red, green, blue) the 8.8 current value and its 16-bit step per tick,
  // and the entry's final word.
  int32_t first = 0;
  int32_t count = 0;
  uint16_t channels[256][3] = {};
  int16_t steps[256][3] = {};
  uint32_t targets[256] = {};
};
extern FadeState fadestate;

// ---- blends -------------------------------------------------------------
// Each entry of the range := from + factor x (to - from) per channel, with
// factor in 16.16 rounded half up; from and to are RGB triples of the
// range's entries (the first triple for its first entry). The range's
// colours change always; the palette only at stored level 0x10000.
// Nothing for a range that is not defined.
void PABlendRange(int32_t range, const uint8_t* from, const uint8_t* to, int32_t factor);
// The whole range in one colour, blended from triple `index` (0..255) of
// each table.
void PAFillRangeBlend(int32_t range, int32_t index, const uint8_t* from, const uint8_t* to, int32_t factor);
// The range's colours into the palette.
void PAUploadRange(int32_t range);

// ---- fades --------------------------------------------------------------
// Starts a fade of the mask's ranges (bit 1 << range) to level over ticks
// timer ticks (at least 1); the level takes its first step at once. With no
// range in the mask only the stored level changes. Levels are held to
// 0 .. 0x20000.
void PAFadeTo(uint32_t mask, int32_t level, int32_t ticks);
// The software stepping of count entries from first towards the RGB triples
// in colours over ticks timer ticks (at least 1).
void FadePal(int32_t first, int32_t count, const uint8_t* colours, int32_t ticks);
// One fade step, at the end of every frame's drawing. Software: the span's
// entries move by the ticks elapsed since the last step and land exactly on
// their targets at the end. 3-D: the level moves likewise, then unless it
// is 0x10000 a full-screen quad at z = 1 darkens (black, alpha 255 -
// level / 256) or whitens (white, alpha (level - 0x10001) / 256) the frame.
void PAFadeUpdate();

// Inactive, stored level 0x10000 (PAInit calls it).
void resetfade();
