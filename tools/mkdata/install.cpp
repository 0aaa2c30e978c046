#include "mkdata/install.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "mkdata/layout.h"
#include "net/modemlist.h"
#include "platform/settings.h"
#include "shell/config.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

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

bool write_settings(const fs::path& game, const fs::path& cd, const fs::path& modem_link) {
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
  for (const std::string* dir : {&game_dir, &cd_dir}) {
    if (dir->size() > kRFBaseDirectoryMax) {
      std::fprintf(stderr, "zebor-mkdata: directory %s is longer than %zu characters\n", dir->c_str(),
                   kRFBaseDirectoryMax);
      return false;
    }
  }

  // Read the settings as the game does: what the player chose is kept, and
  // settings the game would reset are reset to its own defaults here.
  REGSetStore(&store);
  Settings s{};
  CFGLoad(s);
  s.install_type = static_cast<int32_t>(kInstallType);
  std::snprintf(s.game_directory, sizeof s.game_directory, "%s", game_dir.c_str());
  std::snprintf(s.cd_directory, sizeof s.cd_directory, "%s", cd_dir.c_str());
  bool ok = CFGSave(s) != 0;
  // One flag per data directory: 1 on the hard disk (game part), 0 on the CD.
  for (const DataDir& d : kDataDirs) {
    ok = ok && REGWriteDword(d.on_hard_disk ? 1 : 0, d.name) != 0;
  }
  if (ok && !modem_link.empty() && !install_modem(store, modem_link.string())) {
    std::fputs("zebor-mkdata: no free COM port (COM1..COM8) for the modem\n", stderr);
    REGSetStore(nullptr);
    return false;
  }
  ok = ok && REGFlush() != 0;
  REGSetStore(nullptr);
  if (!ok) {
    std::fprintf(stderr, "zebor-mkdata: cannot write settings %s\n", path.c_str());
    return false;
  }
  std::printf("settings: %s\n", path.c_str());
  return true;
}

// The speech writers' lists of every clip (speech-clips.txt) and every
// commentary sample (commentary-samples.txt) go beside the game's
// directories, for the tools that turn what the game says into text. They
// describe the files of the cd part just installed: a data set without one
// removes an old one.
bool place_clip_list(const fs::path& data, const fs::path& root) {
  for (const char* list : {"speech-clips.txt", "commentary-samples.txt"}) {
    std::error_code ec;
    if (!fs::exists(data / list, ec)) {
      fs::remove(root / list, ec);
      continue;
    }
    fs::copy_file(data / list, root / list, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot copy to", root / list, ec);
  }
  return true;
}

}  // namespace

bool install_modem(plat::SettingsStore& store, const std::string& link) {
  constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";
  int32_t port = 0;
  for (int32_t n = 1; n <= 8 && port == 0; ++n) {
    std::string named;
    if (plat::settings_get_string(store, kKey, "COM" + std::to_string(n), named) && named == link) port = n;
  }
  for (int32_t n = 1; n <= 8 && port == 0; ++n) {
    std::string named;
    if (!plat::settings_get_string(store, kKey, "COM" + std::to_string(n), named)) port = n;
  }
  if (port == 0) return false;
  const std::string com = "COM" + std::to_string(port);
  const std::string modem = std::string(MODEM_KEY) + "\\ZEBOR";
  return plat::settings_set_string(store, kKey, com, link) &&
         plat::settings_set_string(store, kKey, "Modem Link", link) &&
         plat::settings_set_string(store, modem, "Model", kVirtualModemModel) &&
         plat::settings_set_string(store, modem, "AttachedTo", com);
}

int install_data(const fs::path& data, const fs::path& home, bool with_modem) {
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
  if (!refresh_cd(src_cd, cd) || !merge_game(src_game, game, copied, kept) || !place_clip_list(data, root) ||
      !write_settings(game, cd, with_modem ? root / "modem" : fs::path())) {
    return 1;
  }
  std::printf("installed: %s (game files copied %d, kept %d)\n", root.c_str(), copied, kept);
  return 0;
}

}  // namespace mkdata
