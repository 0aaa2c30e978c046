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
// Plays one attract-mode demo match between two different clubs drawn from
// the exhibition database (none when it holds fewer than two), nobody at
// the controls, with the demo's rules; "Current Mode" and "Camera" are put
// back and saved afterwards. 1 when the user stopped it with Escape.
int32_t INTDemoMatch();
// True while the demo match plays.
bool INTDemoRunning();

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

// One crossfade step i of the pictures into the current window (640 x 480
// at 15 or 16 bits, else nothing is drawn).
void FADEBlendPage(const WIND* to, const WIND* from, int32_t i, bool fifteen);

// ---- what the intro calls in sound, the match and the settings ---------------------
//
// Named after the functions they hold; the game uses the real ones, tests
// put in recording ones (a demo match is a whole match).
struct IntroServices {
  int32_t (*AUDInit)(int32_t request);
  void (*AUDShutdown)();
  int32_t (*AUDStreamInit)();
  int32_t (*AUDStreamPlay)(int32_t row, int32_t offset);
  int32_t (*AUDStreamStop)();
  int32_t (*AUDStreamIsPlaying)();
  int32_t (*INTDemoMatch)();
  // Whether somebody can still press Escape to leave the attract loop: a
  // window backend, or a headless run with scripted input waiting.
  bool (*userpresent)();
  void (*PGPrepareGame)();
  int (*PGPlayGame)();
  // Writes the settings record.
  void (*CFGSave)();
  // Sets the display mode (width, height, bits) after the demo match.
  int32_t (*setmode)(int32_t width, int32_t height, int32_t bits);
};
IntroServices INTRealServices();
// Tests: the table the intro uses from now on.
void INTSetServices(const IntroServices& services);

// The demo's rules word; the old top bit is kept.
inline constexpr uint32_t kDemoRules = 0x03CA05C8;
// The camera the demo is watched through.
inline constexpr int32_t kDemoCamera = 5;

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
