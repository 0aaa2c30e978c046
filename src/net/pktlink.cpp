// The reliable packet link.
#include "net/pktlink.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/crc.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/netlink.h"
#include "net/netlock.h"
#include "platform/clock.h"

// Carries payloads in numbered, CRC-checked frames over a byte device and hands them to the link's
// receive function in sequence. A sent frame moves from freesend to sent and returns once
// acknowledged; an arriving one fills a numbered slot, waits in received, and becomes a new slot
// after delivery. pktsend writes at once, pktpoll resends and keeps the link alive, and
// pktreceived parses, delivers and asks for what is missing. The link's state ties them together:
// 0 means closed, another value is the ticks of silence left, reloaded by good frames.
const NetLinkOps pktlinkops = {0, pktopen, pktsend, pktpoll, pktclose};

namespace {

std::atomic<int32_t> link_counter{0};

QueueKey frame_key(void* item, void*) { return static_cast<PktFrame*>(item)->sequence; }

// Stands in for the caller's closed callback while pktopen waits, so a failure then shows in the
// return value and not also as a callback on a link that was never open.
void no_closed(NetLink*) {}

// The network lock, then the block's mutex. The device takes the network
// lock for its socket calls while the block's mutex is held, and the
// receive callback enters the channel layer, which takes the network lock;
// the channel layer in turn sends on the link while it holds the network
// lock. Taking both in this one order everywhere keeps a poll on the timer
// thread and a send on the game thread from each holding what the other
// waits for.
class BlockLock {
 public:
  explicit BlockLock(Mutex m) : net_(), block_(m) {}

