// The arena scoreboard: a model hanging above centre ice whose face is a
// shape drawn at run time. The face shows the clock, the period, both
// scores, both teams' shots and four penalty clocks in digit shapes, and an
// animation area where the pictures of one of eight banks play in turn
// (crowd prompts, the arena's own animation, a team flag). Only numbers
// that changed are drawn again; the animation advances on the scene time.
//
// Content ("arena.viv", loaded per arena number a while the archive is
// current): the model "score_%02d" (named point "TOP", parts "CABLE"
// (optional) and "OUTSIDE", material "SCOR" whose shape is the face), the
// shape file "score_%02d.fsh" with the digits "NUM0".."NUM9", the banks
// "anim_%02d", "flag_%02d" (bank 1, by SBLoadFlag), "animzeb", "animdru",
// "clap", "goal", "louder", "noise". Hot spot i of the face is the top-left
// corner of field i; (0, 0), or a hot spot the shape lacks, is a field the
// board does not have. The arena's own shape file may hold "TIME", a second
// clock whose hot spots 0 and 1 are the clock and the period.
//
// SBSetInfo, SBAnimation and SBDraw are declared in arena/present.h (the
// game flow's view), SBLoadFlag in arena/sceneparts.h. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/object.h"
#include "graphics/windows.h"

// The record the game flow fills: sixteen bytes in this order.
struct ScoreboardInfo {
  uint8_t homegoals;
  uint8_t awaygoals;
  uint8_t homeshots;
  uint8_t awayshots;
  uint8_t minutes;
  uint8_t seconds;
  uint8_t tenths;      // not shown
  uint8_t period;      // 0-based, 3 for overtime
  uint8_t penaltyminutes[4];  // home first, away first, home second, away second
  uint8_t penaltyseconds[4];
};
static_assert(sizeof(ScoreboardInfo) == 16);
static_assert(offsetof(ScoreboardInfo, period) == 7);
static_assert(offsetof(ScoreboardInfo, penaltyminutes) == 8);
static_assert(offsetof(ScoreboardInfo, penaltyseconds) == 12);

inline constexpr int32_t SB_BANKS = 8;
inline constexpr int32_t SB_FLAGBANK = 1;
inline constexpr int32_t SB_FLAGS = 46;       // "flag_00".."flag_45"
inline constexpr int32_t SB_FIELDS = 13;      // hot spots 0-12 of the face
inline constexpr int32_t SB_ANIMFIELD = 12;
inline constexpr int32_t SB_DIGITSTEP = 5;    // pixels from a tens digit to its units digit
inline constexpr int32_t SB_SECONDSOFFSET = 12;
inline constexpr uint8_t SB_NONE = 255;       // no value drawn yet

// Field numbers of the face.
inline constexpr int32_t SBF_CLOCK = 0, SBF_PERIOD = 1, SBF_HOMEGOALS = 2, SBF_AWAYGOALS = 3;
inline constexpr int32_t SBF_PENALTY = 4;  // 4-7
inline constexpr int32_t SBF_HOMESHOTS = 8, SBF_AWAYSHOTS = 9;

struct ScoreboardSpots {
  int32_t x[SB_FIELDS] = {};
  int32_t y[SB_FIELDS] = {};
  uint8_t present[SB_FIELDS] = {};
};

struct ScoreboardState {
  int32_t loaded = 0;
  int32_t backend = 0;
  int32_t page = -1;                 // texture page "score"
  OriHeader* model = nullptr;
  OriInstance* instance = nullptr;
  uint8_t* shapes = nullptr;         // "score_%02d.fsh" (owned by the page)
  uint8_t* banks[SB_BANKS] = {};
  uint8_t* digits[10] = {};
  uint8_t* face = nullptr;           // the "SCOR" material's shape
  WIND* facewindow = nullptr;
  ScoreboardSpots spots;
  uint8_t* clock = nullptr;          // the arena's "TIME" shape, or none
  WIND* clockwindow = nullptr;
  ScoreboardSpots clockspots;        // fields 0 and 1 only
  int32_t cable = -1, outside = -1;  // parts
  float top = 0.0f;                  // y of the named point "TOP"
  // The last values drawn (SB_NONE: none yet).
  uint8_t lastminutes = SB_NONE, lastseconds = SB_NONE, lastperiod = SB_NONE;
  uint8_t lastgoals[2] = {SB_NONE, SB_NONE};
  uint8_t lastshots[2] = {SB_NONE, SB_NONE};
  uint8_t lastpenmin[4] = {SB_NONE, SB_NONE, SB_NONE, SB_NONE};
  uint8_t lastpensec[4] = {SB_NONE, SB_NONE, SB_NONE, SB_NONE};
  ScoreboardInfo info{};
  int32_t bank = 0;
  int32_t interval = 8;
  int32_t nexttime = -1;             // -1: the next frame at once
  int32_t frame = 1;                 // picture index, shared by every bank
  int32_t scenetime = 0;
  // What the arena hands over: its shape file (for "TIME"), its texture
  // page and palette range.
  uint8_t* arenashapes = nullptr;
  int32_t arenapage = -1;
  int32_t arenarange = -1;
  int32_t blits = 0;                 // pictures blitted so far (digits and frames)
};
extern ScoreboardState scoreboard;

// The arena's shape file, texture page and palette range, before SBLoad.
void SBSetArena(uint8_t* arenashapes, int32_t arenapage, int32_t range);
// Loads the board of arena a from the current archive; 1 when the model
// and its face are there (else nothing stays loaded).
int32_t SBLoad(int32_t arena);
void SBFree();
// The casing's and the cable's flat colours again, once the palette is
// final (from the arena's ARENAFinishColours).
void SBFinishColours();
// Bank 0-7 and the frame interval (scene-time units); the next frame comes
// at once. Any other bank is ignored.
void SBSetAnim(int32_t bank, int32_t interval);
void SBSetTime(int32_t scenetime);
void SBUpdate(const ScoreboardInfo& info);
// A number of n digits (2, or 1) at the field's hot spot plus the x offset,
// on the face or on the arena's clock.
void SBDrawNumber(int32_t value, int32_t field, int32_t offset, int32_t digits);
void SBDrawTimeNumber(int32_t value, int32_t field, int32_t offset, int32_t digits);
// Advances the shared picture index for a bank of count pictures and
// answers the picture to show (-1: none).
int32_t SBNextFrame(int32_t* frame, int32_t count);
// Reads up to `fields` hot spots of a shape of the shape file; a hot spot
// the list lacks or at (0, 0) is absent. The list ends at the next
// attachment, record or the end of the file's block.
void SBReadSpots(uint8_t* file, uint8_t* shape, int32_t fields, ScoreboardSpots* out);
void SBResetState();
