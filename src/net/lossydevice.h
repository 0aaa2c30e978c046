// An in-memory NetDevice pair with injected faults, so that packet links
// can be driven deterministically without a wire.
//
// Each side's writes go, as one chunk, into the other side's inbox, due
// `delay` ticks later (plus 0 .. reorder - 1 ticks of jitter, and a random
// order among chunks due at the same tick, when reordering). Faults, each
// drawn per write from the pair's seeded generator: loss, duplication, one
// corrupted byte, truncation. From `cuttick` on the line is cut: writes
// vanish and both sides' polls report the device unusable. The datagram
// variant reads one chunk per read; the stream variant reads the bytes of
// every due chunk in order.
//
// The pair's clock counts the polls of side 0 (one per timer tick when the
// link poll task runs); lossytick moves it by hand. The same seed and the
// same calls give the same bytes on the wire, which lossytrace summarises.
//
// A link finds its side through its port index (NetLinkPort::port), set by
// lossyattach. Everything is guarded by the pair's mutex.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/net.h"

struct LossyConfig {
  uint32_t seed = 1;
  int32_t datagram = 1;      // 1: datagram device, 0: byte stream
  int32_t losspermille = 0;
  int32_t duppermille = 0;
  int32_t reorder = 0;       // jitter window in ticks (0: in order)
  int32_t delay = 0;         // ticks from write to delivery
  int32_t corruptevery = 0;  // 1 write in N gets one byte changed (0: none)
  int32_t truncpermille = 0; // writes cut short
  int32_t cuttick = -1;      // the line is cut from this tick on (-1: never)
  int32_t room = 4096;       // what room() reports
  int32_t refuseopen = 0;    // 1: the device's open fails
  uint8_t minpayload = 0;
};

struct LossyStats {
  int32_t writes = 0;
  int32_t lost = 0;
  int32_t duplicated = 0;
  int32_t corrupted = 0;
  int32_t truncated = 0;
  int32_t reads = 0;
  int32_t opens = 0;
  int32_t closes = 0;
};

struct LossyPair;

LossyPair* lossycreate(const LossyConfig& config);
// Detaches both sides (their links must be released first) and frees the pair.
void lossydestroy(LossyPair* pair);
// The device table of the pair's kind.
const NetDevice* lossydevice(const LossyPair* pair);
// Binds a link to side 0 or 1 of the pair.
void lossyattach(LossyPair* pair, int side, NetLink* link);
// Moves the pair's clock one tick.
void lossytick(LossyPair* pair);
uint32_t lossynow(const LossyPair* pair);
// Puts bytes into a side's inbox, due at once and untouched by faults.
void lossyinject(LossyPair* pair, int side, std::span<const uint8_t> bytes);
// Drops everything in a side's inbox.
void lossyflush(LossyPair* pair, int side);
// Writes of a side (what it sent), faults, reads.
LossyStats lossystats(const LossyPair* pair, int side);
// A hash of every write as it went on the wire (tick, side, bytes after faults).
uint64_t lossytrace(const LossyPair* pair);
// The last writes of a side (at most 64, oldest first), as the side wrote
// them, before any fault.
std::vector<std::vector<uint8_t>> lossywrites(const LossyPair* pair, int side);
// Changes the faults of a running pair (the generator keeps its state).
void lossyconfigure(LossyPair* pair, const LossyConfig& config);
