// Hashes of a finished match's final records: the stored blocks (objects,
// steering, sides, motion, match state, rules word), the statistics part of
// the game block without its event log, and the game event log. Equal runs
// end with equal hashes; golden checks compare each record's hash so that a
// difference names the record.
#pragma once

#include <cstdint>
#include <span>

#include "match/gamestats.h"

struct MatchRecordHashes {
  uint64_t stored = 0;    // the stored match blocks
  uint64_t stats = 0;     // team and player statistics, three stars, the rest of the part
  uint64_t eventlog = 0;  // the game event log (count and records)
  uint64_t all = 0;       // the three above, in that order
};

// 64-bit FNV-1a of bytes, continuing from seed.
uint64_t MatchHashBytes(std::span<const uint8_t> bytes, uint64_t seed = 1469598103934665603ull);

// The hashes of the current stored blocks and of stats.
MatchRecordHashes MatchFinalHashes(const GameStatsPart& stats);
