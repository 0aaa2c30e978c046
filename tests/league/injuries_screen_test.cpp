// The injury report screen over a season created through SEASCreateLeague:
// the injuries of a fixture team put into the live injury chunk, the day of
// the team's next game, which players and injuries are listed and painted,
// the slider of a long list, hostile records, the team ladder and the ways
// out, driven by scripted mouse input on the headless front end.
#include "league/injuries_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gui/ladder.h"
#include "gui/slider.h"
#include "league/leaguerecords.h"
#include "league/nextgame.h"
#include "league/screenfixture.h"
#include "shell/leaguecache.h"

namespace {

using leaguetest::LeagueScreenTest;

int targetOpenings[3] = {};
int32_t editLinesTarget(int32_t arg) {
  RemoveProcessCallback(editLinesTarget, arg);
  ++targetOpenings[0];
  return 0;
}
int32_t coachTarget(int32_t arg) {
  RemoveProcessCallback(coachTarget, arg);
  ++targetOpenings[1];
  return 0;
}
int32_t nextGameTarget(int32_t arg) {
  RemoveProcessCallback(nextGameTarget, arg);
  ++targetOpenings[2];
  return 0;
}

class InjuryReportScreen : public LeagueScreenTest {
 protected:
  void SetUp() override {
    LeagueScreenTest::SetUp();
    if (HasFatalFailure()) return;
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Hurt"), kSEASCreated);
    ASSERT_GE(keepCurrent(), 2);
    header().userSlot = 0;
    team_ = header().slotTeam[0];
    db::SchedGame next{};
    ASSERT_GE(LPFindNextGame(0, &next), 0);
    day_ = next.day;
    // The fixture's injuries only: the drawn pre-season ones go.
    *g_dbCaches.injuries = db::InjuryChunk{};
    for (uint32_t& w : roster()) w &= ~(0xFu << 16);
    for (int& n : targetOpenings) n = 0;
    INJTargets t;
    t.editLines = editLinesTarget;
    t.coach = coachTarget;
    t.nextGame = nextGameTarget;
    INJSetTargets(&t);
  }
  void TearDown() override {
    INJResetScreen();
    LeagueScreenTest::TearDown();
  }
  static db::LeagueHeader& header() { return *LHLoaded(); }
  uint32_t (&roster())[db::kRosterSlots] { return g_dbCaches.teams[team_].roster; }
  // The player of roster word i (a used slot of the generated team).
  uint32_t player(int i) { return db::rosterPlayer(roster()[i]); }
  void out(int i, uint32_t status) { roster()[i] |= status << 16; }
  // Injury number n {start, kind, length} filed in the player's list.
  void injure(int i, int n, int start, int kind, int length, bool begun = true) {
    db::InjuryChunk& c = *g_dbCaches.injuries;
    c.injuries[n] = db::Injury{static_cast<uint16_t>(start), static_cast<uint8_t>(kind | (begun ? 0x80 : 0)),
                               static_cast<uint8_t>(length)};
    uint8_t& list = c.listOf[player(i)];
    if (list == 0) list = static_cast<uint8_t>(n);  // a list number of its own
    for (uint8_t& place : c.lists[list])
      if (place == 0) {
        place = static_cast<uint8_t>(n);
        return;
      }
  }
  void open() {
    AddProcessCallback(INJOpen, 0);
    driver_.run(5);
    ASSERT_NE(INJObjects(), nullptr);
  }
  // Frames driven by a script through the scripted driver; its shots.
  std::map<std::string, std::vector<uint8_t>> play(const std::string& script, int frames) {
    guitest::ScriptDriver driver;
    std::string error;
    EXPECT_TRUE(driver.load(script, &error)) << error;
    return driver.run(
        [] {
          servicesystemtasks(0);
          GUIDispatch();
          GUIDrawPointer();
          return true;
        },
        frames);
  }
  // A left click in the middle of an object, from tick t.
  static std::string click(const GUIObject& o, int t) {
    const int x = (o.bounds.x0 + o.bounds.x1) / 2, y = (o.bounds.y0 + o.bounds.y1) / 2;
    char s[96];
    std::snprintf(s, sizeof s, "%d mouse %d %d 0\n%d mouse %d %d 1\n%d mouse %d %d 0\n", t, x, y, t + 2, x, y,
                  t + 4, x, y);
    return s;
  }

