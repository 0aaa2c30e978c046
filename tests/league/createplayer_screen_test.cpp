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
#include "frontend/load_wait.h"
#include "mkdata/photo_writer.h"
#include "shell/rfasync.h"
#include "league/trade_screen.h"
#include "shell/attributes.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

class CreatePlayerScreenTest : public leaguetest::LeagueScreenTest {
 protected:
  void SetUp() override {
    leaguetest::LeagueScreenTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_GT(RFAsyncInit(16), 0);  // the face's photos and frame
  }
  void TearDown() override {
    if (CPScreenObjects() != nullptr) {
      AddProcessCallback(CPClose, 0);
      driver_.run(2);
    }
    RFAsyncShutdown();
    leaguetest::LeagueScreenTest::TearDown();
    CPResetScreen();
  }
  // Frames until the face's loads are in, so that what is drawn does not
  // depend on the reader thread.
  void settle() {
    for (int i = 0; i < 3000; ++i) {
      const CPFaceView f = CPScreenFace();
      if (f.frame && f.shown >= 0 && !f.loading) break;
      fetest::readerdone();
      driver_.advance(1);  // one tick a frame: the load table's poll is a tick task
      driver_.run(1);
    }
    fetest::readerdone();
    driver_.run(2);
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
    settle();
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

namespace {

uint32_t shapepixel(const mkdata::MkShape& s, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) * 2;
  return static_cast<uint32_t>(s.rows[at] | s.rows[at + 1] << 8);
}

// The face at item 17 (326, 80; 69 x 79): the 56 x 58 frame centred in it,
// the photo 2 pixels inside the frame.
constexpr int kFrameX = 326 + 6, kFrameY = 80 + 10;

void expectface(int32_t photo) {
  const mkdata::MkShape face = mkdata::mk_photo(photo, false, 0x3A4658, 0xE8E8E8);
  EXPECT_EQ(guitest::backpixel(kFrameX, kFrameY), 0x2946u);  // the frame's rim
  for (const auto& [x, y] : {std::pair{1, 1}, std::pair{26, 26}, std::pair{26, 50}}) {
    SCOPED_TRACE(testing::Message() << photo << " at " << x << "," << y);
    EXPECT_EQ(guitest::backpixel(kFrameX + 2 + x, kFrameY + 2 + y), shapepixel(face, x, y));
  }
}

TEST_F(CreatePlayerScreenTest, TheFaceShowsAfterTheSliderRests) {
  makeSeason();
  open(0);
  // A new player's photo 1500 at once, in the frame.
  CPFaceView f = CPScreenFace();
  EXPECT_TRUE(f.frame);
  EXPECT_EQ(f.shown, 0);
  GUIRedrawScreen();
  driver_.run(2);
  expectface(1500);

  GUIObject* photoRow = row(210);
  ASSERT_NE(photoRow, nullptr);
  press(photoRow);
  EXPECT_EQ(CPScreenState()->photo, 1);
  // Moved again before it rested: the count starts afresh.
  driver_.run(300);
  press(photoRow);
  EXPECT_EQ(CPScreenState()->photo, 2);
  driver_.run(400);
  f = CPScreenFace();
  EXPECT_FALSE(f.loading) << "no face is asked for before 500 runs on one value";
  EXPECT_EQ(f.shown, 0);
  driver_.run(150);
  f = CPScreenFace();
  EXPECT_TRUE(f.loading || f.shown == 2);
  settle();
  EXPECT_EQ(CPScreenFace().shown, 2);
  GUIRedrawScreen();
  driver_.run(2);
  expectface(1502);
}

TEST_F(CreatePlayerScreenTest, ThePreviewStepsEveryFiveTicksAndMirrorsWithTheHand) {
  makeSeason();
  open(0);
  const CPPreviewView p = CPScreenPreview();
  ASSERT_EQ(p.frames, 12);
  driver_.run(10);
  EXPECT_EQ(CPScreenPreview().shown, (p.shown + 2) % 12) << "one frame every 5 ticks";
  // The frame shown, centred in the 200 x 200 area at item 15 (400, 100):
  // the helmet's top and the red band across the jersey.
  GUIRedrawScreen();
  driver_.run(2);
  // Every frame has the same helmet, band and jersey.
  const int shown = CPScreenPreview().shown;
  const std::vector<mkdata::MkShape> frames = mkdata::mk_preview_frames();
  ASSERT_EQ(frames.size(), 12u);
  for (const auto& [x, y] : {std::pair{60, 6}, std::pair{60, 72}, std::pair{40, 60}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(guitest::backpixel(440 + x, 105 + y), shapepixel(frames[static_cast<size_t>(shown)], x, y));
  }
  // The hand: entry 1 (the bit clear) mirrors the frames, entry 0 puts them back.
  GUIObject* hand = row(201);
  ASSERT_NE(hand, nullptr);
  const bool before = CPScreenPreview().mirrored;
  EXPECT_EQ(before, CPHandEntry(*CPScreenState()) == 1);
  press(hand);
  EXPECT_EQ(CPScreenPreview().mirrored, !before);
  press(hand);
  EXPECT_EQ(CPScreenPreview().mirrored, before);
}

}  // namespace
