// The connection screen over the headless GUI: which objects each machine
// and purpose shows, and that changing the transport shows only its panel.
#include "net/connectscreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "cmn/timer.h"
#include "net/comm.h"
#include "net/connect_fixture.h"
#include "net/ipx.h"
#include "net/netregistry.h"
#include "net/tcp.h"
#include "platform/settings.h"
#include "platform/tcp.h"
#include "platform/udp.h"
#include "platform/window.h"
#include "shell/dbfile.h"

namespace {

std::vector<int32_t> messages;
void record(int32_t text) {
  messages.push_back(text);
}

class ConnectScreen : public connecttest::ConnectFixture {
 protected:
  void SetUp() override {
    connecttest::ConnectFixture::SetUp();
    if (HasFatalFailure()) return;
    ConnectSetMessageHook(record);
    messages.clear();
  }
  void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) GUIDispatch();
  }
  static bool visible(int32_t slot) {
    int32_t count = 0;
    GUIObject* o = ConnectObjects(&count);
    return o != nullptr && slot < count && (o[slot].flags & GUI_VISIBLE) != 0;
  }
  static std::vector<int32_t> shown() {
    std::vector<int32_t> out;
    int32_t count = 0;
    GUIObject* o = ConnectObjects(&count);
    for (int32_t i = 0; o != nullptr && i < count; ++i) {
      if ((o[i].flags & GUI_VISIBLE) != 0) out.push_back(i);
    }
    return out;
  }
};

TEST_F(ConnectScreen, NoTransportShowsOnlyTitleAndBack) {
  ConnectSetProbe([]() -> int32_t { return 0; });
  ASSERT_EQ(ConnectEnter(CONNECT_HEADTOHEAD), 0);
  EXPECT_EQ(shown(), (std::vector<int32_t>{CONNECT_OBJ_TITLE, CONNECT_OBJ_BACK}));
  EXPECT_EQ(connectstate.transport, 0);
}

TEST_F(ConnectScreen, TcpIsOfferedForHeadToHeadAndOnlyTheChosenPanelShows) {
  FENetUnlock = 0;  // TCP/IP is offered without the hidden word
  ASSERT_EQ(ConnectEnter(CONNECT_HEADTOHEAD), 0);
  ASSERT_NE(comm_available() & COMM_TCP, 0) << "loopback counts as a network here";
  int32_t count = 0;
  GUIObject* o = ConnectObjects(&count);
  ASSERT_NE(o, nullptr);
  // The ladder lists TCP before IPX; the first entry is chosen.
  EXPECT_EQ(connectstate.transport, COMM_TCP);
  EXPECT_TRUE(visible(CONNECT_OBJ_LADDER));
  EXPECT_TRUE(visible(CONNECT_OBJ_NAME));
  EXPECT_TRUE(visible(CONNECT_OBJ_ACCEPT));
  EXPECT_TRUE(visible(CONNECT_OBJ_TCPADDRESS));
  EXPECT_TRUE(visible(CONNECT_OBJ_TCPROLE));
  EXPECT_TRUE(visible(CONNECT_OBJ_TCPOWN));
  for (int32_t slot :
       {CONNECT_OBJ_CABLESPEED, CONNECT_OBJ_MODEMNUMBER, CONNECT_OBJ_IPXCREATE, CONNECT_OBJ_IPXNAME})
    EXPECT_FALSE(visible(slot)) << slot;

  // IPX: the join view with its create button; the TCP panel hides.
  ConnectChooseTransport(COMM_IPX);
  EXPECT_TRUE(visible(CONNECT_OBJ_IPXCREATE));
  EXPECT_FALSE(visible(CONNECT_OBJ_IPXNAME));
  EXPECT_FALSE(visible(CONNECT_OBJ_TCPADDRESS));
  EXPECT_FALSE(visible(CONNECT_OBJ_TCPROLE));
  // The create view, and back to the join view with the back button.
  o[CONNECT_OBJ_IPXCREATE].callback(&o[CONNECT_OBJ_IPXCREATE], GUI_EV_PRESS);
  EXPECT_EQ(ConnectCreateView(), 1);
  EXPECT_TRUE(visible(CONNECT_OBJ_IPXNAME));
  EXPECT_FALSE(visible(CONNECT_OBJ_IPXCREATE));
  ConnectBackEvent(&o[CONNECT_OBJ_BACK], GUI_EV_PRESS);
  EXPECT_EQ(ConnectCreateView(), 0);
  EXPECT_TRUE(visible(CONNECT_OBJ_IPXCREATE));
  EXPECT_NE(ConnectObjects(nullptr), nullptr) << "the back button only left the create view";
}

TEST_F(ConnectScreen, LeagueClientHasNoRoleChoiceAndTheCommissionerNoAddress) {
  ASSERT_EQ(ConnectEnter(CONNECT_LEAGUECLIENT), 0);
  EXPECT_TRUE(visible(CONNECT_OBJ_TCPADDRESS));
  EXPECT_FALSE(visible(CONNECT_OBJ_TCPROLE));
  EXPECT_EQ(connectstate.host, 0);
  ConnectLeave(0);
  ASSERT_EQ(ConnectEnter(CONNECT_COMMISSIONER), 0);
  EXPECT_FALSE(visible(CONNECT_OBJ_TCPADDRESS));
  EXPECT_FALSE(visible(CONNECT_OBJ_TCPROLE));
  EXPECT_EQ(connectstate.host, 1);
}

