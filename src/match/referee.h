// The referee's animation starters and animation-event hooks: the signal of
// a stoppage, the face-off, holding, picking up and fetching the puck, and
// pointing at the goal.
#pragma once

#include <array>
#include <cstdint>

struct ANIMSTAT;
struct GameObject;

// Referee animations.
inline constexpr int32_t kAnimRefPointGoal = 3585;
inline constexpr int32_t kAnimRefFaceoff = 3329;
inline constexpr int32_t kAnimRefHoldPuck = 3841;
// Fetching a new puck plays 3842, whose callback class (49) is the new-puck
// hook; picking the puck up plays 3843, class 50, the pick-up hook.
inline constexpr int32_t kAnimRefNewPuck = 3842;
inline constexpr int32_t kAnimRefPickup = 3843;

// Signal animation of each stoppage type 0-34 (-1 no signal).
extern const std::array<int16_t, 35> refsignaltable;

// Referee's objective after he takes the puck: skate to the face-off spot.
inline constexpr int8_t kObjRefGotoFaceoff = 50;

// Glove hands and states of a player model.
inline constexpr int kGloveLeft = 0;
inline constexpr int kGloveRight = 1;
inline constexpr int kGloveClosed = 0;
inline constexpr int kGloveHolding = 1;
inline constexpr int kGloveOpen = 2;

// Starters. Each resets the referee's root motion and starts the animation
// with time factor 1.0 from frame 0.
void ACTRefSignal(GameObject* referee, int stoppagetype);
void ACTRefFaceoffAnim(GameObject* referee);
void ACTRefHoldPuck(GameObject* referee);
void ACTRefPickupAnim(GameObject* referee);
void ACTRefNewPuckAnim(GameObject* referee);
void ACTRefPointGoalAnim(GameObject* referee);

// Animation-event hooks, called by the animation player with the referee's
// animation state on frame events and once when the animation finishes.
void ACTRefPuckHandEvent(ANIMSTAT* state);
void ACTRefDropPuckEvent(ANIMSTAT* state);
void ACTRefPickupEvent(ANIMSTAT* state);
void ACTRefNewPuckEvent(ANIMSTAT* state);

// Root-motion kinds 27 (turn, then skate) and 28 (skate).
void ACTMotionTurnHook(GameObject* object, const void* rootstep);
void ACTMotionSkateHook(GameObject* object, const void* rootstep);
