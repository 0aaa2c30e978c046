// The chunked audio file writer: chunk order and sizes, the "PT" header the
// stream service reads back, data blocks in each codec, and the closing
// chunk of collection entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mkdata/stream_writer.h"
#include "sound/patches.h"
#include "sound/stages.h"

namespace {

// Copies the four bytes because a chunk can start at an address not aligned for an int32_t. The
// value comes out in the host's byte order, so the expected numbers hold on a little-endian host.
// The caller must have four bytes left at p.
int32_t le32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The size counts the 8 bytes of tag and size as well as the payload, so at + size is where the
// next chunk starts. The offset is from the start of the buffer, even when walk begins further in.
struct Chunk {
  std::string tag;
  size_t at;
  int32_t size;
};

// Follows the sizes from one chunk to the next until fewer than 8 bytes remain. A chunk whose size
// is below 8 is still listed, as the last one, which is how the collection test sees the closing
// chunk.
std::vector<Chunk> walk(const std::vector<uint8_t>& bytes, size_t from = 0) {
  std::vector<Chunk> out;
  size_t at = from;
  while (at + 8 <= bytes.size()) {
    const int32_t size = le32(bytes.data() + at + 4);
    out.push_back({std::string(reinterpret_cast<const char*>(bytes.data() + at), 4), at, size});
    // A size of 0 would keep the loop at the same place for ever, and a negative one would turn
    // into a huge step.
    if (size < 8) break;
    at += static_cast<size_t>(size);
  }
  return out;
}

// The frames are per channel: 3001 frames of stereo make 6002 samples.
struct FormatCase {
  const char* name;
  mkdata::StreamFormat format;
  int32_t frames;
};

class StreamWriter : public ::testing::TestWithParam<FormatCase> {};

TEST_P(StreamWriter, WritesHeaderCountDataAndEnd) {
  const FormatCase& c = GetParam();
  mkdata::StreamFileSpec spec;
  spec.format = c.format;
  // A ramp that wraps in 16 bits: sample 2520 is 32760, and 2521 becomes -32763.
  for (int32_t i = 0; i < c.frames * c.format.channels; ++i) spec.samples.push_back(static_cast<int16_t>(i * 13));
  const mkdata::StreamFile f = mkdata::mk_stream_file(spec);
  const std::vector<Chunk> chunks = walk(f.bytes);
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks.front().tag, "SCHl");
  EXPECT_EQ(chunks[1].tag, "SCCl");
  EXPECT_EQ(chunks.back().tag, "SCEl");
  EXPECT_EQ(chunks.back().size, 8);
  // Together with the walk this proves that the chunks cover the file without gaps or trailing
  // bytes.
  EXPECT_EQ(chunks.back().at + 8, f.bytes.size());
  EXPECT_EQ(static_cast<size_t>(f.firstdata), chunks[2].at);
  // All chunks but the header, the count and the end must be data.
  const int32_t blocks = static_cast<int32_t>(chunks.size()) - 3;
  EXPECT_EQ(le32(f.bytes.data() + chunks[1].at + 8), blocks);
  ASSERT_EQ(f.blockframes.size(), static_cast<size_t>(blocks));
  int32_t frames = 0;
  for (int32_t b = 0; b < blocks; ++b) {
    const Chunk& d = chunks[static_cast<size_t>(b) + 2];
    EXPECT_EQ(d.tag, "SCDl");
    EXPECT_EQ(d.size % 4, 0);
    EXPECT_LE(d.size, mkdata::kStreamChunkLimit);
    EXPECT_EQ(le32(f.bytes.data() + d.at + 8), f.blockframes[static_cast<size_t>(b)]);
    frames += f.blockframes[static_cast<size_t>(b)];
  }
  // The counts add up to the real length, without codec padding: the 9000 frames of the XA case
  // are no multiple of 28.
  EXPECT_EQ(frames, c.frames);

