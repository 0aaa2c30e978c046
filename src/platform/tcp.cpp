// TCP sockets over the POSIX socket calls.
#include "platform/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/sockaddr.h"
#include "platform/udp.h"

namespace plat {

namespace {

// Guards both config and config_loaded, which must change together.
std::mutex config_mu;
TcpConfig config;
bool config_loaded = false;

// Starts from the defaults of TcpConfig and replaces a field only when its setting is present and
// valid. A port of 0 or 65536 is ignored and the default stays. It takes no lock itself, so
// tcp_config can call it while holding config_mu.
TcpConfig read_settings() {
  TcpConfig c;
  SettingsStore& store = settings_default();
  std::string text;
  uint32_t ip = 0;
  if (settings_get_string(store, kGameSettingsKey, "TCP Bind", text) && udp_parse_ip(text.c_str(), ip)) c.bind_ip = ip;
  uint32_t port = 0;
  if (settings_get_dword(store, kGameSettingsKey, "TCP Port", port) && port > 0 && port < 65536) {
    c.port = static_cast<uint16_t>(port);
  }
  uint32_t call = 0;
  if (settings_get_dword(store, kGameSettingsKey, "TCP Call Port", call) && call > 0 && call < 65536) {
    c.call_port = static_cast<uint16_t>(call);
  }
  return c;
}

// These errors mean "try again later", not a lost connection. ENOBUFS and EINTR are included so
// that a passing shortage or a signal does not make the caller drop a working socket.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == EINTR; }

bool set_int_option(int fd, int level, int name) {
  int one = 1;
  return setsockopt(fd, level, name, &one, sizeof one) == 0;
}

}  // namespace

TcpConfig tcp_config() {
  std::lock_guard lock(config_mu);
  // The settings are read on the first call only; later calls return the stored copy until
  // tcp_set_config or tcp_load_config replaces it.
  if (!config_loaded) {
    config = read_settings();
    config_loaded = true;
  }
  return config;
}

void tcp_set_config(const TcpConfig& c) {
  std::lock_guard lock(config_mu);
  config = c;
  // Marking the config as loaded stops a later tcp_config from overwriting these values with the
  // stored settings.
  config_loaded = true;
}

void tcp_load_config() {
  TcpConfig c = read_settings();
  std::lock_guard lock(config_mu);
  config = c;
  config_loaded = true;
}

bool tcp_set_options(int fd) {
  // The current flags are read first so that adding O_NONBLOCK keeps the others. TCP_NODELAY turns
  // off Nagle's algorithm, so small writes are not held back to be merged.
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  return set_int_option(fd, SOL_SOCKET, SO_KEEPALIVE) && set_int_option(fd, IPPROTO_TCP, TCP_NODELAY);
}

int tcp_listen(uint32_t ip, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const sockaddr_in a = make_sockaddr(ip, port);
  // Both options must be set before bind to have effect on it. SO_REUSEPORT lets several sockets
  // bind one address and port if each of them sets it, which is why tcp_connect sets the same pair
  // when it is given a source port.
  if (!set_int_option(fd, SOL_SOCKET, SO_REUSEADDR) || !set_int_option(fd, SOL_SOCKET, SO_REUSEPORT) ||
      bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(fd, 5) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int tcp_accept(int listener, uint32_t& ip, uint16_t& port, TcpAcceptResult& result) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // On Linux an accepted socket does not inherit O_NONBLOCK from its listener, so tcp_set_options
  // below has to set it again.
  const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == EAGAIN || e == EWOULDBLOCK) {
      result = TcpAcceptResult::none;
    } else if (e == EBADF || e == EINVAL || e == ENOTSOCK || e == EOPNOTSUPP || e == EFAULT) {
      result = TcpAcceptResult::broken;
    } else {
      // EINTR, ECONNABORTED, EMFILE, ENFILE, ENOBUFS, ENOMEM, EPROTO, EPERM:
      // this caller is lost, the listener is not.
      result = TcpAcceptResult::transient;
    }
    return -1;
  }
  if (len < sizeof a || a.sin_family != AF_INET || !tcp_set_options(fd)) {
    close(fd);
    result = TcpAcceptResult::transient;
    return -1;
  }
  ip = ntohl(a.sin_addr.s_addr);
  port = ntohs(a.sin_port);
  result = TcpAcceptResult::taken;
  return fd;
}

