// COM ports: the port table, the port thread, the rings and the serial device.
#include "net/serial.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "net/netlink.h"
#include "net/pktlink.h"
#include "platform/serial.h"
#include "platform/settings.h"

namespace {

// The position in the table is the speed value, so index 9 is 9600 and index 12 is 28800.
// serialspeed tests for 0 to 15 with fixed numbers; a change of the table's size must change that
// test too.
constexpr std::array<uint32_t, 16> kSpeeds = {300,  600,   1200,  1800,  2000,  2400,  3600,   4800,
                                              7200, 9600, 14400, 19200, 28800, 57600, 115200, 230400};

// A ring of SERIAL_RING bytes: `count` bytes from `position` on, wrapping.
struct Ring {
  // position is the oldest waiting byte and stays below SERIAL_RING; count runs from 0 to
  // SERIAL_RING. Both are needed: a full and an empty ring have the same position for the next
  // write.
  int32_t position = 0;
  int32_t count = 0;
  uint8_t bytes[SERIAL_RING];

  int32_t room() const { return SERIAL_RING - count; }
  // Copies up to n waiting bytes out (without freeing them).
  int32_t peek(uint8_t* out, int32_t n) const {
    n = std::min(n, count);
    const int32_t first = std::min(n, SERIAL_RING - position);
    // The waiting bytes may lie in two pieces. With position 500 and 20 bytes asked for, 12 come
    // from the end of the ring and 8 from its start; without a wrap the second copy has length 0.
    std::memcpy(out, bytes + position, static_cast<size_t>(first));
    std::memcpy(out + first, bytes, static_cast<size_t>(n - first));
    return n;
  }
  // Moves the read position without touching the bytes: position 500 less 20 dropped bytes becomes
  // 8. Asking for more than is waiting empties the ring.
  void drop(int32_t n) {
    n = std::min(n, count);
    position = (position + n) % SERIAL_RING;
    count -= n;
  }
  // Appends up to n bytes; the number taken.
  int32_t put(const uint8_t* in, int32_t n) {
    n = std::min(n, room());
    // The first free byte: position 500 with 100 waiting gives 88. In a full ring this is the read
    // position again, but n is 0 by then and nothing is overwritten.
    const int32_t end = (position + count) % SERIAL_RING;
    const int32_t first = std::min(n, SERIAL_RING - end);
    std::memcpy(bytes + end, in, static_cast<size_t>(first));
    std::memcpy(bytes, in + first, static_cast<size_t>(n - first));
    count += n;
    return n;
  }
  // The free run after the last byte, up to the ring's end.
  uint8_t* free_run(int32_t& length) {
    // The caller writes into the run itself and must then raise count by what it wrote, as pump
    // does. With position 400 and 50 waiting the run is 62 bytes from 450; the rest of the room
    // starts at 0 and needs a second call. A full ring gives length 0.
    const int32_t end = (position + count) % SERIAL_RING;
    length = std::min(room(), SERIAL_RING - end);
    return bytes + end;
  }
  // The waiting run from the read position, up to the ring's end.
  const uint8_t* used_run(int32_t& length) const {
    length = std::min(count, SERIAL_RING - position);
    return bytes + position;
  }
};

// The port block ("serialbuf"). In memory only.
struct SerialPort {
  // A single slot, not a queue. serialcommand replaces what is in it, while the reading and
  // sending calls write SERIAL_PUMP only into an empty slot so that they do not displace a purge
  // or a close.
  int32_t command = SERIAL_NONE;
  int fd = -1;
  bool hungup = false;  // the line reported a hang-up: no more polling it
  bool closing = false; // a serialclose is under way: the only one
  Ring receive;
  Ring send;
};

std::mutex serial_mu;                  // the table and every port block
std::condition_variable port_removed;  // the thread took a port out
std::array<SerialPort*, SERIAL_PORTS> ports{};
// Falls in serialclose, not when the thread takes a port out of the table, so it can exceed the
// number of filled slots for a moment. Reaching 0 is what ends the thread.
int32_t open_count = 0;
std::thread port_thread;
plat::SerialWake wake;
bool stop_thread = false;
// One callback for every serial link: each serial_dev_open replaces it.
NetReceivedFunc serial_received = nullptr;

// To be called with the mutex held, and the pointer is good only that long: once the mutex is
// released a serialclose may free the block.
SerialPort* port_of(int32_t index) {
  return index >= 0 && index < SERIAL_PORTS ? ports[static_cast<size_t>(index)] : nullptr;
}

// The counterpart of the placement new in serialopenport. It does not close the descriptor, so
// that must be settled before.
void free_port(SerialPort* p) {
  p->~SerialPort();
  freeblock(p);
}

// Under the mutex: moves bytes between the line and the rings.
void pump(SerialPort* p) {
  if (p->fd < 0) return;
  // Reads straight into the ring, one free run at a time, so a wrapped ring takes a second pass. A
  // result of 0 ends the loop until the next turn; a negative one marks the port as hung up, and
  // bytes already in the ring stay readable.
  while (!p->hungup && p->receive.room() > 0) {
    int32_t length = 0;
    uint8_t* run = p->receive.free_run(length);
    const int n = plat::serial_read(p->fd, run, static_cast<size_t>(length));
    if (n < 0) p->hungup = true;
    if (n <= 0) break;
    p->receive.count += n;
  }
  // Only what the line accepted is dropped from the ring. A result of 0 leaves the rest queued for
  // a later turn.
  while (p->send.count > 0) {
    int32_t length = 0;
    const uint8_t* run = p->send.used_run(length);
    const int n = plat::serial_write(p->fd, run, static_cast<size_t>(length));
    if (n <= 0) {
      // A line that is gone swallows what was queued, as a cable would.
      if (n < 0) p->send.drop(p->send.count);
      break;
    }
    p->send.drop(n);
  }
}

// Under the mutex: carries out the port's command. True when the port left
// the table.
bool run_command(int32_t index, SerialPort* p) {
  const int32_t command = p->command;
  // Emptied before the command runs, so that each command is carried out once. SERIAL_PUMP needs
  // no case of its own, since thread_main pumps the port after this call anyway.
  p->command = SERIAL_NONE;
  switch (command) {
    case SERIAL_PURGERX:
      // The line's own input is purged as well as the ring; otherwise old bytes still held there
      // would refill the ring in the pump that follows.
      plat::serial_purge_input(p->fd);
      p->receive.drop(p->receive.count);
      break;
    case SERIAL_PURGETX:
      plat::serial_purge_output(p->fd);
      p->send.drop(p->send.count);
      break;
    case SERIAL_CLOSE:
      plat::serial_purge_input(p->fd);
      plat::serial_purge_output(p->fd);
      plat::serial_close(p->fd);
      p->fd = -1;
      // The block is not freed here. The serialclose that gave the command still holds the pointer
      // and frees it after waking. All waiters are notified because closes of several ports share
      // one condition.
      ports[static_cast<size_t>(index)] = nullptr;
      port_removed.notify_all();
      return true;
    default:
      break;
  }
  return false;
}

// Each turn has three steps: a snapshot of the ports under the mutex, a poll without it, and a
// pass over the table under the mutex again. Nothing from the snapshot may be trusted in the last
// step, because ports can come and go during the poll.
void thread_main() {
  std::vector<plat::SerialPollEntry> entries;
  std::vector<int32_t> indices;
  for (;;) {
    entries.clear();
    indices.clear();
    {
      std::lock_guard lock(serial_mu);
      if (stop_thread) return;
      for (int32_t i = 0; i < SERIAL_PORTS; ++i) {
        SerialPort* p = ports[static_cast<size_t>(i)];
        if (p == nullptr || p->hungup) continue;
        // Reading is asked for only with room in the receive ring, writing only with bytes to
        // send. Otherwise a line that is ready but has nothing to do would end the poll at once,
        // turn after turn.
        entries.push_back({p->fd, p->receive.room() > 0, p->send.count > 0, false, false, false});
        indices.push_back(i);
      }
    }
    // 25 ms: a read completes with what has arrived by then.
    plat::serial_poll(wake, entries.data(), entries.size(), 25);
    std::lock_guard lock(serial_mu);
    // Goes over the whole table rather than the polled entries, so a port opened during the poll
    // and a command for a hung-up port are served as well.
    for (int32_t i = 0; i < SERIAL_PORTS; ++i) {
      SerialPort* p = ports[static_cast<size_t>(i)];
      if (p == nullptr) continue;
      if (p->command != SERIAL_NONE && run_command(i, p)) continue;
      pump(p);
    }
    // A line that hung up while its receive ring is full cannot be read
    // to its end yet; a pause keeps the poll from spinning meanwhile.
    bool spinning = false;
    for (size_t k = 0; k < entries.size(); ++k) {
      // indices[k] leads from the poll entry back to its slot, which may have been emptied by a
      // close in the pass above.
      SerialPort* p = ports[static_cast<size_t>(indices[k])];
      if (p != nullptr && entries[k].hangup && !p->hungup && p->receive.room() == 0) spinning = true;
    }
    if (spinning) {
      // The mutex is let go during the pause so that a reader can make room in the ring. It must
      // be taken again, because the lock guard releases it at the end of the turn.
      serial_mu.unlock();
      sleepms(1);
      serial_mu.lock();
    }
  }
}

std::string device_path(int32_t index) {
  char name[8];
  std::snprintf(name, sizeof name, "COM%d", static_cast<int>(index + 1));
  std::string path;
  // An empty setting counts as missing. Index 0 looks up COM1 and falls back to /dev/ttyS0.
  if (!plat::settings_get_string(plat::settings_default(), plat::kGameSettingsKey, name, path) || path.empty()) {
    path = "/dev/ttyS" + std::to_string(index);
  }
  return path;
}

}  // namespace

