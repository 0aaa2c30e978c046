// Movement states and the choice of locomotion: each tick the steering
// target becomes steering angles and distances and one of 14 movement
// states (movement.cpp), and, when the current animation may be
// interrupted, the locomotion animation that suits the state starts
// (locomotion.cpp, with the animation pickers in animpick.cpp).
//
// Movement states (MotionRecord::movementstate): 0 idle, 1 stop or stand,
// 2 skate forward, 3 turn, 4 hockey stop, 5 slow down, 7 forward to
// backward, 8 backward to forward, 9 glide, 10 skate backward, 12 backward
// turn, 13 backward to forward at speed; 6 and 11 are not used.
//
// Every chooser first picks an animation; when that is the head animation
// and it has not finished nothing changes. Otherwise it resets the root
// motion, sets its own root-motion values, starts the animation blended
// (PAPlayAnim) and records the motion kind (the state, 2 for skating).
//
// Pickers take the "puckh" variants for the puck variant (the
// human-controlled skater, a pass receiver on objective 14, a skater with
// the steering near-puck bit), the referee's even twin while his signal
// arm is up, and for a left-handed player (whose animations are mirrored)
// the other animation of a left/right pair, so that he turns the same way
// as a right-handed one.
#pragma once

#include <cstdint>

struct GameObject;

// Movement states.
inline constexpr int32_t kMoveIdle = 0;
inline constexpr int32_t kMoveStop = 1;
inline constexpr int32_t kMoveSkate = 2;
inline constexpr int32_t kMoveTurn = 3;
inline constexpr int32_t kMoveHockeyStop = 4;
inline constexpr int32_t kMoveSlowDown = 5;
inline constexpr int32_t kMoveToBackward = 7;
inline constexpr int32_t kMoveToForward = 8;
inline constexpr int32_t kMoveGlide = 9;
inline constexpr int32_t kMoveBackward = 10;
inline constexpr int32_t kMoveBackwardTurn = 12;
inline constexpr int32_t kMoveBackToForwardFast = 13;

// Motion record bits of this code (flag byte 3).
inline constexpr uint8_t kMotion3NoLook = 0x02;
inline constexpr uint8_t kMotion3ForcedIdle = 0x20;
inline constexpr uint8_t kMotion3Started = 0x40;  // locomotion or stop started here
// Steering record bits of this code.
inline constexpr uint8_t kSteerNearPuck = 0x02;   // flags29

// ---- per tick (movement.cpp) ----------------------------------------------------

// Timers and the movement state: first step of PATick.
void PAUpdateState(GameObject* object);
// Target point, distance, heading target and the heading, turn and move
// errors of the motion record; board avoidance.
void PASteerAngles(GameObject* object);
// The point a follower steers to around the followed object (the steering
// record's target object): out x, z.
void PAFollowPoint(GameObject* object, float* x, float* z);
// Turns the heading error away from a board within 144 (any board in a
// sharp turn).
void PAAvoidBoards(GameObject* object);
// 1 when the object has room: inside the central area, or near a wall only
// while running along it.
int32_t PANearBoards(const GameObject* object);
// 3 (turn) or 10 (skate backward) by the turn to the desired heading.
int32_t PAStateByTurn(const GameObject* object);
// Classifies the movement state.
void PADecideState(GameObject* object);
// The distance the hockey stop PAHockeyStopAnim would pick covers at the
// object's speed: its summed step x speed / its nominal speed (the summed
// step alone when the nominal speed is 0).
float PAAnimRatioDistance(const GameObject* object);

// ---- the choice (locomotion.cpp) ------------------------------------------------

// Interrupts or re-chooses the locomotion animation when the movement
// state asks for it: second step of PATick.
void PAInterruptCheck(GameObject* object);
// Whether the head animation may be replaced at its current frame
// (the window table of PAInterruptCheck, step 4).
bool PAWindowAllows(const GameObject* object, int32_t animid, int32_t frame);
// Starts the locomotion animation of the movement state; 1 when the state
// has a chooser (which may keep the current animation), else 0.
int32_t PAChooseLocomotion(GameObject* object);
// Whether PAChooseLocomotion started an animation (the head changed).
bool PAChooseStarts(GameObject* object);

// The choosers.
void PAStartSkate(GameObject* object);
void PAStartHockeyStop(GameObject* object);
void PAStartTurn(GameObject* object);
void PAStartHardTurn(GameObject* object);
void PAStartSlowTurn(GameObject* object);
void PAStartGlide(GameObject* object);
void PAStartBackward(GameObject* object);
// side: 1 the right-hand turn, 0 the left (before the left-handed swap).
void PAStartTurnBackward(GameObject* object, int32_t side);
void PAStartTurnForward(GameObject* object, int32_t side);
void PAStartBackwardTurn(GameObject* object);
void PAStartBackwardToForward(GameObject* object);
// No caller in the game: the turn to backward on the side of AITurnSide,
// and the distance a glide would cover at a speed.
void PAStartTurnBackwardSide(GameObject* object);
float PAGlideReach(GameObject* object, float speed);

// ---- the pickers (animpick.cpp) -------------------------------------------------

int32_t PASkateAnim(GameObject* object);
// The stand or stop animation PAStop plays.
int32_t PAStopAnim(GameObject* object);
int32_t PAHockeyStopAnim(const GameObject* object);
int32_t PATurnAnim(const GameObject* object);
int32_t PAHardTurnAnim(const GameObject* object);
int32_t PASlowTurnAnim(const GameObject* object);
int32_t PAGlideAnim(const GameObject* object);
int32_t PABackwardAnim(GameObject* object);
int32_t PATurnBackwardAnim(const GameObject* object, int32_t side);
int32_t PATurnForwardAnim(const GameObject* object, int32_t side);
int32_t PABackwardTurnAnim(const GameObject* object);
int32_t PABackwardToForwardAnim(const GameObject* object);

// The skater action code's stick-handling layer for the human-controlled
// player (a stand-in that adds nothing until the skater actions land).
void ACTStickHandleLayer(GameObject* object);
