// The speech library: generator, registration of event tables and banks,
// phrase selection and commit.
#include "sound/talk.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

// ---- bounded little-endian reads over a registered block ----

template <class T>
T rd(std::span<const uint8_t> b, size_t at) {
  // A read past the end of the block gives 0 instead of failing. The bound is tested by
  // subtraction, so a huge offset cannot wrap, and memcpy is used because a field may sit at an
  // unaligned address.
  T v{};
  if (at <= b.size() && sizeof(T) <= b.size() - at) std::memcpy(&v, b.data() + at, sizeof(T));
  return v;
}
// Offsets come signed from the data, so a negative one fails here. Subtracting keeps the sum from
// overflowing: at 90 with len 20 in a block of 100, 20 is more than the 10 bytes left and the
// range is refused.
bool fits(std::span<const uint8_t> b, int64_t at, int64_t len) {
  return at >= 0 && len >= 0 && at <= static_cast<int64_t>(b.size()) && len <= static_cast<int64_t>(b.size()) - at;
}

struct Table {
  std::span<const uint8_t> data;
};

// One part being filled: where its bank is, its row, its candidates in the
// shared list.
struct PartState {
  int32_t slot = -1, row = -1, count = 0, first = 0, current = 0;
};

// The whole library works on one instance of this. The tables, the banks and the pending entry are
// views into the caller's memory, which has to outlive its registration.
struct Library {
  bool initialised = false;
  // Words 0..11 take the event's values once a phrase is pending; the seed, data rate and mode
  // words are read by selection and length sums.
  std::array<int32_t, kTalkWords> words{};
  std::array<uint32_t, 6> w{};
  std::array<Table, kTalkTables> tables{};
  TalkPlayFn play = nullptr;
  TalkAllocFn alloc = nullptr;
  TalkFreeFn release = nullptr;
  TalkCondFn condition = nullptr;
  TalkReportFn report = nullptr;
  // Allocated once by spchsetalloc; a slot whose data is null is free.
  TalkBankSlot* banks = nullptr;
  int32_t bankcount = 0;
  // The pending phrase.
  bool pending = false;
  std::span<const uint8_t> entry;
  std::span<const uint8_t> tablebytes;  // the table holding the entry
  int32_t phraseoffset = 0;
  int32_t phrase = -1;
  int32_t partcount = 0;
  // Scratch of the phrase being tried as well as the pending one: tryphrase overwrites parts and
  // candidates even when it then fails.
  std::array<PartState, kTalkMaxParts> parts{};
  std::array<int32_t, kTalkMaxCandidates> candidates{};
  int32_t candidatecount = 0;
  // The repeat counter.
  int32_t lastcode = -1;
  int32_t times = 0;
  // The last committed phrase, shown by spchpendingview while nothing is pending.
  TalkPendingView last{};
};
Library L;

// ---- banks ----

struct BankView {
  std::span<uint8_t> data;
  int16_t id = 0;
  int32_t tagbytes = 0, count = 0, rowsize = 0, rowcount = 0;
  bool cycle = false;
  size_t table = 8, bits = 0;  // offsets of the sample table and the availability bits
  explicit operator bool() const { return !data.empty(); }
};

// Decodes the header and checks only that the header itself fits; validbank must pass before the
// sample or bit readers follow the offsets. The low four bits of type count the tag bytes per
// sample, a non-zero rest marks a cycle bank. With 10 samples of 2 tags the bits start at 8 + 10 *
// 4 = 48.
BankView viewbank(std::span<uint8_t> data) {
  BankView v;
  if (data.size() < sizeof(TalkBankHeader)) return v;
  TalkBankHeader h;
  std::memcpy(&h, data.data(), sizeof h);
  v.id = h.bankid;
  v.tagbytes = h.type & 15;
  v.cycle = (h.type >> 4) != 0;
  v.count = h.samplecount;
  v.rowsize = h.rowsize;
  v.rowcount = h.rowcount == kTalkNoRows ? -1 : h.rowcount;
  v.bits = 8 + static_cast<size_t>(v.count) * (2 + v.tagbytes);
  v.data = data;
  return v;
}

// A sample record begins with its start as two bytes, high byte first, in units of 256 bytes: 01
// 02 is 258 * 256 = 66048.
uint32_t samplestart(const BankView& b, int32_t s) {
  const size_t at = b.table + static_cast<size_t>(s) * (2 + b.tagbytes);
  return (static_cast<uint32_t>(b.data[at]) << 8 | b.data[at + 1]) * 256u;
}
int32_t sampletag(const BankView& b, int32_t s, int32_t i) {
  if (i >= b.tagbytes) return -1;  // the bank's samples carry fewer tags
  return b.data[b.table + static_cast<size_t>(s) * (2 + b.tagbytes) + 2 + i];
}
// No length is stored: a sample runs to the start of the next, the last one to the end of the row.
// In a row of 4 units (1024 bytes) a last sample starting at 512 is 512 bytes long.
uint32_t samplelength(const BankView& b, int32_t s) {
  const uint32_t end = s + 1 < b.count ? samplestart(b, s + 1) : static_cast<uint32_t>(b.rowsize) * 256u;
  return end - samplestart(b, s);
}

