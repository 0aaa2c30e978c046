// The stream playback service on stepped time with the capture device:
// files written by the data set's writer, read by a data stream and played
// on the stream voice come out as their decoded samples, in order, the same
// on every run; format changes, disk requests, the file limit, a stalled
// disk, collection entries, holds, positions through a queue and the film
// player's direct mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "driver_fixture.h"
#include "mkdata/stream_writer.h"
#include "platform/files.h"
#include "sound/adpcmdecode.h"
#include "sound/datastream.h"
#include "sound/speech.h"
#include "sound/streamplay.h"

namespace {

namespace fs = std::filesystem;

int32_t le32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A signal without zeros and with distinct neighbours.
std::vector<int16_t> signal(int32_t frames, int32_t channels, int32_t seed) {
  std::vector<int16_t> s;
  for (int32_t i = 0; i < frames * channels; ++i) {
    const int32_t v = ((i + seed) * 7919 + seed * 131) % 20000 - 10000;
    s.push_back(static_cast<int16_t>(v == 0 ? 1 : v));
  }
  return s;
}

// What the float decoders give for the data chunks of a file, in order
// (interleaved), and where each block starts.
struct Decoded {
  std::vector<float> samples;
  std::vector<int32_t> blockstarts;  // frames
};

// Speech blocks go through the streamed speech decoder one after another.
std::vector<std::pair<const uint8_t*, std::pair<int32_t, int32_t>>> g_speechblocks;
size_t g_speechnext = 0;
int32_t speechblocks(const void** data, int32_t* samples, int32_t* bytes) {
  if (g_speechnext >= g_speechblocks.size()) {
    *data = nullptr;
    *samples = *bytes = 0;
    return 1;
  }
  const auto& b = g_speechblocks[g_speechnext++];
  *data = b.first;
  *samples = b.second.first;
  *bytes = b.second.second;
  return 0;
}

Decoded decodespeech(const std::vector<uint8_t>& bytes) {
  Decoded d;
  g_speechblocks.clear();
  g_speechnext = 0;
  int32_t frames = 0;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const int32_t size = le32(bytes.data() + at + 4);
    if (size < 8) break;
    if (std::memcmp(bytes.data() + at, "SCDl", 4) == 0) {
      const int32_t n = le32(bytes.data() + at + 8);
      d.blockstarts.push_back(frames);
      g_speechblocks.push_back({bytes.data() + at + 12, {n, size - 12}});
      frames += n;
    }
    at += static_cast<size_t>(size);
  }
  const SpeechSupplierFn before = sndspeechsupplier();
  sndsetspeechsupplier(speechblocks);
  alignas(16) static std::array<std::byte, kSpeechArea> area;
  DecodeReadFn read = nullptr;
  DecodePositionFn position = nullptr;
  spchstreamf(area.data(), nullptr, 0, 0, 0, &read, &position);
  d.samples.resize(static_cast<size_t>(frames) + 256);
  for (int32_t at = 0; at < frames; at += 256) {
    void* buffer = d.samples.data() + at;
    read(area.data(), 256, &buffer);
  }
  d.samples.resize(static_cast<size_t>(frames));
  sndsetspeechsupplier(before);
  return d;
}

Decoded decodefile(const std::vector<uint8_t>& bytes, const mkdata::StreamFormat& f) {
  if (f.codec == kCodecSpeech) return decodespeech(bytes);
  Decoded d;
  size_t at = 0;
  int32_t frames = 0;
  while (at + 8 <= bytes.size()) {
    const int32_t size = le32(bytes.data() + at + 4);
    if (size < 8) break;
    const uint8_t* c = bytes.data() + at;
    if (std::memcmp(c, "SCDl", 4) == 0) {
      const int32_t n = le32(c + 8);
      const uint8_t* block = c + 12;
      d.blockstarts.push_back(frames);
      std::vector<float> out(static_cast<size_t>((n + 28) * f.channels), 0.0f);
      if (f.codec == kCodecPlain) {
        for (int32_t i = 0; i < n * f.channels; ++i) {
          int16_t v;
          std::memcpy(&v, block + 2 * i, 2);
          out[static_cast<size_t>(i)] = v;
        }
      } else if (f.codec == kCodecIma) {
        ImaRun run;
        run.count = n;
        for (int32_t ch = 0; ch < f.channels; ++ch) {
          int16_t p, x;
          std::memcpy(&p, block + 4 * ch, 2);
          std::memcpy(&x, block + 4 * ch + 2, 2);
          run.predictor[static_cast<size_t>(ch)] = p;
          run.index[static_cast<size_t>(ch)] = x;
        }
        run.data = block + 8;
        run.output = out.data();
        f.channels == 1 ? imadecf16m(run) : imadecf16s(run);
      } else {
        XaBlockRun<float> run;
        run.count = n;
        for (int32_t i = 0; i < 2 * f.channels; ++i) {
          int16_t h;
          std::memcpy(&h, block + 2 * i, 2);
          run.history[static_cast<size_t>(i)] = h;
        }
        run.input = block + 8;
        run.output = out.data();
        f.channels == 1 ? xablockf16m(run) : xablockf16s(run);
      }
      d.samples.insert(d.samples.end(), out.begin(), out.begin() + n * f.channels);
      frames += n;
    }
    at += static_cast<size_t>(size);
  }
  return d;
}

