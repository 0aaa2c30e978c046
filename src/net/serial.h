// COM ports and the direct-cable link.
//
// Port index n (0..15) is COM n+1: the device named by the setting "COM%d"
// (n + 1) under "SOFTWARE\Korvane\ZEBOR", by default /dev/ttyS<n>. One port
// thread serves every open port: it keeps each port's 512-byte receive ring
// filled and drains its 512-byte send ring, so the game thread and the
// timer thread only copy bytes in and out under the one serial mutex. The
// thread runs while any port is open; closing the last port ends it and
// waits for it (joined), opening one again starts a new one.
//
// Commands to the thread (serialcommand): 1 pump, 2 purge receive, 3 purge
// send, 4 close. serialclose waits for the thread to take the port out of
// the table, at most SERIAL_CLOSEWAITMS, and then closes it itself.
//
// The serial device (serialdevice) runs the packet link over a port;
// openseriallink opens such a link (link kind 3).
#pragma once

#include <cstdint>

#include "net/net.h"

constexpr int32_t SERIAL_PORTS = 16;
constexpr int32_t SERIAL_RING = 512;
constexpr int32_t SERIAL_CLOSEWAITMS = 2000;

enum SerialCommand : int32_t {
  SERIAL_NONE = 0,
  SERIAL_PUMP = 1,
  SERIAL_PURGERX = 2,
  SERIAL_PURGETX = 3,
  SERIAL_CLOSE = 4,
};

// The bits per second of a speed value: an index 0..15 into the table of
// speeds, or a larger value taken as bits per second.
uint32_t serialspeed(int32_t speed);

// Opens COM index+1 (see the file comment): the index, or -1 when the
// device cannot be opened (the system error is kept). An open port returns
// its index at once.
int32_t serialopen(int32_t index);
// Takes an open line descriptor as port index (-1: the highest free one):
// the index, or -1. The descriptor belongs to the port from then on.
int32_t serialopenport(int32_t index, int fd);
void serialclose(int32_t index);
void serialcloseall();
int32_t serialvalid(int32_t index);
// 1 when the line took the settings (parity 1 odd, 3 even; stop kind 1 two
// stop bits; data bits minus five), else 0.
int32_t serialsetbaud(int32_t index, int32_t speed, int32_t parity, int32_t stopkind, int32_t databits5);
// All or nothing: count when the send ring has room for all, else 0.
int32_t serialwrite(int32_t index, int32_t count, const uint8_t* data);
// As much as fits; the number queued.
int32_t serialput(int32_t index, int32_t count, const uint8_t* data);
int32_t serialread(int32_t index, int32_t count, uint8_t* buffer);
int32_t serialpeek(int32_t index, int32_t count, uint8_t* buffer);
// Runs the system tasks until count bytes wait or the ticks have passed,
// then reads what is there (up to count).
int32_t serialreadwait(int32_t index, int32_t count, uint8_t* buffer, int32_t ticks);
int32_t serialwaiting(int32_t index);
int32_t serialroom(int32_t index);
void serialpurgerx(int32_t index);
void serialpurgetx(int32_t index);
// 0 when the port is open and shows no carrier; 1 otherwise.
int32_t serialcarrier(int32_t index);
void serialcommand(int32_t index, int32_t command);
// Whether the port thread runs (tests).
int32_t serialthreadrunning();

extern const NetDevice serialdevice;
// With a null link: the size of the packet link's data block.
int32_t openseriallink(NetLink* link, int32_t maxpayload, int32_t windowexp);
