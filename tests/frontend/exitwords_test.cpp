// The exit dialog's hidden words: typed keys in, actions out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/keyboard.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "gui/guimgr.h"
#include "setup_fixture.h"
#include "sound/fesfx_testseam.h"

namespace {

std::vector<int32_t> typed;
size_t typedat = 0;
std::vector<std::string> actions;

int32_t scriptedkey() { return typedat < typed.size() ? typed[typedat++] : 0; }

// The key codes of a text: the character in the low byte over a made-up
// scan code; '~' stands for a key without a character (an arrow key).
std::vector<int32_t> keysof(const std::string& text) {
  std::vector<int32_t> keys;
  for (char c : text) keys.push_back(c == '~' ? 0x4800 : (0x1E00 | static_cast<uint8_t>(c)));
  return keys;
}

struct WordCase {
  std::string name;
  std::string keys;
  std::vector<std::string> actions;  // in order
};

class ExitWordsTest : public ::testing::TestWithParam<WordCase> {
 protected:
  void SetUp() override {
    FEResetState();
    FEServicesResetState();
    resetfesfx();
    actions.clear();
    FEServiceTable t = FEDefaultServices();
    t.MOVPlaySkippable = [](int32_t row, int32_t a, int32_t b, int32_t c, int32_t d) {
      actions.push_back("movie " + std::to_string(row) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c) + " " + std::to_string(d));
    };
    t.CTBuildHiddenTeam = [] { actions.push_back("hidden team"); };
    FESetServices(&t);
    setkeyreader(scriptedkey);
  }
  void TearDown() override {
    setkeyreader(keyreader);
    FESetServices(nullptr);
    FEResetState();
  }
};

TEST_P(ExitWordsTest, TypedKeysGiveTheActions) {
  const WordCase& c = GetParam();
  typed = keysof(c.keys);
  typedat = 0;
  bool unlocked = false;
  // One key a frame, as the watcher runs; an idle frame in between changes
  // nothing.
  for (size_t i = 0; i < typed.size(); ++i) {
    FEExitWordTask(0);
    const int32_t before = static_cast<int32_t>(typedat);
    typedat = typed.size() + 1;  // the reader is empty for one frame
    FEExitWordTask(0);
    typedat = static_cast<size_t>(before);
    if (FENetUnlock != 0 && !unlocked) {
      actions.push_back("unlock");
      unlocked = true;
    }
  }
  EXPECT_EQ(actions, c.actions);
  // Every word acts with effect 2.
  const size_t words = c.actions.size();
  EXPECT_EQ(fesfxplayed(), std::vector<int32_t>(words, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ExitWordsTest,
    ::testing::Values(
        WordCase{"Trophy", "ZEDIREZ", {"movie 353 1 3 -1 -1"}},
        WordCase{"LowerCase", "zedirez", {"movie 353 1 3 -1 -1"}},
        WordCase{"MixedCase", "RiRiV", {"hidden team"}},
        WordCase{"Network", "divazudidoved", {"unlock"}},
        WordCase{"TypedTwice", "ZEDIREZZEDIREZ", {"movie 353 1 3 -1 -1", "movie 353 1 3 -1 -1"}},
        WordCase{"WrongLetterStartsAnotherWord", "ZEDRIRIV", {"hidden team"}},
        WordCase{"WrongLetterStartsTheSameWord", "ZEDIZEDIREZ", {"movie 353 1 3 -1 -1"}},
        // A wrong letter restarts the word at that letter only: the overlap
        // "RI" of "RIRI" + "RIV" is lost, one more "RI" finds the word.
        WordCase{"RestartLosesTheOverlap", "RIRIRIV", {}},
        WordCase{"RestartInsideAWord", "RIRIRIRIV", {"hidden team"}},
        WordCase{"WrongLetterStartsNothing", "ZEDIXREZ", {}},
        WordCase{"KeyWithoutCharacterBreaksTheWord", "ZEDI~REZ", {}},
        WordCase{"SpaceBreaksTheWord", "RIRI V", {}},
        WordCase{"TwoWordsInARow", "RIRIVDIVAZUDIDOVED", {"hidden team", "unlock"}},
        WordCase{"WordInsideNoise", "QQZEDIREZQ", {"movie 353 1 3 -1 -1"}}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return info.param.name; });

TEST(ExitWordStep, ReportsTheWordAndStartsAfresh) {
  int32_t index = -1, position = 0;
  for (char c : std::string("RIRI")) EXPECT_EQ(FEExitWordStep(&index, &position, c), -1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(FEExitWordStep(&index, &position, 'v'), 1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(position, 0);
  // 'D' breaks "ZEDIREZ" at its second letter and starts "DIVAZUDIDOVED".
  EXPECT_EQ(FEExitWordStep(&index, &position, 'Z'), -1);
  EXPECT_EQ(FEExitWordStep(&index, &position, 'D'), -1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(position, 1);
}


// The dialog itself over the set-up screen: the words act only in the
// exhibition and shootout modes; in the attract demo and every league mode
// the same keys do nothing.
struct ModeCase {
  std::string name;
  int32_t mode;
  bool acts;
};

class ExitDialogWords : public fetest::SetupScreenTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  void SetUp() override {
    SetupScreenTest::SetUp();
    if (HasFatalFailure()) return;
    actions.clear();
    FEServiceTable t = FEDefaultServices();
    t.CTBuildHiddenTeam = [] { actions.push_back("hidden team"); };
    FESetServices(&t);
  }
  void TearDown() override {
    setkeyreader(keyreader);
    FESetServices(nullptr);
    SetupScreenTest::TearDown();
  }
};

TEST_P(ExitDialogWords, TheWordsActOnlyInExhibitionAndShootout) {
  const ModeCase& c = GetParam();
  start(0);
  if (HasFatalFailure()) return;
  gSettings.current_mode = c.mode;
  const int32_t depth = GUIGetMenuDepth();
  FEExitDialog(nullptr, GUI_EV_PRESS);
  frames(2);
  ASSERT_EQ(GUIGetMenuDepth(), depth + 1) << "the dialog is open";
  typed = keysof("RIRIV");
  typedat = 0;
  setkeyreader(scriptedkey);
  frames(static_cast<int32_t>(typed.size()) + 2);
  setkeyreader(keyreader);
  EXPECT_EQ(actions, c.acts ? std::vector<std::string>{"hidden team"} : std::vector<std::string>{});
  EXPECT_EQ(FENetUnlock, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExitDialogWords,
                         ::testing::Values(ModeCase{"Exhibition", 0, true}, ModeCase{"AttractDemo", 1, false},
                                           ModeCase{"Shootout", 2, true}, ModeCase{"Season", 3, false},
                                           ModeCase{"Playoffs", 4, false}, ModeCase{"Tournament", 5, false},
                                           ModeCase{"GroupLeague", 6, false},
                                           ModeCase{"TournamentWithoutMedals", 7, false}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

}  // namespace
