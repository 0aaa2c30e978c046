/*
 * Checks datagram endpoints that carry IPX-style addresses and four-byte tags over real UDP
 * sockets. An endpoint moves what its socket holds into a fixed pool of IPX_BUFFERS buffers, and a
 * receive picks from that queue by tag and sender. Delivery takes time, so the tests poll with a
 * bound before judging queue or buffer counts. Several end by checking that the free count is back
 * at IPX_BUFFERS, which shows no buffer was lost. The probe tests work on process-wide state
 * instead and reset it before and after.
 */
#include "net/ipx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/bytes.h"
#include "net/netregistry.h"
#include "udp_fixture.h"

namespace {

using udptest::UdpFixture;

// A tag is 0xC5 followed by the three letters, so "dat" becomes 0xC5646174.
const uint32_t kDat = nettag("dat");
const uint32_t kBye = nettag("bye");
const uint32_t kOla = nettag("ola");

// Outcome of one receive; a tag of 0 means nothing was taken.
struct Got {
  uint32_t tag = 0;
  NetAddress from{};
  std::string body;
};

// One receive asking for `tag` from `from`.
Got receive(NetEndpoint* e, uint32_t tag, const NetAddress& from) {
  Got g;
  g.tag = tag;
  g.from = from;
  char buf[512];
  // Address and tag work both ways: they go in as the request and come back as the sender and tag
  // of what was taken, which may differ from the request.
  int32_t n = ipxreceive(e, &g.from, &g.tag, buf, sizeof buf);
  // The count is used even when nothing was taken, so it must then be 0; a negative one would turn
  // into a huge size.
  g.body.assign(buf, static_cast<size_t>(n));
  return g;
}

// Waits (bounded) until the endpoint's socket has read what was sent to it.
void wait_queued(NetEndpoint* e, int32_t count, uint32_t tag, const NetAddress& from) {
  EXPECT_TRUE(udptest::eventually([&] {
    // The receive is what moves datagrams from the socket to the queue. Callers must pass a sender
    // that matches none of the queued dats, or this would consume one and fail the check.
    Got g = receive(e, tag, from);
    EXPECT_EQ(g.tag, 0u) << "nothing is taken while waiting";
    return ipxqueuedcount(e) >= count;
  }));
}

TEST(IpxAddress, MapsToIpv4AndPortAndComparesNodeAndSocketOnly) {
  NetAddress a = ipxaddress(0x7F000001, 0x5278);
  // Four bytes of network number, the IPv4 address in the first four of six node bytes, then the
  // port at bytes 10 and 11, high byte first. The rest stays zero.
  const uint8_t want[20] = {0, 0, 0, 0, 0x7F, 0, 0, 1, 0, 0, 0x52, 0x78, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(a.bytes, want, 20), 0);
  EXPECT_EQ(ipxaddrip(a), 0x7F000001u);
  EXPECT_EQ(ipxaddrport(a), 0x5278);
  NetAddress b = a;
  b.bytes[0] = 9;  // another network number
  // Returns 1 for equal, unlike memcmp.
  EXPECT_EQ(ipxcompare(nullptr, &a, &b), 1);
  // Turns port 0x5278 into 0x5279, which is enough to make the addresses differ.
  b.bytes[11] ^= 1;
  EXPECT_EQ(ipxcompare(nullptr, &a, &b), 0);
  EXPECT_EQ(nettag("dat"), 0xC5646174u);
}

TEST_F(UdpFixture, EndpointReportsItsPortAndAddress) {
  NetEndpoint* e = endpoint();
  ASSERT_NE(e, nullptr);
  NetAddress own{};
  ASSERT_EQ(ipxlocaladdress(e, &own), 1);
  EXPECT_NE(ipxport(e), 0);
  EXPECT_EQ(ipxport(e), ipxaddrport(own));
  EXPECT_EQ(ipxfreecount(e), IPX_BUFFERS);
  EXPECT_EQ(ipxready(e), 1);
  EXPECT_EQ(ipxresolve(e, "x", 1, &own), 0);
  EXPECT_EQ(ipxbeforerequest(e, &own), 0);
}

TEST_F(UdpFixture, ADatOfAnotherPeerStaysForItsReaderButAByeIsReturned) {
  NetEndpoint* reader = endpoint();
  NetEndpoint* b = endpoint();
  NetEndpoint* a = endpoint();
  const NetAddress to = address_of(reader);
  ASSERT_EQ(ipxsend(b, &to, kDat, "frame-b", 7), 1);
  ASSERT_EQ(ipxsend(b, &to, kBye, "leaving", 7), 1);
  Got g;
  // The request is for a dat from a, who sent nothing. The dat from b is passed over, and the bye
  // comes back although it was sent later and by someone else.
  ASSERT_TRUE(udptest::eventually([&] {
    g = receive(reader, kDat, address_of(a));
    return g.tag != 0;
  }));
  EXPECT_EQ(g.tag, kBye);
  EXPECT_EQ(g.body, "leaving");
  EXPECT_EQ(ipxaddrport(g.from), ipxaddrport(address_of(b)));
  // The dat is still there, for a reader of b's frames.
  EXPECT_EQ(receive(reader, kDat, address_of(a)).tag, 0u);
  // The dat has left the socket but still occupies one buffer until its own reader asks.
  EXPECT_EQ(ipxqueuedcount(reader), 1);
  Got mine = receive(reader, kDat, address_of(b));
  EXPECT_EQ(mine.tag, kDat);
  EXPECT_EQ(mine.body, "frame-b");
  EXPECT_EQ(ipxfreecount(reader), IPX_BUFFERS);
}

TEST_F(UdpFixture, AQueuedDatagramExpiresAfter16Ticks) {
  NetEndpoint* reader = endpoint();
  NetEndpoint* b = endpoint();
  NetEndpoint* a = endpoint();
  const NetAddress to = address_of(reader);
  ASSERT_EQ(ipxsend(b, &to, kDat, "x", 1), 1);
  // Asking on behalf of a leaves b's datagram queued, so its age can be tested.
  wait_queued(reader, 1, kDat, address_of(a));
  waittickstasks(IPX_EXPIRY);
  EXPECT_EQ(receive(reader, kDat, address_of(a)).tag, 0u);
  EXPECT_EQ(ipxqueuedcount(reader), 1) << "16 ticks old is not yet too old";
  // At 16 ticks the datagram is kept and at 17 it is gone: the age has to exceed IPX_EXPIRY, not
  // just reach it.
  waittickstasks(1);
  EXPECT_EQ(receive(reader, kDat, address_of(a)).tag, 0u);
  EXPECT_EQ(ipxqueuedcount(reader), 0);
  EXPECT_EQ(ipxfreecount(reader), IPX_BUFFERS);
  // An expired datagram is dropped whatever reader asks.
  EXPECT_EQ(receive(reader, kDat, address_of(b)).tag, 0u);
}

TEST_F(UdpFixture, ADropRequestExpiresTheMatchingDatagrams) {
  NetEndpoint* reader = endpoint();
  NetEndpoint* b = endpoint();
  NetEndpoint* c = endpoint();
  const NetAddress to = address_of(reader);
  ASSERT_EQ(ipxsend(b, &to, kDat, "b1", 2), 1);
  ASSERT_EQ(ipxsend(c, &to, kDat, "c1", 2), 1);
  // The reader's own address matches neither sender, so both datagrams stay queued.
  wait_queued(reader, 2, kDat, address_of(reader));
  const NetAddress only = address_of(b);
  ASSERT_EQ(ipxdrop(reader, &only, kDat), 1);
  // This takes only c1. Since b1 was never read, the empty queue below is due to the drop request.
  Got g = receive(reader, kDat, address_of(c));
  EXPECT_EQ(g.body, "c1");
  EXPECT_EQ(ipxqueuedcount(reader), 0);
  EXPECT_EQ(ipxfreecount(reader), IPX_BUFFERS);
}

TEST_F(UdpFixture, ASendOf300BytesGoesOutAs4Plus280) {
  NetEndpoint* e = endpoint();
  int fd = raw();
  std::vector<uint8_t> body(300);
  // Values wrap after 255, so byte 256 is 0 again; the varying pattern exposes shifted or
  // reordered data.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i);
  const NetAddress to = address_of_raw(fd);
  ASSERT_EQ(ipxsend(e, &to, kOla, body.data(), 300), 1);
  std::vector<uint8_t> got = udptest::recv_raw(fd);
  // 280 body bytes plus the 4-byte tag. The last 20 bytes are cut off, yet the send still returns
  // 1.
  ASSERT_EQ(got.size(), 284u);
  EXPECT_EQ(getmbe(got.data(), 4), kOla);
  EXPECT_TRUE(std::equal(got.begin() + 4, got.end(), body.begin()));
}

TEST_F(UdpFixture, BodiesAreCutToTheReadersCapacity) {
  NetEndpoint* reader = endpoint();
  NetEndpoint* b = endpoint();
  const NetAddress to = address_of(reader);
  ASSERT_EQ(ipxsend(b, &to, kOla, "abcdef", 6), 1);
  char buf[4];
  uint32_t tag = 0;
  NetAddress from{};
  int32_t n = 0;
  ASSERT_TRUE(udptest::eventually([&] {
    // The tag is both request and answer, so it is cleared before each attempt.
    tag = 0;
    n = ipxreceive(reader, &from, &tag, buf, sizeof buf);
    return tag != 0;
  }));
  // The return value is the number of bytes copied, not the length sent; "ef" is lost.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
}

TEST_F(UdpFixture, JunkDatagramsNeverTakeTheBuffersForGood) {
  NetEndpoint* reader = endpoint();
  int junk = raw();
  const uint16_t port = static_cast<uint16_t>(ipxport(reader));
  // Two kinds of junk: a zero tag, which a reader could not tell from an empty result, and three
  // bytes, too short to hold a tag.
  const uint8_t tagzero[6] = {0, 0, 0, 0, 1, 2};
  const uint8_t shorty[3] = {0xC5, 'x', 'y'};
  // One junk datagram at a time, each read (and dropped) before the next,
  // so that the socket's own buffer never overflows.
  for (int i = 0; i < IPX_BUFFERS + 44; ++i) {
    ASSERT_GT(plat::udp_send(junk, udptest::kLoopback, port, i % 2 == 0 ? tagzero : shorty, i % 2 == 0 ? 6 : 3), 0);
    ASSERT_TRUE(udptest::eventually([&] { return ipxwaiting(reader) == 1; }));
    EXPECT_EQ(receive(reader, kDat, address_of(reader)).tag, 0u);
    ASSERT_EQ(ipxwaiting(reader), 0);
  }
  uint8_t good[5];
  putmbe(good, kOla, 4);
  good[4] = 42;
  ASSERT_EQ(plat::udp_send(junk, udptest::kLoopback, port, good, sizeof good), 5);
  Got g;
  // A valid datagram must still get through after all the junk.
  ASSERT_TRUE(udptest::eventually([&] {
    g = receive(reader, kDat, address_of(reader));
    return g.tag != 0;
  }));
  EXPECT_EQ(g.tag, kOla);
  EXPECT_EQ(g.body, std::string(1, '\x2a'));
  EXPECT_EQ(ipxfreecount(reader), IPX_BUFFERS);
}

TEST_F(UdpFixture, ABroadcastReachesTheSendersOwnPort) {
  NetEndpoint* e = endpoint();
  // A null destination means broadcast, and the sender hears its own message.
  ASSERT_EQ(ipxsend(e, nullptr, kOla, "all", 3), 1);
  Got g;
  ASSERT_TRUE(udptest::eventually([&] {
    g = receive(e, kDat, address_of(e));
    return g.tag != 0;
  }));
  EXPECT_EQ(g.tag, kOla);
  EXPECT_EQ(g.body, "all");
}

TEST_F(UdpFixture, WaitingSeesQueuedAndUnreadDatagrams) {
  NetEndpoint* reader = endpoint();
  NetEndpoint* b = endpoint();
  EXPECT_EQ(ipxwaiting(reader), 0);
  const NetAddress to = address_of(reader);
  ASSERT_EQ(ipxsend(b, &to, kDat, "x", 1), 1);
  // No receive is called here, so the datagram is counted while still unread.
  EXPECT_TRUE(udptest::eventually([&] { return ipxwaiting(reader) == 1; }));
}

TEST_F(UdpFixture, ProbeRegistersThePairOnceAndTakesTheName) {
  // The registry and the probe's remembered answer are separate, so both need a reset.
  netregistryreset();
  ipxprobereset();
  EXPECT_EQ(ipxprobe("IPX"), 1);
  EXPECT_EQ(ipxprobe("IPX"), 1);
  // The second probe also reports success but adds no second pair.
  EXPECT_EQ(netpaircount(), 1);
  EXPECT_STREQ(ipxtransport.name, "IPX");
  ipxprobereset();
  netregistryreset();
}

TEST_F(UdpFixture, ProbeKeepsAtMost32CharactersOfTheName) {
  netregistryreset();
  ipxprobereset();
  const std::string longName(40, 'n');
  EXPECT_EQ(ipxprobe(longName.c_str()), 1);
  // Of 40 characters 32 remain. Building a string from the name also relies on a terminator right
  // after them.
  EXPECT_EQ(std::string(ipxtransport.name), std::string(32, 'n'));
  ipxprobereset();
  netregistryreset();
}

TEST_F(UdpFixture, ResetMakesTheNextProbeRegisterAgain) {
  netregistryreset();
  ipxprobereset();
  ASSERT_EQ(ipxprobe("IPX"), 1);
  netregistryreset();
  ipxprobereset();
  // The reset also puts the default name back in place of "IPX".
  EXPECT_STREQ(ipxtransport.name, "DOS IPX compatible");
  EXPECT_EQ(netpaircount(), 0);
  EXPECT_EQ(ipxprobe(nullptr), 1);
  EXPECT_EQ(netpaircount(), 1) << "a probe after a reset looks again, not at the old answer";
  ipxprobereset();
  netregistryreset();
}

}  // namespace
