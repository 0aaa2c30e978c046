#include "cmn/unpack.h"

#include <array>
#include <cstring>

#include "cmn/bytes.h"

namespace {

// Most-significant-bit-first reader. Reads beyond the image see zero bits;
// the decoder checks overrun() before trusting what it decoded.
class BitIn {
 public:
  explicit BitIn(std::span<const uint8_t> image) : p_(image.data()), n_(image.size()) {}

  // Next k (0..32) bits without consuming them.
  uint32_t peek(int k) {
    fill();
    return k == 0 ? 0 : static_cast<uint32_t>(buf_ >> (64 - k));
  }
  void skip(int k) {
    fill();
    buf_ <<= k;
    have_ -= k;
    used_ += static_cast<uint64_t>(k);
  }
  uint32_t get(int k) {
    const uint32_t v = peek(k);
    skip(k);
    return v;
  }
  bool overrun() const { return used_ > static_cast<uint64_t>(n_) * 8; }

 private:
  void fill() {
    while (have_ <= 56) {
      const uint64_t b = next_ < n_ ? p_[next_] : 0;
      buf_ |= b << (56 - have_);
      ++next_;
      have_ += 8;
    }
  }

  const uint8_t* p_;
  size_t n_;
  size_t next_ = 0;
  uint64_t buf_ = 0;
  int have_ = 0;
  uint64_t used_ = 0;
};

// A value v >= 0 stored as v + 4 in binary, preceded by one 0 bit for every
// binary digit beyond three. False for a run of zeros no sane image holds.
bool huffnumber(BitIn& in, uint32_t& v) {
  int zeros = 0;
  while (in.get(1) == 0) {
    if (++zeros > 24 || in.overrun()) return false;
  }
  const int bits = zeros + 2;
  v = ((1u << bits) | in.get(bits)) - 4;
  return !in.overrun();
}

constexpr uint8_t HUFFLONG = 64;    // table entry: code longer than 8 bits
constexpr uint8_t HUFFESCAPE = 96;  // table entry: the escape symbol

struct HuffEntry {
  uint8_t symbol = 0;
  uint8_t length = HUFFLONG;
};

// Running sum modulo 256 of the output (undoes a delta filter).
void runningsum(uint8_t* d, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    sum = static_cast<uint8_t>(sum + d[i]);
    d[i] = sum;
  }
}

}  // namespace

