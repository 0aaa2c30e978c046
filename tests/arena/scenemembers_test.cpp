// An installed game whose archives lack one file the scene loads, or hold
// one of another kind in its place: zebor-match names the archive and the
// file once, plays the match and draws its frames without what the file
// would have given.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "cmn/archive.h"
#include "matchframes_fixture.h"
#include "mkdata/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using matchframes::Image;
using matchframes::Installed;

// Rewrites the archive at file without its entry member (or with the
// entry's bytes replaced by damaged ones), in the archive's own form. False
// when the archive cannot be read or lacks the entry.
bool rewritemember(const fs::path& file, const char* member, const std::vector<uint8_t>* replacement,
                   std::string& error) {
  const std::vector<uint8_t> image = testutil::read_bytes(file);
  const int form = typeofbigfile(image);
  if (form == 0) {
    error = file.string() + " is no archive";
    return false;
  }
  std::vector<mkdata::ArchiveEntry> entries;
  bool found = false;
  const uint32_t count = bigentrycount(image);
  for (uint32_t n = 0; n < count; ++n) {
    std::array<char, 256> name{};
    uint32_t offset = 0, size = 0;
    if (bigentryname(image, static_cast<int32_t>(n), name) == nullptr ||
        locatebigentrya(image, nullptr, static_cast<int32_t>(n), &offset, &size, 0) == nullptr ||
        static_cast<uint64_t>(offset) + size > image.size()) {
      error = "entry " + std::to_string(n) + " of " + file.string() + " unreadable";
      return false;
    }
    mkdata::ArchiveEntry e{name.data(), std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + size)};
    if (strcasecmp(name.data(), member) == 0) {
      found = true;
      if (replacement == nullptr) continue;
      e.data = *replacement;
    }
    entries.push_back(std::move(e));
  }
  if (!found) {
    error = std::string(member) + " is not in " + file.string();
    return false;
  }
  return mkdata::write_archive(file.string(), form == 1 ? mkdata::ArchiveForm::form1 : mkdata::ArchiveForm::form2,
                               entries, &error);
}

struct MemberCase {
  const char* name;
  const char* archive;
  const char* member;
  bool damaged;  // replaced by bytes of no kind, instead of removed
};

class SceneMembers : public ::testing::TestWithParam<MemberCase> {};

TEST_P(SceneMembers, AMissingOrRefusedFileIsNamedOnceAndTheFrameIsStillDrawn) {
  const MemberCase& c = GetParam();
  const Installed run;
  ASSERT_TRUE(run.installed());
  const fs::path archive = run.home() / "cd" / "GAMEDATA" / c.archive;
  const std::vector<uint8_t> junk(96, 0x5A);
  std::string error;
  ASSERT_TRUE(rewritemember(archive, c.member, c.damaged ? &junk : nullptr, error)) << error;
  // Arena 0: the board and ice files of its number are the ones the table
  // names.
  EXPECT_EQ(run.match("--seed 5 --arena 0 --frames frames --shot broadcast --ticks 100", "member.txt"), 0)
      << run.text("member.txt.err");
  const std::string err = run.text("member.txt.err");
  // The set-up's report, on the debug channel zebor-match shows.
  const std::string named = std::string("RMInit3DScene: ") + c.archive + ": " + c.member;
  const size_t at = err.find(named);
  EXPECT_NE(at, std::string::npos) << err;
  if (at != std::string::npos) {
    EXPECT_EQ(err.find(named, at + 1), std::string::npos) << "named twice: " << err;
    const std::string line = err.substr(at, err.find('\n', at) - at);
    EXPECT_NE(line.find(c.damaged ? "refused" : "not found"), std::string::npos) << line;
  }
  Image im;
  // One shot: its name is not in the file name.
  const fs::path frame = run.dir() / "frames" / (matchframes::tickname(100) + ".tga");
  EXPECT_TRUE(matchframes::readimage(testutil::read_bytes(frame), im)) << frame;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SceneMembers,
    ::testing::Values(MemberCase{"IceModel", "ARENA.VIV", "ice.ori", false},
                      MemberCase{"IceModelRefused", "ARENA.VIV", "ice.ori", true},
                      MemberCase{"BoardModel", "ARENA.VIV", "BRDS_00.ori", false},
                      MemberCase{"BoardShapes", "ARENA.VIV", "BRDS_00.FSH", false},
                      MemberCase{"BoardShapesRefused", "ARENA.VIV", "BRDS_00.FSH", true},
                      MemberCase{"IceBank", "ARENA.VIV", "ice_00.fsh", false},
                      MemberCase{"CrowdModel", "ARENA.VIV", "crowd.ori", false},
                      MemberCase{"NetModel", "ARENA.VIV", "lonet.ori", false},
                      MemberCase{"ScoreboardShapes", "ARENA.VIV", "score_00.fsh", false},
                      MemberCase{"PuckPictures", "ARENA.VIV", "puck_00.fsh", false},
                      MemberCase{"PuckPicturesRefused", "ARENA.VIV", "puck_00.fsh", true},
                      MemberCase{"PlayerTorso", "PLYRCOMN.VIV", "TORSO0.ori", false},
                      MemberCase{"PlayerMarks", "PLYRCOMN.VIV", "marks.fsh", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole installed game: no file is named.
TEST(SceneMembersInstalled, NothingIsNamedWhenEveryFileIsThere) {
  const Installed run;
  ASSERT_TRUE(run.installed());
  EXPECT_EQ(run.match("--seed 5 --arena 0 --frames frames --shot broadcast --ticks 100", "whole.txt"), 0);
  EXPECT_EQ(run.text("whole.txt.err"), "");
}

}  // namespace
