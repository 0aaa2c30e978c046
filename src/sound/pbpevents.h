// The play-by-play events (sound/commentary.h `PBPEvent`): the match's
// reports turned into commentary events, the rink classifiers that give
// them their location codes, and the small memory the reports keep.
//
// Rink frame: the classifiers work in x' = x + 2040 (0..4080 across) and
// z' = 4800 - z (0..9600 along; goal lines at 528 and 9072, blue lines at
// 3388 and 6212). For direction d the far end is z' < 3388 when d = 1 and
// z' > 6212 when d = 0; the own end is the other end, the neutral zone lies
// between the blue lines (inclusive). Frame coordinates are clamped to
// +-2^28 so that differences and products never overflow.
//
// Random draws come from the commentary's own generator (spchrandom), never
// from the match's, so a report never moves a match draw.
//
// Main thread only (the match tick).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "sound/commentary.h"

namespace db {
struct DressedPlayer;
}

// Location codes the classifiers give.
inline constexpr int32_t kPbpCentreBand = 1;
inline constexpr int32_t kPbpCentreCircle = 2;
inline constexpr int32_t kPbpFarBlue = 4;
inline constexpr int32_t kPbpFarCircle = 8;
inline constexpr int32_t kPbpOwnBlue = 16;
inline constexpr int32_t kPbpCrease = 32;
inline constexpr int32_t kPbpOwnEnd = 128;
inline constexpr int32_t kPbpCorner = 256;
inline constexpr int32_t kPbpNeutral = 512;
inline constexpr int32_t kPbpSlot = 1024;
inline constexpr int32_t kPbpSideLane = 2048;
inline constexpr int32_t kPbpBehindNet = 4096;
inline constexpr int32_t kPbpBesideNet = 8192;
inline constexpr int32_t kPbpFarEnd = 0x4000;
inline constexpr int32_t kPbpShotFarEnd = 0x10000;
inline constexpr int32_t kPbpShotCircleA = 0x20000;
inline constexpr int32_t kPbpShotCircleB = 0x40000;
inline constexpr int32_t kPbpShotCrease = 0x80000;
inline constexpr int32_t kPbpMovedIn = 0x100000;

inline constexpr int32_t kPbpRegions = 13;
inline constexpr int32_t kPbpPassMemoryTicks = 150;
inline constexpr int32_t kPbpCarrierTicks = 140;
inline constexpr int32_t kPbpCarrierDistance = 768;

// The rink frame of a rink coordinate (clamped, see above).
int32_t PBPFrameX(int32_t x);
int32_t PBPFrameZ(int32_t z);

// 1 when the frame point lies in one of the region's quadrilaterals (edges
// included); 0 for a region outside 0..12.
int32_t PBPInRegion(int32_t region, int32_t xf, int32_t zf);
// The location code of a frame point for a team attacking direction d
// (any non-zero d counts as 1).
int32_t PBPZoneSpot(int32_t d, int32_t xf, int32_t zf);
// The location code of a shot from the rink point (x, z).
int32_t PBPShotSpot(int32_t d, int32_t x, int32_t z);
// The location code of a contact at the rink point (x, z): 2, 4 or 8.
int32_t PBPContactSpot(int32_t x, int32_t z);

// A pass classified: its location, direction and distance class, and the
// pass code as rewritten.
struct PbpPassClass {
  int32_t location, direction, distance, code;
};
PbpPassClass PBPClassifyPass(int32_t d, int32_t passerx, int32_t passerz, int32_t receiverx, int32_t receiverz,
                             int32_t passcode);

// What the carrier tracker answers.
struct PbpCarrierReport {
  bool reported;
  int32_t previous, location, direction, value16, repeat;
};
// Tracks the puck carrier (given by his line-up record) at the rink point
// (x, z) at tick now.
PbpCarrierReport PBPTrackCarrier(int32_t d, const db::DressedPlayer* player, int32_t x, int32_t z, uint32_t now);

// The memory the reports keep (one match: PBPInit resets it).
struct PbpEventState {
  std::array<int32_t, 2> teams{0, 1};  // the team name samples, refreshed every call
  int32_t lastcode = -1;
  int32_t started = 0;
  int32_t k = 2;                       // the last context value K
  uint32_t passdeadline = 0;
  int32_t lastpasser = -2;
  // The carrier memory.
  const db::DressedPlayer* carrier = nullptr;
  int32_t carrierlocation = 0;
  uint32_t carrierchange = 0;
  int32_t carriercount = 0;
  int32_t carrierrepeat = 0;
  std::array<std::array<int32_t, 2>, 21> carrierpoints{};  // (x', z') by location bit
  // The time calls.
  int32_t lastband = 0;
  int32_t playerband = 0;
  // The sequence of codes 35 to 38.
  int32_t sequence = 0;
  int32_t seqteam = -1, seqother = -1, seqa = -1, seqb = -1;
};
const PbpEventState& PBPEventState();
void PBPEventReset();

// The handling of a report once PBPEvent has found the commentary loaded,
// enabled and the sound driver open (tests call it directly).
void PBPEventHandle(uint32_t code, std::initializer_list<PBPArg> args);
