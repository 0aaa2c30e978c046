// The in-game GUI: the process table the match runs once per frame, the
// two sides' menus driven by controller commands, and the panels that show
// object trees over the match picture as display-manager overlays.
//
// Where each prefix lives (files of src/gui/):
//   UGI*       processes, input handlers, menus, focus, drawing and freeing
//              of object trees: this header; ugimgr.cpp (tests look into the
//              process table through ugi_testseam.h)
//   UGP*       the in-game draw items (types 0-7 and 13) and widget
//              constructors (panel, text button, polygon button, selector,
//              bar, scroll list): this header; ugiobj.cpp
//
// Objects are the toolkit's GUIObject records (gui/guiobj.h) with in-game
// meanings: `surface` is a panel's owned 8-bit off-screen window (an object
// with a surface is a panel); the kind flags hold UGI_KF_OVERLAYADDED,
// UGI_KF_REFRESH and, in bits 5-7, the overlay flag index. Items are
// GUIDrawItem records made by the UGP makers: no hit tests, no drawn
// rectangles, drawn straight into the current window without clipping.
//
// Threads: everything runs on the main thread except UGIAddProcess, which
// the controller sampler also calls from the secondary timer thread. One
// mutex guards the process table (add, remove, clear, the per-frame copy);
// no process is ever run on another thread than the one calling
// UGIRunProcesses, and the lock is never held while a process runs.
#pragma once

#include <cstdint>

#include "gui/menu.h"

// An in-game process. It returns nonzero to stay in the table; on 0 the
// table removes the pair after the call (as UGIRemoveProcess does), so a
// process may also remove itself first thing and return 0.
using UGIProcess = int (*)(intptr_t argument);
// An input handler: gets each menu command of the frame; result ignored.
using UGIInputHandler = int32_t (*)(uint32_t command);

inline constexpr int kUGIProcesses = 16;
inline constexpr int kUGIInputs = 4;

// Kind-flag bits of in-game objects.
inline constexpr uint8_t UGI_KF_OVERLAYADDED = 0x02;
inline constexpr uint8_t UGI_KF_REFRESH = 0x04;
inline constexpr int UGI_KF_INDEXSHIFT = 5;  // bits 5-7: overlay flag index
// Scroll lists keep their orientation in bit 0 of the kind flags.
inline constexpr uint8_t UGI_KF_VERTICAL = 0x01;

// In-game item type 13: a bevelled panel background.
inline constexpr uint8_t UGP_PANELBG = 13;
// Pixel value of the panel fill on the 8-bit panel surfaces.
inline constexpr uint32_t UGP_PANELFILL = 254;
inline constexpr uint32_t UGP_WHITE = 0xFFFFFFFF;
inline constexpr uint32_t UGP_YELLOW = 0xFFFFFF50;
inline constexpr uint32_t UGP_RED = 0xFFFF0000;
inline constexpr uint32_t UGP_BLACK = 0xFF000000;
inline constexpr int32_t UGP_SCROLLITEM = 1000;  // identifier of a scroll list's inner group

// Sound effects of bank slot 2 the manager plays.
inline constexpr int32_t UGI_SFX_FOCUS = 2;
inline constexpr int32_t UGI_SFX_PRESS = 3;
inline constexpr int32_t UGI_SFX_CANCEL = 4;

// ---- processes and input handlers ---------------------------------------------

// Clears both menus, focuses and depths and the whole process table.
void UGIInit();
// Runs once per frame on the main thread: the network link-lost step, one
// menu command to the input handlers, then the processes of the working
// copy (a process removed during the walk is not called; one added during
// the walk first runs next frame).
void UGIRunProcesses();
// Adds a process unless the pair is queued or 16 are; silent either way.
// Safe from the secondary timer thread.
void UGIAddProcess(UGIProcess operation, intptr_t argument);
// Removes every slot holding exactly that pair.
void UGIRemoveProcess(UGIProcess operation, intptr_t argument);
// Removes every slot holding that operation, whatever its argument.
void UGIRemoveProcessFn(UGIProcess operation);
// Drops every process and every input handler at once.
void UGIClearProcesses();
// The handler goes into the first free of 4 slots unless already there.
void UGIAddInput(UGIInputHandler handler);
// Removes the handler; the later ones move down (the list stays packed).
void UGIRemoveInput(UGIInputHandler handler);
// The standard input handler: home codes 0-18, away codes 20-42 (its
// directions as 20-23). Returns 0.
int32_t UGIMenuInput(uint32_t command);

