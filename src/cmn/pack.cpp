/*
 * Builds packed images in memory, with packimage choosing the writer by kind byte. The Huffman,
 * pair and run writers each refuse oversized data, then write a header with the unpacked size,
 * then the body. The Huffman path is the longest: optional differences, an escape symbol, tokens
 * with repeat counts, code lengths, canonical codes and finally the bit stream. Skwosh data go to
 * SKWEncode instead. The writers share no state between calls.
 */
#include "cmn/pack.h"

#include <algorithm>
#include <array>

#include "cmn/skwosh.h"

namespace {

void putbe24(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

class BitOut {
 public:
  // Appends the low k bits of v, highest first; k = 0 appends nothing, which number relies on for
  // its shortest form.
  void put(uint32_t v, int k) {
    for (int i = k - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((v >> i) & 1));
      if (++nbits_ == 8) {
        bytes_.push_back(acc_);
        acc_ = 0;
        nbits_ = 0;
      }
    }
  }
  // v + 4 in binary after one 0 bit per binary digit beyond three.
  void number(uint32_t v) {
    // Adding 4 guarantees at least three digits, so the count of leading zeros cannot be negative.
    // 0 is written as 100, 3 as 111 and 4 as 01000; the zeros before the first 1 tell a reader how
    // many digits follow.
    const uint32_t x = v + 4;
    int digits = 0;
    for (uint32_t t = x; t; t >>= 1) ++digits;
    put(0, digits - 3);
    put(x, digits);
  }
  std::vector<uint8_t> finish() {
    // Zero bits fill up the last byte. The buffer is then moved out, so the object is spent after
    // this call.
    if (nbits_) put(0, 8 - nbits_);
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint8_t acc_ = 0;
  int nbits_ = 0;
};

// Huffman code lengths for the given weights (0 = symbol absent), at most
// maxlen bits. Ties are broken by index so the result is deterministic.
std::array<int, 256> hufflengths(std::array<uint64_t, 256> weight, int maxlen) {
  for (;;) {
    struct Node {
      uint64_t w;
      int parent;
    };
    std::vector<Node> nodes;
    std::vector<int> leafnode(256, -1);
    std::vector<int> live;
    for (int s = 0; s < 256; ++s) {
      if (weight[s] == 0) continue;
      leafnode[s] = static_cast<int>(nodes.size());
      live.push_back(static_cast<int>(nodes.size()));
      nodes.push_back({weight[s], -1});
    }
    // Joins the two lightest nodes until one root is left. A lone symbol never enters this loop
    // and would get length 0, so the caller must supply at least two nonzero weights.
    while (live.size() > 1) {
      auto lighter = [&](int a, int b) { return nodes[a].w < nodes[b].w || (nodes[a].w == nodes[b].w && a < b); };
      std::sort(live.begin(), live.end(), lighter);
      const int a = live[0];
      const int b = live[1];
      const int p = static_cast<int>(nodes.size());
      nodes.push_back({nodes[a].w + nodes[b].w, -1});
      nodes[a].parent = p;
      nodes[b].parent = p;
      live.erase(live.begin(), live.begin() + 2);
      live.push_back(p);
    }
    std::array<int, 256> len{};
    int longest = 0;
    for (int s = 0; s < 256; ++s) {
      if (leafnode[s] < 0) continue;
      int d = 0;
      // A symbol's code length is its leaf's depth, counted by following parent links up to the
      // root.
      for (int n = leafnode[s]; nodes[n].parent >= 0; n = nodes[n].parent) ++d;
      len[s] = d;
      longest = std::max(longest, d);
    }
    if (longest <= maxlen) return len;
    // Flatten the weights and try again.
    for (auto& w : weight)
      if (w) w = (w + 1) / 2;
  }
}

void deltaencode(std::vector<uint8_t>& d) {
  uint8_t prev = 0;
  for (auto& x : d) {
    // The original value is kept as the next predecessor, since x is overwritten in place.
    // Differences wrap modulo 256: 5, 7, 6 becomes 5, 2, 255.
    const uint8_t cur = x;
    x = static_cast<uint8_t>(cur - prev);
    prev = cur;
  }
}

}  // namespace

std::vector<uint8_t> huffencode(std::span<const uint8_t> data, uint8_t kind) {
  if (data.size() > SKWMAXSIZE) return {};
  std::vector<uint8_t> d(data.begin(), data.end());
  if (kind == PACKHUFFDELTA || kind == PACKHUFFDELTA2) deltaencode(d);
  if (kind == PACKHUFFDELTA2) deltaencode(d);

  // The escape symbol is the rarest byte value; where it occurs in the data
  // it is written as an escaped literal.
  std::array<uint64_t, 256> freq{};
  for (uint8_t b : d) ++freq[b];
  // Ties go to the lowest value. A byte value absent from the data wins with count 0, and then no
  // literal needs escaping.
  int escape = 0;
  for (int s = 1; s < 256; ++s)
    if (freq[s] < freq[escape]) escape = s;

  // Tokens: a byte (or escaped literal) followed by a repeat count for the
  // rest of its run when that is worth an escape.
  struct Token {
    int symbol;       // byte value, or -1 for an escaped literal
    uint8_t literal;  // for -1
    uint32_t repeat;  // repeats of the byte that follow it (0 none)
  };
  std::vector<Token> tokens;
  std::array<uint64_t, 256> weight{};
  uint64_t escapes = 1;  // the end mark
  for (size_t i = 0; i < d.size();) {
    size_t run = 1;
    while (i + run < d.size() && d[i + run] == d[i]) ++run;
    const bool lit = d[i] == escape;
    const uint32_t rest = static_cast<uint32_t>(run - 1);
    // Five equal bytes give one token with repeat 4; three equal bytes stay three separate tokens.
    const bool userepeat = rest >= 3;
    const size_t singles = userepeat ? 1 : run;
    for (size_t k = 0; k < singles; ++k) {
      tokens.push_back({lit ? -1 : d[i], d[i], (userepeat && k == 0) ? rest : 0});
      if (lit) ++escapes;
      else ++weight[d[i]];
    }
    if (userepeat) ++escapes;
    i += run;
  }
  // The escape's own weight is the number of times it will be emitted: once per escaped literal,
  // once per repeat and once for the end mark.
  weight[static_cast<size_t>(escape)] = escapes;
  // A complete code needs two symbols at least.
  int present = 0;
  for (auto w : weight) present += w != 0;
  // Empty input leaves only the end mark's escape, so an unused symbol is given weight 1 to make
  // up the pair.
  if (present < 2) {
    for (int s = 0; s < 256; ++s)
      if (s != escape) {
        weight[static_cast<size_t>(s)] = 1;
        break;
      }
  }
  const std::array<int, 256> len = hufflengths(weight, 16);

  // Canonical order: by length, then byte value.
  std::vector<int> order;
  for (int s = 0; s < 256; ++s)
    if (len[s]) order.push_back(s);
  // order is already ascending by byte value and the sort is stable, so equal lengths keep that
  // order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return len[a] < len[b]; });
  int maxlen = 0;
  std::array<uint32_t, 17> count{};
  for (int s : order) {
    ++count[len[s]];
    maxlen = std::max(maxlen, len[s]);
  }
  std::array<uint32_t, 256> code{};
  {
    uint32_t c = 0;
    size_t idx = 0;
    // Codes of one length are consecutive, and the next length starts at twice the following
    // value. Lengths 1, 2, 2 give 0, 10, 11.
    for (int l = 1; l <= maxlen; ++l) {
      c *= 2;
      for (uint32_t j = 0; j < count[l]; ++j) code[order[idx++]] = c + j;
      c += count[l];
    }
  }

  BitOut out;
  out.put((uint32_t{kind} << 8) | 0xFB, 16);
  out.put(static_cast<uint32_t>(d.size()), 24);
  out.put(static_cast<uint32_t>(escape), 8);
  // No end mark follows the counts. The code is complete, so the sum of count[l] / 2^l reaches 1
  // exactly at maxlen: 1/2 + 2/4 for lengths 1, 2, 2.
  for (int l = 1; l <= maxlen; ++l) out.number(count[l]);
  std::array<bool, 256> used{};
  // Symbols are listed as distances around the byte circle, skipping those already listed.
  // Starting at 255 makes the first distance the symbol itself: the order 65, 10, 66 is written as
  // 65, 200, 54.
  int cursor = 255;
  for (int s : order) {
    uint32_t steps = 0;
    for (int x = (cursor + 1) & 0xFF; x != s; x = (x + 1) & 0xFF)
      if (!used[x]) ++steps;
    out.number(steps);
    used[s] = true;
    cursor = s;
  }
  auto sym = [&](int s) { out.put(code[s], len[s]); };
  for (const Token& t : tokens) {
    if (t.symbol >= 0) {
      sym(t.symbol);
    } else {
      sym(escape);
      // A 0 after the escape cannot be a repeat count, as those are at least 3. The next bit then
      // tells a literal (0) from the end mark (1).
      out.number(0);
      out.put(0, 1);
      out.put(t.literal, 8);
    }
    if (t.repeat) {
      sym(escape);
      out.number(t.repeat);
    }
  }
  sym(escape);
  out.number(0);
  out.put(1, 1);
  return out.finish();
}

std::vector<uint8_t> pairencode(std::span<const uint8_t> data) {
  if (data.size() > SKWMAXSIZE) return {};
  std::array<uint32_t, 256> freq{};
  for (uint8_t b : data) ++freq[b];
  // Byte 0 after the escape ends the data, so neither the escape nor a
  // pair code may be 0.
  int escape = 1;
  for (int s = 2; s < 256; ++s)
    if (freq[s] < freq[escape]) escape = s;
  std::vector<int> freecodes;
  // Filled from 255 down so that back() hands out the lowest free code first. Only values absent
  // from the data qualify, or a real byte would be read as a pair.
  for (int s = 255; s >= 1; --s)
    if (s != escape && freq[s] == 0) freecodes.push_back(s);

  // Tokens below 256 are bytes or pair codes; 256 + b is an escaped byte.
  std::vector<int> tokens;
  tokens.reserve(data.size());
  // Escaped bytes get values of 256 and up, which keeps them out of the pair counts and
  // replacements.
  for (uint8_t b : data) tokens.push_back(b == escape ? 256 + b : b);

  std::vector<std::array<uint8_t, 3>> pairs;
  std::vector<uint32_t> counts(65536);
  while (!freecodes.empty() && pairs.size() < 255) {
    std::fill(counts.begin(), counts.end(), 0);
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
      if (tokens[i] < 256 && tokens[i + 1] < 256) ++counts[static_cast<size_t>(tokens[i] * 256 + tokens[i + 1])];
    const auto best = std::max_element(counts.begin(), counts.end());
    // A replacement saves one byte and its table entry costs three, so a count below 4 cannot
    // bring a gain.
    if (*best < 4) break;
    const int a = static_cast<int>(best - counts.begin()) / 256;
    const int b = static_cast<int>(best - counts.begin()) % 256;
    const int c = freecodes.back();
    freecodes.pop_back();
    pairs.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
    std::vector<int> next;
    next.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (i + 1 < tokens.size() && tokens[i] == a && tokens[i + 1] == b) {
        // The code becomes an ordinary token below 256, so a later pair may contain it and
        // expansion can nest.
        next.push_back(c);
        ++i;
      } else {
        next.push_back(tokens[i]);
      }
    }
    tokens.swap(next);
  }

