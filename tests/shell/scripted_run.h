// The whole program run from a script: an installation of the data set
// with its own settings file, `zebor --script` played on it headless, and
// what the run left (exit code, error stream, captures, stored settings).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fixtures/shared_data.h"
#include "gui/title_band.h"
#include "platform/settings.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/dbrecords.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace scriptedrun {

namespace fs = std::filesystem;

// Escape, the controller screen's first home slot given the keyboard, the
// start corner button pressed at tick 3914 (mouse presses on the buttons'
// rims): the script of a run from the program's start into a match.
constexpr const char* kToTheMatch = R"(1300 tap 1
3000 mouse 450 460 0
3030 mouse 450 460 1
3034 mouse 450 460 0
3610 mouse 548 182 0
3620 mouse 548 182 1
3624 mouse 548 182 0
3900 mouse 572 462 0
3910 mouse 572 462 1
3914 mouse 572 462 0
)";

// The captures of front-end screens: they are kept without their title
// band (see gui/title_band.h); the match's (a shootout's too) are kept
// whole.
inline bool frontendshot(const std::string& name) {
  return name.rfind("match", 0) != 0 && name.rfind("shootout", 0) != 0 && name != "pause";
}

struct Played {
  int code = -1;
  std::string err;
  std::map<std::string, std::string> shots;

  // The capture, empty when it was not taken.
  std::string shot(const std::string& name) const {
    const auto it = shots.find(name);
    return it == shots.end() ? std::string() : it->second;
  }
  // The error stream's lines that start with prefix, in order.
  std::vector<std::string> lines(const std::string& prefix) const {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < err.size()) {
      const size_t nl = err.find('\n', at);
      const std::string line = err.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
    return out;
  }
};

inline std::string bin(const char* name) { return std::string(ZEBOR_BINARY_DIR) + "/" + name; }

// One installation of the data set with its own settings file.
class Install {
 public:
  // The full data set unless another is named.
  explicit Install(const fs::path& root, const fs::path& data = testutil::full_data_set()) : root_(root) {
    fs::create_directories(root_ / "run");
    fs::create_directories(root_ / "shots");
    installed_ = shell("\"" + bin("zebor-mkdata") + "\" --install \"" + data.string() + "\" \"" +
                       (root_ / "home").string() + "\"") == 0;
  }
  bool installed() const { return installed_; }
  fs::path settings() const { return root_ / "settings.reg"; }
  fs::path game() const { return root_ / "home" / "game"; }
  fs::path cd() const { return root_ / "home" / "cd"; }

  // The program with the script, stopped after limit seconds at most; the
  // captures it wrote. options: more of the program's options (--sound).
  Played play(const std::string& script, int limit = 500, const std::string& options = "") {
    const fs::path file = root_ / "path.txt";
    std::ofstream(file) << script;
    Played r;
    r.code = shell("timeout -s TERM " + std::to_string(limit) + " \"" + bin("zebor") + "\" --script \"" +
                   file.string() + "\" --shots \"" + (root_ / "shots").string() + "\" " + options);
    r.err = shelltest::read_text(root_ / "stderr.txt");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_ / "shots", ec)) {
      if (e.path().extension() != ".tga") continue;
      const std::string name = e.path().stem().string();
      const std::string tga = shelltest::read_text(e.path());
      r.shots[name] = frontendshot(name) ? guitest::withouttitleband(tga) : tga;
    }
    return r;
  }

  uint32_t stored(const char* name) const {
    plat::SettingsStore store;
    EXPECT_EQ(plat::settings_load(store, settings().string()), plat::SettingsLoad::loaded);
    uint32_t v = 0xDEADBEEF;
    plat::settings_get_dword(store, kCfgKey, name, v);
    return v;
  }
  void store(const char* name, uint32_t value) const {
    SCOPED_TRACE(name);
    plat::SettingsStore s;
    ASSERT_EQ(plat::settings_load(s, settings().string()), plat::SettingsLoad::loaded);
    ASSERT_TRUE(plat::settings_set_dword(s, kCfgKey, name, value));
    ASSERT_TRUE(plat::settings_save(s));
  }

 private:
  int shell(const std::string& command) const {
    // A fixed time zone: the calendar time of a scripted run is fixed, its
    // local date must be too.
    const std::string env = "env TZ=UTC ZEBOR_PLATFORM=headless ZEBOR_SETTINGS=\"" + settings().string() +
                            "\" HOME=\"" + root_.string() + "\" XDG_RUNTIME_DIR=\"" + (root_ / "run").string() +
                            "\" XDG_CONFIG_HOME= ";
    const int status = std::system((env + command + " >/dev/null 2>\"" + (root_ / "stderr.txt").string() + "\"").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path root_;
  bool installed_ = false;
};

// From the tick from on, with the set-up screen up: a capture of it
// ("setup-again"), eleven Tabs to the exit corner button, Enter opens the
// exit dialog (its focus on the close button; captured as "exit-dialog"),
// Tab to its quit and Enter. Keys are held for 8 ticks (the front end
// polls the keyboard once a frame).
inline std::string exitdialogquit(int from) {
  constexpr int kTab = 0x0f, kEnter = 0x1c;
  const auto press = [](int tick, int scan) {
    return std::to_string(tick) + " key " + std::to_string(scan) + " down\n" + std::to_string(tick + 8) + " key " +
           std::to_string(scan) + " up\n";
  };
  int t = from;
  std::string s = std::to_string(t) + " shot setup-again\n";
  t += 100;
  for (int i = 0; i < 11; ++i, t += 20) s += press(t, kTab);
  s += press(t + 100, kEnter);
  s += std::to_string(t + 300) + " shot exit-dialog\n";
  s += press(t + 400, kTab);
  s += press(t + 600, kEnter);
  return s;
}

// The exhibition settings stored in an installation's database.
inline bool read_exhibition(const fs::path& game, db::ExhibSettings* out) {
  DB_setDirectories(game.string() + "/", game.string() + "/");
  const bool ok = DB_init() == DB_OK && DB_readExhibSettings(out) == DB_OK;
  DB_shutdown();
  return ok;
}

inline bool write_exhibition(const fs::path& game, const db::ExhibSettings& in) {
  DB_setDirectories(game.string() + "/", game.string() + "/");
  const bool ok = DB_init() == DB_OK && DB_writeExhibSettings(in) == DB_OK;
  DB_shutdown();
  return ok;
}

// The exhibition settings an installation stored after the newcomer's
// path: the keyboard user on the first home slot, nobody on the road side.
inline db::ExhibSettings expect_keyboard_on_first_home_slot(const fs::path& game) {
  db::ExhibSettings after{};
  EXPECT_TRUE(read_exhibition(game, &after));
  EXPECT_NE(after.users[0][0], 0) << "no user on the first home slot";
  EXPECT_EQ(after.devices[0][0], 0) << "the first home slot's device is not the keyboard";
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(after.users[1][slot], 0) << "road slot " << slot;
  return after;
}

// The capture compared byte for byte with tests/fixtures/golden/NAME.tga;
// ZEBOR_UPDATE_GOLDEN=1 writes the golden image again (only on purpose,
// after looking at it).
inline void expect_golden(const std::string& name, const std::string& got) {
  ASSERT_FALSE(got.empty()) << name << ": nothing was captured";
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests" / "fixtures" / "golden" / (name + ".tga");
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_TRUE(got == shelltest::read_text(golden)) << name << " differs from " << golden;
}

}  // namespace scriptedrun
