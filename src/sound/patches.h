// Patches: how one sound is played. Two stored forms live side by side in
// the sound banks (banks.h): the fixed "PATl" patch with key and velocity
// zones, each carrying a "TMpl" sample header, and the open "PT" tag-stream
// patch, whose zones and samples are lists of numbered tags (the same "PT"
// header heads every streamed audio file).
//
// "PATl" and "TMpl" fields are little-endian; "PT" tag values (and the size
// word a "PT" patch may carry after its flags) are big-endian.
//
// Offsets stay as stored: a patch is always handled together with the
// bounds of the image that holds it (PatchSpan), and every offset is
// resolved and checked against them when the patch is prepared and again
// when it starts. Nothing is ever written into a patch but its prepared
// flag.
//
// Results are the sound library's codes: 8 prepared, a voice handle, -1
// already prepared / no zone covers the request, -7 a malformed patch or a
// sample that cannot play, -8 a bad argument or no voice asked for, -9 no
// voice or zone started, -10 not open, -11 a version that cannot play.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "stored records are read in place on little-endian hosts");

// ---------------------------------------------------------------- stored records

struct TmplHeader {
  char magic[4];  // "TMpl"
  uint8_t zero;   // must be 0
  uint8_t bits;   // 8 or 16
  uint8_t channels;
  uint8_t codec;
  uint8_t reserved[2];
  uint16_t samplerate;
  int32_t length;     // samples
  int32_t loopstart;  // -1 none (below -1 counts as -1)
  int32_t loopend;    // -1 none; positive: the sample loops
  int32_t dataoffset; // from the sample-data block when one is given, else from this field
};
static_assert(sizeof(TmplHeader) == 28);
static_assert(offsetof(TmplHeader, samplerate) == 10 && offsetof(TmplHeader, length) == 12);
static_assert(offsetof(TmplHeader, loopstart) == 16 && offsetof(TmplHeader, loopend) == 20);
static_assert(offsetof(TmplHeader, dataoffset) == 24);

struct PatlHeader {
  char magic[4];  // "PATl"
  uint8_t version;
  uint8_t prepared;
  uint8_t playkind;  // 1 once or looping, 2 streamed
  uint8_t zonecount;
  int16_t pitch;
  uint8_t pan;
  uint8_t volume;
  int32_t zoneoffset;  // from this field
};
static_assert(sizeof(PatlHeader) == 16);
static_assert(offsetof(PatlHeader, pitch) == 8 && offsetof(PatlHeader, pan) == 10);
static_assert(offsetof(PatlHeader, zoneoffset) == 12);

struct PatlZone {
  uint8_t velocitylow, velocityhigh, keylow, keyhigh;
  int32_t voicemask;
  uint8_t priority;
  uint8_t rootkey;
  uint8_t segmentcount;
  uint8_t copied;
  uint8_t bendposition;
  uint8_t bendrange;
  uint8_t reverb;
  uint8_t voicecount;
  uint8_t pan;
  int8_t panspread;
  uint8_t volume;
  int8_t volumespread;
  int16_t finetune;
  int16_t pitchspread;
  int32_t volumecurve;  // each offset from its own field; 0 none
  int32_t pantable;
  int32_t bendcurve;
  int32_t envelope;  // always present
  TmplHeader sample;
};
static_assert(sizeof(PatlZone) == 68);
static_assert(offsetof(PatlZone, voicemask) == 4 && offsetof(PatlZone, priority) == 8);
static_assert(offsetof(PatlZone, voicecount) == 15 && offsetof(PatlZone, panspread) == 17);
static_assert(offsetof(PatlZone, finetune) == 20 && offsetof(PatlZone, pitchspread) == 22);
static_assert(offsetof(PatlZone, volumecurve) == 24 && offsetof(PatlZone, envelope) == 36);
static_assert(offsetof(PatlZone, sample) == 40);

