// Players and the referee against the boards and the nets, the proximity
// flags the AI reads, the slide of a knocked net and the depth order of the
// moving objects.
//
// COLBoards (declared with the match's table, match/matchparts.h) runs from
// the physics step of every player and the referee, right after his move:
// it keeps the body inside the rink, bounces it off the boards and the two
// nets (PKBounce of match/puckphysics.h keeps 0.2 of the normal and 0.95 of
// the tangential velocity), turns the body when the stick blade would pass
// through the boards or a net's frame, starts a crash animation when a
// person's player runs into the boards at speed, and lets a hard charge
// knock a net loose. COLBoardProximity, COLNetProximity and COLCornerZone
// set the proximity bits of objects 0-12 every tick (declared in
// matchparts.h too), COLNetSlide moves a knocked net while play is stopped,
// and COLDepthSort ranks objects 0-12 by depth for the renderer.
//
// Units and angles as in match/puckphysics.h.
#pragma once

#include <cstdint>

struct GameObject;

// Proximity bits of the motion record's proximity flag byte (flags4).
inline constexpr uint8_t kProxNearBoards = 0x01;
inline constexpr uint8_t kProxBesideNet = 0x02;
inline constexpr uint8_t kProxDeepCorner = 0x04;
// The body-contact bit of the motion record (flags2), set during a crash.
inline constexpr uint8_t kMotion2BodyContact = 0x01;
// First flag byte: bit 2, the object is out of the rink (over the boards).
inline constexpr uint8_t kObjOutOfRink = 0x04;
// Second flag byte: bit 0, he is fighting.
inline constexpr uint8_t kObjFighting = 0x01;
// The radius the stick blade is tested with.
inline constexpr float kStickRadius = 32.0f;
// Crash animations into the boards.
inline constexpr int32_t kAnimCrashBack = 786;
inline constexpr int32_t kAnimCrashFace = 787;
inline constexpr int32_t kAnimCrashSideA = 788;
inline constexpr int32_t kAnimCrashSideB = 789;

// 1 when the point (px, pz) lies beyond a straight board or a corner arc
// and was handled: the body pushed back and bounced, or (for the stick
// point, r = 32) the body turned until the blade is inside.
int COLStraightBoards(GameObject* object, float px, float pz, float r);
int COLCornerBoards(GameObject* object, float px, float pz, float r);
// 0 inside the boards, 1 beyond a straight board, 2 beyond a corner arc.
int COLRinkCode(int32_t x, int32_t z);
// Turns the body until the stick blade at (sx, sz) is inside the boards;
// 0 when the blade was already inside.
int COLStickOffBoards(GameObject* object, float sx, float sz);
// Moves the float position by d along the angle.
void COLPushAlong(GameObject* object, int32_t angle, float d);
// The crash animation for a wall of normal angle n: 786-789.
int32_t COLBoardCrashAnim(GameObject* object, int32_t n);
// 0 no net touched, 1 the +z net, 2 the -z net.
int COLNearNets(GameObject* object);
// 1 when the point lay inside the net's box and was pushed out.
int COLNetBody(GameObject* object, GameObject* net, float px, float pz, float r);
// 1 when the charge knocked the net loose (contact angle a in the net's
// frame).
int COLKnockNet(GameObject* object, GameObject* net, int32_t a);
// Turns the body so that the stick clears the frame of the nearer net (of
// the given net).
void COLStickOffNet(GameObject* object);
void COLStickOffNetOf(GameObject* object, GameObject* net);

// The depth order of objects 0-12: each object's rank by integer z,
// largest first (rebuilt by COLDepthSort every tick; read by the renderer).
extern uint8_t coldepthorder[13];

// Back to the state before any match (the match-wide reset calls it).
void COLResetState();
