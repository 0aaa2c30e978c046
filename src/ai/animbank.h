// Animation banks: the ".4da" files of "ANIMS.VIV", one per category.
//
// A bank is loaded whole into one named memory block and checked before
// anything uses it: banks are outside input, so every count, offset and width
// is compared with the file's size and the skeleton it animates (the checks
// are listed at ANCheckBank). A bad bank is refused whole.
//
// Offsets stay 32-bit offsets (the stored layout does not change), but once
// a bank is loaded each one counts from the record that holds it: the bank
// header's entry-table offset from the header, an entry's frame-data,
// bit-width and value-table offsets from that entry. The accessors below turn
// them into addresses, so a descriptor found by ANFindByName or ANEntry can be
// decoded on its own, as the animation player does.
//
// Frame decoding (ANFramePosition and friends) uses the engine's one bit
// stream (ai/bitstream.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#pragma pack(push, 1)
// Bank header (12 bytes, little-endian).
struct AnimBank {
  uint32_t reserved;
  int32_t count;      // entry count
  uint32_t entries;   // offset of the entry table (count records of 32 bytes)
};

// One entry (32 bytes).
struct AnimDesc {
  char name[8];          // NUL-padded
  uint32_t framedata;    // offset of the frame records
  uint8_t flags;         // kAnimDescLoops, kAnimDescHolds
  uint8_t reserved13;
  int16_t period;        // clock units per frame at time factor 1.0 (333: a game tick)
  uint8_t channels;      // at most 80, the skeleton's pose values
  uint8_t frames;
  uint8_t stride;        // bytes per frame record
  uint8_t headerbytes;   // where the packed channel bits of a record begin
  uint32_t widths;       // offset of the bit widths (one byte per channel, 0..15)
  uint8_t motion;        // motion category (set at load from the property table)
  uint8_t callback;      // callback class (set at load from the property table)
  uint16_t reserved26;
  uint32_t values;       // offset of the channel value table (int16)
};

// The fixed head of a frame record; packed channel bits follow at the
// entry's header bytes.
struct AnimFrameHead {
  uint16_t events;
  int16_t step;       // root displacement of the frame, rink units
  int16_t turn;       // change of heading, 1/1024 turn
  int16_t direction;  // of the step, relative to the heading after the turn, 1/1024 turn
};
#pragma pack(pop)
static_assert(sizeof(AnimBank) == 12);
static_assert(offsetof(AnimBank, count) == 4);
static_assert(offsetof(AnimBank, entries) == 8);
static_assert(sizeof(AnimDesc) == 32);
static_assert(offsetof(AnimDesc, framedata) == 8);
static_assert(offsetof(AnimDesc, flags) == 12);
static_assert(offsetof(AnimDesc, period) == 14);
static_assert(offsetof(AnimDesc, channels) == 16);
static_assert(offsetof(AnimDesc, frames) == 17);
static_assert(offsetof(AnimDesc, stride) == 18);
static_assert(offsetof(AnimDesc, headerbytes) == 19);
static_assert(offsetof(AnimDesc, widths) == 20);
static_assert(offsetof(AnimDesc, motion) == 24);
static_assert(offsetof(AnimDesc, callback) == 25);
static_assert(offsetof(AnimDesc, values) == 28);
static_assert(sizeof(AnimFrameHead) == 8);

inline constexpr uint8_t kAnimDescLoops = 0x10;
inline constexpr uint8_t kAnimDescHolds = 0x20;
inline constexpr int32_t kAnimMaxChannels = 80;
// Bytes a 32-bit read may reach past the last byte of the last frame.
inline constexpr int32_t kAnimFramePadding = 3;

// Root triple of a frame as the decoders hand it out: direction x 64,
// turn x 64 (16-bit angle units) and the step.
struct AnimRoot {
  float direction;
  float turn;
  float step;
};

// ---- checking and loading -----------------------------------------------------

// Checks a bank image as stored (offsets from the start of the file). Good
// when: the header lies in the image; the entry count is at least
// minentries; the entry table lies in the image; and for every entry:
// frames at least 1, period above 0, channels at most 80 and equal to
// channels, the bit widths and the value table inside the image, every width
// at most 15, header bytes at least 8 and the packed bits of a frame inside
// its stride, and the frame records plus three bytes of padding inside the
// image. An empty return means good; otherwise the reason, naming the entry.
std::string ANCheckBank(std::span<const uint8_t> image, int32_t minentries, int32_t channels);

// Turns a checked image's offsets into offsets from their own records (see
// the header comment). Call once, after ANCheckBank accepted the image.
void ANRelocateBank(uint8_t* image);

// Loads the bank file named by name with its extension replaced by ".4da"
// (loose or from the current archive) into a memory block of that name,
// checks it against minentries and channels and relocates it. Runs the
// system tasks before and after the read. Returns the bank, or null when the
// file cannot be read or is refused; nothing stays allocated then, and
// *error (when given) says why.
AnimBank* ANLoadBank(const char* name, int32_t minentries, int32_t channels, std::string* error = nullptr);
// Frees a bank ANLoadBank returned (null is ignored).
void ANFreeBank(AnimBank* bank);

// ---- look-ups ---------------------------------------------------------------------

// The entry whose name matches case-insensitively over 8 characters, the
// first one; null when none (or no bank or name).
AnimDesc* ANFindByName(AnimBank* bank, const char* name);
// Entry index, or null when index is below 0 or not below the entry count.
AnimDesc* ANEntryChecked(AnimBank* bank, int32_t index);
// Entry index without the check.
AnimDesc* ANEntry(AnimBank* bank, int32_t index);

// Addresses behind a loaded entry's offsets.
const uint8_t* ANFrameData(const AnimDesc* entry);
const uint8_t* ANWidths(const AnimDesc* entry);
const uint8_t* ANValueTable(const AnimDesc* entry);
// Address of frame record n (not checked).
const uint8_t* ANFrameAddress(const AnimDesc* entry, int32_t n);
// The event word of frame n (not checked).
uint16_t ANFrameEventWord(const AnimDesc* entry, int32_t n);

// ---- decoding -----------------------------------------------------------------------

// Decodes channels channel .. channel + 2 of a frame (unscaled) into out.
// Returns 1, or 0 when the frame or channel + 2 lies outside the entry.
int32_t ANFramePosition(const AnimDesc* entry, int32_t frame, int32_t channel, float* out);
// ANFramePosition for every frame in order into consecutive triples (out
// holds 3 x frames floats). Returns the frame count, 0 when the channel
// lies outside the entry.
int32_t ANChannelTrack(const AnimDesc* entry, int32_t channel, float* out);
// Root triple of frame n (n not checked).
void ANFrameRoot(const AnimDesc* entry, int32_t n, AnimRoot* out);
// Root triples of every frame, and their event words when events is not
// null. Returns the frame count.
int32_t ANDecodeRoots(const AnimDesc* entry, AnimRoot* out, uint16_t* events);
void ANZeroRoot(AnimRoot* out);