int32_t round16(float x) { return static_cast<int32_t>(std::clamp(std::nearbyint(x), -32768.0f, 32767.0f)); }

class StreamPlay : public sndtest::SoundDriver {
 protected:
  void SetUp() override {
    SoundDriver::SetUp();
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 4 << 20, 0), 0);
    }
    base_ = fs::temp_directory_path() /
            ("zebor_streamplay_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
    plat::files_reset();
    ASSERT_TRUE(plat::files_map_drive('C', base_.string()));
    ASSERT_TRUE(plat::files_set_default_root(base_.string()));
    streamsetstall(-1);
    setstreamblocks(15);
    sndtest::usestageset(false);
    ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
  }
  void TearDown() override {
    sndstreamsetlog(false);
    sndstreamdetach();
    sndstreamhalt();
    sndstreamreset();
    streamsetstall(-1);
    if (CdStream* c = streamchain()) freecdstream(c);
    setdiskaccesshook(nullptr);
    closefilehandles();
    plat::files_reset();
    fs::remove_all(base_);
    SoundDriver::TearDown();
  }
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(base_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return "C:\\" + name;
  }
  // Runs n ticks of the main loop: the system tasks (the stream service),
  // then a tick of time (the mixer and the capture device). The capture
  // position where the stream voice first started is kept.
  void ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      servicesystemtasks(0);
      if (!originset && sndstreamvoice() >= 0) {
        origin = plat::audio_captured().size();
        originset = true;
      }
      sleepticks(1);
    }
  }
  // The left samples captured from the stream voice's start on.
  // Mono sources: both sides carry the same sample.
  std::vector<int32_t> captured(bool mono = true) const {
    std::vector<int32_t> out;
    const std::vector<uint8_t>& b = plat::audio_captured();
    for (size_t at = origin; at + 4 <= b.size(); at += 4) {
      const int32_t l = static_cast<int16_t>(b[at] | (b[at + 1] << 8));
      const int32_t r = static_cast<int16_t>(b[at + 2] | (b[at + 3] << 8));
      if (mono) {
        EXPECT_EQ(l, r);
      }
      out.push_back(l);
    }
    return out;
  }
  fs::path base_;
  size_t origin = 0;
  bool originset = false;
};

mkdata::StreamFileSpec monospec(int32_t frames, int32_t seed, int32_t rate = 22050, int32_t codec = kCodecPlain) {
  mkdata::StreamFileSpec s;
  s.format.samplerate = rate;
  s.format.codec = codec;
  s.samples = signal(frames, 1, seed);
  return s;
}

