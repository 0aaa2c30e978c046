/*
 * Tests service discovery from the bytes of a single entry up to a search between processes. A
 * query sets the name an endpoint looks for; a reply carrying that name makes the endpoint send
 * "srv" to the address in the entry, and a host answers with "dec". The parser and advertiser
 * tests run in one process, with raw sockets catching what is sent. The Discovery tests fork
 * hosts, wait until each reports that it advertises, and stop them by closing a control pipe.
 */
#include "net/sap.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "cmn/bytes.h"
#include "net/ipx.h"
#include "udp_fixture.h"

namespace {

using udptest::UdpFixture;

// The game identifier {37355B40-BD63-11D0-A658-00609703D530} in GUID layout.
constexpr NetGuid kGame = {{0x40, 0x5B, 0x35, 0x37, 0x63, 0xBD, 0xD0, 0x11, 0xA6, 0x58, 0x00, 0x60, 0x97, 0x03, 0xD5, 0x30}};

// The buffer holds 42 characters and the terminator: the prefix and four groups of eight digits,
// each group after a dot.
std::string game_name() {
  char name[43];
  makegamename(&kGame, name);
  return name;
}

// The first three fields of the identifier are stored low byte first, so 40 5B 35 37 prints as
// 37355b40 and 63 BD D0 11 as bd6311d0. The last eight bytes print in the order they are stored.
TEST(GameName, FormatsTheIdentifierIn42Characters) {
  EXPECT_EQ(game_name(), "KVGAME.37355b40.bd6311d0.a6580060.9703d530");
  EXPECT_EQ(game_name().size(), 42u);
}

// Offsets in an entry: 0 the packet kind (2, a reply), 2 the server type, 4 the name in 48 bytes,
// 52 the address in 12 bytes, 64 the hop count. The numbers are big-endian.
TEST(SapEntry, HoldsTypeNameAddressAndHops) {
  uint8_t entry[SAP_ENTRYSIZE];
  NetAddress own = ipxaddress(0x7F000001, 4321);
  sapbuildentry(entry, "KVGAME.x", &own, 16);
  EXPECT_EQ(getmbe(entry, 2), 2u);
  EXPECT_EQ(getmbe(entry + 2, 2), SAP_SERVERTYPE);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry + 4)), "KVGAME.x");
  EXPECT_EQ(std::memcmp(entry + 52, own.bytes, 12), 0);
  EXPECT_EQ(getmbe(entry + 64, 2), 16u);
}

// ---- the reply parser ------------------------------------------------------------

std::vector<uint8_t> reply_entry(uint16_t type, const std::string& name, uint32_t ip, uint16_t port) {
  // Lays out an entry without the leading packet kind, so each offset is two lower than in a full
  // entry: type at 0, name at 2, address at 50, hops at 62. A short name is padded with zeros; one
  // of 48 bytes leaves no terminator.
  std::vector<uint8_t> e(SAP_REPLYENTRY, 0);
  putmbe(e.data(), type, 2);
  std::memcpy(e.data() + 2, name.data(), std::min<size_t>(name.size(), SAP_NAMELEN));
  NetAddress a = ipxaddress(ip, port);
  std::memcpy(e.data() + 2 + SAP_NAMELEN, a.bytes, 12);
  putmbe(e.data() + 62, 1, 2);
  return e;
}

struct ReplyCase {
  const char* name;
  // Builds the datagram for the wanted name and the catcher's port.
  std::vector<uint8_t> (*build)(const std::string& wanted, uint16_t catcher);
  bool fromsapport;
  // 1 means that the datagram was taken as a reply, even if no entry in it matched; 0 means that
  // it was rejected as a whole.
  int32_t result;
  bool srv;  // a "srv" reaches the catcher
};