int tcp_connect(uint32_t ip, uint16_t port, TcpConnectResult& result, uint32_t from_ip, uint16_t from_port) {
  // Set up front so that the early exits report failure without naming it each time.
  result = TcpConnectResult::failed;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (!tcp_set_options(fd)) {
    close(fd);
    return -1;
  }
  // With from_port 0 there is no bind: the system picks the source address and port, and from_ip
  // is ignored.
  if (from_port != 0) {
    const sockaddr_in own = make_sockaddr(from_ip, from_port);
    if (!set_int_option(fd, SOL_SOCKET, SO_REUSEADDR) || !set_int_option(fd, SOL_SOCKET, SO_REUSEPORT) ||
        bind(fd, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0) {
      result = TcpConnectResult::in_use;
      close(fd);
      return -1;
    }
  }
  const sockaddr_in a = make_sockaddr(ip, port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
    result = TcpConnectResult::connected;
    return fd;
  }
  const int e = errno;
  // The socket is non-blocking, so the handshake normally goes on after connect returns; an
  // interrupted connect also continues by itself. The caller keeps the descriptor, waits until it
  // is writable and then asks tcp_connect_error for the outcome.
  if (e == EINPROGRESS || e == EINTR || e == EAGAIN) {
    result = TcpConnectResult::pending;
    return fd;
  }
  // A bound source port can still clash at this point, when a connection with the same two
  // addresses and ports already exists. That is told apart from an unreachable or refusing peer.
  if (from_port != 0 && (e == EADDRNOTAVAIL || e == EADDRINUSE)) result = TcpConnectResult::in_use;
  close(fd);
  return -1;
}

int tcp_connect_error(int fd) {
  int error = 0;
  socklen_t len = sizeof error;
  // Reading SO_ERROR also clears it, so a failed connect reports its cause once; the caller should
  // keep the value.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno != 0 ? errno : EIO;
  if (error != 0) return error;
  // No error yet: connected only when the peer's address is known.
  sockaddr_in a{};
  socklen_t alen = sizeof a;
  // ENOTCONN with no pending error is reported as EINPROGRESS, so 0 is returned only for a socket
  // that has a peer.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &alen) != 0) return errno == ENOTCONN ? EINPROGRESS : errno;
  return 0;
}

int tcp_send(int fd, const void* data, size_t length) {
  // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising SIGPIPE,
  // which would end the process by default. The count returned may be less than length, and the
  // caller must send the rest.
  const ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
  if (n >= 0) return static_cast<int>(n);
  return would_block(errno) ? TCP_WOULDBLOCK : TCP_FAILED;
}

int tcp_peek(int fd, void* buffer, size_t capacity) {
  // MSG_PEEK leaves the bytes queued, so the next tcp_recv gets them again. For a non-zero
  // capacity, 0 means that the peer has finished sending.
  const ssize_t n = recv(fd, buffer, capacity, MSG_PEEK);
  if (n >= 0) return static_cast<int>(n);
  return would_block(errno) ? TCP_WOULDBLOCK : TCP_FAILED;
}

int tcp_recv(int fd, void* buffer, size_t capacity) {
  const ssize_t n = recv(fd, buffer, capacity, 0);
  if (n >= 0) return static_cast<int>(n);
  return would_block(errno) ? TCP_WOULDBLOCK : TCP_FAILED;
}

void tcp_close(int fd) {
  if (fd >= 0) close(fd);
}

bool tcp_local(int fd, uint32_t& ip, uint16_t& port) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return false;
  ip = ntohl(a.sin_addr.s_addr);
  port = ntohs(a.sin_port);
  return true;
}

int tcp_poll(TcpPollEntry* entries, size_t count, int ms) {
  std::vector<pollfd> fds(count);
  for (size_t i = 0; i < count; ++i) {
    fds[i].fd = entries[i].fd;
    fds[i].events = static_cast<short>((entries[i].want_read ? POLLIN | POLLRDHUP : 0) | (entries[i].want_write ? POLLOUT : 0));
    // Cleared before the poll so that a timeout or a failure, which return early below, leave no
    // stale answers from the previous round.
    entries[i].readable = false;
    entries[i].writable = false;
    entries[i].hangup = false;
  }
  const int n = poll(fds.data(), count, ms);
  if (n <= 0) return n;
  for (size_t i = 0; i < count; ++i) {
    const short r = fds[i].revents;
    // poll reports these three even when they were not asked for. They count as ready for whatever
    // the entry wanted, so the caller makes its read or write and learns the error from it. A
    // refused connect watched for writing comes back with writable and hangup set, and readable
    // false.
    const bool trouble = (r & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    entries[i].readable = entries[i].want_read && ((r & POLLIN) != 0 || trouble);
    entries[i].writable = entries[i].want_write && ((r & POLLOUT) != 0 || trouble);
    entries[i].hangup = (r & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  return n;
}

bool tcp_resolve(const char* text, uint32_t& ip) {
  if (text == nullptr || text[0] == '\0') return false;
  // Dotted addresses are handled without the resolver; getaddrinfo may block the calling thread
  // while it looks a name up.
  if (udp_parse_ip(text, ip)) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  // Only the first result is used, and ip is left untouched when the lookup fails.
  if (found->ai_family == AF_INET && found->ai_addrlen >= sizeof(sockaddr_in)) {
    sockaddr_in a{};
    std::memcpy(&a, found->ai_addr, sizeof a);
    ip = ntohl(a.sin_addr.s_addr);
    ok = true;
  }
  freeaddrinfo(found);
  return ok;
}

bool tcp_network_present(uint32_t bind_ip, char* dotted, size_t capacity) {
  if (dotted == nullptr || capacity < 16) return false;
  // Only the kind of address is matched, not bind_ip itself: 0x7F000001 shifted right by 24 is 127
  // and asks for a loopback interface, while any other value, 0 included, asks for a non-loopback
  // one. The first match is written out.
  const bool loopback_wanted = (bind_ip >> 24) == 127;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    // getifaddrs can list an interface without an address, so the pointer is tested before its
    // family.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in a{};
    std::memcpy(&a, i->ifa_addr, sizeof a);
    const uint32_t ip = ntohl(a.sin_addr.s_addr);
    const bool loopback = (ip >> 24) == 127;
    if (loopback != loopback_wanted) continue;
    std::snprintf(dotted, capacity, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255u, (ip >> 8) & 255u, ip & 255u);
    found = true;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace plat
