// The goalie's pickers for how he moves and stands: the shuffle he plays for
// a move angle and speed, and the stance that fits the situation with the
// transition animation that leads into it.
//
// The choices are split into pure functions of the values they read
// (GKShuffleChoice, GKStanceChoice, GKStanceTransition), so that each rule
// can be checked on its own, and the object-level entry points the movement
// code calls (GKMoveAnim). Angles are 16-bit turns, distances rink units.
#pragma once

#include <cstdint>
#include <functional>

struct ANIMSTAT;
struct AnimRootStep;
struct GameObject;

// Shuffles 1281-1288 (goalie skate category, entries 1-8).
// |a| > 23665: 1288 when (a > 0) differs from the mirrored flag, else 1287;
// |a| < 9102: 1286 / 1285 by the same test; otherwise the sideways shuffle by
// speed: at 15.0 or less 1281 when (a <= 0 and not mirrored) or (a > 0 and
// mirrored), else 1282; faster 1284 when (a > 0) differs from mirrored, else
// 1283. Both limits, 9102 and 23665 exactly, take the speed rule.
int32_t GKShuffleChoice(int32_t moveangle, bool mirrored, float speed);

// The shuffle for the goalie's motion record move angle, his mirrored
// (left-handed) flag and his speed. The goalie must have his motion record.
int32_t GKMoveAnim(const GameObject* goalie);

// What the stance choice looks at, gathered by the caller.
struct GKStanceSituation {
  bool faceoffsetup = false;   // the match's face-off flag
  bool carries = false;        // he carries the puck
  bool holds = false;          // ... and holds (covers) it
  bool playdead = false;
  float speed = 0.0f;
  int32_t current = -1;        // the animation he plays (-1 none)
  bool bench = false;          // his objective is 23 "bench"
  float x = 0.0f;              // his position
  float z = 0.0f;
  bool defendsminusz = false;  // his end flag: he defends the goal at -4272
  bool mirrored = false;
  bool puckloose = false;
  bool outofnet = false;       // his out-of-net word is not 0
  bool puckinotherhalf = false;  // in the half his side attacks, or |z| <= 1412
  bool owncarries = false;     // the puck is carried by his own side
  float targetdistance = 0.0f;   // D of his motion record
  int32_t moveangle = 0;
  float puckz = 0.0f;
  float puckdistance = 0.0f;     // horizontal distance from him to the puck
  bool hurry = false;          // control flags bit 0
};

// The stance id s for the situation. Sets *clearplaypuck when the rule asks
// for the play-the-puck request to be cleared (may be null).
int32_t GKStanceChoice(const GKStanceSituation& s, bool* clearplaypuck);

// The stance for the goalie (the situational stop choice). When a
// transition leads into it, the transition is started here (default request
// flags, not busy) and its id returned, so that the caller, finding it
// playing, starts nothing; otherwise the stance id is returned for the
// caller to start. Clears the play-the-puck request where the rule says so.
int32_t GKStanceAnim(GameObject* goalie);

// The idle choice among his ambient stances: while he holds the puck one of
// 2561-2564 (draw(4)); faster than 5.0 the shuffle choice; on the goal line
// in the middle (|x| < 32, 4176 < |z| < 4224) with draw(100) < 30 one of
// 2568, 2574, 2571 (draw(3)); else one of 2566, 2567, 2572, 2573, 2569, 2570,
// 2565 (draw(7)). draw(n) gives 0..n-1; the draws are made in that order.
int32_t GKIdleChoiceFor(bool holds, float speed, int32_t moveangle, bool mirrored, float x, float z,
                        const std::function<int32_t(int32_t)>& draw);

// The conceding goalie's reaction to a goal. The chance b: 25 x period + 25
// when his side's score is 1 and the period is not 0; otherwise, with
// d = |own - other + 1|, 25 when d > 3, else 125 - 25d. b may exceed 99, in
// which case he always reacts.
int32_t GKGoalReactionChance(int32_t period, int32_t ownscore, int32_t otherscore);
// The pending stance he queues: when draw(100) <= b one of 2581, 2582, 2583,
// 2567, 2586 (draw(5)); else 0 (none).
int32_t GKGoalReactionFor(int32_t period, int32_t ownscore, int32_t otherscore,
                          const std::function<int32_t(int32_t)>& draw);

// Keeps or starts a goalie stance when he comes to a stand (PAStop): an
// unfinished animation of kind 50, 52, 55 or 71 (or any while busy) goes on
// while his movement countdown is 0; the stop-side requests of the control
// byte (with hurry) start 1548 or 1547; the play-the-puck request, or an
// iced puck of the other side lying beyond the goal line, starts 2588 from
// the crease stance; a pending stance starts at once; otherwise, past the
// stance timer and near his goal, an ambient stance may start. Returns 1 when
// he keeps or has started a stance, so that no plain stop starts; 0 lets the
// caller start its stance. draw(n) gives 0..n-1 (GKKeepStance draws from the
// match generator).
int32_t GKKeepStanceWith(GameObject* goalie, const std::function<int32_t(int32_t)>& draw);
int32_t GKKeepStance(GameObject* goalie);

