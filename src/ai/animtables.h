// The animation tables built into the program: the 16 categories, the
// property table that gives each animation its motion category, callback
// class and kind, the goalie save list, the skeleton point names the loader
// resolves, and the stride key frames of the locomotion cycles.
//
// Everything here is constexpr data with compile-time checks; the loader
// (ai/animload.h) and the data generator read the same tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// ---- animation ids and categories ---------------------------------------------

// An animation id is category x 256 + entry.
constexpr int32_t ANMakeId(int32_t category, int32_t entry) { return category * 256 + entry; }
constexpr int32_t ANIdCategory(int32_t id) { return (id >> 8) & 0xFF; }
constexpr int32_t ANIdEntry(int32_t id) { return id & 0xFF; }

inline constexpr int32_t kAnimCategories = 16;
inline constexpr int32_t kAnimGlobalCount = 579;

enum : int32_t {
  ANCAT_SKATE = 0,
  ANCAT_PUCKH = 1,
  ANCAT_PL_ACT = 2,
  ANCAT_PL_FALL = 3,
  ANCAT_INTERFER = 4,
  ANCAT_G_SKATE = 5,
  ANCAT_G_PUCK = 6,
  ANCAT_G_SAVES = 7,
  ANCAT_G_BUTERF = 8,
  ANCAT_G_ACTION = 9,
  ANCAT_G_AMBI = 10,
  ANCAT_FIGHT = 11,
  ANCAT_CUP = 12,
  ANCAT_REFSKATE = 13,
  ANCAT_REFCALLS = 14,
  ANCAT_REFAMBI = 15,
};

struct AnimCategory {
  std::string_view bank;  // bank name; the file is bank + ".4da"
  int32_t entries;        // entries the loader processes
  int32_t base;           // global index of entry 0
};

inline constexpr std::array<AnimCategory, kAnimCategories> kAnimCategoryInfo = {{
    {"skate", 71, 0},
    {"puckh", 61, 71},
    {"pl_act", 70, 132},
    {"pl_fall", 44, 202},
    {"interfer", 41, 246},
    {"g_skate", 27, 287},
    {"g_puck", 25, 314},
    {"g_saves", 43, 339},
    {"g_buterf", 22, 382},
    {"g_action", 18, 404},
    {"g_ambi", 29, 422},
    {"fight", 35, 451},
    {"cup", 7, 486},
    {"refskate", 61, 493},
    {"refcalls", 21, 554},
    {"refambi", 4, 575},
}};

constexpr bool categorybasesconsistent() {
  int32_t next = 0;
  for (const AnimCategory& c : kAnimCategoryInfo) {
    if (c.base != next || c.entries < 1 || c.entries > 256) return false;
    next += c.entries;
  }
  return next == kAnimGlobalCount;
}
static_assert(categorybasesconsistent(), "category bases must follow one another up to 579");

// The order ANLLoadAll loads the categories in; "cup" comes last through
// ANLLoadCup.
inline constexpr std::array<int32_t, kAnimCategories> kAnimLoadOrder = {
    ANCAT_SKATE,    ANCAT_PUCKH,    ANCAT_PL_ACT,   ANCAT_PL_FALL,   ANCAT_INTERFER, ANCAT_G_SKATE,
    ANCAT_G_PUCK,   ANCAT_G_SAVES,  ANCAT_G_BUTERF, ANCAT_G_ACTION,  ANCAT_G_AMBI,   ANCAT_REFSKATE,
    ANCAT_REFAMBI,  ANCAT_REFCALLS, ANCAT_FIGHT,    ANCAT_CUP,
};

// Global index of an animation id: its category's base plus its entry; -1
// when the category is out of range or the entry beyond the category's
// entries.
constexpr int32_t ANGlobalIndex(int32_t id) {
  if (id < 0) return -1;
  const int32_t category = ANIdCategory(id);
  const int32_t entry = ANIdEntry(id);
  if ((id >> 16) != 0 || category >= kAnimCategories) return -1;
  const AnimCategory& c = kAnimCategoryInfo[static_cast<size_t>(category)];
  return entry < c.entries ? c.base + entry : -1;
}

// ---- the property table ---------------------------------------------------------

