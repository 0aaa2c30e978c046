/*
 * Tests the registry of transport and protocol pairs, the calls an open service passes on to the
 * tables of its pair, and the link layer over a table of link operations. The fake protocols and
 * link operations log their calls and return fixed values, so a test learns from the log and the
 * result which function was reached. The log and the open results are shared state that the
 * fixtures reset before each test. A registry test registers pairs, opens a service and then calls
 * through it; a link test opens links and watches the counts of polled links and timers.
 */
#include "net/netregistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/timer.h"
#include "net/netlink.h"

namespace {

// What the fake tables were asked, in order, e.g. "P1.open".
std::vector<std::string> calls;
// Indexed by the N of popen<N>. Zero makes that fake refuse, so the registry goes on to the next
// pair; another value counts as opened and comes back from initnetservice unchanged, as 250 and 7
// do below.
int32_t open_result[3] = {0, 0, 0};

constexpr NetGuid kIdOne = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
constexpr NetGuid kIdTwo = {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}};
// Belongs to neither fake transport, so a protocol can be reached with it only if it does not
// insist on a matching identifier.
constexpr NetGuid kIdOther = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};

// The template argument gives each protocol table its own function, so the log tells which pair
// was asked.
template <int N>
int32_t popen(NetService*, const NetGuid*, const NetGuid*, uint16_t, const char*, const char*) {
  calls.push_back("P" + std::to_string(N) + ".open");
  return open_result[N];
}
template <int N>
int32_t pclose(NetService*) {
  calls.push_back("P" + std::to_string(N) + ".close");
  // 41 for P1 and 42 for P2, so a close that reached a protocol differs from the 0 that
  // closenetservice returns for a service that is not open.
  return 40 + N;
}
int32_t psearch(NetService*, NetGameFunc, int32_t ticks, const char*) {
  calls.push_back("search " + std::to_string(ticks));
  return 2;
}
int32_t pjoin(NetService*, const NetAddress*, const char* password) {
  calls.push_back(std::string("join ") + password);
  return 3;
}
int32_t pdescribe(NetService*, const NetAddress*, NetGameDesc*) {
  calls.push_back("describe");
  return 4;
}
int32_t pnewgame(NetService*, const NetGameDesc*, const char*, NetNewPlayerFunc) {
  calls.push_back("newgame");
  return 5;
}
int32_t psetdesc(NetService*, const NetGameDesc*) {
  calls.push_back("setdesc");
  return 6;
}
int32_t pclosegame(NetService*, int32_t drop) {
  calls.push_back("closegame " + std::to_string(drop));
  return 7;
}
int32_t popengame(NetService*) {
  calls.push_back("opengame");
  return 8;
}
int32_t pleave(NetService*) {
  calls.push_back("leave");
  return 9;
}
int32_t plist(NetService*, const NetAddress*, NetPlayerFunc) {
  calls.push_back("list");
  return 10;
}
int32_t pkill(NetService*, const NetAddress*) {
  calls.push_back("kill");
  return 11;
}
int32_t pconnect(NetService*, NetLink* link, int32_t maxpayload, int32_t window) {
  calls.push_back("connect " + std::to_string(maxpayload) + " " + std::to_string(window));
  // Without a link the caller asks for a size and gets 1234; with one it gets 12, which keeps the
  // two paths apart in the results.
  return link == nullptr ? 1234 : 12;
}
int32_t hook(NetEnumFunc, void*, void*, int32_t) {
  calls.push_back("hook");
  return 1;
}

// An n other than 1 or 2 selects the functions with N = 0. The slots after open and close are the
// same in all the tables, so they tell which slot was reached but not which protocol.
NetProtocol protocol(int n) {
  NetProtocol p{0,        nullptr,  n == 1 ? popen<1> : n == 2 ? popen<2> : popen<0>,
                n == 1 ? pclose<1> : n == 2 ? pclose<2> : pclose<0>,
                psearch,  pjoin,    pdescribe, pnewgame, psetdesc, pclosegame, popengame, pleave, plist, pkill,
                pconnect};
  return p;
}