 private:
  // Members are built in the order declared here, whatever the initializer list says, so swapping
  // these two would reverse the lock order.
  NetLock net_;
  MutexLock block_;
};

// Rounds up to a multiple of 8: 13 becomes 20, then 16 once the low bits are cleared.
constexpr int32_t round8(int32_t n) { return (n + 7) & ~7; }

// Lets n ticks pass. Gives up after a second of clock time so that a stopped
// timer cannot hang a close.
void wait_ticks(int32_t n) {
  const int32_t start = getticks();
  const uint32_t ms = systicks();
  while (ticksince(start) < n && plat::clock_diff(systicks(), ms) < 1000) timeridle();
}

// Acknowledges everything below the lowest slot still waiting. With 5 missing and 6 already here,
// the slots start at 5 and the answer is 4. With no slot waiting, every number handed out has
// arrived, so it is nextslot - 1.
uint8_t ack_byte(PktBlock* b) {
  auto* slot = static_cast<PktFrame*>(queuenth(&b->slots, 0));
  uint32_t seq = slot != nullptr ? slot->sequence - 1 : b->nextslot - 1;
  return static_cast<uint8_t>(seq & 127);
}

// Fills in the acknowledgement and the CRC of a frame of L payload bytes.
void seal_frame(PktBlock* b, uint8_t* bytes, int32_t length) {
  bytes[3] = ack_byte(b);
  // Any outgoing frame carries the acknowledgement, so the separate one can wait a full interval
  // again.
  b->ackcountdown = b->link->ackinterval;
  // The CRC covers its own two bytes as zeros, and crc_good must compute it the same way. A resent
  // frame still holds its old CRC here.
  bytes[4] = 0;
  bytes[5] = 0;
  uint16_t crc = crc16(std::span<const uint8_t>(bytes, static_cast<size_t>(length + PKT_HEADER)));
  bytes[4] = static_cast<uint8_t>(crc >> 8);
  bytes[5] = static_cast<uint8_t>(crc);
}

// Sends (or resends) a data frame; true when all of it was written.
bool send_data_frame(PktBlock* b, PktFrame* f) {
  NetLink* link = b->link;
  uint8_t* bytes = pktframebytes(f);
  const int32_t total = bytes[1] + PKT_HEADER;
  if (b->device->room(link) >= total) {
    seal_frame(b, bytes, bytes[1]);
    if (b->device->write(link, bytes, total) == total) {
      f->countdown = link->resendinterval;
      return true;
    }
  }
  // Makes the frame due the next time pktpoll advances its countdown, instead of after a whole
  // resend interval.
  f->countdown = 1;
  return false;
}

bool send_control(PktBlock* b, uint8_t code) {
  NetLink* link = b->link;
  if (b->device->room(link) < PKT_HEADER) return false;
  // The spare frame is in no queue, so control frames can go out even when the send window is
  // full.
  uint8_t* bytes = pktframebytes(b->spare);
  bytes[0] = PKT_START;
  bytes[1] = 0;
  bytes[2] = code;
  seal_frame(b, bytes, 0);
  return b->device->write(link, bytes, PKT_HEADER) == PKT_HEADER;
}

bool crc_good(const uint8_t* frame, int32_t length) {
  const uint8_t zero[2] = {0, 0};
  uint16_t crc = crc16update(CRC16INIT, std::span<const uint8_t>(frame, 4));
  crc = crc16update(crc, zero);
  crc = crc16update(crc, std::span<const uint8_t>(frame + PKT_HEADER, static_cast<size_t>(length)));
  return crc == ((frame[4] << 8) | frame[5]);
}

// A frame whose length and CRC are good.
void take_frame(PktBlock* b, const uint8_t* frame, int32_t length) {
  NetLink* link = b->link;
  // A link already at 0 stays closed; a late frame must not revive it.
  if (link->state.load() != 0) link->state.store(PKT_SILENCE);
  ++b->framesreceived;
  const uint8_t ack = frame[3];
  if (ack <= 127) {
    // Only seven bits travel, so the full number is rebuilt around lastack. With lastack 130 and
    // nextsend 135, byte 4 stands for 132, and frames 131 and 132 are freed. Old acknowledgements
    // and those for frames not yet sent change nothing.
    uint32_t w = sequnwrap(ack, b->lastack);
    if (w < b->nextsend && w > b->lastack) b->lastack = w;
    while (auto* f = static_cast<PktFrame*>(queuenth(&b->sent, 0))) {
      if (f->sequence > b->lastack) break;
      queueremove(&b->sent, f);
      queueappend(&b->freesend, f);
    }
  }
  const uint8_t code = frame[2];
  if (length == 0 || code > 127) {
    if (code <= 127) {
      // A resend request: the frame of that sequence goes out at the next poll.
      if (auto* oldest = static_cast<PktFrame*>(queuenth(&b->sent, 0))) {
        if (auto* f = static_cast<PktFrame*>(queuefindkey(&b->sent, sequnwrap(code, oldest->sequence)))) {
          f->countdown = 0;
        }
      }
    } else if (code == PKT_CLOSE) {
      // This only marks the link. The next pktpoll sees 0, closes the device and runs the
      // callback, outside the locks held here.
      link->state.store(0);
    }
    return;
  }
  // A frame is accepted only if a slot with its number is waiting. Duplicates and frames beyond
  // the window find none and are dropped.
  auto* slot = static_cast<PktFrame*>(queuetakekey(&b->slots, sequnwrap(code, b->nextexpected)));
  if (slot != nullptr) {
    std::memcpy(pktframebytes(slot), frame, static_cast<size_t>(length + PKT_HEADER));
    queueinsert(&b->received, slot);
    ++b->newframes;
  }
  // Zero means a data frame came in since the last gap check; pktreceived sets it back to 1.
  // Duplicates count too.
  b->newdata = 0;
}

// Parses one chunk; returns the bytes consumed.
int32_t parse_chunk(PktBlock* b, const uint8_t* data, int32_t n) {
  int32_t s = 0;
  if (b->device->datagram != 0) {
    if (n <= 0) return 0;
    if (data[0] != PKT_START) {
      ++b->skipped;
      return n;
    }
  } else {
    while (s < n && data[s] != PKT_START) ++s;
    if (s == n) {
      if (n > 0) ++b->skipped;
      return n;
    }
  }
  if (n - s < PKT_HEADER) {
    if (s > 0) ++b->skipped;
    // Drops the junk before the start byte and keeps the partial header. When there is no junk
    // this is 0, which tells read_device to wait for more bytes.
    return s;
  }
  const int32_t length = data[s + 1];
  if (length > b->maxpayload) {
    ++b->skipped;
    // An impossible length means a false start. The length byte is skipped as well, unless it is
    // itself a start byte and may begin the real frame.
    return s + 1 + (data[s + 1] != PKT_START ? 1 : 0);
  }
  if (n - s < length + PKT_HEADER) {
    if (s > 0) ++b->skipped;
    return s;
  }
  if (!crc_good(data + s, length)) {
    ++b->skipped;
    // The length may be as damaged as the rest, so the search resumes inside the bad frame rather
    // than after it.
    return s + 3;
  }
  take_frame(b, data + s, length);
  if (s > 0) ++b->skipped;
  return s + length + PKT_HEADER;
}

void read_device(PktBlock* b) {
  NetLink* link = b->link;
  if (b->device->datagram != 0) {
    int32_t n = b->device->read(link, b->recvbuf, b->recvsize);
    n = std::clamp(n, 0, b->recvsize);
    // A datagram holds at most one frame, so the count consumed is ignored and nothing is kept for
    // the next read.
    if (n > 0) parse_chunk(b, b->recvbuf, n);
    b->recvfill = 0;
    return;
  }
  int32_t space = b->recvsize - b->recvfill;
  int32_t n = b->device->read(link, b->recvbuf + b->recvfill, space);
  b->recvfill += std::clamp(n, 0, space);
  int32_t at = 0;
  while (at < b->recvfill && link->state.load() != 0) {
    int32_t used = parse_chunk(b, b->recvbuf + at, b->recvfill - at);
    if (used <= 0) break;
    at += used;
  }
  // A link closed by a frame in this buffer discards the bytes behind it.
  if (link->state.load() == 0) at = b->recvfill;
  std::memmove(b->recvbuf, b->recvbuf + at, static_cast<size_t>(b->recvfill - at));
  b->recvfill -= at;
}

void deliver(PktBlock* b) {
  NetLink* link = b->link;
  while (auto* f = static_cast<PktFrame*>(queuenth(&b->received, 0))) {
    if (f->sequence != b->nextexpected) break;
    uint8_t* bytes = pktframebytes(f);
    // A result of 0 refuses the payload. The frame stays first in received and is offered again at
    // the next pktreceived.
    if (link->receive(link, bytes + PKT_HEADER, bytes[1]) == 0) break;
    queueremove(&b->received, f);
    queuelock(&b->sent);
    // The delivered buffer becomes the newest slot, which slides the window: with slots 1 to 7 at
    // the start, delivering 1 opens slot 8.
    f->sequence = b->nextslot++;
    ++b->nextexpected;
    queueunlock(&b->sent);
    queueinsert(&b->slots, f);
  }
}

void release_block(NetLink* link) {
  PktBlock* b = pktblock(link);
  if (b == nullptr) return;
  freequeue(&b->freesend);
  freequeue(&b->sent);
  freequeue(&b->slots);
  freequeue(&b->received);
  freemutex(b->mutex);
  // Read before the destructor ends the record. A block supplied by the caller is left to the
  // caller.
  const bool owned = b->owned != 0;
  void* block = link->datablock;
  b->~PktBlock();
  link->datablock = nullptr;
  if (owned) freeblock(block);
}

// The link went quiet, its device failed or the peer closed it.
void close_by_silence(NetLink* link) {
  PktBlock* b = pktblock(link);
  linklock();
  // Closed already: it waits on the closed list for linkclose.
  if (queueremove(linkopenlist(), link) == 0 && netqueuehas(linkclosedlist(), link)) {
    linkunlock();
    return;
  }
  link->state.store(0);
  if (b->deviceopen != 0) {
    // Cleared so that a later pktclose does not close the device a second time.
    b->deviceopen = 0;
    b->device->close(link);
  }
  queueappend(linkclosedlist(), link);
  void (*closed)(NetLink*) = link->closed;
  // The callback may release the link; nothing of it is touched after.
  closed(link);
  linkunlock();
}

}  // namespace

