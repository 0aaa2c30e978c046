// The create and edit player screen on the headless front end, in a season
// created through SEASCreateLeague: the screen as it opens, a player made
// by typing his names and buying a rating, saved through the accept
// button's question and found stored after the league is read again; a
// refused jersey number and a missing name keep the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/ladder.h"
#include "gui/powerbar.h"
#include "gui/scrolllist.h"
#include "league/createplayer.h"
#include "league/hub.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/screenfixture.h"
#include "league/trade_screen.h"
#include "shell/attributes.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

class CreatePlayerScreenTest : public leaguetest::LeagueScreenTest {
 protected:
  void TearDown() override {
    leaguetest::LeagueScreenTest::TearDown();
    CPResetScreen();
  }
  void makeSeason() {
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Created"), kSEASCreated);
    keepCurrent();
    ASSERT_EQ(LCTSOwnerEntered(0, "Owner"), 0);
    ASSERT_EQ(DB_saveLeague(), DB_OK);
  }
  static int32_t returnTask(int32_t arg) {
    RemoveProcessCallback(returnTask, arg);
    ++returns;
    return 0;
  }
  static inline int returns = 0;
  void open(int32_t mode) {
    FEReturnScreen = returnTask;
    returns = 0;
    AddProcessCallback(CPOpen, mode);
    driver_.run(30);
    ASSERT_NE(CPScreenObjects(), nullptr);
  }
  GUIObject& object(int i) { return CPScreenObjects()[i]; }
  void press(GUIObject* o, int32_t code = GUI_EV_PRESS) {
    ASSERT_NE(o, nullptr);
    GUISendEvent(o, code);
    driver_.run(3);
  }
  // The field opened, its text rubbed out as Backspace does, the new text
  // typed and the field closed.
  void enter(int field, const char* text) {
    GUIObject& e = object(kCPObjField0 + field);
    press(&e);
    GUIObject* copy = TextEntryEditing(&e);
    ASSERT_NE(copy, nullptr) << "field " << field << " is not being edited";
    while (TELength(TextEntryWord(copy)) > 0) TextEntryApplyKey(copy, 8);
    type(e, text);
  }
  // A question's text as the dialog shows it: '^' starts a new line.
  static std::string lines(int text) {
    std::string s = STRGet(0, text);
    for (char& c : s)
      if (c == '^') c = '|';
    return s;
  }
  // The list row showing this label text.
  GUIObject* row(int label) {
    GUIObject& list = object(kCPObjList);
    GUIObject* c = ScrollListContainer(&list);
    for (int i = 0; c && i < c->childcount; ++i) {
      const GUIObject& r = c->children[i];
      if (r.itemcount > 1 && r.items[1].text && std::strcmp(r.items[1].text, STRGet(0, label)) == 0)
        return &c->children[i];
    }
    return nullptr;
  }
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
};

TEST_F(CreatePlayerScreenTest, ANewPlayerIsTypedRatedSavedAndFoundStored) {
  makeSeason();
  open(0);
  const CPState& s = *CPScreenState();
  EXPECT_FALSE(s.edit);
  EXPECT_EQ(PowerBarValue(&object(kCPObjPoints)), 204);
  guitest::expectscriptgolden("cp_create", shot());

  enter(0, "Orvo");
  enter(1, "Hakala");
  EXPECT_STREQ(s.raw.lastName, "Hakala");
  // Rating 217 is attribute 1: three presses buy three points; the second
  // button gives one back.
  GUIObject* rating = row(217);
  ASSERT_NE(rating, nullptr);
  for (int i = 0; i < 3; ++i) press(rating);
  press(rating, GUI_EV_BUTTON2);
  EXPECT_EQ(CPAttribute(s, 0, 1), 2);
  EXPECT_EQ(PowerBarValue(&object(kCPObjPoints)), 202);
  // A position row step makes him a left wing.
  press(row(192));
  EXPECT_EQ(CPPosition(s), 2);

  press(&object(kCPObjAccept), GUI_EV_CHOSEN);
  EXPECT_NE(topTexts().find(lines(903)), std::string::npos) << topTexts();
  answer(0);  // saved all the same, then back to the return screen
  driver_.run(10);
  EXPECT_EQ(CPScreenObjects(), nullptr);
  EXPECT_EQ(returns, 1);

  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  const db::RawPlayer* raws = DB_cachedRawPlayers();
  int found = -1;
  for (int p = db::kStaticPlayers; p < db::kPlayerNumbers && found < 0; ++p)
    if (db::rawPosition(raws[p].word1) != 0 && std::strcmp(raws[p].lastName, "Hakala") == 0) found = p;
  ASSERT_GE(found, 0);
  EXPECT_STREQ(raws[found].firstName, "Orvo");
  EXPECT_EQ(db::rawPosition(raws[found].word1), 2u);
  EXPECT_EQ(AttrAccessors.skaterGet[1](&g_dbCaches.aiRecs[found]), 2);
  const auto& pool = reinterpret_cast<const db::PoolRecord&>(g_dbCaches.teams[db::kPoolZero]);
  bool inPool = false;
  for (int e = 0; e < db::kPoolSlots; ++e)
    inPool |= db::rosterUsed(pool.entry[e]) && db::rosterPlayer(pool.entry[e]) == static_cast<uint32_t>(found);
  EXPECT_TRUE(inPool);

  // He opens again in edit mode, and his position cannot change.
  CPChooseEdited(found - db::kStaticPlayers);
  open(1);
  EXPECT_TRUE(CPScreenState()->edit);
  EXPECT_STREQ(CPScreenState()->raw.firstName, "Orvo");
  EXPECT_EQ(CPScreenState()->jersey, 50);
}

TEST_F(CreatePlayerScreenTest, RefusedFieldsAndAMissingNameKeepTheScreen) {
  makeSeason();
  open(0);
  enter(2, "0");
  EXPECT_EQ(CPScreenState()->jersey, 50);
  EXPECT_STREQ(TextEntryText(&object(kCPObjField0 + 2)), "50") << "the refused number is not left showing";
  EXPECT_STREQ(CPLastMessage(), STRGet(0, 999));
  driver_.run(5);
  answer(1);
  enter(2, "7");
  EXPECT_EQ(CPScreenState()->jersey, 7);
  enter(0, "Orvo");
  press(&object(kCPObjAccept), GUI_EV_CHOSEN);
  answer(1);
  driver_.run(5);
  EXPECT_NE(CPScreenObjects(), nullptr) << "a refused save keeps the screen";
  EXPECT_STREQ(CPLastMessage(), STRGet(0, 755));
}

}  // namespace
