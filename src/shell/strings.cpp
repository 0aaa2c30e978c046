/*
 * Holds the loaded string files in a few slots and answers look-ups from them. A slot is filled
 * from a resource row or from a copied image, and both paths set the same view of the bytes and
 * count its entries once. STRGet relies on that view and count, and STRLookup checks each offset
 * against them before giving out a pointer into the slot's bytes.
 */
#include "shell/strings.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "cmn/memory.h"
#include "shell/config.h"
#include "shell/resfile.h"
#include "shell/rfload.h"

namespace {

// The image views either block or copy, so it is valid just as long as that owner is. A slot
// loaded by row leaves copy empty, and one filled from an image leaves block null.
struct StringSlot {
  void* block = nullptr;       // a file loaded by row (a named block)
  std::vector<uint8_t> copy;   // or a file image handed in
  std::span<const uint8_t> image;  // the slot's file; empty when the slot is empty
  int32_t count = 0;
};

StringSlot g_slots[kSTRSlotCount];
std::atomic<uint32_t> g_placeholders{0};

// The caller must have checked that the entry lies inside the image. The signed result makes
// 0x8000 and above negative, which the callers reject as offsets.
int16_t entry_offset(std::span<const uint8_t> image, size_t n) {
  size_t at = 4 * n;
  return static_cast<int16_t>(static_cast<uint16_t>(image[at] | (image[at + 1] << 8)));
}

bool slot_ok(int32_t slot) { return slot >= 0 && slot < kSTRSlotCount; }

}  // namespace

int32_t STRTableCount(std::span<const uint8_t> image) {
  // Strings lie after the entries, so the table ends at the lowest offset of
  // a string seen so far (or at the end of the file).
  size_t limit = image.size();
  size_t n = 0;
  while (4 * (n + 1) <= limit) {
    int32_t off = entry_offset(image, n);
    // An offset that points back into the entries already read, or past the limit, doesn't move
    // the limit. In a 40-byte image whose entry 0 holds 12, the limit drops to 12 and the count
    // ends at 3, whatever usable larger offsets follow.
    if (off >= static_cast<int32_t>(4 * (n + 1)) && static_cast<size_t>(off) < limit) limit = static_cast<size_t>(off);
    ++n;
  }
  return static_cast<int32_t>(n);
}

const char* STRLookup(std::span<const uint8_t> image, int32_t count, int32_t n) {
  if (n < 0 || n >= count || 4 * static_cast<size_t>(n) + 4 > image.size()) return nullptr;
  int32_t off = entry_offset(image, static_cast<size_t>(n));
  // Comparing with the table's size also rejects negative offsets.
  if (off < 4 * count || static_cast<size_t>(off) >= image.size()) return nullptr;
  const uint8_t* text = image.data() + off;
  if (!std::memchr(text, 0, image.size() - static_cast<size_t>(off))) return nullptr;
  return reinterpret_cast<const char*>(text);
}

int32_t STRFrontFile(int32_t language) {
  // Indexed by language setting, whose order differs from that of the file numbers: setting 1 is
  // Swedish, file 3.
  static constexpr int32_t kFiles[4] = {STRFILE_FRONT_ENG, STRFILE_FRONT_SWE, STRFILE_FRONT_GER, STRFILE_FRONT_FIN};
  return language >= 0 && language < 4 ? kFiles[language] : STRFILE_FRONT_ENG;
}

// Works because the game files repeat the front-end order four numbers later: Swedish 3 + 4 = 7.
int32_t STRGameFile(int32_t language) { return STRFrontFile(language) + STRFILE_GAME_ENG; }

void STRFreeTable(int32_t slot) {
  if (!slot_ok(slot)) return;
  StringSlot& s = g_slots[slot];
  // The block must be freed before the reset below forgets its pointer.
  if (s.block) freeblock(s.block);
  s = StringSlot{};
}

int32_t STRSetTable(int32_t slot, std::span<const uint8_t> image) {
  if (!slot_ok(slot)) return -1;
  // The old contents go first, so image must not be a view of this slot's own bytes.
  STRFreeTable(slot);
  StringSlot& s = g_slots[slot];
  s.copy.assign(image.begin(), image.end());
  s.image = s.copy;
  s.count = STRTableCount(s.image);
  return 0;
}

int32_t STRLoadTable(int32_t slot, int32_t file) {
  if (!slot_ok(slot) || file < 0 || file >= kSTRFileCount) return -1;
  STRFreeTable(slot);
  void* block = RFLoadById(kSTRFirstRow + file, MEM_VMM);
  if (!block) return -1;
  StringSlot& s = g_slots[slot];
  s.block = block;
  // The view covers the block's size, which is the bound for the look-ups.
  s.image = std::span(static_cast<const uint8_t*>(block), static_cast<size_t>(blocksize(block)));
  s.count = STRTableCount(s.image);
  return 0;
}

// The pointer leads into the slot's file, so it must not be kept after the slot is freed or
// refilled.
const char* STRGet(int32_t slot, int32_t n) {
  const char* text = slot_ok(slot) && !g_slots[slot].image.empty()
                         ? STRLookup(g_slots[slot].image, g_slots[slot].count, n)
                         : nullptr;
  if (text != nullptr) return text;
  g_placeholders.fetch_add(1, std::memory_order_relaxed);
  return kSTRPlaceholder;
}

uint32_t STRPlaceholderAnswers() { return g_placeholders.load(std::memory_order_relaxed); }
void STRResetPlaceholderAnswers() { g_placeholders.store(0, std::memory_order_relaxed); }

int32_t STRCount(int32_t slot) { return slot_ok(slot) ? g_slots[slot].count : 0; }

char STRLangCode(int32_t position) {
  // Positions none, centre, left wing, right wing, defence, goalie in
  // English, Swedish, German and Finnish.
  static constexpr char kCodes[] = "xCLRDGxCVHFMxCLRVTxKVOPM";
  if (position < 0 || position > 5) return 'x';
  int32_t lang = gSettings.language;
  if (lang < 0 || lang > 3) lang = 0;
  // Six letters per language: German (2) and position 3 give index 15, 'R'.
  return kCodes[lang * 6 + position];
}

// The product is made in 64 bits to avoid overflow; 200 pounds give 90.
int32_t STRPoundsToKg(int32_t pounds) { return static_cast<int32_t>(int64_t{pounds} * 454 / 1000); }

int32_t STRInchesToCm(int32_t inches) { return static_cast<int32_t>(int64_t{inches} * 254 / 100); }
