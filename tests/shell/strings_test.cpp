/*
 * Tests the numbered texts of the shell from both ends: reading string files held in slots, and
 * building such files from source text. Most lookups run on small files assembled in memory, where
 * a table of 32-bit entries is followed by zero-terminated texts, and damaged ones must yield the
 * placeholder. Other tests cover unit conversion and the choices that depend on the language. The
 * last group loads files from disk, which needs the memory manager started first and the slots
 * freed before it is shut down.
 */
#include "shell/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "mkdata/strings_writer.h"
#include "shell/config.h"
#include "shell/resfile.h"
#include "shell_fixture.h"

namespace {

using shelltest::GameDirs;

// Writes each word lowest byte first, whatever the host's byte order: 0x0000000A becomes 0A 00 00
// 00.
std::vector<uint8_t> le32s(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return out;
}

void append(std::vector<uint8_t>& v, std::string_view text) { v.insert(v.end(), text.begin(), text.end()); }

// The slots and gSettings outlive a test, so both are put back afterwards; otherwise a table or
// language left behind would change the next test's answers.
class Strings : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int32_t s = 0; s < kSTRSlotCount; ++s) STRFreeTable(s);
    CFGSetDefaults(gSettings);
  }
};

TEST_F(Strings, EmptySlotGivesThePlaceholder) {
  EXPECT_STREQ(STRGet(1, 0), "UNLOADED! WAGD!");
  EXPECT_STREQ(STRGet(0, 5), "UNLOADED! WAGD!");
  EXPECT_STREQ(STRGet(3, 0), "UNLOADED! WAGD!");
  EXPECT_STREQ(STRGet(-1, 0), "UNLOADED! WAGD!");
}

TEST_F(Strings, LooksUpByTheLow16BitsOfTheEntry) {
  // Entry 0 is 0x00000008; entry 1 carries junk in its high half.
  std::vector<uint8_t> file = le32s({0x00000008, 0xABCD000A});
  // Two entries take 8 bytes, so "A" starts at offset 8 and "BC" at 10, the low half of
  // 0xABCD000A. The explicit length 5 keeps the zeros inside the literal, which would otherwise
  // end it after the "A".
  append(file, std::string_view("A\0BC\0", 5));
  ASSERT_EQ(STRSetTable(1, file), 0);
  EXPECT_EQ(STRCount(1), 2);
  STRResetPlaceholderAnswers();
  EXPECT_STREQ(STRGet(1, 0), "A");
  EXPECT_STREQ(STRGet(1, 1), "BC");
  EXPECT_EQ(STRPlaceholderAnswers(), 0u) << "a text found is not counted as missing";
}

struct BadCase {
  const char* label;
  std::vector<uint8_t> file;
  int32_t number;
};

// Pairs each file with the number to look up in it. Apart from the file too short for an entry,
// entry 0 is sound in each case, so the failure comes from the number or from entry 1.
std::vector<BadCase> bad_cases() {
  std::vector<BadCase> cases;
  std::vector<uint8_t> good = le32s({0x00000008, 0x0000000A});
  append(good, std::string_view("A\0BC\0", 5));
  cases.push_back({"number past the table", good, 2});
  cases.push_back({"number far past the file", good, 100000});
  cases.push_back({"negative number", good, -1});
  {
    // 0x0001FFFF is offset -1: before the file.
    std::vector<uint8_t> f = le32s({0x00000008, 0x0001FFFF});
    append(f, std::string_view("A\0", 2));
    cases.push_back({"negative offset", f, 1});
  }
  {
    // 0x7000 is 28672, while the file is only 10 bytes long.
    std::vector<uint8_t> f = le32s({0x00000008, 0x00007000});
    append(f, std::string_view("A\0", 2));
    cases.push_back({"offset past the end", f, 1});
  }
  {
    std::vector<uint8_t> f = le32s({0x00000008, 0x00000000});
    append(f, std::string_view("A\0", 2));
    cases.push_back({"offset inside the entry table", f, 1});
  }
  {
    // Offset 9 is the "B", the last byte of a 10-byte file, so a search for the terminator must
    // stop at the end of the data.
    std::vector<uint8_t> f = le32s({0x00000008, 0x00000009});
    append(f, std::string_view("AB", 2));
    cases.push_back({"no terminator before the end", f, 1});
  }
  cases.push_back({"file shorter than an entry", {8, 0}, 0});
  return cases;
}

