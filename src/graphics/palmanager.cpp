// Palette ranges, bank histograms, the range build and the bank remaps.
#include "graphics/palmanager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/palblend.h"
#include "graphics/palette.h"
#include "graphics/pixelio.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

// Gives palette ranges their colours from the pixel counts of shape banks and rewrites the banks'
// pixels to match. Banks and fixed colours are hung on a range as histograms; a build merges their
// colours to fit the range, assigns them to entries, remaps the banks and frees the histograms.
// Once a range is built, a bank added to it is remapped at once. Every remap goes through the
// shared shaperemaptable, and colour matching depends on paletteinuse and inversetable as they
// stand at that moment. PAInit comes first, then defining and selecting a range, then adding
// banks, then building.
PaletteRange paletteranges[PA_MAXRANGES];
PaletteManagerState palettemanager;

namespace {

constexpr uint32_t kHistFlags = MEM_VMM;
// The assignment of colours and the in-use flags set in this file pass over this entry, even when
// a range covers it.
constexpr int32_t kOutOfUse = 127;

// The colours of every range, gathered by the build into one list.
struct MegaHist {
  // The first n elements of each array are live. distance and nearest are filled by reduce;
  // nearest is an index into this same list, so it has to be corrected whenever an element is
  // removed.
  int32_t n = 0;
  uint32_t colours[PA_MEGACOLOURS] = {};
  int32_t weights[PA_MEGACOLOURS] = {};
  int32_t distance[PA_MEGACOLOURS] = {};
  int32_t nearest[PA_MEGACOLOURS] = {};
};

// A failed PADefineRange returns -1 and PAClearRange selects -1; both are turned away here.
bool validrange(int32_t range) { return range >= 0 && range < palettemanager.rangecount; }

uint32_t rgbword(const uint8_t* rgb) {
  return static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

void putrgb(uint32_t word, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(word >> 16);
  rgb[1] = static_cast<uint8_t>(word >> 8);
  rgb[2] = static_cast<uint8_t>(word);
}

void copyname(char* to, const char* name) {
  // A name of eight or more characters fills the field with no terminator, so readers must stop at
  // 8 bytes.
  std::memset(to, 0, 8);
  if (name != nullptr) std::memcpy(to, name, strnlen(name, 8));
}

// The weighted distance, stopping once it reaches `best`.
int32_t colourdistance(uint32_t a, uint32_t b, int32_t best) {
  const int32_t dr = static_cast<int32_t>((a >> 16) & 0xFF) - static_cast<int32_t>((b >> 16) & 0xFF);
  // Red counts double, green triple and blue once: 0x000000 against 0x0A0A0A gives 200 + 300 + 100
  // = 600. The largest possible result is 390150, far from overflow.
  int32_t d = 2 * dr * dr;
  // A partial sum returned here is already at least best, so callers must test with a strict
  // less-than and must not store a rejected value as a distance.
  if (d >= best) return d;
  const int32_t dg = static_cast<int32_t>((a >> 8) & 0xFF) - static_cast<int32_t>((b >> 8) & 0xFF);
  d += 3 * dg * dg;
  if (d >= best) return d;
  const int32_t db = static_cast<int32_t>(a & 0xFF) - static_cast<int32_t>(b & 0xFF);
  return d + db * db;
}

constexpr int32_t kFarthest = 0x7FFFFFFF;

// The nearest other colour of entry i (the first of equals).
void findnearest(MegaHist& m, int32_t i) {
  // With a single colour in the list nearest stays -1. reduce uses it as an index only while two
  // or more colours remain.
  int32_t best = kFarthest, at = -1;
  for (int32_t j = 0; j < m.n; ++j) {
    if (j == i) continue;
    const int32_t d = colourdistance(m.colours[i], m.colours[j], best);
    if (d < best) best = d, at = j;
  }
  m.distance[i] = best;
  m.nearest[i] = at;
}

// Entries of a histogram that a remap of its bank takes: first..first +
// number - 1, never 255 (transparent), nor 254 with PAF_KEEP254.
int32_t takenend(int32_t first, int32_t number, uint32_t flags) {
  // For first 0 and number 256 the end is 255, or 254 with PAF_KEEP254. An end already at 254 or
  // lower is not changed.
  int32_t end = std::min(first + number, 256);
  if (end == 256) --end;
  if (end == 255 && (flags & PAF_KEEP254)) --end;
  return end;
}

// Adds a histogram's colours to the list. A full list gives a new colour's
// count to its nearest listed colour.
void addhisttomega(MegaHist& m, const PaHist& h) {
  const int32_t end = takenend(h.first, h.number, h.flags);
  // Starting at 0 is harmless because newhist marks only first..first + number - 1 as used.
  // Colours without a pixel are skipped so that they take no entry of the range.
  for (int32_t i = 0; i < end; ++i) {
    if (h.counts[i] == 0 || h.used[i] == 0) continue;
    const uint32_t c = h.colours[i];
    int32_t at = 0;
    while (at < m.n && m.colours[at] != c) ++at;
    if (at == m.n && m.n == PA_MEGACOLOURS) {
      // Any distance beats the starting value, so this search always leaves at on a listed colour
      // and the append below cannot run past the arrays.
      int32_t best = kFarthest;
      for (int32_t j = 0; j < m.n; ++j) {
        const int32_t d = colourdistance(c, m.colours[j], best);
        if (d < best) best = d, at = j;
      }
    }
    if (at == m.n) {
      m.colours[m.n] = c;
      m.weights[m.n++] = 0;
    }
    m.weights[at] += h.counts[i];
  }
}

// Merges the closest colours until `target` remain.
void reduce(MegaHist& m, int32_t target) {
  // This first pass compares every pair of colours, which is slow for a long list, so system tasks
  // are serviced between entries.
  for (int32_t i = 0; i < m.n; ++i) {
    findnearest(m, i);
    servicesystemtasks(0);
  }
  while (m.n > target && m.n > 1) {
    // The closest pair shares one distance and the strict comparison keeps the lower index, so the
    // earlier colour of the pair is removed. If 0 and 4 are closest, 0 goes and 4 keeps its colour
    // unchanged.
    int32_t victim = 0;
    for (int32_t i = 1; i < m.n; ++i) {
      if (m.distance[i] < m.distance[victim]) victim = i;
    }
    // The count must be handed over before the shift below, while nearest still refers to the old
    // positions.
    m.weights[m.nearest[victim]] += m.weights[victim];
    for (int32_t i = victim; i + 1 < m.n; ++i) {
      m.colours[i] = m.colours[i + 1];
      m.weights[i] = m.weights[i + 1];
      m.distance[i] = m.distance[i + 1];
      m.nearest[i] = m.nearest[i + 1];
    }
    --m.n;
    // Only entries that pointed at the removed colour need a new search; for the others the
    // nearest colour is still present. With victim 3, a nearest of 5 becomes 4, 2 stays, and 3 is
    // searched again.
    for (int32_t i = 0; i < m.n; ++i) {
      if (m.nearest[i] == victim) {
        findnearest(m, i);
      } else if (m.nearest[i] > victim) {
        --m.nearest[i];
      }
    }
  }
}

// Remaps every 8-bit shape of the bank through the remap table, the last
// shape first.
void remapbankshapes(uint8_t* bank) {
  // Pixels are changed in place, so the same table must not be applied twice: with 5 to 9 and 9 to
  // 2, a second pass would turn the former 5s into 2s.
  if (bank == nullptr) return;
  for (int32_t i = numshapes(bank) - 1; i >= 0; --i) {
    uint8_t* shape = getshape(bank, static_cast<uint32_t>(i));
    if (shape == nullptr || shapetype(shape) != palettemanager.shapetype) continue;
    const int32_t w = shapewidth(shape), h = shapeheight(shape);
    if (w > 0 && h > 0) remapbytes(shapepixels(shape), shaperemaptable, w * h);
  }
}

// The remap table is scratch for every remap and goes back whole.
struct RemapTableScratch {
  uint8_t saved[256];
  RemapTableScratch() {
    std::memcpy(saved, shaperemaptable, sizeof saved);
    // Starting from identity lets pixel values that a remap does not set, such as 255, come
    // through unchanged.
    for (int32_t i = 0; i < 256; ++i) shaperemaptable[i] = static_cast<uint8_t>(i);
  }
  ~RemapTableScratch() { std::memcpy(shaperemaptable, saved, sizeof saved); }
  RemapTableScratch(const RemapTableScratch&) = delete;
  RemapTableScratch& operator=(const RemapTableScratch&) = delete;
};

// Entries of a bank's own palette a remap maps.
int32_t ownpalcount(uint32_t flags) {
  // PAF_KEEP248 wins when both flags are set. Values from the returned count upward keep their
  // identity mapping.
  if (flags & PAF_KEEP248) return 248;
  if (flags & PAF_KEEP254) return 254;
  return 255;
}

void attach(PaletteRange& r, PaHist* h) {
  // Appending keeps registration order, which is the order in which colours enter the build's list
  // and so influences the entries they get.
  PaHist** at = &r.histograms;
  while (*at != nullptr) at = &(*at)->next;
  *at = h;
  r.needsbuild = 1;
}

PaHist* newhist(const char* name, uint32_t flags, int32_t first, int32_t number) {
  void* block = allocblock("HIST", static_cast<int32_t>(sizeof(PaHist)), kHistFlags);
  if (block == nullptr) return nullptr;
  auto* h = new (block) PaHist;
  copyname(h->name, name);
  h->colours[255] = 0xFF000000u;
  h->flags = flags;
  // first is clamped before number so that the upper bound below cannot be negative. First 250
  // with number 20 leaves 6 entries.
  h->first = std::clamp(first, 0, 256);
  h->number = std::clamp(number, 0, 256 - h->first);
  for (int32_t i = h->first; i < h->first + h->number; ++i) h->used[i] = 1;
  return h;
}

void freehists(PaletteRange& r) {
  // The head moves on before its block is freed, and the range ends with an empty chain.
  while (PaHist* h = r.histograms) {
    r.histograms = h->next;
    freeblock(h);
  }
}

// Assigns the reduced colours to the range and sets the in-use flags:
// out of use below and above it and at entry 127.
void assigncolours(PaletteRange& r, const MegaHist& m) {
  const int32_t end = r.first + r.count;
  // Clearing all flags confines the matching that follows to this range's own entries.
  for (int32_t i = 0; i < 256; ++i) paletteinuse[i] = 0;
  int32_t next = 0;
  for (int32_t e = r.first; e < end; ++e) {
    // Entry 127 is skipped without using up a colour: eight colours in a range from 120 go to
    // 120..126 and 128. Entries left when the colours run out stay out of use and keep their old
    // values.
    if (e == kOutOfUse || next >= m.n) continue;
    r.colours[e] = m.colours[next++] & 0xFFFFFF;
    paletteinuse[e] = 1;
  }
  if (r.first != 0) return;
  // The darkest colour moves to the place of the colour entry 0 held, and
  // entry 0 becomes black.
  int32_t darkest = -1, least = 0x7FFFFFFF;
  for (int32_t e = 0; e < end; ++e) {
    if (e == kOutOfUse || paletteinuse[e] == 0) continue;
    const uint32_t c = r.colours[e];
    const auto sum = static_cast<int32_t>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
    if (sum < least) least = sum, darkest = e;
  }
  // The darkest entry takes entry 0's colour and its own colour is given up for black. If entry 0
  // holds 0x404040 and entry 5 is darkest, 5 becomes 0x404040 and 0 becomes 0. When entry 0 is
  // itself darkest, or no colour was assigned, only the black is written.
  if (darkest > 0) r.colours[darkest] = r.colours[0];
  r.colours[0] = 0;
}

}  // namespace

void PAInit() {
  for (PaletteRange& r : paletteranges) {
    // The chain has to be freed before the range is overwritten, or its blocks would be lost.
    freehists(r);
    r = PaletteRange{};
  }
  palettemanager = PaletteManagerState{};
  palettemanager.current = 0;
  palettemanager.level = 0xC000;
  palettemanager.shapetype = SHAPE_8;
  resetfade();
}

void PAShutdown() {}

int32_t PADefineRange(const char* name, int32_t first, int32_t last) {
  // last is inclusive, so 16..31 makes a range of 16 entries. The returned id is also the range's
  // bit number in masks. Overlap with other ranges is not checked.
  if (first < 0 || last > 255 || last < first || palettemanager.rangecount >= PA_MAXRANGES) return -1;
  const int32_t id = palettemanager.rangecount++;
  PaletteRange& r = paletteranges[id];
  freehists(r);
  r = PaletteRange{};
  copyname(r.name, name);
  r.first = first;
  r.count = last - first + 1;
  return id;
}

void PASelectRange(int32_t range) {
  palettemanager.current = range;
  // Selecting drops all flags, so PASetFlags and PAUseShapePal have to come after it and before
  // PAAddBank.
  palettemanager.flags = 0;
}

void PAClearRange() {
  palettemanager.current = -1;
  std::memset(palettemanager.source, 0, sizeof palettemanager.source);
  palettemanager.flags = 0;
}

void PAUseShapePal(const uint8_t* paletteshape) {
  if (paletteshape == nullptr) return;
  // The colours run from header byte 16; never read past the block that
  // holds the shape.
  size_t bytes = sizeof palettemanager.source;
  // If only 300 bytes follow the header in the block, 300 are copied and the rest of the source
  // palette stays black. When no block is found the full size is copied, so such a shape must
  // carry all of it.
  if (const MemBlock* node = findblockanywhere(paletteshape)) {
    const auto* end = static_cast<const uint8_t*>(blockaddress(node)) + blocknodesize(node);
    const ptrdiff_t room = end - (paletteshape + SHAPE_HEADER);
    bytes = room <= 0 ? 0 : std::min(bytes, static_cast<size_t>(room));
  }
  std::memset(palettemanager.source, 0, sizeof palettemanager.source);
  std::memcpy(palettemanager.source, paletteshape + SHAPE_HEADER, bytes);
  palettemanager.flags |= PAF_SOURCEPAL;
}

void PAAddBank(uint8_t* bank) {
  const int32_t range = palettemanager.current;
  if (!validrange(range) || bank == nullptr) return;
  // Before the build a bank only contributes its colours, and its pixels change later; afterwards
  // the colours are settled and its pixels are matched immediately.
  if (paletteranges[range].flags & PAR_BUILT) {
    PARemapBankOwnPal(range, bank, palettemanager.flags);
  } else {
    PARegisterBank("ADD", range, bank, palettemanager.flags);
  }
}

void PAForgetBank(const uint8_t* bank) {
  // Histograms keep the bare bank pointer and a build writes through it, so a bank must be
  // forgotten before its memory goes away. Its colours then no longer count in the build.
  if (bank == nullptr) return;
  for (PaletteRange& r : paletteranges) {
    // Walking the links rather than the nodes lets the first histogram be removed like any other.
    // After a removal the link already leads to the next one.
    PaHist** at = &r.histograms;
    while (PaHist* h = *at) {
      if (h->bank != bank) {
        at = &h->next;
        continue;
      }
      *at = h->next;
      freeblock(h);
    }
  }
}

void PARegisterBank(const char* name, int32_t range, uint8_t* bank, uint32_t flags) {
  uint8_t palette[768];
  if (flags & PAF_SOURCEPAL) {
    std::memcpy(palette, palettemanager.source, sizeof palette);
  } else {
    PAGetShapefilePal(bank, palette);
  }
  PAAddBankHist(name, range, bank, palette, 0, 256, flags);
}

void PAAddBankHist(const char* name, int32_t range, uint8_t* bank, const uint8_t* palette, int32_t first,
                   int32_t number, uint32_t flags) {
  if (!validrange(range) || palette == nullptr) return;
  PaHist* h = newhist(name, flags, first, number);
  if (h == nullptr) return;
  // The palette is indexed from entry 0 whatever first is, so it must hold 255 triples. Entry 255
  // keeps the word set by newhist.
  for (int32_t i = 0; i < 255; ++i) h->colours[i] = rgbword(palette + 3 * i);
  h->bank = bank;
  if (bank != nullptr) {
    for (int32_t i = 0; i < numshapes(bank); ++i) {
      const uint8_t* shape = getshape(bank, static_cast<uint32_t>(i));
      if (shape == nullptr || shapetype(shape) != palettemanager.shapetype) continue;
      const int32_t w = shapewidth(shape), ht = shapeheight(shape);
      const uint8_t* p = shapepixels(shape);
      for (int32_t k = 0; w > 0 && ht > 0 && k < w * ht; ++k) h->counts[p[k]]++;
    }
  }
  attach(paletteranges[range], h);
  servicesystemtasks(0);
}

void PAAddFixedColours(const char* name, int32_t range, int32_t number, const uint8_t* colours, uint32_t flags) {
  if (!validrange(range) || colours == nullptr) return;
  number = std::clamp(number, 0, 255);
  PaHist* h = newhist(name, flags, 0, number);
  if (h == nullptr) return;
  for (int32_t i = 0; i < number; ++i) {
    h->colours[i] = rgbword(colours + 3 * i);
    // A count of 1 is needed because the build ignores colours with no pixels.
    h->counts[i] = 1;
  }
  attach(paletteranges[range], h);
}

void PASetRangeColours(int32_t range, const uint8_t* colours) {
  if (!validrange(range) || colours == nullptr) return;
  PaletteRange& r = paletteranges[range];
  // The input is packed, with its first triple for the range's first entry, unlike PAGetRangeRGB,
  // which writes at absolute palette positions.
  for (int32_t i = 0; i < r.count; ++i) r.colours[r.first + i] = rgbword(colours + 3 * i);
  // Keeps a later build from replacing these colours. Registering another bank or fixed colours
  // sets the mark again.
  r.needsbuild = 0;
}

void PAGetShapefilePal(uint8_t* bank, uint8_t* out) {
  std::memset(out, 0, 768);
  if (bank == nullptr) return;
  for (int32_t i = 0; i < numshapes(bank); ++i) {
    const uint8_t* shape = getshape(bank, static_cast<uint32_t>(i));
    if (shape == nullptr || (shape[0] != CLUT_RGB8 && shape[0] != CLUT_RGB6)) continue;
    // Count and first entry are 16-bit values stored low byte first.
    const int32_t count = static_cast<int32_t>(shape[8] | shape[9] << 8);
    const int32_t first = static_cast<int32_t>(shape[10] | shape[11] << 8);
    if (first >= 256) return;
    // First 200 with count 100 copies 56 triples. Below, the room in the block is rounded down to
    // whole triples, and a result of zero or less copies nothing.
    int32_t n = std::min(count, 256 - first);
    // Never past the block that holds the bank.
    if (const MemBlock* node = findblockanywhere(shape)) {
      const auto* end = static_cast<const uint8_t*>(blockaddress(node)) + blocknodesize(node);
      n = static_cast<int32_t>(std::min<ptrdiff_t>(n, (end - (shape + SHAPE_HEADER)) / 3));
    }
    if (n > 0) std::memcpy(out + 3 * first, shape + SHAPE_HEADER, 3 * static_cast<size_t>(n));
    // The first palette shape found decides; later ones in the bank are not looked at.
    return;
  }
}

void PABuildRanges() {
  // Each build replaces the inverse map, so afterwards the map is that of the last range actually
  // built.
  for (int32_t r = 0; r < palettemanager.rangecount; ++r) PABuildRange(r);
}

void PABuildRange(int32_t range) {
  servicesystemtasks(0);
  if (!validrange(range)) return;
  PaletteRange& r = paletteranges[range];
  if (r.needsbuild == 0) return;
  void* block = allocblock("MEGAHIST", static_cast<int32_t>(sizeof(MegaHist)), kHistFlags);
  // needsbuild stays set when memory is short, so a later call can try again.
  if (block == nullptr) return;
  auto* mega = new (block) MegaHist;
  for (const PaHist* h = r.histograms; h != nullptr; h = h->next) addhisttomega(*mega, *h);
  // A range with no more colours than it has entries is built as well, only
  // without merging: its banks still need their pixels moved to its entries.
  if (mega->n > r.count) reduce(*mega, r.count);
  // This must come before the inverse map is made, since the map takes in only entries whose
  // in-use flag is set.
  assigncolours(r, *mega);
  uint32_t words[256] = {};
  for (int32_t i = 0; i < 256; ++i) words[i] = 0xFF000000u | r.colours[i];
  freeinversetable();
  inversetable = buildinversetable(words);
  for (const PaHist* h = r.histograms; h != nullptr; h = h->next) {
    if (h->bank != nullptr) PARemapBank(h->colours, h->bank, h->first, h->number, h->flags);
    servicesystemtasks(0);
  }
  // The histograms describe pixels as they were before the remap, so they must not serve a second
  // build.
  freehists(r);
  r.flags |= PAR_BUILT;
  r.needsbuild = 0;
  freeblock(block);
  // These wider flags affect direct searches and maps built from now on. The map just made still
  // holds this range's entries alone.
  for (int32_t i = 0; i < 256; ++i) paletteinuse[i] = (i == kOutOfUse || (i >= 240 && i <= 251)) ? 0 : 1;
}

void PARemapBank(const uint32_t* colours, uint8_t* bank, int32_t first, int32_t number, uint32_t flags) {
  if (colours == nullptr || bank == nullptr) return;
  first = std::clamp(first, 0, 256);
  const int32_t end = takenend(first, number, flags);
  RemapTableScratch scratch;
  // With nothing to take, the table stays identity and the pixels keep their values. Otherwise the
  // colours are packed from first, as rgbtoremap expects.
  if (end > first) {
    uint8_t rgb[768];
    for (int32_t i = first; i < end; ++i) putrgb(colours[i], rgb + 3 * (i - first));
    rgbtoremap(first, end - first, rgb);
  }
  remapbankshapes(bank);
}

void PARemapBankOwnPal(int32_t /*range*/, uint8_t* bank, uint32_t flags) {
  if (bank == nullptr) return;
  uint8_t palette[768];
  if (flags & PAF_SOURCEPAL) {
    std::memcpy(palette, palettemanager.source, sizeof palette);
  } else {
    PAGetShapefilePal(bank, palette);
  }
  RemapTableScratch scratch;
  // Matching uses the inverse map and flags current at the call, so the wanted colours must have
  // been built or selected beforehand.
  rgbtoremap(0, ownpalcount(flags), palette);
  remapbankshapes(bank);
}

void PARemapShape(uint8_t* shape, const uint8_t* palette, uint32_t flags) {
  if (shape == nullptr || palette == nullptr || shapetype(shape) != palettemanager.shapetype) return;
  RemapTableScratch scratch;
  rgbtoremap(0, ownpalcount(flags), palette);
  const int32_t w = shapewidth(shape), h = shapeheight(shape);
  if (w > 0 && h > 0) remapbytes(shapepixels(shape), shaperemaptable, w * h);
}

void PAMapBankToRange(int32_t range, uint8_t* bank, int32_t start) {
  if (!validrange(range) || bank == nullptr) return;
  const PaletteRange& r = paletteranges[range];
  RemapTableScratch scratch;
  for (int32_t i = 0; i < r.count; ++i) {
    // Mapping goes by position, with no colour matching: for start 32 and a range at 64, pixel 32
    // becomes 64 and 33 becomes 65. Pixels outside the span are left alone.
    if (start + i >= 0 && start + i < 256) shaperemaptable[start + i] = static_cast<uint8_t>(r.first + i);
  }
  remapbankshapes(bank);
}

void PARemapBankToMask(uint8_t* bank) {
  if (bank == nullptr) return;
  // Matching against the mask's ranges alone: their entries in use, a map
  // of their colours; the engine's flags and map are put back after.
  uint8_t gathered[768];
  PAGatherMask(palettemanager.mask, gathered);
  uint8_t inuse[256];
  std::memcpy(inuse, paletteinuse, sizeof inuse);
  for (int32_t i = 0; i < 256; ++i) paletteinuse[i] = 0;
  for (int32_t r = 0; r < palettemanager.rangecount; ++r) {
    if ((palettemanager.mask & (1u << r)) == 0) continue;
    for (int32_t i = 0; i < paletteranges[r].count; ++i) {
      const int32_t e = paletteranges[r].first + i;
      if (e != kOutOfUse) paletteinuse[e] = 1;
    }
  }
  // The engine's map is set aside, not freed, because rgbtoremap reads the global pointer and the
  // temporary map has to stand in for it.
  uint8_t* saved = inversetable;
  inversetable = buildinversetablergb(gathered);
  uint8_t palette[768];
  PAGetShapefilePal(bank, palette);
  {
    RemapTableScratch scratch;
    rgbtoremap(0, ownpalcount(palettemanager.flags), palette);
    remapbankshapes(bank);
  }
  if (inversetable != nullptr) freeblock(inversetable);
  inversetable = saved;
  std::memcpy(paletteinuse, inuse, sizeof inuse);
}

void PAGetRangeRGB(int32_t range, uint8_t* out) {
  if (!validrange(range) || out == nullptr) return;
  const PaletteRange& r = paletteranges[range];
  // Triples land at their absolute entries, so out needs room up to the range's last entry, and
  // anything outside the range is left as it was.
  for (int32_t i = r.first; i < r.first + r.count; ++i) putrgb(r.colours[i], out + 3 * i);
}

void PAGetRangeRGBClear(int32_t range, uint8_t* out) {
  if (out == nullptr) return;
  std::memset(out, 0, 768);
  PAGetRangeRGB(range, out);
}

void PAGatherMask(uint32_t mask, uint8_t* out) {
  if (out == nullptr) return;
  std::memset(out, 0, 768);
  for (int32_t r = 0; r < palettemanager.rangecount; ++r) {
    // Where ranges overlap, the one with the higher id is written last and wins.
    if (mask & (1u << r)) PAGetRangeRGB(r, out);
  }
}

void PAUploadMask(uint32_t mask) {
  uint8_t gathered[768];
  PAGatherMask(mask, gathered);
  // The palette itself is not written here. Later matching is narrowed to the mask's entries, and
  // the flags must be ready before the new map is built.
  for (int32_t i = 0; i < 256; ++i) paletteinuse[i] = 0;
  for (int32_t r = 0; r < palettemanager.rangecount; ++r) {
    if ((mask & (1u << r)) == 0) continue;
    for (int32_t i = 0; i < paletteranges[r].count; ++i) {
      const int32_t e = paletteranges[r].first + i;
      if (e != kOutOfUse) paletteinuse[e] = 1;
    }
  }
  freeinversetable();
  inversetable = buildinversetablergb(gathered);
}

void PASetMask(uint32_t mask) { palettemanager.mask = mask; }
void PASetFlags(uint32_t bits) { palettemanager.flags |= bits; }
void PAClearFlags(uint32_t bits) { palettemanager.flags &= ~bits; }

namespace {

// One square of the current window in the pixel value of the window's
// depth, inside its clip rectangle.
void fillsquare(int32_t x0, int32_t y0, int32_t size, uint32_t value) {
  const WIND& w = currentwindow;
  // Depth 15 needs its own case because 15 / 8 would give one byte. Depths below 8 give zero and
  // draw nothing.
  const int32_t bytes = w.depth == 15 ? 2 : w.depth / 8;
  if (w.pixelbase == nullptr || bytes < 1) return;
  for (int32_t y = std::max(y0, w.clipy0); y < std::min(y0 + size, w.clipy1); ++y) {
    for (int32_t x = std::max(x0, w.clipx0); x < std::min(x0 + size, w.clipx1); ++x) {
      uint8_t* p = w.pixelbase + w.rowtable[y] + w.columntable[x];
      switch (bytes) {
        case 1: *p = static_cast<uint8_t>(value); break;
        case 2: st16(p, value); break;
        case 3: p[0] = static_cast<uint8_t>(value), p[1] = static_cast<uint8_t>(value >> 8),
                p[2] = static_cast<uint8_t>(value >> 16); break;
        default: st32(p, value); break;
      }
    }
  }
}

}  // namespace

void PAShowPalette() {
  WindowState saved;
  // Drawing goes through the current window, which setfrontpage changes, so the caller's window is
  // put back at the end.
  savewindowstate(&saved);
  setfrontpage();
  for (int32_t i = 0; i < 256; ++i) {
    // At 8 bits or fewer the index is written directly; rgbtopixel would match the colour and
    // could show a different entry. Index 37 lands in column 5, row 2, at (80, 32).
    const uint32_t value = currentwindow.depth <= 8 ? static_cast<uint32_t>(i) : rgbtopixel(currentpalette[i]);
    fillsquare((i & 15) * 16, (i >> 4) * 16, 16, value);
  }
  restorewindowstate(&saved);
}
