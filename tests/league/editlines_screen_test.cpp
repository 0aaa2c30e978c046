// The edit lines screen over a season created through SEASCreateLeague, on
// the headless front end: a player moved into a line by scripted mouse
// clicks and stored by done, cancel reading back every changed team, a
// failed write keeping the screen, a team that may only be viewed, and
// the injury report's way in.
#include "league/editlines_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <string>

#include "frontend/profile.h"
#include "gui/dialog.h"
#include "gui/ladder.h"
#include "gui/scrolllist.h"
#include "league/injuries_screen.h"
#include "league/leaguerecords.h"
#include "league/screenfixture.h"
#include "frontend/load_wait.h"
#include "mkdata/photo_writer.h"
#include "shell/rfasync.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

using leaguetest::LeagueScreenTest;

int returns = 0;
int32_t returnTarget(int32_t arg) {
  RemoveProcessCallback(returnTarget, arg);
  ++returns;
  return 0;
}

class EditLinesScreen : public LeagueScreenTest {
 protected:
  void SetUp() override {
    LeagueScreenTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_GT(RFAsyncInit(16), 0);  // the photos and their frame
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Lines"), kSEASCreated);
    ASSERT_GE(keepCurrent(), 2);
    header().userSlot = 0;
    team_ = header().slotTeam[0];
    returns = 0;
    FEReturnScreen = returnTarget;
    static FETask table[7];
    for (FETask& f : table) f = returnTarget;
    ELSetTargets(&table);
  }
  void TearDown() override {
    // A screen still up is left as its own exit task leaves it.
    if (ELObjects()) {
      AddProcessCallback(ELClose, 0);
      driver_.run(2);
    }
    ELResetScreen();
    INJResetScreen();
    RFAsyncShutdown();
    FEReturnScreen = nullptr;
    LeagueScreenTest::TearDown();
  }
  static db::LeagueHeader& header() { return *LHLoaded(); }
  static db::TeamRecord& live(int id) { return g_dbCaches.teams[id]; }
  static db::TeamRecord stored(int id) {
    db::TeamRecord r{};
    EXPECT_EQ(DB_readRecord(db::kChunkTeamRecords, static_cast<uint32_t>(id), &r), &r);
    return r;
  }
  // Opens the screen and waits until the photo frame and every photo of
  // the team are in, so that what is drawn does not depend on the reader.
  void open() {
    AddProcessCallback(ELOpen, 0);
    driver_.run(5);
    ASSERT_NE(ELObjects(), nullptr);
    settle();
  }
  // Frames (each after the reader has finished, so every load arrives at a
  // fixed tick) until the photos are in; the backdrop may keep loading.
  void settle() {
    for (int i = 0; i < 3000 && !photosDone(); ++i) {
      fetest::readerdone();
      driver_.advance(1);  // one tick a frame: the load table's poll is a tick task
      driver_.run(1);
    }
    fetest::readerdone();
    driver_.run(2);
  }
  // The frame and every used roster slot's photo have arrived or failed.
  static bool photosDone() {
    const ELView v = ELCurrentView();
    if (v.team < 0 || v.frameState < 2) return v.frameState == 3;
    const db::TeamRecord& t = g_dbCaches.teams[v.team];
    for (int s = 0; s < db::kRosterSlots; ++s)
      if (db::rosterUsed(t.roster[s]) && v.photoState[s] < 2) return false;
    return true;
  }
  // The first skater among roster slots 0-7 (the rows shown first) who may
  // go into position 0 of the first line and leave a valid line-up; the
  // record it gives in 'after'.
  int movableSkater(int id, db::TeamRecord& after) {
    for (int s = 0; s < 8; ++s) {
      after = live(id);
      if (after.lines[0] == s || ELAssignSlot(after, 0, 0, s) != 0) continue;
      if (ELLineupProblem(after) == 0) return s;
    }
    return -1;
  }
  std::map<std::string, std::vector<uint8_t>> play(const std::string& script, int frames) {
    guitest::ScriptDriver driver;
    std::string error;
    EXPECT_TRUE(driver.load(script, &error)) << error;
    return driver.run(
        [] {
          fetest::readerdone();  // loads arrive at fixed ticks
          servicesystemtasks(0);
          GUIDispatch();
          GUIDrawPointer();
          return true;
        },
        frames);
  }
  static std::string click(const GUIObject& o, int t) {
    const int x = (o.bounds.x0 + o.bounds.x1) / 2, y = (o.bounds.y0 + o.bounds.y1) / 2;
    char s[96];
    std::snprintf(s, sizeof s, "%d mouse %d %d 0\n%d mouse %d %d 1\n%d mouse %d %d 0\n", t, x, y, t + 2, x, y,
                  t + 4, x, y);
    return s;
  }
  void answer(int32_t id) {
    driver_.run(2);
    const int depth = GUIGetMenuDepth();
    ASSERT_GE(depth, 2) << "no question is open";
    GUIObject& level = GUIGetMenu()->levels[depth - 1];
    for (int i = 0; i < level.childcount; ++i) {
      GUIObject& b = level.children[i];
      if ((b.behaviour == MenuDialogButton || b.callback == MenuDialogButton) && b.identifier == id) {
        GUISendEvent(&b, GUI_EV_PRESS);
        driver_.run(4);
        return;
      }
    }
    FAIL() << "no button " << id << " in " << topTexts();
  }
  void press(GUIObject* o) {
    ASSERT_NE(o, nullptr);
    GUISendEvent(o, GUI_EV_PRESS);
    driver_.run(2);
  }

