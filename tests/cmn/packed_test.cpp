#include "cmn/packed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/crc.h"
#include "cmn/pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes sample() {
  std::string t;
  for (int i = 0; i < 200; ++i) t += "two-line pass, icing, offside " + std::to_string(i * 7) + "\n";
  return Bytes(t.begin(), t.end());
}

TEST(Packed, DispatchesEveryKind) {
  const Bytes data = sample();
  for (uint8_t kind : {PACKSKWOSH, PACKHUFF, PACKHUFFDELTA, PACKHUFFDELTA2, PACKPAIR, PACKRUN}) {
    const Bytes img = packimage(kind, data);
    EXPECT_EQ(packedkind(img), kind);
    EXPECT_EQ(packedsize(img), static_cast<int32_t>(data.size()));
    Bytes out(data.size());
    EXPECT_EQ(unpack(img, out), static_cast<int32_t>(data.size())) << int(kind);
    EXPECT_EQ(out, data) << int(kind);
  }
}

TEST(Packed, HeaderForms) {
  // Bit 0 of the kind puts the size after three extra bytes...
  EXPECT_EQ(packedsize(Bytes{0x11, 0xFB, 9, 9, 9, 0x01, 0x02, 0x03}), 0x010203);
  EXPECT_EQ(packedsize(Bytes{0x47, 0x32, 9, 9, 9, 0x00, 0x00, 0x05}), 5);
  // ...except for the run-length kind.
  EXPECT_EQ(packedsize(Bytes{0x4B, 0xFB, 0x00, 0x01, 0x00}), 256);
  EXPECT_EQ(packedsize(Bytes{0x10, 0x32, 0x00, 0x00, 0x07}), 7);
  // Unknown kinds and signatures, and headers cut short, are not packed.
  EXPECT_EQ(packedsize(Bytes{0x20, 0xFB, 0, 0, 7}), 0);
  EXPECT_EQ(packedsize(Bytes{0x10, 0xFA, 0, 0, 7}), 0);
  EXPECT_EQ(packedsize(Bytes{0x10, 0xFB, 0, 0}), 0);
  EXPECT_EQ(packedsize(Bytes{0x11, 0xFB, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(packedsize(Bytes{}), 0);
}

TEST(Packed, PlainTextIsNotUnpacked) {
  const std::string t = "Plain text, not a packed image.\n";
  const Bytes text(t.begin(), t.end());
  Bytes out(64, 0xEE);
  EXPECT_EQ(unpacka(text, out, 0), 0);
  EXPECT_EQ(out, Bytes(64, 0xEE));
}

TEST(Packed, DamagedOrTooLargeImagesFail) {
  const Bytes data = sample();
  Bytes img = packimage(PACKSKWOSH, data);
  Bytes small(data.size() - 1);
  EXPECT_EQ(unpack(img, small), DECODEFAIL);
  img.resize(img.size() / 2);
  Bytes out(data.size());
  EXPECT_EQ(unpack(img, out), DECODEFAIL);
}

TEST(Crc16, KnownValues) {
  const std::string check = "123456789";
  const Bytes b(check.begin(), check.end());
  // The table is the standard CRC-16/ARC one: its check value from 0.
  EXPECT_EQ(crc16update(0, b), 0xBB3D);
  EXPECT_EQ(crc16(Bytes{}), 0xFBC5);
  // Continuing a CRC equals computing it at once.
  EXPECT_EQ(crc16update(crc16(std::span(b).first(4)), std::span(b).subspan(4)), crc16(b));
}

TEST(Crcf, TrailerChecks) {
  Bytes body = sample();
  Bytes good = body;
  crcfappend(good);
  ASSERT_EQ(good.size(), body.size() + 12);
  EXPECT_EQ(crcfpresentbytes(good), 1);
  EXPECT_EQ(crcfvalidbytes(good), 1);

  Bytes wrong = good;
  wrong[3] ^= 1;  // a body byte
  EXPECT_EQ(crcfvalidbytes(wrong), 0);
  Bytes upper = good;
  upper[upper.size() - 1] = 1;  // upper 16 bits of the stored value
  EXPECT_EQ(crcfvalidbytes(upper), 0);
  Bytes unchecked = good;
  unchecked[unchecked.size() - 6] ^= 0xFF;  // the four bytes nobody checks
  EXPECT_EQ(crcfvalidbytes(unchecked), 1);

  // No trailer: accepted as it is.
  EXPECT_EQ(crcfpresentbytes(body), 0);
  EXPECT_EQ(crcfvalidbytes(body), 1);
}

TEST(Crcf, EmptyBodyAndShortFiles) {
  Bytes empty;
  crcfappend(empty);
  EXPECT_EQ(empty, (Bytes{'C', 'R', 'C', 'F', 0, 0, 0, 0, 0xC5, 0xFB, 0, 0}));
  EXPECT_EQ(crcfvalidbytes(empty), 1);
  // Eleven bytes are never a trailer, whatever they hold.
  const Bytes eleven{'C', 'R', 'C', 'F', 0, 0, 0, 0xC5, 0xFB, 0, 0};
  EXPECT_EQ(crcfpresentbytes(eleven), 0);
  EXPECT_EQ(crcfvalidbytes(eleven), 1);
  EXPECT_EQ(crcfpresentbytes(Bytes{}), 0);
}

}  // namespace
