// The channel layer: transfers, urgent and game packets, the pump's pacing,
// aborts, time-outs and hostile packets.
#include "net/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "channel_fixture.h"

namespace {

using channeltest::ChannelFixture;
using channeltest::Sent;
using channeltest::sent;

// One callback call as the tests saw it. Start, fail, sent, sendfail and notnow entries leave data
// empty; done, urgent and game entries hold a copy of the bytes, so a test can compare them after
// the layer's buffer is gone.
struct Event {
  std::string what;
  uint32_t usertype;
  int32_t channel;
  std::vector<uint8_t> data;
};
// The callbacks of all channels append here, so the order across channels can be checked as well
// as the calls themselves. It outlives a single test and is cleared in SetUp.
std::vector<Event> events;
int32_t donerefusals = 0;  // the done callback answers 0 this many times
int32_t startrefuse = -1;  // the start callback refuses this size

// The receiver owns the buffer once it answers 1: the bytes are copied into the log first and the
// buffer is then given back with ZEBCommFreeBuffer. While donerefusals lasts, it answers 0 and
// leaves the buffer alone, because the layer will offer the same transfer again.
int32_t on_done(uint32_t type, uint8_t* buffer, int32_t size, int32_t channel) {
  if (donerefusals > 0) {
    --donerefusals;
    events.push_back({"notnow", type, channel, {}});
    return 0;
  }
  events.push_back({"done", type, channel, std::vector<uint8_t>(buffer, buffer + size)});
  ZEBCommFreeBuffer(buffer);
  return 1;
}
// The call is logged before the answer is chosen, so a refused transfer still shows a "start"
// entry. The default startrefuse of -1 matches no size that the tests announce.
int32_t on_start(uint32_t type, uint8_t*, int32_t size, int32_t channel) {
  events.push_back({"start", type, channel, {}});
  return size == startrefuse ? 0 : 1;
}
void on_fail(uint32_t type, int32_t channel) { events.push_back({"fail", type, channel, {}}); }
void on_sent(uint32_t type, const uint8_t*, int32_t, int32_t channel) { events.push_back({"sent", type, channel, {}}); }
void on_sendfail(uint32_t type, int32_t channel) { events.push_back({"sendfail", type, channel, {}}); }
void on_urgent(uint32_t type, const uint8_t* data, int32_t length, int32_t channel) {
  events.push_back({"urgent", type, channel, std::vector<uint8_t>(data, data + length)});
}
// What on_game answers: 1 takes the packet, 0 refuses it, which the sender on the loopback pair
// sees as a result of 1.
int32_t gameanswer = 1;
int32_t on_game(uint32_t type, const uint8_t* data, int32_t length, int32_t channel) {
  events.push_back({"game", type, channel, std::vector<uint8_t>(data, data + length)});
  return gameanswer;
}

// Shortens the log to strings such as "done2", the event and its channel, so that one comparison
// checks kinds, channels, order and count. User types and data are left out and need their own
// checks.
std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(e.what + std::to_string(e.channel));
  return out;
}

