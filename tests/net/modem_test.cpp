// The modem dialogue against the emulated modem on a pseudo-terminal, and
// the recognition of result codes. Waits are bounded by a long limit and
// end as soon as the awaited thing has happened.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmn/memory.h"
#include "fixtures/temp_dir.h"
#include "cmn/timer.h"
#include "net/modem.h"
#include "net/netlink.h"
#include "net/pktlink.h"
#include "net/serial.h"
#include "platform/clock.h"
#include "platform/modememu.h"
#include "platform/settings.h"
#include "platform/tcp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";

// The condition is tested before the clock, so one that already holds returns true at once.
// Between tests it calls servicesystemtasks(0) on the calling thread and sleeps a millisecond;
// after 60 seconds of failed tests it returns false, which the caller must check.
bool wait_for(const std::function<bool()>& done) {
  const auto limit = Clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (Clock::now() > limit) return false;
    servicesystemtasks(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ---- result recognition ----------------------------------------------------------------

struct ScanCase {
  // Becomes the last part of the test's name, so it must be unique in the table and free of blanks
  // and punctuation.
  const char* name;
  std::string output;    // what the modem sends
  bool numeric_before;   // numeric mode already on
  int32_t code;          // the first result recognised, -1 none, -2 gave up
  bool numeric_after;
};

// Feeds a fresh scan one byte at a time and stops at the first answer other than -1, so later
// bytes are never looked at: "\r\nCONNECT 28800\r\n" returns 1 before the speed is reached.
int32_t scan_all(const std::string& output) {
  ModemScan scan;
  for (char c : output) {
    const int32_t code = modemscanbyte(scan, static_cast<uint8_t>(c));
    if (code != -1) return code;
  }
  return -1;
}

class ModemResult : public ::testing::TestWithParam<ScanCase> {};

// Numeric mode outlives a single ModemScan, so it is reset before the row and again after it;
// otherwise a numeric row would change the outcome of the next one.
TEST_P(ModemResult, IsRecognisedFromTheLineReadSoFar) {
  const ScanCase& c = GetParam();
  modemresetstate();
  // Recognising this result switches numeric mode on. The scan itself is local to scan_all, so
  // only the mode carries over into the row's own scan.
  if (c.numeric_before) scan_all("_0_");
  EXPECT_EQ(scan_all(c.output), c.code);
  EXPECT_EQ(modemnumericmode(), c.numeric_after ? 1 : 0);
  modemresetstate();
}

// The same "\r12\r" gives -1 with numeric mode off but 1 with it on, where the first digit alone
// decides, whereas "\r10\r" gives 10 and switches the mode on by itself. ControlBytes passes its
// length of 5 because the string holds a zero byte, at which a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemResult,
    ::testing::Values(
        ScanCase{"Ok", "\r\nOK\r\n", false, 0, false},
        // "CONNECT" is a connection as soon as it is read.
        ScanCase{"Connect28800", "\r\nCONNECT 28800\r\n", false, 1, false},
        ScanCase{"Busy", "\r\nBUSY\r\n", false, 7, false},
        ScanCase{"NoDialtone", "\r\nNO DIALTONE\r\n", false, 6, false},
        ScanCase{"NoCarrier", "\r\nNO CARRIER\r\n", false, 3, false},
        ScanCase{"Ring", "\r\nRING\r\n", false, 2, false},
        ScanCase{"NumericOne", "1\r", false, -1, false},  // "1_" is not "_1_" without a leading control
        ScanCase{"NumericConnect", "\r1\r", false, 1, true},
        ScanCase{"NumericTen", "\r10\r", false, 10, true},
        ScanCase{"Numeric107", "\r107\r", false, 107, true},
        ScanCase{"NumericModeUnknownHigh", "\r12\r", true, 1, true},
        ScanCase{"NumericModeUnknownLow", "\r9\r", true, 9, true},
        ScanCase{"DigitsWithoutNumericMode", "\r12\r", false, -1, false},
        ScanCase{"GarbageGivesUp", std::string(60, 'x'), false, -2, false},
        ScanCase{"ControlBytes", std::string("\x01\x7f\x00OK", 5), false, 0, false}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

struct NumberCase {
  const char* number;
  bool ok;
};

// Blanks, commas, '*', '#' and 'W' pass, while a carriage return, line feed, semicolon or
// lower-case 'a' refuses the whole number. The empty number passes because it is the request to
// answer instead of dial.
TEST(ModemDialNumber, OnlyDialCharactersPass) {
  const NumberCase cases[] = {{"5551234", true},  {"9,555 1234", true}, {"*70W555#", true}, {"", true},
                              {"555\rATH", false}, {"555;ATZ", false},   {"555a", false},   {"555\n", false}};
  for (const NumberCase& c : cases) EXPECT_EQ(modemdialnumberok(c.number), c.ok) << c.number;
}

// ---- the dialogue against the emulator ------------------------------------------------------

Clock::time_point give_up_at;
// Installed as each link's aborttest. The deadline sits at namespace scope because the callback
// receives only the link, and SetUp renews it for every test.
int32_t give_up(NetLink*) { return Clock::now() > give_up_at ? 1 : 0; }

// Stops the emulator on every way out of a test, including the early return of a failed ASSERT.
// The pointer may be null, either because the start failed or because the test has already stopped
// the emulator itself.
struct EmuGuard {
  plat::ModemEmu* modem;
  ~EmuGuard() { plat::modememu_stop(modem); }
};

class ModemDialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // The memory manager comes up before everything else here, and TearDown releases it last.
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::real);
    inittimer(120);
    plat::settings_default_reload(::testing::TempDir() + "zebor-modem-test-none.reg");
    modemresetstate();
    // The emulator runs on its own thread on a busy machine: its answers
    // may take longer than a modem's would.
    modemsetresponseslack(20);
    give_up_at = Clock::now() + std::chrono::seconds(60);
    target = plat::tcp_listen(0x7F000001, 0);
    uint32_t ip = 0;
    ASSERT_TRUE(plat::tcp_local(target, ip, target_port));
  }
  void TearDown() override {
    // Closing a modem only starts its hang-up, so pending ones are waited out before the ports,
    // links and timers they may still need are shut down.
    EXPECT_TRUE(wait_for([] { return modemhangupspending() == 0; }));
    serialcloseall();
    linkexit();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    plat::tcp_close(target);
    // The slack and the numeric mode are global to the process, so both are put back for whichever
    // test runs next.
    modemsetresponseslack(1);
    modemresetstate();
    restorememman();
  }
  // Port indices count from 0 and names from 1: attach(2, ...) stores the emulator's path under
  // "COM3". A failed ASSERT in here leaves only this helper, not the test that called it.
  static void attach(int32_t index, const plat::ModemEmu* modem) {
    const std::string name = "COM" + std::to_string(index + 1);
    ASSERT_TRUE(plat::settings_set_string(plat::settings_default(), kKey, name, plat::modememu_path(modem)));
  }
  // Entries are number=target, separated by semicolons. 555 leads to the fixture's listener and
  // 556 is busy; 557 is left out on purpose for the NotListed case. It needs target_port, so it is
  // usable only after SetUp.
  std::string book() const { return "555=127.0.0.1:" + std::to_string(target_port) + ";556=busy"; }
  int target = -1;  // where the emulator's calls go
  uint16_t target_port = 0;
};

