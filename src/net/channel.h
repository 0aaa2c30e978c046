// The channel layer: the one message service of network play (the lobby,
// the in-game lock-step, the league commissioner and its clients), over one
// connection of the selected transport or, on an IPX host, over the
// connections of the host connection pool.
//
// Per channel it carries three kinds of traffic, each packet starting with a
// 4-byte little-endian header (bits 0-7 the kind, bits 8-31 a 24-bit user
// type the layer above chooses and the layer gives no meaning):
//  - chunked transfers of a whole buffer (kind 0 start, 1 chunk, 2 abort
//    acknowledgement, 3 abort), paced by the pump, with progress, done and
//    fail callbacks on both ends and a 1920-tick time-out;
//  - urgent packets of at most 60 bytes (kind 4), one queued per channel,
//    sent by the pump before any further chunk of that channel;
//  - game packets of at most 28 (IPX) or 20 bytes (kind 5), handed to the
//    link at once on the caller's thread.
// A host opens 14 channels (k serves the peer on connection slot k; 0 and
// 13 are a loopback pair for the host's own client and server), a client
// one, channel 0.
//
// Results: 0 success, 6 payload too long, 7 channel busy or closed, 8
// channel number outside 0..13, 9 layer not open.
//
// Locking: one recursive lock (the network mutex, then the layer's own
// mutex, always in that order, since the links call ZEBCommDispatch with the
// network mutex held) guards dispatch, the pump and every send. Callbacks
// run with it held: they record and queue work; they may send on the layer
// (the lock is recursive) but must not wait for another thread that sends.
//
// Receive buffers are blocks named "comm buff"; a done callback that returns
// nonzero owns the buffer and gives it back with ZEBCommFreeBuffer.
#pragma once

#include <cstdint>

#include "net/comm.h"

constexpr int32_t COMM_CHANNELS = 14;
constexpr int32_t COMM_LOCALCLIENT = 0;
constexpr int32_t COMM_LOCALSERVER = 13;

constexpr int32_t COMM_OK = 0;
constexpr int32_t COMM_TOOLONG = 6;
constexpr int32_t COMM_BUSY = 7;
constexpr int32_t COMM_BADCHANNEL = 8;
constexpr int32_t COMM_NOTOPEN = 9;

constexpr int32_t COMM_URGENTMAX = 60;
constexpr int32_t COMM_HEADER = 4;
// Timer ticks without progress after which a transfer is given up.
constexpr int32_t COMM_TIMEOUT = 1920;
// The largest transfer a receiver accepts.
constexpr int32_t COMM_MAXTRANSFER = 16 << 20;

// Packet kinds (bits 0-7 of the header).
enum CommKind : uint8_t {
  COMM_KSTART = 0,
  COMM_KCHUNK = 1,
  COMM_KABORTACK = 2,
  COMM_KABORT = 3,
  COMM_KURGENT = 4,
  COMM_KGAME = 5,
};

// Channel states (receive and send sides).
constexpr int16_t COMM_CLOSED = 0;
constexpr int16_t COMM_IDLE = 1;
constexpr int16_t COMM_ACTIVE = 2;  // receiving or sending

using CommUrgentFunc = void (*)(uint32_t usertype, const uint8_t* data, int32_t length, int32_t channel);
// Nonzero: the packet is taken; 0: the link offers it again later.
using CommGameFunc = int32_t (*)(uint32_t usertype, const uint8_t* data, int32_t length, int32_t channel);
// Nonzero: the callback took the buffer (it releases it with
// ZEBCommFreeBuffer); 0: not now, the last chunk comes again.
using CommRecvDoneFunc = int32_t (*)(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel);
// Called when a transfer starts (an empty one too, before its done
// callback). Nonzero accepts; 0 refuses a size the user type cannot have:
// the transfer is dropped (the fail callback runs) and its chunks with it.
using CommRecvStartFunc = int32_t (*)(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel);
using CommRecvFailFunc = void (*)(uint32_t usertype, int32_t channel);
using CommSendDoneFunc = void (*)(uint32_t usertype, const uint8_t* buffer, int32_t size, int32_t channel);
using CommSendFailFunc = void (*)(uint32_t usertype, int32_t channel);

