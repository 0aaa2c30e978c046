// Mouse: the position (clamped to a limits rectangle) and buttons from the
// window's mouse messages, the public words that the poll hook copies them
// into, and moving the pointer.
#pragma once

#include <atomic>
#include <cstdint>

#include "graphics/display.h"

// Copies made by the poll hook; one frame reads one consistent copy.
extern int32_t mousex;
extern int32_t mousey;
extern int32_t mousebuttons;

using MousePollHook = int32_t (*)();
using MouseButtonCallback = void (*)(int32_t buttons);

int32_t initmouse();
int32_t mousepresent();
// Forgets the mouse (tests): absent, no hooks.
void resetmouse();
void setmouselimits(int32_t minx, int32_t miny, int32_t maxx, int32_t maxy);
void getmouselimits(int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy);
void mouseevent(int32_t x, int32_t y, int32_t buttons, int32_t pressed);
void getmouse(int32_t* buttons, int32_t* x, int32_t* y);
int32_t mousecallback();
void setmousepollhook(MousePollHook hook);
void setmousebuttoncallback(MouseButtonCallback cb);
void setmousepos(int32_t x, int32_t y);
void setcursorpos(DisplayRecord* display, int32_t x, int32_t y);

// The window's mouse messages (returns 0: passed on).
int32_t mousemessage(uint32_t message, uint32_t wparam, uint32_t lparam);