// Test bytes that show a lost or misplaced chunk. As 7 is odd, the values repeat only after 256
// bytes: a 60-byte chunk starts with 3, the one after it with 60 * 7 + 3 = 423, which is 167 in a
// byte.
std::vector<uint8_t> pattern(int32_t n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// Adds recording callbacks and hand-made packets to the fixture's in-memory link. Tests open a
// host or client first, then call listen for the channels that are to receive.
class Channel : public ChannelFixture {
 public:
  void SetUp() override {
    ChannelFixture::SetUp();
    events.clear();
    donerefusals = 0;
    startrefuse = -1;
    gameanswer = 1;
  }
  // The channel must already be attached, since registering on one that is not answers COMM_BUSY.
  // A failed ASSERT here leaves this helper, not the calling test.
  void listen(int32_t channel) {
    ASSERT_EQ(ZEBCommSetRecv(channel, on_done, on_start, on_fail), 0);
    ASSERT_EQ(ZEBCommSetPacketRecv(channel, on_urgent, on_game), 0);
  }
  // A raw packet into a channel.
  static int32_t feed(int32_t channel, uint8_t kind, uint32_t type, std::vector<uint8_t> body, int32_t pad = 0) {
    // The vector starts out zeroed, so pad adds zero bytes after the body. A start packet from
    // le32(10) with pad 56 has 4 + 4 + 56 = 64 bytes, the full TCP packet size.
    std::vector<uint8_t> p(4 + body.size() + static_cast<size_t>(pad), 0);
    // The header is one little-endian word: the kind in the low byte, the user type in the 24 bits
    // above it.
    putmle(p.data(), kind | (type << 8), 4);
    std::copy(body.begin(), body.end(), p.begin() + 4);
    // This goes straight to the channel without the link, so nothing is added to sent. The answer
    // is 1 when the packet was consumed, dropped ones included, and 0 when it is held back.
    return ZEBCommDispatch(channel, p.data(), static_cast<int32_t>(p.size()));
  }
  static std::vector<uint8_t> le32(uint32_t v) {
    std::vector<uint8_t> b(4);
    putmle(b.data(), v, 4);
    return b;
  }
};

// ---- transfers and their packets ---------------------------------------------------

struct CountCase {
  const char* name;
  int32_t protocol;
  int32_t size;
  int32_t chunks;
  // Whole packet length with the 4-byte header, so a chunk carries packetsize - 4 bytes of the
  // transfer.
  int32_t packetsize;
  // How many bytes of the last chunk belong to the transfer; the rest fills the packet up.
  int32_t lastmeaningful;
};

class ChannelCounts : public Channel, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ChannelCounts, OneStartThenChunksAtTheFullPacketSizeAndTheBufferArrivesWhole) {
  const CountCase& c = GetParam();
  open_host(c.protocol, {1, 2});
  // Channels 1 and 2 of the same host play sender and receiver, so one pump drives both ends.
  join(1, 2);
  listen(2);
  const std::vector<uint8_t> data = pattern(c.size);
  ASSERT_EQ(ZEBCommSend(0x123456, 1, data.data(), c.size, on_sent, on_sendfail), 0);
  tick(200);
  const std::vector<Sent> starts = of_kind(COMM_KSTART);
  const std::vector<Sent> chunks = of_kind(COMM_KCHUNK);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(getmle(starts[0].bytes.data() + 4, 4), static_cast<uint32_t>(c.size));
  EXPECT_EQ(starts[0].usertype(), 0x123456u);
  ASSERT_EQ(chunks.size(), static_cast<size_t>(c.chunks));
  // The start packet and a partly filled last chunk are also sent at the full packet size.
  for (const Sent& s : sent) EXPECT_EQ(s.bytes.size(), static_cast<size_t>(c.packetsize));
  if (c.chunks > 0) {
    const std::vector<uint8_t>& last = chunks.back().bytes;
    // Skips the 4 header bytes to reach the last byte that counts. For ipx_245 that is index 4 + 1
    // - 1 = 4, for tcp_245 index 4 + 5 - 1 = 8.
    EXPECT_EQ(last[4 + static_cast<size_t>(c.lastmeaningful) - 1], data.back());
  }
  // The link dispatches inside the send call, so the receiver's done callback has run before the
  // sender learns that its last packet was taken. That puts "done2" ahead of "sent1".
  EXPECT_EQ(names(), (std::vector<std::string>{"start2", "done2", "sent1"}));
  EXPECT_EQ(events[1].data, data);
  EXPECT_EQ(events[1].usertype, 0x123456u);
  // A finished send keeps reporting 100, while the receiving side falls back to 0 once its buffer
  // is handed over.
  EXPECT_EQ(ZEBCommSendProgress(1), 100);
  EXPECT_EQ(ZEBCommRecvProgress(2), 0);
}

