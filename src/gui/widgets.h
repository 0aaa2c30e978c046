// What the GUI manager and the menus call of the widget set: the button
// shape bank and the common screen clean-up (and, through gui/backdrop.h,
// the backdrop's dialog flag).
//
// This header is permanent. Until the widget set is built its bodies are a
// stand-in (widgets_standin.cpp) that only counts the calls
// (gui/widgets_testseam.h), so the manager's start and a screen's tear-down
// can be tested today.
#pragma once

#include <cstdint>

#include "gui/backdrop.h"  // BackdropDialogFlag

// Loads the front-end button shape bank; 0, or nonzero when it cannot.
int32_t FEBtnLoadShapes();
void FEBtnFree();
// The widget set's common clean-up when a screen is left.
void ScreenCleanup();
