// The options pop-up and its details pop-up (OPT*, DET*): sound volumes,
// the 3-D card, audio quality, Dolby and rules bit 23; the details pop-up
// the graphic detail switches. Both edit working copies and write the
// settings only on accept; the music and effects volumes are heard at once
// while their sliders move, and the 3-D card switch writes its nine detail
// settings at once (restored when it is switched off again or on cancel).
//
// The rules word edited is the league header's in a league mode with a
// league loaded, else ExhibSettings'.
#pragma once

#include <cstdint>

struct GUIObject;

// Enter tasks: OPTOpen(0) starts a new edit, OPTOpen(1) comes back from
// the details pop-up keeping the options' working copies.
int32_t OPTOpen(int32_t arg);
int32_t DETOpen(int32_t arg);
// Frees the spinner strings and passes "3D Accelerator" to the scene.
void OPTRelease();

// Music state: 0 music was on when the pop-up opened, 1 it was off, 2 this
// pop-up started it.
inline constexpr int32_t OPT_MUSIC_ON = 0;
inline constexpr int32_t OPT_MUSIC_OFF = 1;
inline constexpr int32_t OPT_MUSIC_STARTED = 2;

// Slider position of a stored value (a value beyond the last position shows
// as the last) and the value of a position.
int32_t OPTSliderPosition(int32_t value, int32_t positions);
// Window size spinner choice of a stored size (4, 6, 8, 10) and back.
int32_t OPTWindowChoice(int32_t size);
int32_t OPTWindowSize(int32_t choice);

// For tests: the open pop-up's controls.
struct OPTView {
  bool options = false;   // the options pop-up is open
  bool details = false;   // the details pop-up is open
  int32_t musicstate = 0;
  GUIObject* sliders[7] = {};   // music, sound, crowd, front-end speech, rink speech, play-by-play, organ
  GUIObject* spinners[4] = {};  // rules bit 23, 3-D card, audio quality, Dolby
  GUIObject* detailspinners[11] = {};
  GUIObject* accept = nullptr;
  GUIObject* cancel = nullptr;
  GUIObject* detailsbutton = nullptr;
};
OPTView OPTCurrentView();
void OPTResetState();