  std::vector<uint8_t> out{PACKPAIR, 0xFB};
  putbe24(out, static_cast<uint32_t>(data.size()));
  out.push_back(static_cast<uint8_t>(escape));
  out.push_back(static_cast<uint8_t>(pairs.size()));
  for (const auto& p : pairs) out.insert(out.end(), p.begin(), p.end());
  for (int t : tokens) {
    if (t >= 256) out.push_back(static_cast<uint8_t>(escape));
    out.push_back(static_cast<uint8_t>(t & 0xFF));
  }
  out.push_back(static_cast<uint8_t>(escape));
  out.push_back(0);
  return out;
}

std::vector<uint8_t> runencode(std::span<const uint8_t> data) {
  if (data.size() > SKWMAXSIZE) return {};
  std::vector<uint8_t> out{PACKRUN, 0xFB};
  putbe24(out, static_cast<uint32_t>(data.size()));
  const size_t n = data.size();
  std::vector<uint8_t> pending;
  // Writes the waiting literals in blocks of at most 63, because the count has only the low six
  // bits of the control byte. It must run before another kind of block is written, or the bytes
  // would come out of order.
  auto flush = [&] {
    for (size_t i = 0; i < pending.size(); i += 63) {
      const size_t k = std::min<size_t>(63, pending.size() - i);
      out.push_back(static_cast<uint8_t>(k));
      out.insert(out.end(), pending.begin() + static_cast<long>(i), pending.begin() + static_cast<long>(i + k));
    }
    pending.clear();
  };
  // Holds the byte of the last run that named its value, so a further run of it needs no value
  // byte. Starting at 0, 100 zeros at the front become just 0xBF (63) and 0xA5 (37).
  int fill = 0;
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 63 && data[i + run] == data[i]) ++run;
    if (run >= 3) {
      flush();
      if (data[i] == fill) {
        out.push_back(static_cast<uint8_t>(0x80 | run));
      } else {
        out.push_back(static_cast<uint8_t>(0x40 | run));
        out.push_back(data[i]);
        fill = data[i];
      }
      i += run;
      continue;
    }
    // Bytes sharing the high nibble of the first pack two to a byte.
    size_t same = 1;
    while (i + same < n && same < 63 && (data[i + same] & 0xF0) == (data[i] & 0xF0)) ++same;
    // The first byte is stored whole and the rest as low nibbles, with a 0 nibble filling an odd
    // place. 0x41 to 0x46 become C6 41 23 45 60, five bytes for six.
    if (same >= 6) {
      flush();
      out.push_back(static_cast<uint8_t>(0xC0 | same));
      out.push_back(data[i]);
      for (size_t k = 1; k < same; k += 2) {
        const uint8_t hi = data[i + k] & 0x0F;
        const uint8_t lo = k + 1 < same ? (data[i + k + 1] & 0x0F) : 0;
        out.push_back(static_cast<uint8_t>((hi << 4) | lo));
      }
      i += same;
      continue;
    }
    pending.push_back(data[i]);
    ++i;
  }
  flush();
  return out;
}

std::vector<uint8_t> packimage(uint8_t kind, std::span<const uint8_t> data) {
  switch (kind) {
    case PACKSKWOSH: {
      std::vector<uint8_t> out(SKWEncodeBound(data.size()));
      const int32_t n = SKWEncode(data, out);
      // The buffer was sized for the worst case and is cut to the length written; a result of 0 or
      // less gives an empty vector.
      out.resize(n > 0 ? static_cast<size_t>(n) : 0);
      return out;
    }
    case PACKHUFF:
    case PACKHUFFDELTA:
    case PACKHUFFDELTA2:
      return huffencode(data, kind);
    case PACKPAIR:
      return pairencode(data);
    case PACKRUN:
      return runencode(data);
    default:
      return {};
  }
}
