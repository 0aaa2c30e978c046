// The front-end widget set. Where each prefix lives (files of src/gui/):
//   FEBtn*, *ButtonCreate, TitleCreate      the button bank and the plain
//              buttons: buttons.h
//   Object*, Text*Create, TextConnect*      static text: statictext.h
//   Slider*    slider and scroll bar: slider.h
//   ScrollList*  scroll list: scrolllist.h
//   Ladder*, Spinner*  choice widgets: ladder.h
//   TextEntry*   one-line text field: textentry.h
//   DialogCreate, BoxCreate   pop-up frames: dialog.h
//   PowerBar*  gauge: powerbar.h
//   LINESlot*, LineSlotTable  line-up units: lineslots.h
//
// The GUI manager loads the bank at start (FEBtnLoadShapes) and frees it at
// shutdown (FEBtnFree); the menus call the screen clean-up when a screen is
// left. The clean-up is still a stand-in (widgets_standin.cpp) that only
// counts its calls (gui/widgets_testseam.h).
#pragma once

#include <cstdint>

#include "gui/backdrop.h"  // BackdropDialogFlag
#include "gui/buttons.h"

// The widget set's common clean-up when a screen is left.
void ScreenCleanup();