#pragma pack(push, 1)
// One row: animation id, motion category, callback class, sound class, kind.
struct AnimPropRow {
  uint16_t id;
  uint8_t motion;
  uint8_t callback;
  uint8_t sound;
  uint8_t kind;
};
#pragma pack(pop)
static_assert(sizeof(AnimPropRow) == 6);
static_assert(offsetof(AnimPropRow, motion) == 2);
static_assert(offsetof(AnimPropRow, kind) == 5);

inline constexpr int32_t kAnimPropRows = 563;

namespace animtables_detail {

// A run of entries of one category sharing motion category, callback class
// and kind (sound class 0).
struct PropRun {
  uint8_t category, first, last, motion, callback, kind;
};

inline constexpr PropRun kPropRuns[] = {
    // 0 "skate"
    {0, 1, 4, 1, 0, 1}, {0, 5, 6, 5, 0, 5}, {0, 7, 14, 4, 0, 2}, {0, 15, 16, 6, 0, 5},
    {0, 17, 24, 7, 1, 6}, {0, 25, 29, 8, 0, 9}, {0, 30, 33, 9, 0, 11}, {0, 34, 35, 11, 0, 12},
    {0, 36, 39, 10, 0, 13}, {0, 40, 41, 0, 0, 0}, {0, 42, 43, 13, 0, 5}, {0, 44, 45, 15, 2, 15},
    {0, 46, 47, 15, 3, 16}, {0, 48, 49, 13, 3, 17}, {0, 50, 51, 14, 2, 18}, {0, 52, 52, 2, 0, 8},
    {0, 53, 54, 5, 0, 19}, {0, 55, 57, 7, 1, 7}, {0, 58, 60, 8, 0, 10}, {0, 61, 62, 4, 0, 3},
    {0, 63, 64, 6, 0, 19}, {0, 65, 70, 11, 0, 12},
    // 1 "puckh"
    {1, 1, 1, 24, 6, 22}, {1, 2, 4, 16, 6, 22}, {1, 5, 11, 16, 7, 23}, {1, 12, 13, 0, 6, 22},
    {1, 14, 14, 3, 0, 20}, {1, 15, 15, 4, 0, 21}, {1, 16, 16, 19, 8, 24}, {1, 17, 18, 5, 0, 5},
    {1, 19, 19, 1, 0, 1}, {1, 20, 20, 2, 0, 8}, {1, 21, 22, 5, 0, 19}, {1, 23, 25, 8, 0, 9},
    {1, 26, 27, 0, 9, 25}, {1, 28, 29, 24, 9, 25}, {1, 30, 31, 13, 3, 17}, {1, 32, 33, 15, 3, 16},
    {1, 34, 34, 0, 6, 22}, {1, 35, 37, 7, 1, 7}, {1, 38, 39, 11, 0, 12}, {1, 40, 41, 6, 0, 5},
    {1, 42, 43, 12, 0, 5}, {1, 44, 44, 0, 6, 22}, {1, 45, 45, 16, 7, 23}, {1, 46, 47, 16, 9, 23},
    {1, 48, 48, 0, 9, 23}, {1, 49, 51, 0, 9, 25}, {1, 52, 53, 18, 9, 25}, {1, 54, 58, 0, 9, 25},
    {1, 59, 59, 0, 9, 23}, {1, 60, 60, 4, 0, 2},
    // 2 "pl_act"
    {2, 1, 1, 0, 10, 26}, {2, 2, 3, 0, 11, 27}, {2, 4, 6, 25, 12, 28}, {2, 7, 8, 24, 0, 0},
    {2, 9, 14, 24, 32, 0}, {2, 15, 15, 0, 14, 30}, {2, 16, 16, 2, 14, 30}, {2, 17, 20, 0, 14, 30},
    {2, 21, 21, 2, 14, 30}, {2, 22, 24, 0, 14, 30}, {2, 25, 26, 2, 14, 30}, {2, 27, 27, 19, 26, 42},
    {2, 28, 32, 0, 15, 31}, {2, 33, 37, 25, 12, 28}, {2, 38, 38, 0, 0, 0}, {2, 39, 39, 0, 10, 26},
    {2, 40, 41, 0, 16, 32}, {2, 42, 42, 0, 0, 0}, {2, 43, 43, 24, 0, 0}, {2, 44, 45, 24, 53, 0},
    {2, 46, 46, 0, 0, 0}, {2, 47, 48, 5, 0, 4}, {2, 49, 50, 15, 3, 16}, {2, 51, 52, 4, 0, 2},
    {2, 53, 53, 24, 53, 0}, {2, 54, 56, 0, 15, 31}, {2, 57, 57, 0, 0, 0}, {2, 58, 59, 0, 17, 33},
    {2, 60, 61, 0, 18, 34}, {2, 62, 69, 10, 0, 13},
    // 3 "pl_fall"
    {3, 1, 2, 17, 19, 35}, {3, 3, 5, 18, 21, 37}, {3, 6, 6, 17, 20, 36}, {3, 7, 9, 17, 19, 35},
    {3, 10, 12, 17, 20, 36}, {3, 13, 15, 0, 22, 38}, {3, 16, 16, 0, 23, 39}, {3, 17, 17, 0, 22, 38},
    {3, 18, 21, 0, 24, 40}, {3, 22, 25, 0, 25, 41}, {3, 26, 27, 17, 20, 36}, {3, 28, 28, 0, 33, 49},
    {3, 29, 30, 0, 22, 38}, {3, 31, 31, 0, 23, 39}, {3, 32, 37, 18, 21, 37}, {3, 38, 41, 17, 20, 36},
    {3, 42, 43, 0, 25, 41},
    // 4 "interfer"
    {4, 1, 4, 19, 27, 43}, {4, 5, 7, 24, 28, 45}, {4, 8, 10, 24, 28, 44}, {4, 11, 13, 24, 28, 45},
    {4, 14, 15, 0, 28, 44}, {4, 16, 18, 24, 28, 45}, {4, 19, 21, 24, 28, 44}, {4, 22, 28, 24, 29, 46},
    {4, 29, 30, 0, 31, 48}, {4, 31, 35, 0, 0, 0}, {4, 36, 37, 0, 13, 29}, {4, 38, 40, 24, 13, 29},
    // 5 "g_skate"
    {5, 1, 8, 23, 34, 50}, {5, 9, 10, 23, 51, 71}, {5, 11, 15, 22, 35, 51}, {5, 16, 17, 4, 4, 2},
    {5, 18, 18, 8, 5, 9}, {5, 19, 19, 4, 0, 2}, {5, 20, 20, 7, 1, 6}, {5, 21, 21, 4, 0, 3},
    {5, 22, 25, 5, 0, 4}, {5, 26, 26, 0, 0, 0},
    // 6 "g_puck"
    {6, 1, 3, 0, 36, 52}, {6, 4, 10, 23, 6, 22}, {6, 11, 12, 0, 0, 0}, {6, 13, 13, 23, 37, 55},
    {6, 14, 14, 23, 38, 55}, {6, 15, 15, 8, 5, 9}, {6, 16, 16, 19, 8, 24}, {6, 17, 17, 4, 0, 21},
    {6, 18, 18, 7, 1, 6}, {6, 19, 19, 4, 0, 3}, {6, 20, 20, 3, 0, 20}, {6, 21, 21, 22, 0, 1},
    {6, 22, 23, 5, 0, 4}, {6, 24, 24, 21, 39, 55},
    // 7 "g_saves"
    {7, 1, 2, 0, 51, 71}, {7, 3, 6, 20, 51, 71}, {7, 7, 8, 20, 40, 57}, {7, 9, 10, 20, 41, 58},
    {7, 11, 14, 20, 40, 57}, {7, 15, 16, 0, 35, 51}, {7, 17, 35, 20, 40, 57}, {7, 36, 42, 20, 41, 58},
    // 8 "g_buterf"
    {8, 1, 6, 20, 42, 59}, {8, 7, 9, 20, 41, 58}, {8, 10, 10, 20, 51, 71}, {8, 11, 11, 0, 51, 71},
    {8, 12, 12, 23, 37, 55}, {8, 13, 13, 20, 42, 55}, {8, 14, 14, 0, 45, 62}, {8, 15, 15, 0, 51, 71},
    {8, 16, 17, 0, 35, 51}, {8, 18, 18, 21, 39, 55}, {8, 19, 19, 20, 42, 59}, {8, 20, 21, 0, 45, 62},
    // 9 "g_action"
    {9, 1, 1, 0, 51, 71}, {9, 2, 4, 0, 44, 61}, {9, 5, 8, 0, 51, 71}, {9, 9, 10, 22, 35, 51},
    {9, 11, 14, 17, 44, 61}, {9, 15, 17, 17, 46, 63},
    // 10 "g_ambi"
    {10, 1, 14, 0, 36, 52}, {10, 15, 20, 0, 51, 71}, {10, 21, 26, 0, 36, 52}, {10, 27, 28, 0, 51, 71},
    // 11 "fight"
    {11, 1, 2, 30, 52, 76}, {11, 3, 3, 30, 52, 74}, {11, 4, 4, 30, 52, 75}, {11, 5, 6, 30, 52, 74},
    {11, 7, 7, 30, 52, 75}, {11, 8, 10, 30, 52, 74}, {11, 11, 11, 30, 52, 72}, {11, 12, 13, 30, 52, 73},
    {11, 14, 15, 30, 52, 74}, {11, 16, 16, 30, 52, 75}, {11, 17, 18, 30, 52, 74}, {11, 19, 19, 30, 52, 75},
    {11, 20, 22, 30, 52, 73}, {11, 23, 23, 0, 52, 72}, {11, 24, 24, 30, 52, 75}, {11, 25, 26, 30, 52, 77},
    {11, 27, 28, 30, 52, 72}, {11, 29, 30, 30, 52, 75}, {11, 31, 31, 30, 52, 73}, {11, 32, 32, 30, 52, 75},
    {11, 33, 33, 30, 52, 74}, {11, 34, 34, 30, 52, 75},
    // 12 "cup"
    {12, 1, 2, 4, 0, 68}, {12, 3, 4, 26, 0, 69}, {12, 5, 6, 26, 0, 70},
    // 13 "refskate"
    {13, 1, 4, 1, 0, 1}, {13, 5, 8, 5, 0, 4}, {13, 9, 10, 4, 0, 2}, {13, 11, 14, 6, 0, 4},
    {13, 15, 18, 7, 1, 6}, {13, 19, 24, 8, 0, 9}, {13, 25, 32, 9, 0, 11}, {13, 33, 36, 0, 2, 15},
    {13, 37, 40, 0, 3, 16}, {13, 41, 42, 2, 0, 8}, {13, 43, 46, 5, 0, 19}, {13, 47, 48, 7, 1, 7},
    {13, 49, 54, 8, 0, 10}, {13, 55, 56, 4, 0, 3}, {13, 57, 60, 6, 0, 19},
    // 14 "refcalls"
    {14, 1, 20, 27, 47, 64},
    // 15 "refambi"
    {15, 1, 1, 0, 48, 65}, {15, 2, 2, 28, 49, 66}, {15, 3, 3, 19, 50, 67},
};

constexpr size_t proprowcount() {
  size_t n = 0;
  for (const PropRun& r : kPropRuns) n += static_cast<size_t>(r.last - r.first + 1);
  return n;
}

constexpr std::array<AnimPropRow, kAnimPropRows> expandprops() {
  std::array<AnimPropRow, kAnimPropRows> rows{};
  size_t n = 0;
  for (const PropRun& r : kPropRuns) {
    for (int32_t e = r.first; e <= r.last; ++e) {
      rows[n++] = AnimPropRow{static_cast<uint16_t>(ANMakeId(r.category, e)), r.motion, r.callback, 0, r.kind};
    }
  }
  return rows;
}

}  // namespace animtables_detail

