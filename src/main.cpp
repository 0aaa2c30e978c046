// ZEBOR: the game's entry point. The game itself reads no command-line
// option; the one option taken here is for manual headless runs:
//
//   zebor --script FILE [--shots DIR] [--sound]
//
// plays the timed input of FILE (format in platform/inputscript.h) into the
// game and writes its named frame captures into DIR (default: the current
// directory). A script that cannot be read or parsed ends the program with
// exit code 2 before anything starts. With --sound the run has a sound
// device: the capture device, which keeps what the game mixes instead of
// playing it (a headless run is otherwise silent, and a silent game starts
// no announcer at all); every sentence the announcer starts is reported on
// the error stream as "zebor: announcer kind K:" and its clips, so that a
// run can show when the announcer speaks and when it does not. A scripted run reads a fixed calendar
// time (2026-01-01 12:00 UTC) instead of the system's, so that its seeds and
// dates, and with them its frames, are the same every time it runs. Every
// argument still reaches the shell's main function, which ignores them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/connectscript.h"
#include "platform/audio.h"
#include "platform/inputscript.h"
#include "platform/walltime.h"
#include "shell/gamemain.h"
#include "sound/announcer.h"

namespace {

constexpr int64_t kScriptedWallTime = 1767268800;  // 2026-01-01 12:00:00 UTC

// One line per sentence the announcer starts: its kind and what it says
// (the intro archive's entry names of kind 0, the rink clip numbers of the
// others; "-" for a clip that was skipped).
void reportsentence(const SpeechSentence& said) {
  std::string clips;
  const int32_t count = std::clamp(said.count, 0, kSpeechMaxClips);
  for (int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    // Appended piece by piece: GCC 12 at -O3 takes a literal added in
    // front of a temporary string for an overlapping copy (-Wrestrict).
    clips += ' ';
    if (said.kind == 0) {
      const std::string name(said.name[at].data(), strnlen(said.name[at].data(), said.name[at].size()));
      clips += name.empty() ? std::string("-") : name;
    } else {
      clips += said.clip[at] < 0 ? std::string("-") : std::to_string(said.clip[at]);
    }
  }
  std::fprintf(stderr, "zebor: announcer kind %d:%s\n", static_cast<int>(said.kind), clips.c_str());
}

// 0 when no script was asked for or it is scheduled, else the exit code.
int startscript(int argc, char** argv) {
  std::string file, shots;
  bool sound = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sound") sound = true;
    if (i + 1 == argc) break;
    if (a == "--script") file = argv[i + 1];
    if (a == "--shots") shots = argv[i + 1];
  }
  if (file.empty()) return 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zebor: cannot read the script %s\n", file.c_str());
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<plat::ScriptEvent> events;
  std::string error;
  if (!plat::parse_input_script(text.str(), &events, &error)) {
    std::fprintf(stderr, "zebor: %s: %s\n", file.c_str(), error.c_str());
    return 2;
  }
  plat::wall_time_fix(kScriptedWallTime);
  // What the script can wait on in network play, and its report of the
  // network match's frames.
  ConnectScriptInstall();
  plat::schedule_input_script(events, shots);
  if (sound) plat::audio_select(plat::AudioBackend::capture);
  AUDSpeechSetWatch(reportsentence);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = startscript(argc, argv); code != 0) return code;
  return GameMain(argc, argv);
}