// The sizes sit around the chunk limits. IPX carries 248 - 4 = 244 bytes a chunk, so 244 fits in
// one and 245 needs a second with 1 byte. The others carry 60: 245 is four full chunks and one of
// 5. An empty transfer has no chunks.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChannelCounts,
    ::testing::Values(CountCase{"ipx_245", COMM_IPX, 245, 2, 248, 1}, CountCase{"tcp_245", COMM_TCP, 245, 5, 64, 5},
                      CountCase{"ipx_244", COMM_IPX, 244, 1, 248, 244}, CountCase{"modem_60", COMM_MODEM, 60, 1, 64, 60},
                      CountCase{"cable_1", COMM_CABLE, 1, 1, 64, 1}, CountCase{"ipx_empty", COMM_IPX, 0, 0, 248, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Channel, AnEmptyTransferIsOneStartPacketAndOneDoneCallbackWithoutBuffer) {
  open_host(COMM_TCP, {1, 2});
  join(1, 2);
  listen(2);
  // With size 0 the start packet alone completes the transfer, so the receiver's start and done
  // callbacks both come from it.
  ASSERT_EQ(ZEBCommSend(7, 1, nullptr, 0, on_sent, on_sendfail), 0);
  tick(4);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(names(), (std::vector<std::string>{"start2", "done2", "sent1"}));
  EXPECT_TRUE(events[1].data.empty());
}

TEST_F(Channel, ADoneCallbackAnsweringZeroSeesTheLastChunkAgain) {
  open_host(COMM_IPX, {1, 2});
  join(1, 2);
  listen(2);
  // An answer of 0 travels back through the dispatch and the link's send to the pump, which keeps
  // the chunk and sends it again. The link records a packet before dispatching it, so the refused
  // tries are counted below too.
  donerefusals = 2;
  const std::vector<uint8_t> data = pattern(300);
  ASSERT_EQ(ZEBCommSend(9, 1, data.data(), 300, on_sent, on_sendfail), 0);
  tick(20);
  EXPECT_EQ(names(), (std::vector<std::string>{"start2", "notnow2", "notnow2", "done2", "sent1"}));
  EXPECT_EQ(events[3].data, data);
  // The refused chunk went three times; the start and first chunk once.
  EXPECT_EQ(of_kind(COMM_KCHUNK).size(), 4u);
}

TEST_F(Channel, TheClientSendsOnePacketPerPumpRunAndAHostTwoWhenItsCounterReloads) {
  open_client(COMM_TCP);
  const std::vector<uint8_t> data = pattern(600);  // start + 10 chunks
  ASSERT_EQ(ZEBCommSend(1, 0, data.data(), 600, on_sent, on_sendfail), 0);
  // The pump runs every second tick, so two ticks are one chance to send.
  tick(2);  // one pump run
  EXPECT_EQ(sent.size(), 1u);
  tick(2);
  EXPECT_EQ(sent.size(), 2u);
  // The layer has to be closed before it can be opened again in the other role. Clearing sent then
  // makes the host's counts start at zero.
  ZEBCommFree();
  sent.clear();
  open_host(COMM_TCP, {1});
  ASSERT_EQ(ZEBCommSend(1, 1, data.data(), 600, on_sent, on_sendfail), 0);
  tick(2);
  EXPECT_EQ(sent.size(), 2u);  // reloaded in this run
  tick(2);
  // Two packets from the first run and one from this one: the extra packet comes only with the
  // reload.
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(Channel, SendResultsForBusyClosedAndBadChannels) {
  EXPECT_EQ(ZEBCommSend(1, 0, nullptr, 0, nullptr, nullptr), COMM_NOTOPEN);
  EXPECT_EQ(ZEBCommSendUrgent(1, 0, nullptr, 0), COMM_NOTOPEN);
  EXPECT_EQ(ZEBCommSendGame(1, 0, nullptr, 0), COMM_NOTOPEN);
  open_host(COMM_TCP, {1});
  const std::vector<uint8_t> data = pattern(100);
  EXPECT_EQ(ZEBCommSend(1, 1, data.data(), 100, nullptr, nullptr), 0);
  // No tick has passed, so the first transfer is still under way and the channel takes no second
  // one.
  EXPECT_EQ(ZEBCommSend(1, 1, data.data(), 100, nullptr, nullptr), 2);
  EXPECT_EQ(ZEBCommSend(1, 5, data.data(), 100, nullptr, nullptr), COMM_BUSY);  // never attached
  // Channel 13, the far end of the loopback pair, is the last valid number; 14 and -1 test both
  // edges of the table.
  EXPECT_EQ(ZEBCommSend(1, 14, data.data(), 100, nullptr, nullptr), COMM_BADCHANNEL);
  EXPECT_EQ(ZEBCommSend(1, -1, data.data(), 100, nullptr, nullptr), COMM_BADCHANNEL);
  EXPECT_EQ(ZEBCommSetRecv(5, on_done, nullptr, nullptr), COMM_BUSY);
  EXPECT_EQ(ZEBCommClose(14), COMM_BADCHANNEL);
}

TEST_F(Channel, UrgentPacketsAreLimitedTo60BytesAndQueuedOneAtATime) {
  open_host(COMM_TCP, {1});
  const std::vector<uint8_t> data = pattern(61);
  EXPECT_EQ(ZEBCommSendUrgent(0x40, 1, data.data(), 61), COMM_TOOLONG);
  // The packet above was refused for its length and left nothing queued, so the slot is still free
  // here. 60 bytes and the 4-byte header make the 64 checked below.
  EXPECT_EQ(ZEBCommSendUrgent(0x40, 1, data.data(), 60), 0);
  EXPECT_EQ(ZEBCommSendUrgent(0x40, 1, data.data(), 1), COMM_BUSY);
  tick(2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), 64u);
  EXPECT_EQ(sent[0].kind(), COMM_KURGENT);
  EXPECT_EQ(sent[0].usertype(), 0x40u);
  // The pump run emptied the slot, so the same call that was busy before now succeeds.
  EXPECT_EQ(ZEBCommSendUrgent(0x40, 1, data.data(), 1), 0);
}

TEST_F(Channel, ARefusedUrgentPacketStaysPendingAndGoesBeforeTheNextChunk) {
  open_host(COMM_TCP, {1});
  const std::vector<uint8_t> data = pattern(100);
  ASSERT_EQ(ZEBCommSend(3, 1, data.data(), 100, nullptr, nullptr), 0);
  ASSERT_EQ(ZEBCommSendUrgent(4, 1, data.data(), 2), 0);
  // A refusing link answers 0 before it records anything, which is why sent stays empty although
  // the pump tried.
  channeltest::refusing = true;
  tick(2);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(ZEBCommSendUrgent(4, 1, data.data(), 2), COMM_BUSY);
  channeltest::refusing = false;
  tick(2);
  ASSERT_GE(sent.size(), 1u);
  // The urgent packet was queued after the transfer and still overtakes it.
  EXPECT_EQ(sent[0].kind(), COMM_KURGENT);
  // 4 header bytes and 2 of data: unlike transfer packets, urgent ones are not filled up to 64.
  EXPECT_EQ(sent[0].bytes.size(), 6u);
}

TEST_F(Channel, GamePacketsGoAtOnceWithinTheTransportsLimit) {
  open_host(COMM_TCP, {1});
  const std::vector<uint8_t> data = pattern(28);
  // TCP game packets end at 24 bytes, 20 of them data. IPX allows 28 bytes of data, tested below.
  EXPECT_EQ(ZEBCommSendGame(5, 1, data.data(), 21), COMM_TOOLONG);
  EXPECT_EQ(ZEBCommSendGame(5, 1, data.data(), 20), 0);
  // No tick was needed: game packets skip the pump and reach the link inside the call.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), 24u);
  EXPECT_EQ(sent[0].kind(), COMM_KGAME);
  channeltest::refusing = true;
  EXPECT_EQ(ZEBCommSendGame(5, 1, data.data(), 2), 1);
  ZEBCommFree();
  open_host(COMM_IPX, {1});
  EXPECT_EQ(ZEBCommSendGame(5, 1, data.data(), 28), 1);  // refused by the link
  // The link is still refusing, yet the answer is COMM_TOOLONG, so the length is checked before
  // the link is tried.
  EXPECT_EQ(ZEBCommSendGame(5, 1, data.data(), 29), COMM_TOOLONG);
}

TEST_F(Channel, TheLoopbackPairDeliversGameAndUrgentPacketsBothWays) {
  open_host(COMM_TCP, {});
  listen(0);
  listen(13);
  const uint8_t d[3] = {1, 2, 3};
  // Channels 0 and 13 are joined inside the layer; the callback on 13 has already run when this
  // returns.
  EXPECT_EQ(ZEBCommSendGame(0xABCDEF12, 0, d, 3), 0);  // user type masked to 24 bits
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].what, "game");
  EXPECT_EQ(events[0].channel, 13);
  EXPECT_EQ(events[0].usertype, 0xCDEF12u);
  EXPECT_EQ(events[0].data, (std::vector<uint8_t>{1, 2, 3}));
  gameanswer = 0;
  EXPECT_EQ(ZEBCommSendGame(1, 13, d, 3), 1);  // channel 0's callback refused
  EXPECT_EQ(events.back().channel, 0);
  ASSERT_EQ(ZEBCommSendUrgent(11, 13, d, 2), 0);
  tick(2);
  EXPECT_EQ(events.back().what, "urgent");
  EXPECT_EQ(events.back().channel, 0);
  // Loopback traffic does not pass through the link operations.
  EXPECT_TRUE(sent.empty());
  // Transfers too.
  const std::vector<uint8_t> data = pattern(130);
  ASSERT_EQ(ZEBCommSend(2, 0, data.data(), 130, on_sent, on_sendfail), 0);
  tick(20);
  // The receiver's done comes just before the sender's sent, so the two are read from the end of
  // the log.
  EXPECT_EQ(events[events.size() - 2].what, "done");
  EXPECT_EQ(events[events.size() - 2].channel, 13);
  EXPECT_EQ(events[events.size() - 2].data, data);
  EXPECT_EQ(events.back().what, "sent");
}