static_assert(animtables_detail::proprowcount() == kAnimPropRows, "the property table has 563 rows");

// The property table in its stored order.
inline constexpr std::array<AnimPropRow, kAnimPropRows> AnimPropTable = animtables_detail::expandprops();

constexpr bool proprowsvalid() {
  for (size_t i = 0; i < AnimPropTable.size(); ++i) {
    const AnimPropRow& r = AnimPropTable[i];
    const int32_t entry = ANIdEntry(r.id);
    if (entry == 0 || ANGlobalIndex(r.id) < 0) return false;  // entry 0 never has a row
    for (size_t j = 0; j < i; ++j) {
      if (AnimPropTable[j].id == r.id) return false;
    }
  }
  return true;
}
static_assert(proprowsvalid(), "property rows name loaded entries 1 up, each once");

// The row of an animation id; null when it has none.
const AnimPropRow* ANPropRow(int32_t id);

// ---- goalie saves ---------------------------------------------------------------

inline constexpr int32_t kSaveGroups = 4;
inline constexpr int32_t kSaveRecords = 46;
inline constexpr std::array<uint8_t, kSaveGroups> kSaveGroupSizes = {4, 4, 11, 27};

#pragma pack(push, 1)
// One save record: the animation, its record index (written by the loader)
// and its catch joint (bits 0-4).
struct SaveAnimRecord {
  int16_t id;
  uint8_t index;
  uint8_t joint;
};
#pragma pack(pop)
static_assert(sizeof(SaveAnimRecord) == 4);

