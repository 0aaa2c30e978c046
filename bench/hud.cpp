// The heads-up display's share of a match frame: the worst update (every
// slot shown, the clock redrawn as in a period's last minute, a fight
// meter animating a blow) and that update with the frame's presentation
// through the display manager, beside the presentation with the same
// overlays and no update.
//
// What dominates (measured in the sanitized test build, so only the ratio
// means anything): the worst update costs about three times the
// composition of the same overlays. Its cost is the redraws of the clock
// and the meter, which are mostly text through the game fonts (selecting
// a font and its colours, then the glyph blits); the composition is the
// display manager mixing the overlays' special pixels every frame. Only
// four of the five overlays fit the display manager's 600 span rows at
// once (the summary page alone takes 400), so the oldest gives way.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "arena/hud.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/dispmgr.h"
#include "graphics/fonts.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "match/gamestats.h"
#include "match/objects.h"
#include "mkdata/font_writer.h"
#include "mkdata/strings_writer.h"
#include "shell/gamefonts.h"
#include "shell/strings.h"

namespace {

void* fontrow(int32_t row) {
  for (const mkdata::FontRow& r : mkdata::kFontRowsWritten) {
    if (r.row != row) continue;
    std::string error;
    const std::vector<uint8_t> bytes = mkdata::make_font(r.style, &error);
    if (bytes.empty()) return nullptr;
    void* block = allocblock("hudfont", static_cast<int32_t>(bytes.size()), MEM_VMM);
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    return block;
  }
  return nullptr;
}

GameStatsPart stats;

// A match at 30 seconds left with every slot up: the score clock (slot 0),
// the right fight meter (slot 1), a tag, the score banner and the
// summary page.
struct Hud {
  WIND* screen = nullptr;
  Hud() {
    initmemman(700, 64 << 20, 0);
    memdefaultflags = MEM_VMM;
    initrow();
    screen = createwindowsimple(640, 480, 16, MEM_VMM);
    *getfrontpage() = *screen;
    DMInit(1, 0, 1, MEM_VMM);
    DMCreateWindow(640, 480, MEM_VMM);
    mkdata::StringSource src;
    for (int n = 100; n < 600; ++n) src[n] = "TEXT " + std::to_string(n);
    std::vector<uint8_t> image;
    mkdata::build_string_file(src, image);
    STRSetTable(0, image);
    FONTSetLoader(fontrow);
    FONTInit();
    stats = GameStatsPart{};
    for (int i = 0; i < 3; ++i) {
      stats.eventlog.events[i].kind = kEventGoal;
      stats.eventlog.events[i].assist1 = stats.eventlog.events[i].assist2 = 255;
    }
    stats.eventlog.count = 3;
    gamestats = &stats;
    matchstate.secondsleft = 30;
    gameobjects[2].objwork1 = 40;
    gameobjects[8].objwork1 = 40;
    timerticks.store(1000);
    OVInit();
    OVFightMeterStart(2);
    OVFightMeterStart(8);
    OVRequest(43);  // all down, the summary page in slot 4
    OVRequest(0);   // the clock in slot 0
    OVRequest(11);  // the banner in slot 3
    OVRequest(12);  // a tag in slot 2
    OVRequest(65);  // the right meter in slot 1
    OVUpdate();
    DMSelectWindow(0);
    releasewindow();
    DMPresent();
  }
  ~Hud() {
    OVShutdown();
    OVResetState();
    FONTShutdown();
    FONTSetLoader(nullptr);
    STRFreeTable(0);
    gamestats = nullptr;
    resetdisplaymanager();
    *getfrontpage() = WIND{};
    freewindow(screen);
    resetwindows();
    resetpalette();
    restorememman();
  }
  Hud(const Hud&) = delete;
  Hud& operator=(const Hud&) = delete;

  // One update at the last minute's redraw period, with a blow every 15
  // updates so that the right meter always animates.
  void update(int32_t i) {
    if (i % 15 == 0) OVFightMeterHit(8);
    timerticks.store(timerticks.load() + 6);
    OVUpdate();
  }
};

void BM_HudWorstUpdate(benchmark::State& state) {
  Hud hud;
  int32_t i = 0;
  for (auto _ : state) {
    hud.update(i++);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudWorstUpdate)->Unit(benchmark::kMicrosecond);

void BM_HudWorstFramePresented(benchmark::State& state) {
  Hud hud;
  int32_t i = 0;
  for (auto _ : state) {
    hud.update(i++);
    DMPresent();
    benchmark::ClobberMemory();
  }
  state.counters["overlays"] = overlaystate.count;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudWorstFramePresented)->Unit(benchmark::kMicrosecond);

void BM_HudOverlaysPresentedOnly(benchmark::State& state) {
  Hud hud;
  for (auto _ : state) {
    DMPresent();
    benchmark::ClobberMemory();
  }
  state.counters["overlays"] = overlaystate.count;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudOverlaysPresentedOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
