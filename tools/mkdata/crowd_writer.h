// Writer of the game's crowd definitions ("CRDl", version 2): the 360-byte
// header (wander levels and durations with their spreads, start event,
// base weight, layer sounds, 16 event records, 16 table offsets) followed
// by each layer's volume and pitch tables of 512 signed bytes. A table is
// described by breakpoints (level, value) over the levels 0..511 and
// expanded by straight lines between them, flat before the first and after
// the last.
//
// A definition can be given as a CrowdDescription or as readable text, one
// item a line ('#' starts a comment):
//
//   start-event 0
//   base-weight 40
//   low 120 spread 20          low wander level and its spread
//   fall 300 spread 100        fall duration in updates and its spread
//   high 260 spread 40
//   rise 200 spread 50
//   layer 0 sound 3 volume 0:10 300:90 511:127 pitch 0:64 511:72
//   event 1 oneshot 5 rise 150 peak 450 attack 655360 decay 131072
//
// Layers and events not named are absent (no sound, inactive).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

struct CrowdPoint {
  int32_t level;  // 0..511
  int32_t value;  // -128..127
};

struct CrowdLayerDescription {
  int32_t sound = -1;  // in the crowd bank; negative: no layer
  std::vector<CrowdPoint> volume;  // out of 127; none: silent
  std::vector<CrowdPoint> pitch;   // bend position; none: 64 (no bend)
};

struct CrowdEventDescription {
  bool active = false;
  int32_t oneshot = -1;  // sound number; negative: none
  int32_t rise = 0;
  int32_t peak = 0;
  int32_t attackstep = 65536;   // 16.16 levels per update
  int32_t decayfactor = 65536;  // decay lasts factor x 33 / 65536 updates
};

struct CrowdDescription {
  int32_t startevent = 0;
  int32_t baseweight = 50;  // percent
  int32_t lowlevel = 0, lowspread = 0;
  int32_t falltime = 100, fallspread = 0;
  int32_t highlevel = 0, highspread = 0;
  int32_t risetime = 100, risespread = 0;
  std::vector<CrowdLayerDescription> layers;  // index = layer, at most 8
  std::vector<CrowdEventDescription> events;  // index = event, at most 16
};

// A table of 512 entries from breakpoints (empty: fill everywhere).
std::vector<int8_t> mk_crowd_curve(const std::vector<CrowdPoint>& points, int8_t fill);

// Why a crowd cannot be written (a count, a value that does not fit its
// field, a breakpoint outside 0..511 or -128..127); empty when it can.
std::string mk_crowd_check(const CrowdDescription& crowd);

// The definition's bytes; empty when mk_crowd_check finds a fault.
std::vector<uint8_t> mk_crowd(const CrowdDescription& crowd);

// Reads the text form into *crowd; false with the line and the reason in
// *error.
bool mk_crowd_parse(std::string_view text, CrowdDescription* crowd, std::string* error);

}  // namespace mkdata
