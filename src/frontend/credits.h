// The credits show (CRED*): started from the exit dialog, it runs a loop of
// its own until the user presses a key or a mouse button, or the window is
// closed: two banks of photo credits (a pointer fading in and out beside
// each person on a background picture, the name and role below), a
// scrolling text, and crossfades between three background pictures.
//
// CREDRun is the task the exit dialog queues. The pieces below it are pure
// steps over plain records so that the show's rules can be driven without a
// display: the parsers treat both files as hostile, CREDPoll decides from
// one frame's input whether the show goes on, the photo and scroll steps
// advance the show's state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- the photo-credit file -------------------------------------------------------

// One entry of the photo-credit file (104 bytes, little-endian on disk).
struct CREDPhotoEntry {
  int16_t unused;
  int16_t shape;  // pointer shape 0..2
  int16_t x, y;   // where the pointer is drawn
  char first[32];  // the person
  char second[64]; // the role
};
static_assert(sizeof(CREDPhotoEntry) == 104);
static_assert(offsetof(CREDPhotoEntry, first) == 8);
static_assert(offsetof(CREDPhotoEntry, second) == 40);
inline constexpr size_t CRED_HEADER_SIZE = 104;

struct CREDPhotoCredits {
  std::vector<CREDPhotoEntry> entries;  // bank 1, then bank 2
  int32_t bank1 = 0;                    // entries of bank 1 actually held
  int32_t bank2 = 0;
};
// Reads the file's header counts and as many entries as the file holds (a
// count larger than the file, or negative, is cut to what is there). Each
// entry's lines are terminated inside their fields and the pointer shape is
// kept to 0..2. False when the file is shorter than its header.
bool CREDParsePhotoFile(const uint8_t* data, size_t size, CREDPhotoCredits* out);

// ---- the credits text --------------------------------------------------------------

inline constexpr size_t CRED_TEXT_LIMIT = 20000;
// The line table of a credits text: lines end with CR LF (a lone LF also
// ends one), tabs become spaces, the text ends at the first "@@" found
// within the first 20000 characters, or is cut at 20000 without one.
std::vector<std::string> CREDParseText(const char* text, size_t size);

// ---- input ---------------------------------------------------------------------------

// The hidden sequence: four letters typed in order keep the show running;
// the last renames photo-credit entry 40 with CRED_NICKNAME.
inline constexpr std::array<char, 4> CRED_SEQUENCE = {'T', 'E', 'A', 'L'};
inline constexpr const char* CRED_NICKNAME = "The Night Shift";
inline constexpr int32_t CRED_RENAMED_ENTRY = 40;

struct CREDInput {
  bool released = false;  // the mouse buttons were seen up since the start
  int32_t sequence = 0;   // letters of the hidden sequence typed so far
};
// One frame's input: buttons is the mouse button state, key the next key
// of the queue (0 none; the low byte its character). Returns 1 to continue,
// 0 to end the show. Completing the sequence renames entry 40 when the
// credits hold one.
int32_t CREDPoll(CREDInput* input, int32_t buttons, int32_t key, CREDPhotoCredits* credits);

// ---- the show's steps -------------------------------------------------------------

// Pointer fade levels by fade index.
inline constexpr std::array<uint8_t, 18> CRED_FADE = {0,   32,  64,  96,  128, 144, 160, 176, 192,
                                                      208, 216, 224, 232, 240, 248, 255, 255, 255};

struct CREDShow {
  int32_t mode = 0;   // 0 bank 1, 1 to B, 2 bank 2, 3 to C, 4 scroll, 5 to A
  int32_t entry = 0;  // photo-credit entry shown
  int32_t fade = 1;   // fade index 0..17
  bool rising = true;
  // The scrolling text.
  int32_t base = 330;  // y of the first visible line at the step's start
  int32_t first = 0;   // first visible line
  int32_t visible = 1; // lines shown
};

// After one photo step was drawn: the fade index moves on; at 0 the next
// entry starts, and past the last entry of bank 1 (mode 0) the mode becomes
// 1, past the last of bank 2 (mode 2) it becomes 3. An empty bank ends at
// once.
void CREDPhotoAdvance(CREDShow* show, const CREDPhotoCredits& credits);
// The crossfades' end: mode 1 → 2 (bank 2 continues the entry count),
// mode 3 → 4 (the scroll starts), mode 5 → 0 (bank 1 again).
void CREDCrossfaded(CREDShow* show, const CREDPhotoCredits& credits);
// y of visible line i (0 = first) e ticks into a line step.
int32_t CREDScrollLineY(const CREDShow& show, int32_t i, uint32_t e);
// A line step ended (e reached 144): the lines move on as the text rises;
// once the last line has left the mode becomes 5.
void CREDScrollAdvance(CREDShow* show, int32_t lines, uint32_t e);

// ---- the show --------------------------------------------------------------------

// The task the exit dialog queues (argument ignored): runs the show, then
// queues the front end's return screen.
int32_t CREDRun(int32_t arg);