struct DialCase {
  const char* name;
  const char* number;
  const char* init;  // null: none
  // The emulator's speed setting; the link's own port.speed is the same in every case.
  uint32_t speed;
  // What open must return, and also what serialvalid must report for the port afterwards: a
  // refused or failed dial may not leave the port open.
  int32_t open;
  bool numeric;       // the results were numeric
  const char* seen;   // a command line the modem must have received
  const char* unseen; // one it must not have received
};

class ModemDialogueCases : public ModemDialogue, public ::testing::WithParamInterface<DialCase> {};

TEST_P(ModemDialogueCases, TheModemDeviceOpensAsTheModemAnswers) {
  const DialCase& c = GetParam();
  plat::ModemEmuConfig config;
  config.phonebook = book();
  config.speed = c.speed;
  EmuGuard emu{plat::modememu_start(config)};
  ASSERT_NE(emu.modem, nullptr);
  attach(2, emu.modem);
  NetLink link;
  link.aborttest = give_up;
  link.port.port = 2;
  link.port.speed = 12;
  link.port.number = c.number;
  link.port.init[0] = c.init;
  link.port.tone = 1;
  EXPECT_EQ(modemdevice.open(&link, nullptr), c.open);
  EXPECT_EQ(modemnumericmode(), c.numeric ? 1 : 0);
  EXPECT_EQ(plat::modememu_connected(emu.modem), c.open == 1);
  // The log is filled from the emulator's thread, so the expected command is waited for instead of
  // looked up once.
  EXPECT_TRUE(wait_for([&] { return plat::modememu_log(emu.modem).find(c.seen) != std::string::npos; }))
      << plat::modememu_log(emu.modem);
  // This snapshot serves twice: it is searched for the unwanted command, and its length later
  // marks where the hang-up's commands begin.
  const std::string log = plat::modememu_log(emu.modem);
  if (c.unseen != nullptr) {
    EXPECT_EQ(log.find(c.unseen), std::string::npos) << log;
  }
  EXPECT_EQ(serialvalid(2), c.open);
  if (c.open == 1) {
    // Closing hangs up in the background: escape, hang up, reset.
    EXPECT_EQ(modemdevice.close(&link), 1);
    EXPECT_EQ(link.port.open, 0);
    // close has already returned and marked the port closed, yet the hang-up is still under way.
    EXPECT_EQ(modemhangupspending(), 1);
    ASSERT_TRUE(wait_for([] { return modemhangupspending() == 0; }));
    EXPECT_FALSE(plat::modememu_connected(emu.modem));
    // Cutting off the earlier log keeps the dial's own commands from satisfying the check below.
    const std::string after = plat::modememu_log(emu.modem).substr(log.size());
    // In data mode the escape's "+++" is not a command line.
    EXPECT_NE(after.find("ATE1\nAT\nATH0\nATZS7=60S11=55"), std::string::npos) << after;
  }
}

