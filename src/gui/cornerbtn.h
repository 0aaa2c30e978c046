// The animated icon buttons of the screens' bottom corners, the swap button
// and the common screen clean-up.
//
// A corner button opens while focused and closes when the focus leaves, one
// frame every 8 ticks. A press shows the pressed picture with a burst (or,
// on the FC button, sends its puck across), and only at the end of that
// animation reports code 17 to the user callback; then it rests 208 ticks,
// dropping presses. Each member has its own task, started by its first
// draw, and one next-step time shared by every button of that member.
//
// The swap button toggles between two things; its arrows animate while it
// is focused and a press plays its own short animation.
//
// ScreenCleanup, which every screen's exit calls, removes the tasks of
// these buttons and of the help button from the current input layer and
// frees the help text. Main thread only.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr int32_t CORNER_BURST = 176;  // "BRS1".."BRS3"
inline constexpr int32_t CORNER_PUCK = 164;   // "PK01", 8 frames
inline constexpr int32_t CORNER_STEPTICKS = 8;
inline constexpr int32_t CORNER_PAUSETICKS = 208;

// Kind data of a corner button.
inline int32_t& CornerLatch(GUIObject* b) { return b->kinddata.word[0]; }   // 12 after a press
inline int32_t& CornerFrame(GUIObject* b) { return b->kinddata.word[1]; }   // a bank slot
inline int32_t& CornerPhase(GUIObject* b) { return b->kinddata.word[2]; }   // 0 closing, 1 opening, 2 pressed, 3 cool-down
inline int32_t& CornerMember(GUIObject* b) { return b->kinddata.word[3]; }  // which constructor made it
inline int32_t& CornerPuck(GUIObject* b) { return b->kinddata.word[4]; }    // FC: the puck's frame 0..7

// The members. 1 for a null button or a missing bank shape, else 0.
int32_t IconButtonCK(GUIObject* button, GUIHandler callback);
int32_t IconButtonFC(GUIObject* button, GUIHandler callback);
int32_t IconButtonIX(GUIObject* button, GUIHandler callback);
int32_t IconButtonOT(GUIObject* button, GUIHandler callback);
int32_t IconButtonJO(GUIObject* button, GUIHandler callback);
// The corner buttons' behaviour: a press (code 12) sets the latch.
int32_t CornerPressLatch(GUIObject* button, int32_t code);
// The member tasks (arg: the task slot of the button's starter item).
int32_t IconTaskCK(int32_t arg);
int32_t IconTaskFC(int32_t arg);
int32_t IconTaskIX(int32_t arg);
int32_t IconTaskOT(int32_t arg);
int32_t IconTaskJO(int32_t arg);

// Kind data of the swap button; the screen's callback is kinddata.handler.
inline int32_t& SwapState(GUIObject* b) { return b->kinddata.word[0]; }  // 0 idle, 1 focused, 2 pressed
inline int32_t& SwapNext(GUIObject* b) { return b->kinddata.word[1]; }
inline int32_t& SwapFrame(GUIObject* b) { return b->kinddata.word[2]; }

// The swap button at (x, y) showing the label. 1 for a null button or a
// missing bank shape, else 0.
int32_t SwapButtonCreate(GUIObject* button, int32_t x, int32_t y, const char* label, GUIHandler callback);
int32_t SwapHandler(GUIObject* button, int32_t code);
int32_t SwapTask(int32_t arg);

// Removes every task of the help, corner and swap buttons from the current
// input layer; frees the help text and its line table and clears the
// help-open flag.
void ScreenCleanup();

// The shared next-step times back to 0 (tests).
void CornerReset();
