// The trade and free-agent screens on the headless front end: a season
// created through SEASCreateLeague with human teams, the screens opened as
// the front end opens them, players picked by pressing their rows, trades
// refused with their messages, a jersey clash answered through the number
// menu, and the changes saved, reloaded and discarded.
#include "league/trade_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "frontend/fe_fixture.h"
#include "frontend/profile.h"
#include "frontend/screens.h"
#include "gui/backdrop.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/powerbar.h"
#include "gui/scrolllist.h"
#include "gui/script_driver.h"
#include "league/createplayer.h"
#include "league/creation.h"
#include "league/hub.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/leagueteams_screen.h"
#include "league/season.h"
#include "match/lineup.h"
#include "platform/inputscript.h"
#include "shell/dbfile.h"
#include "shell/dbio.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

// The front end started as FEMain starts it, over the small data set, with
// a season of the 26 clubs whose slots 0 and 2 (teams 0 and 2) are human.
class TradeScreenTest : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    fetest::FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    seedrandom(1234);
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    LINEUPInstallLeagueOps();
    SEASReset();
    driver_.mouse(timerticks.load(), 600, 20);
    for (int i = 0; i < 600 && BackdropIdle() == 0; ++i) driver_.run(1);
    driver_.run(2);
  }
  void TearDown() override {
    FEShutdown();
    TPResetScreen();
    SNReset();
    SEASReset();
    DB_freeLeague();
    for (int n : made_) DB_deleteFile(nullptr, n);
    fetest::FrontEndVisitTest::TearDown();
  }
  void makeSeason(std::initializer_list<int> humanSlots) {
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Trades"), kSEASCreated);
    int number = -1;
    DB_currentLeagueName(&number);
    ASSERT_GE(number, 2);
    made_.push_back(number);
    for (int slot : humanSlots) ASSERT_EQ(LCTSOwnerEntered(slot, "Owner"), 0);
    // From the hub every team not checked out may be edited: all but the
    // given slots are checked out, so exactly those teams are offered.
    db::LeagueHeader* h = LHLoaded();
    for (int slot = 0; slot < LHTeams(*h); ++slot) {
      bool keep = false;
      for (int k : humanSlots) keep |= k == slot;
      if (!keep) h->team[slot].flags |= kLTCheckedOut;
    }
    SNSetHubMode();
    ASSERT_EQ(DB_saveLeague(), DB_OK);
  }
  // Opened from the league hub, the screen the corner buttons return to;
  // here its enter task only counts its openings.
  static int32_t countingHub(int32_t arg) {
    RemoveProcessCallback(countingHub, arg);
    ++hubOpenings;
    return 0;
  }
  static inline int hubOpenings = 0;
  void open(int32_t (*enter)(int32_t)) {
    FEReturnScreen = countingHub;
    hubOpenings = 0;
    AddProcessCallback(enter, 0);
    driver_.run(30);
    ASSERT_NE(TPScreenObjects(), nullptr);
  }
  GUIObject& object(int i) { return TPScreenObjects()[i]; }
  TPState& state() { return *TPScreenState(); }
  db::TeamRecord& team(int id) { return g_dbCaches.teams[id]; }
  void press(GUIObject* o, int32_t code = GUI_EV_PRESS) {
    ASSERT_NE(o, nullptr);
    GUISendEvent(o, code);
    driver_.run(3);
  }
  // The row of a side showing roster slot 'slot'.
  GUIObject* rowOfSlot(int side, int slot) {
    const TPSide& d = state().side[side];
    for (int r = 0; r < d.rowCount; ++r)
      if (d.rows[r] == slot) return TPRosterRow(side, r);
    return nullptr;
  }
  // A screen's first full redraw loses what is drawn after its title (see
  // the league teams screen's tests): the frame compared is the next one.
  std::vector<uint8_t> shot() {
    GUIRedrawScreen();
    driver_.run(2);
    return plat::presented_frame_tga();
  }
  // The texts of the top dialog level, joined.
  static std::string topTexts() {
    MainMenu* menu = GUIGetMenu();
    const int depth = GUIGetMenuDepth();
    if (!menu || depth < 2) return "";
    std::string out;
    const GUIObject& level = menu->levels[depth - 1];
    for (int i = 0; i < level.childcount; ++i) {
      const GUIObject& o = level.children[i];
      for (int k = 0; k < o.itemcount; ++k) {
        const GUIDrawItem& it = o.items[k];
        if (it.text) out += std::string(out.empty() ? "" : "|") + it.text;
        for (int c = 0; c < it.childcount; ++c)
          if (it.children[c].text) out += std::string(out.empty() ? "" : "|") + it.children[c].text;
      }
    }
    return out;
  }
  // Presses the message box button with this identifier (1 accept, 0 the
  // other answer).
  void answer(int32_t id) {
    const int depth = GUIGetMenuDepth();
    ASSERT_GE(depth, 2);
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
  static uint32_t word(const db::TeamRecord& t, int slot) { return t.roster[slot]; }

  std::vector<int> made_;
};