// One channel (in memory only).
struct CommChannel {
  NetConnection* connection = nullptr;  // none for the loopback pair
  int16_t recvstate = COMM_CLOSED;
  int16_t recvpercent = 0;
  uint32_t recvtype = 0;
  uint8_t* recvbuffer = nullptr;
  uint32_t recvsize = 0;
  uint32_t received = 0;
  CommUrgentFunc urgent = nullptr;
  CommGameFunc game = nullptr;
  CommRecvDoneFunc recvdone = nullptr;
  CommRecvStartFunc recvstart = nullptr;
  CommRecvFailFunc recvfail = nullptr;
  int32_t lastrecv = 0;
  int16_t sendstate = COMM_CLOSED;
  int16_t sendpercent = 0;
  uint32_t sendtype = 0;
  uint8_t transfer[248] = {};
  uint8_t gamepacket[32] = {};
  uint8_t urgentpacket[64] = {};
  const uint8_t* sendbuffer = nullptr;
  uint32_t sendsize = 0;
  uint32_t sent = 0;
  CommSendDoneFunc senddone = nullptr;
  CommSendFailFunc sendfail = nullptr;
  int32_t lastsend = 0;
  int16_t turn = 0;
  uint8_t pending = 0;  // bit 1: the urgent packet waits
  uint8_t gamelength = 0;
  uint8_t urgentlength = 0;
};

// The names of the players by player number (channel): rows 1-12 the
// remote players' names from their connections, row 13 the host's own.
// Sent whole by the lobby (224 bytes).
struct NetPlayerNames {
  char name[COMM_CHANNELS][16];
};
static_assert(sizeof(NetPlayerNames) == 224);
extern NetPlayerNames netplayernames;

// How the layer reaches the connections below: comm_send, comm_close and
// comm_shutdown of the selected transport, the pool on an IPX host. Tests
// put an in-memory link in their place.
struct CommLinkOps {
  // Nonzero when the link took the packet.
  int32_t (*send)(NetConnection* connection, const uint8_t* data, int32_t length);
  void (*close)(NetConnection* connection);
  void (*shutdown)();
  // The selected protocol bit (COMM_IPX ...), which sets the sizes.
  int32_t (*selected)();
  // IPX host: hand a connection back to the pool; shut the pool down.
  int32_t (*release)(NetConnection* connection);
  void (*poolshutdown)();
};
extern const CommLinkOps commdefaultlinkops;
// Installs the link operations (null: the defaults).
void ZEBCommSetLinkOps(const CommLinkOps* ops);

// Installs ZEBCommOpen and ZEBCommDispatch as the host connection pool's
// channel hooks.
void ZEBCommInstall();
// Back to the state before any network play: buffers released, table gone,
// layer closed, default link operations (tests and the match-wide reset).
void ZEBCommResetState();

int32_t ZEBCommOpen(int32_t host, NetConnection* connection);
void ZEBCommAttach(NetConnection* connection);
void ZEBCommLinkLocal();
int32_t ZEBCommSetRecv(int32_t channel, CommRecvDoneFunc done, CommRecvStartFunc start, CommRecvFailFunc fail);
int32_t ZEBCommSetPacketRecv(int32_t channel, CommUrgentFunc urgent, CommGameFunc game);
// The caller holds the buffer until the done or fail callback.
int32_t ZEBCommSend(uint32_t usertype, int32_t channel, const void* buffer, int32_t size, CommSendDoneFunc done,
                    CommSendFailFunc fail);
int32_t ZEBCommSendUrgent(uint32_t usertype, int32_t channel, const void* data, int32_t length);
// 0 taken, 1 refused by the link (try again later), or 9, 8, 6.
int32_t ZEBCommSendGame(uint32_t usertype, int32_t channel, const void* data, int32_t length);
// The receive entry: nonzero when the packet is consumed, 0 when the link
// must offer it again later.
int32_t ZEBCommDispatch(int32_t channel, const uint8_t* packet, int32_t length);
int32_t ZEBCommSendProgress(int32_t channel);
int32_t ZEBCommRecvProgress(int32_t channel);
void ZEBCommResetRecv(int32_t channel);
int32_t ZEBCommAckAbort(int32_t channel);
int32_t ZEBCommAbortSend(int32_t channel);
int32_t ZEBCommClose(int32_t channel);
int32_t ZEBCommPeerNames();
void ZEBCommFree();
void ZEBCommPurge();
// The system task (every timer tick on IPX, every 2 otherwise).
int32_t ZEBCommPump(int32_t arg, int32_t late);

void ZEBCommFreeBuffer(void* buffer);

// ---- for the layers above and tests --------------------------------------------
// 1 while the layer is open.
int32_t ZEBCommIsOpen();
int32_t ZEBCommChannelCount();
// The protocol bit the layer was opened on (COMM_IPX ...).
int32_t ZEBCommProtocol();
// Game payload limit, chunk size and transfer packet size of the open layer.
int32_t ZEBCommGameLimit();
int32_t ZEBCommChunkSize();
int32_t ZEBCommPacketSize();
// A copy of a channel's record (a zeroed record for a bad channel).
CommChannel ZEBCommChannelState(int32_t channel);

// The layer's lock, for code that must see several channel fields at once.
class CommLock {
 public:
  CommLock();
  ~CommLock();
  CommLock(const CommLock&) = delete;
  CommLock& operator=(const CommLock&) = delete;
};
