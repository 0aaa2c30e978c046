/*
 * Builds small archives in memory with the mkdata writer and checks that the lookup code reads
 * back their type, count, names, offsets, sizes and data. The ArchiveForms cases run once per form
 * on the same sample entries. The plain cases spell out header bytes by hand or patch and cut a
 * built image, so they depend on the exact record layout. Offset lookups leave the entry size in
 * the shared object behind bigfilelocator(), to be read before another lookup replaces it.
 */
#include "cmn/archive.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/archive_form_print.h"
#include "mkdata/archive_writer.h"

namespace {

using mkdata::ArchiveEntry;
using mkdata::ArchiveForm;

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Two names differ only in case, so for a lookup that ignores case the order decides, and one
// entry has no data. Other tests rely on the lengths: "puck shape" is 10 bytes, "arena object
// data" 17.
std::vector<ArchiveEntry> sample_entries() {
  return {
      {"Puck.FSH", bytes("puck shape")},
      {"ARENA.O", bytes("arena object data")},
      {"empty.dat", {}},
      {"Puck.fsh", bytes("second puck: never found by name")},
      {"LOGO00.QFS", std::vector<uint8_t>(3000, 0x5A)},
  };
}

// EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. When the
// writer fails, the test is marked failed but goes on with whatever image holds.
std::vector<uint8_t> build(ArchiveForm form, const std::vector<ArchiveEntry>& entries) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(mkdata::build_archive(form, entries, image, &error)) << error;
  return image;
}

class ArchiveForms : public ::testing::TestWithParam<ArchiveForm> {};

TEST_P(ArchiveForms, WriterOutputLoadsBackByteExact) {
  const auto entries = sample_entries();
  const auto image = build(GetParam(), entries);
  EXPECT_EQ(typeofbigfile(image), static_cast<int>(GetParam()));
  EXPECT_EQ(bigentrycount(image), entries.size());
  EXPECT_TRUE(bigdirectoryvalid(image, image.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint8_t* data = bigentryaddress(image, static_cast<int32_t>(i));
    ASSERT_NE(data, nullptr) << i;
    uint32_t offset = 0, size = 0;
    ASSERT_NE(locatebigentrya(image, nullptr, static_cast<int32_t>(i), &offset, &size, 1), nullptr);
    EXPECT_EQ(data, image.data() + offset);
    ASSERT_EQ(size, entries[i].data.size());
    // empty.dat has an empty vector, whose data() may be null, and memcmp must not be given null
    // even for length 0.
    EXPECT_TRUE(size == 0 || std::memcmp(data, entries[i].data.data(), size) == 0) << i;
    std::array<char, 32> name{};
    EXPECT_STREQ(bigentryname(image, static_cast<int32_t>(i), name), entries[i].name.c_str());
  }
}

TEST_P(ArchiveForms, NamesMatchIgnoringCaseAndFirstDuplicateWins) {
  const auto entries = sample_entries();
  const auto image = build(GetParam(), entries);
  for (const char* name : {"Puck.FSH", "PUCK.FSH", "puck.fsh", "pUcK.fSh"}) {
    const uint8_t* data = locatebig(image, name);
    ASSERT_NE(data, nullptr) << name;
    EXPECT_EQ(0, std::memcmp(data, "puck shape", 10)) << name;
    uint32_t offset = 0, size = 0;
    const char* stored = locatebigentrya(image, name, 0, &offset, &size, 0);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "Puck.FSH");
    EXPECT_EQ(size, 10u);
  }
  for (const char* name : {"arena.o", "ARENA.O", "logo00.qfs"}) EXPECT_NE(locatebig0(image, name), nullptr) << name;
  for (const char* name : {"PUCK", "Puck.FSHX", "", "LOGO00.QF"}) {
    // Starting at 7 shows that a failed lookup writes zeros instead of leaving the variables
    // alone.
    uint32_t offset = 7, size = 7;
    EXPECT_EQ(locatebigentrya(image, name, 0, &offset, &size, 0), nullptr) << name;
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(locatebig(image, name), nullptr);
  }
  // locatebigoffset leaves the size with the current archive.
  EXPECT_EQ(locatebigoffset(image, "arena.o"), static_cast<uint32_t>(locatebig(image, "ARENA.O") - image.data()));
  EXPECT_EQ(bigfilelocator().lastentrysize, 17u);
  // 0 can stand for not found because the archive header occupies offset 0. The miss must also
  // clear the 17 left behind by the hit.
  EXPECT_EQ(locatebigoffset0(image, "nothing"), 0u);
  EXPECT_EQ(bigfilelocator().lastentrysize, 0u);
}