uint16_t careerTradeNumber(const db::CareerStats& c) {
  uint16_t v = 0;
  std::memcpy(&v, c.bytes + db::kCareerTradeNumber, 2);
  return v;
}

TEST_F(TradeScreenTest, SecondButtonOnARowShowsThePlayersProfile) {
  makeSeason({0, 2});
  open(TPOpen);
  GUIObject* row = rowOfSlot(1, 25);  // his first goalie
  ASSERT_NE(row, nullptr);
  press(row, GUI_EV_BUTTON2);
  ASSERT_TRUE(PROFIsOpen());
  EXPECT_GE(PROFPagesOffered(), 2);
  EXPECT_EQ(state().side[1].tradeCount, 0) << "the second button does not mark him";
  PROFAccept();
  driver_.run(5);
  EXPECT_FALSE(PROFIsOpen());
  // The go-to ladder reaches the create-player screen and the coach.
  EXPECT_EQ(TPGoToTargets[0][1], &CPOpen);
  EXPECT_EQ(TPGoToTargets[1][1], &CPOpen);
}

TEST_F(TradeScreenTest, TwoHumanTeamsAreFixedSideBySideWithTheirRosters) {
  makeSeason({0, 2});
  open(TPOpen);
  const TPState& s = state();
  EXPECT_EQ(s.side[0].state, kTPSideFixed);
  EXPECT_EQ(s.side[1].state, kTPSideFixed);
  EXPECT_EQ(s.side[0].team, LHLoaded()->slotTeam[0]);
  EXPECT_EQ(s.side[1].team, LHLoaded()->slotTeam[2]);
  EXPECT_EQ(s.teams, g_dbCaches.teams) << "the trade screen works on the live table";
  EXPECT_FALSE(object(kTPObjTeam0).flags & GUI_SELECTABLE) << "a fixed side's ladder is disabled";
  EXPECT_FALSE(object(kTPObjReset).flags & GUI_SELECTABLE) << "no reset in a league";
  // One row per used slot, in slot order, each with its bar showing the
  // overall rating plus 10 for skaters and nothing for goalies.
  for (int side = 0; side < 2; ++side) {
    const db::TeamRecord& t = team(s.side[side].team);
    int used = 0;
    for (int slot = 0; slot < db::kRosterSlots; ++slot) {
      if (!db::rosterUsed(word(t, slot))) continue;
      GUIObject* row = TPRosterRow(side, used++);
      ASSERT_NE(row, nullptr);
      ASSERT_EQ(row->childcount, 1);
      const uint32_t w = word(t, slot);
      const int want = db::rosterPosition(w) == 5
                           ? 0
                           : 10 + static_cast<int>(db::aiRating(g_dbCaches.aiRecs[db::rosterPlayer(w)], 0));
      EXPECT_EQ(PowerBarValue(&row->children[0]), want) << "side " << side << " slot " << slot;
    }
    EXPECT_EQ(s.side[side].rowCount, used);
  }
  guitest::expectscriptgolden("trade_screen", shot());
}

