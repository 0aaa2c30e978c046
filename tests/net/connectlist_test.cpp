// The connection screen's found-games list against forged game answers on
// loopback: the selected game keeps its row across searches, and names from
// the network are terminated in our copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/comm.h"
#include "net/connect.h"
#include "net/tcp.h"
#include "service_fixture.h"

namespace {

using servicetest::ServiceFixture;

// Feeds hand-made "dec" answers from raw loopback sockets to one IPX service and checks the list
// that ClientListCreate builds from them. Setup clears the probe, protocol and connection state
// shared by the whole program, then probes, picks IPX and opens the service that the answers are
// sent to. A test queues its answers first and then runs a search, because the search collects
// what has already been sent. Results are read back through ConnectFoundGames and connectstate,
// whose flags decide which kind of game is listed.
class FoundGames : public ServiceFixture {
 public:
  void SetUp() override {
    ServiceFixture::SetUp();
    ipxprobereset();
    tcpprobereset();
    comm_reset();
    ConnectResetState();
    ipx_register_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(comm_probenet() & COMM_IPX, 0);
    ASSERT_EQ(comm_pickprotocol(COMM_IPX), 0);
    me = ipx_init("me");
    ASSERT_NE(me, nullptr);
    connectstate.flags = CONNECT_HEADTOHEAD;
  }
  void TearDown() override {
    ipx_shutdown();
    ConnectResetState();
    comm_reset();
    ServiceFixture::TearDown();
  }

  // A host's answer to a discovery request ("dec", sequence 0).
  static std::vector<uint8_t> dec_body(const char* name, uint32_t kind) {
    std::vector<uint8_t> b(NETMSG_DEC, 0);
    // Fills at most bytes 40 to 71. A shorter name is padded with zeros, but one of 32 or more
    // characters leaves no terminator in the field.
    std::strncpy(reinterpret_cast<char*>(b.data() + 40), name, 32);
    putmbe(b.data() + 72, 248, 4);
    putmbe(b.data() + 76, 4, 4);
    putmbe(b.data() + 80, kind, 4);
    putmbe(b.data() + 88, 8, 4);
    return b;
  }
  std::vector<std::string> names() {
    int32_t count = 0;
    NetGameInfo* games = ConnectFoundGames(&count);
    std::vector<std::string> out;
    // Builds each string up to its terminator, so it relies on the list's names being terminated;
    // a null list gives an empty result.
    for (int32_t i = 0; games != nullptr && i < count; ++i) out.emplace_back(games[i].desc.name);
    return out;
  }

  NetService* me = nullptr;
};

TEST_F(FoundGames, TheSelectedGameKeepsItsRowWhenFoundAgain) {
  const int alpha = raw(), beta = raw(), gamma = raw();
  send_raw(alpha, me, nettag("dec"), dec_body("alpha", 0));
  send_raw(beta, me, nettag("dec"), dec_body("beta", 0));
  send_raw(gamma, me, nettag("dec"), dec_body("gamma", 0));
  ASSERT_EQ(ClientListCreate(1), 3);
  ASSERT_EQ(names(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  connectstate.selectedgame = 2;

  // The next search hears them in the opposite order.
  send_raw(gamma, me, nettag("dec"), dec_body("gamma", 0));
  send_raw(beta, me, nettag("dec"), dec_body("beta", 0));
  send_raw(alpha, me, nettag("dec"), dec_body("alpha", 0));
  ASSERT_EQ(ClientListCreate(0), 3);
  // Gamma was heard first but stays in row 2, where it was selected; beta and alpha fill the other
  // rows in the order heard.
  EXPECT_EQ(names(), (std::vector<std::string>{"beta", "alpha", "gamma"}));
  EXPECT_EQ(connectstate.selectedgame, 2);

  // Gone from the network: nothing stays selected.
  send_raw(beta, me, nettag("dec"), dec_body("beta", 0));
  ASSERT_EQ(ClientListCreate(0), 1);
  EXPECT_EQ(names(), std::vector<std::string>{"beta"});
  EXPECT_EQ(connectstate.selectedgame, -1);
}

TEST_F(FoundGames, ANameFillingItsWholeFieldIsTerminatedInOurCopy) {
  const int host = raw();
  const std::string longname(40, 'N');
  send_raw(host, me, nettag("dec"), dec_body(longname.c_str(), 0));
  ASSERT_EQ(ClientListCreate(1), 1);
  int32_t count = 0;
  NetGameInfo* games = ConnectFoundGames(&count);
  ASSERT_NE(games, nullptr);
  // strnlen stops at the field's size, so a missing terminator would fail the comparison instead
  // of reading past the name.
  EXPECT_EQ(strnlen(games[0].desc.name, sizeof games[0].desc.name), sizeof games[0].desc.name - 1);
}

TEST_F(FoundGames, OnlyGamesOfTheScreensKindAreListed) {
  const int game = raw(), league = raw();
  send_raw(game, me, nettag("dec"), dec_body("match", 0));
  send_raw(league, me, nettag("dec"), dec_body("league", 1));
  // Set before the search, so only the answer of kind 1 is kept.
  connectstate.flags = CONNECT_LEAGUECLIENT;
  ASSERT_EQ(ClientListCreate(1), 1);
  EXPECT_EQ(names(), std::vector<std::string>{"league"});
  connectstate.flags = CONNECT_COMMISSIONER;
  EXPECT_EQ(ClientListCreate(1), 0) << "the commissioner searches for nothing";
}

}  // namespace
