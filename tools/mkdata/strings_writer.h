// String files of the data set, from readable sources.
//
// Source format (UTF-8 text, one string a line):
//   # a comment
//   366 "REPLAY"
//   12  "Line one\nline two"
// A line is a string number, blanks and a double-quoted text; inside the
// quotes \n, \t, \" and \\ are escapes. Blank lines and lines starting with
// '#' are ignored. Texts are stored in the game's 8-bit character set
// (ISO 8859-1), so only characters up to U+00FF may appear.
//
// File format: the 32-bit little-endian entry of string n at byte 4n holds
// the string's offset in its low 16 bits; the NUL-terminated texts follow in
// number order. Numbers no source line gives point at one shared empty text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

using StringSource = std::map<int32_t, std::string>;  // number -> 8-bit text

// Appends the 8-bit form of UTF-8 text; false for malformed UTF-8 or a
// character beyond U+00FF.
bool utf8_to_latin1(std::string_view in, std::string& out);

// Parses a source; false with a message naming the line on any error
// (including a number given twice or a number above 16383).
bool parse_string_source(std::string_view text, StringSource& out, std::string* error = nullptr);

// Builds the string file; false when the texts do not fit the 16-bit
// offsets (or no string is given).
bool build_string_file(const StringSource& strings, std::vector<uint8_t>& out, std::string* error = nullptr);

// The in-game texts the heads-up display formats: every declared number
// must be given, and its conversions must be exactly the declared ones
// (arena/hudtexts.h). False with a message naming the first text that
// fails.
bool check_declared_texts(const StringSource& strings, std::string* error = nullptr);

}  // namespace mkdata
