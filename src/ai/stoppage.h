// Stoppage objectives (stoppage.cpp): waiting off the ice before a period,
// the bench during a line change, the wait beside the bench during a
// penalty shot, the goal celebration, the opening line-up, clearing the
// ice at the end of a period and the trophy lap; and the helpers the
// whistle, line-change and ceremony code call between two stretches of
// live play. The face-off's own objectives and helpers are faceoff.h's.
//
// Each handler runs once per tick for an object whose top objective it is
// (through objectivetable); on the tick an objective is entered it clears
// the entered flag and sets itself up.
#pragma once

#include <array>
#include <cstdint>

#include "ai/actions.h"
#include "ai/faceoff.h"
#include "match/objects.h"

// ---- object flags of the stoppage sequence ---------------------------------------------

// Second flag byte: arrived at the bench door (bench or penalty-shot wait)
// and the bench seat taken (the countdown holds the roster slot released).
inline constexpr uint8_t kObjBenchSeat = 0x02;
inline constexpr uint8_t kObjArrived = 0x20;
// The other owners of the second flag byte: bit 0 not steered (fighting),
// bit 2 leaving the ice for the box, bit 3 stoppage, bit 4 called this
// stoppage, bit 6 parked, bit 7 over the red line. One role per bit.
static_assert((kObjBenchSeat & (0x01 | 0x04 | kObjStoppage | 0x10 | kObjParked | 0x80)) == 0);
static_assert((kObjArrived & (0x01 | 0x04 | kObjStoppage | 0x10 | kObjParked | 0x80)) == 0);
static_assert((kObjBenchSeat & kObjArrived) == 0);

// The two link bytes of an object (bytes 0 and 1 of the stored object):
// 255 both while a player waits out a penalty shot or the end of a period;
// the trophy lap records the roster slot a player took in the first.
inline uint8_t& AILink1(GameObject* o) { return o->link[0]; }
inline uint8_t& AILink2(GameObject* o) { return o->link[1]; }

// Penalty-shot words of the match state: the set-up mode, the phase (set
// from the shot's start until the face-off after it) and the run.
inline bool AIPenShotMode() { return matchstate.penshotsetup != 0; }
inline bool AIPenShotPhase() { return matchstate.penshottaken != 0; }

// The bench door point of a side: z = 1412 (away) or 0, less rand(5) x 144,
// less 418 (one draw).
int32_t AIBenchDoorZ(int side);

// Objectives 1 "initper", 21 "benwait", 24 "score", 25 "penshotwait",
// 30 "anthem", 32 "cupbearer", 33 "cupfollow"; the puck's 68
// "pcupcontrol" and 69 "poffplay".
void AIObjInitPer(GameObject* player);
void AIObjBenchWait(GameObject* player);
void AIObjScore(GameObject* player);
void AIObjPenShotWait(GameObject* player);
void AIObjAnthem(GameObject* player);
void AIObjCupBearer(GameObject* player);
void AIObjCupFollow(GameObject* player);
void AIObjPCupControl(GameObject* puck);
void AIObjPOffPlay(GameObject* puck);

// Seats an arrived player on the bench and frees the first roster slot of
// his side flagged as leaving (roster state bit 11): the slot goes to the
// bench and out of the box queue, the player's countdown holds it. 1 when
// a slot was released; nothing happens (0) when none is flagged.
int AIBenchSeat(GameObject* player);
// Every flagged slot of both sides to the bench; each release lowers the
// side's line-change counter (the box occupancy, not below 0).
void AIReleaseLeavingSlots();
// The longest a penalty shot runs, in game ticks, when no goal, save or
// lost puck ends it sooner: the game clock ends it when its countdown runs
// out (20 game seconds, time enough to skate in from centre ice).
inline constexpr int16_t kPenaltyShotTicks = 320;
// Starts the penalty shot's run: the taker on his mark with the puck, the
// shot's countdown at kPenaltyShotTicks.
void AIPenShotStart();
// Each active controller slot without a player gets the first player of
// its side who is on the ice and not controlled by a person.
void AIReassignControllers();
// Settled players of a side back to the face-off (not in penalty-shot
// mode).
void AIFaceoffRecall(int side);
// The side's line on the ice before the clock has first run.
void AIPlaceLineAtStart(int side);
// Everybody off the ice for the intermission.
void AIClearIce();
// The first benched roster slot (0-17) of a side, taken (on the ice) and
// recorded in the player's first link byte; -1 when none is benched.
int32_t AICupSeatSlot(GameObject* player, int side);

// The trophy lap's waypoints, visited in order; the index is shared by
// every ceremony of the program (kept between them).
inline constexpr int32_t kCupWaypoints = 14;
extern const std::array<std::array<int16_t, 2>, kCupWaypoints> aicupwaypoints;
extern int32_t aicupwaypoint;

// The anthem fidgets: skaters draw entries 0-4, goalies 4-7.
extern const std::array<int32_t, 8> aianthemfidgets;