// Bytes of availability bits a bank needs.
size_t bitbytes(const BankView& b) {
  // A cycle bank has its cycle-count byte and one bit per sample, so 10 samples take 1 + 2 bytes.
  // A bank with rows has a bit per sample and row, so 10 samples in 3 rows take 4 bytes.
  if (b.cycle) return 1 + (static_cast<size_t>(b.count) + 7) / 8;
  if (b.rowcount < 0) return 0;
  return (static_cast<size_t>(b.count) * static_cast<size_t>(b.rowcount) + 7) / 8;
}

// Whole bank readable, sample starts ascending and within a row.
bool validbank(const BankView& b) {
  // This has to come before the loop, which reads the sample table without bounds checks.
  if (!b || b.bits + bitbytes(b) > b.data.size()) return false;
  uint32_t prev = 0;
  for (int32_t s = 0; s < b.count; ++s) {
    const uint32_t start = samplestart(b, s);
    // Equal starts pass and give a sample of length 0. A descending start would make the unsigned
    // subtraction in samplelength wrap.
    if (start < prev || start > static_cast<uint32_t>(b.rowsize) * 256u) return false;
    prev = start;
  }
  return true;
}

bool bit(const BankView& b, size_t n) { return (b.data[b.bits + n / 8] >> (n % 8)) & 1; }

// Gives an empty view for a bad or free slot, which callers test before reading samples. The view
// is rebuilt from the slot at each call, so it follows a bank removed in between.
BankView bankat(int32_t slot) {
  if (!L.banks || slot < 0 || slot >= L.bankcount || !L.banks[slot].data) return {};
  return viewbank({L.banks[slot].data, L.banks[slot].size});
}
// With two banks of the same id the lower slot is found.
int32_t findbank(int16_t id) {
  for (int32_t s = 0; s < L.bankcount; ++s)
    if (L.banks[s].data && viewbank({L.banks[s].data, L.banks[s].size}).id == id) return s;
  return -1;
}

// Cycle bit n of a cycle bank (after the cycle-count byte).
bool cyclebit(const BankView& b, int32_t n) { return (b.data[b.bits + 1 + n / 8] >> (n % 8)) & 1; }
// The view is const but the write goes through its span into the caller's bank memory.
void setcyclebit(const BankView& b, int32_t n, bool on) {
  uint8_t& byte = b.data[b.bits + 1 + n / 8];
  byte = static_cast<uint8_t>(on ? byte | (1u << (n % 8)) : byte & ~(1u << (n % 8)));
}

// Bytes times 100 over the data rate, rounded down: 44100 bytes at a rate of 22050 give 200. The
// product is taken in 64 bits since it can exceed 32, and a rate of 0 or less gives 0 instead of a
// division by zero.
int32_t lengthms(uint32_t bytes) {
  const int32_t rate = L.words[kTalkWordRate];
  if (rate <= 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(bytes) * 100 / rate);
}

// ---- event tables ----

// Validated when registered: every offset and count that selection follows.
bool validpart(std::span<const uint8_t> t, int32_t at) {
  // A part is 8 bytes, with its tag count in byte 3, followed by one 32-bit literal mask per tag.
  // The count is bounded because tagsmatch indexes the part's tags with it.
  if (!fits(t, at, sizeof(TalkPart))) return false;
  const int8_t tags = rd<int8_t>(t, static_cast<size_t>(at) + 3);
  return tags >= 0 && tags <= kTalkMaxTags && fits(t, at, 8 + 4 * static_cast<int64_t>(tags));
}
// Offsets inside a table count from the start of the table, not from the phrase or entry that
// holds them, so the whole table is passed down.
bool validphrase(std::span<const uint8_t> t, int32_t at) {
  if (!fits(t, at, sizeof(TalkPhrase))) return false;
  const int32_t parts = rd<int32_t>(t, static_cast<size_t>(at) + 4);
  const int32_t table = rd<int32_t>(t, static_cast<size_t>(at) + 8);
  if (parts < 0) return false;
  if (parts > kTalkMaxParts) return true;  // never fits; its parts are never read
  if (!fits(t, table, 4 * static_cast<int64_t>(parts))) return false;
  for (int32_t p = 0; p < parts; ++p)
    if (!validpart(t, rd<int32_t>(t, static_cast<size_t>(table) + 4 * p))) return false;
  return true;
}
// An entry is a fixed head, then from byte 20 its condition pairs of two bytes each (selector,
// kind). An entry without phrases passes and is simply never selected.
bool validentry(std::span<const uint8_t> t, int32_t at) {
  if (!fits(t, at, sizeof(CommentaryEventEntry))) return false;
  CommentaryEventEntry e;
  std::memcpy(&e, t.data() + at, sizeof e);
  if (e.paircount < 0 || e.paircount > kTalkMaxPairs || !fits(t, at, 20 + 2 * static_cast<int64_t>(e.paircount)))
    return false;
  if (e.phrasecount < 0 || !fits(t, e.phrasetable, 4 * static_cast<int64_t>(e.phrasecount))) return false;
  for (int32_t p = 0; p < e.phrasecount; ++p)
    if (!validphrase(t, rd<int32_t>(t, static_cast<size_t>(e.phrasetable) + 4 * p))) return false;
  return true;
}
// Walks entries, phrases and parts once at registration. Selection later copies structures and
// indexes bytes at these offsets without checking again, so a table must not be changed while
// registered.
bool validtable(std::span<const uint8_t> t) {
  if (t.size() < sizeof(TalkTableHeader)) return false;
  const int32_t count = rd<int32_t>(t, 8), table = rd<int32_t>(t, 12);
  if (count <= 0 || !fits(t, table, 4 * static_cast<int64_t>(count))) return false;
  for (int32_t e = 0; e < count; ++e)
    if (!validentry(t, rd<int32_t>(t, static_cast<size_t>(table) + 4 * e))) return false;
  return true;
}

