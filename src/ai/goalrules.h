// The goal rules: whether a puck in the net counts (offside, a delayed
// penalty on the scorers, a scorer in the crease, the penalty shot), the
// credit of a shot on goal, the crease and goal-mouth tests and the call of
// a foul on a breakaway. RULGoalScored is declared in match/puckphysics.h
// (the puck's physics calls it); the crease and goal-mouth tests in
// ai/ai.h (the game tick calls them through the match's table).
#pragma once

struct GameObject;

// The credit of a shot: reason 0 (after a save or a touch) makes the last
// holder the last shooter first; the shot is counted for the last shooter
// when one is pending (shot in flight) while play runs, the puck lies at
// the end he attacks and no offside against his side is queued. A last
// shooter outside 0..11 (none, after a period end or at the trophy)
// credits nothing. Reason 1 is the goal (or a disallowed goal) itself.
void AICreditShotOnGoal(int reason);

// 1 when a delayed penalty is pending, the last touch was by that side and
// one of its players on the ice has been called.
int RULDelayedPenaltyOnScorers(int side);
// The first skater of the side standing in the crease of the goal he
// attacks, when penalties are called and the side touched the puck last;
// -1 otherwise.
int RULCreaseViolation(int side);
// 1 when a foul on a breakaway was called (the goal awarded, or a penalty
// shot given to the carrier).
int RULBreakawayFoulCall(GameObject* fouler, GameObject* carrier);