// Kept in a named string because the table stores only its c_str(), which must stay valid until
// the tests have run.
const std::string kLongInit = "AT" + std::string(48, 'V');  // 50 characters

// Without an init string a bare "AT" is sent in its place. The fifty-character one fails the open
// before any of its text goes out. In the last case the carriage return would end the dial command
// and begin a second one, so the modem is set up ("ATZS7") but no "ATD" may follow.
INSTANTIATE_TEST_SUITE_P(
    Emulator, ModemDialogueCases,
    ::testing::Values(
        DialCase{"Connect28800", "555", "AT&F", 28800, 1, false, "ATDT555", nullptr},
        DialCase{"Busy", "556", "AT&F", 28800, 0, false, "ATDT556", nullptr},
        DialCase{"NotListed", "557", "AT&F", 28800, 0, false, "ATDT557", nullptr},
        DialCase{"NumericConnect", "555", "ATV0", 0, 1, true, "ATDT555", nullptr},
        DialCase{"NumericConnect2400", "555", "ATV0", 2400, 1, true, "ATDT555", nullptr},
        DialCase{"NoInitStringSendsAT", "555", nullptr, 28800, 1, false, "\nAT\nATE1Q0X4", nullptr},
        DialCase{"FiftyCharacterInitIsRefusedUnsent", "555", kLongInit.c_str(), 28800, 0, false, "ATE1", "VVVV"},
        DialCase{"InjectionInTheNumberRefusesTheDial", "555\rATS0=9", "AT&F", 28800, 0, false, "ATZS7", "ATD"}),
    [](const ::testing::TestParamInfo<DialCase>& info) { return std::string(info.param.name); });