namespace animtables_detail {
constexpr SaveAnimRecord saverec(int32_t category, int32_t entry, int32_t joint) {
  return SaveAnimRecord{static_cast<int16_t>(ANMakeId(category, entry)), 0, static_cast<uint8_t>(joint)};
}
}  // namespace animtables_detail

// The 46 save records in table order (the four groups one after another);
// the record index is 0 here and filled in by the loader's copy.
inline constexpr std::array<SaveAnimRecord, kSaveRecords> SaveAnimTable = [] {
  using animtables_detail::saverec;
  constexpr int32_t S = ANCAT_G_SAVES, B = ANCAT_G_BUTERF;
  return std::array<SaveAnimRecord, kSaveRecords>{{
      // group 0
      saverec(S, 7, 1), saverec(S, 9, 4), saverec(S, 11, 0), saverec(S, 13, 1),
      // group 1
      saverec(S, 8, 1), saverec(S, 10, 6), saverec(S, 12, 0), saverec(S, 14, 1),
      // group 2
      saverec(S, 5, 4), saverec(S, 6, 6), saverec(B, 1, 0), saverec(B, 2, 1), saverec(B, 3, 2),
      saverec(B, 4, 1), saverec(B, 5, 2), saverec(B, 6, 0), saverec(B, 9, 0), saverec(B, 7, 9),
      saverec(B, 8, 9),
      // group 3
      saverec(B, 10, 2), saverec(S, 3, 4), saverec(S, 4, 6), saverec(S, 17, 0), saverec(S, 18, 0),
      saverec(S, 19, 0), saverec(S, 20, 1), saverec(S, 21, 2), saverec(S, 22, 2), saverec(S, 23, 2),
      saverec(S, 24, 2), saverec(S, 25, 9), saverec(S, 26, 13), saverec(S, 27, 14), saverec(S, 28, 1),
      saverec(S, 29, 1), saverec(S, 30, 1), saverec(S, 31, 4), saverec(S, 32, 6), saverec(S, 33, 4),
      saverec(S, 34, 6), saverec(S, 35, 8), saverec(S, 36, 4), saverec(S, 37, 6), saverec(S, 38, 0),
      saverec(S, 39, 9), saverec(S, 40, 9),
  }};
}();

