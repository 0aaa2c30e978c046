// Packing for the data set: a writer that wants a file stored packed (and,
// optionally, with a "CRCF" trailer) passes its bytes through mk_pack or
// writes them with mk_write_packed. The game's loaders unpack every kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace mkdata {

enum class MkPack : uint8_t {
  none,        // stored as it is
  skwosh,      // 0x10: LZ77, the general choice
  huff,        // 0x30: Huffman
  huffdelta,   // 0x32: Huffman over first differences (ramps, samples)
  huffdelta2,  // 0x34: Huffman over second differences
  pair,        // 0x46: byte pairs (small alphabets, text)
  run,         // 0x4A: run lengths (images with flat areas)
};

// Parses a packing name as used on the command line and in content files:
// "none", "skwosh", "huff", "huffdelta", "huffdelta2", "pair", "run".
// False for any other name.
bool mk_pack_from_name(std::string_view name, MkPack& out);

// The bytes as the file stores them. With trailer set the data get a "CRCF"
// trailer before packing, so that the loader checks it on what it unpacked
// (packed or not, the trailer is checked on the bytes the load hands out).
// Empty only when the data are longer than a packed image can state
// (16 MB - 1) and packing was asked for.
std::vector<uint8_t> mk_pack(std::span<const uint8_t> data, MkPack pack, bool trailer);

// mk_pack, then mk_write_file; false after printing the reason.
bool mk_write_packed(const std::filesystem::path& path, std::span<const uint8_t> data, MkPack pack,
                     bool trailer);

}  // namespace mkdata
