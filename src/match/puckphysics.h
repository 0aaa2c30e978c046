// The puck against the boards, the glass, the nets and the goals.
//
// Once per game tick, after the physics step has moved the puck, PKUpdate
// (declared with the match's table in match/matchparts.h) resolves what the
// puck ran into: the curved corners, the straight boards, the two goals
// (posts, crossbar, the net's shell) and, while play is stopped, the outer
// walls of the arena. It bounces the puck with fixed restitution factors,
// decides when the puck leaves over the glass, detects a goal when the puck
// crosses the scoring plane inside the goal mouth and keeps a scored puck
// inside the net. PKBounce and PKKeepInRink serve the players too
// (match/boards.h).
//
// Units: rink units (48 a foot), x across, y height, z along the rink;
// velocities per tick; 16-bit angles, an angle a pointing along (sin a,
// cos a) in (x, z). Every solve guards its denominator: a degenerate path
// (no movement, a tangent, a zero velocity component) is a miss and leaves
// the position as it was, never a division by zero or a NaN.
//
// The words this module keeps in the match state (stored with replays):
// the net tracker (MatchState::lasttouch: -1 while the puck is not held in
// a net, 1 for the net at -z, 0 for the net at +z), always written together
// with the presentation's copy (puckinnet); the glass-broken flag (the
// int32 at offset 55); the three pass trackers (the int16 words at 921 and
// 924, and the one-timer request at 105), cleared together.
#pragma once

#include <cstdint>

struct GameObject;

// Rink and goal geometry.
inline constexpr float kBoardHalfWidth = 2040.0f;
inline constexpr float kBoardHalfLength = 4800.0f;
inline constexpr float kCornerRadius = 960.0f;
inline constexpr float kCornerCentreX = 1080.0f;
inline constexpr float kCornerCentreZ = 3840.0f;
inline constexpr float kBoardTop = 168.0f;
inline constexpr float kGoalLine = 4272.0f;
inline constexpr float kNetBack = 4448.0f;
inline constexpr float kGoalMouthHalfWidth = 144.0f;
inline constexpr float kGoalMouthHeight = 192.0f;
inline constexpr float kPostCentreX = 148.75f;
inline constexpr float kPostBandOuter = 153.5f;
inline constexpr float kCrossbarBandTop = 201.5f;

// Contact bits of the motion record's contact flag byte (flags1), cleared
// and set every tick by the collision code.
inline constexpr uint8_t kMotionBoardContact = 0x08;
inline constexpr uint8_t kMotionNetContact = 0x10;
// The goalie's hold-in-hand bit (motion record flags2): he holds the puck
// in his glove. The goalie code sets and clears it.
inline constexpr uint8_t kMotion2HoldsPuck = 0x02;

// The puck's second tilt angle (int32 at +30 of its motion record, a field
// the puck's animation-free record never uses otherwise); the first tilt and
// the spin rate are the animation player's (ai/rootmotion.h).
inline constexpr int kPuckTilt2At = 30;
int32_t PKPuckTilt2();

// ---- the per-tick resolution -------------------------------------------------------

// 1 when the object was moving into the wall of normal angle n (pointing
// from the rink into the wall) and its velocity was reflected; 0 when it
// was not, or when the puck left play over the glass.
int PKBounce(GameObject* object, int32_t n);
// 1 when the puck was beyond a corner arc (or a straight board) and was
// handled this tick.
int PKCornerBoards(GameObject* puck);
int PKStraightBoards(GameObject* puck);
// 0 no net involved, 1 the net at +z, 2 the net at -z.
int PKNets(GameObject* puck);
// 1 when the puck touched this goal (post, crossbar, roof, shell) or was
// handled there; PKGoalMouthMoved is the same test in the net's own frame
// for stopped play, when a net may be off its place.
int PKGoalMouth(GameObject* puck, GameObject* net);
int PKGoalMouthMoved(GameObject* puck, GameObject* net);