// From frame 127 on (the start ramp is over), the capture equals want.
void expectplays(const std::vector<int32_t>& got, const std::vector<float>& want, size_t count) {
  ASSERT_GE(got.size(), count);
  ASSERT_GE(want.size(), count);
  int32_t wrong = 0;
  for (size_t k = 127; k < count; ++k) {
    if (got[k] != round16(want[k]) && wrong++ < 3) {
      ADD_FAILURE() << "frame " << k << ": " << got[k] << " want " << want[k];
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(StreamPlay, FilesOfOneFormatShareTheVoiceAndARateChangeRestartsIt) {
  CdStream* reader = newcdstreama(16384, 8192, MEM_VMM);
  ASSERT_NE(reader, nullptr);
  const mkdata::StreamFileSpec a = monospec(12000, 1), b = monospec(9000, 2), c = monospec(6000, 3, 11025);
  const std::string na = put("A.ASF", mkdata::mk_stream_file(a).bytes);
  const std::string nb = put("B.ASF", mkdata::mk_stream_file(b).bytes);
  const std::string nc = put("C.ASF", mkdata::mk_stream_file(c).bytes);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  ASSERT_EQ(sndstreamqueue(na.c_str(), 0), 0);
  ASSERT_EQ(sndstreamqueue(nb.c_str(), 0), 0);
  ASSERT_EQ(sndstreamqueue(nc.c_str(), 0), 0);
  std::vector<int32_t> voices;
  bool changed = false;
  for (int32_t t = 0; t < 300; ++t) {
    ticks(1);
    changed = changed || sndstreamstate() == kServiceFormatChange;
    const int32_t v = sndstreamvoice();
    if (v >= 0 && (voices.empty() || voices.back() != v)) voices.push_back(v);
  }
  ASSERT_EQ(voices.size(), 2u);  // A and B on one voice, C on the next
  EXPECT_TRUE(changed);
  EXPECT_EQ(sndstreamstate(), kServicePlaying);
  // A then B without a gap.
  std::vector<float> ab;
  for (int16_t s : a.samples) ab.push_back(s);
  for (int16_t s : b.samples) ab.push_back(s);
  expectplays(captured(), ab, ab.size());
}

TEST_F(StreamPlay, CapturedAudioIsTheDecodedFilesAndTheSameOnEveryRun) {
  struct Case {
    int32_t codec;
    int32_t channels;
  };
  for (const Case k : {Case{kCodecPlain, 1}, Case{kCodecIma, 1}, Case{kCodecXa, 1}, Case{kCodecIma, 2},
                       Case{kCodecSpeech, 1}}) {
    SCOPED_TRACE(k.codec * 10 + k.channels);
    mkdata::StreamFileSpec spec;
    spec.format.codec = k.codec;
    spec.format.channels = k.channels;
    spec.samples = signal(15000, k.channels, k.codec);
    const std::vector<uint8_t> bytes = mkdata::mk_stream_file(spec).bytes;
    const Decoded d = decodefile(bytes, spec.format);
    const std::string name = put("TUNE.ASF", bytes);
    std::vector<std::vector<int32_t>> runs;
    for (int32_t run = 0; run < 2; ++run) {
      CdStream* reader = newcdstreama(16384, 8192, MEM_VMM);
      ASSERT_NE(reader, nullptr);
      originset = false;
      ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
      ASSERT_EQ(sndstreamqueue(name.c_str(), 0), 0);
      ticks(120);
      runs.push_back(captured(k.channels == 1));
      runs.back().resize(std::min<size_t>(runs.back().size(), 15000));
      ASSERT_EQ(sndstreamdetach(), 0);
      freecdstream(reader);
      ticks(2);
    }
    EXPECT_EQ(runs[0], runs[1]);
    if (k.channels == 1) {
      expectplays(runs[0], d.samples, 15000);
    } else {
      // Stereo: the left samples of the decoded frames.
      std::vector<float> left;
      for (size_t i = 0; i < d.samples.size(); i += 2) left.push_back(d.samples[i]);
      expectplays(runs[0], left, 15000);
    }
  }
}

TEST_F(StreamPlay, AStalledDiskPlaysTheLastBlockOnceThenSilenceThenGoesOn) {
  CdStream* reader = newcdstreama(16384, 8192, MEM_VMM);
  const mkdata::StreamFileSpec spec = monospec(40000, 5);
  const mkdata::StreamFile file = mkdata::mk_stream_file(spec);
  const std::string name = put("LONG.ASF", file.bytes);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  // The disk gives two reads (16 KB: the buffer's worth) and then stalls.
  streamsetstall(2);
  ASSERT_EQ(sndstreamqueue(name.c_str(), 0), 0);
  ticks(150);  // everything read has played; the voice repeats silence
  // The file's count still holds what the disk has not delivered yet.
  int32_t files = -1, ms = -1;
  ASSERT_EQ(sndstreamgetpos(&files, &ms), 0);
  EXPECT_EQ(files, 1);
  const int32_t blocks = static_cast<int32_t>(file.blockframes.size());
  EXPECT_EQ(sndstreamblocksleft(), blocks - sndstreamstatus());
  EXPECT_EQ(ms, (blocks - sndstreamstatus()) * 1000 / 15);
  streamsetstall(-1);
  ticks(200);
  const std::vector<int32_t> got = captured();
  // The capture is the file's samples with one run of silence, whole
  // blocks long, inserted at a block boundary.
  const int32_t per = file.blockframes[0];
  size_t k = 127, s = 127;
  int32_t gaps = 0;
  while (s < spec.samples.size() && k < got.size()) {
    if (got[k] == spec.samples[s]) {
      ++k;
      ++s;
      continue;
    }
    ASSERT_EQ(got[k], 0) << "frame " << k;
    ASSERT_EQ(s % static_cast<size_t>(per), 0u) << "silence inside a block";
    size_t z = k;
    while (z < got.size() && got[z] == 0) ++z;
    EXPECT_EQ((z - k) % static_cast<size_t>(per), 0u);
    EXPECT_GE(z - k, static_cast<size_t>(per));
    k = z;
    ++gaps;
  }
  EXPECT_EQ(gaps, 1);
  EXPECT_GT(s, 30000u);
}

TEST_F(StreamPlay, TheNineteenthFileIsRefused) {
  setstreamblocks(20);
  CdStream* reader = newcdstreama(16384, 8192, MEM_VMM);
  const std::string name = put("ONE.ASF", mkdata::mk_stream_file(monospec(20000, 1)).bytes);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  streamsetstall(0);
  for (int32_t i = 0; i < kStreamMaxFiles; ++i) ASSERT_EQ(sndstreamqueue(name.c_str(), 0), 0) << i;
  EXPECT_EQ(sndstreamqueue(name.c_str(), 0), -13);
  EXPECT_EQ(sndstreamfilesqueued(), 18);
  int32_t files = 0, ms = 0;
  ASSERT_EQ(sndstreamgetpos(&files, &ms), 0);
  EXPECT_EQ(files, 18);
  EXPECT_EQ(ms, 0);
}

TEST_F(StreamPlay, AHeaderNoQueueAnnouncedDoesNotWrapTheCount) {
  // Two files in one: the second header arrives without a queue call.
  const mkdata::StreamFile one = mkdata::mk_stream_file(monospec(3000, 1));
  std::vector<uint8_t> both = one.bytes;
  both.resize(both.size() - 8);  // without its end chunk
  both.insert(both.end(), one.bytes.begin(), one.bytes.end());
  const std::string name = put("TWO.ASF", both);
  CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  ASSERT_EQ(sndstreamqueue(name.c_str(), 0), 0);
  ticks(30);
  EXPECT_EQ(sndstreamfilesqueued(), 0);
  const std::string other = put("ONE.ASF", one.bytes);
  EXPECT_EQ(sndstreamqueue(other.c_str(), 0), 0);
}

TEST_F(StreamPlay, DiskRequestsWaitForQueuedPlayTime) {
  CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
  const std::string name = put("LONG.ASF", mkdata::mk_stream_file(monospec(22050 * 8, 7)).bytes);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  // Without a stream nothing holds a load back.
  EXPECT_EQ(requestdiskaccess(400), 1);
  ASSERT_EQ(sndstreamqueue(name.c_str(), 0), 0);
  ticks(5);
  ASSERT_EQ(sndstreamstate(), kServicePlaying);
  // About two seconds of blocks are queued: 400 ms go at once, and so does
  // a load that costs nothing.
  EXPECT_EQ(requestdiskaccess(400), 1);
  EXPECT_EQ(diskaccessgranted(), 1);
  EXPECT_EQ(requestdiskaccess(0), 1);
  // With the disk stalled the queue runs down; a load of 400 ms then waits
  // until the reader has caught up again.
  streamsetstall(0);
  ticks(480);  // down to the last block, repeated as silence
  EXPECT_EQ(requestdiskaccess(100), 0);
  ticks(10);
  EXPECT_EQ(diskaccessgranted(), 0);
  // The same load asked for on another thread (the asynchronous reader)
  // goes at once on the stepped clock: its wait would step the clock from
  // that thread as real time passed.
  int32_t answer = -1;
  std::thread other([&] { answer = requestdiskaccess(100); });
  other.join();
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(diskaccessgranted(), 1);
  EXPECT_EQ(requestdiskaccess(100), 0) << "the main thread's load still waits";
  streamsetstall(-1);
  ticks(3);
  EXPECT_EQ(diskaccessgranted(), 1);
}

TEST_F(StreamPlay, ALoadWaitingWhileTheServicePrimesIsServed) {
  CdStream* reader = newcdstreama(16384, 8192, MEM_VMM);
  const mkdata::StreamFileSpec a = monospec(20000, 1), b = monospec(20000, 2, 11025);
  const std::string na = put("A.ASF", mkdata::mk_stream_file(a).bytes);
  const std::string nb = put("B.ASF", mkdata::mk_stream_file(b).bytes);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  ASSERT_EQ(sndstreamqueue(na.c_str(), 0), 0);
  ASSERT_EQ(sndstreamqueue(nb.c_str(), 0), 0);
  // Play until the format change has primed the second file again.
  int32_t t = 0;
  bool changed = false;
  for (; t < 400; ++t) {
    ticks(1);
    changed = changed || sndstreamstate() == kServiceFormatChange;
    if (changed && sndstreamstate() == kServicePriming) break;
  }
  ASSERT_EQ(sndstreamstate(), kServicePriming);
  // The hook stays in place from the first voice; the load is served.
  if (requestdiskaccess(5000) == 0) {
    ticks(2);
  }
  EXPECT_EQ(diskaccessgranted(), 1);
}

TEST_F(StreamPlay, ACollectionEntryPlaysAndStopsAtItsEnd) {
  std::vector<mkdata::StreamFileSpec> entries = {monospec(5000, 1), monospec(5000, 2), monospec(5000, 3)};
  const mkdata::StreamCollection c = mkdata::mk_stream_collection(entries);
  const std::string name = put("TUNES.ASF", c.bytes);
  CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  ASSERT_EQ(sndstreamqueue(name.c_str(), c.offsets[1]), 0);
  ticks(100);
  const std::vector<int32_t> got = captured();
  std::vector<float> want;
  for (int16_t s : entries[1].samples) want.push_back(s);
  expectplays(got, want, want.size());
  // Then silence: the next entry never plays.
  ASSERT_GT(got.size(), want.size() + 2000);
  for (size_t k = want.size(); k < got.size(); ++k) ASSERT_EQ(got[k], 0) << k;
  EXPECT_TRUE(streamidle());
}

TEST_F(StreamPlay, AHoldKeepsTheBlocksBackUntilEnoughIsBuffered) {
  CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
  const std::string name = put("LONG.ASF", mkdata::mk_stream_file(monospec(22050 * 4, 7)).bytes);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  ASSERT_EQ(sndstreamhold(30000), 0);
  EXPECT_EQ(sndstreamhold(30000), -13);
  streamsetstall(1);  // one read: the header and two blocks
  ASSERT_EQ(sndstreamqueue(name.c_str(), 0), 0);
  ticks(20);
  EXPECT_GT(streambuffered(reader), 5000);  // two data chunks wait, untaken
  EXPECT_EQ(sndstreamvoice(), -1);
  streamsetstall(-1);
  ticks(5);
  EXPECT_GE(sndstreamvoice(), 0);
  EXPECT_GT(streamhandedout(reader), 0);
  EXPECT_EQ(sndstreamhold(1), 0);  // the hold is over
}

TEST_F(StreamPlay, PositionsCountDownThroughAQueue) {
  CdStream* reader = newcdstreama(16384, 8192, MEM_VMM);
  const std::string na = put("A.ASF", mkdata::mk_stream_file(monospec(22050, 1)).bytes);
  const std::string nb = put("B.ASF", mkdata::mk_stream_file(monospec(11025, 2)).bytes);
  int32_t files = -1, ms = -1;
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  EXPECT_EQ(sndstreamgetpos(&files, &ms), -14);
  EXPECT_EQ(sndstreamblocksleft(), -14);
  ASSERT_EQ(sndstreamqueue(na.c_str(), 0), 0);
  ASSERT_EQ(sndstreamqueue(nb.c_str(), 0), 0);
  std::vector<int32_t> counts;
  int32_t firstms = -1;
  for (int32_t t = 0; t < 250; ++t) {
    ticks(1);
    ASSERT_EQ(sndstreamgetpos(&files, &ms), 0);
    if (counts.empty() || counts.back() != files) counts.push_back(files);
    if (firstms < 0 && sndstreamstate() == kServicePlaying) firstms = ms;
  }
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 1, 0}));
  // One second of A at 15 blocks a second: a little under 1000 ms is left
  // when the voice starts.
  EXPECT_GT(firstms, 800);
  EXPECT_LE(firstms, 1000);
  EXPECT_EQ(ms, 0);
  EXPECT_EQ(sndstreamblocksleft(), 0);
  EXPECT_GT(sndstreamstatus(), 20);
}

