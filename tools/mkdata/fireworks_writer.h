// The fireworks' share of "ARENA.VIV": "explo", the flash of a burst: its
// palette "!pal" as entry 0, then 12 pictures of a growing, fading star of
// rays on a transparent ground (8-bit value 255).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/archive_writer.h"
#include "mkdata/shape_writer.h"

namespace mkdata {

inline constexpr int32_t kFlashFrames = 12;
inline constexpr int32_t kFlashSize = 32;
inline constexpr uint8_t kFlashClear = 255;

std::vector<MkShape> fireworks_flash_shapes();
bool fireworks_archive_entries(std::vector<ArchiveEntry>* out, std::string* error);

}  // namespace mkdata