// First record of a group (0..3); kSaveRecords for group 4.
constexpr int32_t ANSaveGroupStart(int32_t group) {
  int32_t start = 0;
  for (int32_t g = 0; g < group && g < kSaveGroups; ++g) start += kSaveGroupSizes[static_cast<size_t>(g)];
  return start;
}
static_assert(ANSaveGroupStart(kSaveGroups) == kSaveRecords);

// ---- skeleton points the loader resolves ------------------------------------------

// The named points, in this order: the seven single points, then the 15
// catch joints 0..14.
inline constexpr int32_t kAnimNamedPoints = 22;
inline constexpr std::array<std::string_view, kAnimNamedPoints> kAnimPointNames = {
    "puck",   "stikheel", "origin", "neck",  "rwrist", "lshldr", "rshldr",                      // 0-6
    "rwrist", "lwrist",   "stikheel", "stiktip", "lknee", "lankle", "rknee", "rankle",         // joints 0-7
    "pelvis", "back",     "neck",   "lelbow", "relbow", "lshldr", "rshldr",                     // joints 8-14
};
enum : int32_t {
  ANPT_PUCK = 0,
  ANPT_STIKHEEL = 1,
  ANPT_ORIGIN = 2,
  ANPT_NECK = 3,
  ANPT_RWRIST = 4,
  ANPT_LSHLDR = 5,
  ANPT_RSHLDR = 6,
  ANPT_CATCH0 = 7,  // catch joint j is named point ANPT_CATCH0 + j
};
inline constexpr int32_t kCatchJoints = 15;
// Catch joint 9 stands for the midpoint of the two shoulder points.
inline constexpr int32_t kCatchJointShoulders = 9;

// ---- stride key frames --------------------------------------------------------------

