// The rules of the league hub: which team-management screens the hub and
// the next-game screen offer and how a ladder choice maps to one, the human
// team the hub continues with, and the simulate dialog's two modes (days
// up to a chosen date, or playoff rounds) with what accepting does.
//
// The screens draw and ask; these decide. They work on the loaded league
// (leaguecache.h), and read nothing they do not check: a header round or a
// user slot from the file never indexes past what exists.
#pragma once

#include <array>
#include <cstdint>

#include "shell/dbrecords.h"

// Entries of the team-management screen table, in table order.
enum LCTeamScreen : uint8_t {
  kLCTrade = 0,
  kLCFreeAgents = 1,
  kLCCreatePlayer = 2,
  kLCEditLines = 3,
  kLCCustomTeam = 4,
  kLCCoach = 5,
  kLCInjuries = 6,
};
inline constexpr int kLCTeamScreens = 7;
// Menu texts of the seven entries.
inline constexpr std::array<int32_t, kLCTeamScreens> kLCTeamScreenTexts = {105, 109, 106, 107, 110, 306, 869};

// Entries offered by a screen, in ladder order.
struct LCOffer {
  std::array<uint8_t, kLCTeamScreens> entry{};
  int count = 0;
};
// The hub's ladder: by the current mode and whether trades are allowed.
LCOffer LCHubOffer(int mode, bool tradesAllowed);
// The next-game screen's ladder: edit lines, coach, injuries.
LCOffer LCNextGameOffer();
// The table entry of ladder row 'choice'; -1 for a row outside the ladder.
int LCOfferEntry(const LCOffer& offer, int choice);

// Continue: the user slot is kept when it names a human team that is not
// checked out. Otherwise the candidates are the slots of such teams in slot
// order: one becomes the user slot, none leaves slot 255, and several are
// left to the choice dialog. LCChooseUserTeam returns the number of
// candidates when the dialog must choose, else 0.
// LCContinueCandidates fills the candidates (none when the user slot is kept)
// and returns their number.
int LCContinueCandidates(std::array<uint8_t, 26>& candidates, int& count);
int LCChooseUserTeam();

// The league is decided: a champion in types 3 and 4, the medal games in
// the other types.
bool LCLeagueOver(const db::LeagueHeader& h);

// The simulate dialog.
struct LCSimRange {
  bool rounds = false;    // playoff rounds, else days
  int positions = 1;      // slider positions, at least 1
  uint16_t firstDay = 0;  // days: the day of position 0
  int firstRound = 0;     // rounds: the header round at position 0
};
LCSimRange LCSimMenuRange();
// Text of the line under the dialog's title for a position: the target
// date's day, or the text id of the round's name (761 + round + position).
uint16_t LCSimTargetDay(const LCSimRange& range, int position);
int32_t LCSimRoundText(const LCSimRange& range, int position);
// The day the hub's date box shows after a simulation: the last result's,
// or the first playoff record's when no game has a result.
uint16_t LCSimResultDay();
// Simulates as accepting the dialog at 'position' does. 0, or 2 when the
// league could not be stored.
int LCSimAccept(const LCSimRange& range, int position);
