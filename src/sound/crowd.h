// The crowd engine: up to eight looping layer sounds from one crowd bank
// play all the time, and one crowd level (0..511) chooses through per-layer
// tables how loud each layer is and how far its pitch is bent. The level is
// a blend of a base level the game sets and an event level that an event
// (a shot, a goal) raises and that afterwards wanders between two
// randomised levels. The engine's step runs inside the 100 Hz sound update.
//
// "CRDl" crowd definition (little-endian, version 2): the 360-byte header
// below, then the layer tables: 512 signed bytes each, indexed by the crowd
// level; a volume table gives a volume out of 127, a pitch table a bend
// position (64 = none). Each table offset is measured from its own field.
// The offsets stay as stored and are resolved through sndcrowdtable; the
// flag at byte 5 is set the first time a definition is started, so using a
// definition again changes nothing in it. Every table of a layer that has a
// sound is checked against the definition's size at each start.
//
// Results: the sound library's codes: 0, -1 wrong state, -7 bad magic or a
// table outside the definition, -8 bad argument, -10 sound not open, -11
// wrong version.
//
// Threads: the step runs on the update's thread under the sound lock and
// reaches the voices only through the lock-free workers (sound/mixer.h).
// Every public call but sndcrowdstart and sndcrowdlevel takes the lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/patches.h"  // little-endian hosts only: records are read in place

inline constexpr int32_t kCrowdLayers = 8;
inline constexpr int32_t kCrowdEvents = 16;
inline constexpr int32_t kCrowdTableSize = 512;
inline constexpr int32_t kCrowdMaxLevel = 511;
inline constexpr uint8_t kCrowdVersion = 2;

// One crowd event (16 bytes).
struct CrowdEventRecord {
  uint8_t active;
  int8_t oneshot;      // sound number in the crowd bank; negative: none
  int16_t rise;        // levels added to the current event level
  int16_t peak;        // the event level never goes above it
  uint8_t reserved[2];
  int32_t attackstep;  // 16.16 per update; 0 or below is taken as one level
  int32_t decayfactor; // the decay after the peak takes factor x 33 / 65536 updates
};
static_assert(sizeof(CrowdEventRecord) == 16);
static_assert(offsetof(CrowdEventRecord, rise) == 2 && offsetof(CrowdEventRecord, peak) == 4);
static_assert(offsetof(CrowdEventRecord, attackstep) == 8 && offsetof(CrowdEventRecord, decayfactor) == 12);

// The stored header of a crowd definition (360 bytes).
struct CrowdDefinition {
  char magic[4];  // "CRDl"
  uint8_t version;
  uint8_t relocated;   // set once the definition has been started
  uint8_t startevent;  // fired by sndcrowdplay
  uint8_t baseweight;  // percent
  int16_t lowlevel;    // low wander level and its spread
  int16_t lowspread;
  int32_t falltime;    // updates, and its spread
  int32_t fallspread;
  int16_t highlevel;   // high wander level and its spread
  int16_t highspread;
  int32_t risetime;    // updates, and its spread
  int32_t risespread;
  int8_t layersound[kCrowdLayers];  // sound numbers in the crowd bank; negative: no layer
  CrowdEventRecord events[kCrowdEvents];
  int32_t volumetable[kCrowdLayers];  // offsets from each field
  int32_t pitchtable[kCrowdLayers];
};
static_assert(sizeof(CrowdDefinition) == 360);
static_assert(offsetof(CrowdDefinition, version) == 4 && offsetof(CrowdDefinition, relocated) == 5);
static_assert(offsetof(CrowdDefinition, startevent) == 6 && offsetof(CrowdDefinition, baseweight) == 7);
static_assert(offsetof(CrowdDefinition, lowlevel) == 8 && offsetof(CrowdDefinition, lowspread) == 10);
static_assert(offsetof(CrowdDefinition, falltime) == 12 && offsetof(CrowdDefinition, fallspread) == 16);
static_assert(offsetof(CrowdDefinition, highlevel) == 20 && offsetof(CrowdDefinition, highspread) == 22);
static_assert(offsetof(CrowdDefinition, risetime) == 24 && offsetof(CrowdDefinition, risespread) == 28);
static_assert(offsetof(CrowdDefinition, layersound) == 32 && offsetof(CrowdDefinition, events) == 40);
static_assert(offsetof(CrowdDefinition, volumetable) == 296 && offsetof(CrowdDefinition, pitchtable) == 328);

