// The crowd definition writer: the header fields where the game reads
// them, tables expanded from breakpoints and reached through their
// offsets, the text form, and the faults it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mkdata/crowd_writer.h"
#include "sound/crowd.h"

namespace {

using mkdata::CrowdPoint;
using mkdata::CrowdDescription;

// The copy does not check the length, so bytes must hold at least sizeof(CrowdDefinition).
// mk_crowd returns an empty vector for a description it refuses, so pass only the output of an
// accepted one.
CrowdDefinition header(const std::vector<uint8_t>& bytes) {
  CrowdDefinition h;
  std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

// The table a stored offset reaches, or empty when it lies outside.
std::vector<int8_t> table(const std::vector<uint8_t>& bytes, size_t field, int32_t offset) {
  // A stored offset counts from the field that holds it, not from the start of the definition. The
  // sum is taken in 64 bits so that no 32-bit offset can wrap back into range.
  const int64_t at = static_cast<int64_t>(field) + offset;
  // The whole table of 512 values must fit. With 2408 bytes, a table at 1896 ends exactly at the
  // end and passes, while 1897 gives an empty result, which then fails the comparison with a
  // 512-value curve.
  if (at < 0 || at + 512 > static_cast<int64_t>(bytes.size())) return {};
  const auto* p = reinterpret_cast<const int8_t*>(bytes.data() + at);
  return {p, p + 512};
}

// Layer 1 and events 0 to 2 keep their defaults, which leaves gaps in front of used entries, and
// layer 2 has no pitch points. The text in TextFormWritesTheSameBytesAsTheDescription spells out
// these same values, so change both together.
CrowdDescription sample() {
  CrowdDescription s;
  s.startevent = 3;
  s.baseweight = 40;
  s.lowlevel = 120;
  s.lowspread = 20;
  s.falltime = 300;
  s.fallspread = 100;
  s.highlevel = 260;
  s.highspread = 40;
  s.risetime = 200;
  s.risespread = 50;
  s.layers.resize(3);
  s.layers[0] = {2, {{0, 10}, {300, 90}, {511, 127}}, {{0, 64}, {511, 72}}};
  s.layers[2] = {5, {{100, 0}, {200, 100}}, {}};
  s.events.resize(4);
  s.events[3] = {true, 7, 150, 450, 655360, 131072};
  return s;
}

TEST(CrowdWriter, HeaderFieldsLieWhereTheGameReadsThem) {
  const std::vector<uint8_t> bytes = mkdata::mk_crowd(sample());
  // A 360-byte header, then a volume and a pitch table of 512 bytes for each of the two layers
  // with a sound: 2408 bytes. Layer 2 gets its pitch table even without pitch points.
  ASSERT_EQ(bytes.size(), 360u + 4 * 512);
  const CrowdDefinition h = header(bytes);
  EXPECT_EQ(std::memcmp(h.magic, "CRDl", 4), 0);
  EXPECT_EQ(h.version, 2);
  EXPECT_EQ(h.relocated, 0);
  EXPECT_EQ(h.startevent, 3);
  EXPECT_EQ(h.baseweight, 40);
  EXPECT_EQ(h.lowlevel, 120);
  EXPECT_EQ(h.lowspread, 20);
  EXPECT_EQ(h.falltime, 300);
  EXPECT_EQ(h.fallspread, 100);
  EXPECT_EQ(h.highlevel, 260);
  EXPECT_EQ(h.highspread, 40);
  EXPECT_EQ(h.risetime, 200);
  EXPECT_EQ(h.risespread, 50);
  // Layer 1, left at its defaults, and layers 3 to 7, which the description does not have, are
  // both written as -1.
  const int8_t sounds[8] = {2, -1, 5, -1, -1, -1, -1, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h.layersound[i], sounds[i]) << "layer " << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(h.events[i].active, i == 3 ? 1 : 0) << "event " << i;
  const CrowdEventRecord& e = h.events[3];
  EXPECT_EQ(e.oneshot, 7);
  EXPECT_EQ(e.rise, 150);
  EXPECT_EQ(e.peak, 450);
  EXPECT_EQ(e.attackstep, 655360);
  EXPECT_EQ(e.decayfactor, 131072);
}

TEST(CrowdWriter, OffsetsFromTheirFieldsReachTheExpandedTables) {
  const CrowdDescription s = sample();
  const std::vector<uint8_t> bytes = mkdata::mk_crowd(s);
  const CrowdDefinition h = header(bytes);
  for (const int layer : {0, 2}) {
    SCOPED_TRACE(layer);
    // The offsets are 4-byte entries, so the base for layer 2 lies 8 bytes into the array. Using
    // the array's start for every layer would miss the table by 4 bytes per layer.
    const size_t vfield = offsetof(CrowdDefinition, volumetable) + 4 * layer;
    const size_t pfield = offsetof(CrowdDefinition, pitchtable) + 4 * layer;
    EXPECT_EQ(table(bytes, vfield, h.volumetable[layer]), mkdata::mk_crowd_curve(s.layers[layer].volume, 0));
    // Pitch falls back to 64 where volume falls back to 0, so the table of layer 2 is 64
    // throughout.
    EXPECT_EQ(table(bytes, pfield, h.pitchtable[layer]), mkdata::mk_crowd_curve(s.layers[layer].pitch, 64));
  }
  // Layers without a sound get no table.
  EXPECT_EQ(h.volumetable[1], 0);
  EXPECT_EQ(h.pitchtable[7], 0);
}

struct CurveCase {
  const char* name;
  std::vector<CrowdPoint> points;
  // The value of every level when points is empty; with even one point it plays no part.
  int8_t fill;
  std::vector<std::pair<int, int>> expect;  // (level, value)
};

class CrowdCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CrowdCurve, ExpandsBreakpointsToTheLevels) {
  const std::vector<int8_t> t = mkdata::mk_crowd_curve(GetParam().points, GetParam().fill);
  // Stops the test here on a wrong size, since the lookups below index without a bounds check.
  ASSERT_EQ(t.size(), 512u);
  for (const auto& [level, value] : GetParam().expect) EXPECT_EQ(t[level], value) << "level " << level;
}

// In line_rounds_to_nearest, level 2 gives 2 * 127 / 511 = 0.497, so 0, and level 3 gives 0.746,
// so 1. Levels before the first point or after the last hold that point's value. Points may come
// in any order.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrowdCurve,
    ::testing::Values(
        CurveCase{"empty_fills", {}, 64, {{0, 64}, {511, 64}}},
        CurveCase{"one_point_is_flat", {{200, 30}}, 0, {{0, 30}, {200, 30}, {511, 30}}},
        CurveCase{"line_rounds_to_nearest", {{0, 0}, {511, 127}}, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {255, 63}, {256, 64}, {510, 127}, {511, 127}}},
        CurveCase{"flat_outside_the_points", {{100, 10}, {200, 110}}, 0, {{0, 10}, {99, 10}, {100, 10}, {150, 60}, {199, 109}, {200, 110}, {511, 110}}},
        CurveCase{"falling_and_negative", {{0, 100}, {100, -100}}, 0, {{25, 50}, {50, 0}, {75, -50}, {99, -98}, {100, -100}}},
        CurveCase{"unsorted_points", {{511, 20}, {0, 10}}, 0, {{0, 10}, {511, 20}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrowdWriter, TextFormWritesTheSameBytesAsTheDescription) {
  // Numbers may be decimal or hexadecimal: 0xA0000 is the 655360 of sample(). Layer 1 and events 0
  // to 2 are not mentioned and must come out as their defaults.
  const char* text =
      "# a test crowd\n"
      "start-event 3\n"
      "base-weight 40\n"
      "low 120 spread 20\n"
      "fall 300 spread 100\n"
      "high 260 spread 40   # the roar\n"
      "rise 200 spread 50\n"
      "layer 0 sound 2 volume 0:10 300:90 511:127 pitch 0:64 511:72\n"
      "layer 2 sound 5 volume 100:0 200:100\n"
      "event 3 oneshot 7 rise 150 peak 450 attack 0xA0000 decay 131072\n";
  CrowdDescription parsed;
  std::string error;
  ASSERT_TRUE(mkdata::mk_crowd_parse(text, &parsed, &error)) << error;
  EXPECT_EQ(mkdata::mk_crowd(parsed), mkdata::mk_crowd(sample()));
}

struct BadText {
  const char* name;
  const char* text;
  const char* error;
};

class CrowdTextErrors : public ::testing::TestWithParam<BadText> {};

// The 77 set beforehand shows whether a failed parse wrote anything. In unknown_item the first
// line is valid and would set 10, so the parser may hand over its result only once the whole text
// is accepted.
TEST_P(CrowdTextErrors, AreReportedAndLeaveTheDescriptionAlone) {
  CrowdDescription crowd;
  crowd.baseweight = 77;
  std::string error;
  EXPECT_FALSE(mkdata::mk_crowd_parse(GetParam().text, &crowd, &error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(crowd.baseweight, 77);
}

// Messages are compared in full, so rewording one means changing it here. Faults in a line's form
// carry its number; the last three, about values out of range, name the field or layer instead.
// Several cases sit one past the limit: layer 8, event 16, weight 101, level 512, value 128.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrowdTextErrors,
    ::testing::Values(
        BadText{"unknown_item", "base-weight 10\nloud 3\n", "line 2: unknown item 'loud'"},
        BadText{"missing_number", "low\n", "line 1: a number expected after 'low'"},
        BadText{"not_a_number", "fall 3x\n", "line 1: a number expected after 'fall'"},
        BadText{"bad_spread_word", "high 10 wobble 3\n", "line 1: 'spread' expected"},
        BadText{"layer_out_of_range", "layer 8 sound 1\n", "line 1: layer number outside 0..7"},
        BadText{"event_out_of_range", "event 16\n", "line 1: event number outside 0..15"},
        BadText{"no_breakpoints", "layer 1 sound 1 volume pitch 0:1\n", "line 1: level:value breakpoints expected after 'volume'"},
        BadText{"unknown_event_item", "event 1 loud 3\n", "line 1: unknown event item 'loud'"},
        BadText{"trailing_word", "base-weight 10 20\n", "line 1: unexpected '20'"},
        BadText{"weight_too_big", "base-weight 101\n", "base weight outside 0..100"},
        BadText{"breakpoint_level", "layer 0 sound 1 volume 512:3\n", "layer 0 volume: breakpoint level 512 outside 0..511"},
        BadText{"breakpoint_value", "layer 0 sound 1 pitch 0:128\n", "layer 0 pitch: breakpoint value 128 outside -128..127"}),
    [](const auto& info) { return std::string(info.param.name); });

// One description is reused, and each fault is removed before the next is set, because the check
// returns a single message.
TEST(CrowdWriter, RefusesWhatDoesNotFitTheFields) {
  CrowdDescription s;
  s.layers.resize(9);
  EXPECT_EQ(mkdata::mk_crowd_check(s), "more than 8 layers");
  // An empty result is how the writer reports a refusal.
  EXPECT_TRUE(mkdata::mk_crowd(s).empty());
  s.layers.clear();
  s.events.resize(17);
  EXPECT_EQ(mkdata::mk_crowd_check(s), "more than 16 events");
  s.events.resize(2);
  // 40000 is above the 16-bit maximum of 32767. The event was never made active, so the range
  // check covers inactive events too.
  s.events[1].peak = 40000;
  EXPECT_EQ(mkdata::mk_crowd_check(s), "event 1: rise or peak outside 16 bits");
  s.events[1].peak = 0;
  s.lowlevel = -40000;
  EXPECT_EQ(mkdata::mk_crowd_check(s), "a wander level or spread outside 16 bits");
  s.lowlevel = 0;
  EXPECT_EQ(mkdata::mk_crowd_check(s), "");
  // The event records lie inside the fixed header, so two events add no bytes, and without layers
  // no tables follow.
  EXPECT_EQ(mkdata::mk_crowd(s).size(), 360u);
}

}  // namespace
