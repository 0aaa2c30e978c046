// The commissioner's screen and the league client's menus on the headless
// front end, over the channel layer's in-memory link (tests/net's
// channel fixture's link operations). The client is played on channel 5 of
// the same host, wired to the commissioner's row 1; one process holds one
// league at a time, so a task that runs before the menu's own loads the
// commissioner's league for its row and the client's league for what the
// client received.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/timer.h"
#include "gui/chatbox.h"
#include "league/hub.h"
#include "league/leaguerecords.h"
#include "league/nextgame_screen.h"
#include "league/leagueteams.h"
#include "league/screenfixture.h"
#include "league/season.h"
#include "net/channel.h"
#include "net/channel_fixture.h"
#include "net/commish.h"
#include "net/leagueclient.h"
#include "net/leaguelink.h"
#include "net/leaguemenu.h"
#include "net/pool.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kClient = 5;

class LeagueScreens : public leaguetest::LeagueScreenTest {
 protected:
  void SetUp() override {
    LeagueScreenTest::SetUp();
    if (HasFatalFailure()) return;
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Net league"), kSEASCreated);
    commish = keepCurrent();
    ASSERT_GE(commish, 2);
    loaded = commish;
    db::LeagueHeader& h = *LHLoaded();
    h.team[0].flags = kLTHuman;
    std::strcpy(h.team[0].owner, "Ann");
    h.team[1].flags = kLTHuman;
    std::strcpy(h.team[1].owner, "Bob");
    std::strcpy(h.team[1].password, "Bob2pass");
    ASSERT_EQ(DB_saveLeague(), DB_OK);
    self = this;
    CommishResetState();
    NLLinkResetState();
    NLResetState();
    NLMenuResetState();
    ZEBCommResetState();
    ZEBCommSetLinkOps(&channeltest::fakeops);
    channeltest::sent.clear();
    channeltest::refusing = false;
    channeltest::protocolbit = COMM_IPX;
    for (int32_t& w : channeltest::wire) w = -1;
    for (int32_t k = 0; k < COMM_CHANNELS; ++k) {
      conns[k].playerslot = k;
      std::snprintf(conns[k].playername, sizeof conns[k].playername, "player%d", k);
    }
    ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
  }
  void TearDown() override {
    RemoveProcessCallback(pumptask, 0);
    NLMenuResetState();
    NLLinkResetState();
    NLSetLinkHooks(nullptr);
    NLSetLinkChannel(0);
    CommishResetState();
    ZEBCommResetState();
    for (int n : {client}) if (n >= 2) made_.push_back(n);
    self = nullptr;
    LeagueScreenTest::TearDown();
  }

  void use(int number) {
    if (number < 0 || number == loaded) return;
    ASSERT_EQ(DB_saveLeague(), DB_OK);
    DB_freeLeague();
    SNReset();
    ASSERT_EQ(DB_setCurrentFile(nullptr, number), DB_OK);
    ASSERT_EQ(DB_loadLeague(), DB_OK);
    loaded = number;
  }

  // Runs before the menu's task each frame: the commissioner's row with
  // its league, then the client's league when a transfer waits for it.
  static int32_t pumptask(int32_t) {
    LeagueScreens& t = *self;
    if (DB_currentFile() != t.loaded) {  // the join made the client's league current
      t.loaded = DB_currentFile();
      t.client = t.loaded;
    }
    const CommishConn& r = CommishRow(1);
    if (r.state > COMMISH_WAITING && (r.state != t.ranstate || r.substate != t.ransub)) {
      t.use(t.commish);
      CommishConnTask(1);
      t.ranstate = r.state;
      t.ransub = r.substate;
    }
    if (t.client >= 0 && (NLLinkState().arrived > 0 || t.wantclient)) t.use(t.client);
    return 0;
  }

  // The client's channel wired to the commissioner's row 1.
  void wireclient() {
    ZEBCommAttach(&conns[kClient]);
    ZEBCommAttach(&conns[1]);
    channeltest::wire[kClient] = 1;
    channeltest::wire[1] = kClient;
    CommishSetupRows();
    ASSERT_EQ(CommishOnConnect(&conns[1]), 1);
    NLSetLinkChannel(kClient);
    AddProcessCallback(pumptask, 0);
  }

  // Frames until the driver is idle with the link menu up (or the budget
  // is spent). Between two frames the layer runs a few ticks more, so that
  // a long transfer does not take thousands of drawn frames.
  void settle(int frames = 3000) {
    for (int i = 0; i < frames; ++i) {
      waittickstasks(4);
      driver_.run(1);
      const NLLinkInfo s = NLLinkState();
      if (NLMenuState().kind == 2 && s.wait == NLWait::None && s.queued == 0 &&
          CommishRow(1).state <= COMMISH_WAITING && !s.broadcast)
        break;
    }
    driver_.run(3);
  }

  static inline LeagueScreens* self = nullptr;
  NetConnection conns[COMM_CHANNELS];
  int commish = -1;
  int client = -1;
  int loaded = -1;
  int32_t ranstate = -1;
  int32_t ransub = -1;
  bool wantclient = false;
};

GUIObject& commishObject(int i) { return CommishScreenObjects()[i]; }

