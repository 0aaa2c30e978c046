#include "platform/inputscript.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/window.h"

namespace plat {

namespace {

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A whole word as a number within lo .. hi.
bool number(std::string_view w, int64_t lo, int64_t hi, int64_t* out) {
  int base = 10;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    w.remove_prefix(2);
  }
  bool negative = false;
  if (base == 10 && !w.empty() && w[0] == '-') {
    negative = true;
    w.remove_prefix(1);
  }
  if (w.empty() || w.size() > 12) return false;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, base);
  if (ec != std::errc() || end != w.data() + w.size()) return false;
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool valid_name(std::string_view n) {
  if (n.empty() || n.size() > 32) return false;
  return std::all_of(n.begin(), n.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
  });
}

// One line's events (a tap gives two); false when the line is malformed.
bool parse_line(const std::vector<std::string_view>& w, std::vector<ScriptEvent>* out) {
  int64_t tick = 0, a = 0, b = 0, c = 0, d = 0;
  if (w.size() < 2 || !number(w[0], 0, kScriptMaxTick, &tick)) return false;
  ScriptEvent e;
  e.tick = static_cast<int32_t>(tick);
  const std::string_view verb = w[1];
  if ((verb == "key" || verb == "ekey") && w.size() == 4 && number(w[2], 1, 255, &a) &&
      (w[3] == "down" || w[3] == "up")) {
    e.kind = ScriptKind::key;
    e.scan = static_cast<uint8_t>(a);
    e.extended = verb == "ekey";
    e.down = w[3] == "down";
    out->push_back(e);
    return true;
  }
  if (verb == "tap" && w.size() == 3 && number(w[2], 1, 255, &a) && tick < kScriptMaxTick) {
    e.kind = ScriptKind::key;
    e.scan = static_cast<uint8_t>(a);
    e.down = true;
    out->push_back(e);
    e.tick += 1;
    e.down = false;
    out->push_back(e);
    return true;
  }
  if (verb == "mouse" && w.size() == 5 && number(w[2], -4096, 4096, &a) && number(w[3], -4096, 4096, &b) &&
      number(w[4], 0, 0x13, &c)) {
    e.kind = ScriptKind::mouse;
    e.x = static_cast<int32_t>(a);
    e.y = static_cast<int32_t>(b);
    e.buttons = static_cast<uint32_t>(c);
    out->push_back(e);
    return true;
  }
  if (verb == "joy" && w.size() == 6 && number(w[2], 0, 15, &d) && number(w[3], 0, 65535, &a) &&
      number(w[4], 0, 65535, &b) && number(w[5], 0, 0xFFFFFFFFll, &c)) {
    e.kind = ScriptKind::joystick;
    e.joystick = static_cast<int32_t>(d);
    e.x = static_cast<int32_t>(a);
    e.y = static_cast<int32_t>(b);
    e.buttons = static_cast<uint32_t>(c);
    out->push_back(e);
    return true;
  }
  if (verb == "shot" && w.size() == 3 && valid_name(w[2])) {
    e.kind = ScriptKind::shot;
    e.name = std::string(w[2]);
    out->push_back(e);
    return true;
  }
  if (verb == "frames" && w.size() == 3 && (w[2] == "off" || w[2] == "on")) {
    e.kind = ScriptKind::frames;
    e.down = w[2] == "on";
    out->push_back(e);
    return true;
  }
  if (verb == "wait" && w.size() == 4 && valid_name(w[2]) && number(w[3], 1, 3600, &a)) {
    e.kind = ScriptKind::wait;
    e.name = std::string(w[2]);
    e.x = static_cast<int32_t>(a);
    out->push_back(e);
    return true;
  }
  if (verb == "pace" && w.size() == 3 && (w[2] == "on" || w[2] == "off")) {
    e.kind = ScriptKind::pace;
    e.down = w[2] == "on";
    out->push_back(e);
    return true;
  }
  if (verb == "end" && w.size() == 2) {
    e.kind = ScriptKind::end;
    out->push_back(e);
    return true;
  }
  return false;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (f == nullptr) {
    std::fprintf(stderr, "script: cannot write %s\n", path.c_str());
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    std::fprintf(stderr, "script: %s was not written whole\n", path.c_str());
  }
}

JoystickInfo script_joystick_info() {
  JoystickInfo info;
  info.name = "Scripted joystick";
  info.buttons = 32;
  info.axes = 3;
  return info;
}

// What a game run's scheduled callbacks work on: the events live as long
// as the program.
struct GameScript {
  std::vector<ScriptEvent> events;
  std::string directory;
  size_t next = 0;  // the first event not scheduled yet (those after a wait)
};

// Events of the game's script not yet run: while any is left, somebody is
// at the controls of the run.
std::atomic<int32_t> g_game_pending{0};
std::atomic<bool> g_game_scheduled{false};

void ran_one() {
  int32_t left = g_game_pending.load();
  while (left > 0 && !g_game_pending.compare_exchange_weak(left, left - 1)) {
  }
}