CommentaryEventEntry entryof(std::span<const uint8_t> e) {
  CommentaryEventEntry v;
  std::memcpy(&v, e.data(), sizeof v);
  return v;
}

// Finds the table again by address, since an entry's phrase offsets can only be resolved against
// the start of its table.
std::span<const uint8_t> tableof(std::span<const uint8_t> entry) {
  for (const Table& t : L.tables)
    if (!t.data.empty() && entry.data() >= t.data.data() && entry.data() < t.data.data() + t.data.size()) return t.data;
  return {};
}

// ---- selection ----

// The context values of a selection: the event's twelve, then library words
// 12..15 (seed, data rate, reserved, mode), as the commit's reports read them.
using Context = std::array<int32_t, kTalkWords>;

// Works on a copy, so a selection that fails leaves library words 0..11 as they were.
Context contextof(const CommentaryEvent& event) {
  Context c{};
  for (int32_t i = 0; i < 12; ++i) c[i] = event.v[i];
  for (int32_t i = 12; i < kTalkWords; ++i) c[i] = L.words[i];
  return c;
}

// Pair 0 sets bit 7, pair 1 bit 6 and so on. The low four bits of kind pick the context value; a
// high part of 4 tests that value itself, others ask the condition callback. Kind 0x43 thus holds
// when c[3] is not 0. Without a callback the asked conditions do not hold.
uint8_t conditionbits(std::span<const uint8_t> entry, const Context& c) {
  const CommentaryEventEntry e = entryof(entry);
  uint8_t bits = 0;
  for (int32_t i = 0; i < e.paircount; ++i) {
    const uint8_t selector = entry[20 + 2 * i], kind = entry[21 + 2 * i];
    const int32_t value = c[kind & 15];
    bool holds;
    if ((kind >> 4) == 4)
      holds = value != 0;
    else
      holds = L.condition && L.condition(selector, value) != 0;
    if (holds) bits = static_cast<uint8_t>(bits | (1u << (7 - i)));
  }
  return bits;
}

// The entry's flag is applied last: a modeflag of 0 forces mode 0 whatever the library word and
// pbpcertain say. Otherwise pbpcertain raises the mode by one, up to 2.
int32_t selectmode(const CommentaryEventEntry& e) {
  int32_t mode = L.words[kTalkWordMode];
  if (pbpcertain()) mode = mode + 1 > 2 ? 2 : mode + 1;
  if (e.modeflag == 0) mode = 0;
  return mode;
}

bool gateadmits(uint8_t gate, int32_t mode) {
  switch (gate) {
    case 0: return true;
    case 1: return mode == 2;
    case 2: return mode != 2;
    default: return false;
  }
}

// Reads a part in place. Both readers rely on validpart having accepted the offset, and literal i
// belongs to tag i.
struct PartRef {
  std::span<const uint8_t> t;
  int32_t at;
  TalkPart head() const {
    TalkPart p;
    std::memcpy(&p, t.data() + at, sizeof p);
    return p;
  }
  uint32_t literal(int32_t i) const { return rd<uint32_t>(t, static_cast<size_t>(at) + 8 + 4 * i); }
};

// Follows two offsets: byte 8 of the phrase gives its part table, whose word p gives the part. For
// a phrase at 100 whose table is at 200, part 2 is read from the offset stored at 208.
PartRef partof(std::span<const uint8_t> t, int32_t phraseat, int32_t p) {
  return {t, rd<int32_t>(t, static_cast<size_t>(rd<int32_t>(t, static_cast<size_t>(phraseat) + 8)) + 4 * p)};
}

