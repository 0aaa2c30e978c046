// zebor-match: plays one match headless and prints its result.
//
// The game block comes from the league database of an installed game
// (--data) or, without one, from two plain rosters. The match loads the
// animation banks, the player skeleton and the arena (the rink drawn with
// --frames) of the installed game; without one they are generated for the
// run from the content sources, as the data set's writer makes them. Missing or bad banks end the run before the match
// with the loader's reason. The match runs on the stepped clock, as fast as
// the CPU allows and the same every time for the same seed. Services of the
// match that are not built yet (much of the players' AI and the game flow's
// presentation) are stand-ins. The result gives the score, the shots by
// period, saves per goalie, goals, penalties, power plays, face-offs, hits,
// passes and time on ice; --hash adds hashes of the final records. A match
// that runs past its tick budget is stopped with a message and exit code 1.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ai/ai.h"
#include "arena/arena_internal.h"
#include "arena/arenaparts.h"
#include "arena/camera_shots.h"
#include "arena/framedraw.h"
#include "arena/replay.h"
#include "arena/pmodel.h"
#include "arena/scene.h"
#include "arena/scenefiles.h"
#include "arena/scoreboard.h"
#include "cmn/asyncio.h"
#include "cmn/bytes.h"
#include "ai/anim.h"
#include "ai/animload.h"
#include "ai/faceoff.h"
#include "ai/objectives.h"
#include "ai/goalieshots.h"
#include "ai/skatetest.h"
#include "ai/stoppage.h"
#include "match/matchparts.h"
#include "cmn/archive.h"
#include "cmn/files.h"
#include "cmn/random.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "graphics/dispmgr.h"
#include "graphics/primitives.h"
#include "graphics/display.h"
#include "graphics/rowpool.h"
#include "graphics/skeleton.h"
#include "graphics/windows.h"
#include "ingame/tokens.h"
#include "match/gameflow.h"
#include "match/gameloop.h"
#include "match/gamestats.h"
#include "match/lineup.h"
#include "match/match.h"
#include "match/matchhash.h"
#include "match/objects.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "cmn/window.h"
#include "frontend/matchup.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/window.h"
#include "mkdata/match_data_writer.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gameinfo.h"
#include "shell/gamemain.h"
#include "shell/resfile.h"
#include "shell/rfasync.h"
#include "sound/announcer.h"
#include "sound/cdmanager.h"
#include "sound/commentary_testseam.h"
#include "sound/driver.h"
#include "sound/streamplay.h"

