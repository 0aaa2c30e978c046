// The animation player services the match engine calls: the per-object
// motion record, the animation state handed to event hooks, the starters and
// root-motion helpers, the animation state pool, banks and clock, and the
// per-tick animation and physics steps.
//
// The folder's index of prefixes is in ai/ai.h. This header is permanent:
// the pool, states, starters and posing are in animplayer.cpp, player
// animation control in playeranim.cpp, root motion in rootmotion.cpp
// (ai/rootmotion.h), the banks' loader in animload.cpp. Tests see the
// starts through ai/anim_testseam.h.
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

struct AnimDesc;
struct AnimRoot;
struct Skeleton;

// ---- animation states --------------------------------------------------------------

// Flag word of an animation state.
inline constexpr uint16_t kAnimSoundSelector = 0x0006;  // (flags & 6) >> 1: 1 to 3
inline constexpr uint16_t kAnimMirrored = 0x0008;
inline constexpr uint16_t kAnimPartial = 0x0010;        // weight other than 1.0
inline constexpr uint16_t kAnimLoop = 0x0020;
inline constexpr uint16_t kAnimHold = 0x0040;
inline constexpr uint16_t kAnimFinished = 0x0080;
inline constexpr uint16_t kAnimLeader = 0x0100;         // the next state follows this one
inline constexpr uint16_t kAnimFollower = 0x0200;
inline constexpr uint16_t kAnimRamp = 0x0400;           // weight ramp running
inline constexpr uint16_t kAnimFrozen = 0x0800;
inline constexpr uint16_t kAnimCallEveryFrame = 0x1000;
inline constexpr uint16_t kAnimCallOnEvent = 0x2000;
inline constexpr uint16_t kAnimCallOnEnd = 0x4000;

// A chain-head cell or a state link as stored: the state's pool index + 1,
// 0 for none. Stored blocks hold indices, never addresses, so a pool
// restored at another address (or from a file) needs no rebasing and every
// link can be checked against the pool.
using AnimChainCell = uint32_t;

struct ANIMSTAT;
using AnimCallback = void (*)(ANIMSTAT*);

inline constexpr int32_t kAnimStoredStateBytes = 52;

// One animation state of the pool. The first 52 bytes are the part replays
// and saved games store (indices only); the rest is rebuilt from it
// (ANPoolMoved) and is never stored.
struct ANIMSTAT {
  // ---- stored part ----
  uint32_t descslot = 0;       // 0  global animation index + 1; 0 while free
  int16_t frame = 0;           // 4  current frame
  int16_t period = 0;          // 6  clock units per frame (at least 1)
  int32_t nexttime = 0;        // 8  clock value at which the next frame is due
  float weight = 0.0f;         // 12 blend weight
  float weightstep = 0.0f;     // 16 added per frame while a ramp runs
  float scale = 0.0f;          // 20 multiplies every decoded value
  uint16_t flags = 0;          // 24 kAnim* bits
  uint16_t eventmask = 0;      // 26 event bits that call the callback
  AnimChainCell next = 0;      // 28 next state of the chain or the free list
  AnimChainCell prev = 0;      // 32 previous state of the chain
  int32_t animid = 0;          // 36 category x 256 + entry
  uint32_t objectslot = 0;     // 40 object index + 1; 0 none
  uint32_t callbackslot = 0;   // 44 callback class + 1; 0 no callback
  uint32_t framerecslot = 0;   // 48 frame whose record is current
  // ---- run-time part ----
  const AnimDesc* descriptor = nullptr;
  GameObject* object = nullptr;
  AnimCallback callback = nullptr;
  const uint8_t* framerecord = nullptr;
  uint16_t eventword = 0;      // event bits of the current frame (0 past the last)
  float values[80] = {};       // decoded channel values of the current frame
  uint16_t bitoffsets[80] = {};
  float bases[80] = {};        // base x scale
  float ranges[80] = {};       // range x scale / (2^w - 1)
};
static_assert(offsetof(ANIMSTAT, frame) == 4);
static_assert(offsetof(ANIMSTAT, nexttime) == 8);
static_assert(offsetof(ANIMSTAT, scale) == 20);
static_assert(offsetof(ANIMSTAT, flags) == 24);
static_assert(offsetof(ANIMSTAT, next) == 28);
static_assert(offsetof(ANIMSTAT, animid) == 36);
static_assert(offsetof(ANIMSTAT, framerecslot) == 48);
static_assert(offsetof(ANIMSTAT, descriptor) >= kAnimStoredStateBytes);

