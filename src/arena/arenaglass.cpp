// The arena's effects that live in the replayed state block: the glass
// shake of the four boards' columns, the shards of a broken pane, the goal
// lamp and the crowd's flash rate; the per-frame update that steps them;
// the restore hook that puts them back in step after a replay seek or a
// resumed game.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "arena/arena.h"
#include "arena/arena_internal.h"
#include "arena/arena_testseam.h"
#include "arena/arenaparts.h"
#include "arena/doors.h"
#include "arena/icemachine.h"
#include "arena/replay.h"
#include "arena/sceneparts.h"
#include "arena/scene.h"
#include "arena/scoreboard.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/backend.h"
#include "graphics/blends.h"
#include "graphics/draw2d.h"
#include "graphics/object.h"
#include "graphics/polyfill.h"
#include "match/calltrace.h"

namespace {

constexpr int32_t kMaxShards = 108;
constexpr int32_t kLampTicks = 600;
constexpr int32_t kShardTicks = 200;

// The "GLASS" block: corners at rest, moved and in camera space, the
// velocities, the count.
struct GlassBlock {
  float rest[kMaxShards][9];
  float moved[kMaxShards][9];
  float camera[kMaxShards][9];
  float velocity[kMaxShards][3];
};
static_assert(sizeof(GlassBlock) == 12960);

GlassBlock* glassblock = nullptr;
int32_t shardcount = 0;
float columnnow[4][kArenaMaxColumns] = {};

// Column i of side s: its rest plane (x on the side boards, z on the ends).
float columnrest(int32_t side, int32_t i) {
  const ArenaSection& s = arena.sections[side];
  float p[3];
  if (i < 0 || i >= s.columncount || !arenapoint(s.columns[i], p)) return 0.0f;
  return (side == 0 || side == 2) ? p[0] : p[2];
}

void columnsatrest() {
  for (int32_t side = 0; side < 4; ++side)
    for (int32_t i = 0; i < kArenaMaxColumns; ++i) columnnow[side][i] = columnrest(side, i);
}

void glassreset();

void stopshake() {
  arenastate.shakerunning = 0;
  columnsatrest();
}

// The corners of a face as the instance holds them.
bool facecorner(int32_t face, int32_t k, float* out) {
  OriHeader* object = arena.boardsobject;
  if (object == nullptr || face < 0 || face >= object->facecount) return false;
  const OriFace* f = origetface(object, face);
  if (k >= facevertexcount(f->flags)) return false;
  const int32_t v = orifacevertices(object, f)[k];
  if (v < 0 || v >= object->basepoints) return false;
  // The instance's world points carry the doors' morphs.
  const float* p = arena.boards != nullptr && arena.boards->worldpoints != nullptr
                       ? arena.boards->worldpoints + 3 * v
                       : origetpoint(object, v);
  std::memcpy(out, p, 3 * sizeof(float));
  return true;
}

// The glass face of records 0..records-1 whose first edge's midpoint lies
// nearest to (x, z); false when there is none.
bool nearestglass(float x, float z, int32_t records, int32_t* record, int32_t* face) {
  float best = 0.0f;
  bool found = false;
  for (int32_t r = 0; r < records; ++r) {
    const ArenaSection& s = arena.sections[r];
    for (int32_t k = 0; k < s.glasscount; ++k) {
      const int32_t f = arena.facelist[static_cast<size_t>(s.glassstart + k)];
      float a[3], b[3];
      if (!facecorner(f, 0, a) || !facecorner(f, 1, b)) continue;
      const float dx = (a[0] + b[0]) * 0.5f - x, dz = (a[2] + b[2]) * 0.5f - z;
      const float d = dx * dx + dz * dz;
      if (!found || d < best) {
        best = d;
        *record = r;
        *face = f;
        found = true;
      }
    }
  }
  return found;
}

float unitrandom() { return static_cast<float>(random32() & 0xFFFF) / 65535.0f; }
float between(float lo, float hi) { return lo + (hi - lo) * unitrandom(); }

void lerp3(const float* a, const float* b, float t, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

// A random point in the triangle a b c.
void inside(const float* a, const float* b, const float* c, float* out) {
  float u = unitrandom(), v = unitrandom();
  if (u + v > 1.0f) {
    u = 1.0f - u;
    v = 1.0f - v;
  }
  for (int i = 0; i < 3; ++i) out[i] = (1.0f - u - v) * a[i] + u * b[i] + v * c[i];
}

void addshard(const float* a, const float* b, const float* c) {
  if (shardcount >= kMaxShards) return;
  float* r = glassblock->rest[shardcount];
  std::memcpy(r, a, 12);
  std::memcpy(r + 3, b, 12);
  std::memcpy(r + 6, c, 12);
  std::memcpy(glassblock->moved[shardcount], r, 36);
  glassblock->velocity[shardcount][0] = between(-2.0f, 2.0f);
  glassblock->velocity[shardcount][1] = between(2.0f, 10.0f);
  glassblock->velocity[shardcount][2] = between(-2.0f, 2.0f);
  ++shardcount;
}

void split(const float* a, const float* b, const float* c, int32_t level) {
  if (level <= 1) {
    addshard(a, b, c);
    return;
  }
  float r[3];
  inside(a, b, c, r);
  split(a, b, r, level - 1);
  split(b, c, r, level - 1);
  split(c, a, r, level - 1);
}

// Breaks the pane nearest the stored impact point into shards.
void buildshards() {
  int32_t record = -1, face = -1;
  if (!nearestglass(arenastate.shardpoint[0], arenastate.shardpoint[2], kArenaGlassRecords, &record, &face)) return;
  float p[4][3];
  for (int32_t k = 0; k < 4; ++k)
    if (!facecorner(face, k, p[k])) return;
  if (glassblock == nullptr) glassblock = static_cast<GlassBlock*>(allocblock("GLASS", sizeof(GlassBlock), MEM_VMM));
  if (glassblock == nullptr) return;
  arenastate.shardrecord = record;
  arenastate.shardface = face;
  arena.sections[record].broken = face;
  shardcount = 0;
  float r[3], m1[3], m2[3];
  inside(p[0], p[1], p[2], r);
  lerp3(p[3], r, 0.5f, m1);
  lerp3(p[2], r, 0.5f, m2);
  if (arenastate.shardmode == 4) {
    m1[1] = static_cast<float>(arenastate.shardheight);
    if (m2[1] < m1[1]) m2[1] = m1[1];
    addshard(p[0], p[3], m1);
    addshard(p[0], p[1], m1);
    addshard(p[1], m1, m2);
    addshard(p[1], p[2], m2);
    split(p[2], p[3], m2, 4);
    split(p[3], m1, m2, 4);
  } else {
    split(p[0], p[3], m1, 4);
    split(p[0], p[1], m1, 4);
    split(p[1], p[2], m1, 4);
    split(p[2], p[3], m1, 4);
  }
  arenastate.shardrunning = 1;
}

// The shards fall: rest corners plus velocity x t, 0.2 t^2 off the height,
// held at the ice; the four whole panes of mode 4 stay.
void stepshards(int32_t tick) {
  if (!arenastate.shardrunning || glassblock == nullptr) return;
  const int32_t t = tick - arenastate.shardstart;
  if (t > kShardTicks) {
    arenastate.shardrunning = 0;
    return;
  }
  const float ft = static_cast<float>(t < 0 ? 0 : t);
  bool moving = false;
  const int32_t first = arenastate.shardmode == 4 ? 4 : 0;
  for (int32_t n = first; n < shardcount; ++n) {
    for (int32_t k = 0; k < 3; ++k) {
      const float* rest = glassblock->rest[n] + 3 * k;
      float* out = glassblock->moved[n] + 3 * k;
      out[0] = rest[0] + glassblock->velocity[n][0] * ft;
      out[1] = rest[1] + glassblock->velocity[n][1] * ft - 0.2f * ft * ft;
      out[2] = rest[2] + glassblock->velocity[n][2] * ft;
      if (out[1] <= 0.0f) out[1] = 0.0f;
      else moving = true;
    }
  }
  if (!moving) arenastate.shardrunning = 0;
}

void stepshake(int32_t tick) {
  if (!arenastate.shakerunning) return;
  const int32_t a = tick - arenastate.shakestart;
  const float d = static_cast<float>(arenastate.shakestrength) - static_cast<float>(a) * 0.01f;
  if (d < 0.0f) {
    stopshake();
    return;
  }
  const int32_t side = arenastate.shakeside, m = arenastate.shakecolumn;
  for (int32_t i = arenastate.shakefirst; i <= arenastate.shakelast; ++i) {
    const int32_t k = std::abs(i - m);
    const float s = static_cast<float>(fixsin(a * 2000 - k * 1200)) / 65536.0f;
    const float w = (1.0f - 0.1f * static_cast<float>(k)) * d * 20.0f * s;
    columnnow[side][i] = columnrest(side, i) + ((side == 2 || side == 3) ? w : -w);
  }
}

// The group of columns on a side that column m belongs to: side 0 splits
// after column 6, side 2 after column 9.
void group(int32_t side, int32_t m, int32_t count, int32_t* lo, int32_t* hi) {
  const int32_t split = side == 0 ? 7 : (side == 2 ? 10 : count);
  if (m < split) {
    *lo = 0;
    *hi = (split < count ? split : count) - 1;
  } else {
    *lo = split;
    *hi = count - 1;
  }
}

}  // namespace

float ARENABoardHeight(float x, float z) {
  const float az = std::fabs(z);
  if (az >= arena.glassgt007z) return arena.glassgt302y;
  if (x <= 0.0f && az < arena.glassgt004z) return arena.glassb00;
  return arena.glassgt004y;
}

void ARENAGlassImpact(float x, float y, float z, float strength, int32_t value) {
  arenacalls().push_back("ARENAGlassImpact " + std::to_string(static_cast<intptr_t>(x)) + " " +
                         std::to_string(static_cast<intptr_t>(y)) + " " + std::to_string(static_cast<intptr_t>(z)) +
                         " " + std::to_string(static_cast<intptr_t>(strength * 10.0f)) + " " + std::to_string(value));
  if (RPSeeking() || !(strength > 0.0f) || !arena.loaded) return;
  const float az = std::fabs(z);
  if (x > 0.0f && az < 480.0f) return;
  if (x < 0.0f && az < 1440.0f) return;
  if (!(ARENABoardHeight(x, z) > arena.glassb00)) return;
  int32_t record = -1, face = -1;
  if (!nearestglass(x, z, kArenaGlassRecords, &record, &face) || record > 3) return;
  if (arenastate.shakerunning) stopshake();
  // The nearest column of the four boards.
  float best = 0.0f;
  int32_t side = -1, m = -1;
  for (int32_t s = 0; s < 4; ++s) {
    for (int32_t i = 0; i < arena.sections[s].columncount; ++i) {
      float p[3];
      if (!arenapoint(arena.sections[s].columns[i], p)) continue;
      const float d = (p[0] - x) * (p[0] - x) + (p[2] - z) * (p[2] - z);
      if (side < 0 || d < best) {
        best = d;
        side = s;
        m = i;
      }
    }
  }
  if (side < 0) return;
  int32_t lo = 0, hi = 0;
  group(side, m, arena.sections[side].columncount, &lo, &hi);
  arenastate.shakeside = side;
  arenastate.shakecolumn = m;
  arenastate.shakefirst = m - 2 < lo ? lo : m - 2;
  arenastate.shakelast = m + 2 > hi ? hi : m + 2;
  arenastate.shakestrength = static_cast<int32_t>(strength);
  arenastate.shakestart = value;
  arenastate.shakerunning = 1;
}

void ARENAGlassHit(float x, float y, float z, float strength) {
  arenacalls().push_back("ARENAGlassHit " + std::to_string(static_cast<intptr_t>(x)) + " " +
                         std::to_string(static_cast<intptr_t>(y)) + " " + std::to_string(static_cast<intptr_t>(z)) +
                         " " + std::to_string(static_cast<intptr_t>(strength)));
  if (!arena.loaded || arenastate.shardrunning) return;
  arenastate.shardpoint[0] = x;
  arenastate.shardpoint[1] = y;
  arenastate.shardpoint[2] = z;
  arenastate.shardmode = static_cast<int32_t>(strength);
  arenastate.shardheight = static_cast<int32_t>(y);
  arenastate.shardstart = getticks();
  buildshards();
}

void ARENAGlassReset() {
  arenacalls().push_back("ARENAGlassReset");
  glassreset();
}

void arenaglassstop() {
  stopshake();
  glassreset();
}

namespace {
void glassreset() {
  arenastate.shardrunning = 0;
  arenastate.shardrecord = arenastate.shardface = -1;
  if (glassblock != nullptr) freeblock(glassblock);
  glassblock = nullptr;
  shardcount = 0;
  for (int32_t r = 0; r < kArenaGlassRecords; ++r) arena.sections[r].broken = -1;
  SCNOverBoards = 0;
}
}  // namespace

void arenaglassreset_state() {
  if (glassblock != nullptr) freeblock(glassblock);
  glassblock = nullptr;
  shardcount = 0;
  std::memset(columnnow, 0, sizeof columnnow);
}

// The goal lamp is presentation only and stays out of the replayed state
// block: its start is a timer tick, which a replay does not repeat, and it
// goes out only as frames are drawn, so in the block it would make the
// match's recorded state depend on drawing. A replay shows the lamp as it
// stands live.
namespace {
struct LiveLamp {
  int32_t on = 0, side = 0, start = 0;
};
LiveLamp lamplive;
}  // namespace

void ARENAGoalLightOn(int32_t side, int32_t tick) { lamplive = LiveLamp{1, side ? 1 : 0, tick}; }
void ARENAGoalLightOff() { lamplive.on = 0; }
int32_t ARENAGoalLightLit(int32_t side) { return lamplive.on && lamplive.side == side ? 1 : 0; }
int32_t ARENAGoalLightStart() { return lamplive.on ? lamplive.start : -1; }

// The flash rate the game flow set. The flow does not run in playback, so
// the state block carries the rate only as each keyframe took it (capture)
// and playback takes it from every keyframe it passes: replayed ticks hold
// the block live ticks held, and a replay flashes at the rate of its last
// keyframe. The flow's calls during playback change nothing (the live rate
// is there again when playback ends).
namespace {
int32_t flashlive = 0;
}  // namespace

void ARENASetFlashRate(int32_t rate) {
  if (RPInPlayback()) return;
  flashlive = rate < 0 ? 0 : (rate > 65535 ? 65535 : rate);
}

int32_t ARENAFlashRate() { return RPInPlayback() ? arenastate.flashrate : flashlive; }

void ARENAFlashRateCapture() { arenastate.flashrate = flashlive; }

void ARENAFlashRatePass(const uint8_t* block) {
  int32_t rate = 0;
  std::memcpy(&rate, block + offsetof(ArenaStateBlock, flashrate), sizeof rate);
  arenastate.flashrate = rate < 0 || rate > 65535 ? 0 : rate;
}

void ARENAFlashRateResetState() {
  flashlive = 0;
  lamplive = LiveLamp{};
}

void ARENAFrameUpdate(int32_t now) {
  CallTrace("ARENAFrameUpdate");
  stepshake(now);
  stepshards(now);
  if (lamplive.on && now - lamplive.start > kLampTicks) lamplive.on = 0;
  ICEMUpdate(now);
  if (scoreboard.loaded) SBSetTime(now);
}

// After a keyframe restore or a resumed game. Every value read from the
// block is checked: an out-of-range door, shake or shard value ends that
// effect instead of indexing anything.
int32_t ARENARestored() {
  for (int32_t d = 0; d < kArenaDoors; ++d) {
    if (arenastate.doors[d] > 1) arenastate.doors[d] = 0;
    ARENAApplyDoor(d);
  }
  // The block's lamp words are not used (the lamp is live state); a file
  // may carry anything there, so they are set back to the zero they hold.
  arenastate.lampon = arenastate.lampside = arenastate.lampstart = arenastate.lampzero = 0;
  if (arenastate.flashrate < 0 || arenastate.flashrate > 65535) arenastate.flashrate = 0;
  const int32_t side = arenastate.shakeside;
  const bool shakeok = side >= 0 && side < 4 && arenastate.shakefirst >= 0 &&
                       arenastate.shakefirst <= arenastate.shakelast &&
                       arenastate.shakelast < arena.sections[side].columncount && arenastate.shakecolumn >= 0 &&
                       arenastate.shakecolumn < arena.sections[side].columncount;
  if (arenastate.shakerunning != 0 && !shakeok) arenastate.shakerunning = 0;
  columnsatrest();
  for (int32_t r = 0; r < kArenaGlassRecords; ++r) arena.sections[r].broken = -1;
  const bool shardok = arenastate.shardrunning == 1 && std::isfinite(arenastate.shardpoint[0]) &&
                       std::isfinite(arenastate.shardpoint[2]);
  arenastate.shardrunning = 0;
  if (shardok) {
    shardcount = 0;
    buildshards();
  }
  if (!arenastate.shardrunning) glassreset();
  ARENAFlareRefresh();
  return 1;
}

ArenaShake ARENAShakeState() {
  return {arenastate.shakerunning, arenastate.shakeside, arenastate.shakecolumn, arenastate.shakefirst,
          arenastate.shakelast, arenastate.shakestrength};
}
float ARENAColumnRest(int32_t side, int32_t i) { return side >= 0 && side < 4 ? columnrest(side, i) : 0.0f; }
float ARENAColumnNow(int32_t side, int32_t i) {
  return side >= 0 && side < 4 && i >= 0 && i < kArenaMaxColumns ? columnnow[side][i] : 0.0f;
}
namespace {

// The shards' colours by number modulo 8 with a back end (0xAARRGGBB).
constexpr uint32_t kShardColours[8] = {0x50DCDCDCu, 0x78BEBEBEu, 0x8C787878u, 0x46DCDCDCu,
                                       0x32AAAAAAu, 0x5AC8C8C8u, 0x96787878u, 0xB4DCDCDCu};

// One shard from its moved corners through camera space to the screen; a
// shard with a corner on or before the near plane is not drawn.
bool drawshard(int32_t n, uint32_t colour) {
  int32_t screen[6];
  for (int32_t k = 0; k < 3; ++k)
    if (!RMPointInFront(glassblock->moved[n] + 3 * k, glassblock->camera[n] + 3 * k, screen + 2 * k)) return false;
  HW2DPolygon(colour, 3, screen, 0, SPAN_REMAP);
  return true;
}

}  // namespace

int32_t ARENADrawShards() {
  if (glassblock == nullptr || shardcount <= 0) return 0;
  const bool software = active3d == nullptr;
  uint8_t kept[256];
  if (software) getremaptable(kept);
  int32_t drawn = 0;
  for (int32_t n = 0; n < shardcount; ++n) {
    if (software && n >= 4) setremaptable(arenaremaps[n % 6 != 0 ? ARENA_DESATURATED : ARENA_DIM]);
    drawn += drawshard(n, software ? 0u : kShardColours[n % 8]) ? 1 : 0;
  }
  if (software) setremaptable(kept);
  // The four panes that stay whole when the puck broke the glass, again.
  if (arenastate.shardmode == 4)
    for (int32_t n = 0; n < 4 && n < shardcount; ++n) drawshard(n, 0u);
  CallTrace("ARENAShards " + std::to_string(drawn));
  return drawn;
}

int32_t ARENAShardCount() { return shardcount; }
int32_t ARENAShardsRunning() { return arenastate.shardrunning; }
const float* ARENAShardCorners(int32_t n) {
  return glassblock != nullptr && n >= 0 && n < shardcount ? glassblock->moved[n] : nullptr;
}
