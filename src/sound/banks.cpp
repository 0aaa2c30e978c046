// The bank table: registration, release, moves, added patches and effects
// (see banks.h).
#include "sound/banks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "sound/driver.h"
#include "sound/mixer.h"

namespace {

// Keeps sound banks in a fixed table of slots and plays effects from the patches they hold.
// Registration reads an image's header, prepares each patch and records its place as a span; later
// calls work from these spans, not from the offsets in the image. A slot is free exactly when its
// image is null, and an entry is empty when its span's image is null. Calls that release, move or
// remove memory first stop the voices reading it, and changes to entries are written back into the
// image.
struct BankSlot {
  uint8_t* image = nullptr;
  // The total from the header from version 2 on, else the size the caller gave; patch offsets are
  // checked against it.
  size_t size = 0;
  const uint8_t* data = nullptr;
  size_t datasize = 0;
  int32_t version = 0;
  size_t entriesat = 0;
  std::vector<PatchSpan> patches;  // per entry; image null for an empty one
};

// The handle given to callers is the index into this array, so a released handle can later name
// another bank.
std::array<BankSlot, kBankSlots> slots;

// Holds the audio lock until the end of the enclosing scope, early returns included; copying is
// deleted so that each lock is released once.
struct AudioLock {
  AudioLock() { lockaudio(); }
  ~AudioLock() { unlockaudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

// Null for an out-of-range handle and for a free slot alike, so callers need only one test for
// both.
BankSlot* slotof(int32_t handle) {
  if (handle < 0 || handle >= kBankSlots) return nullptr;
  BankSlot& s = slots[static_cast<size_t>(handle)];
  return s.image != nullptr ? &s : nullptr;
}

// Copies bytes because the image may not be aligned for an int32. The index is not checked here:
// it must be below the entry count.
void storeentry(const BankSlot& s, size_t index, int32_t value) {
  std::memcpy(s.image + s.entriesat + 4 * index, &value, 4);
}

int32_t loadentry(const uint8_t* image, size_t pos) {
  int32_t v;
  std::memcpy(&v, image + pos, 4);
  return v;
}

// Stops every playing voice of the bank (of one patch when patch >= 0).
// The bank's memory may be freed or moved next, so their channels end at
// once instead of ramping down while still reading it; so do the channels
// of its voices stopped just before and still ramping.
void stopvoices(int32_t handle, int32_t patch) {
  AudioLock lock;
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    const VoiceRecord& v = sndvoice(i);
    if (v.bank != handle || (patch >= 0 && v.patch != patch)) continue;
    if (v.state != 0 && v.handle != -1) sndvoicestoplocked(i);
  }
  // This pass matches on the bank and patch fields again, without the state test, so it also
  // reaches voices the first pass skipped as already stopped.
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    const VoiceRecord& v = sndvoice(i);
    if (v.bank != handle || (patch >= 0 && v.patch != patch)) continue;
    if (!sndchannel(i).inuse) sndchannel(i).stopping = false;
  }
}

// Un-prepares and clears the first count entries.
void clearentries(BankSlot& s, size_t count) {
  // A count below the table size serves a failed registration, which undoes just the entries
  // before the failing one.
  for (size_t i = 0; i < count && i < s.patches.size(); ++i) {
    // Un-preparing needs the span, so it comes before the span is reset.
    if (s.patches[i].image != nullptr) sndunpreparepatch(s.patches[i]);
    s.patches[i] = PatchSpan{};
    storeentry(s, i, 0);
  }
}

int32_t releaseone(int32_t handle) {
  BankSlot* s = slotof(handle);
  if (s == nullptr) return -8;
  stopvoices(handle, -1);
  clearentries(*s, s->patches.size());
  *s = BankSlot{};
  return 0;
}

int32_t releasehook(int32_t handle) { return sndreleasebank(handle); }

// The lowest free slot, or -9, which callers can return as it is.
int32_t freeslot() {
  for (int32_t i = 0; i < kBankSlots; ++i) {
    if (slots[static_cast<size_t>(i)].image == nullptr) return i;
  }
  return -9;
}

int32_t ptsize(const BankSlot& s, int32_t index) {
  if (s.version < 2) return -11;
  if (index < 0 || static_cast<size_t>(index) >= s.patches.size()) return -8;
  const PatchSpan& p = s.patches[static_cast<size_t>(index)];
  // A span's start never exceeds its size (registration checks it, added and moved patches start
  // at 0), so the subtraction cannot wrap.
  if (p.image == nullptr || p.size - p.at < 4 || std::memcmp(p.image + p.at, "PT", 2) != 0) return -7;
  const int64_t size = sndptstoredsize(p.image + p.at, p.size - p.at);
  if (size < 0) return -15;
  return static_cast<int32_t>(std::min<int64_t>(size, 0x7FFFFFFF));
}

// The registered place of a patch address (its bank and index go to
// *bank and *index), or an image null when it is none.
PatchSpan findpatch(const void* patch, int32_t* bank, int32_t* index) {
  // When nothing matches, *bank and *index are left alone; sndstartpatch relies on this, since its
  // initial -1 then marks an unregistered patch.
  for (size_t b = 0; b < slots.size(); ++b) {
    const std::vector<PatchSpan>& patches = slots[b].patches;
    for (size_t i = 0; i < patches.size(); ++i) {
      const PatchSpan& p = patches[i];
      if (p.image == nullptr || p.image + p.at != patch) continue;
      *bank = static_cast<int32_t>(b);
      *index = static_cast<int32_t>(i);
      return p;
    }
  }
  return PatchSpan{};
}

// A patch given by address alone: registered (its bank and index go to
// *bank and *index), or a "PT" patch that carries its own size.
PatchSpan spanof(const void* patch, int32_t* bank, int32_t* index) {
  PatchSpan span = findpatch(patch, bank, index);
  if (span.image != nullptr) return span;
  auto* bytes = static_cast<uint8_t*>(const_cast<void*>(patch));
  // An address brings no length, so the size lookup is limited to the first 8 bytes. A result
  // below 8 leaves the image null, which callers answer with -7.
  const int64_t size = sndptstoredsize(bytes, 8);
  if (size >= 8) {
    span.image = bytes;
    span.size = static_cast<size_t>(size);
  }
  return span;
}

}  // namespace

