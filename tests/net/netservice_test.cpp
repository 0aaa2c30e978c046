/*
 * Checks the game-session service from both ends: hosting, joining, leaving, keep-alive, listing,
 * describing, searching, and the peer links opened through it. A test usually opens a host and one
 * or more joiners on the fixture, calls the service functions, and compares return values with the
 * host's entry mask and the joiner's countdown. Where a message must be malformed, repeated or
 * sent by an outsider, a raw endpoint sends hand-built bytes instead of a service. Messages are
 * handled as ticks pass, so tests advance the clock before looking at the other side. The
 * callbacks are plain functions that report through file-scope variables, which each test using
 * them sets or clears first.
 */
#include "net/netservice.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "service_fixture.h"

namespace {

using servicetest::Message;
using servicetest::ServiceFixture;

// Host and joiners must pass the same string; a join with a different one gets NETJOIN_PASSWORD.
constexpr const char* kKind = "XVSFYZCFRW";

// Returning 0 turns the player away, which the joiner sees as NETJOIN_REFUSED.
int32_t refuse_player(NetService*, const NetPlayerRecord*, int32_t) { return 0; }

struct Listed {
  int32_t number;
  int32_t ishost;
  std::string name;
};
// Grows with each listing, so it has to be cleared before every getnetplayers call whose result is
// checked.
std::vector<Listed> listed;
// Copies the name into a std::string, so the entry stays valid whatever happens to the record
// after the callback. Returning 1 lets the listing go on to the next player.
int32_t list_player(NetService*, const NetPlayerRecord* p, int32_t number, int32_t ishost) {
  listed.push_back({number, ishost, p->name});
  return 1;
}

// The limit counts the host: a game for 4 has room for 3 joiners, which fill entries 0 to 2 and
// give the mask 0b111.
TEST_F(ServiceFixture, HostForFourAdmitsThreeAndTheFourthFindsTheGameFull) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 4, kKind));
  const NetAddress at = address_of(h);
  NetService* j[4] = {open(), open(), open(), open()};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(setnetgame(j[i], &at, kKind), 1) << "joiner " << i;
  EXPECT_EQ(setnetgame(j[3], &at, kKind), NETJOIN_FULL);
  EXPECT_EQ(netserverof(h)->mask, 0b111u);
  EXPECT_GT(j[0]->keepalivecountdown, 0) << "joined";
  // A zero countdown is how a service shows that it is not in a game.
  EXPECT_EQ(j[3]->keepalivecountdown, 0);
  // A machine already joined to that server is answered at once.
  EXPECT_EQ(setnetgame(j[1], &at, kKind), 1);
}

// Slots belong to the sender's address. Endpoint a gets slot 0 and b gets slot 1; a second "add"
// from a, with a new sequence number, must return slot 0 again and not take a third entry.
TEST_F(ServiceFixture, AnAddFromAListedAddressKeepsItsSlot) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind));
  int a = raw();
  int b = raw();
  send_raw(a, h, nettag("add"), add_body(7, kKind, "a"));
  Message m = receive_raw(a);
  ASSERT_EQ(m.tag, nettag("rsp"));
  // The result sits at offset 24 and the slot at offset 28, 4 bytes each, which ends the body at
  // 32.
  ASSERT_EQ(m.body.size(), 32u);
  EXPECT_EQ(getmbe(m.body.data(), 4), 7u) << "the request's sequence comes back";
  EXPECT_EQ(static_cast<int32_t>(getmbe(m.body.data() + 24, 4)), 1);
  EXPECT_EQ(getmbe(m.body.data() + 28, 4), 0u);
  send_raw(b, h, nettag("add"), add_body(8, kKind, "b"));
  m = receive_raw(b);
  EXPECT_EQ(getmbe(m.body.data() + 28, 4), 1u);
  send_raw(a, h, nettag("add"), add_body(9, kKind, "a"));
  m = receive_raw(a);
  EXPECT_EQ(static_cast<int32_t>(getmbe(m.body.data() + 24, 4)), 1);
  EXPECT_EQ(getmbe(m.body.data() + 28, 4), 0u) << "the re-join keeps slot 0";
  // Counts a and b but not the host, unlike the player number reported by a search.
  EXPECT_EQ(netplayercount(netserverof(h)), 2);
}

