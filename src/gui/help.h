// The help of the front-end screens: an animated help button in the
// bottom-left corner that opens a dialog showing the screen's help text.
//
// A help text is a plain 8-bit file, one per screen (a row of the
// resource-file table): lines end with a carriage return and a line feed
// (or a carriage return alone), a tab shows as a space, and the text ends
// at the first "@@" (looked for in the first 20000 characters only). It is
// loaded at the first request of a screen and kept, with its line table,
// until the screen's clean-up (ScreenCleanup) frees it.
//
// The button's task animates it: it opens while focused and closes when
// the focus leaves; a press plays its pressed frames and then calls the
// user callback with code 17; unless that returns nonzero the help dialog
// opens. While the dialog is open the button rests. Main thread only.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr int32_t HELP_FIRSTFRAME = 153;  // "IC01"
inline constexpr int32_t HELP_OPENFRAME = 157;
inline constexpr int32_t HELP_LASTFRAME = 163;
inline constexpr int32_t HELP_SCANLIMIT = 20000;
inline constexpr int32_t HELP_VISIBLE = 16;
inline constexpr int32_t HELP_STEPTICKS = 8;

// Kind data of a help button.
inline int32_t& HelpLatch(GUIObject* b) { return b->kinddata.word[0]; }  // 12 after a press
inline int32_t& HelpFrame(GUIObject* b) { return b->kinddata.word[1]; }  // a bank slot 153..163
inline int32_t& HelpPhase(GUIObject* b) { return b->kinddata.word[2]; }  // 0 closing, 1 opening, 2 pressed, 3 cool-down
inline int32_t& HelpFile(GUIObject* b) { return b->kinddata.word[3]; }   // resource-file row of the text

// The help button at 100, 475 (its bottom edge); help file row 0. 1 for a
// null object or a missing bank shape, else 0.
int32_t HelpButtonCreate(GUIObject* object, GUIHandler callback);
int32_t HelpButtonCreateId(GUIObject* object, GUIHandler callback, int32_t row);
// The button's behaviour: a press (code 12) sets the latch.
int32_t HelpPressLatch(GUIObject* button, int32_t code);
// The button's task (arg: the task slot of its starter item).
int32_t HelpAnimTask(int32_t arg);

// Opens the help of the button: nothing while its animation has not
// started; loads and splits the text when none is loaded. 0 when the
// dialog opened, else nonzero.
int32_t HelpOpenFor(GUIObject* button);
// Completion of a load of the help text: status 1 splits and opens it.
int32_t HelpLoadDone(int32_t status);
// Takes a copy of size bytes as the loaded help text (any text loaded is
// freed first); the copy holds one byte more so the text can always be
// terminated. Not split yet. 0, or 1 when memory is short.
int32_t HelpSetText(const char* data, int32_t size);
// Prepares the loaded text in place and builds its line table. 0, or 1
// without a text or when the table cannot be had.
int32_t HelpTextSplit();
// The help dialog over the current menu. 0, or 16 when a constructor failed
// or the level could not be opened (nothing is shown then).
int32_t HelpDialogOpen();
// Frees the text and its line table and clears the help-open flag.
void HelpFreeText();

// The help state, for the screen clean-up and tests.
int32_t HelpLineCount();
const char* HelpLine(int32_t n);
int32_t HelpIsOpen();
GUIObject* HelpOpenButton();
int32_t HelpTextLoaded();
// The help dialog's text item (first line shown in value, lines shown in
// cycles); null when the top level is no help dialog.
GUIDrawItem* HelpDialogText();
// Forgets (does not free) the whole help state (tests).
void HelpReset();