int32_t sndregisterbank(int32_t* handle, void* image, size_t size, const void* data, size_t datasize) {
  if (!sndisopen()) return -10;
  if (handle == nullptr || image == nullptr) return -8;
  auto* bytes = static_cast<uint8_t*>(image);
  if (size < 8 || std::memcmp(bytes, "BNKl", 4) != 0) return -7;
  const int32_t index = freeslot();
  if (index < 0) return index;
  // The slot is built in a local and moved into the table only after every entry is prepared, so a
  // failure leaves the table as it was.
  BankSlot s;
  s.version = bytes[4];
  uint16_t count;
  std::memcpy(&count, bytes + 6, 2);
  const size_t entries = s.version == 0 ? 128 : count;
  s.entriesat = s.version >= 2 ? 12 : 8;
  s.size = size;
  if (s.version >= 2) {
    if (size < 12) return -7;
    uint32_t total;
    std::memcpy(&total, bytes + 8, 4);
    // A total below the header size would make the subtraction in the entry table check wrap
    // around; one above the given size would let offsets reach past the caller's memory.
    if (total > size || total < s.entriesat) return -7;
    s.size = total;
  }
  // The whole entry table must fit: version 0 needs 8 + 128 * 4 = 520 bytes, a version 2 bank of 3
  // entries 12 + 12 = 24.
  if (entries * 4 > s.size - s.entriesat) return -7;
  s.image = bytes;
  s.data = static_cast<const uint8_t*>(data);
  s.datasize = data != nullptr ? datasize : 0;
  s.patches.assign(entries, PatchSpan{});
  int32_t patches = 0;
  for (size_t i = 0; i < entries; ++i) {
    const size_t pos = s.entriesat + 4 * i;
    const int32_t offset = loadentry(bytes, pos);
    if (offset == 0) continue;
    // Offsets count from the entry itself: in version 2, entry 1 sits at 12 + 4 = 16, so an offset
    // of 48 puts its patch at 64. The 64-bit sum cannot overflow, and a negative result stays
    // visible.
    const int64_t at = static_cast<int64_t>(pos) + offset;
    int32_t rc = -7;
    // The clamp only keeps the cast to size_t sane; the range test below uses the unclamped
    // position, so a negative one still fails with -7.
    PatchSpan span{bytes, s.size, static_cast<size_t>(std::max<int64_t>(at, 0)), s.data, s.datasize};
    if (at >= 0 && static_cast<uint64_t>(at) < s.size) rc = sndpreparepatch(span);
    if (rc < 0) {
      // Unwind: the entries handled so far are un-prepared and cleared.
      clearentries(s, i);
      return rc;
    }
    // Recorded only once prepared, so the unwind never un-prepares a patch whose preparation
    // failed.
    s.patches[i] = span;
    ++patches;
  }
  slots[static_cast<size_t>(index)] = std::move(s);
  *handle = index;
  sndexithooks().releasebanks = releasehook;
  return patches > 0 ? 8 : 7;
}

