// The line-up units over a team record.
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "gui/lineslots.h"
#include "match/lineup.h"
#include "shell/dbrecords.h"

namespace {

// Checks on zeroed team records that the pointers and counts in gLineSlots share out the line
// bytes with neither gap nor overlap, and that the separate accessors land on the offsets of the
// line-up code. The first test turns each pointer into a byte offset and tallies uses per byte;
// the second compares addresses.
TEST(LineSlots, UnitsCoverEveryLineEntryOnceAndCountTo54) {
  std::array<int32_t, sizeof(db::TeamRecord)> uses{};
  db::TeamRecord team{};
  auto* base = reinterpret_cast<uint8_t*>(&team);
  int32_t total = 0;
  for (int32_t u = 0; u < LINE_UNITS; ++u) {
    const uint8_t* first = gLineSlots.slot[u](&team);
    total += gLineSlots.count[u];
    for (int32_t i = 0; i < gLineSlots.count[u]; ++i) ++uses[static_cast<size_t>(first - base + i)];
  }
  EXPECT_EQ(total, 54);
  for (size_t at = 0; at < uses.size(); ++at) {
    // The expected run is bytes 4 to 57, 58 - 4 = 54 entries, matching the total above.
    const bool line = at >= 4 && at < 58;
    EXPECT_EQ(uses[at], line ? 1 : 0) << "byte " << at;
  }
}

TEST(LineSlots, UnitsSitWhereTheLineUpCodeKeepsThem) {
  db::TeamRecord team{};
  EXPECT_EQ(LINESlot0(&team), &team.lines[kLUForwardLines]);
  EXPECT_EQ(LINESlot3(&team), &team.lines[9]);
  EXPECT_EQ(LINESlot4(&team), &team.lines[kLUDefencePairs]);
  EXPECT_EQ(LINESlot8(&team), &team.lines[kLUFiveMan]);
  EXPECT_EQ(LINESlot10(&team), &team.lines[kLUFourManPP]);
  EXPECT_EQ(LINESlot12(&team), &team.lines[kLUFourManPK]);
  EXPECT_EQ(LINESlot16(&team), &team.lines[kLUGoalies]);
  // Unit 7 (the extra attackers) lies between units 11 and 12.
  EXPECT_EQ(LINESlot7(&team), LINESlot11(&team) + 4);
  EXPECT_EQ(LINESlot7(&team) + 2, LINESlot12(&team));
}

}  // namespace
