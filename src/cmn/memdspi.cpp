/*
 * Flattens the block chain of a memory region into a bounded list of lines, then sorts, formats,
 * dumps or browses that list. Entries point at the live blocks, so size, address and flags are
 * read when a line is formatted, while the CRC is taken once when the list is built. The
 * interactive loop draws, waits for a key and acts on it, and reaches screen and keyboard through
 * the device table it is given. Scroll position, column count and number base sit in a global view
 * and carry over to the next run.
 */
#include "cmn/memdspi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/stat.h>

#include "cmn/crc.h"
#include "cmn/keyboard.h"
#include "cmn/monomem.h"
#include "cmn/timer.h"
#include "cmn/threads.h"

// May still hold positions from an earlier, longer list; draw clamps the selection and drags the
// first line along before using either.
MemDisplayView memdisplayview;

namespace {

// Empty means the working directory, because memdump then puts no path before the file name.
std::string g_dumpdir;

// Arguments pass through C varargs, so strings go in as c_str() and 64-bit values must be narrowed
// first to match %x, %d and %u.
template <typename... Args>
std::string fmt(const char* format, Args... args) {
  // snprintf cuts longer output short; the fixed-width fields used here stay far below this size.
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// A name that uses its whole field has no terminating zero, hence the bounded length.
std::string blockname12(const MemBlock* n) {
  return std::string(n->name, strnlen(n->name, MEM_NAMELEN));
}

// Flag letters: set letters in a fixed order, then the purge priority and
// the region digit.
std::string flagletters(uint32_t f) {
  // A movable, purgeable block of priority 2 in region 3 gives "rp23".
  std::string s;
  if (f & MEM_SENTINEL) s += 's';
  if (f & MEM_GUARDED) s += 'e';
  if (f & MEM_TAGGED) s += 'b';
  if (f & MEM_GRANULE2) s += 'a';
  if (f & MEM_HIGH) s += 'h';
  if (f & MEM_MOVABLE) s += 'r';
  if (f & MEM_PURGEABLE) s += static_cast<char>('p'), s += static_cast<char>('0' + (f & MEM_PRIORITY));
  s += static_cast<char>('0' + ((f >> 8) & 0xF));
  // The column holds seven characters. With more flags set, characters are lost from the end, the
  // region digit first.
  return s.substr(0, 7);
}

// Relies on entries[0] being the region line, whose node is the head sentinel; the sort leaves
// that entry in place for this reason.
uint32_t entryflags(const MemDisplayList& list, const MemDisplayEntry& e) {
  if (e.type == MemEntryType::block) return e.node->flags;
  // Gaps and the region line show the flags of a sentinel.
  return list.entries[0].node ? list.entries[0].node->flags : MEM_SENTINEL;
}

// checkblocktail also passes blocks that carry no guard, so OK means "no damage found", not "a
// guard was there". Both texts are three characters wide.
const char* tailcheck(const MemDisplayEntry& e) {
  if (e.type != MemEntryType::block) return " OK";
  return checkblocktail(e.node) ? " OK" : "BAD";
}

// In a dump the three forms are 16 characters wide each, so the columns after them line up.
// Indices are zero-padded: entry 7 prints as 007.
std::string firstcolumn(const MemDisplayEntry& e, int32_t index, bool dump) {
  switch (e.type) {
    case MemEntryType::gap: return dump ? "     SPACE      " : "     SPACE ";
    case MemEntryType::region: return fmt(dump ? "%3.3d MEM BLOCKS  " : "%3.3d MEM BLOCKS ", index);
    case MemEntryType::block: break;
  }
  return fmt(dump ? "%3.3d %-12.12s" : "%3.3d %-12.12s ", index, blockname12(e.node).c_str());
}

}  // namespace

// Emits the region line, then the blocks in list order with both sentinels included, and a gap
// line after a block whose successor starts above its end. The entries borrow the nodes, so the
// list is good only while those blocks stay allocated.
void buildmemdisplaylist(int32_t region, MemDisplayList& list) {
  list.count = 0;
  list.truncated = false;
  const MemRegion* r = memregion(region);
  // An index out of range gives no region and an unbuilt region has no sentinels; either way the
  // list stays empty.
  if (!r || !r->head || !r->tail) return;
  // Blocks of this region are separate system mappings, so the distance between two neighbours is
  // not free space and gets no gap line.
  bool system = (r->head->flags & MEM_REGIONMASK) == MEM_VMM;
  auto add = [&](MemDisplayEntry e) {
    // The work space is bounded: a fragmented region shows what fits.
    if (list.count >= memdisplaymax) {
      list.truncated = true;
      return false;
    }
    list.entries[list.count++] = e;
    return true;
  };
  add(MemDisplayEntry{MemEntryType::region, r->head, 0});
  for (const MemBlock* n = r->head; n; n = n->next) {
    uint16_t crc = 0;
    // The CRC covers the requested bytes only, leaving out rounding slack and guard bytes.
    // Sentinels and empty blocks keep 0.
    if (!(n->flags & MEM_SENTINEL) && n->data && n->reqsize > 0) crc = crc16({static_cast<const uint8_t*>(n->data), static_cast<size_t>(n->reqsize)});
    if (!add(MemDisplayEntry{MemEntryType::block, n, crc})) return;
    if (n == r->tail) break;
    const MemBlock* next = n->next;
    // A block that ends at 0x1000 before one that starts at 0x1400 gives a gap line of 0x400
    // bytes; blocks that touch give none.
    if (!system && next && next->data > n->data + n->size) {
      if (!add(MemDisplayEntry{MemEntryType::gap, n, 0})) return;
    }
  }
}

int64_t memdisplaysize(const MemDisplayEntry& e) {
  switch (e.type) {
    // This is the size rounded up to the granule, not the size the caller asked for.
    case MemEntryType::block: return e.node->size;
    // Looks at the block's present neighbour, so the block must still be linked into its region.
    case MemEntryType::gap: return e.node->next->data - (e.node->data + e.node->size);
    case MemEntryType::region: {
      // Bits 8 to 11 of the sentinel's flags hold the region number.
      const MemRegion* r = memregion(static_cast<int32_t>((e.node->flags >> 8) & 0xF));
      return (r && r->tail && r->tail->data >= r->head->data) ? r->tail->data - r->head->data : 0;
    }
  }
  return 0;
}

uintptr_t memdisplayaddress(const MemDisplayEntry& e) {
  // A gap starts where the block below it ends.
  if (e.type == MemEntryType::gap) return reinterpret_cast<uintptr_t>(e.node->data + e.node->size);
  return reinterpret_cast<uintptr_t>(e.node->data);
}

// Counts only the lines in the list, so a truncated list gives totals that are too small for the
// region.
MemDisplaySummary memdisplaysummary(const MemDisplayList& list) {
  MemDisplaySummary s;
  for (int32_t i = 0; i < list.count; ++i) {
    const MemDisplayEntry& e = list.entries[i];
    if (e.type == MemEntryType::block && !(e.node->flags & MEM_SENTINEL)) s.used += e.node->size;
    if (e.type == MemEntryType::gap) {
      int64_t g = memdisplaysize(e);
      s.free += g;
      s.largest = std::max(s.largest, g);
    }
  }
  return s;
}

// The hex switch changes only the size column; address and CRC are hexadecimal either way. The
// file and line columns are filled with a blank and 0 to keep the layout of the heading.
std::string memdumpline(const MemDisplayList& list, int32_t index, bool hex) {
  const MemDisplayEntry& e = list.entries[index];
  std::string line = firstcolumn(e, index, true);
  line += fmt(hex ? "%10x %8x %7.7s %-12.12s %6d %04x %4s\n" : "%10d %8x %7.7s %-12.12s %6d %04x %4s\n",
              static_cast<uint32_t>(memdisplaysize(e)), static_cast<uint32_t>(memdisplayaddress(e)),
              flagletters(entryflags(list, e)).c_str(), "", 0, e.crc, tailcheck(e));
  return line;
}

std::string memscreenline(const MemDisplayList& list, int32_t index, int32_t columns, bool hex) {
  const MemDisplayEntry& e = list.entries[index];
  std::string line = firstcolumn(e, index, false);
  // At least name and size are shown, at most all eight columns.
  columns = std::clamp(columns, 2, 8);
  // Columns after the first: size, address, flags, file, line, CRC, tail.
  for (int32_t c = 1; c < columns; ++c) {
    switch (c) {
      case 1: line += fmt(hex ? "%10x " : "%10d ", static_cast<uint32_t>(memdisplaysize(e))); break;
      case 2: line += fmt("%8x ", static_cast<uint32_t>(memdisplayaddress(e))); break;
      case 3: line += fmt("%7.7s ", flagletters(entryflags(list, e)).c_str()); break;
      case 4: line += fmt("%-12.12s ", ""); break;
      case 5: line += fmt("%6d ", 0); break;
      case 6: line += fmt("%04x ", e.crc); break;
      case 7: line += tailcheck(e); break;
      default: break;
    }
  }
  return line;
}

void sortmemdisplaylist(MemDisplayList& list, int32_t column, bool ascending) {
  // The region line and a single entry need no sorting.
  if (list.count <= 2) return;
  auto key = [&](const MemDisplayEntry& e) -> int64_t {
    switch (column) {
      case 1: return memdisplaysize(e);
      case 2: return static_cast<int64_t>(memdisplayaddress(e));
      case 3: return entryflags(list, e);
      case 6: return e.crc;
      // Damaged tails get key 1 and the others 0, so a descending sort brings them to the top.
      case 7: return tailcheck(e)[0] == 'B';
      // The file and line columns have no data; equal keys under a stable sort leave the order as
      // it was.
      default: return 0;
    }
  };
  auto less = [&](const MemDisplayEntry& a, const MemDisplayEntry& b) {
    // Gaps compare as empty names and so gather ahead of named blocks in ascending order.
    if (column == 0) {
      std::string na = a.type == MemEntryType::block ? blockname12(a.node) : "";
      std::string nb = b.type == MemEntryType::block ? blockname12(b.node) : "";
      return ascending ? na < nb : nb < na;
    }
    // Descending swaps the operands instead of negating the result. That keeps equal entries "not
    // less" in both directions, which the sort requires.
    return ascending ? key(a) < key(b) : key(b) < key(a);
  };
  // The region line stays first.
  std::stable_sort(list.entries.begin() + 1, list.entries.begin() + list.count, less);
}

std::string memdump(const std::string& dir, int32_t region, bool hex) {
  std::string base = dir.empty() ? std::string() : dir + "/";
  // Kept when the hundred numbered names are taken, so the "xx" file is then overwritten by each
  // further dump.
  std::string name = "MEMMAPxx.TXT";
  for (int32_t n = 0; n < 100; ++n) {
    std::string candidate = fmt("MEMMAP%02d.TXT", n);
    struct stat st {};
    // A failing stat is taken to mean that the name is free.
    if (::stat((base + candidate).c_str(), &st) != 0) {
      name = candidate;
      break;
    }
  }
  std::FILE* f = std::fopen((base + name).c_str(), "w");
  if (!f) return {};
  auto list = std::make_unique<MemDisplayList>();
  buildmemdisplaylist(region, *list);
  MemDisplaySummary s = memdisplaysummary(*list);
  int64_t total = list->count ? memdisplaysize(list->entries[0]) : 0;
  auto u = [](int64_t v) { return static_cast<uint32_t>(v); };
  std::string out;
  out += fmt(hex ? "Total memory = %8.8x\n" : "Total memory = %-8.8u\n", u(total));
  out += fmt(hex ? "Used memory  = %8.8x\n" : "Used memory  = %-8.8u\n", u(s.used));
  out += fmt(hex ? "Free memory  = %10.10x\n" : "Free memory  = %-8.8u\n", u(s.free));
  out += fmt(hex ? "Largest free space = %10.10x\n\n" : "Largest free space = %-10.10u\n\n", u(s.largest));
  out += "IDX NAME              SIZE  ADDRESS FLAGS   FILE           LINE CRC  SNTL\n";
  // 73 is the width of a dump line without its newline: 16 for the first column and 57 for the
  // rest.
  out += std::string(73, '*') + "\n";
  for (int32_t i = 0; i < list->count; ++i) out += memdumpline(*list, i, hex);
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // The file is closed even after a short write. Closing flushes buffered data, so its failure
  // counts as a failed dump as well.
  ok = (std::fclose(f) == 0) && ok;
  return ok ? name : std::string();
}

void setmemdumpdir(const std::string& dir) { g_dumpdir = dir; }

// ---- The interactive display -------------------------------------------------

namespace {

// Leaves row at the first line below the labels, where draw starts the list.
void summaryline(const MemDisplayDevice& d, const MemDisplayList& list, bool hex, int32_t columns, int32_t& row) {
  MemDisplaySummary s = memdisplaysummary(list);
  int64_t hw = s.used + s.free;
  auto u = [](int64_t v) { return static_cast<uint32_t>(v); };
  // Asking memstatus for the pool figure also packs the movable blocks of an arena region, so a
  // redraw can change the addresses that the list lines show.
  const std::string labels[] = {
      fmt(hex ? "HW=%8.8x" : "HW=%-8.8u", u(hw)),
      fmt(hex ? "Pool=%8.8x" : "Pool=%-8.8u", u(memstatus())),
      fmt(hex ? "Max=%8.8x" : "Max=%-8.8u", u(s.largest)),
      fmt(hex ? "DOSHW=%8.8x" : "DOSHW=%-8.8u", 0u),
      fmt(hex ? "DOSPool=%8.8x" : "DOSPool=%-8.8u", 0u),
      fmt(hex ? "Used=%8.8x" : "Used=%-8.8u", u(s.used)),
      fmt(hex ? "Free=%10.10x" : "Free=%-10.10u", u(s.free)),
      fmt(hex ? "Largest=%10.10x" : "Largest=%-10.10u", u(s.largest)),
  };
  int32_t col = 0;
  for (const std::string& l : labels) {
    int32_t w = static_cast<int32_t>(l.size()) + 1;
    // On 80 columns in hex the first five labels take 71 columns; the sixth needs 14 more and
    // opens the second row.
    if (col > 0 && col + w > columns) {
      ++row;
      col = 0;
    }
    d.text(col, row, l.c_str());
    col += w;
  }
  ++row;
}

void draw(const MemDisplayDevice& d, const MemDisplayList& list, MemDisplayView& v, const char* status) {
  d.clear();
  int32_t columns = d.size(0), rows = d.size(1);
  int32_t row = 0;
  summaryline(d, list, v.hex != 0, columns, row);
  // The last row is kept for the status text. On 24 rows with a two-row summary this leaves 21
  // lines.
  int32_t listrows = std::max(1, rows - row - 1);
  v.selected = std::clamp(v.selected, 0, std::max(0, list.count - 1));
  // Scrolls only as far as needed to keep the selection visible: with 21 lines and first at 0,
  // selecting entry 30 moves first to 10.
  if (v.selected < v.first) v.first = v.selected;
  if (v.selected >= v.first + listrows) v.first = v.selected - listrows + 1;
  for (int32_t i = v.first; i < list.count && i < v.first + listrows; ++i, ++row) {
    bool sel = i == v.selected;
    d.setcolours(sel ? 3 : 2, sel ? 14 : 1);
    d.text(0, row, memscreenline(list, i, v.columns, v.hex != 0).c_str());
  }
  d.setcolours(2, 1);
  if (status) d.text(0, rows - 1, status);
}

// Between polls the system tasks are serviced and the thread sleeps a millisecond, so waiting
// neither stalls them nor spins.
int32_t nextkey(const MemDisplayDevice& d) {
  for (;;) {
    if (int32_t k = d.readkey()) return k;
    servicesystemtasks(0);
    sleepms(1);
  }
}

// Compares the first four bytes with bit 7 masked off, so a tag that has that bit set still
// matches. The size test keeps the read inside the block.
bool isshapefile(const MemDisplayEntry& e) {
  if (e.type != MemEntryType::block || !e.node->data || e.node->reqsize < 4) return false;
  char tag[4];
  for (int i = 0; i < 4; ++i) tag[i] = static_cast<char>(e.node->data[i] & 0x7F);
  return std::memcmp(tag, "SHPI", 4) == 0 || std::memcmp(tag, "SHPF", 4) == 0;
}

}  // namespace

void memsizedisplay(const MemDisplayDevice& d) {
  d.begin();
  auto list = std::make_unique<MemDisplayList>();
  buildmemdisplaylist(memcurrentregion, *list);
  MemDisplayView& v = memdisplayview;
  const char* status = nullptr;
  bool sorting = false;
  int32_t sortcolumn = 1;
  for (;;) {
    draw(d, *list, v, status);
    // A message is shown for one draw only; the code below must set it again to keep it.
    status = nullptr;
    // Page step; it equals the 21 list lines of a 24-row screen whose summary takes two rows.
    int32_t rows = std::max(1, d.size(1) - 3);
    int32_t k = nextkey(d);
    // While sorting, keys are handled here alone, so the arrows pick column and direction and
    // Escape leaves the mode instead of the display.
    if (sorting) {
      if (k == 0x1B) sorting = false;
      if (k == 0x4B00) sortcolumn = std::max(0, sortcolumn - 1);
      if (k == 0x4D00) sortcolumn = std::min(7, sortcolumn + 1);
      if (k == 0x4800 || k == 0x5000) sortmemdisplaylist(*list, sortcolumn, k == 0x4800);
      status = sorting ? "SORT: LEFT/RIGHT COLUMN, UP ASCENDING, DOWN DESCENDING, ESC" : nullptr;
      continue;
    }
    if (k == 0x1B) break;
    switch (k) {
      case 0x4800: --v.selected; break;
      case 0x5000: ++v.selected; break;
      case 0x4900: v.selected -= rows; break;
      case 0x5100: v.selected += rows; break;
      case 0x4B00: v.columns = std::max(2, v.columns - 1); break;
      case 0x4D00: v.columns = std::min(8, v.columns + 1); break;
      case 'H': v.hex ^= 1; break;
      // Rebuilding also refreshes the CRCs and brings back list order after a sort.
      case 'C': buildmemdisplaylist(memcurrentregion, *list); break;
      case 'S':
        sorting = true;
        status = "SORT: LEFT/RIGHT COLUMN, UP ASCENDING, DOWN DESCENDING, ESC";
        break;
      case 'P':
        // memdump builds its own list, so the file is in list order whatever the sort on screen.
        if (memdump(g_dumpdir, memcurrentregion, v.hex != 0).empty()) status = "oh no! it didn't dump";
        break;
      case ' ': {
        // Shape files are looked into by the graphics engine's viewer;
        // gaps and other blocks do nothing.
        const MemDisplayEntry& e = list->entries[std::clamp(v.selected, 0, std::max(0, list->count - 1))];
        if (isshapefile(e)) status = "SHAPE FILE";
        break;
      }
      default: break;
    }
    // The movement keys may step past either end; the selection is brought back here.
    v.selected = std::clamp(v.selected, 0, std::max(0, list->count - 1));
  }
  d.end();
}

// ---- The null device -----------------------------------------------------------

namespace memnulldevice {
void begin() {}
void end() {}
int32_t size(int32_t type) {
  switch (type) {
    case 0: return 80;
    case 1: return 24;
    case 2: return 640;
    case 3: return 480;
    default: return 0;
  }
}
void text(int32_t, int32_t, const char*) {}
void echo(int32_t, int32_t, const char*) {}
void showshape(const void*, int32_t, int32_t) {}
int32_t readkey() { return 0x1B; }
void clear() {}
void fill(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void setcolours(int32_t, int32_t) {}
}  // namespace memnulldevice

// ---- The monochrome screen device -----------------------------------------------

namespace {

// The attribute last chosen through mono_setcolours; mono_fill borrows the screen's attribute and
// then puts this one back.
int32_t g_monoattr = 7;

// The debug screen's reverse attribute for the highlight colours.
int32_t monoattrof(int32_t colour) {
  // Colour 3, which draw uses for the selected line, is among those shown in reverse. The
  // background colour plays no part.
  return (colour == 3 || colour == 5 || colour == 6 || colour == 7 || colour == 10 || colour == 11 ||
          colour == 13 || colour == 14)
             ? 112
             : 7;
}

void mono_begin() {}
void mono_end() {}
// 80 x 24 characters standing for 640 x 480 pixels.
int32_t mono_size(int32_t type) {
  switch (type) {
    case 0: return 80;
    case 1: return 24;
    case 2: return 640;
    case 3: return 480;
    default: return 0;
  }
}
// Printed through "%s" so that a percent sign in a block name is not taken as a format.
void mono_text(int32_t c, int32_t r, const char* t) { monoprintfat(c, r, "%s", t); }
void mono_echo(int32_t, int32_t, const char*) {}
void mono_showshape(const void*, int32_t, int32_t) { monoclear(); }
int32_t mono_readkey() {
  int32_t k = readkey();
  // The display compares keys with capital letters. Extended codes such as 0x4800 lie outside a..z
  // and pass unchanged.
  if (k >= 'a' && k <= 'z') k -= 0x20;
  return k;
}
void mono_fill(int32_t c, int32_t r, int32_t w, int32_t h, int32_t colour) {
  monosetattr(monoattrof(colour));
  // A negative width counts as none; converted straight to size_t it would be a huge length.
  std::string spaces(static_cast<size_t>(std::max(0, w)), ' ');
  for (int32_t y = 0; y < h; ++y) monoprintfat(c, r + y, "%s", spaces.c_str());
  monosetattr(g_monoattr);
}
void mono_setcolours(int32_t fg, int32_t) {
  g_monoattr = monoattrof(fg);
  monosetattr(g_monoattr);
}

}  // namespace

const MemDisplayDevice monomemdevice = {
    .begin = mono_begin,
    .end = mono_end,
    .size = mono_size,
    .text = mono_text,
    .echo = mono_echo,
    .showshape = mono_showshape,
    .readkey = mono_readkey,
    .clear = monoclear,
    .fill = mono_fill,
    .setcolours = mono_setcolours,
};

void monomemdisplay() { memsizedisplay(monomemdevice); }

// Resets the stored values only; nothing is sent to the debug screen here.
void resetmemdisplay() {
  memdisplayview = MemDisplayView{};
  g_dumpdir.clear();
  g_monoattr = 7;
}