TEST_F(ServiceFixture, WrongKindNameIsRefusedWithMinusOne) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  EXPECT_EQ(setnetgame(j, &at, "LMDJMBPSPRB"), NETJOIN_PASSWORD);
  EXPECT_EQ(netserverof(h)->mask, 0u);
}

TEST_F(ServiceFixture, RefusingNewPlayerFunctionAnswersMinusThreeAndFreesTheEntry) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind, refuse_player));
  const NetAddress at = address_of(h);
  NetService* j = open();
  EXPECT_EQ(setnetgame(j, &at, kKind), NETJOIN_REFUSED);
  EXPECT_EQ(netserverof(h)->mask, 0u);
  // With no callback installed nobody is turned away, so the same joiner now gets in. Mask 1 shows
  // that the refusal left no entry behind.
  netserverof(h)->newplayer = nullptr;
  EXPECT_EQ(setnetgame(j, &at, kKind), 1);
  EXPECT_EQ(netserverof(h)->mask, 1u) << "the freed entry 0 is taken again";
}

// The raw endpoint sends one "add" and never answers again, so nothing renews its entry.
TEST_F(ServiceFixture, SilentClientLeavesTheMask450TicksAfterItsLastMessage) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind));
  int a = raw();
  send_raw(a, h, nettag("add"), add_body(1, kKind, "quiet"));
  int32_t joined = -1;
  // Steps one tick at a time to catch the tick at which the entry appears, because the final check
  // is for an exact number of ticks. The limit of 50 stops the loop if the join never happens.
  for (int t = 0; t < 50 && joined < 0; ++t) {
    tick();
    if (netserverof(h)->mask != 0) joined = getticks();
  }
  ASSERT_GE(joined, 0);
  while (netserverof(h)->mask != 0 && tickdiff(getticks(), joined) < 1000) tick();
  EXPECT_EQ(tickdiff(getticks(), joined), NET_KEEPALIVE);
}

TEST_F(ServiceFixture, AClientThatEchoesOlaStaysAndKeepsItsCountdownUp) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  ASSERT_EQ(setnetgame(j, &at, kKind), 1);
  // More than three keep-alive periods of 450 ticks, so a client that was not renewed would be
  // long gone.
  tick(1500);
  EXPECT_EQ(netserverof(h)->mask, 1u);
  // The countdown must have been refilled within about the last 110 ticks.
  EXPECT_GT(j->keepalivecountdown, NET_KEEPALIVE - 110);
}

TEST_F(ServiceFixture, AJoinedClientLosesTheGameWhenTheHostFallsSilent) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  ASSERT_EQ(setnetgame(j, &at, kKind), 1);
  closenetservice(h);  // leaves: the client is told "bye"
  // Far fewer ticks than the keep-alive period, so a zero countdown here comes from the message
  // and not from running out.
  tick(5);
  EXPECT_EQ(j->keepalivecountdown, 0);
}

// Player numbers are the entry index plus one, with 0 for the host. After the middle joiner
// leaves, entries 0 and 2 remain (mask 0b101), so the numbers are 0, 1 and 3; the gap is not
// closed up.
TEST_F(ServiceFixture, ListingEntriesZeroAndTwoReportsHostOneAndThree) {
  NetService* h = open(nullptr, "host");
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j[3] = {open(nullptr, "j0"), open(nullptr, "j1"), open(nullptr, "j2")};
  for (NetService* s : j) ASSERT_EQ(setnetgame(s, &at, kKind), 1);
  ASSERT_EQ(leavenetgame(j[1]), 1);
  // Gives the host time to handle the leave message before its mask is read.
  tick(3);
  ASSERT_EQ(netserverof(h)->mask, 0b101u);
  listed.clear();
  // A joined client gets 1 for a completed listing, while the host's own call below returns 3.
  EXPECT_EQ(getnetplayers(j[0], nullptr, list_player), 1);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].number, 0);
  EXPECT_EQ(listed[0].ishost, 1);
  EXPECT_EQ(listed[0].name, "host");
  EXPECT_EQ(listed[1].number, 1);
  EXPECT_EQ(listed[1].name, "j0");
  EXPECT_EQ(listed[2].number, 3);
  EXPECT_EQ(listed[2].name, "j2");
  listed.clear();
  EXPECT_EQ(getnetplayers(h, nullptr, list_player), 3) << "the host lists its own table";
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2].number, 3);
  EXPECT_EQ(listed[2].ishost, 0);
}

