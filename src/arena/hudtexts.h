// The texts of the heads-up display (string slot 0) and how they are
// formatted. String files are outside input, so a text is a template only
// for the arguments declared for its number: OVFormat fills a text whose
// conversions match its declaration and gives any other text back as it
// stands. zebor-mkdata checks the same declarations and refuses to write a
// text that does not match (one table for generator and game).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One declared text: its number and its conversions in order, one letter
// each: 'd' a number, 's' a text ("" for a plain text).
struct HUDText {
  int32_t number;
  const char* args;
};
std::span<const HUDText> OVDeclaredTexts();
// The declared conversions of a text number, null when it is not declared.
const char* OVDeclaredArgs(int32_t number);

// The conversions of a template ("%d", "%s", with an optional '-' and a
// width, "%%" a percent sign), one letter each; false when a conversion is
// of another kind or unfinished.
bool OVConversions(std::string_view text, std::string* letters);
// True when the text's conversions are exactly the declared ones.
bool OVTextMatches(int32_t number, std::string_view text);

// One argument of OVFormat.
// Numbers are 64-bit so that a card's computed values (products and sums
// of 32-bit token words) print whole.
struct OVArg {
  bool istext;
  int64_t number;
  const char* text;
};
inline OVArg OVNum(int64_t n) { return {false, n, nullptr}; }
inline OVArg OVStr(const char* s) { return {true, 0, s}; }
// Text n of slot 0 filled with the arguments, which must be the declared
// ones; a text whose conversions differ comes back unformatted.
std::string OVFormat(int32_t number, std::span<const OVArg> args);
// Fills a template whose conversions are known to match the arguments.
std::string OVFill(std::string_view format, std::span<const OVArg> args);
// A text of slot 0 without arguments.
std::string OVText(int32_t number);

// A fixed-size name field of the game block (not always terminated).
template <size_t N>
std::string OVFieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}
