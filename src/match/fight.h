// Fights: the match's side (fights.cpp). With the fights option on, hard
// hits raise a match-wide tension and a grudge per player; a hit may then
// start a fight between the hitter and the victim (or a team-mate who
// answers for a hit goalie). A fight stops play, turns the two fighters
// face to face and runs as a small duel of moves, chosen by a small AI for
// computer fighters and from the controller for human ones; everybody else
// gathers round. When both fighters are done each gets nothing, a minor
// (type 16) or a major (type 28) through the whistle. At most two fights
// happen in a game. The fight animations and the punches are the AI's
// (ai/fights.h).
//
// Stored state: the fight count (MatchState 274), the tension (282; -1 no
// more fights this game) and the grudges (TeamInGame bytes 160-179, one
// per roster slot). The fight record (FightState) is the match's run-time
// state, not stored: a replay re-runs the fight from its start.
#pragma once

#include <cstdint>

struct GameObject;

// Fight moves: a bit set.
inline constexpr uint32_t kFightStepIn = 0x1;
inline constexpr uint32_t kFightStepBack = 0x2;
inline constexpr uint32_t kFightLeftPunch = 0x4;
inline constexpr uint32_t kFightRightPunch = 0x8;
inline constexpr uint32_t kFightBigPunch = 0x20;
inline constexpr uint32_t kFightCombined = 0x21;
inline constexpr uint32_t kFightSpecial1 = 0x40;
inline constexpr uint32_t kFightThrow = 0x80;
inline constexpr uint32_t kFightGrab = 0x100;
inline constexpr uint32_t kFightStand = 0x800;
inline constexpr uint32_t kFightSpecial2 = 0x1000;
// The moves a computer fighter picks from at close range; the first four
// have grabbing animations.
inline constexpr uint32_t FightMoveTable[5] = {0x20, 0x40, 0x1000, 0x80, 0x21};

struct FightState {
  int32_t outcome[2];     // fighter A, B: 0 nothing, 1 minor, 2 major
  int32_t aimode[2];      // 98 at the start, 0-2 computer, 99 human
  int32_t move[2];        // 1 left punch, 2 right punch, 3 throw
  int32_t contactclock[2];// animation clock of the last punch within reach
  int32_t contact[2];     // a punch came within reach
  int32_t starttime;      // animation clock
  int32_t instigator;     // object index
  int32_t fightera;       // object index of fighter A (the hitter's side)
  int32_t endtime;        // start + 400000
  int32_t forced;         // the next fight check succeeds
};
extern FightState fightstate;

// Tension and fight count of the match state, grudge of a player.
int16_t FIGHTTensionValue();
int16_t FIGHTCount();
uint8_t FIGHTGrudge(const GameObject* player);
void FIGHTSetGrudge(const GameObject* player, int value);

// One hit's tension.
void FIGHTTension(GameObject* victim);
// 0 no fight, 1 the hitter starts it, 2 the victim starts it.
int RULFightChance(GameObject* hitter, GameObject* victim);
// A body check's hit of the given strength may start a fight between the
// hitter and the victim (or a team-mate who answers for a hit goalie): 1
// when a fight started.
int FIGHTAfterHit(GameObject* hitter, GameObject* victim, int32_t impact);
void FIGHTSetup(GameObject* a, GameObject* b);
void FIGHTStart(GameObject* a, GameObject* b, int who);
// The fighter's AI mode (0-2 a computer fighter's, 99 a human's).
void FIGHTMoveChoice(GameObject* fighter);
// A computer fighter's move this tick.
void FIGHTAIMove(GameObject* fighter);
// A human fighter's moves this tick from his controller.
void FIGHTHumanInput(GameObject* fighter, int slot);
// The move bits of a human fighter: the first direction bit set (in the
// order 8, 4, 2, 1), mirrored for fighter B; with the grab hold the first
// direction also grabs or throws; buttons 2-4 the big punch and the two
// specials; stand.
uint32_t FIGHTInputMoves(bool fighterb, uint32_t directions, bool grabhold, bool button2, bool button3,
                         bool button4, bool stand);
void FIGHTDoMove(GameObject* fighter, uint32_t moves, float distance);
// Step kinds: 1 back, 2 in, 4 stand.
void FIGHTStep(GameObject* fighter, int kind);
// Moves a watcher to spot kind 0-3 unless it lies within 528 of a fighter:
// 1 when taken.
int FIGHTWatchSpot(GameObject* watcher, int kind);
// The fight hot key: tension 1000, every grudge 100, the next check
// succeeds.
void FIGHTForce();

// A punch came within reach (the fighters closer than 384): the fight
// record notes the animation clock and the contact of the puncher's side.
void FIGHTNoteContact(const GameObject* puncher, int32_t clock);
// A punch connected: the puncher's outcome is at least a minor.
void FIGHTPunchLanded(const GameObject* puncher);

// Back to the state before any match (the match-wide reset calls it).
void FIGHTResetState();
