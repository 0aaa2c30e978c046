// The slider, which also serves as scroll bar: a track with a knob between
// two animated arrow buttons, vertical or horizontal. Its value runs from
// 0 to a range (as a scroll bar: items minus items visible); the knob can
// be dragged, the arrows step by one, and every change reaches the
// slider's user callback (12 when a drag starts, 16 for each move while
// dragging, 13 at its end, and the arrows' codes 12 to 15). While the knob
// is dragged front-end effect 6 plays, its pitch following the value.
//
// Objects: the slider (kind 5) with three children: 0 the track, 1 the
// first arrow (up or left), 2 the second (down or right).
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr uint8_t GUI_KIND_SLIDER = 5;

// Kind data of a slider.
inline int32_t& SliderRange(GUIObject* s) { return s->kinddata.word[0]; }
inline int32_t& SliderTotal(GUIObject* s) { return s->kinddata.word[1]; }
inline int32_t& SliderTravel(GUIObject* s) { return s->kinddata.word[2]; }  // knob travel in pixels
inline int32_t& SliderValue(GUIObject* s) { return s->kinddata.word[3]; }
inline int32_t& SliderDragging(GUIObject* s) { return s->kinddata.word[4]; }
inline int32_t& SliderVoice(GUIObject* s) { return s->kinddata.word[5]; }  // effect 6 while dragging
inline int32_t& SliderPitch(GUIObject* s) { return s->kinddata.word[6]; }  // the last pitch bent to
inline void*& SliderOwner(GUIObject* s) { return s->kinddata.ptr[0]; }     // free for the user

// Track items.
inline constexpr int32_t SLIDER_FILLED = 2;
inline constexpr int32_t SLIDER_EMPTY = 3;
inline constexpr int32_t SLIDER_KNOB = 4;
inline constexpr int32_t SLIDER_HITAREA = 5;

// Vertical when nonzero; length is the whole slider's, arrows included;
// range = total - visible (at least 0), value 0. 1 for a null slider or
// when a child, an item or a shape of the bank cannot be had.
int32_t SliderCreate(GUIObject* slider, int32_t vertical, int32_t x, int32_t y, int32_t length, int32_t total,
                     int32_t visible, GUIHandler callback);
// Clamps the value to 0..range and places the knob at
// (travel x value + range / 2) / range. Neither redraws nor calls back.
int32_t SliderSetPos(GUIObject* slider, int32_t value);
// New total and visible counts (both above 0, on a slider): the value is
// kept when in the new range, else clamped. 1 and nothing changed otherwise.
int32_t SliderResize(GUIObject* slider, int32_t total, int32_t visible);
// An arrow button of the bank's eight-frame arrow sets from slot first:
// the first shape when normal, the first set animating while focused, the
// highlighted set (first + 8) animating while pressed.
int32_t SliderFramesCreate(GUIObject* object, int32_t first, int32_t x, int32_t y);
// Draw function of a group item that restarts the animated sequence after
// it each time its state is entered; 1 when the next item is no sequence.
int32_t SliderAnimReset(int32_t x, int32_t y, GUIDrawItem* item);
// Behaviour handlers of the arrows and of the track.
int32_t SliderArrowEvent(GUIObject* arrow, int32_t code);
int32_t SliderTrackEvent(GUIObject* track, int32_t code);
