// The modem dialogue (AT commands and result codes) and the modem link.
//
// Every command goes to the modem followed by a carriage return and must
// come back as its echo; a command that is not echoed counts as failure 4.
// Result codes are read one byte at a time into a line of at most 41
// characters in which control characters read as "_", so numeric results
// show as "_0_", "_10_" and so on; the result table is searched from its
// last row (the longest connect texts) to its first, by text and then by
// numeric form. Once a numeric form has matched, numeric mode stays on for
// the run: a line holding a number that ends in a non-digit is taken as a
// result (10 or more: a connection).
//
// The dial number reaches the modem's command line, so only the dial
// characters 0-9 * # , W P T and space may be in it: any other character
// (a carriage return, ';') refuses the dial, so nothing but a number can
// be smuggled into the modem's commands.
//
// The modem device runs the packet link over the connected line; its poll
// reports the link unusable once the carrier is gone. Closing it hangs the
// modem up in the background (a system task: "+++", "ATH0", reset).
#pragma once

#include <cstdint>
#include <string_view>

#include "net/net.h"

constexpr int32_t MODEM_MAXCOMMAND = 50;  // texts this long or longer are refused
constexpr int32_t MODEM_MAXLINE = 41;     // characters read without a result
constexpr int32_t MODEM_FAILED = 4;

// Incremental result recognition (what modemwaitresult does with each byte
// it reads): feed bytes; a result code >= 0 once one is recognised, -1
// while none is yet, -2 when MODEM_MAXLINE characters gave none.
struct ModemScan {
  char line[MODEM_MAXLINE + 1] = {};
  int32_t length = 0;
};
int32_t modemscanbyte(ModemScan& scan, uint8_t byte);
// Whether numeric mode is on; modemreseststate turns it off and restores
// the settle delay (tests, a new run).
int32_t modemnumericmode();
void modemresetstate();
// The windows in which the modem's answers are awaited (the echo of a
// command, a result) are multiplied by factor (1 by default; at least 1).
// Answers end a wait as soon as they come, so a larger factor only matters
// when a modem is slow; the deliberate pauses (guard times, the pause
// before a command, the settle delay) keep their lengths.
void modemsetresponseslack(int32_t factor);
// Only dial characters (see the file comment); an empty number is valid.
bool modemdialnumberok(std::string_view number);

int32_t modemcommand(int32_t port, const char* text, int32_t purgesend);
// The result code, or -1 when none came within ticks.
int32_t modemwaitresult(int32_t port, int32_t ticks);
int32_t modeminit(int32_t port, const char* text);
int32_t modemreset(int32_t port);
int32_t modemhangup(int32_t port);
int32_t modemspeakeroff(int32_t port);
// 1 when the dial command was echoed, 0 when not or when the number holds
// anything but dial characters (nothing is sent then).
int32_t modemdial(int32_t port, const char* number, const char* dialcommand, int32_t tone);
int32_t modemautoanswer(int32_t port);
int32_t modemwaitcall(int32_t port);
int32_t modemescape(int32_t port);

extern const NetDevice modemdevice;
// With a null link: the size of the packet link's data block.
int32_t openmodemlink(NetLink* link, int32_t maxpayload, int32_t windowexp);
// Ports waiting for the background hang-up (tests).
int32_t modemhangupspending();
