// The in-game lock-step client.
#include "net/netclient.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "cmn/bytes.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "ingame/ingame.h"
#include "match/control.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "net/channel.h"
#include "net/netserver.h"
#include "net/periodic.h"
#include "shell/survey.h"

namespace {

void resume_at_once() { NGCRequestResume(); }

}  // namespace

// The host's pause of kind 0 opens the pause menu here; until the goal
// replay takes part in network play, its pause entries resume at once, so
// every machine passes them at the same frame.
NGCPauseOps ngcpauseops = {PAUSENetOpenMenu, resume_at_once, resume_at_once, PAUSEClearFlag};
void (*ngcsampler)(TickInput* record) = CTRLReadControllers;
void (*ngcframehook)(uint32_t count, const uint16_t frame[14]) = nullptr;

namespace {

using Frame = std::array<uint16_t, 14>;

struct Client {
  bool running = false;
  int32_t synccount = 0;
  uint32_t expected = 0;
  void (*pausehandler)() = nullptr;
  void (*starthandler)() = nullptr;
  int32_t sendperiod = 33;
  std::array<Frame, NGC_QUEUE> queue{};
  std::array<uint32_t, NGC_QUEUE> numbers{};
  int32_t write = 0;  // last written entry
  int32_t read = 0;   // last consumed entry
  bool pausepending = false;
  uint32_t pausekind = 0;
  bool commandpending = false;
  uint32_t command = 0;
  bool resumepending = false;
  int32_t lastconsume = 0;
  int32_t lastpacket = 0;
  uint32_t lastread = 0;  // number of the last consumed frame
  uint32_t framesread = 0;
  bool started = false;
};

Client client;
std::recursive_mutex clientmutex;

// The channel layer's lock, then the client's.
class ClientLock {
 public:
  ClientLock() { clientmutex.lock(); }
  ~ClientLock() { clientmutex.unlock(); }
  ClientLock(const ClientLock&) = delete;
  ClientLock& operator=(const ClientLock&) = delete;

 private:
  CommLock comm;
};

int32_t queued() { return (client.write - client.read + NGC_QUEUE) % NGC_QUEUE; }

void clear_queue() { client.read = client.write; }

void netstart() {}
void nethalt() {}

int32_t discard_done(uint32_t, uint8_t* buffer, int32_t, int32_t) {
  ZEBCommFreeBuffer(buffer);
  return 1;
}
// Nothing is transferred during a match: a transfer is dropped at its
// start, so its buffer is never filled (the layer has already bounded it).
int32_t refuse_start(uint32_t, uint8_t*, int32_t, int32_t) { return 0; }
void ignore_urgent(uint32_t, const uint8_t*, int32_t, int32_t) {}

bool on_host() { return pggame != nullptr && pggame->game.localMachine == static_cast<uint32_t>(NGS_HOSTPLAYER); }

// The sender: one send a period, on a thread of the real clock or the
// secondary timer of the stepped clock.
int32_t send_step() {
  NGCSendTick();
  return client.sendperiod;
}
NetPeriodic sender{send_step};

void start_sender() { NetPeriodicStart<sender>(static_cast<uint32_t>(client.sendperiod)); }
void stop_sender() { NetPeriodicStop<sender>(); }

// A frame in wire form that is safe to queue: a count of at most 12 words,
// all present, all naming a real slot.
bool frame_sound(const uint8_t* payload, int32_t length, Frame& out) {
  const int32_t n = getmle(payload, 2) & 15;
  if (n > 12 || length < 4 + 2 * n) return false;
  out.fill(0);
  for (int32_t w = 0; w < 2 + n; ++w) out[static_cast<size_t>(w)] = static_cast<uint16_t>(getmle(payload + 2 * w, 2));
  for (int32_t w = 0; w < n; ++w)
    if (((out[static_cast<size_t>(2 + w)] >> kCtrlSlotShift) & 7) > 5) return false;
  return true;
}

bool same_number(uint32_t a, uint32_t b) { return ((a ^ b) & 0xFFFFFFu) == 0; }

int32_t receive_frame(uint32_t number, const uint8_t* payload, int32_t length) {
  Frame f{};
  if (!same_number(number, client.expected) || !frame_sound(payload, length, f)) {
    // A gap or a broken frame cannot be repaired: it is lost, the menus
    // show the lost link, and the frame after it is taken.
    PAUSESetLostLink(1);
    ++client.expected;
    return 1;
  }
  if (queued() >= NGC_QUEUEFULL) return 0;
  if ((f[1] & 0x8000) != 0) {
    f[1] &= 0x7FFF;
    NGCQueueFrame(f.data(), client.expected);
    f[0] &= 15;
  }
  NGCQueueFrame(f.data(), client.expected);
  ++client.expected;
  return 1;
}

void receive_sync(const uint8_t* payload, int32_t length) {
  if (client.running) return;
  ZEBCommSendUrgent(0, 0, payload, length);
  if (++client.synccount < NGC_SYNCS) return;
  clear_queue();
  client.running = true;
  client.synccount = 0;
  client.lastpacket = getticks();
  void (*start)() = client.starthandler;
  client.starthandler = nullptr;
  if (start != nullptr) start();
  client.resumepending = true;
}

void receive_pause(const uint8_t* payload, int32_t length) {
  if (!client.running) return;
  const uint32_t kind = length >= 4 ? getmle(payload, 4) : 0;
  switch (kind) {
    case 0:
      client.pausehandler = ngcpauseops.openpausemenu;
      client.starthandler = ngcpauseops.clearpauseflag;
      break;
    case 2:
      client.pausehandler = ngcpauseops.goalreplay;
      client.starthandler = nullptr;
      break;
    case 3:
      client.pausehandler = ngcpauseops.replayagain;
      client.starthandler = nullptr;
      break;
    default:
      break;
  }
  if (queued() >= NGC_QUEUE - 1) return;
  const Frame entry{0x0010, 0};
  NGCQueueFrame(entry.data(), client.expected);
}

}  // namespace

