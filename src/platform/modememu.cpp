// The emulated modem: one thread serving the pty's far end and the line.
#include "platform/modememu.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/tcp.h"

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// Longest command line kept, in characters; command_byte still echoes what comes beyond it but
// drops it from the line.
constexpr size_t kMaxLine = 80;
constexpr size_t kMaxNumber = 40;

}  // namespace

// One emulator. Once modememu_start has launched the thread, the call state, registers and command
// line are changed on that thread alone; other threads go through stop, connected and the locked
// log.
struct ModemEmu {
  ModemEmuConfig config;
  PtyPair pty;
  int listener = -1;
  int line = -1;  // the TCP connection of the call (-1: none)
  // False with line still open is a valid state: that is how a "+++" escape leaves the call, until
  // H or Z hangs up or the far side closes.
  bool data_mode = false;
  bool echo = true;
  bool quiet = false;
  bool verbose = true;
  // Only 0 makes a difference, hiding the speed in the CONNECT report; 1 to 4 act alike.
  int32_t x_level = 4;
  // S registers. S0 is the ring count at which a call is answered by itself (0: never) and S1 the
  // rings so far; the others are only stored and read back.
  std::array<int32_t, 100> s{};
  std::string command;
  // An incoming call not yet answered.
  int caller = -1;
  int32_t rings = 0;
  Clock::time_point next_ring{};
  // Escape detection in data mode.
  Clock::time_point last_data{};
  int32_t pluses = 0;
  Clock::time_point plus_time{};
  std::atomic<bool> stop{false};
  std::atomic<bool> connected{false};
  // Guards log, which the modem thread appends to and modememu_log copies.
  std::mutex log_mu;
  std::string log;
  std::thread thread;
};

