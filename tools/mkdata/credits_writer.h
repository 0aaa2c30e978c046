// The credits show's files: three background pictures, the pointer shapes,
// the photo-credit file and the credits text (this project's own invented
// roles and names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/writers.h"

namespace mkdata {

// The photo-credit file image: 104-byte header {bank-1 count, bank-2
// count, total}, then the 104-byte entries.
std::vector<uint8_t> mk_photo_credits();
// The credits text, CR LF lines ended by "@@".
std::string mk_credits_text();

bool write_credits(const MkContext& ctx);

}  // namespace mkdata