TEST_F(TradeScreenTest, PickedPlayersFillTheTradeListAndTheMeterAndAFourthIsRefused) {
  makeSeason({0, 2});
  open(TPOpen);
  const TPState& s = state();
  const int16_t tradeX = object(kTPObjTrade0).x, tradeY = object(kTPObjTrade0).y;
  int expected = 0;
  for (int r = 0; r < 4; ++r) {
    const uint32_t w = word(team(s.side[0].team), s.side[0].rows[r]);
    const int a = static_cast<int>(db::aiRating(g_dbCaches.aiRecs[db::rosterPlayer(w)], 0));
    if (r < 3) expected += ((a + 10) * (a + 10)) >> 6;
    press(TPRosterRow(0, r));
  }
  EXPECT_EQ(s.side[0].tradeCount, 3) << "at most three a side";
  EXPECT_EQ(s.side[0].meter, expected);
  EXPECT_EQ(PowerBarValue(&object(kTPObjMeter0)), std::min(expected, 30));
  EXPECT_EQ(object(kTPObjTrade0).itemcount, 9) << "three rows of three texts";
  EXPECT_EQ(object(kTPObjTrade0).x, tradeX) << "rebuilt rows stay at the layout's place";
  EXPECT_EQ(object(kTPObjTrade0).y, tradeY);
  EXPECT_GT(tradeX, 0);
  // Pressing a marked player again takes him off and lowers the meter.
  press(TPRosterRow(0, 1));
  EXPECT_EQ(s.side[0].tradeCount, 2);
  EXPECT_EQ(s.side[0].trade[0], s.side[0].rows[0]);
  EXPECT_EQ(s.side[0].trade[1], s.side[0].rows[2]);
  EXPECT_EQ(object(kTPObjTrade0).itemcount, 6);
  // Clear empties the lists.
  press(&object(kTPObjClear));
  EXPECT_EQ(s.side[0].tradeCount, 0);
  EXPECT_EQ(s.side[0].meter, 0);
  EXPECT_EQ(PowerBarValue(&object(kTPObjMeter0)), 0);
}

TEST_F(TradeScreenTest, AfterTheDeadlineATradeIsRefusedWithItsMessageAndNothingMoves) {
  makeSeason({0, 2});
  LHLoaded()->flags &= static_cast<uint8_t>(~kLHTrades);
  open(TPOpen);
  const std::vector<db::TeamRecord> before(g_dbCaches.teams, g_dbCaches.teams + db::kTeamRecords);
  press(TPRosterRow(0, 0));
  press(TPRosterRow(1, 0));
  const int depth = GUIGetMenuDepth();
  press(&object(kTPObjSwap));
  ASSERT_EQ(GUIGetMenuDepth(), depth + 1);
  const std::string want = std::string(STRGet(0, 327)) + "|" + STRGet(0, 332);
  EXPECT_EQ(topTexts(), want);
  answer(1);
  EXPECT_EQ(std::memcmp(before.data(), g_dbCaches.teams, before.size() * sizeof(db::TeamRecord)), 0);
  EXPECT_EQ(state().side[0].tradeCount, 1) << "the lists stay for another try";
  EXPECT_EQ(state().side[1].tradeCount, 1);
}

// The first skater of each side: their slots and roster words.
struct Pair {
  int slot[2];
  uint32_t w[2];
};

