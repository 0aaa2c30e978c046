/*
 * Computes SHA-256 digests incrementally and builds HMAC and a digest comparison on top. Input
 * gathers in the state's 64-byte block, and compress folds each full block into the eight words of
 * h. A state goes through Sha256Init, any number of Sha256Update calls, then Sha256Final, which
 * pads, produces the digest and wipes the state, so reuse needs a new Sha256Init.
 */
#include "cmn/sha256.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined.
constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress(uint32_t h[8], const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Bytes 01 02 03 04 give 0x01020304 whatever the host's byte order.
    w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) |
           (uint32_t{block[4 * i + 2]} << 8) | uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order matters: each variable takes its neighbour's old value, so e must read d before d
    // is overwritten.
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

}  // namespace

void Sha256Init(Sha256State& s) {
  static constexpr uint32_t kStart[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(s.h, kStart, sizeof s.h);
  s.length = 0;
  s.used = 0;
  std::memset(s.block, 0, sizeof s.block);
}

void Sha256Update(Sha256State& s, std::span<const uint8_t> data) {
  s.length += data.size();
  size_t at = 0;
  // A full block is compressed at once, so used stays below 64 between calls and Sha256Final has
  // room for its marker byte. With 60 bytes waiting, 10 new ones split into 4 that complete the
  // block and 6 that start the next.
  while (at < data.size()) {
    const size_t take = std::min<size_t>(kSha256Block - s.used, data.size() - at);
    std::memcpy(s.block + s.used, data.data() + at, take);
    s.used += static_cast<uint32_t>(take);
    at += take;
    if (s.used == kSha256Block) {
      compress(s.h, s.block);
      s.used = 0;
    }
  }
}

Sha256Digest Sha256Final(Sha256State& s) {
  const uint64_t bits = s.length * 8;
  s.block[s.used++] = 0x80;
  // The final block's last 8 bytes hold the bit count. With 55 bytes waiting, the marker makes 56
  // and the count still fits; with 56 it makes 57, so this block is zero-filled and compressed,
  // and the count goes into another.
  if (s.used > kSha256Block - 8) {
    std::memset(s.block + s.used, 0, kSha256Block - s.used);
    compress(s.h, s.block);
    s.used = 0;
  }
  std::memset(s.block + s.used, 0, kSha256Block - 8 - s.used);
  for (int i = 0; i < 8; ++i) s.block[kSha256Block - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  compress(s.h, s.block);
  Sha256Digest out{};
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = static_cast<uint8_t>(s.h[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(s.h[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(s.h[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(s.h[i]);
  }
  SecureWipe(&s, sizeof s);
  return out;
}

Sha256Digest Sha256(std::span<const uint8_t> data) {
  Sha256State s;
  Sha256Init(s);
  Sha256Update(s, data);
  return Sha256Final(s);
}

Sha256Digest HmacSha256(std::span<const uint8_t> key, std::span<const std::span<const uint8_t>> parts) {
  uint8_t padded[kSha256Block] = {};
  // A key of up to 64 bytes is used as it is, zero-padded; a longer one is replaced by its 32-byte
  // digest.
  if (key.size() > kSha256Block) {
    const Sha256Digest k = Sha256(key);
    std::memcpy(padded, k.data(), k.size());
  } else if (!key.empty()) {
    std::memcpy(padded, key.data(), key.size());
  }
  uint8_t pad[kSha256Block];
  for (size_t i = 0; i < kSha256Block; ++i) pad[i] = padded[i] ^ 0x36;
  Sha256State s;
  Sha256Init(s);
  Sha256Update(s, pad);
  for (const auto& part : parts) Sha256Update(s, part);
  const Sha256Digest inner = Sha256Final(s);
  for (size_t i = 0; i < kSha256Block; ++i) pad[i] = padded[i] ^ 0x5c;
  Sha256Init(s);
  Sha256Update(s, pad);
  Sha256Update(s, inner);
  SecureWipe(padded, sizeof padded);
  SecureWipe(pad, sizeof pad);
  return Sha256Final(s);
}

int Sha256Equal(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return 0;
  uint8_t diff = 0;
  // No early exit: 0x41 against 0x43 leaves bit 0x02 set in diff whatever follows.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
  return diff == 0 ? 1 : 0;
}

void SecureWipe(void* data, size_t size) {
  // Volatile stores are carried out even when the memory is never read again, as with a local
  // state after Sha256Final.
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}
