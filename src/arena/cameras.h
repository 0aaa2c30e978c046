// The match cameras: smoothed parameter blocks, camera records and their
// twenty modes, the four camera slots with cuts, holds and blends, the
// interactive camera, and the scripted shots read from the camera cut files.
//
// Where each prefix lives (files of src/arena/):
//   CM*        the seven-parameter spring block of every record: camsmooth.cpp
//   CAM*       records, modes, targets and the per-frame update (CAMSetMode,
//              CAMTargetPosition, CAMUpdate, CAMMirror): cameras.cpp
//   CAM*       the four slots and every call the game makes on them
//              (CAMInit, CAMSelect, CAMSetParam, CAMTransition, CAMTick,
//              CAMGetViewParams, backups, CAMInteractive): camslots.cpp;
//              the frame drawing's part of them is declared in sceneparts.h
//   CCD*       the camera cut files, their record table and the runner that
//              plays one cut set on camera 0: camcuts.cpp
//
// Units: rink units (48 per foot), y up, the rink's length along z; angles in
// radians, headings 0 looking along +z and -atan2(dx, dz) for a direction;
// time in timer ticks (1/120 s). All camera arithmetic is 32-bit float in a
// fixed order, so the same inputs give the same views on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// ---- smoothing (camsmooth.cpp) ---------------------------------------------------

inline constexpr int32_t CM_PARAMS = 7;
inline constexpr int32_t CM_EYEX = 0, CM_EYEY = 1, CM_EYEZ = 2;
inline constexpr int32_t CM_PITCH = 3, CM_HEADING = 4, CM_ROLL = 5, CM_FOV = 6;
// Update modes of a parameter: follow through the spring, or snap at once.
inline constexpr uint8_t CM_FOLLOW = 0;
inline constexpr uint8_t CM_SNAP = 4;
inline constexpr uint8_t CM_SPRING = 1;  // the only motion kind

// One smoothed parameter, in this order.
struct CameraParam {
  uint8_t kind = CM_SPRING;
  float current = 0.0f;
  float target = 0.0f;
  float velocity = 0.0f;  // per timer tick
  float damping = 7.0f;
  float stiffness = 0.2f;
  float speedlimit = 0.0f;
};
// Eye x, y, z, pitch, heading, roll and field of view (a half-angle).
struct CameraParamBlock {
  CameraParam parm[CM_PARAMS];
};

// The field of view the last CMUpdateFov handed to the projection; the
// display manager passes it to setviewfov when it selects a window.
extern float camcurrentfov;

// Every parameter at rest on 0 with its spring constants; the field of view
// at pi/6.
void CMInit(CameraParamBlock& block);
// Advances one parameter (index 0-6; others are ignored) by ticks toward
// value: mode 0 follows through the spring (at least one and at most 12
// ticks' worth), mode 4 snaps and stops it, any other mode changes nothing.
// A value that is not a finite number stands for the current target. The
// angles (3-5) turn the short way round.
void CMUpdateParm(CameraParamBlock& block, int32_t ticks, int32_t index, float value, int32_t mode);
void CMUpdatePos(CameraParamBlock& block, int32_t ticks, const float* point, int32_t mode);
// Pitch and heading; the roll is never driven.
void CMUpdateAngles(CameraParamBlock& block, int32_t ticks, float pitch, float heading, int32_t mode);
// The field of view, then its current value becomes camcurrentfov.
void CMUpdateFov(CameraParamBlock& block, int32_t ticks, float fov, int32_t mode);

// ---- records, modes and the per-frame update (cameras.cpp) ---------------------

// Camera targets: -1 none, 0 puck, 1-2 nets, 3 scoreboard, 4 user point,
// 5 ice-resurfacing machine, 6 several (nothing written), 7-8 penalty boxes,
// 9-10 benches, 11-15 centre and circles, 16-19 face-off dots, 20 flag,
// 21 decorations, 22-34 player model n - 22 (12 players and the referee).
using CameraTargetId = int32_t;
inline constexpr CameraTargetId CAMT_NONE = -1;
inline constexpr CameraTargetId CAMT_PUCK = 0;
inline constexpr CameraTargetId CAMT_SCOREBOARD = 3;
inline constexpr CameraTargetId CAMT_USER = 4;
inline constexpr CameraTargetId CAMT_MULTI = 6;
inline constexpr CameraTargetId CAMT_MODEL0 = 22;
inline constexpr CameraTargetId CAMT_LAST = 34;