uint32_t serialspeed(int32_t speed) {
  // 12 gives 28800 from the table, 57600 stands for itself and a negative value gives 0.
  if (speed >= 0 && speed <= 15) return kSpeeds[static_cast<size_t>(speed)];
  return speed < 0 ? 0 : static_cast<uint32_t>(speed);
}

int32_t serialopen(int32_t index) {
  if (index < 0 || index >= SERIAL_PORTS) return -1;
  {
    std::lock_guard lock(serial_mu);
    if (ports[static_cast<size_t>(index)] != nullptr) return index;
  }
  // The device is opened without the mutex, so another caller may fill the slot meanwhile.
  // serialopenport then refuses with -1, and the descriptor opened here is closed again.
  const std::string path = device_path(index);
  const int fd = plat::serial_open_device(path.c_str());
  if (fd < 0) {
    savelasterror();
    return -1;
  }
  const int32_t result = serialopenport(index, fd);
  if (result < 0) plat::serial_close(fd);
  return result;
}

int32_t serialopenport(int32_t index, int fd) {
  if (fd < 0 || index < -1 || index >= SERIAL_PORTS) return -1;
  // Allocated before the mutex is taken. On each failure below the block is freed and the
  // descriptor stays with the caller, who has to close it.
  void* block = allocblock("serialbuf", static_cast<int32_t>(sizeof(SerialPort)), MEM_VMM);
  if (block == nullptr) return -1;
  auto* p = new (block) SerialPort{};
  p->fd = fd;
  std::unique_lock lock(serial_mu);
  if (index < 0) {
    // Searches from the top, so the first automatic port is index 15 and the low COM numbers stay
    // free longest. If no slot is free, index remains negative and the next test refuses.
    for (int32_t i = SERIAL_PORTS - 1; i >= 0 && index < 0; --i) {
      if (ports[static_cast<size_t>(i)] == nullptr) index = i;
    }
  }
  if (index < 0 || ports[static_cast<size_t>(index)] != nullptr) {
    lock.unlock();
    p->fd = -1;
    free_port(p);
    return -1;
  }
  static bool exit_hook = false;
  if (!exit_hook) {
    // Ports still open at exit are closed and the thread joined before the
    // thread object itself is destroyed.
    atexitfunc(serialcloseall);
    exit_hook = true;
  }
  if (open_count == 0) {
    // A thread still ending from the last close is waited for first.
    if (port_thread.joinable()) port_thread.join();
    stop_thread = false;
    // The wake is opened for the first thread and kept for later ones, hence the test of its
    // descriptor.
    if (wake.read < 0 && !plat::serial_wake_open(wake)) {
      lock.unlock();
      p->fd = -1;
      free_port(p);
      return -1;
    }
    try {
      // The new thread first waits for the mutex held here, so it finds the port already in the
      // table on its first turn.
      port_thread = std::thread(thread_main);
    } catch (...) {
      lock.unlock();
      p->fd = -1;
      free_port(p);
      return -1;
    }
  }
  ports[static_cast<size_t>(index)] = p;
  ++open_count;
  p->command = SERIAL_PUMP;
  plat::serial_wake_signal(wake);
  return index;
}

