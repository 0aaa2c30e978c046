// The rules of the next-game screen: finding the user team's next game,
// storing the result of the league game just played (or keeping it for a
// resume), the all-star game, the last-result line, and simulating the
// user team's next game. The screen that shows them is built on these.
//
// Everything works on the loaded league (leaguecache.h). A played game's
// record is file-bound data built from the game block, and the league's
// current game index comes from the league file: neither is trusted. The
// record is stored only at an index that names an unplayed game of the
// current schedule between the game's own two teams, and a game block
// resumed from the league's saved game must describe that same game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/dbrecords.h"
#include "shell/gameinfo.h"

// Next-game states.
inline constexpr int kLPPlayable = 0;        // the user team's next game can be played
inline constexpr int kLPOpponentNotReady = 1;  // the two teams are not both paired
inline constexpr int kLPNoGame = 2;          // the user team has no game left

// End states of a league game (the game block's word at 54 after a match).
inline constexpr int16_t kLPEndPlayed = 0;
inline constexpr int16_t kLPEndSaved = 1;
inline constexpr int16_t kLPEndAbandoned = 3;

// The all-star game's away slot (the home slot is db::kAllStarHomeSlot).
inline constexpr uint8_t kLPAllStarAwaySlot = 26;
// All-star scores: 255 not yet played, 100 no all-star game in this league.
inline constexpr uint8_t kLPAllStarUnplayed = 255;

// Messages.
inline constexpr int32_t kLPTextNotReady = 708;     // "%s" the opponent
inline constexpr int32_t kLPTextNoGames = 709;      // "%s" the user team
inline constexpr int32_t kLPTextNotHere = 789;      // the game is not checked out here
inline constexpr int32_t kLPTextWriteFailed = 1202; // nothing was changed
inline constexpr int32_t kLPTextBadResume = 1231;   // the saved game could not be used

// Set when a league game is started (or resumed) from the next-game screen;
// read and cleared by the next entry of the screen.
extern uint8_t LPGamePending;
// The state of the user team's next game after LPPrepareNextGame.
extern int LPNextGameState;

// The first record of the current schedule in which the slot plays and that
// is unplayed, copied to 'out' when given; -1 for slot 255 or none.
int LPFindNextGame(int slot, db::SchedGame* out);
// Clears the slot's paired flag (nothing for 255 or a slot outside the league).
void LPUnpairTeam(int slot);
// True for the all-star game (home slot 27).
bool LPIsAllStar(const db::SchedGame& game);
// "%s:%s %d  %s %d" with text 707, the teams' abbreviations and goals of
// the user team's last played game; empty when there is none.
void LPLastResultText(char* out, size_t size);
// Makes the user team's next game the league's current game (the all-star
// game in its place when it is due) and sets LPNextGameState.
void LPPrepareNextGame();

// What LPStoreResult did.
enum class LPStored {
  Nothing,    // no game pending
  Stored,     // end state 0: the record stored and processed
  Abandoned,  // end state 3: nothing stored, the game is offered again
  AllStar,    // the all-star score recorded
  Saved,      // end state 1: kept for a resume; the caller opens the exhibition set-up
  Refused,    // the game does not fit the schedule: nothing stored
  Failed,     // a write failed: nothing stored, the game stays pending
};
// Stores the result of the pending league game from the game block by its
// end state, and saves the league.
LPStored LPStoreResult(const db::GameInfo& game);

// With a game saved in progress (header flag 0x80): reads the league's
// "ZEBOR%03d.GAM" into the live game block and checks that it is the
// league's current game. 1 when it is to be played now (the pending flag
// set); 0 when there is nothing to resume; -1 when the saved block could
// not be used: flag 0x80 is cleared, the league saved, and the game is
// offered again.
int LPResumeSavedGame();
// The check of a resumed block: the block belongs to the loaded league and
// is its current game.
bool LPResumedBlockFits(const db::GameInfo& game, const db::LeagueHeader& h, int leagueFile);

// The message for what LPStoreResult did (1202 when nothing could be
// stored), 0 when there is nothing to say.
int32_t LPStoredMessage(LPStored stored);

// The league's part of starting the user team's game (after LPPlayRefusal
// said 0): the pending flag set and, unless it is the all-star game, the
// current game and its index taken from the schedule. 0, or -1 when the
// user team has no game.
int LPBeginGame();

// What entering the next-game screen leads to.
enum class LPEntry {
  NoLeague,     // no league loaded: the exhibition set-up instead
  Exhibition,   // the game was saved in progress: current mode 0, the exhibition set-up
  Resume,       // the league's saved game is in the live block: play it now
  Show,         // show the user team's next game (prepared)
};
// The league's part of entering the screen: the hub mode cleared, the
// pending game's result stored (what was done in 'stored'), a saved game
// resumed, the league moved on to the user team's next game, and that game
// prepared. 'message' (when given) receives the message the screen shows:
// 1202 for a result that could not be stored, 1231 for a saved game that
// could not be resumed, else 0.
LPEntry LPEnter(const db::GameInfo& game, LPStored* stored, int32_t* message = nullptr);

// Whether the user team may play or simulate its next game here: 0, or the
// message to show (789, 708, 709).
int32_t LPPlayRefusal();
// Simulates the user team's next game instead of playing it (the screen's
// simulate button, after LPPlayRefusal): the all-star game gets two draws
// 0-9, any other game the statistical simulator. 0, -1 when no game was
// found, 2 when nothing could be stored.
int LPSimulate();
int LPSimNextGame();

// Deletes the league's in-progress game "ZEBOR%03d.GAM" of the user directory.
void LPDeleteSavedGame(int leagueFile);
// The in-progress game of a league: the game path "<user dir>ZEBOR%03d.GAM".
bool LPSavedGamePath(int leagueFile, char* out, size_t size);

// Resets the module's state (tests).
void LPReset();
