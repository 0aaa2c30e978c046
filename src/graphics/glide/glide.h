// The Glide back end: row 1 of the back-end table, the 35 operations over
// the "glide2x.dll" module (platform/glide.h), taken by its entry points'
// names when the back end loads. The decisions it carries: the version
// score of hwdetect, the render state hwsetvideomode sets, where textures
// go in texture memory, the hwsetstate mapping and the vertex conversion.
//
// Texture placement: textures are laid out one after the other from the
// lowest texture address; one that would straddle the 2 MB line starts at
// the line instead (the board cannot read a texture across it), and the
// next one follows it from where it starts. hwfreetextures forgets them
// all and starts again at the lowest address.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics/backend.h"
#include "platform/glide.h"

// One texture of the back end (the handle hwalloctexture answers): the
// board's texture description, the address it starts at, the level mask
// (always both odd and even levels) and the next record of the list.
struct GlideTexture {
  plat::GlideTexInfo info;
  uint32_t start = 0;
  int32_t levelmask = plat::glide::evenodd_both;
  GlideTexture* next = nullptr;
};

// The row's operations (slot 13, hwwaitrender, is null).
BackEndOps GLIDEOps();

// Level, aspect and format codes of a texture: the level code of a side
// (256 -> 0 .. 1 -> 8; -1 for a side that is not a power of two from 1 to
// 256), the aspect code (3 - (log2 width - log2 height); -1 outside 8:1 ..
// 1:8) and the board's format of a pixel-format id (0 when it has none).
int32_t GLIDElevelcode(int32_t side);
int32_t GLIDEaspectcode(int32_t width, int32_t height);
int32_t GLIDEformatcode(int32_t pixelformat);

// The score of a version text: from its first decimal digit on, compared
// with "2.3" as text: lower 90, equal 100, higher 95 (no digit: lower).
int32_t GLIDEversionscore(const char* version);

// The vertex the board is handed for an engine vertex.
plat::GlideVertex GLIDEvertex(const HWVertex& v);

// The first texture of the list (the latest allocated) and the next free
// texture address, for tests.
const GlideTexture* GLIDEtextures();
uint32_t GLIDEnextfree();

// Back to a fresh back end: the library freed, no textures, defaults.
void GLIDEReset();
