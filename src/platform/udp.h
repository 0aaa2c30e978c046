// UDP sockets, the carrier of the game's IPX datagrams.
//
// Addresses are IPv4 addresses and ports in host order. Every socket is
// non-blocking; sends never raise SIGPIPE. Broadcasts go to the configured
// broadcast address (by default the loopback network's 127.255.255.255,
// so that several copies of the game on one machine find each other);
// sockets are bound to the configured bind address (default any).
//
// The configuration comes from the settings store (key
// "SOFTWARE\Korvane\ZEBOR"): "IPX Broadcast" and "IPX Bind" (dotted
// addresses) and "IPX Port" (the port that stands for the discovery socket,
// default 21106). udp_set_config overrides it (tests pick their own port).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct UdpConfig {
  uint32_t bind_ip = 0;                 // 0: any
  uint32_t broadcast_ip = 0x7FFFFFFF;   // 127.255.255.255
  uint16_t sap_port = 21106;
};

// The configuration in force (read from the settings on first use).
UdpConfig udp_config();
void udp_set_config(const UdpConfig& config);
// Reads the settings again.
void udp_load_config();
// Parses a dotted IPv4 address; false (out untouched) when it is not one.
bool udp_parse_ip(const char* text, uint32_t& out);

// Opens a socket bound to ip:port (port 0: any free port), with
// SO_BROADCAST and, when reuse is set, SO_REUSEADDR. -1 on failure.
int udp_open(uint32_t ip, uint16_t port, bool reuse);
void udp_close(int fd);
// The bound address; false on failure.
bool udp_local(int fd, uint32_t& ip, uint16_t& port);
// Sends one datagram: the bytes sent, -1 on failure.
int udp_send(int fd, uint32_t ip, uint16_t port, const void* data, size_t length);
// Receives one datagram of at most capacity bytes (the rest of a longer one
// is lost): its length, -1 when none is waiting or on failure. ipv4 is false
// when the sender's address is not an IPv4 socket address.
int udp_recv(int fd, void* buffer, size_t capacity, uint32_t& ip, uint16_t& port, bool& ipv4);
// Bytes of the next waiting datagram (0 when none).
int udp_waiting(int fd);
// Waits up to ms milliseconds for a datagram: 1 readable, 0 not, -1 error.
int udp_wait_readable(int fd, int ms);

}  // namespace plat