// Back to the state before any match (the match-wide reset calls it): no
// process, handler, menu or focus. Menus are forgotten, not freed.
void UGIResetState();

// ---- menus and focus ------------------------------------------------------------

// A new "main menu" block whose level 0 holds the array (group, state 2,
// flags 3); the home depth becomes 0. Not made active. Null when short of
// memory.
MainMenu* UGICreateMenu(GUIObject* objects, int32_t count);
// Makes the menu the side's menu and the focus its focus (state 4). When
// the menu is the side's current one, the previous focus goes back to
// state 2 first. Nothing is redrawn.
void UGISetHomeMenu(MainMenu* menu, GUIObject* focus);
void UGISetAwayMenu(MainMenu* menu, GUIObject* focus);
// Store the menu; the focus is cleared when the menu changes.
void UGISetHomeMenuOnly(MainMenu* menu);
void UGISetAwayMenuOnly(MainMenu* menu);
MainMenu* UGIGetHomeMenu();
MainMenu* UGIGetAwayMenu();
GUIObject* UGIGetHomeFocus();
GUIObject* UGIGetAwayFocus();
// Open levels (depth + 1).
int32_t UGIGetHomeDepth();
int32_t UGIGetAwayDepth();
// Free the side's menu (with every panel and overlay it holds) and clear
// menu and focus.
void UGICloseHomeMenu();
void UGICloseAwayMenu();
// The new focus after a direction (0 up, 1 right, 2 down, 3 left), or the
// object itself when nothing lies that way or the object consumed the
// direction. Null for a null object.
GUIObject* UGIMoveFocus(GUIObject* object, int32_t direction);
// Codes 12 and 13 to the object's handlers; redrawn on a zero result.
int32_t UGIPress(GUIObject* object);
int32_t UGIRelease(GUIObject* object);
// The code (as a signed byte) to the behaviour and then the callback; the
// callback's result, or the behaviour's without one. No redraw.
int32_t UGIPassButton(GUIObject* object, int32_t code);
// The code to both handlers, ORed; redrawn on a zero result.
int32_t UGIPassEvent(GUIObject* object, int32_t code);
int32_t UGIPassCommand(GUIObject* object, int32_t code);

// ---- drawing and freeing ----------------------------------------------------------

// Redraws one visible object's own items into its panel and refreshes the
// panel's overlay (adds it the first time for a panel).
void UGIDrawTree(GUIObject* object);
// Redraws a run of siblings (with their children) into the panel of the
// first one's nearest surface owner and refreshes that overlay.
void UGIDrawObjects(GUIObject* objects, int32_t count);
// Draws the side's open levels; nothing without a menu.
void UGIRedrawHomeMenu();
void UGIRedrawAwayMenu();
void UGIDrawMenuAt(GUIObject* objects, int32_t count);
// Every panel of the tree drawn whole into its surface, its overlay added
// at (x + its x, y + its y) or refreshed.
void UGIDrawMenu(GUIObject* objects, int32_t count, int32_t x, int32_t y);
// Visible objects and their children drawn into the current window.
void UGIDrawList(GUIObject* objects, int32_t count, int32_t x, int32_t y);
// One object's own items (see UGIDrawTree); offset: x, y of its parent.
void UGIDrawObject(GUIObject* object, const int32_t* offset);
// Adds the object's position to offset (and first its parents', up to the
// nearest surface owner, which is not added).
void UGIParentOffset(const GUIObject* object, int32_t* offset);
// The object or its nearest ancestor with a surface; null when none.
GUIObject* UGIFindSurfacePanel(GUIObject* object);
// Frees the array, everything it owns (children, items, surfaces; their
// overlays are removed) and the array's block; a side's focus inside it is
// cleared first.
void UGIFreeObjects(GUIObject* objects, int32_t count);
void UGISetFlagsTree(GUIObject* objects, int32_t count, int32_t bits, int32_t onlywithitems);
// The flag word DMAddOverlay gets for an overlay flag index 0-7.
uint32_t UGIOverlayFlags(int32_t index);

// ---- in-game draw items (0, or 1 for a null item or a failed initialisation) -----