  int team_ = 0;
};

TEST_F(EditLinesScreen, APlayerClickedIntoALineIsStoredByDone) {
  open();
  const ELView v = ELCurrentView();
  EXPECT_EQ(v.team, team_) << "the user slot's team first";
  EXPECT_EQ(v.teamCount, 26);
  EXPECT_TRUE(v.editable);
  EXPECT_EQ(v.unit, 0);
  const uint8_t menu[2] = {kLCInjuries, kLCCoach};
  ASSERT_EQ(v.menuCount, 2) << "outside the hub: injuries and coach";
  EXPECT_EQ(std::memcmp(v.menu, menu, 2), 0);

  db::TeamRecord expected{};
  const int slot = movableSkater(team_, expected);
  ASSERT_GE(slot, 0);
  const db::TeamRecord before = stored(team_);
  const std::string script = "0 mouse 600 20 0\n10 shot edit_lines\n" + click(*ELRosterRow(slot), 14) +
                             click(*ELUnitRow(0), 24) + click(ELObjects()[EL_OBJ_DONE], 34) + "90 end\n";
  const auto shots = play(script, 110);
  ASSERT_EQ(shots.count("edit_lines"), 1u);
  guitest::expectscriptgolden("edit_lines", shots.at("edit_lines"));

  EXPECT_EQ(ELObjects(), nullptr) << "done leaves";
  EXPECT_EQ(returns, 1) << "for the screen it was opened from";
  const db::TeamRecord after = stored(team_);
  EXPECT_EQ(after.lines[0], slot);
  EXPECT_NE(before.lines[0], slot);
  EXPECT_EQ(std::memcmp(after.lines, expected.lines, sizeof after.lines), 0);
  EXPECT_EQ(std::memcmp(after.roster, expected.roster, sizeof after.roster), 0);
}

// Everything shown on the screen, as (path, bounds) of each visible object
// with items: hidden rows of a scroll list are left out.
void shownBounds(GUIObject* objects, int32_t count, const std::string& path,
                 std::vector<std::pair<std::string, GUIRect>>& out) {
  for (int32_t i = 0; i < count; ++i) {
    GUIObject& o = objects[i];
    if (!(o.flags & GUI_VISIBLE)) continue;
    const std::string here = path + "/" + std::to_string(i);
    if (o.items != nullptr && o.itemcount > 0) out.emplace_back(here, o.bounds);
    shownBounds(o.children, o.childcount, here, out);
  }
}

GUIRect shownUnion(GUIObject* o) {
  std::vector<std::pair<std::string, GUIRect>> shown;
  shownBounds(o, 1, "", shown);
  GUIRect u;
  for (const auto& [path, r] : shown) {
    u.x0 = std::min(u.x0, r.x0);
    u.y0 = std::min(u.y0, r.y0);
    u.x1 = std::max(u.x1, r.x1);
    u.y1 = std::max(u.y1, r.y1);
  }
  return u;
}

// Nothing on the screen covers anything else: the legend box (at its place,
// above the bottom band) clears the roster rows, and each list's slider
// stands on the screen beside its own rows, not over the other list or the
// legend.
TEST_F(EditLinesScreen, NothingOverlaps) {
  open();
  GUIObject* o = ELObjects();
  GUIComputeBoundsTree(o, EL_OBJECTS, 0, 0);
  const GUIRect legend = o[EL_OBJ_LEGEND].bounds;
  EXPECT_EQ(legend, (GUIRect{290, 332, 630, 428}));
  std::vector<std::vector<std::pair<std::string, GUIRect>>> shown(EL_OBJECTS);
  for (int32_t i = 0; i < EL_OBJECTS; ++i) shownBounds(&o[i], 1, std::to_string(i), shown[i]);
  for (int32_t i = 0; i < EL_OBJECTS; ++i)
    for (int32_t j = i + 1; j < EL_OBJECTS; ++j)
      for (const auto& [a, ra] : shown[i])
        for (const auto& [b, rb] : shown[j])
          EXPECT_EQ(GUIRectIntersect(&ra, &rb, nullptr), 0)
              << a << " (" << ra.x0 << ", " << ra.y0 << ")-(" << ra.x1 << ", " << ra.y1 << ") and " << b << " ("
              << rb.x0 << ", " << rb.y0 << ")-(" << rb.x1 << ", " << rb.y1 << ")";
  // Both sliders exist and lie on the screen, right of their rows.
  for (int32_t list : {EL_OBJ_ROSTER, EL_OBJ_UNITLIST}) {
    GUIObject* slider = ScrollListSlider(&o[list]);
    ASSERT_NE(slider, nullptr) << "list " << list;
    const GUIRect bar = shownUnion(slider), rows = shownUnion(&o[list].children[0]);
    EXPECT_GE(bar.x0, rows.x1) << "list " << list;
    EXPECT_LE(bar.x1, 640) << "list " << list;
    EXPECT_GE(bar.x0, 0) << "list " << list;
  }
  EXPECT_LE(ELRosterRow(7)->bounds.y1, legend.y0) << "the last roster row shown";
}

