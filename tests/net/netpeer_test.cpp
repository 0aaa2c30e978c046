// Network tests between netpeer processes on loopback. Each test gives its
// peers ports of its own (derived from the process id and a counter), so
// tests running in parallel do not meet. The peers run on their own real
// clocks and bound every wait in their own ticks; the test reads their
// output until one long limit per peer, which only a hung peer reaches (a
// peer that hangs then fails the test in minutes instead of running into
// the test runner's time-out, and is killed).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_paths.h"
#include "cmn/bytes.h"
#include "fixtures/shared_data.h"
#include "fixtures/temp_dir.h"
#include "gui/gui_fixture.h"
#include "league/leaguefixture.h"
#include "league/leaguerecords.h"
#include "match/play_fixture.h"
#include "net/ipx.h"
#include "platform/udp.h"

extern char** environ;

namespace {

constexpr int kLimitMs = 240000;
// A host's lifetime and a peer's longest wait, in its own ticks (100
// seconds): long enough for peers started one after another on a busy
// machine. The tests end their hosts themselves (a wait file, or the kill
// when the test is done).
const char* const kPeerTicks = "12000";

uint16_t next_port(int k) {
  static int counter = 0;
  return static_cast<uint16_t>(30000 + (getpid() * 37 + (counter++) * 7 + k) % 25000);
}

// One netpeer process and the lines it printed.
class Peer {
 public:
  // limitms: how long the test waits for the peer's lines and end.
  explicit Peer(std::vector<std::string> args, int limitms = kLimitMs)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitms)) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string path = std::string(ZEBOR_BINARY_DIR) + "/netpeer";
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd_ = fds[0];
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // The first line starting with prefix (read on from where the last search
  // stopped); empty when the peer ended or the limit passed first.
  std::string line(const std::string& prefix) {
    for (;;) {
      while (next_ < lines_.size()) {
        const std::string& l = lines_[next_++];
        if (l.rfind(prefix, 0) == 0) return l;
      }
      if (!read_more()) return {};
    }
  }
  // Waits for the end of the process: its exit status (-1 when killed, or
  // killed here because it was still running at the limit).
  int finish() {
    while (read_more()) {
    }
    if (ms_left() <= 0) kill_now();
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return -1;
  }
  const std::vector<std::string>& lines() const { return lines_; }
  // Ends the process at once, as a crash or a pulled cable would.
  void kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int port() {
    const std::string l = line("port ");
    return l.empty() ? 0 : std::stoi(l.substr(5));
  }

 private:
  int ms_left() const {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count());
  }
  // Reads what the peer printed next; false at its end or at the limit.
  bool read_more() {
    const int ms = ms_left();
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || ms <= 0 || poll(&p, 1, ms) <= 0) return false;
    char buf[512];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    partial_.append(buf, static_cast<size_t>(n));
    for (size_t at; (at = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, at));
      partial_.erase(0, at + 1);
    }
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::chrono::steady_clock::time_point end_;
  std::string partial_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

struct Joiner {
  std::vector<std::string> args;
  const char* expect;
};

struct AdmitCase {
  const char* name;
  std::vector<std::string> host;
  std::vector<Joiner> joiners;
};

void PrintTo(const AdmitCase& c, std::ostream* os) { *os << c.name; }

