// The referee's objectives: following play, acting a stoppage out (signal,
// point at the goal, pick the puck up or fetch a new one), skating to the
// face-off spot and waiting there for the drop, and running a penalty shot.
//
// Each handler is the objective table's entry of its code (ai/objectives.h)
// and takes the referee object. Common to all: nothing while the referee is
// busy in an action animation; on the first tick of the objective (entered
// flag) the handler clears the flag and sets itself up. Targets go through
// his steering record; he has arrived within 96 rink units of the target in
// x and in z. The referee state (match state offset 235) tells the face-off
// set-up when he is ready (-1).
#pragma once

#include <cstdint>

struct GameObject;

void AIObjRefNorm(GameObject* referee);         // 49 refnorm
void AIObjRefGotoFaceoff(GameObject* referee);  // 50 rgotofo
void AIObjRefFaceoff(GameObject* referee);      // 51 rfaceoff
void AIObjRefPickup(GameObject* referee);       // 52 rpickup
void AIObjRefGetNewPuck(GameObject* referee);   // 53 rgetnewpuck
void AIObjRefCallPenalty(GameObject* referee);  // 54 rcallpen
void AIObjRefPointGoal(GameObject* referee);    // 55 rpointgoal
void AIObjRefPenShot(GameObject* referee);      // 56 refpenshot

// The announcer's goal call: the referee owes it from the first tick of
// pointing at the goal and queues it (EVScheduleGoalCall) on arriving at his
// spot. When another objective replaces the pointing first (the next
// stoppage recorded, the game's end), the call is queued then instead, so
// every goal is called exactly once.
// Queues the owed call now (the stoppage record calls it before it gives
// him his next objective).
void AIRefQueueOwedGoalCall(GameObject* referee);
// Queues the owed call when he no longer points at the goal (after his
// objective each tick).
void AIRefSettleGoalCall(GameObject* referee);
bool AIRefOwesGoalCall(const GameObject* referee);

// Ticks of chasing a lost puck (the countdown rises by 2 a tick) after which
// the referee takes the puck where he stands.
inline constexpr int32_t kRefPickupGiveUp = 480;
