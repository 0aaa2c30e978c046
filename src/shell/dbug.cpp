/*
 * Two profilers work here side by side, both reading time through g_clock. The static one splits a
 * frame among numbered regions: after DBProfilerStart calibrates, BREnter and BRExit add counter
 * time to cycles, and DBProfilerFrame turns the sums into shares in ring[pos] and moves on; the
 * graph and the viewer read that ring. The dynamic one keeps running totals in a tree, and
 * DBProfilerReport works out what each region gained since the previous report. The state is plain
 * globals without locking, so calls must not overlap between threads.
 */
#include "shell/dbug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/monomem.h"

DBStatic gDBStatic;
DBDynamic gDBDynamic;

namespace {

DBClock g_clock;
DBDrawOps g_draw;

// Default region colours: a ramp the graph's stacked bars can be told apart by.
constexpr std::array<uint32_t, kDBStaticRegions> kColours = {
    0x000000, 0x404040, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0xFF8000, 0x80FF00, 0x0080FF, 0xFF0080, 0x8000FF, 0x00FF80, 0xFFFFFF, 0x808000};
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRateColour = 0xFFFFFF;
constexpr uint32_t kFpsColour = 0xFF4040;

// At most 15 characters are copied over the zero fill, so the name is zero-terminated whatever the
// length of the text. A null text gives an empty name.
void copy_name(std::array<char, kDBNameSize>& out, const char* text) {
  out.fill(0);
  if (text != nullptr) std::memcpy(out.data(), text, ::strnlen(text, kDBNameSize - 1));
}

void init_static() {
  gDBStatic = DBStatic{};
  gDBStatic.colours = kColours;
  for (int32_t r = 0; r < kDBStaticRegions; ++r) {
    char name[kDBNameSize];
    std::snprintf(name, sizeof name, "region %d", static_cast<int>(r));
    copy_name(gDBStatic.names[static_cast<size_t>(r)], name);
  }
}

// Must stay below gDBStatic: objects in one source file are initialised in order of declaration,
// and init_static assigns to it.
struct StaticInit {
  StaticInit() { init_static(); }
} g_static_init;

bool valid_static(int32_t region) { return region >= kDBFirstRegion && region < kDBStaticRegions; }
bool valid_dynamic(int32_t region) { return region >= 0 && region < kDBDynamicRegions; }

// The ring index of the frame `back` frames before the newest stored one.
int32_t ring_index(int32_t back) {
  // pos is the slot being filled, hence the extra 1. A negative remainder stays negative in C++:
  // with pos 0 and back 0, -1 % 60 is -1, and adding 60 gives slot 59.
  int32_t i = (gDBStatic.pos - 1 - back) % kDBRingFrames;
  return i < 0 ? i + kDBRingFrames : i;
}

void print_box(int32_t x, int32_t y, const char* text) {
  g_draw.printfatbox(nullptr, x, y, text);
}

}  // namespace

// The table is copied, so the caller's need not live on, but its pointers are called unchecked and
// must all be set.
void DBSetClock(const DBClock* clock) { g_clock = clock != nullptr ? *clock : DBClock{}; }

void DBSetDrawOps(const DBDrawOps* ops) { g_draw = ops != nullptr ? *ops : DBDrawOps{}; }

void DBReset() {
  init_static();
  gDBDynamic = DBDynamic{};
  g_clock = DBClock{};
  g_draw = DBDrawOps{};
}

// ---------------------------------------------------------------- stand-ins