// The log of the files played (tick, then what happened), with the ticks
// taken off; off by default.
std::vector<std::string> logwhat() {
  std::vector<std::string> out;
  for (const std::string& line : sndstreamlog()) out.push_back(line.substr(line.find(' ') + 1));
  return out;
}
int32_t logtick(size_t line) { return std::stoi(sndstreamlog().at(line)); }

TEST_F(StreamPlay, TheLogFollowsEachFileFromQueueToEnd) {
  CdStream* reader = newcdstreama(16384, 8192, MEM_VMM);
  const std::string na = put("A.ASF", mkdata::mk_stream_file(monospec(22050, 1)).bytes);
  const std::string nb = put("B.ASF", mkdata::mk_stream_file(monospec(11025, 2)).bytes);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  ASSERT_EQ(sndstreamqueue(na.c_str(), 0), 0);
  EXPECT_TRUE(sndstreamlog().empty()) << "off unless asked for";
  sndstreamsetlog(true);
  ASSERT_EQ(sndstreamqueue(nb.c_str(), 0), 0);
  ticks(250);
  // The queue's last block stays with the voice (as silence) until another
  // file comes: B is left, and ends, only when A is queued again.
  EXPECT_EQ(logwhat(), (std::vector<std::string>{"queue B.ASF 0", "begin", "end", "begin"}));
  ASSERT_EQ(sndstreamlog().size(), 4u);
  // A (one second) plays about a second; B begins on the tick A ends.
  EXPECT_GE(logtick(2) - logtick(1), 100);
  EXPECT_LE(logtick(2) - logtick(1), 130);
  EXPECT_EQ(logtick(3), logtick(2));
  ASSERT_EQ(sndstreamqueue(na.c_str(), 0), 0);
  ticks(100);
  EXPECT_EQ(logwhat(), (std::vector<std::string>{"queue B.ASF 0", "begin", "end", "begin", "queue A.ASF 0", "end",
                                                 "begin"}));
  sndstreamsetlog(false);
  EXPECT_TRUE(sndstreamlog().empty());
}