TEST_F(Strings, BadNumbersAndDamagedFilesGiveThePlaceholder) {
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.label);
    // Setting a damaged table succeeds; the damage shows only at lookup. The two STRGet calls
    // below account for the count of 2.
    ASSERT_EQ(STRSetTable(2, c.file), 0);
    STRResetPlaceholderAnswers();
    EXPECT_STREQ(STRGet(2, c.number), kSTRPlaceholder);
    // The placeholder is ours, not a pointer into the file.
    EXPECT_EQ(STRGet(2, c.number), kSTRPlaceholder);
    // Each answer with the placeholder is counted (the text walk's measure).
    EXPECT_EQ(STRPlaceholderAnswers(), 2u);
  }
  STRResetPlaceholderAnswers();
  STRGet(0, 0);  // an empty slot
  EXPECT_EQ(STRPlaceholderAnswers(), 1u);
}

TEST_F(Strings, LoadTableRefusesBadArgumentsAndChangesNothing) {
  std::vector<uint8_t> file = le32s({0x00000004});
  append(file, std::string_view("Z\0", 2));
  ASSERT_EQ(STRSetTable(0, file), 0);
  // Slot 3 and file number 8 are each one past the valid range, as the file numbers run from 0 to
  // 7. Bad arguments leave the text in slot 0 alone, unlike a load that fails on its file, which
  // empties the slot.
  EXPECT_EQ(STRLoadTable(3, 0), -1);
  EXPECT_EQ(STRLoadTable(0, 8), -1);
  EXPECT_EQ(STRLoadTable(-1, 0), -1);
  EXPECT_EQ(STRLoadTable(0, -1), -1);
  EXPECT_STREQ(STRGet(0, 0), "Z");
  STRFreeTable(0);
  EXPECT_STREQ(STRGet(0, 0), kSTRPlaceholder);
}

TEST_F(Strings, UnitConversions) {
  struct Case {
    int32_t in, kg, cm;
  };
  // Results are cut toward zero: 225 pounds at 0.454 give 102.15, so 102, and -10 inches give
  // -25.4, so -25. The largest input is checked for pounds only, since in centimetres it would be
  // about 5.08 billion, more than an int32_t holds.
  for (Case c : {Case{0, 0, 0}, Case{1, 0, 2}, Case{100, 45, 254}, Case{200, 90, 508}, Case{225, 102, 571},
                 Case{72, 32, 182}, Case{-10, -4, -25}, Case{2000000000, 908000000, 785032705}}) {
    EXPECT_EQ(STRPoundsToKg(c.in), c.kg) << c.in;
    if (c.in < 1000000) {
      EXPECT_EQ(STRInchesToCm(c.in), c.cm) << c.in;
    }
  }
}

TEST_F(Strings, PositionLettersFollowTheLanguage) {
  // One row per language, indexed by position; position 0 and anything outside 1 to 5 give 'x'. An
  // unknown language uses row 0, so language 9 gives 'G' at position 5.
  const char* want[4] = {"xCLRDG", "xCVHFM", "xCLRVT", "xKVOPM"};
  for (int32_t lang = 0; lang < 4; ++lang) {
    gSettings.language = lang;
    for (int32_t pos = 0; pos < 6; ++pos) EXPECT_EQ(STRLangCode(pos), want[lang][pos]) << lang << " " << pos;
    EXPECT_EQ(STRLangCode(6), 'x');
    EXPECT_EQ(STRLangCode(-1), 'x');
  }
  gSettings.language = 9;
  EXPECT_EQ(STRLangCode(5), 'G');
}

// Languages 1 and 3 trade places in the file order, so a language number must not be used directly
// as a file number. The game files follow the same order, 4 higher.
TEST_F(Strings, FileNumbersByLanguage) {
  EXPECT_EQ(STRFrontFile(0), 0);
  EXPECT_EQ(STRFrontFile(1), 3);
  EXPECT_EQ(STRFrontFile(2), 2);
  EXPECT_EQ(STRFrontFile(3), 1);
  EXPECT_EQ(STRGameFile(0), 4);
  EXPECT_EQ(STRGameFile(1), 7);
  EXPECT_EQ(STRGameFile(2), 6);
  EXPECT_EQ(STRGameFile(3), 5);
}

TEST(StringWriter, SourcesRoundTripThroughTheReader) {
  mkdata::StringSource src;
  std::string error;
  ASSERT_TRUE(mkdata::parse_string_source("# c\n\n3 \"Tr\xC3\xA4nare\"\r\n0 \"a \\\"b\\\"\\n\\\\\"\n5 \"\"\n", src,
                                          &error))
      << error;
  std::vector<uint8_t> file;
  ASSERT_TRUE(mkdata::build_string_file(src, file, &error)) << error;
  int32_t count = STRTableCount(file);
  // The count is the highest number plus one, here 5 + 1, and numbers absent from the source read
  // as empty texts. Past the count STRLookup returns null; the placeholder comes from STRGet.
  EXPECT_EQ(count, 6);
  EXPECT_STREQ(STRLookup(file, count, 0), "a \"b\"\n\\");
  EXPECT_STREQ(STRLookup(file, count, 3), "Tr\xE4nare");  // 8-bit a umlaut
  for (int32_t gap : {1, 2, 4, 5}) EXPECT_STREQ(STRLookup(file, count, gap), "") << gap;
  EXPECT_EQ(STRLookup(file, count, 6), nullptr);
}

