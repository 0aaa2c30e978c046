// A headless match drawn through a game camera ends on the same stored
// blocks as the same match not drawn at all: the cameras tick every frame
// but draw no match random numbers and change nothing of the match.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int runmatch(const fs::path& dir, const std::string& args, const char* out) {
  const std::string cmd = "cd '" + dir.string() + "' && ZEBOR_PLATFORM=headless '" ZEBOR_BINARY_DIR
                          "/zebor-match' " + args + " > " + out + " 2> " + out + ".err";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string hashline(const std::string& text) {
  const size_t at = text.find("stored blocks hash ");
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

TEST(CamerasInAMatch, DrawingThroughAGameCameraChangesNothing) {
  testutil::TempDir tmp;
  ASSERT_EQ(runmatch(tmp.path(), "--seed 31", "plain.txt"), 0) << slurp(tmp.path() / "plain.txt.err");
  const std::string plain = hashline(slurp(tmp.path() / "plain.txt"));
  ASSERT_FALSE(plain.empty());
  fs::create_directories(tmp.path() / "frames");
  ASSERT_EQ(runmatch(tmp.path(), "--seed 31 --frames frames --every 4000 --shot cam6", "drawn.txt"), 0)
      << slurp(tmp.path() / "drawn.txt.err");
  EXPECT_EQ(hashline(slurp(tmp.path() / "drawn.txt")), plain);
  EXPECT_TRUE(fs::exists(tmp.path() / "frames" / "frame004000.tga"));
  // An unknown shot is refused before the match.
  EXPECT_NE(runmatch(tmp.path(), "--seed 31 --frames frames --shot cam10", "bad.txt"), 0);
}

}  // namespace