TEST_F(StreamPlay, TheLogShowsRefusalsAndAHaltThatCutsAFile) {
  CdStream* reader = newcdstreama(16384, 8192, MEM_VMM);
  const std::string name = put("ONE.ASF", mkdata::mk_stream_file(monospec(22050, 1)).bytes);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  sndstreamsetlog(true);
  ASSERT_EQ(sndstreamqueue(name.c_str(), 0), 0);
  ticks(40);
  ASSERT_EQ(logwhat(), (std::vector<std::string>{"queue ONE.ASF 0", "begin"}));
  sndstreamhalt();
  sndstreamhalt();
  EXPECT_EQ(logwhat(), (std::vector<std::string>{"queue ONE.ASF 0", "begin", "halt (a file cut)", "halt"}));
  sndstreamsetlog(true);
  EXPECT_EQ(sndstreamqueue(nullptr, 0), -8);
  EXPECT_EQ(logwhat(), (std::vector<std::string>{"refused -8 - 0"}));
  sndstreamsetlog(false);
}

TEST_F(StreamPlay, RefusedChunksDropTheFileUntilTheNextHeader) {
  // A data chunk whose payload cannot hold its sample count, in the middle
  // of a file: the rest of that file is dropped; the next file plays.
  mkdata::StreamFile bad = mkdata::mk_stream_file(monospec(3000, 1));
  const size_t second = static_cast<size_t>(bad.firstdata) + 8 + 4 + static_cast<size_t>(bad.blockframes[0]) * 2;
  const int32_t huge = 1 << 20;
  std::memcpy(bad.bytes.data() + second + 8, &huge, 4);
  const mkdata::StreamFileSpec goodspec = monospec(4000, 2);
  const std::string nb = put("BAD.ASF", bad.bytes);
  const std::string ng = put("GOOD.ASF", mkdata::mk_stream_file(goodspec).bytes);
  CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  streamsetstall(0);
  ASSERT_EQ(sndstreamqueue(nb.c_str(), 0), 0);
  ASSERT_EQ(sndstreamqueue(ng.c_str(), 0), 0);
  streamsetstall(-1);
  ticks(100);
  // The first block of the bad file, then the good file.
  std::vector<float> want;
  for (int32_t i = 0; i < bad.blockframes[0]; ++i) want.push_back(monospec(3000, 1).samples[static_cast<size_t>(i)]);
  for (int16_t s : goodspec.samples) want.push_back(s);
  expectplays(captured(), want, want.size());
}

