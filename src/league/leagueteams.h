// The rules of the league teams screen, which decides which teams of a
// league people play: the rows of a half, an owner name making a team
// human, releasing a human team, and leaving for the hub. They work on the
// loaded league's header (the team entries) and answer with the text id of
// the message the screen shows, so the screen itself only draws and asks.
#pragma once

#include <cstdint>

inline constexpr int kLCTSOwnerChars = 14;    // owner name field: 14 characters
inline constexpr int kLCTSPasswordChars = 8;  // password field: 8 characters
inline constexpr int kLCTSRows = 13;

// Message texts of the screen.
inline constexpr int kTextTeamPaired = 1011;     // the team is paired for its next game
inline constexpr int kTextLastHumanTeam = 827;   // the last human team cannot be released
inline constexpr int kTextReleaseQuestion = 828; // release "%s"?
inline constexpr int kTextNoHumanTeam = 1034;    // continue needs a human team

// Slot shown on row 'row' of half 'half' (0 even slots, 1 odd slots); -1
// for a row past the league's teams / 2 (an empty row).
int LCTSRowSlot(int half, int row);

// The opponent slot of the slot's next unplayed game in the current
// schedule (the playoff schedule once the playoffs have started); 255 when
// it has none. The network league's function of the same job.
int NLScheduleOpponent(int slot);

// Owner name entry finished with 'text' (cut to 14 characters). 0 when
// accepted, or the message text: a team paired for its next game keeps the
// computer's owner text (1011). An empty text gives a computer team the
// computer's owner text back; a human team stays human (with its name).
int LCTSOwnerEntered(int slot, const char* text);
// Password entry finished (cut to 8 characters).
void LCTSPasswordEntered(int slot, const char* text);

// Release button: 827 when the slot's team is the only human one (nothing
// changes), else 828, the question the screen asks before LCTSRelease.
int LCTSReleaseAsked(int slot);
// Releases the slot's team: flags 0, owner back to the computer's text, the
// opponent of its next game unpaired when it is a computer team, and the
// slot's next game looked up again (SNNextGame(slot, 0)).
void LCTSRelease(int slot);

// Continue: 0 when at least one team is human (the hub opens), else 1034.
int LCTSContinue();
