// The TCP stream link over loopback. The far end is a second process (made
// with fork before it uses anything but plain socket calls) or, for the
// calling side, a second endpoint of this process. Waits are bounded by a
// long limit and end as soon as the awaited thing has happened.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/netlink.h"
#include "net/tcp.h"
#include "platform/clock.h"
#include "platform/tcp.h"

namespace {

using Frame = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

std::mutex got_mu;
std::vector<Frame> got;
std::vector<NetLink*> got_by;  // the link that took each frame
std::atomic<int> offers{0};
std::atomic<int> closed_calls{0};
std::atomic<bool> refuse_every_other{false};

int32_t take(NetLink* link, const uint8_t* payload, int32_t length) {
  const int n = ++offers;
  if (refuse_every_other.load() && n % 2 == 1) return 0;
  std::lock_guard lock(got_mu);
  got.emplace_back(payload, payload + length);
  got_by.push_back(link);
  return 1;
}

void count_closed(NetLink*) { ++closed_calls; }

// Gives up a wait for a caller after a long limit, or once the test has
// failed and is leaving, so a broken far end fails the test instead of
// hanging it.
Clock::time_point give_up_at;
std::atomic<bool> leaving{false};
int32_t give_up(NetLink*) { return leaving.load() || Clock::now() > give_up_at ? 1 : 0; }

// Scope guards: a failing assertion leaves the test through them, so no
// socket, link or thread outlives it.
struct LinkGuard {
  NetLink* link;
  ~LinkGuard() { linkclose(link); }
};
struct EndpointGuard {
  NetEndpoint* endpoint;
  ~EndpointGuard() {
    if (endpoint != nullptr) tcpclose(endpoint);
  }
};
// Declared after the thread it guards: tells the thread's waits to give up
// before the thread is joined.
struct LeaveGuard {
  ~LeaveGuard() { leaving = true; }
};

size_t got_count() {
  std::lock_guard lock(got_mu);
  return got.size();
}

bool wait_for(const std::function<bool()>& done) {
  const auto limit = Clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Frame frame_for(int i) {
  Frame f(static_cast<size_t>(i % 63));
  for (size_t k = 0; k < f.size(); ++k) f[k] = static_cast<uint8_t>(i * 7 + static_cast<int>(k));
  return f;
}

// ---- the far end: plain socket calls only ----------------------------------------

int child_connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(2);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void child_write(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    const ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n <= 0) _exit(3);
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Echoes every byte it reads back in its own send, until the peer closes.
[[noreturn]] void child_echo_bytewise(uint16_t port) {
  const int fd = child_connect(port);
  uint8_t b;
  while (recv(fd, &b, 1, 0) == 1) child_write(fd, &b, 1);
  close(fd);
  _exit(0);
}

// Sends the given bytes, then waits until the peer closes.
// Nothing here allocates: the parent's other threads may have held the
// allocator's lock when the process was copied.
[[noreturn]] void child_send_then_linger(uint16_t port, const uint8_t* bytes, size_t length, bool close_at_once) {
  const int fd = child_connect(port);
  child_write(fd, bytes, length);
  if (!close_at_once) {
    uint8_t b;
    while (recv(fd, &b, 1, 0) > 0) {
    }
  }
  close(fd);
  _exit(0);
}

pid_t spawn(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(1);
  }
  return pid;
}

int reap(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- fixture ---------------------------------------------------------------------------

class TcpLink : public ::testing::Test {
 protected:
  void SetUp() override {
    got.clear();
    got_by.clear();
    leaving = false;
    offers = 0;
    closed_calls = 0;
    refuse_every_other = false;
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::real);
    inittimer(120);
    linkinit();
    plat::tcp_set_config({0x7F000001, 20000});
    ASSERT_GT(tcpinit(), 0);
    endpoint = tcpopen(0, nullptr);
    ASSERT_NE(endpoint, nullptr);
    NetAddress own{};
    ASSERT_EQ(tcplocaladdress(endpoint, &own), 1);
    port = tcpaddrport(own);
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    linkexit();
    if (endpoint != nullptr) {
      EXPECT_EQ(tcpclose(endpoint), 1);
    }
    tcpshutdown();
    stoptimer();
    plat::clock_shutdown();
    restorememman();
  }
  // A peer that closes at once may already have closed the link by the
  // time openlink returns, so only a peer that stays checks the state.
  void answer(NetLink& link, bool peerstays = true) {
    link.receive = take;
    link.closed = count_closed;
    link.aborttest = give_up;
    give_up_at = Clock::now() + std::chrono::seconds(60);
    ASSERT_EQ(openlink(&link, &tcplinkops, endpoint, 64, 0), 1);
    if (peerstays) {
      ASSERT_EQ(link.state.load(), 1);
    }
  }
  NetEndpoint* endpoint = nullptr;
  uint16_t port = 0;
};

TEST_F(TcpLink, ThousandFramesCrossBothWaysWholeAndInOrderThroughAByteWiseEcho) {
  const uint16_t p = port;
  const pid_t child = spawn([p] { child_echo_bytewise(p); });
  NetLink link;
  LinkGuard guard{&link};
  answer(link);
  constexpr int kCount = 1000;
  int sent = 0;
  ASSERT_TRUE(wait_for([&] {
    while (sent < kCount) {
      const Frame f = frame_for(sent);
      if (linksend(&link, f.data(), static_cast<int32_t>(f.size())) == 0) break;
      ++sent;
    }
    return got_count() == kCount;
  }));
  {
    std::lock_guard lock(got_mu);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], frame_for(i)) << "frame " << i;
  }
  EXPECT_EQ(closed_calls.load(), 0);
  EXPECT_EQ(linkclose(&link), 1);
  EXPECT_EQ(link.datablock, nullptr);
  EXPECT_EQ(reap(child), 0);
}

