// The player statistics screen up in the real front end over the small
// data set: its table filled from the exhibition file, a header press that
// re-sorts and shows the average, the export button's file, the goalie
// view, and a golden image of the skaters' screen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "fe_fixture.h"
#include "frontend/plystat.h"
#include "frontend/statcols.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "gui/stattable.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"
#include "frontend/statexport.h"
#include "frontend/teamstat.h"
#include "frontend/userstat.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = R"(# the screen comes up, then a shot
1  mouse 8 470 0
90 shot plystat-skaters
92 end
)";

class PlayerStatsScreen : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    gSettings.current_mode = 0;
    gSettings.language = 0;
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/",
                  (tmp_.path() / "game").string().c_str());
    fs::create_directories(tmp_.path() / "game");
    // The backdrop's first picture and its photos are drawn at random:
    // every test starts from the same seed, whatever ran before it.
    seedrandom(1234);
    FEInit();
    // The front end's start-up installs the menus' input filter once.
    GUIAddInputFilter(MENUInputFilter);
    ASSERT_EQ(DB_loadLeague(), 0);
    setfigures();
  }
  void TearDown() override {
    if (PSCurrent() != nullptr) {
      AddProcessCallback(PSClose, 0);
      frame();
    }
    // The data set is shared by the whole run: its figures go back.
    if (!original_.empty()) {
      EXPECT_EQ(DB_writeChunk(db::kChunkSeasonStats, original_.data(), static_cast<uint32_t>(original_.size()),
                              originalcount_),
                0);
    }
    FEShutdown();
    FrontEndVisitTest::TearDown();
  }
  // Season figures for the skaters of team 0: games 10 + i, goals i % 4
  // (ties), assists 2i.
  void setfigures() {
    uint32_t size = 0, count = 0;
    auto* stats = static_cast<uint8_t*>(DB_readChunk(db::kChunkSeasonStats, &size, &count));
    ASSERT_NE(stats, nullptr);
    original_.assign(stats, stats + size);
    originalcount_ = count;
    const db::TeamRecord& team = g_dbCaches.teams[0];
    for (int32_t i = 0; i < db::kRosterSlots; ++i) {
      const uint32_t p = db::rosterPlayer(team.roster[i]);
      if (!db::rosterUsed(team.roster[i]) || p * 68 + 68 > size) continue;
      auto put = [&](int32_t at, int16_t v) { std::memcpy(stats + p * 68 + 4 + at, &v, 2); };
      put(0, static_cast<int16_t>(10 + i));
      put(2, static_cast<int16_t>(i % 4));
      put(4, static_cast<int16_t>(2 * i));
      put(6, static_cast<int16_t>(i % 4 + 2 * i));
      put(18, static_cast<int16_t>(i * 3));
    }
    ASSERT_EQ(DB_writeChunk(db::kChunkSeasonStats, stats, size, count), 0);
    DB_freeBlock(reinterpret_cast<void**>(&stats));
  }
  std::vector<uint8_t> original_;
  uint32_t originalcount_ = 0;
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }
  void open() {
    seedrandom(1234);
    AddProcessCallback(PSOpen, 0);
    frame();
    ASSERT_NE(PSCurrent(), nullptr);
  }
};

TEST_F(PlayerStatsScreen, GoldenSkaterScreen) {
  seedrandom(1234);
  AddProcessCallback(PSOpen, 0);
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(kScript, &error)) << error;
  const auto shots = driver.run([] { return frame(), true; }, 120);
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

TEST_F(PlayerStatsScreen, HeaderPressSortsAndShowsTheAverage) {
  open();
  PSState* s = PSCurrent();
  ASSERT_GT(s->st.count, 0);
  EXPECT_EQ(s->st.sortcolumn, 0);
  EXPECT_EQ(s->st.label->flags & GUI_VISIBLE, 0);
  // Every listed row is a skater of the exhibition's teams or pool.
  for (int32_t i = 0; i < s->st.count; ++i) {
    const int32_t p = s->st.order[i];
    EXPECT_NE(db::rawPosition(s->data.raw[p].word1), 5u);
  }
  // The games column: press its header as the widget does.
  StatHeaderEvent(StatHeader(s->st.table, 4), GUI_EV_PRESS);
  EXPECT_EQ(s->st.sortcolumn, 4);
  EXPECT_NE(s->st.label->flags & GUI_VISIBLE, 0);
  int64_t sum = 0;
  for (int32_t i = 0; i < s->st.count; ++i) sum += PSField(s, s->st.order[i], 0);
  const std::string want = std::string(STRGet(0, ST_SUMMARYTEXT)) + " = " +
                           std::to_string(STWholeAverage(sum, s->st.count));
  EXPECT_EQ(std::string(s->st.labeltext), want.substr(0, ST_LABELCHARS - 1));
  for (int32_t i = 1; i < s->st.count; ++i) {
    EXPECT_GE(PSField(s, s->st.order[i - 1], 0), PSField(s, s->st.order[i], 0));
  }
  // A column without a summary (the team) hides the label.
  StatHeaderEvent(StatHeader(s->st.table, 1), GUI_EV_PRESS);
  EXPECT_EQ(s->st.sortcolumn, 1);
  EXPECT_EQ(s->st.label->flags & GUI_VISIBLE, 0);
}

