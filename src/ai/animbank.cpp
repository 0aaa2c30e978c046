/*
 * Loads animation banks, refuses malformed ones, and decodes root motion and channel triples from
 * their frames. ANLoadBank reads the file, has ANCheckBank test the stored offsets and only then
 * lets ANRelocateBank rewrite them, because the check needs offsets from the file start while the
 * accessors need offsets from each entry. The decoders do few checks of their own and rely on the
 * bank having passed. Packed channels are read through one shared bit position, so a decode must
 * finish before another begins.
 */
#include "ai/animbank.h"

#include <cctype>
#include <cstring>

#include "ai/bitstream.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "cmn/wholefile.h"

namespace {

// Banks live in the page-allocated region, as the other graphics data.
constexpr uint32_t kBankFlags = MEM_VMM;

// Built from single bytes, so neither the host's byte order nor the address's alignment matters.
// The inner cast keeps the sign: bytes FE FF give -2.
int16_t readint16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

const uint8_t* byteaddress(const void* record, uint32_t offset) {
  return static_cast<const uint8_t*>(record) + offset;
}

// Bits of one frame's packed channels.
uint32_t packedbits(const uint8_t* widths, int32_t channels) {
  uint32_t bits = 0;
  for (int32_t c = 0; c < channels; ++c) bits += widths[c];
  return bits;
}

// int16 values in the value table: one per channel for a one-frame entry;
// otherwise a base per channel and a range per channel of non-zero width.
uint32_t valuecount(const uint8_t* widths, int32_t channels, int32_t frames) {
  uint32_t n = static_cast<uint32_t>(channels);
  // With widths 4, 0, 7 a one-frame entry holds 3 values, and a longer one holds 5: three bases
  // and two ranges.
  if (frames > 1) {
    for (int32_t c = 0; c < channels; ++c) n += widths[c] != 0;
  }
  return n;
}

// Whether [offset, offset + length) lies inside size bytes.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

std::string entryname(const AnimDesc& d, int32_t index) {
  std::string name;
  // The stored name has no terminator when it fills all 8 characters, so the loop is bounded by
  // the array and not by a zero.
  for (char c : d.name) {
    if (c == 0) break;
    name += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  }
  return "entry " + std::to_string(index) + " \"" + name + "\"";
}

// Returns the first fault found, or an empty string. The order matters: the channel count and the
// width table's bounds are settled before a width is read, and the widths before they are used to
// size the values and the packed bits.
std::string checkentry(std::span<const uint8_t> image, const AnimDesc& d, int32_t index, int32_t channels) {
  const uint64_t size = image.size();
  const std::string who = entryname(d, index);
  if (d.frames < 1) return who + ": no frames";
  if (d.period <= 0) return who + ": period " + std::to_string(d.period) + " is not above 0";
  if (d.channels > kAnimMaxChannels) return who + ": " + std::to_string(d.channels) + " channels (at most 80)";
  if (d.channels != channels) {
    return who + ": " + std::to_string(d.channels) + " channels for a skeleton of " + std::to_string(channels) +
           " pose values";
  }
  if (!inside(d.widths, d.channels, size)) return who + ": bit widths outside the file";
  const uint8_t* widths = image.data() + d.widths;
  for (int32_t c = 0; c < d.channels; ++c) {
    if (widths[c] > kMaxChannelWidth) {
      return who + ": channel " + std::to_string(c) + " has width " + std::to_string(widths[c]) + " (at most 15)";
    }
  }
  // Two bytes per value, so the 5 values of widths 4, 0, 7 need 10 bytes.
  if (!inside(d.values, 2ull * valuecount(widths, d.channels, d.frames), size)) {
    return who + ": channel values outside the file";
  }
  if (d.headerbytes < sizeof(AnimFrameHead)) return who + ": frame header shorter than 8 bytes";
  // A one-frame entry has no packed bits, since its channel values stand directly in the value
  // table.
  const uint64_t bits = d.frames > 1 ? packedbits(widths, d.channels) : 0;
  // Bits are rounded up to whole bytes: an 8-byte header and widths 4, 0, 7 make 11 bits, so 2
  // bytes, and the stride must be at least 10.
  if (d.headerbytes + (bits + 7) / 8 > d.stride) return who + ": packed bits overrun the frame stride";
  const uint64_t framebytes = static_cast<uint64_t>(d.frames) * d.stride + kAnimFramePadding;
  if (!inside(d.framedata, framebytes, size)) return who + ": frames (with 3 bytes of padding) outside the file";
  return {};
}

// Value-table index and bit offset of a channel.
void channelposition(const AnimDesc* entry, int32_t channel, uint32_t* valueindex, uint32_t* bitoffset) {
  const uint8_t* widths = ANWidths(entry);
  uint32_t index = 0;
  uint32_t bits = 0;
  for (int32_t c = 0; c < channel; ++c) {
    // A moving channel takes two values, base and range; a constant one takes only its base. For
    // widths 4, 0, 7 over several frames, channel 2 starts at value 3 and bit 4.
    index += entry->frames > 1 && widths[c] != 0 ? 2 : 1;
    bits += widths[c];
  }
  *valueindex = index;
  *bitoffset = bits;
}

}  // namespace

