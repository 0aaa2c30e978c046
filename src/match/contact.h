// Player contact: two players (or a player and the referee) who overlap
// after the physics step exchange momentum, are pushed apart and, when
// they play for different sides, the contact becomes a hit or a bump that
// may knock the victim off balance, strip the puck, throw him into or over
// the boards or start a fight. Body checks a player asks for (PLYTryCheck)
// start the checker's check animation and knock the victim at once.
//
// COLPlayers (declared with the match's table, match/matchparts.h) runs
// from the physics step of objects 0-12 for every other object whose x and
// z distances both lie below the sum of the radii. Everything here runs on
// the main thread inside one object's physics step; every random draw goes
// through GMRandom, so replays re-run the same contacts.
//
// Fields by role (no new stored bytes):
// - partner object: GameObject::partner (104); impact strength of the last
//   contact: GameObject::work102; puck-lockout countdown: GameObject::countdown;
// - check intent: the steering record's follow bit (flags29 bit 5) with the
//   check target in targetobj (32): a checker follows his target;
// - check link: the motion record's pair-link bit (flags2 bit 4) with the
//   partner index in grapplepartner, which the falls' pair handler clears;
// - knock countdown: MotionRecord::waitcounter (ticks the knock keeps its
//   direction; the movement step counts it down);
// - knock bit: motion flag byte 3 bit 4, cleared by the next animation; a
//   puck carrier still in a knock steadies himself against the next hit;
// - contact this tick: motion flag byte 2 bit 5 (the thud-skip bit: a
//   player shoved by a contact makes no thud when he lands);
// - fight engagement: the clinch bit of the fights (ai/actions.h).
#pragma once

#include <cstdint>

struct GameObject;

inline constexpr uint8_t kMotion3Knock = 0x10;
inline constexpr uint8_t kMotion2ContactTick = 0x20;

// The match-wide hard-hits mode: every contact at full strength and every
// hit a fall. Toggled by a typed word and an in-game key; not stored.
extern int32_t colhardhits;
void COLSetHardHits(int32_t on);

// COLPlayers with its result: 1 when the two were in contact and were
// resolved, else 0.
int COLResolvePlayers(GameObject* a, GameObject* b);

// The scalar (v.d)/(d.d) of the velocity along the line, with the parallel
// part and the remainder; a line shorter than 1 gives 0 and the whole
// velocity as the parallel part.
struct ColProjection {
  float scalar;
  float px, pz;  // parallel part
  float rx, rz;  // remainder
};
ColProjection COLProjectVelocity(float vx, float vz, float dx, float dz);

// The elasticity of a contact at closing speed d (hard-hits mode aside).
float COLElasticity(int32_t d);

int COLHit(GameObject* hitter, GameObject* victim, int32_t impact);
int COLBump(GameObject* a, GameObject* b, int32_t impact);
// f: the direction he is hit from; hitanim: the hitter's animation.
int COLFall(GameObject* player, int32_t f, int32_t hitanim);
int COLCornerFall(GameObject* player, int32_t f);
int COLOverBoards(GameObject* player, int32_t f, int32_t crashanim, int32_t wall);
void COLFallTiming(GameObject* player, int32_t anim);
void COLKnock(GameObject* player, int32_t anim);
void COLBackwardBit(GameObject* player);
int COLJumpOver(GameObject* jumper, GameObject* fallen);
void COLSeparateFighters(GameObject* a, GameObject* b);
void COLHitSound(GameObject* player);

// The hitter's body-contact animation for a hit (step 3 of a hit): exposed
// for tests. Draws from GMRandom as the hit does.
int32_t COLHitterAnim(GameObject* hitter, GameObject* victim);
// 1 when a skater victim of a hit of strength s stays on his feet.
int COLStaysUp(const GameObject* hitter, int32_t s);
// The open-ice fall of a player hit from direction f (a skater not near
// the boards), with d = f - facing.
int32_t COLOpenIceFall(const GameObject* player, int32_t f, int32_t hitanim);

// 0 no check, 1 check started, 2 the victim kept his balance.
int PLYTryCheck(GameObject* checker, GameObject* victim);
int PLYTryChecks(GameObject* checker);
int PLYForceCheck(GameObject* checker, GameObject* victim);
// The skill level of the rules word, 0..2 (a larger stored value counts
// as 2: it indexes three-entry tables).
int COLSkillLevel();

// The play-by-play cues of contacts (the commentary is not built yet: the
// cue is recorded in the call trace).
enum class ContactCue { Strip, Bump, IntoBoards, Fall };
void COLCue(ContactCue cue, GameObject* player);

// Back to the state before any match (the match-wide reset calls it).
void COLContactResetState();
