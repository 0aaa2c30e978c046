// Particles and fireworks: a burst is an emitter registered as a scene
// object ("KAPOW", type 4) that plays a flash of 12 pictures at its point
// while its sparks fly out, fall, slow down and change colour along one of
// four gradients until they die. Sparks are drawn as streaks from the
// previous frame's screen position to the current one: a line list through
// the back end, or the clipped software line.
//
// Times are timer ticks (1/120 s); a physics step is 4 ticks. The pools and
// gradient tables are built by the first firework and kept until PARTFree.
// Content: "explo" in "arena.viv", shapes 1-12 the flash (shape 0 its
// palette), loaded onto the texture page "Fireworks".
//
// PARTLoad, PARTFree and PARTUpdate are declared in arena/sceneparts.h.
// Main thread only.
#pragma once

#include <cstdint>

#include "arena/sceneparts.h"
#include "graphics/backend.h"

inline constexpr int32_t PART_PARTICLES = 5000;
inline constexpr int32_t PART_EMITTERS = 20;
inline constexpr int32_t PART_TYPES = 4;
inline constexpr int32_t PART_AGES = 150;
inline constexpr int32_t PART_FLASHFRAMES = 12;
inline constexpr int32_t PART_MAXLINES = 1500;
inline constexpr int32_t PART_STEPTICKS = 4;
// Bursts nearer than this in depth are not drawn.
inline constexpr float PART_NEARZ = 10.0f;
// The flash is this many pixels across at a projection scale of 1.
inline constexpr float PART_FLASHSIZE = 256.0f;

struct Particle {
  float position[3];
  float view[3];
  float velocity[3];
  int32_t trail[2][2];       // screen points of the last two frames (software)
  int32_t vertexpair;        // 2 x pool index: its vertices and outcodes (back end)
  const uint32_t* table;     // gradient of its colour type
  int32_t toggle;            // which trail point or vertex this frame replaces
  uint32_t colour;           // pixel value (software) or 0xAARRGGBB (back end)
  int32_t death;
  int32_t birth;
  Particle* next;
};

struct Emitter {
  float position[3];
  float view[3];
  int32_t screen[2];
  float velocity[3];
  const void* flashsource;   // none for a firework: the flash is shown
  int32_t flashframe;        // pictures shown so far, 0-12
  int32_t object;            // scene object id
  int32_t spread;
  int32_t emissionend;
  int32_t batch;
  int32_t lifetime;
  int32_t colourtype;
  int32_t nextemission;
  int32_t lastupdate;
  float damping;
  float gravity;
  Emitter* next;
  Particle* particles;
};

struct ParticleState {
  Particle* particles = nullptr;  // pool
  Emitter* emitters = nullptr;    // pool
  HWVertex* vertices = nullptr;   // 2 per particle, back end only
  uint8_t* outcodes = nullptr;
  int32_t particlecount = 0, emittercount = 0;
  Particle* freeparticles = nullptr;
  Emitter* freeemitters = nullptr;
  Emitter* active = nullptr;
  int32_t inited = 0;
  uint32_t hwtable[PART_TYPES][PART_AGES] = {};
  uint32_t swtable[PART_TYPES][PART_AGES] = {};
  int32_t page = -1;               // "Fireworks"
  uint8_t* explo = nullptr;
  uint8_t* flash[PART_FLASHFRAMES] = {};
  int32_t lines[2 * PART_MAXLINES] = {};
  int32_t linecount = 0;           // streaks in the last back-end list
  int32_t flashesdrawn = 0;        // flash pictures drawn so far (tests)
  int32_t streaksdrawn = 0;        // software streaks drawn so far (tests)
};
extern ParticleState particles;

// r(n): a random value from 0 to n (n may be negative), from the low 16
// bits of random32 scaled by n with rounding.
int32_t PARTRandom(int32_t n);
// The 0xAARRGGBB colour of a colour type at an age (0-149).
uint32_t PARTGradient(int32_t type, int32_t age);

void PARTInit();
int32_t PARTAllocPools(int32_t particlecount, int32_t emittercount);
void PARTFreePools();
void PARTLaunchFirework(int32_t now);
// The emitter, or none when no emitter is free or the scene refused it.
Emitter* PARTCreateEmitter(const float* position, const float* velocity, const void* flashsource, int32_t spread,
                           int32_t length, int32_t batch, int32_t lifetime, int32_t colourtype, float damping,
                           float gravity, int32_t now);
// Scene callbacks of an emitter.
int32_t PARTDepth(void* emitter);
void PARTDraw(void* emitter);
// Emitters and particles in use.
int32_t PARTActiveEmitters();
int32_t PARTParticleCount(const Emitter* emitter);
// The fireworks process (the typed word's): a system task launching a
// burst every 20 to 99 ticks until stopped; PARTResetState (PARTFree) stops
// it. Starting it again while it runs changes nothing. The launches it made
// since the reset (tests).
void PARTStartFireworks();
void PARTStopFireworks();
int32_t PARTFireworkLaunches();
void PARTResetState();
