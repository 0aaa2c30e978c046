// The host connection pool on loopback in one process: the pool hosts the
// game through the comm module, joiners are plain net services.
#include "net/pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/connect.h"
#include "net/playername.h"
#include "net/tcp.h"
#include "shell/config.h"
#include "service_fixture.h"

namespace {

using servicetest::ServiceFixture;

// Player numbers in the order in which the pool called back; SetUp clears both lists.
std::vector<int32_t> opened;
std::vector<int32_t> closed;
int32_t on_open(NetConnection* c) {
  opened.push_back(c->playerslot);
  return 1;
}
int32_t on_close(NetConnection* c) {
  closed.push_back(c->playerslot);
  return 1;
}

// The network probed afresh; IPX (over UDP) must be found.
void probeafresh() {
  // Each layer is reset, so the probe below can't answer from an earlier test's result.
  ipxprobereset();
  tcpprobereset();
  comm_reset();
  // A failed ASSERT leaves only this function, so callers have to check HasFatalFailure() before
  // they go on.
  ASSERT_NE(comm_probenet() & COMM_IPX, 0);
}

class Pool : public ServiceFixture {
 public:
  void SetUp() override {
    ServiceFixture::SetUp();
    probeafresh();
    if (HasFatalFailure()) return;
    ASSERT_EQ(NQInit("host", "pool game", 8, 0, 0), 0);
    NQSetOpenCallback(on_open);
    NQSetCloseCallback(on_close);
    opened.clear();
    closed.clear();
    // The loopback address with the port the host's service is really using, so that joiners reach
    // this process.
    at = ipxaddress(servicetest::kLoopback, ipxaddrport(comm_service()->own.address));
  }
  void TearDown() override {
    NQShutdown();
    ServiceFixture::TearDown();
  }

  NetService* joiner() {
    NetService* s = open();
    EXPECT_EQ(setnetgame(s, &at, commkindnames[0]), 1);
    return s;
  }
  // The joiner's machine asks for its link; the pool's open task opens the
  // host's side while the joiner's open waits.
  bool link(NetService* s, NetLink* l) {
    // The address must be set before the open, which takes the peer to call from the link.
    l->peer.address = at;
    return opennetconnection(s, l, 248, 4) == 1;
  }
  int32_t count(NQList l) { return queuecount(NQQueue(l)); }
  std::vector<int32_t> open_numbers() {
    std::vector<int32_t> numbers;
    // queuenth gives null past the end of the list, and that ends the loop.
    for (int32_t i = 0; auto* c = static_cast<NetConnection*>(queuenth(NQQueue(NQ_OPEN), i)); ++i)
      numbers.push_back(c->playerslot);
    return numbers;
  }

