// Serial lines over termios.
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// Guards reported_carrier, whose keys are terminal paths. serial_carrier looks them up by the name
// ttyname_r gives, so serial_set_carrier must be given the same spelling.
std::mutex carrier_mu;
std::map<std::string, bool> reported_carrier;

// CLOCAL makes the driver ignore the modem lines and CREAD enables the receiver. With VMIN and
// VTIME both 0, a read returns at once even when no bytes have arrived.
bool make_raw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Matches exact rates only; on failure code is left untouched.
bool speed_code(uint32_t bps, speed_t& code) {
  struct Row {
    uint32_t bps;
    speed_t code;
  };
  static constexpr Row table[] = {
      {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},
      {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const Row& r : table) {
    if (r.bps == bps) {
      code = r.code;
      return true;
    }
  }
  return false;
}

bool is_pty(int fd) {
  char name[64];
  if (ttyname_r(fd, name, sizeof name) != 0) return false;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  return std::string(name).rfind("/dev/pts/", 0) == 0;
}

}  // namespace

int serial_open_device(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  // O_NOCTTY keeps the line from becoming the process's controlling terminal, and O_NONBLOCK keeps
  // open from waiting for a carrier.
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!isatty(fd) || !make_raw(fd)) {
    // The error is saved first because close may overwrite errno.
    const int e = isatty(fd) ? errno : ENOTTY;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// Parity 1 is odd, 3 is even and other values mean none; stopkind 1 asks for two stop bits. Parity
// 3, stopkind 0 and 7 data bits give CS7 | PARENB.
uint32_t serial_line_flags(int32_t parity, int32_t stopkind, int32_t databits) {
  tcflag_t f = 0;
  switch (databits) {
    case 5: f |= CS5; break;
    case 6: f |= CS6; break;
    case 7: f |= CS7; break;
    default: f |= CS8; break;
  }
  if (parity == 1) f |= PARENB | PARODD;
  if (parity == 3) f |= PARENB;
  if (stopkind == 1) f |= CSTOPB;
  return f;
}

bool serial_set_line(int fd, uint32_t bps, int32_t parity, int32_t stopkind, int32_t databits) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  speed_t code{};
  if (!speed_code(bps, code)) {
    // Rates the table of standard settings lacks (2000, 3600, 7200, 14400,
    // 28800) go at the next standard rate above: the line runs at least as
    // fast as asked, and a pseudo-terminal ignores the rate anyway.
    uint32_t up = bps;
    bool found = false;
    // The list must stay in ascending order, since the first rate that is high enough wins: 14400
    // gives 19200. Each entry also needs a row in speed_code. Requests above 921600 fail.
    for (uint32_t candidate : {300u, 600u, 1200u, 1800u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u,
                               230400u, 460800u, 921600u}) {
      if (candidate >= bps) {
        up = candidate;
        found = true;
        break;
      }
    }
    if (!found || !speed_code(up, code)) return false;
  }
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
  // The old bits must be cleared first: CSIZE is a field of several bits, and CS7 merged into a
  // leftover CS8 would still read as CS8.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  t.c_cflag |= serial_line_flags(parity, stopkind, databits);
  // Parity errors are not checked or marked: the packet link's CRC finds
  // damaged frames.
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK | PARMRK | IGNPAR | IXON | IXOFF | IXANY);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Answers the bytes read, 0 when there is nothing to read now, and -1 on a real error. An
// interrupted call counts as nothing yet.
int serial_read(int fd, void* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  const ssize_t n = read(fd, buffer, capacity);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return 0;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

// May accept fewer bytes than given, or 0 when the output is full; the caller has to offer the
// rest again.
int serial_write(int fd, const void* data, size_t length) {
  if (length == 0) return 0;
  const ssize_t n = write(fd, data, length);
  if (n >= 0) return static_cast<int>(n);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

void serial_purge_input(int fd) { tcflush(fd, TCIFLUSH); }
void serial_purge_output(int fd) { tcflush(fd, TCOFLUSH); }

void serial_close(int fd) {
  if (fd >= 0) close(fd);
}

int serial_carrier(int fd) {
  if (fd < 0) return 0;
  // A line whose far end is gone (a pseudo-terminal's other side closed, a
  // port hung up) has no carrier whatever its modem lines say.
  pollfd p{fd, 0, 0};
  // No events are asked for, because poll reports hang-up, error and invalid descriptor
  // regardless. The zero timeout makes this a check without waiting.
  if (poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return 0;
  // A pseudo-terminal takes its carrier from the value set by serial_set_carrier; with none set,
  // the carrier counts as present.
  if (is_pty(fd)) {
    char name[64];
    if (ttyname_r(fd, name, sizeof name) == 0) {
      std::lock_guard lock(carrier_mu);
      auto it = reported_carrier.find(name);
      if (it != reported_carrier.end()) return it->second ? 1 : 0;
    }
    return 1;
  }
  int status = 0;
  if (ioctl(fd, TIOCMGET, &status) != 0) return 1;  // no modem lines: a plain cable
  return (status & TIOCM_CD) != 0 ? 1 : 0;
}

void serial_set_carrier(const std::string& path, bool present) {
  std::lock_guard lock(carrier_mu);
  reported_carrier[path] = present;
}

void serial_forget_carrier(const std::string& path) {
  std::lock_guard lock(carrier_mu);
  reported_carrier.erase(path);
}

// Opens both sides of a pseudo-terminal, non-blocking and raw. The pair is reset without closing
// anything, so an open pair must be closed first. On failure it stays reset and nothing remains
// open.
bool serial_open_pty(PtyPair& pair) {
  pair = PtyPair{};
  const int far = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (far < 0) return false;
  char name[128];
  // The near side can be opened only after it has been granted and unlocked.
  if (grantpt(far) != 0 || unlockpt(far) != 0 || ptsname_r(far, name, sizeof name) != 0) {
    close(far);
    return false;
  }
  // This descriptor holds the near side open, so the far side sees no hang-up when another user of
  // the path closes it.
  const int keep = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int flags = fcntl(far, F_GETFL, 0);
  if (keep < 0 || flags < 0 || fcntl(far, F_SETFL, flags | O_NONBLOCK) != 0 || !make_raw(far) || !make_raw(keep)) {
    if (keep >= 0) close(keep);
    close(far);
    return false;
  }
  pair.far = far;
  pair.near_keep = keep;
  pair.near_path = name;
  return true;
}

void serial_close_pty(PtyPair& pair) {
  serial_close(pair.near_keep);
  serial_close(pair.far);
  // The system can reuse the path for a new terminal, which must not inherit this one's carrier.
  // This needs near_path, so it comes before the reset.
  serial_forget_carrier(pair.near_path);
  pair = PtyPair{};
}

bool serial_wait_input(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  // Also true on a hang-up or error, which the next read will show. A timeout and a failed poll
  // both give false.
  return poll(&p, 1, ms) > 0;
}

bool serial_wake_open(SerialWake& wake) {
  int fds[2];
  // Both ends are non-blocking: a signal must not stall on a full pipe, and the drain loop ends
  // only because reading an empty pipe fails at once.
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  wake.read = fds[0];
  wake.write = fds[1];
  return true;
}

void serial_wake_signal(const SerialWake& wake) {
  const char b = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t n = write(wake.write, &b, 1);
}

void serial_wake_drain(const SerialWake& wake) {
  char b[64];
  // Empties the pipe, so any number of signals sent before this count as one wake-up.
  while (read(wake.read, b, sizeof b) > 0) {
  }
}

void serial_wake_close(SerialWake& wake) {
  serial_close(wake.read);
  serial_close(wake.write);
  wake = SerialWake{};
}

// Waits for the entries and the wake pipe together. A negative result is a poll error and 0 a
// timeout; 0 also comes back when only the wake pipe fired, so a caller cannot tell these two
// apart by the result.
int serial_poll(const SerialWake& wake, SerialPollEntry* entries, size_t count, int ms) {
  std::vector<pollfd> fds(count + 1);
  // The wake pipe takes slot 0, which is why entry i sits at fds[i + 1].
  fds[0] = {wake.read, POLLIN, 0};
  for (size_t i = 0; i < count; ++i) {
    fds[i + 1].fd = entries[i].fd;
    fds[i + 1].events = static_cast<short>((entries[i].want_read ? POLLIN : 0) | (entries[i].want_write ? POLLOUT : 0));
    // Cleared before the wait, so no flags from an earlier call survive a timeout or an error.
    entries[i].readable = entries[i].writable = entries[i].hangup = false;
  }
  const int n = poll(fds.data(), fds.size(), ms);
  if (n <= 0) return n;
  if (fds[0].revents != 0) serial_wake_drain(wake);
  int ready = 0;
  for (size_t i = 0; i < count; ++i) {
    const short r = fds[i + 1].revents;
    const bool trouble = (r & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    // Trouble also counts as readable, so a caller that reads on this flag meets the error or the
    // last bytes.
    entries[i].readable = (r & POLLIN) != 0 || trouble;
    entries[i].writable = (r & POLLOUT) != 0;
    entries[i].hangup = trouble;
    if (r != 0) ++ready;
  }
  return ready;
}

}  // namespace plat
