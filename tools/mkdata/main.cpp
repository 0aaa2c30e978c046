// zebor-mkdata: writes the game's data set, or installs one.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "mkdata/anim_writer.h"
#include "mkdata/aicons_writer.h"
#include "mkdata/arena_writer.h"
#include "mkdata/announcer_writer.h"
#include "mkdata/backdrop_writer.h"
#include "mkdata/coach_writer.h"
#include "mkdata/credits_writer.h"
#include "mkdata/camera_writer.h"
#include "mkdata/commentary_writer.h"
#include "mkdata/faces_writer.h"
#include "mkdata/font_writer.h"
#include "mkdata/frontend_writer.h"
#include "mkdata/gui_writer.h"
#include "mkdata/help_writer.h"
#include "mkdata/hud_writer.h"
#include "mkdata/install.h"
#include "mkdata/league_writer.h"
#include "mkdata/intro_writer.h"
#include "mkdata/movie_writer.h"
#include "mkdata/music_writer.h"
#include "mkdata/photo_writer.h"
#include "mkdata/replay_writer.h"
#include "mkdata/sound_writer.h"
#include "mkdata/speech_writer.h"
#include "mkdata/treelogo_writer.h"
#include "mkdata/trophy_writer.h"
#include "mkdata/writers.h"

namespace {

// Goes to stdout when help is asked for, and to stderr behind the reason when usage_error() prints
// it. Both calls treat it as plain data and not as a format, so a percent sign added here would
// print as it stands.
constexpr const char* kUsage =
    "usage: zebor-mkdata [--small] [--speech] OUTDIR\n"
    "       zebor-mkdata --install DATADIR GAMEHOME [--with-modem]\n"
    "       zebor-mkdata --help\n"
    "\n"
    "OUTDIR            writes the data set into OUTDIR (best a new directory):\n"
    "                  OUTDIR/game holds what the game writes and always reads\n"
    "                  from the hard disk, OUTDIR/cd the read-only rest.\n"
    "                  The same program writes the same bytes every time.\n"
    "--small           the tests' data set: every kind of file and every fixed\n"
    "                  clip, but few names (the announcer names the players of\n"
    "                  teams 0 and 1 only, and introduces only those teams).\n"
    "--speech          also speaks the announcer's archives with espeak-ng\n"
    "                  (minutes of work; without it their rows are empty).\n"
    "--install DATADIR GAMEHOME\n"
    "                  installs the data set DATADIR into GAMEHOME: refreshes\n"
    "                  GAMEHOME/cd, copies to GAMEHOME/game only the files not\n"
    "                  already there (leagues and user files are kept), and\n"
    "                  points the settings at both. The settings file is\n"
    "                  $ZEBOR_SETTINGS, else $XDG_CONFIG_HOME/zebor/settings.reg,\n"
    "                  else $HOME/.config/zebor/settings.reg.\n"
    "--with-modem      with --install, also installs one emulated modem,\n"
    "                  \"ZEBOR Virtual Modem\", on a free COM port naming\n"
    "                  GAMEHOME/modem, where the modem emulator links its\n"
    "                  pseudo-terminal while it runs.\n";

// One step of the generation. When write returns false, generate() puts name in front of "failed"
// in its message, so name should read well there.
struct Writer {
  const char* name;
  bool (*write)(const mkdata::MkContext&);
};

// The writers in the order they run. Later writers may rely on the files of
// earlier ones.
constexpr Writer kWriters[] = {
    {"directory tree", mkdata::write_tree},
    {"string files", mkdata::write_strings},
    {"league databases", mkdata::write_league},
    {"animations", mkdata::write_anims},
    {"player faces and goalie masks", mkdata::write_faces},
    {"fonts", mkdata::write_fonts},
    {"movies", mkdata::write_movies},
    {"GUI shapes", mkdata::write_gui},
    {"arena rink", mkdata::write_arena},
    {"indicator icons", mkdata::write_aicons},
    {"backdrops", mkdata::write_backdrops},
    {"intro pictures", mkdata::write_intro},
    {"heads-up display shapes", mkdata::write_hud},
    {"replay menu shapes", mkdata::write_replay},
    {"help texts", mkdata::write_help},
    {"camera cut files", mkdata::write_cameras},
    {"speech phrases", mkdata::write_speech},
    {"announcer speech", mkdata::write_announcer},
    {"commentary speech", mkdata::write_commentary},
    {"sound banks", mkdata::write_sound},
    {"organ and front-end music", mkdata::write_music},
    {"front-end logos and city pictures", mkdata::write_frontend},
    {"credits pictures and texts", mkdata::write_credits},
    {"coach logos and diagrams", mkdata::write_coach},
    {"award trophies", mkdata::write_trophies},
    {"tree badges, medals and team pictures", mkdata::write_tree_logos},
    {"player photos and the history file", mkdata::write_photos},
    // Last: fills every row of the resource table the writers above left.
    {"resource rows", mkdata::write_rows},
};

// Hands one context to the writers in table order and stops at the first that fails, because later
// writers may read what earlier ones made. Files already written stay in the directory. Returns
// the exit code: 1 after a failure, 0 when the whole table has run.
int generate(const std::filesystem::path& out, bool small, bool speech) {
  mkdata::MkContext ctx = mkdata::mk_context(out);
  ctx.small = small;
  ctx.speech = speech;
  for (const Writer& w : kWriters) {
    if (!w.write(ctx)) {
      std::fprintf(stderr, "zebor-mkdata: %s failed\n", w.name);
      return 1;
    }
  }
  std::printf("data set: %s\n", out.c_str());
  return 0;
}

// Returns 2, so that a caller can tell a wrong command line from a writer that failed, which gives
// 1.
int usage_error(const char* why) {
  std::fprintf(stderr, "zebor-mkdata: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

// Help and --install are recognised only as the first argument, and help only when it stands
// alone. Everything else is read as a request to generate a data set.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--install") == 0) {
    // True only with exactly five arguments, the last spelt in full. Any other fifth word leaves
    // it false, and since argc is then not 4, the next line rejects the call instead of installing
    // without the modem.
    const bool with_modem = argc == 5 && std::strcmp(argv[4], "--with-modem") == 0;
    if (argc != 4 && !with_modem) return usage_error("--install takes DATADIR and GAMEHOME [--with-modem]");
    if (argv[2][0] == '\0' || argv[3][0] == '\0') return usage_error("empty directory name");
    return mkdata::install_data(argv[2], argv[3], with_modem);
  }
  bool small = false, speech = false;
  int first = 1;
  // Stops at the first word that is not a known option and leaves first at its index, so options
  // must come before the directory. Giving an option twice changes nothing.
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--small") == 0) {
      small = true;
    } else if (std::strcmp(argv[first], "--speech") == 0) {
      speech = true;
    } else {
      break;
    }
  }
  // Exactly one word must remain. With "--small out", argc is 3 and first ends at 2, which passes;
  // with "out --small", first stays at 1 and the call is refused as too many arguments.
  if (argc != first + 1) return usage_error(argc < first + 1 ? "no output directory" : "too many arguments");
  std::string_view out = argv[first];
  if (out.empty()) return usage_error("empty output directory name");
  // A lone misspelt option such as "--smal" ends the loop above and arrives here as the directory
  // name, so the dash is what reveals it. A directory that really starts with a dash has to be
  // given as "./-name". The test for an empty name must come first, since front() needs a
  // character.
  if (out.front() == '-') return usage_error("unknown option");
  return generate(std::filesystem::path(out), small, speech);
}