TEST_F(PlayerStatsScreen, FilterRebuildKeepsTheSortColumn) {
  open();
  PSState* s = PSCurrent();
  StatHeaderEvent(StatHeader(s->st.table, 5), GUI_EV_PRESS);
  const int32_t before = s->st.count;
  // The team ladder's second choice: team 0 alone.
  GUIObject* objects = GUIGetMenu()->levels[0].children;
  ASSERT_NE(objects, nullptr);
  GUIObject* ladder = nullptr;
  for (int32_t i = 0; i < GUIGetMenu()->levels[0].childcount; ++i) {
    if (objects[i].kind == GUI_KIND_LADDER && LadderCount(&objects[i]) == s->teamcount + 1) ladder = &objects[i];
  }
  ASSERT_NE(ladder, nullptr);
  LadderCurrent(ladder) = 1;
  ladder->callback(ladder, GUI_EV_CHOSEN);
  EXPECT_EQ(s->teamchoice, 1);
  EXPECT_LT(s->st.count, before);
  EXPECT_GT(s->st.count, 0);
  EXPECT_EQ(s->st.sortcolumn, 5);
  EXPECT_EQ(StatTotalRows(s->st.table), s->st.count);
  for (int32_t i = 0; i < s->st.count; ++i) EXPECT_EQ(s->place[s->st.order[i]].team, 0);
  for (int32_t i = 1; i < s->st.count; ++i) {
    EXPECT_GE(PSField(s, s->st.order[i - 1], 2), PSField(s, s->st.order[i], 2));
  }
  EXPECT_NE(s->st.label->flags & GUI_VISIBLE, 0);
}

TEST_F(PlayerStatsScreen, ExportWritesTheShownTable) {
  open();
  PSState* s = PSCurrent();
  StatTableExport(s->st.table, 0);
  const fs::path file = tmp_.path() / "game" / STRGet(0, 951) / "PLAYER01.TXT";
  ASSERT_TRUE(fs::exists(file));
  // The caption line and one line per listed player.
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int32_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, s->st.count + 1);
  EXPECT_EQ(text.rfind("\"", 0), 0u);
}

TEST_F(PlayerStatsScreen, ScreensLadderOpensTheTeamStatistics) {
  open();
  AddProcessCallback(PSClose, 0);
  AddProcessCallback(StatsScreenTable[0], 0);
  frame();
  EXPECT_EQ(PSCurrent(), nullptr);
  TMState* t = TMCurrent();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->st.count, 26);  // the exhibition's club teams
  StatHeaderEvent(StatHeader(t->st.table, 8), GUI_EV_PRESS);
  EXPECT_EQ(t->st.sortcolumn, 8);
  EXPECT_NE(t->st.label->flags & GUI_VISIBLE, 0);
  AddProcessCallback(TMClose, 0);
  frame();
  EXPECT_EQ(TMCurrent(), nullptr);
}

TEST_F(PlayerStatsScreen, UserStatisticsScreenListsTheProfiles) {
  AddProcessCallback(StatsScreenTable[3], 0);
  frame();
  USState* u = USCurrent();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(StatTotalRows(u->st.table), u->count);
  EXPECT_EQ(u->st.tables.n, US_VIEWA_COLUMNS);
  if (u->count > 0) {
    StatHeaderEvent(StatHeader(u->st.table, 3), GUI_EV_PRESS);
    EXPECT_EQ(u->st.sortcolumn, 3);
    EXPECT_NE(u->st.label->flags & GUI_VISIBLE, 0);
  }
  const StatExportResult r = StatExportWrite(u->st.table, STAT_EXPORT_USERS, gSettings.game_directory);
  EXPECT_EQ(r.outcome, STAT_EXPORT_WRITTEN);
  EXPECT_STREQ(r.name, "STATS\\USER01.TXT");
  AddProcessCallback(USClose, 0);
  frame();
  EXPECT_EQ(USCurrent(), nullptr);
}

}  // namespace
