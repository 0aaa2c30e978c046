// The lock-step client on a client's channel 0 over the in-memory link:
// what it sends is recorded, what the server would send is handed to its
// game callback.
#include "net/netclient.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "channel_fixture.h"
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "match/playgame.h"
#include "match/tickinput.h"

namespace {

using channeltest::ChannelFixture;
using channeltest::Sent;
using channeltest::sent;

// Drives the lock-step client by hand and checks what it queues, hands out and sends.
// Synchronisations and frames go in through NGCReceive, tick inputs come out through NGCReadFrame,
// and outgoing packets are collected in sent. The client has to be started and then synchronised
// ten times before it runs, which run() does for the tests that feed frames. The client state, the
// pause operations with these two counters, and pggame are global, so the fixture sets them up and
// puts them back around each test.
int pausecalls = 0;
int startcalls = 0;
void count_pause() { ++pausecalls; }
void count_start() { ++startcalls; }

class Client : public ChannelFixture {
 public:
  void SetUp() override {
    ChannelFixture::SetUp();
    INGAMEResetState();
    NGCResetState();
    saved = ngcpauseops;
    ngcpauseops = NGCPauseOps{count_pause, count_pause, count_pause, count_start};
    pausecalls = startcalls = 0;
    open_client(COMM_IPX);
  }
  void TearDown() override {
    NGCResetState();
    ngcpauseops = saved;
    // A test may point this at a block of its own, which is gone once the test body has returned.
    pggame = nullptr;
    ChannelFixture::TearDown();
  }

  // Four bytes under number 0 are a synchronisation; a frame numbered 0 differs by being longer,
  // six bytes with one controller word.
  static void sync(uint32_t value = 77) {
    uint8_t b[4];
    putmle(b, value, 4);
    EXPECT_EQ(NGCReceive(0, b, 4, 0), 1);
  }
  // Started and running: ten synchronisations answered.
  void run() {
    NGCStart();
    for (int i = 0; i < 10; ++i) {
      sync();
      tick(1);
    }
    ASSERT_TRUE(NGCRunning());
    sent.clear();
  }
  // A frame from the server: controller words, team command, word 1.
  static int32_t frame(uint32_t number, std::initializer_list<uint16_t> words, uint16_t command = 0,
                       uint16_t word1 = 4) {
    std::vector<uint8_t> b(4 + 2 * words.size());
    // The low four bits of word 0 hold the count, and the team command sits above them.
    putmle(b.data(), command | static_cast<uint16_t>(words.size()), 2);
    putmle(b.data() + 2, word1, 2);
    size_t at = 4;
    for (uint16_t w : words) {
      putmle(b.data() + at, w, 2);
      at += 2;
    }
    return NGCReceive(number, b.data(), static_cast<int32_t>(b.size()), 0);
  }
  static uint16_t ctrl(int side, int slot, uint16_t buttons) {
    return static_cast<uint16_t>(kCtrlActive | kCtrlSampled | (side << kCtrlSideShift) | (slot << kCtrlSlotShift) |
                                 buttons);
  }
  // Reads after enough idle time that the pacing lets one frame through.
  static int read_after_idle(TickInput* r) {
    // Sixty ticks count as a stall, which restarts the pacing: one frame is due at once and the
    // missed ones are not made up.
    waittickstasks(60);
    return NGCReadFrame(r);
  }
  static std::vector<Sent> game_packets() {
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.kind() == COMM_KGAME) out.push_back(s);
    return out;
  }

  NGCPauseOps saved{};
};

TEST_F(Client, StartReplacesTheControlOperationsAndAnnouncesItself) {
  NGCStart();
  EXPECT_EQ(ctlops.next, &NGCReadFrame);
  EXPECT_FALSE(NGCRunning());
  tick(1);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].kind(), COMM_KURGENT);
  EXPECT_EQ(sent[0].usertype(), 10u);
  const std::vector<std::string>& calls = ingamecalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "PAUSEShowWaitBox 0"), calls.end());
  NGCStop();
  EXPECT_EQ(ctlops.next, &CTLGetSample);
}