// The address must be null when joined and given when not; the other two combinations return 0.
TEST_F(ServiceFixture, DescriptionTravelsWholeAndTheAddressRuleHolds) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 6, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  NetGameDesc d{};
  EXPECT_EQ(getnetgameinfo(j, nullptr, &d), 0) << "not joined and no address";
  ASSERT_EQ(getnetgameinfo(j, &at, &d), 1);
  EXPECT_STREQ(d.name, "rink");
  EXPECT_EQ(d.maxpacket, 248u);
  EXPECT_EQ(d.windowexp, 4u);
  EXPECT_EQ(d.maxplayers, 6u);
  ASSERT_EQ(setnetgame(j, &at, kKind), 1);
  EXPECT_EQ(getnetgameinfo(j, &at, &d), 0) << "joined and an address";
  EXPECT_EQ(getnetgameinfo(j, nullptr, &d), 1);
}

TEST_F(ServiceFixture, DecWithSequenceZeroOutsideASearchIsIgnored) {
  NetService* j = open();
  NetRequest r;
  r.service = j;
  // A non-zero value, so that a handler which wrongly accepted the message would show up as a
  // change.
  j->servercountdown = 5;
  uint8_t body[NETMSG_DEC] = {};
  // Uses the service's own server address, so the sender is not what sets this message apart.
  const NetAddress from = j->serveraddress;
  nethandlemessage(&r, &from, nettag("dec"), body, sizeof body);
  EXPECT_EQ(r.answered, 0);
  EXPECT_EQ(j->servercountdown, 5);
}

// Both "bye" and "out" can end a client's game, but must not when they come from an endpoint other
// than its host.
TEST_F(ServiceFixture, ForgedByeFromAThirdAddressDoesNotDropAJoinedClient) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  ASSERT_EQ(setnetgame(j, &at, kKind), 1);
  int forger = raw();
  std::vector<uint8_t> bye(NETMSG_BYE, 0);
  // The body names the real host, which leaves the sender's address as the thing that differs.
  std::memcpy(bye.data() + 4, at.bytes, 20);
  send_raw(forger, j, nettag("bye"), bye);
  send_raw(forger, j, nettag("out"), {});
  tick(5);
  EXPECT_NE(j->keepalivecountdown, 0);
  EXPECT_EQ(netserverof(h)->mask, 1u);
}

TEST_F(ServiceFixture, KilledPlayerIsToldOutAndLeaves) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  ASSERT_EQ(setnetgame(j, &at, kKind), 1);
  const NetAddress who = address_of(j);
  EXPECT_EQ(killnetplayer(h, &who), 0);
  // The entry is gone as soon as the call returns; the joiner needs a few ticks to hear of it.
  EXPECT_EQ(netserverof(h)->mask, 0u);
  tick(3);
  EXPECT_EQ(j->keepalivecountdown, 0);
}

// Bodies of the wrong length are ignored; a "get" index outside the table
// is answered "bad".
struct BodyCase {
  // Also carries data: for "get" cases the text after "get_" is parsed as the index to ask for.
  const char* name;
  // Must be exactly three characters, since the test views it as a char[4] including the
  // terminator.
  const char* tag;
  int32_t length;
  const char* answer;  // "" none
};

class ServiceBodies : public ServiceFixture, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(ServiceBodies, AreCheckedBeforeTheyAreRead) {
  const BodyCase& c = GetParam();
  NetService* h = open();
  ASSERT_TRUE(host(h, 4, kKind));
  int a = raw();
  std::vector<uint8_t> body(static_cast<size_t>(c.length), 0);
  // Fills in a valid body even for the over-long case, so that its length is the only thing wrong
  // with it.
  if (std::string(c.tag) == "add" && c.length >= NETMSG_ADD) {
    std::vector<uint8_t> b = add_body(3, kKind, "x");
    std::copy(b.begin(), b.end(), body.begin());
  }
  if (std::string(c.tag) == "get" && c.length >= NETMSG_GET) {
    // Skips the four characters "get_": "get_-1" gives -1, stored as 0xFFFFFFFF at offset 24.
    putmbe(body.data() + 24, static_cast<uint32_t>(std::stoi(c.name + 4)), 4);
  }
  // nettag takes a four-character array, and the array size is lost in the const char* member, so
  // the cast restores it.
  const char (&t)[4] = *reinterpret_cast<const char(*)[4]>(c.tag);
  send_raw(a, h, nettag(t), body);
  Message m = receive_raw(a, 10);
  if (c.answer[0] == '\0') {
    // A zero tag means that nothing arrived within the wait.
    EXPECT_EQ(m.tag, 0u);
  } else {
    const char (&w)[4] = *reinterpret_cast<const char(*)[4]>(c.answer);
    EXPECT_EQ(m.tag, nettag(w));
  }
}