// The bank slot and row a part reads, or slot -1 when it has none.
PartState findpartbank(const TalkPart& p, const Context& c) {
  PartState s;
  const int32_t value = c[p.kind & 15];
  // The high part of kind says how the bank is found: 0 by id, 1 by taking the context value as a
  // slot, which must hold the expected id, 2 by id with the context value as the row. Other kinds
  // find no bank, so their phrase is refused.
  switch (p.kind >> 4) {
    case 0: s.slot = findbank(p.bankid); break;
    case 1: {
      const BankView b = bankat(value);
      if (b && b.id == p.bankid) s.slot = value;
      break;
    }
    case 2: {
      s.slot = findbank(p.bankid);
      const BankView b = bankat(s.slot);
      // A missing name is -1; a bank without rows has no row to take.
      if (!b || b.rowcount < 0 || value < 0 || value >= b.rowcount) s.slot = -1;
      s.row = value;
      break;
    }
    default: break;
  }
  if (s.slot < 0) s.row = -1;
  return s;
}

// A sample's tag is a bit number and must be set in the mask for that position: mask 0x28 accepts
// tags 3 and 5. Index 0 takes the part's literal mask, other indexes a context value. All tags
// must match, so a part without tags accepts every sample.
bool tagsmatch(const BankView& b, int32_t sample, const PartRef& ref, const TalkPart& p, const Context& c) {
  for (int32_t i = 0; i < p.tagcount; ++i) {
    const int32_t index = p.tags[i] & 15;
    const uint32_t mask = index == 0 ? ref.literal(i) : static_cast<uint32_t>(c[index]);
    const int32_t tag = sampletag(b, sample, i);
    // A missing tag or one of 32 and more cannot match; the test also keeps the shift within the
    // mask's 32 bits.
    if (tag < 0 || tag >= 32 || !((mask >> tag) & 1u)) return false;
  }
  return true;
}

// The bits lie row by row: sample 2 of row 3 in a bank of 10 is bit 32. Without a row every sample
// counts as available, but in a cycle bank its cycle bit decides.
bool available(const BankView& b, int32_t sample, int32_t row) {
  if (b.cycle) return cyclebit(b, sample);
  if (row < 0) return true;
  return bit(b, static_cast<size_t>(sample) + static_cast<size_t>(row) * static_cast<size_t>(b.count));
}

// Fills one part's candidates into the shared list; false when it has none.
bool fillpart(const PartRef& ref, const Context& c, PartState& s) {
  const TalkPart p = ref.head();
  s = findpartbank(p, c);
  const BankView b = bankat(s.slot);
  if (!b) return false;
  s.first = L.candidatecount;
  s.count = 0;
  // The list is shared by the parts of a phrase. Once it is full this part keeps what it has, and
  // a later part finds no candidates, which refuses the phrase.
  for (int32_t n = 0; n < b.count && L.candidatecount < kTalkMaxCandidates; ++n) {
    if (!tagsmatch(b, n, ref, p, c) || !available(b, n, s.row)) continue;
    L.candidates[L.candidatecount++] = n;
    ++s.count;
  }
  s.current = s.first;
  return s.count > 0;
}

// Takes an index into the shared list, not a sample number.
int32_t candidatems(const PartState& s, int32_t candidate) {
  return lengthms(samplelength(bankat(s.slot), L.candidates[candidate]));
}

// Mode 1: the first combination, in odometer order (last part fastest),
// whose summed length is below the maximum. Searched depth-first in that
// same order, skipping branches whose shortest completion is already too
// long, so a phrase of many parts costs little even when nothing fits.
bool shortest(int32_t part, int32_t sofar, int32_t limit, const std::array<int32_t, kTalkMaxParts + 1>& minrest) {
  if (part == L.partcount) return sofar < limit;
  PartState& s = L.parts[part];
  for (int32_t k = 0; k < s.count; ++k) {
    const int32_t len = candidatems(s, s.first + k);
    // The branch is dropped when even its shortest completion reaches the limit: 200 so far, 150
    // here and at least 150 to come are refused at a limit of 500. It also keeps the running sum
    // below the limit and so within 32 bits.
    if (static_cast<int64_t>(sofar) + len + minrest[part + 1] >= limit) continue;
    // Set before going deeper, so on success every part's current names its sample in the
    // combination found.
    s.current = s.first + k;
    if (shortest(part + 1, sofar + len, limit, minrest)) return true;
  }
  return false;
}