int32_t t_zero_open(NetEndpoint*, const NetAddress*) { return 0; }
int32_t t_zero() { return 0; }
int32_t t_zero_ep(NetEndpoint*) { return 0; }
int32_t t_port(NetEndpoint*) { return 777; }
NetEndpoint* t_open(uint16_t, NetService*) { return nullptr; }
int32_t t_name(NetEndpoint*, const char*) { return 0; }
int32_t t_resolve(NetEndpoint*, const char*, int32_t, NetAddress*) { return 0; }
// Returns 1 for equal addresses, the reverse of memcmp's zero.
int32_t t_compare(NetEndpoint*, const NetAddress* a, const NetAddress* b) {
  return std::memcmp(a, b, sizeof *a) == 0 ? 1 : 0;
}
int32_t t_local(NetEndpoint*, NetAddress*) { return 0; }
int32_t t_send(NetEndpoint*, const NetAddress*, uint32_t, const void*, int32_t) { return 0; }
int32_t t_receive(NetEndpoint*, NetAddress*, uint32_t*, void*, int32_t) { return 0; }
int32_t t_drop(NetEndpoint*, const NetAddress*, uint32_t) { return 0; }

// The initialiser goes by position, and several neighbouring slots have matching signatures. A
// slot moved in NetTransport could therefore still compile here with the wrong function in it.
NetTransport transport(const char* name, NetGuid id) {
  return NetTransport{name,       id,        t_zero,    t_zero,      t_open,     t_zero_ep, t_port,
                      t_name,     t_zero_ep, t_name,    t_zero_ep,   t_resolve,  t_compare, t_local,
                      t_zero_open, t_zero_ep, t_zero_ep, t_send,     t_receive,  t_drop};
}

class Registry : public ::testing::Test {
 protected:
  // The registry outlives a test, so pairs left in it would be tried first by the next one. All
  // three fakes start out refusing: a test must raise open_result before it expects a service to
  // open. Only p2 is connection oriented and has a hook, which is what the tests use to tell the
  // two kinds of protocol apart.
  void SetUp() override {
    netregistryreset();
    calls.clear();
    open_result[0] = open_result[1] = open_result[2] = 0;
    one = transport("One", kIdOne);
    two = transport("Two", kIdTwo);
    p1 = protocol(1);
    p2 = protocol(2);
    p2.connectionoriented = 1;
    p2.enumhook = hook;
  }
  // An open service points at the fixture's own tables, so the registry is emptied before these
  // members are destroyed.
  void TearDown() override { netregistryreset(); }

  NetTransport one{}, two{};
  NetProtocol p1{}, p2{};
  NetService service;
};

// P1 is passed over without a call because its transport has another identifier, while the
// connection-oriented P2 is opened all the same.
TEST_F(Registry, AnIdentifierNoTransportCarriesStillOpensTheProtocolThatTakesAny) {
  registernetpair(&one, &p1);
  registernetpair(&two, &p2);
  open_result[2] = 250;
  EXPECT_EQ(initnetservice(&service, nullptr, &kIdOther, &kIdOther, 0, "me", "me"), 250);
  EXPECT_EQ(calls, std::vector<std::string>{"P2.open"});
  EXPECT_EQ(service.protocol, &p2);
  EXPECT_EQ(service.transport, &two);
  EXPECT_EQ(netserviceisopen(&service), 1);
  // Opening also sets the retry interval to a tenth of the timer frequency, rounded up: a
  // frequency of 120 gives 129 / 10 = 12, and 125 gives 134 / 10 = 13.
  EXPECT_EQ(netrequestretry, (timerfrequency.load() + 9) / 10);
}

