// Animation-driven motion: every game tick the head animation's current
// frame gives a root step (a move direction relative to the heading, a turn,
// a speed); the animation's motion category decides how the step meets the
// AI's steering, the skating acceleration model and the time factor, and
// the result moves the object through one physics step with board and
// player contacts (rootmotion.cpp).
//
// The drag of a grapple partner is a stand-in (actions_standin.cpp) until
// the falls land: nobody is dragged.
#pragma once

#include <cstddef>
#include <cstdint>

struct ANIMSTAT;
struct GameObject;

#pragma pack(push, 1)
// The record every motion routine works on.
struct AnimRootStep {
  int16_t direction;  // relative to the heading
  int16_t turn;       // added to the heading this tick
  float speed;
};
#pragma pack(pop)

// Motion record bits this code reads and writes.
inline constexpr uint8_t kMotion1Bounced = 0x08;      // flag byte 1: bounced off the boards
inline constexpr uint8_t kMotion1PartnerLock = 0x20;  // flag byte 1: locked with the partner
inline constexpr uint8_t kMotion2SharpTurn = 0x08;    // flag byte 2
inline constexpr uint8_t kMotion2Grapple = 0x10;      // flag byte 2
inline constexpr uint8_t kMotion4OffsetAdds = 0x08;   // flag byte 4: speed offset added as such
// Steering record bits.
inline constexpr uint8_t kSteerHold = 0x80;           // flags28
inline constexpr uint8_t kSteerFollow = 0x20;         // flags29
inline constexpr uint8_t kSteerDown = 0x01;           // flags33
inline constexpr uint8_t kSteerBackward = 0x08;       // flags33

// Dispatches the head animation's motion category (end of PATick).
void PAApplyRootMotion(GameObject* object);
// The current frame's root triple of the state, rounded, the turn divided
// by the motion record's time factor (truncated).
void PARootFromFrame(const ANIMSTAT* state, AnimRootStep* step);
void PAApplySpeedTurn(GameObject* object, AnimRootStep* step);
void PAMoveAndCollide(GameObject* object, AnimRootStep* step);
float PAMaxSpeed(const GameObject* object);
float PABrakeDistance(const GameObject* object);
void PASpeedApproach(GameObject* object, AnimRootStep* step);
void PATurnToward(GameObject* object, AnimRootStep* step);
void PAMotionStopTurn(GameObject* object, AnimRootStep* step);
void PAMotionCrossover(GameObject* object, AnimRootStep* step);
void PAMotionStop(GameObject* object, AnimRootStep* step);
void PAMotionPivot(GameObject* object, AnimRootStep* step);
void PAMotionGlideTurn(GameObject* object, AnimRootStep* step);
void PAMotionTurnAround(GameObject* object, AnimRootStep* step);
void PAMotionHoldTurn(GameObject* object, AnimRootStep* step);
void PAGlide(GameObject* object);
void PAGlideDecay(GameObject* object);

// The puck's spin, kept in the puck's motion record (objmotion[13], stored
// with the others), whose animation fields the puck never uses: the spin
// rate (int32, 16-bit angle units a tick) at +22 and the spin value, the
// tilt of the puck about the x axis (int32, 16-bit angle) at +26. Read and
// written little-endian through these accessors.
inline constexpr size_t kPuckSpinRateAt = 22;
inline constexpr size_t kPuckSpinValueAt = 26;
int32_t PAPuckSpinRate();
int32_t PAPuckSpinAngle();
void PASetPuckSpinRate(int32_t rate);
void PASetPuckSpinAngle(int32_t angle);

// The match's stand-still flag (players hold their places): bit 0 of the
// match state's stand-still byte, stored with it; no part of the match sets
// it yet.
bool PAStandStill();

// The goalie's steering (goaliesteer.cpp): the travel direction, turn and
// speed toward his steering target for a goalie a person controls (manual
// goalie option) or the computer, then the common velocity step; and the
// root motion of the goalie motion category (steering while he plays 2058,
// the frame's root motion and slide, the recovery test, one physics step).
void GKManualSteer(GameObject* goalie, AnimRootStep* step);
void GKAutoSteer(GameObject* goalie, AnimRootStep* step);
void GKRootMotion(GameObject* goalie, AnimRootStep* step);
// Until the falls land (actions_standin.cpp): nobody is dragged.
void FALLDragPartner(GameObject* object, int32_t partner);

// Which motion routine ran last for the object (tests read it): the name of
// the routine that decided the step ("PAMotionSkate", "GKAutoSteer",
// "frame", "none" ...).
const char* PALastMotion(int32_t object);

// The skater action code's helpers the motion code uses.
// Integer position (rounded), velocity x 65536 (truncated) and heading from
// the floats.
void ACTSyncIntPos(GameObject* object);
// The joint's model-space position from the player's current pose; the
// model is posed at most once per tick (the motion record's pose-valid
// flag, which the tick clears).
void ACTJointPose(GameObject* player, int32_t joint, float* out);
// The joint's rink position (model space turned by the facing).
void ACTJointPos(GameObject* player, int32_t joint, float* out);
void ACTJointPosInt(GameObject* player, int32_t joint, int32_t* out);
inline constexpr uint8_t kMotion2PoseValid = 0x40;  // flag byte 2