// The window thread reads the window's messages in real time. On the
// stepped clock the event's tick must be the tick the game sees it at, on
// a busy machine as on an idle one: time stands still until the window
// thread has handled the message (at most a few real seconds, so that a
// window thread that never answers cannot hold the run).
constexpr uint32_t kHandledWaitMs = 5000;

void wait_handled() {
  if (clock_mode() != ClockMode::stepped) return;
  if (const WindowHandle h = headless_target(); h != 0) window_wait_idle(h, kHandledWaitMs);
}

// An end due before the game has made its window would be lost: it waits,
// a tick at a time, until there is a window to close.
void close_or_wait(void* user) {
  if (!headless_window_event(wm::close)) clock_schedule(clock_ms() + script_tick_ms(1), close_or_wait, user);
}

void run_event(void* user) {
  const auto* e = static_cast<const ScriptEvent*>(user);
  ran_one();
  switch (e->kind) {
    case ScriptKind::key:
      if (headless_key(e->scan, e->extended, e->down)) wait_handled();
      break;
    case ScriptKind::mouse:
      if (headless_mouse(e->x, e->y, e->buttons)) wait_handled();
      break;
    case ScriptKind::joystick: {
      JoystickState s;
      s.axis[0] = static_cast<uint32_t>(e->x);
      s.axis[1] = static_cast<uint32_t>(e->y);
      s.buttons = e->buttons;
      headless_joystick_set(e->joystick, script_joystick_info(), s);
      break;
    }
    case ScriptKind::shot:
      break;  // written by run_shot
    case ScriptKind::end:
      close_or_wait(user);
      break;
    case ScriptKind::frames:
      // Only where nobody could see the frames: a window shows every one.
      if (backend_current() == Backend::headless) display_set_scene_frames(e->down);
      break;
    case ScriptKind::wait:
    case ScriptKind::pace:
      break;  // run by run_wait and run_pace
  }
}

GameScript& game_script() {
  static GameScript script;
  return script;
}

void run_shot(void* user) {
  const auto* e = static_cast<const ScriptEvent*>(user);
  ran_one();
  const std::vector<uint8_t> tga = presented_frame_tga();
  if (tga.empty()) {
    std::fprintf(stderr, "script: no frame presented for %s\n", e->name.c_str());
    return;
  }
  write_file(game_script().directory + "/" + e->name + ".tga", tga);
}

// ---- waits and pacing ---------------------------------------------------------
//
// Both run as clock callbacks on the thread that moves the clock. Pacing
// is a callback every tick that sleeps until real time has caught up with
// the stepped time passed since pacing began: the stepped clock then runs
// as a real one would, and a peer's messages arrive within the ticks they
// would in real play.

using RealTime = std::chrono::steady_clock;

std::atomic<bool> g_pace_on{false};   // a pace on line is in force
std::atomic<bool> g_waiting{false};   // a wait holds the script
bool g_pacer_scheduled = false;       // the pacing callback is scheduled
RealTime::time_point g_pace_real0;    // where pacing began, in real time
uint32_t g_pace_stepped0 = 0;         // and on the clock
RealTime::time_point g_wait_real0;    // when the current wait began
const ScriptEvent* g_wait_event = nullptr;

std::mutex g_conditions_mu;
std::map<std::string, ScriptCondition, std::less<>>& conditions() {
  static std::map<std::string, ScriptCondition, std::less<>> map;
  return map;
}

ScriptCondition find_condition(std::string_view name) {
  std::lock_guard lock(g_conditions_mu);
  const auto it = conditions().find(name);
  return it == conditions().end() ? nullptr : it->second;
}

bool pacing_wanted() { return g_pace_on.load() || g_waiting.load(); }

// The longest single sleep: a clock that jumped far ahead (a long stall)
// is caught up with over several ticks rather than at once.
constexpr int64_t kPaceMaxSleepMs = 100;

void pace_tick(void*) {
  if (!pacing_wanted() || clock_mode() != ClockMode::stepped) {
    g_pacer_scheduled = false;
    return;
  }
  const int64_t stepped = clock_diff(clock_ms(), g_pace_stepped0);
  const int64_t real =
      std::chrono::duration_cast<std::chrono::milliseconds>(RealTime::now() - g_pace_real0).count();
  if (stepped > real) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(stepped - real, kPaceMaxSleepMs)));
  clock_schedule(clock_ms() + script_tick_ms(1), pace_tick, nullptr);
}

void start_pacing() {
  if (g_pacer_scheduled || clock_mode() != ClockMode::stepped) return;
  g_pacer_scheduled = true;
  g_pace_real0 = RealTime::now();
  g_pace_stepped0 = clock_ms();
  clock_schedule(clock_ms(), pace_tick, nullptr);
}

void run_pace(void* user) {
  const auto* e = static_cast<const ScriptEvent*>(user);
  ran_one();
  g_pace_on.store(e->down);
  if (e->down) start_pacing();
}

void schedule_from(size_t first, uint32_t base_ms, int32_t base_tick);
void run_wait(void* user);