TEST_F(TradeScreenTest, ATradeSavedOnLeavingIsInTheLeagueFileWithItsCareerRecords) {
  makeSeason({0, 2});
  // The two first skaters wear numbers nobody else on either team wears:
  // no jersey menu.
  for (int slot = 1; slot < db::kRosterSlots; ++slot)
    for (int t : {int{LHLoaded()->slotTeam[0]}, int{LHLoaded()->slotTeam[2]}}) {
      uint32_t& w = team(t).roster[slot];
      if (db::rosterNumber(w) == 97 || db::rosterNumber(w) == 98) w = (w & ~(0x7Fu << 21)) | (96u << 21);
    }
  team(LHLoaded()->slotTeam[0]).roster[0] = (team(LHLoaded()->slotTeam[0]).roster[0] & ~(0x7Fu << 21)) | (97u << 21);
  team(LHLoaded()->slotTeam[2]).roster[0] = (team(LHLoaded()->slotTeam[2]).roster[0] & ~(0x7Fu << 21)) | (98u << 21);
  open(TPOpen);
  const int t0 = state().side[0].team, t1 = state().side[1].team;
  Pair p{};
  for (int side = 0; side < 2; ++side) {
    p.slot[side] = 0;
    p.w[side] = word(team(side ? t1 : t0), 0);
    ASSERT_EQ(db::rosterPosition(p.w[side]) >= 1 && db::rosterPosition(p.w[side]) <= 4, true);
  }
  const int16_t listX = object(kTPObjList1).x, listY = object(kTPObjList1).y;
  press(rowOfSlot(0, 0));
  press(rowOfSlot(1, 0));
  press(&object(kTPObjSwap));
  ASSERT_EQ(TPJerseyMenuObjects(), nullptr);
  EXPECT_EQ(object(kTPObjList1).x, listX) << "the rebuilt list stays at the layout's place";
  EXPECT_EQ(object(kTPObjList1).y, listY);
  EXPECT_GT(listX, 0);
  // Each moved into the other team's first empty skater slot, unchanged.
  auto slotOf = [&](int t, uint32_t w) {
    for (int slot = 0; slot < 25; ++slot)
      if (word(team(t), slot) == w) return slot;
    return -1;
  };
  EXPECT_GE(slotOf(t1, p.w[0]), 0);
  EXPECT_GE(slotOf(t0, p.w[1]), 0);
  EXPECT_EQ(state().side[0].tradeCount, 0);
  EXPECT_EQ(state().changed[t0], 1);
  EXPECT_EQ(state().changed[t1], 1);
  const uint16_t number = state().tradeCounter;
  EXPECT_GE(number, 1);

  // Accept asks, then saves and leaves.
  const int depth = GUIGetMenuDepth();
  press(&object(kTPObjAccept), GUI_EV_CHOSEN);
  ASSERT_EQ(GUIGetMenuDepth(), depth + 1);
  EXPECT_EQ(topTexts(), STRGet(0, 337));
  answer(1);
  driver_.run(5);
  EXPECT_EQ(TPScreenObjects(), nullptr) << "the screen is left";
  EXPECT_EQ(hubOpenings, 1) << "back to the hub";

  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_GE(slotOf(t1, p.w[0]), 0) << "the trade is in the file";
  EXPECT_GE(slotOf(t0, p.w[1]), 0);
  uint32_t size = 0, count = 0;
  void* block = DB_readChunk(db::kChunkCareerStats, &size, &count);
  ASSERT_NE(block, nullptr);
  const auto* careers = static_cast<const db::CareerStats*>(block);
  const uint32_t a = db::rosterPlayer(p.w[0]), b = db::rosterPlayer(p.w[1]);
  ASSERT_LT(std::max(a, b), count);
  EXPECT_EQ(careerTradeNumber(careers[a]), number);
  EXPECT_EQ(careers[a].bytes[6], t0);
  EXPECT_EQ(careers[a].bytes[7], t1);
  EXPECT_EQ(careers[b].bytes[6], t1);
  EXPECT_EQ(careers[b].bytes[7], t0);
  uint16_t received = 0;
  std::memcpy(&received, careers[a].bytes + 12, 2);
  EXPECT_EQ(received, b);
  DB_freeBlock(&block);
}

TEST_F(TradeScreenTest, AJerseyClashOpensTheNumberMenuAClosedMenuTradesNothing) {
  makeSeason({0, 2});
  db::TeamRecord& a = team(LHLoaded()->slotTeam[0]);
  db::TeamRecord& b = team(LHLoaded()->slotTeam[2]);
  // Team a's first skater wears the number of team b's second skater; b's
  // first skater takes a number nobody on a wears.
  const uint32_t taken = db::rosterNumber(b.roster[1]);
  a.roster[0] = (a.roster[0] & ~(0x7Fu << 21)) | (taken << 21);
  b.roster[0] = (b.roster[0] & ~(0x7Fu << 21)) | (99u << 21);
  for (int slot = 1; slot < db::kRosterSlots; ++slot)
    if (db::rosterNumber(a.roster[slot]) == 99) a.roster[slot] = (a.roster[slot] & ~(0x7Fu << 21)) | (98u << 21);
  open(TPOpen);
  const std::vector<db::TeamRecord> before(g_dbCaches.teams, g_dbCaches.teams + db::kTeamRecords);
  press(rowOfSlot(0, 0));
  press(rowOfSlot(1, 0));
  press(&object(kTPObjSwap));
  GUIObject* menu = TPJerseyMenuObjects();
  ASSERT_NE(menu, nullptr) << "a menu for the clash";
  char line[96];
  std::snprintf(line, sizeof line, STRGet(0, 333), static_cast<int>(taken));
  EXPECT_NE(topTexts().find(line), std::string::npos) << topTexts();
  // Numbers the receiving team wears cannot be chosen; free ones can.
  EXPECT_FALSE(menu[3 + static_cast<int>(taken)].flags & GUI_SELECTABLE);
  EXPECT_TRUE(menu[3 + 99].flags & GUI_SELECTABLE) << "99 leaves team b with its skater";
  guitest::expectscriptgolden("trade_jersey_menu", shot());

  // Closed without a number: nothing moved, the lists stay.
  press(&menu[3]);
  driver_.run(3);
  EXPECT_EQ(TPJerseyMenuObjects(), nullptr);
  EXPECT_EQ(std::memcmp(before.data(), g_dbCaches.teams, before.size() * sizeof(db::TeamRecord)), 0);
  EXPECT_EQ(state().side[0].tradeCount, 1);

  // Again, and a free number chosen: the trade runs with it.
  press(&object(kTPObjSwap));
  menu = TPJerseyMenuObjects();
  ASSERT_NE(menu, nullptr);
  int chosen = 0;
  for (int n = 1; n <= 99 && !chosen; ++n)
    if (menu[3 + n].flags & GUI_SELECTABLE) chosen = n;
  ASSERT_GT(chosen, 0);
  const uint32_t moving = a.roster[0], arriving = b.roster[0];
  press(&menu[3 + chosen]);
  driver_.run(3);
  EXPECT_EQ(TPJerseyMenuObjects(), nullptr);
  bool found = false;
  for (int slot = 0; slot < 25; ++slot)
    if (db::rosterPlayer(b.roster[slot]) == db::rosterPlayer(moving) && db::rosterUsed(b.roster[slot])) {
      found = true;
      EXPECT_EQ(db::rosterNumber(b.roster[slot]), static_cast<uint32_t>(chosen));
      EXPECT_EQ(b.roster[slot] & ~(0x7Fu << 21), moving & ~(0x7Fu << 21)) << "only the number changed";
    }
  EXPECT_TRUE(found);
  bool keeps = false;
  for (int slot = 0; slot < 25; ++slot) keeps |= a.roster[slot] == arriving;
  EXPECT_TRUE(keeps) << "a free number is kept";
}

