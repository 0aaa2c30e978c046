// The modem dialogue and the modem device.
#include "net/modem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "cmn/threads.h"
#include "cmn/timer.h"
#include "net/netlink.h"
#include "net/pktlink.h"
#include "net/serial.h"

namespace {

// Drives a modem through text commands and result codes, and offers that dialogue to the packet
// link as a byte device. A command counts as accepted only when its echo comes back, and its
// result is then read byte by byte into a scan line. Opening a link runs escape, initialisation,
// then dial or auto-answer, and polls for a connection until the abort test stops it. Closing only
// marks the port in a mutex-guarded mask, and a system task does the slow hang-up later. Waits
// keep the system tasks running. Numeric mode and the settle delay are shared by all ports.
struct ResultRow {
  const char* text;
  const char* numeric;
  int32_t code;
};

// The search runs from the bottom row up. Both spellings of the missing dial tone share one
// numeric form, so either row gives 6.
constexpr ResultRow kResults[] = {
    {"OK", "_0_", 0},
    {"CONNECT", "_1_", 1},
    {"RING", "_2_", 2},
    {"NO CARRIER", "_3_", 3},
    {"ERROR", "_4_", 4},
    {"CONNECT 1200", "_5_", 5},
    {"NO DIALTONE", "_6_", 6},
    {"NO DIAL TONE", "_6_", 6},
    {"BUSY", "_7_", 7},
    {"NO ANSWER", "_8_", 8},
    {"CONNECT 2400", "_10_", 10},
    {"CONNECT 9600", "_13_", 13},
    {"CONNECT 9600/ARQ", "_17_", 17},
    {"CONNECT 9600/HST", "_23_", 23},
    {"CONNECT 9600/ARQ/HST", "_27_", 27},
    {"CONNECT 14400", "_25_", 25},
    {"CONNECT 14400/ARQ", "_26_", 26},
    {"CONNECT 14400/HST", "_35_", 35},
    {"CONNECT 14400/ARQ/HST", "_36_", 36},
    {"CONNECT 28800", "_107_", 107},
};

// Set once a numeric form from the table matches and kept until modemresetstate, because later
// lines may hold numbers the table lacks.
std::atomic<int32_t> numeric_mode{0};
std::atomic<int32_t> response_slack{1};
std::atomic<int32_t> settle_delay{0};  // ticks; 0: not set yet

int32_t rate() { return std::max(1, timerfrequency.load()); }

// A window for the modem's answer of the given length in ticks.
int32_t answer_window(int32_t ticks) { return ticks * response_slack.load(); }

// Works the delay out on first use as a quarter of a second, at least one tick: 60 ticks a second
// give 15. The value is then kept, so a later change of timer frequency has no effect until
// modemresetstate sets it back to 0.
int32_t settle_ticks() {
  int32_t s = settle_delay.load();
  if (s == 0) {
    s = std::max(1, rate() / 4);
    settle_delay.store(s);
  }
  return s;
}

// Waits ticks running the system tasks: false when a task asked to stop.
bool wait_ticks(int32_t ticks) {
  const int32_t until = getticks() + ticks;
  while (tickdiff(getticks(), until) < 0) {
    if (servicesystemtasks(0) < 0) return false;
    sleepms(1);
  }
  return true;
}

// The number a numeric-mode line ends with, or -1: a run of digits followed
// by a non-digit as the line's last character.
int32_t trailing_number(const ModemScan& scan) {
  if (scan.length < 2) return -1;
  const char last = scan.line[scan.length - 1];
  if (last >= '0' && last <= '9') return -1;
  int32_t end = scan.length - 1;
  int32_t start = end;
  while (start > 0 && scan.line[start - 1] >= '0' && scan.line[start - 1] <= '9') --start;
  // An empty run means no digit stands before the last character. The limit of six digits keeps
  // the sum below well inside 32 bits.
  if (start == end || end - start > 6) return -1;
  int32_t n = 0;
  for (int32_t i = start; i < end; ++i) n = n * 10 + (scan.line[i] - '0');
  return n;
}

void write_text(int32_t port, const char* text) {
  serialwrite(port, static_cast<int32_t>(std::strlen(text)), reinterpret_cast<const uint8_t*>(text));
}

}  // namespace

int32_t modemnumericmode() { return numeric_mode.load(); }

