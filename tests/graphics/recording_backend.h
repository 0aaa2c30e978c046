// A recording back end for the tests of the hardware layers: a full row of
// the 35 slots that logs every call with its arguments and copies of the
// vertices it was handed, and rasterises the drawing slots into a 640 x 480
// image of 0xAARRGGBB words through a simple reference (pixel centres,
// nearest texel of the bound texture with affine coordinates, otherwise the
// first vertex's colour; no depth test, no blending) so that results can be
// compared as pictures. No real 3-D hardware exists on the test machines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/backend.h"

namespace gfxtest {

struct RecordedCall {
  std::string slot;               // the slot's name, e.g. "hwdrawtrianglelist"
  std::vector<int64_t> args;      // integer arguments (a list's count, state id and value, ...)
  std::vector<HWVertex> vertices; // the vertices drawn, in drawing order (lists: by index)
  std::vector<int32_t> indices;   // a list's index array
};

struct RecordedTexture {
  int32_t width = 0, height = 0, format = 0;
  std::vector<uint8_t> pixels;  // as last downloaded
  int32_t downloads = 0;
};

struct RecordingBackEnd {
  std::vector<RecordedCall> calls;
  std::vector<RecordedTexture*> textures;  // owned; in allocation order
  std::vector<uint32_t> image;             // 640 x 480
  HWTexture bound = nullptr;
  int32_t texturebudget = 1 << 30;         // allocations beyond it fail
};

// The back end of the current test.
RecordingBackEnd& recorder();
// A fresh recorder in `row` (a reserve row), selected and with the 3-D flag
// set to its capability record.
void installrecorder(int32_t row = 3);
// Empties every row, frees the textures, clears the flag.
void removerecorder();

// Calls of one slot, or every call's slot name in order.
std::vector<const RecordedCall*> callsof(const std::string& slot);
std::vector<std::string> slotnames();

}  // namespace gfxtest