TEST_F(Client, TheTenthSynchronisationStartsAndAnEleventhIsIgnored) {
  NGCStart();
  tick(1);
  sent.clear();
  for (int i = 0; i < 9; ++i) {
    sync(100 + static_cast<uint32_t>(i));
    tick(1);
  }
  EXPECT_FALSE(NGCRunning());
  EXPECT_EQ(NGCSyncCount(), 9);
  std::vector<uint32_t> echoes;
  for (const Sent& s : sent)
    if (s.kind() == COMM_KURGENT && s.usertype() == 0) echoes.push_back(getmle(s.bytes.data() + 4, 4));
  EXPECT_EQ(echoes, (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 107, 108}));
  // The tenth arrival starts play and puts the count back to 0.
  sync(109);
  EXPECT_TRUE(NGCRunning());
  EXPECT_EQ(NGCSyncCount(), 0);
  tick(1);
  sent.clear();
  sync(110);
  tick(1);
  for (const Sent& s : sent) EXPECT_FALSE(s.kind() == COMM_KURGENT && s.usertype() == 0);
  EXPECT_EQ(NGCSyncCount(), 0);
  // The running acknowledgement (game packet 3) goes with the next send.
  tick(8);
  bool resumed = false;
  for (const Sent& s : game_packets()) resumed |= s.usertype() == 3 && s.bytes.size() == 4;
  EXPECT_TRUE(resumed);
}

TEST_F(Client, ATwoTickFrameYieldsTwoTickInputsAndOnlyTheFirstCarriesTheCommand) {
  run();
  // The top bit of word 1 marks a frame worth two ticks. It queues two inputs but uses one frame
  // number, and the first input read shows word 1 as plain 4.
  ASSERT_EQ(frame(0, {ctrl(1, 2, kCtrlLeft)}, TickCommands(5, 7), 0x8004), 1);
  EXPECT_EQ(NGCQueued(), 2);
  EXPECT_EQ(NGCExpectedFrame(), 1u);
  TickInput a{};
  TickInput b{};
  ASSERT_EQ(read_after_idle(&a), 1);
  ASSERT_EQ(read_after_idle(&b), 1);
  EXPECT_EQ(a.word0, TickCommands(5, 7) | 1);
  EXPECT_EQ(a.word1, 4);
  EXPECT_EQ(a.ctrl[8], ctrl(1, 2, kCtrlLeft));
  EXPECT_EQ(b.word0, 1);
  EXPECT_EQ(b.ctrl[8], a.ctrl[8]);
}

TEST_F(Client, AGapSetsTheLostLinkFlagAndTheNextFrameIsTaken) {
  run();
  // Frame 1 arrives while 0 is expected: it is consumed and dropped, and the expected number goes
  // from 0 to 1, so the same frame fits when it comes again.
  ASSERT_EQ(frame(1, {ctrl(0, 0, 1)}), 1);
  EXPECT_EQ(NGCQueued(), 0);
  EXPECT_EQ(PAUSELostLink(), 1);
  EXPECT_EQ(NGCExpectedFrame(), 1u);
  ASSERT_EQ(frame(1, {ctrl(0, 0, 1)}), 1);
  EXPECT_EQ(NGCQueued(), 1);
}

TEST_F(Client, FrameNumbersCompareModulo24Bits) {
  run();
  // Bit 24 lies above the compared range, so 0x1000002 counts as frame 2.
  for (uint32_t n = 0; n < 3; ++n) ASSERT_EQ(frame(n | 0x1000000u, {ctrl(0, 0, 1)}), 1);
  EXPECT_EQ(NGCQueued(), 3);
  EXPECT_EQ(PAUSELostLink(), 0);
}

struct BadFrame {
  const char* name;
  std::vector<uint8_t> bytes;
};

class ClientBadFrames : public Client, public ::testing::WithParamInterface<BadFrame> {};

TEST_P(ClientBadFrames, AreDroppedAsLost) {
  run();
  const std::vector<uint8_t>& b = GetParam().bytes;
  // The 1 returned means the packet was consumed, not that it was good. Its number is spent, so
  // frame 1 comes next.
  EXPECT_EQ(NGCReceive(0, b.data(), static_cast<int32_t>(b.size()), 0), 1);
  EXPECT_EQ(NGCQueued(), 0);
  EXPECT_EQ(PAUSELostLink(), 1);
  ASSERT_EQ(frame(1, {ctrl(0, 0, 1)}), 1);
  EXPECT_EQ(NGCQueued(), 1);
}