inline constexpr int32_t CAM_MODES = 20;

// A camera: an in-memory record, always copied whole (no pointers).
struct CameraRecord {
  char name[33] = {};
  uint8_t posmode = 0;
  uint8_t constraintmode = 0;
  uint8_t aimmode = 0;
  uint8_t anglelimitmode = 0;  // 0 none, 1 pitch, 2 heading, 3 both
  uint8_t fovlock = 0;         // 3: desired fov := base every update
  uint8_t updatemode = 0;      // CM_FOLLOW or CM_SNAP
  uint8_t zoommode = 0;        // 0: desired fov := base; 2: kept
  uint8_t transitionstate = 0;  // shown records only (camslots.cpp)
  uint8_t targetcount = 1;
  uint8_t reversed = 0;
  int16_t countdown = 0;
  int16_t blendlength = 0;
  CameraTargetId targets[2] = {CAMT_NONE, CAMT_NONE};
  float targetpoint[3] = {};
  float targetdir[3] = {};
  float currentpos[3] = {};
  float desiredpos[3] = {};
  float offset[3] = {};
  float distance = 0.0f;
  float orbitangle = 0.0f;
  float orbitspeed = 0.0f;  // radians per timer tick
  int32_t orbitticks = 0;
  float boxmin[3] = {};
  float boxmax[3] = {};
  float pitch = 0.0f, heading = 0.0f, roll = 0.0f;
  float desiredpitch = 0.0f, desiredheading = 0.0f;
  float pitchcentre = 0.0f, pitchrange = 0.0f, headingcentre = 0.0f, headingrange = 0.0f;
  float fov = 0.0f;
  float basefov = 0.0f;
  float desiredfov = 0.0f;
  CameraParamBlock block;
};

// Fills the record for mode 0-19 (others change nothing but the reversed
// flag, which every call clears). Fields a mode does not name keep their
// values: the record is usually a copy of the camera shown until now.
void CAMSetMode(CameraRecord& record, int32_t mode);
// The target's position; ids outside -1..34, and player targets without a
// model, give (0, 0, 0); target 6 writes nothing.
void CAMTargetPosition(float* out, CameraTargetId id);
// Advances the record by ticks (0 allowed): target, placement, constraint,
// smoothing, aim, limits, field of view; the smoothed values are copied back.
void CAMUpdate(CameraRecord& record, int32_t ticks);
// Mirrors the set-up end for end (offset, heading centre and range, box).
void CAMMirror(CameraRecord& record);
// The heading and pitch of a viewing direction.
float CAMHeadingOf(float dx, float dz);
float CAMPitchOf(float dx, float dy, float dz);

// ---- slots and control (camslots.cpp) -------------------------------------------

inline constexpr int32_t CAM_SLOTS = 4;
// Transition states of a slot (kept in its shown record).
inline constexpr uint8_t CAMS_IDLE = 0, CAMS_SELECTED = 1, CAMS_HOLD = 2, CAMS_BLEND = 3;

// Parameters CAMSetParam sets on the active slot's edit record.
enum CameraParamId : int32_t {
  PARM_POS_MODE = 1,
  PARM_AIM_MODE = 3,
  PARM_UPDATE_MODE = 6,
  PARM_TARGET_COUNT = 8,
  PARM_TARGET_ID = 9,
  PARM_TARGET_PTR = 12,
  PARM_POSITION = 15,
  PARM_FOV = 29,
};

struct CameraSlot {
  CameraRecord shown;
  CameraRecord pending;
};

// The integer parameters (1, 3, 6, 8, 9); other ids are ignored.
void CAMSetParam(CameraParamId id, int32_t value);
// The point parameters: 15 places the camera at the point (three floats),
// 29 sets the current field of view from one float, 12 has no effect.
// (The declaration with an integer id is in sceneparts.h.)
void CAMSetParam(CameraParamId id, const float* value);
void CAMSetSingleTarget(int32_t slot, CameraTargetId id);
// The fight view of two fighters (objects 0-11) on the main camera, cut in.
void CAMTwoPlayerShot(int32_t a, int32_t b);
// A timed orbit on the slot's edit record: angle (radians) over ticks (below
// 1 count as 1), at radius (below 1: the present horizontal distance).
void CAMStartOrbit(int32_t slot, float angle, int32_t ticks, float radius);
void CAMToggleReverse(int32_t slot);
// One backup record ("Cam Backup" block) around the replay menu: the blend
// back keeps it, the cut back frees it. Restores without a backup do nothing.
void CAMBackup(int32_t slot);
void CAMRestoreBlend(int32_t slot);
void CAMRestoreCut(int32_t slot);
// The replay menu's steering of camera 0: operation 1 orbit (a sideways,
// b up), 6 move the look point (a sideways, b forward), 7 zoom (a).
void CAMInteractive(int32_t operation, int32_t a, int32_t b);
// The shown record's target point (three floats) of a slot.
const float* CAMGetTargetPoint(int32_t slot);

