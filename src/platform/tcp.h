// TCP sockets, the carrier of the game's stream links.
//
// Addresses are IPv4 addresses and ports in host order. Every socket this
// file hands out is non-blocking; connected sockets also keep their
// connection alive (SO_KEEPALIVE) and send small frames at once
// (TCP_NODELAY). Sends never raise SIGPIPE. Waiting uses poll, so socket
// numbers above FD_SETSIZE are as good as any.
//
// The configuration comes from the settings store (key
// "SOFTWARE\Korvane\ZEBOR"): "TCP Port" (the game's listening port,
// default 20000), "TCP Call Port" (the port a call goes to; absent or 0:
// the same as "TCP Port", so two machines agree by default; two games on
// one machine set them crosswise) and "TCP Bind" (a dotted address,
// default any).
// tcp_set_config overrides it (tests pick their own port).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct TcpConfig {
  uint32_t bind_ip = 0;  // 0: any
  uint16_t port = 20000;
  uint16_t call_port = 0;  // 0: the same as port
};

// The port a call goes to under this configuration.
inline uint16_t tcp_call_port(const TcpConfig& c) { return c.call_port != 0 ? c.call_port : c.port; }

TcpConfig tcp_config();
void tcp_set_config(const TcpConfig& config);
// Reads the settings again.
void tcp_load_config();

// Results of the calls below besides a byte count.
constexpr int TCP_WOULDBLOCK = -2;  // nothing can move now; try again later
constexpr int TCP_FAILED = -1;      // the connection (or call) failed

// A listening socket bound to ip:port (SO_REUSEADDR, non-blocking, backlog
// 5). It also allows SO_REUSEPORT, so that the endpoint's own calls can go
// out from the listening port (tcp_connect's from_port): two machines that
// call each other at once then share one connection, because TCP allows
// only one connection per pair of addresses. The kernel lets only sockets
// of the same user share the port. -1 on failure.
int tcp_listen(uint32_t ip, uint16_t port);

enum class TcpAcceptResult : uint8_t {
  taken,      // a caller's socket was returned
  none,       // nobody is waiting
  transient,  // the call failed but the listener is sound (EINTR, ECONNABORTED, EMFILE...)
  broken,     // the listener itself is gone
};
// Accepts one caller: its socket with the options set, or -1 (see result).
int tcp_accept(int listener, uint32_t& ip, uint16_t& port, TcpAcceptResult& result);

// Non-blocking, SO_KEEPALIVE, TCP_NODELAY. False when one could not be set.
bool tcp_set_options(int fd);

enum class TcpConnectResult : uint8_t {
  connected,
  pending,
  failed,
  // from_port could not be used: a connection between the two addresses
  // exists already (the peer's call to us, or one closing down).
  in_use,
};
// A new socket (options set) connecting to ip:port; -1 when failed at once.
// from_port non-zero: the call goes out from that local port (bound on
// from_ip, SO_REUSEADDR and SO_REUSEPORT), else from any port.
int tcp_connect(uint32_t ip, uint16_t port, TcpConnectResult& result, uint32_t from_ip = 0, uint16_t from_port = 0);
// The outcome of a pending connect once the socket is writable: 0 when
// connected, the socket error otherwise (EINPROGRESS while still pending).
int tcp_connect_error(int fd);

// Sends what it can: the bytes sent, TCP_WOULDBLOCK or TCP_FAILED.
int tcp_send(int fd, const void* data, size_t length);
// Looks at (peek) or takes up to capacity waiting bytes: the count, 0 when
// the peer closed, TCP_WOULDBLOCK when nothing waits, TCP_FAILED.
int tcp_peek(int fd, void* buffer, size_t capacity);
int tcp_recv(int fd, void* buffer, size_t capacity);
void tcp_close(int fd);
bool tcp_local(int fd, uint32_t& ip, uint16_t& port);

struct TcpPollEntry {
  int fd = -1;
  bool want_read = false;
  bool want_write = false;
  bool readable = false;  // out; also set on hang-up and error, so the read sees it
  bool writable = false;  // out; also set on error, so the send or connect check sees it
  bool hangup = false;    // out: the peer will send nothing more
};
// Waits up to ms for any entry; the number ready, -1 on error.
int tcp_poll(TcpPollEntry* entries, size_t count, int ms);

// A dotted address or a host name (first IPv4 address). False when neither.
bool tcp_resolve(const char* text, uint32_t& ip);
// Whether a network is present: any non-loopback IPv4 address, or the
// loopback one when the bind address is a loopback address. Fills the
// dotted address found (capacity at least 16).
bool tcp_network_present(uint32_t bind_ip, char* dotted, size_t capacity);

}  // namespace plat
