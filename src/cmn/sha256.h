// SHA-256 and HMAC-SHA-256, used where two machines must agree on a secret
// without sending it (the network league's team passwords).
//
// Plain procedures over a small state record; no allocation. Sha256Equal
// compares digests in constant time (its run time does not depend on where
// the first difference lies), so a comparison does not tell a peer how much
// of a guess was right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kSha256Size = 32;
inline constexpr size_t kSha256Block = 64;
using Sha256Digest = std::array<uint8_t, kSha256Size>;

struct Sha256State {
  uint32_t h[8];
  uint64_t length;  // bytes hashed so far
  uint8_t block[kSha256Block];
  uint32_t used;    // bytes waiting in block
};

void Sha256Init(Sha256State& s);
void Sha256Update(Sha256State& s, std::span<const uint8_t> data);
Sha256Digest Sha256Final(Sha256State& s);
// One-shot digest.
Sha256Digest Sha256(std::span<const uint8_t> data);

// HMAC-SHA-256 of the message parts, in order, under key (any length).
Sha256Digest HmacSha256(std::span<const uint8_t> key, std::span<const std::span<const uint8_t>> parts);

// 1 when a and b are equal; the time taken does not depend on their bytes.
int Sha256Equal(std::span<const uint8_t> a, std::span<const uint8_t> b);

// Overwrites the bytes with zeros in a way the compiler may not drop (for
// secrets that must not stay in memory).
void SecureWipe(void* data, size_t size);