TEST_F(StreamPlay, AFilmsSoundTrackPlaysInDirectModeAndItsVoiceEnds) {
  // Picture chunks for the primary reader, the sound track's "SC" chunks
  // for the secondary one.
  mkdata::StreamFileSpec spec = monospec(8000, 4);
  spec.blockframes = 735;
  const mkdata::StreamFile track = mkdata::mk_stream_file(spec);
  std::vector<uint8_t> film;
  size_t at = 0;
  int32_t pictures = 0;
  while (at + 8 <= track.bytes.size()) {
    const int32_t size = le32(track.bytes.data() + at + 4);
    mkdata::mk_stream_chunk(film, "PIC0", std::vector<uint8_t>(300, static_cast<uint8_t>(pictures++)));
    film.insert(film.end(), track.bytes.begin() + static_cast<ptrdiff_t>(at),
                track.bytes.begin() + static_cast<ptrdiff_t>(at) + size);
    at += static_cast<size_t>(size);
  }
  const std::string name = put("FILM.MOV", film);
  CdStream* primary = newcdstreama(102400, 8192, MEM_VMM);
  CdStream* sound = newseccdstream(0x53430000u, 0xFFFF0000u, 102400, MEM_VMM);
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(openstreamfile(primary, name.c_str()), 1);
  EXPECT_EQ(sndstreamstart(sound, 0, 100, 0, 0), -8);
  EXPECT_EQ(sndstreamstart(sound, 5, 100, 0, 0), 5);
  EXPECT_EQ(sndstreamstart(sound, 5, 100, 0, 0), -1);  // not idle
  const int32_t handle = sndstreamset(0, 127);
  ASSERT_GE(handle, 0);
  const size_t start = plat::audio_captured().size();
  EXPECT_EQ(sndstreamset(0, 127), -1);  // playing
  int32_t shown = 0;
  int32_t t = 0;
  for (; t < 200 && sndfxdone(handle) == 0; ++t) {
    while (uint8_t* p = getstreamblock(primary)) {
      if (p == kStreamEndOfData) break;
      ++shown;
      streamsignal(primary, p);
    }
    ticks(1);
  }
  EXPECT_EQ(sndfxdone(handle), 1);
  EXPECT_EQ(shown, pictures);
  EXPECT_EQ(sndstreamstatus(), static_cast<int32_t>(track.blockframes.size()));
  std::vector<float> want;
  for (int16_t s : spec.samples) want.push_back(s);
  origin = start;  // the voice's first frame is the next one mixed
  originset = true;
  const std::vector<int32_t> got = captured();
  ASSERT_GE(got.size(), want.size());
  expectplays(got, want, want.size());
  ASSERT_EQ(sndstreamhalt(), 0);
}

