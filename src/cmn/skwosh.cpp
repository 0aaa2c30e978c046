#include "cmn/skwosh.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "cmn/bytes.h"
#include "cmn/timer.h"

namespace {

// Keeps the main thread's periodic work alive during long network transfers
// (each due task runs at most once a tick, so calling often is cheap).
void skwservicetasks() { servicesystemtasks(0); }

// Header length: 5, or 8 when bit 0 of the first byte announces extra bytes.
size_t skwheaderlength(std::span<const uint8_t> stream) { return (stream[0] & 1) ? 8 : 5; }

int32_t skwdecodecore(std::span<const uint8_t> stream, std::span<uint8_t> dst, size_t* consumed,
                      bool tasks) {
  if (consumed) *consumed = 0;
  if (stream.size() < 2) return DECODEFAIL;
  const size_t hdr = skwheaderlength(stream);
  if (stream.size() < hdr) return DECODEFAIL;
  const size_t size = getmbe(stream.data() + hdr - 3, 3);
  if (size > dst.size()) return DECODEFAIL;

  const uint8_t* s = stream.data();
  const size_t n = stream.size();
  uint8_t* d = dst.data();
  size_t ip = hdr;
  size_t op = 0;
  for (;;) {
    if (tasks) skwservicetasks();
    if (ip >= n) return DECODEFAIL;
    const uint32_t b0 = s[ip];
    size_t lit = 0;
    size_t len = 0;
    size_t dist = 0;
    bool end = false;
    if (b0 < 0x80) {
      if (n - ip < 2) return DECODEFAIL;
      const uint32_t b1 = s[ip + 1];
      lit = b0 & 3;
      len = ((b0 >> 2) & 7) + 3;
      dist = ((b0 >> 5) & 3) * 256 + b1 + 1;
      ip += 2;
    } else if (b0 < 0xC0) {
      if (n - ip < 3) return DECODEFAIL;
      const uint32_t b1 = s[ip + 1];
      const uint32_t b2 = s[ip + 2];
      lit = b1 >> 6;
      len = (b0 & 0x3F) + 4;
      dist = (b1 & 0x3F) * 256 + b2 + 1;
      ip += 3;
    } else if (b0 < 0xE0) {
      if (n - ip < 4) return DECODEFAIL;
      const uint32_t b1 = s[ip + 1];
      const uint32_t b2 = s[ip + 2];
      const uint32_t b3 = s[ip + 3];
      lit = b0 & 3;
      len = ((b0 >> 2) & 3) * 256 + b3 + 5;
      dist = (b0 & 0x10) * 4096 + b1 * 256 + b2 + 1;
      ip += 4;
    } else if (b0 < 0xFC) {
      lit = ((b0 & 0x1F) + 1) * 4;
      ip += 1;
    } else {
      lit = b0 & 3;
      end = true;
      ip += 1;
    }
    if (lit > n - ip || lit > size - op) return DECODEFAIL;
    // The source may lie inside the destination (in-place unpacking).
    if (lit) std::memmove(d + op, s + ip, lit);
    ip += lit;
    op += lit;
    if (end) break;
    if (len == 0) continue;
    if (dist > op || len > size - op) return DECODEFAIL;
    uint8_t* to = d + op;
    const uint8_t* from = to - dist;
    if (dist >= len) {
      std::memcpy(to, from, len);
    } else if (dist == 1) {
      std::memset(to, *from, len);
    } else {
      for (size_t i = 0; i < len; ++i) to[i] = from[i];
    }
    op += len;
  }
  if (op != size) return DECODEFAIL;
  if (consumed) *consumed = ip;
  return static_cast<int32_t>(size);
}

// Output with a fixed capacity; once anything does not fit, nothing more
// is written and the encoding fails.
struct SkwWriter {
  uint8_t* p;
  size_t cap;
  size_t len = 0;
  bool full = false;

  void byte(uint32_t b) {
    if (len >= cap) {
      full = true;
      return;
    }
    p[len++] = static_cast<uint8_t>(b);
  }
  void bytes(const uint8_t* src, size_t k) {
    if (k == 0) return;
    if (k > cap - len) {
      full = true;
      len = cap;
      return;
    }
    std::memcpy(p + len, src, k);
    len += k;
  }
};

constexpr int32_t SKWHASHES = 65536;
constexpr int32_t SKWCHAIN = 131072;
constexpr int32_t SKWCHAINMASK = SKWCHAIN - 1;
constexpr int32_t SKWMAXBACK = 131071;
constexpr int32_t SKWMAXMATCH = 1028;
constexpr int32_t SKWMAXRUN = 112;

uint32_t skwhash(const uint8_t* p) { return ((uint32_t{p[0]} << 8) | p[2]) ^ (uint32_t{p[1]} << 4); }

// Literal runs of whole groups of four, leaving 0-3 pending.
void skwflushruns(SkwWriter& w, const uint8_t* data, int32_t& litstart, int32_t& nlit) {
  while (nlit >= 4) {
    const int32_t k = std::min(SKWMAXRUN, nlit & ~3);
    w.byte(0xE0 + k / 4 - 1);
    w.bytes(data + litstart, static_cast<size_t>(k));
    litstart += k;
    nlit -= k;
  }
}

}  // namespace

int32_t SKWDecodeImage(std::span<const uint8_t> stream, std::span<uint8_t> dst, int decode) {
  if (!decode) return SKWUnpackedSize(stream);
  return skwdecodecore(stream, dst, nullptr, false);
}