TEST_F(Channel, WithoutADoneCallbackTransferPacketsAreHeldBackButNotOnAClosedChannel) {
  open_host(COMM_TCP, {1});
  // The answer 0 asks the link to offer the packet again later, so a transfer that begins before
  // the callbacks are set is not lost.
  EXPECT_EQ(feed(1, COMM_KSTART, 1, le32(10), 56), 0);
  // Answering 0 here would have the link repeat a packet that nobody will take, so it is consumed.
  EXPECT_EQ(feed(3, COMM_KSTART, 1, le32(10), 56), 1);  // closed: dropped
  listen(1);
  EXPECT_EQ(feed(1, COMM_KSTART, 1, le32(10), 56), 1);
}

// ---- time-outs and aborts ----------------------------------------------------------------

TEST_F(Channel, ASilentSenderIsDroppedByThePumpAfter1920Ticks) {
  open_host(COMM_TCP, {1});
  listen(1);
  ASSERT_EQ(feed(1, COMM_KSTART, 77, le32(500), 56), 1);
  ASSERT_EQ(feed(1, COMM_KCHUNK, 77, pattern(60)), 1);
  const int32_t last = getticks();
  while (tickdiff(getticks(), last) < 1920) tick(1);
  EXPECT_EQ(ZEBCommChannelState(1).recvstate, COMM_ACTIVE);
  // 60 of 500 bytes are 12 percent. At exactly 1920 ticks of silence the transfer is still alive.
  EXPECT_EQ(ZEBCommRecvProgress(1), 12);
  // The time-out is noticed in a pump run, and these ticks are enough to include one past the
  // limit.
  tick(3);
  EXPECT_EQ(ZEBCommChannelState(1).recvstate, COMM_IDLE);
  EXPECT_EQ(names(), (std::vector<std::string>{"start1", "fail1"}));
  EXPECT_EQ(events.back().usertype, 77u);
}

