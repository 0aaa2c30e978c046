// ZEBOR: the game's entry point. The game itself reads no command-line
// option; the one option taken here is for manual headless runs:
//
//   zebor --script FILE [--shots DIR]
//
// plays the timed input of FILE (format in platform/inputscript.h) into the
// game and writes its named frame captures into DIR (default: the current
// directory). A script that cannot be read or parsed ends the program with
// exit code 2 before anything starts. A scripted run reads a fixed calendar
// time (2026-01-01 12:00 UTC) instead of the system's, so that its seeds and
// dates, and with them its frames, are the same every time it runs. Every
// argument still reaches the shell's main function, which ignores them.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/connectscript.h"
#include "platform/inputscript.h"
#include "platform/walltime.h"
#include "shell/gamemain.h"

namespace {

constexpr int64_t kScriptedWallTime = 1767268800;  // 2026-01-01 12:00:00 UTC

// 0 when no script was asked for or it is scheduled, else the exit code.
int startscript(int argc, char** argv) {
  std::string file, shots;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string a = argv[i];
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
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = startscript(argc, argv); code != 0) return code;
  return GameMain(argc, argv);
}