int32_t SKWDecode(std::span<const uint8_t> stream, size_t* consumed, std::span<uint8_t> dst) {
  return skwdecodecore(stream, dst, consumed, true);
}

int32_t SKWUnpackedSize(std::span<const uint8_t> stream) {
  if (stream.size() < 2) return DECODEFAIL;
  const size_t hdr = skwheaderlength(stream);
  if (stream.size() < hdr) return DECODEFAIL;
  return static_cast<int32_t>(getmbe(stream.data() + hdr - 3, 3));
}

int SKWIdentify(std::span<const uint8_t> stream) {
  if (stream.size() < 2) return 0;
  return ((stream[0] == 0x10 || stream[0] == 0x11) && stream[1] == 0xFB) ? 100 : 0;
}

int32_t SKWMatchLength(const uint8_t* a, const uint8_t* b, int32_t limit) {
  int32_t i = 0;
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

int32_t SKWEncodeCore(std::span<const uint8_t> data, std::span<uint8_t> dst, int32_t /*window*/,
                      int insertfirstonly) {
  if (data.size() > static_cast<size_t>(INT32_MAX)) return 0;
  // The match tables (768 KB) are kept per thread rather than allocated for
  // every call: small messages are encoded often. The chain needs no
  // clearing, as it is only followed from positions inserted in this call.
  thread_local std::unique_ptr<int32_t[]> head(new (std::nothrow) int32_t[SKWHASHES]);
  thread_local std::unique_ptr<int32_t[]> chain(new (std::nothrow) int32_t[SKWCHAIN]);
  if (!head || !chain) return 0;
  std::fill_n(head.get(), SKWHASHES, -1);

  const uint8_t* in = data.data();
  const int32_t len = static_cast<int32_t>(data.size());
  SkwWriter w{dst.data(), dst.size()};

  // The hash looks two bytes ahead; positions with fewer than three bytes
  // left can never start a match that saves anything, so they are neither
  // hashed nor searched (this keeps every read inside the input and gives
  // the same output as hashing whatever lay beyond it).
  auto insert = [&](int32_t p) {
    if (len - p < 3) return;
    const uint32_t h = skwhash(in + p);
    chain[p & SKWCHAINMASK] = head[h];
    head[h] = p;
  };

  int32_t litstart = 0;
  int32_t nlit = 0;
  int32_t pos = 0;
  while (pos < len && !w.full) {
    skwservicetasks();
    const int32_t left = len - pos;
    int32_t bestlen = 2;
    int32_t bestsize = 2;
    int32_t beste = -1;
    if (left >= 3) {
      const int32_t limit = std::min(SKWMAXMATCH, left);
      for (int32_t cand = head[skwhash(in + pos)]; cand != -1 && pos - cand <= SKWMAXBACK;
           cand = chain[cand & SKWCHAINMASK]) {
        // Nearer candidates come first and a farther one can only win by
        // being longer, so it must at least match the byte at the best
        // length. Once the best reaches the limit nothing can beat it.
        if (bestlen >= limit) break;
        if (in[cand + bestlen] != in[pos + bestlen]) continue;
        const int32_t l = SKWMatchLength(in + pos, in + cand, limit);
        const int32_t e = pos - cand - 1;
        const int32_t size = (e < 1024 && l <= 10) ? 2 : (e <= 16383 && l <= 67) ? 3 : 4;
        if (l - size > bestlen - bestsize) {
          bestlen = l;
          bestsize = size;
          beste = e;
          if (l > SKWMAXMATCH - 1) break;
        }
      }
    }

    if (beste < 0) {
      insert(pos);
      ++nlit;
      ++pos;
      continue;
    }

    skwflushruns(w, in, litstart, nlit);
    const int32_t l = bestlen;
    const int32_t e = beste;
    if (bestsize == 2) {
      w.byte(((l - 3) << 2) + ((e >> 8) << 5) + nlit);
      w.byte(e & 0xFF);
    } else if (bestsize == 3) {
      w.byte(0x80 + l - 4);
      w.byte((e >> 8) + nlit * 64);
      w.byte(e & 0xFF);
    } else {
      w.byte(0xC0 + (e >> 16) * 16 + ((l - 5) >> 8) * 4 + nlit);
      w.byte((e >> 8) & 0xFF);
      w.byte(e & 0xFF);
      w.byte((l - 5) & 0xFF);
    }
    w.bytes(in + litstart, static_cast<size_t>(nlit));
    if (insertfirstonly) {
      insert(pos);
    } else {
      for (int32_t p = pos; p < pos + l; ++p) insert(p);
    }
    pos += l;
    litstart = pos;
    nlit = 0;
  }

  skwflushruns(w, in, litstart, nlit);
  w.byte(0xFC + nlit);
  w.bytes(in + litstart, static_cast<size_t>(nlit));
  if (w.full) return 0;
  return static_cast<int32_t>(w.len);
}

int32_t SKWEncode(std::span<const uint8_t> data, std::span<uint8_t> dst) {
  if (data.size() > SKWMAXSIZE || dst.size() < 5) return 0;
  const auto n = static_cast<uint32_t>(data.size());
  dst[0] = 0x10;
  dst[1] = 0xFB;
  dst[2] = static_cast<uint8_t>(n >> 16);
  dst[3] = static_cast<uint8_t>(n >> 8);
  dst[4] = static_cast<uint8_t>(n);
  const int32_t core = SKWEncodeCore(data, dst.subspan(5), 0, 1);
  if (core == 0) return 0;
  return 5 + core;
}