// Key frames of a locomotion cycle in game ticks (frames of period 333): the
// stride phase is 0x4000 at k0, 0x8000 at k1, 0xC000 at k2 and 0 at k3. The
// left skate is planted at phase 0 (k3) and the right one at 0x8000 (k1); the
// pushes end at 0x4000 and 0xC000. A fixed-phase animation has no key frames
// and one phase for every frame.
struct StrideKeys {
  int16_t id;
  std::array<int8_t, 4> keys;  // k0..k3; all -1 for a fixed phase
  uint16_t fixedphase;         // used when keys[0] < 0
};

namespace animtables_detail {
constexpr StrideKeys keyed(int32_t id, int k0, int k1, int k2, int k3) {
  return StrideKeys{static_cast<int16_t>(id),
                    {static_cast<int8_t>(k0), static_cast<int8_t>(k1), static_cast<int8_t>(k2), static_cast<int8_t>(k3)},
                    0};
}
constexpr StrideKeys fixed(int32_t id, uint16_t phase) {
  return StrideKeys{static_cast<int16_t>(id), {-1, -1, -1, -1}, phase};
}
}  // namespace animtables_detail

inline constexpr auto kStrideKeyTable = [] {
  using animtables_detail::fixed;
  using animtables_detail::keyed;
  return std::array{
      // forward strides
      keyed(7, 0, 6, 12, 18),    keyed(8, 2, 9, 15, 22),    keyed(9, 2, 9, 15, 22),
      keyed(10, 0, 5, 10, 15),   keyed(11, 0, 5, 10, 15),   keyed(12, 0, 10, 15, 25),
      keyed(13, 0, 10, 15, 25),  keyed(14, 2, 8, 15, 20),
      // gentle turns (crossovers)
      keyed(15, 0, 4, 9, 14),    keyed(16, 9, 14, 0, 4),
      // glides
      keyed(25, 10, 0, 5, 7),    keyed(58, 11, 0, 5, 7),
      // backward skating and backward turns
      keyed(61, 0, 9, 14, 19),   keyed(62, 5, 13, 23, 33),  keyed(63, 0, 7, 15, 22),
      keyed(64, 15, 24, 29, 9),
      // puck carrying
      keyed(271, 0, 7, 15, 19),  keyed(272, 0, 7, 15, 19),  keyed(296, 0, 4, 9, 14),
      keyed(297, 9, 14, 0, 4),   keyed(316, 0, 5, 10, 15),
      // strides while play is stopped, and the goalie's strides
      keyed(563, 0, 7, 14, 21),  keyed(564, 0, 7, 14, 21),  keyed(1296, 0, 6, 12, 18),
      keyed(1297, 0, 6, 12, 18), keyed(1299, 0, 6, 12, 18),
      // the referee
      keyed(3337, 2, 9, 15, 22), keyed(3338, 2, 9, 15, 22), keyed(3339, 0, 4, 9, 14),
      keyed(3340, 0, 4, 9, 14),  keyed(3341, 9, 14, 0, 4),  keyed(3342, 9, 14, 0, 4),
      // sharp turns: one phase throughout
      fixed(5, 0xE000),    fixed(42, 0xE000),   fixed(54, 0xE000),   fixed(273, 0xE000),
      fixed(277, 0xE000),  fixed(298, 0xE000),  fixed(3333, 0xE000), fixed(3334, 0xE000),
      fixed(6, 0x6000),    fixed(43, 0x6000),   fixed(53, 0x6000),   fixed(274, 0x6000),
      fixed(278, 0x6000),  fixed(299, 0x6000),  fixed(3335, 0x6000), fixed(3336, 0x6000),
  };
}();

constexpr bool stridekeysvalid() {
  for (size_t i = 0; i < kStrideKeyTable.size(); ++i) {
    const StrideKeys& k = kStrideKeyTable[i];
    if (ANGlobalIndex(k.id) < 0) return false;
    for (size_t j = 0; j < i; ++j) {
      if (kStrideKeyTable[j].id == k.id) return false;
    }
    if (k.keys[0] < 0) {
      for (int8_t key : k.keys) {
        if (key != -1) return false;
      }
    } else {
      for (int8_t key : k.keys) {
        if (key < 0) return false;
      }
    }
  }
  return true;
}
static_assert(stridekeysvalid(), "stride rows name animations once, with four keys or none");

// The stride row of an animation; null when it has none.
const StrideKeys* ANStrideKeys(int32_t id);