TEST_F(Channel, ATransferTheLinkKeepsRefusingFailsAfter1920Ticks) {
  open_host(COMM_TCP, {1});
  const std::vector<uint8_t> data = pattern(100);
  ASSERT_EQ(ZEBCommSend(6, 1, data.data(), 100, on_sent, on_sendfail), 0);
  channeltest::refusing = true;
  // Still short of the limit, so the steady refusals have not yet been reported to the sender.
  tick(1918);
  EXPECT_TRUE(events.empty());
  tick(6);
  EXPECT_EQ(names(), (std::vector<std::string>{"sendfail1"}));
  EXPECT_EQ(ZEBCommChannelState(1).sendstate, COMM_IDLE);
}

TEST_F(Channel, AnAbortFromTheSenderDropsTheReceiversTransfer) {
  open_host(COMM_IPX, {1, 2});
  join(1, 2);
  listen(2);
  // 2000 bytes need nine IPX chunks, so the single pump run below leaves the transfer in progress
  // when the abort comes.
  const std::vector<uint8_t> data = pattern(2000);
  ASSERT_EQ(ZEBCommSend(8, 1, data.data(), 2000, on_sent, on_sendfail), 0);
  tick(2);
  EXPECT_EQ(ZEBCommChannelState(2).recvstate, COMM_ACTIVE);
  ASSERT_EQ(ZEBCommAbortSend(1), 0);
  tick(3);
  // The sender's own callback fires before the abort packet has reached channel 2, whose fail
  // comes last.
  EXPECT_EQ(names(), (std::vector<std::string>{"start2", "sendfail1", "fail2"}));
  EXPECT_EQ(ZEBCommChannelState(2).recvstate, COMM_IDLE);
  EXPECT_EQ(ZEBCommChannelState(1).sendstate, COMM_IDLE);
  EXPECT_EQ(of_kind(COMM_KABORT).size(), 1u);
  EXPECT_EQ(of_kind(COMM_KABORTACK).size(), 0u);  // the receiver was not sending
}