bool choose(int32_t mode) {
  // Outside mode 1 each part draws its sample on its own and length plays no role.
  if (mode != 1) {
    for (int32_t p = 0; p < L.partcount; ++p) L.parts[p].current = L.parts[p].first + spchrandom(L.parts[p].count);
    return true;
  }
  for (int32_t p = 0; p < L.partcount; ++p) {
    const PartState& s = L.parts[p];
    // The search takes the first combination that fits, so the order made here decides which one
    // wins. Swaps stay within the part's own stretch of the shared list; a part with a single
    // candidate draws no number.
    for (int32_t j = 0; j < s.count / 2; ++j) std::swap(L.candidates[s.first + j], L.candidates[s.first + spchrandom(s.count)]);
  }
  std::array<int32_t, kTalkMaxParts + 1> minrest{};
  // Built from the last part back: shortest samples of 100, 50 and 80 give 230, 130, 80 and the
  // closing 0. The sum is capped so that it cannot overflow.
  for (int32_t p = L.partcount - 1; p >= 0; --p) {
    const PartState& s = L.parts[p];
    int32_t least = INT32_MAX;
    for (int32_t k = 0; k < s.count; ++k) least = std::min(least, candidatems(s, s.first + k));
    minrest[p] = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(least) + minrest[p + 1]));
  }
  // The limit is read from the first registered table, whichever table holds the entry.
  return shortest(0, 0, spchfirsttable().maxlength, minrest);
}

// Whether alternative n of the entry fits and can be chosen; it is then the
// library's current phrase (not yet pending).
bool tryphrase(std::span<const uint8_t> t, std::span<const uint8_t> entry, int32_t n, const Context& c,
               uint8_t condbits, int32_t mode) {
  const CommentaryEventEntry e = entryof(entry);
  const int32_t at = rd<int32_t>(t, static_cast<size_t>(e.phrasetable) + 4 * n);
  TalkPhrase ph;
  std::memcpy(&ph, t.data() + at, sizeof ph);
  if (!gateadmits(ph.modegate, mode)) return false;
  // Only the masked pairs count: a mask of 0xC0 with value 0x80 wants pair 0 to hold and pair 1
  // not to.
  if ((ph.condmask & ph.condvalue) != (condbits & ph.condmask)) return false;
  if (ph.partcount > kTalkMaxParts) return false;
  L.candidatecount = 0;
  L.partcount = ph.partcount;
  // Every part needs at least one candidate, and choose depends on that for its draws and
  // minimums.
  for (int32_t p = 0; p < ph.partcount; ++p)
    if (!fillpart(partof(t, at, p), c, L.parts[p])) return false;
  if (!choose(mode)) return false;
  L.phraseoffset = at;
  L.phrase = n;
  return true;
}

// Runs only after tryphrase has succeeded. It copies the event's values into the library words,
// where the commit finds the code for the repeat count and the values to report.
void makepending(std::span<const uint8_t> t, std::span<const uint8_t> entry, const CommentaryEvent& event) {
  L.entry = entry;
  L.tablebytes = t;
  for (int32_t i = 0; i < 12; ++i) L.words[i] = event.v[i];
  L.pending = true;
}

TalkChoice choiceof(int32_t p) {
  const PartState& s = L.parts[p];
  const BankView b = bankat(s.slot);
  // The bank may have been removed since the selection; the choice then has sample -1 and length
  // 0.
  if (!b) return {s.slot, -1, 0, 0};
  const int32_t sample = L.candidates[s.current];
  uint32_t offset = samplestart(b, sample);
  // Rows follow one another at rowsize units of 256 bytes: row 2 of rows of 4 units adds 2048 to
  // the sample's start within the row.
  if (s.row >= 0) offset += static_cast<uint32_t>(s.row) * static_cast<uint32_t>(b.rowsize) * 256u;
  return {s.slot, sample, static_cast<int32_t>(offset), static_cast<int32_t>(samplelength(b, sample))};
}

// The condition pairs' context values, for those a part of the phrase uses.
void reportcontext(const CommentaryEventEntry& e) {
  for (int32_t i = 0; i < e.paircount; ++i) {
    const uint8_t selector = L.entry[20 + 2 * i], kind = L.entry[21 + 2 * i];
    // Only pairs of kinds 0 and 3 are reported, each at most once however many parts use its
    // value.
    if ((kind >> 4) != 0 && (kind >> 4) != 3) continue;
    const int32_t index = kind & 15;
    bool used = false;
    for (int32_t p = 0; p < L.partcount && !used; ++p) {
      const TalkPart part = partof(L.tablebytes, L.phraseoffset, p).head();
      used = (part.kind & 15) == index;
      for (uint8_t tag : part.tags) used = used || (tag & 15) == index;
    }
    if (used) L.report(selector, L.words[index]);
  }
}

// What each chosen sample says, to the condition pair its tag names.
void reporttags(const CommentaryEventEntry& e) {
  for (int32_t p = 0; p < L.partcount; ++p) {
    const TalkPart part = partof(L.tablebytes, L.phraseoffset, p).head();
    // An empty view, from a bank removed since the selection, has no tag bytes, so nothing is
    // reported for that part.
    const BankView b = bankat(L.parts[p].slot);
    const int32_t sample = L.candidates[L.parts[p].current];
    for (int32_t i = 0; i < kTalkMaxTags; ++i) {
      // The high four bits of a tag name the pair to report to, 15 meaning none. A number beyond
      // the entry's pairs is reported with selector -1. The value is a mask: sample tag 5 is
      // reported as 32.
      const int32_t pair = part.tags[i] >> 4;
      if (pair == 15) continue;
      const int32_t tag = sampletag(b, sample, i);
      if (tag < 0 || tag >= 32) continue;  // no such tag byte to report
      const int32_t selector = pair < e.paircount ? L.entry[20 + 2 * pair] : -1;
      L.report(selector, static_cast<int32_t>(1u << tag));
    }
  }
}

}  // namespace