TEST_F(TradeScreenTest, CancelDiscardsEveryMoveOfTheScreen) {
  makeSeason({0, 2});
  open(TPOpen);
  const std::vector<db::TeamRecord> before(g_dbCaches.teams, g_dbCaches.teams + db::kTeamRecords);
  press(TPRosterRow(0, 0));
  press(TPRosterRow(1, 0));
  press(&object(kTPObjSwap));
  if (TPJerseyMenuObjects()) {
    GUIObject* menu = TPJerseyMenuObjects();
    for (int n = 1; n <= 99; ++n)
      if (menu[3 + n].flags & GUI_SELECTABLE) {
        press(&menu[3 + n]);
        break;
      }
    driver_.run(3);
  }
  ASSERT_NE(std::memcmp(before.data(), g_dbCaches.teams, before.size() * sizeof(db::TeamRecord)), 0);
  press(&object(kTPObjCancel), GUI_EV_CHOSEN);
  EXPECT_EQ(topTexts(), STRGet(0, 338));
  answer(0);
  EXPECT_NE(TPScreenObjects(), nullptr) << "the other answer keeps the screen";
  press(&object(kTPObjCancel), GUI_EV_CHOSEN);
  answer(1);
  driver_.run(5);
  EXPECT_EQ(TPScreenObjects(), nullptr);
  EXPECT_EQ(std::memcmp(before.data(), g_dbCaches.teams, before.size() * sizeof(db::TeamRecord)), 0);
}

TEST_F(TradeScreenTest, TheAttributeLadderSwapsToGoalieRatingsAndShowsTheGoalies) {
  makeSeason({0, 2});
  open(TPOpen);
  GUIObject& ladder = object(kTPObjAttribute);
  LadderCurrent(&ladder) = 0;
  press(&ladder, GUI_EV_CHOSEN);
  EXPECT_TRUE(state().goalieList);
  EXPECT_EQ(state().attributeEntry, 1);
  EXPECT_STREQ(LadderChoices(&ladder)[0], STRGet(0, 272));
  // Goalies stand last: the list shows its last eight rows; their bars
  // carry the goalie rating, the skaters' bars nothing.
  const TPSide& d = state().side[0];
  EXPECT_EQ(ScrollListFirst(&object(kTPObjList0)), std::max(d.rowCount - 8, 0));
  for (int r = 0; r < d.rowCount; ++r) {
    const uint32_t w = word(team(d.team), d.rows[r]);
    const int want = db::rosterPosition(w) == 5
                         ? 10 + static_cast<int>(db::aiRating(g_dbCaches.aiRecs[db::rosterPlayer(w)], 0))
                         : 0;
    EXPECT_EQ(PowerBarValue(&TPRosterRow(0, r)->children[0]), want) << r;
  }
  // And back: the skater list, both lists at the top.
  LadderCurrent(&ladder) = 0;
  press(&ladder, GUI_EV_CHOSEN);
  EXPECT_FALSE(state().goalieList);
  EXPECT_EQ(ScrollListFirst(&object(kTPObjList0)), 0);
  EXPECT_STREQ(LadderChoices(&ladder)[0], STRGet(0, 273));
}