int32_t sndregisterbankself(int32_t* handle, void* image, size_t size) {
  return sndregisterbank(handle, image, size, image, size);
}

int32_t sndreleasebank(int32_t handle) {
  if (!sndisopen()) return -10;
  if (handle == -1) {
    // The -8 of empty slots is ignored, so releasing everything succeeds even when no bank is
    // registered.
    for (int32_t i = 0; i < kBankSlots; ++i) releaseone(i);
    return 0;
  }
  return releaseone(handle);
}

int32_t sndbanksize(int32_t handle) {
  if (!sndisopen()) return -10;
  const BankSlot* s = slotof(handle);
  if (s == nullptr) return -8;
  if (std::memcmp(s->image, "BNKl", 4) != 0) return -7;
  if (s->version < 2) return -11;
  return static_cast<int32_t>(s->size);
}

int32_t sndpatchsize(int32_t handle, int32_t index) {
  if (!sndisopen()) return -10;
  const BankSlot* s = slotof(handle);
  if (s == nullptr) return -8;
  return ptsize(*s, index);
}

int32_t sndmovebank(void* newaddress, int32_t handle) {
  // A size of 0 or more also proves that the handle is valid, which the unchecked slotof below
  // depends on.
  const int32_t size = sndbanksize(handle);
  if (size < 0) return size;
  if (newaddress == nullptr) return -8;
  BankSlot& s = *slotof(handle);
  uint8_t* old = s.image;
  auto* moved = static_cast<uint8_t*>(newaddress);
  // Playing voices read their samples and tables from the old memory, which
  // the caller frees after the move: they are stopped first.
  stopvoices(handle, -1);
  // stopvoices has released its own lock by now; this one covers the copy and the pointer changes
  // together.
  AudioLock lock;
  std::memmove(moved, old, static_cast<size_t>(size));
  for (PatchSpan& p : s.patches) {
    // Image and data are tested separately: a patch moved out of the bank keeps its own image but
    // may still take its samples from the bank's. Patches and data blocks kept elsewhere stay as
    // they are.
    if (p.image == old) p.image = moved;
    if (p.data == old) p.data = moved;
  }
  if (s.data == old) s.data = moved;
  s.image = moved;
  return 0;
}

int32_t sndmovepatch(void* newaddress, int32_t handle, int32_t index) {
  const int32_t size = sndpatchsize(handle, index);
  if (size < 0) return size;
  if (newaddress == nullptr) return -8;
  BankSlot& s = *slotof(handle);
  PatchSpan& p = s.patches[static_cast<size_t>(index)];
  if (static_cast<size_t>(size) > p.size - p.at) return -7;
  auto* moved = static_cast<uint8_t*>(newaddress);
  stopvoices(handle, index);  // they read the old copy
  AudioLock lock;
  std::memmove(moved, p.image + p.at, static_cast<size_t>(size));
  // True for a patch added with itself as its data block: its samples move along with it.
  // Otherwise the data pointer stays.
  if (p.data == p.image + p.at) p.data = moved;
  p.image = moved;
  // The span now covers just the copy: a 200-byte patch at position 64 of the bank becomes size
  // 200, start 0.
  p.size = static_cast<size_t>(size);
  p.at = 0;
  storeentry(s, static_cast<size_t>(index), -1);
  return 0;
}

int32_t sndnewbanksize(int32_t count) {
  // The upper limit is what the header's 16-bit count can hold.
  if (count < 1 || count > 65535) return -8;
  return count * 4 + 12;
}

int32_t sndnewbank(int32_t count, void* memory) {
  if (!sndisopen()) return -10;
  const int32_t size = sndnewbanksize(count);
  if (size < 0 || memory == nullptr) return -8;
  // Checked before the memory is written, so a full table leaves the caller's block untouched.
  if (freeslot() < 0) return -9;
  auto* bytes = static_cast<uint8_t*>(memory);
  // Zeroed entries read as empty, so the registration below has no patch to prepare.
  std::memset(bytes, 0, static_cast<size_t>(size));
  std::memcpy(bytes, "BNKl", 4);
  bytes[4] = 2;
  const auto n = static_cast<uint16_t>(count);
  std::memcpy(bytes + 6, &n, 2);
  const auto total = static_cast<uint32_t>(size);
  std::memcpy(bytes + 8, &total, 4);
  int32_t handle = -1;
  const int32_t rc = sndregisterbank(&handle, bytes, static_cast<size_t>(size), nullptr, 0);
  return rc < 0 ? rc : handle;
}