int32_t huffdecode(std::span<const uint8_t> image, std::span<uint8_t> dst) {
  BitIn in(image);
  const uint32_t type = in.get(16);
  if (type & 0x100) in.skip(24);
  const uint32_t size = in.get(24);
  const uint32_t escape = in.get(8);
  if (in.overrun() || size > dst.size()) return DECODEFAIL;

  // Code-length counts until the code space is full. limit[L] is the first
  // left-aligned 16-bit value past the codes of lengths up to L; base[L]
  // turns an L-bit code into its position in the symbol list.
  std::array<uint32_t, 18> count{};
  std::array<int32_t, 18> base{};
  std::array<uint32_t, 18> limit{};
  uint32_t code = 0;
  uint32_t nsyms = 0;
  int maxlen = 0;
  for (int len = 1;; ++len) {
    if (len > 16) return DECODEFAIL;  // counts never complete the code
    code *= 2;
    base[len] = static_cast<int32_t>(code) - static_cast<int32_t>(nsyms);
    uint32_t k = 0;
    if (!huffnumber(in, k) || k > 256) return DECODEFAIL;
    count[len] = k;
    code += k;
    nsyms += k;
    if (code > (1u << len) || nsyms > 256) return DECODEFAIL;  // oversubscribed
    limit[len] = k ? (code << (16 - len)) & 0xFFFF : 0;
    if (k != 0 && limit[len] == 0) {
      maxlen = len;
      break;
    }
  }
  // The longest codes reach the top of the 16-bit range.
  limit[maxlen] = 0x10000;

  // Symbols: each number steps over that many unused byte values after the
  // previous symbol (wrapping after 255); the next unused one is taken.
  std::array<uint8_t, 256> symbols{};
  std::array<bool, 256> used{};
  uint32_t unused = 256;
  uint32_t cursor = 255;  // just before byte value 0
  for (uint32_t i = 0; i < nsyms; ++i) {
    uint32_t v = 0;
    if (!huffnumber(in, v)) return DECODEFAIL;
    uint32_t steps = v % unused;  // stepping round all unused values changes nothing
    do cursor = (cursor + 1) & 0xFF; while (used[cursor]);
    while (steps-- > 0) {
      do cursor = (cursor + 1) & 0xFF; while (used[cursor]);
    }
    used[cursor] = true;
    symbols[i] = static_cast<uint8_t>(cursor);
    --unused;
  }

  // One look resolves every code of up to 8 bits.
  std::array<HuffEntry, 256> table{};
  int escapelength = 0;
  {
    uint32_t first = 0;
    uint32_t index = 0;
    for (int len = 1; len <= maxlen; ++len) {
      first *= 2;
      for (uint32_t j = 0; j < count[len]; ++j, ++index) {
        const uint8_t sym = symbols[index];
        if (sym == escape) escapelength = len;
        if (len > 8) continue;
        const uint32_t start = (first + j) << (8 - len);
        const uint32_t span = 1u << (8 - len);
        for (uint32_t t = 0; t < span; ++t) {
          table[start + t].symbol = sym;
          table[start + t].length = sym == escape ? HUFFESCAPE : static_cast<uint8_t>(len);
        }
      }
      first += count[len];
    }
  }

  uint8_t* d = dst.data();
  size_t op = 0;
  for (;;) {
    if (in.overrun()) return DECODEFAIL;
    const HuffEntry e = table[in.peek(8)];
    uint32_t sym;
    if (e.length <= 8) {
      in.skip(e.length);
      sym = e.symbol;
    } else if (e.length == HUFFESCAPE) {
      in.skip(escapelength);
      sym = escape;
    } else {
      const uint32_t x = in.peek(16);
      int len = 9;
      while (len < maxlen && limit[len] <= x) ++len;
      if (len > maxlen) return DECODEFAIL;
      const int32_t pos = static_cast<int32_t>(in.get(len)) - base[len];
      if (pos < 0 || static_cast<uint32_t>(pos) >= nsyms) return DECODEFAIL;
      sym = symbols[static_cast<size_t>(pos)];
    }

    if (sym != escape) {
      if (op >= size) return DECODEFAIL;
      d[op++] = static_cast<uint8_t>(sym);
      continue;
    }
    uint32_t repeat = 0;
    if (!huffnumber(in, repeat)) return DECODEFAIL;
    if (repeat > 0) {
      // Repeats the previous output byte.
      if (op == 0 || repeat > size - op) return DECODEFAIL;
      std::memset(d + op, d[op - 1], repeat);
      op += repeat;
    } else if (in.get(1)) {
      break;  // end of data
    } else {
      const uint32_t literal = in.get(8);
      if (in.overrun() || op >= size) return DECODEFAIL;
      d[op++] = static_cast<uint8_t>(literal);
    }
  }
  if (in.overrun() || op != size) return DECODEFAIL;

  const uint32_t kind = (type >> 8) & 0xFE;
  if (kind == 0x32) {
    runningsum(d, size);
  } else if (kind == 0x34) {
    runningsum(d, size);
    runningsum(d, size);
  }
  return static_cast<int32_t>(size);
}

namespace {

struct PairTable {
  std::array<bool, 256> ispair{};
  std::array<uint8_t, 256> first{};
  std::array<uint8_t, 256> second{};
  // Bytes a code stands for once fully expanded (1 for a plain byte),
  // saturated far above any 24-bit size.
  std::array<uint64_t, 256> length{};
};

constexpr uint64_t PAIRSATURATED = uint64_t{1} << 40;

// Fills in the expanded lengths; false when a code expands into itself.
bool pairlengths(PairTable& t) {
  std::array<uint8_t, 256> state{};  // 0 not seen, 1 being expanded, 2 done
  // Explicit stack: a code is pushed, then its parts; it is finished when it
  // comes back to the top with both parts done.
  std::array<uint8_t, 1024> stack{};
  for (int root = 0; root < 256; ++root) {
    if (state[root] == 2) continue;
    if (!t.ispair[root]) {
      t.length[root] = 1;
      state[root] = 2;
      continue;
    }
    size_t top = 0;
    stack[top++] = static_cast<uint8_t>(root);
    while (top > 0) {
      const uint8_t c = stack[top - 1];
      if (!t.ispair[c]) {
        t.length[c] = 1;
        state[c] = 2;
        --top;
        continue;
      }
      if (state[c] == 2) {
        --top;
        continue;
      }
      const uint8_t a = t.first[c];
      const uint8_t b = t.second[c];
      const bool adone = !t.ispair[a] || state[a] == 2;
      const bool bdone = !t.ispair[b] || state[b] == 2;
      if (adone && bdone) {
        const uint64_t la = t.ispair[a] ? t.length[a] : 1;
        const uint64_t lb = t.ispair[b] ? t.length[b] : 1;
        t.length[c] = la + lb < PAIRSATURATED ? la + lb : PAIRSATURATED;
        state[c] = 2;
        --top;
        continue;
      }
      state[c] = 1;
      for (uint8_t part : {a, b}) {
        if (!t.ispair[part] || state[part] == 2) continue;
        if (state[part] == 1) return false;  // cycle
        if (top >= stack.size()) return false;
        stack[top++] = part;
      }
    }
  }
  return true;
}

// Writes the expansion of a pair code (first part first); the caller has
// checked that it fits.
uint8_t* pairexpand(const PairTable& t, uint8_t code, uint8_t* out) {
  std::array<uint8_t, 512> stack;
  size_t top = 0;
  stack[top++] = code;
  while (top > 0) {
    const uint8_t c = stack[--top];
    if (t.ispair[c]) {
      stack[top++] = t.second[c];
      stack[top++] = t.first[c];
    } else {
      *out++ = c;
    }
  }
  return out;
}

}  // namespace