// An empty number answers: "RING" is waited through until "CONNECT".
TEST_F(ModemDialogue, AnEmptyNumberAutoAnswersThroughTheRings) {
  plat::ModemEmuConfig config;
  config.listen = true;
  config.ring_ms = 100;
  EmuGuard emu{plat::modememu_start(config)};
  ASSERT_NE(emu.modem, nullptr);
  const uint16_t port = plat::modememu_listen_port(emu.modem);
  ASSERT_NE(port, 0);
  attach(4, emu.modem);
  // The caller rings once the modem has been told to answer.
  std::jthread caller([&emu, port](std::stop_token stop) {
    while (!stop.stop_requested() && plat::modememu_log(emu.modem).find("ATS0=1") == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    plat::TcpConnectResult how{};
    // The connection is held open until the test asks for a stop, because dropping it would take
    // the carrier away during the checks.
    const int fd = plat::tcp_connect(0x7F000001, port, how);
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plat::tcp_close(fd);
  });
  NetLink link;
  link.aborttest = give_up;
  link.port.port = 4;
  link.port.number = "";
  EXPECT_EQ(modemdevice.open(&link, nullptr), 1);
  EXPECT_TRUE(plat::modememu_connected(emu.modem));
  EXPECT_EQ(modemdevice.close(&link), 1);
  EXPECT_TRUE(wait_for([] { return modemhangupspending() == 0; }));
  caller.request_stop();
}

TEST_F(ModemDialogue, TheStableLinkNamesThePortWhileTheEmulatorRuns) {
  testutil::TempDir tmp;
  const std::filesystem::path link = tmp.path() / "modem";
  // The target never exists, so the link dangles and the emulator has to replace it, not merely
  // find it.
  std::filesystem::create_symlink(tmp.path() / "stale pty", link);  // left by an earlier run
  ASSERT_TRUE(plat::settings_set_string(plat::settings_default(), kKey, "Modem Link", link.string()));
  ASSERT_TRUE(plat::settings_set_string(plat::settings_default(), kKey, "Modem Phonebook", book()));
  // COM3 names the link and not the pseudo-terminal, so the dial below succeeds only if the port
  // is opened through the link.
  ASSERT_TRUE(plat::settings_set_string(plat::settings_default(), kKey, "COM3", link.string()));
  {
    EmuGuard emu{plat::modememu_start(plat::modememu_config_from_settings())};
    ASSERT_NE(emu.modem, nullptr);
    EXPECT_EQ(std::filesystem::read_symlink(link), plat::modememu_path(emu.modem));
    NetLink dialler;
    dialler.aborttest = give_up;
    dialler.port.port = 2;
    dialler.port.number = "555";
    dialler.port.tone = 1;
    EXPECT_EQ(modemdevice.open(&dialler, nullptr), 1);
    EXPECT_TRUE(plat::modememu_connected(emu.modem));
    EXPECT_EQ(modemdevice.close(&dialler), 1);
    EXPECT_TRUE(wait_for([] { return modemhangupspending() == 0; }));
  }
  // symlink_status looks at the link itself. Following it would report a leftover dangling link as
  // absent and hide a failed removal.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(ModemDialogue, AFileInTheLinksPlaceIsKeptAndStopsTheStart) {
  testutil::TempDir tmp;
  const std::filesystem::path link = tmp.path() / "modem";
  // The temporary stream closes at the end of the statement, so the four bytes are on disk before
  // the emulator starts.
  std::ofstream(link) << "mine";
  plat::ModemEmuConfig config;
  config.link = link.string();
  EmuGuard emu{plat::modememu_start(config)};
  EXPECT_EQ(emu.modem, nullptr);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(link)));
  EXPECT_EQ(std::filesystem::file_size(link), 4u);
}

// ---- the modem link end to end --------------------------------------------------------------