// P1 matches the identifier but returns 0, so the search goes on to P2, whose 7 ends it. In the
// second round P1 accepts, and P2 is not asked to open at all.
TEST_F(Registry, PairsAreTriedInOrderUntilOneOpens) {
  registernetpair(&one, &p1);
  registernetpair(&two, &p2);
  open_result[1] = 0;
  open_result[2] = 7;
  EXPECT_EQ(initnetservice(&service, nullptr, &kIdOne, &kIdOne, 0, "me", "me"), 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"P1.open", "P2.open"}));
  calls.clear();
  open_result[1] = 250;
  // Opening an open service closes it first.
  EXPECT_EQ(initnetservice(&service, nullptr, &kIdOne, &kIdOne, 0, "me", "me"), 250);
  EXPECT_EQ(calls, (std::vector<std::string>{"P2.close", "P1.open"}));
  EXPECT_EQ(service.protocol, &p1);
}

// The first identifier is the registered transport's, the second is not, and P1 is not asked
// although it would have opened. It is the second identifier that decides the match.
TEST_F(Registry, NothingOpensWithoutATakingProtocol) {
  registernetpair(&one, &p1);
  open_result[1] = 1;
  EXPECT_EQ(initnetservice(&service, nullptr, &kIdOne, &kIdTwo, 0, "me", "me"), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(netserviceisopen(&service), 0);
  EXPECT_EQ(closenetservice(&service), 0);
}

// The 41 comes from pclose<1>. The second close returns 0 and adds nothing to the log, so closing
// twice is harmless.
TEST_F(Registry, CloseAsksTheProtocolOnceAndForgetsTheService) {
  registernetpair(&one, &p1);
  open_result[1] = 1;
  ASSERT_EQ(initnetservice(&service, nullptr, &kIdOne, &kIdOne, 0, "me", "me"), 1);
  EXPECT_EQ(closenetservice(&service), 41);
  EXPECT_EQ(closenetservice(&service), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"P1.open", "P1.close"}));
}

// The call takes no argument, so the registry itself has to know which services are open. Both use
// the same pair, and the log therefore shows two closes but not their order.
TEST_F(Registry, CloseAllClosesEveryOpenService) {
  registernetpair(&one, &p1);
  open_result[1] = 1;
  NetService other;
  ASSERT_EQ(initnetservice(&service, nullptr, &kIdOne, &kIdOne, 0, "me", "me"), 1);
  ASSERT_EQ(initnetservice(&other, nullptr, &kIdOne, &kIdOne, 0, "me", "me"), 1);
  calls.clear();
  closenetservices();
  EXPECT_EQ(calls, (std::vector<std::string>{"P1.close", "P1.close"}));
  EXPECT_EQ(netserviceisopen(&service), 0);
}

TEST_F(Registry, HoldsEightPairs) {
  // The same pair is registered each time: duplicates are not merged but take a slot each. One
  // more than NET_MAXPAIRS returns 0 and leaves the count as it was.
  for (int i = 0; i < NET_MAXPAIRS; ++i) EXPECT_EQ(registernetpair(&one, &p1), 1);
  EXPECT_EQ(registernetpair(&one, &p1), 0);
  EXPECT_EQ(netpaircount(), NET_MAXPAIRS);
}

std::vector<std::string> enumerated;
// What on_enum returns: nonzero goes on, zero stops the enumeration. It outlives the test, so a
// test that clears it has to set it again.
int32_t enum_result = 1;
int32_t on_enum(const NetGuid* id, const char* name, int32_t value) {
  // Gives lines such as "One 1 250": the name, the first byte of the identifier, and the value the
  // registry passes.
  enumerated.push_back(std::string(name) + " " + std::to_string(id->bytes[0]) + " " + std::to_string(value));
  return enum_result;
}

