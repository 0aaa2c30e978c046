/*
 * Drives two packet links against each other over a simulated faulty device, on a clock that moves
 * only when a test ticks it. The transfer tests push numbered payloads both ways through loss,
 * reordering and corruption, and compare two runs of one seed. The edge and hostile cases put
 * hand-built frames straight into one end's input, then look at its queues, counters and the log
 * of its writes. Nearly all run as datagram and as stream. The last tests check block sizes, the
 * widening of sequence numbers, and how opens and sends are refused.
 */
#include "net/pktlink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cmn/crc.h"
#include "link_fixture.h"

namespace {

using linktest::End;
using linktest::LinkFixture;

// Payload i of a direction: 1 .. max bytes of a pattern tied to i.
std::vector<uint8_t> payload(int dir, int i, int32_t maxpayload) {
  // The length varies with i and wraps at the maximum: for direction 0 and a maximum of 100,
  // payload 1 has 38 bytes and payload 3 has 1 + 111 % 100 = 12.
  std::vector<uint8_t> p(static_cast<size_t>(1 + (i * 37 + dir * 11) % maxpayload));
  // The sum is cut to a byte. Since dir is added to every byte, a payload that turned up in the
  // wrong direction would differ.
  for (size_t j = 0; j < p.size(); ++j) p[j] = static_cast<uint8_t>(i * 7 + static_cast<int>(j) * 13 + dir);
  return p;
}

// A frame as a peer would build it.
std::vector<uint8_t> frame(uint8_t seqorcode, uint8_t ack, std::vector<uint8_t> body = {}) {
  // The six header bytes are start, body length, sequence or control code, acknowledgement, and
  // two for the CRC. The length has to fit one byte.
  std::vector<uint8_t> f{PKT_START, static_cast<uint8_t>(body.size()), seqorcode, ack, 0, 0};
  f.insert(f.end(), body.begin(), body.end());
  // The CRC covers header and body while its own two bytes are still zero, then goes in high byte
  // first.
  uint16_t crc = crc16(f);
  f[4] = static_cast<uint8_t>(crc >> 8);
  f[5] = static_cast<uint8_t>(crc);
  return f;
}

// ---- transfer over faulty devices ------------------------------------------------

struct FaultMix {
  // Becomes part of the test's name, so it may hold only letters and digits and must be unique.
  const char* name;
  LossyConfig config;
};

// The seed is the same for every mix, so a failing case fails the same way when run again.
LossyConfig mix(int32_t loss, int32_t dup, int32_t reorder, int32_t delay, int32_t corrupt) {
  LossyConfig c;
  c.seed = 1234;
  c.losspermille = loss;
  c.duppermille = dup;
  c.reorder = reorder;
  c.delay = delay;
  c.corruptevery = corrupt;
  return c;
}

// Loss and duplicates are in thousandths, so 200 is one in five. Each entry turns on a single
// fault, which shows the kind of fault a failure belongs to.
const FaultMix kMixes[] = {
    {"None", mix(0, 0, 0, 0, 0)},
    {"Loss20Percent", mix(200, 0, 0, 0, 0)},
    {"ReorderWindow4", mix(0, 0, 4, 0, 0)},
    {"Duplicates", mix(0, 200, 0, 0, 0)},
    {"OneCorruptByteIn50", mix(0, 0, 0, 0, 50)},
    {"Delay10Ticks", mix(0, 0, 0, 10, 0)},
};

struct TransferCase {
  FaultMix mix;
  bool datagram;
};

std::vector<TransferCase> transfer_cases() {
  std::vector<TransferCase> cases;
  for (const FaultMix& m : kMixes) {
    for (bool datagram : {true, false}) cases.push_back({m, datagram});
  }
  return cases;
}

class Transfer : public LinkFixture, public ::testing::WithParamInterface<TransferCase> {
 protected:
  // What two runs of one seed must agree on: the device's trace of the traffic and the number of
  // ticks needed.
  struct Outcome {
    uint64_t trace = 0;
    int32_t ticks = 0;
  };