TEST_F(TcpLink, ARefusedFrameIsOfferedAgainAndNothingIsLost) {
  refuse_every_other = true;
  std::vector<uint8_t> bytes;
  for (int i = 1; i <= 5; ++i) {
    bytes.push_back(0);
    bytes.push_back(static_cast<uint8_t>(i));
    for (int k = 0; k < i; ++k) bytes.push_back(static_cast<uint8_t>(i));
  }
  const uint16_t p = port;
  const uint8_t* data = bytes.data();
  const size_t n = bytes.size();
  const pid_t child = spawn([p, data, n] { child_send_then_linger(p, data, n, false); });
  NetLink link;
  LinkGuard guard{&link};
  answer(link);
  ASSERT_TRUE(wait_for([] { return got_count() == 5; }));
  EXPECT_EQ(offers.load(), 10);
  {
    std::lock_guard lock(got_mu);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(got[static_cast<size_t>(i - 1)], Frame(static_cast<size_t>(i), static_cast<uint8_t>(i)));
  }
  EXPECT_EQ(linkclose(&link), 1);
  EXPECT_EQ(reap(child), 0);
}

struct CloseCase {
  const char* name;
  std::vector<uint8_t> bytes;  // what the peer sends before it closes or stalls
  bool peer_closes;
  size_t frames;               // frames delivered before the link closes
};