// The pool's bookkeeping as stored (24 bytes).
struct AnimPoolHead {
  int32_t statecount;
  int32_t freecount;
  int32_t lowestfree;     // lowest free count seen
  AnimChainCell freehead;
  AnimChainCell freetail;
  uint32_t recordedbase;  // stays 0: links are indices, never addresses
};
static_assert(sizeof(AnimPoolHead) == 24);
static_assert(offsetof(AnimPoolHead, freehead) == 12 && offsetof(AnimPoolHead, recordedbase) == 20);

// The request every animation starts through: fill animrequest, then call
// a starter. ANLLoadAll (and ANResetRequest) reset it from its template.
struct AnimRequest {
  int32_t animid = 0;
  GameObject* object = nullptr;
  const AnimDesc* descriptor = nullptr;
  uint16_t flags = 0x6000;
  uint16_t eventmask = 0xFFFF;
  int32_t startframe = 0;
  float scale = 1.0f;
  float timefactor = 1.0f;
  AnimCallback callback = nullptr;
};
extern AnimRequest animrequest;
void ANResetRequest();

// Cross-fades keep at most this many blending states in a chain.
inline constexpr int32_t kAnimChainLimit = 3;

// Event bits of the state's current frame (the first 16 bits of its frame
// record); 0 for a finished state past its last frame.
uint16_t ANFrameEvents(const ANIMSTAT* state);

// ---- the pool and the clock (animplayer.cpp) ------------------------------------

// The global animation clock in 1/10000 s; a game tick is 333 units.
inline constexpr int32_t kAnimUnitsPerTick = 333;
// Allocates the pool "ANIMSTAT" of n + 1 states (52 when n is 0) with the
// allocation flags, registers its bookkeeping and each state's stored part
// with the replay registry, and ANPoolMoved as the restore hook; every
// state free. A pool already made is freed first.
void ANInit(int32_t states, uint32_t allocflags);
// Frees the pool; state count 0.
void ANShutdown();
// The lowest free count of the pool in use, or of the last one freed (-1
// before any): how close the pool came to running out.
int32_t ANLastLowestFree();
void ANSetClock(int32_t value);
void ANAdvanceClock(int32_t units);
int32_t ANGetClock();

// Every state free, free count = lowest free count = state count.
void ANResetPool();
// A free state, or null when one or none is left (the last free state is
// never handed out).
ANIMSTAT* ANPoolAlloc();
// Unlinks the state from its chain, frees it and returns its former next.
ANIMSTAT* ANPoolFree(ANIMSTAT* state);
// A free state linked after or before s (standing alone when s is null);
// null when none is free.
ANIMSTAT* ANInsertAfter(ANIMSTAT* s);
ANIMSTAT* ANInsertBefore(ANIMSTAT* s);
const AnimPoolHead& ANPoolHead();
// State at a link (null for 0 or a link outside the pool), and a state's link.
ANIMSTAT* ANState(AnimChainCell link);
AnimChainCell ANLink(const ANIMSTAT* state);
ANIMSTAT* ANNext(const ANIMSTAT* state);
// The restore hook: checks the stored pool (links inside the pool, ids of
// loaded animations, frames inside them, objects 0-12, callback classes of
// the table) and rebuilds every state's run-time part. 1, or 0 when the
// stored pool is refused; nothing is changed then.
int32_t ANPoolMoved();

// ---- starting and running animations (animplayer.cpp) ---------------------------

// Replace the chain's main animation at once.
void ANPlay(AnimChainCell* cell, const AnimRequest* request);
// Cross-fade to the request's animation over n frames.
void ANPlayBlend(AnimChainCell* cell, const AnimRequest* request, int32_t n);
// Append a layer of the given weight at the end of the chain.
ANIMSTAT* ANPlayLayer(ANIMSTAT* head, const AnimRequest* request, float weight);
// Play an animation of the master's frame count in step with the master.
void ANSlave(ANIMSTAT* master, const AnimRequest* request, float weight);
void ANInitState(ANIMSTAT* state, const AnimRequest* request);
// Advances every due state of the chain; callbacks run here.
void ANAdvanceChain(AnimChainCell* cell);
void ANAdvanceState(AnimChainCell* link);
// Root triple of the current frame (direction and turn negated when
// mirrored); the last frame for a state past it.
void ANCurrentRoot(const ANIMSTAT* state, AnimRoot* out);
void ANSetFrame(ANIMSTAT* state, int32_t n);
void ANSetFlags(ANIMSTAT* state, uint16_t bits);
void ANClearFlags(ANIMSTAT* state, uint16_t bits);
void ANSetWeight(ANIMSTAT* state, float weight);
void ANSetTimeFactor(ANIMSTAT* state, float factor);
void ANSetPeriod(ANIMSTAT* state, int32_t period);
void ANFadeOut(ANIMSTAT* state, int32_t n);
void ANEndBlend(ANIMSTAT* state);
// The frame sound of the state's current frame (FrameSoundTable).
void ANFrameSound(const ANIMSTAT* state);