void modemresetstate() {
  numeric_mode.store(0);
  settle_delay.store(0);
}

void modemsetresponseslack(int32_t factor) { response_slack.store(std::max(1, factor)); }

bool modemdialnumberok(std::string_view number) {
  for (char c : number) {
    const bool ok = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == ',' || c == 'W' || c == 'P' ||
                    c == 'T' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

// Searches the whole line again after each byte, so a result counts as soon as its last character
// arrives. Text forms come first, then numeric forms, then a bare number if numeric mode is on:
// "12" and a carriage return read as "12_" and give 1, while "3_" gives 3. After -2 the line is
// full, and reading on needs a fresh ModemScan.
int32_t modemscanbyte(ModemScan& scan, uint8_t byte) {
  if (scan.length >= MODEM_MAXLINE) return -2;
  scan.line[scan.length++] = byte < 0x20 || byte == 0x7F ? '_' : static_cast<char>(byte);
  scan.line[scan.length] = '\0';
  for (int32_t i = static_cast<int32_t>(std::size(kResults)) - 1; i >= 0; --i) {
    if (std::strstr(scan.line, kResults[i].text) != nullptr) return kResults[i].code;
  }
  for (int32_t i = static_cast<int32_t>(std::size(kResults)) - 1; i >= 0; --i) {
    if (std::strstr(scan.line, kResults[i].numeric) != nullptr) {
      numeric_mode.store(1);
      return kResults[i].code;
    }
  }
  if (numeric_mode.load() != 0) {
    const int32_t n = trailing_number(scan);
    if (n >= 10) return 1;
    if (n >= 0) return n;
  }
  return scan.length >= MODEM_MAXLINE ? -2 : -1;
}

// Returns 1 once the text has been seen in the echo and 0 on any failure. The result code is left
// unread for modemwaitresult, which callers run next.
int32_t modemcommand(int32_t port, const char* text, int32_t purgesend) {
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  if (length >= static_cast<size_t>(MODEM_MAXCOMMAND)) return 0;
  if (purgesend != 0) serialpurgetx(port);
  if (!wait_ticks(rate() / 10)) return 0;
  // Leftover input must go before the command is written, or an old echo or result could be taken
  // for the new one.
  serialpurgerx(port);
  std::string line(text);
  line += '\r';
  if (serialwrite(port, static_cast<int32_t>(line.size()), reinterpret_cast<const uint8_t*>(line.data())) == 0) {
    return 0;
  }
  std::string echo;
  const int32_t until = getticks() + answer_window(rate() / 5);
  while (tickdiff(getticks(), until) < 0) {
    uint8_t b = 0;
    if (serialreadwait(port, 1, &b, 1) == 1) {
      echo += static_cast<char>(b);
      if (echo.find(text) != std::string::npos) return 1;
      // Noise is dropped once it passes 200 bytes, but the last two command lengths stay, so an
      // echo that has partly arrived can still complete.
      if (echo.size() > 4 * static_cast<size_t>(MODEM_MAXCOMMAND)) echo.erase(0, echo.size() - 2 * length);
    }
  }
  return 0;
}

int32_t modemwaitresult(int32_t port, int32_t ticks) {
  ModemScan scan;
  const int32_t until = getticks() + ticks;
  while (tickdiff(getticks(), until) < 0) {
    uint8_t b = 0;
    if (serialreadwait(port, 1, &b, 1) != 1) continue;
    const int32_t code = modemscanbyte(scan, b);
    if (code == -2) return -1;
    // The settle pause lets the modem finish its answer before the next command. If a task asks to
    // stop during the pause, the code just read is given up for MODEM_FAILED.
    if (code >= 0) return wait_ticks(settle_ticks()) ? code : MODEM_FAILED;
  }
  return -1;
}

// The second command goes out even when the first gave an error, since it turns on the echo and
// result codes that the dialogue relies on. An error or timeout of the first still decides the
// return value.
int32_t modeminit(int32_t port, const char* text) {
  if (modemcommand(port, text, 0) == 0) return MODEM_FAILED;
  const int32_t first = modemwaitresult(port, answer_window(rate() * 2));
  if (modemcommand(port, "ATE1Q0X4", 0) == 0) return MODEM_FAILED;
  const int32_t second = modemwaitresult(port, answer_window(rate() * 2));
  if (first != 0) return first;
  return second;
}

int32_t modemreset(int32_t port) { return modeminit(port, "ATZS7=60S11=55"); }

int32_t modemhangup(int32_t port) {
  if (modemcommand(port, "ATH0", 0) == 0) return MODEM_FAILED;
  return modemwaitresult(port, answer_window(rate() * 2));
}

int32_t modemspeakeroff(int32_t port) {
  if (modemcommand(port, "ATM0", 0) == 0) return MODEM_FAILED;
  return modemwaitresult(port, answer_window(rate() * 2));
}

// The number and command are checked before anything is sent, so a refusal leaves the modem
// untouched. The assembled line must stay under MODEM_MAXCOMMAND: "ATD" and "T" take 4 characters,
// which leaves at most 45 for the number.
int32_t modemdial(int32_t port, const char* number, const char* dialcommand, int32_t tone) {
  if (number == nullptr || !modemdialnumberok(number)) return 0;
  const char* command = dialcommand != nullptr && dialcommand[0] != '\0' ? dialcommand : "ATD";
  // The dial command comes from the modem entry: the same rule keeps it to
  // letters and dial characters.
  for (const char* c = command; *c != '\0'; ++c) {
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '&' ||
          *c == '=' || *c == ' ')) {
      return 0;
    }
  }
  modemhangup(port);
  std::string line = std::string(command) + (tone != 0 ? "T" : "P") + number;
  return modemcommand(port, line.c_str(), 1);
}

