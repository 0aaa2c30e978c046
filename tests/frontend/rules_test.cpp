// The rules pop-up over the game set-up screen: what accept writes back,
// what cancel leaves alone, the rows a league locks and the stored record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/rules.h"
#include "frontend/setup_fixture.h"
#include "gui/ladder.h"
#include "gui/scrolllist.h"
#include "gui/slider.h"
#include "platform/window.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

namespace {

// Drives the pop-up through its widgets' own callbacks: openrules brings it up over the set-up
// screen, pressrow and moveslider edit rows, finish closes it. Tests then compare the live rules
// word with the record read back by stored.
class RulesTest : public fetest::SetupScreenTest {
 protected:
  // The set-up screen with the rules word given, then the rules pop-up.
  void openrules(uint32_t rules) {
    // start writes this record after FEInit and before FEStartup runs, so the set-up screen comes
    // up with the given word already stored.
    db::ExhibSettings s{};
    s.rules = rules;
    s.awayTeam = 1;
    start(FEMODE_EXHIBITION, &s);
    send(GS_OBJ_RULES, GUI_EV_PRESS);
    frames(3);
    ASSERT_TRUE(RUCurrentView().open);
  }
  // A spinner row pressed once: it advances to its next choice.
  void pressrow(int32_t row) {
    // Setting the index does not notify the row, so its handler is called by hand afterwards. The
    // modulo wraps the last choice to the first: with three choices, index 2 goes to (2 + 1) % 3 =
    // 0.
    GUIObject* o = RUCurrentView().rows[row];
    ASSERT_NE(o, nullptr);
    SpinnerSetIndex(o, (SpinnerCurrent(o) + 1) % SpinnerCount(o));
    ASSERT_NE(o->kinddata.handler, nullptr);
    o->kinddata.handler(o, GUI_EV_PRESS);
  }
  // Row 1 is the slider; unlike the spinners it is told of its change through callback, with the
  // held code.
  void moveslider(int32_t position) {
    GUIObject* o = RUCurrentView().rows[1];
    SliderSetPos(o, position);
    o->callback(o, GUI_EV_HELD);
  }
  void finish(bool accept) {
    GUIObject* b = accept ? RUCurrentView().accept : RUCurrentView().cancel;
    ASSERT_NE(b, nullptr);
    b->callback(b, GUI_EV_PRESS);
    frames(3);
    EXPECT_FALSE(RUCurrentView().open);
  }
  // Reads the record back from the database rather than the ExhibSettings global, so a change made
  // only in memory shows up as a difference.
  static db::ExhibSettings stored() {
    db::ExhibSettings s{};
    EXPECT_EQ(DB_readExhibSettings(&s), 0);
    return s;
  }
};

TEST(RulesFields, TheEditedMaskIsTheRowsAndBits3To5) {
  // Bits 12-14, 18, 23 and 25-31 are never touched.
  EXPECT_EQ(RUEditedMask(), 0x017B8FFFu);
  // Merging an all-zero edit into an all-ones word must clear exactly the bits in the mask.
  EXPECT_EQ(RUMerge(0xFFFFFFFFu, 0), 0xFFFFFFFFu & ~RUEditedMask());
  // Shown choices are clamped to the last one: the field at bit 19 holds 5, but the row has
  // choices 0 to 2.
  EXPECT_EQ(RUShownChoice(8, 5u << 19), 2);  // goal replays beyond the last choice
  EXPECT_EQ(RUShownChoice(8, 1u << 19), 1);
  EXPECT_EQ(RUShownChoice(1, 7u), 5);        // penalty frequency slider 0..5
  EXPECT_EQ(RUShownChoice(0, 3u << 16), 2);
}

struct EditCase {
  std::string name;
  uint32_t before;
  std::vector<int32_t> pressed;  // spinner rows pressed once each
  // Any value from 0 up moves the slider, so 0 is a real position and cannot mean untouched.
  int32_t slider;                // -1 untouched
  uint32_t after;
};

class RulesEditTest : public RulesTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(RulesEditTest, AcceptWritesTheRowsAndKeepsTheOtherBits) {
  const EditCase& c = GetParam();
  openrules(c.before);
  for (int32_t row : c.pressed) pressrow(row);
  if (c.slider >= 0) moveslider(c.slider);
  finish(true);
  EXPECT_EQ(ExhibSettings.rules, c.after) << std::hex << ExhibSettings.rules;
  EXPECT_EQ(stored().rules, c.after);
}

// Bits 12-14, 23 and 25-27 are set in every word below.
constexpr uint32_t kKept = 0x0E807000u;

// An out-of-range field survives accept while its own row is untouched: goal replay 5 shows as 2,
// and pressing only row 2 keeps the 5 and adds 0x8000. Pressing row 8 steps from the shown 2, not
// the stored 5, and wraps to 0, which clears the field. Bits 3 to 5 have no row here, so 0x38
// comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Edits, RulesEditTest,
    ::testing::Values(EditCase{"NothingChanged", kKept | 0x38u, {}, -1, kKept | 0x38u},
                      EditCase{"FightsOn", kKept, {2}, -1, kKept | 0x8000u},
                      EditCase{"OffsideIcingTwoLineOff", kKept | 0x1C0u, {3, 4, 5}, -1, kKept},
                      EditCase{"PeriodLengthWraps", kKept | (2u << 16), {0}, -1, kKept},
                      EditCase{"LineChangesNext", kKept | (1u << 9), {7}, -1, kKept | (2u << 9)},
                      EditCase{"GoalReplayBeyondKept", kKept | (5u << 19), {2}, -1, kKept | (5u << 19) | 0x8000u},
                      EditCase{"GoalReplayBeyondChanged", kKept | (5u << 19), {8}, -1, kKept},
                      EditCase{"IntroAndAnthems", kKept, {9, 10}, -1, kKept | 0x400000u | 0x1000000u},
                      EditCase{"PenaltySlider", kKept | 1u, {}, 4, kKept | 4u},
                      EditCase{"PenaltyBeyondKept", kKept | 7u, {6}, -1, kKept | 7u | 0x800u}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST_F(RulesTest, CancelLeavesTheWordAndTheStoredRecordAsTheyWere) {
  openrules(kKept | 0x1C0u);
  // Taken with the pop-up already open, so the comparison covers only the edits and the cancel.
  const db::ExhibSettings before = stored();
  for (int32_t row : {0, 2, 3, 7, 8, 10}) pressrow(row);
  moveslider(5);
  finish(false);
  EXPECT_EQ(ExhibSettings.rules, kKept | 0x1C0u);
  const db::ExhibSettings after = stored();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(RulesTest, ALeagueLocksPeriodPenaltiesAndInjuries) {
  start(FEMODE_EXHIBITION);
  // A league mode with a league header in memory (the exhibition file has
  // no header chunk, so storing it writes nothing there).
  ASSERT_EQ(g_dbCaches.header, nullptr);
  db::LeagueHeader header{};
  // The cache points at a local, so it must be cleared again before the test returns.
  g_dbCaches.header = &header;
  const uint32_t exhibition = ExhibSettings.rules;
  gSettings.current_mode = FEMODE_SEASON;
  g_dbCaches.header->rules = kKept | 0x40u;
  AddProcessCallback(RUOpen, 0);
  frames(3);
  const RUView view = RUCurrentView();
  ASSERT_TRUE(view.open);
  // In a league mode the pop-up edits the header's word in place of the exhibition one, which has
  // to stay as it was.
  EXPECT_EQ(view.word, &g_dbCaches.header->rules);
  for (int32_t r = 0; r < RU_ROWS; ++r) {
    const bool locked = r == 0 || r == 1 || r == 6;
    EXPECT_EQ((view.rows[r]->flags & GUI_KEEPUNSELECTABLE) != 0, locked) << "row " << r;
    if (locked) {
      EXPECT_EQ(view.rows[r]->flags & GUI_SELECTABLE, 0) << "row " << r;
    }
  }
  pressrow(3);  // offside off
  finish(true);
  EXPECT_EQ(header.rules, kKept);
  EXPECT_EQ(ExhibSettings.rules, exhibition);
  g_dbCaches.header = nullptr;
  gSettings.current_mode = FEMODE_EXHIBITION;
}

struct RulesShot {
  std::string name;
  int32_t language;
};
class RulesGoldenTest : public RulesTest, public ::testing::WithParamInterface<RulesShot> {};

TEST_P(RulesGoldenTest, ThePopUpAsShown) {
  // The language is set before the screens are built, so that their texts come out in it.
  gSettings.language = GetParam().language;
  openrules(kKept | 0x1C0u | (1u << 16) | 2u);
  frames(30);
  guitest::expectscriptgolden(GetParam().name, plat::presented_frame_tga());
}

INSTANTIATE_TEST_SUITE_P(Shots, RulesGoldenTest,
                         ::testing::Values(RulesShot{"rules_english", 0}, RulesShot{"rules_swedish", 1}),
                         [](const ::testing::TestParamInfo<RulesShot>& info) { return info.param.name; });

}  // namespace