// ---- posing (animplayer.cpp) --------------------------------------------------------

// Decodes and blends the chain into pose (at most 80 values) for the
// current frames; mirrored by the head. A null head does nothing.
void ANApplyToPose(ANIMSTAT* head, const Skeleton* skeleton, float* pose);
// The same between each state's current and next frame at clock time t.
void ANApplyToPoseAt(ANIMSTAT* head, const Skeleton* skeleton, float* pose, int32_t t);
void ANMirrorPose(float* pose, const Skeleton* skeleton);
// Poses an object's model from its chain (an empty chain is not posed).
void ANApplyToModel(AnimChainCell* cell, PlayerModel* model);
void ANApplyToModelAt(AnimChainCell* cell, PlayerModel* model, int32_t t);

// ---- player animation control (playeranim.cpp) ------------------------------------

// Root-motion scale 1.0, speed offset 0, turn per tick 0, flag byte 4 bit 3
// set, flag byte 3 bit 6 cleared.
void PAResetRootMotion(MotionRecord* motion);

// Starts an animation on a player or the referee. busy sets bit 5 of the
// object's first flag byte. Refused (nothing changes) when the animation's
// bank is not loaded.
void PAPlayAnim(GameObject* object, int32_t animid, uint32_t requestflags, float timefactor,
                int32_t startframe, int busy, int immediate);
// The class predicates.
bool PAIsDownAnim(int32_t id);
bool PAIsBackwardAnim(int32_t id);
bool PAIsLocomotionAnim(int32_t id);
// Stride phase of a frame (toframe 0), or frame of a phase (toframe 1).
int32_t PAFramePhase(int32_t id, int32_t value, int toframe);
int32_t PASyncFrame(int32_t newid, int32_t oldid, int32_t oldframe);
float PASpeedTimeFactor(float speed, int32_t id);
int32_t PATurnRate(int32_t base, const GameObject* object);
// End-of-animation step: hand over to locomotion.
void PAResumeLocomotion(ANIMSTAT* state);
void PAStop(GameObject* object);
void PAResetStand(GameObject* object);
void PARefSignalVariant(GameObject* object);
void PASetSkateSpeed(GameObject* object);
void PASteerHold(GameObject* object);
// Display position and heading of an object t ticks after its simulated one.
struct AnimVec3 {
  float x, y, z;
};
void PADisplayPosition(const GameObject* object, AnimVec3* position, int16_t* heading, float t);

// Clears the object's motion record, resets its root motion and gives it its
// first animation.
void ANLInitPlayerAnim(GameObject* object);

// Loads every animation bank of "ANIMS.VIV" for the skeleton of player
// model 0 (so after the scene is up) and builds the tables derived from them
// (ai/animload.h). A bank or the skeleton missing or bad is a fatal error:
// abortmsg names the file and the fault. ANLFreeAll frees them all;
// ANLLoadCup loads the trophy ceremony's bank when it is not loaded yet
// (ANLLoadAll loads it too), fatal as well when it cannot.
void ANLLoadAll();
void ANLFreeAll();
void ANLLoadCup();

// Per-tick animation and movement step of a player or the referee.
void PATick(GameObject* object);
// One physics step of an object (the puck's when it is loose).
void PAPhysicsStep(GameObject* object);
// Display positions of the 16 objects, extrapolated by the lateness (timer
// ticks).
void PAPlaceModels(int32_t lateness);
// Display switches: the bench display (no stepping up to the benches),
// extrapolation (on by default) and the fixed-frame flag (no extrapolation).
extern int32_t pabenchdisplay;
extern int32_t paextrapolate;
extern int32_t pafixedframe;

// Root motion of skating animations (rootstep: an AnimRootStep, rootmotion.h).
void PAMotionSkate(GameObject* object, const void* rootstep);

// Back to the state before any match: no pool, no banks, the clock at 0
// (the match-wide reset calls it).
void ANResetState();