int32_t UGPInit(GUIDrawItem* item, int32_t type, int32_t statemask, int32_t flags);
// Colours up to 255 are pixel values, larger ones 0xAARRGGBB (no
// translucency). A frame width of 0 or less gives a filled box.
int32_t UGPBox(GUIDrawItem* item, int32_t flags, int32_t width, int32_t height, uint32_t colour, int32_t framewidth,
               int32_t justify);
int32_t UGPPanelBg(GUIDrawItem* item, int32_t flags, int32_t width, int32_t height, int32_t dark, int32_t justify);
int32_t UGPShape(GUIDrawItem* item, int32_t flags, uint8_t* shape, int32_t fade, int32_t justify);
// The window is owned by the item from now on.
int32_t UGPShape2(GUIDrawItem* item, int32_t flags, WIND* window, int32_t fade, int32_t justify);
int32_t UGPText(GUIDrawItem* item, int32_t flags, const char* text, int32_t font, uint32_t colour, int32_t justify,
                int32_t wrapwidth, int32_t wrapheight);
// 0, 1, 2 or 3 decimals: the value is a count of tenths, hundredths or
// thousandths.
int32_t UGPNumber(GUIDrawItem* item, int32_t flags, int32_t value, int32_t decimals, int32_t font, uint32_t colour,
                  int32_t justify, int32_t wrapwidth, int32_t wrapheight);
// Fewer than 20 points (x, y pairs relative to the item, not owned).
int32_t UGPPoly(GUIDrawItem* item, int32_t flags, uint32_t colour, int32_t count, const int32_t* points);
// Draws each item whose mask has bit 0x01 or shares a bit with state, then
// its children at its position. The OR of the results; 1 for no items.
int32_t UGPDrawList(int32_t x, int32_t y, GUIDrawItem* items, int32_t count, int32_t state);
void UGPFree(GUIDrawItem* item);
void UGPFreeList(GUIDrawItem* items, int32_t count);
void UGPJustify(int32_t* x, int32_t* y, int32_t width, int32_t height, int32_t justify);
int32_t UGPFindByType(const GUIDrawItem* items, int32_t count, int32_t type, int32_t n);
int32_t UGPNoOp();

// ---- widgets (0, or nonzero when the object or a block is missing) --------------

// A static panel (kind 2, state 2, flags visible, refresh overlay) with a
// cleared item array of itemcount; with width and height positive, its
// 8-bit surface of that size.
int32_t UGPCreatePanel(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t itemcount);
int32_t UGPCreatePanel2(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t itemcount);
// A box and the text in white, yellow and red for states 2, 4 and 8.
int32_t UGPCreateTextButton(GUIObject* object, const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                            GUIHandler callback);
void UGPTextButtonSetText(GUIObject* button, const char* text);
int32_t UGPCreatePoly(GUIObject* object, const int32_t* points, int32_t count, int32_t x, int32_t y, int32_t width,
                      int32_t height, GUIHandler callback);
// Kind data: ptr[0] choices, word[0] count, word[1] current, word[2] width,
// word[3] height, handler the change callback.
int32_t UGPCreateSelector(GUIObject* object, const char* const* choices, int32_t count, int32_t current, int32_t x,
                          int32_t y, int32_t width, int32_t height, GUIHandler change);
int32_t UGPSelectorSet(GUIObject* selector, int32_t index);
int32_t UGPSelectorEvent(GUIObject* selector, int32_t code);
void UGPSetArrowColours(GUIObject* selector, int32_t leftlit, int32_t rightlit);
// Kind data: word[0] vertical, word[1] track length, word[2] maximum,
// word[3] value, word[4] width, word[5] height; the fill is item 2.
int32_t UGPCreateBar(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t maximum,
                     int32_t value, int32_t fillflags);
void UGPBarSetValue(GUIObject* bar, int32_t value);
// Rows are the caller's array (usually text buttons), owned by the list
// from now on. Orientation bit 8 (SCROLLLIST_VERTICAL) makes it vertical.
// Kind data: word[0] visible, word[1] rows, word[2] largest first row,
// word[3] first, word[4] width, word[5] height.
int32_t UGPCreateScrollList(GUIObject* list, GUIObject* rows, int32_t count, int32_t x, int32_t y, int32_t width,
                            int32_t height, int32_t orientation, int32_t visible, GUIHandler callback);
int32_t UGPScrollTo(GUIObject* list, int32_t first, int32_t redraw);
int32_t UGPScrollRowEvent(GUIObject* row, int32_t code);
