// A decoder's destination, reused from input to input. Each input takes the
// first 'size' bytes, zeroed; under AddressSanitizer everything after them
// is poisoned, so a write past the stated size is caught exactly as with a
// buffer allocated to that size, without a fresh allocation of up to a
// megabyte (and its page faults) for every input, which kept the decoder
// targets far below a thousand inputs a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEBOR_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEBOR_FUZZ_ASAN 1
#endif
#ifdef ZEBOR_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

class FuzzBuffer {
 public:
  explicit FuzzBuffer(size_t capacity) : bytes_(capacity) {}
  ~FuzzBuffer() { mark(bytes_.size()); }
  FuzzBuffer(const FuzzBuffer&) = delete;
  FuzzBuffer& operator=(const FuzzBuffer&) = delete;

  // The first size bytes (at most the capacity), zeroed.
  std::span<uint8_t> take(size_t size) {
    if (size > bytes_.size()) size = bytes_.size();
    mark(size);
    if (size) std::memset(bytes_.data(), 0, size);
    return {bytes_.data(), size};
  }

 private:
  // Bytes [0, size) usable, the rest poisoned.
  void mark(size_t size) {
#ifdef ZEBOR_FUZZ_ASAN
    ASAN_UNPOISON_MEMORY_REGION(bytes_.data(), size);
    ASAN_POISON_MEMORY_REGION(bytes_.data() + size, bytes_.size() - size);
#else
    (void)size;
#endif
  }

  std::vector<uint8_t> bytes_;
};