int32_t pairdecode(std::span<const uint8_t> image, std::span<uint8_t> dst) {
  const uint8_t* s = image.data();
  const size_t n = image.size();
  if (n < 2) return DECODEFAIL;
  const size_t hdr = (s[0] & 1) ? 5 : 2;
  if (n < hdr + 5) return DECODEFAIL;
  const uint32_t size = getmbe(s + hdr, 3);
  const uint8_t escape = s[hdr + 3];
  const size_t npairs = s[hdr + 4];
  size_t ip = hdr + 5;
  if (size > dst.size() || n - ip < 3 * npairs) return DECODEFAIL;

  PairTable t;
  for (size_t i = 0; i < npairs; ++i, ip += 3) {
    t.ispair[s[ip]] = true;
    t.first[s[ip]] = s[ip + 1];
    t.second[s[ip]] = s[ip + 2];
  }
  if (!pairlengths(t)) return DECODEFAIL;

  uint8_t* d = dst.data();
  size_t op = 0;
  for (;;) {
    if (ip >= n) return DECODEFAIL;
    const uint8_t c = s[ip++];
    if (t.ispair[c]) {
      if (t.length[c] > size - op) return DECODEFAIL;
      // The stack never deepens past the longest chain of codes (< 256).
      pairexpand(t, c, d + op);
      op += static_cast<size_t>(t.length[c]);
    } else if (c == escape) {
      if (ip >= n) return DECODEFAIL;
      const uint8_t next = s[ip++];
      if (next == 0) break;
      if (op >= size) return DECODEFAIL;
      d[op++] = next;
    } else {
      if (op >= size) return DECODEFAIL;
      d[op++] = c;
    }
  }
  if (op != size) return DECODEFAIL;
  return static_cast<int32_t>(size);
}

int32_t rundecode(std::span<const uint8_t> image, std::span<uint8_t> dst) {
  const uint8_t* s = image.data();
  const size_t n = image.size();
  if (n < 5) return DECODEFAIL;
  const uint32_t size = getmbe(s + 2, 3);
  if (size > dst.size()) return DECODEFAIL;
  uint8_t* d = dst.data();
  size_t ip = 5;
  size_t op = 0;
  uint8_t fill = 0;
  while (op < size) {
    if (ip >= n) return DECODEFAIL;
    const uint8_t c = s[ip++];
    const size_t count = c & 0x3F;
    if (count > size - op) return DECODEFAIL;
    if (count == 0) {
      // Nothing to write; a nibble command must at least hold its base byte.
      if ((c >> 6) == 3) return DECODEFAIL;
      if ((c >> 6) == 1) {
        if (ip >= n) return DECODEFAIL;
        fill = s[ip++];
      }
      continue;
    }
    switch (c >> 6) {
      case 0:
        if (n - ip < count) return DECODEFAIL;
        std::memmove(d + op, s + ip, count);
        ip += count;
        break;
      case 1:
        if (ip >= n) return DECODEFAIL;
        fill = s[ip++];
        std::memset(d + op, fill, count);
        break;
      case 2:
        std::memset(d + op, fill, count);
        break;
      default: {
        // A base byte, then count-1 bytes sharing its high nibble.
        if (n - ip < 1 + count / 2) return DECODEFAIL;
        const uint8_t e = s[ip++];
        const uint8_t high = e & 0xF0;
        d[op] = e;
        for (size_t i = 0; i + 1 < count; ++i) {
          const uint8_t b = s[ip + i / 2];
          const uint8_t nibble = (i & 1) ? (b & 0x0F) : (b >> 4);
          d[op + 1 + i] = static_cast<uint8_t>(high | nibble);
        }
        ip += count / 2;
        break;
      }
    }
    op += count;
  }
  return static_cast<int32_t>(size);
}