void NGCResetState() {
  stop_sender();
  NGSStopThread();
  ClientLock lock;
  client = Client{};
}

void NGCStart() {
  CTLInit();
  CTLRemoveTimer();
  ctlops = ControlTimerOps{netstart, nethalt, NGCReadFrame};
  const bool host = on_host();
  {
    ClientLock lock;
    client = Client{};
    client.started = true;
    client.lastpacket = getticks();
    const int32_t bit = ZEBCommProtocol();
    client.sendperiod = (bit == COMM_TCP || bit == COMM_MODEM) ? 66 : 33;
    ZEBCommSetRecv(0, discard_done, refuse_start, nullptr);
    ZEBCommSetPacketRecv(0, ignore_urgent, NGCReceive);
  }
  if (host) {
    NGSStartThread();
  } else {
    start_sender();
  }
  // In the match: offered until the channel takes it, for a bounded time.
  const int32_t since = getticks();
  for (;;) {
    const int32_t r = ZEBCommSendUrgent(10, 0, nullptr, 0);
    if (r != COMM_BUSY) break;
    if (tickdiff(getticks(), since) > NGC_STARTRETRY) {
      PAUSESetLostLink(1);
      break;
    }
    waittickstasks(1);
  }
  PAUSEShowWaitBox(0);
}

void NGCStop() {
  {
    ClientLock lock;
    clear_queue();
    client.running = false;
    client.started = false;
  }
  NGSStopThread();
  stop_sender();
  if (pggame != nullptr) pggame->game.netRole = 0;
  ctlops = ctldefaultops;
}

int NGCReadFrame(TickInput* record) {
  void (*pause)() = nullptr;
  {
    ClientLock lock;
    if (!client.running) return 0;
    const int32_t now = getticks();
    const auto elapsed = static_cast<uint32_t>(now - client.lastconsume);
    if (elapsed < 3) return 0;
    if (elapsed > 50) {
      client.lastconsume = now;
    } else {
      client.lastconsume += 3;
    }
    if (queued() == 0) return 0;
    PAUSEHideWaitBox();
    const int32_t next = (client.read + 1) % NGC_QUEUE;
    const Frame& f = client.queue[static_cast<size_t>(next)];
    if ((f[0] >> 4) == 1 && f[1] == 0 && std::all_of(f.begin() + 2, f.end(), [](uint16_t w) { return w == 0; })) {
      // A pause entry: every machine stops here; the queue is cleared when
      // play resumes.
      client.running = false;
      client.synccount = 0;
      pause = client.pausehandler;
      client.pausehandler = nullptr;
    } else {
      if (record != nullptr) std::memcpy(record, f.data(), sizeof *record);
      client.read = next;
      client.lastread = client.numbers[static_cast<size_t>(next)];
      ++client.framesread;
      if (ngcframehook != nullptr) ngcframehook(client.framesread, f.data());
      if (pggame != nullptr) {
        db::ConstructedGame& g = pggame->game;
        for (int32_t i = 0; i < 12; ++i) {
          if ((f[static_cast<size_t>(2 + i)] & kCtrlSampled) != 0 || g.users[i / 6][i % 6] <= 0) continue;
          // The player who held this slot has dropped out: the computer
          // plays it from now on.
          g.users[i / 6][i % 6] = 0;
          g.owner[i / 6][i % 6] = 0;
        }
      }
      return 1;
    }
  }
  if (pause != nullptr) pause();
  return 0;
}

