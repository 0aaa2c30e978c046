// The match-up and loading picture shown between the front end and a
// match: the home arena, both logos, then the six team ratings (the final
// form, drawn once when the pre-game announcer ends), then the loading bar
// the match set-up advances.
//
// Sequence: MUPrepare (FEShutdown, before the GUI goes) -> MUBuildScreen
// (first picture and its pause) -> MUDrawScreen once -> MUShowProgress calls
// -> MUFreeScreen (end of the match set-up). Exactly one final drawing
// happens: the announcer's end hook draws it when the first picture is on
// screen, else it cancels the pending final drawing so that the end of
// MUBuildScreen's pause draws it.
//
// MUShowProgress above 90 waits for the announcer, but at most
// MU_INTRO_WAIT_LIMIT ticks: an announcer that never ends must not hold
// the match. Headless runs (stepped clock) reach the limit at once in
// ticks, without waiting in real time; without a picture (no front-end
// visit handed over this match) it does not wait at all.
#pragma once

#include <array>
#include <cstdint>

struct WIND;

inline constexpr int32_t MU_INTRO_WAIT_LIMIT = 5 * 120;
inline constexpr int32_t MU_CITY_ROW = 273;
inline constexpr int32_t MU_TEAMNAME_ROW = 109;

void MUPrepare();
void MUBuildScreen();
void MUDrawScreen();
void MUCancelFinal();
int32_t MUIsShown();
void MUShowProgress(int32_t percent);
void MUFreeScreen();

// The class of a team number: 0 for 3, 9, 12, 16, 23, 24, 26, 27, 46, 47;
// 2 for the national teams (above 27, other than 46 and 47); 1 otherwise.
int32_t MUTeamClass(int32_t team);
// The arena values of home and road (sides 0 and 1) for a pair of teams.
std::array<int32_t, 2> MUArenaValues(int32_t home, int32_t road);

// What the match-up state holds, for tests.
struct MUView {
  bool shown;
  bool speechrunning;
  bool surface;        // the picture surface exists
  int32_t finaldraws;  // final forms drawn since the reset
  std::array<uint8_t, 8> home, road;  // the rating arrays
  int32_t lastprogress;  // the last loading-bar percent drawn, -1 none
};
MUView MUViewState();
// The picture surface (null when none), for tests that look at it.
WIND* MUPictureWindow();
void MUResetState();
