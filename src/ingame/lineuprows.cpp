// The shared rows of the line-up screens: bounded texts from roster
// entries, attribute names and the attribute bar.
#include "ingame/lineuprows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "arena/hud.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "ingame/pause.h"
#include "match/playgame.h"
#include "shell/attributes.h"
#include "shell/strings.h"

namespace {

// Texts naming the 19 getters of each kind, in the getters' own order. The
// last three getters are leadership, potential and experience (texts 300,
// 301, 302) for both kinds and on both screens.
constexpr int kSkaterAttrText[kAttributes] = {284, 285, 286, 287, 288, 289, 290, 291, 292, 293,
                                              294, 295, 296, 297, 298, 299, 300, 301, 302};
// An index belongs to one kind only: text 296 is entry 12 for skaters but entry 13 for goalies, so
// the table and the getter must be picked by the same goalie flag.
constexpr int kGoalieAttrText[kAttributes] = {284, 285, 303, 287, 288, 304, 305, 306, 307, 293,
                                              308, 309, 310, 296, 311, 298, 300, 301, 302};

constexpr uint32_t kBarRed = 0xFFAA0000;

}  // namespace

// The pointer leads into the live game block, so writes through it change the match data. Null
// without a game block or for a side other than 0 and 1, and callers must test for it.
db::TeamBlock* LUROWTeam(int side) {
  if (!pggame || side < 0 || side > 1) return nullptr;
  return &pggame->game.side[side];
}

// Checks the index against the roster's capacity only, not whether the slot holds a player.
db::DressedPlayer* LUROWPlayer(int side, int index) {
  db::TeamBlock* team = LUROWTeam(side);
  if (!team || index < 0 || index >= kRosterPlayers) return nullptr;
  return &team->player[index];
}

void LUROWFormatName(char* out, size_t size, const db::DressedPlayer& player) {
  if (!out || size == 0) return;
  // The record's fields are fixed arrays that need not hold a terminator.
  const size_t last = strnlen(player.lastName, sizeof player.lastName);
  // An empty first name gives a space before the dot, so no terminator lands in the middle of the
  // text.
  const char first = player.firstName[0] != '\0' ? player.firstName[0] : ' ';
  // The precision stops the read at the measured length, so a last name that fills its array is
  // not read past its end. snprintf cuts the result to the buffer and terminates it.
  std::snprintf(out, size, "%c.%.*s", first, static_cast<int>(last), player.lastName);
}

// A number too long for the buffer is cut, not refused: size 3 turns 100 into "10".
void LUROWFormatNumber(char* out, size_t size, int number) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%d", number);
}

void LUROWFormatText(char* out, size_t size, int textid) {
  if (!out || size == 0) return;
  const char* s = STRGet(0, textid);
  std::snprintf(out, size, "%s", s ? s : "");
}

int LUROWPositionClass(const db::DressedPlayer& player) { return static_cast<int>(player.word1 & 7u); }

// Tests just the in-match bit; an injury field with other bits set still counts as available.
bool LUROWUnavailable(const db::DressedPlayer& player) { return (player.injury & db::kInjuryInMatch) != 0; }

int LUROWAttributeText(int goalie, int n) {
  if (n < 0 || n >= kAttributes) return 0;
  return goalie ? kGoalieAttrText[n] : kSkaterAttrText[n];
}

// Zero also stands for a null record or an index out of range, so a caller cannot tell these from
// a real zero.
int LUROWAttribute(int goalie, int n, const db::AIRec* record) {
  if (!record || n < 0 || n >= kAttributes) return 0;
  return goalie ? AttrAccessors.goalieGet[n](record) : AttrAccessors.skaterGet[n](record);
}

// Maps a value of 0-15 to pixels inside the 4-pixel borders; the 12 rounds to the nearest pixel.
// At width 100, value 0 gives (92 * 10 + 12) / 25 = 37 and value 15 gives 2312 / 25 = 92, the full
// inside, so even the lowest value shows a bar.
int32_t LUROWBarFill(int32_t width, int32_t value) { return ((width - 8) * (value + 10) + 12) / 25; }

// The item has no fields of its own for a bar, so it borrows some: decimals carries the goalie
// flag here and shape the record in LUROWSetBarRecord. LUROWBarGoalie and LUROWBarRecord read them
// back, and the draw function must treat them the same way.
int32_t LUROWMakeBar(GUIDrawItem* item, int32_t width, int32_t height, int goalie, GPDrawFn draw) {
  if (UGPInit(item, GP_EMPTY, 1, 0) != 0) return 1;
  item->width = static_cast<int16_t>(width);
  item->height = static_cast<int16_t>(height);
  item->decimals = static_cast<uint8_t>(goalie ? 1 : 0);
  item->draw = draw;
  return 0;
}