// A failed wait ends the run: the events it held never run.
void wait_failed(const char* why) {
  std::fprintf(stderr, "script: wait %s failed (%s)\n", g_wait_event->name.c_str(), why);
  g_waiting.store(false);
  g_game_pending.store(0);
  close_or_wait(nullptr);
}

void poll_wait(void*) {
  const ScriptEvent* e = g_wait_event;
  const ScriptCondition holds = find_condition(e->name);
  if (holds == nullptr) {
    wait_failed("no such condition");
    return;
  }
  if (holds()) {
    std::fprintf(stderr, "script: wait %s held\n", e->name.c_str());
    g_waiting.store(false);
    ran_one();
    schedule_from(game_script().next, clock_ms(), e->tick);
    return;
  }
  if (RealTime::now() - g_wait_real0 >= std::chrono::seconds(e->x)) {
    wait_failed("out of time");
    return;
  }
  clock_schedule(clock_ms() + script_tick_ms(1), poll_wait, nullptr);
}

void run_wait(void* user) {
  g_wait_event = static_cast<const ScriptEvent*>(user);
  std::fprintf(stderr, "script: wait %s\n", g_wait_event->name.c_str());
  g_wait_real0 = RealTime::now();
  g_waiting.store(true);
  start_pacing();
  poll_wait(nullptr);
}

ClockCallback callback_for(const ScriptEvent& e) {
  switch (e.kind) {
    case ScriptKind::shot:
      return run_shot;
    case ScriptKind::wait:
      return run_wait;
    case ScriptKind::pace:
      return run_pace;
    default:
      return run_event;
  }
}

// The events from first on, each due its ticks after base_tick counted
// from base_ms, up to and including the next wait: those after a wait are
// scheduled once it has held.
void schedule_from(size_t first, uint32_t base_ms, int32_t base_tick) {
  GameScript& script = game_script();
  size_t i = first;
  while (i < script.events.size()) {
    ScriptEvent& e = script.events[i++];
    clock_schedule(base_ms + script_tick_ms(e.tick - base_tick), callback_for(e), &e);
    if (e.kind == ScriptKind::wait) break;
  }
  script.next = i;
}

}  // namespace

void script_set_condition(std::string_view name, ScriptCondition holds) {
  std::lock_guard lock(g_conditions_mu);
  if (holds == nullptr) conditions().erase(std::string(name));
  else conditions()[std::string(name)] = holds;
}

bool script_waiting() { return g_waiting.load(); }

bool script_events_pending() { return g_game_pending.load() > 0; }

bool script_scheduled() { return g_game_scheduled.load(); }

bool parse_input_script(std::string_view text, std::vector<ScriptEvent>* out, std::string* error) {
  std::vector<ScriptEvent> events;
  size_t lineno = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (++lineno > kScriptMaxLines) {
      if (error != nullptr) *error = "more than " + std::to_string(kScriptMaxLines) + " lines";
      return false;
    }
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    if (!parse_line(words, &events)) {
      if (error != nullptr) *error = "line " + std::to_string(lineno) + ": not understood";
      return false;
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.tick < b.tick; });
  if (out != nullptr) *out = std::move(events);
  return true;
}

uint32_t script_tick_ms(int32_t tick) {
  return static_cast<uint32_t>((static_cast<int64_t>(tick) * 1000 + 119) / 120);
}

std::vector<uint8_t> presented_frame_tga() {
  const PresentedFrame f = display_presented();
  if (f.count == 0 || f.width <= 0 || f.height <= 0) return {};
  const std::vector<uint32_t> rgb = display_presented_rgb();
  const size_t w = static_cast<size_t>(f.width), h = static_cast<size_t>(f.height);
  if (rgb.size() < w * h || w > 0xFFFF || h > 0xFFFF) return {};
  std::vector<uint8_t> out(18 + w * h * 3);
  out[2] = 2;  // uncompressed true colour
  out[12] = static_cast<uint8_t>(w);
  out[13] = static_cast<uint8_t>(w >> 8);
  out[14] = static_cast<uint8_t>(h);
  out[15] = static_cast<uint8_t>(h >> 8);
  out[16] = 24;
  size_t o = 18;
  for (size_t y = h; y-- > 0;) {
    for (size_t x = 0; x < w; ++x) {
      const uint32_t c = rgb[y * w + x];
      out[o++] = static_cast<uint8_t>(c);
      out[o++] = static_cast<uint8_t>(c >> 8);
      out[o++] = static_cast<uint8_t>(c >> 16);
    }
  }
  return out;
}

void schedule_input_script(const std::vector<ScriptEvent>& events, const std::string& directory) {
  GameScript& script = game_script();
  script.events = events;
  script.directory = directory.empty() ? "." : directory;
  g_game_pending.store(static_cast<int32_t>(script.events.size()));
  g_game_scheduled.store(true);
  g_waiting.store(false);
  g_pace_on.store(false);
  g_pacer_scheduled = false;
  schedule_from(0, clock_ms(), 0);
}

}  // namespace plat