// ---- the free-agent screen ------------------------------------------------------------

TEST_F(TradeScreenTest, FreeAgentsShowTheTeamBesideItsPool) {
  makeSeason({0});
  open(FAOpen);
  const TPState& s = state();
  EXPECT_EQ(s.mode, TPMode::FreeAgents);
  EXPECT_EQ(s.side[0].state, kTPSideFixed);
  EXPECT_EQ(s.side[0].team, LHLoaded()->slotTeam[0]);
  EXPECT_EQ(s.side[1].team, db::kPoolZero);
  EXPECT_NE(s.teams, g_dbCaches.teams) << "a private table";
  EXPECT_FALSE(object(kTPObjTeam1).flags & GUI_SELECTABLE) << "the pool spinner is never selectable";
  guitest::expectscriptgolden("freeagent_screen", shot());
}

TEST_F(TradeScreenTest, ASigningSavedOnLeavingIsInTheLeagueFile) {
  makeSeason({0});
  open(FAOpen);
  const TPState& s = state();
  ASSERT_GT(s.side[1].rowCount, 0) << "the pool has players";
  const int t = s.side[0].team;
  // Release the first skater, sign the pool's first skater.
  int poolRow = -1;
  for (int r = 0; r < s.side[1].rowCount && poolRow < 0; ++r) {
    const uint32_t w = TPSlotWord(s.teams[db::kPoolZero], db::kPoolZero, s.side[1].rows[r]);
    if (db::rosterPosition(w) >= 1 && db::rosterPosition(w) <= 4) poolRow = r;
  }
  ASSERT_GE(poolRow, 0);
  const uint32_t released = word(team(t), s.side[0].rows[0]);
  const uint32_t signing = TPSlotWord(s.teams[db::kPoolZero], db::kPoolZero, s.side[1].rows[poolRow]);
  press(TPRosterRow(0, 0));
  press(TPRosterRow(1, poolRow));
  press(&object(kTPObjSwap));
  if (GUIObject* menu = TPJerseyMenuObjects()) {
    for (int n = 1; n <= 99; ++n)
      if (menu[3 + n].flags & GUI_SELECTABLE) {
        press(&menu[3 + n]);
        break;
      }
    driver_.run(3);
  }
  auto onTeam = [&](uint32_t player) {
    for (int slot = 0; slot < db::kRosterSlots; ++slot)
      if (db::rosterUsed(team(t).roster[slot]) && db::rosterPlayer(team(t).roster[slot]) == player) return true;
    return false;
  };
  EXPECT_TRUE(onTeam(db::rosterPlayer(signing))) << TPLastMessage() << " " << topTexts();
  EXPECT_FALSE(onTeam(db::rosterPlayer(released)));
  press(&object(kTPObjAccept), GUI_EV_CHOSEN);
  answer(1);
  driver_.run(5);
  ASSERT_EQ(TPScreenObjects(), nullptr);

  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_TRUE(onTeam(db::rosterPlayer(signing)));
  EXPECT_FALSE(onTeam(db::rosterPlayer(released)));
  db::PoolRecord pool{};
  ASSERT_TRUE(DB_readFreeAgents('0', &pool));
  bool inPool = false, stillThere = false;
  for (int i = 0; i < db::kPoolSlots; ++i) {
    const uint32_t e = pool.entry[i];
    if (!db::rosterUsed(e)) continue;
    inPool |= db::rosterPlayer(e) == db::rosterPlayer(released);
    stillThere |= db::rosterPlayer(e) == db::rosterPlayer(signing);
  }
  EXPECT_TRUE(inPool);
  EXPECT_FALSE(stillThere);
}

// The arrows of a ladder (children 1 and 2; identifier 1 steps back).
GUIObject* arrow(GUIObject& ladder, bool back) {
  for (int i = 1; i < ladder.childcount; ++i)
    if ((ladder.children[i].identifier == 1) == back) return &ladder.children[i];
  return nullptr;
}