// The item only borrows the record, which must outlive it or be replaced first. The cast drops
// const just to fit the field; LUROWBarRecord puts it back.
void LUROWSetBarRecord(GUIDrawItem* item, const db::AIRec* record) {
  if (!item) return;
  item->points = nullptr;
  item->shape = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(record));
}

const db::AIRec* LUROWBarRecord(const GUIDrawItem* item) {
  return item ? reinterpret_cast<const db::AIRec*>(item->shape) : nullptr;
}

int LUROWBarGoalie(const GUIDrawItem* item) { return item && item->decimals != 0 ? 1 : 0; }

void LUROWDrawBar(int32_t x, int32_t y, int32_t width, int32_t height, int32_t value) {
  // The value is clamped before scaling and the fill after it; the max keeps the upper bound from
  // going below zero when the bar is narrower than its borders.
  const int32_t f = std::clamp(LUROWBarFill(width, std::clamp(value, 0, 15)), 0, std::max(width - 8, 0));
  OVPanelLight(x, y, width, height);
  // The unfilled rest starts where the red part ends, so the two never overlap. At width 100 and
  // value 0 the red covers 37 pixels and the rest 55.
  if (width - f - 8 > 0 && height > 8) fillrect(x + f + 4, y + 4, width - f - 8, height - 8, UGP_PANELFILL);
  if (f > 0 && height > 8) fillrect(x + 4, y + 4, f, height - 8, rgbtopixel(kBarRed & 0xFFFFFF));
}

// ---- the screens' items ---------------------------------------------------------

const char* LUROWString(int textid) {
  const char* s = STRGet(0, textid);
  return s ? s : "";
}

void LUROWText(GUIDrawItem* it, const char* text, int32_t font, uint32_t colour, int32_t justify, int32_t x, int32_t y,
               int32_t statemask) {
  UGPText(it, 0, text, font, colour, justify, 0, 0);
  it->statemask = static_cast<uint8_t>(statemask);
  it->x = static_cast<int16_t>(x);
  it->y = static_cast<int16_t>(y);
}

void LUROWBox(GUIDrawItem* it, int32_t w, int32_t h, uint32_t colour, int32_t x, int32_t y) {
  UGPBox(it, 0, w, h, colour, -1, 0);
  it->x = static_cast<int16_t>(x);
  it->y = static_cast<int16_t>(y);
}

void LUROWPanel(GUIDrawItem* it, int32_t w, int32_t h, int32_t x, int32_t y) {
  UGPPanelBg(it, 0, w, h, 0, 0);
  it->x = static_cast<int16_t>(x);
  it->y = static_cast<int16_t>(y);
}

namespace {
constexpr int32_t kColumnX[3] = {0, 46, 72};
}  // namespace

// Clears the object first, so links such as parent and neighbours must be set after this call.
// Returns 1 on failure without freeing items already allocated.
int32_t LUROWMakeRow(GUIObject* o, int32_t id, int32_t x, int32_t y, int32_t width, char* pos, char* number, char* name,
                     GPDrawFn bar, int goalie, GUIHandler callback) {
  *o = GUIObject{};
  o->identifier = id;
  o->kind = GUI_KIND_BUTTON;
  o->state = GUI_STATE_NORMAL;
  o->flags = GUI_VISIBLE | GUI_SELECTABLE;
  o->kindflags = UGI_KF_REFRESH;
  o->x = static_cast<int16_t>(x);
  o->y = static_cast<int16_t>(y);
  o->callback = callback;
  // Leaving the bar out by shortening the list works only while kRowBar is the last row item.
  const int32_t count = bar != nullptr ? kRowBar + 1 : kRowBar;
  o->items = GPAllocList("GUI objects", count);
  if (!o->items) return 1;
  o->itemcount = static_cast<int16_t>(count);
  GUIDrawItem* it = o->items;
  LUROWBox(&it[kRowBox], width, 20, UGP_PANELFILL, 0, 0);
  const char* texts[3] = {pos, number, name};
  for (int i = 0; i < 3; ++i) {
    // Each text is made twice at the same spot, white for the normal state and yellow for focused
    // or pressed, so the state mask alone changes the look. Both runs of three items must stay
    // consecutive.
    LUROWText(&it[kRowPos + i], texts[i], 1, UGP_WHITE, 0, kColumnX[i], 4, GUI_STATE_NORMAL);
    LUROWText(&it[kRowFocusPos + i], texts[i], 1, UGP_YELLOW, 0, kColumnX[i], 4,
              GUI_STATE_FOCUSED | GUI_STATE_PRESSED);
  }
  if (bar != nullptr) {
    if (LUROWMakeBar(&it[kRowBar], 100, 15, goalie, bar) != 0) return 1;
    it[kRowBar].x = 238;
    it[kRowBar].y = 2;
  }
  return 0;
}

