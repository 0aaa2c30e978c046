// Filling a text of the string files with values. The texts come from
// content files, so they never reach printf as a format: only the
// conversions named below are filled, from values whose kinds are known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

// One value for STRFormat: a text or a number.
struct STRArg {
  STRArg(const char* t) : text(t ? t : "") {}  // NOLINT: implicit on purpose
  STRArg(int32_t n) : number(n), isNumber(true) {}  // NOLINT
  const char* text = "";
  int32_t number = 0;
  bool isNumber = false;
};

// Fills out (size bytes, always terminated, cut to fit) from a text of the
// string files that holds conversions: "%s", "%d", "%c" with an optional
// '-' or '0' flag and a width of up to two digits, and "%%". The values are
// taken in order; a number asked as a text reads as its digits and a text
// asked as a number or letter gives the text or its first letter. A missing
// value gives nothing and any other '%' is copied as it stands. The text
// comes from a content file, so it never reaches printf as a format.
void STRFormatArgs(char* out, size_t size, const char* pattern, std::span<const STRArg> args);
inline void STRFormat(char* out, size_t size, const char* pattern, std::initializer_list<STRArg> args) {
  STRFormatArgs(out, size, pattern, std::span<const STRArg>(args.begin(), args.size()));
}
