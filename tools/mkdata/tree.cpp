/*
 * Works out where generated files belong and puts them there. A context holds the output root and
 * its two parts; a directory's table entry picks the part and the name below it, and write_tree
 * creates that path for each entry. Failures are printed to stderr and returned as false.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "mkdata/layout.h"
#include "mkdata/writers.h"

namespace mkdata {

namespace fs = std::filesystem;

MkContext mk_context(const fs::path& out) {
  return MkContext{out, out / kGamePart, out / kCdPart};
}

// ZEBOR_CONTENT_DIR is the source tree's content/ directory, compiled in by
// the build, so that a build directory anywhere finds the sources.
fs::path mk_content_dir() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("ZEBOR_CONTENT"); env && *env) return env;
  return ZEBOR_CONTENT_DIR;
}

fs::path mk_dir_path(const MkContext& ctx, int dir) {
  // at() throws on an index outside the table; a negative dir becomes a huge size_t and throws
  // too.
  const DataDir& d = kDataDirs.at(static_cast<size_t>(dir));
  const fs::path& root = d.on_hard_disk ? ctx.game : ctx.cd;
  return d.name == "." ? root : root / d.name;
}

bool mk_write_file(const fs::path& path, std::span<const uint8_t> bytes) {
  std::error_code ec;
  // The error code is not checked because a missing directory makes the open below fail.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test after it covers the open, the write and the flush.
  f.close();
  if (!f) {
    std::fprintf(stderr, "zebor-mkdata: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool mk_write_file(const fs::path& path, std::string_view text) {
  return mk_write_file(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool write_tree(const MkContext& ctx) {
  for (int dir = 0; dir < static_cast<int>(kDataDirs.size()); ++dir) {
    std::error_code ec;
    fs::path p = mk_dir_path(ctx, dir);
    fs::create_directories(p, ec);
    if (ec) {
      std::fprintf(stderr, "zebor-mkdata: cannot create %s: %s\n", p.c_str(), ec.message().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