TEST_P(ArchiveForms, EntryNumbersOutOfRange) {
  const auto entries = sample_entries();
  const auto image = build(GetParam(), entries);
  for (int32_t n : {static_cast<int32_t>(entries.size()), -1, 1000}) {
    uint32_t offset = 9, size = 9;
    EXPECT_EQ(locatebigentrya(image, nullptr, n, &offset, &size, 1), nullptr) << n;
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(bigentryaddress(image, n), nullptr);
    std::array<char, 16> name;
    name.fill('x');
    EXPECT_EQ(bigentryname(image, n, name), nullptr);
    EXPECT_EQ(name[0], '\0');
  }
}

TEST_P(ArchiveForms, ListLookup) {
  const auto image = build(GetParam(), sample_entries());
  std::array<const uint8_t*, 4> out{};
  // Each listed name keeps its slot: MISSING leaves null in out[1] and puck.fsh still lands in
  // out[2]. The return value here is the last entry found.
  const uint8_t* last = locatebigs(image, "arena.o,MISSING,puck.fsh", out);
  EXPECT_EQ(out[0], locatebig(image, "ARENA.O"));
  EXPECT_EQ(out[1], nullptr);
  EXPECT_EQ(out[2], locatebig(image, "Puck.FSH"));
  EXPECT_EQ(out[3], nullptr);
  EXPECT_EQ(last, out[2]);
  // The list never writes past the array.
  std::array<const uint8_t*, 1> one{};
  // EXPECT_EQ takes its arguments by reference, so one[0] is compared after the call has filled
  // it.
  EXPECT_EQ(locatebigs0(image, "arena.o,puck.fsh", one), one[0]);
  EXPECT_EQ(one[0], locatebig(image, "ARENA.O"));
}

INSTANTIATE_TEST_SUITE_P(BothForms, ArchiveForms, ::testing::Values(ArchiveForm::form1, ArchiveForm::form2),
                         [](const auto& info) { return info.param == ArchiveForm::form1 ? "Form1" : "Form2"; });

TEST(Archive, FormDetection) {
  struct Case {
    std::vector<uint8_t> image;
    int type;
    uint32_t header;
    uint32_t count;
  };
  // In form 2 the count is the big-endian word at byte 8 and the header length the one at byte 12,
  // here 0x102. Form 1 stores 0x10 in bytes 2 and 3, and the reported header size is 4 more, 0x14;
  // its count follows at byte 4. Swapped or lower-case magic bytes give type 0.
  const Case cases[] = {
      {{}, 0, 0, 0},
      {bytes("BIG"), 0, 0, 0},
      {bytes("BIGF"), 2, 0, 0},  // too short for its fields
      {{'B', 'I', 'G', 'F', 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x01, 0x02}, 2, 0x102, 3},
      {{0xC0, 0xFB, 0x00, 0x10, 0x00, 0x02}, 1, 0x14, 2},
      {{0xFB, 0xC0, 0x00, 0x10, 0x00, 0x02}, 0, 0, 0},
      {bytes("bigf and more bytes"), 0, 0, 0},
      {bytes("RIFF0000WAVEfmt "), 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typeofbigfile(c.image), c.type);
    EXPECT_EQ(bigheadersize(c.image), c.header);
    EXPECT_EQ(bigentrycount(c.image), c.count);
  }
}

