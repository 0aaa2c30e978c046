// The IPv4 socket address of a host-order address and port, shared by the
// UDP and TCP socket layers.
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace plat {

inline sockaddr_in make_sockaddr(uint32_t ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  a.sin_port = htons(port);
  return a;
}

}  // namespace plat
