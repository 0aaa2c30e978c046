// The connection screen's connection logic: the address rule, the status
// texts, the Go table's refusals, and the link-level packets of a
// point-to-point connection against a scripted peer over the in-memory
// device pair on the stepped clock.
#include "net/connect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/comm.h"
#include "net/lossydevice.h"
#include "net/netlink.h"
#include "net/pktlink.h"
#include "platform/clock.h"
#include "shell/config.h"

namespace {

// Text numbers reported by the connect code, in call order. The fixtures install record as the
// message hook and clear this vector in SetUp. It is shared by the whole file, so a loop that
// compares it case by case has to clear it itself.
std::vector<int32_t> messages;
void record(int32_t text) {
  messages.push_back(text);
}

// ---- the address rule ----------------------------------------------------------------

struct AddressCase {
  const char* name;
  const char* text;
  bool valid;
};
// googletest finds this overload by argument-dependent lookup and prints the case's name when a
// test fails, instead of the struct's raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << c.name;
}

class Address : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Address, OnlyADottedQuadOfShortNumbersIsTaken) {
  EXPECT_EQ(ConnectAddressValid(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Address,
    ::testing::Values(
        AddressCase{"plain", "192.168.0.7", true}, AddressCase{"single_digits", "1.2.3.4", true},
        AddressCase{"zeros", "0.0.0.0", true}, AddressCase{"two_dots", "1.2.3", false},
        AddressCase{"four_digit_group", "1.2.3.4444", false}, AddressCase{"letters", "a.b.c.d", false},
        AddressCase{"host_name", "host", false}, AddressCase{"empty", "", false},
        AddressCase{"empty_group", "1..3.4", false}, AddressCase{"trailing_dot", "1.2.3.4.", false},
        AddressCase{"leading_dot", ".1.2.3", false}, AddressCase{"five_groups", "1.2.3.4.5", false},
        AddressCase{"trailing_blank", "1.2.3.4 ", false}, AddressCase{"sign", "1.2.3.-4", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameterized cases register under Table/Address, so this plain test can use the suite name
// Address without clashing with their fixture class.
TEST(Address, NullIsRefused) {
  EXPECT_FALSE(ConnectAddressValid(nullptr));
}

// ---- status texts, ladder, kinds -------------------------------------------------------

TEST(ConnectRules, EachStatusCodeShowsItsText) {
  const std::vector<std::pair<int32_t, int32_t>> table = {{0, 0}, {1, 0},   {2, 0},     {3, 1027},
                                                          {4, 0}, {5, 931}, {6, 932},   {7, 933},
                                                          {8, 0}, {9, 976}, {10, 1006}, {11, 0}};
  for (const auto& [status, text] : table) EXPECT_EQ(ConnectStatusText(status), text) << "status " << status;
}

TEST(ConnectRules, LadderListsCableModemTcpIpxInThatOrder) {
  int32_t out[4] = {};
  // The return value is the number of entries written. The flags are given here in the reverse of
  // the expected order, but as bits of one mask they carry no order, so the ladder's order has to
  // come from the function.
  ASSERT_EQ(ConnectTransportLadder(COMM_IPX | COMM_TCP | COMM_MODEM | COMM_CABLE, out), 4);
  EXPECT_EQ(out[0], COMM_CABLE);
  EXPECT_EQ(out[1], COMM_MODEM);
  EXPECT_EQ(out[2], COMM_TCP);
  EXPECT_EQ(out[3], COMM_IPX);
  // The array is not cleared between calls, so entries 2 and 3 may still hold the first ladder.
  // Only the entries below the returned count mean anything.
  ASSERT_EQ(ConnectTransportLadder(COMM_IPX | COMM_TCP, out), 2);
  EXPECT_EQ(out[0], COMM_TCP);
  EXPECT_EQ(out[1], COMM_IPX);
  EXPECT_EQ(ConnectTransportLadder(0, out), 0);
}

TEST(ConnectRules, KindsOfEachPurpose) {
  struct Row {
    int32_t flags, kind, search;
  };
  // The -1 is the search kind of the commissioner's purpose, which has a kind of its own but none
  // to search for. CONNECT_LINKMENU changes neither result, while CONNECT_LEAGUEGAME moves both
  // from COMM_KIND_GAME to COMM_KIND_LEAGUEGAME.
  const Row rows[] = {
      {CONNECT_LEAGUECLIENT, COMM_KIND_COMMISSIONER, COMM_KIND_COMMISSIONER},
      {CONNECT_LEAGUECLIENT | CONNECT_LINKMENU, COMM_KIND_COMMISSIONER, COMM_KIND_COMMISSIONER},
      {CONNECT_COMMISSIONER, COMM_KIND_COMMISSIONER, -1},
      {CONNECT_HEADTOHEAD, COMM_KIND_GAME, COMM_KIND_GAME},
      {CONNECT_HEADTOHEAD | CONNECT_LEAGUEGAME, COMM_KIND_LEAGUEGAME, COMM_KIND_LEAGUEGAME},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ConnectKind(r.flags), r.kind) << "flags " << r.flags;
    EXPECT_EQ(ConnectSearchKind(r.flags), r.search) << "flags " << r.flags;
  }
}

// Both ends of a point-to-point league game shake hands in the league
// game's phase (a hosting machine in phase 0 refused every caller).
TEST(ConnectRules, BothMachinesOfALeagueGameConnectAsALeagueGame) {
  struct Row {
    int32_t flags, host, kind, expect;
  };
  // In the two league game rows the caller still passes COMM_KIND_GAME, and the flags turn it into
  // COMM_KIND_LEAGUEGAME for host 1 and host 0 alike. In the other rows the kind comes back as it
  // was passed.
  const Row rows[] = {
      {CONNECT_HEADTOHEAD, 1, COMM_KIND_GAME, COMM_KIND_GAME},
      {CONNECT_HEADTOHEAD, 0, COMM_KIND_GAME, COMM_KIND_GAME},
      {CONNECT_HEADTOHEAD | CONNECT_LEAGUEGAME, 1, COMM_KIND_GAME, COMM_KIND_LEAGUEGAME},
      {CONNECT_HEADTOHEAD | CONNECT_LEAGUEGAME, 0, COMM_KIND_GAME, COMM_KIND_LEAGUEGAME},
      {CONNECT_COMMISSIONER, 1, COMM_KIND_COMMISSIONER, COMM_KIND_COMMISSIONER},
      {CONNECT_LEAGUECLIENT, 0, COMM_KIND_COMMISSIONER, COMM_KIND_COMMISSIONER},
  };
  // ConnectPointKind takes the purpose from the global connectstate, not from an argument. This
  // test has no fixture to reset that state, so it puts the flags back itself; EXPECT_EQ does not
  // leave the function, so the restore is reached after a mismatch too.
  const int32_t saved = connectstate.flags;
  for (const Row& r : rows) {
    connectstate.flags = r.flags;
    EXPECT_EQ(ConnectPointKind(r.host, r.kind), r.expect) << "flags " << r.flags << " host " << r.host;
  }
  connectstate.flags = saved;
}

// ---- the name packet ------------------------------------------------------------------------

struct NameCase {
  const char* name;
  // A std::string carries its own length, so a packet can be passed without relying on a
  // terminating zero.
  std::string packet;
  bool stored;
  std::string expect;  // the stored name when stored
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class NamePacket : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamePacket, StoresAtMostSixteenCharactersOfAnEndedName) {
  const NameCase& c = GetParam();
  NetConnection conn;
  // The filler makes both outcomes visible: after a stored name the rest of the field must be
  // zero, and after a refusal each byte must still be 'x'.
  std::memset(conn.playername, 'x', sizeof conn.playername);
  const int32_t stored = ConnectStoreName(&conn, reinterpret_cast<const uint8_t*>(c.packet.data()),
                                          static_cast<int32_t>(c.packet.size()));
  EXPECT_EQ(stored, c.stored ? 1 : 0);
  if (c.stored) {
    // strnlen keeps the read inside the field even if the terminator were missing.
    EXPECT_EQ(std::string(conn.playername, strnlen(conn.playername, sizeof conn.playername)), c.expect);
    // Terminated, and nothing of the old name is left behind it.
    for (size_t i = c.expect.size(); i < sizeof conn.playername; ++i) EXPECT_EQ(conn.playername[i], 0) << i;
  } else {
    for (char ch : conn.playername) EXPECT_EQ(ch, 'x') << "a refused packet changes nothing";
  }
}

// A name runs from after '#' to the first '$' and is cut at sixteen: the 26 letters keep A to P,
// and "#Ann$Bob$" gives "Ann". Without a '$' the packet is refused, whatever its length. The
// percent signs must arrive as plain characters, never as a format.
INSTANTIATE_TEST_SUITE_P(
    Hostile, NamePacket,
    ::testing::Values(NameCase{"plain", "#Ann$", true, "Ann"}, NameCase{"empty_name", "#$", true, ""},
                      NameCase{"exactly_sixteen", "#ABCDEFGHIJKLMNOP$", true, "ABCDEFGHIJKLMNOP"},
                      NameCase{"too_long_is_cut", "#ABCDEFGHIJKLMNOPQRSTUVWXYZ$", true, "ABCDEFGHIJKLMNOP"},
                      NameCase{"no_dollar", "#Ann", false, ""},
                      NameCase{"long_without_dollar", "#ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", false, ""},
                      NameCase{"only_hash", "#", false, ""},
                      NameCase{"ends_at_first_dollar", "#Ann$Bob$", true, "Ann"},
                      NameCase{"format_text_kept_literally", "#%s%n%x$", true, "%s%n%x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamePacketBounds, ADollarBeyondTheLengthIsNotRead) {
  NetConnection conn;
  const uint8_t buffer[] = {'#', 'A', 'n', 'n', '$'};
  EXPECT_EQ(ConnectStoreName(&conn, buffer, 4), 0) << "the '$' lies outside the packet";
  // A new NetConnection starts with an empty name, so a zero first byte shows that no part of
  // "Ann" was stored.
  EXPECT_EQ(conn.playername[0], 0);
}

TEST(NamePacketBounds, OwnNamePacketRoundTrips) {
  uint8_t packet[32];
  const int32_t length = ConnectNamePacket("Ann", packet, sizeof packet);
  // Five bytes are '#', three letters and '$'; no terminating zero is counted. A buffer of 4 is
  // therefore one byte short, and the builder returns 0.
  ASSERT_EQ(length, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packet), 5), "#Ann$");
  NetConnection conn;
  EXPECT_EQ(ConnectStoreName(&conn, packet, length), 1);
  EXPECT_STREQ(conn.playername, "Ann");
  EXPECT_EQ(ConnectNamePacket("Ann", packet, 4), 0) << "too small a buffer";
}

// ---- Go and the connect procedures' refusals --------------------------------------------------

class ConnectGoTest : public ::testing::Test {
 public:
  // The clock is put in stepped mode before the timer starts on it, and the hook is installed
  // after the reset, so the reset cannot undo it. If the memory manager fails to start, the
  // assertion ends SetUp and the test body is not run, but TearDown still is.
  void SetUp() override {
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    comm_reset();
    ConnectResetState();
    ConnectSetMessageHook(record);
    messages.clear();
  }
  void TearDown() override {
    ConnectResetState();
    comm_reset();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    restorememman();
  }
};

TEST_F(ConnectGoTest, RefusedAddressesShow922BeforeAnythingIsSetUp) {
  for (const char* address : {"1.2.3", "1.2.3.4444", "a.b.c.d", "host"}) {
    messages.clear();
    // ConnectTCP takes the address from connectstate, so each case is written there before the
    // call.
    std::strcpy(connectstate.address, address);
    EXPECT_EQ(ConnectTCP(0, COMM_KIND_GAME), 1) << address;
    EXPECT_EQ(messages, std::vector<int32_t>{922}) << address;
    EXPECT_EQ(commstate.tcpopen, 0) << "no TCP service was started for " << address;
    EXPECT_EQ(comm_selected(), 0) << "no transport was selected for " << address;
  }
}

// The two calls differ only in the searching flag. The first must stay silent although the address
// is bad; the second reports 922, which shows that the search alone held the first one back.
TEST_F(ConnectGoTest, GoWhileASearchRunsDoesNothing) {
  connectstate.flags = CONNECT_HEADTOHEAD;
  connectstate.transport = COMM_TCP;
  std::strcpy(connectstate.address, "host");  // would be refused if Go went on
  connectstate.searching = 1;
  EXPECT_EQ(ConnectGo(), CONNECT_NEXT_NONE);
  EXPECT_TRUE(messages.empty());
  connectstate.searching = 0;
  EXPECT_EQ(ConnectGo(), CONNECT_NEXT_NONE);
  EXPECT_EQ(messages, std::vector<int32_t>{922});
}

// No game is selected after the reset. The messages are not cleared between the two calls, so the
// final comparison also checks the order: 924 for the league client, then 925 for head to head.
TEST_F(ConnectGoTest, JoiningOverIpxNeedsASelectedGame) {
  connectstate.transport = COMM_IPX;
  connectstate.flags = CONNECT_LEAGUECLIENT;
  EXPECT_EQ(ConnectGo(), CONNECT_NEXT_NONE);
  connectstate.flags = CONNECT_HEADTOHEAD;
  EXPECT_EQ(ConnectGo(), CONNECT_NEXT_NONE);
  EXPECT_EQ(messages, (std::vector<int32_t>{924, 925}));
}

TEST_F(ConnectGoTest, NoTransportChosenDoesNothing) {
  connectstate.flags = CONNECT_HEADTOHEAD;
  EXPECT_EQ(ConnectGo(), CONNECT_NEXT_NONE);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConnectGoTest, ModemRefusals) {
  // No modem list at all.
  EXPECT_EQ(ConnectModem(0, COMM_KIND_GAME), 1);
  EXPECT_EQ(messages, std::vector<int32_t>{920});
}

TEST_F(ConnectGoTest, RetriesGiveUpAfterTheEighteenth) {
  NetConnection first;
  NetConnection second;
  commstate.current = &first;
  ConnectInstallCallbacks(0);
  // The loop makes 17 calls, each answered with 120; the eighteenth call, below it, gets 0.
  for (int32_t i = 1; i < 18; ++i) EXPECT_EQ(ConnectRetryCount(&first.link), 120) << "retry " << i;
  EXPECT_EQ(ConnectRetryCount(&first.link), 0);
  EXPECT_EQ(ConnectRetryCount(&first.link), 0) << "a spent connection stays spent";
  // The next connection counts afresh; the old link, still closing, gets
  // nothing and takes nothing from it.
  commstate.current = &second;
  ConnectInstallCallbacks(0);
  EXPECT_EQ(ConnectRetryCount(&first.link), 0);
  EXPECT_EQ(ConnectRetryCount(nullptr), 0);
  // The refused calls for the old link and for null must not be charged to the new connection,
  // which still gets its full 17 answers before the 0.
  for (int32_t i = 1; i < 18; ++i) EXPECT_EQ(ConnectRetryCount(&second.link), 120) << "retry " << i;
  EXPECT_EQ(ConnectRetryCount(&second.link), 0);
  // Both connections are locals of this test, so the global pointer must be cleared before they go
  // out of scope; TearDown resets the network state after that.
  commstate.current = nullptr;
}

// ---- a point-to-point connection against a scripted peer ----------------------------------------------

std::vector<std::vector<uint8_t>> peer_got;
// Keeps a copy of each payload, so that a test can compare whole packets after the link has moved
// on.
int32_t peer_receive(NetLink*, const uint8_t* payload, int32_t length) {
  peer_got.emplace_back(payload, payload + length);
  return 1;
}

// A system task receives just two integers, so the link and the device pair to open reach
// open_peer through these globals.
NetLink* pending = nullptr;
LossyPair* pending_pair = nullptr;
int32_t open_peer(int32_t, int32_t) {
  delsystemtask(open_peer);
  openlink(pending, &pktlinkops, lossydevice(pending_pair), 64, 5);
  return 0;
}

std::vector<uint8_t> peer_packet;
NetLink* peer_link = nullptr;
// Removes itself before sending, so each addsystemtask yields one packet, even if the send were to
// run tasks. The packet and link come from the globals above, which must stay unchanged until the
// task has run.
int32_t peer_sends(int32_t, int32_t) {
  delsystemtask(peer_sends);
  linksend(peer_link, peer_packet.data(), static_cast<int32_t>(peer_packet.size()));
  return 0;
}

// Builds the packet with the same ids that PointLink's SetUp gives our side. The ids are shared
// state of the comm code, so calling this in the middle of a test leaves them at the values they
// already had.
std::vector<uint8_t> handshake(uint8_t phase, uint8_t role) {
  uint8_t p[COMM_HANDSHAKESIZE];
  comm_sethandshakeids(0x0304, 0x0506, 2, 1);
  comm_buildhandshake(p, phase, role);
  return {p, p + COMM_HANDSHAKESIZE};
}

class PointLink : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    initkeyboard();
    setkeyqueuesize(16);
    comm_reset();
    ConnectResetState();
    ConnectSetMessageHook(record);
    messages.clear();
    ASSERT_EQ(comm_pickprotocol(COMM_CABLE), 0);
    comm_sethandshakeids(0x0304, 0x0506, 2, 1);
    comm_sethandshakelimit(240);
    ConnectInstallCallbacks(0);
    pair = lossycreate(LossyConfig{});
    // The calling end gets the real handlers under test, and the peer's end the recording one.
    // They are set before either link opens, so that no packet or close can arrive without a
    // handler.
    conn.link.receive = ConnectReceive;
    conn.link.closed = ConnectLinkClosed;
    peer.receive = peer_receive;
    lossyattach(pair, 0, &conn.link);
    lossyattach(pair, 1, &peer);
    pending = &peer;
    pending_pair = pair;
    // Registered before the calling end opens, so the peer's end can open from a task while
    // openlink is at work on this one.
    addsystemtask(open_peer, 1, 0);
    ASSERT_EQ(openlink(&conn.link, &pktlinkops, lossydevice(pair), 64, 5), 1);
    peer_link = &peer;
    peer_got.clear();
    commstate.current = &conn;
    commstate.role = 0;
  }
  // The current connection is cleared first, so a close reported during linkexit finds none. The
  // links use the devices of the pair, so linkexit must come before lossydestroy, and the memory
  // manager goes last.
  void TearDown() override {
    delsystemtask(ConnectAnswerTask);
    commstate.current = nullptr;
    linkexit();
    ConnectResetState();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    lossydestroy(pair);
    comm_reset();
    restorememman();
  }

  // Runs the calling side's handshake with the peer answering first.
  int32_t connect(uint8_t peerphase, int32_t ourphase) {
    // The peer's packet carries role 1 against our role 0. It is scheduled before comm_handshake,
    // which does not return until the handshake has ended, so nothing could be sent afterwards.
    // The task is removed again in case the handshake ended before it ran.
    peer_packet = handshake(peerphase, 1);
    addsystemtask(peer_sends, 5, 5);
    const int32_t result = comm_handshake(COMM_CABLE, 0, ourphase, &conn);
    delsystemtask(peer_sends);
    return result;
  }
  void peer_send(std::vector<uint8_t> packet) {
    peer_packet = std::move(packet);
    addsystemtask(peer_sends, 1, 1);
    // Steps the clock far enough for the task to send and for the packet to be delivered and
    // handled, so the caller can check the result at once.
    waittickstasks(20);
  }

  LossyPair* pair = nullptr;
  NetConnection conn;
  NetLink peer;
};

TEST_F(PointLink, PacketsBeforeTheHandshakeEndsGoToTheHandshake) {
  EXPECT_EQ(connect(2, 2), 0);
  EXPECT_EQ(comm_handshakestate(), 1);
}

TEST_F(PointLink, TheNamePacketAfterTheHandshakeNamesTheConnection) {
  ASSERT_EQ(connect(0, 0), 0);
  peer_send({'#', 'B', 'o', 'b', '$'});
  EXPECT_STREQ(conn.playername, "Bob");
  peer_send({'#', 'E', 'v', 'e'});  // never ended: nothing stored
  EXPECT_STREQ(conn.playername, "Bob");
}

TEST_F(PointLink, ALateHandshakeIsAnsweredWithThePeersPhase) {
  ASSERT_EQ(connect(1, 1), 0);
  // Lets our own handshake packet reach the peer before its record is cleared; otherwise it could
  // be mistaken for the answer checked below.
  waittickstasks(10);
  peer_got.clear();
  addsystemtask(ConnectAnswerTask, 1, 1);
  // The peer missed our packet and sends its own again, in its phase 1.
  peer_send(handshake(1, 1));
  // The receive handler leaves the phase to answer pending and ConnectAnswerTask sends the reply,
  // so -1 means that nothing is waiting any more.
  EXPECT_EQ(ConnectAnswerPending(), -1) << "answered";
  ASSERT_FALSE(peer_got.empty());
  EXPECT_EQ(peer_got.back(), handshake(1, 0)) << "our packet with the peer's phase and our role";
}

TEST_F(PointLink, AMalformedLateHandshakeIsNotAnswered) {
  ASSERT_EQ(connect(0, 0), 0);
  waittickstasks(10);
  peer_got.clear();
  // The answer task runs here too, so a malformed packet that was wrongly accepted would show up
  // as a reply in peer_got.
  addsystemtask(ConnectAnswerTask, 1, 1);
  peer_send({64, 7, 1, 0, 0, 0, 0, 0, 0});  // phase outside 0..2
  peer_send({64, 1, 1});                    // short
  EXPECT_EQ(ConnectAnswerPending(), -1);
  EXPECT_TRUE(peer_got.empty());
}

TEST_F(PointLink, ALinkClosedDuringTheHandshakeEndsItRefused) {
  // A handshake waiting for its peer: the link closes under it.
  peer_packet = {};
  comm_status();
  // A local struct with a static function gives a plain function pointer that the task can also
  // use to remove itself. It calls the closed handler directly, so the link itself stays open for
  // TearDown.
  struct Closer {
    static int32_t task(int32_t, int32_t) {
      delsystemtask(task);
      ConnectLinkClosed(nullptr);
      return 0;
    }
  };
  addsystemtask(Closer::task, 10, 10);
  // No peer packet is scheduled, so the close is what ends the wait. The result is 1 where a
  // completed handshake gives 0, and the status tells the refusal apart from other failures.
  EXPECT_EQ(comm_handshake(COMM_CABLE, 0, 0, &conn), 1);
  EXPECT_EQ(comm_status(), COMM_STATUS_REFUSED);
}

}  // namespace
