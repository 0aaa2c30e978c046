// The stat-card gallery: every kind's card drawn from a token fixture and
// written to images/cards/ in the build tree (card_NN.tga, and the penalty
// shooter's card) so that a person can look at all of them; and the
// checked-in golden images of the player frame, the team frame for one side
// and for both, a column card and a two-line card.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_paths.h"
#include "cmn/files.h"
#include "graphics/golden_image.h"
#include "graphics/primitives.h"
#include "match/objects.h"
#include "platform/files.h"
#include "statcard_fixture.h"

namespace {

using cardtest::CardTest;

// A token of each kind with words that make a full card.
StatToken sample(int kind) {
  StatToken t{};
  t.words[0] = kind;
  // Fills from word 1 on, because word 0 already holds the kind. Words not listed stay 0.
  const auto set = [&](std::initializer_list<int32_t> words) {
    int i = 1;
    for (int32_t w : words) t.words[i++] = w;
  };
  // The values are picked to give readable cards: 35832 is the day the cards write as February
  // 7th, 1998, and in kind 42 the words 245 and 915 become 2.45 and 91.5%.
  switch (kind) {
    case 0: set({0, 1, 3, 8}); break;
    case 2: set({1, 18, 2, 31}); break;
    case 3: set({0, 2, 2, 1, 1, 0}); break;
    case 4: set({0, 2, 3, 5, 0, 1, 600, 2, 2, 12}); break;
    case 6: set({1, 19, 25, 2530}); break;
    case 7: set({0, 2, 130, 1325, 3000}); break;
    case 9: set({1, 6, 1, 15, 17}); break;
    case 10: set({0, 0, 8}); break;
    case 11: set({0, 1, 10, 5, 2, 8, 7, 4, 4, 0}); break;
    case 12: set({1, 9, 6, 3, 13, 0}); break;
    case 13: set({0, 4, 2, 1, 0, 0, 9}); break;
    case 14: set({0, 200, 150, 2, 0}); break;
    case 16: set({1, 0, 7, 11}); break;
    case 18: set({0, 11, 2}); break;
    case 19: set({1, 4, 3, 5, 2, 35832}); break;
    case 20: set({1, 0, 5, 20, 0, 2, 0, 9, 40, 0}); break;
    case 21: set({0, 6, 35832}); break;
    case 22: set({0, 2, 10, 15, 40, 5, 0, 0, 1, 0, 3}); break;
    case 23: set({0, 2, 10, 4, 0, 0, 2, 0, 3}); break;
    case 24: set({0, 2, 3, 0, 1, 0, 0, 7}); break;
    case 25: set({1, 2, 4, 0, 0, 0, 0, 5}); break;
    case 26: set({0, 2, 1, 0, 0, 0, 0, 200}); break;
    case 27: set({0, 2, 12, 90, 0, 0, 2, 0, 0}); break;
    case 28: set({0, 2, 48, 40, 0, 0, 2, 0, 0}); break;
    case 29: set({0, 2, 6, 2, 3, 0, 1, 1, 0, 1, 0, 0, 35832}); break;
    case 30: set({0, 2, 0, 100, 250}); break;
    case 31: case 32: set({0, 2, 7, 35832}); break;
    case 33: set({0, 2, 0, 4, 3, 35832}); break;
    case 34: set({0, 2, 2, 3}); break;
    case 35: set({0, 2, 1, 0, 2, 4, 31, 60}); break;
    case 36: set({0, 4, 35832}); break;
    case 37: set({0, 2, 2, 6}); break;
    case 38: set({0, 2, 0, 5, 7, 2, 3}); break;
    case 39: set({0, 2, 35832, 9}); break;
    case 42: set({0, 18, 1500, 25, 60, 245, 915, 14, 8, 3, 0, 0, 0}); break;
    case 43: set({0, 18, 610, 20, 0, 1, 0}); break;
    case 44: set({1, 18, 1, 3, 0, 0, 1}); break;
    case 45: set({1, 19, 12, 0, 0, 0}); break;
    case 46: set({0, 18, 4, 30, 0, 0, 1}); break;
    case 47: set({0, 19, 245, 30, 0, 0, 1, 0, 9}); break;
    case 48: set({0, 19, 14, 8, 3, 25, 1, 0, 0, 0, 11}); break;
    case 49: set({0, 19, 915, 30, 2, 0, 1, 0, 9}); break;
    case 50: set({0, 18, 1, 3, 28, 0, 35832}); break;
    case 51: set({1, 19, 35832, 0, 3, 30}); break;
    case 52: set({0, 18, 3, 8}); break;
    case 54: set({1, 18, 1, 35832}); break;
    case 55: set({0, 18, 2, 4}); break;
    case 56: set({0, 18, 1, 5, 3, 1, 1}); break;
    // Reached by kinds 1, 5, 8, 15, 17, 40, 41 and 53, which have no builder. The nineteen values
    // fill words 1 to 19, so the fallback card has a number to show for each word.
    default: set({0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}); break;
  }
  return t;
}

// Adds to CardTest what the penalty shooter's card reads from the match state, and the means to
// save a window as an image.
class CardGallery : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // Reset here and again in TearDown, so that roots added by writeimage() do not carry over
    // between tests.
    plat::files_reset();
    // Slots 0 to 5 are skaters on both halves of the array. Object 6 then becomes a goalie in slot
    // 18, so that the home shooter in slot 2 has an away goalie to face.
    for (int n = 0; n < 12; ++n) gameobjects[n].rosterslot = static_cast<uint8_t>(n % 6);
    gameobjects[6].rosterslot = 18;
    matchstate.penshooteraway = 0;
    matchstate.penshooterslot = 2;
  }
  void TearDown() override {
    plat::files_reset();
    CardTest::TearDown();
  }

  // Saves the window under the given name in the build tree and checks that the file is there. The
  // caller keeps the window and frees it.
  static void writeimage(WIND* w, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ZEBOR_BINARY_DIR) / "images" / "cards";
    fs::create_directories(dir);
    plat::files_add_root(dir.string());
    const fs::path file = dir / name;
    // savescreen() is given no window, so the one to save has to be the current one.
    setwindow(w);
    EXPECT_GT(savescreen(file.c_str()), 0) << file;
    releasewindow();
    // Handles are closed before the check, so that the file is complete and no handle stays open
    // from one card to the next.
    closefilehandles();
    EXPECT_TRUE(fs::exists(file)) << file;
  }

  // Draws the card of the token in stattokenslot, so the caller must fill that slot first. This
  // goes through OVDrawKind() with 19, where CardTest::draw() hands its token over directly. The
  // caller frees the window.
  static WIND* card() {
    WIND* w = createwindowsimple(550, 108, 8, MEM_VMM);
    setwindow(w);
    clearwindow(kOVTransparent);
    releasewindow();
    OVDrawKind(w, 19, 0, 0);
    return w;
  }
};

