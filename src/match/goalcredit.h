// Goal credit and shots on goal: the score, the side and player counters,
// scorer and assists from the scoring side's carrier chain, plus/minus,
// the goalies of record, the game event log and the crowd's and organ's
// reactions to a goal or a shot.
//
// Replay playback re-runs a goal: the score rises again and every random
// draw is made in the same order, but no statistics counter, recorder
// counter or log record changes. Called on the main thread inside the game
// tick.
#pragma once

#include <cstdint>

struct GameObject;

// The last goal as the announcer and the goal rules read it, and the
// commentary state the goal and shot cues share with the play-by-play.
// Times are animation-clock units (333 a game tick); -1 never.
struct GoalCueState {
  int16_t side = 0;       // last goal's scoring side: 0 home, 1 away
  int16_t strength = 0;   // bits: 1 power play, 2 short-handed, 4 empty net
  int16_t scorer = -1;    // roster slots, -1 none
  int16_t assist1 = -1;
  int16_t assist2 = -1;
  int32_t code = 0;       // the goal call's commentary code
  int32_t flags = 0;      // the goal-detail flags of the last goal (0x80 empty net)
  int32_t intensity = 4096;  // 4096 normal, 4097 excited
  int16_t breakawayskater = -1;
  uint8_t breakaway = 0;     // a breakaway is running
  uint8_t longshot = 0;
  uint8_t weakshot = 0;
  uint8_t statcommentary = 0;  // stat commentary switched on (the commentary sets it)
  int32_t lastsave = -1;       // last save or turnover
  int32_t lastpost = -1;       // last post hit
  int32_t lastrush = -1;       // last odd-man rush (0 after a shot used it)
  int32_t chancedivisor = 1;   // of the last stat-commentary draw
  int32_t shotflags = 0;       // the shot-detail flags of the last shot
  // The play-by-play cues' own memory (match/cues.h).
  int32_t playcode = 0;        // set by the pass dispatcher, sent with pass calls
  int32_t secondpasscode = 0;
  int32_t lastcarriercall = -1;
  int16_t savingside = -1;     // side of the last save
  int16_t centres[2] = {-1, -1};  // objects of the last face-off's centres, home, away
  int32_t shooterx = 0;        // where the last shot was taken (sent by address)
  int32_t shooterz = 0;
  int32_t icingmemory[3] = {0, 0, 0};  // seconds left at the last icings, oldest first
  int32_t injuryposts = 0;     // injury stat posts since the last intermission
};
extern GoalCueState goalcue;
// Back to the start of a match (the match-wide reset calls it).
void GoalCueResetState();

// Credits the accepted goal whose puck lies in a net now (the goal rules
// call it once per goal, after the shot with scored = 1).
void EVGoalScored();
// Records a shot on goal by the shooter: scored 0 for a shot the goalie
// faced, 1 for the goal itself.
void EVShotOnGoal(GameObject* shooter, int scored);
// The random gate of stat-commentary posts: true with probability 1/c,
// c growing with the time played in the period.
bool EVStatCommentaryChance();
