// The goalie's reading of a shot: when the puck will reach his goal line and
// where along his lateral line, whether a save is due, which save list fits
// his current animation, and the geometry of the contact test (the puck's
// closest approach to a point, the distance from a joint to the puck's path
// of the tick). goaliesave.cpp.
//
// Coordinates: rink units, ticks; the goalie's goal line is z = -4272 when he
// defends the -z end, else +4272. "Local" axes are measured from the goalie:
// x' across (positive to his right), z' forward along his facing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

struct GameObject;

// The save lists are the animation tables' save records (SaveAnimTable,
// four groups of 4, 4, 11 and 27), whose catch frames and points the loader
// computes (SaveCatchTable).
inline constexpr int32_t kGKNoSaveList = 99;

// What the shot prediction reads, gathered by the caller.
struct GKShotView {
  bool playdead = false;
  float goalline = -4272.0f;     // z of his goal line
  float px = 0.0f, pz = 0.0f;    // the puck
  float vx = 0.0f, vz = 0.0f;    // its velocity per tick
  float gx = 0.0f, gz = 0.0f;    // the goalie
  int32_t facing = 0;            // his facing, 16-bit
};
// Ticks until the puck crosses his lateral line (the line through him
// across his facing), or -1: while play is dead, with the puck in the other
// half, unless it is bound for his goal line within 100 ticks no more than
// 240 from the middle, or when its path never crosses his lateral line
// ahead. *side gets the side code (0 within 72 of him, +-8192 within 144,
// +-16384 beyond; negative for an offset of 0 or less), *lateral the offset
// L across (either may be null).
float GKPredictShotFrom(const GKShotView& v, int32_t* side, float* lateral);
float GKPredictShot(const GameObject* goalie, int32_t* side, float* lateral);

// The trigger of the shot reaction once the puck moves toward his goal line
// (or hardly along the rink): bound for the goal line within 100 ticks at
// most 192 from the middle; or, with |vz| <= 0.0001, lying on the ice side
// of the line within 480 of him, unless it moves faster than 12.0 more than
// 144 from him along z.
struct GKTriggerView {
  float goalline = -4272.0f;
  float px = 0.0f, pz = 0.0f, vx = 0.0f, vz = 0.0f, speed = 0.0f;
  float distance = 0.0f;   // from the goalie to the puck
  float alongz = 0.0f;     // |puck z - goalie z|
};
bool GKSaveDue(const GKTriggerView& v);

// The save list for his current animation (id, kind, frame and frame
// count): 99 for a recovery (kind 58), 2306 and 2307; list 3 on 2058 before
// its last 5 frames; list 2 for the butterfly (kind 59), 2058, 2061 and 2064;
// list 0 or 1 for the left and right save stances; else list 3.
int32_t GKSaveCandidatesFor(int32_t animid, int32_t kind, int32_t frame, int32_t frames);

// The puck's closest approach to a point: p is the point relative to the
// puck, v the puck's velocity (3-D). Returns t = (p . v) / (v . v) with
// offset = t v - p, the puck at t relative to the point; for v . v < 1,
// t = -1 and for t < 0 the offset is v - p.
float GKPuckApproachFrom(const float p[3], const float v[3], float offset[3]);

// Distance from a point to a segment starting at the origin (point and
// segment relative to its start, s2 its squared length). A segment shorter
// than 1 gives the point's length and the segment as the foot point; a foot
// point beyond either end gives 1.879048e9 (no contact).
float GKSegmentDistance(const float point[3], const float segment[3], float s2, float foot[3]);
inline constexpr float kGKNoContact = 1.879048e9f;

// ---- the save choice (goaliesave.cpp) -----------------------------------------

// The chance in 100 that he misjudges the time of a save: 30 - 2r at skill
// level 0, else (15 - r) shifted right by the skill level (r the rating of
// the entry's catch joint).
int32_t GKMistakeChance(int32_t skill, int32_t rating);
// The time factor k of a save whose catch frame c meets the puck at t, so
// that the catch comes on time. The factor multiplies the frame period, so
// k = t / c: below 1.0 (faster) when the puck comes first, above it
// (slower) when it comes later; at most 2.0 (1.0 for a recovery) and at
// least 0.6 (1.0 at skill level 0). 1.0 when t = c or c = 0, and for a
// recovery except at skill level 2.
float GKTimeFactor(float t, float c, int32_t skill, bool recovery);
// Picks and starts the save for the shot (callback every frame, busy, time
// factor k, sliding toward the catch point); force skips the checks that
// may refuse a save. Returns the animation started, or 0. draw(n) gives
// 0..n-1 (GKStartSave draws from the match generator).
int32_t GKStartSaveWith(GameObject* goalie, int32_t force, const std::function<int32_t(int32_t)>& draw);
int32_t GKStartSave(GameObject* goalie, int32_t force);
// The save list for the goalie's current animation (GKSaveCandidatesFor).
int32_t GKSaveCandidates(const GameObject* goalie);

// ---- the reaction (goaliereact.cpp) -------------------------------------------

// Where the goalie's positioning looks this tick: the puck, or the carrier
// of the other side while he challenges him (and plays an animation with a
// motion category), or the deflection player while a deflection play runs.
void GKReactTarget(const GameObject* goalie, int32_t* x, int32_t* z);
// Every tick from the goalie objective: in live play, not busy, with the
// puck in his half and not carried by his own side, he readies the
// butterfly against a long wind-up, covers or dives for a loose puck,
// returns to the middle, or starts a save when the shot is due.
void GKReactToShot(GameObject* goalie);
// A loose, slow puck in front of him: covered when close (turning toward
// it first), or dived for when he may leave his net for it. Returns the
// animation he plays when he started something, else 0.
int32_t GKLoosePuck(GameObject* goalie);
// Back toward the middle of his net from a save stance off-centre while the
// other side has the puck near his goal. Returns the animation started, 0.
int32_t GKReturnToCentre(GameObject* goalie);
// The first recovery of his save list whose catch point meets the puck at
// its catch frame starts, sliding him to it. Returns it, or 0.
int32_t GKDiveForPuck(GameObject* goalie);

// ---- the contact test (goaliecontact.cpp) ------------------------------------

// The rating byte that rates a goalie's catch joint: the catching wrist
// (joint 0, joint 1 when mirrored) rating 7, the other wrist rating 12, the
// stick's heel and tip (2, 3) rating 8, any other joint rating 10.
int32_t GKJointRating(int32_t joint, bool mirrored);
// The reach of the joint tested first (the catching wrist): rating / 2 + 52.
int32_t GKFirstReach(int32_t rating);
// The reach of the other joints of a goalie: {60, 68, 68, 76}[skill mod 4]
// - 7, 8 less for the elbows (11, 12), plus the joint's rating, plus 40 in
// a hurry.
int32_t GKJointReach(int32_t joint, int32_t skill, int32_t rating, bool hurry);
// The joints tested after the first, in order: 0-14 without the first for a
// goalie; for a skater 0-14, or 4-14 then 0-3 when the puck rises faster
// than 20.0. Returns the count written to order.
int32_t GKContactOrder(bool goalie, int32_t first, bool rising, int32_t order[15]);
// The catch joint (0-14) that the puck's path of this tick (from its start
// of tick position to its position) touched, or -1. A goalie covering the
// puck (1549, 1560, 2060, 2066) or in a hurry takes possession at once (-1).
// The puck is moved to the contact point.
int32_t GKChooseCatchPoint(GameObject* player);
