// The channel layer.
#include "net/channel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/netlock.h"
#include "net/pool.h"

NetPlayerNames netplayernames{};

namespace {

int32_t pool_release(NetConnection* connection) { return NQReleaseConn(connection); }

}  // namespace

const CommLinkOps commdefaultlinkops = {comm_send, comm_close, comm_shutdown, comm_selected, pool_release, NQShutdown};

namespace {

// Recursive because a loopback delivery enters ZEBCommDispatch while the pump holds it, and
// callbacks may call back into the layer.
std::recursive_mutex commmutex;
std::array<CommChannel, COMM_CHANNELS> table;
CommLinkOps linkops = commdefaultlinkops;
int32_t count = 0;
bool layeropen = false;
bool ishost = false;
bool taskadded = false;
int32_t protocol = 0;
// The sizes belong together: a packet is the header word plus one chunk, here 4 + 60 = 64.
// ZEBCommOpen sets them again for the selected protocol.
int32_t chunksize = 60;
int32_t packetsize = 64;
int32_t gamelimit = 20;

// The bound is the count in use, not the table size: a client has only channel 0.
bool bad_channel(int32_t channel) { return channel < 0 || channel >= count; }

// 9 when the layer is closed, 8 for a channel it does not have, else 0.
int32_t check(int32_t channel) {
  if (!layeropen) return COMM_NOTOPEN;
  if (bad_channel(channel)) return COMM_BADCHANNEL;
  return COMM_OK;
}

// Packs the kind into the low byte and the user type into the 24 bits above it; a kind of 2 with
// type 5 gives 0x502. ZEBCommDispatch takes it apart the same way, and higher type bits are lost.
uint32_t header(uint8_t kind, uint32_t usertype) { return kind | ((usertype & 0xFFFFFFu) << 8); }

// The other end of the loopback pair, or -1 when the channel goes to a link.
int32_t loopback_of(int32_t channel) {
  if (!ishost) return -1;
  if (channel == COMM_LOCALCLIENT) return COMM_LOCALSERVER;
  if (channel == COMM_LOCALSERVER) return COMM_LOCALCLIENT;
  return -1;
}

// Hands one packet of a channel to its peer; true when it was taken. A
// loopback receiver that cannot take it now counts as a refusing link. The
// packet is copied first: the receiver's callbacks may send on this channel.
bool deliver(int32_t channel, const uint8_t* packet, int32_t length) {
  const int32_t other = loopback_of(channel);
  if (other >= 0) {
    // Room for the largest transfer packet, 244 data bytes and the 4 byte header.
    uint8_t copy[248];
    std::memcpy(copy, packet, static_cast<size_t>(length));
    return ZEBCommDispatch(other, copy, length) != 0;
  }
  NetConnection* c = table[static_cast<size_t>(channel)].connection;
  return c != nullptr && linkops.send(c, packet, length) != 0;
}

int16_t percent_of(uint32_t done, uint32_t total) {
  // An empty transfer counts as complete, which also avoids dividing by zero. The product below is
  // 64 bits wide because done * 100 would overflow 32 bits from about 43 million bytes.
  if (total == 0) return 100;
  return static_cast<int16_t>(static_cast<uint64_t>(done) * 100 / total);
}

void release_buffer(CommChannel& c) {
  if (c.recvbuffer != nullptr) freeblock(c.recvbuffer);
  c.recvbuffer = nullptr;
}

// Drops the incoming transfer; the fail callback tells the layer above when
// one was being received. A closed channel stays closed.
void reset_recv(int32_t channel) {
  CommChannel& c = table[static_cast<size_t>(channel)];
  release_buffer(c);
  c.recvsize = 0;
  c.received = 0;
  c.recvpercent = 0;
  // Remembered before the state changes, so the callback runs last and finds the channel already
  // idle with its buffer gone.
  const bool wasreceiving = c.recvstate == COMM_ACTIVE;
  if (c.recvstate != COMM_CLOSED) c.recvstate = COMM_IDLE;
  if (wasreceiving && c.recvfail != nullptr) c.recvfail(c.recvtype, channel);
}

int32_t start_transfer(int32_t channel, uint32_t usertype, const uint8_t* packet, int32_t length) {
  CommChannel& c = table[static_cast<size_t>(channel)];
  // A result of 1 means the packet was taken and must not come again, even when it was dropped; 0
  // asks the sender to repeat it.
  if (length < COMM_HEADER + 4) return 1;  // no size: dropped
  const uint32_t total = getmle(packet + COMM_HEADER, 4);
  release_buffer(c);
  // Marked active before the checks below, so that a rejection through reset_recv reaches the fail
  // callback.
  c.recvstate = COMM_ACTIVE;
  c.recvtype = usertype;
  c.recvsize = total;
  c.received = 0;
  c.recvpercent = 0;
  // Bounds what a peer's packet can make this side allocate, before the size is used as a signed
  // number.
  if (total > static_cast<uint32_t>(COMM_MAXTRANSFER)) {
    reset_recv(channel);
    return 1;
  }
  if (total > 0) {
    c.recvbuffer = static_cast<uint8_t*>(allocblock("comm buff", static_cast<int32_t>(total), memdefaultflags));
    if (c.recvbuffer == nullptr) {
      reset_recv(channel);
      return 1;
    }
  }
  // The start callback may refuse the transfer by returning 0. It is given the buffer before there
  // is data in it, or null for an empty transfer.
  if (c.recvstart != nullptr &&
      c.recvstart(usertype, c.recvbuffer, static_cast<int32_t>(total), channel) == 0) {
    reset_recv(channel);
    return 1;
  }
  if (total > 0) {
    c.lastrecv = getticks();
    return 1;
  }
  // With no data to wait for, the transfer completes in the start packet. If the done callback
  // returns 0, that packet is refused, and when it comes again the start callback runs again too.
  c.recvpercent = 100;
  c.recvstate = COMM_IDLE;
  const int32_t result = c.recvdone(usertype, nullptr, 0, channel);
  c.recvpercent = 0;
  return result;
}

int32_t store_chunk(int32_t channel, const uint8_t* packet, int32_t length) {
  CommChannel& c = table[static_cast<size_t>(channel)];
  const uint32_t expected = c.recvsize - c.received;
  // The sender pads its last packet, so the bytes still expected decide how much counts. A
  // transfer of 100 with chunks of 60 stores 60, then 40 of the next 60.
  const uint32_t n = std::min({expected, static_cast<uint32_t>(chunksize), static_cast<uint32_t>(length - COMM_HEADER)});
  if (n > 0) std::memcpy(c.recvbuffer + c.received, packet + COMM_HEADER, n);
  c.received += n;
  c.recvpercent = percent_of(c.received, c.recvsize);
  if (c.received != c.recvsize) {
    c.lastrecv = getticks();
    return 1;
  }
  c.recvstate = COMM_IDLE;
  // A nonzero result hands the buffer over to the receiver, so the pointer is cleared without
  // freeing the block; ZEBCommFreeBuffer gives it back later.
  if (c.recvdone(c.recvtype, c.recvbuffer, static_cast<int32_t>(c.received), channel) != 0) {
    c.recvbuffer = nullptr;
    c.recvsize = 0;
    c.received = 0;
    c.recvpercent = 0;
    return 1;
  }
  // Not now: the same chunk comes again and completes the transfer then.
  c.recvstate = COMM_ACTIVE;
  // Takes the chunk back out of the count so that its repeat lands in the same place. The receive
  // time is left alone, so a receiver that keeps refusing runs into the pump's timeout.
  c.received -= n;
  return 0;
}

void clear_table() {
  // Frees the receive buffers before the entries that point to them are overwritten. No callback
  // runs and no connection is closed.
  for (CommChannel& c : table) {
    release_buffer(c);
    c = CommChannel{};
  }
}

// One pass of the pump over channel k; false when the layer closed under it.
void pump_channel(int32_t k, int32_t pass, int32_t now) {
  CommChannel& c = table[static_cast<size_t>(k)];
  // Bit 2 marks a waiting urgent packet. It goes ahead of the transfer, and while a link refuses
  // it the transfer on this channel waits too.
  if ((c.pending & 2) != 0) {
    if (loopback_of(k) >= 0) {
      // Cleared before delivery, because the receiver's callback may queue another urgent packet
      // on this channel; clearing afterwards would lose it.
      c.pending &= static_cast<uint8_t>(~2);
      deliver(k, c.urgentpacket, c.urgentlength);
    } else if (deliver(k, c.urgentpacket, c.urgentlength)) {
      c.pending &= static_cast<uint8_t>(~2);
    }
    return;
  }
  // A transfer packet goes out only in the pass that equals the channel's turn, which spreads the
  // channels over the passes.
  if (c.sendstate != COMM_ACTIVE || c.turn != pass) return;
  if (!deliver(k, c.transfer, packetsize)) {
    // The send time moves only when a packet is taken, so this measures how long the peer has
    // refused. The state is idle before the callback, which may therefore start a new send.
    if (tickdiff(now, c.lastsend) > COMM_TIMEOUT) {
      c.sendpercent = 0;
      c.sendstate = COMM_IDLE;
      if (c.sendfail != nullptr) c.sendfail(c.sendtype, k);
    }
    return;
  }
  // Steps the turn down with wraparound. With 4 channels, a packet taken in pass 0 leaves turn 3,
  // so another can still go in the same pump; one taken in pass 3 leaves turn 2 for the next pump.
  if (c.turn == 0) c.turn = static_cast<int16_t>(count);
  --c.turn;
  c.sendpercent = percent_of(c.sent, c.sendsize);
  // The sent count already includes the packet just taken, so equality means that nothing is left.
  // A size of 100 with chunks of 60 takes a start packet and two chunks; an empty transfer ends
  // after its start packet.
  if (c.sent == c.sendsize) {
    const uint8_t kind = c.transfer[0];
    c.sendstate = COMM_IDLE;
    // The kind byte of the packet tells how the send ended. An abort ends silently because
    // ZEBCommAbortSend has already called the fail callback.
    if (kind == COMM_KABORTACK) {
      if (c.sendfail != nullptr) c.sendfail(c.sendtype, k);
    } else if (kind != COMM_KABORT) {
      if (c.senddone != nullptr) c.senddone(c.sendtype, c.sendbuffer, static_cast<int32_t>(c.sendsize), k);
    }
    return;
  }
  const uint32_t n = std::min(c.sendsize - c.sent, static_cast<uint32_t>(chunksize));
  // Packets always go out at full size, so the zeroing pads a short last chunk instead of
  // repeating old data.
  std::memset(c.transfer, 0, sizeof c.transfer);
  putmle(c.transfer, header(COMM_KCHUNK, c.sendtype), 4);
  std::memcpy(c.transfer + COMM_HEADER, c.sendbuffer + c.sent, n);
  c.sent += n;
  c.lastsend = now;
}

// Opens the layer without a connection; ZEBCommAttach has to supply one before a packet can go to
// a link.
int32_t pool_open(NetConnection*, int32_t, int32_t host) { return ZEBCommOpen(host, nullptr); }

// A connection the channel layer lets go, closed (or, in a pool, released)
// once the layer's lock is left: the stream thread and the link poll hold
// the link lists while a received frame waits for the layer's lock, and
// closing a link takes the lists, so closing under the layer's lock could
// leave both threads waiting on each other. Declared before the lock it
// outlives.
struct LinkRelease {
  CommLinkOps ops{};
  NetConnection* connection = nullptr;
  bool pooled = false;
  LinkRelease() = default;
  LinkRelease(const LinkRelease&) = delete;
  LinkRelease& operator=(const LinkRelease&) = delete;
  ~LinkRelease() {
    if (connection == nullptr) return;
    if (pooled) {
      ops.release(connection);
    } else {
      ops.close(connection);
    }
  }
};

}  // namespace

