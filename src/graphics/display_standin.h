// Stand-in for the graphics engine's display services that the engine
// start-up and the game's main function call: setting the display mode
// (which opens the main window), the main window's handle and the current
// font.
//
// The real graphics engine replaces this file in place. Until then a mode
// is "set" by opening the main window through the window thread at the
// requested size; nothing is drawn.
#pragma once

#include <cstdint>

#include "cmn/engine.h"
#include "platform/window.h"

// (width, height, depth); 0 means 640, 480 and 16 (-1: 1024 x 768; depth 15
// or -1: 16). Opens the main window, full screen when bit 0 of the display
// configuration byte is set; the display state word is 7 once it is open.
// 1 when the display is open.
int32_t setmode(int32_t width, int32_t height, int32_t depth);
// The main window's handle (0 none).
plat::WindowHandle getmainwindow();
// Makes a font loaded whole the engine's current font.
void setfont(const void* font);
// The current font (the last one setfont was given).
const void* currentfont();

// The engine start-up's view of these services.
EngineServices displayengineservices();
