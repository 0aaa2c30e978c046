// zebor-match needs the installed animation banks: missing or damaged ones
// end it before the match with the loader's reason.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "test_paths.h"
#include "bank_fixture.h"
#include "fixtures/shared_data.h"
#include "mkdata/anim_writer.h"
#include "mkdata/archive_writer.h"

namespace {

namespace fs = std::filesystem;

// Checks a match program from outside, by running it on an installed data directory and judging
// its exit code and error text. Each test gets its own temporary home: SetUp installs the shared
// data there, the test may then remove or rewrite an archive, and only after that does match()
// start the program. ToolRun carries the outcome back, with -1 standing for a run that gave no
// normal exit code.
struct ToolRun {
  int code = -1;
  std::string err;
};

// Runs a command with its standard error captured in a file.
ToolRun run(const std::string& command, const fs::path& scratch) {
  // Each run in the same scratch directory overwrites this file, so the text is read into the
  // result before returning.
  const fs::path errfile = scratch / "stderr.txt";
  const std::string cmd = command + " >/dev/null 2>\"" + errfile.string() + "\"";
  ToolRun r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = testutil::read_text(errfile);
  return r;
}

class MatchBanks : public ::testing::Test {
 protected:
  void SetUp() override {
    // A shell variable assignment placed in front of the command; the trailing space separates it
    // from the quoted tool path. It keeps the settings inside the test's own directory.
    settings = "ZEBOR_SETTINGS=\"" + (tmp.path() / "settings.reg").string() + "\" ";
    // A fatal failure here makes gtest skip the test body, so no match runs on a half-installed
    // home.
    ASSERT_EQ(run(settings + tool("zebor-mkdata") + " --install \"" + data().string() + "\" \"" + home().string() + "\"",
                  tmp.path())
                  .code,
              0);
  }

  static std::string tool(const char* name) { return std::string("\"") + ZEBOR_BINARY_DIR + "/" + name + "\""; }
  // The data set is shared and only read: the tests change the installed copy.
  static const fs::path& data() { return testutil::full_data_set(); }
  fs::path home() const { return tmp.path() / "home"; }
  fs::path anims() const { return home() / "cd" / "GAMEDATA" / "ANIMS.VIV"; }
  ToolRun match() { return run(settings + tool("zebor-match") + " --data \"" + home().string() + "\"", tmp.path()); }

  testutil::TempDir tmp;
  std::string settings;
};

TEST_F(MatchBanks, TheInstalledBanksLoad) {
  const ToolRun r = match();
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(MatchBanks, MissingBanksEndTheRunWithTheReason) {
  fs::remove(anims());
  const ToolRun r = match();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("ANIMS.VIV not found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no match was played"), std::string::npos) << r.err;
}

TEST_F(MatchBanks, ADamagedBankEndsTheRunWithTheReason) {
  mkdata::AnimSet set;
  std::string error;
  ASSERT_TRUE(mkdata::make_anim_set(mkdata::mk_content_dir(), set, error)) << error;
  std::vector<mkdata::ArchiveEntry> banks;
  for (auto& [name, bytes] : set.banks) {
    // Clearing bytes 26 and 27 zeroes both halves of the 16-bit period; the other banks go back
    // unchanged because the whole archive is rewritten below.
    if (name == "fight.4da") {
      // The first entry's period (entry table at offset 12, period at +14).
      bytes[12 + 14] = 0;
      bytes[12 + 15] = 0;
    }
    banks.push_back({name, bytes});
  }
  ASSERT_TRUE(mkdata::write_archive(anims().string(), mkdata::ArchiveForm::form2, banks));
  const ToolRun r = match();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("fight.4da"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("period 0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no match was played"), std::string::npos) << r.err;
}

TEST_F(MatchBanks, AMissingSkeletonEndsTheRunWithTheReason) {
  // The archive exists but has no entries, so the reason must name the missing skeleton entry.
  ASSERT_TRUE(mkdata::write_archive((home() / "cd" / "GAMEDATA" / "PLYRCOMN.VIV").string(),
                                    mkdata::ArchiveForm::form2, {}));
  const ToolRun r = match();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("player.4db"), std::string::npos) << r.err;
}

}  // namespace