TEST_F(EditLinesScreen, CancelReadsBackEveryChangedTeam) {
  SNSetHubMode();  // every team of the league held here may be edited
  open();
  ASSERT_TRUE(ELCurrentView().editable);
  const int first = team_;
  // Two teams changed: the first by an exchange inside the first line (the
  // line-up stays valid, so the team may be left), the second the same.
  const int second = ELCurrentView().teams[1];
  const db::TeamRecord firstBefore = stored(first), secondBefore = stored(second);
  press(ELRosterRow(firstBefore.lines[1]));
  press(ELUnitRow(0));
  EXPECT_EQ(live(first).lines[0], firstBefore.lines[1]) << "exchanged";
  GUIObject& teams = ELObjects()[EL_OBJ_TEAMS];
  LadderCurrent(&teams) = 1;
  GUISendEvent(&teams, GUI_EV_CHOSEN);
  driver_.run(2);
  ASSERT_EQ(ELCurrentView().team, second) << "a valid line-up lets the team go";
  press(ELUnitRow(1));
  press(ELRosterRow(secondBefore.lines[0]));
  EXPECT_EQ(live(second).lines[1], secondBefore.lines[0]);
  EXPECT_TRUE(ELCurrentView().changed[0]);
  EXPECT_TRUE(ELCurrentView().changed[1]);

  GUISendEvent(&ELObjects()[EL_OBJ_CANCEL], GUI_EV_CHOSEN);
  answer(1);
  EXPECT_EQ(ELObjects(), nullptr);
  EXPECT_EQ(std::memcmp(&live(first), &firstBefore, sizeof firstBefore), 0);
  EXPECT_EQ(std::memcmp(&live(second), &secondBefore, sizeof secondBefore), 0);
  const db::TeamRecord firstStored = stored(first);
  EXPECT_EQ(std::memcmp(&firstStored, &firstBefore, sizeof firstBefore), 0) << "nothing was written";
}

TEST_F(EditLinesScreen, AnInvalidLineUpAsksBeforeLeavingAndAFailedWriteKeepsTheScreen) {
  open();
  const db::TeamRecord before = stored(team_);
  // Clear the first line: the line-up has empty places.
  GUISendEvent(&ELObjects()[EL_OBJ_CLEAR], GUI_EV_PRESS);
  answer(1);
  EXPECT_EQ(live(team_).lines[0], kLUEmpty);
  GUISendEvent(&ELObjects()[EL_OBJ_DONE], GUI_EV_CHOSEN);
  driver_.run(2);
  EXPECT_EQ(ELCurrentView().lastMessage, kELTextLineupEmpty);
  answer(0);
  EXPECT_NE(ELObjects(), nullptr) << "no stays on the screen";
  EXPECT_EQ(live(team_).lines[0], kLUEmpty);

  // A team record whose number names no team cannot be written: text
  // 1202, the screen stays and the file keeps its record.
  const uint32_t word0 = live(team_).word0;
  live(team_).word0 = (word0 & ~0x7Fu) | 0x7Fu;
  GUISendEvent(&ELObjects()[EL_OBJ_DONE], GUI_EV_CHOSEN);
  answer(1);  // yes: automatic lines, then the write
  driver_.run(2);
  EXPECT_NE(ELObjects(), nullptr);
  EXPECT_EQ(ELCurrentView().lastMessage, 1202);
  EXPECT_EQ(returns, 0);
  EXPECT_EQ(ELLineupProblem(live(team_)), 0) << "the automatic lines were built";
  const db::TeamRecord kept = stored(team_);
  EXPECT_EQ(std::memcmp(&kept, &before, sizeof before), 0);

  // With its number back the same done stores the automatic lines.
  live(team_).word0 = word0;
  answer(1);  // the message
  GUISendEvent(&ELObjects()[EL_OBJ_DONE], GUI_EV_CHOSEN);
  driver_.run(3);
  EXPECT_EQ(ELObjects(), nullptr);
  const db::TeamRecord written = stored(team_);
  EXPECT_EQ(std::memcmp(&written, &live(team_), sizeof before), 0);
}