  // Sends n payloads each way and checks they all arrive once, in order.
  Outcome run(int n) {
    LossyConfig config = GetParam().mix.config;
    // The mixes leave the device kind at its default, so it is set here from the second half of
    // the parameter.
    config.datagram = GetParam().datagram ? 1 : 0;
    make_pair(config);
    const int32_t maxpayload = 200;
    // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value.
    EXPECT_TRUE(open_both(maxpayload, 5));
    int sent[2] = {0, 0};
    End* e[2] = {&a, &b};
    int32_t ticks = 0;
    // Runs until both ends hold n payloads. The tick limit turns a stalled link into a failed size
    // check instead of an endless loop.
    while ((a.got.size() < static_cast<size_t>(n) || b.got.size() < static_cast<size_t>(n)) && ticks < 200000) {
      for (int d = 0; d < 2; ++d) {
        // Fills the window before each tick. A refusal leaves sent[d] alone, so that payload is
        // offered again after the tick.
        while (sent[d] < n) {
          std::vector<uint8_t> p = payload(d, sent[d], maxpayload);
          if (linksend(&e[d]->link, p.data(), static_cast<int32_t>(p.size())) == 0) break;
          ++sent[d];
        }
      }
      tick();
      ++ticks;
    }
    for (int d = 0; d < 2; ++d) {
      // What direction d sends arrives at the other end, so direction 0 is checked in b and
      // direction 1 in a.
      const End* to = e[1 - d];
      EXPECT_EQ(to->got.size(), static_cast<size_t>(n));
      for (size_t i = 0; i < to->got.size() && i < static_cast<size_t>(n); ++i) {
        // Only the first difference is reported, since one lost or extra payload would shift all
        // that follow.
        if (to->got[i] != payload(d, static_cast<int>(i), maxpayload)) {
          ADD_FAILURE() << "direction " << d << " payload " << i << " differs";
          break;
        }
      }
    }
    EXPECT_EQ(a.closedcalls + b.closedcalls, 0);
    // The trace is taken before the links close, because closing writes frames of its own.
    Outcome o{lossytrace(pair), ticks};
    linkclose(&a.link);
    linkclose(&b.link);
    return o;
  }
};

TEST_P(Transfer, EveryPayloadArrivesOnceInOrderAndTheRunRepeats) {
  // 2000 payloads take the 7-bit sequence numbers round more than 15 times in each direction.
  Outcome first = run(2000);
  // The same seed gives the same run, byte for byte on the wire.
  TearDown();
  // A new clock and device are not enough: both ends are reset too, so that the second run counts
  // its deliveries from zero.
  SetUp();
  a.reset();
  b.reset();
  Outcome second = run(2000);
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_EQ(first.ticks, second.ticks);
}

INSTANTIATE_TEST_SUITE_P(FaultMixes, Transfer, ::testing::ValuesIn(transfer_cases()),
                         [](const ::testing::TestParamInfo<TransferCase>& info) {
                           return std::string(info.param.mix.name) + (info.param.datagram ? "Datagram" : "Stream");
                         });

}  // namespace

namespace {

// ---- the edge cases, on both kinds of device ------------------------------------

struct EdgeCase {
  const char* name;
  // Naming class Edge here also declares it, so the table type can come before the class. The
  // cases capture nothing, which lets them convert to a plain function pointer.
  void (*run)(class Edge& t);
};

// The helpers are public because the cases are lambdas outside the class and reach them through t.
class Edge : public LinkFixture, public ::testing::WithParamInterface<std::tuple<EdgeCase, bool>> {
 public:
  void SetUp() override {
    LinkFixture::SetUp();
    config.seed = 99;
    config.datagram = std::get<1>(GetParam()) ? 1 : 0;
    make_pair(config);
    ASSERT_TRUE(open_both(100, 5));
  }