  // The header is a streamed "PT" patch the game prepares and reads back.
  std::vector<uint8_t> header(f.bytes.begin() + 8, f.bytes.begin() + chunks[0].size);
  ASSERT_LE(header.size(), 92u);
  PatchSpan span{header.data(), header.size(), 0, nullptr, 0};
  // The patch is prepared before its fields are read back through the same span.
  ASSERT_EQ(sndpreparepatch(span), 8);
  AudioHeaderInfo info{};
  ASSERT_EQ(sndpatchinfospan(span, &info), 0);
  EXPECT_EQ(info.bits, c.format.bits);
  EXPECT_EQ(info.channels, c.format.channels);
  EXPECT_EQ(info.codec, c.format.codec);
  EXPECT_EQ(info.samplerate, c.format.samplerate);
  // Tag 27 carries the blocks per second.
  bool found = false;
  // Items start after the first four bytes, and each gives the offset of the next. The assertion
  // ends the test on an unreadable item, whose next could not be relied on.
  for (size_t at = 4; at < header.size();) {
    PtItem item;
    ASSERT_TRUE(ptitem(header.data(), header.size(), at, &item));
    if (item.tag == 253 || item.tag == 255) break;
    if (item.tag == 27) found = item.value == c.format.blockspersecond;
    at = item.next;
  }
  EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StreamWriter,
    ::testing::Values(FormatCase{"Plain16Mono", {16, 1, kCodecPlain, 22050, 15}, 5000},
                      FormatCase{"Plain8Stereo", {8, 2, kCodecPlain, 11025, 10}, 3001},
                      FormatCase{"Plain16StereoFast", {16, 2, kCodecPlain, 44100, 1}, 44100},
                      FormatCase{"ImaStereo", {16, 2, kCodecIma, 22050, 15}, 4000},
                      FormatCase{"XaStereo", {16, 2, kCodecXa, 44100, 15}, 9000},
                      FormatCase{"SpeechMono", {16, 1, kCodecSpeech, 22050, 15}, 7000}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(StreamWriterBlocks, StayWithinHalfTheGameBuffer) {
  // One block a second of 44100 Hz stereo would be 176 KB: it is cut down.
  mkdata::StreamFileSpec spec;
  spec.format = {16, 2, kCodecPlain, 44100, 1};
  // 8 bytes of tag and size, 4 of frame count, then 4 per frame: two channels of two bytes.
  EXPECT_LE(8 + 4 + 4 * mkdata::mk_stream_blockframes(spec), mkdata::kStreamChunkLimit);
  spec.format.codec = kCodecXa;
  // XA packs 28 samples to a group, so a block has to end on a whole group.
  EXPECT_EQ(mkdata::mk_stream_blockframes(spec) % 28, 0);
}

TEST(StreamWriterCollections, EntriesEndWithAChunkOfSizeZeroAndKnowTheirOffsets) {
  std::vector<mkdata::StreamFileSpec> entries(3);
  // Different lengths, 1000, 1100 and 1200 samples, so that the offsets can't pass by being evenly
  // spaced.
  for (size_t e = 0; e < entries.size(); ++e) entries[e].samples.assign(1000 + 100 * e, static_cast<int16_t>(e + 1));
  entries[2].loopoffset = 0;
  const mkdata::StreamCollection c = mkdata::mk_stream_collection(entries);
  ASSERT_EQ(c.offsets.size(), 3u);
  EXPECT_EQ(c.offsets[0], 0);
  for (size_t e = 0; e < 3; ++e) {
    const std::vector<Chunk> chunks = walk(c.bytes, static_cast<size_t>(c.offsets[e]));
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks.front().tag, "SCHl");
    // ... "SCEl", then the closing chunk of size 0.
    EXPECT_EQ(chunks.back().size, 0);
    EXPECT_EQ(chunks[chunks.size() - 2].tag, "SCEl");
    // The closing chunk says size 0 but still takes up 8 bytes, so the next entry starts 8 bytes
    // after it.
    const size_t end = chunks.back().at + 8;
    EXPECT_EQ(end, e + 1 < 3 ? static_cast<size_t>(c.offsets[e + 1]) : c.bytes.size());
  }
  // A loop offset is written from the file start: the entry's own start.
  const std::vector<Chunk> last = walk(c.bytes, static_cast<size_t>(c.offsets[2]));
  // Third from the end, before "SCEl" and the closing chunk.
  const Chunk& loop = last[last.size() - 3];
  EXPECT_EQ(loop.tag, "SCLl");
  EXPECT_EQ(le32(c.bytes.data() + loop.at + 8), c.offsets[2]);
}

}  // namespace
