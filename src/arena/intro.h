// The start-up intro (prefix INT), the attract-mode demo match and the
// full-screen crossfade (FADE), and through arena/movie.h the movie player
// (MOV) that the game's main function calls for the trophy movie.
//
// The folder's index of prefixes is in arena/arena.h.
//
// The intro shows two legal notice pages, the arena background panels and
// the logo movie, then loops: the intro movie, the logo music over the
// panels, a demo match between two random clubs and the surround logo
// movie, until the user presses Escape. A headless run has no user: without
// scripted input it leaves the loop at once (the music and panels are still
// shown once), and with scripted input it leaves when the script has run out.
#pragma once

#include <cstdint>

#include "arena/movie.h"

struct WIND;

// The start-up intro and attract loop; returns when the user leaves it.
void INTPlayIntro();
// Clean-up at the end of the program; empty.
void INTCleanup();
// Plays one attract-mode demo match; 1 when the user stopped it with Escape.
int32_t INTDemoMatch();

// Fades the screen from the picture `from` to the picture `to` in 17 steps
// of one timer tick each (step 0 shows `from`, step 16 `to`), `scratch`
// unused. All three are 640 x 480 16-bit windows; pictures of another size
// or depth, or a screen that is not 15 or 16 bits deep, are not faded: `to`
// is shown at once. The time the fade took in processor cycles when the
// time-stamp counter exists, else 0.
int64_t FADECrossfade(WIND* to, WIND* from, WIND* scratch);
// One crossfade step i (0..16) of two pixel pairs: i/16 of `to` and
// (16 - i)/16 of `from`, fields masked so that no bits cross between the
// 5-6-5 colours; converted to 5-5-5 when fifteen is set.
uint32_t FADEMixPair(uint32_t to, uint32_t from, int32_t i, bool fifteen);

// ---- for tests ---------------------------------------------------------------------

struct IntroView {
  bool skipped;
  bool played;  // the loop's music and panels came at least once
  int32_t demomatches;
  int32_t loops;
};
IntroView INTView();
// Forgets what the intro recorded.
void INTResetState();