bool NGCTimedOut() {
  ClientLock lock;
  return client.running && tickdiff(getticks(), client.lastpacket) > NGC_TIMEOUT;
}

void NGCReset() {
  ClientLock lock;
  client.running = false;
  client.synccount = 0;
  clear_queue();
}

int NGCRequestPause(uint32_t kind) {
  ClientLock lock;
  if (!client.pausepending) {
    client.pausepending = true;
    client.pausekind = kind;
  }
  return 0;
}

int NGCRequestResume() {
  ClientLock lock;
  client.resumepending = true;
  return 0;
}

int NGCSendCommand(uint32_t command) {
  ClientLock lock;
  if (client.commandpending) return 1;
  client.commandpending = true;
  client.command = command & 0xFFF0u;
  return 0;
}

int32_t NGCPackInputs(const TickInput& sample, uint8_t out[28], int32_t maxwords) {
  std::memset(out, 0, 28);
  putmle(out, sample.word0, 2);
  putmle(out + 2, sample.word1, 2);
  int32_t n = 0;
  for (uint16_t w : sample.ctrl) {
    if ((w & (kCtrlSampled | kCtrlActive)) == 0 || n >= std::min(maxwords, 12)) continue;
    putmle(out + 4 + 2 * n, w, 2);
    ++n;
  }
  // The count travels in word 0's low bits.
  putmle(out, static_cast<uint16_t>((sample.word0 & 0xFFF0) | n), 2);
  return 4 + 2 * n;
}

void NGCSendTick() {
  uint8_t body[28];
  {
    ClientLock lock;
    if (!client.started) return;
    if (client.pausepending) {
      putmle(body, client.pausekind, 4);
      if (ZEBCommSendGame(2, 0, body, 4) == 0) client.pausepending = false;
      return;
    }
    if (client.commandpending && !client.running) {
      putmle(body, client.command, 4);
      if (ZEBCommSendGame(8, 0, body, 4) == 0) client.commandpending = false;
      return;
    }
    if (client.resumepending) {
      client.synccount = 0;
      if (ZEBCommSendGame(3, 0, nullptr, 0) == 0) client.resumepending = false;
      return;
    }
  }
  TickInput sample{};
  ngcsampler(&sample);
  ClientLock lock;
  const int32_t maxwords = (ZEBCommGameLimit() - 4) / 2;
  const int32_t length = NGCPackInputs(sample, body, maxwords);
  const uint32_t reached =
      queued() == 0 ? client.lastread : client.numbers[static_cast<size_t>((client.read + 1) % NGC_QUEUE)];
  // A refused sample is not sent again: the next one replaces it.
  ZEBCommSendGame(reached, 0, body, length);
}

int32_t NGCReceive(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t) {
  ClientLock lock;
  client.lastpacket = getticks();
  if (length < 0 || (length > 0 && payload == nullptr)) return 1;
  if (length > 4) return receive_frame(usertype, payload, length);
  if (usertype == 0) {
    receive_sync(payload, length);
  } else if (usertype == 2) {
    receive_pause(payload, length);
  }
  return 1;
}

void NGCQueueFrame(const uint16_t frame[14], uint32_t number) {
  ClientLock lock;
  if (!client.running || queued() >= NGC_QUEUE - 1) return;
  const int32_t next = (client.write + 1) % NGC_QUEUE;
  Frame& e = client.queue[static_cast<size_t>(next)];
  e.fill(0);
  e[0] = frame[0];
  e[1] = frame[1];
  const int32_t n = std::min(frame[0] & 15, 12);
  for (int32_t w = 0; w < n; ++w) {
    const uint16_t word = frame[2 + w];
    const int32_t side = (word >> kCtrlSideShift) & 1;
    const int32_t slot = (word >> kCtrlSlotShift) & 7;
    if (slot <= 5) e[static_cast<size_t>(2 + side * 6 + slot)] = word;
  }
  client.numbers[static_cast<size_t>(next)] = number;
  client.write = next;
}

bool NGCRunning() {
  ClientLock lock;
  return client.running;
}

int32_t NGCQueued() {
  ClientLock lock;
  return queued();
}

uint32_t NGCExpectedFrame() {
  ClientLock lock;
  return client.expected;
}

int32_t NGCSyncCount() {
  ClientLock lock;
  return client.synccount;
}

uint32_t NGCFramesRead() {
  ClientLock lock;
  return client.framesread;
}