namespace {

// Ticks in which some animated object had no head animation (there should
// be none): checked at the start of every tick's object update.
int32_t headlessticks = 0;
// The units each side has had on the ice (bit per unit) and the lowest
// energy any of its players reached, watched at the same moment.
int unitsplayed[2] = {0, 0};
int lowestenergy[2] = {4096, 4096};
void watchlines() {
  for (int side = 0; side < 2; ++side) {
    const TeamInGame& team = teamingame[side];
    if (team.unit >= 0 && team.unit < 8) unitsplayed[side] |= 1 << team.unit;
    for (int slot = 0; slot < 20; ++slot)
      if (team.energy[slot] < lowestenergy[side]) lowestenergy[side] = team.energy[slot];
  }
}
// The opening line-up: ticks in which some player stood in it and the
// fidgets started there (a head animation changing to one of them).
int32_t lineupticks = 0;
int32_t lineupfidgets = 0;
int32_t lastheads[12] = {};
void watchlineup() {
  bool standing = false;
  for (int n = 0; n < 12; ++n) {
    const ANIMSTAT* s = ANState(animchaincells[n]);
    const int32_t id = s ? s->animid : -1;
    if (AITopObjective(&gameobjects[n]) == kObjAnthem) {
      standing = true;
      const bool fidget = std::find(aianthemfidgets.begin(), aianthemfidgets.end(), id) != aianthemfidgets.end();
      if (fidget && id != lastheads[n]) ++lineupfidgets;
    }
    lastheads[n] = id;
  }
  if (standing) ++lineupticks;
}
// The tick budget: a match still running after this many game ticks is
// stopped (a flow waiting for a presentation that never ends, an overtime
// that cannot end) instead of hanging.
int64_t tickbudget = 0;
bool overbudget = false;
// --stop-after and --ticks: the match ends on purpose after this game tick
// (0: plays to its end).
int64_t stoptick = 0;
bool stoppedonpurpose = false;
void checkbudget() {
  if (stoptick > 0 && glticks >= stoptick && !stoppedonpurpose && !overbudget) {
    stoppedonpurpose = true;
    matchstate.abort = 1;
  }
  if (tickbudget > 0 && glticks > tickbudget && !overbudget && !stoppedonpurpose) {
    overbudget = true;
    matchstate.abort = 1;
  }
}

void checkheadsthenthink() {
  checkbudget();
  for (int n = 0; n < kNumAnimated; ++n) {
    if (!ANState(animchaincells[n])) {
      ++headlessticks;
      break;
    }
  }
  watchlines();
  watchlineup();
  AITeamThink();
}

// --save-at: the game is saved from the game flow's update of the first
// recorded tick at or after the asked match time.
int (*liveflow)() = nullptr;
int (*budgetedflow)() = nullptr;
int32_t saveclock = -1;
std::string savepath;
int saveresult = -1;  // -1 not yet, 0 failed, 1 saved
int flowthensave() {
  const int r = liveflow();
  if (saveresult < 0 && saveclock >= 0 && RPIsRecording() && !RPInPlayback() && ANGetClock() >= saveclock)
    saveresult = RPSaveFileAt(savepath.c_str(), 1, 100, "ZEBOR-MATCH") ? 1 : 0;
  return r;
}

// On the stepped clock the asynchronous reads (the announcer's clips, the
// period horn) are served by their own thread in real time: each tick's
// flow first lets that thread finish what it was given, so that every load
// arrives at the same tick on every run however busy the machine is. The
// wait is bounded (a read that never ends is not waited for forever); it
// decides nothing.
void settleasyncreads() {
  if (plat::clock_mode() != plat::ClockMode::stepped) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (asyncreading() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

int flowwithinbudget() {
  checkbudget();
  settleasyncreads();
  return budgetedflow();
}

// --resume: the file goes into the user directory under its number, where
// the match set-up looks for it.
bool place_saved_game(const std::string& file, db::GameInfo& block, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  uint8_t header[12] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
    why = "the saved game " + file + " cannot be read";
    return false;
  }
  const uint32_t number = getmle(header + 8, 4);
  if (number > 999) {
    why = "the saved game " + file + " has no valid number";
    return false;
  }
  char dir[260] = "";
  std::string host;
  if (RFBuildDirPath(dir, 2, 0) != 0 || !plat::translate_path(dir, host)) {
    why = "no user directory";
    return false;
  }
  char name[32];
  std::snprintf(name, sizeof name, "ZEBOR%03u.GAM", static_cast<unsigned>(number));
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  std::filesystem::copy_file(file, std::filesystem::path(host) / name,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    why = "the saved game cannot be copied into " + host;
    return false;
  }
  block.game.source = 1;
  block.game.savedGame = number;
  return true;
}

constexpr const char* kUsage =
    "usage: zebor-match [options]\n"
    "\n"
    "Plays one match headless and prints its result.\n"
    "\n"
    "  --data DIR, --home DIR  installed game directory (as zebor-mkdata --install made it)\n"
    "  --home-team N           home team number (0-127; with --data, the league's team in\n"
    "                          place of the exhibition settings' one)\n"
    "  --away-team N           away team number (0-127; as --home-team)\n"
    "  --arena N               the arena the match is played in (0-28; 28 the neutral one)\n"
    "                          instead of the home team's\n"
    "  --seed N                match random seed (0-4294967295, decimal or 0x hex)\n"
    "  --rules WORD            rules word (decimal or 0x hex)\n"
    "  --output FILE           file for the result\n"
    "  --mode N                the game block's mode (0 exhibition, 1 demo, 2 shootout, 3 season,\n"
    "                          4 playoffs, 5 tournament, 6 group league, 7 tournament pair)\n"
    "  --kind N                the game block's kind (0 outside leagues, 1 season, 2 and up a\n"
    "                          playoff round: in a league mode the overtime repeats until a goal)\n"
    "  --hash                  add hashes of the final records (stored blocks, statistics,\n"
    "                          event log) to the result\n"
    "  --tick-budget N         stop a match still running after N game ticks with a message and\n"
    "                          exit code 1 (default: ten times the ticks of regulation time)\n"
    "  --skate-test            instead of a match, skate one player through the steering\n"
    "                          harness's targets and print each one's motion kinds and ticks\n"
    "  --shots N               instead of a match, shoot N shots (1-100000) from the seed at\n"
    "                          a computer goalie at each skill level and print the saves,\n"
    "                          goals and misses\n"
    "  --audio FILE            the match's sound mix, written as a WAV file\n"
    "  --commentary            play the match with its sound system running and list the music\n"
    "                          manager's organ requests, mode requests and tunes started, and\n"
    "                          each sentence the arena announcer starts with the game clock (as\n"
    "                          text from the installed game's speech-clips.txt, else by clip),\n"
    "                          and each phrase of the play-by-play commentary (as text from\n"
    "                          commentary-samples.txt, else by sample offset)\n"
    "  --commentary-log FILE   with --commentary: write the commentary's whole log to FILE (each\n"
    "                          report, event posted, phrase said with the tick its event was\n"
    "                          posted and the tick it was said, sample queued and streamed),\n"
    "                          then the stream's log of the files it played\n"
    "  --pbp-volume N          with --commentary: the match's \"PBP Volume\" (0-100, default 100)\n"
    "  --organ-volume N        with --commentary: the match's \"Organ Volume\" (0-100, default the\n"
    "                          settings' default, 100; 0 plays no organ tune)\n"
    "  --save-at SECONDS FILE  save the game to FILE at the first recorded tick from SECONDS of\n"
    "                          match time on (the match then plays on to its end)\n"
    "  --resume FILE           resume the game saved in FILE (same teams, seed and rules); the file\n"
    "                          is copied into the game's user directory under its saved number\n"
    "  --frames DIR            draw the match and write the 8-bit frames with their overlays\n"
    "                          to DIR as TGA (frameNNNNNN.tga); drawing never changes the match\n"
    "  --every N               with --frames: every N-th frame only (default 1)\n"
    "  --shot NAME[,NAME...]   with --frames: the main view's camera shot (broadcast,\n"
    "                          behind-minus-net, behind-plus-net, bench-low, glass-plus-x,\n"
    "                          rafters, inset, scoreboard), camera (the cameras the game\n"
    "                          drives, the default), or cam2 ... cam9\n"
    "                          (that game camera mode on the puck), or \"all\" for every\n"
    "                          one; with several, the first is drawn every frame and each\n"
    "                          written frame is drawn again from every shot of the list\n"
    "                          (frameNNNNNN-SHOT.tga)\n"
    "  --ticks T[,T...]        with --frames: instead of every N-th frame, the frame drawn\n"
    "                          when game tick T is reached, for each T (tickTTTTTT-SHOT.tga);\n"
    "                          the match stops after the last; beside each image a text\n"
    "                          (.txt) gives the score and period, the sides' uniform colours, the\n"
    "                          players' screen boxes and the goal lamps, and the scoreboard's\n"
    "                          score window is written once per tick (tickTTTTTT-scorewindow.tga)\n"
    "  --present               with --frames and --ticks: present every frame to a headless\n"
    "                          640 x 480 16-bit display, as the game presents it, and write\n"
    "                          what the display shows once per tick (tickTTTTTT-presented.tga,\n"
    "                          24-bit)\n"
    "  --stop-after T          end the match after game tick T and print its result as it\n"
    "                          stands then (exit code 0)\n"
    "  --window                play the match in a window on the real clock, drawn every\n"
    "                          frame (needs a display; not with --frames, --audio or\n"
    "                          --commentary)\n"
    "  --help                  this text\n"
    "\n"
    "Options take their value as the next argument or after '=' (--seed=7).\n";

constexpr uint32_t kMaxTeam = 127;  // team numbers are 7 bits

struct MatchOptions {
  std::string data_dir;
  uint32_t home_team = 0;
  uint32_t away_team = 1;
  bool teams_given = false;  // --home-team or --away-team on the command line
  uint32_t seed = 1;
  std::optional<uint32_t> rules;
  std::string output;
  bool skate_test = false;
  uint32_t shots = 0;  // the shot harness's shots per skill level (0: play a match)
  std::string audio;
  bool commentary = false;  // list the music manager's events and the announcer's sentences
  std::string commentary_log;  // the commentary's whole log written here
  uint32_t pbp_volume = 100;   // "PBP Volume" of the match
  std::optional<uint32_t> organ_volume;  // "Organ Volume" of the match (unset: the settings' default)
  std::optional<uint32_t> save_at;  // seconds of match time
  std::string save_file;
  std::string resume_file;
  std::string frames_dir;  // drawn frames written here as TGA
  uint32_t every = 1;      // every N-th frame
  std::vector<std::string> shots_list;  // the camera shots written (first: drawn every frame)
  std::vector<uint32_t> ticks;  // game ticks whose frames are written (instead of --every)
  std::optional<uint32_t> stop_after;  // game tick after which the match ends
  std::optional<uint32_t> arena;  // the arena instead of the home team's
  std::optional<uint32_t> mode;  // the game block's mode
  std::optional<uint32_t> kind;  // the game block's kind
  bool hash = false;             // print the final records' hashes
  bool window = false;           // played in a window on the real clock
  bool present = false;          // frames presented to a headless 16-bit display
  std::optional<uint32_t> tick_budget;
};

// A 32-bit number, decimal or with a 0x prefix hex; nothing else allowed.
std::optional<uint32_t> parse_u32(std::string_view s) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return std::nullopt;
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A comma list of camera shots ("all": every shot of the table); false for
// an empty entry or one that names no shot.
bool parse_shots(std::string_view s, std::vector<std::string>& out) {
  out.clear();
  if (s == "all") {
    for (int32_t n = 0; n < CAMShotCount(); ++n) out.emplace_back(CAMShotName(n));
    return true;
  }
  while (true) {
    const size_t comma = s.find(',');
    const std::string one(s.substr(0, comma));
    if (one.empty() || CAMFindShot(one.c_str()) < 0) return false;
    out.push_back(one);
    if (comma == std::string_view::npos) return true;
    s.remove_prefix(comma + 1);
  }
}

// A comma list of rising game ticks, each 1-2147483647, at most 64.
bool parse_ticks(std::string_view s, std::vector<uint32_t>& out) {
  out.clear();
  while (true) {
    const size_t comma = s.find(',');
    const std::optional<uint32_t> n = parse_u32(s.substr(0, comma));
    if (!n || *n == 0 || *n > 0x7FFFFFFF || (!out.empty() && *n <= out.back()) || out.size() >= 64) return false;
    out.push_back(*n);
    if (comma == std::string_view::npos) return true;
    s.remove_prefix(comma + 1);
  }
}

// A path option as an absolute path, relative ones taken from the working
// directory at start-up.
std::string absolute_path(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.lexically_normal().string();
}

int bad(const std::string& why) {
  std::fprintf(stderr, "zebor-match: %s (see zebor-match --help)\n", why.c_str());
  return 2;
}

// Fills opt from the arguments; 0 when all were good, else the exit code.
int parse_options(int argc, char** argv, MatchOptions& opt, bool& help) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return 0;
    }
    if (arg.substr(0, 2) != "--") return bad("unexpected argument '" + std::string(arg) + "'");
    if (arg == "--skate-test") {
      opt.skate_test = true;
      continue;
    }
    if (arg == "--commentary") {
      opt.commentary = true;
      continue;
    }
    if (arg == "--hash") {
      opt.hash = true;
      continue;
    }
    if (arg == "--window") {
      opt.window = true;
      continue;
    }
    if (arg == "--present") {
      opt.present = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const bool known = name == "--data" || name == "--home" || name == "--home-team" || name == "--away-team" ||
                       name == "--seed" || name == "--rules" || name == "--output" || name == "--audio" ||
                       name == "--shots" || name == "--save-at" || name == "--resume" || name == "--frames" ||
                       name == "--every" || name == "--shot" || name == "--mode" || name == "--kind" ||
                       name == "--tick-budget" || name == "--commentary-log" || name == "--pbp-volume" ||
                       name == "--organ-volume" ||
                       name == "--ticks" || name == "--stop-after" || name == "--arena";
    if (!known) return bad("unknown option '" + std::string(name) + "'");
    if (!value) {
      if (i + 1 >= argc) return bad("option " + std::string(name) + " needs a value");
      value = argv[++i];
    }
    const std::string v(*value);
    if (name == "--data" || name == "--home") {
      std::error_code ec;
      if (v.empty() || !std::filesystem::is_directory(v, ec)) return bad("no such directory '" + v + "'");
      // Made absolute once here: the file roots and the database directories
      // are both set from it and must not each resolve a relative path again.
      opt.data_dir = absolute_path(v);
    } else if (name == "--home-team" || name == "--away-team") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n > kMaxTeam) return bad("bad team number '" + v + "' for " + std::string(name) + " (0-127)");
      (name == "--home-team" ? opt.home_team : opt.away_team) = *n;
      opt.teams_given = true;
    } else if (name == "--seed") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n) return bad("bad seed '" + v + "' (a 32-bit number)");
      opt.seed = *n;
    } else if (name == "--rules") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n) return bad("bad rules word '" + v + "' (a 32-bit number)");
      opt.rules = *n;
    } else if (name == "--arena") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n > 28) return bad("bad arena '" + v + "' (0-28)");
      opt.arena = *n;
    } else if (name == "--mode") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n > 7) return bad("bad mode '" + v + "' (0-7)");
      opt.mode = *n;
    } else if (name == "--kind") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n > 255) return bad("bad game kind '" + v + "' (0-255)");
      opt.kind = *n;
    } else if (name == "--tick-budget") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n == 0 || *n > 0x7FFFFFFF) return bad("bad tick budget '" + v + "' (1-2147483647)");
      opt.tick_budget = *n;
    } else if (name == "--shots") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n == 0 || *n > 100000) return bad("bad shot count '" + v + "' (1-100000)");
      opt.shots = *n;
    } else if (name == "--save-at") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n > 100000) return bad("bad save time '" + v + "' (seconds, 0-100000)");
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) return bad("--save-at needs a file after the seconds");
      opt.save_at = *n;
      opt.save_file = absolute_path(argv[++i]);
    } else if (name == "--resume") {
      std::error_code ec;
      if (v.empty() || !std::filesystem::is_regular_file(v, ec)) return bad("no saved game '" + v + "'");
      opt.resume_file = absolute_path(v);
    } else if (name == "--frames") {
      if (v.empty()) return bad("empty frames directory");
      opt.frames_dir = absolute_path(v);
    } else if (name == "--every") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n == 0 || *n > 1000000) return bad("bad frame interval '" + v + "' (1-1000000)");
      opt.every = *n;
    } else if (name == "--shot") {
      if (!parse_shots(v, opt.shots_list)) return bad("no camera shot '" + v + "'");
    } else if (name == "--ticks") {
      if (!parse_ticks(v, opt.ticks)) return bad("bad tick list '" + v + "' (rising game ticks, 1-2147483647)");
    } else if (name == "--stop-after") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n == 0 || *n > 0x7FFFFFFF) return bad("bad stop tick '" + v + "' (1-2147483647)");
      opt.stop_after = *n;
    } else if (name == "--pbp-volume") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n > 100) return bad("bad commentary volume '" + v + "' (0-100)");
      opt.pbp_volume = *n;
    } else if (name == "--organ-volume") {
      std::optional<uint32_t> n = parse_u32(v);
      if (!n || *n > 100) return bad("bad organ volume '" + v + "' (0-100)");
      opt.organ_volume = *n;
    } else if (name == "--commentary-log") {
      if (v.empty()) return bad("empty commentary log file name");
      opt.commentary_log = absolute_path(v);
    } else if (name == "--audio") {
      if (v.empty()) return bad("empty audio file name");
      opt.audio = absolute_path(v);
    } else {
      if (v.empty()) return bad("empty output file name");
      opt.output = absolute_path(v);
    }
  }
  if ((!opt.commentary_log.empty() || opt.pbp_volume != 100 || opt.organ_volume) && !opt.commentary)
    return bad("--commentary-log, --pbp-volume and --organ-volume need --commentary");
  if ((!opt.ticks.empty() || !opt.shots_list.empty()) && opt.frames_dir.empty())
    return bad("--shot and --ticks need --frames");
  if (opt.present && opt.ticks.empty()) return bad("--present needs --frames and --ticks");
  if (opt.window && (!opt.frames_dir.empty() || !opt.audio.empty() || opt.commentary))
    return bad("--window is not taken with --frames, --audio or --commentary");
  return 0;
}