// The net lock is taken first and released last everywhere, so two threads cannot hold one each
// and wait for the other. Nested use on one thread occurs, so both locks must allow it.
CommLock::CommLock() {
  netlock();
  commmutex.lock();
}

CommLock::~CommLock() {
  commmutex.unlock();
  netunlock();
}

// The table is copied, so the caller's struct need not outlive the call. Null brings back the
// default operations.
void ZEBCommSetLinkOps(const CommLinkOps* ops) {
  CommLock lock;
  linkops = ops != nullptr ? *ops : commdefaultlinkops;
}

void ZEBCommInstall() { NQSetChannelLayer(pool_open, ZEBCommDispatch); }

void ZEBCommResetState() {
  CommLock lock;
  if (taskadded) delsystemtask(ZEBCommPump);
  taskadded = false;
  clear_table();
  layeropen = false;
  ishost = false;
  count = 0;
  protocol = 0;
  linkops = commdefaultlinkops;
  netplayernames = NetPlayerNames{};
  commstate.channels = nullptr;
  commstate.channelcount = 0;
  commstate.channelsopen = 0;
}

int32_t ZEBCommOpen(int32_t host, NetConnection* connection) {
  CommLock lock;
  ishost = host != 0;
  count = ishost ? COMM_CHANNELS : 1;
  // Opening an already open layer keeps its channels and their transfers; only a closed one starts
  // from an empty table.
  if (!layeropen) clear_table();
  protocol = linkops.selected();
  const bool ipx = protocol == COMM_IPX;
  // The packet becomes 248 or 64 bytes with its header. The game limit of 28 plus the 4 byte
  // header exactly fills the 32 byte packet in ZEBCommSendGame.
  chunksize = ipx ? 244 : 60;
  packetsize = chunksize + COMM_HEADER;
  gamelimit = ipx ? 28 : 20;
  // The interval is chosen only when the task is added, so a second open with another protocol
  // keeps the running one.
  if (!taskadded) {
    const int32_t interval = ipx ? 1 : 2;
    addsystemtask(ZEBCommPump, interval, interval);
    taskadded = true;
  }
  layeropen = true;
  commstate.channels = table.data();
  commstate.channelcount = count;
  commstate.channelsopen = 1;
  // A client's single channel is ready at once. A host's channels become usable one by one through
  // ZEBCommAttach and ZEBCommLinkLocal.
  if (!ishost) {
    table[0].connection = connection;
    table[0].recvstate = COMM_IDLE;
    table[0].sendstate = COMM_IDLE;
  }
  return 0;
}