void serialclose(int32_t index) {
  std::unique_lock lock(serial_mu);
  SerialPort* p = port_of(index);
  if (p == nullptr || p->closing) return;
  // A second close of the same port returns at once, without waiting for the first to finish. From
  // here on serialcommand refuses commands for the port.
  p->closing = true;
  p->command = SERIAL_CLOSE;
  plat::serial_wake_signal(wake);
  // The wait releases the mutex, so another caller may open a new port in this slot. Comparing
  // with p instead of null recognizes that case as removed too.
  const bool removed = port_removed.wait_for(lock, std::chrono::milliseconds(SERIAL_CLOSEWAITMS),
                                             [&] { return ports[static_cast<size_t>(index)] != p; });
  if (!removed) {
    // The thread did not answer in time: take the port out here.
    plat::serial_close(p->fd);
    p->fd = -1;
    ports[static_cast<size_t>(index)] = nullptr;
  }
  --open_count;
  std::thread ending;
  if (open_count == 0) {
    stop_thread = true;
    plat::serial_wake_signal(wake);
    // The thread object is moved out under the mutex but joined after the unlock: the thread needs
    // the mutex to see stop_thread, so joining while holding it would never end.
    ending = std::move(port_thread);
  }
  lock.unlock();
  free_port(p);
  if (ending.joinable()) ending.join();
}

