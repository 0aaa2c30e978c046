// The connection screen and the lobby's pop-up as a person sees them: the
// front end's English strings and backdrop, every panel of the screen, with
// the machine's own address and the network's games fixed by the screen's
// test seams so the pictures never depend on the machine or the network.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "frontend/frontend.h"
#include "gui/backdrop.h"
#include "gui/gui_fixture.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "gui/title_band.h"
#include "mkdata/strings_writer.h"
#include "net/channel.h"
#include "net/channel_fixture.h"
#include "net/comm.h"
#include "net/connect.h"
#include "net/connect_fixture.h"
#include "net/connectscreen.h"
#include "net/ipx.h"
#include "net/lobby.h"
#include "net/modemlist.h"
#include "net/netregistry.h"
#include "net/netserver.h"
#include "net/tcp.h"
#include "platform/display.h"
#include "platform/settings.h"
#include "platform/tcp.h"
#include "platform/udp.h"
#include "shell/config.h"
#include "shell/rfasync.h"
#include "shell/strings.h"
#include "test_paths.h"
#include "fixtures/string_tables.h"

namespace {

constexpr const char* kModemKey = "SOFTWARE\\Korvane\\ZEBOR\\Modems\\0000";

const char* fixedaddress() { return "192.168.7.21"; }

// Three games on the network, one of them full.
const NetGameInfo* threegames(int32_t* count, int32_t) {
  static NetGameInfo games[3];
  const char* names[3] = {"Lakeside", "Northern Lights", "Friday Night"};
  for (int32_t i = 0; i < 3; ++i) {
    games[i] = NetGameInfo{};
    std::snprintf(games[i].desc.name, sizeof games[i].desc.name, "%s", names[i]);
    games[i].desc.maxplayers = 8;
    games[i].players = i == 1 ? 8 : static_cast<uint32_t>(i + 2);
    games[i].server.bytes[0] = static_cast<uint8_t>(i + 1);
  }
  *count = 3;
  return games;
}

int32_t everytransport() { return COMM_IPX | COMM_TCP | COMM_MODEM | COMM_CABLE; }

class ConnectGolden : public connecttest::ConnectFixture {
 protected:
  void SetUp() override {
    connecttest::ConnectFixture::SetUp();
    if (HasFatalFailure()) return;
    plat::SettingsStore& store = plat::settings_default();
    // One installed modem on COM2.
    plat::settings_set_string(store, kModemKey, "Model", "Harbour 56K Voice");
    plat::settings_set_string(store, kModemKey, "AttachedTo", "COM2");
    ConnectSetOwnAddress(fixedaddress);
    ConnectSetSearch(threegames);
    std::snprintf(gSettings.chat_name, sizeof gSettings.chat_name, "%s", "Voltaros");
    ASSERT_EQ(RFAsyncInit(12), 12);
    GUIAddInputFilter(MENUInputFilter);
    loadstrings();
    if (HasFatalFailure()) return;
    seedrandom(1234);
    BackdropInit();
    for (int32_t i = 0; i < 600 && BackdropIdle() == 0; ++i) frames(1);
  }
  void TearDown() override {
    leaveandreset();
    MODEMFreeList();
    plat::settings_delete_key(plat::settings_default(), kModemKey);
    STRFreeTable(0);
    RFAsyncShutdown();
    guitest::FrontEndTest::TearDown();
  }
  void loadstrings() {
    std::string error;
    ASSERT_TRUE(testutil::set_string_table(0, "front-english.txt", &error)) << error;
  }
  // Each frame lets the asynchronous reader finish first (the backdrop's
  // pictures), so what arrives never depends on its speed.
  void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      guitest::ScriptDriver::advance(1);
      driver_.run(1);
    }
  }
  // The screen drawn whole, the pointer parked on the title.
  std::vector<uint8_t> shot() {
    driver_.mouse(timerticks.load() + 1, 320, 30, 0);
    GUIRedrawScreen();
    frames(3);
    return guitest::withouttitleband(plat::presented_frame_tga());
  }
  void enter(int32_t flags) {
    AddProcessCallback(ConnectEnter, flags);
    for (int32_t i = 0; i < 400 && ConnectObjects(nullptr) == nullptr; ++i) frames(1);
    ASSERT_NE(ConnectObjects(nullptr), nullptr) << "the screen opens";
  }
  void choose(int32_t bit) {
    ConnectChooseTransport(bit);
    frames(2);
    ASSERT_EQ(connectstate.transport, bit);
  }
};