  // From now on nothing that is written arrives (what is in flight goes too).
  void deafen() {
    // Works on a copy, so config keeps the settings that hear() puts back. Frames given to
    // lossyinject still arrive while the line is deaf.
    LossyConfig c = config;
    c.losspermille = 1000;
    lossyconfigure(pair, c);
    lossyflush(pair, 0);
    lossyflush(pair, 1);
  }
  // Restores the settings but not the frames lost meanwhile. Calling deafen() and then hear()
  // therefore just empties the wire, so that the next frame to arrive is the injected one.
  void hear() { lossyconfigure(pair, config); }

  bool send(End& e, int i) {
    std::vector<uint8_t> p = payload(0, i, 100);
    return linksend(&e.link, p.data(), static_cast<int32_t>(p.size())) == 1;
  }

  // Sends n payloads from a to b and ticks until b has them (bounded).
  void transfer(int first, int n) {
    // Counts from the start of the test: b must end up with first + n payloads. With n = 0 nothing
    // is sent and the call only waits, as transfer(16, 0) does for the 16 already queued.
    int sent = first;
    for (int t = 0; t < 5000 && b.got.size() < static_cast<size_t>(first + n); ++t) {
      while (sent < first + n && send(a, sent)) ++sent;
      tick();
    }
  }

  // The exact count matters as much as the contents, since a payload delivered twice would show
  // there.
  bool all_in_order(const End& e, int n) {
    if (e.got.size() != static_cast<size_t>(n)) return false;
    for (int i = 0; i < n; ++i) {
      if (e.got[static_cast<size_t>(i)] != payload(0, i, 100)) return false;
    }
    return true;
  }

  PktBlock* block(End& e) { return pktblock(&e.link); }

