// PMPG*: the player models' texture pages with a 3-D back end: four
// 256 x 256 pages whose windows are kept, "UNI0" for models 0-5, "UNI1" for
// models 6-11, "REF" for the referee and the trophy, "TAGS" for the name
// plates and "FACE" for the 13 face pictures. The pictures the
// bodies show are drawn into them at fixed places: the own jersey backs of
// the page's six players (places 0-5, 104 x 64 each, two to a row), the
// shared jersey backs (place 6 the home side's, or on "REF" the referee's;
// place 7 the away side's), the goalie masks of both sides (places 8 and
// 9) and on "REF" the trophy's silver and base (places 10 and 11), the
// last four 48 x 64 in the right-hand column. Since the trophy ceremony
// dresses all twelve players in the winner's uniform, a page belongs to a
// group of models, not to a side, and holds both sides' shared pictures.
// A picture is drawn in the colours it comes with (its bank's palette), so
// the back end shows what the software path shows. InitPlayers makes the
// pages at match start (PMCreatePages); a page is made again on its next
// use after the texture pages were reset (a new scene).
#pragma once

#include <cstdint>

inline constexpr int32_t PMPG_PAGES = 5;
inline constexpr int32_t PMPG_REF = 2;
inline constexpr int32_t PMPG_TAGS = 3;   // the name plates: row 10 x n for model n
inline constexpr int32_t PMPG_FACES = 4;  // model n's face picture at place n: 32 x 32, eight to a row
inline constexpr int32_t PMPG_TAGROW = 10, PMPG_TAGWIDTH = 128;
inline constexpr int32_t PMPG_PAGESIZE = 256;
enum PMPagePlace : int32_t {
  PMPG_JERSEY0 = 0,  // model n's own jersey at place n mod 6
  PMPG_SHARED = 6,   // + side (0 or 1; the referee's at 6 of "REF")
  PMPG_MASK = 8,     // + side
  PMPG_CUPSILVER = 10,
  PMPG_CUPBASE = 11,
  PMPG_PLACES = 12
};
// The page of model n (0-12): n / 6, the referee's "REF"; -1 for others.
int32_t PMModelPage(int32_t n);
// The place's rectangle in a page: x, y, width and height.
void PMPagePlaceRect(int32_t place, int32_t* rect);
void PMPagePlaceRectOf(int32_t page, int32_t place, int32_t* rect);

// The picture of place `place` in the page, drawn there from an
// unpacked 8-bit picture whose indices are colours of `palette` (768 bytes
// r, g, b), mirrored left to right when asked. `stamp` names the picture's
// contents: while the page keeps the place drawn with the same stamp,
// nothing is drawn again. The result is the page's own shape (header and
// pixels, its position the place) to bind to a material while the side's
// page is selected. Null without a back end, when the page cannot be had,
// or when the picture does not fit its place.
uint8_t* PMPagePicture(int32_t page, int32_t place, const uint8_t* picture, const uint8_t* palette, int32_t mirror,
                       uint32_t stamp);
// Model n's (0-12) name plate in the "TAGS" page: its row (10 x n) white,
// the name printed black in the built-in font at (1, row + 1) over a white
// copy at (0, row + 2), drawn again only when the name changed. Writes the
// plate's width in texels (the name's width + 2, at most 128) and returns
// the row; -1 without a back end, a page or a name.
int32_t PMPageNameTag(int32_t n, const char* name, int32_t* width);
// The page made (when missing), current and bound for drawing; 0 without
// one.
int32_t PMBindPage(int32_t page);
// The page's texture-page slot, -1 without one.
int32_t PMPageSlot(int32_t page);
// The match's pages made afresh, in the order "UNI0", "UNI1", "REF",
// "TAGS", "FACE" (InitPlayers does this with a back end, before anything
// is drawn into them); returns how many could be made (0 without a back
// end). A page lost later, to a full page table or a reset of the texture
// pages, is made again on its next use.
int32_t PMCreatePages();
// Frees the pages (called when the models are freed).
void PMFreePages();
