// The data-stream reader on real files: chunks in file order and in place,
// queued files back to back, the end of data, routing by tag to secondary
// readers, replacing and appending commands, files that cannot be opened,
// hostile files ending cleanly, and a stalled read that does not keep
// freecdstream waiting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mkdata/stream_writer.h"
#include "stream_fixture.h"

namespace {

using streamtest::chunk;
using streamtest::chunksof;
using streamtest::drain;
using streamtest::Seen;
using streamtest::StreamFiles;
using streamtest::tags;

using Tags = std::vector<std::string>;

mkdata::StreamFile plainfile(int32_t frames, int32_t blockframes, int16_t base = 0) {
  mkdata::StreamFileSpec spec;
  for (int32_t i = 0; i < frames; ++i) spec.samples.push_back(static_cast<int16_t>(base + i * 7));
  spec.blockframes = blockframes;
  return mkdata::mk_stream_file(spec);
}

class DataStream : public StreamFiles {};

TEST_F(DataStream, ChunksComeInFileOrderAndTheEndOfDataOnce) {
  const mkdata::StreamFile f = plainfile(1000, 300);
  const std::string name = put("ONE.ASF", f.bytes);
  CdStream* s = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(streamidle());
  ASSERT_EQ(openstreamfile(s, name.c_str()), 1);
  std::vector<Seen> got = drain(s);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().tag, "-1");
  got.pop_back();
  const std::vector<Seen> want = chunksof(f.bytes);
  ASSERT_EQ(tags(got), (Tags{"SCHl", "SCCl", "SCDl", "SCDl", "SCDl", "SCDl", "SCEl"}));
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].payload, want[i].payload) << i;
  // Once delivered, the end does not come again; the reader has finished.
  EXPECT_EQ(getstreamblock(s), nullptr);
  EXPECT_TRUE(streamfinished(s, nullptr));
  EXPECT_TRUE(streamidle());
  EXPECT_EQ(streambuffered(s), 0);
  EXPECT_EQ(streamhandedout(s), 0);
}

TEST_F(DataStream, QueuedFilesFollowWithoutTheFirstEndChunk) {
  const std::string a = put("A.ASF", plainfile(400, 200, 1).bytes);
  const std::string b = put("B.ASF", plainfile(400, 400, 2).bytes);
  CdStream* s = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_NE(s, nullptr);
  // The disk waits until both files are queued, so that the first file's
  // end finds the second behind it.
  streamsetstall(0);
  ASSERT_EQ(resetstreamfilewait(s, a.c_str()), 1);  // open, wait for a read command
  ASSERT_EQ(appendstreamoffset(s, 0), 1);
  ASSERT_EQ(appendstreamfile(s, b.c_str()), 1);
  streamsetstall(-1);
  EXPECT_EQ(tags(drain(s)), (Tags{"SCHl", "SCCl", "SCDl", "SCDl", "SCHl", "SCCl", "SCDl", "SCEl", "-1"}));
}

TEST_F(DataStream, HandedOutBytesCountUntilReleased) {
  const std::string name = put("ONE.ASF", plainfile(300, 300).bytes);
  CdStream* s = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(openstreamfile(s, name.c_str()), 1);
  uint8_t* header = getstreamblock(s);
  ASSERT_NE(header, nullptr);
  uint8_t* count = getstreamblock(s);
  ASSERT_NE(count, nullptr);
  const int32_t headerbytes = streamtest::le32(header + 4) - 8;
  EXPECT_EQ(streamhandedout(s), headerbytes + 4);
  streamsettle(s, 1 << 30);  // the reader has read the whole file
  EXPECT_EQ(streambuffered(s), 4 + 300 * 2);  // the data chunk and the empty end chunk
  streamsignal(s, count);
  streamsignal(s, header);
  EXPECT_EQ(tags(drain(s)), (Tags{"SCDl", "SCEl", "-1"}));
  EXPECT_EQ(streamhandedout(s), 0);
}

// A chunk that does not fit before the buffer end goes to the buffer start
// behind a wrap mark, once the consumer has freed the start.
TEST_F(DataStream, AChunkThatDoesNotFitGoesToTheStartBehindAWrapMark) {
  const std::vector<uint8_t> payload(3000 - 8, 0x5A);
  const std::string file = chunk("SCDl", payload) + chunk("SCDl", payload) + chunk("SCDl", payload);
  const std::string name = put("WRAP.ASF", file);
  CdStream* s = newcdstreama(8192, 2048, MEM_VMM);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(openstreamfile(s, name.c_str()), 1);
  uint8_t* first = getstreamblock(s);
  uint8_t* second = getstreamblock(s);
  ASSERT_EQ(first, s->bufferstart);
  ASSERT_EQ(second, s->bufferstart + 3000);
  // The third needs 3000 bytes: 2192 are left at the end and the start is
  // held, so the reader waits.
  EXPECT_EQ(getstreamblock(s), nullptr);
  EXPECT_EQ(streamwaiting(s), 1);
  EXPECT_FALSE(streamfinished(s, nullptr));
  streamsignal(s, first);
  uint8_t* third = getstreamblock(s);
  EXPECT_EQ(third, s->bufferstart);
  EXPECT_EQ(streamtest::le32(s->bufferstart + 6000), kChunkWrap);
  streamsignal(s, second);
  streamsignal(s, third);
  EXPECT_EQ(tags(drain(s)), (Tags{"-1"}));
}

