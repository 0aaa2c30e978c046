/*
 * Recognises a packed image from its header, reads its unpacked size and passes it to the matching
 * decoder. packedsize and unpacka both rely on packedkind for the header check.
 */
#include "cmn/packed.h"

#include "cmn/bytes.h"
#include "cmn/unpack.h"

namespace {

// Offset of the 24-bit size field.
size_t packedsizeoffset(uint8_t kind) { return ((kind & 1) && kind != 0x4B) ? 5 : 2; }

}  // namespace

uint8_t packedkind(std::span<const uint8_t> image) {
  if (image.size() < 2) return 0;
  if (image[1] != 0xFB && image[1] != 0x32) return 0;
  const uint8_t kind = image[0] & 0xFE;
  switch (kind) {
    case 0x10:
    case 0x30:
    case 0x32:
    case 0x34:
    case 0x46:
    case 0x4A:
      break;
    default:
      return 0;
  }
  // The raw kind byte decides the length needed, since its low bit moves the size field: 0x10
  // needs 5 bytes, 0x11 needs 8.
  if (image.size() < packedsizeoffset(image[0]) + 3) return 0;
  return kind;
}

int32_t packedsize(std::span<const uint8_t> image) {
  if (packedkind(image) == 0) return 0;
  return static_cast<int32_t>(getmbe(image.data() + packedsizeoffset(image[0]), 3));
}

int32_t unpacka(std::span<const uint8_t> image, std::span<uint8_t> dst, int /*report*/) {
  switch (packedkind(image)) {
    case 0x10:
      return SKWDecodeImage(image, dst, 1);
    case 0x30:
    case 0x32:
    case 0x34:
      return huffdecode(image, dst);
    case 0x46:
      return pairdecode(image, dst);
    case 0x4A:
      return rundecode(image, dst);
    default:
      return 0;
  }
}
