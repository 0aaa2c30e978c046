// The front end's own mouse pointer: a 32-bit shape with alpha, composited
// onto the back page at the end of every frame, flipped with the frame's
// dirty rectangles and removed again by restoring the background saved
// under it, so that the next frame's drawing never sees it.
//
// The pointer can be confined to a rectangle; confinements nest on a stack
// of 20 (PointerLimitStack), which dialogs push when they open and pop when
// they close. The limits are applied to the mouse driver, which keeps the
// position inside them.
//
// Without the pointer file the pointer is inactive: every call but PTRInit
// does nothing (PTRGetState leaves its outputs untouched). Main thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t PTR_LIMITS = 20;

// x1 and y1 inclusive.
struct PointerLimit {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  bool operator==(const PointerLimit&) const = default;
};

struct PointerLimitStack {
  PointerLimit entries[PTR_LIMITS];
  int32_t top = 0;
};

// The pointer file's row of the resource-file table ("MOUSE.FSH").
inline constexpr int32_t PTR_FILE_ROW = 17;

// Limits (0, 0, width - 4, height - 4), pointer at (width / 4, height / 2),
// shape 0 of the pointer file as 32 bits, the save-under window. 0, or 1
// when the file could not be loaded (the pointer stays inactive).
int32_t PTRInit();
void PTRShutdown();
// Draws the pointer on the current window (the back page) and adds its
// rectangle to the zones; the background under it is saved once until
// PTRRestore, unless the no-save-under flag is set.
void PTRDraw();
void PTRRestore();
void PTRReadPosition();
void PTRSetNoSaveUnder(int32_t flag);
// The buttons from the mouse driver's callback, the position as last read.
void PTRGetState(int32_t* buttons, int32_t* x, int32_t* y);
void PTRGetSize(int32_t* width, int32_t* height);
// Raises the top (at most to 19; at 19 the top entry is replaced) and
// applies (x, y, x + w - 1, y + h - 1).
void PTRPushLimits(int32_t x, int32_t y, int32_t w, int32_t h);
// Lowers the top when above 0 and applies the top entry again.
void PTRPopLimits();
// Replaces the top entry and applies it.
void PTRSetLimits(int32_t x, int32_t y, int32_t w, int32_t h);

// Inspection for tests.
int32_t PTRActive();
const PointerLimitStack& PTRLimitStack();
// 1 while the pointer is drawn and its background not yet restored.
int32_t PTRDrawn();