  LossyConfig config;
};

const EdgeCase kEdgeCases[] = {
    {"Window5RefusesThe16thUnacknowledgedSend",
     [](Edge& t) {
       t.deafen();
       // With no acknowledgement coming back, no send buffer is freed, and 15 sends use up all of
       // them.
       for (int i = 0; i < 15; ++i) EXPECT_TRUE(t.send(t.a, i)) << i;
       EXPECT_FALSE(t.send(t.a, 15));
       EXPECT_EQ(queuecount(&t.block(t.a)->freesend), 0);
       t.hear();
       bool resumed = false;
       // One attempt per tick, ending at the first success, so payload 15 is queued once. It
       // succeeds only after a resend has got through and its acknowledgement has freed a buffer.
       for (int k = 0; k < 500 && !resumed; ++k) {
         t.tick();
         resumed = t.send(t.a, 15);
       }
       EXPECT_TRUE(resumed);
       t.transfer(16, 0);
       EXPECT_TRUE(t.all_in_order(t.b, 16));
     }},
    {"Sequence127IsFollowedByZero",
     [](Edge& t) {
       // Sequences start at 1, so payload 126 travels as 127 and payload 127 as 128, which is 0 in
       // seven bits. After 130 payloads the next expected is 131, as the counter itself is not cut
       // to seven bits.
       t.transfer(0, 130);
       EXPECT_TRUE(t.all_in_order(t.b, 130));
       EXPECT_EQ(t.block(t.b)->nextexpected, 131u);
       // The frame after 127 carried 0 on the wire.
       EXPECT_EQ(sequnwrap(0, 127), 128u);
     }},
    {"DuplicateIsDroppedNotDeliveredTwice",
     [](Edge& t) {
       t.transfer(0, 3);
       ASSERT_EQ(t.b.got.size(), 3u);
       t.deafen();
       t.hear();
       // Payload 1 went out with sequence 2, so this is an exact repeat of a frame b has already
       // delivered.
       std::vector<uint8_t> again = frame(2, 0, payload(0, 1, 100));
       lossyinject(t.pair, 1, again);
       t.tick(3);
       EXPECT_EQ(t.b.got.size(), 3u);
       EXPECT_EQ(t.block(t.b)->nextexpected, 4u);
       EXPECT_EQ(queuecount(&t.block(t.b)->received), 0);
     }},
    {"RefusedDeliveryHoldsTheQueue",
     [](Edge& t) {
       t.b.refuse = true;
       for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.send(t.a, i));
       t.tick(20);
       EXPECT_TRUE(t.b.got.empty());
       EXPECT_EQ(queuecount(&t.block(t.b)->received), 3);
       // nextexpected moves on delivery, not on arrival: three frames are held, yet it still names
       // the first.
       EXPECT_EQ(t.block(t.b)->nextexpected, 1u);
       t.b.refuse = false;
       t.tick(2);
       EXPECT_TRUE(t.all_in_order(t.b, 3));
     }},
    {"PeerCloseFrameClosesAtOnce",
     [](Edge& t) {
       t.deafen();
       t.hear();
       lossyinject(t.pair, 1, frame(PKT_CLOSE, 0));
       t.tick();
       EXPECT_EQ(t.b.closedcalls, 1);
       EXPECT_EQ(t.b.link.state.load(), 0);
       // The link has moved from the open list to the closed list; queueindex is negative for a
       // link not on the list. It keeps its place there until linkclose releases it, which is why
       // that call still returns 1.
       EXPECT_GE(queueindex(linkclosedlist(), &t.b.link), 0);
       EXPECT_LT(queueindex(linkopenlist(), &t.b.link), 0);
       EXPECT_EQ(linksend(&t.b.link, reinterpret_cast<const uint8_t*>("x"), 1), 0);
       EXPECT_EQ(linkclose(&t.b.link), 1);
       EXPECT_LT(queueindex(linkclosedlist(), &t.b.link), 0);
     }},
    {"AckOnlyFrameOfSixBytesIsAccepted",
     [](Edge& t) {
       t.deafen();
       const int32_t before = t.block(t.b)->framesreceived;
       lossyinject(t.pair, 1, frame(PKT_ACKONLY, 0));
       t.tick();
       EXPECT_EQ(t.block(t.b)->framesreceived, before + 1);
       // The state of an open link is the number of silent polls it has left, and a valid frame
       // without payload is enough to set it back to the full value.
       EXPECT_EQ(t.b.link.state.load(), PKT_SILENCE);
     }},
    {"SilenceClosesAfter400PollsAndTheRetryGrant",
     [](Edge& t) {
       // One tick first, so that the countdown starts from a recent frame.
       t.tick();
       t.deafen();
       t.b.retrygrant = 50;
       const int32_t left = t.b.link.state.load();
       ASSERT_GT(left, PKT_SILENCE - 4);
       // If 400 polls are left, the retry callback is asked at poll 400 and grants 50 more, so the
       // link is still open after 449 polls. At 450 it is asked again, grants nothing, and the
       // link closes.
       t.tick(left + 50 - 1);
       EXPECT_EQ(t.b.closedcalls, 0);
       EXPECT_EQ(t.b.retrycalls, 1);
       t.tick();
       EXPECT_EQ(t.b.closedcalls, 1);
       EXPECT_EQ(t.b.retrycalls, 2);
       EXPECT_EQ(t.b.link.state.load(), 0);
     }},
    {"BadCrcIsSkippedAndTheFirstMissingSequenceRequested",
     [](Edge& t) {
       t.deafen();
       t.hear();
       std::vector<uint8_t> bad = frame(1, 0, {1, 2, 3});
       // Byte 7 is the second byte of the body, after the six of the header. The header stays
       // intact and only the CRC can give the damage away.
       bad[7] ^= 0x40;
       lossyinject(t.pair, 1, bad);
       t.tick();
       EXPECT_TRUE(t.b.got.empty());
       bool requested = false;
       for (const auto& w : lossywrites(t.pair, 1)) {
         // A frame with no body and a plain sequence number asks for that frame again, so this
         // looks for a request for sequence 1.
         if (w.size() == 6 && w[1] == 0 && w[2] == 1) requested = true;
       }
       EXPECT_TRUE(requested);
     }},
    {"GapAsksForTheFirstEmptySlot",
     [](Edge& t) {
       t.deafen();
       t.hear();
       // Sequence 2 arrives while 1 is still missing, so it has to be kept but not delivered.
       lossyinject(t.pair, 1, frame(2, 0, {9}));
       t.tick();
       EXPECT_TRUE(t.b.got.empty());
       EXPECT_EQ(queuecount(&t.block(t.b)->received), 1);
       bool requested = false;
       for (const auto& w : lossywrites(t.pair, 1)) {
         if (w.size() == 6 && w[1] == 0 && w[2] == 1) requested = true;
       }
       EXPECT_TRUE(requested);
       // Filling the gap releases both in the same tick, the new frame ahead of the one that was
       // waiting.
       lossyinject(t.pair, 1, frame(1, 0, {8}));
       t.tick();
       ASSERT_EQ(t.b.got.size(), 2u);
       EXPECT_EQ(t.b.got[0], std::vector<uint8_t>{8});
       EXPECT_EQ(t.b.got[1], std::vector<uint8_t>{9});
     }},
    {"ResendRequestSendsThatFrameAtTheNextPoll",
     [](Edge& t) {
       t.deafen();
       ASSERT_TRUE(t.send(t.a, 0));
       ASSERT_TRUE(t.send(t.a, 1));
       t.tick();
       t.hear();
       // Counted after the two lost first sendings, so that only what follows the request is
       // looked at.
       const int writes = lossystats(t.pair, 0).writes;
       lossyinject(t.pair, 0, frame(2, 0));
       t.tick();
       bool resent = false;
       auto w = lossywrites(t.pair, 0);
       // The new writes are the last ones in the log: with 10 entries and 3 of them new, i starts
       // at 7.
       for (size_t i = w.size() - static_cast<size_t>(lossystats(t.pair, 0).writes - writes); i < w.size(); ++i) {
         if (w[i].size() > 6 && w[i][2] == 2) resent = true;
         EXPECT_FALSE(w[i].size() > 6 && w[i][2] == 1) << "only the requested frame goes out";
       }
       EXPECT_TRUE(resent);
     }},
    {"CutLineClosesBothEnds",
     [](Edge& t) {
       LossyConfig c = t.config;
       // The cut lies two ticks ahead, so four ticks are enough for both ends to notice it.
       c.cuttick = static_cast<int32_t>(lossynow(t.pair)) + 2;
       lossyconfigure(t.pair, c);
       t.tick(4);
       EXPECT_EQ(t.a.closedcalls, 1);
       EXPECT_EQ(t.b.closedcalls, 1);
       EXPECT_EQ(lossystats(t.pair, 0).closes, 1);
     }},
    {"ClosedCallbackMayReleaseTheLink",
     [](Edge& t) {
       // The callback calls linkclose from inside b's own poll, so the block is gone when the
       // callback returns. One polled link remains, which is a.
       t.b.releaseonclose = true;
       lossyinject(t.pair, 1, frame(PKT_CLOSE, 0));
       t.tick();
       EXPECT_EQ(t.b.closedcalls, 1);
       EXPECT_EQ(t.b.link.datablock, nullptr);
       EXPECT_LT(queueindex(linkclosedlist(), &t.b.link), 0);
       EXPECT_EQ(linkpolledcount(), 1);
     }},
    {"NoRoomHoldsDataFramesWhileControlFramesFit",
     [](Edge& t) {
       LossyConfig c = t.config;
       // Room for exactly one header: acknowledgements and requests fit, but even a one-byte
       // payload does not.
       c.room = PKT_HEADER;
       lossyconfigure(t.pair, c);
       const int before = lossystats(t.pair, 0).writes;
       ASSERT_TRUE(t.send(t.a, 0));
       t.tick(4);
       // Only 6-byte frames went out; the data frame waits for room.
       auto w = lossywrites(t.pair, 0);
       const int written = lossystats(t.pair, 0).writes - before;
       // Without this check the loop below could pass by having nothing to look at.
       ASSERT_GT(written, 0);
       for (size_t i = w.size() - static_cast<size_t>(written); i < w.size(); ++i) EXPECT_EQ(w[i].size(), 6u);
       EXPECT_TRUE(t.b.got.empty());
       // Puts back the whole configuration, and with it the room.
       t.hear();
       t.tick(3);
       EXPECT_TRUE(t.all_in_order(t.b, 1));
     }},
    {"StreamSkipsToTheStartByteDatagramDropsTheWhole",
     [](Edge& t) {
       t.deafen();
       t.hear();
       std::vector<uint8_t> chunk = {0x11, 0x22, 0x33};
       std::vector<uint8_t> f = frame(1, 0, {5});
       chunk.insert(chunk.end(), f.begin(), f.end());
       lossyinject(t.pair, 1, chunk);
       t.tick();
       // A stream has no frame borders, so the link searches on for a start byte and finds the
       // good frame. A datagram has to begin with one, so the good frame is lost with the rest.
       const bool stream = t.config.datagram == 0;
       EXPECT_EQ(t.b.got.size(), stream ? 1u : 0u);
     }},
    {"PollOfALinkClosedAlreadyChangesNothing",
     [](Edge& t) {
       lossyinject(t.pair, 1, frame(PKT_CLOSE, 0));
       t.tick();
       ASSERT_EQ(t.b.closedcalls, 1);
       const int32_t closed = queuecount(linkclosedlist());
       // Polled by hand, since the timer no longer does so for a closed link. Callback, closed
       // list and device must each stay at one close.
       pktpoll(&t.b.link);
       EXPECT_EQ(t.b.closedcalls, 1);
       EXPECT_EQ(queuecount(linkclosedlist()), closed);
       EXPECT_EQ(lossystats(t.pair, 1).closes, 1);
     }},
    {"CloseSendsACloseFrameThatClosesThePeer",
     [](Edge& t) {
       EXPECT_EQ(linkclose(&t.a.link), 1);
       EXPECT_EQ(t.a.link.datablock, nullptr);
       // The end that closes by its own call gets no closed callback; only its peer does. The
       // second linkclose finds no block and returns 0.
       EXPECT_EQ(t.a.closedcalls, 0);
       t.tick(2);
       EXPECT_EQ(t.b.closedcalls, 1);
       EXPECT_EQ(linkclose(&t.a.link), 0);
     }},
};

