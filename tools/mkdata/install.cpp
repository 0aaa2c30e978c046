#include "mkdata/install.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "mkdata/layout.h"
#include "platform/settings.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSettingsKey = "SOFTWARE\\Korvane\\ZEBOR";
constexpr uint32_t kSettingsVersion = 3;

// Buffer sizes (terminating NUL included) with which the game reads the two
// directory strings; longer strings read as missing.
constexpr size_t kCdDirectoryCap = 32;
constexpr size_t kGameDirectoryCap = 128;

// Number values the game requires at start-up, with their defaults. Without
// any one of them (or without "Version" 3) the game resets every setting,
// the install locations included, so the installer makes sure they exist.
struct NumberDefault {
  std::string_view name;
  uint32_t value;
};
constexpr std::array<NumberDefault, 27> kRequiredNumbers = {{
    {"Version", kSettingsVersion},
    {"Install Type", kInstallType},
    {"Language", 0},
    {"Current Mode", 0},
    {"Current League", 0},
    {"DX Sound", 1},
    {"Music On/Off", 1},
    {"Music Volume", 100},
    {"Sound On/Off", 1},
    {"Sound Volume", 100},
    {"Rink Speech Volume", 100},
    {"Crowd Volume", 100},
    {"PBP Volume", 100},
    {"Organ Volume", 100},
    {"Crowd GFX", 1},
    {"Ice Logos", 1},
    {"Reflections", 1},
    {"Ice Texture", 1},
    {"Board Ads", 1},
    {"Glass", 1},
    {"Names", 1},
    {"Shadows", 1},
    {"Benches", 1},
    {"Camera", 1},
    {"GFX Mode", 0},
    {"Interlacing", 0},
    {"Window Size", 10},
}};

bool fail(const char* what, const fs::path& p, const std::error_code& ec) {
  std::fprintf(stderr, "zebor-mkdata: %s %s: %s\n", what, p.c_str(), ec.message().c_str());
  return false;
}

// Replaces home/cd by a fresh copy of data/cd. The copy is made beside it
// first, so an interrupted install leaves a complete old or new tree.
bool refresh_cd(const fs::path& src, const fs::path& dst) {
  std::error_code ec;
  fs::path fresh = dst;
  fresh += ".new";
  fs::path old = dst;
  old += ".old";
  fs::remove_all(fresh, ec);
  fs::remove_all(old, ec);
  fs::copy(src, fresh, fs::copy_options::recursive, ec);
  if (ec) return fail("cannot copy to", fresh, ec);
  if (fs::exists(dst, ec)) {
    fs::rename(dst, old, ec);
    if (ec) return fail("cannot move aside", dst, ec);
  }
  fs::rename(fresh, dst, ec);
  if (ec) return fail("cannot rename to", dst, ec);
  fs::remove_all(old, ec);
  return true;
}

// Copies every file of src missing from dst; files already in dst stay as
// they are. Counts the files copied and kept.
bool merge_game(const fs::path& src, const fs::path& dst, int& copied, int& kept) {
  std::error_code ec;
  fs::create_directories(dst, ec);
  if (ec) return fail("cannot create", dst, ec);
  for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    fs::path rel = it->path().lexically_relative(src);
    fs::path target = dst / rel;
    if (it->is_directory()) {
      fs::create_directories(target, ec);
      if (ec) return fail("cannot create", target, ec);
    } else if (fs::exists(fs::symlink_status(target, ec))) {
      ++kept;
    } else {
      fs::copy_file(it->path(), target, ec);
      if (ec) return fail("cannot copy to", target, ec);
      ++copied;
    }
  }
  if (ec) return fail("cannot read", src, ec);
  return true;
}

// The directory as the game's settings hold it: absolute, ending in '/'.
std::string settings_dir(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

bool write_settings(const fs::path& game, const fs::path& cd) {
  std::string path = plat::settings_default_path();
  if (path.empty()) {
    std::fputs("zebor-mkdata: no settings file: set ZEBOR_SETTINGS or HOME\n", stderr);
    return false;
  }
  plat::SettingsStore store;
  if (plat::settings_load(store, path) == plat::SettingsLoad::failed) {
    std::fprintf(stderr, "zebor-mkdata: cannot read settings %s\n", path.c_str());
    return false;
  }

  std::string game_dir = settings_dir(game);
  std::string cd_dir = settings_dir(cd);
  if (game_dir.size() >= kGameDirectoryCap) {
    std::fprintf(stderr, "zebor-mkdata: game directory %s is longer than %zu characters\n", game_dir.c_str(),
                 kGameDirectoryCap - 1);
    return false;
  }
  if (cd_dir.size() >= kCdDirectoryCap) {
    std::fprintf(stderr, "zebor-mkdata: warning: CD directory %s is longer than %zu characters\n",
                 cd_dir.c_str(), kCdDirectoryCap - 1);
  }

  // Settings of another version are reset by the game anyway: start afresh.
  uint32_t version = 0;
  if (!plat::settings_get_dword(store, kSettingsKey, "Version", version) || version != kSettingsVersion) {
    plat::settings_delete_key(store, kSettingsKey);
  }
  // Keep what the player chose; add what is missing.
  for (const NumberDefault& d : kRequiredNumbers) {
    uint32_t v = 0;
    if (!plat::settings_get_dword(store, kSettingsKey, d.name, v)) {
      plat::settings_set_dword(store, kSettingsKey, d.name, d.value);
    }
    // The two directories follow "Current League", in the game's own order.
    if (d.name == "Current League") {
      plat::settings_set_string(store, kSettingsKey, "CD Directory", cd_dir);
      plat::settings_set_string(store, kSettingsKey, "Game Directory", game_dir);
    }
  }
  bool ok = plat::settings_set_dword(store, kSettingsKey, "Install Type", kInstallType) &&
            plat::settings_set_string(store, kSettingsKey, "CD Directory", cd_dir) &&
            plat::settings_set_string(store, kSettingsKey, "Game Directory", game_dir);
  // One flag per data directory: 1 on the hard disk (game part), 0 on the CD.
  for (const DataDir& d : kDataDirs) {
    ok = ok && plat::settings_set_dword(store, kSettingsKey, d.name, d.on_hard_disk ? 1 : 0);
  }
  if (!ok || !plat::settings_save(store)) {
    std::fprintf(stderr, "zebor-mkdata: cannot write settings %s\n", path.c_str());
    return false;
  }
  std::printf("settings: %s\n", path.c_str());
  return true;
}

}  // namespace

int install_data(const fs::path& data, const fs::path& home) {
  std::error_code ec;
  fs::path src_game = data / kGamePart;
  fs::path src_cd = data / kCdPart;
  if (!fs::is_directory(src_game, ec) || !fs::is_directory(src_cd, ec)) {
    std::fprintf(stderr, "zebor-mkdata: %s is not a data set (no %s/ and %s/)\n", data.c_str(),
                 std::string(kGamePart).c_str(), std::string(kCdPart).c_str());
    return 1;
  }
  fs::path root = fs::absolute(home, ec);
  if (!ec) fs::create_directories(root, ec);
  if (!ec) root = fs::canonical(root, ec);
  if (ec) {
    fail("cannot create", home, ec);
    return 1;
  }

  fs::path game = root / kGamePart;
  fs::path cd = root / kCdPart;
  int copied = 0, kept = 0;
  if (!refresh_cd(src_cd, cd) || !merge_game(src_game, game, copied, kept) || !write_settings(game, cd)) {
    return 1;
  }
  std::printf("installed: %s (game files copied %d, kept %d)\n", root.c_str(), copied, kept);
  return 0;
}

}  // namespace mkdata