// The conceding goalie's reaction (the goal code calls it for the goalie of
// the side scored on): may queue a pending stance, from his side's score,
// the other side's and the period.
void GKGoalReaction(GameObject* goalie);

// The goalie's idle head and stick movement, every tick from the goalie
// objective and the face-off approach: a small state machine in the look
// flags that moves the motion record's reach angle and the steering
// record's look offset a step a tick toward the pose the flags ask for,
// holds it until the look timer, then ends or returns to centre. It moves
// only while play is dead or the puck is far in the other half and he plays
// a plain stance; otherwise a movement under way returns fast to centre.
// Returns 1 while a movement is under way, 0 when nothing is going on.
// draw(n) gives 0..n-1 (GKIdleLook draws from the match generator).
int32_t GKIdleLookWith(GameObject* goalie, const std::function<int32_t(int32_t)>& draw);
int32_t GKIdleLook(GameObject* goalie);

// ---- skating (goaliesteer.cpp) ---------------------------------------------------
// The steering (GKManualSteer, GKAutoSteer, GKRootMotion) is declared in
// ai/rootmotion.h, where the root-motion dispatch finds it.

// The goalie's acceleration A = (r + 20) / 35 + 2.5 from his rating 2.
float GKAcceleration(int32_t rating2);
// A scaled by the skill level for a computer goalie: x 2/3 at level 2 or
// more when his opponents have no human controller, x 0.5 at level 0.
float GKSkillAcceleration(float a, int32_t skill, bool opponentshuman);
// One horizontal axis of the velocity step: v brakes (x 0.8) when it runs
// the way of d faster than 4a with under 32 to go; then it moves by
// min(|v - d|, a) toward d (down when 4v >= d).
float GKAxisStep(float v, float d, float a);
// The common velocity step after the steering: the step's direction and
// speed from the goalie's velocity moved a step toward his target per axis
// (skill, holding, hurry and the deflection play as the text of the
// steering says). Nothing while his movement countdown runs.
void GKSteerVelocity(GameObject* goalie, AnimRootStep* step);
// The recovery test of the save, dive and butterfly handlers and the
// goalie's root motion: event bit 0 ends a slowed play and the slide,
// event bits 4 and 5 allow recovery, and while allowed he may become free
// to react again (at skill 2 or more always, else with chance 4 r1 + 35 in
// 100). draw(n) gives 0..n-1.
void GKSaveEventsWith(ANIMSTAT* state, GameObject* goalie, const std::function<int32_t(int32_t)>& draw);
void GKSaveEvents(ANIMSTAT* state, GameObject* goalie);

// ---- covering the puck and the handlers (goaliecallbacks.cpp) ---------------------

// Starts covering the puck: 1549, or 2060 from a butterfly animation
// (2049-2067), busy. Nothing (0) while busy with an unfinished animation,
// while down, or while already in a smother or hold animation (kind 55).
// Returns the animation started.
int32_t GKStartSmother(GameObject* goalie);
// On the hold 1560 or 2066 he gets up with the puck: 1550 or 2061, busy.
// Returns the animation started, 0 on any other animation.
int32_t GKReleaseHold(GameObject* goalie);

// The goalie's animation handlers, callback classes 34-46 and 51, in the
// animation callback table.
void GKShuffleCallback(ANIMSTAT* state);           // 34
void GKPlainCallback(ANIMSTAT* state);             // 35
void GKPuckCallback(ANIMSTAT* state);              // 36
void GKSmotherCallback(ANIMSTAT* state);           // 37
void GKStandCallback(ANIMSTAT* state);             // 38
void GKHoldCallback(ANIMSTAT* state);              // 39
void GKDiveCallback(ANIMSTAT* state);              // 40
void GKSaveRecoverCallback(ANIMSTAT* state);       // 41
void GKButterflyCallback(ANIMSTAT* state);         // 42
void GKRecoverCallback(ANIMSTAT* state);           // 43
void GKActionCallback(ANIMSTAT* state);            // 44
void GKButterflyRecoverCallback(ANIMSTAT* state);  // 45
void GKGetUpCallback(ANIMSTAT* state);             // 46
void GKSaveCallback(ANIMSTAT* state);              // 51

// The transition animation that leads from the current animation c into the
// stance s, or 0 for none. roll3 is a draw in 0..2 used after 1291 (outside
// shootouts and penalty shots) to pick one of 2575, 2576, 2577.
int32_t GKStanceTransition(int32_t current, int32_t stance, bool shootoutorpenaltyshot, int32_t roll3);