TEST(StringWriter, RejectsBadSources) {
  mkdata::StringSource src;
  // In order: no quotes, a number that is not one, an open quote, text after the closing quote, an
  // unknown escape, a number used twice, a number too large, a character with no 8-bit form, and a
  // cut-off UTF-8 sequence.
  for (const char* bad : {"1 text\n", "x \"t\"\n", "1 \"open\n", "1 \"a\" b\n", "1 \"\\q\"\n", "1 \"a\"\n1 \"b\"\n",
                          "99999 \"a\"\n", "1 \"\xE2\x82\xAC\"\n", "1 \"\xC3\"\n"}) {
    EXPECT_FALSE(mkdata::parse_string_source(bad, src)) << bad;
  }
  std::vector<uint8_t> file;
  EXPECT_FALSE(mkdata::build_string_file({}, file));
  mkdata::StringSource big;
  // 40 texts of 1000 characters pass 40000 bytes, but an offset is read as a signed 16-bit value
  // and ends at 32767.
  for (int32_t i = 0; i < 40; ++i) big[i] = std::string(1000, 'x');
  EXPECT_FALSE(mkdata::build_string_file(big, file));
}

class StringFiles : public GameDirs {
 protected:
  void SetUp() override {
    GameDirs::SetUp();
    ASSERT_GT(initmemman(200, 1 << 20, 0), 0);
  }
  // The tables live in blocks of the memory manager, so they are freed before restorememman takes
  // it down.
  void TearDown() override {
    for (int32_t s = 0; s < kSTRSlotCount; ++s) STRFreeTable(s);
    closefilehandles();
    restorememman();
    GameDirs::TearDown();
  }
};

TEST_F(StringFiles, FrontEndOfLanguage3LoadsFrontFin) {
  std::vector<uint8_t> fin = le32s({0x00000004});
  append(fin, std::string_view("Suomi\0", 6));
  shelltest::write_bytes(cd_ / "GUI" / "FRONT.FIN", fin);
  gSettings.language = 3;
  ASSERT_EQ(STRLoadTable(0, STRFrontFile(gSettings.language)), 0);
  EXPECT_STREQ(STRGet(0, 0), "Suomi");
  // Loaded whole into a block of region 3, freed with the slot.
  const char* text = STRGet(0, 0);
  // The file has a single 4-byte entry, so its text starts at offset 4 and text - 4 is the start
  // of the block.
  MemBlock* block = findblock(text - 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(blockflags(block) & MEM_REGIONMASK, MEM_VMM);
  // A failed load leaves the slot empty.
  EXPECT_EQ(STRLoadTable(0, STRFILE_FRONT_ENG), -1);
  EXPECT_STREQ(STRGet(0, 0), kSTRPlaceholder);
}

TEST_F(StringFiles, GeneratedFilesOfTheFourLanguagesLoadAndAgree) {
  const std::filesystem::path& data = shelltest::mkdata_output();
  shelltest::point_settings_at(data / "game", data / "cd", 1);
  // Each set of four files starts with the English one, which stays in slot 0 while the other
  // three pass through slot 1 for comparison.
  for (int32_t first : {STRFILE_FRONT_ENG, STRFILE_GAME_ENG}) {
    ASSERT_EQ(STRLoadTable(0, first), 0);
    int32_t count = STRCount(0);
    EXPECT_GT(count, 0);
    for (int32_t file = first + 1; file < first + 4; ++file) {
      ASSERT_EQ(STRLoadTable(1, file), 0) << file;
      EXPECT_EQ(STRCount(1), count) << file;
      for (int32_t n = 0; n < count; ++n) {
        // A text exists in one language exactly when it exists in English.
        EXPECT_EQ(std::strlen(STRGet(0, n)) == 0, std::strlen(STRGet(1, n)) == 0) << file << " " << n;
        EXPECT_STRNE(STRGet(1, n), kSTRPlaceholder);
      }
    }
  }
  ASSERT_EQ(STRLoadTable(2, STRGameFile(1)), 0);
  EXPECT_STREQ(STRGet(2, 366), "REPRIS");
  EXPECT_STREQ(STRGet(2, 283), "M\xE5lvakt");
  ASSERT_EQ(STRLoadTable(2, STRFrontFile(2)), 0);
  // The literal is split because a hex escape takes every hex digit that follows: "\xDFen" would
  // read the "e" as part of the number.
  EXPECT_STREQ(STRGet(2, 3), "Penaltyschie\xDF" "en");
}

}  // namespace