class TcpLinkCloses : public TcpLink, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(TcpLinkCloses, TheLinkClosesWithItsCallback) {
  const CloseCase& c = GetParam();
  const uint16_t p = port;
  const uint8_t* data = c.bytes.data();
  const size_t n = c.bytes.size();
  const bool closes = c.peer_closes;
  const pid_t child = spawn([p, data, n, closes] { child_send_then_linger(p, data, n, closes); });
  NetLink link;
  LinkGuard guard{&link};
  answer(link, false);
  ASSERT_TRUE(wait_for([] { return closed_calls.load() == 1; }));
  EXPECT_EQ(link.state.load(), 0);
  EXPECT_EQ(got_count(), c.frames);
  EXPECT_EQ(linkclose(&link), 1);
  EXPECT_EQ(linkclose(&link), 0);
  EXPECT_EQ(reap(child), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TcpLinkCloses,
    ::testing::Values(CloseCase{"PeerCloses", {0, 1, 9}, true, 1},
                      CloseCase{"PeerClosesMidFrame", {0, 1, 9, 0, 5, 1}, true, 1},
                      // Longer than the largest frame we take: a broken or hostile peer.
                      CloseCase{"OversizeLength", {0, 1, 9, 0x04, 0x01}, false, 1},
                      CloseCase{"LargestLength", {0xFF, 0xFF}, false, 0}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The local and peer addresses of a connected socket.
struct Ends {
  uint32_t ip = 0;
  uint16_t port = 0;
  uint32_t peerip = 0;
  uint16_t peerport = 0;
};
Ends ends_of(int fd) {
  Ends r;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    r.ip = ntohl(a.sin_addr.s_addr);
    r.port = ntohs(a.sin_port);
  }
  len = sizeof a;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    r.peerip = ntohl(a.sin_addr.s_addr);
    r.peerport = ntohs(a.sin_port);
  }
  return r;
}

// Both links hold the two ends of one connection, and a frame crosses it
// each way to the link at the other end.
void expect_joined(NetLink& a, NetLink& b) {
  const Ends ea = ends_of(a.peer.devicestate);
  const Ends eb = ends_of(b.peer.devicestate);
  EXPECT_EQ(ea.port, eb.peerport);
  EXPECT_EQ(ea.peerport, eb.port);
  EXPECT_NE(ea.port, 0);
  const Frame one{1, 2, 3};
  const Frame two{4, 5};
  ASSERT_EQ(linksend(&a, one.data(), 3), 1);
  ASSERT_TRUE(wait_for([] { return got_count() == 1 || closed_calls.load() != 0; }));
  ASSERT_EQ(linksend(&b, two.data(), 2), 1);
  ASSERT_TRUE(wait_for([] { return got_count() == 2 || closed_calls.load() != 0; }));
  EXPECT_EQ(closed_calls.load(), 0);
  std::lock_guard lock(got_mu);
  EXPECT_EQ(got, (std::vector<Frame>{one, two}));
  EXPECT_EQ(got_by, (std::vector<NetLink*>{&b, &a}));
}

void prepare(NetLink& link) {
  link.receive = take;
  link.closed = count_closed;
  link.aborttest = give_up;
}

std::atomic<int32_t> answer_result{-1};

// The answering link waits on a second thread while the calling link
// connects on this one, so either may reach the open-link list first.
TEST_F(TcpLink, ACallingLinkConnectsToAListeningEndpoint) {
  EndpointGuard other{tcpopen(0, nullptr)};
  ASSERT_NE(other.endpoint, nullptr);
  give_up_at = Clock::now() + std::chrono::seconds(60);
  NetLink answering;
  NetLink calling;
  LinkGuard answering_guard{&answering};
  LinkGuard calling_guard{&calling};
  prepare(answering);
  prepare(calling);
  calling.peer.address = tcpaddress(0x7F000001, port);
  answer_result = -1;
  NetEndpoint* listening = endpoint;
  std::jthread t([listening, &answering] { answer_result = openlink(&answering, &tcplinkops, listening, 64, 0); });
  LeaveGuard leave;
  ASSERT_EQ(openlink(&calling, &tcplinkops, other.endpoint, 64, 0), 1);
  t.join();
  ASSERT_EQ(answer_result.load(), 1);
  expect_joined(calling, answering);
}

// The thread that serves the links must find each on the open-link list,
// whatever order the links were opened in and wherever they lie in memory.
// Opened one after the other: the call completes in the listener's backlog
// and the answering link then claims it.
class TcpLinkOrder : public TcpLink, public ::testing::WithParamInterface<int> {};

TEST_P(TcpLinkOrder, LinksOpenedInEitherOrderAreBothServed) {
  EndpointGuard other{tcpopen(0, nullptr)};
  ASSERT_NE(other.endpoint, nullptr);
  give_up_at = Clock::now() + std::chrono::seconds(60);
  NetLink links[2];
  LinkGuard guards[2] = {{&links[0]}, {&links[1]}};
  NetLink& calling = links[GetParam()];
  NetLink& answering = links[1 - GetParam()];
  prepare(calling);
  prepare(answering);
  calling.peer.address = tcpaddress(0x7F000001, port);
  ASSERT_EQ(openlink(&calling, &tcplinkops, other.endpoint, 64, 0), 1);
  ASSERT_EQ(openlink(&answering, &tcplinkops, endpoint, 64, 0), 1);
  expect_joined(calling, answering);
}

INSTANTIATE_TEST_SUITE_P(Memory, TcpLinkOrder, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "CallerBelowAnswerer" : "CallerAboveAnswerer");
                         });

