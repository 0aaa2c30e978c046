// Player actions: the skater's passes, shots, dekes, pick-ups and carry
// layer (shots.cpp), the action starters and animation-event handlers of
// bench, box, celebration, draw and layer animations (actions.cpp).
//
// Every starter resets the root-motion modifiers and starts its animation
// through PAPlayAnim; a starter called on a busy player is not refused
// (except the stoppage idle): the new animation replaces the old one.
// The handlers are reached only through AnimCallbackTable.
//
// The fields these routines share by role live in the object, steering and
// motion records without adding stored bytes; their one home is the table
// below (flag bits) and the accessors after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ai/anim.h"
#include "ai/goaliestate.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"
#include "match/boards.h"
#include "match/objects.h"
#include "match/puckphysics.h"

// ---- flag bits by role -------------------------------------------------------------

// Object, first flag byte: on the bench or in the box (no puck contact).
inline constexpr uint8_t kObjOffIce = 0x04;
// Object, third flag byte: seated on the bench or in the box.
inline constexpr uint8_t kObjSeated = 0x01;

// Motion record, flag byte 1 (MotionRecord::flags1).
inline constexpr uint8_t kMotion1CarryLayer = 0x01;   // the puck-carrying layer runs
inline constexpr uint8_t kMotion1IgnorePuck = 0x02;   // no part in puck contact
inline constexpr uint8_t kMotion1Settled = 0x04;      // arrived at a face-off or bench place
inline constexpr uint8_t kMotion1Dejected = 0x40;     // his side conceded the goal
inline constexpr uint8_t kMotion1ReachActive = 0x80;  // the reach layer may run (skaters and goalies)
// Flag byte 2. Body contact and the pair link are the board collisions' and
// the root motion's bits under the names these routines use.
inline constexpr uint8_t kMotion2Contact = kMotion2BodyContact;  // body contact (the contact reactions set it)
inline constexpr uint8_t kMotion2Pickup = 0x04;                  // a pick-up layer runs
inline constexpr uint8_t kMotion2PairLink = kMotion2Grapple;     // grappled with a partner
inline constexpr uint8_t kMotion2SkipThud = 0x20;                // the next fall makes no thud
// Flag byte 3: the movement's no-look and forced-idle bits.
inline constexpr uint8_t kMotion3LayersOff = kMotion3NoLook;     // no look or reach layer
inline constexpr uint8_t kMotion3Idle = kMotion3ForcedIdle;      // forced idle
inline constexpr uint8_t kMotion3FightGuard1 = 0x80;             // fight: first guard
// Flag byte 4: root-motion-done is the speed-offset mode bit.
inline constexpr uint8_t kMotion4RootDone = kMotion4OffsetAdds;
// The other four fight flags: the second guard, the clinch, and the
// current punch connected or missed. The root-motion resets keep them.
inline constexpr uint8_t kMotion4FightGuard2 = 0x10;
inline constexpr uint8_t kMotion4FightClinch = 0x20;
inline constexpr uint8_t kMotion4FightConnected = 0x40;
inline constexpr uint8_t kMotion4FightMissed = 0x80;

// Each bit of a flag byte has one role across every module that keeps a
// flag there: the sum of distinct bits equals their union.
static_assert(kMotion1CarryLayer + kMotion1IgnorePuck + kMotion1Settled + kMotion1Bounced + kMotion1PartnerLock +
                  kMotion1Dejected + kMotion1ReachActive ==
              (kMotion1CarryLayer | kMotion1IgnorePuck | kMotion1Settled | kMotion1Bounced | kMotion1PartnerLock |
               kMotion1Dejected | kMotion1ReachActive));
static_assert(kMotion2Contact + kMotion2HoldsPuck + kMotion2Pickup + kMotion2SharpTurn + kMotion2PairLink +
                  kMotion2SkipThud + kMotion2PoseValid + kMotion2CleanCatch ==
              0xFF);
static_assert(kMotion3LayersOff + kMotion3Idle + kMotion3Started + kMotion3FightGuard1 ==
              (kMotion3LayersOff | kMotion3Idle | kMotion3Started | kMotion3FightGuard1));
