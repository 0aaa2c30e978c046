// The start-up check of the data files the front end and the match need:
// a copy of the front end's data set with one file removed or damaged.
#include "frontend/fefiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fe_fixture.h"
#include "cmn/archive.h"
#include "fixtures/case_name.h"
#include "shell/config.h"
#include "shell/gamemain.h"
#include "shell/resfile.h"

namespace {

namespace fs = std::filesystem;

struct FileCase {
  const char* label;
  int32_t language;
  const char* file;  // under the data set, found in any letter case
  bool remove;       // else its bytes are replaced by a few of garbage
  int32_t row;       // the row the check names
  const char* entry = nullptr;  // an archive entry damaged in place instead
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

// The data set's file of that relative path, whatever the letter case of
// its last component.
fs::path find_file(const fs::path& root, const std::string& relative) {
  const fs::path want = root / relative;
  for (const auto& e : fs::directory_iterator(want.parent_path())) {
    std::string a = e.path().filename().string(), b = want.filename().string();
    for (char& ch : a) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : b) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (a == b) return e.path();
  }
  return {};
}

class FECheckFilesTest : public fetest::FrontEndVisitTest, public ::testing::WithParamInterface<FileCase> {};
using FECheckFilesWhole = fetest::FrontEndVisitTest;

TEST_F(FECheckFilesWhole, EveryRequiredFileOfTheDataSetIsSoundInEachLanguage) {
  for (int32_t language = 0; language < 4; ++language) {
    gSettings.language = language;
    EXPECT_EQ(FECheckFiles(language), 0) << "language " << language << ": " << MAINBadFileText(0, FECheckFiles(language));
  }
}

TEST_P(FECheckFilesTest, NamesTheMissingOrDamagedFile) {
  const FileCase& c = GetParam();
  gSettings.language = c.language;
  // A copy of its own: the data set is shared by the program's tests.
  const fs::path data = tmp_.path() / "data";
  ASSERT_TRUE(testutil::copy_data_set(fetest::fedata(), data));
  guitest::pointsettingsat(data);
  gSettings.language = c.language;
  ASSERT_EQ(FECheckFiles(c.language), 0) << "the data set is not whole to begin with";
  const fs::path file = find_file(data, c.file);
  ASSERT_FALSE(file.empty()) << c.file;
  if (c.entry != nullptr) {
    // The entry's bytes overwritten inside the archive, which stays sound.
    std::vector<uint8_t> bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    uint32_t offset = 0, size = 0;
    ASSERT_NE(locatebigentrya(BigImage(bytes), c.entry, 0, &offset, &size, 0), nullptr) << c.entry;
    ASSERT_LE(uint64_t{offset} + size, bytes.size());
    for (uint32_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(0xA5 ^ i);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  } else if (c.remove) {
    fs::remove(file);
  } else {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "ZBR";
  }
  // Forget what the file layer found before (its roots are set up again).
  guitest::pointsettingsat(data);
  gSettings.language = c.language;
  EXPECT_EQ(FECheckFiles(c.language), c.row) << MAINBadFileText(0, FECheckFiles(c.language));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FECheckFilesTest,
    ::testing::Values(FileCase{"front texts missing", 0, "cd/GUI/FRONT.ENG", true, 7},
                      FileCase{"German front texts damaged", 2, "cd/GUI/FRONT.GER", false, 9},
                      FileCase{"English front texts not needed in Swedish", 1, "cd/GUI/FRONT.ENG", true, 0},
                      FileCase{"Finnish game texts missing", 3, "cd/UGI/GAMETEXT.FIN", true, 12},
                      FileCase{"menu font damaged", 0, "game/REQUIRED/M7.FFN", false, 1},
                      FileCase{"front-end font missing", 0, "game/REQUIRED/EURO10BI.FFN", true, 272},
                      FileCase{"shape archive missing, English", 0, "game/REQUIRED/VREQ.VIV", true, 16},
                      FileCase{"shape archive missing, German", 2, "game/REQUIRED/VREQ.VIV", true, 306},
                      FileCase{"backdrop archive damaged", 0, "cd/GUI/BACKGND.VIV", false, 18},
                      FileCase{"first backdrop panel damaged", 0, "cd/GUI/BACKGND.VIV", false, 5, "CLG2.FSH"},
                      FileCase{"second backdrop panel damaged", 0, "cd/GUI/BACKGND.VIV", false, 4, "CLG3.FSH"},
                      FileCase{"third backdrop panel damaged", 1, "cd/GUI/BACKGND.VIV", false, 4, "CLG4.FSH"},
                      FileCase{"logo archive missing", 0, "game/REQUIRED/FELOGOS.VIV", true, 21}),
    [](const ::testing::TestParamInfo<FileCase>& i) { return testutil::case_name(i.param.label); });

TEST(FEFileSound, RowsOutOfRangeAndUnknownKindsAreNotSound) {
  EXPECT_EQ(FEFileSound(0, FEFILE_STRINGS), 0);
  EXPECT_EQ(FEFileSound(-1, FEFILE_SHAPES), 0);
  EXPECT_EQ(FEFileSound(kRFRowCount, FEFILE_FONT), 0);
}

}  // namespace