void serialcloseall() {
  for (int32_t i = 0; i < SERIAL_PORTS; ++i) serialclose(i);
}

int32_t serialvalid(int32_t index) {
  std::lock_guard lock(serial_mu);
  return port_of(index) != nullptr ? 1 : 0;
}

int32_t serialsetbaud(int32_t index, int32_t speed, int32_t parity, int32_t stopkind, int32_t databits5) {
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  if (p == nullptr) return 0;
  // 3 means 8 data bits. Values outside 0 to 3 are brought to the nearest end: -1 gives 5 and 7
  // gives 8.
  const int32_t databits = std::clamp(databits5 + 5, 5, 8);
  if (!plat::serial_set_line(p->fd, serialspeed(speed), parity, stopkind, databits)) {
    savelasterror();
    return 0;
  }
  return 1;
}

namespace {

// Under the mutex: queues what fits and asks the thread to send it.
int32_t queue_send(SerialPort* p, int32_t count, const uint8_t* data) {
  const int32_t n = p->send.put(data, count);
  if (p->command == SERIAL_NONE) p->command = SERIAL_PUMP;
  plat::serial_wake_signal(wake);
  return n;
}

}  // namespace

int32_t serialput(int32_t index, int32_t count, const uint8_t* data) {
  if (count <= 0 || data == nullptr) return 0;
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  // Takes part of the data if need be: with 100 bytes of room and 120 offered, 100 are queued,
  // where serialwrite would queue none.
  return p == nullptr ? 0 : queue_send(p, count, data);
}

int32_t serialwrite(int32_t index, int32_t count, const uint8_t* data) {
  if (count <= 0 || data == nullptr) return 0;
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  // The room is tested under the same lock as the copy, so no other sender can use it up in
  // between. A count above SERIAL_RING can never succeed.
  if (p == nullptr || p->send.room() < count) return 0;
  return queue_send(p, count, data);
}

int32_t serialpeek(int32_t index, int32_t count, uint8_t* buffer) {
  if (count <= 0 || buffer == nullptr) return 0;
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  return p == nullptr ? 0 : p->receive.peek(buffer, count);
}

int32_t serialread(int32_t index, int32_t count, uint8_t* buffer) {
  if (count <= 0 || buffer == nullptr) return 0;
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  if (p == nullptr) return 0;
  const int32_t n = p->receive.peek(buffer, count);
  p->receive.drop(n);
  // The thread stops asking for input while the ring is full; waking it lets it use the room just
  // freed.
  if (p->command == SERIAL_NONE) p->command = SERIAL_PUMP;
  plat::serial_wake_signal(wake);
  return n;
}

