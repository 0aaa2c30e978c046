// Fuzz target of the movie frame decoder: any chunk expands into a word
// buffer of the player's size or fails cleanly, any word list decodes into
// a frame of exactly its size or fails cleanly, and neither writes past the
// buffers it was given.
//
// Input: byte 0 the quantiser scale, byte 1 the frame size (width 16 x (1 +
// bits 0-1), height 16 x (1 + bits 2-3)), the rest the chunk's bit stream.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "graphics/fmv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t quant = data[0];
  const int32_t width = 16 * (1 + (data[1] & 3));
  const int32_t height = 16 * (1 + ((data[1] >> 2) & 3));
  const uint8_t* stream = data + 2;
  const int32_t length = static_cast<int32_t>(size - 2);

  // The player's word buffer: width x height bytes.
  std::vector<uint16_t> words(static_cast<size_t>(width * height / 2));
  const int32_t n = fmvdecodevlc(stream, length, words.data(), static_cast<int32_t>(words.size()));
  if (n != FMV_CORRUPT && (n <= 0 || static_cast<size_t>(n) > words.size())) std::abort();
  if (n > 0 && words[static_cast<size_t>(n) - 1] != FMV_ENDOFBLOCK) std::abort();

  fmvsetquant(quant);
  std::vector<uint32_t> frame(static_cast<size_t>(width / 2 * height));
  if (n > 0) fmvdecodeframe(std::span(words).first(static_cast<size_t>(n)), frame, width, height);

  // The raw input as a word list: hostile runs, levels and list ends.
  std::vector<uint16_t> raw(static_cast<size_t>(length / 2));
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(stream[2 * i] | stream[2 * i + 1] << 8);
  const int32_t used = fmvdecodemacroblock(raw, frame, width);
  if (used != FMV_CORRUPT && (used < 12 || static_cast<size_t>(used) > raw.size())) std::abort();
  return 0;
}