// Index -1 asks for the host and gets "ply". Nobody has joined, so 0 and 2 are "bad" as empty
// entries, while 3 is the first index past the three joiner entries of a game for 4.
INSTANTIATE_TEST_SUITE_P(Table, ServiceBodies,
                         ::testing::Values(BodyCase{"add_short", "add", NETMSG_ADD - 1, ""},
                                           BodyCase{"add_long", "add", NETMSG_ADD + 1, ""},
                                           BodyCase{"add_exact", "add", NETMSG_ADD, "rsp"},
                                           BodyCase{"get_-1", "get", NETMSG_GET, "ply"},
                                           BodyCase{"get_0", "get", NETMSG_GET, "bad"},
                                           BodyCase{"get_2", "get", NETMSG_GET, "bad"},
                                           BodyCase{"get_3", "get", NETMSG_GET, "bad"},
                                           BodyCase{"get_-2", "get", NETMSG_GET, "bad"},
                                           BodyCase{"get_31", "get", NETMSG_GET, "bad"},
                                           BodyCase{"get_short", "get", NETMSG_GET - 1, ""},
                                           BodyCase{"req_exact", "req", NETMSG_REQ, "dec"},
                                           BodyCase{"req_short", "req", 4, ""}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "get_-1" becomes "get_m1".
                             if (ch == '-') ch = 'm';
                           }
                           return n;
                         });

TEST_F(ServiceFixture, PlayerNamesFromAPeerAreTerminatedInOurCopy) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 4, kKind));
  int a = raw();
  std::vector<uint8_t> b = add_body(1, kKind, "");
  // Fills the 52-byte name and the 20-byte second name right to their ends. The host's copies must
  // then be 51 and 19 characters long, the last byte of each going to the terminator.
  std::memset(b.data() + 60, 'N', 52 + 20);  // name and second name without terminators
  send_raw(a, h, nettag("add"), b);
  ASSERT_EQ(receive_raw(a).tag, nettag("rsp"));
  const NetServerEntry* e = netserverentry(netserverof(h), 0);
  EXPECT_EQ(std::strlen(e->player.name), 51u);
  EXPECT_EQ(std::strlen(e->player.name2), 19u);
  const NetAddress sender = address_of_raw(a);
  EXPECT_EQ(ipxcompare(nullptr, &e->player.address, &sender), 1) << "the record's address is the sender's";
}

// The search: a "dec" with sequence 0 reaches the search function while the
// search runs.
std::vector<std::string> games;
int32_t found_game(NetService*, const NetGameDesc* d, int32_t players, const NetAddress*) {
  games.push_back(std::string(d->name) + "/" + std::to_string(players));
  return 1;
}

TEST_F(ServiceFixture, SearchReportsAnsweredDescriptions) {
  NetService* h = open();
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  ASSERT_EQ(setnetgame(j, &at, kKind), 1);
  NetService* searcher = open();
  // The host answers a "srv" naming its game with sequence 0, as it would
  // after a discovery reply.
  char name[43];
  makegamename(&servicetest::kGame, name);
  // Sent from the searcher's own endpoint so that the host's answer goes back there. The length
  // includes the terminator.
  ASSERT_EQ(ipxsend(searcher->endpoint, &at, nettag("srv"), name, static_cast<int32_t>(std::strlen(name) + 1)), 1);
  games.clear();
  searchnetgames(searcher, found_game, 60, kKind);
  ASSERT_FALSE(games.empty());
  // A description may be reported more than once, so the test checks each report and not their
  // number.
  for (const std::string& g : games) EXPECT_EQ(g, "rink/2") << "the host and one joiner";
}

}  // namespace

