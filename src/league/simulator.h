// The statistical game simulator: decides a league game without playing it.
//
// From the two constructed teams of a game block it draws the score, shots,
// penalties, scorers and assistants, plus/minus, the goalies' lines, the
// game-winning or game-tying goal, the goal events and the three stars, and
// writes them into the block's statistics part where a played match leaves
// them; DB_postGameUpdate then makes the game record.
//
// Inputs: the dressed players' packed ratings and their last-season lines,
// read from the exhibition file's season statistics (chunk 8) by SIMPrepare.
// Those records are file input: every field the simulator uses is clamped to
// a sane range before use.
//
// Randomness: the simulator owns its generator, the classic linear
// congruential one (state x 1103515245 + 12345, result bits 16-30), seeded at
// the start of each game. It never touches the C library's rand(), whose
// sequence differs between libraries, so a game gives the same block on
// every machine.
#pragma once

#include <cstdint>

#include "shell/dbrecords.h"
#include "shell/gameinfo.h"

// The simulator's generator; a plain value so tests can check its sequence.
struct SIMRandom {
  uint32_t state = 1;
  void seed(uint32_t s) { state = s; }
  int next() {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
  }
};

// Seeds and draws the simulator's own generator (SIMPlayGame seeds it).
void SIMSeedRandom(uint32_t seed);
int SIMRand();

// Sum of n draws of (rand mod m) + 1; 0 when n or m is not positive.
int SIMDiceSum(int n, int m);
// 0 when a is 0; else the sum of n draws of rand mod 2a, divided by n.
int SIMAverageDraw(int a, int n);

// Fills a skater's last-season block up to an 82-game season with rates
// from his ratings (see the algorithm in simulator.cpp). The block is
// changed in place; its fields are clamped to 0..2000 first.
void SIMSkaterRates(const db::AIRec& ai, db::SkaterStatBlock& block, bool fourthLine, bool defence,
                    bool playoffs);
// Blends a goalie's goals-against average with one from his ratings and
// his team over an 82-game season.
void SIMGoalieRate(const db::AIRec& ai, db::GoalieStatBlock& block, int teamId);

// Percentage strength of each team id (100 for most).
int SIMTeamFactor(int teamId);

// Once per batch: reads the last-season statistics of the first database
// file in use (the exhibition file) and makes the work area; the current
// file is restored. 0, or 2 when the database is not usable (the simulator
// then plays from ratings alone). Nothing when already prepared.
int SIMPrepare();
// Simulates one game into the block's statistics part. Needs SIMPrepare
// (without it every player is simulated from his ratings alone).
void SIMPlayGame(db::GameInfo* block, int playoffs, uint32_t seed);
void SIMRelease();
bool SIMPrepared();

// Address of a work-area record's season block (or, for a skater in the
// playoffs, its playoff block); slot = side x 20 + roster slot, 0..39.
db::SkaterStatBlock* SIMSkaterStatsSlot(int slot, int playoffs);
db::GoalieStatBlock* SIMGoalieStatsSlot(int slot);

// For tests: replaces the prepared last-season records with the given ones
// (count records); null clears them.
void SIMSetLastSeason(const db::SeasonStats* records, uint32_t count);