namespace dbnodraw {
void fillrect(int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void drawline(int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void putpixel(int32_t, int32_t, uint32_t) {}
void printfatbox(void*, int32_t, int32_t, const char*) {}
void selectfont() {}
// Any other answer would keep DBShowProfile in its loop for ever.
int32_t waitkey() { return 27; }
void memsizedisplay() {}
}  // namespace dbnodraw

// ---------------------------------------------------------------- static profiler

void DBProfilerStart() {
  // Time 12 ticks (a tenth of a second at 120 Hz) from a tick edge.
  g_clock.waittickstasks(1);
  const uint64_t a = g_clock.readtsc();
  g_clock.waittickstasks(12);
  const uint64_t b = g_clock.readtsc();
  gDBStatic.frequency = static_cast<int64_t>((b - a) * 10);
  monoprint("CPU frequency is %lld hz\n", static_cast<long long>(gDBStatic.frequency));
  // What a measurement costs itself: the least of a few back-to-back reads.
  uint64_t least = ~uint64_t{0};
  // An interruption between two reads can only lengthen the difference, so the least is nearest
  // the true cost.
  for (int i = 0; i < 8; ++i) {
    const uint64_t t0 = g_clock.readtsc();
    const uint64_t t1 = g_clock.readtsc();
    least = std::min(least, t1 - t0);
  }
  gDBStatic.overhead = least;
  gDBStatic.current = -1;
  gDBStatic.cycles.fill(0);
  gDBStatic.framestart = g_clock.readtsc();
  gDBStatic.frameticks = g_clock.getticks();
}

void BREnter(int32_t region) {
  // Regions do not nest: entering one closes the open one, which is not resumed later. This
  // precedes the range check, so a refused region leaves none current.
  if (gDBStatic.current >= 0) BRExit(gDBStatic.current);
  // A region outside the table is refused; it would be counted past the
  // frame's share table.
  if (!valid_static(region)) {
    monoprint("BREnter: invalid region %d", static_cast<int>(region));
    return;
  }
  gDBStatic.current = region;
  gDBStatic.entered = g_clock.readtsc();
}

void BRExit(int32_t region) {
  // A mismatched exit changes nothing, and the current region goes on being measured.
  if (region != gDBStatic.current || !valid_static(region)) {
    monoprint("BRExit: exit region %d while in region %d", static_cast<int>(region),
              static_cast<int>(gDBStatic.current));
    return;
  }
  const uint64_t spent = g_clock.readtsc() - gDBStatic.entered;
  // Stretches no longer than the overhead count as zero, since the unsigned subtraction would
  // wrap.
  gDBStatic.cycles[static_cast<size_t>(region)] += spent > gDBStatic.overhead ? spent - gDBStatic.overhead : 0;
  gDBStatic.current = -1;
}

void DBProfilerFrame() {
  // Time up to here belongs to this frame. The region is not reopened; the caller enters it again
  // in the next frame.
  if (gDBStatic.current >= 0) BRExit(gDBStatic.current);
  const uint64_t now = g_clock.readtsc();
  const int32_t ticks = g_clock.getticks();
  DBFrame& f = gDBStatic.ring[static_cast<size_t>(gDBStatic.pos)];
  f.length = now - gDBStatic.framestart;
  const int32_t gameticks = tickdiff(ticks, gDBStatic.frameticks) / 4;
  f.rate = gameticks > 0 ? 12000 / gameticks : 31;
  f.fps = f.length > 0 ? static_cast<int32_t>(static_cast<uint64_t>(std::max<int64_t>(gDBStatic.frequency, 0)) /
                                              f.length)
                       : 0;
  for (size_t r = 0; r < f.share.size(); ++r) {
    // For example, 2,000,000 cycles in a frame of 8,000,000 make a share of 7.5 out of 30.
    f.share[r] = f.length > 0 ? static_cast<float>(static_cast<double>(gDBStatic.cycles[r]) * kDBShareUnits /
                                                   static_cast<double>(f.length))
                              : 0.0f;
  }
  gDBStatic.pos = (gDBStatic.pos + 1) % kDBRingFrames;
  gDBStatic.filled = std::min(gDBStatic.filled + 1, kDBRingFrames);
  // The slot to be measured next is blanked, which discards the oldest frame once the ring is
  // full.
  gDBStatic.ring[static_cast<size_t>(gDBStatic.pos)] = DBFrame{};
  gDBStatic.cycles.fill(0);
  // Reusing the reading from the top leaves no gap between frames: the work of storing this one is
  // counted in the next.
  gDBStatic.framestart = now;
  gDBStatic.frameticks = ticks;
}

const DBFrame& DBRingFrame(int32_t back) {
  back = std::clamp(back, 0, kDBRingFrames - 1);
  return gDBStatic.ring[static_cast<size_t>(ring_index(back))];
}

// Draws 60 by 30 pixels, or twice that each way at scale 1. The leftmost column is the blank slot
// being measured, so it has no bar.
void DBProfilerGraph(int32_t x, int32_t y) {
  const int32_t px = gDBStatic.scale + 1;
  const int32_t height = static_cast<int32_t>(kDBShareUnits);
  g_draw.fillrect(x, y, kDBRingFrames * px, height * px, kGrey);
  const int32_t base = y + height * px;  // the graph's bottom edge
  // Oldest frame on the left, newest on the right.
  for (int32_t col = 0; col < kDBRingFrames; ++col) {
    const DBFrame& f = DBRingFrame(kDBRingFrames - 1 - col);
    const int32_t cx = x + col * px;
    float stacked = 0;
    for (int32_t r = 0; r < kDBStaticRegions; ++r) {
      const float share = f.share[static_cast<size_t>(r)];
      if (share <= 0) continue;
      // Both edges come from the running sum, so rounding does not pile up: at one pixel a unit,
      // two shares of 0.6 draw nothing for the first and one pixel for the second.
      const int32_t from = static_cast<int32_t>(stacked * static_cast<float>(px));
      stacked = std::min(stacked + share, kDBShareUnits);
      const int32_t to = static_cast<int32_t>(stacked * static_cast<float>(px));
      if (to > from) g_draw.fillrect(cx, base - to, px, to - from, gDBStatic.colours[static_cast<size_t>(r)]);
    }
    const int32_t rate = std::clamp(f.rate, 0, height - 1);
    const int32_t fps = std::clamp(f.fps, 0, height - 1);
    g_draw.putpixel(cx, base - 1 - rate * px, kRateColour);
    g_draw.putpixel(cx, base - 1 - fps * px, kFpsColour);
  }
  for (int32_t level : {10, 20}) {
    g_draw.drawline(x, base - level * px, x + kDBRingFrames * px - 1, base - level * px, kBlack);
  }
}

void DBProfilerName(int32_t region, const char* text) {
  if (region < 0 || region >= kDBStaticRegions) return;
  copy_name(gDBStatic.names[static_cast<size_t>(region)], text);
}

void DBProfilerScale(int32_t n) { gDBStatic.scale = std::clamp(n, 0, 1); }

void DBShowProfile() {
  g_draw.selectfont();
  int32_t back = 0;
  for (;;) {
    const DBFrame& f = DBRingFrame(back);
    // The 19 text lines, 8 apart, run from 102 to 246 and fit this box, which ends at 260.
    g_draw.fillrect(10, 100, 200, 160, kBlack);
    char line[64];
    int32_t y = 102;
    std::snprintf(line, sizeof line, "Frame: %d  Rate: %5.2f", static_cast<int>(back), static_cast<double>(f.fps));
    print_box(12, y, line);
    print_box(12, y += 8, "[prev ]next ESC");
    float total = 0;
    for (int32_t r = 0; r < kDBStaticRegions; ++r) {
      const float share = f.share[static_cast<size_t>(r)];
      total += share;
      std::snprintf(line, sizeof line, "%2.2d: %-16s %5.2f", static_cast<int>(r),
                    gDBStatic.names[static_cast<size_t>(r)].data(), static_cast<double>(share));
      print_box(12, y += 8, line);
    }
    // Holds time spent outside the regions and the overhead that BRExit took off.
    std::snprintf(line, sizeof line, "??: %-16s %5.2f", "unaccounted", static_cast<double>(kDBShareUnits - total));
    print_box(12, y += 8, line);

    // Without a keyboard the stand-in answers Escape: one page, then back.
    const int32_t key = g_draw.waitkey();
    if (key == 27) return;
    // The step back stops at 58, because 59 is the slot being measured.
    if (key == ']') back = std::max(back - 1, 0);
    if (key == '[') back = std::min(back + 1, kDBRingFrames - 2);
    if (key == 'm') g_draw.memsizedisplay();
  }
}

// ---------------------------------------------------------------- dynamic profiler

namespace {

// Walks the links themselves, so removing a first child and a later one is the same assignment:
// with children 3, 5 and 7, removing 5 points 3 at 7. Clearing sibling keeps the region from
// dragging old siblings under a new parent.
void unlink_region(int32_t region) {
  DBRegion& r = gDBDynamic.regions[static_cast<size_t>(region)];
  int32_t* link = r.parent >= 0 ? &gDBDynamic.regions[static_cast<size_t>(r.parent)].child : nullptr;
  if (link != nullptr) {
    while (*link >= 0 && *link != region) link = &gDBDynamic.regions[static_cast<size_t>(*link)].sibling;
    if (*link == region) *link = r.sibling;
  }
  r.sibling = -1;
}

// The walk starts at the region itself, so DBDefineRegion also refuses a region as its own parent.
bool is_ancestor(int32_t ancestor, int32_t region) {
  for (int32_t p = region; p >= 0; p = gDBDynamic.regions[static_cast<size_t>(p)].parent) {
    if (p == ancestor) return true;
  }
  return false;
}

void fix_depths(int32_t region, int32_t depth) {
  DBRegion& r = gDBDynamic.regions[static_cast<size_t>(region)];
  r.depth = depth;
  for (int32_t c = r.child; c >= 0; c = gDBDynamic.regions[static_cast<size_t>(c)].sibling) fix_depths(c, depth + 1);
}

// Cycles of a region since the last report, with a running measurement
// brought up to now.
uint64_t settle(DBRegion& r, uint64_t now) {
  if (r.measuring) {
    // Moving start on keeps this stretch from being added again later.
    r.cycles += now - r.start;
    r.start = now;
  }
  return r.cycles - r.after;
}

// Expects totals already settled. In a whole of 1000, a child with 250 under a root with 1000
// shows 25% in both columns; its own child with 125 shows 50% of the parent and 12.5% abs.
void report_tree(int32_t region, uint64_t parent_delta, uint64_t whole) {
  for (int32_t i = region; i >= 0; i = gDBDynamic.regions[static_cast<size_t>(i)].sibling) {
    DBRegion& r = gDBDynamic.regions[static_cast<size_t>(i)];
    const uint64_t delta = r.cycles - r.after;
    r.share = parent_delta > 0 ? static_cast<float>(100.0 * static_cast<double>(delta) / static_cast<double>(parent_delta))
                               : 0.0f;
    const double abs = whole > 0 ? 100.0 * static_cast<double>(delta) / static_cast<double>(whole) : 0.0;
    if (gDBDynamic.print) {
      monoprint("%*s%s:%5.2f%% abs:%5.2f%%\n", static_cast<int>(r.depth * 5), "", r.name.data(),
                static_cast<double>(r.share), abs);
    }
    report_tree(r.child, delta, whole);
  }
}

}  // namespace

void DBDefineRegion(int32_t region, int32_t parent, const char* name) {
  // A region outside the table, or a parent that is not a defined region
  // (or would make a loop), is refused.
  if (!valid_dynamic(region) || (parent != -1 && (!valid_dynamic(parent) ||
                                                  !gDBDynamic.regions[static_cast<size_t>(parent)].defined ||
                                                  is_ancestor(region, parent)))) {
    monoprint("DBDefineRegion: invalid region");
    return;
  }
  DBRegion& r = gDBDynamic.regions[static_cast<size_t>(region)];
  // Must run before r.parent changes, because the list is found through the old parent. Cycles and
  // children survive a redefinition.
  if (r.defined) unlink_region(region);
  r.defined = 1;
  copy_name(r.name, name);
  r.parent = parent;
  if (parent >= 0) {
    // Children keep the order they were defined in.
    int32_t* link = &gDBDynamic.regions[static_cast<size_t>(parent)].child;
    while (*link >= 0) link = &gDBDynamic.regions[static_cast<size_t>(*link)].sibling;
    *link = region;
  }
  fix_depths(region, parent >= 0 ? gDBDynamic.regions[static_cast<size_t>(parent)].depth + 1 : 0);
  r.start = g_clock.readtsc();
  r.measuring = 1;
}

void DBRegionSwitch(int32_t from, int32_t to) {
  // One reading ends the old region and starts the new, so no time is lost between them. Nothing
  // adds a child's time to its parent; an out-of-range from, such as -1, stops nothing and lets
  // the parent run on.
  const uint64_t now = g_clock.readtsc();
  if (valid_dynamic(from)) {
    DBRegion& r = gDBDynamic.regions[static_cast<size_t>(from)];
    if (r.measuring) r.cycles += now - r.start;
    r.measuring = 0;
  }
  if (valid_dynamic(to) && gDBDynamic.regions[static_cast<size_t>(to)].defined) {
    DBRegion& r = gDBDynamic.regions[static_cast<size_t>(to)];
    r.start = now;
    r.measuring = 1;
  }
}

void DBProfilerReport() {
  const uint64_t now = g_clock.readtsc();
  uint64_t whole = 0;
  // Every region is settled to the same instant first, since the shares need the finished totals
  // of parents and roots.
  for (DBRegion& r : gDBDynamic.regions) {
    if (!r.defined) continue;
    const uint64_t delta = settle(r, now);
    if (r.parent < 0) whole += delta;
  }
  if (gDBDynamic.print) {
    monoprint("Dynamic Profiler  FR: %d.%d\n", static_cast<int>(gDBDynamic.framerate / 10),
              static_cast<int>(gDBDynamic.framerate % 10));
  }
  // Roots are never linked as siblings: each is reported with its subtree.
  for (int32_t i = 0; i < kDBDynamicRegions; ++i) {
    const DBRegion& r = gDBDynamic.regions[static_cast<size_t>(i)];
    if (r.defined && r.parent < 0) report_tree(i, whole, whole);
  }
  for (DBRegion& r : gDBDynamic.regions) {
    // These marks move even when nothing was printed, so the next report counts from here.
    r.before = r.after;
    r.after = r.cycles;
  }
}

void DBFrameRate() {
  const int32_t now = g_clock.getticks();
  // The first call marks where the counting starts.
  if (!gDBDynamic.counting) {
    gDBDynamic.counting = 1;
    gDBDynamic.frames = 0;
    gDBDynamic.ticks = now;
    return;
  }
  if (++gDBDynamic.frames >= kDBFrameRateFrames) {
    const int32_t ticks = tickdiff(now, gDBDynamic.ticks);
    // 20 frames times 120 ticks a second, times 10 for tenths, is 24000. If the 20 frames took 40
    // ticks, the result is 600, shown as 60.0.
    gDBDynamic.framerate = ticks > 0 ? 24000 / ticks : 0;
    gDBDynamic.frames = 0;
    gDBDynamic.ticks = now;
    char text[32];
    std::snprintf(text, sizeof text, "FR: %d.%d   ", static_cast<int>(gDBDynamic.framerate / 10),
                  static_cast<int>(gDBDynamic.framerate % 10));
    g_draw.printfatbox(gDBDynamic.target, 0, 0, text);
    monoprint("FR: %d.%d", static_cast<int>(gDBDynamic.framerate / 10), static_cast<int>(gDBDynamic.framerate % 10));
  }
}

void DBProfilerOutput(void* target, int32_t print) {
  // Only the pointer is kept, and it is used at each new frame rate, so the target must outlive
  // that use.
  gDBDynamic.target = target;
  gDBDynamic.print = print;
}

void DBFrameHook() {}
