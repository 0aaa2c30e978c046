// Input scripts: timed key, mouse and joystick input and named captures of
// the presented frame, for headless runs (the test driver in tests/gui and
// the game's `--script FILE` option).
//
// Format: one command a line; '#' starts a comment; blank lines are
// ignored. TICK is a 120 Hz timer tick counted from the start of the run
// (0 .. 2^30); numbers are decimal or 0x hexadecimal.
//
//   TICK key SCAN down|up        a key by its PC set-1 scan code (1-255);
//                                "ekey" instead of "key" for an extended key
//   TICK tap SCAN                the key down at TICK and up at TICK + 1
//   TICK mouse X Y BUTTONS       the pointer at X, Y (-4096 .. 4096) with the
//                                buttons held (bit 0 left, 1 right, 4 middle)
//   TICK joy ID X Y BUTTONS      joystick ID (0-15): axes X, Y (0 .. 65535),
//                                buttons held (bit n button n)
//   TICK shot NAME               the presented frame written as NAME.tga
//                                (NAME: 1-32 letters, digits, '-' or '_')
//   TICK end                     the run stops (the game: its window closes;
//                                an end due before the window exists waits
//                                for it)
//   TICK frames off|on           headless game runs: the match's 3-D frames
//                                are not drawn (off) or drawn again (on);
//                                for stretches no capture reads, as drawing
//                                never changes the match
//   TICK wait COND SECONDS       the script holds: the events after this
//                                line wait until the condition COND (a
//                                name the game registers, see
//                                script_set_condition) holds, and then fall
//                                due as many ticks after that moment as
//                                they were after TICK; SECONDS (1-3600) of
//                                real time bound the wait: when they pass
//                                the run says so and ends
//   TICK pace on|off             stepped clock: from TICK on, time runs no
//                                faster than real time (on) or as fast as
//                                the machine allows (off, the start)
//
// Another process (a network peer) lives in real time while a stepped run
// races ahead of it: a wait paces the stepped clock to real time until its
// condition holds, and pace keeps it so for stretches in which the other
// side's messages must arrive within the run's own timeouts (a network
// match). Each run reports on its error stream "script: wait COND" when a
// wait starts, "script: wait COND held" or "script: wait COND failed"
// when it ends.
//
// Events of one tick keep the order of their lines. Parsing treats the text
// as hostile: a malformed line, a value out of range or more than 100000
// lines refuses the whole script with the line number in the error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class ScriptKind : uint8_t { key, mouse, joystick, shot, end, frames, wait, pace };

struct ScriptEvent {
  int32_t tick = 0;
  ScriptKind kind = ScriptKind::key;
  uint8_t scan = 0;  // key
  bool extended = false;
  bool down = false;     // key: pressed; frames: drawn; pace: on
  int32_t x = 0, y = 0;  // mouse position or joystick axes; wait: x the seconds
  uint32_t buttons = 0;  // mouse or joystick
  int32_t joystick = 0;
  std::string name;  // shot; wait: the condition
};

inline constexpr int32_t kScriptMaxTick = 1 << 30;
inline constexpr size_t kScriptMaxLines = 100000;

// The events in tick order; false (and out untouched) with a message naming
// the line when the script is refused.
bool parse_input_script(std::string_view text, std::vector<ScriptEvent>* out, std::string* error);

// The timer tick's clock time in milliseconds (rounded up, so that the
// event is due by that tick).
uint32_t script_tick_ms(int32_t tick);

// The presented frame as an uncompressed 24-bit TGA (bottom-up rows); an
// empty vector when nothing was presented yet.
std::vector<uint8_t> presented_frame_tga();

// Game runs: every event scheduled on the platform clock relative to now
// (keys and the pointer go to the headless window, joysticks are set,
// shots are written into directory, end closes the window). The events are
// kept until the run ends.
void schedule_input_script(const std::vector<ScriptEvent>& events, const std::string& directory);
// True while events of the scheduled script have not run yet: the run has
// somebody at its controls (the pause menu waits for them).
bool script_events_pending();
// True once a game run's script has been scheduled.
bool script_scheduled();

// The conditions a script's wait can name: holds() is asked on the clock's
// stepping thread, once a tick, until it answers true. A null holds()
// removes the name. A wait naming no registered condition fails at once.
using ScriptCondition = bool (*)();
void script_set_condition(std::string_view name, ScriptCondition holds);
// True while the scheduled script holds for a wait.
bool script_waiting();

}  // namespace plat