int32_t pktmaxpayload(const NetDevice* device, int32_t maxpayload) {
  // The upper limit is applied last and wins over the device's minimum.
  int32_t m = std::max({maxpayload, int32_t{6}, static_cast<int32_t>(device->minpayload)});
  return std::min(m, device->datagram != 0 ? PKT_MAXDATAGRAMPAYLOAD : PKT_MAXSTREAMPAYLOAD);
}

// At 7 the window is 63 frames, less than half of the 128 sequence values, so a seven-bit number
// stays unambiguous. At 2 it is a single frame.
int32_t pktwindowexp(int32_t windowexp) { return std::clamp(windowexp, 2, 7); }

int32_t pktbuffersize(int32_t maxpayload) {
  return round8(static_cast<int32_t>(sizeof(PktFrame)) + PKT_HEADER + maxpayload);
}

int32_t pktblocksize(const NetDevice* device, int32_t maxpayload, int32_t windowexp) {
  if (device == nullptr) return 0;
  // Must agree with the layout in pktsetup: exponent 4 gives 15 buffers, 7 to send, 7 slots and
  // the spare.
  const int32_t frames = (1 << pktwindowexp(windowexp)) - 1;
  return round8(static_cast<int32_t>(sizeof(PktBlock))) + frames * pktbuffersize(pktmaxpayload(device, maxpayload)) +
         (device->datagram != 0 ? PKT_DATAGRAMBUFFER : PKT_STREAMBUFFER);
}

