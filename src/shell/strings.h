// String tables: every text the user sees comes from a language file, one
// file of front-end texts and one of in-game texts for each of the four
// languages. A file is loaded whole into one of three string slots; a text
// id is a slot and a string number, and STRGet turns it into a pointer.
//
// String file (little-endian): at byte 4n the 32-bit entry of string n,
// whose low 16 bits, read as a signed number, are the string's offset from
// the start of the file (the high half is not used); the NUL-terminated
// 8-bit texts follow the entries.
//
// Files are outside input: a look-up whose number lies past the entry table,
// whose offset lies outside the file or inside the table, or whose string
// has no terminator inside the file gives the placeholder text, never a
// pointer outside the loaded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

constexpr int32_t kSTRSlotCount = 3;
constexpr int32_t kSTRFileCount = 8;
// Resource row of string file 0; file f is row 7 + f.
constexpr int32_t kSTRFirstRow = 7;
// The text of an empty slot and of every look-up that cannot be answered.
inline constexpr const char kSTRPlaceholder[] = "UNLOADED! WAGD!";

// String file numbers.
enum : int32_t {
  STRFILE_FRONT_ENG = 0,
  STRFILE_FRONT_FIN = 1,
  STRFILE_FRONT_GER = 2,
  STRFILE_FRONT_SWE = 3,
  STRFILE_GAME_ENG = 4,
  STRFILE_GAME_FIN = 5,
  STRFILE_GAME_GER = 6,
  STRFILE_GAME_SWE = 7,
};

// The front end's and the match's file for a "Language" setting (0 English,
// 1 Swedish, 2 German, 3 Finnish; anything else counts as English).
int32_t STRFrontFile(int32_t language);
int32_t STRGameFile(int32_t language);

// Frees the slot and loads the file's row whole into it. 0, or -1 for a slot
// or file number out of range (nothing changes) or a failed load (the slot
// is then empty).
int32_t STRLoadTable(int32_t slot, int32_t file);
// Frees the slot's file and empties it.
void STRFreeTable(int32_t slot);
// Installs a file image already in memory into a slot (the slot's previous
// file is freed). -1 for a slot out of range.
int32_t STRSetTable(int32_t slot, std::span<const uint8_t> image);
// String n of the slot; the placeholder for an empty slot or a bad number.
const char* STRGet(int32_t slot, int32_t n);
// Number of entries of the slot's file (0 when empty).
int32_t STRCount(int32_t slot);
// Look-ups STRGet answered with the placeholder since the start or the last
// reset: a screen asked for a text its language's file lacks (or for a slot
// not loaded). The front end's text walk reads it.
uint32_t STRPlaceholderAnswers();
void STRResetPlaceholderAnswers();

// The letter of a position (0 none, 1 centre, 2 left wing, 3 right wing,
// 4 defence, 5 goalie) in the current language; 'x' outside 0..5.
char STRLangCode(int32_t position);
// pounds x 454 / 1000 and inches x 254 / 100, truncated.
int32_t STRPoundsToKg(int32_t pounds);
int32_t STRInchesToCm(int32_t inches);

// Number of entries a string file image holds: entries are counted from the
// start while they lie before the lowest string offset met so far. 0 for
// an image with none.
int32_t STRTableCount(std::span<const uint8_t> image);
// String n of an image, or null when the look-up cannot be answered.
const char* STRLookup(std::span<const uint8_t> image, int32_t count, int32_t n);