// The game block from the installed game's league database: the teams and
// rules of its exhibition settings. False (with a message) when there is
// none to read.
bool construct_from_database(const MatchOptions& opt, db::GameInfo& block, std::string& why) {
  const std::filesystem::path home(opt.data_dir);
  // The game's files are reached only inside its own two directories.
  if (!plat::files_use_install((home / "game").string(), (home / "cd").string())) {
    why = "the game directories in " + home.string() + " cannot be used";
    return false;
  }
  LINEUPInstallLeagueOps();
  DB_setDirectories((home / "game").string(), (home / "cd").string());
  if (DB_init() != 0) {
    why = "no league database could be read from " + (home / "game").string();
    return false;
  }
  // Teams asked for on the command line replace the exhibition settings'
  // two for this game only: the settings are read into a record the game
  // construction takes in place of the stored one, and nothing is written.
  db::ExhibSettings chosen{};
  db::ExhibSettings* const cached = g_dbCaches.exhib;
  if (opt.teams_given) {
    if (DB_readExhibSettings(&chosen) != DB_OK) {
      DB_shutdown();
      why = "the league database in " + (home / "game").string() + " has no exhibition settings";
      return false;
    }
    chosen.homeTeam = static_cast<uint8_t>(opt.home_team);
    chosen.awayTeam = static_cast<uint8_t>(opt.away_team);
    g_dbCaches.exhib = &chosen;
  }
  db::GameInfo* built = DB_constructGame(&block);
  g_dbCaches.exhib = cached;
  DB_shutdown();
  if (!built) {
    why = "the league database in " + (home / "game").string() + " could not build a game" +
          (opt.teams_given ? " of teams " + std::to_string(opt.home_team) + " and " + std::to_string(opt.away_team)
                           : std::string());
    return false;
  }
  // A league mode plays its scheduled game, whatever the exhibition teams.
  if (opt.teams_given && (block.game.homeTeam != opt.home_team || block.game.awayTeam != opt.away_team)) {
    why = "the league's current mode plays its scheduled game: --home-team and --away-team cannot be used";
    return false;
  }
  return true;
}

// The graphics detail switches as a fresh install's settings hold them, so
// the frames show what a new player sees (the rest of the record is set by
// the options that need it).
void use_default_details() {
  Settings defaults;
  CFGSetDefaults(defaults);
  for (int32_t Settings::*f : {&Settings::crowd_gfx, &Settings::ice_logos, &Settings::reflections,
                               &Settings::ice_texture, &Settings::board_ads, &Settings::glass, &Settings::names,
                               &Settings::shadows, &Settings::benches, &Settings::player_detail})
    gSettings.*f = defaults.*f;
}

// The resource-file table finds the installed game's files: drives C (the
// game part) and D (the CD part) as files_use_install mapped them, the
// directories laid out as the installer lays them.
void use_installed_files() {
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "C:\\");
  std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "D:\\");
  gSettings.install_type = 1;
  for (DirEntry& d : gRFDirs) d.on_hard_disk = RFAlwaysOnHardDisk(d.index) ? 1 : 0;
}

// Without an installed game: the animation data and the arena generated
// into a scratch game directory (removed when the program ends).
class GeneratedAnimations {
 public:
  ~GeneratedAnimations() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool make(std::string& why) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zebor-match-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      why = "no scratch directory for the animation data";
      return false;
    }
    dir_ = tmpl;
    if (!mkdata::write_match_data(dir_ / "GAMEDATA", mkdata::kMatchDataArena, why)) return false;
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", dir_.c_str());
    gSettings.install_type = 0;
    RFSetupRoots();
    return true;
  }

 private:
  std::filesystem::path dir_;
};