// A search for games waits for their answers with the screen's frames
// stopped. A click given meanwhile (pressed and released while the search
// waits, as a person clicks) is not lost: it acts once the search is over.
// Here the click falls on the join view's create button, where the
// pointer rests.
bool clickarmed = false;
const NetGameInfo* clickwhilesearching(int32_t* count, int32_t) {
  // The search waits tick by tick with the system tasks running; the
  // click comes after its first tick. Each change reaches the mouse once
  // the window has handled it.
  const auto waittick = [] {
    servicesystemtasks(0);
    timeridle();
  };
  waittick();
  for (const uint32_t buttons : {1u, 0u}) {
    if (!clickarmed) break;
    EXPECT_TRUE(plat::headless_mouse(550, 167, buttons));
    EXPECT_TRUE(plat::window_wait_idle(plat::headless_target()));
    waittick();
  }
  clickarmed = false;
  *count = 0;
  return nullptr;
}

TEST_F(ConnectScreen, AClickWhileTheSearchWaitsActsAfterIt) {
  GUIAddInputFilter(MENUInputFilter);  // the pointer's events reach the objects
  ASSERT_EQ(ConnectEnter(CONNECT_HEADTOHEAD), 0);
  clickarmed = false;
  ConnectSetSearch(clickwhilesearching);
  ConnectChooseTransport(COMM_IPX);
  frames(2);
  // The pointer moves onto the create button.
  ASSERT_TRUE(plat::headless_mouse(550, 167, 0));
  ASSERT_TRUE(plat::window_wait_idle(plat::headless_target()));
  PTRReadPosition();  // as drawing the pointer does each frame
  frames(2);
  // The list's next refresh searches again; the click comes during it.
  clickarmed = true;
  ConnectRefreshTask(0, 0);
  frames(1);
  ASSERT_FALSE(clickarmed) << "the search ran";
  for (int32_t i = 0; i < 3 && ConnectCreateView() == 0; ++i) frames(1);
  EXPECT_EQ(ConnectCreateView(), 1) << "the click on the create button was lost";
}

TEST_F(ConnectScreen, GoWithARefusedAddressStaysOnTheScreen) {
  ASSERT_EQ(ConnectEnter(CONNECT_HEADTOHEAD), 0);
  ASSERT_EQ(connectstate.transport, COMM_TCP);
  std::snprintf(connectstate.address, sizeof connectstate.address, "%s", "1.2.3");
  connectstate.host = 0;
  GUIObject* o = ConnectObjects(nullptr);
  ConnectGoEvent(&o[CONNECT_OBJ_ACCEPT], GUI_EV_CHOSEN);
  frames(2);
  EXPECT_EQ(messages, std::vector<int32_t>{922});
  EXPECT_NE(ConnectObjects(nullptr), nullptr);
  EXPECT_EQ(connectstate.transport, COMM_TCP) << "the transport stays chosen";
}

// Go as a person gives it: a click on the accept button (a shape button)
// delivers a press, not a chosen event; the refused address shows that the
// connect was tried. Its release does nothing more.
TEST_F(ConnectScreen, ThePressOfTheAcceptButtonIsGo) {
  ASSERT_EQ(ConnectEnter(CONNECT_HEADTOHEAD), 0);
  ASSERT_EQ(connectstate.transport, COMM_TCP);
  std::snprintf(connectstate.address, sizeof connectstate.address, "%s", "1.2.3");
  connectstate.host = 0;
  GUIObject* o = ConnectObjects(nullptr);
  ASSERT_EQ(o[CONNECT_OBJ_ACCEPT].callback, ConnectGoEvent);
  o[CONNECT_OBJ_ACCEPT].callback(&o[CONNECT_OBJ_ACCEPT], GUI_EV_PRESS);
  o[CONNECT_OBJ_ACCEPT].callback(&o[CONNECT_OBJ_ACCEPT], GUI_EV_RELEASE);
  frames(2);
  EXPECT_EQ(messages, std::vector<int32_t>{922});
  EXPECT_NE(ConnectObjects(nullptr), nullptr);
}

TEST_F(ConnectScreen, ALeagueGameIdentifiesItselfByLeagueSeedDayAndTeams) {
  static db::LeagueHeader header{};
  header.seed = 0x12345678;
  header.currentGame.home = 7;
  header.currentGame.away = 3;
  header.currentGame.day = 0x9A0B;
  g_dbCaches.header = &header;
  const int32_t result = ConnectEnter(CONNECT_HEADTOHEAD | CONNECT_LEAGUEGAME);
  g_dbCaches.header = nullptr;
  ASSERT_EQ(result, 0);
  uint8_t packet[COMM_HANDSHAKESIZE];
  comm_buildhandshake(packet, COMM_KIND_LEAGUEGAME, 0);
  const std::vector<uint8_t> got(packet, packet + COMM_HANDSHAKESIZE);
  EXPECT_EQ(got, (std::vector<uint8_t>{64, 2, 0, 3, 7, 0x78, 0x56, 0x0B, 0x9A}))
      << "away team, home team, low seed bits, day";
  comm_sethandshakeids(0, 0, 0, 0);
}

}  // namespace