std::vector<uint8_t> reply(std::initializer_list<std::vector<uint8_t>> entries) {
  // The two bytes are the big-endian packet kind 2, a reply. The entries follow with nothing
  // between them.
  std::vector<uint8_t> d = {0, 2};
  for (const auto& e : entries) d.insert(d.end(), e.begin(), e.end());
  return d;
}

const ReplyCase kReplies[] = {
    {"MatchingEntry", [](const std::string& w, uint16_t p) { return reply({reply_entry(SAP_SERVERTYPE, w, udptest::kLoopback, p)}); },
     true, 1, true},
    {"NotFromTheDiscoveryPort",
     [](const std::string& w, uint16_t p) { return reply({reply_entry(SAP_SERVERTYPE, w, udptest::kLoopback, p)}); }, false, 0,
     false},
    {"NotAReply",
     [](const std::string& w, uint16_t p) {
       auto d = reply({reply_entry(SAP_SERVERTYPE, w, udptest::kLoopback, p)});
       // Turns the kind from 2, a reply, into 1, a query.
       d[1] = 1;
       return d;
     },
     true, 0, false},
    {"ShorterThanTheType", [](const std::string&, uint16_t) { return std::vector<uint8_t>{0}; }, true, 0, false},
    {"OnlyTheType", [](const std::string&, uint16_t) { return std::vector<uint8_t>{0, 2}; }, true, 1, false},
    {"OtherServerType", [](const std::string& w, uint16_t p) { return reply({reply_entry(0x0004, w, udptest::kLoopback, p)}); },
     true, 1, false},
    {"CutEntryIsIgnored",
     [](const std::string& w, uint16_t p) {
       auto d = reply({reply_entry(SAP_SERVERTYPE, w, udptest::kLoopback, p)});
       // Leaves the entry one byte short. The datagram still counts as a reply, but the incomplete
       // entry must not be used.
       d.pop_back();
       return d;
     },
     true, 1, false},
    {"SecondEntryMatches",
     [](const std::string& w, uint16_t p) {
       // The first entry has another server type, so the parser has to step over it and read on.
       return reply({reply_entry(0x0004, w, udptest::kLoopback, p), reply_entry(SAP_SERVERTYPE, w, udptest::kLoopback, p)});
     },
     true, 1, true},
    {"OtherName",
     [](const std::string& w, uint16_t p) {
       std::string other = w;
       // Flips the lowest bit of the last character, '0' to '1' in the game name and 'K' to 'J' in
       // the long one, so a comparison that stops early would still match.
       other.back() ^= 1;
       return reply({reply_entry(SAP_SERVERTYPE, other, udptest::kLoopback, p)});
     },
     true, 1, false},
    {"NodeZeroMeansTheSender", [](const std::string& w, uint16_t p) { return reply({reply_entry(SAP_SERVERTYPE, w, 0, p)}); },
     true, 1, true},
};

// The bool chooses between the game name and a name that fills the whole field.
class Replies : public UdpFixture, public ::testing::WithParamInterface<std::tuple<ReplyCase, bool>> {};