TEST_F(DataStream, ChunksGoToTheSecondaryReaderWhoseFilterMatchesTheTag) {
  // A film: picture chunks for the primary, "SC" chunks for the secondary.
  std::string file;
  for (int32_t i = 0; i < 5; ++i) {
    file += chunk("PIC0", std::vector<uint8_t>(500, static_cast<uint8_t>(i)));
    file += chunk("SCDl", std::vector<uint8_t>(100, static_cast<uint8_t>(i + 10)));
  }
  file += chunk("SCEl", {});
  const std::string name = put("FILM.MOV", file);
  CdStream* s = newcdstreama(32768, 8192, MEM_VMM);
  ASSERT_NE(s, nullptr);
  CdStream* sound = newseccdstream(0x53430000u, 0xFFFF0000u, 16384, MEM_VMM);
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(openstreamfile(s, name.c_str()), 1);
  const std::vector<Seen> pictures = drain(s);
  const std::vector<Seen> audio = drain(sound);
  EXPECT_EQ(tags(pictures), (Tags{"PIC0", "PIC0", "PIC0", "PIC0", "PIC0", "-1"}));
  EXPECT_EQ(tags(audio), (Tags{"SCDl", "SCDl", "SCDl", "SCDl", "SCDl", "SCEl", "-1"}));
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(pictures[i].payload, std::vector<uint8_t>(500, static_cast<uint8_t>(i)));
    EXPECT_EQ(audio[i].payload, std::vector<uint8_t>(100, static_cast<uint8_t>(i + 10)));
  }
  freecdstream(sound);
  EXPECT_EQ(s->next, nullptr);
}

TEST_F(DataStream, AReplacingResetDropsEverythingOfTheOldFile) {
  const std::string big = put("BIG.ASF", plainfile(40000, 2000, 3).bytes);
  const mkdata::StreamFile small = plainfile(100, 100, 4);
  const std::string other = put("SMALL.ASF", small.bytes);
  CdStream* s = newcdstreama(16384, 8192, MEM_VMM);
  ASSERT_EQ(openstreamfile(s, big.c_str()), 1);
  uint8_t* held = getstreamblock(s);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(getstreamblock(s), held + streamtest::le32(held + 4));  // more of the big file is there
  ASSERT_EQ(resetstreamfile(s, other.c_str()), 1);
  EXPECT_EQ(streamhandedout(s), 0);
  const std::vector<Seen> got = drain(s);
  EXPECT_EQ(tags(got), (Tags{"SCHl", "SCCl", "SCDl", "SCEl", "-1"}));
  EXPECT_EQ(got[2].payload, chunksof(small.bytes)[2].payload);
}

TEST_F(DataStream, AFileThatCannotBeOpenedIsSkipped) {
  const std::string good = put("GOOD.ASF", plainfile(100, 100).bytes);
  CdStream* s = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(openstreamfile(s, "C:\\MISSING.ASF"), 1);
  ASSERT_EQ(appendstreamfile(s, good.c_str()), 1);
  EXPECT_EQ(tags(drain(s)), (Tags{"SCHl", "SCCl", "SCDl", "SCEl", "-1"}));
  // Alone, a missing file leaves the reader idle with nothing delivered.
  ASSERT_EQ(openstreamfile(s, "C:\\MISSING.ASF"), 1);
  EXPECT_EQ(tags(drain(s)), Tags{});
  EXPECT_TRUE(streamidle());
}

TEST_F(DataStream, ACollectionEntryReadByOffsetStopsAtItsEnd) {
  std::vector<mkdata::StreamFileSpec> entries(3);
  for (size_t e = 0; e < entries.size(); ++e) {
    for (int32_t i = 0; i < 300; ++i) entries[e].samples.push_back(static_cast<int16_t>(e * 1000 + i));
    entries[e].blockframes = 100;
  }
  const mkdata::StreamCollection c = mkdata::mk_stream_collection(entries);
  const std::string name = put("TUNES.ASF", c.bytes);
  CdStream* s = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(resetstreamfilewait(s, name.c_str()), 1);
  ASSERT_EQ(appendstreamoffset(s, c.offsets[1]), 1);
  const std::vector<Seen> got = drain(s);
  // The closing chunk of size 0 ends the file: the reader's own 8-byte chunk
  // (its filter value, 0, as tag) follows the entry's end chunk.
  ASSERT_EQ(tags(got), (Tags{"SCHl", "SCCl", "SCDl", "SCDl", "SCDl", "SCEl", std::string(4, '\0')}));
  EXPECT_EQ(got[2].payload, chunksof(c.bytes, static_cast<size_t>(c.offsets[1]))[2].payload);
  EXPECT_TRUE(streamidle());
}

