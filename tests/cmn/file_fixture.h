// A scratch game tree for the file-layer tests: drive C (the game directory,
// also the default root) and drive D (the CD) under a fresh temporary
// directory, with the memory manager and threads started.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "platform/files.h"

namespace filetest {

namespace fs = std::filesystem;

inline std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

inline void write_file(const fs::path& path, const std::vector<uint8_t>& data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes 0, 1, 2, ... 255, 0, ... so that any misplaced byte shows.
inline std::vector<uint8_t> pattern(size_t n, uint8_t start = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + i);
  return v;
}

class GameTree : public ::testing::Test {
 protected:
  void SetUp() override {
    initthreads();
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 4 << 20, 0), 0);
    }
    memdefaultflags = MEM_VMM;
    base_ = fs::temp_directory_path() /
            ("zebor_cmnfiles_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    game_ = base_ / "GAME";
    cd_ = base_ / "CD";
    fs::create_directories(game_);
    fs::create_directories(cd_);
    plat::files_reset();
    ASSERT_TRUE(plat::files_map_drive('C', game_.string()));
    ASSERT_TRUE(plat::files_map_drive('D', cd_.string(), true));
    ASSERT_TRUE(plat::files_set_default_root(game_.string()));
    setbigfile(nullptr);
  }
  void TearDown() override {
    setbigfile(nullptr);
    setdiskaccesshook(nullptr);
    plat::files_fail_writes_after(-1);
    closefilehandles();
    plat::files_reset();
    fs::remove_all(base_);
  }

  fs::path base_, game_, cd_;
};

}  // namespace filetest