std::string ANCheckBank(std::span<const uint8_t> image, int32_t minentries, int32_t channels) {
  if (image.size() < sizeof(AnimBank)) return "shorter than the bank header";
  AnimBank bank;
  std::memcpy(&bank, image.data(), sizeof bank);
  // A negative count is refused even when minentries is negative too, because the cast below would
  // turn it into a huge number.
  if (bank.count < 0 || bank.count < minentries) {
    return std::to_string(bank.count) + " entries, " + std::to_string(minentries) + " needed";
  }
  if (!inside(bank.entries, static_cast<uint64_t>(bank.count) * sizeof(AnimDesc), image.size())) {
    return "entry table outside the file";
  }
  for (int32_t i = 0; i < bank.count; ++i) {
    AnimDesc d;
    // Copied out because a stored offset may put the table at an address not aligned for AnimDesc.
    std::memcpy(&d, image.data() + bank.entries + static_cast<size_t>(i) * sizeof(AnimDesc), sizeof d);
    std::string why = checkentry(image, d, i, channels);
    if (!why.empty()) return why;
  }
  return {};
}

void ANRelocateBank(uint8_t* image) {
  auto* bank = reinterpret_cast<AnimBank*>(image);
  for (int32_t i = 0; i < bank->count; ++i) {
    // Entry 2 of a table at offset 12 sits at 76, so a frame offset of 1000 becomes 924. A second
    // run would subtract again and ruin the offsets. The header's own table offset already counts
    // from the header and stays as it is.
    const uint32_t at = bank->entries + static_cast<uint32_t>(i) * sizeof(AnimDesc);
    auto* d = reinterpret_cast<AnimDesc*>(image + at);
    // Wrap-around subtraction: an offset before the entry becomes a
    // negative distance that ANFrameData and friends add back.
    d->framedata -= at;
    d->widths -= at;
    d->values -= at;
  }
}

AnimBank* ANLoadBank(const char* name, int32_t minentries, int32_t channels, std::string* error) {
  auto fail = [&](std::string why) -> AnimBank* {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!name || !*name) return fail("no bank name");
  std::string path = name;
  const size_t slash = path.find_last_of("\\/:");
  // The search starts after the last separator, so dots in directory names are kept, and it cuts
  // at the first dot of the file name: "set.1/skate.old.x" becomes "set.1/skate.4da".
  const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot != std::string::npos) path.erase(dot);
  path += ".4da";

  servicesystemtasks(0);
  MemBlock* block = loadfileblock0(path.c_str(), kBankFlags);
  servicesystemtasks(0);
  if (!block) return fail(path + ": cannot be read");
  auto* image = static_cast<uint8_t*>(blockaddress(block));
  std::string why = ANCheckBank(std::span<const uint8_t>(image, static_cast<size_t>(blocknodesize(block))), minentries,
                                channels);
  // The block is still owned here, so a refused bank is freed before the error is returned.
  if (!why.empty()) {
    freeblocknode(block);
    return fail(path + ": " + why);
  }
  ANRelocateBank(image);
  return reinterpret_cast<AnimBank*>(image);
}

// Takes the pointer ANLoadBank returned, which is the start of the block, and not an entry's
// address.
void ANFreeBank(AnimBank* bank) {
  if (bank) freeblock(bank);
}

AnimDesc* ANFindByName(AnimBank* bank, const char* name) {
  if (!bank || !name) return nullptr;
  for (int32_t i = 0; i < bank->count; ++i) {
    AnimDesc* d = ANEntry(bank, i);
    bool same = true;
    for (int k = 0; k < 8 && same; ++k) {
      const unsigned char a = static_cast<unsigned char>(d->name[k]);
      const unsigned char b = static_cast<unsigned char>(name[k]);
      same = std::tolower(a) == std::tolower(b);
      // Stops at the end of the searched name so nothing past its terminator is read. A name
      // longer than 8 characters matches on its first 8.
      if (b == 0) break;  // both ended together (a == 0 as well)
    }
    if (same) return d;
  }
  return nullptr;
}

