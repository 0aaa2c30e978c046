// Serial lines: COM ports as termios devices, and pseudo-terminal pairs that
// stand in for a cable or a modem in tests and in the modem emulator.
//
// Every descriptor this file hands out is non-blocking and close-on-exec;
// lines are in raw mode (no echo, no line editing, no translation of
// carriage returns, no flow control), so every byte passes as it is.
//
// The carrier: a real port reports its carrier-detect line (TIOCMGET). A
// pseudo-terminal has no modem lines; its carrier is present while the far
// end is open, unless the program that owns the far end (the modem
// emulator) reports the line state itself through serial_set_carrier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// Opens a line device for reading and writing, in raw mode.
// -1 on failure (errno kept).
int serial_open_device(const char* path);

// Parity kinds as the link's settings give them: 1 odd, 3 even, else none.
// Stop kind 1: two stop bits, else one. Data bits 5..8.
// A speed the system has no setting for is refused (false).
bool serial_set_line(int fd, uint32_t bits_per_second, int32_t parity, int32_t stopkind, int32_t databits);

// The termios control flags of those settings (size, parity, stop bits).
uint32_t serial_line_flags(int32_t parity, int32_t stopkind, int32_t databits);

// Reads or writes what can move now: the count, 0 when nothing can, -1 when
// the line is gone.
int serial_read(int fd, void* buffer, size_t capacity);
int serial_write(int fd, const void* data, size_t length);
// Drops what the system holds of the line's input or output.
void serial_purge_input(int fd);
void serial_purge_output(int fd);
void serial_close(int fd);

// 1 when the carrier is present (see the file comment), 0 when not.
int serial_carrier(int fd);
// Lets the owner of a pseudo-terminal's far end report the carrier the
// near end sees; path is the near end's device name.
void serial_set_carrier(const std::string& path, bool present);
void serial_forget_carrier(const std::string& path);

// A pseudo-terminal pair, both ends raw: the far end's descriptor (what a
// test or the emulator holds) and the near end's device name (what a port
// opens through its "COM%d" setting). The near end is also held open by
// the pair (near_keep), so the far end sees no hang-up while no port has
// it open; close it with serial_close. False on failure.
struct PtyPair {
  int far = -1;
  int near_keep = -1;
  std::string near_path;
};
bool serial_open_pty(PtyPair& pair);
void serial_close_pty(PtyPair& pair);

// Waits up to ms for input on fd: true when bytes (or a hang-up) wait.
bool serial_wait_input(int fd, int ms);

// A wake-up a thread waiting in serial_poll can be given from any thread.
struct SerialWake {
  int read = -1;
  int write = -1;
};
bool serial_wake_open(SerialWake& wake);
void serial_wake_signal(const SerialWake& wake);
void serial_wake_drain(const SerialWake& wake);
void serial_wake_close(SerialWake& wake);

struct SerialPollEntry {
  int fd = -1;
  bool want_read = false;
  bool want_write = false;
  bool readable = false;  // out; also set on hang-up and error, so the read sees it
  bool writable = false;  // out
  bool hangup = false;    // out: the far end is gone
};
// Waits up to ms for any entry or the wake-up (drained here); the number
// of entries ready, -1 on error.
int serial_poll(const SerialWake& wake, SerialPollEntry* entries, size_t count, int ms);

}  // namespace plat
