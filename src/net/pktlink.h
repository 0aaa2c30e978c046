// The reliable packet link: ordered, acknowledged, flow-controlled payloads
// over an unreliable byte device (serial line, modem, IPX datagrams).
//
// Frame on the wire: 0xFE, payload length L, sequence (data) or code
// (control) byte, acknowledgement byte, CRC-16 big-endian, then L payload
// bytes. A frame is a control frame when L is 0 or byte 2 is above 127:
// codes 0..127 ask for a resend of that sequence, 251 only acknowledges,
// 255 closes. The CRC is crc16 over all L + 6 bytes with bytes 4 and 5 zero.
// Sequence numbers are 32-bit counters in the link; 7 bits travel.
//
// The link keeps n - 1 frames unacknowledged and accepts n - 1 frames ahead
// of delivery (n = 2^(k-1), window exponent k clamped to 2..7). Everything
// it needs lives in one data block ("PKTBUF") set up at open: the fixed
// part below, 2^k - 1 frame buffers and a receive buffer of 256 bytes
// (datagram devices) or 512 (stream devices). Sending and receiving
// allocate nothing.
//
// Threads: send runs on the caller's thread, poll and the receive path on
// the secondary timer thread. The block's mutex serialises them; it is
// always taken after the network lock (net/netlock.h), which the device's
// socket calls and the channel layer above take too. The link's receive
// callback runs under both; it may send on its own
// link but must not close it. The closed callback runs after the mutex is
// released and may release the link with linkclose.
#pragma once

#include <cstdint>

#include "cmn/queue.h"
#include "cmn/threads.h"
#include "net/net.h"

constexpr uint8_t PKT_START = 0xFE;
constexpr uint8_t PKT_ACKONLY = 251;
constexpr uint8_t PKT_CLOSE = 255;
constexpr int32_t PKT_HEADER = 6;
constexpr int32_t PKT_SILENCE = 400;  // polls without a good frame
constexpr int32_t PKT_DATAGRAMBUFFER = 256;
constexpr int32_t PKT_STREAMBUFFER = 512;
// A payload must fit the length byte, and on a datagram device the whole
// frame must fit the 256-byte receive buffer.
constexpr int32_t PKT_MAXSTREAMPAYLOAD = 255;
constexpr int32_t PKT_MAXDATAGRAMPAYLOAD = PKT_DATAGRAMBUFFER - PKT_HEADER;

// A frame buffer; the frame's bytes (header and payload) follow it.
struct PktFrame {
  QueueLink link;
  uint32_t sequence;  // the sequence it carries, or the one it is reserved for
  int32_t countdown;  // polls until a sent frame is resent
};
static_assert(sizeof(PktFrame) == 16);

inline uint8_t* pktframebytes(PktFrame* frame) { return reinterpret_cast<uint8_t*>(frame + 1); }

// The fixed part of the link's data block.
struct PktBlock {
  NetLink* link;
  const NetDevice* device;
  int32_t maxpayload;
  int32_t owned;        // 1: the link allocated the block
  int32_t linknumber;   // per-run counter value given at open
  int32_t newdata;      // 0: a data frame came in since the last gap check
  int32_t framesreceived;
  Mutex mutex;
  PktFrame* spare;      // builds control frames
  uint8_t* recvbuf;
  int32_t recvsize;
  int32_t recvfill;
  int32_t skipped;      // parse calls of this receive pass that skipped bytes
  int32_t ackcountdown;
  uint32_t nextsend;
  uint32_t lastack;
  Queue freesend;
  Queue sent;           // by sequence, waiting for acknowledgement
  uint32_t nextexpected;
  uint32_t nextslot;
  Queue slots;          // empty buffers by the sequence each is reserved for
  Queue received;       // frames ahead of delivery, by sequence
  // Bookkeeping of this implementation.
  int32_t windowexp;
  int32_t buffersize;
  int32_t newframes;    // data frames taken into the window by the last read
  int32_t deviceopen;
  void (*savedclosed)(NetLink* link);
};

// The first value at or after r whose low 7 bits are v.
constexpr uint32_t sequnwrap(uint32_t v, uint32_t r) {
  uint32_t w = (r & ~uint32_t{127}) | (v & 127);
  if (w < r) w += 128;
  return w;
}

// The link-operations table {stream 0, pktopen, pktsend, pktpoll, pktclose}.
extern const NetLinkOps pktlinkops;

// The effective max payload and window exponent for a device.
int32_t pktmaxpayload(const NetDevice* device, int32_t maxpayload);
int32_t pktwindowexp(int32_t windowexp);
// Size of one frame buffer, and of the whole data block.
int32_t pktbuffersize(int32_t maxpayload);
int32_t pktblocksize(const NetDevice* device, int32_t maxpayload, int32_t windowexp);

// open (argument: the NetDevice). With a null link: the block size. Else
// sets the block up, opens the device and waits, a tick at a time with the
// system tasks running, for the peer's first good frame; 1 when heard, 0
// when the device refused, a system task returned below 0 or the abort
// test said so.
int32_t pktopen(NetLink* link, const void* device, int32_t maxpayload, int32_t windowexp);
// Queues and sends one payload of 1 .. max payload bytes: 1 when taken, 0
// when the link is closed, the window is full or the length is out of range.
int32_t pktsend(NetLink* link, const uint8_t* data, int32_t length);
// One timer tick of the link.
int32_t pktpoll(NetLink* link);
// Sends close frames and releases the link; 0 for a link without a block.
int32_t pktclose(NetLink* link);

// The open without its wait: block, counters and device; the link is on no
// list and its state is untouched. 1 on success (the fuzz target and tests
// drive the receive path directly). pktclose releases it.
int32_t pktsetup(NetLink* link, const NetDevice* device, int32_t maxpayload, int32_t windowexp);
// The received-data function given to the device.
void pktreceived(NetLink* link);
// The link's block (null when it has none).
inline PktBlock* pktblock(NetLink* link) { return link != nullptr ? static_cast<PktBlock*>(link->datablock) : nullptr; }