// The connection's player slot is its channel number; one outside the channels in use is ignored.
void ZEBCommAttach(NetConnection* connection) {
  CommLock lock;
  if (!layeropen || connection == nullptr || bad_channel(connection->playerslot)) return;
  CommChannel& c = table[static_cast<size_t>(connection->playerslot)];
  c.connection = connection;
  c.recvstate = COMM_IDLE;
  c.sendstate = COMM_IDLE;
}

// The pair needs no connection, since deliver routes these two channels to each other on a host.
void ZEBCommLinkLocal() {
  CommLock lock;
  if (!layeropen || !ishost) return;
  for (int32_t k : {COMM_LOCALCLIENT, COMM_LOCALSERVER}) {
    CommChannel& c = table[static_cast<size_t>(k)];
    c.connection = nullptr;
    c.recvstate = COMM_IDLE;
    c.sendstate = COMM_IDLE;
  }
}

int32_t ZEBCommSetRecv(int32_t channel, CommRecvDoneFunc done, CommRecvStartFunc start, CommRecvFailFunc fail) {
  CommLock lock;
  if (const int32_t r = check(channel); r != 0) return r;
  CommChannel& c = table[static_cast<size_t>(channel)];
  // Callbacks can be changed only while idle. A running transfer returns its own state value, and
  // a closed channel reports busy.
  if (c.recvstate != COMM_IDLE) return c.recvstate == COMM_CLOSED ? COMM_BUSY : c.recvstate;
  release_buffer(c);
  c.recvsize = 0;
  c.received = 0;
  c.recvpercent = 0;
  c.recvtype = 0;
  c.recvdone = done;
  c.recvstart = start;
  c.recvfail = fail;
  return COMM_OK;
}