// Engine states.
inline constexpr int32_t kCrowdNone = 0;
inline constexpr int32_t kCrowdBound = 1;
inline constexpr int32_t kCrowdPlaying = 2;
inline constexpr int32_t kCrowdFadedOut = 3;  // layers stopped
inline constexpr int32_t kCrowdFadingOut = 4;

// The crowd level is (event level x (512 - w) + base level x w) >> 9 with
// w = base weight x 512 / 100 (a weight above 100 counts as 100), always
// within 0..511 when it indexes the tables.
//
// Binds a crowd bank and a definition of size bytes (the loaded block,
// which must outlive the crowd): -1 a crowd is installed, -7 no "CRDl"
// magic, a block shorter than the header or a layer's table outside it,
// -11 a version other than 2. Installs the crowd step and the crowd end of
// the shutdown; state 1; 0.
int32_t sndcrowdstart(int32_t bank, void* definition, size_t size);
// Starts every layer silent (volume 0 from the crowd bank) at master volume
// 0..127 (else -8), no ramp; fires the start event. -1 unless state 1.
int32_t sndcrowdplay(int32_t volume);
// Event n (0..15, active, else -8): below its peak the envelope attacks to
// min(event level + rise, peak), kept within 0..511; the event's one-shot sound plays either
// way at the current master volume. -1 unless playing.
int32_t sndcrowdevent(int32_t n);
// The base level's target, 0..511 (else -8).
int32_t sndcrowdlevel(int32_t level);
// Ramps the master volume to 0 over updates (at least 1); when it lands
// the layers stop (state 3). -1 unless playing.
int32_t sndcrowdfadeout(int32_t updates);
// Ramps the master volume back to the play volume over updates; from state
// 3 the layers start again, silent. -1 unless state 3 or 4.
int32_t sndcrowdfadein(int32_t updates);
// Ramps the master volume of a playing crowd to volume (0..127, else -8)
// over updates (at least 1), up or down, and makes it the volume a later
// fade-in returns to. -1 unless playing.
int32_t sndcrowdramp(int32_t volume, int32_t updates);
// Stops the layers; state 1. -1 unless state 2 or 3.
int32_t sndcrowdstoplayers();
// Stops the layers, removes the crowd step and the end hook; state 0.
int32_t sndcrowdend();

// The crowd step of the sound update (states 2 and 4). Lock held.
void sndcrowdstep();

// A layer's table of a started definition: volume (pitch false) or pitch.
// Null for a layer without a sound or when no definition is bound.
const int8_t* sndcrowdtable(int32_t layer, bool pitch);

// What the engine holds, for tests and the game's audio layer.
struct CrowdView {
  int32_t state;
  int32_t level;         // the crowd level last applied (0..511)
  int32_t eventlevel;    // 16.16
  int32_t eventtarget;   // 16.16
  int32_t eventstep;     // 16.16
  int32_t phase;         // 0 attack, 1 decay, 2 rise, 3 fall
  int32_t event;         // current event
  int32_t baselevel;
  int32_t basetarget;
  int32_t master;        // 16.16
  int32_t masterstep;
  int32_t mastertarget;
  int32_t weight;        // w, 0..512
  int32_t layercount;
  std::array<int32_t, kCrowdLayers> layer;      // voice handles, -1 none
  std::array<int32_t, kCrowdLayers> sentvolume; // 255 before the first send
  std::array<int32_t, kCrowdLayers> sentbend;
};
CrowdView sndcrowdview();

// Forgets the crowd without touching voices or hooks (tests, between cases).
void sndresetcrowd();