TEST_F(StreamPlay, CallsAnswerMinusTenWhileSoundIsClosed) {
  ASSERT_EQ(sndexit(), 0);
  int32_t f = 0, m = 0;
  EXPECT_EQ(sndstreamattach(nullptr, nullptr), -10);
  EXPECT_EQ(sndstreamqueue("X", 0), -10);
  EXPECT_EQ(sndstreamgetpos(&f, &m), -10);
  EXPECT_EQ(sndstreamblocksleft(), -10);
  EXPECT_EQ(sndstreamstatus(), -10);
  EXPECT_EQ(sndstreamfade(1, 10), -10);
  EXPECT_EQ(sndstreamhold(10), -10);
  EXPECT_EQ(sndstreamstart(nullptr, 1, 1, 0, 0), -10);
}

}  // namespace

namespace {

TEST_F(StreamPlay, ALoopChunkReadsOnFromItsOffset) {
  mkdata::StreamFileSpec spec = monospec(3000, 6);
  spec.blockframes = 1000;
  mkdata::StreamFile probe = mkdata::mk_stream_file(spec);
  spec.loopoffset = probe.firstdata;  // back to the first data chunk
  const std::string name = put("LOOP.ASF", mkdata::mk_stream_file(spec).bytes);
  CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  ASSERT_EQ(sndstreamqueue(name.c_str(), 0), 0);
  ticks(150);
  // The file's samples three times over and more, without a gap.
  std::vector<float> want;
  for (int32_t round = 0; round < 4; ++round) {
    for (int16_t s : spec.samples) want.push_back(s);
  }
  expectplays(captured(), want, want.size());
}

TEST_F(StreamPlay, PrimingInDirectModeEndsWhenNothingComes) {
  const std::string name = put("FILM.MOV", mkdata::mk_stream_file(monospec(8000, 1)).bytes);
  CdStream* primary = newcdstreama(102400, 8192, MEM_VMM);
  streamsetstall(0);
  ASSERT_EQ(openstreamfile(primary, name.c_str()), 1);
  // The disk never answers: the priming gives up after its updates (or as
  // many ticks) with what it has.
  EXPECT_EQ(sndstreamstart(primary, 5, 20, 0, 0), 0);
  EXPECT_EQ(sndstreamstate(), kServicePriming);
  EXPECT_EQ(sndstreamset(0, 100), -1);  // no header: nothing to start
}

TEST_F(StreamPlay, FadeChecksItsVolume) {
  CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  EXPECT_EQ(sndstreamattach(reader, nullptr), -16);
  EXPECT_EQ(sndstreamfade(10, 128), -8);
  EXPECT_EQ(sndstreamfade(10, -1), -8);
  EXPECT_EQ(sndstreamfade(10, 40), 0);
  EXPECT_EQ(sndstreamstart(reader, 1, 1, 0, 0), -16);  // attached
  EXPECT_EQ(sndstreamdetach(), 0);
  EXPECT_EQ(sndstreamdetach(), -14);
  EXPECT_EQ(sndstreamqueue("C:\\X.ASF", 0), -14);
}

}  // namespace

