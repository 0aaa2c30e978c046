// Loading the animation banks and the tables derived from them.
//
// At match set-up every category's bank is loaded from "ANIMS.VIV" in a fixed
// order ("refambi" before "refcalls", "fight" after them, "cup" last), and
// per animation the loader derives: the information record AnimInfo (steps,
// nominal speed, turn, mean direction, kind), the cue frame, the contact
// frames and largest step of falls and interference, and for the 46 goalie
// save records the catch frame and catch point. The property table then
// gives each animation its motion category, callback class and kind. The
// named skeleton points are resolved once in the skeleton of player model 0.
//
// Loading is all or nothing: a bank that cannot be read or is refused by its
// checks (ai/animbank.h), or a named point the skeleton lacks, frees every
// bank of the load and leaves the tables cleared, with a message for the
// caller (ANLLoadError). "cup", loaded on demand, fails alone: the other
// banks stay as they were.
//
// Callers of the match engine name some AnimInfo values their own way; the
// ANInfo* accessors at the end give them by animation id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ai/animbank.h"
#include "ai/animtables.h"

struct Skeleton;

#pragma pack(push, 1)
// Information about one animation (20 bytes per global index).
struct AnimInfo {
  float summedstep;     // sum of the steps of all frames
  float nominalspeed;   // step of frame 0 (skate 44: frame 1)
  float laststep;       // step of the last frame
  float meandirection;  // 16-bit angle of the summed displacement, from the start heading
  uint16_t summedturn;  // sum of the turns, 16-bit angle
  uint8_t kind;         // from the property table
  uint8_t soundclass;   // from the property table
};
#pragma pack(pop)
static_assert(sizeof(AnimInfo) == 20);
static_assert(offsetof(AnimInfo, meandirection) == 12);
static_assert(offsetof(AnimInfo, summedturn) == 16);
static_assert(offsetof(AnimInfo, kind) == 18);
static_assert(offsetof(AnimInfo, soundclass) == 19);

inline constexpr int32_t kFallEntries = 44;
inline constexpr int32_t kInterferEntries = 41;
inline constexpr uint8_t kCueFrameUnset = 255;

// Catch data of one save record and of each group.
struct SaveCatchRecord {
  uint8_t frame;       // catch frame
  float framef;        // the same as a float
  float point[3];      // catch point, goalie at the origin facing +z, unmirrored
};
struct SaveCatchData {
  std::array<SaveCatchRecord, kSaveRecords> records;
  std::array<int32_t, kSaveGroups> latestframe;  // largest catch frame per group (-1: none)
};

// ---- the tables (valid while the banks are loaded) --------------------------------

// Bank of each category (null when not loaded), base index, entry count of
// each loaded bank.
extern std::array<AnimBank*, kAnimCategories> AnimCategoryTable;
extern std::array<int32_t, kAnimCategories> AnimCategoryBase;
extern std::array<int32_t, kAnimCategories> AnimBankCount;
extern std::array<AnimInfo, kAnimGlobalCount> AnimInfoTable;
extern std::array<uint8_t, kAnimGlobalCount> AnimCueFrame;
extern std::array<uint8_t, kFallEntries> FallContactFrame;
extern std::array<uint8_t, kInterferEntries> InterferContactFrame;
extern std::array<float, kFallEntries> FallMaxStep;
// The save records with the index the loader wrote, and their catch data.
extern std::array<SaveAnimRecord, kSaveRecords> SaveCandidates;
extern SaveCatchData SaveCatchTable;
// Point index of each named point (kAnimPointNames order), -1 until resolved.
extern std::array<int32_t, kAnimNamedPoints> AnimNamedPoint;

// ---- loading -------------------------------------------------------------------

// Loads every category from the archive at archivepath (made current for the
// load, none current afterwards) for the given skeleton, and builds the
// tables. Returns 1, or 0 with nothing loaded and the reason in
// ANLLoadError. The archive path is kept for ANLLoadCupFrom.
int32_t ANLLoadFrom(const Skeleton* skeleton, const char* archivepath);
// Loads "cup" when it is not loaded yet, from the archive of the last load.
// Returns 1 (also when it already was loaded), or 0 with the reason; the
// other banks are left as they were.
int32_t ANLLoadCupFrom(const char* archivepath);
// ANLLoadFrom on the installed "ANIMS.VIV" (found through the resource-file
// table) for the given skeleton: what ANLLoadAll does with the skeleton of
// player model 0, without ending the program on failure.
int32_t ANLLoadInstalled(const Skeleton* skeleton);
// Frees every loaded bank, clears its slot and the derived tables.
void ANLFreeBanks();
// The reason of the last failed load ("" after a good one).
const char* ANLLoadError();
// Whether the category's bank is loaded.
bool ANLCategoryLoaded(int32_t category);

// The steps of the load, exposed for tests and the generator's checks.
// Processes entries 0 .. entries - 1 of a loaded category: a non-looping
// entry gains the hold flag, then ANLComputeInfo.
void ANLLoadEntries(int32_t category);
// Derives AnimInfo, the cue frame and (falls, interference) the contact
// frames and largest step of one entry.
void ANLComputeInfo(const AnimDesc* entry, int32_t category, int32_t index);
// Applies the property rows in order; the first row of an id wins, rows of
// categories not loaded are skipped.
void ANLApplyProps(std::span<const AnimPropRow> rows);
// Numbers the save records and computes their catch frames and points;
// needs "g_saves" and "g_buterf".
void ANLBuildSaveTable();

// ---- by animation id ---------------------------------------------------------------

// The loaded descriptor of an id; null when its category is not loaded or
// the entry lies beyond the category's entries.
AnimDesc* ANDescriptor(int32_t id);
// AnimInfo of an id; null as for ANDescriptor.
const AnimInfo* ANInfo(int32_t id);

// The values as the match engine's callers name them (0 for an id without
// a loaded descriptor):
// "nominal speed": the nominal speed.
float ANInfoNominalSpeed(int32_t id);
// "second speed value": the largest step of a fall ("pl_fall"), else the
// last step.
float ANInfoSecondSpeed(int32_t id);
// "own turn": the summed turn.
uint16_t ANInfoOwnTurn(int32_t id);
// "listed start frame": the contact frame of a fall or an interference
// animation, 0 for any other.
int32_t ANInfoStartFrame(int32_t id);
// "motion category" 43-46 and 55, and "kind" 23: the kind byte.
uint8_t ANInfoKind(int32_t id);
// "cut frame": the cue frame.
int32_t ANInfoCutFrame(int32_t id);