  int team_ = 0;
  uint16_t day_ = 0;
};

TEST_F(InjuryReportScreen, ListsThePlayersOutWithTheInjuriesInEffectOnTheNextGameDay) {
  // Word 0 injured (bit 17): one injury running, one ending on the day, one
  // not begun yet. Word 1 out (bit 16) with one starting on the day only.
  // Word 2 out with one injury running.
  out(0, 2);
  injure(0, 1, day_ - 5, 10, 10);
  injure(0, 2, day_ - 20, 40, 20);
  injure(0, 3, day_ - 3, 12, 10, false);
  out(1, 1);
  injure(1, 4, day_, 5, 5);
  out(2, 1);
  injure(2, 5, day_ - 1, 86, 3);
  open();

  const INJView v = INJCurrentView();
  EXPECT_EQ(v.report.day, day_);
  EXPECT_EQ(v.teams[v.position], team_) << "the user slot's team is shown first";
  EXPECT_EQ(v.teamCount, 26);
  ASSERT_EQ(v.report.count, 3);
  EXPECT_EQ(v.report.players[0].playerStatus, player(0) * 16 + 2);
  ASSERT_EQ(v.report.players[0].shownCount, 2);
  EXPECT_EQ(v.report.players[0].shown[0], 1);
  EXPECT_EQ(v.report.players[0].shown[1], 2) << "an injury ending on the day is still shown";
  EXPECT_EQ(v.report.players[1].shownCount, 0) << "one starting on the day is not";
  EXPECT_EQ(v.report.players[2].shownCount, 1);
  // Two painted players: 1 + 2 x 2 + 1 and 1 + 2 + 1 lines.
  EXPECT_EQ(v.lines, 10);
  EXPECT_FALSE(v.sliderShown);

  const auto shots = play("0 mouse 600 20 0\n10 shot injuries_report\n11 end\n", 40);
  ASSERT_EQ(shots.count("injuries_report"), 1u);
  guitest::expectscriptgolden("injuries_report", shots.at("injuries_report"));
}

TEST_F(InjuryReportScreen, NobodyOutShowsItsLineAndContinueLeadsToTheNextGame) {
  open();
  EXPECT_EQ(INJCurrentView().report.count, 0);
  EXPECT_EQ(INJCurrentView().lines, 0);
  const std::string script =
      "0 mouse 600 20 0\n10 shot injuries_none\n" + click(INJObjects()[kINJObjContinue], 12) + "60 end\n";
  const auto shots = play(script, 80);
  ASSERT_EQ(shots.count("injuries_none"), 1u);
  guitest::expectscriptgolden("injuries_none", shots.at("injuries_none"));
  EXPECT_EQ(targetOpenings[2], 1) << "continue opens the next-game screen";
  EXPECT_EQ(INJObjects(), nullptr) << "the screen is left";
}

TEST_F(InjuryReportScreen, MoreThanEightOutListsTheFirstEightAndALongListGetsTheSlider) {
  // Ten players out, each with one injury running: the first eight in
  // roster order are listed, 8 x 4 = 32 lines, 17 to scroll.
  int used = 0;
  for (int i = 0; i < db::kRosterSlots && used < 10; ++i) {
    if (!db::rosterUsed(roster()[i])) continue;
    out(i, 1);
    injure(i, 10 + used, day_ - 2, used, 9);
    ++used;
  }
  ASSERT_EQ(used, 10);
  open();
  INJView v = INJCurrentView();
  ASSERT_EQ(v.report.count, kINJReportPlayers);
  EXPECT_EQ(v.report.players[7].shown[0], 17);
  EXPECT_EQ(v.lines, 32);
  ASSERT_TRUE(v.sliderShown);
  GUIObject& slider = INJObjects()[kINJObjSlider];
  EXPECT_EQ(SliderRange(&slider), 32 - kINJLinesShown);

  // The slider's down arrow scrolls the list a line a press.
  for (int i = 0; i < 5; ++i) GUISendEvent(&slider.children[2], GUI_EV_PRESS);
  EXPECT_EQ(INJCurrentView().scroll, 5);

  // Another team from the ladder: its report, the scroll back at 0 and the
  // slider hidden again (nobody of that team is out).
  GUIObject& teams = INJObjects()[kINJObjTeams];
  LadderCurrent(&teams) = v.position == 0 ? 1 : 0;
  GUISendEvent(&teams, GUI_EV_CHOSEN);
  v = INJCurrentView();
  EXPECT_NE(v.teams[v.position], team_);
  EXPECT_EQ(v.report.count, 0);
  EXPECT_EQ(v.scroll, 0);
  EXPECT_FALSE(v.sliderShown);
  EXPECT_EQ(SliderRange(&slider), 1);
}

TEST_F(InjuryReportScreen, HostileRecordsNeverIndexPastTheTables) {
  // A kind past the 87 names, a roster word naming player 8000, a user
  // slot outside the league and a slot team past the team table.
  out(0, 2);
  injure(0, 1, day_ - 1, 120, 5);
  roster()[1] = (roster()[1] & ~0x1FFFu) | 8000u | (1u << 16);
  header().userSlot = 200;
  header().slotTeam[25] = 250;
  open();
  const INJView v = INJCurrentView();
  EXPECT_EQ(v.teamCount, 25) << "the slot holding team 250 is no team of the list";
  EXPECT_EQ(v.position, 0);
  // The ladder's first team is team 0, the user's in the fixture: painted
  // without reading past the names.
  ASSERT_EQ(v.report.count, 2);
  EXPECT_EQ(v.report.players[1].playerStatus, 8000u * 16 + 1);
  EXPECT_EQ(v.report.players[1].shownCount, 0);
  driver_.run(3);
  INJPaint();
}

TEST_F(InjuryReportScreen, TheMenuLadderOpensEditLinesOrTheCoach) {
  struct Case {
    int choice;
    int target;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    SCOPED_TRACE(c.choice);
    open();
    GUIObject& menu = INJObjects()[kINJObjMenu];
    LadderCurrent(&menu) = c.choice;
    GUISendEvent(&menu, GUI_EV_CHOSEN);
    driver_.run(3);
    EXPECT_EQ(targetOpenings[c.target], 1);
    EXPECT_EQ(INJObjects(), nullptr);
  }
  // An entry without a screen: the message and the screen stays.
  INJTargets none;
  none.coach = coachTarget;
  none.nextGame = nextGameTarget;
  INJSetTargets(&none);
  open();
  const int depth = GUIGetMenuDepth();
  GUIObject& menu = INJObjects()[kINJObjMenu];
  LadderCurrent(&menu) = 0;
  GUISendEvent(&menu, GUI_EV_CHOSEN);
  driver_.run(3);
  EXPECT_NE(INJObjects(), nullptr);
  EXPECT_EQ(GUIGetMenuDepth(), depth + 1);
  EXPECT_NE(topTexts().find(STRGet(0, 1201)), std::string::npos) << topTexts();
}

}  // namespace