int32_t sndaddpatch(int32_t handle, int32_t* index, void* patch, size_t size, const void* data, size_t datasize) {
  if (!sndisopen()) return -10;
  BankSlot* s = slotof(handle);
  if (s == nullptr || index == nullptr || patch == nullptr) return -8;
  // Takes the first empty place, so an index freed by sndremovepatch is used again.
  const auto free = std::find_if(s->patches.begin(), s->patches.end(), [](const PatchSpan& p) { return p.image == nullptr; });
  if (free == s->patches.end()) return -9;
  const PatchSpan span{static_cast<uint8_t*>(patch), size, 0, static_cast<const uint8_t*>(data),
                       data != nullptr ? datasize : 0};
  // The entry is taken only after this succeeds; a failure leaves the bank unchanged.
  const int32_t rc = sndpreparepatch(span);
  if (rc < 0) {
    *index = -1;
    return rc;
  }
  *free = span;
  *index = static_cast<int32_t>(free - s->patches.begin());
  storeentry(*s, static_cast<size_t>(*index), -1);
  return 0;
}

int32_t sndaddpatchself(int32_t handle, int32_t* index, void* patch, size_t size) {
  return sndaddpatch(handle, index, patch, size, patch, size);
}

int32_t sndremovepatch(int32_t handle, int32_t index) {
  if (!sndisopen()) return -10;
  BankSlot* s = slotof(handle);
  if (s == nullptr || index < 0 || static_cast<size_t>(index) >= s->patches.size()) return -8;
  stopvoices(handle, index);
  PatchSpan& p = s->patches[static_cast<size_t>(index)];
  // Removing an entry that is already empty skips this and still answers 0.
  if (p.image != nullptr) sndunpreparepatch(p);
  p = PatchSpan{};
  storeentry(*s, static_cast<size_t>(index), 0);
  return 0;
}

// With these defaults alone sndplayfx answers -8, since bank 255 is beyond the 10 slots; the
// caller must set bank and patch.
int32_t sndinitfxparams(EffectParams* params) {
  if (params == nullptr) return -8;
  *params = EffectParams{-1, 255, 60, 127, 64, 127, 64, 127, 0, 0, 0};
  return 0;
}

int32_t sndplayfx(const EffectParams* params) {
  if (!sndisopen()) return -10;
  if (params == nullptr) return -8;
  const BankSlot* s = slotof(params->bank);
  if (s == nullptr || params->patch < 0 || static_cast<size_t>(params->patch) >= s->patches.size()) return -8;
  const PatchSpan& p = s->patches[static_cast<size_t>(params->patch)];
  if (p.image == nullptr) return -8;
  return sndstartpatchspan(p, *params);
}

int32_t sndstartpatch(const void* patch, const EffectParams* request) {
  if (!sndisopen()) return -10;
  if (patch == nullptr || request == nullptr) return -8;
  int32_t bank = -1, index = -1;
  const PatchSpan span = spanof(patch, &bank, &index);
  if (span.image == nullptr) return -7;
  // A registered patch's voices carry its bank and index, so that releasing
  // the bank or removing the patch stops them before its memory goes.
  EffectParams r = *request;
  if (bank >= 0) {
    r.bank = static_cast<uint8_t>(bank);
    r.patch = index;
  } else {
    // 255 matches no slot, so releasing a bank does not stop these voices, whatever bank the
    // request named.
    r.bank = 255;
  }
  return sndstartpatchspan(span, r);
}

int32_t sndpatchinfo(const void* patch, AudioHeaderInfo* out) {
  if (patch == nullptr || out == nullptr) return -8;
  int32_t bank = -1, index = -1;
  const PatchSpan span = spanof(patch, &bank, &index);
  if (span.image == nullptr) return -7;
  return sndpatchinfospan(span, out);
}

void* sndbankimage(int32_t handle) {
  const BankSlot* s = slotof(handle);
  return s != nullptr ? s->image : nullptr;
}

int32_t sndbankentries(int32_t handle) {
  const BankSlot* s = slotof(handle);
  return s != nullptr ? static_cast<int32_t>(s->patches.size()) : 0;
}

// Returns a copy of the span, which later moves or removals do not update.
PatchSpan sndbankpatch(int32_t handle, int32_t index) {
  const BankSlot* s = slotof(handle);
  if (s == nullptr || index < 0 || static_cast<size_t>(index) >= s->patches.size()) return PatchSpan{};
  return s->patches[static_cast<size_t>(index)];
}

// Unlike a release, this leaves the entries in the images as they stand.
void sndresetbanks() {
  slots = {};
  sndresetpatches();
}