TEST_F(Channel, AnAbortFromTheReceiverStopsTheSenderAfterTheAcknowledgement) {
  open_host(COMM_IPX, {1, 2});
  join(1, 2);
  listen(1);
  listen(2);
  const std::vector<uint8_t> data = pattern(2000);
  ASSERT_EQ(ZEBCommSend(8, 1, data.data(), 2000, on_sent, on_sendfail), 0);
  tick(2);
  // Aborting on a channel that is only receiving still sends the abort to the other end, which is
  // how a receiver stops a sender.
  ASSERT_EQ(ZEBCommAbortSend(2), 0);  // channel 2 was idle: no fail of its own
  tick(3);
  // The acknowledgement reaches the receiver before the sender's link has
  // reported it taken.
  EXPECT_EQ(names(), (std::vector<std::string>{"start2", "fail2", "sendfail1"}));
  const std::vector<Sent> acks = of_kind(COMM_KABORTACK);
  ASSERT_EQ(acks.size(), 1u);
  // The acknowledgement carries the user type of the transfer it ends, and leaves by the sender's
  // connection, slot 1.
  EXPECT_EQ(acks[0].usertype(), 8u);
  EXPECT_EQ(acks[0].slot, 1);
  EXPECT_EQ(ZEBCommAckAbort(1), 1);  // no longer sending
  EXPECT_EQ(ZEBCommAbortSend(5), 1);  // closed
}

TEST_F(Channel, ANewStartDuringATransferCancelsItAndIsItselfDropped) {
  open_host(COMM_TCP, {1});
  listen(1);
  ASSERT_EQ(feed(1, COMM_KSTART, 1, le32(100), 56), 1);
  // The second start is consumed, but it only cancels: the log below has one fail and no second
  // start, and the sender must begin again.
  ASSERT_EQ(feed(1, COMM_KSTART, 2, le32(10), 56), 1);
  EXPECT_EQ(ZEBCommChannelState(1).recvstate, COMM_IDLE);
  EXPECT_EQ(feed(1, COMM_KCHUNK, 2, pattern(60)), 1);  // idle: dropped
  EXPECT_EQ(names(), (std::vector<std::string>{"start1", "fail1"}));
}

// ---- hostile packets -------------------------------------------------------------------------

TEST_F(Channel, ShortPacketsAndShortChunksNeverReadPastTheirEnd) {
  open_host(COMM_TCP, {1});
  listen(1);
  // One byte short of the header.
  const uint8_t three[3] = {5, 0, 0};
  EXPECT_EQ(ZEBCommDispatch(1, three, 3), 1);
  EXPECT_EQ(ZEBCommDispatch(1, nullptr, 0), 1);
  EXPECT_EQ(feed(1, COMM_KSTART, 1, {1, 0}), 1);  // start without its size
  EXPECT_EQ(ZEBCommChannelState(1).recvstate, COMM_IDLE);
  ASSERT_EQ(feed(1, COMM_KSTART, 1, le32(10)), 1);
  // A chunk of 3 bytes takes 3 bytes, not 10.
  ASSERT_EQ(feed(1, COMM_KCHUNK, 1, {9, 8, 7}), 1);
  EXPECT_EQ(ZEBCommChannelState(1).received, 3u);
  // Only 10 - 3 = 7 bytes are still due, so 7 of these 60 are taken and the rest is ignored. Byte
  // 3 of the result is therefore the first byte of the pattern.
  ASSERT_EQ(feed(1, COMM_KCHUNK, 1, pattern(60)), 1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].data.size(), 10u);
  EXPECT_EQ(events[1].data[0], 9);
  EXPECT_EQ(events[1].data[3], pattern(60)[0]);
  EXPECT_TRUE(events.empty() == false);
}