namespace {

// Peer links through the services: the joiner asks ("opn"), the host's
// accept callback decides, and the host opens its side from a system task
// while the joiner's open waits, as the other machine would.
int32_t accept_answer = 1;
// Also the signal that tells open_host_side the joiner's request has arrived, so it must be reset
// before each open.
int32_t accept_calls = 0;
int32_t accept_peer(NetService*, const NetAddress*, uint32_t, const void*) {
  ++accept_calls;
  return accept_answer;
}

NetService* host_side = nullptr;
NetLink* host_link = nullptr;
// Stays -1 until the host's open has returned, which keeps "not finished" apart from a failed
// open's 0.
int32_t host_open_result = -1;
// Does nothing until the accept callback has run. It then removes itself before opening, because
// system tasks keep running while an open waits and the task would otherwise be entered again.
int32_t open_host_side(int32_t, int32_t) {
  if (accept_calls == 0) return 0;
  delsystemtask(open_host_side);
  host_open_result = opennetconnection(host_side, host_link, 248, 4);
  return 0;
}

std::vector<std::string> received;
int32_t receive_payload(NetLink*, const uint8_t* payload, int32_t length) {
  received.emplace_back(reinterpret_cast<const char*>(payload), static_cast<size_t>(length));
  return 1;
}

// The tick at which abort_at_deadline starts to return 1 and so ends a waiting open.
int32_t abort_at = 0;
int32_t abort_at_deadline(NetLink*) { return tickdiff(getticks(), abort_at) >= 0 ? 1 : 0; }

TEST_F(ServiceFixture, PeerLinkOpensWhenTheHostAcceptsAndCarriesPayloads) {
  accept_answer = 1;
  accept_calls = 0;
  NetService* h = open(accept_peer);
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  ASSERT_EQ(setnetgame(j, &at, kKind), 1);
  NetLink hl;
  NetLink jl;
  // Each link names the other side: the host's link holds the joiner's address and the joiner's
  // link the host's.
  hl.peer.address = address_of(j);
  hl.receive = receive_payload;
  jl.peer.address = at;
  host_side = h;
  host_link = &hl;
  host_open_result = -1;
  addsystemtask(open_host_side, 1, 0);
  ASSERT_EQ(opennetconnection(j, &jl, 248, 4), 1);
  // The joiner's open can return before the host's has finished, so the clock runs on until the
  // result is in.
  for (int t = 0; t < 200 && host_open_result < 0; ++t) tick();
  // Covers the case where the task never got as far as removing itself; it uses a pointer to hl,
  // which is local to this test.
  delsystemtask(open_host_side);
  ASSERT_EQ(host_open_result, 1);
  EXPECT_GE(accept_calls, 1);
  EXPECT_EQ(jl.kind, NETLINK_IPX);
  // Both intervals fit a timer rate of 120: 120 / 30 = 4 and 120 / 15 = 8.
  EXPECT_EQ(jl.ackinterval, 4) << "timer rate / 30";
  EXPECT_EQ(jl.requestinterval, 8) << "timer rate / 15";
  // An open link counts as one on its service, and closing it brings the count back to 0.
  EXPECT_EQ(h->busycount, 1);
  received.clear();
  const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
  ASSERT_EQ(linksend(&jl, hello, sizeof hello), 1);
  for (int t = 0; t < 100 && received.empty(); ++t) tick();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], "hello");
  // Longer than the 450-tick keep-alive period, so the player would have been dropped had nothing
  // been heard from it.
  tick(600);
  EXPECT_EQ(netserverof(h)->mask, 1u) << "link traffic keeps the player in the game";
  linkclose(&jl);
  linkclose(&hl);
  EXPECT_EQ(h->busycount, 0);
  EXPECT_EQ(j->busycount, 0);
}

// The joiner asks for a link without having joined the game, and the callback is still consulted.
TEST_F(ServiceFixture, RefusedLinkRequestIsAnsweredNoAndTheOpenFails) {
  accept_answer = 0;
  accept_calls = 0;
  NetService* h = open(accept_peer);
  ASSERT_TRUE(host(h, 8, kKind));
  const NetAddress at = address_of(h);
  NetService* j = open();
  NetLink jl;
  jl.peer.address = at;
  jl.aborttest = abort_at_deadline;
  const int32_t start = getticks();
  // A backstop that keeps the open from waiting forever if the refusal is missed. An aborted open
  // would fail too, so the elapsed time, under 60 ticks against 600, shows which of the two ended
  // it.
  abort_at = start + 600;
  EXPECT_EQ(opennetconnection(j, &jl, 248, 4), 0);
  EXPECT_GE(accept_calls, 1);
  EXPECT_LT(tickdiff(getticks(), start), 60) << "the refusal ends the open, not a time-out";
  EXPECT_EQ(j->busycount, 0);
}

}  // namespace
