// The PowerVR back end's texture conversion: square textures of 16-bit
// texels are handed to the board in twiddled order, where texel (x, y)
// goes to the index whose odd bits are x's bits and whose even bits are
// y's bits (bit i of x to bit 2i + 1, bit i of y to bit 2i), so that
// texels near each other on the texture lie near each other in memory.
//
// On the way, 4:4:4:4 texels get their alpha nibble inverted (the board
// counts alpha as transparency) and 5:6:5 texels are repacked to 1:5:5:5
// (the lowest green bit dropped). With mip levels, each smaller level down
// to 1 x 1 averages 2 x 2 texels of the level above per channel
// ((sum + 2) / 4, in 1:5:5:5 or 4:4:4:4 as converted) and follows the
// level above in the output.
#pragma once

#include <cstdint>
#include <vector>

// The twiddled index of texel (x, y).
uint32_t PVRtwiddleindex(uint32_t x, uint32_t y);

// Converts a side x side texture of pixel format 3 (1:5:5:5), 4 (5:6:5) or
// 7 (4:4:4:4), given as rows of texels, into `out` (every level twiddled,
// the largest first). false, and `out` untouched, for a side that is not
// 32, 64, 128 or 256 or another format.
bool PVRconverttexture(const uint16_t* pixels, int32_t side, int32_t format, bool mipmap,
                       std::vector<uint16_t>& out);
