// The standings screen in the real front end over the small data set, its
// league header (the exhibition file has none) a 26-team season: the rows in standings order
// with their marks, every column shown, the check button's way back, and a
// golden image.
#include <gtest/gtest.h>

#include <string>

#include "fe_fixture.h"
#include "frontend/gamesetup.h"
#include "frontend/teamstat.h"
#include "frontend/weeksummary.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "gui/stattable.h"
#include "setup_fixture.h"
#include "shell/dbfile.h"

namespace {

constexpr const char* kScript = R"(# the standings come up
1  mouse 8 470 0
60 shot standings-season
62 end
)";

int32_t g_returned = 0;
int32_t returntask(int32_t arg) {
  RemoveProcessCallback(returntask, arg);
  ++g_returned;
  return 0;
}

class StandingsScreen : public fetest::SetupScreenTest {
 protected:
  void TearDown() override {
    if (TMCurrent() != nullptr) {
      AddProcessCallback(TMClose, 0);
      frames(1);
    }
    // The exhibition file has no league header: ours goes again.
    if (g_dbCaches.header == &header_) g_dbCaches.header = nullptr;
    TMStandingsReturn = WKOpen;
    SetupScreenTest::TearDown();
  }
  // The set-up screen, then the standings of a season league whose 26
  // slots hold the club teams, 30 games played of 82.
  void open() {
    start(0);
    if (HasFatalFailure()) return;
    ASSERT_EQ(g_dbCaches.header, nullptr);
    header_.teams = 26;
    header_.games = static_cast<int16_t>(26 * 82 / 2);
    header_.flags = 3;  // a season, its playoffs not started
    for (int32_t l = 0; l < 26; ++l) header_.slotTeam[l] = static_cast<uint8_t>(l);
    g_dbCaches.header = &header_;
    gSettings.current_mode = 3;
    AddProcessCallback(GSClose, 0);
    AddProcessCallback(TMStandingsOpen, 0);
    frames(2);
    ASSERT_NE(TMCurrent(), nullptr);
  }
  GUIObject* screenobject(int32_t i) { return &GUIGetMenu()->levels[0].children[i]; }
  db::LeagueHeader header_{};
};

TEST_F(StandingsScreen, RowsInStandingsOrderWithEveryColumn) {
  open();
  if (HasFatalFailure()) return;
  TMState* s = TMCurrent();
  ASSERT_EQ(s->st.count, 26);
  EXPECT_EQ(s->st.tables.n, 9);
  EXPECT_EQ(StatVisibleColumns(s->st.table), 9);
  EXPECT_EQ(StatVisibleRows(s->st.table), 8);
  for (int32_t i = 1; i < s->st.count; ++i) {
    EXPECT_LT(TMCompareStandings(s, s->st.order[i - 1], s->st.order[i]), 0) << "row " << i;
  }
  // Every listed team has a mark; the labels carry it with the rank.
  char label[STAT_LABELCHARS] = {};
  for (int32_t i = 0; i < s->st.count; ++i) {
    const int32_t team = s->st.order[i];
    EXPECT_NE(s->marks[team], 0);
    s->st.labeldisplay(s, team, label);
    EXPECT_EQ(label[0], static_cast<char>(s->marks[team]));
    EXPECT_EQ(std::string(label).substr(3, 2), (i + 1 < 10 ? " " : "") + std::to_string(i + 1));
  }
  // Pressing a header does not re-sort the standings.
  const std::vector<int16_t> before(s->st.order, s->st.order + s->st.count);
  StatHeaderEvent(StatHeader(s->st.table, 7), GUI_EV_PRESS);
  EXPECT_EQ(std::vector<int16_t>(s->st.order, s->st.order + s->st.count), before);
}

TEST_F(StandingsScreen, CheckButtonLeavesForTheReturnTask) {
  TMStandingsReturn = returntask;
  g_returned = 0;
  open();
  if (HasFatalFailure()) return;
  GUIObject* check = screenobject(7);
  GUIHandler h = check->callback != nullptr ? check->callback : check->kinddata.handler;
  ASSERT_NE(h, nullptr);
  h(check, GUI_EV_CHOSEN);
  frames(2);
  EXPECT_EQ(TMCurrent(), nullptr);
  EXPECT_EQ(g_returned, 1);
}

TEST_F(StandingsScreen, GoldenSeasonStandings) {
  open();
  if (HasFatalFailure()) return;
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(kScript, &error)) << error;
  const auto shots = driver.run(
      [] {
        servicesystemtasks(0);
        GUIDispatch();
        GUIDrawPointer();
        return true;
      },
      100);
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace
