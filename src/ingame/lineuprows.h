// What the two line-up screens (the line editor, editlines.cpp, and the
// shootout line-up, shootoutlineup.cpp) share: reading a roster entry by a
// byte that came from the game block, the bounded name and number texts of
// a row, the attribute names and the attribute bar item.
//
// Line slots and shooter bytes arrive from saved games and network peers:
// a byte of 20 or more is an empty place and never indexes the roster.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/ugi.h"
#include "shell/gameinfo.h"

inline constexpr int kRosterPlayers = 20;  // 0-17 skaters, 18 and 19 goalies
inline constexpr int kRosterSkaters = 18;
inline constexpr size_t kRowNameBytes = 20;
inline constexpr size_t kRowNumberBytes = 4;
// Position labels are cut to three characters in both columns (the column
// is 46 pixels wide), even where the field holds more.
inline constexpr size_t kPositionChars = 4;
// The name shown for an empty place.
inline constexpr const char* kEmptyPlaceName = "Screw up";

// The side's roster entry named by a stored byte; null for 20 or more, a
// bad side or no game block.
db::DressedPlayer* LUROWPlayer(int side, int index);
// The side's team block; null for a bad side or no game block.
db::TeamBlock* LUROWTeam(int side);

// "%c.%s": the first name's first character, a point and the last name,
// cut to fit the field (always terminated). The name fields of the record
// need not be terminated.
void LUROWFormatName(char* out, size_t size, const db::DressedPlayer& player);
// The sweater number as "%d", cut to fit.
void LUROWFormatNumber(char* out, size_t size, int number);
// A text id's string cut into a field (an empty string when missing).
void LUROWFormatText(char* out, size_t size, int textid);
// The position class (low 3 bits of the position word).
int LUROWPositionClass(const db::DressedPlayer& player);
// True when the player cannot be chosen (status bit 6 or 7).
bool LUROWUnavailable(const db::DressedPlayer& player);

// The text id naming attribute getter n of skaters or goalies (both screens
// name each getter with the same text).
int LUROWAttributeText(int goalie, int n);
// An attribute 0-15 of a rating record through the getters; 0 for a bad
// index or no record.
int LUROWAttribute(int goalie, int n, const db::AIRec* record);

// Filled width of an attribute bar of width w for value v:
// ((w - 8) x (v + 10) + 12) / 25.
int32_t LUROWBarFill(int32_t width, int32_t value);
// A bar item (type 0 with its own draw routine): width, height, the goalie
// flag and the rating record it shows. The screen's draw routine reads the
// attribute it shows and calls LUROWDrawBar.
int32_t LUROWMakeBar(GUIDrawItem* item, int32_t width, int32_t height, int goalie, GPDrawFn draw);
void LUROWSetBarRecord(GUIDrawItem* item, const db::AIRec* record);
const db::AIRec* LUROWBarRecord(const GUIDrawItem* item);
int LUROWBarGoalie(const GUIDrawItem* item);
// A light bevelled panel, the fill f in dark red and the rest in 254.
void LUROWDrawBar(int32_t x, int32_t y, int32_t width, int32_t height, int32_t value);

// ---- the screens' items ---------------------------------------------------------

// The row item indexes: the box, the three texts (position, number, name)
// in white, the same three in yellow for the focused and pressed looks,
// then the bar of a list row.
enum : int {
  kRowBox = 0,
  kRowPos = 1,
  kRowNumber = 2,
  kRowName = 3,
  kRowFocusPos = 4,
  kRowFocusName = 6,
  kRowBar = 7
};
// The colour of a lit selector arrow.
inline constexpr uint32_t kArrowLit = 0xFFAA0000;

// A text id's string, an empty string when missing.
const char* LUROWString(int textid);
// A text, box or bevelled panel item placed at (x, y) in its object.
void LUROWText(GUIDrawItem* it, const char* text, int32_t font, uint32_t colour, int32_t justify, int32_t x, int32_t y,
               int32_t statemask = 1);
void LUROWBox(GUIDrawItem* it, int32_t w, int32_t h, uint32_t colour, int32_t x, int32_t y);
void LUROWPanel(GUIDrawItem* it, int32_t w, int32_t h, int32_t x, int32_t y);
// A row button (kind 3, selectable): the texts pos, number and name twice
// over a box of the given width, and with a draw routine a bar for the
// goalie flag's attributes. The texts are the caller's buffers.
int32_t LUROWMakeRow(GUIObject* o, int32_t id, int32_t x, int32_t y, int32_t width, char* pos, char* number, char* name,
                     GPDrawFn bar, int goalie, GUIHandler callback);
// A selector panel: a box, the title and the two arrows (the left one at
// leftx), not selectable.
int32_t LUROWMakeSelector(GUIObject* o, int32_t x, int32_t y, const char* title, uint32_t colour, int32_t leftx);
// The column captions of a row list (position, number, name).
int32_t LUROWMakeCaptions(GUIObject* o, int32_t x, int32_t y);
// The screen's title panel: the side's logo, its team name, the title text
// and, on the band at y 300 (band pixels high), three captions in the
// caption font.
struct LUROWTitleTexts {
  int title;
  int captions[3];
  int32_t captionfont;
  int32_t bandheight;
};
int32_t LUROWMakeTitle(GUIObject* o, int side, const LUROWTitleTexts& texts);
// The heading under the title: the first text in red, then "players" and
// "ratings" (335, 336) in white.
int32_t LUROWMakeHeading(GUIObject* o, int firsttext);