// Words are little endian. The cases are a count of 13 for 12 slots, a count of 3 with two words
// present, and slot 6 where a side has slots 0 to 5.
INSTANTIATE_TEST_SUITE_P(Frames, ClientBadFrames,
                         ::testing::Values(BadFrame{"count_13", {13, 0, 4, 0, 1, 0xC0}},
                                           BadFrame{"count_past_the_end", {3, 0, 4, 0, 1, 0xC0, 2, 0xC0}},
                                           BadFrame{"slot_6", {1, 0, 4, 0, 0, 0xD8}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Client, With124FramesQueuedTheNextIsRefusedAndTakenLater) {
  run();
  for (uint32_t n = 0; n < 124; ++n) ASSERT_EQ(frame(n, {ctrl(0, 0, 1)}), 1);
  EXPECT_EQ(NGCQueued(), 124);
  // A return of 0 means the frame was not taken. The expected number stays at 124, so the same
  // frame can be offered again once a read has made room.
  EXPECT_EQ(frame(124, {ctrl(0, 0, 2)}), 0);
  EXPECT_EQ(NGCExpectedFrame(), 124u);
  TickInput r{};
  ASSERT_EQ(read_after_idle(&r), 1);
  EXPECT_EQ(frame(124, {ctrl(0, 0, 2)}), 1);
  EXPECT_EQ(NGCQueued(), 124);
}

TEST_F(Client, ReadsArePacedToOneFrameEvery3TicksAndRestartAfterAStall) {
  run();
  for (uint32_t n = 0; n < 5; ++n) ASSERT_EQ(frame(n, {ctrl(0, 0, 1)}), 1);
  TickInput r{};
  waittickstasks(60);
  EXPECT_EQ(NGCReadFrame(&r), 1);  // at once after the idle time
  EXPECT_EQ(NGCReadFrame(&r), 0);
  waittickstasks(2);
  EXPECT_EQ(NGCReadFrame(&r), 0);
  waittickstasks(1);
  EXPECT_EQ(NGCReadFrame(&r), 1);  // 3 ticks later
  // Behind by 10 ticks (under 50): frames come every call until caught up.
  waittickstasks(7);
  // Counted from the first read, it is now tick 10, so the frames due at 6 and 9 are owed. The
  // next is due at 12, so the third call gets none although one frame is still queued.
  EXPECT_EQ(NGCReadFrame(&r), 1);
  EXPECT_EQ(NGCReadFrame(&r), 1);
  EXPECT_EQ(NGCReadFrame(&r), 0);
}

TEST_F(Client, APauseEntryStopsTheClientUntilTheNextSynchronisation) {
  run();
  ASSERT_EQ(frame(0, {ctrl(0, 0, 1)}), 1);
  uint8_t kind[4] = {0, 0, 0, 0};
  // A pause entry takes a place in the queue but no frame number, and it acts when the reader
  // reaches it, after frame 0.
  ASSERT_EQ(NGCReceive(2, kind, 4, 0), 1);
  EXPECT_EQ(NGCQueued(), 2);
  EXPECT_EQ(NGCExpectedFrame(), 1u);
  TickInput r{};
  ASSERT_EQ(read_after_idle(&r), 1);
  EXPECT_EQ(read_after_idle(&r), 0);
  EXPECT_FALSE(NGCRunning());
  EXPECT_EQ(pausecalls, 1);
  EXPECT_EQ(read_after_idle(&r), 0);
  EXPECT_EQ(pausecalls, 1);
  EXPECT_EQ(NGCQueued(), 1);  // the entry stays until play resumes
  for (int i = 0; i < 10; ++i) {
    sync();
    tick(1);
  }
  EXPECT_TRUE(NGCRunning());
  EXPECT_EQ(NGCQueued(), 0);
  EXPECT_EQ(startcalls, 1);
  ASSERT_EQ(frame(1, {ctrl(0, 0, 1)}), 1);
  EXPECT_EQ(read_after_idle(&r), 1);
}

TEST_F(Client, ASlotWithoutItsWordFallsBackToTheComputer) {
  auto block = std::make_unique<db::GameInfo>();
  block->game.users[0][0] = 3;
  block->game.owner[0][0] = 2;
  block->game.users[1][4] = 5;
  block->game.owner[1][4] = 7;
  block->game.localMachine = 2;
  pggame = block.get();
  run();
  ASSERT_EQ(frame(0, {ctrl(0, 0, 1)}), 1);
  TickInput r{};
  ASSERT_EQ(read_after_idle(&r), 1);
  EXPECT_EQ(block->game.users[0][0], 3);
  EXPECT_EQ(block->game.owner[0][0], 2);
  // Away slot 4 had a user, but the frame carries no word for it, so its user and owner are
  // cleared. Home slot 0 has its word and keeps both.
  EXPECT_EQ(block->game.users[1][4], 0);
  EXPECT_EQ(block->game.owner[1][4], 0);
}

TEST_F(Client, TimesOutAfter1200TicksWithoutAGamePacket) {
  run();  // the last synchronisation came one tick ago
  // With the tick already spent in run() this makes 1200, which is not yet too long; two more pass
  // the limit.
  waittickstasks(1199);
  EXPECT_FALSE(NGCTimedOut());
  waittickstasks(2);
  EXPECT_TRUE(NGCTimedOut());
  sync();  // any game packet counts
  EXPECT_FALSE(NGCTimedOut());
}

TEST_F(Client, TheSenderCarriesPendingRequestsBeforeSamples) {
  NGCStart();
  tick(1);
  sent.clear();
  EXPECT_EQ(NGCSendCommand(TickCommands(19, 0) | 7), 0);
  // A second command is refused with 1 while one is pending, unlike a second pause request, which
  // returns 0 but changes nothing.
  EXPECT_EQ(NGCSendCommand(1), 1);
  EXPECT_EQ(NGCRequestPause(3), 0);
  EXPECT_EQ(NGCRequestPause(9), 0);  // the pending one is kept
  EXPECT_EQ(NGCRequestResume(), 0);
  // Each call sends one game packet: the pause, the command, the resume and then a sample,
  // although the command was asked for first.
  for (int i = 0; i < 4; ++i) NGCSendTick();
  const std::vector<Sent> g = game_packets();
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].usertype(), 2u);
  EXPECT_EQ(getmle(g[0].bytes.data() + 4, 4), 3u);
  EXPECT_EQ(g[1].usertype(), 8u);
  EXPECT_EQ(getmle(g[1].bytes.data() + 4, 4), static_cast<uint32_t>(TickCommands(19, 0)));
  EXPECT_EQ(g[2].usertype(), 3u);
  EXPECT_EQ(g[2].bytes.size(), 4u);
  EXPECT_EQ(g[3].bytes.size(), 8u);  // a sample: words 0 and 1, no controller
}

