// The front-end widget set. Where each prefix lives (files of src/gui/):
//   FEBtn*, *ButtonCreate, TitleCreate      the button bank and the plain
//              buttons: buttons.h
//   Object*, Text*Create, TextConnect*      static text: statictext.h
//   Slider*    slider and scroll bar: slider.h
//   ScrollList*  scroll list: scrolllist.h
//   Ladder*, Spinner*  choice widgets: ladder.h
//   TextEntry*   one-line text field: textentry.h
//   DialogCreate, BoxCreate, MenuDialog*, StaticPopup   pop-up frames and
//              message boxes: dialog.h
//   Help*      the help button, its text and dialog: help.h
//   IconButton*, SwapButton*, ScreenCleanup   corner buttons, swap button
//              and the screens' clean-up: cornerbtn.h
//   StatTable*, StandingsTableCreate, *StatItem, StatCell*   the sortable
//              stat table: stattable.h
//   ChatBox*   the chat box of the network screens: chatbox.h
//   PowerBar*  gauge: powerbar.h
//   LINESlot*, LineSlotTable  line-up units: lineslots.h
//
// The GUI manager loads the bank at start (FEBtnLoadShapes) and frees it at
// shutdown (FEBtnFree); the menus call the screen clean-up (ScreenCleanup)
// when a screen is left.
#pragma once

#include <cstdint>

#include "gui/backdrop.h"  // BackdropDialogFlag
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
