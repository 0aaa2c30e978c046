// The front-end button bank and the plain buttons.
//
// Every front-end widget draws from one shape bank: 189 slots filled by tag
// from "MENUIO.FSH" (resource-file row 6). Slots 0 to 14 hold button frames
// composed on first use from three 8-bit pieces (left end, middle repeated,
// right end) into 32-bit windows the bank owns: slot k is frame kind k / 3
// in width class k mod 3, each class 20 pixels wider than the one before.
//
// Plain buttons have no behaviour of their own: the menu filter sets their
// state (2 normal, 4 focused, 8 pressed), plays their sounds and calls their
// user callback; the state masks of their items make them look the part.
//
// Constructors take the object first and the screen's callback last, clear
// the whole object, own their items and return 0, or 1 when the object (or
// a text, or the frame they need) is missing; screens OR the results.
// Texts are not copied: they must live as long as the object.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr int32_t FEBTN_SLOTS = 189;
inline constexpr int32_t FEBTN_FRAMES = 15;
inline constexpr int32_t FEBTN_ROW = 6;  // "MENUIO.FSH"

// Frame kinds (first slot of each; add the width class 0..2).
inline constexpr int32_t FEBTN_BUTTON = 0;  // "BUT1".."BUT3"
inline constexpr int32_t FEBTN_LADDER = 3;  // "LDR1".."LDR3"
inline constexpr int32_t FEBTN_TOGGLE = 6;  // "TOG1".."TOG3"
inline constexpr int32_t FEBTN_BOX = 9;     // "BO01".."BO03"
inline constexpr int32_t FEBTN_WIDE = 12;   // "BOT1".."BOT3"

// Named slots the widgets use.
inline constexpr int32_t FEBTN_ARROWLEFT = 16;   // "ARLN", then "ARLH"
inline constexpr int32_t FEBTN_ARROWRIGHT = 18;  // "ARRN", then "ARRH"
inline constexpr int32_t FEBTN_UP = 20;          // "ANN1" x 8, then highlighted x 8
inline constexpr int32_t FEBTN_DOWN = 36;        // "ASN1"
inline constexpr int32_t FEBTN_LEFT = 52;        // "AWN1"
inline constexpr int32_t FEBTN_RIGHT = 68;       // "AEN1"
inline constexpr int32_t FEBTN_VKNOB = 84;       // "VKNB", "VKNH"
inline constexpr int32_t FEBTN_HKNOB = 86;       // "HKNB", "HKNH"
inline constexpr int32_t FEBTN_FRAMEPIECES = 95; // "FRNE" "FRSE" "FRSW" "FRNW" "FRNN" "FRSS" "FRWW" "FREE"
inline constexpr int32_t FEBTN_BOXCORNERS = 105; // "DB01".."DB04"
inline constexpr int32_t FEBTN_CANCEL = 109;     // "XXX1".."XXX3"
inline constexpr int32_t FEBTN_ACCEPT = 112;     // "CHK1".."CHK3"
inline constexpr int32_t FEBTN_CLOSE = 186;      // "SX01".."SX03"

// Button colours (0xAARRGGBB).
inline constexpr uint32_t FEBTN_TEXT_NORMAL = 0xFFAAAAAA;
inline constexpr uint32_t FEBTN_TEXT_FOCUSED = 0xFFFFFF50;
inline constexpr uint32_t FEBTN_TEXT_PRESSED = 0xFFFFFFFF;
inline constexpr uint32_t FEBTN_BOX_NORMAL = 0x80000000;
inline constexpr uint32_t FEBTN_BOX_FOCUSED = 0x80AA0000;
inline constexpr uint32_t FEBTN_BOX_PRESSED = 0xFFAA0000;

// The tag stored in slot n of the bank ("" for an empty or composed slot),
// after the series and format expansion; out holds 5 bytes.
void FEBtnSlotTag(int32_t n, char* out);

// Loads the bank (any bank already loaded is freed first), fills the named
// slots and builds the power bar's ramps. 0, or 1 when the file or a table
// cannot be had.
int32_t FEBtnLoadShapes();
// The shape of slot n, loading the bank first when needed; frames (n < 15)
// are composed on first use and kept. Null for an empty slot, an n outside
// the bank or a bank that cannot be loaded.
uint8_t* FEBtnShape(int32_t n);
// A 32-bit window of width x the left piece's height: the middle piece
// tiled from the left piece's width while there is room before the right
// end, then both ends over it. Null for a width not above 0 or a left piece
// that is not an unpacked 8-bit shape (or any piece missing).
WIND* FEBtnCompose(const uint8_t* left, const uint8_t* middle, const uint8_t* right, int32_t width);
// Frees the composed frames; they are composed again on next use.
void FEBtnFreeFrames();
void FEBtnFree();
// 1 while the bank is loaded.
int32_t FEBtnLoaded();

int32_t ShapeButtonCreate(GUIObject* object, uint8_t* normal, uint8_t* focused, uint8_t* pressed, int32_t x,
                          int32_t y, int32_t faded, GUIHandler callback);
int32_t TextButtonCreate(GUIObject* object, const char* text, uint32_t normal, uint32_t focused, uint32_t pressed,
                         int32_t x, int32_t y, int32_t justify, GUIHandler callback);
int32_t ShapeTextButtonCreate(GUIObject* object, uint8_t* shape, const char* text, uint32_t normal, uint32_t focused,
                              uint32_t pressed, int32_t x, int32_t y, int32_t faded, GUIHandler callback);
int32_t FrameTextButtonCreate(GUIObject* object, const char* text, uint32_t normal, uint32_t focused,
                              uint32_t pressed, uint32_t frame, int32_t x, int32_t y, int32_t width, int32_t height,
                              GUIHandler callback);
// The standard button: frame kind + class mod 3, the bank's text colours,
// and three state boxes inside the frame's inner edge (pressed: an opaque
// dark red box, white text, no frame).
int32_t ButtonCreate(GUIObject* object, int32_t kind, const char* text, int32_t x, int32_t y, int32_t widthclass,
                     GUIHandler callback);
int32_t WideButtonCreate(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t widthclass,
                         GUIHandler callback);
// x with bit 15 set: the title at 16, 12.
int32_t TitleCreate(GUIObject* object, const char* caption, const char* title, int32_t x, int32_t y);
// An invisible, hit-tested zone at 500, 0 of 140 x 70.
int32_t QuitButtonCreate(GUIObject* object, GUIHandler callback);
int32_t AcceptButtonCreate(GUIObject* object, int32_t x, int32_t y, GUIHandler callback);
int32_t CancelButtonCreate(GUIObject* object, int32_t x, int32_t y, GUIHandler callback);
// With a bar height of 1 or more a hit strip as wide as the button and that
// tall, ending at the button's bottom edge, also takes presses.
int32_t PopupCloseButtonCreate(GUIObject* object, int32_t x, int32_t y, int32_t barheight, GUIHandler callback);

// The inner edge ButtonCreate finds in a frame (exposed for tests): the
// first transparent column u of the middle row from 6 and the first
// transparent row t of the middle column from 3.
void FEBtnInnerEdge(const uint8_t* frame, int32_t* u, int32_t* t);