TEST_F(Client, PackingKeepsOnlyControllersInUseUpToTheLimit) {
  TickInput s{};
  s.word0 = TickCommands(3, 4) | 9;
  s.word1 = 4;
  s.ctrl[0] = ctrl(0, 0, 1);
  s.ctrl[5] = kCtrlSampled;
  s.ctrl[7] = 0x0003;  // neither active nor present
  s.ctrl[11] = ctrl(1, 5, 2);
  uint8_t out[28];
  // Two header words and three controllers make 4 + 3 * 2 = 10 bytes, and the 9 in the count bits
  // is replaced by 3. With a limit of 2 the last controller is left out, giving 8.
  EXPECT_EQ(NGCPackInputs(s, out), 10);
  EXPECT_EQ(getmle(out, 2), static_cast<uint32_t>(TickCommands(3, 4) | 3));
  EXPECT_EQ(getmle(out + 4, 2), s.ctrl[0]);
  EXPECT_EQ(getmle(out + 6, 2), s.ctrl[5]);
  EXPECT_EQ(getmle(out + 8, 2), s.ctrl[11]);
  EXPECT_EQ(NGCPackInputs(s, out, 2), 8);
  EXPECT_EQ(getmle(out, 2) & 15, 2u);
}

TEST_F(Client, StartGivesUpOfferingItsPacketAfterABoundedTime) {
  channeltest::refusing = true;
  // The link refuses packets, so this one keeps the urgent slot occupied and the start packet
  // cannot get in. NGCStart must then stop waiting and flag the link as lost.
  ASSERT_EQ(ZEBCommSendUrgent(99, 0, nullptr, 0), 0);  // stuck in the urgent slot
  const int32_t before = getticks();
  NGCStart();
  const int32_t waited = tickdiff(getticks(), before);
  EXPECT_GT(waited, NGC_STARTRETRY);
  EXPECT_LT(waited, NGC_STARTRETRY + 10);
  EXPECT_EQ(PAUSELostLink(), 1);
}

TEST_F(Client, TransfersDuringTheMatchAreDroppedAtTheirStart) {
  run();
  std::vector<uint8_t> start(248, 0);
  putmle(start.data(), COMM_KSTART | (8u << 8), 4);
  putmle(start.data() + 4, 2724, 4);
  // The start packet is consumed with 1 but opens no transfer: the channel stays idle and gets no
  // buffer.
  EXPECT_EQ(ZEBCommDispatch(0, start.data(), 248), 1);
  EXPECT_EQ(ZEBCommChannelState(0).recvstate, COMM_IDLE);
  EXPECT_EQ(ZEBCommChannelState(0).recvbuffer, nullptr);
}

}  // namespace

