// The team comparison screen: the team list, the sorts, the ladders, the
// bars and the way back to the set-up screen.
#include <gtest/gtest.h>

#include <string>

#include "frontend/setup_fixture.h"
#include "frontend/teamselect.h"
#include "gui/ladder.h"
#include "gui/powerbar.h"
#include "platform/window.h"

namespace {

using Ratings = std::array<std::array<uint8_t, TS_RATINGS>, TS_TEAMS>;

TEST(TeamList, IncompleteCustomTeamsAreAbsent) {
  EXPECT_EQ(TSBuildList(false, false).count, 46);
  const TSTeamList one = TSBuildList(false, true);
  ASSERT_EQ(one.count, 47);
  EXPECT_EQ(one.teams[46], 47);
  EXPECT_EQ(TSBuildList(true, true).count, 48);
}

TEST(TeamList, RatingSortsKeepTheGroupsInOrder) {
  Ratings ratings{};
  // Row 0 (overall): the national and custom teams rate highest, the club
  // teams lowest; teams 3 and 5 tie.
  for (int32_t t = 0; t < TS_TEAMS; ++t) ratings[static_cast<size_t>(t)][0] = static_cast<uint8_t>(10 + t % 30);
  ratings[3][0] = 30;
  ratings[5][0] = 30;
  TSTeamList list = TSBuildList(true, true);
  TSSortList(&list, 1, ratings);
  int32_t lastgroup = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    const int32_t team = list.teams[static_cast<size_t>(i)];
    EXPECT_GE(TSGroupOrder(team), lastgroup) << "position " << i;
    if (i > 0 && TSGroupOrder(team) == lastgroup) {
      const int32_t prev = list.teams[static_cast<size_t>(i - 1)];
      EXPECT_GE(ratings[static_cast<size_t>(prev)][0], ratings[static_cast<size_t>(team)][0]);
      if (ratings[static_cast<size_t>(prev)][0] == ratings[static_cast<size_t>(team)][0]) {
        EXPECT_LT(prev, team);
      }
    }
    lastgroup = TSGroupOrder(team);
  }
  // The best club teams (25 down to 21), then the three that rate 30 in
  // team-number order.
  EXPECT_EQ(list.teams[0], 25);
  EXPECT_EQ(list.teams[4], 21);
  EXPECT_EQ(list.teams[5], 3);
  EXPECT_EQ(list.teams[6], 5);
  EXPECT_EQ(list.teams[7], 20);
  EXPECT_EQ(list.teams[46], 47);
  // Back to team numbers.
  TSSortList(&list, 0, ratings);
  for (int32_t i = 0; i < list.count; ++i) EXPECT_EQ(list.teams[static_cast<size_t>(i)], i);
}

TEST(TeamList, Groups) {
  EXPECT_EQ(TSGroupOrder(0), 0);
  EXPECT_EQ(TSGroupOrder(25), 0);
  EXPECT_EQ(TSGroupOrder(26), 1);
  EXPECT_EQ(TSGroupOrder(27), 1);
  EXPECT_EQ(TSGroupOrder(28), 2);
  EXPECT_EQ(TSGroupOrder(45), 2);
  EXPECT_EQ(TSGroupOrder(46), 3);
}

class TeamScreenTest : public fetest::SetupScreenTest {
 protected:
  void SetUp() override {
    fetest::SetupScreenTest::SetUp();
    targets_.TSOpen = TSOpen;
  }
  void openteams(int32_t home, int32_t road, int32_t mode = FEMODE_EXHIBITION) {
    db::ExhibSettings s{};
    s.homeTeam = static_cast<uint8_t>(home);
    s.awayTeam = static_cast<uint8_t>(road);
    start(mode, &s);
    send(GS_OBJ_TEAMS, GUI_EV_PRESS);
    frames(4);
    ASSERT_TRUE(TSCurrentView().open);
  }
  void ladderchoose(int32_t index, int32_t position) {
    GUIObject* o = &TSCurrentView().objects[index];
    LadderCurrent(o) = position;
    o->callback(o, GUI_EV_CHOSEN);
  }
  void cornerchosen(int32_t index) {
    GUIObject* o = &TSCurrentView().objects[index];
    o->callback(o, GUI_EV_CHOSEN);
    frames(4);
  }
};

