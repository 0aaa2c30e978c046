// A game saved in the middle of a headless match by one zebor-match process
// and resumed by another ends on the stored blocks of the uninterrupted
// match; a damaged file ends the resumed run before its first frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/temp_dir.h"
#include "matchprocess_fixture.h"

namespace {

namespace fs = std::filesystem;
using matchprocess::hashline;
using matchprocess::runmatch;
using matchprocess::slurp;

TEST(ResumeInAFreshProcess, EndsOnTheUninterruptedMatchAndADamagedFileEndsTheRun) {
  testutil::TempDir tmp;
  ASSERT_EQ(runmatch(tmp.path(), "--seed 31 --save-at 500 saved.gam", "full.txt"), 0)
      << slurp(tmp.path() / "full.txt.err");
  ASSERT_TRUE(fs::exists(tmp.path() / "saved.gam"));
  ASSERT_EQ(runmatch(tmp.path(), "--seed 31", "plain.txt"), 0);
  const std::string full = hashline(slurp(tmp.path() / "full.txt"));
  ASSERT_FALSE(full.empty());
  // Saving changed nothing.
  EXPECT_EQ(hashline(slurp(tmp.path() / "plain.txt")), full);

  ASSERT_EQ(runmatch(tmp.path(), "--seed 31 --resume saved.gam", "resumed.txt"), 0)
      << slurp(tmp.path() / "resumed.txt.err");
  EXPECT_EQ(hashline(slurp(tmp.path() / "resumed.txt")), full);

  // The file damaged (its write offset beyond the ring's limit): refused,
  // and the run ends saying so.
  {
    std::fstream f(tmp.path() / "saved.gam", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(26572 + 80000 + 92);
    const char beyond[4] = {static_cast<char>(79996 & 0xFF), static_cast<char>((79996 >> 8) & 0xFF), 1, 0};
    f.write(beyond, 4);
  }
  EXPECT_EQ(runmatch(tmp.path(), "--seed 31 --resume saved.gam", "bad.txt"), 1);
  EXPECT_NE(slurp(tmp.path() / "bad.txt.err").find("could not be resumed"), std::string::npos)
      << slurp(tmp.path() / "bad.txt.err");

}

}  // namespace