// The play request of the sound library (stored: 16 bytes).
struct EffectParams {
  int32_t patch;      // index in the bank; -1 none
  uint8_t bank;       // handle; 255 none
  uint8_t key;        // 60 plays the sample at its own pitch; 255 the patch's default
  uint8_t velocity;   // 255 default
  uint8_t pan;        // 0..127, 64 centre
  uint8_t volume;     // 255 default
  uint8_t bend;       // 255 default
  uint8_t send;       // reverb send level
  uint8_t surround;   // non-zero: placed by azimuth
  uint16_t azimuth;   // a full turn is 0x10000
  int16_t elevation;
};
static_assert(sizeof(EffectParams) == 16);
static_assert(offsetof(EffectParams, bank) == 4 && offsetof(EffectParams, send) == 10);
static_assert(offsetof(EffectParams, azimuth) == 12 && offsetof(EffectParams, elevation) == 14);

// ---------------------------------------------------------------- the "PT" tag stream

inline constexpr int32_t kPtZoneTags = 38;

// A zone's tags as the walk leaves them (offset tags hold the image
// position of their table, -1 for none).
struct PtZoneTags {
  int32_t value[kPtZoneTags];
};
// A sample part's tags; data is the image position of inline data (0x8A),
// -1 when the data lies in the sample-data block at offset (0x88).
struct PtSampleTags {
  int32_t bits = 16, channels = 1, codec = 0, samplerate = 22050, length = 0, loopstart = -1, loopend = -1;
  int32_t offset = 0;
  bool hasoffset = false;
  int64_t data = -1;
  int64_t datalength = 0;
  int32_t quality = 0, placement = 0;
};

// The zone defaults (tags 0, 27 and 36 are kept across zones by the walk).
void ptzonedefaults(PtZoneTags& zone);

// One item of a tag stream read at position at of bytes (size bytes in
// all): its tag, value position and length, and the value when it is 1 to
// 4 bytes long (1 to 3 sign-extended). False when the item runs past the
// end.
struct PtItem {
  int32_t tag = 0;
  size_t valueat = 0;
  size_t length = 0;
  int32_t value = 0;
  size_t next = 0;
};
bool ptitem(const uint8_t* bytes, size_t size, size_t at, PtItem* item);

// ---------------------------------------------------------------- a patch in its image

// A patch at offset at of an image (size bytes), with the sample-data block
// its offsets refer to (the image itself when none was given).
struct PatchSpan {
  uint8_t* image = nullptr;
  size_t size = 0;
  size_t at = 0;
  const uint8_t* data = nullptr;
  size_t datasize = 0;
};

// Checks every offset of the patch against its image and data block and
// sets its prepared flag: 8; -1 already prepared, another magic, or a "PT"
// patch without a sample part; -7 an offset, length or table outside its
// bounds (nothing changed).
int32_t sndpreparepatch(const PatchSpan& span);
// "PT": clears the prepared flag; "PATl": nothing.
void sndunpreparepatch(const PatchSpan& span);
// The stored size of a "PT" patch whose flags carry it, else -1.
int64_t sndptstoredsize(const uint8_t* patch, size_t available);

// Starts a patch for a request (the bank handle of the request goes into
// the voices): the voice handle, or a failure. Takes the sound lock.
int32_t sndstartpatchspan(const PatchSpan& span, const EffectParams& request);
// The 8 bytes of audio header info.
struct AudioHeaderInfo {
  uint8_t tag19;
  uint8_t bits;
  uint8_t codec;
  uint8_t channels;
  uint16_t samplerate;
  uint8_t zero[2];
};
static_assert(sizeof(AudioHeaderInfo) == 8);
int32_t sndpatchinfospan(const PatchSpan& span, AudioHeaderInfo* out);

// A random value within plus or minus spread (clamped to 0..65536) from the
// engine generator.
int32_t sndrandomspread(int32_t spread);

// Writes the silence of samples samples into a streamed block of capacity
// bytes, in the codec of voice index's sample; never past capacity. The
// bytes written, or -8 for a bad voice index.
int32_t sndfillsilence(void* block, size_t capacity, int32_t samples, int32_t voice);

// Tests: the group id the next "PT" play starts after.
void sndresetpatches();