TEST_F(Registry, EnumerationReportsTransportsOrAsksTheHook) {
  enumerated.clear();
  EXPECT_EQ(enumnetservices(on_enum, nullptr, nullptr, 32), 1);  // nothing registered
  registernetpair(&one, &p1);
  registernetpair(&two, &p2);
  // Registered again after the hooked pair, to show that the enumeration goes on once the hook has
  // returned 1. Transport Two itself is not reported, since its protocol has a hook that is asked
  // instead.
  registernetpair(&one, &p1);
  EXPECT_EQ(enumnetservices(on_enum, nullptr, nullptr, 32), 1);
  EXPECT_EQ(enumerated, (std::vector<std::string>{"One 1 250", "One 1 250"}));
  EXPECT_EQ(calls, std::vector<std::string>{"hook"});
  // A longest name above 32 leaves hookless pairs out.
  enumerated.clear();
  enumnetservices(on_enum, nullptr, nullptr, 33);
  EXPECT_TRUE(enumerated.empty());
  // A zero result ends the enumeration.
  enumerated.clear();
  enum_result = 0;
  EXPECT_EQ(enumnetservices(on_enum, nullptr, nullptr, 32), 0);
  // Two pairs without a hook are registered, but the zero returned for the first keeps the second
  // from being reported.
  EXPECT_EQ(enumerated.size(), 1u);
  enum_result = 1;
}

// One row for each dispatcher: how to call it, and the result and log entry that prove the right
// slot was reached.
struct DispatchCase {
  const char* name;
  int32_t (*call)(NetService* s);
  int32_t result;
  const char* call_seen;
};

const NetAddress kAddr{};
// The expected results all differ, 2 to 11 and 1234, so a dispatcher wired to the wrong slot fails
// on its result as well as on the log.
const DispatchCase kDispatch[] = {
    {"Search", [](NetService* s) { return searchnetgames(s, nullptr, 60, "g"); }, 2, "search 60"},
    {"Join", [](NetService* s) { return setnetgame(s, &kAddr, "pw"); }, 3, "join pw"},
    {"Describe", [](NetService* s) { NetGameDesc d{}; return getnetgameinfo(s, &kAddr, &d); }, 4, "describe"},
    {"NewGame", [](NetService* s) { NetGameDesc d{}; return newnetgame(s, &d, "", nullptr); }, 5, "newgame"},
    {"SetDescription", [](NetService* s) { NetGameDesc d{}; return setnetgameinfo(s, &d); }, 6, "setdesc"},
    {"CloseGame", [](NetService* s) { return closenetgame(s, 1); }, 7, "closegame 1"},
    {"OpenGame", [](NetService* s) { return opennetgame(s); }, 8, "opengame"},
    {"Leave", [](NetService* s) { return leavenetgame(s); }, 9, "leave"},
    {"ListPlayers", [](NetService* s) { return getnetplayers(s, nullptr, nullptr); }, 10, "list"},
    {"KillPlayer", [](NetService* s) { return killnetplayer(s, &kAddr); }, 11, "kill"},
    {"ConnectionSize", [](NetService* s) { return opennetconnection(s, nullptr, 100, 5); }, 1234, "connect 100 5"},
};

class Dispatch : public Registry, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, ReachesItsProtocolSlot) {
  registernetpair(&one, &p1);
  open_result[1] = 1;
  ASSERT_EQ(initnetservice(&service, nullptr, &kIdOne, &kIdOne, 0, "me", "me"), 1);
  // Drops the "P1.open" entry, leaving just the dispatched call to compare.
  calls.clear();
  EXPECT_EQ(GetParam().call(&service), GetParam().result);
  EXPECT_EQ(calls, std::vector<std::string>{GetParam().call_seen});
}