TEST_P(Edge, Holds) { std::get<0>(GetParam()).run(*this); }

INSTANTIATE_TEST_SUITE_P(PacketLink, Edge, ::testing::Combine(::testing::ValuesIn(kEdgeCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<EdgeCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Datagram" : "Stream");
                         });

// ---- hostile frames change nothing -------------------------------------------------

struct Snapshot {
  // The link's state is left out because each poll counts it down even when nothing arrives. The
  // defaulted comparison covers every field, including any added later.
  uint32_t nextsend, lastack, nextexpected, nextslot;
  int32_t freesend, sent, slots, received, delivered;
  bool operator==(const Snapshot&) const = default;
};

struct HostileCase {
  const char* name;
  // A function rather than the bytes themselves, so the frame is built when the test runs and not
  // while the static tables are set up.
  std::vector<uint8_t> (*bytes)();
};

// When these arrive, b expects sequence 2 and has sent two frames. An acknowledgement of 9 or a
// request for 50 thus names frames that never existed, and 200 is too large for a 7-bit sequence,
// so it is read as a control code.
const HostileCase kHostile[] = {
    {"LengthAboveMaxPayload",
     [] {
       // 120 bytes against the 100 the link was opened with; the CRC is right, so the frame isn't
       // dropped as damaged.
       std::vector<uint8_t> f = frame(1, 0, std::vector<uint8_t>(120, 7));
       return f;
     }},
    {"UnexpectedSequenceBehindTheWindow", [] { return frame(100, 0, {1, 2}); }},
    {"UnexpectedSequenceBeyondTheWindow", [] { return frame(40, 0, {1, 2}); }},
    {"AcknowledgementOfFramesNeverSent", [] { return frame(PKT_ACKONLY, 9); }},
    {"AcknowledgementOfNothingNew", [] { return frame(PKT_ACKONLY, 127); }},
    {"ResendRequestForAnUnsentFrame", [] { return frame(50, 0); }},
    {"UnknownControlCode", [] { return frame(200, 0); }},
    {"TruncatedHeader", [] { return std::vector<uint8_t>{PKT_START, 0, 251}; }},
    {"NoStartByte", [] { return std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}; }},
};

