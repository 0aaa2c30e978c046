/*
 * Looks up packing kinds by name and turns file contents into their stored bytes. Data flow one
 * way: copied, given a trailer if asked, packed, then written. An empty result where bytes were
 * due counts as failure, and nothing is written.
 */
#include "mkdata/pack.h"

#include <array>
#include <cstdio>
#include <utility>

#include "cmn/crc.h"
#include "cmn/pack.h"
#include "mkdata/writers.h"

namespace mkdata {

namespace {

constexpr std::array<std::pair<std::string_view, MkPack>, 7> kPackNames{{
    {"none", MkPack::none},
    {"skwosh", MkPack::skwosh},
    {"huff", MkPack::huff},
    {"huffdelta", MkPack::huffdelta},
    {"huffdelta2", MkPack::huffdelta2},
    {"pair", MkPack::pair},
    {"run", MkPack::run},
}};

uint8_t packkind(MkPack pack) {
  switch (pack) {
    case MkPack::skwosh: return PACKSKWOSH;
    case MkPack::huff: return PACKHUFF;
    case MkPack::huffdelta: return PACKHUFFDELTA;
    case MkPack::huffdelta2: return PACKHUFFDELTA2;
    case MkPack::pair: return PACKPAIR;
    case MkPack::run: return PACKRUN;
    // mk_pack returns before it calls this for none, so that kind does not reach packimage as 0.
    case MkPack::none: break;
  }
  return 0;
}

}  // namespace

bool mk_pack_from_name(std::string_view name, MkPack& out) {
  for (const auto& [n, p] : kPackNames) {
    if (n == name) {
      out = p;
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> mk_pack(std::span<const uint8_t> data, MkPack pack, bool trailer) {
  std::vector<uint8_t> plain(data.begin(), data.end());
  if (trailer) crcfappend(plain);
  if (pack == MkPack::none) return plain;
  return packimage(packkind(pack), plain);
}

bool mk_write_packed(const std::filesystem::path& path, std::span<const uint8_t> data, MkPack pack,
                     bool trailer) {
  const std::vector<uint8_t> bytes = mk_pack(data, pack, trailer);
  // Empty bytes are a valid result in one case: empty data, no packing and no trailer. Otherwise
  // they mean that packing failed.
  if (bytes.empty() && !(data.empty() && pack == MkPack::none && !trailer)) {
    std::fprintf(stderr, "zebor-mkdata: cannot pack %s\n", path.c_str());
    return false;
  }
  return mk_write_file(path, bytes);
}

}  // namespace mkdata