TEST_F(DataStream, ReadingFromAnOffsetSkipsToIt) {
  const mkdata::StreamFile f = plainfile(3000, 500, 9);
  const std::string name = put("SEEK.ASF", f.bytes);
  // The fourth data chunk lies past the first device block, off its start.
  const size_t fourth = static_cast<size_t>(f.firstdata) + 3 * (8 + 4 + 1000);
  ASSERT_GT(fourth % 2048, 0u);
  CdStream* s = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(resetstreamfilewait(s, name.c_str()), 1);
  ASSERT_EQ(appendstreamoffset(s, static_cast<int32_t>(fourth)), 1);
  const std::vector<Seen> got = drain(s);
  ASSERT_EQ(tags(got), (Tags{"SCDl", "SCDl", "SCDl", "SCEl", "-1"}));
  EXPECT_EQ(got[0].payload, chunksof(f.bytes, fourth)[0].payload);
}

TEST_F(DataStream, CommandsNeedAFreeRecordAndANameThatFits) {
  setstreamblocks(3);
  CdStream* s = newcdstreama(8192, 2048, MEM_VMM);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(streamcommandsfree(), 3);
  EXPECT_TRUE(streamfreecommands(3));
  EXPECT_FALSE(streamfreecommands(4));
  const std::string longest(kStreamNameMax, 'A');
  const std::string toolong(kStreamNameMax + 1, 'A');
  EXPECT_EQ(appendstreamfile(s, toolong.c_str()), 0);  // refused, never cut
  EXPECT_EQ(streamcommandsfree(), 3);
  // The disk stalls at the first read, so that the queue fills behind it.
  streamsetstall(0);
  const std::string name = put("ONE.ASF", plainfile(5000, 500).bytes);
  ASSERT_EQ(openstreamfile(s, name.c_str()), 1);
  EXPECT_EQ(getstreamblock(s), nullptr);  // the thread sits at its first read
  EXPECT_EQ(appendstreamfile(s, longest.c_str()), 1);
  EXPECT_EQ(appendstreamfile(s, longest.c_str()), 1);
  EXPECT_EQ(appendstreamfile(s, longest.c_str()), 1);
  EXPECT_EQ(appendstreamfile(s, longest.c_str()), 0);  // no free record
  EXPECT_EQ(streamcommandsfree(), 0);
  // A replacing command drops the queue first, so it always finds a record.
  EXPECT_EQ(openstreamfilewait(s, name.c_str()), 1);
  EXPECT_GE(streamcommandsfree(), 2);
  streamsetstall(-1);
}

// Hostile files end cleanly: every reader gets what the rules give and the
// reader goes idle; nothing is read or written outside the buffers.
struct Hostile {
  const char* name;
  std::string bytes;
  int32_t mode;
  Tags want;
};

std::string bigpayloadchunk(int32_t size) {
  return chunk("SCDl", std::vector<uint8_t>(static_cast<size_t>(size - 8), 0x11));
}
const std::string kEndedByReader(4, '\0');

class HostileFiles : public StreamFiles, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileFiles, EndCleanly) {
  const Hostile& h = GetParam();
  const std::string name = put("BAD.ASF", h.bytes);
  CdStream* s = h.mode == 1 ? newcdstreamb(16384, 4096, MEM_VMM) : newcdstreama(16384, 4096, MEM_VMM);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(openstreamfile(s, name.c_str()), 1);
  EXPECT_EQ(tags(drain(s)), h.want);
  streamsettle(s, INT32_MAX);  // the thread goes idle just after its last chunk
  EXPECT_TRUE(streamidle());
  EXPECT_EQ(streambuffered(s), 0);
}

const std::string kGood = chunk("SCCl", {1, 0, 0, 0});