class NetpeerAdmit : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(NetpeerAdmit, JoinersGetTheAnswersOfTheTable) {
  const AdmitCase& c = GetParam();
  const std::string sap = std::to_string(next_port(0));
  std::vector<std::string> hargs = {"host", "--ticks", kPeerTicks, "--sap", sap};
  hargs.insert(hargs.end(), c.host.begin(), c.host.end());
  Peer host(hargs);
  const int port = host.port();
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<Peer>> joiners;
  for (const Joiner& j : c.joiners) {
    std::vector<std::string> args = {"join", "--server", std::to_string(port), "--stay", kPeerTicks, "--sap", sap};
    args.insert(args.end(), j.args.begin(), j.args.end());
    joiners.push_back(std::make_unique<Peer>(args));
    EXPECT_EQ(joiners.back()->line("join "), std::string("join ") + j.expect) << "joiner " << joiners.size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetpeerAdmit,
    ::testing::Values(AdmitCase{"three_admitted_fourth_full",
                                {"--max", "4"},
                                {{{"--name", "a"}, "1"}, {{"--name", "b"}, "1"}, {{"--name", "c"}, "1"}, {{}, "-2"}}},
                      AdmitCase{"wrong_kind_name", {"--max", "4"}, {{{"--kind", "1"}, "-1"}}},
                      AdmitCase{"refusing_host", {"--max", "4", "--refuse"}, {{{}, "-3"}, {{}, "-3"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Netpeer, RefusedJoinerLeavesNoEntryBehind) {
  const std::string sap = std::to_string(next_port(0));
  const std::string end = ::testing::TempDir() + "/netpeer_end_" + std::to_string(getpid());
  std::remove(end.c_str());
  Peer host({"host", "--max", "4", "--refuse", "--ticks", kPeerTicks, "--waitfile", end, "--sap", sap});
  const int port = host.port();
  ASSERT_GT(port, 0);
  Peer j({"join", "--server", std::to_string(port), "--sap", sap});
  EXPECT_EQ(j.line("join "), "join -3");
  std::fclose(std::fopen(end.c_str(), "w"));
  EXPECT_EQ(host.finish(), 0);
  std::remove(end.c_str());
  for (const std::string& l : host.lines()) EXPECT_EQ(l.rfind("mask", 0), std::string::npos) << l;
}

TEST(Netpeer, SilentClientLeavesTheMaskAbout450TicksAfterItsLastMessage) {
  const std::string sap = std::to_string(next_port(0));
  Peer host({"host", "--max", "4", "--ticks", kPeerTicks, "--sap", sap});
  const int port = host.port();
  ASSERT_GT(port, 0);
  Peer j({"join", "--server", std::to_string(port), "--vanish", "--sap", sap});
  EXPECT_EQ(j.line("join "), "join 1");
  const std::string in = host.line("mask 1 ");
  const std::string out = host.line("mask 0 ");
  ASSERT_FALSE(in.empty());
  ASSERT_FALSE(out.empty()) << "the silent player is dropped";
  const int joined = std::stoi(in.substr(in.rfind(' ') + 1));
  const int dropped = std::stoi(out.substr(out.rfind(' ') + 1));
  // Its last message is the join, or an echo of the first keep-alive. The
  // service drops the entry on its timer thread; the host's main loop
  // prints the mask when it next looks, so on a busy machine either print
  // can come any number of ticks after the change it reports. The exact
  // 450 is pinned on the stepped clock (ServiceFixture in
  // netservice_test.cpp); here the drop must come neither at once nor
  // never, with room for a second and a half of scheduling on either side.
  EXPECT_GE(dropped - joined, 450 - 150);
  EXPECT_LE(dropped - joined, 450 + 101 + 150);
}

TEST(Netpeer, ListingEntriesZeroAndTwoReportsTheHostOneAndThree) {
  const std::string sap = std::to_string(next_port(0));
  const std::string dir = ::testing::TempDir();
  const std::string leave = dir + "/netpeer_leave_" + std::to_string(getpid());
  const std::string list = dir + "/netpeer_list_" + std::to_string(getpid());
  std::remove(leave.c_str());
  std::remove(list.c_str());
  Peer host({"host", "--max", "8", "--ticks", kPeerTicks, "--sap", sap});
  const std::string port = std::to_string(host.port());
  Peer lister({"join", "--server", port, "--name", "first", "--delay", "2500", "--waitfile", list, "--list", "--sap", sap});
  ASSERT_EQ(lister.line("join "), "join 1");
  Peer leaver({"join", "--server", port, "--name", "gone", "--delay", "2500", "--waitfile", leave, "--sap", sap});
  ASSERT_EQ(leaver.line("join "), "join 1");
  Peer third({"join", "--server", port, "--name", "third", "--stay", "2500", "--sap", sap});
  ASSERT_EQ(third.line("join "), "join 1");
  std::fclose(std::fopen(leave.c_str(), "w"));
  EXPECT_EQ(leaver.finish(), 0) << "entry 1 leaves before the listing";
  std::fclose(std::fopen(list.c_str(), "w"));
  EXPECT_EQ(lister.line("player "), "player 0 1 host");
  EXPECT_EQ(lister.line("player "), "player 1 0 first");
  EXPECT_EQ(lister.line("player "), "player 3 0 third");
  EXPECT_EQ(lister.line("listed "), "listed 1");
  std::remove(leave.c_str());
  std::remove(list.c_str());
}

TEST(Netpeer, ForgedByeFromAThirdAddressDoesNotDropAJoinedClient) {
  const std::string sap = std::to_string(next_port(0));
  Peer host({"host", "--max", "4", "--ticks", kPeerTicks, "--sap", sap});
  const int port = host.port();
  Peer j({"join", "--server", std::to_string(port), "--stay", "240", "--sap", sap});
  const int jport = j.port();
  ASSERT_EQ(j.line("join "), "join 1");
  int forger = plat::udp_open(0, 0, true);
  ASSERT_GE(forger, 0);
  uint8_t bye[4 + 24] = {};
  putmbe(bye, nettag("bye"), 4);
  const NetAddress server = ipxaddress(0x7F000001, static_cast<uint16_t>(port));
  std::memcpy(bye + 8, server.bytes, 20);
  uint8_t out[4] = {};
  putmbe(out, nettag("out"), 4);
  for (int i = 0; i < 3; ++i) {
    plat::udp_send(forger, 0x7F000001, static_cast<uint16_t>(jport), bye, sizeof bye);
    plat::udp_send(forger, 0x7F000001, static_cast<uint16_t>(jport), out, sizeof out);
  }
  plat::udp_close(forger);
  EXPECT_EQ(j.line("joined"), "joined");
  EXPECT_EQ(j.finish(), 0);
}

// The handshake between two processes over TCP.
struct TcpCase {
  const char* name;
  int answerphase;
  const char* answerids;
  int callphase;
  const char* callids;
  const char* answerline;  // prefix expected from the answering side
  const char* callline;
};

void PrintTo(const TcpCase& c, std::ostream* os) { *os << c.name; }

class NetpeerTcp : public ::testing::TestWithParam<TcpCase> {};

TEST_P(NetpeerTcp, HandshakeEndsAsTheTableSays) {
  const TcpCase& c = GetParam();
  const std::string p1 = std::to_string(next_port(1));
  const std::string p2 = std::to_string(next_port(2));
  // Both keep their connection until both have answered.
  const std::string answered = ::testing::TempDir() + "/netpeer_answered_" + std::to_string(getpid());
  std::remove(answered.c_str());
  Peer answer({"tcp", "--answer", "--listen", p1, "--phase", std::to_string(c.answerphase), "--ids", c.answerids,
               "--limit", kPeerTicks, "--waitfile", answered});
  ASSERT_GT(answer.port(), 0);
  Peer call({"tcp", "--call", p1, "--listen", p2, "--phase", std::to_string(c.callphase), "--ids", c.callids,
             "--limit", kPeerTicks, "--waitfile", answered});
  EXPECT_EQ(call.line("handshake "), c.callline);
  EXPECT_EQ(answer.line("handshake "), c.answerline);
  std::fclose(std::fopen(answered.c_str(), "w"));
  EXPECT_EQ(call.finish(), 0);
  EXPECT_EQ(answer.finish(), 0);
  std::remove(answered.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetpeerTcp,
    ::testing::Values(
        TcpCase{"agree_phase0", 0, "1,2,3,4", 0, "9,9,9,9", "handshake 0 status 0 slot 1", "handshake 0 status 0 slot 0"},
        TcpCase{"agree_phase2_same_ids", 2, "1,2,3,4", 2, "1,2,3,4", "handshake 0 status 0 slot 1",
                "handshake 0 status 0 slot 0"},
        TcpCase{"ids_differ_in_phase2", 2, "1,2,3,4", 2, "1,2,3,5", "handshake 1 status 0 slot -1",
                "handshake 1 status 9 slot -1"},
        TcpCase{"caller_in_phase1_answerer_in_0", 0, "1,2,3,4", 1, "1,2,3,4", "handshake 1 status 0 slot -1",
                "handshake 1 status 5 slot -1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lock-step between two processes over TCP: the answering side hosts the
// lobby and the server, both play scripted inputs; every frame both read is
// the same, so their running hashes agree at every checkpoint.
TEST(NetpeerLockstep, TwoProcessesReadTheSameFramesInTheSameOrder) {
  const std::string p1 = std::to_string(next_port(1));
  const std::string p2 = std::to_string(next_port(2));
  Peer host({"lockstep", "--answer", "--listen", p1, "--frames", "200", "--every", "50", "--seed", "11"});
  ASSERT_GT(host.port(), 0);
  Peer joiner({"lockstep", "--call", p1, "--listen", p2, "--frames", "200", "--every", "50", "--seed", "11"});
  EXPECT_EQ(host.line("lobby "), "lobby 0");
  EXPECT_EQ(joiner.line("lobby "), "lobby 0");
  EXPECT_EQ(host.line("player "), "player 13");
  EXPECT_EQ(joiner.line("player "), "player 1");
  for (int f = 50; f <= 200; f += 50) {
    const std::string prefix = "frame " + std::to_string(f) + " ";
    const std::string h = host.line(prefix);
    EXPECT_FALSE(h.empty()) << prefix;
    EXPECT_EQ(joiner.line(prefix), h);
  }
  const std::string done = host.line("done ");
  EXPECT_EQ(done.rfind("done 200 ", 0), 0u) << done;
  EXPECT_EQ(joiner.line("done "), done);
  EXPECT_EQ(host.line("users "), "users home 1 away 2");
  EXPECT_EQ(joiner.line("users "), "users home 1 away 2");
  EXPECT_EQ(joiner.finish(), 0);
  EXPECT_EQ(host.finish(), 0);
}

// A joiner that vanishes mid-match: the host keeps running frames, and once
// the joiner's inputs are missing from them its slot goes to the computer.
TEST(NetpeerLockstep, AJoinerKilledMidMatchLeavesItsSlotToTheComputer) {
  const std::string p1 = std::to_string(next_port(1));
  const std::string p2 = std::to_string(next_port(2));
  Peer host({"lockstep", "--answer", "--listen", p1, "--frames", "300", "--every", "50", "--seed", "5"});
  ASSERT_GT(host.port(), 0);
  Peer joiner({"lockstep", "--call", p1, "--listen", p2, "--frames", "300", "--every", "50", "--seed", "5"});
  const std::string h = host.line("frame 50 ");
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(joiner.line("frame 50 "), h);
  joiner.kill_now();
  const std::string done = host.line("done ");
  EXPECT_EQ(done.rfind("done 300 ", 0), 0u) << done;
  EXPECT_EQ(host.line("users "), "users home 1 away 0");
  EXPECT_EQ(host.finish(), 0);
}

// The front end's whole network path between two processes over TCP: the
// host's lobby creates the league game, the joiner checks it against its
// own league, merges its side and sends it back, both reach the network
// controller select screen, where the host takes a second slot; each sees
// the other's slots, both press start, the server starts the match, and
// both run the same lock-step frames. Each peer works on its own copy of
// the GUI data set.
TEST(NetpeerScreen, TwoFrontEndsMeetInTheLobbyChooseSlotsStartAndPlayTheSameFrames) {
  const std::filesystem::path& shared = guitest::guidata();
  testutil::TempDir dirs;
  const std::filesystem::path ha = dirs.path() / "host";
  const std::filesystem::path ja = dirs.path() / "joiner";
  ASSERT_TRUE(testutil::copy_data_set(shared, ha));
  ASSERT_TRUE(testutil::copy_data_set(shared, ja));
  const std::string p1 = std::to_string(next_port(1));
  const std::string p2 = std::to_string(next_port(2));
  Peer host({"screen", "--answer", "--listen", p1, "--data", ha.string(), "--frames", "200", "--every", "50",
             "--seed", "11"});
  ASSERT_GT(host.port(), 0);
  Peer joiner({"screen", "--call", p1, "--listen", p2, "--data", ja.string(), "--frames", "200", "--every", "50",
               "--seed", "11"});
  EXPECT_EQ(host.line("screen "), "screen open");
  EXPECT_EQ(joiner.line("screen "), "screen open");
  // Both hold the same controller part when the match starts: the host's
  // user on home slots 0 (keyboard) and 1 (mouse), the joiner's (machine 1)
  // on road slot 0.
  const std::string slots = "slots 1:0:13 1:1:13 0:0:0 0:0:0 0:0:0 0:0:0 1:0:1 0:0:0 0:0:0 0:0:0 0:0:0 0:0:0";
  EXPECT_EQ(host.line("slots "), slots);
  EXPECT_EQ(joiner.line("slots "), slots);
  EXPECT_EQ(host.line("start"), "start");
  EXPECT_EQ(joiner.line("start"), "start");
  for (int f = 50; f <= 200; f += 50) {
    const std::string prefix = "frame " + std::to_string(f) + " ";
    const std::string h = host.line(prefix);
    EXPECT_FALSE(h.empty()) << prefix;
    EXPECT_EQ(joiner.line(prefix), h);
  }
  const std::string done = host.line("done ");
  EXPECT_EQ(done.rfind("done 200 ", 0), 0u) << done;
  EXPECT_EQ(joiner.line("done "), done);
  EXPECT_EQ(joiner.finish(), 0);
  EXPECT_EQ(host.finish(), 0);
}

// Two game processes on one machine through the connection screen. Over
// TCP each keeps its ports in its own settings ("TCP Port" its own
// listening port, the joiner's "TCP Call Port" the host's), chooses TCP,
// host or join with the address typed, and presses Go. Over UDP the host
// opens the create view, names its game and presses Go (the connection pool
// hosts it); the joiner waits until the game shows in its found-games list
// (on the test's own discovery port), picks the row and presses Go. The
// lobby, the controller screen and the match follow as above.
struct ViaScreenCase {
  const char* name;
  bool udp;
};

void PrintTo(const ViaScreenCase& c, std::ostream* os) { *os << c.name; }

class NetpeerViaScreen : public ::testing::TestWithParam<ViaScreenCase> {};

TEST_P(NetpeerViaScreen, TwoGamesOnOneMachineConnectAndPlayTheSameFrames) {
  const bool udp = GetParam().udp;
  const std::filesystem::path& shared = guitest::guidata();
  testutil::TempDir dirs;
  const std::filesystem::path ha = dirs.path() / "host";
  const std::filesystem::path ja = dirs.path() / "joiner";
  ASSERT_TRUE(testutil::copy_data_set(shared, ha));
  ASSERT_TRUE(testutil::copy_data_set(shared, ja));
  const std::string sap = std::to_string(next_port(0));
  const std::string p1 = std::to_string(next_port(1));
  const std::string p2 = std::to_string(next_port(2));
  std::vector<std::string> hargs = {"screen", "--via-screen", "--answer", "--listen", p1, "--data", ha.string(),
                                    "--frames", "100", "--every", "50", "--seed", "11"};
  std::vector<std::string> jargs = {"screen", "--via-screen", "--call", p1, "--listen", p2, "--data", ja.string(),
                                    "--frames", "100", "--every", "50", "--seed", "11"};
  if (udp) {
    for (auto* args : {&hargs, &jargs}) args->insert(args->end(), {"--udp", "--sap", sap});
  }
  Peer host(hargs);
  EXPECT_EQ(host.line("transport "), "transport 2") << "TCP heads the ladder";
  ASSERT_GT(host.port(), 0);
  Peer joiner(jargs);
  if (udp) {
    EXPECT_EQ(joiner.line("found "), "found 1 Netpeer");
  }
  EXPECT_EQ(host.line("screen "), "screen open");
  EXPECT_EQ(joiner.line("screen "), "screen open");
  const std::string slots = "slots 1:0:13 1:1:13 0:0:0 0:0:0 0:0:0 0:0:0 1:0:1 0:0:0 0:0:0 0:0:0 0:0:0 0:0:0";
  EXPECT_EQ(host.line("slots "), slots);
  EXPECT_EQ(joiner.line("slots "), slots);
  for (int f = 50; f <= 100; f += 50) {
    const std::string prefix = "frame " + std::to_string(f) + " ";
    const std::string h = host.line(prefix);
    EXPECT_FALSE(h.empty()) << prefix;
    EXPECT_EQ(joiner.line(prefix), h);
  }
  const std::string done = host.line("done ");
  EXPECT_EQ(done.rfind("done 100 ", 0), 0u) << done;
  EXPECT_EQ(joiner.line("done "), done);
  EXPECT_EQ(joiner.finish(), 0);
  EXPECT_EQ(host.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, NetpeerViaScreen,
                         ::testing::Values(ViaScreenCase{"tcp", false}, ViaScreenCase{"udp", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file's bytes (empty when it cannot be read).
std::vector<uint8_t> filebytes(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// The bytes of one chunk of a netpeer dump (type, size, bytes, ...).
std::vector<uint8_t> dumpchunk(const std::vector<uint8_t>& dump, uint32_t type) {
  for (size_t at = 0; at + 8 <= dump.size();) {
    const uint32_t t = getmle(dump.data() + at, 4);
    const uint32_t size = getmle(dump.data() + at + 4, 4);
    if (at + 8 + size > dump.size()) break;
    if (t == type) return {dump.begin() + static_cast<long>(at + 8), dump.begin() + static_cast<long>(at + 8 + size)};
    at += 8 + size;
  }
  return {};
}

uint64_t fnv(const uint8_t* b, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
  return hash;
}

// The season (or with 'playoffs' a league of playoffs only, of 16 clubs,
// its first round under way) of the league tests: human teams 0 and 1 protected by
// passwords, byte 245 of team 0 set to 'spare' (0: the client's
// synchronisation takes the full path), in the commissioner's directory;
// the client's directory holds the base databases only. The league's
// number, 0 when the set-up failed.
int makeleague(const std::filesystem::path& commish, const std::vector<std::filesystem::path>& clients, uint8_t spare,
               void (*adjust)(db::LeagueHeader&) = nullptr, bool playoffs = false) {
  namespace fs = std::filesystem;
  leaguetest::LeagueFiles files;
  if (!(playoffs ? files.createPlayoffs(1) : files.createSeason())) return 0;
  db::LeagueHeader& h = *LHLoaded();
  h.team[0].flags = kLTHuman;
  std::strcpy(h.team[0].owner, "Ann");
  std::strcpy(h.team[0].password, "Ann2pass");
  h.team[0].spareFlag = spare;
  h.team[1].flags = kLTHuman;
  std::strcpy(h.team[1].owner, "Bob");
  std::strcpy(h.team[1].password, "Bob2pass");
  if (adjust != nullptr) adjust(h);
  if (DB_saveLeague() != DB_OK) return 0;
  fs::create_directories(commish / "game" / "DB");
  fs::create_directories(commish / "cd" / "DB");
  fs::copy(files.dir.dir(), commish / "game" / "DB", fs::copy_options::recursive);
  for (const fs::path& client : clients) {
    fs::create_directories(client / "game" / "DB");
    fs::create_directories(client / "cd" / "DB");
    for (const char* base : {"ZEBOR000.DBF", "ZEBOR001.DBF"})
      fs::copy_file(fs::path(files.dir.dir()) / base, client / "game" / "DB" / base);
  }
  return files.number;
}

// The dumps' type of the processed-games bitmaps (netpeer's writedump).
constexpr uint32_t kDumpProcessed = 0xFFFF0001u;

// What a client process prints from its check-out to its end, checked
// against the commissioner's: the slot checked out with the password (the
// commissioner's challenge answered), a computer opponent checked out with
// it and a human one not; the played game uploaded and checked in; the
// synchronisation storing 'blocks' blocks; then both hold the played
// record, and the same game records, statistics, team records and
// processed bitmaps, byte for byte.
void checkplayedandsynchronised(Peer& server, Peer& peer, const std::filesystem::path& commishdump,
                                const std::filesystem::path& clientdump, int blocks,
                                uint32_t gamechunk = db::kChunkSeasonGames) {
  int slot = -1, flags = -1, opponent = -1, opponentflags = -1;
  const std::string out = peer.line("checked out ");
  ASSERT_EQ(std::sscanf(out.c_str(), "checked out %d flags %d opponent %d flags %d", &slot, &flags, &opponent,
                        &opponentflags),
            4)
      << out << "\n" << peer.line("message ");
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(flags & (kLTHuman | kLTCheckedOut), kLTHuman | kLTCheckedOut);
  ASSERT_GE(opponent, 0);
  // A computer opponent is checked out with the team; a human one is not.
  EXPECT_EQ(opponentflags & kLTCheckedOut, (opponentflags & kLTHuman) ? 0 : kLTCheckedOut) << out;

  int index = -1;
  unsigned long long record = 0;
  const std::string played = peer.line("played game ");
  ASSERT_EQ(std::sscanf(played.c_str(), "played game %d record %llx", &index, &record), 2) << played;
  int upflags = -1, upstate = -1;
  const std::string uploaded = peer.line("uploaded ");
  ASSERT_EQ(std::sscanf(uploaded.c_str(), "uploaded flags %d state %d", &upflags, &upstate), 2) << uploaded;
  EXPECT_EQ(upflags & (kLTHuman | kLTCheckedOut), kLTHuman) << "checked in by the commissioner's answer";
  EXPECT_EQ(upstate, 0);
  EXPECT_EQ(peer.line("left "), "left 0") << "synchronised and left without the failure message";
  EXPECT_EQ(peer.line("synchronised "), "synchronised " + std::to_string(blocks));
  const std::string processed = peer.line("processed ");
  // Besides the played game, the computer games before the slot's next one,
  // simulated on the commissioner at check-in, count as processed there.
  int count = 0;
  EXPECT_EQ(std::sscanf(processed.c_str(), "processed %d", &count), 1) << processed;
  EXPECT_GT(count, 1) << processed;
  EXPECT_EQ(peer.finish(), 0);
  EXPECT_EQ(server.line("client gone"), "client gone");
  EXPECT_EQ(server.line("processed "), processed) << "the client holds every game the commissioner processed";
  EXPECT_EQ(server.finish(), 0);

  const std::vector<uint8_t> theirs = filebytes(commishdump);
  const std::vector<uint8_t> ours = filebytes(clientdump);
  const std::vector<uint8_t> games = dumpchunk(theirs, gamechunk);
  ASSERT_GE(games.size(), static_cast<size_t>(index + 1) * sizeof(db::SGD));
  EXPECT_EQ(fnv(games.data() + static_cast<size_t>(index) * sizeof(db::SGD), sizeof(db::SGD)), record)
      << "the commissioner stored the played record";
  EXPECT_FALSE(dumpchunk(theirs, db::kChunkSeasonStats).empty());
  EXPECT_FALSE(dumpchunk(theirs, db::kChunkTeamRecords).empty());
  EXPECT_EQ(dumpchunk(theirs, kDumpProcessed).size(), sizeof(db::LeagueHeader::processed));
  const uint32_t types[] = {db::kChunkSeasonGames, db::kChunkPlayoffGames, db::kChunkSeasonStats,
                            db::kChunkTeamRecords, kDumpProcessed};
  for (uint32_t type : types) {
    const std::vector<uint8_t> a = dumpchunk(ours, type);
    const std::vector<uint8_t> b = dumpchunk(theirs, type);
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    EXPECT_TRUE(a == b) << "chunk " << type << ": sizes " << a.size() << " and " << b.size() << ", first difference at "
                        << (differ.first - a.begin());
  }
}

// What a commissioner and a client process of one league need: the two
// installations holding the league (makeleague's variant), its number, two
// ports and the files each process dumps its league into.
struct LeagueProcesses {
  explicit LeagueProcesses(uint8_t variant, bool playoffs = false)
      : commish(dirs.path() / "commish"),
        client(dirs.path() / "client"),
        commishdump(dirs.path() / "commish.dump"),
        clientdump(dirs.path() / "client.dump"),
        league(makeleague(commish, {client}, variant, nullptr, playoffs)),
        p1(std::to_string(next_port(1))),
        p2(std::to_string(next_port(2))) {}
  testutil::TempDir dirs;
  std::filesystem::path commish, client, commishdump, clientdump;
  int league;
  std::string p1, p2;
};

// The network league between two processes over TCP: the commissioner
// holds a season whose human teams 0 and 1 are protected by passwords; the
// client downloads the league file (stored as a league of its own, not
// held there, team 1's password replaced by its marker and nowhere in the
// file), takes the settings and the schedule, which equal the
// commissioner's, checks out team 0 with its password (answered through the challenge),
// plays its first game here, uploads it, and synchronises as it
// disconnects, on the full path (nine blocks: the created players' records
// first). Afterwards both sides hold the same game records, statistics,
// team records and processed bitmaps.
TEST(NetpeerLeague, AClientDownloadsChecksOutUploadsAndSynchronisesWithACommissionerProcess) {
  const LeagueProcesses run(0);
  ASSERT_GT(run.league, 0);
  const std::filesystem::path &commish = run.commish, &client = run.client;
  const std::filesystem::path &commishdump = run.commishdump, &clientdump = run.clientdump;
  const int league = run.league;
  const std::string &p1 = run.p1, &p2 = run.p2;
  Peer server({"commish", "--answer", "--listen", p1, "--data", commish.string(), "--league", std::to_string(league),
               "--dump", commishdump.string()});
  const std::string held = server.line("league ");
  ASSERT_FALSE(held.empty());
  ASSERT_GT(server.port(), 0);
  Peer peer({"leagueclient", "--call", p1, "--listen", p2, "--data", client.string(), "--name", "Bob2pass", "--play",
             "0", "--password", "Ann2pass", "--dump", clientdump.string()});
  const std::string joined = peer.line("joined ");
  EXPECT_NE(joined.find(" held here 0 marker 1 password in file 0"), std::string::npos) << joined;
  EXPECT_EQ(peer.line("league "), held) << "the same seed and schedule";
  checkplayedandsynchronised(server, peer, commishdump, clientdump, 9);
}

// The commissioner's '*' and the short synchronisation across processes:
// once the client has the settings, the commissioner changes team 5's
// owner and broadcasts '*'; the client, which asks nothing by itself,
// takes the settings again and shows the new owner. Team 0's byte 245 is
// set in the commissioner's league, so the client's synchronisation takes
// the short path: six blocks, from the season statistics on, and both
// sides end equal as on the full path.
TEST(NetpeerLeague, TheCommissionersBroadcastBringsAChangeAndTheShortSynchronisationEndsEqual) {
  const LeagueProcesses run(1);
  ASSERT_GT(run.league, 0);
  const std::filesystem::path &commish = run.commish, &client = run.client;
  const std::filesystem::path &commishdump = run.commishdump, &clientdump = run.clientdump;
  const int league = run.league;
  const std::string &p1 = run.p1, &p2 = run.p2;
  Peer server({"commish", "--answer", "--listen", p1, "--data", commish.string(), "--league", std::to_string(league),
               "--dump", commishdump.string(), "--change", "5:Zed"});
  ASSERT_FALSE(server.line("league ").empty());
  ASSERT_GT(server.port(), 0);
  Peer peer({"leagueclient", "--call", p1, "--listen", p2, "--data", client.string(), "--play", "0", "--password",
             "Ann2pass", "--dump", clientdump.string(), "--await", "5:Zed"});
  EXPECT_EQ(server.line("changed "), "changed owner 5 Zed");
  EXPECT_EQ(peer.line("owner "), "owner 5 Zed") << "the settings came again after the broadcast";
  checkplayedandsynchronised(server, peer, commishdump, clientdump, 6);
}

// A playoff game through a commissioner process: the league is in its
// playoffs; the client joins, checks out team 0 (its opponent a computer
// team, checked out with it), plays the game here, uploads it and
// synchronises on the full path. The commissioner stores it as a playoff
// record and plays the computer's games of the round; afterwards both sides
// hold the same playoff records, bitmaps, statistics and team records.
TEST(NetpeerLeague, APlayoffGameAgainstTheComputerGoesThroughTheCommissionerProcess) {
  const LeagueProcesses run(0, true);
  ASSERT_GT(run.league, 0);
  Peer server({"commish", "--answer", "--listen", run.p1, "--data", run.commish.string(), "--league",
               std::to_string(run.league), "--dump", run.commishdump.string()});
  const std::string held = server.line("league ");
  ASSERT_FALSE(held.empty());
  ASSERT_GT(server.port(), 0);
  Peer peer({"leagueclient", "--call", run.p1, "--listen", run.p2, "--data", run.client.string(), "--play", "0",
             "--password", "Ann2pass", "--dump", run.clientdump.string()});
  EXPECT_NE(peer.line("joined ").find(" held here 0 "), std::string::npos);
  EXPECT_EQ(peer.line("league "), held) << "the same seed and schedule";
  checkplayedandsynchronised(server, peer, run.commishdump, run.clientdump, 9, db::kChunkPlayoffGames);
  // The played game is a playoff game: the season has none.
  const std::vector<uint8_t> theirs = filebytes(run.commishdump);
  const std::vector<uint8_t> season = dumpchunk(theirs, db::kChunkSeasonGames);
  EXPECT_EQ(std::count(season.begin(), season.end(), 0), static_cast<std::ptrdiff_t>(season.size()));
}

// ---- a league game between two clients, in lock-step ----

// The season's first game: its two teams become human teams of their own
// owners, the home team protected by a password, the away team not.
int pairhome = -1, pairaway = -1;

void pairfirstgame(db::LeagueHeader& h) {
  for (const db::SchedGame& g : LHSeasonSchedule(h)) {
    if (!SGReal(g) || !SGUnplayed(g)) continue;
    pairhome = g.home;
    pairaway = g.away;
    break;
  }
  if (pairhome < 0) return;
  for (const int slot : {pairhome, pairaway}) {
    h.team[slot].flags = kLTHuman;
    std::memset(h.team[slot].password, 0, sizeof h.team[slot].password);
    std::snprintf(h.team[slot].owner, sizeof h.team[slot].owner, "%s", slot == pairhome ? "Hal" : "Ava");
  }
  std::strcpy(h.team[pairhome].password, "Hal2pass");
}

// Reads "KEY %d" from the start of a line; -1 when it is not there.
int field(const std::string& line, const char* format) {
  int value = -1;
  return std::sscanf(line.c_str(), format, &value) == 1 ? value : -1;
}

// The whole path of a network league game between two human teams:
// a commissioner process serves four point-to-point visits in turn. The
// home team's client and then the away team's join (the league file), take
// the settings and check their teams out (each opponent is human, so it is
// only paired; the home team with its password), and synchronise as they
// leave. The two clients then play
// the game in lock-step over a connection of their own: the home machine
// offers the game of its schedule, both read the same frames and store the
// same record. Each visits the commissioner again: the home client proves
// its password on the new connection before its upload, which is checked in
// and stored; the away client's identical upload is only compared ('~'). Afterwards all three hold the same game records,
// statistics, team records and processed bitmaps, byte for byte.
TEST(NetpeerLeague, TwoClientsPlayTheirLeagueGameInLockStepAndEndEqualToTheCommissioner) {
  namespace fs = std::filesystem;
  testutil::TempDir dirs;
  const fs::path commish = dirs.path() / "commish", home = dirs.path() / "home", away = dirs.path() / "away";
  const fs::path commishdump = dirs.path() / "commish.dump", homedump = dirs.path() / "home.dump",
                 awaydump = dirs.path() / "away.dump";
  pairhome = pairaway = -1;
  const int league = makeleague(commish, {home, away}, 0, pairfirstgame);
  ASSERT_GT(league, 0);
  ASSERT_GE(pairhome, 0);
  ASSERT_NE(pairhome, pairaway);
  // Both clients' installations hold the match's animation data.
  for (const fs::path& dir : {home, away}) {
    fs::create_directories(dir / "game" / "GAMEDATA");
    for (const char* name : {"ANIMS.VIV", "PLYRCOMN.VIV"})
      fs::copy_file(matchanimdir() / "GAMEDATA" / name, dir / "game" / "GAMEDATA" / name);
  }
  // Every visit and the match listen on ports of their own: a port just
  // closed may still be held by the system for a while.
  const std::string p1 = std::to_string(next_port(1)), ph = std::to_string(next_port(2)),
                    pa = std::to_string(next_port(3));
  const std::string hs = std::to_string(pairhome), as = std::to_string(pairaway);
  Peer server({"commish", "--answer", "--listen", p1, "--data", commish.string(), "--league", std::to_string(league),
               "--dump", commishdump.string(), "--sessions", "4"},
              4 * kLimitMs);  // it serves the four visits and waits through the match
  ASSERT_FALSE(server.line("league ").empty());

  // First visits: join and check out. The opponent is human: paired only.
  const auto checkout = [&](const fs::path& dir, const std::string& listen, const std::string& slot, int opponent) {
    EXPECT_GT(server.port(), 0);
    Peer peer({"leagueclient", "--call", p1, "--listen", listen, "--data", dir.string(), "--play", slot, "--step",
               "checkout", "--password", "Hal2pass"});
    const int number = field(peer.line("joined league "), "joined league %d");
    const std::string out = peer.line("checked out ");
    int s = -1, flags = -1, o = -1, oflags = -1;
    EXPECT_EQ(std::sscanf(out.c_str(), "checked out %d flags %d opponent %d flags %d", &s, &flags, &o, &oflags), 4)
        << out;
    EXPECT_EQ(flags, kLTHuman | kLTCheckedOut | kLTPaired) << out;
    EXPECT_EQ(o, opponent) << out;
    EXPECT_EQ(oflags & (kLTCheckedOut | kLTPaired), kLTPaired) << out;
    EXPECT_EQ(peer.line("left "), "left 0");
    EXPECT_EQ(peer.line("synchronised "), "synchronised 9") << "a new client takes every created player";
    EXPECT_EQ(peer.finish(), 0);
    EXPECT_EQ(server.line("client gone"), "client gone");
    return number;
  };
  const int homeleague = checkout(home, ph, hs, pairaway);
  const int awayleague = checkout(away, pa, as, pairhome);
  ASSERT_GT(homeleague, 0);
  ASSERT_GT(awayleague, 0);

  // The game, in lock-step between the two clients.
  int homeindex = -1, awayindex = -1;
  std::string homedone, awaydone, homematch, awaymatch, homeplayed, awayplayed;
  {
    const std::string mh = std::to_string(next_port(6)), ma = std::to_string(next_port(7));
    Peer hm({"leaguematch", "--call", ma, "--listen", mh, "--data", home.string(), "--league",
             std::to_string(homeleague), "--play", hs, "--frames", "240", "--every", "120"});
    homeindex = field(hm.line("game "), "game %d");
    ASSERT_GT(hm.port(), 0);
    Peer am({"leaguematch", "--call", mh, "--listen", ma, "--data", away.string(), "--league",
             std::to_string(awayleague), "--play", as, "--frames", "240", "--every", "120"});
    awayindex = field(am.line("game "), "game %d");
    EXPECT_EQ(hm.line("frame 120 "), am.line("frame 120 ")) << "the same frames on both machines";
    homedone = hm.line("done ");
    awaydone = am.line("done ");
    homematch = hm.line("match score ");
    awaymatch = am.line("match score ");
    homeplayed = hm.line("played game ");
    awayplayed = am.line("played game ");
    EXPECT_EQ(hm.finish(), 0);
    EXPECT_EQ(am.finish(), 0);
  }
  ASSERT_GE(homeindex, 0);
  EXPECT_EQ(homeindex, awayindex) << "both machines play the same game of the schedule";
  EXPECT_EQ(homedone.rfind("done 240 hash ", 0), 0u) << homedone;
  EXPECT_EQ(homedone, awaydone);
  ASSERT_FALSE(homeplayed.empty());
  EXPECT_EQ(homeplayed, awayplayed) << "the same score and record on both machines";
  unsigned long long record = 0;
  int index = -1, hg = -1, ag = -1, homeshots = -1, awayshots = -1;
  ASSERT_EQ(std::sscanf(homeplayed.c_str(), "played game %d score %d:%d shots %d:%d record %llx", &index, &hg, &ag,
                        &homeshots, &awayshots, &record),
            6)
      << homeplayed;
  // The record is the match's own: its score is the one the match ended
  // with, a regular-season game of 300-second periods that was played to
  // its end (end state 2), with shots on both sides and every goal a shot.
  EXPECT_EQ(homematch, awaymatch);
  EXPECT_EQ(homematch, "match score " + std::to_string(hg) + ":" + std::to_string(ag) + " end state 2") << homeplayed;
  EXPECT_GT(homeshots, 0) << homeplayed;
  EXPECT_GT(awayshots, 0) << homeplayed;
  EXPECT_GE(homeshots, hg) << homeplayed;
  EXPECT_GE(awayshots, ag) << homeplayed;

  // Second visits: upload and synchronise.
  const auto upload = [&](const fs::path& dir, const std::string& listen, const std::string& slot, int number,
                          const fs::path& dump) {
    EXPECT_GT(server.port(), 0);
    Peer peer({"leagueclient", "--call", p1, "--listen", listen, "--data", dir.string(), "--league",
               std::to_string(number), "--play", slot, "--password", "Hal2pass", "--dump", dump.string()});
    int flags = -1, state = -1;
    const std::string out = peer.line("uploaded ");
    EXPECT_EQ(std::sscanf(out.c_str(), "uploaded flags %d state %d", &flags, &state), 2) << out;
    EXPECT_EQ(flags, kLTHuman) << "checked in";
    EXPECT_EQ(state, 0);
    EXPECT_EQ(peer.line("left "), "left 0");
    // The first visit's full synchronisation after the check-out marked the
    // team on the commissioner: this one takes the short path.
    EXPECT_EQ(peer.line("synchronised "), "synchronised 6");
    const std::string processed = peer.line("processed ");
    EXPECT_EQ(peer.finish(), 0);
    EXPECT_EQ(server.line("client gone"), "client gone");
    EXPECT_EQ(server.line("processed "), processed) << "the client holds every game the commissioner processed";
  };
  upload(home, std::to_string(next_port(4)), hs, homeleague, homedump);
  upload(away, std::to_string(next_port(5)), as, awayleague, awaydump);
  EXPECT_EQ(server.finish(), 0);

  const std::vector<uint8_t> theirs = filebytes(commishdump);
  const std::vector<uint8_t> games = dumpchunk(theirs, db::kChunkSeasonGames);
  ASSERT_GE(games.size(), static_cast<size_t>(index + 1) * sizeof(db::SGD));
  EXPECT_EQ(fnv(games.data() + static_cast<size_t>(index) * sizeof(db::SGD), sizeof(db::SGD)), record)
      << "the commissioner stored the game the clients played";
  const uint32_t types[] = {db::kChunkSeasonGames, db::kChunkSeasonStats, db::kChunkTeamRecords, kDumpProcessed};
  for (const fs::path& dump : {homedump, awaydump}) {
    const std::vector<uint8_t> ours = filebytes(dump);
    for (uint32_t type : types) {
      const std::vector<uint8_t> a = dumpchunk(ours, type);
      const std::vector<uint8_t> b = dumpchunk(theirs, type);
      EXPECT_FALSE(b.empty());
      EXPECT_TRUE(a == b) << dump << " chunk " << type << ": sizes " << a.size() << " and " << b.size();
    }
  }
}

}  // namespace