int32_t pktsetup(NetLink* link, const NetDevice* device, int32_t maxpayload, int32_t windowexp) {
  if (link == nullptr || device == nullptr) return 0;
  const int32_t size = pktblocksize(device, maxpayload, windowexp);
  // A block already set by the caller is used as it is, so it must hold at least pktblocksize
  // bytes.
  void* block = link->datablock;
  int32_t owned = 0;
  if (block == nullptr) {
    block = allocblock("PKTBUF", size, memdefaultflags);
    owned = 1;
  }
  if (block == nullptr || reinterpret_cast<uintptr_t>(block) % alignof(PktBlock) != 0) return 0;
  std::memset(block, 0, static_cast<size_t>(size));
  auto* b = new (block) PktBlock{};
  b->link = link;
  b->device = device;
  b->maxpayload = pktmaxpayload(device, maxpayload);
  b->owned = owned;
  b->linknumber = ++link_counter;
  b->newdata = 1;
  b->mutex = allocmutex();
  b->windowexp = pktwindowexp(windowexp);
  b->buffersize = pktbuffersize(b->maxpayload);
  initqueue(&b->freesend, frame_key, nullptr);
  initqueue(&b->sent, frame_key, nullptr);
  initqueue(&b->slots, frame_key, nullptr);
  initqueue(&b->received, frame_key, nullptr);
  b->nextsend = 1;
  b->lastack = 0;
  b->nextexpected = 1;
  b->nextslot = 1;
  auto* base = static_cast<uint8_t*>(block) + round8(static_cast<int32_t>(sizeof(PktBlock)));
  const int32_t n = 1 << (b->windowexp - 1);
  const int32_t frames = 2 * n - 1;
  for (int32_t i = 0; i < frames; ++i) {
    auto* f = new (base + static_cast<size_t>(i) * static_cast<size_t>(b->buffersize)) PktFrame{};
    if (i < n - 1) {
      queueappend(&b->freesend, f);
    } else if (i < 2 * (n - 1)) {
      f->sequence = b->nextslot++;
      queueinsert(&b->slots, f);
    } else {
      b->spare = f;
    }
  }
  b->recvbuf = base + static_cast<size_t>(frames) * static_cast<size_t>(b->buffersize);
  b->recvsize = device->datagram != 0 ? PKT_DATAGRAMBUFFER : PKT_STREAMBUFFER;
  // Set before the device opens, because pktreceived finds the block through the link and may be
  // called from then on.
  link->datablock = block;
  b->savedclosed = link->closed;
  link->closed = no_closed;
  if (device->open(link, pktreceived) == 0) {
    link->closed = b->savedclosed;
    release_block(link);
    return 0;
  }
  b->deviceopen = 1;
  return 1;
}

int32_t pktopen(NetLink* link, const void* argument, int32_t maxpayload, int32_t windowexp) {
  const auto* device = static_cast<const NetDevice*>(argument);
  // Without a link this is a size query for callers that supply their own block.
  if (link == nullptr) return pktblocksize(device, maxpayload, windowexp);
  if (pktsetup(link, device, maxpayload, windowexp) == 0) return 0;
  PktBlock* b = pktblock(link);
  linklock();
  link->state.store(NETLINK_OPENING);
  queueappend(linkopenlist(), link);
  linkunlock();
  bool heard = false;
  for (;;) {
    // Opening succeeds once one good frame has come from the peer; the acknowledgements sent by
    // pktpoll are enough.
    if (b->framesreceived > 0 && link->state.load() != 0) {
      heard = true;
      break;
    }
    if (link->state.load() == 0) break;
    int32_t r = servicesystemtasks(0);
    if (r < 0 || link->aborttest(link) != 0) {
      BlockLock lock(b->mutex);
      link->state.store(0);
      break;
    }
    const int32_t t = getticks();
    while (getticks() == t) timeridle();
  }
  link->closed = b->savedclosed;
  if (heard) {
    link->state.store(PKT_SILENCE);
    return 1;
  }
  linklock();
  queueremove(linkopenlist(), link);
  // A poll may have moved the link to the closed list during the wait, so both lists are cleared
  // before the block is freed.
  queueremove(linkclosedlist(), link);
  linkunlock();
  if (b->deviceopen != 0) {
    b->deviceopen = 0;
    b->device->close(link);
  }
  release_block(link);
  return 0;
}

