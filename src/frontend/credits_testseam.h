// The credits show cut into its loop's parts, so that a test can drive the
// frames itself (the scripted driver) instead of CREDRun's own loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/credits.h"

inline constexpr int32_t CRED_ROW_BACKGROUND_A = 347;
inline constexpr int32_t CRED_ROW_BACKGROUND_B = 348;
inline constexpr int32_t CRED_ROW_PHOTOS = 349;
inline constexpr int32_t CRED_ROW_POINTERS = 350;
inline constexpr int32_t CRED_ROW_BACKGROUND_C = 351;
inline constexpr int32_t CRED_ROW_TEXT = 352;

// Loads the files, shows background A on both pages, starts the clock.
bool CREDStart();
// One pass of the loop: input, the current mode's step, the music's start.
// False when the show ends (input, window close, the front end leaving).
bool CREDFrame();
// Frees everything, switches the music, queues the return screen (unless
// the front end is closing).
void CREDFinish();

const CREDShow& CREDCurrentShow();
const CREDPhotoCredits& CREDCurrentCredits();
size_t CREDLineCount();