namespace {

void reset_settings(ModemEmu* m) {
  m->echo = true;
  m->quiet = false;
  m->verbose = true;
  m->x_level = 4;
  m->s.fill(0);
  m->s[7] = 50;
  m->s[11] = 95;
  m->s[12] = 50;
}

// Writes all of text unless the port fails, stop is set or the port stays full. The 1000 spins are
// counted over the whole call, so a program that doesn't read its port holds the modem for about a
// second and then loses the rest.
void send_far(ModemEmu* m, const std::string& text) {
  size_t done = 0;
  int spins = 0;
  while (done < text.size() && spins < 1000 && !m->stop.load()) {
    const int n = serial_write(m->pty.far, text.data() + done, text.size() - done);
    if (n < 0) return;
    if (n == 0) {
      ++spins;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done += static_cast<size_t>(std::max(n, 0));
  }
}

// A result code as the modem's settings say: verbose text or its number.
void result(ModemEmu* m, int32_t code, const std::string& text) {
  if (m->quiet) return;
  if (m->verbose) {
    send_far(m, "\r\n" + text + "\r\n");
  } else {
    send_far(m, std::to_string(code) + "\r");
  }
}

// A speed not listed gives 1, the code of a plain CONNECT. At 19200 numeric mode thus says 1,
// while verbose mode still says "CONNECT 19200".
int32_t connect_code(uint32_t speed) {
  switch (speed) {
    case 1200: return 5;
    case 2400: return 10;
    case 9600: return 13;
    case 14400: return 25;
    case 28800: return 107;
    default: return 1;
  }
}

void set_connected(ModemEmu* m, bool on) {
  m->connected.store(on);
  serial_set_carrier(m->pty.near_path, on);
}

void report_connect(ModemEmu* m) {
  m->data_mode = true;
  m->pluses = 0;
  // The guard time before an escape counts from the connection, so a "+++" sent at once after it
  // is plain data.
  m->last_data = Clock::now();
  // Carrier goes up before the result code is sent, so a program that has read CONNECT finds it
  // already on.
  set_connected(m, true);
  if (m->x_level == 0) {
    result(m, 1, "CONNECT");
  } else {
    result(m, connect_code(m->config.speed), "CONNECT " + std::to_string(m->config.speed));
  }
}

// Ends the call without a result code; each caller reports in its own way. Z and H also come here
// with no call up, when line is -1.
void hang_up(ModemEmu* m) {
  tcp_close(m->line);
  m->line = -1;
  m->data_mode = false;
  set_connected(m, false);
}

// The phonebook entry of a number: host and port, or false.
bool look_up(const ModemEmu* m, const std::string& number, std::string& host, uint16_t& port) {
  size_t at = 0;
  const std::string& book = m->config.phonebook;
  // Entries are NUMBER=HOST:PORT parted by ';', as in "5551=somehost:7000;5552=busy". The first
  // entry with the number decides: if its port is malformed the lookup fails, even when a later
  // entry has the same number.
  while (at <= book.size()) {
    size_t end = book.find(';', at);
    if (end == std::string::npos) end = book.size();
    const std::string entry = book.substr(at, end - at);
    at = end + 1;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || entry.substr(0, eq) != number) continue;
    const std::string target = entry.substr(eq + 1);
    const size_t colon = target.rfind(':');
    // Without a colon, substr takes the whole target as the host and port stays 0, which lets an
    // entry such as "5552=busy" do without a port.
    host = target.substr(0, colon);
    port = 0;
    if (colon != std::string::npos) {
      const std::string digits = target.substr(colon + 1);
      // At most five digits keeps stoul from throwing; the range check after it refuses values
      // such as 70000.
      if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
      const unsigned long p = std::stoul(digits);
      if (p == 0 || p > 65535) return false;
      port = static_cast<uint16_t>(p);
    }
    return true;
  }
  return false;
}

void dial(ModemEmu* m, const std::string& rest) {
  std::string number;
  for (char c : rest) {
    // Everything but digits, '*' and '#' is skipped, so "T555-1234" dials 5551234 and the tone or
    // pulse letter needs no handling.
    if ((std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '*' || c == '#') && number.size() < kMaxNumber) {
      number += c;
    }
  }
  std::string host;
  uint16_t port = 0;
  if (!look_up(m, number, host, port)) {
    result(m, 3, "NO CARRIER");
    return;
  }
  if (host == "busy") {
    result(m, 7, "BUSY");
    return;
  }
  uint32_t ip = 0;
  TcpConnectResult how{};
  const int fd = tcp_resolve(host.c_str(), ip) ? tcp_connect(ip, port, how) : -1;
  bool up = fd >= 0 && how == TcpConnectResult::connected;
  const auto limit = Clock::now() + std::chrono::seconds(5);
  // The connection may still be under way after tcp_connect, so it is polled in 10 ms steps for up
  // to 5 seconds. This runs on the modem thread: meanwhile the port is not read, and stop ends the
  // wait early.
  while (fd >= 0 && !up && Clock::now() < limit && !m->stop.load()) {
    TcpPollEntry e{fd, false, true, false, false, false};
    if (tcp_poll(&e, 1, 10) > 0 && e.writable) {
      const int error = tcp_connect_error(fd);
      // EINPROGRESS means not decided yet and the loop goes on; another error ends it as NO
      // ANSWER.
      if (error == 0) up = true;
      else if (error != EINPROGRESS) break;
    }
  }
  if (!up) {
    tcp_close(fd);
    result(m, 8, "NO ANSWER");
    return;
  }
  m->line = fd;
  report_connect(m);
}

void answer(ModemEmu* m) {
  if (m->caller < 0) {
    result(m, 3, "NO CARRIER");
    return;
  }
  // The caller's socket becomes the line; clearing caller hands over ownership, so it is closed
  // only once.
  m->line = m->caller;
  m->caller = -1;
  m->rings = 0;
  report_connect(m);
}

// Reads a decimal number at text[i]; moves i past it.
int32_t number_at(const std::string& text, size_t& i) {
  int32_t n = 0;
  int digits = 0;
  // Four digits at most, so n stays within 9999 and cannot overflow. No digits gives 0, which
  // makes "ATE" the same as "ATE0". In "S0=12345" the register gets 1234 and the left-over 5 is
  // then read as a command and answered with ERROR.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0 && digits < 4) {
    n = n * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  return n;
}

void run_line(ModemEmu* m, std::string line) {
  {
    std::lock_guard lock(m->log_mu);
    // Logged before the upper-casing below, so the log shows the line as it was typed, including
    // lines without AT.
    m->log += line;
    m->log += '\n';
  }
  for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The last AT counts, so noise or an unfinished command before it is passed over. "ATE0V1"
  // leaves "E0V1": echo off, verbose on, then one OK for the line.
  const size_t at = line.rfind("AT");
  if (at == std::string::npos) return;  // not a command: a modem ignores it
  const std::string cmd = line.substr(at + 2);
  size_t i = 0;
  while (i < cmd.size()) {
    const char c = cmd[i++];
    switch (c) {
      case ' ': break;
      case 'E': m->echo = number_at(cmd, i) != 0; break;
      case 'Q': m->quiet = number_at(cmd, i) != 0; break;
      case 'V': m->verbose = number_at(cmd, i) != 0; break;
      case 'X': m->x_level = std::min(number_at(cmd, i), 4); break;
      case 'M':
      case 'L': number_at(cmd, i); break;
      case '&':
        if (i < cmd.size()) ++i;
        number_at(cmd, i);
        break;
      case 'Z':
        number_at(cmd, i);
        hang_up(m);
        reset_settings(m);
        break;
      case 'H':
        number_at(cmd, i);
        hang_up(m);
        break;
      case 'S': {
        const int32_t reg = number_at(cmd, i);
        if (i < cmd.size() && cmd[i] == '=') {
          ++i;
          const int32_t value = number_at(cmd, i);
          // A register above 99 is ignored without an error, and the line still ends in OK.
          if (reg >= 0 && reg < static_cast<int32_t>(m->s.size())) m->s[static_cast<size_t>(reg)] = value;
        } else if (i < cmd.size() && cmd[i] == '?') {
          ++i;
          if (reg >= 0 && reg < static_cast<int32_t>(m->s.size())) {
            send_far(m, "\r\n" + std::to_string(m->s[static_cast<size_t>(reg)]) + "\r\n");
          }
        }
        break;
      }
      // A and D take the rest of the line and report their own result, so they return before the
      // final OK.
      case 'A':
        answer(m);
        return;
      case 'D':
        dial(m, cmd.substr(i));
        return;
      default:
        // Commands earlier on the line have already taken effect and stay so.
        result(m, 4, "ERROR");
        return;
    }
  }
  result(m, 0, "OK");
}

void command_byte(ModemEmu* m, char c) {
  if (m->echo) send_far(m, std::string(1, c));
  if (c == '\r') {
    std::string line;
    // Emptied before the line runs, so the next command starts afresh whatever run_line does.
    line.swap(m->command);
    run_line(m, line);
    return;
  }
  // Makes "AT\r\n" one command: the carriage return has already run it.
  if (c == '\n') return;
  if (c == 8 && !m->command.empty()) {
    m->command.pop_back();
    return;
  }
  if (m->command.size() < kMaxLine) m->command += c;
}

// In data mode: bytes from the port go to the line, watching for "+++"
// between two guard times.
void data_bytes(ModemEmu* m, const uint8_t* bytes, int n) {
  const auto now = Clock::now();
  const auto guard = std::chrono::milliseconds(m->config.guard_ms);
  for (int k = 0; k < n; ++k) {
    // The first '+' counts only after guard_ms of silence; the next two may follow in the same
    // block or in later ones. A fourth '+' or another byte sets the count back to 0. The pluses
    // are sent down the line like other data.
    if (bytes[k] == '+' && (m->pluses > 0 || now - m->last_data >= guard) && m->pluses < 3) {
      ++m->pluses;
      m->plus_time = now;
    } else {
      m->pluses = 0;
    }
  }
  m->last_data = now;
  size_t done = 0;
  while (m->line >= 0 && done < static_cast<size_t>(n)) {
    const int w = tcp_send(m->line, bytes + done, static_cast<size_t>(n) - done);
    if (w == TCP_FAILED) break;
    if (w > 0) done += static_cast<size_t>(w);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Called on every pass of run, as the silence after the third '+' brings no input that could
// trigger it.
void check_escape(ModemEmu* m) {
  if (!m->data_mode || m->pluses != 3) return;
  if (Clock::now() - m->plus_time < std::chrono::milliseconds(m->config.guard_ms)) return;
  m->pluses = 0;
  m->data_mode = false;  // the line stays up
  m->command.clear();
  result(m, 0, "OK");
}

void line_lost(ModemEmu* m) {
  // Read before hang_up clears it: a command half typed while in command mode is kept.
  const bool was_data = m->data_mode;
  hang_up(m);
  if (was_data) m->command.clear();
  result(m, 3, "NO CARRIER");
}

void serve_caller(ModemEmu* m) {
  // One call at a time: nothing is accepted while a caller is ringing or a line is up.
  if (m->listener >= 0 && m->caller < 0 && m->line < 0) {
    uint32_t ip = 0;
    uint16_t port = 0;
    TcpAcceptResult r{};
    const int fd = tcp_accept(m->listener, ip, port, r);
    if (fd >= 0) {
      m->caller = fd;
      m->rings = 0;
      // Due at once, so the first RING goes out on this same pass.
      m->next_ring = Clock::now();
    }
  }
  if (m->caller < 0 || Clock::now() < m->next_ring) return;
  uint8_t probe;
  if (tcp_peek(m->caller, &probe, 1) == 0) {  // the caller hung up
    tcp_close(m->caller);
    m->caller = -1;
    return;
  }
  ++m->rings;
  m->s[1] = m->rings;
  result(m, 2, "RING");
  m->next_ring = Clock::now() + std::chrono::milliseconds(m->config.ring_ms);
  // With S0 = 2 the first RING only counts and the second one answers.
  if (m->s[0] > 0 && m->rings >= m->s[0]) answer(m);
}

void run(ModemEmu* m) {
  std::vector<uint8_t> buf(512);
  while (!m->stop.load()) {
    std::array<TcpPollEntry, 1> line{};
    if (m->line >= 0) {
      line[0] = {m->line, true, false, false, false, false};
      tcp_poll(line.data(), 1, 0);
    }
    // This wait is for input from the port only; data from the line has to sit it out, hence the
    // shorter wait during a call.
    serial_wait_input(m->pty.far, m->line >= 0 ? 2 : 10);
    const int n = serial_read(m->pty.far, buf.data(), buf.size());
    if (n > 0) {
      if (m->data_mode) {
        data_bytes(m, buf.data(), n);
      } else {
        for (int k = 0; k < n; ++k) command_byte(m, static_cast<char>(buf[static_cast<size_t>(k)]));
      }
    }
    check_escape(m);
    if (m->line >= 0) {
      // Read in command mode too, so that the far side closing is noticed after an escape.
      const int got = tcp_recv(m->line, buf.data(), buf.size());
      if (got > 0 && m->data_mode) {
        send_far(m, std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(got)));
      } else if (got == 0 || got == TCP_FAILED) {
        line_lost(m);
      }
    }
    serve_caller(m);
  }
}

// Points config.link at the pty's near end, replacing an earlier link.
bool publish_link(const ModemEmu* m) {
  if (m->config.link.empty()) return true;
  namespace fs = std::filesystem;
  const fs::path link = m->config.link;
  std::error_code ec;
  // symlink_status doesn't follow the link, so one left dangling by an earlier run is still seen
  // and replaced. A real file or directory in its place is left alone and the start fails.
  const fs::file_status there = fs::symlink_status(link, ec);
  if (fs::is_symlink(there)) {
    fs::remove(link, ec);
  } else if (fs::exists(there)) {
    return false;
  }
  fs::create_symlink(m->pty.near_path, link, ec);
  return !ec;
}

// Removes the link if it still points at this emulator's pty.
void withdraw_link(const ModemEmu* m) {
  if (m->config.link.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Another emulator may have taken over the same link since; then it points elsewhere and must
  // stay.
  if (fs::read_symlink(m->config.link, ec) == fs::path(m->pty.near_path) && !ec) fs::remove(m->config.link, ec);
}

}  // namespace

ModemEmuConfig modememu_config_from_settings() {
  ModemEmuConfig c;
  SettingsStore& store = settings_default();
  const char* key = kGameSettingsKey;
  settings_get_string(store, key, "Modem Phonebook", c.phonebook);
  settings_get_string(store, key, "Modem Link", c.link);
  uint32_t port = 0;
  std::string text;
  // The port may be stored as a number or as text; the text is tried when there is no usable
  // number. Port 0 or one above 65535 does not switch listening on.
  if (settings_get_dword(store, key, "Modem Listen", port) && port > 0 && port < 65536) {
    c.listen = true;
    c.listen_port = static_cast<uint16_t>(port);
  } else if (settings_get_string(store, key, "Modem Listen", text) && !text.empty() && text.size() <= 5 &&
             std::all_of(text.begin(), text.end(), ::isdigit)) {
    const unsigned long p = std::stoul(text);
    if (p > 0 && p < 65536) {
      c.listen = true;
      c.listen_port = static_cast<uint16_t>(p);
    }
  }
  return c;
}

// The caller owns the result and gives it back with modememu_stop. Null means a step failed, and
// the steps before it have been undone.
ModemEmu* modememu_start(const ModemEmuConfig& config) {
  auto* m = new ModemEmu();
  m->config = config;
  reset_settings(m);
  if (!serial_open_pty(m->pty)) {
    delete m;
    return nullptr;
  }
  if (!publish_link(m)) {
    serial_close_pty(m->pty);
    delete m;
    return nullptr;
  }
  if (config.listen) {
    m->listener = tcp_listen(config.listen_ip, config.listen_port);
    if (m->listener < 0) {
      withdraw_link(m);
      serial_close_pty(m->pty);
      delete m;
      return nullptr;
    }
  }
  set_connected(m, false);
  // Started last, since the thread uses the pty, listener and settings without a lock.
  m->thread = std::thread(run, m);
  return m;
}

void modememu_stop(ModemEmu* m) {
  if (m == nullptr) return;
  m->stop.store(true);
  // The thread must be gone before its sockets and pty are closed and m is deleted.
  if (m->thread.joinable()) m->thread.join();
  tcp_close(m->line);
  tcp_close(m->caller);
  tcp_close(m->listener);
  withdraw_link(m);
  serial_close_pty(m->pty);
  delete m;
}

// The reference points into m and is valid only until modememu_stop.
const std::string& modememu_path(const ModemEmu* m) { return m->pty.near_path; }

uint16_t modememu_listen_port(const ModemEmu* m) {
  // Asked of the listening socket rather than taken from the config; 0 when not listening.
  uint32_t ip = 0;
  uint16_t port = 0;
  if (m->listener < 0 || !tcp_local(m->listener, ip, port)) return 0;
  return port;
}

std::string modememu_log(const ModemEmu* m) {
  // The cast is needed because locking changes the mutex of a const emulator; the copy is made
  // before the lock is released.
  std::lock_guard lock(const_cast<ModemEmu*>(m)->log_mu);
  return m->log;
}

// True for as long as the call is up, also in command mode after an escape.
bool modememu_connected(const ModemEmu* m) { return m->connected.load(); }

}  // namespace plat
