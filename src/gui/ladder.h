// Two choice widgets over a list of strings the screen owns.
//
// The ladder (kind 6) is a framed button that, when pressed, opens a pop-up
// list of every choice beside it (a dialog level holding a frame, a scroll
// list of rows and a close button); with arrows it shows the current
// choice between two arrow buttons that step through the choices without
// the pop-up. A choice made in the pop-up reaches the ladder's handlers as
// code 17, a cancelled pop-up as 43 (user callback only), an arrow step as
// 12 with the choice already changed.
//
// The spinner (kind 4) is a framed button showing the current choice that
// advances to the next one, wrapping, at every press.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr uint8_t GUI_KIND_SPINNER = 4;
inline constexpr uint8_t GUI_KIND_LADDER = 6;

// Kind data of a ladder.
inline const char** LadderChoices(GUIObject* l) { return static_cast<const char**>(l->kinddata.ptr[0]); }
inline const char* LadderTitle(GUIObject* l) { return static_cast<const char*>(l->kinddata.ptr[1]); }
inline int32_t& LadderCount(GUIObject* l) { return l->kinddata.word[0]; }
inline int32_t& LadderVisibleRows(GUIObject* l) { return l->kinddata.word[1]; }
inline int32_t& LadderCurrent(GUIObject* l) { return l->kinddata.word[2]; }
inline int32_t& LadderSide(GUIObject* l) { return l->kinddata.word[3]; }  // 0 above, 1 right, 2 below, 3 left
inline int32_t& LadderClass(GUIObject* l) { return l->kinddata.word[4]; }

// Kind data of a spinner; its screen callback is kinddata.handler.
inline const char** SpinnerChoices(GUIObject* s) { return static_cast<const char**>(s->kinddata.ptr[0]); }
inline int32_t& SpinnerCount(GUIObject* s) { return s->kinddata.word[0]; }
inline int32_t& SpinnerCurrent(GUIObject* s) { return s->kinddata.word[1]; }
inline int32_t& SpinnerClass(GUIObject* s) { return s->kinddata.word[2]; }

// Where the pop-up opens and how big it is, from the main button's
// absolute position (ax, ay) and size (bw, bh), the widest and tallest
// text (tw, th) in font 0, the visible rows and the side.
struct LadderPopup {
  int32_t x, y;           // the pop-up's corner (y kept inside 70..434)
  int32_t width, height;  // a + 70, LH + th + 39
  int32_t rowwidth;       // a = tw + 12
  int32_t rowheight;      // th + 5
  int32_t listheight;     // rows x visible rows
  int32_t listx, listy;   // x + 30, y + th + 24
};
LadderPopup LadderPopupGeometry(int32_t ax, int32_t ay, int32_t bw, int32_t bh, int32_t tw, int32_t th,
                                int32_t visiblerows, int32_t side);

// Class 0 to 2; 3 to 5 choose the wide frame (without arrows). Side modulo
// 4. 1 when the ladder or the choices are missing or the count is below 1,
// else the OR of the constructors' results.
int32_t LadderCreate(GUIObject* ladder, const char** choices, const char* title, int32_t count, int32_t x,
                     int32_t y, int32_t widthclass, int32_t visiblerows, int32_t side, int32_t witharrows,
                     GUIHandler callback);
int32_t LadderCreateDefault(GUIObject* ladder, const char** choices, int32_t count, int32_t x, int32_t y,
                            int32_t widthclass, int32_t visiblerows, int32_t side, int32_t witharrows,
                            GUIHandler callback);
// With arrows: a different choice below the count becomes current and is
// shown. Does not redraw.
void LadderSetCurrent(GUIObject* ladder, int32_t choice);
int32_t LadderEvent(GUIObject* button, int32_t code);
int32_t LadderArrowEvent(GUIObject* arrow, int32_t code);
int32_t LadderListEvent(GUIObject* list, int32_t code);
int32_t LadderCancelEvent(GUIObject* button, int32_t code);
// The pop-up level's close function (user data: the ladder).
void LadderPopupClosed(void* ladder, int32_t result);

int32_t SpinnerCreate(GUIObject* spinner, const char** choices, int32_t count, int32_t x, int32_t y,
                      int32_t widthclass, GUIHandler callback);
// Clamps to 0..count - 1; 1 for a null spinner. Does not redraw.
int32_t SpinnerSetIndex(GUIObject* spinner, int32_t choice);
int32_t SpinnerEvent(GUIObject* spinner, int32_t code);

// Points the three state texts of a standard button at text.
void ButtonSetText(GUIObject* button, const char* text);