int32_t serialreadwait(int32_t index, int32_t count, uint8_t* buffer, int32_t ticks) {
  const int32_t until = getticks() + std::max(0, ticks);
  // The mutex is taken inside each call and not across the loop, so the thread can fill the ring
  // meanwhile. A count above SERIAL_RING is never reached and waits out the ticks. If the port is
  // closed during the wait, the loop ends and serialread gives 0.
  while (serialvalid(index) != 0 && serialwaiting(index) < count && tickdiff(getticks(), until) < 0) {
    servicesystemtasks(0);
    sleepms(1);
  }
  return serialread(index, count, buffer);
}

int32_t serialwaiting(int32_t index) {
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  return p == nullptr ? 0 : p->receive.count;
}

int32_t serialroom(int32_t index) {
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  return p == nullptr ? 0 : p->send.room();
}

void serialcommand(int32_t index, int32_t command) {
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  // A close under way is not overwritten.
  if (p == nullptr || p->closing) return;
  p->command = command;
  plat::serial_wake_signal(wake);
}

void serialpurgerx(int32_t index) { serialcommand(index, SERIAL_PURGERX); }
void serialpurgetx(int32_t index) { serialcommand(index, SERIAL_PURGETX); }

int32_t serialcarrier(int32_t index) {
  std::lock_guard lock(serial_mu);
  SerialPort* p = port_of(index);
  if (p == nullptr) return 1;
  return plat::serial_carrier(p->fd);
}

int32_t serialthreadrunning() {
  std::lock_guard lock(serial_mu);
  return port_thread.joinable() && !stop_thread ? 1 : 0;
}

// ---- the serial device ---------------------------------------------------------------

namespace {

int32_t serial_dev_open(NetLink* link, NetReceivedFunc received) {
  serial_received = received;
  link->port.open = 0;
  if (serialopen(link->port.port) < 0) return 0;
  serialsetbaud(link->port.port, link->port.speed, link->port.parity, link->port.stopbits, link->port.databits);
  serialpurgerx(link->port.port);
  serialpurgetx(link->port.port);
  link->port.open = 1;
  return 1;
}

int32_t serial_dev_close(NetLink* link) {
  // Marks only the link as closed. The COM port stays in the table with its thread, and a later
  // serialopen returns its index at once.
  link->port.open = 0;
  return 1;
}

int32_t serial_dev_poll(NetLink* link) {
  // The link's state is read after the callback, so a link closed by the callback is reported as
  // closed in the same poll.
  if (serial_received != nullptr && serialwaiting(link->port.port) > 0) serial_received(link);
  return link->port.open;
}

int32_t serial_dev_room(NetLink* link) { return serialroom(link->port.port); }
int32_t serial_dev_waiting(NetLink* link) { return serialwaiting(link->port.port); }
int32_t serial_dev_read(NetLink* link, uint8_t* buffer, int32_t capacity) {
  return serialread(link->port.port, capacity, buffer);
}
int32_t serial_dev_write(NetLink* link, const uint8_t* data, int32_t length) {
  // All or nothing, so a full ring cannot cut a packet in half.
  return serialwrite(link->port.port, length, data);
}

}  // namespace

const NetDevice serialdevice = {serial_dev_open, serial_dev_close, serial_dev_poll,  serial_dev_room,
                                serial_dev_waiting, serial_dev_read, serial_dev_write, 0, 0, 0};

int32_t openseriallink(NetLink* link, int32_t maxpayload, int32_t windowexp) {
  if (link == nullptr) return openlink(nullptr, &pktlinkops, &serialdevice, maxpayload, windowexp);
  const int32_t rate = std::max(1, timerfrequency.load());
  // Intervals in timer ticks, filled in only where the caller left 0. A rate of 60 gives 3, 6 and
  // 6; the lower bound of 1 keeps a slow timer from giving 0, which would read as unset.
  if (link->ackinterval == 0) link->ackinterval = std::max(1, rate / 16);
  if (link->requestinterval == 0) link->requestinterval = std::max(1, rate / 10);
  if (link->resendinterval == 0) link->resendinterval = std::max(1, rate / 10);
  link->kind = NETLINK_CABLE;
  return openlink(link, &pktlinkops, &serialdevice, maxpayload, windowexp);
}