TEST_P(Replies, AreParsedFromTheirLengthAlone) {
  const ReplyCase& c = std::get<0>(GetParam());
  // The long form fills all 48 name bytes: no terminator to stop a reader.
  const std::string wanted = std::get<1>(GetParam()) ? std::string(48, 'K') : game_name();
  NetEndpoint* e = endpoint();
  int catcher = raw();
  uint32_t ip = 0;
  uint16_t port = 0;
  ASSERT_TRUE(plat::udp_local(catcher, ip, port));
  ASSERT_EQ(ipxquery(e, wanted.c_str()), 1);
  std::vector<uint8_t> d = c.build(wanted, port);
  // Only a datagram from the discovery port is accepted, so the other cases come from an arbitrary
  // port instead. The address is also what an entry with node zero falls back on, while the port
  // is still taken from the entry.
  const NetAddress source = ipxaddress(udptest::kLoopback, c.fromsapport ? udptest::own_sap_port() : 1234);
  EXPECT_EQ(sapparsereply(e, &source, d.data(), static_cast<int32_t>(d.size())), c.result);
  // A marker sent after the parse: whatever the parse sent arrives first.
  const NetAddress to = ipxaddress(udptest::kLoopback, port);
  ASSERT_EQ(ipxsend(e, &to, nettag("end"), nullptr, 0), 1);
  std::vector<uint8_t> first = udptest::recv_raw(catcher);
  ASSERT_GE(first.size(), 4u);
  if (c.srv) {
    EXPECT_EQ(getmbe(first.data(), 4), nettag("srv"));
    // The body of "srv" is the wanted name with its terminator: 43 bytes for the game name, 49 for
    // the long one, which has no terminator in the entry itself.
    EXPECT_EQ(std::string(first.begin() + 4, first.end()), wanted + std::string(1, '\0'));
  } else {
    EXPECT_EQ(getmbe(first.data(), 4), nettag("end"));
  }
}

INSTANTIATE_TEST_SUITE_P(Sap, Replies, ::testing::Combine(::testing::ValuesIn(kReplies), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ReplyCase, bool>>& info) {
                           // Runs every case with both names. The suffix keeps the test names
                           // distinct, as gtest requires.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "FullLengthName" : "GameName");
                         });

TEST_F(UdpFixture, AnEndpointWithoutAQueryIgnoresEntries) {
  NetEndpoint* e = endpoint();
  int catcher = raw();
  const NetAddress to = address_of_raw(catcher);
  ipxendquery(e);
  const std::string name = game_name();
  // The name field is a fixed 48 bytes, so the 42 characters are padded with zeros.
  uint8_t raw48[48] = {};
  std::memcpy(raw48, name.data(), name.size());
  ipxsapentry(e, &to, raw48);
  ASSERT_EQ(ipxsend(e, &to, nettag("end"), nullptr, 0), 1);
  std::vector<uint8_t> first = udptest::recv_raw(catcher);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(getmbe(first.data(), 4), nettag("end"));
}

// ---- the advertiser ----------------------------------------------------------------

TEST_F(UdpFixture, AdvertisingTwiceKeepsOneAdvertiserAndStoppingTwiceIsHarmless) {
  NetEndpoint* e = endpoint();
  EXPECT_EQ(sapstop(), 1);
  ASSERT_EQ(ipxadvertise(e, game_name().c_str()), 1);
  EXPECT_EQ(sapadvertising(), 1);
  EXPECT_EQ(ipxadvertise(e, game_name().c_str()), 1);
  EXPECT_EQ(ipxstopadvertise(e), 1);
  EXPECT_EQ(sapadvertising(), 0);
  EXPECT_EQ(sapstop(), 1);
}

TEST_F(UdpFixture, AdvertisingFailsWhenTheDiscoveryPortIsTaken) {
  // The system picks a free port here, and the configuration is then pointed at it, so the
  // discovery port is certain to be in use when the advertiser wants it.
  int holder = plat::udp_open(0, 0, false);
  ASSERT_GE(holder, 0);
  raws.push_back(holder);
  uint32_t ip = 0;
  uint16_t port = 0;
  ASSERT_TRUE(plat::udp_local(holder, ip, port));
  plat::UdpConfig c = plat::udp_config();
  c.sap_port = port;
  plat::udp_set_config(c);
  NetEndpoint* e = endpoint();
  EXPECT_EQ(ipxadvertise(e, game_name().c_str()), 0);
  EXPECT_EQ(sapadvertising(), 0);
}

// Another process that hosts: it advertises the game name and answers every
// "srv" with a "dec" carrying the name, until its control pipe closes.
struct Host {
  // Negative once the host has been stopped, which lets stop be called again from TearDown.
  pid_t pid = -1;
  int control = -1;  // closing it stops the host
};