// Damaged archives are refused: nothing is handed out from them.
TEST(Archive, DamagedArchivesAreRefused) {
  const std::vector<ArchiveEntry> entries = {{"FIRST.DAT", bytes("one")}, {"SECOND.DAT", bytes("two")}};
  const auto good = build(ArchiveForm::form2, entries);
  const uint32_t header = bigheadersize(good);
  struct Damage {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Damage> damages;
  {
    auto img = good;  // second entry's size runs past the end of the archive
    // The second record starts at 16 + 8 + 10 = 34 and its size field at 38, so byte 41 is the
    // lowest size byte: 3 becomes 0x40 = 64.
    img[16 + 8 + 10 + 4 + 3] = 0x40;
    damages.push_back({"size past end", img});
  }
  {
    auto img = good;  // first entry's offset near 4 GB: offset + size wraps 32 bits
    // 0xFFFFFFFE + 3 is 1 in 32 bits, which would pass a plain comparison with the archive size.
    img[16] = 0xFF, img[17] = 0xFF, img[18] = 0xFF, img[19] = 0xFE;
    damages.push_back({"offset wraps", img});
  }
  {
    auto img = good;  // last name's terminator replaced: the name runs into the header end
    img[header - 1] = 'X';
    damages.push_back({"unterminated name", img});
  }
  {
    auto img = good;  // header length beyond the file
    img[12] = 0x7F;
    damages.push_back({"header past end", img});
  }
  {
    auto img = good;  // header length shorter than the fixed header
    img[12] = img[13] = img[14] = 0, img[15] = 8;
    damages.push_back({"header too short", img});
  }
  {
    auto img = good;  // header ends inside the first record's fixed fields
    // The fixed header takes 16 bytes and the record's offset and size 8 more, so 20 ends right
    // after the offset.
    img[12] = img[13] = img[14] = 0, img[15] = 20;
    damages.push_back({"record cut by header", img});
  }
  // One bad record condemns the archive: FIRST.DAT is refused even when only the second record was
  // changed.
  for (const auto& d : damages) {
    EXPECT_FALSE(bigdirectoryvalid(d.image, d.image.size())) << d.what;
    EXPECT_EQ(locatebig(d.image, "FIRST.DAT"), nullptr) << d.what;
    EXPECT_EQ(locatebig(d.image, "SECOND.DAT"), nullptr) << d.what;
    EXPECT_EQ(bigentryaddress(d.image, 0), nullptr) << d.what;
  }
  EXPECT_TRUE(bigdirectoryvalid(good, good.size()));
  EXPECT_FALSE(bigdirectoryvalid(good, good.size() - 1)) << "last entry reaches one byte further";
}

// A directory read that stopped short of the header length finds the entries
// it holds whole and nothing beyond, without reading past the bytes given.
TEST(Archive, PartialDirectoryFindsWhatItHolds) {
  const std::vector<ArchiveEntry> entries = {{"FIRST.DAT", bytes("one")}, {"SECOND.DAT", bytes("two")}};
  const auto good = build(ArchiveForm::form1, entries);
  // Form 1 records hold a 3-byte offset, a 3-byte size and the terminated name. FIRST.DAT
  // therefore ends at byte 22, and SECOND.DAT at 22 + 6 + 11 = 39, the full header size.
  const size_t first_end = 6 + 6 + 10;  // header + first record
  for (size_t cut = 0; cut <= good.size(); ++cut) {
    // A copy of exactly cut bytes, so that any over-read shows under ASan.
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    uint32_t offset = 0, size = 0;
    const bool first = locatebigentrya(part, "first.dat", 0, &offset, &size, 0) != nullptr;
    const bool second = locatebigentrya(part, "second.dat", 0, &offset, &size, 0) != nullptr;
    EXPECT_EQ(first, cut >= first_end) << cut;
    EXPECT_EQ(second, cut >= bigheadersize(good)) << cut;
  }
}

TEST(Archive, EntryNameBufferNeverOverflows) {
  const std::string long_name(200, 'N');
  const auto image = build(ArchiveForm::form2, {{long_name, bytes("x")}});
  std::array<char, 8> small;
  small.fill('?');
  ASSERT_NE(bigentryname(image, 0, small), nullptr);
  EXPECT_STREQ(small.data(), "NNNNNNN");
  EXPECT_EQ(bigentryname(image, 0, std::span<char>()), nullptr);
  // A listed name longer than any name buffer matches nothing and is skipped.
  std::array<const uint8_t*, 2> out{};
  const std::string list = long_name + ",";
  // The archive does hold this 200-letter name, so null shows the length limit at work and not a
  // missing entry.
  EXPECT_EQ(locatebigs(image, (list + long_name).c_str(), out), nullptr);
  EXPECT_EQ(out[0], nullptr);
}

TEST(ArchiveWriter, RefusesWhatTheFormCannotHold) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(mkdata::build_archive(ArchiveForm::form1, std::vector<ArchiveEntry>{{"ABC", bytes("x")}}, out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(mkdata::build_archive(ArchiveForm::form2, std::vector<ArchiveEntry>{{"ABC", bytes("x")}}, out, &error));
  EXPECT_FALSE(mkdata::build_archive(ArchiveForm::form2, std::vector<ArchiveEntry>{{"", bytes("x")}}, out, &error));
  // The explicit length 3 keeps the zero byte inside the string. Stored names end at their first
  // zero, so this one would read back as "A".
  EXPECT_FALSE(mkdata::build_archive(ArchiveForm::form2, std::vector<ArchiveEntry>{{std::string("A\0B", 3), {}}}, out,
                                     &error));
  // 0x1000000 bytes is one more than a 3-byte size field can hold.
  EXPECT_FALSE(mkdata::build_archive(ArchiveForm::form1,
                                     std::vector<ArchiveEntry>{{"BIG.DAT", std::vector<uint8_t>(0x1000000)}}, out,
                                     &error));
  // Form 2: the size field holds the archive's total size.
  ASSERT_TRUE(mkdata::build_archive(ArchiveForm::form2, sample_entries(), out, &error));
  EXPECT_EQ((uint32_t{out[4]} << 24 | uint32_t{out[5]} << 16 | uint32_t{out[6]} << 8 | out[7]), out.size());
}

}  // namespace
