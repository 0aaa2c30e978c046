// Surroundings of the data-stream tests: a scratch game directory mapped as
// drive C, the memory manager, threads, the stepped clock, and helpers that
// write chunked files and take a reader's chunks apart.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sound/datastream.h"

namespace streamtest {

namespace fs = std::filesystem;

// One chunk as a consumer saw it: the tag's four bytes and the payload.
struct Seen {
  std::string tag;
  std::vector<uint8_t> payload;
};

inline int32_t le32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline Seen seen(const uint8_t* chunk) {
  Seen s;
  s.tag.assign(reinterpret_cast<const char*>(chunk), 4);
  const int32_t size = le32(chunk + 4);
  s.payload.assign(chunk + 8, chunk + size);
  return s;
}

// The chunks of a file's bytes, as the writer laid them out, up to the
// first chunk that could not be one.
inline std::vector<Seen> chunksof(const std::vector<uint8_t>& bytes, size_t from = 0) {
  std::vector<Seen> out;
  size_t at = from;
  while (at + 8 <= bytes.size()) {
    const int32_t size = le32(bytes.data() + at + 4);
    if (size < 8 || at + static_cast<size_t>(size) > bytes.size()) break;
    out.push_back(seen(bytes.data() + at));
    at += static_cast<size_t>(size);
  }
  return out;
}

inline std::vector<std::string> tags(const std::vector<Seen>& chunks) {
  std::vector<std::string> t;
  for (const Seen& s : chunks) t.push_back(s.tag);
  return t;
}

// Takes every chunk until the end of data, or until nothing more comes
// while the reader has finished; each chunk is released at once. The end
// of data shows as "-1".
inline std::vector<Seen> drain(CdStream* reader, int32_t limit = 10000) {
  std::vector<Seen> out;
  for (int32_t i = 0; i < limit; ++i) {
    uint8_t* c = getstreamblock(reader);
    if (c == kStreamEndOfData) {
      out.push_back({"-1", {}});
      return out;
    }
    if (c == nullptr) {
      if (streamfinished(reader, c)) return out;
      continue;
    }
    out.push_back(seen(c));
    streamsignal(reader, c);
  }
  ADD_FAILURE() << "the stream never ended";
  return out;
}

// A chunk of a tag and payload; size is the stored size when given.
inline std::string chunk(const char tag[4], const std::vector<uint8_t>& payload, int32_t size = INT32_MIN) {
  std::string s(tag, 4);
  const int32_t n = size != INT32_MIN ? size : static_cast<int32_t>(8 + payload.size());
  s.append(reinterpret_cast<const char*>(&n), 4);
  s.append(payload.begin(), payload.end());
  return s;
}

class StreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    initthreads();
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 4 << 20, 0), 0);
    }
    plat::clock_init(plat::ClockMode::stepped);
    base_ = fs::temp_directory_path() /
            ("zebor_streams_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
    plat::files_reset();
    ASSERT_TRUE(plat::files_map_drive('C', base_.string()));
    ASSERT_TRUE(plat::files_set_default_root(base_.string()));
    setstreamblocks(15);
    streamsetstall(-1);
  }
  void TearDown() override {
    streamsetstall(-1);
    if (CdStream* c = streamchain()) freecdstream(c);
    closefilehandles();
    plat::files_reset();
    fs::remove_all(base_);
    plat::clock_shutdown();
  }
  // Writes a file of the scratch directory; its game path.
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(base_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return "C:\\" + name;
  }
  std::string put(const std::string& name, const std::string& bytes) {
    return put(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  fs::path base_;
};

}  // namespace streamtest