namespace {

// A phrase sample of the commentary file (speech, mono) played out, then an
// organ tune of the ditty file (IMA, stereo) queued behind it by offset, as
// the music manager queues a tune once the commentary's stream is idle: the
// sample ends, the tune begins on a voice of its own and plays whole, and a
// sample queued after it ends the tune and begins in turn. The log follows
// every file from queue to end; the positions count each file down.
TEST_F(StreamPlay, AFileOfAnotherFormatQueuedBehindAPlayedOutOneBeginsAndEnds) {
  mkdata::StreamFileSpec sample;
  sample.format.codec = kCodecSpeech;
  sample.samples = signal(4000, 1, 3);
  mkdata::StreamFileSpec tune;
  tune.format.codec = kCodecIma;
  tune.format.channels = 2;
  tune.samples = signal(11025, 2, 4);
  const mkdata::StreamCollection speech = mkdata::mk_stream_collection({monospec(3000, 1, 22050, kCodecSpeech), sample});
  const mkdata::StreamCollection tunes = mkdata::mk_stream_collection({monospec(2000, 2, 22050, kCodecIma), tune});
  const std::string ns = put("AUDPBPE.BIG", speech.bytes);
  const std::string nt = put("DITTIES.ASF", tunes.bytes);
  CdStream* reader = newcdstreama(102400, 8192, MEM_VMM);
  ASSERT_EQ(sndstreamattach(reader, nullptr), 0);
  sndstreamsetlog(true);
  ASSERT_EQ(sndstreamqueue(ns.c_str(), speech.offsets[1]), 0);
  ticks(60);  // 4000 samples: about 22 ticks; the last block stays as silence
  int32_t files = -1, ms = -1;
  ASSERT_EQ(sndstreamgetpos(&files, &ms), 0);
  EXPECT_EQ(files, 0) << "played out: the stream counts as idle";
  EXPECT_EQ(ms, 0);
  const int32_t firstvoice = sndstreamvoice();
  ASSERT_GE(firstvoice, 0);
  const size_t tunestart = plat::audio_captured().size();
  ASSERT_EQ(sndstreamqueue(nt.c_str(), tunes.offsets[1]), 0);
  bool tuneplayed = false;
  for (int32_t t = 0; t < 40; ++t) {
    ticks(1);
    ASSERT_EQ(sndstreamgetpos(&files, &ms), 0);
    if (sndstreamstate() == kServicePlaying && sndstreamvoice() != firstvoice) tuneplayed = tuneplayed || ms > 0;
  }
  EXPECT_TRUE(tuneplayed) << "the tune's play time counts down on a voice of its own";
  ticks(80);  // half a second of tune: about 60 ticks
  EXPECT_EQ(logwhat(), (std::vector<std::string>{"queue AUDPBPE.BIG " + std::to_string(speech.offsets[1]), "begin",
                                                 "queue DITTIES.ASF " + std::to_string(tunes.offsets[1]), "end",
                                                 "begin"}));
  // The tune is heard: its left samples follow in the capture.
  std::vector<int32_t> got;
  const std::vector<uint8_t>& b = plat::audio_captured();
  for (size_t at = tunestart; at + 4 <= b.size(); at += 4) got.push_back(static_cast<int16_t>(b[at] | (b[at + 1] << 8)));
  const Decoded d = decodefile(mkdata::mk_stream_file(tune).bytes, tune.format);
  std::vector<int32_t> left;
  for (size_t i = 0; i < d.samples.size(); i += 2) left.push_back(round16(d.samples[i]));
  const auto found = std::search(got.begin(), got.end(), left.begin() + 200, left.begin() + 400);
  EXPECT_NE(found, got.end()) << "the tune's samples reach the mix";
  ASSERT_EQ(sndstreamgetpos(&files, &ms), 0);
  EXPECT_EQ(files, 0);
  // Another sample after the tune: the tune ends, the sample begins.
  ASSERT_EQ(sndstreamqueue(ns.c_str(), speech.offsets[0]), 0);
  ticks(60);
  const std::vector<std::string> log = logwhat();
  ASSERT_EQ(log.size(), 8u) << testing::PrintToString(log);
  EXPECT_EQ(log[5], "queue AUDPBPE.BIG " + std::to_string(speech.offsets[0]));
  EXPECT_EQ(log[6], "end");
  EXPECT_EQ(log[7], "begin");
}

}  // namespace