class Hostile : public LinkFixture, public ::testing::WithParamInterface<std::tuple<HostileCase, bool>> {
 protected:
  Snapshot snap(End& e) {
    PktBlock* k = pktblock(&e.link);
    return {k->nextsend,          k->lastack,           k->nextexpected,      k->nextslot,
            queuecount(&k->freesend), queuecount(&k->sent), queuecount(&k->slots), queuecount(&k->received),
            static_cast<int32_t>(e.got.size())};
  }
};

TEST_P(Hostile, FrameChangesNoState) {
  LossyConfig config;
  config.datagram = std::get<1>(GetParam()) ? 1 : 0;
  make_pair(config);
  ASSERT_TRUE(open_both(100, 5));
  // One payload each way so that every counter has moved off its start.
  const uint8_t one[] = {1};
  ASSERT_EQ(linksend(&a.link, one, 1), 1);
  ASSERT_EQ(linksend(&b.link, one, 1), 1);
  // Long enough for both payloads to arrive and be acknowledged.
  tick(30);
  ASSERT_EQ(b.got.size(), 1u);
  LossyConfig deaf = config;
  deaf.losspermille = 1000;
  lossyconfigure(pair, deaf);
  lossyflush(pair, 1);
  // Keeps the sent queue from being empty, so a wrongly accepted acknowledgement would show as a
  // change.
  ASSERT_EQ(linksend(&b.link, one, 1), 1);  // one frame waiting for its ack
  // Taken after the send, which itself moves nextsend and the send queues.
  Snapshot before = snap(b);
  lossyinject(pair, 1, std::get<0>(GetParam()).bytes());
  tick();
  EXPECT_EQ(snap(b), before);
  EXPECT_NE(b.link.state.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(PacketLink, Hostile, ::testing::Combine(::testing::ValuesIn(kHostile), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<HostileCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Datagram" : "Stream");
                         });

// ---- sizes, sequence widening, refusals ------------------------------------------

TEST(PacketLinkSizes, BlockSizeFollowsWindowPayloadAndDevice) {
  LossyConfig dg;
  LossyConfig st;
  st.datagram = 0;
  LossyPair* pd = lossycreate(dg);
  LossyPair* ps = lossycreate(st);
  const NetDevice* d = lossydevice(pd);
  const NetDevice* s = lossydevice(ps);
  // The block's fixed part, rounded up to a multiple of 8 like the buffers after it.
  const int32_t fixed = (static_cast<int32_t>(sizeof(PktBlock)) + 7) & ~7;
  EXPECT_EQ(pktbuffersize(100), 128);  // 16 + 6 + 100 rounded up to 8
  // Exponent 5 gives 2^5 - 1 = 31 buffers of 128 bytes, plus a receive buffer of 256 for datagrams
  // or 512 for a stream.
  EXPECT_EQ(pktblocksize(d, 100, 5), fixed + 31 * 128 + 256);
  EXPECT_EQ(pktblocksize(s, 100, 5), fixed + 31 * 128 + 512);
  // The exponent is clamped to 2..7.
  EXPECT_EQ(pktblocksize(d, 100, 0), fixed + 3 * 128 + 256);
  EXPECT_EQ(pktblocksize(d, 100, 9), fixed + 127 * 128 + 256);
  // Payloads are at least 6 and fit the length byte and the receive buffer.
  EXPECT_EQ(pktmaxpayload(d, 1), 6);
  // The datagram receive buffer sets this limit: 256 less the 6 header bytes. The stream's is
  // larger, so there the length byte sets it at 255.
  EXPECT_EQ(pktmaxpayload(d, 1000), 250);
  EXPECT_EQ(pktmaxpayload(s, 1000), 255);
  // The open operation with a null link answers the size.
  EXPECT_EQ(pktlinkops.open(nullptr, d, 100, 5), pktblocksize(d, 100, 5));
  lossydestroy(pd);
  lossydestroy(ps);
}

TEST(PacketLinkSizes, SequenceWideningFindsTheFirstValueAtOrAfterTheReference) {
  struct Case {
    uint32_t v, r, want;
  };
  // The answer is the smallest number not below r whose low seven bits are v. 130 is 128 + 2, so 3
  // gives 131 and 2 gives 130 itself, but 1 has already passed and gives 2 * 128 + 1 = 257.
  for (const Case c : {Case{5, 0, 5}, Case{0, 127, 128}, Case{127, 128, 255}, Case{3, 130, 131}, Case{2, 130, 130},
                       Case{1, 130, 257}, Case{0, 0, 0}}) {
    EXPECT_EQ(sequnwrap(c.v, c.r), c.want) << c.v << " against " << c.r;
  }
}

TEST_F(LinkFixture, SendRefusesEmptyAndOversizedPayloads) {
  make_pair(LossyConfig{});
  ASSERT_TRUE(open_both(50, 3));
  std::vector<uint8_t> big(51, 1);
  EXPECT_EQ(linksend(&a.link, big.data(), 0), 0);
  EXPECT_EQ(linksend(&a.link, big.data(), 51), 0);
  // Exactly the maximum is still accepted; 51 above is the first size that is not.
  EXPECT_EQ(linksend(&a.link, big.data(), 50), 1);
}

TEST_F(LinkFixture, OpenFailsWhenTheDeviceRefusesAndReleasesTheBlock) {
  LossyConfig c;
  c.refuseopen = 1;
  make_pair(c);
  EXPECT_EQ(openlink(&a.link, &pktlinkops, lossydevice(pair), 100, 3), 0);
  EXPECT_EQ(a.link.datablock, nullptr);
  // A failed open must leave no link in the poll list and no timer running.
  EXPECT_EQ(linkpolledcount(), 0);
  EXPECT_EQ(wintimercount(), 0);
}

// The count is static and never goes back, so from the tenth call on every call says abort.
int32_t abort_after_ten(NetLink*) {
  static int calls = 0;
  return ++calls >= 10 ? 1 : 0;
}

TEST_F(LinkFixture, OpenGivesUpWhenTheAbortTestSaysSo) {
  // The other end is never opened, so the open would go on waiting if the abort test did not end
  // it.
  make_pair(LossyConfig{});
  a.link.aborttest = abort_after_ten;
  EXPECT_EQ(openlink(&a.link, &pktlinkops, lossydevice(pair), 100, 3), 0);
  EXPECT_EQ(a.link.state.load(), 0);
  EXPECT_EQ(a.link.datablock, nullptr);
  EXPECT_LT(queueindex(linkopenlist(), &a.link), 0);
  // Here the device had been opened, so giving up has to close it, once.
  EXPECT_EQ(lossystats(pair, 0).closes, 1);
  EXPECT_EQ(linkpolledcount(), 0);
}

}  // namespace