// Loads the player skeleton and the banks the way the match set-up will, and
// frees them again: false with the loader's reason when they would fail.
bool check_animations(std::string& why) {
  Skeleton* skeleton = RFSetBigByNameChecked("PLYRCOMN.VIV") ? loadskeleton("player", MEM_VMM) : nullptr;
  setbigfile(nullptr);
  const bool good = ANLLoadInstalled(skeleton) != 0;
  if (!good) why = ANLLoadError();
  ANLFreeBanks();
  freeskeleton(skeleton);
  return good;
}

// The steering harness instead of a match: the banks loaded as the match
// loads them, one skater skating the harness's script. 0 when he reached
// every target, 1 otherwise.
int write_result(const MatchOptions& opt, const std::string& text);
int skate_test(const MatchOptions& opt) {
  MatchResetAll();
  Skeleton* skeleton = RFSetBigByNameChecked("PLYRCOMN.VIV") ? loadskeleton("player", MEM_VMM) : nullptr;
  setbigfile(nullptr);
  if (ANLLoadInstalled(skeleton) == 0) {
    std::fprintf(stderr, "zebor-match: %s; no skating was done.\n", ANLLoadError());
    freeskeleton(skeleton);
    return 1;
  }
  ANInit(62, MEM_VMM);
  ANSetClock(0);
  LUInitObjects();
  GameObject* skater = SkateTestPlace();
  AISetObjective(skater, kObjNearest);
  const std::vector<SkateLegResult> results = SkateTestRun(skater, SkateTestScript());
  MatchResetAll();
  freeskeleton(skeleton);
  bool all = true;
  for (const SkateLegResult& r : results) all = all && r.reached && r.finite && r.topspeed <= r.speedcap;
  const int rc = write_result(opt, "steering harness: one skater, " + std::to_string(results.size()) +
                                       " targets\n" + SkateTestReport(results));
  return rc != 0 ? rc : (all ? 0 : 1);
}

// The shot harness instead of a match: the same shots from the seed at a
// computer goalie of skill levels 0, 1 and 2.
int shot_test(const MatchOptions& opt) {
  MatchResetAll();
  Skeleton* skeleton = RFSetBigByNameChecked("PLYRCOMN.VIV") ? loadskeleton("player", MEM_VMM) : nullptr;
  setbigfile(nullptr);
  if (ANLLoadInstalled(skeleton) == 0) {
    std::fprintf(stderr, "zebor-match: %s; no shots were taken.\n", ANLLoadError());
    freeskeleton(skeleton);
    return 1;
  }
  ANInit(62, MEM_VMM);
  ANSetClock(0);
  LUInitObjects();
  const std::vector<GKShot> shots = GKShotList(static_cast<int32_t>(opt.shots), opt.seed);
  GameObject* goalie = GKShotPlace();
  std::vector<GKShotTally> tallies;
  for (int32_t skill = 0; skill <= 2; ++skill) tallies.push_back(GKShotRun(goalie, shots, skill, opt.seed));
  MatchResetAll();
  freeskeleton(skeleton);
  return write_result(opt, "shot harness: " + std::to_string(opt.shots) + " shots a skill level, seed " +
                               std::to_string(opt.seed) + "\n" + GKShotReport(tallies));
}

