// Pop-up frames: the dialog frame (a translucent body inside the bank's
// corner and edge pieces) and the box (a translucent body inside four
// corner pieces and thin blue lines). Both are static objects whose first
// item is the body, so other widgets hang their own items under it.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr uint32_t DIALOG_BODY = 0xD0000000;
inline constexpr uint32_t DIALOG_BOXLINE = 0xFF02175F;

// A frame of width x height at (x, y); a frame too small for its corners
// grows to hold them (a dialog frame lower than y 200 grows upward). Edge
// pieces are tiled into windows the items own. 1 for a null object or when
// an item or a piece of the bank is missing, else 0.
int32_t DialogCreate(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t BoxCreate(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height);

// ---- message boxes ------------------------------------------------------------

// Flags of a message box: a cancel button (identifier 0), an accept button
// (identifier 1), a progress bar (identifier 2, used alone).
inline constexpr int32_t MENUDIALOG_CANCEL = 0x01;
inline constexpr int32_t MENUDIALOG_ACCEPT = 0x02;
inline constexpr int32_t MENUDIALOG_PROGRESS = 0x04;
inline constexpr int32_t MENUDIALOG_LINES = 24;
inline constexpr int32_t STATICPOPUP_CHARS = 255;
inline constexpr int32_t STATICPOPUP_LINES = 16;
inline constexpr uint32_t MENUDIALOG_TEXT = 0xFFFFFF50;

// Called with (user data, identifier of the pressed button) on the frame
// after the press, while the box's level closes.
using MenuDialogResult = void (*)(void* userdata, int32_t identifier);

// The size of text in font, loading the font when it is not loaded yet;
// the current font stays current. 0, or 1 when the font cannot be had.
int32_t DialogTextSize(int32_t font, const char* text, int32_t* width, int32_t* height);

// Splits text in place into at most maxlines lines: every '^' and every
// newline ends a line, and a newline right after such a break belongs to
// it. An empty text is one empty line. Breaks beyond the last line kept
// are dropped with the rest of the text. The number of lines.
int32_t MenuDialogSplit(char* text, char** lines, int32_t maxlines);

// The message box: the text's lines centred in font 4 in a dialog frame
// centred on the screen (x and y are not used), with the buttons or the
// progress bar of the flags, pushed as a dialog level. 1 for a null text,
// the constructors' failure (nothing shown), or GUIPushDialog's result (on
// a refusal nothing stays behind either). Texts beyond 24 lines are cut.
int32_t MenuDialog(const char* text, int32_t x, int32_t y, int32_t flags, void* userdata, MenuDialogResult result);
// Sets the progress bar of the top dialog level (a box opened with
// MENUDIALOG_PROGRESS) and redraws it; nothing without a dialog level.
void MenuDialogSetProgress(int32_t value);
// Draws a framed message at once, outside the menus, for while the program
// is busy; the next repaint of its rectangle removes it. The text is cut
// at 255 characters and 16 lines. GUIPostEvent's result for the repaint.
int32_t StaticPopup(const char* text);

// The message box's button behaviour and close function (exposed for
// tests).
int32_t MenuDialogButton(GUIObject* button, int32_t code);
void MenuDialogClosed(void* userdata, int32_t answer);
// Forgets answers still waiting for their level to close (tests).
void MenuDialogReset();