  NetAddress at{};
};

TEST_F(Pool, EightJoinersAreAcceptedAndANinthFindsTheGameFull) {
  std::vector<NetService*> j;
  for (int i = 0; i < 8; ++i) j.push_back(joiner());
  // Joining alone moves a record from free to pending, before a link has been asked for.
  EXPECT_EQ(count(NQ_PENDING), 8);
  EXPECT_EQ(count(NQ_FREE), 0);
  NetService* ninth = open();
  EXPECT_EQ(setnetgame(ninth, &at, commkindnames[0]), NETJOIN_FULL);
}

TEST_F(Pool, AJoinerFindingNoFreeRecordIsRefused) {
  std::vector<NetService*> j;
  // Fills the pool, so that no free record is left to hide the one still waiting.
  for (int i = 0; i < 8; ++i) j.push_back(joiner());
  // One leaves the game; his record waits for its due time.
  ASSERT_EQ(leavenetgame(j[3]), 1);
  // Gives the leave time to reach the host. The game then has room for a player but the pool has
  // no free record, hence REFUSED and not FULL.
  tick(3);
  NetService* late = open();
  EXPECT_EQ(setnetgame(late, &at, commkindnames[0]), NETJOIN_REFUSED);
  EXPECT_EQ(netplayercount(netserverof(comm_service())), 7) << "the refused joiner's entry is free again";
}

TEST_F(Pool, AJoinerThatNeverAsksForItsLinkIsDroppedAfterEightSeconds) {
  NetService* j = joiner();
  const int32_t joined = getticks();
  while (netserverof(comm_service())->mask != 0 && tickdiff(getticks(), joined) < 2000) tick();
  const int32_t after = tickdiff(getticks(), joined);
  EXPECT_GE(after, 8 * 120);
  // At 120 ticks a second the record is due after 960 ticks. The release task may have looked just
  // before that, which adds up to 100, and 2 are allowed for the messages: 1062 at most.
  EXPECT_LE(after, 8 * 120 + 100 + 2) << "the release task looks every 100 ticks";
  EXPECT_EQ(count(NQ_FREE), 8);
  tick(3);
  EXPECT_EQ(j->keepalivecountdown, 0) << "the player was told to go";
}

TEST_F(Pool, AskedLinkOpensAndReleasingItCallsCloseAfterTheReleaseTask) {
  NetService* j = joiner();
  NetLink l;
  ASSERT_TRUE(link(j, &l));
  // The host's side may finish opening a few ticks after the joiner's, so this waits for the
  // callback with a limit.
  for (int t = 0; t < 20 && opened.empty(); ++t) tick();
  ASSERT_EQ(opened, std::vector<int32_t>{1});
  EXPECT_EQ(NQOpenCount(), 1);
  EXPECT_EQ(count(NQ_PENDING), 0);
  auto* c = static_cast<NetConnection*>(queuenth(NQQueue(NQ_OPEN), 0));
  ASSERT_NE(c, nullptr);
  // Releasing only marks the connection: it returns 0 the first time and 1 once it is no longer
  // open. The close callback comes later, from the release task.
  EXPECT_EQ(NQReleaseConn(c), 0);
  EXPECT_EQ(NQReleaseConn(c), 1) << "no longer open";
  EXPECT_TRUE(closed.empty()) << "not before the release task";
  // One tick more than the task's period of 100, so it has run at least once.
  tick(101);
  EXPECT_EQ(closed, std::vector<int32_t>{1});
  EXPECT_EQ(NQOpenCount(), 0);
  EXPECT_EQ(count(NQ_FREE), 8);
  linkclose(&l);
}

TEST_F(Pool, OpenListStaysInPlayerNumberOrder) {
  NetService* first = joiner();
  NetService* second = joiner();
  NetService* third = joiner();
  NetLink l3;
  NetLink l1;
  NetLink l2;
  // Linked in the order 3, 1, 2 on purpose. The callbacks follow that order, while the open list
  // must come out sorted by player number.
  ASSERT_TRUE(link(third, &l3));
  ASSERT_TRUE(link(first, &l1));
  ASSERT_TRUE(link(second, &l2));
  for (int t = 0; t < 30 && opened.size() < 3; ++t) tick();
  EXPECT_EQ(opened, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(open_numbers(), (std::vector<int32_t>{1, 2, 3}));
  linkclose(&l1);
  linkclose(&l2);
  linkclose(&l3);
}

TEST_F(Pool, RetryCountGrantsEightExtraSecondsOverALinksLife) {
  NetService* j = joiner();
  NetLink l;
  ASSERT_TRUE(link(j, &l));
  for (int t = 0; t < 20 && opened.empty(); ++t) tick();
  auto* c = static_cast<NetConnection*>(queuenth(NQQueue(NQ_OPEN), 0));
  ASSERT_NE(c, nullptr);
  int32_t granted = 0;
  int32_t calls = 0;
  // The grants come out of one budget that is not refilled: eight calls add up to 960 ticks, and
  // the ninth returns 0 and ends the loop. The limit of 20 stops it if the budget never ran out.
  for (int32_t r; (r = NQRetryCount(&c->link)) != 0 && calls < 20; ++calls) granted += r;
  EXPECT_EQ(granted, 8 * 120);
  EXPECT_EQ(calls, 8);
  linkclose(&l);
}

// Hosting over the network's pool (no point-to-point connect runs) names
// this machine too: the chat box's prompt and the chat lines show it.
class PoolHost : public ServiceFixture {
 public:
  void SetUp() override {
    // Saved before anything can fail, because TearDown writes it back even when SetUp stops early.
    std::snprintf(saved, sizeof saved, "%s", gSettings.chat_name);
    ServiceFixture::SetUp();
    ConnectResetState();
    probeafresh();
    if (HasFatalFailure()) return;
    std::snprintf(gSettings.chat_name, sizeof gSettings.chat_name, "%s", "Hoster");
  }
  void TearDown() override {
    NQShutdown();
    ConnectResetState();
    comm_reset();
    // The name outlives the test, so it is cleared for those that run afterwards.
    NetSetLocalPlayerName(nullptr);
    std::snprintf(gSettings.chat_name, sizeof gSettings.chat_name, "%s", saved);
    ServiceFixture::TearDown();
  }
  char saved[sizeof gSettings.chat_name] = {};
};

TEST_F(PoolHost, GoNamesThisMachineForTheChat) {
  // Emptied first, so that "Hoster" can only have been put there by ConnectGo.
  NetSetLocalPlayerName("");
  connectstate.flags = CONNECT_HEADTOHEAD;
  connectstate.transport = COMM_IPX;
  connectstate.host = 1;
  std::snprintf(connectstate.gamename, sizeof connectstate.gamename, "%s", "Harbour");
  ASSERT_EQ(ConnectGo(), CONNECT_NEXT_LOBBYHOST);
  EXPECT_STREQ(NetLocalPlayerName(), "Hoster");
}

}  // namespace