TEST_F(Channel, SizesTheStartCallbackOrTheLayerRefusesDropTheTransfer) {
  open_host(COMM_TCP, {1});
  listen(1);
  startrefuse = 50;
  ASSERT_EQ(feed(1, COMM_KSTART, 3, le32(50), 56), 1);
  EXPECT_EQ(ZEBCommChannelState(1).recvstate, COMM_IDLE);
  EXPECT_EQ(ZEBCommChannelState(1).recvbuffer, nullptr);
  EXPECT_EQ(feed(1, COMM_KCHUNK, 3, pattern(60)), 1);
  // The start callback was asked and refused, after which the fail callback is told as well.
  EXPECT_EQ(names(), (std::vector<std::string>{"start1", "fail1"}));
  events.clear();
  ASSERT_EQ(feed(1, COMM_KSTART, 3, le32(COMM_MAXTRANSFER + 1), 56), 1);
  // Above COMM_MAXTRANSFER the start callback is not asked at all; the transfer goes directly to
  // fail.
  EXPECT_EQ(names(), (std::vector<std::string>{"fail1"}));
  // As a signed 32-bit number this size is -1, so it also covers a size that could slip below an
  // upper limit.
  ASSERT_EQ(feed(1, COMM_KSTART, 3, le32(0xFFFFFFFF), 56), 1);
  EXPECT_EQ(ZEBCommChannelState(1).recvstate, COMM_IDLE);
}

TEST_F(Channel, PacketsForChannelsOutsideTheTableOrAClosedLayerAreConsumed) {
  // Kind 0, user type 1, then the little-endian value 10.
  const uint8_t p[8] = {0, 1, 0, 0, 10, 0, 0, 0};
  EXPECT_EQ(ZEBCommDispatch(0, p, 8), 1);
  open_client(COMM_TCP);
  // A client has channel 0 alone, so channel 1 is not open even though its number is valid.
  EXPECT_EQ(ZEBCommDispatch(1, p, 8), 1);
  EXPECT_EQ(ZEBCommDispatch(-3, p, 8), 1);
  EXPECT_EQ(ZEBCommDispatch(0, p, 8), 0);  // no callbacks yet: held back
}

// ---- closing -------------------------------------------------------------------------------

TEST_F(Channel, ClosingAndPurgingCloseOnlyTheirOwnConnections) {
  open_host(COMM_TCP, {1});
  listen(1);
  ASSERT_EQ(feed(1, COMM_KSTART, 4, le32(100), 56), 1);
  // Channel 13 belongs to the loopback pair and has no connection, so the link's close must not be
  // called.
  EXPECT_EQ(ZEBCommClose(13), 0);
  EXPECT_TRUE(channeltest::closedslots.empty());
  EXPECT_EQ(ZEBCommClose(1), 0);
  EXPECT_EQ(channeltest::closedslots, (std::vector<int32_t>{1}));
  // Closing in the middle of a transfer reports it as failed instead of dropping it silently.
  EXPECT_EQ(names(), (std::vector<std::string>{"start1", "fail1"}));
  EXPECT_EQ(ZEBCommChannelState(1).recvstate, COMM_CLOSED);
  ZEBCommPurge();
  EXPECT_EQ(channeltest::shutdowns, 1);
  EXPECT_EQ(ZEBCommIsOpen(), 0);
  EXPECT_EQ(ZEBCommClose(1), 1);
}

TEST_F(Channel, AnIPXHostHandsClosedConnectionsToThePoolAndPurgesThroughIt) {
  open_host(COMM_IPX, {4});
  EXPECT_EQ(ZEBCommClose(4), 0);
  // Under IPX the connection goes back through release, and the purge ends in poolshutdown where
  // TCP uses shutdown.
  EXPECT_EQ(channeltest::released, (std::vector<int32_t>{4}));
  ZEBCommPurge();
  EXPECT_EQ(channeltest::poolshutdowns, 1);
  EXPECT_EQ(channeltest::shutdowns, 0);
}