// Where this tick's path meets a net's shell: x and z relative to the
// shell's centre (x 0, the reference z) and the fraction t of the tick.
struct PKShellContact {
  float x;
  float t;
  float z;
};
// 1 and the contact when this tick's path (previous to current position)
// meets the shell ellipse around (0, refz); 0 for a miss.
int PKNetShell(GameObject* puck, float refz, int goalscored, PKShellContact* contact);
// The same for an explicit path (from (x0, z0) to (x1, z1)), in any frame.
int PKNetShellPath(float x0, float z0, float x1, float z1, float refz, int goalscored, PKShellContact* contact);
// Bounces off a post (a circle of radius 4.75 around (px, pz)) or the
// crossbar (the same in the (y, z) plane around (cy, cz)); 0 and nothing
// changed when this tick's line misses.
int PKPostHit(GameObject* puck, float px, float pz);
int PKCrossbarHit(GameObject* puck, float cy, float cz);

// Pulls an object (puck or player) that slipped past the boards back onto
// the boundary.
void PKKeepInRink(GameObject* object);
// While play is stopped the arena's outer walls instead of the boards
// (PKKeepInRink while play is live).
void PKOuterWalls(GameObject* puck);
void PKHitStands(GameObject* puck);
// The net-hit effect.
void PKNetSound(GameObject* puck, int32_t n);
// A new random spin (or none for a slow puck on the ice); no spin, lying
// flat on the nearer face.
void PKSetSpin(GameObject* puck);
void PKStopSpin(GameObject* puck);

// ---- helpers other modules call ------------------------------------------------------

// 1 while his current shot or pass animation has not passed its release
// window.
int PKInReleaseWindow(GameObject* player);
// 1 when the object stands inside the footprint of the net of its half.
int PKInNetArea(GameObject* object);
// 1 when the puck lies within 144 of him and less than 10012 angle units
// off his body facing (uses the distances the object update keeps).
int PKInReach(GameObject* player);
// Lengthen or shorten the (x, z) of a float vector (x, y, z) by 12 keeping
// its direction; shortening stops at length 0, a zero vector stays.
void PKVecGrow12(float* v);
void PKVecShrink12(float* v);

// The net tracker and its presentation copy, written together.
void PKSetNetTracker(int32_t value);
// The three pass trackers cleared.
void PKClearPassTrackers();
// The int16 pass trackers at 921 and 924 of the match state.
int16_t PKPassTracker(int which);
void PKSetPassTracker(int which, int16_t value);

// A skeleton point of a player's current pose in rink coordinates ("puck",
// "stikheel", "pelvis" by ANPT_* index of ai/animtables.h). While the
// animation banks have not resolved the point, or the player has no model,
// a fixed offset from his body stands in for it.
void PKPlayerPoint(GameObject* player, int32_t namedpoint, float* out);

// ---- services of the shot code the puck calls (ai/shots.cpp) -------------------------

// Height of the rink boundary at a point: 672 behind the ends (|z| >=
// 3840), 168 along the bench stretch (x < 0 and |z| < 1440), else 408.
int32_t PKBoundaryHeight(float x, float z);
// 1 when the glass breaks under the object: only while the forced-break
// switch is set (the speed becomes 210 and the switch clears) or at speed
// 200 or more, and then when GMRandom(50) is 36; plays effect 39 and starts
// a glass shake of strength 4 at the object.
int PKGlassBreakCheck(GameObject* object);
// Developer switch: the next glass contact breaks the glass.
extern int32_t pkforceglassbreak;
// The release window of a shot or pass animation in frames at the nominal
// rate (listed frame x 333 / the animation's frame period); -1 (and first
// -1) when the animation has none.
int32_t ACTShotReleaseEnd(int32_t animid);
void ACTShotReleaseWindow(int32_t animid, int32_t* first, int32_t* last);

// Back to the state before any match (the match-wide reset calls it).
void PKResetState();
