// The options and details pop-ups over the game set-up screen: working
// copies written only on accept, the music state, the 3-D card rule and
// the window size choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/options.h"
#include "frontend/setup_fixture.h"
#include "gui/ladder.h"
#include "gui/slider.h"
#include "platform/window.h"
#include "shell/config.h"

namespace {

// Drives the options pop-up the way a player would and reads the result from OPTCurrentView,
// gSettings and the store. A test first puts its starting values in gSettings, then calls
// openoptions, which saves them and presses the options button on the exhibition set-up screen.
// After that, slide and spin change controls, and press closes or switches a pop-up. The view is
// fetched anew for each step, since it describes whichever pop-up is open at that moment.
class OptionsTest : public fetest::SetupScreenTest {
 protected:
  // Call this after setting the starting values. A failed ASSERT here leaves only this helper, so
  // the calling test still runs on.
  void openoptions() {
    savesettings();
    db::ExhibSettings s{};
    s.awayTeam = 1;
    start(FEMODE_EXHIBITION, &s);
    send(GS_OBJ_OPTIONS, GUI_EV_PRESS);
    frames(3);
    ASSERT_TRUE(OPTCurrentView().options);
  }
  // Setting the position alone tells the pop-up nothing, so the slider's callback is then run with
  // the held event.
  void slide(int32_t slider, int32_t position) {
    GUIObject* o = OPTCurrentView().sliders[slider];
    ASSERT_NE(o, nullptr);
    SliderSetPos(o, position);
    o->callback(o, GUI_EV_HELD);
  }
  // Steps to the next choice and wraps after the last: with four choices, 3 goes to 0. The change
  // is reported through kinddata.handler, not the callback that sliders and buttons use.
  void spin(GUIObject* o) {
    ASSERT_NE(o, nullptr);
    SpinnerSetIndex(o, (SpinnerCurrent(o) + 1) % SpinnerCount(o));
    o->kinddata.handler(o, GUI_EV_PRESS);
  }
  // The three frames let the pop-up act on the press before the caller looks at the view again.
  void press(GUIObject* o) {
    ASSERT_NE(o, nullptr);
    o->callback(o, GUI_EV_PRESS);
    frames(3);
  }
  // The settings as stored (the store read back).
  static Settings stored() {
    // Loading into a copy leaves gSettings as it is, so a test can compare the two.
    Settings s = gSettings;
    CFGLoad(s);
    return s;
  }
};

// One slider position is worth 4 of volume: 100 / 4 = 25 and 50 / 4 = 12. With 24 positions the
// result is held at the last, 23. A window size between two choices takes the lower one, so 7
// gives choice 1, which is size 6.
TEST(OptionsValues, PositionsAndWindowSizes) {
  EXPECT_EQ(OPTSliderPosition(100, 26), 25);
  EXPECT_EQ(OPTSliderPosition(50, 26), 12);
  EXPECT_EQ(OPTSliderPosition(100, 24), 23);  // organ at 100 shows the last position
  EXPECT_EQ(OPTWindowChoice(7), 1);
  EXPECT_EQ(OPTWindowChoice(10), 3);
  EXPECT_EQ(OPTWindowChoice(4), 0);
  EXPECT_EQ(OPTWindowSize(1), 6);
}

struct MusicCase {
  std::string name;
  int32_t before;     // "Music Volume" at opening
  int32_t position;   // music slider moved to
  bool accept;
  int32_t statebefore, stateafter;  // music state after opening, after the move
  int32_t after;      // "Music Volume" stored at the end
};

class MusicTest : public OptionsTest, public ::testing::WithParamInterface<MusicCase> {};

// The volume must be set before opening, because the music state at opening depends on it: 0 gives
// off, 60 gives on.
TEST_P(MusicTest, TheSliderAndTheStoredVolume) {
  const MusicCase& c = GetParam();
  gSettings.music_volume = c.before;
  openoptions();
  EXPECT_EQ(OPTCurrentView().musicstate, c.statebefore);
  slide(0, c.position);
  EXPECT_EQ(OPTCurrentView().musicstate, c.stateafter);
  // Nothing is stored while the pop-up is open.
  EXPECT_EQ(gSettings.music_volume, c.before);
  press(c.accept ? OPTCurrentView().accept : OPTCurrentView().cancel);
  EXPECT_FALSE(OPTCurrentView().options);
  EXPECT_EQ(gSettings.music_volume, c.after);
  EXPECT_EQ(stored().music_volume, c.after);
}

// Position 10 stores 10 x 4 = 40. Raising the slider from 0 starts the music even in the case that
// is cancelled later, while pulling it down to 0 leaves the state at on.
INSTANTIATE_TEST_SUITE_P(
    Music, MusicTest,
    ::testing::Values(MusicCase{"OffThenUpCancelled", 0, 10, false, OPT_MUSIC_OFF, OPT_MUSIC_STARTED, 0},
                      MusicCase{"OffThenUpAccepted", 0, 10, true, OPT_MUSIC_OFF, OPT_MUSIC_STARTED, 40},
                      MusicCase{"OnThenOffAccepted", 60, 0, true, OPT_MUSIC_ON, OPT_MUSIC_ON, 0},
                      MusicCase{"OnMovedCancelled", 60, 20, false, OPT_MUSIC_ON, OPT_MUSIC_ON, 60}),
    [](const ::testing::TestParamInfo<MusicCase>& info) { return info.param.name; });

TEST_F(OptionsTest, AcceptStoresTheCopiesAndRulesBit23Only) {
  gSettings.sound_volume = 100;
  gSettings.organ_volume = 100;
  gSettings.crowd_volume = 50;
  gSettings.dolby = 0;
  ExhibSettings.rules = 0;
  openoptions();
  // The baseline is taken after opening, since openoptions starts the screen with exhibition
  // settings of its own.
  const uint32_t rules = ExhibSettings.rules;
  slide(1, 5);  // sound 20, heard at once, stored on accept
  spin(OPTCurrentView().spinners[0]);  // rules bit 23 on
  spin(OPTCurrentView().spinners[3]);  // Dolby on
  EXPECT_EQ(gSettings.sound_volume, 100);
  EXPECT_EQ(ExhibSettings.rules, rules);
  press(OPTCurrentView().accept);
  EXPECT_EQ(gSettings.sound_volume, 20);
  EXPECT_EQ(gSettings.dolby, 1);
  // Sliders not moved keep their values, also ones they cannot show.
  EXPECT_EQ(gSettings.organ_volume, 100);
  // Position 12 would read back as 48, so an unmoved slider must not be converted to a volume
  // again.
  EXPECT_EQ(gSettings.crowd_volume, 50);
  EXPECT_EQ(ExhibSettings.rules, rules | (1u << 23));
  // The rules are also read back through the database, to show that accept saved them and did not
  // just change the copy in memory.
  db::ExhibSettings s{};
  ASSERT_EQ(DB_readExhibSettings(&s), 0);
  EXPECT_EQ(s.rules, rules | (1u << 23));
}

TEST_F(OptionsTest, TheOrganSliderStoresOnlyWhenMoved) {
  gSettings.organ_volume = 100;
  openoptions();
  EXPECT_EQ(SliderValue(OPTCurrentView().sliders[6]), 23);
  // The callback does run here, so it is the unchanged position that keeps 100 from turning into
  // 23 x 4 = 92.
  slide(6, 23);  // the same position: no change
  press(OPTCurrentView().accept);
  EXPECT_EQ(gSettings.organ_volume, 100);
  send(GS_OBJ_OPTIONS, GUI_EV_PRESS);
  frames(3);
  // One position lower counts as a move and stores 22 x 4 = 88.
  slide(6, 22);
  press(OPTCurrentView().accept);
  EXPECT_EQ(gSettings.organ_volume, 88);
}

struct CardCase {
  std::string name;
  int32_t presses;  // 3-D card spinner presses (from off)
  bool accept;
  bool forced;      // the nine settings end forced
};
class CardTest : public OptionsTest, public ::testing::WithParamInterface<CardCase> {};

// The nine are the window size, the interlacing and the seven switches in the loop below. Each
// starts at a value the card does not force, so both forcing and restoring show up. Turning the
// card off again, or cancelling, must bring back size 6, interlacing 2 and the zeros.
TEST_P(CardTest, TheNineSettingsFollowTheCardAtOnce) {
  const CardCase& c = GetParam();
  gSettings.accelerator_3d = 0;
  gSettings.install_3d = 1;
  gSettings.interlacing = 2;
  gSettings.window_size = 6;
  gSettings.benches = gSettings.names = gSettings.glass = gSettings.board_ads = 0;
  gSettings.ice_texture = gSettings.crowd_gfx = gSettings.ice_logos = 0;
  gSettings.reflections = 0;
  openoptions();
  for (int32_t i = 0; i < c.presses; ++i) {
    spin(OPTCurrentView().spinners[1]);
    if (i == 0) {
      // On: written at once, before any accept.
      EXPECT_EQ(gSettings.window_size, 10);
      EXPECT_EQ(gSettings.interlacing, 0);
      EXPECT_EQ(gSettings.glass, 1);
    }
  }
  press(c.accept ? OPTCurrentView().accept : OPTCurrentView().cancel);
  const int32_t on = c.forced ? 1 : 0;
  EXPECT_EQ(gSettings.window_size, c.forced ? 10 : 6);
  EXPECT_EQ(gSettings.interlacing, c.forced ? 0 : 2);
  for (int32_t v : {gSettings.benches, gSettings.names, gSettings.glass, gSettings.board_ads, gSettings.ice_texture,
                    gSettings.crowd_gfx, gSettings.ice_logos})
    EXPECT_EQ(v, on);
  EXPECT_EQ(gSettings.reflections, 0);  // not one of the nine
  // The card setting itself changes only on accept: one accepted press gives 1, two give 0, and a
  // cancel leaves 0.
  EXPECT_EQ(gSettings.accelerator_3d, c.accept ? on : 0);
}

INSTANTIATE_TEST_SUITE_P(Card, CardTest,
                         ::testing::Values(CardCase{"OnAccepted", 1, true, true},
                                           CardCase{"OnThenOffAccepted", 2, true, false},
                                           CardCase{"OnCancelled", 1, false, false}),
                         [](const ::testing::TestParamInfo<CardCase>& info) { return info.param.name; });

TEST_F(OptionsTest, WindowSizeSevenShowsAsSixAndIsSavedAsSixWhenTouched) {
  gSettings.window_size = 7;
  gSettings.accelerator_3d = 0;
  openoptions();
  press(OPTCurrentView().detailsbutton);
  ASSERT_TRUE(OPTCurrentView().details);
  GUIObject* size = OPTCurrentView().detailspinners[9];
  EXPECT_EQ(SpinnerCurrent(size), 1);
  // Touched: next choice (8), then round to the shown choice again (6).
  spin(size);
  spin(size);
  spin(size);
  spin(size);
  EXPECT_EQ(SpinnerCurrent(size), 1);
  press(OPTCurrentView().accept);
  // Back in the options pop-up with its copies; the detail is stored.
  EXPECT_TRUE(OPTCurrentView().options);
  // Accepting the details stores them at once, while the options pop-up beneath is still
  // undecided.
  EXPECT_EQ(gSettings.window_size, 6);
  EXPECT_EQ(stored().window_size, 6);
  press(OPTCurrentView().cancel);
}

// Cancel in the details returns to the options pop-up and drops both spins.
TEST_F(OptionsTest, DetailsCancelStoresNothing) {
  gSettings.window_size = 8;
  gSettings.reflections = 0;
  openoptions();
  press(OPTCurrentView().detailsbutton);
  spin(OPTCurrentView().detailspinners[8]);
  spin(OPTCurrentView().detailspinners[9]);
  press(OPTCurrentView().cancel);
  EXPECT_TRUE(OPTCurrentView().options);
  EXPECT_EQ(gSettings.window_size, 8);
  EXPECT_EQ(gSettings.reflections, 0);
}

// The name serves both as the test's suffix and as the name of the expected picture.
struct OptShot {
  std::string name;
  int32_t language;
  bool details;
};
class OptionsGoldenTest : public OptionsTest, public ::testing::WithParamInterface<OptShot> {};

// Language, music volume and window size are fixed before opening because they affect what is
// drawn. The picture is taken after a set number of frames, so each run compares the same moment.
TEST_P(OptionsGoldenTest, ThePopUpAsShown) {
  gSettings.language = GetParam().language;
  gSettings.music_volume = 60;
  gSettings.window_size = 8;
  openoptions();
  if (GetParam().details) press(OPTCurrentView().detailsbutton);
  frames(30);
  guitest::expectscriptgolden(GetParam().name, plat::presented_frame_tga());
}

INSTANTIATE_TEST_SUITE_P(Shots, OptionsGoldenTest,
                         ::testing::Values(OptShot{"options_english", 0, false}, OptShot{"options_finnish", 3, false},
                                           OptShot{"details_english", 0, true}, OptShot{"details_finnish", 3, true}),
                         [](const ::testing::TestParamInfo<OptShot>& info) { return info.param.name; });

}  // namespace
