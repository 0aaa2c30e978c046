// Controller-to-player assignment. The match's services (match/matchparts.h)
// hold PCTLSetSlot, PCTLAssign, PCTLFollowPlayer and the reaches; the rest
// is here.
//
// Invariant: a slot's object has its controller slot equal to the slot and
// its human bit set; an object bound to no slot has -1 and the bit clear.
#pragma once

#include <cstdint>

struct GameObject;

// Moves a slot to player a (a not a player: releases it); the slot's object
// afterwards. A player already bound to a slot is left alone.
int PCTLSwitch(int a, int slot);
// PCTLAssign with its result: honours the slot's position lock (a refused
// release gives slot + 1, a refused move the locked player).
int PCTLAssignSlot(int slot, int a);
// The slot of a's side that takes a when a takes the puck with manual
// goalie control on; -1 when none qualifies.
int PCTLPickSlotFor(int a);
// The switch-player command (the release of button A).
void PCTLPickPlayer(GameObject* object, int slot);
// The slot takes its side's goalie unless he is human-run or leaving.
void PCTLTakeGoalie(GameObject* object, int slot);
// The human centre's face-off draw (every face-off tick).
void PCTLFaceoffDraw(GameObject* object);
// At the start of every game: the controllers in use per side and the
// first slot of each; no sent-off slot.
void CTRLCountControllers();
// Every slot's held-direction record to direction 8, counters 0.
void PCTLResetHoldTable();

// The per-slot words of the player input (match state 564, 640, 688).
int32_t PCTLShotHold(int slot);
void PCTLSetShotHold(int slot, int32_t value);
int32_t PCTLGoalieSwitchDone(int slot);
void PCTLSetGoalieSwitchDone(int slot, int32_t value);
int32_t PCTLAHoldCounter(int slot);
void PCTLSetAHoldCounter(int slot, int32_t value);
// A side's goalie hand-off time (animation clock, -1 none).
int32_t PCTLHandoffTime(int side);
void PCTLSetHandoffTime(int side, int32_t time);
// The slot whose player a side had sent off (-1 none).
int PCTLSentOffSlot(int side);