int write_result(const MatchOptions& opt, const std::string& text) {
  if (opt.output.empty()) {
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  std::FILE* f = std::fopen(opt.output.c_str(), "w");
  if (!f || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0) {
    std::fprintf(stderr, "zebor-match: cannot write %s\n", opt.output.c_str());
    return 1;
  }
  return 0;
}

// --audio: the sound system open on a headless window with the capture
// device, so that the match's mix is kept. False (with a message) when it
// could not be opened.
bool start_audio_capture() {
  plat::backend_force(plat::Backend::headless);
  if (initwindow(640, 480, 0) == 0) {
    std::fprintf(stderr, "zebor-match: no headless window for the sound device\n");
    return false;
  }
  plat::audio_select(plat::AudioBackend::capture);
  if (const int32_t rc = sndinit(-1, -1); rc != 0) {
    std::fprintf(stderr, "zebor-match: the sound system did not open (%d)\n", static_cast<int>(rc));
    closemainwindow();
    return false;
  }
  // The sound system reads its clips asynchronously, as in the game (the
  // announcer's sentences, the period horn).
  if (RFAsyncInit(kMainAsyncSlots) == 0) {
    std::fprintf(stderr, "zebor-match: the asynchronous reads did not start\n");
    sndexit();
    closemainwindow();
    return false;
  }
  return true;
}

// Closes the sound system and writes what the device captured as a WAV
// (nothing is written for an empty path).
bool finish_audio_capture(const std::string& path) {
  const int32_t layout = plat::audio_open_layout();
  const int32_t rate = plat::audio_open_rate();
  RFAsyncShutdown();
  const int32_t rc = sndexit();
  closemainwindow();
  if (rc != 0) {
    std::fprintf(stderr, "zebor-match: the sound system did not close (%d)\n", static_cast<int>(rc));
    return false;
  }
  if (path.empty()) return true;
  if (!plat::audio_write_wav(path, layout, rate, plat::audio_captured())) {
    std::fprintf(stderr, "zebor-match: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Roster slots 18 and 19 are the goalies.
constexpr int kFirstGoalieSlot = 18;

std::string slotname(uint8_t s) { return s == 255 ? std::string("-") : std::to_string(s); }

// The shots on goal of each side, in all and by period (the fourth column
// all overtime), the saves of each goalie who faced a shot, the passes,
// power plays, then one line per goal and per penalty of the game event
// log. A goal: period, clock left, side, scorer's and assisting roster
// slots ("-" none) and strength (pp power play, sh short-handed, en empty
// net). A penalty: period, clock left, side, roster slot, type and its
// duration class and flags as logged.
std::string goalsandshots(const GameStatsPart& stats) {
  char line[400];
  const TeamGameStats& h = stats.teams[0];
  const TeamGameStats& a = stats.teams[1];
  std::snprintf(line, sizeof line, "shots on goal %d - %d\n", static_cast<int>(h.shots), static_cast<int>(a.shots));
  std::string out = line;
  std::snprintf(line, sizeof line, "shots by period home %d %d %d %d away %d %d %d %d\n", h.shotsbyperiod[0],
                h.shotsbyperiod[1], h.shotsbyperiod[2], h.shotsbyperiod[3], a.shotsbyperiod[0],
                a.shotsbyperiod[1], a.shotsbyperiod[2], a.shotsbyperiod[3]);
  out += line;
  // Saves: the other side's shots on goal that were not goals.
  std::snprintf(line, sizeof line,
                "saves %d - %d\npasses completed %d of %d - %d of %d\npower plays %d - %d\n"
                "power-play goals %d - %d, short-handed goals %d - %d, power-play seconds %d - %d\n",
                a.shots - h.goalsagainst, h.shots - a.goalsagainst, static_cast<int>(h.passescompleted),
                static_cast<int>(h.passattempts), static_cast<int>(a.passescompleted),
                static_cast<int>(a.passattempts), static_cast<int>(h.ppopps), static_cast<int>(a.ppopps),
                static_cast<int>(h.ppgoalsfor), static_cast<int>(a.ppgoalsfor), static_cast<int>(h.shgoalsfor),
                static_cast<int>(a.shgoalsfor), static_cast<int>(h.ppseconds), static_cast<int>(a.ppseconds));
  out += line;
  for (int side = 0; side < 2; ++side) {
    for (int slot = kFirstGoalieSlot; slot < 20; ++slot) {
      const PlayerGameStats& g = stats.players[side][slot];
      if (g.shotsagainst <= 0 && g.seconds <= 0) continue;
      std::snprintf(line, sizeof line, "goalie %s %d saves %d of %d, %d seconds\n", side ? "away" : "home", slot,
                    g.shotsagainst - g.goalsagainst, static_cast<int>(g.shotsagainst), static_cast<int>(g.seconds));
      out += line;
    }
  }
  const int count = std::clamp<int>(stats.eventlog.count, 0, kEventLogCapacity);
  for (int i = 0; i < count; ++i) {
    const GameEvent& e = stats.eventlog.events[i];
    if (e.kind == kEventPenalty) {
      std::snprintf(line, sizeof line, "penalty period %d %d:%02d %s player %d type %d class 0x%02x flags 0x%02x\n",
                    e.period + 1, e.minutes, e.seconds, e.who.side ? "away" : "home", e.who.player,
                    (e.code & 0x1F) + 12, e.code & 0xE0, e.pflags);
      out += line;
      continue;
    }
    if ((e.kind & 0xE0) != kEventGoal) continue;
    std::string strength;
    if (e.kind & kGoalPowerPlay) strength += " pp";
    if (e.kind & kGoalShortHanded) strength += " sh";
    if (e.kind & kGoalEmptyNet) strength += " en";
    std::snprintf(line, sizeof line, "goal period %d %d:%02d %s scorer %s assists %s %s%s\n", e.period + 1,
                  e.minutes, e.seconds, e.who.side ? "away" : "home", slotname(e.who.player).c_str(),
                  slotname(e.assist1).c_str(), slotname(e.assist2).c_str(), strength.c_str());
    out += line;
  }
  return out;
}

// Each side's players who were on the ice: roster slot and seconds there,
// goals and assists.
std::string timeonice(const GameStatsPart& stats) {
  std::string out;
  for (int side = 0; side < 2; ++side) {
    out += side ? "time on ice away" : "time on ice home";
    for (int slot = 0; slot < 20; ++slot) {
      const PlayerGameStats& p = stats.players[side][slot];
      if (p.seconds <= 0) continue;
      out += " " + std::to_string(slot) + ":" + std::to_string(p.seconds);
      if (slot < kFirstGoalieSlot && (p.skater.goals || p.skater.assists))
        out += "(" + std::to_string(p.skater.goals) + "g" + std::to_string(p.skater.assists) + "a)";
    }
    out += "\n";
  }
  return out;
}

// The score's qualifier: how many overtime periods were played and whether
// the game ended tied.
std::string scorenote() {
  std::string note;
  const int overtimes = matchstate.period - 2;
  if (overtimes == 1) note += " after overtime";
  else if (overtimes > 1) note += " after " + std::to_string(overtimes) + " overtimes";
  if (teamingame[0].score == teamingame[1].score) note += " tie";
  return note;
}

// Regulation's game ticks: three periods of the rules' length at 30 ticks
// a game second.
int64_t regulationticks(uint32_t rules) {
  const int code = RulesPeriodLengthCode(rules);
  const int64_t seconds = code == 0 ? 300 : code == 1 ? 600 : 1200;
  return 3 * seconds * 30;
}

// Every statistics card written during the match, one line each: the flow's
// face-off presentation count, the card's subject (255 a team, -1 an event
// card), its kind and its words.
std::string shownTokens;

void recordtoken(const StatToken& slot, int subject) {
  const int kind = slot.words[0];
  const int words = kind >= 0 && kind < kSTKinds ? kSTWordCount[kind] : 1;
  std::string line = "token presentation " + std::to_string(gfvars.faceoffcount) + " subject " +
                     std::to_string(subject) + " kind " + std::to_string(kind) + " words";
  for (int i = 1; i < words; ++i) line += " " + std::to_string(slot.words[i]);
  shownTokens += line + "\n";
}

// The three stars (side, roster slot, category mask) chosen at the end.
std::string threestars(const GameStatsPart& stats) {
  STThreeStars();
  std::string out = "three stars";
  for (int n = 0; n < 3; ++n) {
    const uint8_t b = stats.threestars[n];
    out += std::string(n ? "," : "") + " " + (b >> 5 ? "away" : "home") + " " + std::to_string(b & 31) +
           " mask " + std::to_string(STStarMask(n));
  }
  return out + "\n";
}

// Whether the sound capture or the frames opened the headless window.
bool soundwindow = false;
bool frameswindow = false;
bool presenting = false;  // --present: the frames go to the headless display

// --frames: the main view written after every N-th presented frame, or
// after the frames at the asked game ticks (--ticks), from every shot asked.
std::string framesdir;
uint32_t frameevery = 1;
bool framewritefailed = false;
int32_t frameswritten = 0;
std::vector<std::string> frameshots;  // empty: the view's own camera only
std::vector<uint32_t> frameticks;
size_t nexttick = 0;  // the next entry of frameticks to write

// The screen as a player sees it: the view with the heads-up overlays
// laid over it, composed every presented frame (overlay pixels are
// composed once after each change, so every frame goes through it).
WIND* screencapture = nullptr;

void composeframe() {
  if (screencapture == nullptr) {
    screencapture = createwindowsimple(640, 480, 8, 0x300);
    if (screencapture == nullptr) return;
    WindowState state;
    savewindowstate(&state);
    if (setwindow(screencapture)) clearwindow(displaymanager.bordercolour);
    restorewindowstate(&state);
  }
  DMComposeInto(screencapture);
}

// The composed screen written as NAME in the frames directory.
void savecomposed(const char* name) {
  const std::string path = (std::filesystem::path(framesdir) / name).string();
  int32_t written = -1;
  if (screencapture != nullptr && setwindow(screencapture)) {
    written = savescreen(path.c_str());
    releasewindow();
  }
  closefilehandles();
  if (written <= 0) {
    std::fprintf(stderr, "zebor-match: cannot write %s\n", path.c_str());
    framewritefailed = true;
    return;
  }
  ++frameswritten;
}

// What the frame shows beside its pixels, as LEAD.txt: the score, each
// side's uniform colours (jersey, trim), and the screen box of every player
// model standing wholly in front of the camera (the box about his feet and
// head, from the view just drawn).
void savefacts(const char* name) {
  std::string text = "score " + std::to_string(teamingame[0].score) + " " + std::to_string(teamingame[1].score) + "\n";
  char line[128];
  std::snprintf(line, sizeof line, "period %d\n", static_cast<int>(matchstate.period));
  text += line;
  std::snprintf(line, sizeof line, "arena %d\n", pggame != nullptr ? static_cast<int>(pggame->game.arena) : -1);
  text += line;
  for (int32_t side = 0; side < 2; ++side) {
    int32_t value = -1;
    const bool shown = ARENATeamFlag(side, &value) != nullptr;
    std::snprintf(line, sizeof line, "flag %d %d %s\n", static_cast<int>(side), static_cast<int>(ARENATeamValue(side)),
                  shown ? "loaded" : "none");
    text += line;
  }
  // The goal lamps: each end's lamp lit or out and the screen point its
  // picture hangs from ("hidden" behind the camera or without the point);
  // the timer tick of the frame and, while a lamp is lit, the tick it was
  // lit at.
  std::snprintf(line, sizeof line, "timer %d\n", static_cast<int>(scene.lastframe));
  text += line;
  for (int32_t end = 0; end < 2; ++end) {
    const bool lit = ARENAGoalLightLit(end == 1 ? 0 : 1) != 0;
    float p[3];
    int32_t screen[2] = {};
    if (arenapoint(arena.rlite[end], p) && RMPointInFront(p, nullptr, screen) == 1)
      std::snprintf(line, sizeof line, "goallamp %d %s at %d %d\n", static_cast<int>(end), lit ? "lit" : "out",
                    static_cast<int>(screen[0]), static_cast<int>(screen[1]));
    else
      std::snprintf(line, sizeof line, "goallamp %d %s hidden\n", static_cast<int>(end), lit ? "lit" : "out");
    text += line;
  }
  if (ARENAGoalLightStart() >= 0) {
    std::snprintf(line, sizeof line, "lamplit side %d tick %d\n", ARENAGoalLightLit(1) ? 1 : 0,
                  static_cast<int>(ARENAGoalLightStart()));
    text += line;
  }
  for (int32_t side = 0; side < 3; ++side) {
    std::snprintf(line, sizeof line, "uniform %d %06x %06x\n", static_cast<int>(side),
                  static_cast<unsigned>(PMUniformRGB(side, 0)), static_cast<unsigned>(PMUniformRGB(side, 1)));
    text += line;
  }
  for (int32_t n = 0; n < kNumAnimated; ++n) {
    const PlayerModel* m = PMModel(n);
    if (m == nullptr) continue;
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    bool infront = true;
    for (int32_t corner = 0; corner < 8 && infront; ++corner) {
      const float p[3] = {m->position[0] + ((corner & 1) ? 40.0f : -40.0f), m->position[1] + ((corner & 2) ? 190.0f : 0.0f),
                          m->position[2] + ((corner & 4) ? 40.0f : -40.0f)};
      int32_t screen[2] = {};
      infront = RMPointInFront(p, nullptr, screen) == 1;
      x0 = std::min(x0, screen[0]);
      x1 = std::max(x1, screen[0]);
      y0 = std::min(y0, screen[1]);
      y1 = std::max(y1, screen[1]);
    }
    if (!infront) continue;
    std::snprintf(line, sizeof line, "model %d side %d box %d %d %d %d\n", static_cast<int>(n),
                  static_cast<int>(m->side), static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                  static_cast<int>(y1));
    text += line;
  }
  const std::string path = (std::filesystem::path(framesdir) / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "zebor-match: cannot write %s\n", path.c_str());
    framewritefailed = true;
  }
}

// The scoreboard's score window (the face the board's model shows, with
// the numbers drawn into it) as LEAD-scorewindow.tga; nothing when the
// arena has no board.
void savescorewindow(const char* lead) {
  if (scoreboard.facewindow == nullptr) return;
  char name[96];
  std::snprintf(name, sizeof name, "%s-scorewindow.tga", lead);
  const std::string path = (std::filesystem::path(framesdir) / name).string();
  int32_t written = -1;
  WindowState state;
  savewindowstate(&state);
  if (setwindow(scoreboard.facewindow)) {
    written = savescreen(path.c_str());
    releasewindow();
  }
  restorewindowstate(&state);
  closefilehandles();
  if (written <= 0) {
    std::fprintf(stderr, "zebor-match: cannot write %s\n", path.c_str());
    framewritefailed = true;
  }
}

// The frame the display shows after the last presentation, as
// LEAD-presented.tga: the 16-bit screen widened to 24 bits (each 5- or
// 6-bit channel with its top bits repeated below it).
void savepresented(const char* lead) {
  const plat::PresentedFrame f = plat::display_presented();
  const std::vector<uint32_t> rgb = plat::display_presented_rgb();
  char name[96];
  std::snprintf(name, sizeof name, "%s-presented.tga", lead);
  const std::string path = (std::filesystem::path(framesdir) / name).string();
  const size_t count = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
  bool good = f.count > 0 && f.width > 0 && f.height > 0 && rgb.size() == count;
  if (good) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // true colour
    out[12] = static_cast<uint8_t>(f.width & 0xFF);
    out[13] = static_cast<uint8_t>(f.width >> 8);
    out[14] = static_cast<uint8_t>(f.height & 0xFF);
    out[15] = static_cast<uint8_t>(f.height >> 8);
    out[16] = 24;
    out[17] = 0x20;  // rows from the top
    out.reserve(18 + 3 * count);
    for (const uint32_t c : rgb) {
      out.push_back(static_cast<uint8_t>(c & 0xFF));
      out.push_back(static_cast<uint8_t>(c >> 8 & 0xFF));
      out.push_back(static_cast<uint8_t>(c >> 16 & 0xFF));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    good = static_cast<bool>(file);
  }
  if (!good) {
    std::fprintf(stderr, "zebor-match: cannot write %s\n", path.c_str());
    framewritefailed = true;
  }
}

// The frame just presented, written as LEAD.tga, or, with several shots,
// once from every shot as LEAD-SHOT.tga: the scene is drawn again at the
// same timer tick (no time passes for the cameras or the particles) from
// each shot, the first last, so that the next frames go on from it.
void writeshots(const char* lead) {
  char name[96];
  if (!frameticks.empty()) savescorewindow(lead);
  if (presenting) savepresented(lead);
  if (frameshots.size() <= 1) {
    std::snprintf(name, sizeof name, "%s.tga", lead);
    savecomposed(name);
    std::snprintf(name, sizeof name, "%s.txt", lead);
    if (!frameticks.empty()) savefacts(name);
    return;
  }
  for (size_t n = 0; n < frameshots.size() && !framewritefailed; ++n) {
    if (n > 0) {
      CAMSetShot(0, CAMFindShot(frameshots[n].c_str()));
      SCNDrawFrame(scene.lastframe);
      composeframe();
    }
    std::snprintf(name, sizeof name, "%s-%s.tga", lead, frameshots[n].c_str());
    savecomposed(name);
    std::snprintf(name, sizeof name, "%s-%s.txt", lead, frameshots[n].c_str());
    if (!frameticks.empty()) savefacts(name);
  }
  CAMSetShot(0, CAMFindShot(frameshots[0].c_str()));
  SCNDrawFrame(scene.lastframe);
  composeframe();
}

void writeframe(int32_t frame) {
  if (framewritefailed) return;
  composeframe();
  char lead[32];
  if (!frameticks.empty()) {
    if (nexttick >= frameticks.size() || glticks < static_cast<int32_t>(frameticks[nexttick])) return;
    std::snprintf(lead, sizeof lead, "tick%06u", static_cast<unsigned>(frameticks[nexttick]));
    // Ticks the frame loop stepped over in one frame are written once.
    while (nexttick < frameticks.size() && glticks >= static_cast<int32_t>(frameticks[nexttick])) ++nexttick;
    writeshots(lead);
    return;
  }
  if (static_cast<uint32_t>(frame) % frameevery != 0) return;
  std::snprintf(lead, sizeof lead, "frame%06d", static_cast<int>(frame));
  writeshots(lead);
}

// Frames are drawn into the view window; the presentation's generator
// starts from the match seed so that the same run draws the same frames.
bool start_frames(const MatchOptions& opt) {
  std::error_code ec;
  std::filesystem::create_directories(opt.frames_dir, ec);
  if (ec) {
    std::fprintf(stderr, "zebor-match: cannot make %s\n", opt.frames_dir.c_str());
    return false;
  }
  plat::files_add_root(opt.frames_dir);
  // --present: the frames are presented as the game presents them, the
  // 8-bit view and its overlays shown on a headless display in 640 x 480
  // 16-bit mode (the sound capture may have opened the window already).
  // Presenting every frame costs about as much again as drawing it, so the
  // frames are presented only when asked.
  if (opt.present) {
    plat::backend_force(plat::Backend::headless);
    if (!soundwindow && initwindow(640, 480, 0) == 0) {
      std::fprintf(stderr, "zebor-match: no headless window for the frames\n");
      return false;
    }
    frameswindow = !soundwindow;
    if (setmode(640, 480, 16) == 0) {
      std::fprintf(stderr, "zebor-match: the headless display could not be set to 640 x 480 16-bit\n");
      return false;
    }
    presenting = true;
  }
  // The scene's windows take their rows from the row pool.
  if (initrow() != 1) {
    std::fprintf(stderr, "zebor-match: no row pool for the frames\n");
    return false;
  }
  framesdir = opt.frames_dir;
  frameevery = opt.every;
  frameshots = opt.shots_list;
  frameticks = opt.ticks;
  scndrawframes = 1;
  seedrandom(opt.seed);
  if (!frameshots.empty()) CAMSetShot(0, CAMFindShot(frameshots[0].c_str()));
  SCNSetFrameObserver(writeframe);
  return true;
}

// --window: the game's window opened as the game opens it (640 x 480,
// 16-bit), the match drawn and presented every frame. False (with a
// message) when no window can be had.
bool start_window(const MatchOptions& opt) {
  if (!plat::backend_sdl_built()) {
    std::fprintf(stderr, "zebor-match: this build has no window support (built without SDL2)\n");
    return false;
  }
  plat::backend_force(plat::Backend::sdl);
  if (!plat::backend_has_display() || !plat::sdl_video_available() || initwindow(640, 480, 0) == 0) {
    std::fprintf(stderr, "zebor-match: no window could be opened (is there a display?)\n");
    return false;
  }
  if (setmode(640, 480, 16) == 0 || initrow() != 1) {
    std::fprintf(stderr, "zebor-match: the window's display could not be set up\n");
    closemainwindow();
    return false;
  }
  scndrawframes = 1;
  seedrandom(opt.seed);
  return true;
}

// --commentary: every sentence the arena announcer starts, one line each,
// led by the game clock as the goal lines give it (period, time left) and
// the sentence's kind, then what it says. The clips' texts come from the
// list the speech writer leaves beside the data set (speech-clips.txt,
// ARCHIVE|CLIP|TEXT, copied beside the game's directories when it is
// installed); a clip the list does not hold, or every clip without the
// list, is given as [number] (an introduction's clip as [entry name]).
std::map<std::pair<std::string, std::string>, std::string> speechtexts;
bool speechtextsread = false;
std::string announcerlines;

// Reads the writer's clip list; false when there is none to read.
bool readspeechtexts(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t a = line.find('|');
    const size_t b = a == std::string::npos ? a : line.find('|', a + 1);
    if (b == std::string::npos) continue;
    speechtexts[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);
  }
  return true;
}

// The file name of the archive a sentence of this kind is read from, as
// the clip list names it (the language letter put in).
std::string speecharchive(int32_t kind) {
  int32_t row = kSpeechFrontEndRow;
  RinkSpeechRows rows{};
  if (kind != 0) row = AUDRinkSpeechRows(gSettings.language, &rows) ? rows.archive : -1;
  if (row < 0 || row >= kRFRowCount) return "";
  char name[sizeof kRFFiles[0].name];
  std::memcpy(name, kRFFiles[static_cast<size_t>(row)].name, sizeof name);
  name[sizeof name - 1] = 0;
  return RFLangName(name);
}

void listsentence(const SpeechSentence& said) {
  static constexpr const char* kKinds[] = {"introduction", "one minute left", "goal", "penalty", "penalty shot"};
  if (said.kind < 0 || said.kind > 4) return;
  const int left = std::max(0, static_cast<int>(matchstate.secondsleft));
  char lead[96];
  std::snprintf(lead, sizeof lead, "announcer period %d %d:%02d %s:", static_cast<int>(matchstate.periodcount) + 1,
                left / 60, left % 60, kKinds[said.kind]);
  std::string line = lead;
  const std::string archive = speecharchive(said.kind);
  const int32_t count = std::clamp<int32_t>(said.count, 0, kSpeechMaxClips);
  for (int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    std::string clip;
    if (said.kind == 0) {
      const auto& name = said.name[at];
      clip.assign(name.begin(), std::find(name.begin(), name.end(), '\0'));
    } else if (said.clip[at] >= 0) {
      clip = std::to_string(said.clip[at]);
    }
    if (clip.empty()) continue;  // a skipped entry says nothing
    const auto text = speechtexts.find({archive, clip});
    line += " " + (text != speechtexts.end() ? text->second : "[" + clip + "]");
  }
  announcerlines += line + "\n";
}

// Starts listening to the announcer. It speaks at "Rink Speech Volume",
// which the match runner leaves at its default (the settings are not
// read); the clips' texts are looked for beside the installed game.
void startannouncerlisting(const MatchOptions& opt) {
  if (!opt.data_dir.empty())
    speechtextsread = readspeechtexts(std::filesystem::path(opt.data_dir) / "speech-clips.txt");
  gSettings.rink_speech_volume = 100;
  AUDSpeechSetWatch(listsentence);
}

std::string announcerlisting() {
  AUDSpeechSetWatch(nullptr);
  return std::string(speechtextsread ? "announcer:\n" : "announcer (no speech-clips.txt: clips by number):\n") +
         announcerlines;
}

// --commentary: every phrase the play-by-play commentator committed, one
// line each: its event id, then the text of each sample it queued, from the
// list the commentary writer leaves beside the data set
// (commentary-samples.txt, FILE|OFFSET|BYTES|GROUP|ID|SAMPLE|ROW|READING|TEXT,
// copied beside the game's directories when it is installed). A sample the
// list does not hold is given as [offset]; an excited reading ends in "!",
// a very excited one in "!!".
std::map<uint32_t, std::string> commentarytexts;  // by offset in the set's audio file
bool commentarytextsread = false;

bool readcommentarytexts(const std::filesystem::path& file, const std::string& audio) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    for (size_t at = 0;;) {
      const size_t bar = line.find('|', at);
      // The text is the last field and may not hold a bar.
      if (f.size() == 8 || bar == std::string::npos) {
        f.push_back(line.substr(at));
        break;
      }
      f.push_back(line.substr(at, bar - at));
      at = bar + 1;
    }
    if (f.size() != 9 || f[0] != audio) continue;
    char* end = nullptr;
    const unsigned long offset = std::strtoul(f[1].c_str(), &end, 10);
    if (*end != '\0') continue;
    const std::string mark = f[7] == "1" ? "!" : f[7] == "2" ? "!!" : "";
    commentarytexts[static_cast<uint32_t>(offset)] = f[8] + mark;
  }
  return true;
}

