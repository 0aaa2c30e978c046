// The whole program driven from its window with the keyboard alone, beyond
// the exhibition path: the mode ladder of the set-up screen taken to
// "Shootout" and the shootout started and played, and the rules pop-up
// opened, one value changed and the pop-up accepted or cancelled.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scripted_run.h"

namespace {

using namespace scriptedrun;

// Script lines for the front end's keys, each held for a few ticks: the
// front end polls the keyboard once a frame and would miss a one-tick tap.
constexpr int kTab = 0x0f, kEnter = 0x1c, kLeftShift = 0x2a, kSpace = 0x39;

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

// The mode ladder's pop-up opened with Tab and Enter, six more Tabs down
// its rows to "Shootout" and Enter: the set-up screen comes back in its
// shootout variant. Eleven Tabs reach its start corner button; the
// shootout line-up screen opens for the home side's keyboard user, the
// select key (space) closes it, and the first shooter is presented
// against the other side's goalie. The mode reached the settings.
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
  script += "12005 shot shootout-shooter\n12010 end\n";
  const Played r = one.play(script, {"shootout-setup", "shootout-lineup", "shootout-shooter"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(one.stored("Current Mode"), 2u) << "the shootout was not chosen";
  expect_golden("e2e-shootout-setup", r.shots.at("shootout-setup"));
  expect_golden("e2e-shootout-lineup", r.shots.at("shootout-lineup"));
  expect_golden("e2e-shootout-shooter", r.shots.at("shootout-shooter"));
  EXPECT_FALSE(r.shots.at("shootout-lineup") == r.shots.at("shootout-shooter")) << "the line-up never closed";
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
    const Played r = one.play(script, {"rules-period", "rules-left"});
    ASSERT_EQ(r.code, 0) << r.err;

    db::ExhibSettings after{};
    ASSERT_TRUE(read_exhibition(one.game(), &after));
    const uint32_t period = (before.rules >> 16) & 3u;
    const uint32_t stepped = (period + 1) % 3;
    const uint32_t expected = c.stored ? (before.rules & ~(3u << 16)) | (stepped << 16) : before.rules;
    EXPECT_EQ(after.rules, expected) << std::hex << "before " << before.rules;
    if (c.stored) {
      expect_golden("e2e-rules-period", r.shots.at("rules-period"));
      // The set-up screen is back, without the pop-up.
      EXPECT_FALSE(r.shots.at("rules-left") == r.shots.at("rules-period"));
    }
  }
}

}  // namespace
