// The whole program driven from its window with the keyboard alone, beyond
// the exhibition path: the mode ladder of the set-up screen taken to
// "Shootout" and the shootout started and played, a game saved from the
// pause menu and resumed from the load pop-up, and the rules pop-up
// opened, one value changed and the pop-up accepted or cancelled.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/speech_data.h"
#include "scripted_run.h"

namespace {

using namespace scriptedrun;

// Script lines for the front end's keys, each held for a few ticks: the
// front end polls the keyboard once a frame and would miss a one-tick tap.
constexpr int kTab = 0x0f, kEnter = 0x1c, kLeftShift = 0x2a, kSpace = 0x39, kEscape = 0x01;

std::string press(int tick, int scan) {
  return std::to_string(tick) + " key " + std::to_string(scan) + " down\n" + std::to_string(tick + 6) + " key " +
         std::to_string(scan) + " up\n";
}
// Tab count times, from tick on, 20 ticks apart; the next free tick in *end.
std::string tabs(int tick, int count, int* end) {
  std::string s;
  for (int i = 0; i < count; ++i, tick += 20) s += press(tick, kTab);
  *end = tick;
  return s;
}

// The intro skipped with Escape; the set-up screen is up by tick 3000 with
// the focus on the mode ladder (no object shows it until Tab is pressed).
constexpr const char* kIntro = "1300 tap 1\n";

class ScriptedModes : public ::testing::Test {
 protected:
  shelltest::TempDir tmp_;
};

// The shootout's end, its frames off from the first shooter's capture on
// (nothing looks at them): the shooters take their turns (the home side's
// keyboard user touches nothing) until the score differs after a pair of
// shots, and the game is over by kShootoutOver (a change to the match that
// moves the end past it fails the test: the final menu is never answered).
// Then Enter leaves the three stars for the menu, Enter asks to quit, Down
// to yes, Enter: the set-up screen comes back in its shootout variant, and
// nine Tabs reach its exit corner button.
constexpr int kShootoutOver = 150000;

std::string shootoutend(int from) {
  std::string s = std::to_string(from) + " frames on\n" + std::to_string(from + 50) + " shot shootout-over\n";
  s += press(from + 100, kEnter);
  s += press(from + 400, kEnter);
  s += std::to_string(from + 500) + " ekey 0x50 down\n" + std::to_string(from + 508) + " ekey 0x50 up\n";
  s += press(from + 600, kEnter);
  int t = from + 3000;
  s += std::to_string(t) + " frames on\n" + std::to_string(t) + " shot setup-again\n";
  s += tabs(t + 100, 9, &t);
  s += press(t + 100, kEnter);
  s += std::to_string(t + 300) + " shot exit-dialog\n";
  s += press(t + 400, kTab);
  s += press(t + 600, kEnter);
  return s;
}

// The mode ladder's pop-up opened with Tab and Enter, six more Tabs down
// its rows to "Shootout" and Enter: the set-up screen comes back in its
// shootout variant. Eleven Tabs reach its start corner button; the
// shootout line-up screen opens for the home side's keyboard user, the
// select key (space) closes it, and the first shooter is presented
// against the other side's goalie. The mode reached the settings. The
// shootout is played to its end (see shootoutend): a goal decides it, the
// game's records are reported, the front end comes back and its exit
// dialog ends the program (code 0, no block of the front end left).
TEST_F(ScriptedModes, ShootoutPickedOnTheModeLadderStartsAndPlays) {
  Install one(tmp_.path() / "shootout");
  ASSERT_TRUE(one.installed());
  int t = 0;
  std::string script = kIntro;
  script += press(3100, kTab);
  script += press(3150, kEnter);
  script += tabs(3250, 6, &t);
  script += press(3400, kEnter);
  script += "3700 shot shootout-setup\n";
  script += tabs(3800, 11, &t);
  script += press(4200, kEnter);
  script += "5250 shot shootout-lineup\n";
  script += press(5300, kSpace);
  script += "12005 shot shootout-shooter\n12006 frames off\n";
  script += shootoutend(kShootoutOver);
  const Played r = one.play(script);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> visits = r.lines("zebor: front end visit");
  ASSERT_EQ(visits.size(), 2u) << "the shootout did not end\n" << r.err;
  EXPECT_EQ(visits[0].rfind("zebor: front end visit 1 answered 1,", 0), 0u) << visits[0];
  EXPECT_EQ(visits[1], "zebor: front end visit 2 answered 0, blocks left: none");
  EXPECT_EQ(r.lines("zebor: match 1 records").size(), 1u) << r.err;
  EXPECT_TRUE(r.lines("zebor: match 2").empty()) << "the shootout was played again\n" << r.err;
  EXPECT_FALSE(r.shot("setup-again").empty());
  EXPECT_FALSE(r.shot("setup-again") == r.shot("exit-dialog")) << "the exit dialog did not open";
  EXPECT_EQ(one.stored("Current Mode"), 2u) << "the shootout was not chosen";
  expect_golden("e2e-shootout-setup", r.shot("shootout-setup"));
  expect_golden("e2e-shootout-lineup", r.shot("shootout-lineup"));
  expect_golden("e2e-shootout-shooter", r.shot("shootout-shooter"));
  EXPECT_FALSE(r.shot("shootout-lineup") == r.shot("shootout-shooter")) << "the line-up never closed";
}

// The pixels of a whole-screen capture in the box x0..x1, y0..y1 (screen
// rows, top 0).
std::string box(const std::string& tga, int x0, int y0, int x1, int y1) {
  constexpr size_t kHeader = 18, kRow = 640 * 3;
  if (tga.size() < kHeader + kRow * 480) return {};
  std::string out;
  for (int y = y0; y < y1; ++y)
    out += tga.substr(kHeader + static_cast<size_t>(479 - y) * kRow + static_cast<size_t>(x0) * 3,
                      static_cast<size_t>(x1 - x0) * 3);
  return out;
}

// The first run's path to a saved game: an exhibition match started
// (thirteen Tabs to the start corner button), paused after the face-off
// with Escape, ten Ups to "Save game", the select key, the name "TEST"
// typed and Enter. The next free tick in *end; the focus is back on the
// save item then.
std::string savegame(int* end) {
  int t = 0;
  std::string save = kIntro + tabs(3100, 13, &t);
  save += press(3400, kEnter);
  save += std::to_string(6200) + " key " + std::to_string(kEscape) + " down\n6260 key " + std::to_string(kEscape) +
          " up\n";
  t = 6600;
  for (int i = 0; i < 10; ++i, t += 30) save += std::to_string(t) + " ekey 0x48 down\n" + std::to_string(t + 10) + " ekey 0x48 up\n";
  save += press(t + 10, kSpace);
  t += 220;
  for (int scan : {0x14, 0x12, 0x1f, 0x14}) {  // T E S T
    save += press(t, scan);
    t += 20;
  }
  save += press(t + 10, kEnter);
  *end = t + 300;
  return save;
}

// The second run's path to the saved game: the mode ladder's "Load" row,
// the game's row picked, Tabs past delete to accept, Enter; the match is
// back, paused, by tick 4800.
std::string loadgame() {
  int t = 0;
  std::string load = kIntro;
  load += press(3100, kTab);
  load += press(3150, kEnter);
  load += tabs(3250, 7, &t);
  load += press(3420, kEnter);
  load += press(3700, kTab);    // the game's row
  load += press(3750, kEnter);  // picked
  load += tabs(3800, 2, &t);    // past delete to accept
  load += press(3900, kEnter);
  return load;
}

// A game saved from the pause menu and resumed from the set-up screen's
// load pop-up, by the keyboard alone. The first run saves the game (see
// savegame): the saved game is written. The second run loads it (see
// loadgame): the match comes back paused at the clock it was saved at.
TEST_F(ScriptedModes, AGameSavedInTheMatchResumesFromTheLoadPopUp) {
  Install one(tmp_.path() / "saved");
  ASSERT_TRUE(one.installed());
  int t = 0;
  std::string save = savegame(&t);
  save += std::to_string(t) + " shot match-saved\n" + std::to_string(t + 1) + " end\n";
  const Played first = one.play(save);
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_TRUE(std::filesystem::exists(one.game() / "USER" / "ZEBOR100.GAM")) << "no game was saved";

  const Played second = one.play(loadgame() + "4800 shot match-resumed\n4801 end\n");
  ASSERT_EQ(second.code, 0) << second.err;
  // The pause panel's clock line (period and time left) as it was saved.
  const std::string saved = box(first.shot("match-saved"), 185, 130, 455, 153);
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(saved == box(second.shot("match-resumed"), 185, 130, 455, 153)) << "the clock is not the saved one";
  expect_golden("e2e-match-resumed", second.shot("match-resumed"));
}

// Down from the pause menu's resume to quit, Enter asks, Down to yes,
// Enter: the match ends.
std::string quitmatch(int from) {
  const std::string down = " ekey 0x50 ";
  return std::to_string(from) + down + "down\n" + std::to_string(from + 8) + down + "up\n" + press(from + 100, kEnter) +
         std::to_string(from + 200) + down + "down\n" + std::to_string(from + 208) + down + "up\n" +
         press(from + 300, kEnter);
}

// A game saved as above (a silent run), then played with a sound device
// (the capture device; a headless run is otherwise silent and starts no
// announcer at all) on the data set that has the announcer's speech: the
// saved game resumed from the load pop-up starts without the announcer; a
// fresh game's start has the announcer's introduction. Each sounding run
// leaves its match by the pause menu's quit and the program by the exit
// dialog (a run that ends inside a match does not tear the match's sound
// down).
TEST_F(ScriptedModes, AResumedGameStartsWithoutTheAnnouncer) {
  Install one(tmp_.path() / "announced", testutil::speech_small_data());
  ASSERT_TRUE(one.installed());
  int t = 0;
  std::string save = savegame(&t);
  save += std::to_string(t) + " end\n";
  const Played saved = one.play(save);
  ASSERT_EQ(saved.code, 0) << saved.err;
  ASSERT_TRUE(std::filesystem::exists(one.game() / "USER" / "ZEBOR100.GAM")) << "no game was saved";

  const Played resumed = one.play(loadgame() + "4800 frames off\n" + quitmatch(4900) + exitdialogquit(8000), 500, "--sound");
  ASSERT_EQ(resumed.code, 0) << resumed.err;
  EXPECT_EQ(resumed.lines("zebor: front end visit").size(), 2u) << resumed.err;
  EXPECT_EQ(resumed.lines("zebor: announcer"), std::vector<std::string>{}) << "the resumed game was announced";

  // Escape after the face-off opens the pause menu on resume.
  const std::string fresh = kIntro + tabs(3100, 13, &t) + press(3400, kEnter) + "6001 frames off\n" +
                            press(6200, kEscape) + quitmatch(6600) + exitdialogquit(12000);
  const Played announced = one.play(fresh, 500, "--sound");
  ASSERT_EQ(announced.code, 0) << announced.err;
  EXPECT_EQ(announced.lines("zebor: front end visit").size(), 2u) << announced.err;
  EXPECT_EQ(announced.lines("zebor: announcer kind 0:").size(), 1u) << "the fresh game was not introduced\n"
                                                                     << announced.err;
}

// The rules pop-up opened from the set-up screen with the keyboard (six
// Tabs to its button, Enter), its first row, the period length, stepped
// once with Tab and Enter, and the pop-up left by Shift+Tab to its accept
// (two steps back) or cancel (one) button and Enter. Accept stores the new
// period length in the exhibition settings the match is set up from, the
// rest of the rules word as it was; cancel stores nothing. The pop-up
// shows the stepped value before it is left.
TEST_F(ScriptedModes, TheRulesPopUpChangesThePeriodLengthOnlyWhenAccepted) {
  struct Case {
    const char* name;
    int backsteps;
    bool stored;
  };
  for (const Case& c : {Case{"accept", 2, true}, Case{"cancel", 1, false}}) {
    SCOPED_TRACE(c.name);
    Install one(tmp_.path() / c.name);
    ASSERT_TRUE(one.installed());
    db::ExhibSettings before{};
    ASSERT_TRUE(read_exhibition(one.game(), &before));
    int t = 0;
    std::string script = kIntro + tabs(3100, 6, &t);
    script += press(3300, kEnter);
    script += press(3500, kTab);
    script += press(3550, kEnter);
    script += "3600 shot rules-period\n";
    script += "3610 key " + std::to_string(kLeftShift) + " down\n";
    script += tabs(3620, c.backsteps, &t);
    script += std::to_string(t) + " key " + std::to_string(kLeftShift) + " up\n";
    script += press(t + 20, kEnter);
    script += "3900 shot rules-left\n3901 end\n";
    const Played r = one.play(script);
    ASSERT_EQ(r.code, 0) << r.err;

    db::ExhibSettings after{};
    ASSERT_TRUE(read_exhibition(one.game(), &after));
    const uint32_t period = (before.rules >> 16) & 3u;
    const uint32_t stepped = (period + 1) % 3;
    const uint32_t expected = c.stored ? (before.rules & ~(3u << 16)) | (stepped << 16) : before.rules;
    EXPECT_EQ(after.rules, expected) << std::hex << "before " << before.rules;
    if (c.stored) {
      expect_golden("e2e-rules-period", r.shot("rules-period"));
      // The set-up screen is back, without the pop-up.
      EXPECT_FALSE(r.shot("rules-left") == r.shot("rules-period"));
    }
  }
}

}  // namespace