int32_t ZEBCommSetPacketRecv(int32_t channel, CommUrgentFunc urgent, CommGameFunc game) {
  CommLock lock;
  if (const int32_t r = check(channel); r != 0) return r;
  CommChannel& c = table[static_cast<size_t>(channel)];
  c.urgent = urgent;
  c.game = game;
  return COMM_OK;
}

// Only prepares the start packet; the pump sends it and the chunks after it. The data is not
// copied, so the caller must keep the buffer unchanged until the done or fail callback.
// ZEBCommClose ends a send with neither callback.
int32_t ZEBCommSend(uint32_t usertype, int32_t channel, const void* buffer, int32_t size, CommSendDoneFunc done,
                    CommSendFailFunc fail) {
  CommLock lock;
  if (const int32_t r = check(channel); r != 0) return r;
  CommChannel& c = table[static_cast<size_t>(channel)];
  if (c.sendstate != COMM_IDLE) return c.sendstate == COMM_CLOSED ? COMM_BUSY : c.sendstate;
  if (size < 0 || (size > 0 && buffer == nullptr)) return COMM_TOOLONG;
  c.sendstate = COMM_ACTIVE;
  c.sendpercent = 0;
  c.sent = 0;
  c.sendtype = usertype & 0xFFFFFFu;
  c.sendbuffer = static_cast<const uint8_t*>(buffer);
  c.sendsize = static_cast<uint32_t>(size);
  c.senddone = done;
  c.sendfail = fail;
  std::memset(c.transfer, 0, sizeof c.transfer);
  putmle(c.transfer, header(COMM_KSTART, usertype), 4);
  putmle(c.transfer + COMM_HEADER, static_cast<uint32_t>(size), 4);
  c.lastsend = getticks();
  return COMM_OK;
}