INSTANTIATE_TEST_SUITE_P(Protocol, Dispatch, ::testing::ValuesIn(kDispatch),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

// The result is 1 here, unlike closenetservice, which returns 0 for a service that is not open.
TEST_F(Registry, LeaveOfAServiceThatIsNotOpenAnswersOneUnasked) {
  EXPECT_EQ(leavenetgame(&service), 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Registry, OpenConnectionPreparesTheLink) {
  registernetpair(&one, &p1);
  open_result[1] = 1;
  ASSERT_EQ(initnetservice(&service, nullptr, &kIdOne, &kIdOne, 0, "me", "me"), 1);
  NetLink link;
  // A leftover value that opening must clear. The link must also point back at its service
  // afterwards.
  link.peer.devicestate = 55;
  EXPECT_EQ(opennetconnection(&service, &link, 80, 4), 12);
  EXPECT_EQ(link.peer.devicestate, 0);
  EXPECT_EQ(link.peer.service, &service);
}

// The fake transport gives telling answers for the port, 777, and for the comparison, where b
// differs from a in a single byte.
TEST_F(Registry, TransportDispatchersAnswerThroughTheTable) {
  registernetpair(&one, &p1);
  open_result[1] = 1;
  ASSERT_EQ(initnetservice(&service, nullptr, &kIdOne, &kIdOne, 0, "me", "me"), 1);
  NetAddress a{}, b{};
  b.bytes[3] = 1;
  EXPECT_EQ(netaddrequal(&service, &a, &a), 1);
  EXPECT_EQ(netaddrequal(&service, &a, &b), 0);
  EXPECT_EQ(netaddrport(&service), 777);
  EXPECT_EQ(netresolve(&service, "host", 1, &a), 0);
  // A service that never opened has no transport to ask.
  NetService closed;
  EXPECT_EQ(netaddrport(&closed), 0);
}

TEST_F(Registry, TransportIdentifiersCompareWhole) {
  EXPECT_EQ(transportmatches(&one, &kIdOne), 1);
  NetGuid near = kIdOne;
  // Changes the last of the 16 bytes from 1 to 0, so a comparison that stops early would still
  // report a match.
  near.bytes[15] = 0;
  EXPECT_EQ(transportmatches(&one, &near), 0);
}

// ---- the link layer ------------------------------------------------------------------

std::vector<std::string> linkcalls;
int32_t fake_open_result = 1;
// With a null link it only answers a size, ten times the payload: 10 gives 100. Otherwise success
// leaves a non-null datablock, the mark of an open link. All links share the one static block, as
// its content is not used.
int32_t fake_open(NetLink* link, const void*, int32_t maxpayload, int32_t) {
  linkcalls.push_back("open");
  if (link == nullptr) return maxpayload * 10;
  static int block;
  if (fake_open_result != 0) link->datablock = &block;
  return fake_open_result;
}
int32_t fake_send(NetLink*, const uint8_t*, int32_t) {
  linkcalls.push_back("send");
  return 1;
}
int32_t fake_poll(NetLink*) {
  linkcalls.push_back("poll");
  return 1;
}
int32_t fake_close(NetLink* link) {
  linkcalls.push_back("close");
  // A link without a datablock counts as closed, so a later linkclose has nothing to do.
  link->datablock = nullptr;
  return 1;
}

const NetLinkOps polled_ops = {0, fake_open, fake_send, fake_poll, fake_close};
// For a link that needs no polling: the first member is 1 and the poll function is null, so
// opening such a link must not start the poll timer.
const NetLinkOps unpolled_ops = {1, fake_open, fake_send, nullptr, fake_close};

class LinkLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    linkcalls.clear();
    fake_open_result = 1;
  }
  // Runs after a failed assertion too. A link left open would otherwise carry its poll timer into
  // the next test, which expects the counts to start at zero.
  void TearDown() override {
    linkexit();
    winstoptimer();
  }
};

// Intervals and callbacks that are unset get defaults, while the 9 set beforehand stays. The
// default callbacks can be called and return 0, so callers need no null checks.
TEST_F(LinkLayer, OpenFillsTheDefaults) {
  NetLink link;
  link.resendinterval = 9;
  ASSERT_EQ(openlink(&link, &polled_ops, nullptr, 10, 3), 1);
  EXPECT_EQ(link.ackinterval, 2);
  EXPECT_EQ(link.requestinterval, 4);
  EXPECT_EQ(link.resendinterval, 9);
  ASSERT_NE(link.aborttest, nullptr);
  ASSERT_NE(link.retrycount, nullptr);
  ASSERT_NE(link.receive, nullptr);
  ASSERT_NE(link.closed, nullptr);
  EXPECT_EQ(link.aborttest(&link), 0);
  EXPECT_EQ(link.retrycount(&link), 0);
  EXPECT_EQ(link.receive(&link, nullptr, 0), 0);
  EXPECT_EQ(link.ops, &polled_ops);
  EXPECT_EQ(linkclose(&link), 1);
}

