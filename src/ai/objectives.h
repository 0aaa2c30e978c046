// The objective table and the objective stack of every match object.
//
// Each object runs the handler of its top objective once per game tick
// (the dispatch, AIRunObjective, is called by the game tick through the
// match table). The table has 80 slots indexed by the objective code:
// 0-34 players, 48-56 the referee, 64-69 the puck; the other slots are
// empty and their codes are never set. Each slot holds the handler of the
// same name; where the handler's module is not built yet the slot holds a
// stand-in (objectives_standin.cpp), and the module that lands defines the
// same function, so the table does not change. Tests may put their own
// handlers into objectivetable and get the defaults back through
// AIObjectivesResetState.
//
// The stack is a ring of 8 codes inside the object: it never overflows or
// underflows, it wraps. Every change of the top code sets the entered flag
// (first flag byte bit 1); a handler that sees it does its set-up and
// clears it.
#pragma once

#include <array>

struct GameObject;

using AIObjectiveHandler = void (*)(GameObject* object);
inline constexpr int kObjectiveSlots = 80;
extern std::array<AIObjectiveHandler, kObjectiveSlots> objectivetable;
extern const std::array<AIObjectiveHandler, kObjectiveSlots> objectivetabledefaults;

// Objective codes the match sets from outside the AI.
inline constexpr int kObjNothing = 0;
inline constexpr int kObjInitPer = 1;
inline constexpr int kObjGoalie = 2;
inline constexpr int kObjGotoFaceoff = 6;
inline constexpr int kObjFaceoff = 7;
inline constexpr int kObjFaceoffPlayer = 8;
inline constexpr int kObjNearest = 10;
inline constexpr int kObjCentreO = 13;
inline constexpr int kObjDoPen = 19;
inline constexpr int kObjEPen = 20;
inline constexpr int kObjBenchWait = 21;
inline constexpr int kObjEBen = 22;
inline constexpr int kObjBench = 23;
inline constexpr int kObjScore = 24;
inline constexpr int kObjPenShotWait = 25;
inline constexpr int kObjAnthem = 30;
inline constexpr int kObjRefNothing = 48;
inline constexpr int kObjRefNorm = 49;
inline constexpr int kObjRefGotoFaceoffCode = 50;
inline constexpr int kObjRefFaceoff = 51;
inline constexpr int kObjRefPickup = 52;
inline constexpr int kObjRefGetNewPuck = 53;
inline constexpr int kObjRefCallPen = 54;
inline constexpr int kObjRefPointGoalCode = 55;
inline constexpr int kObjRefPenShot = 56;
inline constexpr int kObjPuckNothing = 64;
inline constexpr int kObjPNorm = 65;
inline constexpr int kObjPFaceof = 66;
inline constexpr int kObjPFaceof2 = 67;
inline constexpr int kObjPCupControl = 68;

// Objective codes of the positional and set-play objectives.
inline constexpr int kObjDefD = 3;
inline constexpr int kObjWingD = 4;
inline constexpr int kObjCentreD = 5;
inline constexpr int kObjPuckC = 9;
inline constexpr int kObjDefO = 11;
inline constexpr int kObjWingO = 12;
inline constexpr int kObjPRec = 14;
inline constexpr int kObjCoverO = 15;
inline constexpr int kObjCoverD = 16;
inline constexpr int kObjBreakaway = 27;
inline constexpr int kObjDeflectorCode = 34;

// Default objective by position code 0-6 (G, LD, RD, LW, C, RW, X).
inline constexpr std::array<int, 7> defaultobjectivebyposition = {2, 3, 3, 4, 5, 4, 5};

// True for the codes whose slot holds a handler: 0-30, 32-34, 48-56 and
// 64-69. Every other code (the empty slots, and any value outside 0..79 a
// stored block may hold) runs nothing.
bool AIObjectiveSlotUsed(int code);

// Top objective code of an object.
int AITopObjective(const GameObject* object);
// Replaces the top code (the depth does not change); sets the entered flag.
void AISetObjective(GameObject* object, int code);
// Pops the ring (whatever code was stored below comes back); sets the
// entered flag. There is no underflow: handlers pop only what they pushed.
void AIPopObjective(GameObject* object);
// Only for position codes 0-6: a covering link is dropped on both sides,
// the object takes its own position as acting position (AISwapRole) and the
// default objective of its position replaces the top one.
void AIResetToPosition(GameObject* object);
// Makes role (an acting position) the object's acting position; the team-
// mate who held it takes the object's old one. The side's on-ice map (team
// AI record) follows for roles 0-5 only. Returns the team-mate swapped, or
// the object's own index when none held the role.
int AISwapRole(GameObject* object, int role);
// The line-change and hand-over check every positional handler runs first:
// 1 when it changed the object's objective this tick (the caller returns at
// once), else 0.
int AIPreObjective(GameObject* object);
// What a positional player does while play is dead: stop, face the referee
// when called for a penalty, and now and then fidget.
void AIDeadPlayIdle(GameObject* object);

// Handlers the table holds. The referee's (49-56) are the match's
// (match/refereeai.h); the face-off ones ai/faceoff.h; the positional and
// set-play ones defence.cpp, offence.cpp and teamai.cpp; the bench, box
// and ejection ones (18-20, 22, 23, 26) benchbox.cpp. The rest are
// stand-ins until their modules land (objectives_standin.cpp): the puck's
// face-off objectives run the least of the face-off set-up (line changes,
// the reset for the drop, the countdown and the drop); pnorm runs the line
// watches; the others do nothing.
// AIObjNothing stops the puck's spin; for any other object it does nothing.
void AIObjNothing(GameObject* object);
void AIObjInitPer(GameObject* object);
void AIObjGoalie(GameObject* object);
void AIObjDefD(GameObject* object);
void AIObjWingD(GameObject* object);
void AIObjCenterD(GameObject* object);
void AIObjPuckC(GameObject* object);
void AIObjNearest(GameObject* object);
void AIObjDefO(GameObject* object);
void AIObjWingO(GameObject* object);
void AIObjCenterO(GameObject* object);
void AIObjPRec(GameObject* object);
void AIObjCoverO(GameObject* object);
void AIObjCoverD(GameObject* object);
void AIObjShoot(GameObject* object);
void AIObjPenalty(GameObject* object);
void AIObjDoPen(GameObject* object);
void AIObjEPen(GameObject* object);
void AIObjBenchWait(GameObject* object);
void AIObjEBen(GameObject* object);
void AIObjBench(GameObject* object);
void AIObjScore(GameObject* object);
void AIObjPenShotWait(GameObject* object);
void AIObjGameMiscon(GameObject* object);
void AIObjBreakaway(GameObject* object);
void AIObjFight(GameObject* object);
void AIObjFightWatch(GameObject* object);
void AIObjCupBearer(GameObject* object);
void AIObjCupFollow(GameObject* object);
void AIObjDeflector(GameObject* object);
void AIObjPNorm(GameObject* puck);
void AIObjPFaceof(GameObject* puck);
void AIObjPFaceof2(GameObject* puck);
void AIObjPCupControl(GameObject* puck);
void AIObjPOffPlay(GameObject* puck);
// Empty slots: nothing (never dispatched).
void AIObjStandIn(GameObject* object);
// The goalie (ai/goalieai.h).
void AIObjGoalie(GameObject* goalie);

// The common pre-check of the player objectives: non-zero when it has
// handed the player on (a line change, a controller hand-over) and the
// calling objective must stop. (The stand-in hands nobody on: 0.)
int AIPreObjective(GameObject* player);

// The default table back (the match-wide reset calls it).
void AIObjectivesResetState();
