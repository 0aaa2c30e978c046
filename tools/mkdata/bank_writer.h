// Builders of the game's sound banks: "PATl" patches with "TMpl" sample
// headers, "PT" tag-stream patches, and version-2 "BNKl" images that hold
// them. Sample data goes into a data block that the bank either carries at
// its end (registered with the image as its own sample-data block) or
// leaves separate (registered with that block).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace mkdata {

// A sample: its layout and codec, its data in that codec, and its loop.
struct BankSample {
  int32_t bits = 16;
  int32_t channels = 1;
  int32_t codec = 0;  // 0 plain, 2 IMA, 7 XA
  int32_t samplerate = 22050;
  int32_t length = 0;  // samples (frames)
  int32_t loopstart = -1;
  int32_t loopend = -1;
  std::vector<uint8_t> data;
};

// Plain 16-bit samples (interleaved when stereo) as sample data.
BankSample mk_plain_sample(const std::vector<int16_t>& samples, int32_t channels, int32_t rate);

struct Segment {
  int32_t duration;  // updates; negative holds
  int32_t level;     // 0..127
};

struct PatlZoneSpec {
  uint8_t velocitylow = 0, velocityhigh = 127, keylow = 0, keyhigh = 127;
  int32_t voicemask = -1;
  uint8_t priority = 50;
  uint8_t rootkey = 60;
  uint8_t bendposition = 64;
  uint8_t bendrange = 0;
  uint8_t reverb = 0;
  uint8_t voicecount = 1;
  uint8_t pan = 64;
  int8_t panspread = 0;
  uint8_t volume = 127;
  int8_t volumespread = 0;
  int16_t finetune = 0;
  int16_t pitchspread = 0;
  std::optional<std::vector<int8_t>> volumecurve, pantable, bendcurve;  // 128 entries each
  std::vector<Segment> envelope = {{0x7FFFFFFF, 127}};
  BankSample sample;
};

struct PatlSpec {
  uint8_t version = 1;
  uint8_t playkind = 1;
  int16_t pitch = 0;
  uint8_t pan = 64;
  uint8_t volume = 127;
  std::vector<PatlZoneSpec> zones;
};

// One "PT" zone: its scalar tags (tag, value) in the order given, its
// tables, and its sample part.
struct PtZoneSpec {
  std::vector<std::pair<int32_t, int32_t>> tags;
  std::optional<std::vector<int8_t>> volumecurve, pantable, bendcurve, tremolo, vibrato;
  std::optional<std::vector<Segment>> envelope;  // tag 25 (and 9, its count)
  BankSample sample;
  bool inlinedata = false;  // 0x8A inline, else 0x88 into the data block
  int32_t quality = 0;      // 0x91 (written when non-zero)
  int32_t placement = 0;    // 0x92 (written when non-zero)
};

struct PtSpec {
  std::vector<PtZoneSpec> zones;
};

// A built patch: its bytes and where it holds offsets into the data block
// (4-byte values the bank moves by the block's position).
struct BuiltPatch {
  std::vector<uint8_t> bytes;
  struct Fixup {
    size_t at;
    bool bigendian;
  };
  std::vector<Fixup> fixups;
};

// Sample data is appended to datablock (4-byte aligned).
BuiltPatch mk_patl(const PatlSpec& spec, std::vector<uint8_t>& datablock);
BuiltPatch mk_pt(const PtSpec& spec, std::vector<uint8_t>& datablock);

// One "PT" item: the tag, a length byte (255 and a 4-byte length for long
// values) and the value, big-endian in the fewest bytes that sign-extend
// back to it.
void mk_pt_item(std::vector<uint8_t>& out, int32_t tag, int32_t value);

// A version-2 bank of the patches (an empty patch leaves its entry 0).
// self: the data block is appended to the image and every data offset is
// measured from the image start; else the offsets are into the block,
// which the caller registers beside the image.
std::vector<uint8_t> mk_bank(const std::vector<BuiltPatch>& patches, const std::vector<uint8_t>& datablock, bool self);

}  // namespace mkdata