int32_t modemautoanswer(int32_t port) {
  modemhangup(port);
  return modemcommand(port, "ATS0=1", 1);
}

// Listens for a quarter of a second, so the caller can test for an abort between calls. Silence,
// OK and RING give 0, meaning keep waiting; 1, 5 and codes from 10 up mean connected; the rest,
// such as BUSY, give MODEM_FAILED.
int32_t modemwaitcall(int32_t port) {
  const int32_t result = modemwaitresult(port, rate() / 4);
  if (result < 0 || result == 0 || result == 2) return 0;
  if (result == 1 || result == 5 || result >= 10) return result;
  return MODEM_FAILED;
}

int32_t modemescape(int32_t port) {
  // The escape sequence is recognised only with silence around it, so both pauses are needed and
  // nothing may be written during them.
  if (!wait_ticks(rate() * 3 / 2)) return 0;
  write_text(port, "+++");
  if (!wait_ticks(rate() * 3 / 2)) return 0;
  // Written without an echo check because the echo may still be off. The purge below discards its
  // answer, so that the "AT" test sees only its own.
  write_text(port, "ATE1\r");
  if (!wait_ticks(settle_ticks())) return 0;
  serialpurgerx(port);
  if (modemcommand(port, "AT", 0) == 0) return 0;
  return modemwaitresult(port, answer_window(rate() * 2)) == 0 ? 1 : 0;
}

// ---- the modem device ----------------------------------------------------------------