TEST_F(ConnectGolden, TcpPanelShowsTheOwnAddressAndTheTypedOne) {
  ConnectSetProbe(everytransport);
  enter(CONNECT_HEADTOHEAD);
  choose(COMM_TCP);
  std::snprintf(connectstate.address, sizeof connectstate.address, "%s", "10.0.0.17");
  guitest::expectscriptgolden("connect_tcp", shot());
}

TEST_F(ConnectGolden, IpxJoinViewListsTheFoundGames) {
  ConnectSetProbe(everytransport);
  enter(CONNECT_HEADTOHEAD);
  choose(COMM_IPX);
  int32_t count = 0;
  for (int32_t i = 0; i < 50 && count == 0; ++i) {
    frames(1);
    ConnectFoundGames(&count);
  }
  ASSERT_EQ(count, 3) << "the seam's three games are listed";
  guitest::expectscriptgolden("connect_ipx_join", shot());
}

TEST_F(ConnectGolden, IpxCreateViewAsksForTheGamesName) {
  ConnectSetProbe(everytransport);
  enter(CONNECT_HEADTOHEAD);
  choose(COMM_IPX);
  std::snprintf(connectstate.gamename, sizeof connectstate.gamename, "%s", "Harbour Cup");
  GUIObject* o = ConnectObjects(nullptr);
  o[CONNECT_OBJ_IPXCREATE].callback(&o[CONNECT_OBJ_IPXCREATE], GUI_EV_PRESS);
  ASSERT_EQ(ConnectCreateView(), 1);
  guitest::expectscriptgolden("connect_ipx_create", shot());
}

// The cable and modem panels: two serial ports were found on the first
// visit (the probe found none on this machine; the second visit keeps
// what the first found).
TEST_F(ConnectGolden, CableAndModemPanels) {
  ConnectSetProbe(everytransport);
  enter(CONNECT_HEADTOHEAD);
  ConnectLeave(0);
  frames(2);
  connectstate.comportcount = 2;
  connectstate.comports[0] = 0;
  connectstate.comports[1] = 2;
  connectstate.cableports = 0x5;
  enter(CONNECT_HEADTOHEAD);
  choose(COMM_CABLE);
  guitest::expectscriptgolden("connect_cable", shot());
  std::snprintf(connectstate.phone, sizeof connectstate.phone, "%s", "5550187");
  choose(COMM_MODEM);
  guitest::expectscriptgolden("connect_modem", shot());
}

TEST_F(ConnectGolden, NoTransportShowsOnlyTitleAndBack) {
  ConnectSetProbe([]() -> int32_t { return 0; });
  enter(CONNECT_HEADTOHEAD);
  guitest::expectscriptgolden("connect_none", shot());
}

// The lobby's pop-up on a joining machine while it asks the host for its
// game (nobody answers here).
TEST_F(ConnectGolden, LobbyPopUpWhileJoining) {
  ZEBCommResetState();
  ZEBCommSetLinkOps(&channeltest::fakeops);
  channeltest::sent.clear();
  channeltest::protocolbit = COMM_TCP;
  for (int32_t& w : channeltest::wire) w = -1;
  NGSResetState();
  FEMultiResetState();
  FEMultiSetTargets(nullptr);
  ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
  ZEBCommLinkLocal();
  // The pop-up is drawn straight to the screen once; the next frame's
  // redraw of its area takes it away, so the picture is the frame it was
  // presented in.
  FEMultiJoin(0);
  guitest::expectscriptgolden("lobby_joining", guitest::withouttitleband(plat::presented_frame_tga()));
  frames(2);
  FEMultiResetState();
  NGSResetState();
  ZEBCommResetState();
}

}  // namespace