// Asking for the size must leave no trace: neither the count of polled links nor the timer
// changes.
TEST_F(LinkLayer, ANullLinkOnlyAsksTheSize) {
  EXPECT_EQ(openlink(nullptr, &polled_ops, nullptr, 10, 3), 100);
  EXPECT_EQ(linkpolledcount(), 0);
  EXPECT_EQ(wintimercount(), 0);
}

// One timer serves all polled links. It starts with the first, stays at one for the second, and
// stops when the last one closes; the unpolled link does not count.
TEST_F(LinkLayer, ThePollTaskRunsFromTheFirstPolledLinkToTheLast) {
  NetLink first, second, stream;
  ASSERT_EQ(openlink(&stream, &unpolled_ops, nullptr, 10, 3), 1);
  EXPECT_EQ(wintimercount(), 0);
  ASSERT_EQ(openlink(&first, &polled_ops, nullptr, 10, 3), 1);
  EXPECT_EQ(wintimercount(), 1);
  ASSERT_EQ(openlink(&second, &polled_ops, nullptr, 10, 3), 1);
  EXPECT_EQ(linkpolledcount(), 2);
  EXPECT_EQ(linkclose(&first), 1);
  EXPECT_EQ(wintimercount(), 1);
  EXPECT_EQ(linkclose(&second), 1);
  EXPECT_EQ(linkpolledcount(), 0);
  EXPECT_EQ(wintimercount(), 0);
  // A new polled link starts it again.
  ASSERT_EQ(openlink(&first, &polled_ops, nullptr, 10, 3), 1);
  EXPECT_EQ(wintimercount(), 1);
  EXPECT_EQ(linkclose(&first), 1);
  EXPECT_EQ(linkclose(&stream), 1);
}

// The polled count and the timer must be back at zero after the operation table refuses, or the
// timer would run on with no link to poll.
TEST_F(LinkLayer, AFailedOpenCountsTheLinkOffAgain) {
  NetLink link;
  fake_open_result = 0;
  EXPECT_EQ(openlink(&link, &polled_ops, nullptr, 10, 3), 0);
  EXPECT_EQ(linkpolledcount(), 0);
  EXPECT_EQ(wintimercount(), 0);
  EXPECT_EQ(linkclose(&link), 0);  // no block: nothing to close
}

TEST_F(LinkLayer, SendOnAClosedLinkLeavesTheOperationsAlone) {
  NetLink link;
  ASSERT_EQ(openlink(&link, &polled_ops, nullptr, 10, 3), 1);
  linkcalls.clear();
  const uint8_t byte = 1;
  // State 0 stops a send before it reaches the operation table. Any other state, here 5, lets it
  // through, and a null link is refused like a closed one.
  link.state.store(0);
  EXPECT_EQ(linksend(&link, &byte, 1), 0);
  EXPECT_TRUE(linkcalls.empty());
  link.state.store(5);
  EXPECT_EQ(linksend(&link, &byte, 1), 1);
  EXPECT_EQ(linkcalls, std::vector<std::string>{"send"});
  EXPECT_EQ(linksend(nullptr, &byte, 1), 0);
  linkclose(&link);
}

TEST_F(LinkLayer, PollTaskPollsTheLinksOnTheOpenList) {
  NetLink link;
  ASSERT_EQ(openlink(&link, &polled_ops, nullptr, 10, 3), 1);
  // The fake open does not put the link on the open list, so the test does. The link is a local
  // variable and must come off the list again before it goes out of scope.
  queueappend(linkopenlist(), &link);
  linkcalls.clear();
  linkpolltask();
  EXPECT_EQ(linkcalls, std::vector<std::string>{"poll"});
  queueremove(linkopenlist(), &link);
  linkclose(&link);
}

}  // namespace
