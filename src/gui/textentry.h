// The one-line text field: a standard button (frame kind 9) showing the
// screen's buffer, edited in place. A press opens an editing level: a copy
// of the field pushed as a one-object dialog, with a blinking cursor, fed
// by a per-frame task that reads the keyboard queue. Typed characters are
// translated from the US layout to the layout of the current language,
// filtered, and inserted or overwritten at the cursor; the field refuses
// characters beyond its maximum length and beyond its pixel width. A press
// of the copy (a click, or Enter) closes the level, copies the edit state
// back and reports code 17 to the screen's done callback.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr uint8_t GUI_KIND_TEXTENTRY = 8;

// Filter bits.
inline constexpr int32_t TEXTENTRY_DIGITS = 0x1;
inline constexpr int32_t TEXTENTRY_LETTERS = 0x2;  // A-Z, a-z, space, apostrophe, underscore, 128-255
inline constexpr int32_t TEXTENTRY_STOP = 0x4;     // the full stop

// The packed edit word: maximum length (bits 0-5), length (6-11), cursor
// (12-17), insert mode (18), filter (19-22), width limit in pixels (23-30).
inline constexpr int32_t TEMax(uint32_t w) { return static_cast<int32_t>(w & 63); }
inline constexpr int32_t TELength(uint32_t w) { return static_cast<int32_t>(w >> 6 & 63); }
inline constexpr int32_t TECursor(uint32_t w) { return static_cast<int32_t>(w >> 12 & 63); }
inline constexpr int32_t TEInsert(uint32_t w) { return static_cast<int32_t>(w >> 18 & 1); }
inline constexpr int32_t TEFilter(uint32_t w) { return static_cast<int32_t>(w >> 19 & 15); }
inline constexpr int32_t TEWidth(uint32_t w) { return static_cast<int32_t>(w >> 23 & 255); }
// The width limit of a field whose frame is that wide: the frame less 16
// pixels, held to the 8 bits of the edit word (0..255) rather than wrapped.
int32_t TextEntryWidthLimit(int32_t framewidth);
uint32_t TEPack(int32_t maximum, int32_t length, int32_t cursor, int32_t insert, int32_t filter, int32_t width);

// Kind data of a text entry (and of its editing copy); the done callback
// is kinddata.handler.
inline char* TextEntryText(GUIObject* e) { return static_cast<char*>(e->kinddata.ptr[0]); }
inline uint32_t& TextEntryWord(GUIObject* e) { return reinterpret_cast<uint32_t&>(e->kinddata.word[0]); }
inline int32_t& TextEntryBlink(GUIObject* e) { return e->kinddata.word[1]; }

// The buffer must hold maximum length + 1 bytes (a maximum above 63 is
// taken as 63). The width limit is the frame's width - 16, at most 255.
// 1 for a null entry or buffer, else ButtonCreate's result.
int32_t TextEntryCreate(GUIObject* entry, char* buffer, int32_t maximum, int32_t widthclass, int32_t x, int32_t y,
                        int32_t filter, GUIHandler done);
int32_t TextEntryEvent(GUIObject* entry, int32_t code);
// The key task of an open editing level (arg names the level's slot).
int32_t TextEntryKey(int32_t arg);
int32_t TextEntryDialogEvent(GUIObject* copy, int32_t code);
// The editing level's close function (user data: the field).
void TextEntryClosed(void* entry, int32_t result);
// Forgets every open editing level (tests, after the GUI is reset).
void TextEntryReset();
// The editing copy of the open level over the field, or null.
GUIObject* TextEntryEditing(const GUIObject* entry);

// Layout translation by the language setting; 0 drops the character.
int32_t TextEntryMapKey(int32_t c);
int32_t TextEntryFilterPlain(int32_t c);
// For names of files (saved games, highlights): also drops characters that
// would make a path or a pattern of the name.
int32_t TextEntryFilterName(int32_t c);
void TextEntryInsert(char* buffer, int32_t position, int32_t c);
void TextEntryDelete(char* buffer, int32_t position);
// One key as the editing task applies it to the copy (the key code as
// readkey gives it: character in the low byte, scan code above).
void TextEntryApplyKey(GUIObject* copy, int32_t key);
