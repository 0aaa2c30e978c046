// Small animation banks and skeletons built in the test, written byte by
// byte (independent of the data generator's writer), and a scratch game
// directory to load them from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/animbank.h"
#include "ai/animtables.h"
#include "cmn/archive.h"
#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "fixtures/temp_dir.h"
#include "mkdata/archive_writer.h"
#include "platform/files.h"

namespace animfx {

inline void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void append16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void appendf(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One frame: its head and the raw bit field of each channel.
struct Frame {
  uint16_t events = 0;
  int16_t step = 0;
  int16_t turn = 0;
  int16_t direction = 0;
  std::vector<uint32_t> bits;  // one per channel (ignored for width 0)
};

struct Entry {
  std::string name = "e";
  uint8_t flags = 0;
  int16_t period = 333;
  uint8_t motion = 0;            // stored motion category and callback class
  uint8_t callback = 0;
  std::vector<uint8_t> widths;   // one per channel
  std::vector<int16_t> values;   // the value table as stored
  std::vector<Frame> frames;
  // Overrides for damaged banks (-1: computed).
  int32_t channels = -1;
  int32_t framecount = -1;
  int32_t stride = -1;
  int32_t headerbytes = -1;
  int32_t padding = 3;           // bytes after the last frame
};

// A one-frame entry holding plain values.
inline Entry stillentry(const std::string& name, std::vector<int16_t> values) {
  Entry e;
  e.name = name;
  e.widths.assign(values.size(), 0);
  e.values = std::move(values);
  e.frames.resize(1);
  return e;
}

// A multi-frame entry whose channels all have width 0 (base only): the
// root motion and events alone vary.
inline Entry rootentry(const std::string& name, int32_t channels, std::vector<Frame> frames) {
  Entry e;
  e.name = name;
  e.widths.assign(static_cast<size_t>(channels), 0);
  e.values.assign(static_cast<size_t>(channels), 0);
  e.frames = std::move(frames);
  return e;
}

inline uint32_t packedbits(const Entry& e) {
  uint32_t bits = 0;
  for (uint8_t w : e.widths) bits += w;
  return bits;
}

// The bank image: header, entry table, then per entry its widths, values
// and frame records (packed bits least significant first) and padding.
inline std::vector<uint8_t> buildbank(const std::vector<Entry>& entries, int32_t count = -1) {
  std::vector<uint8_t> out(12 + 32 * entries.size(), 0);
  put32(out, 4, static_cast<uint32_t>(count >= 0 ? count : static_cast<int32_t>(entries.size())));
  put32(out, 8, 12);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const size_t at = 12 + 32 * i;
    std::memcpy(&out[at], e.name.data(), std::min<size_t>(8, e.name.size()));
    const uint32_t bits = e.frames.size() > 1 ? packedbits(e) : 0;
    const int32_t header = e.headerbytes >= 0 ? e.headerbytes : 8;
    const int32_t stride = e.stride >= 0 ? e.stride : header + static_cast<int32_t>((bits + 7) / 8);
    const int32_t channels = e.channels >= 0 ? e.channels : static_cast<int32_t>(e.widths.size());
    const int32_t frames = e.framecount >= 0 ? e.framecount : static_cast<int32_t>(e.frames.size());

    put32(out, at + 20, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), e.widths.begin(), e.widths.end());
    put32(out, at + 28, static_cast<uint32_t>(out.size()));
    for (int16_t v : e.values) append16(out, static_cast<uint16_t>(v));
    put32(out, at + 8, static_cast<uint32_t>(out.size()));
    for (const Frame& f : e.frames) {
      // The record is built whole (head and every bit), then cut to the
      // stride, so that a damaged stride cannot write outside it.
      std::vector<uint8_t> rec(static_cast<size_t>(std::max<int32_t>(stride, header)) + 8 + (bits + 7) / 8, 0);
      put16(rec, 0, f.events);
      put16(rec, 2, static_cast<uint16_t>(f.step));
      put16(rec, 4, static_cast<uint16_t>(f.turn));
      put16(rec, 6, static_cast<uint16_t>(f.direction));
      uint32_t bit = 0;
      for (size_t c = 0; c < e.widths.size() && e.frames.size() > 1; ++c) {
        const uint32_t v = c < f.bits.size() ? f.bits[c] : 0;
        for (uint32_t k = 0; k < e.widths[c]; ++k, ++bit) {
          if ((v >> k) & 1u) rec[static_cast<size_t>(header) + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
      }
      out.insert(out.end(), rec.begin(), rec.begin() + stride);
    }
    out.resize(out.size() + static_cast<size_t>(e.padding), 0);
    out[at + 12] = e.flags;
    put16(out, at + 14, static_cast<uint16_t>(e.period));
    out[at + 16] = static_cast<uint8_t>(channels);
    out[at + 17] = static_cast<uint8_t>(frames);
    out[at + 18] = static_cast<uint8_t>(stride);
    out[at + 19] = static_cast<uint8_t>(header);
    out[at + 24] = e.motion;
    out[at + 25] = e.callback;
  }
  return out;
}

// The points of the fixture skeleton: every name the loader resolves, each
// once, with a made-up rest position. Triple p of a pose is point p.
inline const std::vector<std::string>& skeletonpoints() {
  static const std::vector<std::string> names = {
      "origin", "pelvis", "back",  "neck",   "lshldr", "rshldr",  "lelbow",  "relbow", "lwrist",
      "rwrist", "lknee",  "rknee", "lankle", "rankle", "stikheel", "stiktip", "puck",
  };
  return names;
}
inline int32_t pointindex(const std::string& name) {
  const auto& names = skeletonpoints();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// A skeleton of root points only (no bones): pose values = 3 x points.
// mirror gives each triple's partner (identity when empty).
inline std::vector<uint8_t> buildskeleton(const std::vector<std::string>& names, std::vector<int32_t> mirror = {},
                                          int32_t posevalues = -1) {
  const int32_t n = static_cast<int32_t>(names.size());
  if (mirror.empty()) {
    for (int32_t i = 0; i < n; ++i) mirror.push_back(i);
  }
  std::vector<uint8_t> out(52, 0);
  put32(out, 4, static_cast<uint32_t>(n));
  put32(out, 8, static_cast<uint32_t>(posevalues >= 0 ? posevalues : 3 * n));
  put32(out, 12, static_cast<uint32_t>(n));
  put32(out, 16, 0);
  put32(out, 20, static_cast<uint32_t>(out.size()));
  for (const std::string& name : names) {
    char buf[8] = {};
    std::memcpy(buf, name.data(), std::min<size_t>(8, name.size()));
    out.insert(out.end(), buf, buf + 8);
  }
  put32(out, 24, static_cast<uint32_t>(out.size()));
  for (int32_t i = 0; i < n; ++i) {
    appendf(out, static_cast<float>(i));
    appendf(out, static_cast<float>(10 * i));
    appendf(out, static_cast<float>(-i));
  }
  put32(out, 36, static_cast<uint32_t>(out.size()));
  for (int32_t m : mirror) {
    const size_t at = out.size();
    out.resize(at + 4);
    put32(out, at, static_cast<uint32_t>(m));
  }
  put32(out, 28, static_cast<uint32_t>(out.size()));
  put32(out, 32, static_cast<uint32_t>(out.size()));
  put32(out, 40, static_cast<uint32_t>(out.size()));
  return out;
}

inline void writefile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A scratch game directory as the default root of the file layer, with the
// memory manager running.
class GameDir : public ::testing::Test {
 protected:
  void SetUp() override {
    initthreads();
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 8 << 20, 0), 0);
    }
    memdefaultflags = MEM_VMM;
    plat::files_reset();
    ASSERT_TRUE(plat::files_set_default_root(dir.path().string()));
    setbigfile(nullptr);
  }
  void TearDown() override {
    setbigfile(nullptr);
    closefilehandles();
    plat::files_reset();
  }

  // Writes an archive of the given entries into the game directory.
  void writearchive(const std::string& name, const std::vector<mkdata::ArchiveEntry>& entries) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(mkdata::build_archive(mkdata::ArchiveForm::form2, entries, image));
    writefile(dir.path() / name, image);
  }

  testutil::TempDir dir;
};

}  // namespace animfx
