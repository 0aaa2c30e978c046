// What the GUI manager and the menus call of the widget set and of the
// backdrops: the button shape bank, the common screen clean-up and the
// backdrop's dialog flag.
//
// This header is permanent. Until the widget set and the backdrops are built
// their bodies are a stand-in (widgets_standin.cpp) that only counts the
// calls (gui/widgets_testseam.h), so the manager's start and a screen's
// tear-down can be tested today.
#pragma once

#include <cstdint>

// Loads the front-end button shape bank; 0, or nonzero when it cannot.
int32_t FEBtnLoadShapes();
void FEBtnFree();
// The widget set's common clean-up when a screen is left.
void ScreenCleanup();
// Tells the backdrop whether it may animate: 0 a dialog is open, 1 none is.
void BackdropDialogFlag(int32_t flag);