int32_t pktsend(NetLink* link, const uint8_t* data, int32_t length) {
  PktBlock* b = pktblock(link);
  if (b == nullptr || link->state.load() == 0) return 0;
  // A zero-length frame would read as a control frame, a longer one would
  // not fit its buffer.
  if (data == nullptr || length <= 0 || length > b->maxpayload) return 0;
  BlockLock lock(b->mutex);
  auto* f = static_cast<PktFrame*>(queuepop(&b->freesend));
  // The window is full; the caller has to try again after acknowledgements arrive.
  if (f == nullptr) return 0;
  queuelock(&b->sent);
  f->sequence = b->nextsend++;
  queueunlock(&b->sent);
  uint8_t* bytes = pktframebytes(f);
  bytes[0] = PKT_START;
  bytes[1] = static_cast<uint8_t>(length);
  bytes[2] = static_cast<uint8_t>(f->sequence & 127);
  std::memcpy(bytes + PKT_HEADER, data, static_cast<size_t>(length));
  // The result is not needed: an unwritten frame joins sent all the same and pktpoll retries it. A
  // return of 1 means accepted, not transmitted.
  send_data_frame(b, f);
  queueinsert(&b->sent, f);
  return 1;
}

void pktreceived(NetLink* link) {
  PktBlock* b = pktblock(link);
  if (b == nullptr) return;
  BlockLock lock(b->mutex);
  b->skipped = 0;
  if (link->state.load() == 0) return;
  // Reads again while new frames turn up, since a datagram device yields one per read.
  for (;;) {
    b->newframes = 0;
    if (b->device->waiting(link) > 0) read_device(b);
    deliver(b);
    if (b->newframes == 0 || link->state.load() == 0) break;
  }
  if (link->state.load() == 0) return;
  bool gap = false;
  if (b->newdata == 0) {
    auto* first = static_cast<PktFrame*>(queuenth(&b->received, 0));
    // A frame is waiting but not the next in sequence: with 5 expected and 6 here, the lowest slot
    // is 5, and that is the number requested below.
    gap = first != nullptr && first->sequence != b->nextexpected;
    b->newdata = 1;
  }
  if (gap || b->skipped != 0) {
    if (auto* slot = static_cast<PktFrame*>(queuenth(&b->slots, 0))) {
      send_control(b, static_cast<uint8_t>(slot->sequence & 127));
    }
  }
}

int32_t pktpoll(NetLink* link) {
  PktBlock* b = pktblock(link);
  if (b == nullptr) return 0;
  bool quiet = true;
  {
    BlockLock lock(b->mutex);
    int32_t state = link->state.load();
    if (state != 0) {
      --state;
      // When the silence runs out, the link's retrycount may grant more ticks; 0 lets it close.
      if (state == 0) state = link->retrycount(link);
      link->state.store(state);
    }
    if (state != 0 && b->device->poll(link) != 0 && link->state.load() != 0) {
      quiet = false;
      queuelock(&b->sent);
      // Only the oldest running countdown advances each tick.
      for (QueueLink* q = b->sent.head; q != nullptr; q = q->next) {
        auto* f = reinterpret_cast<PktFrame*>(q);
        if (f->countdown <= 0) continue;
        // A countdown that reaches 0 lets the loop go on: 1 and 3 become 0 and 2, and both loops'
        // work stays in sequence order.
        if (--f->countdown > 0) break;
      }
      for (QueueLink* q = b->sent.head; q != nullptr; q = q->next) {
        auto* f = reinterpret_cast<PktFrame*>(q);
        // After a failed write the later frames stay due and wait for another poll.
        if (f->countdown <= 0 && !send_data_frame(b, f)) break;
      }
      queueunlock(&b->sent);
      if (b->ackcountdown > 0) {
        --b->ackcountdown;
      } else {
        // Sent when nothing else has gone out for an interval, which also keeps the peer's silence
        // countdown from running out.
        send_control(b, PKT_ACKONLY);
      }
    }
  }
  // Done after the lock's scope ends, because the callback may release the link and the mutex with
  // it.
  if (quiet) close_by_silence(link);
  return 1;
}

int32_t pktclose(NetLink* link) {
  PktBlock* b = pktblock(link);
  if (b == nullptr) return 0;
  linklock();
  // Only a link still on the open list says goodbye to its peer; one closed by silence just has
  // its memory released.
  const bool open = queueremove(linkopenlist(), link) != 0;
  if (!open) queueremove(linkclosedlist(), link);
  linkunlock();
  if (open) {
    if (link->state.load() != 0) {
      // Stops sends and deliveries first; send_control does not look at the state, so the close
      // frame can still go out.
      link->state.store(0);
      for (int32_t tries = 0; tries < 4 && b->device->poll(link) != 0; ++tries) {
        bool written;
        {
          BlockLock lock(b->mutex);
          written = send_control(b, PKT_CLOSE);
        }
        if (written) break;
        wait_ticks(1);
      }
      wait_ticks(3);
    }
  }
  if (b->deviceopen != 0) {
    b->deviceopen = 0;
    b->device->close(link);
  }
  release_block(link);
  return 1;
}
