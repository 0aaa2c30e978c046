// The goalie mask showcase (MASK*): the third entry of the statistics
// screens. The user picks one of 40 painted masks; its short movie plays
// silently in a loop above a caption, with the front-end music stopped
// while the screen is open.
#pragma once

#include <cstdint>

struct GUIObject;

inline constexpr int32_t MASK_COUNT = 40;
inline constexpr int32_t MASK_TEXT_SIZE = 40;  // names and captions: 39 characters and the terminator
inline constexpr int32_t MASK_MOVIE_X = 160, MASK_MOVIE_Y = 98;
// The pointer stays below the movie while the screen is open.
inline constexpr int32_t MASK_POINTER_X = 200, MASK_POINTER_Y = 358, MASK_POINTER_W = 440, MASK_POINTER_H = 122;
// The mask ladder's caption.
inline constexpr int32_t MASK_TEXT_LADDER = 1300;

// The movie row of each mask.
int32_t MASKMovieRow(int32_t mask);

// The names and captions of the 40 masks, filled from the mask table and
// the league's team table (three names and most captions name a team; a
// team table that is missing or a team number past it gives an empty team
// name). Texts are always terminated.
struct MASKTexts {
  char names[MASK_COUNT][MASK_TEXT_SIZE];
  char captions[MASK_COUNT][MASK_TEXT_SIZE];
};
void MASKFillTable(MASKTexts* out);

// The movie player as the screen uses it; tests put in recording ones.
struct MASKMovieServices {
  // Starts a row's movie in the background, silent and skippable.
  void (*play)(int32_t row, int32_t x, int32_t y);
  void (*stop)();
  void (*pause)();
  void (*resume)();
  int32_t (*playing)();
  // 1 once the backdrop has finished its change.
  int32_t (*backdropidle)();
};
// Null restores the movie player's own.
void MASKSetMovieServices(const MASKMovieServices* services);

// Enter and exit tasks, the per-frame movie task, the paint hook and the
// callbacks.
int32_t MASKOpen(int32_t arg);
int32_t MASKClose(int32_t arg);
int32_t MASKMovieTask(int32_t arg);
void MASKDraw();
int32_t MASKChosen(GUIObject* object, int32_t event);
int32_t MASKPauseToggled(GUIObject* object, int32_t event);
int32_t MASKNavigate(GUIObject* object, int32_t event);
int32_t MASKDone(GUIObject* object, int32_t event);

// The screen's state while it is up (tests), null otherwise.
struct MASKState {
  int32_t current = 0;
  int32_t paused = 0;
  int32_t ready = 0;  // the backdrop has become idle once
  int32_t held = 0;   // the movie is held while the mask list is open
};
const MASKState* MASKCurrent();
enum : int32_t { MASK_OBJ_TITLE, MASK_OBJ_LADDER, MASK_OBJ_PAUSE, MASK_OBJ_NAV, MASK_OBJ_ACCEPT, MASK_OBJ_COUNT };
GUIObject* MASKObject(int32_t which);
