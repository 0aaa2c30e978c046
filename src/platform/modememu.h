// An emulated Hayes-style modem on a pseudo-terminal. A port opens the
// pty's near end (modememu_path) as its COM device; the emulator holds the
// far end and answers AT commands there like a modem, and carries the
// "telephone line" over TCP.
//
// Command mode: a line ends with a carriage return; its commands start at
// the last "AT" in it (whatever came before, such as an escape's "+++", is
// ignored). Understood: E0/E1 echo, Q0/Q1 quiet, V0/V1 verbose or numeric
// results, X0..X4 (X0: a plain "CONNECT"), M, L, &-commands (accepted),
// Z reset, H/H0 hang up, S<n>=<v> (S0 rings before answering, S7, S11...),
// A answer, D dial (the rest of the line: T or P, then the number).
// Anything else answers "ERROR".
//
// Dialling looks the number (its digits, * and #) up in the phonebook
// ("number=host:port" entries separated by ';'; the host "busy" answers
// "BUSY") and connects by TCP: "CONNECT <speed>" and data mode, "NO
// ANSWER" when the connection fails, "NO CARRIER" for a number not listed.
// With a listening port set, a caller arriving by TCP rings ("RING" every
// ring interval); after S0 rings (S0 > 0), or on "ATA", the modem answers
// with "CONNECT <speed>". In data mode bytes pass both ways unchanged;
// "+++" between two guard times of silence returns to command mode ("OK")
// with the line kept; when the TCP peer goes, the modem says "NO CARRIER"
// and drops the carrier (serial_set_carrier on the near end).
//
// Everything the emulator reads from the port or the line is outside
// input: command lines are cut at 80 characters, and numbers at 40.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct ModemEmuConfig {
  std::string phonebook;       // "number=host:port;..." (setting "Modem Phonebook")
  bool listen = false;         // an auto-answer line (setting "Modem Listen")
  uint16_t listen_port = 0;    // its port; 0: any free port (modememu_listen_port)
  uint32_t listen_ip = 0x7F000001;
  uint32_t speed = 28800;      // reported in "CONNECT <speed>"
  int32_t guard_ms = 1000;     // the escape's guard time
  int32_t ring_ms = 300;       // between two rings of an incoming call
  // A stable name for the near end (setting "Modem Link"): while the
  // emulator runs, a symbolic link there points at the pty, so a "COM%d"
  // setting can name it. A link already there is replaced; anything else
  // there makes the start fail. Empty: none.
  std::string link;
};

// The configuration from the settings store: "Modem Phonebook" (string)
// and "Modem Listen" (a port number, dword or text) under
// "SOFTWARE\Korvane\ZEBOR".
ModemEmuConfig modememu_config_from_settings();

struct ModemEmu;
// Null when the pty, the link or the listening socket cannot be made.
ModemEmu* modememu_start(const ModemEmuConfig& config);
void modememu_stop(ModemEmu* modem);
// The near end's device name.
const std::string& modememu_path(const ModemEmu* modem);
// The port the auto-answer line listens on (0: none).
uint16_t modememu_listen_port(const ModemEmu* modem);
// Every command line the modem received, in order, joined by '\n' (tests).
std::string modememu_log(const ModemEmu* modem);
bool modememu_connected(const ModemEmu* modem);

}  // namespace plat