// ---- the generator ----

void spchseed(int32_t seed) {
  // All six words derive from the seed, so the same seed followed by the same calls repeats the
  // same choices.
  const uint32_t s = static_cast<uint32_t>(seed);
  L.w = {s - 231928234u, s - 2010044695u, s - 970662609u, s + 117621916u, s - 1640677507u, s + 1876900708u};
}

uint32_t spchstep() {
  auto& w = L.w;
  uint32_t old = w[4];
  w[4] += w[5];
  uint32_t carry = w[4] < old ? 1 : 0;
  // Each word adds its right neighbour after that one has been updated, so the downward order is
  // part of the sequence.
  for (int i = 3; i >= 0; --i) {
    old = w[i];
    w[i] = w[i] + w[i + 1] + carry;
    carry = w[i] < old ? 1 : 0;
  }
  // The counter, carrying upwards while a word wraps to 0.
  for (int i = 5; i >= 0; --i)
    if (++w[i] != 0) break;
  return w[0];
}

int32_t spchrandom(int32_t n) {
  // The generator steps even when n is 0 or less, so such a call still shifts later draws. Only
  // the low 16 bits are used.
  const uint32_t v = spchstep() & 0xFFFFu;
  if (n <= 0) return 0;
  return static_cast<int32_t>(v % static_cast<uint32_t>(n));
}

std::array<uint32_t, 6> spchgeneratorwords() { return L.w; }

// ---- start-up, data and shut-down ----

int32_t spchinit(TalkPlayFn play, int32_t seed, int32_t datarate) {
  L.play = play;
  L.alloc = nullptr;
  L.release = nullptr;
  L.condition = nullptr;
  L.report = nullptr;
  L.words.fill(0);
  L.words[kTalkWordSeed] = seed;
  L.words[kTalkWordRate] = datarate;
  spchseed(seed);
  L.pending = false;
  L.tables.fill({});
  L.lastcode = -1;
  L.times = 0;
  L.banks = nullptr;
  L.bankcount = 0;
  L.last = {};
  pbpresetqueue();
  L.initialised = true;
  return 1;
}

// Form 1 is a tenth of the plain byte rate, form 2 two sevenths: 22050 at 16 bits gives 44100,
// 4410 and 12600. Integer division rounds down.
int32_t spchdatarate(int32_t rate, int32_t bits, int32_t form) {
  if (form == 1) return rate * bits / 80;
  if (form == 2) return rate * bits / 8 * 2 / 7;
  return rate * bits / 8;
}

TalkBankSlot* spchsetalloc(TalkAllocFn alloc, TalkFreeFn release, int32_t bankcount) {
  if (!L.initialised || !alloc || !release) return nullptr;
  // A later call returns the existing array and ignores its arguments, so the count is fixed until
  // shutdown.
  if (L.banks) return L.banks;
  if (bankcount <= 0) return nullptr;
  L.alloc = alloc;
  L.release = release;
  void* block = alloc(static_cast<uint32_t>(sizeof(TalkBankSlot) * static_cast<size_t>(bankcount)), "spch banks");
  if (!block) return nullptr;
  // Value-initialises every slot, which is what marks it free.
  L.banks = new (block) TalkBankSlot[bankcount]{};
  L.bankcount = bankcount;
  return L.banks;
}

void spchsetcallbacks(TalkCondFn condition, TalkReportFn report) {
  if (!L.initialised) return;
  L.condition = condition;
  L.report = report;
}

// Takes the first free place after validating the table; 0 when the table is refused or all places
// are taken. Only the view is stored, not the bytes.
int32_t spchregisterbank(std::span<const uint8_t> table) {
  for (Table& t : L.tables) {
    if (!t.data.empty()) continue;
    if (!validtable(table)) return 0;
    t.data = table;
    return 1;
  }
  return 0;
}

// Needs the array from spchsetalloc. The slot returned is the number passed to the play callback;
// -1 means a refused bank or no free slot. A bank whose id is already present is accepted in a
// slot of its own.
int32_t spchaddbank(std::span<uint8_t> bank) {
  if (!L.banks) return -1;
  if (!validbank(viewbank(bank))) return -1;
  for (int32_t s = 0; s < L.bankcount; ++s) {
    if (L.banks[s].data) continue;
    L.banks[s] = {bank.data(), static_cast<uint32_t>(bank.size())};
    vTALK_SetCycleBits(bank);
    return s;
  }
  return -1;
}