// Both ends call each other at the same moment. Calls go out from the
// listening ports, so only one connection can exist between the two: each
// end ends with one link, and both links are the two ends of it.
TEST_F(TcpLink, TwoEndsCallingEachOtherShareOneConnection) {
  EndpointGuard other{tcpopen(0, nullptr)};
  ASSERT_NE(other.endpoint, nullptr);
  NetAddress otheraddr{};
  ASSERT_EQ(tcplocaladdress(other.endpoint, &otheraddr), 1);
  give_up_at = Clock::now() + std::chrono::seconds(60);
  NetLink here;
  NetLink there;
  LinkGuard here_guard{&here};
  LinkGuard there_guard{&there};
  prepare(here);
  prepare(there);
  here.peer.address = otheraddr;
  there.peer.address = tcpaddress(0x7F000001, port);
  answer_result = -1;
  NetEndpoint* far = other.endpoint;
  std::jthread t([far, &there] { answer_result = openlink(&there, &tcplinkops, far, 64, 0); });
  LeaveGuard leave;
  ASSERT_EQ(openlink(&here, &tcplinkops, endpoint, 64, 0), 1);
  t.join();
  ASSERT_EQ(answer_result.load(), 1);
  expect_joined(here, there);
}

int32_t abort_after_a_few_turns(NetLink*) {
  static int turns = 0;
  return ++turns % 20 == 0 ? 1 : 0;
}

TEST_F(TcpLink, ACallNobodyAnswersEndsWithTheAbortTestAndFreesTheBlock) {
  // A port that was just free: nobody listens there.
  const int fd = plat::tcp_listen(0x7F000001, 0);
  uint32_t ip = 0;
  uint16_t deadport = 0;
  ASSERT_TRUE(plat::tcp_local(fd, ip, deadport));
  plat::tcp_close(fd);
  NetLink calling;
  LinkGuard guard{&calling};
  calling.aborttest = abort_after_a_few_turns;
  calling.peer.address = tcpaddress(0x7F000001, deadport);
  EXPECT_EQ(openlink(&calling, &tcplinkops, endpoint, 64, 0), 0);
  EXPECT_EQ(calling.datablock, nullptr);
  EXPECT_EQ(calling.state.load(), 0);
}

TEST(TcpAddress, HoldsFamilyPortAndAddressAndComparesSixteenBytes) {
  const NetAddress a = tcpaddress(0x7F000001, 20000);
  const uint8_t want[20] = {2, 0, 0x4E, 0x20, 127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(a.bytes, want, 20), 0);
  NetAddress b = a;
  b.bytes[19] = 1;  // beyond the 16 compared bytes
  EXPECT_EQ(tcpcompare(nullptr, &a, &b), 1);
  b.bytes[3] = 0x21;
  EXPECT_EQ(tcpcompare(nullptr, &a, &b), 0);
  NetAddress r{};
  EXPECT_EQ(tcpresolve(nullptr, "127.0.0.1", 20000, &r), 1);
  EXPECT_EQ(tcpcompare(nullptr, &a, &r), 1);
  EXPECT_EQ(tcpresolve(nullptr, "", 20000, &r), 0);
}

TEST(TcpLinkSize, ANullLinkAsksForMaxPayloadPlusSixteen) {
  EXPECT_EQ(tcplinkopen(nullptr, nullptr, 100, 0), 116);
  EXPECT_EQ(tcplinkopen(nullptr, nullptr, -1, 0), 0);
}

}  // namespace