INSTANTIATE_TEST_SUITE_P(
    DataStream, HostileFiles,
    ::testing::Values(
        Hostile{"SizeUnderEight", kGood + chunk("SCDl", {}, 4) + kGood, 0, {"SCCl", kEndedByReader}},
        Hostile{"NegativeSize", kGood + chunk("SCDl", {}, -100) + kGood, 0, {"SCCl", kEndedByReader}},
        Hostile{"HugeSize", kGood + chunk("SCDl", {}, 0x7FFFFFFF), 0, {"SCCl", kEndedByReader}},
        Hostile{"OverHalfTheBufferInModeZero", kGood + bigpayloadchunk(8200), 0, {"SCCl", kEndedByReader}},
        Hostile{"HalfTheBufferFits", kGood + bigpayloadchunk(8192), 0, {"SCCl", "SCDl", "-1"}},
        Hostile{"OverHalfFitsInModeOne", kGood + bigpayloadchunk(12000), 1, {"SCCl", "SCDl", "-1"}},
        Hostile{"LargerThanTheBufferInModeOne", kGood + bigpayloadchunk(16385), 1, {"SCCl", kEndedByReader}},
        Hostile{"ChunkCutByTheFileEnd", kGood + chunk("SCDl", std::vector<uint8_t>(100, 1), 5000), 0,
                {"SCCl", "-1"}},
        Hostile{"HeaderCutByTheFileEnd", kGood + std::string("SCD", 3), 0, {"SCCl", "-1"}},
        Hostile{"SentinelTag", kGood + chunk("\xFF\xFF\xFF\xFF", {1, 2, 3, 4}) + kGood, 0, {"SCCl", kEndedByReader}},
        Hostile{"EmptyFile", std::string(), 0, {"-1"}}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

TEST_F(DataStream, FreeingDuringAStalledReadReturns) {
  // The file is larger than the buffer; once the reader waits for space the
  // file shrinks on disk, so every further block read fails below the end
  // the open reported.
  const std::string name = put("SHRINK.ASF", plainfile(20000, 1000).bytes);
  CdStream* s = newcdstreama(8192, 2048, MEM_VMM);
  ASSERT_EQ(openstreamfile(s, name.c_str()), 1);
  std::vector<uint8_t*> held;
  while (uint8_t* c = getstreamblock(s)) held.push_back(c);
  ASSERT_EQ(streamwaiting(s), 1);
  std::filesystem::resize_file(base_ / "SHRINK.ASF", 100);
  for (uint8_t* c : held) streamsignal(s, c);
  // Whatever was staged still comes; then nothing, while the reader retries.
  for (int32_t i = 0; i < 10; ++i) {
    uint8_t* c = getstreamblock(s);
    if (c == nullptr) break;
    ASSERT_NE(c, kStreamEndOfData);
    streamsignal(s, c);
  }
  EXPECT_FALSE(streamidle());
  freecdstream(s);
  EXPECT_EQ(streamchain(), nullptr);
}

TEST_F(DataStream, FreeingWhileTheDiskIsStalledReturns) {
  const std::string name = put("ONE.ASF", plainfile(1000, 300).bytes);
  CdStream* s = newcdstreama(102400, 8192, MEM_VMM);
  streamsetstall(0);
  ASSERT_EQ(openstreamfile(s, name.c_str()), 1);
  EXPECT_EQ(getstreamblock(s), nullptr);
  EXPECT_FALSE(streamidle());
  freecdstream(s);
  EXPECT_EQ(streamchain(), nullptr);
}

TEST_F(DataStream, OneChainAtATime) {
  CdStream* s = newcdstreama(8192, 2048, MEM_VMM);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(newcdstreama(8192, 2048, MEM_VMM), nullptr);
  freecdstream(s);
  EXPECT_EQ(newseccdstream(0, 0, 8192, MEM_VMM), nullptr);
  EXPECT_EQ(getstreamblock(nullptr), nullptr);
  EXPECT_EQ(openstreamfile(nullptr, "C:\\X"), 0);
  CdStream* again = newcdstreamb(8192, 2048, MEM_VMM);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->mode, 1);
  EXPECT_EQ(again->buffersize, 8192);
}

TEST_F(DataStream, BuffersAreRoundedUpToWholePages) {
  CdStream* s = newcdstreama(5000, 2048, MEM_VMM);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->buffersize, 8192);
  EXPECT_EQ(s->bufferend - s->bufferstart, 8192);
  CdStream* sec = newseccdstream(1, 1, 1, MEM_VMM);
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(sec->buffersize, 4096);
}

TEST_F(DataStream, SpeedIsMeasuredFromTimedReads) {
  const std::string a = put("SPEED1.DAT", std::vector<uint8_t>(64 * 1024, 1));
  const std::string b = put("SPEED2.DAT", std::vector<uint8_t>(8192, 2));
  // On the stepped clock reads take no ticks: the fastest answer.
  EXPECT_EQ(setstreamspeed(a.c_str(), b.c_str()), 65536000);
  EXPECT_EQ(setstreamspeed("C:\\NONE.DAT", b.c_str()), 0);
}

}  // namespace
