// Hand-built event tables and speech banks for the speech library and the
// request queue, and a host that records what the library calls back.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sound/commentary_testseam.h"
#include "sound/pbpqueue.h"
#include "sound/talk.h"

namespace talkfx {

struct Part {
  int16_t bank = 0;
  uint8_t kind = 0;               // high nibble lookup kind, low nibble context index
  std::vector<uint8_t> tags = {};  // per tag: low nibble context index, high nibble pair (15 none)
  std::vector<uint32_t> literals = {};
};
struct Phrase {
  uint8_t weight = 100, gate = 0, mask = 0, value = 0;
  std::vector<Part> parts = {};
  int32_t partcount = -1;  // -1: parts.size()
};
struct Entry {
  uint16_t code = 0;
  int8_t repeat = 0, chance = 100;
  uint16_t lifetime = 1000, priority = 5;
  uint8_t modeflag = 1, hurrydrop = 0, keepold = 0;
  std::vector<std::pair<uint8_t, uint8_t>> pairs = {};
  std::vector<Phrase> phrases = {};
};
struct Table {
  int32_t maxlength = 100000, threshold = 0;
  std::vector<Entry> entries = {};
};

inline void put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
inline size_t grow(std::vector<uint8_t>& b, size_t n) {
  const size_t at = b.size();
  b.resize(at + ((n + 3) & ~size_t{3}), 0);
  return at;
}

// Header, entry offset table, then per entry: the entry and its pairs, its
// phrase offset table, and per phrase the phrase, its part offset table and
// its parts.
inline std::vector<uint8_t> build(const Table& t) {
  std::vector<uint8_t> b(16, 0);
  put32(b, 0, t.maxlength);
  put32(b, 4, t.threshold);
  put32(b, 8, static_cast<int32_t>(t.entries.size()));
  const size_t etable = grow(b, 4 * t.entries.size());
  put32(b, 12, static_cast<int32_t>(etable));
  for (size_t e = 0; e < t.entries.size(); ++e) {
    const Entry& en = t.entries[e];
    const size_t at = grow(b, 20 + 2 * en.pairs.size());
    put32(b, etable + 4 * e, static_cast<int32_t>(at));
    std::memcpy(b.data() + at, &en.code, 2);
    b[at + 2] = static_cast<uint8_t>(en.repeat);
    b[at + 3] = static_cast<uint8_t>(en.chance);
    std::memcpy(b.data() + at + 4, &en.lifetime, 2);
    std::memcpy(b.data() + at + 6, &en.priority, 2);
    put32(b, at + 8, static_cast<int32_t>(en.phrases.size()));
    b[at + 16] = en.modeflag;
    b[at + 17] = en.hurrydrop;
    b[at + 18] = en.keepold;
    b[at + 19] = static_cast<uint8_t>(en.pairs.size());
    for (size_t i = 0; i < en.pairs.size(); ++i) {
      b[at + 20 + 2 * i] = en.pairs[i].first;
      b[at + 21 + 2 * i] = en.pairs[i].second;
    }
    const size_t ptable = grow(b, 4 * en.phrases.size());
    put32(b, at + 12, static_cast<int32_t>(ptable));
    for (size_t p = 0; p < en.phrases.size(); ++p) {
      const Phrase& ph = en.phrases[p];
      const size_t pat = grow(b, 12);
      put32(b, ptable + 4 * p, static_cast<int32_t>(pat));
      b[pat] = ph.weight;
      b[pat + 1] = ph.gate;
      b[pat + 2] = ph.mask;
      b[pat + 3] = ph.value;
      put32(b, pat + 4, ph.partcount >= 0 ? ph.partcount : static_cast<int32_t>(ph.parts.size()));
      const size_t rtable = grow(b, 4 * ph.parts.size());
      put32(b, pat + 8, static_cast<int32_t>(rtable));
      for (size_t r = 0; r < ph.parts.size(); ++r) {
        const Part& pa = ph.parts[r];
        const size_t rat = grow(b, 8 + 4 * pa.tags.size());
        put32(b, rtable + 4 * r, static_cast<int32_t>(rat));
        std::memcpy(b.data() + rat, &pa.bank, 2);
        b[rat + 2] = pa.kind;
        b[rat + 3] = static_cast<uint8_t>(pa.tags.size());
        for (int i = 0; i < 4; ++i) b[rat + 4 + i] = i < static_cast<int>(pa.tags.size()) ? pa.tags[i] : 0xF0;
        for (size_t i = 0; i < pa.literals.size() && i < pa.tags.size(); ++i) put32(b, rat + 8 + 4 * i, static_cast<int32_t>(pa.literals[i]));
      }
    }
  }
  return b;
}

struct Sample {
  uint16_t start = 0;  // units of 256 bytes
  std::vector<uint8_t> tags = {};
};
struct Bank {
  int16_t id = 0;
  uint8_t tagbytes = 0;
  bool cycle = false;
  uint16_t rowsize = 0, rowcount = kTalkNoRows;
  std::vector<Sample> samples = {};
  std::vector<uint8_t> bits = {};  // availability bytes as stored
};

inline std::vector<uint8_t> build(const Bank& k) {
  std::vector<uint8_t> b(8, 0);
  std::memcpy(b.data(), &k.id, 2);
  b[2] = static_cast<uint8_t>(k.tagbytes | (k.cycle ? 0x10 : 0));
  b[3] = static_cast<uint8_t>(k.samples.size());
  std::memcpy(b.data() + 4, &k.rowsize, 2);
  std::memcpy(b.data() + 6, &k.rowcount, 2);
  for (const Sample& s : k.samples) {
    b.push_back(static_cast<uint8_t>(s.start >> 8));
    b.push_back(static_cast<uint8_t>(s.start));
    for (int i = 0; i < k.tagbytes; ++i) b.push_back(i < static_cast<int>(s.tags.size()) ? s.tags[i] : 0);
  }
  b.insert(b.end(), k.bits.begin(), k.bits.end());
  return b;
}

// Samples of one 256-byte unit each: sample n starts at n (lengths 256).
inline std::vector<Sample> evensamples(int n, std::vector<std::vector<uint8_t>> tags = {}) {
  std::vector<Sample> out;
  for (int i = 0; i < n; ++i)
    out.push_back({static_cast<uint16_t>(i), i < static_cast<int>(tags.size()) ? tags[i] : std::vector<uint8_t>{}});
  return out;
}

// A bank without rows of n samples of 256 bytes.
inline Bank plain(int16_t id, int n, uint8_t tagbytes = 0, std::vector<std::vector<uint8_t>> tags = {}) {
  return Bank{id, tagbytes, false, static_cast<uint16_t>(n), kTalkNoRows, evensamples(n, tags), {}};
}

inline CommentaryEvent event(std::vector<int32_t> v) {
  CommentaryEvent e{};
  for (size_t i = 0; i < v.size() && i < 12; ++i) e.v[i] = v[i];
  return e;
}

// What the library called back, in order: "play slot offset length",
// "report selector value", "cond selector value".
inline std::vector<std::string> hostcalls;
inline int32_t condanswer = 0;
inline std::vector<std::vector<uint8_t>> blocks;

inline int32_t play(int32_t slot, int32_t offset, int32_t length) {
  hostcalls.push_back("play " + std::to_string(slot) + " " + std::to_string(offset) + " " + std::to_string(length));
  return 0;
}
inline void* alloc(uint32_t size, const char*) {
  blocks.emplace_back(size);
  return blocks.back().data();
}
inline void release(void*) {}
inline int32_t condition(int32_t selector, int32_t value) {
  hostcalls.push_back("cond " + std::to_string(selector) + " " + std::to_string(value));
  return condanswer;
}
inline void report(int32_t selector, int32_t value) {
  hostcalls.push_back("report " + std::to_string(selector) + " " + std::to_string(value));
}

// Starts the library with the recording host: seed, data rate 2560 bytes
// per 100 ms (a 256-byte sample lasts 10 ms), 16 bank slots.
inline void start(int32_t seed = 1, int32_t rate = 2560) {
  hostcalls.clear();
  condanswer = 0;
  blocks.clear();
  blocks.reserve(8);
  spchinit(play, seed, rate);
  spchsetalloc(alloc, release, 16);
  spchsetcallbacks(condition, report);
}

}  // namespace talkfx
