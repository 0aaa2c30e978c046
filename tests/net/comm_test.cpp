// Transport selection, game search and join through the comm module, with
// hosts and forged answers on loopback in one process.
#include "net/comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/tcp.h"
#include "service_fixture.h"

namespace {

using servicetest::ServiceFixture;

// Each test starts from a reset module: SetUp clears the probe results and the selection, probes
// again and selects COMM_IPX. From there ipx_init opens the local service, ipx_searchgames turns
// "dec" answers into a game list, and ipx_joingame takes an entry holding a host's address. A join
// needs an earlier search, so tests that fill an entry by hand still search first. Status,
// selection and search count are process-wide, which is why both SetUp and TearDown reset them.
class Comm : public ServiceFixture {
 public:
  void SetUp() override {
    ServiceFixture::SetUp();
    ipxprobereset();
    tcpprobereset();
    comm_reset();
    ipx_register_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(comm_probenet() & COMM_IPX, 0);
    ASSERT_EQ(comm_pickprotocol(COMM_IPX), 0);
  }
  void TearDown() override {
    ipx_shutdown();
    comm_reset();
    ServiceFixture::TearDown();
  }

  // A "dec" with sequence 0, as a host answers a discovery request.
  static std::vector<uint8_t> dec_body(const char* name, uint32_t kind, uint32_t mask = 0) {
    // The zero fill supplies the sequence and the end of the name: at most 31 characters are
    // copied from offset 40, so byte 71 stays 0 before the next field at 72.
    std::vector<uint8_t> b(NETMSG_DEC, 0);
    std::strncpy(reinterpret_cast<char*>(b.data() + 40), name, 31);
    putmbe(b.data() + 72, 248, 4);
    putmbe(b.data() + 76, 4, 4);
    putmbe(b.data() + 80, kind, 4);
    putmbe(b.data() + 88, 8, 4);
    putmbe(b.data() + 108, mask, 4);
    return b;
  }
};

TEST_F(Comm, SelectingATransportTheProbeDidNotFindChangesNothing) {
  // Drops the probe result and selection made by SetUp, leaving only the cable to choose. A pick
  // returns 0 on success and 1 on refusal.
  comm_reset();
  EXPECT_EQ(comm_available(), COMM_CABLE) << "the cable counts as always present";
  EXPECT_EQ(comm_pickprotocol(COMM_IPX), 1);
  EXPECT_EQ(comm_selected(), 0);
  EXPECT_EQ(comm_pickprotocol(COMM_CABLE), 0);
  EXPECT_EQ(comm_pickprotocol(COMM_MODEM), 1);
  EXPECT_EQ(comm_selected(), COMM_CABLE) << "the earlier selection and its hooks stay";
  EXPECT_EQ(comm_pickprotocol(COMM_CABLE | COMM_IPX), 1) << "one transport at a time";
  EXPECT_EQ(comm_connect(nullptr, 0), 1);
}

TEST_F(Comm, StatusIsReadOnce) {
  // Set directly, without a join. Since reading clears the status, a later 0 means that nothing
  // has been reported since the last read.
  commstate.status = COMM_STATUS_FULL;
  EXPECT_EQ(comm_status(), COMM_STATUS_FULL);
  EXPECT_EQ(comm_status(), 0);
}

TEST_F(Comm, GameIdentifierFormsTheAdvertisedName) {
  // Exactly 43 bytes: 7 for "KVGAME.", four groups of 8 digits, 3 dots between them and the
  // terminator.
  char name[43];
  makegamename(&commgameid, name);
  EXPECT_STREQ(name, "KVGAME.37355b40.bd6311d0.a6580060.9703d530");
}

TEST_F(Comm, SearchFindingNothingGivesNullAndZero) {
  ASSERT_NE(ipx_init("me"), nullptr);
  // Starts at -1 so that the 0 expected below must have been written by the search.
  int32_t count = -1;
  EXPECT_EQ(ipx_searchgames(&count, 0), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(comm_searchcount(), 1);
}

TEST_F(Comm, SearchListsAHostOnceAndSkipsOtherKinds) {
  NetService* me = ipx_init("me");
  ASSERT_NE(me, nullptr);
  int a = raw();
  int other = raw();
  send_raw(a, me, nettag("dec"), dec_body("first", 0, 0b11));
  // Same sender address as the answer before, so it adds no entry and does not replace the name
  // "first".
  send_raw(a, me, nettag("dec"), dec_body("again", 0));
  send_raw(other, me, nettag("dec"), dec_body("league", 1));
  int32_t count = 0;
  NetGameInfo* games = ipx_searchgames(&count, 0);
  ASSERT_EQ(count, 1);
  ASSERT_NE(games, nullptr);
  EXPECT_STREQ(games[0].desc.name, "first");
  // The mask 0b11 has two bits set, and the host is added on top: 2 + 1 = 3.
  EXPECT_EQ(games[0].players, 3u) << "two joiners and the host";
  const NetAddress from = address_of_raw(a);
  EXPECT_EQ(ipxcompare(nullptr, &games[0].server, &from), 1);
}

TEST_F(Comm, ASixteenthGameGrowsTheListAndAFloodStopsAtTheCap) {
  NetService* me = ipx_init("me");
  ASSERT_NE(me, nullptr);
  std::vector<int> hosts;
  // Games are told apart by sender address, so each needs its own socket.
  for (int i = 0; i < 16; ++i) hosts.push_back(raw());
  for (int i = 0; i < 16; ++i) send_raw(hosts[i], me, nettag("dec"), dec_body(("g" + std::to_string(i)).c_str(), 0));
  int32_t count = 0;
  NetGameInfo* games = ipx_searchgames(&count, 0);
  ASSERT_EQ(count, 16);
  EXPECT_STREQ(games[15].desc.name, "g15");

  for (int i = 16; i < 100; ++i) hosts.push_back(raw());
  for (int fd : hosts) send_raw(fd, me, nettag("dec"), dec_body("flood", 0));
  games = ipx_searchgames(&count, 0);
  EXPECT_EQ(count, COMM_MAXGAMES);
  ASSERT_NE(games, nullptr);
}

TEST_F(Comm, JoiningAFullGameSetsStatusThreeAndAnotherKindFailsSilently) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 1, commkindnames[0]));  // room for the host alone
  ASSERT_NE(ipx_init("me"), nullptr);
  int32_t count = 0;
  // Only meets the condition that a search came before the join; its result is ignored and the
  // entry is built by hand.
  ipx_searchgames(&count, 0);
  NetGameInfo entry{};
  entry.server = address_of(h);
  int32_t id = 99;
  EXPECT_EQ(ipx_joingame(&entry, &id, 0), nullptr);
  EXPECT_EQ(comm_status(), COMM_STATUS_FULL);

  NetService* h2 = open();
  closenetservice(h);
  // Room for 8 this time, so the refusal can only come from asking for kind 1 where the host has
  // kind 0.
  ASSERT_TRUE(host(h2, 8, commkindnames[0]));
  entry.server = address_of(h2);
  EXPECT_EQ(ipx_joingame(&entry, &id, 1), nullptr);
  EXPECT_EQ(comm_status(), 0);
  EXPECT_EQ(comm_currentconn(), nullptr);
}

