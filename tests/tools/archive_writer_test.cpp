// write_archive on its own: an archive that cannot be built is not written.
// (The archive images themselves are loaded back by the engine's archive
// tests in tests/cmn.)
#include "mkdata/archive_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(WriteArchive, WhatCannotBeBuiltIsNotWritten) {
  testutil::TempDir tmp;
  const fs::path target = tmp.path() / "OLD.VIV";
  testutil::write_bytes(target, {'o', 'l', 'd'});
  // Form 1 names need at least four characters.
  const std::vector<mkdata::ArchiveEntry> entries = {{"ABC", {'x'}}};
  std::string error;
  EXPECT_FALSE(mkdata::write_archive(target.string(), mkdata::ArchiveForm::form1, entries, &error));
  EXPECT_NE(error.find("ABC"), std::string::npos) << error;
  EXPECT_EQ(testutil::read_bytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(mkdata::write_archive((tmp.path() / "NEW.VIV").string(), mkdata::ArchiveForm::form1, entries));
  EXPECT_FALSE(fs::exists(tmp.path() / "NEW.VIV"));
}

TEST(WriteArchive, ReplacesTheFileWithTheBuiltImage) {
  testutil::TempDir tmp;
  const fs::path target = tmp.path() / "PACK.VIV";
  testutil::write_bytes(target, {'o', 'l', 'd'});
  const std::vector<mkdata::ArchiveEntry> entries = {{"ONE.BIN", {1, 2, 3}}};
  std::vector<uint8_t> image;
  ASSERT_TRUE(mkdata::build_archive(mkdata::ArchiveForm::form2, entries, image));
  ASSERT_TRUE(mkdata::write_archive(target.string(), mkdata::ArchiveForm::form2, entries));
  EXPECT_EQ(testutil::read_bytes(target), image);
}

}  // namespace