// Frees the slot only; the bank's memory stays with the caller.
void spchremovebank(int32_t slot) {
  if (L.banks && slot >= 0 && slot < L.bankcount) L.banks[slot] = {};
}

void vTALK_SetCycleBits(std::span<uint8_t> bank) {
  const BankView b = viewbank(bank);
  if (!b.cycle || !validbank(b)) return;
  const int32_t cycles = b.data[b.bits];
  if (cycles == 0) return;
  // The seed picks one of the bank's shares, and only that share becomes available. With 10
  // samples, 3 cycles and seed 7, k is 1 and samples 3 to 5 are set; the last share, 6 to 9, takes
  // the remainder. The seed is taken as unsigned so k is never negative.
  const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(L.words[kTalkWordSeed]) % static_cast<uint32_t>(cycles));
  for (int32_t n = k * b.count / cycles; n < (k + 1) * b.count / cycles; ++n) setcyclebit(b, n, true);
}

int32_t spchselectphrase(const CommentaryEvent& event) {
  if (!L.initialised) return 0;
  // A new selection replaces a phrase left pending: its candidates are
  // about to be overwritten.
  L.pending = false;
  const std::span<const uint8_t> entry = spchfindentry(event.v[0]);
  if (entry.empty()) return 0;
  const CommentaryEventEntry e = entryof(entry);
  // With a limit of 2, a third selection in a row of the same code is refused until another code
  // has been committed. A limit of 0 or less never blocks.
  if (event.v[0] == L.lastcode && e.repeatlimit > 0 && L.times >= e.repeatlimit) return 0;
  const int32_t mode = selectmode(e);
  const Context c = contextof(event);
  const uint8_t condbits = conditionbits(entry, c);
  const std::span<const uint8_t> t = tableof(entry);

  // Weighted ordering: at each place draw a position and a number under a
  // halving bar; the alternative there takes the place when the number is
  // below its weight or the bar has run out.
  const int32_t n = e.phrasecount;
  std::vector<int32_t> list(static_cast<size_t>(n)), order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) list[i] = i;
  int32_t remaining = n;
  for (int32_t place = 0; place < n; ++place) {
    // The bar runs 100, 50, 25, 12, 6, 3, 1, so a place is filled after seven draws at the latest,
    // even when all weights are 0. A weight of 100 or more is taken at its first draw.
    int32_t bar = 100;
    for (;;) {
      const int32_t p = spchrandom(remaining);
      const int32_t draw = spchrandom(bar);
      bar /= 2;
      const int32_t at = rd<int32_t>(t, static_cast<size_t>(e.phrasetable) + 4 * list[p]);
      if (draw < t[at] || bar == 0) {
        order[place] = list[p];
        // The last open alternative fills the gap, so each one gets exactly one place in the
        // order.
        list[p] = list[--remaining];
        break;
      }
    }
  }
  // The weights set only the order of trying; the first alternative whose gate, conditions and
  // samples all fit becomes pending.
  for (int32_t i = 0; i < n; ++i) {
    if (!tryphrase(t, entry, order[i], c, condbits, mode)) continue;
    makepending(t, entry, event);
    return 1;
  }
  return 0;
}

// Reports first, then plays the parts in order, and returns their summed length in lengthms units.
// Each part is rounded down before it is added. Without a pending phrase it does nothing and
// returns 0.
int32_t spchcommit() {
  if (!L.initialised || !L.pending) return 0;
  const CommentaryEventEntry e = entryof(L.entry);
  if (L.report) {
    reportcontext(e);
    reporttags(e);
  }
  L.last = {L.words[0], L.phrase, L.partcount, {}};
  int32_t total = 0;
  for (int32_t p = 0; p < L.partcount; ++p) {
    const TalkChoice ch = choiceof(p);
    L.last.parts[p] = ch;
    const BankView b = bankat(ch.slot);
    // Uses up the sample, so later selections cannot pick it while its bit stays clear. An empty
    // view is no cycle bank, so a sample of -1 never gets here.
    if (b.cycle) setcyclebit(b, ch.sample, false);
    if (L.play) L.play(ch.slot, ch.offset, ch.length);
    total += lengthms(static_cast<uint32_t>(ch.length));
  }
  if (L.words[0] == L.lastcode) {
    ++L.times;
  } else {
    L.lastcode = L.words[0];
    L.times = 1;
  }
  L.pending = false;
  return total;
}

int32_t spchpending() { return L.pending ? 1 : 0; }

void spchshutdown() {
  if (!L.initialised) return;
  L.initialised = false;
  L.play = nullptr;
  L.condition = nullptr;
  L.report = nullptr;
  // Only the slot array is given back; the banks it pointed to belong to the caller. A second
  // shutdown returns early and cannot release it twice.
  if (L.banks && L.release) L.release(L.banks);
  L.banks = nullptr;
  L.bankcount = 0;
  L.tables.fill({});
  L.pending = false;
  // Queued requests point into the tables the host is about to free.
  pbpresetqueue();
}

