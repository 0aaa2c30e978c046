// Texel samplers: the filtering step of smooth scaled drawing.
//
// 128 entries, each blending a texel T with its right (R), lower (D) and
// lower-right (DR) neighbours by fixed weights in eighths. Entry
// 8 x fy + fx takes 32-bit 0xAARRGGBB texels, entry 64 + 8 x fy + fx 8-bit
// texels looked up in a palette of 32-bit colours; fx and fy are the top
// three bits of the fractions of the 16.16 source position. Each weighted
// term is formed per byte and truncated on its own (no carry crosses a
// byte), so the result is the weighted sum with every term rounded down.
//
// A sampler is given T (already looked up for 8-bit texels), the texel's
// address and the row size in bytes. It reads only the neighbours whose
// weight is not 0: a texel in the last column with fx = 0 reads nothing to
// its right, one in the last row with fy = 0 nothing below.
#pragma once

#include <cstdint>

using TexelSampler = uint32_t (*)(uint32_t texel, const uint8_t* address, int32_t rowbytes, const uint32_t* palette);

extern const TexelSampler texelsamplers[128];

// Weights of entry 8 x fy + fx (either half), as T, R, D, DR eighths.
struct TexelWeights {
  uint8_t t, r, d, dr;
};
extern const TexelWeights texelweights[64];

// The index of the sampler for a 16.16 position (without the 64 of 8-bit sources).
inline int32_t texelsamplerindex(int32_t u, int32_t v) { return ((v >> 13) & 7) * 8 + ((u >> 13) & 7); }

// w eighths of every byte of x, formed from per-byte halves, quarters and
// eighths (a weight of 7 is x less its eighth).
uint32_t texelweigh(uint32_t x, int32_t w);
