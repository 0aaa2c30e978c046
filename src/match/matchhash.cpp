/*
 * Reduces a finished match to four 64-bit hashes, continuing from one byte range to the next by
 * passing each result on as the seed. The stored blocks are first written to a buffer; the
 * statistics part is hashed where it lies.
 */
#include "match/matchhash.h"

#include <cstddef>
#include <vector>

#include "match/objects.h"

uint64_t MatchHashBytes(std::span<const uint8_t> bytes, uint64_t seed) {
  uint64_t h = seed;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

MatchRecordHashes MatchFinalHashes(const GameStatsPart& stats) {
  MatchRecordHashes out;
  std::vector<uint8_t> stored(kMatchStoredBytes);
  MatchWriteBlocks(stored);
  out.stored = MatchHashBytes(stored);

  // The statistics part around its event log: what lies before the log and
  // what follows it.
  const auto* part = reinterpret_cast<const uint8_t*>(&stats);
  constexpr size_t logat = offsetof(GameStatsPart, eventlog);
  constexpr size_t logend = logat + sizeof(GameEventLog);
  out.stats = MatchHashBytes({part, logat});
  out.stats = MatchHashBytes({part + logend, sizeof(GameStatsPart) - logend}, out.stats);
  out.eventlog = MatchHashBytes({part + logat, sizeof(GameEventLog)});

  // Here the log's bytes enter at their own place inside the part.
  out.all = MatchHashBytes(stored);
  out.all = MatchHashBytes({part, sizeof(GameStatsPart)}, out.all);
  return out;
}