// Flag byte 3 bit 4 is cleared by every new locomotion: no fight flag there.
static_assert((kMotion3FightGuard1 & 0x10) == 0);
static_assert(kMotion4RootDone + kMotion4FightGuard2 + kMotion4FightClinch + kMotion4FightConnected +
                  kMotion4FightMissed ==
              0xF8);

// Fields by role (no new stored bytes):
// - the countdown with -100 for arrived: GameObject::arrival (offset 92);
// - the puck-contact delay: GameObject::countdown (offset 96);
// - the shot charge: MotionRecord::turnerror (nonzero while a shot is held);
// - the heading accumulator and slide heading: MotionRecord::glideheading;
// - the puck's possession kind: the puck's passstate; its time until the
//   intercept: the puck's arrival (the count the receiver reads); the speed
//   and heading its launch uses:
//   the puck's steering aiwork20 and headingtarget.
static_assert(offsetof(GameObject, arrival) == 92 && offsetof(GameObject, countdown) == 96);
static_assert(offsetof(MotionRecord, turnerror) == 34 && offsetof(MotionRecord, glideheading) == 42);

// The shot record of the match state: the aim point at 254, 256, 258; the
// one-timer-pending word at 105; the rest in the AI's work bytes from 879.
#pragma pack(push, 1)
struct ShotRecord {
  uint8_t aimkind;         // 879 64 while aiming at the goal
  int8_t receiver;         // 880 chosen receiver (object), negative none
  uint8_t onetimerhit;     // 881
  uint8_t deflectionaim;   // 882
  int16_t freshpossession; // 883
  int16_t receiverspeed;   // 885 last receiver's speed
  int16_t receiverheading; // 887
  uint8_t freshcopy;       // 889 the fresh-possession word at the last launch
  uint8_t forcedpass;      // 890 the team AI's double team: the carrier passes at once
  int16_t cornerbits;      // 891 power-play corner points taken (bit 1 LW, bit 0 RW)
};
#pragma pack(pop)
static_assert(sizeof(ShotRecord) == 14 && sizeof(ShotRecord) == sizeof(MatchState::aiwork879));
static_assert(offsetof(MatchState, aiwork879) == 879 && offsetof(MatchState, work244) + 10 == 254);
ShotRecord& ACTShotRecord();
// The match state is packed: its words are read and written by value.
inline int16_t ACTAimX() { return matchstate.work244[5]; }
inline int16_t ACTAimHeight() { return matchstate.work244[6]; }
inline int16_t ACTAimZ() { return matchstate.work244[7]; }
inline void ACTSetAim(int16_t x, int16_t height, int16_t z) {
  matchstate.work244[5] = x;
  matchstate.work244[6] = height;
  matchstate.work244[7] = z;
}
inline int16_t ACTOneTimerPending() { return matchstate.onetimerrequest; }
inline void ACTSetOneTimerPending(int16_t value) { matchstate.onetimerrequest = value; }

// Possession kinds of the puck.
inline constexpr int16_t kPossNone = 0;
inline constexpr int16_t kPossPass = 1;
inline constexpr int16_t kPossLoose = 2;
inline constexpr int16_t kPossGoalie = 4;
inline constexpr int16_t kPossIcing = 5;

// ---- skater actions (shots.cpp) -------------------------------------------------------

// Release window of a shooting or passing animation: frame x 333 / the
// animation's frame period (333 when its bank is not loaded); -1 for both
// when the animation has none.
void ACTShotReleaseWindow(int32_t animid, int32_t* first, int32_t* last);
int32_t ACTShotReleaseEnd(int32_t animid);
// The window in frames as listed (-1 for both when unlisted).
void ACTShotReleaseFrames(int32_t animid, int32_t* first, int32_t* last);

