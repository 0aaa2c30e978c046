// The heads-up display of a match (prefix OV): score clocks, power-play
// box, line bars, banners, text tags, line-up and summary pages, the intro
// card, the fight meters and the message box. Each is a small 8-bit bitmap
// shown over the view as a display-manager overlay (graphics/overlays.h).
//
//   overlays.cpp      the five slots, the request queue, OVUpdate, panels
//   overlaykinds.cpp  the kind table and every kind's handler
//   fightmeter.cpp    the two fight meters (kinds 25 and 26)
//   statcards.cpp     the stat cards (kinds 19 and 27; arena/statcards.h)
//   hudtexts.cpp      the texts the kinds use, their declared arguments and
//                     the checked formatter (shared with zebor-mkdata)
//
// Game code never draws the overlays itself: it posts a request code
// (OVRequest) and the game flow calls OVUpdate once per game tick, which
// ages the timed overlays, redraws the clock-like ones and carries out the
// queue. The entry points the game flow already calls (OVInit, OVFree,
// OVUpdate, OVRequest, OVFightMeterHit, OVSummaryPageCount,
// OVShowSummaryPage) are declared in arena/present.h; OVFree is OVShutdown
// and OVShowSummaryPage is OVSetSummaryPage.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "arena/present.h"

struct WIND;

inline constexpr int kOVSlots = 5;
inline constexpr int kOVQueueSize = 10;
inline constexpr int kOVKinds = 29;
inline constexpr uint32_t kOVAllocFlags = 768;
inline constexpr uint8_t kOVTransparent = 255;
inline constexpr uint8_t kOVShadow = 254;

struct OverlaySlot {
  WIND* bitmap = nullptr;   // the overlay's 8-bit window, none when empty
  int16_t ticksleft = 0;    // timer ticks until cleared; 0 = until replaced
  uint8_t refreshmode = 0;  // 0 none, 1-6 periodic redraw (OVUpdate)
  int16_t x = 0, y = 0;
  int32_t lastrefresh = 0;  // timer tick of the last periodic redraw
  int8_t kind = -1;         // the kind the bitmap holds
};

// Called at the end of a match: every slot killed, the manager disabled.
void OVShutdown();
// Pause and resume the manager; while disabled OVUpdate does nothing and
// the overlays stay on screen as they are.
void OVDisable();
void OVEnable();
// The page the next request 43 shows.
void OVSetSummaryPage(int page);

// Bevelled panels painted into the current window (any depth): a grey
// gradient from mid grey toward white (light) or from black (dark), framed
// by two-pixel bands.
void OVPanelLight(int32_t x, int32_t y, int32_t w, int32_t h);
void OVPanelDark(int32_t x, int32_t y, int32_t w, int32_t h);

// Fight meters. Fighters are match objects 0-11 (-1 none). Start opens the
// left meter for the first fighter and the right one for the second; a hit
// makes the fighter's bar flash; end takes both down; reset re-runs both
// meters' last frames after the game flow restored its state.
void OVFightMeterStart(int fighter);
void OVFightMeterEnd();
void OVFightMeterReset();

// The kind table: place and size on the 640 x 480 screen; width 0 for the
// kind numbers not used.
struct OverlayKind {
  int16_t x, y, w, h;
};
const OverlayKind& OVKindOf(int kind);
// Runs the kind's handler on the bitmap (selected and restored around the
// call) with the request's arguments.
void OVDrawKind(WIND* bitmap, int kind, int a, int b);

// Where the kinds' shapes come from: the common overlay shape file and the
// home and away teams' logo files (none: the shapes are left out). The
// game flow loads them and hands them over before the first request.
void OVSetShapeFiles(uint8_t* common, uint8_t* home, uint8_t* away);
// The tags the kinds look up in the common file and in a team's logo file.
std::span<const char* const> OVCommonShapeTags();
std::span<const char* const> OVTeamShapeTags();
// The logo file of a side (0 home, 1 away) as handed over, null when none
// (or for another side).
uint8_t* OVTeamShapeFile(int side);

// Texts of the kinds, computed the way the handlers draw them.
// The clock: "m:ss" with a minute or more left, else "s.t" in tenths, with
// "0.1" for the last two sixteenths of the final second.
std::string OVClockText(int secondsleft, int sixteenths);
// Line bar width (0-88) for an average energy of 0-4096, and its colour.
int32_t OVLineBarWidth(int32_t energy);
uint32_t OVLineBarColour(int32_t width);
// The line bar's unit text number for a unit 0-7.
int OVUnitText(int unit);
// Fight meter: percentage 0-100 of strength against start (0 for a start
// of 0), bar colour by strength, and the red part's width.
int32_t OVMeterPercent(int32_t strength, int32_t start);
uint32_t OVMeterColour(int32_t strength);
int32_t OVMeterRedWidth(int32_t shownpercent, int32_t percent, int32_t counter);

// Tests: the slots and the queue as they stand, the fight meters' state,
// and the reset of the whole display (queue emptied, meters and summary
// page cleared, manager disabled; the slots are forgotten, not freed: the
// match-wide reset calls it beside the memory manager's reset).
const OverlaySlot& OVSlot(int slot);
int OVQueueCount();
int OVQueueCode(int index);
bool OVEnabled();
struct OVMeterSide {
  int32_t start, shown, counter;
};
OVMeterSide OVMeterState(int side);
int OVFighter(int side);
int OVSummaryPage();
void OVResetState();

// Internal to the display: the meter handler (fightmeter.cpp) and the
// manager's slot lookup the handlers use.
void OVDrawMeter(WIND* bitmap, int side);
void OVMeterResetState();