TEST_F(TradeScreenTest, ArrowStepsSkipTheTeamTheOtherSideShows) {
  makeSeason({0, 2, 4});
  open(TPOpen);
  const TPState& s = state();
  ASSERT_EQ(s.side[0].state, kTPSideChoosable);
  const int a = LHLoaded()->slotTeam[0], b = LHLoaded()->slotTeam[2], c = LHLoaded()->slotTeam[4];
  ASSERT_EQ(s.side[0].team, a);
  ASSERT_EQ(s.side[1].team, b);
  press(TPRosterRow(0, 0));
  // Right from a: b is on the other side, so c.
  press(arrow(object(kTPObjTeam0), false));
  EXPECT_EQ(s.side[0].team, c);
  EXPECT_EQ(s.side[0].tradeCount, 0) << "a new team empties the side's trade list";
  EXPECT_EQ(LadderCurrent(&object(kTPObjTeam0)), 2);
  // Right again wraps to a; left from a wraps to c.
  press(arrow(object(kTPObjTeam0), false));
  EXPECT_EQ(s.side[0].team, a);
  press(arrow(object(kTPObjTeam0), true));
  EXPECT_EQ(s.side[0].team, c);
  // The rows follow the team.
  int used = 0;
  for (int slot = 0; slot < db::kRosterSlots; ++slot) used += db::rosterUsed(team(c).roster[slot]) ? 1 : 0;
  EXPECT_EQ(s.side[0].rowCount, used);
  // The main button opens the pop-up and changes nothing.
  const int depth = GUIGetMenuDepth();
  press(&object(kTPObjTeam0).children[0]);
  EXPECT_EQ(s.side[0].team, c);
  EXPECT_EQ(GUIGetMenuDepth(), depth + 1);
}

TEST_F(TradeScreenTest, ExhibitionFreeAgentsSwitchThePoolWithTheTeam) {
  ASSERT_EQ(DB_setCurrentFile(nullptr, 0), DB_OK);
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  open(FAOpen);
  const TPState& s = state();
  ASSERT_EQ(s.side[0].state, kTPSideChoosable);
  EXPECT_EQ(LadderCount(&object(kTPObjTeam0)), 44) << "teams 0-25 and 28-45";
  for (int i = 0; i < LadderCount(&object(kTPObjTeam0)); ++i)
    for (int t : {26, 27})
      EXPECT_STRNE(LadderChoices(&object(kTPObjTeam0))[i], g_dbCaches.rawTeams[t].textName);
  ASSERT_EQ(s.side[1].team, db::kPoolZero);
  EXPECT_TRUE(object(kTPObjReset).flags & GUI_SELECTABLE) << "reset is offered in exhibition modes";
  if (s.side[1].rowCount > 0) press(TPRosterRow(1, 0));
  // Left from team 0 wraps to team 45, served by pool '1'.
  press(arrow(object(kTPObjTeam0), true));
  EXPECT_EQ(s.side[0].team, 45);
  EXPECT_EQ(s.side[1].team, db::kPoolOne);
  EXPECT_EQ(s.side[1].tradeCount, 0) << "the pool's trade list is emptied";
  EXPECT_EQ(SpinnerCurrent(&object(kTPObjTeam1)), 1);
  int used = 0;
  for (int i = 0; i < db::kPoolSlots; ++i)
    used += db::rosterUsed(TPSlotWord(s.teams[db::kPoolOne], db::kPoolOne, i)) ? 1 : 0;
  EXPECT_EQ(s.side[1].rowCount, used);
  // Back to team 0: pool '0' again.
  press(arrow(object(kTPObjTeam0), false));
  EXPECT_EQ(s.side[0].team, 0);
  EXPECT_EQ(s.side[1].team, db::kPoolZero);
  EXPECT_EQ(SpinnerCurrent(&object(kTPObjTeam1)), 0);
}