// The arrows are 8 x 8 triangles, centred in the 20-pixel box by y 6. The right one ends flush
// with the box at 192 + 8 = 200, while the caller places the left one.
int32_t LUROWMakeSelector(GUIObject* o, int32_t x, int32_t y, const char* title, uint32_t colour, int32_t leftx) {
  static constexpr int32_t kLeft[6] = {0, 4, 8, 0, 8, 8};
  static constexpr int32_t kRight[6] = {0, 0, 8, 4, 0, 8};
  if (UGPCreatePanel(o, x, y, 0, 0, 4) != 0) return 1;
  GUIDrawItem* it = o->items;
  LUROWBox(&it[0], 200, 20, UGP_PANELFILL, 0, 0);
  LUROWText(&it[1], title, 1, colour, GP_JUST_CENTRE, 100, 4);
  UGPPoly(&it[2], 0, UGP_WHITE, 3, kLeft);
  it[2].x = static_cast<int16_t>(leftx);
  it[2].y = 6;
  UGPPoly(&it[3], 0, UGP_WHITE, 3, kRight);
  it[3].x = 192;
  it[3].y = 6;
  return 0;
}

int32_t LUROWMakeCaptions(GUIObject* o, int32_t x, int32_t y) {
  if (UGPCreatePanel(o, x, y, 0, 0, 3) != 0) return 1;
  const int ids[3] = {354, 355, 356};
  // Uses the same column offsets as LUROWMakeRow, so captions stand over their columns when both
  // objects have the same x.
  for (int i = 0; i < 3; ++i) LUROWText(&o->items[i], LUROWString(ids[i]), 1, UGP_WHITE, 0, kColumnX[i], 0);
  return 0;
}

int32_t LUROWMakeTitle(GUIObject* o, int side, const LUROWTitleTexts& texts) {
  if (UGPCreatePanel(o, 0, 0, 0, 0, 10) != 0) return 1;
  GUIDrawItem* it = o->items;
  const db::TeamBlock* team = LUROWTeam(side);
  if (uint8_t* logo = PAUSETeamLogo(side)) {
    UGPShape(&it[0], GP_FADED, logo, 0, 0);
  } else {
    // An empty item takes the logo's place, so the items after it keep their indices.
    UGPInit(&it[0], GP_EMPTY, 1, 0);
  }
  // The black strip and the panel below it fill y 0 to 72, where LUROWMakeHeading puts its own
  // strip of the same x and width. Text x 336 is their middle: 68 + 536 / 2.
  LUROWBox(&it[1], 536, 36, UGP_BLACK, 68, 0);
  LUROWPanel(&it[2], 536, 36, 68, 36);
  LUROWPanel(&it[3], 604, texts.bandheight, 0, 300);
  LUROWText(&it[4], team ? team->name : "", 2, UGP_WHITE, GP_JUST_CENTRE | GP_JUST_MIDDLE, 336, 22);
  LUROWText(&it[5], LUROWString(texts.title), 2, UGP_BLACK, GP_JUST_CENTRE | GP_JUST_MIDDLE, 336, 58);
  const int32_t xs[3] = {18, 242, 436};
  for (int i = 0; i < 3; ++i)
    LUROWText(&it[6 + i], LUROWString(texts.captions[i]), texts.captionfont, UGP_BLACK, 0, xs[i], 305);
  UGPInit(&it[9], GP_EMPTY, 1, 0);
  return 0;
}

int32_t LUROWMakeHeading(GUIObject* o, int firsttext) {
  if (UGPCreatePanel(o, 68, 72, 0, 0, 4) != 0) return 1;
  GUIDrawItem* it = o->items;
  LUROWBox(&it[0], 536, 36, UGP_BLACK, 0, 0);
  LUROWText(&it[1], LUROWString(firsttext), 2, UGP_RED, 0, 8, 5);
  LUROWText(&it[2], LUROWString(335), 2, UGP_WHITE, 0, 186, 5);
  LUROWText(&it[3], LUROWString(336), 2, UGP_WHITE, 0, 424, 5);
  return 0;
}