TEST_F(Comm, JoinBeforeAnySearchIsRefused) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, commkindnames[0]));
  ASSERT_NE(ipx_init("me"), nullptr);
  NetGameInfo entry{};
  entry.server = address_of(h);
  EXPECT_EQ(ipx_joingame(&entry, nullptr, 0), nullptr);
  // Room and kind both fit here, and the empty mask shows that the host registered no player.
  EXPECT_EQ(netserverof(h)->mask, 0u);
}

// A host that accepts every link request and opens its side from a system
// task once the request came.
NetService* host_service = nullptr;
NetLink host_link;
int32_t host_link_result = -1;
int32_t link_requests = 0;
int32_t accept_all(NetService*, const NetAddress*, uint32_t, const void*) {
  ++link_requests;
  return 1;
}
int32_t open_host_link(int32_t, int32_t) {
  if (link_requests == 0) return 0;
  // Removed before opening, so the host side is opened once, however often tasks run afterwards.
  delsystemtask(open_host_link);
  host_link_result = opennetconnection(host_service, &host_link, 248, 4);
  return 0;
}

TEST_F(Comm, JoinListsThePlayersAndOpensTheLinkToTheHost) {
  NetService* h = open(accept_all, "host");
  ASSERT_TRUE(host(h, 8, commkindnames[0]));
  NetService* other = open();
  const NetAddress at = address_of(h);
  // Takes the first joiner's place, which makes the later join player 2.
  ASSERT_EQ(setnetgame(other, &at, commkindnames[0]), 1);
  ASSERT_NE(ipx_init("me"), nullptr);
  int32_t count = 0;
  ipx_searchgames(&count, 0);
  NetGameInfo entry{};
  entry.server = at;
  // Must match the 248 and 4 that open_host_link passes for the host's end.
  entry.desc.maxpacket = 248;
  entry.desc.windowexp = 4;
  link_requests = 0;
  host_link_result = -1;
  host_service = h;
  new (&host_link) NetLink{};
  host_link.peer.address = ipxaddress(servicetest::kLoopback, ipxaddrport(comm_service()->own.address));
  // The join and the host share one thread, so the host's end has to open from a system task while
  // ipx_joingame is still running.
  addsystemtask(open_host_link, 1, 0);
  int32_t id = -1;
  NetConnection* c = ipx_joingame(&entry, &id, 0);
  // Does the cleanup when no request arrived and the task never removed itself.
  delsystemtask(open_host_link);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, comm_currentconn());
  EXPECT_EQ(id, 2) << "the second joiner is player 2";
  EXPECT_EQ(ipxcompare(nullptr, &c->link.peer.address, &at), 1) << "the link goes to the host";
  EXPECT_EQ(comm_connectioncount(), 1);
  // Bounded at 100 ticks, so a link that never opens fails the check below instead of hanging.
  for (int t = 0; t < 100 && host_link_result < 0; ++t) tick();
  EXPECT_EQ(host_link_result, 1);
  linkclose(&host_link);
}

}  // namespace