// The whole trade with the pointer: two rows clicked, the trade button
// clicked, the rosters changed on the screen and in the live table.
TEST_F(TradeScreenTest, ClickingTwoPlayersAndTheTradeButtonSwapsThem) {
  makeSeason({0, 2});
  for (int slot = 1; slot < db::kRosterSlots; ++slot)
    for (int t : {int{LHLoaded()->slotTeam[0]}, int{LHLoaded()->slotTeam[2]}}) {
      uint32_t& w = team(t).roster[slot];
      if (db::rosterNumber(w) == 97 || db::rosterNumber(w) == 98) w = (w & ~(0x7Fu << 21)) | (96u << 21);
    }
  team(LHLoaded()->slotTeam[0]).roster[0] = (team(LHLoaded()->slotTeam[0]).roster[0] & ~(0x7Fu << 21)) | (97u << 21);
  team(LHLoaded()->slotTeam[2]).roster[0] = (team(LHLoaded()->slotTeam[2]).roster[0] & ~(0x7Fu << 21)) | (98u << 21);
  open(TPOpen);
  const int t0 = state().side[0].team, t1 = state().side[1].team;
  const uint32_t w0 = team(t0).roster[0], w1 = team(t1).roster[0];
  std::function<void(int32_t, int32_t)> clickAt;
  auto click = [&](const GUIRect& r, int dx) { clickAt(r.x0 + dx, (r.y0 + r.y1) / 2); };
  clickAt = [&](int32_t x, int32_t y) {
    const int32_t now = timerticks.load();
    driver_.mouse(now + 1, x, y, 0);
    driver_.mouse(now + 5, x, y, plat::mk_lbutton);
    driver_.mouse(now + 9, x, y, 0);
    driver_.run(14);
  };
  click(TPRosterRow(0, 0)->bounds, 100);
  click(TPRosterRow(1, 0)->bounds, 100);
  EXPECT_EQ(state().side[0].tradeCount, 1);
  EXPECT_EQ(state().side[1].tradeCount, 1);
  // The trade button takes presses on its face's drawn pixels only: the
  // first point of the face that hits.
  GUIObject& swap = object(kTPObjSwap);
  int32_t hx = -1, hy = -1;
  for (int32_t y = swap.bounds.y0; y < swap.bounds.y1 && hx < 0; ++y)
    for (int32_t x = swap.bounds.x0 + 4; x < swap.bounds.x1 && hx < 0; ++x) {
      int32_t ox = 0, oy = 0;
      if (GUIHitTestObject(&swap, x, y, &ox, &oy) == &swap) hx = x, hy = y;
    }
  ASSERT_GE(hx, 0) << "the trade button can be hit";
  clickAt(hx, hy);
  driver_.run(4);
  EXPECT_FALSE(db::rosterUsed(team(t0).roster[0]) && team(t0).roster[0] == w0) << "the player left";
  bool arrived0 = false, arrived1 = false;
  for (int slot = 0; slot < 25; ++slot) {
    arrived0 |= team(t1).roster[slot] == w0;
    arrived1 |= team(t0).roster[slot] == w1;
  }
  EXPECT_TRUE(arrived0);
  EXPECT_TRUE(arrived1);
  // The rows show the new rosters.
  bool shown = false;
  for (int r = 0; r < state().side[1].rowCount; ++r)
    shown |= team(t1).roster[state().side[1].rows[r]] == w0;
  EXPECT_TRUE(shown);
  EXPECT_EQ(state().side[0].tradeCount + state().side[1].tradeCount, 0);
}

// A save that fails to write says so and keeps the screen with its changes.
TEST_F(TradeScreenTest, AFailedSaveShowsItsMessageAndKeepsTheScreen) {
  makeSeason({0, 2});
  open(TPOpen);
  press(TPRosterRow(0, 0));
  press(TPRosterRow(1, 0));
  press(&object(kTPObjSwap));
  if (GUIObject* menu = TPJerseyMenuObjects()) {
    for (int n = 1; n <= 99; ++n)
      if (menu[3 + n].flags & GUI_SELECTABLE) {
        press(&menu[3 + n]);
        break;
      }
    driver_.run(3);
  }
  ASSERT_TRUE(TPHasChanges(state()));
  press(&object(kTPObjAccept), GUI_EV_CHOSEN);
  dbio::failAfter(0);
  answer(1);
  dbio::failAfter(-1);
  driver_.run(3);
  EXPECT_NE(TPScreenObjects(), nullptr) << "the screen stays";
  EXPECT_TRUE(TPHasChanges(state())) << "with its changes";
  EXPECT_NE(topTexts().find(STRGet(0, 1202)), std::string::npos) << topTexts();
  EXPECT_EQ(hubOpenings, 0);
}

}  // namespace
