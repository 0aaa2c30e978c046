#include "mkdata/pack.h"

#include <cstdio>

#include "mkdata/writers.h"

namespace mkdata {

bool mk_write_packed(const std::filesystem::path& path, std::span<const uint8_t> data, MkPack pack,
                     bool trailer) {
  const std::vector<uint8_t> bytes = mk_pack(data, pack, trailer);
  if (bytes.empty() && !(data.empty() && pack == MkPack::none && !trailer)) {
    std::fprintf(stderr, "zebor-mkdata: cannot pack %s\n", path.c_str());
    return false;
  }
  return mk_write_file(path, bytes);
}

}  // namespace mkdata