// The commissioner's screen lists its connected rows with their states;
// leaving is refused while a client is connected and then goes to the
// league hub with the network closed.
TEST_F(LeagueScreens, CommissionerListsRowsAndRefusesToLeaveWhileClientsAreConnected) {
  AddProcessCallback(CommishEnter, 0);
  driver_.run(30);
  ASSERT_NE(CommishScreenObjects(), nullptr);
  for (int32_t row : {1, 2}) {
    std::snprintf(conns[row].playername, sizeof conns[row].playername, "%s", row == 1 ? "Ann" : "Bob");
    ASSERT_EQ(CommishOnConnect(&conns[row]), 1);
  }
  // Row 2 asks for the settings: its state shows while it is served.
  ZEBCommAttach(&conns[6]);
  channeltest::wire[6] = 2;
  channeltest::wire[2] = 6;
  static const uint8_t ask = '$';
  ASSERT_EQ(ZEBCommSend(0, 6, &ask, 1, nullptr, nullptr), COMM_OK);
  driver_.run(3);
  EXPECT_EQ(CommishRow(1).state, COMMISH_WAITING);
  EXPECT_EQ(CommishRow(2).state, COMMISH_SENDSETTINGS);
  EXPECT_GE(CommishRow(2).substate, 1);
  driver_.run(60);  // the title's fade-in
  guitest::expectscriptgolden("commish_rows", shot());

  GUISendEvent(&commishObject(0), GUI_EV_CHOSEN);
  driver_.run(3);
  EXPECT_NE(topTexts().find(STRGet(0, COMMISH_TEXT_CLIENTS)), std::string::npos) << topTexts();
  EXPECT_NE(CommishScreenObjects(), nullptr) << "still on the screen";
  EXPECT_EQ(LCCurrentView().openings, 0);
  GUIPopDialog(0);
  driver_.run(3);

  for (int32_t row : {1, 2}) CommishOnDisconnect(&conns[row]);
  GUISendEvent(&commishObject(0), GUI_EV_CHOSEN);
  driver_.run(10);
  EXPECT_EQ(CommishScreenObjects(), nullptr);
  EXPECT_EQ(LCCurrentView().openings, 1) << "the league hub";
  EXPECT_EQ(ZEBCommIsOpen(), 0);
  EXPECT_EQ(ChatBoxExists(), 0);
}

// Join, link, a protected team checked out through the password dialog,
// then the synchronisation and the way to the next-game screen.
TEST_F(LeagueScreens, ClientJoinsLinksChecksOutWithThePasswordAndLeaves) {
  wireclient();
  AddProcessCallback(NLJoinMenu, 0);
  driver_.run(3);
  EXPECT_EQ(NLMenuState().kind, 1);
  settle();
  ASSERT_EQ(NLMenuState().kind, 2) << "the link menu follows the join; top " << topTexts();
  ASSERT_GE(client, 2);
  ASSERT_NE(client, commish);
  use(client);
  wantclient = true;
  ASSERT_EQ(NLMenuState().rows, 2) << "the two human teams";
  EXPECT_STREQ(NLMenuRowText(0, 0), "(Ann)");
  EXPECT_STREQ(NLMenuRowText(1, 0), "(Bob)");
  const int opponent = NLScheduleOpponent(1);
  ASSERT_GE(opponent, 0);
  EXPECT_EQ(std::string(NLMenuRowText(1, 2)).rfind(STRGet(0, 968), 0), 0u) << NLMenuRowText(1, 2);
  EXPECT_EQ(NLMenuRowColour(1), 0xFFFFFFFFu);
  guitest::expectscriptgolden("link_menu", shot());

  // Bob's team has a password: the dialog opens, nothing is sent.
  GUISendEvent(NLMenuRow(1), GUI_EV_CHOSEN);
  driver_.run(3);
  EXPECT_EQ(NLMenuState().passwordslot, 1);
  EXPECT_EQ(NLLinkState().queued, 0);
  GUIObject* entry = &GUIGetMenu()->levels[GUIGetMenuDepth() - 1].children[1];
  GUISendEvent(entry, GUI_EV_PRESS);
  type(*entry, "Bob2pass");
  settle();
  EXPECT_EQ(NLMenuState().passwordslot, -1) << "the dialog is closed";
  for (int i = 0; i < NLP_PASSWORDCHARS + 1; ++i) EXPECT_EQ(NLPasswordBuffer()[i], 0) << i;
  EXPECT_EQ(NLTypedPasswordWiped(), 1);
  EXPECT_TRUE(LTCheckedOut(LHLoaded()->team[1]));
  EXPECT_EQ(NLMenuRowColour(1), 0xFFFFFF50u) << "checked out for this game";

  // Accept: the synchronisation, then the next-game screen.
  wantclient = false;
  GUISendEvent(&NLMenuObjects()[1], GUI_EV_CHOSEN);
  for (int i = 0; i < 3000 && NLMenuState().kind != 0; ++i) {
    waittickstasks(4);
    driver_.run(1);
  }
  EXPECT_EQ(NLMenuState().kind, 0);
  EXPECT_EQ(NLLinkState().active, 0);
  EXPECT_EQ(ZEBCommIsOpen(), 0);
  // From here this machine is on its own: its league is the current one
  // when the next-game screen opens.
  RemoveProcessCallback(pumptask, 0);
  use(client);
  driver_.run(10);
  EXPECT_TRUE(LPCurrentView().open) << "the league's next-game screen";
  EXPECT_EQ(DB_currentFile(), client);
  EXPECT_TRUE(topTexts().empty()) << topTexts();
}

}  // namespace
