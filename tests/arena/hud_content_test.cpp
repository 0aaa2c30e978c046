// The heads-up display's texts in the data set: every declared text in all
// four in-game string files with its declared arguments, and the
// generator's check refusing a text that does not match.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_paths.h"
#include "arena/hudtexts.h"
#include "mkdata/strings_writer.h"
#include "fixtures/string_tables.h"

namespace {

// Compares string sources with the table of declared display texts. One suite loads the file of
// each of four languages and expects the check to pass; the other loads the English one, spoils a
// single entry in memory and expects a refusal with an exact message. Both read through one
// helper, which reports an unreadable file as a non-fatal failure and still returns its source, so
// the checks after it run on whatever was read.
mkdata::StringSource readsource(const std::string& name) {
  mkdata::StringSource s;
  std::string error;
  EXPECT_TRUE(testutil::read_string_source(name, s, &error)) << name << ": " << error;
  return s;
}

class Languages : public ::testing::TestWithParam<const char*> {};

TEST_P(Languages, EveryDeclaredTextIsGivenWithItsArguments) {
  const mkdata::StringSource s = readsource(std::string("game-") + GetParam() + ".txt");
  std::string error;
  EXPECT_TRUE(mkdata::check_declared_texts(s, &error)) << error;
  for (const HUDText& t : OVDeclaredTexts()) {
    // Stops the test here, because at() on the next line would throw for a number that is not in
    // the map.
    ASSERT_TRUE(s.count(t.number)) << t.number;
    EXPECT_FALSE(s.at(t.number).empty()) << t.number;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Languages, ::testing::Values("english", "swedish", "german", "finnish"));

struct RefuseCase {
  const char* name;
  int32_t number;
  const char* text;  // null: the text is left out
  const char* error;
};

class Refuse : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(Refuse, TheGeneratorRefusesATextThatDoesNotMatch) {
  mkdata::StringSource s = readsource("game-english.txt");
  if (GetParam().text == nullptr) {
    // Erasing differs from storing an empty string: the number itself goes, which is what the "is
    // missing" message is about.
    s.erase(GetParam().number);
  } else {
    s[GetParam().number] = GetParam().text;
  }
  std::string error;
  EXPECT_FALSE(mkdata::check_declared_texts(s, &error));
  // The whole message is compared, so a refusal for a different reason or about another text
  // number fails too.
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Refuse,
    ::testing::Values(RefuseCase{"missing", 131, nullptr, "text 131 is missing"},
                      RefuseCase{"one_name_short", 115, "%s tonight", "text 115 does not take the arguments \"ss\""},
                      RefuseCase{"number_for_text", 121, "%d", "text 121 does not take the arguments \"s\""},
                      RefuseCase{"conversion_in_plain_text", 589, "%s", "text 589 does not take the arguments \"\""},
                      RefuseCase{"write_conversion", 130, "%s%n", "text 130 does not take the arguments \"s\""}),
    [](const ::testing::TestParamInfo<RefuseCase>& i) { return std::string(i.param.name); });

}  // namespace
