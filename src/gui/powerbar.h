// The power bar: a static gauge showing a value from 0 to a maximum as a
// red-to-yellow fill, vertical when narrower than tall, else horizontal.
// Its picture is painted once into an off-screen window; the value only
// changes the length of a dark cover box that hides the empty part.
//
// Bar flags: 0x08 a vertical bar fills from the bottom, 0x02 a horizontal
// bar fills from the right; without them from the top and from the left.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr int32_t POWERBAR_FROMBOTTOM = 0x08;
inline constexpr int32_t POWERBAR_FROMRIGHT = 0x02;
inline constexpr uint32_t POWERBAR_COVER = 0xFF4A0800;
inline constexpr uint32_t POWERBAR_DARK = 0xFF080000;

// Kind data of a power bar.
inline int32_t& PowerBarVertical(GUIObject* bar) { return bar->kinddata.word[0]; }
inline int32_t& PowerBarLength(GUIObject* bar) { return bar->kinddata.word[1]; }  // the fill's length L
inline int32_t& PowerBarMaximum(GUIObject* bar) { return bar->kinddata.word[2]; }
inline int32_t& PowerBarValue(GUIObject* bar) { return bar->kinddata.word[3]; }
inline int32_t& PowerBarWidth(GUIObject* bar) { return bar->kinddata.word[4]; }
inline int32_t& PowerBarHeight(GUIObject* bar) { return bar->kinddata.word[5]; }
// The cover's length (its height when vertical, else its width).
inline int16_t* PowerBarCoverLength(GUIObject* bar) { return static_cast<int16_t*>(bar->kinddata.ptr[0]); }

// Builds the two colour ramps (called when the button bank loads).
void PowerBarRamps();
// Entry i (0..63) of ramp 0 (the border, dark red to violet) or ramp 1
// (the fill, red to yellow), as 0xAARRGGBB; the picture converts them to
// the pixel format of its window when it is painted.
uint32_t PowerBarRamp(int32_t ramp, int32_t i);
// The bar at (x, y) of width x height: 0, or 1 for a null bar or when its
// picture or items cannot be had.
int32_t PowerBarCreate(GUIObject* bar, int32_t x, int32_t y, int32_t width, int32_t height, int32_t maximum,
                       int32_t value, int32_t flags);
// Clamps the value to 0..maximum and sizes the cover; a maximum of 0 or
// less shows an empty bar. Does not redraw.
void PowerBarSet(GUIObject* bar, int32_t value);