// ---- operations the game does not call ----

void spchresetrepeat() {
  L.lastcode = -1;
  L.times = 0;
}

// -1 for an empty slot, a bank without cycles or a sample out of range, else the bit.
int32_t spchtestcyclebit(int32_t slot, int32_t sample) {
  const BankView b = bankat(slot);
  if (!b || !b.cycle || sample < 0 || sample >= b.count) return -1;
  return cyclebit(b, sample) ? 1 : 0;
}

void spchclearcyclebit(int32_t slot, int32_t sample) {
  const BankView b = bankat(slot);
  if (b && b.cycle && sample >= 0 && sample < b.count) setcyclebit(b, sample, false);
}

int32_t spchpartlength(int32_t part) {
  // The parts hold a finished choice only while a phrase is pending.
  if (!L.pending || part < 0 || part >= L.partcount) return 0;
  return candidatems(L.parts[part], L.parts[part].current);
}

// The same test as in spchselectphrase, without touching the pending phrase or the generator; an
// unknown code counts as not blocked.
int32_t spchrepeatblocked(int32_t code) {
  const std::span<const uint8_t> entry = spchfindentry(code);
  if (entry.empty()) return 0;
  const CommentaryEventEntry e = entryof(entry);
  return code == L.lastcode && e.repeatlimit > 0 && L.times >= e.repeatlimit ? 1 : 0;
}

// Skips the weighted order and the repeat limit, but the alternative must still pass its gate,
// conditions and samples. On failure after start-up the earlier pending phrase is gone too.
int32_t spchsetpending(const CommentaryEvent& event, int32_t phrase) {
  if (!L.initialised) return 0;
  L.pending = false;
  const std::span<const uint8_t> entry = spchfindentry(event.v[0]);
  if (entry.empty()) return 0;
  const CommentaryEventEntry e = entryof(entry);
  if (phrase < 0 || phrase >= e.phrasecount) return 0;
  const Context c = contextof(event);
  const std::span<const uint8_t> t = tableof(entry);
  if (!tryphrase(t, entry, phrase, c, conditionbits(entry, c), selectmode(e))) return 0;
  makepending(t, entry, event);
  return 1;
}

// The inverse of samplestart: 66048 is written as 01 02. A start that is not a multiple of 256 or
// does not fit 24 bits is refused with 0, otherwise the bytes written are returned.
int32_t spchwritesample(std::span<uint8_t> out, uint32_t start, std::span<const uint8_t> tags) {
  if (start % 256 != 0 || start >= (1u << 24) || out.size() < 2 + tags.size()) return 0;
  out[0] = static_cast<uint8_t>(start >> 16);
  out[1] = static_cast<uint8_t>(start >> 8);
  if (!tags.empty()) std::memcpy(out.data() + 2, tags.data(), tags.size());
  return static_cast<int32_t>(2 + tags.size());
}

int32_t ilog2(int32_t value) {
  // Negative values are complemented first, so -8 becomes 7 and gives 2, while 8 gives 3. Both 0
  // and -1 end up as 0 and give 63.
  uint32_t v = static_cast<uint32_t>(value < 0 ? ~value : value);
  if (v == 0) return 63;
  int32_t n = 0;
  while (v >>= 1) ++n;
  return n;
}

// ---- views ----

int32_t spchword(int32_t index) { return index >= 0 && index < kTalkWords ? L.words[index] : 0; }
// Changing the seed word here does not reseed the generator.
void spchsetword(int32_t index, int32_t value) {
  if (index >= 0 && index < kTalkWords) L.words[index] = value;
}

std::span<const uint8_t> spchfindentry(int32_t code) {
  for (const Table& t : L.tables) {
    if (t.data.empty()) continue;
    const int32_t count = rd<int32_t>(t.data, 8), table = rd<int32_t>(t.data, 12);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t at = rd<int32_t>(t.data, static_cast<size_t>(table) + 4 * i);
      // Codes are stored in 16 bits, so a negative or larger code finds nothing. With duplicates
      // the first table and entry win.
      if (code >= 0 && rd<uint16_t>(t.data, static_cast<size_t>(at)) == static_cast<uint32_t>(code))
        return t.data.subspan(static_cast<size_t>(at));
    }
  }
  return {};
}

TalkTableHeader spchfirsttable() {
  // Stays all zero when no table is registered.
  TalkTableHeader h{};
  for (const Table& t : L.tables)
    if (!t.data.empty()) {
      std::memcpy(&h, t.data.data(), sizeof h);
      break;
    }
  return h;
}

TalkPendingView spchpendingview() {
  // After a commit this still shows the phrase just played, until a new one is pending or spchinit
  // clears it.
  if (!L.pending) return L.last;
  TalkPendingView v{L.words[0], L.phrase, L.partcount, {}};
  for (int32_t p = 0; p < L.partcount; ++p) v.parts[p] = choiceof(p);
  return v;
}
