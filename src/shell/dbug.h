// The profiler: a developer's aid that measures where the processor's time
// goes within a frame, by the processor's time-stamp counter.
//
// Static profiler: 16 numbered regions (2..15 may be entered), a ring of the
// last 60 frames with each region's share of the frame (30 = the whole
// frame), a graph of the ring and a viewer page that steps through it.
// Dynamic profiler: 24 named regions arranged in a tree, with a text report
// of each region's share of its parent and of the whole.
//
// Diagnostics go to the debug screen (monoprint), which shows them only at
// debug level 2 or more. Drawing goes through DBDrawOps, which the graphics
// engine fills in; until it does nothing is drawn.
#pragma once

#include <array>
#include <cstdint>

#include "cmn/cpu.h"
#include "cmn/timer.h"

inline constexpr int32_t kDBStaticRegions = 16;
inline constexpr int32_t kDBFirstRegion = 2;  // regions 0 and 1 are not entered
inline constexpr int32_t kDBRingFrames = 60;
inline constexpr int32_t kDBNameSize = 16;
inline constexpr int32_t kDBDynamicRegions = 24;
inline constexpr int32_t kDBFrameRateFrames = 20;
// A region's share of a frame is counted in these units (the graph's height).
inline constexpr float kDBShareUnits = 30.0f;

// One frame of the ring.
struct DBFrame {
  uint64_t length = 0;  // counter units
  int32_t rate = 0;     // 12000 / game ticks the frame took, 31 when none passed
  int32_t fps = 0;      // frequency / length
  std::array<float, kDBStaticRegions> share{};
};

struct DBStatic {
  int64_t frequency = 0;  // counter units a second
  int32_t current = -1;   // region being measured, -1 none
  uint64_t entered = 0;   // counter when it was entered
  uint64_t overhead = 0;  // the profiler's own cost of a measurement
  uint64_t framestart = 0;
  int32_t frameticks = 0;  // timer ticks at the frame's start
  std::array<uint64_t, kDBStaticRegions> cycles{};  // of the frame being measured
  std::array<DBFrame, kDBRingFrames> ring{};
  int32_t pos = 0;     // the frame being measured
  int32_t filled = 0;  // frames stored, up to 60
  std::array<std::array<char, kDBNameSize>, kDBStaticRegions> names{};
  std::array<uint32_t, kDBStaticRegions> colours{};
  int32_t scale = 0;  // 0 one pixel per unit, 1 two
};

struct DBRegion {
  uint64_t start = 0;
  uint64_t cycles = 0;
  int32_t measuring = 0;
  int32_t defined = 0;
  std::array<char, kDBNameSize> name{};
  uint64_t before = 0;  // cycles at the report before last
  uint64_t after = 0;   // cycles at the last report
  float share = 0;      // of the parent at the last report, in percent
  int32_t parent = -1;
  int32_t child = -1;
  int32_t sibling = -1;
  int32_t depth = 0;
};

struct DBDynamic {
  std::array<DBRegion, kDBDynamicRegions> regions{};
  int32_t framerate = 0;  // tenths of a frame a second
  int32_t frames = 0;     // frames counted towards the next rate
  int32_t ticks = 0;      // timer ticks when counting began
  int32_t counting = 0;   // 1 once the first frame marked the start
  void* target = nullptr;
  int32_t print = 0;
};

extern DBStatic gDBStatic;
extern DBDynamic gDBDynamic;

// Where the profiler reads time, each field named after the engine function
// it holds by default: the processor's time-stamp counter, the timer's tick
// count and its tick wait. Tests put in a counter they move by hand.
struct DBClock {
  uint64_t (*readtsc)() = cpuinstr::readtsc;
  int32_t (*getticks)() = ::getticks;
  int32_t (*waittickstasks)(int32_t n) = ::waittickstasks;
};
// The clock in use from now on; null restores the defaults.
void DBSetClock(const DBClock* clock);

// The profiler's drawing without a graphics engine: nothing is drawn, and the
// key wait answers Escape (the viewer shows one page and returns).
namespace dbnodraw {
void fillrect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
void drawline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void putpixel(int32_t x, int32_t y, uint32_t colour);
void printfatbox(void* target, int32_t x, int32_t y, const char* text);
void selectfont();
int32_t waitkey();
void memsizedisplay();
}  // namespace dbnodraw

// Drawing operations of the graphics engine, which fills in the ones it has;
// the others stay those of dbnodraw. Pixels are 0xRRGGBB colours.
struct DBDrawOps {
  void (*fillrect)(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) = dbnodraw::fillrect;
  void (*drawline)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) = dbnodraw::drawline;
  void (*putpixel)(int32_t x, int32_t y, uint32_t colour) = dbnodraw::putpixel;
  // Text over a box of the background colour; target null is the front page.
  void (*printfatbox)(void* target, int32_t x, int32_t y, const char* text) = dbnodraw::printfatbox;
  void (*selectfont)() = dbnodraw::selectfont;
  // Waits for a key and returns its character (27 Escape).
  int32_t (*waitkey)() = dbnodraw::waitkey;
  // The memory display on the graphics screen.
  void (*memsizedisplay)() = dbnodraw::memsizedisplay;
};
// The operations in use from now on; null restores dbnodraw's.
void DBSetDrawOps(const DBDrawOps* ops);

// The profiler back to its state at load (tests): both profilers cleared,
// the default clock, no drawing operations.
void DBReset();

// ---- static profiler
void DBProfilerStart();
void BREnter(int32_t region);
void BRExit(int32_t region);
void DBProfilerFrame();
void DBProfilerGraph(int32_t x, int32_t y);
void DBProfilerName(int32_t region, const char* text);
void DBProfilerScale(int32_t n);
void DBShowProfile();

// The ring frame `back` frames before the newest stored one (0 the newest,
// 58 the oldest; 59 is the slot of the frame being measured).
const DBFrame& DBRingFrame(int32_t back);

// ---- dynamic profiler
void DBDefineRegion(int32_t region, int32_t parent, const char* name);
void DBRegionSwitch(int32_t from, int32_t to);
void DBProfilerReport();
void DBFrameRate();
void DBProfilerOutput(void* target, int32_t print);
void DBFrameHook();