TEST_F(TeamScreenTest, ChoosingTeamsAndGoingBackStoresThem) {
  openteams(4, 7);
  TSView view = TSCurrentView();
  EXPECT_EQ(view.home, 4);
  EXPECT_EQ(view.road, 7);
  // The data set's two custom teams are complete: they are offered too.
  EXPECT_EQ(view.list.count, 48);
  const std::array<int32_t, TS_RATINGS> road7 = {view.bars[0][0], view.bars[0][1], view.bars[0][2],
                                                 view.bars[0][3], view.bars[0][4], view.bars[0][5]};
  ladderchoose(TS_OBJ_ROADLADDER, 12);
  ladderchoose(TS_OBJ_HOMELADDER, 12);  // the same team on both sides is allowed
  view = TSCurrentView();
  EXPECT_EQ(view.road, 12);
  EXPECT_EQ(view.home, 12);
  for (int32_t k = 0; k < TS_RATINGS; ++k) EXPECT_EQ(view.bars[0][k], view.bars[1][k]);
  ladderchoose(TS_OBJ_ROADLADDER, 7);
  view = TSCurrentView();
  for (int32_t k = 0; k < TS_RATINGS; ++k) EXPECT_EQ(view.bars[0][k], road7[static_cast<size_t>(k)]);
  cornerchosen(TS_OBJ_BACK);
  EXPECT_FALSE(TSCurrentView().open);
  ASSERT_TRUE(GSCurrentView().open);
  EXPECT_EQ(FESetupKind, 0);
  EXPECT_EQ(GSCurrentView().home, 12);
  EXPECT_EQ(GSCurrentView().road, 7);
  db::ExhibSettings s{};
  ASSERT_EQ(DB_readExhibSettings(&s), 0);
  EXPECT_EQ(s.homeTeam, 12);
  EXPECT_EQ(s.awayTeam, 7);
}

TEST_F(TeamScreenTest, BackGoesToTheShootoutInShootoutMode) {
  openteams(1, 2, FEMODE_SHOOTOUT);
  cornerchosen(TS_OBJ_BACK);
  EXPECT_EQ(FESetupKind, 6);
}

TEST_F(TeamScreenTest, ASortKeepsEachSidesTeamChosen) {
  openteams(30, 3);
  TSSortTeams(1);
  const TSView view = TSCurrentView();
  EXPECT_EQ(view.sort, 1);
  EXPECT_EQ(view.list.teams[static_cast<size_t>(LadderCurrent(&view.objects[TS_OBJ_HOMELADDER]))], 30);
  EXPECT_EQ(view.list.teams[static_cast<size_t>(LadderCurrent(&view.objects[TS_OBJ_ROADLADDER]))], 3);
  EXPECT_NE(view.objects[TS_OBJ_SORT + 1].flags & GUI_DRAWFOCUSED, 0);
  EXPECT_EQ(view.objects[TS_OBJ_SORT].flags & GUI_DRAWFOCUSED, 0);
}

TEST_F(TeamScreenTest, AnIncompleteCustomTeamGivesWayToTheFirstTwo) {
  TSSetTeamComplete([](int32_t) -> int32_t { return 0; });
  openteams(46, 3);
  EXPECT_EQ(TSCurrentView().home, 0);
  EXPECT_EQ(TSCurrentView().road, 1);
}

struct TeamShot {
  std::string name;
  int32_t language;
};
class TeamGoldenTest : public TeamScreenTest, public ::testing::WithParamInterface<TeamShot> {};

// The backdrop's pictures and photos arrive from the asynchronous reader on
// its own thread: each frame lets the reader finish before the next one
// (ScriptDriver::advance), so every load reaches its callback one frame
// after it was asked for, and the picture never depends on how fast the
// reader was.
TEST_P(TeamGoldenTest, TheScreenAsShown) {
  gSettings.language = GetParam().language;
  openteams(5, 20);
  frames(240);  // the backdrop's slide is over
  guitest::expectscriptgolden(GetParam().name, plat::presented_frame_tga());
}

INSTANTIATE_TEST_SUITE_P(Shots, TeamGoldenTest,
                         ::testing::Values(TeamShot{"teams_english", 0}, TeamShot{"teams_german", 2}),
                         [](const ::testing::TestParamInfo<TeamShot>& info) { return info.param.name; });

}  // namespace