TEST_F(CardGallery, EveryKindIsWrittenAsAnImage) {
  for (int kind = 0; kind < 57; ++kind) {
    stattokenslot = sample(kind);
    WIND* w = card();
    ASSERT_NE(w, nullptr);
    char name[32];
    std::snprintf(name, sizeof name, "card_%02d.tga", kind);
    writeimage(w, name);
    freewindow(w);
  }
  // The 27 below is a number for OVDrawKind(), not the token kind 27 drawn in the loop. This card
  // takes its shooter and goalie from the match state set in SetUp, and its window is 500 wide
  // instead of 550.
  WIND* w = createwindowsimple(500, 108, 8, MEM_VMM);
  setwindow(w);
  clearwindow(kOVTransparent);
  releasewindow();
  OVDrawKind(w, 27, 0, 0);
  writeimage(w, "card_shooter.tga");
  freewindow(w);
  // The slot is a global, so it is emptied for the tests that follow.
  stattokenslot = StatToken{};
}

struct GoldenCase {
  // Used twice: as the suffix of the test's name and in the image's file name, so "columns" is
  // compared with statcard_columns.tga.
  const char* name;
  int kind;
};

class CardGolden : public CardGallery, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(CardGolden, DrawsAsItsImageShows) {
  stattokenslot = sample(GetParam().kind);
  WIND* w = card();
  ASSERT_NE(w, nullptr);
  // The window stays current until after the comparison, because expectgolden() is not told which
  // window to look at.
  ASSERT_EQ(setwindow(w), 1);
  gfxtest::expectgolden(std::string("statcard_") + GetParam().name + ".tga", "arena");
  releasewindow();
  freewindow(w);
  stattokenslot = StatToken{};
}

// One case for each way a card is laid out. Kind 50 has a player frame, kind 0 a team frame for
// one side and kind 20 one for both; kind 7 shows three columns and kind 4 two lines of text.
INSTANTIATE_TEST_SUITE_P(Frames, CardGolden,
                         ::testing::Values(GoldenCase{"player_frame", 50}, GoldenCase{"team_one_side", 0},
                                           GoldenCase{"team_both_sides", 20}, GoldenCase{"columns", 7},
                                           GoldenCase{"two_lines", 4}),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) { return std::string(i.param.name); });

}  // namespace