// Queues one packet per channel for the pump and copies the data, so the caller's buffer is free
// on return. A second call reports busy until the first packet has gone.
int32_t ZEBCommSendUrgent(uint32_t usertype, int32_t channel, const void* data, int32_t length) {
  CommLock lock;
  if (const int32_t r = check(channel); r != 0) return r;
  CommChannel& c = table[static_cast<size_t>(channel)];
  if ((c.pending & 2) != 0 || c.sendstate == COMM_CLOSED) return COMM_BUSY;
  if (length < 0 || length > COMM_URGENTMAX || (length > 0 && data == nullptr)) return COMM_TOOLONG;
  std::memset(c.urgentpacket, 0, sizeof c.urgentpacket);
  putmle(c.urgentpacket, header(COMM_KURGENT, usertype), 4);
  if (length > 0) std::memcpy(c.urgentpacket + COMM_HEADER, data, static_cast<size_t>(length));
  c.urgentlength = static_cast<uint8_t>(length + COMM_HEADER);
  c.pending |= 2;
  c.lastsend = getticks();
  return COMM_OK;
}

// Sends at once instead of waiting for the pump, and never repeats: a result of 1 means the packet
// was not taken and the caller must cope with the loss.
int32_t ZEBCommSendGame(uint32_t usertype, int32_t channel, const void* data, int32_t length) {
  CommLock lock;
  if (const int32_t r = check(channel); r != 0) return r;
  if (length < 0 || length > gamelimit || (length > 0 && data == nullptr)) return COMM_TOOLONG;
  CommChannel& c = table[static_cast<size_t>(channel)];
  uint8_t packet[32] = {};
  putmle(packet, header(COMM_KGAME, usertype), 4);
  if (length > 0) std::memcpy(packet + COMM_HEADER, data, static_cast<size_t>(length));
  // The channel keeps a copy of the last game packet, while the local one is what gets delivered,
  // so a callback that sends again cannot change it midway.
  std::memcpy(c.gamepacket, packet, sizeof packet);
  c.gamelength = static_cast<uint8_t>(length + COMM_HEADER);
  return deliver(channel, packet, length + COMM_HEADER) ? 0 : 1;
}

