// One frame of a real match, drawn and presented at 640 x 480: a seeded
// headless match of two plain rosters, its data (animation banks, player
// skeleton, the arena's rink, boards, glass, nets and scoreboard) generated
// once by the data set's writers, is played on the stepped clock for a fixed
// number of game ticks without drawing, so that the players have left the
// opening line-up and spread over the ice. From then on the match stands
// still and its frame is drawn (SCNDrawFrame: arena passes, players, puck,
// shadows, scoreboard) and presented (SCNPresentFrame: the display manager
// onto the headless display's 16-bit screen) over and over; then the match
// is stopped.
//
// Two overlays stand in for the heads-up display (a score bar with
// transparent and shadow pixels, a translucent panel), composed into every
// presented frame.
//
// Cases (the label names each): the broadcast shot with every detail
// switch on, the same with every switch off, the shot from above the rafters
// with every switch on, all in software; then the broadcast shot with every
// detail through each 3-D back end (the stand-in devices rasterise in
// software, so their times say what the engine's side costs, not a board's).
// The time is that of one frame, drawn and presented.
// Counters: draw_ms and present_ms, the mean time of one draw and of one
// present (the display manager's present and the one timer tick a headless
// present lets pass); dm_present_ms, the display manager's present alone
// (the same frame presented once more, outside the frame's time); one
// counter per pass of the frame, "<pass>_ms" (SCNPassTimes: setup, ice,
// lines, crowd, boards, glass, players, puck, scoreboard, overlays,
// present, update), each the mean time of one frame spent in that pass and
// not in a pass inside it; objects, the scene's entries; overlays, the
// display manager's overlays; device, the back end that drew (0 software);
// ice, the share of the view's pixels in the ice palette range (a frame
// that shows the rink); spread, the skaters' root-mean-square distance
// from their centre.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/camera_shots.h"
#include "arena/framedraw.h"
#include "arena/scene.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "graphics/backend.h"
#include "graphics/display.h"
#include "graphics/dispmgr.h"
#include "graphics/overlays.h"
#include "graphics/shapes.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "match/gameloop.h"
#include "match/match.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match_data.h"
#include "standin_hud.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/gamemain.h"