// Runs in the forked child and leaves through _exit, so the child neither returns into the test
// runner nor runs its exit handlers. It first closes the inherited descriptors: as long as it held
// the write end of its own control pipe, it would not notice the parent closing it.
[[noreturn]] void host_main(int control, int ready, const std::vector<int>& inherited) {
  for (int fd : inherited) ::close(fd);
  NetEndpoint* e = ipxopen(0, nullptr);
  char ok = e != nullptr && ipxadvertise(e, game_name().c_str()) == 1 ? 1 : 0;
  // The parent waits for this byte. It is sent only after the advertiser has started or failed, so
  // a query sent after start returns finds the host ready.
  if (::write(ready, &ok, 1) != 1 || ok == 0) _exit(1);
  ::close(ready);
  for (;;) {
    pollfd p[2] = {{control, POLLIN, 0}, {static_cast<IpxEndpoint*>(e)->socket, POLLIN, 0}};
    ::poll(p, 2, 1000);
    // Nothing is ever written to the control pipe; the hang-up after the parent closes its end is
    // the signal to stop.
    if (p[0].revents != 0) break;
    for (;;) {
      NetAddress from{};
      uint32_t tag = 0;
      char body[IPX_MAXBODY];
      int32_t n = ipxreceive(e, &from, &tag, body, sizeof body);
      // A zero tag means that no packet is waiting, so the host goes back to poll.
      if (tag == 0) break;
      if (tag == nettag("srv")) ipxsend(e, &from, nettag("dec"), body, n);
    }
  }
  ipxstopadvertise(e);
  ipxclose(e);
  _exit(0);
}

class Discovery : public UdpFixture {
 public:
  // Stops every host before the base fixture cleans up, including those a failed test left
  // running.
  void TearDown() override {
    for (Host& h : hosts) stop(h);
    UdpFixture::TearDown();
  }

  // Forks a host and returns once it advertises. The reference points into the vector of hosts, so
  // a further start may invalidate it.
  Host& start() {
    int control[2];
    int ready[2];
    EXPECT_EQ(::pipe(control), 0);
    EXPECT_EQ(::pipe(ready), 0);
    std::vector<int> inherited = raws;
    inherited.push_back(control[1]);
    inherited.push_back(ready[0]);
    // Other hosts' control pipes must close when the parent closes them.
    for (const Host& h : hosts) inherited.push_back(h.control);
    pid_t pid = ::fork();
    if (pid == 0) host_main(control[0], ready[1], inherited);
    ::close(control[0]);
    ::close(ready[1]);
    hosts.push_back(Host{pid, control[1]});
    char ok = 0;
    pollfd p{ready[0], POLLIN, 0};
    // Bounds the wait for the child. If the child dies before it writes, the closed pipe ends the
    // wait and the read returns 0.
    EXPECT_EQ(::poll(&p, 1, udptest::kLimitMs), 1);
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 1);
    ::close(ready[0]);
    return hosts.back();
  }

  // Stops a host and waits for it; true when it ended well.
  bool stop(Host& h) {
    if (h.pid < 0) return true;
    ::close(h.control);
    int status = 0;
    ::waitpid(h.pid, &status, 0);
    h.pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Queries and collects "dec" answers from distinct hosts until `want`.
  std::set<uint16_t> search(size_t want) {
    NetEndpoint* e = endpoint();
    // Hosts on one machine share an address and differ by port. The set counts a host once,
    // however often it answers.
    std::set<uint16_t> found;
    EXPECT_EQ(ipxquery(e, game_name().c_str()), 1);
    udptest::eventually([&] {
      // Both are set to values that are not expected, so a receive that failed to overwrite them
      // would not pass for an answer.
      NetAddress from = address_of(e);
      uint32_t tag = nettag("dat");
      char body[IPX_MAXBODY];
      int32_t n = ipxreceive(e, &from, &tag, body, sizeof body);
      if (tag == nettag("dec") && std::string(body, static_cast<size_t>(n)) == game_name() + std::string(1, '\0')) {
        found.insert(ipxaddrport(from));
      }
      return found.size() >= want;
    });
    ipxendquery(e);
    return found;
  }

  std::vector<Host> hosts;
};

