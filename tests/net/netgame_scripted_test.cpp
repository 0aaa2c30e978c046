// Two whole game processes on one machine, each driven by its own input
// script, meet through the network screens: set-up -> "Network game" ->
// connection screen -> lobby -> controller select (each takes a slot and
// starts) -> match-up -> network match. Each scripted run follows its own
// stepped clock while the other side's messages arrive in real time: the
// scripts wait on the screens and the network (and are paced to real time
// meanwhile) instead of pressing at fixed ticks, and the match runs paced.
// Both report the lock-step frames they read; the reports must agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings.h"
#include "shell/scripted_run.h"

namespace {

using scriptedrun::Install;
using scriptedrun::Played;

constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";

uint16_t port(int k) { return static_cast<uint16_t>(30000 + (getpid() * 41 + k * 13) % 25000); }

// The machine's own settings: no serial port answers (the network
// transports head the ladder), a chat name, and the numbers given.
void setup(const Install& in, const char* name, std::initializer_list<std::pair<const char*, uint32_t>> dwords) {
  plat::SettingsStore s;
  ASSERT_EQ(plat::settings_load(s, in.settings().string()), plat::SettingsLoad::loaded);
  for (const char* com : {"COM1", "COM2", "COM3", "COM4"}) ASSERT_TRUE(plat::settings_set_string(s, kKey, com, "/nonexistent/tty"));
  ASSERT_TRUE(plat::settings_set_string(s, kKey, "Chat Name", name));
  for (const auto& [key, value] : dwords) ASSERT_TRUE(plat::settings_set_dword(s, kKey, key, value));
  ASSERT_TRUE(plat::settings_save(s));
}

void bindloopback(const Install& in) {
  plat::SettingsStore s;
  ASSERT_EQ(plat::settings_load(s, in.settings().string()), plat::SettingsLoad::loaded);
  ASSERT_TRUE(plat::settings_set_string(s, kKey, "TCP Bind", "127.0.0.1"));
  ASSERT_TRUE(plat::settings_save(s));
}

// A left click at x, y from tick t on.
std::string click(int t, int x, int y) {
  const std::string at = " mouse " + std::to_string(x) + " " + std::to_string(y);
  return std::to_string(t) + at + " 0\n" + std::to_string(t + 10) + at + " 1\n" + std::to_string(t + 14) + at + " 0\n";
}

// Escape through the intro, then "Network game" on the set-up screen.
std::string toconnect() { return "1300 tap 1\n" + click(3000, 62, 394) + "3020 wait net-connect 120\n"; }

// From the controller screen on: the slot's device box, the other
// machine's slot awaited, start, the match awaited and run paced for
// some 1200 ticks without drawing.
std::string tomatch(int slotx) {
  return "3200 wait net-controllers 120\n3210 shot controllers\n" + click(3220, slotx, 105) +
         "3240 wait net-others 120\n3250 shot others\n" + click(3260, 572, 462) +
         "3280 wait net-match 120\n3281 pace on\n3282 frames off\n4500 frames on\n4501 shot match\n4502 end\n";
}

// Typed characters as taps of their keys, two ticks apart from tick t.
std::string type(int t, const std::string& text) {
  std::string out;
  for (const char c : text) {
    const int scan = c == '.' ? 0x34 : c == '0' ? 11 : c - '1' + 2;
    out += std::to_string(t) + " tap " + std::to_string(scan) + "\n";
    t += 2;
  }
  return out + std::to_string(t) + " tap 0x1c\n";
}

// Waits until the file holds text (a generous bound: the other process
// may start slowly on a busy machine).
bool awaitline(const std::filesystem::path& file, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (std::chrono::steady_clock::now() < end) {
    if (shelltest::read_text(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The host's script runs first; the joiner starts once the host waits for
// its caller, so that the joiner's Go finds it listening.
void playboth(Install& host, const std::string& hs, Install& joiner, const std::string& js, const std::string& hostready,
              Played* h, Played* j) {
  std::thread first([&] { *h = host.play(hs, 600); });
  const bool ready = awaitline(host.settings().parent_path() / "stderr.txt", hostready);
  if (ready) *j = joiner.play(js, 600);
  first.join();
  EXPECT_TRUE(ready) << "the host never waited for its caller:\n" << h->err;
}

// One "zebor: net frame F inputs H state S" report.
struct NetFrame {
  unsigned frame = 0;
  std::string inputs, state;
};

std::vector<NetFrame> netframes(const Played& p) {
  std::vector<NetFrame> out;
  for (const std::string& line : p.lines("zebor: net frame ")) {
    unsigned frame = 0;
    char inputs[17] = {}, state[17] = {};
    int used = 0;
    if (std::sscanf(line.c_str(), "zebor: net frame %u inputs %16[0-9a-f] state %16[0-9a-f]%n", &frame, inputs,
                    state, &used) != 3 ||
        static_cast<size_t>(used) != line.size()) {
      ADD_FAILURE() << "malformed frame report: " << line;
      continue;
    }
    out.push_back({frame, inputs, state});
  }
  return out;
}

// Both reached the match and played it in lock-step: every report both
// made names the same frames read and the same match state, up to the
// last frame both reached (the runs end on their own clocks, one may have
// read a hundred more).
void expectsamematch(const Played& h, const Played& j) {
  EXPECT_EQ(h.code, 0) << h.err;
  EXPECT_EQ(j.code, 0) << j.err;
  for (const Played* p : {&h, &j}) {
    EXPECT_EQ(p->lines("script: wait net-match held").size(), 1u) << p->err;
    EXPECT_TRUE(p->lines("script: wait net-match failed").empty()) << p->err;
  }
  const std::vector<NetFrame> ours = netframes(h), theirs = netframes(j);
  ASSERT_GE(ours.size(), 2u) << "fewer than 200 frames were read:\n" << h.err;
  ASSERT_GE(theirs.size(), 2u) << j.err;
  const size_t common = std::min(ours.size(), theirs.size());
  for (size_t i = 0; i < common; ++i) {
    SCOPED_TRACE("report " + std::to_string(i));
    EXPECT_EQ(ours[i].frame, (i + 1) * 100);
    EXPECT_EQ(theirs[i].frame, ours[i].frame);
    EXPECT_EQ(theirs[i].inputs, ours[i].inputs);
    EXPECT_EQ(theirs[i].state, ours[i].state) << "the matches differ at frame " << ours[i].frame;
  }
  // The match moved on between the first report and the last both made.
  EXPECT_NE(ours[common - 1].state, ours[0].state);
  EXPECT_NE(ours[0].state, std::string(16, '0')) << "the match's state could not be read";
  EXPECT_FALSE(h.shot("match").empty());
  EXPECT_FALSE(j.shot("match").empty());
}

// The captures compared with golden images "net-PREFIX-NAME"
// (ZEBOR_UPDATE_GOLDEN=1 writes them again); each is also left in the
// build tree's images/ for inspection. Only the connection screen's are
// compared whole: the controller screen's lights blink on the ticks since
// it opened and show the other machine's choices as they arrived in real
// time, and its corner pictures animate, so those captures differ from run
// to run (its picture is pinned in-process, see ctrlnet_test.cpp).
void expectgoldens(const Played& p, const std::string& prefix, std::initializer_list<const char*> names) {
  const std::filesystem::path dir = std::filesystem::path(ZEBOR_BINARY_DIR) / "images";
  std::filesystem::create_directories(dir);
  for (const char* name : names) {
    const std::string golden = "net-" + prefix + "-" + name;
    std::ofstream(dir / (golden + ".tga"), std::ios::binary) << p.shot(name);
    scriptedrun::expect_golden(golden, p.shot(name));
  }
}

// Two installations of the data set, each with its own settings.
class NetworkGameScripted : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.installed() && joiner.installed()); }

  testutil::TempDir dirs;
  Install host{dirs.path() / "host"};
  Install joiner{dirs.path() / "joiner"};
};

// Over TCP: the host sets the role spinner to host and presses Go; the
// joiner types the address 127.0.0.1 and presses Go. Each keeps its ports
// in its own settings (the joiner calls the host's port).
TEST_F(NetworkGameScripted, TwoGamesReachTheMatchOverTcpAndReadTheSameFrames) {
  const uint32_t hp = port(1), jp = port(2);
  setup(host, "Hoster", {{"TCP Port", hp}});
  setup(joiner, "Joiner", {{"TCP Port", jp}, {"TCP Call Port", hp}});
  // Both on the loopback interface: the panel shows the machine's own
  // address, the same on every machine.
  for (const Install* in : {&host, &joiner}) bindloopback(*in);
  const std::string hs = toconnect() + "3030 shot connect\n" + click(3040, 375, 297) + click(3070, 571, 411) + tomatch(72);
  const std::string js = toconnect() + click(3030, 380, 175) + type(3050, "127.0.0.1") + "3080 shot address\n" +
                         click(3090, 571, 411) + tomatch(548);
  Played h, j;
  playboth(host, hs, joiner, js, "script: wait net-controllers", &h, &j);
  expectsamematch(h, j);
  expectgoldens(h, "tcp-host", {"connect"});
  expectgoldens(j, "tcp-join", {"address"});
}

// Over the UDP transport: both choose IPX on the transport ladder. The host
// opens the create view, names its game and presses Go (the connection
// pool hosts it); the joiner waits until the game shows in its found-games
// list (both use the test's own discovery port), picks the row and presses
// Go.
TEST_F(NetworkGameScripted, TwoGamesReachTheMatchOverUdpAndReadTheSameFrames) {
  const uint32_t sap = port(3);
  setup(host, "Hoster", {{"IPX Port", sap}});
  setup(joiner, "Joiner", {{"IPX Port", sap}});
  // The ladder's list, then IPX; the captures wait for the join view's
  // first search to end. Later clicks may come while a search runs: they
  // act when it is over.
  const std::string ipx = click(3030, 94, 105) + click(3050, 213, 145) + "3070 wait net-idle 60\n";
  const std::string hs = toconnect() + ipx + click(3080, 550, 167) + click(3110, 240, 175) + type(3130, "12") +
                         "3150 shot create\n" + click(3160, 571, 411) + tomatch(72);
  const std::string js = toconnect() + ipx + "3080 wait net-found 120\n3090 shot found\n" +
                         click(3100, 300, 162) + click(3130, 571, 411) + tomatch(548);
  Played h, j;
  playboth(host, hs, joiner, js, "script: wait net-controllers", &h, &j);
  expectsamematch(h, j);
  expectgoldens(h, "udp-host", {"create"});
  expectgoldens(j, "udp-join", {"found"});
}

}  // namespace