TEST_F(EditLinesScreen, ATeamThatMayNotBeEditedIsOnlyViewed) {
  open();
  GUIObject& teams = ELObjects()[EL_OBJ_TEAMS];
  LadderCurrent(&teams) = 1;
  GUISendEvent(&teams, GUI_EV_CHOSEN);
  driver_.run(2);
  const int other = ELCurrentView().team;
  ASSERT_NE(other, team_);
  ASSERT_FALSE(ELCurrentView().editable) << "outside the hub only the user's team";
  const db::TeamRecord before = live(other);
  // A position, then a player: the position is dropped, no assignment.
  press(ELUnitRow(0));
  EXPECT_EQ(ELCurrentView().selectedPosition, 0);
  press(ELRosterRow(before.lines[1]));
  EXPECT_EQ(ELCurrentView().selectedPosition, -1);
  EXPECT_EQ(ELCurrentView().selectedSlot, before.lines[1]);
  EXPECT_NE(ELCurrentView().legend, 0u) << "his units are shown";
  // Clearing, automatic lines and dressing are refused with 866.
  for (int o : {EL_OBJ_CLEAR, EL_OBJ_AUTO, EL_OBJ_DRESS}) {
    SCOPED_TRACE(o);
    GUISendEvent(&ELObjects()[o], GUI_EV_PRESS);
    driver_.run(3);
    EXPECT_EQ(ELCurrentView().lastMessage, 866);
    answer(1);
  }
  EXPECT_EQ(std::memcmp(&live(other), &before, sizeof before), 0);
  EXPECT_FALSE(ELCurrentView().changed[1]);
  // The second mouse button on a row opens the player's profile.
  GUISendEvent(ELUnitRow(0), GUI_EV_BUTTON2);
  driver_.run(2);
  EXPECT_TRUE(PROFIsOpen());
  PROFAccept();
  driver_.run(2);
  EXPECT_FALSE(PROFIsOpen());
}

TEST_F(EditLinesScreen, TheInjuryReportOpensIt) {
  INJSetTargets(nullptr);
  AddProcessCallback(INJOpen, 0);
  driver_.run(5);
  ASSERT_NE(INJObjects(), nullptr);
  GUIObject& menu = INJObjects()[kINJObjMenu];
  LadderCurrent(&menu) = 0;
  GUISendEvent(&menu, GUI_EV_CHOSEN);
  driver_.run(5);
  EXPECT_EQ(INJObjects(), nullptr);
  ASSERT_NE(ELObjects(), nullptr);
  EXPECT_EQ(ELCurrentView().team, team_);
}

}  // namespace

namespace {

uint32_t shapepixel(const mkdata::MkShape& s, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) * 2;
  return static_cast<uint32_t>(s.rows[at] | s.rows[at + 1] << 8);
}

TEST_F(EditLinesScreen, TheUnitShowsEachPlayersPhotoInTheFrame) {
  open();
  const ELView v = ELCurrentView();
  EXPECT_EQ(v.frameState, 2);
  const db::TeamRecord& t = live(team_);
  for (int s = 0; s < db::kRosterSlots; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(v.photoState[s], db::rosterUsed(t.roster[s]) ? 2 : 0);
  }
  GUIRedrawScreen();
  driver_.run(2);
  // The first position of line 1: the frame's dark rim at the row's photo
  // place (184, 2), his photo 2 pixels inside it.
  const GUIObject* row = ELUnitRow(0);
  ASSERT_NE(row, nullptr);
  const int slot = ELUnitPlaces(&live(team_), 0)[0];
  ASSERT_GE(slot, 0);
  ASSERT_LT(slot, db::kRosterSlots);
  const int player = static_cast<int>(db::rosterPlayer(t.roster[slot]));
  const mkdata::MkShape face = mkdata::mk_photo(player, false, 0, 0);
  const int x = row->bounds.x0 + 184, y = row->bounds.y0 + 2;
  EXPECT_EQ(guitest::backpixel(x, y), 0x2946u);           // the rim (40, 40, 48)
  EXPECT_EQ(guitest::backpixel(x + 1, y + 1), 0xCE7Au);   // the bevel (200, 204, 214)
  for (const auto& [px, py] : {std::pair{1, 1}, std::pair{26, 26}, std::pair{26, 36}}) {
    SCOPED_TRACE(testing::Message() << px << "," << py);
    EXPECT_EQ(guitest::backpixel(x + 2 + px, y + 2 + py), shapepixel(face, px, py));
  }
}

}  // namespace
