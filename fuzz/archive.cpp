// Fuzz target for the archive directory parser: every look-up over arbitrary
// bytes must stay inside them and hand out only entries inside the image.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmn/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the input is caught.
  std::vector<uint8_t> image(data, data + size);
  BigImage img(image.data(), image.size());
  typeofbigfile(img);
  bigheadersize(img);
  const uint32_t count = bigentrycount(img);
  const bool valid = bigdirectoryvalid(img, img.size());

  std::array<char, 16> name{};
  const int32_t walk = static_cast<int32_t>(count < 64 ? count + 1 : 64);
  for (int32_t n = 0; n < walk; ++n) {
    uint32_t offset = 0, len = 0;
    const char* stored = locatebigentrya(img, nullptr, n, &offset, &len, 0);
    if (!stored) break;
    if (stored < reinterpret_cast<const char*>(image.data()) ||
        stored >= reinterpret_cast<const char*>(image.data() + image.size())) {
      std::abort();
    }
    bigentryname(img, n, name);
    const uint8_t* entry = bigentryaddress(img, n);
    if (entry) {
      if (!valid || uint64_t{offset} + len > image.size()) std::abort();
      volatile uint8_t sink = 0;
      for (uint32_t i = 0; i < len; ++i) sink = sink ^ entry[i];
    }
    locatebig0(img, name.data());
  }
  std::array<const uint8_t*, 4> out{};
  locatebigs0(img, "A.DAT,b.dat,,LONGER.NAME", out);
  locatebigoffset0(img, "A.DAT");
  return 0;
}
