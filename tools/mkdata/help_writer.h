// The screens' help texts, from content/help/<language>/<screen>.txt.
//
// Source: UTF-8 text, one line of the help a line, in the game's 8-bit
// character set (ISO 8859-1). The screen is the name of its row of the
// resource-file table in lower case without "$.TXT" (row "EXHIB$.TXT":
// exhib.txt); the language folders are english, swedish, german and
// finnish for the letters E, S, G and F.
//
// Output: the 8-bit text, every line ended by a carriage return and a line
// feed, and "@@" at the end, as the help file's archive entry.
#pragma once

#include <string>
#include <string_view>

#include "mkdata/writers.h"

namespace mkdata {

// The help file of one source text; false with a message for text outside
// ISO 8859-1 or one holding "@@" (which would end the help early).
bool help_file_text(std::string_view utf8, std::string& out, std::string* error = nullptr);

// Every "$.TXT" help row in each language; false after printing the reason
// when a source is missing or bad.
bool write_help(const MkContext& ctx);

}  // namespace mkdata