// The pass animation of a player whose receiver lies d (target direction
// minus facing) off his facing; crowded: opponents crowd that side.
int32_t ACTPassAnim(const GameObject* passer, int16_t d, bool crowded);
void ACTStartPass(GameObject* passer, GameObject* receiver);
void ACTStartPassTo(GameObject* passer, float x, float z);
// 1 when a shot, deke or wraparound started.
int32_t ACTShootOrDeke(GameObject* carrier, int32_t forced);
// 1 when a wraparound started.
int32_t ACTBehindNetWrap(GameObject* carrier);
void ACTStartShot(GameObject* player);
void ACTReleaseWindup(GameObject* player);
void ACTStartShotAnim(GameObject* player, int32_t animid);
void ACTLaunchShot(GameObject* shooter);
// The vertical launch speed of a shot w ticks from an aim at height h,
// dz along the rink from the puck: h / w capped at 6w, lifted against
// gravity when w > 2, h > 16 and |dz| < 2929.
float ACTShotLift(float w, float h, float dz);
int32_t ACTPassIntercept(GameObject* passer, GameObject* receiver);
// The intercept solver: the time to the meeting point, -1 when none, and
// the puck velocity in vx, vz.
float ACTIntercept(float rx, float rz, float ru, float rv, float sx, float sz, float speed, float* vx, float* vz);
int32_t ACTDeflectReach(GameObject* puck, GameObject* player);
int32_t ACTOneTimerReach(GameObject* puck, GameObject* player);
void ACTStartPickup(GameObject* player, int32_t animid);
// The pick-up animation (521-526) for the puck's place, 0 when none.
int32_t ACTPickupToPuck(GameObject* player);
int32_t ACTPickupSide(GameObject* player);
void ACTStartCarryLayer(GameObject* player);
// A player who takes the puck or pokes at it: his receiving action is
// settled. A stand-in in actions_standin.cpp until the receiving actions
// land.
void ACTSettleReceive(GameObject* player);
void ACTResumeSkating(GameObject* player);

// Release and carry handlers (classes 6-9, 32).
void ACTPassCallback(ANIMSTAT* state);
void ACTSlapShotCallback(ANIMSTAT* state);
void ACTPuckCarryCallback(ANIMSTAT* state);
void ACTWristShotCallback(ANIMSTAT* state);
void ACTPuckPickupCallback(ANIMSTAT* state);

// ---- starters and handlers of bench, box, celebrations, draws, layers (actions.cpp)

// The celebration for n (n >= 1 a fixed one, n <= 0 a random one).
int32_t ACTCelebrationAnim(GameObject* object, int32_t n);
// 1 when a team-mate will be within 480 and 30 degrees ahead in 8 ticks.
int32_t ACTMateAhead(const GameObject* object);
void ACTStartCelebration(GameObject* object, int32_t n);
void ACTStartPenaltyReaction(GameObject* object);
void ACTStartStoppageIdle(GameObject* object);
void ACTFaceoffDrawA(GameObject* object, int32_t i);
void ACTFaceoffDrawB(GameObject* object, int32_t i);
void ACTSitOnBench(GameObject* object);
void ACTStepOntoIce(GameObject* object);
void ACTSitInBox(GameObject* object);
void ACTLeaveBox(GameObject* object);
void ACTStartBoxCheer(GameObject* object);
void ACTSetLookAngle(GameObject* object, int16_t worldangle);
// The look and reach layers wanted now (0 none).
int32_t ACTWantedLook(const GameObject* object);
int32_t ACTWantedReach(const GameObject* object);
void ACTUpdateLayers(GameObject* object);
void ACTStartLayer(GameObject* object, int32_t animid, int32_t frame);
// The referee's hop: 1 when one started (declared in ai/aiservices.h).

void ACTStepOnIceCallback(ANIMSTAT* state);
void ACTBenchSitCallback(ANIMSTAT* state);
void ACTFaceoffCallback(ANIMSTAT* state);
void ACTInterferenceCallback(ANIMSTAT* state);
void ACTPlainCallback(ANIMSTAT* state);
void ACTCelebrateCallback(ANIMSTAT* state);
void ACTGrimaceCallback(ANIMSTAT* state);
void ACTLookLayerCallback(ANIMSTAT* state);
void ACTReachLayerCallback(ANIMSTAT* state);
void ACTIdleCallback(ANIMSTAT* state);
void ACTCheerCallback(ANIMSTAT* state);

// Developer switch: the box idle is always 543 and its frame-43 effect 81.
extern int32_t actforcecheer;
// Back to the state before any match.
void ACTResetState();