AnimDesc* ANEntryChecked(AnimBank* bank, int32_t index) {
  if (!bank || index < 0 || index >= bank->count) return nullptr;
  return ANEntry(bank, index);
}

AnimDesc* ANEntry(AnimBank* bank, int32_t index) {
  auto* table = reinterpret_cast<uint8_t*>(bank) + bank->entries;
  return reinterpret_cast<AnimDesc*>(table + static_cast<size_t>(index) * sizeof(AnimDesc));
}

// This and the next two accessors need the entry in place in a relocated bank: offsets count from
// its own address, so a copied AnimDesc would lead to the wrong bytes.
const uint8_t* ANFrameData(const AnimDesc* entry) { return byteaddress(entry, entry->framedata); }
const uint8_t* ANWidths(const AnimDesc* entry) { return byteaddress(entry, entry->widths); }
const uint8_t* ANValueTable(const AnimDesc* entry) { return byteaddress(entry, entry->values); }

const uint8_t* ANFrameAddress(const AnimDesc* entry, int32_t n) {
  return ANFrameData(entry) + static_cast<ptrdiff_t>(n) * entry->stride;
}

uint16_t ANFrameEventWord(const AnimDesc* entry, int32_t n) {
  const uint8_t* p = ANFrameAddress(entry, n);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int32_t ANFramePosition(const AnimDesc* entry, int32_t frame, int32_t channel, float* out) {
  if (!entry || frame < 0 || frame >= entry->frames || channel < 0 || channel + 3 > entry->channels) return 0;
  const uint8_t* widths = ANWidths(entry);
  const uint8_t* values = ANValueTable(entry);
  uint32_t index = 0;
  uint32_t bitoffset = 0;
  channelposition(entry, channel, &index, &bitoffset);
  // One-frame entries store no ranges, so the three values are consecutive and the bit offset is
  // not used.
  if (entry->frames == 1) {
    for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(readint16(values + 2 * (index + k)));
    return 1;
  }
  // Positions the shared bit stream once; the getbits calls below must then run in channel order,
  // each continuing where the last stopped.
  setbitbufpos(ANFrameAddress(entry, frame) + entry->headerbytes, bitoffset);
  for (int k = 0; k < 3; ++k) {
    const uint8_t w = widths[channel + k];
    const float base = static_cast<float>(readint16(values + 2 * index));
    // A constant channel has neither bits nor a range, so reading either would shift the channels
    // after it.
    if (w == 0) {
      out[k] = base;
      index += 1;
      continue;
    }
    const float range = static_cast<float>(readint16(values + 2 * (index + 1)));
    const uint32_t bits = getbits(w);
    out[k] = base + static_cast<float>(bits) * (range * kWidthReciprocal[w]);
    index += 2;
  }
  return 1;
}

int32_t ANChannelTrack(const AnimDesc* entry, int32_t channel, float* out) {
  if (!entry || channel < 0 || channel + 3 > entry->channels) return 0;
  // The result can be ignored because the channel was checked above and the loop keeps the frame
  // in range.
  for (int32_t f = 0; f < entry->frames; ++f) ANFramePosition(entry, f, channel, out + 3 * f);
  return entry->frames;
}

void ANFrameRoot(const AnimDesc* entry, int32_t n, AnimRoot* out) {
  const uint8_t* p = ANFrameAddress(entry, n);
  // The factor 64 turns 1024 units per turn into 65536, so a stored 256, a quarter turn, becomes
  // 16384.
  out->direction = static_cast<float>(readint16(p + 6)) * 64.0f;
  out->turn = static_cast<float>(readint16(p + 4)) * 64.0f;
  out->step = static_cast<float>(readint16(p + 2));
}

int32_t ANDecodeRoots(const AnimDesc* entry, AnimRoot* out, uint16_t* events) {
  // The entry is not checked for null, and out, like events when given, needs room for every
  // frame.
  for (int32_t f = 0; f < entry->frames; ++f) {
    ANFrameRoot(entry, f, out + f);
    if (events) events[f] = ANFrameEventWord(entry, f);
  }
  return entry->frames;
}

void ANZeroRoot(AnimRoot* out) { *out = AnimRoot{0.0f, 0.0f, 0.0f}; }