// The commentary speaks at "PBP Volume", which the match runner sets to
// full unless --pbp-volume says otherwise (the settings are not read); the
// organ plays its tunes at "Organ Volume", the settings' default unless
// --organ-volume says otherwise, and shares the one stream with the
// commentary.
void startcommentarylisting(const MatchOptions& opt) {
  gSettings.pbp_volume = static_cast<int32_t>(opt.pbp_volume);
  Settings defaults;
  CFGSetDefaults(defaults);
  gSettings.organ_volume = opt.organ_volume ? static_cast<int32_t>(*opt.organ_volume) : defaults.organ_volume;
  if (opt.data_dir.empty()) return;
  const std::string audio = gSettings.language == 2 ? "AUDPBPG.BIG" : "AUDPBPE.BIG";
  commentarytextsread = readcommentarytexts(std::filesystem::path(opt.data_dir) / "commentary-samples.txt", audio);
}

// The commentary log's committed phrases ("say ...", after the ring writes
// of their samples) and the samples the stream took.
std::string commentarylisting() {
  std::string out = commentarytextsread ? "commentary:\n" : "commentary (no commentary-samples.txt: samples by offset):\n";
  std::string words;
  int32_t streamed = 0;
  for (const std::string& c : commentarycalls()) {
    if (c.rfind("ring write ", 0) == 0) {
      const uint32_t offset = static_cast<uint32_t>(std::strtoul(c.c_str() + 11, nullptr, 10));
      const auto text = commentarytexts.find(offset);
      words += " " + (text != commentarytexts.end() ? text->second : "[" + std::to_string(offset) + "]");
    } else if (c.rfind("say ", 0) == 0) {
      const size_t sp = c.find(' ', 4);
      out += "commentary event " + c.substr(4, sp == std::string::npos ? std::string::npos : sp - 4) + ":" + words + "\n";
      words.clear();
    } else if (c.rfind("stream ", 0) == 0) {
      ++streamed;
    }
  }
  return out + "commentary samples streamed: " + std::to_string(streamed) + "\n";
}

