// COM ports over pseudo-terminal pairs. The port opens the near end through
// its "COM%d" setting; the test holds the far end. Waits are bounded by a
// long limit and end as soon as the awaited bytes are there.
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/netlink.h"
#include "net/pktlink.h"
#include "net/serial.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/settings.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Where attach stores the device path of each "COM" name and the port looks it up.
constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";
// Sixty seconds at the 120 ticks per second that SetUp asks for.
constexpr int32_t kLongTicks = 120 * 60;

// Tests the condition before the limit, so one that already holds succeeds without sleeping.
bool wait_for(const std::function<bool()>& done) {
  const auto limit = Clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Reads exactly n bytes from a far end, or fails after the long limit.
Bytes read_far(int fd, size_t n) {
  Bytes out;
  const auto limit = Clock::now() + std::chrono::seconds(60);
  while (out.size() < n && Clock::now() < limit) {
    uint8_t buf[256];
    // Never asks for more than is still missing, so bytes after the first n stay on the line for
    // the next read. After the limit the result is shorter than n and the caller's comparison
    // fails.
    const int got = plat::serial_read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (got > 0) {
      out.insert(out.end(), buf, buf + got);
    } else {
      plat::serial_wait_input(fd, 10);
    }
  }
  return out;
}

void write_far(int fd, const Bytes& bytes) {
  size_t done = 0;
  const auto limit = Clock::now() + std::chrono::seconds(60);
  while (done < bytes.size() && Clock::now() < limit) {
    // The line may take only part of the bytes, or none while it is full, so the rest is offered
    // again. After the limit the function returns without a report, and the test fails where it
    // waits for the bytes.
    const int n = plat::serial_write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The values wrap after 255: counting(300, 1) runs from 1 to 255, then 0 to 44.
Bytes counting(size_t n, uint8_t from) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

// A pty pair that closes itself.
struct Pty {
  plat::PtyPair pair;
  Pty() { EXPECT_TRUE(plat::serial_open_pty(pair)); }
  ~Pty() { plat::serial_close_pty(pair); }
};

// Closes the port even when an assertion leaves the test early. Declare it after the Pty, so that
// the port is closed before the terminal pair is.
struct PortGuard {
  int32_t index;
  ~PortGuard() { serialclose(index); }
};

class SerialPort : public ::testing::Test {
 protected:
  // The ports and links need memory, clock and timer running first. Settings are loaded from a
  // path in the test directory, so the COM names are those a test sets with attach.
  void SetUp() override {
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::real);
    inittimer(120);
    plat::settings_default_reload(::testing::TempDir() + "zebor-serial-test-none.reg");
  }
  // Ports and links go first, while the timers, clock and memory that SetUp started are still
  // there; these are then taken down in reverse order.
  void TearDown() override {
    serialcloseall();
    linkexit();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    restorememman();
  }
  // Names the pty's near end as COM index+1.
  static void attach(int32_t index, const Pty& pty) {
    char name[8];
    // Port indexes start at 0 and COM names at 1, so index 3 becomes "COM4".
    std::snprintf(name, sizeof name, "COM%d", static_cast<int>(index + 1));
    ASSERT_TRUE(plat::settings_set_string(plat::settings_default(), kKey, name, pty.pair.near_path));
  }
};

TEST_F(SerialPort, PortIndexThreeOpensTheDeviceOfComFour) {
  Pty pty;
  attach(3, pty);
  EXPECT_EQ(serialopen(2), -1);  // COM3 names /dev/ttyS2, no line here
  ASSERT_EQ(serialopen(3), 3);
  PortGuard guard{3};
  EXPECT_EQ(serialopen(3), 3);  // already open
  EXPECT_EQ(serialvalid(3), 1);
  EXPECT_EQ(serialvalid(2), 0);
  // Valid indexes run from 0 to 15; the values just outside must be refused rather than looked up.
  EXPECT_EQ(serialvalid(16), 0);
  EXPECT_EQ(serialvalid(-1), 0);
  // Includes a carriage return, a zero and 0xFF, which a terminal in text mode could change or
  // give a meaning to. They must pass through as they are.
  const Bytes hello{'h', 'i', '\r', 0, 0xFF};
  EXPECT_EQ(serialwrite(3, 5, hello.data()), 5);
  EXPECT_EQ(read_far(pty.pair.far, 5), hello);
}

TEST_F(SerialPort, SixHundredBytesQueueFiveHundredTwelveAndAllOrNothingRefuses) {
  Pty pty;
  attach(0, pty);
  ASSERT_EQ(serialopen(0), 0);
  PortGuard guard{0};
  const Bytes big = counting(600, 0);
  // serialwrite takes all the bytes or none, and 600 do not fit. serialput then takes as many as
  // the ring holds, and the 512 read at the far end show that the refused write had queued
  // nothing.
  EXPECT_EQ(serialwrite(0, 600, big.data()), 0);
  EXPECT_EQ(serialput(0, 600, big.data()), 512);
  EXPECT_EQ(read_far(pty.pair.far, 512), Bytes(big.begin(), big.begin() + 512));
  EXPECT_TRUE(wait_for([] { return serialroom(0) == SERIAL_RING; }));
}

TEST_F(SerialPort, AReadAcrossTheRingsEndKeepsTheOrder) {
  Pty pty;
  attach(0, pty);
  ASSERT_EQ(serialopen(0), 0);
  PortGuard guard{0};
  const Bytes first = counting(300, 1);
  write_far(pty.pair.far, first);
  Bytes got(300);
  // Taking these 300 bytes out moves the read position to 300, which is what makes the next block
  // wrap.
  ASSERT_EQ(serialreadwait(0, 300, got.data(), kLongTicks), 300);
  EXPECT_EQ(got, first);
  // The next 400 bytes wrap: 212 up to the ring's end, 188 from its start.
  const Bytes second = counting(400, 77);
  write_far(pty.pair.far, second);
  ASSERT_TRUE(wait_for([] { return serialwaiting(0) == 400; }));
  Bytes peeked(400);
  // Peeking leaves the bytes in place, so the read that follows has to return the same 400.
  EXPECT_EQ(serialpeek(0, 400, peeked.data()), 400);
  EXPECT_EQ(peeked, second);
  got.assign(400, 0);
  EXPECT_EQ(serialread(0, 400, got.data()), 400);
  EXPECT_EQ(got, second);
  EXPECT_EQ(serialwaiting(0), 0);
}

TEST_F(SerialPort, PurgingTheReceiveSideDropsWhatWaits) {
  Pty pty;
  attach(0, pty);
  ASSERT_EQ(serialopen(0), 0);
  PortGuard guard{0};
  write_far(pty.pair.far, counting(10, 0));
  ASSERT_TRUE(wait_for([] { return serialwaiting(0) == 10; }));
  serialpurgerx(0);
  // Waits instead of checking at once, so the purge may take effect a little after the call
  // returns.
  EXPECT_TRUE(wait_for([] { return serialwaiting(0) == 0; }));
}

// The speed is either a small code, such as 13 for 57600, or the rate itself, such as 9600.
struct SpeedCase {
  int32_t speed;
  uint32_t bps;
  speed_t code;  // what the line is set to
};

class SerialSpeed : public SerialPort, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SerialSpeed, TheSpeedValueSetsTheLine) {
  const SpeedCase& c = GetParam();
  EXPECT_EQ(serialspeed(c.speed), c.bps);
  Pty pty;
  attach(0, pty);
  ASSERT_EQ(serialopen(0), 0);
  PortGuard guard{0};
  ASSERT_EQ(serialsetbaud(0, c.speed, 3, 1, 2), 1);
  termios t{};
  // Reads the settings back through another descriptor of the near end, so it sees what the line
  // was really given.
  ASSERT_EQ(tcgetattr(pty.pair.near_keep, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), c.code);
  // A pseudo-terminal keeps 8 data bits without parity whatever it is
  // told; the stop bits it stores.
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
}

struct FrameCase {
  int32_t parity;
  int32_t stopkind;
  int32_t databits;
  tcflag_t flags;
};

// Checks the flags without a line, since a pseudo-terminal would not keep them all. Parity 1 is
// odd and 3 is even; the others here add no parity flag.
TEST(SerialLineFlags, ParityStopAndDataBitsAsTheLinkGivesThem) {
  const FrameCase cases[] = {
      {0, 0, 8, CS8},
      {1, 0, 8, CS8 | PARENB | PARODD},
      {3, 0, 7, CS7 | PARENB},
      {2, 1, 5, CS5 | CSTOPB},  // 2 (mark) is "none" here
      {3, 2, 6, CS6 | PARENB},  // only 1 means two stop bits
  };
  for (const FrameCase& c : cases) {
    EXPECT_EQ(plat::serial_line_flags(c.parity, c.stopkind, c.databits), c.flags)
        << c.parity << "/" << c.stopkind << "/" << c.databits;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SerialSpeed,
                         ::testing::Values(SpeedCase{13, 57600, B57600}, SpeedCase{9600, 9600, B9600},
                                           SpeedCase{0, 300, B300}, SpeedCase{15, 230400, B230400},
                                           // No standard setting: the next one up.
                                           SpeedCase{12, 28800, B38400}),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) {
                           return "Speed" + std::to_string(info.param.speed);
                         });

// One thread serves all the ports: it stays while a port is open and ends with the last. The write
// after reopening shows that the new thread really moves bytes.
TEST_F(SerialPort, ClosingTheLastPortEndsTheThreadAndOpeningStartsANewOne) {
  Pty a;
  Pty b;
  attach(0, a);
  attach(1, b);
  ASSERT_EQ(serialopen(0), 0);
  ASSERT_EQ(serialopen(1), 1);
  EXPECT_EQ(serialthreadrunning(), 1);
  serialclose(0);
  EXPECT_EQ(serialvalid(0), 0);
  EXPECT_EQ(serialthreadrunning(), 1);
  serialclose(1);
  EXPECT_EQ(serialthreadrunning(), 0);
  ASSERT_EQ(serialopen(1), 1);
  PortGuard guard{1};
  EXPECT_EQ(serialthreadrunning(), 1);
  const Bytes x{1, 2, 3};
  EXPECT_EQ(serialwrite(1, 3, x.data()), 3);
  EXPECT_EQ(read_far(b.pair.far, 3), x);
}

TEST_F(SerialPort, TheCarrierIsPresentWhileTheFarEndIsOpen) {
  Pty pty;
  attach(0, pty);
  ASSERT_EQ(serialopen(0), 0);
  PortGuard guard{0};
  EXPECT_EQ(serialcarrier(0), 1);
  EXPECT_EQ(serialcarrier(5), 1);  // not open: no carrier check
  // Overrides the carrier state for this path; forgetting it lets the real state of the line count
  // again.
  plat::serial_set_carrier(pty.pair.near_path, false);
  EXPECT_EQ(serialcarrier(0), 0);
  plat::serial_forget_carrier(pty.pair.near_path);
  plat::serial_close(pty.pair.far);
  // Marks the far end as closed, so that the Pty's destructor does not close the same descriptor
  // again.
  pty.pair.far = -1;
  EXPECT_TRUE(wait_for([] { return serialcarrier(0) == 0; }));
}

TEST_F(SerialPort, OpeningAPortWithoutItsDeviceFails) {
  ASSERT_TRUE(plat::settings_set_string(plat::settings_default(), kKey, "COM7", "/nonexistent/tty"));
  EXPECT_EQ(serialopen(6), -1);
  EXPECT_EQ(serialvalid(6), 0);
  EXPECT_EQ(serialopen(16), -1);
  // Neither a missing device nor an index out of range may leave the serial thread running.
  EXPECT_EQ(serialthreadrunning(), 0);
}

// ---- the cable link through a faulty relay ---------------------------------------------

struct RelayFaults {
  uint32_t seed = 1;
  // Chance per byte in thousandths: 5 damages about one byte in 200.
  int droppermille = 0;
  int corruptpermille = 0;
  int delayms = 0;  // each chunk waits this long before it is passed on
};

// Copies bytes between the far ends of two ptys, damaging them on the way.
class Relay {
 public:
  Relay(int a, int b, RelayFaults faults) : a_(a), b_(b), faults_(faults), random_(faults.seed) {
    // The thread starts when all other members are ready. As thread_ is declared last, it is also
    // destroyed first, and its destructor requests a stop and joins before the members it uses go
    // away.
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }

 private:
  void pass(int from, int to, std::stop_token& stop) {
    uint8_t buf[128];
    const int n = plat::serial_read(from, buf, sizeof buf);
    if (n <= 0) return;
    Bytes out;
    for (int i = 0; i < n; ++i) {
      if (static_cast<int>(random_() % 1000) < faults_.droppermille) continue;
      uint8_t c = buf[i];
      // The mask lies between 1 and 255 and is never 0, so a byte chosen for damage really
      // changes.
      if (static_cast<int>(random_() % 1000) < faults_.corruptpermille) c ^= static_cast<uint8_t>(1 + random_() % 255);
      out.push_back(c);
    }
    if (faults_.delayms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults_.delayms));
    size_t done = 0;
    // Checks for a stop on each round; otherwise a full line that nobody reads any more would keep
    // the destructor waiting.
    while (done < out.size() && !stop.stop_requested()) {
      const int w = plat::serial_write(to, out.data() + done, out.size() - done);
      if (w > 0) done += static_cast<size_t>(w);
      else if (w < 0) return;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void run(std::stop_token stop) {
    while (!stop.stop_requested()) {
      // Waits on one side only. The other is looked at after each wait, so its bytes are held up
      // for one short wait at most.
      plat::serial_wait_input(a_, 5);
      pass(a_, b_, stop);
      pass(b_, a_, stop);
    }
  }
  int a_;
  int b_;
  RelayFaults faults_;
  // The seed fixes the sequence of draws, but both directions share it, so which bytes are hit
  // still depends on timing.
  std::mt19937 random_;
  std::jthread thread_;
};

// Guards got, which take fills while the test reads it.
std::mutex got_mu;
std::vector<Bytes> got[2];
NetLink* cable_links[2] = {nullptr, nullptr};
std::atomic<int32_t> peer_result{-1};

int32_t take(NetLink* link, const uint8_t* payload, int32_t length) {
  std::lock_guard lock(got_mu);
  // Filed by the receiving side: got[1] holds what link 0 sent. The bytes are copied, so nothing
  // depends on the buffer after the call.
  got[link == cable_links[0] ? 0 : 1].emplace_back(payload, payload + length);
  return 1;
}

// Opens the second end from a system task, while the test is still inside the open of the first.
// It removes itself before it opens, so that it does not start a second open.
int32_t open_peer(int32_t, int32_t) {
  delsystemtask(open_peer);
  peer_result = openseriallink(cable_links[1], 100, 4);
  return 0;
}

struct CableCase {
  const char* name;
  RelayFaults faults;
};

class SerialCable : public SerialPort, public ::testing::WithParamInterface<CableCase> {};

TEST_P(SerialCable, PayloadsArriveOnceAndInOrder) {
  {
    // The inner scope releases the lock before the links open and take needs it.
    std::lock_guard lock(got_mu);
    got[0].clear();
    got[1].clear();
  }
  Pty pa;
  Pty pb;
  attach(0, pa);
  attach(1, pb);
  // Declared after the terminal pairs and before the links, so at the end the links close first,
  // then the relay stops, and the pairs go last.
  Relay relay(pa.pair.far, pb.pair.far, GetParam().faults);
  NetLink links[2];
  cable_links[0] = &links[0];
  cable_links[1] = &links[1];
  for (int i = 0; i < 2; ++i) {
    // Set before the open, which fills in a default only where no callback is present.
    links[i].receive = take;
    links[i].port.port = i;
    links[i].port.speed = 14;
  }
  struct Close {
    NetLink* links;
    ~Close() {
      linkclose(&links[0]);
      linkclose(&links[1]);
    }
  } close{links};
  EXPECT_EQ(openseriallink(nullptr, 100, 4), openlink(nullptr, &pktlinkops, &serialdevice, 100, 4));
  peer_result = -1;
  // Has to be added before the next line: the result is checked as soon as that open returns, so
  // the peer must have opened in the meantime.
  addsystemtask(open_peer, 1, 0);
  ASSERT_EQ(openseriallink(&links[0], 100, 4), 1);
  ASSERT_EQ(peer_result.load(), 1);
  EXPECT_EQ(links[0].kind, NETLINK_CABLE);
  // Integer division: 120 / 16 gives 7 ticks.
  EXPECT_EQ(links[0].ackinterval, 120 / 16);
  EXPECT_EQ(links[0].requestinterval, 12);
  EXPECT_EQ(links[0].resendinterval, 12);

  constexpr int kCount = 200;
  // Lengths run from 1 to 100, the largest payload the link was opened for. Payload 99 of side 0
  // is 100 bytes of 41 (297 less 256). No two of a side's 200 payloads have the same byte value,
  // so a swap or a repeat is noticed.
  auto payload = [](int i, int side) { return Bytes(static_cast<size_t>(1 + i % 100), static_cast<uint8_t>(i * 3 + side)); };
  int sent[2] = {0, 0};
  ASSERT_TRUE(wait_for([&] {
    for (int side = 0; side < 2; ++side) {
      while (sent[side] < kCount) {
        const Bytes p = payload(sent[side], side);
        // Zero means that the link takes no more for now; the same payload is offered again in the
        // next round, so none is skipped.
        if (linksend(&links[side], p.data(), static_cast<int32_t>(p.size())) == 0) break;
        ++sent[side];
      }
    }
    // Taken only after the sending, because take needs the same lock to deliver.
    std::lock_guard lock(got_mu);
    return got[0].size() >= kCount && got[1].size() >= kCount;
  }));
  std::lock_guard lock(got_mu);
  // The wait accepts more than kCount, so this is the check that catches a payload delivered
  // twice.
  ASSERT_EQ(got[0].size(), static_cast<size_t>(kCount));
  ASSERT_EQ(got[1].size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(got[1][static_cast<size_t>(i)], payload(i, 0)) << "side 1, payload " << i;
    EXPECT_EQ(got[0][static_cast<size_t>(i)], payload(i, 1)) << "side 0, payload " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Relay, SerialCable,
                         ::testing::Values(CableCase{"Clean", {1, 0, 0, 0}},
                                           CableCase{"DropsBytes", {2, 5, 0, 0}},
                                           CableCase{"CorruptsBytes", {3, 0, 5, 0}},
                                           CableCase{"DelaysDropsAndCorrupts", {4, 3, 3, 2}}),
                         [](const ::testing::TestParamInfo<CableCase>& info) { return std::string(info.param.name); });

}  // namespace
