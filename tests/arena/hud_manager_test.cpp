// The overlay manager on a timer the tests set: the queue and the request
// table, lifetimes and the score clock's return, periodic redraws, the
// enable flag and the life cycle of the slots' windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud_fixture.h"

namespace {

using hudtest::HudTest;

// Runs the overlay manager against a timer the tests move by hand and compares its slots with the
// display manager's list of overlays. Requests are only queued when posted; an update carries them
// out, ages timed overlays by the ticks passed since the last one and redraws those that are due.
// Initialising therefore comes first, then the requests, then an update at a chosen tick. The
// tests share the global match state, which decides whether a score clock may appear, and the
// fixture resets it for each of them.
struct SlotWant {
  int slot;
  int kind;  // -1: empty
  int ticksleft;
  int refreshmode;
  int x, y;
  uint32_t flags;
};

// One set of posted codes with the match conditions they run under and the complete picture
// expected after a single update.
struct QueueCase {
  const char* name;
  std::vector<int> codes;
  uint32_t rules;
  int mode;
  bool fight;
  std::vector<SlotWant> want;  // slots not listed are empty
};

class Queue : public HudTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(Queue, OneUpdateCarriesOutThePostedCodesInOrder) {
  const QueueCase& c = GetParam();
  rulesoptions = c.rules;
  playsettings.currentmode = c.mode;
  // Bit 0 of the puck's flags2 is what marks a fight for the manager.
  if (c.fight) gameobjects[kPuck].flags2 |= 1;
  OVInit();
  for (int code : c.codes) OVRequest(code);
  // Holds also for the case that posts eleven codes, since the surplus one is dropped when it is
  // posted.
  EXPECT_LE(OVQueueCount(), kOVQueueSize);
  updateat(1000);
  // One update empties the whole queue, including codes that have no effect, such as 2 and 99.
  EXPECT_EQ(OVQueueCount(), 0);
  int shownslots = 0;
  for (int s = 0; s < kOVSlots; ++s) {
    const OverlaySlot& slot = OVSlot(s);
    const SlotWant* want = nullptr;
    for (const SlotWant& w : c.want) {
      if (w.slot == s) want = &w;
    }
    // A slot the case does not list has to be empty, so an overlay that turns up in the wrong slot
    // fails here.
    if (want == nullptr) {
      EXPECT_EQ(slot.bitmap, nullptr) << "slot " << s;
      continue;
    }
    ++shownslots;
    // Stops before the bitmap's size and depth are read through a null pointer.
    ASSERT_NE(slot.bitmap, nullptr) << "slot " << s;
    EXPECT_EQ(slot.kind, want->kind) << "slot " << s;
    EXPECT_EQ(slot.ticksleft, want->ticksleft) << "slot " << s;
    EXPECT_EQ(slot.refreshmode, want->refreshmode) << "slot " << s;
    EXPECT_EQ(slot.x, want->x);
    EXPECT_EQ(slot.y, want->y);
    EXPECT_EQ(slot.bitmap->width, OVKindOf(want->kind).w);
    EXPECT_EQ(slot.bitmap->height, OVKindOf(want->kind).h);
    EXPECT_EQ(slot.bitmap->depth, 8);
    // Looks the overlay up by its pixel memory, which shows that the display manager draws this
    // very bitmap and not an older one of the slot.
    const DMOverlay* o = shown(s);
    ASSERT_NE(o, nullptr) << "slot " << s << " is not shown";
    EXPECT_EQ(o->x, want->x);
    EXPECT_EQ(o->y, want->y);
    EXPECT_EQ(o->flags, want->flags);
  }
  // Every overlay on screen belongs to a slot: killed slots left none.
  EXPECT_EQ(overlaystate.count, shownslots);
}

constexpr uint32_t kClock = kRulesScoreClock;
// Expected overlay flags. 88 is 24 with the bit of value 64 added, and the line-up page alone
// expects it here.
constexpr uint32_t k24 = 24, k88 = 88;

// Codes and kinds are separate numbers: code 0 shows kind 1 and code 1 shows kind 0. Where several
// codes aim at one slot the last one stays, so 1, 3, 9 leave kind 8 in slot 1. The two cases of
// repeated code 20 differ by one entry: with ten ahead of it, code 12 is the eleventh and is lost;
// with nine ahead it is the tenth and puts up its tag.
INSTANTIATE_TEST_SUITE_P(
    Codes, Queue,
    ::testing::Values(
        QueueCase{"score_clock", {0}, 0, 0, false, {{0, 1, 0, 3, 10, 10, k24}}},
        QueueCase{"right_clock_for_1000", {1}, 0, 0, false, {{1, 0, 1000, 1, 496, 0, k24}}},
        QueueCase{"later_request_for_slot_1_wins", {1, 3, 9}, 0, 0, false, {{1, 8, 200, 0, 320, 10, k24}}},
        QueueCase{"power_play_box", {3}, 0, 0, false, {{1, 2, 1000, 2, 400, 10, k24}}},
        QueueCase{"away_line_bar_in_slot_0", {0, 10}, 0, 0, false, {{0, 9, 200, 0, 10, 10, k24}}},
        QueueCase{"banner_kills_slot_1", {1, 11}, 0, 0, false, {{3, 10, 2000, 0, 20, 370, k24}}},
        QueueCase{"tags_by_code", {12}, 0, 0, false, {{2, 11, 0, 0, 10, 90, k24}}},
        QueueCase{"timed_tag_17", {17}, 0, 0, false, {{2, 12, 400, 0, 10, 90, k24}}},
        QueueCase{"tag_18_is_kind_15", {18}, 0, 0, false, {{2, 15, 400, 0, 10, 90, k24}}},
        QueueCase{"tag_27_is_kind_20", {26, 27}, 0, 0, false, {{2, 20, 400, 0, 10, 90, k24}}},
        QueueCase{"code_20_on_an_empty_slot", {20}, 0, 0, false, {}},
        QueueCase{"code_20_takes_the_tag_down", {12, 20}, 0, 0, false, {}},
        QueueCase{"ten_queued_eleventh_dropped", {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 12}, 0, 0, false, {}},
        QueueCase{"ten_queued_tenth_runs", {20, 20, 20, 20, 20, 20, 20, 20, 20, 12}, 0, 0, false,
                  {{2, 11, 0, 0, 10, 90, k24}}},
        QueueCase{"line_up_page_kills_all", {0, 1, 12, 40, 30}, 0, 0, false, {{4, 21, 1500, 0, 20, 50, k88}}},
        QueueCase{"code_25_clears_2_to_4", {12, 40, 76, 25}, 0, 0, false, {}},
        QueueCase{"code_25_reposts_the_clock", {12, 40, 25}, kClock, 0, false, {{0, 1, 0, 3, 10, 10, k24}}},
        QueueCase{"shootout_shows_no_clock", {0}, 0, kModeShootout, false, {}},
        QueueCase{"a_fight_shows_no_clock", {0}, 0, 0, true, {}},
        QueueCase{"intro_card", {0, 42}, 0, 0, false, {{4, 23, 0, 0, 70, 40, k24}}},
        QueueCase{"summary_page", {43}, 0, 0, false, {{4, 24, 0, 0, 70, 40, k24}}},
        QueueCase{"fight_meters", {41, 64, 65}, 0, 0, false,
                  {{0, 25, 0, 5, 5, 20, k24}, {1, 26, 0, 6, 335, 20, k24}}},
        QueueCase{"stat_card_and_shooter_card", {24, 68}, 0, 0, false, {{3, 27, 0, 0, 10, 370, k24}}},
        QueueCase{"message_box", {76}, 0, 0, false, {{4, 28, 1500, 0, 150, 200, k24}}},
        QueueCase{"unused_code", {2, 99}, 0, 0, false, {}}),
    [](const ::testing::TestParamInfo<QueueCase>& i) { return std::string(i.param.name); });

// No update runs, so the queue can be read as posted: codes 1 to 10 in order, with 11 refused and
// none of the older ones pushed out.
TEST_F(HudTest, TheEleventhRequestIsDroppedAndTheQueueKeepsPostingOrder) {
  OVInit();
  for (int i = 0; i < 11; ++i) OVRequest(i + 1);
  ASSERT_EQ(OVQueueCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(OVQueueCode(i), i + 1);
}

// A slot-0 overlay with a lifetime (the away line bar, 200 ticks) ages by
// the timer ticks between updates; when it ends the score clock returns
// only under the score-clock rule and outside a fight.
struct ExpiryCase {
  const char* name;
  uint32_t rules;
  bool fight;
  int kindafter;  // slot 0's kind once the bar has gone, -1 empty
};

class Expiry : public HudTest, public ::testing::WithParamInterface<ExpiryCase> {};

// The bar goes up at tick 1000 with 200 ticks. At 1150 it has 50 left, at 1199 it has 1, and at
// 1200 none, so that same update removes it and decides about the clock.
TEST_P(Expiry, TheLineBarAgesAndTheClockComesBackByTheRules) {
  const ExpiryCase& c = GetParam();
  rulesoptions = c.rules;
  OVInit();
  OVRequest(10);
  updateat(1000);
  ASSERT_EQ(OVSlot(0).kind, 9);
  updateat(1150);
  EXPECT_EQ(OVSlot(0).ticksleft, 50);
  updateat(1199);
  EXPECT_EQ(OVSlot(0).ticksleft, 1);
  // The fight starts after the bar went up and just before it ends, so the rule has to be looked
  // at when the lifetime runs out.
  if (c.fight) gameobjects[kPuck].flags2 |= 1;
  updateat(1200);
  if (c.kindafter < 0) {
    EXPECT_EQ(OVSlot(0).bitmap, nullptr);
  } else {
    ASSERT_NE(OVSlot(0).bitmap, nullptr);
    EXPECT_EQ(OVSlot(0).kind, c.kindafter);
    // 0 stands for no lifetime: the returned clock stays until something takes it down.
    EXPECT_EQ(OVSlot(0).ticksleft, 0);
  }
  EXPECT_EQ(overlaystate.count, c.kindafter < 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Lifetimes, Expiry,
                         ::testing::Values(ExpiryCase{"clock_returns_under_the_rule", kClock, false, 1},
                                           ExpiryCase{"nothing_without_the_rule", 0, false, -1},
                                           ExpiryCase{"nothing_during_a_fight", kClock, true, -1}),
                         [](const ::testing::TestParamInfo<ExpiryCase>& i) { return std::string(i.param.name); });

TEST_F(HudTest, ALifetimeEndsOnlyInSlot0ForTheClocksReturnAndAnUntimedOverlayStays) {
  rulesoptions = kClock;
  OVInit();
  OVRequest(0);
  OVRequest(9);  // slot 1, 200 ticks
  updateat(1000);
  const WIND* clock = OVSlot(0).bitmap;
  // 300 ticks have passed, more than the 200 of slot 1. Its end must not bring a clock back, as
  // the clock belongs to slot 0.
  updateat(1300);
  EXPECT_EQ(OVSlot(1).bitmap, nullptr);
  EXPECT_EQ(OVSlot(0).bitmap, clock);  // untouched: no second clock was made
  updateat(90000);
  EXPECT_EQ(OVSlot(0).bitmap, clock);
  EXPECT_EQ(overlaystate.count, 1);
}

// The clocks are redrawn when 60 ticks have passed since the last redraw,
// or 6 in a period's last minute; the record of the last redraw tells.
struct RedrawCase {
  const char* name;
  int secondsleft;
  std::vector<int32_t> redraws;  // ticks of redraws from 1001 to 1130
};

class Redraw : public HudTest, public ::testing::WithParamInterface<RedrawCase> {};

// The first update after the clock is made redraws it, at 1001, and the period counts from there:
// 1061 and 1121 with 60 ticks, 1007, 1013 and so on up to 1127 with 6. Exactly 60 seconds left
// still uses the long period; the short one begins below that.
TEST_P(Redraw, ClocksAreRedrawnOnTheirPeriod) {
  const RedrawCase& c = GetParam();
  matchstate.secondsleft = static_cast<int16_t>(c.secondsleft);
  OVInit();
  OVRequest(0);
  updateat(1000);
  std::vector<int32_t> got;
  // Taken after the update that made the clock, so its creation is not counted as a redraw.
  int32_t last = OVSlot(0).lastrefresh;
  for (int32_t t = 1001; t <= 1130; ++t) {
    updateat(t);
    if (OVSlot(0).lastrefresh != last) got.push_back(t);
    last = OVSlot(0).lastrefresh;
  }
  EXPECT_EQ(got, c.redraws);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, Redraw,
    ::testing::Values(RedrawCase{"ten_minutes_left", 600, {1001, 1061, 1121}},
                      RedrawCase{"one_minute_left", 60, {1001, 1061, 1121}},
                      RedrawCase{"thirty_seconds_left",
                                 30,
                                 {1001, 1007, 1013, 1019, 1025, 1031, 1037, 1043, 1049, 1055, 1061, 1067,
                                  1073, 1079, 1085, 1091, 1097, 1103, 1109, 1115, 1121, 1127}}),
    [](const ::testing::TestParamInfo<RedrawCase>& i) { return std::string(i.param.name); });

TEST_F(HudTest, InitWhileEnabledKeepsTheOverlaysThatAreUp) {
  OVInit();
  OVRequest(0);
  OVRequest(40);
  updateat(1000);
  const WIND* clock = OVSlot(0).bitmap;
  // Left waiting without an update, to show that the second OVInit does not empty the queue.
  OVRequest(12);
  OVInit();
  EXPECT_EQ(OVSlot(0).bitmap, clock);
  EXPECT_EQ(OVSlot(3).kind, 22);
  EXPECT_EQ(OVQueueCount(), 1);  // the queue too is kept
  EXPECT_EQ(overlaystate.count, 2);
}

TEST_F(HudTest, InitAfterDisableGivesBackTheWindowsAndOverlaysFirst) {
  OVInit();
  // A first cycle makes what the display manager keeps for good.
  OVRequest(0);
  OVRequest(40);
  updateat(1000);
  OVRequest(41);
  updateat(1001);
  // Measured with the overlays taken down again by code 41, so memory that stays allocated after
  // first use is already in the count and not mistaken for a leak.
  const int32_t freenodes = memfreenodes();
  OVRequest(0);
  OVRequest(40);
  updateat(1000);
  // Makes sure the windows really occupy memory nodes; otherwise the equal count at the end would
  // prove nothing.
  ASSERT_LT(memfreenodes(), freenodes);
  // Disabling alone leaves the windows up. OVInit finds the manager disabled and clears the slots
  // before it starts afresh.
  OVDisable();
  OVInit();
  EXPECT_TRUE(OVEnabled());
  for (int s = 0; s < kOVSlots; ++s) EXPECT_EQ(OVSlot(s).bitmap, nullptr);
  EXPECT_EQ(overlaystate.count, 0);
  EXPECT_EQ(memfreenodes(), freenodes);
}

TEST_F(HudTest, WhileDisabledUpdatesDoNothingAndTheOverlaysStay) {
  OVInit();
  OVRequest(10);
  updateat(1000);
  OVDisable();
  // Posting still works while disabled; the code waits in the queue until an update runs again.
  OVRequest(41);
  updateat(5000);
  EXPECT_EQ(OVSlot(0).kind, 9);
  // The 4000 ticks that passed while disabled have not been taken off the lifetime.
  EXPECT_EQ(OVSlot(0).ticksleft, 200);
  EXPECT_EQ(OVQueueCount(), 1);
  OVEnable();
  updateat(5001);
  EXPECT_EQ(OVSlot(0).bitmap, nullptr);  // aged out and the kill ran
  EXPECT_EQ(overlaystate.count, 0);
}

TEST_F(HudTest, ShutdownKillsEverySlotAndDisables) {
  OVInit();
  OVRequest(0);
  OVRequest(1);
  OVRequest(12);
  updateat(1000);
  // The three codes fill slots 0, 1 and 2, so the shutdown has several windows to remove.
  ASSERT_EQ(overlaystate.count, 3);
  OVShutdown();
  EXPECT_FALSE(OVEnabled());
  EXPECT_EQ(overlaystate.count, 0);
  for (int s = 0; s < kOVSlots; ++s) EXPECT_EQ(OVSlot(s).bitmap, nullptr);
  OVShutdown();  // a second time finds nothing to do
  EXPECT_FALSE(OVEnabled());
}

TEST_F(HudTest, FightMetersAreRedrawnEveryUpdateWhileTheirCounterRuns) {
  pggame = nullptr;
  gameobjects[2].objwork1 = 40;
  gameobjects[8].objwork1 = 40;
  OVInit();
  OVFightMeterStart(2);
  OVFightMeterStart(8);
  updateat(1000);
  ASSERT_EQ(OVSlot(0).kind, 25);
  ASSERT_EQ(OVSlot(1).kind, 26);
  // The requests drew each meter once: the counters of the start (1) ran out.
  EXPECT_EQ(OVMeterState(0).counter, 0);
  EXPECT_EQ(OVMeterState(1).counter, 0);
  OVFightMeterHit(8);
  gameobjects[8].objwork1 = 32;
  updateat(1001);  // the redraw of slot 1, then request 65 made it again
  // The blow set 15 and this update drew the meter twice, 15 - 2 = 13. The four updates that
  // follow draw it once each and leave 9.
  EXPECT_EQ(OVMeterState(1).counter, 13);
  for (int32_t t = 1002; t <= 1005; ++t) {
    updateat(t);
    // A clock would wait for its period; a meter with a running counter has a new redraw tick at
    // each update.
    EXPECT_EQ(OVSlot(1).lastrefresh, t);
  }
  EXPECT_EQ(OVMeterState(1).counter, 9);
  // The left meter was not hit, so its counter stays at rest throughout.
  EXPECT_EQ(OVMeterState(0).counter, 0);
}

}  // namespace