int32_t ZEBCommDispatch(int32_t channel, const uint8_t* packet, int32_t length) {
  CommLock lock;
  // Packets nobody can use are reported as taken, so that the sender does not repeat them.
  if (!layeropen || bad_channel(channel)) return 1;
  if (packet == nullptr || length < COMM_HEADER) return 1;
  const uint32_t word = getmle(packet, 4);
  const uint8_t kind = static_cast<uint8_t>(word & 0xFF);
  const uint32_t usertype = word >> 8;
  CommChannel& c = table[static_cast<size_t>(channel)];
  // Game and urgent packets are handled before the transfer checks, so they arrive even when no
  // transfer callbacks are set.
  if (kind == COMM_KGAME) {
    return c.game != nullptr ? c.game(usertype, packet + COMM_HEADER, length - COMM_HEADER, channel) : 1;
  }
  if (kind == COMM_KURGENT) {
    if (c.urgent != nullptr) c.urgent(usertype, packet + COMM_HEADER, length - COMM_HEADER, channel);
    return 1;
  }
  // Without a done callback an open channel refuses transfer packets, which lets the sender wait
  // until ZEBCommSetRecv is called. A closed one swallows them.
  if (c.recvdone == nullptr) return c.recvstate == COMM_CLOSED ? 1 : 0;
  if (c.recvstate == COMM_CLOSED) return 1;
  const bool receiving = c.recvstate == COMM_ACTIVE;
  switch (kind) {
    case COMM_KSTART:
      if (!receiving) return start_transfer(channel, usertype, packet, length);
      reset_recv(channel);
      return 1;
    case COMM_KCHUNK:
      // Chunks that belong to no running transfer, such as those after a rejected start, are taken
      // and dropped.
      return receiving ? store_chunk(channel, packet, length) : 1;
    case COMM_KABORTACK:
      reset_recv(channel);
      return 1;
    case COMM_KABORT:
      reset_recv(channel);
      ZEBCommAckAbort(channel);
      return 1;
    default:
      return 1;
  }
}

int32_t ZEBCommSendProgress(int32_t channel) {
  CommLock lock;
  return check(channel) == 0 ? table[static_cast<size_t>(channel)].sendpercent : 0;
}

int32_t ZEBCommRecvProgress(int32_t channel) {
  CommLock lock;
  return check(channel) == 0 ? table[static_cast<size_t>(channel)].recvpercent : 0;
}

void ZEBCommResetRecv(int32_t channel) {
  CommLock lock;
  if (check(channel) == 0) reset_recv(channel);
}

// Turns the packet of a running send into the acknowledgement by changing its kind byte. With both
// sizes at zero, the pump finds the send complete once that packet is taken and calls the fail
// callback. Without a running send nothing goes out.
int32_t ZEBCommAckAbort(int32_t channel) {
  CommLock lock;
  if (const int32_t r = check(channel); r != 0) return r;
  CommChannel& c = table[static_cast<size_t>(channel)];
  if (c.sendstate != COMM_ACTIVE) return 1;
  c.sendbuffer = nullptr;
  c.sendsize = 0;
  c.sent = 0;
  c.sendpercent = 0;
  c.transfer[0] = COMM_KABORTACK;
  c.lastsend = getticks();
  return COMM_OK;
}

// Calls the fail callback right away, while the type is still that of the aborted send, then
// reuses the transfer packet for the abort. This also works on an idle channel, which then only
// sends the abort.
int32_t ZEBCommAbortSend(int32_t channel) {
  CommLock lock;
  if (const int32_t r = check(channel); r != 0) return r;
  CommChannel& c = table[static_cast<size_t>(channel)];
  if (c.sendstate == COMM_CLOSED) return 1;
  if (c.sendstate == COMM_ACTIVE && c.sendfail != nullptr) c.sendfail(c.sendtype, channel);
  c.sendstate = COMM_ACTIVE;
  c.sendbuffer = nullptr;
  c.sendsize = 0;
  c.sent = 0;
  c.sendpercent = 0;
  std::memset(c.transfer, 0, sizeof c.transfer);
  putmle(c.transfer, COMM_KABORT, 4);
  c.lastsend = getticks();
  return COMM_OK;
}

int32_t ZEBCommClose(int32_t channel) {
  LinkRelease later;
  CommLock lock;
  if (!layeropen) return 1;
  if (bad_channel(channel)) return COMM_BADCHANNEL;
  CommChannel& c = table[static_cast<size_t>(channel)];
  // Every channel closes its own connection only: on a point-to-point host
  // that is channel 1, and closing the loopback pair leaves it alone.
  if (c.connection != nullptr) {
    // The operations are copied along with the connection because they run after the lock is left,
    // when the table could have been replaced.
    later.ops = linkops;
    later.connection = c.connection;
    later.pooled = ishost && protocol == COMM_IPX;
    c.connection = nullptr;
  }
  // Has to come before the callbacks are cleared, so that a transfer being received still reports
  // its failure, and before the state becomes closed.
  reset_recv(channel);
  c.urgent = nullptr;
  c.game = nullptr;
  c.recvdone = nullptr;
  c.recvstart = nullptr;
  c.recvfail = nullptr;
  c.senddone = nullptr;
  c.sendfail = nullptr;
  c.pending = 0;
  c.recvstate = COMM_CLOSED;
  c.sendstate = COMM_CLOSED;
  return COMM_OK;
}