namespace {

using benchdata::MatchData;
using Clock = std::chrono::steady_clock;

struct FrameCase {
  const char* label;
  const char* shot;
  bool details;
  int32_t device;  // the 3-D back end's row; 0 software
};
constexpr std::array<FrameCase, 5> kCases = {{
    {"broadcast, all details", "broadcast", true, BACKEND_SOFTWARE},
    {"broadcast, no details", "broadcast", false, BACKEND_SOFTWARE},
    {"rafters, all details", "rafters", true, BACKEND_SOFTWARE},
    {"broadcast, all details, Glide back end", "broadcast", true, BACKEND_GLIDE},
    {"broadcast, all details, PowerVR back end", "broadcast", true, BACKEND_POWERVR},
}};

// The match seed and the game ticks played before the frames are measured
// (a minute of match time at 30 ticks a second: well past the opening
// face-off).
constexpr uint32_t kSeed = 46;
constexpr int32_t kTicksBeforeFrames = 1800;

// Every detail switch the arena copies from the settings at its set-up.
void setdetails(bool on) {
  const int32_t v = on ? 1 : 0;
  gSettings.ice_texture = gSettings.ice_logos = gSettings.crowd_gfx = gSettings.board_ads = v;
  gSettings.glass = gSettings.names = gSettings.benches = gSettings.reflections = v;
  gSettings.player_detail = v;
}

// The headless display opened as the game opens its window: 640 x 480,
// 16-bit, the one mode it offers. A 3-D back end needs the main window
// (the PowerVR device is opened on its thread) and a 5:6:5 mode.
bool openheadlessdisplay(int32_t device) {
  plat::backend_force(plat::Backend::headless);
  resetdisplay();
  displayconfig = DCFG_DEFAULT;
  plat::DisplayModeDesc mode;
  mode.width = 640;
  mode.height = 480;
  mode.bpp = 16;
  if (device != BACKEND_SOFTWARE) mode.depth = 16;
  const std::vector<plat::DisplayModeDesc> modes{mode};
  plat::headless_display_modes(modes);
  if (device != BACKEND_SOFTWARE && initwindow(640, 480, 0) == 0) return false;
  return setmode(640, 480, 16) == 1;
}

// The measuring, run from the frame loop once the match is far enough.
struct Measure {
  benchmark::State* state = nullptr;
  const FrameCase* which = nullptr;
  bool done = false;
  bool running = false;
  double drawseconds = 0.0;
  double presentseconds = 0.0;
  double dmseconds = 0.0;
  SCNPassTimes passes;
};

// The two overlays standing in for the heads-up display, laid over the
// view while the frames are measured.
struct StandInHud {
  uint8_t* bar = nullptr;
  uint8_t* panel = nullptr;
  StandInHud() {
    bar = benchhud::scorebar();
    panel = benchhud::panel();
    benchhud::addoverlays(bar, panel);
  }
  ~StandInHud() {
    if (bar != nullptr) DMRemoveOverlay(bar);
    if (panel != nullptr) DMRemoveOverlay(panel);
    freeblock(bar);
    freeblock(panel);
  }
  StandInHud(const StandInHud&) = delete;
  StandInHud& operator=(const StandInHud&) = delete;
};
Measure measure;

int (*liveflow)() = nullptr;

// The share of the main view's pixels in the ice palette range 232-239.
double iceshare() {
  const int32_t slot = scene.views[0].window;
  if (displaymanager.slots == nullptr || slot < 0 || slot >= displaymanager.slotcount) return 0.0;
  const WIND* w = displaymanager.slots[slot].window;
  if (w == nullptr || w->depth != 8 || w->rowtable == nullptr) return 0.0;
  int64_t n = 0;
  for (int32_t y = 0; y < w->height; ++y) {
    const uint8_t* row = w->pixelbase + w->rowtable[y];
    for (int32_t x = 0; x < w->width; ++x) n += row[x] >= 232 && row[x] <= 239;
  }
  return static_cast<double>(n) / (static_cast<double>(w->width) * w->height);
}

// The ten skaters' root-mean-square distance from their centre on the ice.
double skaterspread() {
  double cx = 0.0, cz = 0.0;
  std::vector<const PlayerModel*> skaters;
  for (int32_t n = 0; n < 12; ++n) {
    if (n % 6 == 5) continue;  // the goalies
    const PlayerModel* m = PMModel(n);
    if (m == nullptr) continue;
    skaters.push_back(m);
    cx += m->position[0];
    cz += m->position[2];
  }
  if (skaters.empty()) return 0.0;
  cx /= static_cast<double>(skaters.size());
  cz /= static_cast<double>(skaters.size());
  double sum = 0.0;
  for (const PlayerModel* m : skaters) {
    const double dx = m->position[0] - cx, dz = m->position[2] - cz;
    sum += dx * dx + dz * dz;
  }
  return std::sqrt(sum / static_cast<double>(skaters.size()));
}

// The frames drawn and presented over and over from the frame loop, between
// two frames of the match; the match is stopped afterwards.
void measureframes() {
  benchmark::State& state = *measure.state;
  measure.running = true;
  CAMSetShot(0, CAMFindShot(measure.which->shot));
  StandInHud hud;
  SCNSetPassTimes(&measure.passes);
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    SCNDrawFrame(timerticks.load(std::memory_order_acquire));
    const Clock::time_point t1 = Clock::now();
    SCNPresentFrame();
    const Clock::time_point t2 = Clock::now();
    // The display manager's share of the present: the same frame presented
    // again (not counted in the frame's time).
    DMPresent();
    const Clock::time_point t3 = Clock::now();
    measure.drawseconds += std::chrono::duration<double>(t1 - t0).count();
    measure.presentseconds += std::chrono::duration<double>(t2 - t1).count();
    measure.dmseconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  SCNSetPassTimes(nullptr);
  state.counters["objects"] = scene.count;
  state.counters["overlays"] = overlaystate.count;
  state.counters["device"] = active3d != nullptr ? get3ddevice() : 0;
  // A back end that did not start leaves the frames to the software path:
  // said in the label, so that its figures are not taken for the back end's.
  if (measure.which->device != BACKEND_SOFTWARE && active3d == nullptr)
    state.SetLabel(std::string(measure.which->label) + " (did not start: software)");
  state.counters["ice"] = iceshare();
  state.counters["spread"] = skaterspread();
  measure.running = false;
  measure.done = true;
  matchstate.abort = 1;
}

// The game flow's update of every tick: once the ticks before the frames
// have been played, frames are drawn from the next frame on.
int flowthenstartframes() {
  if (!measure.done && glticks >= kTicksBeforeFrames) scndrawframes = 1;
  return liveflow();
}

// Called after each presented frame that was drawn.
void afterframe(int32_t) {
  if (!measure.done && !measure.running) measureframes();
}

void BM_ArenaFrame640x480(benchmark::State& state) {
  static MatchData data(mkdata::kMatchDataArena | mkdata::kMatchDataBodies);
  if (!data.good()) {
    state.SkipWithError("no match data");
    return;
  }
  const FrameCase& which = kCases[static_cast<size_t>(state.range(0))];
  state.SetLabel(which.label);
  initthreads();
  if (lowmemadr == nullptr && initmemdefault(kMainMemNodes, kMainMemLimit) == 0) {
    state.SkipWithError("no memory");
    return;
  }
  memdefaultflags = MEM_VMM;
  // The back ends' rows, for the cases drawn through one.
  if (which.device != BACKEND_SOFTWARE) installbackends();
  auto block = std::make_unique<db::GameInfo>();
  benchdata::startplainmatch(data, *block, 2, 3, 0, kSeed, which.device);
  // The detail switches the arena copies at its set-up.
  setdetails(which.details);
  if (!openheadlessdisplay(which.device) || initrow() != 1) {
    state.SkipWithError("no headless display");
    benchdata::endplainmatch();
    return;
  }
  liveflow = matchparts.GFUpdate;
  matchparts.GFUpdate = flowthenstartframes;
  measure = Measure{};
  measure.state = &state;
  measure.which = &which;
  // Presentation randomness from the match seed, as the match runner's
  // frames take it: the same case draws the same frames.
  seedrandom(kSeed);
  SCNSetFrameObserver(afterframe);
  PGPlayGame();
  if (!measure.done) state.SkipWithError("the match ended before its frames were measured");
  const double frames = static_cast<double>(state.iterations());
  if (frames > 0) {
    state.counters["draw_ms"] = 1000.0 * measure.drawseconds / frames;
    state.counters["present_ms"] = 1000.0 * measure.presentseconds / frames;
    state.counters["dm_present_ms"] = 1000.0 * measure.dmseconds / frames;
    for (int32_t p = 0; p < SCNP_COUNT; ++p)
      state.counters[std::string(SCNPassName(p)) + "_ms"] = 1e-6 * static_cast<double>(measure.passes.ns[p]) / frames;
  }
  SCNSetFrameObserver(nullptr);
  closemainwindow();
  resetdisplay();
  benchdata::endplainmatch();
  resetbackends();
}
BENCHMARK(BM_ArenaFrame640x480)
    ->DenseRange(0, static_cast<int64_t>(kCases.size()) - 1)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
