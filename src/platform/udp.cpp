// UDP sockets over the POSIX socket calls.
#include "platform/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/settings.h"
#include "platform/sockaddr.h"

namespace plat {

namespace {

std::mutex config_mu;
UdpConfig config;
bool config_loaded = false;

// Each setting stands on its own: one that is missing or does not parse leaves the default from
// UdpConfig in place.
UdpConfig read_settings() {
  UdpConfig c;
  SettingsStore& store = settings_default();
  std::string text;
  uint32_t ip = 0;
  if (settings_get_string(store, kGameSettingsKey, "IPX Broadcast", text) && udp_parse_ip(text.c_str(), ip)) {
    c.broadcast_ip = ip;
  }
  if (settings_get_string(store, kGameSettingsKey, "IPX Bind", text) && udp_parse_ip(text.c_str(), ip)) c.bind_ip = ip;
  // The port is read as 32 bits and must fit 16. Without the range check the cast would turn 70000
  // into 4464; 0 keeps the default as well.
  uint32_t port = 0;
  if (settings_get_dword(store, kGameSettingsKey, "IPX Port", port) && port > 0 && port < 65536) {
    c.sap_port = static_cast<uint16_t>(port);
  }
  return c;
}

}  // namespace

UdpConfig udp_config() {
  std::lock_guard lock(config_mu);
  // Reading under the lock means that threads arriving together on first use load the settings
  // once and see the same result.
  if (!config_loaded) {
    config = read_settings();
    config_loaded = true;
  }
  return config;
}

void udp_set_config(const UdpConfig& c) {
  std::lock_guard lock(config_mu);
  config = c;
  // Marks the configuration as loaded, or the next udp_config() would replace it with the stored
  // settings.
  config_loaded = true;
}

void udp_load_config() {
  // The settings are read before the lock is taken, so other threads wait only for the copy.
  UdpConfig c = read_settings();
  std::lock_guard lock(config_mu);
  config = c;
  config_loaded = true;
}

bool udp_parse_ip(const char* text, uint32_t& out) {
  if (text == nullptr) return false;
  in_addr a{};
  // inet_pton gives 0 for malformed text. out is written only after this test, which is how it
  // stays untouched on failure.
  if (inet_pton(AF_INET, text, &a) != 1) return false;
  out = ntohl(a.s_addr);
  return true;
}

int udp_open(uint32_t ip, uint16_t port, bool reuse) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      (reuse && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)) {
    ::close(fd);
    return -1;
  }
  sockaddr_in a = make_sockaddr(ip, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void udp_close(int fd) {
  if (fd >= 0) ::close(fd);
}

bool udp_local(int fd, uint32_t& ip, uint16_t& port) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || len != sizeof a || a.sin_family != AF_INET) {
    return false;
  }
  ip = ntohl(a.sin_addr.s_addr);
  port = ntohs(a.sin_port);
  return true;
}

int udp_send(int fd, uint32_t ip, uint16_t port, const void* data, size_t length) {
  sockaddr_in a = make_sockaddr(ip, port);
  ssize_t n;
  do {
    n = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int>(n);
}

int udp_recv(int fd, void* buffer, size_t capacity, uint32_t& ip, uint16_t& port, bool& ipv4) {
  sockaddr_storage from{};
  socklen_t len = sizeof from;
  ssize_t n;
  do {
    n = ::recvfrom(fd, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  // The family and the length must both fit before the bytes are read as a sockaddr_in. Otherwise
  // ip and port are returned as 0, though the datagram still counts as received.
  ipv4 = len == sizeof(sockaddr_in) && from.ss_family == AF_INET;
  ip = 0;
  port = 0;
  if (ipv4) {
    sockaddr_in a{};
    std::memcpy(&a, &from, sizeof a);
    ip = ntohl(a.sin_addr.s_addr);
    port = ntohs(a.sin_port);
  }
  return static_cast<int>(n);
}

int udp_waiting(int fd) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}

int udp_wait_readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  // poll can also wake for an error alone, without POLLIN; that counts as not readable.
  return r > 0 && (p.revents & POLLIN) != 0 ? 1 : 0;
}

}  // namespace plat