int32_t ZEBCommPeerNames() {
  CommLock lock;
  if (!layeropen) return 1;
  for (int32_t k = 0; k < count; ++k) {
    const CommChannel& c = table[static_cast<size_t>(k)];
    if (c.recvstate == COMM_CLOSED || c.connection == nullptr) continue;
    char* row = netplayernames.name[k];
    std::memset(row, 0, sizeof netplayernames.name[k]);
    // Copies at most 15 characters and ends the row itself, so the source needs no terminator.
    // Channels without a connection keep the row they had.
    std::memcpy(row, c.connection->playername, 15);
    row[15] = '\0';
  }
  return 0;
}

// Forgets the connections without closing them, which is why ZEBCommPurge closes links before it
// calls this. The pump task may stay installed; it returns at once while the layer is closed.
void ZEBCommFree() {
  CommLock lock;
  clear_table();
  layeropen = false;
  commstate.channels = nullptr;
  commstate.channelsopen = 0;
  NQSetCloseCallback(nullptr);
}

void ZEBCommPurge() {
  bool open;
  bool pooled;
  NetConnection* c;
  CommLinkOps ops;
  {
    // Takes a snapshot under the lock and stops the pump; the links are then closed from the
    // copies.
    CommLock lock;
    if (taskadded) delsystemtask(ZEBCommPump);
    taskadded = false;
    open = layeropen;
    pooled = ishost && protocol == COMM_IPX;
    // The one link that is closed singly: channel 1 on a host, channel 0 on a client. Pooled
    // connections are left to the pool's shutdown.
    c = table[ishost ? 1 : 0].connection;
    ops = linkops;
  }
  // Outside the layer's lock: see LinkRelease.
  if (open) {
    if (pooled) {
      ops.poolshutdown();
    } else {
      if (c != nullptr) ops.close(c);
      ops.shutdown();
    }
  }
  ZEBCommFree();
}

int32_t ZEBCommPump(int32_t, int32_t) {
  CommLock lock;
  if (!layeropen) return 0;
  // One time value serves the whole run, so all channels are measured against the same moment.
  const int32_t now = getticks();
  const int32_t n = count;
  for (int32_t pass = 0; pass < n; ++pass) {
    for (int32_t k = 0; k < n; ++k) {
      pump_channel(k, pass, now);
      if (!layeropen) return 0;  // a callback closed the layer
    }
  }
  // Receive timeouts are checked after the sends, so loopback chunks delivered in this run have
  // already renewed their time.
  for (int32_t k = 0; k < n; ++k) {
    const CommChannel& c = table[static_cast<size_t>(k)];
    if (c.recvstate == COMM_ACTIVE && tickdiff(now, c.lastrecv) > COMM_TIMEOUT) reset_recv(k);
  }
  return 0;
}

// For receivers that took over a buffer in the done callback; it must go back to the allocator
// that start_transfer used.
void ZEBCommFreeBuffer(void* buffer) {
  if (buffer != nullptr) freeblock(buffer);
}

int32_t ZEBCommIsOpen() {
  CommLock lock;
  return layeropen ? 1 : 0;
}

int32_t ZEBCommChannelCount() {
  CommLock lock;
  return count;
}

int32_t ZEBCommProtocol() { return protocol; }
int32_t ZEBCommGameLimit() { return gamelimit; }
int32_t ZEBCommChunkSize() { return chunksize; }
int32_t ZEBCommPacketSize() { return packetsize; }

// Returns a copy made under the lock, so its numbers do not change later, but its pointers still
// refer to the channel's live buffers and connection.
CommChannel ZEBCommChannelState(int32_t channel) {
  CommLock lock;
  if (bad_channel(channel)) return CommChannel{};
  return table[static_cast<size_t>(channel)];
}
