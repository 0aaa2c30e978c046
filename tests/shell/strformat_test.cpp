/*
 * Checks the formatter that fills the shell's texts: a table of patterns and values runs through
 * STRFormatArgs, and a null pattern goes through STRFormat. The results are compared as C strings,
 * so termination is tested along with content.
 */
#include "shell/strformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Texts of the string files are filled by STRFormat, never handed to
// printf: conversions take the values in order, anything else stands.
TEST(STRFormat, FillsConversionsInOrderAndNothingElse) {
  struct Case {
    const char* name;
    const char* pattern;
    std::vector<STRArg> args;
    // The size passed to the formatter, terminator included: in cutToFit, 6 leaves room for the
    // five letters of Hawks and the zero. It must not exceed the 64 bytes of out.
    size_t size;
    const char* want;
  };
  const Case cases[] = {
      {"text", "%s is ready.", {"Hawks"}, 64, "Hawks is ready."},
      {"number", "Skaters: %d", {7}, 64, "Skaters: 7"},
      {"inOrder", "%s has %d", {"Hawks", 7}, 64, "Hawks has 7"},
      {"letter", "%c. %s", {'H', "Hawks"}, 64, "H. Hawks"},
      {"letterOfAText", "%c.", {"Hawks"}, 64, "H."},
      {"numberAsText", "%s!", {12}, 64, "12!"},
      {"zeroWidth", "%02d:%02d", {7, 30}, 64, "07:30"},
      {"leftWidth", "[%-4d]", {7}, 64, "[7   ]"},
      {"rightWidthText", "[%4s]", {"ab"}, 64, "[  ab]"},
      {"negativePadsAfterTheSign", "%03d", {-5}, 64, "-05"},
      {"percentAndStrays", "100%% %x %", {"Hawks"}, 64, "100% %x %"},
      {"missingValuesGiveNothing", "%s %d %s", {"Hawks"}, 64, "Hawks  "},
      {"extraValuesUnused", "%s", {"Hawks", 7}, 64, "Hawks"},
      {"cutToFit", "%s is ready.", {"Hawks"}, 6, "Hawks"},
      {"empty", "", {}, 4, ""},
      {"threeDigitWidthIsNotAConversion", "%100d", {7}, 64, "%100d"},
      {"nullText", "<%s>", {static_cast<const char*>(nullptr)}, 64, "<>"},
  };
  for (const Case& c : cases) {
    char out[64];
    // With no zero byte in the buffer beforehand, the terminator that EXPECT_STREQ needs can come
    // only from the formatter.
    std::memset(out, 'Z', sizeof out);
    STRFormatArgs(out, c.size, c.pattern, c.args);
    EXPECT_STREQ(out, c.want) << c.name;
  }
}

TEST(STRFormat, ANullPatternGivesAnEmptyText) {
  char out[8] = "xyz";
  STRFormat(out, sizeof out, nullptr, {1});
  EXPECT_STREQ(out, "");
}

}  // namespace