TEST_F(Discovery, AQueryFindsTheHostOfAnotherProcess) {
  start();
  EXPECT_EQ(search(1).size(), 1u);
  EXPECT_TRUE(stop(hosts[0]));
}

// Both hosts use the same discovery port, so one query has to reach the two of them.
TEST_F(Discovery, TwoAdvertisersOnOneMachineBothAnswer) {
  start();
  start();
  EXPECT_EQ(search(2).size(), 2u);
}

// Queries of other kinds and types are not answered; a query for all types is.
TEST_F(Discovery, OnlyGeneralQueriesForTheGameOrAllTypesAreAnswered) {
  start();
  int first = raw();
  int second = raw();
  const plat::UdpConfig c = plat::udp_config();
  // Sends a raw query of four bytes: the kind, then the server type, both big-endian.
  auto query = [&](int fd, uint16_t kind, uint16_t type) {
    uint8_t q[4];
    putmbe(q, kind, 2);
    putmbe(q + 2, type, 2);
    ASSERT_EQ(plat::udp_send(fd, c.broadcast_ip, c.sap_port, q, 4), 4);
  };
  query(first, 3, SAP_SERVERTYPE);  // nearest-service query
  query(first, 1, 0x0004);          // another server type
  query(first, 1, SAP_SERVERTYPE);
  query(second, 1, SAP_ALLTYPES);
  // The advertiser answers in order: once the second socket has its answer,
  // every answer to the first has been sent.
  std::vector<uint8_t> answer = udptest::recv_raw(second);
  ASSERT_EQ(answer.size(), static_cast<size_t>(SAP_ENTRYSIZE));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.data() + 4)), game_name());
  EXPECT_EQ(getmbe(answer.data() + 64, 2), 1u);
  int answers = 0;
  for (;;) {
    uint32_t ip = 0;
    uint16_t port = 0;
    bool ipv4 = false;
    uint8_t buf[512];
    // A negative result means that nothing is queued any more. Exactly one answer is expected for
    // the three queries from this socket.
    if (plat::udp_recv(first, buf, sizeof buf, ip, port, ipv4) < 0) break;
    ++answers;
  }
  EXPECT_EQ(answers, 1);
}

TEST_F(Discovery, TheEntryIsBroadcastAtOnceAndWithdrawnAtTheEnd) {
  // Opened on the discovery port before the host starts, so that the very first broadcast is not
  // missed.
  int listener = raw(udptest::own_sap_port());
  Host& h = start();
  auto next_entry = [&] {
    for (;;) {
      std::vector<uint8_t> d = udptest::recv_raw(listener);
      // Skips datagrams of other sizes, such as queries. An empty one means that nothing came, and
      // the size check after the call then fails.
      if (d.empty() || d.size() == static_cast<size_t>(SAP_ENTRYSIZE)) return d;
    }
  };
  std::vector<uint8_t> first = next_entry();
  ASSERT_EQ(first.size(), static_cast<size_t>(SAP_ENTRYSIZE));
  EXPECT_EQ(getmbe(first.data() + 64, 2), 1u);
  ASSERT_TRUE(stop(h));
  std::vector<uint8_t> last = next_entry();
  ASSERT_EQ(last.size(), static_cast<size_t>(SAP_ENTRYSIZE));
  // Sixteen hops is how the protocol says that a service is gone. Only the hop count differs: the
  // first 64 bytes, up to the address, must be the same as in the opening broadcast.
  EXPECT_EQ(getmbe(last.data() + 64, 2), 16u);
  EXPECT_EQ(std::memcmp(first.data(), last.data(), 64), 0);
}

}  // namespace
