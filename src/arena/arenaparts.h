// The arena's own operations beyond arena.h and sceneparts.h: the nets as
// scene objects, the team values that pick the flags, the ice shade, the
// goal lamp, the crowd's flash rate, the puck sprite's redraw and the glass
// effects' per-frame state. Bodies in src/arena/arenaload.cpp (loading,
// doors, nets, seats), arenasections.cpp (board-and-glass records),
// arenapalettes.cpp (remap tables), arenaglass.cpp (glass shake and shards,
// goal lamp, per-frame update), arenapuck.cpp (the puck sprite) and
// arenadraw.cpp (the draw passes).
#pragma once

#include <cstdint>

// Stores the team value of side 0 or 1 (26-45 pick a flag picture); any
// other side is ignored. Set before ARENALoad (the match-up screen sets
// them), so loading and freeing the arena keep them.
void ARENASetTeamValue(int32_t side, int32_t value);
// The team value of side 0 or 1 (0 for any other side).
int32_t ARENATeamValue(int32_t side);
// Team values 26-45 have a flag picture "FLAG" ("iflag_%2d.fsh"), loaded
// with the arena for the roof's flags.
inline constexpr int32_t kArenaFlagFirst = 26, kArenaFlagLast = 45;
// The flag picture the arena loaded for side 0 or 1 (null: none) and, in
// value, the team value it belongs to (-1 none).
const uint8_t* ARENATeamFlag(int32_t side, int32_t* value);
// 0 for arena types 7, 11 and 18, else 1 (read by the rink).
int32_t ARENARinkFlag();
// Enters the nets as scene objects (in software "netback" and "netfrnt" per
// goal, with a back end one "net"); the user data is the goal number. Both
// are idempotent; ARENAFree hides them and clears the flag.
void ARENANetsShow();
void ARENANetsHide();
// Passes to the rink's ice shading.
void ARENASetIceShade(int32_t a, int32_t b);
// Scene callbacks of the nets (user: pointer to the goal number).
int32_t ARENANetDepth(void* user);
void ARENANetDraw(void* user);
int32_t ARENANetBackDepth(void* user);
void ARENANetBackDraw(void* user);
int32_t ARENANetFrontDepth(void* user);
void ARENANetFrontDraw(void* user);
// 1 when the last net depth call chose the high-detail net for this goal.
int32_t ARENANetHighDetail(int32_t goal);

// The goal lamp of a side's end (side 0 lights the +z end); out 600 ticks
// after it was lit (ARENAFrameUpdate) or at once.
void ARENAGoalLightOn(int32_t side, int32_t tick);
void ARENAGoalLightOff();
// 1 while the lamp of that end is lit.
int32_t ARENAGoalLightLit(int32_t side);
// The timer tick the lit lamp was lit at; -1 while no lamp is lit.
int32_t ARENAGoalLightStart();
// The chance per flashing crowd face and frame, in 1/65536 (held to
// 0..65535).
void ARENASetFlashRate(int32_t rate);
int32_t ARENAFlashRate();

// The crowd's camera flashes: how many of the 40 slots are live, and the
// world position of live slot n (null when free or out of range).
int32_t ARENALiveFlashes();
const float* ARENAFlashPosition(int32_t n);

// The light mode: 0 full light, any other dimmed with the spotlights on;
// nothing when unchanged. Mode 2 loads light set 28 (leaving it reloads the
// arena's own set). In software every palette range fades to 0.75 (back to
// 1.0 for mode 0) over 100 ticks; with a back end the light level is set
// to 0.75 or 1.0.
void ARENASetLights(int32_t mode);
int32_t ARENALightMode();
// The light set loaded (its number, -1 none).
int32_t ARENALightSet();
// The light level of the crowd and the roof with a back end.
void ARENASetLightLevel(float level);
float ARENALightLevel();
// How a point at distance d from the rink centre is lit at a light level:
// the level up to maxx, level - 2 x (1 - level) (at least 0.1) from
// 3 x maxx on, a smoothstep between; and that as an opaque grey 0xFFgggggg.
float ARENALightFactor(float distance, float level, float maxx);
uint32_t ARENALightGrey(float distance, float level, float maxx);
// The four spotlights (vantages with a light each), made by the arena's
// load, freed with it: spotlight i's vantage (null when none) and its rest
// heading and pitch (aimed at the rink centre, tipped by 0x200).
struct Vantage;
Vantage* ARENASpotlight(int32_t i);
void ARENASpotlightRest(int32_t i, int32_t* heading, int32_t* pitch);
// Forces the puck sprite to be redrawn in the next frame.
void ARENAFlareRefresh();

// The glass shake as it stands: running flag, side (0 the -x board, 1 the
// -z end, 2 the +x board, 3 the +z end), hit, first and last column.
struct ArenaShake {
  int32_t running, side, column, first, last, strength;
};
ArenaShake ARENAShakeState();
// The rest plane and the current plane of column i of a side.
float ARENAColumnRest(int32_t side, int32_t i);
float ARENAColumnNow(int32_t side, int32_t i);
// Board height where the glass test looks at (x, z).
float ARENABoardHeight(float x, float z);
// The shards as they stand: count of triangles, running flag, and the
// moved corners of triangle n (9 floats), null outside 0..count-1.
int32_t ARENAShardCount();
int32_t ARENAShardsRunning();
const float* ARENAShardCorners(int32_t n);

// The arena's state back to no arena (the arena's reset calls it).
void ARENAModelsResetState();

// The sprite view (0-17) for a tracking offset u in camera space.
int32_t ARENAPuckVariant(const float* u);
// What the last puck draw did: kind 0 nothing, 1 the quad, 2 the streak;
// the variant, the polygon's screen points (the quad's: the picture's
// top-left, top-right, bottom-right, bottom-left) and the picture drawn on
// the quad (null: a plain quad).
struct ArenaPuckDrawn {
  int32_t kind = 0;
  int32_t variant = -1;
  int32_t count = 0;
  int32_t points[12] = {};
  const uint8_t* view = nullptr;
};
// The puck's picture for a variant (0-17); null when the arena has none.
const uint8_t* ARENAPuckView(int32_t variant);
const ArenaPuckDrawn& ARENAPuckLastDrawn();
bool ARENAFlareIsOn();
void ARENAPuckResetState();
// Builds the seven remap tables (desaturated, bright, light, dark, dim,
// arena, shadow; 256 entries each) over a palette of 256 RGB triples: the
// ice's entries flagged in iceflags (null: none), the shadow factor in
// 16.16, the nearest entries through the inverse map when given, else by
// search.
void ARENABuildRemaps(const uint8_t* palette, const uint8_t* iceflags, int32_t shadowfactor, const uint8_t* inverse,
                      uint8_t out[][256]);
