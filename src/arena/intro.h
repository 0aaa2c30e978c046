// The presentation services the game's main function calls: the start-up
// intro, its clean-up and the movie player (the trophy movie).
//
// The folder's index of prefixes is in arena/arena.h. This header is
// permanent. Until the intro and movie player are built
// their bodies are stand-ins (intro_standin.cpp): there are no movies to
// play, so the intro returns at once and a movie is only recorded for tests
// (arena/arena_testseam.h).
#pragma once

#include <cstdint>

// The start-up intro and attract loop; returns when the user leaves it.
void INTPlayIntro();
// Clean-up at the end of the program; empty.
void INTCleanup();
// Plays the movie of a resource row to its end (main passes 353, 1, 3, -1,
// -1 for the trophy movie).
void MOVPlay(int32_t row, int32_t a, int32_t b, int32_t c, int32_t d);
