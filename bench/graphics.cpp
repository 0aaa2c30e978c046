// Shape blits at 640 x 480 (the screen), the inverse colour map and the
// direct colour search; the software frame of a synthetic arena, and
// presenting it through the display manager.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cmn/maths.h"
#include "cmn/memory.h"
#include "graphics/blit.h"
#include "graphics/floormap.h"
#include "graphics/object.h"
#include "graphics/polyfill.h"
#include "graphics/view.h"
#include "mkdata/ori_writer.h"
#include "graphics/convert.h"
#include "graphics/dispmgr.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "graphics_engine.h"
#include "standin_hud.h"

namespace {

using benchgfx::Engine;

uint8_t* screenshape(uint8_t type) {
  const int32_t bytes = shaperowbytesof(type, 640) * 480;
  auto* s = static_cast<uint8_t*>(allocblock("benchshape", SHAPE_HEADER + bytes, MEM_VMM));
  std::memset(s, 0, SHAPE_HEADER);
  s[0] = type;
  s[4] = 640 & 255;
  s[5] = 640 >> 8;
  s[6] = 480 & 255;
  s[7] = 480 >> 8;
  for (int32_t i = 0; i < bytes; ++i) s[SHAPE_HEADER + i] = static_cast<uint8_t>(i * 7);
  return s;
}

// (shape type, window depth, family): 0 opaque, 1 transparent.
void BM_Blit640x480(benchmark::State& state) {
  Engine engine;
  const auto type = static_cast<uint8_t>(state.range(0));
  const auto depth = static_cast<int32_t>(state.range(1));
  uint8_t* shape = screenshape(type);
  WIND* w = createwindowsimple(640, 480, depth, MEM_VMM);
  setwindow(w);
  for (auto _ : state) {
    if (state.range(2) == 0) {
      blitshape(shape, 0, 0);
    } else {
      putshapetrans(shape, 0, 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
  releasewindow();
  freewindow(w);
  freeblock(shape);
}
BENCHMARK(BM_Blit640x480)
    ->Args({SHAPE_16, 16, 0})
    ->Args({SHAPE_8, 8, 0})
    ->Args({SHAPE_8, 16, 0})
    ->Args({SHAPE_8, 16, 1})
    ->Args({SHAPE_32, 16, 1})
    ->Args({SHAPE_4, 16, 0});

void BM_InverseTable(benchmark::State& state) {
  Engine engine;
  for (auto _ : state) {
    uint8_t* t = buildinversetable(currentpalette);
    benchmark::DoNotOptimize(t);
    freeblock(t);
  }
}
BENCHMARK(BM_InverseTable);

void BM_ClosestColour(benchmark::State& state) {
  Engine engine;
  uint32_t c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(closestcolour(c));
    c += 0x010307;
  }
}
BENCHMARK(BM_ClosestColour);

// ---- one software frame of a synthetic arena ---------------------------------------
//
// A 640 x 480 8-bit frame: an ice floor through the perspective floor
// mapper over about half the screen, boards and glass, a crowd bank and 13
// player-sized models of a few hundred faces, drawn farthest first through
// their software primitive lists.

// An object loaded from the writer's image without touching a file.
OriHeader* objectfrom(const mkdata::OriModel& m) {
  const std::vector<uint8_t> image = mkdata::ori_image(m);
  auto* block = static_cast<uint8_t*>(allocblock("benchori", static_cast<int32_t>(image.size()), MEM_VMM));
  std::memcpy(block, image.data(), image.size());
  if (*oricheck(block, static_cast<int32_t>(image.size())) != 0) return nullptr;
  auto* object = reinterpret_cast<OriHeader*>(block);
  orifixup(object);
  return object;
}

void drawtypes(mkdata::OriModel& m, bool textured) {
  for (auto& f : m.faces) {
    if (textured && f.vertices.size() == 4) {
      f.drawtype = 12;
      f.flags |= 0x80 | (2 << 3);
    } else {
      f.drawtype = f.vertices.size() == 3 ? 3 : 10;
    }
  }
}

uint8_t* benchtexture(int32_t size, int32_t seed) {
  std::vector<uint8_t> t(static_cast<size_t>(size * size));
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) t[static_cast<size_t>(y * size + x)] = static_cast<uint8_t>(1 + (x * 3 + y * 5 + seed) % 250);
  auto* s = static_cast<uint8_t*>(allocblock("benchtex", SHAPE_HEADER + size * size, MEM_VMM));
  std::memset(s, 0, SHAPE_HEADER);
  s[0] = SHAPE_8;
  s[4] = static_cast<uint8_t>(size);
  s[5] = static_cast<uint8_t>(size >> 8);
  s[6] = static_cast<uint8_t>(size);
  s[7] = static_cast<uint8_t>(size >> 8);
  std::memcpy(s + SHAPE_HEADER, t.data(), t.size());
  return s;
}

struct Arena {
  std::vector<OriHeader*> objects;
  std::vector<OriInstance*> instances;
  std::vector<uint8_t*> textures;
  uint8_t* ice = nullptr;

  OriInstance* add(mkdata::OriModel m, bool textured, const float* position, int32_t yaw) {
    drawtypes(m, textured);
    OriHeader* o = objectfrom(m);
    if (o == nullptr) return nullptr;
    objects.push_back(o);
    OriInstance* inst = orinewinstance(o, MEM_VMM, ORI_SOFTLIST);
    Matrix r{};
    rotymatrix(r, yaw);
    orisetinstancematrix(inst, r.m);
    orisetinstancepos(inst, position);
    for (int32_t k = 0; k < inst->materialcount; ++k) {
      orisetmaterialcolour(inst, k, 0xFF406080u + static_cast<uint32_t>(k) * 0x102030u);
      if (textured) orisetmaterialshape(inst, k, textures[static_cast<size_t>(k) % textures.size()]);
    }
    instances.push_back(inst);
    return inst;
  }

  Arena() {
    for (int32_t i = 0; i < 4; ++i) textures.push_back(benchtexture(64, i * 37));
    ice = benchtexture(256, 11);
    // Boards and glass: long boxes round the rink.
    mkdata::OriModel boards;
    boards.materials.push_back({"board", "", 0xFFFFFF, false, {}});
    boards.materials.push_back({"glass", "", 0xFFFFFF, false, {}});
    mkdata::addbox(boards, {0, -110, 1800}, {1400, 40, 10}, 0);
    mkdata::addbox(boards, {0, 10, 1800}, {1400, 80, 4}, 1);
    mkdata::addbox(boards, {-1400, -110, 1000}, {10, 40, 800}, 0);
    mkdata::addbox(boards, {1400, -110, 1000}, {10, 40, 800}, 0);
    const float origin[3] = {0, 0, 0};
    add(boards, false, origin, 0);
    // The crowd bank: a textured grid behind the far glass.
    mkdata::OriModel crowd;
    crowd.materials.push_back({"crowd", "", 0xFFFFFF, true, {}});
    mkdata::addgrid(crowd, {-1500, 0, 0}, 30, 6, 100, 0);
    const float crowdat[3] = {0, 150, 1900};
    OriInstance* bank = add(crowd, true, crowdat, 0);
    Matrix tilt{};
    rotxmatrix(tilt, -0x3000);
    orisetinstancematrix(bank, tilt.m);
    // Thirteen players: lathed bodies of a few hundred faces.
    mkdata::OriModel player;
    player.materials.push_back({"shirt", "", 0xFFFFFF, true, {}});
    player.materials.push_back({"skin", "", 0xFFFFFF, false, {}});
    mkdata::addlathe(player, {0, -150, 0}, {{0, 0}, {14, 10}, {16, 40}, {18, 80}, {22, 110}, {26, 140}, {24, 160},
                                            {10, 170}, {12, 180}, {12, 195}, {0, 205}}, 20, 0);
    mkdata::addlathe(player, {0, -150, 0}, {{0, 120}, {8, 130}, {8, 160}, {0, 170}}, 12, 1);
    for (int32_t i = 0; i < 13; ++i) {
      const float at[3] = {static_cast<float>(-900 + (i % 5) * 450), 0, static_cast<float>(300 + (i / 5) * 450 + (i % 3) * 60)};
      add(player, true, at, i * 0x1300);
    }
  }
  ~Arena() {
    for (OriInstance* i : instances) orifreeinstance(i);
    for (OriHeader* o : objects) freeblock(o);
    for (uint8_t* t : textures) freeblock(t);
    freeblock(ice);
  }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void drawfloor() {
    static const float floorview[] = {-1400, -150, 60, 1400, -150, 60, 1400, -150, 1800, -1400, -150, 1800};
    int32_t floor[8];
    projectpoints(4, floorview, floor);
    const int32_t u = 256 * 65536 - 1;
    const int32_t uvs[] = {0, 0, u, 0, u, u, 0, u};
    setfloordepth(4, floorview, floor);
    drawpolypersp(ice, 4, uvs, floor, floorview, 0);
  }
  void frame() {
    drawfloor();
    for (OriInstance* i : instances) {
      i->options &= ~OPT_NEARTEST;
      instancetransform(i);
      if (instanceproject(i) & 1) i->options |= OPT_NEARTEST;
      orisortallfaces(i);
    }
    std::vector<OriInstance*> order = instances;
    std::stable_sort(order.begin(), order.end(), [](const OriInstance* a, const OriInstance* b) { return a->depth > b->depth; });
    for (OriInstance* i : order) drawinstance(i);
  }
};

void BM_SoftwareFrame640x480(benchmark::State& state) {
  Engine engine;
  WIND* w = createwindowsimple(640, 480, 8, MEM_VMM);
  setwindow(w);
  resetview();
  setviewfov(0.6f, 640, 480);
  const float camera[3] = {0, 0, -200};
  setcamerapos(camera);
  Matrix look{};
  rotxmatrix(look, 0x0400);
  setcameramatrix(look.m);
  {
    Arena arena;
    // Coverage of the floor alone and of the whole frame (texel 0 never
    // occurs, so written pixels are the non-zero ones).
    const auto covered = [w] {
      int64_t n = 0;
      for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) n += w->pixelbase[SHAPE_HEADER + y * w->pitch + x] != 0;
      return static_cast<double>(n) / (640.0 * 480.0);
    };
    std::memset(w->pixelbase + SHAPE_HEADER, 0, static_cast<size_t>(w->pitch) * 480);
    arena.drawfloor();
    state.counters["floor"] = covered();
    for (auto _ : state) {
      arena.frame();
      benchmark::ClobberMemory();
    }
    state.counters["covered"] = covered();
  }
  state.SetItemsProcessed(state.iterations());
  releasewindow();
  freewindow(w);
}
BENCHMARK(BM_SoftwareFrame640x480)->Unit(benchmark::kMicrosecond);

// The display manager's presentation set-up: a 640 x 480 16-bit screen (a
// memory window as the front page), the 8-bit view composed in the back
// window, and two HUD-like overlays (a score bar with transparent and
// shadow pixels, a translucent panel).
struct Presented {
  WIND* screen = nullptr;
  uint8_t* bar = nullptr;
  uint8_t* panel = nullptr;
  Presented() {
    screen = createwindowsimple(640, 480, 16, MEM_VMM);
    *getfrontpage() = *screen;
    DMInit(1, 0, 1, MEM_VMM);
    DMCreateWindow(640, 480, MEM_VMM);
    bar = benchhud::scorebar();
    panel = benchhud::panel();
    benchhud::addoverlays(bar, panel);
    DMSelectWindow(0);
  }
  ~Presented() {
    resetdisplaymanager();
    *getfrontpage() = WIND{};
    freewindow(screen);
    freeblock(bar);
    freeblock(panel);
  }
  Presented(const Presented&) = delete;
  Presented& operator=(const Presented&) = delete;
};

void setarenacamera() {
  resetview();
  setviewfov(0.6f, 640, 480);
  const float camera[3] = {0, 0, -200};
  setcamerapos(camera);
  Matrix look{};
  rotxmatrix(look, 0x0400);
  setcameramatrix(look.m);
}

// Presenting alone: the view and the overlays' composing spans into the
// back window, then the back window converted onto the 16-bit screen.
void BM_Present640x480(benchmark::State& state) {
  Engine engine;
  {
    Presented p;
    releasewindow();
    DMPresent();  // the first frame builds the spans and copies the static rows
    for (auto _ : state) {
      DMPresent();
      benchmark::ClobberMemory();
    }
    state.counters["spans"] = DMSpanCount();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Present640x480)->Unit(benchmark::kMicrosecond);

// The whole software frame: the synthetic arena drawn into the display
// manager's view, then presented with two overlays onto a 16-bit screen.
void BM_SoftwareFramePresented640x480(benchmark::State& state) {
  Engine engine;
  {
    Presented p;
    setarenacamera();
    Arena arena;
    for (auto _ : state) {
      DMSelectWindow(0);
      arena.frame();
      releasewindow();
      DMPresent();
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoftwareFramePresented640x480)->Unit(benchmark::kMicrosecond);

}  // namespace
