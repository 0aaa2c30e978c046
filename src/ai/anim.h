// The animation player services the match engine calls: the per-object
// motion record, the animation state handed to event hooks, the starters and
// root-motion helpers, the animation state pool, banks and clock, and the
// per-tick animation and physics steps.
//
// The folder's index of prefixes is in ai/ai.h. This header is permanent.
// The banks' loader is built (animload.cpp); until the animation player is
// built the other bodies are stand-ins (anim_standin.cpp): each call is
// recorded for tests
// (ai/anim_testseam.h) and the few effects the callers rely on (root-motion
// reset, the busy bit, the clock) are carried out.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameObject;
struct PlayerModel;

#pragma pack(push, 1)
// Motion record of one animated object (74 bytes, stored with replays and
// saved games, so the layout is fixed).
struct MotionRecord {
  float countdown;          // 0
  float rootscale;          // 4   multiplies the animation's speed
  float speedoffset;        // 8
  int16_t turnpertick;      // 12  added to the heading every tick
  int16_t headingtarget;    // 14
  int16_t headingerror;     // 16
  float targetdistance;     // 18
  int32_t movementstate;    // 22
  int32_t grapplepartner;   // 26
  int32_t waitcounter;      // 30
  int16_t turnerror;        // 34
  int16_t moveerror;        // 36  heading change of the referee's turn motion
  uint8_t flags1;           // 38
  uint8_t flags2;           // 39
  uint8_t flags3;           // 40  bit 6: locomotion started by the player
  uint8_t flags4;           // 41  bit 3: speed offset added as such
  int16_t glideheading;     // 42
  float timefactor;         // 44
  int32_t motionkind;       // 48
  float targetx;            // 52
  float targetz;            // 56
  int16_t targetdirection;  // 60
  int16_t boardangle;       // 62
  int16_t reachangle;       // 64
  int32_t reachanim;        // 66
  int32_t lookanim;         // 70
};
#pragma pack(pop)
static_assert(sizeof(MotionRecord) == 74);
static_assert(offsetof(MotionRecord, turnpertick) == 12);
static_assert(offsetof(MotionRecord, moveerror) == 36);
static_assert(offsetof(MotionRecord, flags4) == 41);
static_assert(offsetof(MotionRecord, timefactor) == 44);
static_assert(offsetof(MotionRecord, lookanim) == 70);

// Animation state flag bits that event hooks read.
inline constexpr uint16_t kAnimFinished = 0x0080;
inline constexpr uint16_t kAnimCallEveryFrame = 0x1000;

// One animation state of an object's chain (the part event hooks read).
struct ANIMSTAT {
  const void* descriptor = nullptr;
  int16_t frame = 0;          // current frame
  uint16_t flags = 0;         // kAnimFinished once the animation has ended
  uint16_t eventmask = 0;
  int32_t animid = 0;         // category x 256 + entry
  GameObject* object = nullptr;
  void (*callback)(ANIMSTAT*) = nullptr;
  uint16_t eventword = 0;     // event bits of the current frame
};

// Event bits of the state's current frame.
uint16_t ANFrameEvents(const ANIMSTAT* state);

// Root-motion scale 1.0, speed offset 0, turn per tick 0, flag byte 4 bit 3
// set, flag byte 3 bit 6 cleared.
void PAResetRootMotion(MotionRecord* motion);

// Starts an animation on a player or the referee. busy sets bit 5 of the
// object's first flag byte.
void PAPlayAnim(GameObject* object, int32_t animid, uint32_t requestflags, float timefactor,
                int32_t startframe, int busy, int immediate);

// End-of-animation step: hand over to locomotion.
void PAResumeLocomotion(ANIMSTAT* state);

// Root motion of skating animations.
void PAMotionSkate(GameObject* object, const void* motiondata);

// Clears the object's motion record, resets its root motion and gives it its
// first animation.
void ANLInitPlayerAnim(GameObject* object);

// ---- animation state pool, banks and clock ----------------------------------

// The global animation clock in 1/10000 s; a game tick is 333 units.
inline constexpr int32_t kAnimUnitsPerTick = 333;
// Allocates the animation state pool (states per chain, state size);
// ANShutdown frees it.
void ANInit(int32_t states, int32_t statesize);
void ANShutdown();
void ANSetClock(int32_t value);
void ANAdvanceClock(int32_t units);
int32_t ANGetClock();
// Loads every animation bank of "ANIMS.VIV" for the skeleton of player
// model 0 (so after the scene is up) and builds the tables derived from them
// (ai/animload.h). A bank or the skeleton missing or bad is a fatal error:
// abortmsg names the file and the fault. ANLFreeAll frees them all;
// ANLLoadCup loads the trophy ceremony's bank when it is not loaded yet
// (ANLLoadAll loads it too), fatal as well when it cannot.
void ANLLoadAll();
void ANLFreeAll();
void ANLLoadCup();

// Poses an object's model from its animation chain.
void ANApplyToModel(ANIMSTAT** chainhead, PlayerModel* model);

// Per-tick animation and movement step of a player or the referee.
void PATick(GameObject* object);
// One physics step of an object (the puck's when it is loose).
void PAPhysicsStep(GameObject* object);
// Display positions of the 16 objects, extrapolated by the lateness (timer
// ticks).
void PAPlaceModels(int32_t lateness);

// Back to the state before any match: no pool, no banks, the clock at 0
// (the match-wide reset calls it).
void ANResetState();