namespace {

NetReceivedFunc modem_received = nullptr;
std::mutex hangup_mu;
uint32_t hangup_ports = 0;  // bit n: port n waits to be hung up

void set_line(NetLink* link) {
  serialsetbaud(link->port.port, link->port.speed, link->port.parity, link->port.stopbits, link->port.databits);
}

int32_t hangup_task(int32_t, int32_t) {
  for (int32_t port = 0; port < 32; ++port) {
    {
      // The lock covers only the mask. The dialogue below runs other system tasks, and one that
      // closes a modem link takes this same mutex.
      std::lock_guard lock(hangup_mu);
      if ((hangup_ports & (1u << port)) == 0) continue;
      hangup_ports &= ~(1u << port);
    }
    modemescape(port);
    modemhangup(port);
    modemreset(port);
  }
  std::lock_guard lock(hangup_mu);
  if (hangup_ports == 0) delsystemtask(hangup_task);
  return 0;
}

int32_t modem_dev_open(NetLink* link, NetReceivedFunc received) {
  NetLinkPort& p = link->port;
  p.open = 0;
  modem_received = received;
  if (serialopen(p.port) < 0) return 0;
  set_line(link);
  // A modem that does not answer gets one second try on a freshly opened port, whose line settings
  // have to be set again.
  if (modemescape(p.port) == 0) {
    serialclose(p.port);
    if (serialopen(p.port) < 0) return 0;
    wait_ticks(rate() / 10);
    set_line(link);
    if (modemescape(p.port) == 0) {
      serialclose(p.port);
      return 0;
    }
  }
  int32_t result = modeminit(p.port, p.init[0] != nullptr && p.init[0][0] != '\0' ? p.init[0] : "AT");
  // The second and third strings are fallbacks, tried only while the result is not 0. If the first
  // gives 4 and the second 0, the third is never sent.
  for (int32_t i = 1; i < 3 && result != 0; ++i) {
    if (p.init[i] != nullptr && p.init[i][0] != '\0') result = modeminit(p.port, p.init[i]);
  }
  const bool initialised = result == 0;
  if (initialised) {
    if (p.speakeroff != 0) modemspeakeroff(p.port);
    bool started;
    if (p.number != nullptr && p.number[0] != '\0') {
      started = modemdial(p.port, p.number, p.dial, p.tone) != 0;
    } else {
      started = modemautoanswer(p.port) != 0;
    }
    while (started && p.open == 0 && link->aborttest(link) == 0) {
      const int32_t r = modemwaitcall(p.port);
      // This test must come before the next one, because MODEM_FAILED is also above 0 and would
      // count as a connection.
      if (r == MODEM_FAILED) break;
      if (r > 0) p.open = 1;
      servicesystemtasks(0);
    }
    if (p.open == 0) {
      write_text(p.port, "\r");
      modemreset(p.port);
    }
  }
  if (p.open == 0) serialclose(p.port);
  return p.open;
}

int32_t modem_dev_close(NetLink* link) {
  if (link->port.open == 0) return 1;
  const int32_t port = link->port.port;
  if (port >= 0 && port < 32) {
    std::lock_guard lock(hangup_mu);
    // The task is added only when the mask goes from empty to non-empty, so the test has to come
    // before the bit is set.
    if (hangup_ports == 0) addsystemtask(hangup_task, 0, 0);
    hangup_ports |= 1u << port;
  }
  link->port.open = 0;
  return 1;
}

int32_t modem_dev_poll(NetLink* link) {
  // Waiting bytes are handed on before the carrier is tested, so data that came in just before the
  // line dropped still reaches the link.
  if (modem_received != nullptr && serialwaiting(link->port.port) > 0) modem_received(link);
  return link->port.open != 0 && serialcarrier(link->port.port) != 0 ? 1 : 0;
}

int32_t modem_dev_room(NetLink* link) { return serialroom(link->port.port); }
int32_t modem_dev_waiting(NetLink* link) { return serialwaiting(link->port.port); }
int32_t modem_dev_read(NetLink* link, uint8_t* buffer, int32_t capacity) {
  return serialread(link->port.port, capacity, buffer);
}
int32_t modem_dev_write(NetLink* link, const uint8_t* data, int32_t length) {
  return serialwrite(link->port.port, length, data);
}

}  // namespace

const NetDevice modemdevice = {modem_dev_open,    modem_dev_close, modem_dev_poll,  modem_dev_room,
                               modem_dev_waiting, modem_dev_read,  modem_dev_write, 0, 0, 0};

int32_t openmodemlink(NetLink* link, int32_t maxpayload, int32_t windowexp) {
  if (link == nullptr) return openlink(nullptr, &pktlinkops, &modemdevice, maxpayload, windowexp);
  const int32_t r = rate();
  // Only intervals left at 0 get a default. At 60 ticks a second these are 3, 15 and 15 ticks; the
  // lower bound of 1 keeps a slow timer from giving 0.
  if (link->ackinterval == 0) link->ackinterval = std::max(1, r / 16);
  if (link->requestinterval == 0) link->requestinterval = std::max(1, r / 4);
  if (link->resendinterval == 0) link->resendinterval = std::max(1, r / 4);
  link->kind = NETLINK_MODEM;
  return openlink(link, &pktlinkops, &modemdevice, maxpayload, windowexp);
}

int32_t modemhangupspending() {
  std::lock_guard lock(hangup_mu);
  // A port whose hang-up is already running is not counted, because its bit is cleared before the
  // dialogue starts.
  return static_cast<int32_t>(__builtin_popcount(hangup_ports));
}