// --commentary-log: the commentary's log, then the stream's.
bool write_commentary_log(const std::string& path) {
  std::string text;
  for (const std::string& c : commentarycalls()) text += c + "\n";
  text += "stream log:\n";
  for (const std::string& c : sndstreamlog()) text += c + "\n";
  sndstreamsetlog(false);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "zebor-match: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  MatchOptions opt;
  bool help = false;
  if (int rc = parse_options(argc, argv, opt, help); rc != 0) return rc;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // The engine's memory and threads: the match loads its animation data.
  initthreads();
  if (initmemdefault(kMainMemNodes, kMainMemLimit) == 0) {
    std::fprintf(stderr, "zebor-match: no memory for the match\n");
    return 1;
  }
  memdefaultflags = MEM_VMM;

  use_default_details();
  static db::GameInfo block;
  GeneratedAnimations generated;
  const uint32_t rules = opt.rules.value_or(0);
  std::string why;
  if (!opt.data_dir.empty()) {
    if (!construct_from_database(opt, block, why)) {
      std::fprintf(stderr, "zebor-match: %s; no match was played.\n", why.c_str());
      return 1;
    }
    use_installed_files();
    block.game.seed = opt.seed;
    if (opt.rules) block.game.rules = *opt.rules;
  } else {
    std::fprintf(stderr, "zebor-match: no --data given: playing two plain rosters.\n");
    if (!generated.make(why)) {
      std::fprintf(stderr, "zebor-match: generated data: %s; no match was played.\n", why.c_str());
      return 1;
    }
    PGBuildPlainGame(block, static_cast<int>(opt.home_team), static_cast<int>(opt.away_team), rules,
                     opt.seed);
  }
  if (opt.mode) block.game.mode = static_cast<uint8_t>(*opt.mode);
  if (opt.arena) block.game.arena = static_cast<uint8_t>(*opt.arena);
  if (opt.kind) block.game.gameKind = static_cast<uint8_t>(*opt.kind);
  if (!check_animations(why)) {
    std::fprintf(stderr, "zebor-match: %s; no match was played.\n", why.c_str());
    return 1;
  }

  // An installed game must hold every archive the scene reads; the files
  // generated for a run without one hold only what the match needs.
  if (!opt.data_dir.empty() && !RMCheckSceneFiles(why)) {
    std::fprintf(stderr, "zebor-match: %s; no match was played.\n", why.c_str());
    return 1;
  }
  if (opt.skate_test) return skate_test(opt);
  if (opt.shots > 0) return shot_test(opt);

  // A window shows the match at its real pace; otherwise the clock is
  // stepped and the match runs as fast as it can.
  if (opt.window && !start_window(opt)) return 1;
  plat::clock_init(opt.window ? plat::ClockMode::real : plat::ClockMode::stepped);
  inittimer(120);
  pggame = &block;
  pgheadless = true;
  playsettings.currentmode = block.game.mode;
  PGPrepareGame();
  // The teams' flags for the roof, as the match-up screen hands them to the
  // arena once the match is prepared and before its scene loads (national
  // teams' own flags).
  const std::array<int32_t, 2> flags = MUArenaValues(block.game.homeTeam, block.game.awayTeam);
  for (int32_t side = 0; side < 2; ++side) ARENASetTeamValue(side, flags[static_cast<size_t>(side)]);
  matchparts.AITeamThink = checkheadsthenthink;
  if (opt.save_at) {
    // The file may lie anywhere the user asked: its directory becomes a root
    // of the file layer.
    plat::files_add_root(std::filesystem::path(opt.save_file).parent_path().string());
    savepath = opt.save_file;
    saveclock = static_cast<int32_t>(*opt.save_at) * 10000;
    liveflow = matchparts.GFUpdate;
    matchparts.GFUpdate = flowthensave;
  }
  if (!opt.resume_file.empty() && !place_saved_game(opt.resume_file, block, why)) {
    std::fprintf(stderr, "zebor-match: %s; no match was played.\n", why.c_str());
    return 1;
  }
  tickbudget = opt.tick_budget ? static_cast<int64_t>(*opt.tick_budget) : 10 * regulationticks(block.game.rules);
  // The last asked frame's tick is the last tick played: its frame is the
  // first one drawn once the tick is reached, in the same pass of the frame
  // loop, before the match stops.
  if (opt.stop_after) stoptick = static_cast<int64_t>(*opt.stop_after);
  if (!opt.ticks.empty()) {
    const int64_t last = static_cast<int64_t>(opt.ticks.back());
    stoptick = stoptick > 0 ? std::max(stoptick, last) : last;
  }
  budgetedflow = matchparts.GFUpdate;
  matchparts.GFUpdate = flowwithinbudget;
  const bool sound = !opt.audio.empty() || opt.commentary;
  if (sound && !start_audio_capture()) return 1;
  soundwindow = sound;
  // The commentary's generator starts from the match seed ("PBP Seed" is
  // advanced once when the commentary loads), so the same seed and settings
  // say the same phrases; the tick counter would seed it otherwise.
  if (sound) gSettings.pbp_seed = opt.seed != 0 ? static_cast<int32_t>(opt.seed) : 1;
  if (opt.commentary) {
    startannouncerlisting(opt);
    startcommentarylisting(opt);
    if (!opt.commentary_log.empty()) sndstreamsetlog(true);
  }
  if (!opt.frames_dir.empty() && !start_frames(opt)) return 1;
  STSetWatch(recordtoken);
  PGPlayGame();
  if (opt.window) {
    std::fprintf(stderr, "zebor-match: %d frames presented in the window\n", static_cast<int>(SCNFramesPresented()));
    closemainwindow();
  }
  if (sound && !finish_audio_capture(opt.audio)) return 1;
  if (frameswindow) closemainwindow();
  if (!opt.commentary_log.empty() && !write_commentary_log(opt.commentary_log)) return 1;
  stoptimer();
  plat::clock_shutdown();
  if (framewritefailed) return 1;
  if (overbudget) {
    std::fprintf(stderr,
                 "zebor-match: the match was still running after its budget of %lld game ticks (period %d, "
                 "clock %d:%02d, game flow state %d, score %d - %d); it was stopped.\n",
                 static_cast<long long>(tickbudget), static_cast<int>(matchstate.period),
                 matchstate.secondsleft / 60, matchstate.secondsleft % 60, GFGetState(),
                 static_cast<int>(teamingame[0].score), static_cast<int>(teamingame[1].score));
    return 1;
  }
  if (!opt.frames_dir.empty() && frameswritten == 0) {
    std::fprintf(stderr, "zebor-match: no frame was drawn\n");
    return 1;
  }
  if (!opt.resume_file.empty() && matchstate.abort) {
    std::fprintf(stderr, "zebor-match: the saved game %s could not be resumed.\n", opt.resume_file.c_str());
    return 1;
  }
  if (opt.save_at && saveresult != 1) {
    std::fprintf(stderr, "zebor-match: %s\n",
                 saveresult == 0 ? ("the game could not be saved to " + opt.save_file).c_str()
                                 : "the match ended before the save time");
    return 1;
  }
  // A hash of the stored match blocks at the end: equal runs end equal.
  const MatchRecordHashes hashes = MatchFinalHashes(block.stats);
  const uint64_t storedhash = hashes.stored;

  char text[1024];
  std::snprintf(text, sizeof text,
                "home team %u, away team %u, seed %u, rules 0x%08x\n"
                "end state %d%s\ngame flow state %d\n"
                "period %d, clock %d:%02d, game ticks %d\n"
                "score %d - %d%s\n"
                "penalties %d (%d min) - %d (%d min)\n"
                "hits %d - %d, fights %d\n"
                "animation states lowest free %d, ticks without a head animation %d\n"
                "units played home 0x%02x away 0x%02x, lowest energy home %d away %d\n"
                "face-offs won %d - %d\n"
                "opening line-up ticks %d, fidgets %d\n"
                "stored blocks hash %016llx\n",
                static_cast<unsigned>(block.game.homeTeam), static_cast<unsigned>(block.game.awayTeam),
                static_cast<unsigned>(block.game.seed), static_cast<unsigned>(block.game.rules),
                static_cast<int>(matchstate.endstate), matchstate.abort ? " (aborted)" : "", GFGetState(),
                static_cast<int>(matchstate.period), matchstate.secondsleft / 60, matchstate.secondsleft % 60,
                static_cast<int>(glticks), static_cast<int>(teamingame[0].score),
                static_cast<int>(teamingame[1].score), scorenote().c_str(), static_cast<int>(block.stats.teams[0].penalties),
                static_cast<int>(block.stats.teams[0].pim), static_cast<int>(block.stats.teams[1].penalties),
                static_cast<int>(block.stats.teams[1].pim), static_cast<int>(block.stats.teams[0].hits),
                static_cast<int>(block.stats.teams[1].hits), static_cast<int>(matchstate.fightwork274),
                static_cast<int>(ANLastLowestFree()),
                static_cast<int>(headlessticks), unitsplayed[0], unitsplayed[1], lowestenergy[0],
                lowestenergy[1], static_cast<int>(AIFaceoffsWon(0)), static_cast<int>(AIFaceoffsWon(1)),
                static_cast<int>(lineupticks), static_cast<int>(lineupfidgets),
                static_cast<unsigned long long>(storedhash));
  std::string result = text + goalsandshots(block.stats) + timeonice(block.stats) + shownTokens +
                       threestars(block.stats);
  if (opt.hash) {
    std::snprintf(text, sizeof text,
                  "final records hash %016llx (stored blocks %016llx, statistics %016llx, event log %016llx)\n",
                  static_cast<unsigned long long>(hashes.all), static_cast<unsigned long long>(hashes.stored),
                  static_cast<unsigned long long>(hashes.stats), static_cast<unsigned long long>(hashes.eventlog));
    result += text;
  }
  if (opt.commentary) result += "music manager:\n" + CDMListing() + announcerlisting() + commentarylisting();
  return write_result(opt, result);
}
