// Golden captures: the current window's clip rectangle written with
// savescreen into images/ beside the test executables and compared with the
// checked-in image under tests/<folder>/golden (tests/graphics/golden unless
// a test folder keeps its own). ZEBOR_UPDATE_GOLDEN=1 writes the checked-in
// image again (only on purpose).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_paths.h"
#include "cmn/files.h"
#include "graphics/primitives.h"
#include "platform/files.h"

namespace gfxtest {

inline std::vector<uint8_t> readbytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void expectgolden(const std::string& name, const std::string& folder = "graphics") {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(ZEBOR_BINARY_DIR) / "images";
  fs::create_directories(dir);
  plat::files_add_root(dir.string());
  const fs::path file = dir / name;
  ASSERT_GT(savescreen(file.c_str()), 0);
  closefilehandles();
  const std::vector<uint8_t> got = readbytes(file);
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests" / folder / "golden" / name;
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
  }
  EXPECT_TRUE(got == readbytes(golden)) << file << " differs from " << golden;
}

}  // namespace gfxtest