// State read by tests, the target indicator and the cut runner.
CameraSlot& CAMSlot(int32_t slot);  // slot clamped into 0-3
int32_t CAMActiveSlot();
float* CAMUserPoint();
CameraTargetId CAMUserTargetId();
extern uint8_t camanglesnap;
// Whether a backup block is held.
bool CAMHasBackup();

// ---- camera cut files (camcuts.cpp) -----------------------------------------------

inline constexpr int32_t CCD_FILES = 13;
inline constexpr int32_t CCD_MAXRECORDS = 63;
inline constexpr int32_t CCD_KEYWORDS = 22;
inline constexpr int32_t CCD_LINEMAX = 256;
inline constexpr uint8_t CCD_FIXED = 1, CCD_MOVE = 2, CCD_ORBIT = 4;

// A cut record: its fields lie at their stored offsets (32 bytes; the file
// form is little-endian, CCDRecordBytes).
struct CameraCutRecord {
  uint8_t kind;
  uint8_t flags;
  int16_t user[3];
  int16_t first[3];
  int16_t second[3];
  int16_t hold;
  int16_t transition;
  int16_t third;
  int16_t angle;
  int16_t radius;
  int16_t target;
};
static_assert(sizeof(CameraCutRecord) == 32);
static_assert(offsetof(CameraCutRecord, kind) == 0);
static_assert(offsetof(CameraCutRecord, flags) == 1);
static_assert(offsetof(CameraCutRecord, user) == 2);
static_assert(offsetof(CameraCutRecord, first) == 8);
static_assert(offsetof(CameraCutRecord, second) == 14);
static_assert(offsetof(CameraCutRecord, hold) == 20);
static_assert(offsetof(CameraCutRecord, transition) == 22);
static_assert(offsetof(CameraCutRecord, third) == 24);
static_assert(offsetof(CameraCutRecord, angle) == 26);
static_assert(offsetof(CameraCutRecord, radius) == 28);
static_assert(offsetof(CameraCutRecord, target) == 30);

struct CameraCutIndex {
  int16_t first;
  int16_t count;
};
static_assert(sizeof(CameraCutIndex) == 4);

// The base name of cut file n (0-12), null outside; "INTRO0" ... "PENSHOTV".
const char* CCDFileName(int32_t n);
// The keyword of target index 0-21, null outside.
const char* CCDKeyword(int32_t index);
// Reads the 13 cut files "NAME.CCD" from the game directory through the file
// layer into the record table and the index; missing files are skipped
// (index entry {total so far, 0}). Returns 0.
int32_t CCDLoadAll();
// The same from the files' bytes (an empty span: a missing file). Input is
// outside input: long lines are cut, numbers clamped to 16 bits, records
// beyond the table dropped.
void CCDLoadFrom(std::span<const std::span<const uint8_t>> files);
const CameraCutIndex& CCDIndex(int32_t file);  // file clamped into 0-12
const CameraCutRecord& CCDRecord(int32_t n);   // n clamped into 0-62
int32_t CCDRecordCount();
// The stored bytes of record n, little-endian (for tests and tools).
void CCDRecordBytes(const CameraCutRecord& record, uint8_t* out32);
void CCDResetState();

// The cut runner of the game flow: plays cut set n's records one after the
// other on camera 0. Start returns 0 when the set is empty or n is outside
// 0-12. Tick advances by ticks and returns 1 while the set still plays.
int32_t CCDRunnerStart(int32_t set);
int32_t CCDRunnerTick(int32_t ticks);
bool CCDRunnerActive();
// Ends the set playing (if any): the scoreboard and background flags go back
// to what they were before it; the camera stays where the set left it.
void CCDRunnerStop();

// CAMResetState (sceneparts.h) puts the slots, the user point, the backup,
// the cut table and the runner back to the state before any match.