std::mutex got_mu;
// Payloads in order of arrival, guarded by got_mu.
std::vector<std::vector<uint8_t>> got;
NetLink* answering_link = nullptr;
std::atomic<int32_t> answer_result{-1};

// Both links share this callback, but only what reaches the answering side is recorded. The bytes
// are copied, so the later comparison doesn't depend on the caller's buffer.
int32_t take(NetLink* link, const uint8_t* payload, int32_t length) {
  std::lock_guard lock(got_mu);
  if (link == answering_link) got.emplace_back(payload, payload + length);
  return 1;
}

TEST_F(ModemDialogue, TwoModemsCarryThePacketLinkAndALostCarrierClosesIt) {
  plat::ModemEmuConfig answerer;
  answerer.listen = true;
  answerer.ring_ms = 100;
  EmuGuard b{plat::modememu_start(answerer)};
  ASSERT_NE(b.modem, nullptr);
  plat::ModemEmuConfig dialler;
  // The answering emulator must already be running here, since its listening port goes into the
  // dialler's phonebook.
  dialler.phonebook = "777=127.0.0.1:" + std::to_string(plat::modememu_listen_port(b.modem));
  EmuGuard a{plat::modememu_start(dialler)};
  ASSERT_NE(a.modem, nullptr);
  attach(0, a.modem);
  attach(1, b.modem);
  {
    std::lock_guard lock(got_mu);
    got.clear();
  }
  NetLink links[2];
  for (int i = 0; i < 2; ++i) {
    links[i].aborttest = give_up;
    links[i].receive = take;
    links[i].port.port = i;
    links[i].port.speed = 14;
  }
  links[0].port.number = "777";
  links[1].port.number = "";
  answering_link = &links[1];
  // Closes both links on every way out. Being declared after the emulators and the links but
  // before the answering thread, it runs once that thread has been joined and while the emulators
  // still exist.
  struct Close {
    NetLink* links;
    ~Close() {
      linkclose(&links[0]);
      linkclose(&links[1]);
    }
  } close{links};
  answer_result = -1;
  // Opening the answering side waits for a call, so it needs its own thread while this one dials.
  std::jthread answering([&links] { answer_result = openmodemlink(&links[1], 100, 4); });
  // The dialler waits until the answering modem has been told to answer.
  ASSERT_TRUE(wait_for([&b] { return plat::modememu_log(b.modem).find("ATS0=1") != std::string::npos; }));
  ASSERT_EQ(openmodemlink(&links[0], 100, 4), 1);
  answering.join();
  ASSERT_EQ(answer_result.load(), 1);
  EXPECT_EQ(links[0].kind, NETLINK_MODEM);
  EXPECT_EQ(links[0].requestinterval, 30);
  constexpr int kCount = 50;
  int sent = 0;
  // The condition sends as well as checks: when linksend returns 0 the loop breaks off and the
  // same packet is tried again at the next poll. The lock is taken only after sending, because
  // take locks the same mutex.
  ASSERT_TRUE(wait_for([&] {
    while (sent < kCount) {
      std::vector<uint8_t> p(static_cast<size_t>(1 + sent), static_cast<uint8_t>(sent));
      if (linksend(&links[0], p.data(), static_cast<int32_t>(p.size())) == 0) break;
      ++sent;
    }
    std::lock_guard lock(got_mu);
    return got.size() >= kCount;
  }));
  {
    std::lock_guard lock(got_mu);
    ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
    // Packet i is i + 1 bytes of value i, so packet 2 is 02 02 02. A lost, repeated, reordered or
    // shortened packet therefore shows up as a mismatch.
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], std::vector<uint8_t>(static_cast<size_t>(1 + i), static_cast<uint8_t>(i)));
  }
  // The answering modem goes away: its line drops, the dialler's carrier
  // with it, and the dialler's link closes.
  plat::modememu_stop(b.modem);
  // Cleared so that the guard doesn't stop the same emulator a second time.
  b.modem = nullptr;
  EXPECT_TRUE(wait_for([&links] { return links[0].state.load() == 0; }));
}

}  // namespace