TEST_F(Channel, AClientPurgeClosesItsConnectionAndTheTransport) {
  open_client(COMM_MODEM);
  ZEBCommPurge();
  // A client's single connection is conns[0], hence slot 0.
  EXPECT_EQ(channeltest::closedslots, (std::vector<int32_t>{0}));
  EXPECT_EQ(channeltest::shutdowns, 1);
}

// Link operations that look, each time they are called, whether another
// thread could take the channel layer's lock just then. A transport's
// receive thread holds its link lists while it waits for that lock, and
// closing a link takes those lists: an operation called under the lock
// would leave the two threads waiting on each other.
std::vector<bool> unlockedcalls;

// Tries the layer's lock from a second thread, since the question is whether someone other than
// the caller could take it. It answers true as soon as that thread succeeds and gives up after
// 60000 waits of at least 1 ms, a minute or more.
bool lock_free_elsewhere() {
  std::atomic<bool> taken{false};
  std::thread other([&taken] {
    CommLock lock;
    taken.store(true);
  });
  // Only a held lock makes this wait long; a free one is taken at once.
  for (int i = 0; i < 60000 && !taken.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool result = taken.load();
  if (result) {
    other.join();
  } else {
    other.detach();  // it takes the lock once the layer lets it go
  }
  return result;
}
// These three stand in for the fixture's operations and log the lock's state instead of the slot.
void checking_close(NetConnection*) { unlockedcalls.push_back(lock_free_elsewhere()); }
void checking_shutdown() { unlockedcalls.push_back(lock_free_elsewhere()); }
int32_t checking_release(NetConnection*) {
  unlockedcalls.push_back(lock_free_elsewhere());
  return 0;
}

struct UnlockedCase {
  const char* name;
  int32_t protocol;
  bool host;
  size_t calls;  // close or release, then purge's close and/or shutdown
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const UnlockedCase& c, std::ostream* os) { *os << c.name; }

class ChannelUnlocked : public ChannelFixture, public ::testing::WithParamInterface<UnlockedCase> {};

TEST_P(ChannelUnlocked, LinksAreClosedOutsideTheLayersLock) {
  const UnlockedCase& c = GetParam();
  // Starts from the fixture's table so that sending and the protocol choice keep working, then
  // swaps the operations that end a link.
  CommLinkOps ops = channeltest::fakeops;
  ops.close = checking_close;
  ops.shutdown = checking_shutdown;
  ops.release = checking_release;
  ops.poolshutdown = checking_shutdown;
  ZEBCommSetLinkOps(&ops);
  unlockedcalls.clear();
  if (c.host) {
    open_host(c.protocol, {1});
    // Gives the host its first call, close for TCP or release for IPX; the purge adds shutdown or
    // poolshutdown.
    EXPECT_EQ(ZEBCommClose(1), 0);
  } else {
    open_client(c.protocol);
  }
  ZEBCommPurge();
  // One comparison checks both the number of calls and that the lock was free in each. A client
  // makes its two calls, close and shutdown, in the purge.
  EXPECT_EQ(unlockedcalls, std::vector<bool>(c.calls, true));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelUnlocked,
                         ::testing::Values(UnlockedCase{"tcp_host", COMM_TCP, true, 2},
                                           UnlockedCase{"ipx_host", COMM_IPX, true, 2},
                                           UnlockedCase{"tcp_client", COMM_TCP, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Channel, PeerNamesCopyAtMost15CharactersOfOpenChannels) {
  open_host(COMM_IPX, {2, 3});
  // 18 characters, of which the first 15, "a" to "o", are kept below.
  std::strcpy(conns[2].playername, "abcdefghijklmnopqr");
  ZEBCommClose(3);
  ASSERT_EQ(ZEBCommPeerNames(), 0);
  // ZEBCommPeerNames fills this table by channel number; channel 3 was named "player3" by the
  // fixture but is closed, so its entry is empty.
  EXPECT_STREQ(netplayernames.name[2], "abcdefghijklmno");
  EXPECT_STREQ(netplayernames.name[3], "");
}

}  // namespace
